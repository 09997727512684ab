// The group table and the group's overrides of the object's property setters (see
// group.h). The table's parent is the control table, whose parent is the object table, so
// the object and control records answer for groups too.
//
// The rows' accessors are local functions over the target (a QKObjectPartRef); those marked
// per card read the part id of the target as the card the script named. "Redraw" is the
// control's whole-control redraw, which does nothing while the group is closed.
#include "stacks/group.h"

#include "controls/button.h"
#include "controls/scrollbar.h"
#include "objects/object_property_adapters.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/stack.h"
#include "util/cstring.h"

#include <iterator>

// A nested group, or a group of a stack editing a background, cannot become a background
// or shared (721); a shared group on no card or on several cannot stop being shared (722).
constexpr uint16_t kQKExecErrorGroupCantBeBackground = 721;
constexpr uint16_t kQKExecErrorGroupStaysShared = 722;
constexpr int16_t kQKGroupDefaultMargin = 4;

static void SetButtonHilite(QKControl *control, uint32_t card_id, bool hilite) {
    if (QKButton *button = QKButtonFrom(control))
        button->setHiliteAndRedraw(card_id, hilite ? 1 : 0);
}
// HiliteButtonsWhere sets hilites through this pointer, so another function can be put in its
// place. The default leaves a control alone when QKButtonFrom gives null for it.
void (*QKGroupSetButtonHiliteHook)(QKControl *button, uint32_t card_id, bool hilite) = SetButtonHilite;

