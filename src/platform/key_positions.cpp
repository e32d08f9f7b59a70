#include "platform/key_positions.h"

#include <utility>

#include <Qt>

namespace keypos {
namespace {

// Mac virtual key code → Linux evdev code (linux/input-event-codes.h), by physical position.
constexpr std::pair<std::uint32_t, std::uint32_t> kTable[] = {
    {0, 30},   // A
    {1, 31},   // S
    {2, 32},   // D
    {3, 33},   // F
    {4, 35},   // H
    {5, 34},   // G
    {6, 44},   // Z
    {7, 45},   // X
    {8, 46},   // C
    {9, 47},   // V
    {10, 86},  // ISO section (key left of Z on ISO boards: 102ND)
    {11, 48},  // B
    {12, 16},  // Q
    {13, 17},  // W
    {14, 18},  // E
    {15, 19},  // R
    {16, 21},  // Y
    {17, 20},  // T
    {18, 2},   // 1
    {19, 3},   // 2
    {20, 4},   // 3
    {21, 5},   // 4
    {22, 7},   // 6
    {23, 6},   // 5
    {24, 13},  // =
    {25, 10},  // 9
    {26, 8},   // 7
    {27, 12},  // -
    {28, 9},   // 8
    {29, 11},  // 0
    {30, 27},  // ]
    {31, 24},  // O
    {32, 22},  // U
    {33, 26},  // [
    {34, 23},  // I
    {35, 25},  // P
    {36, 28},  // Return
    {37, 38},  // L
    {38, 36},  // J
    {39, 40},  // '
    {40, 37},  // K
    {41, 39},  // ;
    {42, 43},  // backslash
    {43, 51},  // ,
    {44, 53},  // /
    {45, 49},  // N
    {46, 50},  // M
    {47, 52},  // .
    {48, 15},  // Tab
    {49, 57},  // Space (the main bar, not the keypad)
    {50, 41},  // `
    {51, 14},  // Backspace
    {53, 1},   // Escape
    {54, 126}, // right Command → right Super
    {55, 125}, // Command → left Super
    {56, 42},  // Shift
    {57, 58},  // Caps Lock
    {58, 56},  // Option → left Alt
    {59, 29},  // Control
    {60, 54},  // right Shift
    {61, 100}, // right Option → right Alt
    {62, 97},  // right Control
    {64, 187}, // F17
    {65, 83},  // keypad .
    {67, 55},  // keypad *
    {69, 78},  // keypad +
    {71, 69},  // keypad Clear sits where Num Lock is
    {72, 115}, // volume up
    {73, 114}, // volume down
    {74, 113}, // mute
    {75, 98},  // keypad /
    {76, 96},  // keypad Enter
    {78, 74},  // keypad -
    {79, 188}, // F18
    {80, 189}, // F19
    {81, 117}, // keypad =
    {82, 82},  // keypad 0
    {83, 79},  // keypad 1
    {84, 80},  // keypad 2
    {85, 81},  // keypad 3
    {86, 75},  // keypad 4
    {87, 76},  // keypad 5
    {88, 77},  // keypad 6
    {89, 71},  // keypad 7
    {90, 190}, // F20
    {91, 72},  // keypad 8
    {92, 73},  // keypad 9
    {93, 124}, // JIS Yen
    {94, 89},  // JIS underscore (Ro)
    {95, 95},  // JIS keypad comma
    {96, 63},  // F5
    {97, 64},  // F6
    {98, 65},  // F7
    {99, 61},  // F3
    {100, 66}, // F8
    {101, 67}, // F9
    {102, 94}, // JIS Eisu, left of the space bar (Muhenkan)
    {103, 87}, // F11
    {104, 92}, // JIS Kana, right of the space bar (Henkan)
    {105, 183}, // F13
    {106, 186}, // F16
    {107, 184}, // F14
    {109, 68},  // F10
    {110, 127}, // context menu
    {111, 88},  // F12
    {113, 185}, // F15
    {114, 110}, // Help sits where Insert is
    {115, 102}, // Home
    {116, 104}, // Page Up
    {117, 111}, // forward Delete
    {118, 62},  // F4
    {119, 107}, // End
    {120, 60},  // F2
    {121, 109}, // Page Down
    {122, 59},  // F1
    {123, 105}, // ←
    {124, 106}, // →
    {125, 108}, // ↓
    {126, 103}, // ↑
};

constexpr std::uint32_t kXOffset = 8;

} // namespace

std::optional<std::uint32_t> evdevFromVirtualKey(std::uint32_t virtualKey)
{
    for (const auto& [mac, evdev] : kTable)
        if (mac == virtualKey)
            return evdev;
    return std::nullopt;
}

std::optional<std::uint32_t> virtualKeyFromEvdev(std::uint32_t evdev)
{
    for (const auto& [mac, code] : kTable)
        if (code == evdev)
            return mac;
    return std::nullopt;
}

std::optional<std::uint32_t> xKeycodeFromVirtualKey(std::uint32_t virtualKey)
{
    const auto evdev = evdevFromVirtualKey(virtualKey);
    if (!evdev || *evdev + kXOffset > 255)
        return std::nullopt;
    return *evdev + kXOffset;
}

std::optional<std::uint32_t> virtualKeyFromXKeycode(std::uint32_t keycode)
{
    if (keycode < kXOffset || keycode > 255)
        return std::nullopt;
    return virtualKeyFromEvdev(keycode - kXOffset);
}

std::optional<std::uint32_t> virtualKeyFromQtKey(int qtKey)
{
    struct Entry { int key; std::uint32_t mac; };
    static constexpr Entry kKeys[] = {
        {Qt::Key_A, 0}, {Qt::Key_S, 1}, {Qt::Key_D, 2}, {Qt::Key_F, 3}, {Qt::Key_H, 4},
        {Qt::Key_G, 5}, {Qt::Key_Z, 6}, {Qt::Key_X, 7}, {Qt::Key_C, 8}, {Qt::Key_V, 9},
        {Qt::Key_B, 11}, {Qt::Key_Q, 12}, {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15},
        {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_1, 18}, {Qt::Key_Exclam, 18}, {Qt::Key_2, 19},
        {Qt::Key_At, 19}, {Qt::Key_3, 20}, {Qt::Key_NumberSign, 20}, {Qt::Key_4, 21},
        {Qt::Key_Dollar, 21}, {Qt::Key_6, 22}, {Qt::Key_AsciiCircum, 22}, {Qt::Key_5, 23},
        {Qt::Key_Percent, 23}, {Qt::Key_Equal, 24}, {Qt::Key_Plus, 24}, {Qt::Key_9, 25},
        {Qt::Key_ParenLeft, 25}, {Qt::Key_7, 26}, {Qt::Key_Ampersand, 26}, {Qt::Key_Minus, 27},
        {Qt::Key_Underscore, 27}, {Qt::Key_8, 28}, {Qt::Key_Asterisk, 28}, {Qt::Key_0, 29},
        {Qt::Key_ParenRight, 29}, {Qt::Key_BracketRight, 30}, {Qt::Key_BraceRight, 30},
        {Qt::Key_O, 31}, {Qt::Key_U, 32}, {Qt::Key_BracketLeft, 33}, {Qt::Key_BraceLeft, 33},
        {Qt::Key_I, 34}, {Qt::Key_P, 35}, {Qt::Key_Return, 36}, {Qt::Key_L, 37}, {Qt::Key_J, 38},
        {Qt::Key_Apostrophe, 39}, {Qt::Key_QuoteDbl, 39}, {Qt::Key_K, 40}, {Qt::Key_Semicolon, 41},
        {Qt::Key_Colon, 41}, {Qt::Key_Backslash, 42}, {Qt::Key_Bar, 42}, {Qt::Key_Comma, 43},
        {Qt::Key_Less, 43}, {Qt::Key_Slash, 44}, {Qt::Key_Question, 44}, {Qt::Key_N, 45},
        {Qt::Key_M, 46}, {Qt::Key_Period, 47}, {Qt::Key_Greater, 47}, {Qt::Key_Tab, 48},
        {Qt::Key_Backtab, 48}, {Qt::Key_Space, 49}, {Qt::Key_QuoteLeft, 50}, {Qt::Key_AsciiTilde, 50},
        {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Enter, 76}, {Qt::Key_F1, 122},
        {Qt::Key_F2, 120}, {Qt::Key_F3, 99}, {Qt::Key_F4, 118}, {Qt::Key_F5, 96}, {Qt::Key_F6, 97},
        {Qt::Key_F7, 98}, {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F10, 109},
        {Qt::Key_F11, 103}, {Qt::Key_F12, 111}, {Qt::Key_F13, 105}, {Qt::Key_F14, 107},
        {Qt::Key_F15, 113}, {Qt::Key_F16, 106}, {Qt::Key_F17, 64}, {Qt::Key_F18, 79},
        {Qt::Key_F19, 80}, {Qt::Key_F20, 90}, {Qt::Key_Insert, 114}, {Qt::Key_Help, 114},
        {Qt::Key_Home, 115}, {Qt::Key_PageUp, 116}, {Qt::Key_Delete, 117}, {Qt::Key_End, 119},
        {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Down, 125},
        {Qt::Key_Up, 126}, {Qt::Key_Menu, 110},
    };
    for (const Entry& e : kKeys)
        if (e.key == qtKey)
            return e.mac;
    return std::nullopt;
}

namespace {

struct Named {
    std::uint32_t mac;
    Qt::Key key;
    bool keypad = false;
};

// Each position once, by what it types unshifted on a US board.
constexpr Named kNamed[] = {
    {0, Qt::Key_A}, {1, Qt::Key_S}, {2, Qt::Key_D}, {3, Qt::Key_F}, {4, Qt::Key_H}, {5, Qt::Key_G},
    {6, Qt::Key_Z}, {7, Qt::Key_X}, {8, Qt::Key_C}, {9, Qt::Key_V}, {10, Qt::Key_Less}, {11, Qt::Key_B},
    {12, Qt::Key_Q}, {13, Qt::Key_W}, {14, Qt::Key_E}, {15, Qt::Key_R}, {16, Qt::Key_Y}, {17, Qt::Key_T},
    {18, Qt::Key_1}, {19, Qt::Key_2}, {20, Qt::Key_3}, {21, Qt::Key_4}, {22, Qt::Key_6}, {23, Qt::Key_5},
    {24, Qt::Key_Equal}, {25, Qt::Key_9}, {26, Qt::Key_7}, {27, Qt::Key_Minus}, {28, Qt::Key_8},
    {29, Qt::Key_0}, {30, Qt::Key_BracketRight}, {31, Qt::Key_O}, {32, Qt::Key_U},
    {33, Qt::Key_BracketLeft}, {34, Qt::Key_I}, {35, Qt::Key_P}, {36, Qt::Key_Return}, {37, Qt::Key_L},
    {38, Qt::Key_J}, {39, Qt::Key_Apostrophe}, {40, Qt::Key_K}, {41, Qt::Key_Semicolon},
    {42, Qt::Key_Backslash}, {43, Qt::Key_Comma}, {44, Qt::Key_Slash}, {45, Qt::Key_N}, {46, Qt::Key_M},
    {47, Qt::Key_Period}, {48, Qt::Key_Tab}, {49, Qt::Key_Space}, {50, Qt::Key_QuoteLeft},
    {51, Qt::Key_Backspace}, {53, Qt::Key_Escape}, {64, Qt::Key_F17}, {65, Qt::Key_Period, true},
    {67, Qt::Key_Asterisk, true}, {69, Qt::Key_Plus, true}, {71, Qt::Key_Clear, true},
    {72, Qt::Key_VolumeUp}, {73, Qt::Key_VolumeDown}, {74, Qt::Key_VolumeMute}, {75, Qt::Key_Slash, true},
    {76, Qt::Key_Enter, true}, {78, Qt::Key_Minus, true}, {79, Qt::Key_F18}, {80, Qt::Key_F19},
    {81, Qt::Key_Equal, true}, {82, Qt::Key_0, true}, {83, Qt::Key_1, true}, {84, Qt::Key_2, true},
    {85, Qt::Key_3, true}, {86, Qt::Key_4, true}, {87, Qt::Key_5, true}, {88, Qt::Key_6, true},
    {89, Qt::Key_7, true}, {90, Qt::Key_F20}, {91, Qt::Key_8, true}, {92, Qt::Key_9, true},
    {93, Qt::Key_yen}, {94, Qt::Key_Underscore}, {95, Qt::Key_Comma, true}, {96, Qt::Key_F5},
    {97, Qt::Key_F6}, {98, Qt::Key_F7}, {99, Qt::Key_F3}, {100, Qt::Key_F8}, {101, Qt::Key_F9},
    {102, Qt::Key_Muhenkan}, {103, Qt::Key_F11}, {104, Qt::Key_Henkan}, {105, Qt::Key_F13},
    {106, Qt::Key_F16}, {107, Qt::Key_F14}, {109, Qt::Key_F10}, {110, Qt::Key_Menu}, {111, Qt::Key_F12},
    {113, Qt::Key_F15}, {114, Qt::Key_Insert}, {115, Qt::Key_Home}, {116, Qt::Key_PageUp},
    {117, Qt::Key_Delete}, {118, Qt::Key_F4}, {119, Qt::Key_End}, {120, Qt::Key_F2},
    {121, Qt::Key_PageDown}, {122, Qt::Key_F1}, {123, Qt::Key_Left}, {124, Qt::Key_Right},
    {125, Qt::Key_Down}, {126, Qt::Key_Up},
};

} // namespace

std::optional<QKeyCombination> qtKeyFromVirtualKey(std::uint32_t virtualKey)
{
    for (const Named& n : kNamed)
        if (n.mac == virtualKey)
            return QKeyCombination(n.keypad ? Qt::KeypadModifier : Qt::NoModifier, n.key);
    return std::nullopt;
}

std::optional<std::uint32_t> virtualKeyFromCombination(QKeyCombination key)
{
    const bool keypad = key.keyboardModifiers().testFlag(Qt::KeypadModifier);
    for (const Named& n : kNamed)
        if (n.key == key.key() && n.keypad == keypad)
            return n.mac;
    return std::nullopt;
}

} // namespace keypos
