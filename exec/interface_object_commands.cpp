// The Interface module's object commands (see interface_object_commands.h).
//
// What waits for its subsystems:
// - A field's text chunk is deleted through the field's range replacement, a button's
//   through its text.
#include "exec/interface_object_commands.h"

#include "controls/button.h"
#include "controls/graphic.h"
#include "controls/scrollbar.h"
#include "exec/text_module.h"
#include "images/image.h"
#include "images/image_editable.h"
#include "text/field/field.h"
#include "text/field/text_state.h"
#include "objects/audio_clip.h"
#include "objects/video_clip.h"
#include "controls/player.h"
#include "objects/control.h"
#include "objects/engine_utilities.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <new>

namespace {

// Template kinds (QKtemplates[kind - 7]).
enum : uint32_t {
    // The values run without gaps because each one is turned straight into an array index. With
    // the first kind at 7, a stack (18) is slot 11; a new kind needs a slot in QKtemplates as
    // well.
    kTemplateButton = 7,
    kTemplateCard = 8,
    kTemplateField = 9,
    kTemplateGroup = 10,
    kTemplateImage = 11,
    kTemplateGraphic = 12,
    kTemplateEPS = 13,
    kTemplateScrollbar = 14,
    kTemplateAudioClip = 15,
    kTemplateVideoClip = 16,
    kTemplatePlayer = 17,
    kTemplateStack = 18,
};

// The slot is returned by reference, so callers test it and refill it through the same call. The
// subtraction is unsigned: a kind below the first would wrap to a huge index, so callers pass the
// enumerators above and nothing else.
QKObject *&TemplateSlot(uint32_t kind) {
    return QKtemplates[kind - kQKTemplateKindFirst];
}

// A fresh default object of a kind whose class exists; null for the others (and when
// memory runs out).
QKObject *MakeTemplate(uint32_t kind) {
    // Images and EPS objects have no case here and end in the default, so asking for them gives
    // null just as a failed allocation does. Callers can't tell the two apart and treat both as
    // "no template".
    switch (kind) {
    case kTemplateCard: return new (std::nothrow) QKCard;
    case kTemplateGroup: return new (std::nothrow) QKGroup;
    case kTemplateAudioClip: return new (std::nothrow) QKAudioClip;
    case kTemplateVideoClip: return new (std::nothrow) QKVideoClip;
    case kTemplatePlayer: return new (std::nothrow) QKPlayer;
    case kTemplateScrollbar: return new (std::nothrow) QKScrollbar;
    case kTemplateField: return new (std::nothrow) QKField;
    case kTemplateButton: return new (std::nothrow) QKButton;
    case kTemplateGraphic: return new (std::nothrow) QKGraphic;
    case kTemplateStack: {
        QKStack *stack = nullptr;
        // The stack comes from the mode hook instead of a plain new. A false return becomes null,
        // so that callers have a single failure to test for.
        return QKModeCreateStack(stack) ? stack : nullptr;
    }
    default: return nullptr;
    }
}

// The kinds whose slots the two functions below fill and free. Graphic, scrollbar, image and EPS
// are left out, so their slots are neither made nor deleted here. A kind added to this list also
// needs a case in MakeTemplate, or the whole creation fails.
constexpr uint32_t kOwnTemplates[] = {kTemplateCard,  kTemplateGroup,  kTemplateAudioClip, kTemplateField,
                                      kTemplateStack, kTemplateButton, kTemplateVideoClip, kTemplatePlayer};

// The test relies on the type numbers from group to field being one unbroken run of control types.
// Callers cast to QKControl on the strength of it, so a type number added inside that run must
// belong to a QKControl subclass. Null gives false.
bool IsControl(const QKObject *object) {
    return object != nullptr && object->getType() >= kQKObjectTypeGroup && object->getType() <= kQKObjectTypeField;
}
bool IsGroup(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeGroup;
}
bool IsCard(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeCard;
}
bool IsStack(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeStack;
}

// Null covers both an empty slot and a slot whose object is not a control, such as the card or
// stack template.
QKControl *TemplateControl(uint32_t kind) {
    QKObject *object = TemplateSlot(kind);
    return IsControl(object) ? static_cast<QKControl *>(object) : nullptr;
}

// "it" = the object's long id.
void SetItToLongId(QKExecutionContext &ctx, QKObject *object) {
    QKStringRef id = nullptr;
    // When the long id can't be had, "it" keeps the value it had before the command.
    if (object->getNameProperty(kQKNameFormLongId, id))
        ctx.setIt(id);
    QKValueRelease(id);
}

// A control on a card that is not open has the stack as its parent: its long id names the
// card it was put on all the same.
void SetItToLongIdOnCard(QKExecutionContext &ctx, QKControl *control, QKCard *card) {
    QKObject *parent = control->getParent();
    bool on_card = card != nullptr && parent != nullptr && parent->getType() == kQKObjectTypeStack &&
                   card->findEntry(control) != nullptr;
    // The parent is swapped just while the long id is built and is put back right after, so the
    // control's real owner does not change. The findEntry test above keeps a control that is not
    // on this card from being named as if it were.
    if (on_card)
        control->setParent(card);
    SetItToLongId(ctx, control);
    if (on_card)
        control->setParent(parent);
}

// The new object's name, when one is given; false when the set fails.
bool Name(QKExecutionContext &ctx, QKObject *object, QKStringRef name) {
    // A missing name counts as success, so the caller still goes on to set "it" and the object
    // keeps the name it already has.
    if (name == nullptr)
        return true;
    return object->setStringProperty(ctx, 0, kQKPropertyName, false, name);
}

// Marks the statement as failed without an error code; places that have a specific error to report
// call legacyThrow instead.
void Fail(QKExecutionContext &ctx) {
    ctx.status = kQKExecutionStatusError;
}

// The card a control (or card) stands on for a part: the card itself, the part's card, or
// the stack's current one.
QKCard *CardFor(QKObject *object, uint32_t part) {
    if (IsCard(object))
        return static_cast<QKCard *>(object);
    if (object == nullptr)
        return nullptr;
    QKStack *stack = object->getStack();
    if (stack == nullptr)
        return nullptr;
    // A part of 0 means that no card was given. An id that the stack doesn't know falls back to
    // the current card in the same way, so a stale part does not give null. The current card
    // itself may be missing, which is why callers test the result.
    QKCard *card = part != 0 ? stack->lookupCardById(part) : nullptr;
    return card != nullptr ? card : stack->getCurrentCard();
}

// The owner a control is layered in: its group, else its card.
QKObject *LayerOwner(QKControl *control, uint32_t part) {
    // Just a group parent counts as the owner. A control whose parent is the stack, as on a closed
    // card, is resolved to a card through the part.
    QKObject *parent = control->getParent();
    if (IsGroup(parent))
        return parent;
    return CardFor(control, part);
}

// Deletion is scheduled after deleteObject has agreed to it; when it refuses, the stack stays
// where it is.
void DeleteStackNow(QKStack *stack) {
    if (stack->deleteObject())
        stack->scheduleDeletion(false);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Templates.

bool QKInterfaceTemplatesCreate() {
    // Fields order their paragraphs with the Text module's sorter.
    QKFieldSortItemsHook = QKTextSortFieldItems;
    // A slot that is already filled is kept, so a second call just fills gaps. The result is all
    // or nothing: one kind that can't be made destroys every template in the list, also those that
    // were there before the call.
    for (uint32_t kind : kOwnTemplates) {
        if (TemplateSlot(kind) != nullptr)
            continue;
        TemplateSlot(kind) = MakeTemplate(kind);
        if (TemplateSlot(kind) == nullptr) {
            QKInterfaceTemplatesDestroy();
            return false;
        }
    }
    return true;
}

// Each slot is set to null after its delete, so a second call does no harm and the templates can
// be created again afterwards.
void QKInterfaceTemplatesDestroy() {
    for (uint32_t kind : kOwnTemplates) {
        delete TemplateSlot(kind);
        TemplateSlot(kind) = nullptr;
    }
}

// Swaps a template for a fresh default object. A code out of range, an empty slot or a failed
// allocation leaves things as they were, without an error.
void QKInterfaceExecResetTemplate(QKExecutionContext &ctx, uint32_t code) {
    // Indexed by the reset code less the first code, so the order here must match the order of the
    // reset codes, and the range from first to last must span exactly these twelve entries. The
    // kinds stand in alphabetical order, not in the order of the enum.
    static constexpr uint8_t kKinds[] = {
        kTemplateAudioClip, kTemplateButton, kTemplateCard,  kTemplateEPS,       kTemplateField,  kTemplateGraphic,
        kTemplateGroup,     kTemplateImage,  kTemplatePlayer, kTemplateScrollbar, kTemplateStack, kTemplateVideoClip};
    if (code < kQKResetTemplateFirst || code > kQKResetTemplateLast)
        return;
    uint32_t kind = kKinds[code - kQKResetTemplateFirst];
    // A kind without a class has no template to replace; the scrollbar's is made at engine
    // open by its class.
    if (TemplateSlot(kind) == nullptr)
        return;
    // The new object is made before the old one is deleted, so that a shortage of memory leaves
    // the old template in place and not an empty slot. A filled image or EPS slot is also kept,
    // since MakeTemplate has nothing to offer for those kinds.
    QKObject *fresh = MakeTemplate(kind);
    if (fresh == nullptr)
        return;
    delete TemplateSlot(kind);
    TemplateSlot(kind) = fresh;
}

void QKInterfaceExecResetCursors(QKExecutionContext &ctx) {
    if (QKdisplay != nullptr)
        QKdisplay->resetCursors();
}

// ---------------------------------------------------------------------------------------
// Create.

static void CreateStack(QKExecutionContext &ctx, QKStack *owner, QKGroup *group, QKStringRef name, bool invisible) {
    // Both stack creation commands end here. The steps are: copy the template, open the copy, give
    // it either a mainstack or a copy of the group, then name it and set "it". The two callers
    // pass an owner or a group, not both; with a group the owner is ignored.
    QKObject *model = TemplateSlot(kTemplateStack);
    if (!IsStack(model)) {
        Fail(ctx);
        return;
    }
    QKStack *templ = static_cast<QKStack *>(model);
    QKStack *old_default = QKdefaultstack;
    // The copy takes its visibility from the template, so the shared template is hidden for the
    // length of the copy and restored at once, before the result is tested. Otherwise a failed
    // copy would leave later new stacks invisible.
    bool was_visible = templ->getFlag(kQKObjectFlagVisible);
    if (invisible)
        templ->setFlag(false, kQKObjectFlagVisible);
    QKStack *stack = templ->createCopy();
    templ->setFlag(was_visible, kQKObjectFlagVisible);
    if (stack == nullptr) {
        Fail(ctx);
        return;
    }
    // The new stack is the default stack while it opens and receives its mainstack or group. The
    // old one is put back below on the success and the failure path alike, before the name is set.
    QKdefaultstack = stack;
    stack->open();
    bool done = true;
    if (group == nullptr) {
        if (owner != nullptr) {
            // The mainstack is set by name, through the ordinary property. Failing to read the
            // owner's name and failing to set the property both clear done, and the half-made
            // stack is then taken away below.
            QKStringRef owner_name = nullptr;
            done = owner->getNameProperty(kQKNameFormShortName, owner_name) &&
                   stack->setStringProperty(ctx, 0, kQKPropertyMainstack, false, owner_name);
            QKValueRelease(owner_name);
        }
    } else {
        // The new stack takes the size and place of the group's stack. If the group can't be
        // cloned, the result is a stack without it, which is still named and put in "it".
        QKStack *from = group->getStack();
        if (from != nullptr)
            stack->setRect(from->getRect());
        QKControl *copy = group->clone(false, 0, 0);
        if (copy != nullptr) {
            // The copy is given its new parent and its card data is reset before attach puts it in
            // place. The card id passed is that of the source stack's current card, not one of the
            // new stack.
            copy->setParent(stack);
            QKCard *from_card = from != nullptr ? from->getCurrentCard() : nullptr;
            if (from_card != nullptr)
                copy->resetCardData(from_card->getId());
            copy->attach(0, false);
        }
    }
    QKdefaultstack = old_default;
    if (!done) {
        // The failed property set may have left an error status behind. It is put back to normal
        // before the stack is deleted, and then the mainstack error is raised as the one the
        // script sees.
        ctx.status = kQKExecutionStatusNormal;
        DeleteStackNow(stack);
        ctx.legacyThrow(kQKExecErrorCreateMainStack);
        return;
    }
    // The long id is taken after the naming, so that it carries the new name. If the naming fails,
    // the stack stays but "it" is not changed.
    if (Name(ctx, stack, name))
        SetItToLongId(ctx, stack);
}

void QKInterfaceExecCreateStack(QKExecutionContext &ctx, QKStack *owner, QKStringRef name, bool invisible) {
    CreateStack(ctx, owner, nullptr, name, invisible);
}

void QKInterfaceExecCreateStackWithGroup(QKExecutionContext &ctx, QKGroup *group, QKStringRef name, bool invisible) {
    CreateStack(ctx, nullptr, group, name, invisible);
}

// Builds the stack directly through the mode hook instead of copying the stack template, so
// settings on that template have no effect here. The stack is parented to the dispatcher's first
// stack and entered in its list before newStack is sent, so handlers meet a stack that is already
// registered.
void QKInterfaceExecCreateScriptOnlyStack(QKExecutionContext &ctx, QKStringRef name) {
    QKStack *stack = nullptr;
    if (QKdispatcher == nullptr || !QKModeCreateStack(stack)) {
        Fail(ctx);
        return;
    }
    QKStack *home = QKdispatcher->getStacks();
    stack->setParent(home);
    QKdispatcher->appendStack(stack);
    stack->message(QKN_newStack, nullptr, true, false, false);
    // Hidden before it is opened, so that opening it doesn't show a window.
    stack->setFlag(false, kQKObjectFlagVisible);
    stack->open();
    if (!stack->setScriptText(kQKEmptyString)) {
        Fail(ctx);
        return;
    }
    if (Name(ctx, stack, name))
        SetItToLongId(ctx, stack);
}

// Adds a card copied from the card template to the default stack. A stack that can't be modified
// gives its own error, while a missing stack, template or copy just sets the error status.
void QKInterfaceExecCreateCard(QKExecutionContext &ctx, QKStringRef name, bool invisible) {
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr) {
        Fail(ctx);
        return;
    }
    if (stack->getCantModify()) {
        ctx.legacyThrow(kQKExecErrorCreateCantModify);
        return;
    }
    // Group editing is ended before the card is made, so that the new card is not created in the
    // middle of an editing session.
    stack->stopEditingGroup();
    QKObject *model = TemplateSlot(kTemplateCard);
    QKCard *card = IsCard(model) ? static_cast<QKCard *>(model)->clone(true, false) : nullptr;
    if (card == nullptr) {
        Fail(ctx);
        return;
    }
    if (Name(ctx, card, name))
        SetItToLongId(ctx, card);
}

// The template kind a control type is made from (0: the type makes nothing).
static uint32_t TemplateKindOfType(uint32_t type) {
    // Several types share one template: backgrounds and groups use the group's, buttons and type
    // 50 the button's. The caller takes 0 to mean "do nothing" and returns without an error.
    switch (type) {
    case kQKObjectTypeBackground:
    case kQKObjectTypeGroup: return kTemplateGroup;
    case kQKObjectTypeButton:
    case 50: return kTemplateButton;
    case kQKObjectTypeScrollbar: return kTemplateScrollbar;
    case kQKObjectTypePlayer: return kTemplatePlayer;
    case kQKObjectTypeImage: return kTemplateImage;
    case kQKObjectTypeGraphic: return kTemplateGraphic;
    case kQKObjectTypeEPS: return kTemplateEPS;
    case kQKObjectTypeField: return kTemplateField;
    default: return 0;
    }
}

// Makes a control by cloning its template, attaching it, then naming it and putting its long id in
// "it". Attaching runs script handlers, so what follows it must first make sure that the control
// still exists.
void QKInterfaceExecCreateControl(QKExecutionContext &ctx, QKStringRef name, uint32_t type, QKGroup *container,
                                  bool invisible) {
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr) {
        Fail(ctx);
        return;
    }
    if (stack->getCantModify()) {
        ctx.legacyThrow(kQKExecErrorCreateCantModify);
        return;
    }
    uint32_t kind = TemplateKindOfType(type);
    // An unknown type ends quietly: the status stays as it was and "it" is not touched.
    if (kind == 0)
        return;
    QKControl *templ = TemplateControl(kind);
    // A kind whose template engine open could not make makes nothing; the status says so
    // and "it" keeps its value.
    if (templ == nullptr) {
        Fail(ctx);
        return;
    }
    // Type 50 ignores the container the caller gave and goes into a menu bar group: the current
    // one if there is one, else the default one.
    if (type == 50)
        container = QKmenubargroup != nullptr ? QKmenubargroup : QKdefaultmenubargroup;
    // Visibility and parent are lent to the shared template for the clone alone. Both are restored
    // before the null test below, so a failed clone leaves the template fit for the next create. A
    // null container simply means that the control goes into no group.
    bool was_visible = templ->getFlag(kQKObjectFlagVisible);
    if (invisible)
        templ->setFlag(false, kQKObjectFlagVisible);
    templ->setParent(container);
    QKControl *control = templ->clone(false, 0, 0);
    templ->setParent(nullptr);
    templ->setFlag(was_visible, kQKObjectFlagVisible);
    if (control == nullptr) {
        Fail(ctx);
        return;
    }
    // A handler of the new control's messages may delete it: then the create ends there.
    QKObjectHandle *handle = control->getHandle();
    // Without a handle there would be no way to notice a deletion during attach. The control is
    // not attached to anything yet, so it can still be deleted directly.
    if (handle == nullptr) {
        delete control;
        Fail(ctx);
        return;
    }
    // From here on handlers may have run, so the raw pointer is good for use only while the handle
    // says that the object exists. The test for a group below therefore asks the handle first.
    control->attach(kQKAttachNew, false);
    if (handle->exists() && IsGroup(control)) {
        QKCard *card = stack->getCurrentCard();
        if (card != nullptr)
            card->message(QKN_newBackground, nullptr, true, false, false);
    }
    // Asked again because a newBackground handler can delete the group after attach has left it
    // alive. The answer is read before the handle is released, as the handle is what knows it.
    bool gone = !handle->exists();
    handle->release();
    if (gone)
        return;
    // A menu is a button with the menu flag word.
    if (type == kQKObjectTypeMenu) {
        // Clearing with ~0u wipes the whole flag word, visibility included. The visible flag is
        // saved first and put back last, or an invisible menu would take its visibility from the
        // menu flag word.
        bool visible = control->getFlag(kQKObjectFlagVisible);
        control->setFlag(false, ~0u);
        control->setFlag(true, kQKButtonFlagsMenu);
        control->setFlag(visible, kQKObjectFlagVisible);
    }
    // A control on a closed card keeps the stack as its parent.
    if (control->getParent() == nullptr)
        control->setParent(stack);
    // The control stays on the card when its name can't be set, but "it" keeps its old value.
    if (!Name(ctx, control, name))
        return;
    control->afterVisibilityChange();
    SetItToLongIdOnCard(ctx, control, stack->getCurrentCard());
}

