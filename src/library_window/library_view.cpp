/*
 * Builds the library window's main surface: a header with the search field and New Item menu, a
 * row of filter chips, and a split area where the card grid (or an empty-state message) sits
 * beside a sliding pane. A LibraryWindowModel holds selection, filter and search, and a
 * LibraryGridModel feeds the grid; most updates arrive through their signals rather than from the
 * widgets directly. The pane shows an ItemDetailView for one selected item or a bulk panel for
 * several. It slides as m_slide moves m_paneShown between 0 and 1, and layoutSplit places grid and
 * pane by hand from that share. An editor that is no longer wanted departs at once and is deleted
 * later through dropEditor, and closing or hiding the window or quitting the application restores
 * its blank title.
 */
#include "library_window/library_view.h"

#include <cmath>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextEdit>
#include <QUndoStack>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "library/item_actions.h"
#include "library/library.h"
#include "library_window/card_grid_view.h"
#include "ui/dark_look.h"
#include "ui/icons.h"
#include "library_window/item_card.h"
#include "library_window/item_detail_view.h"
#include "library_window/model/library_grid_model.h"
#include "library_window/model/thumbnail_cache.h"
#include "ui/look.h"

namespace {

// The space between grid and pane, and below the pane.
constexpr int kPaneGap = 14;
// The chips stand 14 above the first cards; the grid takes the lowest part of that gap as room
// for a selected card's glow, so the chip row keeps only the rest.
constexpr int kGlowRoom = int(ItemCardPainter::kGlowReach);
// The chip row and the glow room always add up to 14; for example, a glow reach of 4 would leave a
// chip gap of 10.
constexpr int kChipGap = 14 - kGlowRoom;

using Look::rgba;
using Look::setTextColors;

// A capsule drawn behind whatever the frame holds.
class CapsuleFrame final : public QWidget
{
public:
    CapsuleFrame(const QColor& fill, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The capsule fills the whole widget, and the frame's children draw on top of it.
        Look::paintGlassCapsule(painter, QRectF(rect()), m_fill);
    }

private:
    QColor m_fill;
};

// Where the focus takes Ctrl+Backspace as "delete the previous word".
bool isTextInput(const QWidget* w)
{
    // Read-only editors are not counted, so the key reaches the card-deleting shortcut from them.
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    // Any other widget counts when it takes input-method text; a null focus widget counts as none.
    return w && w->testAttribute(Qt::WA_InputMethodEnabled);
}

// The current chip is accent-filled with white text and a white focus ring, while the others use
// chip colours and a lighter accent ring. A 15 px radius on a 30 px chip makes both ends fully
// round.
QString chipStyle(bool current)
{
    // The focus ring replaces a transparent border of the same width, so nothing moves.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid transparent;"
                          " border-radius: 15px; padding: 0 12px; }"
                          "QPushButton:focus { border-color: %3; }")
        .arg(rgba(current ? Palette::accent() : Palette::chip()),
             rgba(current ? QColor(Qt::white) : Palette::chipText()),
             rgba(current ? QColor(Qt::white) : Palette::accent().lighter(130)));
}

} // namespace

