// Navigation and stack windows. Every card change ends in the stack's setCard followed by
// openInMode; around them the operations keep the engine's roles (default, top and mouse
// stack), the debugger's trace flag (saved, cleared while the card changes, restored) and
// the debug context stack (one entry while the change runs, none past its limit).
#include "exec/interface_navigation.h"

#include "controls/player.h"
#include "controls/button.h"
#include "exec/engine_execution.h"
#include "objects/deletion_pool.h"
#include "objects/engine_utilities.h"
#include "objects/message_path.h"
#include "objects/object.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "platform/services/file_contents.h"
#include "platform/services/file_streams.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/debugger_state.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/execution_globals.h"
#include "script/parameter.h"
#include "script/script_state.h"
#include "script/variable.h"
#include "script/visual_effect.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "util/number_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const QKExecMethodInfo kQKInterfaceNavigationMethods[] = {
    {"Interface.GoCardAsMode", 4},
    {"Interface.GoCardInWindow", 4},
    {"Interface.GoRecentCard", 0},
    {"Interface.GoCardRelative", 2},
    {"Interface.GoCardEnd", 1},
    {"Interface.GoHome", 1},
    {"Interface.PushRecentCard", 0},
    {"Interface.PushCurrentCard", 0},
    {"Interface.PushCard", 1},
    {"Interface.PopToLast", 0},
    {"Interface.Pop", 1},
    {"Interface.OpenStack", 2},
    {"Interface.OpenStackByName", 2},
    {"Interface.SheetStack", 3},
    {"Interface.SheetStackByName", 3},
    {"Interface.DrawerStack", 5},
    {"Interface.DrawerStackByName", 5},
    {"Interface.DrawerStackLegacy", 5},
    {"Interface.DrawerStackByNameLegacy", 5},
    {"Interface.PopupStack", 3},
    {"Interface.PopupStackByName", 3},
    {"Interface.PopupButton", 2},
    {"Interface.CloseStack", 1},
    {"Interface.CloseDefaultStack", 0},
    {"Interface.SaveStack", 1},
    {"Interface.SaveStackAs", 2},
    {"Interface.Revert", 0},
    {"Interface.StartEditingGroup", 1},
    {"Interface.StopEditingGroup", 1},
    {"Interface.StopEditingDefaultStack", 0},
    {"Interface.StopMovingObject", 1},
};
const uint32_t kQKInterfaceNavigationMethodCount = sizeof kQKInterfaceNavigationMethods / sizeof(QKExecMethodInfo);

const QKExecMethodInfo *QKInterfaceNavigationFindMethod(const char *name) {
    for (const QKExecMethodInfo &method : kQKInterfaceNavigationMethods)
        if (std::strcmp(method.name, name) == 0)
            return &method;
    return nullptr;
}

