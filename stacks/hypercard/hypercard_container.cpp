// The containers and the block walk of the older stack files.
//
// A raw file starts with its STAK block ("STAK" at 4). MacBinary puts a 128-byte header
// before the data fork (type at 65, fork lengths at 83 and 87); BinHex 4.0 is text whose
// six-bit characters between two colons decode, after a run-length step, to a header, the
// data fork and the resource fork. The walk then reads blocks {uint32 size, uint32 type} up
// to TAIL; a block whose size is below 8 or runs past its data refuses the file.
#include "stacks/hypercard/hypercard_import.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "util/filters.h"

// Unwraps a stack file and sorts its blocks and resources into the records of a QKHyperCardImport.
// QKHyperCardReadBlocks is the entry: it tests for a raw file, then BinHex, then MacBinary, and
// hands the data fork to WalkBlocks. QKHyperCardReadResourceFork runs only after a successful walk
// of a wrapped file whose resource length is not zero. Both steps share QKhypercard, which holds
// the log, the highest id seen and the format that the STAK block sets for the blocks after it. A
// refusal leaves the records read so far in the import, so callers must go by the status.
QKHyperCardGlobals QKhypercard;

namespace {

uint16_t U16(const uint8_t *p) {
    return uint16_t(p[0] << 8 | p[1]);
}
// The casts come before the shifts because a byte promotes to int, and shifting one of 0x80 or
// more left by 24 would not fit a signed int.
uint32_t U32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// Packs four characters in the same order as U32 reads them, so a block's type field compares
// directly: "TAIL" becomes 0x5441494C.
uint32_t Type(const char *four) {
    return U32(reinterpret_cast<const uint8_t *>(four));
}

// A C string at offset within [0, size): the characters up to a zero byte or the end.
std::string CString(const uint8_t *p, uint64_t size, uint64_t offset) {
    // This test also keeps size - offset below from wrapping, so a field that lies beyond a short
    // block reads as empty.
    if (offset >= size)
        return std::string();
    const uint8_t *start = p + offset;
    const void *nul = memchr(start, 0, size_t(size - offset));
    size_t length = nul != nullptr ? size_t(static_cast<const uint8_t *>(nul) - start) : size_t(size - offset);
    return std::string(reinterpret_cast<const char *>(start), length);
}

// Maps byte for byte, so the length stays the same. The cast to uint8_t matters where char is
// signed: characters from 0x80 up would otherwise index before the table.
std::string MacRomanToNative(const std::string &text) {
    std::string out(text);
    for (char &c : out)
        c = char(QKMacRomanToNativeTable[uint8_t(c)]);
    return out;
}

// The position of a character is its six-bit value, so the order must not change.
const char kBinHexAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

} // namespace

void QKHyperCardLog(const char *format, ...) {
    // A longer message is cut to 511 characters by vsnprintf.
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The newline goes between entries, so the log never ends with a separator of its own.
    if (!QKhypercard.log.empty())
        QKhypercard.log += '\n';
    QKhypercard.log += line;
}

bool QKHyperCardNewId(uint32_t &r_id) {
    // Another increment would wrap to 0 and start handing out ids already in use. r_id is left
    // untouched here, and the flag keeps the failure visible after the call.
    if (QKhypercard.highest_id == UINT32_MAX) {
        QKhypercard.ids_exhausted = true;
        return false;
    }
    r_id = ++QKhypercard.highest_id;
    return true;
}

// Works in two passes: the characters are first packed into bytes, then the runs are expanded into
// r_out. On failure r_out may hold part of the output, so only a true result makes it usable.
bool QKHyperCardDecodeBinHex(const uint8_t *bytes, uint64_t count, std::vector<uint8_t> &r_out) {
    r_out.clear();
    int8_t values[256];
    // -1 marks characters outside the alphabet; line ends and the closing colon are handled before
    // the lookup.
    memset(values, -1, sizeof values);
    for (int i = 0; i < 64; i++)
        values[uint8_t(kBinHexAlphabet[i])] = int8_t(i);
    std::vector<uint8_t> packed;
    uint32_t bits = 0;
    int nbits = 0;
    uint64_t i = 0;
    bool closed = false;
    for (; i < count; i++) {
        uint8_t c = bytes[i];
        if (c == '\n' || c == '\r')
            continue;
        if (c == ':') {
            closed = true;
            break;
        }
        if (values[c] < 0)
            return false;
        // Four characters give three bytes. After two characters 12 bits are held: the upper 8 go
        // out and 4 wait for the next character. Bits still waiting at the closing colon are
        // dropped.
        bits = bits << 6 | uint32_t(values[c]);
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            packed.push_back(uint8_t(bits >> nbits));
            bits &= (1u << nbits) - 1;
        }
    }
    if (!closed)
        return false;
    // 0x90 n repeats the byte before it to n copies; 0x90 0 is a literal 0x90.
    for (size_t k = 0; k < packed.size(); k++) {
        uint8_t b = packed[k];
        if (b != 0x90) {
            r_out.push_back(b);
            continue;
        }
        // A marker as the last byte has no count, so the stream is malformed.
        if (k + 1 >= packed.size())
            return false;
        uint8_t n = packed[++k];
        if (n == 0) {
            r_out.push_back(0x90);
            continue;
        }
        // A run needs an earlier byte to repeat.
        if (r_out.empty())
            return false;
        uint8_t last = r_out.back();
        // Counting starts at 1 because the first copy is already in r_out: 41 90 04 gives four
        // bytes of 41, three of them added here. A literal 0x90 can be repeated the same way.
        for (uint32_t m = 1; m < n; m++)
            r_out.push_back(last);
    }
    return true;
}

