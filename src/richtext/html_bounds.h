#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// Keeps pasted HTML within what Qt's HTML reader handles in well under a second. Qt's parser
// and importer recurse per nesting level and slow down sharply with depth (20,000 nested
// tables take minutes and overflow the stack), and list items cost time in proportion to the
// items already in the document. So a linear pre-pass, before any parsing, flattens what lies
// too deep and refuses HTML too large or too busy to read: the plain text then stands for it.
namespace HtmlBounds {

// Larger HTML is not read as rich text at all.
inline constexpr qsizetype kMaxChars = 2 * 1024 * 1024;
// Elements deeper than this lose their tags; their text stays, a line break marks where a
// block began.
inline constexpr int kMaxDepth = 48;
// Tables nested in tables beyond this are flattened the same way (each level is a frame).
inline constexpr int kMaxTableDepth = 6;
// HTML with more elements (tags, not counting flattened ones) or list items than these is not
// read as rich text.
inline constexpr int kMaxElements = 10000;
inline constexpr int kMaxListItems = 1000;

struct Result
{
    QString html;
    bool changed = false; // something was flattened or dropped
};

// `html` with what lies beyond the depth limits flattened; none when it is beyond the size,
// element or list item limits. Runs in time linear in the length of `html`.
std::optional<Result> bounded(QStringView html);

} // namespace HtmlBounds
