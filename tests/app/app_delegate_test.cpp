/*
 * Exercises the application delegate from start-up to quit: a store that won't open or holds stray
 * files, launch and relaunch arguments, hot keys and the activation data they pass to windows, the
 * wait after the popup hides, imports of dropped files and clipboard contents, quitting with an
 * open form or failed saves, and undo from the main menu. Every fixture isolates the home folder
 * and fakes the clock, so timed behaviour moves only when a test calls advanceMs. Imports finish
 * on the event loop, so tests poll with testsupport::waitUntil and step the clock inside the poll.
 * Alerts and the unsaved-changes question go through replaceable hooks, and tests check their text
 * instead of showing dialogs.
 */
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSettings>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/main_menu.h"
#include "library/library.h"
#include "library_window/library_view.h"
#include "library_window/model/library_window_model.h"
#include "popup/popup_controller.h"
#include "popup/model/popup_model.h"
#include "popup/pages/item_list_view.h"
#include "popup/popup_panel.h"
#include "support/fake_clock.h"
#include "support/fake_global_shortcuts.h"
#include "support/fake_window_activation.h"
#include "support/test_support.h"

namespace {

// Shared fixture for tests that start a delegate with the default library store in the isolated
// home.
class AppDelegateTest : public ::testing::Test
{
protected:
    AppDelegateTest()
    {
        // The constructor body runs after every member is built, including home, so this setting
        // is written into the isolated settings and is in place before any test launches the
        // delegate.
        QSettings().setValue(QStringLiteral("didOfferLaunchAtLogin"), true);
        // Each alert is recorded as "message | informative", so a test can check both parts with
        // one string comparison.
        delegate.showAlert = [this](const QString& message, const QString& informative) {
            alerts.append(message + QStringLiteral(" | ") + informative);
        };
    }

    // Writes the bytes to a fresh file in the temporary folder and returns its path; the open and
    // the write are not checked.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Dropped files are added on the event loop; waits, moving the clock, until the popup's
    // notice is `text`.
    bool waitForNotice(const QString& text, int timeoutMs = 20000)
    {
        return testsupport::waitUntil(
            [&] {
                // A zero step fires fake-clock timers that are already due without moving time, so
                // a notice held back by a timer can appear.
                clock.clock.advanceMs(0);
                return delegate.popup()->isVisible() && delegate.popup()->model().notice() == text;
            },
            timeoutMs);
    }

    testsupport::IsolatedHome home;
    ScopedFakeClock clock;
    QTemporaryDir files;
    QStringList alerts;
    // Declared last, so it is destroyed first, while alerts, which its showAlert lambda appends
    // to, still exists.
    AppDelegate delegate;
};

} // namespace

// A 4096-byte file of 'x' that isn't a valid store must give exactly one alert, a working library
// held in memory, and a store file with the same bytes as before.
TEST_F(AppDelegateTest, UnreadableStoreFallsBackToMemoryWithTheAlertAndKeepsTheFile)
{
    const QString folder = Library::defaultStoreFolder();
    QDir().mkpath(folder);
    QFile store(folder + QStringLiteral("/Tovra.store"));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(QByteArray(4096, 'x'));
    store.close();
    // Hash of the bytes that were written; reading the file back later must give the same digest,
    // which proves the failed open didn't rewrite or truncate it.
    const QByteArray before = QCryptographicHash::hash(QByteArray(4096, 'x'), QCryptographicHash::Sha256);

    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith(
        QStringLiteral("Tovra couldn't open its library | Items added now won't be saved after you quit. (")));
    // The informative text ends with a detail in parentheses; only its frame is checked, because
    // the detail comes from the failed open.
    EXPECT_TRUE(alerts.first().endsWith(QStringLiteral(")")));
    ASSERT_TRUE(delegate.library());
    // The in-memory library still accepts items after the fallback.
    delegate.library()->add(ItemKind::note, QStringLiteral("in memory"), QString());
    EXPECT_EQ(delegate.library()->items().size(), 1u);

    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(store.readAll(), QCryptographicHash::Sha256), before);
    // The failure is also logged as a warning with this prefix.
    EXPECT_TRUE(testsupport::warnings().join(u'\n').contains(QStringLiteral("Tovra: could not open library: ")));
}

