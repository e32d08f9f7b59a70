/*
 * Collects warning-level log output for tests and isolates the environment's home folders. One
 * message handler keeps every message above debug and info level in a shared list, which
 * warnings() copies out and clearWarnings() empties, and it echoes every message to stderr.
 * IsolatedHome saves five environment variables, makes data, config, cache and runtime folders
 * inside its temporary directory, and points the variables and QSettings at them; its destructor
 * puts each variable back. waitUntil polls a predicate while pumping events.
 */
#include "support/test_support.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QSettings>
#include <QThread>

namespace testsupport {
namespace {

QStringList& store()
{
    // A function-local static, built on first use and shared by the handler and the three
    // accessors.
    static QStringList lines;
    return lines;
}

void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    // Only warnings, criticals and fatals are kept; debug and info lines still reach stderr below.
    if (type != QtDebugMsg && type != QtInfoMsg)
        store().append(msg);
    std::fprintf(stderr, "%s\n", qPrintable(msg));
}

const char* const kVars[5] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};

} // namespace

void installWarningCatcher() { qInstallMessageHandler(handler); }
QStringList warnings() { return store(); }
void clearWarnings() { store().clear(); }

IsolatedHome::IsolatedHome()
{
    for (int i = 0; i < 5; ++i)
        m_saved[i] = qgetenv(kVars[i]);
    const QString root = m_dir.path();
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("cache"));
    QDir(root).mkpath(QStringLiteral("runtime"));
    // Owner-only access, since XDG runtime directories are expected to be private to the user.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_CACHE_HOME", cacheHome().toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    // QSettings caches the folder it first saw; point it here explicitly.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome());
}

IsolatedHome::~IsolatedHome()
{
    for (int i = 0; i < 5; ++i) {
        // A null saved value means the variable was not set before, so it is removed rather than
        // left set to an empty string.
        if (m_saved[i].isNull())
            qunsetenv(kVars[i]);
        else
            qputenv(kVars[i], m_saved[i]);
    }
}

QString IsolatedHome::dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
QString IsolatedHome::configHome() const { return m_dir.path() + QStringLiteral("/config"); }
QString IsolatedHome::cacheHome() const { return m_dir.path() + QStringLiteral("/cache"); }

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        // Handles events for at most 20 ms and then sleeps 2 ms, so the predicate is checked about
        // every 22 ms until the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testsupport
