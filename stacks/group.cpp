// The group (see group.h): construction and copies, the content and view rectangles and the
// bounds, moving and resizing, scrolling and the embedded scrollbars, children, lookups,
// the tracked open and close messages of nested groups, open, close and delete.
#include "stacks/group.h"

#include "controls/scrollbar.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/engine_utilities.h"
#include "objects/object_handle.h"
#include "objects/object_visitor.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/object_number.h"
#include "stacks/object_ref.h"
#include "stacks/stack.h"
#include "text/model/card_data.h"
#include "util/number_conversion.h"
#include "util/random_sort.h"

#include <new>



// The first answer of the children to the lookup, or null.
template <typename F> static QKControl *FirstChild(QKControl *head, F find) {
    // The callback's return value steers the walk: true goes on, false ends it. A null answer
    // therefore moves to the next child and the first non-null one stops the search.
    QKControl *found = nullptr;
    QKGroupEachChild(head, [&](QKControl *child) {
        found = find(child);
        return found == nullptr;
    });
    return found;
}

static bool IsGroup(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeGroup;
}

// ---------------------------------------------------------------------------------------
// Construction and destruction.

QKGroup::QKGroup() : m_scrollbar_width(QKscrollbarwidth) {
    setFlag(false, kQKObjectFlagShowBorder | kQKObjectFlagOpaque);
    setFlag(true, kQKObjectFlagTraversalOn | kQKGroupFlagRadioBehavior | kQKGroupFlagNotBackground);
    // The label starts as a retained empty string, which balances the release in the destructor.
    m_label = QKValueRetain(kQKEmptyString);
}

static QKScrollbar *CopyScrollbar(const QKScrollbar *source, QKGroup *group) {
    if (source == nullptr)
        return nullptr;
    QKScrollbar *copy = new (std::nothrow) QKScrollbar(*source);
    if (copy == nullptr)
        return nullptr;
    // The source bar's parent belongs to another group, so the copy is tied to its new owner here.
    // Its disabled flag also follows the new group and not the source bar.
    copy->setParent(group);
    copy->setEmbedded(true);
    copy->setMessagesSuppressed(false);
    copy->setFlag(group->getFlag(kQKObjectFlagDisabled), kQKObjectFlagDisabled);
    return copy;
}

// Makes an unattached deep copy. Nested groups recurse through this constructor so that copy_ids
// reaches their children too; other controls go through clone without attaching. The content
// rectangle and scroll offsets are carried over as they stand, and of the group bits just the
// clips-to-rect bit survives. The copy's own id is not set in this body; cloneForStack does that
// itself.
QKGroup::QKGroup(const QKGroup &source, bool copy_ids)
    : QKControl(source), m_hscroll(source.m_hscroll), m_vscroll(source.m_vscroll),
      m_scrollbar_width(source.m_scrollbar_width), m_content(source.m_content),
      m_group_bits(uint8_t(source.m_group_bits & kQKGroupBitClipsToRect)) {
    m_label = QKValueRetain(source.m_label != nullptr ? source.m_label : kQKEmptyString);
    QKGroupEachChild(source.m_children, [&](QKControl *child) {
        QKControl *copy = IsGroup(child) ? new (std::nothrow) QKGroup(*static_cast<QKGroup *>(child), copy_ids)
                                         : child->clone(false, 0, 0);
        if (copy == nullptr)
            return true;
        if (copy_ids)
            copy->setId(child->getId());
        copy->setParent(this);
        copy->appendTo(m_children);
        return true;
    });
    m_hscrollbar = CopyScrollbar(source.m_hscrollbar, this);
    m_vscrollbar = CopyScrollbar(source.m_vscrollbar, this);
}

QKGroup::~QKGroup() {
    // Opens nest, so one close may not be enough. This has to come before the children are freed,
    // because close walks them and the scrollbars.
    while (getOpenCount() != 0)
        close();
    QKValueReleaseAny(m_label);
    m_label = nullptr;
    m_focused = m_remembered = m_key_child = m_mouse_child = nullptr;
    while (m_children != nullptr) {
        QKControl *child = m_children;
        // Unlinking first moves the head on to the next child, so the loop never follows a link
        // out of a deleted control.
        child->remove(m_children);
        delete child;
    }
    // A menu bar that goes is no longer one.
    if (QKmenubargroup == this)
        QKmenubargroup = nullptr;
    if (QKdefaultmenubargroup == this)
        QKdefaultmenubargroup = nullptr;
    delete m_hscrollbar;
    delete m_vscrollbar;
}

uint32_t QKGroup::getType() const {
    return kQKObjectTypeGroup;
}

const char *QKGroup::getTypeString() const {
    return "group";
}

bool QKGroup::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    // Style 1 visits the group before its children, any other style after them. A false answer at
    // any point ends the walk and is passed up.
    if (style == 1 && !visitor.onGroup(this))
        return false;
    if (!QKGroupEachChild(m_children, [&](QKControl *child) { return child->visit(style, part_id, visitor); }))
        return false;
    return style == 1 || visitor.onGroup(this);
}

// ---------------------------------------------------------------------------------------
// Content, view and bounds.

// The height of the empty string in the group's font.
uint16_t QKGroup::labelHeight() {
    return getTextBounds(kQKEmptyString).height;
}

