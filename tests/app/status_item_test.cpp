/*
 * Tests the status-item controller against a FakeStatusIcon. The fake records what the controller
 * sets on it (tooltip, glyph, menu builder, drop test) and lets the test click, drag and drop. The
 * fixture wires each action callback to counters in calls. It also records in times the
 * user-action time current while each callback ran, so tests check both which callback ran and the
 * time scope it ran in. Menu tests right-click so that the controller builds a menu, then read
 * icon->lastMenu. The glyph test paints into an image and samples pixel alpha.
 */
#include <map>
#include <memory>

#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "settings/model/app_settings.h"
#include "app/status_item_controller.h"
#include "support/fake_status_icon.h"
#include "platform/window_activation.h"
#include "support/test_support.h"

namespace {

// One home for the whole binary: QSettings fixes its folder on first use.
testsupport::IsolatedHome& home()
{
    // A function-local static is created on the first call and then lives until the program exits,
    // shared by every test.
    static testsupport::IsolatedHome instance;
    return instance;
}

class StatusItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Called only so that the shared home exists before QSettings is used; clear then removes
        // values that earlier tests left behind.
        home();
        QSettings().clear();
        settings = std::make_unique<AppSettings>();
        auto fake = std::make_unique<FakeStatusIcon>();
        // The raw pointer is taken before ownership moves into the controller, and stays usable
        // while the controller keeps the icon.
        icon = fake.get();
        StatusItemController::Actions actions;
        // Builds one callback per name: it counts the call and stores
        // UserActionScope::current().time at that moment.
        const auto count = [this](const char* name) {
            return [this, name] {
                ++calls[name];
                times[name] = UserActionScope::current().time;
            };
        };
        actions.togglePopup = count("togglePopup");
        actions.showPopup = count("showPopup");
        actions.newItem = count("newItem");
        actions.newNote = count("newNote");
        actions.addFromClipboard = count("addFromClipboard");
        // Files come with URLs, so this callback also appends them to added for the drop test.
        actions.addFiles = [this](const QList<QUrl>& urls) {
            ++calls["addFiles"];
            added.append(urls);
        };
        actions.openLibrary = count("openLibrary");
        actions.openSettings = count("openSettings");
        controller = std::make_unique<StatusItemController>(*settings, actions, std::move(fake));
    }

    // Titles as shown, separators as "-", disabled entries marked with a leading "!".
    QStringList menuEntries() const
    {
        QStringList entries;
        // lastMenu is the menu built on the latest right-click, so call this only after such a
        // click.
        for (QAction* action : icon->lastMenu->actions()) {
            if (action->isSeparator())
                entries << QStringLiteral("-");
            else
                entries << (action->isEnabled() ? QString() : QStringLiteral("!")) + action->text();
        }
        return entries;
    }

    // An exact text match, so titles must include the ellipsis and any shortcut suffix; returns
    // null when nothing matches.
    QAction* entry(const QString& title) const
    {
        for (QAction* action : icon->lastMenu->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    std::unique_ptr<AppSettings> settings;
    FakeStatusIcon* icon = nullptr;
    // Declared after settings, so it is destroyed first; it is given *settings by reference.
    std::unique_ptr<StatusItemController> controller;
    // A std::map default-constructs missing keys as 0, so calls["x"] reads 0 for a callback that
    // never ran.
    std::map<std::string, int> calls;
    // The time of the user action each callback ran within.
    std::map<std::string, quint32> times;
    QList<QUrl> added;
};

TEST_F(StatusItemTest, IconIsConfiguredAndShownAtConstruction)
{
    EXPECT_TRUE(icon->shown);
    EXPECT_EQ(icon->toolTip, QStringLiteral("Tovra — drop files here to add them"));
    ASSERT_TRUE(icon->glyph);
    ASSERT_TRUE(icon->menuBuilder);
    ASSERT_TRUE(icon->dropTest);

    // An icon that cannot take drops does not invite them.
    auto dropless = std::make_unique<FakeStatusIcon>();
    dropless->drops = false;
    FakeStatusIcon* plain = dropless.get();
    // An empty Actions set is enough here, since only the tooltip is checked.
    StatusItemController other(*settings, {}, std::move(dropless));
    EXPECT_EQ(plain->toolTip, QStringLiteral("Tovra"));
}

TEST_F(StatusItemTest, ClicksToggleThePopupOrOpenTheMenu)
{
    struct Case
    {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool opensMenu;
    };
    const Case cases[] = {
        {Qt::LeftButton, {}, false},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, false},
        {Qt::RightButton, {}, true},
        {Qt::LeftButton, Qt::ControlModifier, true},
        {Qt::RightButton, Qt::ControlModifier, true},
    };
    for (const Case& c : cases) {
        calls.clear();
        // menuShows adds up across cases, so the check compares it with its value before each
        // click.
        const int shows = icon->menuShows;
        icon->click(c.button, c.modifiers);
        EXPECT_EQ(icon->menuShows - shows, c.opensMenu ? 1 : 0) << int(c.button) << " " << c.modifiers.toInt();
        EXPECT_EQ(calls["togglePopup"], c.opensMenu ? 0 : 1) << int(c.button) << " " << c.modifiers.toInt();
    }
    // The menu never stays attached: a plain click after it toggles again.
    calls.clear();
    icon->click(Qt::LeftButton);
    EXPECT_EQ(calls["togglePopup"], 1);
}

