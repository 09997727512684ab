/*
 * Records drawing calls as a tree of marks instead of drawing them, and later renders that tree.
 * Each call appends a mark to the innermost open group; the mark keeps its own clip and points at
 * the stroke and fill records current at that moment, which several marks can share. Marks,
 * records and copied data live in an arena that is freed as a whole with the context. execute
 * draws each mark natively where that is possible and otherwise replays the marks up to it into a
 * bitmap. A failed allocation sets m_record_failed and recording goes on, so the flag has to be
 * looked at before the result is used.
 */
#include "objects/recording_context.h"

#include "foundation/string.h"
#include "graphics/graphics_context.h"
#include "objects/bitmap_effects.h"
#include "objects/pattern_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// What save keeps: the clip and the miter limit. Colours, fill style, line attributes, ink and
// opacity are not brought back by restore.
struct QKRecordingContext::Saved {
    QKRectangle clip;
    double miter;
    bool miter_given;
};

// Header at the start of each arena block. size is the whole allocation, header included, and
// tells the destructor whether the block can be kept as a spare.
struct QKRecordingContext::Block {
    Block *next;
    uint8_t *cursor;
    size_t remaining;
    size_t size;
};

namespace {

constexpr size_t kBlockPage = 4096;
constexpr size_t kBlockSlack = 4107;
// The most pixels a locked context is made with: the page at the largest device scale.
constexpr uint64_t kLockPixelLimit = uint64_t(1) << 28;

// Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0x80 becomes 0x8080
// and 255 becomes exactly 65535. The packed pixel gets full alpha.
QKColor MakeColor(uint8_t r, uint8_t g, uint8_t b) {
    return QKColor{0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257),
                   uint16_t(b * 257), 0};
}

// Compares the 16-bit channels only; the packed pixel value is ignored.
bool SameRGB(const QKColor &a, const QKColor &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool IsEmpty(const QKRectangle &r) {
    return r.width == 0 || r.height == 0;
}

} // namespace

// Single-page blocks of finished pages, newest first, for the next page to take: a job then
// takes a page's blocks from the heap once, not again for every page (a few pages' worth are
// kept; the rest go back).
namespace {
// 128 blocks of 4096 bytes, so at most 512 KiB stay behind per thread.
constexpr size_t kSpareLimit = 128;
// One list per thread, so no lock is needed. A block joins the list of the thread that destroys
// its context.
thread_local QKRecordingContext::Block *t_spare = nullptr;
thread_local size_t t_spare_count = 0;
} // namespace

// The forced layer makes the root group, whose clip is the page because m_clip is already set. If
// it cannot be made, m_groups stays null; later marks are then still allocated but linked nowhere,
// and execute does nothing.
QKRecordingContext::QKRecordingContext(const QKRectangle &page) : m_clip(page) {
    beginLayer(true);
    if (m_groups != nullptr)
        m_root = m_groups->group;
}

QKRecordingContext::~QKRecordingContext() {
    // The references held by records inside the arena have to go back before the blocks do. The
    // replaced links reach each fill and background record ever made, not just the current ones.
    for (QKRecordedFill *f = m_fills_made; f != nullptr; f = f->replaced)
        if (f->pattern != nullptr)
            QKPatternRelease(f->pattern);
    for (QKImageMark *m = m_images; m != nullptr; m = m->next_image)
        QKGfxImageRelease(m->descriptor.image);
    std::free(m_clips);
    while (m_arena != nullptr) {
        Block *b = m_arena;
        // The next block is read first, because b->next is reused for the spare list.
        m_arena = b->next;
        if (b->size == kBlockPage && t_spare_count < kSpareLimit) {
            b->next = t_spare;
            t_spare = b;
            t_spare_count += 1;
        } else {
            std::free(b);
        }
    }
}

void *QKRecordingContext::allocate(size_t size) {
    // Rounded to 8 rather than 4: the records hold doubles and pointers.
    if (size > SIZE_MAX - kBlockSlack - 7)
        return nullptr;
    size = (size + 7) & ~size_t(7);
    // Only the newest block is tried. What is left in an older block stays unused once a newer one
    // is in front of it.
    if (m_arena == nullptr || m_arena->remaining < size) {
        size_t total = (size + kBlockSlack) & ~(kBlockPage - 1);
        Block *b = nullptr;
        // A spare fits only a request that needs exactly one page; larger blocks always come from
        // malloc.
        if (total == kBlockPage && t_spare != nullptr) {
            b = t_spare;
            t_spare = b->next;
            t_spare_count -= 1;
        } else {
            b = static_cast<Block *>(std::malloc(total));
            if (b == nullptr)
                return nullptr;
        }
        b->size = total;
        size_t header = (sizeof(Block) + 7) & ~size_t(7);
        b->next = m_arena;
        b->cursor = reinterpret_cast<uint8_t *>(b) + header;
        b->remaining = total - header;
        m_arena = b;
    }
    void *p = m_arena->cursor;
    m_arena->cursor += size;
    m_arena->remaining -= size;
    return p;
}

size_t QKRecordingContext::getBlockCount() const {
    size_t n = 0;
    for (Block *b = m_arena; b != nullptr; b = b->next)
        ++n;
    return n;
}

size_t QKRecordingContext::getNewestBlockRemaining() const {
    return m_arena != nullptr ? m_arena->remaining : 0;
}

// ---------------------------------------------------------------------------------------
// Records

bool QKRecordingContext::ensureStroke(bool writable) {
    // A record may be changed until a mark points at it. After that a writable request makes a
    // fresh one, so that marks already recorded keep their look; a request that only reads is
    // content with any record.
    if (m_stroke != nullptr && (!writable || !m_stroke_used))
        return true;
    auto *s = static_cast<QKRecordedStroke *>(allocate(sizeof(QKRecordedStroke)));
    if (s == nullptr) {
        m_record_failed = true;
        return false;
    }
    *s = QKRecordedStroke{0, 0, 1, 2, nullptr, 0, 0, m_miter, uint8_t(m_miter_given ? 1 : 0)};
    m_stroke = s;
    m_stroke_used = false;
    return true;
}