// ---------------------------------------------------------------------------------------
// Clone.

static QKObject *CloneStack(QKExecutionContext &ctx, QKStack *source, QKStringRef name, bool invisible) {
    // Makes and opens the copy of a stack. A name given by the script is left to
    // QKInterfaceExecClone, which sets it after this returns.
    QKStack *copy = source->createCopy();
    if (copy == nullptr)
        return nullptr;
    // Without a given name the copy is called after its source: a stack named "Tools" yields "Copy
    // of Tools". If any step of this fails, the copy simply keeps the name that createCopy left it
    // with.
    if (name == nullptr) {
        QKStringRef short_name = nullptr, copy_name = nullptr;
        if (source->getNameProperty(kQKNameFormShortName, short_name) &&
            QKStringFormat(copy_name, "Copy of %@", short_name))
            copy->setStringProperty(ctx, 0, kQKPropertyName, false, copy_name);
        QKValueRelease(short_name);
        QKValueRelease(copy_name);
    }
    // Left pointing at the copy on return: QKInterfaceExecClone saved the old default stack and
    // restores it.
    QKdefaultstack = copy;
    // Cleared before open, so that an invisible copy does not appear on the screen first.
    if (invisible)
        copy->setFlag(false, kQKObjectFlagVisible);
    copy->open();
    return copy;
}

