// Filtered comparison, search, hash and wildcard matching over text filter chains.
#include "foundation/unicode_compare.h"

#include "foundation/string_internal.h"
#include "foundation/text_filter.h"
#include "foundation/unicode/unicode.h"
#include "foundation/value.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace {

// One text run: bytes or UTF-16 units.
struct QKTextRun {
    const void *chars;
    uint32_t count;
    bool native;

    // The run from unit offset i to the end (or of its first n units).
    QKTextRun From(uint32_t i) const {
        return {native ? static_cast<const void *>(static_cast<const char *>(chars) + i)
                       : static_cast<const void *>(static_cast<const char16_t *>(chars) + i),
                count - i, native};
    }
    QKTextRun First(uint32_t n) const { return {chars, n, native}; }

    uint32_t UnitAt(uint32_t i) const {
        return native ? static_cast<const uint8_t *>(chars)[i] : static_cast<const char16_t *>(chars)[i];
    }
    // The code point at a unit offset, as an exact source reads it.
    uint32_t CodepointAt(uint32_t i) const {
        if (native) {
            uint8_t byte = static_cast<const uint8_t *>(chars)[i];
            return (byte & 0xE0) == 0x80 ? QKUnicodeWindows1252HighToCodepoint(byte) : byte;
        }
        const char16_t *units = static_cast<const char16_t *>(chars);
        if (U16_IS_LEAD(units[i]) && i + 1 < count && U16_IS_TRAIL(units[i + 1]))
            return QKUnicodeSurrogatesToCodepointInternal(units[i], units[i + 1]);
        return units[i];
    }
};

// Owns a chain for the length of a scope.
class QKTextChain {
public:
    QKTextChain(const QKTextRun &run, QKStringOptions options, bool backwards)
        : m_filter(QKTextFilterCreate(run.chars, run.count,
                                      run.native ? kQKTextFilterKindNative : kQKTextFilterKindUTF16, options,
                                      backwards)) {}
    ~QKTextChain() { QKTextFilterDestroy(m_filter); }
    QKTextChain(const QKTextChain &) = delete;
    QKTextChain &operator=(const QKTextChain &) = delete;

    explicit operator bool() const { return m_filter != nullptr; }
    QKTextFilter *operator->() const { return m_filter; }
    QKTextFilter *get() const { return m_filter; }

private:
    QKTextFilter *m_filter;
};

uint32_t QKFold(uint32_t c) {
    if (c < 0x80)
        return c - 'A' < 26 ? c + 0x20 : c;
    return static_cast<uint32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}
bool QKOptionsFold(QKStringOptions options) {
    return options == kQKStringOptionCaseless || options == kQKStringOptionFolded;
}

// Walks two chains while their code points agree and reports each one's matched length.
void QKSharedPrefixOfChains(QKTextFilter *a, QKTextFilter *b, uint32_t &r_length, uint32_t &r_other_length) {
    if (a->HasData() && b->HasData() && a->GetCodepoint() == b->GetCodepoint()) {
        for (;;) {
            a->Mark();
            b->Mark();
            a->Advance();
            b->Advance();
            if (!a->HasData() || !b->HasData()) {
                // One more look lets a stage settle its position at the end of the text.
                a->GetCodepoint();
                b->GetCodepoint();
                break;
            }
            if (a->GetCodepoint() != b->GetCodepoint())
                break;
        }
    }
    a->Mark();
    b->Mark();
    r_length = a->GetMarkEnd() - 1;
    r_other_length = b->GetMarkEnd() - 1;
}

bool QKSharedAffix(const QKTextRun &text, const QKTextRun &other, QKStringOptions options, bool backwards,
                   uint32_t &r_length, uint32_t &r_other_length) {
    if (text.count == 0 || other.count == 0) {
        r_length = 0;
        r_other_length = 0;
        return true;
    }
    QKTextChain a(text, options, backwards), b(other, options, backwards);
    if (!a || !b)
        return false;
    QKSharedPrefixOfChains(a.get(), b.get(), r_length, r_other_length);
    return true;
}