namespace {

constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kInt16 = kQKPropertyTypeInt16;
constexpr uint32_t kInt32 = kQKPropertyTypeInt32;
constexpr uint32_t kUInt16 = kQKPropertyTypeUInt16;
constexpr uint32_t kString = kQKPropertyTypeString;
constexpr uint32_t kData = 12;
constexpr uint32_t kRect = 14;
constexpr uint32_t kPoint = 15;
constexpr uint32_t kOptionalRect = 30;
constexpr uint32_t kStringList = 35;
constexpr uint32_t kIntegerList = 36;

// The cast is not checked, so the rows of this table may be used only with a target whose object
// is a group.
QKGroup *Target(void *target) {
    return static_cast<QKGroup *>(static_cast<QKObjectPartRef *>(target)->object);
}
// For the rows marked per card this is a card id, and 0 means that the script named no card.
uint32_t PartOf(void *target) {
    return static_cast<QKObjectPartRef *>(target)->part_id;
}

bool SameRect(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}


bool IsButton(const QKControl *control) {
    return control->getType() == kQKObjectTypeButton;
}

// ---------------------------------------------------------------------------------------
// Flags.

template <uint32_t FLAG> void GetFlag(QKExecutionContext &, void *target, bool &r_value) {
    r_value = Target(target)->getFlag(FLAG);
}
// The redraw depends on the answer of changeFlags, so setting a flag to the value it already has
// draws nothing.
template <uint32_t FLAG> void SetFlagAndRedraw(QKExecutionContext &, void *target, bool value) {
    QKGroup *group = Target(target);
    if (group->changeFlags(value, FLAG))
        group->redrawAll();
}
// The flags stored negated.
template <uint32_t FLAG> void GetClearFlag(QKExecutionContext &, void *target, bool &r_value) {
    r_value = !Target(target)->getFlag(FLAG);
}

// The property reads true whatever was set, and its setter takes any value without effect or
// error.
void GetShowPict(QKExecutionContext &, void *, bool &r_value) {
    r_value = true;
}
void SetShowPict(QKExecutionContext &, void *, bool) {}

// The card a per-card property names: the target's part, else the stack's current card.
QKCard *CardOf(void *target) {
    // The result can be null, for one when the group has no stack. radioClicked takes a null card
    // as none given and looks for the current card itself.
    QKGroup *group = Target(target);
    QKStack *stack = group->getStack();
    if (stack == nullptr)
        return nullptr;
    uint32_t id = PartOf(target);
    return id != 0 ? stack->getCardById(id) : stack->getCurrentCard();
}

// Radio behaviour brings tab-group behaviour with it; turning it off leaves that alone. The
// focused and the mouse child's families are settled again on the target's card.
void SetRadioBehavior(QKExecutionContext &, void *target, bool value) {
    QKGroup *group = Target(target);
    // The answer is kept until the end, so that the redraw comes after both families are settled
    // and shows their final hilites.
    bool changed = group->changeFlags(value, kQKGroupFlagRadioBehavior);
    if (value)
        group->setFlag(true, kQKGroupFlagTabGroupBehavior);
    QKCard *card = CardOf(target);
    // With the behaviour just turned off both calls return at their first test. With it on, a
    // hilited radio button that has the focus or the pointer turns its siblings off; a null child
    // is ignored.
    group->radioClicked(card, group->getFocusedChild());
    group->radioClicked(card, group->getMouseChild());
    if (changed)
        group->redrawAll();
}

void SetShowName(QKExecutionContext &, void *target, bool value) {
    QKGroup *group = Target(target);
    // An unchanged flag leaves the bounds alone. After a change the layer is marked and the bounds
    // are computed anew, in place of the plain redraw that other flags get.
    if (!group->changeFlags(value, kQKGroupFlagShowName))
        return;
    group->setLayerChanged();
    group->computeBounds(false);
}

// The flag is the negative of the property, so true clears it. It has a say in how later presses
// are routed, through actsAsWhole, and not in the look of the group, so no redraw follows.
void SetSelectGroupedControls(QKExecutionContext &, void *target, bool value) {
    Target(target)->setFlag(!value, kQKGroupFlagNotSelectGrouped);
}

// ---------------------------------------------------------------------------------------
// The hilited button: child buttons only, counted from 1; the hilite is per card.

bool ButtonHilited(QKGroup *group, QKControl *button, uint32_t card_id) {
    // The same rule as in QKGroup::getHilitedButton: the child under a press in progress does not
    // count as hilited.
    if (button == group->getMouseChild() && group->isMousePressed())
        return false;
    return QKbuttonhooks->getHilite(button, card_id);
}

// The first hilited child button and its position among the child buttons.
QKControl *FirstHilitedButton(QKGroup *group, uint32_t card_id, int32_t &r_position) {
    QKControl *found = nullptr;
    int32_t position = 0;
    r_position = 0;
    QKGroupEachChild(group->getChildren(), [&](QKControl *child) {
        if (!IsButton(child))
            return true;
        // Counted before the hilite is tested, and for buttons only. With a field, a button and a
        // hilited button as children the position is 2, not 3. When no button is hilited the
        // position stays 0 and the result is null.
        position++;
        if (!ButtonHilited(group, child, card_id))
            return true;
        found = child;
        r_position = position;
        // False ends the walk over the children, so later hilited buttons are not looked at; true
        // in the cases above goes on.
        return false;
    });
    return found;
}

// Every child button is hilited exactly when the test holds for it (given its position).
template <typename F> void HiliteButtonsWhere(QKGroup *group, uint32_t card_id, F hilite) {
    // Each child button is set in one pass, on or off, so the old hilite needs no separate
    // clearing. The group's radio behaviour is not asked for: a group without it is treated alike.
    int32_t position = 0;
    QKGroupEachChild(group->getChildren(), [&](QKControl *child) {
        if (IsButton(child))
            QKGroupSetButtonHiliteHook(child, card_id, hilite(child, ++position));
        return true;
    });
}

void GetHilitedButton(QKExecutionContext &, void *target, int32_t &r_position) {
    FirstHilitedButton(Target(target), PartOf(target), r_position);
}
// With three child buttons the value 2 gives off, on, off. A value that is no button's position,
// such as 0 or 4, matches none and turns all three off.
void SetHilitedButton(QKExecutionContext &, void *target, int32_t value) {
    HiliteButtonsWhere(Target(target), PartOf(target), [&](QKControl *, int32_t position) { return position == value; });
}
void GetHilitedButtonId(QKExecutionContext &, void *target, int32_t &r_id) {
    QKControl *button = Target(target)->getHilitedButton(CardOf(target));
    // Here 0 says that no button is hilited, or that the one hilited is being pressed.
    r_id = button != nullptr ? int32_t(button->getId()) : 0;
}
void SetHilitedButtonId(QKExecutionContext &, void *target, int32_t value) {
    // The value is compared as an unsigned id, so -1 is looked for as 4294967295. An id that
    // belongs to no child button turns all of them off.
    HiliteButtonsWhere(Target(target), PartOf(target),
                       [&](QKControl *button, int32_t) { return button->getId() == uint32_t(value); });
}
void GetHilitedButtonName(QKExecutionContext &, void *target, QKStringRef &r_name) {
    QKControl *button = Target(target)->getHilitedButton(CardOf(target));
    // The empty string is retained as well, so the caller owns a reference in both cases and can
    // release the result without telling them apart.
    r_name = QKValueRetain(button != nullptr ? QKNameGetString(button->getName()) : kQKEmptyString);
}
void SetHilitedButtonName(QKExecutionContext &, void *target, QKStringRef value) {
    // Case is ignored and a match does not end the walk: with buttons named Yes, yes and No, the
    // value YES hilites the first two and turns the third off.
    HiliteButtonsWhere(Target(target), PartOf(target), [&](QKControl *button, int32_t) {
        return QKStringIsEqualTo(QKNameGetString(button->getName()), value, kQKStringOptionCaseless);
    });
}

// ---------------------------------------------------------------------------------------
// The label.

void GetLabel(QKExecutionContext &, void *target, QKStringRef &r_label) {
    // A group that has no label string reads as an empty one, retained for the caller like a real
    // label.
    QKStringRef label = Target(target)->getLabel();
    r_label = QKValueRetain(label != nullptr ? label : kQKEmptyString);
}
void SetLabel(QKExecutionContext &, void *target, QKStringRef label) {
    Target(target)->setLabel(label);
}
void GetUnicodeLabel(QKExecutionContext &ctx, void *target, QKDataRef &r_bytes) {
    // A missing label is encoded as the empty string, so it is no error. Only a failed encoding
    // sets the error status.
    QKStringRef label = Target(target)->getLabel();
    if (!QKStringEncode(label != nullptr ? label : kQKEmptyString, kQKStringEncodingUTF16, false, r_bytes))
        ctx.status = kQKExecutionStatusError;
}
// As the label: the label is marked present, so that it is saved, and redrawn.
void SetUnicodeLabel(QKExecutionContext &ctx, void *target, QKDataRef bytes) {
    QKStringRef label = nullptr;
    // When the bytes cannot be decoded the setter ends here and the old label stays.
    if (!QKStringDecode(bytes, kQKStringEncodingUTF16, false, label)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    Target(target)->setLabel(label);
    // setLabel has retained the string for the group, so the reference that came from the decoding
    // is given up here.
    QKValueRelease(label);
}

// ---------------------------------------------------------------------------------------
// Scrolling.

void GetHScroll(QKExecutionContext &, void *target, int32_t &r_value) {
    r_value = Target(target)->getHScroll();
}
void GetVScroll(QKExecutionContext &, void *target, int32_t &r_value) {
    r_value = Target(target)->getVScroll();
}
void SetHScroll(QKExecutionContext &ctx, void *target, int32_t value) {
    QKGroup *group = Target(target);
    // The origin is normalised only after a scroll that was taken and left no failure in the
    // status. The status needs its own test, as it is reported apart from the answer.
    if (group->setHScroll(ctx, value, group->getHScroll()) && !QKExecutionStatusIsFailure(ctx.status))
        group->normalizeScrollOrigin();
}
void SetVScroll(QKExecutionContext &ctx, void *target, int32_t value) {
    QKGroup *group = Target(target);
    if (group->setVScroll(ctx, value, group->getVScroll()) && !QKExecutionStatusIsFailure(ctx.status))
        group->normalizeScrollOrigin();
}

// Turning an unbounded axis back to bounded scrolls by 0, which clamps the offset.
template <bool HORIZONTAL> void SetUnbounded(QKExecutionContext &, void *target, bool value) {
    QKGroup *group = Target(target);
    if (!group->changeFlags(value, HORIZONTAL ? kQKGroupFlagUnboundedHScroll : kQKGroupFlagUnboundedVScroll))
        return;
    // Only an open group is scrolled at once. For a closed one just the flag changes, and the
    // offset stays as it is.
    if (group->getOpenCount() != 0 && !value) {
        if (HORIZONTAL)
            group->hScroll(0, true);
        else
            group->vScroll(0, true);
    }
    group->redrawAll();
}

template <bool HORIZONTAL> void SetScrollbar(QKExecutionContext &, void *target, bool value) {
    QKGroup *group = Target(target);
    if (!group->setScrollbarFlag(HORIZONTAL, value))
        return;
    // By now setScrollbarFlag has laid the bars out. The origin is normalised after that and
    // before the redraw, so that the group is drawn once, in its final state.
    group->normalizeScrollOrigin();
    group->redrawAll();
}

void GetScrollbarWidth(QKExecutionContext &, void *target, uint32_t &r_width) {
    r_width = Target(target)->getScrollbarWidth();
}
void SetScrollbarWidth(QKExecutionContext &, void *target, uint32_t value) {
    QKGroup *group = Target(target);
    if (group->getScrollbarWidth() == value)
        return;
    // The row is declared as 16 bits wide while the parameter has 32; for values up to 65535 the
    // cast drops nothing. The geometry has to follow the new width before the redraw.
    group->setScrollbarWidth(uint16_t(value));
    group->setScrollbarGeometry();
    group->redrawAll();
}

// ---------------------------------------------------------------------------------------
// The content rectangle.

void GetFormattedLeft(QKExecutionContext &, void *target, int32_t &r_value) {
    // This and the other formatted rows read the content rectangle, not the group's own, and the
    // table gives them no setter. A script moves these edges through the bounding rectangle
    // instead.
    r_value = Target(target)->getContentRect().x;
}
void GetFormattedTop(QKExecutionContext &, void *target, int32_t &r_value) {
    r_value = Target(target)->getContentRect().y;
}
void GetFormattedWidth(QKExecutionContext &, void *target, uint32_t &r_value) {
    r_value = Target(target)->getContentRect().width;
}
void GetFormattedHeight(QKExecutionContext &, void *target, uint32_t &r_value) {
    r_value = Target(target)->getContentRect().height;
}
void GetFormattedRect(QKExecutionContext &, void *target, QKRectangle &r_rect) {
    r_rect = Target(target)->getContentRect();
}

// Empty unless the bounding rectangle is locked.
void GetBoundingRect(QKExecutionContext &, void *target, QKRectangle *&x_rect) {
    // The caller passes a pointer to room for a rectangle. A value is given by writing through
    // that pointer, and the lack of one by setting the pointer itself to null, so the two cases
    // must not be mixed.
    QKGroup *group = Target(target);
    if (group->getFlag(kQKGroupFlagBoundingRect))
        *x_rect = group->getContentRect();
    else
        x_rect = nullptr;
}
void SetBoundingRect(QKExecutionContext &, void *target, QKRectangle *rect) {
    QKGroup *group = Target(target);
    // No rectangle means unlocked: the flag goes first, so that computeBounds works with an
    // unlocked group, and the redraw follows only if the bounds changed.
    if (rect == nullptr) {
        group->setFlag(false, kQKGroupFlagBoundingRect);
        if (group->computeBounds(false))
            group->redrawAll();
        return;
    }
    // Locking to the rectangle the content already has changes nothing on screen, so only the flag
    // is set then. Otherwise the content is replaced and the bars are reset before the redraw.
    bool differs = !SameRect(*rect, group->getContentRect());
    if (differs) {
        group->setContentRect(*rect);
        group->resetScrollbars(false);
    }
    group->setFlag(true, kQKGroupFlagBoundingRect);
    if (differs)
        group->redrawAll();
}

void GetBackSize(QKExecutionContext &, void *target, QKPoint &r_size) {
    const QKRectangle &r = Target(target)->getRect();
    r_size = {int16_t(r.width), int16_t(r.height)};
}
void SetBackSize(QKExecutionContext &, void *target, QKPoint size) {
    QKGroup *group = Target(target);
    // Two copies are made because layerChangeRect needs the rectangle from before the change. The
    // left and top stay, and only the size is replaced. The call by qualified name goes straight
    // to the object's setRect, past any override.
    QKRectangle old = group->getRect(), r = old;
    r.width = uint16_t(size.x), r.height = uint16_t(size.y);
    group->QKObject::setRect(r);
    group->layerChangeRect(old, false);
}

// ---------------------------------------------------------------------------------------
// Background and shared behaviour.

void SetBackgroundBehavior(QKExecutionContext &ctx, void *target, bool value) {
    QKGroup *group = Target(target);
    // The flag is stored negated and set at once. If the group turns out to be blocked it is put
    // back to not a background, and the shared flag is left untouched.
    group->setFlag(!value, kQKGroupFlagNotBackground);
    if (!value)
        return;
    if (group->isBlockedFromBackground()) {
        group->setFlag(true, kQKGroupFlagNotBackground);
        ctx.legacyThrow(kQKExecErrorGroupCantBeBackground);
        return;
    }
    // A background is shared too, so one flag brings the other. The reverse does not hold: giving
    // up the background above returns early and leaves the shared flag as it was.
    group->setFlag(true, kQKGroupFlagSharedBehavior);
}

void GetSharedBehavior(QKExecutionContext &, void *target, bool &r_value) {
    QKGroup *group = Target(target);
    QKObject *parent = group->getParent();
    // The stored flag alone does not decide: a group whose parent is something other than a card,
    // such as another group, reads as not shared even with the flag set. Without a parent the flag
    // is the answer.
    r_value = group->getFlag(kQKGroupFlagSharedBehavior) &&
              (parent == nullptr || parent->getType() == kQKObjectTypeCard);
}

void SetSharedBehavior(QKExecutionContext &ctx, void *target, bool value) {
    QKGroup *group = Target(target);
    group->setFlag(value, kQKGroupFlagSharedBehavior);
    if (value) {
        // The flag was set before this test, so a refused request has to take it back before the
        // error is raised.
        if (group->isBlockedFromBackground()) {
            group->setFlag(false, kQKGroupFlagSharedBehavior);
            ctx.legacyThrow(kQKExecErrorGroupCantBeBackground);
        }
        return;
    }
    // A limit of 2 is enough to tell the cases apart: no card gives 0, one gives 1, and several
    // give 2. Just 1 lets the group stop being shared; 0 and 2 put the flag back and raise the
    // error.
    if (group->countCardsHolding(2) != 1) {
        group->setFlag(true, kQKGroupFlagSharedBehavior);
        ctx.legacyThrow(kQKExecErrorGroupStaysShared);
    }
}

// ---------------------------------------------------------------------------------------
// The card and child lists.

// The cards of the group's stack that hold the group, in card order; each gives the
// callback its card. False when the callback fails.
template <typename F> bool EachCardHolding(QKGroup *group, F body) {
    QKStack *stack = group->getStack();
    QKCard *first = stack != nullptr ? stack->getCardRing() : nullptr;
    QKCard *card = first;
    // No stack or no cards means no calls and still success, so a caller that counts ends with 0
    // and not with an error.
    if (card == nullptr)
        return true;
    do {
        if (card->hasControlId(group->getId()) && !body(card))
            return false;
        card = static_cast<QKCard *>(card->next());
    } while (card != first);
    return true;
}

void GetCardNames(QKExecutionContext &ctx, void *target, uint32_t &r_count, QKStringRef *&r_names) {
    QKGroup *group = Target(target);
    // Two walks: the first counts the cards so that the array can be made in one piece, the second
    // fills it. The comma in the callback raises the count and then answers true, which keeps the
    // walk going.
    uint32_t count = 0;
    EachCardHolding(group, [&](QKCard *) { return ++count, true; });
    // The results are set to an empty list before anything can fail, so a return below leaves the
    // caller a count of 0 and a null array.
    r_count = 0;
    r_names = nullptr;
    if (count == 0)
        return;
    QKStringRef *names = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKStringRef), names)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t made = 0;
    bool ok = EachCardHolding(group, [&](QKCard *card) {
        // The test against the count keeps the second walk inside the array. The index moves on
        // before the name is fetched, so if the second of three cards fails, r_count is 2 and the
        // array goes to the caller along with the error status.
        return made < count && card->getShortNameProperty(ctx, names[made++]);
    });
    r_count = made;
    r_names = names;
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}

