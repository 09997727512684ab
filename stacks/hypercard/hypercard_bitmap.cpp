// The picture decoder: BMAP blocks, icons and cursors to 1-bit rows, then to 32-bit pixels.
//
// A BMAP's data is an opcode stream that writes bytes into rows of R = ((width + 31) / 32) * 4
// bytes. The decoder's buffer holds height + 64 rows so that the last instruction may spill
// a little; nothing is ever written past that buffer nor read past the block's data. Rows
// above the first one (the copies and filters that reach one or two rows up) read as white.
#include "stacks/hypercard/hypercard_import.h"

#include <algorithm>
#include <cstring>

namespace {

// Beyond this many buffer bytes (a 1-bit picture of about 23000 x 23000) a bitmap is taken
// to be damaged: no stored card comes near it.
constexpr uint64_t kMaxBitmapBytes = uint64_t(64) << 20;
// A picture becomes 32-bit pixels, which the image then copies and indexes: beyond 8192 x
// 8192 pixels (256 MB of them) a 32-bit process may not hold it, so such a picture is
// taken to be damaged too and is not made.
constexpr uint64_t kMaxBitmapPixels = uint64_t(1) << 26;

uint16_t U16(const uint8_t *p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t U32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint8_t RunningXor(uint8_t x, int distance) {
    uint8_t r = x;
    for (int shift = distance; shift < 8; shift += distance)
        r ^= uint8_t(x >> shift);
    return r;
}

struct Decoder {
    const uint8_t *in;
    uint64_t in_count;
    uint64_t in_pos = 0;
    uint8_t *out;
    uint64_t row_bytes;
    uint64_t image_end;  // R * height
    uint64_t buffer_end; // R * (height + 64)
    uint64_t pos = 0;
    uint32_t repeat = 1;
    uint8_t filter = 0x89;
    uint32_t pattern_index = 0;
    bool stop = false;

    uint64_t row() const { return pos / row_bytes; }

    bool overrun() {
        QKHyperCardLog("Error: ran off end of image at offset %d line %d", int(in_pos), int(row()));
        stop = true;
        return false;
    }
    bool readByte(uint8_t &r_byte) {
        if (in_pos >= in_count)
            return overrun();
        r_byte = in[in_pos++];
        return true;
    }
    // Room for count more bytes in the buffer.
    bool room(uint64_t count) {
        if (pos + count > buffer_end)
            return overrun();
        return true;
    }
    bool zeros(uint64_t count) {
        if (!room(count))
            return false;
        memset(out + pos, 0, count);
        pos += count;
        return true;
    }
    bool copyInput(uint64_t count) {
        if (in_count - in_pos < count) {
            // Take what is there, then end.
            uint64_t left = in_count - in_pos;
            if (room(left)) {
                memcpy(out + pos, in + in_pos, left);
                pos += left;
                in_pos += left;
            }
            return overrun();
        }
        if (!room(count))
            return false;
        memcpy(out + pos, in + in_pos, count);
        pos += count;
        in_pos += count;
        return true;
    }
    // Rows of R bytes from the output position, which need not lie on a row boundary; the
    // copies take the bytes R or 2R before it, white before the buffer's start.
    bool fillRows(uint32_t count, int kind) {
        for (uint32_t i = 0; i < count; i++) {
            if (!room(row_bytes))
                return false;
            uint8_t *dst = out + pos;
            switch (kind) {
            case 0: memset(dst, 0, row_bytes); break;
            case 1: memset(dst, 0xFF, row_bytes); break;
            case 2:
                memset(dst, QKhypercard.patterns[pattern_index], row_bytes);
                pattern_index = (pattern_index + 1) % 8;
                break;
            case 3:
            case 4: {
                uint64_t up = kind == 3 ? 1 : 2;
                if (pos >= up * row_bytes)
                    memmove(dst, dst - up * row_bytes, row_bytes);
                else
                    memset(dst, 0, row_bytes);
                break;
            }
            }
            pos += row_bytes;
        }
        return true;
    }
    const uint8_t *rowAbove(uint64_t r, uint64_t up) const {
        return r >= up ? out + (r - up) * row_bytes : nullptr;
    }
    void filterRow() {
        if (pos == 0 || pos % row_bytes != 0)
            return;
        uint64_t r = pos / row_bytes - 1;
        uint8_t *row_ptr = out + r * row_bytes;
        switch (filter) {
        case 0x88:
            if (r != 0)
                for (uint64_t i = 2; i < row_bytes; i++)
                    row_ptr[i] ^= row_ptr[i - 2];
            break;
        case 0x8A:
        case 0x8B: {
            const uint8_t *above = rowAbove(r, filter == 0x8A ? 1 : 2);
            if (r != 0 && above != nullptr)
                for (uint64_t i = 0; i < row_bytes; i++)
                    row_ptr[i] ^= above[i];
            break;
        }
        case 0x8C:
        case 0x8D:
        case 0x8E: {
            int distance = filter == 0x8E ? 2 : 1;
            uint8_t previous = 0;
            for (uint64_t i = 0; i < row_bytes; i++) {
                uint8_t carried = uint8_t(distance == 1 ? previous << 7 : previous << 6);
                row_ptr[i] = RunningXor(uint8_t(row_ptr[i] ^ carried), distance);
                previous = row_ptr[i];
            }
            const uint8_t *above = filter == 0x8C ? nullptr : rowAbove(r, filter == 0x8D ? 1 : 2);
            if (r != 0 && above != nullptr)
                for (uint64_t i = 0; i < row_bytes; i++)
                    row_ptr[i] ^= above[i];
            break;
        }
        case 0x8F:
            if (r != 0)
                for (uint64_t i = 1; i < row_bytes; i++)
                    row_ptr[i] ^= row_ptr[i - 1];
            break;
        default: break;
        }
    }
    void step() {
        uint8_t op = 0;
        if (!readByte(op))
            return;
        if (op == 0x00 && !readByte(op))
            return;
        if (op >= 0x01 && op <= 0x7F) {
            if (zeros(op & 0x0F) && copyInput(op >> 4))
                filterRow();
            return;
        }
        if (op >= 0xC0 && op <= 0xDF) {
            if (copyInput(uint64_t(op & 0x1F) * 8))
                filterRow();
            return;
        }
        if (op >= 0xE0) {
            if (zeros(uint64_t(op & 0x1F) * 16))
                filterRow();
            return;
        }
        if (op >= 0xA0 && op <= 0xBF) {
            repeat = op & 0x1F;
            return;
        }
        if (op == 0x87 || (op >= 0x90 && op <= 0x9F)) {
            QKHyperCardLog("Unknown BMAP opcode %x at offset %d, line %d", op, int(in_pos), int(row()));
            stop = true;
            return;
        }
        uint32_t count = repeat;
        repeat = 1;
        switch (op) {
        case 0x80: copyInput(row_bytes); break;
        case 0x81: fillRows(count, 0); break;
        case 0x82: fillRows(count, 1); break;
        case 0x83: {
            uint8_t byte = 0;
            if (!readByte(byte))
                return;
            QKhypercard.patterns[pattern_index] = byte;
            fillRows(count, 2);
            break;
        }
        case 0x84: fillRows(count, 2); break;
        case 0x85: fillRows(count, 3); break;
        case 0x86: fillRows(count, 4); break;
        default: filter = op; break; // 0x88-0x8F
        }
    }
};

} // namespace

bool QKHyperCardDecodeBitmap(uint32_t width, uint32_t height, const uint8_t *data, uint64_t count,
                             std::vector<uint8_t> &r_bits) {
    r_bits.clear();
    uint64_t row_bytes = (uint64_t(width) + 31) / 32 * 4;
    uint64_t buffer = row_bytes * (uint64_t(height) + 64);
    if (width == 0 || height == 0 || buffer > kMaxBitmapBytes || uint64_t(width) * height > kMaxBitmapPixels)
        return false;
    std::vector<uint8_t> bits;
    try {
        bits.assign(size_t(buffer), 0);
    } catch (...) {
        return false;
    }
    Decoder d{.in = data, .in_count = data != nullptr ? count : 0, .out = bits.data(), .row_bytes = row_bytes,
              .image_end = row_bytes * height, .buffer_end = buffer};
    while (!d.stop && d.pos < d.image_end)
        d.step();
    if (!d.stop && d.pos > d.image_end)
        QKHyperCardLog("Error: ran off end of image at offset %d line %d", int(d.in_pos), int(d.row()));
    bits.resize(size_t(d.image_end));
    r_bits.swap(bits);
    return true;
}

// {x = left rounded down to 32, y = top, width = right - x rounded up to 32, height}; a
// rectangle whose right or bottom lies before its left or top is empty.
static QKHyperCardRect BitmapRect(const uint8_t *p) {
    int32_t top = U16(p), left = U16(p + 2), bottom = U16(p + 4), right = U16(p + 6);
    QKHyperCardRect rect;
    rect.x = left & ~31;
    rect.y = top;
    rect.width = right > rect.x ? ((right - rect.x) + 31) & ~31 : 0;
    rect.height = bottom > top ? bottom - top : 0;
    return rect;
}

uint32_t QKHyperCardReadBitmapBlock(QKHyperCardBitmap &record, const uint8_t *block, uint32_t size) {
    bool v1 = QKhypercard.format == 1;
    uint32_t data_start = v1 ? 60 : 64;
    if (size < data_start)
        return kQKHyperCardRefused;
    record = QKHyperCardBitmap();
    record.id = U32(block + 8);
    QKHyperCardSeeId(record.id);
    record.mask_rect = BitmapRect(block + (v1 ? 28 : 32));
    record.image_rect = BitmapRect(block + (v1 ? 36 : 40));
    uint32_t mask_length = U32(block + (v1 ? 52 : 56));
    const uint8_t *data = block + data_start;
    uint64_t available = size - data_start;
    if (mask_length > available) {
        QKHyperCardLog("Error: ran off end of image at offset %d line %d", int(available), 0);
        mask_length = uint32_t(available);
    }
    if (mask_length != 0 && record.mask_rect.width != 0 && record.mask_rect.height != 0)
        record.has_mask = QKHyperCardDecodeBitmap(uint32_t(record.mask_rect.width), uint32_t(record.mask_rect.height),
                                                  data, mask_length, record.mask_bits);
    if (record.image_rect.width != 0 && record.image_rect.height != 0)
        record.has_image = QKHyperCardDecodeBitmap(uint32_t(record.image_rect.width), uint32_t(record.image_rect.height),
                                                   data + mask_length, available - mask_length, record.image_bits);
    return kQKHyperCardOk;
}

static bool PlainBits(const uint8_t *data, uint32_t count, uint32_t offset, uint32_t side, std::vector<uint8_t> &r_bits) {
    uint32_t row_bytes = side / 8;
    if (count < offset + row_bytes * side)
        return false;
    // Rows are padded to 32 pixels.
    uint32_t padded = (side + 31) / 32 * 4;
    r_bits.assign(size_t(padded) * side, 0);
    for (uint32_t y = 0; y < side; y++)
        memcpy(&r_bits[size_t(y) * padded], data + offset + y * row_bytes, row_bytes);
    return true;
}

// Cells of a sheet 512 pixels wide.
static void PlaceOnSheet(int32_t &x, int32_t &y, int32_t cell, QKHyperCardRect &r_rect) {
    r_rect = {x, y, cell, cell};
    x += cell;
    if (x + cell > 512) { // the cell would pass pixel 511
        x = 0;
        y += cell;
    }
}

bool QKHyperCardReadIcon(QKHyperCardBitmap &record, const uint8_t *data, uint32_t count) {
    if (!PlainBits(data, count, 0, 32, record.image_bits))
        return false;
    record.has_image = true;
    PlaceOnSheet(QKhypercard.icon_x, QKhypercard.icon_y, 32, record.image_rect);
    record.mask_rect = record.image_rect;
    return true;
}

bool QKHyperCardReadCursor(QKHyperCardBitmap &record, const uint8_t *data, uint32_t count) {
    if (count < 68 || !PlainBits(data, count, 0, 16, record.image_bits) || !PlainBits(data, count, 32, 16, record.mask_bits))
        return false;
    record.has_image = record.has_mask = true;
    record.is_cursor = true;
    PlaceOnSheet(QKhypercard.cursor_x, QKhypercard.cursor_y, 16, record.image_rect);
    record.mask_rect = record.image_rect;
    record.hot_y = int16_t(U16(data + 64));
    record.hot_x = int16_t(U16(data + 66));
    return true;
}

// Re-lays bits of rect into a zeroed bitmap of union at the matching row and byte offset.
static std::vector<uint8_t> Relay(const std::vector<uint8_t> &bits, const QKHyperCardRect &rect,
                                  const QKHyperCardRect &un) {
    uint64_t src_row = uint64_t(rect.width) / 8, dst_row = uint64_t(un.width) / 8;
    std::vector<uint8_t> out(size_t(dst_row * uint64_t(un.height)), 0);
    uint64_t dx = uint64_t(rect.x - un.x) / 8, dy = uint64_t(rect.y - un.y);
    for (uint64_t y = 0; y < uint64_t(rect.height); y++)
        memcpy(&out[size_t((y + dy) * dst_row + dx)], &bits[size_t(y * src_row)], size_t(src_row));
    return out;
}

bool QKHyperCardBitmapPixels(const QKHyperCardBitmap &record, QKHyperCardRect &r_rect, std::vector<uint32_t> &r_pixels,
                             bool *r_transparent) {
    if (!record.has_image)
        return false;
    QKHyperCardRect rect = record.image_rect;
    std::vector<uint8_t> image = record.image_bits, mask, white;
    if (record.has_mask) {
        const QKHyperCardRect &m = record.mask_rect;
        QKHyperCardRect un;
        un.x = std::min(rect.x, m.x);
        un.y = std::min(rect.y, m.y);
        un.width = std::max(rect.x + rect.width, m.x + m.width) - un.x;
        un.height = std::max(rect.y + rect.height, m.y + m.height) - un.y;
        if (uint64_t(un.width) / 8 * uint64_t(un.height) > kMaxBitmapBytes ||
            uint64_t(un.width) * uint64_t(un.height) > kMaxBitmapPixels)
            return false;
        image = Relay(record.image_bits, rect, un);
        mask = Relay(record.mask_bits, m, un);
        rect = un;
        white.resize(mask.size());
        for (size_t i = 0; i < mask.size(); i++) {
            mask[i] |= image[i];
            white[i] = mask[i] ^ image[i];
        }
    } else {
        mask = image;
    }
    uint64_t row = uint64_t(rect.width) / 8, width = uint64_t(rect.width);
    r_rect = rect;
    try {
        r_pixels.assign(size_t(width * uint64_t(rect.height)), 0);
    } catch (...) {
        return false;
    }
    bool clear = false;
    if (width == 0 || rect.height <= 0) {
        if (r_transparent != nullptr)
            *r_transparent = false;
        return true;
    }
    // Set pixels black, white where a mask leaves them white, else transparent (0). A row
    // whose bits are those of the row one or two above (blank space, a pattern's two phases)
    // copies that row's pixels; a byte of eight blank or eight black pixels goes at once.
    const uint8_t *image_bits = image.data(), *white_bits = white.empty() ? nullptr : white.data();
    uint32_t *pixels = r_pixels.data();
    size_t span = size_t((width + 7) / 8); // the bytes a row's pixels read
    for (uint64_t y = 0; y < uint64_t(rect.height); y++) {
        const uint8_t *ib = image_bits + y * row, *wb = white_bits != nullptr ? white_bits + y * row : nullptr;
        uint32_t *out = pixels + y * width;
        uint64_t up = 0;
        for (uint64_t k = 1; k <= 2 && k <= y && up == 0; k++)
            if (std::memcmp(ib, ib - k * row, span) == 0 && (wb == nullptr || std::memcmp(wb, wb - k * row, span) == 0))
                up = k;
        if (up != 0) {
            std::memcpy(out, out - up * width, size_t(width) * 4);
            continue;
        }
        for (uint64_t x = 0; x < width;) {
            uint8_t image_byte = ib[x / 8], white_byte = wb != nullptr ? wb[x / 8] : 0;
            if ((x & 7) == 0 && x + 8 <= width && (image_byte == 0xFF || (image_byte | white_byte) == 0)) {
                if (image_byte == 0xFF)
                    std::fill_n(out + x, 8, 0xFF000000u);
                else
                    clear = true;
                x += 8;
                continue;
            }
            uint8_t bit = uint8_t(0x80 >> (x % 8));
            if (image_byte & bit)
                out[x] = 0xFF000000u;
            else if (white_byte & bit)
                out[x] = 0xFFFFFFFFu;
            else
                clear = true; // outside the mask: transparent
            x++;
        }
    }
    if (r_transparent != nullptr)
        *r_transparent = clear;
    return true;
}
