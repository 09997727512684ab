// The Server module on a desktop engine: see server.h.

#include "exec/server.h"

#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "script/script_state.h"
#include "script/variable.h"

#include <cstring>

// Routes script output to the message box and answers the other server forms with an error or with
// nothing. Echo and the put forms reach this writer, which turns an output mode into a
// variable-set mode and applies it to the global named by QKN_msg. Echo answers a false result by
// setting QKabortflag, the put forms by throwing through PutServerOutput. The unicode forms first
// build a string from raw bytes, then go through the plain put functions. The property getters and
// setters share no state: a getter writes a constant that no setter can alter.
bool QKServerWriteOutput(QKExecutionContext &ctx, uint32_t mode, QKValueRef value) {
    uint32_t how;
    switch (mode) {
    case kQKServerOutputReplace:
    case kQKServerOutputSet: how = kQKVariableSetInto; break;
    case kQKServerOutputAfter: how = kQKVariableSetAfter; break;
    case kQKServerOutputBefore: how = kQKVariableSetBefore; break;
    default: return false;
    }
    // QKN_msg may be null, so it is tested before the lookup; a missing name or variable gives
    // false just as a failed set does.
    QKVariable *msg = QKN_msg != nullptr ? QKVariable::findGlobal(QKN_msg) : nullptr;
    return msg != nullptr && msg->set(ctx, value, how);
}

void QKServerExecInclude(QKExecutionContext &ctx, QKStringRef, bool require) {
    // The file name is ignored: nothing is looked up or opened before the error.
    ctx.legacyThrow(require ? kQKServerErrorRequire : kQKServerErrorInclude);
}

void QKServerExecEcho(QKExecutionContext &ctx, QKStringRef text) {
    if (!QKServerWriteOutput(ctx, kQKServerOutputSet, text))
        QKabortflag = true;
}

// Every server form ends here: the writer has no server mode, so the put fails.
static void PutServerOutput(QKExecutionContext &ctx, uint32_t mode, QKValueRef value) {
    if (!QKServerWriteOutput(ctx, mode, value))
        ctx.legacyThrow(kQKServerErrorOutput);
}

void QKServerExecPutHeader(QKExecutionContext &ctx, QKStringRef text, bool is_new) {
    // is_new only picks mode 7 or 6; the writer refuses both, so the caller sees the same error
    // either way.
    PutServerOutput(ctx, is_new ? kQKServerOutputNewHeader : kQKServerOutputHeader, text);
}

void QKServerExecPutContent(QKExecutionContext &ctx, QKStringRef text) {
    PutServerOutput(ctx, kQKServerOutputContent, text);
}

void QKServerExecPutMarkup(QKExecutionContext &ctx, QKStringRef text) {
    PutServerOutput(ctx, kQKServerOutputMarkup, text);
}

// The data's bytes as UTF-16 code units in the machine's order; an odd last byte is no
// unit and is dropped.
static bool StringFromUtf16Data(QKDataRef data, QKStringRef &r_string) {
    // Integer division does the dropping: 5 bytes give 2 units, and 4 bytes are copied.
    uint32_t count = QKDataGetByteCount(data) / 2;
    void *units = nullptr;
    if (!QKMemoryAllocate(size_t(count) * 2, units))
        return false;
    // memcpy needs valid pointers even for a size of zero, so empty data skips it.
    if (count > 0)
        memcpy(units, QKDataGetBytePtr(data), size_t(count) * 2);
    // The buffer goes to the string with this call; it is neither freed nor touched here
    // afterwards.
    return QKStringCreateWithCharsAndRelease(static_cast<char16_t *>(units), count, r_string);
}

static void PutUnicodeServerOutput(QKExecutionContext &ctx, QKDataRef utf16, void (*put)(QKExecutionContext &,
                                                                                       QKStringRef)) {
    QKStringRef text = nullptr;
    if (!StringFromUtf16Data(utf16, text)) {
        ctx.legacyThrow(kQKServerErrorOutput);
        // Returning here keeps put from being called with a null text.
        return;
    }
    put(ctx, text);
    // The reference made by StringFromUtf16Data belongs to this function; put is only lent it.
    QKValueRelease(text);
}

