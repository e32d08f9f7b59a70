/*
 * Keeps list markers as typed text in a QTextDocument rather than in Qt's lists: each list
 * paragraph starts with a tab, the marker and a tab. Its block format carries the marker format
 * and, above level 0, the level as properties. Marker text is built from a format of prefix,
 * placeholder and suffix, and markerNumber reads a value back so that new items can continue a
 * row. RichTextLists wraps one document: toggleList, insertNewline, outdent and insertPasted edit
 * it through cursors inside edit blocks, and toggleList and adoptLists work backwards over
 * recorded paragraph starts because inserted markers shift later positions. adoptLists converts Qt
 * lists and marked lines of another document to this form, and sameText compares two documents
 * while ignoring colours and how runs are split.
 */
#include "richtext/rich_text_lists.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>

#include "richtext/rich_text_colours.h"

namespace {

// A tab, the marker, a tab: the stored marker at the start of a list paragraph.
const QRegularExpression& markerPattern()
{
    // The marker between the tabs may be empty or hold spaces but never a tab, so the match ends
    // at the paragraph's second tab.
    static const QRegularExpression pattern(QStringLiteral("^\t[^\t]*\t"));
    return pattern;
}

// The same marker filling the whole text: a list paragraph with nothing after its marker.
const QRegularExpression& emptyItemPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\t[^\t]*\t$"));
    return pattern;
}

// Bold counts from above QFont::Medium, so a demibold run already reads as bold; the other trait
// is read as italic.
bool hasTrait(const QTextCharFormat& format, RichTextLists::FontTrait trait)
{
    // An unset weight or slant reads as the regular system font.
    return trait == RichTextLists::FontTrait::bold ? format.fontWeight() > QFont::Medium
                                                  : format.fontItalic();
}

// Turning bold off writes QFont::Normal instead of clearing the weight, so a merged change
// overrides a heavier weight in the run.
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
    // Starts at the paragraph holding `start` and stops at the first one whose position is at or
    // past `end`; each fragment is clipped to the range, so a run that only touches an edge gives
    // a == b and is skipped.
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

// True when every overlapping run passes `test`; a range that covers no runs, such as an empty
// one, counts as all.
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

// Strips only leading and trailing \n, \r and Unicode line and paragraph separators; breaks inside
// the text and other whitespace stay.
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
        // Fragments may split where formats differ only in colour, or where they do not differ at
        // all; merging equal neighbours makes the list depend only on visible formatting, so runs
        // of 3 and 4 equal characters become one run of 7.
        if (!runs.empty() && runs.back().first == format)
            runs.back().second += fragment.length();
        else
            runs.emplace_back(format, fragment.length());
    }
    return runs;
}

} // namespace

// Holds a reference to `document`, which must outlive this object; the members that use m_document
// read or edit it.
RichTextLists::RichTextLists(QTextDocument& document)
    : m_document(document)
{
}

