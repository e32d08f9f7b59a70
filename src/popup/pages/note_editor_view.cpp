/*
 * Builds the popup's note and list editor and keeps it in step with the draft. The NoteEditorPage
 * functions decide texts, hints and focus targets from an ItemDraft alone. NoteEditorView lays out
 * the header, title field, plain-text body or checklist, and footer, and refresh() redraws them
 * whenever PopupModel emits draftChanged. Edits travel the other way: each field's signal writes
 * into the model's draft, which then refreshes the view, so each setter compares with what is
 * shown before writing. Checklist rows are held per entry id in m_rows, and their shown order is
 * kept in m_order.
 */
#include "popup/pages/note_editor_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/page_parts.h"
#include "ui/icons.h"
#include "popup/model/item_draft.h"
#include "popup/model/popup_model.h"
#include "ui/look.h"

// ---------------------------------------------------------------------------------------------
// Decisions

namespace NoteEditorPage {

bool isList(const ItemDraft& draft)
{
    return draft.kind == ItemKind::list;
}

// An editingID marks the draft as an existing item.
QString headerTitle(const ItemDraft& draft)
{
    const QString word = title(draft.kind);
    return draft.editingID ? word : QStringLiteral("New ") + word.toLower();
}

// Entries blank after trimming are left out of both counts: "a" done, "  " done and "b" open give
// "1 of 2 done".
QString doneCount(const QList<ChecklistEntry>& entries)
{
    int counted = 0;
    int done = 0;
    for (const ChecklistEntry& entry : entries) {
        if (ItemText::trimWhitespace(entry.text).isEmpty())
            continue;
        ++counted;
        if (entry.done)
            ++done;
    }
    return QStringLiteral("%1 of %2 done").arg(done).arg(counted);
}

QString titlePlaceholder(const ItemDraft& draft)
{
    return isList(draft) ? QStringLiteral("List title (needed to save)") : QStringLiteral("Title (needed to save)");
}

// Esc's caption follows what going back does. A title with non-blank text is saved; otherwise a
// new draft is discarded and an edited one loses its changes. Lists add the Return hint.
QList<Hint> hints(const ItemDraft& draft)
{
    QString esc;
    if (!ItemText::trimWhitespace(draft.title).isEmpty())
        esc = QStringLiteral("Save and go back");
    else if (!draft.editingID)
        esc = QStringLiteral("Discard");
    else
        esc = QStringLiteral("Discard changes");
    QList<Hint> result{{QStringLiteral("Esc"), esc}};
    if (isList(draft))
        result.append({QStringLiteral("Return"), QStringLiteral("Next item")});
    return result;
}

// An edited note starts in the body and an edited list in its last entry. A new draft, an empty
// title or an edited list with no entries starts in the title.
Field initialFocus(const ItemDraft& draft)
{
    // The title is tested as typed: a title of spaces still counts as one here.
    if (draft.editingID && !draft.title.isEmpty()) {
        if (!isList(draft))
            return Field::body();
        if (!draft.checklist.isEmpty())
            return Field::forEntry(draft.checklist.last().id);
    }
    return Field::title();
}

// A list with no entries gives none, so Return in the title just drops the focus.
std::optional<Field> focusAfterTitleReturn(const ItemDraft& draft)
{
    if (!isList(draft))
        return Field::body();
    if (draft.checklist.isEmpty())
        return std::nullopt;
    return Field::forEntry(draft.checklist.first().id);
}

Icon toggleSymbol(bool done)
{
    return done ? Icon::checkmarkCircleFill : Icon::circle;
}

QString toggleAccessibleText(bool done)
{
    return done ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done");
}

} // namespace NoteEditorPage

// ---------------------------------------------------------------------------------------------
// One checklist entry: the done toggle, the text and the remove button.