void GetCardIds(QKExecutionContext &ctx, void *target, uint32_t &r_count, int32_t *&r_ids) {
    QKGroup *group = Target(target);
    uint32_t count = 0;
    EachCardHolding(group, [&](QKCard *) { return ++count, true; });
    r_count = 0;
    r_ids = nullptr;
    if (count == 0)
        return;
    // The same two walks as for the names. Reading an id has no failure to report, so the result
    // of the second walk is not looked at.
    int32_t *ids = nullptr;
    if (!QKMemoryNewArray(count, sizeof(int32_t), ids)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t made = 0;
    EachCardHolding(group, [&](QKCard *card) { return made < count ? (ids[made++] = int32_t(card->getId()), true) : false; });
    r_count = made;
    r_ids = ids;
}

// One line a child: its id or short name; with recursion a nested group's own lines follow
// it. False when a name cannot be had or an append fails.
bool AppendChildLines(QKExecutionContext &ctx, QKGroup *group, bool names, bool recursive, QKStringRef text) {
    return QKGroupEachChild(group->getChildren(), [&](QKControl *child) {
        // An empty text means that this is the first line and takes no line break before it. The
        // test also works in nested groups, because all levels append to the same string. With
        // children 5, a group 7 that holds 8, and 9, the lines are 5, 7, 8, 9 with recursion and
        // 5, 7, 9 without.
        bool first = QKStringIsEmpty(text);
        if (names) {
            QKStringRef name = nullptr;
            if (!child->getShortNameProperty(ctx, name))
                return false;
            bool ok = QKStringAppendFormat(text, first ? "%@" : "\n%@", name);
            // Released before the result is looked at, so that the failing and the good path both
            // give the name back.
            QKValueRelease(name);
            if (!ok)
                return false;
        } else if (!QKStringAppendFormat(text, first ? "%d" : "\n%d", int32_t(child->getId()))) {
            return false;
        }
        if (recursive && child->getType() == kQKObjectTypeGroup)
            return AppendChildLines(ctx, static_cast<QKGroup *>(child), names, true, text);
        return true;
    });
}

template <bool NAMES, bool RECURSIVE> void GetChildList(QKExecutionContext &ctx, void *target, QKStringRef &r_text) {
    // The list grows in a mutable string that becomes the caller's result at the end. If a step
    // fails, the string is released, provided it was made at all, and the caller gets a retained
    // empty string along with the error status. Part of a list is thus not handed out.
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text) || !AppendChildLines(ctx, Target(target), NAMES, RECURSIVE, text) ||
        !QKStringCopyAndRelease(text, r_text)) {
        if (text != nullptr)
            QKValueRelease(text);
        r_text = QKValueRetain(kQKEmptyString);
        ctx.status = kQKExecutionStatusError;
    }
}