namespace {

bool StackSetCard(QKStack *stack, QKCard *card, bool add_to_recent, bool set_dynamic_path) {
    return stack->setCard(card, add_to_recent, set_dynamic_path);
}

// The stack keeps one edge for a drawer, the position; the alignment stays centred. It has
// no mode 0 either: go home opens the home stack in its default mode.
bool StackOpenInMode(QKStack *stack, const QKRectangle &rect, int32_t mode, QKObject *parent, int32_t position,
                     int32_t) {
    return stack->openInMode(rect, mode == kQKWindowModeHome ? kQKWindowModeDefault : mode, parent, position);
}

const QKInterfaceNavigationCalls kStackCalls = {StackSetCard, StackOpenInMode};
const QKInterfaceNavigationCalls *calls = &kStackCalls;

// The trace flag is saved and cleared while a card changes, so that the messages of the
// change are not traced, and restored after it.
class TraceHold {
public:
    TraceHold() : m_saved(QKtraceflag) { QKtraceflag = false; }
    ~TraceHold() { restore(); }
    void restore() { QKtraceflag = m_saved; }

private:
    bool m_saved;
};

// One debug context entry for the length of an operation (none past the limit).
class ContextEntry {
public:
    explicit ContextEntry(QKExecutionContext &ctx) : m_pushed(QKEngineDebugContextPush(ctx)) {}
    ~ContextEntry() { QKEngineDebugContextPop(m_pushed); }
    ContextEntry(const ContextEntry &) = delete;
    ContextEntry &operator=(const ContextEntry &) = delete;

private:
    bool m_pushed;
};

bool IsOpen(const QKStack *stack) {
    return stack != nullptr && stack->getOpenCount() != 0;
}

// The stack of the object whose script runs; the default stack without one.
QKStack *ContextStack(QKExecutionContext &ctx) {
    QKStack *stack = ctx.object != nullptr ? ctx.object->getStack() : nullptr;
    return stack != nullptr ? stack : QKdefaultstack;
}

// The stack whose rectangle a new window is placed against: the context's stack when it is
// open or when no stack is on top, else the top stack.
QKStack *ReferenceStack(QKExecutionContext &ctx) {
    QKStack *own = ContextStack(ctx);
    if (IsOpen(own) || QKtopstack == nullptr)
        return own;
    return QKtopstack;
}

// The default stack when it is open or when no stack is on top, else the top stack.
QKStack *DefaultOrTopStack() {
    if (IsOpen(QKdefaultstack) || QKtopstack == nullptr)
        return QKdefaultstack;
    return QKtopstack;
}

// The placement of a menu mode: the object takes the menu tracking for the stack; its
// rectangle in window coordinates places the menu.
bool TakeMenuTracking(QKObject *object, QKStack *menu, QKRectangle &r_rect) {
    if (object == nullptr || object->getType() != kQKObjectTypeButton || !object->openMenu(menu))
        return false;
    QKStack *stack = object->getStack();
    r_rect = stack != nullptr ? QKStackTransformRect(stack, object->getRect()) : object->getRect();
    return true;
}

// The stack that owns the window a go names: this window is the default stack's; a number
// the display knows as a window is that window's stack; else a stack of that name.
QKStack *FindWindowStack(QKExecutionContext &ctx, QKStringRef window, bool this_stack) {
    if (this_stack)
        return QKdefaultstack;
    int32_t number = 0;
    if (QKStringToInteger(window, number) && number > 0 && QKdisplay != nullptr && QKdispatcher != nullptr) {
        QKWindowRef record = QKdisplay->windowFromId(uint32_t(number));
        if (record != nullptr) {
            QKStack *owner = QKdispatcher->findStackByWindow(record);
            if (owner != nullptr)
                return owner;
        }
    }
    QKStack *from = ContextStack(ctx);
    return from != nullptr ? from->findStackByNameString(window) : nullptr;
}

// "resizeStack" with the card's size and the stack's size.
void SendResizeStack(QKStack *stack, uint16_t width, uint16_t height) {
    QKCard *card = stack->getCurrentCard();
    if (card == nullptr)
        return;
    QKRectangle card_rect = card->getRect();
    int32_t numbers[4] = {card_rect.width, card_rect.height, width, height};
    QKParameter *first = nullptr, **tail = &first;
    for (int32_t number : numbers) {
        QKNumberRef value = nullptr;
        QKParameter *parameter = nullptr;
        if (!QKNumberCreateWithInteger(number, value) || !QKParameter::createWithValueAndRelease(value, parameter)) {
            QKParameter::deleteList(first);
            return;
        }
        *tail = parameter;
        tail = &parameter->next;
    }
    card->message(QKN_resizeStack, first, true, false, false);
    QKParameter::deleteList(first);
}

// Step 7 of a go: the stack leaves its own window for the window stack's. Answers false
// with error 229 recorded when the window cannot be taken; r_window is the window stack
// (null when the card's stack already owns the window).
bool SwapWindow(QKExecutionContext &ctx, QKStack *stack, QKStringRef window, bool this_stack, int32_t &x_mode,
                QKStack *&r_window) {
    r_window = nullptr;
    QKStack *owner = FindWindowStack(ctx, window, this_stack);
    if (!IsOpen(owner)) {
        ctx.legacyThrow(kQKExecErrorGoWindow);
        return false;
    }
    if (owner == stack)
        return true;
    if (!QKScreenIsLocked() && QKvisualeffectqueue != nullptr)
        owner->snapshotForEffect(owner->getCardRect());
    QKScreenLock();
    x_mode = int32_t(owner->getMode());
    if (x_mode != kQKWindowModeModal && x_mode != kQKWindowModeSheet) {
        owner->keyUnfocus();
        stack->close();
        QKPlayerCloseStackPlayers(owner);
        if (stack->takeWindow(owner)) {
            r_window = owner;
            return true;
        }
    }
    QKScreenUnlock();
    ctx.legacyThrow(kQKExecErrorGoWindow);
    return false;
}

// The go core: the card's stack shows the card in the mode, in its own window or in the
// named one.
void GoCard(QKExecutionContext &ctx, QKCard *card, QKStringRef window, int32_t mode, bool this_stack, bool visible) {
    if (card == nullptr) {
        QKInterfaceSetResultUnlessSet(ctx, "No such card");
        return;
    }
    QKStack *stack = card->getStack();
    if (stack == nullptr)
        return;
    QKRectangle rect;
    QKStack *reference = nullptr;
    if (mode == kQKWindowModePulldown || mode == kQKWindowModePopup || mode == kQKWindowModeOption) {
        if (!TakeMenuTracking(ctx.object, stack, rect)) {
            ctx.legacyThrow(kQKExecErrorGoMenu);
            return;
        }
    } else {
        reference = ReferenceStack(ctx);
        rect = reference != nullptr ? reference->getRect() : stack->getRect();
    }
    const int32_t asked = mode;
    const bool named_window = window != nullptr || this_stack;
    if (mode == kQKWindowModeDefault && stack->getStyle() != 0 && !named_window)
        mode = int32_t(stack->getStyle()) + 2;
    rect.width = stack->getRect().width;
    rect.height = stack->getRect().height;
    QKStack *window_stack = nullptr;
    if (!named_window) {
        if (asked != kQKWindowModeDefault && mode > kQKWindowModeEditable)
            QKScreenForceUnlock();
    } else if (!SwapWindow(ctx, stack, window, this_stack, mode, window_stack)) {
        return;
    }
    TraceHold trace;
    if (!visible && stack->getFlag(kQKObjectFlagVisible)) {
        if (stack->getWindow() != nullptr && QKdisplay != nullptr)
            QKdisplay->restackWindows(stack->getWindow());
        stack->setFlag(false, kQKObjectFlagVisible);
    }
    QKObject *parent = mode == kQKWindowModeSheet || mode == kQKWindowModeDrawer ? reference : nullptr;
    bool ok;
    {
        ContextEntry entry(ctx);
        ok = calls->setCard(stack, card, true, true) && calls->openInMode(stack, rect, mode, parent, 0, 0);
        if (!ok)
            trace.restore();
        if (window_stack != nullptr) {
            SendResizeStack(stack, rect.width, rect.height);
            QKScreenUnlock();
            if (QKvisualeffectqueue != nullptr) {
                bool cancelled = false;
                stack->effectRect(stack->getCardRect(), cancelled);
            }
            bool locked = QKlockmessages;
            QKlockmessages = true;
            window_stack->close();
            QKlockmessages = locked;
            stack->keyFocus();
        }
    }
    trace.restore();
    uint32_t now = stack->getMode();
    if (now == kQKWindowModeToplevel || now == kQKWindowModeEditable)
        QKdefaultstack = stack;
    if (QKmousestack != nullptr)
        QKmousestack->resetCursor(true);
    if (QKabortflag || !ok)
        ctx.status = kQKExecutionStatusError;
}

// The open core.
void OpenStackInMode(QKExecutionContext &ctx, QKStack *stack, QKObject *parent, const QKRectangle &rect,
                     int32_t position, int32_t alignment, int32_t mode) {
    if (stack == nullptr)
        return;
    const bool menu = mode == kQKWindowModePulldown || mode == kQKWindowModePopup || mode == kQKWindowModeOption;
    if (!menu)
        QKWatchCursorShow(ContextStack(ctx), true);
    QKStack *default_stack = QKdefaultstack;
    TraceHold trace;
    if (mode >= kQKWindowModeModeless)
        QKScreenForceUnlock();
    {
        ContextEntry entry(ctx);
        calls->openInMode(stack, rect, mode, parent, position, alignment);
        if (QKwatchcursor) {
            QKwatchcursor = false;
            stack->resetCursor(true);
            if (QKmousestack != nullptr && QKmousestack != stack)
                QKmousestack->resetCursor(true);
        }
    }
    trace.restore();
    if (mode > kQKWindowModeToplevel)
        QKdefaultstack = default_stack;
}

QKRectangle RectOf(const QKStack *stack, const QKStack *fallback) {
    if (stack != nullptr)
        return stack->getRect();
    return fallback != nullptr ? fallback->getRect() : QKRectangle{0, 0, 0, 0};
}

QKStack *FindByName(QKExecutionContext &ctx, QKNameRef name) {
    QKStack *from = ContextStack(ctx);
    QKStack *found = from != nullptr ? from->findStackByNameOrFile(name) : nullptr;
    if (found == nullptr)
        QKInterfaceSetResultUnlessSet(ctx, "can't find stack");
    return found;
}

// The sheet and drawer core: the parent named (or the default stack with in_default) must
// be open; without one the default or top stack places the window.
void OpenStackRelative(QKExecutionContext &ctx, QKStack *stack, QKNameRef parent_name, bool in_default,
                       int32_t position, int32_t alignment, int32_t mode) {
    if (stack == nullptr)
        return;
    QKStack *parent = nullptr;
    if (parent_name != nullptr) {
        QKStack *from = ContextStack(ctx);
        parent = from != nullptr ? from->findStackByNameOrFile(parent_name) : nullptr;
        if (parent == nullptr) {
            ctx.legacyThrow(kQKExecErrorSubwindowParent);
            return;
        }
    }
    if (in_default)
        parent = QKdefaultstack;
    if (parent != nullptr && parent != stack) {
        if (!IsOpen(parent)) {
            ctx.legacyThrow(kQKExecErrorSubwindowParent);
            return;
        }
        OpenStackInMode(ctx, stack, parent, parent->getRect(), position, alignment, mode);
        return;
    }
    QKStack *placing = DefaultOrTopStack();
    OpenStackInMode(ctx, stack, placing, RectOf(placing, stack), position, alignment, mode);
}

} // namespace