// The copy goes into the default stack, which need not be the source's. Both refusals raise their
// own error here, and the caller then sees the failure status and adds no second one.
static QKObject *CloneCard(QKExecutionContext &ctx, QKCard *source) {
    QKStack *from = source->getStack();
    QKStack *to = QKdefaultstack;
    if (to == nullptr || to->getCantModify()) {
        ctx.legacyThrow(kQKExecErrorCloneIntoStack);
        return nullptr;
    }
    // Access is asked about when the card crosses from one stack to another, and then both stacks
    // must be accessible. Cloning within one stack skips that test.
    if (from == nullptr || (from != to && !(from->isAccessible() && to->isAccessible()))) {
        ctx.legacyThrow(kQKExecErrorCloneObject);
        return nullptr;
    }
    from->stopEditingGroup();
    return source->clone(true, true);
}

// r_gone: the copy was made and a handler of its new messages deleted it.
static QKObject *CloneControl(QKExecutionContext &ctx, QKControl *source, bool invisible, bool &r_gone) {
    // Unlike a card, a control is copied within its own stack, so it is the source's stack that
    // must be modifiable, not the default one.
    QKStack *stack = source->getStack();
    if (stack == nullptr || stack->getCantModify()) {
        ctx.legacyThrow(kQKExecErrorCloneIntoStack);
        return nullptr;
    }
    QKControl *copy = nullptr;
    // A false return is a failed clone. A true return with a null copy means that the copy was
    // made and then deleted by a handler, which r_gone tells the caller, so that it raises no
    // error.
    if (!source->cloneAttached(int16_t(kQKAttachDuplicate), invisible ? 1 : 0, copy))
        return nullptr;
    r_gone = copy == nullptr;
    return copy;
}

