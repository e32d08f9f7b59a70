#pragma once

#include <optional>

#include <QByteArray>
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
// The same HTML as writeHtml of the document read from `rtf`, made straight from the bytes of
// RTF as this program writes it, several times faster; none for RTF it does not know for
// certain, which is then read as a document.
std::optional<QString> htmlFromOwnRtf(const QByteArray& rtf);
// Plain text as HTML (UTF-8) of the same form, a paragraph per line: fast enough for any length.
QByteArray plainTextHtml(QStringView text);

} // namespace RichText::detail
