#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QMimeData;
class QTextDocument;

// Rich text as stored (RTF, never colours) and as exchanged with the clipboard.
namespace RichText {

// Block format property (a QString) of a list paragraph whose marker is stored as text
// ("\t•\t", "\t1.\t") at its start: the list's marker format, "{disc}" or "{decimal}."
// (also "{circle}", "{square}", "{lower-alpha}", … with any text around the braces from
// pasted lists). Such paragraphs carry no QTextList, so the marker is not drawn twice.
inline constexpr int listMarkerFormatProperty = QTextFormat::UserProperty + 0x104;
// Block format property (an int, 0 to 8) of such a paragraph: its nesting level; absent is 0.
inline constexpr int listLevelProperty = QTextFormat::UserProperty + 0x105;

// The RTF document of the whole text with foreground and background colours removed;
// `text` itself is not changed. None when it cannot be written.
std::optional<QByteArray> rtf(const QTextDocument& text);

// Formatted text offered by a clipboard or drop (RTF first, then HTML); none for plain text only.
std::unique_ptr<QTextDocument> read(const QMimeData& data);

// Reads an RTF document; none when the bytes are not RTF.
std::unique_ptr<QTextDocument> readRtf(const QByteArray& rtf);
// Reads HTML with every external resource (files, network, images) refused. Nesting deeper
// than Qt reads quickly is flattened first; none when the HTML is too large to read at all.
std::unique_ptr<QTextDocument> readHtml(const QString& html);
// HTML of the text without colours, for programs that paste rich text only as HTML.
QString html(const QTextDocument& text);

} // namespace RichText
