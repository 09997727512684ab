// Filtered comparison, search and hashing of 1 KiB texts, native and UTF-16, against ICU and
// plain loops doing the same work on the same data:
//   compare  option 3 (simple folding): ICU u_strCaseCompare (full folding, the same result
//            on this text); option 2 (folding and NFC): ICU unorm_compare ignoring case;
//            native texts: the native lower-case table, byte by byte;
//   find     fold the text and needle (u_strFoldCase; NFC for option 2), then
//            u_strFindFirst; native: a table-lowered copy, then std::string::find;
//   hash     the engine's FNV-1a over the same filtered code points, written plainly and
//            checked to give the engine's value.
//
//   build/bench/bench/bench_unicode [--benchmark_filter=...]
#include "bench/bench_support.h"

#include "foundation/string.h"
#include "foundation/unicode/unicode.h"
#include "foundation/unicode_compare.h"
#include "foundation/value.h"

#include <unicode/uchar.h>
#include <unicode/unorm.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <string>

namespace {

// Counts UTF-16 units in the wide text and bytes in the native one, which have equal lengths here.
// The scratch buffers of ICUFind and HashUTF16 are sized from it, so they grow along with the
// text.
constexpr size_t kTextSize = 1024;

// Mixed-case Latin-1 prose: the common case of the engine's text.
struct Texts {
    // The same content in two forms. upper equals text once case is ignored, so a caseless
    // comparison of the two finds no early difference and has to run to the end.
    std::u16string text, upper, needle;
    std::string native_text, native_upper, native_needle;

    // The order matters: the text gets its final length and ending first, and the upper-case and
    // native copies are derived from it afterwards, so all of them agree.
    Texts() {
        const std::u16string words[] = {
            u"The",       u"quick", u"caf\u00E9", u"na\u00EFve",       u"fox", u"jumps", u"over",
            u"\u00C9LAN", u"lazy",  u"dogs",      u"r\u00E9sum\u00E9", u"and"};
        // The remainder must match the number of entries in words, which is twelve.
        for (size_t i = 0; text.size() < kTextSize; i++) {
            text += words[i % 12];
            text += u' ';
        }
        // The loop can overshoot by part of a word. Cutting to exactly 1024 units makes the
        // position of the needle fixed: the replaced tail starts at 1016 with a blank, so "zebras"
        // starts at 1017.
        text.resize(kTextSize);
        // The needle sits at the very end, so a search walks the whole text.
        text.replace(kTextSize - 8, 8, u" zebras!");
        // u_toupper maps one code point to one code point, so upper keeps the length of text. For
        // these words the capitals are also Latin-1, which the narrowing below relies on.
        for (char16_t c : text)
            upper += static_cast<char16_t>(u_toupper(c));
        // In capitals, while the text has it in small letters, so an exact search would not find
        // it.
        needle = u"ZEBRAS";
        auto narrow = [](const std::u16string &s) { return std::string(s.begin(), s.end()); }; // all Latin-1
        native_text = narrow(text);
        native_upper = narrow(upper);
        native_needle = narrow(needle);
    }
};

const Texts &Data() {
    // Built on first use and then shared by all rows as constant data, so rows can run in any
    // order or be filtered out without changing what the others measure.
    static const Texts texts;
    return texts;
}

// The engine takes 32-bit lengths: units for a wide string, bytes for a native one.
uint32_t Size(const std::u16string &s) { return static_cast<uint32_t>(s.size()); }
uint32_t Size(const std::string &s) { return static_cast<uint32_t>(s.size()); }

// --- caseless comparison of the text with its upper-case copy --------------------------------

int32_t EngineCompare(const Texts &d, bool native, QKStringOptions options) {
    // The flag after each length tells the engine which form that operand has. Both operands have
    // the same form here; CompareMixed calls the engine directly for the mixed case.
    if (native)
        return QKUnicodeCompare(d.native_text.data(), Size(d.native_text), true, d.native_upper.data(),
                                Size(d.native_upper), true, options);
    return QKUnicodeCompare(d.text.data(), Size(d.text), false, d.upper.data(), Size(d.upper), false, options);
}

// The two texts match under folding, so each side reads all 1024 units and neither gains from an
// early exit.
void CompareUTF16Folded(benchmark::State &state) {
    const Texts &d = Data();
    QKBenchPair(state, {"caseless compare, option 3 (fold), UTF-16", "ICU u_strCaseCompare"},
                QK_BENCH_SIDE(EngineCompare(d, false, kQKStringOptionFolded)), [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++) {
                        // ICU functions return at once when the status they are given already
                        // holds an error. A fresh status for each call keeps one failure from
                        // turning later calls into empty ones.
                        UErrorCode status = U_ZERO_ERROR;
                        benchmark::DoNotOptimize(u_strCaseCompare(d.text.data(), int32_t(d.text.size()), d.upper.data(),
                                                                  int32_t(d.upper.size()), U_FOLD_CASE_DEFAULT,
                                                                  &status));
                    }
                });
}
QK_BENCH_ROW(CompareUTF16Folded, "Compare_UTF16_Folded/icu");

