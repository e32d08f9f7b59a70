/*
 * Backs Pasteboard::general() with the Clipboard mode of QGuiApplication's clipboard, through one
 * function-local static object.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/pasteboard.h"

namespace {

class QtPasteboard final : public Pasteboard
{
public:
    const QMimeData* contents() const override
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        // No data object and one offering no formats both count as empty, so callers only ever
        // test for nullptr.
        if (!data || data->formats().isEmpty())
            return nullptr;
        return data;
    }

    bool write(QMimeData* data) override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setMimeData(data, QClipboard::Clipboard);
        // On X11 the write only counts once we own the selection.
        return clipboard->ownsClipboard() || !clipboard->supportsSelection();
    }
};

} // namespace

Pasteboard& Pasteboard::general()
{
    static QtPasteboard pasteboard;
    return pasteboard;
}
