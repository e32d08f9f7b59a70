#include "app/app_delegate.h"

#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QScopedValueRollback>
#include <QPointer>
#include <QTimer>

#include "settings/model/hot_key.h"
#include "settings/login_item.h"
#include "app/main_menu.h"
#include "settings/settings_view.h"
#include "app/status_item_controller.h"
#include "platform/status_icon.h"
#include "library/clipboard_import.h"
#include "library/library.h"
#include "library_window/library_view.h"
#include "platform/clock.h"
#include "platform/global_shortcuts.h"
#include "platform/log.h"
#include "platform/pasteboard.h"
#include "platform/x11/x11_clipboard_reader.h"
#include "platform/x11/xembed_tray_icon.h"
#include "popup/popup_controller.h"
#include "popup/model/downloader.h"
#include "popup/model/popup_model.h"

namespace {

const QString kShowPopup = QStringLiteral("--show-popup");
const QString kShowLibrary = QStringLiteral("--show-library");
// A toggle this soon after a hide is the same click or key press that hid the popup.
constexpr Timestamp kReopenGuard = 250'000;
// How long a tray host may take to appear after Tovra starts with the session.
constexpr int kTrayWait = 5000;
// Dropped files still being added after this long have their progress shown, at most this often.
constexpr int kImportProgressDelayMs = 300;
constexpr Timestamp kImportProgressStep = 250'000;

QString importProgressText(qsizetype stored, qsizetype total)
{
    return QStringLiteral("Adding files… %1 of %2").arg(stored).arg(total);
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
    showAlert = [](const QString& message, const QString& informativeText) {
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(message);
        box.setText(message);
        box.setInformativeText(informativeText);
        box.exec();
    };
    askAboutUnsavedChanges = [](const QString& message, const QString& informativeText) {
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(message);
        box.setText(message);
        box.setInformativeText(informativeText);
        QPushButton* retry = box.addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
        QPushButton* quit = box.addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(retry);
        box.exec();
        if (box.clickedButton() == retry)
            return UnsavedChoice::tryAgain;
        return box.clickedButton() == quit ? UnsavedChoice::quitAnyway : UnsavedChoice::stay;
    };
}

AppDelegate::~AppDelegate()
{
    unregisterHotKeys();
}

void AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    Downloader::removeLeftovers();
    m_library = openLibrary();
    // Reading the items can still fail after the store opened: said as an open failure is.
    // Not inside whatever operation waited for the items.
    connect(m_library.get(), &Library::openFailed, this, &AppDelegate::reportOpenFailure, Qt::QueuedConnection);
    reportLibraryState();
    qApp->installEventFilter(this);

    m_popup = std::make_unique<PopupController>(*m_library, m_settings.popupShortcut().label);
    QPointer<AppDelegate> self(this);
    m_popup->hasOtherWindows = [self] { return self && self->m_windows.hasVisibleWindow(); };

    m_settings.onShortcutsChanged = [self] {
        if (self)
            self->registerHotKeys();
    };
    m_settings.onRecordingChanged = [self](bool recording) {
        if (!self)
            return;
        if (recording)
            self->unregisterHotKeys();
        else
            self->registerHotKeys();
    };
    registerHotKeys();

    StatusItemController::Actions actions;
    actions.togglePopup = [self] { if (self) self->togglePopup(); };
    actions.showPopup = [self] { if (self) self->showPopup(); };
    actions.newItem = [self] { if (self) self->newItem(); };
    actions.newNote = [self] { if (self) self->newNote(); };
    actions.addFromClipboard = [self] { if (self) self->addFromClipboard(); };
    actions.addFiles = [self](const QList<QUrl>& files) { if (self) self->addFiles(files); };
    actions.openLibrary = [self] { if (self) self->openLibraryWindow(); };
    actions.openSettings = [self] { if (self) self->openSettingsWindow(); };
    m_statusItem = std::make_unique<StatusItemController>(m_settings, std::move(actions));
    // Without a tray Tovra is invisible until the hot key is pressed: say how to reach it.
    QTimer::singleShot(kTrayWait, this, [this] {
        if (QGuiApplication::platformName() == QLatin1String("offscreen") || XEmbedTrayIcon::trayAvailable()
            || QSystemTrayIcon::isSystemTrayAvailable())
            return;
        tovraLog(StatusItemController::noTrayText(m_settings.popupShortcut().label, m_settings.popupAvailable()));
    });

