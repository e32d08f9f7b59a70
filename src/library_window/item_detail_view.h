#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "library/item.h"
#include "library_window/model/item_detail_model.h"

class EntryField;
class GlassCard;
class GlyphButton;
class ItemCard;
class Library;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QAbstractButton;
class QVBoxLayout;
class RichTextEditor;

// The pane that edits one item in place and saves as the person types.
class ItemDetailView final : public QWidget
{
    Q_OBJECT

public:
    ItemDetailView(ItemPtr item, Library& library, std::function<void()> close, std::function<void()> deleteItem,
                   QWidget* parent = nullptr);
    // Leaving restores a blank title (see ItemDetailModel::depart) unless that already happened.
    ~ItemDetailView() override;

    ItemDetailModel& model() { return *m_model; }
    ItemPtr item() const { return m_model->item(); }

    // The editor goes away: restore a blank title and save. Safe to call more than once.
    void depart();

    // Chooses the file for "Replace…"; the default shows a file dialog. Tests swap it.
    std::function<std::optional<QUrl>(QWidget*)> chooseFile;

    // Parts, for tests and for the window.
    QPlainTextEdit* titleField() const { return m_title; }
    QLabel* titleWarningLabel() const { return m_warning; }
    QLineEdit* tagsField() const { return m_tags; }
    QLineEdit* addressField() const { return m_address; }
    QPlainTextEdit* noteField() const { return m_note; }
    RichTextEditor* richTextEditor() const { return m_rich; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* replaceButton() const { return m_replace; }
    QAbstractButton* pinButton() const { return m_pin; }
    QAbstractButton* closeButton() const { return m_close; }
    QAbstractButton* deleteButton() const { return m_delete; }
    QLabel* statusLabel() const { return m_status; }
    QWidget* checklistArea() const { return m_checklist; }
    QPushButton* addEntryButton() const { return m_addEntry; }
    ItemCard* filePreview() const { return m_preview; }

    void replaceFile();
    // "Add item": a new empty entry, with the caret in it.
    void addEntry();

private:
    QWidget* buildEditor();
    void syncFromItem();
    void syncMessage();
    void syncEntries();
    void rebuildEntries();

    QPointer<Library> m_library;
    ItemDetailModel* m_model;
    std::function<void()> m_closeCallback;
    std::function<void()> m_deleteCallback;

    GlassCard* m_card = nullptr;
    QLabel* m_kind = nullptr;
    QAbstractButton* m_pin = nullptr;
    QAbstractButton* m_close = nullptr;
    QPlainTextEdit* m_title = nullptr;
    QLabel* m_warning = nullptr;
    QLineEdit* m_tags = nullptr;
    QLineEdit* m_address = nullptr;
    QPlainTextEdit* m_note = nullptr;
    RichTextEditor* m_rich = nullptr;
    ItemCard* m_preview = nullptr;
    QWidget* m_checklist = nullptr;
    QScrollArea* m_checklistScroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_addEntry = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_replace = nullptr;
    QAbstractButton* m_delete = nullptr;
    QLabel* m_status = nullptr;
    struct Row
    {
        QUuid id;
        GlyphButton* done = nullptr;
        EntryField* text = nullptr;
    };
    std::vector<Row> m_rowWidgets;
};
