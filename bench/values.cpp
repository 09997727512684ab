// Value library costs against the standard library doing the same work: appends to one
// growing string, the create/release cycle of small strings and numbers, hashing and
// comparing 1 KiB texts (native and UTF-16).
//
// Each row reports "per_op": the time of one operation (one append, one create and
// release, one hash or comparison of 1 KiB).
#include <benchmark/benchmark.h>

#include "foundation/foundation.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kOps = 1000000;

benchmark::Counter PerOp(double ops_per_iteration) {
    return benchmark::Counter(ops_per_iteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// --- one million one-character appends --------------------------------------------------

void BM_Append_QKString(benchmark::State &state) {
    for (auto _ : state) {
        QKStringRef s = nullptr;
        QKStringCreateMutable(0, s);
        for (int i = 0; i < kOps; i++)
            QKStringAppendNativeChar(s, static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(QKStringGetLength(s));
        QKValueRelease(s);
    }
    state.counters["per_op"] = PerOp(kOps);
}
BENCHMARK(BM_Append_QKString)->Unit(benchmark::kMillisecond);

void BM_Append_StdString(benchmark::State &state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kOps; i++)
            s.push_back(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["per_op"] = PerOp(kOps);
}
BENCHMARK(BM_Append_StdString)->Unit(benchmark::kMillisecond);

void BM_AppendUnicode_QKString(benchmark::State &state) {
    for (auto _ : state) {
        QKStringRef s = nullptr;
        QKStringCreateMutableUnicode(0, s);
        for (int i = 0; i < kOps; i++)
            QKStringAppendChar(s, static_cast<char16_t>(0x4E00 + (i & 15)));
        benchmark::DoNotOptimize(QKStringGetLength(s));
        QKValueRelease(s);
    }
    state.counters["per_op"] = PerOp(kOps);
}
BENCHMARK(BM_AppendUnicode_QKString)->Unit(benchmark::kMillisecond);

void BM_AppendUnicode_StdU16String(benchmark::State &state) {
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < kOps; i++)
            s.push_back(static_cast<char16_t>(0x4E00 + (i & 15)));
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["per_op"] = PerOp(kOps);
}
BENCHMARK(BM_AppendUnicode_StdU16String)->Unit(benchmark::kMillisecond);

// --- one million small strings and numbers created and released --------------------------

// 20 characters: beyond std::string's in-place buffer, so both sides allocate.
const char kSmall[] = "a small string value";

void BM_CreateRelease_QKString(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kOps; i++) {
            QKStringRef s = nullptr;
            QKStringCreateWithNativeChars(kSmall, sizeof kSmall - 1, s);
            benchmark::DoNotOptimize(s);
            QKValueRelease(s);
        }
    }
    state.counters["per_op"] = PerOp(kOps);
}
BENCHMARK(BM_CreateRelease_QKString)->Unit(benchmark::kMillisecond);

void BM_CreateRelease_StdString(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kOps; i++) {
            std::string s(kSmall, sizeof kSmall - 1);
            benchmark::DoNotOptimize(s.data());
        }
    }
    state.counters["per_op"] = PerOp(kOps);
}
BENCHMARK(BM_CreateRelease_StdString)->Unit(benchmark::kMillisecond);

void BM_CreateRelease_QKNumber(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kOps; i++) {
            QKNumberRef n = nullptr;
            QKNumberCreateWithReal(i * 0.5, n);
            benchmark::DoNotOptimize(n);
            QKValueRelease(n);
        }
    }
    state.counters["per_op"] = PerOp(kOps);
}
BENCHMARK(BM_CreateRelease_QKNumber)->Unit(benchmark::kMillisecond);

// The baseline: a heap-allocated record of the same size.
struct Boxed {
    int32_t references;
    uint32_t flags;
    double value;
};

void BM_CreateRelease_StdUniquePtr(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kOps; i++) {
            auto n = std::make_unique<Boxed>(Boxed{1, 0, i * 0.5});
            benchmark::DoNotOptimize(n.get());
        }
    }
    state.counters["per_op"] = PerOp(kOps);
}
BENCHMARK(BM_CreateRelease_StdUniquePtr)->Unit(benchmark::kMillisecond);

// --- hashing and comparing 1 KiB texts -----------------------------------------------------

std::string NativeText() {
    std::string s;
    for (int i = 0; s.size() < 1024; i++)
        s += static_cast<char>(' ' + (i * 7) % 94);
    return s;
}

