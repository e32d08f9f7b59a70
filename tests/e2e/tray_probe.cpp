// Drives the tray icon from outside: in the default mode it runs the real status item with
// actions that print what they were asked to do; with --drag-source FILE it shows a small
// window that starts a file drag when pressed. Every line is flushed at once for the script.
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "settings/model/app_settings.h"
#include "app/status_item_controller.h"
#include "platform/status_icon.h"
#include "platform/window_activation.h"
#include "platform/x11/xembed_tray_icon.h"

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Reports menus as they open and close, with their place on the screen and their entries.
class MenuWatcher final : public QObject
{
protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(object);
        if (menu && event->type() == QEvent::Show) {
            QStringList titles;
            for (QAction* action : menu->actions())
                titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
            const QRect frame = menu->geometry();
            say(QStringLiteral("menu shown %1 %2 %3 %4 | %5")
                    .arg(frame.x())
                    .arg(frame.y())
                    .arg(frame.width())
                    .arg(frame.height())
                    .arg(titles.join(QStringLiteral(" | "))));
        } else if (menu && event->type() == QEvent::Hide) {
            say(QStringLiteral("menu hidden"));
        }
        return false;
    }
};

class DragSource final : public QWidget
{
public:
    explicit DragSource(const QString& file) : m_file(file)
    {
        setWindowTitle(QStringLiteral("TovraDragSource"));
        resize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        say(QStringLiteral("drag-start"));
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_file)});
        drag->setMimeData(data);
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        say(QStringLiteral("drag-result ") + (result == Qt::CopyAction ? QStringLiteral("copy") : QStringLiteral("none")));
        // The target fetches the dropped data after exec() returns: stay to answer it.
        QTimer::singleShot(10000, qApp, &QApplication::quit);
    }

private:
    QString m_file;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--drag-source")) {
        DragSource source(args[2]);
        source.show();
        say(QStringLiteral("ready"));
        return app.exec();
    }

    MenuWatcher watcher;
    app.installEventFilter(&watcher);

    AppSettings settings;
    StatusItemController::Actions actions;
    // Each action, then the X server time of the user action it answers ("time <action> <time>").
    const auto report = [](const char* name) {
        return [name] {
            say(QString::fromLatin1(name));
            say(QStringLiteral("time %1 %2").arg(QString::fromLatin1(name)).arg(UserActionScope::current().time));
        };
    };
    actions.togglePopup = report("togglePopup");
    actions.showPopup = report("showPopup");
    actions.newItem = report("newItem");
    actions.newNote = report("newNote");
    actions.addFromClipboard = report("addFromClipboard");
    actions.openLibrary = report("openLibrary");
    actions.openSettings = report("openSettings");
    actions.addFiles = [](const QList<QUrl>& urls) {
        QStringList paths;
        for (const QUrl& url : urls)
            paths << url.toLocalFile();
        say(QStringLiteral("addFiles ") + paths.join(u' '));
    };

    std::unique_ptr<StatusIcon> icon = StatusIcon::create();
    auto* xembed = qobject_cast<XEmbedTrayIcon*>(icon.get());
    say(xembed ? QStringLiteral("icon xembed") : QStringLiteral("icon system-tray"));
    if (xembed) {
        QObject::connect(xembed, &XEmbedTrayIcon::docked, xembed, [xembed](quintptr tray) {
            say(QStringLiteral("docked 0x%1 tray 0x%2").arg(xembed->windowId(), 0, 16).arg(tray, 0, 16));
        });
    }
    StatusItemController controller(settings, actions, std::move(icon));
    return app.exec();
}
