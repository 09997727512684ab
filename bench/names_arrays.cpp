// Names, arrays, splitting and replace-all against the standard library doing the same work:
// creating and looking up 100,000 distinct names and one name a million times; storing and
// fetching a million keys in arrays (caseless and case-sensitive); splitting a 10,000-line
// text into lines and items; replacing every occurrence in 1 MiB of text.
//
// Arrays are measured two ways. With the names made in the loop, each store makes its name
// from the key's bytes (and releases it), as std::unordered_map<std::string, ...> hashes and
// copies its key. With pre-made names, the baseline too gets pre-made keys: records holding
// the text and its hash, mapped by address, which is what a name is to an array.
#include "bench/bench_support.h"

#include "foundation/foundation.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

std::vector<std::string> Keys(int n, const char *prefix) {
    std::vector<std::string> keys;
    keys.reserve(n);
    char text[64];
    for (int i = 0; i < n; i++) {
        std::snprintf(text, sizeof text, "%s%d", prefix, i);
        keys.emplace_back(text);
    }
    return keys;
}

uint32_t Size(const std::string &s) { return static_cast<uint32_t>(s.size()); }

// The same lower-case table as the engine's caseless names use.
void LowerInto(const std::string &from, std::string &to) {
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); i++)
        to[i] = static_cast<char>(kQKNativeLowercaseTable[static_cast<uint8_t>(from[i])]);
}

// --- names ----------------------------------------------------------------------------

constexpr int kDistinctNames = 100000;
constexpr int kRepeats = 1000000;

void Names_CreateDistinct_Engine(benchmark::State &state) {
    std::vector<std::string> keys = Keys(kDistinctNames, "name_");
    std::vector<QKNameRef> names(keys.size());
    for (auto _ : state) {
        for (size_t i = 0; i < keys.size(); i++)
            QKNameCreateWithNativeChars(keys[i].data(), Size(keys[i]), names[i]);
        state.PauseTiming();
        for (QKNameRef n : names)
            QKValueRelease(n);
        state.ResumeTiming();
    }
    QKBenchRow(state, "create 100,000 distinct names", kDistinctNames);
}
BENCHMARK(Names_CreateDistinct_Engine)->Name("Names_CreateDistinct/engine")->Unit(benchmark::kMillisecond);

// Exact interning only: a name also joins the group of names equal to it caselessly.
void Names_CreateDistinct_UnorderedSet(benchmark::State &state) {
    std::vector<std::string> keys = Keys(kDistinctNames, "name_");
    std::unordered_set<std::string> table;
    for (auto _ : state) {
        for (const std::string &k : keys)
            benchmark::DoNotOptimize(table.emplace(k.data(), k.size()));
        state.PauseTiming();
        table = std::unordered_set<std::string>();
        state.ResumeTiming();
    }
    QKBenchRow(state, "std::unordered_set<std::string> emplace (exact text only)", kDistinctNames);
}
BENCHMARK(Names_CreateDistinct_UnorderedSet)->Name("Names_CreateDistinct/unordered_set")->Unit(benchmark::kMillisecond);

void Names_LookupDistinct_Engine(benchmark::State &state) {
    std::vector<std::string> keys = Keys(kDistinctNames, "name_");
    std::vector<QKNameRef> names(keys.size());
    std::vector<QKStringRef> probes(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        QKNameCreateWithNativeChars(keys[i].data(), Size(keys[i]), names[i]);
        QKStringCreateWithNativeChars(keys[i].data(), Size(keys[i]), probes[i]);
    }
    for (auto _ : state)
        for (QKStringRef p : probes)
            benchmark::DoNotOptimize(QKNameLookupCaseless(p));
    for (size_t i = 0; i < keys.size(); i++) {
        QKValueRelease(names[i]);
        QKValueRelease(probes[i]);
    }
    QKBenchRow(state, "look up 100,000 distinct names caselessly", kDistinctNames);
}
BENCHMARK(Names_LookupDistinct_Engine)->Name("Names_LookupDistinct/engine")->Unit(benchmark::kMillisecond);