bool QKRecordingContext::ensureFill(bool writable, const QKColor *color) {
    // Same rule as for strokes: a used record is never written again.
    if (m_fill != nullptr && (!writable || !m_fill_used))
        return true;
    auto *f = static_cast<QKRecordedFill *>(allocate(sizeof(QKRecordedFill)));
    if (f == nullptr) {
        m_record_failed = true;
        return false;
    }
    *f = QKRecordedFill{kQKFillSolid, color != nullptr ? *color : getBlack(), nullptr, 0, 0, nullptr, m_fills_made};
    m_fills_made = f;
    m_fill = f;
    m_fill_used = false;
    return true;
}

// The background is a fill record of its own with its own used flag, white by default. It hangs on
// the same chain as the foreground fills.
bool QKRecordingContext::ensureBackground(bool writable) {
    if (m_background != nullptr && (!writable || !m_background_used))
        return true;
    auto *f = static_cast<QKRecordedFill *>(allocate(sizeof(QKRecordedFill)));
    if (f == nullptr) {
        m_record_failed = true;
        return false;
    }
    *f = QKRecordedFill{kQKFillSolid, getWhite(), nullptr, 0, 0, nullptr, m_fills_made};
    m_fills_made = f;
    m_background = f;
    m_background_used = false;
    return true;
}

// A colour replaces a gradient paint, as it does on a graphics context: a record carrying a
// gradient is not kept for its colour alone.
void QKRecordingContext::setForeground(const QKColor &color) {
    // An equal colour keeps the record, so marks in one colour share it. When a used record is
    // replaced instead, the new one is solid and without a pattern, so a fill style is to be set
    // after the colour.
    if (m_fill != nullptr && SameRGB(m_fill->color, color) && m_fill->gradient == nullptr)
        return;
    // A fresh record starts from the defaults with this colour.
    if (ensureFill(true, &color)) {
        m_fill->color = color;
        m_fill->gradient = nullptr;
    }
}

void QKRecordingContext::setBackground(const QKColor &color) {
    if (m_background != nullptr && SameRGB(m_background->color, color))
        return;
    if (ensureBackground(true))
        m_background->color = color;
}

void QKRecordingContext::setDashes(uint16_t offset, const uint8_t *lengths, uint16_t count) {
    if (!ensureStroke(true))
        return;
    uint8_t *copy = nullptr;
    if (count != 0 && lengths != nullptr) {
        // The lengths are copied because the mark is replayed long after the caller's array may be
        // gone.
        copy = static_cast<uint8_t *>(allocate(count));
        if (copy == nullptr) {
            m_record_failed = true;
            return;
        }
        std::memcpy(copy, lengths, count);
    }
    m_stroke->dash_offset = offset;
    m_stroke->dash_data = copy;
    // The length follows the copy, so a null array with a count gives no dashes rather than a
    // length without data.
    m_stroke->dash_length = copy != nullptr ? count : 0;
}

void QKRecordingContext::setFillStyle(int16_t style, QKPattern *pattern, int16_t origin_x, int16_t origin_y) {
    // Equivalent settings are brought to one form before the comparison below, so that they do not
    // split the record: tiled without a pattern is solid at origin 0, 0, and a pattern given with
    // another style is dropped.
    if (style == kQKFillTiled && pattern == nullptr) {
        style = kQKFillSolid;
        origin_x = origin_y = 0;
    }
    if (style != kQKFillTiled)
        pattern = nullptr;
    if (m_fill != nullptr && m_fill->fill_style == style && m_fill->pattern == pattern && m_fill->origin_x == origin_x &&
        m_fill->origin_y == origin_y)
        return;
    if (!ensureFill(true))
        return;
    // The new pattern is retained before the old one is released. When only the origin changes
    // both are the same pattern, and the other order could take its count to 0 in between.
    if (pattern != nullptr)
        QKPatternRetain(pattern);
    if (m_fill->pattern != nullptr)
        QKPatternRelease(m_fill->pattern);
    m_fill->fill_style = style;
    m_fill->pattern = pattern;
    m_fill->origin_x = origin_x;
    m_fill->origin_y = origin_y;
}

void QKRecordingContext::getFillStyle(int16_t &r_style, QKPattern *&r_pattern, int16_t &r_origin_x,
                                      int16_t &r_origin_y) const {
    if (m_fill == nullptr) {
        r_style = 0;
        r_pattern = nullptr;
        r_origin_x = r_origin_y = 0;
        return;
    }
    r_style = m_fill->fill_style;
    // Handed out without a reference of its own; a caller that keeps it has to retain it.
    r_pattern = m_fill->pattern;
    r_origin_x = m_fill->origin_x;
    r_origin_y = m_fill->origin_y;
}

void QKRecordingContext::setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) {
    // Compared in the stored 16-bit signed form. A width of 40000 is stored as -25536, and
    // getLineAttributes casts it back to 40000.
    if (m_stroke != nullptr && m_stroke->width == int16_t(width) && m_stroke->style == int16_t(style) &&
        m_stroke->cap == int16_t(cap) && m_stroke->join == int16_t(join))
        return;
    if (!ensureStroke(true))
        return;
    m_stroke->width = int16_t(width);
    m_stroke->style = int16_t(style);
    m_stroke->cap = int16_t(cap);
    m_stroke->join = int16_t(join);
}

