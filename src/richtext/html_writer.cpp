#include "richtext/html_writer.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include <QFont>
#include <QHash>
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

struct RunFormat
{
    bool image = false;
    QString href;
    QString family;
    int decipoints = 0; // point size × 10
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int script = 0; // 0 baseline, 1 superscript, 2 subscript
};

struct ListStyle
{
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QString prefix;
    QString suffix = QStringLiteral(".");
};

ListStyle listStyleOf(const QString& markerFormat)
{
    ListStyle list;
    const qsizetype open = markerFormat.indexOf(QLatin1Char('{'));
    const qsizetype close = open < 0 ? -1 : markerFormat.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0)
        return list;
    list.style = styleForCocoaName(QStringView(markerFormat).sliced(open + 1, close - open - 1))
                     .value_or(QTextListFormat::ListDisc);
    list.prefix = markerFormat.left(open);
    list.suffix = markerFormat.mid(close + 1);
    return list;
}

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
    qsizetype plainFrom = 0;
    const auto flush = [&](qsizetype to) {
        if (to > plainFrom)
            out += text.sliced(plainFrom, to - plainFrom);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x3f && c < 0x2028)
            continue; // the common case: nothing to do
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
        default: drop = c < 0x20; break;
        }
        if (!replacement && !drop)
            continue;
        flush(i);
        if (replacement)
            out += QLatin1String(replacement);
        plainFrom = i + 1;
    }
    flush(text.size());
}

QString pointsText(int decipoints)
{
    return QString::number(decipoints / 10.0, 'g', 4) + QStringLiteral("pt");
}

// A family name as a CSS string: characters that could end the string or the attribute go.
QString cssFamily(const QString& family)
{
    QString clean;
    for (const QChar c : family) {
        if (c != u'\'' && c != u'"' && c != u'\\' && c != u'<' && c != u'>' && c != u'&' && c != u';' && c >= u' ')
            clean += c;
    }
    return QLatin1Char('\'') + clean + QLatin1Char('\'');
}

const QString kHead = QStringLiteral(
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>"
    "p,li{margin-top:0;margin-bottom:0;white-space:pre-wrap}ul,ol{white-space:normal}"
    "</style></head><body");

class HtmlWriter final
{
public:
    explicit HtmlWriter(const QTextDocument& doc)
        : m_doc(doc)
        , m_base(doc.defaultFont())
    {
    }

    QString write()
    {
        chooseBodyFont();
        m_current.family = m_bodyFamily;
        m_current.decipoints = m_bodyDecipoints;
        m_out.reserve(qsizetype(m_doc.characterCount()) + m_doc.blockCount() * 12 + 512);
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
        writeRoot();
        closeLists();
        // Qt's reader would add a space to the last paragraph for a line break at the end.
        if (m_out.endsWith(QLatin1Char('\n')))
            m_out.chop(1);
        m_out += QStringLiteral("</body></html>");
        return std::move(m_out);
    }

private:
    struct OpenList
    {
        int level = 0;
        QString key; // the list's marker format: a change at the same level starts a new list
        bool ordered = false;
        const QTextList* qtList = nullptr;
        int next = 1; // the number an item continuing this list has
    };

    // What a run of a format writes; formats are few and runs many, so each is looked at once.
    const RunFormat& formatOf(const QTextFragment& fragment)
    {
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
        run.decipoints = points > 0 ? qRound(std::min(points, 1638.0) * 10) : 0;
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
        std::vector<qint64> byIndex;
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
            if (block.length() <= 1)
                continue;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int index = fragment.charFormatIndex();
                if (index < 0 || index >= 1 << 20)
                    continue;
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

    void writeRoot()
    {
        // Frame iterators look each block up again; a document of paragraphs only is walked as such.
        const QTextFrame* root = m_doc.rootFrame();
        if (!root->childFrames().isEmpty()) {
            writeFrame(root->begin(), root->end());
            return;
        }
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next())
            writeBlock(block);
    }

