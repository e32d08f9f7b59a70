/*
 * Builds the editing pane for one library item and keeps it in step with an ItemDetailModel in
 * both directions. The constructor lays out a fixed frame of header, title, kind-specific editor,
 * tags, actions and status. buildEditor picks the editor from the item's kind and fills only that
 * kind's member pointers, leaving the rest null. Edits go straight into the model, and the model's
 * signals come back through syncFromItem, syncMessage and syncEntries, which overwrite a field
 * only when its text differs, so typing is never echoed into itself. Checklist rows are rebuilt
 * when the entry ids change and updated in place otherwise, and the destructor ends by calling
 * depart.
 */
#include "library_window/item_detail_view.h"

#include <algorithm>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include "library/display_text.h"
#include "library/library.h"
#include "ui/icons.h"
#include "library_window/item_card.h"
#include "library_window/model/library_rules.h"
#include "ui/rich_text_editor.h"
#include "ui/look.h"

namespace {

using Look::rgba;
using Look::setTextColors;

// The shared field look: field fill, a 1 px border inside the edge, radius 10, 10 of padding.
QString fieldStyle(const QString& type)
{
    // The type argument is the selector the rule applies to, so "QLineEdit" gives a "QLineEdit { …
    // }" block. The 9 px of padding plus the 1 px border make the 10 of spacing the text sits
    // inside. Every colour comes from the palette as an rgba string, including the accent-coloured
    // selection fill.
    return type + QStringLiteral(" { background: %1; border: 1px solid %2; border-radius: 10px; padding: 9px;"
                                 " color: %3; selection-background-color: %4; }")
                      .arg(rgba(Palette::field()), rgba(Palette::fieldBorder()), rgba(Palette::primaryText()),
                           rgba(Palette::accent()));
}

// The title: bold, wraps, grows from one to three lines; Return does not break the line.
class TitleField final : public QPlainTextEdit
{
public:
    explicit TitleField(QWidget* parent)
        : QPlainTextEdit(parent)
    {
        setFont(Look::font(24, QFont::Bold));
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Tab moves the focus on to the next field instead of typing a tab into the title.
        setTabChangesFocus(true);
        setPlaceholderText(QStringLiteral("Title (required)"));
        setAccessibleName(QStringLiteral("Title"));
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        // With no document margin, the document's height is exactly its lines, which fitHeight
        // relies on when it multiplies the line count by one line's height.
        document()->setDocumentMargin(0);
        // The layout reports a new size whenever typing or rewrapping adds or removes a line, so
        // the field grows and shrinks with its text without waiting for a resize.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
        // Sizes the field once before any text or layout change has happened, so it starts one
        // line high.
        fitHeight();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Return or Enter alone is swallowed, so the keyboard never gives the title a break; with
        // Shift or Alt held, the key falls through to the base editor below.
        if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        // The base class updates the viewport first. The new width can change how many lines the
        // text wraps to, so the height is fitted again afterwards.
        QPlainTextEdit::resizeEvent(event);
        fitHeight();
    }

    // A title is one line: pasted line breaks and tabs become spaces, and characters that would
    // act instead of showing (direction overrides, controls) arrive as their visible marks.
    void insertFromMimeData(const QMimeData* source) override
    {
        // A paste that carries no text, such as an image alone, inserts nothing.
        if (source && source->hasText())
            insertPlainText(DisplayText::line(source->text()));
    }

private:
    void fitHeight()
    {
        // The plain layout reports its height in lines and scrolls by whole lines, so a text
        // area exactly that many lines high never shows a sliver of the next; the breathing
        // room goes outside it.
        constexpr int pad = 3;
        // The count is clamped to 1..3. An empty title still takes one line, and a title that
        // wraps to five lines stops the field at three, with the rest scrolled inside it since its
        // scroll bars are off.
        const int lines = std::clamp(int(document()->documentLayout()->documentSize().height()), 1, 3);
        const QTextLayout* first = document()->firstBlock().layout();
        // One line's height comes from the first laid-out line; before the layout has produced any
        // line, it falls back to the font's own height.
        const qreal line = first && first->lineCount() > 0 ? first->lineAt(0).height() : QFontMetricsF(font()).height();
        setViewportMargins(0, pad, 0, pad);
        // Example: lines of 32 px and a title wrapped to two lines give ceil(64) = 64, plus 3
        // above and 3 below for the viewport margins, plus the frame on both sides.
        const int h = int(std::ceil(lines * line)) + 2 * pad + 2 * frameWidth();
        // resizeEvent calls back into this method, so an unchanged height is left alone rather
        // than fixed again.
        if (height() != h)
            setFixedHeight(h);
    }
};

} // namespace

