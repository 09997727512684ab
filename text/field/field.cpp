// The field's data, construction and the geometry answers of the paragraph layer.
#include "text/field/field.h"
#include "text/field/text_state.h"

#include "controls/scrollbar.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/image.h"
#include "objects/object_colors.h"
#include "objects/pattern_list.h"
#include "script/execution_context.h"
#include "text/fonts/font.h"
#include "text/model/card_data.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Sets up and tears down a field, finds its per-card records, and computes the tab stops, origins
// and sizes that layout and drawing work from. The size methods start from the object's rectangle
// and take off border, shadow and scroll bars, each by its own rule, so their results are not
// interchangeable. Tab arrays are owned copies, replaced by the setters and freed by the
// destructor.
int16_t QKfielddefaultmargin = 8;
uint16_t QKfielddefaultscrollbarwidth = 20;
uint32_t QKcaretblinkrate = 600;
uint32_t QKautoscrollrate = 20;

// The object's shadow offset, through its accessor (which needs no context state).
static int32_t ShadowOffset(const QKObject *object) {
    QKExecutionContext scratch;
    int32_t offset = 0;
    // The accessor is not const, so the cast lets const geometry methods call it.
    const_cast<QKObject *>(object)->getShadowOffsetProperty(scratch, offset);
    return offset;
}

// A tab stop while the field has no font to measure a space with.
static constexpr uint16_t kDefaultTabStop = 64;

// The defaults are read once, at construction, so changing the globals later affects only fields
// made afterwards. The label keeps its own reference to the empty string, which the destructor
// releases.
QKField::QKField()
    : m_scrollbar_width(int16_t(QKfielddefaultscrollbarwidth)), m_top_y(QKfielddefaultmargin),
      m_focus_y(QKfielddefaultmargin), m_selection_first_y(QKfielddefaultmargin), m_label(QKValueRetain(kQKEmptyString)) {
    setFlag(true, kQKObjectFlagTraversalOn | kQKFieldFlagFixedLineHeight);
    leftMargin = rightMargin = topMargin = bottomMargin = QKfielddefaultmargin;
}

QKField::~QKField() {
    // A field can be open several times over, and each close undoes one opening, so this repeats
    // until the count is zero before any data is freed.
    while (getOpenCount() != 0)
        close();
    // A closed field can still hold found text (a search of a card not shown).
    QKFieldTextStateForget(this);
    QKCardDataFreeAll(m_card_data);
    // The scroll memory's records hold numbers only.
    QKCardDataFreeAll(m_scroll_memory);
    delete m_vscrollbar;
    delete m_hscrollbar;
    QKMemoryDeleteArray(m_tabs);
    QKMemoryDeleteArray(m_alignments);
    QKValueRelease(m_label);
}

uint32_t QKField::getType() const { return kQKObjectTypeField; }

const char *QKField::getTypeString() const { return "field"; }

// Returns null both when nothing matches and creation was not asked for, and when the new record
// cannot be allocated. A created record joins the ring, which then owns it.
QKCardData *QKField::getCardDataRecord(QKCardData *&x_ring, uint32_t card_id, bool create) {
    // With shared text every card maps to record 0, so cards 12 and 15 get the same content.
    if (getFlag(kQKFieldFlagSharedText))
        card_id = 0;
    if (QKCardData *record = x_ring) {
        // The records form a ring, so the end is reached on returning to the head, not at a null
        // link.
        do {
            if (record->getId() == card_id)
                return record;
            record = static_cast<QKCardData *>(record->next());
        } while (record != x_ring);
    }
    if (!create)
        return nullptr;
    QKCardData *record = new (std::nothrow) QKCardData(card_id);
    if (record != nullptr)
        record->appendTo(x_ring);
    return record;
}

