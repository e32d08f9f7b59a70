#include "settings/model/shortcut.h"
#include "fuzz_support.h"

// The saved shortcuts are JSON anyone can edit in the settings file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Shortcut> shortcut = Shortcut::fromJson(fuzz::bytes(data, size));
    if (!shortcut)
        return 0;
    // What was accepted must survive a save and a read unchanged.
    const QByteArray json = shortcut->toJson();
    const std::optional<Shortcut> again = Shortcut::fromJson(json);
    FUZZ_CHECK(again.has_value() && *again == *shortcut, QString::fromUtf8(json));
    return 0;
}
