// The font cache and segmented measuring and drawing (see font.h).
#include "text/fonts/font.h"

#include "foundation/unicode/unicode.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/platform_fonts.h"
#include "text/fonts/font_files.h"
#include "text/text_style.h"

#include <cmath>
#include <new>

static QKFont *s_fonts; // newest first

// The longest run the graphics layer is handed: its lengths are bytes in 32 bits.
constexpr uint32_t kMaxRunUnits = 0x7FFFFFFF;
// A segment is cut once this many code units have been scanned.
constexpr uint32_t kSegmentUnits = kQKFontSegmentUnits;

static QKPlatformFontInfo *Realize(QKNameRef name, uint32_t style, uint32_t size) {
    if (QKdispatcher == nullptr)
        return nullptr;
    return QKdispatcher->loadFont(name, uint16_t(size), QKFontStyleToTextStyle(style),
                                  (style & kQKFontStylePrinter) != 0);
}

QKGfxFont QKFont::describe() const {
    QKGfxFont d;
    if (m_info == nullptr)
        return d;
    d.handle = m_info->handle;
    d.size = m_info->size;
    d.fixed_advance = uint16_t(m_fixed_width);
    d.ascent = m_info->ascent;
    d.descent = m_info->descent;
    d.flags = m_info->printer & 1;
    return d;
}

// Equal non-zero widths of " ", "i", "l", "m" and "w": that width rounded, else 0.
static int32_t ProbeFixedWidth(QKGfxFont description) {
    static const char16_t kProbe[] = u" ilmw";
    description.fixed_advance = 0;
    QKGfxAffineTransform identity = QKGfxAffineTransformMakeIdentity();
    float first = 0;
    for (int i = 0; i < 5; i++) {
        float width = QKGfxMeasureText(nullptr, &kProbe[i], 2, description, identity);
        if (width == 0 || (i > 0 && width != first))
            return 0;
        first = width;
    }
    float rounded = std::floor(first + 0.5f);
    return rounded > 0 && rounded <= 0xFFFF ? int32_t(rounded) : 0;
}

bool QKFontCreate(QKNameRef name, uint32_t style, uint32_t size, QKFont *&r_font) {
    for (QKFont *f = s_fonts; f != nullptr; f = f->m_next)
        if (f->m_name == name && f->m_style == style && f->m_size == size) {
            f->m_references++;
            r_font = f;
            return true;
        }
    void *block = nullptr;
    if (!QKMemoryNew(sizeof(QKFont), block))
        return false;
    QKFont *font = new (block) QKFont;
    font->m_references = 1;
    font->m_name = QKValueRetain(name);
    font->m_style = style;
    font->m_size = size;
    font->m_info = Realize(name, style, size);
    if (font->m_info != nullptr)
        font->m_fixed_width = ProbeFixedWidth(font->describe());
    font->m_next = s_fonts;
    s_fonts = font;
    r_font = font;
    return true;
}

QKFont *QKFont::retain(QKFont *font) {
    if (font != nullptr)
        font->m_references++;
    return font;
}

void QKFont::release(QKFont *font) {
    if (font == nullptr || --font->m_references != 0)
        return;
    for (QKFont **link = &s_fonts; *link != nullptr; link = &(*link)->m_next)
        if (*link == font) {
            *link = font->m_next;
            break;
        }
    if (font->m_name != nullptr)
        QKValueRelease(font->m_name);
    font->~QKFont();
    QKMemoryDelete(font);
}

int32_t QKFont::getAscent() const {
    return m_info != nullptr ? m_info->ascent : 0;
}

int32_t QKFont::getDescent() const {
    return m_info != nullptr ? m_info->descent : 0;
}

bool QKFont::isPrinterFont() const {
    return m_info != nullptr && (m_style & kQKFontStylePrinter) != 0;
}

QKPlatformFontInfo *QKFontGetHandle(const QKFont *font) {
    return font != nullptr ? font->m_info : nullptr;
}

QKFont *QKFontCacheFirst() {
    return s_fonts;
}

QKFont *QKFontCacheNext(const QKFont *font) {
    return font != nullptr ? font->m_next : nullptr;
}

bool QKFontCacheInit() {
    // What an earlier run left is forgotten, not freed: its holders are gone with it.
    s_fonts = nullptr;
    QKFontFileListReset();
    return true;
}

void QKFontCacheFinalize() {}