// Latin-1 text is already in NFC, so normalisation changes nothing in the result. The row shows
// what it costs to honour the option on ordinary text.
void CompareUTF16Caseless(benchmark::State &state) {
    const Texts &d = Data();
    QKBenchPair(state, {"caseless compare, option 2 (fold, NFC), UTF-16", "ICU unorm_compare, ignoring case"},
                QK_BENCH_SIDE(EngineCompare(d, false, kQKStringOptionCaseless)), [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++) {
                        UErrorCode status = U_ZERO_ERROR;
                        benchmark::DoNotOptimize(unorm_compare(d.text.data(), int32_t(d.text.size()), d.upper.data(),
                                                               int32_t(d.upper.size()), U_COMPARE_IGNORE_CASE,
                                                               &status));
                    }
                });
}
QK_BENCH_ROW(CompareUTF16Caseless, "Compare_UTF16_Caseless/icu");

// Gives the sign of the first difference between lowered bytes. If one string is the start of the
// other, the shorter sorts first: "a" against "ab" leaves the loop without a difference and
// returns -1.
int CompareLowered(const std::string &a, const std::string &b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++) {
        // The cast to uint8_t is needed because char may be signed: the byte 0xE9 would otherwise
        // be a negative index into the table.
        int x = kQKNativeLowercaseTable[uint8_t(a[i])], y = kQKNativeLowercaseTable[uint8_t(b[i])];
        if (x != y)
            return x - y;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The engine is measured against the least work the task allows, one table lookup per byte on each
// side.
void CompareNativeFolded(benchmark::State &state) {
    const Texts &d = Data();
    QKBenchPair(state, {"caseless compare, option 3, native", "native lower-case table loop"},
                QK_BENCH_SIDE(EngineCompare(d, true, kQKStringOptionFolded)),
                QK_BENCH_SIDE(CompareLowered(d.native_text, d.native_upper)));
}
QK_BENCH_ROW(CompareNativeFolded, "Compare_Native_Folded/table_loop");

// The baseline is the same loop as for option 3, so a gap between the two rows comes from how the
// engine treats the options.
void CompareNativeCaseless(benchmark::State &state) {
    const Texts &d = Data();
    QKBenchPair(state,
                {"caseless compare, option 2, native (native text is not normalised)", "native lower-case table loop"},
                QK_BENCH_SIDE(EngineCompare(d, true, kQKStringOptionCaseless)),
                QK_BENCH_SIDE(CompareLowered(d.native_text, d.native_upper)));
}
QK_BENCH_ROW(CompareNativeCaseless, "Compare_Native_Caseless/table_loop");

// Native text against UTF-16 text: the mixed case of the string operations. ICU has no
// native form: the native text is widened (Latin-1), then compared.
void CompareMixed(benchmark::State &state) {
    const Texts &d = Data();
    // Allocated once outside the timed code and overwritten on each run. The baseline pays for
    // widening the text, not for memory.
    std::u16string wide(d.native_text.size(), u'\0');
    QKBenchPair(
        state,
        {"caseless compare, option 3, native against UTF-16", "widen the native text, then ICU u_strCaseCompare"},
        QK_BENCH_SIDE(QKUnicodeCompare(d.native_text.data(), Size(d.native_text), true, d.upper.data(), Size(d.upper),
                                       false, kQKStringOptionFolded)),
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // Going through uint8_t makes the byte 0xE9 the unit 0x00E9. Sign extension would
                // give 0xFFE9, and the texts would no longer match.
                for (size_t i = 0; i < d.native_text.size(); i++)
                    wide[i] = char16_t(uint8_t(d.native_text[i]));
                UErrorCode status = U_ZERO_ERROR;
                benchmark::DoNotOptimize(u_strCaseCompare(wide.data(), int32_t(wide.size()), d.upper.data(),
                                                          int32_t(d.upper.size()), U_FOLD_CASE_DEFAULT, &status));
            }
        });
}
QK_BENCH_ROW(CompareMixed, "Compare_Mixed_Folded/icu");

