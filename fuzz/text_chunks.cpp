// Text-chunk marking over arbitrary texts, chunk types, ranges, ordinals, flags and
// delimiters: one to four levels, as a chunk expression narrows them. After every level
// the range must lie inside its text (start <= end <= length); a level without padding or
// deletion widening must stay inside the level above (or be the empty range at 0); padding must grow the text by
// exactly what the range says was added; what a range marks must copy out. Counting the
// same text must agree with itself and skipping a word must stay in the text.
//
// Input: a flags byte (bit 0 UTF-16 text, bit 1 a line delimiter of its own, bit 2 an item
// delimiter of its own, bits 3-4 the levels less one), then six bytes a level (type,
// flags: bit 0 ordinal, bit 1 force, bit 2 whole; x and y as little-endian int16), then
// for each own delimiter a length byte (0-3) and that many units, then the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/text_chunks.h"
#include "util/random_sort.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
        abort();
    QKUtilityInitialize();
    return 0;
}

namespace {

struct Input {
    const uint8_t *bytes;
    size_t size;
    bool take(uint8_t &r_byte) {
        if (size == 0)
            return false;
        r_byte = *bytes++;
        size--;
        return true;
    }
    int16_t take16() {
        uint8_t lo = 0, hi = 0;
        take(lo);
        take(hi);
        return int16_t(uint16_t(lo | (hi << 8)));
    }
};

struct Level {
    QKChunkType type;
    bool ordinal, force, whole;
    int32_t x, y;
};

uint32_t Length(QKValueRef text) {
    return QKValueGetTypeCode(text) == kQKValueTypeCodeData ? QKDataGetByteCount(static_cast<QKDataRef>(text))
                                                            : QKStringGetLength(static_cast<QKStringRef>(text));
}

bool IsData(QKValueRef text) {
    return QKValueGetTypeCode(text) == kQKValueTypeCodeData;
}

// A delimiter of 0-3 units from the input (UTF-16 when unicode).
QKStringRef TakeDelimiter(Input &in, bool unicode) {
    uint8_t n = 0;
    in.take(n);
    char16_t units[3];
    uint32_t count = 0;
    for (uint32_t i = 0; i < n % 4u; i++) {
        uint8_t lo = 0, hi = 0;
        in.take(lo);
        if (unicode)
            in.take(hi);
        units[count++] = char16_t(lo | (hi << 8));
    }
    QKStringRef s = nullptr;
    CHECK(QKStringCreateWithChars(units, count, s));
    return s;
}

// Ordinals: mostly the accepted codes, sometimes anything (error 810).
int32_t Ordinal(int16_t x) {
    static const int32_t codes[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25};
    uint16_t u = uint16_t(x);
    return u % 32 != 0 ? codes[u % (sizeof codes / sizeof codes[0])] : int32_t(x);
}

void MarkLevel(QKExecutionContext &ctx, const Level &l, bool further, QKTextChunkRange &range) {
    QKValueRef before_text = range.text;
    uint32_t before_length = Length(range.text), before_start = range.start, before_end = range.end;
    int32_t before_added = range.added;
    bool was_data = IsData(range.text);
    if (l.ordinal)
        QKTextChunkMarkByOrdinal(ctx, l.type, Ordinal(int16_t(l.x)), l.force, l.whole, further, range);
    else
        QKTextChunkMarkByRange(ctx, l.type, l.x, l.y, l.force, l.whole, further, range);
    uint32_t length = Length(range.text);
    CHECK(range.start <= range.end && range.end <= length);
    if (IsData(range.text) != was_data || QKExecutionStatusIsFailure(ctx.status))
        return; // a byte level converted the text, or the level failed (a bad ordinal)
    if (range.text == before_text) {
        CHECK(range.added == before_added);
        // (An empty x-to-y range of a level is offset 0 of the whole text, by design.)
        if (!l.whole && !(range.start == 0 && range.end == 0))
            CHECK(before_start <= range.start && range.end <= before_end);
    } else {
        // Only padding replaces the text, and by exactly what it added.
        CHECK(l.force);
        CHECK(int64_t(length) - int64_t(before_length) == int64_t(range.added) - int64_t(before_added));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    Input in{bytes, size};
    uint8_t flags = 0;
    if (!in.take(flags))
        return 0;
    bool unicode = (flags & 1) != 0;
    Level levels[4];
    uint32_t level_count = ((flags >> 3) & 3u) + 1;
    for (uint32_t i = 0; i < level_count; i++) {
        uint8_t type = 0, level_flags = 0;
        in.take(type);
        in.take(level_flags);
        levels[i].type = kQKChunkTypeLine + type % 11;
        levels[i].ordinal = (level_flags & 1) != 0;
        levels[i].force = (level_flags & 2) != 0;
        levels[i].whole = (level_flags & 4) != 0;
        levels[i].x = in.take16();
        levels[i].y = in.take16();
    }

    QKExecutionContext ctx;
    if (flags & 2) {
        QKValueRelease(ctx.lineDelimiter);
        ctx.lineDelimiter = TakeDelimiter(in, unicode);
    }
    if (flags & 4) {
        QKValueRelease(ctx.itemDelimiter);
        ctx.itemDelimiter = TakeDelimiter(in, unicode);
    }

    QKStringRef text = nullptr;
    if (unicode) {
        std::vector<char16_t> chars(in.size / 2 + 1);
        std::memcpy(chars.data(), in.bytes, in.size / 2 * 2);
        CHECK(QKStringCreateWithChars(chars.data(), uint32_t(in.size / 2), text));
    } else {
        CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(in.bytes), uint32_t(in.size), text));
    }

    // Counting: the whole text and a range over all of it agree, for every type.
    uint32_t length = QKStringGetLength(text);
    for (QKChunkType type = kQKChunkTypeLine; type <= kQKChunkTypeCodeunit; type++)
        CHECK(QKTextChunkCount(ctx, type, text, 0, length) == QKTextChunkCountAll(ctx, type, text));
    uint32_t position = levels[0].x > 0 ? uint32_t(levels[0].x) % (length + 1) : 0;
    QKTextChunkSkipWord(ctx, text, (flags & 32) != 0, position);
    CHECK(position <= length);

    QKTextChunkRange range{QKValueRetain(text), 0, length, 0};
    for (uint32_t i = 0; i < level_count && !QKExecutionStatusIsFailure(ctx.status); i++) {
        bool further = false;
        for (uint32_t j = i + 1; j < level_count; j++)
            further = further || levels[j].type != kQKChunkTypeToken;
        MarkLevel(ctx, levels[i], further, range);
    }
    if (IsData(range.text)) {
        QKDataRef out = nullptr;
        CHECK(QKTextChunkCopyBytes(ctx, static_cast<QKDataRef>(range.text), range.start, range.end, out));
        CHECK(QKDataGetByteCount(out) == range.end - range.start);
        QKValueRelease(out);
    } else {
        QKStringRef out = nullptr;
        CHECK(QKTextChunkCopyText(ctx, static_cast<QKStringRef>(range.text), range.start, range.end, out));
        CHECK(QKStringGetLength(out) == range.end - range.start);
        QKValueRelease(out);
    }
    QKValueRelease(range.text);
    QKValueRelease(text);
    return 0;
}
