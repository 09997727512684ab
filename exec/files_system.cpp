// The Files module's operations that move no stream data: existence tests, rename, delete,
// folders and aliases, launching, the shell, killing processes, the special folders, path
// forms, the registry and the engine-wide settings.
//
// Each is a guarded call into the services object. A guard is either a check, which records
// the category's error itself, or a query of the category's bit whose refusal this module
// raises. Paths are made absolute and native first; a path that cannot be is a failure of
// the operation, reported with its result text.

#include "exec/files.h"

#include "exec/global_property_accessors.h"
#include "runtime/display.h"
#include "platform/services/engine_record.h"
#include "platform/services/folder_listing.h"
#include "platform/services/open_table.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "script/execution_context.h"
#include "script/secure_mode_checks.h"
#include "util/cstring.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A string reference released when the holder goes.
struct Text {
    QKStringRef value = nullptr;
    Text() = default;
    ~Text() { QKValueRelease(value); }
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
};

QKSystemServices *Services() {
    return QKSystemGetServices();
}

bool Native(QKStringRef path, Text &r_native) {
    return Services() != nullptr && !QKStringIsEmpty(path) && QKSystemResolveToNative(path, r_native.value);
}

// A category's bit, the refusal raised here.
bool Allows(QKExecutionContext &ctx, uint32_t category, uint16_t error) {
    if (QKSecureModeAllows(category))
        return true;
    ctx.legacyThrow(error);
    return false;
}

// The checks, recorded at the statement's position (the context's own checks record none).
bool CheckDisk(QKExecutionContext &ctx) {
    if (QKSecureModeCheckDisk(ctx.line, ctx.column))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}