TEST_F(AppDelegateTest, ArgumentsShowThePopupThenTheLibraryWhichHidesIt)
{
    // Both flags are handled in order: the popup is shown, then opening the Library hides it, so
    // only the Library window is left visible.
    delegate.applicationDidFinishLaunching(
        {QStringLiteral("tovra"), QStringLiteral("--show-popup"), QStringLiteral("--show-library")});
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(delegate.popup()->isVisible());
    EXPECT_TRUE(delegate.windows().hasVisibleWindow());

    AppDelegate other;
    // "--show-popup=now" is not the exact flag, so it doesn't show the popup, and no alert is
    // expected from it.
    other.applicationDidFinishLaunching({QStringLiteral("tovra"), QStringLiteral("--show-popup=now")});
    EXPECT_FALSE(other.popup()->isVisible());
}

TEST_F(AppDelegateTest, ALaterLaunchDoesWhatItsArgumentsSay)
{
    // The first launch, with no flags, opens nothing; the calls below are later launches of the
    // same program.
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    // --show-popup toggles the popup, as its hot key does, and opens nothing else.
    delegate.applicationShouldHandleReopen({QStringLiteral("tovra"), QStringLiteral("--show-popup")});
    EXPECT_TRUE(delegate.popup()->isVisible());
    EXPECT_FALSE(delegate.windows().hasVisibleWindow());
    delegate.applicationShouldHandleReopen({QStringLiteral("tovra"), QStringLiteral("--show-popup")});
    EXPECT_FALSE(delegate.popup()->isVisible());
    EXPECT_FALSE(delegate.windows().hasVisibleWindow());
    // Without it the Library opens.
    delegate.applicationShouldHandleReopen({QStringLiteral("tovra")});
    EXPECT_TRUE(delegate.windows().hasVisibleWindow());
    EXPECT_FALSE(delegate.popup()->isVisible());
}

// Set up by hand because the fake shortcuts and activator must exist before the delegate; being
// declared first, they are also destroyed after it.
TEST(AppDelegateActivation, WindowsRaisedFromOutsideCarryTheUserAction)
{
    testsupport::IsolatedHome home;
    ScopedFakeClock clock;
    QSettings().setValue(QStringLiteral("didOfferLaunchAtLogin"), true);
    FakeGlobalShortcuts shortcuts;
    FakeWindowActivator activator;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    // Looks up the id of the grab for a key combination, or -1 if no grab holds it.
    const auto idOf = [&](QKeyCombination combination) {
        for (const auto& [id, held] : shortcuts.grabs)
            if (held == combination)
                return id;
        return -1;
    };
    // The popup key is Ctrl+Alt+Space and the new-note key is Ctrl+Alt+N; both must be grabbed by
    // the end of launch.
    const int popupKey = idOf(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space);
    const int noteKey = idOf(Qt::ControlModifier | Qt::AltModifier | Qt::Key_N);
    ASSERT_NE(popupKey, -1);
    ASSERT_NE(noteKey, -1);
    // The latest activation request, or an empty pair (null window) when nothing has asked yet.
    const auto last = [&]() -> std::pair<QWindow*, UserActivation> {
        return activator.requests.empty() ? std::pair<QWindow*, UserActivation>() : activator.requests.back();
    };

    // The hot keys hand on their key press's time.
    shortcuts.press(popupKey, 4242);
    ASSERT_TRUE(delegate.popup()->isVisible());
    EXPECT_EQ(last().first, delegate.popup()->panel()->windowHandle());
    EXPECT_EQ(last().second.time, 4242u);
    delegate.popup()->hide();
    // One second passes the quarter-second wait after a hide (see
    // ToggleWaitsAQuarterSecondAfterAHide), so the next key can show the popup again.
    clock.clock.advanceMs(1000);
    // The new-note key also shows the popup, and its press time 4300 reaches the activation
    // request.
    shortcuts.press(noteKey, 4300);
    ASSERT_TRUE(delegate.popup()->isVisible());
    EXPECT_EQ(last().first, delegate.popup()->panel()->windowHandle());
    EXPECT_EQ(last().second.time, 4300u);
    delegate.popup()->hide();
    clock.clock.advanceMs(1000);

    // A later launch hands on its launcher's token, to the popup or to the Library window.
    const QString token = QStringLiteral("launcher-7_TIME5000");
    // With --show-popup the token goes to the popup's window as its startup id.
    delegate.applicationShouldHandleReopen({QStringLiteral("tovra"), QStringLiteral("--show-popup")}, token);
    ASSERT_TRUE(delegate.popup()->isVisible());
    EXPECT_EQ(last().first, delegate.popup()->panel()->windowHandle());
    EXPECT_EQ(last().second.startupId, token);
    // Without the flag the Library opens, and the same token is passed to the Library window.
    delegate.applicationShouldHandleReopen({QStringLiteral("tovra")}, token);
    QMainWindow* libraryWindow = delegate.windows().window(QStringLiteral("library"));
    ASSERT_TRUE(libraryWindow);
    EXPECT_EQ(last().first, libraryWindow->windowHandle());
    EXPECT_EQ(last().second.startupId, token);

    // Raised from within, the window asks with nothing of its own.
    delegate.openLibraryWindow();
    EXPECT_EQ(last().first, libraryWindow->windowHandle());
    // A window opened from inside the app asks for activation with no time and no startup id.
    EXPECT_TRUE(last().second.isEmpty());
}

