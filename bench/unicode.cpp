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

constexpr size_t kTextSize = 1024;

// Mixed-case Latin-1 prose: the common case of the engine's text.
struct Texts {
    std::u16string text, upper, needle;
    std::string native_text, native_upper, native_needle;

    Texts() {
        const std::u16string words[] = {u"The", u"quick", u"caf\u00E9", u"na\u00EFve", u"fox", u"jumps",
                                        u"over", u"\u00C9LAN", u"lazy", u"dogs", u"r\u00E9sum\u00E9", u"and"};
        for (size_t i = 0; text.size() < kTextSize; i++) {
            text += words[i % 12];
            text += u' ';
        }
        text.resize(kTextSize);
        // The needle sits at the very end, so a search walks the whole text.
        text.replace(kTextSize - 8, 8, u" zebras!");
        for (char16_t c : text)
            upper += static_cast<char16_t>(u_toupper(c));
        needle = u"ZEBRAS";
        auto narrow = [](const std::u16string &s) { return std::string(s.begin(), s.end()); }; // all Latin-1
        native_text = narrow(text);
        native_upper = narrow(upper);
        native_needle = narrow(needle);
    }
};

const Texts &Data() {
    static const Texts texts;
    return texts;
}

uint32_t Size(const std::u16string &s) { return static_cast<uint32_t>(s.size()); }
uint32_t Size(const std::string &s) { return static_cast<uint32_t>(s.size()); }

// Registers one benchmark under "<row>/<side>", with the option as its argument.
#define QK_ROW(function, name, option) BENCHMARK_CAPTURE(function, row, QKStringOptions(option))->Name(name)

// --- caseless comparison of the text with its upper-case copy --------------------------------

void Compare_UTF16_Engine(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(QKUnicodeCompare(d.text.data(), Size(d.text), false, d.upper.data(), Size(d.upper),
                                                  false, options));
    QKBenchRow(state, options == kQKStringOptionCaseless ? "caseless compare, option 2 (fold, NFC), UTF-16"
                                                         : "caseless compare, option 3 (fold), UTF-16");
}
QK_ROW(Compare_UTF16_Engine, "Compare_UTF16_Folded/engine", kQKStringOptionFolded);
QK_ROW(Compare_UTF16_Engine, "Compare_UTF16_Caseless/engine", kQKStringOptionCaseless);

void Compare_UTF16_ICUCaseCompare(benchmark::State &state, QKStringOptions) {
    const Texts &d = Data();
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(u_strCaseCompare(d.text.data(), int32_t(d.text.size()), d.upper.data(),
                                                  int32_t(d.upper.size()), U_FOLD_CASE_DEFAULT, &status));
    }
    QKBenchRow(state, "ICU u_strCaseCompare");
}
QK_ROW(Compare_UTF16_ICUCaseCompare, "Compare_UTF16_Folded/icu", 0);

void Compare_UTF16_ICUNormCompare(benchmark::State &state, QKStringOptions) {
    const Texts &d = Data();
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(unorm_compare(d.text.data(), int32_t(d.text.size()), d.upper.data(),
                                               int32_t(d.upper.size()), U_COMPARE_IGNORE_CASE, &status));
    }
    QKBenchRow(state, "ICU unorm_compare, ignoring case");
}
QK_ROW(Compare_UTF16_ICUNormCompare, "Compare_UTF16_Caseless/icu", 0);

void Compare_Native_Engine(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(QKUnicodeCompare(d.native_text.data(), Size(d.native_text), true,
                                                  d.native_upper.data(), Size(d.native_upper), true, options));
    QKBenchRow(state, options == kQKStringOptionCaseless
                          ? "caseless compare, option 2, native (native text is not normalised)"
                          : "caseless compare, option 3, native");
}
QK_ROW(Compare_Native_Engine, "Compare_Native_Folded/engine", kQKStringOptionFolded);
QK_ROW(Compare_Native_Engine, "Compare_Native_Caseless/engine", kQKStringOptionCaseless);

int CompareLowered(const std::string &a, const std::string &b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++) {
        int x = kQKNativeLowercaseTable[uint8_t(a[i])], y = kQKNativeLowercaseTable[uint8_t(b[i])];
        if (x != y)
            return x - y;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void Compare_Native_Table(benchmark::State &state, QKStringOptions) {
    const Texts &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareLowered(d.native_text, d.native_upper));
    QKBenchRow(state, "native lower-case table loop");
}
QK_ROW(Compare_Native_Table, "Compare_Native_Folded/table_loop", 0);
QK_ROW(Compare_Native_Table, "Compare_Native_Caseless/table_loop", 0);