void QKInterfaceNavigationSetCalls(const QKInterfaceNavigationCalls *new_calls) {
    calls = new_calls != nullptr ? new_calls : &kStackCalls;
}

void QKInterfaceSetResultUnlessSet(QKExecutionContext &ctx, const char *text) {
    if (QKResultIsEmpty())
        ctx.setTheResultToCString(text);
}

// ---------------------------------------------------------------------------------------
// Going to cards.

void QKInterfaceExecGoCardAsMode(QKExecutionContext &ctx, QKCard *card, int32_t mode, bool visible, bool this_stack) {
    GoCard(ctx, card, nullptr, mode, this_stack, visible);
}

void QKInterfaceExecGoCardInWindow(QKExecutionContext &ctx, QKCard *card, QKStringRef window, bool visible,
                                   bool this_stack) {
    GoCard(ctx, card, window != nullptr ? window : kQKEmptyString, kQKWindowModeModeless, this_stack, visible);
}

void QKInterfaceExecGoRecentCard(QKExecutionContext &ctx) {
    QKInterfaceExecGoCardRelative(ctx, false, 1);
}

// Truncated toward zero into 32 bits (NaN gives 0), then kept to 16 bits as the list counts.
static int16_t RelativeSteps(double amount) {
    if (!(amount == amount))
        return 0;
    double whole = std::clamp(std::trunc(amount), -2147483648.0, 2147483647.0);
    return int16_t(int32_t(whole));
}