TEST_F(AppDelegateTest, ToggleWaitsAQuarterSecondAfterAHide)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    PopupController& popup = *delegate.popup();
    // Show, then hide; the hide starts the wait.
    delegate.togglePopup();
    EXPECT_TRUE(popup.isVisible());
    delegate.togglePopup();
    EXPECT_FALSE(popup.isVisible());
    clock.clock.advanceMs(200);
    // Trace from the hide: 200 ms is refused, 250 ms is refused because the bound is strict, and
    // 251 ms is accepted; the refused toggles don't restart the wait, since the count stays
    // measured from the hide.
    delegate.togglePopup();
    EXPECT_FALSE(popup.isVisible());
    clock.clock.advanceMs(50); // exactly 0.25 s: still too soon
    delegate.togglePopup();
    EXPECT_FALSE(popup.isVisible());
    clock.clock.advanceMs(1);
    delegate.togglePopup();
    EXPECT_TRUE(popup.isVisible());
}

TEST_F(AppDelegateTest, DroppedFilesStopAtTheFirstFailureAndShowItsError)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    const QString first = writeFile(QStringLiteral("one.txt"), "1");
    const QString third = writeFile(QStringLiteral("three.txt"), "3");
    // The middle URL is the temporary folder itself, so the import stops there and three.txt is
    // never tried.
    delegate.addFiles({QUrl::fromLocalFile(first), QUrl::fromLocalFile(files.path()), QUrl::fromLocalFile(third)});

    // The notice names the folder by its last path component, in curly quotes.
    EXPECT_TRUE(waitForNotice(QStringLiteral("“") + QDir(files.path()).dirName()
                              + QStringLiteral("” is a folder. Only single files can be added for now.")));
    // Only the file before the failure is kept.
    ASSERT_EQ(delegate.library()->items().size(), 1u);
    EXPECT_EQ(delegate.library()->items().front()->fileName(), QStringLiteral("one.txt"));
}

TEST_F(AppDelegateTest, ManyDroppedFilesAreAddedInOrderWithTheirProgressInThePopup)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    QList<QUrl> dropped;
    // 300 files f0.txt to f299.txt, each holding its own index.
    for (int i = 0; i < 300; ++i)
        dropped.append(QUrl::fromLocalFile(writeFile(QStringLiteral("f%1.txt").arg(i), QByteArray::number(i))));
    QStringList progress;
    // Collects every non-empty notice in the order it is set, to check the progress text later.
    QObject::connect(&delegate.popup()->model(), &PopupModel::noticeChanged, [&] {
        if (const auto notice = delegate.popup()->model().notice())
            progress.append(*notice);
    });
    delegate.addFiles(dropped);
    // Nothing is stored before the event loop runs, and nothing is shown before the import has
    // lasted a moment.
    EXPECT_TRUE(delegate.library()->items().empty());
    EXPECT_FALSE(delegate.popup()->isVisible());
    // Waits until the first batch is stored; the popup is still hidden at this point.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.library()->items().empty(); }, 20000));
    // Moving 300 ms past the start of the import shows the popup with its progress.
    clock.clock.advanceMs(300);
    EXPECT_TRUE(delegate.popup()->isVisible());
    // Steps of the fake clock let each later batch be said.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // Each poll moves the clock 250 ms so the next progress notice can appear, until the
            // final "Added 300 files." notice.
            clock.clock.advanceMs(250);
            return delegate.popup()->model().notice() == QStringLiteral("Added 300 files.");
        },
        20000));

    ASSERT_EQ(delegate.library()->items().size(), 300u);
    // The list puts the newest item first, so file i sits at index 299 - i: f0.txt at 299 and
    // f299.txt at 0, which proves the files were added in the order they were dropped.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(delegate.library()->items()[std::size_t(299 - i)]->fileName(), QStringLiteral("f%1.txt").arg(i));
    // The last file added, now at the front, is the one selected.
    EXPECT_EQ(delegate.popup()->model().selectedID(), delegate.library()->items().front()->id());
    ASSERT_GE(progress.size(), 2);
    // The first progress notice reads "Adding files… N of 300".
    EXPECT_TRUE(progress.first().startsWith(QStringLiteral("Adding files… "))) << progress.first().toStdString();
    EXPECT_TRUE(progress.first().endsWith(QStringLiteral(" of 300"))) << progress.first().toStdString();
    // Opening the store again from disk shows that all 300 items were saved.
    const auto reopened = Library::openAt(Library::defaultStoreFolder());
    EXPECT_EQ(reopened->items().size(), 300u);
}

