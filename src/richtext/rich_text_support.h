#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QTextListFormat>

// What the RTF reader and writer share: escaping, units and the names of list styles.
namespace RichText::detail {

constexpr double kTwipsPerPoint = 20.0;
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;

// The Windows-1252 byte of `c`, -1 when the code page has none.
int cp1252Byte(char16_t c);
void appendHexByte(QByteArray& out, int byte);
// Text as RTF: ASCII as is, the rest as \uN with a Windows-1252 or \'3f ('?') fallback for old readers.
void appendEscaped(QByteArray& out, QStringView text);
// Clamped to what RTF readers take (22 inches), which also keeps qRound in range.
int toTwips(double points);

bool isBullet(QTextListFormat::Style style);

// RTF's number format (\levelnfc) and Cocoa's name of a list style.
struct StyleNames
{
    QTextListFormat::Style style;
    int nfc;
    const char* cocoa;
};

const StyleNames& namesOf(QTextListFormat::Style style);
std::optional<QTextListFormat::Style> styleForCocoaName(QStringView name);
QString bulletCharacter(QTextListFormat::Style style);
// A marker format taken apart: its list style and the text before and after the number; none
// where it names no style in braces.
struct MarkerFormatParts
{
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QString prefix;
    QString suffix;
};
std::optional<MarkerFormatParts> markerFormatParts(const QString& markerFormat);
// The editor's marker format ("{disc}", "{decimal}.") of a list style.
QString markerFormatOf(QTextListFormat::Style style, const QString& prefix, const QString& suffix);
// Length of the list marker kept as text at a paragraph start: a tab, the marker, a tab.
// Zero when the paragraph does not start that way.
qsizetype storedMarkerLength(const QString& text);

} // namespace RichText::detail
