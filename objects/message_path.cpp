// The message path: sends, the handler chain, handler execution, compiling on demand,
// running script text and reporting errors at the top level (see message_path.h).
#include "objects/message_path.h"

#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/debugger_state.h"
#include "script/execution_globals.h"
#include "objects/object.h"
#include "objects/script_lists.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/object_ref.h"
#include "stacks/stack.h"
#include "platform/services/system_services.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/parameter.h"
#include "script/script_state.h"
#include "script/parent_script.h"
#include "script/script_host.h"
#include "script/variable.h"

#include <cstdio>
#include <new>

QKObject *QKtarget;
bool QKmessagemessages;

// Execution errors of the path.
constexpr uint16_t kQKErrorStackTooDeep = 2;
constexpr uint16_t kQKErrorHandlerFailed = 353;
// The parse error that names the object whose script failed.
constexpr uint16_t kQKParseErrorInObject = 1;

static const char *const kQKHandlerKindNames[] = {"undefined", "message", "function", "getprop",
                                                  "setprop",   "before",  "after",    "private"};

const char *QKHandlerKindName(uint8_t kind) {
    return kind < 8 ? kQKHandlerKindNames[kind] : kQKHandlerKindNames[0];
}

// A pass stays a pass when what follows does not handle the message.
static uint32_t CombinePass(uint32_t earlier, uint32_t later) {
    bool pass_stays = earlier == kQKExecutionStatusPass && later == kQKExecutionStatusNotHandled;
    return pass_stays ? kQKExecutionStatusPass : later;
}

static bool GoesOn(uint32_t status) {
    return status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled;
}

static void ClearTheResult() {
    if (QKresult != nullptr && !QKresult->isEmpty())
        QKresult->clear();
}

// ---------------------------------------------------------------------------------------
// Sending.

// "<engine>: Script execution error at line %d, column %d" on the standard error stream.
static void WriteTopLevelErrorLine() {
    uint16_t line = 0, column = 0;
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->getLocation(line, column);
    char *path = nullptr;
    if (QKenginepath == nullptr || !QKStringConvertToCString(QKenginepath, path))
        path = nullptr;
    char text[1024];
    int n = std::snprintf(text, sizeof text, "%s: Script execution error at line %d, column %d\n",
                          path != nullptr ? path : "", int(line), int(column));
    QKMemoryDeallocate(path);
    if (n > 0)
        QKEngineWriteStandardError(text, n < int(sizeof text) ? uint32_t(n) : uint32_t(sizeof text - 1));
}

// How many messages are being delivered, one inside the other. An exit to top abandons
// every handler of the run it happens in; when the outermost delivery returns, that run is
// over, and the next message (a pending one, an event) runs whole. A quit keeps the flag:
// the handlers still running unwind and the loop ends.
static uint32_t s_message_depth;

namespace {
struct QKMessageDepth {
    QKMessageDepth() { s_message_depth++; }
    ~QKMessageDepth() {
        if (--s_message_depth == 0 && QKquitflag == 0)
            QKabortflag = false;
    }
};
} // namespace

// ---------------------------------------------------------------------------------------
// Unheard messages.
//
// Most messages an object sends (the pointer's moves, entering and leaving) are handled by
// nothing on their path. Walking the path for them costs the walk of every link (a card's
// backgrounds among them), so a send first asks whether anything on the path could hear
// it, reading the same state the walk reads at the time of the send: what the links'
// lists hold now, not what they held at an earlier send.

static bool IsBackgroundGroup(const QKObject *object) {
    return object != nullptr && !object->getFlag(kQKGroupFlagNotBackground) && object->getType() == kQKObjectTypeGroup;
}

// The types whose link is QKObject::handle (the object, then its parent).
static bool HasPlainLink(uint32_t type) {
    return type >= kQKObjectTypeGroup && type <= kQKObjectTypeField && type != kQKObjectTypeAnyControl;
}

// An object asked on its own (a library stack, a back script): what its link does with no
// object to pass the message up from.
static bool HearsNothingAlone(QKObject *object, uint8_t kind, QKNameRef name) {
    uint32_t type = object->getType();
    if (type == kQKObjectTypeStack) {
        // A closed stack without a window that has externals makes its window first.
        QKStack *stack = static_cast<QKStack *>(object);
        if (stack->getOpenCount() == 0 && !stack->hasWindowHandle() && !QKStringIsEmpty(stack->getExternals()))
            return false;
        return stack->hearsNothing(kind, name);
    }
    if (type == kQKObjectTypeCard)
        return object->getOpenCount() != 0 && object->hearsNothing(kind, name);
    return HasPlainLink(type) && object->hearsNothing(kind, name);
}

