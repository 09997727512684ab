// Value library costs against plain C++ doing the same work: appends to one growing string,
// the create/release cycle of small strings and numbers, hashing, comparing and caseless
// comparing 1 KiB texts (native and UTF-16).
//
// The hash baselines compute the engine's own hash (FNV-1a over each code point's two low
// bytes, whose values are fixed) as a plain loop, and are checked to give the same value;
// std::hash is listed beside them as the cost of a word-at-a-time function. Equality
// baselines are memcmp; the ordering baseline skips equal blocks with memcmp.
#include "bench/bench_support.h"

#include "foundation/foundation.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

constexpr int kOps = 1000000;

// --- one million one-character appends --------------------------------------------------

void Append_Native_Engine(benchmark::State &state) {
    for (auto _ : state) {
        QKStringRef s = nullptr;
        QKStringCreateMutable(0, s);
        for (int i = 0; i < kOps; i++)
            QKStringAppendNativeChar(s, static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(QKStringGetLength(s));
        QKValueRelease(s);
    }
    QKBenchRow(state, "append one character 1,000,000 times, native", kOps);
}
BENCHMARK(Append_Native_Engine)->Name("Append_Native/engine")->Unit(benchmark::kMillisecond);

void Append_Native_StdString(benchmark::State &state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kOps; i++)
            s.push_back(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(s.data());
    }
    QKBenchRow(state, "std::string push_back", kOps);
}
BENCHMARK(Append_Native_StdString)->Name("Append_Native/std_string")->Unit(benchmark::kMillisecond);

void Append_UTF16_Engine(benchmark::State &state) {
    for (auto _ : state) {
        QKStringRef s = nullptr;
        QKStringCreateMutableUnicode(0, s);
        for (int i = 0; i < kOps; i++)
            QKStringAppendChar(s, static_cast<char16_t>(0x4E00 + (i & 15)));
        benchmark::DoNotOptimize(QKStringGetLength(s));
        QKValueRelease(s);
    }
    QKBenchRow(state, "append one character 1,000,000 times, UTF-16", kOps);
}
BENCHMARK(Append_UTF16_Engine)->Name("Append_UTF16/engine")->Unit(benchmark::kMillisecond);

void Append_UTF16_StdU16String(benchmark::State &state) {
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < kOps; i++)
            s.push_back(static_cast<char16_t>(0x4E00 + (i & 15)));
        benchmark::DoNotOptimize(s.data());
    }
    QKBenchRow(state, "std::u16string push_back", kOps);
}
BENCHMARK(Append_UTF16_StdU16String)->Name("Append_UTF16/std_u16string")->Unit(benchmark::kMillisecond);

// --- small strings and numbers created and released --------------------------------------

// 20 characters: beyond std::string's in-place buffer, so both sides allocate.
const char kSmall[] = "a small string value";

void CreateRelease_String_Engine(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kOps; i++) {
            QKStringRef s = nullptr;
            QKStringCreateWithNativeChars(kSmall, sizeof kSmall - 1, s);
            benchmark::DoNotOptimize(s);
            QKValueRelease(s);
        }
    }
    QKBenchRow(state, "create and release a 20-character string", kOps);
}
BENCHMARK(CreateRelease_String_Engine)->Name("CreateRelease_String/engine")->Unit(benchmark::kMillisecond);

void CreateRelease_String_StdString(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kOps; i++) {
            std::string s(kSmall, sizeof kSmall - 1);
            benchmark::DoNotOptimize(s.data());
        }
    }
    QKBenchRow(state, "std::string", kOps);
}
BENCHMARK(CreateRelease_String_StdString)->Name("CreateRelease_String/std_string")->Unit(benchmark::kMillisecond);

void CreateRelease_Number_Engine(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kOps; i++) {
            QKNumberRef n = nullptr;
            QKNumberCreateWithReal(i * 0.5, n);
            benchmark::DoNotOptimize(n);
            QKValueRelease(n);
        }
    }
    QKBenchRow(state, "create and release a number", kOps);
}
BENCHMARK(CreateRelease_Number_Engine)->Name("CreateRelease_Number/engine")->Unit(benchmark::kMillisecond);

// A heap-allocated record of the same size.
struct Boxed {
    int32_t references;
    uint32_t flags;
    double value;
};

