// A StatusNotifierWatcher and host on the session bus, as a desktop panel runs it. When an item
// registers it reads the item as a panel would, before anything is shown, and prints:
//   registered SERVICE
//   item title=… tooltip=… icon-name=…
//   pixmap SIZE centre AARRGGBB rim AARRGGBB corner AARRGGBB   (the drawn icon nearest 22 px)
//   layout | Entry | !Disabled entry | - | …                   (the menu's GetLayout, unopened)
// then clicks "Open Tovra" in the menu and activates the item, as a person would.
#include <cstdio>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>
#include <QTimer>

namespace {

void say(const QString& line)
{
    // Flushes after every line so a test reading the pipe sees it at once.
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// One dbusmenu layout node, signature (ia{sv}av): id, properties, children.
struct MenuEntry
{
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;
};

// Each child arrives as a variant wrapping another (ia{sv}av) structure, unwrapped and read
// recursively, so the tree is as deep as the reply.
MenuEntry readEntry(const QDBusArgument& argument)
{
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children.append(readEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

// a{sv} comes as a map at the top of a reply and as a D-Bus argument inside one.
QVariantMap asMap(const QVariant& value)
{
    // Values already demarshalled by Qt are converted directly; nested ones are streamed into a
    // map.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value.toMap();
    QVariantMap map;
    value.value<QDBusArgument>() >> map;
    return map;
}

// QRgb is 0xAARRGGBB, so opaque red prints as ffff0000; the field is zero-padded to 8 hex digits.
QString pixel(const QImage& image, int x, int y)
{
    return QStringLiteral("%1").arg(qulonglong(image.pixel(x, y)), 8, 16, QLatin1Char('0'));
}

class Watcher final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Always reports a host, since this process is the host; the protocol version is 0.
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public Q_SLOTS:
    // The argument is either a bus name or an object path; with a path the caller's unique name is
    // the service, e.g. "/foo" from ":1.42" becomes service ":1.42" at path "/foo", while a bare
    // name uses /StatusNotifierItem.
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& serviceOrPath)
    {
        QString service = serviceOrPath;
        QString path = QStringLiteral("/StatusNotifierItem");
        if (serviceOrPath.startsWith(u'/')) {
            service = message().service();
            path = serviceOrPath;
        }
        m_items << service + path;
        say(QStringLiteral("registered ") + service);
        Q_EMIT StatusNotifierItemRegistered(service + path);
        // A zero timer lets this call's reply go out first; an item that blocks on registering
        // could not answer the calls inspect makes back to it.
        QTimer::singleShot(0, this, [this, service, path] { inspect(service, path); });
    }
    // Host registrations are accepted and ignored.
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    // Blocks for up to 5 s; a timeout or failure comes back as an error message, which callers
    // detect by its type.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments)
    {
        QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, method);
        request.setArguments(arguments);
        return QDBusConnection::sessionBus().call(request, QDBus::Block, 5000);
    }

    void inspect(const QString& service, const QString& path)
    {
        const QDBusMessage all = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                      QStringLiteral("GetAll"), {QStringLiteral("org.kde.StatusNotifierItem")});
        // Anything but a reply with at least one argument ends the inspection after printing the
        // error text.
        if (all.type() != QDBusMessage::ReplyMessage || all.arguments().isEmpty()) {
            say(QStringLiteral("no properties: ") + all.errorMessage());
            return;
        }
        const QVariantMap properties = asMap(all.arguments().constFirst());

        // ToolTip: (icon name, icon pixmaps, title, text).
        QString toolTip;
        if (properties.contains(QStringLiteral("ToolTip"))) {
            const QDBusArgument tip = properties.value(QStringLiteral("ToolTip")).value<QDBusArgument>();
            QString iconName, text;
            tip.beginStructure();
            tip >> iconName;
            tip.beginArray();
            // Tooltip pixmaps are read only to step past them to the title and text.
            while (!tip.atEnd()) {
                int w = 0, h = 0;
                QByteArray bytes;
                tip.beginStructure();
                tip >> w >> h >> bytes;
                tip.endStructure();
            }
            tip.endArray();
            // The printed tooltip is the title field; the text field is read but not printed.
            tip >> toolTip >> text;
            tip.endStructure();
        }
        say(QStringLiteral("item title=%1 tooltip=%2 icon-name=%3")
                .arg(properties.value(QStringLiteral("Title")).toString(), toolTip,
                     properties.value(QStringLiteral("IconName")).toString()));

        // IconPixmap: sizes of ARGB32 in network byte order; the one nearest the panel's 22 px.
        QImage best;
        const QDBusArgument pixmaps = properties.value(QStringLiteral("IconPixmap")).value<QDBusArgument>();
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int w = 0, h = 0;
            QByteArray bytes;
            pixmaps.beginStructure();
            pixmaps >> w >> h >> bytes;
            pixmaps.endStructure();
            // Entries whose byte count is not w·h·4 are skipped, so malformed sizes are never
            // decoded.
            if (bytes.size() != w * h * 4)
                continue;
            QImage image(w, h, QImage::Format_ARGB32);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + (y * w + x) * 4;
                    // Network byte order puts alpha first, then red, green, blue; qRgba wants red,
                    // green, blue, alpha.
                    image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
                }
            }
            // Strictly nearer wins and ties keep the earlier size: of 16, 24 and 32, 24 (off by 2)
            // beats 16 (off by 6), and 32 (off by 10) does not replace it.
            if (best.isNull() || qAbs(w - 22) < qAbs(best.width() - 22))
                best = image;
        }
        pixmaps.endArray();
        if (!best.isNull()) {
            // In the 18-point design: the long bar's middle, the gap above it, a corner.
            const qreal s = best.width() / 18.0;
            say(QStringLiteral("pixmap %1 centre %2 rim %3 corner %4")
                    .arg(best.width())
                    .arg(pixel(best, int(9 * s), int(9.1 * s)), pixel(best, int(6 * s), int(7.2 * s)),
                         pixel(best, 0, 0)));
            // What stands out on a white panel (dark, opaque) and on a black one (light, opaque),
            // in hundredths of the icon's area.
            int dark = 0;
            int light = 0;
            for (int y = 0; y < best.height(); ++y) {
                for (int x = 0; x < best.width(); ++x) {
                    const QRgb p = best.pixel(x, y);
                    // Pixels with alpha under 160 count as neither dark nor light; qGray gives the
                    // luma.
                    if (qAlpha(p) < 160)
                        continue;
                    const int luma = qGray(p);
                    dark += luma < 90;
                    light += luma > 170;
                }
            }
            const int area = best.width() * best.height();
            // Integer division truncates: 100 dark pixels of a 24×24 icon (576) give 17.
            say(QStringLiteral("stands out on light %1 on dark %2").arg(100 * dark / area).arg(100 * light / area));
        }

        const QString menuPath = properties.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        // GetLayout from root id 0 with depth -1 (all levels) and an empty property list (all
        // properties).
        const QDBusMessage layout = call(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                         QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2) {
            say(QStringLiteral("no layout: ") + layout.errorMessage());
            return;
        }
        // The reply is (revision, layout); only the layout at index 1 is read.
        const MenuEntry root = readEntry(layout.arguments().at(1).value<QDBusArgument>());
        QStringList entries;
        int openId = -1;
        for (const MenuEntry& entry : root.children) {
            // Missing visible and enabled properties default to true, as dbusmenu does.
            if (!entry.properties.value(QStringLiteral("visible"), true).toBool())
                continue;
            if (entry.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")) {
                entries << QStringLiteral("-");
                continue;
            }
            const QString label = entry.properties.value(QStringLiteral("label")).toString();
            const bool enabled = entry.properties.value(QStringLiteral("enabled"), true).toBool();
            entries << (enabled ? QString() : QStringLiteral("!")) + label;
            // If the label occurs more than once, the last entry's id is kept.
            if (label == QLatin1String("Open Tovra"))
                openId = entry.id;
        }
        say(QStringLiteral("layout | ") + entries.join(QStringLiteral(" | ")));

        if (openId >= 0) {
            // Event takes id, event name, a variant payload and a uint32 timestamp, hence 0u.
            call(service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                 {openId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        }
        // Activate is called at (0, 0) whether or not the menu click happened; "done" follows
        // regardless of either call's outcome.
        call(service, path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {0, 0});
        say(QStringLiteral("done"));
    }

    QStringList m_items;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    // Both the object and the well-known name must register; ExportAllProperties exposes the three
    // Q_PROPERTY values to callers.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
                                | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        say(QStringLiteral("cannot register: ") + bus.lastError().message());
        return 1;
    }
    say(QStringLiteral("watcher ready"));
    // Never outlives a stuck test.
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "sni_watcher.moc"
