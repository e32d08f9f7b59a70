/*
 * Turns rich text into HTML in three ways. HtmlWriter walks a QTextDocument's frames, tables and
 * blocks. plainTextHtml escapes plain text straight into UTF-8 paragraphs. OwnRtfToHtml reads RTF
 * in this program's own dialect and drives the same HtmlWriter, so both routes give the same
 * markup. Callers that drive the writer by hand must use a fixed order: begin first, then for each
 * paragraph either startParagraph or openItem, then its runs, then endBlock, and finish last. The
 * writer keeps its output, a stack of open lists and the inline tags that are open as shared state
 * across those calls.
 */
#include "richtext/html_writer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <QFont>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"
#include "richtext/rich_text_support.h"

namespace RichText::detail {

namespace {

// Inline markup opens in this order and closes in the reverse one, so that tags always nest:
// a change at one level closes and reopens only the tags inside it.
enum Level { kLink, kFont, kBold, kItalic, kUnderline, kStrike, kScript, kLevels };

// The inline formatting one run writes, compared level by level against what is already open; an
// image run writes nothing at all.
struct RunFormat
{
    bool image = false;
    QString href;
    QString family;
    // Zero means no size is known; 10.5 pt is stored as 105.
    int decipoints = 0; // point size × 10
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int script = 0; // 0 baseline, 1 superscript, 2 subscript
};

// A list's marker kind and the text around its number; the default "." suffix with an empty prefix
// is the form that needs no extra CSS when the list is written.
struct ListStyle
{
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QString prefix;
    QString suffix = QStringLiteral(".");
};

// Falls back to a disc with "." when markerFormatParts cannot split the stored format.
ListStyle listStyleOf(const QString& markerFormat)
{
    ListStyle list;
    if (std::optional<MarkerFormatParts> parts = markerFormatParts(markerFormat)) {
        list.style = parts->style;
        list.prefix = std::move(parts->prefix);
        list.suffix = std::move(parts->suffix);
    }
    return list;
}

// Qt's style is kept only when it is a bullet or namesOf maps it back to itself, else a disc. The
// suffix stays "." unless the format sets one, even an empty one.
ListStyle listStyleOf(const QTextListFormat& format)
{
    ListStyle list;
    list.style = isBullet(format.style()) || namesOf(format.style()).style == format.style()
        ? format.style() : QTextListFormat::ListDisc;
    list.prefix = format.numberPrefix();
    list.suffix = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : QStringLiteral(".");
    return list;
}

// Text as HTML content or, with `quotes`, as a double-quoted attribute value.
void appendEscaped(QString& out, QStringView text, bool quotes = false)
{
    // The start of the text not yet copied: plain stretches are copied in slices, not character by
    // character.
    qsizetype plainFrom = 0;
    const auto flush = [&](qsizetype to) {
        if (to > plainFrom)
            out += text.sliced(plainFrom, to - plainFrom);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The common case: nothing to do.
        if ((c > u'>' && c < 0x2028) || (c >= u' ' && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c < 0x2028))
            continue;
        const char* replacement = nullptr;
        bool drop = false;
        switch (c) {
        case u'&': replacement = "&amp;"; break;
        case u'<': replacement = "&lt;"; break;
        case u'>': replacement = "&gt;"; break;
        case u'"': replacement = quotes ? "&quot;" : nullptr; break;
        case u'\t': break;
        case u'\n':
        case QChar::LineSeparator: replacement = "<br>"; break;
        case QChar::ParagraphSeparator:
        case QChar::ObjectReplacementCharacter:
        case 0xFDD0: // the document's frame marks
        case 0xFDD1: drop = true; break;
        // Other control characters below U+0020 go; anything else that reaches here, such as
        // U+2030, stays as it is.
        default: drop = c < 0x20; break;
        }
        if (!replacement && !drop)
            continue;
        flush(i);
        if (replacement)
            out += QLatin1String(replacement);
        // The replaced or dropped character is not copied with the next slice.
        plainFrom = i + 1;
    }
    flush(text.size());
}

QString pointsText(int decipoints)
{
    // Four significant digits in 'g' form: 105 gives "10.5pt" and 120 gives "12pt".
    return QString::number(decipoints / 10.0, 'g', 4) + QStringLiteral("pt");
}

// A family name as a CSS string: characters that could end the string or the attribute go.
QString cssFamily(const QString& family)
{
    QString clean;
    for (const QChar c : family) {
        // Control characters are dropped as well, so `Times "New"` becomes 'Times New'.
        if (c != u'\'' && c != u'"' && c != u'\\' && c != u'<' && c != u'>' && c != u'&' && c != u';' && c >= u' ')
            clean += c;
    }
    return QLatin1Char('\'') + clean + QLatin1Char('\'');
}

// Left open after "<body" so that begin, or plainTextHtml, adds the body's attributes and ">".
// Zero paragraph margins and pre-wrap keep the spacing the document had.
const QString kHead = QStringLiteral(
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>"
    "p,li{margin-top:0;margin-bottom:0;white-space:pre-wrap}ul,ol{white-space:normal}"
    "</style></head><body");

// Writes HTML into one growing string. Inline tags are opened and closed by levels so they always
// nest. Lists are kept on a stack of open ones so items can continue, nest or restart. Run and
// paragraph formats are cached by format index.
class HtmlWriter final
{
public:
    // A writer of `doc`, or with none, of what its caller hands it paragraph by paragraph.
    explicit HtmlWriter(const QTextDocument* doc)
        : m_doc(doc)
        , m_base(doc ? doc->defaultFont() : QFont())
    {
    }

    // Needs a document: a writer built with none is only driven through begin, the block calls and
    // finish.
    QString write()
    {
        chooseBodyFont();
        // Reserves the character count plus 12 per block for the tags.
        begin(m_bodyFamily, m_bodyDecipoints, qsizetype(m_doc->characterCount()) + m_doc->blockCount() * 12);
        writeRoot();
        return finish();
    }

    // The head and the body's start tag, with the family and size most of the text has.
    void begin(const QString& family, int decipoints, qsizetype expected)
    {
        m_bodyFamily = family;
        m_bodyDecipoints = decipoints;
        // The current format starts as the body's, so a run in the body font opens no span.
        m_current.family = m_bodyFamily;
        m_current.decipoints = m_bodyDecipoints;
        // 512 more for the head and the body tag.
        m_out.reserve(expected + 512);
        m_out += kHead;
        QString bodyStyle;
        if (!m_bodyFamily.isEmpty())
            bodyStyle += QStringLiteral("font-family:") + cssFamily(m_bodyFamily);
        if (m_bodyDecipoints > 0) {
            if (!bodyStyle.isEmpty())
                bodyStyle += QLatin1Char(';');
            bodyStyle += QStringLiteral("font-size:") + pointsText(m_bodyDecipoints);
        }
        if (!bodyStyle.isEmpty()) {
            m_out += QStringLiteral(" style=\"");
            appendEscaped(m_out, bodyStyle, true);
            m_out += QLatin1Char('"');
        }
        m_out += QStringLiteral(">\n");
    }

    // Moves the output out, so it is called once, after the last endBlock.
    QString finish()
    {
        closeLists();
        // Qt's reader would add a space to the last paragraph for a line break at the end.
        if (m_out.endsWith(QLatin1Char('\n')))
            m_out.chop(1);
        m_out += QStringLiteral("</body></html>");
        return std::move(m_out);
    }

