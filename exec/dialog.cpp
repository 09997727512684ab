// The Dialog module. The dialog stacks are the road every dialog takes without a user
// interface; the platform dialogs are reached only when the display reports them.
//
// The platform's colour, file and folder dialogs come through the dialog provider table
// (platform/services/dialog_provider.h) that the platform layer installs; without one they
// fail.
//
// Not built yet, listed here once:
//   - a modal or sheet open of a stack comes with the stack window modes issue; until then
//     QKDialogOpenStack below stands in for it.

#include "exec/dialog.h"

#include "exec/secure_mode.h"
#include "exec/sorting.h"
#include "runtime/colors.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/printer.h"
#include "script/debugger_state.h"
#include "objects/object.h"
#include "platform/services/dialog_provider.h"
#include "platform/services/dialog_rules.h"
#include "platform/services/resolved_paths.h"
#include "script/execution_context.h"
#include "script/script_state.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "script/command_pattern.h"

#include <cstring>

// Kind names of the answer types 0 to 14, in code order.
static const char *const kQKDialogKindNames[] = {
    "plain",    "clear",   "color",    "effect",   "error",  "file",   "folder",  "information",
    "password", "printer", "program",  "question", "record", "titled", "warning",
};

const char *QKDialogKindName(uint32_t type) {
    // The other codes of the vocabulary ("sheet", "types", ... as the first word) have no
    // kind of their own: they are plain messages.
    if (type >= sizeof kQKDialogKindNames / sizeof kQKDialogKindNames[0])
        return "plain";
    return kQKDialogKindNames[type];
}

// ---------------------------------------------------------------------------------------
// Running a dialog stack.

// A new reference held for one operation.
typedef QKValueHolder<QKStringRef> QKStringHolder;

// "answer " or "ask ", the kind, then NUL and the argument's text for each argument.
static bool QKDialogBuildRequest(const char *verb, const char *kind, QKStringRef const *arguments,
                                 uint32_t count, QKStringRef &r_request) {
    QKStringRef request = nullptr;
    if (!QKStringCreateMutable(0, request))
        return false;
    bool ok = QKStringAppendNativeChars(request, verb, uint32_t(std::strlen(verb))) &&
              QKStringAppendNativeChar(request, ' ') &&
              QKStringAppendNativeChars(request, kind, uint32_t(std::strlen(kind)));
    for (uint32_t i = 0; ok && i < count; i++) {
        ok = QKStringAppendNativeChar(request, '\0');
        if (ok && arguments[i] != nullptr)
            ok = QKStringAppend(request, arguments[i]);
    }
    if (!ok) {
        QKValueRelease(request);
        return false;
    }
    r_request = request;
    return true;
}

// A modal (5) or sheet (6) open: the stack's own loop runs until it closes. Answers 1 once
// it has closed; 0 when the open failed, or when nothing could close it any more without a
// user interface (the open closes it then).
static uint32_t QKDialogOpenStack(QKStack *stack, QKStack *owner, uint32_t mode) {
    QKRectangle reference = owner != nullptr ? owner->getRect() : QKRectangle{0, 0, 0, 0};
    if (owner == nullptr && QKdisplay != nullptr) {
        const QKDisplayInfo *monitor = QKdisplay->findDisplayForRect(stack->getRect());
        if (monitor != nullptr)
            reference = monitor->workarea;
    }
    if (!stack->openInMode(reference, int32_t(mode), owner, 0))
        return 0;
    return stack->getOpenCount() == 0 ? 1 : 0;
}