// Clones any kind of object through the helper for its type, then names the copy and puts its long
// id in "it". The default stack is saved at the start because CloneStack changes it, and it is
// restored whatever the outcome.
void QKInterfaceExecClone(QKExecutionContext &ctx, QKObject *object, QKStringRef name, bool invisible) {
    QKStack *old_default = QKdefaultstack;
    QKObject *copy = nullptr;
    // Set when the helper has already raised an error, or when the copy was made but deleted by a
    // handler. In both cases the general clone error below must stay away.
    bool reported = false;
    bool gone = false;
    // Taken before the cloning, since handlers that run during it may delete the source object;
    // the handle is what tells afterwards whether the pointer can still be used.
    QKObjectHandle *source = object->getHandle();
    switch (object->getType()) {
    case kQKObjectTypeStack:
        copy = CloneStack(ctx, static_cast<QKStack *>(object), name, invisible);
        break;
    case kQKObjectTypeCard:
        copy = CloneCard(ctx, static_cast<QKCard *>(object));
        reported = copy == nullptr && QKExecutionStatusIsFailure(ctx.status);
        break;
    case kQKObjectTypeGroup: {
        QKStack *stack = object->getStack();
        // A group that is being edited is not cloned: the copy stays null and the general clone
        // error is raised below. Other groups fall through to the control case.
        if (stack != nullptr && stack->getEditedGroup() == object)
            break;
    }
        [[fallthrough]];
    case kQKObjectTypeButton:
    case kQKObjectTypeScrollbar:
    case kQKObjectTypePlayer:
    case kQKObjectTypeImage:
    case kQKObjectTypeGraphic:
    case kQKObjectTypeEPS:
    case kQKObjectTypeColorPalette:
    case kQKObjectTypeField:
        copy = CloneControl(ctx, static_cast<QKControl *>(object), invisible, gone);
        reported = gone || (copy == nullptr && QKExecutionStatusIsFailure(ctx.status));
        break;
    default:
        break;
    }
    QKdefaultstack = old_default;
    if (copy == nullptr) {
        if (source != nullptr)
            source->release();
        if (!reported)
            ctx.legacyThrow(kQKExecErrorCloneObject);
        return;
    }
    bool named = Name(ctx, copy, name);
    // Asked after the naming as well as the cloning, so that a deletion during either of them is
    // seen before the source pointer is used again.
    bool source_exists = source != nullptr && source->exists();
    if (source != nullptr)
        source->release();
    if (!named)
        return;
    // The copy's new messages may have deleted the source: its card is then the copy's own.
    if (IsControl(copy))
        SetItToLongIdOnCard(ctx, static_cast<QKControl *>(copy),
                            CardFor(source_exists ? object : copy, 0));
    else
        SetItToLongId(ctx, copy);
}

// ---------------------------------------------------------------------------------------
// Copy and cut to a container.

static bool FitsContainer(const QKObject *object, const QKObject *container) {
    // Clips and cards belong to a stack, while a control may also go into a card or a group. A
    // stack object passes the test for a stack container, but CopyCore then turns it down with an
    // error of its own.
    switch (object->getType()) {
    case kQKObjectTypeStack:
    case kQKObjectTypeAudioClip:
    case kQKObjectTypeVideoClip:
    case kQKObjectTypeCard: return IsStack(container);
    default:
        return IsControl(object) && (IsStack(container) || IsCard(container) || IsGroup(container));
    }
}

// A cut moves the clip object itself from one stack's list to the other's; a copy makes a new
// object with the clip's copy constructor. The target must be a stack, which FitsContainer has
// checked by the time CopyCore calls this.
static QKObject *CopyClip(QKObject *clip, QKStack *to, bool cut) {
    QKStack *from = clip->getStack();
    bool audio = clip->getType() == kQKObjectTypeAudioClip;
    QKObject *moved = clip;
    if (cut) {
        if (from != nullptr)
            audio ? from->removeAudioClip(clip) : from->removeVideoClip(clip);
    } else if (audio) {
        moved = new (std::nothrow) QKAudioClip(*static_cast<QKAudioClip *>(clip));
    } else {
        moved = new (std::nothrow) QKVideoClip(*static_cast<QKVideoClip *>(clip));
    }
    // Can be null for a copy that found no memory; a cut works on the existing clip, so it doesn't
    // end here.
    if (moved == nullptr)
        return nullptr;
    moved->setParent(to);
    audio ? to->appendAudioClip(moved) : to->appendVideoClip(moved);
    return moved;
}

// Copies a control into a card or group by lending it the container as its parent while it is
// cloned, and then giving it back its own. The screen is locked meanwhile, so that the steps in
// between are not drawn.
static QKObject *CopyControl(QKControl *source, QKObject *container) {
    // A stack stands for its current card here, and without one nothing is copied.
    if (IsStack(container))
        container = static_cast<QKStack *>(container)->getCurrentCard();
    if (container == nullptr)
        return nullptr;
    QKObject *owner = source->getParent();
    source->setParent(container);
    QKScreenLock();
    QKControl *copy = nullptr;
    if (source->cloneAttached(0, 0, copy) && copy != nullptr) {
        QKStack *to = container->getStack();
        QKCard *to_card = to != nullptr ? to->getCurrentCard() : nullptr;
        // Chooses the card whose id the copy's card data is reset to. A source without a parent
        // uses the default stack's current card, and a copy into another stack uses that stack's
        // current card. A copy within one stack is left as cloned.
        if (owner == nullptr && QKdefaultstack != nullptr && QKdefaultstack->getCurrentCard() != nullptr)
            copy->resetCardData(QKdefaultstack->getCurrentCard()->getId());
        else if (owner != nullptr && to != owner->getStack() && to_card != nullptr)
            copy->resetCardData(to_card->getId());
        copy->layerRedrawAll();
    }
    QKScreenUnlock();
    source->setParent(owner);
    return copy;
}

