// Open files, drivers, processes and the standard streams.
//
// A reader works one encoded unit at a time so that it never takes bytes past what it
// returns (the rest stays in the handle for the next read): text is decoded into UTF-16
// code units as it arrives, binary units are read whole. After a short read the wait step
// decides: end of file (for a process only once it has ended), a time-out counted down in
// 0.25 s display waits that dispatch nothing, or an abort (470).

#include "exec/files.h"

#include <new>

#include "runtime/display.h"
#include "platform/primitives/console.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_contents.h"
#include "platform/services/file_streams.h"
#include "platform/services/open_table.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "script/execution_context.h"
#include "script/secure_mode_checks.h"
#include "util/cstring.h"
#include "util/number_conversion.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Read statuses.
constexpr uint32_t kStatusOk = 0;
constexpr uint32_t kStatusError = 2;
constexpr uint32_t kStatusEnd = 3;
constexpr uint32_t kStatusTimedOut = 4;

// One read in progress.
struct Reader {
    QKExecutionContext &ctx;
    QKFileHandle *handle;
    uint32_t encoding;
    int32_t process; // index in the processes table, -1 for files and standard input
    QKNameRef process_name;
    double remaining; // seconds
    uint32_t status;
    std::string *capture = nullptr; // when set, every byte read is appended
};

double Seconds(QKFilesTimeout timeout) {
    if (timeout.unit == kQKFilesTimeMilliseconds)
        return timeout.value / 1000.0;
    if (timeout.unit == kQKFilesTimeTicks)
        return timeout.value / 60.0;
    return timeout.value;
}

bool IsTextEncoding(uint32_t encoding) {
    return encoding >= kQKFilesEncodingNative && encoding <= kQKFilesEncodingUTF32BE;
}

// The wait after a short read: the status to go on with (0) or to stop with.
uint32_t WaitForInput(Reader &r, uint32_t status) {
    bool ended = true;
    if (r.process >= 0) {
        if (QKSystemServices *services = QKSystemGetServices())
            services->checkProcesses();
        uint32_t index;
        ended = !QKOpenTableFind(QKopenprocesses.entries, QKopenprocesses.count, r.process_name, index) ||
                QKopenprocesses.entries[index].process_id == 0;
    }
    // A read of a file or device that failed is an error, not its end (only a process's
    // pipe that broke because the process ended is the end of its output).
    if (status == kStatusError && r.process < 0)
        return kStatusError;
    if ((status == kStatusError || status == kStatusEnd) && ended)
        return kStatusEnd;
    r.remaining -= 0.25;
    if (r.remaining < 0)
        return kStatusTimedOut;
    if (QKdisplay != nullptr && QKdisplay->wait(0.25, false, false)) {
        r.ctx.legacyThrow(kQKFilesErrorWaitAborted);
        return kStatusError;
    }
    return kStatusOk;
}

// Reads exactly one byte, waiting as needed (unless no_wait). False with r.status set when
// none came.
bool ReadByte(Reader &r, uint8_t &r_byte, bool no_wait) {
    for (;;) {
        uint32_t count = 0;
        uint32_t status = QKSystemRead(&r_byte, 1, r.handle, count);
        if (count == 1) {
            if (r.capture != nullptr)
                r.capture->push_back(char(r_byte));
            return true;
        }
        if (no_wait) {
            r.status = kStatusEnd;
            return false;
        }
        r.status = WaitForInput(r, status == kStatusOk ? kStatusEnd : status);
        if (r.status != kStatusOk)
            return false;
    }
}

// Reads up to n bytes (n <= 4), as many as arrive before the end; the count read.
uint32_t ReadBytes(Reader &r, uint8_t *bytes, uint32_t n, bool no_wait) {
    uint32_t got = 0;
    while (got < n && ReadByte(r, bytes[got], no_wait))
        got++;
    return got;
}

void AppendCodepoint(std::u16string &x_text, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        x_text.push_back(char16_t(0xD800 + (cp >> 10)));
        x_text.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        x_text.push_back(char16_t(cp));
    }
}

// A native byte as its UTF-16 unit.
char16_t NativeUnit(uint8_t byte) {
    char c = char(byte);
    QKStringRef s = nullptr;
    char16_t unit = byte;
    if (QKStringCreateWithNativeChars(&c, 1, s) && QKStringGetLength(s) == 1)
        unit = QKStringGetCharAtIndex(s, 0);
    QKValueRelease(s);
    return unit;
}