// --- caseless search for a needle at the end of the text -----------------------------------

bool EngineFind(const Texts &d, bool native, QKStringOptions options) {
    // The engine reports where it found the needle through this range. The row needs only the yes
    // or no, which the benchmark keeps as the result.
    QKStringRange range;
    if (native)
        return QKUnicodeFind(d.native_text.data(), Size(d.native_text), true, d.native_needle.data(),
                             Size(d.native_needle), true, options, range);
    return QKUnicodeFind(d.text.data(), Size(d.text), false, d.needle.data(), Size(d.needle), false, options, range);
}

// ICU has no caseless search of its own: fold both (and put them in NFC), then search.
struct ICUFind {
    // Refers to the shared texts and does not copy them, so the object must not outlive them. Data
    // returns a static object, which meets that.
    const Texts &d;
    bool nfc;
    // Full case folding can lengthen a text, as when one sharp s becomes two letters, so the
    // buffers have twice the text's length. If that were too small, ICU would report it through
    // the status and the search would give null.
    UChar text[2 * kTextSize], needle[64], normal_text[2 * kTextSize], normal_needle[64];
    // The folding is repeated on each call, because a caller with plain ICU would pay for it on
    // each search. The pointer returned points into this object's own buffers and holds until the
    // next call overwrites them.
    const UChar *operator()() {
        UErrorCode status = U_ZERO_ERROR;
        int32_t n =
            u_strFoldCase(text, 2 * kTextSize, d.text.data(), int32_t(d.text.size()), U_FOLD_CASE_DEFAULT, &status);
        int32_t m = u_strFoldCase(needle, 64, d.needle.data(), int32_t(d.needle.size()), U_FOLD_CASE_DEFAULT, &status);
        const UChar *t = text, *s = needle;
        // Normalisation follows folding and reads its output. unorm2_normalize may not write over
        // its source, hence the second pair of buffers; t and s then move to them, and n and m
        // take the new lengths.
        if (nfc) {
            // ICU owns this shared instance, so it is not closed here.
            const UNormalizer2 *normalizer = unorm2_getNFCInstance(&status);
            n = unorm2_normalize(normalizer, text, n, normal_text, 2 * kTextSize, &status);
            m = unorm2_normalize(normalizer, needle, m, normal_needle, 64, &status);
            t = normal_text;
            s = normal_needle;
        }
        // One check is enough for all the calls above: once one fails, the later ones do nothing
        // and leave the error in place.
        return U_SUCCESS(status) ? u_strFindFirst(t, n, s, m) : nullptr;
    }
};

void FindUTF16Folded(benchmark::State &state) {
    const Texts &d = Data();
    // The empty braces clear the four buffers once, before timing starts. The second value leaves
    // normalisation out, as option 3 only folds.
    ICUFind icu{d, false, {}, {}, {}, {}};
    QKBenchPair(state, {"caseless find, option 3 (fold), UTF-16", "ICU u_strFoldCase of both, then u_strFindFirst"},
                QK_BENCH_SIDE(EngineFind(d, false, kQKStringOptionFolded)), QK_BENCH_SIDE(icu()));
}
QK_BENCH_ROW(FindUTF16Folded, "Find_UTF16_Folded/icu");

