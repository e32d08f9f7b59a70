#pragma once

#include <QSettings>
#include <QTemporaryDir>

namespace testsupport {

// QSettings keeps the folder it saw first for the whole process; point it at a private one
// so these tests never read or write the developer's own settings. Clears what is there.
inline void useFreshSettings()
{
    static QTemporaryDir dir;
    static const bool once = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        return true;
    }();
    (void)once;
    QSettings().clear();
}

} // namespace testsupport
