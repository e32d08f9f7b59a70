/*
 * Builds the popup's list page over the popup model. The free functions in ItemListPage decide
 * from the model alone what to show: which content page, headings, key hints, position, menu
 * entries and banner. ItemListView turns those decisions into widgets. The constructor builds the
 * search bar, filter chips, a stacked content area (empty shelf, table, no matches), the banner
 * and the footer, then connects model and library signals to refresh functions that re-run the
 * decisions. ItemListTable reports hover, click, context menu and drag through callbacks that the
 * view wires to model calls, deferring those that may switch pages.
 */
#include "popup/pages/item_list_view.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "library/item_actions.h"
#include "library/library.h"
#include "ui/elided_label.h"
#include "popup/pages/item_list_model.h"
#include "popup/pages/item_row.h"
#include "ui/page_parts.h"
#include "ui/dark_look.h"
#include "ui/icons.h"
#include "popup/model/popup_model.h"
#include "ui/look.h"

// ---------------------------------------------------------------------------------------------
// Decisions

namespace ItemListPage {

// Picks the content page in priority order: loading first, then an empty library, then whether any
// item passes the current query and filter.
Content content(const PopupModel& model)
{
    // Until the items are read nothing is final: an empty list, neither the welcome nor "no matches".
    if (model.library().isLoading())
        return Content::list;
    if (model.library().items().empty())
        return Content::emptyShelf;
    // The library has items, so an empty visible list means the query or filter hides every one of
    // them.
    if (!model.visibleItems().empty())
        return Content::list;
    return Content::noMatches;
}

// The heading, the add button's text and the add button's action all use this, so all three see
// the same trimmed text.
QString term(const QString& query)
{
    return ItemText::trimWhitespace(query);
}

QString noMatchesHeading(const QString& query, ItemFilter filter)
{
    const QString t = term(query);
    // A query of only whitespace counts as empty here: "   " gives "Nothing in " followed by the
    // filter's title.
    if (t.isEmpty())
        return QStringLiteral("Nothing in ") + title(filter);
    return QStringLiteral("No matches for “") + t + QStringLiteral("”");
}

std::optional<QString> addButtonText(const QString& query)
{
    const QString t = term(query);
    // refreshContent hides both the add button and "or press Return" when this is none.
    if (t.isEmpty())
        return std::nullopt;
    return QStringLiteral("Add “") + t + QStringLiteral("”");
}

namespace {

// Returns the selected item only if it is among the visible items; a selected ID that the query or
// filter hides gives nullptr. The scan is linear over the visible items.
ItemPtr visibleSelection(const PopupModel& model)
{
    const auto id = model.selectedID();
    if (!id)
        return nullptr;
    for (const ItemPtr& item : model.visibleItems())
        if (item->id() == *id)
            return item;
    return nullptr;
}

} // namespace

QList<Hint> hints(const PopupModel& model)
{
    const ItemPtr selected = visibleSelection(model);
    // No visible selection: the page-wide keys.
    if (!selected)
        return {{QStringLiteral("⌃N"), QStringLiteral("New")},
                {QStringLiteral("Tab"), QStringLiteral("Filter")},
                {QStringLiteral("Esc"), QStringLiteral("Close")}};
    // Notes and lists open rather than copy, and their pin hint names the action the current pin
    // state leads to.
    switch (selected->kind()) {
    case ItemKind::file:
        return {{QStringLiteral("Return"), QStringLiteral("Copy")},
                {QStringLiteral("⌃Return"), QStringLiteral("Open")},
                {QStringLiteral("Space"), QStringLiteral("Preview")}};
    case ItemKind::text:
        return {{QStringLiteral("Return"), QStringLiteral("Copy")}, {QStringLiteral("⌃E"), QStringLiteral("Edit")}};
    case ItemKind::link:
        return {{QStringLiteral("Return"), QStringLiteral("Copy")},
                {QStringLiteral("⌃Return"), QStringLiteral("Open")},
                {QStringLiteral("⌃E"), QStringLiteral("Edit")}};
    case ItemKind::note:
    case ItemKind::list:
        return {{QStringLiteral("Return"), QStringLiteral("Open")},
                {QStringLiteral("⌃P"), selected->isPinned() ? QStringLiteral("Unpin") : QStringLiteral("Pin")}};
    }
    // Reached only for a kind not handled above; the footer then shows no hints.
    return {};
}

// The position is one-based: the third of twelve visible items gives "3 of 12". A selected ID
// missing from the visible items gives none, and refreshFooter then hides the label.
std::optional<QString> positionText(const PopupModel& model)
{
    const auto id = model.selectedID();
    if (!id)
        return std::nullopt;
    const auto& items = model.visibleItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->id() == *id)
            return QString::number(i + 1) + QStringLiteral(" of ") + QString::number(items.size());
    return std::nullopt;
}

