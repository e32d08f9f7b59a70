#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "library_window/model/library_rules.h"
#include "library_window/model/library_window_model.h"
#include "ui/edit_actions.h"

class CardGridView;
class ItemDetailView;
class Library;
class LibraryGridModel;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QUndoStack;
class QVariantAnimation;
class ThumbnailCache;

// The Library window's content: header with search and "New Item", filter chips, the card
// grid, and the detail pane that slides in while something is selected.
class LibraryView final : public QWidget, public WindowUndoHistory
{
    Q_OBJECT

public:
    using Filter = LibraryFilter;

    explicit LibraryView(Library& library, QWidget* parent = nullptr);
    ~LibraryView() override;

    LibraryWindowModel& model() { return *m_model; }
    LibraryGridModel& gridModel() { return *m_grid; }
    // One step per delete; the window's Edit menu undoes through it.
    QUndoStack& undoStack() override { return m_model->undoStack(); }

    // Chooses the file for "File…"; the default shows a file dialog. Tests swap it.
    std::function<std::optional<QUrl>(QWidget*)> chooseFile;
    bool isChoosingFile() const { return m_choosingFile; }

    // Creates a new item of `kind` and opens it in the pane.
    void add(ItemKind kind);
    // Runs the file chooser and imports what it gives.
    void chooseAndImportFile();
    // Deletes the selection (the "Delete Selected" command, Ctrl+Backspace).
    void deleteSelected();
    // Puts back a blank title in the open editor (window closed, program quitting).
    void restoreBlankTitle();
    // The window's menu bar lies outside this view: it gets the same background by its palette.
    void matchMenuBar();

    // Parts, for tests and screenshots.
    QLineEdit* searchField() const { return m_search; }
    QPushButton* newItemButton() const { return m_newItem; }
    QMenu* newItemMenu() const { return m_newMenu; }
    CardGridView* gridView() const { return m_gridView; }
    QWidget* emptyState() const { return m_empty; }
    QLabel* storeStatusLabel() const { return m_storeStatus; }
    QLabel* emptyStateLabel() const { return m_emptyText; }
    QWidget* detailPane() const { return m_pane; }
    ItemDetailView* detailView() const;
    QWidget* bulkPanel() const { return m_bulk; }
    QAction* deleteSelectedAction() const { return m_deleteAction; }
    QList<QPushButton*> chipButtons() const;
    QScrollArea* chipRow() const { return m_chipScroll; }
    // The card menu for the item in grid row `row`.
    QMenu* menuFor(const QUuid& id, QWidget* parent);
    // Finishes the pane's slide at once.
    void finishAnimations();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildChipRow();
    QWidget* buildEmptyState();
    QWidget* buildBulkPanel();
    void rebuildChips();
    void scheduleChips();
    void updateEmptyState();
    void updatePane();
    void layoutSplit();
    void onCardClicked(int row, Qt::KeyboardModifiers modifiers);
    void onContextMenu(int row, const QPoint& globalPos);
    void dropEditor();

    LibraryWindowModel* m_model;
    LibraryGridModel* m_grid;
    ThumbnailCache* m_thumbnails;

    QLineEdit* m_search = nullptr;
    QLabel* m_storeStatus = nullptr;
    QPushButton* m_newItem = nullptr;
    QMenu* m_newMenu = nullptr;
    QScrollArea* m_chipScroll = nullptr;
    QWidget* m_chipHolder = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QList<LibraryFilter> m_chips;
    QList<QPushButton*> m_chipButtons;
    bool m_chipsPending = false;

    QWidget* m_split = nullptr;
    QWidget* m_gridHost = nullptr;
    QStackedLayout* m_gridStack = nullptr;
    CardGridView* m_gridView = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyText = nullptr;

    QWidget* m_pane = nullptr;
    QStackedLayout* m_paneStack = nullptr;
    QPointer<ItemDetailView> m_detail;
    QWidget* m_blank = nullptr;
    QWidget* m_bulk = nullptr;
    QLabel* m_bulkCount = nullptr;
    QPushButton* m_bulkDelete = nullptr;
    QVariantAnimation* m_slide = nullptr;
    qreal m_paneShown = 0; // 0 hidden … 1 fully in

    QAction* m_deleteAction = nullptr;
    bool m_choosingFile = false;
    QPointer<QWidget> m_watchedWindow;
};