// ---------------------------------------------------------------------------------------
// Update locks and clipping.

template <uint8_t BIT> void GetGroupBit(QKExecutionContext &, void *target, bool &r_value) {
    r_value = (Target(target)->getGroupBits() & BIT) != 0;
}
void SetLockUpdates(QKExecutionContext &, void *target, bool value) {
    QKGroup *group = Target(target);
    group->setGroupBits(value, kQKGroupBitLockUpdates);
    // Turning the lock on computes nothing. Turning it off computes the bounds at once, so that
    // what changed under the lock takes effect.
    if (!value)
        group->computeBounds(true);
}
void SetClipsToRect(QKExecutionContext &, void *target, bool value) {
    QKGroup *group = Target(target);
    group->setGroupBits(value, kQKGroupBitClipsToRect);
    // The bounds are computed for either value, without a test whether the bit really changed.
    group->computeBounds(true);
}

// ---------------------------------------------------------------------------------------
// The table, in record order.

#define QK_ACC(F) reinterpret_cast<QKPropertyAccessor>(&F)
// For the plain flags whose setter has just a redraw to do. A flag with further effects, such as
// radio behaviour or the scrollbars, needs a row of its own with its own setter.
#define QK_FLAG(ID, FLAG) QKObjectRow(ID, kBool, nullptr, QK_ACC(GetFlag<FLAG>), QK_ACC(SetFlagAndRedraw<FLAG>))