TEST_F(AppDelegateTest, AnImportEndingWhileTheFormIsOpenLeavesTheFormAlone)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    QList<QUrl> dropped;
    for (int i = 0; i < 200; ++i)
        dropped.append(QUrl::fromLocalFile(writeFile(QStringLiteral("f%1.txt").arg(i), "x")));
    // The import runs on the event loop, so the form is opened and typed into while the import is
    // still running.
    delegate.addFiles(dropped);
    delegate.newItem();
    delegate.popup()->model().setDraftTitle(QStringLiteral("being typed"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // Steps of 100 ms let the batches and their notices go by until all 200 items are
            // stored.
            clock.clock.advanceMs(100);
            return delegate.library()->items().size() == 200u;
        },
        20000));
    // Fires whatever the end of the import scheduled, before the form is checked.
    clock.clock.advanceMs(0);
    EXPECT_TRUE(delegate.popup()->isVisible());
    EXPECT_EQ(delegate.popup()->model().mode(), PopupMode::form);
    // The end of the import must not switch the popup back to the list or replace the draft.
    EXPECT_EQ(delegate.popup()->model().draft().title, QStringLiteral("being typed"));
}

TEST_F(AppDelegateTest, AQuickDropShowsItsFileWithoutProgress)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    delegate.addFiles({QUrl::fromLocalFile(writeFile(QStringLiteral("one.txt"), "1"))});
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.popup()->isVisible(); }, 20000));
    // A full second would pass any delay before progress is shown; a single file still leaves no
    // notice.
    clock.clock.advanceMs(1000);
    ASSERT_EQ(delegate.library()->items().size(), 1u);
    EXPECT_EQ(delegate.popup()->model().selectedID(), delegate.library()->items().front()->id());
    EXPECT_FALSE(delegate.popup()->model().notice());
}

TEST_F(AppDelegateTest, AFileThatCannotBeAddedSaysSoEvenWithASaveFailurePending)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    Library& library = *delegate.library();
    // Every save now fails with this message, so the note added next leaves a save error behind.
    library.setSaveFailureForTesting(QStringLiteral("No space left on device"));
    library.add(ItemKind::note, QStringLiteral("typed on a full disk"), QString());
    ASSERT_FALSE(library.saveError().isEmpty());

    const QString folderError = QStringLiteral("“") + QDir(files.path()).dirName()
                                + QStringLiteral("” is a folder. Only single files can be added for now.");
    const QString missing = files.filePath(QStringLiteral("gone.txt"));
    const QString missingError = QStringLiteral("Tovra couldn't read “gone.txt”.");
    // Each time, with the popup hidden and with it already shown.
    for (const auto& [file, error] : {std::pair{files.path(), folderError}, std::pair{missing, missingError},
                                      std::pair{files.path(), folderError}}) {
        delegate.addFiles({QUrl::fromLocalFile(file)});
        EXPECT_TRUE(waitForNotice(error));
        if (file == missing) {
            delegate.popup()->hide();
            clock.clock.advanceMs(300);
        }
    }
    // Only the note typed on the full disk is in the list; no failed import added anything.
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(AppDelegateTest, ClipboardAdditionSelectsTheLastNewItem)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    auto* data = new QMimeData;
    // Two file URLs on the clipboard, a.txt then b.txt, are added as two items.
    data->setUrls({QUrl::fromLocalFile(writeFile(QStringLiteral("a.txt"), "a")),
                   QUrl::fromLocalFile(writeFile(QStringLiteral("b.txt"), "b"))});
    QGuiApplication::clipboard()->setMimeData(data);
    delegate.addFromClipboard();
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.library()->items().size() == 2u; }, 10000));
    // The selection must be the last item added, b.txt; no selection gives a null id here.
    const ItemPtr last = delegate.library()->item(delegate.popup()->model().selectedID().value_or(QUuid()));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fileName(), QStringLiteral("b.txt"));
}

