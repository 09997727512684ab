// The system wrapper layer: one free function per system-services operation. They resolve
// relative paths and make them native, turn the streams' booleans into stream results
// (0 success, 2 error, 3 end of file), report "not supported" where an optional service is
// missing, load and save whole files with their result texts, format folder listings and
// detect a text file's encoding from its byte-order mark.
//
// Paths are engine paths (forward slashes) unless a name says native. Strings are borrowed
// on the way in; out strings and values are new references.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "platform/services/file_contents.h"
#include "platform/services/folder_listing.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"

// ---------------------------------------------------------------------------------------
// Life of the services object.

// Makes the object, keeps it, initialises it and sets the engine's infinity. Called once by
// engine initialise.
bool QKSystemCreateServices();
bool QKSystemReinitialize();
void QKSystemFinalize();

// ---------------------------------------------------------------------------------------
// Plain forwards.

double QKSystemGetCurrentTime();
bool QKSystemGetSystemVersion(QKStringRef &r_version);
bool QKSystemGetMachine(QKStringRef &r_machine);
QKNameRef QKSystemGetProcessor();
bool QKSystemGetAddress(QKStringRef &r_address);
int32_t QKSystemGetProcessId();
void QKSystemSetAlarm(double seconds);
void QKSystemSleep(double seconds);
double QKSystemGetFreeDiskSpace();
bool QKSystemListDriverNames(QKStringRef &r_names);
bool QKSystemListDrives(QKStringRef &r_drives);
uint32_t QKSystemSetUmask(uint32_t mask);
uint16_t QKSystemGetUmask();
QKFileHandle *QKSystemOpenFileUnmapped(QKStringRef native_path, uint32_t mode);
bool QKSystemGetTemporaryFileName(QKStringRef &r_path);
void *QKSystemResolveModuleSymbol(void *module, QKStringRef name);
void QKSystemUnloadModule(void *module);
bool QKSystemGetExecutablePath(QKStringRef &r_path);
bool QKSystemPathToNative(QKStringRef path, QKStringRef &r_native_path);
bool QKSystemPathFromNative(QKStringRef native_path, QKStringRef &r_path);
uint32_t QKSystemConvertCharsetText(const void *source, uint32_t source_bytes, void *target, uint32_t target_capacity,
                                    uint32_t direction, uint32_t charset);
bool QKSystemConvertCodePageText(uint32_t encoding, const void *bytes, uint32_t byte_count, void *target,
                                 uint32_t target_capacity, uint32_t &r_size);
void QKSystemCheckProcesses();
uint32_t QKSystemGetSystemError();
bool QKSystemStartProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated);
void QKSystemCloseProcess(uint32_t index);
bool QKSystemKillProcess(int32_t process_id, int32_t signal);
void QKSystemKillAllProcesses();
bool QKSystemPollSockets(double seconds, int32_t descriptor);
bool QKSystemIsInteractiveConsole(int32_t descriptor);
int32_t QKSystemGetErrno();
void QKSystemSetErrno(int32_t value);
bool QKSystemLaunchDocument(QKStringRef path_or_url);
bool QKSystemLaunchUrl(QKStringRef url);
void QKSystemDoAlternateLanguage(QKStringRef script, QKStringRef language);
bool QKSystemListAlternateLanguages(QKStringRef &r_languages);
bool QKSystemGetDnsServers(QKStringRef &r_servers);
bool QKSystemIsNan(double value);

// ---------------------------------------------------------------------------------------
// Optional services. Without the service each reports "not supported" and answers true.

bool QKSystemQueryRegistry(QKStringRef key_path, QKValueRef &r_value, QKStringRef &r_type, QKStringRef &r_error);
bool QKSystemSetRegistry(QKStringRef key_path, QKValueRef value, uint32_t type, QKStringRef &r_error);
bool QKSystemDeleteRegistry(QKStringRef key_path, QKStringRef &r_error);
bool QKSystemListRegistry(QKStringRef key_path, QKStringRef &r_list, QKStringRef &r_error);
bool QKSystemMediaControlString(QKStringRef command, QKStringRef &r_text, bool &r_error);
void QKSystemReanchorClock();

// The resource and application-event service (id 0) has no Windows form: these report
// "not supported" (in the result, or in the error out-parameter where they have one).
bool QKSystemGetProcessType(QKStringRef &r_type);
bool QKSystemSetProcessType(QKStringRef type);
bool QKSystemSendApplicationEvent(QKStringRef program, QKStringRef event_class, QKStringRef event_id,
                                  QKStringRef message);
bool QKSystemReplyApplicationEvent(QKStringRef message);
bool QKSystemReplyApplicationEventError(QKStringRef message);
bool QKSystemRequestApplicationEvent(QKStringRef what, QKStringRef &r_value);
bool QKSystemRequestApplicationEventFromProgram(QKStringRef program, QKStringRef what, QKStringRef &r_value);
bool QKSystemGetResource(QKStringRef source, QKStringRef type, QKStringRef name, QKValueRef &r_value,
                         QKStringRef &r_error);