// The accessors have different parameters but are stored under one function type, so the compiler
// cannot check them against the type named in the row. Whoever changes one must keep the other in
// step. The child list rows put their accessor in a second pair of parentheses, because the
// preprocessor would otherwise split the argument at the comma between the template arguments.
const QKPropertyInfo kRows[] = {
    QK_FLAG(kQKPropertyCantdelete, kQKGroupFlagCantDelete),
    QK_FLAG(kQKPropertyDontsearch, kQKGroupFlagDontSearch),
    QKObjectRow(kQKPropertyShowpict, kBool, nullptr, QK_ACC(GetShowPict), QK_ACC(SetShowPict)),
    QKObjectRow(kQKPropertyRadiobehavior, kBool, nullptr, QK_ACC(GetFlag<kQKGroupFlagRadioBehavior>),
                QK_ACC(SetRadioBehavior)),
    QK_FLAG(kQKPropertyTabgroupbehavior, kQKGroupFlagTabGroupBehavior),
    QKObjectRow(kQKPropertyHilitedbutton, kInt32, nullptr, QK_ACC(GetHilitedButton), QK_ACC(SetHilitedButton)),
    QKObjectRow(kQKPropertyHilitedbuttonid, kInt32, nullptr, QK_ACC(GetHilitedButtonId), QK_ACC(SetHilitedButtonId)),
    QKObjectRow(kQKPropertyHilitedbuttonname, kString, nullptr, QK_ACC(GetHilitedButtonName),
                QK_ACC(SetHilitedButtonName)),
    QKObjectRow(kQKPropertyShowname, kBool, nullptr, QK_ACC(GetFlag<kQKGroupFlagShowName>), QK_ACC(SetShowName)),
    QKObjectRow(kQKPropertyLabel, kString, nullptr, QK_ACC(GetLabel), QK_ACC(SetLabel)),
    QKObjectRow(kQKPropertyUnicodelabel, kData, nullptr, QK_ACC(GetUnicodeLabel), QK_ACC(SetUnicodeLabel)),
    QKObjectRow(kQKPropertyHscroll, kInt32, nullptr, QK_ACC(GetHScroll), QK_ACC(SetHScroll)),
    QKObjectRow(kQKPropertyScroll, kInt32, nullptr, QK_ACC(GetVScroll), QK_ACC(SetVScroll)),
    QKObjectRow(kQKPropertyUnboundedhscroll, kBool, nullptr, QK_ACC(GetFlag<kQKGroupFlagUnboundedHScroll>),
                QK_ACC(SetUnbounded<true>)),
    QKObjectRow(kQKPropertyUnboundedvscroll, kBool, nullptr, QK_ACC(GetFlag<kQKGroupFlagUnboundedVScroll>),
                QK_ACC(SetUnbounded<false>)),
    QKObjectRow(kQKPropertyHscrollbar, kBool, nullptr, QK_ACC(GetFlag<kQKGroupFlagHScrollbar>),
                QK_ACC(SetScrollbar<true>)),
    QKObjectRow(kQKPropertyVscrollbar, kBool, nullptr, QK_ACC(GetFlag<kQKGroupFlagVScrollbar>),
                QK_ACC(SetScrollbar<false>)),
    QKObjectRow(kQKPropertyScrollbarwidth, kUInt16, nullptr, QK_ACC(GetScrollbarWidth), QK_ACC(SetScrollbarWidth)),
    QKObjectRow(kQKPropertyFormattedleft, kInt16, nullptr, QK_ACC(GetFormattedLeft), nullptr),
    QKObjectRow(kQKPropertyFormattedheight, kUInt16, nullptr, QK_ACC(GetFormattedHeight), nullptr),
    QKObjectRow(kQKPropertyFormattedtop, kInt16, nullptr, QK_ACC(GetFormattedTop), nullptr),
    QKObjectRow(kQKPropertyFormattedwidth, kUInt16, nullptr, QK_ACC(GetFormattedWidth), nullptr),
    QKObjectRow(kQKPropertyFormattedrect, kRect, nullptr, QK_ACC(GetFormattedRect), nullptr),
    QKObjectRow(kQKPropertyBackgroundbehavior, kBool, nullptr, QK_ACC(GetClearFlag<kQKGroupFlagNotBackground>),
                QK_ACC(SetBackgroundBehavior)),
    QKObjectRow(kQKPropertySharedbehavior, kBool, nullptr, QK_ACC(GetSharedBehavior), QK_ACC(SetSharedBehavior)),
    QKObjectRow(kQKPropertyBoundingbox, kOptionalRect, nullptr, QK_ACC(GetBoundingRect), QK_ACC(SetBoundingRect)),
    QKObjectRow(kQKPropertyBacksize, kPoint, nullptr, QK_ACC(GetBackSize), QK_ACC(SetBackSize)),
    QKObjectRow(kQKPropertySelectgroupedcontrols, kBool, nullptr, QK_ACC(GetClearFlag<kQKGroupFlagNotSelectGrouped>),
                QK_ACC(SetSelectGroupedControls)),
    QKObjectRow(kQKPropertyCardnames, kStringList, nullptr, QK_ACC(GetCardNames), nullptr),
    QKObjectRow(kQKPropertyCardids, kIntegerList, nullptr, QK_ACC(GetCardIds), nullptr),
    QKObjectRow(kQKPropertyControlids, kString, nullptr, QK_ACC((GetChildList<false, true>)), nullptr),
    QKObjectRow(kQKPropertyControlnames, kString, nullptr, QK_ACC((GetChildList<true, true>)), nullptr),
    QKObjectRow(kQKPropertyChildcontrolids, kString, nullptr, QK_ACC((GetChildList<false, false>)), nullptr),
    QKObjectRow(kQKPropertyChildcontrolnames, kString, nullptr, QK_ACC((GetChildList<true, false>)), nullptr),
    QKObjectRow(kQKPropertyLockupdates, kBool, nullptr, QK_ACC(GetGroupBit<kQKGroupBitLockUpdates>),
                QK_ACC(SetLockUpdates)),
    QKObjectRow(kQKPropertyClipstorect, kBool, nullptr, QK_ACC(GetGroupBit<kQKGroupBitClipsToRect>),
                QK_ACC(SetClipsToRect)),
};
// Adding or removing a row without changing this number stops the build.
static_assert(std::size(kRows) == 36, "the group table's records");