bool CheckProcess(QKExecutionContext &ctx) {
    if (QKSecureModeCheckProcess(ctx.line, ctx.column))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool DiskBit(QKExecutionContext &ctx) {
    return Allows(ctx, kQKSecureCategoryDisk, kQKExecErrorDiskAccess);
}

void SetResult(QKExecutionContext &ctx, bool ok, const char *failure) {
    if (ok)
        ctx.setTheResultToEmpty();
    else
        ctx.setTheResultToCString(failure);
}

bool Exists(QKStringRef path, bool file) {
    Text native;
    if (!Native(path, native))
        return false;
    return file ? Services()->fileExists(native.value) : Services()->folderExists(native.value);
}

bool MakeCString(const char *text, QKStringRef &r_string) {
    return QKStringCreateWithCString(text, r_string);
}

// A path out of the services in engine form; the empty string when there is none.
bool FromNative(QKStringRef native, QKStringRef &r_path) {
    if (native != nullptr && Services()->pathFromNative(native, r_path))
        return true;
    return MakeCString("", r_path);
}

QKSystemExtraServices *Extra() {
    return Services() == nullptr ? nullptr
                                 : static_cast<QKSystemExtraServices *>(Services()->getService(kQKSystemServiceExtra));
}

// The registry's answer: an error text goes to the result and the outputs stay empty.
bool RegistryOutcome(QKExecutionContext &ctx, bool called, QKStringRef error) {
    if (!called) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    if (!QKStringIsEmpty(error)) {
        ctx.setTheResultToValue(error);
        return false;
    }
    ctx.setTheResultToEmpty();
    return true;
}

bool RegistryFailure(QKStringRef &r_error) {
    return MakeCString("not supported", r_error);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Tests and simple answers.

void QKFilesEvalThereIsAFile(QKExecutionContext &ctx, QKStringRef path, bool &r_answer) {
    r_answer = DiskBit(ctx) && Exists(path, true);
}
void QKFilesEvalThereIsAFolder(QKExecutionContext &ctx, QKStringRef path, bool &r_answer) {
    r_answer = DiskBit(ctx) && Exists(path, false);
}
void QKFilesEvalThereIsAProcess(QKExecutionContext &ctx, QKNameRef name, bool &r_answer) {
    uint32_t index;
    r_answer = Allows(ctx, kQKSecureCategoryProcess, kQKExecErrorProcessAccess) && QKOpenProcessesFind(name, index);
}

void QKFilesEvalTempName(QKExecutionContext &ctx, QKStringRef &r_path) {
    r_path = nullptr;
    Text native;
    if (Services() == nullptr || !Services()->getTemporaryFileName(native.value) ||
        !QKStringCopy(native.value, r_path))
        ctx.status = kQKExecutionStatusError;
}

void QKFilesEvalProcessId(QKExecutionContext &, int32_t &r_id) {
    r_id = Services() != nullptr ? Services()->getProcessId() : 0;
}

void QKFilesEvalShell(QKExecutionContext &ctx, QKStringRef command, QKStringRef &r_output) {
    r_output = nullptr;
    if (!Allows(ctx, kQKSecureCategoryProcess, kQKFilesErrorShellForbidden))
        return;
    QKDataRef output = nullptr;
    int32_t exit_code = 0;
    if (Services() == nullptr) {
        ctx.legacyThrow(kQKFilesErrorShellCantRun);
        return;
    }
    // The platform records 539 (or 538 for an abort) when the command cannot run.
    if (!Services()->runShellCommand(command, output, exit_code)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (exit_code != 0) {
        QKNumberRef number = nullptr;
        if (QKNumberCreateWithInteger(exit_code, number))
            ctx.setTheResultToValue(number);
        QKValueRelease(number);
    } else {
        ctx.setTheResultToEmpty();
    }
    uint32_t count = output != nullptr ? QKDataGetByteCount(output) : 0;
    QKStringRef text = nullptr;
    const char *bytes = count != 0 ? reinterpret_cast<const char *>(QKDataGetBytePtr(output)) : "";
    if (!QKStringCreateWithNativeChars(bytes, count, text) || !QKStringNormaliseLineEndings(text, r_output))
        MakeCString("", r_output);
    QKValueRelease(text);
    QKValueRelease(output);
}

void QKFilesEvalDiskSpace(QKExecutionContext &, double &r_bytes) {
    r_bytes = Services() != nullptr ? Services()->getFreeDiskSpace() : 0;
}

static void ListOrFail(QKExecutionContext &ctx, bool drives, QKStringRef &r_list) {
    r_list = nullptr;
    if (!DiskBit(ctx))
        return;
    if (Services() == nullptr ||
        !(drives ? Services()->listDrives(r_list) : Services()->listDriverNames(r_list)))
        ctx.status = kQKExecutionStatusError;
}
void QKFilesEvalDriverNames(QKExecutionContext &ctx, QKStringRef &r_names) {
    ListOrFail(ctx, false, r_names);
}
void QKFilesEvalDrives(QKExecutionContext &ctx, QKStringRef &r_drives) {
    ListOrFail(ctx, true, r_drives);
}

void QKFilesEvalAliasReference(QKExecutionContext &ctx, QKStringRef alias, QKStringRef &r_target) {
    r_target = nullptr;
    if (!DiskBit(ctx))
        return;
    Text native;
    if (Native(alias, native) && Services()->resolveAlias(native.value, r_target)) {
        ctx.setTheResultToEmpty();
        return;
    }
    QKValueRelease(r_target);
    MakeCString("", r_target);
}

// The function forms answer the empty text when the folder cannot be listed; the property
// forms fail through the context.
static void ListFolder(QKExecutionContext &ctx, bool files, QKStringRef &r_list) {
    r_list = nullptr;
    if (DiskBit(ctx) && !QKSystemListFolderEntries(files, false, r_list) && !MakeCString("", r_list))
        ctx.status = kQKExecutionStatusError;
}
void QKFilesEvalFiles(QKExecutionContext &ctx, QKStringRef &r_list) {
    ListFolder(ctx, true, r_list);
}
void QKFilesEvalDirectories(QKExecutionContext &ctx, QKStringRef &r_list) {
    ListFolder(ctx, false, r_list);
}

static void GetListing(QKExecutionContext &ctx, bool files, bool detailed, QKStringRef &r_list) {
    r_list = nullptr;
    if (CheckDisk(ctx) && !QKSystemListFolderEntries(files, detailed, r_list))
        ctx.status = kQKExecutionStatusError;
}
void QKFilesGetFiles(QKExecutionContext &ctx, QKStringRef &r_list) {
    GetListing(ctx, true, false, r_list);
}
void QKFilesGetFolders(QKExecutionContext &ctx, QKStringRef &r_list) {
    GetListing(ctx, false, false, r_list);
}
void QKFilesGetDetailedFiles(QKExecutionContext &ctx, QKStringRef &r_list) {
    GetListing(ctx, true, true, r_list);
}
void QKFilesGetDetailedFolders(QKExecutionContext &ctx, QKStringRef &r_list) {
    GetListing(ctx, false, true, r_list);
}

void QKFilesGetNamedFolder(QKExecutionContext &ctx, const char *name, QKStringRef &r_path) {
    r_path = nullptr;
    Text which, native;
    bool found = Services() != nullptr && MakeCString(name, which.value) &&
                 Services()->getSpecialFolder(which.value, native.value);
    if (Services() == nullptr || !FromNative(found ? native.value : nullptr, r_path)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    ctx.setTheResultToEmpty();
}

// The named folders of the global properties; the default folder is the current folder.
void QKFilesGetEngineFolder(QKExecutionContext &ctx, QKStringRef &r_path) {
    QKFilesGetNamedFolder(ctx, "engine", r_path);
}
void QKFilesGetHomeFolder(QKExecutionContext &ctx, QKStringRef &r_path) {
    QKFilesGetNamedFolder(ctx, "home", r_path);
}
void QKFilesGetDocumentsFolder(QKExecutionContext &ctx, QKStringRef &r_path) {
    QKFilesGetNamedFolder(ctx, "documents", r_path);
}
void QKFilesGetDesktopFolder(QKExecutionContext &ctx, QKStringRef &r_path) {
    QKFilesGetNamedFolder(ctx, "desktop", r_path);
}
void QKFilesGetTemporaryFolder(QKExecutionContext &ctx, QKStringRef &r_path) {
    QKFilesGetNamedFolder(ctx, "temporary", r_path);
}
void QKFilesGetDefaultFolder(QKExecutionContext &ctx, QKStringRef &r_path) {
    QKFilesGetCurrentFolder(ctx, r_path);
}
void QKFilesSetDefaultFolder(QKExecutionContext &ctx, QKStringRef path) {
    QKFilesSetCurrentFolder(ctx, path);
}

void QKFilesEvalResourceOperation(QKExecutionContext &ctx, QKStringRef &r_output) {
    r_output = nullptr;
    if (!DiskBit(ctx))
        return;
    ctx.setTheResultToCString("not supported");
    MakeCString("", r_output);
}

// ---------------------------------------------------------------------------------------
// Renaming, deleting, creating.

void QKFilesExecRename(QKExecutionContext &ctx, QKStringRef from, QKStringRef to) {
    if (!CheckDisk(ctx))
        return;
    Text native_from, native_to;
    SetResult(ctx,
              Native(from, native_from) && Native(to, native_to) &&
                  Services()->renameFileOrFolder(native_from.value, native_to.value),
              "can't rename file");
}

void QKFilesExecDeleteFile(QKExecutionContext &ctx, QKStringRef path) {
    if (!CheckDisk(ctx))
        return;
    Text native;
    bool ok = false;
    if (Native(path, native) && Services()->fileExists(native.value)) {
        // A file open under that path is closed first, so that the name leaves the list.
        QKNameRef name = nullptr;
        if (!QKNameCreate(path, name)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
        QKOpenFilesClose(name);
        QKValueRelease(name);
        ok = Services()->deleteFile(native.value);
    } else if (native.value != nullptr && Services()->folderExists(native.value)) {
        ok = Services()->deleteFolder(native.value);
    }
    SetResult(ctx, ok, "can't delete that file");
}

void QKFilesExecCreateFolder(QKExecutionContext &ctx, QKStringRef path) {
    if (!CheckDisk(ctx))
        return;
    Text native;
    SetResult(ctx, Native(path, native) && Services()->createFolder(native.value), "can't create that directory");
}

void QKFilesExecCreateAlias(QKExecutionContext &ctx, QKStringRef target, QKStringRef alias) {
    if (!CheckDisk(ctx))
        return;
    Text native_target, native_alias;
    SetResult(ctx,
              Native(target, native_target) && Native(alias, native_alias) &&
                  Services()->createAlias(native_target.value, native_alias.value),
              "can't create that alias");
}

// ---------------------------------------------------------------------------------------
// Launching and killing.

void QKFilesExecLaunchDocument(QKExecutionContext &ctx, QKStringRef document) {
    if (!CheckProcess(ctx))
        return;
    // The system layer sets the result.
    if (Services() != nullptr)
        Services()->launchDocument(document);
}

void QKFilesExecLaunchApp(QKExecutionContext &ctx, QKNameRef app, QKStringRef document) {
    if (!CheckProcess(ctx))
        return;
    uint32_t index;
    if (QKOpenProcessesFind(app, index)) {
        ctx.setTheResultToCString("process is already open");
        return;
    }
    if (Services() == nullptr) {
        ctx.setTheResultToCString("not opened");
        return;
    }
    Text empty;
    if (document == nullptr && !MakeCString("", empty.value)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    Services()->startProcess(QKNameGetString(app), document != nullptr ? document : empty.value, kQKOpenModeNeither,
                             false);
}

bool QKFilesEncodeLaunchUrl(QKStringRef url, QKStringRef &r_encoded) {
    if (QKStringBeginsWithCString(url, "file:", kQKStringOptionCaseless))
        return QKStringCopy(url, r_encoded);
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(url, chars, count))
        return false;
    static const char kKept[] = "$-_.+!*'%(),;/?:@&=#";
    std::string out;
    for (uint32_t i = 0; i < count; i++) {
        unsigned char c = static_cast<unsigned char>(chars[i]);
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c < 0x80 && (alnum || (c != 0 && strchr(kKept, c) != nullptr))) {
            out.push_back(char(c));
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    QKMemoryDeallocate(chars);
    return QKStringCreateWithNativeChars(out.data(), uint32_t(out.size()), r_encoded);
}

void QKFilesExecLaunchUrl(QKExecutionContext &ctx, QKStringRef url) {
    Text encoded;
    if (!QKFilesEncodeLaunchUrl(url, encoded.value)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (!CheckProcess(ctx))
        return;
    if (Services() != nullptr)
        Services()->launchUrl(encoded.value);
}

int32_t QKFilesSignalNumber(QKExecutionContext &, QKStringRef signal) {
    if (signal == nullptr)
        return 15;
    int32_t number;
    if (QKStringToIntegerStrict(signal, number))
        return number < 0 ? -number : number;
    return QKStringIsEqualToCString(signal, "xfsz", kQKStringOptionCaseless) ? 1 : 15;
}

// Waits for the process of the entry to end: true when it did, false when it is still
// running after the 19th wait (or the wait was aborted: 538 recorded).
static bool WaitForEnd(QKExecutionContext &ctx, QKNameRef name) {
    for (int i = 0; i < 19; i++) {
        Services()->checkProcesses();
        uint32_t index;
        if (!QKOpenTableFind(QKopenprocesses.entries, QKopenprocesses.count, name, index) ||
            QKopenprocesses.entries[index].process_id == 0)
            return true;
        if (QKdisplay != nullptr && QKdisplay->wait(0.05, false, false)) {
            ctx.legacyThrow(kQKFilesErrorKillAborted);
            return true;
        }
    }
    Services()->checkProcesses();
    uint32_t index;
    return !QKOpenTableFind(QKopenprocesses.entries, QKopenprocesses.count, name, index) ||
           QKopenprocesses.entries[index].process_id == 0;
}

void QKFilesExecKillProcess(QKExecutionContext &ctx, QKStringRef process, QKStringRef signal) {
    if (!CheckProcess(ctx) || Services() == nullptr)
        return;
    int32_t number = QKFilesSignalNumber(ctx, signal);
    QKNameRef name = nullptr;
    if (!QKNameCreate(process, name)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t index;
    if (QKOpenProcessesFind(name, index)) {
        bool ends = number == 15 || number == 9;
        if (ends)
            Services()->closeProcess(index);
        Services()->killProcess(int32_t(QKopenprocesses.entries[index].process_id), number);
        if (ends && !WaitForEnd(ctx, name)) {
            ctx.setTheResultToCString("process didn't die");
            if (QKOpenTableFind(QKopenprocesses.entries, QKopenprocesses.count, name, index))
                QKopenprocesses.entries[index].process_id = 0;
        }
        QKOpenProcessesSweep();
    } else {
        int32_t id = 0;
        if (QKStringToIntegerStrict(process, id) && id != 0 && id != Services()->getProcessId())
            Services()->killProcess(id, number);
    }
    QKValueRelease(name);
}

// ---------------------------------------------------------------------------------------
// Folders and paths.

void QKFilesGetCurrentFolder(QKExecutionContext &ctx, QKStringRef &r_path) {
    r_path = nullptr;
    if (!CheckDisk(ctx))
        return;
    Text native;
    if (Services() == nullptr || !Services()->getCurrentFolder(native.value) || QKStringIsEmpty(native.value) ||
        !Services()->pathFromNative(native.value, r_path))
        ctx.status = kQKExecutionStatusError;
}

void QKFilesSetCurrentFolder(QKExecutionContext &ctx, QKStringRef path) {
    if (!CheckDisk(ctx))
        return;
    Text native;
    if (!Native(path, native) || !Services()->setCurrentFolder(native.value))
        ctx.setTheResultToCString("can't open directory");
}

void QKFilesEvalSpecialFolderPath(QKExecutionContext &ctx, QKStringRef name, QKStringRef &r_path) {
    r_path = nullptr;
    if (!DiskBit(ctx))
        return;
    Text native;
    if (Services() == nullptr || !Services()->getSpecialFolder(name, native.value)) {
        // "resources" has no folder on this platform: the empty answer, not a failure.
        if (!QKStringIsEqualToCString(name, "resources", kQKStringOptionCaseless)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
    }
    if (Services() == nullptr || !FromNative(native.value, r_path)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    SetResult(ctx, !QKStringIsEmpty(r_path), "folder not found");
}

static void PathForm(QKExecutionContext &ctx, QKStringRef path, bool long_form, QKStringRef &r_path) {
    r_path = nullptr;
    if (!DiskBit(ctx))
        return;
    Text native, converted;
    bool ok = Native(path, native) &&
              (long_form ? Services()->longFilePath(native.value, converted.value)
                         : Services()->shortFilePath(native.value, converted.value)) &&
              Services()->pathFromNative(converted.value, r_path);
    if (!ok) {
        QKValueRelease(r_path);
        MakeCString("", r_path);
    }
    SetResult(ctx, ok, "can't get");
}
void QKFilesEvalLongFilePath(QKExecutionContext &ctx, QKStringRef path, QKStringRef &r_path) {
    PathForm(ctx, path, true, r_path);
}
void QKFilesEvalShortFilePath(QKExecutionContext &ctx, QKStringRef path, QKStringRef &r_path) {
    PathForm(ctx, path, false, r_path);
}

// ---------------------------------------------------------------------------------------
// The registry.

namespace {

struct RegistryType {
    const char *name;
    uint32_t type;
};
const RegistryType kRegistryTypes[] = {
    {.name = "binary", .type = 3},       {.name = "dword", .type = 4},
    {.name = "dwordlittleendian", .type = 4}, {.name = "dwordbigendian", .type = 5},
    {.name = "expandsz", .type = 2},     {.name = "link", .type = 6},
    {.name = "multisz", .type = 7},      {.name = "none", .type = 0},
    {.name = "resourcelist", .type = 8}, {.name = "string", .type = 1},
    {.name = "sz", .type = 1},           {.name = "qword", .type = 11},
    {.name = "qwordlittleendian", .type = 11},
};

} // namespace

uint32_t QKFilesRegistryTypeFromName(QKStringRef name) {
    if (name != nullptr)
        for (const RegistryType &entry : kRegistryTypes)
            if (QKStringIsEqualToCString(name, entry.name, kQKStringOptionCaseless))
                return entry.type;
    return 1;
}

// A dword or qword value (types 4, 5 and 11) given as a number is that integer in the
// type's width and byte order: 7 as a dword is 07 00 00 00, as a big-endian dword
// 00 00 00 07. A negative number is written in two's complement; a fraction or a number
// too wide for the type is refused (false). Any other value keeps its own bytes, so that
// data already laid out (numToByte, binaryEncode) is written as it is; r_data stays null.
static bool RegistryNumberBytes(QKExecutionContext &ctx, QKValueRef value, uint32_t code, QKDataRef &r_data) {
    r_data = nullptr;
    if (code != 4 && code != 5 && code != 11)
        return true;
    double number = 0;
    bool empty = value == nullptr || (QKValueGetTypeCode(value) == kQKValueTypeCodeString &&
                                      QKStringGetLength(static_cast<QKStringRef>(value)) == 0);
    if (empty || QKValueGetTypeCode(value) == kQKValueTypeCodeData || !ctx.convertToReal(value, number))
        return true;
    uint32_t width = code == 11 ? 8 : 4;
    // The bounds are exact doubles: -2^(8w-1) and 2^(8w).
    double low = width == 8 ? -9223372036854775808.0 : -2147483648.0;
    double high = width == 8 ? 18446744073709551616.0 : 4294967296.0;
    if (!(number >= low && number < high) || std::floor(number) != number)
        return false;
    uint64_t bits = number < 0 ? uint64_t(int64_t(number)) : uint64_t(number);
    uint8_t bytes[8];
    for (uint32_t i = 0; i < width; i++) {
        uint32_t shift = 8 * (code == 5 ? width - 1 - i : i);
        bytes[i] = uint8_t(bits >> shift);
    }
    return QKDataCreateWithBytes(bytes, width, r_data);
}

static bool RegistryRead(QKExecutionContext &ctx) {
    return Allows(ctx, kQKSecureCategoryRegistryRead, kQKFilesErrorRegistryForbidden);
}
static bool RegistryWrite(QKExecutionContext &ctx) {
    return Allows(ctx, kQKSecureCategoryRegistryWrite, kQKFilesErrorRegistryForbidden);
}

void QKFilesEvalQueryRegistryWithType(QKExecutionContext &ctx, QKStringRef key, QKValueRef &r_value,
                                      QKStringRef &r_type) {
    r_value = nullptr;
    r_type = nullptr;
    if (!RegistryRead(ctx))
        return;
    Text error;
    QKSystemExtraServices *extra = Extra();
    bool called = extra != nullptr ? extra->queryRegistry(key, r_value, r_type, error.value) : RegistryFailure(error.value);
    if (!RegistryOutcome(ctx, called, error.value)) {
        QKValueRelease(r_value);
        QKValueRelease(r_type);
        r_value = nullptr;
        r_type = nullptr;
    }
    // Zero-byte values and failures answer the empty text.
    QKStringRef empty = nullptr;
    if (r_value == nullptr && MakeCString("", empty))
        r_value = empty;
    if (r_type == nullptr)
        MakeCString("", r_type);
}

void QKFilesEvalQueryRegistry(QKExecutionContext &ctx, QKStringRef key, QKValueRef &r_value) {
    QKStringRef type = nullptr;
    QKFilesEvalQueryRegistryWithType(ctx, key, r_value, type);
    QKValueRelease(type);
}

void QKFilesEvalSetRegistryWithType(QKExecutionContext &ctx, QKStringRef key, QKValueRef value, QKStringRef type,
                                    bool &r_done) {
    r_done = false;
    if (!RegistryWrite(ctx))
        return;
    uint32_t code = QKFilesRegistryTypeFromName(type);
    // Strings for the text types, data for the others, nothing for "none".
    QKValueRef converted = nullptr;
    bool ok = true;
    if (code == 1 || code == 2 || code == 6 || code == 7) {
        QKStringRef text = nullptr;
        ok = ctx.convertToString(value, text);
        converted = text;
    } else if (code != 0) {
        QKDataRef data = nullptr;
        ok = RegistryNumberBytes(ctx, value, code, data) && (data != nullptr || ctx.convertToData(value, data));
        converted = data;
    }
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    Text error;
    QKSystemExtraServices *extra = Extra();
    bool called = extra != nullptr ? extra->setRegistry(key, converted, code, error.value) : RegistryFailure(error.value);
    QKValueRelease(converted);
    r_done = RegistryOutcome(ctx, called, error.value);
}

void QKFilesEvalSetRegistry(QKExecutionContext &ctx, QKStringRef key, QKValueRef value, bool &r_done) {
    QKFilesEvalSetRegistryWithType(ctx, key, value, nullptr, r_done);
}

void QKFilesEvalDeleteRegistry(QKExecutionContext &ctx, QKStringRef key, bool &r_done) {
    r_done = false;
    if (!RegistryWrite(ctx))
        return;
    Text error;
    QKSystemExtraServices *extra = Extra();
    bool called = extra != nullptr ? extra->deleteRegistryKey(key, error.value) : RegistryFailure(error.value);
    r_done = RegistryOutcome(ctx, called, error.value);
}

void QKFilesEvalListRegistry(QKExecutionContext &ctx, QKStringRef key, QKStringRef &r_list) {
    r_list = nullptr;
    if (!RegistryRead(ctx))
        return;
    Text error;
    QKSystemExtraServices *extra = Extra();
    bool called = extra != nullptr ? extra->listRegistryKeys(key, r_list, error.value) : RegistryFailure(error.value);
    if (!RegistryOutcome(ctx, called, error.value)) {
        QKValueRelease(r_list);
        r_list = nullptr;
    }
    if (r_list == nullptr)
        MakeCString("", r_list);
}

// ---------------------------------------------------------------------------------------
// Settings. The engine record holds them, so that the platform layer reads the same
// values when it starts a process or opens a serial port; only these operations set them.

// The engine's reset leaves the slots empty: that, like none, means the default.
static void GetString(QKStringRef slot, const char *fallback, QKStringRef &r_value) {
    if (!QKStringIsEmpty(slot))
        r_value = static_cast<QKStringRef>(QKValueRetain(slot));
    else
        MakeCString(fallback, r_value);
}

static QKStringRef s_file_type = nullptr;

void QKFilesGetFileType(QKExecutionContext &, QKStringRef &r_value) {
    GetString(s_file_type, "ttxtTEXT", r_value);
}
void QKFilesSetFileType(QKExecutionContext &, QKStringRef value) {
    QKPlatformEngineSetString(s_file_type, value);
}
void QKFilesGetSerialControlString(QKExecutionContext &, QKStringRef &r_value) {
    GetString(QKplatformengine.serial_control_string, "baud=9600 parity=N data=8 stop=1", r_value);
}
void QKFilesSetSerialControlString(QKExecutionContext &, QKStringRef value) {
    QKPlatformEngineSetString(QKplatformengine.serial_control_string, value);
}
void QKFilesGetShellCommand(QKExecutionContext &, QKStringRef &r_value) {
    GetString(QKplatformengine.shell_command, "cmd.exe", r_value);
}
void QKFilesSetShellCommand(QKExecutionContext &, QKStringRef value) {
    QKPlatformEngineSetString(QKplatformengine.shell_command, value);
}
void QKFilesGetHideConsoleWindows(QKExecutionContext &, bool &r_value) {
    r_value = QKplatformengine.hide_console_windows;
}
void QKFilesSetHideConsoleWindows(QKExecutionContext &, bool value) {
    QKplatformengine.hide_console_windows = value;
}
void QKFilesGetUMask(QKExecutionContext &, uint32_t &r_mask) {
    // The system call both sets and answers: set it back at once.
    r_mask = 0;
    if (QKSystemServices *services = Services()) {
        r_mask = services->umask(0);
        services->umask(r_mask);
    }
}
void QKFilesSetUMask(QKExecutionContext &, uint32_t mask) {
    if (QKSystemServices *services = Services())
        services->umask(mask);
}
