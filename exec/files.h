// The Files module: open files, drivers, started processes and the standard streams, read
// and written by name (files.cpp), and the file-system, process, registry and settings
// operations that move no stream data (files_system.cpp).
//
// Streams live in the open-files and processes tables of platform/services/open_table.h;
// bytes move through QKFileHandle. Outcomes are short texts in "the result"; reads leave
// what they read in "it". Numbered execution errors are kept for secure-mode refusals,
// aborted waits, bad binary values and bad seeks. Every operation that touches the disk,
// a process or the registry asks secure mode first.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

// Stream encodings (the open command's codes). 0 is only an argument of open: detect from
// the byte-order mark.
enum : uint32_t {
    kQKFilesEncodingDetect = 0,
    kQKFilesEncodingNative = 1,
    kQKFilesEncodingUTF8 = 2,
    kQKFilesEncodingUTF16 = 3,
    kQKFilesEncodingUTF16LE = 4,
    kQKFilesEncodingUTF16BE = 5,
    kQKFilesEncodingUTF32 = 6,
    kQKFilesEncodingUTF32LE = 7,
    kQKFilesEncodingUTF32BE = 8,
    kQKFilesEncodingBinary = 9,
};

// Units of read and write.
enum : uint32_t {
    kQKFilesUnitByte = 1,
    kQKFilesUnitChar = 2,
    kQKFilesUnitCodepoint = 3,
    kQKFilesUnitCodeunit = 4,
    kQKFilesUnitInt1 = 5,
    kQKFilesUnitInt2 = 6,
    kQKFilesUnitInt4 = 7,
    kQKFilesUnitInt8 = 8,
    kQKFilesUnitItem = 9,
    kQKFilesUnitLine = 10,
    kQKFilesUnitParagraph = 11,
    kQKFilesUnitReal4 = 12,
    kQKFilesUnitReal8 = 13,
    kQKFilesUnitToken = 14,
    kQKFilesUnitSentence = 15,
    kQKFilesUnitWord = 16,
    kQKFilesUnitTrueword = 17,
    kQKFilesUnitUint1 = 18,
    kQKFilesUnitUint2 = 19,
    kQKFilesUnitUint4 = 20,
    kQKFilesUnitUint8 = 21,
};

// Time-out units: milliseconds and ticks; any other code means seconds.
constexpr uint32_t kQKFilesTimeMilliseconds = 129;
constexpr uint32_t kQKFilesTimeSeconds = 191;
constexpr uint32_t kQKFilesTimeTicks = 236;

// Execution errors.
enum : uint16_t {
    kQKFilesErrorWriteNotANumber = 222,
    kQKFilesErrorWaitAborted = 470,
    kQKFilesErrorSeekFailed = 522,
    kQKFilesErrorSeekNotOpen = 523,
    kQKFilesErrorKillAborted = 538,
    kQKFilesErrorShellCantRun = 539,
    kQKFilesErrorShellForbidden = 541,
    kQKFilesErrorRegistryForbidden = 682,
};

// A time-out: a count of a unit.
struct QKFilesTimeout {
    double value;
    uint32_t unit;
};

// ---------------------------------------------------------------------------------------
// Streams (files.cpp).

void QKFilesExecOpenFile(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding);
void QKFilesExecOpenDriver(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding);
void QKFilesExecOpenProcess(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding);
void QKFilesExecOpenElevatedProcess(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding);
void QKFilesExecCloseFile(QKExecutionContext &ctx, QKNameRef name);
void QKFilesExecCloseDriver(QKExecutionContext &ctx, QKNameRef name);
void QKFilesExecCloseProcess(QKExecutionContext &ctx, QKNameRef name);

// Reads of files and drivers. The position forms: at an absolute 0-based offset, or
// relative to the end (the legacy form at the very end).
void QKFilesExecReadFromFileOrDriverFor(QKExecutionContext &ctx, bool driver, QKNameRef name, uint32_t count,
                                        uint32_t unit, QKFilesTimeout timeout);
void QKFilesExecReadFromFileOrDriverAtFor(QKExecutionContext &ctx, bool driver, QKNameRef name, int64_t at,
                                          uint32_t count, uint32_t unit, QKFilesTimeout timeout);
void QKFilesExecReadFromFileOrDriverAtEndFor(QKExecutionContext &ctx, bool driver, QKNameRef name, int64_t at,
                                             uint32_t count, uint32_t unit, QKFilesTimeout timeout);