// One UTF-8 character: stray continuation bytes and FE, FF are skipped; a broken sequence
// gives U+FFFD and its breaking byte is put back to start the next character.
uint32_t ReadUTF8Unit(Reader &r, std::u16string &x_text, bool no_wait) {
    uint8_t lead;
    do {
        if (!ReadByte(r, lead, no_wait))
            return 0;
    } while ((lead >= 0x80 && lead <= 0xBF) || lead >= 0xFE);
    if (lead < 0x80) {
        x_text.push_back(lead);
        return 1;
    }
    uint32_t more = lead <= 0xDF ? 1 : lead <= 0xEF ? 2 : lead <= 0xF7 ? 3 : lead <= 0xFB ? 4 : 5;
    uint32_t cp = lead & (0x3F >> more);
    for (uint32_t i = 0; i < more; i++) {
        uint8_t next;
        if (!ReadByte(r, next, no_wait)) {
            if (r.status == kStatusEnd)
                r.status = kStatusOk;
            x_text.push_back(0xFFFD);
            return 1;
        }
        if (next >= 0xC0 || next < 0x80) {
            QKSystemPutBackChar(next, r.handle);
            x_text.push_back(0xFFFD);
            return 1;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    size_t before = x_text.size();
    AppendCodepoint(x_text, more > 3 ? 0xFFFD : cp);
    return uint32_t(x_text.size() - before);
}

bool BigEndian(uint32_t encoding) {
    return encoding == kQKFilesEncodingUTF16BE || encoding == kQKFilesEncodingUTF32BE;
}

// One encoded unit appended to the text: the count of UTF-16 units appended (0 when none
// could be read; r.status tells why).
uint32_t ReadTextUnit(Reader &r, std::u16string &x_text, bool no_wait) {
    uint8_t b[4] = {0, 0, 0, 0};
    switch (r.encoding) {
    case kQKFilesEncodingNative:
        if (!ReadByte(r, b[0], no_wait))
            return 0;
        x_text.push_back(NativeUnit(b[0]));
        return 1;
    case kQKFilesEncodingUTF8:
        return ReadUTF8Unit(r, x_text, no_wait);
    case kQKFilesEncodingUTF16:
    case kQKFilesEncodingUTF16LE:
    case kQKFilesEncodingUTF16BE:
        if (ReadBytes(r, b, 2, no_wait) == 0)
            return 0;
        x_text.push_back(BigEndian(r.encoding) ? char16_t(b[0] << 8 | b[1]) : char16_t(b[1] << 8 | b[0]));
        return 1;
    case kQKFilesEncodingUTF32:
    case kQKFilesEncodingUTF32LE:
    case kQKFilesEncodingUTF32BE: {
        if (ReadBytes(r, b, 4, no_wait) == 0)
            return 0;
        uint32_t cp = BigEndian(r.encoding) ? uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]
                                            : uint32_t(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0];
        size_t before = x_text.size();
        AppendCodepoint(x_text, cp);
        return uint32_t(x_text.size() - before);
    }
    default:
        r.status = kStatusError;
        return 0;
    }
}

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

// One code point onto the text: false when nothing more can be read.
bool ReadCodepoint(Reader &r, std::u16string &x_text, bool no_wait) {
    size_t start = x_text.size();
    if (ReadTextUnit(r, x_text, no_wait) == 0)
        return false;
    if (x_text.size() - start == 1 && IsHighSurrogate(x_text[start]))
        ReadTextUnit(r, x_text, no_wait);
    if (r.status == kStatusEnd)
        r.status = kStatusOk;
    return true;
}

bool MakeString(const std::u16string &text, QKStringRef &r_string);

uint32_t CountGraphemes(const std::u16string &units) {
    QKStringRef s = nullptr;
    QKStringRange chars{0, 0};
    bool ok = MakeString(units, s) && QKStringUnmapIndices(s, kQKCharUnitGrapheme, 0, QKStringGetLength(s), chars);
    QKValueRelease(s);
    return ok ? chars.count : uint32_t(units.size());
}

// Gives the bytes of a look-ahead back to the stream: by seeking where the stream can, by
// putting back a single byte where it cannot. False when neither works.
bool GiveBack(Reader &r, uint64_t position, const std::string &bytes) {
    if (bytes.empty() || QKSystemSeekSet(r.handle, int64_t(position)) == kStatusOk)
        return true;
    return bytes.size() == 1 && QKSystemPutBackChar(uint8_t(bytes[0]), r.handle) == kStatusOk;
}

// count characters (grapheme clusters). A character ends where the code point after it
// starts another; that look-ahead is read without waiting, and after the last character it
// goes back to the stream, so that the next read begins with it.
void ReadChars(Reader &r, uint32_t count, std::u16string &x_text) {
    size_t done = 0;
    for (uint32_t i = 0; i < count; i++) {
        // The first code point of the character may be the previous one's look-ahead.
        if (x_text.size() == done && !ReadCodepoint(r, x_text, false))
            return;
        for (;;) {
            size_t mark = x_text.size();
            uint64_t position = QKSystemTell(r.handle);
            std::string bytes;
            r.capture = &bytes;
            uint32_t status = r.status;
            bool more = ReadCodepoint(r, x_text, true);
            r.capture = nullptr;
            if (!more) {
                r.status = status;
                done = x_text.size();
                break;
            }
            if (CountGraphemes(x_text.substr(done)) < 2)
                continue;
            done = mark;
            if (i + 1 == count && GiveBack(r, position, bytes))
                x_text.resize(mark);
            break;
        }
    }
}

// One code point or code unit onto the text: false when nothing more can be read.
bool ReadTextChunk(Reader &r, std::u16string &x_text, uint32_t unit) {
    if (unit == kQKFilesUnitCodeunit)
        return ReadTextUnit(r, x_text, false) != 0;
    return ReadCodepoint(r, x_text, false);
}

bool MakeString(const std::u16string &text, QKStringRef &r_string) {
    return QKStringCreateWithChars(text.data(), uint32_t(text.size()), r_string);
}

// Values made for "it": each answers whether it could be made.
bool TextValue(const std::u16string &text, QKValueRef &r_value) {
    QKStringRef s = nullptr;
    bool ok = MakeString(text, s);
    r_value = s;
    return ok;
}
bool NativeValue(const char *bytes, size_t count, QKValueRef &r_value) {
    QKStringRef s = nullptr;
    bool ok = QKStringCreateWithNativeChars(bytes, uint32_t(count), s);
    r_value = s;
    return ok;
}
bool NativeValue(const std::string &bytes, QKValueRef &r_value) {
    return NativeValue(bytes.data(), bytes.size(), r_value);
}
bool DataValue(const char *bytes, size_t count, QKValueRef &r_value) {
    QKDataRef d = nullptr;
    bool ok = QKDataCreateWithBytes(bytes, uint32_t(count), d);
    r_value = d;
    return ok;
}
bool DataValue(const std::string &bytes, QKValueRef &r_value) {
    return DataValue(bytes.data(), bytes.size(), r_value);
}

// ---------------------------------------------------------------------------------------
// Binary units.

// Bytes from the engine's allocator, so that a count a script asks for that cannot be had
// fails the read instead of ending the engine. It grows as the bytes arrive.
struct Bytes {
    char *data = nullptr;
    size_t length = 0, capacity = 0;
    Bytes() = default;
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    ~Bytes() { QKMemoryDeallocate(data); }
    bool reserve(size_t wanted) {
        if (wanted <= capacity)
            return true;
        void *grown = data;
        if (!QKMemoryReallocate(grown, wanted, grown))
            return false;
        data = static_cast<char *>(grown);
        capacity = wanted;
        return true;
    }
};

// Reading a large count takes the bytes in steps, so that the buffer is only as big as
// what the stream had.
constexpr size_t kReadStep = 65536;

uint32_t BinaryWidth(uint32_t unit) {
    switch (unit) {
    case kQKFilesUnitByte:
    case kQKFilesUnitChar:
    case kQKFilesUnitCodepoint:
    case kQKFilesUnitCodeunit:
    case kQKFilesUnitInt1:
    case kQKFilesUnitUint1:
        return 1;
    case kQKFilesUnitInt2:
    case kQKFilesUnitUint2:
        return 2;
    case kQKFilesUnitInt4:
    case kQKFilesUnitUint4:
    case kQKFilesUnitReal4:
        return 4;
    // Eight bytes each: reading them as four would misalign every later element.
    case kQKFilesUnitInt8:
    case kQKFilesUnitUint8:
    case kQKFilesUnitReal8:
        return 8;
    default:
        return 0;
    }
}

// Little-endian, as the bytes lie in the file.
uint64_t LoadLE(const uint8_t *p, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = width; i > 0; i--)
        v = v << 8 | p[i - 1];
    return v;
}

