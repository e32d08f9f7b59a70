#pragma once

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QRect>
#include <QString>
#include <QUuid>

#include "library/item.h"
#include "popup/model/item_rows.h"

class PopupModel;

// The list page's rows: one entry per visible item, in the popup model's order. An entry paints
// its own section header above the row, so entries have only a handful of distinct heights and
// the view never has to measure 100,000 rows.
class ItemListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    // Layout of one entry, top to bottom: [list padding] [header + spacing] row [spacing | padding].
    static constexpr int kPadding = 8;
    static constexpr int kSpacing = 2;
    static constexpr int kRowHeight = 52;
    static constexpr int kHeaderHeight = 26; // 8 above, the 11-px caption, 4 below

    // Follows `model`: reloads on visibleItemsChanged.
    explicit ItemListModel(PopupModel& model, QObject* parent = nullptr);
    // Detached, for callers that supply the rows themselves.
    explicit ItemListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every row; detaches from the popup model. Pinned items must come first.
    void setItems(std::vector<ItemPtr> items);
    // Takes the popup model's list again.
    void reload();

    int count() const { return m_count; }
    ItemPtr item(int row) const;
    int rowOf(const QUuid& id) const;

    // "Pinned" or "Recent" when the entry starts a section, else none.
    std::optional<QString> sectionHeader(int row) const;
    // Rows that start a section, ascending.
    const std::vector<int>& headerRows() const { return m_headerRows; }

    int entryHeight(int row) const;
    // Where the row itself (not its header or the padding) lies inside the entry's rectangle.
    QRect rowRect(const QRect& entryRect, int row) const;
    QRect headerRect(const QRect& entryRect, int row) const;

    bool isSelected(int row) const;
    bool isCopied(int row) const;

Q_SIGNALS:
    // After every reload: the view sizes the entries that differ from the common height.
    void layoutReloaded();

private:
    void reset(const ItemRows* source);
    void computeHeaders();
    bool hasHeader(int row) const;

    PopupModel* m_model = nullptr;
    // The popup model's own list is read in place: copying 100,000 shared pointers would touch
    // every item's control block on each keystroke. m_count is the size at the last reset, so a
    // list that changes ahead of its signal is never read past its end.
    const ItemRows* m_source = nullptr;
    std::vector<ItemPtr> m_ownItems;
    ItemRows m_own;
    int m_count = 0;
    std::vector<int> m_headerRows;
};