// A table of lower-cased keys; each probe is lower-cased into a buffer, then found.
void Names_LookupDistinct_UnorderedSet(benchmark::State &state) {
    std::vector<std::string> keys = Keys(kDistinctNames, "name_");
    std::unordered_set<std::string> table;
    std::string lower;
    for (const std::string &k : keys) {
        LowerInto(k, lower);
        table.insert(lower);
    }
    for (auto _ : state)
        for (const std::string &k : keys) {
            LowerInto(k, lower);
            benchmark::DoNotOptimize(table.find(lower));
        }
    QKBenchRow(state, "lower-case, then std::unordered_set find", kDistinctNames);
}
BENCHMARK(Names_LookupDistinct_UnorderedSet)->Name("Names_LookupDistinct/unordered_set")->Unit(benchmark::kMillisecond);

void Names_CreateOne_Engine(benchmark::State &state) {
    QKNameRef held = nullptr;
    QKNameCreateWithNativeChars("mouseUp", 7, held);
    for (auto _ : state) {
        for (int i = 0; i < kRepeats; i++) {
            QKNameRef n = nullptr;
            QKNameCreateWithNativeChars("mouseUp", 7, n);
            QKValueRelease(n);
        }
    }
    QKValueRelease(held);
    QKBenchRow(state, "create (find) and release one existing name", kRepeats);
}
BENCHMARK(Names_CreateOne_Engine)->Name("Names_CreateOne/engine")->Unit(benchmark::kMillisecond);

// Find the text in an interning table and count a reference up and down.
void Names_CreateOne_UnorderedMap(benchmark::State &state) {
    std::unordered_map<std::string, int> table;
    table["mouseUp"] = 1;
    for (auto _ : state) {
        for (int i = 0; i < kRepeats; i++) {
            auto it = table.find(std::string("mouseUp", 7));
            ++it->second;
            benchmark::DoNotOptimize(it);
            --it->second;
        }
    }
    QKBenchRow(state, "std::unordered_map find, reference count up and down", kRepeats);
}
BENCHMARK(Names_CreateOne_UnorderedMap)->Name("Names_CreateOne/unordered_map")->Unit(benchmark::kMillisecond);

void Names_LookupOne_Engine(benchmark::State &state) {
    QKNameRef held = nullptr;
    QKNameCreateWithNativeChars("mouseUp", 7, held);
    QKStringRef probe = nullptr;
    QKStringCreateWithCString("MOUSEUP", probe);
    for (auto _ : state)
        for (int i = 0; i < kRepeats; i++)
            benchmark::DoNotOptimize(QKNameLookupCaseless(probe));
    QKValueRelease(held);
    QKValueRelease(probe);
    QKBenchRow(state, "look up one name caselessly", kRepeats);
}
BENCHMARK(Names_LookupOne_Engine)->Name("Names_LookupOne/engine")->Unit(benchmark::kMillisecond);

void Names_LookupOne_UnorderedSet(benchmark::State &state) {
    std::unordered_set<std::string> table{"mouseup"};
    const std::string probe = "MOUSEUP";
    std::string lower;
    for (auto _ : state)
        for (int i = 0; i < kRepeats; i++) {
            LowerInto(probe, lower);
            benchmark::DoNotOptimize(table.find(lower));
        }
    QKBenchRow(state, "lower-case, then std::unordered_set find", kRepeats);
}
BENCHMARK(Names_LookupOne_UnorderedSet)->Name("Names_LookupOne/unordered_set")->Unit(benchmark::kMillisecond);

// --- arrays ---------------------------------------------------------------------------------

constexpr int kArrayKeys = 1000000;

const std::vector<std::string> &ArrayKeys() {
    static const std::vector<std::string> keys = Keys(kArrayKeys, "key");
    return keys;
}

// Names made before the loop, and for the baseline the same keys as pre-made records.
struct PremadeKey {
    std::string text;
    size_t hash;
};

struct PremadeKeyHash {
    size_t operator()(const PremadeKey *k) const { return k->hash; }
};

