#pragma once

#include <QString>

// Names, titles and previews as they are drawn. Characters that act instead of showing
// (bidirectional overrides, embeddings, isolates and marks; control characters) are shown as
// visible marks such as "⟨RLO⟩", never applied: a name then reads as what it is, and nothing in
// it can reorder what follows.
namespace DisplayText {

// One line: tabs and line breaks become one space each.
QString line(const QString& text);
// Several lines: line breaks and tabs are kept for the layout.
QString lines(const QString& text);
// The mark drawn for `c`, or an empty string when `c` is drawn as itself.
QString mark(QChar c);

} // namespace DisplayText
