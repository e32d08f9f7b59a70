#pragma once

#include <QAbstractButton>

// An on/off switch with its label on the left and the switch at the right edge, in the dark
// look: a capsule track (accent when on) and a round knob. Checkable; space and click toggle it.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The track's rectangle inside the widget (the knob sits in it).
    QRect trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