namespace {

// Bijective base 26: 1 is a, 26 is z, 27 is aa. For 28, (28-1)%26=1 gives b, then n=27/26=1 gives
// a, prepended to make "ab". Zero or a negative number gives an empty string.
QString alphabetic(int number, bool upper)
{
    QString text;
    for (int n = number; n > 0; n = (n - 1) / 26)
        text.prepend(QChar((upper ? 'A' : 'a') + (n - 1) % 26));
    return text;
}

// Outside 1 to 3999 the number is written in decimal. Greedy subtraction over the pairs, largest
// first, writes 1994 as m, cm, xc, iv: "mcmxciv".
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

// Replaces every placeholder it finds, so a format may hold none, one or several; the bullet
// placeholders ignore `number`, and text outside the braces stays as written.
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

namespace {

// Inverse of alphabetic: "ab" gives (0+1)*26 + 1+1 = 28. Each character must lie within the 26
// letters from `first`, so mixed case fails; the six-letter limit keeps the largest value,
// 321272406 for "zzzzzz", inside int.
std::optional<int> alphabeticValue(QStringView text, char first)
{
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        const int digit = c.unicode() - first;
        if (digit < 0 || digit >= 26)
            return std::nullopt;
        value = value * 26 + digit + 1;
    }
    return value;
}

// Fifteen characters is the longest spelling roman writes, "mmmdccclxxxviii" for 3888; the case
// must match `upper` throughout.
std::optional<int> romanValue(QStringView text, bool upper)
{
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    const QString lower = text.toString().toLower();
    if ((upper && text != lower.toUpper()) || (!upper && text != lower))
        return std::nullopt;
    static const std::pair<char, int> values[] = {{'i', 1},   {'v', 5},   {'x', 10}, {'l', 50},
                                                  {'c', 100}, {'d', 500}, {'m', 1000}};
    int total = 0;
    int previous = 0;
    // Read right to left, a numeral smaller than the largest seen so far is subtracted: "xiv"
    // gives 5, then 5-1=4, then 4+10=14.
    for (qsizetype i = lower.size() - 1; i >= 0; --i) {
        const auto it = std::find_if(std::begin(values), std::end(values),
                                     [&](const auto& v) { return lower[i] == QLatin1Char(v.first); });
        if (it == std::end(values))
            return std::nullopt;
        total += it->second < previous ? -it->second : it->second;
        previous = std::max(previous, it->second);
    }
    // Only the spelling we write ourselves counts, so "iiii" is not 4.
    if (total <= 0 || roman(total, upper) != text)
        return std::nullopt;
    return total;
}

} // namespace

// Reads the value through the first {...} placeholder of `markerFormat`. With format
// "({lower-roman})" and marker " (iv) ", the trimmed text has prefix "(" and suffix ")", and the
// middle "iv" gives 4. A format without braces, a bullet placeholder, a marker that does not fit
// the prefix and suffix, or an unreadable middle gives nullopt.
std::optional<int> RichTextLists::markerNumber(const QString& markerFormat, const QString& marker)
{
    const qsizetype open = markerFormat.indexOf(QLatin1Char('{'));
    const qsizetype close = open < 0 ? -1 : markerFormat.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0)
        return std::nullopt;
    const QStringView prefix = QStringView(markerFormat).first(open);
    const QStringView suffix = QStringView(markerFormat).sliced(close + 1);
    const QStringView name = QStringView(markerFormat).sliced(open + 1, close - open - 1);
    const QStringView text = QStringView(marker).trimmed();
    // The length check rejects a marker where prefix and suffix would overlap: with format
    // "-{decimal}-", the marker "-" both starts and ends right, but 1 < 2.
    if (!text.startsWith(prefix) || !text.endsWith(suffix) || text.size() < prefix.size() + suffix.size())
        return std::nullopt;
    const QStringView number = text.sliced(prefix.size(), text.size() - prefix.size() - suffix.size());
    if (name == u"decimal") {
        bool ok = false;
        const int value = number.toInt(&ok);
        // A sign is refused even where toInt accepts it, so "+3" and "-0" do not read as numbers;
        // zero itself is allowed.
        return ok && value >= 0 && !number.startsWith(u'+') && !number.startsWith(u'-')
            ? std::optional<int>(value) : std::nullopt;
    }
    if (name == u"lower-alpha")
        return alphabeticValue(number, 'a');
    if (name == u"upper-alpha")
        return alphabeticValue(number, 'A');
    if (name == u"lower-roman")
        return romanValue(number, false);
    if (name == u"upper-roman")
        return romanValue(number, true);
    return std::nullopt;
}