// A checklist entry's text. A done entry is struck through with a line in the secondary text
// colour, which a struck-out font (drawn in the text's own colour) cannot give.
class EntryField final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    bool isStruckThrough() const { return m_struck; }
    void setStruckThrough(bool struck)
    {
        // syncEntries sets this on every row at each entries change; the early return spares a
        // repaint when the state is already right.
        if (m_struck == struck)
            return;
        m_struck = struck;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        // An empty field shows its placeholder, which is never struck through.
        if (!m_struck || text().isEmpty())
            return;
        const QFontMetricsF fm(font());
        // The caret's place and the text before it give where the text starts, scrolled or not.
        const QRect caret = cursorRect();
        // Example: a caret centred at x = 50 with 30 px of text before it puts the start at 20.
        // When the text is scrolled, the caret moves with it, so the start can be negative and the
        // line still lines up with the glyphs.
        const qreal start = caret.center().x() - fm.horizontalAdvance(text().left(cursorPosition()));
        const qreal end = start + fm.horizontalAdvance(text());
        // The text line is centred in the caret's rectangle, its baseline is that top plus the
        // ascent, and the strike-out sits strikeOutPos above the baseline.
        const qreal y = caret.top() + (caret.height() - fm.height()) / 2 + fm.ascent() - fm.strikeOutPos();
        QPainter painter(this);
        // Clipping to the contents keeps the part of a scrolled line that lies outside the field
        // from being drawn over its edges.
        painter.setClipRect(contentsRect());
        // The pen is never thinner than 1 px, so a font with a hairline line width still shows the
        // strike.
        painter.setPen(QPen(Palette::secondaryText(), std::max<qreal>(1.0, fm.lineWidth())));
        painter.drawLine(QPointF(start, y), QPointF(end, y));
    }

private:
    bool m_struck = false;
};

