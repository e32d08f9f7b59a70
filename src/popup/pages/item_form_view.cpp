/*
 * Builds the popup's add/edit form page and the pure decisions it displays. The ItemFormPage
 * functions turn an ItemDraft into the header, the kind picker, the middle block (file drop zone,
 * web address or rich text), the footer hints and the first focus. They also fit a pasted rich
 * document to the 14 px editor and can undo that fit. ItemFormView builds its widgets once, sends
 * each user edit to PopupModel as a draft write, and redraws from the draft on draftChanged and
 * isDownloadingChanged; its setters compare before writing, so the refresh a keystroke causes
 * neither moves the caret nor reloads the editor. Saving, going back and switching to the editor
 * are deferred to the event loop.
 */
#include "popup/pages/item_form_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/elided_label.h"
#include "ui/page_parts.h"
#include "ui/rich_text_editor.h"
#include "ui/icons.h"
#include "popup/model/item_draft.h"
#include "popup/model/popup_model.h"
#include "ui/look.h"

// ---------------------------------------------------------------------------------------------
// Decisions

namespace ItemFormPage {

QString headerTitle(const ItemDraft& draft)
{
    // Only a draft of a stored item carries editingID; a draft without it is a new item.
    return draft.editingID ? QStringLiteral("Edit item") : QStringLiteral("New item");
}

bool showsKindPicker(const ItemDraft& draft)
{
    // A stored item's kind can't be changed here, so the picker shows only for new drafts.
    return !draft.editingID.has_value();
}

Middle middle(ItemKind kind)
{
    // Note and list, like text, fall to the rich-text block; only file and link get a middle of
    // their own.
    switch (kind) {
    case ItemKind::file: return Middle::fileZone;
    case ItemKind::link: return Middle::webAddress;
    default: return Middle::textBlock;
    }
}

QList<std::pair<QString, ItemKind>> kindSegments()
{
    // This order is both the segment order on screen and the index refresh uses to check
    // m_kindButtons, so the two must stay in step.
    return {{QStringLiteral("Text"), ItemKind::text},
            {QStringLiteral("Link"), ItemKind::link},
            {QStringLiteral("File"), ItemKind::file},
            {QStringLiteral("Note"), ItemKind::note},
            {QStringLiteral("List"), ItemKind::list}};
}

std::optional<QString> shownFileName(const ItemDraft& draft)
{
    // A file chosen in this draft wins over the name of the file already stored, so an edit shows
    // the replacement as soon as it is picked.
    if (draft.fileURL)
        return draft.fileURL->fileName();
    return draft.existingFileName;
}

Icon fileZoneSymbol(const ItemDraft& draft)
{
    return shownFileName(draft) ? Icon::docFill : Icon::arrowDownDoc;
}

QString fileZoneNameLine(const ItemDraft& draft, bool isDownloading)
{
    // While a dropped address downloads, the line says so, whatever file name is already known.
    if (isDownloading)
        return QStringLiteral("Downloading…");
    return shownFileName(draft).value_or(QStringLiteral("No file yet"));
}

QString fileZoneHint(const ItemDraft& draft)
{
    // Three cases: nothing yet; an edit with a new file chosen, which replaces the stored one at
    // save; or a shown file that another drop would replace.
    if (!shownFileName(draft))
        return QStringLiteral(
            "Drag a file here from the file manager or a browser. This stays open until you save or press Esc.");
    if (draft.editingID && draft.fileURL)
        return QStringLiteral("Will replace the stored file");
    return QStringLiteral("Drop another file to replace it");
}

QString titlePlaceholder(ItemKind kind)
{
    switch (kind) {
    case ItemKind::file: return QStringLiteral("Like CV");
    case ItemKind::link: return QStringLiteral("Like LinkedIn profile");
    default: return QStringLiteral("Like Work email");
    }
}

// Esc reads "Save and go back" only while the draft can be saved; otherwise leaving throws the
// draft away.
QList<Hint> hints(bool canSave)
{
    return {{QStringLiteral("⌃Return"), QStringLiteral("Save")},
            {QStringLiteral("Esc"), canSave ? QStringLiteral("Save and go back") : QStringLiteral("Discard")},
            {QStringLiteral("Tab"), QStringLiteral("Next field")}};
}

Field initialFocus(ItemKind kind)
{
    // A file draft gets its content from the drop zone, so the caret starts in the title; every
    // other kind starts in its content.
    return kind == ItemKind::file ? Field::title : Field::content;
}

std::optional<QUrl> acceptedDrop(const QList<QUrl>& urls)
{
    // Of several dropped URLs only the first is taken; an empty list yields nothing and the drop
    // is refused.
    if (urls.isEmpty())
        return std::nullopt;
    return urls.first();
}

namespace {

// The body size the editor shows, in pixels; fitFor scales a document so that its most common size
// lands here.
constexpr qreal kEditorPixels = 14;
// Above this character count a document is shown as stored.
constexpr int kLongestFitted = 200'000;
// Point sizes are counted as pixels at 96 per inch, so 12 pt counts as 16 px.
constexpr qreal kPixelsPerPoint = 96.0 / 72.0;
// Where a paragraph keeps its stored gaps while shown without them.
constexpr int kStoredTopMargin = QTextFormat::UserProperty + 0x5401;
// Both ids lie above QTextFormat::UserProperty, outside Qt's own properties; they travel inside
// the block format and undoFit reads them back.
constexpr int kStoredBottomMargin = QTextFormat::UserProperty + 0x5402;

std::optional<qreal> pixelsOf(const QTextCharFormat& format)
{
    // A pixel size on a run takes precedence over a point size; a run with neither uses the
    // default font and is left out of counting and scaling.
    if (format.hasProperty(QTextFormat::FontPixelSize))
        return qreal(format.intProperty(QTextFormat::FontPixelSize));
    if (format.hasProperty(QTextFormat::FontPointSize))
        return format.doubleProperty(QTextFormat::FontPointSize) * kPixelsPerPoint;
    return std::nullopt;
}

void scaleFormat(QTextCharFormat& format, qreal scale)
{
    // Pixel sizes are rounded to whole pixels, never below 1, while point sizes stay fractional.
    // Example: at scale 0.875, 16 px becomes 14 and 15 px becomes 13 (from 13.125).
    if (format.hasProperty(QTextFormat::FontPixelSize))
        format.setProperty(QTextFormat::FontPixelSize, std::max(1, qRound(format.intProperty(QTextFormat::FontPixelSize) * scale)));
    else if (format.hasProperty(QTextFormat::FontPointSize))
        format.setFontPointSize(format.doubleProperty(QTextFormat::FontPointSize) * scale);
}

void scaleSizes(QTextDocument& text, qreal scale)
{
    // One fragment with an explicit size, kept with its format so it can be rewritten after the
    // walk.
    struct Run
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    // Runs are gathered before any change, because setCharFormat can merge or split fragments and
    // would disturb a walk through the same blocks.
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (pixelsOf(fragment.charFormat()))
                runs.push_back({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    }
    QTextCursor cursor(&text);
    // Each run gets its own scaled format over exactly its characters, so the run's other
    // properties stay as they were.
    for (Run& run : runs) {
        scaleFormat(run.format, scale);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
    // The paragraph marks too, or an empty line keeps its stored height.
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        QTextCharFormat mark = block.charFormat();
        if (!pixelsOf(mark))
            continue;
        scaleFormat(mark, scale);
        // The block's character format is set from its start position; no selection is needed for
        // it.
        cursor.setPosition(block.position());
        cursor.setBlockCharFormat(mark);
    }
}

} // namespace

namespace {

// A paragraph whose gaps the form takes out.
bool hasGaps(const QTextBlock& block)
{
    // Once applyFit has zeroed a paragraph's margins it no longer counts here, so fitFor on an
    // already fitted document finds no gaps.
    const QTextBlockFormat format = block.blockFormat();
    // Headings and list lines keep their own spacing.
    return !block.textList() && format.headingLevel() == 0 && (format.topMargin() != 0 || format.bottomMargin() != 0);
}

} // namespace

DisplayFit fitFor(const QTextDocument& text)
{
    // Returned untouched for long texts; otherwise scale and gaps are filled in only where
    // something is to change.
    DisplayFit fit;
    // Long texts keep their stored sizes and gaps: refitting each of their runs would hold the
    // form up for seconds, and what is pasted from a web page is far shorter.
    if (text.characterCount() > kLongestFitted)
        return fit;
    // The body is the size most characters have.
    std::map<qreal, qsizetype> counts;
    // Sizes are weighted by characters, not by runs: a 500-character body at 16 px outweighs
    // twenty short 24 px headings.
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        // A single paragraph with gaps is enough to mark the whole document.
        fit.gaps = fit.gaps || hasGaps(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (const std::optional<qreal> pixels = pixelsOf(it.fragment().charFormat()))
                counts[*pixels] += it.fragment().length();
        }
    }
    // On a tie the smaller size wins, since the map runs in ascending size and max_element keeps
    // the first maximum.
    const auto body = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // No sized runs, or a body already within half a pixel of 14, leave the scale alone. Example:
    // a 16 px body gives 14/16 = 0.875; a 14.3 px body gives no scaling.
    if (body != counts.end() && body->first > 0 && std::abs(body->first - kEditorPixels) >= 0.5)
        fit.scale = kEditorPixels / body->first;
    return fit;
}

void applyFit(QTextDocument& text, const DisplayFit& fit)
{
    // Scaling and margin removal sit in one edit block on the document, so its undo history sees a
    // single step.
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    if (fit.scale != 1)
        scaleSizes(text, fit.scale);
    // The loop runs only when fitFor found gaps, and even then skips headings and list lines.
    for (QTextBlock block = text.begin(); fit.gaps && block.isValid(); block = block.next()) {
        if (!hasGaps(block))
            continue;
        QTextBlockFormat format = block.blockFormat();
        // The original margins are kept on the block format itself, so undoFit needs no side table
        // to restore them.
        format.setProperty(kStoredTopMargin, format.topMargin());
        format.setProperty(kStoredBottomMargin, format.bottomMargin());
        format.setTopMargin(0);
        format.setBottomMargin(0);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}

DisplayFit fitToEditor(QTextDocument& text)
{
    // Measures and applies in one step; the returned fit is exactly what undoFit needs to bring
    // back the stored form.
    const DisplayFit fit = fitFor(text);
    applyFit(text, fit);
    return fit;
}

void undoFit(QTextDocument& text, const DisplayFit& fit)
{
    // Scales by the inverse: 14 px at 0.875 returns to 16. A rounded pixel size comes back rounded
    // again, so 13 px gives 14.857, stored as 15.
    if (fit.scale != 1)
        scaleSizes(text, 1 / fit.scale);
    if (!fit.gaps)
        return;
    QTextCursor cursor(&text);
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Only paragraphs that carry the saved margins are restored; any other paragraph is left
        // as it is.
        if (!format.hasProperty(kStoredTopMargin))
            continue;
        format.setTopMargin(format.doubleProperty(kStoredTopMargin));
        format.setBottomMargin(format.doubleProperty(kStoredBottomMargin));
        // The saved properties are removed, so the restored document keeps no trace of the fit.
        format.clearProperty(kStoredTopMargin);
        format.clearProperty(kStoredBottomMargin);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

} // namespace ItemFormPage

// ---------------------------------------------------------------------------------------------
// Drawn parts

namespace {

// The caption style of the form: upper-cased, 11 px semibold, a little tracking.
QLabel* caption(const QString& text, QWidget* parent)
{
    // The spacing is absolute: 0.6 px is added between letters, whatever the font size.
    auto* label = PageParts::label(text.toUpper(), 11, QFont::DemiBold, Palette::secondaryText(), parent);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    return label;
}

// The rounded field background with its hairline border, drawn inside the edge.
class FieldFrame final : public QWidget
{
public:
    FieldFrame(QWidget* content, int padding, QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        // The padding is the gap between the border and the field: 10 for the line edits, 6 for
        // the rich editor.
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 1 px stroke is centred on a rect inset by half a pixel with radius 7.5, so it lies
        // whole inside the radius-8 fill instead of being clipped by the widget's bounds.
        const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(Look::roundedPath(QRectF(rect()), 8), Palette::field());
        painter.setPen(QPen(Palette::fieldBorder(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Look::roundedPath(inner, 7.5));
    }
};

// One segment of the kind picker.
class Segment final : public QAbstractButton
{
public:
    Segment(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        // Checkable buttons in an exclusive group make a segmented control; with no focus policy,
        // Tab skips the picker.
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(text);
        setFixedHeight(26);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The label's width in the drawn font plus 10 px on each side; the expanding policy still
        // lets segments share the track.
        return QSize(QFontMetrics(Look::font(13, QFont::Medium)).horizontalAdvance(text()) + 20, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The checked segment is an accent pill inset 2 px in its cell; unchecked segments draw
        // only their text over the track.
        if (isChecked())
            painter.fillPath(Look::roundedPath(QRectF(rect()).adjusted(2, 2, -2, -2), 6), Palette::accent());
        painter.setFont(Look::font(13, QFont::Medium));
        painter.setPen(isChecked() ? QColor(Qt::white) : Palette::chipText());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

class SegmentTrack final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One rounded chip-coloured rect behind all the segments.
        painter.fillPath(Look::roundedPath(QRectF(rect()), 8), Palette::chip());
    }
};

// Takes a drag or drop as a copy, whatever the source proposed.
void acceptAsCopy(QDropEvent& event)
{
    // The action is set before accepting, so the source sees a copy even if it proposed a move.
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

} // namespace

// The drop target for files and web addresses, with the chosen file's name and a chooser button.
class FileDropZone final : public QWidget
{
public:
    explicit FileDropZone(QWidget* parent)
        : QWidget(parent)
    {
        setAcceptDrops(true);
        setFixedHeight(170);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        // Stretches above and below keep the symbol, name, hint and button centred in the fixed
        // 170 px height.
        column->addStretch(1);
        m_symbol = new QLabel(this);
        m_symbol->setAlignment(Qt::AlignCenter);
        column->addWidget(m_symbol, 0, Qt::AlignHCenter);
        // Long file names are cut in the middle, so the extension stays visible.
        m_name = new ElidedLabel(Qt::ElideMiddle, this);
        m_name->setFont(Look::font(14, QFont::DemiBold));
        m_name->setColor(Palette::primaryText());
        m_name->setAlignment(Qt::AlignCenter);
        column->addWidget(m_name);
        m_hint = PageParts::label({}, 12, QFont::Normal, Palette::secondaryText(), this);
        m_hint->setWordWrap(true);
        m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(m_hint);
        column->addSpacing(2);
        m_choose = new QPushButton(QStringLiteral("Choose File…"), this);
        QuietButtonStyle::apply(m_choose);
        column->addWidget(m_choose, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

    // Starts as a no-op; the view sets it to pass the URL on to the model.
    std::function<void(const QUrl&)> onDrop = [](const QUrl&) {};

    void show(Icon symbol, const QString& name, const QString& hint)
    {
        // The pixmap is rebuilt only when the symbol changes; m_shownSymbol starts empty, so the
        // first call always sets one.
        if (symbol != m_shownSymbol) {
            m_shownSymbol = symbol;
            const int side = Icons::side(26);
            m_symbol->setPixmap(Icons::icon(symbol, 26, Palette::secondaryText()).pixmap(QSize(side, side)));
            m_symbol->setFixedSize(side, side);
        }
        m_name->setText(name);
        m_hint->setText(hint);
    }

    bool isDropTargeted() const { return m_targeted; }
    // Before the first show, this reports the empty-zone symbol.
    Icon symbol() const { return m_shownSymbol.value_or(Icon::arrowDownDoc); }
    QString nameText() const { return m_name->text(); }
    QString hintText() const { return m_hint->text(); }
    QPushButton* chooseButton() const { return m_choose; }

protected:
    // Always a copy: the file is read only at Save, and a source told "move" would delete it first.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Any drag carrying URLs is accepted, files and web addresses alike; the model sorts them
        // out on drop.
        if (event->mimeData()->hasUrls()) {
            acceptAsCopy(*event);
            setTargeted(true);
        } else {
            event->ignore();
        }
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // Each move is accepted again, or Qt would treat the position as refusing the drop.
        if (event->mimeData()->hasUrls())
            acceptAsCopy(*event);
        else
            event->ignore();
    }

    // Clears the highlight when the drag leaves without dropping.
    void dragLeaveEvent(QDragLeaveEvent*) override { setTargeted(false); }

    void dropEvent(QDropEvent* event) override
    {
        // Cleared first, so the highlight goes even when the drop is refused.
        setTargeted(false);
        const auto url = ItemFormPage::acceptedDrop(event->mimeData()->urls());
        // A drag can report URLs yet carry an empty list; such a drop is ignored.
        if (!url) {
            event->ignore();
            return;
        }
        acceptAsCopy(*event);
        onDrop(*url);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_targeted) {
            QColor fill = Palette::accent();
            fill.setAlphaF(0.15);
            painter.fillPath(Look::roundedPath(QRectF(rect()), 12), fill);
        }
        // Dashes of 6 and gaps of 4, in units of the 1.5 line width; the line lies inside the edge.
        QPen pen(m_targeted ? Palette::accent() : Palette::white(0.25), 1.5);
        // Qt measures dash patterns in pen widths: 4 and about 2.67 widths at 1.5 px give 6 px
        // dashes and 4 px gaps.
        pen.setDashPattern({6 / 1.5, 4 / 1.5});
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks by the same 0.75 as the inset, so the dashes follow the fill's 12 px
        // corner.
        painter.drawPath(Look::roundedPath(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12 - 0.75));
    }

private:
    void setTargeted(bool on)
    {
        // Repaints only when the state flips.
        if (m_targeted == on)
            return;
        m_targeted = on;
        update();
    }

    QLabel* m_symbol;
    std::optional<Icon> m_shownSymbol;
    ElidedLabel* m_name;
    QLabel* m_hint;
    QPushButton* m_choose;
    bool m_targeted = false;
};

// ---------------------------------------------------------------------------------------------
// The page

ItemFormView::ItemFormView(PopupModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // The form column gets stretch 1 below, so it takes the height left between the header and the
    // footer.
    QVBoxLayout* layout = PageParts::pageColumn(this, makeHeader());

    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addWidget(makeKindPicker());

    m_fileZone = new FileDropZone(form);
    // A drop goes straight to the model, which takes files at once, downloads http and https
    // addresses and ignores anything else.
    m_fileZone->onDrop = [this](const QUrl& url) { m_model.receiveDrop(url); };
    // chooseFile starts as a callback that returns nothing, and an empty result leaves the draft
    // unchanged.
    connect(m_fileZone->chooseButton(), &QPushButton::clicked, this, [this] {
        // The chooser runs its own loop; the draft may have moved on by the time it returns.
        if (const auto url = m_model.chooseFile())
            m_model.setDraftFile(*url);
    });
    column->addWidget(m_fileZone);

    m_web = new QLineEdit(form);
    m_web->setObjectName(QStringLiteral("webAddressField"));
    m_web->setPlaceholderText(QStringLiteral("https://"));
    PageParts::makePlain(m_web, 14, QFont::Normal, Palette::primaryText());
    // textEdited fires only for the person's typing, not for setText in refresh, so the draft
    // write doesn't echo back into the field.
    connect(m_web, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setDraftContent(text); });
    // Return saves only after the key's handling has returned, since the save can change the page
    // and the draft and so refresh this view.
    connect(m_web, &QLineEdit::returnPressed, this, [this] { defer([this] { m_model.saveDraft(); }); });
    m_webBlock = makeLabeled(QStringLiteral("Web address"), m_web);
    column->addWidget(m_webBlock);

    m_textBlock = makeTextBlock();
    column->addWidget(m_textBlock);

    m_title = new QLineEdit(form);
    m_title->setObjectName(QStringLiteral("titleField"));
    PageParts::makePlain(m_title, 14, QFont::Normal, Palette::primaryText());
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setDraftTitle(text); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] { defer([this] { m_model.saveDraft(); }); });
    column->addWidget(makeLabeled(QStringLiteral("Title"), m_title));

    m_error = PageParts::label({}, 12, QFont::Normal, Palette::error(), form);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_error);
    column->addStretch(1);
    layout->addWidget(form, 1);

    layout->addWidget(PageParts::divider(this));
    layout->addWidget(makeFooter());

    // Tab leads from either content field, whichever is visible, straight to the title.
    setTabOrder(m_web, m_title);
    setTabOrder(m_editor->view(), m_title);

    // Every draft write, including the one a keystroke here makes, comes back through refresh; the
    // comparisons there keep it from disturbing the field being typed in.
    connect(&m_model, &PopupModel::draftChanged, this, &ItemFormView::refresh);
    connect(&m_model, &PopupModel::isDownloadingChanged, this, &ItemFormView::refresh);
    // Fills the widgets from whatever draft the model holds when the page is built.
    refresh();
}

ItemFormView::~ItemFormView() = default;

void ItemFormView::defer(std::function<void()> call)
{
    // With this view as the context object, Qt drops the call if the view is destroyed before the
    // event loop reaches it.
    QTimer::singleShot(0, this, std::move(call));
}

QWidget* ItemFormView::makeHeader()
{
    const PageParts::PageHeader parts = PageParts::pageHeader(this);
    QWidget* header = parts.widget;
    QHBoxLayout* row = parts.row;
    m_back = parts.back;
    // Deferred like save, since backToList leaves this page.
    connect(m_back, &QPushButton::clicked, this, [this] { defer([this] { m_model.backToList(); }); });
    m_headerTitle = parts.title;
    row->addStretch(1);
    m_save = new QPushButton(QStringLiteral("Save"), header);
    AccentButtonStyle::apply(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { defer([this] { m_model.saveDraft(); }); });
    row->addWidget(m_save);
    return header;
}

QWidget* ItemFormView::makeKindPicker()
{
    m_kindPicker = new SegmentTrack(this);
    m_kindPicker->setAccessibleName(QStringLiteral("Kind"));
    m_kindPicker->setFixedHeight(30);
    auto* row = new QHBoxLayout(m_kindPicker);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    // Exclusive: checking one segment unchecks the others, whether by click or by refresh checking
    // the draft's kind.
    auto* group = new QButtonGroup(m_kindPicker);
    group->setExclusive(true);
    for (const auto& [text, kind] : ItemFormPage::kindSegments()) {
        auto* segment = new Segment(text, m_kindPicker);
        group->addButton(segment);
        m_kindButtons.append(segment);
        row->addWidget(segment);
        const ItemKind picked = kind;
        connect(segment, &QAbstractButton::clicked, this, [this, picked] {
            // Clicking the kind already set does nothing, so the error and the page stay as they
            // are.
            if (m_model.draft().kind == picked)
                return;
            // Two writes, each notifying draftChanged: the kind first, then the error is cleared,
            // since a message about the old kind no longer applies.
            m_model.updateDraft([picked](ItemDraft& draft) { draft.kind = picked; });
            m_model.updateDraft([](ItemDraft& draft) { draft.error.reset(); });
            // A new note or list leaves the form for the editor.
            defer([this] { m_model.switchDraftToEditor(); });
        });
    }
    return m_kindPicker;
}

QWidget* ItemFormView::makeLabeled(const QString& text, QLineEdit* field)
{
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption(text, block));
    column->addWidget(new FieldFrame(field, 10, block));
    return block;
}

QWidget* ItemFormView::makeTextBlock()
{
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption(QStringLiteral("Text to copy"), block));
    row->addStretch(1);
    m_formatBar = new FormatBar(block);
    row->addWidget(m_formatBar);
    column->addLayout(row);

