// Script tokenizer speed: a generated 1 MiB script (handlers, strings, comments, numbers)
// tokenized to its end, and keyword lookup of 1,000,000 words in the factor table against a
// std::unordered_map of the same words.

#include "foundation/foundation.h"
#include "script/error_list.h"
#include "script/keywords.h"
#include "script/tokenizer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Library {
    Library() {
        if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
            std::abort();
    }
};

void EnsureLibrary() { static Library library; }

// About 1 MiB of UTF-16 units of script text.
std::u16string MakeScript() {
    std::mt19937 random(1234);
    std::u16string out;
    const char16_t *verbs[] = {u"put", u"get", u"set the textFont of field 1 to", u"add", u"answer"};
    int handler = 0;
    while (out.size() < 1024 * 1024 / 2) {
        out += u"on handler" + std::u16string(1, char16_t(u'a' + handler % 26)) + u" pA, pB\n";
        out += u"  -- a comment line with words and 12 numbers\n";
        for (int i = 0; i < 12; i++) {
            out += u"  ";
            out += verbs[random() % 5];
            out += u" \"a string literal, with; punctuation\" & pA * 3.25e-2 + 0x1F into tVar";
            out += char16_t(u'0' + i % 10);
            out += (i % 3 == 0) ? u" # trailing comment\n" : u"\n";
        }
        out += u"  /* a block\n     comment */ if tVar1 <= 100 then return (pA + pB) / 2\n";
        out += u"  put line 2 of field \"x\" \\\n    after tOut\nend handler\n\n";
        handler++;
    }
    return out;
}

void BM_TokenizeScript(benchmark::State &state) {
    EnsureLibrary();
    std::u16string source = MakeScript();
    QKStringRef script;
    if (!QKStringCreateWithChars(source.data(), uint32_t(source.size()), script))
        std::abort();
    int64_t tokens = 0;
    for (auto _ : state) {
        QKScriptTokenizer tokenizer;
        if (!tokenizer.initForScript(nullptr, nullptr, script))
            std::abort();
        int64_t count = 0;
        for (;;) {
            int32_t kind;
            int result = tokenizer.nextSkippingEndOfLines(kind);
            if (result != kQKParseToken)
                break;
            count++;
        }
        benchmark::DoNotOptimize(count);
        tokens += count;
    }
    QKValueRelease(script);
    state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
    state.counters["tokens"] = double(tokens) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * 2));
}
BENCHMARK(BM_TokenizeScript)->Unit(benchmark::kMillisecond);

// 1,000,000 words: factor-table words in mixed case and, one in four, words not there.
std::vector<std::u16string> MakeWords() {
    std::mt19937 random(99);
    const QKKeywordEntry *entries = kQKKeywordTables[kQKKeywordTableFactors];
    uint32_t count = kQKKeywordTableSizes[kQKKeywordTableFactors];
    std::vector<std::u16string> words;
    words.reserve(1000000);
    for (int i = 0; i < 1000000; i++) {
        std::u16string w;
        for (const char *c = entries[random() % count].word; *c != 0; c++) {
            char16_t u = char16_t(uint8_t(*c));
            if (u >= 'a' && u <= 'z' && random() % 3 == 0)
                u = char16_t(u - 'a' + 'A');
            w += u;
        }
        if (i % 4 == 0)
            w += u"zq";
        words.push_back(w);
    }
    return words;
}

const std::vector<std::u16string> &Words() {
    static std::vector<std::u16string> words = MakeWords();
    return words;
}

void BM_KeywordTableLookup(benchmark::State &state) {
    EnsureLibrary();
    const std::vector<std::u16string> &words = Words();
    int64_t found = 0;
    for (auto _ : state) {
        for (const std::u16string &w : words) {
            char native[kQKKeywordMaxLength];
            const QKKeywordEntry *entry;
            if (QKKeywordTokenToNative(w.data(), uint32_t(w.size()), native) &&
                QKKeywordTableFind(kQKKeywordTableFactors, native, uint32_t(w.size()), entry))
                found++;
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["lookups/s"] =
        benchmark::Counter(double(words.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeywordTableLookup)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapLookup(benchmark::State &state) {
    const std::vector<std::u16string> &words = Words();
    std::unordered_map<std::string, const QKKeywordEntry *> map;
    const QKKeywordEntry *entries = kQKKeywordTables[kQKKeywordTableFactors];
    for (uint32_t i = 0; i < kQKKeywordTableSizes[kQKKeywordTableFactors]; i++)
        map.emplace(entries[i].word, &entries[i]);
    int64_t found = 0;
    std::string key;
    for (auto _ : state) {
        for (const std::u16string &w : words) {
            // The same caseless, native form of the word as the table search uses.
            key.assign(w.size(), '\0');
            for (size_t i = 0; i < w.size(); i++) {
                char16_t u = w[i];
                key[i] = char((u >= 'A' && u <= 'Z') ? u - 'A' + 'a' : (u < 256 ? u : '?'));
            }
            if (map.find(key) != map.end())
                found++;
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["lookups/s"] =
        benchmark::Counter(double(words.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