namespace {

// Makes the round 30 × 30 chip-filled buttons with a 13 px glyph that this pane uses for pin,
// close and delete. The button has no text, so the accessible name is what assistive technology
// announces.
GlyphButton* capsuleButton(Icon glyph, const QString& name, QWidget* parent)
{
    auto* b = new GlyphButton(glyph, 13, Palette::primaryText(), parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setCapsuleFill(Palette::chip());
    b->setFixedSize(30, 30);
    b->setAccessibleName(name);
    return b;
}

} // namespace

ItemDetailView::ItemDetailView(ItemPtr item, Library& library, std::function<void()> close,
                               std::function<void()> deleteItem, QWidget* parent)
    : QWidget(parent)
    , m_library(&library)
    , m_model(new ItemDetailModel(std::move(item), library, this))
    , m_closeCallback(std::move(close))
    , m_deleteCallback(std::move(deleteItem))
{
    // The default chooser shows the platform's open-file dialog. A cancelled dialog returns an
    // empty URL, which becomes nullopt, so replaceFile then does nothing further.
    chooseFile = [](QWidget* parent) -> std::optional<QUrl> {
        const QUrl url = QFileDialog::getOpenFileUrl(parent);
        return url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    };

    // The model is told the editor has appeared before any field reads from it; depart() is the
    // matching call when the editor goes.
    m_model->appear();
    const ItemKind kind = m_model->item()->kind();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new GlassCard(22, this);
    // The pane sits flush against the window's edges; a drop shadow would need room it lacks.
    m_card->setShadow(false);
    m_card->setPadding(QMargins(22, 22, 22, 22));
    outer->addWidget(m_card);

    auto* column = new QVBoxLayout(m_card);
    column->setSpacing(14);

    // Header: kind word, pin, close.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_kind = new QLabel(title(kind).toUpper(), m_card);
    QFont kindFont = Look::font(11, QFont::DemiBold);
    kindFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_kind->setFont(kindFont);
    setTextColors(m_kind, Palette::secondaryText());
    header->addWidget(m_kind);
    header->addStretch(1);
    auto* pin = capsuleButton(Icon::pin, QStringLiteral("Pin"), m_card);
    // m_pin keeps the GlyphButton made here; syncFromItem casts it back to change its glyph.
    m_pin = pin;
    connect(pin, &QAbstractButton::clicked, this, [this] { m_model->togglePin(); });
    header->addWidget(pin);
    m_close = capsuleButton(Icon::xmark, QStringLiteral("Close"), m_card);
    // Closing is left to the owner's callback; the pane does not hide or delete itself.
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_closeCallback(); });
    header->addWidget(m_close);
    column->addLayout(header);
    // Esc closes from anywhere in the window, not only from the pane's own fields; an open menu
    // or a field that wants the key takes it first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { m_closeCallback(); });

    // Title and its warning.
    m_title = new TitleField(m_card);
    setTextColors(m_title, Palette::primaryText());
    // Shown with its controls as marks; it is written back only when the person edits it.
    m_title->setPlainText(DisplayText::line(m_model->item()->title()));
    // textChanged also fires when syncFromItem sets the text. Comparing against the shown form of
    // the stored title keeps such a refresh from being written back as an edit, so only the
    // person's own typing reaches setTitle.
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        if (m_title->toPlainText() != DisplayText::line(m_model->item()->title()))
            m_model->setTitle(m_title->toPlainText());
    });
    column->addWidget(m_title);
    // Its text and visibility are set in syncFromItem, from the model's title warning and
    // blank-title state.
    m_warning = new QLabel(m_card);
    m_warning->setFont(Look::font(12));
    m_warning->setWordWrap(true);
    setTextColors(m_warning, Palette::error());
    column->addWidget(m_warning);

    // The editor takes a stretch factor of 1, so it alone grows with the pane's height.
    column->addWidget(buildEditor(), 1);

    m_tags = new QLineEdit(m_card);
    m_tags->setPlaceholderText(QStringLiteral("Tags, separated by commas"));
    m_tags->setAccessibleName(QStringLiteral("Tags"));
    m_tags->setFont(Look::font(14));
    m_tags->setStyleSheet(fieldStyle(QStringLiteral("QLineEdit")));
    setTextColors(m_tags, Palette::primaryText());
    m_tags->setText(m_model->tagsText());
    // textEdited fires only on the person's edits, not on setText, so filling the field above
    // writes nothing back.
    connect(m_tags, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setTagsText(text); });
    column->addWidget(m_tags);

    // Action row.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_copy = new QPushButton(QStringLiteral("Copy"), m_card);
    AccentButtonStyle::apply(m_copy);
    connect(m_copy, &QPushButton::clicked, this, [this] { m_model->copy(); });
    m_open = new QPushButton(QStringLiteral("Open"), m_card);
    QuietButtonStyle::apply(m_open);
    connect(m_open, &QPushButton::clicked, this, [this] { m_model->open(); });
    m_replace = new QPushButton(QStringLiteral("Replace…"), m_card);
    QuietButtonStyle::apply(m_replace);
    connect(m_replace, &QPushButton::clicked, this, &ItemDetailView::replaceFile);
    // With no focus of their own, these buttons leave the caret in whatever field the person is
    // editing when clicked.
    for (QPushButton* b : {m_copy, m_open, m_replace}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        actions->addWidget(b);
    }
    // Which actions appear depends only on the kind, through DetailRules, and stays fixed for the
    // pane's life.
    m_copy->setVisible(DetailRules::showsCopy(kind));
    m_open->setVisible(DetailRules::showsOpen(kind));
    m_replace->setVisible(DetailRules::showsReplace(kind));
    actions->addStretch(1);
    m_delete = capsuleButton(Icon::trash, QStringLiteral("Delete"), m_card);
    // The tooltip names the key; the key itself is handled by the view that holds this pane.
    m_delete->setToolTip(QStringLiteral("Delete (⌃⌫)"));
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_deleteCallback(); });
    actions->addWidget(m_delete);
    column->addLayout(actions);

    m_status = new QLabel(m_card);
    m_status->setFont(Look::font(12));
    // Plain text keeps the status from being read as rich text, whatever it contains.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // A change to the item's fields and a change to its last title both refresh the same fields;
    // messages and checklist entries each have their own sync.
    connect(m_model, &ItemDetailModel::itemFieldsChanged, this, &ItemDetailView::syncFromItem);
    connect(m_model, &ItemDetailModel::lastTitleChanged, this, &ItemDetailView::syncFromItem);
    connect(m_model, &ItemDetailModel::messageChanged, this, &ItemDetailView::syncMessage);
    connect(m_model, &ItemDetailModel::entriesChanged, this, &ItemDetailView::syncEntries);
    // The first sync sets the pin glyph and the title warning, which the lines above leave unset.
    syncFromItem();
    syncMessage();
}