// Whether all of the other text begins (backwards: ends) the text; an empty one always does.
bool QKHasAffix(const QKTextRun &text, const QKTextRun &other, QKStringOptions options, bool backwards) {
    if (other.count == 0)
        return true;
    uint32_t length, other_length;
    if (!QKSharedAffix(text, other, options, backwards, length, other_length))
        return false;
    return other_length == other.count;
}

// The first code point a chain gives (0xFFFFFFFF when it has none).
bool QKFirstFilteredCodepoint(const QKTextRun &run, QKStringOptions options, bool backwards, uint32_t &r_codepoint) {
    QKTextChain chain(run, options, backwards);
    if (!chain)
        return false;
    r_codepoint = chain->HasData() ? chain->GetCodepoint() : 0xFFFFFFFFu;
    return true;
}

// The first code point that a chain over the text from unit i would give, when it can be
// told without making one; false when only a chain can tell.
bool QKQuickFirstCodepoint(const QKTextRun &text, uint32_t i, QKStringOptions options, uint32_t &r_codepoint) {
    uint32_t c = text.CodepointAt(i);
    if (!text.native && (options == kQKStringOptionNormalized || options == kQKStringOptionCaseless)) {
        // A run that starts with a unit below U+0300 followed by another (or the end) is
        // its own NFC: nothing there composes or decomposes.
        if (text.UnitAt(i) >= 0x300 || (i + 1 < text.count && text.UnitAt(i + 1) >= 0x300))
            return false;
    }
    r_codepoint = QKOptionsFold(options) ? QKFold(c) : c;
    return true;
}

// Whether the whole needle is a shared prefix of the text; false also when memory runs out.
bool QKIsPrefixAt(const QKTextRun &text, const QKTextRun &needle, QKStringOptions options, uint32_t &r_length) {
    uint32_t length, needle_length;
    if (!QKSharedAffix(text, needle, options, false, length, needle_length))
        return false;
    r_length = length;
    return needle_length == needle.count;
}

// Exact unit comparison without allocation: the answer when no chain can be made.
int32_t QKCompareUnits(const QKTextRun &a, const QKTextRun &b) {
    uint32_t n = a.count < b.count ? a.count : b.count;
    for (uint32_t i = 0; i < n; i++) {
        int32_t d = static_cast<int32_t>(a.CodepointAt(i)) - static_cast<int32_t>(b.CodepointAt(i));
        if (d != 0)
            return d;
    }
    return a.count == b.count ? 0 : (a.count > b.count ? 1 : -1);
}

// The start of the first (backwards: last) occurrence of the whole needle, found from the
// filtered code points of the text that equal the needle's first (last) one.
bool QKIndexOf(const QKTextRun &text, const QKTextRun &needle, QKStringOptions options, bool backwards,
               uint32_t &r_offset) {
    if (text.count == 0 || needle.count == 0)
        return false;
    uint32_t first;
    if (!QKFirstFilteredCodepoint(needle, options, backwards, first))
        return false;
    QKTextChain chain(text, options, backwards);
    if (!chain)
        return false;
    while (chain->HasData()) {
        if (chain->GetCodepoint() == first) {
            chain->Mark();
            uint32_t mark_end = chain->GetMarkEnd();
            uint32_t length, needle_length;
            if (!backwards) {
                uint32_t offset = mark_end - 1;
                if (offset < text.count && QKIsPrefixAt(text.From(offset), needle, options, length)) {
                    r_offset = offset;
                    return true;
                }
            } else if (mark_end <= text.count) {
                // The candidate occurrence ends just after the unit at d.
                uint32_t d = text.count - mark_end;
                if (!QKSharedAffix(text.First(d + 1), needle, options, true, length, needle_length))
                    return false;
                if (needle_length == needle.count && length <= d + 1) {
                    r_offset = d + 1 - length;
                    return true;
                }
            }
        }
        chain->Advance();
    }
    return false;
}

