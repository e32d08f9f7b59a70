#include <gtest/gtest.h>

#include "library/display_text.h"

namespace {

struct Case {
    QString text;
    QString line;
};

// What each character that could disguise a name turns into when drawn.
TEST(DisplayText, ControlCharactersShowAsMarks)
{
    const Case cases[] = {
        {QStringLiteral("invoice\u202Efdp.sh"), QStringLiteral("invoice⟨RLO⟩fdp.sh")},
        {QStringLiteral("a\u202Db"), QStringLiteral("a⟨LRO⟩b")},
        {QStringLiteral("\u202Aa\u202Bb\u202Cc"), QStringLiteral("⟨LRE⟩a⟨RLE⟩b⟨PDF⟩c")},
        {QStringLiteral("\u2066x\u2067y\u2068z\u2069"), QStringLiteral("⟨LRI⟩x⟨RLI⟩y⟨FSI⟩z⟨PDI⟩")},
        {QStringLiteral("l\u200Er\u200F\u061C"), QStringLiteral("l⟨LRM⟩r⟨RLM⟩⟨ALM⟩")},
        {QString(QChar(0)) + QStringLiteral("\u0001\u0007\u001B\u001F\u007F"), QStringLiteral("⟨NUL⟩⟨SOH⟩⟨BEL⟩⟨ESC⟩⟨US⟩⟨DEL⟩")},
        {QStringLiteral("v\u000Bf\u000C"), QStringLiteral("v⟨VT⟩f⟨FF⟩")},
        {QStringLiteral("c1\u0085\u009B"), QStringLiteral("c1⟨U+0085⟩⟨U+009B⟩")},
        // Drawn as themselves: ordinary right-to-left text, joiners in emoji, accents.
        {QStringLiteral("שלום.txt"), QStringLiteral("שלום.txt")},
        {QStringLiteral("👩\u200D💻 café"), QStringLiteral("👩\u200D💻 café")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DisplayText::line(c.text), c.line);
        EXPECT_EQ(DisplayText::lines(c.text), c.line);
    }
}

TEST(DisplayText, LineBreaksAndTabsDependOnTheRoom)
{
    const QString text = QStringLiteral("1.\tSummary\r\nnext\nthird\u2029fourth\u2028fifth\rsixth");
    EXPECT_EQ(DisplayText::line(text), QStringLiteral("1. Summary next third fourth fifth sixth"));
    EXPECT_EQ(DisplayText::lines(text), text);
    // An override on one line never reaches the next: it is not applied at all.
    EXPECT_EQ(DisplayText::lines(QStringLiteral("\u202Eabc\ndef")), QStringLiteral("⟨RLO⟩abc\ndef"));
}

} // namespace