// True when a message of the kind and name sent from the object would pass its whole path
// unheard, and none of the steps its links take on the way (a closed card's purge, the
// window a closed stack with externals makes, the end's recursion error) is due: then its answer is "not
// handled" without the walk. False whenever anything could hear it or any link is of a
// kind not known here; the walk then decides.
static bool PathIsQuiet(QKObject *object, uint8_t kind, QKNameRef name) {
    if (QKfrontscripts != nullptr || QKmessagemessages || QKdispatcher == nullptr ||
        (QKdynamicpathactive && QKdynamicpath != nullptr))
        return false;
    QKObject *from = nullptr;
    QKObject *link = object;
    while (link != QKdispatcher) {
        uint32_t type = link->getType();
        QKObject *next = link->getParent();
        if (type == kQKObjectTypeCard) {
            QKCard *card = static_cast<QKCard *>(link);
            if (card->getOpenCount() == 0 || !card->hearsNothing(kind, name))
                return false;
            if (QKObjectRef *head = card->getObjects()) {
                QKObjectRef *entry = head;
                do {
                    QKControl *control = entry->getObject();
                    if (control != from && IsBackgroundGroup(control) && !control->hearsNothing(kind, name))
                        return false;
                    entry = entry->nextRef();
                } while (entry != head);
            }
        } else if (type == kQKObjectTypeStack) {
            QKStack *stack = static_cast<QKStack *>(link);
            if (!HearsNothingAlone(stack, kind, name))
                return false;
            // A main stack skips the first main stack on the way to the dispatcher.
            if (next != nullptr && next->getType() == kQKObjectTypeStack && QKdispatcher->isMainStack(stack))
                next = next->getParent();
        } else if (!HasPlainLink(type) || !link->hearsNothing(kind, name))
            return false;
        if (next == nullptr)
            return true;
        from = link;
        link = next;
    }
    if (QKcheckrecursion && QKMessagePathStackDepth() > QKrecursionlimit)
        return false;
    if (QKdispatcher->getExternals() != nullptr)
        return false;
    const QKDispatcherStackArray &libraries = QKdispatcher->getStacksInUse();
    for (uint32_t i = 0; i < libraries.count; i++)
        if (!HearsNothingAlone(libraries.stacks[i], kind, name))
            return false;
    if (QKScriptListEntry *entry = QKbackscripts) {
        do {
            if (!entry->removed && !HearsNothingAlone(entry->object, kind, name))
                return false;
            entry = static_cast<QKScriptListEntry *>(entry->next());
        } while (entry != QKbackscripts);
    }
    return true;
}

bool QKObject::hearsNothing(uint8_t kind, QKNameRef name) {
    if (m_parent_script != nullptr)
        return false;
    if (m_handlers == nullptr) {
        // What handleSelf's compile on demand would do: nothing after a failed compile, an
        // empty list for an empty script (or a template), else a compile.
        if ((m_hashandlers & kQKScriptFailedToCompile) != 0)
            return true;
        if (!QKStringIsEmpty(m_script) && m_parent != nullptr)
            return false;
        m_hashandlers = 0;
        return true;
    }
    QKHandler *handler;
    return m_handlers->findHandler(kind, name, handler) != 1 || handler->isPrivate();
}

// Set by a typed send that found its path quiet, so that the send it makes does not ask
// again; taken by the next message().
static const QKObject *s_quiet_sender;

static void ForgetReportedErrors() {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->clear();
    if (QKparseerrors != nullptr)
        QKparseerrors->clear();
    QKerrorobject = nullptr;
}

