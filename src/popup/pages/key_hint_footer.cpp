/*
 * Lays out a fixed 40 px bar: the hint views sit in an inner row at the left, and a stretch pushes
 * the optional trailing widget to the right end.
 */
#include "popup/pages/key_hint_footer.h"

#include <QHBoxLayout>

#include "ui/look.h"

KeyHintFooter::KeyHintFooter(QWidget* parent, QWidget* trailing) : QWidget(parent)
{
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(14);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(14);
    row->addLayout(m_row);
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing);
}

void KeyHintFooter::setHints(const QList<PageHint>& hints)
{
    // hints() rebuilds the list from the views' key() and action(), so an unchanged list keeps the
    // existing views.
    if (hints == this->hints())
        return;
    qDeleteAll(m_views);
    m_views.clear();
    for (const PageHint& hint : hints) {
        auto* view = new KeyHint(hint.key, hint.caption, this);
        m_row->addWidget(view);
        m_views.append(view);
    }
}

QList<PageHint> KeyHintFooter::hints() const
{
    QList<PageHint> result;
    for (const KeyHint* view : m_views)
        result.append({view->key(), view->action()});
    return result;
}