    m_editor = new RichTextEditor(block);
    m_editor->setTextColor(Palette::primaryText());
    // Tab moves focus out of the editor instead of inserting a tab character.
    m_editor->view()->setTabChangesFocus(true);
    m_editor->onTextChanged = [this](const QTextDocument& text) {
        // m_fit is what was applied when the draft's text was loaded; while it changed something,
        // the editor holds a resized copy that must not become the draft as it is.
        if (m_fit.changed()) {
            // Shown fitted to the editor: the draft is the text as it is stored, made when read.
            std::shared_ptr<const QTextDocument> shown = m_editor->document();
            // The stored form is made only when something reads it: the shown document is cloned
            // and the fit undone, so a keystroke costs no copy. The fit is captured by value and
            // the shared pointer keeps the shown document alive.
            m_shownRichText = DraftRichText::later([shown, fit = m_fit] {
                std::unique_ptr<QTextDocument> stored(shown->clone());
                ItemFormPage::undoFit(*stored, fit);
                return stored;
            });
            m_followsEditor = true;
            // The draft now holds m_shownRichText, so the refresh this write causes finds them the
            // same and doesn't reload the editor.
            m_model.setDraftText(text.toPlainText(), m_shownRichText);
            return;
        }
        // The draft follows the editor's own document: no keystroke copies the whole text.
        if (!m_followsEditor || m_shownRichText.get() != m_editor->document().get()) {
            m_shownRichText = DraftRichText(m_editor->document());
            m_followsEditor = true;
        }
        m_model.setDraftText(text.toPlainText(), m_shownRichText);
    };
    auto* frame = new FieldFrame(m_editor, 6, block);
    // The text field grows with the page between 110 and 190 px.
    frame->setMinimumHeight(110);
    frame->setMaximumHeight(190);
    column->addWidget(frame);
    return block;
}

