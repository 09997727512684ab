// The card's messages and drawing (see card.h): its link in the message path, the
// background and group messages of a card change, and the card's background, controls,
// border and rubber band.
//
// The walks that send messages take a snapshot of weak handles first and, after every
// send, skip what a handler deleted or took off the card, and stop when the card itself
// went.
#include "stacks/card.h"

#include "graphics/drawing_context.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/control.h"
#include "objects/object_colors.h"
#include "objects/object_handle.h"
#include "objects/theme.h"
#include "script/error_list.h"
#include "stacks/card_hooks.h"
#include "stacks/group.h"
#include "stacks/stack.h"

static bool GoesOn(uint32_t status) {
    return status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled;
}

static bool IsBackground(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeGroup && !object->getFlag(kQKGroupFlagNotBackground);
}

static bool IsPlainGroup(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeGroup && object->getFlag(kQKGroupFlagNotBackground);
}

// The groups of the card that the test picks, bottom first or top first.
static void SnapshotGroups(QKObjectRef *head, bool (*pick)(const QKObject *), bool top_first, QKObjectSnapshot &r_snapshot) {
    if (head == nullptr)
        return;
    QKObjectRef *entry = top_first ? head->prevRef() : head;
    for (;;) {
        QKControl *control = entry->getObject();
        if (pick(control) && !r_snapshot.add(control))
            return;
        if ((top_first && entry == head) || (!top_first && entry->next() == head))
            return;
        entry = top_first ? entry->prevRef() : entry->nextRef();
    }
}

// The group of the snapshot while it exists, is still on the card and is still of its kind.
static QKGroup *StillOnCard(QKCard *card, const QKObjectSnapshot &snapshot, uint32_t index,
                            bool (*pick)(const QKObject *)) {
    QKObject *object = snapshot.get(index);
    if (object == nullptr || !pick(object))
        return nullptr;
    QKGroup *group = static_cast<QKGroup *>(object);
    return card->findEntry(group) != nullptr ? group : nullptr;
}

// ---------------------------------------------------------------------------------------
// The message path.

uint32_t QKCard::handleBackgrounds(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *sender,
                                   uint32_t status) {
    QKObjectSnapshot backgrounds;
    SnapshotGroups(m_objects, IsBackground, true, backgrounds);
    QKObjectHandle *self = getHandle();
    bool passed = false;
    for (uint32_t i = 0; i < backgrounds.getCount() && GoesOn(status); i++) {
        if (self == nullptr || !self->exists())
            break;
        QKGroup *background = StillOnCard(this, backgrounds, i, IsBackground);
        if (background == nullptr || background == sender)
            continue;
        status = background->handle(kind, name, parameters, nullptr);
        if (status == kQKExecutionStatusPass)
            passed = true;
    }
    bool alive = self != nullptr && self->exists();
    if (self != nullptr)
        self->release();
    if (alive && getOpenCount() == 0)
        clearCachedPointers();
    // A pass goes on up even when a later background handled the message; an error or an
    // exit to top is kept.
    if (passed && (GoesOn(status) || status == kQKExecutionStatusNormal))
        status = kQKExecutionStatusPass;
    return status;
}

uint32_t QKCard::handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) {
    if (getOpenCount() == 0)
        purgeEntries();
    uint32_t status = handleSelf(kind, name, parameters);
    if (pass_up != nullptr && GoesOn(status))
        status = handleBackgrounds(kind, name, parameters, pass_up, status);
    QKObject *parent = getParent();
    if (pass_up != nullptr && parent != nullptr && GoesOn(status)) {
        uint32_t up = parent->handle(kind, name, parameters, this);
        status = status == kQKExecutionStatusPass && up == kQKExecutionStatusNotHandled ? status : up;
    }
    if (status == kQKExecutionStatusError && QKerrorobject == nullptr)
        QKerrorobject = this;
    return status;
}

// ---------------------------------------------------------------------------------------
// Card change messages.

static uint32_t OpenGroupMessages(QKGroup *group, bool pre) {
    uint32_t status = group->conditionalMessage(pre ? kQKHandlesPreOpenControl : kQKHandlesOpenControl,
                                                pre ? QKN_preOpenControl : QKN_openControl);
    if (status == kQKExecutionStatusError)
        return status;
    return group->sendOpenControl(pre) ? kQKExecutionStatusNormal : kQKExecutionStatusError;
}

