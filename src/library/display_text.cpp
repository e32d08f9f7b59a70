/*
 * Turns text into the form it is drawn in. line() and lines() share convert(), which first scans
 * for any character that would change and hands the input back untouched when there is none, else
 * rebuilds it one character at a time. Tabs and breaks become spaces in one-line form and pass
 * through in multi-line form; every other character goes through mark(), whose non-empty result
 * replaces it.
 */
#include "library/display_text.h"

#include <algorithm>

namespace DisplayText {

namespace {

// Line feed, carriage return and the Unicode line and paragraph separators; vertical tab and form
// feed are left to mark() as control characters.
bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Whether `c` is drawn other than as itself.
bool changes(char16_t c, bool oneLine)
{
    if (c == u'\t' || isLineBreak(c))
        return oneLine;
    // C0 and C1 controls, DEL, and the bidirectional marks, embeddings, overrides and isolates:
    // the same set mark() names, so the quick check in convert() agrees with the rebuild.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString convert(const QString& text, bool oneLine)
{
    // Nearly every text has none of these: it is then handed back as it is, without a copy.
    if (std::none_of(text.cbegin(), text.cend(), [oneLine](QChar c) { return changes(c.unicode(), oneLine); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Example: "a\r\nb" gives "a b", while "a\n\nb" gives "a  b" with two spaces.
        if (oneLine && (c == u'\t' || isLineBreak(c.unicode()))) {
            // A Windows line break is one break, so one space.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += u' ';
            continue;
        }
        // In multi-line form tabs and breaks stay as themselves, never as marks, so the layout can
        // still break lines.
        if (!oneLine && (c == u'\t' || isLineBreak(c.unicode()))) {
            out += c;
            continue;
        }
        const QString shown = mark(c);
        if (shown.isEmpty())
            out += c;
        else
            out += shown;
    }
    return out;
}

} // namespace

QString mark(QChar c)
{
    static const char* const c0[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
                                     "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                     "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    static const char* const embeddings[] = {"LRE", "RLE", "PDF", "LRO", "RLO"};
    static const char* const isolates[] = {"LRI", "RLI", "FSI", "PDI"};
    const char16_t u = c.unicode();
    const char* name = nullptr;
    // The C0 table has 32 names, one for each code below 0x20, so `u` indexes it directly.
    if (u < 0x20)
        name = c0[u];
    else if (u == 0x7F)
        name = "DEL";
    else if (u >= 0x202A && u <= 0x202E)
        name = embeddings[u - 0x202A];
    else if (u >= 0x2066 && u <= 0x2069)
        name = isolates[u - 0x2066];
    else if (u == 0x200E)
        name = "LRM";
    else if (u == 0x200F)
        name = "RLM";
    else if (u == 0x061C)
        name = "ALM";
    // C1 controls without a name are shown by code point: 0x85 gives "⟨U+0085⟩", and toUpper makes
    // the hex digits capitals, so 0x9B gives "⟨U+009B⟩".
    QString inner;
    if (name)
        inner = QString::fromLatin1(name);
    else if (u >= 0x80 && u <= 0x9F)
        inner = QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
    else
        return {};
    return QStringLiteral("⟨") + inner + QStringLiteral("⟩");
}

QString line(const QString& text)
{
    return convert(text, true);
}

QString lines(const QString& text)
{
    return convert(text, false);
}

} // namespace DisplayText
