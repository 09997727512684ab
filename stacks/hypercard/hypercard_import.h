// Conversion of stack files of the older card-stack format into new stacks.
//
// The older files are a chain of blocks, each {uint32 size, four-character type} followed by
// its fields, all big-endian. They come raw or wrapped for transfer (MacBinary, BinHex 4.0);
// the wrappings also carry a resource fork with icons, cursors and sounds. The reader
// (hypercard_container.cpp) parses everything into plain records first, so that nothing of
// the engine exists until the whole file has been read; the builder (hypercard_build.cpp)
// then makes the stack from the records. Every size and offset read from the file is checked
// against the bytes of its block, fork or file before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/value.h"

class QKStack;
class QKFileHandle;

constexpr uint32_t kQKHyperCardOk = 0;
constexpr uint32_t kQKHyperCardRefused = 2;

struct QKHyperCardRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// One picture: a BMAP block, an icon or a cursor. Bits are rows of 1-bit pixels, most
// significant bit first, 1 = black, each row padded to a multiple of 32 pixels.
struct QKHyperCardBitmap {
    uint32_t id = 0;
    QKHyperCardRect image_rect, mask_rect;
    std::vector<uint8_t> image_bits, mask_bits;
    bool has_image = false, has_mask = false;
    bool shown = true;
    std::string name; // native characters
    bool is_cursor = false;
    int32_t hot_x = 0, hot_y = 0;
};

struct QKHyperCardStyleRun {
    uint16_t offset = 0, style = 0;
};

struct QKHyperCardContent {
    uint16_t part_id = 0;   // top bit set: the card's own part with the negated id
    uint32_t card_id = 0;   // 0 for a background's (shared) content
    std::string text;       // Mac Roman, as stored
    std::vector<QKHyperCardStyleRun> runs;
};

struct QKHyperCardPart {
    uint16_t id = 0;
    uint8_t type = 0; // 1 button, 2 field
    uint8_t flags = 0, flags2 = 0, style = 0;
    int16_t top = 0, left = 0, bottom = 0, right = 0;
    uint16_t title_width = 0, icon = 0, align = 0, font = 0, size = 0, text_style = 0, line_height = 0;
    std::string name, script; // Mac Roman, as stored
    std::vector<const QKHyperCardContent *> contents;

    uint16_t flagsWord() const { return uint16_t(flags << 8 | flags2); }
};

// A CARD or BKGD block.
struct QKHyperCardCard {
    bool background = false;
    uint32_t id = 0, bitmap_id = 0, background_id = 0;
    uint8_t flags = 0;
    std::vector<QKHyperCardPart> parts;
    std::vector<QKHyperCardContent> contents;
    std::string name, script; // Mac Roman, as stored
};

struct QKHyperCardStyle {
    uint16_t id = 0, font = 0, text_style = 0, size = 0;
};

struct QKHyperCardFont {
    uint16_t id = 0;
    std::string name; // Mac Roman, as stored
};

struct QKHyperCardSound {
    uint16_t id = 0;
    std::string name;
    uint32_t rate = 0;
    std::vector<int8_t> samples;
};

struct QKHyperCardPageEntry {
    uint32_t card_id = 0;
    bool marked = false;
};

struct QKHyperCardImport {
    int16_t x = 0, y = 0;
    uint16_t width = 512, height = 342;
    std::string file_name;
    std::string script; // Mac Roman, as stored
    std::vector<QKHyperCardStyle> styles;
    std::vector<QKHyperCardFont> fonts;
    uint16_t page_entry_size = 0;
    std::vector<uint32_t> list_pages; // page ids in the LIST block's order
    std::vector<std::vector<uint8_t>> pages;
    std::vector<QKHyperCardPageEntry> order;
    std::vector<QKHyperCardCard> cards, backgrounds;
    std::vector<QKHyperCardBitmap> bitmaps, icons, cursors;
    std::vector<QKHyperCardSound> sounds;
    bool seen_stack = false;
};