void QKRecordingContext::getLineAttributes(uint16_t &r_width, uint16_t &r_style, uint16_t &r_cap,
                                           uint16_t &r_join) const {
    if (m_stroke == nullptr) {
        // The same values ensureStroke gives a new record, so the answer does not change when the
        // first record is made.
        r_width = 0;
        r_style = 0;
        r_cap = 1;
        r_join = 2;
        return;
    }
    r_width = uint16_t(m_stroke->width);
    r_style = uint16_t(m_stroke->style);
    r_cap = uint16_t(m_stroke->cap);
    r_join = uint16_t(m_stroke->join);
}

void QKRecordingContext::setMiterLimit(double limit) {
    // Kept outside the record as well, because each later stroke record takes its limit from here.
    // If ensureStroke makes a record below, it already carries the new limit.
    m_miter = limit;
    m_miter_given = true;
    if (m_stroke != nullptr && m_stroke->miter_limit == limit && m_stroke->miter_given != 0)
        return;
    if (ensureStroke(true)) {
        m_stroke->miter_limit = limit;
        m_stroke->miter_given = 1;
    }
}

double QKRecordingContext::getMiterLimit() const {
    return m_stroke != nullptr ? m_stroke->miter_limit : 0.0;
}

void QKRecordingContext::setGradient(const QKGradientFill *gradient) {
    // The gradient is compared and stored by address, with no copy and no reference. It has to
    // stay alive and unchanged until the marks that use it have been rendered.
    if (m_fill != nullptr && m_fill->gradient == gradient)
        return;
    if (ensureFill(true))
        m_fill->gradient = gradient;
}

// ---------------------------------------------------------------------------------------
// Clip and layers

void QKRecordingContext::save() {
    if (m_clip_count == m_clip_capacity) {
        // The stack starts at 8 entries and doubles to 16, 32 and so on. If doubling wraps around,
        // the result is smaller than the old capacity and the save is refused.
        uint32_t capacity = m_clip_capacity == 0 ? 8 : m_clip_capacity * 2;
        if (capacity < m_clip_capacity) {
            m_record_failed = true;
            return;
        }
        void *grown = std::realloc(m_clips, size_t(capacity) * sizeof(Saved));
        if (grown == nullptr) {
            // The restore that matches this save finds one clip fewer; keep counting so
            // that saves and restores still pair, and fail the page.
            m_record_failed = true;
            return;
        }
        m_clips = static_cast<Saved *>(grown);
        m_clip_capacity = capacity;
    }
    m_clips[m_clip_count++] = Saved{m_clip, m_miter, m_miter_given};
}

void QKRecordingContext::restore() {
    // A restore without a save is ignored and leaves the clip alone.
    if (m_clip_count == 0)
        return;
    const Saved &saved = m_clips[--m_clip_count];
    m_clip = saved.clip;
    if (saved.miter == m_miter && saved.miter_given == m_miter_given)
        return;
    // The members are set before ensureStroke runs, so that a fresh record made there starts with
    // the restored limit. Marks recorded since the save keep the old record.
    m_miter = saved.miter;
    m_miter_given = saved.miter_given;
    if (m_stroke != nullptr && ensureStroke(true)) {
        m_stroke->miter_limit = m_miter;
        m_stroke->miter_given = m_miter_given ? 1 : 0;
    }
}

void QKRecordingContext::clipToRect(const QKRectangle &rect) {
    // Can only narrow the clip; widening it takes restore, clearClip or endLayer.
    m_clip = QKRectangleIntersect(m_clip, rect);
}

void QKRecordingContext::clearClip() {
    // Back to the clip the innermost group was recorded with, not to the whole page. A layer that
    // is only counted in nesting has no clip of its own, so the enclosing group's applies.
    if (m_groups != nullptr)
        m_clip = m_groups->group->clip;
}

// Makes the mark, fills its header and links it at the end of the open group. stroke and fill say
// which current records it refers to; null means nothing was recorded. The mark is already in the
// list when it is returned, so a caller does everything that can fail, such as copying its data,
// before this call.
template <typename T> T *QKRecordingContext::appendMark(uint32_t kind, bool stroke, bool fill) {
    if (stroke && !ensureStroke(false))
        return nullptr;
    if (fill && !ensureFill(false))
        return nullptr;
    T *mark = static_cast<T *>(allocate(sizeof(T)));
    if (mark == nullptr) {
        m_record_failed = true;
        return nullptr;
    }
    // The header is written field by field and each caller writes every field of its body:
    // clearing the whole mark first costs more than recording it.
    mark->kind = kind;
    mark->next = nullptr;
    mark->previous = nullptr;
    mark->clip = m_clip;
    mark->stroke = nullptr;
    mark->fill = nullptr;
    mark->quality = m_quality;
    if (stroke) {
        mark->stroke = m_stroke;
        // From here on a setter makes a new record instead of changing this one.
        m_stroke_used = true;
    }
    if (fill) {
        mark->fill = m_fill;
        m_fill_used = true;
    }
    if (m_groups != nullptr) {
        QKGroupMark *group = m_groups->group;
        mark->previous = group->last;
        if (group->last != nullptr)
            group->last->next = mark;
        else
            group->first = mark;
        group->last = mark;
    }
    return mark;
}