// The common path of copying and cutting to a container. It checks every operand, holds the
// objects through handles, works through them one by one and finally sets "it" to the long id of
// the last object made.
static void CopyCore(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count, QKObjectPart container,
                     bool cut) {
    QKObject *target = container.object;
    // Every operand is tested before the first one is handled, so one object that doesn't fit
    // stops the command with nothing copied or moved.
    for (uint32_t i = 0; i < count; i++)
        if (objects[i].object == nullptr || target == nullptr || !FitsContainer(objects[i].object, target)) {
            ctx.legacyThrow(kQKExecErrorCopyContainer);
            return;
        }
    // A handler of one copy's new messages may delete a later source or an earlier copy:
    // both are held through handles.
    QKObjectHandle **sources = new (std::nothrow) QKObjectHandle *[count];
    if (sources == nullptr) {
        ctx.legacyThrow(kQKExecErrorCopyContainer);
        return;
    }
    for (uint32_t i = 0; i < count; i++)
        sources[i] = objects[i].object->getHandle();
    QKObjectHandle *container_handle = target->getHandle();
    QKObjectHandle *last = nullptr;
    bool stopped = false;
    for (uint32_t i = 0; i < count && !stopped; i++) {
        // An object deleted by an earlier handler comes back as null and is passed over. Once the
        // container itself is gone, the remaining objects are passed over too.
        QKObject *object = sources[i] != nullptr ? sources[i]->getObject() : nullptr;
        if (object == nullptr || container_handle == nullptr || !container_handle->exists())
            continue;
        QKStack *stack = object->getStack();
        // A protected source is no execution error: the text goes into "the result" and the loop
        // carries on with the next object. The test applies to copying as well as cutting.
        if (stack != nullptr && !stack->isAccessible()) {
            ctx.setTheResultToCString("can't cut object (stack is password protected)");
            continue;
        }
        QKObject *made = nullptr;
        switch (object->getType()) {
        case kQKObjectTypeAudioClip:
        case kQKObjectTypeVideoClip:
            made = CopyClip(object, static_cast<QKStack *>(target), cut);
            break;
        case kQKObjectTypeCard: {
            if (cut)
                break;
            // The card's clone call takes no destination, so the target is made the default stack
            // around it and the old one is put back straight after. Editing of a group in the
            // target is ended first.
            QKStack *old_default = QKdefaultstack;
            QKdefaultstack = static_cast<QKStack *>(target);
            QKdefaultstack->stopEditingGroup();
            made = static_cast<QKCard *>(object)->clone(true, true);
            QKdefaultstack = old_default;
            break;
        }
        case kQKObjectTypeStack:
            // A stack fits a stack container but is no kind that copies.
            ctx.legacyThrow(kQKExecErrorCopyObjectKind);
            stopped = true;
            break;
        default:
            if (!cut)
                made = CopyControl(static_cast<QKControl *>(object), target);
            break;
        }
        // Just the newest copy's handle is kept and the one before it is released. When no handle
        // can be had, the earlier copy stays the last one.
        QKObjectHandle *handle = made != nullptr ? made->getHandle() : nullptr;
        if (handle != nullptr) {
            if (last != nullptr)
                last->release();
            last = handle;
        }
    }
    for (uint32_t i = 0; i < count; i++)
        if (sources[i] != nullptr)
            sources[i]->release();
    delete[] sources;
    // The object is read out of its handle before the handle is released. It is null when nothing
    // was made, when a stack operand stopped the loop, or when a handler deleted the last copy;
    // "it" then keeps its value.
    QKObject *made = last != nullptr && !stopped ? last->getObject() : nullptr;
    bool container_exists = container_handle != nullptr && container_handle->exists();
    if (last != nullptr)
        last->release();
    if (container_handle != nullptr)
        container_handle->release();
    if (made == nullptr)
        return;
    if (IsControl(made)) {
        // The card to name in the long id: a stack container stands for its current card, a card
        // for itself. A group gives no card, and the control's own parent then decides the name.
        QKObject *to = !container_exists ? nullptr
                       : IsStack(target) ? static_cast<QKStack *>(target)->getCurrentCard()
                                         : target;
        SetItToLongIdOnCard(ctx, static_cast<QKControl *>(made), IsCard(to) ? static_cast<QKCard *>(to) : nullptr);
    } else
        SetItToLongId(ctx, made);
}

void QKInterfaceExecCopyObjectsToContainer(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count,
                                           QKObjectPart container) {
    CopyCore(ctx, objects, count, container, false);
}

void QKInterfaceExecCutObjectsToContainer(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count,
                                          QKObjectPart container) {
    CopyCore(ctx, objects, count, container, true);
}

// ---------------------------------------------------------------------------------------
// Delete.

// The selection is the active field's selected text when a field is active, else the selected
// objects (no image is ever being painted: see the top of the file).
void QKInterfaceExecDelete(QKExecutionContext &) {
    if (QKactivefield != nullptr) {
        QKactivefield->deleteSelectedText();
        return;
    }
    // A shown paint selection is cleared before any selected object goes.
    if (QKImage *image = QKselectionimage) {
        image->deleteSelection();
        return;
    }
    // Reached when there is neither an active field nor a paint selection, so one delete command
    // acts on one kind of selection at a time.
    if (QKselectionlist != nullptr)
        QKselectionlist->deleteObjects();
}

// The engine's templates stay for its whole run.
static bool IsTemplate(const QKObject *object) {
    // Compares pointers across all slots. Null would match an empty slot, so the caller rules it
    // out beforehand.
    for (QKObject *t : QKtemplates)
        if (t == object)
            return true;
    return false;
}

// Deletes the objects in order and stops at the first that refuses or is a template. Those before
// it are already scheduled for deletion and are not brought back; those after it are not touched.
void QKInterfaceExecDeleteObjects(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        QKObject *object = objects[i].object;
        if (object == nullptr)
            continue;
        if (IsTemplate(object) || !object->deleteObject()) {
            ctx.legacyThrow(kQKExecErrorObjectRefusedDeletion);
            return;
        }
        // A stack may already be waiting in the list of stacks to destroy. It is taken out of
        // there before it is scheduled here, so that it doesn't wait in both places.
        if (IsStack(object) && QKstackstodestroy != nullptr)
            QKstackstodestroy->remove(static_cast<QKStack *>(object));
        object->scheduleDeletion(false);
    }
}

// Deletes text ranges from fields and buttons, and passes over other kinds of object and null. The
// start is included and the end is not.
void QKInterfaceExecDeleteObjectChunks(QKExecutionContext &ctx, const QKObjectChunk *chunks, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        QKObject *object = chunks[i].object;
        if (object != nullptr && object->getType() == kQKObjectTypeField) {
            QKField *field = static_cast<QKField *>(object);
            uint32_t start = chunks[i].start, end = chunks[i].end;
            // An empty or reversed range is skipped. Replacing the range with null text is what
            // deletes it.
            if (end > start)
                field->replaceTextRange(chunks[i].part, int32_t(start), int32_t(end), nullptr, false);
            continue;
        }
        if (object == nullptr || object->getType() != kQKObjectTypeButton)
            continue;
        QKStringRef text = nullptr, changed = nullptr;
        if (!object->getStringProperty(ctx, chunks[i].part, kQKPropertyText, false, text))
            return;
        uint32_t length = QKStringGetLength(text);
        // Both ends are cut back to the length of the text. For "abcde" with start 3 and end 9 the
        // end becomes 5, two characters go and "abc" is left. With start 7 both become 5 and
        // nothing is removed, though the text is still set again.
        uint32_t start = chunks[i].start < length ? chunks[i].start : length;
        uint32_t end = chunks[i].end < length ? chunks[i].end : length;
        bool ok = QKStringMutableCopy(text, changed) && (end <= start || QKStringRemove(changed, start, end - start));
        QKValueRelease(text);
        // A failed edit or property set ends the whole command with the error status, leaving the
        // chunks after this one undone and those before it deleted.
        if (!ok || !object->setStringProperty(ctx, chunks[i].part, kQKPropertyText, false, changed)) {
            QKValueRelease(changed);
            Fail(ctx);
            return;
        }
        QKValueRelease(changed);
    }
}

// ---------------------------------------------------------------------------------------
// Group, ungroup, place and remove.

// The group that grouping fills: one kept by the last ungroup, else a copy of the template.
static QKGroup *TakeGroupToFill() {
    if (QKemptiedgroups != nullptr) {
        QKGroup *group = QKemptiedgroups;
        // Taken off the kept list before it is filled, so that the next grouping can't pick the
        // same group again.
        group->remove(QKemptiedgroups);
        return group;
    }
    QKControl *templ = TemplateControl(kTemplateGroup);
    return templ != nullptr ? static_cast<QKGroup *>(templ->clone(false, 0, 0)) : nullptr;
}

