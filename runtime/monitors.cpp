// The display's monitor cache and the monitor a rectangle belongs to.
#include "runtime/display.h"

#include <algorithm>

// Ends the life of the array that getDisplays and findDisplayForRect hand out pointers into.
void QKDisplay::freeDisplays() {
    QKMemoryDeleteArray(m_displays);
    m_displays = nullptr;
    m_display_count = 0;
    m_displays_cached = false;
}

// The list handed out is borrowed from the cache and lasts until the next re-read. There is one
// cache for both values of effective, so asking with the other value frees the current list and
// reads again. A failed or empty read gives null and 0.
uint32_t QKDisplay::getDisplays(const QKDisplayInfo *&r_displays, bool effective) {
    if (!(m_displays_cached && effective == m_displays_effective && canCacheDisplays())) {
        freeDisplays();
        QKDisplayInfo *displays = nullptr;
        uint32_t count = 0;
        if (listDisplays(effective, displays, count) && count != 0) {
            m_displays = displays;
            m_display_count = count;
        } else {
            QKMemoryDeleteArray(displays);
        }
        // A list that could not be read is asked for again next time.
        m_displays_cached = m_displays != nullptr;
        m_displays_effective = effective;
    }
    r_displays = m_displays;
    return m_display_count;
}

static bool SameRect(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

static bool SameDisplay(const QKDisplayInfo &a, const QKDisplayInfo &b) {
    return a.index == b.index && SameRect(a.viewport, b.viewport) && SameRect(a.workarea, b.workarea) &&
           a.scale == b.scale;
}

// Reads the list again in the form last asked for and swaps it in, whether or not it differs. A
// failed read counts as an empty list, so it reports a change only if displays were held before.
void QKDisplay::refreshDisplays(bool &r_changed) {
    QKDisplayInfo *displays = nullptr;
    uint32_t count = 0;
    if (!listDisplays(m_displays_effective, displays, count) || count == 0) {
        QKMemoryDeleteArray(displays);
        displays = nullptr;
        count = 0;
    }
    // Differing counts settle the answer first, so the loop below indexes both arrays only when
    // they are equally long.
    r_changed = count != m_display_count;
    for (uint32_t i = 0; !r_changed && i < count; i++)
        r_changed = !SameDisplay(displays[i], m_displays[i]);
    QKMemoryDeleteArray(m_displays);
    m_displays = displays;
    m_display_count = count;
    m_displays_cached = m_displays != nullptr;
}

// Picks the display whose work area shares the largest area with the rectangle, or, when none
// overlaps, the one whose work area's centre is nearest. The result points into the cached list;
// null means no displays.
const QKDisplayInfo *QKDisplay::findDisplayForRect(const QKRectangle &rect) {
    const QKDisplayInfo *displays = nullptr;
    uint32_t count = getDisplays(displays, false);
    if (count == 0)
        return nullptr;
    const QKDisplayInfo *covering = nullptr, *nearest = nullptr;
    uint64_t best_overlap = 0, best_distance = 0;
    // In 64 bits: 16-bit coordinates make centres up to 2^17 apart and areas up to 2^32.
    int64_t cx = int64_t(rect.x) + rect.width / 2, cy = int64_t(rect.y) + rect.height / 2;
    for (uint32_t i = 0; i < count; i++) {
        const QKRectangle &w = displays[i].workarea;
        int64_t left = std::max<int64_t>(rect.x, w.x), top = std::max<int64_t>(rect.y, w.y);
        int64_t right = std::min<int64_t>(int64_t(rect.x) + rect.width, int64_t(w.x) + w.width);
        int64_t bottom = std::min<int64_t>(int64_t(rect.y) + rect.height, int64_t(w.y) + w.height);
        // A rectangle at x 100, 200 wide, against a work area from 0 to 250 shares 100 to 250,
        // which is 150 columns; with 100 shared rows the overlap is 15000. Merely touching edges
        // give 0.
        uint64_t overlap = right > left && bottom > top ? uint64_t(right - left) * uint64_t(bottom - top) : 0;
        int64_t dx = int64_t(w.x) + w.width / 2 - cx, dy = int64_t(w.y) + w.height / 2 - cy;
        // Left squared, since only the order of the distances matters.
        uint64_t distance = uint64_t(dx * dx) + uint64_t(dy * dy);
        // The strict comparison lets the earlier display win a tie. The first one is taken even
        // with no overlap, so the final choice tests best_overlap rather than covering.
        if (covering == nullptr || overlap > best_overlap) {
            covering = &displays[i];
            best_overlap = overlap;
        }
        if (nearest == nullptr || distance < best_distance) {
            nearest = &displays[i];
            best_distance = distance;
        }
    }
    return best_overlap > 0 ? covering : nearest;
}

bool QKDisplay::getMaxPixelScale(float &r_scale) {
    const QKDisplayInfo *displays = nullptr;
    uint32_t count = getDisplays(displays, false);
    // Stands only when there are no displays: the first display's scale replaces it even if
    // smaller, so a single display at 0.75 gives 0.75.
    float scale = 1.0f;
    for (uint32_t i = 0; i < count; i++)
        if (i == 0 || displays[i].scale > scale)
            scale = displays[i].scale;
    r_scale = scale;
    return true;
}
