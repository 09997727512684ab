// The control base: life cycle and the control operations (see control.h).
#include "objects/control.h"

#include "graphics/graphics_context.h"

#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/engine_utilities.h"
#include "script/execution_globals.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "graphics/drawing_context.h"

#include <cstdio>

// Supplies the default behaviour behind every control: life cycle, lookup, counting, hit testing
// and painting, for concrete kinds to override. The first open resets the layer and the passing
// state bits, while the last close and the destructor drop the global pointer to the entered
// control. Lookups and counts filter through one type test and pass their running number by
// reference from control to control. Painting checks open count, visibility and rectangle before
// it reaches the virtual draw, which here only reports an error, as clone does.
QKControl *QKenteredcontrol = nullptr;
int16_t QKgrabx = 0, QKgraby = 0;
double QKresizeratio = 0.0;
int16_t QKdefaultmargin = 4;

// ---------------------------------------------------------------------------------------
// Life cycle.

QKControl::QKControl()
    : leftMargin(QKdefaultmargin), rightMargin(QKdefaultmargin), topMargin(QKdefaultmargin),
      bottomMargin(QKdefaultmargin) {
    QKBitmapEffectsInitialize(m_effects);
    // A new control starts at (-1, -1), 128 wide and 32 high (16 * 8 by 4 * 8).
    setRect({-1, -1, 16 * kQKControlMinimumSize, 4 * kQKControlMinimumSize});
    layerReset();
}

// The mask 7 copies only the mode a script set (bits 0-2). The effective mode in bits 3-5 belongs
// to the source's layer and has to be computed afresh for the copy.
QKControl::QKControl(const QKControl &source)
    : QKObject(source), leftMargin(source.leftMargin), rightMargin(source.rightMargin), topMargin(source.topMargin),
      bottomMargin(source.bottomMargin), m_layer_mode(source.m_layer_mode & 7) {
    // Out of memory the copy has no effects: a constructor has no way to fail.
    QKBitmapEffectsCopy(m_effects, source.m_effects);
    setState(false, kQKObjectStateFocused);
    layerReset();
}

QKControl::~QKControl() {
    // The global does not own the control, so it would dangle if it still pointed here after
    // destruction.
    if (QKenteredcontrol == this)
        QKenteredcontrol = nullptr;
    if (QKdisplay != nullptr)
        QKdisplay->stopMove(this, false);
    QKBitmapEffectsClear(m_effects);
}

uint32_t QKControl::getType() const {
    return kQKObjectTypeAnyControl;
}

const char *QKControl::getTypeString() const {
    return "control";
}

const QKPropertyTable *QKControl::getPropertyTable() const {
    return &kQKControlPropertyTable;
}

void QKControl::open() {
    // Read before the base call, a count of 0 means this is the first open; nested opens leave
    // layer and state alone.
    if (getOpenCount() == 0) {
        if (!getStateBits(kQKControlStateKeepLayer))
            layerReset();
        // Clears every state bit outside the kept mask, so a leftover pressed bit (0x20) goes
        // while a selected one (0x8) stays.
        setState(false, ~kQKControlStateKeptOnOpen);
    }
    QKObject::open();
}

void QKControl::close() {
    // A count of 1 before the base call marks the last close.
    if (getOpenCount() == 1 && QKenteredcontrol == this)
        QKenteredcontrol = nullptr;
    QKObject::close();
}

void QKControl::setBitmapEffects(QKBitmapEffects *effects) {
    // Passing the effects already held must not destroy them, since the same pointer is stored
    // again below.
    if (effects != m_effects)
        QKBitmapEffectsDestroy(m_effects);
    m_effects = effects;
}

// ---------------------------------------------------------------------------------------
// The control operations.

static void WriteControlError(const char *what, uint32_t id) {
    char line[96];
    // The result is the full length even when the text was cut, and it is used as the write
    // length, so the message must stay under 96 characters. With "clone" and the longest id it
    // takes 53.
    int n = std::snprintf(line, sizeof line, "Control: ERROR tried to %s control id %d\n", what, int(id));
    if (n > 0)
        QKEngineWriteStandardError(line, uint32_t(n));
}

void QKControl::draw(QKDrawingContext &context, const QKRectangle &dirty) {
    WriteControlError("draw", getId());
}

bool QKControl::focusObject(QKObject *object) {
    return object == this;
}

QKControl *QKControl::clone(bool attach, int16_t x, int16_t y) {
    WriteControlError("clone", getId());
    return nullptr;
}

QKControl *QKControl::cloneForStack(QKStack *stack) {
    QKControl *copy = clone(false, 0, 0);
    if (copy == nullptr)
        return nullptr;
    // The id is set here because clone does not copy it.
    copy->setId(getId());
    copy->setParent(stack);
    return copy;
}

bool QKControl::matchesType(uint32_t type) const {
    return type == kQKObjectTypeAnyControl || type == getType();
}

QKControl *QKControl::findByNumber(uint32_t type, uint32_t &x_countdown) {
    if (!matchesType(type))
        return nullptr;
    // The countdown is zero-based: to find the third match it starts at 2, two matching controls
    // lower it to 0 and the third returns itself. Testing for 0 first also keeps the unsigned
    // value from wrapping.
    if (x_countdown == 0)
        return this;
    x_countdown--;
    return nullptr;
}