    // A paragraph outside lists, from its start tag to its runs.
    void startParagraph(const QString& open)
    {
        // A paragraph outside lists ends every open list first.
        closeLists();
        m_out += open;
    }

    void run(const RunFormat& format, QStringView text)
    {
        // Closes and opens inline tags before the text so it lands inside the right markup.
        switchTo(format);
        appendEscaped(m_out, text);
    }

    // Ends the paragraph or list item started last; `close` ends a paragraph outside lists.
    void endBlock(bool wrote, const QString& close)
    {
        // Inline tags never cross a block: all are closed, and the current format goes back to the
        // body's.
        closeInline(0);
        // An empty paragraph gets a line break so it keeps its height when read back.
        if (!wrote)
            m_out += QStringLiteral("<br>");
        // A list item is not closed here: the next openItem or closeList writes its "</li>".
        if (m_lists.empty())
            m_out += close;
    }

    // The start and end tags of a paragraph of `format` outside lists.
    std::pair<QString, QString> paragraphTags(const QTextBlockFormat& format)
    {
        // Levels above 6 are clamped to 6, and 0 gives a plain paragraph.
        const int heading = std::clamp(format.headingLevel(), 0, 6);
        const QString tag = heading > 0 ? QStringLiteral("h%1").arg(heading) : QStringLiteral("p");
        // writeBlockStyle appends to m_out, so m_out is swapped for an empty string while the tag
        // is built and swapped back in the return.
        const QString out = std::exchange(m_out, QString());
        m_out += QLatin1Char('<') + tag;
        writeBlockStyle(format);
        m_out += QLatin1Char('>');
        return {std::exchange(m_out, out), QStringLiteral("</") + tag + QStringLiteral(">\n")};
    }

    // Starts a list item at `level`, in the list open there when it continues it, else in a new
    // one (nested in the item above when that is shallower).
    void openItem(int level, const ListStyle& style, const QString& key, const QTextList* qtList,
                  std::optional<int> number)
    {
        openItemImpl(level, style, key, qtList, number);
    }

private:
    // An entry of m_lists, innermost last.
    struct OpenList
    {
        int level = 0;
        QString key; // the list's marker format: a change at the same level starts a new list
        bool ordered = false;
        const QTextList* qtList = nullptr;
        // The number an item must carry to continue this list: a list started at 3 expects 4 next.
        int next = 1; // the number an item continuing this list has
    };

    // What a run of a format writes; formats are few and runs many, so each is looked at once.
    const RunFormat& formatOf(const QTextFragment& fragment)
    {
        // Indexes outside 0 to 2^20 are not cached. They are computed into m_scratch, which the
        // next such call overwrites. Other indexes fill m_formats on first sight, and m_known
        // marks which slots are filled.
        const int index = fragment.charFormatIndex();
        if (index < 0 || index >= 1 << 20) {
            m_scratch = runFormatOf(fragment.charFormat());
            return m_scratch;
        }
        if (size_t(index) >= m_formats.size()) {
            m_formats.resize(size_t(index) + 1);
            m_known.resize(size_t(index) + 1);
        }
        if (!m_known[size_t(index)]) {
            m_formats[size_t(index)] = runFormatOf(fragment.charFormat());
            m_known[size_t(index)] = true;
        }
        return m_formats[size_t(index)];
    }

    // The font is resolved against the document's default, so unset properties take their
    // defaults.
    RunFormat runFormatOf(const QTextCharFormat& format) const
    {
        RunFormat run;
        run.image = format.isImageFormat();
        if (run.image)
            return run;
        if (format.isAnchor())
            run.href = format.anchorHref();
        const QFont font = format.font().resolve(m_base);
        const QStringList families = font.families();
        run.family = families.isEmpty() ? font.family() : families.first();
        double points = font.pointSizeF();
        if (points <= 0 && font.pixelSize() > 0)
            points = font.pixelSize() * 0.75;
        // Sizes are capped at 1638 pt, which is 16380 decipoints.
        run.decipoints = points > 0 ? qRound(std::min(points, 1638.0) * 10) : 0;
        // DemiBold or heavier is written as bold.
        run.bold = font.weight() >= QFont::DemiBold;
        run.italic = font.italic();
        run.underline = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
        run.strike = font.strikeOut();
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            run.script = 1;
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            run.script = 2;
        return run;
    }