// Builds the entries in display order. Notes and lists activate by opening and get no "Edit…"
// entry. A pinned link, for example, yields Copy, Open in Browser, divider, Edit…, Unpin, divider,
// Delete.
QList<MenuEntry> contextMenu(const Item& item)
{
    using A = MenuEntry::Action;
    const ItemKind kind = item.kind();
    const bool opensInEditor = kind == ItemKind::note || kind == ItemKind::list;
    QList<MenuEntry> entries;
    entries.append({A::activate, opensInEditor ? QStringLiteral("Open") : QStringLiteral("Copy")});
    if (kind == ItemKind::file)
        entries.append({A::quickLook, QStringLiteral("Quick Look")});
    if (kind == ItemKind::link)
        entries.append({A::open, QStringLiteral("Open in Browser")});
    else if (kind == ItemKind::file)
        entries.append({A::open, QStringLiteral("Open")});
    entries.append({A::divider, {}});
    if (!opensInEditor)
        entries.append({A::edit, QStringLiteral("Edit…")});
    entries.append({A::togglePin, item.isPinned() ? QStringLiteral("Unpin") : QStringLiteral("Pin")});
    entries.append({A::divider, {}});
    // The third field marks Delete as destructive, which makeContextMenu styles through
    // DarkLook::markDestructive.
    entries.append({A::deleteItem, QStringLiteral("Delete"), true});
    return entries;
}

Banner banner(const PopupModel& model)
{
    // The undo snapshot is checked first, so a pending undo hides any notice until it is gone.
    if (const auto& snapshot = model.pendingUndo())
        return {Banner::Kind::undo, QStringLiteral("Deleted “") + snapshot->displayTitle() + QStringLiteral("”")};
    if (const auto notice = model.notice())
        return {Banner::Kind::notice, *notice};
    // A default Banner: Kind::none with empty text, which refreshBanner treats as "hide".
    return {};
}

// The table checks this before starting a drag, and dragPayload checks it again before building
// data.
bool canDrag(ItemKind kind)
{
    return kind == ItemKind::file || kind == ItemKind::text || kind == ItemKind::link;
}

} // namespace ItemListPage

// ---------------------------------------------------------------------------------------------
// The scrolling list