bool QKRecordingContext::beginGroup(const QKBitmapEffects *effects, const QKRectangle *effects_rect) {
    // Entries come from the arena and popped ones are reused, so that layers cost no heap
    // allocation each.
    QKMarkGroupEntry *entry = m_free_entries;
    if (entry != nullptr)
        m_free_entries = entry->previous;
    else
        entry = static_cast<QKMarkGroupEntry *>(allocate(sizeof(QKMarkGroupEntry)));
    // Appended while the enclosing entry is still current, so the group becomes a child of that
    // group. Only afterwards does the new entry go on the stack.
    QKGroupMark *group = entry != nullptr ? appendMark<QKGroupMark>(kQKMarkGroup, false, false) : nullptr;
    if (group == nullptr) {
        if (entry != nullptr) {
            entry->previous = m_free_entries;
            m_free_entries = entry;
        }
        m_record_failed = true;
        // Counted as a nested layer, so that the matching endLayer takes the count back instead of
        // closing the enclosing group.
        if (m_groups != nullptr)
            m_groups->nesting += 1;
        return false;
    }
    group->first = group->last = nullptr;
    // Opacity and ink apply to the group as a whole. The marks inside carry neither, which is why
    // drawImage wraps an image in a layer when they matter.
    group->opacity = m_opacity;
    group->ink = m_ink;
    group->effects = effects;
    group->effects_rect = effects_rect != nullptr ? *effects_rect : QKRectangle{0, 0, 0, 0};
    entry->previous = m_groups;
    entry->nesting = 0;
    entry->group = group;
    m_groups = entry;
    return true;
}

void QKRecordingContext::beginLayer(bool force) {
    // A layer that would change nothing, with opacity 255, a plain copy or source-over ink and no
    // effects on the enclosing group, is only counted. Three such layers add 3 to nesting and no
    // marks; force asks for a real group in any case.
    if (!force && m_groups != nullptr && m_opacity == 255 && (m_ink == kQKInkSrcCopy || m_ink == kQKInkBlendSrcOver) &&
        m_groups->group->effects == nullptr) {
        m_groups->nesting += 1;
        return;
    }
    beginGroup(nullptr, nullptr);
}

bool QKRecordingContext::beginLayerWithEffects(const QKBitmapEffects *effects, const QKRectangle &shape) {
    QKRectangle clip = QKBitmapEffectsComputeClip(effects, shape, m_clip);
    // False means no layer was begun: the caller skips the contents and must not call endLayer.
    if (IsEmpty(clip))
        return false;
    // When the group cannot be made the result is still true, since beginGroup has counted the
    // layer and the caller's endLayer takes it back. The clip is then left as it was.
    if (beginGroup(effects, &shape))
        m_clip = clip;
    return true;
}

void QKRecordingContext::endLayer() {
    if (m_groups == nullptr)
        return;
    // Counted layers are the innermost ones, so they end first. They restore no clip.
    if (m_groups->nesting > 0) {
        m_groups->nesting -= 1;
        return;
    }
    // The root group stays: it holds the page.
    if (m_groups->previous == nullptr)
        return;
    QKMarkGroupEntry *entry = m_groups;
    m_groups = entry->previous;
    // A layer's clip ends with it, as a graphics context's does: the clip is back to the
    // one the group began with (a layer with effects narrowed it).
    m_clip = entry->group->clip;
    // The entry goes back for reuse; the group mark itself stays in the tree.
    entry->previous = m_free_entries;
    m_free_entries = entry;
}

// ---------------------------------------------------------------------------------------
// Marks

void QKRecordingContext::drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // A line takes the fill record too, because the colour is kept there and the stroke record
    // holds only the line's shape.
    if (auto *m = appendMark<QKLineMark>(kQKMarkLine, true, true)) {
        m->x1 = x1;
        m->y1 = y1;
        m->x2 = x2;
        m->y2 = y2;
    }
}

void QKRecordingContext::drawPolygonMark(const QKPoint *points, uint16_t count, bool closed, bool stroke) {
    if (points == nullptr && count != 0)
        return;
    QKPoint *copy = nullptr;
    // No points is allowed and gives a mark with a null array and count 0. Points given as null
    // with a count are refused above.
    if (count != 0) {
        copy = static_cast<QKPoint *>(allocate(size_t(count) * sizeof(QKPoint)));
        if (copy == nullptr) {
            m_record_failed = true;
            return;
        }
        std::memcpy(copy, points, size_t(count) * sizeof(QKPoint));
    }
    if (auto *m = appendMark<QKPolygonMark>(kQKMarkPolygon, stroke, true)) {
        m->points = copy;
        m->count = count;
        m->closed = closed ? 1 : 0;
    }
}

void QKRecordingContext::drawLines(const QKPoint *points, uint16_t count, bool closed) {
    drawPolygonMark(points, count, closed, true);
}

void QKRecordingContext::fillPolygon(const QKPoint *points, uint16_t count) {
    drawPolygonMark(points, count, true, false);
}

void QKRecordingContext::drawSegments(const QKSegment *segments, uint16_t count) {
    if (segments == nullptr)
        return;
    // Each segment becomes a mark of its own, sharing the stroke and fill records.
    for (uint16_t i = 0; i < count; ++i)
        drawLine(segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2);
}

void QKRecordingContext::drawText(float x, int16_t y, const QKString *text, QKFont *font, bool image, int32_t rtl,
                                  int32_t segmented) {
    QKStringRef s = const_cast<QKStringRef>(text);
    drawTextRun(x, y, text, 0, s != nullptr ? QKStringGetLength(s) : 0, font, image, rtl, segmented);
}