    // The body takes the family and size most of the text has: runs then name only their own.
    void chooseBodyFont()
    {
        // Sums fragment lengths per character format index, skipping empty blocks. It then totals
        // them per family and size, leaving images out, and takes the largest. For example, 300
        // characters of Arial 11 pt and 50 of Arial 14 pt give a body of Arial at 110. Ties go to
        // the first in the map's family and size order. With no counted text the body keeps an
        // empty family and size 0.
        std::vector<qint64> byIndex;
        for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
            if (block.length() <= 1)
                continue;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int index = fragment.charFormatIndex();
                if (index < 0 || index >= 1 << 20)
                    continue;
                // Fills m_formats for each index counted, so the loop below can read
                // m_formats[index] for every nonzero byIndex entry.
                formatOf(fragment);
                if (size_t(index) >= byIndex.size())
                    byIndex.resize(size_t(index) + 1);
                byIndex[size_t(index)] += fragment.length();
            }
        }
        std::map<std::pair<QString, int>, qint64> counts;
        for (size_t index = 0; index < byIndex.size(); ++index) {
            if (byIndex[index] > 0 && !m_formats[index].image)
                counts[{m_formats[index].family, m_formats[index].decipoints}] += byIndex[index];
        }
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most != counts.end()) {
            m_bodyFamily = most->first.first;
            m_bodyDecipoints = most->first.second;
        }
    }

    // A document with no child frames is walked block by block.
    void writeRoot()
    {
        // Frame iterators look each block up again; a document of paragraphs only is walked as such.
        const QTextFrame* root = m_doc->rootFrame();
        if (!root->childFrames().isEmpty()) {
            writeFrame(root->begin(), root->end());
            return;
        }
        for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next())
            writeBlock(block);
    }

    void writeFrame(QTextFrame::iterator it, QTextFrame::iterator end)
    {
        for (; it != end; ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                // A list never wraps a table or frame: open lists end before one.
                closeLists();
                if (auto* table = qobject_cast<QTextTable*>(frame))
                    writeTable(*table);
                else
                    writeFrame(frame->begin(), frame->end());
            } else {
                writeBlock(it.currentBlock());
            }
        }
    }

    // Writes cells in row order; each cell's content goes through writeFrame, so lists and nested
    // tables inside a cell work.
    void writeTable(const QTextTable& table)
    {
        m_out += QStringLiteral("<table>\n");
        for (int r = 0; r < table.rows(); ++r) {
            m_out += QStringLiteral("<tr>");
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                // cellAt gives the spanning cell for a covered position, and that cell is written
                // only where it starts.
                if (cell.row() != r || cell.column() != c)
                    continue; // covered by a spanning cell
                m_out += QStringLiteral("<td");
                if (cell.rowSpan() > 1)
                    m_out += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                if (cell.columnSpan() > 1)
                    m_out += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                m_out += QLatin1Char('>');
                writeFrame(cell.begin(), cell.end());
                // Lists inside a cell end with the cell.
                closeLists();
                m_out += QStringLiteral("</td>");
            }
            m_out += QStringLiteral("</tr>\n");
        }
        m_out += QStringLiteral("</table>\n");
    }

    // What a paragraph format says; looked at once per format, as the run formats are.
    struct BlockInfo
    {
        // False in the empty slots m_blockInfos grows with, so they are filled on first use.
        bool known = false;
        // The format names a text object; textList() is asked only when it does.
        bool inQtList = false;
        // Empty unless the paragraph is one of this editor's stored-marker list paragraphs.
        QString markerFormat;
        int level = 0;
        QString open; // the start tag of a paragraph outside lists
        QString close;
    };

    // Same caching by format index as formatOf, with m_blockScratch for indexes outside the cached
    // range.
    const BlockInfo& blockInfoOf(const QTextBlock& block)
    {
        const int index = block.blockFormatIndex();
        if (index < 0 || index >= 1 << 20) {
            m_blockScratch = blockInfoFor(block.blockFormat());
            return m_blockScratch;
        }
        if (size_t(index) >= m_blockInfos.size())
            m_blockInfos.resize(size_t(index) + 1);
        BlockInfo& info = m_blockInfos[size_t(index)];
        if (!info.known)
            info = blockInfoFor(block.blockFormat());
        return info;
    }

    BlockInfo blockInfoFor(const QTextBlockFormat& format)
    {
        BlockInfo info;
        info.known = true;
        info.inQtList = format.objectIndex() >= 0;
        info.markerFormat = format.stringProperty(RichText::listMarkerFormatProperty);
        info.level = std::clamp(format.intProperty(RichText::listLevelProperty), 0, RichTextLists::maxLevel);
        // Both tags are built once per format; paragraphTags swaps m_out, so calling it in the
        // middle of writing leaves the output intact.
        std::tie(info.open, info.close) = paragraphTags(format);
        return info;
    }

    void writeBlock(const QTextBlock& block)
    {
        // Three cases, tried in order: a Qt list item, a stored-marker list paragraph, or a plain
        // paragraph.
        const BlockInfo& info = blockInfoOf(block);
        const bool empty = block.length() <= 1;
        const QString text = empty ? QString() : block.text();
        qsizetype markerLength = 0;
        const QTextList* list = info.inQtList ? block.textList() : nullptr;
        if (list) {
            const ListStyle style = listStyleOf(list->format());
            // Qt indents start at 1, so indent 1 is level 0.
            const int level = std::clamp(list->format().indent() - 1, 0, RichTextLists::maxLevel);
            // Counts items per QTextList across the whole document, so a list's third item gets
            // number 3 wherever it appears.
            const int number = ++m_qtListCounts[list];
            // The key comes from the style, so a later item of the same QTextList with the same
            // style continues it.
            openItem(level, style, markerFormatOf(style.style, style.prefix, style.suffix), list, number);
        } else if (!info.markerFormat.isEmpty()) {
            // The stored marker starts the block's text; its length is skipped by writeRuns. A
            // marker of more than two characters has the text between its first and last
            // characters read as the item's number.
            markerLength = storedMarkerLength(text);
            std::optional<int> number;
            if (markerLength > 2)
                number = RichTextLists::markerNumber(info.markerFormat, text.mid(1, markerLength - 2));
            openItem(info.level, listStyleOf(info.markerFormat), info.markerFormat, nullptr, number);
        } else {
            startParagraph(info.open);
        }
        // An empty block writes no runs, so endBlock adds a line break.
        const bool wrote = !empty && writeRuns(block, text, markerLength);
        endBlock(wrote, info.close);
    }

    // Writes only horizontal alignment and four lengths; left alignment and zero lengths add
    // nothing, and the right margin is not written.
    void writeBlockStyle(const QTextBlockFormat& format)
    {
        QString style;
        const auto add = [&](const QString& property) {
            if (!style.isEmpty())
                style += QLatin1Char(';');
            style += property;
        };
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        // Centre is checked before justify, and justify before right.
        if (align & Qt::AlignHCenter)
            add(QStringLiteral("text-align:center"));
        else if (align & Qt::AlignJustify)
            add(QStringLiteral("text-align:justify"));
        else if (align & (Qt::AlignRight | Qt::AlignTrailing))
            add(QStringLiteral("text-align:right"));
        const auto length = [&](const char* name, qreal px) {
            // Rounded to whole px and clamped to ±10000.
            const int value = qRound(std::clamp(px, -10000.0, 10000.0));
            if (value != 0)
                add(QLatin1String(name) + QStringLiteral(":%1px").arg(value));
        };
        length("margin-left", format.leftMargin());
        length("text-indent", format.textIndent());
        length("margin-top", format.topMargin());
        length("margin-bottom", format.bottomMargin());
        if (!style.isEmpty())
            m_out += QStringLiteral(" style=\"") + style + QLatin1Char('"');
    }

    // Deeper lists close first. At the same level, an item continues the open list when the key
    // and Qt list match and it is a bullet, has no number, or has the expected number. For
    // example, with next 3, an item numbered 3 continues it, while one numbered 5 closes the list
    // and opens `<ol start="5">`. A deeper item opens a new list inside the still open <li> above.
    void openItemImpl(int level, const ListStyle& style, const QString& key, const QTextList* qtList,
                      std::optional<int> number)
    {
        while (!m_lists.empty() && m_lists.back().level > level)
            closeList();
        if (!m_lists.empty() && m_lists.back().level == level) {
            OpenList& top = m_lists.back();
            const bool continues = top.key == key && top.qtList == qtList
                && (isBullet(style.style) || !number || *number == top.next);
            if (continues) {
                top.next = (number ? *number : top.next) + 1;
                m_out += QStringLiteral("</li>\n<li>");
                return;
            }
            closeList();
        }
        // A list with no number starts at 1.
        const int start = number.value_or(1);
        const bool ordered = !isBullet(style.style);
        QString css;
        m_out += ordered ? QStringLiteral("<ol") : QStringLiteral("<ul");
        if (ordered) {
            if (start != 1)
                m_out += QStringLiteral(" start=\"%1\"").arg(start);
            switch (style.style) {
            case QTextListFormat::ListLowerAlpha: m_out += QStringLiteral(" type=\"a\""); break;
            case QTextListFormat::ListUpperAlpha: m_out += QStringLiteral(" type=\"A\""); break;
            case QTextListFormat::ListLowerRoman: m_out += QStringLiteral(" type=\"i\""); break;
            case QTextListFormat::ListUpperRoman: m_out += QStringLiteral(" type=\"I\""); break;
            default: break;
            }
            // Qt's own properties: others skip them and show "1." instead of "(1)".
            if (!style.prefix.isEmpty() || style.suffix != u".") {
                css += QStringLiteral("-qt-list-number-prefix:'") + style.prefix
                    + QStringLiteral("';-qt-list-number-suffix:'") + style.suffix + QLatin1Char('\'');
            }
        } else if (style.style != QTextListFormat::ListDisc) {
            // Bullets other than the disc name their kind by its cocoa name.
            css += QStringLiteral("list-style-type:") + QLatin1String(namesOf(style.style).cocoa);
        }
        // A list deeper than its nesting in the markup says (an item at level 2 after one at 0).
        const int depth = m_lists.empty() ? 0 : int(m_lists.size());
        if (level != depth) {
            if (!css.isEmpty())
                css += QLatin1Char(';');
            css += QStringLiteral("-qt-list-indent:%1").arg(level + 1);
        }
        if (!css.isEmpty()) {
            m_out += QStringLiteral(" style=\"");
            appendEscaped(m_out, css, true);
            m_out += QLatin1Char('"');
        }
        m_out += QStringLiteral(">\n<li>");
        // The next item must carry start + 1 to continue this list.
        m_lists.push_back({level, key, ordered, qtList, start + 1});
    }

    void closeList()
    {
        // Ends the list's last item, then the list itself.
        m_out += m_lists.back().ordered ? QStringLiteral("</li>\n</ol>") : QStringLiteral("</li>\n</ul>");
        m_lists.pop_back();
        // A line break only after the outermost list, so nested lists stay inline in their item.
        if (m_lists.empty())
            m_out += QLatin1Char('\n');
    }

    void closeLists()
    {
        while (!m_lists.empty())
            closeList();
    }

    // The block's text after its stored marker, with inline markup; false when it had none.
    bool writeRuns(const QTextBlock& block, const QString& text, qsizetype markerLength)
    {
        bool wrote = false;
        qsizetype end = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const qsizetype start = end;
            end = start + fragment.length();
            const qsizetype from = std::max(start, markerLength);
            if (from >= end)
                continue;
            const RunFormat& format = formatOf(fragment);
            if (format.image)
                continue;
            run(format, QStringView(text).sliced(from, std::min<qsizetype>(end, text.size()) - from));
            wrote = true;
        }
        return wrote;
    }

    // Whether a level opens a tag for f; the font level opens only when the family or size differs
    // from the body's.
    bool wants(const RunFormat& f, int level) const
    {
        switch (level) {
        case kLink: return !f.href.isEmpty();
        case kFont: return differsFromBody(f);
        case kBold: return f.bold;
        case kItalic: return f.italic;
        case kUnderline: return f.underline;
        case kStrike: return f.strike;
        case kScript: return f.script != 0;
        default: return false;
        }
    }

    bool differsFromBody(const RunFormat& f) const
    {
        return f.family != m_bodyFamily || f.decipoints != m_bodyDecipoints;
    }

    bool sameAt(const RunFormat& a, const RunFormat& b, int level) const
    {
        switch (level) {
        case kLink: return a.href == b.href;
        case kFont: return a.family == b.family && a.decipoints == b.decipoints;
        case kBold: return a.bold == b.bold;
        case kItalic: return a.italic == b.italic;
        case kUnderline: return a.underline == b.underline;
        case kStrike: return a.strike == b.strike;
        case kScript: return a.script == b.script;
        default: return true;
        }
    }

    // Finds the outermost level that differs, closes that level and all inside it, and reopens the
    // wanted tags from there inwards. For example, going from bold italic to bold closes only
    // </i>. Going from bold to a bold link differs at the link level, so </b> closes and <a><b>
    // opens.
    void switchTo(const RunFormat& wanted)
    {
        int first = 0;
        while (first < kLevels && sameAt(m_current, wanted, first))
            ++first;
        if (first == kLevels)
            return;
        closeInline(first);
        // Set after closeInline, which needs the old script value to pick </sup> or </sub>.
        m_current = wanted;
        for (int level = first; level < kLevels; ++level) {
            if (!wants(wanted, level))
                continue;
            m_open[size_t(level)] = true;
            switch (level) {
            case kLink:
                m_out += QStringLiteral("<a href=\"");
                appendEscaped(m_out, wanted.href, true);
                m_out += QStringLiteral("\">");
                break;
            case kFont: {
                QString style;
                // Only the family or size that differs from the body's is written.
                if (wanted.family != m_bodyFamily)
                    style += QStringLiteral("font-family:") + cssFamily(wanted.family);
                if (wanted.decipoints != m_bodyDecipoints && wanted.decipoints > 0) {
                    if (!style.isEmpty())
                        style += QLatin1Char(';');
                    style += QStringLiteral("font-size:") + pointsText(wanted.decipoints);
                }
                m_out += QStringLiteral("<span style=\"");
                appendEscaped(m_out, style, true);
                m_out += QStringLiteral("\">");
                break;
            }
            case kBold: m_out += QStringLiteral("<b>"); break;
            case kItalic: m_out += QStringLiteral("<i>"); break;
            case kUnderline: m_out += QStringLiteral("<u>"); break;
            case kStrike: m_out += QStringLiteral("<s>"); break;
            case kScript: m_out += wanted.script == 1 ? QStringLiteral("<sup>") : QStringLiteral("<sub>"); break;
            default: break;
            }
        }
    }

    // Closes the open inline tags from `first` inwards; the current format then is the body's
    // from there on.
    void closeInline(int first)
    {
        for (int level = kLevels - 1; level >= first; --level) {
            if (!m_open[size_t(level)])
                continue;
            m_open[size_t(level)] = false;
            switch (level) {
            case kLink: m_out += QStringLiteral("</a>"); break;
            case kFont: m_out += QStringLiteral("</span>"); break;
            case kBold: m_out += QStringLiteral("</b>"); break;
            case kItalic: m_out += QStringLiteral("</i>"); break;
            case kUnderline: m_out += QStringLiteral("</u>"); break;
            case kStrike: m_out += QStringLiteral("</s>"); break;
            case kScript: m_out += m_current.script == 1 ? QStringLiteral("</sup>") : QStringLiteral("</sub>"); break;
            default: break;
            }
        }
        // The levels closed are set back to the body's values, so the next switchTo compares
        // against what is really open.
        RunFormat plain;
        plain.family = m_bodyFamily;
        plain.decipoints = m_bodyDecipoints;
        for (int level = first; level < kLevels; ++level)
            copyLevel(m_current, plain, level);
    }

    static void copyLevel(RunFormat& to, const RunFormat& from, int level)
    {
        switch (level) {
        case kLink: to.href = from.href; break;
        case kFont: to.family = from.family; to.decipoints = from.decipoints; break;
        case kBold: to.bold = from.bold; break;
        case kItalic: to.italic = from.italic; break;
        case kUnderline: to.underline = from.underline; break;
        case kStrike: to.strike = from.strike; break;
        case kScript: to.script = from.script; break;
        default: break;
        }
    }

    // Null for a writer driven by OwnRtfToHtml.
    const QTextDocument* m_doc;
    QFont m_base;
    QString m_bodyFamily;
    int m_bodyDecipoints = 0;
    // Indexed by character format index, with m_known marking the filled slots.
    std::vector<RunFormat> m_formats;
    std::vector<bool> m_known;
    RunFormat m_scratch;

    QString m_out;
    std::vector<BlockInfo> m_blockInfos;
    BlockInfo m_blockScratch;
    // The lists whose tags are open, outermost first.
    std::vector<OpenList> m_lists;
    // Items seen so far per Qt list, giving each item its number.
    QHash<const QTextList*, int> m_qtListCounts;
    // The formatting the open inline tags express.
    RunFormat m_current;
    // Which levels have a tag open now.
    std::array<bool, kLevels> m_open{};
};

} // namespace

