// The X bitmap loader and the line reading it shares with the X pixmap loader: see
// image_xbm.h.
#include "images/formats/image_xbm.h"

#include "foundation/foundation.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"
#include "util/number_conversion.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Lines

QKImageTextLineReader::~QKImageTextLineReader() {
    // Frees the line buffer alone; the stream is not closed here.
    QKMemoryDeallocate(m_line);
}

// Overwrites the chunk from its start, so next calls it only once every byte of the old chunk is
// used. The end of the stream and an error both stick: later calls return false without reading
// again.
bool QKImageTextLineReader::fill() {
    if (m_stream_ended)
        return false;
    uint32_t count = 0;
    if (QKSystemRead(m_chunk, sizeof m_chunk, m_stream, count) == kQKSystemStreamError) {
        m_stream_ended = m_failed = true;
        return false;
    }
    if (count == 0) {
        m_stream_ended = true;
        return false;
    }
    m_chunk_position = 0;
    m_chunk_end = count;
    return true;
}

// Joins the pieces of a line across chunks. A line of 5000 bytes that starts a full chunk takes
// 4096 bytes in the first pass and 904 in the second, where its line feed is found.
bool QKImageTextLineReader::next(const char *&r_line, uint32_t &r_length) {
    uint32_t length = 0;
    bool any = false;
    for (;;) {
        if (m_chunk_position == m_chunk_end && !fill())
            break;
        // Set before the search, so that an empty line still counts as a line of length 0, and so
        // does a last line without a line feed.
        any = true;
        const uint8_t *start = m_chunk + m_chunk_position;
        uint32_t available = m_chunk_end - m_chunk_position;
        const void *newline = memchr(start, '\n', available);
        uint32_t take = newline != nullptr ? uint32_t(static_cast<const uint8_t *>(newline) - start) : available;
        // The extra byte is for the closing NUL, and the 64-bit sum cannot wrap. At least doubling
        // keeps the copying low for long lines: a capacity of 11 that must hold 13 bytes becomes
        // 22.
        if (uint64_t(length) + take + 1 > m_line_capacity) {
            uint64_t wanted = std::max<uint64_t>(uint64_t(length) + take + 1, uint64_t(m_line_capacity) * 2);
            if (wanted > 0xFFFFFFFFu)
                return false;
            // Held apart from m_line, which stays set for the destructor when growing fails.
            char *grown = nullptr;
            if (!QKMemoryReallocateTyped(m_line, size_t(wanted), grown))
                return false;
            m_line = grown;
            m_line_capacity = uint32_t(wanted);
        }
        memcpy(m_line + length, start, take);
        length += take;
        m_chunk_position += take;
        if (newline != nullptr) {
            m_chunk_position++;
            break;
        }
    }
    // A failed read leaves the line's end unknown: no line, rather than a cut one.
    if (!any || m_failed)
        return false;
    // Done on the joined line, so it also works when the carriage return ended one chunk and the
    // line feed began the next.
    if (length > 0 && m_line[length - 1] == '\r')
        length--;
    m_line[length] = 0;
    r_line = m_line;
    r_length = length;
    return true;
}

// In a file of 10000 bytes, with 4096 read and 100 of them handed out, this is 3996 + 5904 = 9900.
// A size below the position adds 0 instead of wrapping.
uint64_t QKImageTextLineReader::bytesLeft() {
    uint64_t size = QKSystemGetFileSize(m_stream), position = QKSystemTell(m_stream);
    return (m_chunk_end - m_chunk_position) + (size > position ? size - position : 0);
}

// ---------------------------------------------------------------------------------------
// Definitions

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

struct Suffix {
    const char *text;
    uint32_t code;
};
// The first match ends the search. No entry is the tail of another, so their order does not
// matter; a new one that is would have to follow the longer one.
const Suffix kSuffixes[] = {
    {"_width", kQKXBMDefineWidth},   {"_height", kQKXBMDefineHeight},          {"_x_hot", kQKXBMDefineXHot},
    {"_y_hot", kQKXBMDefineYHot},    {"_format", kQKXBMDefineFormat},          {"_ncolors", kQKXBMDefineColorCount},
    {"_chars_per_pixel", kQKXBMDefineCharsPerPixel},
};

} // namespace