struct Premade {
    std::vector<QKNameRef> names;
    std::vector<PremadeKey> keys;
    Premade() {
        const std::vector<std::string> &texts = ArrayKeys();
        names.resize(texts.size());
        keys.resize(texts.size());
        for (size_t i = 0; i < texts.size(); i++) {
            QKNameCreateWithNativeChars(texts[i].data(), Size(texts[i]), names[i]);
            keys[i] = PremadeKey{texts[i], std::hash<std::string>{}(texts[i])};
        }
    }
    ~Premade() {
        for (QKNameRef n : names)
            QKValueRelease(n);
    }
};

double ArrayOps(bool fetch) { return double(kArrayKeys) * (fetch ? 2 : 1); }

const char *ArrayLabel(bool made_in_loop, bool case_sensitive, bool fetch) {
    static const char *const labels[2][2][2] = {
        {{"1,000,000 array stores, pre-made names, caseless", "1,000,000 stores + fetches, pre-made names, caseless"},
         {"1,000,000 array stores, pre-made names, case-sensitive",
          "1,000,000 stores + fetches, pre-made names, case-sensitive"}},
        {{"1,000,000 array stores, names made in the loop, caseless",
          "1,000,000 stores + fetches, names made in the loop, caseless"},
         {"1,000,000 array stores, names made in the loop, case-sensitive",
          "1,000,000 stores + fetches, names made in the loop, case-sensitive"}}};
    return labels[made_in_loop][case_sensitive][fetch];
}

void ArrayPremade(benchmark::State &state, bool case_sensitive, bool fetch) {
    Premade p;
    for (auto _ : state) {
        QKArrayRef a = nullptr;
        QKArrayCreateMutable(a);
        for (QKNameRef n : p.names)
            QKArrayStoreValue(a, case_sensitive, n, kQKTrue);
        if (fetch) {
            QKValueRef v = nullptr;
            for (QKNameRef n : p.names)
                benchmark::DoNotOptimize(QKArrayFetchValue(a, case_sensitive, n, v));
        }
        QKValueRelease(a);
    }
    QKBenchRow(state, ArrayLabel(false, case_sensitive, fetch), ArrayOps(fetch));
}

void MapPremade(benchmark::State &state, bool fetch) {
    Premade p;
    for (auto _ : state) {
        std::unordered_map<const PremadeKey *, const void *, PremadeKeyHash> m;
        for (const PremadeKey &k : p.keys)
            m[&k] = kQKTrue;
        if (fetch)
            for (const PremadeKey &k : p.keys)
                benchmark::DoNotOptimize(m.find(&k));
    }
    QKBenchRow(state, "std::unordered_map of pre-made keys (hash kept, compared by address)", ArrayOps(fetch));
}

void ArrayMadeInLoop(benchmark::State &state, bool case_sensitive, bool fetch) {
    const std::vector<std::string> &keys = ArrayKeys();
    for (auto _ : state) {
        QKArrayRef a = nullptr;
        QKArrayCreateMutable(a);
        for (const std::string &k : keys) {
            QKNameRef n = nullptr;
            QKNameCreateWithNativeChars(k.data(), Size(k), n);
            QKArrayStoreValue(a, case_sensitive, n, kQKTrue);
            QKValueRelease(n);
        }
        if (fetch) {
            QKValueRef v = nullptr;
            for (const std::string &k : keys) {
                QKNameRef n = nullptr;
                QKNameCreateWithNativeChars(k.data(), Size(k), n);
                benchmark::DoNotOptimize(QKArrayFetchValue(a, case_sensitive, n, v));
                QKValueRelease(n);
            }
        }
        QKValueRelease(a);
    }
    QKBenchRow(state, ArrayLabel(true, case_sensitive, fetch), ArrayOps(fetch));
}

void MapMadeInLoop(benchmark::State &state, bool fetch) {
    const std::vector<std::string> &keys = ArrayKeys();
    for (auto _ : state) {
        std::unordered_map<std::string, const void *> m;
        for (const std::string &k : keys)
            m[k] = kQKTrue;
        if (fetch)
            for (const std::string &k : keys)
                benchmark::DoNotOptimize(m.find(k));
    }
    QKBenchRow(state, "std::unordered_map<std::string, ...> (hashes and copies each key)", ArrayOps(fetch));
}