void FindUTF16Caseless(benchmark::State &state) {
    const Texts &d = Data();
    // Here the second value is true, so both folded strings also go through NFC before the search.
    ICUFind icu{d, true, {}, {}, {}, {}};
    QKBenchPair(
        state,
        {"caseless find, option 2 (fold, NFC), UTF-16", "ICU u_strFoldCase and NFC of both, then u_strFindFirst"},
        QK_BENCH_SIDE(EngineFind(d, false, kQKStringOptionCaseless)), QK_BENCH_SIDE(icu()));
}
QK_BENCH_ROW(FindUTF16Caseless, "Find_UTF16_Caseless/icu");

// The strings are members so that their storage lasts from call to call. After the first call,
// resizing to the same length allocates nothing.
struct TableFind {
    const Texts &d;
    std::string text, needle;
    size_t operator()() {
        text.resize(d.native_text.size());
        needle.resize(d.native_needle.size());
        // Both strings go through the same table, so bytes that differ only in case become equal
        // and the exact search of std::string is enough.
        for (size_t i = 0; i < text.size(); i++)
            text[i] = char(kQKNativeLowercaseTable[uint8_t(d.native_text[i])]);
        for (size_t i = 0; i < needle.size(); i++)
            needle[i] = char(kQKNativeLowercaseTable[uint8_t(d.native_needle[i])]);
        // The position in the lowered copy is also the position in the text, as one byte gives one
        // byte: 1017 for this needle.
        return text.find(needle);
    }
};

// The needle sits at the end, so both sides go through nearly the whole text before they can
// succeed.
void FindNativeFolded(benchmark::State &state) {
    const Texts &d = Data();
    TableFind baseline{d, {}, {}};
    QKBenchPair(state, {"caseless find, option 3, native", "table-lowered copies, then std::string::find"},
                QK_BENCH_SIDE(EngineFind(d, true, kQKStringOptionFolded)), QK_BENCH_SIDE(baseline()));
}
QK_BENCH_ROW(FindNativeFolded, "Find_Native_Folded/table_find");

// Uses the same table baseline as the option 3 row, because option 2 asks for no normalisation of
// native text.
void FindNativeCaseless(benchmark::State &state) {
    const Texts &d = Data();
    TableFind baseline{d, {}, {}};
    QKBenchPair(state, {"caseless find, option 2, native", "table-lowered copies, then std::string::find"},
                QK_BENCH_SIDE(EngineFind(d, true, kQKStringOptionCaseless)), QK_BENCH_SIDE(baseline()));
}
QK_BENCH_ROW(FindNativeCaseless, "Find_Native_Caseless/table_find");

// --- hashing ------------------------------------------------------------------------------

// The text folded unit by unit (u_foldCase: simple folding, as the engine) into a buffer,
// for option 2 put in NFC by ICU, then hashed.
uint32_t PlainHash(const std::u16string &source, QKStringOptions options, UChar *folded, UChar *normal) {
    // The caller supplies the buffers: folded must hold at least as many units as the source, and
    // normal twice kTextSize, the capacity passed to ICU below.
    int32_t n = int32_t(source.size());
    const UChar *units = source.data();
    // Exact hashing reads the source directly and touches neither buffer.
    if (options == kQKStringOptionExact)
        return QKBenchPlainFNV(units, size_t(n));
    // Simple folding gives one code point for one, so the length stays n and a unit can be written
    // at the index it was read from: 0xC9 becomes 0xE9.
    for (int32_t i = 0; i < n; i++)
        folded[i] = UChar(u_foldCase(units[i], U_FOLD_CASE_DEFAULT));
    if (options == kQKStringOptionFolded)
        return QKBenchPlainFNV(folded, size_t(n));
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
    // The length is replaced by the normalised one, and the hash must cover that many units of the
    // new buffer.
    n = unorm2_normalize(nfc, folded, n, normal, 2 * int32_t(kTextSize), &status);
    // A failure in ICU gives 0, which the comparison in HashUTF16 would show as a mismatch unless
    // the engine's hash happened to be 0 as well.
    return U_SUCCESS(status) ? QKBenchPlainFNV(normal, size_t(n)) : 0;
}