ItemDetailView::~ItemDetailView()
{
    // Departing here means an editor destroyed without an explicit depart() still leaves through
    // the model.
    depart();
}

void ItemDetailView::depart()
{
    m_model->depart();
}

QWidget* ItemDetailView::buildEditor()
{
    const ItemPtr item = m_model->item();
    // Each case builds one kind's editor and sets only that kind's member pointer. The others stay
    // null, and syncFromItem and syncEntries test for that before touching them.
    switch (item->kind()) {
    case ItemKind::file: {
        auto* holder = new QWidget(m_card);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        // A file item is shown as its card, fixed to the detail preview height and not clickable,
        // rather than as an editor.
        m_preview = new ItemCard(item, *m_library, false, ItemCardPainter::kDetailPreviewHeight, holder);
        m_preview->setInteractive(false);
        m_preview->fitPreviewToHeight(ItemCardPainter::kDetailPreviewHeight);
        layout->addWidget(m_preview);
        layout->addStretch(1);
        return holder;
    }
    case ItemKind::text: {
        auto* holder = new QWidget(m_card);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        // The format bar sits left-aligned above the framed editor.
        layout->addWidget(new FormatBar(holder), 0, Qt::AlignLeft);
        auto* frame = new QFrame(holder);
        frame->setObjectName(QStringLiteral("richFrame"));
        frame->setStyleSheet(QStringLiteral("QFrame#richFrame { background: %1; border: 1px solid %2;"
                                            " border-radius: 10px; }")
                                 .arg(rgba(Palette::field()), rgba(Palette::fieldBorder())));
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(5, 5, 5, 5);
        m_rich = new RichTextEditor(frame);
        m_rich->setTextColor(Palette::primaryText());
        // The editor edits the model's working copy itself: a long text is never copied.
        m_rich->adoptText(m_model->editableRichText());
        // Every change hands the edited document back to the model.
        m_rich->onTextChanged = [this](const QTextDocument& text) { m_model->setRichText(text); };
        frameLayout->addWidget(m_rich);
        layout->addWidget(frame, 1);
        return holder;
    }
    case ItemKind::link: {
        auto* holder = new QWidget(m_card);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        m_address = new QLineEdit(holder);
        m_address->setPlaceholderText(QStringLiteral("https://"));
        m_address->setAccessibleName(QStringLiteral("Web address"));
        m_address->setFont(Look::font(14));
        m_address->setStyleSheet(fieldStyle(QStringLiteral("QLineEdit")));
        setTextColors(m_address, Palette::primaryText());
        // The address field shows the stored content as it is, without the display conversion the
        // title gets.
        m_address->setText(item->content());
        // As with the tags, textEdited keeps the initial setText from being written back.
        connect(m_address, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setContent(text); });
        layout->addWidget(m_address);
        layout->addStretch(1);
        return holder;
    }
    case ItemKind::note: {
        m_note = new QPlainTextEdit(m_card);
        m_note->setFont(Look::font(14));
        m_note->setStyleSheet(fieldStyle(QStringLiteral("QPlainTextEdit")));
        setTextColors(m_note, Palette::primaryText());
        m_note->setPlainText(item->content());
        connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
            // Same guard as the title: a refresh from syncFromItem already matches the content and
            // is not written back.
            if (m_note->toPlainText() != m_model->item()->content())
                m_model->setContent(m_note->toPlainText());
        });
        // A note needs no holder; the plain-text editor itself is returned and takes the whole
        // stretch.
        return m_note;
    }
    case ItemKind::list: {
        auto* scroll = new QScrollArea(m_card);
        m_checklistScroll = scroll;
        scroll->setFrameShape(QFrame::NoFrame);
        // A resizable widget follows the viewport's width, and with the horizontal bar off, the
        // rows only ever scroll vertically.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        m_checklist = new QWidget(scroll);
        m_checklist->setAutoFillBackground(false);
        auto* layout = new QVBoxLayout(m_checklist);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        // The rows get their own layout so rebuildEntries can replace them while the Add item
        // button and the trailing stretch stay in place.
        m_rows = new QVBoxLayout;
        m_rows->setSpacing(4);
        layout->addLayout(m_rows);
        m_addEntry = new QPushButton(Icons::icon(Icon::plus, 13, Palette::secondaryText()),
                                     QStringLiteral("Add item"), m_checklist);
        m_addEntry->setFlat(true);
        m_addEntry->setFont(Look::font(13));
        m_addEntry->setCursor(Qt::PointingHandCursor);
        // Reached by Tab after the rows (never by a click, which leaves the caret where it is).
        m_addEntry->setFocusPolicy(Qt::TabFocus);
        m_addEntry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                                 " padding: 4px 0 0 0; text-align: left; }"
                                                 "QPushButton:focus { color: %2; text-decoration: underline; }")
                                      .arg(rgba(Palette::secondaryText()), rgba(Palette::primaryText())));
        connect(m_addEntry, &QPushButton::clicked, this, &ItemDetailView::addEntry);
        layout->addWidget(m_addEntry, 0, Qt::AlignLeft);
        layout->addStretch(1);
        scroll->setWidget(m_checklist);
        // QScrollArea::setWidget turns background filling on for its widget; turning it off again
        // lets the card show through.
        m_checklist->setAutoFillBackground(false);
        rebuildEntries();
        return scroll;
    }
    }
    // Reached only for a kind the switch does not list, in which case the pane gets an empty
    // editor area.
    return new QWidget(m_card);
}