void QKRecordingContext::drawTextRun(float x, int16_t y, const QKString *text, uint32_t start, uint32_t length,
                                     QKFont *font, bool image, int32_t rtl, int32_t segmented) {
    QKStringRef s = const_cast<QKStringRef>(text);
    if (s == nullptr || length == 0)
        return;
    uint32_t total = QKStringGetLength(s);
    if (total == 0 || start >= total)
        return;
    // Written as a subtraction so that start + length cannot overflow. In a string of 10, a run of
    // 5 from 8 is cut to 2; total - start is at least 1 after the check above.
    if (length > total - start)
        length = total - start;
    // The mark's length is 16-bit; a longer run is cut rather than wrapped.
    if (length > UINT16_MAX)
        length = UINT16_MAX;
    // Native text takes one byte per character, other text two. The choice is kept in the mark's
    // encoding, and MakeText reads the bytes back by it.
    bool native = QKStringIsNative(s);
    size_t bytes = native ? size_t(length) : size_t(length) * sizeof(char16_t);
    void *chars = allocate(bytes);
    if (chars == nullptr) {
        m_record_failed = true;
        return;
    }
    if (native)
        QKStringGetNativeChars(s, start, length, static_cast<char *>(chars));
    else
        QKStringGetChars(s, start, length, static_cast<char16_t *>(chars));
    auto *m = appendMark<QKTextMark>(kQKMarkText, false, true);
    if (m == nullptr)
        return;
    m->background = nullptr;
    // Only text drawn with its background refers to the background record. With no background ever
    // set the pointer stays null, and the replay then draws the text without one.
    if (image && m_background != nullptr) {
        m->background = m_background;
        m_background_used = true;
    }
    // Only the pointer is kept, so the font has to outlive the recording.
    m->font = font;
    float fx = x;
    // Limited before the conversion, as converting a float outside the range of int16_t is
    // undefined. Within the range the fraction is dropped towards zero: 12.9 becomes 12 and -0.5
    // becomes 0.
    m->x = fx >= 32767.0f ? int16_t(32767) : (fx <= -32768.0f ? int16_t(-32768) : int16_t(fx));
    m->y = y;
    m->chars = chars;
    m->length = uint16_t(length);
    m->encoding = native ? 0 : 1;
    m->rtl = rtl;
    m->segmented = segmented;
}

// The line width that an inside shape keeps clear of. A fill drawn inside stays within a
// stroke of the current width, so it keeps the width too; one without a width stays half a
// pixel in, as a width of 1 does.
int16_t QKRecordingContext::markInset(bool stroke, bool inside) const {
    if (!inside)
        return 0;
    int16_t width = m_stroke != nullptr ? m_stroke->width : 0;
    // Inside with width 4 gives 4 for a stroke and for a fill. With width 0 the stroke gives 0 and
    // the fill 1, so a fill's inset is positive exactly when it was asked to lie inside.
    return stroke || width > 0 ? width : 1;
}

void QKRecordingContext::drawRectangleMark(const QKRectangle &rect, bool stroke, bool inside) {
    if (auto *m = appendMark<QKRectangleMark>(kQKMarkRectangle, stroke, true)) {
        m->rect = rect;
        // The inset is stored in the mark because a fill has no stroke record to read the width
        // from later. It is taken after appendMark, which makes sure that a stroked shape has a
        // stroke record.
        m->inset = markInset(stroke, inside);
    }
}

void QKRecordingContext::drawRect(const QKRectangle &rect, bool inside) {
    drawRectangleMark(rect, true, inside);
}

void QKRecordingContext::fillRect(const QKRectangle &rect, bool inside) {
    drawRectangleMark(rect, false, inside);
}

void QKRecordingContext::fillRects(const QKRectangle *rects, uint16_t count) {
    if (rects == nullptr)
        return;
    for (uint16_t i = 0; i < count; ++i)
        drawRectangleMark(rects[i], false, false);
}

void QKRecordingContext::drawRoundMark(const QKRectangle &rect, uint16_t radius, bool stroke, bool inside) {
    if (auto *m = appendMark<QKRoundRectangleMark>(kQKMarkRoundRectangle, stroke, true)) {
        m->rect = rect;
        // A radius above 32767 is held at 32767, so the stored value never turns negative.
        m->radius = int16_t(radius > INT16_MAX ? INT16_MAX : radius);
        m->inset = markInset(stroke, inside);
    }
}

void QKRecordingContext::drawRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) {
    drawRoundMark(rect, radius, true, inside);
}

void QKRecordingContext::fillRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) {
    drawRoundMark(rect, radius, false, inside);
}

void QKRecordingContext::drawArcMark(const QKRectangle &rect, uint16_t start, uint16_t angle, uint8_t flags,
                                     bool stroke, bool inside) {
    if (auto *m = appendMark<QKArcMark>(kQKMarkArc, stroke, true)) {
        m->rect = rect;
        // Start and angle go through int16_t and are cast back on replay, so the full unsigned
        // 16-bit range survives. Bit 0 of the flags tells drawSegment from drawArc when the shape
        // is stroked.
        m->start = int16_t(start);
        m->angle = int16_t(angle);
        m->flags = flags;
        m->inset = markInset(stroke, inside);
    }
}

void QKRecordingContext::drawArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) {
    drawArcMark(rect, start, angle, 0, true, inside);
}

void QKRecordingContext::drawSegment(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) {
    drawArcMark(rect, start, angle, 1, true, inside);
}

void QKRecordingContext::fillArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) {
    drawArcMark(rect, start, angle, 1, false, inside);
}

void QKRecordingContext::drawPathMark(const QKPath *path, bool stroke, bool even_odd) {
    if (path == nullptr)
        return;
    uint32_t commands = 0, points = 0;
    path->countPoints(commands, points);
    // Multiplied in 64 bits, so that a large point count cannot wrap on a platform with a 32-bit
    // size_t and lead to a copy that is too small.
    uint64_t point_bytes = uint64_t(points) * sizeof(QKPathPoint);
    if (point_bytes > SIZE_MAX / 2) {
        m_record_failed = true;
        return;
    }
    auto *c = static_cast<uint8_t *>(allocate(commands));
    // A path without points keeps a null array; null counts as a failure only when points were
    // wanted.
    auto *p = points != 0 ? static_cast<QKPathPoint *>(allocate(size_t(point_bytes))) : nullptr;
    if (c == nullptr || (points != 0 && p == nullptr)) {
        m_record_failed = true;
        return;
    }
    std::memcpy(c, path->commands, commands);
    if (commands > 0)
        c[commands - 1] = kQKPathEnd;
    if (points != 0)
        std::memcpy(p, path->points, size_t(point_bytes));
    if (auto *m = appendMark<QKPathMark>(kQKMarkPath, stroke, true)) {
        m->command_count = commands;
        m->commands = c;
        m->point_count = points;
        m->points = p;
        m->even_odd = even_odd ? 1 : 0;
    }
}

