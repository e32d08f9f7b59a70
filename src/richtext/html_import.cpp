#include "richtext/html_import.h"

#include <algorithm>
#include <vector>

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

// The lists of `html` in document order with their first numbers: Qt's reader drops `start`.
std::vector<ListStart> listStarts(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<(ol|ul)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression start(QStringLiteral("\\bstart\\s*=\\s*[\"']?\\s*(-?\\d{1,6})"),
                                          QRegularExpression::CaseInsensitiveOption);
    std::vector<ListStart> lists;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ListStart list;
        list.ordered = match.capturedView(1).compare(u"ol", Qt::CaseInsensitive) == 0;
        const QRegularExpressionMatch number = start.match(match.capturedView(2));
        if (list.ordered && number.hasMatch())
            list.start = std::max(0, number.capturedView(1).toInt());
        lists.push_back(list);
    }
    return lists;
}

// Qt's lists become the editor's: the marker stored as text, the level as a property, so the
// list keys work on them and the numbers (also from `start`) stay what the page showed.
void storeListMarkers(QTextDocument& doc, const QString& html)
{
    std::vector<QTextList*> lists;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList(); list && std::find(lists.begin(), lists.end(), list) == lists.end())
            lists.push_back(list);
    }
    if (lists.empty())
        return;
    const std::vector<ListStart> starts = listStarts(html);
    // Lists Qt made are matched to the tags only when every tag made one.
    const bool matched = starts.size() == lists.size();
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
        const size_t index = size_t(std::find(lists.begin(), lists.end(), list) - lists.begin());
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

} // namespace

std::unique_ptr<QTextDocument> importHtml(const QString& html)
{
    auto doc = std::make_unique<ResourceFreeDocument>();
    doc->setHtml(html);
    removeExternalResources(*doc);
    flattenTables(*doc);
    storeListMarkers(*doc, html);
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
