#include "richtext/rich_text_lists.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>

#include "richtext/rich_text_colours.h"

namespace {

// A tab, the marker, a tab: the stored marker at the start of a list paragraph.
const QRegularExpression& markerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\t[^\t]*\t"));
    return pattern;
}

const QRegularExpression& emptyItemPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\t[^\t]*\t$"));
    return pattern;
}

bool hasTrait(const QTextCharFormat& format, RichTextLists::FontTrait trait)
{
    // An unset weight or slant reads as the regular system font.
    return trait == RichTextLists::FontTrait::bold ? format.fontWeight() > QFont::Medium
                                                  : format.fontItalic();
}

void setTrait(QTextCharFormat& format, RichTextLists::FontTrait trait, bool on)
{
    if (trait == RichTextLists::FontTrait::bold)
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else
        format.setFontItalic(on);
}

// Calls `visit` with every character run (fragment) that overlaps [start, end).
template <typename Visit>
void forEachRun(const QTextDocument& document, int start, int end, Visit visit)
{
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int a = std::max(start, fragment.position());
            const int b = std::min(end, fragment.position() + fragment.length());
            if (a < b)
                visit(fragment.charFormat());
        }
    }
}

bool allRunsHave(const QTextDocument& document, int start, int end,
                 const std::function<bool(const QTextCharFormat&)>& test)
{
    bool all = true;
    forEachRun(document, start, end, [&](const QTextCharFormat& format) {
        if (!test(format))
            all = false;
    });
    return all;
}

QString trimLineBreaks(QString text)
{
    auto isBreak = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    };
    while (!text.isEmpty() && isBreak(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isBreak(text.back()))
        text.chop(1);
    return text;
}

// Format runs of one block with colours dropped and equal neighbours merged.
std::vector<std::pair<QTextCharFormat, int>> runsOf(const QTextBlock& block)
{
    std::vector<std::pair<QTextCharFormat, int>> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        QTextCharFormat format = fragment.charFormat();
        RichText::clearColours(format);
        if (!runs.empty() && runs.back().first == format)
            runs.back().second += fragment.length();
        else
            runs.emplace_back(format, fragment.length());
    }
    return runs;
}

} // namespace

RichTextLists::RichTextLists(QTextDocument& document)
    : m_document(document)
{
}

namespace {

QString alphabetic(int number, bool upper)
{
    QString text;
    for (int n = number; n > 0; n = (n - 1) / 26)
        text.prepend(QChar((upper ? 'A' : 'a') + (n - 1) % 26));
    return text;
}

QString roman(int number, bool upper)
{
    if (number <= 0 || number >= 4000)
        return QString::number(number);
    static const std::pair<int, const char*> digits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    QString text;
    for (const auto& [value, letters] : digits)
        for (; number >= value; number -= value)
            text += QLatin1String(letters);
    return upper ? text.toUpper() : text;
}

} // namespace

QString RichTextLists::markerText(const QString& markerFormat, int number)
{
    QString text = markerFormat;
    text.replace(QStringLiteral("{disc}"), QStringLiteral("•"));
    text.replace(QStringLiteral("{circle}"), QStringLiteral("◦"));
    text.replace(QStringLiteral("{square}"), QStringLiteral("▪"));
    text.replace(QStringLiteral("{decimal}"), QString::number(number));
    text.replace(QStringLiteral("{lower-alpha}"), alphabetic(number, false));
    text.replace(QStringLiteral("{upper-alpha}"), alphabetic(number, true));
    text.replace(QStringLiteral("{lower-roman}"), roman(number, false));
    text.replace(QStringLiteral("{upper-roman}"), roman(number, true));
    return text;
}

QTextBlockFormat RichTextLists::listBlockFormat(const QString& markerFormat)
{
    QTextBlockFormat format;
    format.setProperty(markerFormatProperty, markerFormat);
    format.setTabPositions({QTextOption::Tab(firstTabStop, QTextOption::LeftTab),
                            QTextOption::Tab(headIndent, QTextOption::LeftTab)});
    // First line at 0, wrapped lines at the head indent.
    format.setLeftMargin(headIndent);
    format.setTextIndent(-headIndent);
    return format;
}

QString RichTextLists::markerFormatOf(const QTextBlockFormat& format)
{
    return format.stringProperty(markerFormatProperty);
}

QString RichTextLists::markerFormatOf(const QTextBlock& block)
{
    return block.isValid() ? markerFormatOf(block.blockFormat()) : QString();
}

std::optional<QTextBlockFormat> RichTextLists::listStyle(int location) const
{
    if (m_document.isEmpty())
        return std::nullopt;
    const int last = m_document.characterCount() - 1;
    const QTextBlock block = m_document.findBlock(std::clamp(location, 0, last));
    if (markerFormatOf(block).isEmpty())
        return std::nullopt;
    return block.blockFormat();
}