LibraryView::LibraryView(Library& library, QWidget* parent)
    : QWidget(parent)
    , m_model(new LibraryWindowModel(library, this))
    , m_grid(new LibraryGridModel(*m_model, this))
    , m_thumbnails(new ThumbnailCache(this))
{
    // paintEvent and matchMenuBar both depend on whether the window is blended, so a compositor
    // change recolours the menu bar and repaints.
    connect(&Look::CompositorState::instance(), &Look::CompositorState::changed, this, [this] {
        matchMenuBar();
        update();
    });
    // The same default as the detail pane: a cancelled dialog's empty URL becomes nullopt.
    chooseFile = [](QWidget* parent) -> std::optional<QUrl> {
        const QUrl url = QFileDialog::getOpenFileUrl(parent);
        return url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    };

    setMinimumSize(820, 540);
    setAttribute(Qt::WA_StyledBackground, false);
    // The view's palette sets text, placeholder and highlight colours that child widgets inherit
    // unless they set their own.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Palette::primaryText());
    pal.setColor(QPalette::Text, Palette::primaryText());
    pal.setColor(QPalette::ButtonText, Palette::primaryText());
    pal.setColor(QPalette::PlaceholderText, Palette::secondaryText());
    pal.setColor(QPalette::Highlight, Palette::accent());
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildChipRow());

    // The split has no layout; layoutSplit places the grid host and the pane inside it by hand.
    m_split = new QWidget(this);
    column->addWidget(m_split, 1);

    // Says so when the library can't take changes; hidden while all is well.
    m_storeStatus = new QLabel(this);
    m_storeStatus->setFont(Look::font(12));
    m_storeStatus->setTextFormat(Qt::PlainText);
    m_storeStatus->setWordWrap(true);
    m_storeStatus->setContentsMargins(20, 6, 20, 8);
    setTextColors(m_storeStatus, Palette::error());
    column->addWidget(m_storeStatus);
    // One lambda sets both text and visibility, so an empty status also hides the label; it runs
    // once now and again on each status change.
    const auto showStoreStatus = [this] {
        m_storeStatus->setText(m_model->storeStatus());
        m_storeStatus->setVisible(!m_model->storeStatus().isEmpty());
    };
    showStoreStatus();
    connect(m_model, &LibraryWindowModel::storeStatusChanged, this, showStoreStatus);

    m_gridHost = new QWidget(m_split);
    // The stack holds the grid first and the empty state second, and updateEmptyState picks
    // between them.
    m_gridStack = new QStackedLayout(m_gridHost);
    m_gridView = new CardGridView(*m_grid, library, *m_thumbnails, m_gridHost);
    m_gridStack->addWidget(m_gridView);
    m_gridStack->addWidget(buildEmptyState());

    m_pane = new QWidget(m_split);
    // The pane stack holds the blank page, the bulk panel and, while one item is selected, that
    // item's editor.
    m_paneStack = new QStackedLayout(m_pane);
    m_blank = new QWidget(m_pane);
    m_paneStack->addWidget(m_blank);
    m_paneStack->addWidget(buildBulkPanel());
    // The pane stays hidden until a selection slides it in.
    m_pane->hide();

    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(340);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Every animation step sets the shown share and places the grid and pane again.
        m_paneShown = v.toReal();
        layoutSplit();
    });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        // The pane is hidden and the editor let go only if nothing is selected when the slide
        // ends; a selection made meanwhile keeps them.
        if (m_model->selection().isEmpty()) {
            m_pane->hide();
            dropEditor();
        }
    });

    connect(m_gridView, &CardGridView::cardClicked, this, &LibraryView::onCardClicked);
    // A click on empty grid space clears the selection, which slides the pane out.
    connect(m_gridView, &CardGridView::backgroundClicked, this, [this] { m_model->setSelection({}); });
    connect(m_gridView, &CardGridView::contextMenuRequested, this, &LibraryView::onContextMenu);

    connect(m_model, &LibraryWindowModel::selectionChanged, this, &LibraryView::updatePane);
    connect(m_model, &LibraryWindowModel::filterChanged, this, [this] {
        rebuildChips();
        updateEmptyState();
    });
    connect(m_model, &LibraryWindowModel::searchChanged, this, [this] {
        // Only a search set elsewhere is written into the field. Text the person typed already
        // matches, and setting it again would move the caret and send textChanged once more.
        if (m_search->text() != m_model->search())
            m_search->setText(m_model->search());
        updateEmptyState();
    });
    connect(m_grid, &QAbstractItemModel::modelReset, this, &LibraryView::updateEmptyState);
    // Cards an undo brings back return to their old places: show them there.
    connect(m_model, &LibraryWindowModel::itemsRestored, this, [this](const QList<QUuid>& ids) {
        m_grid->refresh();
        // The topmost restored card is the one with the lowest row; ids not found in the grid (row
        // -1) are skipped.
        int first = -1;
        for (const QUuid& id : ids) {
            const int row = m_grid->rowOf(id);
            if (row >= 0 && (first < 0 || row < first))
                first = row;
        }
        m_gridView->scrollToRow(first);
    });
    connect(&library, &Library::itemsChanged, this, [this] {
        // Chip rebuilding is queued and coalesced, since one change often arrives alongside many
        // others.
        scheduleChips();
        // An item deleted elsewhere leaves its pane blank; a restored one comes back.
        QMetaObject::invokeMethod(this, &LibraryView::updatePane, Qt::QueuedConnection);
    });
    connect(&library, &Library::itemChanged, this, &LibraryView::scheduleChips);

    m_deleteAction = new QAction(QStringLiteral("Delete Selected"), this);
    // WidgetWithChildrenShortcut limits the key to moments when the focus is inside this view, and
    // deleteSelected passes it on when that focus is a text field.
    m_deleteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    m_deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_deleteAction, &QAction::triggered, this, &LibraryView::deleteSelected);
    addAction(m_deleteAction);

    // Quitting the application counts as leaving the open editor, just as closing its window does.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &LibraryView::restoreBlankTitle);

    // The first pass builds the chips, picks grid or empty state, and sets the pane to match the
    // starting selection.
    rebuildChips();
    updateEmptyState();
    updatePane();
}

