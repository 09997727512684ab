// Fonts: the cache of realised fonts, shared by reference count, and measuring and drawing
// text runs with them. A run is measured and drawn in segments of about 64 code units, cut
// at spaces and slashes, so that the graphics layer's width cache is hit for repeated words.
//
// A font whose platform font cannot be realised still enters the cache: it measures zero
// wide, has no ascent or descent and draws nothing.
#pragma once

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/geometry.h"
#include "graphics/gfx/text.h"

#include <cstdint>

struct QKPlatformFontInfo;

// A run shorter than this with no space inside is measured as one segment; a space always
// starts a segment.
constexpr uint32_t kQKFontSegmentUnits = 64;

class QKFont {
public:
    // One more reference; a null font is answered as is.
    static QKFont *retain(QKFont *font);
    // At zero references the font leaves the cache; a null font is ignored.
    static void release(QKFont *font);

    // The platform font's metrics; 0 without one.
    int32_t getAscent() const;
    int32_t getDescent() const;
    // The printer bit of the style, for a font that has a platform font.
    bool isPrinterFont() const;

    // Floor of the summed segment widths under the transform.
    int32_t measureTextRange(const QKString *text, uint32_t start, uint32_t length,
                             const QKGfxAffineTransform &transform) const;
    // The unrounded sum.
    float measureTextRangeExact(const QKString *text, uint32_t start, uint32_t length,
                                const QKGfxAffineTransform &transform) const;
    int32_t measureTextWidth(const QKString *text, const QKGfxAffineTransform &transform) const;
    // measureTextWidth of " " under no transform.
    int32_t measureSpaceWidth() const;

    QKNameRef getName() const { return m_name; }
    uint32_t getStyle() const { return m_style; }
    uint32_t getSize() const { return m_size; }
    int32_t getFixedWidth() const { return m_fixed_width; }
    uint32_t getReferenceCount() const { return m_references; }
    // The description the graphics layer measures and draws with: zeros without a platform font.
    QKGfxFont describe() const;

private:
    friend bool QKFontCreate(QKNameRef name, uint32_t style, uint32_t size, QKFont *&r_font);
    friend void QKFontCacheRealizeAll();
    friend bool QKFontCacheInit();
    friend QKPlatformFontInfo *QKFontGetHandle(const QKFont *font);
    friend QKFont *QKFontCacheNext(const QKFont *font);

    uint32_t m_references = 0;
    QKFont *m_next = nullptr;
    QKNameRef m_name = nullptr; // one reference
    uint32_t m_style = 0;       // font-cache style bits
    uint32_t m_size = 0;        // points
    int32_t m_fixed_width = 0;  // the advance of a monospaced font, else 0
    QKPlatformFontInfo *m_info = nullptr; // the dispatcher's record, or none
    mutable int32_t m_space_width = 0;    // measureSpaceWidth once measured, else 0
};

// Empties the font cache and the font-file list; true.
bool QKFontCacheInit();
void QKFontCacheFinalize();
// The cached font of that name (by identity), style bits and size with one more reference,
// else a new one; false only when no record can be allocated.
bool QKFontCreate(QKNameRef name, uint32_t style, uint32_t size, QKFont *&r_font);
// Flushes the dispatcher's platform fonts and realises every cached font again.
void QKFontCacheRealizeAll();
// The font's platform record (borrowed), or null.
QKPlatformFontInfo *QKFontGetHandle(const QKFont *font);
// The first cached font, for walking the cache with QKFontCacheNext.
QKFont *QKFontCacheFirst();
QKFont *QKFontCacheNext(const QKFont *font);

// One segment of a run: its code units (valid during the call only). False ends the walk.
typedef bool (*QKFontSegmentCallback)(void *context, const char16_t *units, uint32_t count);
// Cuts the range into segments and hands each to the callback, front to back, or back to
// front when right to left. Nothing without a font, its platform font or a length.
// False when the units could not be copied or the callback stopped the walk.
bool QKFontForEachSegment(const QKFont *font, const QKString *text, uint32_t start, uint32_t length, bool rtl,
                          QKFontSegmentCallback callback, void *context);
// The length in code units of the next segment of `units`: from the front, or from the back
// when right to left. The whole of a run shorter than 64 units.
uint32_t QKFontCutSegment(const char16_t *units, uint32_t count, bool rtl);

// Draws the range with its baseline at y starting at x: segment by segment (x advancing by
// each one's width under the context's device transform) or in one run.
void QKFontDrawText(QKGfxContextRef context, float x, int16_t y, const QKString *text, uint32_t start,
                    uint32_t length, QKFont *font, bool rtl, bool segmented);

// Advances the index while the character there is Unicode white space.
void QKStringSkipSpaces(QKStringRef string, uint32_t &x_index);

// An array of pointers and its count.
struct QKPointerArray {
    void **pointers;
    uint32_t count;
};
// Resizes the array (new slots null); false, the record unchanged, when that fails.
bool QKPointerArrayResize(QKPointerArray &x_array, uint32_t count);