// The rows as one table column: the vertical header holds each entry's height, so a list of
// 100,000 items costs no per-row measuring, and nothing but the visible rows is painted.
class ItemListTable final : public QTableView
{
public:
    // Makes the view a passive, transparent single column with no selection, editing or focus, so
    // keys stay with the search field. The highlighted row follows the model's selection and is
    // redrawn on selectedIDChanged.
    ItemListTable(ItemListModel& model, QWidget* parent)
        : QTableView(parent)
        , m_model(model)
    {
        setFrameShape(QFrame::NoFrame);
        setShowGrid(false);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFocusPolicy(Qt::NoFocus);
        // Tracking makes mouseMoveEvent fire without a pressed button, which hover needs.
        setMouseTracking(true);
        // Per-pixel scrolling suits rows of unequal height and lets scrollToSelection glide the
        // scroll bar by pixels.
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        // Drags are started by mouseMoveEvent through onDrag, not by the view's own drag handling.
        setDragEnabled(false);
        setAttribute(Qt::WA_TranslucentBackground);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Window, Qt::transparent);
        setPalette(p);
        horizontalHeader()->hide();
        // With the header hidden, stretching the only section makes the column fill the viewport's
        // width.
        horizontalHeader()->setStretchLastSection(true);
        verticalHeader()->hide();
        // A minimum of 1 keeps the header from raising small heights that applyRowHeights sets
        // from entryHeight.
        verticalHeader()->setMinimumSectionSize(1);
        // Every row defaults to one row plus its spacing; applyRowHeights resizes only the
        // exceptions.
        verticalHeader()->setDefaultSectionSize(ItemListModel::kRowHeight + ItemListModel::kSpacing);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        setModel(&model);
        PageParts::styleScrollBar(verticalScrollBar());
    }

    // The callbacks default to no-ops, so events before the view wires them do nothing.
    std::function<void(const ItemPtr&)> onHover = [](const ItemPtr&) {};
    std::function<void(const ItemPtr&)> onClick = [](const ItemPtr&) {};
    std::function<void(const ItemPtr&, const QPoint&)> onContextMenu = [](const ItemPtr&, const QPoint&) {};
    std::function<void(const ItemPtr&)> onDrag = [](const ItemPtr&) {};

    // The row under `pos` (viewport coordinates), counting only the row itself, not its header.
    int rowAt(const QPoint& pos) const
    {
        // visualRect is the entry's whole section; rowRect narrows it, so a point in the spacing
        // or a section header gives -1 and triggers no hover, click or menu.
        const QModelIndex index = indexAt(pos);
        if (!index.isValid())
            return -1;
        return m_model.rowRect(visualRect(index), index.row()).contains(pos) ? index.row() : -1;
    }

    QRect rowRectOf(int row) const
    {
        // Uses rowViewportPosition, so top is in viewport coordinates and can be negative or past
        // the viewport's height for rows scrolled out of view; scrollToSelection computes its
        // distance from that. An invalid row gives an empty rectangle.
        const QModelIndex index = m_model.index(row);
        const int top = rowViewportPosition(row);
        const QRect entry(0, top, viewport()->width(), rowHeight(row));
        return index.isValid() ? m_model.rowRect(entry, row) : QRect();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only a left press arms a click or drag; any other button leaves m_pressRow at -1. The
        // event is accepted without calling the base class, so the view does no press handling of
        // its own.
        m_pressRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
        m_pressPos = event->position().toPoint();
        m_dragged = false;
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        const int row = rowAt(pos);
        // onHover fires only when the row under the pointer changes, and only for a real item;
        // moving into a gap sets -1 without a call.
        if (row != m_hoverRow) {
            m_hoverRow = row;
            if (const ItemPtr item = m_model.item(row))
                onHover(item);
        }
        // At most one drag per press, and only after the pointer has moved the platform drag
        // distance (Manhattan length) from the press point.
        if ((event->buttons() & Qt::LeftButton) && m_pressRow >= 0 && !m_dragged
            && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Set even for kinds that can't be dragged, so the release that follows is not taken
            // as a click.
            m_dragged = true;
            if (const ItemPtr item = m_model.item(m_pressRow); item && ItemListPage::canDrag(item->kind()))
                onDrag(item);
        }
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const int row = rowAt(event->position().toPoint());
        // A click needs the left button, no drag, and the same row at press and release; pressing
        // on one row and releasing on another does nothing.
        if (event->button() == Qt::LeftButton && !m_dragged && row >= 0 && row == m_pressRow)
            if (const ItemPtr item = m_model.item(row))
                onClick(item);
        m_pressRow = -1;
        event->accept();
    }

    // The second press of a double click arms another click on release instead of running the
    // view's double-click handling, so a double click activates twice.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

    void leaveEvent(QEvent* event) override
    {
        // Resetting lets re-entering the same row report hover again.
        m_hoverRow = -1;
        QTableView::leaveEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Outside any row, item() gives nothing and no menu opens; the menu is placed at the
        // global position.
        const int row = rowAt(event->pos());
        if (const ItemPtr item = m_model.item(row))
            onContextMenu(item, event->globalPos());
        event->accept();
    }

private:
    // The model is owned by ItemListView, which also owns this table through its content area.
    ItemListModel& m_model;
    int m_hoverRow = -1;
    // -1 when no left press is in progress.
    int m_pressRow = -1;
    QPoint m_pressPos;
    // True once the current press has started a drag.
    bool m_dragged = false;
};

// ---------------------------------------------------------------------------------------------
// The page

