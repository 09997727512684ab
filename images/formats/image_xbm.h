// X bitmaps, and what the X pixmap loader shares with them: a reader of text lines over a
// stream and the "#define NAME VALUE" lines whose name suffix says what the value is.
//
//   #define foo_width 9          suffix 1        #define foo_format 1            5
//   #define foo_height 2         2               #define foo_ncolors 3           6
//   #define foo_x_hot 4          3               #define foo_chars_per_pixel 1   7
//   #define foo_y_hot 1          4
//   static char foo_bits[] = { 0xff, 0x01, 0x00, 0x01 };
//
// Each bits number's low byte holds eight pixels, least significant bit leftmost: set is
// opaque white, clear opaque black; a row takes (width + 7) / 8 numbers.
#pragma once

#include "images/formats/image_loader.h"

#include <cstdint>

// Lines of any length (growing one buffer, so only bytes the stream really holds cost
// memory), without their line break; a carriage return before the line feed is dropped.
class QKImageTextLineReader {
public:
    static void *operator new(size_t size) noexcept { return QKOperatorNew(size); }
    static void operator delete(void *block) noexcept { QKOperatorDelete(block); }

    explicit QKImageTextLineReader(QKFileHandle *stream) : m_stream(stream) {}
    ~QKImageTextLineReader();
    QKImageTextLineReader(const QKImageTextLineReader &) = delete;
    QKImageTextLineReader &operator=(const QKImageTextLineReader &) = delete;

    // The next line, valid until the next call; false at the end of the stream (when no
    // byte is left), from a read error on or when memory runs out. The line is
    // NUL-terminated.
    bool next(const char *&r_line, uint32_t &r_length);
    // The bytes not yet handed out as lines: those read ahead and those the stream still
    // holds after its position.
    uint64_t bytesLeft();

private:
    bool fill();

    QKFileHandle *m_stream;
    uint8_t m_chunk[4096];
    uint32_t m_chunk_position = 0;
    uint32_t m_chunk_end = 0;
    bool m_stream_ended = false;
    bool m_failed = false;
    char *m_line = nullptr;
    uint32_t m_line_capacity = 0;
};

// The name suffixes of definitions.
constexpr uint32_t kQKXBMDefineNone = 0;
constexpr uint32_t kQKXBMDefineWidth = 1;
constexpr uint32_t kQKXBMDefineHeight = 2;
constexpr uint32_t kQKXBMDefineXHot = 3;
constexpr uint32_t kQKXBMDefineYHot = 4;
constexpr uint32_t kQKXBMDefineFormat = 5;
constexpr uint32_t kQKXBMDefineColorCount = 6;
constexpr uint32_t kQKXBMDefineCharsPerPixel = 7;

struct QKXBMDefine {
    const char *prefix; // the name before its suffix (the whole name without one)
    uint32_t prefix_length;
    uint32_t suffix; // kQKXBMDefine...
    uint32_t value;
};

// "#define ", optional blanks, a name ended by a blank, blanks, then the rest of the line as
// one decimal number below 2^32 (blanks may follow it); false for anything else.
bool QKXBMParseDefine(const char *line, uint32_t length, QKXBMDefine &r_define);

// The definitions of one image: the first with a known suffix fixes the prefix, later ones
// of another prefix are ignored. Width and height also put the hot spot at their middle.
struct QKXBMDefinitions {
    char *prefix = nullptr; // NUL-terminated copy, QKMemoryDeallocate'd by the owner
    uint32_t prefix_length = 0;
    bool has_width = false, has_height = false;
    uint32_t width = 0, height = 0, xhot = 0, yhot = 0;
    uint32_t color_count = 0;
    uint32_t chars_per_pixel = 1;
};
// Applies one parsed definition; false only when memory runs out.
bool QKXBMDefinitionsApply(QKXBMDefinitions &x_definitions, const QKXBMDefine &define);

// Whether the line holds the prefix followed directly by the tail ("_bits[] = {").
// r_after is the offset just behind the tail.
bool QKXBMLineHasPrefixed(const char *line, uint32_t length, const char *prefix, uint32_t prefix_length,
                          const char *tail, uint32_t &r_after);
