// The engine's cursor table and the cursors of the Windows display.
#include "platform/windows/display/windows_display.h"

#include <new>

#include "images/image.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/windows_icons.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

namespace {

// Null when memory runs out. The meaning of value follows kind: a system identifier, an image
// cursor's handle cast to an integer, or 0 for none.
QKCursorRef NewCursor(uint32_t kind, uintptr_t value) {
    QKCursorRecord *record = new (std::nothrow) QKCursorRecord;
    if (record != nullptr) {
        record->kind = kind;
        record->value = value;
    }
    return record;
}

// Bits per pixel over all planes, so 32 bits on 1 plane gives 32. The answer is 0 when there is no
// screen context or the product is not positive.
uint32_t ScreenDepth() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 0;
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits > 0 ? uint32_t(bits) : 0;
}

struct ImageSearch {
    uint32_t id;
    QKImage *found;
};

// Answers false only once an image is found; a stack that is not a main stack, or an id that names
// another type of object, answers true.
bool FindImage(QKStack *stack, void *argument) {
    auto *search = static_cast<ImageSearch *>(argument);
    if (!QKdispatcher->isMainStack(stack))
        return true;
    QKObject *object = stack->resolveImageById(search->id);
    if (object == nullptr || object->getType() != kQKObjectTypeImage)
        return true;
    search->found = static_cast<QKImage *>(object);
    return false;
}

// Id 0 is never looked up, so entry 0 of the cursor table cannot be replaced by an image.
QKImage *MainStackImage(uint32_t id) {
    ImageSearch search = {id, nullptr};
    if (QKdispatcher != nullptr && id != 0)
        QKdispatcher->forEachStack(FindImage, &search);
    return search.found;
}

} // namespace

void QKWindowsDisplay::resetCursors() {
    if (QKdispatcher != nullptr)
        QKdispatcher->forgetStandardCursors();
    QKcursorcapabilities = QKCursorCapabilitiesFor(QKplatformengine.system_version, ScreenDepth(),
                                                   uint32_t(GetSystemMetrics(SM_CXCURSOR)));
    for (uint32_t i = 0; i < kQKCursorTableSize; i++) {
        // The entry may be null, which freeCursor accepts. Each path below stores into it again,
        // so the freed pointer does not outlast the pass.
        freeCursor(QKcursors[i]);
        // A main stack's image whose id is the index replaces that entry.
        if (QKImage *image = MainStackImage(i)) {
            QKcursors[i] = image->createCursor();
            // An image that yields no cursor falls through to the entry's system identifier.
            if (QKcursors[i] != nullptr)
                continue;
        }
        int32_t identifier = QKCursorSystemIdentifier(i);
        // Identifier -1 is stored as 0xFFFFFFFF, too large for a resource number, so setCursor
        // hides the pointer for it.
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
    HICON icon = nullptr;
    if (bitmap != nullptr)
        QKWindowsCreateIconFromBitmap(bitmap, bitmap->width, bitmap->height, true, hot_x, hot_y, icon);
    // Without a bitmap the record still exists with value 0, and setCursor then hides the pointer.
    return NewCursor(kQKCursorKindImage, reinterpret_cast<uintptr_t>(icon));
}

void QKWindowsDisplay::freeCursor(QKCursorRef cursor) {
    if (cursor == nullptr)
        return;
    // Only an image cursor owns its handle. A system record holds just an identifier, and the
    // shared cursor loaded from it must not be destroyed.
    if (cursor->kind == kQKCursorKindImage && cursor->value != 0)
        DestroyIcon(reinterpret_cast<HICON>(cursor->value));
    delete cursor;
}