ItemListView::ItemListView(PopupModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // The delegate paints rows from the same list model that the table shows.
    m_listModel = new ItemListModel(model, this);
    m_delegate = new ItemRowDelegate(*m_listModel, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeSearchBar());
    layout->addWidget(makeFilterBar());
    layout->addWidget(PageParts::divider(this));

    // The stack holds the empty shelf, the table and the no-match page; refreshContent picks one.
    m_content = new QStackedWidget(this);
    m_emptyShelf = makeEmptyShelf();
    m_table = new ItemListTable(*m_listModel, m_content);
    m_table->setItemDelegate(m_delegate);
    m_noMatches = makeNoMatches();
    m_content->addWidget(m_emptyShelf);
    m_content->addWidget(m_table);
    m_content->addWidget(m_noMatches);
    layout->addWidget(m_content, 1);
    // Over the list while the items are read: the empty list is not the final word.
    m_reading = PageParts::label(QStringLiteral("Reading your items…"), 13, QFont::Normal, Palette::secondaryText(),
                                 m_table->viewport());
    m_reading->setAlignment(Qt::AlignCenter);
    // The label lies over the table's viewport, so it must let mouse events through to the rows
    // beneath.
    m_reading->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_reading->hide();
    // A layout on the viewport keeps the label filling and centered in it as the viewport resizes.
    auto* readingLayout = new QVBoxLayout(m_table->viewport());
    readingLayout->addWidget(m_reading);

    layout->addWidget(makeBanner());
    layout->addWidget(PageParts::divider(this));
    layout->addWidget(makeFooter());

    // Hover goes straight to the model; clicks are deferred, since activating may switch the popup
    // to another page.
    m_table->onHover = [this](const ItemPtr& item) { m_model.hover(item); };
    m_table->onClick = [this](const ItemPtr& item) { defer([this, item] { m_model.activate(item); }); };
    m_table->onContextMenu = [this](const ItemPtr& item, const QPoint& at) {
        // exec blocks until the menu closes; the unique_ptr then deletes the menu, and its actions
        // have already deferred their model calls.
        const std::unique_ptr<QMenu> menu = makeContextMenu(item, this);
        menu->exec(at);
    };
    m_table->onDrag = [this](const ItemPtr& item) {
        auto* drag = new QDrag(this);
        // canDrag was checked before onDrag, so dragPayload returns a non-null payload here;
        // release hands it to the QDrag. exec blocks until the drop ends.
        drag->setMimeData(dragPayload(item, m_model.library()).release());
        drag->exec(Qt::CopyAction);
    };

    connect(m_listModel, &ItemListModel::layoutReloaded, this, [this] {
        // Heights come first so the content and the footer's position see the reloaded rows.
        applyRowHeights();
        refreshContent();
        refreshFooter();
    });
    connect(&m_model.library(), &Library::itemsChanged, this, [this] { refreshContent(); });
    // One item changed in place, e.g. its pin state: repaint the rows and refresh the hints that
    // name it.
    connect(&m_model.library(), &Library::itemChanged, this, [this] {
        m_table->viewport()->update();
        refreshFooter();
    });
    connect(&m_model, &PopupModel::queryChanged, this, [this] {
        // Only a query set from elsewhere is copied into the field; setText is skipped when equal,
        // so the cursor of a field the user is typing in stays put.
        if (m_search->text() != m_model.query())
            m_search->setText(m_model.query());
        refreshContent();
    });
    connect(&m_model, &PopupModel::filterChanged, this, [this] {
        refreshChips();
        refreshContent();
    });
    connect(&m_model, &PopupModel::selectedIDChanged, this, [this] {
        m_table->viewport()->update();
        refreshFooter();
        // The scroll waits one event-loop turn so the rows reloaded by the same change are in
        // place; the flag merges several selection changes in one turn into a single scroll.
        if (m_model.selectedID() && !m_scrollQueued) {
            // After the rows of the same change have been reloaded.
            m_scrollQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_scrollQueued = false;
                scrollToSelection();
            });
        }
    });
    connect(&m_model, &PopupModel::copiedIDChanged, this, [this] {
        // A new copied item fades its mark in from 0 to 1 over the model's animation time; with no
        // animation time, or when the copy is cleared, progress jumps straight to 1.
        if (m_model.copiedID() && m_model.animationMs() > 0) {
            auto* fade = new QVariantAnimation(this);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->setDuration(m_model.animationMs());
            fade->setEasingCurve(QEasingCurve::OutCubic);
            connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                m_delegate->setCopiedProgress(v.toReal());
                m_table->viewport()->update();
            });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            m_delegate->setCopiedProgress(1.0);
        }
        m_table->viewport()->update();
    });
    connect(&m_model, &PopupModel::pendingUndoChanged, this, &ItemListView::refreshBanner);
    connect(&m_model, &PopupModel::noticeChanged, this, &ItemListView::refreshBanner);
    connect(&m_model, &PopupModel::focusRequestChanged, this, &ItemListView::focusSearch);

    // Signals report only later changes, so the initial state is pulled from the model once here.
    m_search->setText(m_model.query());
    applyRowHeights();
    refreshChips();
    refreshContent();
    refreshBanner();
    refreshFooter();
}

