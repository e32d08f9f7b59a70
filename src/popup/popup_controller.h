#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QUrl>
#include <QUuid>

#include "library/item.h"
#include "platform/clock.h"
#include "platform/window_activation.h"

class Library;
class PopupModel;
class PopupPanel;
class PopupView;
class PreviewWindow;
class QScreen;

// Where the panel goes: centred in `visibleFrame`, halves rounded away from zero.
QPoint centredOrigin(const QRectF& visibleFrame, const QSizeF& panelSize);
// The first screen whose full frame holds `pointer`, else the primary screen (may be null).
QScreen* screenForPointer(const QPoint& pointer);

// The window side of the popup: shows the floating panel centred on the pointer's screen,
// animates the card, routes keys to the model, hides when the panel loses activation, runs
// the file chooser and toggles the preview of file items.
class PopupController final : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize kPanelSize{536, 656};
    static constexpr QSize kCardSize{440, 560};
    static constexpr int kCardCornerRadius = 26;
    static constexpr int kOrderOutDelayMs = 160;

    PopupController(Library& library, const QString& shortcutLabel, QObject* parent = nullptr);
    ~PopupController() override;

    // `activation` is the user action behind a show that came from outside (the hot key, a later
    // launch); it goes with the panel's activation.
    void show(const std::optional<QUuid>& selecting = std::nullopt, const UserActivation& activation = {});
    void hide();

    PopupModel& model() const { return *m_model; }
    bool isVisible() const { return m_isVisible; }
    // Microseconds since the epoch; the distant past before the first hide.
    Timestamp lastHidden() const { return m_lastHidden; }
    qint64 transitionID() const { return m_transitionID; }
    std::optional<QUrl> previewURL() const { return m_previewURL; }
    bool isChoosingFile() const { return m_isChoosingFile; }

    // The panel, made on first use and kept.
    PopupPanel* panel();
    // Builds the panel and its window ahead of the first show, so the first hot key press shows
    // the popup as fast as later ones and the keys typed right after it reach the search field.
    void preparePanel();
    bool hasPanel() const { return m_panel != nullptr; }
    PreviewWindow* previewWindow() const;

    // Answers whether a Library or Settings window is visible; set by the owner.
    std::function<bool()> hasOtherWindows = [] { return false; };
    // Runs the file chooser; replaceable so tests need no dialog.
    std::function<std::optional<QUrl>()> openPanel;

    // The panel stopped being the active window.
    void windowDidResignKey();
    void togglePreview(const ItemPtr& item);

    // True from the start of a drag on the panel's drag area until the mouse button is up again: the
    // window manager's move holds the keyboard meanwhile, which is no reason to hide.
    bool isMoving() const { return m_isMoving; }
    // True while the panel is asking for the keyboard back (after a move, a drop from another
    // program or the preview), until it has it or kFocusReturnMs have passed.
    bool isReclaimingFocus() const { return m_reclaimingFocus; }
    static constexpr int kFocusReturnMs = 1000;
    static constexpr int kMovePollMs = 30;
    // Where the file chooser opens: the folder of the last chosen file, else the home folder.
    QString fileChooserFolder() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QUrl> runOpenPanel();
    void centreOnActiveScreen();
    void activatePanel(const UserActivation& activation = {});
    void previewClosed();
    void beginMove();
    void pollMove(qint64 move);
    void reclaimFocus();

    std::unique_ptr<PopupModel> m_model;
    PopupPanel* m_panel = nullptr;
    PopupView* m_view = nullptr;
    QPointer<PreviewWindow> m_preview;
    bool m_isVisible = false;
    Timestamp m_lastHidden = std::numeric_limits<Timestamp>::min();
    qint64 m_transitionID = 0;
    std::optional<QUrl> m_previewURL;
    bool m_isChoosingFile = false;
    bool m_hiding = false;
    bool m_isMoving = false;
    qint64 m_moveID = 0;
    bool m_reclaimingFocus = false;
    // The panel's window has been on screen since it was last taken off.
    bool m_panelExposed = false;
    qint64 m_reclaimID = 0;
    QString m_lastFileFolder;
};
