#pragma once

#include <functional>
#include <map>

#include <QMainWindow>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/window_activation.h"

// Makes the Library and Settings windows once each, keeps them for the life of the process
// and follows which of them are visible.
class AppWindows final : public QObject
{
    Q_OBJECT

public:
    // Without a Dock the policy is only a state: "regular" while the person works in one of
    // our ordinary windows, "accessory" when only the tray icon and the popup are in use.
    enum class ActivationPolicy { accessory, regular };
    Q_ENUM(ActivationPolicy)

    using ContentFactory = std::function<QWidget*()>;

    explicit AppWindows(QObject* parent = nullptr);
    ~AppWindows() override;

    // The window for `key`, made on first use with the content built only then (the window
    // takes ownership); then the policy turns regular and the window comes to the front.
    // `resizable` picks the Library form (980 × 620, resizable) or the Settings form
    // (420 × 300, fixed). The frame is kept under "Tovra.<key>" in the settings. `activation`
    // is the user action that asked for the window, when it came from outside.
    QMainWindow* show(const QString& key, const QString& title, bool resizable, const ContentFactory& content,
                      const UserActivation& activation = {});

    // Any registered window shown and not minimized.
    bool hasVisibleWindow() const;
    QMainWindow* window(const QString& key) const;
    int windowCount() const { return int(m_windows.size()); }

    ActivationPolicy activationPolicy() const { return m_policy; }

    // The application menu: shown as the Library window's menu bar; its shortcuts work in every
    // registered window. Takes ownership; set once.
    void setMainMenu(QMenuBar* menuBar);
    QMenuBar* mainMenu() const { return m_mainMenu; }

    // A registered window is closing; called by the window itself.
    void windowWillClose(QWidget* window);

Q_SIGNALS:
    void activationPolicyChanged(ActivationPolicy policy);

private:
    QMainWindow* makeWindow(const QString& key, const QString& title, bool resizable, QWidget* content);
    void attachMenu(QMainWindow* window, bool resizable);
    void setActivationPolicy(ActivationPolicy policy);

    std::map<QString, QPointer<QMainWindow>> m_windows;
    QPointer<QMenuBar> m_mainMenu;
    ActivationPolicy m_policy = ActivationPolicy::accessory;
};