class EntryRow final : public QWidget
{
public:
    // Ends with setDone(false) so the first look is applied even though m_done already starts
    // false.
    EntryRow(const QUuid& id, QWidget* parent)
        : QWidget(parent)
        , m_id(id)
    {
        setFixedHeight(34);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 6, 0);
        row->setSpacing(10);
        m_toggle = new GlyphButton(NoteEditorPage::toggleSymbol(false), 17, Palette::secondaryText(), this);
        m_toggle->setFixedBox(QSize(22, 22));
        row->addWidget(m_toggle);
        m_field = new QLineEdit(this);
        m_field->setPlaceholderText(QStringLiteral("Item"));
        PageParts::makePlain(m_field, 14, QFont::Normal, Palette::primaryText());
        row->addWidget(m_field, 1);
        QColor dim = Palette::secondaryText();
        dim.setAlphaF(0.7);
        m_remove = new GlyphButton(Icon::xmark, 10, dim, this);
        m_remove->setFixedBox(QSize(20, 20));
        m_remove->setToolTip(QStringLiteral("Remove item"));
        m_remove->setAccessibleName(QStringLiteral("Remove item"));
        row->addWidget(m_remove);
        setDone(false);
    }

    QUuid id() const { return m_id; }
    QLineEdit* field() const { return m_field; }
    GlyphButton* toggle() const { return m_toggle; }
    GlyphButton* remove() const { return m_remove; }

    void setText(const QString& text)
    {
        // Only a change from elsewhere resets the field, so typing never moves the caret.
        if (m_field->text() != text)
            m_field->setText(text);
    }

    void setDone(bool done)
    {
        // m_initialised makes the first call always style the row; after that, an unchanged state
        // returns early.
        if (m_initialised && done == m_done)
            return;
        m_initialised = true;
        m_done = done;
        m_toggle->setGlyph(NoteEditorPage::toggleSymbol(done), done ? Palette::accent() : Palette::secondaryText());
        m_toggle->setAccessibleName(NoteEditorPage::toggleAccessibleText(done));
        QFont font = m_field->font();
        font.setStrikeOut(done);
        m_field->setFont(font);
        // A done entry is struck out and greyed through the field's own font and palette.
        QPalette p = m_field->palette();
        p.setColor(QPalette::Text, done ? Palette::secondaryText() : Palette::primaryText());
        m_field->setPalette(p);
    }

    bool isDone() const { return m_done; }

private:
    QUuid m_id;
    GlyphButton* m_toggle;
    QLineEdit* m_field;
    GlyphButton* m_remove;
    bool m_done = false;
    bool m_initialised = false;
};

// ---------------------------------------------------------------------------------------------
// The page

NoteEditorView::NoteEditorView(PopupModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    QVBoxLayout* layout = PageParts::pageColumn(this, makeHeader());

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("noteTitleField"));
    PageParts::makePlain(m_title, 20, QFont::DemiBold, Palette::primaryText());
    m_title->setContentsMargins(18, 14, 18, 6);
    // textEdited fires only for typing, not for setText in refresh(), so the model never receives
    // its own change back.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setDraftTitle(text); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        const auto next = NoteEditorPage::focusAfterTitleReturn(m_model.draft());
        if (next)
            setFocusField(next);
        else
            m_title->clearFocus();
    });
    layout->addWidget(m_title);

    m_bodyBlock = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(m_bodyBlock);
    bodyLayout->setContentsMargins(13, 0, 13, 8);
    m_body = new QPlainTextEdit(m_bodyBlock);
    m_body->setObjectName(QStringLiteral("noteBody"));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setFont(Look::font(14));
    m_body->viewport()->setAutoFillBackground(false);
    {
        QPalette p = m_body->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, Palette::primaryText());
        p.setColor(QPalette::Highlight, Palette::accent());
        p.setColor(QPalette::HighlightedText, Qt::white);
        m_body->setPalette(p);
    }
    m_body->setTabChangesFocus(true);
    PageParts::styleScrollBar(m_body->verticalScrollBar());
    // textChanged also fires for setPlainText in refresh(); comparing with the draft keeps that
    // from writing the same content back.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_body->toPlainText();
        if (text != m_model.draft().content)
            m_model.setDraftContent(text);
    });
    bodyLayout->addWidget(m_body);
    layout->addWidget(m_bodyBlock, 1);

    layout->addWidget(makeChecklist(), 1);
    layout->addWidget(PageParts::divider(this));
    layout->addWidget(makeFooter());

    // Every draft change rebuilds the page through refresh(); the call at the end fills it once
    // for the starting draft.
    connect(&m_model, &PopupModel::draftChanged, this, &NoteEditorView::refresh);
    // Whenever focus lands in an entry field, that entry is scrolled into view. The connection is
    // kept so the destructor can cut it.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (EntryRow* row : std::as_const(m_order))
            if (row->field() == now) {
                scrollToEntry(row->id());
                return;
            }
    });
    refresh();
}

NoteEditorView::~NoteEditorView()
{
    // QWidget's destructor still moves the focus, after our members are gone.
    disconnect(m_focusConnection);
}

QWidget* NoteEditorView::makeHeader()
{
    const PageParts::PageHeader parts = PageParts::pageHeader(this);
    QWidget* header = parts.widget;
    QHBoxLayout* row = parts.row;
    // Tab walks the fields, each showing its caret; the capsule shows no focus, and Esc
    // already goes back.
    parts.back->setFocusPolicy(Qt::NoFocus);
    // Going back tears this page down; let the click finish first.
    connect(parts.back, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [this] { m_model.backToList(); }); });
    m_back = parts.back;
    m_headerTitle = parts.title;
    row->addStretch(1);
    // Starts empty; refresh() sets its text and shows it only for lists.
    m_doneCount = PageParts::label({}, 12, QFont::Normal, Palette::secondaryText(), header);
    row->addWidget(m_doneCount);
    return header;
}