void HashUTF16(benchmark::State &state, QKStringOptions options, QKBenchRowInfo info) {
    const Texts &d = Data();
    // Shared by the check and the timed runs, so the baseline does no allocation.
    UChar folded[kTextSize], normal[2 * kTextSize];
    // Checked once before timing. If the two values differ, the sides do not do the same work, and
    // the row is reported as an error instead of as a comparison.
    if (PlainHash(d.text, options, folded, normal) != QKUnicodeHash(d.text.data(), Size(d.text), options))
        state.SkipWithError("the baseline's hash differs from the engine's");
    QKBenchPair(state, info, QK_BENCH_SIDE(QKUnicodeHash(d.text.data(), Size(d.text), options)),
                QK_BENCH_SIDE(PlainHash(d.text, options, folded, normal)));
}

// The three UTF-16 hash rows differ only in the option and the labels, so they all pass through
// the check in HashUTF16.
void HashUTF16Exact(benchmark::State &state) {
    HashUTF16(state, kQKStringOptionExact, {"hash, UTF-16, option 0", "FNV-1a loop"});
}
QK_BENCH_ROW(HashUTF16Exact, "Hash_UTF16_Exact/plain");

void HashUTF16Folded(benchmark::State &state) {
    HashUTF16(state, kQKStringOptionFolded, {"hash, UTF-16, option 3 (fold)", "u_foldCase copy, FNV-1a loop"});
}
QK_BENCH_ROW(HashUTF16Folded, "Hash_UTF16_Folded/plain");

void HashUTF16Caseless(benchmark::State &state) {
    HashUTF16(state, kQKStringOptionCaseless,
              {"hash, UTF-16, option 2 (fold, NFC)", "u_foldCase copy, ICU NFC, FNV-1a loop"});
}
QK_BENCH_ROW(HashUTF16Caseless, "Hash_UTF16_Caseless/plain");

// Native text hashes byte by byte through the native tables (the string library's path).
// The text is Latin-1, whose bytes are their own code points; folding is the native table.
void HashNative(benchmark::State &state, QKStringOptions options, QKBenchRowInfo info) {
    const Texts &d = Data();
    // Only the folded option selects the table; any other option hashes the bytes as they are. The
    // two rows below pass exact and folded. A new option that changes the bytes needs its own case
    // here, or the check that follows reports a mismatch.
    const uint8_t *map = options == kQKStringOptionFolded ? kQKNativeLowercaseTable : nullptr;
    if (QKBenchPlainFNV(d.native_text.data(), d.native_text.size(), map) !=
        QKNativeCharsHash(d.native_text.data(), Size(d.native_text), options))
        state.SkipWithError("the baseline's hash differs from the engine's");
    QKBenchPair(state, info, QK_BENCH_SIDE(QKNativeCharsHash(d.native_text.data(), Size(d.native_text), options)),
                QK_BENCH_SIDE(QKBenchPlainFNV(d.native_text.data(), d.native_text.size(), map)));
}

void HashNativeExact(benchmark::State &state) {
    HashNative(state, kQKStringOptionExact, {"hash, native, option 0", "FNV-1a loop"});
}
QK_BENCH_ROW(HashNativeExact, "Hash_Native_Exact/plain");

void HashNativeFolded(benchmark::State &state) {
    HashNative(state, kQKStringOptionFolded, {"hash, native, option 3 (fold)", "lower-case table, FNV-1a loop"});
}
QK_BENCH_ROW(HashNativeFolded, "Hash_Native_Folded/plain");

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize); }