void QKRecordingContext::drawPath(const QKPath *path) {
    drawPathMark(path, true, false);
}

void QKRecordingContext::fillPath(const QKPath *path, bool even_odd) {
    drawPathMark(path, false, even_odd);
}

void QKRecordingContext::drawEPS(const void *data, uint32_t length, bool copy, uint32_t size, const QKRectangle &rect) {
    // Without copy the mark points at the caller's bytes, which then have to live until the last
    // render. With copy they are in the arena.
    const void *kept = data;
    if (copy && data != nullptr && length != 0) {
        void *bytes = allocate(length);
        if (bytes == nullptr) {
            m_record_failed = true;
            return;
        }
        std::memcpy(bytes, data, length);
        kept = bytes;
    }
    if (auto *m = appendMark<QKEPSMark>(kQKMarkEPS, false, false)) {
        m->owned = copy ? 1 : 0;
        m->data = kept;
        m->length = length;
        m->rect = rect;
        m->size = size;
    }
}

void QKRecordingContext::drawImage(const QKImageDescriptor &image, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh,
                                   int16_t dx, int16_t dy) {
    if (image.image == nullptr)
        return;
    // An image that is fully opaque and plainly copied is recorded on its own. Translucency,
    // another ink or a lower opacity needs a group, since the group is what carries ink and
    // opacity.
    bool layer = !QKGfxImageIsOpaque(image.image) || m_ink != kQKInkSrcCopy || m_opacity != 255;
    QKRectangle saved = m_clip;
    // Narrowed to the destination before the layer begins, so that the group gets the small clip
    // too and any bitmap made for it is no larger than the image.
    m_clip = QKRectangleIntersect(QKRectangle{dx, dy, sw, sh}, m_clip);
    if (layer)
        beginLayer(true);
    const void *data = nullptr;
    if (image.data != nullptr && image.data_size != 0) {
        void *bytes = allocate(image.data_size);
        if (bytes == nullptr) {
            // The encoded data is an extra: without it the image is still recorded, with its data
            // fields cleared, but the page is marked as failed.
            m_record_failed = true;
        } else {
            std::memcpy(bytes, image.data, image.data_size);
            data = bytes;
        }
    }
    if (auto *m = appendMark<QKImageMark>(kQKMarkImage, false, false)) {
        m->descriptor = image;
        m->descriptor.data = data;
        if (data == nullptr) {
            m->descriptor.data_size = 0;
            m->descriptor.data_type = kQKImageDescriptorDataNone;
        }
        // The mark owns one reference. The destructor finds it through the m_images chain, because
        // an arena block is freed without looking at its contents.
        QKGfxImageRetain(image.image);
        m->sx = sx;
        m->sy = sy;
        m->width = sw;
        m->height = sh;
        m->dx = dx;
        m->dy = dy;
        m->next_image = m_images;
        m_images = m;
    }
    if (layer)
        endLayer();
    // Set after endLayer, which puts back the group's clip, and that is the narrowed one.
    m_clip = saved;
}

