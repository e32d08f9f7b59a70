#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QString>
#include <QWidget>

#include "library/item.h"
#include "popup/pages/key_hint_footer.h"

class ElidedLabel;
class ItemListModel;
class ItemListTable;
class ItemRowDelegate;
class KeyHintFooter;
class PopupModel;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QTableView;

// What the list page shows, decided from the popup model alone.
namespace ItemListPage {

enum class Content { emptyShelf, list, noMatches };
Content content(const PopupModel& model);

// The search text without the spaces and tabs around it (line breaks stay).
QString term(const QString& query);
// "No matches for “term”", or "Nothing in <filter>" when the term is empty.
QString noMatchesHeading(const QString& query, ItemFilter filter);
// "Add “term”"; none when the term is empty (then neither the button nor "or press Return" shows).
std::optional<QString> addButtonText(const QString& query);

using Hint = PageHint;
// The footer's key hints for the selected visible item (or for none).
QList<Hint> hints(const PopupModel& model);
// "3 of 12" when the selected item is visible, else none.
std::optional<QString> positionText(const PopupModel& model);

struct MenuEntry
{
    enum class Action { activate, quickLook, open, edit, togglePin, deleteItem, divider };
    Action action;
    QString text; // empty for a divider
    bool destructive = false;
};
QList<MenuEntry> contextMenu(const Item& item);

struct Banner
{
    enum class Kind { none, undo, notice };
    Kind kind = Kind::none;
    QString text; // "Deleted “title”" or the notice
};
// The undo banner wins over a notice.
Banner banner(const PopupModel& model);

// Kinds that can be dragged out of the list.
bool canDrag(ItemKind kind);

} // namespace ItemListPage

// The popup's list page: search, filter chips, the item list (or the empty and no-match
// states), the undo and notice banners, and the key hints. Everything is drawn from the model.
class ItemListView final : public QWidget
{
    Q_OBJECT

public:
    explicit ItemListView(PopupModel& model, QWidget* parent = nullptr);
    ~ItemListView() override;

    PopupModel& model() const { return m_model; }

    // True while the search field has keyboard focus.
    bool searchFocused() const;

    // The context menu of one row, its entries wired to the model.
    std::unique_ptr<QMenu> makeContextMenu(const ItemPtr& item, QWidget* parent = nullptr);
    // The payload of dragging `item` out: none for notes and lists; an empty payload when the
    // item cannot be handed over (no cached file, an invalid address).
    static std::unique_ptr<QMimeData> dragPayload(const ItemPtr& item, Library& library);

    // Parts, for tests and the demo renderer.
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* newItemButton() const;
    QList<QAbstractButton*> filterChips() const;
    QTableView* listView() const;
    ItemListModel* listModel() const { return m_listModel; }
    ItemListPage::Content shownContent() const;
    // Whether the note that the items are still being read shows.
    bool readingShown() const;
    QString noMatchesHeadingText() const;
    QAbstractButton* addButton() const;
    QAbstractButton* emptyShelfButton() const;
    bool pressReturnShown() const;
    ItemListPage::Banner::Kind shownBanner() const;
    QString bannerText() const;
    QAbstractButton* undoButton() const;
    QList<ItemListPage::Hint> shownHints() const;
    QString shownPositionText() const;

Q_SIGNALS:
    // What the content area shows changed (rows arrived, another state), for a host that shows
    // a picture of the page meanwhile.
    void contentChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeSearchBar();
    QWidget* makeFilterBar();
    QWidget* makeEmptyShelf();
    QWidget* makeNoMatches();
    QWidget* makeBanner();
    QWidget* makeFooter();

    void refreshContent();
    void refreshChips();
    void refreshBanner();
    void refreshFooter();
    void animateBanner(int fromHeight, int toHeight, qreal fromOpacity, qreal toOpacity, int ms);
    void applyRowHeights();
    void scrollToSelection();
    void focusSearch();
    // Model calls that can switch the popup to another page run after the event that asked for
    // them, so the host may discard this page at once without cutting its event handling short.
    void defer(std::function<void()> call);

    PopupModel& m_model;
    ItemListModel* m_listModel = nullptr;
    ItemRowDelegate* m_delegate = nullptr;

    QLineEdit* m_search = nullptr;
    QAbstractButton* m_newButton = nullptr;
    QList<QAbstractButton*> m_chips;
    QStackedWidget* m_content = nullptr;
    QWidget* m_emptyShelf = nullptr;
    QPushButton* m_emptyShelfButton = nullptr;
    ItemListTable* m_table = nullptr;
    QWidget* m_noMatches = nullptr;
    ElidedLabel* m_noMatchesHeading = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_pressReturn = nullptr;
    QLabel* m_reading = nullptr;
    QWidget* m_banner = nullptr;
    QGraphicsOpacityEffect* m_bannerOpacity = nullptr;
    QPointer<QVariantAnimation> m_bannerAnimation;
    ItemListPage::Banner::Kind m_bannerKind = ItemListPage::Banner::Kind::none;
    QWidget* m_undoRow = nullptr;
    ElidedLabel* m_undoText = nullptr;
    QPushButton* m_undoButton = nullptr;
    QLabel* m_notice = nullptr;
    KeyHintFooter* m_footer = nullptr;
    QLabel* m_position = nullptr;
    bool m_scrollQueued = false;
    QList<int> m_sizedRows;
};