static uint32_t CloseGroupMessages(QKGroup *group) {
    if (!group->sendCloseControl())
        return kQKExecutionStatusError;
    return group->conditionalMessage(kQKHandlesCloseControl, QKN_closeControl);
}

bool QKCard::sendGroupMessages(bool backgrounds, bool opening, bool pre, QKCard *other) {
    bool (*pick)(const QKObject *) = backgrounds ? IsBackground : IsPlainGroup;
    QKObjectSnapshot groups;
    SnapshotGroups(m_objects, pick, !opening && !backgrounds, groups);
    QKObjectHandle *self = getHandle();
    bool ok = true;
    for (uint32_t i = 0; ok && i < groups.getCount(); i++) {
        if (self == nullptr || !self->exists())
            break;
        QKGroup *group = StillOnCard(this, groups, i, pick);
        if (group == nullptr || (other != nullptr && other->hasControlId(group->getId())))
            continue;
        uint32_t status = kQKExecutionStatusNormal;
        if (opening && backgrounds)
            status = messageWithNumber(pre ? QKN_preOpenBackground : QKN_openBackground, int32_t(group->getId()));
        if (status != kQKExecutionStatusError && opening && groups.get(i) != nullptr)
            status = OpenGroupMessages(group, pre);
        if (!opening) {
            status = CloseGroupMessages(group);
            if (status != kQKExecutionStatusError && backgrounds && self->exists())
                status = messageWithNumber(QKN_closeBackground, int32_t(group->getId()));
        }
        ok = status != kQKExecutionStatusError;
    }
    if (self != nullptr)
        self->release();
    return ok;
}

bool QKCard::openBackgrounds(bool pre, QKCard *previous) {
    return sendGroupMessages(true, true, pre, previous);
}

bool QKCard::openGroups(bool pre) {
    return sendGroupMessages(false, true, pre, nullptr);
}

bool QKCard::closeBackgrounds(QKCard *next) {
    return sendGroupMessages(true, false, false, next);
}

bool QKCard::closeGroups() {
    return sendGroupMessages(false, false, false, nullptr);
}

// ---------------------------------------------------------------------------------------
// Drawing.

// The engine's default background colour: the display's light grey (its system colour).
static QKColor DefaultBackground(QKDrawingContext &ctx) {
    return ctx.getBackgroundColor();
}

// One layer of the background: a solid colour, or a tiled pattern at its origin. A pattern
// the pattern list does not hold paints nothing.
struct BackgroundFill {
    bool is_color;
    QKColor color;
    QKPattern *pattern;
    int16_t x, y;

    bool opaque() const { return is_color || pattern != nullptr; }
    void paint(QKDrawingContext &ctx, const QKRectangle &dirty) const {
        if (is_color) {
            ctx.setForeground(color);
            ctx.setFillStyle(kQKFillSolid, nullptr, 0, 0);
        } else if (pattern != nullptr)
            ctx.setFillStyle(kQKFillTiled, pattern, x, y);
        else
            return;
        ctx.fillRect(dirty, false);
        ctx.setFillStyle(kQKFillSolid, nullptr, 0, 0);
    }
};

static BackgroundFill LookupBackground(QKObject *object, QKDrawingContext &ctx, bool menu_rule) {
    BackgroundFill fill = {false, {0, 0, 0, 0, 0}, nullptr, 0, 0};
    fill.is_color = object->lookupColor(kQKColorSlotBack, false, menu_rule, fill.color, fill.pattern, fill.x, fill.y,
                                        &ctx, object);
    return fill;
}

void QKCard::drawBackground(QKDrawingContext &ctx, const QKRectangle &dirty) {
    QKStack *stack = getStack();
    uint32_t mode = stack != nullptr ? stack->getMode() : 0;
    // Option and combo-box menus of the Windows 95 look have the raised look's white face.
    bool menu_rule = QKlookandfeel == 5 && (mode == 9 || mode == 11);
    BackgroundFill card = LookupBackground(this, ctx, menu_rule);
    if (!card.is_color && !card.opaque() && stack != nullptr) {
        BackgroundFill below = LookupBackground(stack, ctx, menu_rule);
        if (!below.is_color && !below.opaque()) {
            ctx.setForeground(ctx.getBlack());
            ctx.fillRect(dirty, false);
        }
        below.paint(ctx, dirty);
    }
    card.paint(ctx, dirty);
}