    void writeFrame(QTextFrame::iterator it, QTextFrame::iterator end)
    {
        for (; it != end; ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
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

    void writeTable(const QTextTable& table)
    {
        m_out += QStringLiteral("<table>\n");
        for (int r = 0; r < table.rows(); ++r) {
            m_out += QStringLiteral("<tr>");
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue; // covered by a spanning cell
                m_out += QStringLiteral("<td");
                if (cell.rowSpan() > 1)
                    m_out += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                if (cell.columnSpan() > 1)
                    m_out += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                m_out += QLatin1Char('>');
                writeFrame(cell.begin(), cell.end());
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
        bool known = false;
        bool inQtList = false;
        QString markerFormat;
        int level = 0;
        QString open; // the start tag of a paragraph outside lists
        QString close;
    };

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
        const int heading = std::clamp(format.headingLevel(), 0, 6);
        const QString tag = heading > 0 ? QStringLiteral("h%1").arg(heading) : QStringLiteral("p");
        const QString out = std::exchange(m_out, QString());
        m_out += QLatin1Char('<') + tag;
        writeBlockStyle(format);
        m_out += QLatin1Char('>');
        info.open = std::exchange(m_out, out);
        info.close = QStringLiteral("</") + tag + QStringLiteral(">\n");
        return info;
    }

    void writeBlock(const QTextBlock& block)
    {
        const BlockInfo& info = blockInfoOf(block);
        const bool empty = block.length() <= 1;
        const QString text = empty ? QString() : block.text();
        qsizetype markerLength = 0;
        const QTextList* list = info.inQtList ? block.textList() : nullptr;
        if (list) {
            const ListStyle style = listStyleOf(list->format());
            const int level = std::clamp(list->format().indent() - 1, 0, RichTextLists::maxLevel);
            const int number = ++m_qtListCounts[list];
            openItem(level, style, markerFormatOf(style.style, style.prefix, style.suffix), list, number);
        } else if (!info.markerFormat.isEmpty()) {
            markerLength = storedMarkerLength(text);
            std::optional<int> number;
            if (markerLength > 2)
                number = RichTextLists::markerNumber(info.markerFormat, text.mid(1, markerLength - 2));
            openItem(info.level, listStyleOf(info.markerFormat), info.markerFormat, nullptr, number);
        } else {
            closeLists();
            m_out += info.open;
        }
        const bool wrote = !empty && writeRuns(block, text, markerLength);
        if (!wrote)
            m_out += QStringLiteral("<br>");
        if (m_lists.empty())
            m_out += info.close;
    }

    void writeBlockStyle(const QTextBlockFormat& format)
    {
        QString style;
        const auto add = [&](const QString& property) {
            if (!style.isEmpty())
                style += QLatin1Char(';');
            style += property;
        };
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            add(QStringLiteral("text-align:center"));
        else if (align & Qt::AlignJustify)
            add(QStringLiteral("text-align:justify"));
        else if (align & (Qt::AlignRight | Qt::AlignTrailing))
            add(QStringLiteral("text-align:right"));
        const auto length = [&](const char* name, qreal px) {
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

    // Starts a list item at `level`, in the list open there when it continues it, else in a new
    // one (nested in the item above when that is shallower).
    void openItem(int level, const ListStyle& style, const QString& key, const QTextList* qtList,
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
        m_lists.push_back({level, key, ordered, qtList, start + 1});
    }

    void closeList()
    {
        m_out += m_lists.back().ordered ? QStringLiteral("</li>\n</ol>") : QStringLiteral("</li>\n</ul>");
        m_lists.pop_back();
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
            switchTo(format);
            appendEscaped(m_out, QStringView(text).sliced(from, std::min<qsizetype>(end, text.size()) - from));
            wrote = true;
        }
        closeInline(0);
        return wrote;
    }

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

    void switchTo(const RunFormat& wanted)
    {
        int first = 0;
        while (first < kLevels && sameAt(m_current, wanted, first))
            ++first;
        if (first == kLevels)
            return;
        closeInline(first);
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

    const QTextDocument& m_doc;
    QFont m_base;
    QString m_bodyFamily;
    int m_bodyDecipoints = 0;
    std::vector<RunFormat> m_formats;
    std::vector<bool> m_known;
    RunFormat m_scratch;

    QString m_out;
    std::vector<BlockInfo> m_blockInfos;
    BlockInfo m_blockScratch;
    std::vector<OpenList> m_lists;
    QHash<const QTextList*, int> m_qtListCounts;
    RunFormat m_current;
    std::array<bool, kLevels> m_open{};
};

} // namespace

QString writeHtml(const QTextDocument& doc)
{
    return HtmlWriter(doc).write();
}

QString plainTextHtml(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 256);
    out += kHead;
    out += QStringLiteral(">\n");
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\n' && text[end] != QChar::ParagraphSeparator)
            ++end;
        const QStringView line = text.sliced(from, end - from);
        out += QStringLiteral("<p>");
        if (line.isEmpty() || (line.size() == 1 && line[0] == u'\r'))
            out += QStringLiteral("<br>");
        else
            appendEscaped(out, line.endsWith(u'\r') ? line.chopped(1) : line);
        out += QStringLiteral("</p>\n");
        from = end + 1;
    }
    out.chop(1);
    out += QStringLiteral("</body></html>");
    return out;
}

} // namespace RichText::detail