// Steps 2 to 5 of a run: finds the stack, opens it with the trace flag off and the context
// on the debugger's stack. True when the open answered 1.
static bool QKDialogOpenNamedStack(QKExecutionContext &ctx, QKNameRef stack_name, bool sheet) {
    QKStack *home = ctx.object != nullptr ? ctx.object->getStack() : nullptr;
    QKStack *dialog = home != nullptr ? home->findStackByNameOrFile(stack_name) : nullptr;
    bool trace = QKtraceflag;
    QKtraceflag = false;
    bool opened = false;
    if (dialog != nullptr) {
        QKStack *parent = QKdefaultstack;
        if (parent == nullptr || parent->getMode() == 0)
            parent = QKtopstack;
        bool pushed = QKdebugcontextdepth < kQKDebugContextLimit;
        if (pushed)
            QKdebugcontexts[QKdebugcontextdepth++] = &ctx;
        opened = QKDialogOpenStack(dialog, sheet ? parent : nullptr, sheet ? 6 : 5) == 1;
        if (pushed)
            QKdebugcontextdepth--;
    }
    QKtraceflag = trace;
    return opened;
}

static bool QKDialogRunStack(QKExecutionContext &ctx, const char *verb, QKNameRef stack_name, const char *kind,
                             bool sheet, QKStringRef const *arguments, uint32_t count, QKStringRef &r_reply) {
    QKStringHolder request;
    bool ok = QKdialogdata != nullptr && QKDialogBuildRequest(verb, kind, arguments, count, request.value) &&
              QKdialogdata->setValue(request.value);
    ok = ok && QKDialogOpenNamedStack(ctx, stack_name, sheet);
    QKStringRef reply = nullptr;
    if (!ok || !ctx.convertToString(QKdialogdata->getValueRef(), reply)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    r_reply = reply;
    return true;
}

void QKDialogRunAnswerStack(QKExecutionContext &ctx, QKNameRef stack_name, const char *kind, bool sheet,
                            QKStringRef const *arguments, uint32_t count, QKStringRef &r_reply) {
    QKDialogRunStack(ctx, "answer", stack_name, kind, sheet, arguments, count, r_reply);
}

void QKDialogRunAskStack(QKExecutionContext &ctx, QKNameRef stack_name, const char *kind, bool sheet,
                         QKStringRef const *arguments, uint32_t count, bool &r_cancelled, QKStringRef &r_reply) {
    if (!QKDialogRunStack(ctx, "ask", stack_name, kind, sheet, arguments, count, r_reply))
        return;
    r_cancelled = QKStringGetLength(r_reply) == 1 && QKStringGetCharAtIndex(r_reply, 0) == 0;
}

// ---------------------------------------------------------------------------------------
// Delivering the outcome.

// A chosen value into "it" and the secondary value (or empty) into "the result".
static void QKDialogChosen(QKExecutionContext &ctx, QKStringRef value, QKStringRef secondary) {
    ctx.setIt(value != nullptr ? value : kQKEmptyString);
    if (secondary != nullptr)
        ctx.setTheResultToValue(secondary);
    else
        ctx.setTheResultToEmpty();
}

static void QKDialogCancelled(QKExecutionContext &ctx) {
    ctx.clearIt();
    ctx.setTheResultToValue(QKNameGetString(QKN_Cancel));
}

// An answer stack's reply: empty is cancelled.
static void QKDialogDeliverAnswer(QKExecutionContext &ctx, QKStringRef reply) {
    if (QKStringIsEmpty(reply))
        QKDialogCancelled(ctx);
    else
        QKDialogChosen(ctx, reply, nullptr);
}

// "true" when the first strong character of the prompt is right-to-left.
static QKStringRef QKDialogDirection(QKStringRef prompt) {
    bool left_to_right = prompt == nullptr || QKStringIsLeftToRight(prompt);
    QKStringRef text = nullptr;
    QKStringCreateWithCString(left_to_right ? "false" : "true", text);
    return text;
}

// ---------------------------------------------------------------------------------------
// Colour.

static bool QKDialogFormatChannels(uint32_t red, uint32_t green, uint32_t blue, QKStringRef &r_text) {
    return QKStringFormat(r_text, "%d,%d,%d", int(red), int(green), int(blue));
}

// The platform's colour dialog; false when there is none or it cannot be shown.
static bool QKDialogPlatformAnswerColor(QKStringRef title, const QKColor &initial, bool &r_chosen, QKColor &r_color) {
    const QKDialogProvider *provider = QKDialogProviderGet();
    r_chosen = false;
    return provider != nullptr && provider->answerColor(title, initial, r_chosen, r_color);
}

void QKDialogExecAnswerColor(QKExecutionContext &ctx, const QKColor *initial, QKStringRef title, bool sheet) {
    QKStringHolder text;
    if (QKsystemcolorselector && QKdisplay != nullptr && QKdisplay->hasFeature(2)) {
        bool chosen = false;
        QKColor color;
        if (!QKDialogPlatformAnswerColor(title, initial != nullptr ? *initial : QKpencolor, chosen, color)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
        if (!chosen) {
            QKDialogCancelled(ctx);
            return;
        }
        if (!QKDialogFormatChannels(color.red >> 8, color.green >> 8, color.blue >> 8, text.value)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
        QKDialogChosen(ctx, text.value, nullptr);
        return;
    }
    QKStringHolder start;
    if (initial != nullptr
            ? !QKDialogFormatChannels(initial->red >> 8, initial->green >> 8, initial->blue >> 8, start.value)
            : !QKStringCreateWithCString("", start.value)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKStringRef arguments[] = {title, start.value};
    QKDialogRunAnswerStack(ctx, QKN_Color_Chooser, "color", sheet, arguments, 2, text.value);
    if (QKExecutionStatusIsFailure(ctx.status))
        return;
    QKDialogDeliverAnswer(ctx, text.value);
}

// ---------------------------------------------------------------------------------------
// Files and folders.

// What a file or folder request carries; types is the split list (or null).
struct QKDialogFileRequest {
    const char *kind;  // "file", "files", "folder" or "folders"
    bool ask;
    bool folder;
    bool multiple;
    bool has_filter;   // the filter forms pass a filter argument, folders and types do not
    QKStringRef prompt, initial, filter, title;
    QKStringRef *types;
    uint32_t type_count;
    bool sheet;
};

// Every type text divided at its line feeds, in order; an array of new references.
static bool QKDialogSplitTypes(QKStringRef const *types, uint32_t count, QKStringRef *&r_list, uint32_t &r_count) {
    QKStringRef *list = nullptr;
    uint32_t total = 0;
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; i++) {
        QKStringRef *pieces = nullptr;
        uint32_t n = 0;
        ok = QKStringsSplitByDelimiter(types[i] != nullptr ? types[i] : kQKEmptyString, u'\n', pieces, n);
        if (!ok)
            break;
        void *grown = nullptr;
        if (!QKMemoryReallocate(list, sizeof(QKStringRef) * (total + n), grown)) {
            for (uint32_t j = 0; j < n; j++)
                QKValueRelease(pieces[j]);
            QKMemoryDeallocate(pieces);
            ok = false;
            break;
        }
        list = static_cast<QKStringRef *>(grown);
        for (uint32_t j = 0; j < n; j++)
            list[total++] = pieces[j];
        QKMemoryDeallocate(pieces);
    }
    if (!ok) {
        for (uint32_t j = 0; j < total; j++)
            QKValueRelease(list[j]);
        QKMemoryDeallocate(list);
        return false;
    }
    r_list = list;
    r_count = total;
    return true;
}

static void QKDialogFreeList(QKStringRef *list, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        QKValueRelease(list[i]);
    QKMemoryDeallocate(list);
}

// The types joined by line feeds: the fifth argument of the types forms.
static bool QKDialogJoinLines(QKStringRef const *list, uint32_t count, QKStringRef &r_text) {
    if (!QKStringCreateMutable(0, r_text))
        return false;
    for (uint32_t i = 0; i < count; i++)
        if ((i != 0 && !QKStringAppendNativeChar(r_text, '\n')) || !QKStringAppend(r_text, list[i])) {
            QKValueRelease(r_text);
            r_text = nullptr;
            return false;
        }
    return true;
}

// The platform's dialog through the provider (false without one). The module's flags are
// the provider's low bits (1 sheet, 2 multiple). A cancelled or failed dialog chose nothing;
// its code is dropped, as the result says "Cancel" either way.
static bool QKDialogFileNative(const QKDialogFileRequest &request, QKStringRef &r_path, QKStringRef &r_type) {
    const QKDialogProvider *provider = QKDialogProviderGet();
    if (provider == nullptr)
        return false;
    uint32_t flags = (request.sheet ? 1u : 0u) | (request.multiple && !request.ask ? kQKDialogFlagMultiple : 0u);
    r_path = nullptr;
    r_type = nullptr;
    if (request.folder)
        provider->answerFolder(request.title, request.prompt, request.initial, flags, r_path, r_type);
    else if (request.ask && request.types != nullptr)
        provider->askFileWithTypes(request.title, request.prompt, request.types, request.type_count, request.initial,
                                   flags, r_path, r_type);
    else if (request.ask)
        provider->askFileWithFilter(request.title, request.prompt, request.filter, request.initial, flags, r_path,
                                    r_type);
    else if (request.types != nullptr)
        provider->answerFileWithTypes(request.title, request.prompt, request.types, request.type_count,
                                      request.initial, flags, r_path, r_type);
    else
        provider->answerFileWithFilter(request.title, request.prompt, request.filter, request.initial, flags, r_path,
                                       r_type);
    if (r_path != nullptr && r_type != nullptr && QKStringIsEqualTo(r_type, QKNameGetString(QKN_Cancel), kQKStringOptionExact)) {
        QKValueRelease(r_path);
        r_path = nullptr;
    }
    return true;
}

// The "File Selector" stack: title, prompt, filter (filter forms only), initial path, and
// the joined types (types forms only). An answer's empty reply is a chosen empty path with
// the type "Cancel"; an ask's cancel is no path.
static bool QKDialogFileStack(QKExecutionContext &ctx, const QKDialogFileRequest &request, QKStringRef &r_path,
                              QKStringRef &r_type) {
    QKStringHolder joined;
    if (request.types != nullptr && !QKDialogJoinLines(request.types, request.type_count, joined.value)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    QKStringRef arguments[4];
    uint32_t count = 0;
    arguments[count++] = request.title;
    arguments[count++] = request.prompt;
    if (request.has_filter)
        arguments[count++] = request.filter;
    arguments[count++] = request.initial;
    if (request.types != nullptr)
        arguments[count++] = joined.value;
    QKStringRef reply = nullptr;
    if (request.ask) {
        bool cancelled = false;
        QKDialogRunAskStack(ctx, QKN_File_Selector, request.kind, request.sheet, arguments, count, cancelled, reply);
        if (QKExecutionStatusIsFailure(ctx.status))
            return false;
        if (cancelled)
            QKValueRelease(reply);
        else
            r_path = reply;
        return true;
    }
    QKDialogRunAnswerStack(ctx, QKN_File_Selector, request.kind, request.sheet, arguments, count, reply);
    if (QKExecutionStatusIsFailure(ctx.status))
        return false;
    r_path = reply;
    if (QKStringIsEmpty(reply))
        r_type = QKValueRetain(QKNameGetString(QKN_Cancel));
    return true;
}

static void QKDialogExecFileRequest(QKExecutionContext &ctx, QKDialogFileRequest &x_request,
                                    QKStringRef const *types, uint32_t type_count) {
    if (!QKSecureModeCanAccessDisk()) {
        ctx.legacyThrow(kQKExecErrorDiskAccess);
        return;
    }
    x_request.types = nullptr;
    x_request.type_count = 0;
    if (types != nullptr && !QKDialogSplitTypes(types, type_count, x_request.types, x_request.type_count)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKStringHolder path, type;
    bool ok;
    if (QKsystemfileselector && QKdisplay != nullptr && QKdisplay->hasFeature(1)) {
        ok = QKDialogFileNative(x_request, path.value, type.value);
        if (!ok)
            ctx.status = kQKExecutionStatusError;
    } else {
        ok = QKDialogFileStack(ctx, x_request, path.value, type.value);
    }
    QKDialogFreeList(x_request.types, x_request.type_count);
    if (!ok)
        return;
    if (path.value == nullptr)
        QKDialogCancelled(ctx);
    else
        QKDialogChosen(ctx, path.value, type.value);
}

void QKDialogExecAnswerFileWithFilter(QKExecutionContext &ctx, bool multiple, QKStringRef prompt,
                                      QKStringRef initial, QKStringRef filter, QKStringRef title, bool sheet) {
    QKDialogFileRequest request = {.kind = multiple ? "files" : "file", .ask = false, .folder = false, .multiple = multiple,
                                   .has_filter = true, .prompt = prompt, .initial = initial, .filter = filter,
                                   .title = title, .types = nullptr, .type_count = 0, .sheet = sheet};
    QKDialogExecFileRequest(ctx, request, nullptr, 0);
}

void QKDialogExecAnswerFile(QKExecutionContext &ctx, bool multiple, QKStringRef prompt, QKStringRef initial,
                            QKStringRef title, bool sheet) {
    QKDialogExecAnswerFileWithFilter(ctx, multiple, prompt, initial, nullptr, title, sheet);
}

void QKDialogExecAnswerFileWithTypes(QKExecutionContext &ctx, bool multiple, QKStringRef prompt,
                                     QKStringRef initial, QKStringRef const *types, uint32_t type_count,
                                     QKStringRef title, bool sheet) {
    QKDialogFileRequest request = {.kind = multiple ? "files" : "file", .ask = false, .folder = false, .multiple = multiple,
                                   .has_filter = false, .prompt = prompt, .initial = initial, .filter = nullptr,
                                   .title = title, .types = nullptr, .type_count = 0, .sheet = sheet};
    QKDialogExecFileRequest(ctx, request, types, type_count);
}

void QKDialogExecAnswerFolder(QKExecutionContext &ctx, bool multiple, QKStringRef prompt, QKStringRef initial,
                              QKStringRef title, bool sheet) {
    QKDialogFileRequest request = {.kind = multiple ? "folders" : "folder", .ask = false, .folder = true, .multiple = multiple,
                                   .has_filter = false, .prompt = prompt, .initial = initial, .filter = nullptr,
                                   .title = title, .types = nullptr, .type_count = 0, .sheet = sheet};
    QKDialogExecFileRequest(ctx, request, nullptr, 0);
}

void QKDialogExecAskFileWithFilter(QKExecutionContext &ctx, QKStringRef prompt, QKStringRef initial,
                                   QKStringRef filter, QKStringRef title, bool sheet) {
    QKDialogFileRequest request = {.kind = "file", .ask = true, .folder = false, .multiple = false, .has_filter = true,
                                   .prompt = prompt, .initial = initial, .filter = filter, .title = title,
                                   .types = nullptr, .type_count = 0, .sheet = sheet};
    QKDialogExecFileRequest(ctx, request, nullptr, 0);
}

void QKDialogExecAskFile(QKExecutionContext &ctx, QKStringRef prompt, QKStringRef initial, QKStringRef title,
                         bool sheet) {
    QKDialogExecAskFileWithFilter(ctx, prompt, initial, nullptr, title, sheet);
}

void QKDialogExecAskFileWithTypes(QKExecutionContext &ctx, QKStringRef prompt, QKStringRef initial,
                                  QKStringRef const *types, uint32_t type_count, QKStringRef title, bool sheet) {
    QKDialogFileRequest request = {.kind = "file", .ask = true, .folder = false, .multiple = false, .has_filter = false,
                                   .prompt = prompt, .initial = initial, .filter = nullptr, .title = title,
                                   .types = nullptr, .type_count = 0, .sheet = sheet};
    QKDialogExecFileRequest(ctx, request, types, type_count);
}

// ---------------------------------------------------------------------------------------
// Messages, questions and passwords: always a dialog stack.

void QKDialogExecAnswerNotify(QKExecutionContext &ctx, uint32_t type, QKStringRef prompt,
                              QKStringRef const *labels, uint32_t label_count, QKStringRef title, bool sheet) {
    QKStringHolder joined, direction, reply;
    direction.value = QKDialogDirection(prompt);
    if (direction.value == nullptr || !QKDialogJoinLines(labels, label_count, joined.value)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKStringRef arguments[] = {title, prompt, joined.value, direction.value};
    QKDialogRunAnswerStack(ctx, QKN_Answer_Dialog, QKDialogKindName(type), sheet, arguments, 4, reply.value);
    if (QKExecutionStatusIsFailure(ctx.status))
        return;
    QKDialogDeliverAnswer(ctx, reply.value);
}

static void QKDialogExecAsk(QKExecutionContext &ctx, const char *kind, QKStringRef const *arguments,
                            uint32_t count, bool sheet) {
    QKStringHolder reply;
    bool cancelled = false;
    QKDialogRunAskStack(ctx, QKN_Ask_Dialog, kind, sheet, arguments, count, cancelled, reply.value);
    if (QKExecutionStatusIsFailure(ctx.status))
        return;
    if (cancelled)
        QKDialogCancelled(ctx);
    else
        QKDialogChosen(ctx, reply.value, nullptr);
}

// The hint flag has no place in the request: the dialog stack never sees it.
void QKDialogExecAskQuestion(QKExecutionContext &ctx, uint32_t type, QKStringRef prompt, QKStringRef answer,
                             bool, QKStringRef title, bool sheet) {
    QKStringHolder direction;
    direction.value = QKDialogDirection(prompt);
    if (direction.value == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKStringRef arguments[] = {title, prompt, answer, direction.value};
    QKDialogExecAsk(ctx, QKDialogKindName(type), arguments, 4, sheet);
}

void QKDialogExecAskPassword(QKExecutionContext &ctx, bool clear, QKStringRef prompt, QKStringRef answer, bool,
                             QKStringRef title, bool sheet) {
    QKStringRef arguments[] = {title, prompt, answer};
    QKDialogExecAsk(ctx, clear ? "clear" : "password", arguments, 3, sheet);
}

// ---------------------------------------------------------------------------------------
// Colour-dialog colours.

void QKDialogGetColorDialogColors(QKExecutionContext &ctx, QKStringRef *&r_list, uint32_t &r_count) {
    QKColor *colors = nullptr;
    uint32_t count = 0;
    QKWindowsGetCustomColors(colors, count);
    QKStringRef *list = nullptr;
    bool ok = QKMemoryAllocate(sizeof(QKStringRef) * count, list);
    uint32_t made = 0;
    for (; ok && made < count; made++) {
        const QKColor &c = colors[made];
        ok = c.flags == kQKColorFlagsAllChannels ? QKDialogFormatChannels(c.red >> 8, c.green >> 8, c.blue >> 8,
                                                                          list[made])
                                                 : QKStringCreateWithCString("", list[made]);
    }
    QKMemoryDeallocate(colors);
    if (!ok) {
        QKDialogFreeList(list, made == 0 ? 0 : made - 1);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    r_list = list;
    r_count = count;
}

// Every slot not filled from a colour is unset (all zero) before the slots go to the
// platform: none may carry whatever the memory held.
void QKDialogSetColorDialogColors(QKExecutionContext &, QKStringRef const *list, uint32_t count) {
    QKColor slots[kQKDialogCustomColorCount];
    std::memset(slots, 0, sizeof slots);
    for (uint32_t i = 0; i < kQKDialogCustomColorCount && i < count; i++) {
        QKColor color;
        if (QKStringIsEmpty(list[i]) || !QKExecLookupColor(list[i], color))
            continue;
        slots[i] = color;
        slots[i].flags = kQKColorFlagsAllChannels;
    }
    QKWindowsSetCustomColors(slots);
}

// The slots are the platform's (the colour dialog reads and updates them).
void QKWindowsGetCustomColors(QKColor *&r_colors, uint32_t &r_count) {
    r_colors = nullptr;
    r_count = 0;
    if (!QKMemoryAllocate(sizeof(QKColor) * kQKDialogCustomColorCount, r_colors))
        return;
    QKDialogGetCustomColors(r_colors);
    r_count = kQKDialogCustomColorCount;
}

void QKWindowsSetCustomColors(const QKColor colors[kQKDialogCustomColorCount]) { QKDialogSetCustomColors(colors); }

// ---------------------------------------------------------------------------------------
// The property rows.

void QKInterfaceGetDialogData(QKExecutionContext &ctx, QKValueRef &r_value) {
    QKValueRef value = nullptr;
    if (QKdialogdata == nullptr || !QKdialogdata->copyValue(value)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    r_value = value;
}

void QKInterfaceSetDialogData(QKExecutionContext &ctx, QKValueRef value) {
    if (QKdialogdata == nullptr || !QKdialogdata->setValue(value))
        ctx.status = kQKExecutionStatusError;
}

void QKInterfaceGetSystemFileSelector(QKExecutionContext &, bool &r_value) { r_value = QKsystemfileselector; }
void QKInterfaceSetSystemFileSelector(QKExecutionContext &, bool value) { QKsystemfileselector = value; }
void QKInterfaceGetSystemColorSelector(QKExecutionContext &, bool &r_value) { r_value = QKsystemcolorselector; }
void QKInterfaceSetSystemColorSelector(QKExecutionContext &, bool value) { QKsystemcolorselector = value; }

// ---------------------------------------------------------------------------------------
// The printing and media forms of answer.
//
// Without the system's printer dialogs the engine's own dialog stack runs, and an empty
// reply is its cancel (the dialog stacks' protocol everywhere else). The printer's own
// dialog answers empty when confirmed and a reason otherwise, which is its cancel.
static void QKDialogExecPrinting(QKExecutionContext &ctx, QKNameRef stack_name, const char *kind, bool sheet,
                                 bool page_setup) {
    if (!ctx.ensurePrintingIsAllowed())
        return;
    bool cancelled;
    QKStringHolder reply;
    if (!QKsystemprintselector || QKdisplay == nullptr || !QKdisplay->hasFeature(3)) {
        QKDialogRunAnswerStack(ctx, stack_name, kind, sheet, nullptr, 0, reply.value);
        if (QKExecutionStatusIsFailure(ctx.status))
            return;
        cancelled = QKStringIsEmpty(reply.value);
    } else {
        bool ok = QKprinter != nullptr && (page_setup ? QKprinter->doPageSetupDialog(sheet, reply.value)
                                                      : QKprinter->doPrinterDialog(sheet, reply.value));
        if (!ok) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
        cancelled = !QKStringIsEmpty(reply.value);
    }
    ctx.setIt(reply.value);
    if (cancelled)
        ctx.setTheResultToValue(QKNameGetString(QKN_Cancel));
    else
        ctx.setTheResultToEmpty();
}

void QKPrintingExecAnswerPrinter(QKExecutionContext &ctx, bool sheet) {
    QKDialogExecPrinting(ctx, QKN_Print_Dialog, "printer", sheet, false);
}

void QKPrintingExecAnswerPageSetup(QKExecutionContext &ctx, bool sheet) {
    QKDialogExecPrinting(ctx, QKN_Page_Setup_Dialog, "pagesetup", sheet, true);
}

// The effect chooser and the sound settings dialog are QuickTime's, which this system
// cannot load: both answer as when it fails to initialise.
void QKMultimediaExecAnswerEffect(QKExecutionContext &ctx) {
    ctx.setTheResultToEmpty();
    ctx.setTheResultToCString("could not initialize quicktime");
}

void QKMultimediaExecAnswerRecord(QKExecutionContext &ctx) {
    ctx.setTheResultToEmpty();
    ctx.setTheResultToCString("could not initialize quicktime");
}