int RichTextLists::itemNumber(int location, const QString& markerFormat) const
{
    const int last = m_document.characterCount() - 1;
    int count = 0;
    for (QTextBlock block = m_document.findBlock(std::clamp(location, 0, last)); block.isValid();
         block = block.previous()) {
        if (markerFormatOf(block) != markerFormat)
            break;
        ++count;
    }
    return count;
}

int RichTextLists::markerLength(int location) const
{
    if (!listStyle(location))
        return 0;
    const int last = m_document.characterCount() - 1;
    const QTextBlock block = m_document.findBlock(std::clamp(location, 0, last));
    const QRegularExpressionMatch match = markerPattern().match(block.text());
    return match.hasMatch() ? int(match.capturedLength()) : 0;
}

bool RichTextLists::toggleTrait(QTextCursor& cursor, FontTrait trait, QTextCharFormat& typing)
{
    if (!cursor.hasSelection()) {
        setTrait(typing, trait, !hasTrait(typing, trait));
        cursor.setCharFormat(typing);
        return false;
    }
    const bool all = allRunsHave(*cursor.document(), cursor.selectionStart(), cursor.selectionEnd(),
                                 [trait](const QTextCharFormat& f) { return hasTrait(f, trait); });
    QTextCharFormat change;
    setTrait(change, trait, !all);
    cursor.mergeCharFormat(change);
    return true;
}

bool RichTextLists::toggleUnderline(QTextCursor& cursor, QTextCharFormat& typing)
{
    if (!cursor.hasSelection()) {
        typing.setFontUnderline(!typing.fontUnderline());
        cursor.setCharFormat(typing);
        return false;
    }
    const bool all = allRunsHave(*cursor.document(), cursor.selectionStart(), cursor.selectionEnd(),
                                 [](const QTextCharFormat& f) { return f.fontUnderline(); });
    QTextCharFormat change;
    change.setFontUnderline(!all);
    cursor.mergeCharFormat(change);
    return true;
}

void RichTextLists::toggleList(QTextCursor& cursor, const QString& markerFormat,
                               const QTextCharFormat& typing)
{
    const int selStart = cursor.selectionStart();
    const int selEnd = cursor.selectionEnd();
    // A selection that ends right after a paragraph break does not reach into the next one.
    const QTextBlock first = m_document.findBlock(selStart);
    const QTextBlock last = m_document.findBlock(selEnd > selStart ? selEnd - 1 : selEnd);
    if (!first.isValid() || !last.isValid())
        return;

    std::vector<int> starts;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        starts.push_back(block.position());
        if (block == last)
            break;
    }

    const std::optional<QTextBlockFormat> firstStyle = listStyle(first.position());
    const bool removing = firstStyle && markerFormatOf(*firstStyle) == markerFormat;

    QTextCursor edit(&m_document);
    edit.beginEditBlock();
    for (int k = int(starts.size()) - 1; k >= 0; --k) {
        // Later paragraphs are edited first, so this start is still where it was.
        const int start = starts[size_t(k)];
        const QTextBlock block = m_document.findBlock(start);
        if (!markerFormatOf(block).isEmpty()) {
            const QRegularExpressionMatch match = markerPattern().match(block.text());
            if (match.hasMatch()) {
                edit.setPosition(start);
                edit.setPosition(start + int(match.capturedLength()), QTextCursor::KeepAnchor);
                edit.removeSelectedText();
            }
        }
        QTextBlockFormat style;
        if (!removing) {
            edit.setPosition(start);
            edit.insertText(QLatin1Char('\t') + markerText(markerFormat, k + 1) + QLatin1Char('\t'), typing);
            style = listBlockFormat(markerFormat);
        }
        // A fresh format replaces the old one whole, also taking the paragraph out of any
        // list Qt itself would draw markers for.
        edit.setPosition(start);
        edit.setBlockFormat(style);
    }
    edit.endEditBlock();
}

bool RichTextLists::insertNewline(QTextCursor& cursor)
{
    const std::optional<QTextBlockFormat> style = listStyle(cursor.selectionStart());
    if (!style)
        return false;
    const QString markerFormat = markerFormatOf(*style);
    const QTextBlock block = m_document.findBlock(cursor.selectionStart());

    if (emptyItemPattern().match(trimLineBreaks(block.text())).hasMatch()) {
        // Return on an item that holds only its marker ends the list there.
        cursor.setPosition(block.position());
        toggleList(cursor, markerFormat, cursor.charFormat());
        return true;
    }

    // Splitting inside or before the marker would leave half a marker in each paragraph:
    // start the new item after this one's marker instead.
    const int markerEnd = block.position() + markerLength(block.position());
    if (cursor.selectionStart() < markerEnd) {
        const int end = std::max(cursor.selectionEnd(), markerEnd);
        cursor.setPosition(markerEnd);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    }

    const int number = itemNumber(block.position(), markerFormat);
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    cursor.insertBlock();
    cursor.insertText(QLatin1Char('\t') + markerText(markerFormat, number + 1) + QLatin1Char('\t'));
    cursor.endEditBlock();
    return true;
}

