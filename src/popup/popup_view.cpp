#include "popup/popup_view.h"

#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

#include "popup/pages/item_form_view.h"
#include "popup/pages/item_list_view.h"
#include "popup/pages/note_editor_view.h"
#include "popup/model/popup_model.h"
#include "ui/look.h"

namespace {

constexpr qreal kHiddenScale = 0.96;
constexpr int kSpringDurationMs = 520; // long enough for the spring to settle
constexpr int kExitDurationMs = 150;

// Step response of a damped spring with a 0.26 s response and 0.8 damping, over the
// animation's normalised time.
qreal springCurve(qreal t)
{
    const qreal seconds = t * kSpringDurationMs / 1000.0;
    const qreal omega = 2 * M_PI / 0.26;
    const qreal zeta = 0.8;
    const qreal omegaD = omega * std::sqrt(1 - zeta * zeta);
    const qreal decay = std::exp(-zeta * omega * seconds);
    return 1 - decay * (std::cos(omegaD * seconds) + zeta * omega / omegaD * std::sin(omegaD * seconds));
}

} // namespace

PopupView::PopupView(PopupModel& model, QSize cardSize, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_cardSize(cardSize)
{
    setObjectName(QStringLiteral("PopupView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_card = new GlassCard(26, this);
    m_card->setShadow(false);
    m_stack = new QStackedLayout(m_card);
    m_stack->setContentsMargins(0, 0, 0, 0);
    auto* listPage = new ItemListView(m_model, m_card);
    m_listPage = listPage;
    m_stack->addWidget(m_listPage);
    // Rows that arrive while the card springs in show at once, not once it has settled: the
    // picture of the card is taken again.
    connect(listPage, &ItemListView::contentChanged, this, [this] {
        if (!m_snapshot.isNull() && !m_regrabQueued) {
            m_regrabQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_regrabQueued = false;
                // Drawn hidden: showing the card for the picture would take the keyboard focus
                // out of it while the popup is on screen.
                if (!m_snapshot.isNull()) {
                    m_snapshot = m_card->grab();
                    update();
                }
            });
        }
    });

    m_animation = new QVariantAnimation(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { setProgress(m_animation->endValue().toReal()); });

    connect(&m_model, &PopupModel::modeChanged, this, &PopupView::showPageForMode);
    connect(&Look::CompositorState::instance(), &Look::CompositorState::changed, this, [this] {
        if (isVisible())
            followCompositor();
    });
    showPageForMode();
    layoutCard();
}

PopupView::~PopupView() = default;

QWidget* PopupView::card() const { return m_card; }

void PopupView::showPageForMode()
{
    const int mode = int(m_model.mode());
    if (mode == m_pageMode)
        return;
    m_pageMode = mode;
    // A fresh show switches without animation; moves between pages fade, and the form and the
    // editor also slide in from and out to the trailing edge.
    const int durationMs = m_model.animationMs();
    const bool animate = durationMs > 0 && isVisible() && m_page && m_snapshot.isNull();
    QPixmap before;
    QRect area;
    const bool leavingSide = m_page && m_page != m_listPage;
    if (animate) {
        before = m_page->grab();
        area = m_page->geometry();
    }
    // Form and editor start with fresh view state every time their page is entered.
    if (m_page && m_page != m_listPage) {
        m_stack->removeWidget(m_page);
        m_page->deleteLater();
    }
    switch (m_model.mode()) {
    case PopupModel::Mode::list:
        m_page = m_listPage;
        break;
    case PopupModel::Mode::form:
        m_page = new ItemFormView(m_model, m_card);
        m_stack->addWidget(m_page);
        break;
    case PopupModel::Mode::editor:
        m_page = new NoteEditorView(m_model, m_card);
        m_stack->addWidget(m_page);
        break;
    }
    m_stack->setCurrentWidget(m_page);
    if (animate)
        runPageTransition(before, area, leavingSide, m_page != m_listPage, durationMs);
}

void PopupView::runPageTransition(const QPixmap& before, const QRect& area, bool leavingSide, bool enteringSide,
                                  int durationMs)
{
    auto* outgoing = new QLabel(m_card);
    outgoing->setAttribute(Qt::WA_TransparentForMouseEvents);
    outgoing->setPixmap(before);
    outgoing->setGeometry(area);
    auto* fadeOut = new QGraphicsOpacityEffect(outgoing);
    outgoing->setGraphicsEffect(fadeOut);
    outgoing->show();
    outgoing->raise();

    QPointer<QWidget> incoming(m_page);
    auto* fadeIn = new QGraphicsOpacityEffect(m_page);
    fadeIn->setOpacity(0);
    m_page->setGraphicsEffect(fadeIn);

    auto* animation = new QVariantAnimation(outgoing);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, outgoing,
            [=](const QVariant& value) {
                const qreal t = value.toReal();
                fadeOut->setOpacity(1 - t);
                if (leavingSide)
                    outgoing->move(area.x() + int(t * area.width()), area.y());
                if (incoming && incoming->graphicsEffect() == fadeIn) {
                    fadeIn->setOpacity(t);
                    if (enteringSide)
                        incoming->move(area.x() + int((1 - t) * area.width()), area.y());
                }
            });
    connect(animation, &QVariantAnimation::finished, outgoing, [=] {
        if (incoming && incoming->graphicsEffect() == fadeIn) {
            incoming->setGraphicsEffect(nullptr);
            incoming->setGeometry(area);
        }
        outgoing->deleteLater();
    });
    animation->start();
}