void AppendNumber(std::string &x_out, const uint8_t *p, uint32_t unit, uint32_t width) {
    uint64_t v = LoadLE(p, width);
    char buffer[64];
    switch (unit) {
    case kQKFilesUnitInt1: snprintf(buffer, sizeof buffer, "%d", int(int8_t(v))); break;
    case kQKFilesUnitInt2: snprintf(buffer, sizeof buffer, "%d", int(int16_t(v))); break;
    case kQKFilesUnitInt4: snprintf(buffer, sizeof buffer, "%d", int(int32_t(v))); break;
    case kQKFilesUnitInt8: snprintf(buffer, sizeof buffer, "%" PRId64, int64_t(v)); break;
    case kQKFilesUnitReal4: {
        uint32_t bits = uint32_t(v);
        float f;
        memcpy(&f, &bits, 4);
        snprintf(buffer, sizeof buffer, "%f", double(f));
        break;
    }
    case kQKFilesUnitReal8: {
        double d;
        memcpy(&d, &v, 8);
        snprintf(buffer, sizeof buffer, "%lf", d);
        break;
    }
    default: snprintf(buffer, sizeof buffer, "%" PRIu64, v); break;
    }
    if (!x_out.empty())
        x_out.push_back(',');
    x_out += buffer;
}

// count units of a binary unit from a native or binary stream: the bytes, or the numbers.
bool ReadBinaryUnits(Reader &r, uint32_t count, uint32_t unit, QKValueRef &r_value) {
    uint32_t width = BinaryWidth(unit);
    if (width == 0 || (r.encoding != kQKFilesEncodingNative && r.encoding != kQKFilesEncodingBinary) ||
        uint64_t(count) * width > UINT32_MAX) {
        r.status = kStatusError;
        return false;
    }
    size_t total = size_t(count) * width;
    Bytes bytes;
    while (bytes.length < total) {
        size_t step = total - bytes.length < kReadStep ? total - bytes.length : kReadStep;
        if (!bytes.reserve(bytes.length + step)) {
            r.status = kStatusError;
            return false;
        }
        uint32_t n = 0;
        uint32_t status = QKSystemRead(bytes.data + bytes.length, uint32_t(step), r.handle, n);
        bytes.length += n;
        if (n == step)
            continue;
        r.status = WaitForInput(r, status == kStatusOk ? kStatusEnd : status);
        if (r.status == kStatusError && QKExecutionStatusIsFailure(r.ctx.status))
            return false;
        if (r.status != kStatusOk)
            break;
    }
    size_t got = bytes.length;
    bool made;
    if (width == 1 && unit != kQKFilesUnitInt1 && unit != kQKFilesUnitUint1) {
        made = r.encoding == kQKFilesEncodingBinary ? DataValue(bytes.data != nullptr ? bytes.data : "", got, r_value)
                                                    : NativeValue(bytes.data != nullptr ? bytes.data : "", got, r_value);
    } else {
        // The numbers' text may not fit in memory either: that is a failed read too.
        try {
            std::string out;
            for (size_t i = 0; i + width <= got; i += width)
                AppendNumber(out, reinterpret_cast<const uint8_t *>(bytes.data) + i, unit, width);
            made = NativeValue(out, r_value);
        } catch (const std::bad_alloc &) {
            made = false;
        }
    }
    // A value that could not be made is an error, whatever the read's own status was.
    if (!made)
        r.status = kStatusError;
    return made;
}

// ---------------------------------------------------------------------------------------
// Until-readers.

bool IsWhiteSpace(char16_t u) {
    return u == ' ' || (u >= 0x09 && u <= 0x0D) || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
           u == 0x3000;
}

std::u16string Units(QKStringRef s) {
    std::u16string out;
    if (s == nullptr)
        return out;
    uint32_t n = QKStringGetLength(s);
    for (uint32_t i = 0; i < n; i++)
        out.push_back(QKStringGetCharAtIndex(s, i));
    return out;
}

std::u16string NFC(const std::u16string &units) {
    QKStringRef s = nullptr, n = nullptr;
    std::u16string out = units;
    if (MakeString(units, s) && QKStringNormalizedToNFC(s, n))
        out = Units(n);
    QKValueRelease(s);
    QKValueRelease(n);
    return out;
}

