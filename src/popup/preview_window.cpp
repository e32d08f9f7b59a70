#include "popup/preview_window.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>

#ifdef TOVRA_HAVE_QTPDF
#include <QPdfDocument>
#include <QPdfView>
#endif

#include "library/item.h"
#include "platform/url_opener.h"

namespace {

constexpr qint64 kMaxTextBytes = 1024 * 1024; // enough to read; keeps huge logs from stalling
const QSize kWindowSize(720, 560);

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    resize(kWindowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

PreviewWindow::~PreviewWindow() = default;

PreviewWindow::Kind PreviewWindow::kindFor(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith(QLatin1String("image/")) && !QImageReader::imageFormat(path).isEmpty())
        return Kind::image;
    if (type.inherits(QStringLiteral("application/pdf")))
        return Kind::pdf;
    if (type.inherits(QStringLiteral("text/plain")))
        return Kind::text;
    return Kind::other;
}

void PreviewWindow::showFile(const QString& path)
{
    m_path = path;
    m_kind = kindFor(path);
    setWindowTitle(QFileInfo(path).fileName());
    delete m_content;
    m_content = makeContent(path);
    layout()->addWidget(m_content);
    show();
    raise();
    activateWindow();
}

QWidget* PreviewWindow::makeContent(const QString& path)
{
    const QFileInfo info(path);
    switch (m_kind) {
    case Kind::image: {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > kWindowSize.width() || size.height() > kWindowSize.height()))
            reader.setScaledSize(size.scaled(kWindowSize, Qt::KeepAspectRatio));
        auto* label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        label->setPixmap(QPixmap::fromImage(reader.read()));
        label->setStyleSheet(QStringLiteral("background: #16181c;"));
        return label;
    }
    case Kind::text: {
        QFile file(path);
        QString text;
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.read(kMaxTextBytes));
        auto* edit = new QPlainTextEdit(text);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus); // Space closes the preview instead of scrolling
        return edit;
    }
    case Kind::pdf: {
#ifdef TOVRA_HAVE_QTPDF
        auto* view = new QPdfView;
        auto* document = new QPdfDocument(view);
        document->load(path);
        view->setDocument(document);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setFocusPolicy(Qt::NoFocus);
        return view;
#else
        break;
#endif
    }
    case Kind::other:
        break;
    }
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    auto* name = new QLabel(info.fileName());
    name->setAlignment(Qt::AlignCenter);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    name->setFont(big);
    auto* size = new QLabel(ItemText::byteCount(info.size()));
    size->setAlignment(Qt::AlignCenter);
    auto* open = new QPushButton(QStringLiteral("Open"));
    open->setFocusPolicy(Qt::NoFocus);
    connect(open, &QPushButton::clicked, this, [path] { UrlOpener::current().open(QUrl::fromLocalFile(path)); });
    layout->addWidget(name);
    layout->addWidget(size);
    layout->addWidget(open, 0, Qt::AlignCenter);
    layout->addStretch();
    return box;
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape
        || (event->key() == Qt::Key_Y && event->modifiers() & Qt::ControlModifier)) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}