// One baseline per row, so that every row's ratio comes from its own interleaved pair.
#define QK_ARRAY_ROW(row, engine, baseline, label)                                                          \
    void row##_Engine(benchmark::State &state) { engine; }                                                 \
    void row##_Baseline(benchmark::State &state) { baseline; }                                             \
    BENCHMARK(row##_Engine)->Name(#row "/engine")->Unit(benchmark::kMillisecond);                          \
    BENCHMARK(row##_Baseline)->Name(#row "/" label)->Unit(benchmark::kMillisecond);

QK_ARRAY_ROW(Array_Store_MadeInLoop_Caseless, ArrayMadeInLoop(state, false, false), MapMadeInLoop(state, false),
             "unordered_map")
QK_ARRAY_ROW(Array_Store_MadeInLoop_CaseSensitive, ArrayMadeInLoop(state, true, false),
             MapMadeInLoop(state, false), "unordered_map")
QK_ARRAY_ROW(Array_StoreFetch_MadeInLoop_Caseless, ArrayMadeInLoop(state, false, true),
             MapMadeInLoop(state, true), "unordered_map")
QK_ARRAY_ROW(Array_Store_Premade_Caseless, ArrayPremade(state, false, false), MapPremade(state, false),
             "unordered_map_premade")
QK_ARRAY_ROW(Array_Store_Premade_CaseSensitive, ArrayPremade(state, true, false), MapPremade(state, false),
             "unordered_map_premade")
QK_ARRAY_ROW(Array_StoreFetch_Premade_Caseless, ArrayPremade(state, false, true), MapPremade(state, true),
             "unordered_map_premade")
QK_ARRAY_ROW(Array_StoreFetch_Premade_CaseSensitive, ArrayPremade(state, true, true), MapPremade(state, true),
             "unordered_map_premade")

// --- splitting ------------------------------------------------------------------------

const std::string &TenThousandLines() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 10000; i++)
            t += "item " + std::to_string(i) + ",second field,third field " + std::to_string(i * 7) + "\n";
        return t;
    }();
    return text;
}

template <typename Text> std::vector<Text> SplitStd(const Text &text, typename Text::value_type separator);

void SplitLines(benchmark::State &state, bool wide) {
    QKStringRef text = nullptr;
    QKStringCreateWithNativeChars(TenThousandLines().data(), Size(TenThousandLines()), text);
    if (wide)
        QKStringUnicodify(text);
    size_t expected = SplitStd(TenThousandLines(), '\n').size();
    for (auto _ : state) {
        QKArrayRef lines = nullptr;
        QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionCaseless, lines);
        if (QKArrayGetCount(lines) != expected) {
            state.SkipWithError("the engine and the baseline split into different counts");
            QKValueRelease(lines);
            break;
        }
        QKValueRelease(lines);
    }
    QKValueRelease(text);
    QKBenchRow(state, wide ? "split a 10,000-line text into lines, UTF-16" : "split a 10,000-line text into lines, native");
}

// Pieces between separators, the last one kept only when not empty (as the engine's split).
template <typename Text> std::vector<Text> SplitStd(const Text &text, typename Text::value_type separator) {
    std::vector<Text> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == Text::npos) {
            if (start < text.size())
                pieces.emplace_back(text, start);
            return pieces;
        }
        pieces.emplace_back(text, start, end - start);
        start = end + 1;
    }
}

void Split_Lines_Native_Engine(benchmark::State &state) { SplitLines(state, false); }
BENCHMARK(Split_Lines_Native_Engine)->Name("Split_Lines_Native/engine")->Unit(benchmark::kMillisecond);

void Split_Lines_Native_Std(benchmark::State &state) {
    const std::string &text = TenThousandLines();
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitStd(text, '\n').size());
    QKBenchRow(state, "std::string find into std::vector<std::string>");
}
BENCHMARK(Split_Lines_Native_Std)->Name("Split_Lines_Native/vector_string")->Unit(benchmark::kMillisecond);