// The block walk over the data fork. From a BinHex image (in memory) a block of an unknown
// type refuses the file; from a raw or MacBinary file it is logged and skipped.
static uint32_t WalkBlocks(QKHyperCardImport &state, const uint8_t *data, uint64_t size, bool memory) {
    uint64_t pos = 0;
    for (;;) {
        // pos never exceeds size, since each block is checked against the rest before pos moves,
        // so this subtraction cannot wrap. Data that ends without a TAIL block is refused here.
        if (size - pos < 8)
            return kQKHyperCardRefused;
        const uint8_t *block = data + pos;
        uint64_t block_size = U32(block);
        uint32_t type = U32(block + 4);
        // For this type the stored size is ignored and 512 is used. It is set before the range
        // check so that it is tested like a stored size; the block then ends up in the unknown
        // branch, where it is logged and skipped.
        if (!memory && type == 0xFFFF5354u)
            block_size = 512;
        if (block_size < 8 || block_size > size - pos)
            return kQKHyperCardRefused;
        uint32_t bsize = uint32_t(block_size);
        pos += block_size;
        if (type == Type("TAIL"))
            return kQKHyperCardOk;
        if (type == Type("STAK")) {
            // The last fixed field read below is the width at 442, two bytes long, hence 444.
            if (bsize < 444)
                return kQKHyperCardRefused;
            uint8_t format = block[108];
            if (format == 0)
                format = 1;
            if (format > 2)
                return kQKHyperCardRefused;
            // Kept globally because the LIST, CARD and BKGD readers choose their field offsets by
            // it; the blocks that depend on it must come after this one.
            QKhypercard.format = format;
            uint16_t height = U16(block + 440), width = U16(block + 442);
            if (format == 1 || height == 0 || width == 0) {
                width = 512;
                height = 342;
            }
            state.width = width;
            state.height = height;
            // A block of 1536 bytes or less simply has no script.
            state.script = CString(block, bsize, 1536);
            state.seen_stack = true;
        } else if (type == Type("STBL")) {
            if (bsize < 20)
                return kQKHyperCardRefused;
            uint32_t n = U16(block + 18);
            // The stored count is only an upper limit: with a block of 74 bytes, two 24-byte
            // entries fit after offset 26 and the loop stops there, whatever n says.
            for (uint64_t k = 0; k < n && 26 + (k + 1) * 24 <= bsize; k++) {
                const uint8_t *e = block + 26 + k * 24;
                state.styles.push_back({U16(e), U16(e + 10), U16(e + 12), U16(e + 14)});
            }
        } else if (type == Type("FTBL")) {
            if (bsize < 20)
                return kQKHyperCardRefused;
            uint32_t n = U16(block + 18);
            uint64_t at = 24;
            for (uint32_t k = 0; k < n && at + 2 <= bsize; k++) {
                QKHyperCardFont font;
                font.id = U16(block + at);
                font.name = CString(block, bsize, at + 2);
                uint64_t length = font.name.size() + 1;
                // Each entry is padded to an even length. "Geneva" takes 7 bytes with its
                // terminator and 1 of padding, so with the id the next entry is 10 bytes on.
                at += 2 + length + (length & 1);
                state.fonts.push_back(font);
            }
        } else if (type == Type("LIST")) {
            uint32_t at = QKhypercard.format == 1 ? 24 : 28;
            if (bsize < at + 2)
                return kQKHyperCardRefused;
            state.page_entry_size = U16(block + at);
            // The page table: uint32 count at 16, entries {uint32 page id, uint16 cards} from 48.
            if (bsize >= 20) {
                uint64_t n = U32(block + 16);
                for (uint64_t k = 0; k < n && 48 + (k + 1) * 6 <= bsize; k++)
                    state.list_pages.push_back(U32(block + 48 + k * 6));
            }
        } else if (type == Type("PAGE")) {
            // The whole block is copied, header included, because the decoded BinHex buffer is
            // gone once QKHyperCardReadBlocks returns.
            state.pages.emplace_back(block, block + bsize);
        } else if (type == Type("CARD") || type == Type("BKGD")) {
            QKHyperCardCard card;
            uint32_t status = type == Type("CARD") ? QKHyperCardReadCardBlock(state, block, bsize, card)
                                                   : QKHyperCardReadBackgroundBlock(state, block, bsize, card);
            if (status != kQKHyperCardOk)
                return status;
            (card.background ? state.backgrounds : state.cards).push_back(std::move(card));
        } else if (type == Type("BMAP")) {
            QKHyperCardBitmap bitmap;
            // A bad picture block refuses the whole file, whereas an unreadable icon or cursor in
            // the resource fork is only logged.
            if (QKHyperCardReadBitmapBlock(bitmap, block, bsize) != kQKHyperCardOk)
                return kQKHyperCardRefused;
            state.bitmaps.push_back(std::move(bitmap));
        } else if (type == Type("MAST") || type == Type("FREE") || type == Type("PRNT") || type == Type("PRST") ||
                   type == Type("PRFT")) {
            // skipped
        } else {
            QKHyperCardLog("Error: unknown section type -> %x", type);
            if (memory)
                return kQKHyperCardRefused;
        }
    }
}

