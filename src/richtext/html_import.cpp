#include "richtext/html_import.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include "richtext/html_bounds.h"
#include "richtext/rich_text_lists.h"
#include "richtext/rich_text_support.h"

namespace RichText::detail {

namespace {

// Pasted HTML must not make us read files or reach the network: every resource is refused,
// also by the application-wide resource provider that Qt asks when loading gives nothing.
class ResourceFreeDocument final : public QTextDocument
{
public:
    ResourceFreeDocument()
    {
        setResourceProvider([](const QUrl&) { return QVariant(); });
    }

    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// Images and background pictures would be loaded again by any plain copy of the document.
void removeExternalResources(QTextDocument& doc)
{
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    std::vector<int> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
            blockFormat.clearProperty(QTextFormat::BackgroundImageUrl);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(blockFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                for (int i = 0; i < fragment.length(); ++i)
                    images.push_back(fragment.position() + i);
            }
        }
    }
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    std::vector<QTextFrame*> frames{doc.rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        QTextFrameFormat frameFormat = frame->frameFormat();
        if (frameFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
            frameFormat.clearProperty(QTextFormat::BackgroundImageUrl);
            frame->setFrameFormat(frameFormat);
        }
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
    }
    cursor.endEditBlock();
}

// Tables become lines, one per row, with the cells apart by tabs: as RTF tables are read,
// and as the editor can show and store them. Inner tables first, so each is read once.
void flattenTables(QTextDocument& doc)
{
    std::vector<QTextTable*> tables;
    std::vector<QTextFrame*> frames{doc.rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.push_back(table);
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
    }
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
        QTextTable* table = *it;
        std::vector<std::vector<QTextDocumentFragment>> rows;
        for (int r = 0; r < table->rows(); ++r) {
            std::vector<QTextDocumentFragment> cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                QTextCursor content = cell.firstCursorPosition();
                content.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells.push_back(content.selection());
            }
            rows.push_back(std::move(cells));
        }
        // Removing the whole table leaves the caret at the end of the paragraph before it.
        QTextCursor edit(&doc);
        edit.beginEditBlock();
        edit.setPosition(table->firstPosition() - 1);
        edit.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        bool needBreak = edit.block().length() > 1;
        for (const std::vector<QTextDocumentFragment>& cells : rows) {
            if (needBreak)
                edit.insertBlock(QTextBlockFormat());
            needBreak = true;
            for (size_t c = 0; c < cells.size(); ++c) {
                if (c > 0)
                    edit.insertText(QStringLiteral("\t"));
                // A cell's own paragraphs stay lines of its row.
                QString text = cells[c].toPlainText();
                if (text.contains(QLatin1Char('\n')) || text.contains(QChar::ParagraphSeparator))
                    edit.insertText(text.replace(QLatin1Char('\n'), QChar::LineSeparator));
                else
                    edit.insertFragment(cells[c]);
            }
        }
        edit.endEditBlock();
    }
}

struct ListStart
{
    bool ordered = false;
    int start = 1;
};

// The lists of `html` that have items of their own, in the order of their first items (the
// order in which Qt's lists appear), with their first numbers: Qt's reader drops `start`. A list
// with no item of its own (LibreOffice nests "<ul><ul><li>" for a second level) makes no list.
std::vector<ListStart> listStarts(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)(ol|ul|li)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression start(QStringLiteral("\\bstart\\s*=\\s*[\"']?\\s*(-?\\d{1,6})"),
                                          QRegularExpression::CaseInsensitiveOption);
    struct Found
    {
        ListStart list;
        qsizetype firstItem = -1;
    };
    std::vector<Found> found;
    std::vector<size_t> open;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const bool closing = !match.capturedView(1).isEmpty();
        const bool item = match.capturedView(2).compare(u"li", Qt::CaseInsensitive) == 0;
        if (item) {
            if (!closing && !open.empty() && found[open.back()].firstItem < 0)
                found[open.back()].firstItem = match.capturedStart();
            continue;
        }
        if (closing) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        Found list;
        list.list.ordered = match.capturedView(2).compare(u"ol", Qt::CaseInsensitive) == 0;
        const QRegularExpressionMatch number = start.match(match.capturedView(3));
        if (list.list.ordered && number.hasMatch())
            list.list.start = std::max(0, number.capturedView(1).toInt());
        open.push_back(found.size());
        found.push_back(list);
    }
    std::erase_if(found, [](const Found& list) { return list.firstItem < 0; });
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.firstItem < b.firstItem; });
    std::vector<ListStart> lists;
    lists.reserve(found.size());
    for (const Found& list : found)
        lists.push_back(list.list);
    return lists;
}

