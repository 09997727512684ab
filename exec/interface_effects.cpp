// The Interface module's locks and visual effects: descriptions built from the visual
// command's operands, queued for the next screen update, and played on the default stack
// when the screen lock that waited for them goes.
#include "exec/interface_effects.h"

#include "exec/engine_execution.h"
#include "exec/global_property_accessors.h"
#include "exec/module_reset_ranks.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "script/syntax_node.h"
#include "script/visual_effect.h"
#include "stacks/card.h"
#include "stacks/stack.h"

// Set when an unlocked screen is locked for an effect, read when the queue plays, then zeroed. A
// zero width or height stands for no rectangle, and the current card's is used instead.
QKRectangle QKeffectrectangle = {0, 0, 0, 0};

namespace {

bool EffectsQueued() {
    return QKvisualeffectqueue != nullptr;
}

// The player takes what it plays; whatever it left is dropped so that no effect waits for
// a later, unrelated update.
void PlayOnDefaultStack() {
    // Without a default stack nothing plays, but the rectangle and the queue are still cleared
    // below.
    QKStack *stack = QKdefaultstack;
    if (stack != nullptr) {
        // Worked on as a copy, so the fallback to the card's rectangle leaves the global alone.
        // With no card either, the empty rectangle is passed on as it is.
        QKRectangle rect = QKeffectrectangle;
        if (rect.width == 0 || rect.height == 0) {
            QKCard *card = stack->getCurrentCard();
            if (card != nullptr)
                rect = card->getRect();
        }
        bool cancelled = false;
        stack->effectRect(rect, cancelled);
    }
    // Zeroed together with the queue, so that a later effect without a rectangle of its own covers
    // the whole card and not this one's area.
    QKeffectrectangle = {0, 0, 0, 0};
    QKVisualEffectQueueClear();
}

// The two callbacks the screen lock needs: whether an effect waits, and how to play it. The table
// must outlive the installer, because only its address is handed over.
const QKVisualEffectHooks kQueueHooks = {EffectsQueued, PlayOnDefaultStack};

// The screen lock plays this module's queue; installed with the module.
struct HooksInstaller {
    // Runs during static initialisation, so installing the table takes no call from other code.
    HooksInstaller() { QKvisualeffecthooks = &kQueueHooks; }
} s_hooks_installer;

// The global reset starts with nothing queued and no effect rectangle.
void ResetEffects() {
    QKVisualEffectQueueClear();
    QKeffectrectangle = {0, 0, 0, 0};
}
// The bool is there to run the registration during static initialisation; nothing reads it, hence
// maybe_unused.
[[maybe_unused]] const bool s_reset_registered = QKRegisterModuleReset(kQKModuleResetRankVisualEffects, ResetEffects);

} // namespace

// Clamps and never rejects: 0 or 29 becomes 30, 32 stays 32, and 40 becomes 34.
uint32_t QKVisualEffectPlayableSpeed(uint32_t speed) {
    if (speed <= kQKVisualSpeedVerySlow)
        return kQKVisualSpeedVerySlow;
    if (speed >= kQKVisualSpeedVeryFast)
        return kQKVisualSpeedVeryFast;
    return speed;
}

// ---------------------------------------------------------------------------------------
// Descriptions and the queue.

