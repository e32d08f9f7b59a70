/*
 * Draws a checkable button as a text label on the left and a pill-shaped track with a round knob
 * at the right edge; a click anywhere on the widget toggles it. sizeHint(), trackRect() and
 * paintEvent() share the same track size and gap constants, so the layout and the painting agree.
 */
#include "ui/toggle_switch.h"

#include <QPainter>

#include "ui/look.h"

namespace {

// The track is 38 × 22. After the half-pixel inset in paintEvent its height is 21, so the knob
// diameter is 21 − 2 × 2 = 17.
constexpr QSize kTrack(38, 22);
constexpr int kKnobInset = 2;
constexpr int kGap = 12;

} // namespace

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(Look::font(13));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The width fits the full label, the gap and the track side by side; the height is the taller of
// the text and the track, plus 4.
QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + kGap + kTrack.width(),
            std::max(metrics.height(), kTrack.height()) + 4};
}

QRect ToggleSwitch::trackRect() const
{
    // The track sits flush right with a 1 px margin and is centred vertically.
    return {width() - kTrack.width() - 1, (height() - kTrack.height()) / 2, kTrack.width(), kTrack.height()};
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    // The label belongs to the switch, as a check box's does.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The label stops kGap short of the track, and longer text is elided with "…".
    const QRect label(0, 0, trackRect().left() - kGap, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));

    // The half-pixel inset puts the 1 px border on pixel centres, so it draws crisp.
    const QRectF track = QRectF(trackRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Off reads as a grey track on the dark look and on a light desktop theme alike.
    QColor fill = isChecked() ? Palette::accent() : Palette::secondaryText();
    // The off track is drawn at alpha 0.45. When disabled, the alpha is halved again: 0.225 when
    // off and 0.5 when on.
    if (!isChecked())
        fill.setAlphaF(0.45);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5);
    painter.setPen(isChecked() ? Qt::NoPen : QPen(Palette::border(), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const qreal knob = track.height() - 2 * kKnobInset;
    // The knob rests 2 px inside the track's right end when checked and 2 px inside its left end
    // when not.
    const qreal x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(isEnabled() ? QColor(255, 255, 255) : Palette::secondaryText());
    painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));

    // The focus ring is 2 px wide and sits 2 px outside the track, with a matching larger radius.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::accent().lighter(140), 2));
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), track.height() / 2 + 2, track.height() / 2 + 2);
    }
}