QWidget* ItemFormView::makeFooter()
{
    m_footer = new KeyHintFooter(this);
    // Starts as if the draft can't be saved; the first refresh sets the real hints.
    m_footer->setHints(ItemFormPage::hints(false));
    return m_footer;
}

void ItemFormView::refresh()
{
    const ItemDraft& draft = m_model.draft();
    m_headerTitle->setText(ItemFormPage::headerTitle(draft));
    m_save->setEnabled(m_model.canSave());
    m_kindPicker->setVisible(ItemFormPage::showsKindPicker(draft));
    const auto segments = ItemFormPage::kindSegments();
    // Buttons were made from kindSegments in the same order, so index i names the same kind in
    // both lists.
    for (int i = 0; i < segments.size(); ++i)
        m_kindButtons[i]->setChecked(segments[i].second == draft.kind);

    const ItemFormPage::Middle middle = ItemFormPage::middle(draft.kind);
    // One middle block is shown; the file zone and the web field are still updated while hidden,
    // so a kind switch shows current text.
    m_fileZone->setVisible(middle == ItemFormPage::Middle::fileZone);
    m_webBlock->setVisible(middle == ItemFormPage::Middle::webAddress);
    m_textBlock->setVisible(middle == ItemFormPage::Middle::textBlock);
    m_fileZone->show(ItemFormPage::fileZoneSymbol(draft), ItemFormPage::fileZoneNameLine(draft, m_model.isDownloading()),
                     ItemFormPage::fileZoneHint(draft));
    // Writing only on a difference keeps the caret and selection while the person types, since
    // each keystroke returns here through draftChanged.
    if (m_web->text() != draft.content)
        m_web->setText(draft.content);
    // The rich editor is touched only for kinds that show it; a file or link draft leaves it
    // alone.
    if (middle == ItemFormPage::Middle::textBlock)
        refreshRichText();

    if (m_title->text() != draft.title)
        m_title->setText(draft.title);
    m_title->setPlaceholderText(ItemFormPage::titlePlaceholder(draft.kind));

    m_error->setText(draft.error.value_or(QString()));
    // Hidden with no error, so it takes no space in the column.
    m_error->setVisible(draft.error.has_value());

    // Esc's label follows canSave on every refresh.
    m_footer->setHints(ItemFormPage::hints(m_model.canSave()));
}

