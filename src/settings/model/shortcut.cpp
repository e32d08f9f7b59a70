/*
 * Converts between four forms of a shortcut: a Qt key event, the stored Mac-style key code with
 * its Carbon modifier mask, the Qt key combination used for grabbing, and JSON text in QSettings.
 * fromEvent reduces an event to a key code and modifier flags and passes them to fromKey, which
 * builds the mask and the label. combination maps the stored code back to a Qt key. toJson and
 * fromJson carry the three fields, and saved and save wrap them with QSettings, falling back to a
 * default on any unreadable value.
 */
#include "settings/model/shortcut.h"

#include <cmath>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QSettings>

#include "platform/key_positions.h"

namespace {

// JSON numbers are doubles, and only whole values from 0 to 4294967295 are accepted. The test !(d
// >= 0.0) also rejects NaN. Example: 49 gives 49, while 49.5, -1, 4294967296 and the string "49"
// give nothing.
std::optional<std::uint32_t> unsigned32(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!(d >= 0.0) || d > 4294967295.0 || std::floor(d) != d)
        return std::nullopt;
    return static_cast<std::uint32_t>(d);
}

} // namespace

// The lock keys and Mode_switch count as modifiers too, so pressing one of them alone yields no
// shortcut from fromEvent.
bool Shortcut::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

Shortcut Shortcut::popupDefault()
{
    return {49, controlKey | optionKey, QStringLiteral("⌃⌥Space")};
}

Shortcut Shortcut::quickNoteDefault()
{
    return {45, controlKey | optionKey, QStringLiteral("⌃⌥N")};
}

std::optional<Shortcut> Shortcut::fromKey(std::uint32_t keyCode, unsigned modifiers, const QString& characters)
{
    // Shift alone, or no modifier at all, is refused, so every shortcut carries control, option or
    // command. The CapsLock flag is never read.
    if (!(modifiers & (Control | Option | Command)))
        return std::nullopt;
    Shortcut shortcut;
    shortcut.keyCode = keyCode;
    // The label order is always ⌃⌥⇧⌘, whatever order the keys were pressed in. Example:
    // Control+Shift on key 45 with "n" gives mask 0x1000|0x0200 = 0x1200 and the label "⌃⇧N".
    if (modifiers & Control) {
        shortcut.label += QStringLiteral("⌃");
        shortcut.carbonModifiers |= controlKey;
    }
    if (modifiers & Option) {
        shortcut.label += QStringLiteral("⌥");
        shortcut.carbonModifiers |= optionKey;
    }
    if (modifiers & Shift) {
        shortcut.label += QStringLiteral("⇧");
        shortcut.carbonModifiers |= shiftKey;
    }
    if (modifiers & Command) {
        shortcut.label += QStringLiteral("⌘");
        shortcut.carbonModifiers |= cmdKey;
    }
    shortcut.label += keyName(keyCode, characters);
    return shortcut;
}

std::optional<Shortcut> Shortcut::fromEvent(const QKeyEvent& event)
{
    const int key = event.key();
    if (isModifierKey(key))
        return std::nullopt;

    std::optional<std::uint32_t> keyCode;
    // On xcb the native scan code is the X keycode; elsewhere (offscreen, synthetic events) it
    // means nothing to us and the Qt key stands in for the key's position.
    if (event.nativeScanCode() != 0 && QGuiApplication::platformName() == QLatin1String("xcb"))
        keyCode = keypos::virtualKeyFromXKeycode(event.nativeScanCode());
    // An X keycode with no mapping also falls through to the Qt key.
    if (!keyCode)
        keyCode = keypos::virtualKeyFromQtKey(key);
    if (!keyCode)
        return std::nullopt;

    // Only these four Qt modifiers are read; the keypad bit and others are dropped.
    unsigned modifiers = 0;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & Qt::ControlModifier)
        modifiers |= Control;
    if (mods & Qt::AltModifier)
        modifiers |= Option;
    if (mods & Qt::ShiftModifier)
        modifiers |= Shift;
    if (mods & Qt::MetaModifier)
        modifiers |= Command;

    // Qt keys below 0x01000000 are Unicode characters; the others are named keys with no text.
    QString characters;
    // Example: Qt::Key_N is 0x4E and gives "N". Key_F1 lies above the range, so it leaves the
    // characters empty, and its label ends in "?" if a key code was found for it.
    if (key > 0 && key < 0x01000000) {
        const char32_t c = static_cast<char32_t>(key);
        characters = QString::fromUcs4(&c, 1);
    }
    return fromKey(*keyCode, modifiers, characters);
}