void PopupView::setPresentedImmediately(bool presented)
{
    m_animation->stop();
    setProgress(presented ? 1.0 : 0.0);
}

void PopupView::animateIn()
{
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kSpringDurationMs);
    QEasingCurve curve;
    curve.setCustomType(springCurve);
    m_animation->setEasingCurve(curve);
    m_animation->start();
}

void PopupView::animateOut()
{
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(kExitDurationMs);
    m_animation->setEasingCurve(QEasingCurve::InQuad);
    m_animation->start();
}

void PopupView::setProgress(qreal progress)
{
    const bool wasSettled = qFuzzyCompare(m_progress, 1.0);
    m_progress = progress;
    const bool settled = qFuzzyCompare(m_progress, 1.0);
    if (settled) {
        // In place: the live card draws itself.
        m_snapshot = QPixmap();
        m_card->show();
    } else {
        // While moving, a picture of the card is scaled and faded; widgets can't be scaled.
        if (wasSettled || m_snapshot.isNull()) {
            m_card->show();
            layOutUnshownCard();
            m_snapshot = m_card->grab();
        }
        m_card->hide();
    }
    update();
}

void PopupView::layOutUnshownCard()
{
    // Layouts act once their widgets are shown: before the first show a picture of the card
    // would be blank. Parents come before their children here.
    if (m_card->isVisible())
        return;
    if (m_card->layout())
        m_card->layout()->activate();
    for (QWidget* child : m_card->findChildren<QWidget*>()) {
        if (child->layout())
            child->layout()->activate();
    }
}

QRect PopupView::cardArea() const
{
    const QPoint topLeft((width() - m_cardSize.width()) / 2, (height() - m_cardSize.height()) / 2);
    return QRect(topLeft, m_cardSize);
}

void PopupView::layoutCard()
{
    // The shadow is drawn by the card itself, in margins around its own rectangle.
    const QMargins room = m_card->hasShadow() ? GlassCard::shadowMargins() : QMargins();
    m_card->setGeometry(cardArea().marginsAdded(room));
}

void PopupView::resizeEvent(QResizeEvent*)
{
    layoutCard();
}

void PopupView::showEvent(QShowEvent*)
{
    followCompositor();
}

void PopupView::followCompositor()
{
    // Without a compositor the window can't be see-through: shape it to the card instead, so
    // the margin shows what lies beneath and a click there goes to it (and hides the popup).
    const bool translucent = Look::isBlended(this);
    if (translucent)
        window()->clearMask();
    else
        window()->setMask(QRegion(Look::roundedPath(QRectF(cardArea()), 26).toFillPolygon().toPolygon()));
    // Only a blending window can show a soft shadow; a shaped one would cut it off.
    if (m_card->hasShadow() != translucent) {
        m_card->setShadow(translucent);
        layoutCard();
        m_snapshot = QPixmap();
        if (m_progress < 1.0)
            m_snapshot = m_card->grab();
    }
    update();
}

void PopupView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The window has an alpha channel whether or not a compositor blends it; unblended, what
    // the shape leaves of it must be opaque, or the card's soft edge and its fading show black.
    if (!Look::isBlended(this))
        painter.fillRect(cardArea(), VisualEffectBackground::backdrop(false));
    // Also while the spring overshoots: the card itself is hidden until it has settled.
    if (m_snapshot.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal clamped = std::clamp(m_progress, 0.0, 1.2);
    const qreal scale = kHiddenScale + (1 - kHiddenScale) * clamped;
    painter.setOpacity(std::clamp(m_progress, 0.0, 1.0));
    // Scaled about the card's own centre; the picture may hold the shadow's margins as well.
    const QPointF centre = QRectF(cardArea()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    const QSizeF size = QSizeF(m_snapshot.size()) / m_snapshot.devicePixelRatio();
    painter.drawPixmap(QRectF(QPointF(m_card->geometry().topLeft()) - centre, size), m_snapshot,
                       QRectF(m_snapshot.rect()));
}

void PopupView::mousePressEvent(QMouseEvent* event)
{
    // Only the transparent margin reaches here: the card takes its own clicks.
    if (!cardArea().contains(event->position().toPoint()))
        m_model.requestClose();
    event->accept();
}
