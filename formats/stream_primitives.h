// The stack-file stream primitives: free functions that read and write one field of a stack
// file or object record on an open file handle and answer a stream status. Every object's
// load and save is built from them, so they fix the format's byte order and string forms:
//
//   integers        big-endian while QKStreamSwapBytes is set (engine initialise sets it)
//   doubles, floats host order (least significant byte first here), never swapped
//   colour          red, green, blue: three 16-bit words
//   compact length  v < 16384: one word v; else (v & 0x7FFF) | 0x8000, then v >> 15
//   C string        a length n of width 1, 2 or 4 (0: empty, nothing follows), then n
//                   bytes; with a terminator the last of them is a 0 byte not counted
//                   in the text
//   string value    Unicode form: compact length and UTF-8, no terminator; legacy form:
//                   native text as a C string with terminator
//
// Readers check every length that drives an allocation against the bytes the handle has
// left, so a damaged file fails with 2 before anything is allocated. Buffers handed out
// come from QKMemoryAllocate; strings and data take their buffer over without a copy.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "util/cstring.h"

struct QKColor;

typedef uint32_t QKStreamStatus;
constexpr QKStreamStatus kQKStreamOk = kQKSystemStreamOk;
constexpr QKStreamStatus kQKStreamError = kQKSystemStreamError;
constexpr QKStreamStatus kQKStreamEnd = kQKSystemStreamEnd;

// Engine-wide switches, false at engine defaults. A stack-file reader sets the translate
// switch from the file's character-set byte; nested records of that file see its value.
extern bool QKStreamSwapBytes;
extern bool QKStreamTranslateChars;

// ---------------------------------------------------------------------------------------
// The mode's transfer of string and data bodies (not of their lengths).
//
// The installer mode passes the bytes through unchanged.
QKStreamStatus QKModeStreamRead(void *bytes, uint32_t count, QKFileHandle *stream);
QKStreamStatus QKModeStreamWrite(const void *bytes, uint32_t count, QKFileHandle *stream);

// ---------------------------------------------------------------------------------------
// Integers, reals and raw bytes. A read that cannot deliver every byte fails with 2 and
// leaves its output unset.

