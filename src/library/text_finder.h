#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

// A substring finder for one needle: tests two of its rarer characters at 16 bytes of start
// positions at a time and compares the whole needle only where both agree. The needle is kept in
// UTF-16 and, when it fits, in Latin-1; it must outlive the finder.
class TextFinder final
{
public:
    explicit TextFinder(QStringView needle);

    bool in(QStringView haystack) const;
    // A character beyond Latin-1 can't occur in Latin-1 text.
    bool in(QLatin1StringView haystack) const;

private:
    QStringView m_needle;
    QByteArray m_latin1;
    bool m_fitsLatin1 = false;
    // The two places of the needle tested first; the same place for a one-character needle.
    qsizetype m_anchor = 0;
    qsizetype m_second = 0;
};