bool EndsWith(const std::u16string &text, const std::u16string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A line feed right after a carriage return that ended a line belongs to it: it is taken
// and the pair becomes one line feed. Anything else goes back to the stream; where it
// cannot (a pipe, a character of more than one byte) it stays in the text, so that no
// byte is lost.
void FoldCarriageReturn(Reader &r, std::u16string &x_text) {
    size_t mark = x_text.size();
    uint64_t position = QKSystemTell(r.handle);
    std::string bytes;
    uint32_t status = r.status;
    r.capture = &bytes;
    bool more = ReadCodepoint(r, x_text, true);
    r.capture = nullptr;
    r.status = status;
    if (!more)
        return;
    if (x_text.size() == mark + 1 && x_text[mark] == '\n') {
        x_text.resize(mark);
        x_text.back() = '\n';
    } else if (GiveBack(r, position, bytes)) {
        x_text.resize(mark);
    }
}

// Text until the count-th sentinel (or word), sentinel included.
bool ReadTextUntil(Reader &r, uint32_t count, QKStringRef sentinel_text, bool words, QKValueRef &r_value) {
    if (!IsTextEncoding(r.encoding)) {
        r.status = kStatusError;
        return false;
    }
    std::u16string sentinel = NFC(Units(sentinel_text));
    bool no_wait = !words && sentinel.empty();
    std::u16string text, normal;
    bool in_space = true;
    while (count != 0) {
        size_t start = text.size();
        if (!ReadCodepoint(r, text, no_wait))
            break;
        if (words) {
            bool space = IsWhiteSpace(text[start]);
            if (space && !in_space)
                count--;
            in_space = space;
            continue;
        }
        normal += NFC(text.substr(start));
        if (!sentinel.empty() && EndsWith(normal, sentinel)) {
            count--;
        } else if (!sentinel.empty() && sentinel[0] == '\n' && normal.size() >= sentinel.size() &&
                   normal[normal.size() - sentinel.size()] == '\r') {
            // A lone carriage return ends a line too.
            count--;
            if (sentinel.size() == 1)
                FoldCarriageReturn(r, text);
        }
    }
    return TextValue(text, r_value);
}

// Bytes until the count-th sentinel (or word); an empty sentinel reads until a short read.
bool ReadBinaryUntil(Reader &r, uint32_t count, QKStringRef sentinel_text, bool words, QKValueRef &r_value) {
    std::string sentinel;
    char *chars = nullptr;
    uint32_t length = 0;
    if (sentinel_text != nullptr && QKStringConvertToNative(sentinel_text, chars, length)) {
        sentinel.assign(chars, length);
        QKMemoryDeallocate(chars);
    }
    std::string bytes;
    bool in_space = true;
    while (count != 0) {
        char block[512];
        uint32_t want = sentinel.empty() && !words ? sizeof block : 1;
        uint32_t n = 0;
        uint32_t status = QKSystemRead(block, want, r.handle, n);
        bytes.append(block, n);
        if (sentinel.empty() && !words) {
            if (n < want) {
                r.status = kStatusEnd;
                break;
            }
            continue;
        }
        if (n == 0) {
            r.status = WaitForInput(r, status == kStatusOk ? kStatusEnd : status);
            if (r.status != kStatusOk)
                break;
            continue;
        }
        if (words) {
            bool space = strchr(" \t\n\v\f\r", block[0]) != nullptr;
            if (space && !in_space)
                count--;
            in_space = space;
        } else if (bytes.size() >= sentinel.size() &&
                   bytes.compare(bytes.size() - sentinel.size(), sentinel.size(), sentinel) == 0) {
            count--;
        }
    }
    return DataValue(bytes, r_value);
}

bool ReadUntil(Reader &r, uint32_t count, QKStringRef sentinel, bool words, QKValueRef &r_value) {
    if (r.encoding == kQKFilesEncodingBinary)
        return ReadBinaryUntil(r, count, sentinel, words, r_value);
    return ReadTextUntil(r, count, sentinel, words, r_value);
}

bool CreateCString(const char *text, QKStringRef &r_string) {
    return QKStringCreateWithCString(text, r_string);
}

bool ReadFor(Reader &r, uint32_t count, uint32_t unit, QKValueRef &r_value) {
    QKStringRef delimiter = nullptr;
    bool ok;
    switch (unit) {
    case kQKFilesUnitItem:
    case kQKFilesUnitLine:
        ok = CreateCString(unit == kQKFilesUnitItem ? "," : "\n", delimiter) &&
             ReadUntil(r, count, delimiter, false, r_value);
        QKValueRelease(delimiter);
        return ok;
    case kQKFilesUnitWord:
        return ReadUntil(r, count, nullptr, true, r_value);
    default:
        break;
    }
    if (r.encoding == kQKFilesEncodingNative || r.encoding == kQKFilesEncodingBinary)
        return ReadBinaryUnits(r, count, unit, r_value);
    if (unit != kQKFilesUnitChar && unit != kQKFilesUnitCodepoint && unit != kQKFilesUnitCodeunit) {
        r.status = kStatusError;
        return false;
    }
    std::u16string text;
    if (unit == kQKFilesUnitChar)
        ReadChars(r, count, text);
    else
        for (uint32_t i = 0; i < count && ReadTextChunk(r, text, unit); i++) {
        }
    return TextValue(text, r_value);
}

// "the result" and "it" after a read.
void SetReadResult(QKExecutionContext &ctx, uint32_t status, QKValueRef value, uint32_t encoding) {
    switch (status) {
    case kStatusError: ctx.setTheResultToCString("error reading file"); break;
    case kStatusEnd: ctx.setTheResultToCString("eof"); break;
    case kStatusTimedOut: ctx.setTheResultToCString("timed out"); break;
    default: ctx.setTheResultToEmpty(); break;
    }
    if (value == nullptr) {
        ctx.clearIt();
        return;
    }
    QKStringRef text = nullptr;
    if (encoding != kQKFilesEncodingBinary && QKValueGetTypeCode(value) == kQKValueTypeCodeString &&
        QKStringNormaliseLineEndings(static_cast<QKStringRef>(value), text)) {
        ctx.setIt(text);
        QKValueRelease(text);
        return;
    }
    ctx.setIt(value);
}

// ---------------------------------------------------------------------------------------
// Finding streams.

QKOpenEntry *FindFile(QKNameRef name) {
    uint32_t index;
    return QKOpenFilesFind(name, index) ? &QKopenfiles.entries[index] : nullptr;
}

bool IsReadMode(uint32_t mode) {
    return mode != kQKOpenModeAppend && mode != kQKOpenModeWrite;
}
bool IsWriteMode(uint32_t mode) {
    return mode != kQKOpenModeNeither && mode != kQKOpenModeRead;
}

// Position codes of the read and write finders.
enum Position { kNoPosition, kPositionAt, kPositionAtEnd };

// The entry of a file open for reading or for writing, moved to the position: at the end
// (by the offset), at an absolute offset (a negative one counts from the end when writing),
// or left where it is (a read synchronises it first). Null with the result set otherwise.
QKOpenEntry *FindStream(QKExecutionContext &ctx, QKNameRef name, bool for_read, Position position, int64_t at) {
    QKOpenEntry *entry = FindFile(name);
    QKFileHandle *handle = entry == nullptr ? nullptr : for_read ? entry->read_handle : entry->write_handle;
    if (handle == nullptr || !(for_read ? IsReadMode(entry->mode) : IsWriteMode(entry->mode))) {
        ctx.setTheResultToCString(for_read ? "file is not open for read" : "file is not open for write");
        return nullptr;
    }
    uint32_t moved = kStatusOk;
    if (position == kPositionAtEnd)
        moved = QKSystemSeekEnd(handle, at);
    else if (position == kPositionAt)
        moved = at >= 0 || for_read ? QKSystemSeekSet(handle, at) : QKSystemSeekEnd(handle, at);
    else if (for_read)
        QKSystemSyncFile(handle);
    if (moved != kStatusOk) {
        ctx.setTheResultToCString("error seeking in file");
        return nullptr;
    }
    return entry;
}

// The rest of a file at once (the end-of-transmission sentinel).
bool ReadRest(Reader &r, QKValueRef &r_value) {
    uint64_t size = QKSystemGetFileSize(r.handle), at = QKSystemTell(r.handle);
    uint64_t n = size > at ? size - at : 0;
    if (n > UINT32_MAX) {
        r.status = kStatusError;
        return false;
    }
    Bytes bytes;
    if (!bytes.reserve(size_t(n) + 1)) {
        r.status = kStatusError;
        return false;
    }
    // A read that fails or comes short of the size, or a value that cannot be made of the
    // bytes, is an error: never "eof" with less than the file.
    uint32_t got = 0;
    if (n != 0 && (QKSystemRead(bytes.data, uint32_t(n), r.handle, got) == kStatusError || got != n)) {
        r.status = kStatusError;
        return false;
    }
    bool made;
    if (r.encoding == kQKFilesEncodingBinary) {
        // The data value takes the buffer over: a large file is not held twice.
        QKDataRef data = nullptr;
        made = QKDataCreateWithBytesAndRelease(bytes.data, got, data);
        if (made)
            bytes.data = nullptr;
        r_value = data;
    } else {
        QKStringRef text = nullptr;
        made = QKStringCreateWithBytes(bytes.data, got, QKSystemTextEncodingFromFileEncoding(r.encoding), false, text);
        r_value = text;
    }
    r.status = made ? kStatusEnd : kStatusError;
    return made;
}

bool IsEndOfTransmission(QKStringRef s) {
    return s != nullptr && QKStringGetLength(s) == 1 && QKStringGetCharAtIndex(s, 0) == 4;
}

void ReadFile(QKExecutionContext &ctx, QKNameRef name, Position position, int64_t at, uint32_t count,
              uint32_t unit, QKStringRef sentinel, bool until, QKFilesTimeout timeout) {
    QKOpenEntry *entry = FindStream(ctx, name, true, position, at);
    if (entry == nullptr)
        return;
    Reader r{ctx, entry->read_handle, entry->text_mode, -1, nullptr, Seconds(timeout), kStatusOk};
    QKValueRef value = nullptr;
    bool ok;
    if (until && IsEndOfTransmission(sentinel))
        ok = ReadRest(r, value);
    else if (until)
        ok = ReadUntil(r, 1, sentinel, false, value);
    else
        ok = ReadFor(r, count, unit, value);
    if (!ok && r.status == kStatusOk)
        r.status = kStatusError;
    SetReadResult(ctx, r.status, value, r.encoding);
    QKValueRelease(value);
}

QKStringRef DefaultSentinel(QKStringRef sentinel, QKStringRef &x_holder) {
    if (sentinel != nullptr)
        return sentinel;
    CreateCString("end", x_holder);
    return x_holder;
}

// ---------------------------------------------------------------------------------------
// Writing.

// Big-endian bytes of the low width bytes of v.
void StoreBE(std::string &x_out, uint64_t v, uint32_t width) {
    for (uint32_t i = width; i > 0; i--)
        x_out.push_back(char(v >> (8 * (i - 1))));
}

// Truncated towards zero, held to the 64-bit range (NaN gives 0), so that a number too
// large for the unit keeps its low bits instead of being undefined.
int64_t Truncate(double number) {
    if (!(number == number))
        return 0;
    if (number >= 9223372036854775807.0)
        return INT64_MAX;
    if (number <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(number);
}

bool EncodeNumber(std::string &x_out, double number, uint32_t unit) {
    uint64_t bits = uint64_t(Truncate(number));
    switch (unit) {
    case kQKFilesUnitInt1:
    case kQKFilesUnitUint1: StoreBE(x_out, bits, 1); return true;
    case kQKFilesUnitInt2:
    case kQKFilesUnitUint2: StoreBE(x_out, bits, 2); return true;
    case kQKFilesUnitInt4:
    case kQKFilesUnitUint4: StoreBE(x_out, bits, 4); return true;
    // The whole 64-bit value; for values that fit in 32 bits these are the sign word and
    // the four-byte form.
    case kQKFilesUnitInt8: StoreBE(x_out, bits, 8); return true;
    case kQKFilesUnitUint8:
        StoreBE(x_out, number >= 18446744073709551615.0 ? UINT64_MAX : number >= 0 ? uint64_t(number) : bits, 8);
        return true;
    case kQKFilesUnitReal4: {
        float f = float(number);
        x_out.append(reinterpret_cast<const char *>(&f), 4);
        return true;
    }
    case kQKFilesUnitReal8:
        x_out.append(reinterpret_cast<const char *>(&number), 8);
        return true;
    default:
        return false;
    }
}

// The text as numbers of the unit, comma-separated; 222 for an item that is not one.
uint32_t EncodeNumbers(QKExecutionContext &ctx, QKStringRef text, uint32_t unit, std::string &r_bytes) {
    std::u16string units = Units(text);
    size_t start = 0;
    while (start <= units.size()) {
        size_t comma = units.find(u',', start);
        if (comma == std::u16string::npos)
            comma = units.size();
        QKStringRef item = nullptr;
        double number = 0;
        bool ok = QKStringCreateWithChars(units.data() + start, uint32_t(comma - start), item) &&
                  QKStringToReal(item, number, false);
        QKValueRelease(item);
        if (!ok) {
            ctx.legacyThrow(kQKFilesErrorWriteNotANumber);
            return kStatusError;
        }
        if (!EncodeNumber(r_bytes, number, unit))
            return kStatusError;
        start = comma + 1;
    }
    return kStatusOk;
}

// The text's bytes in the encoding, as a data value (written from there: a text of hundreds of
// megabytes is not copied once more).
uint32_t EncodeText(QKStringRef text, uint32_t encoding, QKData *&r_data) {
    QKStringEncoding target;
    switch (encoding) {
    case kQKFilesEncodingNative:
    case kQKFilesEncodingBinary: target = kQKStringEncodingNative; break;
    case kQKFilesEncodingUTF8: target = kQKStringEncodingUTF8; break;
    case kQKFilesEncodingUTF16: target = kQKStringEncodingUTF16; break;
    case kQKFilesEncodingUTF16LE: target = kQKStringEncodingUTF16LE; break;
    case kQKFilesEncodingUTF16BE: target = kQKStringEncodingUTF16BE; break;
    case kQKFilesEncodingUTF32: target = kQKStringEncodingUTF32; break;
    case kQKFilesEncodingUTF32LE: target = kQKStringEncodingUTF32LE; break;
    case kQKFilesEncodingUTF32BE: target = kQKStringEncodingUTF32BE; break;
    default: return kStatusError;
    }
    return QKStringEncode(text, target, false, r_data) ? kStatusOk : kStatusError;
}

uint32_t WriteUnits(QKExecutionContext &ctx, QKFileHandle *handle, QKStringRef text, uint32_t unit,
                    uint32_t encoding) {
    std::string bytes;
    uint32_t status;
    if (unit == kQKFilesUnitChar || unit == kQKFilesUnitItem || unit == kQKFilesUnitLine || unit == kQKFilesUnitWord) {
        QKData *data = nullptr;
        status = EncodeText(text, encoding, data);
        if (status == kStatusOk && QKDataGetByteCount(data) != 0)
            status = QKSystemWrite(QKDataGetBytePtr(data), 1, QKDataGetByteCount(data), handle);
        QKValueRelease(data);
        return status;
    } else if (BinaryWidth(unit) == 0 || unit == kQKFilesUnitByte || unit == kQKFilesUnitCodepoint ||
             unit == kQKFilesUnitCodeunit)
        return kStatusError;
    else if (QKStringIsEmpty(text))
        return kStatusOk;
    else
        status = EncodeNumbers(ctx, text, unit, bytes);
    if (status != kStatusOk)
        return status;
    if (bytes.empty())
        return kStatusOk;
    return QKSystemWrite(bytes.data(), 1, uint32_t(bytes.size()), handle);
}

void WriteFile(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit, Position position,
               int64_t at) {
    QKOpenEntry *entry = FindStream(ctx, name, false, position, at);
    if (entry == nullptr)
        return;
    uint32_t status;
    if (entry->text_mode == kQKFilesEncodingBinary) {
        status = WriteUnits(ctx, entry->write_handle, text, unit, kQKFilesEncodingBinary);
    } else {
        QKStringRef crlf = nullptr;
        status = QKStringConvertLFToCRLF(text, crlf)
                     ? WriteUnits(ctx, entry->write_handle, crlf, unit, entry->text_mode)
                     : kStatusError;
        QKValueRelease(crlf);
    }
    if (status != kStatusOk)
        ctx.setTheResultToCString("error writing file");
    else
        ctx.setTheResultToEmpty();
}

// ---------------------------------------------------------------------------------------
// Opening.

QKFileHandle *OpenHandle(QKStringRef path, uint32_t mode, bool driver) {
    if (!driver)
        return QKSystemOpenFile(path, mode, mode == kQKFileModeRead, false, 0);
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef native = nullptr;
    QKFileHandle *handle = nullptr;
    if (services != nullptr && QKSystemResolveToNative(path, native))
        handle = services->openFileOrDevice(native, mode, false);
    QKValueRelease(native);
    return handle;
}

uint32_t DetectEncoding(QKStringRef path) {
    QKFileHandle *probe = QKSystemOpenFile(path, kQKFileModeRead, true, false, 0);
    if (probe == nullptr)
        return kQKFilesEncodingNative;
    uint32_t encoding = QKSystemDetectTextEncoding(probe);
    QKSystemCloseFile(probe);
    return encoding;
}

void OpenFileOrDriver(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding, bool driver) {
    if (!QKSecureModeCheckDisk(ctx.line, ctx.column)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKOpenFilesClose(name);
    QKStringRef path = QKNameGetString(name);
    if (encoding == kQKFilesEncodingDetect)
        encoding = driver ? kQKFilesEncodingNative : DetectEncoding(path);
    QKFileHandle *read = nullptr, *write = nullptr;
    switch (mode) {
    case kQKOpenModeAppend: write = OpenHandle(path, kQKFileModeAppend, driver); break;
    case kQKOpenModeRead: read = OpenHandle(path, kQKFileModeRead, driver); break;
    case kQKOpenModeWrite: write = OpenHandle(path, kQKFileModeWrite, driver); break;
    case kQKOpenModeUpdate: read = write = OpenHandle(path, kQKFileModeUpdate, driver); break;
    default: break;
    }
    QKOpenEntry *entry = read != nullptr || write != nullptr ? QKOpenTableReserve(QKopenfiles) : nullptr;
    if (entry == nullptr) {
        QKSystemCloseFile(read != nullptr ? read : write);
        ctx.setTheResultToCString("can't open that file");
        return;
    }
    entry->name = static_cast<QKNameRef>(QKValueRetain(name));
    entry->mode = mode;
    entry->text_mode = encoding;
    entry->read_handle = read;
    entry->write_handle = write;
    QKOpenTableCommit(QKopenfiles);
}

void StartProcess(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding, bool elevated) {
    if (!QKSecureModeCheckProcess(ctx.line, ctx.column)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t index;
    if (QKOpenProcessesFind(name, index)) {
        ctx.setTheResultToCString("process is already open");
        return;
    }
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr) {
        ctx.setTheResultToCString("not opened");
        return;
    }
    services->startProcess(QKNameGetString(name), nullptr, mode, elevated);
    if (QKOpenTableFind(QKopenprocesses.entries, QKopenprocesses.count, name, index))
        QKopenprocesses.entries[index].text_mode = encoding != kQKFilesEncodingDetect ? encoding : kQKFilesEncodingNative;
}

void ListTable(QKExecutionContext &ctx, const QKOpenTable &table, bool ids, QKStringRef &r_list) {
    QKStringRef list = nullptr;
    if (!QKStringCreateMutable(0, list)) {
        ctx.status = kQKExecutionStatusError;
        r_list = nullptr;
        return;
    }
    for (uint32_t i = 0; i < table.count; i++) {
        bool ok = (i == 0 || QKStringAppendNativeChar(list, '\n')) &&
                  (ids ? QKStringAppendFormat(list, "%d", int(table.entries[i].process_id))
                       : QKStringAppend(list, QKNameGetString(table.entries[i].name)));
        if (!ok) {
            QKValueRelease(list);
            ctx.status = kQKExecutionStatusError;
            r_list = nullptr;
            return;
        }
    }
    r_list = list;
}

QKFileHandle *StdHandle(int which) {
    switch (which) {
    case 0: return QKplatformengine.std_input;
    case 1: return QKplatformengine.std_output;
    default: return QKplatformengine.std_error;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// The operations.

void QKFilesExecOpenFile(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding) {
    OpenFileOrDriver(ctx, name, mode, encoding, false);
}
void QKFilesExecOpenDriver(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding) {
    OpenFileOrDriver(ctx, name, mode, encoding, true);
}
void QKFilesExecOpenProcess(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding) {
    StartProcess(ctx, name, mode, encoding, false);
}
void QKFilesExecOpenElevatedProcess(QKExecutionContext &ctx, QKNameRef name, uint32_t mode, uint32_t encoding) {
    StartProcess(ctx, name, mode, encoding, true);
}

void QKFilesExecCloseFile(QKExecutionContext &ctx, QKNameRef name) {
    if (QKOpenFilesClose(name))
        ctx.setTheResultToEmpty();
    else
        ctx.setTheResultToCString("file is not open");
}
void QKFilesExecCloseDriver(QKExecutionContext &ctx, QKNameRef name) {
    QKFilesExecCloseFile(ctx, name);
}
void QKFilesExecCloseProcess(QKExecutionContext &ctx, QKNameRef name) {
    uint32_t index;
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr || !QKOpenProcessesFind(name, index)) {
        ctx.setTheResultToCString("process is not open");
        return;
    }
    services->closeProcess(index);
}

void QKFilesExecReadFromFileOrDriverFor(QKExecutionContext &ctx, bool, QKNameRef name, uint32_t count, uint32_t unit,
                                        QKFilesTimeout timeout) {
    ReadFile(ctx, name, kNoPosition, 0, count, unit, nullptr, false, timeout);
}
void QKFilesExecReadFromFileOrDriverAtFor(QKExecutionContext &ctx, bool, QKNameRef name, int64_t at, uint32_t count,
                                          uint32_t unit, QKFilesTimeout timeout) {
    ReadFile(ctx, name, kPositionAt, at, count, unit, nullptr, false, timeout);
}
void QKFilesExecReadFromFileOrDriverAtEndFor(QKExecutionContext &ctx, bool, QKNameRef name, int64_t at,
                                             uint32_t count, uint32_t unit, QKFilesTimeout timeout) {
    ReadFile(ctx, name, kPositionAtEnd, at, count, unit, nullptr, false, timeout);
}
void QKFilesExecReadFromFileOrDriverUntil(QKExecutionContext &ctx, bool, QKNameRef name, QKStringRef sentinel,
                                          QKFilesTimeout timeout) {
    QKStringRef end = nullptr;
    ReadFile(ctx, name, kNoPosition, 0, 1, 0, DefaultSentinel(sentinel, end), true, timeout);
    QKValueRelease(end);
}
void QKFilesExecReadFromFileOrDriverAtUntil(QKExecutionContext &ctx, bool, QKNameRef name, int64_t at,
                                            QKStringRef sentinel, QKFilesTimeout timeout) {
    QKStringRef end = nullptr;
    ReadFile(ctx, name, kPositionAt, at, 1, 0, DefaultSentinel(sentinel, end), true, timeout);
    QKValueRelease(end);
}
void QKFilesExecReadFromFileOrDriverAtEndUntil(QKExecutionContext &ctx, bool, QKNameRef name, int64_t at,
                                               QKStringRef sentinel, QKFilesTimeout timeout) {
    QKStringRef end = nullptr;
    ReadFile(ctx, name, kPositionAtEnd, at, 1, 0, DefaultSentinel(sentinel, end), true, timeout);
    QKValueRelease(end);
}

static void ReadProcess(QKExecutionContext &ctx, QKNameRef name, uint32_t count, uint32_t unit, QKStringRef sentinel,
                        bool until, QKFilesTimeout timeout) {
    uint32_t index;
    if (!QKOpenProcessesFind(name, index) || !IsReadMode(QKopenprocesses.entries[index].mode) ||
        QKopenprocesses.entries[index].read_handle == nullptr) {
        ctx.setTheResultToCString("process is not open for read");
        return;
    }
    QKOpenEntry &entry = QKopenprocesses.entries[index];
    Reader r{ctx, entry.read_handle, entry.text_mode, int32_t(index), name, Seconds(timeout), kStatusOk};
    QKValueRef value = nullptr;
    QKStringRef end = nullptr;
    bool ok;
    if (until && r.encoding == kQKFilesEncodingBinary && IsEndOfTransmission(sentinel))
        ok = ReadBinaryUntil(r, 1, nullptr, false, value);
    else if (until)
        ok = ReadUntil(r, 1, DefaultSentinel(sentinel, end), false, value);
    else
        ok = ReadFor(r, count, unit, value);
    if (!ok && r.status == kStatusOk)
        r.status = kStatusError;
    SetReadResult(ctx, r.status, value, r.encoding);
    QKValueRelease(value);
    QKValueRelease(end);
}

void QKFilesExecReadFromProcessFor(QKExecutionContext &ctx, QKNameRef name, uint32_t count, uint32_t unit,
                                   QKFilesTimeout timeout) {
    ReadProcess(ctx, name, count, unit, nullptr, false, timeout);
}
void QKFilesExecReadFromProcessUntil(QKExecutionContext &ctx, QKNameRef name, QKStringRef sentinel,
                                     QKFilesTimeout timeout) {
    ReadProcess(ctx, name, 1, 0, sentinel, true, timeout);
}

// Standard input is read only without a user interface or when it is not a terminal.
static bool MayReadStdin() {
    if (QKplatformengine.no_user_interface)
        return true;
    QKSystemServices *services = QKSystemGetServices();
    return services != nullptr && !services->isInteractiveConsole(0);
}

static void ReadStdin(QKExecutionContext &ctx, uint32_t count, uint32_t unit, QKStringRef sentinel, bool until,
                      QKFilesTimeout timeout) {
    QKFileHandle *in = StdHandle(0);
    if (in == nullptr || !MayReadStdin()) {
        ctx.setTheResultToCString("eof");
        ctx.clearIt();
        return;
    }
    Reader r{ctx, in, kQKFilesEncodingNative, -1, nullptr, Seconds(timeout), kStatusOk};
    QKValueRef value = nullptr;
    QKStringRef end = nullptr;
    bool ok = until ? ReadTextUntil(r, 1, DefaultSentinel(sentinel, end), false, value)
                    : ReadFor(r, count, unit, value);
    if (!ok && r.status == kStatusOk)
        r.status = kStatusError;
    SetReadResult(ctx, r.status, value, kQKFilesEncodingNative);
    QKValueRelease(value);
    QKValueRelease(end);
}

void QKFilesExecReadFromStdinFor(QKExecutionContext &ctx, uint32_t count, uint32_t unit, QKFilesTimeout timeout) {
    ReadStdin(ctx, count, unit, nullptr, false, timeout);
}
void QKFilesExecReadFromStdinUntil(QKExecutionContext &ctx, QKStringRef sentinel, QKFilesTimeout timeout) {
    ReadStdin(ctx, 1, 0, sentinel, true, timeout);
}

void QKFilesExecWriteToFileOrDriver(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit) {
    WriteFile(ctx, name, text, unit, kNoPosition, 0);
}
void QKFilesExecWriteToFileOrDriverAt(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit,
                                      int64_t at) {
    WriteFile(ctx, name, text, unit, kPositionAt, at);
}
void QKFilesExecWriteToFileOrDriverAtEnd(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit) {
    WriteFile(ctx, name, text, unit, kPositionAtEnd, 0);
}

void QKFilesExecWriteToProcess(QKExecutionContext &ctx, QKNameRef name, QKStringRef text, uint32_t unit) {
    uint32_t index;
    if (!QKOpenProcessesFind(name, index) || !IsWriteMode(QKopenprocesses.entries[index].mode) ||
        QKopenprocesses.entries[index].write_handle == nullptr) {
        ctx.setTheResultToCString("process is not open for write");
        return;
    }
    QKOpenEntry &entry = QKopenprocesses.entries[index];
    uint32_t status;
    if (entry.text_mode == kQKFilesEncodingBinary) {
        status = WriteUnits(ctx, entry.write_handle, text, unit, kQKFilesEncodingBinary);
    } else {
        // An end-of-transmission character ends the child's input after the text before it.
        uint32_t eot = 0;
        bool close = QKStringFirstIndexOfChar(text, 4, 0, 0, eot);
        QKStringRef part = nullptr, crlf = nullptr;
        bool ok = (close ? QKStringCopySubstring(text, 0, eot, part) : (part = static_cast<QKStringRef>(QKValueRetain(text)), true)) &&
                  QKStringConvertLFToCRLF(part, crlf);
        status = ok ? WriteUnits(ctx, entry.write_handle, crlf, unit, entry.text_mode) : kStatusError;
        QKValueRelease(part);
        QKValueRelease(crlf);
        if (close) {
            QKSystemCloseFile(entry.write_handle);
            entry.write_handle = nullptr;
            entry.mode = entry.mode == kQKOpenModeUpdate ? kQKOpenModeRead : kQKOpenModeNeither;
        }
    }
    if (status != kStatusOk)
        ctx.setTheResultToCString("error writing to process");
    else
        ctx.setTheResultToEmpty();
}

// Text written to a console is in its output code page, so that it shows what the text
// says (a console of another code page would show the native bytes as other letters); a
// pipe or a file takes the native bytes.
static uint32_t WriteToConsole(QKFileHandle *handle, QKStringRef text) {
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToConsoleChars(text, chars, count))
        return kStatusError;
    uint32_t status = count != 0 ? QKSystemWrite(chars, 1, count, handle) : kStatusOk;
    QKMemoryDeallocate(chars);
    return status;
}

static void WriteStd(QKExecutionContext &ctx, int which, QKStringRef text, uint32_t unit) {
    QKFileHandle *handle = StdHandle(which);
    // A zero character ends the console's conversion: such text goes as native bytes.
    uint32_t zero = 0;
    bool console = unit == kQKFilesUnitChar && QKPlatformStandardStreamIsConsole(which) &&
                   !QKStringIsEmpty(text) && !QKStringFirstIndexOfChar(text, 0, 0, 0, zero);
    uint32_t status = handle == nullptr ? kStatusError
                      : console         ? WriteToConsole(handle, text)
                                        : WriteUnits(ctx, handle, text, unit, kQKFilesEncodingNative);
    if (status != kStatusOk)
        ctx.setTheResultToCString("error writing file");
    else
        ctx.setTheResultToEmpty();
}
void QKFilesExecWriteToStdout(QKExecutionContext &ctx, QKStringRef text, uint32_t unit) {
    WriteStd(ctx, 1, text, unit);
}
void QKFilesExecWriteToStderr(QKExecutionContext &ctx, QKStringRef text, uint32_t unit) {
    WriteStd(ctx, 2, text, unit);
}

static QKFileHandle *SeekHandle(QKExecutionContext &ctx, QKNameRef name) {
    QKOpenEntry *entry = FindFile(name);
    QKFileHandle *handle = entry == nullptr ? nullptr : entry->read_handle != nullptr ? entry->read_handle : entry->write_handle;
    if (handle == nullptr)
        ctx.legacyThrow(kQKFilesErrorSeekNotOpen);
    return handle;
}
static void SeekDone(QKExecutionContext &ctx, uint32_t status) {
    if (status != kStatusOk)
        ctx.legacyThrow(kQKFilesErrorSeekFailed);
}
void QKFilesExecSeekToEofInFile(QKExecutionContext &ctx, QKNameRef name) {
    if (QKFileHandle *handle = SeekHandle(ctx, name))
        SeekDone(ctx, QKSystemSeekEnd(handle, 0));
}
void QKFilesExecSeekAbsoluteInFile(QKExecutionContext &ctx, int64_t offset, QKNameRef name) {
    if (QKFileHandle *handle = SeekHandle(ctx, name))
        SeekDone(ctx, offset >= 0 ? QKSystemSeekSet(handle, offset) : QKSystemSeekEnd(handle, offset));
}
void QKFilesExecSeekRelativeInFile(QKExecutionContext &ctx, int64_t offset, QKNameRef name) {
    if (QKFileHandle *handle = SeekHandle(ctx, name))
        SeekDone(ctx, QKSystemSeekCurrent(handle, offset));
}

void QKFilesEvalOpenFiles(QKExecutionContext &ctx, QKStringRef &r_list) {
    ListTable(ctx, QKopenfiles, false, r_list);
}
void QKFilesEvalOpenProcesses(QKExecutionContext &ctx, QKStringRef &r_list) {
    QKOpenProcessesSweep();
    ListTable(ctx, QKopenprocesses, false, r_list);
}
void QKFilesEvalOpenProcessesIds(QKExecutionContext &ctx, QKStringRef &r_list) {
    QKOpenProcessesSweep();
    ListTable(ctx, QKopenprocesses, true, r_list);
}
