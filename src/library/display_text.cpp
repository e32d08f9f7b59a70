#include "library/display_text.h"

namespace DisplayText {

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

QString convert(const QString& text, bool oneLine)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (oneLine && (c == u'\t' || isLineBreak(c.unicode()))) {
            // A Windows line break is one break, so one space.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += u' ';
            continue;
        }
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