// The unit offset of the first (backwards: last) filtered code point of UTF-16 text equal to
// the sought one.
bool QKIndexOfChar(const char16_t *units, uint32_t count, uint32_t codepoint, QKStringOptions options, bool backwards,
                   uint32_t &r_offset) {
    uint32_t sought = QKOptionsFold(options) ? QKFold(codepoint) : codepoint;
    QKTextChain chain({units, count, false}, options, backwards);
    if (!chain)
        return false;
    while (chain->HasData()) {
        if (chain->GetCodepoint() == sought) {
            chain->Mark();
            uint32_t mark_end = chain->GetMarkEnd();
            if (!backwards) {
                r_offset = mark_end - 1;
                return true;
            }
            if (mark_end > count)
                return false;
            uint32_t offset = count - mark_end;
            // Read backwards, a pair is met at its low unit: the character starts one unit
            // earlier.
            if (sought > 0xFFFF && offset > 0 && U16_IS_TRAIL(units[offset]) && U16_IS_LEAD(units[offset - 1]))
                offset -= 1;
            r_offset = offset;
            return true;
        }
        chain->Advance();
    }
    return false;
}

constexpr uint32_t kQKFNVOffset = 0x811C9DC5u;
constexpr uint32_t kQKFNVPrime = 16777619u;

uint32_t QKHashStep(uint32_t h, uint32_t c) {
    h = (h ^ (c & 0xFF)) * kQKFNVPrime;
    h = (h ^ ((c >> 8) & 0xFF)) * kQKFNVPrime;
    return h;
}

} // namespace

// The simple case folding of the code point of every native byte.
static const uint16_t *QKNativeFoldedCodepoints() {
    static const struct Table {
        uint16_t units[256];
        Table() {
            for (uint32_t b = 0; b < 256; b++)
                units[b] = static_cast<uint16_t>(u_foldCase(static_cast<UChar32>(kQKNativeToUnicodeTable[b]),
                                                            U_FOLD_CASE_DEFAULT));
        }
    } table;
    return table.units;
}

// Two native texts under a folding option: what the chains would give, from a table of the
// folded code points of the bytes (native text is never normalised).
static int32_t QKNativeCompareFolded(const QKTextRun &a, const QKTextRun &b) {
    const uint16_t *fold = QKNativeFoldedCodepoints();
    const uint8_t *x = static_cast<const uint8_t *>(a.chars), *y = static_cast<const uint8_t *>(b.chars);
    uint32_t n = a.count < b.count ? a.count : b.count;
    for (uint32_t i = 0; i < n; i++) {
        if (x[i] == y[i])
            continue;
        int32_t d = int32_t(fold[x[i]]) - int32_t(fold[y[i]]);
        if (d != 0)
            return d;
    }
    return a.count > n ? 1 : (b.count > n ? -1 : 0);
}

int32_t QKUnicodeCompare(const void *chars, uint32_t count, bool native, const void *other_chars,
                         uint32_t other_count, bool other_native, QKStringOptions options) {
    QKTextRun text{chars, count, native}, other{other_chars, other_count, other_native};
    if (native && other_native && (options == kQKStringOptionCaseless || options == kQKStringOptionFolded))
        return QKNativeCompareFolded(text, other);
    QKTextChain a(text, options, false), b(other, options, false);
    if (!a || !b)
        return QKCompareUnits(text, other);
    while (a->HasData() && b->HasData()) {
        uint32_t ca = a->GetCodepoint(), cb = b->GetCodepoint();
        if (ca != cb)
            return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
        a->Advance();
        b->Advance();
    }
    if (a->HasData())
        return 1;
    if (b->HasData())
        return -1;
    return 0;
}

bool QKUnicodeSharedPrefix(const void *chars, uint32_t count, bool native, const void *other_chars,
                           uint32_t other_count, bool other_native, QKStringOptions options, uint32_t &r_length,
                           uint32_t &r_other_length) {
    return QKSharedAffix({chars, count, native}, {other_chars, other_count, other_native}, options, false, r_length,
                         r_other_length);
}