void ItemFormView::refreshRichText()
{
    const ItemDraft& draft = m_model.draft();
    // What the editor shows already (the value it was loaded from, or its own document).
    if (draft.richText && draft.richText.isSameAs(m_shownRichText))
        return;
    // From here the editor is reloaded: the wrapper no longer follows the editor, and any earlier
    // fit is dropped.
    m_shownRichText = draft.richText;
    m_followsEditor = false;
    m_fit = {};
    // A document made for the editor alone, or fitted to it, is adopted: no comparison with what
    // it showed before, and no further copy.
    if (draft.richText && (!draft.richText.isMade() || ItemFormPage::fitFor(*draft.richText).changed())) {
        // The editor gets its own copy; the draft's document keeps its stored form, and m_fit
        // records what changed, so typing can undo it for the draft.
        std::unique_ptr<QTextDocument> shown = draft.richText.makeCopy();
        m_fit = ItemFormPage::fitToEditor(*shown);
        m_editor->adoptText(std::move(shown));
        return;
    }
    if (draft.richText) {
        // A document that needs no fitting goes to setText as it is.
        m_editor->setText(*draft.richText);
        return;
    }
    // No rich form yet: the plain text in the 14-px system font.
    QTextDocument plain;
    // The plain content gets one merged 14 px font, the size fitFor aims at.
    plain.setPlainText(draft.content);
    QTextCursor cursor(&plain);
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFont(Look::font(14));
    cursor.mergeCharFormat(format);
    m_editor->setText(plain);
}