// A null sentinel means "end".
void QKFilesExecReadFromFileOrDriverUntil(QKExecutionContext &ctx, bool driver, QKNameRef name,
                                          QKStringRef sentinel, QKFilesTimeout timeout);
void QKFilesExecReadFromFileOrDriverAtUntil(QKExecutionContext &ctx, bool driver, QKNameRef name, int64_t at,
                                            QKStringRef sentinel, QKFilesTimeout timeout);
void QKFilesExecReadFromFileOrDriverAtEndUntil(QKExecutionContext &ctx, bool driver, QKNameRef name, int64_t at,
                                               QKStringRef sentinel, QKFilesTimeout timeout);
void QKFilesExecReadFromProcessFor(QKExecutionContext &ctx, QKNameRef name, uint32_t count, uint32_t unit,
                                   QKFilesTimeout timeout);
void QKFilesExecReadFromProcessUntil(QKExecutionContext &ctx, QKNameRef name, QKStringRef sentinel,
                                     QKFilesTimeout timeout);
void QKFilesExecReadFromStdinFor(QKExecutionContext &ctx, uint32_t count, uint32_t unit, QKFilesTimeout timeout);
void QKFilesExecReadFromStdinUntil(QKExecutionContext &ctx, QKStringRef sentinel, QKFilesTimeout timeout);

void QKFilesExecWriteToFileOrDriver(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit);
// Offset 0 or more: from the start; negative: from the end.
void QKFilesExecWriteToFileOrDriverAt(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit,
                                      int64_t at);
void QKFilesExecWriteToFileOrDriverAtEnd(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit);
void QKFilesExecWriteToProcess(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit);
void QKFilesExecWriteToStdout(QKExecutionContext &ctx, QKStringRef text, uint32_t unit);
void QKFilesExecWriteToStderr(QKExecutionContext &ctx, QKStringRef text, uint32_t unit);

void QKFilesExecSeekToEofInFile(QKExecutionContext &ctx, QKNameRef name);
void QKFilesExecSeekAbsoluteInFile(QKExecutionContext &ctx, int64_t offset, QKNameRef name);
void QKFilesExecSeekRelativeInFile(QKExecutionContext &ctx, int64_t offset, QKNameRef name);

// The names (or process ids) one per line, oldest first.
void QKFilesEvalOpenFiles(QKExecutionContext &ctx, QKStringRef &r_list);
void QKFilesEvalOpenProcesses(QKExecutionContext &ctx, QKStringRef &r_list);
void QKFilesEvalOpenProcessesIds(QKExecutionContext &ctx, QKStringRef &r_list);

// ---------------------------------------------------------------------------------------
// File system, processes, registry and settings (files_system.cpp).

void QKFilesEvalThereIsAFile(QKExecutionContext &ctx, QKStringRef path, bool &r_answer);
void QKFilesEvalThereIsAFolder(QKExecutionContext &ctx, QKStringRef path, bool &r_answer);
void QKFilesEvalThereIsAProcess(QKExecutionContext &ctx, QKNameRef name, bool &r_answer);
void QKFilesEvalShell(QKExecutionContext &ctx, QKStringRef command, QKStringRef &r_output);
void QKFilesEvalTempName(QKExecutionContext &ctx, QKStringRef &r_path);
void QKFilesEvalProcessId(QKExecutionContext &ctx, int32_t &r_id);

void QKFilesEvalDiskSpace(QKExecutionContext &ctx, double &r_bytes);
void QKFilesEvalDriverNames(QKExecutionContext &ctx, QKStringRef &r_names);
void QKFilesEvalDrives(QKExecutionContext &ctx, QKStringRef &r_drives);
void QKFilesEvalAliasReference(QKExecutionContext &ctx, QKStringRef alias, QKStringRef &r_target);
// The files, or the folders ("..") first, of the current folder, one name per line; the
// empty text when the folder cannot be listed.
void QKFilesEvalFiles(QKExecutionContext &ctx, QKStringRef &r_list);
void QKFilesEvalDirectories(QKExecutionContext &ctx, QKStringRef &r_list);
// The property forms: "the files", "the folders" and their detailed ("long") listings.
void QKFilesGetFiles(QKExecutionContext &ctx, QKStringRef &r_list);
void QKFilesGetFolders(QKExecutionContext &ctx, QKStringRef &r_list);
void QKFilesGetDetailedFiles(QKExecutionContext &ctx, QKStringRef &r_list);
void QKFilesGetDetailedFolders(QKExecutionContext &ctx, QKStringRef &r_list);
// The "engine", "home", "documents", "desktop" and "temporary" folders.
void QKFilesGetNamedFolder(QKExecutionContext &ctx, const char *name, QKStringRef &r_path);
// The resource operations: this platform has none ("not supported", the empty text).
void QKFilesEvalResourceOperation(QKExecutionContext &ctx, QKStringRef &r_output);