// Qt's lists become the editor's: the marker stored as text, the level as a property, so the
// list keys work on them and the numbers (also from `start`) stay what the page showed.
void storeListMarkers(QTextDocument& doc, const QString& html)
{
    QHash<QTextList*, qsizetype> lists; // each list's place in document order
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList(); list && !lists.contains(list))
            lists.insert(list, lists.size());
    }
    if (lists.empty())
        return;
    const std::vector<ListStart> starts = listStarts(html);
    // Lists Qt made are matched to the tags only when every tag made one.
    const bool matched = qsizetype(starts.size()) == lists.size();
    struct Item
    {
        QTextBlock block;
        QString markerFormat;
        int number;
        int level;
    };
    // Numbered before any change: taking a paragraph out of its list renumbers the rest.
    std::vector<Item> items;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextList* list = block.textList();
        if (!list)
            continue;
        const QTextListFormat listFormat = list->format();
        const size_t index = size_t(lists.value(list));
        const int start = matched ? starts[index].start : 1;
        const QString suffix = listFormat.hasProperty(QTextFormat::ListNumberSuffix) ? listFormat.numberSuffix()
                                                                                        : QStringLiteral(".");
        QTextListFormat::Style style = listFormat.style();
        if (!isBullet(style) && namesOf(style).style != style)
            style = QTextListFormat::ListDecimal;
        items.push_back({block, markerFormatOf(style, listFormat.numberPrefix(), suffix),
                         start + list->itemNumber(block),
                         std::clamp(listFormat.indent() - 1, 0, RichTextLists::maxLevel)});
    }
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    for (const Item& item : items) {
        const QTextBlock& block = item.block;
        QTextBlockFormat format = RichTextLists::listBlockFormat(item.markerFormat, item.level);
        format.setAlignment(block.blockFormat().alignment());
        format.setTopMargin(block.blockFormat().topMargin());
        format.setBottomMargin(block.blockFormat().bottomMargin());
        const QTextCharFormat first = block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        if (QTextList* list = block.textList())
            list->remove(block);
        edit.setPosition(block.position());
        edit.setBlockFormat(format);
        edit.insertText(QLatin1Char('\t') + RichTextLists::markerText(item.markerFormat, item.number) + QLatin1Char('\t'),
                        first);
    }
    edit.endEditBlock();
}

// Word's clipboard HTML marks list paragraphs only by style ("mso-list:l0 level2 lfo1") and
// writes their marker as text inside a section that other programs skip ("<![if
// !supportLists]>…<![endif]>"). They become HTML lists here, before Qt reads them: one list per
// run of items at a level, numbered from the first marker, the marker text dropped. One pass
// over the markup; paragraphs past the list item limit stay as they are.
class WordLists final
{
public:
    explicit WordLists(const QString& html) : m_in(html) {}

    QString run()
    {
        scan();
        if (m_items.empty())
            return m_in;
        return rebuild();
    }

private:
    struct Item
    {
        qsizetype tagStart = 0;
        qsizetype nameEnd = 0;   // after "<p"
        qsizetype tagEnd = 0;    // after the start tag's ">"
        qsizetype markerStart = -1;
        qsizetype markerEnd = -1;
        qsizetype closeStart = -1; // where the paragraph ends: its end tag or what ends it
        qsizetype closeEnd = -1;
        int list = 0;
        int level = 1;
    };

    struct Marker
    {
        QTextListFormat::Style style = QTextListFormat::ListDisc;
        QString prefix;
        QString suffix;
        int number = 1;
    };

    static bool isNameChar(QChar c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u':' || c == u'_';
    }

    static bool isBlockName(QStringView name)
    {
        static const char* const names[] = {"p", "div", "li", "ul", "ol", "table", "tr", "td", "th", "h1", "h2",
                                            "h3", "h4", "h5", "h6", "blockquote", "pre", "body", "html", "dl"};
        return std::any_of(std::begin(names), std::end(names),
                           [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; });
    }