// Checks all the controls, obtains a group, takes the controls off their card and hands them to
// the group as one linked ring.
void QKInterfaceExecGroupControls(QKExecutionContext &ctx, const QKObjectPart *controls, uint32_t count) {
    if (count == 0)
        return;
    // Every control is checked before any moves, so that an error leaves every card as it was.
    QKCard *card = nullptr;
    for (uint32_t i = 0; i < count; i++) {
        QKObject *object = controls[i].object;
        // Only controls that stand directly on a card can be grouped; one that is already in a
        // group gives the owner error. Null fails the same test.
        if (!IsControl(object) || IsGroup(object->getParent())) {
            ctx.legacyThrow(kQKExecErrorGroupOwner);
            return;
        }
        if (IsGroup(object) && object->getFlag(kQKGroupFlagSharedBehavior)) {
            ctx.legacyThrow(kQKExecErrorGroupSharedGroup);
            return;
        }
        // The part decides which card is meant when the stack has several. The control must really
        // have an entry there, as CardFor can fall back to the current card.
        QKCard *on = CardFor(object, controls[i].part);
        if (on == nullptr || on->findEntry(static_cast<QKControl *>(object)) == nullptr) {
            ctx.legacyThrow(kQKExecErrorGroupOwner);
            return;
        }
        if (card != nullptr && on != card) {
            ctx.legacyThrow(kQKExecErrorGroupCards);
            return;
        }
        card = on;
    }
    // The group comes before any control leaves: without one nothing has moved.
    QKGroup *group = TakeGroupToFill();
    if (group == nullptr) {
        Fail(ctx);
        return;
    }
    // The card can't be null here: the count is above zero and every pass of the loop above either
    // set it or returned.
    QKStack *stack = card->getStack();
    QKControl *ring = nullptr;
    for (uint32_t i = 0; i < count; i++) {
        QKControl *control = static_cast<QKControl *>(controls[i].object);
        // A control named twice is taken once.
        if (card->findEntry(control) == nullptr)
            continue;
        // The control leaves both the card's and the stack's lists before it is linked into the
        // ring, so that it isn't in an old list and the new ring at once. The ring follows the
        // order of the operands.
        card->removeControl(control, true);
        if (stack != nullptr)
            stack->removeControl(control);
        control->appendTo(ring);
    }
    group->makeGroup(ring, card);
}

// Without a selection list the command does nothing and reports nothing; the error status is for a
// grouping that was tried and failed.
void QKInterfaceExecGroupSelection(QKExecutionContext &ctx) {
    if (QKselectionlist != nullptr && !QKselectionlist->group(ctx.line, ctx.column))
        Fail(ctx);
}

// The stack ungroups a group of its current card; a group elsewhere (another card, inside a
// group, a template) is left whole, children and all.
void QKInterfaceExecUngroupObject(QKExecutionContext &ctx, QKObject *group) {
    QKStack *stack = group->getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    // The casts take it for granted that the object is a group; this function does not check it.
    // QKInterfaceExecUngroupSelection makes that check before calling.
    if (card != nullptr && !IsGroup(group->getParent()) && card->findEntry(static_cast<QKControl *>(group)) != nullptr)
        stack->ungroup(static_cast<QKGroup *>(group));
}

// Acts on the first selected object alone. An empty selection gives null, which is not a group and
// so raises the error; without a top stack the command ends quietly.
void QKInterfaceExecUngroupSelection(QKExecutionContext &ctx) {
    if (QKtopstack == nullptr)
        return;
    QKObject *first = QKselectionlist != nullptr ? QKselectionlist->getFirst() : nullptr;
    if (!IsGroup(first)) {
        ctx.legacyThrow(kQKExecErrorUngroupNotGroup);
        return;
    }
    QKInterfaceExecUngroupObject(ctx, first);
}

// Puts an existing group on one more card of its stack. The group is shared between the cards, not
// copied, so a change to it shows on each of them.
void QKInterfaceExecPlaceGroupOnCard(QKExecutionContext &ctx, QKObject *object, QKObject *card_object) {
    QKObject *owner = object->getParent();
    if (!IsCard(owner) && !IsStack(owner)) {
        ctx.legacyThrow(kQKExecErrorPlaceGroupOwner);
        return;
    }
    QKGroup *group = static_cast<QKGroup *>(object);
    QKCard *card = static_cast<QKCard *>(card_object);
    // The card must belong to the group's own stack and must not hold the group already, or the
    // same group would get a second entry on it.
    if (card->getStack() != group->getStack() || card->hasControlId(group->getId())) {
        ctx.legacyThrow(kQKExecErrorPlaceCard);
        return;
    }
    // Read before the next line sets the shared flag. A group that becomes shared through this
    // command is marked as not being a background, while one that was shared before keeps its
    // marking.
    if (!group->getFlag(kQKGroupFlagSharedBehavior))
        group->setFlag(true, kQKGroupFlagNotBackground);
    group->setFlag(true, kQKGroupFlagSharedBehavior);
    card->addControl(group);
}

// Takes a group off one card without deleting it. The shared flag is set afterwards, so the group
// counts as a shared one even when no card holds it any more. Both operands must already be known
// to be a group and a card.
void QKInterfaceExecRemoveGroupFromCard(QKExecutionContext &ctx, QKObjectPart group, QKObject *card) {
    if (IsGroup(group.object->getParent())) {
        ctx.legacyThrow(kQKExecErrorRemoveGroupInGroup);
        return;
    }
    static_cast<QKCard *>(card)->removeControl(static_cast<QKControl *>(group.object), true);
    group.object->setFlag(true, kQKGroupFlagSharedBehavior);
}

// ---------------------------------------------------------------------------------------
// Relayer.

// Whether the object is the control or lies inside it.
static bool IsInside(QKObject *object, QKObject *control) {
    // The walk starts at the object itself, so an object counts as lying inside itself. The
    // relayer check depends on that.
    for (QKObject *o = object; o != nullptr; o = o->getParent())
        if (o == control)
            return true;
    return false;
}

// The first control of an owner's layers, and the one above a control in its owner.
static QKControl *FirstOf(QKObject *owner) {
    // The first control is the backmost one, which is why sending to the back inserts before it.
    // An empty owner gives null, which as an insertion point means the end.
    if (IsGroup(owner))
        return static_cast<QKGroup *>(owner)->getChildren();
    QKObjectRef *entry = static_cast<QKCard *>(owner)->getObjects();
    return entry != nullptr ? entry->getObject() : nullptr;
}
// Both kinds of owner keep their layers in a ring, so following the topmost control leads back to
// the first. That wrap is turned into null, meaning "at the very top": in the ring A, B, C the
// control above A is B and above C there is none.
static QKControl *Above(QKObject *owner, QKControl *control) {
    if (IsGroup(owner)) {
        QKControl *head = static_cast<QKGroup *>(owner)->getChildren();
        QKControl *next = static_cast<QKControl *>(control->next());
        return next != head ? next : nullptr;
    }
    QKCard *card = static_cast<QKCard *>(owner);
    QKObjectRef *entry = card->findEntry(control);
    if (entry == nullptr || entry->next() == card->getObjects())
        return nullptr;
    return entry->nextRef()->getObject();
}
// A null control stands for the end of the layers, and every owner has an end. For a real control
// this tells whether it is still a usable insertion point in that owner.
static bool Holds(QKObject *owner, QKControl *control) {
    if (control == nullptr)
        return true;
    if (IsGroup(owner))
        return control->getParent() == owner;
    return static_cast<QKCard *>(owner)->findEntry(control) != nullptr;
}