void QKFilesExecRename(QKExecutionContext &ctx, QKStringRef from, QKStringRef to);
// A file (closed first when it is open under that path) or an empty folder.
void QKFilesExecDeleteFile(QKExecutionContext &ctx, QKStringRef path);
void QKFilesExecCreateFolder(QKExecutionContext &ctx, QKStringRef path);
void QKFilesExecCreateAlias(QKExecutionContext &ctx, QKStringRef target, QKStringRef alias);

void QKFilesExecLaunchDocument(QKExecutionContext &ctx, QKStringRef document);
// The document may be null.
void QKFilesExecLaunchApp(QKExecutionContext &ctx, QKNameRef app, QKStringRef document);
void QKFilesExecLaunchUrl(QKExecutionContext &ctx, QKStringRef url);
// The URL text sent to the system: "file:" URLs as they are, others percent-encoded.
bool QKFilesEncodeLaunchUrl(QKStringRef url, QKStringRef &r_encoded);
// The signal may be null (15).
void QKFilesExecKillProcess(QKExecutionContext &ctx, QKStringRef process, QKStringRef signal);
// The signal number of a signal text: an integer's absolute value, "xfsz" 1, else 15.
int32_t QKFilesSignalNumber(QKExecutionContext &ctx, QKStringRef signal);

void QKFilesGetCurrentFolder(QKExecutionContext &ctx, QKStringRef &r_path);
void QKFilesSetCurrentFolder(QKExecutionContext &ctx, QKStringRef path);
// "engine", "home", "documents", "desktop", "temporary", "resources" or a system name.
void QKFilesEvalSpecialFolderPath(QKExecutionContext &ctx, QKStringRef name, QKStringRef &r_path);
void QKFilesEvalLongFilePath(QKExecutionContext &ctx, QKStringRef path, QKStringRef &r_path);
void QKFilesEvalShortFilePath(QKExecutionContext &ctx, QKStringRef path, QKStringRef &r_path);

// The registry: "ROOT\key\value" paths. Error texts go to the result.
void QKFilesEvalQueryRegistry(QKExecutionContext &ctx, QKStringRef key, QKValueRef &r_value);
void QKFilesEvalQueryRegistryWithType(QKExecutionContext &ctx, QKStringRef key, QKValueRef &r_value,
                                      QKStringRef &r_type);
void QKFilesEvalSetRegistry(QKExecutionContext &ctx, QKStringRef key, QKValueRef value, bool &r_done);
void QKFilesEvalSetRegistryWithType(QKExecutionContext &ctx, QKStringRef key, QKValueRef value, QKStringRef type,
                                    bool &r_done);
void QKFilesEvalDeleteRegistry(QKExecutionContext &ctx, QKStringRef key, bool &r_done);
void QKFilesEvalListRegistry(QKExecutionContext &ctx, QKStringRef key, QKStringRef &r_list);
// The registry type number of a type name (caseless); missing or unknown: 1 (string).
uint32_t QKFilesRegistryTypeFromName(QKStringRef name);

// Engine-wide settings: one owner, here; the platform layer reads them through these.
void QKFilesGetFileType(QKExecutionContext &ctx, QKStringRef &r_value);
void QKFilesSetFileType(QKExecutionContext &ctx, QKStringRef value);
void QKFilesGetSerialControlString(QKExecutionContext &ctx, QKStringRef &r_value);
void QKFilesSetSerialControlString(QKExecutionContext &ctx, QKStringRef value);
void QKFilesGetShellCommand(QKExecutionContext &ctx, QKStringRef &r_value);
void QKFilesSetShellCommand(QKExecutionContext &ctx, QKStringRef value);
void QKFilesGetHideConsoleWindows(QKExecutionContext &ctx, bool &r_value);
void QKFilesSetHideConsoleWindows(QKExecutionContext &ctx, bool value);
void QKFilesGetUMask(QKExecutionContext &ctx, uint32_t &r_mask);
void QKFilesSetUMask(QKExecutionContext &ctx, uint32_t mask);