void QKFontCacheRealizeAll() {
    if (QKdispatcher != nullptr)
        QKdispatcher->flushFonts();
    for (QKFont *f = s_fonts; f != nullptr; f = f->m_next) {
        f->m_info = Realize(f->m_name, f->m_style, f->m_size);
        f->m_space_width = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Segments.

static bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

static bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// A character that may start a segment: any below U+0300 or above U+FFFF, any that is not
// a combining mark.
static bool MayStartSegment(uint32_t codepoint) {
    return codepoint < 0x300 || codepoint > 0xFFFF || !QKUnicodeIsCombiningMark(codepoint);
}

uint32_t QKFontCutSegment(const char16_t *units, uint32_t count, bool rtl) {
    if (count < 2)
        return count;
    uint32_t scanned = 0, candidate = 0, kind = 0;
    // Right to left the scan reads backwards: the boundary before a character in reading
    // order is the one after it in the text, so whether it may be cut depends on the
    // character read just before (the one that follows it in the text).
    bool previous_may_start = true;
    while (scanned < count) {
        uint32_t at, size = 1;
        if (!rtl) {
            at = scanned;
            if (IsHigh(units[at]) && at + 1 < count && IsLow(units[at + 1]))
                size = 2;
        } else {
            at = count - 1 - scanned;
            if (IsLow(units[at]) && at > 0 && IsHigh(units[at - 1])) {
                at--;
                size = 2;
            }
        }
        uint32_t codepoint = size == 2 ? QKUnicodeSurrogatesToCodepointInternal(units[at], units[at + 1]) : units[at];
        bool may_start = MayStartSegment(codepoint);
        if (scanned > 0) {
            // Right to left, a space that a mark follows keeps it: the mark's base.
            if (codepoint == ' ' && (!rtl || previous_may_start))
                return scanned;
            bool cut_here = rtl ? previous_may_start : may_start;
            if (codepoint == '/') {
                // Right to left, not between a slash and the mark on it.
                if (!rtl || previous_may_start) {
                    candidate = scanned;
                    kind = 2;
                }
            } else if (kind < 2 && cut_here) {
                candidate = scanned;
                kind = 1;
            }
        }
        previous_may_start = may_start;
        scanned += size;
        if (scanned >= kSegmentUnits && candidate != 0)
            break;
    }
    if (count < kSegmentUnits || candidate == 0)
        return count;
    return candidate;
}

namespace {
// The units of a range, copied: on the stack when short.
class RangeUnits {
public:
    RangeUnits(const QKString *text, uint32_t start, uint32_t length) {
        QKStringRef s = const_cast<QKString *>(text);
        uint32_t total = QKStringGetLength(s);
        if (start > total)
            start = total;
        if (length > total - start)
            length = total - start;
        if (length > kMaxRunUnits)
            length = kMaxRunUnits;
        if (length > sizeof m_local / sizeof m_local[0]) {
            m_heap = new (std::nothrow) char16_t[length];
            if (m_heap == nullptr)
                return;
        }
        m_count = QKStringGetChars(s, start, length, units());
        m_ok = true;
    }
    ~RangeUnits() { delete[] m_heap; }
    RangeUnits(const RangeUnits &) = delete;
    RangeUnits &operator=(const RangeUnits &) = delete;
    char16_t *units() { return m_heap != nullptr ? m_heap : m_local; }
    uint32_t count() const { return m_count; }
    bool ok() const { return m_ok; }

private:
    char16_t m_local[256];
    char16_t *m_heap = nullptr;
    uint32_t m_count = 0;
    bool m_ok = false;
};
} // namespace

bool QKFontForEachSegment(const QKFont *font, const QKString *text, uint32_t start, uint32_t length, bool rtl,
                          QKFontSegmentCallback callback, void *context) {
    if (font == nullptr || QKFontGetHandle(font) == nullptr || length == 0 || text == nullptr)
        return true;
    RangeUnits range(text, start, length);
    if (!range.ok())
        return false;
    const char16_t *units = range.units();
    uint32_t left = range.count();
    while (left > 0) {
        uint32_t size = QKFontCutSegment(rtl ? units : units + range.count() - left, left, rtl);
        const char16_t *segment = rtl ? units + left - size : units + range.count() - left;
        if (!callback(context, segment, size))
            return false;
        left -= size;
    }
    return true;
}

namespace {
struct MeasureState {
    QKGfxFont font;
    const QKGfxAffineTransform *transform;
    float sum;
};
} // namespace

static bool MeasureSegment(void *context, const char16_t *units, uint32_t count) {
    auto *state = static_cast<MeasureState *>(context);
    if (count != 0)
        state->sum += QKGfxMeasureText(nullptr, units, count * 2, state->font, *state->transform);
    return true;
}

float QKFont::measureTextRangeExact(const QKString *text, uint32_t start, uint32_t length,
                                    const QKGfxAffineTransform &transform) const {
    MeasureState state = {describe(), &transform, 0};
    QKFontForEachSegment(this, text, start, length, false, MeasureSegment, &state);
    return state.sum;
}

// The floor of a width as a whole number of pixels, saturated; NaN is 0.
static int32_t FloorWidth(float width) {
    float sum = std::floor(width);
    if (!(sum > -2147483648.0f))
        return sum != sum ? 0 : INT32_MIN;
    return sum < 2147483647.0f ? int32_t(sum) : INT32_MAX;
}

int32_t QKFont::measureTextRange(const QKString *text, uint32_t start, uint32_t length,
                                 const QKGfxAffineTransform &transform) const {
    return FloorWidth(measureTextRangeExact(text, start, length, transform));
}

// One space is one segment, measured straight. Fields ask for it on every line they lay
// out, so a width once measured is kept until the font is realised again; a zero (which a
// failed measurement also gives) is asked again each time, as the measure cache does.
int32_t QKFont::measureSpaceWidth() const {
    static const char16_t kSpace[1] = {u' '};
    if (m_info == nullptr)
        return 0;
    if (m_space_width == 0)
        m_space_width = FloorWidth(QKGfxMeasureText(nullptr, kSpace, 2, describe(), QKGfxAffineTransformMakeIdentity()));
    return m_space_width;
}

int32_t QKFont::measureTextWidth(const QKString *text, const QKGfxAffineTransform &transform) const {
    uint32_t length = text == nullptr ? 0 : QKStringGetLength(const_cast<QKString *>(text));
    return measureTextRange(text, 0, length, transform);
}

// ---------------------------------------------------------------------------------------
// Drawing.

void QKFontDrawText(QKGfxContextRef context, float x, int16_t y, const QKString *text, uint32_t start,
                    uint32_t length, QKFont *font, bool rtl, bool segmented) {
    if (context == nullptr || font == nullptr || QKFontGetHandle(font) == nullptr || text == nullptr || length == 0)
        return;
    RangeUnits range(text, start, length);
    if (!range.ok() || range.count() == 0)
        return;
    QKGfxFont described = font->describe();
    if (!segmented) {
        QKGfxContextDrawText(context, range.units(), range.count() * 2, x, float(y), described, rtl);
        return;
    }
    // The segments in drawing order (right to left they come from the end), handed to the
    // graphics layer a batch at a time so that it may join neighbours into one pass.
    constexpr uint32_t kBatch = 64;
    QKGfxTextSegment batch[kBatch];
    uint32_t batched = 0;
    const char16_t *units = range.units();
    uint32_t left = range.count();
    while (left > 0) {
        uint32_t size = QKFontCutSegment(rtl ? units : units + range.count() - left, left, rtl);
        const char16_t *segment = rtl ? units + left - size : units + range.count() - left;
        if (batched == kBatch) {
            x = QKGfxContextDrawTextSegments(context, batch, batched, x, float(y), described, rtl);
            batched = 0;
        }
        batch[batched++] = {segment, size};
        left -= size;
    }
    QKGfxContextDrawTextSegments(context, batch, batched, x, float(y), described, rtl);
}

// ---------------------------------------------------------------------------------------
// Helpers.

void QKStringSkipSpaces(QKStringRef string, uint32_t &x_index) {
    uint32_t length = QKStringGetLength(string);
    while (x_index < length && QKCharIsUnicodeSpace(QKStringGetCharAtIndex(string, x_index)))
        x_index++;
}

bool QKPointerArrayResize(QKPointerArray &x_array, uint32_t count) {
    void *block = x_array.pointers;
    uint32_t have = x_array.count;
    if (!QKMemoryResizeArray(count, sizeof(void *), block, have))
        return false;
    x_array.pointers = static_cast<void **>(block);
    x_array.count = have;
    return true;
}