namespace {

QString markerFormatFor(const QTextListFormat& format)
{
    switch (format.style()) {
    case QTextListFormat::ListCircle: return QStringLiteral("{circle}");
    case QTextListFormat::ListSquare: return QStringLiteral("{square}");
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman: {
        const char* name = format.style() == QTextListFormat::ListDecimal      ? "decimal"
                         : format.style() == QTextListFormat::ListLowerAlpha ? "lower-alpha"
                         : format.style() == QTextListFormat::ListUpperAlpha ? "upper-alpha"
                         : format.style() == QTextListFormat::ListLowerRoman ? "lower-roman"
                                                                              : "upper-roman";
        const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                                  : QStringLiteral(".");
        return format.numberPrefix() + QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}') + suffix;
    }
    default: return RichTextLists::discFormat;
    }
}

} // namespace

void RichTextLists::adoptLists(QTextDocument& text)
{
    std::vector<int> starts;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            starts.push_back(block.position());
    }
    if (starts.empty())
        return;
    QTextCursor edit(&text);
    edit.beginEditBlock();
    // Later paragraphs first: earlier ones keep their positions and their item numbers.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const int start = *it;
        QTextBlock block = text.findBlock(start);
        QTextList* list = block.textList();
        if (!list)
            continue;
        const QTextListFormat listFormat = list->format();
        const QString markerFormat = markerFormatFor(listFormat);
        const int number = list->itemNumber(block) + 1;
        const qreal deeper = std::max(0, listFormat.indent() - 1) * headIndent;
        list->remove(block);

        // Sizes of its own would set the line apart from typed ones.
        for (QTextBlock::iterator part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::FontPointSize) && !format.hasProperty(QTextFormat::FontPixelSize)
                && !format.hasProperty(QTextFormat::FontSizeAdjustment))
                continue;
            format.clearProperty(QTextFormat::FontPointSize);
            format.clearProperty(QTextFormat::FontPixelSize);
            format.clearProperty(QTextFormat::FontSizeAdjustment);
            QTextCursor span(&text);
            span.setPosition(fragment.position());
            span.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            span.setCharFormat(format);
        }

        edit.setPosition(start);
        QTextCharFormat markerChars = edit.charFormat();
        if (!block.text().isEmpty()) {
            QTextCursor first(&text);
            first.setPosition(start + 1);
            markerChars = first.charFormat();
        }
        edit.insertText(QLatin1Char('\t') + markerText(markerFormat, number) + QLatin1Char('\t'), markerChars);
        QTextBlockFormat style = listBlockFormat(markerFormat);
        if (deeper > 0) {
            style.setLeftMargin(style.leftMargin() + deeper);
            style.setTabPositions({QTextOption::Tab(firstTabStop + deeper, QTextOption::LeftTab),
                                   QTextOption::Tab(headIndent + deeper, QTextOption::LeftTab)});
            style.setTextIndent(-headIndent);
        }
        edit.setPosition(start);
        edit.setBlockFormat(style);
    }
    edit.endEditBlock();
}

std::unique_ptr<QTextDocument> RichTextLists::withoutColours(const QTextDocument& text)
{
    return RichText::withoutColours(text);
}

bool RichTextLists::hasColours(const QTextDocument& text)
{
    return RichText::hasColours(text);
}

bool RichTextLists::removeColours(QTextDocument& text, bool joinPrevious)
{
    return RichText::removeColours(text, joinPrevious);
}

bool RichTextLists::sameText(const QTextDocument& a, const QTextDocument& b)
{
    if (a.blockCount() != b.blockCount())
        return false;
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid() && y.isValid(); x = x.next(), y = y.next()) {
        if (x.text() != y.text())
            return false;
        QTextBlockFormat fx = x.blockFormat();
        QTextBlockFormat fy = y.blockFormat();
        RichText::clearColours(fx);
        RichText::clearColours(fy);
        // List objects are numbered per document: compare what the lists are, not their index.
        fx.clearProperty(QTextFormat::ObjectIndex);
        fy.clearProperty(QTextFormat::ObjectIndex);
        const QTextList* lx = x.textList();
        const QTextList* ly = y.textList();
        if (fx != fy || bool(lx) != bool(ly) || (lx && lx->format() != ly->format())
            || runsOf(x) != runsOf(y))
            return false;
    }
    return true;
}
