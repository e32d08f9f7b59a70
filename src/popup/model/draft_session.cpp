/*
 * Builds and holds the draft that a form or an editor works on, and stores it into the Library.
 * The forX functions make starting drafts. set and update replace or change the draft, then
 * release a download that the draft no longer points at, then emit changed. storeForm checks the
 * draft by kind and adds or updates an item; storeEditor does the same for notes and lists. Both
 * write the stored ID back into the draft, so a second save updates the item instead of adding
 * another.
 */
#include "popup/model/draft_session.h"

#include <QTextDocument>

#include "library/library.h"
#include "richtext/rich_text.h"

namespace {

QString trimmed(const QString& text)
{
    return ItemText::trimWhitespaceAndNewlines(text);
}

// What every draft that edits `item` starts from.
ItemDraft editing(const Item& item)
{
    ItemDraft draft;
    // A set editingID makes the store functions update that item instead of adding a new one.
    draft.editingID = item.id();
    draft.kind = item.kind();
    draft.title = item.title();
    draft.content = item.content();
    return draft;
}

// The last path component without its last extension: "Report.final.pdf" gives "Report.final".
QString titleFromFile(const QUrl& url)
{
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Requiring dot > 0 keeps a name with only a leading dot, such as ".profile", whole.
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

DraftSession::DraftSession(Library& library, QObject* parent) : QObject(parent), m_library(library) {}

DraftSession::~DraftSession()
{
    // Only a download the draft still holds is left here; once the file is stored, storeForm
    // clears fileURL and the download is released at that point.
    if (m_download)
        Downloader::release(*m_download);
}

bool DraftSession::usesEditor(ItemKind kind)
{
    return kind == ItemKind::note || kind == ItemKind::list;
}

ItemDraft DraftSession::forAdd(const QString& prefill)
{
    const QString text = trimmed(prefill);
    ItemDraft draft;
    // A prefill that Library::linkURL accepts starts as a link; anything else, including an empty
    // prefill, starts as text.
    draft.kind = Library::linkURL(text) ? ItemKind::link : ItemKind::text;
    draft.content = text;
    return draft;
}

ItemDraft DraftSession::forNew(ItemKind kind)
{
    ItemDraft draft;
    draft.kind = kind;
    // A new list starts with one empty entry, so its checklist is never empty.
    if (kind == ItemKind::list)
        draft.checklist.append(ChecklistEntry{});
    return draft;
}

ItemDraft DraftSession::forForm(const Item& item)
{
    ItemDraft draft = editing(item);
    draft.existingFileName = item.fileName();
    // Read when first needed: the form's editor reads its own, and nothing else needs it before a
    // save. The item's values as they are now, so later changes to it do not leak in.
    if (draft.kind == ItemKind::text) {
        auto snapshot = std::make_shared<const Item>(item.stored());
        draft.richText = DraftRichText::later([snapshot] { return snapshot->attributedText(); });
    }
    return draft;
}

ItemDraft DraftSession::forEditor(const Item& item)
{
    ItemDraft draft = editing(item);
    // Only editor drafts carry the checklist; form drafts leave it empty.
    draft.checklist = item.checklist();
    return draft;
}

void DraftSession::set(ItemDraft draft)
{
    m_draft = std::move(draft);
    // The release check runs after the change, so a draft whose fileURL still equals the download
    // keeps it.
    releaseUnusedDownload();
    Q_EMIT changed();
}

void DraftSession::update(const std::function<void(ItemDraft&)>& change)
{
    change(m_draft);
    releaseUnusedDownload();
    Q_EMIT changed();
}

void DraftSession::releaseUnusedDownload()
{
    // The library keeps its own copy of a stored file; the download is needed no longer.
    if (m_download && m_draft.fileURL != m_download) {
        Downloader::release(*m_download);
        m_download.reset();
    }
}

bool DraftSession::hasTitle() const
{
    return !trimmed(m_draft.title).isEmpty();
}

bool DraftSession::canSave() const
{
    if (!hasTitle())
        return false;
    switch (m_draft.kind) {
    case ItemKind::file:
        return m_draft.fileURL.has_value() || m_draft.existingFileName.has_value();
    case ItemKind::text:
    case ItemKind::link:
        return !trimmed(m_draft.content).isEmpty();
    // These kinds never pass this check; storeEditor stores them.
    case ItemKind::note:
    case ItemKind::list:
        return false;
    }
    return false;
}

void DraftSession::setFile(const QUrl& url)
{
    update([&](ItemDraft& d) {
        d.fileURL = url;
        d.kind = ItemKind::file;
        d.error.reset();
        // Only a blank title is replaced: dropping "Report.final.pdf" on an empty title gives
        // "Report.final", and a typed title stays.
        if (ItemText::trimWhitespace(d.title).isEmpty())
            d.title = titleFromFile(url);
    });
}

void DraftSession::takeDownload(const Downloader::Result& result)
{
    if (result.file) {
        // setFile runs while m_download still names the previous download, so
        // releaseUnusedDownload frees that one before the new file is recorded.
        setFile(*result.file);
        m_download = result.file;
        return;
    }
    // On failure the draft keeps all its fields and gains only the error text.
    update([&](ItemDraft& d) {
        d.error = QStringLiteral("Couldn't download that file. (") + result.error + QStringLiteral(")");
    });
}

bool DraftSession::convertForEditor()
{
    // Edits, and kinds other than note and list, return false and leave the draft unchanged.
    if (m_draft.editingID || !usesEditor(m_draft.kind))
        return false;
    update([](ItemDraft& d) {
        d.error.reset();
        if (d.kind == ItemKind::list) {
            // The typed content becomes entries; if it yields none, one empty entry is added, as
            // forNew does.
            d.checklist = Checklist::parse(d.content);
            if (d.checklist.isEmpty())
                d.checklist.append(ChecklistEntry{});
        }
    });
    return true;
}

DraftSession::Outcome DraftSession::storeForm()
{
    const auto refused = [](QString message) { return Outcome{std::nullopt, false, std::move(message)}; };
    const QString title = trimmed(m_draft.title);
    QString content = trimmed(m_draft.content);
    if (title.isEmpty())
        return refused(QStringLiteral("Enter a title."));

    switch (m_draft.kind) {
    case ItemKind::file:
        if (!m_draft.fileURL && !m_draft.existingFileName)
            return refused(QStringLiteral("Choose a file to add."));
        break;
    case ItemKind::text:
        if (content.isEmpty())
            return refused(QStringLiteral("Enter the text to keep."));
        break;
    case ItemKind::link: {
        const std::optional<QString> link = Library::linkAddress(content);
        if (!link)
            return refused(QString::fromUtf8(kLinkMessage));
        // A link is stored as the address linkAddress returns, not as it was typed.
        content = *link;
        break;
    }
    case ItemKind::note:
    case ItemKind::list:
        // Notes and lists get an empty Outcome here, with no ID and no error.
        return {};
    }

    ItemPtr existing = m_draft.editingID ? m_library.item(*m_draft.editingID) : nullptr;
    // A deleted item counts as gone, so the draft is stored as a new item.
    if (existing && existing->isDeleted())
        existing = nullptr;
    // The edited file item went away and took its bytes: a new item needs a file again.
    if (!existing && m_draft.kind == ItemKind::file && !m_draft.fileURL)
        return refused(QStringLiteral("Choose a file to add."));

    // Written before the text is stored, so the text and its rich form are stored moments
    // apart however long the writing takes.
    std::optional<QByteArray> richText;
    if (m_draft.kind == ItemKind::text && m_draft.richText)
        richText = RichText::rtf(*m_draft.richText);

    ItemPtr stored;
    try {
        if (existing) {
            m_library.update(*existing, title, content, m_draft.fileURL);
            stored = existing;
        } else if (m_draft.kind == ItemKind::file) {
            stored = m_library.addFile(*m_draft.fileURL, title);
        } else {
            stored = m_library.add(m_draft.kind, title, content);
        }
    } catch (const LibraryError& error) {
        return refused(error.description());
    } catch (const std::exception& error) {
        return refused(QString::fromUtf8(error.what()));
    }
    // A null result without an exception gives an empty Outcome.
    if (!stored)
        return {};

    if (stored->kind() == ItemKind::text) {
        // Every stored text item has its rich text set, nullopt when the draft had none, and
        // commitChanges then writes it.
        stored->setRichText(std::move(richText));
        m_library.commitChanges();
    }

    const QUuid storedID = stored->id();
    const std::optional<QString> storedFileName = stored->fileName();
    // Clearing fileURL makes releaseUnusedDownload drop the download, since the library keeps its
    // own copy; existingFileName lets canSave pass without a new file.
    update([&](ItemDraft& d) {
        d.editingID = storedID;
        d.fileURL.reset();
        d.existingFileName = storedFileName;
    });
    // The second field is true only when a new item was added rather than an existing one updated.
    return Outcome{storedID, !existing, std::nullopt};
}

DraftSession::Outcome DraftSession::storeEditor()
{
    const QString title = trimmed(m_draft.title);
    if (title.isEmpty())
        return {};
    const QString body =
        m_draft.kind == ItemKind::list ? Checklist::serialize(m_draft.checklist) : trimmed(m_draft.content);

    if (m_draft.editingID) {
        const QUuid id = *m_draft.editingID;
        const ItemPtr item = m_library.item(id);
        // Deleted meanwhile: the editor stores nothing.
        if (!item || item->isDeleted())
            return {};
        // An unchanged title and body skip the update, so saving an untouched note writes nothing.
        if (item->title() != title || item->content() != body) {
            try {
                m_library.update(*item, title, body);
            } catch (const std::exception&) {
                // A note has no file to fail on; nothing the person could act on here.
            }
        }
        // The ID is returned even if the update threw.
        return Outcome{id, false, std::nullopt};
    }

    ItemPtr stored;
    try {
        stored = m_library.add(m_draft.kind, title, body);
    } catch (const LibraryError& error) {
        // Only LibraryError is turned into a message here; any other exception leaves this
        // function.
        return Outcome{std::nullopt, false, error.description()};
    }
    if (!stored)
        return {};
    const QUuid storedID = stored->id();
    // The new ID goes back into the draft, so the next store updates this item.
    update([&](ItemDraft& d) { d.editingID = storedID; });
    return Outcome{storedID, true, std::nullopt};
}