QKStreamStatus QKStreamReadBytes(void *buffer, uint32_t count, QKFileHandle *stream);
QKStreamStatus QKStreamWriteBytes(const void *buffer, uint32_t size, uint32_t count, QKFileHandle *stream);
QKStreamStatus QKStreamReadUInt8(uint8_t &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamReadInt8(int8_t &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteUInt8(uint8_t value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteInt8(int8_t value, QKFileHandle *stream);
QKStreamStatus QKStreamReadUInt16(uint16_t &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamReadInt16(int16_t &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteUInt16(uint16_t value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteInt16(int16_t value, QKFileHandle *stream);
QKStreamStatus QKStreamReadUInt32(uint32_t &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamReadInt32(int32_t &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteUInt32(uint32_t value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteInt32(int32_t value, QKFileHandle *stream);
QKStreamStatus QKStreamReadFloat64(double &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteFloat64(double value, QKFileHandle *stream);
QKStreamStatus QKStreamReadFloat32(float &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteFloat32(float value, QKFileHandle *stream);
// The three channels; reading leaves the pixel word and flags as they are.
QKStreamStatus QKStreamReadColor(QKColor &x_color, QKFileHandle *stream);
QKStreamStatus QKStreamWriteColor(const QKColor &color, QKFileHandle *stream);
// Values from 2^31 on have no compact form: writing one fails with 2.
QKStreamStatus QKStreamReadCompactLength(uint32_t &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteCompactLength(uint32_t value, QKFileHandle *stream);

// ---------------------------------------------------------------------------------------
// Strings.

// A length-prefixed byte string. An empty one gives no buffer and length 0; otherwise the
// caller frees the buffer, which holds the text and a 0 byte after it. With translate set
// (and QKStreamTranslateChars on) the text is turned from Mac Roman into native in place.
// A width other than 1, 2 or 4 reads nothing and gives the empty string.
QKStreamStatus QKStreamReadCStringOfWidth(char *&r_bytes, uint32_t &r_length, QKFileHandle *stream,
                                          uint32_t width, bool terminated, bool translate);
// Width 1 cuts the length at 255, width 2 at 65535 (the text losing its end); any other
// width writes nothing and succeeds. An empty text is a zero length alone.
QKStreamStatus QKStreamWriteCStringOfWidth(QKCharSpan text, QKFileHandle *stream, uint32_t width,
                                           bool terminated);
// A native string over a reader's buffer (length + 1 bytes; null: the empty string),
// taken over without a copy, or freed on failure.
bool QKStreamTakeNativeString(char *bytes, uint32_t length, QKStringRef &r_string);
// With terminator; the reader translates, the raw reader never does.
QKStreamStatus QKStreamReadCString(char *&r_bytes, QKFileHandle *stream, uint32_t width);
QKStreamStatus QKStreamReadRawCString(char *&r_bytes, QKFileHandle *stream, uint32_t width);
QKStreamStatus QKStreamWriteCString(const char *cstring, QKFileHandle *stream, uint32_t width);

// Unicode form (the width is ignored) or legacy native form of the given width.
QKStreamStatus QKStreamReadStringValue(QKStringRef &r_string, QKFileHandle *stream, bool unicode, uint32_t width);
QKStreamStatus QKStreamWriteStringValue(QKStringRef string, QKFileHandle *stream, bool unicode, uint32_t width);
QKStreamStatus QKStreamReadNameValue(QKNameRef &r_name, QKFileHandle *stream, bool unicode, uint32_t width);
QKStreamStatus QKStreamWriteNameValue(QKNameRef name, QKFileHandle *stream, bool unicode, uint32_t width);
// Native text, or UTF-16 big-endian text, as a C string with terminator of the width.
QKStreamStatus QKStreamReadNativeOrUTF16String(QKStringRef &r_string, QKFileHandle *stream, bool utf16,
                                               uint32_t width);
QKStreamStatus QKStreamWriteNativeOrUTF16String(QKStringRef string, QKFileHandle *stream, bool utf16,
                                                uint32_t width);
QKStreamStatus QKStreamReadNativeOrUTF16Name(QKNameRef &r_name, QKFileHandle *stream, bool utf16, uint32_t width);
QKStreamStatus QKStreamWriteNativeOrUTF16Name(QKNameRef name, QKFileHandle *stream, bool utf16, uint32_t width);
// UTF-8 bytes as a C string with terminator; the reader stops at a 0 byte inside the text.
QKStreamStatus QKStreamReadUTF8CString(QKStringRef &r_string, QKFileHandle *stream, uint32_t width);
QKStreamStatus QKStreamWriteUTF8CString(QKStringRef string, QKFileHandle *stream, uint32_t width);

// ---------------------------------------------------------------------------------------
// Values: a kind byte and its payload.
//
//   0 null     1 false    2 true     3 integer (int32)       4 other number (double)
//   5 empty name          6 name (Unicode string value)
//   7 empty string        8 string (Unicode string value)
//   9 empty data          10 data (uint32 count, the bytes)
//   11 empty array        12 sequence (uint32 n, the values of keys 1..n)
//   13 other array (uint32 count, per element: key as compact length and UTF-8, value)
//
// Arrays read back immutable. Lists, sets and custom values have no kind: writing one
// fails with 2, as does reading a kind above 13 or arrays nested deeper than
// kQKStreamValueMaxDepth.
constexpr uint32_t kQKStreamValueMaxDepth = 256;
QKStreamStatus QKStreamReadValue(QKValueRef &r_value, QKFileHandle *stream);
QKStreamStatus QKStreamWriteValue(QKValueRef value, QKFileHandle *stream);

// ---------------------------------------------------------------------------------------
// Other helpers.

// Mac Roman to native (Windows-1252) in place, through util's QKMacRomanToNativeTable.
void QKCharsMacRomanToNative(char *bytes, uint32_t count);

// One line of at most size - 1 bytes from the handle's position into the buffer, with a 0
// byte after it. The line ends before the first line feed that follows another character
// (line feeds at the very start belong to the line); the handle is left just after that
// line feed, or just after the last byte kept, so that the next read loses nothing. At the
// end of the file the buffer holds an empty text. 0, or 2 on a read error.
QKStreamStatus QKSystemReadLine(char *buffer, uint32_t size, QKFileHandle *stream);

// From the position to the end of the handle, in a new data value. 0, or 2 when the buffer
// cannot be had or the read fails.
QKStreamStatus QKStreamReadRemainingData(QKFileHandle *stream, QKDataRef &r_data);

// The bytes the handle holds after its position; UINT64_MAX when it cannot tell (a stream
// over callbacks reports no size).
uint64_t QKStreamGetBytesLeft(QKFileHandle *stream);