void QKServerExecPutUnicodeContent(QKExecutionContext &ctx, QKDataRef utf16) {
    PutUnicodeServerOutput(ctx, utf16, QKServerExecPutContent);
}

void QKServerExecPutUnicodeMarkup(QKExecutionContext &ctx, QKDataRef utf16) {
    PutUnicodeServerOutput(ctx, utf16, QKServerExecPutMarkup);
}

void QKServerExecPutBinaryOutput(QKExecutionContext &ctx, QKDataRef data) {
    PutServerOutput(ctx, kQKServerOutputBinary, data);
}

void QKServerExecPutCookie(QKExecutionContext &, QKStringRef, QKStringRef, uint32_t, QKStringRef, QKStringRef,
                           bool, bool) {}

// ---------------------------------------------------------------------------------------
// Properties.

static const QKExecEnumTypeElement kErrorModes[] = {
    {"", 0, true},        {"quiet", 1, false},   {"inline", 2, false},
    {"stderr", 3, false}, {"debugger", 4, true},
};
// The 5 is the length of kErrorModes and has to change with the table; the two infos below carry
// their lengths the same way.
const QKExecEnumTypeInfo kQKServerErrorModeTypeInfo = {"Server.ErrorMode", 5, kErrorModes};

// Several names share a value: three give 1, three give 2, two give 3 and two give 4. A value
// therefore does not identify a single name.
static const QKExecEnumTypeElement kOutputTextEncodings[] = {
    {"windows-1252", 1, false}, {"windows", 1, false},    {"native", 1, false}, {"macintosh", 2, false},
    {"macroman", 2, false},     {"mac", 2, false},        {"iso-8859-1", 3, false}, {"linux", 3, false},
    {"utf-8", 4, false},        {"utf8", 4, false},
};
const QKExecEnumTypeInfo kQKServerOutputTextEncodingTypeInfo = {"Server.OutputTextEncoding", 10,
                                                                kOutputTextEncodings};

static const QKExecEnumTypeElement kOutputLineEndings[] = {
    {"lf", 0, false},
    {"cr", 1, false},
    {"crlf", 2, false},
};
const QKExecEnumTypeInfo kQKServerOutputLineEndingsTypeInfo = {"Server.OutputLineEndings", 3, kOutputLineEndings};

void QKServerGetErrorMode(QKExecutionContext &, int32_t &r_value) { r_value = 0; }
void QKServerSetErrorMode(QKExecutionContext &, int32_t) {}
// 1 is the value shared by "windows-1252", "windows" and "native" in kOutputTextEncodings.
void QKServerGetOutputTextEncoding(QKExecutionContext &, int32_t &r_value) { r_value = 1; }
void QKServerSetOutputTextEncoding(QKExecutionContext &, int32_t) {}
// 2 is "crlf" in kOutputLineEndings.
void QKServerGetOutputLineEndings(QKExecutionContext &, int32_t &r_value) { r_value = 2; }
void QKServerSetOutputLineEndings(QKExecutionContext &, int32_t) {}
// The shared constant is retained so that the caller's release does not use up a reference it was
// never given.
void QKServerGetSessionSavePath(QKExecutionContext &, QKStringRef &r_value) { r_value = QKValueRetain(kQKEmptyString); }
void QKServerSetSessionSavePath(QKExecutionContext &, QKStringRef) {}
void QKServerGetSessionLifetime(QKExecutionContext &, uint32_t &r_value) { r_value = 0; }
void QKServerSetSessionLifetime(QKExecutionContext &, uint32_t) {}
void QKServerGetSessionCookieName(QKExecutionContext &, QKStringRef &r_value) {
    r_value = QKValueRetain(kQKEmptyString);
}
void QKServerSetSessionCookieName(QKExecutionContext &, QKStringRef) {}
void QKServerGetSessionId(QKExecutionContext &, QKStringRef &r_value) { r_value = QKValueRetain(kQKEmptyString); }
void QKServerSetSessionId(QKExecutionContext &, QKStringRef) {}
