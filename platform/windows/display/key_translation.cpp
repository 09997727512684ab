// Key translation: Windows virtual keys to engine key codes (X keysym numbering: printable
// characters by code point, special keys 0xFF00-0xFFFF), the modifier query and the
// keys-down list. Virtual keys 0-222 map through two tables, plain and shifted; a zero
// entry is no engine key; codes above 222 pass unchanged.
#include "platform/windows/display/windows_display.h"

#include "foundation/foundation.h"
#include "runtime/event_queue.h"

namespace {

constexpr uint32_t kTableSize = 223;

struct KeyTables {
    uint16_t plain[kTableSize];
    uint16_t shifted[kTableSize];
};

constexpr KeyTables MakeKeyTables() {
    KeyTables t{};
    auto both = [&t](uint32_t vk, uint16_t plain, uint16_t shifted) {
        t.plain[vk] = plain;
        t.shifted[vk] = shifted;
    };
    auto same = [&both](uint32_t vk, uint16_t code) { both(vk, code, code); };
    same(0x08, 0xFF08); // Backspace
    same(0x09, 0xFF09); // Tab
    both(0x0C, 0xFFBD, 0xFFB5); // Clear
    same(0x0D, 0xFF0D); // Return
    same(0x10, 0xFFE1); // Shift
    same(0x11, 0xFFE3); // Control
    same(0x12, 0xFFE9); // Alt
    both(0x13, 0xFF13, 0xFF6B); // Pause / Break
    same(0x14, 0xFFE5); // Caps Lock
    same(0x1B, 0xFF1B); // Escape
    same(0x20, 0x20);
    const uint16_t navigation[] = {0xFF55, 0xFF56, 0xFF57, 0xFF50, 0xFF51, 0xFF52, 0xFF53, 0xFF54, // 0x21-0x28
                                   0xFF60, 0xFF61, 0xFF62, 0xFF61, 0xFF63, 0xFFFF, 0xFF6A};        // 0x29-0x2F
    for (uint32_t i = 0; i < 15; i++)
        same(0x21 + i, navigation[i]);
    const char digit_shifted[] = ")!@#$%^&*(";
    for (uint32_t i = 0; i < 10; i++)
        both(0x30 + i, uint16_t('0' + i), uint16_t(digit_shifted[i]));
    for (uint32_t i = 0; i < 26; i++)
        both(0x41 + i, uint16_t('a' + i), uint16_t('A' + i));
    same(0x5B, 0xFF6C); // Windows keys, Applications
    same(0x5C, 0xFF6D);
    same(0x5D, 0xFF67);
    const uint16_t keypad_shifted[] = {0xFF9E, 0xFF9C, 0xFF99, 0xFF9B, 0xFF96, 0xFF9D, 0xFF98, 0xFF95, 0xFF97, 0xFF9A};
    for (uint32_t i = 0; i < 10; i++)
        both(0x60 + i, uint16_t(0xFFB0 + i), keypad_shifted[i]);
    for (uint32_t i = 0; i < 6; i++) // keypad * + separator - . /
        same(0x6A + i, uint16_t(0xFFAA + i));
    for (uint32_t i = 0; i < 24; i++) // F1-F24
        same(0x70 + i, uint16_t(0xFFBE + i));
    same(0x90, 0xFF7F); // Num Lock
    both(0x91, 0xFF14, 0xFF20); // Scroll Lock
    const char punctuation[] = ";:=+,<-_.>/?`~";
    for (uint32_t i = 0; i < 7; i++)
        both(0xBA + i, uint16_t(punctuation[2 * i]), uint16_t(punctuation[2 * i + 1]));
    const char brackets[] = "[{\\|]}'\"";
    for (uint32_t i = 0; i < 4; i++)
        both(0xDB + i, uint16_t(brackets[2 * i]), uint16_t(brackets[2 * i + 1]));
    return t;
}

constexpr KeyTables kKeyTables = MakeKeyTables();

constexpr uint32_t kExtendedKey = 1u << 24;

bool CapsLockOn() {
    return (GetKeyState(VK_CAPITAL) & 1) != 0;
}

bool Shifted(uint16_t modifiers) {
    return (modifiers & kQKModifierShift) != 0 || CapsLockOn();
}

// AltGr reaches the queue as a Control down without the extended bit, then an Alt down whose
// only flag bit (of the top byte of lParam) is the extended one. From the key after that on
// (state 3) Control and Alt are the AltGr key, not modifiers, while both are held.
void StepAltGrMachine(uint8_t &x_state, uint32_t virtual_key, uint32_t key_flags) {
    if (x_state == 0 && virtual_key == VK_CONTROL && (key_flags & kExtendedKey) == 0)
        x_state = 1;
    else if (x_state == 1 && virtual_key == VK_MENU && (key_flags >> 24) == 1)
        x_state = 2;
    else if (x_state == 2 || x_state == 3)
        x_state = 3;
    else
        x_state = 0;
}

} // namespace

uint32_t QKWindowsKeyFromTables(uint32_t virtual_key, bool shifted) {
    if (virtual_key >= kTableSize)
        return virtual_key;
    return shifted ? kKeyTables.shifted[virtual_key] : kKeyTables.plain[virtual_key];
}

uint32_t QKWindowsDisplay::translateKey(uint32_t virtual_key, uint32_t key_flags) {
    uint8_t &altgr = QKwindowsprocstate.altgr;
    StepAltGrMachine(altgr, virtual_key, key_flags);
    if (QKwindowseventstate.from_system_queue)
        QKmodifierstate = queryModifiers();
    uint16_t modifiers = QKmodifierstate;
    constexpr uint16_t kControlAlt = kQKModifierControl | kQKModifierAlt;
    if (altgr == 3) {
        if ((modifiers & kControlAlt) == kControlAlt)
            QKmodifierstate = uint16_t(QKmodifierstate & ~kControlAlt);
        else
            altgr = 0;
    }
    uint32_t key = QKWindowsKeyFromTables(virtual_key, Shifted(modifiers));
    if (key == 0xFF0D && (key_flags & kExtendedKey) != 0)
        key = 0xFF8D; // keypad Enter
    return key;
}

uint16_t QKWindowsDisplay::queryModifiers() {
    if (isSimulatingInput())
        return QKmodifierstate;
    uint16_t modifiers = 0;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
        modifiers |= kQKModifierControl;
    if (GetAsyncKeyState(VK_MENU) & 0x8000)
        modifiers |= kQKModifierAlt;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
        modifiers |= kQKModifierShift;
    if (CapsLockOn())
        modifiers |= kQKModifierCapsLock;
    return modifiers;
}

bool QKWindowsDisplay::getKeysDown(QKStringRef &r_list) {
    BYTE state[256];
    if (!GetKeyboardState(state))
        return QKStringCopy(kQKEmptyString, r_list);
    QKTextListRef list;
    if (!QKTextListCreateMutable(',', list))
        return false;
    QKmodifierstate = queryModifiers();
    bool shifted = Shifted(QKmodifierstate);
    bool ok = true;
    for (uint32_t virtual_key = 0; ok && virtual_key < 256; virtual_key++) {
        if ((state[virtual_key] & 0x80) == 0)
            continue;
        uint32_t code = QKWindowsKeyFromTables(virtual_key, shifted);
        if (code != 0)
            ok = QKTextListAppendFormat(list, "%u", unsigned(code));
    }
    if (!ok) {
        QKValueRelease(list);
        return false;
    }
    return QKTextListCopyAsStringAndRelease(list, r_list);
}