uint32_t QKHyperCardReadResourceFork(QKHyperCardImport &state, const uint8_t *fork, uint64_t count) {
    // The shared positions restart at zero for every fork, even one that is then refused.
    QKhypercard.icon_x = QKhypercard.icon_y = QKhypercard.cursor_x = QKhypercard.cursor_y = 0;
    if (count < 16)
        return kQKHyperCardRefused;
    uint64_t data_offset = U32(fork), data_length = U32(fork + 8);
    // The map is taken to begin where the data ends. The sum is made in 64 bits, so two large
    // 32-bit fields cannot wrap past the check below.
    uint64_t map = data_offset + data_length;
    if (map > count || count - map < 30)
        return kQKHyperCardRefused;
    const uint8_t *m = fork + map;
    uint64_t map_size = count - map;
    uint64_t names = map + U16(m + 26);
    // The field stores the number of types minus one: 2 means three types, and 0xFFFF means none.
    uint32_t types = uint32_t(U16(m + 28)) + 1;
    if (U16(m + 28) == 0xFFFF)
        types = 0;
    uint64_t type_list_end = 30 + uint64_t(types) * 8;
    if (type_list_end > map_size)
        return kQKHyperCardRefused;
    // Reference entries are read as one run straight after the type list, in the order of the
    // types. With three types the list ends at 30 + 24 = 54, and ref then carries on from one type
    // to the next.
    uint64_t ref = map + type_list_end;
    for (uint32_t t = 0; t < types; t++) {
        const uint8_t *entry = m + 30 + uint64_t(t) * 8;
        char type[5];
        memcpy(type, entry, 4);
        type[4] = 0;
        uint32_t refs = uint32_t(U16(entry + 4)) + 1;
        // ref advances in the loop header, so the continue for a skipped resource still moves to
        // the next entry.
        for (uint32_t r = 0; r < refs; r++, ref += 12) {
            if (ref + 12 > count) {
                QKHyperCardLog("Error: resource map runs past the fork");
                return kQKHyperCardRefused;
            }
            const uint8_t *e = fork + ref;
            uint16_t id = U16(e);
            uint16_t name_offset = U16(e + 2);
            // The top byte holds the attributes; the offset is the lower 24 bits.
            uint64_t offset = U32(e + 4) & 0xFFFFFF;
            std::string name;
            // 0xFFFF means no name. A name that does not fit the fork is left empty and the
            // resource is still converted.
            if (name_offset != 0xFFFF && names + name_offset < count) {
                uint64_t at = names + name_offset;
                uint64_t length = fork[at];
                if (length <= count - at - 1)
                    name = std::string(reinterpret_cast<const char *>(fork + at + 1), size_t(length));
            }
            uint64_t at = data_offset + offset;
            // The data starts with its own 32-bit length. The tests run in this order so that the
            // length is read only when its four bytes exist. A bad resource is skipped, not the
            // whole file.
            if (at > count || count - at < 4 || U32(fork + at) > count - at - 4) {
                QKHyperCardLog("Not converting %4.4s id %5d \"%s\"", type, id, name.c_str());
                continue;
            }
            const uint8_t *data = fork + at + 4;
            uint32_t length = U32(fork + at);
            std::string native = MacRomanToNative(name);
            if (strcmp(type, "ICON") == 0 || strcmp(type, "CURS") == 0) {
                QKHyperCardBitmap record;
                record.id = id;
                record.name = native;
                // Counted before the picture is read, so even an icon or cursor that fails keeps
                // its id from being given out again.
                QKHyperCardSeeId(id);
                bool cursor = type[0] == 'C';
                if (cursor ? QKHyperCardReadCursor(record, data, length) : QKHyperCardReadIcon(record, data, length))
                    (cursor ? state.cursors : state.icons).push_back(std::move(record));
                else
                    QKHyperCardLog("Not converting %4.4s id %5d \"%s\"", type, id, name.c_str());
            } else if (strcmp(type, "snd ") == 0) {
                QKHyperCardSound sound;
                sound.id = id;
                sound.name = native;
                // A sound that is refused is dropped without a log entry.
                if (QKHyperCardReadSound(sound, data, length) == kQKHyperCardOk)
                    state.sounds.push_back(std::move(sound));
            } else {
                QKHyperCardLog("Not converting %4.4s id %5d \"%s\"", type, id, name.c_str());
            }
        }
    }
    return kQKHyperCardOk;
}