QString writeHtml(const QTextDocument& doc)
{
    return HtmlWriter(&doc).write();
}

// Works on the UTF-8 bytes. The fast loop stops only at control bytes, at &, < and >, and at the
// lead bytes 0xE2 and 0xEF, which could begin a separator or U+FFFC. '\n' and U+2029 end a
// paragraph, U+2028 gives a line break, and U+FFFC and other control characters go. An empty
// paragraph gets a line break: "a\n\nb" gives <p>a</p>, <p><br></p> and <p>b</p>, and empty text
// gives one <p><br></p>.
QByteArray plainTextHtml(QStringView text)
{
    // Built as UTF-8 bytes in one pass, as a paste asks for them: this runs while a program waits.
    const QByteArray utf8 = text.toUtf8();
    // The body tag is closed with no style, and the first paragraph opened.
    const QByteArray head = kHead.toUtf8() + ">\n<p>";
    QByteArray out;
    // A quarter more room for escapes, and 64 bytes for the closing tags.
    out.reserve(head.size() + utf8.size() + utf8.size() / 4 + 64);
    out += head;
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    bool lineEmpty = true;
    // lineEmpty is true when nothing was written since the paragraph began, so the paragraph needs
    // a line break.
    const auto endLine = [&] {
        out += lineEmpty ? "<br></p>\n<p>" : "</p>\n<p>";
        lineEmpty = true;
    };
    while (p < end) {
        const char* from = p;
        while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '&' && *p != '<' && *p != '>'
               && static_cast<unsigned char>(*p) != 0xE2 && static_cast<unsigned char>(*p) != 0xEF)
            ++p;
        if (p > from) {
            out.append(from, p - from);
            lineEmpty = false;
        }
        if (p >= end)
            break;
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            endLine();
            ++p;
        } else if (c == '&' || c == '<' || c == '>') {
            out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
            lineEmpty = false;
            ++p;
        } else if (c == '\t') {
            out += '\t';
            lineEmpty = false;
            ++p;
        } else if (c == 0xE2 && end - p >= 3 && p[1] == char(0x80) && (p[2] == char(0xA8) || p[2] == char(0xA9))) {
            // Line and paragraph separators.
            if (p[2] == char(0xA8)) {
                out += "<br>";
                lineEmpty = false;
            } else {
                endLine();
            }
            p += 3;
        } else if (c == 0xEF && end - p >= 3 && p[1] == char(0xBF) && p[2] == char(0xBC)) {
            p += 3; // an object's place, nothing to show
        } else if (c >= 0x80) {
            out += char(c);
            lineEmpty = false;
            ++p;
        } else {
            // Including '\r', so CR LF line ends give one paragraph each.
            ++p; // other control characters
        }
    }
    out += lineEmpty ? "<br></p></body></html>" : "</p></body></html>";
    return out;
}