uint32_t QKObject::message(QKNameRef name, QKParameter *parameters, bool change_default, bool send, bool force) {
    bool known_quiet = s_quiet_sender == this;
    s_quiet_sender = nullptr;
    QKStack *stack = getStack();
    if (QKlockmessages || QKexittotop || (m_state & kQKObjectStateNoMessages) != 0 || m_parent == nullptr)
        return kQKExecutionStatusNotHandled;
    if (getFlag(kQKObjectFlagDisabled) && !send && !force && stack != nullptr && stack->getTool() == 1)
        return kQKExecutionStatusNotHandled;
    QKMessageDepth depth;

    QKStack *old_default = QKdefaultstack;
    QKSavedTarget old_target;
    if (change_default) {
        QKdefaultstack = stack;
        QKtarget = this;
    }
    bool old_dynamic = QKdynamicpathactive;
    QKdynamicpathactive = false;

    uint32_t status;
    if (QKdisplay != nullptr && QKdisplay->checkAbortKey()) {
        QKerrorobject = this;
        status = kQKExecutionStatusError;
    } else {
        QKSystemServices *services = QKSystemGetServices();
        if (services != nullptr)
            services->setAlarm(0.5);
        QKselectedcontext = nullptr;
        if (known_quiet || PathIsQuiet(this, kQKHandlerKindMessage, name))
            status = kQKExecutionStatusNotHandled;
        else {
            status = QKfrontscripts != nullptr ? QKFrontScriptsHandle(1, name, parameters) : kQKExecutionStatusNotHandled;
            if (GoesOn(status) && (QKpausedwindow == nullptr || getStackWindow() != QKpausedwindow))
                status = CombinePass(status, handle(1, name, parameters, this));
        }
    }

    old_target.restore();
    QKdynamicpathactive = old_dynamic;
    if (!(send && change_default && QKdefaultstack != stack))
        QKdefaultstack = old_default;

    if (status != kQKExecutionStatusError || QKerrorsuppression != 0 || QKtrydepth != 0) {
        if (!send)
            ClearTheResult();
        return status;
    }
    if (QKnoui) {
        WriteTopLevelErrorLine();
        // The line is the report, as the error dialog is with a user interface. Inside a
        // running handler the errors reported are then done with, so that the handler's later
        // catch or report holds only its own; the outermost delivery leaves them to its caller.
        if (!send && s_message_depth > 1)
            ForgetReportedErrors();
    } else if (!send)
        reportScriptError();
    return kQKExecutionStatusError;
}

// A typed send: the values become the parameters (each retained).
uint32_t QKObject::messageWithValues(QKNameRef name, const QKValueRef *values, uint32_t count) {
    QKParameter *list = nullptr;
    QKParameter **tail = &list;
    for (uint32_t i = 0; i < count; i++) {
        QKParameter *p;
        if (!QKParameter::createWithValue(values[i], p))
            break;
        *tail = p;
        tail = &p->next;
    }
    uint32_t status = message(name, list, true, false, false);
    QKParameter::deleteList(list);
    return status;
}

// Integers travel as real numbers.
static bool MakeNumbers(const int32_t *numbers, uint32_t count, QKValueRef *r_values) {
    for (uint32_t i = 0; i < count; i++) {
        QKNumberRef n;
        if (!QKNumberCreateWithReal(double(numbers[i]), n)) {
            while (i > 0)
                QKValueRelease(r_values[--i]);
            return false;
        }
        r_values[i] = n;
    }
    return true;
}

uint32_t QKObject::messageWithString(QKNameRef name, QKStringRef first) {
    QKValueRef v[] = {first};
    return messageWithValues(name, v, 1);
}

uint32_t QKObject::messageWithMadeString(QKNameRef name, bool (*make)(const void *, QKStringRef &),
                                         const void *context, QKStringRef &x_made) {
    if (x_made == nullptr) {
        if (QKlockmessages || QKexittotop || (m_state & kQKObjectStateNoMessages) != 0 || m_parent == nullptr)
            return message(name, nullptr, true, false, false);
        if (PathIsQuiet(this, kQKHandlerKindMessage, name)) {
            s_quiet_sender = this;
            return message(name, nullptr, true, false, false);
        }
        if (!make(context, x_made)) {
            x_made = nullptr;
            return kQKExecutionStatusError;
        }
    }
    return messageWithString(name, x_made);
}

uint32_t QKObject::messageWithTwoStrings(QKNameRef name, QKStringRef first, QKStringRef second) {
    QKValueRef v[] = {first, second};
    return messageWithValues(name, v, 2);
}

uint32_t QKObject::messageWithThreeStrings(QKNameRef name, QKStringRef first, QKStringRef second, QKStringRef third) {
    QKValueRef v[] = {first, second, third};
    return messageWithValues(name, v, 3);
}

uint32_t QKObject::messageWithFourStrings(QKNameRef name, QKStringRef first, QKStringRef second, QKStringRef third,
                                          QKStringRef fourth) {
    QKValueRef v[] = {first, second, third, fourth};
    return messageWithValues(name, v, 4);
}

uint32_t QKObject::messageWithNumbers(QKNameRef name, const int32_t *numbers, uint32_t count) {
    // Numbers nothing will read are not made: a message that is not sent at all, or that
    // nothing on its path hears.
    if (QKlockmessages || QKexittotop || (m_state & kQKObjectStateNoMessages) != 0 || m_parent == nullptr)
        return message(name, nullptr, true, false, false);
    if (PathIsQuiet(this, kQKHandlerKindMessage, name)) {
        s_quiet_sender = this;
        return message(name, nullptr, true, false, false);
    }
    QKValueRef values[4] = {};
    if (!MakeNumbers(numbers, count, values))
        return messageWithValues(name, nullptr, 0);
    uint32_t status = messageWithValues(name, values, count);
    for (uint32_t i = 0; i < count; i++)
        QKValueRelease(values[i]);
    return status;
}