void CreateRelease_Number_UniquePtr(benchmark::State &state) {
    for (auto _ : state) {
        for (int i = 0; i < kOps; i++) {
            auto n = std::make_unique<Boxed>(Boxed{1, 0, i * 0.5});
            benchmark::DoNotOptimize(n.get());
        }
    }
    QKBenchRow(state, "make_unique of a record of the same size", kOps);
}
BENCHMARK(CreateRelease_Number_UniquePtr)->Name("CreateRelease_Number/make_unique")->Unit(benchmark::kMillisecond);

// --- hashing and comparing 1 KiB texts -----------------------------------------------------

constexpr uint32_t kTextLength = 1024;

// Printable ASCII, so that the native bytes are their own code points.
std::string NativeText() {
    std::string s;
    for (int i = 0; s.size() < kTextLength; i++)
        s += static_cast<char>(' ' + (i * 7) % 94);
    return s;
}

std::u16string UnicodeText() {
    std::u16string s;
    for (int i = 0; s.size() < kTextLength; i++)
        s += static_cast<char16_t>((i % 5 == 0) ? 0x4E00 + i % 300 : u'a' + i % 26);
    return s;
}

std::string Uppercase(const std::string &s) {
    std::string out = s;
    for (char &c : out)
        c = QKNativeCharUppercase(c);
    return out;
}

// Equal texts in distinct buffers, so that no comparison can stop at identity.
struct Texts {
    QKStringRef native = nullptr, native_copy = nullptr, native_upper = nullptr;
    QKStringRef unicode = nullptr, unicode_copy = nullptr;
    std::string std_native, std_native_copy, std_native_upper;
    std::u16string std_unicode, std_unicode_copy;
    Texts() {
        std_native = std_native_copy = NativeText();
        std_native_upper = Uppercase(std_native);
        std_unicode = std_unicode_copy = UnicodeText();
        QKStringCreateWithNativeChars(std_native.data(), kTextLength, native);
        QKStringCreateWithNativeChars(std_native.data(), kTextLength, native_copy);
        QKStringCreateWithNativeChars(std_native_upper.data(), kTextLength, native_upper);
        QKStringCreateWithChars(std_unicode.data(), kTextLength, unicode);
        QKStringCreateWithChars(std_unicode.data(), kTextLength, unicode_copy);
    }
    ~Texts() {
        for (QKStringRef s : {native, native_copy, native_upper, unicode, unicode_copy})
            QKValueRelease(s);
    }
};

Texts *g_texts = nullptr;

bool Initialise() {
    if (!QKFoundationInitialize())
        return false;
    g_texts = new Texts;
    return true;
}

void Finalise() {
    delete g_texts; // before the library, which owns the strings' storage
    QKFoundationFinalize();
}

void Hash_Native_Engine(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringHash(g_texts->native, kQKStringOptionExact));
    QKBenchRow(state, "hash 1 KiB, native");
}
BENCHMARK(Hash_Native_Engine)->Name("Hash_Native/engine");

void Hash_Native_PlainFNV(benchmark::State &state) {
    const std::string &s = g_texts->std_native;
    if (QKBenchPlainFNV(s.data(), s.size()) != QKStringHash(g_texts->native, kQKStringOptionExact))
        state.SkipWithError("the baseline's hash differs from the engine's");
    for (auto _ : state)
        benchmark::DoNotOptimize(QKBenchPlainFNV(s.data(), s.size()));
    QKBenchRow(state, "the same hash, a plain loop");
}
BENCHMARK(Hash_Native_PlainFNV)->Name("Hash_Native/plain_fnv");

void Hash_Native_StdHash(benchmark::State &state) {
    const std::string &s = g_texts->std_native;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::hash<std::string>{}(s));
    QKBenchRow(state, "std::hash (another function, word at a time)");
}
BENCHMARK(Hash_Native_StdHash)->Name("Hash_Native/std_hash");

void Hash_UTF16_Engine(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringHash(g_texts->unicode, kQKStringOptionExact));
    QKBenchRow(state, "hash 1 KiB, UTF-16");
}
BENCHMARK(Hash_UTF16_Engine)->Name("Hash_UTF16/engine");

