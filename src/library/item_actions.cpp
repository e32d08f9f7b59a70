#include "library/item_actions.h"

#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

#include "library/item.h"
#include "library/library.h"
#include "richtext/rich_text_mime.h"
#include "platform/pasteboard.h"
#include "platform/url_opener.h"

namespace {

std::unique_ptr<QMimeData> fileData(const QUrl& file)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({file});
    // File managers paste files from this list; "copy" keeps the original where it is.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + file.toEncoded());
    return data;
}

// A link's address when its content parses as an absolute address.
std::optional<QUrl> linkAddress(const QString& content)
{
    const QUrl url(content, QUrl::StrictMode);
    if (content.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

namespace ItemActions {

bool copy(const Item& item, Library& library, Pasteboard& pasteboard)
{
    std::unique_ptr<QMimeData> data;
    switch (item.kind()) {
    case ItemKind::file: {
        const auto file = library.cachedFileURL(item);
        if (!file)
            return false;
        data = fileData(*file);
        break;
    }
    case ItemKind::text: {
        // Most Linux programs paste formatted text only from HTML, which is made off the UI
        // thread: a long text would otherwise hold the program up on every copy.
        if (const auto rtf = item.richText()) {
            data = std::make_unique<RichTextMimeData>(item.content(), *rtf);
        } else {
            data = std::make_unique<QMimeData>();
            data->setText(item.content());
        }
        break;
    }
    case ItemKind::link:
        data = std::make_unique<QMimeData>();
        // Not checked first: whatever the link holds goes out (the list itself stores it encoded).
        data->setData(QStringLiteral("text/uri-list"), item.content().toUtf8() + "\r\n");
        data->setText(item.content());
        break;
    case ItemKind::note:
    case ItemKind::list: return false;
    }
    return pasteboard.write(data.release());
}

bool copy(const Item& item, Library& library) { return copy(item, library, Pasteboard::general()); }

std::unique_ptr<QMimeData> dragProvider(const Item& item, Library& library)
{
    switch (item.kind()) {
    case ItemKind::file: {
        const auto file = library.cachedFileURL(item);
        if (!file)
            return nullptr;
        auto data = std::make_unique<QMimeData>();
        data->setUrls({*file});
        return data;
    }
    case ItemKind::text: {
        auto data = std::make_unique<QMimeData>();
        data->setText(item.content());
        return data;
    }
    case ItemKind::link: {
        const auto url = linkAddress(item.content());
        if (!url)
            return nullptr;
        auto data = std::make_unique<QMimeData>();
        data->setUrls({*url});
        data->setText(item.content());
        return data;
    }
    case ItemKind::note:
    case ItemKind::list: return nullptr;
    }
    return nullptr;
}

bool open(const Item& item, Library& library)
{
    std::optional<QUrl> url;
    switch (item.kind()) {
    case ItemKind::file: url = library.cachedFileURL(item); break;
    case ItemKind::link: url = linkAddress(item.content()); break;
    case ItemKind::text:
    case ItemKind::note:
    case ItemKind::list: return false;
    }
    return url && UrlOpener::current().open(*url);
}

} // namespace ItemActions
