// The scrollbar's life cycle, geometry and mouse and key tracking (see scrollbar.h).
//
// Tracking is one state machine for the whole engine: a press on an arrow or the track
// sets the tracked part and runs the repeat step at once ("internal"); each step schedules
// the next ("internal2") after the repeat delay, then at the repeat rate, until the release
// clears the part or a page step's thumb reaches the pointer. A press on the thumb arms the
// bar instead, and moves drag the thumb's centre with the pointer.
#include "controls/scrollbar.h"

#include "objects/engine_utilities.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "util/number_conversion.h"

#include <cmath>
#include <new>

// The part whose repeat is running, shared by all bars because one press is tracked at a time.
// pressButtonOne sets it, release and the page steps clear it, and update reads it to decide
// whether an unchanged value still sends its message.
uint8_t QKscrollbartrackedpart = 0;
// The thumb's value, not a pixel, at the moment it was pressed. drag measures from it together
// with s_press_x and s_press_y.
double QKscrollbardragstart = 0;

namespace {

constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kToolScrollbar = 21;
constexpr uint16_t kModifierShift = 1;
constexpr uint32_t kKeyHome = 0xff50, kKeyLeft = 0xff51, kKeyUp = 0xff52, kKeyRight = 0xff53, kKeyDown = 0xff54,
                   kKeyPageUp = 0xff55, kKeyPageDown = 0xff56, kKeyEnd = 0xff57;
// The pointer where the thumb was pressed (the drag follows its move since then).
int16_t s_press_x = 0, s_press_y = 0;

bool Inside(const QKRectangle &r, int32_t x, int32_t y) {
    // The far edges are outside: with x 10 and width 20 the points 10 to 29 count and 30 does not.
    // A rectangle with no width or height holds no point.
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

QKStringRef ButtonText(uint16_t button) {
    static const char *const kTexts[] = {"0", "1", "2", "3"};
    // Buttons above 3 have no text of their own and are sent as "0".
    return QKStringMakeConstant(button < 4 ? kTexts[button] : "0");
}

uint32_t ToolOf(QKControl *control) {
    QKStack *stack = control->getStack();
    // A control outside a stack falls back to the engine's global tool.
    return stack != nullptr ? stack->getTool(control) : QKtool;
}

int32_t Clamp16(int32_t v) {
    // Rectangle sizes are 16-bit unsigned, so a negative size cast directly would turn into a huge
    // one: -1 would become 65535. Here it becomes 0.
    return v < 0 ? 0 : v > 65535 ? 65535 : v;
}

// A double to a pixel offset, truncated and held to the 16-bit range.
int32_t Pixels(double v) {
    // The test is written negated so that NaN, which fails every comparison, lands here too;
    // converting it to an integer would be undefined. Truncation goes towards zero: 12.9 gives 12
    // and -3.7 gives -3.
    if (!(v > -32768.0))
        return -32768;
    if (!(v < 32767.0))
        return 32767;
    return int32_t(v);
}

} // namespace

QKTheme *QKScrollbarGetTheme() {
    return QKThemeGet();
}

// ---------------------------------------------------------------------------------------
// Construction and destruction.

QKScrollbar::QKScrollbar() {
    setFlag(true, kQKScrollbarFlagsNew);
    // The base class's setRect is named on purpose: the bar's own would run layout, which may read
    // the two texts that are not set until the next lines.
    QKObject::setRect(QKRectangle{0, 0, 20, 20});
    // The texts hold the empty string and not null from here on, and resetRange keeps to that, so
    // layout can take their lengths without a test.
    m_start_text = QKValueRetain(kQKEmptyString);
    m_end_text = QKValueRetain(kQKEmptyString);
}

// The list is kept by hand: a new field that should survive cloning needs an entry here. The texts
// are retained once more because each bar's destructor releases its own references.
QKScrollbar::QKScrollbar(const QKScrollbar &source)
    : QKControl(source), m_thumb(source.m_thumb), m_thumb_size(source.m_thumb_size), m_line(source.m_line),
      m_page(source.m_page), m_bar_thickness(source.m_bar_thickness), m_format_width(source.m_format_width),
      m_format_min(source.m_format_min), m_format_max(source.m_format_max), m_start(source.m_start),
      m_end(source.m_end) {
    m_start_text = QKValueRetain(source.m_start_text);
    m_end_text = QKValueRetain(source.m_end_text);
}

QKScrollbar::~QKScrollbar() {
    // The owner hears of it first, while the bar's fields are still intact, so that it can let go
    // of its pointer.
    if (m_owner != nullptr)
        m_owner->childDeleted(this);
    QKValueRelease(m_start_text);
    QKValueRelease(m_end_text);
}

QKControl *QKScrollbar::clone(bool attach, int16_t x, int16_t y) {
    // Returns null when memory runs out, so the caller has to test the result.
    QKScrollbar *copy = new (std::nothrow) QKScrollbar(*this);
    // Here x and y are not a position: x is passed as attach's first argument and y as a yes or
    // no. The step through uint16_t stops sign extension, so -1 is passed as 65535 and not as
    // 4294967295.
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}

bool QKScrollbarCreateTemplate() {
    constexpr uint32_t slot = 14 - kQKTemplateKindFirst;
    // A second call keeps the existing template and returns true; false means that the allocation
    // failed.
    if (QKtemplates[slot] == nullptr)
        QKtemplates[slot] = new (std::nothrow) QKScrollbar;
    return QKtemplates[slot] != nullptr;
}

void QKScrollbarDestroyTemplate() {
    constexpr uint32_t slot = 14 - kQKTemplateKindFirst;
    // Deleting a null slot does nothing, and clearing it afterwards lets QKScrollbarCreateTemplate
    // build a new one. Both functions must compute the same slot.
    delete QKtemplates[slot];
    QKtemplates[slot] = nullptr;
}

// ---------------------------------------------------------------------------------------
// The interface of fields and groups.

void QKScrollbar::setRange(double position, double size, double line, double end) {
    // Values are taken as they come, with no clamping, redraw or message. The page becomes as long
    // as the thumb and the start goes to 0. For 200 visible units out of 1000, a later update lets
    // the position go no further than 800.
    m_thumb = position;
    m_thumb_size = m_page = size;
    m_line = line;
    m_end = end;
    m_start = 0;
}

void QKScrollbar::setThumbPosition(double value) {
    // This form neither clamps, sends a message nor calls the owner back, so an owner can set its
    // bar without being told of its own change. The form with a message goes through update and
    // does all three.
    if (value == m_thumb)
        return;
    m_thumb = value;
    redraw();
}

void QKScrollbar::setThumbPosition(double value, QKNameRef message) {
    update(value, message);
}

// Back to 0 to 65535 with no texts. The thumb's position and size stay as they are until the next
// update clamps them.
void QKScrollbar::resetRange() {
    m_start = 0;
    m_end = 65535;
    QKValueReplace(m_start_text, kQKEmptyString);
    QKValueReplace(m_end_text, kQKEmptyString);
    setFlag(false, kQKScrollbarFlagCustomRange);
}

void QKScrollbar::setBorderWidth(uint8_t width) {
    // The old width must be read before the base class overwrites it. The bar grows across its
    // short side and keeps its centre: from 2 to 4 the change is 4, so a horizontal bar moves up
    // by 2 and gains 4 in height. A square bar is treated as vertical.
    int32_t change = 2 * (int32_t(width) - int32_t(getBorderWidth()));
    QKObject::setBorderWidth(width);
    QKRectangle r = getRect();
    if (r.width > r.height) {
        r.y = int16_t(r.y - change / 2);
        r.height = uint16_t(Clamp16(int32_t(r.height) + change));
    } else {
        r.x = int16_t(r.x - change / 2);
        r.width = uint16_t(Clamp16(int32_t(r.width) + change));
    }
    setRect(r);
}

void QKScrollbar::redraw() {
    if (m_embedded) {
        // An embedded bar is redrawn through its parent, as part of the parent's layer. The type
        // tests guard the cast below: groups and the types ordered after them qualify, except the
        // card. With any other parent, or none, nothing is redrawn.
        QKObject *parent = getParent();
        if (parent != nullptr && parent->getType() >= kQKObjectTypeGroup && parent->getType() != kQKObjectTypeCard)
            static_cast<QKControl *>(parent)->layerRedrawRect(getRect());
        return;
    }
    layerRedrawAll();
}

bool QKScrollbar::formatPosition(double value, QKStringRef &r_text) const {
    return QKRealFormat(value, m_format_width, m_format_max, m_format_min, r_text);
}

void QKScrollbar::syncOrientation() {
    const QKRectangle &r = getRect();
    // The whole orientation mask is cleared before one direction is set. The comparison is strict,
    // so a square bar is not horizontal.
    setFlag(false, kQKScrollbarFlagOrientation);
    setFlag(r.height < r.width, kQKScrollbarFlagHorizontal);
}

// ---------------------------------------------------------------------------------------
// The update.

void QKScrollbar::update(double value, QKNameRef message) {
    // A value that is no number has no place on the bar: the start.
    if (std::isnan(value))
        value = m_start;
    // The range is taken as a distance because a bar may run backwards, with its start above its
    // end. A thumb longer than the range is cut down in the field itself, not just for this call.
    double range = std::fabs(m_end - m_start);
    if (m_thumb_size > range)
        m_thumb_size = range;
    double size = isScale() || isProgress() ? 0 : m_thumb_size;
    // The value is where the thumb begins, so it stops one thumb short of the end. With 0 to 100
    // and a size of 20, 95 becomes 80. Running backwards from 100 to 0, 5 becomes 20. Scales and
    // progress bars use a size of 0 and reach the end.
    if (m_start < m_end)
        value = value < m_start ? m_start : value > m_end - size ? m_end - size : value;
    else
        value = value < m_end + size ? m_end + size : value > m_start ? m_start : value;
    // Compared after clamping, so pushing against an end counts as no change.
    bool changed = value != m_thumb;
    if (changed) {
        m_thumb = value;
        markChanged(kQKPropertyThumbpos);
    }
    // An unchanged value normally stops here. While an arrow is being held the message is still
    // sent, so a script hears the arrow even when the bar stands at its end.
    if (!changed && QKscrollbartrackedpart != kQKScrollbarPartLineDec &&
        QKscrollbartrackedpart != kQKScrollbarPartLineInc)
        return;
    // A closed or hidden bar keeps the new value but neither sends a message nor tells its owner.
    if (getOpenCount() == 0 || !(getFlag(kQKObjectFlagVisible) || QKshowinvisibles))
        return;
    if (changed)
        redraw();
    // The position's text is made only for a send that something hears.
    auto format = [](const void *bar, QKStringRef &r_text) {
        // The function captures nothing and gets the bar as a plain pointer. It formats m_thumb as
        // it stands when the text is made.
        const QKScrollbar *self = static_cast<const QKScrollbar *>(bar);
        return self->formatPosition(self->m_thumb, r_text);
    };
    QKStringRef text = nullptr;
    // A handler may delete this bar. The handle outlives it and can still be asked, so no member
    // is touched after a send until exists() has answered.
    QKObjectHandle *self = getHandle();
    uint32_t status = messageWithMadeString(message, format, this, text);
    bool alive = self == nullptr || self->exists();
    // When the specific message is not handled, or is passed on, scrollbarDrag follows, so a
    // script with that one handler hears arrow and page steps too. The test on the name keeps a
    // drag from being sent twice.
    if (alive && message != QKN_scrollbarDrag &&
        (status == kQKExecutionStatusNotHandled || status == kQKExecutionStatusPass))
        messageWithMadeString(QKN_scrollbarDrag, format, this, text);
    QKValueRelease(text);
    // Asked again because the second send may also have deleted the bar.
    alive = self == nullptr || self->exists();
    if (self != nullptr)
        self->release();
    if (alive && m_owner != nullptr)
        m_owner->readScrollbars();
}

// ---------------------------------------------------------------------------------------
// Layout and geometry.

void QKScrollbar::layout() {
    // Works out m_bar_thickness, the share of the short side left for the bar once the value text
    // has its room. It depends on the orientation, the range texts and the font, so it has to run
    // again when these change.
    const QKRectangle &r = getRect();
    bool horizontal = isHorizontal();
    int32_t thickness = horizontal ? r.height : r.width;
    if (showsValue()) {
        if (horizontal) {
            if (QKlookandfeel == kLookMotif)
                thickness -= lookupEffectiveTextHeight();
        } else if (r.width == 0) {
            // A bar of no width has no bar part to share with the value text.
            thickness = 0;
        } else {
            int32_t digits = m_format_width > 0 ? m_format_width : 1;
            uint32_t start_length = QKStringGetLength(m_start_text), end_length = QKStringGetLength(m_end_text);
            if (int32_t(start_length) > digits)
                digits = int32_t(start_length);
            // An empty end text counts as five characters, the length of 65535, which is the end
            // that resetRange sets together with the empty text.
            int32_t end_digits = end_length == 0 ? 5 : int32_t(end_length);
            if (end_digits > digits)
                digits = end_digits;
            // Keeps the loop below within the 256 bytes of the buffer.
            if (digits > 255)
                digits = 255;
            char zeros[256];
            for (int32_t i = 0; i < digits; i++)
                zeros[i] = '0';
            QKStringRef text = nullptr;
            int32_t f = 0;
            if (QKStringCreateWithNativeChars(zeros, uint32_t(digits), text)) {
                // Zeros of the longest expected length stand in for the real value, so the layout
                // does not shift as the value changes. If the string cannot be made, f stays 0 and
                // the bar takes the whole width.
                f = getTextBounds(text).width;
                QKValueRelease(text);
            }
            int32_t c = r.width;
            // This is the width left beside the text, squared and divided by the full width, so it
            // cannot go negative. With c 100 and f 30 it gives 100 - 30 - 21 = 49. The branch for
            // a width of 0 above keeps the division defined.
            thickness = c - f - (c - f) * f / c;
        }
    }
    // In the Motif look a text taller than the bar would give a negative thickness, which becomes
    // 0 here.
    m_bar_thickness = uint16_t(Clamp16(thickness));
}

QKRectangle QKScrollbar::getBarRect() const {
    QKRectangle r = getRect();
    if (!showsValue() || !(QKlookandfeel == kLookMotif || !isHorizontal()))
        return r;
    if (isHorizontal()) {
        // The stored thickness is limited to the rectangle. The bar sits below the value text:
        // with y 100, height 40 and thickness 26 it begins at 114 and still ends at 140. A
        // vertical bar keeps its left edge and leaves the text the right side.
        uint16_t t = m_bar_thickness < r.height ? m_bar_thickness : r.height;
        r.y = int16_t(r.y + r.height - t);
        r.height = t;
    } else if (m_bar_thickness < r.width)
        r.width = m_bar_thickness;
    return r;
}

bool QKScrollbar::themeDraws() {
    QKTheme *theme = QKScrollbarGetTheme();
    return theme != nullptr && theme->isSupported(getWidgetKind());
}

uint32_t QKScrollbar::getWidgetKind() const {
    if (isProgress())
        return kQKWidgetProgressBar;
    if (isScale())
        return kQKWidgetScale;
    const QKRectangle &r = getRect();
    // The division is in whole numbers: a vertical bar 20 wide is small at height 59, since 59 /
    // 20 is 2, and full size at 60. The width is tested for 0 before it divides.
    bool small = (r.height < r.width && r.height < 10) ||
                 (r.width < r.height && (r.width == 0 || r.height / r.width < 3)) || r.width < 10;
    return small ? kQKWidgetSmallScrollbar : kQKWidgetScrollbar;
}

QKRectangle QKScrollbar::getThumbRect(double value) {
    if (themeDraws()) {
        QKWidgetInfo info;
        getThemeWidget(info);
        // The same order as in getThemeWidget, but with the asked value in place of the current
        // one, so drag can ask where the thumb would be at other values. The local array only has
        // to last through the partRect call.
        double range[6] = {m_start, value, m_end, m_thumb_size, m_page, m_line};
        info.range = range;
        return QKScrollbarGetTheme()->partRect(info, getRect(), kQKWidgetPartThumb);
    }
    return ownThumbRect(value);
}

// Along the bar: p is the long axis (x of a horizontal bar), q the short one.
QKRectangle QKScrollbar::ownThumbRect(double v) const {
    QKRectangle bar = getBarRect();
    bool horizontal = isHorizontal(), scale = isScale();
    bool own_mac = QKlookandfeel == kLookMacintosh;
    double g = m_end - m_start;
    if (getFlag(kQKObjectFlagShowBorder) && (QKlookandfeel == kLookMotif || !scale || !horizontal))
        bar = QKRectangleInset(bar, int16_t(own_mac ? 1 : getBorderWidth()));
    int32_t p = horizontal ? bar.x : bar.y, q = horizontal ? bar.y : bar.x;
    int32_t length = horizontal ? bar.width : bar.height, across = horizontal ? bar.height : bar.width;
    // Turns a place given along and across the bar back into x and y, and holds both sizes to 16
    // bits. The code below can then ignore the orientation.
    auto make = [&](int32_t at, int32_t along, int32_t q_at, int32_t thick) {
        along = Clamp16(along), thick = Clamp16(thick);
        return horizontal ? QKRectangle{int16_t(at), int16_t(q_at), uint16_t(along), uint16_t(thick)}
                          : QKRectangle{int16_t(q_at), int16_t(at), uint16_t(thick), uint16_t(along)};
    };
    const QKRectangle &r = getRect();
    // A bar no longer than three times its thickness gets no thumb: the rectangle returned has a
    // length of 0.
    bool long_enough = horizontal ? 3 * int32_t(r.height) < int32_t(r.width) : 3 * int32_t(r.width) < int32_t(r.height);
    if (!scale && !(m_thumb_size != 0 && long_enough))
        return make(p, 0, q, across);
    // Works for backward ranges too, as both differences change sign: from 100 to 0, a value of 75
    // gives -25 / -100 = 0.25. An empty range gives 0 and avoids the division.
    double fraction = g != 0 ? (v - m_start) / g : 0;
    if (scale) {
        int32_t w = 30, h = across;
        if (horizontal && QKlookandfeel != kLookMotif) {
            if (own_mac) {
                p += 7, length -= 11;
                w = 15, h = 16;
            } else {
                // The thumb shrinks with a thin bar: 20 across gives a width of 8 and a height of
                // 14. Below 6 the height goes negative and make turns it into 0.
                w = across >= 26 ? 11 : 11 * across / 26;
                h = (across < 26 ? across : 26) - 6;
            }
        }
        // The thumb's own width is taken off the travel, so at a fraction of 1 its far edge meets
        // the end of the bar.
        return make(p + Pixels((length - w) * fraction), w, q, h);
    }
    // Each arrow is taken as a square as long as the bar is thick, so the track starts one such
    // square in.
    int32_t a = across;
    int32_t track = p + a;
    if (QKproportionalthumbs) {
        int32_t span = length - 2 * a + 1;
        double size = m_thumb_size, range = std::fabs(g);
        // A thumb as large as the range fills the track. Returning here also keeps the division by
        // range below away from 0.
        if (g == 0 || size == range)
            return make(track, span - 1, q, across);
        int32_t at = track + Pixels(span * fraction);
        // With a length of 200 and arrows of 20 the span is 161. A size of 25 in a range of 100
        // gives a thumb of 40, and at the last value, 75, it starts 120 into the track and ends at
        // 160.
        int32_t thumb = Pixels(std::lround(span * size / range));
        int32_t minimum = own_mac ? a : 8;
        if (thumb < minimum) {
            // Moved back by the share of the growth that the value has passed, so that the
            // thumb still meets the track's end at the end of the range.
            at -= Pixels((std::fabs(v - m_start) + size) * (minimum - thumb) / range);
            // With a span of 161, range 100 and size 2, the thumb of 3 grows to 8. At value 98 it
            // moves back from 157 to 152 and so still ends at 160. This test stops rounding from
            // pushing it into the first arrow.
            if (at < track)
                at = track;
            thumb = minimum;
        }
        return make(at, thumb, q, across);
    }
    // The last value is one thumb size short of the end, so the size is taken off the range here.
    // With length 200, arrows of 20, range 100 and size 20, value 80 gives 143 * 80 / 80 = 143,
    // and the 17 pixel thumb ends at 160, right at the far arrow.
    double divisor = g < 0 ? g + m_thumb_size : g - m_thumb_size;
    int32_t at = divisor == 0 ? track : track + Pixels((length - 2 * a - 17) * (v - m_start) / divisor);
    return make(at, 17, q, across);
}

bool QKScrollbar::thumbFillsRange() const {
    // A disabled bar counts as full whatever its thumb size, so callers can treat the answer as
    // "cannot be moved".
    if (getFlag(kQKObjectFlagDisabled))
        return true;
    // The exact comparison works because update cuts a larger size down to this very expression.
    return QKlookandfeel != kLookMotif && !isScale() && !isProgress() &&
           m_thumb_size == std::fabs(m_end - m_start);
}

bool QKScrollbar::pointerInside() const {
    // Uses the last recorded pointer position, so a caller with a newer one must store it through
    // setLastMouse first.
    return Inside(getRect(), getLastMouseX(), getLastMouseY());
}

uint8_t QKScrollbar::hitPart(int16_t x, int16_t y) {
    if (themeDraws()) {
        QKWidgetInfo info;
        getThemeWidget(info);
        // The theme's part numbers 2 to 5 are matched in the opposite direction in getThemeWidget;
        // the two lists must agree. Any other answer, a miss included, counts as the thumb.
        switch (QKScrollbarGetTheme()->hitTest(info, x, y, getRect())) {
        case 2: return kQKScrollbarPartLineDec;
        case 3: return kQKScrollbarPartLineInc;
        case 4: return kQKScrollbarPartPageDec;
        case 5: return kQKScrollbarPartPageInc;
        default: return kQKScrollbarPartThumb;
        }
    }
    QKRectangle bar = getBarRect();
    bool horizontal = isHorizontal();
    // Arrows are tested before the thumb and win where they overlap. A bar 200 long and 20 thick
    // has an arrow of 19, so offsets below 19 step back and those above 181 step forward. A scale
    // has no arrows.
    int32_t arrow = isScale() ? 0 : int32_t(m_bar_thickness) - 1;
    int32_t at = horizontal ? x : y, from = horizontal ? bar.x : bar.y;
    int32_t to = from + (horizontal ? bar.width : bar.height);
    if (at < from + arrow)
        return kQKScrollbarPartLineDec;
    if (at > to - arrow)
        return kQKScrollbarPartLineInc;
    QKRectangle thumb = getThumbRect(m_thumb);
    int32_t thumb_from = horizontal ? thumb.x : thumb.y;
    int32_t thumb_to = thumb_from + (horizontal ? thumb.width : thumb.height);
    // A thumb with no length cannot be hit: each point falls either before it or after it.
    if (at < thumb_from)
        return kQKScrollbarPartPageDec;
    if (at >= thumb_to)
        return kQKScrollbarPartPageInc;
    return kQKScrollbarPartThumb;
}

// ---------------------------------------------------------------------------------------
// Widget information.

uint32_t QKScrollbar::getMouseState() {
    uint32_t state = 0;
    bool inactive = thumbFillsRange();
    if (inactive)
        state |= kQKWidgetStateDisabled;
    if (pointerInside() && (state & kQKWidgetStateDefault) == 0)
        state |= inactive ? kQKWidgetStateDisabled | kQKWidgetStatePressed : kQKWidgetStatePressed;
    if (getStateBits(kQKObjectStateFocused))
        state |= kQKWidgetStateFocused;
    if (getStateBits(kQKObjectStateHilited))
        state |= kQKWidgetStateHilited;
    return state;
}

void QKScrollbar::getThemeWidget(QKWidgetInfo &r_info) {
    // r_info.range points at this static array, so it stays valid after the call, but the next
    // call on any bar overwrites it. Use the values before asking about another bar.
    static double s_range[6];
    s_range[0] = m_start, s_range[1] = m_thumb, s_range[2] = m_end;
    s_range[3] = m_thumb_size, s_range[4] = m_page, s_range[5] = m_line;
    r_info.kind = getWidgetKind();
    r_info.state = getMouseState();
    r_info.part = 0;
    // A thumb being dragged stays marked even when the pointer leaves the bar, whereas a tracked
    // arrow or track part is marked just while the pointer is inside. With neither, the part under
    // the hovering pointer is used.
    if (getStateBits(kQKScrollbarStateArmed))
        r_info.part = 6;
    else if (QKscrollbartrackedpart != kQKScrollbarPartNone && pointerInside()) {
        switch (QKscrollbartrackedpart) {
        case kQKScrollbarPartLineDec: r_info.part = 2; break;
        case kQKScrollbarPartLineInc: r_info.part = 3; break;
        case kQKScrollbarPartPageDec: r_info.part = 4; break;
        case kQKScrollbarPartPageInc: r_info.part = 5; break;
        default: r_info.part = 6; break;
        }
    } else
        r_info.part = m_hot_part;
    if (r_info.part != 0)
        r_info.state |= kQKWidgetStateInside;
    if (m_hot_part != 0 && (r_info.state & kQKWidgetStateDefault) == 0)
        r_info.state |= kQKWidgetStatePartHot;
    const QKRectangle &r = getRect();
    r_info.attributes = (showsValue() ? kQKWidgetAttributeShowValue : 0) |
                        (r.height > r.width ? kQKWidgetAttributeVertical : 0);
    r_info.range = s_range;
    r_info.range_kind = kQKWidgetRangeScroll;
}

// ---------------------------------------------------------------------------------------
// Open and set rectangle.

void QKScrollbar::open() {
    // Read before QKControl::open, which may change the count.
    bool first = getOpenCount() == 0;
    QKControl::open();
    if (first && !isScale() && !isProgress()) {
        // Both qualified calls go round the bar's own versions: its setBorderWidth would widen the
        // rectangle, and its setRect would run a layout ahead of the one below.
        QKObject::setBorderWidth(2);
        QKRectangle r = getRect();
        if (r.width == 16)
            r.width = 20;
        if (r.height == 16)
            r.height = 20;
        QKObject::setRect(r);
    }
    layout();
}

// The orientation follows the new rectangle here as well as at every draw, so that a bar
// that has not been drawn yet (a group's new bar, a bar without a window) hit-tests along
// its long side.
void QKScrollbar::setRect(const QKRectangle &rect) {
    QKObject::setRect(rect);
    // The orientation comes first because layout reads it to choose the side it measures.
    syncOrientation();
    layout();
}

void QKScrollbar::mouseUnfocus() {
    // Without this a part lit by hovering would stay lit after the pointer has gone. The redraw is
    // skipped when nothing was lit.
    if (m_hot_part != 0) {
        m_hot_part = 0;
        redraw();
    }
    QKControl::mouseUnfocus();
}

// ---------------------------------------------------------------------------------------
// Keys.

bool QKScrollbar::keyDown(QKStringRef key_text, uint32_t key_code) {
    // The script gets the key first and can keep it from the bar. In the state without messages
    // the bar acts on the key directly.
    bool ignores = getStateBits(kQKObjectStateNoMessages);
    if (!ignores && QKObject::keyDown(key_text, key_code))
        return true;
    double value;
    QKNameRef message;
    switch (key_code) {
    case kKeyLeft: case kKeyUp: value = m_thumb - m_line, message = QKN_scrollbarLineDec; break;
    case kKeyRight: case kKeyDown: value = m_thumb + m_line, message = QKN_scrollbarLineInc; break;
    case kKeyPageUp: value = m_thumb - m_page, message = QKN_scrollbarPageDec; break;
    case kKeyPageDown: value = m_thumb + m_page, message = QKN_scrollbarPageInc; break;
    // Home and End pass the bare ends of the range and leave the clamping to update: with 0 to 100
    // and a size of 20, End goes to 80.
    case kKeyHome: value = m_start, message = QKN_scrollbarBeginning; break;
    case kKeyEnd: value = m_end, message = QKN_scrollbarEnd; break;
    default: return false;
    }
    update(value, message);
    // A mouseUp follows each key step, so a script that waits for the release before acting also
    // responds to the keyboard.
    messageWithString(QKN_mouseUp, ButtonText(1));
    return true;
}

// ---------------------------------------------------------------------------------------
// Press.

bool QKScrollbar::mouseDown(uint16_t button) {
    // A second button pressed during a press is refused, so one release ends one press.
    if (getStateBits(kQKScrollbarStatePressed))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseDown(button);
    setState(true, kQKScrollbarStatePressed);
    // Focus is taken when the bar allows it and does not have it yet, but not in the Macintosh
    // look drawn without a theme.
    if (getFlag(kQKObjectFlagTraversalOn) && !getStateBits(kQKObjectStateFocused) &&
        !(QKlookandfeel == kLookMacintosh && QKScrollbarGetTheme() == nullptr)) {
        QKStack *stack = getStack();
        QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
        if (card != nullptr)
            card->focusControl(this);
    }
    if (button == 3) {
        messageWithString(QKN_mouseDown, ButtonText(3));
        return true;
    }
    if (button == 2) {
        pressButtonTwo();
        return true;
    }
    // Other buttons are taken without any effect. The pressed state remains until release clears
    // it.
    if (button != 1)
        return true;
    return pressButtonOne();
}

void QKScrollbar::pressButtonTwo() {
    QKObjectHandle *self = getHandle();
    uint32_t status = messageWithString(QKN_mouseDown, ButtonText(2));
    bool alive = self == nullptr || self->exists();
    if (self != nullptr)
        self->release();
    // The jump to the pointer happens when the script did not handle the press or passed it on.
    // This differs from button one, where the handler's result is ignored.
    if (!alive || (status != kQKExecutionStatusNotHandled && status != kQKExecutionStatusPass))
        return;
    bool scale = isScale(), proportional = QKproportionalthumbs && !scale;
    int32_t arrow = scale ? 0 : int32_t(m_bar_thickness) - 1;
    int32_t offset = scale ? 15 : proportional ? arrow : 8;
    double base = m_start;
    // Half a thumb is taken off so that the thumb's centre lands under the pointer. With 0 to 100,
    // size 20, length 200 and thickness 21, the offset is 20 and the travel 160. A pointer 100
    // into the bar gives -10 + 100 * 80 / 160 = 40, a thumb from 40 to 60.
    if (proportional)
        base = m_start < m_end ? m_start - m_thumb_size / 2 : m_start + m_thumb_size / 2;
    QKRectangle bar = getBarRect();
    bool horizontal = isHorizontal();
    int32_t length = horizontal ? bar.width : bar.height, from = horizontal ? bar.x : bar.y;
    int32_t pointer = horizontal ? getLastMouseX() : getLastMouseY();
    // A bar no longer than its two offsets has no travel to map the pointer onto.
    int32_t travel = length - 2 * offset;
    double value = travel > 0 ? base + (m_end - m_start) * double(pointer - from - offset) / travel : m_start;
    update(value, QKN_scrollbarDrag);
    // The bar is now armed, so moves before the release drag the thumb on from here. The start is
    // taken from m_thumb after update has clamped it.
    setState(true, kQKScrollbarStateArmed);
    QKscrollbardragstart = m_thumb;
    s_press_x = getLastMouseX(), s_press_y = getLastMouseY();
}

bool QKScrollbar::pressButtonOne() {
    // In the state without messages the bar works as with the browse tool, whatever tool is
    // chosen. release makes the same choice, and the two must stay alike.
    uint32_t tool = getStateBits(kQKObjectStateNoMessages) ? kQKToolBrowse : ToolOf(this);
    if (tool == kQKToolPointer || tool == kToolScrollbar) {
        startEditGesture(true);
        return true;
    }
    if (tool == kToolHelp)
        return true;
    if (tool != kQKToolBrowse) {
        // With any other tool the press is not the bar's: the pressed state is undone and false
        // tells the caller so.
        setState(false, kQKScrollbarStatePressed);
        return false;
    }
    QKObjectHandle *self = getHandle();
    messageWithString(QKN_mouseDown, ButtonText(1));
    bool alive = self == nullptr || self->exists();
    if (self != nullptr)
        self->release();
    // A progress bar sends its mouseDown, but its value cannot be changed with the mouse.
    if (!alive || isProgress())
        return true;
    uint8_t part = hitPart(getLastMouseX(), getLastMouseY());
    // With shift held, an arrow jumps to its end of the range and does not step.
    if ((QKmodifierstate & kModifierShift) != 0) {
        if (part == kQKScrollbarPartLineDec)
            part = kQKScrollbarPartBeginning;
        else if (part == kQKScrollbarPartLineInc)
            part = kQKScrollbarPartEnd;
    }
    switch (part) {
    case kQKScrollbarPartBeginning:
        QKscrollbartrackedpart = part;
        update(m_start, QKN_scrollbarBeginning);
        break;
    case kQKScrollbarPartEnd:
        QKscrollbartrackedpart = part;
        update(m_end, QKN_scrollbarEnd);
        break;
    case kQKScrollbarPartLineDec:
    case kQKScrollbarPartLineInc:
    case kQKScrollbarPartPageDec:
    case kQKScrollbarPartPageInc:
        QKscrollbartrackedpart = part;
        // The handler is called directly, so the first step comes at once and not after the repeat
        // delay. The part has to be set before, since timer and repeatStep both read it.
        timer(QKN_internal, nullptr);
        redraw();
        break;
    case kQKScrollbarPartThumb:
        // A drag and a repeat exclude each other: the part is cleared here, so a repeat message
        // still waiting finds nothing to do.
        QKscrollbartrackedpart = kQKScrollbarPartNone;
        setState(true, kQKScrollbarStateArmed);
        QKscrollbardragstart = m_thumb;
        s_press_x = getLastMouseX(), s_press_y = getLastMouseY();
        redraw();
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The repeat.

void QKScrollbar::timer(QKNameRef name, QKParameter *parameters) {
    if (name == QKN_internal3)
        return;
    if (name != QKN_internal && name != QKN_internal2) {
        QKControl::timer(name, parameters);
        return;
    }
    // If the button is already up though the bar still counts as pressed, the release is made up
    // here; otherwise the repeat would run on.
    if (getStateBits(kQKScrollbarStatePressed) && QKbuttonstate == 0) {
        mouseUp(1);
        return;
    }
    // Relies on the two line and two page parts being consecutive values. Once the part is
    // cleared, a message already queued ends here and schedules no further one.
    if (QKscrollbartrackedpart < kQKScrollbarPartLineDec || QKscrollbartrackedpart > kQKScrollbarPartPageInc)
        return;
    // The next step is queued before this one runs, so no member is needed for it after the step's
    // messages. The first wait is the repeat delay, the later ones the repeat rate.
    if (QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_internal2, name == QKN_internal ? QKrepeatdelay : QKrepeatrate);
    repeatStep(name == QKN_internal);
}

void QKScrollbar::repeatStep(bool) {
    bool scale = isScale(), horizontal = isHorizontal();
    double page = scale ? m_page : m_page - m_line;
    int32_t pointer = horizontal ? getLastMouseX() : getLastMouseY();
    QKObjectHandle *self = getHandle();
    switch (QKscrollbartrackedpart) {
    case kQKScrollbarPartLineDec:
        update(m_thumb - m_line, QKN_scrollbarLineDec);
        break;
    case kQKScrollbarPartLineInc:
        update(m_thumb + m_line, QKN_scrollbarLineInc);
        break;
    case kQKScrollbarPartPageDec: {
        update(m_thumb - page, QKN_scrollbarPageDec);
        QKRectangle thumb = getThumbRect(m_thumb);
        int32_t far = horizontal ? thumb.x + thumb.width : thumb.y + thumb.height;
        // The repeat ends once the whole thumb lies before the pointer; a pointer still over the
        // thumb does not stop it. The forward step mirrors this with the thumb's near edge.
        if (far <= pointer)
            QKscrollbartrackedpart = kQKScrollbarPartNone;
        break;
    }
    case kQKScrollbarPartPageInc: {
        update(m_thumb + page, QKN_scrollbarPageInc);
        QKRectangle thumb = getThumbRect(m_thumb);
        if (pointer < (horizontal ? thumb.x : thumb.y))
            QKscrollbartrackedpart = kQKScrollbarPartNone;
        break;
    }
    default:
        break;
    }
    bool alive = self == nullptr || self->exists();
    if (self != nullptr)
        self->release();
    QKObject *parent = alive ? getParent() : nullptr;
    // The parent reads its bars after each step, also when update returned early because the value
    // did not change. Cards and stacks are left out, which the cast depends on.
    if (parent != nullptr && parent->getType() != kQKObjectTypeCard && parent->getType() != kQKObjectTypeStack)
        static_cast<QKControl *>(parent)->readScrollbars();
}

// ---------------------------------------------------------------------------------------
// Drag and hover.

bool QKScrollbar::mouseMove(int16_t x, int16_t y) {
    if (getStateBits(kQKScrollbarStateArmed)) {
        if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
            return false;
        // With the browse tool a disabled bar, or one whose thumb fills its range, does not drag.
        // Other tools skip this test.
        if (ToolOf(this) == kQKToolBrowse &&
            (getFlag(kQKObjectFlagDisabled) ||
             (thumbFillsRange() && QKlookandfeel != kLookMotif && !isScale() && !isProgress())))
            return false;
        // Stored before the drag, so that handlers run by update and pointerInside see the new
        // position.
        setLastMouse(x, y);
        drag(x, y);
        return true;
    }
    QKTheme *theme = QKScrollbarGetTheme();
    // Hovering is followed when the theme wants it, nothing is being dragged, and the bar is
    // neither pressed nor selected. A redraw follows a change of part, not each move.
    if (theme != nullptr && theme->tracksHover() && QKdrag.source == nullptr && Inside(getRect(), x, y) &&
        !getStateBits(kQKScrollbarStatePressed | kQKObjectStateSelected) && themeDraws()) {
        QKWidgetInfo info;
        getThemeWidget(info);
        uint8_t part = uint8_t(theme->hitTest(info, x, y, getRect()));
        if (part != m_hot_part) {
            m_hot_part = part;
            redraw();
        }
    }
    return QKControl::mouseMove(x, y);
}

void QKScrollbar::drag(int16_t x, int16_t y) {
    if (m_end == m_start)
        return;
    double range = std::fabs(m_end - m_start);
    double size = isScale() ? 0 : (m_thumb_size < range ? m_thumb_size : range);
    bool horizontal = isHorizontal();
    // All three places come from getThumbRect, so the drag follows the same mapping as the thumb
    // on screen, whether the theme or the bar itself works it out.
    QKRectangle at_drag = getThumbRect(QKscrollbardragstart);
    QKRectangle at_start = getThumbRect(m_start);
    QKRectangle at_end = getThumbRect(m_start < m_end ? m_end - size : m_end + size);
    auto from = [&](const QKRectangle &r) { return int32_t(horizontal ? r.x : r.y); };
    auto length = [&](const QKRectangle &r) { return int32_t(horizontal ? r.width : r.height); };
    int32_t thumb = length(at_start) != 0 ? length(at_start) : 1;
    int32_t travel = from(at_end) + length(at_end) - from(at_start) - thumb;
    // A thumb as long as its track has nowhere to go.
    if (travel <= 0)
        return;
    int32_t first = from(at_start) + length(at_start) / 2;
    // The centre is the one at the press plus the pointer's whole move since then, not a sum of
    // small moves. Rounding does not add up, and a pointer that overshoots an end picks the thumb
    // up at the same spot on return.
    int32_t centre = from(at_drag) + length(at_drag) / 2 + (horizontal ? x - s_press_x : y - s_press_y);
    centre = centre < first ? first : centre > first + travel ? first + travel : centre;
    // With range 100, size 20 and a travel of 160 pixels, a centre 40 past the first gives 80 * 40
    // / 160 = 20. A backward bar subtracts this from its start.
    double moved = (range - size) * double(centre - first) / travel;
    update(m_start < m_end ? m_start + moved : m_start - moved, QKN_scrollbarDrag);
}

// ---------------------------------------------------------------------------------------
// Release and double clicks.

bool QKScrollbar::mouseUp(uint16_t button) {
    return release(button, false);
}

bool QKScrollbar::release(uint16_t button, bool released_outside) {
    if (!getStateBits(kQKScrollbarStatePressed))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseUp(button);
    // Cleared before any message is sent, so a second release from the timer during a handler
    // finds nothing pressed and returns.
    setState(false, kQKScrollbarStatePressed);
    // Settled before the sends, as a handler could move the bar. It decides between mouseUp,
    // inside the bar, and mouseRelease, outside it.
    bool inside = !released_outside && pointerInside();
    if (getStateBits(kQKObjectStateGrabbed)) {
        setState(false, kQKObjectStateGrabbed);
        redraw();
        messageWithString(QKN_mouseUp, ButtonText(button));
        return true;
    }
    if (button == 2) {
        // Ends the drag that pressButtonTwo armed.
        setState(false, kQKScrollbarStateArmed);
        redraw();
    }
    if (button == 2 || button == 3) {
        messageWithString(inside ? QKN_mouseUp : QKN_mouseRelease, ButtonText(button));
        return true;
    }
    if (button != 1)
        return true;
    uint32_t tool = getStateBits(kQKObjectStateNoMessages) ? kQKToolBrowse : ToolOf(this);
    if (tool == kQKToolBrowse) {
        // A press on the thumb arms the bar, while one on an arrow or the track sets the tracked
        // part, so just the one in use needs clearing.
        if (getStateBits(kQKScrollbarStateArmed))
            setState(false, kQKScrollbarStateArmed);
        else
            QKscrollbartrackedpart = kQKScrollbarPartNone;
        redraw();
        messageWithString(inside ? QKN_mouseUp : QKN_mouseRelease, ButtonText(1));
        return true;
    }
    if (tool == kToolHelp) {
        // The help tool ignores the press and acts here, on release.
        help();
        return true;
    }
    if (tool == kQKToolPointer || tool == kToolScrollbar) {
        endEditGesture(true, !inside);
        return true;
    }
    return false;
}

bool QKScrollbar::mouseDoubleDown(uint16_t button) {
    // With the browse tool the second press of a double click is an ordinary press, so fast clicks
    // on an arrow each make a step.
    if (button == 1 && ToolOf(this) == kQKToolBrowse)
        return mouseDown(1);
    return QKControl::mouseDoubleDown(button);
}

bool QKScrollbar::mouseDoubleUp(uint16_t button) {
    // Pairs with mouseDoubleDown: a press taken as ordinary needs the ordinary release to clear
    // the pressed state and stop the repeat.
    if (button == 1 && ToolOf(this) == kQKToolBrowse)
        return mouseUp(1);
    return QKControl::mouseDoubleUp(button);
}
