#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

namespace RichText::detail {

// The document as small, plain HTML for other programs: paragraphs and headings, bold,
// italic, underline, strike-through, super- and subscript, fonts that differ from the body's,
// links, tables, and lists as nested <ul>/<ol> with their start numbers and styles (the
// editor's stored markers become the list's own numbering). Never colours. Linear in the
// document's length.
QString writeHtml(const QTextDocument& doc);
// Plain text as HTML of the same form, a paragraph per line: fast enough for any length.
QString plainTextHtml(QStringView text);

} // namespace RichText::detail