// Level is clamped to 0..maxLevel and written only when above 0, which matches levelOf's default
// of 0. The marker follows the first tab stop, firstTabStop past the level's offset, and the text
// follows the second stop, one head indent past the offset, where the left margin also puts
// wrapped lines. At level 2 the first line starts at 2*headIndent and wrapped lines at
// 3*headIndent.
QTextBlockFormat RichTextLists::listBlockFormat(const QString& markerFormat, int level)
{
    level = std::clamp(level, 0, maxLevel);
    const qreal offset = level * headIndent;
    QTextBlockFormat format;
    format.setProperty(markerFormatProperty, markerFormat);
    if (level > 0)
        format.setProperty(levelProperty, level);
    format.setTabPositions({QTextOption::Tab(offset + firstTabStop, QTextOption::LeftTab),
                            QTextOption::Tab(offset + headIndent, QTextOption::LeftTab)});
    // First line at the level's indent, wrapped lines one head indent further.
    format.setLeftMargin(offset + headIndent);
    format.setTextIndent(-headIndent);
    return format;
}

// An absent property reads as 0, and a stored level out of range is clamped rather than rejected.
int RichTextLists::levelOf(const QTextBlockFormat& format)
{
    return std::clamp(format.intProperty(levelProperty), 0, maxLevel);
}

QString RichTextLists::markerFormatOf(const QTextBlockFormat& format)
{
    return format.stringProperty(markerFormatProperty);
}

QString RichTextLists::markerFormatOf(const QTextBlock& block)
{
    return block.isValid() ? markerFormatOf(block.blockFormat()) : QString();
}

// The location is clamped into the document, and the paragraph there counts as a list item only
// when its format carries a marker format.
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

namespace {

// The paragraphs of `markerFormat` at the level of `from`, upwards from it and in a row:
// how many, and the first of them.
std::pair<int, QTextBlock> rowAbove(const QTextBlock& from, const QString& markerFormat)
{
    const int level = RichTextLists::levelOf(from.blockFormat());
    int count = 0;
    QTextBlock first;
    for (QTextBlock block = from; block.isValid(); block = block.previous()) {
        const QString format = RichTextLists::markerFormatOf(block);
        if (format.isEmpty())
            break;
        const int at = RichTextLists::levelOf(block.blockFormat());
        // Deeper paragraphs are items nested in this row, so they are stepped over without being
        // counted.
        if (at > level)
            continue;
        // A shallower item, or an item at this level with another marker format, ends the row.
        if (at < level || format != markerFormat)
            break;
        ++count;
        first = block;
    }
    // For a matching `from`, the count is its 1-based place in the row and `first` is the topmost
    // item; when `from` itself does not match, the count is 0 and `first` is invalid.
    return {count, first};
}

// The marker without its two tabs, or an empty string when the paragraph does not start with one.
QString storedMarker(const QTextBlock& block)
{
    const QRegularExpressionMatch match = markerPattern().match(block.text());
    return match.hasMatch() ? match.captured().mid(1, match.capturedLength() - 2) : QString();
}

} // namespace

// Gives the item's place in the row, not its value, so a row whose first stored marker is "3."
// still reports 1 for that item.
int RichTextLists::itemNumber(int location, const QString& markerFormat) const
{
    const int last = m_document.characterCount() - 1;
    return rowAbove(m_document.findBlock(std::clamp(location, 0, last)), markerFormat).first;
}

// Length of the stored marker including both tabs, so text after it starts at the paragraph's
// position plus this; 0 outside list paragraphs or when no marker is stored.
int RichTextLists::markerLength(int location) const
{
    if (!listStyle(location))
        return 0;
    const int last = m_document.characterCount() - 1;
    const QTextBlock block = m_document.findBlock(std::clamp(location, 0, last));
    const QRegularExpressionMatch match = markerPattern().match(block.text());
    return match.hasMatch() ? int(match.capturedLength()) : 0;
}