uint32_t QKObject::messageWithNumber(QKNameRef name, int32_t first) {
    int32_t n[] = {first};
    return messageWithNumbers(name, n, 1);
}

uint32_t QKObject::messageWithTwoNumbers(QKNameRef name, int32_t first, int32_t second) {
    int32_t n[] = {first, second};
    return messageWithNumbers(name, n, 2);
}

uint32_t QKObject::messageWithThreeNumbers(QKNameRef name, int32_t first, int32_t second, int32_t third) {
    int32_t n[] = {first, second, third};
    return messageWithNumbers(name, n, 3);
}

uint32_t QKObject::messageWithFourNumbers(QKNameRef name, int32_t first, int32_t second, int32_t third,
                                          int32_t fourth) {
    int32_t n[] = {first, second, third, fourth};
    return messageWithNumbers(name, n, 4);
}

uint32_t QKObject::conditionalMessage(uint8_t bit, QKNameRef name) {
    bool handled = parseScript(true, false) && (m_hashandlers & bit) != 0;
    for (QKParentScriptUse *use = m_parent_script; !handled && use != nullptr; use = use->getSuper()) {
        QKObject *behaviour = use->getParentScript()->getObject();
        if (behaviour == nullptr)
            break;
        handled = behaviour->parseScript(true, false) && (behaviour->m_hashandlers & bit) != 0;
    }
    if (!handled)
        return kQKExecutionStatusNormal;
    return message(name, nullptr, true, false, false);
}

uint32_t QKObject::dispatchCall(uint8_t kind, QKNameRef name, QKParameter *parameters) {
    QKStack *old_default = QKdefaultstack;
    QKSavedTarget old_target;
    QKStack *stack = getStack();
    QKdefaultstack = stack;
    QKtarget = this;
    uint32_t status = QKFrontScriptsHandle(kind, name, parameters);
    if (GoesOn(status)) {
        bool old_dynamic = QKdynamicpathactive;
        QKdynamicpathactive = QKdynamicpath != nullptr;
        status = handle(kind, name, parameters, this);
        QKdynamicpathactive = old_dynamic;
    }
    old_target.restore();
    if (QKdefaultstack == stack)
        QKdefaultstack = old_default;
    return status;
}

// ---------------------------------------------------------------------------------------
// The handler chain.

uint32_t QKObject::handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) {
    uint32_t status = handleSelf(kind, name, parameters);
    if (pass_up != nullptr && m_parent != nullptr && GoesOn(status))
        status = CombinePass(status, m_parent->handle(kind, name, parameters, this));
    if (status == kQKExecutionStatusError && QKerrorobject == nullptr)
        QKerrorobject = this;
    return status;
}

// The handler of that kind and name in the list, unless it is private.
static QKHandler *FindPublicHandler(QKHandlerList *list, uint8_t kind, QKNameRef name) {
    QKHandler *handler;
    if (list == nullptr || list->findHandler(kind, name, handler) != 1 || handler->isPrivate())
        return nullptr;
    return handler;
}

static inline uint32_t RunOwnHandler(QKObject *object, QKHandlerList *const &list, uint8_t &x_depth,
                                     QKHandler *handler, QKParameter *parameters);

uint32_t QKObject::handleSelf(uint8_t kind, QKNameRef name, QKParameter *parameters) {
    // A compiled list is current: only an object without one may need compiling.
    if (m_handlers == nullptr)
        parseScript(true, false);
    uint32_t status;
    if (kind == kQKHandlerKindMessage && m_parent_script != nullptr) {
        status = handleInBehavior(kQKHandlerKindBefore, name, parameters);
        if (status == kQKExecutionStatusError || status == kQKExecutionStatusExitToTop)
            return status;
    }
    status = kQKExecutionStatusNotHandled;
    QKHandler *handler = FindPublicHandler(m_handlers, kind, name);
    if (handler != nullptr) {
        status = RunOwnHandler(this, m_handlers, m_scriptdepth, handler, parameters);
        if (status == kQKExecutionStatusError)
            return status;
    }
    if (m_parent_script != nullptr && GoesOn(status)) {
        status = CombinePass(status, handleInBehavior(kind, name, parameters));
        if (status == kQKExecutionStatusError)
            return status;
    }
    if (kind == kQKHandlerKindMessage && m_parent_script != nullptr) {
        uint32_t after = handleInBehavior(kQKHandlerKindAfter, name, parameters);
        if (after == kQKExecutionStatusError || after == kQKExecutionStatusExitToTop)
            return after;
    }
    return status;
}

