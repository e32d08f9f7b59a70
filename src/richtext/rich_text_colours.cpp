#include "richtext/rich_text_colours.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

bool hasColours(const QTextFormat& format)
{
    return format.hasProperty(QTextFormat::ForegroundBrush) || format.hasProperty(QTextFormat::BackgroundBrush)
        || format.hasProperty(QTextFormat::TextUnderlineColor);
}

// Calls `visit` with every frame (the root first) and every table cell of `doc`; stops when
// it answers true.
bool anyFrameOrCell(const QTextDocument& doc, const std::function<bool(QTextFrame*, QTextTableCell*)>& visit)
{
    std::vector<QTextFrame*> frames{doc.rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        if (visit(frame, nullptr))
            return true;
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    // A spanned cell is visited once, at its top left.
                    if (cell.row() == r && cell.column() == c && visit(nullptr, &cell))
                        return true;
                }
            }
        }
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
    }
    return false;
}

// Whether the paragraphs from `first` up to `end` (invalid: the last), or any frame or cell,
// carry colours.
bool hasColoursIn(const QTextDocument& text, QTextBlock first, const QTextBlock& end)
{
    // Every format in use is in the document's list of formats, which is short: a text whose list
    // has no colour needs no walk through its paragraphs.
    const QList<QTextFormat> formats = text.allFormats();
    if (std::none_of(formats.begin(), formats.end(), [](const QTextFormat& f) { return hasColours(f); }))
        return false;
    for (QTextBlock block = first; block.isValid() && block != end; block = block.next()) {
        if (hasColours(block.blockFormat()) || hasColours(block.charFormat()))
            return true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (hasColours(it.fragment().charFormat()))
                return true;
        }
    }
    return anyFrameOrCell(text, [](QTextFrame* frame, QTextTableCell* cell) {
        return hasColours(frame ? QTextFormat(frame->frameFormat()) : QTextFormat(cell->format()));
    });
}

bool removeColoursIn(QTextDocument& text, QTextBlock first, const QTextBlock& end, bool joinPrevious)
{
    if (!hasColoursIn(text, first, end))
        return false;
    QTextCursor edit(&text);
    if (joinPrevious)
        edit.joinPreviousEditBlock();
    else
        edit.beginEditBlock();
    struct Change
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Change> changes;
    for (QTextBlock block = first; block.isValid() && block != end; block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (RichText::clearColours(blockFormat)) {
            edit.setPosition(block.position());
            edit.setBlockFormat(blockFormat);
        }
        QTextCharFormat blockChars = block.charFormat();
        if (RichText::clearColours(blockChars)) {
            edit.setPosition(block.position());
            edit.setBlockCharFormat(blockChars);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (RichText::clearColours(format))
                changes.push_back({fragment.position(), fragment.length(), format});
        }
    }
    // Applied after the walk: changing formats merges fragments under a live iterator.
    for (const Change& change : changes) {
        edit.setPosition(change.position);
        edit.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        edit.setCharFormat(change.format);
    }
    anyFrameOrCell(text, [](QTextFrame* frame, QTextTableCell* cell) {
        if (frame) {
            QTextFrameFormat format = frame->frameFormat();
            if (RichText::clearColours(format))
                frame->setFrameFormat(format);
        } else {
            QTextCharFormat format = cell->format();
            if (RichText::clearColours(format))
                cell->setFormat(format);
        }
        return false;
    });
    edit.endEditBlock();
    return true;
}

} // namespace

namespace RichText {

bool clearColours(QTextFormat& format)
{
    if (!::hasColours(format))
        return false;
    format.clearProperty(QTextFormat::ForegroundBrush);
    format.clearProperty(QTextFormat::BackgroundBrush);
    format.clearProperty(QTextFormat::TextUnderlineColor);
    return true;
}

bool hasColours(const QTextDocument& text)
{
    return ::hasColoursIn(text, text.begin(), QTextBlock());
}

bool removeColours(QTextDocument& text, bool joinPrevious)
{
    return ::removeColoursIn(text, text.begin(), QTextBlock(), joinPrevious);
}

bool removeColours(QTextDocument& text, int from, int to, bool joinPrevious)
{
    const QTextBlock first = text.findBlock(std::max(0, from));
    const QTextBlock last = text.findBlock(std::max(from, to));
    return ::removeColoursIn(text, first.isValid() ? first : text.begin(),
                             last.isValid() ? last.next() : QTextBlock(), joinPrevious);
}

std::unique_ptr<QTextDocument> withoutColours(const QTextDocument& text)
{
    // Qt 6.4's clone() of a text-less document whose one paragraph still belongs to a list
    // (a pasted list selected whole and deleted) gives the copy's paragraph the list's object
    // index, which names nothing in the copy, and crashes. Without text there is no list to
    // keep: the copy gets the settings and the paragraph's formats, out of any list.
    if (text.isEmpty()) {
        auto copy = std::make_unique<QTextDocument>();
        copy->setDefaultFont(text.defaultFont());
        copy->setDefaultTextOption(text.defaultTextOption());
        copy->setIndentWidth(text.indentWidth());
        copy->setPageSize(text.pageSize());
        copy->rootFrame()->setFrameFormat(text.rootFrame()->frameFormat());
        QTextBlockFormat block = text.begin().blockFormat();
        block.clearProperty(QTextFormat::ObjectIndex);
        QTextCharFormat blockChar = text.begin().charFormat();
        clearColours(block);
        clearColours(blockChar);
        QTextCursor(copy.get()).setBlockFormat(block);
        QTextCursor(copy.get()).setBlockCharFormat(blockChar);
        copy->setUndoRedoEnabled(text.isUndoRedoEnabled());
        copy->clearUndoRedoStacks();
        return copy;
    }
    std::unique_ptr<QTextDocument> copy(text.clone());
    removeColours(*copy);
    return copy;
}

} // namespace RichText