namespace {

// RTF as this program writes it, turned into HTML straight from its bytes, the same HTML as the
// document read from it gives: reading a long text into a document takes most of the time of a
// copy's HTML. Anything this does not know for certain (other writers' words, code pages, fields
// other than links, hidden text) gives none, and the document is read instead.
class OwnRtfToHtml final
{
public:
    explicit OwnRtfToHtml(const QByteArray& rtf) : m_in(rtf), m_writer(nullptr) {}

    // The first pass only checks the input and counts characters per font and size. The second
    // writes. Both run the same code, so the second fails only where the first would have.
    std::optional<QString> run()
    {
        if (!m_in.startsWith("{\\rtf1") || !pass(false))
            return std::nullopt;
        // The body takes the family and size most of the text has, as the document writer decides.
        std::map<std::pair<QString, int>, qint64> counts;
        for (const auto& [key, count] : m_counts)
            counts[{familyOf(key.first), key.second * 5}] += count;
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        m_writer.begin(most == counts.end() ? QString() : most->first.first,
                       most == counts.end() ? 0 : most->first.second, m_in.size());
        if (!pass(true))
            return std::nullopt;
        return m_writer.finish();
    }

private:
    // Where the current group's text and control words go.
    enum class Dest : quint8 {
        Body, FontTable, ListTable, List, ListLevel, LevelMarker, ListOverrideTable, ListOverride, ListText,
        FldInst, Skip
    };

    struct Chars
    {
        // -1 means the \deff font; 24 half-points is 12 pt.
        int font = -1;
        int halfPoints = 24;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        // 0, 1 or 2 as RunFormat::script has them.
        int valign = 0;
        bool operator==(const Chars&) const = default;
    };

    struct Para
    {
        // Indents and spacing are kept as RTF writes them, in twips; ls is the list override
        // number and ilvl the level.
        int align = 0; // 0 left, 1 centre, 2 right, 3 justified
        int li = 0;
        int fi = 0;
        int ri = 0;
        int sb = 0;
        int sa = 0;
        int ls = 0;
        int ilvl = 0;
        bool operator==(const Para&) const = default;
    };

    // One per open group. It is copied on '{', so a group's changes end at its '}'.
    struct State
    {
        Dest dest = Dest::Body;
        Chars chars;
        Para para;
        int uc = 1;
        QString href;
    };

    struct Level
    {
        QString marker;
    };

    struct List
    {
        int id = 0;
        std::vector<Level> levels;
    };

    struct Run
    {
        Chars chars;
        QString href;
        QString text;
    };

    // An unknown font number gives an empty name.
    QString familyOf(int font) const
    {
        return m_fontNames.value(font < 0 ? m_defaultFont : font);
    }

    // One pass over the bytes; the second one writes. False when the RTF is not ours to read.
    bool pass(bool writing)
    {
        m_writing = writing;
        m_stack.assign(1, State());
        m_runs.clear();
        m_marker.reset();
        m_touched.reset();
        m_skip = 0;
        m_breaks = 0;
        m_fontNames.clear();
        m_lists.clear();
        m_overrides.clear();
        const char* p = m_in.constData();
        const char* const end = p + m_in.size();
        bool started = false;
        while (p < end) {
            const char c = *p++;
            if (c == '{') {
                // The first '{' uses the State the stack was seeded with.
                if (started)
                    m_stack.push_back(m_stack.back());
                started = true;
                m_skip = 0;
            } else if (c == '}') {
                // A '}' with no open group fails.
                if (!popGroup())
                    return false;
                // After the outermost group closes, the document is over.
                if (m_stack.empty()) {
                    // Only line ends may follow the document.
                    for (; p < end; ++p) {
                        if (*p != '\n' && *p != '\r')
                            return false;
                    }
                    break;
                }
            } else if (c == '\\') {
                if (p >= end)
                    return false;
                if (!control(p, end))
                    return false;
            } else if (c == '\n' || c == '\r') {
                // Raw line ends in RTF carry no text.
                continue;
            } else if (c >= 0x20 && c < 0x7f) {
                // A stretch of plain text at once.
                const char* from = p - 1;
                while (p < end && *p >= 0x20 && *p < 0x7f && *p != '\\' && *p != '{' && *p != '}')
                    ++p;
                while (m_skip > 0 && from < p) {
                    --m_skip;
                    ++from;
                }
                if (from < p && !textSpan(QLatin1StringView(from, p - from)))
                    return false;
            } else {
                // Bytes outside printable ASCII, tabs included, fail: only 7-bit RTF is read.
                return false;
            }
        }
        if (!m_stack.empty())
            return false; // cut off
        // The last paragraph: the properties it was last touched with, else plain ones. A
        // document of one empty paragraph is read as a fresh one.
        const bool empty = m_breaks == 0 && !m_marker
            && std::all_of(m_runs.begin(), m_runs.end(), [](const Run& run) { return run.text.isEmpty(); });
        // The last paragraph has no \par and is written here. It takes the properties from its
        // last text or paragraph word, or plain ones when nothing touched it.
        return paragraph(empty ? Para() : m_touched.value_or(Para()));
    }

