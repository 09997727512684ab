// The screen, cursor, window and beep rules of a display with windows, kept free of any
// window system so that every build checks them: the placement of a window inside an area,
// the engine's cursor table and the cursor capabilities, the beep settings, the search for
// the stack that takes a closing window's place, and the float-to-16-bit conversions.
#pragma once

#include <cstdint>

#include "util/geometry.h"

struct QKCursorRecord;
typedef QKCursorRecord *QKCursorRef;

// Float to 16 bits, clamped to the type's range first (out of range is undefined in C++);
// NaN becomes 0. Truncating, as the screen size conversions do.
int16_t QKClampToInt16(double value);
uint16_t QKClampToUInt16(double value);

// Moves the rectangle inside the area: a window that starts left of or above the area goes
// to its edge; one that passes its right or bottom edge goes back by the overflow, but never
// past the left or top edge. A window with a title keeps 16 pixels below the area's top.
void QKConstrainRectToArea(QKRectangle &x_rect, const QKRectangle &area, bool has_title);

// The engine's cursor table: one record for each cursor number 0-28 (none until the display
// makes them). The script's "arrow" (29) is entry 1.
constexpr uint32_t kQKCursorTableSize = 29;
extern QKCursorRef QKcursors[kQKCursorTableSize];

// The system cursor of each entry: 0 none (showing it hides the pointer), -1 one no system
// cursor supplies (an image must), else the system's cursor identifier.
constexpr int32_t kQKSystemCursorArrow = 32512;
constexpr int32_t kQKSystemCursorIBeam = 32513;
constexpr int32_t kQKSystemCursorWait = 32514;
constexpr int32_t kQKSystemCursorCross = 32515;
constexpr int32_t kQKSystemCursorSize = 32640;
int32_t QKCursorSystemIdentifier(uint32_t index);

// What an image may be when it becomes a cursor, read by the image code.
struct QKCursorCapabilities {
    uint32_t max_size;  // the largest side in pixels
    bool alpha;         // partial transparency kept, else reduced to a 1-bit mask
    bool color;         // colour cursors
    bool monochrome;    // cursors reduced to black and white
};
extern QKCursorCapabilities QKcursorcapabilities;
// From the system version word 0x501 on: 128 pixels, alpha when the screen has 24 bits or
// more; before it the system's cursor size and no alpha. Colour from 0x500 on, else
// monochrome.
QKCursorCapabilities QKCursorCapabilitiesFor(uint32_t version_word, uint32_t screen_depth, uint32_t system_cursor_size);

// The beep's properties: "beeploudness" 37, "beeppitch" 38, "beepduration" 39.
constexpr uint32_t kQKBeepLoudness = 37;
constexpr uint32_t kQKBeepPitch = 38;
constexpr uint32_t kQKBeepDuration = 39;
struct QKBeepSettings {
    uint16_t pitch = 440;
    uint16_t duration = 100; // milliseconds
};
// Loudness is always 100; unknown properties answer 0.
int32_t QKBeepGetProperty(const QKBeepSettings &settings, uint32_t property);
// -1 restores pitch 1440 and duration 1000 (not the values at construction); other values
// are clamped to 16 bits. Loudness and unknown properties change nothing.
void QKBeepSetProperty(QKBeepSettings &x_settings, uint32_t property, int32_t value);
// Whether the beep is the tone (Beep with pitch and duration) rather than the system sound:
// the "beepsound" setting is "internal" (any case), or the program runs remotely.
bool QKBeepUsesTone(const char *beep_sound, bool remote_session);

// What the search for a closing window's replacement needs of the stacks.
struct QKStackChainAccess {
    void *context;
    void *(*owner)(void *context, void *stack);   // the stack's owner, or none
    bool (*visible)(void *context, void *stack);
    bool (*has_window)(void *context, void *stack);
    uint32_t (*mode)(void *context, void *stack);
    bool (*is_top)(void *context, void *stack);
};
// The stack whose chain of owners (itself, its owner, ...) first reaches a visible stack
// with a window that is in mode 5 or is the top stack; none when none does. Owner links may
// loop: each chain is followed at most 1024 steps.
void *QKStackChainReplacement(const QKStackChainAccess &access, void *stack);