#undef QK_FLAG
#undef QK_ACC

} // namespace

const QKPropertyTable kQKGroupPropertyTable = {&kQKControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const QKPropertyTable *QKGroup::getPropertyTable() const {
    return &kQKGroupPropertyTable;
}

// ---------------------------------------------------------------------------------------
// The group's own helpers of the table.

void QKGroup::setLabel(QKStringRef label) {
    QKStringRef old = m_label;
    // The new string is retained before the old one is released, so setting a label to the very
    // string it already holds does not free it in between. Null is stored as the empty string,
    // which the native test below can then take.
    m_label = QKValueRetain(label != nullptr ? label : kQKEmptyString);
    QKValueReleaseAny(old);
    // The flag marks the label as present, an empty one included. A label that does not fit the
    // native encoding also turns Unicode text on; a later native label does not turn it off again.
    setFlag(true, kQKGroupFlagLabel);
    if (!QKStringCanBeNative(m_label))
        setUnicodeText(true);
    redrawAll();
}

bool QKGroup::setScrollbarFlag(bool horizontal, bool on) {
    uint16_t extent = 0;
    bool changed = false;
    setScrollbarProperty(horizontal ? kQKPropertyHscrollbar : kQKPropertyVscrollbar, on, extent, m_hscrollbar,
                         m_vscrollbar, changed);
    // The layout is done only when the bar really came or went, and the answer lets the caller
    // skip its own steps in the same case.
    if (changed)
        setScrollbarGeometry();
    return changed;
}

bool QKGroup::isBlockedFromBackground() {
    // Only the direct parent matters here, as a group nested at any depth has a group as its
    // parent. A group without a stack is not blocked on the second ground.
    QKObject *parent = getParent();
    if (parent != nullptr && parent->getType() == kQKObjectTypeGroup)
        return true;
    QKStack *stack = getStack();
    return stack != nullptr && stack->hasEditGroup();
}

uint32_t QKGroup::countCardsHolding(uint32_t limit) {
    uint32_t count = 0;
    // The callback fails once the limit is reached, which ends the walk early: with a limit of 2
    // and five cards holding the group it stops at the second and gives 2. The result is thus the
    // exact number only when it is below the limit.
    EachCardHolding(this, [&](QKCard *) { return ++count < limit; });
    return count;
}

// ---------------------------------------------------------------------------------------
// Overrides of the object's property setters.

bool QKGroup::setTextHeightProperty(QKExecutionContext &ctx, uint32_t *height) {
    bool ok = QKObject::setTextHeightProperty(ctx, height);
    // The bars are reset even when the object's setter reports a failure; its answer is just
    // passed on.
    resetScrollbars(false);
    return ok;
}

bool QKGroup::setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size) {
    // The object's setter comes first, so that computeBounds works with the new value. The redraw
    // here is only for changed bounds. The two border setters below keep the same order.
    bool ok = QKObject::setTextSizeProperty(ctx, size);
    if (computeBounds(false))
        redrawAll();
    return ok;
}

