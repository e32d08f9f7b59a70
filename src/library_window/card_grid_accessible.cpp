/*
 * Gives screen readers one entry per painted card. A factory hands Qt a GridAccessible for each
 * CardGridView; it reports the view's card count as its children and creates a CardAccessible for
 * a card the first time that card is asked for. Each card holds its item's id and a guarded
 * pointer to the view, and looks up its current row through the view on every query. Its text,
 * rect, state and press action therefore follow the item through re-sorts. The grid keeps the
 * registered ids of the cards it made, keyed by item id, and deletes them all when it is
 * destroyed.
 */
#include "library_window/card_grid_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include "library/item.h"
#include "library_window/card_grid_view.h"

namespace {

// One card. It names its item, not its row, so it stays the same card when the grid re-sorts.
class CardAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CardAccessible(CardGridView* view, const QUuid& id)
        : m_view(view)
        , m_id(id)
    {
    }

    QUuid id() const { return m_id; }

    // Looked up on every call rather than stored: -1 once the view is gone or the item is no
    // longer in the model.
    int row() const { return m_view ? m_view->rowOfItem(m_id) : -1; }

    bool isValid() const override { return m_view && row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        const ItemPtr item = m_view ? m_view->itemAtRow(row()) : nullptr;
        // Only the Name text is answered, and only while the card's item can still be found.
        if (!item || t != QAccessible::Name)
            return {};
        return CardGridAccessibility::cardName(*item);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const int r = row();
        if (!m_view || r < 0)
            return {};
        // cardViewportRect already has the scroll applied. Accessibility wants screen coordinates,
        // so the top-left is mapped to global and the size is kept.
        const QRect inView = m_view->cardViewportRect(r);
        return QRect(m_view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int r = row();
        if (!m_view || r < 0) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = m_view->isCardSelected(r);
        // A card scrolled wholly out of the viewport is marked both offscreen and invisible, since
        // the view paints only the rows that meet the visible area.
        if (!m_view->viewport()->rect().intersects(m_view->cardViewportRect(r))) {
            s.offscreen = true;
            s.invisible = true;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // The single action goes through pressCard, which moves the anchor and emits cardClicked
        // with no modifiers, as a plain click does.
        if (name == pressAction() && m_view)
            m_view->pressCard(row());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<CardGridView> m_view;
    QUuid m_id;
};

// The grid: a list whose children are the cards in grid order.
class GridAccessible final : public QAccessibleWidget
{
public:
    explicit GridAccessible(CardGridView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }

    ~GridAccessible() override
    {
        // The hash holds registered ids, not pointers, so each interface is deleted through Qt's
        // accessibility cache.
        for (QAccessible::Id id : std::as_const(m_cards))
            QAccessible::deleteAccessibleInterface(id);
    }

    CardGridView* view() const { return static_cast<CardGridView*>(widget()); }

    int childCount() const override { return view()->cardCount(); }

    QAccessibleInterface* child(int index) const override
    {
        const ItemPtr item = view()->itemAtRow(index);
        if (!item)
            return nullptr;
        // Asking twice for the same item returns the same registered interface, so a screen reader
        // keeps its place on a card after the grid re-sorts.
        if (const auto found = m_cards.constFind(item->id()); found != m_cards.cend())
            return QAccessible::accessibleInterface(*found);
        auto* card = new CardAccessible(view(), item->id());
        m_cards.insert(item->id(), QAccessible::registerAccessibleInterface(card));
        return card;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
            // Only cards this grid made can match. The answer is the card's current row, which is
            // -1 if its item has left the model.
            if (QAccessible::accessibleInterface(it.value()) == child)
                return static_cast<const CardAccessible*>(child)->row();
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt passes screen coordinates; rowAt wants viewport coordinates and adds the scroll
        // offset itself.
        const QPoint inView = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const int row = view()->rowAt(inView);
        return row >= 0 ? child(row) : nullptr;
    }

private:
    // Mutable because child(), though const, creates and caches interfaces on demand.
    mutable QHash<QUuid, QAccessible::Id> m_cards;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("CardGridView") && object && object->isWidgetType())
        return new GridAccessible(static_cast<CardGridView*>(object));
    return nullptr;
}

} // namespace

namespace CardGridAccessibility {

void install()
{
    // The function-local static runs the lambda once, so the factory is installed once however
    // many grids call install().
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString cardName(const Item& item)
{
    // Read in the order the card shows them: title, pin mark, kind.
    QString name = item.displayTitle() + QStringLiteral(", ");
    if (item.isPinned())
        name += QStringLiteral("Pinned, ");
    return name + title(item.kind());
}

} // namespace CardGridAccessibility