    // Leaving the outermost listtext group turns its text into the paragraph's marker. Control
    // characters, U+FFFC and U+FEFF are removed first. The marker is refused when the group is not
    // back in the body, when the paragraph already has one, or when its text was spaces only. An
    // empty listtext is kept as an empty marker.
    bool popGroup()
    {
        if (m_stack.empty())
            return false;
        const State popped = std::move(m_stack.back());
        m_stack.pop_back();
        m_skip = 0;
        if (popped.dest == Dest::ListText && (m_stack.empty() || m_stack.back().dest != Dest::ListText)) {
            m_listText.removeIf([](QChar ch) {
                return ch.unicode() < 0x20 || ch == QChar::ObjectReplacementCharacter || ch.unicode() == 0xFEFF;
            });
            const bool spaced = !m_listText.isEmpty();
            const QString marker = m_listText.trimmed();
            m_listText.clear();
            if (m_stack.empty() || m_stack.back().dest != Dest::Body || m_marker || (marker.isEmpty() && spaced))
                return false;
            m_marker = marker;
            m_markerChars = popped.chars;
            m_touched = m_stack.back().para;
        }
        return true;
    }

    // Reads an optional sign and at most 11 characters in all, sign included, then clamps the
    // value to int. With no digits, p is put back and has is false.
    static int number(const char*& p, const char* end, bool& has)
    {
        const char* start = p;
        bool negative = false;
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
        qint64 value = 0;
        while (p < end && *p >= '0' && *p <= '9' && p - start < 11)
            value = value * 10 + (*p++ - '0');
        has = p > start + (negative ? 1 : 0);
        if (!has)
            p = start;
        value = std::clamp<qint64>(negative ? -value : value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return int(value);
    }

    // Symbols are an escaped brace or backslash, a \'hh byte, \* or an escaped line end, which
    // acts as \par; others fail outside skipped groups. Words take an optional number and one
    // delimiting space.
    bool control(const char*& p, const char* end)
    {
        State& s = m_stack.back();
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            ++p;
            switch (c) {
            case '\\': case '{': case '}': return text(QChar(char16_t(c)));
            case '\'': {
                if (end - p < 2)
                    return false;
                bool ok = false;
                const int byte = QByteArray(p, 2).toInt(&ok, 16);
                p += 2;
                if (!ok)
                    return false;
                if (m_skip > 0) {
                    --m_skip;
                    return true;
                }
                // Hex bytes inside the list table are dropped.
                if (s.dest == Dest::Skip || s.dest == Dest::ListTable || s.dest == Dest::List || s.dest == Dest::ListLevel)
                    return true;
                const QChar ch = cp1252(byte);
                // Bytes that map to no character fail; the byte is not literal, so it is not
                // counted against a skip.
                return !ch.isNull() && text(ch, false);
            }
            case '*': {
                // An ignorable destination: known ones are read, the rest skipped.
                if (p >= end || *p != '\\')
                    return false;
                const char* q = p + 1;
                const std::string_view word = wordAt(q, end);
                if (word == "fldinst" || word == "listtable" || word == "listoverridetable" || word == "levelmarker")
                    return true;
                s.dest = Dest::Skip;
                return true;
            }
            case '\n': case '\r':
                return s.dest == Dest::Skip || paragraphBreak();
            default:
                return s.dest == Dest::Skip;
            }
        }
        const std::string_view word = wordAt(p, end);
        bool has = false;
        const int value = number(p, end, has);
        // One space delimits the word and is not text.
        if (p < end && *p == ' ')
            ++p;
        // Inside a skipped group every word passes unchecked.
        if (s.dest == Dest::Skip)
            return true;
        // "\b" and "\b1" switch on; "\b0" switches off.
        const bool on = !has || value != 0;
        if (word == "u") {
            if (m_skip > 0)
                m_skip = 0;
            const char16_t code = char16_t(value < 0 ? value + 65536 : value);
            // These characters would be read as structure, not text, so their presence rejects the
            // RTF.
            const bool refused = code < 0x20 || code == 0xFFFC || code == 0xFEFF || code == 0x2028 || code == 0x2029
                || code == 0xFDD0 || code == 0xFDD1;
            if (refused || !text(QChar(code), false))
                return false;
            // The next uc characters are the fallback and are skipped.
            m_skip = s.uc;
            return true;
        }
        // Any other word ends a fallback still pending.
        m_skip = 0;
        switch (s.dest) {
        case Dest::FontTable:
            if (word == "f") {
                // Starts a font entry with an empty name; its name ends at the next ';'.
                m_fontEntry = value;
                m_fontNames[value];
                m_fontDone = false;
                return true;
            }
            if (word == "fcharset")
                return value == 0;
            return word == "fnil" || word == "froman" || word == "fswiss" || word == "fmodern" || word == "fscript"
                || word == "fdecor" || word == "ftech" || word == "fbidi" || word == "fprq";
        case Dest::ListTable:
            // Each \list starts an entry; any word but \list fails at this level.
            if (word == "list") {
                s.dest = Dest::List;
                m_lists.emplace_back();
                return true;
            }
            return false;
        case Dest::List:
            // Each \listlevel adds a level whose marker \levelmarker fills.
            if (word == "listlevel") {
                s.dest = Dest::ListLevel;
                m_lists.back().levels.emplace_back();
                return true;
            }
            if (word == "listid") {
                m_lists.back().id = value;
                return true;
            }
            if (word == "listname" || word == "leveltext" || word == "levelnumbers") {
                s.dest = Dest::Skip;
                return true;
            }
            return word == "listtemplateid" || word == "listsimple" || word == "listhybrid";
        case Dest::ListLevel:
            if (word == "levelmarker") {
                s.dest = Dest::LevelMarker;
                return true;
            }
            if (word == "leveltext" || word == "levelnumbers") {
                s.dest = Dest::Skip;
                return true;
            }
            return word == "levelnfc" || word == "levelnfcn" || word == "leveljc" || word == "leveljcn"
                || word == "levelfollow" || word == "levelstartat" || word == "levelspace" || word == "levelindent"
                || word == "fi" || word == "li" || word == "tx" || word == "jclisttab";
        case Dest::ListOverrideTable:
            if (word == "listoverride") {
                s.dest = Dest::ListOverride;
                // Each override is stored as \ls and \listid, both 0 until set.
                m_overrides.emplace_back(0, 0);
                return true;
            }
            return false;
        case Dest::ListOverride:
            if (word == "listid") {
                m_overrides.back().second = value;
                return true;
            }
            if (word == "ls") {
                m_overrides.back().first = value;
                return true;
            }
            return word == "listoverridecount";
        case Dest::LevelMarker:
        // These two take text only: any word in them fails.
        case Dest::FldInst:
            return false;
        case Dest::Body:
        case Dest::ListText:
        case Dest::Skip:
            break;
        }
        // Destinations.
        if (word == "fonttbl") {
            s.dest = Dest::FontTable;
            return true;
        }
        if (word == "listtable") {
            s.dest = Dest::ListTable;
            return true;
        }
        if (word == "listoverridetable") {
            s.dest = Dest::ListOverrideTable;
            return true;
        }
        if (word == "listtext") {
            s.dest = Dest::ListText;
            return true;
        }
        // Our writer names a style only for a last list paragraph, which carries its list and
        // level itself as well.
        if (word == "stylesheet") {
            s.dest = Dest::Skip;
            return true;
        }
        if (word == "fldinst") {
            s.dest = Dest::FldInst;
            m_fieldInst.clear();
            return true;
        }
        if (word == "field")
            return true;
        // The instruction must read HYPERLINK followed by a quoted URL. "HYPERLINK \"" is 11
        // characters, so `HYPERLINK "a"` has size 13 and gives "a". The size check guards the
        // slice when only the opening quote is there.
        if (word == "fldrslt") {
            // A link, and nothing else a field may be.
            const QString inst = m_fieldInst.trimmed();
            if (!inst.startsWith(u"HYPERLINK \"") || !inst.endsWith(u'"') || inst.size() < 12)
                return false;
            const QString url = inst.sliced(11, inst.size() - 12);
            if (url.contains(u'"') || url.contains(u'\\') || url.trimmed() != url || url.isEmpty())
                return false;
            // Set on the result group's State, so only its text is linked, and the link ends with
            // the group.
            s.href = url;
            return true;
        }
        // The document's own words.
        if (word == "rtf" || word == "ansi")
            return true;
        // Only code page 1252 is read.
        if (word == "ansicpg")
            return value == 1252;
        if (word == "deff") {
            m_defaultFont = value;
            return true;
        }
        if (word == "uc") {
            // uc is clamped to 0 through 8.
            s.uc = std::clamp(value, 0, 8);
            return true;
        }
        // Characters.
        if (word == "plain") {
            s.chars = Chars();
            return true;
        }
        if (word == "f") {
            s.chars.font = value;
            return true;
        }
        if (word == "fs") {
            // A size of zero or less gives 12 pt; others are clamped to the allowed range.
            s.chars.halfPoints = value > 0 ? std::clamp(value, kMinHalfPoints, kMaxHalfPoints) : 24;
            return true;
        }
        if (word == "b") { s.chars.bold = on; return true; }
        if (word == "i") { s.chars.italic = on; return true; }
        if (word == "ul") { s.chars.underline = on; return true; }
        if (word == "ulnone") { s.chars.underline = false; return true; }
        if (word == "strike") { s.chars.strike = on; return true; }
        if (word == "super") { s.chars.valign = 1; return true; }
        if (word == "sub") { s.chars.valign = 2; return true; }
        if (word == "nosupersub") { s.chars.valign = 0; return true; }
        // Tabs and line breaks may be body text or marker text.
        if (word == "tab")
            return text(QLatin1Char('\t'), false);
        if (word == "line")
            return text(QChar(QChar::LineSeparator), false);
        // Paragraph words are not allowed in listtext.
        if (s.dest != Dest::Body)
            return false;
        // Paragraphs.
        if (word == "par")
            return paragraphBreak();
        Para& para = s.para;
        if (word == "pard") para = Para();
        else if (word == "ql") para.align = 0;
        else if (word == "qc") para.align = 1;
        else if (word == "qr") para.align = 2;
        else if (word == "qj") para.align = 3;
        else if (word == "li") para.li = value;
        else if (word == "fi") para.fi = value;
        else if (word == "ri") para.ri = value;
        else if (word == "sb") para.sb = value;
        else if (word == "sa") para.sa = value;
        else if (word == "ls") para.ls = value;
        else if (word == "ilvl") para.ilvl = value;
        else if (word == "s") return true;
        else if (word == "tx" || word == "tqr" || word == "tqc" || word == "tqdec") return true;
        else return false;
        // A paragraph word marks the paragraph as touched even when it has no text yet.
        m_touched = para;
        return true;
    }

