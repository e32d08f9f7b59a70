#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include "library/item.h"

// One line that both the store worker and its checker derive from an item, so a reported
// operation can be compared field by field with what a later start finds in the store.
namespace storestate {

inline QString shortHash(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
}

inline QString fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// Every stored field but the file bytes, which the checker hashes from the blob itself.
inline QString of(const Item& item)
{
    const Item::Stored& v = item.stored();
    return v.kindRaw + u' ' + shortHash(v.title.toUtf8()) + u' ' + shortHash(v.content.toUtf8()) + u' '
           + shortHash(v.tagsRaw.toUtf8()) + u' ' + (v.isPinned ? u'1' : u'0') + u' '
           + QString::number(v.createdAt) + u' ' + QString::number(v.lastUsedAt) + u' '
           + (v.fileName ? shortHash(v.fileName->toUtf8()) : QStringLiteral("-")) + u' '
           + QString::number(v.fileSize) + u' ' + (v.fileData ? u'b' : u'-');
}

} // namespace storestate
