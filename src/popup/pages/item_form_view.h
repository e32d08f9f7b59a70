#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

class QTextDocument;

#include "library/item.h"
#include "popup/model/item_draft.h"
#include "ui/icons.h"
#include "popup/pages/key_hint_footer.h"

class ElidedLabel;
class FileDropZone;
class FormatBar;
class KeyHintFooter;
class PopupModel;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class RichTextEditor;

// What the item form shows, decided from the draft and the model's flags alone.
namespace ItemFormPage {

QString headerTitle(const ItemDraft& draft); // "New item" / "Edit item"
bool showsKindPicker(const ItemDraft& draft);

enum class Middle { fileZone, webAddress, textBlock };
Middle middle(ItemKind kind);

// The kind picker's segments, left to right.
QList<std::pair<QString, ItemKind>> kindSegments();

// The file's name as the zone shows it: the new file's, else the stored one's, else none.
std::optional<QString> shownFileName(const ItemDraft& draft);
Icon fileZoneSymbol(const ItemDraft& draft);
QString fileZoneNameLine(const ItemDraft& draft, bool isDownloading);
QString fileZoneHint(const ItemDraft& draft);

QString titlePlaceholder(ItemKind kind);

using Hint = PageHint;
QList<Hint> hints(bool canSave);

enum class Field { content, title };
// Where the keyboard goes when the form is shown.
Field initialFocus(ItemKind kind);

// Only the first dropped address counts; none refuses the drop.
std::optional<QUrl> acceptedDrop(const QList<QUrl>& urls);

// Text from elsewhere (a web page's HTML) keeps its own sizes and paragraph gaps when stored;
// the form shows it like typed text: its body at the editor's 14 px (other sizes in proportion)
// and its paragraphs without gaps. Undone again for what is stored after an edit.
struct DisplayFit
{
    qreal scale = 1; // shown size over stored size
    bool gaps = false; // paragraph gaps were taken out
    bool changed() const { return scale != 1 || gaps; }
};
// What showing `text` takes, and doing it.
DisplayFit fitFor(const QTextDocument& text);
void applyFit(QTextDocument& text, const DisplayFit& fit);
DisplayFit fitToEditor(QTextDocument& text); // both
void undoFit(QTextDocument& text, const DisplayFit& fit);

} // namespace ItemFormPage

// The popup's form for a new or edited text, link or file item, bound to PopupModel::draft.
class ItemFormView final : public QWidget
{
    Q_OBJECT

public:
    explicit ItemFormView(PopupModel& model, QWidget* parent = nullptr);
    ~ItemFormView() override;

    PopupModel& model() const { return m_model; }

    // The field that has the keyboard, if it is one of the form's own fields.
    std::optional<ItemFormPage::Field> focus() const;
    bool isDropTargeted() const;

    // Parts, for tests and the demo renderer.
    QString headerTitleText() const;
    QAbstractButton* backButton() const;
    QPushButton* saveButton() const { return m_save; }
    QList<QAbstractButton*> kindPickerButtons() const;
    bool kindPickerShown() const;
    std::optional<ItemFormPage::Middle> shownMiddle() const;
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* webAddressField() const { return m_web; }
    RichTextEditor* textEditor() const { return m_editor; }
    FormatBar* formatBar() const { return m_formatBar; }
    QWidget* fileZone() const;
    Icon fileZoneSymbol() const;
    QString fileZoneNameText() const;
    QString fileZoneHintText() const;
    QAbstractButton* chooseFileButton() const;
    // The error line's text; empty when it is hidden.
    QString errorText() const;
    QList<ItemFormPage::Hint> shownHints() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeKindPicker();
    QWidget* makeLabeled(const QString& caption, QLineEdit* field);
    QWidget* makeTextBlock();
    QWidget* makeFooter();
    void refresh();
    void refreshRichText();
    void applyInitialFocus();
    // Model calls that can leave this page run after the event that asked for them, so the
    // page is never torn down inside its own event handling.
    void defer(std::function<void()> call);

    PopupModel& m_model;
    bool m_shownOnce = false;

    QLabel* m_headerTitle = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_kindPicker = nullptr;
    QList<QAbstractButton*> m_kindButtons;
    FileDropZone* m_fileZone = nullptr;
    QWidget* m_webBlock = nullptr;
    QLineEdit* m_web = nullptr;
    QWidget* m_textBlock = nullptr;
    FormatBar* m_formatBar = nullptr;
    RichTextEditor* m_editor = nullptr;
    // The rich text the editor was loaded from or hands out; a draft still holding it needs no
    // reload.
    DraftRichText m_shownRichText;
    bool m_followsEditor = false;
    // How the shown text differs from the stored one.
    ItemFormPage::DisplayFit m_fit;
    QLineEdit* m_title = nullptr;
    QLabel* m_error = nullptr;
    KeyHintFooter* m_footer = nullptr;
};
