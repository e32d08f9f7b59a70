#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QUuid>

class Item;

// Pictures of image files, decoded off the main thread once per item and size and kept in a
// bounded cache, so painting a card never decodes.
class ThumbnailCache final : public QObject
{
    Q_OBJECT

public:
    enum class State { pending, picture, none };
    struct Result
    {
        State state = State::none;
        QImage image;
    };

    explicit ThumbnailCache(QObject* parent = nullptr);

    // The item's picture cropped to fill `size` (device pixels). The first ask starts the work
    // and answers pending; thumbnailReady follows. Items without bytes answer none at once.
    Result thumbnail(const Item& item, const QSize& size);

    // Decodes `path` scaled and cropped to fill `size`; null when the bytes are no picture.
    static QImage makeThumbnail(const QString& path, const QSize& size);

    // How many decodes were started so far.
    int decodesStarted() const { return m_started; }

    // Waits until every decode started so far has reported (tests); gives up once the program stops.
    void waitForDone();

    // The one cache the cards share unless given their own.
    static ThumbnailCache& shared();

Q_SIGNALS:
    void thumbnailReady(const QUuid& id);

private:
    QCache<QString, QImage> m_images;
    QSet<QString> m_notPictures;
    QSet<QString> m_pending;
    int m_started = 0;
};