bool QKUnicodeSharedSuffix(const void *chars, uint32_t count, bool native, const void *other_chars,
                           uint32_t other_count, bool other_native, QKStringOptions options, uint32_t &r_length,
                           uint32_t &r_other_length) {
    return QKSharedAffix({chars, count, native}, {other_chars, other_count, other_native}, options, true, r_length,
                         r_other_length);
}

bool QKUnicodeBeginsWith(const void *chars, uint32_t count, bool native, const void *prefix_chars,
                         uint32_t prefix_count, bool prefix_native, QKStringOptions options) {
    return QKHasAffix({chars, count, native}, {prefix_chars, prefix_count, prefix_native}, options, false);
}

bool QKUnicodeEndsWith(const void *chars, uint32_t count, bool native, const void *suffix_chars,
                       uint32_t suffix_count, bool suffix_native, QKStringOptions options) {
    return QKHasAffix({chars, count, native}, {suffix_chars, suffix_count, suffix_native}, options, true);
}

bool QKUnicodeFind(const void *chars, uint32_t count, bool native, const void *needle_chars,
                   uint32_t needle_count, bool needle_native, QKStringOptions options, QKStringRange &r_range) {
    if (count == 0 || needle_count == 0)
        return false;
    QKTextRun text{chars, count, native}, needle{needle_chars, needle_count, needle_native};
    uint32_t first;
    if (!QKFirstFilteredCodepoint(needle, options, false, first))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        // Most offsets are ruled out by their first code point without making a chain.
        uint32_t c;
        if (QKQuickFirstCodepoint(text, i, options, c) && c != first)
            continue;
        uint32_t length;
        if (QKIsPrefixAt(text.From(i), needle, options, length)) {
            r_range = {i, length};
            return true;
        }
    }
    return false;
}

bool QKUnicodeFirstIndexOf(const void *chars, uint32_t count, bool native, const void *needle_chars,
                           uint32_t needle_count, bool needle_native, QKStringOptions options,
                           uint32_t &r_offset) {
    return QKIndexOf({chars, count, native}, {needle_chars, needle_count, needle_native}, options, false, r_offset);
}

bool QKUnicodeContains(const void *chars, uint32_t count, bool native, const void *needle_chars,
                       uint32_t needle_count, bool needle_native, QKStringOptions options) {
    uint32_t offset;
    return QKUnicodeFirstIndexOf(chars, count, native, needle_chars, needle_count, needle_native, options, offset);
}

bool QKUnicodeLastIndexOf(const void *chars, uint32_t count, bool native, const void *needle_chars,
                          uint32_t needle_count, bool needle_native, QKStringOptions options,
                          uint32_t &r_offset) {
    return QKIndexOf({chars, count, native}, {needle_chars, needle_count, needle_native}, options, true, r_offset);
}

bool QKUnicodeFirstIndexOfChar(const char16_t *units, uint32_t count, uint32_t codepoint, QKStringOptions options,
                               uint32_t &r_offset) {
    return QKIndexOfChar(units, count, codepoint, options, false, r_offset);
}

bool QKUnicodeLastIndexOfChar(const char16_t *units, uint32_t count, uint32_t codepoint, QKStringOptions options,
                              uint32_t &r_offset) {
    return QKIndexOfChar(units, count, codepoint, options, true, r_offset);
}

uint32_t QKUnicodeHash(const char16_t *units, uint32_t count, QKStringOptions options) {
    uint32_t h = kQKFNVOffset;
    QKTextChain chain({units, count, false}, options, false);
    if (!chain) {
        // No memory for a chain: the exact units, so at least equal text hashes alike.
        for (uint32_t i = 0; i < count; i++)
            h = QKHashStep(h, units[i]);
        return h;
    }
    while (chain->HasData()) {
        h = QKHashStep(h, chain->GetCodepoint());
        chain->Advance();
    }
    return h;
}

// ---------------------------------------------------------------------------------------
// Wildcards. Both texts are first read through their chains into arrays of filtered code
// points; the match then runs over the arrays, trying the positions after a "*" from the
// shortest run on and returning to the latest "*" on a mismatch. That finds a match
// exactly when one exists, in time bounded by the product of the two lengths.