LibraryView::~LibraryView()
{
    // The open editor departs before the view goes.
    dropEditor();
}

QWidget* LibraryView::buildHeader()
{
    auto* header = new WindowDragArea(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);

    auto* capsule = new CapsuleFrame(Palette::field(), header);
    capsule->setMaximumWidth(520);
    capsule->setMinimumHeight(38);
    // The capsule expands sideways up to 520 px and keeps a single height.
    capsule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* inside = new QHBoxLayout(capsule);
    inside->setContentsMargins(16, 0, 16, 0);
    inside->setSpacing(10);
    auto* lens = new QLabel(capsule);
    lens->setPixmap(Icons::icon(Icon::magnifyingGlass, 15, Palette::secondaryText()).pixmap(Icons::side(15)));
    inside->addWidget(lens);
    m_search = new QLineEdit(capsule);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search everything on your shelf"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setFont(Look::font(14));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    setTextColors(m_search, Palette::primaryText());
    m_search->setMinimumHeight(38);
    // textChanged also passes programmatic changes to the model; the searchChanged handler sets
    // only text that differs, which ends the round trip.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_model->setSearch(text); });
    inside->addWidget(m_search, 1);

    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    // Stretches of 1 on each side against 100 for the capsule centre it and give it nearly all the
    // width until its 520 px cap, after which the side stretches share what is left.
    centre->addWidget(capsule, 100);
    centre->addStretch(1);
    row->addLayout(centre, 1);

    m_newItem = new QPushButton(Icons::icon(Icon::plus, 13, Qt::white), QStringLiteral("New Item"), header);
    m_newItem->setFont(Look::font(13, QFont::DemiBold));
    m_newItem->setFixedHeight(38);
    m_newItem->setCursor(Qt::PointingHandCursor);
    // The menu indicator is hidden so the button looks like a plain capsule even though it opens a
    // menu.
    m_newItem->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                            " border-radius: 19px; padding: 0 16px; }"
                                            "QPushButton::menu-indicator { image: none; width: 0; }")
                                 .arg(rgba(Palette::accent())));
    m_newMenu = new QMenu(m_newItem);
    const std::pair<QString, ItemKind> entries[] = {{QStringLiteral("Text"), ItemKind::text},
                                                    {QStringLiteral("Link"), ItemKind::link},
                                                    {QStringLiteral("Note"), ItemKind::note},
                                                    {QStringLiteral("List"), ItemKind::list}};
    for (const auto& [text, kind] : entries) {
        // The kind is copied into k because a structured binding cannot be captured by a lambda
        // before C++20.
        const ItemKind k = kind;
        m_newMenu->addAction(text, this, [this, k] { add(k); });
    }
    m_newMenu->addSeparator();
    // File… goes through chooseFile and imports whatever is chosen.
    m_newMenu->addAction(QStringLiteral("File…"), this, &LibraryView::chooseAndImportFile);
    m_newItem->setMenu(m_newMenu);
    row->addWidget(m_newItem);
    return header;
}

