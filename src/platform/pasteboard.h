#pragma once

#include <QList>
#include <QUrl>

class QMimeData;

// The clipboard as the program uses it: read the whole contents, or replace them in one write.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // Current contents, or nullptr when empty. Owned by the pasteboard; valid until the next write.
    virtual const QMimeData* contents() const = 0;
    // Replaces everything on the pasteboard; takes ownership. True when the system took the write.
    virtual bool write(QMimeData* data) = 0;

    // The desktop's clipboard (QClipboard). Needs a QGuiApplication.
    static Pasteboard& general();
};
