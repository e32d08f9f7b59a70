/*
 * Turns launch at login on and off by writing or deleting an XDG autostart desktop file, and reads
 * that file back to report the real state. desktopEntry builds the file text. writeEntry stores it
 * through QSaveFile and removeEntry deletes it. setEnabled picks one of the two and only logs a
 * failure. isEnabled scans the stored file for the flags that switch it off. offerOnFirstRun asks
 * at most once, marking the question as asked in QSettings before the dialog, through a swapped-in
 * Prompt or a message box, and writes the entry only when the user accepts.
 */
#include "settings/login_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include "platform/log.h"

namespace {

// A function-local static, so the override exists on first use. An empty std::function here means
// offerOnFirstRun falls back to the message box.
LoginItem::Prompt& promptOverride()
{
    static LoginItem::Prompt prompt;
    return prompt;
}

// Returns true only when "Open at Login" was clicked, which Enter also does because it is the
// default button. Any other way of closing the box answers false.
bool messageBoxPrompt(const QString& message, const QString& informativeText)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setText(message);
    box.setInformativeText(informativeText);
    QPushButton* open = box.addButton(QStringLiteral("Open at Login"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    box.exec();
    return box.clickedButton() == open;
}

// One argument of an Exec line: quoted, with the characters that stay special inside
// double quotes escaped, then escaped again as a desktop-file string value; % doubled so
// nothing in the path reads as a field code.
QString execArgument(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        case '%': value += QStringLiteral("%%"); break;
        default: value += c; break;
        }
    }
    // Example: /opt/a$b%c becomes /opt/a\$b%c after the first pass and /opt/a\\$b%%c after the
    // second, and is returned inside double quotes.
    return u'"' + value + u'"';
}

} // namespace

QString LoginItem::desktopEntry(const QString& programPath)
{
    // A launcher looks the program up as written, before it turns %% back into %, so it would
    // not find a path that holds %; env is found, and gets the path with % restored.
    const QString launcher = programPath.contains(u'%') ? QStringLiteral("env ") : QString();
    // Only the Exec line depends on the argument. For a path without %, it is the quoted path
    // alone, for example Exec="/usr/bin/tovra".
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tovra\n"
                          "Comment=A shelf for things you reuse\n")
        + QStringLiteral("Exec=") + launcher + execArgument(programPath) + u'\n'
        + QStringLiteral("Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n");
}

namespace {

// Returns an error text, or nothing on success. QSaveFile writes to a temporary file and replaces
// the target only on commit, so a failed write leaves any earlier entry in place.
std::optional<QString> writeEntry()
{
    const QString path = LoginItem::autostartFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("could not create the folder ") + folder;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(LoginItem::desktopEntry(QCoreApplication::applicationFilePath()).toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// Deletes only a regular file or a symlink, including a dangling link. A missing path, or a
// directory at that path, counts as success, so disabling twice is harmless.
std::optional<QString> removeEntry()
{
    const QString path = LoginItem::autostartFilePath();
    QFile file(path);
    if (!QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
        return std::nullopt;
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace

QString LoginItem::autostartFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/tovra.desktop");
}

void LoginItem::setEnabled(bool enabled)
{
    // Exactly one file operation runs. A caller learns the outcome only by reading isEnabled back,
    // as SettingsView does.
    const std::optional<QString> error = enabled ? writeEntry() : removeEntry();
    if (error)
        tovraLog(QStringLiteral("Tovra: launch at login change failed: ") + *error);
}

bool LoginItem::isEnabled()
{
    QFile file(autostartFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A desktop that switches the entry off keeps the file and marks it.
    bool inEntry = false;
    // Keys count only inside the [Desktop Entry] group, because every group header resets inEntry.
    // A missing or unreadable file has already returned false. A file with neither flag set
    // returns true.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Lines without = are skipped. Key and value are trimmed, so "Hidden = true" matches, but
        // a value of "True" does not.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("Hidden") && value == QStringLiteral("true"))
            return false;
        if (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))
            return false;
    }
    return true;
}

bool LoginItem::isInstalled()
{
    return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QStringLiteral("tovra.desktop")).isEmpty();
}

void LoginItem::setPrompt(Prompt prompt)
{
    promptOverride() = std::move(prompt);
}

void LoginItem::offerOnFirstRun(const Shortcut& shortcut)
{
    // Both early returns leave the key unset when the app is not installed, so a later run after
    // installing still asks.
    QSettings settings;
    const QString key = QString::fromLatin1(didOfferKey);
    if (settings.value(key, false).toBool())
        return;
    if (!isInstalled())
        return;
    settings.setValue(key, true);
    settings.sync(); // never ask twice, even if this run ends inside the dialog

    const QString message = QStringLiteral("Open Tovra when you log in?");
    const QString informative = QStringLiteral("Tovra lives in the system tray. Press ") + shortcut.label
        + QStringLiteral(" anytime to open it. You can change this later from the tray icon.");
    const Prompt& prompt = promptOverride();
    const bool accepted = prompt ? prompt(message, informative) : messageBoxPrompt(message, informative);
    // Declining writes nothing. Only acceptance creates the autostart entry.
    if (accepted)
        setEnabled(true);
}