TEST_F(StatusItemTest, CtrlQQuitsWhileTheMenuIsOpen)
{
    icon->click(Qt::RightButton);
    QMenu* menu = icon->lastMenu.get();
    int quits = 0;
    QAction* quit = entry(QStringLiteral("Quit Tovra"));
    // The counter is connected straight to the Quit action, so only that action's trigger is
    // counted.
    QObject::connect(quit, &QAction::triggered, quit, [&quits] { ++quits; });
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Ctrl+Q sent to the open menu must trigger Quit exactly once.
    QTest::keyClick(menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    // Other keys stay the menu's own.
    QTest::keyClick(menu, Qt::Key_Q);
    EXPECT_EQ(quits, 1);
    menu->close();
}

TEST_F(StatusItemTest, MenuReportsThePopupShortcutState)
{
    icon->click(Qt::RightButton);
    EXPECT_EQ(menuEntries(), (QStringList{
                                 QStringLiteral("Open Tovra"),
                                 QStringLiteral("!Shortcut: ⌃⌥Space"),
                                 QStringLiteral("-"),
                                 QStringLiteral("New Item…"),
                                 QStringLiteral("New Note (⌃⌥N)"),
                                 QStringLiteral("Add from Clipboard"),
                                 QStringLiteral("-"),
                                 QStringLiteral("Open Library…"),
                                 QStringLiteral("Settings…"),
                                 QStringLiteral("-"),
                                 QStringLiteral("Quit Tovra"),
                             }));
    EXPECT_EQ(entry(QStringLiteral("Quit Tovra"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Built anew for each click: a lost hot key and a new quick-note shortcut show at once,
    // and the quick-note label is shown even while that hot key is unavailable.
    settings->setPopupAvailable(false);
    settings->setQuickNoteAvailable(false);
    settings->setQuickNoteShortcut(Shortcut{46, Shortcut::controlKey | Shortcut::shiftKey, QStringLiteral("⌃⇧M")});
    // A host that keeps a copy of the menu is told of both changes that reword it.
    EXPECT_EQ(icon->menuChanges, 2);
    icon->click(Qt::RightButton);
    const QStringList entries = menuEntries();
    // Still 11 rows: the second now reports the lost hot key, and the fifth carries the new
    // quick-note label.
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries[1], QStringLiteral("!⌃⌥Space is used by another app"));
    EXPECT_EQ(entries[4], QStringLiteral("New Note (⌃⇧M)"));
}

TEST_F(StatusItemTest, MenuEntriesRunTheirOwnActionOnly)
{
    const std::pair<QString, std::string> rows[] = {
        {QStringLiteral("Open Tovra"), "showPopup"},
        {QStringLiteral("New Item…"), "newItem"},
        {QStringLiteral("New Note (⌃⌥N)"), "newNote"},
        {QStringLiteral("Add from Clipboard"), "addFromClipboard"},
        {QStringLiteral("Open Library…"), "openLibrary"},
        {QStringLiteral("Settings…"), "openSettings"},
    };
    // A fresh menu for each row; calls must hold exactly one entry, so no other callback ran
    // alongside.
    for (const auto& [title, callback] : rows) {
        calls.clear();
        icon->click(Qt::RightButton);
        QAction* action = entry(title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        action->trigger();
        EXPECT_EQ(calls, (std::map<std::string, int>{{callback, 1}})) << title.toStdString();
    }
}

TEST_F(StatusItemTest, ClicksAndMenuChoicesRunWithinTheirTime)
{
    // What the popup or a window shows in answer carries the click's time, and only then.
    icon->click(Qt::LeftButton, {}, 5150);
    EXPECT_EQ(times["togglePopup"], 5150u);
    // Once the click has been handled the scope is empty again, so the time applies only while the
    // callback runs.
    EXPECT_TRUE(UserActionScope::current().isEmpty());

    for (const auto& [title, callback] : {std::pair{QStringLiteral("Open Tovra"), "showPopup"},
                                          std::pair{QStringLiteral("Open Library…"), "openLibrary"}}) {
        icon->click(Qt::RightButton, {}, 6000);
        // The menu choice gets its own time, 6100, later than the click's 6000, and the callback
        // must see 6100.
        icon->setActionTime(6100);
        entry(title)->trigger();
        EXPECT_EQ(times[callback], 6100u) << title.toStdString();
        EXPECT_TRUE(UserActionScope::current().isEmpty());
    }
}

TEST_F(StatusItemTest, OnlyLocalFilesAreAcceptedAndAdded)
{
    const QUrl first = QUrl::fromLocalFile(QStringLiteral("/tmp/one file.txt"));
    const QUrl second = QUrl::fromLocalFile(QStringLiteral("/tmp/two.pdf"));
    const QUrl web(QStringLiteral("https://example.com/a.png"));

    struct Case
    {
        const char* name;
        std::function<void(QMimeData&)> fill;
        QList<QUrl> expected;
    };
    const Case cases[] = {
        {"two files in order", [&](QMimeData& d) { d.setUrls({second, first}); }, {second, first}},
        {"text only", [](QMimeData& d) { d.setText(QStringLiteral("/tmp/one file.txt")); }, {}},
        {"web address", [&](QMimeData& d) { d.setUrls({web}); }, {}},
        {"web address among files", [&](QMimeData& d) { d.setUrls({web, first}); }, {first}},
        {"image without a file", [](QMimeData& d) { d.setImageData(QImage(4, 4, QImage::Format_ARGB32)); }, {}},
        {"nothing", [](QMimeData&) {}, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        added.clear();
        QMimeData data;
        c.fill(data);
        // Taken means at least one local file URL; dragOver, drop and the addFiles call must all
        // agree with that.
        const bool expectTaken = !c.expected.isEmpty();
        EXPECT_EQ(icon->dragOver(&data), expectTaken) << c.name;
        EXPECT_EQ(icon->drop(&data), expectTaken) << c.name;
        EXPECT_EQ(calls["addFiles"], expectTaken ? 1 : 0) << c.name;
        EXPECT_EQ(added, c.expected) << c.name;
    }
    // Null mime data gives an empty list.
    EXPECT_EQ(StatusItemController::fileURLs(nullptr), QList<QUrl>());
}

// Ink coverage (0–255) of the pixel at (x, y) of the glyph drawn into a square of `size`.
int inkAt(int size, int x, int y)
{
    // The image starts transparent, so an alpha of 0 means the painter left that pixel untouched.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    StatusItemController::paintGlyph(painter, QRectF(0, 0, size, size), Qt::black);
    painter.end();
    // The glyph is painted in opaque black, so the pixel's alpha measures its coverage.
    return qAlpha(image.pixel(x, y));
}

TEST_F(StatusItemTest, GlyphScalesTheFrameAndBarsToTheIconSize)
{
    // Points of the 18-point design, checked at 1× and 2×: inside a bar, on the frame, in gaps.
    struct Probe
    {
        qreal x, y;
        bool inked;
    };
    const Probe probes[] = {
        {9.0, 9.1, true},   // long thick bar
        {6.0, 5.9, true},   // short top bar
        {6.0, 12.3, true},  // short bottom bar
        {2.9, 9.0, true},   // left side of the frame
        {15.1, 9.0, true},  // right side of the frame
        {12.5, 5.9, false}, // beside the short top bar
        {12.5, 12.3, false},
        {1.0, 1.0, false},  // outside the frame
        {9.0, 16.5, false},
    };
    for (int scale : {1, 2}) {
        for (const Probe& p : probes) {
            // Design points are multiplied by the scale and cut down to a whole pixel; for example
            // (2.9, 9.0) at 2× samples pixel (5, 18). Inked pixels need an alpha above 100 to
            // allow for antialiased edges, while gaps must be exactly 0.
            const int alpha = inkAt(18 * scale, int(p.x * scale), int(p.y * scale));
            if (p.inked)
                EXPECT_GT(alpha, 100) << "scale " << scale << " at " << p.x << "," << p.y;
            else
                EXPECT_EQ(alpha, 0) << "scale " << scale << " at " << p.x << "," << p.y;
        }
    }
}

} // namespace
