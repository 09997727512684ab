// The new generation of plug-in: a static descriptor, handlers over variable objects and
// the versioned interface table of 31 functions.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "exec/externals/external_variables.h"
#include "exec/externals/externals.h"
#include "exec/externals/main_thread.h"
#include "objects/control.h"
#include "objects/message_path.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "platform/services/system_services.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/resolution.h"
#include "script/container.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_call.h"
#include "script/keywords.h"
#include "script/parameter.h"
#include "script/variable.h"
#include "util/cstring.h"
#include "script/varref.h"
#include "stacks/card.h"
#include "stacks/stack.h"

namespace {

// Gives null when there are no system services, when the name string cannot be made or when the
// lookup finds nothing. The callers read that null differently: prepare fails, initialize succeeds
// without calling anything, finalize does nothing.
void *Symbol(void *module, const char *name) {
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef text = nullptr;
    void *address = services != nullptr && QKStringCreateWithCString(name, text)
                        ? services->resolveModuleSymbol(module, text)
                        : nullptr;
    QKValueRelease(text);
    return address;
}

// The calling handler's "it" for context query 4: its reference variable is made when a
// plug-in first asks, which most calls never do.
struct ItOfCall {
    // The context that was current when handle was entered, which may be null. It is kept here
    // because QKcurrentcontext can be another one by the time the plug-in asks.
    QKExecutionContext *context;
    // Null until query 4 is asked. handle releases it when the call ends, so the plug-in must
    // retain it to keep it longer.
    QKExternalVariable *made;
};
// Points at a record in the frame of the innermost running handle. handle saves the old pointer
// and puts it back, so a plug-in call nested in another sees its own "it" and the outer one finds
// its record again afterwards.
ItOfCall *s_it = nullptr;
// The reference variable on "the result", made on first use and kept for the run.
QKExternalVariable *s_result = nullptr;

// One loaded plug-in. prepare has to succeed first, because it sets the descriptor that the
// handler methods index without a check; initialize then opens the way for handle. Calls into the
// plug-in's code go through QKExternalGuard, which reports a failure as a code instead of letting
// it unwind through the engine.
class ExternalV1 : public QKExternal {
public:
    ~ExternalV1() override = default;
    const char *getName() override { return descriptor != nullptr ? descriptor->name : ""; }
    // Kind 1 stays 1 and any other kind becomes 2, the same mapping that listHandlers reports.
    uint32_t getHandlerType(uint32_t index) override { return descriptor->handlers[index].kind == 1 ? 1 : 2; }
    bool listHandlers(QKExternalListCallback callback, void *context) override;
    uint32_t handle(QKObject *object, uint8_t kind, uint32_t index, QKParameter *parameters) override;
    bool prepare() override;
    bool initialize() override;
    void finalize() override;

