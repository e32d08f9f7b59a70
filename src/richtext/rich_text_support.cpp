/*
 * Helpers shared by the RTF reader and writer: escaping text for RTF with Windows-1252 fallback
 * bytes, converting points to twips, and translating between QTextListFormat styles, their RTF
 * number formats, their Cocoa names and the editor's marker format strings. The kStyleNames table
 * is the one source behind namesOf, styleForCocoaName and markerFormatOf, so a style added there
 * is found by all three.
 */
#include "richtext/rich_text_support.h"

#include <algorithm>
#include <utility>

namespace RichText::detail {

namespace {

// Windows-1252 bytes 0x80..0x9F; zero where the code page leaves a hole.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// The nfc column holds 23 for the bullet styles and 0 to 4 for the numbered ones, the same values
// listStyleFor in the reader maps back to these styles. Order matters: lookups return the first
// matching row, and namesOf falls back to the first row.
constexpr StyleNames kStyleNames[] = {
    {QTextListFormat::ListDisc, 23, "disc"},
    {QTextListFormat::ListCircle, 23, "circle"},
    {QTextListFormat::ListSquare, 23, "square"},
    {QTextListFormat::ListDecimal, 0, "decimal"},
    {QTextListFormat::ListLowerAlpha, 4, "lower-alpha"},
    {QTextListFormat::ListUpperAlpha, 3, "upper-alpha"},
    {QTextListFormat::ListLowerRoman, 2, "lower-roman"},
    {QTextListFormat::ListUpperRoman, 1, "upper-roman"},
};

} // namespace

// Bytes 0xA0 to 0xFF stand for the same code points in Windows-1252 and in Unicode, so those
// characters are returned unchanged.
int cp1252Byte(char16_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return c;
    // A character equal to a table entry gives 0x80 plus its index.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

// Only the low 8 bits are written, as two lowercase hex digits: 0xE9 becomes \'e9.
void appendHexByte(QByteArray& out, int byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[(byte >> 4) & 0xF];
    out += digits[byte & 0xF];
}


void appendEscaped(QByteArray& out, QStringView text)
{
    const auto plain = [](char16_t c) { return c >= 0x20 && c < 0x80 && c != '\\' && c != '{' && c != '}'; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (plain(c)) {
            // Most text is plain ASCII: taken a stretch at a time.
            qsizetype j = i + 1;
            while (j < text.size() && plain(text[j].unicode()))
                ++j;
            // The output grows once for the whole stretch, and each UTF-16 unit, all below 0x80
            // here, is copied as one byte.
            const qsizetype at = out.size();
            out.resize(at + (j - i));
            char* to = out.data() + at;
            for (qsizetype k = i; k < j; ++k)
                *to++ = char(text[k].unicode());
            // This lands on the stretch's last character, and the loop's ++i then moves past it.
            i = j - 1;
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == QChar::LineSeparator || c == '\n' || c == QChar::ParagraphSeparator) {
            // Every kind of line or paragraph break inside the text becomes a line break within
            // the RTF paragraph, never \par.
            out += "\\line ";
        } else if (c < 0x20 || c == QChar::ObjectReplacementCharacter) {
            // Any other control character and U+FFFC are dropped.
            continue;
        } else {
            out += "\\u";
            out += QByteArray::number(c > 0x7FFF ? int(c) - 0x10000 : int(c));
            const int fallback = cp1252Byte(c);
            // A hex escape, never a bare character: readers that skip it by \uc count take it
            // whole, and those that ignore \u show it without running words together.
            appendHexByte(out, fallback >= 0 ? fallback : '?');
        }
    }
}


int toTwips(double points)
{
    // The clamp also holds values that would overflow int: 12 points gives 240 twips, and 5000
    // points gives 31680.
    return qRound(std::clamp(points * kTwipsPerPoint, -31680.0, 31680.0));
}

bool isBullet(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare;
}

// Any style not in the table gets the first row, the disc.
const StyleNames& namesOf(QTextListFormat::Style style)
{
    for (const StyleNames& names : kStyleNames) {
        if (names.style == style)
            return names;
    }
    return kStyleNames[0];
}

// Names are compared exactly and case-sensitively, first against the table and then against the
// accepted aliases.
std::optional<QTextListFormat::Style> styleForCocoaName(QStringView name)
{
    for (const StyleNames& names : kStyleNames) {
        if (name == QLatin1String(names.cocoa))
            return names.style;
    }
    static const std::pair<const char*, QTextListFormat::Style> aliases[] = {
        {"hyphen", QTextListFormat::ListDisc}, {"box", QTextListFormat::ListSquare},
        {"lower-latin", QTextListFormat::ListLowerAlpha},
        {"upper-latin", QTextListFormat::ListUpperAlpha},
    };
    for (const auto& [alias, style] : aliases) {
        if (name == QLatin1String(alias))
            return style;
    }
    return std::nullopt;
}

// "{decimal}." gives decimal with prefix "" and suffix "."; "({lower-alpha})" gives prefix "(" and
// suffix ")". An unknown name inside the braces gives a disc, and a format without a '{' that is
// followed by a '}' gives none.
std::optional<MarkerFormatParts> markerFormatParts(const QString& markerFormat)
{
    const qsizetype open = markerFormat.indexOf(QLatin1Char('{'));
    const qsizetype close = open < 0 ? -1 : markerFormat.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0)
        return std::nullopt;
    return MarkerFormatParts{styleForCocoaName(QStringView(markerFormat).sliced(open + 1, close - open - 1))
                                 .value_or(QTextListFormat::ListDisc),
                             markerFormat.left(open), markerFormat.mid(close + 1)};
}

// Circle and square styles get their own characters; every other style, numbered ones included,
// gets the disc's bullet.
QString bulletCharacter(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListCircle:
        return QString(QChar(0x25E6));
    case QTextListFormat::ListSquare:
        return QString(QChar(0x25AA));
    default:
        return QString(QChar(0x2022));
    }
}


// Bullets drop the prefix and suffix: a circle is always "{circle}", while upper-roman with "("
// and ")" gives "({upper-roman})".
QString markerFormatOf(QTextListFormat::Style style, const QString& prefix, const QString& suffix)
{
    const QString name = QLatin1Char('{') + QLatin1String(namesOf(style).cocoa) + QLatin1Char('}');
    return isBullet(style) ? name : prefix + name + suffix;
}

// "\t•\tText" has its second tab at index 2, so the marker is 3 characters long. A paragraph that
// starts with a tab but has no second one gives 0.
qsizetype storedMarkerLength(const QString& text)
{
    if (!text.startsWith(QLatin1Char('\t')))
        return 0;
    const qsizetype second = text.indexOf(QLatin1Char('\t'), 1);
    return second < 0 ? 0 : second + 1;
}

} // namespace RichText::detail