uint32_t QKObject::handleInBehavior(uint8_t kind, QKNameRef name, QKParameter *parameters) {
    uint32_t status = kQKExecutionStatusNotHandled;
    for (QKParentScriptUse *use = m_parent_script; use != nullptr; use = use->getSuper()) {
        QKObject *behaviour = use->getParentScript()->getObject();
        if (behaviour == nullptr)
            break;
        behaviour->parseScript(true, false);
        QKHandler *handler = FindPublicHandler(behaviour->m_handlers, kind, name);
        if (handler == nullptr)
            continue;
        status = executeBehaviorHandler(handler, parameters, use);
        if (!GoesOn(status))
            break;
    }
    return status;
}

// ---------------------------------------------------------------------------------------
// Executing one handler.

uint32_t QKMessagePathStackDepth() {
    if (QKstacktop == nullptr)
        return 0;
    char *here = static_cast<char *>(__builtin_frame_address(0));
    char *top = static_cast<char *>(QKstacktop);
    return uint32_t((here > top ? here - top : top - here) / kQKStackDepthScale);
}

// Whether the stack has room for one more handler; error 2 when it has not.
static bool StackHasRoom(QKObject *object) {
    if (!QKcheckrecursion || QKMessagePathStackDepth() <= QKrecursionlimit)
        return true;
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(kQKErrorStackTooDeep, 0, 0);
    QKerrorobject = object;
    return false;
}

static void RaiseDepth(uint8_t &x_depth) {
    // Past 255 compiled scripts are no longer freed at close: the count may wrap.
    if (++x_depth == 255)
        QKfreecompiledscripts = false;
}

// Runs the handler, tracing it when the debugger traces the stack.
static uint32_t RunHandler(QKObject *object, QKHandler *handler, QKExecutionContext &ctx, QKParameter *parameters) {
    bool traced = false;
    if (QKtracestack != nullptr && QKdebugmode && object->getStack() == QKtracestack) {
        QKtraceflag = true;
        traced = true;
    }
    uint32_t status = handler->exec(ctx, parameters);
    if (traced && QKtraceflag) {
        QKDebuggerDone(object);
        QKtraceflag = false;
    }
    return status;
}

// Error 353 with the long id of the object whose handler failed.
static void AddHandlerFailed(QKObject *object) {
    QKStringRef long_id = nullptr;
    if (QKexecutionerrors != nullptr && object->getNameProperty(kQKNameFormLongId, long_id))
        QKexecutionerrors->add(kQKErrorHandlerFailed, 0, 0, long_id);
    QKValueReleaseAny(long_id);
}

// A handler of the object's own script run on it (executeHandler), inline in handleSelf,
// which every message and call that finds such a handler passes through. The object's list
// and depth are its members, read where the steps read them.
[[gnu::always_inline]] static inline uint32_t RunOwnHandler(QKObject *object, QKHandlerList *const &list,
                                                            uint8_t &x_depth, QKHandler *handler,
                                                            QKParameter *parameters) {
    if (!StackHasRoom(object))
        return kQKExecutionStatusError;
    if (QKmessagemessages)
        object->sendMessageNotification(handler->getKind(), handler->getName(), true);
    RaiseDepth(x_depth);
    uint32_t status;
    {
        QKExecutionContext ctx(object, list, handler);
        status = RunHandler(object, handler, ctx, parameters);
    }
    if (status == kQKExecutionStatusError)
        AddHandlerFailed(object);
    x_depth--;
    return status;
}

uint32_t QKObject::executeHandler(QKHandler *handler, QKParameter *parameters) {
    return RunOwnHandler(this, m_handlers, m_scriptdepth, handler, parameters);
}

// The context records the behaviour's use, so that the handler sees the object as "me" and
// the behaviour's script locals of this object.
uint32_t QKObject::executeBehaviorHandler(QKHandler *handler, QKParameter *parameters, QKParentScriptUse *use) {
    QKObject *behaviour = use->getParentScript()->getObject();
    if (!StackHasRoom(this))
        return kQKExecutionStatusError;
    if (QKmessagemessages)
        sendMessageNotification(handler->getKind(), handler->getName(), true);
    RaiseDepth(m_scriptdepth);
    RaiseDepth(behaviour->m_scriptdepth);
    uint32_t status;
    {
        QKExecutionContext ctx(this, behaviour->m_handlers, handler);
        ctx.behaviourUse = use;
        status = RunHandler(this, handler, ctx, parameters);
    }
    if (status == kQKExecutionStatusError)
        AddHandlerFailed(behaviour);
    behaviour->m_scriptdepth--;
    m_scriptdepth--;
    return status;
}

