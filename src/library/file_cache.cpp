#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "library/file_io.h"
#include "library/library.h"
#include "platform/log.h"

namespace {

// One path component that stays inside the item's folder, whatever the stored name holds.
QString safeFileName(const QString& stored)
{
    QString name = stored;
    name.remove(QChar(0));
    name = name.section(u'/', -1);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("File");
    return name;
}

} // namespace

QString Library::cacheFolder(const Item& item)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tovra/Files/")
           + item.id().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUrl> Library::cachedFileURL(const Item& item)
{
    const BlobPtr blob = item.fileData();
    // The stored name, so the copy carries the original file's name byte for byte.
    const std::optional<QString>& fileName = item.storedFileName();
    if (!blob || !fileName)
        return std::nullopt;
    const QString folder = cacheFolder(item);
    const QString path = folder + u'/' + safeFileName(*fileName);
    const QByteArray local = FileIO::encodeName(path);

    struct stat st {};
    if (::stat(local.constData(), &st) == 0 && S_ISREG(st.st_mode) && qint64(st.st_size) == blob->size)
        return FileIO::fileUrl(path);

    FileIO::removeFolder(folder);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
    QString error;
    if (ec) {
        error = QStringLiteral("The folder “") + folder + QStringLiteral("” couldn’t be created: ")
                + QString::fromLocal8Bit(ec.message().c_str());
    } else if (FileIO::copyFile(blob->path, path, 0444, &error)) {
        // Read-only, so a program that opens the copy can't quietly change what we hand out.
        return FileIO::fileUrl(path);
    }
    tovraLog(QStringLiteral("Tovra: could not write cached file: ") + error);
    return std::nullopt;
}
