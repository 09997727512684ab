#include "platform/windows/system_wrappers.h"

#include <windows.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/services/engine_record.h"
#include "platform/services/path_rules.h"
#include "platform/services/script_environment.h"
#include "platform/windows/scripting/script_host.h"
#include "platform/windows/datetime_provider.h"
#include "platform/windows/engine_support.h"
#include "platform/windows/text_encoding_provider.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/windows_strings.h"
#include "util/cstring.h"
#include "util/filters.h"

namespace {

// The single services object (installed in platform/services); made once and never replaced.
QKSystemServices *Services() {
    return QKSystemGetServices();
}

QKSystemExtraServices *ExtraServices() {
    return static_cast<QKSystemExtraServices *>(Services()->getService(kQKSystemServiceExtra));
}

bool SetText(QKStringRef &r_string, const char *text) {
    return QKStringCreateWithCString(text, r_string);
}

// Engine path to an absolute native path.
bool ResolveToNative(QKStringRef path, QKStringRef &r_native) {
    return QKSystemResolveToNative(path, r_native);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Life of the services object.

bool QKSystemCreateServices() {
    if (Services() == nullptr) {
        QKSystemServices *services = QKWindowsSystemServicesCreate();
        if (services == nullptr)
            return false;
        QKSystemSetServices(services);
    }
    if (!Services()->initialize())
        return false;
    // From here on the date functions read the Windows clock and the user locale's names,
    // and the shell command waits on the notification queue.
    QKWindowsInstallDateTimeProvider();
    QKWindowsInstallTextEncodingProvider(Services());
    QKScriptEnvironmentInstallFactory(QKWindowsCreateScriptEnvironment);
    if (QKplatformengine.wait_without_dispatching == nullptr)
        QKplatformengine.wait_without_dispatching = QKWindowsWaitWithoutDispatching;
    QKplatformengine.infinity = std::numeric_limits<double>::infinity();
    return true;
}

bool QKSystemReinitialize() {
    if (Services() == nullptr || !Services()->initialize())
        return false;
    QKplatformengine.infinity = std::numeric_limits<double>::infinity();
    return true;
}

void QKSystemFinalize() {
    if (Services() != nullptr)
        Services()->finalize();
}

// ---------------------------------------------------------------------------------------
// Plain forwards.

double QKSystemGetCurrentTime() {
    return Services()->getCurrentTime();
}
bool QKSystemGetSystemVersion(QKStringRef &r_version) {
    return Services()->getSystemVersion(r_version);
}
bool QKSystemGetMachine(QKStringRef &r_machine) {
    return Services()->getMachine(r_machine);
}
QKNameRef QKSystemGetProcessor() {
    return Services()->getProcessor();
}
bool QKSystemGetAddress(QKStringRef &r_address) {
    return Services()->getAddress(r_address);
}
int32_t QKSystemGetProcessId() {
    return Services()->getProcessId();
}
void QKSystemSetAlarm(double seconds) {
    Services()->setAlarm(seconds);
}
void QKSystemSleep(double seconds) {
    Services()->sleep(seconds);
}
double QKSystemGetFreeDiskSpace() {
    return Services()->getFreeDiskSpace();
}
bool QKSystemListDriverNames(QKStringRef &r_names) {
    return Services()->listDriverNames(r_names);
}
bool QKSystemListDrives(QKStringRef &r_drives) {
    return Services()->listDrives(r_drives);
}
uint32_t QKSystemSetUmask(uint32_t mask) {
    return Services()->umask(mask);
}
uint16_t QKSystemGetUmask() {
    uint32_t mask = Services()->umask(0);
    Services()->umask(mask);
    return uint16_t(mask);
}
QKFileHandle *QKSystemOpenFileUnmapped(QKStringRef native_path, uint32_t mode) {
    return Services()->openFile(native_path, mode);
}
bool QKSystemGetTemporaryFileName(QKStringRef &r_path) {
    return Services()->getTemporaryFileName(r_path);
}
void *QKSystemResolveModuleSymbol(void *module, QKStringRef name) {
    return Services()->resolveModuleSymbol(module, name);
}
void QKSystemUnloadModule(void *module) {
    Services()->unloadModule(module);
}
bool QKSystemGetExecutablePath(QKStringRef &r_path) {
    return Services()->getExecutablePath(r_path);
}
bool QKSystemPathToNative(QKStringRef path, QKStringRef &r_native_path) {
    return Services()->pathToNative(path, r_native_path);
}
bool QKSystemPathFromNative(QKStringRef native_path, QKStringRef &r_path) {
    return Services()->pathFromNative(native_path, r_path);
}
uint32_t QKSystemConvertCharsetText(const void *source, uint32_t source_bytes, void *target, uint32_t target_capacity,
                                    uint32_t direction, uint32_t charset) {
    return Services()->convertCharsetText(source, source_bytes, target, target_capacity, direction, charset);
}
bool QKSystemConvertCodePageText(uint32_t encoding, const void *bytes, uint32_t byte_count, void *target,
                                 uint32_t target_capacity, uint32_t &r_size) {
    return Services()->convertCodePageText(encoding, bytes, byte_count, target, target_capacity, r_size);
}
void QKSystemCheckProcesses() {
    Services()->checkProcesses();
}
uint32_t QKSystemGetSystemError() {
    return Services()->getSystemError();
}
bool QKSystemStartProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated) {
    return Services()->startProcess(name, document, mode, elevated);
}
void QKSystemCloseProcess(uint32_t index) {
    Services()->closeProcess(index);
}
bool QKSystemKillProcess(int32_t process_id, int32_t signal) {
    return Services()->killProcess(process_id, signal);
}
void QKSystemKillAllProcesses() {
    Services()->killAllProcesses();
}
bool QKSystemPollSockets(double seconds, int32_t descriptor) {
    return Services()->pollSockets(seconds, descriptor);
}
bool QKSystemIsInteractiveConsole(int32_t descriptor) {
    return Services()->isInteractiveConsole(descriptor) ? true : false;
}
int32_t QKSystemGetErrno() {
    return Services()->getErrno();
}
void QKSystemSetErrno(int32_t value) {
    Services()->setErrno(value);
}
bool QKSystemLaunchDocument(QKStringRef path_or_url) {
    return Services()->launchDocument(path_or_url);
}
bool QKSystemLaunchUrl(QKStringRef url) {
    return Services()->launchUrl(url);
}
void QKSystemDoAlternateLanguage(QKStringRef script, QKStringRef language) {
    Services()->doAlternateLanguage(script, language);
}
bool QKSystemListAlternateLanguages(QKStringRef &r_languages) {
    return Services()->listAlternateLanguages(r_languages);
}
bool QKSystemGetDnsServers(QKStringRef &r_servers) {
    return Services()->getDnsServers(r_servers);
}
bool QKSystemIsNan(double value) {
    return std::isnan(value);
}

// ---------------------------------------------------------------------------------------
// Optional services.

bool QKSystemQueryRegistry(QKStringRef key_path, QKValueRef &r_value, QKStringRef &r_type, QKStringRef &r_error) {
    QKSystemExtraServices *extra = ExtraServices();
    if (extra == nullptr) {
        r_value = nullptr;
        r_type = nullptr;
        return SetText(r_error, "not supported");
    }
    return extra->queryRegistry(key_path, r_value, r_type, r_error);
}

bool QKSystemSetRegistry(QKStringRef key_path, QKValueRef value, uint32_t type, QKStringRef &r_error) {
    QKSystemExtraServices *extra = ExtraServices();
    if (extra == nullptr)
        return SetText(r_error, "not supported");
    return extra->setRegistry(key_path, value, type, r_error);
}

bool QKSystemDeleteRegistry(QKStringRef key_path, QKStringRef &r_error) {
    QKSystemExtraServices *extra = ExtraServices();
    if (extra == nullptr)
        return SetText(r_error, "not supported");
    return extra->deleteRegistryKey(key_path, r_error);
}

bool QKSystemListRegistry(QKStringRef key_path, QKStringRef &r_list, QKStringRef &r_error) {
    QKSystemExtraServices *extra = ExtraServices();
    if (extra == nullptr) {
        r_list = nullptr;
        return SetText(r_error, "not supported");
    }
    return extra->listRegistryKeys(key_path, r_list, r_error);
}

bool QKSystemMediaControlString(QKStringRef command, QKStringRef &r_text, bool &r_error) {
    QKSystemExtraServices *extra = ExtraServices();
    if (extra == nullptr)
        return SetText(r_text, "not supported");
    return extra->mediaControlString(command, r_text, r_error);
}

void QKSystemReanchorClock() {
    QKSystemExtraServices *extra = ExtraServices();
    if (extra != nullptr)
        extra->reanchorClock();
}

// Service 0 never exists on Windows; each asks for it all the same, so that a platform that
// has it needs no change here.
static bool ResourceServiceMissing() {
    return Services()->getService(kQKSystemServiceResources) == nullptr;
}

static bool ResultNotSupported() {
    QKPlatformResultSetCString("not supported");
    return true;
}

static bool ErrorNotSupported(QKStringRef &r_error) {
    return SetText(r_error, "not supported");
}

bool QKSystemGetProcessType(QKStringRef &r_type) {
    r_type = nullptr;
    return ResourceServiceMissing() && ResultNotSupported();
}
bool QKSystemSetProcessType(QKStringRef type) {
    return ResourceServiceMissing() && ResultNotSupported();
}
bool QKSystemSendApplicationEvent(QKStringRef program, QKStringRef event_class, QKStringRef event_id,
                                  QKStringRef message) {
    return ResourceServiceMissing() && ResultNotSupported();
}
bool QKSystemReplyApplicationEvent(QKStringRef message) {
    return ResourceServiceMissing() && ResultNotSupported();
}
bool QKSystemReplyApplicationEventError(QKStringRef message) {
    return ResourceServiceMissing() && ResultNotSupported();
}
bool QKSystemRequestApplicationEvent(QKStringRef what, QKStringRef &r_value) {
    r_value = nullptr;
    return ResourceServiceMissing() && ResultNotSupported();
}
bool QKSystemRequestApplicationEventFromProgram(QKStringRef program, QKStringRef what, QKStringRef &r_value) {
    r_value = nullptr;
    return ResourceServiceMissing() && ResultNotSupported();
}
bool QKSystemGetResource(QKStringRef source, QKStringRef type, QKStringRef name, QKValueRef &r_value,
                         QKStringRef &r_error) {
    r_value = nullptr;
    return ResourceServiceMissing() && ErrorNotSupported(r_error);
}
bool QKSystemGetAllResources(QKStringRef source, QKStringRef &r_list, QKStringRef &r_error) {
    r_list = nullptr;
    return ResourceServiceMissing() && ErrorNotSupported(r_error);
}
bool QKSystemGetResourcesOfType(QKStringRef source, QKStringRef type, QKStringRef &r_list, QKStringRef &r_error) {
    r_list = nullptr;
    return ResourceServiceMissing() && ErrorNotSupported(r_error);
}
bool QKSystemSetResource(QKStringRef destination, QKStringRef type, QKStringRef name, QKValueRef value,
                         QKStringRef &r_error) {
    return ResourceServiceMissing() && ErrorNotSupported(r_error);
}
bool QKSystemCopyResource(QKStringRef source, QKStringRef destination, QKStringRef type, QKStringRef name,
                          QKStringRef &r_error) {
    return ResourceServiceMissing() && ErrorNotSupported(r_error);
}
bool QKSystemCopyResourceWithNewId(QKStringRef source, QKStringRef destination, QKStringRef type, QKStringRef name,
                                   QKStringRef new_id, QKStringRef &r_error) {
    return ResourceServiceMissing() && ErrorNotSupported(r_error);
}
bool QKSystemDeleteResource(QKStringRef source, QKStringRef type, QKStringRef name, QKStringRef &r_error) {
    return ResourceServiceMissing() && ErrorNotSupported(r_error);
}
void QKSystemCopyResources(QKStringRef source, QKStringRef destination) {}
// ---------------------------------------------------------------------------------------
// Path-resolving wrappers.

bool QKSystemCreateFolder(QKStringRef path) {
    QKStringHolder native;
    return ResolveToNative(path, native.slot()) && Services()->createFolder(native.get());
}

bool QKSystemDeleteFolder(QKStringRef path) {
    QKStringHolder native;
    return ResolveToNative(path, native.slot()) && Services()->deleteFolder(native.get());
}

bool QKSystemRename(QKStringRef from, QKStringRef to) {
    QKStringHolder native_from, native_to;
    return ResolveToNative(from, native_from.slot()) && ResolveToNative(to, native_to.slot()) &&
           Services()->renameFileOrFolder(native_from.get(), native_to.get());
}

bool QKSystemDeleteFile(QKStringRef path) {
    QKStringHolder native;
    return ResolveToNative(path, native.slot()) && Services()->deleteFile(native.get());
}

bool QKSystemDeleteFileNamed(const char *path) {
    QKStringHolder name;
    if (!QKStringCreateWithCString(path, name.slot()))
        return false;
    return QKSystemDeleteFile(name.get());
}

bool QKSystemBackupFile(QKStringRef file, QKStringRef backup) {
    QKStringHolder native_file, native_backup;
    return ResolveToNative(file, native_file.slot()) && ResolveToNative(backup, native_backup.slot()) &&
           Services()->backupFile(native_file.get(), native_backup.get());
}

bool QKSystemRestoreBackup(QKStringRef backup, QKStringRef file) {
    QKStringHolder native_backup, native_file;
    return ResolveToNative(backup, native_backup.slot()) && ResolveToNative(file, native_file.slot()) &&
           Services()->restoreBackup(native_backup.get(), native_file.get());
}

bool QKSystemCreateAlias(QKStringRef target, QKStringRef alias) {
    QKStringHolder native_target, native_alias;
    return ResolveToNative(target, native_target.slot()) && ResolveToNative(alias, native_alias.slot()) &&
           Services()->createAlias(native_target.get(), native_alias.get());
}

bool QKSystemResolveAlias(QKStringRef alias, QKStringRef &r_path) {
    QKStringHolder native;
    return ResolveToNative(alias, native.slot()) && Services()->resolveAlias(native.get(), r_path);
}

bool QKSystemSetCurrentFolder(QKStringRef path) {
    QKStringHolder native;
    return ResolveToNative(path, native.slot()) && Services()->setCurrentFolder(native.get());
}

bool QKSystemSetFilePermissions(QKStringRef path, uint32_t permissions) {
    QKStringHolder native;
    return ResolveToNative(path, native.slot()) && Services()->setFilePermissions(native.get(), permissions);
}

bool QKSystemIsReadOnly(QKStringRef path) {
    QKStringHolder native;
    return ResolveToNative(path, native.slot()) && Services()->isReadOnly(native.get());
}

bool QKSystemPathExists(QKStringRef path, bool as_file) {
    if (QKStringIsEmpty(path))
        return false;
    QKStringHolder native;
    if (!ResolveToNative(path, native.slot()))
        return false;
    return as_file ? Services()->fileExists(native.get()) : Services()->folderExists(native.get());
}

bool QKSystemGetLongFilePath(QKStringRef path, QKStringRef &r_path) {
    QKStringHolder native, converted;
    return ResolveToNative(path, native.slot()) && Services()->longFilePath(native.get(), converted.slot()) &&
           Services()->pathFromNative(converted.get(), r_path);
}

bool QKSystemGetShortFilePath(QKStringRef path, QKStringRef &r_path) {
    QKStringHolder native, converted;
    return ResolveToNative(path, native.slot()) && Services()->shortFilePath(native.get(), converted.slot()) &&
           Services()->pathFromNative(converted.get(), r_path);
}

void *QKSystemLoadModule(QKStringRef path) {
    std::wstring text = QKWindowsWideFromString(path);
    if (text.find(L'/') == std::wstring::npos)
        return Services()->loadModule(path);
    QKStringHolder native;
    if (!ResolveToNative(path, native.slot()))
        return nullptr;
    return Services()->loadModule(native.get());
}

bool QKSystemGetCurrentFolder(QKStringRef &r_path) {
    QKStringHolder native;
    if (Services()->getCurrentFolder(native.slot()) && Services()->pathFromNative(native.get(), r_path))
        return true;
    return SetText(r_path, "");
}

bool QKSystemGetSpecialFolder(QKStringRef name, QKStringRef &r_path) {
    QKStringHolder native;
    return Services()->getSpecialFolder(name, native.slot()) && Services()->pathFromNative(native.get(), r_path);
}

bool QKSystemGetStackFolder(bool resources, QKStringRef &r_path) {
    if (resources) {
        QKStringHolder name;
        if (SetText(name.slot(), "resources") && QKSystemGetSpecialFolder(name.get(), r_path))
            return true;
        return SetText(r_path, "");
    }
    QKStringRef file = QKplatformengine.default_stack_file != nullptr ? QKplatformengine.default_stack_file() : nullptr;
    std::wstring path = QKWindowsWideFromString(file);
    size_t slash = path.rfind(L'/');
    if (slash != std::wstring::npos)
        path.resize(slash);
    return QKWindowsStringCreateWithWide(path, r_path);
}

// ---------------------------------------------------------------------------------------
// Opening files.


// ---------------------------------------------------------------------------------------
// Text conversions.

static bool Transcode(const void *bytes, uint32_t count, QKStringEncoding from, QKStringEncoding to, void *&r_bytes,
                      uint32_t &r_count) {
    QKStringHolder text;
    if (!QKStringCreateWithBytes(bytes, count, from, false, text.slot()))
        return false;
    return QKStringConvertToBytes(text.get(), to, false, r_bytes, r_count);
}

bool QKSystemNativeToUTF16(const void *bytes, uint32_t count, void *&r_bytes, uint32_t &r_count) {
    return Transcode(bytes, count, kQKStringEncodingNative, kQKStringEncodingUTF16, r_bytes, r_count);
}
bool QKSystemUTF16ToNative(const void *bytes, uint32_t count, void *&r_bytes, uint32_t &r_count) {
    return Transcode(bytes, count, kQKStringEncodingUTF16, kQKStringEncodingNative, r_bytes, r_count);
}
bool QKSystemNativeToUTF8(const void *bytes, uint32_t count, void *&r_bytes, uint32_t &r_count) {
    return Transcode(bytes, count, kQKStringEncodingNative, kQKStringEncodingUTF8, r_bytes, r_count);
}
bool QKSystemUTF8ToNative(const void *bytes, uint32_t count, void *&r_bytes, uint32_t &r_count) {
    return Transcode(bytes, count, kQKStringEncodingUTF8, kQKStringEncodingNative, r_bytes, r_count);
}

uint32_t QKSystemRunShellCommand(QKStringRef command, QKStringRef &r_output) {
    QKDataRef output = nullptr;
    int32_t exit_code = 0;
    if (!Services()->runShellCommand(command, output, exit_code))
        return kQKSystemStreamError;
    if (exit_code != 0) {
        QKNumberRef number;
        if (QKNumberCreateWithInteger(exit_code, number))
            QKPlatformResultSetValueAndRelease(number);
    } else {
        QKPlatformResultClear();
    }
    // The output as native text; whatever fails gives the empty string.
    uint32_t count = output != nullptr ? QKDataGetByteCount(output) : 0;
    const char *bytes = count != 0 ? reinterpret_cast<const char *>(QKDataGetBytePtr(output)) : "";
    if (!QKSystemNativeTextFromBytes(bytes, count, r_output))
        SetText(r_output, "");
    QKValueRelease(output);
    return kQKSystemStreamOk;
}
