#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include "settings/model/app_settings.h"
#include "app/app_windows.h"
#include "library/item.h"
#include "library/library.h"
#include "platform/window_activation.h"

class ClipboardImport;
class HotKey;
class Library;
class PopupController;
class StatusItemController;

// Owns every long-lived object and wires them together; runs on the main thread only.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence, once the event loop runs.
    void applicationDidFinishLaunching(const QStringList& arguments);
    // The store as it is being read ahead of start-up (the default store folder); start-up takes
    // it instead of opening the store itself, and its items arrive after the hot keys and the tray.
    void setLibraryOpening(std::unique_ptr<Library::Opening> opening) { m_libraryOpening = std::move(opening); }
    // Commits whatever the popup is editing; runs on every orderly quit (menu, signal, session end).
    // Changes a failed save left pending get one more try; a failure is logged.
    void applicationWillTerminate();
    // Asked before a quit from the menus: commits and saves; when saving still fails, the person
    // chooses to try again, quit anyway or stay. True to quit.
    bool applicationShouldTerminate();
    // Tovra was launched again while running: with --show-popup the popup is toggled as by its
    // hot key (and the Library opens only with --show-library too); otherwise the Library opens.
    // The launcher's token of that launch, when it gave one, goes with the window raised.
    // A launch that arrives before start-up has finished is acted on once it has.
    void applicationShouldHandleReopen(const QStringList& arguments, const QString& activationToken = QString());

    // `activation` is the user action behind the call, when it came from outside (a hot key,
    // a later launch); without one the window is raised as any other.
    void openLibraryWindow(const UserActivation& activation = {});
    void openSettingsWindow();

    // The status item's actions, also used by the hot keys.
    void togglePopup(const UserActivation& activation = {});
    void showPopup();
    void newItem();
    void newNote(const UserActivation& activation = {});
    // Reads the clipboard and converts its rich text off the UI thread, then adds and shows the
    // new items (later, on the event loop); or says why not: too slow an owner, a read running.
    void addFromClipboard();
    // Adds the files in the background, their progress in the popup while it lasts; then shows
    // the popup with the last one, or with the error of the file that stopped it.
    void addFiles(const QList<QUrl>& files);

    Library* library() const { return m_library.get(); }
    PopupController* popup() const { return m_popup.get(); }
    AppSettings& settings() { return m_settings; }
    AppWindows& windows() { return m_windows; }
    StatusItemController* statusItem() const { return m_statusItem.get(); }

    // The alert shown when the store cannot be opened; replaceable so tests don't block.
    std::function<void(const QString& message, const QString& informativeText)> showAlert;

    enum class UnsavedChoice { tryAgain, quitAnyway, stay };
    // The question asked when changes can't be saved at quit; replaceable so tests don't block.
    std::function<UnsavedChoice(const QString& message, const QString& informativeText)> askAboutUnsavedChanges;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Library> openLibrary();
    void reportLibraryState();
    void reportUnlistedFiles();
    void reportOpenFailure(const QString& description);
    void registerHotKeys();
    void unregisterHotKeys();
    // Shows the popup, if hidden, with `message` as its notice once it has appeared.
    void showPopupNotice(const QString& message);

    AppSettings m_settings;
    AppWindows m_windows;
    std::unique_ptr<Library::Opening> m_libraryOpening;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<PopupController> m_popup;
    std::unique_ptr<StatusItemController> m_statusItem;
    std::unique_ptr<HotKey> m_hotKey;
    std::unique_ptr<HotKey> m_quickNoteHotKey;
    bool m_launched = false; // start-up has finished
    std::vector<std::pair<QStringList, QString>> m_launchesDuringStartUp;
    bool m_askingToQuit = false;
    std::unique_ptr<ClipboardImport> m_clipboardImport; // made on first use
};
