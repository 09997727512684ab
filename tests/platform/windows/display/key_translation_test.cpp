// Key translation: the two key tables, the extended Enter, the AltGr machine and the
// keys-down list.
#include "display_test_support.h"

namespace {

struct TableCase {
    uint32_t virtual_key;
    bool shifted;
    uint32_t code;
};

TEST(KeyTables, VirtualKeysToEngineCodes) {
    const TableCase cases[] = {
        {0x70, false, 0xFFBE}, {0x87, true, 0xFFD5},  // F1, F24
        {0x31, false, 0x31},   {0x31, true, 0x21},    // 1 and !
        {0x30, true, 0x29},    {0x36, true, 0x5E},    // ) and ^
        {0x41, false, 0x61},   {0x5A, true, 0x5A},    // a and Z
        {0x0D, false, 0xFF0D}, {0x1B, true, 0xFF1B},  // Return, Escape
        {0x0C, false, 0xFFBD}, {0x0C, true, 0xFFB5},  // Clear
        {0x13, true, 0xFF6B},  {0x91, true, 0xFF20},  // Break, shifted Scroll Lock
        {0x2C, false, 0xFF61}, {0x2E, false, 0xFFFF}, // Print Screen, Delete
        {0x60, false, 0xFFB0}, {0x60, true, 0xFF9E},  // keypad 0
        {0x69, true, 0xFF9A},  {0x6F, false, 0xFFAF}, // keypad 9 shifted, keypad /
        {0xBA, false, 0x3B},   {0xC0, true, 0x7E},    // ; and ~
        {0xDC, true, 0x7C},    {0xDE, true, 0x22},    // | and "
        {0x07, false, 0},      {0xDA, false, 0},      // no engine key
        {0xDF, false, 0xDF},   {0x1F4, true, 0x1F4},  // above the tables: unchanged
    };
    for (const TableCase &c : cases)
        EXPECT_EQ(QKWindowsKeyFromTables(c.virtual_key, c.shifted), c.code)
            << std::hex << c.virtual_key << (c.shifted ? " shifted" : "");
}

constexpr uint32_t kExtended = 1u << 24;

class KeyTranslation : public DisplayTest {};

TEST_F(KeyTranslation, ShiftAndTheExtendedEnter) {
    EXPECT_EQ(display->translateKey(0x31, 0), 0x31u);
    QKmodifierstate = kQKModifierShift;
    EXPECT_EQ(display->translateKey(0x31, 0), 0x21u);
    QKmodifierstate = 0;
    EXPECT_EQ(display->translateKey(0x0D, 0x001C0001), 0xFF0Du);
    EXPECT_EQ(display->translateKey(0x0D, 0x011C0001), 0xFF8Du) << "keypad Enter";
}

TEST_F(KeyTranslation, AltGrIsNoModifierForTheKeysItTypes) {
    QKmodifierstate = kQKModifierControl | kQKModifierAlt;
    // AltGr: a Control down without the extended bit, then an extended Alt down.
    display->translateKey(VK_CONTROL, 0x001D0001);
    display->translateKey(VK_MENU, 0x01380001);
    EXPECT_EQ(QKmodifierstate, kQKModifierControl | kQKModifierAlt) << "the AltGr keys themselves keep them";
    EXPECT_EQ(display->translateKey(0x51, 0x00100001), 0x71u);
    EXPECT_EQ(QKmodifierstate, 0) << "the key typed with AltGr";
    EXPECT_EQ(QKwindowsprocstate.altgr, 3);

    // Control and Alt pressed as themselves are modifiers.
    QKwindowsprocstate.altgr = 0;
    QKmodifierstate = kQKModifierControl | kQKModifierAlt;
    display->translateKey(VK_CONTROL, 0x001D0001);
    display->translateKey(VK_MENU, 0x20380001); // left Alt: not extended
    display->translateKey(0x51, 0x00100001);
    EXPECT_EQ(QKmodifierstate, kQKModifierControl | kQKModifierAlt);
    EXPECT_EQ(QKwindowsprocstate.altgr, 0);
}

TEST_F(KeyTranslation, TheKeysDownListTranslatesEveryKeyHeld) {
    BYTE saved[256], state[256] = {};
    ASSERT_TRUE(GetKeyboardState(saved));
    state[VK_SHIFT] = 0x80;
    state[0x41] = 0x80;
    state[0x70] = 0x81;
    state[0x07] = 0x80; // no engine key: not listed
    ASSERT_TRUE(SetKeyboardState(state));
    QKmodifierstate = kQKModifierShift;
    QKStringRef list = nullptr;
    ASSERT_TRUE(display->getKeysDown(list));
    EXPECT_EQ(TestUtf8(list), "65505,65,65470");
    QKValueRelease(list);
    SetKeyboardState(saved);
}

} // namespace