void ItemFormView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets focus; later shows leave it alone.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Once laid out and in its window, so the focus lands.
    QTimer::singleShot(0, this, [this] { applyInitialFocus(); });
}

void ItemFormView::applyInitialFocus()
{
    const ItemKind kind = m_model.draft().kind;
    // File drafts go to the title; otherwise a link focuses the web field and the rich-text kinds
    // the editor.
    if (ItemFormPage::initialFocus(kind) == ItemFormPage::Field::title)
        m_title->setFocus(Qt::OtherFocusReason);
    else if (kind == ItemKind::link)
        m_web->setFocus(Qt::OtherFocusReason);
    else if (ItemFormPage::middle(kind) == ItemFormPage::Middle::textBlock) {
        // The text is what the person came to type; its editor takes the keyboard, with the
        // caret after what is already there (a search handed over, a stored text).
        RichTextView* view = m_editor->view();
        view->placeCaretAtEnd();
        view->setFocus(Qt::OtherFocusReason);
    }
}

std::optional<ItemFormPage::Field> ItemFormView::focus() const
{
    // focusWidget stays this page's last focused child even while the window is inactive; hasFocus
    // also requires that it holds the keyboard now.
    const QWidget* focused = focusWidget();
    if (focused == m_title && m_title->hasFocus())
        return ItemFormPage::Field::title;
    // The web address counts as the content field; the rich editor is neither field and yields
    // nothing.
    if (focused == m_web && m_web->hasFocus())
        return ItemFormPage::Field::content;
    return std::nullopt;
}