void QKGroup::computeContentRect() {
    const QKRectangle &r = getRect();
    // Starts from an empty rectangle at the margin corner, which is the result when no child is
    // visible. Zero width means nothing was taken yet, so the first visible child replaces the
    // corner instead of being joined with it. Children at (20,30) sized 40x10 and (50,35) sized
    // 30x20 give (20,30) sized 60x25.
    m_content = {int16_t(r.x + leftMargin), int16_t(r.y + topMargin), 0, 0};
    QKGroupEachChild(m_children, [&](QKControl *child) {
        if (child->getFlag(kQKObjectFlagVisible))
            m_content = m_content.width == 0 ? child->getRect() : QKRectangleUnion(m_content, child->getRect());
        return true;
    });
}

// What is left of the group's rectangle for content, after the name, the bars and the border.
// Sizes are unsigned 16-bit, so each subtraction stops at 0: a height of 10 less a bar of 16 would
// otherwise wrap to 65530.
QKRectangle QKGroup::getViewRect() {
    QKRectangle v = getRect();
    if (getFlag(kQKGroupFlagShowName)) {
        // The view starts below the name's ascent.
        uint16_t ascent = uint16_t(-int32_t(getTextBounds(kQKEmptyString).y));
        v.y = int16_t(v.y + ascent);
        v.height = uint16_t(v.height > ascent ? v.height - ascent : 0);
    }
    if (getFlag(kQKGroupFlagHScrollbar))
        v.height = uint16_t(v.height > m_scrollbar_width ? v.height - m_scrollbar_width : 0);
    if (getFlag(kQKGroupFlagVScrollbar))
        v.width = uint16_t(v.width > m_scrollbar_width ? v.width - m_scrollbar_width : 0);
    if (getFlag(kQKObjectFlagShowBorder))
        v = QKRectangleInset(v, int16_t(getBorderWidth()));
    return v;
}

// Decides in computeBounds who gives way: when true the rectangle stays and the content scrolls
// under it, when false the rectangle is fitted to the content.
bool QKGroup::keepsRect() const {
    return getFlag(kQKControlFlagLockLocation) || (m_group_bits & kQKGroupBitClipsToRect) != 0;
}

// Scrolls by half the distance between the mouse and the nearest view edge, so repeated calls
// close in on it. A mouse 20 left of the view gives a delta of -10; at 1 pixel the division yields
// 0 and nothing moves. The scroll calls do the range checks.
void QKGroup::scrollTowardsMouse() {
    QKRectangle v = getViewRect();
    int32_t mx = QKmouseloc.x, my = QKmouseloc.y;
    if (mx < v.x)
        hScroll((mx - v.x) / 2, false);
    else if (mx > v.x + v.width)
        hScroll((mx - v.x - v.width) / 2, false);
    if (my < v.y)
        vScroll((my - v.y) / 2, false);
    else if (my > v.y + v.height)
        vScroll((my - v.y - v.height) / 2, false);
}