// ---------------------------------------------------------------------------------------
// Calls from call nodes.
//
// A call goes to the front scripts, then along the message path of the calling object
// (QKSendAlongPath in the script core). The object's own script is the first place that
// path looks when nothing comes before it: no front scripts, no dynamic path, a compiled
// list, no behaviour (its "before" handlers come first for a command, and for any call it
// is consulted after a pass), and a link that asks nothing before handleSelf: the plain
// link of a control or group, or a stack with no externals to open a window for. (A card
// purges its entries first when closed and asks its backgrounds after a pass; it takes the
// whole path.) Then the handler found there is the handler the whole path would run, so a
// call node may keep it while the object's list keeps its serial, and run it again the way
// handleSelf would, going on as the object's link goes on when it passes.

// What the link of an object of the type asks before handleSelf: nothing (a plain link),
// the stack's externals, or something else (the whole path). An object keeps its type for
// its life, so a kept handler keeps it too.
enum : uint8_t { kOwnFirstNever = 0, kOwnFirstPlain = 1, kOwnFirstStack = 2 };

static uint8_t OwnScriptFirstLink(uint32_t type) {
    if (type == kQKObjectTypeStack)
        return kOwnFirstStack;
    return HasPlainLink(type) ? kOwnFirstPlain : kOwnFirstNever;
}

// For a link that may reach the own script first: whether it does now.
static bool LinkReachesOwnScript(QKObject *object, uint8_t link) {
    if (link == kOwnFirstStack) {
        QKStringRef externals = static_cast<QKStack *>(object)->getExternals();
        return externals == nullptr || QKStringIsEmpty(externals);
    }
    return link == kOwnFirstPlain;
}

// After the own script's handler answered (pass or not handled): the rest of the object's
// link, as QKObject::handle and QKStack::handle go on (a main stack skips the first main
// stack on the way to the dispatcher).
static uint32_t GoOnFromOwnScript(QKObject *object, uint8_t kind, QKNameRef name, QKParameter *parameters,
                                  uint32_t status) {
    QKObject *next = object->getParent();
    if (next == nullptr)
        return status;
    if (object->getType() == kQKObjectTypeStack && next->getType() == kQKObjectTypeStack && QKdispatcher != nullptr &&
        QKdispatcher->isMainStack(static_cast<QKStack *>(object))) {
        next = next->getParent();
        if (next == nullptr)
            return status;
    }
    return CombinePass(status, next->handle(kind, name, parameters, object));
}

static uint32_t SendCall(QKObject *object, uint8_t kind, QKNameRef name, QKParameter *parameters,
                         QKOwnHandlerCache &x_cache) {
    QKHandlerList *list = object->getHandlerList();
    if (list != nullptr && QKfrontscripts == nullptr && QKdynamicpath == nullptr &&
        object->getParentScriptUse() == nullptr) {
        QKHandler *handler = nullptr;
        uint64_t serial = list->getSerial();
        if (x_cache.object == object && x_cache.serial == serial) {
            // The same list of the same object: the object's type, and so its link, too.
            if (LinkReachesOwnScript(object, x_cache.link))
                handler = x_cache.handler;
        } else {
            uint8_t link = OwnScriptFirstLink(object->getType());
            if (LinkReachesOwnScript(object, link)) {
                handler = FindPublicHandler(list, kind, name);
                if (handler != nullptr)
                    x_cache = QKOwnHandlerCache{object, serial, handler, link};
            }
        }
        if (handler != nullptr) {
            bool old_dynamic = QKdynamicpathactive;
            QKdynamicpathactive = false;
            uint32_t status = object->executeHandler(handler, parameters);
            if (GoesOn(status))
                status = GoOnFromOwnScript(object, kind, name, parameters, status);
            if (status == kQKExecutionStatusError && QKerrorobject == nullptr)
                QKerrorobject = object;
            QKdynamicpathactive = old_dynamic;
            return status;
        }
    }
    uint32_t front = QKFrontScriptsHandle(kind, name, parameters);
    if (!GoesOn(front))
        return front;
    bool old_dynamic = QKdynamicpathactive;
    QKdynamicpathactive = QKdynamicpath != nullptr;
    uint32_t status = object->handle(kind, name, parameters, object);
    QKdynamicpathactive = old_dynamic;
    return CombinePass(front, status);
}

[[maybe_unused]] static const bool s_send_call_installed = (QKscripthostsendcall = SendCall, true);

// ---------------------------------------------------------------------------------------
// Scripts.

bool QKHandlerListHasMessageHandler(QKNameRef name, QKHandlerList *list) {
    if (list == nullptr)
        return false;
    QKHandler *handler;
    return FindPublicHandler(list, kQKHandlerKindMessage, name) != nullptr ||
           list->findHandler(kQKHandlerKindBefore, name, handler) == 1 ||
           list->findHandler(kQKHandlerKindAfter, name, handler) == 1;
}

