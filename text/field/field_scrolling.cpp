// The field's scrolling: both offsets, the embedded scrollbars and the scroll actions of
// the key tables. Offsets move by whole pixels and are clamped against the visible area;
// every change that sticks is reported with "scrollbarDrag".
//
// The ranges end before the margins plus the text would: vertically 12 pixels early (the
// last line may rise 12 pixels into the bottom margin), horizontally 4 pixels early, the
// horizontal bar's range 8 pixels early.
#include "text/field/field.h"

#include "controls/scrollbar.h"
#include "objects/object_handle.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/property_ids.h"
#include "text/field/field_view_support.h"
#include "text/field/text_state.h"
#include "text/model/paragraph.h"

using namespace qkfieldview;

// Corrects the text rectangle to the area the offsets are clamped against. The optional focus
// inset applies only when the caller asks for the vertical axis, so the two axes can see different
// areas for one field.
QKRectangle QKField::getScrollArea(bool vertical) const {
    QKRectangle area = getTextRect();
    uint8_t border = getBorderWidth();
    int32_t x = area.x, y = area.y, width = area.width, height = area.height;
    if (border == 0) {
        width -= 1;
        height -= 1;
    } else if (border > 1 && !getFlag(kQKObjectFlagShowBorder)) {
        x -= 2;
        y -= 2;
        // The origin has moved 2 pixels out, so 4 extra pixels widen both sides, while 2 leave the
        // far edge where it was, against the bar. A text rectangle at x 10 and 100 wide becomes x
        // 8 and 104 wide, or 102 with a vertical bar.
        width += getFlag(kQKFieldFlagVScrollbar) ? 2 : 4;
        height += getFlag(kQKFieldFlagHScrollbar) ? 2 : 4;
        if (vertical && getStateBits(kQKObjectStateFocused) && ShowsFocusBorder(this) &&
            ((QKlookandfeel == kLookMacintosh && NativeThemeKind() == 0) || NativeThemeKind() == kQKThemeKindInsetFocus)) {
            x += 1, y += 1, width -= 2, height -= 2;
        }
    }
    // Both sizes are raised to 0 before the casts below, since a negative value would turn into a
    // huge unsigned one.
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    return QKRectangle{int16_t(x), int16_t(y), uint16_t(width), uint16_t(height)};
}

// The clamp shared by both axes: 0 when the range is empty or the offset negative.
static int32_t ClampOffset(int32_t offset, int32_t largest) {
    if (largest <= 0 || offset < 0)
        return 0;
    return offset > largest ? largest : offset;
}

// The delta is relative to the current offset. A delta of 0 still does work: it clamps the old
// offset again after the text or the field changed size, which is how resetScrollbars uses it. An
// offset that does not move returns true without redrawing or sending a message.
bool QKField::hScroll(int32_t delta, bool redraw) {
    int32_t visible = getScrollArea(false).width;
    // With margins of 8 and 8, a formatted width of 300 and 200 visible pixels this gives 8 + 8 +
    // 300 - 4 - 200 = 112, so offset 100 with a delta of 50 stops at 112.
    int32_t largest = leftMargin + rightMargin + int32_t(m_formatted_width) - 4 - visible;
    int32_t offset = ClampOffset(m_hscroll + delta, largest);
    if (offset == m_hscroll)
        return true;
    m_hscroll = offset;
    return scrolled(redraw, m_hscroll);
}

bool QKField::vScroll(int32_t delta, bool redraw) {
    int32_t visible = getScrollArea(true).height;
    int32_t largest = topMargin + bottomMargin + m_text_height - 12 - visible;
    int32_t offset = ClampOffset(m_vscroll + delta, largest);
    if (offset == m_vscroll)
        return true;
    int32_t change = offset - m_vscroll;
    m_vscroll = offset;
    // The stored y positions include the scroll, so they move against it by the same amount. They
    // must be shifted before moveTopParagraph, which judges visibility by m_top_y, and before
    // scrolled, which may place the caret from m_focus_y.
    m_top_y -= change;
    m_focus_y -= change;
    m_selection_first_y -= change;
    moveTopParagraph();
    return scrolled(redraw, m_vscroll);
}

