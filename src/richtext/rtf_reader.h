#pragma once

#include <memory>

#include <QByteArray>

class QTextDocument;

namespace RichText::detail {

// Reads RTF bytes (already known to start as RTF) into a new document.
std::unique_ptr<QTextDocument> parseRtf(const QByteArray& data);

} // namespace RichText::detail
