#include "fuzz_support.h"
#include "popup/model/downloader.h"

namespace {

// A name that is used as one path component of a new file.
void checkSafe(const QString& name, const QString& input)
{
    if (name.isEmpty())
        return;
    const QString detail = input + QStringLiteral(" -> ") + name;
    FUZZ_CHECK(name != u"." && name != u"..", detail);
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(QChar(0)), detail);
    for (QChar c : name)
        FUZZ_CHECK(c.category() != QChar::Other_Control, detail);
    FUZZ_CHECK(name.toUtf8().size() <= 255, detail);
    // A cut through a surrogate pair would turn into a different name on disk.
    FUZZ_CHECK(QString::fromUtf8(name.toUtf8()) == name, detail);
}

} // namespace

// Servers choose the suggested name (Content-Disposition, the final address).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray header = fuzz::bytes(data, size);
    const QString suggested = Downloader::nameFromContentDisposition(header);
    checkSafe(Downloader::safeFileName(suggested), QString::fromLatin1(header));
    const QString plain = QString::fromUtf8(header);
    checkSafe(Downloader::safeFileName(plain), plain);
    return 0;
}