static bool SameRect(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Recomputes the content and then the rectangle or the scroll state. The result tells the caller
// whether the affected area has been dealt with: false means the rectangle did not change, or just
// the strips around it were redrawn, so a changed child must still redraw itself.
bool QKGroup::computeBounds(bool dragging) {
    QKRectangle old_rect = getRect();
    QKRectangle old_content = m_content;
    // With the bounding-rect flag set, the content rectangle is taken as given and is not derived
    // from the children.
    bool locked = getFlag(kQKGroupFlagBoundingRect);
    if (!locked) {
        computeContentRect();
        // The margins are added around the children's union. With margins of 4 on all sides,
        // (20,30) sized 60x25 becomes (16,26) sized 68x33. The negative inset below then pushes
        // the edges out by the border.
        m_content.x = int16_t(m_content.x - leftMargin);
        m_content.y = int16_t(m_content.y - topMargin);
        m_content.width = uint16_t(m_content.width + leftMargin + rightMargin);
        m_content.height = uint16_t(m_content.height + topMargin + bottomMargin);
        if (getFlag(kQKObjectFlagShowBorder))
            m_content = QKRectangleInset(m_content, int16_t(-int32_t(getBorderWidth())));
    }
    if (keepsRect()) {
        normalizeScrollOrigin();
        if (dragging && locked)
            scrollTowardsMouse();
        resetScrollbars(false);
    } else {
        QKRectangle r = m_content;
        if (getFlag(kQKGroupFlagShowName)) {
            // The name shares its space with the top border, so just the difference is added. With
            // a label height of 14 and a border of 2, the top moves up by 12 and the height grows
            // by 12.
            int32_t grow = int32_t(labelHeight()) - getBorderWidth();
            r.y = int16_t(r.y - grow);
            r.height = uint16_t(r.height + grow);
        }
        if (getFlag(kQKGroupFlagHScrollbar))
            r.height = uint16_t(r.height + m_scrollbar_width);
        if (getFlag(kQKGroupFlagVScrollbar))
            r.width = uint16_t(r.width + m_scrollbar_width);
        // The base version is called on purpose: the group's own setRect could move the children
        // along with the rectangle that was just fitted around them.
        QKObject::setRect(r);
        m_hscroll = m_vscroll = 0;
        setScrollbarGeometry();
    }
    bool scrolling = getEffectiveLayerMode() == kLayerScrolling;
    if (scrolling && (old_content.x != m_content.x || old_content.y != m_content.y))
        layerScrollBy(int16_t(old_content.x - m_content.x), int16_t(old_content.y - m_content.y));
    if (SameRect(old_rect, getRect())) {
        // The outer rectangle is the same, but the bars display the content's position and size,
        // so they must be redrawn when those change.
        if ((m_hscrollbar != nullptr || m_vscrollbar != nullptr) && !SameRect(old_content, m_content))
            layerRedrawAll();
        return false;
    }
    // Kept so that the move-gesture bit set for the signal below can be undone without losing a
    // bit that was already there.
    uint32_t saved = getState();
    if (dragging)
        setState(true, kQKGroupStateMoveGesture);
    bool relaid = signalGroupBoundsChanged();
    bool result = true;
    if (!relaid && !scrolling) {
        layerRedrawRect(QKRectangleUnion(old_rect, getRect()));
    } else if (!relaid) {
        // The sprite keeps what both rectangles show: only the strips around it are new.
        redrawOutside(old_rect, getRect());
        layerChangeRect(old_rect, false);
        // The overlap of the two rectangles was not redrawn, so a child inside it needs its own
        // redraw.
        result = false;
    }
    // Clearing all current bits before setting the saved ones restores the state exactly. Setting
    // alone would leave the temporary gesture bit behind.
    setState(false, getState());
    setState(true, saved);
    return result;
}

// Redraws the union of two rectangles except their overlap; without an overlap the whole union is
// redrawn.
void QKGroup::redrawOutside(const QKRectangle &a, const QKRectangle &b) {
    QKRectangle u = QKRectangleUnion(a, b), i = QKRectangleIntersect(a, b);
    if (QKRectangleIsEmpty(i)) {
        layerRedrawRect(u);
        return;
    }
    int32_t ur = u.x + u.width, ub = u.y + u.height, ir = i.x + i.width, ib = i.y + i.height;
    // The left and right strips take the full height, the top and bottom ones just the width
    // between them, so no strip covers another. For (0,0) and (10,20), both 100x100, the overlap
    // is (10,20) sized 90x80 and the strips are 10x120 left, 10x120 right, 90x20 above and 90x20
    // below.
    const QKRectangle strips[] = {{u.x, u.y, uint16_t(i.x - u.x), u.height},
                                  {int16_t(ir), u.y, uint16_t(ur - ir), u.height},
                                  {i.x, u.y, i.width, uint16_t(i.y - u.y)},
                                  {i.x, int16_t(ib), i.width, uint16_t(ub - ib)}};
    for (const QKRectangle &strip : strips)
        if (!QKRectangleIsEmpty(strip))
            layerRedrawRect(strip);
}

// Shifts the children and the content rectangle by the same amount, which keeps the two in step.
// The group's own rectangle stays; callers that move the group set it separately.
void QKGroup::moveChildren(int16_t dx, int16_t dy) {
    QKGroupEachChild(m_children, [&](QKControl *child) {
        child->setRect(QKRectangleOffset(child->getRect(), dx, dy));
        if ((child->getBookkeepingA() & kQKBookkeepingObserved) != 0)
            child->markChanged(0);
        return true;
    });
    m_content = QKRectangleOffset(m_content, dx, dy);
}

void QKGroup::normalizeScrollOrigin() {
    // Without a bar there is no scroll origin to correct, and a content rectangle fixed by the
    // bounding-rect flag must not be shifted.
    if ((m_hscrollbar == nullptr && m_vscrollbar == nullptr) || getFlag(kQKGroupFlagBoundingRect))
        return;
    int32_t dx = m_content.x - getRect().x, dy = m_content.y - getRect().y;
    // Just a gap between the group's corner and the content is closed. Content at x 130 in a group
    // at x 100 moves back by 30; content at x 80 is scrolled by 20 and stays.
    dx = dx > 0 ? dx : 0;
    dy = dy > 0 ? dy : 0;
    if (dx != 0 || dy != 0)
        moveChildren(int16_t(-dx), int16_t(-dy));
}

// Sets the rectangle in one of three ways: without children it is simply stored, during an edit
// gesture or with the bottom right corner unchanged the children keep their places, and otherwise
// they move with the group.
void QKGroup::setRect(const QKRectangle &rect) {
    QKRectangle old = getRect();
    bool size_changed = rect.width != old.width || rect.height != old.height;
    bool gesture = (getState() & kQKGroupStateEditGestures) != 0;
    if (m_children == nullptr) {
        QKObject::setRect(rect);
        setScrollbarGeometry();
    } else if (gesture || (rect.x + rect.width == old.x + old.width && rect.y + rect.height == old.y + old.height)) {
        if (getFlag(kQKGroupFlagHScrollbar) || getFlag(kQKGroupFlagVScrollbar)) {
            m_hscroll += old.x - rect.x;
            m_vscroll += old.y - rect.y;
        }
        QKObject::setRect(rect);
        setScrollbarGeometry();
        normalizeScrollOrigin();
    } else {
        // The move redraws and sends nothing: the scroll goes to 0 and back as if closed.
        int32_t h = m_hscroll, v = m_vscroll;
        // Tells scrollAxis to skip its layer calls and its message, so it must stay set until both
        // offsets are back.
        m_moving = true;
        // The offsets are taken to 0 before the move and put back after it, so that they are
        // checked against the new view. An offset of 50 into content 200 wide comes back as 20 if
        // the view is now 180 wide.
        hScroll(-h, false);
        vScroll(-v, false);
        moveChildren(int16_t(rect.x - old.x), int16_t(rect.y - old.y));
        QKObject::setRect(rect);
        setScrollbarGeometry();
        hScroll(h, false);
        vScroll(v, false);
        resetScrollbars(false);
        m_moving = false;
    }
    // Sent last, when the geometry is settled. The resizing state keeps a handler that resizes the
    // group again from setting off another message inside this one.
    if (size_changed && !getStateBits(kQKGroupStateResizing)) {
        setState(true, kQKGroupStateResizing);
        conditionalMessage(kQKHandlesResizeControl, QKN_resizeControl);
        setState(false, kQKGroupStateResizing);
    }
}

// ---------------------------------------------------------------------------------------
// Scrolling.

bool QKGroup::scrollAxis(bool horizontal, int32_t delta, bool redraw) {
    // A reference to the member, so the range check below corrects the stored offset in place.
    int32_t &offset = horizontal ? m_hscroll : m_vscroll;
    int32_t old = offset;
    offset += delta;
    QKScrollbar *bar = horizontal ? m_hscrollbar : m_vscrollbar;
    bool unbounded = getFlag(horizontal ? kQKGroupFlagUnboundedHScroll : kQKGroupFlagUnboundedVScroll);
    // An axis with a bar stays in range even when its unbounded flag is set. Content of 300 in a
    // view of 200 allows 0 to 100, so an offset of 90 with a delta of 30 ends at 100. Content
    // smaller than the view forces 0.
    if (bar != nullptr || !unbounded) {
        QKRectangle v = getViewRect();
        int32_t content = horizontal ? m_content.width : m_content.height;
        int32_t view = horizontal ? v.width : v.height;
        if (offset < 0 || content < view)
            offset = 0;
        else if (offset > content - view)
            offset = content - view;
    }
    // A request that the range check cancelled completely moves nothing and sends no message.
    if (offset == old)
        return true;
    // Old minus new: going from 90 to 100 gives -10, so the children move 10 to the left or up.
    int16_t d = int16_t(old - offset);
    moveChildren(horizontal ? d : 0, horizontal ? 0 : d);
    // False when the "scrollbarDrag" handler ended in an error (the scroll stands).
    uint32_t status = kQKExecutionStatusNormal;
    if (getOpenCount() != 0 && !m_moving) {
        // Without redraw just the layer calls are skipped; an open group still sends the message.
        if (redraw) {
            layerScrollBy(horizontal ? d : 0, horizontal ? 0 : d);
            layerContentScrolled();
        }
        // The handler can run any script, even one that deletes the group. After the message the
        // code therefore uses nothing but the local handle and status.
        QKObjectHandle *self = getHandle();
        status = messageWithNumber(QKN_scrollbarDrag, offset);
        if (self != nullptr)
            self->release();
    }
    return status != kQKExecutionStatusError;
}

bool QKGroup::hScroll(int32_t delta, bool redraw) {
    return scrollAxis(true, delta, redraw);
}

bool QKGroup::vScroll(int32_t delta, bool redraw) {
    return scrollAxis(false, delta, redraw);
}

void QKGroup::readScrollbars() {
    // The thumb holds an absolute position while the scroll calls take a delta: a thumb at 120
    // with an offset of 100 scrolls by 20.
    if (m_hscrollbar != nullptr)
        hScroll(int32_t(m_hscrollbar->getThumbPosition()) - m_hscroll, true);
    if (m_vscrollbar != nullptr)
        vScroll(int32_t(m_vscrollbar->getThumbPosition()) - m_vscroll, true);
}

void QKGroup::setScrollbarGeometry() {
    QKRectangle r = getRect();
    if (getFlag(kQKObjectFlagShowBorder))
        r = QKRectangleInset(r, int16_t(getBorderWidth()));
    if (getFlag(kQKGroupFlagShowName)) {
        // The bars start half a label height down when the name is shown.
        uint16_t half = uint16_t(labelHeight() / 2);
        r.y = int16_t(r.y + half);
        r.height = uint16_t(r.height > half ? r.height - half : 0);
    }
    uint16_t w = m_scrollbar_width;
    bool both = m_hscrollbar != nullptr && m_vscrollbar != nullptr;
    // With both bars present, each is shortened so that they share a single pixel line at the
    // corner. At a bar width of 16 in an area 200 wide, the horizontal bar is 185 wide and the
    // vertical one starts at 184.
    uint16_t overlap = both && w > 0 ? uint16_t(w - 1) : 0;
    if (m_hscrollbar != nullptr)
        m_hscrollbar->setRect(QKRectangle{r.x, int16_t(r.y + r.height - w), uint16_t(r.width - overlap), w});
    if (m_vscrollbar != nullptr)
        m_vscrollbar->setRect(QKRectangle{int16_t(r.x + r.width - w), r.y, w, uint16_t(r.height - overlap)});
    resetScrollbars(false);
}

// One axis of resetScrollbars: the offset of the view into the content, shown by the bar.
static int32_t ResetAxis(QKScrollbar *bar, int32_t view_at, int32_t view_size, int32_t content_at,
                         int32_t content_size, double line, bool position_only) {
    // The offset is derived from where the content really lies, and is returned even when this
    // axis has no bar. Content that begins after the view counts as offset 0.
    int32_t offset = view_at - content_at > 0 ? view_at - content_at : 0;
    if (bar == nullptr)
        return offset;
    if (position_only)
        bar->setThumbPosition(offset);
    else {
        // What remains of the content from the view's start. View at 100 sized 200, content at 70
        // sized 300: offset 30, extent 270, range end 300. When less remains than the view shows,
        // the end is offset plus view size, so it never falls short of the visible part.
        int32_t extent = content_at + content_size - view_at;
        bar->setRange(offset, view_size, line, offset + (extent > view_size ? extent : view_size));
    }
    return offset;
}

// Overwrites the scroll offsets with values measured from the rectangles and shows them on the
// bars. With position_only the thumbs move but the ranges stay as they were.
void QKGroup::resetScrollbars(bool position_only) {
    if (m_hscrollbar == nullptr && m_vscrollbar == nullptr)
        return;
    QKRectangle v = getViewRect();
    // Takes back the border inset made by getViewRect. The content rectangle from computeBounds
    // includes the border, so both must be measured from the same edge.
    if (getFlag(kQKObjectFlagShowBorder))
        v = QKRectangleInset(v, int16_t(-int32_t(getBorderWidth())));
    // The line step is the text height, or 8 when there is none.
    double line = getTextHeight() != 0 ? getTextHeight() : 8;
    m_hscroll = ResetAxis(m_hscrollbar, v.x, v.width, m_content.x, m_content.width, line, position_only);
    m_vscroll = ResetAxis(m_vscrollbar, v.y, v.height, m_content.y, m_content.height, line, position_only);
}

void QKGroup::setScrollbars(bool horizontal, bool vertical) {
    uint16_t extent = 0;
    bool changed = false;
    setScrollbarProperty(560, horizontal, extent, m_hscrollbar, m_vscrollbar, changed);
    setScrollbarProperty(561, vertical, extent, m_hscrollbar, m_vscrollbar, changed);
    // A bar that could not be made leaves its flag clear.
    setFlag(m_hscrollbar != nullptr, kQKGroupFlagHScrollbar);
    setFlag(m_vscrollbar != nullptr, kQKGroupFlagVScrollbar);
    // Comes after the flags, because the view rectangle used for the bar ranges is worked out from
    // the flags and not from the pointers.
    setScrollbarGeometry();
}

// ---------------------------------------------------------------------------------------
// Children.

void QKGroup::redrawChild(QKControl *control, bool changed) {
    // The flag is the result of computeBounds, where true means the area was already taken care
    // of.
    if (!changed)
        control->layerRedrawAll();
}

// Links the control in below the before child (at the bottom when that is the first), or
// at the top without one; then the bounds follow.
void QKGroup::insertChild(QKControl *control, QKControl *before) {
    // The children form a ring whose head is the bottom. Linking in behind the head's predecessor
    // would place the control at the top end, so the head has a case of its own that also changes
    // m_children.
    if (before == nullptr || m_children == nullptr)
        control->appendTo(m_children);
    else if (before == m_children)
        control->insertTo(m_children);
    else
        before->prev()->append(control);
    redrawChild(control, computeBounds(false));
}

// Unlike appendChild, this does not bring the control's open count up to the group's.
void QKGroup::addControl(QKControl *control, QKControl *before) {
    control->setParent(this);
    insertChild(control, before);
}

void QKGroup::removeControl(QKControl *control) {
    // Done while the group is still in its place, so that a focus running through this child is
    // dropped up the chain of parents. The control keeps its parent and open count; removeChild
    // changes both.
    forgetChild(control);
    control->remove(m_children);
    redrawChild(control, computeBounds(false));
}

void QKGroup::relayer(QKControl *control, QKControl *before) {
    // Returns early when the control is already in place. In a ring the top child's next is the
    // head, so with A, B, C, placing C below A is a real move and must not match the second test,
    // while asking for the top when C is there already changes nothing.
    if (control == before || (before != nullptr && control->next() == before && before != m_children) ||
        (before == nullptr && control->next() == m_children))
        return;
    control->remove(m_children);
    insertChild(control, before);
}

void QKGroup::appendChild(QKControl *control) {
    control->setParent(this);
    control->appendTo(m_children);
    computeBounds(false);
    if (getOpenCount() == 0)
        return;
    // Each close of the group closes its children once, so a newcomer has to catch up: in a group
    // opened twice, an unopened control is opened twice.
    while (control->getOpenCount() < getOpenCount())
        control->open();
    control->layerReset();
    control->layerRedrawAll();
}

void QKGroup::removeChild(QKControl *control, bool forget) {
    control->remove(m_children);
    if (getOpenCount() != 0) {
        control->close();
        // forgetChild also clears the focused state and informs the parents, while the assignments
        // below touch this group's pointers alone.
        if (forget)
            forgetChild(control);
    }
    // Without forgetting, the group's own references to the child go all the same: the
    // child is no longer in it.
    if (m_mouse_child == control) {
        m_mouse_child = nullptr;
        m_mouse_pressed = 0;
    }
    if (m_remembered == control)
        m_remembered = nullptr;
    if (m_key_child == control)
        m_key_child = nullptr;
    if (m_focused == control)
        m_focused = nullptr;
    control->setParent(getStack());
    redrawChild(control, computeBounds(false));
}

// Drops references to an object that goes away. If it was the focused child, the group loses its
// focus too and has to be forgotten by its own parent, so the loop climbs one group at a time. It
// ends at the first group not focused on the object, or at the card, which takes over from there.
void QKGroup::forgetChild(QKObject *object) {
    QKGroup *group = this;
    for (;;) {
        if (group->m_mouse_child == object) {
            group->m_mouse_child = nullptr;
            group->m_mouse_pressed = 0;
        }
        if (group->m_remembered == object)
            group->m_remembered = nullptr;
        if (group->m_key_child == object)
            group->m_key_child = nullptr;
        if (group->m_focused != object)
            return;
        group->setState(false, kQKObjectStateFocused);
        group->m_focused = nullptr;
        QKObject *parent = group->getParent();
        if (parent != nullptr && parent->getType() == kQKObjectTypeCard) {
            static_cast<QKCard *>(parent)->forgetControl(group);
            return;
        }
        if (!IsGroup(parent))
            return;
        object = group;
        group = static_cast<QKGroup *>(parent);
    }
}

// Hands out the ring and, on a card, notes the group's layer so that makeGroup can return it
// there. m_children still points at the ring afterwards, and the destructor deletes what it points
// at, so the group needs a new ring through setChildren if the controls go elsewhere.
QKControl *QKGroup::detachChildren() {
    QKObject *parent = getParent();
    if (parent != nullptr && parent->getType() == kQKObjectTypeCard) {
        uint16_t layer = 0;
        static_cast<QKCard *>(parent)->countControls(kQKObjectTypeAnyControl, kQKScopeNone, this, layer, false);
        m_layer_slot = layer;
    }
    return m_children;
}

void QKGroup::setChildren(QKControl *ring) {
    // The former ring is neither freed nor unlinked, and the bounds are left alone; makeGroup
    // recomputes them afterwards.
    m_children = ring;
    QKGroupEachChild(m_children, [&](QKControl *child) {
        child->setParent(this);
        child->layerReset();
        return true;
    });
}

void QKGroup::makeGroup(QKControl *ring, QKCard *card) {
    QKStack *card_stack = card->getStack();
    // Compared before the parent changes below. A group that comes to a card of another stack
    // takes a new id from that stack.
    if (card_stack != nullptr && card_stack != getStack())
        setId(card_stack->newId());
    setParent(card);
    setChildren(ring);
    computeBounds(false);
    // Attached where it stands; a group already on the card (one kept by ungroup) stays.
    if (card->findEntry(this) == nullptr)
        attach(0, false);
    if (m_layer_slot != kQKGroupNoLayer)
        card->setLayer(this, m_layer_slot);
}

QKControl *QKGroup::clone(bool attach, int16_t x, int16_t y) {
    return cloneAt(attach, x, false, y);
}

// The copy is attached as the control base attaches (x: where, y: hidden when not 0), on
// the source's parent; the current card of the source's stack hears of a new background.
QKGroup *QKGroup::cloneAt(bool attach, int16_t x, bool copy_ids, int16_t y) {
    QKGroup *copy = new (std::nothrow) QKGroup(*this, copy_ids);
    if (copy == nullptr || !attach)
        return copy;
    // The cast through 16 unsigned bits avoids sign extension: -1 is passed as 65535 and not as
    // 4294967295.
    copy->attach(uint32_t(uint16_t(x)), y != 0);
    QKStack *stack = getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    if (card != nullptr)
        card->message(QKN_newBackground, nullptr, true, false, false);
    return copy;
}

// Unlike clone, this keeps the ids of the group and its children, sets the stack as parent and
// attaches nothing.
QKControl *QKGroup::cloneForStack(QKStack *stack) {
    QKGroup *copy = new (std::nothrow) QKGroup(*this, true);
    if (copy == nullptr)
        return nullptr;
    copy->setId(getId());
    copy->setParent(stack);
    return copy;
}

void QKGroup::assignChildIds() {
    QKStack *stack = getStack();
    if (stack == nullptr)
        return;
    QKGroupEachChild(m_children, [&](QKControl *child) {
        // Just children with id 0 get a new one, so a second call changes nothing that was already
        // numbered. Nested groups are entered whether or not they needed an id themselves.
        if (child->getId() == 0)
            child->setId(stack->newId());
        if (IsGroup(child))
            static_cast<QKGroup *>(child)->assignChildIds();
        return true;
    });
}

// ---------------------------------------------------------------------------------------
// Lookup and counting.

static bool CountsItself(uint32_t type) {
    return type == kQKObjectTypeGroup || type == kQKObjectTypeAnyControl;
}

// The countdown is zero-based and shared by reference through all nesting levels, with a group
// counted before its children. For groups and a countdown of 2, this group and its first nested
// group use up one each, and the next group met is the answer.
QKControl *QKGroup::findByNumber(uint32_t type, uint32_t &x_countdown) {
    if (CountsItself(type)) {
        if (x_countdown == 0)
            return this;
        x_countdown--;
    }
    return FirstChild(m_children, [&](QKControl *child) { return child->findByNumber(type, x_countdown); });
}

QKControl *QKGroup::findByName(uint32_t type, QKNameRef name) {
    if (CountsItself(type) && name != nullptr && QKObjectNameMatches(QKNameGetString(name), kQKObjectTypeGroup, getName()))
        return this;
    return FirstChild(m_children, [&](QKControl *child) { return child->findByName(type, name); });
}

QKControl *QKGroup::findById(uint32_t type, uint32_t id, bool accept_alt_id) {
    if (CountsItself(type) && (getId() == id || (accept_alt_id && getAltId() == id)))
        return this;
    // For types other than image, a search that does not accept alternate ids ends at the group
    // itself. findControlById is the one that goes down for every type but compares plain ids
    // alone.
    if (!accept_alt_id && type != kQKObjectTypeImage)
        return nullptr;
    return FirstChild(m_children, [&](QKControl *child) { return child->findById(type, id, accept_alt_id); });
}

QKControl *QKGroup::findControlById(uint32_t type, uint32_t id) {
    if (CountsItself(type) && getId() == id)
        return this;
    return FirstChild(m_children, [&](QKControl *child) { return child->findControlById(type, id); });
}

// Cards (type 45): the stack's card numbering restricted to the cards that hold the group,
// up to the stop card.
bool QKGroup::count(uint32_t type, QKObject *stop, uint32_t &x_counter) {
    // The filter lives on the stack and would affect later counts if it were not cleared. The true
    // result stops a parent's walk over its children, so the same cards are not added again by a
    // sibling.
    if (type == kQKObjectTypeCard) {
        if (QKStack *stack = getStack()) {
            uint16_t cards = 0;
            stack->setBackgroundFilter(this);
            stack->countObjects(kQKObjectTypeCard, 0, stop, cards);
            stack->clearBackgroundFilter();
            x_counter += cards;
        }
        return true;
    }
    // Counted before the stop test, so when the stop object is this group the counter includes it.
    if (CountsItself(type))
        x_counter++;
    // True means the stop was reached and ends the walks of the enclosing groups as well.
    if (stop == this)
        return true;
    bool reached = false;
    QKGroupEachChild(m_children, [&](QKControl *child) {
        reached = child->count(type, stop, x_counter);
        return !reached;
    });
    return reached;
}

// Turns an ordinal code into a zero-based index and then counts down to it. Controls inside nested
// groups take part; this group itself does not.
QKControl *QKGroup::findChildByOrdinal(uint32_t ordinal, uint32_t type) {
    if (m_children == nullptr)
        return nullptr;
    uint32_t index;
    // Codes 11 to 20 name the first to the tenth match, so 13 gives index 2.
    if (ordinal >= 11 && ordinal <= 20)
        index = ordinal - 11;
    else if (ordinal == 21 || ordinal == 24 || ordinal == 25) {
        uint32_t total = 0;
        QKGroupEachChild(m_children, [&](QKControl *child) { return !child->count(type, nullptr, total); });
        if (total == 0)
            return nullptr;
        // With a total of 5, code 21 gives index 4 (the last) and 24 gives index 2; with 4 matches
        // 24 also gives 2, the later of the two in the middle.
        index = ordinal == 21 ? total - 1 : ordinal == 24 ? total / 2 : QKRandomInteger(total);
    } else
        return nullptr;
    return FirstChild(m_children, [&](QKControl *child) { return child->findByNumber(type, index); });
}

QKControl *QKGroup::findChildById(uint32_t id, uint32_t type) {
    // Alternate ids are accepted, which also lets the search enter nested groups for every type.
    return FirstChild(m_children, [&](QKControl *child) { return child->findById(type, id, true); });
}

QKControl *QKGroup::findChildByName(QKNameRef name, uint32_t type) {
    uint16_t number = 0;
    // A name that parses as a number is a one-based position: "3" gives a countdown of 2, and 0
    // finds nothing. There is no second try by name, so a child whose name is "3" is not found
    // that way.
    if (name != nullptr && QKObjectNumberParse(QKNameGetString(name), number)) {
        if (number == 0)
            return nullptr;
        uint32_t countdown = number - 1u;
        return FirstChild(m_children, [&](QKControl *child) { return child->findByNumber(type, countdown); });
    }
    return FirstChild(m_children, [&](QKControl *child) { return child->findByName(type, name); });
}

// ---------------------------------------------------------------------------------------
// Operations forwarded to the children.

void QKGroup::recompute() {
    QKGroupEachChild(m_children, [](QKControl *child) {
        child->recompute();
        return true;
    });
}

bool QKGroup::recomputeFonts(QKFont *parent_font) {
    // When the base reports no change, the children are not visited at all.
    if (!QKObject::recomputeFonts(parent_font))
        return false;
    // The group's own look counts as changed just when it shows a name and has a name or label to
    // show.
    bool changed = getFlag(kQKGroupFlagShowName) && (!QKNameIsEmpty(getName()) || !QKStringIsEmpty(m_label));
    QKGroupEachChild(m_children, [&](QKControl *child) {
        if (child->recomputeFonts(getFont()))
            changed = true;
        return true;
    });
    return changed;
}

bool QKGroup::resolveBehaviour() {
    bool ok = QKObject::resolveBehaviour();
    QKGroupEachChild(m_children, [&](QKControl *child) {
        // A failure is remembered but does not end the walk, so the remaining children are
        // resolved too.
        if (!child->resolveBehaviour())
            ok = false;
        return true;
    });
    return ok;
}

void QKGroup::scheduleDeletion(bool keep) {
    QKObject::scheduleDeletion(keep);
    QKGroupEachChild(m_children, [](QKControl *child) {
        // The children get true whatever was passed for the group itself.
        child->scheduleDeletion(true);
        return true;
    });
}

bool QKGroup::focusObject(QKObject *object) {
    // The walk stops at the first child that takes the focus, so an unfinished walk means found.
    // That child is remembered; when none accepts, the group gives up its key focus.
    bool found = !QKGroupEachChild(m_children, [&](QKControl *child) {
        if (!child->focusObject(object))
            return true;
        m_remembered = child;
        return false;
    });
    if (!found)
        keyUnfocus();
    return found;
}

void QKGroup::installAccelerators(QKCard *card) {
    QKGroupEachChild(m_children, [&](QKControl *child) {
        child->installAccelerators(card);
        return true;
    });
}

void QKGroup::removeAccelerators(QKCard *card) {
    QKGroupEachChild(m_children, [&](QKControl *child) {
        child->removeAccelerators(card);
        return true;
    });
}

QKCardData *QKGroup::getCardData(uint32_t card_id, bool detach) {
    QKCardData *ring = nullptr;
    QKGroupEachChild(m_children, [&](QKControl *child) {
        QKCardData *data = child->getCardData(card_id, detach);
        // Children without data for this card add nothing, so the result is null when none has
        // any.
        if (data != nullptr)
            data->appendTo(ring);
        return true;
    });
    return ring;
}

void QKGroup::setCardData(QKCardData *list, uint32_t card_id) {
    QKGroupEachChild(m_children, [&](QKControl *child) {
        child->setCardData(list, card_id);
        return true;
    });
}

void QKGroup::purgeCardData(QKStack *stack) {
    QKGroupEachChild(m_children, [&](QKControl *child) {
        child->purgeCardData(stack);
        return true;
    });
}

void QKGroup::resetCardData(uint32_t card_id) {
    QKGroupEachChild(m_children, [&](QKControl *child) {
        child->resetCardData(card_id);
        return true;
    });
}

// ---------------------------------------------------------------------------------------
// Tracked messages to nested groups. A handler may delete any group of the walk: the
// children are held by handle and those that went, or left this group, are passed over.

static bool SnapshotChildren(QKControl *head, QKObjectSnapshot &r_snapshot) {
    return QKGroupEachChild(head, [&](QKControl *child) { return !IsGroup(child) || r_snapshot.add(child); });
}

static QKGroup *StillChild(const QKObjectSnapshot &snapshot, uint32_t index, QKGroup *parent) {
    // Must be asked again after each message, since a handler may have deleted the group or moved
    // it to another parent in the meantime.
    QKObject *object = snapshot.get(index);
    return object != nullptr && object->getParent() == parent ? static_cast<QKGroup *>(object) : nullptr;
}

// Sends to the nested groups, not to this group itself. An outer group hears before the groups
// inside it, and an error in any handler ends the whole walk with false.
bool QKGroup::sendOpenControl(bool pre) {
    QKObjectSnapshot groups;
    SnapshotChildren(m_children, groups);
    for (uint32_t i = 0; i < groups.getCount(); i++) {
        QKGroup *group = StillChild(groups, i, this);
        if (group == nullptr)
            continue;
        uint32_t status = group->conditionalMessage(pre ? kQKHandlesPreOpenControl : kQKHandlesOpenControl,
                                                    pre ? QKN_preOpenControl : QKN_openControl);
        if (status == kQKExecutionStatusError)
            return false;
        group = StillChild(groups, i, this);
        if (group != nullptr && !group->sendOpenControl(pre))
            return false;
    }
    return true;
}

bool QKGroup::sendCloseControl() {
    QKObjectSnapshot groups;
    SnapshotChildren(m_children, groups);
    for (uint32_t i = 0; i < groups.getCount(); i++) {
        QKGroup *group = StillChild(groups, i, this);
        if (group == nullptr)
            continue;
        // The reverse order of opening: the inner groups hear first, then the group that holds
        // them.
        if (!group->sendCloseControl())
            return false;
        group = StillChild(groups, i, this);
        if (group != nullptr && group->conditionalMessage(kQKHandlesCloseControl, QKN_closeControl) == kQKExecutionStatusError)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Open, close and delete.

void QKGroup::open() {
    QKControl::open();
    QKGroupEachChild(m_children, [](QKControl *child) {
        child->open();
        return true;
    });
    // A scrollbar not laid out yet has no size to give.
    if (m_hscrollbar != nullptr) {
        m_hscrollbar->open();
        // The bar's real thickness replaces the group's own value. The bars are opened before the
        // bounds are computed below, because that computation uses this width.
        if (m_hscrollbar->getRect().height != 0)
            m_scrollbar_width = m_hscrollbar->getRect().height;
    }
    if (m_vscrollbar != nullptr) {
        m_vscrollbar->open();
        if (m_vscrollbar->getRect().width != 0)
            m_scrollbar_width = m_vscrollbar->getRect().width;
    }
    // Further opens just raise the counts. The first one also drops stale mouse and focus pointers
    // and lays the group out.
    if (getOpenCount() != 1)
        return;
    m_mouse_pressed = 0;
    m_mouse_child = m_focused = m_remembered = m_key_child = nullptr;
    computeBounds(false);
    setScrollbarGeometry();
}

void QKGroup::close() {
    // An extra close must not reach the children or bars, whose counts follow the group's.
    if (getOpenCount() == 0)
        return;
    QKGroupEachChild(m_children, [](QKControl *child) {
        child->close();
        return true;
    });
    if (m_hscrollbar != nullptr)
        m_hscrollbar->close();
    if (m_vscrollbar != nullptr)
        m_vscrollbar->close();
    QKControl::close();
}

// A handler of the child, or of any control inside it, is running.
static bool ChildHandlerRuns(QKControl *head) {
    return !QKGroupEachChild(head, [](QKControl *child) {
        bool runs = child->getRunningHandlerDepth() != 0 ||
                    (IsGroup(child) && ChildHandlerRuns(static_cast<QKGroup *>(child)->getChildren()));
        return !runs;
    });
}

bool QKGroup::deleteObject() {
    // Refuses when the group is protected or a handler is running in a control inside it, as
    // deletion would free that control under its own script. The error list may be null, but the
    // refusal stands either way.
    if (getFlag(kQKGroupFlagCantDelete) || ChildHandlerRuns(m_children)) {
        if (QKexecutionerrors != nullptr)
            QKexecutionerrors->addCode(kQKErrorCantDelete, 0, 0);
        return false;
    }
    QKStack *stack = getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    // The base version stores the rectangle without moving the children or sending resizeControl.
    if (card != nullptr)
        QKObject::setRect(card->getRect());
    return QKControl::deleteObject();
}