// Native text against UTF-16 text: the mixed case of the string operations.
void Compare_Mixed_Engine(benchmark::State &state, QKStringOptions) {
    const Texts &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(QKUnicodeCompare(d.native_text.data(), Size(d.native_text), true, d.upper.data(),
                                                  Size(d.upper), false, kQKStringOptionFolded));
    QKBenchRow(state, "caseless compare, option 3, native against UTF-16");
}
QK_ROW(Compare_Mixed_Engine, "Compare_Mixed_Folded/engine", kQKStringOptionFolded);

// ICU has no native form: the native text widened (Latin-1), then compared.
void Compare_Mixed_ICU(benchmark::State &state, QKStringOptions) {
    const Texts &d = Data();
    std::u16string wide(d.native_text.size(), u'\0');
    for (auto _ : state) {
        for (size_t i = 0; i < d.native_text.size(); i++)
            wide[i] = char16_t(uint8_t(d.native_text[i]));
        UErrorCode status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(u_strCaseCompare(wide.data(), int32_t(wide.size()), d.upper.data(),
                                                  int32_t(d.upper.size()), U_FOLD_CASE_DEFAULT, &status));
    }
    QKBenchRow(state, "widen the native text, then ICU u_strCaseCompare");
}
QK_ROW(Compare_Mixed_ICU, "Compare_Mixed_Folded/icu", 0);

// --- caseless search for a needle at the end of the text -----------------------------------

void Find_UTF16_Engine(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    for (auto _ : state) {
        QKStringRange range;
        benchmark::DoNotOptimize(QKUnicodeFind(d.text.data(), Size(d.text), false, d.needle.data(), Size(d.needle),
                                               false, options, range));
    }
    QKBenchRow(state, options == kQKStringOptionCaseless ? "caseless find, option 2 (fold, NFC), UTF-16"
                                                         : "caseless find, option 3 (fold), UTF-16");
}
QK_ROW(Find_UTF16_Engine, "Find_UTF16_Folded/engine", kQKStringOptionFolded);
QK_ROW(Find_UTF16_Engine, "Find_UTF16_Caseless/engine", kQKStringOptionCaseless);

// ICU has no caseless search of its own: fold both (and put them in NFC), then search.
void Find_UTF16_ICU(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    bool nfc = options == kQKStringOptionCaseless;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *normalizer = unorm2_getNFCInstance(&status);
    UChar text[2 * kTextSize], needle[64], normal_text[2 * kTextSize], normal_needle[64];
    for (auto _ : state) {
        status = U_ZERO_ERROR;
        int32_t n = u_strFoldCase(text, 2 * kTextSize, d.text.data(), int32_t(d.text.size()), U_FOLD_CASE_DEFAULT,
                                  &status);
        int32_t m = u_strFoldCase(needle, 64, d.needle.data(), int32_t(d.needle.size()), U_FOLD_CASE_DEFAULT, &status);
        const UChar *t = text, *s = needle;
        if (nfc) {
            n = unorm2_normalize(normalizer, text, n, normal_text, 2 * kTextSize, &status);
            m = unorm2_normalize(normalizer, needle, m, normal_needle, 64, &status);
            t = normal_text;
            s = normal_needle;
        }
        benchmark::DoNotOptimize(u_strFindFirst(t, n, s, m));
    }
    if (U_FAILURE(status))
        state.SkipWithError("ICU failed");
    QKBenchRow(state, nfc ? "ICU u_strFoldCase and NFC of both, then u_strFindFirst"
                          : "ICU u_strFoldCase of both, then u_strFindFirst");
}
QK_ROW(Find_UTF16_ICU, "Find_UTF16_Folded/icu", kQKStringOptionFolded);
QK_ROW(Find_UTF16_ICU, "Find_UTF16_Caseless/icu", kQKStringOptionCaseless);

void Find_Native_Engine(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    for (auto _ : state) {
        QKStringRange range;
        benchmark::DoNotOptimize(QKUnicodeFind(d.native_text.data(), Size(d.native_text), true,
                                               d.native_needle.data(), Size(d.native_needle), true, options, range));
    }
    QKBenchRow(state, options == kQKStringOptionCaseless ? "caseless find, option 2, native"
                                                         : "caseless find, option 3, native");
}
QK_ROW(Find_Native_Engine, "Find_Native_Folded/engine", kQKStringOptionFolded);
QK_ROW(Find_Native_Engine, "Find_Native_Caseless/engine", kQKStringOptionCaseless);