    // Reads up to 32 ASCII letters; the caller reads the number that follows.
    static std::string_view wordAt(const char*& p, const char* end)
    {
        const char* start = p;
        while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) && p - start < 32)
            ++p;
        return std::string_view(start, size_t(p - start));
    }

    static QChar cp1252(int byte)
    {
        // Built once by decoding each byte alone with Qt's windows-1252 decoder; bytes it cannot
        // decode to one character are stored as 0.
        static const std::array<char16_t, 256> table = [] {
            std::array<char16_t, 256> chars{};
            for (int b = 0; b < 256; ++b) {
                const QByteArray one(1, char(b));
                QStringDecoder decoder("windows-1252");
                const QString decoded = decoder.decode(one);
                chars[size_t(b)] = decoded.size() == 1 && !decoder.hasError() ? decoded[0].unicode() : 0;
            }
            return chars;
        }();
        // Control bytes are refused, like raw ones.
        if (byte < 0x20 || byte > 0xff)
            return QChar();
        const char16_t c = table[size_t(byte)];
        // Bytes the code page leaves undefined are read in ways not worth copying.
        return c == 0 || c == 0xFFFD || (c >= 0x80 && c < 0xA0) ? QChar() : QChar(c);
    }

    // Literal characters, the escaped brace and backslash, use up a pending fallback skip; the
    // others have already handled it. Where the character goes depends on the group's destination.
    bool text(QChar c, bool literal = true)
    {
        State& s = m_stack.back();
        if (literal && m_skip > 0) {
            --m_skip;
            return true;
        }
        switch (s.dest) {
        case Dest::Skip:
        case Dest::ListTable:
        case Dest::List:
        case Dest::ListLevel:
        case Dest::ListOverrideTable:
        case Dest::ListOverride:
            return true;
        case Dest::FontTable:
            // A font name gathers ASCII up to its ';' and is then trimmed. A non-ASCII character
            // in a name fails, and text after the ';' is ignored.
            if (c == u';' && !m_fontDone) {
                m_fontDone = true;
                m_fontNames[m_fontEntry] = m_fontNames[m_fontEntry].trimmed();
            }
            else if (!m_fontDone && c.unicode() < 0x80)
                m_fontNames[m_fontEntry] += c;
            else if (!m_fontDone)
                return false;
            return true;
        case Dest::LevelMarker:
            if (!m_lists.empty() && !m_lists.back().levels.empty())
                m_lists.back().levels.back().marker += c;
            return true;
        case Dest::FldInst:
            m_fieldInst += c;
            // Both buffers are capped: longer instructions or markers fail the conversion.
            return m_fieldInst.size() < 4096;
        case Dest::ListText:
            m_listText += c;
            return m_listText.size() < 256;
        case Dest::Body:
            break;
        }
        // Text with the same characters and link extends the last run.
        if (!m_runs.empty() && m_runs.back().chars == s.chars && m_runs.back().href == s.href)
            m_runs.back().text += c;
        else
            m_runs.push_back({s.chars, s.href, QString(c)});
        // The paragraph takes the properties in effect at its last text.
        m_touched = s.para;
        return true;
    }

    // Body text is appended in one piece; other destinations go through text() one character at a
    // time.
    bool textSpan(QLatin1StringView span)
    {
        State& s = m_stack.back();
        if (s.dest != Dest::Body) {
            for (const QChar c : QString(span)) {
                if (!text(c, false))
                    return false;
            }
            return true;
        }
        if (!m_runs.empty() && m_runs.back().chars == s.chars && m_runs.back().href == s.href)
            m_runs.back().text += span;
        else
            m_runs.push_back({s.chars, s.href, QString(span)});
        m_touched = s.para;
        return true;
    }

    bool paragraphBreak()
    {
        // The paragraph takes the properties in effect at its \par, not at its last text.
        const Para para = m_stack.back().para;
        if (!paragraph(para))
            return false;
        ++m_breaks;
        // Runs, marker and touched properties belong to one paragraph and are cleared.
        m_runs.clear();
        m_marker.reset();
        m_touched.reset();
        return true;
    }

    // Runs repeat a handful of formats.
    const RunFormat& formatFor(const Chars& chars, const QString& href)
    {
        for (const auto& [key, format] : m_formatCache) {
            if (key.first == chars && key.second == href)
                return format;
        }
        if (m_formatCache.size() >= 32)
            m_formatCache.erase(m_formatCache.begin());
        m_formatCache.emplace_back(std::make_pair(chars, href), runFormat(chars, href));
        return m_formatCache.back().second;
    }

    RunFormat runFormat(const Chars& chars, const QString& href) const
    {
        RunFormat format;
        format.family = familyOf(chars.font);
        // Half-points times 5: 22 gives 110, 11 pt.
        format.decipoints = chars.halfPoints * 5;
        format.bold = chars.bold;
        format.italic = chars.italic;
        format.underline = chars.underline;
        format.strike = chars.strike;
        format.script = chars.valign;
        format.href = href;
        return format;
    }

    // The font must be in the font table with a non-empty name that needs no trimming; -1 means
    // the \deff font.
    bool knownFont(int font) const
    {
        const auto it = m_fontNames.constFind(font < 0 ? m_defaultFont : font);
        return it != m_fontNames.constEnd() && !it->isEmpty() && *it == it->trimmed();
    }

    // Fails when any run or the marker uses a font not in the table. A list paragraph needs both
    // \ls and a listtext marker. It goes from the override, through the list with that id, to the
    // level at \ilvl, clamped to the last level. That level's marker must hold a name between
    // braces that styleForCocoaName knows.
    bool paragraph(const Para& para)
    {
        for (const Run& run : m_runs) {
            if (!knownFont(run.chars.font))
                return false;
        }
        if (m_marker && !knownFont(m_markerChars.font))
            return false;
        QString markerFormat;
        if (para.ls > 0 || m_marker) {
            // Only the editor's lists, their markers written out, are read here.
            if (para.ls <= 0 || !m_marker)
                return false;
            const auto override = std::find_if(m_overrides.begin(), m_overrides.end(),
                                               [&](const auto& o) { return o.first == para.ls; });
            if (override == m_overrides.end())
                return false;
            const auto list = std::find_if(m_lists.begin(), m_lists.end(),
                                           [&](const List& l) { return l.id == override->second; });
            if (list == m_lists.end() || list->levels.empty())
                return false;
            const QString& marker = list->levels[std::min<size_t>(size_t(std::max(para.ilvl, 0)), list->levels.size() - 1)].marker;
            const qsizetype open = marker.indexOf(u'{');
            const qsizetype close = marker.indexOf(u'}', open + 1);
            if (open < 0 || close < open || !styleForCocoaName(QStringView(marker).sliced(open + 1, close - open - 1)))
                return false;
            markerFormat = marker.trimmed();
        }
        // The checking pass only counts characters per font and size; the marker counts two more
        // than its text.
        if (!m_writing) {
            if (m_marker && !m_marker->isEmpty())
                count(m_markerChars, m_marker->size() + 2);
            for (const Run& run : m_runs)
                count(run.chars, run.text.size());
            return true;
        }
        if (!markerFormat.isEmpty()) {
            std::optional<int> number;
            // An empty marker gives no number, so the item continues its list or starts at 1.
            if (!m_marker->isEmpty())
                number = RichTextLists::markerNumber(markerFormat, *m_marker);
            m_writer.openItem(std::clamp(para.ilvl, 0, RichTextLists::maxLevel), listStyleOf(markerFormat),
                              markerFormat, nullptr, number);
        } else {
            m_writer.startParagraph(tagsOf(para).first);
        }
        bool wrote = false;
        for (const Run& run : m_runs) {
            if (run.text.isEmpty())
                continue;
            m_writer.run(formatFor(run.chars, run.href), run.text);
            wrote = true;
        }
        // A list item gets no end tag here: the writer closes it with the next item or list end.
        m_writer.endBlock(wrote, markerFormat.isEmpty() ? tagsOf(para).second : QString());
        return true;
    }

    void count(const Chars& chars, qsizetype characters)
    {
        // -1 counts as the \deff font, so both forms add up together.
        const std::pair<int, int> key(chars.font < 0 ? m_defaultFont : chars.font, chars.halfPoints);
        for (auto& [known, total] : m_counts) {
            if (known == key) {
                total += characters;
                return;
            }
        }
        m_counts.emplace_back(key, characters);
    }

    // Builds a block format from the twips and asks the writer for its tags, so paragraphs match
    // the document path. Right indent and the list number are not used. Results are cached per
    // Para, and the cache is cleared past 64 entries.
    const std::pair<QString, QString>& tagsOf(const Para& para)
    {
        for (const auto& [known, tags] : m_tags) {
            if (known == para)
                return tags;
        }
        QTextBlockFormat format;
        static constexpr Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        // 0 left, 1 centre, 2 right, 3 justified, as set by \ql, \qc, \qr and \qj.
        format.setAlignment(aligns[para.align]);
        // Twips are clamped to ±31680 before the conversion to points.
        const auto points = [](int twips) { return std::clamp(twips, -31680, 31680) / kTwipsPerPoint; };
        if (para.li != 0)
            format.setLeftMargin(points(para.li));
        if (para.fi != 0)
            format.setTextIndent(points(para.fi));
        if (para.sb != 0)
            format.setTopMargin(points(para.sb));
        if (para.sa != 0)
            format.setBottomMargin(points(para.sa));
        if (m_tags.size() > 64)
            m_tags.clear();
        m_tags.emplace_back(para, m_writer.paragraphTags(format));
        return m_tags.back().second;
    }

    // Held by reference: the bytes must outlive the converter.
    const QByteArray& m_in;
    // Built with no document and driven by hand, so its write() is never called.
    HtmlWriter m_writer;
    bool m_writing = false;
    std::vector<State> m_stack;
    int m_skip = 0;
    int m_breaks = 0;
    int m_defaultFont = 0;
    QHash<int, QString> m_fontNames;
    int m_fontEntry = 0;
    bool m_fontDone = false;
    std::vector<List> m_lists;
    std::vector<std::pair<int, int>> m_overrides; // \ls, \listid
    QString m_fieldInst;
    QString m_listText;
    // Engaged once the paragraph has a listtext group, even an empty one.
    std::optional<QString> m_marker;
    Chars m_markerChars;
    // The paragraph's properties at its last text or paragraph word; empty until one is seen.
    std::optional<Para> m_touched;
    std::vector<Run> m_runs;
    // Searched linearly, as few font and size pairs appear.
    std::vector<std::pair<std::pair<int, int>, qint64>> m_counts; // characters per font and size
    std::vector<std::pair<std::pair<Chars, QString>, RunFormat>> m_formatCache;
    std::vector<std::pair<Para, std::pair<QString, QString>>> m_tags;
};

} // namespace

// Gives no value when the RTF is not in this program's own form.
std::optional<QString> htmlFromOwnRtf(const QByteArray& rtf)
{
    return OwnRtfToHtml(rtf).run();
}

} // namespace RichText::detail
