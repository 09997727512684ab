// Filtered comparison, search and hashing of 1 KiB texts, native and UTF-16, beside ICU's
// own caseless comparison and search over the same UTF-16 data.
//
//   build/bench/bench/bench_unicode [--benchmark_filter=...]
#include "foundation/string.h"
#include "foundation/unicode/unicode.h"
#include "foundation/unicode_compare.h"
#include "foundation/value.h"

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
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

void CompareCaselessUTF16(benchmark::State &state) {
    const Texts &d = Data();
    QKStringOptions options = static_cast<QKStringOptions>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QKUnicodeCompare(d.text.data(), Size(d.text), false, d.upper.data(), Size(d.upper),
                                                  false, options));
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(CompareCaselessUTF16)->Arg(kQKStringOptionFolded)->Arg(kQKStringOptionCaseless);

void CompareCaselessNative(benchmark::State &state) {
    const Texts &d = Data();
    QKStringOptions options = static_cast<QKStringOptions>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QKUnicodeCompare(d.native_text.data(), Size(d.native_text), true,
                                                  d.native_upper.data(), Size(d.native_upper), true, options));
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(CompareCaselessNative)->Arg(kQKStringOptionFolded)->Arg(kQKStringOptionCaseless);

// Native text against UTF-16 text: the mixed case of the string operations.
void CompareCaselessMixed(benchmark::State &state) {
    const Texts &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(QKUnicodeCompare(d.native_text.data(), Size(d.native_text), true, d.upper.data(),
                                                  Size(d.upper), false, kQKStringOptionFolded));
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(CompareCaselessMixed);

void ICUCaseCompare(benchmark::State &state) {
    const Texts &d = Data();
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(u_strCaseCompare(d.text.data(), static_cast<int32_t>(d.text.size()), d.upper.data(),
                                                  static_cast<int32_t>(d.upper.size()), U_FOLD_CASE_DEFAULT, &status));
    }
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(ICUCaseCompare);

void FindCaselessUTF16(benchmark::State &state) {
    const Texts &d = Data();
    QKStringOptions options = static_cast<QKStringOptions>(state.range(0));
    for (auto _ : state) {
        QKStringRange range;
        benchmark::DoNotOptimize(QKUnicodeFind(d.text.data(), Size(d.text), false, d.needle.data(), Size(d.needle),
                                               false, options, range));
    }
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(FindCaselessUTF16)->Arg(kQKStringOptionFolded)->Arg(kQKStringOptionCaseless);

void FindCaselessNative(benchmark::State &state) {
    const Texts &d = Data();
    QKStringOptions options = static_cast<QKStringOptions>(state.range(0));
    for (auto _ : state) {
        QKStringRange range;
        benchmark::DoNotOptimize(QKUnicodeFind(d.native_text.data(), Size(d.native_text), true,
                                               d.native_needle.data(), Size(d.native_needle), true, options, range));
    }
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(FindCaselessNative)->Arg(kQKStringOptionFolded)->Arg(kQKStringOptionCaseless);

void FirstIndexOfCaselessUTF16(benchmark::State &state) {
    const Texts &d = Data();
    for (auto _ : state) {
        uint32_t offset;
        benchmark::DoNotOptimize(QKUnicodeFirstIndexOf(d.text.data(), Size(d.text), false, d.needle.data(),
                                                       Size(d.needle), false, kQKStringOptionFolded, offset));
    }
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(FirstIndexOfCaselessUTF16);

// ICU has no caseless search: its exact search, for the needle as it stands in the text.
void ICUFindFirst(benchmark::State &state) {
    const Texts &d = Data();
    const std::u16string needle = u"zebras";
    for (auto _ : state)
        benchmark::DoNotOptimize(u_strFindFirst(d.text.data(), static_cast<int32_t>(d.text.size()), needle.data(),
                                                static_cast<int32_t>(needle.size())));
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(ICUFindFirst);

void HashUTF16(benchmark::State &state) {
    const Texts &d = Data();
    QKStringOptions options = static_cast<QKStringOptions>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QKUnicodeHash(d.text.data(), Size(d.text), options));
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(HashUTF16)->Arg(kQKStringOptionExact)->Arg(kQKStringOptionFolded)->Arg(kQKStringOptionCaseless);

// Native text hashes byte by byte through the native tables (the string library's path).
void HashNative(benchmark::State &state) {
    const Texts &d = Data();
    QKStringOptions options = static_cast<QKStringOptions>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QKNativeCharsHash(d.native_text.data(), Size(d.native_text), options));
    state.SetBytesProcessed(state.iterations() * kTextSize);
}
BENCHMARK(HashNative)->Arg(kQKStringOptionExact)->Arg(kQKStringOptionFolded);

// The same FNV-1a over the raw units: what hashing costs without any filter.
void HashUnitsPlain(benchmark::State &state) {
    const Texts &d = Data();
    for (auto _ : state) {
        uint32_t h = 0x811C9DC5u;
        for (char16_t u : d.text) {
            h = (h ^ (u & 0xFF)) * 16777619u;
            h = (h ^ (u >> 8)) * 16777619u;
        }
        benchmark::DoNotOptimize(h);
    }
    state.SetBytesProcessed(state.iterations() * kTextSize * 2);
}
BENCHMARK(HashUnitsPlain);

} // namespace

int main(int argc, char **argv) {
    if (!QKFoundationInitialize())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QKFoundationFinalize();
    return 0;
}
