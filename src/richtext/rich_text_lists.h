#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>

#include "richtext/rich_text.h"

class QTextBlock;
class QTextCursor;
class QTextDocument;

// The editing rules of rich text, without widgets: font traits, underline, and lists whose
// markers are stored as characters ("\t•\t", "\t1.\t") at the start of each list paragraph.
//
// A list paragraph's block format carries:
//   - markerFormatProperty: the list's marker format (discFormat or decimalFormat);
//   - tab stops: left at 8 and left at 28;
//   - left margin 28 with text indent -28 (the first line starts at 0, wrapped lines at 28).
// It belongs to no QTextList, so Qt draws no marker of its own next to the stored one.
class RichTextLists final
{
public:
    enum class FontTrait { bold, italic };

    // Block format property (a QString): the marker format of a list paragraph.
    static constexpr int markerFormatProperty = RichText::listMarkerFormatProperty;
    // Block format property (an int, 0 to 8): its nesting level; each level is indented by
    // one more head indent.
    static constexpr int levelProperty = RichText::listLevelProperty;
    static constexpr int maxLevel = 8;
    // Marker formats: a bullet "•" (U+2022), or the item number and a full stop.
    static inline const QString discFormat = QStringLiteral("{disc}");
    static inline const QString decimalFormat = QStringLiteral("{decimal}.");
    static constexpr qreal firstTabStop = 8;
    static constexpr qreal headIndent = 28;

    explicit RichTextLists(QTextDocument& document);

    // The marker text for item `number` ("•", "3."); also "{circle}", "{square}",
    // "{lower-alpha}", "{upper-alpha}", "{lower-roman}", "{upper-roman}" from pasted lists.
    static QString markerText(const QString& markerFormat, int number);
    // The item number a marker text stands for under `markerFormat` ("3." → 3, "c)" → 3,
    // "iv." → 4); none for bullets and text that does not fit the format.
    static std::optional<int> markerNumber(const QString& markerFormat, const QString& marker);
    // The block format a list paragraph of `markerFormat` at nesting `level` gets.
    static QTextBlockFormat listBlockFormat(const QString& markerFormat, int level = 0);
    // The nesting level of a list paragraph (0 for the outermost and for any other paragraph).
    static int levelOf(const QTextBlockFormat& format);
    // The marker format of a list paragraph; empty for any other paragraph.
    static QString markerFormatOf(const QTextBlockFormat& format);
    static QString markerFormatOf(const QTextBlock& block);

    // The list paragraph style at `location` (the last paragraph when at or past the end);
    // none when that paragraph is not in a list.
    std::optional<QTextBlockFormat> listStyle(int location) const;
    // How many paragraphs of `markerFormat` at the level of the one at `location`, counted
    // upwards from it (itself included), are in a row; deeper paragraphs between them are
    // passed over, a shallower one ends the row.
    int itemNumber(int location, const QString& markerFormat) const;
    // The length of the stored marker ("\t•\t") at the start of the paragraph at `location`,
    // 0 when it has none.
    int markerLength(int location) const;

    // Bold or italic over the selection of `cursor`: a partly set selection becomes all set,
    // an all set one all unset. With no selection only `typing` changes; returns whether the
    // text changed.
    static bool toggleTrait(QTextCursor& cursor, FontTrait trait, QTextCharFormat& typing);
    // Single underline on the same rule.
    static bool toggleUnderline(QTextCursor& cursor, QTextCharFormat& typing);

    // Makes the selected paragraphs a list of `markerFormat` numbered from 1, or ends the
    // list when the first selected paragraph is already one of that format. One undo step.
    // Markers are written with `typing`.
    void toggleList(QTextCursor& cursor, const QString& markerFormat,
                    const QTextCharFormat& typing);
    // Return: continues the list with the next item's marker at the same level, numbered on
    // from the first item of its row; on an empty item it ends the list, or on a nested one
    // moves the item out by one level. False when the caret is not in a list: the caller does
    // its ordinary Return.
    bool insertNewline(QTextCursor& cursor);

    // Turns Qt's own lists (pasted HTML or RTF, where Qt draws the markers) into list
    // paragraphs as the editor types them: stored markers, the list block format (deeper
    // levels one head indent further each) and the editor's font size.
    static void adoptLists(QTextDocument& text);

    // Inserts `pasted` (its lists already adopted) at `cursor`, replacing the selection; one undo
    // step. Pasted into a list paragraph, pasted list items join that list: the first one's text
    // goes on after the paragraph's marker without a marker of its own, the others become items
    // of the list at their levels relative to it, numbered on. `pasted` is changed on the way.
    void insertPasted(QTextCursor& cursor, QTextDocument& pasted);

    // Same characters and same formats, colours ignored.
    static bool sameText(const QTextDocument& a, const QTextDocument& b);

private:
    // Moves the (empty) item `block` out by one level, as the next item of the list outside;
    // false when it is not nested or has no item outside above it.
    bool outdent(const QTextBlock& block);

    QTextDocument& m_document;
};