bool QKGroup::setShowBorderProperty(QKExecutionContext &ctx, bool value) {
    bool ok = QKControl::setShowBorderProperty(ctx, value);
    if (computeBounds(false))
        redrawAll();
    return ok;
}

bool QKGroup::setBorderWidthProperty(QKExecutionContext &ctx, uint32_t width) {
    bool ok = QKObject::setBorderWidthProperty(ctx, width);
    if (computeBounds(false))
        redrawAll();
    return ok;
}

bool QKGroup::setDisabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    // An unchanged value ends here, before the children are reached, so a child that was enabled
    // or disabled singly keeps its own state.
    if (getFlag(kQKObjectFlagDisabled) == value)
        return true;
    // The lock spans the changes to the group, its children and its bars, so that they appear
    // together. There is no return before the unlock, and a new one would have to unlock first.
    QKScreenLock();
    bool ok = QKObject::setDisabledProperty(ctx, part, value);
    // A nested group passes the value on to its own children by this same method. The children's
    // answers are dropped: the result speaks for the group alone. Children that are observed are
    // also marked as changed.
    QKGroupEachChild(m_children, [&](QKControl *child) {
        child->setDisabledProperty(ctx, part, value);
        if ((child->getBookkeepingA() & kQKBookkeepingObserved) != 0)
            child->markChanged(0);
        return true;
    });
    // The bars are reached through their own pointers and not by the walk over the children, so
    // they take over these flags here. It must come after the group's own setter, since the flags
    // are read from the group.
    const uint32_t taken = kQKObjectFlagThreeD | kQKObjectFlagOpaque | kQKObjectFlagDisabled;
    for (QKScrollbar *bar : {m_hscrollbar, m_vscrollbar})
        if (bar != nullptr) {
            // All three flags are cleared before those the group has are set, so a flag the group
            // lacks does not linger. For a group that is opaque and disabled but not
            // three-dimensional, the bar loses the three-D flag and ends with the other two.
            bar->setFlag(false, taken);
            bar->setFlag(true, getFlags() & taken);
        }
    QKScreenUnlock();
    redrawAll();
    return ok;
}

