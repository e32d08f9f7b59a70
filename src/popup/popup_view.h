#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class GlassCard;
class PopupModel;
class QStackedLayout;
class QVariantAnimation;

// The popup's root view: a transparent margin that closes the popup when clicked, and the glass
// card holding the page the model's mode chooses. The card springs in and fades out.
class PopupView final : public QWidget
{
    Q_OBJECT

public:
    PopupView(PopupModel& model, QSize cardSize, QWidget* parent = nullptr);
    ~PopupView() override;

    QWidget* card() const;
    // The card's own rectangle, centred in the view (its shadow lies around it).
    QRect cardArea() const;
    QWidget* currentPage() const { return m_page; }

    // Presentation without animation: 0 is shrunk and transparent, 1 is in place.
    void setPresentedImmediately(bool presented);
    // Spring to presented (response 0.26 s, damping 0.8).
    void animateIn();
    // Ease-in to not presented (0.15 s).
    void animateOut();
    qreal presentation() const { return m_progress; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPageForMode();
    void runPageTransition(const QPixmap& before, const QRect& area, bool leavingSide, bool enteringSide,
                           int durationMs);
    void setProgress(qreal progress);
    void layOutUnshownCard();
    void layoutCard();
    // Shape and shadow for the window as it is blended now (compositors come and go).
    void followCompositor();

    PopupModel& m_model;
    QSize m_cardSize;
    GlassCard* m_card = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_page = nullptr;
    int m_pageMode = -1;
    QVariantAnimation* m_animation = nullptr;
    qreal m_progress = 1.0;
    QPixmap m_snapshot;
    bool m_regrabQueued = false;
};
