#pragma once

#include <optional>

#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include "library/item.h"
#include "ui/icons.h"

class ItemListModel;
class QPainter;

// One row of the list page: the kind tile, the title and subtitle, and the trailing mark.
struct ItemRow
{
    // What the row shows at its trailing edge; the first that applies wins.
    struct Trailing
    {
        enum class Kind { none, copied, hint, pinned };
        Kind kind = Kind::none;
        QString text;   // "Copied", "Return to copy", "Return to open"; empty for the pin
        std::optional<Icon> symbol; // checkmark, pinFill or none
        QString accessibleText; // "Pinned" for the pin
    };

    ItemPtr item;
    bool isSelected = false;
    bool isCopied = false;

    Trailing trailing() const;

    // The kind tile's glyph: doc, textFormat, link, noteText, checklist.
    static Icon symbol(ItemKind kind);

    // Draws the row into `rect` (52 high). `copiedProgress` runs 0…1 while the "Copied" mark
    // fades and scales in.
    void paint(QPainter& painter, const QRect& rect, qreal copiedProgress = 1.0) const;
};

// Paints the list's entries: the optional section header, then the row.
class ItemRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ItemRowDelegate(ItemListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Progress of the "Copied" mark's entrance, set by the view while it animates.
    void setCopiedProgress(qreal progress) { m_copiedProgress = progress; }

    static void paintSectionHeader(QPainter& painter, const QRect& rect, const QString& title);

private:
    ItemListModel& m_model;
    qreal m_copiedProgress = 1.0;
};
