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

class StartUpTest : public ::testing::Test
{
protected:
    StartUpTest()
    {
        QSettings().setValue(u"didOfferLaunchAtLogin"_s, true);
        delegate.showAlert = [this](const QString& message, const QString&) { alerts.append(message); };
    }

    testsupport::IsolatedHome home;
    ScopedFakeClock clock;
    QStringList alerts;
    AppDelegate delegate;
    const QString folder = Library::defaultStoreFolder();
    const QString store = folder + u"/Tovra.store"_s;
};

} // namespace

TEST_F(StartUpTest, AStoreANewerTovraMadeIsSaidAtStartUpAndLeftAsItIs)
{
    {
        auto library = Library::openAt(folder);
        library->add(ItemKind::note, u"kept"_s, QString());
    }
    {
        SQLite::Database db(store.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA user_version = 7");
    }
    delegate.setLibraryOpening(std::make_unique<Library::Opening>(folder));
    delegate.applicationDidFinishLaunching({u"tovra"_s});
    ASSERT_EQ(alerts, QStringList({u"Tovra's library was made by a newer Tovra"_s}));
    EXPECT_TRUE(delegate.library()->isReadOnly());
    delegate.library()->waitUntilLoaded();
    ASSERT_EQ(delegate.library()->items().size(), 1u);
    delegate.newNote();
    delegate.popup()->model().setDraftTitle(u"not written"_s);
    delegate.applicationWillTerminate();
    EXPECT_EQ(delegate.library()->items().size(), 1u);
    SQLite::Database db(store.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 7);
}
