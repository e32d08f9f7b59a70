#pragma once

#include <vector>

#include <QAbstractListModel>

#include "library/item.h"
#include "library_window/model/library_rules.h"

class LibraryWindowModel;

// The cards of the Library grid: the window's visible items, in order. Follows the window's
// filter and search at once and the library's changes once per event-loop turn.
class LibraryGridModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, SelectedRole };

    explicit LibraryGridModel(LibraryWindowModel& window, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    ItemPtr itemAt(int row) const;
    int rowOf(const QUuid& id) const;
    bool isSelected(int row) const;

    // Recomputes the visible items now.
    void refresh();

private:
    void scheduleRefresh();
    void libraryChanged();

    // What the current rows were computed from, so a longer query can narrow them.
    QString m_query;
    bool m_rowsCurrent = false;

    LibraryWindowModel& m_window;
    std::vector<ItemPtr> m_items;
    std::vector<quint32> m_positions; // library positions of m_items while m_rowsCurrent
    LibraryFilter m_filter = LibraryFilter::all();
    bool m_refreshPending = false;
};