void QKInterfaceExecGoCardRelative(QKExecutionContext &, bool forward, double amount) {
    if (QKrecentcards != nullptr)
        QKrecentcards->goRelative(RelativeSteps(forward ? amount : -amount));
}

void QKInterfaceExecGoCardEnd(QKExecutionContext &, bool is_start) {
    if (QKrecentcards != nullptr)
        QKrecentcards->goEnd(is_start);
}

void QKInterfaceExecGoHome(QKExecutionContext &ctx, QKCard *card) {
    if (card == nullptr) {
        QKInterfaceSetResultUnlessSet(ctx, "No such card");
        return;
    }
    QKStack *stack = card->getStack();
    if (stack == nullptr)
        return;
    if (stack != QKdefaultstack && QKdefaultstack != nullptr) {
        QKStack *closing = QKdefaultstack;
        closing->close();
        closing->checkDestroy();
    }
    QKStack *reference = ReferenceStack(ctx);
    QKRectangle rect = RectOf(reference, stack);
    bool ok;
    {
        TraceHold trace;
        ContextEntry entry(ctx);
        ok = calls->setCard(stack, card, true, true) &&
             calls->openInMode(stack, rect, kQKWindowModeHome, nullptr, 0, 0);
    }
    uint32_t now = stack->getMode();
    if (now == kQKWindowModeToplevel || now == kQKWindowModeEditable)
        QKdefaultstack = stack;
    if (QKmousestack != nullptr)
        QKmousestack->resetCursor(true);
    if (QKabortflag || !ok)
        ctx.status = kQKExecutionStatusError;
}