// Returns false when only the typing format changed and true when the selection was edited;
// without a selection, the flipped format becomes the cursor's format for text typed next.
bool RichTextLists::toggleTrait(QTextCursor& cursor, FontTrait trait, QTextCharFormat& typing)
{
    if (!cursor.hasSelection()) {
        setTrait(typing, trait, !hasTrait(typing, trait));
        cursor.setCharFormat(typing);
        return false;
    }
    // A mixed selection is switched on; the trait is taken off only when every run already has it.
    const bool all = allRunsHave(*cursor.document(), cursor.selectionStart(), cursor.selectionEnd(),
                                 [trait](const QTextCharFormat& f) { return hasTrait(f, trait); });
    // A change holding just this one property is merged, so the rest of each run's formatting
    // stays.
    QTextCharFormat change;
    setTrait(change, trait, !all);
    cursor.mergeCharFormat(change);
    return true;
}

// Same rules as toggleTrait, applied to the underline flag.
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

// If the first selected paragraph is already an item of `markerFormat`, every selected paragraph
// leaves its list; otherwise every one becomes an item of `markerFormat`, replacing any marker it
// had.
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
    // Only the first paragraph decides, so a selection that starts in a matching list strips items
    // of other formats too.
    const bool removing = firstStyle && markerFormatOf(*firstStyle) == markerFormat;

    // Nested paragraphs keep their level and are numbered within it.
    std::vector<int> levels;
    std::vector<int> numbers;
    // One counter per level: an item adds one to its level's counter and resets all deeper ones,
    // so levels 0, 1, 1, 0 are numbered 1, 1, 2, 2. Numbering starts at 1 within the selection
    // whatever stands above it, and paragraphs outside any list count at level 0.
    std::array<int, maxLevel + 1> counters{};
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const int level = markerFormatOf(block).isEmpty() ? 0 : levelOf(block.blockFormat());
        counters[size_t(level)] += 1;
        std::fill(counters.begin() + level + 1, counters.end(), 0);
        levels.push_back(level);
        numbers.push_back(counters[size_t(level)]);
        if (block == last)
            break;
    }

    // A separate cursor carries the edit block, so the whole change undoes as one step.
    QTextCursor edit(&m_document);
    edit.beginEditBlock();
    for (int k = int(starts.size()) - 1; k >= 0; --k) {
        // Later paragraphs are edited first, so this start is still where it was.
        const int start = starts[size_t(k)];
        const QTextBlock block = m_document.findBlock(start);
        if (!markerFormatOf(block).isEmpty()) {
            // A list paragraph whose marker is gone has nothing to strip and only gets the new
            // one.
            const QRegularExpressionMatch match = markerPattern().match(block.text());
            if (match.hasMatch()) {
                edit.setPosition(start);
                edit.setPosition(start + int(match.capturedLength()), QTextCursor::KeepAnchor);
                edit.removeSelectedText();
            }
        }
        // Left default when removing, so the paragraph also drops its level, indents and
        // alignment.
        QTextBlockFormat style;
        if (!removing) {
            edit.setPosition(start);
            // The marker takes the caller's typing format, not the format of the text it precedes.
            edit.insertText(QLatin1Char('\t') + markerText(markerFormat, numbers[size_t(k)]) + QLatin1Char('\t'),
                            typing);
            style = listBlockFormat(markerFormat, levels[size_t(k)]);
        }
        // A fresh format replaces the old one whole, also taking the paragraph out of any
        // list Qt itself would draw markers for.
        edit.setPosition(start);
        edit.setBlockFormat(style);
    }
    edit.endEditBlock();
}