bool ItemFormView::isDropTargeted() const
{
    return m_fileZone->isDropTargeted();
}

QString ItemFormView::headerTitleText() const
{
    return m_headerTitle->text();
}

QAbstractButton* ItemFormView::backButton() const
{
    return m_back;
}

QList<QAbstractButton*> ItemFormView::kindPickerButtons() const
{
    return m_kindButtons;
}

bool ItemFormView::kindPickerShown() const
{
    // isHidden reads the widget's own flag, so the answer holds even while the page itself is off
    // screen.
    return !m_kindPicker->isHidden();
}

std::optional<ItemFormPage::Middle> ItemFormView::shownMiddle() const
{
    // Checked in layout order; refresh leaves at most one of them shown.
    if (!m_fileZone->isHidden())
        return ItemFormPage::Middle::fileZone;
    if (!m_webBlock->isHidden())
        return ItemFormPage::Middle::webAddress;
    if (!m_textBlock->isHidden())
        return ItemFormPage::Middle::textBlock;
    return std::nullopt;
}

QWidget* ItemFormView::fileZone() const
{
    return m_fileZone;
}

Icon ItemFormView::fileZoneSymbol() const
{
    return m_fileZone->symbol();
}

QString ItemFormView::fileZoneNameText() const
{
    return m_fileZone->nameText();
}

QString ItemFormView::fileZoneHintText() const
{
    return m_fileZone->hintText();
}

QAbstractButton* ItemFormView::chooseFileButton() const
{
    return m_fileZone->chooseButton();
}

QString ItemFormView::errorText() const
{
    // Reads as empty while the label is hidden, as refresh hides it whenever the draft has no
    // error.
    return m_error->isHidden() ? QString() : m_error->text();
}

QList<ItemFormPage::Hint> ItemFormView::shownHints() const
{
    return m_footer->hints();
}
