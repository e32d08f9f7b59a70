#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "library/item.h"
#include "library/library.h"

class Pasteboard;
class QTextDocument;

// The detail editor's state and its save-as-you-type rules for one item, without widgets.
// Edits go straight into the item; after each real change of the title, content, pin, tags,
// checklist or rich text the library saves. Rules never run for the starting values.
class ItemDetailModel final : public QObject
{
    Q_OBJECT

public:
    ItemDetailModel(ItemPtr item, Library& library, QObject* parent = nullptr);
    ~ItemDetailModel() override;

    ItemPtr item() const { return m_item; }

    // Fills the working copies from the item (once, when the editor is first shown).
    void appear();
    // The editor goes away: a blank title gets its last non-blank title back and the store is
    // saved, unless the item was deleted. Afterwards the model stops watching the item.
    void depart();
    // The same restore while the editor stays (window closed, program quitting).
    void restoreBlankTitle();
    bool hasDeparted() const { return m_departed; }

    // View state.
    QString lastTitle() const { return m_lastTitle; }
    QString tagsText() const { return m_tagsText; }
    const QList<ChecklistEntry>& entries() const { return m_entries; }
    const QTextDocument& richText() const { return *m_richText; }
    // The working copy itself, for the editor to show and edit in place, so that a long text is
    // never copied; the editor then hands this very document to setRichText after each edit.
    std::shared_ptr<QTextDocument> editableRichText() const { return m_richText; }
    std::optional<QString> message() const { return m_message; }
    bool replacingFile() const { return m_replacingFile; }
    void setReplacingFile(bool replacing) { m_replacingFile = replacing; }

    // Edits of the item's own fields.
    void setTitle(const QString& title);
    void setContent(const QString& content);
    void togglePin();
    // Edits of the working copies.
    void setTagsText(const QString& text);
    void setRichText(const QTextDocument& text);
    void setEntries(const QList<ChecklistEntry>& entries);
    void addEntry();
    void removeEntry(const QUuid& id);
    void setEntryText(const QUuid& id, const QString& text);
    void toggleEntryDone(const QUuid& id);

    // Actions.
    void copy();
    void copy(Pasteboard& pasteboard);
    void open();
    void replaceFile(const QUrl& file);

    // What the editor shows.
    bool isTitleBlank() const;
    QString titleWarning() const;
    QString copyButtonTitle() const;
    QString statusText() const;
    bool statusIsError() const;

Q_SIGNALS:
    // The item's title, content or pin changed, from here or from elsewhere.
    void itemFieldsChanged();
    void lastTitleChanged();
    void entriesChanged();
    void messageChanged();

private:
    void watch();
    void setMessage(const std::optional<QString>& message);
    void commit();
    bool sameAsItem(const std::pair<QString, std::optional<QByteArray>>& value) const;

    ItemPtr m_item;
    QPointer<Library> m_library;

    QString m_lastTitle;
    QString m_tagsText;
    QList<ChecklistEntry> m_entries;
    std::shared_ptr<QTextDocument> m_richText;
    // The working copy's plain characters and RTF as last seen; absent until the first change,
    // when it is the item's own text.
    std::optional<std::pair<QString, std::optional<QByteArray>>> m_seenRichText;
    bool m_replacingFile = false;
    std::optional<QString> m_message;

    // The item's watched values as last seen, so a rule runs once per real change.
    QString m_seenTitle;
    QString m_seenContent;
    bool m_seenPinned = false;
    bool m_suspended = false;
    bool m_departed = false;
};