// The prefix in r_define points into the line and is not NUL-terminated, so it is good only as
// long as the line. "#define foo_width 9" gives the prefix "foo" of length 3, suffix 1 and value
// 9.
bool QKXBMParseDefine(const char *line, uint32_t length, QKXBMDefine &r_define) {
    static const char kDefine[] = "#define ";
    const uint32_t define_length = sizeof kDefine - 1;
    if (length < define_length || memcmp(line, kDefine, define_length) != 0)
        return false;
    uint32_t i = define_length;
    while (i < length && IsBlank(line[i]))
        i++;
    uint32_t name = i;
    while (i < length && !IsBlank(line[i]))
        i++;
    uint32_t name_length = i - name;
    if (name_length == 0 || i == length)
        return false;
    while (i < length && IsBlank(line[i]))
        i++;
    uint64_t value = 0;
    uint32_t digits = 0;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; i++, digits++) {
        value = value * 10 + uint32_t(line[i] - '0');
        // Tested after every digit, so the 64-bit value cannot overflow however many digits
        // follow: 4294967295 passes, 4294967296 fails.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    while (i < length && IsBlank(line[i]))
        i++;
    // "-1" fails for want of digits, "9x" because the scan stops before the end of the line.
    if (digits == 0 || i != length)
        return false;
    r_define = {line + name, name_length, kQKXBMDefineNone, uint32_t(value)};
    for (const Suffix &s : kSuffixes) {
        uint32_t n = uint32_t(strlen(s.text));
        if (name_length >= n && memcmp(line + name + name_length - n, s.text, n) == 0) {
            r_define.prefix_length = name_length - n;
            r_define.suffix = s.code;
            break;
        }
    }
    return true;
}

// Names without a known suffix are accepted but must not fix the prefix, so they return first.
bool QKXBMDefinitionsApply(QKXBMDefinitions &x_definitions, const QKXBMDefine &define) {
    if (define.suffix == kQKXBMDefineNone)
        return true;
    // A copy, because the parsed prefix lies in the line buffer, which the next line overwrites.
    // Even an empty prefix gets a block, so a null pointer means that none is fixed yet.
    if (x_definitions.prefix == nullptr) {
        char *prefix = nullptr;
        if (!QKMemoryAllocate(define.prefix_length + 1, prefix))
            return false;
        memcpy(prefix, define.prefix, define.prefix_length);
        prefix[define.prefix_length] = 0;
        x_definitions.prefix = prefix;
        x_definitions.prefix_length = define.prefix_length;
    } else if (x_definitions.prefix_length != define.prefix_length ||
               memcmp(x_definitions.prefix, define.prefix, define.prefix_length) != 0) {
        return true;
    }
    switch (define.suffix) {
    case kQKXBMDefineWidth:
        x_definitions.has_width = true;
        x_definitions.width = define.value;
        // The middle is only a default: a width of 9 gives 4, and an _x_hot line replaces it when
        // it comes after this one. The height does the same for yhot.
        x_definitions.xhot = define.value / 2;
        break;
    case kQKXBMDefineHeight:
        x_definitions.has_height = true;
        x_definitions.height = define.value;
        x_definitions.yhot = define.value / 2;
        break;
    case kQKXBMDefineXHot:
        x_definitions.xhot = define.value;
        break;
    case kQKXBMDefineYHot:
        x_definitions.yhot = define.value;
        break;
    case kQKXBMDefineColorCount:
        x_definitions.color_count = define.value;
        break;
    case kQKXBMDefineCharsPerPixel:
        x_definitions.chars_per_pixel = define.value;
        break;
    // The format number is not kept, though its line can still fix the prefix.
    default:
        break;
    }
    return true;
}

