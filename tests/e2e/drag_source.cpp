// Another program to drag from: a small window that starts a drag of the addresses given on
// its command line when the mouse is pressed in it, and prints how the drag ended.
// --move offers the drag as a move only, the way a file manager moves a file, and removes the
// files when the target takes them as a move. --list FILE drags every path listed in FILE, one
// a line.
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource final : public QWidget
{
public:
    DragSource(QList<QUrl> urls, bool move)
        : m_urls(std::move(urls)), m_move(move)
    {
        setWindowTitle(QStringLiteral("Drag Source"));
        resize(220, 140);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action =
            m_move ? drag->exec(Qt::MoveAction, Qt::MoveAction) : drag->exec(Qt::CopyAction | Qt::LinkAction);
        const char* how = action == Qt::IgnoreAction ? "ignored"
                          : action == Qt::MoveAction ? "moved"
                                                     : "dropped";
        if (action == Qt::MoveAction) {
            for (const QUrl& url : std::as_const(m_urls))
                QFile::remove(url.toLocalFile());
        }
        std::printf("drag ended: %s\n", how);
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
    bool m_move;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    bool move = false;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--move")) {
            move = true;
        } else if (argument == QLatin1String("--list") && i + 1 < arguments.size()) {
            QFile list(arguments.at(++i));
            if (list.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : list.readAll().split('\n')) {
                    if (!line.isEmpty())
                        urls.append(QUrl::fromLocalFile(QFile::decodeName(line)));
                }
            }
        } else {
            urls.append(QUrl::fromUserInput(argument));
        }
    }
    DragSource source(urls, move);
    source.move(40, 560);
    source.show();
    return app.exec();
}
