#pragma once

#include <QByteArray>

class QTextDocument;

namespace RichText::detail {

// The RTF document of `doc`: fonts, traits, paragraphs, lists and links; never colours.
QByteArray writeRtf(const QTextDocument& doc);

} // namespace RichText::detail