void ItemDetailView::syncFromItem()
{
    const ItemPtr item = m_model->item();
    // Only outside changes reach the fields; the person's own typing already matches.
    if (m_title->toPlainText() != DisplayText::line(item->title()))
        m_title->setPlainText(DisplayText::line(item->title()));
    // m_address and m_note are null for other kinds, so each check also tells whether this item
    // has that editor.
    if (m_address && m_address->text() != item->content())
        m_address->setText(item->content());
    if (m_note && m_note->toPlainText() != item->content())
        m_note->setPlainText(item->content());

    const bool pinned = item->isPinned();
    // m_pin always holds the GlyphButton that capsuleButton made, so the cast gives back its glyph
    // setters.
    auto* pin = static_cast<GlyphButton*>(m_pin);
    // Example: a pinned item shows the filled pin with "Unpin" as both tooltip and accessible
    // name; an unpinned one shows the outline with "Pin".
    pin->setGlyph(pinned ? Icon::pinFill : Icon::pin);
    const QString pinText = pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
    pin->setToolTip(pinText);
    pin->setAccessibleName(pinText);

    // The warning text is kept even while hidden; it is shown only while the model reports the
    // title as blank.
    m_warning->setText(m_model->titleWarning());
    m_warning->setVisible(m_model->isTitleBlank());
}

void ItemDetailView::syncMessage()
{
    // The Copy caption also comes from the model, so it changes along with the message.
    m_copy->setText(m_model->copyButtonTitle());
    m_status->setText(m_model->statusText());
    // The status takes the error colour only while the model flags it as an error, and secondary
    // text colour otherwise.
    setTextColors(m_status, m_model->statusIsError() ? Palette::error() : Palette::secondaryText());
}