void Split_Lines_UTF16_Engine(benchmark::State &state) { SplitLines(state, true); }
BENCHMARK(Split_Lines_UTF16_Engine)->Name("Split_Lines_UTF16/engine")->Unit(benchmark::kMillisecond);

void Split_Lines_UTF16_Std(benchmark::State &state) {
    const std::u16string text(TenThousandLines().begin(), TenThousandLines().end());
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitStd(text, u'\n').size());
    QKBenchRow(state, "std::u16string find into std::vector<std::u16string>");
}
BENCHMARK(Split_Lines_UTF16_Std)->Name("Split_Lines_UTF16/vector_u16string")->Unit(benchmark::kMillisecond);

void Split_Items_Engine(benchmark::State &state) {
    QKStringRef text = nullptr;
    QKStringCreateWithNativeChars(TenThousandLines().data(), Size(TenThousandLines()), text);
    QKArrayRef lines = nullptr;
    QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionCaseless, lines);
    for (auto _ : state) {
        for (int32_t i = 1; i <= static_cast<int32_t>(QKArrayGetCount(lines)); i++) {
            QKValueRef line = nullptr;
            QKArrayFetchValueAtIndex(lines, i, line);
            QKArrayRef items = nullptr;
            QKStringSplit(static_cast<QKStringRef>(line), kQKCommaString, nullptr, kQKStringOptionCaseless, items);
            benchmark::DoNotOptimize(QKArrayGetCount(items));
            QKValueRelease(items);
        }
    }
    QKValueRelease(lines);
    QKValueRelease(text);
    QKBenchRow(state, "split each of those lines into items");
}
BENCHMARK(Split_Items_Engine)->Name("Split_Items/engine")->Unit(benchmark::kMillisecond);

void Split_Items_Std(benchmark::State &state) {
    std::vector<std::string> lines = SplitStd(TenThousandLines(), '\n');
    for (auto _ : state)
        for (const std::string &line : lines)
            benchmark::DoNotOptimize(SplitStd(line, ',').size());
    QKBenchRow(state, "std::string find into std::vector<std::string>");
}
BENCHMARK(Split_Items_Std)->Name("Split_Items/vector_string")->Unit(benchmark::kMillisecond);

// --- replace-all on 1 MiB ------------------------------------------------------------------

const std::string &MegabyteText() {
    static const std::string text = [] {
        std::string t;
        while (t.size() < (1u << 20))
            t += "the quick brown fox jumps over the lazy dog. ";
        t.resize(1u << 20);
        return t;
    }();
    return text;
}

size_t Occurrences(const std::string &text, const std::string &pattern) {
    size_t n = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + pattern.size()))
        n++;
    return n;
}

void ReplaceAll(benchmark::State &state, bool wide, QKStringOptions options, const char *label) {
    const std::string &text = MegabyteText();
    QKStringRef pattern = nullptr, replacement = nullptr;
    QKStringCreateWithCString("FOX", pattern);
    QKStringCreateWithCString("cat!", replacement);
    if (options == kQKStringOptionExact) {
        QKValueRelease(pattern);
        QKStringCreateWithCString("fox", pattern);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QKStringRef s = nullptr;
        QKStringCreateMutable(0, s);
        QKStringAppendNativeChars(s, text.data(), Size(text));
        if (wide)
            QKStringUnicodify(s);
        state.ResumeTiming();
        QKStringFindAndReplace(s, pattern, replacement, options);
        state.PauseTiming();
        // Every "fox" becomes "cat!": one unit longer each.
        if (QKStringGetLength(s) != text.size() + Occurrences(text, "fox")) {
            state.SkipWithError("the replacement did not replace every occurrence");
            QKValueRelease(s);
            state.ResumeTiming();
            break;
        }
        QKValueRelease(s);
        state.ResumeTiming();
    }
    QKValueRelease(pattern);
    QKValueRelease(replacement);
    QKBenchRow(state, label);
}