ItemListView::~ItemListView() = default;

QWidget* ItemListView::makeSearchBar()
{
    auto* bar = new QWidget(this);
    PageParts::addDragArea(bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 14, 16, 10);
    row->setSpacing(10);
    row->addWidget(PageParts::symbolLabel(Icon::magnifyingGlass, 15, Palette::secondaryText(), true, bar));

    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search everything"));
    PageParts::makePlain(m_search, 16, QFont::Normal, Palette::primaryText());
    // textEdited, unlike textChanged, is not emitted by setText, so copying the model's query into
    // the field doesn't call setQuery again.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setQuery(text); });
    row->addWidget(m_search, 1);

    auto* plus = new GlyphButton(Icon::plus, 13, Palette::primaryText(), bar);
    plus->setBold(true);
    plus->setCapsuleFill(Palette::chip());
    plus->setFixedBox(QSize(30, 30));
    plus->setToolTip(QStringLiteral("New item (⌃N)"));
    plus->setAccessibleName(QStringLiteral("New item"));
    // An empty string starts a new item with no text filled in.
    connect(plus, &QAbstractButton::clicked, this, [this] { defer([this] { m_model.beginAdd(QString()); }); });
    m_newButton = plus;
    row->addWidget(plus);
    return bar;
}

QWidget* ItemListView::makeFilterBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 10);
    row->setSpacing(6);
    // Chips are appended in kAllItemFilters order; refreshChips matches them by that index.
    for (ItemFilter filter : kAllItemFilters) {
        auto* chip = new CapsuleButton(title(filter), bar);
        chip->setCheckable(true);
        chip->setAccessibleName(title(filter));
        // Re-selecting the current chip sets the filter again; the button itself never unchecks.
        connect(chip, &QAbstractButton::clicked, this, [this, filter] {
            m_model.setFilter(filter);
            // A checkable button toggles itself on click, so clicking the checked chip would
            // uncheck it; refreshing restores the check from the model's filter.
            refreshChips();
        });
        m_chips.append(chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    return bar;
}

QWidget* ItemListView::makeEmptyShelf()
{
    auto* page = new QWidget(m_content);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(PageParts::symbolLabel(Icon::tray, 30, Palette::secondaryText(), false, page), 0,
                      Qt::AlignHCenter);
    auto* heading = PageParts::label(QStringLiteral("Your shelf is empty"), 15, QFont::DemiBold,
                                     Palette::primaryText(), page);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto* text = PageParts::label(
        QStringLiteral("Add text, a link or a file. You can also drop files on the tray icon."), 13, QFont::Normal,
        Palette::secondaryText(), page);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    // The fixed width is the same 280 that heightForWidth is asked about below.
    text->setFixedWidth(280);
    // Both lines, whatever height the column would hand a one-line label.
    text->setMinimumHeight(text->heightForWidth(280));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    m_emptyShelfButton = new QPushButton(QStringLiteral("New Item"), page);
    AccentButtonStyle::apply(m_emptyShelfButton);
    connect(m_emptyShelfButton, &QPushButton::clicked, this,
            [this] { defer([this] { m_model.beginAdd(QString()); }); });
    column->addWidget(m_emptyShelfButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* ItemListView::makeNoMatches()
{
    auto* page = new QWidget(m_content);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(12);
    column->addStretch(1);
    m_noMatchesHeading = new ElidedLabel(Qt::ElideRight, page);
    m_noMatchesHeading->setFont(Look::font(14, QFont::DemiBold));
    m_noMatchesHeading->setColor(Palette::primaryText());
    m_noMatchesHeading->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noMatchesHeading);
    m_addButton = new QPushButton(page);
    m_addButton->setIcon(Icons::icon(Icon::plus, 12, Palette::primaryText(), true));
    QuietButtonStyle::apply(m_addButton);
    connect(m_addButton, &QPushButton::clicked, this,
            [this] { defer([this] { m_model.beginAdd(ItemListPage::term(m_model.query())); }); });
    column->addWidget(m_addButton, 0, Qt::AlignHCenter);
    m_pressReturn = PageParts::label(QStringLiteral("or press Return"), 12, QFont::Normal, Palette::secondaryText(),
                                     page);
    column->addWidget(m_pressReturn, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* ItemListView::makeBanner()
{
    m_banner = new QWidget(this);
    // The opacity effect lets animateBanner fade the whole banner.
    m_bannerOpacity = new QGraphicsOpacityEffect(m_banner);
    m_bannerOpacity->setOpacity(1);
    m_banner->setGraphicsEffect(m_bannerOpacity);
    auto* stack = new QVBoxLayout(m_banner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The undo row and the notice share the stack; refreshBanner shows only the one its banner
    // kind needs.
    m_undoRow = new QWidget(m_banner);
    auto* row = new QHBoxLayout(m_undoRow);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    m_undoText = new ElidedLabel(Qt::ElideRight, m_undoRow);
    m_undoText->setFont(Look::font(12));
    m_undoText->setColor(Palette::primaryText());
    row->addWidget(m_undoText, 1);
    row->addSpacing(8);
    m_undoButton = new QPushButton(QStringLiteral("Undo ⌃Z"), m_undoRow);
    QuietButtonStyle::apply(m_undoButton);
    connect(m_undoButton, &QPushButton::clicked, this, [this] { m_model.undoDelete(); });
    row->addWidget(m_undoButton);
    stack->addWidget(m_undoRow);

    m_notice = PageParts::label({}, 12, QFont::Normal, Palette::error(), m_banner);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(16, 10, 16, 10);
    m_notice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stack->addWidget(m_notice);
    return m_banner;
}

QWidget* ItemListView::makeFooter()
{
    m_position = PageParts::label({}, 12, QFont::Normal, Palette::secondaryText(), this);
    m_footer = new KeyHintFooter(this, m_position);
    return m_footer;
}

void ItemListView::refreshContent()
{
    using ItemListPage::Content;
    const Content content = ItemListPage::content(m_model);
    // Set apart from the content page: while loading, content() gives list, so the label shows
    // over the empty table.
    m_reading->setVisible(m_model.library().isLoading());
    switch (content) {
    case Content::emptyShelf: m_content->setCurrentWidget(m_emptyShelf); break;
    case Content::list: m_content->setCurrentWidget(m_table); break;
    case Content::noMatches: {
        // The heading and the add button are refreshed on every call, since the query may change
        // while the page stays on no matches.
        m_noMatchesHeading->setText(ItemListPage::noMatchesHeading(m_model.query(), m_model.filter()));
        const auto add = ItemListPage::addButtonText(m_model.query());
        m_addButton->setVisible(add.has_value());
        m_pressReturn->setVisible(add.has_value());
        if (add)
            m_addButton->setText(*add);
        m_content->setCurrentWidget(m_noMatches);
        break;
    }
    }
    // Emitted on every refresh, even when the shown page did not change.
    Q_EMIT contentChanged();
}

void ItemListView::refreshChips()
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(kAllItemFilters[size_t(i)] == m_model.filter());
}

void ItemListView::refreshBanner()
{
    using Kind = ItemListPage::Banner::Kind;
    const ItemListPage::Banner banner = ItemListPage::banner(m_model);
    // The previous kind tells a banner that appears from one that only changes its text.
    const Kind before = m_bannerKind;
    m_bannerKind = banner.kind;
    if (m_bannerAnimation)
        m_bannerAnimation->stop(); // deletes itself

    // The banner rises from the footer and fades in, and sinks and fades out, at the pace of the
    // model's change; without one (a reset for a show) it simply appears or goes.
    const int ms = isVisible() ? m_model.animationMs() : 0;
    if (banner.kind == Kind::none) {
        // Nothing was shown, or no animation: hide at once and clear the cap and opacity so the
        // next show starts from full size.
        if (before == Kind::none || ms <= 0) {
            m_banner->hide();
            m_bannerOpacity->setOpacity(1);
            m_banner->setMaximumHeight(QWIDGETSIZE_MAX);
            return;
        }
        // Sinks from the current height to 0 while fading from 1 to 0; the animation's finished
        // handler hides it.
        animateBanner(m_banner->height(), 0, 1, 0, ms); // the old text stays while it sinks
        return;
    }
    m_undoRow->setVisible(banner.kind == Kind::undo);
    m_notice->setVisible(banner.kind == Kind::notice);
    if (banner.kind == Kind::undo)
        m_undoText->setText(banner.text);
    else
        m_notice->setText(banner.text);
    // A banner already showing, such as an undo followed by a notice, only swaps its text and does
    // not animate again.
    const bool wasShown = !m_banner->isHidden() && before != Kind::none;
    m_banner->show();
    if (!wasShown && ms > 0) {
        // Grows from 0 to the natural height while fading in: with a size hint of 36, an eased
        // progress of 0.5 gives a height cap of 18 and opacity 0.5.
        animateBanner(0, m_banner->sizeHint().height(), 0, 1, ms);
    } else {
        m_bannerOpacity->setOpacity(1);
        m_banner->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void ItemListView::animateBanner(int fromHeight, int toHeight, qreal fromOpacity, qreal toOpacity, int ms)
{
    // Parented to the banner so it dies with it; m_bannerAnimation is a QPointer, so it reads null
    // once the animation deletes itself.
    auto* animation = new QVariantAnimation(m_banner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // One eased progress from 0 to 1 drives both the height cap and the opacity, rounding the
    // height to whole pixels.
    connect(animation, &QVariantAnimation::valueChanged, m_banner, [=, this](const QVariant& v) {
        const qreal t = v.toReal();
        m_banner->setMaximumHeight(qRound(fromHeight + (toHeight - fromHeight) * t));
        m_bannerOpacity->setOpacity(fromOpacity + (toOpacity - fromOpacity) * t);
    });
    // At the end the cap is removed and opacity restored, so later layout sizes the banner freely;
    // a sink to 0 also hides it.
    connect(animation, &QVariantAnimation::finished, m_banner, [this, toHeight] {
        if (toHeight == 0)
            m_banner->hide();
        m_banner->setMaximumHeight(QWIDGETSIZE_MAX);
        m_bannerOpacity->setOpacity(1);
    });
    m_bannerAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ItemListView::refreshFooter()
{
    m_footer->setHints(ItemListPage::hints(m_model));
    const auto position = ItemListPage::positionText(m_model);
    // Without a visible selection the label is cleared and hidden rather than left with stale
    // text.
    m_position->setText(position.value_or(QString()));
    m_position->setVisible(position.has_value());
}

void ItemListView::applyRowHeights()
{
    QHeaderView* rows = m_table->verticalHeader();
    // The count is taken after the reload, so rows sized last time that no longer exist are
    // skipped below.
    const int count = m_listModel->rowCount();
    // The header keeps sizes across a reset: put the rows sized last time back first.
    for (int row : std::as_const(m_sizedRows))
        if (row < count)
            rows->resizeSection(row, rows->defaultSectionSize());
    m_sizedRows.clear();
    if (count == 0)
        return;
    // Only the first and last entries and those that open a section differ from the default.
    auto size = [&](int row) {
        rows->resizeSection(row, m_listModel->entryHeight(row));
        m_sizedRows.append(row);
    };
    // With one row, row 0 is also the last row and is sized twice; m_sizedRows then holds it twice
    // and the next reset just resizes it twice.
    size(0);
    for (int row : m_listModel->headerRows())
        size(row);
    size(count - 1);
}

void ItemListView::scrollToSelection()
{
    const auto id = m_model.selectedID();
    // Only the table can be scrolled; the other pages, or no selection, leave the scroll bar
    // alone.
    if (!id || m_content->currentWidget() != m_table)
        return;
    // -1 when the selected ID is not among the list model's rows.
    const int row = m_listModel->rowOf(*id);
    if (row < 0)
        return;
    const QRect target = m_table->rowRectOf(row);
    const int height = m_table->viewport()->height();
    int delta = 0;
    // Scrolls the least distance that brings the row fully into view: with a viewport 400 high, a
    // row whose bottom is at 449 gives a delta of 50; a row above the top gives its negative top.
    if (target.top() < 0)
        delta = target.top();
    else if (target.bottom() >= height)
        delta = target.bottom() + 1 - height;
    if (delta == 0)
        return;
    QScrollBar* bar = m_table->verticalScrollBar();
    // Clamped to the scroll bar's range, so rows near the ends stop at the limit.
    const int to = qBound(bar->minimum(), bar->value() + delta, bar->maximum());
    auto* glide = new QVariantAnimation(m_table);
    glide->setStartValue(bar->value());
    glide->setEndValue(to);
    // The glide takes a fixed 120 ms, independent of the model's animation time.
    glide->setDuration(120);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    connect(glide, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void ItemListView::defer(std::function<void()> call)
{
    // With this as the context object, a call still queued when the view is destroyed is dropped.
    QTimer::singleShot(0, this, std::move(call));
}

void ItemListView::focusSearch()
{
    m_search->setFocus(Qt::OtherFocusReason);
}

bool ItemListView::searchFocused() const
{
    return m_search->hasFocus();
}

void ItemListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every time the page shows, typing goes straight into the search.
    focusSearch();
}

void ItemListView::paintEvent(QPaintEvent*)
{
    // Transparent: the card behind the page shows through.
}

std::unique_ptr<QMenu> ItemListView::makeContextMenu(const ItemPtr& item, QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    using A = ItemListPage::MenuEntry::Action;
    // The menu owns its actions; the caller's unique_ptr owns the menu.
    for (const ItemListPage::MenuEntry& entry : ItemListPage::contextMenu(*item)) {
        if (entry.action == A::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.text);
        if (entry.destructive)
            DarkLook::markDestructive(action);
        // The action is copied out because the entry belongs to a temporary list gone after the
        // loop.
        const A what = entry.action;
        connect(action, &QAction::triggered, this, [this, item, what] { defer([this, item, what] {
            switch (what) {
            case A::activate: m_model.activate(item); break;
            case A::quickLook:
                // Opening works on the selection, so the item is selected first; Quick Look
                // selects it too before toggling the preview.
                m_model.setSelectedID(item->id());
                m_model.togglePreview(item);
                break;
            case A::open:
                m_model.setSelectedID(item->id());
                m_model.openSelected();
                break;
            case A::edit: m_model.beginEdit(item); break;
            case A::togglePin: m_model.togglePin(item); break;
            case A::deleteItem: m_model.deleteItem(item); break;
            // Never reached: dividers become separators above and get no action.
            case A::divider: break;
            }
        }); });
    }
    return menu;
}

std::unique_ptr<QMimeData> ItemListView::dragPayload(const ItemPtr& item, Library& library)
{
    if (!item || !ItemListPage::canDrag(item->kind()))
        return nullptr;
    if (auto data = ItemActions::dragProvider(*item, library))
        return data;
    return std::make_unique<QMimeData>();
}

QAbstractButton* ItemListView::newItemButton() const
{
    return m_newButton;
}

QList<QAbstractButton*> ItemListView::filterChips() const
{
    return m_chips;
}

QTableView* ItemListView::listView() const
{
    return m_table;
}

bool ItemListView::readingShown() const
{
    // isVisibleTo answers relative to this page, so it holds even while the page itself is hidden;
    // the const_cast is needed because isVisibleTo takes a non-const widget.
    return m_reading->isVisibleTo(const_cast<ItemListView*>(this)) && m_content->currentWidget() == m_table;
}

ItemListPage::Content ItemListView::shownContent() const
{
    if (m_content->currentWidget() == m_emptyShelf)
        return ItemListPage::Content::emptyShelf;
    if (m_content->currentWidget() == m_table)
        return ItemListPage::Content::list;
    // Any page other than the shelf or the table is reported as no matches.
    return ItemListPage::Content::noMatches;
}

QString ItemListView::noMatchesHeadingText() const
{
    return m_noMatchesHeading->text();
}

QAbstractButton* ItemListView::addButton() const
{
    // Hidden exactly when the query's term is empty.
    return m_addButton->isHidden() ? nullptr : m_addButton;
}

QAbstractButton* ItemListView::emptyShelfButton() const
{
    return m_emptyShelfButton;
}

bool ItemListView::pressReturnShown() const
{
    return !m_pressReturn->isHidden();
}

ItemListPage::Banner::Kind ItemListView::shownBanner() const
{
    // This is the kind set at the last refresh; while a banner sinks away it is already none.
    return m_bannerKind;
}

QString ItemListView::bannerText() const
{
    // Because it follows m_bannerKind, the text reads empty during a sinking animation even though
    // the old text is still drawn.
    switch (shownBanner()) {
    case ItemListPage::Banner::Kind::undo: return m_undoText->text();
    case ItemListPage::Banner::Kind::notice: return m_notice->text();
    case ItemListPage::Banner::Kind::none: break;
    }
    return {};
}

QAbstractButton* ItemListView::undoButton() const
{
    return m_undoButton;
}

QList<ItemListPage::Hint> ItemListView::shownHints() const
{
    return m_footer->hints();
}

QString ItemListView::shownPositionText() const
{
    // Empty while the label is hidden, whatever text it last held.
    return m_position->isHidden() ? QString() : m_position->text();
}
