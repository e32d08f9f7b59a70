/*
 * Checks how Shortcut values are built, compared and stored, and the key position tables behind
 * them. fromKey takes a key code, modifier flags and typed characters, and fromEvent takes a Qt
 * key event; both yield a label and a modifier mask, or nothing when the keys make no shortcut.
 * The keypos tables map key codes to X keycodes and Qt keys and must map back without collisions.
 * fromJson rejects any field of the wrong type or range, and saved returns the given fallback
 * whenever the stored value does not parse.
 */
#include <set>

#include <QKeyEvent>
#include <QSettings>

#include <gtest/gtest.h>

#include "settings/model/shortcut.h"
#include "settings/settings_sandbox.h"
#include "platform/key_positions.h"

namespace {

using M = Shortcut::Modifier;

// One fromKey input with its expected result; label and mask are checked only when valid is true.
struct KeyCase {
    const char* what;
    std::uint32_t keyCode;
    unsigned modifiers;
    QString characters;
    bool valid;
    const char* label;
    // The mask bits as the cases fix them: 0x1000 ⌃, 0x0800 ⌥, 0x0200 ⇧, 0x0100 ⌘, so ⌃⌥ is 0x1800
    // and all four are 0x1B00.
    std::uint32_t mask;
};

TEST(ShortcutTest, BuildsFromPressedKeys)
{
    // Labels give the modifiers in the order ⌃⌥⇧⌘ whatever order the flags come in, then the key:
    // its name if it has one, else the characters upper-cased, else ? when there are none or they
    // are private-use. Shift or caps lock on their own make no shortcut.
    const KeyCase cases[] = {
        {"control option space", 49, M::Control | M::Option, QStringLiteral(" "), true, "⌃⌥Space", 0x1800},
        {"command shift a", 0, M::Command | M::Shift, QStringLiteral("a"), true, "⇧⌘A", 0x0300},
        {"all four, private-use key", 122, M::Command | M::Shift | M::Option | M::Control, QString(QChar(0xF704)),
         true, "⌃⌥⇧⌘?", 0x1B00},
        {"caps lock adds nothing", 45, M::Control | M::CapsLock, QStringLiteral("n"), true, "⌃N", 0x1000},
        {"upper-casing lengthens", 27, M::Command, QStringLiteral("ß"), true, "⌘SS", 0x0100},
        {"no characters", 10, M::Option, QString(), true, "⌥?", 0x0800},
        {"named key ignores characters", 123, M::Option, QStringLiteral("x"), true, "⌥←", 0x0800},
        {"return", 36, M::Control, QStringLiteral("\r"), true, "⌃Return", 0x1000},
        {"tab", 48, M::Control, QStringLiteral("\t"), true, "⌃Tab", 0x1000},
        {"backspace", 51, M::Control, QString(), true, "⌃⌫", 0x1000},
        {"forward delete", 117, M::Control, QString(), true, "⌃⌦", 0x1000},
        {"arrows", 126, M::Command, QString(), true, "⌘↑", 0x0100},
        {"down", 125, M::Command, QString(), true, "⌘↓", 0x0100},
        {"right", 124, M::Command, QString(), true, "⌘→", 0x0100},
        {"shift alone", 0, M::Shift, QStringLiteral("a"), false, "", 0},
        {"no modifier", 0, 0, QStringLiteral("a"), false, "", 0},
        {"caps lock alone", 0, M::CapsLock | M::Shift, QStringLiteral("a"), false, "", 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shortcut = Shortcut::fromKey(c.keyCode, c.modifiers, c.characters);
        // ASSERT ends the whole test at the first case whose validity differs, since its fields
        // would mean nothing.
        ASSERT_EQ(shortcut.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(shortcut->label, QString::fromUtf8(c.label));
        EXPECT_EQ(shortcut->carbonModifiers, c.mask);
        EXPECT_EQ(shortcut->keyCode, c.keyCode);
    }
    // Pressing the default keys by hand yields shortcuts equal to the defaults, with the modifier
    // flags given in the other order.
    EXPECT_EQ(Shortcut::fromKey(49, M::Option | M::Control, QStringLiteral(" ")), Shortcut::popupDefault());
    EXPECT_EQ(Shortcut::fromKey(45, M::Option | M::Control, QStringLiteral("n")), Shortcut::quickNoteDefault());
}

// One Qt key event with the key code and label fromEvent should give; both are ignored when valid
// is false.
struct EventCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool valid;
    std::uint32_t keyCode;
    const char* label;
};

TEST(ShortcutTest, BuildsFromQtKeyEvents)
{
    // The key code comes from the Qt key's position, so ! keeps the digit's position 18 while the
    // label shows the character. F1 has a position, 122, but no name, so it shows ?. A lone
    // modifier key, Shift alone, or a key with no position gives nothing.
    const EventCase cases[] = {
        {"space is the space bar", Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, true, 49, "⌃⌥Space"},
        {"letter", Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, true, 45, "⌃⌥N"},
        {"super is command", Qt::Key_A, Qt::ShiftModifier | Qt::MetaModifier, true, 0, "⇧⌘A"},
        {"shifted digit keeps its key", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, true, 18, "⌃⇧!"},
        {"return", Qt::Key_Return, Qt::ControlModifier, true, 36, "⌃Return"},
        {"function key has no name", Qt::Key_F1, Qt::ControlModifier, true, 122, "⌃?"},
        {"keypad flag is ignored", Qt::Key_P, Qt::AltModifier | Qt::KeypadModifier, true, 35, "⌥P"},
        {"lone control", Qt::Key_Control, Qt::ControlModifier, false, 0, ""},
        {"lone super", Qt::Key_Meta, Qt::MetaModifier, false, 0, ""},
        {"lone alt with control", Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier, false, 0, ""},
        {"shift only", Qt::Key_A, Qt::ShiftModifier, false, 0, ""},
        {"key with no position", Qt::Key_VolumeUp, Qt::ControlModifier, false, 0, ""},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built with no text, so the label must come from the Qt key and not from typed
        // characters.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        const auto shortcut = Shortcut::fromEvent(event);
        ASSERT_EQ(shortcut.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(shortcut->keyCode, c.keyCode);
        EXPECT_EQ(shortcut->label, QString::fromUtf8(c.label));
    }
}

TEST(ShortcutTest, KeyPositionsMatchTheXServer)
{
    // X keycodes on an evdev server (Xorg, Xvfb, Xwayland): space 65, N 57, Return 36, A 38.
    EXPECT_EQ(keypos::xKeycodeFromVirtualKey(49), 65u);
    EXPECT_EQ(keypos::xKeycodeFromVirtualKey(45), 57u);
    EXPECT_EQ(keypos::xKeycodeFromVirtualKey(36), 36u);
    EXPECT_EQ(keypos::xKeycodeFromVirtualKey(0), 38u);
    EXPECT_EQ(keypos::xKeycodeFromVirtualKey(123), 113u);
    EXPECT_FALSE(keypos::xKeycodeFromVirtualKey(63).has_value()); // Fn has no X key
    // X keycode 3 lies below the range the loops use, which starts at 8, and maps to no key.
    EXPECT_FALSE(keypos::virtualKeyFromXKeycode(3).has_value());
    // Every key maps back to itself and no two keys share a position.
    std::set<std::uint32_t> seen;
    // Walks every key code below 128; each one with an X keycode must add a keycode not seen
    // before and must map back to itself, so the table is one-to-one.
    for (std::uint32_t mac = 0; mac < 128; ++mac) {
        const auto x = keypos::xKeycodeFromVirtualKey(mac);
        if (!x)
            continue;
        EXPECT_TRUE(seen.insert(*x).second) << mac;
        EXPECT_EQ(keypos::virtualKeyFromXKeycode(*x), mac);
    }
    // More than 100 mapped keys keeps a nearly empty table from passing the one-to-one check.
    EXPECT_GT(seen.size(), 100u);
    // The Qt fallback agrees with the positions for the keys a US board names the same.
    EXPECT_EQ(keypos::virtualKeyFromQtKey(Qt::Key_Space), 49u);
    EXPECT_EQ(keypos::virtualKeyFromQtKey(Qt::Key_N), 45u);
    EXPECT_EQ(keypos::virtualKeyFromQtKey(Qt::Key_Q), 12u);
}

TEST(ShortcutTest, CombinationsNameTheStoredKey)
{
    EXPECT_EQ(Shortcut::popupDefault().combination(), Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space);
    EXPECT_EQ((Shortcut{0, Shortcut::cmdKey | Shortcut::shiftKey, QStringLiteral("⇧⌘A")}.combination()),
              Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_A);
    // Key code 83 is a keypad key, so its combination carries KeypadModifier as well as Control
    // and the digit.
    EXPECT_EQ((Shortcut{83, Shortcut::controlKey, QStringLiteral("⌃1")}.combination()),
              Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_1);
    // Fn (63) has no Qt key either, so there is nothing to grab.
    EXPECT_FALSE((Shortcut{63, Shortcut::controlKey, QStringLiteral("⌃fn")}.combination()).has_value());
    // Every key a shortcut can be recorded on goes to the global shortcuts and back unchanged.
    for (std::uint32_t mac = 0; mac < 128; ++mac) {
        const auto key = keypos::qtKeyFromVirtualKey(mac);
        if (!key)
            continue;
        // Reading back the key alone and the key with Control and its own keypad flag must both
        // give the original code, so the modifiers never change which key is found.
        EXPECT_EQ(keypos::virtualKeyFromCombination(*key), mac) << mac;
        EXPECT_EQ(keypos::virtualKeyFromCombination(Qt::ControlModifier | key->keyboardModifiers() | key->key()), mac)
            << mac;
    }
    for (std::uint32_t x = 8; x < 256; ++x) {
        const auto mac = keypos::virtualKeyFromXKeycode(x);
        // Key codes 54 to 62 are left out as modifier keys.
        const bool modifier = mac && *mac >= 54 && *mac <= 62;
        if (mac && !modifier) {
            // Every other key that has an X position must have a Qt key too, or it could be
            // recorded yet never grabbed.
            EXPECT_TRUE(keypos::qtKeyFromVirtualKey(*mac).has_value()) << *mac;
        }
    }
}

TEST(ShortcutTest, JsonValidation)
{
    struct JsonCase {
        const char* what;
        const char* json;
        bool valid;
    };
    // keyCode and carbonModifiers must be non-negative JSON integers that fit in 32 bits and label
    // must be a string; other keys are ignored and key order is free. 6144 is 0x1800, ⌃⌥.
    const JsonCase cases[] = {
        {"complete", R"({"keyCode":49,"carbonModifiers":6144,"label":"⌃⌥Space"})", true},
        {"other keys ignored, any order", R"({"label":"⌃⌥Space","x":[1],"carbonModifiers":6144,"keyCode":49})", true},
        {"largest unsigned 32-bit", R"({"keyCode":4294967295,"carbonModifiers":0,"label":"x"})", true},
        {"label missing", R"({"keyCode":49,"carbonModifiers":6144})", false},
        {"keyCode missing", R"({"carbonModifiers":6144,"label":"a"})", false},
        {"label not a string", R"({"keyCode":49,"carbonModifiers":6144,"label":7})", false},
        {"keyCode as a string", R"({"keyCode":"49","carbonModifiers":6144,"label":"a"})", false},
        {"negative key code", R"({"keyCode":-1,"carbonModifiers":6144,"label":"a"})", false},
        {"fractional modifiers", R"({"keyCode":49,"carbonModifiers":6144.5,"label":"a"})", false},
        {"too large", R"({"keyCode":4294967296,"carbonModifiers":6144,"label":"a"})", false},
        {"null", R"({"keyCode":null,"carbonModifiers":6144,"label":"a"})", false},
        {"not an object", R"([49,6144,"a"])", false},
        {"not JSON", "keyCode=49", false},
        {"empty", "", false},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shortcut::fromJson(QByteArray(c.json)).has_value(), c.valid);
    }
    // Banana does not describe key 45 with ⌃, so equality after the round trip can only come from
    // the stored label.
    const Shortcut odd{45, 0x1000, QStringLiteral("Banana")};
    EXPECT_EQ(Shortcut::fromJson(odd.toJson()), odd); // the label is kept, never rebuilt
}

TEST(ShortcutTest, SavedFallsBackToTheDefault)
{
    // Points QSettings at a private temporary folder and empties it, so nothing is stored yet and
    // the fallback comes back.
    testsupport::useFreshSettings();
    QSettings settings;
    const Shortcut fallback = Shortcut::quickNoteDefault();
    EXPECT_EQ(Shortcut::saved(QStringLiteral("quickNoteShortcut"), fallback), fallback);

    settings.setValue(QStringLiteral("quickNoteShortcut"), QStringLiteral("not json"));
    EXPECT_EQ(Shortcut::saved(QStringLiteral("quickNoteShortcut"), fallback), fallback);
    // Valid JSON with a negative key code fails validation and falls back, like text that is not
    // JSON.
    settings.setValue(QStringLiteral("quickNoteShortcut"), QStringLiteral(R"({"keyCode":-3,"carbonModifiers":1,"label":"a"})"));
    EXPECT_EQ(Shortcut::saved(QStringLiteral("quickNoteShortcut"), fallback), fallback);

    const Shortcut recorded{35, 0x1800, QStringLiteral("⌃⌥P")};
    // save writes the shortcut as JSON under the given key, and saved reads it back equal.
    Shortcut::save(recorded, QStringLiteral("quickNoteShortcut"));
    EXPECT_EQ(Shortcut::saved(QStringLiteral("quickNoteShortcut"), fallback), recorded);
    // Stored as the JSON text itself, readable in the settings file.
    const QVariant stored = QSettings().value(QStringLiteral("quickNoteShortcut"));
    EXPECT_EQ(stored.typeId(), QMetaType::QString);
    EXPECT_TRUE(stored.toString().contains(QStringLiteral("\"label\":\"⌃⌥P\"")));

    // Raw JSON bytes (an older or hand-written value) read the same.
    settings.setValue(QStringLiteral("popupShortcut"), QByteArray(R"({"keyCode":1,"carbonModifiers":256,"label":"⌘S"})"));
    EXPECT_EQ(Shortcut::saved(QStringLiteral("popupShortcut"), fallback), (Shortcut{1, 256, QStringLiteral("⌘S")}));
}

} // namespace
