#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Documents with the editor's lists for the HTML tests, and how their lists read.
namespace htmltest {

// One paragraph: a list item of `markerFormat` at `level` showing `number`, or an ordinary
// paragraph when the format is empty.
struct Item
{
    QString markerFormat;
    int level = 0;
    int number = 1;
    QString text;
};

inline std::unique_ptr<QTextDocument> listDocument(const std::vector<Item>& items)
{
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    bool first = true;
    for (const Item& item : items) {
        const QTextBlockFormat format = item.markerFormat.isEmpty()
            ? QTextBlockFormat() : RichTextLists::listBlockFormat(item.markerFormat, item.level);
        if (first)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        first = false;
        if (!item.markerFormat.isEmpty())
            cursor.insertText(QLatin1Char('\t') + RichTextLists::markerText(item.markerFormat, item.number)
                              + QLatin1Char('\t'));
        cursor.insertText(item.text);
    }
    return doc;
}

// "L<level> <marker format> | <text with its marker>" per list paragraph, "- | <text>" for others.
inline QStringList listLines(const QTextDocument& doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString format = RichTextLists::markerFormatOf(block);
        const QString head = format.isEmpty()
            ? QStringLiteral("-") : QStringLiteral("L%1 %2").arg(RichTextLists::levelOf(block.blockFormat())).arg(format);
        lines.append(head + QStringLiteral(" | ") + block.text());
    }
    return lines;
}

} // namespace htmltest