uint32_t QKHyperCardReadBlocks(QKHyperCardImport &state, const uint8_t *bytes, uint64_t count) {
    if (count >= 8 && memcmp(bytes + 4, "STAK", 4) == 0)
        return WalkBlocks(state, bytes, count, false);
    uint64_t head = count < 2048 ? count : 2048;
    // A MacBinary header has zero at 0, 74 and 82, so any other value there sends the file to the
    // BinHex branch.
    bool binhex = head > 0 && (bytes[0] != 0 || (head > 74 && bytes[74] != 0) || (head > 82 && bytes[82] != 0));
    if (binhex) {
        uint64_t scan = head < 255 ? head : 255;
        const uint8_t *found = nullptr;
        // The signature must lie wholly within the first 255 bytes.
        for (uint64_t i = 0; i + 6 <= scan; i++)
            if (memcmp(bytes + i, "BinHex", 6) == 0) {
                found = bytes + i;
                break;
            }
        if (found == nullptr)
            return kQKHyperCardRefused;
        uint64_t at = uint64_t(found - bytes) + 6;
        // The encoded data begins after the next colon; a zero byte before it means this is not
        // text.
        while (at < count && bytes[at] != ':') {
            if (bytes[at] == 0)
                return kQKHyperCardRefused;
            at++;
        }
        if (at >= count)
            return kQKHyperCardRefused;
        std::vector<uint8_t> decoded;
        if (!QKHyperCardDecodeBinHex(bytes + at + 1, count - at - 1, decoded) || decoded.empty())
            return kQKHyperCardRefused;
        uint64_t n = decoded[0];
        // The header is the name length, n name bytes, a version byte, type, creator, flags, two
        // fork lengths and a CRC, n + 22 bytes in all. With a 5-byte name the type is at 7 and the
        // data fork at 27.
        if (decoded.size() < n + 22 || memcmp(&decoded[n + 2], "STAK", 4) != 0)
            return kQKHyperCardRefused;
        uint64_t data_length = U32(&decoded[n + 12]), resource_length = U32(&decoded[n + 16]);
        uint64_t data_start = n + 22;
        if (data_length > decoded.size() - data_start)
            return kQKHyperCardRefused;
        state.file_name = MacRomanToNative(std::string(reinterpret_cast<const char *>(&decoded[1]), size_t(n)));
        uint32_t status = WalkBlocks(state, &decoded[data_start], data_length, true);
        if (status != kQKHyperCardOk || resource_length == 0)
            return status;
        // The two extra bytes step over the CRC that follows the data fork.
        uint64_t resource_start = data_start + data_length + 2;
        if (resource_start > decoded.size() || resource_length > decoded.size() - resource_start)
            return kQKHyperCardRefused;
        return QKHyperCardReadResourceFork(state, &decoded[resource_start], resource_length);
    }
    if (count < 128 || memcmp(bytes + 65, "STAK", 4) != 0)
        return kQKHyperCardRefused;
    uint64_t data_length = U32(bytes + 83), resource_length = U32(bytes + 87);
    if (data_length > count - 128)
        return kQKHyperCardRefused;
    // The name ends at a zero byte or, at the latest, before the type field at 65.
    state.file_name = MacRomanToNative(CString(bytes, 65, 2));
    uint32_t status = WalkBlocks(state, bytes + 128, data_length, false);
    if (status != kQKHyperCardOk || resource_length == 0)
        return status;
    // Gives the 128-byte header plus the data fork rounded up to 128: 300 bytes of data put the
    // resource fork at 512.
    uint64_t resource_start = (data_length + 255) / 128 * 128;
    if (resource_start > count || resource_length > count - resource_start)
        return kQKHyperCardRefused;
    return QKHyperCardReadResourceFork(state, bytes + resource_start, resource_length);
}