std::u16string UnicodeText() {
    std::u16string s;
    for (int i = 0; s.size() < 1024; i++)
        s += static_cast<char16_t>((i % 5 == 0) ? 0x4E00 + i % 300 : u'a' + i % 26);
    return s;
}

struct Texts {
    QKStringRef native = nullptr, native_copy = nullptr, unicode = nullptr, unicode_copy = nullptr;
    std::string std_native, std_native_copy;
    std::u16string std_unicode, std_unicode_copy;
    Texts() {
        std_native = std_native_copy = NativeText();
        std_unicode = std_unicode_copy = UnicodeText();
        QKStringCreateWithNativeChars(std_native.data(), 1024, native);
        QKStringCreateWithNativeChars(std_native.data(), 1024, native_copy);
        QKStringCreateWithChars(std_unicode.data(), 1024, unicode);
        QKStringCreateWithChars(std_unicode.data(), 1024, unicode_copy);
    }
    ~Texts() {
        QKValueRelease(native);
        QKValueRelease(native_copy);
        QKValueRelease(unicode);
        QKValueRelease(unicode_copy);
    }
};

Texts &TheTexts() {
    static Texts *t = new Texts; // lives past the benchmarks; the library is finalised last
    return *t;
}

void BM_Hash1K_QKStringNative(benchmark::State &state) {
    QKStringRef s = TheTexts().native;
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringHash(s, kQKStringOptionExact));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Hash1K_QKStringNative);

void BM_Hash1K_StdHashString(benchmark::State &state) {
    const std::string &s = TheTexts().std_native;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::hash<std::string>{}(s));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Hash1K_StdHashString);

void BM_Hash1K_QKStringUnicode(benchmark::State &state) {
    QKStringRef s = TheTexts().unicode;
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringHash(s, kQKStringOptionExact));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Hash1K_QKStringUnicode);

void BM_Hash1K_StdHashU16String(benchmark::State &state) {
    const std::u16string &s = TheTexts().std_unicode;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::hash<std::u16string>{}(s));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Hash1K_StdHashU16String);

void BM_Equal1K_QKStringNative(benchmark::State &state) {
    QKStringRef a = TheTexts().native, b = TheTexts().native_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringIsEqualTo(a, b, kQKStringOptionExact));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Equal1K_QKStringNative);

void BM_Equal1K_StdStringNative(benchmark::State &state) {
    const std::string &a = TheTexts().std_native, &b = TheTexts().std_native_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Equal1K_StdStringNative);

void BM_Equal1K_QKStringUnicode(benchmark::State &state) {
    QKStringRef a = TheTexts().unicode, b = TheTexts().unicode_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringIsEqualTo(a, b, kQKStringOptionExact));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Equal1K_QKStringUnicode);

void BM_Equal1K_StdU16String(benchmark::State &state) {
    const std::u16string &a = TheTexts().std_unicode, &b = TheTexts().std_unicode_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Equal1K_StdU16String);

void BM_Compare1K_QKStringUnicode(benchmark::State &state) {
    QKStringRef a = TheTexts().unicode, b = TheTexts().unicode_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringCompareTo(a, b, kQKStringOptionExact));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Compare1K_QKStringUnicode);

void BM_Compare1K_StdU16String(benchmark::State &state) {
    const std::u16string &a = TheTexts().std_unicode, &b = TheTexts().std_unicode_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_Compare1K_StdU16String);

// Caseless equality of native text (file names, keywords): the native lower-case table.
void BM_EqualCaseless1K_QKStringNative(benchmark::State &state) {
    QKStringRef a = TheTexts().native, b = TheTexts().native_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringIsEqualTo(a, b, kQKStringOptionCaseless));
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_EqualCaseless1K_QKStringNative);

void BM_EqualCaseless1K_StdStringToLower(benchmark::State &state) {
    const std::string &a = TheTexts().std_native, &b = TheTexts().std_native_copy;
    for (auto _ : state) {
        bool equal = a.size() == b.size();
        for (size_t i = 0; equal && i < a.size(); i++)
            equal = std::tolower(static_cast<unsigned char>(a[i])) == std::tolower(static_cast<unsigned char>(b[i]));
        benchmark::DoNotOptimize(equal);
    }
    state.counters["per_op"] = PerOp(1);
}
BENCHMARK(BM_EqualCaseless1K_StdStringToLower);

} // namespace

int main(int argc, char **argv) {
    if (!QKFoundationInitialize()) {
        std::fprintf(stderr, "the value library failed to initialise\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &TheTexts();
    QKFoundationFinalize();
    return 0;
}