uint16_t QKField::getDefaultTabStop() const {
    QKFont *font = getFont();
    if (getOpenCount() == 0 || font == nullptr)
        return kDefaultTabStop;
    // Asked for every line laid out: the space is measured without making its string.
    int32_t space = font->measureSpaceWidth();
    // A stop is eight spaces wide: a 4-pixel space gives 32. A result of zero or less, or one too
    // large for 16 bits, falls back to 64.
    int32_t stop = 8 * space;
    return stop <= 0 || stop > 0xffff ? kDefaultTabStop : uint16_t(stop);
}

void QKField::getTabStops(const uint16_t *&r_stops, uint16_t &r_count, bool &r_grid) const {
    r_grid = getFlag(kQKFieldFlagVGrid);
    if (m_ntabs != 0) {
        r_stops = m_tabs;
        r_count = m_ntabs;
        return;
    }
    // Without tabs of its own the field offers one computed stop, kept in a member so the returned
    // pointer outlives the call. The count is therefore never 0, which getFirstTabs relies on when
    // it reads the first stop.
    m_default_tab = getDefaultTabStop();
    r_stops = &m_default_tab;
    r_count = 1;
}

void QKField::getTabAlignments(const int32_t *&r_alignments, uint16_t &r_count) const {
    r_alignments = m_alignments;
    r_count = m_nalignments;
}

void QKField::getFirstTabs(uint16_t &r_first, uint16_t &r_second) const {
    const uint16_t *stops;
    uint16_t count;
    bool grid;
    getTabStops(stops, count, grid);
    r_first = stops[0];
    // With a single stop the second is placed at twice its distance, so 64 gives 128.
    r_second = count > 1 ? stops[1] : uint16_t(2 * stops[0]);
}

int32_t QKField::getTextOriginX() const {
    // With x 10, border 2, left margin 8 and a scroll of 5 this gives 10 + 2 + 8 - 5 - 2 = 13.
    return getRect().x + getBorderWidth() + leftMargin - m_hscroll - 2;
}

int32_t QKField::getTextOriginY() const { return getRect().y + getBorderWidth() - 6; }

bool QKField::isShowingLines() const {
    return getFlag(kQKFieldFlagShowLines) || (getState() & kQKFieldStateResizing) != 0;
}

int32_t QKField::getLayoutWidth() const {
    int32_t width = int32_t(getContentWidth()) - leftMargin - rightMargin;
    // Never less than 1, even when the margins use up the whole content width.
    return width < 1 ? 1 : width;
}

// The vertical bar's width and the horizontal bar's height, as the field keeps them.
static int32_t ScrollbarExtent(const QKScrollbar *bar, bool vertical, int16_t stored) {
    if (bar == nullptr)
        return stored;
    return vertical ? bar->getRect().width : bar->getRect().height;
}

uint16_t QKField::getContentWidth() const {
    int32_t width = getRect().width;
    // The border changes the width only when it is shown: 100 wide with a border of 3 gives 100 +
    // 4 - 6 = 98. The height below loses both borders regardless of that flag.
    if (getFlag(kQKObjectFlagShowBorder))
        width += 4 - 2 * int32_t(getBorderWidth());
    if (getFlag(kQKObjectFlagShadow))
        width -= ShadowOffset(this);
    if (getFlag(kQKFieldFlagVScrollbar))
        width -= ScrollbarExtent(m_vscrollbar, true, m_scrollbar_width);
    return width < 1 || width > 65534 ? 0 : uint16_t(width);
}

uint16_t QKField::getContentHeight() const {
    int32_t height = int32_t(getRect().height) - 2 * int32_t(getBorderWidth());
    if (getFlag(kQKObjectFlagShadow))
        height -= ShadowOffset(this);
    if (getFlag(kQKFieldFlagHScrollbar))
        height -= ScrollbarExtent(m_hscrollbar, false, m_scrollbar_width);
    return height < 1 || height > 65534 ? 0 : uint16_t(height);
}

