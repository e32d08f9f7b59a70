#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include "library/item.h"
#include "ui/icons.h"
#include "popup/pages/key_hint_footer.h"

struct ItemDraft;
class EntryRow;
class KeyHintFooter;
class PopupModel;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

// What the note and list editor shows, decided from the draft alone.
namespace NoteEditorPage {

// Which of the page's fields has the keyboard.
struct Field
{
    enum class Kind { entry, title, body };
    Kind kind = Kind::title;
    QUuid entry; // only for `entry`

    static Field title() { return {Kind::title, {}}; }
    static Field body() { return {Kind::body, {}}; }
    static Field forEntry(const QUuid& id) { return {Kind::entry, id}; }
    bool operator==(const Field& other) const
    {
        return kind == other.kind && (kind != Kind::entry || entry == other.entry);
    }
};

bool isList(const ItemDraft& draft);
// "New note", "New list", or the kind's word for an edited item ("Note", "List").
QString headerTitle(const ItemDraft& draft);
// "2 of 5 done": only entries with text (spaces and tabs aside) count.
QString doneCount(const QList<ChecklistEntry>& entries);
QString titlePlaceholder(const ItemDraft& draft);

using Hint = PageHint;
QList<Hint> hints(const ItemDraft& draft);

// Where the keyboard goes when the page is shown.
Field initialFocus(const ItemDraft& draft);
// Where Return in the title sends it; none clears the focus.
std::optional<Field> focusAfterTitleReturn(const ItemDraft& draft);

Icon toggleSymbol(bool done);            // checkmarkCircleFill / circle
QString toggleAccessibleText(bool done); // "Mark as not done" / "Mark as done"

} // namespace NoteEditorPage

// The popup's editor for notes and lists, bound to PopupModel::draft. Nothing is stored here:
// the model commits the draft when the person goes back.
class NoteEditorView final : public QWidget
{
    Q_OBJECT

public:
    explicit NoteEditorView(PopupModel& model, QWidget* parent = nullptr);
    ~NoteEditorView() override;

    PopupModel& model() const { return m_model; }

    std::optional<NoteEditorPage::Field> focus() const;
    void setFocusField(const std::optional<NoteEditorPage::Field>& field);

    // Parts, for tests and the demo renderer.
    QAbstractButton* backButton() const;
    QString headerTitleText() const;
    // Empty when the page shows a note.
    QString doneCountText() const;
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* bodyEditor() const { return m_body; }
    bool showsChecklist() const;
    QAbstractButton* addEntryButton() const;
    // The entry fields in the order shown.
    QList<QLineEdit*> entryFields() const;
    QLineEdit* entryField(const QUuid& id) const;
    QAbstractButton* entryToggle(const QUuid& id) const;
    QAbstractButton* entryRemoveButton(const QUuid& id) const;
    QScrollArea* checklistArea() const { return m_checklistArea; }
    QList<NoteEditorPage::Hint> shownHints() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeChecklist();
    QWidget* makeFooter();
    void refresh();
    void syncChecklist();
    void refreshFooter();
    void entryReturn(const QUuid& id);
    void scrollToEntry(const QUuid& id);

    PopupModel& m_model;
    bool m_shownOnce = false;

    QLabel* m_headerTitle = nullptr;
    QAbstractButton* m_back = nullptr;
    QLabel* m_doneCount = nullptr;
    QLineEdit* m_title = nullptr;
    QWidget* m_bodyBlock = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QScrollArea* m_checklistArea = nullptr;
    QVBoxLayout* m_entryLayout = nullptr;
    QAbstractButton* m_addEntry = nullptr;
    QHash<QUuid, EntryRow*> m_rows;
    QList<EntryRow*> m_order;
    KeyHintFooter* m_footer = nullptr;
    QMetaObject::Connection m_focusConnection;
};
