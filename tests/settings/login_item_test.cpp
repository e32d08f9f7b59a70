/*
 * Tests LoginItem against the Linux desktop: the desktop entry text it builds, whether
 * desktop-file-validate and gio accept and run that entry, switching the autostart file on and
 * off, logging a failed switch, and the one-time offer on first run. Each test starts with fresh
 * settings, cleared warnings and an IsolatedHome whose config and data folders stand in for the
 * user's own. TearDown clears the prompt so a lambda set by one test, which holds references to
 * its locals, is never called after that test ends. The gio and validator tests skip when their
 * tools are not on the PATH.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include "settings/login_item.h"
#include "settings/settings_sandbox.h"
#include "support/test_support.h"

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT inside a void helper only returns from the helper, so the calling test keeps running
    // after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class LoginItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::useFreshSettings();
        testsupport::clearWarnings();
    }
    void TearDown() override { LoginItem::setPrompt(nullptr); }

    testsupport::IsolatedHome home;
};

TEST_F(LoginItemTest, ExecQuotesTheProgramPath)
{
    struct Case {
        QString path;
        QString exec;
    };
    // The expected lines show the quoting: inside the double quotes, a quote, dollar, backtick or
    // backslash gets a doubled backslash before it. A percent sign puts the path behind env and
    // doubles the percent. A newline becomes the two characters backslash and n, so the entry
    // stays one line.
    const Case cases[] = {
        {QStringLiteral("/usr/bin/tovra"), QStringLiteral(R"(Exec="/usr/bin/tovra")")},
        {QStringLiteral("/opt/My Apps/tovra"), QStringLiteral(R"(Exec="/opt/My Apps/tovra")")},
        {QStringLiteral(R"(/tmp/a"b)"), QStringLiteral(R"(Exec="/tmp/a\\"b")")},
        {QStringLiteral("/tmp/$HOME/`id`"), QStringLiteral(R"(Exec="/tmp/\\$HOME/\\`id\\`")")},
        {QStringLiteral(R"(/tmp/back\slash)"), QStringLiteral(R"(Exec="/tmp/back\\\\slash")")},
        {QStringLiteral("/tmp/100%u"), QStringLiteral(R"(Exec=env "/tmp/100%%u")")},
        {QStringLiteral("/tmp/line\nbreak"), QStringLiteral(R"(Exec="/tmp/line\nbreak")")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QStringList lines = LoginItem::desktopEntry(c.path).split(u'\n');
        EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
        EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
        // Comparing the filtered list to a one-element list also checks that the entry has exactly
        // one Exec line.
        EXPECT_EQ(lines.filter(QStringLiteral("Exec=")), QStringList{c.exec});
    }
}

TEST_F(LoginItemTest, TheAutostartEntryIsAValidDesktopEntry)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // The second path holds a quote and a trailing percent, so the validator also sees the escaped
    // forms.
    for (const QString& program : {QStringLiteral("/usr/local/bin/tovra"), QStringLiteral("/opt/My Apps/to\"vra%")}) {
        const QString path = home.configHome() + QStringLiteral("/tovra.desktop");
        writeFile(path, LoginItem::desktopEntry(program).toUtf8());
        QProcess check;
        check.start(validator, {path});
        ASSERT_TRUE(check.waitForFinished(10000));
        EXPECT_EQ(check.exitCode(), 0) << program.toStdString() << ": " << check.readAllStandardOutput().toStdString();
    }
}

// What a desktop's launcher makes of the entry: gio runs the very program, whatever its path holds.
TEST_F(LoginItemTest, GioLaunchesTheProgramItsEntryNames)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    const QString record = home.configHome() + QStringLiteral("/ran.txt");
    // The second folder holds a %u field code, a lone percent, quotes and $HOME. The expected
    // record holds the path unchanged, so none of these was expanded.
    for (const QString& folder : {QStringLiteral("/plain"), QStringLiteral("/100%u and 50% \"off\" $HOME")}) {
        SCOPED_TRACE(folder.toStdString());
        // Without this, the record left by the previous folder would end the wait below at once.
        QFile::remove(record);
        const QString program = home.configHome() + folder + QStringLiteral("/tovra");
        // The script records its own path ($0) and its argument count ($#). Expecting "path|0"
        // shows that gio ran this file and passed it no arguments.
        writeFile(program, "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" + record.toUtf8() + "'\n");
        // The owner's execute bit is added so that gio can start the script directly.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        const QString entry = home.configHome() + QStringLiteral("/tovra.desktop");
        writeFile(entry, LoginItem::desktopEntry(program).toUtf8());
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), entry});
        ASSERT_TRUE(launch.waitForFinished(10000));
        EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
        // gio may return before the launched script has written its record, so this polls up to
        // 100 times 50 ms, that is five seconds.
        for (int i = 0; i < 100 && !QFile::exists(record); ++i)
            QThread::msleep(50);
        EXPECT_EQ(readFile(record), program + QStringLiteral("|0"));
    }
}

TEST_F(LoginItemTest, SwitchesTheAutostartEntry)
{
    const QString path = home.configHome() + QStringLiteral("/autostart/tovra.desktop");
    EXPECT_EQ(LoginItem::autostartFilePath(), path);
    EXPECT_FALSE(LoginItem::isEnabled());

    LoginItem::setEnabled(true);
    EXPECT_TRUE(LoginItem::isEnabled());
    // The entry written names the running test binary, via the same desktopEntry text that the
    // other tests check.
    EXPECT_EQ(readFile(path), LoginItem::desktopEntry(QCoreApplication::applicationFilePath()));

    LoginItem::setEnabled(false);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(LoginItem::isEnabled());
    LoginItem::setEnabled(false); // already off: nothing to do, nothing to report
    // No warning was logged by any call in this test, including the switch-off of an entry that
    // was already gone.
    EXPECT_TRUE(testsupport::warnings().isEmpty());

    // The desktop's own switch, kept in the file, counts.
    writeFile(path, "[Desktop Entry]\nType=Application\nExec=tovra\nHidden=true\n");
    EXPECT_FALSE(LoginItem::isEnabled());
    writeFile(path, "[Desktop Entry]\nType=Application\nExec=tovra\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(LoginItem::isEnabled());
    // Hidden=true in another group does not count: only keys in the [Desktop Entry] group decide
    // whether the entry is enabled.
    writeFile(path, "[Other]\nHidden=true\n[Desktop Entry]\nType=Application\nExec=tovra\n");
    EXPECT_TRUE(LoginItem::isEnabled());
}

TEST_F(LoginItemTest, AFailedChangeIsLogged)
{
    // A file where the folder should be stops the write, also for root.
    writeFile(home.configHome() + QStringLiteral("/autostart"), "not a folder");
    LoginItem::setEnabled(true);
    EXPECT_FALSE(LoginItem::isEnabled());
    // Exactly one warning, and the next check shows it carries a reason after the fixed prefix.
    ASSERT_EQ(testsupport::warnings().size(), 1);
    EXPECT_TRUE(testsupport::warnings().first().startsWith(QStringLiteral("Tovra: launch at login change failed: ")));
    EXPECT_GT(testsupport::warnings().first().size(), QStringLiteral("Tovra: launch at login change failed: ").size());
}

TEST_F(LoginItemTest, OffersOnceAndOnlyWhenInstalled)
{
    QStringList asked;
    bool answer = false;
    LoginItem::setPrompt([&](const QString& message, const QString& informative) {
        asked << message << informative;
        // Recorded before asking, so a run that ends in the dialog never asks again.
        EXPECT_TRUE(QSettings().value(QStringLiteral("didOfferLaunchAtLogin")).toBool());
        return answer;
    });
    // The shortcut's label is the only part of it that the prompt text below is seen to use.
    const Shortcut shortcut{35, 0x1800, QStringLiteral("⌃⌥P")};

    LoginItem::offerOnFirstRun(shortcut); // not installed: no offer, and the next start may still ask
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("didOfferLaunchAtLogin")));

    // A desktop file under the data home's applications folder is what makes isInstalled true in
    // this test.
    writeFile(home.dataHome() + QStringLiteral("/applications/tovra.desktop"), "[Desktop Entry]\nType=Application\n");
    ASSERT_TRUE(LoginItem::isInstalled());
    LoginItem::offerOnFirstRun(shortcut);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Open Tovra when you log in?"),
                                  QStringLiteral("Tovra lives in the system tray. Press ⌃⌥P anytime to open it. You "
                                                 "can change this later from the tray icon.")}));
    EXPECT_TRUE(QSettings().value(QStringLiteral("didOfferLaunchAtLogin")).toBool());
    EXPECT_FALSE(LoginItem::isEnabled()); // "Not Now"

    asked.clear();
    answer = true;
    // The flag is already set, so even with a yes ready the prompt is not called.
    LoginItem::offerOnFirstRun(shortcut);
    EXPECT_TRUE(asked.isEmpty());

    // Removing the flag makes the next run ask again, and the yes answer enables the entry.
    QSettings().remove(QStringLiteral("didOfferLaunchAtLogin"));
    LoginItem::offerOnFirstRun(shortcut);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(LoginItem::isEnabled()); // "Open at Login"
}

} // namespace
