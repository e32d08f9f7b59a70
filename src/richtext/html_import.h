#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace RichText::detail {

// A document of `html` that never loaded a file or reached the network, with images and
// background pictures removed.
std::unique_ptr<QTextDocument> importHtml(const QString& html);
// `html` with Word's list paragraphs ("mso-list" styles with their marker as text) as HTML lists.
QString wordListsAsHtmlLists(const QString& html);
// Clipboard HTML bytes in the encoding they declare, UTF-8 otherwise.
QString decodeHtml(const QByteArray& bytes);

} // namespace RichText::detail