    // Owned by the plug-in's module, never freed here, so it is valid only while that module stays
    // loaded.
    const QKExternalDescriptor *descriptor = nullptr;
    // Bit 0 is set once QKExternalInitialize has been called and has answered nonzero. Without it
    // handle throws an error instead of calling the plug-in.
    uint8_t flags = 0;
};

// A null handler array or a null record name ends the records.
bool ExternalV1::listHandlers(QKExternalListCallback callback, void *context) {
    // No descriptor or no array counts as an empty list, not as a failure. False is kept for a
    // callback that asked to stop.
    if (descriptor == nullptr || descriptor->handlers == nullptr)
        return true;
    // Caps the walk at 65536 records, so an array without an end record does not run on for ever.
    for (uint32_t i = 0; i <= 0xFFFF; i++) {
        const QKExternalHandler &record = descriptor->handlers[i];
        if (record.kind == 0 || record.name == nullptr)
            break;
        // The position i is passed on as the handler's index; handle and getHandlerType use such
        // an index to reach the same record again.
        if (!callback(context, record.kind == 1 ? 1 : 2, record.name, i))
            return false;
    }
    return true;
}

// The guard takes a plain function and one pointer, so a lambda handed to it can capture nothing.
// The function to call and its answer therefore travel together in a struct; HandlerCall and the
// local Call in initialize work the same way.
struct DescribeCall {
    QKExternalDescribeFunction function;
    const QKExternalDescriptor *result;
};

// Asks the plug-in for its descriptor and stores it only after every check has passed, so a failed
// prepare leaves the member as it was.
bool ExternalV1::prepare() {
    DescribeCall call = {reinterpret_cast<QKExternalDescribeFunction>(Symbol(module, "QKExternalDescribe")), nullptr};
    uint32_t code = 0;
    if (call.function == nullptr ||
        !QKExternalGuard([](void *c) { auto *d = static_cast<DescribeCall *>(c); d->result = d->function(); }, &call,
                         code))
        return false;
    // A descriptor without a name cannot be listed or named in errors.
    if (call.result == nullptr || call.result->name == nullptr)
        return false;
    descriptor = call.result;
    return true;
}

// Declared ahead because initialize hands the table out, while the table itself can only be
// defined after the functions it lists.
const QKExternalInterface &InterfaceTable();

bool ExternalV1::initialize() {
    auto function = reinterpret_cast<QKExternalInitializeFunction>(Symbol(module, "QKExternalInitialize"));
    if (function == nullptr)
        return true;
    struct Call {
        QKExternalInitializeFunction function;
        uint8_t answer;
    } call = {function, 0};
    uint32_t code = 0;
    // The plug-in receives the table by address and may keep it, which works because the table is
    // a constant with static lifetime. A failure inside the guard and an answer of 0 both count as
    // a refusal and leave the flag clear.
    if (!QKExternalGuard([](void *c) { auto *d = static_cast<Call *>(c); d->answer = d->function(&InterfaceTable()); },
                         &call, code) ||
        call.answer == 0)
        return false;
    flags |= 1;
    return true;
}

void ExternalV1::finalize() {
    auto function = reinterpret_cast<QKExternalFinalizeFunction>(Symbol(module, "QKExternalFinalize"));
    uint32_t code = 0;
    // The function's address is itself the context pointer, as there is no argument or answer to
    // carry. The guard's result is dropped: a plug-in that fails while closing does not stop the
    // engine from going on.
    if (function != nullptr)
        QKExternalGuard([](void *c) { reinterpret_cast<QKExternalFinalizeFunction>(c)(); },
                        reinterpret_cast<void *>(function), code);
}

// The argument variable of one parameter: a reference on a variable passed by reference,
// a copy of a keyed container's element, else a temporary holding the value.
// Most arguments are held values, which need no context.
QKExternalVariable *ArgumentOf(QKExternalLazyContext &ctx, QKParameter *parameter) {
    // The order of the tests matters. A parameter tied to a variable or container must not be
    // taken for a plain value, or the plug-in's writes would go to a temporary instead of the
    // script's variable.
    const QKExecValue &held = parameter->getExecValue();
    if (parameter->variable == nullptr && parameter->container == nullptr) {
        if (held.kind == kQKExecValueKindDouble) {
            // Starts from the empty string and then takes the double directly, so the number is
            // not turned into text on the way.
            QKExternalVariable *made = QKExternalTemporaryVariableCreate(kQKEmptyString);
            if (made != nullptr)
                made->setNumber(held.double_value);
            return made;
        }
        if (QKExecValueIsValueKind(held.kind) && held.valueref != nullptr)
            return QKExternalTemporaryVariableCreate(held.valueref);
    }
    if (parameter->variable != nullptr)
        return QKExternalReferenceVariableCreate(parameter->variable);
    if (parameter->container != nullptr) {
        // No keys means the container stands for the whole variable, so it is passed by reference.
        // With one key or more, as for a[1], the plug-in gets a copy of the element, and what it
        // writes there does not reach the array.
        if (parameter->container->key_count == 0)
            return QKExternalReferenceVariableCreate(parameter->container->variable);
        QKValueRef value = nullptr;
        QKExecutionContext fresh(ctx.object());
        if (!parameter->container->copyValue(fresh, value))
            return nullptr;
        QKExternalVariable *made = QKExternalTemporaryVariableCreate(value);
        // copyValue gave this function its own reference to the value. It is dropped once the
        // variable has been made, whether or not that worked.
        QKValueRelease(value);
        return made;
    }
    QKValueRef value = nullptr;
    // Last resort for a parameter that holds neither a ready value nor a variable. Only this path
    // asks the lazy context for a full one.
    if (!parameter->eval(ctx.get(), value))
        return nullptr;
    QKExternalVariable *made = QKExternalTemporaryVariableCreate(value);
    QKValueRelease(value);
    return made;
}

struct HandlerCall {
    QKExternalHandlerFunction function;
    QKExternalVariableRef *argv;
    uint32_t argc;
    QKExternalVariableRef result;
    uint8_t answer;
};

// Turns the parameters into variables, calls the plug-in under the guard, moves its answer into
// "the result" or an error, then gives up the variables. Status starts as an error and becomes
// normal on one path only: the call came through and answered nonzero.
uint32_t ExternalV1::handle(QKObject *object, uint8_t kind, uint32_t index, QKParameter *parameters) {
    const QKExternalHandler &record = descriptor->handlers[index];
    // A name may be registered as a command and asked for as a function, or the reverse. Answering
    // "not handled" lets the caller look further instead of running the wrong kind.
    if (uint32_t(record.kind) != kind)
        return kQKExecutionStatusNotHandled;
    if ((flags & 1) == 0) {
        QKStringRef name = nullptr;
        if (QKStringCreateWithCString(getName(), name))
            QKExternalThrow(kQKExecErrorExternalNotInitialized, name);
        QKValueReleaseAny(name);
        return kQKExecutionStatusError;
    }
    QKExternalLazyContext ctx(object);
    uint32_t argc = 0;
    // Counted first, since the count decides between the array in the frame and an allocated
    // block: 8 arguments still use the frame, 9 allocate 10 slots.
    for (QKParameter *p = parameters; p != nullptr; p = p->next)
        argc++;
    // A few arguments fit the frame; more take one block.
    QKExternalVariableRef inline_argv[8];
    void *block = nullptr;
    if (argc > 8 && !QKMemoryAllocate(sizeof(QKExternalVariableRef) * (size_t(argc) + 1), block))
        return kQKExecutionStatusError;
    QKExternalVariableRef *argv = argc > 8 ? static_cast<QKExternalVariableRef *>(block) : inline_argv;
    uint32_t i = 0;
    // Parameters are converted from first to last, so any that need evaluating are evaluated in
    // the order of the call.
    for (QKParameter *p = parameters; p != nullptr; p = p->next)
        argv[i++] = ArgumentOf(ctx, p);
    QKExternalVariable *result = QKExternalTemporaryVariableCreate(kQKEmptyString);
    // From here to the restore below there must be no early return, or s_it would be left pointing
    // into a dead frame.
    ItOfCall it = {QKcurrentcontext, nullptr};
    ItOfCall *old_it = s_it;
    s_it = &it;

    uint32_t status = kQKExecutionStatusError;
    if (result != nullptr) {
        HandlerCall call = {record.function, argv, argc, result, 0};
        uint32_t code = 0;
        if (!QKExternalGuard([](void *c) {
                auto *d = static_cast<HandlerCall *>(c);
                d->answer = d->function(d->argv, d->argc, d->result);
            },
                             &call, code)) {
            // The plug-in's code was cut short, so its result variable is not looked at. The error
            // carries the plug-in's name and the code from the guard.
            QKExternalThrowException(getName(), code);
        } else if (call.answer != 0) {
            // A number goes into "the result" as a plain double, as a script's return puts it.
            // Writing "the result" reads nothing of a context: any one serves.
            static QKExecutionContext s_writer;
            double number = 0;
            if (result->getNumber(number))
                s_writer.setTheResultToReal(number);
            else
                s_writer.setTheResultToValue(result->getValue());
            status = kQKExecutionStatusNormal;
        } else {
            // An answer of 0 means the handler failed, and whatever it left in its result becomes
            // the error's hint. If that has no text form, the empty string is retained in its
            // place, so the single release below fits both cases.
            QKStringRef hint = nullptr;
            QKValueRef value = result->getValue();
            if (value == nullptr || !ctx.get().convertToString(value, hint))
                hint = QKValueRetain(kQKEmptyString);
            QKExternalThrow(kQKExecErrorExternalFailed, hint);
            QKValueRelease(hint);
        }
    }
    s_it = old_it;
    // The engine's own variables of the call end here; one the plug-in retained lives on,
    // detached from the script variable it was a window on.
    for (uint32_t j = 0; j < argc; j++) {
        QKExternalVariable *arg = static_cast<QKExternalVariable *>(argv[j]);
        // A count above 1 means somebody besides this call holds the variable. It has to be
        // detached before the release, while this call still has its own reference and the object
        // is certain to exist.
        if (arg != nullptr && arg->references > 1)
            QKExternalReferenceVariableDetach(arg);
        QKExternalVariableReleaseObject(arg);
    }
    QKMemoryDeallocate(block);
    if (it.made != nullptr && it.made->references > 1)
        QKExternalReferenceVariableDetach(it.made);
    QKExternalVariableReleaseObject(it.made);
    QKExternalVariableReleaseObject(result);
    return status;
}

// ---------------------------------------------------------------------------------------
// Objects, scripts and the context.

QKObjectHandle *Handle(QKExternalObjectRef ref) {
    // A plug-in's object reference is a QKObjectHandle under another type, so converting is only a
    // cast. Callers check for null first.
    return reinterpret_cast<QKObjectHandle *>(ref);
}

// Plug-ins get a handle, not the object's address. The object can then be deleted while the
// plug-in still holds the reference, and later calls notice it because getObject gives null.
QKExternalError HandOut(QKObject *object, QKExternalObjectRef *r_object) {
    QKObjectHandle *handle = object->getHandle();
    if (handle == nullptr)
        return kQKExternalErrorOutOfMemory;
    *r_object = reinterpret_cast<QKExternalObjectRef>(handle);
    return kQKExternalErrorNone;
}

// False covers null text, text too long for a 32-bit length, malformed UTF-8 and a string that
// could not be created. Callers cannot tell these apart and report them all with one error code.
bool DecodeUTF8(const char *text, QKStringRef &r_string) {
    if (text == nullptr)
        return false;
    size_t length = std::strlen(text);
    return length <= UINT32_MAX && QKExternalIsUTF8(text, length) &&
           QKStringCreateWithBytes(text, uint32_t(length), kQKStringEncodingUTF8, false, r_string);
}

// Gives a delimiter in the form the low byte of options asks for, by way of a scratch variable, so
// the conversions are the ones plug-in variables already use.
QKExternalError Delimiter(QKStringRef delimiter, uint32_t options, void *r_value) {
    QKExternalVariable *scratch = QKExternalTemporaryVariableCreate(delimiter);
    if (scratch == nullptr)
        return kQKExternalErrorOutOfMemory;
    // Only the low byte picks the form: options of 0x105 select form 5. The full options still go
    // to the fetch.
    uint32_t form = options & 0xFF;
    QKExternalError error = kQKExternalErrorNone;
    if (form == 5 || form == 6) {
        // The plug-in owns what it gets: a copy, not the scratch variable's cached buffer.
        error = QKExternalVariableFetch(scratch, options, r_value);
        if (error == kQKExternalErrorNone) {
            if (form == 5) {
                auto *chars = static_cast<QKExternalChars *>(r_value);
                void *copy = nullptr;
                // Copies one byte more than the counted length, so the byte after the text comes
                // along: a delimiter of 1 byte copies 2.
                error = QKMemoryAllocateCopy(chars->buffer, size_t(chars->length) + 1, copy) ? 0 : 1;
                chars->buffer = copy;
            } else {
                char **text = static_cast<char **>(r_value);
                *text = strdup(*text);
                error = *text != nullptr ? 0 : 1;
            }
        }
    } else if (form == 7 || form == 8 || form == 9 || form == 10 || form == 22) {
        error = QKExternalVariableFetch(scratch, options, r_value);
    } else {
        error = kQKExternalErrorBadForm;
    }
    // Must come after the copies above, because until then r_value points into a buffer that
    // belongs to the scratch variable.
    QKExternalVariableReleaseObject(scratch);
    return error;
}

} // namespace