// The tracked messages and their bits.
struct QKTrackedMessage {
    QKNameRef *name;
    uint8_t bit;
};
static const QKTrackedMessage kQKTrackedMessages[] = {
    {&QKN_idle, kQKHandlesIdle},
    {&QKN_mouseWithin, kQKHandlesMouseWithin},
    {&QKN_mouseStillDown, kQKHandlesMouseStillDown},
    {&QKN_preOpenControl, kQKHandlesPreOpenControl},
    {&QKN_openControl, kQKHandlesOpenControl},
    {&QKN_closeControl, kQKHandlesCloseControl},
    {&QKN_resizeControl, kQKHandlesResizeControl},
};

// The parse error naming the object, sent as "scriptParsingError"; the list is emptied.
static void ReportParseFailure(QKObject *object) {
    if (QKparseerrors == nullptr)
        return;
    QKStringRef long_id = nullptr, text = nullptr;
    if (object->getNameProperty(kQKNameFormLongId, long_id))
        QKparseerrors->add(kQKParseErrorInObject, 0, 0, long_id);
    QKValueReleaseAny(long_id);
    if (QKparseerrors->copyText(text)) {
        object->messageWithString(QKN_scriptParsingError, text);
        QKValueRelease(text);
    }
    QKparseerrors->clear();
}

bool QKObject::parseScript(bool report, bool force) {
    if (!force && (m_hashandlers & kQKScriptFailedToCompile) != 0)
        return false;
    if (QKStringIsEmpty(m_script) || m_parent == nullptr) {
        m_hashandlers = 0;
        return true;
    }
    if (!force && m_handlers != nullptr)
        return true;
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, QKN_idle);
    m_hashandlers = 0;
    if (m_handlers == nullptr && (m_handlers = new (std::nothrow) QKHandlerList) == nullptr)
        return false;
    QKStack *stack = getStack();
    if (stack != nullptr)
        stack->beginCompile(this);
    bool compiled = m_handlers->parse(this, m_script) == 1;
    if (stack != nullptr)
        stack->endCompile(this);
    if (!compiled) {
        // The list goes before the report: its message must not find half a script.
        m_hashandlers |= kQKScriptFailedToCompile;
        delete m_handlers;
        m_handlers = nullptr;
        if (report && m_parent != nullptr)
            ReportParseFailure(this);
        return false;
    }
    for (const QKTrackedMessage &tracked : kQKTrackedMessages)
        if (QKHandlerListHasMessageHandler(*tracked.name, m_handlers))
            m_hashandlers |= tracked.bit;
    if ((m_hashandlers & kQKHandlesIdle) != 0 && m_opened > 0 && QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
    return true;
}

QKHandler *QKObject::findHandler(uint8_t kind, QKNameRef name) {
    parseScript(false, false);
    QKHandler *handler;
    if (m_handlers == nullptr || m_handlers->findHandler(kind, name, handler) != 1)
        return nullptr;
    return handler;
}

bool QKObject::hasHandler(uint8_t kind, QKNameRef name) {
    return findHandler(kind, name) != nullptr;
}

