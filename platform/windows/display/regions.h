// Windows regions (HRGN) beside the engine's rectangles and the graphics layer's regions,
// and text in the system code page. Every operation answers false when a region or buffer
// cannot be made and frees what it made; a region that cannot be converted leaves the
// caller's state as it was.
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/gfx/path.h"
#include "util/geometry.h"

struct QKImageBitmap;

// An empty region.
bool QKWindowsRegionCreate(HRGN &r_region);
// None is allowed.
void QKWindowsRegionDestroy(HRGN region);
bool QKWindowsRegionOffset(HRGN region, int32_t dx, int32_t dy);
// Unions the rectangle; an empty rectangle leaves the region as it is.
bool QKWindowsRegionIncludeRect(HRGN region, const QKRectangle &rect);
// A new region covering every rectangle of the graphics region.
bool QKWindowsRegionFromGfxRegion(QKGfxRegionRef gfx_region, HRGN &r_region);
// A new graphics region covering every rectangle of the region.
bool QKWindowsRegionToGfxRegion(HRGN region, QKGfxRegionRef &r_gfx_region);
// Calls the callback with each rectangle of the region, top to bottom, until it answers
// false; false when the region cannot be read.
typedef bool (*QKWindowsRegionCallback)(void *context, const QKRectangle &rect);
bool QKWindowsRegionIterate(HRGN region, QKWindowsRegionCallback callback, void *context);

// Selects the graphics region, in the context's logical coordinates, as its clip region.
bool QKWindowsSelectClipGfxRegion(QKGfxRegionRef gfx_region, HDC dc);
// Gives the window the region (redrawing it); the system owns the region afterwards.
bool QKWindowsSetWindowRegion(HRGN region, HWND window);

// The region of the bitmap's pixels whose alpha is not 0: every run in a row one rectangle,
// built in batches (graphics/alpha_region.h). None (false) when memory runs out.
bool QKWindowsRegionFromAlpha(const QKImageBitmap &bitmap, HRGN &r_region);

// Text of the system code page (CP_ACP) as UTF-16, NUL-terminated; get() is null when
// memory runs out.
class QKWindowsNativeToWide {
public:
    QKWindowsNativeToWide(const char *text, uint32_t length);
    ~QKWindowsNativeToWide();
    QKWindowsNativeToWide(const QKWindowsNativeToWide &) = delete;
    QKWindowsNativeToWide &operator=(const QKWindowsNativeToWide &) = delete;
    const wchar_t *get() const { return m_text; }
    // Code units, without the NUL.
    uint32_t length() const { return m_length; }

private:
    wchar_t *m_text = nullptr;
    uint32_t m_length = 0;
};

// A NUL-terminated UTF-16 text in the system code page, NUL-terminated; get() is null when
// memory runs out. Characters the code page lacks become its default character.
class QKWindowsWideToNative {
public:
    explicit QKWindowsWideToNative(const wchar_t *text);
    ~QKWindowsWideToNative();
    QKWindowsWideToNative(const QKWindowsWideToNative &) = delete;
    QKWindowsWideToNative &operator=(const QKWindowsWideToNative &) = delete;
    const char *get() const { return m_text; }
    uint32_t length() const { return m_length; }

private:
    char *m_text = nullptr;
    uint32_t m_length = 0;
};