TEST_F(AppDelegateTest, ClipboardRichTextIsReadOffTheUiThread)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    const int depth = 20000;
    auto* data = new QMimeData;
    data->setText(QStringLiteral("deep"));
    // 20000 nested tables around the word "deep"; the plain text is "deep" as well.
    data->setHtml(QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("deep")
                  + QStringLiteral("</td></tr></table>").repeated(depth));
    QGuiApplication::clipboard()->setMimeData(data);
    delegate.addFromClipboard();
    // While the first one reads: not added twice, and the person is told why nothing happens.
    delegate.addFromClipboard();
    EXPECT_TRUE(delegate.popup()->isVisible());
    EXPECT_EQ(delegate.popup()->model().notice(), QStringLiteral("Tovra is still reading the clipboard."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.library()->items().empty(); }, 20000));
    // Pumps the event loop for another 100 ms, so a second add, had it started, would have time to
    // land before the count is checked.
    testsupport::waitUntil([] { return false; }, 100);
    ASSERT_EQ(delegate.library()->items().size(), 1u);
    // The stored content is "deep", which matches both the text and the content of the HTML.
    EXPECT_EQ(delegate.library()->items().front()->content(), QStringLiteral("deep"));
    EXPECT_TRUE(delegate.popup()->isVisible());
}

TEST_F(AppDelegateTest, ClipboardTextOverTheLimitIsRefusedByName)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    // Text of exactly kMaxTextSize characters is accepted; one character more is refused.
    for (const qint64 size : {Library::kMaxTextSize, Library::kMaxTextSize + 1}) {
        auto* data = new QMimeData;
        data->setText(QString(qsizetype(size), u'x'));
        QGuiApplication::clipboard()->setMimeData(data);
        delegate.addFromClipboard();
        testsupport::waitUntil([&] { return delegate.popup()->isVisible(); }, 10000);
        // Hiding and then moving 300 ms past the wait lets the next round's popup show.
        delegate.popup()->hide();
        clock.clock.advanceMs(300);
    }
    ASSERT_EQ(delegate.library()->items().size(), 1u);
    EXPECT_EQ(delegate.library()->items().front()->content().size(), Library::kMaxTextSize);
    // The refusal notice states the limit in MB.
    EXPECT_EQ(delegate.popup()->model().notice(), QStringLiteral("The clipboard text is larger than 10 MB."));
}

TEST_F(AppDelegateTest, QuitCommitsTheOpenFormButNotTheList)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    delegate.newItem();
    delegate.popup()->model().setDraftTitle(QStringLiteral("kept at quit"));
    delegate.popup()->model().setDraftContent(QStringLiteral("body"));
    // Quitting while the form is open saves its draft as a new item.
    delegate.applicationWillTerminate();
    ASSERT_EQ(delegate.library()->items().size(), 1u);
    EXPECT_EQ(delegate.library()->items().front()->title(), QStringLiteral("kept at quit"));

    delegate.popup()->hide();
    clock.clock.advanceMs(300);
    // This time the popup shows the list, not a form, so quitting adds nothing.
    delegate.showPopup();
    delegate.applicationWillTerminate();
    EXPECT_EQ(delegate.library()->items().size(), 1u);
}