static const QKColor kFrameGrey = {0xFF707070u, 0x7070, 0x7070, 0x7070, 0};

void QKCard::drawCardBorder(QKDrawingContext &ctx, const QKRectangle &dirty) {
    QKStack *stack = getStack();
    uint32_t mode = stack != nullptr ? stack->getMode() : 0;
    uint16_t width = getBorderWidth();
    QKTheme *theme = QKThemeGet();
    if ((QKlookandfeel == 4 || (theme != nullptr && theme->getLookAndFeel() == 4)) && mode >= 7 && mode <= 10)
        width = 3;
    const QKRectangle &rect = getRect();
    if (!getFlag(kQKCardFlagShowBorder) || ctx.getType() == kQKDrawingContextPrinting ||
        QKRectangleContainsRectangle(dirty, QKRectangleInset(rect, int16_t(width))))
        return;
    ctx.save();
    ctx.clipToRect(dirty);
    if (getFlag(kQKCardFlagThreeD))
        draw3DBorder(ctx, rect, 0, width);
    else if (width == 3) {
        int16_t w = int16_t(rect.width), h = int16_t(rect.height);
        drawBorder(ctx, QKRectangle{rect.x, rect.y, uint16_t(w - 1), uint16_t(h - 1)}, 3);
        QKPoint top[3] = {{1, int16_t(h - 3)}, {1, 1}, {int16_t(w - 3), 1}};
        QKPoint inner[3] = {{2, int16_t(h - 3)}, {int16_t(w - 3), int16_t(h - 3)}, {int16_t(w - 3), 2}};
        QKPoint outer[3] = {{2, int16_t(h - 1)}, {int16_t(w - 1), int16_t(h - 1)}, {int16_t(w - 1), 2}};
        ctx.setForeground(ctx.getWhite());
        ctx.drawLines(top, 3, false);
        ctx.setForeground(ctx.getGray());
        ctx.drawLines(inner, 3, false);
        ctx.setForeground(kFrameGrey);
        ctx.drawLines(outer, 3, false);
    } else
        drawBorder(ctx, rect, width);
    ctx.restore();
}

void QKCard::setRubberBand(bool on, const QKRectangle &rect) {
    setState(on, kQKCardStateRubberBand);
    m_rubber_band = rect;
}

void QKCard::draw(QKDrawingContext &ctx, const QKRectangle &dirty) {
    // A button's menu takes the theme's menu background, and then neither the card's own
    // background nor its border; a metal window may take the theme's window background.
    QKTheme *theme = QKThemeGet();
    QKStack *stack = getStack();
    bool themed = theme != nullptr && stack != nullptr && (stack->menuFlags & 1) != 0 &&
                  theme->drawMenuBackground(ctx, getRect(), getRect(), false);
    if (!themed && !(theme != nullptr && stack != nullptr && stack->getFlag(kQKStackFlagDecorations) &&
                     (stack->decorations & 0x40) != 0 && theme->drawMetalBackground(ctx, dirty, getRect(), 0)))
        drawBackground(ctx, dirty);
    QKObjectRef *entry = m_objects;
    if (entry != nullptr) {
        do {
            QKControl *control = entry->getObject();
            if (control != nullptr)
                control->drawIfVisible(ctx, dirty);
            entry = entry->nextRef();
        } while (entry != m_objects);
    }
    ctx.setOpacity(255);
    ctx.setInk(kQKInkSrcCopy);
    if (!themed)
        drawCardBorder(ctx, dirty);
    if ((getState() & kQKCardStateRubberBand) == kQKCardStateRubberBand) {
        ctx.setLineAttributes(0, kQKLineOnOffDash, 0, 0);
        ctx.setForeground(ctx.getBlack());
        ctx.setBackground(ctx.getWhite());
        ctx.setDashes(0, QKdashes, QKdashcount);
        ctx.drawRect(m_rubber_band, true);
        ctx.setLineAttributes(0, kQKLineSolid, 0, 0);
        ctx.setBackground(DefaultBackground(ctx));
    }
}