QKRectangle QKField::getTextRect() const {
    const QKRectangle &rect = getRect();
    int32_t border = getBorderWidth();
    int32_t x = rect.x + border, y = rect.y + border;
    int32_t width = int32_t(rect.width) - 2 * border, height = int32_t(rect.height) - 2 * border;
    int32_t shadow = ShadowOffset(this);
    // The shadow is taken off only if it is smaller than both sides, and then from both.
    if (getFlag(kQKObjectFlagShadow) && shadow < width && shadow < height) {
        width -= shadow;
        height -= shadow;
    }
    // One pixel less than the bar's thickness is removed, so the text area overlaps the bar's
    // edge: 100 high with a bar of 20 leaves 81.
    if (getFlag(kQKFieldFlagHScrollbar) && m_scrollbar_width < height)
        height -= ScrollbarExtent(m_hscrollbar, false, m_scrollbar_width) - 1;
    if (getFlag(kQKFieldFlagVScrollbar) && m_scrollbar_width < width)
        width -= ScrollbarExtent(m_vscrollbar, true, m_scrollbar_width) - 1;
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    return QKRectangle{int16_t(x), int16_t(y), uint16_t(width), uint16_t(height)};
}

// An origin coordinate the context can take: reduced by the pattern's size when it does
// not fit 16 bits.
static int16_t PatternCoordinate(int32_t value, uint32_t size) {
    // The pattern repeats, so shifting the origin by whole tiles changes nothing visible: 40010
    // with a size of 64 becomes 10. A size of 0 skips the division.
    if ((value > 32767 || value < -32767) && size != 0)
        value %= int32_t(size);
    return int16_t(value);
}

void QKField::setPatternOrigin(QKDrawingContext &context, uint32_t color_index) {
    QKColor color;
    QKPattern *pattern = nullptr;
    int16_t x = 0, y = 0;
    // Only a pattern needs an origin, so a slot that resolves to a plain colour, or to nothing,
    // leaves the context as it is.
    if (lookupColor(color_index, false, false, color, pattern, x, y, &context, this) || pattern == nullptr)
        return;
    uint32_t width = 0, height = 0;
    if (pattern->source != nullptr) {
        width = QKGfxImageGetWidth(pattern->source);
        height = QKGfxImageGetHeight(pattern->source);
    }
    // Subtracting the scroll offsets makes the pattern move with the field's content.
    context.setFillStyle(kQKFillTiled, pattern, PatternCoordinate(int32_t(x) - m_hscroll, width),
                         PatternCoordinate(int32_t(y) - m_vscroll, height));
}

void QKField::drawThreeDHilite(QKDrawingContext &context, const QKRectangle &rect) {
    if (!getFlag(kQKFieldFlagThreeDHilite))
        return;
    draw3DBorder(context, rect, 0, getBorderWidth());
    // Selects the foreground colour after the border is drawn, so drawing that follows starts from
    // it.
    setDrawingColor(context, kQKColorSlotFore, false, false);
}

bool QKField::setTabStops(const uint16_t *stops, uint16_t count) {
    uint16_t *copy = nullptr;
    if (count != 0) {
        // The copy is made before the old array is freed, so a failed allocation leaves the
        // current stops intact. A count of 0 stores no array and brings back the default stop.
        if (!QKMemoryNewArray(count, sizeof(uint16_t), copy))
            return false;
        std::memcpy(copy, stops, count * sizeof(uint16_t));
    }
    QKMemoryDeleteArray(m_tabs);
    m_tabs = copy;
    m_ntabs = count;
    return true;
}

// Follows the same order as setTabStops: copy first, then free, so failure changes nothing. The
// count is stored separately and is not checked against the number of tab stops.
bool QKField::setTabAlignments(const int32_t *alignments, uint16_t count) {
    int32_t *copy = nullptr;
    if (count != 0) {
        if (!QKMemoryNewArray(count, sizeof(int32_t), copy))
            return false;
        std::memcpy(copy, alignments, count * sizeof(int32_t));
    }
    QKMemoryDeleteArray(m_alignments);
    m_alignments = copy;
    m_nalignments = count;
    return true;
}