// Finds the (already folded) pattern in the folded text and builds the result from the
// original text; folding keeps one unit per unit in these texts.
template <typename Text> Text ReplaceStd(const Text &text, const Text &folded, const Text &pattern, const Text &with) {
    Text out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at; (at = folded.find(pattern, start)) != Text::npos; start = at + pattern.size()) {
        out.append(text, start, at - start);
        out.append(with);
    }
    out.append(text, start, Text::npos);
    return out;
}

void Replace_Native_Engine(benchmark::State &state) {
    ReplaceAll(state, false, kQKStringOptionExact, "replace-all on 1 MiB, native, exact");
}
BENCHMARK(Replace_Native_Engine)->Name("Replace_Native/engine")->Unit(benchmark::kMillisecond);

void Replace_Native_Std(benchmark::State &state) {
    const std::string &text = MegabyteText();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceStd(text, text, std::string("fox"), std::string("cat!")).size());
    QKBenchRow(state, "std::string find and append");
}
BENCHMARK(Replace_Native_Std)->Name("Replace_Native/std_string")->Unit(benchmark::kMillisecond);

void Replace_NativeCaseless_Engine(benchmark::State &state) {
    ReplaceAll(state, false, kQKStringOptionCaseless, "replace-all on 1 MiB, native, caseless");
}
BENCHMARK(Replace_NativeCaseless_Engine)->Name("Replace_NativeCaseless/engine")->Unit(benchmark::kMillisecond);

void Replace_NativeCaseless_Std(benchmark::State &state) {
    const std::string &text = MegabyteText();
    std::string folded, pattern;
    for (auto _ : state) {
        LowerInto(text, folded);
        LowerInto("FOX", pattern);
        benchmark::DoNotOptimize(ReplaceStd(text, folded, pattern, std::string("cat!")).size());
    }
    QKBenchRow(state, "lower-case copy (table), std::string find and append");
}
BENCHMARK(Replace_NativeCaseless_Std)->Name("Replace_NativeCaseless/std_string")->Unit(benchmark::kMillisecond);

void Replace_UTF16_Engine(benchmark::State &state) {
    ReplaceAll(state, true, kQKStringOptionExact, "replace-all on 1 MiB, UTF-16, exact");
}
BENCHMARK(Replace_UTF16_Engine)->Name("Replace_UTF16/engine")->Unit(benchmark::kMillisecond);

void Replace_UTF16_Std(benchmark::State &state) {
    const std::u16string text(MegabyteText().begin(), MegabyteText().end());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceStd(text, text, std::u16string(u"fox"), std::u16string(u"cat!")).size());
    QKBenchRow(state, "std::u16string find and append");
}
BENCHMARK(Replace_UTF16_Std)->Name("Replace_UTF16/std_u16string")->Unit(benchmark::kMillisecond);

void Replace_UTF16Caseless_Engine(benchmark::State &state) {
    ReplaceAll(state, true, kQKStringOptionCaseless, "replace-all on 1 MiB, UTF-16, caseless (fold + NFC)");
}
BENCHMARK(Replace_UTF16Caseless_Engine)->Name("Replace_UTF16Caseless/engine")->Unit(benchmark::kMillisecond);

// Simple case folding unit by unit (ICU), ICU's NFC quick check of the folded text, then
// the exact find.
void Replace_UTF16Caseless_Std(benchmark::State &state) {
    const std::u16string text(MegabyteText().begin(), MegabyteText().end());
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
    std::u16string folded(text.size(), u'\0'), pattern = u"fox";
    for (auto _ : state) {
        for (size_t i = 0; i < text.size(); i++)
            folded[i] = static_cast<char16_t>(u_foldCase(text[i], U_FOLD_CASE_DEFAULT));
        status = U_ZERO_ERROR;
        if (unorm2_quickCheck(nfc, folded.data(), int32_t(folded.size()), &status) != UNORM_YES) {
            state.SkipWithError("the text is not in NFC");
            break;
        }
        benchmark::DoNotOptimize(ReplaceStd(text, folded, pattern, std::u16string(u"cat!")).size());
    }
    QKBenchRow(state, "u_foldCase copy, NFC quick check, std::u16string find and append");
}
BENCHMARK(Replace_UTF16Caseless_Std)->Name("Replace_UTF16Caseless/std_u16string")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize); }