// The margins flag says whether the record carries margins: only when one is not 4.
static void FollowMargins(QKGroup *group) {
    // All four fields are read, so the setters below must store the new margin before they call
    // this. Margins of 4, 4, 4, 4 clear the flag; a single 5 among them sets it.
    bool all_default = group->leftMargin == kQKGroupDefaultMargin && group->rightMargin == kQKGroupDefaultMargin &&
                       group->topMargin == kQKGroupDefaultMargin && group->bottomMargin == kQKGroupDefaultMargin;
    group->setFlag(!all_default, kQKGroupFlagMargins);
    // The answer is kept because the bars have to be reset to the new bounds before anything is
    // drawn. They are reset even when the bounds stay the same.
    bool changed = group->computeBounds(false);
    group->resetScrollbars(false);
    if (changed)
        group->redrawAll();
}

void QKGroup::setLeftMargin(int16_t margin) {
    QKControl::setLeftMargin(margin);
    FollowMargins(this);
}
void QKGroup::setRightMargin(int16_t margin) {
    QKControl::setRightMargin(margin);
    FollowMargins(this);
}
void QKGroup::setTopMargin(int16_t margin) {
    QKControl::setTopMargin(margin);
    FollowMargins(this);
}
void QKGroup::setBottomMargin(int16_t margin) {
    QKControl::setBottomMargin(margin);
    FollowMargins(this);
}
// The margins are stored in one call and followed up after it, so the flag is judged on the
// complete set and not on a mixture of old and new ones.
void QKGroup::setMargins(bool four, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    QKControl::setMargins(four, left, top, right, bottom);
    FollowMargins(this);
}