bool QKSystemGetAllResources(QKStringRef source, QKStringRef &r_list, QKStringRef &r_error);
bool QKSystemGetResourcesOfType(QKStringRef source, QKStringRef type, QKStringRef &r_list, QKStringRef &r_error);
bool QKSystemSetResource(QKStringRef destination, QKStringRef type, QKStringRef name, QKValueRef value,
                         QKStringRef &r_error);
bool QKSystemCopyResource(QKStringRef source, QKStringRef destination, QKStringRef type, QKStringRef name,
                          QKStringRef &r_error);
bool QKSystemCopyResourceWithNewId(QKStringRef source, QKStringRef destination, QKStringRef type, QKStringRef name,
                                   QKStringRef new_id, QKStringRef &r_error);
bool QKSystemDeleteResource(QKStringRef source, QKStringRef type, QKStringRef name, QKStringRef &r_error);
// Copies a stack file's resources to another (the stack writer); nothing on Windows.
void QKSystemCopyResources(QKStringRef source, QKStringRef destination);
// "resfile:" reads and writes are in platform/services/file_contents.h.

// ---------------------------------------------------------------------------------------
// Path-resolving wrappers: each path is made absolute and native first; a failed
// conversion answers false without calling the operation.

// QKSystemResolvePath (an absolute engine path) is in platform/services/resolved_paths.h.
bool QKSystemCreateFolder(QKStringRef path);
bool QKSystemDeleteFolder(QKStringRef path);
bool QKSystemRename(QKStringRef from, QKStringRef to);
bool QKSystemDeleteFile(QKStringRef path);
bool QKSystemDeleteFileNamed(const char *path);
bool QKSystemBackupFile(QKStringRef file, QKStringRef backup);
bool QKSystemRestoreBackup(QKStringRef backup, QKStringRef file);
bool QKSystemCreateAlias(QKStringRef target, QKStringRef alias);
bool QKSystemResolveAlias(QKStringRef alias, QKStringRef &r_path);
bool QKSystemSetCurrentFolder(QKStringRef path);
bool QKSystemSetFilePermissions(QKStringRef path, uint32_t permissions);
bool QKSystemIsReadOnly(QKStringRef path);
// The empty path is neither a file nor a folder.
bool QKSystemPathExists(QKStringRef path, bool as_file);
bool QKSystemGetLongFilePath(QKStringRef path, QKStringRef &r_path);
bool QKSystemGetShortFilePath(QKStringRef path, QKStringRef &r_path);
// A path without "/" goes to the system unchanged, so that its library search applies.
void *QKSystemLoadModule(QKStringRef path);
// The empty string when the folder can't be read.
bool QKSystemGetCurrentFolder(QKStringRef &r_path);
// A name from the special-folder table, "temporary", "engine" or a shell folder number;
// an unknown name answers the empty string.
bool QKSystemGetSpecialFolder(QKStringRef name, QKStringRef &r_path);
// The folder of the default stack's file (of its owning stack when it has none); with the
// flag the "resources" special folder, which Windows does not have. "" when unknown.
bool QKSystemGetStackFolder(bool resources, QKStringRef &r_path);

// ---------------------------------------------------------------------------------------
// Text conversions between encodings: new buffers (QKMemoryDeallocate) and their sizes.

bool QKSystemNativeToUTF16(const void *bytes, uint32_t count, void *&r_bytes, uint32_t &r_count);
bool QKSystemUTF16ToNative(const void *bytes, uint32_t count, void *&r_bytes, uint32_t &r_count);
bool QKSystemNativeToUTF8(const void *bytes, uint32_t count, void *&r_bytes, uint32_t &r_count);
bool QKSystemUTF8ToNative(const void *bytes, uint32_t count, void *&r_bytes, uint32_t &r_count);

// ---------------------------------------------------------------------------------------
// Opening and reading or writing whole files: platform/services/file_contents.h.

// Folder listings (QKSystemListFolderEntries): platform/services/folder_listing.h.
// Runs a command through the shell: 0 with its output as text (line endings made LF) and
// the exit code in the result (empty for 0); 2 when it could not run.
uint32_t QKSystemRunShellCommand(QKStringRef command, QKStringRef &r_output);

// ---------------------------------------------------------------------------------------
// Names under which other parts of the engine know some of these.

inline bool QKSystemServicesCreate() {
    return QKSystemCreateServices();
}
inline bool QKSystemRenameFile(QKStringRef from, QKStringRef to) {
    return QKSystemRename(from, to);
}
inline bool QKSystemIsReadOnlyPath(QKStringRef path) {
    return QKSystemIsReadOnly(path);
}
inline bool QKSystemIsWriteProtected(QKStringRef path) {
    return QKSystemIsReadOnly(path);
}
inline bool QKSystemSetPermissions(QKStringRef path, uint32_t permissions) {
    return QKSystemSetFilePermissions(path, permissions);
}
using QKCustomFileHandle = QKCallbackFileHandle;