QKControl *QKControl::findByName(uint32_t type, QKNameRef name) {
    if (!matchesType(type) || name == nullptr)
        return nullptr;
    // The control's own type is passed, since the type asked may be the any-control value.
    return QKObjectNameMatches(QKNameGetString(name), getType(), getName()) ? this : nullptr;
}

QKControl *QKControl::findById(uint32_t type, uint32_t id, bool accept_alt_id) {
    if (!matchesType(type))
        return nullptr;
    if (getId() == id || (accept_alt_id && getAltId() == id))
        return this;
    return nullptr;
}

QKControl *QKControl::findControlById(uint32_t type, uint32_t id) {
    return findById(type, id, false);
}

bool QKControl::count(uint32_t type, QKObject *stop, uint32_t &x_counter) {
    // Counting comes before the stop test, so a matching stop object is included and the counter
    // ends as its one-based number.
    if (matchesType(type))
        x_counter++;
    return stop == this;
}

bool QKControl::hitsRect(const QKRectangle &rect) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    const QKRectangle &r = getRect();
    // Edges are half-open: a control at x 10 with width 20 covers 10 to 29, and a rectangle
    // starting at 30 misses it. An empty rectangle on either side meets nothing.
    return r.width != 0 && r.height != 0 && rect.width != 0 && rect.height != 0 && rect.x < r.x + r.width &&
           r.x < rect.x + rect.width && rect.y < r.y + r.height && r.y < rect.y + rect.height;
}

bool QKControl::hitTest(int16_t x, int16_t y) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    QKStack *stack = getStack();
    // A disabled control ignores the pointer only under the browse tool; with other tools, or
    // without a stack, it can still be hit.
    if (getFlag(kQKObjectFlagDisabled) && stack != nullptr && stack->getTool() == kQKToolBrowse)
        return false;
    // The point is tested as a 1 by 1 rectangle through the virtual call, so an override of
    // hitsRect also changes hit testing.
    return hitsRect({x, y, 1, 1});
}

void QKControl::installAccelerators(QKCard *card) {}
void QKControl::removeAccelerators(QKCard *card) {}

QKCardData *QKControl::getCardData(uint32_t card_id, bool detach) {
    return nullptr;
}

void QKControl::setCardData(QKCardData *list, uint32_t card_id) {}
void QKControl::purgeCardData(QKStack *stack) {}
void QKControl::resetCardData(uint32_t card_id) {}
bool QKControl::hScroll(int32_t delta, bool redraw) { return true; }
bool QKControl::vScroll(int32_t delta, bool redraw) { return true; }
void QKControl::readScrollbars() {}
void QKControl::setScrollbarGeometry() {}
void QKControl::resetScrollbars(bool redraw) {}
void QKControl::flipHorizontal() {}
void QKControl::flipVertical() {}
void QKControl::childDeleted(QKObject *object) {}

uint32_t QKControl::getMouseState() {
    if (getFlag(kQKObjectFlagDisabled))
        return 1;
    const QKRectangle &r = getRect();
    // Uses the last stored pointer position, so while the pressed bit stays set, dragging out
    // gives 0 and coming back gives 2.
    bool inside = m_mouse_x >= r.x && m_mouse_x < r.x + r.width && m_mouse_y >= r.y && m_mouse_y < r.y + r.height;
    if (getStateBits(kQKControlStatePressed) && !getStateBits(kQKObjectStateSelected) && inside)
        return 2;
    return 0;
}

QKRectangle QKControl::getVisibleRect() {
    QKRectangle r = getRect();
    int16_t grow = int16_t(getFocusBorderWidth());
    // With a border of 2, a 100 by 50 control at (10, 10) becomes 104 by 54 at (8, 8). The
    // effects' bounds are then computed from this grown rectangle.
    r = {int16_t(r.x - grow), int16_t(r.y - grow), uint16_t(r.width + 2 * grow), uint16_t(r.height + 2 * grow)};
    return QKBitmapEffectsComputeBounds(m_effects, r);
}

void QKControl::drawIfVisible(QKDrawingContext &context, const QKRectangle &dirty) {
    if (getOpenCount() == 0 || (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles))
        return;
    if (hitsRect(dirty))
        draw(context, dirty);
}

// ---------------------------------------------------------------------------------------
// Painting (the layer bookkeeping is control_layers.cpp).

void QKControl::redrawAll() {
    // A change of the selection alone shows in the selection's sprite: the tiles stay.
    if (QKSelectionRedrawScope::selectionOnly(this)) {
        QKStack *stack = getStack();
        if (stack != nullptr && getOpenCount() != 0 && layerVisible())
            stack->dirtyRect(getEffectiveRect(true));
        return;
    }
    layerRedrawAll();
}

void QKControl::paintInto(QKDrawingContext &context, const QKRectangle &dirty) {
    if (getOpenCount() == 0 || (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles))
        return;
    // The visible rectangle is used so that the focus border and effects lying outside the
    // control's own rectangle are painted too.
    QKRectangle clip = QKRectangleIntersect(dirty, getVisibleRect());
    if (clip.width == 0 || clip.height == 0)
        return;
    // The early returns all come before this save, so it is always paired with the restore, and
    // the opacity, ink and clip set for this control do not carry over to the next drawing.
    context.save();
    context.setOpacity(255);
    context.setInk(kQKInkSrcCopy);
    context.clipToRect(clip);
    draw(context, clip);
    context.restore();
}