QWidget* LibraryView::buildChipRow()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Thirty pixels for the chips plus the chip gap, which the holder's bottom margin keeps free
    // below them.
    scroll->setFixedHeight(30 + kChipGap);
    // The chips take the focus, one by one; the row itself has nothing to show for it.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_chipScroll = scroll;
    // The row only scrolls sideways: every wheel turns it that way (see eventFilter).
    scroll->viewport()->installEventFilter(this);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    m_chipHolder = new QWidget(scroll);
    m_chipHolder->setAutoFillBackground(false);
    m_chipLayout = new QHBoxLayout(m_chipHolder);
    m_chipLayout->setContentsMargins(20, 0, 20, kChipGap);
    m_chipLayout->setSpacing(8);
    // The stretch stays last; rebuildChips inserts chips ahead of it, which keeps them packed to
    // the left.
    m_chipLayout->addStretch(1);
    scroll->setWidget(m_chipHolder);
    // The scroll area paints its widget's background by default; the window's backdrop must show.
    m_chipHolder->setAutoFillBackground(false);
    return scroll;
}

QWidget* LibraryView::buildEmptyState()
{
    m_empty = new QWidget(m_gridHost);
    auto* column = new QVBoxLayout(m_empty);
    column->setSpacing(10);
    column->addStretch(1);
    m_emptyIcon = new QLabel(m_empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setFont(Look::font(15, QFont::DemiBold));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setAlignment(Qt::AlignCenter);
    setTextColors(m_emptyText, Palette::primaryText());
    column->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    auto* button = new QPushButton(QStringLiteral("New Item"), m_empty);
    AccentButtonStyle::apply(button);
    button->setCursor(Qt::PointingHandCursor);
    // The empty state's button makes a text item.
    connect(button, &QPushButton::clicked, this, [this] { add(ItemKind::text); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_empty;
}

QWidget* LibraryView::buildBulkPanel()
{
    // The bulk panel is a page of the pane stack, shown when more than one card is selected.
    auto* card = new GlassCard(22, m_pane);
    card->setShadow(false);
    card->setPadding(QMargins(24, 24, 24, 24));
    m_bulk = card;
    auto* column = new QVBoxLayout(card);
    column->setSpacing(14);
    column->addStretch(1);
    m_bulkCount = new QLabel(card);
    m_bulkCount->setFont(Look::font(17, QFont::DemiBold));
    setTextColors(m_bulkCount, Palette::primaryText());
    column->addWidget(m_bulkCount, 0, Qt::AlignHCenter);
    auto* hint = new QLabel(LibraryRules::bulkHint(), card);
    hint->setFont(Look::font(13));
    setTextColors(hint, Palette::secondaryText());
    column->addWidget(hint, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    auto* clear = new QPushButton(QStringLiteral("Clear"), card);
    QuietButtonStyle::apply(clear);
    connect(clear, &QPushButton::clicked, this, [this] { m_model->setSelection({}); });
    m_bulkDelete = new QPushButton(card);
    AccentButtonStyle::apply(m_bulkDelete);
    // Deletes every selected item in one call.
    connect(m_bulkDelete, &QPushButton::clicked, this, [this] { m_model->deleteItems(m_model->selection()); });
    row->addStretch(1);
    row->addWidget(clear);
    row->addWidget(m_bulkDelete);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return card;
}

ItemDetailView* LibraryView::detailView() const
{
    return m_detail;
}

QList<QPushButton*> LibraryView::chipButtons() const
{
    return m_chipButtons;
}

void LibraryView::scheduleChips()
{
    // Only one rebuild is queued at a time, so three item changes in one event-loop turn give a
    // single rebuild.
    if (m_chipsPending)
        return;
    m_chipsPending = true;
    QMetaObject::invokeMethod(this, [this] {
        // rebuildChips clears the flag, so if a direct rebuild ran before this queued call, the
        // queued one does nothing.
        if (m_chipsPending)
            rebuildChips();
    }, Qt::QueuedConnection);
}

void LibraryView::rebuildChips()
{
    m_chipsPending = false;
    const QList<LibraryFilter> chips = m_model->chips();
    // The buttons are made again only when the chip list itself changes; otherwise only their look
    // is updated below.
    if (chips != m_chips) {
        // deleteLater rather than delete, so a chip whose own signal led here is not destroyed
        // while that signal is still running.
        for (QPushButton* b : m_chipButtons)
            b->deleteLater();
        m_chipButtons.clear();
        m_chips = chips;
        int position = 0;
        for (const LibraryFilter& chip : chips) {
            auto* b = new QPushButton(chip.title(), m_chipHolder);
            b->setFixedHeight(30);
            b->setCursor(Qt::PointingHandCursor);
            // Tab reaches the chips, arrows move between them, Space turns one on; a click
            // leaves the focus where it was (in the search field, say).
            b->setFocusPolicy(Qt::TabFocus);
            // The view filters each chip's events for arrow keys, wheel turns and focus.
            b->installEventFilter(this);
            // One of them is on, as radio buttons are: assistive technology hears which, and a
            // click on the current chip keeps it on.
            b->setCheckable(true);
            b->setAutoExclusive(true);
            // The lambda holds its own copy of the chip, which stays valid after m_chips is
            // replaced.
            connect(b, &QPushButton::clicked, this, [this, chip] { m_model->setFilter(chip); });
            // Inserting at 0, 1, 2… places the chips in order ahead of the trailing stretch.
            m_chipLayout->insertWidget(position++, b);
            m_chipButtons.append(b);
        }
    }
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        // Each chip is compared with the current filter; the matching one gets the current look
        // and is checked, and the rest are unchecked.
        const bool current = m_chips[i] == m_model->filter();
        QPushButton* b = m_chipButtons[i];
        b->setFont(Look::font(13, current ? QFont::DemiBold : QFont::Medium));
        b->setStyleSheet(chipStyle(current));
        b->setChecked(current);
    }
}

void LibraryView::updateEmptyState()
{
    const bool empty = m_grid->rowCount() == 0;
    const QString search = m_model->search();
    // The icon tells an empty library (tray) apart from a search with no results (magnifying
    // glass).
    m_emptyIcon->setPixmap(Icons::icon(search.isEmpty() ? Icon::tray : Icon::magnifyingGlass, 30,
                                        Palette::secondaryText())
                               .pixmap(Icons::side(30)));
    m_emptyText->setText(LibraryRules::emptyStateText(search));
    // A grid with no rows gives way to the empty state.
    m_gridStack->setCurrentWidget(empty ? m_empty : static_cast<QWidget*>(m_gridView));
}

void LibraryView::dropEditor()
{
    if (!m_detail)
        return;
    ItemDetailView* editor = m_detail;
    // m_detail is cleared before depart runs, so any call back into dropEditor during it finds
    // nothing to drop.
    m_detail = nullptr;
    editor->depart();
    // Taking the editor out of the stack at once lets the stack show another page while the editor
    // waits for deletion.
    m_paneStack->removeWidget(editor);
    editor->hide();
    // It may be the sender of the click that got us here.
    editor->deleteLater();
}

void LibraryView::updatePane()
{
    const QSet<QUuid> selection = m_model->selection();
    const bool wanted = !selection.isEmpty();

    if (wanted) {
        m_pane->setEnabled(true);
        if (selection.size() == 1) {
            const ItemPtr item = m_model->library().item(*selection.begin());
            // An editor is let go when its item is gone, when another item is now selected, or
            // when it has already departed. Example: selecting A, clearing the selection (which
            // departs A's editor), then selecting A again before the slide ends gives a fresh
            // editor.
            if (m_detail && (!item || m_detail->item() != item || m_detail->model().hasDeparted()))
                dropEditor();
            if (item && !m_detail) {
                const QUuid id = item->id();
                m_detail = new ItemDetailView(
                    item, m_model->library(), [this] { m_model->setSelection({}); },
                    [this, id] { m_model->deleteItems({id}); }, m_pane);
                m_paneStack->addWidget(m_detail);
            }
            // A selected id with no item in the library shows the blank page.
            m_paneStack->setCurrentWidget(m_detail ? static_cast<QWidget*>(m_detail) : m_blank);
        } else {
            dropEditor();
            // With several items selected there is no editor, and the bulk panel's count and
            // button text come from the selection size.
            m_bulkCount->setText(LibraryRules::selectedCountText(selection.size()));
            m_bulkDelete->setText(LibraryRules::deleteButtonText(selection.size()));
            m_paneStack->setCurrentWidget(m_bulk);
        }
    } else if (m_detail) {
        // Leaving now, while the pane slides out showing what it held.
        m_detail->depart();
        // While disabled, the sliding-out pane takes no clicks or keys.
        m_pane->setEnabled(false);
    }

    const qreal target = wanted ? 1.0 : 0.0;
    const bool moving = m_slide->state() == QAbstractAnimation::Running;
    // heading is where the pane is going. Example: while it slides out toward 0, a new selection
    // gives target 1, which differs, so the slide restarts from the current share; asking for 1
    // while already heading to 1 leaves the slide running.
    const qreal heading = moving ? m_slide->endValue().toReal() : m_paneShown;
    if (heading != target) {
        if (wanted)
            m_pane->show();
        m_slide->stop();
        m_slide->setStartValue(m_paneShown);
        m_slide->setEndValue(target);
        // A hidden view has nothing to animate. The pane jumps to its end state, and when leaving
        // it hides and drops the editor at once.
        if (isVisible()) {
            m_slide->start();
        } else {
            m_paneShown = target;
            if (!wanted) {
                m_pane->hide();
                dropEditor();
            }
        }
    }
    // Placing is redone every time, even when no new slide starts.
    layoutSplit();
}

void LibraryView::finishAnimations()
{
    // A running slide jumps to its end, and then this does what the finished handler would: hide
    // the pane and drop the editor when nothing is selected.
    if (m_slide->state() == QAbstractAnimation::Running) {
        m_slide->setCurrentTime(m_slide->duration());
        m_slide->stop();
        m_paneShown = m_slide->endValue().toReal();
        if (m_model->selection().isEmpty()) {
            m_pane->hide();
            dropEditor();
        }
    }
    layoutSplit();
}

void LibraryView::layoutSplit()
{
    const int w = m_split->width();
    const int h = m_split->height();
    // Example: a split 1000 wide with a detail width of 360, half shown, reserves (360 + 14) × 0.5
    // = 187. The grid gets 813, and the pane starts at x = 813 at its full 360 width, partly past
    // the right edge.
    const qreal detail = LibraryRules::detailWidth(w);
    const qreal reserved = (detail + kPaneGap) * m_paneShown;
    const int gridWidth = int(std::round(w - reserved));
    m_gridHost->setGeometry(0, 0, gridWidth, h);
    // The pane starts kGlowRoom down and stops kPaneGap above the bottom, and its height never
    // goes below zero.
    m_pane->setGeometry(gridWidth, kGlowRoom, int(std::round(detail)), std::max(0, h - kGlowRoom - kPaneGap));
    // The pane fades as it slides; at rest it draws directly, without the effect's extra pass.
    if (m_paneShown > 0 && m_paneShown < 1) {
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_pane->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(m_pane);
            m_pane->setGraphicsEffect(fade);
        }
        // The opacity follows the shown share, from clear at 0 to solid at 1.
        fade->setOpacity(m_paneShown);
    } else if (m_pane->graphicsEffect()) {
        m_pane->setGraphicsEffect(nullptr);
    }
}

void LibraryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size changes both the detail width and the grid's share, so the split is placed again.
    layoutSplit();
}

void LibraryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutSplit();
    // Matched again on show, as the view may only now sit in its final window.
    matchMenuBar();
    // Closing the window is a departure for the open editor's blank title.
    if (QWidget* w = window(); w != m_watchedWindow) {
        // When the view moves to another window, the old one stops being watched.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        w->installEventFilter(this);
    }
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && m_chipScroll
        && (watched == m_chipScroll->viewport() || m_chipButtons.contains(qobject_cast<QPushButton*>(watched)))) {
        // An ordinary wheel turns vertically, with Shift too on most systems: either way the
        // chips beyond the window's edge come into view. Down or right moves on to later chips.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        const QPoint delta = pixels.isNull() ? angle / 2 : pixels; // one notch, 60 pixels
        // The larger axis decides. Example: one notch down gives an angle delta of (0, -120),
        // halved to -60, so the bar's value rises by 60 and later chips come into view.
        const int along = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = m_chipScroll->horizontalScrollBar();
        bar->setValue(bar->value() - along);
        // The wheel event is consumed, so nothing else scrolls.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // -1 when the key went to something other than a chip, which the check below then ignores.
        const int at = m_chipButtons.indexOf(qobject_cast<QPushButton*>(watched));
        const auto* key = static_cast<QKeyEvent*>(event);
        int step = 0;
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up)
            step = -1;
        else if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down)
            step = 1;
        if (at >= 0 && (step != 0 || key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            int next = at + step;
            if (key->key() == Qt::Key_Home)
                next = 0;
            else if (key->key() == Qt::Key_End)
                next = int(m_chipButtons.size()) - 1;
            // Past the first or last chip, the focus stays where it is but the key is still
            // consumed.
            if (next >= 0 && next < m_chipButtons.size())
                m_chipButtons[next]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // A chip gaining focus is scrolled into view with 20 px to spare, the same as the row's side
    // margins.
    if (event->type() == QEvent::FocusIn && m_chipButtons.contains(qobject_cast<QPushButton*>(watched)))
        m_chipScroll->ensureWidgetVisible(static_cast<QWidget*>(watched), 20, 0);
    // Closing or hiding the watched window restores the open editor's blank title.
    if (watched == m_watchedWindow && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
        restoreBlankTitle();
    return QWidget::eventFilter(watched, event);
}

void LibraryView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The background is see-through where a compositor blends the window, which needs a visual
    // with alpha, chosen when the native window is made: ask for it before that happens.
    if (event->type() == QEvent::ParentChange) {
        QWidget* w = window();
        // Applies only to a window other than this view, before its native window exists.
        if (w != this && !w->testAttribute(Qt::WA_WState_Created))
            Look::prepareWindow(w);
    }
}

void LibraryView::matchMenuBar()
{
    auto* main = qobject_cast<QMainWindow*>(window());
    QWidget* bar = main ? main->menuWidget() : nullptr;
    // Only a QMainWindow with a menu widget is recoloured.
    if (!bar)
        return;
    // The backdrop and tint are painted into a single pixel, and its colour becomes the menu bar's
    // window and button colour, so the bar matches the view below it.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    {
        QPainter painter(&pixel);
        QPainterPath all;
        all.addRect(QRectF(pixel.rect()));
        VisualEffectBackground::paint(painter, all, Look::isBlended(this));
        painter.fillRect(pixel.rect(), Palette::tint());
    }
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, pixel.pixelColor(0, 0));
    palette.setColor(QPalette::Button, pixel.pixelColor(0, 0));
    bar->setPalette(palette);
}

void LibraryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPainterPath all;
    all.addRect(QRectF(rect()));
    // See-through only where the window can be: given an alpha channel and blended right now.
    VisualEffectBackground::paint(painter, all, Look::isBlended(this));
    // The tint goes over the backdrop whether or not it is see-through.
    painter.fillRect(rect(), Palette::tint());
}

void LibraryView::add(ItemKind kind)
{
    // A new item is shown in the grid and scrolled to; a null item from the model changes nothing.
    if (ItemPtr item = m_model->add(kind)) {
        m_grid->refresh();
        m_gridView->scrollToRow(m_grid->rowOf(item->id()));
    }
}

void LibraryView::chooseAndImportFile()
{
    // m_choosingFile is set only while the chooser runs. The chooser may run a nested event loop
    // in which this view can be deleted, so the QPointer is checked before anything else is
    // touched.
    m_choosingFile = true;
    const QPointer<LibraryView> self(this);
    const std::optional<QUrl> chosen = chooseFile(this);
    if (!self)
        return;
    m_choosingFile = false;
    if (!chosen)
        return;
    if (ItemPtr item = m_model->importFile(*chosen)) {
        m_grid->refresh();
        m_gridView->scrollToRow(m_grid->rowOf(item->id()));
    }
}

void LibraryView::deleteSelected()
{
    // In a text field this key deletes the previous word; it must never delete cards there.
    // The window's shortcut took the key first, so hand it on to the field (with the shortcut
    // off meanwhile, or the key would come straight back here).
    if (QWidget* focus = QApplication::focusWidget(); isTextInput(focus)) {
        m_deleteAction->setEnabled(false);
        // A synthetic press and release reach the field as if typed, while the disabled action
        // lets them through.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier);
        QCoreApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::ControlModifier);
        QCoreApplication::sendEvent(focus, &release);
        m_deleteAction->setEnabled(true);
        return;
    }
    // Outside text fields, the key deletes the whole selection.
    m_model->deleteItems(m_model->selection());
}