    // "l0 level2" after "mso-list:" in a start tag; none for "Ignore", "none" and anything else.
    static std::optional<std::pair<int, int>> listOf(QStringView tag)
    {
        const qsizetype at = tag.indexOf(u"mso-list:", 0, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        qsizetype i = at + 9;
        const auto skipSpace = [&] {
            while (i < tag.size() && tag[i].isSpace())
                ++i;
        };
        const auto number = [&](int& out) {
            const qsizetype start = i;
            while (i < tag.size() && tag[i].isDigit() && i - start < 6)
                ++i;
            out = tag.sliced(start, i - start).toInt();
            return i > start;
        };
        int list = 0;
        int level = 0;
        skipSpace();
        if (i >= tag.size() || tag[i].toLower() != u'l')
            return std::nullopt;
        ++i;
        if (!number(list))
            return std::nullopt;
        skipSpace();
        if (!tag.sliced(i).startsWith(u"level", Qt::CaseInsensitive))
            return std::nullopt;
        i += 5;
        if (!number(level) || level < 1)
            return std::nullopt;
        return std::make_pair(list, std::min(level, RichTextLists::maxLevel + 1));
    }

    void scan()
    {
        const qsizetype n = m_in.size();
        qsizetype i = 0;
        Item* open = nullptr;
        int spanDepth = 0; // inside a marker given as an "mso-list:Ignore" span
        const auto endOpen = [&](qsizetype start, qsizetype end) {
            if (!open)
                return;
            open->closeStart = start;
            open->closeEnd = end;
            // Without a marker it is not a list item anyone saw.
            if (open->markerStart < 0 || open->markerEnd < 0)
                m_items.pop_back();
            open = nullptr;
            spanDepth = 0;
        };
        while (i < n) {
            const qsizetype lt = m_in.indexOf(u'<', i);
            if (lt < 0)
                break;
            const QStringView rest = QStringView(m_in).sliced(lt);
            if (rest.startsWith(u"<!--")) {
                const qsizetype end = m_in.indexOf(u"-->", lt + 4);
                const qsizetype stop = end < 0 ? n : end + 3;
                conditional(open, QStringView(m_in).sliced(lt + 4, std::max<qsizetype>(0, stop - lt - 7)), lt, stop);
                i = stop;
                continue;
            }
            if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
                const qsizetype end = m_in.indexOf(u'>', lt);
                const qsizetype stop = end < 0 ? n : end + 1;
                conditional(open, QStringView(m_in).sliced(lt + 2, std::max<qsizetype>(0, stop - lt - 3)), lt, stop);
                i = stop;
                continue;
            }
            const bool closing = rest.startsWith(u"</");
            qsizetype p = lt + (closing ? 2 : 1);
            const qsizetype nameStart = p;
            while (p < n && isNameChar(m_in[p]))
                ++p;
            if (p == nameStart) {
                i = lt + 1;
                continue;
            }
            const QStringView name = QStringView(m_in).sliced(nameStart, p - nameStart);
            QChar quote;
            while (p < n) {
                const QChar c = m_in[p];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    break;
                }
                ++p;
            }
            const qsizetype stop = p < n ? p + 1 : n;
            i = stop;
            const bool isP = name.compare(u"p", Qt::CaseInsensitive) == 0;
            const bool isSpan = name.compare(u"span", Qt::CaseInsensitive) == 0;
            if (closing) {
                if (isP) {
                    endOpen(lt, stop);
                } else if (isSpan && spanDepth > 0 && --spanDepth == 0) {
                    open->markerEnd = stop;
                } else if (open && isBlockName(name)) {
                    endOpen(lt, lt);
                }
                continue;
            }
            if (open && isBlockName(name))
                endOpen(lt, lt);
            const QStringView tag = QStringView(m_in).sliced(lt, stop - lt);
            if (isP) {
                if (const auto list = listOf(tag)) {
                    Item item;
                    item.tagStart = lt;
                    item.nameEnd = nameStart + 1;
                    item.tagEnd = stop;
                    item.list = list->first;
                    item.level = list->second;
                    m_items.push_back(item);
                    open = &m_items.back();
                }
            } else if (isSpan && open) {
                if (spanDepth > 0) {
                    ++spanDepth;
                } else if (open->markerStart < 0 && tag.contains(u"mso-list:ignore", Qt::CaseInsensitive)) {
                    open->markerStart = lt;
                    spanDepth = 1;
                }
            }
            // Raw text: its content is no markup.
            for (const char* raw : {"style", "script", "title", "textarea", "xmp"}) {
                if (name.compare(QLatin1String(raw), Qt::CaseInsensitive) == 0) {
                    const qsizetype end = m_in.indexOf(QLatin1String("</") + QLatin1String(raw), stop, Qt::CaseInsensitive);
                    i = end < 0 ? n : end;
                    break;
                }
            }
        }
        endOpen(n, n);
    }

    // Word's conditional sections, as "<![if …]>" or inside comments "<!--[if …]-->".
    void conditional(Item* open, QStringView body, qsizetype start, qsizetype stop)
    {
        if (!open)
            return;
        if (body.startsWith(u"[if !supportLists]", Qt::CaseInsensitive) && open->markerStart < 0)
            open->markerStart = start;
        else if (body.startsWith(u"[endif]", Qt::CaseInsensitive) && open->markerStart >= 0 && open->markerEnd < 0)
            open->markerEnd = stop;
    }

    // The marker as it showed: tags dropped, entities decoded, spaces trimmed.
    QString markerText(const Item& item) const
    {
        QString text;
        const QStringView section = QStringView(m_in).sliced(item.markerStart, item.markerEnd - item.markerStart);
        bool inTag = false;
        for (qsizetype i = 0; i < section.size() && text.size() < 64; ++i) {
            const QChar c = section[i];
            if (inTag) {
                inTag = c != u'>';
            } else if (c == u'<') {
                inTag = true;
            } else if (c == u'&') {
                const qsizetype semicolon = section.sliced(i, std::min<qsizetype>(12, section.size() - i)).indexOf(u';') + i;
                if (semicolon < i) {
                    text += c;
                    continue;
                }
                const QStringView entity = section.sliced(i + 1, semicolon - i - 1);
                i = semicolon;
                if (entity == u"nbsp")
                    text += u' ';
                else if (entity == u"amp")
                    text += u'&';
                else if (entity == u"lt")
                    text += u'<';
                else if (entity == u"gt")
                    text += u'>';
                else if (entity == u"quot")
                    text += u'"';
                else if (entity.startsWith(u'#')) {
                    bool ok = false;
                    const uint code = entity.startsWith(u"#x", Qt::CaseInsensitive) ? entity.sliced(2).toUInt(&ok, 16)
                                                                                    : entity.sliced(1).toUInt(&ok);
                    if (ok && code > 0 && code < 0x10000)
                        text += QChar(char16_t(code));
                }
            } else {
                text += c;
            }
        }
        return text.simplified();
    }

    static bool isAsciiAlnum(QChar c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    }

    static QTextListFormat::Style bulletStyle(QStringView text)
    {
        for (const QChar c : text) {
            switch (c.unicode()) {
            case u'o': case 0x25E6: case 0x25CB:
                return QTextListFormat::ListCircle;
            case 0x00A7: case 0x25AA: case 0x25A0: case 0xF0A7:
                return QTextListFormat::ListSquare;
            default:
                break;
            }
        }
        return QTextListFormat::ListDisc;
    }

    // What the marker text says: a bullet, or a number in one of the list styles with the text
    // around it. `before` is the last marker at the same list and level: "i." after "h." is a
    // letter, not a Roman one.
    static std::optional<Marker> classify(const QString& text, const std::optional<Marker>& before)
    {
        if (text.isEmpty())
            return std::nullopt;
        qsizetype end = text.size();
        while (end > 0 && !isAsciiAlnum(text[end - 1]))
            --end;
        qsizetype start = end;
        const bool digits = end > 0 && text[end - 1].isDigit();
        while (start > 0 && isAsciiAlnum(text[start - 1]) && text[start - 1].isDigit() == digits)
            --start;
        Marker marker;
        if (end == 0 || text == u"o") {
            marker.style = bulletStyle(text);
            return marker;
        }
        marker.prefix = text.first(start);
        marker.suffix = text.sliced(end);
        // Kept as they are in the list's style, so nothing in them may need quoting.
        const auto plain = [](const QString& part) {
            return part.size() <= 16 && std::none_of(part.begin(), part.end(), [](QChar c) {
                       return c == u'\\' || c == u'\'' || c == u'"' || c == u'<' || c == u'>' || c == u'&' || c == u';';
                   });
        };
        if (!plain(marker.prefix) || !plain(marker.suffix))
            return std::nullopt;
        const auto numberIn = [&](QTextListFormat::Style style) {
            return RichTextLists::markerNumber(markerFormatOf(style, marker.prefix, marker.suffix), text);
        };
        std::vector<QTextListFormat::Style> styles;
        if (before && !isBullet(before->style) && before->prefix == marker.prefix && before->suffix == marker.suffix)
            styles.push_back(before->style);
        const QStringView core = QStringView(text).sliced(start, end - start);
        if (digits) {
            styles.push_back(QTextListFormat::ListDecimal);
        } else {
            const bool upper = core[0].isUpper();
            // A lone "v" or "x" is more often a letter; "i" starts Roman numbering.
            if (core.size() > 1 || core[0].toLower() == u'i')
                styles.push_back(upper ? QTextListFormat::ListUpperRoman : QTextListFormat::ListLowerRoman);
            styles.push_back(upper ? QTextListFormat::ListUpperAlpha : QTextListFormat::ListLowerAlpha);
        }
        for (const QTextListFormat::Style style : styles) {
            if (const std::optional<int> number = numberIn(style)) {
                marker.style = style;
                marker.number = *number;
                return marker;
            }
        }
        // Letters that are no number in any style ("Ab."): left as the text they are.
        return std::nullopt;
    }

    static QString openTag(const Marker& marker, int level)
    {
        const bool bullet = isBullet(marker.style);
        QString tag = bullet ? QStringLiteral("<ul") : QStringLiteral("<ol start=\"%1\"").arg(marker.number);
        tag += QStringLiteral(" style=\"list-style-type:%1;-qt-list-indent:%2;margin-top:0;margin-bottom:0")
                   .arg(QLatin1String(namesOf(marker.style).cocoa))
                   .arg(level);
        if (!bullet) {
            tag += QStringLiteral(";-qt-list-number-prefix:'") + marker.prefix + QLatin1Char('\'');
            tag += QStringLiteral(";-qt-list-number-suffix:'") + marker.suffix + QLatin1Char('\'');
        }
        return tag + QStringLiteral("\">");
    }

    QString rebuild() const
    {
        QString out;
        out.reserve(m_in.size() + qsizetype(m_items.size()) * 96);
        std::map<std::pair<int, int>, Marker> last;
        std::vector<std::optional<Marker>> markers;
        markers.reserve(m_items.size());
        for (const Item& item : m_items) {
            const auto key = std::make_pair(item.list, item.level);
            const auto found = last.find(key);
            std::optional<Marker> marker =
                classify(markerText(item), found == last.end() ? std::nullopt : std::optional<Marker>(found->second));
            if (marker)
                last[key] = *marker;
            markers.push_back(marker);
        }
        qsizetype pos = 0;
        bool inList = false;
        int listItems = 0; // in the list open now
        for (size_t k = 0; k < m_items.size(); ++k) {
            const Item& item = m_items[k];
            const std::optional<Marker>& marker = markers[k];
            if (!marker)
                continue;
            out += QStringView(m_in).sliced(pos, item.tagStart - pos);
            if (!inList) {
                out += openTag(*marker, item.level);
                listItems = 0;
            }
            ++listItems;
            out += QStringLiteral("<li");
            out += QStringView(m_in).sliced(item.nameEnd, item.tagEnd - item.nameEnd);
            out += QStringView(m_in).sliced(item.tagEnd, item.markerStart - item.tagEnd);
            out += QStringView(m_in).sliced(item.markerEnd, item.closeStart - item.markerEnd);
            out += QStringLiteral("</li>");
            pos = item.closeEnd;
            // The next item continues this list when nothing but space stands between them and
            // it is the next one of the same kind.
            inList = false;
            if (k + 1 < m_items.size() && markers[k + 1]) {
                const Item& next = m_items[k + 1];
                const Marker& following = *markers[k + 1];
                const QStringView between = QStringView(m_in).sliced(item.closeEnd, next.tagStart - item.closeEnd);
                inList = next.list == item.list && next.level == item.level && following.style == marker->style
                    && following.prefix == marker->prefix && following.suffix == marker->suffix
                    && (isBullet(marker->style) || following.number == marker->number + 1)
                    && between.trimmed().isEmpty()
                    // Long lists go on in a new one, as HtmlBounds splits them for Qt's reader.
                    && listItems < HtmlBounds::kListChunk;
            }
            if (!inList)
                out += isBullet(marker->style) ? QStringLiteral("</ul>") : QStringLiteral("</ol>");
        }
        out += QStringView(m_in).sliced(pos);
        return out;
    }

    const QString& m_in;
    std::vector<Item> m_items;
};

} // namespace

QString wordListsAsHtmlLists(const QString& html)
{
    // Cheap test first: most HTML is not Word's.
    if (!html.contains(u"mso-list", Qt::CaseInsensitive))
        return html;
    return WordLists(html).run();
}

std::unique_ptr<QTextDocument> importHtml(const QString& html)
{
    const QString lists = wordListsAsHtmlLists(html);
    auto doc = std::make_unique<ResourceFreeDocument>();
    doc->setHtml(lists);
    removeExternalResources(*doc);
    flattenTables(*doc);
    storeListMarkers(*doc, lists);
    return doc;
}

QString decodeHtml(const QByteArray& bytes)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Utf8);
    return decoder.decode(bytes);
}

} // namespace RichText::detail
