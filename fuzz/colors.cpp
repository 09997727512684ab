// Colour texts through the display's parser, as native text or as UTF-16. A text that
// parses must keep its name exactly when it is a name or "#" text, must parse the same
// without the name slot, and its channels must read back: the "#" text of four digits a
// channel names the same channels.
//
// Input: the first byte's bit 0 picks UTF-16 (little-endian units) over native bytes; the
// rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "runtime/display.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    bool wide = (bytes[0] & 1) != 0;
    bytes++, size--;
    QKStringRef text = nullptr;
    if (wide) {
        std::vector<char16_t> units(size / 2);
        for (size_t i = 0; i < units.size(); i++)
            units[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        CHECK(QKStringCreateWithChars(units.data(), uint32_t(units.size()), text));
    } else {
        CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(bytes), uint32_t(size), text));
    }

    QKColor color = {0x11, 0x2222, 0x3333, 0x4444, 0x55};
    QKStringRef name = kQKEmptyString; // a slot that holds something is released first
    QKValueRetain(name);
    bool ok = QKDisplay::parseColor(text, color, &name);
    QKColor plain = {0x11, 0x2222, 0x3333, 0x4444, 0x55};
    CHECK(QKDisplay::lookupColor(text, plain) == ok);
    if (!ok) {
        // A failure leaves the colour as it was and the slot empty.
        CHECK(name == nullptr);
        CHECK(color.red == 0x2222 && color.green == 0x3333 && color.blue == 0x4444 && color.flags == 0x55);
        QKValueRelease(text);
        return 0;
    }
    CHECK(plain.red == color.red && plain.green == color.green && plain.blue == color.blue);
    CHECK(color.pixel == 0x11); // parsing leaves the pixel word
    if (name != nullptr) {
        // Names and "#" texts keep the text itself and set all three channels.
        CHECK(name == text);
        CHECK(color.flags == 7);
        CHECK(QKDisplay::parseColorName(text, plain));
        QKValueRelease(name);
    } else {
        CHECK(color.flags == 0x55); // numbers leave the flags
    }

    char hex[16];
    snprintf(hex, sizeof hex, "#%04x%04X%04x", color.red, color.green, color.blue);
    QKStringRef again = nullptr;
    CHECK(QKStringCreateWithCString(hex, again));
    QKColor back = {};
    CHECK(QKDisplay::parseColor(again, back, nullptr));
    CHECK(back.red == color.red && back.green == color.green && back.blue == color.blue);
    QKDisplay::pixelFromColor(back);
    CHECK(back.pixel == (0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
                         uint32_t(color.blue >> 8)));
    QKValueRelease(again);
    QKValueRelease(text);
    return 0;
}
