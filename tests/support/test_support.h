#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Collects qWarning/qCritical lines so tests can assert on log output ("Tovra: …" lines).
void installWarningCatcher();
QStringList warnings();
void clearWarnings();

// Points HOME and the XDG folders at a fresh temporary tree for the life of the object,
// so QStandardPaths and QSettings never touch the developer's own data.
class IsolatedHome final
{
public:
    IsolatedHome();
    ~IsolatedHome();
    QString path() const { return m_dir.path(); }
    QString dataHome() const;
    QString configHome() const;
    QString cacheHome() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[5];
};

// Runs the Qt event loop until pred() is true or the timeout passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

} // namespace testsupport
