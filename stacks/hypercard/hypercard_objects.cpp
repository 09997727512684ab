// CARD and BKGD blocks, their part and content records, the texts and the sounds.
//
// A block holds its parts, then its content records, then its name and script (C strings).
// Parts: {uint16 size, uint16 id, uint8 type, uint8 flags, uint16 top, left, bottom, right,
// uint8 flags2, uint8 style, uint16 title width, icon, align, font, size, text style, line
// height, name, one byte, script}; the next part starts at the size rounded down to even, and
// a size that would not move past the part's fixed fields refuses the file.
#include "stacks/hypercard/hypercard_import.h"

#include <cmath>
#include <cstring>

#include "util/filters.h"

namespace {

// Turns CARD and BKGD blocks into QKHyperCardCard records, decodes sounds, converts text and maps
// styles and icons. Both block kinds go through ReadBlock, which carries one position through the
// parts, the content records and finally the name and script, so each step depends on the one
// before it ending in the right place. Field offsets follow QKhypercard.format, which must be set
// beforehand. Ids met on the way raise the shared highest id. Texts stay in Mac Roman in these
// records; the convert functions are separate steps.
uint16_t U16(const uint8_t *p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t U32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The C string at offset, bounded by end; r_next is after its terminator (end when none).
std::string CString(const uint8_t *p, uint64_t end, uint64_t offset, uint64_t *r_next = nullptr) {
    // Reporting end here lets reads be chained: once one string runs out of data, the next starts
    // at end and is empty too.
    if (offset >= end) {
        if (r_next != nullptr)
            *r_next = end;
        return std::string();
    }
    const void *nul = memchr(p + offset, 0, size_t(end - offset));
    uint64_t stop = nul != nullptr ? uint64_t(static_cast<const uint8_t *>(nul) - p) : end;
    if (r_next != nullptr)
        *r_next = nul != nullptr ? stop + 1 : end;
    return std::string(reinterpret_cast<const char *>(p + offset), size_t(stop - offset));
}

// The fixed fields run from the size at 0 through the line height at 28, so the name starts at 30.
constexpr uint32_t kPartFixed = 30;

// Reads the fixed fields without checks: the caller must pass a size of at least kPartFixed that
// lies inside the block. The size also bounds both strings, so neither can run into the next part.
uint32_t ReadPart(const uint8_t *part, uint32_t size, QKHyperCardPart &r_part) {
    r_part.id = U16(part + 2);
    QKHyperCardSeeId(r_part.id);
    r_part.type = part[4];
    r_part.flags = part[5];
    // Coordinates are signed, so a part may start above or left of the card.
    r_part.top = int16_t(U16(part + 6));
    r_part.left = int16_t(U16(part + 8));
    r_part.bottom = int16_t(U16(part + 10));
    r_part.right = int16_t(U16(part + 12));
    r_part.flags2 = part[14];
    r_part.style = part[15];
    r_part.title_width = U16(part + 16);
    r_part.icon = U16(part + 18);
    r_part.align = U16(part + 20);
    r_part.font = U16(part + 22);
    r_part.size = U16(part + 24);
    r_part.text_style = U16(part + 26);
    r_part.line_height = U16(part + 28);
    uint64_t next = 0;
    r_part.name = CString(part, size, kPartFixed, &next);
    // One byte lies between the name's terminator and the script. For the name "OK" at 30, the
    // terminator is at 32, next is 33 and the script starts at 34. If the name had no terminator,
    // next + 1 is past the size and the script is empty.
    r_part.script = CString(part, size, next + 1);
    return kQKHyperCardOk;
}

// Reads count records from pos and leaves pos after the last one, where the block's name begins.
// pos must not exceed size on entry. Format 1 stores an id and a C string; format 2 stores an id,
// a length and a body that may carry style runs.
uint32_t ReadContents(const uint8_t *block, uint64_t size, uint64_t &pos, uint32_t count, uint32_t card_id,
                      std::vector<QKHyperCardContent> &r_contents) {
    bool v1 = QKhypercard.format == 1;
    for (uint32_t k = 0; k < count; k++) {
        // The smallest record is an id with a lone terminator in format 1, and an id with a length
        // in format 2.
        if (size - pos < (v1 ? 3 : 4))
            return kQKHyperCardRefused;
        QKHyperCardContent content;
        content.part_id = U16(block + pos);
        content.card_id = card_id;
        if (v1) {
            const void *nul = memchr(block + pos + 2, 0, size_t(size - pos - 2));
            if (nul == nullptr)
                return kQKHyperCardRefused;
            uint64_t stop = uint64_t(static_cast<const uint8_t *>(nul) - block);
            content.text.assign(reinterpret_cast<const char *>(block + pos + 2), size_t(stop - pos - 2));
            pos = stop + 1;
        } else {
            uint64_t length = U16(block + pos + 2);
            uint64_t record = 4 + length;
            if (record > size - pos)
                return kQKHyperCardRefused;
            const uint8_t *body = block + pos + 4;
            // A set top bit in the first byte marks styled text. The low 15 bits of the first two
            // bytes give the size of the style data, those two bytes included: 80 0A means 10
            // bytes, so (10 - 2) / 4 = 2 runs, and the text starts at body + 10.
            if (length > 0 && body[0] >= 0x80) {
                if (length < 2)
                    return kQKHyperCardRefused;
                uint64_t styles = U16(body) & 0x7FFF;
                if (styles < 2 || styles > length)
                    return kQKHyperCardRefused;
                for (uint64_t r = 0; r < (styles - 2) / 4; r++)
                    content.runs.push_back({U16(body + 2 + r * 4), U16(body + 4 + r * 4)});
                content.text.assign(reinterpret_cast<const char *>(body + styles), size_t(length - styles));
            } else if (length > 0) {
                // Unstyled text has a single lead byte, which is not part of the text.
                content.text.assign(reinterpret_cast<const char *>(body + 1), size_t(length - 1));
            }
            // Stored texts may end with their terminator.
            if (!content.text.empty() && content.text.back() == 0)
                content.text.pop_back();
            // Records are padded to an even size: a length of 5 makes a record of 9 and a step of
            // 10. The last record may lack its padding byte, so pos is held at size; beyond it,
            // size - pos would wrap and pass the next check.
            pos += (record + 1) & ~uint64_t(1);
            if (pos > size)
                pos = size;
        }
        r_contents.push_back(std::move(content));
    }
    return kQKHyperCardOk;
}

uint32_t ReadBlock(QKHyperCardImport &, const uint8_t *block, uint32_t size, bool background, QKHyperCardCard &r_card) {
    bool v1 = QKhypercard.format == 1;
    // This is also the length of the fixed header. One check against it covers all the header
    // fields read below, in either format.
    uint32_t parts_at = background ? (v1 ? 46 : 50) : (v1 ? 50 : 54);
    if (size < parts_at)
        return kQKHyperCardRefused;
    // Clears whatever the caller's record held, since parts and contents are appended.
    r_card = QKHyperCardCard();
    r_card.background = background;
    r_card.id = U32(block + 8);
    // Every id read has to be reported, or QKHyperCardNewId could give out one that the file
    // already uses.
    QKHyperCardSeeId(r_card.id);
    r_card.bitmap_id = U32(block + (v1 ? 12 : 16));
    QKHyperCardSeeId(r_card.bitmap_id);
    r_card.flags = block[v1 ? 18 : 20];
    uint32_t parts = 0, contents = 0;
    if (background) {
        parts = U16(block + (v1 ? 32 : 36));
        contents = U16(block + (v1 ? 40 : 44));
    } else {
        r_card.background_id = U32(block + (v1 ? 32 : 36));
        QKHyperCardSeeId(r_card.background_id);
        parts = U16(block + (v1 ? 36 : 40));
        contents = U16(block + (v1 ? 44 : 48));
    }
    uint64_t pos = parts_at;
    for (uint32_t k = 0; k < parts; k++) {
        if (size - pos < kPartFixed)
            return kQKHyperCardRefused;
        // The low bit is dropped to keep parts on even offsets: a stored size of 35 counts as 34.
        uint32_t part_size = U16(block + pos) & ~1u;
        // A part must hold its fixed fields and lie inside the block: the walk always advances.
        if (part_size < kPartFixed || part_size > size - pos)
            return kQKHyperCardRefused;
        QKHyperCardPart part;
        ReadPart(block + pos, part_size, part);
        pos += part_size;
        // Other types are logged and left out, but pos has already moved past them and ReadPart
        // has counted their id.
        if (part.type == 1 || part.type == 2)
            r_card.parts.push_back(std::move(part));
        else if (background)
            QKHyperCardLog("Error: bad object type %x", part.type);
        else
            QKHyperCardLog("Error: Unknown object type %x", part.type);
    }
    // Zero as the card id marks a background's content as shared.
    if (ReadContents(block, size, pos, contents, background ? 0 : r_card.id, r_card.contents) != kQKHyperCardOk)
        return kQKHyperCardRefused;
    uint64_t next = 0;
    // Both strings may be missing at the end of a block; they are then empty and the block is
    // still accepted.
    r_card.name = CString(block, size, pos, &next);
    r_card.script = CString(block, size, next);
    return kQKHyperCardOk;
}

} // namespace

uint32_t QKHyperCardReadCardBlock(QKHyperCardImport &state, const uint8_t *block, uint32_t size, QKHyperCardCard &r_card) {
    return ReadBlock(state, block, size, false, r_card);
}

uint32_t QKHyperCardReadBackgroundBlock(QKHyperCardImport &state, const uint8_t *block, uint32_t size,
                                        QKHyperCardCard &r_card) {
    return ReadBlock(state, block, size, true, r_card);
}

// Carriage returns, the Mac line ends, become newlines; other bytes go through the table. The
// length does not change, so offsets into the text stay valid.
std::string QKHyperCardConvertText(const std::string &mac_roman) {
    std::string out;
    out.reserve(mac_roman.size());
    for (char c : mac_roman)
        out += c == '\r' ? '\n' : char(QKMacRomanToNativeTable[uint8_t(c)]);
    return out;
}

// Like QKHyperCardConvertText, but the Mac Roman signs for not equal, at most, at least and the
// not sign become ASCII. Three of them grow to two characters, so offsets into the source do not
// hold for the result. The replacement is made everywhere, quoted strings included.
std::string QKHyperCardConvertScript(const std::string &mac_roman) {
    std::string out;
    out.reserve(mac_roman.size());
    for (char c : mac_roman) {
        switch (uint8_t(c)) {
        case '\r': out += '\n'; break;
        case 0xAD: out += "<>"; break;
        case 0xB2: out += "<="; break;
        case 0xB3: out += ">="; break;
        case 0xC2: out += '\\'; break;
        default: out += char(QKMacRomanToNativeTable[uint8_t(c)]); break;
        }
    }
    return out;
}

// Writes to the record only after the last check, so a refused sound leaves it unchanged. The id
// and name are the caller's to set.
uint32_t QKHyperCardReadSound(QKHyperCardSound &record, const uint8_t *data, uint32_t count) {
    if (count < 20)
        return kQKHyperCardRefused;
    uint16_t format = U16(data);
    uint64_t header = 0, samples_at = 0;
    if (format == 1) {
        header = 20;
        // Both formats take samples to begin right after a 22-byte sound header. In format 1 that
        // header is read at 20; in format 2 its offset comes from the command, so 14 puts the
        // samples at 36.
        samples_at = uint64_t(U16(data + 18)) + 22;
    } else if (format == 2) {
        header = U16(data + 12);
        samples_at = header + 22;
    } else {
        return kQKHyperCardRefused;
    }
    if (header + 22 > count)
        return kQKHyperCardRefused;
    const uint8_t *h = data + header;
    if (h[20] != 0)
        return kQKHyperCardRefused; // compressed samples: dropped silently
    uint64_t frames = U32(h + 4);
    // Testing samples_at first keeps the subtraction from wrapping.
    if (samples_at > count || frames > count - samples_at)
        return kQKHyperCardRefused;
    // Only the whole part of the 16.16 rate is used. It is then scaled by semitones from base note
    // 60: 22254 stays as it is at 60 and falls to about 11127 at 72, an octave higher.
    double rate = U16(h + 8) / pow(1.05946309434, int(h[21]) - 60);
    // Converting a double outside the target's range is undefined in C++, hence the test.
    record.rate = rate >= 0 && rate < 4294967295.0 ? uint32_t(rate) : 0;
    record.samples.resize(size_t(frames));
    for (uint64_t i = 0; i < frames; i++)
        record.samples[size_t(i)] = int8_t(int(data[samples_at + i]) - 128);
    return kQKHyperCardOk;
}

// The results are set to defaults first, so an unknown style id gives an empty font name and a
// size of 0xFFFF. The first style with the id decides; among fonts sharing an id, the last one
// does.
void QKHyperCardFindStyle(const QKHyperCardImport &state, uint16_t style_id, std::string &r_font, uint16_t &r_size,
                          uint32_t &r_style) {
    r_font.clear();
    r_size = 0xFFFF;
    r_style = QKHyperCardConvertTextStyle(0xFFFF);
    for (const QKHyperCardStyle &style : state.styles) {
        if (style.id != style_id)
            continue;
        // 0xFFFF means the style names no font, so r_font stays empty.
        if (style.font != 0xFFFF)
            for (const QKHyperCardFont &font : state.fonts)
                if (font.id == style.font)
                    r_font = QKHyperCardConvertText(font.name);
        r_size = style.size;
        r_style = QKHyperCardConvertTextStyle(style.text_style);
        return;
    }
}

namespace {
// One engine icon with the stack icon ids it stands in for. The initializer_list does not own its
// elements; they last here because the table is a static object initialized in place.
struct IconMapping {
    uint16_t engine;
    std::initializer_list<uint16_t> ids;
};
const IconMapping kIconTable[] = {
    {304, {3071}}, {319, {5472, 21449, 24317, 30557}}, {320, {902, 1014, 6043, 8347, 9301, 15420}},
    {321, {1013, 6044, 8348, 16560, 26425, 27009}}, {322, {766, 24830, 26865, 29903}}, {324, {2335, 2730, 3584, 6724}},
    {325, {4895, 16692, 29019, 32488}}, {328, {1015}},
    {330, {3333, 11216, 11714, 13149, 16321, 17169, 17264, 23078, 24694, 25002, 26635, 29589, 32462}}, {331, {2}},
    {335, {1007}}, {336, {1008}}, {337, {4432, 15972}}, {338, {4263, 8961, 12722, 21209, 22855}},
    {339, {18814, 24753, 49056}}, {341, {24081}}, {342, {1004, 12195}}, {343, {1005, 31885}},
    {344, {1000, 1001, 21711, 32670}}, {345, {3430, 17481}}, {346, {11645}}, {348, {10181, 20186, 49124}},
    {349, {59457}}, {350, {15993, 20098, 22978, 27328}}, {351, {1011}}, {352, {8323, 10935, 11045, 13744, 13745, 20689}},
    {353, {2181, 21700, 21847}}, {354, {1009}}, {356, {17214, 27056}}, {357, {16735}}, {358, {7012, 18222, 18223}},
    {359, {1006, 1019}}, {360, {28022, 28023, 28024}}, {361, {1020, 2002, 2507, 8980, 12411, 19638, 21060, 31685}},
    {362, {19678}}, {363, {2478}}, {364, {14767}}, {365, {26020}}, {366, {15279}},
    {367, {8349, 8964, 17779, 19381, 23718, 28810}}, {368, {8350, 8419, 8979, 9104, 22308, 23717, 27969, 28811}},
    {369, {17357, 20965}}, {370, {1018, 9761, 27774}}, {371, {21437}}, {372, {2101}}, {373, {2102}}, {374, {2103}},
    {375, {2104}}, {376, {2105}}, {377, {2106}}, {378, {8538, 29654}}, {379, {1002, 1003, 26884}}, {380, {17343}},
    {383, {25309}}, {384, {6560}}, {385, {3358}}, {386, {49012, 49014}}, {387, {1017, 17838, 17890, 17937, 20696}},
    {388, {10610, 17896, 23613}}, {389, {6491, 18607}}, {390, {49049}}, {391, {49048}}, {392, {49047}}, {393, {49046}},
    {394, {26665, 49044, 49045, 59013}}, {395, {290, 7142, 16344}}, {396, {1012, 2162, 6720, 7417, 14953, 29114}},
    {601, {1016, 3835, 6464, 9120}}, {602, {6179, 19162, 29484, 32650}}, {604, {1}}, {605, {6544, 65535}},
    {606, {11260}}, {805, {21573}}, {806, {21574}}, {807, {21575}}, {808, {21576}},
};
} // namespace

// An icon imported with the stack keeps its id and wins over the table, so state.icons must be
// filled before this is called. Otherwise the first row listing the id decides: 1000 gives 344,
// and an id in no row gives 330. Zero, meaning no icon, stays zero.
uint16_t QKHyperCardMapIcon(const QKHyperCardImport &state, uint16_t id) {
    if (id == 0)
        return 0;
    for (const QKHyperCardBitmap &icon : state.icons)
        if (icon.id == id)
            return id;
    for (const IconMapping &mapping : kIconTable)
        for (uint16_t hc : mapping.ids)
            if (hc == id)
                return mapping.engine;
    return 330;
}