void QKInterfaceEvalVisualEffectArgument(QKExecutionContext &ctx, QKStringRef value, QKStringRef key, bool is_id,
                                         QKVisualEffectArgumentPair &r_pair) {
    // Cleared first, so that a failed format leaves a pair with nothing to release.
    r_pair = {nullptr, nullptr};
    QKStringRef text = nullptr;
    // An id becomes its reference text, so the value 1004 gives "id 1004". The formatted string is
    // new and goes straight to the pair, while a plain value needs a reference of its own.
    if (is_id) {
        if (!QKStringFormat(text, "id %@", value)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
    } else {
        text = QKValueRetain(value);
    }
    r_pair.key = QKValueRetain(key);
    r_pair.value = text;
}

// Nulls the pair after releasing it, so a second call finds nothing to release. The null tests
// cover a pair left empty by a failed evaluation.
void QKInterfaceFreeVisualEffectArgument(QKVisualEffectArgumentPair &x_pair) {
    if (x_pair.key != nullptr)
        QKValueRelease(x_pair.key);
    if (x_pair.value != nullptr)
        QKValueRelease(x_pair.value);
    x_pair = {nullptr, nullptr};
}

// Builds a description with its own references to every string; the caller keeps its argument
// pairs and still has to free them.
void QKInterfaceEvalVisualEffect(QKExecutionContext &ctx, QKStringRef name, QKStringRef sound,
                                 const QKVisualEffectArgumentPair *arguments, uint32_t count, uint32_t kind,
                                 uint32_t direction, uint32_t speed, uint32_t image,
                                 QKVisualEffectDescription &r_effect) {
    r_effect = {};
    // No array is allocated for a count of zero. If the allocation fails, count is still 0 and the
    // strings are null, so freeing the description finds no pairs or strings to release.
    if (count != 0 && !QKMemoryNewArray(count, sizeof(QKVisualEffectArgumentPair), r_effect.arguments)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        r_effect.arguments[i].key = QKValueRetain(arguments[i].key);
        r_effect.arguments[i].value = QKValueRetain(arguments[i].value);
    }
    // Set once the pairs are filled, because QKInterfaceFreeVisualEffect walks this many entries.
    r_effect.count = count;
    r_effect.name = QKValueRetain(name);
    // An absent sound is stored as the empty string; QKInterfaceExecVisualEffect turns it back
    // into null for the queued record.
    r_effect.sound = QKValueRetain(sound != nullptr ? sound : kQKEmptyString);
    r_effect.kind = kind;
    r_effect.direction = direction;
    r_effect.speed = speed;
    r_effect.image = image;
}

void QKInterfaceFreeVisualEffect(QKVisualEffectDescription &x_effect) {
    for (uint32_t i = 0; i < x_effect.count; i++)
        QKInterfaceFreeVisualEffectArgument(x_effect.arguments[i]);
    QKMemoryDelete(x_effect.arguments);
    if (x_effect.name != nullptr)
        QKValueRelease(x_effect.name);
    if (x_effect.sound != nullptr)
        QKValueRelease(x_effect.sound);
    x_effect = {};
}

// Copies the description into a queue record with references of its own, so the description can be
// freed as soon as this returns. Nothing is played here.
void QKInterfaceExecVisualEffect(QKExecutionContext &ctx, const QKVisualEffectDescription &effect) {
    QKVisualEffect *record = nullptr;
    if (!QKMemoryNew(sizeof(QKVisualEffect), record)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // The pairs come newest first (the node's order); prepending each puts the record's
    // list in the order the arguments were written in.
    for (uint32_t i = 0; i < effect.count; i++) {
        QKVisualEffectArgument *argument = nullptr;
        if (!QKMemoryNew(sizeof(QKVisualEffectArgument), argument)) {
            // Only arguments are attached at this point; name and sound are set after the loop, so
            // there are no other references to give back.
            record->clearArguments();
            QKMemoryDelete(record);
            ctx.status = kQKExecutionStatusError;
            return;
        }
        argument->key = QKValueRetain(effect.arguments[i].key);
        argument->value = QKValueRetain(effect.arguments[i].value);
        // With the pairs c, b, a the list grows from c to b c to a b c.
        argument->next = record->arguments;
        record->arguments = argument;
    }
    record->name = QKValueRetain(effect.name);
    record->sound = QKStringIsEmpty(effect.sound) ? nullptr : QKValueRetain(effect.sound);
    record->kind = effect.kind;
    record->direction = effect.direction;
    record->speed = QKVisualEffectPlayableSpeed(effect.speed);
    record->image = effect.image;
    // Hands the finished record to the queue; it is not freed here afterwards.
    QKVisualEffectQueueAppend(record);
}

// ---------------------------------------------------------------------------------------
// Locks.

void QKInterfaceExecLockCursor(QKExecutionContext &) {
    QKlockcursor = true;
}

void QKInterfaceExecLockMenus(QKExecutionContext &) {
    QKlockmenus = true;
}

// The lock on moves is kept by the display, so without one the command has no effect.
void QKInterfaceExecLockMoves(QKExecutionContext &) {
    if (QKdisplay != nullptr)
        QKdisplay->setLockMoves(true);
}

void QKInterfaceExecLockRecent(QKExecutionContext &) {
    QKlockrecent = true;
}

void QKInterfaceExecLockScreen(QKExecutionContext &) {
    QKScreenLock();
}

void QKInterfaceExecLockScreenForEffect(QKExecutionContext &, const QKRectangle *rect) {
    // Only the outermost lock takes the picture. A nested one leaves the first rectangle and
    // snapshot in place and just adds its lock.
    if (!QKScreenIsLocked()) {
        QKStack *stack = QKdefaultstack;
        QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
        if (rect != nullptr)
            QKeffectrectangle = *rect;
        else if (card != nullptr)
            QKeffectrectangle = card->getRect();
        // The snapshot uses the rectangle chosen just above and has to come before QKScreenLock.
        if (stack != nullptr)
            stack->snapshotForEffect(QKeffectrectangle);
    }
    QKScreenLock();
}

// The flag goes off before the reset, so the cursor is set again with the lock already lifted.
void QKInterfaceExecUnlockCursor(QKExecutionContext &) {
    QKlockcursor = false;
    if (QKdefaultstack != nullptr)
        QKdefaultstack->resetCursor(true);
}

void QKInterfaceExecUnlockMenus(QKExecutionContext &) {
    QKlockmenus = false;
    if (QKdisplay != nullptr)
        QKdisplay->updateMenubar();
}

void QKInterfaceExecUnlockMoves(QKExecutionContext &) {
    if (QKdisplay != nullptr)
        QKdisplay->setLockMoves(false);
}

void QKInterfaceExecUnlockRecent(QKExecutionContext &) {
    QKlockrecent = false;
}

// Makes the same unlock call as the form that names an effect; that form differs in queueing one
// first.
void QKInterfaceExecUnlockScreen(QKExecutionContext &) {
    QKScreenUnlockWithEffect();
}

void QKInterfaceExecUnlockScreenWithEffect(QKExecutionContext &ctx, QKStatement *effect) {
    effect->exec(ctx);
    // If the effect statement fails, the screen stays locked: the error is thrown and the unlock
    // is skipped.
    if (ctx.status != kQKExecutionStatusNormal) {
        ctx.legacyThrow(kQKExecErrorUnlockEffect);
        return;
    }
    QKScreenUnlockWithEffect();
}

// ---------------------------------------------------------------------------------------
// Engine-wide properties the locks and effects read.

void QKInterfaceGetLockCursor(QKExecutionContext &, bool &r_value) {
    r_value = QKlockcursor;
}

// Resets the cursor of the stack that holds the running object, where the unlock command uses the
// default stack. Setting the lock touches no cursor.
void QKInterfaceSetLockCursor(QKExecutionContext &ctx, bool value) {
    QKlockcursor = value;
    if (!value && ctx.object != nullptr) {
        QKStack *stack = ctx.object->getStack();
        if (stack != nullptr)
            stack->resetCursor(true);
    }
}

void QKInterfaceGetLockErrorDialogs(QKExecutionContext &, bool &r_value) {
    r_value = QKlockerrordialogs;
}

// The object is recorded on each set, also when the lock is turned off, so it is that of the last
// setter.
void QKInterfaceSetLockErrorDialogs(QKExecutionContext &ctx, bool value) {
    QKlockerrordialogs = value;
    QKlockerrorsobject = ctx.object;
}

void QKInterfaceGetLockMenus(QKExecutionContext &, bool &r_value) {
    r_value = QKlockmenus;
}

// Refreshes the menu bar for either value, unlike the lock menus command, which only sets the
// flag.
void QKInterfaceSetLockMenus(QKExecutionContext &, bool value) {
    QKlockmenus = value;
    if (QKdisplay != nullptr)
        QKdisplay->updateMenubar();
}

void QKInterfaceGetLockMessages(QKExecutionContext &, bool &r_value) {
    r_value = QKlockmessages;
}

void QKInterfaceSetLockMessages(QKExecutionContext &, bool value) {
    QKlockmessages = value;
}

void QKInterfaceGetEffectRate(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKeffectrate;
}

void QKInterfaceSetEffectRate(QKExecutionContext &, uint32_t value) {
    QKeffectrate = value;
}