// The top paragraph stays the first one that is (partly) visible, so that drawing and hit
// testing start there rather than at the first paragraph: the walk is as long as the
// scroll, not as the text above.
void QKField::moveTopParagraph() {
    QKParagraph *top = m_top_paragraph;
    if (top == nullptr || m_paragraphs == nullptr)
        return;
    // Skips paragraphs that lie wholly above the area. With m_top_y at -50 and paragraphs 20 high
    // it goes to -30, then -10, and stops there because -10 + 20 is above 0. The list is a ring,
    // so the last paragraph is the one whose successor is m_paragraphs.
    for (;;) {
        int32_t height = top->getHeight(m_fixed_line_height);
        if (m_top_y + height > 0 || top->nextParagraph() == m_paragraphs)
            break;
        m_top_y += height;
        top = top->nextParagraph();
    }
    // After scrolling up the top may lie below the edge: 15 with a previous paragraph 20 high
    // becomes -5. The walk stops at the first paragraph, which may keep a positive y.
    while (m_top_y > 0 && top != m_paragraphs) {
        top = top->prevParagraph();
        m_top_y -= top->getHeight(m_fixed_line_height);
    }
    m_top_paragraph = top;
}

// False when the "scrollbarDrag" handler ended in an error: the scroll stands, and whoever
// scrolled from a script passes the failure on.
bool QKField::scrolled(bool redraw, int32_t offset) {
    // Passes false for scrolling into view, so placing the caret cannot start another scroll from
    // here.
    if (drawsCaret())
        placeCaret(false, false);
    if (getOpenCount() != 0 && redraw)
        layerRedrawRect(getTextRect());
    markChanged(kQKPropertyScroll);
    // The handle is held across the message, and afterwards no member of the field is touched:
    // only the local handle and status are used.
    QKObjectHandle *self = getHandle();
    uint32_t status = messageWithNumber(QKN_scrollbarDrag, offset);
    if (self != nullptr)
        self->release();
    return status != kQKExecutionStatusError;
}

// Thumb positions are absolute, so the current offset is subtracted to get a delta. With the caret
// removed first, scrolled finds none to move, and it is placed once at the end, when both axes are
// done.
void QKField::readScrollbars() {
    removeCaret();
    if (m_hscrollbar != nullptr)
        hScroll(int32_t(m_hscrollbar->getThumbPosition()) - m_hscroll, true);
    if (m_vscrollbar != nullptr)
        vScroll(int32_t(m_vscrollbar->getThumbPosition()) - m_vscroll, true);
    placeCaret(false, true);
}

// The effective text height the bars step by: the own, else the font's line.
static double LineIncrement(const QKField *field) {
    uint16_t height = field->getFixedLineHeight();
    if (height == 0)
        height = field->QKObject::getTextHeight();
    return height != 0 ? height : 16;
}

void QKField::resetScrollbars(bool thumb_only) {
    if (m_hscrollbar != nullptr) {
        // Clamps the offset first, so that the thumb is set from an offset that is valid for the
        // current text.
        hScroll(0, true);
        int32_t maximum = int32_t(m_formatted_width) + leftMargin + rightMargin - 8;
        if (maximum < 0)
            maximum = 0;
        int32_t visible = getScrollArea(false).width;
        if (thumb_only)
            m_hscrollbar->setThumbPosition(maximum < visible ? 0 : m_hscroll);
        else if (maximum < visible)
            m_hscrollbar->setRange(0, maximum, LineIncrement(this), maximum);
        else
            m_hscrollbar->setRange(m_hscroll, visible, LineIncrement(this), maximum);
    }
    if (m_vscrollbar != nullptr) {
        vScroll(0, true);
        // This less the visible height is exactly vScroll's limit, so a maximum equal to the
        // visible height already means offset 0.
        int32_t maximum = topMargin + bottomMargin + m_text_height - 12;
        if (maximum < 0)
            maximum = 0;
        int32_t visible = getScrollArea(true).height;
        if (thumb_only)
            m_vscrollbar->setThumbPosition(maximum <= visible ? 0 : m_vscroll);
        else if (maximum <= visible)
            m_vscrollbar->setRange(0, maximum, LineIncrement(this), maximum);
        else
            m_vscrollbar->setRange(m_vscroll, visible, LineIncrement(this), maximum);
    }
}