namespace {

struct QKCodepoints {
    uint32_t *items = nullptr;
    uint32_t count = 0;
    ~QKCodepoints() { QKMemoryDeallocate(items); }
};

bool QKCollectCodepoints(const QKTextRun &run, QKStringOptions options, QKCodepoints &r_codepoints) {
    QKTextChain chain(run, options, false);
    if (!chain)
        return false;
    // Normalisation may lengthen a run a little; the array grows when it must.
    uint32_t capacity = run.count + 16;
    if (!QKMemoryAllocate(static_cast<size_t>(capacity) * sizeof(uint32_t), r_codepoints.items))
        return false;
    while (chain->HasData()) {
        if (r_codepoints.count == capacity) {
            uint32_t *grown;
            if (capacity > UINT32_MAX / 2 / sizeof(uint32_t) ||
                !QKMemoryReallocateTyped(r_codepoints.items, static_cast<size_t>(capacity) * 2 * sizeof(uint32_t),
                                         grown))
                return false;
            r_codepoints.items = grown;
            capacity *= 2;
        }
        r_codepoints.items[r_codepoints.count++] = chain->GetCodepoint();
        chain->Advance();
    }
    return true;
}

// Matches one text code point against the pattern element at x_index (a "?", a bracket
// expression or a literal) and moves x_index past it; false on no match, or for a bracket
// expression that the pattern ends inside.
bool QKMatchOne(const QKCodepoints &pattern, uint32_t &x_index, uint32_t t) {
    const uint32_t *p = pattern.items;
    const uint32_t n = pattern.count;
    uint32_t i = x_index;
    if (p[i] == '?') {
        x_index = i + 1;
        return true;
    }
    if (p[i] != '[') {
        if (p[i] != t)
            return false;
        x_index = i + 1;
        return true;
    }

    i += 1;
    bool negated = i < n && p[i] == '!';
    if (negated)
        i += 1;
    bool matched = false, any = false;
    for (;;) {
        if (i >= n)
            return false;
        uint32_t c = p[i];
        // The set closes at the first "]" after a member, so a "]" first is a member.
        if (c == ']' && any) {
            i += 1;
            break;
        }
        if (i + 2 < n && p[i + 1] == '-' && p[i + 2] != ']') {
            if (c <= t && t <= p[i + 2])
                matched = true;
            i += 3;
        } else {
            if (c == t)
                matched = true;
            i += 1;
        }
        any = true;
    }
    if (matched == negated)
        return false;
    x_index = i;
    return true;
}

bool QKWildcardMatchCodepoints(const QKCodepoints &text, const QKCodepoints &pattern) {
    uint32_t ti = 0, pi = 0;
    bool have_star = false;
    uint32_t star_pi = 0, star_ti = 0;
    while (ti < text.count) {
        if (pi < pattern.count && pattern.items[pi] == '*') {
            while (pi < pattern.count && pattern.items[pi] == '*')
                pi += 1;
            if (pi == pattern.count)
                return true;
            have_star = true;
            star_pi = pi;
            star_ti = ti;
            continue;
        }
        uint32_t next = pi;
        if (pi < pattern.count && QKMatchOne(pattern, next, text.items[ti])) {
            ti += 1;
            pi = next;
            continue;
        }
        if (!have_star)
            return false;
        // Let the latest "*" take one more code point and try again after it.
        star_ti += 1;
        ti = star_ti;
        pi = star_pi;
    }
    while (pi < pattern.count && pattern.items[pi] == '*')
        pi += 1;
    return pi == pattern.count;
}

} // namespace

bool QKUnicodeWildcardMatch(const void *chars, uint32_t count, bool native, const void *pattern_chars,
                            uint32_t pattern_count, bool pattern_native, QKStringOptions options) {
    QKCodepoints text, pattern;
    if (!QKCollectCodepoints({chars, count, native}, options, text) ||
        !QKCollectCodepoints({pattern_chars, pattern_count, pattern_native}, options, pattern))
        return false;
    return QKWildcardMatchCodepoints(text, pattern);
}