void Hash_UTF16_PlainFNV(benchmark::State &state) {
    const std::u16string &s = g_texts->std_unicode;
    if (QKBenchPlainFNV(s.data(), s.size()) != QKStringHash(g_texts->unicode, kQKStringOptionExact))
        state.SkipWithError("the baseline's hash differs from the engine's");
    for (auto _ : state)
        benchmark::DoNotOptimize(QKBenchPlainFNV(s.data(), s.size()));
    QKBenchRow(state, "the same hash, a plain loop");
}
BENCHMARK(Hash_UTF16_PlainFNV)->Name("Hash_UTF16/plain_fnv");

void Hash_UTF16_StdHash(benchmark::State &state) {
    const std::u16string &s = g_texts->std_unicode;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::hash<std::u16string>{}(s));
    QKBenchRow(state, "std::hash (another function, word at a time)");
}
BENCHMARK(Hash_UTF16_StdHash)->Name("Hash_UTF16/std_hash");

void Equal_Native_Engine(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringIsEqualTo(g_texts->native, g_texts->native_copy, kQKStringOptionExact));
    QKBenchRow(state, "equal 1 KiB, native");
}
BENCHMARK(Equal_Native_Engine)->Name("Equal_Native/engine");

template <typename Text> bool MemcmpEqual(const Text &a, const Text &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

void Equal_Native_Memcmp(benchmark::State &state) {
    const std::string &a = g_texts->std_native, &b = g_texts->std_native_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(MemcmpEqual(a, b));
    QKBenchRow(state, "memcmp");
}
BENCHMARK(Equal_Native_Memcmp)->Name("Equal_Native/memcmp");

void Equal_UTF16_Engine(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringIsEqualTo(g_texts->unicode, g_texts->unicode_copy, kQKStringOptionExact));
    QKBenchRow(state, "equal 1 KiB, UTF-16");
}
BENCHMARK(Equal_UTF16_Engine)->Name("Equal_UTF16/engine");

void Equal_UTF16_Memcmp(benchmark::State &state) {
    const std::u16string &a = g_texts->std_unicode, &b = g_texts->std_unicode_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(MemcmpEqual(a, b));
    QKBenchRow(state, "memcmp");
}
BENCHMARK(Equal_UTF16_Memcmp)->Name("Equal_UTF16/memcmp");

void Compare_UTF16_Engine(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringCompareTo(g_texts->unicode, g_texts->unicode_copy, kQKStringOptionExact));
    QKBenchRow(state, "compare (order) 1 KiB, UTF-16");
}
BENCHMARK(Compare_UTF16_Engine)->Name("Compare_UTF16/engine");

// Code-unit order: equal 32-unit blocks are skipped with memcmp, the first unequal block is
// walked unit by unit. Without surrogates code-unit order is code-point order.
int CompareUnits(const std::u16string &a, const std::u16string &b) {
    size_t n = a.size() < b.size() ? a.size() : b.size(), i = 0;
    while (i + 32 <= n && std::memcmp(a.data() + i, b.data() + i, 64) == 0)
        i += 32;
    for (; i < n; i++)
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void Compare_UTF16_Memcmp(benchmark::State &state) {
    const std::u16string &a = g_texts->std_unicode, &b = g_texts->std_unicode_copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareUnits(a, b));
    QKBenchRow(state, "memcmp over 32-unit blocks, then units");
}
BENCHMARK(Compare_UTF16_Memcmp)->Name("Compare_UTF16/block_memcmp");

// Caseless equality of native text (file names, keywords) against its upper-case copy.
void EqualCaseless_Native_Engine(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QKStringIsEqualTo(g_texts->native, g_texts->native_upper, kQKStringOptionFolded));
    QKBenchRow(state, "caseless equal 1 KiB, native, against upper case");
}
BENCHMARK(EqualCaseless_Native_Engine)->Name("EqualCaseless_Native/engine");

// The same 256-byte lower-case table, a plain loop.
void EqualCaseless_Native_Table(benchmark::State &state) {
    const std::string &a = g_texts->std_native, &b = g_texts->std_native_upper;
    for (auto _ : state) {
        bool equal = a.size() == b.size();
        for (size_t i = 0; equal && i < a.size(); i++)
            equal = kQKNativeLowercaseTable[static_cast<uint8_t>(a[i])] ==
                    kQKNativeLowercaseTable[static_cast<uint8_t>(b[i])];
        benchmark::DoNotOptimize(equal);
    }
    QKBenchRow(state, "lower-case table loop");
}
BENCHMARK(EqualCaseless_Native_Table)->Name("EqualCaseless_Native/table_loop");

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