bool QKObject::hasMessageHandlerInChain(QKNameRef name) const {
    if (QKHandlerListHasMessageHandler(name, m_handlers))
        return true;
    for (QKParentScriptUse *use = m_parent_script; use != nullptr; use = use->getSuper()) {
        QKObject *behaviour = use->getParentScript()->getObject();
        if (behaviour == nullptr)
            break;
        if (QKHandlerListHasMessageHandler(name, behaviour->m_handlers))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Running script text.

// Compiles the text wrapped in the format into a new list; null when it does not compile.
static QKHandlerList *CompileWrapped(QKObject *object, const char *format, QKStringRef text, bool suppress) {
    QKStringRef source = nullptr;
    QKHandlerList *list = new (std::nothrow) QKHandlerList;
    if (list == nullptr || !QKStringFormat(source, format, text)) {
        delete list;
        return nullptr;
    }
    if (suppress)
        QKerrorsuppression++;
    bool compiled = list->parse(object, source) == 1;
    if (suppress)
        QKerrorsuppression--;
    QKValueRelease(source);
    if (!compiled) {
        delete list;
        return nullptr;
    }
    return list;
}

// Runs the list's handler of that name as a handler of the object, with "lockerrordialogs"
// set and the object as the target. The object counts as running meanwhile.
static uint32_t RunWrapped(QKObject *object, QKHandlerList *list, QKNameRef name, QKExecutionContext &ctx,
                           QKParameter *parameters, uint8_t &x_depth) {
    QKHandler *handler;
    if (list->findHandler(kQKHandlerKindMessage, name, handler) != 1)
        return kQKExecutionStatusNotHandled;
    ctx.handlerList = list;
    ctx.handler = handler;
    QKSavedTarget old_target;
    bool old_lock = QKlockerrordialogs;
    QKtarget = object;
    QKlockerrordialogs = true;
    RaiseDepth(x_depth);
    uint32_t status = handler->exec(ctx, parameters);
    x_depth--;
    QKlockerrordialogs = old_lock;
    old_target.restore();
    return status;
}

uint32_t QKObject::doScript(QKStringRef text) {
    return runScriptText("on message\n%@\nend message\n", text, nullptr);
}

// Runs text as the body of a handler "message" of the object (the format wraps it) with
// the parameters: 1 when the handler answered 1, else 0 with the execution errors emptied.
uint32_t QKObject::runScriptText(const char *format, QKStringRef text, QKParameter *parameters) {
    QKHandlerList *list = CompileWrapped(this, format, text, true);
    if (list == nullptr)
        return kQKExecutionStatusError;
    uint32_t status;
    {
        QKExecutionContext ctx(this);
        status = RunWrapped(this, list, QKN_message, ctx, parameters, m_scriptdepth);
    }
    delete list;
    if (status == kQKExecutionStatusNormal)
        return kQKExecutionStatusNormal;
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->clear();
    return kQKExecutionStatusError;
}

static bool ExpressionError(QKValueRef &r_value) {
    QKStringRef text;
    if (!QKStringCreateWithCString("Error parsing expression\n", text))
        return false;
    r_value = text;
    return true;
}

void QKObject::evalExpression(QKExecutionContext &ctx, QKStringRef text, QKValueRef &r_value) {
    r_value = nullptr;
    QKHandlerList *list = CompileWrapped(this, "on eval\nreturn %@\nend eval\n", text, false);
    if (list == nullptr) {
        ExpressionError(r_value);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKHandlerList *old_list = ctx.handlerList;
    QKHandler *old_handler = ctx.handler;
    uint32_t status = RunWrapped(this, list, QKN_eval, ctx, nullptr, m_scriptdepth);
    // The handler's return value is "the result".
    if (status != kQKExecutionStatusNormal || QKresult == nullptr || !QKresult->copyValueRef(r_value)) {
        ExpressionError(r_value);
        ctx.status = kQKExecutionStatusError;
    }
    ctx.handlerList = old_list;
    ctx.handler = old_handler;
    delete list;
}

// The plain property of the current card set from text, in a context of its own.
bool QKObject::setPropertyFromString(uint32_t property_id, QKStringRef value) {
    QKExecutionContext ctx(this);
    QKExecValue text = kQKExecValueNone;
    text.stringref = QKValueRetain(value != nullptr ? value : kQKEmptyString);
    text.kind = kQKExecValueKindString;
    return setProperty(ctx, 0, property_id, nullptr, false, text);
}

// ---------------------------------------------------------------------------------------
// Reporting.

void QKObject::reportScriptError() {
    QKStringRef parse_text = nullptr, execution_text = nullptr;
    if (QKparseerrors != nullptr && !QKparseerrors->isEmpty()) {
        QKObject *at = QKerrorobject != nullptr ? QKerrorobject : this;
        QKStringRef long_id = nullptr;
        if (at->getNameProperty(kQKNameFormLongId, long_id))
            QKparseerrors->add(kQKParseErrorInObject, 0, 0, long_id);
        QKValueReleaseAny(long_id);
        QKparseerrors->copyText(parse_text);
        QKparseerrors->clear();
    }
    if (QKerrorobject == nullptr)
        QKerrorobject = this;
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->copyText(execution_text);
    QKObject *target = QKerrordialogtarget != nullptr ? QKerrordialogtarget : QKerrorobject;
    if (QKdisplay != nullptr)
        QKdisplay->postMessage(target, QKN_errorDialog, execution_text != nullptr ? execution_text : kQKEmptyString,
                               parse_text != nullptr ? parse_text : kQKEmptyString);
    QKValueReleaseAny(parse_text);
    QKValueReleaseAny(execution_text);
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->clear();
    QKerrorobject = nullptr;
}

void QKObject::sendMessageNotification(uint8_t kind, QKNameRef name, bool handled) {
    QKmessagemessages = false;
    QKValueRef saved = nullptr;
    if (QKresult != nullptr)
        QKresult->copyValueRef(saved);
    QKStringRef kind_name = nullptr;
    if (QKStringCreateWithCString(QKHandlerKindName(kind), kind_name)) {
        messageWithTwoStrings(handled ? QKN_messageHandled : QKN_messageNotHandled, kind_name, QKNameGetString(name));
        QKValueRelease(kind_name);
    }
    if (QKresult != nullptr)
        QKresult->setValue(saved);
    QKValueReleaseAny(saved);
    QKmessagemessages = true;
}
