#pragma once

#include <memory>

class QTextDocument;
class QTextFormat;

// Colours are never stored: the editors paint their own, and pasted text loses its own.
namespace RichText {

// Clears the colours of one format; true when it had any.
bool clearColours(QTextFormat& format);

// Whether any text, paragraph, table cell or frame of `text` carries a foreground,
// background or underline colour.
bool hasColours(const QTextDocument& text);
// Removes those colours in place (as one joined edit when `joinPrevious`, so that undo does
// not stop at it). True when anything was removed.
bool removeColours(QTextDocument& text, bool joinPrevious = false);
// The same for the paragraphs that hold characters from `from` to `to` only, and the frames
// and table cells (an edit touches a few paragraphs of a text that may hold many thousands).
bool removeColours(QTextDocument& text, int from, int to, bool joinPrevious);
// A copy of `text` without those colours.
std::unique_ptr<QTextDocument> withoutColours(const QTextDocument& text);

} // namespace RichText