void QKRecordingContext::drawLink(const QKString *target, const QKRectangle &rect) {
    char *text = nullptr;
    QKStringRef s = const_cast<QKStringRef>(target);
    if (!QKStringConvertToCString(s != nullptr ? s : kQKEmptyString, text)) {
        m_record_failed = true;
        return;
    }
    // The terminating zero is counted, so "abc" takes 4 bytes.
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(allocate(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    // The converted string is released before the copy is checked, so neither way out leaks it.
    QKMemoryDeallocate(text);
    if (copy == nullptr) {
        m_record_failed = true;
        return;
    }
    if (auto *m = appendMark<QKLinkMark>(kQKMarkLink, false, false)) {
        m->text = copy;
        m->rect = rect;
    }
}

bool QKRecordingContext::drawTheme(int32_t type, const QKThemeElement &element) {
    // Theme elements always get a real group. If it cannot be made, beginGroup counts it and the
    // endLayer below still matches.
    beginLayer(true);
    auto *m = appendMark<QKThemeMark>(kQKMarkTheme, false, false);
    if (m != nullptr) {
        m->type = type;
        m->element = element;
    }
    endLayer();
    return m != nullptr;
}

bool QKRecordingContext::lockGfxContext(QKGfxContextRef &r_context) {
    // Clip and scale are remembered for unlockGfxContext, which places the bitmap by them even if
    // they change in the meantime. There is one set of them, so a second lock must wait for the
    // first unlock.
    m_locked_clip = m_clip;
    m_locked_scale = m_device_scale;
    r_context = nullptr;
    // An empty clip is no failure: nothing could be seen, so the page is not marked.
    if (IsEmpty(m_clip))
        return false;
    // At the device's resolution, so that the caller's choices (whole pixels or not) and its
    // pixels are those of the device.
    uint64_t w = uint64_t(std::ceil(double(m_clip.width) * m_locked_scale));
    uint64_t h = uint64_t(std::ceil(double(m_clip.height) * m_locked_scale));
    if (w * h > kLockPixelLimit || !QKGfxContextCreate(uint32_t(w), uint32_t(h), true, r_context)) {
        m_record_failed = true;
        r_context = nullptr;
        return false;
    }
    if (m_locked_scale != 1)
        QKGfxContextScale(r_context, m_locked_scale, m_locked_scale);
    // Lets the caller draw in page coordinates. The shift comes after the scale and is in page
    // units: with the clip at 100, 50 and scale 2, the page point 110, 60 lands on pixel 20, 20.
    QKGfxContextTranslate(r_context, -float(m_clip.x), -float(m_clip.y));
    return true;
}

void QKRecordingContext::unlockGfxContext(QKGfxContextRef context) {
    // Restored before anything else, as the placement below reads m_clip.
    m_clip = m_locked_clip;
    if (context == nullptr)
        return;
    QKGfxImageRef image = nullptr;
    bool ok = QKGfxContextCopyImage(context, image);
    QKGfxContextRelease(context);
    if (!ok || image == nullptr) {
        m_record_failed = true;
        return;
    }
    // A caller that only asked the context something drew nothing: a transparent bitmap
    // changes no pixel, so it is not recorded.
    QKGfxRaster r{};
    // Starts out true for images that cannot be scanned as 32-bit pixels with alpha: no raster, no
    // pixels, an opaque format or an alpha-only one. Those are recorded without looking.
    bool drawn = !QKGfxImageGetRaster(image, r) || r.pixels == nullptr || r.format == kQKGfxRasterFormatOpaque ||
                 r.format == kQKGfxRasterFormatAlpha;
    for (uint32_t y = 0; !drawn && y < r.height; ++y) {
        // Rows are found by the stride, which may be longer than the width times four.
        const uint32_t *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(r.pixels) + size_t(y) * r.stride);
        for (uint32_t x = 0; x < r.width; ++x)
            if (row[x] != 0) {
                drawn = true;
                break;
            }
    }
    if (drawn) {
        QKImageDescriptor d{};
        d.image = image;
        // The scale tells the drawing that the bitmap is denser than the page, as the size passed
        // below is in page units.
        d.x_scale = d.y_scale = m_locked_scale;
        drawImage(d, 0, 0, m_clip.width, m_clip.height, m_clip.x, m_clip.y);
    }
    // drawImage has taken its own reference for the mark.
    QKGfxImageRelease(image);
}

// Before a display exists the colours come from fixed values, so a context can record without one.
// The same holds for the three getters that follow.
QKColor QKRecordingContext::getBlack() const {
    return QKdisplay != nullptr ? QKdisplay->getBlack() : MakeColor(0, 0, 0);
}
QKColor QKRecordingContext::getWhite() const {
    return QKdisplay != nullptr ? QKdisplay->getWhite() : MakeColor(255, 255, 255);
}
QKColor QKRecordingContext::getGray() const {
    return QKdisplay != nullptr ? QKdisplay->getGray() : MakeColor(0x80, 0x80, 0x80);
}
QKColor QKRecordingContext::getBackgroundColor() const {
    return QKdisplay != nullptr ? QKdisplay->getLightGray() : MakeColor(0xC0, 0xC0, 0xC0);
}

// ---------------------------------------------------------------------------------------
// Rendering

void QKRecordingContext::execute() {
    // Renders the innermost open group. That is the whole page only when each beginLayer has been
    // matched by endLayer.
    if (m_groups != nullptr)
        render(m_groups->group);
}

void QKRecordingContext::render(const QKGroupMark *group) {
    for (const QKMark *m = group->first; m != nullptr; m = m->next) {
        // Order matters: marks are handled one after another, so what lies on top is drawn last.
        // With A, B and C where only B needs the fallback, A is drawn natively, B's area is
        // covered by a bitmap of A and B, and C goes on top.
        if (canDrawMarkNatively(m)) {
            drawMark(m);
            continue;
        }
        QKRectangle bounds = m->clip;
        if (m->kind == kQKMarkGroup) {
            const auto *g = static_cast<const QKGroupMark *>(m);
            if (g->effects != nullptr)
                bounds = QKRectangleIntersect(QKBitmapEffectsComputeBounds(g->effects, g->effects_rect), m->clip);
        }
        // Nothing outside the page reaches it, so the bitmap never covers more than the page.
        if (m_root != nullptr)
            bounds = QKRectangleIntersect(bounds, m_root->clip);
        if (IsEmpty(bounds))
            continue;
        QKGfxContextRef gfx = nullptr;
        if (beginRasterFallback(bounds, gfx) && gfx != nullptr) {
            QKGraphicsContext *target = new (std::nothrow) QKGraphicsContext(gfx);
            if (target != nullptr) {
                // Everything recorded before the mark within its bounds, then the mark.
                const QKGroupMark *top = m_groups != nullptr ? m_groups->group : group;
                for (const QKMark *c = top->first; c != nullptr; c = c->next)
                    if (replayMark(*target, c, m, bounds) || c == m)
                        break;
                // The target goes before the fallback ends, and endRasterFallback is called even
                // when the fallback could not begin.
                delete target;
            }
        }
        endRasterFallback(0);
    }
}

namespace {

// Returns a new string that the caller releases, or null when it cannot be made; the replay then
// leaves the text out.
QKStringRef MakeText(const QKTextMark *m) {
    QKStringRef s = nullptr;
    bool ok = m->encoding == 0 ? QKStringCreateWithNativeChars(static_cast<const char *>(m->chars), m->length, s)
                               : QKStringCreateWithChars(static_cast<const char16_t *>(m->chars), m->length, s);
    return ok ? s : nullptr;
}

} // namespace

// Draws one mark, with its children if it is a group, on the target within the clip. True means
// that stop was this mark or lies inside it, and tells each caller up the recursion to draw
// nothing further.
bool QKRecordingContext::replayMark(QKDrawingContext &target, const QKMark *mark, const QKMark *stop,
                                    const QKRectangle &clip) {
    QKRectangle c = QKRectangleIntersect(mark->clip, clip);
    if (IsEmpty(c))
        return false;
    bool reached = mark == stop;
    if (mark->kind == kQKMarkGroup) {
        const auto *g = static_cast<const QKGroupMark *>(mark);
        // Set before the layer begins, because a layer takes its opacity and ink at that moment,
        // as beginGroup does here.
        target.setOpacity(g->opacity);
        target.setInk(g->ink);
        target.setClip(c);
        if (g->effects != nullptr) {
            if (!target.beginLayerWithEffects(g->effects, g->effects_rect))
                return reached;
        } else {
            target.beginLayer(true);
        }
        // The layer has them now. Left in force, they would be applied a second time to the
        // children.
        target.setOpacity(255);
        target.setInk(kQKInkSrcCopy);
        for (const QKMark *child = g->first; child != nullptr; child = child->next)
            if (replayMark(target, child, stop, c)) {
                reached = true;
                break;
            }
        // Also reached after stop was found, so that a group replayed only in part is still closed
        // and put onto the target.
        target.endLayer();
        return reached;
    }
    if (const QKRecordedStroke *s = mark->stroke) {
        if (s->dash_length != 0)
            target.setDashes(s->dash_offset, s->dash_data, s->dash_length);
        target.setLineAttributes(uint16_t(s->width), uint16_t(s->style), uint16_t(s->cap), uint16_t(s->join));
        // A limit no call set is the target's own default (a graphics context's is 0).
        target.setMiterLimit(s->miter_given != 0 ? s->miter_limit : 0.0);
    }
    if (const QKRecordedFill *f = mark->fill) {
        // The colour comes first and the gradient last, since setting a colour removes a gradient.
        target.setForeground(f->color);
        target.setFillStyle(f->fill_style, f->pattern, f->origin_x, f->origin_y);
        target.setGradient(f->gradient);
    }
    // The quality in force when the mark was drawn, gradients included, so that the replay
    // draws the edges the screen draws.
    target.setQuality(mark->quality);
    target.setClip(c);
    // The presence of a stroke record is what tells an outline from a fill; the kinds are shared
    // by both.
    bool stroked = mark->stroke != nullptr;
    // A fill drawn inside: the target keeps clear of the recorded width.
    int16_t fill_inset = 0;
    if (!stroked && mark->kind == kQKMarkRectangle)
        fill_inset = static_cast<const QKRectangleMark *>(mark)->inset;
    else if (!stroked && mark->kind == kQKMarkRoundRectangle)
        fill_inset = static_cast<const QKRoundRectangleMark *>(mark)->inset;
    else if (!stroked && mark->kind == kQKMarkArc)
        fill_inset = static_cast<const QKArcMark *>(mark)->inset;
    if (fill_inset > 0)
        target.setLineAttributes(uint16_t(fill_inset), 0, kQKCapButt, kQKJoinMiter);
    switch (mark->kind) {
    case kQKMarkLine: {
        const auto *m = static_cast<const QKLineMark *>(mark);
        target.drawLine(m->x1, m->y1, m->x2, m->y2);
        break;
    }
    case kQKMarkPolygon: {
        const auto *m = static_cast<const QKPolygonMark *>(mark);
        if (stroked)
            target.drawLines(m->points, m->count, m->closed != 0);
        else
            target.fillPolygon(m->points, m->count);
        break;
    }
    case kQKMarkText: {
        const auto *m = static_cast<const QKTextMark *>(mark);
        if (m->background != nullptr)
            target.setBackground(m->background->color);
        // The string exists only for this call; the mark keeps the raw characters.
        if (QKStringRef s = MakeText(m)) {
            target.drawText(float(m->x), m->y, s, m->font, m->background != nullptr, m->rtl, m->segmented);
            QKValueRelease(s);
        }
        break;
    }
    case kQKMarkRectangle: {
        const auto *m = static_cast<const QKRectangleMark *>(mark);
        // A stroke's inset is its signed stored width, which is negative for widths above 32767,
        // so it is tested against 0 only. A fill's inset is never negative.
        if (stroked)
            target.drawRect(m->rect, m->inset != 0);
        else
            target.fillRect(m->rect, m->inset > 0);
        break;
    }
    case kQKMarkRoundRectangle: {
        const auto *m = static_cast<const QKRoundRectangleMark *>(mark);
        if (stroked)
            target.drawRoundRect(m->rect, uint16_t(m->radius), m->inset != 0);
        else
            target.fillRoundRect(m->rect, uint16_t(m->radius), m->inset > 0);
        break;
    }
    case kQKMarkArc: {
        const auto *m = static_cast<const QKArcMark *>(mark);
        if (stroked && (m->flags & 1) != 0)
            target.drawSegment(m->rect, uint16_t(m->start), uint16_t(m->angle), m->inset != 0);
        else if (stroked)
            target.drawArc(m->rect, uint16_t(m->start), uint16_t(m->angle), m->inset != 0);
        else
            target.fillArc(m->rect, uint16_t(m->start), uint16_t(m->angle), m->inset > 0);
        break;
    }
    case kQKMarkImage: {
        const auto *m = static_cast<const QKImageMark *>(mark);
        target.drawImage(m->descriptor, m->sx, m->sy, m->width, m->height, m->dx, m->dy);
        break;
    }
    case kQKMarkEPS: {
        const auto *m = static_cast<const QKEPSMark *>(mark);
        // No copy is asked for, as the bytes the mark points at outlive the target.
        target.drawEPS(m->data, m->length, false, m->size, m->rect);
        break;
    }
    case kQKMarkTheme: {
        const auto *m = static_cast<const QKThemeMark *>(mark);
        target.drawTheme(m->type, m->element);
        break;
    }
    case kQKMarkPath: {
        const auto *m = static_cast<const QKPathMark *>(mark);
        // Built for this one drawing from the recorded arrays and released right after. If it
        // cannot be made, the path is left out.
        if (QKPath *path = QKPathCreate(m->commands, m->command_count, m->points, m->point_count)) {
            if (stroked)
                target.drawPath(path);
            else
                target.fillPath(path, m->even_odd != 0);
            path->release();
        }
        break;
    }
    // Kinds without a case, such as links, draw nothing on a target; groups have returned above.
    default:
        break;
    }
    return reached;
}