// ---------------------------------------------------------------------------------------
// The pushed-card list.

void QKInterfaceExecPushRecentCard(QKExecutionContext &) {
    if (QKpushedcards != nullptr && QKrecentcards != nullptr)
        QKpushedcards->push(QKrecentcards->getNth(-1));
}

void QKInterfaceExecPushCurrentCard(QKExecutionContext &) {
    if (QKpushedcards != nullptr && QKdefaultstack != nullptr)
        QKpushedcards->push(QKdefaultstack->getCurrentCard());
}

void QKInterfaceExecPushCard(QKExecutionContext &, QKCard *card) {
    if (QKpushedcards != nullptr)
        QKpushedcards->push(card);
}

void QKInterfaceExecPopToLast(QKExecutionContext &ctx) {
    QKCard *card = QKpushedcards != nullptr ? QKpushedcards->pop() : nullptr;
    QKStack *stack = card != nullptr ? card->getStack() : nullptr;
    if (stack == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKdefaultstack = stack;
    bool opened = false;
    {
        TraceHold trace;
        if (calls->setCard(stack, card, true, false))
            opened = calls->openInMode(stack, stack->getRect(), kQKWindowModeDefault, nullptr, 0, 0);
    }
    if (!opened)
        ctx.status = kQKExecutionStatusError;
}

void QKInterfaceExecPop(QKExecutionContext &ctx, QKStringRef &r_card) {
    r_card = nullptr;
    QKCard *card = QKpushedcards != nullptr ? QKpushedcards->pop() : nullptr;
    if (card == nullptr || !card->getNameProperty(kQKNameFormLongId, r_card) || r_card == nullptr) {
        r_card = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

// ---------------------------------------------------------------------------------------
// Opening stacks.

void QKInterfaceExecOpenStack(QKExecutionContext &ctx, QKStack *stack, int32_t mode) {
    if (stack == nullptr)
        return;
    OpenStackInMode(ctx, stack, nullptr, RectOf(DefaultOrTopStack(), stack), 0, 0, mode);
}

void QKInterfaceExecOpenStackByName(QKExecutionContext &ctx, QKNameRef name, int32_t mode) {
    QKStack *stack = FindByName(ctx, name);
    if (stack != nullptr)
        QKInterfaceExecOpenStack(ctx, stack, mode);
}

void QKInterfaceExecSheetStack(QKExecutionContext &ctx, QKStack *stack, QKNameRef parent, bool in_default) {
    OpenStackRelative(ctx, stack, parent, in_default, kQKDrawerPositionDefault, kQKDrawerAlignCenter,
                      kQKWindowModeSheet);
}

void QKInterfaceExecSheetStackByName(QKExecutionContext &ctx, QKNameRef name, QKNameRef parent, bool in_default) {
    QKStack *stack = FindByName(ctx, name);
    if (stack != nullptr)
        QKInterfaceExecSheetStack(ctx, stack, parent, in_default);
}

void QKInterfaceExecDrawerStack(QKExecutionContext &ctx, QKStack *stack, QKNameRef parent, bool in_default,
                                int32_t position, int32_t alignment) {
    OpenStackRelative(ctx, stack, parent, in_default, position, alignment, kQKWindowModeDrawer);
}

void QKInterfaceExecDrawerStackByName(QKExecutionContext &ctx, QKNameRef name, QKNameRef parent, bool in_default,
                                      int32_t position, int32_t alignment) {
    QKStack *stack = FindByName(ctx, name);
    if (stack != nullptr)
        QKInterfaceExecDrawerStack(ctx, stack, parent, in_default, position, alignment);
}

void QKInterfaceExecDrawerStackLegacy(QKExecutionContext &ctx, QKStack *stack, QKNameRef parent, bool in_default,
                                      int32_t position, int32_t alignment) {
    QKInterfaceExecDrawerStack(ctx, stack, parent, in_default, position, alignment);
}

void QKInterfaceExecDrawerStackByNameLegacy(QKExecutionContext &ctx, QKNameRef name, QKNameRef parent,
                                            bool in_default, int32_t position, int32_t alignment) {
    QKInterfaceExecDrawerStackByName(ctx, name, parent, in_default, position, alignment);
}

void QKInterfaceOpenStackRelativeByName(QKExecutionContext &ctx, QKNameRef name, QKNameRef parent, bool in_default,
                                        int32_t position, int32_t alignment, int32_t mode) {
    QKStack *stack = FindByName(ctx, name);
    if (stack != nullptr)
        OpenStackRelative(ctx, stack, parent, in_default, position, alignment, mode);
}

void QKInterfaceExecPopupStack(QKExecutionContext &ctx, QKStack *stack, const QKPoint *at, int32_t mode) {
    if (stack == nullptr)
        return;
    QKObject *target = QKtarget;
    if (target == nullptr || target->getStack() == stack) {
        ctx.legacyThrow(kQKExecErrorSubwindowParent);
        return;
    }
    // Only a target that takes the menu tracking (a button) pops a menu up.
    QKRectangle rect;
    if (!TakeMenuTracking(target, stack, rect))
        return;
    if (mode == kQKWindowModePopup && at != nullptr)
        QKmouseloc = *at;
    OpenStackInMode(ctx, stack, nullptr, rect, 0, 0, mode);
    if (QKabortflag)
        ctx.status = kQKExecutionStatusError;
}

void QKInterfaceExecPopupStackByName(QKExecutionContext &ctx, QKNameRef name, const QKPoint *at, int32_t mode) {
    QKStack *stack = FindByName(ctx, name);
    if (stack != nullptr)
        QKInterfaceExecPopupStack(ctx, stack, at, mode);
}

// The button's menu becomes a popup menu at the pointer; a press still down is released on
// the target first.
void QKInterfaceExecPopupButton(QKExecutionContext &ctx, QKObject *button, const QKPoint *at) {
    if (QKmousestack == nullptr) {
        ctx.legacyThrow(kQKExecErrorPopupNoMouseStack);
        return;
    }
    if (button == nullptr)
        return;
    if (at != nullptr)
        QKmouseloc = *at;
    if (button->getType() != kQKObjectTypeButton)
        return;
    QKButton *menu_button = static_cast<QKButton *>(button);
    menu_button->setMenuModeValue(kQKMenuModePopup);
    if (!menu_button->prepareMenu())
        return;
    if (QKbuttonstate != 0 && QKtarget != nullptr)
        QKtarget->mouseUp(0);
    menu_button->openMenu(true);
}

// ---------------------------------------------------------------------------------------
// Closing, saving and reverting.

void QKInterfaceExecCloseStack(QKExecutionContext &, QKStack *stack) {
    if (stack == nullptr)
        return;
    stack->close();
    stack->checkDestroy();
}

void QKInterfaceExecCloseDefaultStack(QKExecutionContext &ctx) {
    QKInterfaceExecCloseStack(ctx, QKdefaultstack);
}

void QKInterfaceExecSaveStack(QKExecutionContext &ctx, QKStack *stack) {
    QKInterfaceExecSaveStackAs(ctx, stack, kQKEmptyString);
}

void QKInterfaceExecSaveStackAs(QKExecutionContext &ctx, QKStack *stack, QKStringRef path) {
    ctx.setTheResultToEmpty();
    if (!ctx.ensureDiskAccessIsAllowed() || stack == nullptr)
        return;
    stack->saveRequest(path != nullptr ? path : kQKEmptyString);
}

namespace {

// The new copy read from the file while the stack to revert is out of the main-stack list,
// so that the reader registers it as a stack of its own. Null, with the stack back in its
// place, when the file does not load.
QKStack *ReadRevertedCopy(QKStack *stack, QKStringRef path, QKDataRef bytes) {
    QKListNode *before = stack->prev() != stack ? stack->prev() : nullptr;
    QKdispatcher->removeStack(stack);
    QKFileHandle *file = QKSystemOpenMemoryFile(QKDataGetBytePtr(bytes), QKDataGetByteCount(bytes));
    QKStack *copy = nullptr;
    bool locked = QKlockmessages;
    QKlockmessages = true;
    QKerrorsuppression++;
    bool read = file != nullptr && QKdispatcher->loadFile(path, kQKEmptyString, file, copy) == 0 && copy != nullptr;
    QKerrorsuppression--;
    QKlockmessages = locked;
    if (file != nullptr)
        QKSystemCloseFile(file);
    // Back in its old place in the list, in front of the copy.
    if (before != nullptr)
        before->append(stack);
    else
        QKdispatcher->appendStack(stack);
    if (read && copy != stack)
        return copy;
    return nullptr;
}

} // namespace

// The stack is deleted only once its file has been read into a new copy: a stack without a
// file, a missing file or one that does not load keeps the stack and its unsaved changes.
void QKInterfaceExecRevert(QKExecutionContext &ctx) {
    QKStack *top = QKtopstack;
    if (top == nullptr || QKdispatcher == nullptr)
        return;
    const QKRectangle rect = top->getRect();
    const int32_t mode = int32_t(top->getMode());
    QKStack *stack = top->getMainStack();
    if (stack == nullptr)
        return;
    if (stack == QKdispatcher->getStacks()) {
        ctx.legacyThrow(kQKExecErrorRevertHome);
        return;
    }
    QKStringRef path = stack->getFileName();
    if (QKStringIsEmpty(path)) {
        QKInterfaceSetResultUnlessSet(ctx, "can't revert stack: it has no file");
        return;
    }
    QKValueRetain(path);
    QKDataRef bytes = nullptr;
    QKStack *copy = nullptr;
    if (QKSystemLoadBinaryFile(path, bytes))
        copy = ReadRevertedCopy(stack, path, bytes);
    if (bytes != nullptr)
        QKValueRelease(bytes);
    if (copy == nullptr) {
        QKValueRelease(path);
        ctx.setTheResultToEmpty();
        ctx.setTheResultToCString("can't revert stack: its file does not load");
        return;
    }
    bool locked = QKlockmessages;
    QKlockmessages = true;
    QKerrorsuppression++;
    bool deleted = stack->deleteObject();
    QKerrorsuppression--;
    QKlockmessages = locked;
    if (!deleted) {
        // The stack stays: the copy goes again.
        QKdispatcher->destroyStack(copy, true);
        QKValueRelease(path);
        QKInterfaceSetResultUnlessSet(ctx, "can't revert stack: it cannot be deleted");
        return;
    }
    stack->scheduleDeletion(false);
    QKValueRelease(path);
    calls->openInMode(copy, rect, mode != 0 ? mode : kQKWindowModeDefault, nullptr, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Background editing and moves.

void QKInterfaceExecStartEditingGroup(QKExecutionContext &ctx, QKGroup *group) {
    QKStack *stack = group != nullptr ? group->getStack() : nullptr;
    if (stack == nullptr)
        return;
    if (stack->getCantModify()) {
        ctx.legacyThrow(kQKExecErrorEditGroupCantModify);
        return;
    }
    stack->startEditingGroup(group);
}

void QKInterfaceExecStopEditingGroup(QKExecutionContext &, QKGroup *group) {
    QKStack *stack = group != nullptr ? group->getStack() : nullptr;
    if (stack != nullptr)
        stack->stopEditingGroup();
}

void QKInterfaceExecStopEditingDefaultStack(QKExecutionContext &) {
    if (QKdefaultstack != nullptr)
        QKdefaultstack->stopEditingGroup();
}

void QKInterfaceExecStopMovingObject(QKExecutionContext &, QKObject *object) {
    if (QKdisplay != nullptr && object != nullptr)
        QKdisplay->stopMove(object, false);
}
