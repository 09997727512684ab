// The engine's cursor table and the cursors of the Windows display.
#include "platform/windows/display/windows_display.h"

#include <new>

#include "platform/services/engine_record.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"

namespace {

QKCursorRef NewCursor(uint32_t kind, uintptr_t value) {
    QKCursorRecord *record = new (std::nothrow) QKCursorRecord;
    if (record != nullptr) {
        record->kind = kind;
        record->value = value;
    }
    return record;
}

uint32_t ScreenDepth() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 0;
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits > 0 ? uint32_t(bits) : 0;
}

} // namespace

void QKWindowsDisplay::resetCursors() {
    if (QKdispatcher != nullptr)
        QKdispatcher->forgetStandardCursors();
    QKcursorcapabilities = QKCursorCapabilitiesFor(QKplatformengine.system_version, ScreenDepth(),
                                                   uint32_t(GetSystemMetrics(SM_CXCURSOR)));
    // Minimal form (images): no image makes a cursor yet (installAsCursor, the issue 'Image
    // editing, paint tools, paint selection, palette and magnifier'), so no entry comes from an
    // image's cursor.
    for (uint32_t i = 0; i < kQKCursorTableSize; i++) {
        freeCursor(QKcursors[i]);
        int32_t identifier = QKCursorSystemIdentifier(i);
        QKcursors[i] = identifier == 0 ? NewCursor(kQKCursorKindNone, 0)
                                       : NewCursor(kQKCursorKindSystem, uintptr_t(uint32_t(identifier)));
    }
}

void QKWindowsDisplay::setCursor(QKWindowRef window, QKCursorRef cursor) {
    if (cursor == nullptr || cursor->kind == kQKCursorKindNone)
        SetCursor(nullptr);
    else if (cursor->kind == kQKCursorKindSystem)
        // The identifier -1 names no system cursor and is no resource number (the load would
        // read it as a name's address): the pointer hides.
        SetCursor(IS_INTRESOURCE(cursor->value) ? LoadCursorA(nullptr, MAKEINTRESOURCEA(cursor->value)) : nullptr);
    else
        SetCursor(reinterpret_cast<HCURSOR>(cursor->value));
}

QKCursorRef QKWindowsDisplay::createImageCursor(QKImageBitmap *bitmap, int16_t hot_x, int16_t hot_y) {
    return NewCursor(kQKCursorKindImage, 0);
}

void QKWindowsDisplay::freeCursor(QKCursorRef cursor) {
    if (cursor == nullptr)
        return;
    if (cursor->kind == kQKCursorKindImage && cursor->value != 0)
        DestroyIcon(reinterpret_cast<HICON>(cursor->value));
    delete cursor;
}