// Engine-wide values of the conversion: one conversion runs at a time, on the engine fiber.
struct QKHyperCardGlobals {
    uint32_t highest_id = 0;
    bool ids_exhausted = false; // an id left no room for a new one
    uint8_t format = 2;
    int32_t icon_x = 0, icon_y = 0, cursor_x = 0, cursor_y = 0;
    std::string log; // native characters
    size_t log_start = 0; // the log's length after its loading line
    uint8_t patterns[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
};
extern QKHyperCardGlobals QKhypercard;

// Raises the highest id seen.
inline void QKHyperCardSeeId(uint32_t id) {
    if (id > QKhypercard.highest_id)
        QKhypercard.highest_id = id;
}
// A new id, highest + 1; false when none is left in 32 bits.
bool QKHyperCardNewId(uint32_t &r_id);

void QKHyperCardLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The whole conversion: 0 with the new stack, or 2. The stream may be positioned anywhere.
uint32_t QKHyperCardStackImport(QKStringRef path, QKFileHandle *stream, QKStack *&r_stack);
// The same from bytes in memory (tests and fuzzing); path names the stack.
uint32_t QKHyperCardStackImportBytes(const char *path, const uint8_t *bytes, uint64_t count, QKStack *&r_stack);

// Detects the container and parses every block and the resource fork.
uint32_t QKHyperCardReadBlocks(QKHyperCardImport &state, const uint8_t *bytes, uint64_t count);
uint32_t QKHyperCardReadResourceFork(QKHyperCardImport &state, const uint8_t *fork, uint64_t count);
// BinHex 4.0 text to its decoded stream (header and forks); false when malformed.
bool QKHyperCardDecodeBinHex(const uint8_t *bytes, uint64_t count, std::vector<uint8_t> &r_out);

QKStack *QKHyperCardBuildStack(QKHyperCardImport &state);

// Pictures.
uint32_t QKHyperCardReadBitmapBlock(QKHyperCardBitmap &record, const uint8_t *block, uint32_t size);
bool QKHyperCardDecodeBitmap(uint32_t width, uint32_t height, const uint8_t *data, uint64_t count,
                             std::vector<uint8_t> &r_bits);
bool QKHyperCardReadIcon(QKHyperCardBitmap &record, const uint8_t *data, uint32_t count);
bool QKHyperCardReadCursor(QKHyperCardBitmap &record, const uint8_t *data, uint32_t count);
// The 32-bit pixels (0xAARRGGBB) of a record's picture and its rectangle, and whether any is
// clear; false without image bits.
bool QKHyperCardBitmapPixels(const QKHyperCardBitmap &record, QKHyperCardRect &r_rect, std::vector<uint32_t> &r_pixels,
                             bool *r_transparent = nullptr);
class QKImage;
QKImage *QKHyperCardBitmapToImage(const QKHyperCardBitmap &record);

// Cards, backgrounds and their parts.
uint32_t QKHyperCardReadCardBlock(QKHyperCardImport &state, const uint8_t *block, uint32_t size, QKHyperCardCard &r_card);
uint32_t QKHyperCardReadBackgroundBlock(QKHyperCardImport &state, const uint8_t *block, uint32_t size,
                                        QKHyperCardCard &r_card);
uint32_t QKHyperCardReadSound(QKHyperCardSound &record, const uint8_t *data, uint32_t count);

// Texts.
std::string QKHyperCardConvertText(const std::string &mac_roman);
std::string QKHyperCardConvertScript(const std::string &mac_roman);
uint32_t QKHyperCardConvertTextStyle(uint16_t style);
uint16_t QKHyperCardMapIcon(const QKHyperCardImport &state, uint16_t id);
void QKHyperCardFindStyle(const QKHyperCardImport &state, uint16_t style_id, std::string &r_font, uint16_t &r_size,
                          uint32_t &r_style);