// Handles Return in a list paragraph; elsewhere it returns false and leaves the ordinary newline
// to the caller.
bool RichTextLists::insertNewline(QTextCursor& cursor)
{
    const std::optional<QTextBlockFormat> style = listStyle(cursor.selectionStart());
    if (!style)
        return false;
    const QString markerFormat = markerFormatOf(*style);
    const QTextBlock block = m_document.findBlock(cursor.selectionStart());

    // Line breaks around the text are trimmed first, so a marker followed only by a soft line
    // break still counts as empty; a nested empty item is first tried with outdent.
    if (emptyItemPattern().match(trimLineBreaks(block.text())).hasMatch()) {
        if (outdent(block))
            return true;
        // Return on an item that holds only its marker ends the list there.
        cursor.setPosition(block.position());
        // Setting the position collapses any selection into this paragraph, and since that
        // paragraph is an item of `markerFormat`, toggleList takes the list away from it alone.
        toggleList(cursor, markerFormat, cursor.charFormat());
        return true;
    }

    // Splitting inside or before the marker would leave half a marker in each paragraph:
    // start the new item after this one's marker instead.
    const int markerEnd = block.position() + markerLength(block.position());
    if (cursor.selectionStart() < markerEnd) {
        // A selection reaching past the marker keeps its far end; one lying inside the marker
        // shrinks to nothing at the marker's end.
        const int end = std::max(cursor.selectionEnd(), markerEnd);
        cursor.setPosition(markerEnd);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    }

    const auto [count, first] = rowAbove(block, markerFormat);
    // The item's value is the first item's stored value plus its place less one: a first marker
    // "3." and place 2 give 4, so the new item becomes "5.". Bullet formats read no value and fall
    // back to 1, which their markers never show.
    const int number = markerNumber(markerFormat, storedMarker(first)).value_or(1) + count - 1;
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // insertBlock carries the current paragraph format over, so the new paragraph keeps this
    // item's marker format and level and only needs its marker text.
    cursor.insertBlock();
    cursor.insertText(QLatin1Char('\t') + markerText(markerFormat, number + 1) + QLatin1Char('\t'));
    cursor.endEditBlock();
    return true;
}

// Moves a nested item one step out: it takes the marker format and level of the nearest shallower
// item above, the number after that item's, and keeps its own alignment. Returns false at level 0
// or when no such item stands above it within the list.
bool RichTextLists::outdent(const QTextBlock& block)
{
    const int level = levelOf(block.blockFormat());
    if (level == 0)
        return false;
    // The item it now continues: the nearest one above at the level outside.
    QTextBlock parent = block.previous();
    while (parent.isValid() && !markerFormatOf(parent).isEmpty() && levelOf(parent.blockFormat()) >= level)
        parent = parent.previous();
    // Reaching the document start or a paragraph outside any list leaves no item to continue.
    if (!parent.isValid() || markerFormatOf(parent).isEmpty())
        return false;
    const QString parentFormat = markerFormatOf(parent);
    const auto [count, first] = rowAbove(parent, parentFormat);
    // Stored value plus place gives the parent's own number plus one, the number for the item that
    // now follows it: in a row starting at "1.", a parent in second place gives 1+2 = 3.
    const int number = markerNumber(parentFormat, storedMarker(first)).value_or(1) + count;

    QTextCursor edit(block);
    edit.beginEditBlock();
    const QRegularExpressionMatch match = markerPattern().match(block.text());
    // Selects the old marker so that insertText replaces it; the format read at the selection's
    // end is that of the marker's closing tab, and it carries over to the new marker.
    edit.setPosition(block.position() + int(match.capturedLength()), QTextCursor::KeepAnchor);
    const QTextCharFormat marker = edit.charFormat();
    edit.insertText(QLatin1Char('\t') + markerText(parentFormat, number) + QLatin1Char('\t'), marker);
    QTextBlockFormat style = listBlockFormat(parentFormat, levelOf(parent.blockFormat()));
    style.setAlignment(block.blockFormat().alignment());
    edit.setBlockFormat(style);
    edit.endEditBlock();
    return true;
}

namespace {

// Circle and square become their bullet placeholders, the five numbered styles become prefix,
// placeholder and suffix, and disc and every other style become discFormat.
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
        // A suffix absent from the list format defaults to ".", while a suffix set to empty stays
        // empty; the prefix has no default.
        const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                                  : QStringLiteral(".");
        return format.numberPrefix() + QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}') + suffix;
    }
    default: return RichTextLists::discFormat;
    }
}

} // namespace