// The left and top edges count as inside, the right and bottom ones don't: with x 10 and width 20
// the columns 10 to 29 are in. A card whose stack is not under the mouse gives false.
static bool MouseInside(QKCard *card, QKControl *control) {
    if (card->getStack() != QKmousestack)
        return false;
    const QKRectangle &r = control->getRect();
    return QKmouseloc.x >= r.x && QKmouseloc.y >= r.y && QKmouseloc.x < r.x + r.width && QKmouseloc.y < r.y + r.height;
}

// Moves a control from one owner to another, as between a card and a group. Returns false, with
// the layers unchanged, when a handler that ran on the way has removed something the move needs.
static bool MoveToOwner(QKCard *card, QKControl *control, QKObject *owner, QKControl *before) {
    QKObjectHandle *handles[3] = {control->getHandle(), owner->getHandle(), before != nullptr ? before->getHandle() : nullptr};
    bool had_mouse = card->getMouseEntry() != nullptr;
    bool had_focus = card->getKeyFocusEntry() != nullptr;
    // The card lets go of mouse and keyboard focus while the control is still in its old place.
    // Doing so can run handlers, hence the handles taken above and the checks below.
    if (had_mouse)
        card->mouseUnfocus();
    if (had_focus)
        card->keyUnfocus();
    bool alive = handles[0] != nullptr && handles[0]->exists() && handles[1] != nullptr && handles[1]->exists() &&
                 (before == nullptr || (handles[2] != nullptr && handles[2]->exists()));
    // Being alive is not enough: a handler may also have moved the insertion point to another
    // owner, and inserting before it would then be wrong. The move goes ahead if the owner still
    // holds it.
    bool moved = alive && Holds(owner, before);
    if (moved) {
        // The present owner is looked up again here instead of being passed in, because a handler
        // may have changed it since the caller looked.
        QKObject *from = LayerOwner(control, card->getId());
        if (IsGroup(from))
            from->removeControl(control);
        else
            card->removeControl(control);
        owner->addControl(control, before);
        control->setLayerChanged();
    }
    // Focus is given back, and the mouse position is played back to the card, whether or not the
    // move took place, since focus was dropped in both cases.
    if (had_focus && handles[1] != nullptr && handles[1]->exists())
        card->keyFocus();
    if (card->getStack() == QKmousestack)
        card->mouseMove(QKmouseloc.x, QKmouseloc.y);
    for (QKObjectHandle *handle : handles)
        if (handle != nullptr)
            handle->release();
    return moved;
}

// Every relayer command ends here. The relation is reduced to an owner and the control to insert
// before, with null for the top. With layers A, B, C on a card, putting A after B gives the card
// and C, and the order becomes B, A, C.
void QKInterfaceExecRelayer(QKExecutionContext &ctx, uint32_t relation, QKObjectPart control, QKObjectPart target) {
    if (!IsControl(control.object)) {
        ctx.legacyThrow(kQKExecErrorRelayerNotControl);
        return;
    }
    QKObject *t = target.object;
    // Front and back take a card or group as their target; the other relations take a control. The
    // type tests below depend on this split, and they also turn away a null target before it is
    // used.
    bool to_owner = relation == kQKRelayerToFront || relation == kQKRelayerToBack;
    if (to_owner && !IsCard(t) && !IsGroup(t)) {
        ctx.legacyThrow(kQKExecErrorRelayerTargetOwner);
        return;
    }
    if (!to_owner && !IsControl(t)) {
        ctx.legacyThrow(kQKExecErrorRelayerTargetControl);
        return;
    }
    QKControl *c = static_cast<QKControl *>(control.object);
    QKCard *card = CardFor(c, control.part);
    // A control that is on no card (a template) is on none with the target either.
    bool placed = card != nullptr && (IsGroup(c->getParent()) || card->findEntry(c) != nullptr);
    // The control and the target must share both the stack and the card. This is tested before any
    // layer is touched, so a refusal changes nothing.
    if (c->getStack() != t->getStack() || !placed || CardFor(t, target.part) != card) {
        ctx.legacyThrow(kQKExecErrorRelayerElsewhere);
        return;
    }
    QKObject *owner;
    QKControl *before = nullptr;
    if (to_owner) {
        owner = t;
        before = relation == kQKRelayerToBack ? FirstOf(owner) : nullptr;
    } else {
        QKControl *tc = static_cast<QKControl *>(t);
        // For a control as target the owner is the group or card that the target is layered in.
        // The moved control therefore enters the target's group when it has one.
        owner = LayerOwner(tc, target.part);
        before = relation == kQKRelayerBefore ? tc : Above(owner, tc);
    }
    // Moving a group into itself or into one of its own descendants would make a loop in the
    // parent chain, and walks up that chain such as IsInside would not end.
    if (IsGroup(owner) && IsInside(owner, c)) {
        ctx.legacyThrow(kQKExecErrorRelayerIntoItself);
        return;
    }
    // Within one owner the order alone changes, so focus is kept and no handles are needed. The
    // mouse is replayed if it lies over the moved control, as another control may now be the
    // topmost there.
    if (owner == LayerOwner(c, control.part)) {
        owner->relayer(c, before);
        c->setLayerChanged();
        if (MouseInside(card, c))
            card->mouseMove(QKmouseloc.x, QKmouseloc.y);
        return;
    }
    if (!MoveToOwner(card, c, owner, before)) {
        ctx.legacyThrow(kQKExecErrorRelayerGone);
        Fail(ctx);
    }
}

void QKInterfaceExecRelayerRelativeToControl(QKExecutionContext &ctx, uint32_t relation, QKObjectPart control,
                                             QKObjectPart target) {
    QKInterfaceExecRelayer(ctx, relation, control, target);
}

// The control at a layer of a card: its controls bottom to top, a group's children after it.
static QKControl *ControlAtLayer(QKControl *head, uint32_t &x_countdown) {
    // The countdown is shared by reference through the recursion, so controls at every depth are
    // counted in one sequence. For A, a group G holding B and C, then D, layer 2 is G itself, 4 is
    // C and 5 is D. The caller rules out 0, which would wrap around on the first decrement.
    QKControl *found = nullptr;
    QKGroupEachChild(head, [&](QKControl *child) {
        if (--x_countdown == 0) {
            found = child;
            return false;
        }
        if (IsGroup(child))
            found = ControlAtLayer(static_cast<QKGroup *>(child)->getChildren(), x_countdown);
        return found == nullptr;
    });
    return found;
}

// Finds the control at a numbered layer of the card, counting from 1 at the bottom, and hands over
// to QKInterfaceExecRelayer with it as the target.
void QKInterfaceExecRelayerRelativeToLayer(QKExecutionContext &ctx, uint32_t relation, QKObjectPart control,
                                           uint32_t layer) {
    QKCard *card = control.object != nullptr ? CardFor(control.object, control.part) : nullptr;
    QKControl *found = nullptr;
    QKObjectRef *entry = card != nullptr ? card->getObjects() : nullptr;
    uint32_t countdown = layer;
    if (entry != nullptr && layer != 0) {
        do {
            QKControl *top = entry->getObject();
            // An entry without an object takes up no layer number: the null test comes first, so
            // the countdown is not lowered for it.
            if (top != nullptr && --countdown == 0) {
                found = top;
                break;
            }
            // Entered after the group itself has been counted, so its children take the numbers
            // that follow. When the layer isn't among them, the countdown has still gone down by
            // their number.
            if (IsGroup(top) && (found = ControlAtLayer(static_cast<QKGroup *>(top)->getChildren(), countdown)) != nullptr)
                break;
            entry = entry->nextRef();
        } while (entry != card->getObjects());
    }
    // Covers layer 0, a layer above the topmost control, an empty card, and a control for which no
    // card was found.
    if (found == nullptr) {
        ctx.legacyThrow(kQKExecErrorRelayerNoLayer);
        return;
    }
    // The target gets the moved control's part, so that both are resolved on the same card.
    QKInterfaceExecRelayer(ctx, relation, control, QKObjectPart{found, control.part});
}