std::optional<QKeyCombination> Shortcut::combination() const
{
    // Returns nothing when the stored code has no Qt key, which HotKey reports as "no such key on
    // this keyboard". Any modifiers already in the mapped combination are kept, and the Carbon
    // bits are ORed onto them.
    const auto key = keypos::qtKeyFromVirtualKey(keyCode);
    if (!key)
        return std::nullopt;
    Qt::KeyboardModifiers modifiers = key->keyboardModifiers();
    if (carbonModifiers & controlKey)
        modifiers |= Qt::ControlModifier;
    if (carbonModifiers & optionKey)
        modifiers |= Qt::AltModifier;
    if (carbonModifiers & shiftKey)
        modifiers |= Qt::ShiftModifier;
    if (carbonModifiers & cmdKey)
        modifiers |= Qt::MetaModifier;
    return QKeyCombination(modifiers, key->key());
}

QString Shortcut::keyName(std::uint32_t keyCode, const QString& characters)
{
    // Keys without printable text are named by their key code, so the characters are ignored for
    // them.
    switch (keyCode) {
    case 36: return QStringLiteral("Return");
    case 48: return QStringLiteral("Tab");
    case 49: return QStringLiteral("Space");
    case 51: return QStringLiteral("⌫");
    case 117: return QStringLiteral("⌦");
    case 123: return QStringLiteral("←");
    case 124: return QStringLiteral("→");
    case 125: return QStringLiteral("↓");
    case 126: return QStringLiteral("↑");
    default: break;
    }
    // Otherwise the name is the uppercased characters, so "a" gives "A". Empty text, or any
    // private-use character, gives "?".
    const QString name = characters.toUpper();
    if (name.isEmpty())
        return QStringLiteral("?");
    for (const char32_t c : name.toUcs4())
        if (QChar::category(c) == QChar::Other_PrivateUse)
            return QStringLiteral("?");
    return name;
}

QByteArray Shortcut::toJson() const
{
    // Each uint32 is widened to qint64, so no value above 2^31 turns negative. Compact output
    // keeps the text on one line.
    const QJsonObject object{
        {QStringLiteral("keyCode"), static_cast<qint64>(keyCode)},
        {QStringLiteral("carbonModifiers"), static_cast<qint64>(carbonModifiers)},
        {QStringLiteral("label"), label},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Shortcut> Shortcut::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto keyCode = unsigned32(object.value(QStringLiteral("keyCode")));
    const auto modifiers = unsigned32(object.value(QStringLiteral("carbonModifiers")));
    const QJsonValue label = object.value(QStringLiteral("label"));
    // Extra keys are ignored. A missing or wrongly typed field gives nothing.
    if (!keyCode || !modifiers || !label.isString())
        return std::nullopt;
    return Shortcut{*keyCode, *modifiers, label.toString()};
}

Shortcut Shortcut::saved(const QString& key, const Shortcut& fallback)
{
    QSettings settings;
    return saved(settings, key, fallback);
}

Shortcut Shortcut::saved(QSettings& settings, const QString& key, const Shortcut& fallback)
{
    // An absent key gives the fallback. A byte-array value is used as is, and any other value is
    // read as text. Malformed JSON also falls back.
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return fallback;
    const QByteArray json = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return fromJson(json).value_or(fallback);
}

void Shortcut::save(const Shortcut& shortcut, const QString& key)
{
    QSettings settings;
    save(settings, shortcut, key);
}

void Shortcut::save(QSettings& settings, const Shortcut& shortcut, const QString& key)
{
    // Stored as a string, one of the two forms that saved reads back.
    settings.setValue(key, QString::fromUtf8(shortcut.toJson()));
}