extern "C" {

// What r_value must point at depends on the tag: an object reference for 1, 2, 12 and 13, a
// variable reference for 3 and 4, one byte for 5, 6, 14 and 19, and for 8 to 11 whatever the form
// in options calls for.
static QKExternalError QK_EXTERNAL_CALL ContextQuery(uint32_t tag, uint32_t options, void *r_value) {
    QKExecutionContext *ctx = QKcurrentcontext;
    if (r_value == nullptr)
        return kQKExternalErrorNoValue;
    switch (tag) {
    case 1:
    case 2: {
        // Tag 1 is the object whose script is running, tag 2 the target of the message.
        // ObjectDispatch changes the target for as long as its message runs, so tag 2 asked from
        // within it gives the object dispatched to.
        QKObject *object = tag == 1 ? (ctx != nullptr ? ctx->object : nullptr) : QKtarget;
        if (object == nullptr)
            return kQKExternalErrorNoObject;
        return HandOut(object, static_cast<QKExternalObjectRef *>(r_value));
    }
    case 3:
        // The engine keeps the reference in s_result, and every query of the run gets the same
        // variable. If making it fails, s_result stays null and the next query tries again.
        if (s_result == nullptr && (s_result = QKExternalReferenceVariableCreate(QKresult)) == nullptr)
            return kQKExternalErrorOutOfMemory;
        *static_cast<QKExternalVariableRef *>(r_value) = s_result;
        return kQKExternalErrorNone;
    case 4:
        // Made at most once per handler call, so repeated queries give the same variable. Outside
        // a handler call, or when the handler was entered without a context, the plug-in gets null
        // and an error.
        if (s_it != nullptr && s_it->made == nullptr && s_it->context != nullptr)
            if (QKVarref *ref = s_it->context->getItVarref())
                s_it->made = QKExternalReferenceVariableCreate(ref->evalVariable(*s_it->context));
        *static_cast<QKExternalVariableRef *>(r_value) = s_it != nullptr ? s_it->made : nullptr;
        return s_it != nullptr && s_it->made != nullptr ? kQKExternalErrorNone : kQKExternalErrorNoVariable;
    case 5: *static_cast<uint8_t *>(r_value) = QKExternalCallingSettings().caseSensitive; return 0;
    case 6: *static_cast<uint8_t *>(r_value) = QKExternalCallingSettings().convertOctals; return 0;
    case 14: *static_cast<uint8_t *>(r_value) = QKExternalCallingSettings().wholeMatches; return 0;
    case 19: *static_cast<uint8_t *>(r_value) = 1; return 0;
    case 8:
    case 9:
    case 10:
    case 11: {
        // Delimiters are read from the calling script's settings, so a plug-in splits text the way
        // the script that called it does.
        const QKExecutionContext &settings = QKExternalCallingSettings();
        QKStringRef delimiter = tag == 8   ? settings.itemDelimiter
                                : tag == 9 ? settings.lineDelimiter
                                : tag == 10 ? settings.columnDelimiter
                                            : settings.rowDelimiter;
        return Delimiter(delimiter, options, r_value);
    }
    case 12:
    case 13:
        if (QKdefaultstack == nullptr)
            return kQKExternalErrorNoDefaultStack;
        if (tag == 13) {
            // A default stack without a current card gives the same error as no default stack at
            // all.
            QKCard *card = QKdefaultstack->getCurrentCard();
            if (card == nullptr)
                return kQKExternalErrorNoDefaultStack;
            return HandOut(card, static_cast<QKExternalObjectRef *>(r_value));
        }
        return HandOut(QKdefaultstack, static_cast<QKExternalObjectRef *>(r_value));
    default:
        return kQKExternalErrorBadContextQuery;
    }
}

// The older signature has no options, which only the delimiter tags read. They get a fixed form
// here, because options of 0 would mean form 0, which Delimiter refuses.
static QKExternalError QK_EXTERNAL_CALL ContextQueryLegacy(uint32_t tag, void *r_value) {
    if (tag >= 8 && tag <= 11)
        return ContextQuery(tag, kQKExternalFormNativeChar, r_value);
    return ContextQuery(tag, 0, r_value);
}

// Fills the table slots that have no function, so a call through one gets an error code instead of
// jumping through a null pointer.
static QKExternalError QK_EXTERNAL_CALL Reserved() {
    return kQKExternalErrorNotImplemented;
}

static QKExternalError QK_EXTERNAL_CALL ObjectResolve(const char *chunk, QKExternalObjectRef *r_object) {
    if (chunk == nullptr)
        return kQKExternalErrorNoText;
    // With nowhere to put the object, the chunk is not resolved at all. Success here says nothing
    // about whether it exists.
    if (r_object == nullptr)
        return kQKExternalErrorNone;
    QKStringRef text = nullptr;
    if (!DecodeUTF8(chunk, text))
        return kQKExternalErrorOutOfMemory;
    QKObject *object = nullptr;
    // Resolving runs in a context of its own, built from the calling script's settings, so the
    // chunk is read under that script's rules.
    QKExecutionContext ctx(QKExternalCallingSettings());
    uint32_t error = QKExternalResolveChunk(ctx, text, object);
    QKValueRelease(text);
    if (error != kQKExternalErrorNone)
        return error;
    return HandOut(object, r_object);
}

static QKExternalError QK_EXTERNAL_CALL ObjectExists(QKExternalObjectRef object, uint8_t *r_exists) {
    if (object == nullptr)
        return kQKExternalErrorNoHandle;
    // A deleted object is an answer here, not an error as it is in ObjectDispatch and
    // ObjectProperty.
    if (r_exists != nullptr)
        *r_exists = Handle(object)->exists();
    return kQKExternalErrorNone;
}

static QKExternalError QK_EXTERNAL_CALL ObjectRetain(QKExternalObjectRef object) {
    if (object == nullptr)
        return kQKExternalErrorNoHandle;
    Handle(object)->retain();
    return kQKExternalErrorNone;
}

static QKExternalError QK_EXTERNAL_CALL ObjectRelease(QKExternalObjectRef object) {
    if (object == nullptr)
        return kQKExternalErrorNoHandle;
    Handle(object)->release();
    return kQKExternalErrorNone;
}

// Sends a message to an object with the values of the given variables as parameters. The return
// code only says whether the message could be sent; how the handler ended, a script error
// included, is told through r_status.
static QKExternalError QK_EXTERNAL_CALL ObjectDispatch(QKExternalObjectRef ref, uint8_t is_function,
                                                        const char *message, QKExternalVariableRef *argv,
                                                        uint32_t argc, uint32_t *r_status) {
    if (ref == nullptr)
        return kQKExternalErrorNoHandle;
    if (message == nullptr)
        return kQKExternalErrorNoMessage;
    if (argv == nullptr && argc != 0)
        return kQKExternalErrorNoArguments;
    QKObject *object = Handle(ref)->getObject();
    if (object == nullptr)
        return kQKExternalErrorObjectGone;
    QKStringRef text = nullptr;
    QKNameRef name = nullptr;
    // A name that cannot be decoded is a failure, not a message that went nowhere.
    if (!DecodeUTF8(message, text) || !QKNameCreateAndRelease(text, name))
        return kQKExternalErrorOutOfMemory;
    // tail points at the link to fill next, so parameters are appended in the order of argv and
    // the first one needs no special case.
    QKParameter *first = nullptr, **tail = &first;
    bool made = true;
    for (uint32_t i = 0; made && i < argc; i++) {
        QKExternalVariable *arg = static_cast<QKExternalVariable *>(argv[i]);
        // A null entry in argv, or a variable without a value, is sent as the empty string, so
        // later arguments keep their positions. Nothing is written back to argv after the call.
        QKValueRef value = arg != nullptr ? arg->getValue() : nullptr;
        QKParameter *parameter = nullptr;
        made = QKParameter::createWithValue(value != nullptr ? value : kQKEmptyString, parameter);
        if (made) {
            *tail = parameter;
            tail = &parameter->next;
        }
    }
    // The list holds only the parameters made before the failure, and those are freed here; the
    // message is not sent.
    if (!made) {
        QKParameter::deleteList(first);
        QKValueRelease(name);
        return kQKExternalErrorOutOfMemory;
    }
    // Keeps the old target while the message runs. It has to be restored after handle returns, or
    // the calling script would go on with the wrong target.
    QKSavedTarget saved;
    QKtarget = object;
    uint32_t status = object->handle(is_function ? 2 : 1, name, first, object);
    saved.restore();
    QKParameter::deleteList(first);
    QKValueRelease(name);
    if (r_status != nullptr) {
        // Normal and exit give 0, or 4 if an interrupt is pending; not handled gives 1, pass 2 and
        // error 3. Any other status leaves the caller's variable as it was.
        switch (status) {
        case kQKExecutionStatusNormal:
        case kQKExecutionStatusExitHandler: *r_status = QKinterrupt ? 4 : 0; break;
        case kQKExecutionStatusPass: *r_status = 2; break;
        case kQKExecutionStatusNotHandled: *r_status = 1; break;
        case kQKExecutionStatusError: *r_status = 3; break;
        default: break;
        }
    }
    return kQKExternalErrorNone;
}

// The first argument is ignored: each call asks for the same wait of 60.0, which WaitBreak can cut
// short. Without a display both do nothing and report success.
static QKExternalError QK_EXTERNAL_CALL Wait(uint32_t, uint32_t options) {
    if (QKdisplay != nullptr)
        QKdisplay->wait(60.0, (options & 1) != 0, true);
    return kQKExternalErrorNone;
}

static QKExternalError QK_EXTERNAL_CALL WaitBreak() {
    if (QKdisplay != nullptr)
        QKdisplay->wakeWait();
    return kQKExternalErrorNone;
}

// One word of the property keyword table names a built-in property; anything else a
// custom one.
static bool BuiltinProperty(QKStringRef name, uint32_t &r_which) {
    char native[kQKKeywordMaxLength];
    uint32_t length = QKStringGetLength(name);
    // The buffers have a fixed size, so a name too long for them is turned away before anything is
    // copied. No keyword is that long, so such a name can only be a custom property.
    if (length == 0 || length >= kQKKeywordMaxLength)
        return false;
    char16_t units[kQKKeywordMaxLength];
    QKStringGetChars(name, 0, length, units);
    if (!QKKeywordTokenToNative(units, length, native))
        return false;
    const QKKeywordEntry *entry = nullptr;
    // The table holds words other than properties too. One of those, used as a property name, is
    // treated as custom.
    if (!QKKeywordTableFind(kQKKeywordTableFactors, native, length, entry) || entry->type != kQKTokenTypeProperty)
        return false;
    r_which = entry->which;
    return true;
}

// Common body of ObjectGet and ObjectSet. A built-in property goes to the object with its optional
// key. For a custom one the key changes the meaning of the name: property "a" with key "b" is
// element b of the set a, while "a" alone is looked up in the object's current set.
static QKExternalError ObjectProperty(QKExternalObjectRef ref, const char *property, const char *key,
                                      QKExternalVariableRef value, bool set) {
    if (ref == nullptr)
        return kQKExternalErrorNoHandle;
    if (property == nullptr)
        return kQKExternalErrorNoPropertyName;
    if (value == nullptr)
        return kQKExternalErrorNoValueVariable;
    QKObject *object = Handle(ref)->getObject();
    if (object == nullptr)
        return kQKExternalErrorObjectGone;
    QKStringRef name_text = nullptr, key_text = nullptr;
    if (!DecodeUTF8(property, name_text) || (key != nullptr && !DecodeUTF8(key, key_text))) {
        QKValueReleaseAny(name_text);
        return kQKExternalErrorOutOfMemory;
    }
    QKNameRef name = nullptr, key_name = nullptr;
    // Each conversion takes over its text, so from here on only the names are left to release.
    bool ok = QKNameCreateAndRelease(name_text, name) && (key_text == nullptr || QKNameCreateAndRelease(key_text, key_name));
    if (!ok) {
        QKValueReleaseAny(name);
        return kQKExternalErrorOutOfMemory;
    }
    QKExternalVariable *var = static_cast<QKExternalVariable *>(value);
    QKExecutionContext ctx(object);
    QKExecValue exec = kQKExecValueNone;
    uint32_t which = 0;
    bool builtin = BuiltinProperty(QKNameGetString(name), which);
    if (set) {
        QKValueRef current = var->getValue();
        QKExecValueSetValue(exec, current != nullptr ? current : kQKEmptyString);
        if (builtin)
            object->setProperty(ctx, 0, which, key_name, false, exec);
        else if (key_name != nullptr)
            object->setCustomPropertyValue(ctx, name, key_name, exec);
        else
            object->setCustomPropertyValue(ctx, object->getCustomPropertySetName(), name, exec);
    } else {
        if (builtin)
            object->getProperty(ctx, 0, which, key_name, false, exec);
        else if (key_name != nullptr)
            object->getCustomPropertyValue(ctx, name, key_name, exec);
        else
            object->getCustomPropertyValue(ctx, object->getCustomPropertySetName(), name, exec);
    }
    QKValueRelease(name);
    QKValueReleaseAny(key_name);
    QKExternalError error = kQKExternalErrorNone;
    // The property calls report trouble only through the context's status. It is checked before
    // the value is converted, so after a failed read the plug-in's variable keeps its old value.
    if (ctx.status == kQKExecutionStatusError)
        error = kQKExternalErrorScriptError;
    else if (ctx.status == kQKExecutionStatusExitToTop)
        error = kQKExternalErrorScriptExit;
    else if (!set) {
        QKValueRef read = nullptr;
        if (!QKExecValueToValue(ctx, exec.kind, &exec, read))
            error = kQKExternalErrorOutOfMemory;
        else {
            // The record handed its reference over: nothing is left to clear.
            exec = kQKExecValueNone;
            error = var->setValue(read) ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
            QKValueRelease(read);
        }
    }
    QKExecValueClear(exec);
    return error;
}

static QKExternalError QK_EXTERNAL_CALL ObjectGet(QKExternalObjectRef object, uint32_t, const char *property,
                                                   const char *key, QKExternalVariableRef value) {
    return ObjectProperty(object, property, key, value, false);
}

static QKExternalError QK_EXTERNAL_CALL ObjectSet(QKExternalObjectRef object, uint32_t, const char *property,
                                                   const char *key, QKExternalVariableRef value) {
    return ObjectProperty(object, property, key, value, true);
}

static QKExternalError QK_EXTERNAL_CALL InterfaceQuery(uint32_t query, double *r_value) {
    // Query 2 is the only one known. It gives the inverse of the pixel scale, so a scale of 2
    // reads as 0.5, and a scale of 0 gives 1.0 instead of a division by zero.
    if (query != 2)
        return kQKExternalErrorBadInterfaceQuery;
    if (r_value != nullptr)
        *r_value = QKpixelscale != 0 ? 1.0 / double(QKpixelscale) : 1.0;
    return kQKExternalErrorNone;
}

static QKExternalError QK_EXTERNAL_CALL ObjectUpdate(QKExternalObjectRef ref, uint32_t options,
                                                      const QKExternalObjectRect *rect) {
    if (ref == nullptr)
        return kQKExternalErrorNoHandle;
    QKObject *object = Handle(ref)->getObject();
    if (object == nullptr)
        return kQKExternalErrorObjectGone;
    // Stacks and cards are answered with success and no redraw. This has to come before the cast
    // below, which checks nothing at run time.
    if (object->getType() == kQKObjectTypeStack || object->getType() == kQKObjectTypeCard)
        return kQKExternalErrorNone;
    QKControl *control = static_cast<QKControl *>(object);
    if ((options & 1) != 0 && rect != nullptr) {
        QKRectangle area = control->getRect();
        // The plug-in's rectangle is relative to the control's top left corner. With the control
        // at x 100, left 10 and right 30 give a dirty area at x 110, 20 wide.
        QKRectangle dirty = {int16_t(area.x + rect->left), int16_t(area.y + rect->top),
                             uint16_t(rect->right - rect->left), uint16_t(rect->bottom - rect->top)};
        control->layerRedrawRect(dirty);
    } else {
        control->layerRedrawAll();
    }
    return kQKExternalErrorNone;
}

// Evaluates in the calling script's own context, not in a copy, so an error raised by the
// expression stays in that context too. The three numbers are ignored.
static QKExternalError QK_EXTERNAL_CALL ContextEvaluate(const char *expression, uint32_t, uint32_t, uint32_t,
                                                         QKExternalVariableRef result) {
    QKExecutionContext *ctx = QKcurrentcontext;
    if (ctx == nullptr)
        return kQKExternalErrorScriptError;
    QKStringRef text = nullptr;
    if (!DecodeUTF8(expression, text))
        return kQKExternalErrorOutOfMemory;
    QKValueRef value = nullptr;
    bool evaluated = ctx->evalExprText(text, value);
    QKValueRelease(text);
    QKExternalError error = kQKExternalErrorNone;
    if (!evaluated || ctx->status == kQKExecutionStatusError)
        error = kQKExternalErrorScriptError;
    else if (result != nullptr && !static_cast<QKExternalVariable *>(result)->setValue(value))
        error = kQKExternalErrorOutOfMemory;
    QKValueReleaseAny(value);
    return error;
}

static QKExternalError QK_EXTERNAL_CALL ContextExecute(const char *statements) {
    QKExecutionContext *ctx = QKcurrentcontext;
    if (ctx == nullptr)
        return kQKExternalErrorScriptError;
    QKStringRef text = nullptr;
    if (!DecodeUTF8(statements, text))
        return kQKExternalErrorOutOfMemory;
    // Passes the context's current line and column along with the text, which ties the statements
    // to the place in the script that called the plug-in.
    ctx->doScript(text, ctx->line, ctx->column);
    QKValueRelease(text);
    return ctx->status == kQKExecutionStatusError ? kQKExternalErrorScriptError : kQKExternalErrorNone;
}

} // extern "C"