// Uses the control's own group or card as the target, which keeps it in its present owner. For an
// operand that is not a control the owner stays null, and QKInterfaceExecRelayer reports the error
// about the operand.
void QKInterfaceExecRelayerRelativeToOwner(QKExecutionContext &ctx, uint32_t relation, QKObjectPart control) {
    QKObject *owner = IsControl(control.object) ? LayerOwner(static_cast<QKControl *>(control.object), control.part)
                                                : nullptr;
    QKInterfaceExecRelayer(ctx, relation, control, QKObjectPart{owner, control.part});
}

// ---------------------------------------------------------------------------------------
// Enable, disable, hilite and unhilite.

static void SetFlagProperty(QKExecutionContext &ctx, QKObject *object, uint32_t part, uint32_t which, bool value) {
    object->setBooleanProperty(ctx, part, which, false, value);
}

// The property behind this pair is "disabled", so enabling sets it to false and disabling sets it
// to true.
void QKInterfaceExecEnableObject(QKExecutionContext &ctx, QKObject *object, uint32_t part) {
    SetFlagProperty(ctx, object, part, kQKPropertyDisabled, false);
}
void QKInterfaceExecDisableObject(QKExecutionContext &ctx, QKObject *object, uint32_t part) {
    SetFlagProperty(ctx, object, part, kQKPropertyDisabled, true);
}
void QKInterfaceExecHiliteObject(QKExecutionContext &ctx, QKObject *object, uint32_t part) {
    SetFlagProperty(ctx, object, part, kQKPropertyHighlight, true);
}
void QKInterfaceExecUnhiliteObject(QKExecutionContext &ctx, QKObject *object, uint32_t part) {
    SetFlagProperty(ctx, object, part, kQKPropertyHighlight, false);
}

// Returns a new string with one menu line changed, which the caller must release, or null when
// there is nothing to change. The line start is the offset of the line's first character:
// disabling at 5 turns "Open\nSave" into "Open\n(Save".
QKStringRef QKInterfaceMenuItemWithFlag(QKStringRef text, uint32_t line_start, bool enable_op, bool hilite_op,
                                        bool value) {
    uint32_t length = QKStringGetLength(text);
    // A start equal to the length is allowed: it is an empty last line, and disabling it puts the
    // "(" at the end of the text.
    if (line_start > length)
        return nullptr;
    QKStringRef changed = nullptr;
    if (!QKStringMutableCopy(text, changed))
        return nullptr;
    bool open = line_start < length && QKStringGetCharAtIndex(text, line_start) == '(';
    bool done = false;
    if (enable_op) {
        // Disabled items begin with "(".
        if (value && open)
            done = QKStringRemove(changed, line_start, 1);
        else if (!value && !open)
            done = QKStringInsertChar(changed, line_start, '(');
    } else if (hilite_op) {
        // The mark follows the "(" and the "!": "n"/"c" for a check, "u"/"r" for a radio. A
        // line without the "!" has no mark, and its text stays as it is.
        uint32_t bang = line_start + (open ? 1 : 0);
        // For "(!nBold" at line start 0 the "!" is expected at 1 and the mark at 2; hiliting turns
        // the "n" into "c" and gives "(!cBold". Testing this later index against the length covers
        // the "!" before it too.
        uint32_t at = bang + 1;
        if (at < length && QKStringGetCharAtIndex(text, bang) == '!') {
            char16_t c = QKStringGetCharAtIndex(text, at);
            // A mark that is already in the wanted state, or is some other letter, maps to 0 and
            // counts as no change.
            char16_t to = value ? (c == 'n' ? 'c' : c == 'u' ? 'r' : 0) : (c == 'c' ? 'n' : c == 'r' ? 'u' : 0);
            if (to != 0) {
                const char16_t unit[] = {to};
                done = QKStringReplaceWithChars(changed, at, 1, unit, 1);
            }
        }
    }
    // An untouched copy is dropped and null returned, so that the caller doesn't write back the
    // same text. A failed edit ends here as well.
    if (!done) {
        QKValueRelease(changed);
        return nullptr;
    }
    return changed;
}

// Reads the button's text, has one line changed and writes it back. Each call works on either the
// "(" or the mark, since the hilite argument is the opposite of the enable one. When no change
// results, the property is not set at all.
static void ChangeMenuItem(QKExecutionContext &ctx, QKObject *button, uint32_t part, uint32_t line_start, bool enable_op,
                           bool value) {
    QKStringRef text = nullptr;
    if (!button->getStringProperty(ctx, part, kQKPropertyText, false, text))
        return;
    QKStringRef changed = QKInterfaceMenuItemWithFlag(text, line_start, enable_op, !enable_op, value);
    QKValueRelease(text);
    if (changed == nullptr)
        return;
    button->setStringProperty(ctx, part, kQKPropertyText, false, changed);
    QKValueRelease(changed);
}

// This and the three functions below differ in their last two arguments alone: whether the "(" or
// the mark is meant, and the state it should have.
void QKInterfaceExecEnableChunkOfButton(QKExecutionContext &ctx, QKObject *button, uint32_t part, uint32_t line_start) {
    ChangeMenuItem(ctx, button, part, line_start, true, true);
}
void QKInterfaceExecDisableChunkOfButton(QKExecutionContext &ctx, QKObject *button, uint32_t part, uint32_t line_start) {
    ChangeMenuItem(ctx, button, part, line_start, true, false);
}
void QKInterfaceExecHiliteChunkOfButton(QKExecutionContext &ctx, QKObject *button, uint32_t part, uint32_t line_start) {
    ChangeMenuItem(ctx, button, part, line_start, false, true);
}
void QKInterfaceExecUnhiliteChunkOfButton(QKExecutionContext &ctx, QKObject *button, uint32_t part,
                                          uint32_t line_start) {
    ChangeMenuItem(ctx, button, part, line_start, false, false);
}

// ---------------------------------------------------------------------------------------
// Undo, tools and images.

void QKInterfaceExecUndo(QKExecutionContext &ctx) {
    if (QKundolist != nullptr)
        QKundolist->undo();
}

void QKInterfaceExecChooseTool(QKExecutionContext &ctx, QKStringRef name, uint32_t index) {
    QKChooseToolByIndexOrName(ctx, name, index);
}

static void SetItToImage(QKExecutionContext &ctx, QKObject *image) {
    // Not finding an image is no execution error. "It" is overwritten in that case too, so that a
    // script doesn't take an older value for the answer.
    if (image == nullptr) {
        ctx.setIt(kQKEmptyString);
        return;
    }
    SetItToLongId(ctx, image);
}

void QKInterfaceExecResolveImageById(QKExecutionContext &ctx, QKObject *object, uint32_t id) {
    SetItToImage(ctx, object->resolveImageById(id));
}

// The lookup takes a name value, not a string, so one is made for the call and released after it.
// If it can't be made, the status becomes error and "it" is left alone.
void QKInterfaceExecResolveImageByName(QKExecutionContext &ctx, QKObject *object, QKStringRef name) {
    QKNameRef key = nullptr;
    if (!QKNameCreate(name, key)) {
        Fail(ctx);
        return;
    }
    SetItToImage(ctx, object->resolveImageByName(key));
    QKValueRelease(key);
}
