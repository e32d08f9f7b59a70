#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// Keeps pasted HTML within what Qt's HTML reader handles in time in proportion to its length.
// Qt's parser and importer recurse per nesting level and slow down sharply with depth (20,000
// nested tables take minutes and overflow the stack), and each list item costs time in
// proportion to the items already in its list. So a linear pre-pass, before any parsing,
// flattens what lies too deep and splits long lists; only HTML beyond any paste (tens of
// megabytes, millions of elements) is refused, and the plain text then stands for it.
namespace HtmlBounds {

// Larger HTML is not read as rich text at all (as large as the largest RTF read).
inline constexpr qsizetype kMaxChars = 32 * 1024 * 1024;
// Elements deeper than this lose their tags; their text stays, a line break marks where a
// block began.
inline constexpr int kMaxDepth = 48;
// Tables nested in tables beyond this are flattened the same way (each level is a frame).
inline constexpr int kMaxTableDepth = 6;
// HTML with more elements (tags, not counting flattened ones) than this is not read as rich text:
// a bound on the work, far above what ordinary documents have.
inline constexpr int kMaxElements = 500000;
// A table cell costs the importer about as much as this many other elements.
inline constexpr int kTableCellWeight = 8;
// A list goes on in a new one, numbered on, after this many items.
inline constexpr int kListChunk = 200;

struct Result
{
    QString html;
    bool changed = false; // something was flattened or dropped
};

// `html` with what lies beyond the depth limits flattened and long lists split; none when it is
// beyond the size or element limits. Runs in time linear in the length of `html`.
std::optional<Result> bounded(QStringView html);

} // namespace HtmlBounds