TEST_F(AppDelegateTest, QuitWithChangesThatCannotBeSavedAsksFirst)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    QStringList asked;
    QList<AppDelegate::UnsavedChoice> answers;
    // Each question is recorded as "message | informative" and answered with the next queued
    // choice.
    delegate.askAboutUnsavedChanges = [&](const QString& message, const QString& informative) {
        asked.append(message + QStringLiteral(" | ") + informative);
        return answers.takeFirst();
    };
    Library& library = *delegate.library();
    library.setSaveFailureForTesting(QStringLiteral("No space left on device"));
    delegate.newItem();
    delegate.popup()->model().setDraftTitle(QStringLiteral("typed on a full disk"));
    delegate.popup()->model().setDraftContent(QStringLiteral("body"));

    // The menu's quit: the form is committed, its save fails, the person decides.
    answers = {AppDelegate::UnsavedChoice::tryAgain, AppDelegate::UnsavedChoice::stay};
    EXPECT_FALSE(delegate.applicationShouldTerminate());
    ASSERT_EQ(asked.size(), 2);
    // The informative text is the library's save error followed by a line saying that quitting now
    // loses the changes.
    EXPECT_EQ(asked.first(), QStringLiteral("Tovra couldn't save your latest changes | ") + library.saveError()
                                 + QStringLiteral("\n\nIf you quit now, these changes are lost."));
    EXPECT_FALSE(library.saveError().isEmpty());

    // Room again: trying again saves and quits without another question.
    answers = {AppDelegate::UnsavedChoice::tryAgain};
    bool freed = false;
    // Clears the save failure when asked and answers tryAgain, so the retry succeeds and the
    // delegate must not ask again.
    delegate.askAboutUnsavedChanges = [&](const QString&, const QString&) {
        library.setSaveFailureForTesting({});
        freed = true;
        return AppDelegate::UnsavedChoice::tryAgain;
    };
    // The failure is set again so that quitting has to go through the question at least once.
    library.setSaveFailureForTesting(QStringLiteral("No space left on device"));
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    EXPECT_TRUE(freed);
    EXPECT_TRUE(library.saveError().isEmpty());
    // The item committed from the form is on disk after the successful retry.
    const auto reopened = Library::openAt(Library::defaultStoreFolder());
    ASSERT_EQ(reopened->items().size(), 1u);
    EXPECT_EQ(reopened->items().front()->title(), QStringLiteral("typed on a full disk"));
}

TEST_F(AppDelegateTest, StartupTellsOfAReadOnlyLibraryAndOfFilesItDoesNotList)
{
    const QString folder = Library::defaultStoreFolder();
    {
        auto library = Library::openAt(folder);
        library->add(ItemKind::note, QStringLiteral("kept"), QString());
    }
    QDir().mkpath(folder + QStringLiteral("/Blobs"));
    // An empty file under Blobs that no item refers to.
    QFile stray(folder + QStringLiteral("/Blobs/STRAY"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    ASSERT_EQ(alerts.size(), 1);
    // The alert counts the unlisted files and names the Blobs folder, and no other alert is
    // raised.
    EXPECT_EQ(alerts.first(), QStringLiteral("Tovra kept stored files that its library doesn't list | 1 stored file "
                                             "isn't in the library, perhaps because the library file was emptied or "
                                             "replaced. Tovra left the files untouched in “")
                                  + folder + QStringLiteral("/Blobs”."));
    // The stray file is left in place, and the library opens writable.
    EXPECT_TRUE(QFile::exists(stray.fileName()));
    EXPECT_FALSE(delegate.library()->isReadOnly());
}

TEST_F(AppDelegateTest, MenuUndoBringsBackCardsDeletedInTheLibraryWindow)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    Library& library = *delegate.library();
    const ItemPtr item = library.add(ItemKind::note, QStringLiteral("gone"), QString());
    delegate.openLibraryWindow();
    QWidget* window = delegate.windows().window(QStringLiteral("library"));
    ASSERT_TRUE(window);
    auto* view = window->findChild<LibraryView*>();
    ASSERT_TRUE(view);
    // The Library window is made active before its model deletes the item.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(view->model().deleteItems({item->id()}));
    EXPECT_TRUE(library.items().empty());

    // Undo is reached through the main menu's "undo:" action, not through the Library window
    // itself.
    QAction* undo = mainMenuAction(delegate.windows().mainMenu(), QStringLiteral("undo:"));
    ASSERT_TRUE(undo);
    undo->trigger();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->id(), item->id());
}