QWidget* NoteEditorView::makeChecklist()
{
    m_checklistArea = new QScrollArea(this);
    m_checklistArea->setFrameShape(QFrame::NoFrame);
    m_checklistArea->setWidgetResizable(true);
    m_checklistArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its entries take the keyboard; the area itself would be a Tab stop that shows nothing.
    m_checklistArea->setFocusPolicy(Qt::NoFocus);
    m_checklistArea->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 0, 12, 8);
    column->setSpacing(2);
    m_entryLayout = new QVBoxLayout;
    m_entryLayout->setContentsMargins(0, 0, 0, 0);
    m_entryLayout->setSpacing(2);
    column->addLayout(m_entryLayout);

    auto* add = new GlyphButton(Icon::plus, 13, Palette::secondaryText(), content);
    add->setText(QStringLiteral("Add item"));
    add->setAccessibleName(QStringLiteral("Add item"));
    add->setContentsMargins(0, 6, 0, 6);
    // Adds back the 6 px top and bottom content margins to the size hint.
    add->setMinimumHeight(add->sizeHint().height() + 12);
    // The id addEntry returns is focused; setFocusField does nothing if no row has that id yet.
    connect(add, &QAbstractButton::clicked, this, [this] {
        const QUuid id = m_model.addEntry(std::nullopt);
        setFocusField(NoteEditorPage::Field::forEntry(id));
    });
    m_addEntry = add;
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(6, 0, 0, 0);
    addRow->addWidget(add);
    addRow->addStretch(1);
    column->addLayout(addRow);
    column->addStretch(1);
    m_checklistArea->setWidget(content);
    // setWidget() turns the background on; the card should show through.
    content->setAutoFillBackground(false);
    PageParts::styleScrollBar(m_checklistArea->verticalScrollBar());
    return m_checklistArea;
}

QWidget* NoteEditorView::makeFooter()
{
    m_footer = new KeyHintFooter(this);
    return m_footer;
}

void NoteEditorView::refresh()
{
    // The checklist rows are synced after the header and fields, and the footer last. Each text
    // setter compares first, so an unchanged draft touches no field.
    const ItemDraft& draft = m_model.draft();
    const bool list = NoteEditorPage::isList(draft);
    m_headerTitle->setText(NoteEditorPage::headerTitle(draft));
    m_doneCount->setVisible(list);
    if (list)
        m_doneCount->setText(NoteEditorPage::doneCount(draft.checklist));
    if (m_title->text() != draft.title)
        m_title->setText(draft.title);
    m_title->setPlaceholderText(NoteEditorPage::titlePlaceholder(draft));
    m_bodyBlock->setVisible(!list);
    m_checklistArea->setVisible(list);
    // The body is refreshed only while a note is shown; a list's content is not pushed into the
    // hidden editor.
    if (!list && m_body->toPlainText() != draft.content)
        m_body->setPlainText(draft.content);
    syncChecklist();
    refreshFooter();
}

// Builds the new id-to-row map by taking rows out of m_rows: rows found are reused and missing
// ones are created. Whatever stays in m_rows afterwards belongs to removed entries, and those rows
// are hidden and deleted later.
void NoteEditorView::syncChecklist()
{
    const QList<ChecklistEntry>& entries = m_model.draft().checklist;
    QHash<QUuid, EntryRow*> kept;
    QList<EntryRow*> order;
    for (const ChecklistEntry& entry : entries) {
        if (kept.contains(entry.id))
            continue; // a repeated id would share one field; show it once
        EntryRow* row = m_rows.take(entry.id);
        if (!row) {
            row = new EntryRow(entry.id, m_checklistArea->widget());
            const QUuid id = entry.id;
            // Handlers capture the entry id, not the row, and look it up in the draft each time,
            // so they keep working when entries move. Every entry with that id is changed.
            connect(row->field(), &QLineEdit::textEdited, this, [this, id](const QString& text) {
                m_model.updateDraft([&](ItemDraft& draft) {
                    for (ChecklistEntry& e : draft.checklist)
                        if (e.id == id)
                            e.text = text;
                });
            });
            connect(row->field(), &QLineEdit::returnPressed, this, [this, id] { entryReturn(id); });
            connect(row->toggle(), &QAbstractButton::clicked, this, [this, id] {
                m_model.updateDraft([&](ItemDraft& draft) {
                    for (ChecklistEntry& e : draft.checklist)
                        if (e.id == id)
                            e.done = !e.done;
                });
            });
            connect(row->remove(), &QAbstractButton::clicked, this, [this, id] {
                // The button goes with its row; remove once the click is over.
                QTimer::singleShot(0, this, [this, id] { m_model.removeEntry(id); });
            });
        }
        row->setText(entry.text);
        row->setDone(entry.done);
        kept.insert(entry.id, row);
        order.append(row);
    }
    for (EntryRow* gone : std::as_const(m_rows))
        gone->deleteLater();
    for (EntryRow* gone : std::as_const(m_rows))
        gone->hide();
    m_rows = kept;
    // The layout is rebuilt only when the row order differs: all old rows are taken out, and the
    // new order is added back and shown.
    if (order != m_order) {
        for (EntryRow* row : std::as_const(m_order))
            m_entryLayout->removeWidget(row);
        for (EntryRow* row : std::as_const(order)) {
            m_entryLayout->addWidget(row);
            row->show();
        }
        m_order = order;
    }
}