void ItemDetailView::syncEntries()
{
    // m_rows exists only for list items, so for every other kind entry changes are ignored.
    if (!m_rows)
        return;
    const QList<ChecklistEntry>& entries = m_model->entries();
    // The rows are kept when their ids match the entries one by one, in order. Example: rows [a,
    // b] with entries [a, b] are updated in place; entries [a, b, c] differ in size and [b, a]
    // differ at the first id, so both rebuild.
    bool sameRows = entries.size() == qsizetype(m_rowWidgets.size());
    for (qsizetype i = 0; sameRows && i < entries.size(); ++i)
        sameRows = entries[i].id == m_rowWidgets[size_t(i)].id;
    if (!sameRows) {
        rebuildEntries();
        return;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ChecklistEntry& entry = entries[i];
        Row& row = m_rowWidgets[size_t(i)];
        row.done->setGlyph(entry.done ? Icon::checkmarkCircleFill : Icon::circle);
        row.done->setColor(entry.done ? Palette::accent() : Palette::secondaryText());
        row.done->setAccessibleName(entry.done ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done"));
        row.text->setStruckThrough(entry.done);
        // Setting the text only when it differs keeps the caret where it is in the row being typed
        // in.
        if (row.text->text() != entry.text)
            row.text->setText(entry.text);
    }
}

void ItemDetailView::rebuildEntries()
{
    // Each row's text field is a child of its row widget, so deleting that widget also deletes the
    // row's done and remove buttons.
    for (Row& row : m_rowWidgets)
        delete row.text->parentWidget();
    m_rowWidgets.clear();
    for (const ChecklistEntry& entry : m_model->entries()) {
        auto* rowWidget = new QWidget(m_checklist);
        rowWidget->setFixedHeight(30);
        auto* layout = new QHBoxLayout(rowWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        // The lambdas capture the entry's id, not its index, so a row's buttons keep addressing
        // the same entry after others are added or removed.
        const QUuid id = entry.id;

        auto* done = new GlyphButton(Icon::circle, 16, Palette::secondaryText(), rowWidget);
        done->setCursor(Qt::PointingHandCursor);
        done->setFixedSize(22, 22);
        connect(done, &QAbstractButton::clicked, this, [this, id] { m_model->toggleEntryDone(id); });
        layout->addWidget(done);

        auto* text = new EntryField(rowWidget);
        text->setFrame(false);
        text->setPlaceholderText(QStringLiteral("Item"));
        text->setAccessibleName(QStringLiteral("Item"));
        text->setFont(Look::font(14));
        text->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
        setTextColors(text, Palette::primaryText());
        // textEdited reports only the person's typing, so setText calls from syncEntries are not
        // sent back.
        connect(text, &QLineEdit::textEdited, this, [this, id](const QString& t) { m_model->setEntryText(id, t); });
        layout->addWidget(text, 1);

        auto* remove = new GlyphButton(Icon::xmark, 9, Palette::secondaryText(), rowWidget);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFixedSize(20, 20);
        remove->setAccessibleName(QStringLiteral("Remove item"));
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            // The row's own button is being clicked: remove it after this click returns.
            QMetaObject::invokeMethod(this, [this, id] { m_model->removeEntry(id); }, Qt::QueuedConnection);
        });
        layout->addWidget(remove);

        m_rows->addWidget(rowWidget);
        m_rowWidgets.push_back(Row{id, done, text});
    }
    // "Add item" is made before the rows; assistive technology reads children in the order they
    // were made, so it moves behind them, as it stands on screen.
    m_addEntry->raise();
    // Tab goes from the last row's text straight to Add item; with no rows, the default order
    // stands.
    if (!m_rowWidgets.empty())
        QWidget::setTabOrder(m_rowWidgets.back().text, m_addEntry);
    // The rebuilt rows now match the entries one for one, so this pass paints their done state and
    // text.
    syncEntries();
}

void ItemDetailView::addEntry()
{
    // The new row is taken to be the last one once the model has added the entry; if there are
    // still no rows, there is nothing to focus.
    m_model->addEntry();
    if (m_rowWidgets.empty())
        return;
    // The new row is where the person types next: put the caret in it and bring it into view
    // once the list has been laid out again, with "Add item" below it for the row after.
    QLineEdit* field = m_rowWidgets.back().text;
    field->setFocus(Qt::OtherFocusReason);
    // Laying the list out now gives the new row its geometry before the scroll requests run.
    m_checklist->layout()->activate();
    // The scroll waits until queued events have run, by which time the scroll area has taken the
    // list's new size. The QPointer drops the request if a rebuild has deleted the row in the
    // meantime.
    QMetaObject::invokeMethod(this, [this, field = QPointer<QLineEdit>(field)] {
        if (!field || !m_checklistScroll)
            return;
        // Add item is brought in first and the field last, so the field always ends up in view,
        // and Add item does too whenever both fit.
        m_checklistScroll->ensureWidgetVisible(m_addEntry, 0, 4);
        m_checklistScroll->ensureWidgetVisible(field, 0, 4);
    }, Qt::QueuedConnection);
}

void ItemDetailView::replaceFile()
{
    // The flag stays set for as long as the chooser runs.
    m_model->setReplacingFile(true);
    // The chooser may run a nested event loop in which this view can be deleted; the QPointer then
    // reads null and nothing further is touched.
    const QPointer<ItemDetailView> self(this);
    const std::optional<QUrl> chosen = chooseFile(this);
    if (!self)
        return;
    m_model->setReplacingFile(false);
    // A cancelled choice only clears the flag.
    if (chosen)
        m_model->replaceFile(*chosen);
}
