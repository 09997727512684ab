// Files opened by engine path, and whole files read or written at once, through the
// services object. The whole-file operations put "can't open file", "error reading file"
// or "error writing file" into the result and answer false; success clears the result.
// Text is read by its byte-order mark (native without one) with its line endings made line
// feeds, and written as native text with CR LF.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"

// Opens with mode 0-4. With map_always the file is mapped; otherwise it is mapped only when
// may_map is set and the engine's memory-mapping option is on. Append seeks to the end;
// other modes seek to a non-zero offset.
QKFileHandle *QKSystemOpenFile(QKStringRef path, uint32_t mode, bool may_map, bool map_always, int64_t offset);

bool QKSystemLoadTextFile(QKStringRef path, QKStringRef &r_text);
bool QKSystemLoadBinaryFile(QKStringRef path, QKDataRef &r_data);
bool QKSystemSaveTextFile(QKStringRef path, QKStringRef text);
bool QKSystemSaveBinaryFile(QKStringRef path, QKDataRef data);
// Native bytes as a string with their line endings made line feeds (CR LF, LF CR and a lone
// CR).
bool QKSystemNativeTextFromBytes(const char *bytes, uint32_t count, QKStringRef &r_text);
// "resfile:" reads and writes: "not supported" where the platform has no resource service.
bool QKSystemLoadResourceFile(QKStringRef path, QKDataRef &r_data);
bool QKSystemSaveResourceFile(QKStringRef path, QKDataRef data);