void NoteEditorView::refreshFooter()
{
    m_footer->setHints(NoteEditorPage::hints(m_model.draft()));
}

// The model receives the entry where Return was pressed and returns the id to focus. If no row has
// that id yet, setFocusField does nothing.
void NoteEditorView::entryReturn(const QUuid& id)
{
    const QUuid added = m_model.addEntry(id);
    setFocusField(NoteEditorPage::Field::forEntry(added));
}

void NoteEditorView::scrollToEntry(const QUuid& id)
{
    // The new row is placed by the next layout pass; scroll once it has its geometry.
    QTimer::singleShot(0, this, [this, id] {
        EntryRow* row = m_rows.value(id);
        if (!row)
            return;
        if (QWidget* content = m_checklistArea->widget(); content && content->layout())
            content->layout()->activate();
        m_checklistArea->ensureWidgetVisible(row, 0, 0);
    });
}

void NoteEditorView::setFocusField(const std::optional<NoteEditorPage::Field>& field)
{
    using K = NoteEditorPage::Field::Kind;
    // None clears the focus of whichever child of this page holds it.
    if (!field) {
        if (QWidget* focused = focusWidget())
            focused->clearFocus();
        return;
    }
    switch (field->kind) {
    case K::title: m_title->setFocus(Qt::OtherFocusReason); break;
    case K::body: m_body->setFocus(Qt::OtherFocusReason); break;
    case K::entry:
        // An unknown entry id leaves the focus where it is; a found one is also scrolled into
        // view.
        if (EntryRow* row = m_rows.value(field->entry)) {
            row->field()->setFocus(Qt::OtherFocusReason);
            scrollToEntry(field->entry);
        }
        break;
    }
}

std::optional<NoteEditorPage::Field> NoteEditorView::focus() const
{
    // Reads the application's focus widget, so focus outside this page, or in a field not in
    // m_order, gives none.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return std::nullopt;
    if (focused == m_title)
        return NoteEditorPage::Field::title();
    if (focused == m_body)
        return NoteEditorPage::Field::body();
    for (EntryRow* row : m_order)
        if (row->field() == focused)
            return NoteEditorPage::Field::forEntry(row->id());
    return std::nullopt;
}

void NoteEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the focus; later shows leave it as it is.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Deferred to the event loop so it runs after showing completes.
    QTimer::singleShot(0, this, [this] {
        // A stored note opens with the caret after its text, ready to go on writing.
        m_body->moveCursor(QTextCursor::End);
        setFocusField(NoteEditorPage::initialFocus(m_model.draft()));
    });
}

QAbstractButton* NoteEditorView::backButton() const
{
    return m_back;
}

QString NoteEditorView::headerTitleText() const
{
    return m_headerTitle->text();
}

QString NoteEditorView::doneCountText() const
{
    // isHidden reflects refresh()'s setVisible even before the page itself is shown, when
    // isVisible would still be false.
    return m_doneCount->isHidden() ? QString() : m_doneCount->text();
}

bool NoteEditorView::showsChecklist() const
{
    return !m_checklistArea->isHidden();
}

QAbstractButton* NoteEditorView::addEntryButton() const
{
    return m_addEntry;
}

QList<QLineEdit*> NoteEditorView::entryFields() const
{
    QList<QLineEdit*> fields;
    // Follows m_order, the shown order; the per-id lookups below use m_rows and give null for an
    // unknown id.
    for (EntryRow* row : m_order)
        fields.append(row->field());
    return fields;
}

QLineEdit* NoteEditorView::entryField(const QUuid& id) const
{
    EntryRow* row = m_rows.value(id);
    return row ? row->field() : nullptr;
}

QAbstractButton* NoteEditorView::entryToggle(const QUuid& id) const
{
    EntryRow* row = m_rows.value(id);
    return row ? row->toggle() : nullptr;
}

QAbstractButton* NoteEditorView::entryRemoveButton(const QUuid& id) const
{
    EntryRow* row = m_rows.value(id);
    return row ? row->remove() : nullptr;
}

QList<NoteEditorPage::Hint> NoteEditorView::shownHints() const
{
    // Reads back the footer's views, not the draft, so it reports what is on screen.
    return m_footer->hints();
}