namespace {

// Removes point size, pixel size and size adjustment from each run of `block` that has any of
// them, so those runs no longer set a size of their own; `text` must be the document holding
// `block`, because the cursor is built on it.
void clearFontSizes(QTextDocument& text, const QTextBlock& block)
{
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
        // setCharFormat replaces the run's format whole with the copy minus its sizes, so its
        // other properties survive.
        span.setCharFormat(format);
    }
}

} // namespace

// Edits only `text`: paragraphs with a marker format but no Qt list get a fresh list paragraph
// format, and paragraphs in Qt lists get a typed marker and leave the list.
void RichTextLists::adoptLists(QTextDocument& text)
{
    // Lines the readers already turned into stored markers keep their marker and level but take
    // the typed lines' paragraph format and size.
    {
        QTextCursor edit(&text);
        edit.beginEditBlock();
        for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
            const QString markerFormat = markerFormatOf(block);
            // Paragraphs still in a Qt list are left for the second pass.
            if (block.textList() || markerFormat.isEmpty())
                continue;
            clearFontSizes(text, block);
            // The fresh format keeps only marker format, level and alignment; any other paragraph
            // property is dropped.
            QTextBlockFormat style = listBlockFormat(markerFormat, levelOf(block.blockFormat()));
            style.setAlignment(block.blockFormat().alignment());
            QTextCursor at(block);
            at.setBlockFormat(style);
        }
        edit.endEditBlock();
    }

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
        // QTextList counts items from 0, so its first item gets marker number 1.
        const int number = list->itemNumber(block) + 1;
        // Indent 1 maps to level 0 and indent 3 to level 2; anything out of range is clamped.
        const int level = std::clamp(listFormat.indent() - 1, 0, maxLevel);
        // Takes the paragraph out of the QTextList only; its text stays.
        list->remove(block);

        // Sizes of its own would set the line apart from typed ones.
        clearFontSizes(text, block);

        edit.setPosition(start);
        QTextCharFormat markerChars = edit.charFormat();
        // The marker copies the paragraph's first character: the cursor reports the character
        // before its position, so start+1 reads the first one. An empty paragraph keeps the format
        // read at its start.
        if (!block.text().isEmpty()) {
            QTextCursor first(&text);
            first.setPosition(start + 1);
            markerChars = first.charFormat();
        }
        edit.insertText(QLatin1Char('\t') + markerText(markerFormat, number) + QLatin1Char('\t'), markerChars);
        // Unlike the first pass, this format carries no alignment over.
        QTextBlockFormat style = listBlockFormat(markerFormat, level);
        edit.setPosition(start);
        edit.setBlockFormat(style);
    }
    edit.endEditBlock();
}