void Find_Native_Table(benchmark::State &state, QKStringOptions) {
    const Texts &d = Data();
    std::string text(d.native_text.size(), '\0'), needle(d.native_needle.size(), '\0');
    for (auto _ : state) {
        for (size_t i = 0; i < text.size(); i++)
            text[i] = char(kQKNativeLowercaseTable[uint8_t(d.native_text[i])]);
        for (size_t i = 0; i < needle.size(); i++)
            needle[i] = char(kQKNativeLowercaseTable[uint8_t(d.native_needle[i])]);
        benchmark::DoNotOptimize(text.find(needle));
    }
    QKBenchRow(state, "table-lowered copies, then std::string::find");
}
QK_ROW(Find_Native_Table, "Find_Native_Folded/table_find", 0);
QK_ROW(Find_Native_Table, "Find_Native_Caseless/table_find", 0);

// --- hashing ------------------------------------------------------------------------------

void Hash_UTF16_Engine(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(QKUnicodeHash(d.text.data(), Size(d.text), options));
    const char *labels[] = {"hash, UTF-16, option 0", "", "hash, UTF-16, option 2 (fold, NFC)",
                            "hash, UTF-16, option 3 (fold)"};
    QKBenchRow(state, labels[options]);
}
QK_ROW(Hash_UTF16_Engine, "Hash_UTF16_Exact/engine", kQKStringOptionExact);
QK_ROW(Hash_UTF16_Engine, "Hash_UTF16_Folded/engine", kQKStringOptionFolded);
QK_ROW(Hash_UTF16_Engine, "Hash_UTF16_Caseless/engine", kQKStringOptionCaseless);

// The text folded unit by unit (u_foldCase: simple folding, as the engine) into a buffer,
// for option 2 put in NFC by ICU, then hashed.
uint32_t PlainHash(const std::u16string &source, QKStringOptions options, UChar *folded, UChar *normal) {
    int32_t n = int32_t(source.size());
    const UChar *units = source.data();
    if (options == kQKStringOptionExact)
        return QKBenchPlainFNV(units, size_t(n));
    for (int32_t i = 0; i < n; i++)
        folded[i] = UChar(u_foldCase(units[i], U_FOLD_CASE_DEFAULT));
    if (options == kQKStringOptionFolded)
        return QKBenchPlainFNV(folded, size_t(n));
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
    n = unorm2_normalize(nfc, folded, n, normal, 2 * int32_t(kTextSize), &status);
    return U_SUCCESS(status) ? QKBenchPlainFNV(normal, size_t(n)) : 0;
}

void Hash_UTF16_Plain(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    UChar folded[kTextSize], normal[2 * kTextSize];
    if (PlainHash(d.text, options, folded, normal) != QKUnicodeHash(d.text.data(), Size(d.text), options))
        state.SkipWithError("the baseline's hash differs from the engine's");
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainHash(d.text, options, folded, normal));
    const char *labels[] = {"FNV-1a loop", "", "u_foldCase copy, ICU NFC, FNV-1a loop", "u_foldCase copy, FNV-1a loop"};
    QKBenchRow(state, labels[options]);
}
QK_ROW(Hash_UTF16_Plain, "Hash_UTF16_Exact/plain", kQKStringOptionExact);
QK_ROW(Hash_UTF16_Plain, "Hash_UTF16_Folded/plain", kQKStringOptionFolded);
QK_ROW(Hash_UTF16_Plain, "Hash_UTF16_Caseless/plain", kQKStringOptionCaseless);

// Native text hashes byte by byte through the native tables (the string library's path).
void Hash_Native_Engine(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(QKNativeCharsHash(d.native_text.data(), Size(d.native_text), options));
    QKBenchRow(state, options == kQKStringOptionExact ? "hash, native, option 0" : "hash, native, option 3 (fold)");
}
QK_ROW(Hash_Native_Engine, "Hash_Native_Exact/engine", kQKStringOptionExact);
QK_ROW(Hash_Native_Engine, "Hash_Native_Folded/engine", kQKStringOptionFolded);

// The text is Latin-1, whose bytes are their own code points; folding is the native table.
uint32_t PlainNativeHash(const std::string &text, bool fold) {
    return QKBenchPlainFNV(text.data(), text.size(), fold ? kQKNativeLowercaseTable : nullptr);
}

void Hash_Native_Plain(benchmark::State &state, QKStringOptions options) {
    const Texts &d = Data();
    bool fold = options == kQKStringOptionFolded;
    if (PlainNativeHash(d.native_text, fold) != QKNativeCharsHash(d.native_text.data(), Size(d.native_text), options))
        state.SkipWithError("the baseline's hash differs from the engine's");
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainNativeHash(d.native_text, fold));
    QKBenchRow(state, fold ? "lower-case table, FNV-1a loop" : "FNV-1a loop");
}
QK_ROW(Hash_Native_Plain, "Hash_Native_Exact/plain", kQKStringOptionExact);
QK_ROW(Hash_Native_Plain, "Hash_Native_Folded/plain", kQKStringOptionFolded);

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize); }