    m_windows.setMainMenu(tovraMainMenu(
        this, [self] { if (self) self->openLibraryWindow(); }, [self] { if (self) self->openSettingsWindow(); }));

    LoginItem::offerOnFirstRun(m_settings.popupShortcut());

    if (arguments.contains(kShowPopup))
        showPopup();
    if (arguments.contains(kShowLibrary))
        openLibraryWindow();
    // Once start-up is done, not before: the hot key and the tray come first.
    QTimer::singleShot(0, m_popup.get(), [popup = m_popup.get()] { popup->preparePanel(); });

    m_launched = true;
    for (const auto& [laterArguments, token] : std::exchange(m_launchesDuringStartUp, {}))
        applicationShouldHandleReopen(laterArguments, token);
}

void AppDelegate::applicationWillTerminate()
{
    if (m_popup)
        m_popup->model().commitPending();
    if (m_library && !m_library->retrySave())
        tovraLog(QStringLiteral("Tovra: quit with unsaved changes: ") + m_library->saveError());
}

bool AppDelegate::applicationShouldTerminate()
{
    if (m_askingToQuit)
        return false; // a second quit while the question is open
    const QScopedValueRollback<bool> asking(m_askingToQuit, true);
    if (m_popup)
        m_popup->model().commitPending();
    while (m_library && !m_library->retrySave()) {
        const UnsavedChoice choice = askAboutUnsavedChanges(
            QStringLiteral("Tovra couldn't save your latest changes"),
            m_library->saveError() + QStringLiteral("\n\nIf you quit now, these changes are lost."));
        if (choice == UnsavedChoice::quitAnyway)
            return true;
        if (choice == UnsavedChoice::stay)
            return false;
    }
    return true;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Every quit from the menus arrives here first; signals end the loop directly.
    if (watched == qApp && event->type() == QEvent::Quit && !applicationShouldTerminate()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::applicationShouldHandleReopen(const QStringList& arguments, const QString& activationToken)
{
    // A launch handed over while start-up still runs (inside one of its alerts, or before it
    // began) would find no library or popup yet: it waits for start-up to finish.
    if (!m_launched) {
        m_launchesDuringStartUp.emplace_back(arguments, activationToken);
        return;
    }
    const UserActivation activation{0, activationToken};
    // `tovra --show-popup` is what a desktop's own shortcut runs where there are no X11 hot
    // keys: it acts as the popup hot key does.
    if (arguments.contains(kShowPopup)) {
        togglePopup(activation);
        if (arguments.contains(kShowLibrary))
            openLibraryWindow(activation);
        return;
    }
    openLibraryWindow(activation);
}

std::unique_ptr<Library> AppDelegate::openLibrary()
{
    try {
        if (m_libraryOpening) {
            std::unique_ptr<Library::Opening> opening = std::move(m_libraryOpening);
            opening->waitForStore();
            return Library::whileOpening(std::move(opening));
        }
        return std::make_unique<Library>(false);
    } catch (const StoreOpenError& error) {
        reportOpenFailure(error.description());
        return std::make_unique<Library>(true);
    }
}

void AppDelegate::reportOpenFailure(const QString& description)
{
    tovraLog(QStringLiteral("Tovra: could not open library: ") + description);
    showAlert(QStringLiteral("Tovra couldn't open its library"),
              QStringLiteral("Items added now won't be saved after you quit. (") + description + QStringLiteral(")"));
}

void AppDelegate::reportLibraryState()
{
    if (m_library->isFromNewerVersion()) {
        tovraLog(QStringLiteral("Tovra: library was made by a newer Tovra, opened read-only: ")
                 + Library::defaultStoreFolder());
        showAlert(QStringLiteral("Tovra's library was made by a newer Tovra"),
                  QStringLiteral("Your items are shown, but nothing can be added or changed, so that the library in “")
                      + Library::defaultStoreFolder()
                      + QStringLiteral("” stays as the newer Tovra left it. Use that newer Tovra to change it."));
    } else if (m_library->isReadOnly()) {
        tovraLog(QStringLiteral("Tovra: library is read-only: ") + Library::defaultStoreFolder());
        showAlert(QStringLiteral("Tovra's library is read-only"),
                  QStringLiteral("Your items are shown, but nothing can be added or changed until “")
                      + Library::defaultStoreFolder() + QStringLiteral("” can be written to."));
    }
    // Known once the items are in; said on the event loop, not inside an operation that waited.
    if (m_library->isLoading())
        connect(m_library.get(), &Library::loaded, this, &AppDelegate::reportUnlistedFiles,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    else
        reportUnlistedFiles();
}

void AppDelegate::reportUnlistedFiles()
{
    const qsizetype unlisted = m_library->unlistedFiles().size();
    if (unlisted > 0) {
        showAlert(QStringLiteral("Tovra kept stored files that its library doesn't list"),
                  (unlisted == 1 ? QStringLiteral("1 stored file isn't")
                                 : QString::number(unlisted) + QStringLiteral(" stored files aren't"))
                      + QStringLiteral(" in the library, perhaps because the library file was emptied or replaced. "
                                       "Tovra left the files untouched in “")
                      + m_library->storedFilesFolder() + QStringLiteral("”."));
    }
}

void AppDelegate::registerHotKeys()
{
    unregisterHotKeys();
    QPointer<AppDelegate> self(this);
    // The key press's time goes with the popup, so strict window managers let it take the keys.
    m_hotKey = std::make_unique<HotKey>(m_settings.popupShortcut(), [self] {
        if (self)
            self->togglePopup(UserActivation{GlobalShortcuts::current().lastEventTime(), {}});
    });
    m_quickNoteHotKey = std::make_unique<HotKey>(m_settings.quickNoteShortcut(), [self] {
        if (self)
            self->newNote(UserActivation{GlobalShortcuts::current().lastEventTime(), {}});
    });
    m_settings.setPopupAvailable(m_hotKey->isRegistered());
    m_settings.setQuickNoteAvailable(m_quickNoteHotKey->isRegistered());
}

void AppDelegate::unregisterHotKeys()
{
    if (m_hotKey)
        m_hotKey->unregister();
    if (m_quickNoteHotKey)
        m_quickNoteHotKey->unregister();
    m_hotKey.reset();
    m_quickNoteHotKey.reset();
}

void AppDelegate::togglePopup(const UserActivation& activation)
{
    if (!m_popup)
        return;
    if (m_popup->isVisible()) {
        m_popup->hide();
        return;
    }
    if (m_popup->lastHidden() < Clock::current().now() - kReopenGuard)
        m_popup->show(std::nullopt, activation);
}

void AppDelegate::showPopup()
{
    if (m_popup)
        m_popup->show(std::nullopt);
}

void AppDelegate::newItem()
{
    if (!m_popup)
        return;
    m_popup->show(std::nullopt);
    m_popup->model().startNewItem();
}

void AppDelegate::newNote(const UserActivation& activation)
{
    if (!m_popup)
        return;
    m_popup->show(std::nullopt, activation);
    m_popup->model().startNewNote();
}

void AppDelegate::addFromClipboard()
{
    if (!m_library || !m_popup)
        return;
    if (!m_clipboardImport)
        m_clipboardImport = std::make_unique<ClipboardImport>(*m_library);
    // Another program owns the clipboard: read on a connection of our own, off the UI thread.
    ClipboardImport::Reader reader = X11ClipboardReader::canRead()
                                         ? ClipboardImport::Reader(&X11ClipboardReader::read)
                                         : ClipboardImport::snapshotOf(Pasteboard::general());
    const bool started = m_clipboardImport->start(std::move(reader), [this](const ClipboardImport::Outcome& outcome) {
        if (!m_popup)
            return;
        if (outcome.error)
            showPopupNotice(*outcome.error);
        else
            m_popup->show(outcome.added.empty() ? std::nullopt : std::optional<QUuid>(outcome.added.back()->id()));
    });
    // One read at a time; a second would add the same contents twice.
    if (!started) {
        m_popup->show(std::nullopt);
        m_popup->model().showNotice(QString::fromUtf8(ClipboardImport::kStillReading));
    }
}

void AppDelegate::addFiles(const QList<QUrl>& files)
{
    if (!m_library || !m_popup || files.isEmpty())
        return;
    struct Progress
    {
        qsizetype stored = 0;
        bool done = false;
        bool shown = false;
        Timestamp said = 0;
    };
    const auto state = std::make_shared<Progress>();
    const qsizetype total = files.size();
    QPointer<AppDelegate> self(this);
    // A quick import just shows its result; a longer one shows the popup with its progress meanwhile.
    Clock::current().schedule(kImportProgressDelayMs, this, [this, state, total] {
        if (state->done)
            return;
        state->shown = true;
        state->said = Clock::current().now();
        showPopupNotice(importProgressText(state->stored, total));
    });
    m_library->importFiles(
        files,
        [self, state](qsizetype stored, qsizetype total) {
            state->stored = stored;
            const Timestamp now = Clock::current().now();
            if (!self || !state->shown || now - state->said < kImportProgressStep)
                return;
            state->said = now;
            self->m_popup->model().showNotice(importProgressText(stored, total));
        },
        [self, state](const Library::ImportResult& result) {
            state->done = true;
            if (!self)
                return;
            if (result.error) {
                self->showPopupNotice(result.error->description());
                return;
            }
            PopupController& popup = *self->m_popup;
            const std::optional<QUuid> last =
                result.added.empty() ? std::nullopt : std::optional<QUuid>(result.added.back()->id());
            // Someone who went on to write in the popup meanwhile keeps the page they are on.
            if (!popup.isVisible() || popup.model().mode() == PopupMode::list)
                popup.show(last);
            // A save that failed ended the import; its own notice says so.
            if (state->shown && self->m_library->saveError().isEmpty())
                self->showPopupNotice(result.added.size() == 1
                                          ? QStringLiteral("Added 1 file.")
                                          : QStringLiteral("Added %1 files.").arg(result.added.size()));
        });
}

void AppDelegate::showPopupNotice(const QString& message)
{
    m_popup->show(std::nullopt);
    // A popup that appears repeats what could not be saved; this notice (a file that could not be
    // added, in its own words) is said after that, so it is the last thing shown.
    PopupController* popup = m_popup.get();
    Clock::current().schedule(0, popup, [popup, message] { popup->model().showNotice(message); });
}

void AppDelegate::openLibraryWindow(const UserActivation& activation)
{
    if (m_popup)
        m_popup->hide();
    Library* library = m_library.get();
    // The window lists every item from the start.
    if (library)
        library->waitUntilLoaded();
    m_windows.show(QStringLiteral("library"), QStringLiteral("Tovra"), true,
                   [library] { return new LibraryView(*library); }, activation);
}

void AppDelegate::openSettingsWindow()
{
    if (m_popup)
        m_popup->hide();
    AppSettings* settings = &m_settings;
    m_windows.show(QStringLiteral("settings"), QStringLiteral("Tovra Settings"), false,
                   [settings] { return new SettingsView(*settings, LoginItem::isEnabled()); });
}