void LibraryView::restoreBlankTitle()
{
    // Only an open editor has a title to restore.
    if (m_detail)
        m_detail->model().restoreBlankTitle();
}

void LibraryView::onCardClicked(int row, Qt::KeyboardModifiers modifiers)
{
    const ItemPtr item = m_grid->itemAt(row);
    if (item)
        m_model->tap(item->id(), modifiers.testFlag(Qt::ControlModifier));
}

QMenu* LibraryView::menuFor(const QUuid& id, QWidget* parent)
{
    const ItemPtr item = m_model->library().item(id);
    if (!item)
        return nullptr;
    auto* menu = new QMenu(parent);
    const ItemKind kind = item->kind();
    Library* library = &m_model->library();
    // Copy and Open look the item up again by id when chosen, so if the library or the item is
    // gone by then, they do nothing.
    const QPointer<Library> guard(library);
    // Copy is offered for file, text and link items, Open for link and file items, and Pin or
    // Unpin and Delete for every kind.
    if (kind == ItemKind::file || kind == ItemKind::text || kind == ItemKind::link) {
        menu->addAction(QStringLiteral("Copy"), this, [guard, id] {
            if (ItemPtr i = guard ? guard->item(id) : nullptr)
                ItemActions::copy(*i, *guard);
        });
    }
    if (kind == ItemKind::link || kind == ItemKind::file) {
        menu->addAction(QStringLiteral("Open"), this, [guard, id] {
            if (ItemPtr i = guard ? guard->item(id) : nullptr)
                ItemActions::open(*i, *guard);
        });
    }
    menu->addAction(item->isPinned() ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this,
                    [this, id] {
                        // The card moves (pinned cards come first) and the pane opens beside it:
                        // it stays in view through both.
                        m_model->togglePin(id);
                        m_grid->refresh();
                        m_gridView->scrollToRow(m_grid->rowOf(id));
                    });
    menu->addSeparator();
    DarkLook::markDestructive(
        menu->addAction(QStringLiteral("Delete"), this, [this, id] { m_model->deleteFromMenu(id); }));
    return menu;
}

void LibraryView::onContextMenu(int row, const QPoint& globalPos)
{
    const ItemPtr item = m_grid->itemAt(row);
    if (!item)
        return;
    QMenu* menu = menuFor(item->id(), this);
    if (!menu)
        return;
    // The menu pops up without blocking and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}