// Pastes `pasted` at the caret in one edit block after deleting any selection. When both the caret
// and the pasted text are in lists, `pasted` itself is rewritten first, so the caller's document
// changes.
void RichTextLists::insertPasted(QTextCursor& cursor, QTextDocument& pasted)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Read after the deletion, at the caret's new position.
    const std::optional<QTextBlockFormat> host = listStyle(cursor.position());
    QTextBlock firstItem;
    for (QTextBlock block = pasted.begin(); block.isValid() && !firstItem.isValid(); block = block.next()) {
        if (!markerFormatOf(block).isEmpty())
            firstItem = block;
    }

    if (host && firstItem.isValid()) {
        const QTextBlock hostBlock = m_document.findBlock(cursor.position());
        const QString hostFormat = markerFormatOf(*host);
        const int hostLevel = levelOf(*host);
        // Levels in `pasted` count from its first list item, so pasted items keep their nesting
        // relative to it below the host's level.
        const int baseLevel = levelOf(firstItem.blockFormat());
        // Text goes after the marker, never into it.
        const int markerEnd = hostBlock.position() + markerLength(hostBlock.position());
        if (cursor.position() < markerEnd)
            cursor.setPosition(markerEnd);
        // Counting continues from the host item's own value, or from 1 when it cannot be read.
        int number = markerNumber(hostFormat, storedMarker(hostBlock)).value_or(1);

        QTextCursor edit(&pasted);
        edit.beginEditBlock();
        for (QTextBlock block = pasted.begin(); block.isValid(); block = block.next()) {
            const QString own = markerFormatOf(block);
            if (own.isEmpty())
                continue;
            const int relative = levelOf(block.blockFormat()) - baseLevel;
            const int level = std::clamp(hostLevel + relative, 0, maxLevel);
            // Items at or above the first pasted item's level join the host's list and take its
            // format; deeper items keep their own format.
            const QString markerFormat = relative <= 0 ? hostFormat : own;
            const QRegularExpressionMatch match = markerPattern().match(block.text());
            const QString ownMarker = match.hasMatch() ? match.captured().mid(1, match.capturedLength() - 2) : QString();
            QTextCharFormat markerChars = block.charFormat();
            if (match.hasMatch()) {
                // The cursor at position+1 reports the marker's leading tab, whose format is kept
                // for the new marker.
                edit.setPosition(block.position() + 1);
                markerChars = edit.charFormat();
                edit.setPosition(block.position());
                edit.setPosition(block.position() + int(match.capturedLength()), QTextCursor::KeepAnchor);
                edit.removeSelectedText();
            }
            // The paragraph it joins has a marker already.
            if (block == pasted.begin())
                continue;
            // Items joining the host list take the next numbers: with host "2." and three pasted
            // top-level items, the first merges into the host paragraph and the others become "3."
            // and "4.". Deeper items keep their old marker, or get the first number of their
            // format when they had none.
            QString marker = ownMarker;
            if (relative <= 0)
                marker = markerText(markerFormat, ++number);
            else if (!match.hasMatch())
                marker = markerText(markerFormat, 1);
            edit.setPosition(block.position());
            edit.insertText(QLatin1Char('\t') + marker + QLatin1Char('\t'), markerChars);
            // Level and marker format are written whole, keeping only the paragraph's alignment.
            QTextBlockFormat style = listBlockFormat(markerFormat, level);
            style.setAlignment(block.blockFormat().alignment());
            edit.setBlockFormat(style);
        }
        edit.endEditBlock();
        // The fragment is taken after the rewrite, so the adjusted markers and formats are what
        // gets pasted.
        cursor.insertFragment(QTextDocumentFragment(&pasted));
        cursor.endEditBlock();
        return;
    }

    const bool atParagraphStart = cursor.atBlockStart();
    const int at = cursor.position();
    cursor.insertFragment(QTextDocumentFragment(&pasted));
    // The first pasted paragraph joins the one at the caret and would take its format; a
    // list line pasted at a paragraph's start keeps its own.
    const QTextBlock first = pasted.begin();
    if (atParagraphStart && !markerFormatOf(first).isEmpty()) {
        QTextCursor start(&m_document);
        start.setPosition(at);
        // The host paragraph's format is replaced with that of the first pasted paragraph, so the
        // pasted list line keeps its marker format and level.
        start.setBlockFormat(first.blockFormat());
    }
    cursor.endEditBlock();
}

// True when both documents hold the same paragraphs with the same text, paragraph formats, list
// formats and character formatting, ignoring colours and where runs split into fragments.
bool RichTextLists::sameText(const QTextDocument& a, const QTextDocument& b)
{
    if (a.blockCount() != b.blockCount())
        return false;
    // The block counts were found equal, so both walks end together.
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
        // Paragraphs must agree on whether they sit in a Qt list and, if they do, on that list's
        // format.
        if (fx != fy || bool(lx) != bool(ly) || (lx && lx->format() != ly->format())
            || runsOf(x) != runsOf(y))
            return false;
    }
    return true;
}
