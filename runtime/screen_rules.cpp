/*
 * Gathers small rules for window placement, cursors, beeps and the choice of a stack from an owner
 * chain. The functions work from their arguments, and the stack rule reaches stacks through
 * callbacks, so none needs a live window here. The clamps serve both the placement and the beep
 * settings.
 */
#include "runtime/screen_rules.h"

#include <cctype>
#include <cmath>

QKCursorRef QKcursors[kQKCursorTableSize];
QKCursorCapabilities QKcursorcapabilities = {32, false, false, true};

int16_t QKClampToInt16(double value) {
    if (!(value == value))
        return 0;
    if (value <= -32768.0)
        return -32768;
    if (value >= 32767.0)
        return 32767;
    return int16_t(value);
}

uint16_t QKClampToUInt16(double value) {
    // Written as a negation so that NaN ends here too, along with zero and negatives.
    if (!(value > 0.0))
        return 0;
    if (value >= 65535.0)
        return 65535;
    return uint16_t(value);
}

void QKConstrainRectToArea(QKRectangle &x_rect, const QKRectangle &area, bool has_title) {
    // 32-bit arithmetic: the sums of 16-bit edges overflow 16 bits.
    int32_t x = x_rect.x, y = x_rect.y;
    // In an area from 0 to 800, a rectangle 200 wide at x 700 moves to 600. One 1000 wide does not
    // fit and goes to 0, keeping its left edge in view.
    int32_t area_right = int32_t(area.x) + area.width;
    if (x < area.x)
        x = area.x;
    else if (x + x_rect.width > area_right)
        x = area_right - x_rect.width > area.x ? area_right - x_rect.width : area.x;
    int32_t title = has_title ? 16 : 0;
    int32_t top = int32_t(area.y) + title;
    // The title strip lowers the top only: for y 0 and height 600 the range is 16 to 600.
    int32_t bottom = top + int32_t(area.height) - title;
    if (y < top)
        y = top;
    else if (y + x_rect.height > bottom)
        y = bottom - x_rect.height > top ? bottom - x_rect.height : top;
    x_rect.x = QKClampToInt16(x);
    x_rect.y = QKClampToInt16(y);
}

int32_t QKCursorSystemIdentifier(uint32_t index) {
    if (index == 0 || index >= kQKCursorTableSize)
        return 0;
    if (index == 6 || (index >= 14 && index <= 22))
        return kQKSystemCursorWait;
    if (index == 7 || index == 13)
        return kQKSystemCursorCross;
    if (index == 9)
        return kQKSystemCursorIBeam;
    if (index == 26 || index == 27)
        return kQKSystemCursorSize;
    if (index == 28)
        return -1;
    return kQKSystemCursorArrow;
}

QKCursorCapabilities QKCursorCapabilitiesFor(uint32_t version_word, uint32_t screen_depth, uint32_t system_cursor_size) {
    QKCursorCapabilities c;
    // A word of 0x500 falls between the two tests: colour, but no alpha, and the system's cursor
    // size.
    if (version_word >= 0x501) {
        c.max_size = 128;
        c.alpha = screen_depth >= 24;
    } else {
        c.max_size = system_cursor_size;
        c.alpha = false;
    }
    c.color = version_word >= 0x500;
    c.monochrome = !c.color;
    return c;
}

int32_t QKBeepGetProperty(const QKBeepSettings &settings, uint32_t property) {
    switch (property) {
    // Loudness is fixed; QKBeepSetProperty() ignores attempts to change it.
    case kQKBeepLoudness:
        return 100;
    case kQKBeepPitch:
        return settings.pitch;
    case kQKBeepDuration:
        return settings.duration;
    default:
        return 0;
    }
}

void QKBeepSetProperty(QKBeepSettings &x_settings, uint32_t property, int32_t value) {
    // -1 restores the default. Other values are clamped, so -5 becomes 0 and 70000 becomes 65535.
    if (property == kQKBeepPitch)
        x_settings.pitch = value == -1 ? 1440 : QKClampToUInt16(value);
    else if (property == kQKBeepDuration)
        x_settings.duration = value == -1 ? 1000 : QKClampToUInt16(value);
}

bool QKBeepUsesTone(const char *beep_sound, bool remote_session) {
    if (remote_session)
        return true;
    if (beep_sound == nullptr)
        return false;
    const char *internal = "internal";
    // A shorter sound name stops the loop at its own terminator, so nothing past it is read.
    for (; *internal != '\0'; internal++, beep_sound++)
        if (std::tolower(static_cast<unsigned char>(*beep_sound)) != *internal)
            return false;
    // The whole name must match: "Internal" does, "internal2" does not.
    return *beep_sound == '\0';
}

void *QKStackChainReplacement(const QKStackChainAccess &access, void *stack) {
    void *s = stack;
    // Starts with the stack itself, then climbs its owners. The guard ends the walk after 1024
    // steps should the chain form a loop.
    for (uint32_t guard = 0; s != nullptr && guard < 1024; guard++) {
        if (access.visible(access.context, s) && access.has_window(access.context, s) &&
            (access.mode(access.context, s) == 5 || access.is_top(access.context, s)))
            return s;
        s = access.owner(access.context, s);
    }
    return nullptr;
}
