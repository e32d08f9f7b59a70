// Start-up's edges in the delegate: a later launch while a start-up alert is open, a store that
// a newer Tovra made, and new drafts asked for from the tray or the quick-note key while the popup
// holds one.

#include <QDir>
#include <QSettings>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "library/library.h"
#include "popup/model/popup_model.h"
#include "popup/popup_controller.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

namespace {

// Each test runs in a separate home, with a fake clock. The alerts list collects the messages that
// delegate.showAlert would show.
class StartUpTest : public ::testing::Test
{
protected:
    StartUpTest()
    {
        // Written into the isolated home's settings before any test starts the delegate.
        QSettings().setValue(u"didOfferLaunchAtLogin"_s, true);
        delegate.showAlert = [this](const QString& message, const QString&) { alerts.append(message); };
    }

    // home is declared first, so it exists before delegate and folder are built and is destroyed
    // after them; folder is therefore read inside the isolated home.
    testsupport::IsolatedHome home;
    ScopedFakeClock clock;
    QStringList alerts;
    AppDelegate delegate;
    const QString folder = Library::defaultStoreFolder();
    const QString store = folder + u"/Tovra.store"_s;
};

} // namespace

TEST_F(StartUpTest, ALaunchHandedOverDuringTheStartUpAlertIsActedOnOnceStartUpIsDone)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        bool library;
        bool popup;
    };
    const std::vector<Case> cases = {
        {"a plain launch opens the Library", {u"tovra"_s}, true, false},
        {"--show-popup shows the popup", {u"tovra"_s, u"--show-popup"_s}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppDelegate starting;
        // Starts true and is set only inside the alert callback, so the test also fails when the
        // callback runs before the check it expects.
        bool openedInsideAlert = true;
        // The alert's own event loop is where the hand-over arrives.
        starting.showAlert = [&](const QString& message, const QString&) {
            alerts.append(message);
            // The launch is handed over from inside the alert. Nothing may be visible at that
            // moment: the hand-over waits until start-up has finished.
            starting.applicationShouldHandleReopen(c.arguments, u"token"_s);
            openedInsideAlert = starting.windows().hasVisibleWindow() || (starting.popup() && starting.popup()->isVisible());
        };
        // A directory at the store's path cannot be opened as a store, which makes start-up raise
        // the alert.
        QDir().mkpath(folder + u"/Tovra.store"_s); // a folder where the store belongs: it can't be opened
        alerts.clear();
        starting.applicationDidFinishLaunching({u"tovra"_s});
        ASSERT_EQ(alerts, QStringList({u"Tovra couldn't open its library"_s}));
        EXPECT_FALSE(openedInsideAlert);
        EXPECT_EQ(starting.windows().hasVisibleWindow(), c.library);
        EXPECT_EQ(starting.popup()->isVisible(), c.popup);
        // Acted on once only.
        starting.popup()->hide();
        // Hiding the popup must not bring the Library up again, so the handed-over launch is not
        // replayed.
        EXPECT_EQ(starting.windows().hasVisibleWindow(), c.library);
    }
}

TEST_F(StartUpTest, ALaunchBeforeStartUpBeganWaitsForIt)
{
    // Handed over before applicationDidFinishLaunching, so no window may appear until start-up has
    // run.
    delegate.applicationShouldHandleReopen({u"tovra"_s});
    EXPECT_FALSE(delegate.windows().hasVisibleWindow());
    delegate.applicationDidFinishLaunching({u"tovra"_s});
    EXPECT_TRUE(delegate.windows().hasVisibleWindow());
}

TEST_F(StartUpTest, AStoreANewerTovraMadeIsSaidAtStartUpAndLeftAsItIs)
{
    {
        auto library = Library::openAt(folder);
        library->add(ItemKind::note, u"kept"_s, QString());
    }
    {
        SQLite::Database db(store.toStdString(), SQLite::OPEN_READWRITE);
        // Sets the schema version to a value this build must treat as newer; the test ends by
        // checking that the value is unchanged.
        db.exec("PRAGMA user_version = 7");
    }
    delegate.setLibraryOpening(std::make_unique<Library::Opening>(folder));
    delegate.applicationDidFinishLaunching({u"tovra"_s});
    ASSERT_EQ(alerts, QStringList({u"Tovra's library was made by a newer Tovra"_s}));
    EXPECT_TRUE(delegate.library()->isReadOnly());
    delegate.library()->waitUntilLoaded();
    ASSERT_EQ(delegate.library()->items().size(), 1u);
    // A titled draft left in the popup at termination must not become an item in a read-only
    // library.
    delegate.newNote();
    delegate.popup()->model().setDraftTitle(u"not written"_s);
    delegate.applicationWillTerminate();
    EXPECT_EQ(delegate.library()->items().size(), 1u);
    SQLite::Database db(store.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 7);
}

TEST_F(StartUpTest, TheTrayAndTheQuickNoteKeyKeepATitledDraftOpenInThePopup)
{
    delegate.applicationDidFinishLaunching({u"tovra"_s});
    PopupModel& model = delegate.popup()->model();
    const auto titles = [&] {
        QStringList out;
        for (const ItemPtr& item : delegate.library()->items())
            out.append(item->title());
        return out;
    };

    // The two calls build a titled draft first in the form and then in the editor, each handed
    // over when the next call arrives.
    delegate.newItem(); // the tray's "New Item…"
    model.setDraftTitle(u"Text in the form"_s);
    model.setDraftContent(u"typed"_s);
    // While the form holds a titled draft, newNote saves that draft as an item and switches to an
    // empty editor draft.
    delegate.newNote(); // the quick-note key, the popup still shown
    EXPECT_EQ(titles(), QStringList({u"Text in the form"_s}));
    EXPECT_EQ(model.mode(), PopupModel::Mode::editor);
    EXPECT_TRUE(model.draft().title.isEmpty());

    model.setDraftTitle(u"Note in the editor"_s);
    delegate.newItem();
    // The newest item is listed first: the editor's note comes before the form's text.
    EXPECT_EQ(titles(), QStringList({u"Note in the editor"_s, u"Text in the form"_s}));
    EXPECT_EQ(model.mode(), PopupModel::Mode::form);
    EXPECT_TRUE(model.draft().title.isEmpty());
}
