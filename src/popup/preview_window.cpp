/*
 * Shows a file in a frameless, stay-on-top tool window: an image, a text or a PDF in place, and
 * any other file by name with a button that opens it. showFile classifies the path with kindFor,
 * drops the previous content through discardContent, and asks makeContent for a widget and the
 * size it would like within the room left after the header. It then sizes the window and places it
 * with PreviewLayout::frame. The window handles every key itself: Space, Esc and Ctrl+Y hide it,
 * arrow and paging keys scroll the content, and each hide emits closed().
 */
#include "popup/preview_window.h"

#include <algorithm>
#include <cmath>

#include <QAbstractScrollArea>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>

#ifdef TOVRA_HAVE_QTPDF
#include <QPdfDocument>
#include <QPdfView>
#endif

#include "library/item.h"
#include "platform/url_opener.h"
#include "ui/look.h"
#include "ui/page_parts.h"

namespace {

// Only this many bytes are read, so a longer file's preview simply ends early.
constexpr qint64 kMaxTextBytes = 1024 * 1024; // enough to read; keeps huge logs from stalling
// The loop stops once the count passes this, so a 5000-line text is measured as 2001 lines; its
// height is capped by the room later anyway.
constexpr int kMeasuredLines = 2000;          // a text's width and height need no more
constexpr int kHeaderHeight = 40;
constexpr int kPadding = 12;
constexpr int kScreenMargin = 24;
// Text and PDF read best at a bounded width; the screen bounds them further.
constexpr int kReadingWidth = 820;
// The window is never smaller than this unless the screen is. Twice this size is also the
// threshold for keeping a screen margin.
const QSize kMinimumSize(320, 180);
// The fixed size wanted by the fallback box that shows a name and an Open button.
const QSize kOtherSize(360, 220);

// The window's own background: the card's look, opaque so text reads over anything beneath.
class PreviewBackground final : public QWidget
{
public:
    explicit PreviewBackground(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    // The backdrop, then the tint, then a 1-px border. The border's rectangle is inset by half a
    // pixel so the 1.0 pen falls exactly on the outermost pixel row instead of straddling two.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VisualEffectBackground::backdrop(false));
        painter.fillRect(rect(), Palette::tint());
        painter.setPen(QPen(Palette::border(), 1.0));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Transparent base and window colours let PreviewBackground show through a text view. Text and
// selection take the popup's colours.
void darkText(QWidget* widget)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::Text, Palette::primaryText());
    p.setColor(QPalette::WindowText, Palette::primaryText());
    p.setColor(QPalette::Highlight, Palette::accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    widget->setPalette(p);
}

} // namespace

namespace PreviewLayout {

// If either size is empty, wanted is cut to room and never goes below 0. A fitting size comes back
// unchanged. Otherwise it scales down: 4000x3000 into 800x800 gives 800x600, and a 10000x1 strip
// into 500x500 gives 500x1 rather than a zero height.
QSize fitted(const QSize& wanted, const QSize& room)
{
    if (wanted.isEmpty() || room.isEmpty())
        return wanted.boundedTo(room).expandedTo(QSize(0, 0));
    if (wanted.width() <= room.width() && wanted.height() <= room.height())
        return wanted;
    return wanted.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QRect frame(const QSize& wanted, const QRect& over, const QRect& available)
{
    // Bounding the size first keeps each clamp range below non-empty, since the upper end can then
    // never fall below the lower.
    const QSize size = wanted.boundedTo(available.size());
    QRect result(QPoint(0, 0), size);
    // Centred with the popup's own rounding: halves away from zero.
    const QPointF centre = QRectF(over).center();
    // Example: a 600x400 frame over the rect (100,100,300x200), whose centre is (250,200), starts
    // at (-50,0). On a 1920x1080 screen at the origin, the clamp below moves it to (0,0).
    result.moveTopLeft(QPoint(int(std::round(centre.x() - size.width() * 0.5)),
                              int(std::round(centre.y() - size.height() * 0.5))));
    // QRect::right() is left+width-1, so right()+1-width is the last left edge at which the frame
    // still lies inside.
    result.moveLeft(std::clamp(result.left(), available.left(), available.right() + 1 - size.width()));
    result.moveTop(std::clamp(result.top(), available.top(), available.bottom() + 1 - size.height()));
    return result;
}

} // namespace PreviewLayout

// A tool window with no frame that stays above others. Its content is rebuilt on each showFile.
PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Tovra Preview"));
    auto* background = new PreviewBackground(this);
    background->setObjectName(QStringLiteral("previewBackground"));
    // Lowered so the header and content paint over it. It is found again by object name in
    // resizeEvent rather than kept in a member.
    background->lower();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    // The layout imposes no size on the window; showFile sets the geometry itself.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    // The name takes the spare width, and the byte count sits at the right. Plain text shows names
    // with markup-like characters literally.
    m_name = PageParts::label({}, 13, QFont::DemiBold, Palette::primaryText(), header);
    m_name->setTextFormat(Qt::PlainText);
    row->addWidget(m_name, 1);
    m_size = PageParts::label({}, 12, QFont::Normal, Palette::secondaryText(), header);
    row->addWidget(m_size);
    layout->addWidget(header);
    layout->addWidget(PageParts::divider(this));
}

PreviewWindow::~PreviewWindow()
{
    // Runs the PDF detaching before QWidget deletes the children.
    discardContent();
}

void PreviewWindow::discardContent()
{
#ifdef TOVRA_HAVE_QTPDF
    // A PDF document deleted as the view's child reports its closing to the half-destroyed
    // view, which crashes: let it go first.
    if (auto* view = qobject_cast<QPdfView*>(m_content)) {
        QPdfDocument* document = view->document();
        view->setDocument(nullptr);
        delete document;
    }
#endif
    delete m_content;
    // Cleared so a later call, such as the destructor's after an earlier discard, deletes nothing
    // twice.
    m_content = nullptr;
}

PreviewWindow::Kind PreviewWindow::kindFor(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // An image MIME type counts as an image only when Qt can also read the file's format.
    // Otherwise it falls to the later checks.
    if (type.name().startsWith(QLatin1String("image/")) && !QImageReader::imageFormat(path).isEmpty())
        return Kind::image;
    if (type.inherits(QStringLiteral("application/pdf")))
        return Kind::pdf;
    // inherits also matches types derived from text/plain, so such files show as text too.
    if (type.inherits(QStringLiteral("text/plain")))
        return Kind::text;
    return Kind::other;
}

void PreviewWindow::showFile(const QString& path, const QRect& over, const QRect& available)
{
    m_path = path;
    m_kind = kindFor(path);
    const QFileInfo info(path);
    setWindowTitle(info.fileName());
    m_name->setText(QFontMetrics(m_name->font()).elidedText(info.fileName(), Qt::ElideMiddle, 600));
    m_size->setText(ItemText::byteCount(info.size()));
    discardContent();
    // A little of the screen stays in sight around a large preview, where there is room.
    const QSize screen = available.size();
    // A 1920x1080 screen exceeds 640x360, so bounds become 1872x1032. A 600-wide screen gets no
    // margin.
    const QSize bounds = screen.width() > 2 * kMinimumSize.width() && screen.height() > 2 * kMinimumSize.height()
        ? screen - QSize(2 * kScreenMargin, 2 * kScreenMargin) : screen;
    // What the header, the divider and the border take from the room.
    const QSize chrome(2, kHeaderHeight + 2);
    // Never below 1x1, so makeContent always receives a positive room.
    const QSize room = (bounds - chrome).expandedTo(QSize(1, 1));
    QSize wanted;
    m_content = makeContent(path, room, wanted);
    // The content never asks the window to grow: the window's size is decided here.
    m_content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_content->setMinimumSize(0, 0);
    layout()->addWidget(m_content);
    // Example: a text wanting 700x50000 in room 1870x990 becomes 700x990, then 702x1032 with the
    // chrome. The minimum size applies after the room, and the screen bound wins over the minimum.
    const QSize windowSize = (wanted.boundedTo(room) + chrome).expandedTo(kMinimumSize).boundedTo(screen);
    setMaximumSize(screen);
    setGeometry(PreviewLayout::frame(windowSize, over, available));
    show();
    raise();
    // Activation gives the window the keyboard, which keyPressEvent needs because the content
    // takes no focus.
    activateWindow();
}

// Each branch sets wanted. A PDF without QtPdf support falls through to the fallback box.
QWidget* PreviewWindow::makeContent(const QString& path, const QSize& room, QSize& wanted)
{
    const QFileInfo info(path);
    switch (m_kind) {
    case Kind::image: {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QSize size = reader.size();
        // reader.size() is the stored orientation. A 90-degree rotation swaps the sides so that
        // fitting uses the image as displayed.
        if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            size.transpose();
        const QSize inner = (room - QSize(2 * kPadding, 2 * kPadding)).expandedTo(QSize(1, 1));
        const QSize shown = PreviewLayout::fitted(size, inner);
        // Decoding straight at the shown size avoids a full-size image. The scaled size is given
        // in stored orientation. Example: a 4000x3000 photo turned upright is 3000x4000; fitted
        // into 800x950 it becomes 712x950, so the reader is asked for 950x712.
        if (size.isValid() && shown != size)
            reader.setScaledSize(reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
                                     ? shown.transposed() : shown);
        const QImage image = reader.read();
        auto* label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        label->setPixmap(QPixmap::fromImage(image));
        label->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        // A failed read leaves a 0x0 image, so wanted becomes 24x24 and the window takes its
        // minimum size.
        wanted = image.size() + QSize(2 * kPadding, 2 * kPadding);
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
        edit->setFrameShape(QFrame::NoFrame);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
        edit->setFont(font);
        edit->document()->setDocumentMargin(kPadding);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        darkText(edit);
        edit->viewport()->setAutoFillBackground(false);
        PageParts::styleScrollBar(edit->verticalScrollBar());
        const QFontMetrics metrics(font);
        int widest = 0;
        int lines = 0;
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (++lines > kMeasuredLines)
                break;
            widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
        }
        // Room for the scroll bar, so a long text does not wrap differently once it scrolls.
        const int margins = 2 * kPadding + 4;
        // Example: a widest line of 500 px wants 500+28+12 = 540. Any line wider than about 780 px
        // is held at 820, or at the room if narrower. Thirty lines with a line spacing of 16 want
        // 508 px.
        wanted = QSize(std::min(widest + margins + 12, std::min(kReadingWidth, room.width())),
                       lines * metrics.lineSpacing() + margins);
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
        view->setFrameShape(QFrame::NoFrame);
        QPalette p = view->palette();
        p.setColor(QPalette::Dark, VisualEffectBackground::backdrop(false));
        view->setPalette(p);
        PageParts::styleScrollBar(view->verticalScrollBar());
        // A page at its printed size (72 points an inch, 96 pixels an inch), within reading width.
        const QSizeF page = document->pageCount() > 0 ? document->pagePointSize(0) : QSizeF(612, 792);
        const int margin = view->documentMargins().left() + view->documentMargins().right();
        // A 612-point page is 816 px, so with the 12 added it always exceeds 820 and the reading
        // width applies.
        const int width = std::min({int(page.width() * 96 / 72) + margin + 12, kReadingWidth, room.width()});
        const qreal scale = (width - margin - 12) / std::max<qreal>(1, page.width());
        const int pages = std::max(1, document->pageCount());
        // Every page is taken to be as tall as the first. The total is bounded to the room in
        // showFile.
        wanted = QSize(width, int(pages * (page.height() * scale + view->pageSpacing()))
                                  + view->documentMargins().top() + view->documentMargins().bottom());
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
    layout->setSpacing(10);
    layout->addStretch();
    auto* name = PageParts::label(info.fileName(), 17, QFont::DemiBold, Palette::primaryText(), box);
    name->setAlignment(Qt::AlignCenter);
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("Open"));
    open->setFocusPolicy(Qt::NoFocus);
    AccentButtonStyle::apply(open);
    // The path is captured by value. The window is the connection's context, so the connection
    // ends with it.
    connect(open, &QPushButton::clicked, this, [path] { UrlOpener::current().open(QUrl::fromLocalFile(path)); });
    layout->addWidget(name);
    layout->addWidget(open, 0, Qt::AlignCenter);
    layout->addStretch();
    wanted = kOtherSize;
    return box;
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a direct child by that name counts, and it is stretched over the whole window.
    if (QWidget* background = findChild<QWidget*>(QStringLiteral("previewBackground"), Qt::FindDirectChildrenOnly))
        background->setGeometry(rect());
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape
        || (event->key() == Qt::Key_Y && event->modifiers() & Qt::ControlModifier)) {
        hide();
        return;
    }
    // The content takes no focus (Space belongs to the window), so the window scrolls it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_content);
        area && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QScrollBar* bar = area->verticalScrollBar();
        // A text scrolls by lines, a PDF by pixels: an arrow moves either a line or two.
        const int line = qobject_cast<QPlainTextEdit*>(area) ? bar->singleStep() : std::max(bar->singleStep(), 40);
        bool handled = true;
        switch (event->key()) {
        case Qt::Key_Up: bar->setValue(bar->value() - line); break;
        case Qt::Key_Down: bar->setValue(bar->value() + line); break;
        case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
        case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
        default: handled = false;
        }
        if (handled) {
            event->accept();
            return;
        }
    }
    // Keys not handled here, and all keys for content that does not scroll, take QWidget's default
    // handling.
    QWidget::keyPressEvent(event);
}

void PreviewWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Emitted on every hide, whether by key or otherwise.
    Q_EMIT closed();
}