void QKField::setScrollbarGeometry() {
    const QKRectangle &rect = getRect();
    // The bars overlap the innermost border pixel: a border of 3 insets them by 2.
    int32_t inset = getBorderWidth() != 0 ? int32_t(getBorderWidth()) - 1 : 0;
    int32_t left = rect.x + inset, top = rect.y + inset;
    int32_t width = int32_t(rect.width) - 2 * inset, height = int32_t(rect.height) - 2 * inset;
    int32_t shadow = getFlag(kQKObjectFlagShadow) ? ShadowOffset(this) : 0;
    uint8_t bar_border = QKlookandfeel == kLookWindows95 ? 0 : 2;
    if (m_hscrollbar != nullptr) {
        m_hscrollbar->setBorderWidth(bar_border);
        uint16_t bar = m_hscrollbar->getRect().height;
        // The field takes over the bar's own thickness only when both values are 16 or 20; another
        // width set on the field is kept and forced on the bar.
        if ((m_scrollbar_width == 20 || m_scrollbar_width == 16) && (bar == 20 || bar == 16))
            m_scrollbar_width = int16_t(bar);
        int32_t w = m_scrollbar_width;
        int32_t x = left, length = width;
        int32_t y = top + height - w;
        // A positive shadow takes its space at the right and bottom, so the bar moves up and gets
        // shorter. A negative one takes it at the left and top, so the start moves in by its size.
        if (shadow > 0) {
            y -= shadow;
            length -= shadow;
        } else if (shadow < 0) {
            x -= shadow;
            length += shadow;
        }
        // The bars share one pixel where they meet. With an inner width of 198 and bars 16 wide,
        // this one is 183 long and ends on the column where the vertical bar starts, 182.
        if (m_vscrollbar != nullptr)
            length -= w - 1;
        m_hscrollbar->setRect(QKRectangle{int16_t(x), int16_t(y), uint16_t(length < 0 ? 0 : length), uint16_t(w)});
    }
    if (m_vscrollbar != nullptr) {
        m_vscrollbar->setBorderWidth(bar_border);
        uint16_t bar = m_vscrollbar->getRect().width;
        if ((m_scrollbar_width == 20 || m_scrollbar_width == 16) && (bar == 20 || bar == 16))
            m_scrollbar_width = int16_t(bar);
        int32_t w = m_scrollbar_width;
        int32_t y = top, length = height;
        int32_t x = left + width - w;
        if (shadow > 0) {
            x -= shadow;
            length -= shadow;
        } else if (shadow < 0) {
            y -= shadow;
            length += shadow;
        }
        if (m_hscrollbar != nullptr)
            length -= w - 1;
        m_vscrollbar->setRect(QKRectangle{int16_t(x), int16_t(y), uint16_t(w), uint16_t(length < 0 ? 0 : length)});
    }
    resetScrollbars(false);
}

void QKField::setEmbeddedScrollbars(bool horizontal, bool vertical) {
    uint16_t extent = 0;
    bool changed = false;
    setScrollbarProperty(kQKPropertyHscrollbar, horizontal, extent, m_hscrollbar, m_vscrollbar, changed);
    setScrollbarProperty(kQKPropertyVscrollbar, vertical, extent, m_hscrollbar, m_vscrollbar, changed);
    // The flags follow the pointers left by the two calls, not the arguments, so a flag is set
    // only if its bar exists.
    setFlag(m_hscrollbar != nullptr, kQKFieldFlagHScrollbar);
    setFlag(m_vscrollbar != nullptr, kQKFieldFlagVScrollbar);
    for (QKScrollbar *bar : {m_hscrollbar, m_vscrollbar})
        if (bar != nullptr) {
            bar->setOwnerLink(this);
            bar->setEmbedded(true);
        }
    setScrollbarGeometry();
}

void QKField::scrollAction(int32_t action) {
    bool shift = ShiftDown();
    int32_t content_height = getContentHeight(), content_width = getContentWidth();
    int32_t line = int32_t(LineIncrement(this));
    // Records the axis that was moved, as Shift swaps it, so that the message at the end carries
    // the matching offset.
    bool horizontal = false;
    switch (action) {
    case 49:
    case 50: {
        if (!getFlag(kQKFieldFlagVScrollbar))
            return;
        int32_t sign = action == 49 ? -1 : 1;
        if (shift) {
            horizontal = true;
            // Multiplying before dividing keeps the step in whole pixels: a width of 200 moves by
            // 30, and one below 7 by 0.
            hScroll(sign * (content_width * 15 / 100), true);
        } else
            vScroll(sign * (content_height * 15 / 100), true);
        break;
    }
    case 51:
    case 52: {
        if (!getFlag(kQKFieldFlagHScrollbar))
            return;
        int32_t sign = action == 51 ? 1 : -1;
        if (shift)
            vScroll(sign * (content_height * 15 / 100), true);
        else {
            horizontal = true;
            hScroll(sign * (content_width * 15 / 100), true);
        }
        break;
    }
    // The deltas lean on vScroll's clamp: 53 lands on 0, and 55 asks for an offset of the full
    // text height and is cut to the largest one. The page steps 54 and 56 leave one line of the
    // old view visible.
    case 53: vScroll(-m_vscroll, true); break;
    case 54: vScroll(-(content_height - line), true); break;
    case 55: vScroll(m_text_height - m_vscroll, true); break;
    case 56: vScroll(content_height - line, true); break;
    default: return;
    }
    resetScrollbars(true);
    QKObjectHandle *self = getHandle();
    messageWithNumber(QKN_scrollbarDrag, horizontal ? m_hscroll : m_vscroll);
    if (self != nullptr)
        self->release();
}
