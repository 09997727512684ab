// What the field's drawing, scrolling, mouse and selection files share: the look-and-feel
// codes, the native theme as far as the field asks of it, and small readers of the object.
#pragma once

#include "objects/object.h"
#include "objects/theme.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "script/execution_context.h"

#include <cstdint>

namespace qkfieldview {

constexpr uint16_t kLookAppearance = 1;
constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;

// The engine's native theme and its kind (0 without one).
inline QKTheme *NativeTheme() { return QKThemeGet(); }
inline int32_t NativeThemeKind() {
    QKTheme *theme = QKThemeGet();
    return theme != nullptr ? theme->getKind() : 0;
}

inline bool ShowsFocusBorder(const QKObject *object) {
    return (object->getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0;
}

inline int32_t ShadowOffset(QKObject *object) {
    QKExecutionContext scratch;
    int32_t offset = 0;
    object->getShadowOffsetProperty(scratch, offset);
    return offset;
}

inline bool ShiftDown() { return (QKmodifierstate & 0x1) != 0; }
inline bool ControlDown() { return (QKmodifierstate & 0x2) != 0; }
inline bool OptionDown() { return (QKmodifierstate & 0x4) != 0; }

// The look-and-feel is the Macintosh one, or the theme reports it.
inline bool MacLook() {
    QKTheme *theme = QKThemeGet();
    return QKlookandfeel == kLookMacintosh || (theme != nullptr && theme->getLookAndFeel() == kLookMacintosh);
}

} // namespace qkfieldview