bool QKXBMLineHasPrefixed(const char *line, uint32_t length, const char *prefix, uint32_t prefix_length,
                          const char *tail, uint32_t &r_after) {
    uint32_t tail_length = uint32_t(strlen(tail));
    uint64_t whole = uint64_t(prefix_length) + tail_length;
    for (uint32_t at = 0; uint64_t(at) + whole <= length; at++) {
        const char *found = static_cast<const char *>(memchr(line + at, tail[0], length - at));
        if (found == nullptr)
            return false;
        uint32_t t = uint32_t(found - line);
        // Both bounds are tested first, so neither comparison leaves the line. In "static char
        // foo_bits[] = {" the tail starts at 15 and is 11 long, so r_after becomes 26.
        if (t >= prefix_length && uint64_t(t) + tail_length <= length &&
            memcmp(found, tail, tail_length) == 0 && memcmp(line + t - prefix_length, prefix, prefix_length) == 0) {
            r_after = t + tail_length;
            return true;
        }
        at = t;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The loader

namespace {

// loadHeader must run first: it leaves the line and offset where nextNumber starts. It passes the
// size out through its parameters, while loadFrames uses the inherited m_width and m_height, which
// must be set in between.
class QKXBMImageLoader : public QKImageLoader {
public:
    // m_lines reads ahead in chunks, so the stream's own position runs past the lines handed out;
    // all reading has to go through m_lines.
    explicit QKXBMImageLoader(QKFileHandle *stream) : QKImageLoader(stream), m_lines(stream) {}
    ~QKXBMImageLoader() override { QKMemoryDeallocate(m_definitions.prefix); }

    uint32_t getFormat() override { return kQKImageFormatXBM; }
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override;

private:
    bool nextNumber(uint32_t &r_value);

    QKImageTextLineReader m_lines;
    QKXBMDefinitions m_definitions;
    // The line being read for numbers and the offset reached in it.
    const char *m_line = nullptr;
    uint32_t m_length = 0;
    uint32_t m_offset = 0;
};

bool QKXBMImageLoader::loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                                  QKStringRef &r_name, uint32_t &r_frame_count) {
    const char *line = nullptr;
    uint32_t length = 0;
    for (;;) {
        if (!m_lines.next(line, length))
            return false;
        // Every leading line that starts with '#' must parse as a definition, or the load fails.
        // The first other line, even an empty one, ends the definitions and has to be the bits
        // line.
        if (length == 0 || line[0] != '#')
            break;
        QKXBMDefine define;
        if (!QKXBMParseDefine(line, length, define) || !QKXBMDefinitionsApply(m_definitions, define))
            return false;
    }
    const QKXBMDefinitions &d = m_definitions;
    uint32_t after = 0;
    if (d.prefix == nullptr || !d.has_width || !d.has_height ||
        !QKXBMLineHasPrefixed(line, length, d.prefix, d.prefix_length, "_bits[] = {", after))
        return false;
    // An image of no pixels has nothing to show and would reach every later stage empty.
    if (d.width == 0 || d.height == 0)
        return false;
    // The last step that can fail, so no error path has to release the name.
    QKStringRef name = nullptr;
    if (!QKStringCreateWithNativeChars(d.prefix, d.prefix_length, name))
        return false;
    // The numbers may start on the same line, behind the brace.
    m_line = line;
    m_length = length;
    m_offset = after;
    r_width = d.width;
    r_height = d.height;
    r_xhot = d.xhot;
    r_yhot = d.yhot;
    r_name = name;
    r_frame_count = 1;
    return true;
}

// A hexadecimal number with an optional "0x" after optional white space; the character
// behind it (its comma) is skipped. A line with no further number gives way to the next.
bool QKXBMImageLoader::nextNumber(uint32_t &r_value) {
    for (;;) {
        uint32_t i = m_offset;
        while (i < m_length && (IsBlank(m_line[i]) || m_line[i] == '\r' || m_line[i] == '\f' || m_line[i] == '\v'))
            i++;
        // "0x" is skipped only when a hexadecimal digit follows; otherwise the 0 itself is read as
        // the number.
        if (i + 1 < m_length && m_line[i] == '0' && (m_line[i + 1] == 'x' || m_line[i + 1] == 'X') &&
            i + 2 < m_length && QKCharHexValue(m_line[i + 2]) >= 0)
            i += 2;
        uint32_t value = 0, digits = 0;
        // Digits are hexadecimal even without "0x", so "10" is 16. Beyond eight digits the high
        // ones are shifted out.
        for (; i < m_length && QKCharHexValue(m_line[i]) >= 0; i++, digits++)
            value = value << 4 | uint32_t(QKCharHexValue(m_line[i]));
        if (digits > 0) {
            m_offset = i < m_length ? i + 1 : i;
            r_value = value;
            return true;
        }
        // After false the caller must stop: next may have moved its buffer without updating
        // m_line.
        if (!m_lines.next(m_line, m_length))
            return false;
        m_offset = 0;
    }
}

bool QKXBMImageLoader::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    // Rounded up to whole numbers: a width of 9 takes 2.
    uint32_t bytes_per_row = (m_width + 7) / 8;
    // Every number takes a digit and the character behind it (the last may end the file),
    // so a header promising more than the rest of the file could hold fails before the
    // bitmap is made.
    uint64_t numbers = uint64_t(bytes_per_row) * m_height;
    // A 9 by 2 image needs 4 numbers, so at least 7 characters. bytesLeft leaves out the line
    // already handed out, so its unread rest is added. loadHeader refuses a zero width or height,
    // which would make the subtraction wrap.
    if (numbers * 2 - 1 > m_lines.bytesLeft() + (m_length - m_offset))
        return false;
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(m_width, m_height, bitmap))
        return false;
    for (uint32_t y = 0; y < m_height; y++) {
        // The stride is in bytes and a pixel takes four.
        uint32_t *row = bitmap->pixels + size_t(y) * (bitmap->stride / 4);
        for (uint32_t b = 0; b < bytes_per_row; b++) {
            uint32_t value = 0;
            if (!nextNumber(value)) {
                // Still owned here, so it is freed before giving up.
                QKImageBitmapDestroy(bitmap);
                return false;
            }
            // The second test drops the padding bits of a row's last number: at width 9 the second
            // number sets only pixel 8, from its bit 0. Bits above the low byte are ignored.
            for (uint32_t bit = 0; bit < 8 && b * 8 + bit < m_width; bit++)
                row[b * 8 + bit] = (value >> bit & 1) != 0 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    // From here the bitmap is left to the call: nothing in this method frees it, even on false.
    return QKImageFramesFromBitmap(bitmap, r_frames, r_count);
}

} // namespace

// The class is local to this file, so other code gets its loader through this function.
bool QKXBMImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKXBMImageLoader>(stream, r_loader);
}