namespace {

// Wraps a function at compile time: it becomes a template argument, so each one gets its own call
// entry with nothing to look up at run time.
#define QK_ENGINE(function) QKExternalEngineSide<function>::call

// Plug-ins reach these functions by position, so the order is part of the binary contract. Moving
// or removing an entry would make built plug-ins call the wrong function, which is why the two
// reserved slots stay.
const QKExternalInterface kInterface = {
    kQKExternalInterfaceVersion,
    QK_ENGINE(QKExternalRunOnMainThread),
    QK_ENGINE(ContextQueryLegacy),
    QK_ENGINE(QKExternalVariableCreate),
    QK_ENGINE(QKExternalVariableRetain),
    QK_ENGINE(QKExternalVariableRelease),
    QK_ENGINE(QKExternalVariableQuery),
    QK_ENGINE(QKExternalVariableClear),
    QK_ENGINE(QKExternalVariableExchange),
    QK_ENGINE(QKExternalVariableStore),
    QK_ENGINE(QKExternalVariableFetch),
    QK_ENGINE(QKExternalVariableAppend),
    Reserved,
    Reserved,
    QK_ENGINE(QKExternalVariableCountKeys),
    QK_ENGINE(QKExternalVariableIterateKeys),
    QK_ENGINE(QKExternalVariableRemoveKey),
    QK_ENGINE(QKExternalVariableLookupKey),
    QK_ENGINE(ObjectResolve),
    QK_ENGINE(ObjectExists),
    QK_ENGINE(ObjectRetain),
    QK_ENGINE(ObjectRelease),
    QK_ENGINE(ObjectDispatch),
    QK_ENGINE(Wait),
    QK_ENGINE(WaitBreak),
    QK_ENGINE(ObjectGet),
    QK_ENGINE(ObjectSet),
    QK_ENGINE(InterfaceQuery),
    QK_ENGINE(ObjectUpdate),
    QK_ENGINE(ContextEvaluate),
    QK_ENGINE(ContextExecute),
    QK_ENGINE(ContextQuery),
};

#undef QK_ENGINE

const QKExternalInterface &InterfaceTable() {
    return kInterface;
}

} // namespace

const QKExternalInterface *QKExternalInterfaceTable() {
    return &kInterface;
}

// Clearing the pointer matters as much as the release: query 3 makes a new reference only when it
// finds null, and would otherwise hand out a dead variable.
void QKExternalV1ReleaseRunState() {
    QKExternalVariableReleaseObject(s_result);
    s_result = nullptr;
}

// Gives null when memory runs out, instead of throwing. The new object has no descriptor and a
// clear flag, so it can do nothing before prepare and initialize.
QKExternal *QKExternalV1Create() {
    return new (std::nothrow) ExternalV1;
}