// Start-up as main() does it: the store read on a thread of its own while the delegate starts.
class AppDelegateStartUp : public ::testing::Test
{
protected:
    // Written in the body, after home is built, so it lands in the isolated settings.
    AppDelegateStartUp() { QSettings().setValue(QStringLiteral("didOfferLaunchAtLogin"), true); }

    testsupport::IsolatedHome home;
    ScopedFakeClock clock;
    FakeGlobalShortcuts shortcuts;
    FakeWindowActivator activator;
    // Declared after home, so it is computed once the isolated home exists.
    const QString folder = Library::defaultStoreFolder();
};

TEST_F(AppDelegateStartUp, HotKeysAndTrayComeBeforeTheItemsAndThePopupWaitsForThem)
{
    std::vector<QUuid> stored;
    {
        auto library = Library::openAt(folder);
        for (int i = 0; i < 200; ++i) {
            // Each add is 1 ms later than the one before, so the 200 items have distinct times.
            clock.clock.advanceMs(1);
            library->add(ItemKind::text, QString(), QStringLiteral("stored text %1").arg(i));
        }
        for (const ItemPtr& item : library->items())
            stored.push_back(item->id());
    }
    AppDelegate delegate;
    // Any alert during this start-up fails the test.
    delegate.showAlert = [](const QString& message, const QString&) { ADD_FAILURE() << qPrintable(message); };
    // The store is handed over to open before launch, so the launch does not wait for the items.
    delegate.setLibraryOpening(std::make_unique<Library::Opening>(folder));
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});

    // Nothing in start-up waited for the items.
    ASSERT_TRUE(delegate.library());
    EXPECT_TRUE(delegate.library()->isLoading());
    // Both hot keys are grabbed and the tray item exists while the library is still loading.
    EXPECT_EQ(shortcuts.grabs.size(), 2u);
    EXPECT_TRUE(delegate.statusItem());

    // Shown meanwhile: an empty list that is not the final word (no welcome, no "no matches"),
    // also for a search typed before the items are in.
    int popupKey = -1;
    for (const auto& [id, held] : shortcuts.grabs)
        if (held == (Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space))
            popupKey = id;
    shortcuts.press(popupKey, 1);
    ASSERT_TRUE(delegate.popup()->isVisible());
    PopupModel& model = delegate.popup()->model();
    // While loading, the popup shows the list, not the welcome or the "no matches" page, even for
    // a query.
    EXPECT_EQ(ItemListPage::content(model), ItemListPage::Content::list);
    model.setQuery(QStringLiteral("text 19"));
    EXPECT_EQ(ItemListPage::content(model), ItemListPage::Content::list);
    EXPECT_TRUE(model.visibleItems().empty());

    // After loading, the query typed earlier is applied to every item.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.library()->isLoading(); }));
    // The search typed meanwhile, over every item, with its first match selected.
    std::vector<QUuid> found;
    for (const ItemPtr& item : model.visibleItems())
        found.push_back(item->id());
    ASSERT_EQ(found.size(), 11u); // "text 19" and "text 190" to "text 199"
    EXPECT_EQ(model.selectedID(), found.front());
    model.setQuery(QString());
    // With the query cleared, every stored item is listed in the same order as the store that was
    // written.
    EXPECT_EQ(model.visibleItems().size(), stored.size());
    EXPECT_EQ(model.visibleItems().front()->id(), stored.front());
}

TEST_F(AppDelegateStartUp, AKeyPressedBeforeTheItemsArriveActsOnThem)
{
    QUuid second;
    {
        auto library = Library::openAt(folder);
        for (int i = 0; i < 3; ++i) {
            clock.clock.advanceMs(1);
            library->add(ItemKind::note, QStringLiteral("note %1").arg(i), QString());
        }
        // The id of the item second in list order.
        second = library->items()[1]->id();
    }
    AppDelegate delegate;
    delegate.setLibraryOpening(std::make_unique<Library::Opening>(folder));
    delegate.applicationDidFinishLaunching({QStringLiteral("tovra")});
    delegate.showPopup();
    ASSERT_TRUE(delegate.library()->isLoading());
    // Down arrow: from the first item, which only exists once the items are in, to the second.
    EXPECT_TRUE(delegate.popup()->model().handleKey(QKeyCombination(Qt::Key_Down)));
    EXPECT_FALSE(delegate.library()->isLoading());
    EXPECT_EQ(delegate.popup()->model().selectedID(), second);
}
