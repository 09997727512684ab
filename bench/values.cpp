// Value library costs against plain C++ doing the same work: appends to one growing string,
// the create/release cycle of small strings and numbers, hashing, comparing and caseless
// comparing 1 KiB texts (native and UTF-16).
//
// The hash baselines compute the engine's own hash (FNV-1a over each code point's two low
// bytes, whose values are fixed) as a plain loop, and are checked to give the same value;
// std::hash is a second baseline, the cost of a word-at-a-time function. Equality baselines
// are memcmp; the ordering baseline skips equal blocks with memcmp.
#include "bench/bench_support.h"

#include "foundation/foundation.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

// Each row hands QKBenchPair two functions that repeat the same work n times, one through the
// value library and one in plain C++. The append and create/release rows make and release their
// values inside the loop, while the hashing and comparing rows read one shared Texts object
// through g_texts. Initialise builds that object once the foundation is up, and it has to exist
// before those rows run. Finalise deletes it before the foundation goes down, and main passes both
// functions to QKBenchMain.
constexpr int kOps = 1000000;

// --- one million one-character appends --------------------------------------------------

void AppendNative(benchmark::State &state) {
    // kOps goes in with the labels because one pass of n makes a million appends; the
    // create/release rows do one operation a pass and give no count.
    QKBenchPair(
        state, {"append one character 1,000,000 times, native", "std::string push_back", kOps},
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // A new string for every pass keeps the cost of growing the storage inside the
                // measured work, as with the std::string declared inside the baseline's loop.
                QKStringRef s = nullptr;
                QKStringCreateMutable(0, s);
                // The mask cycles through sixteen letters, 'a' to 'p': i = 17 gives 1, hence 'b'.
                // Both sides append the same sequence.
                for (int i = 0; i < kOps; i++)
                    QKStringAppendNativeChar(s, static_cast<char>('a' + (i & 15)));
                benchmark::DoNotOptimize(QKStringGetLength(s));
                QKValueRelease(s);
            }
        },
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                std::string s;
                for (int i = 0; i < kOps; i++)
                    s.push_back(static_cast<char>('a' + (i & 15)));
                benchmark::DoNotOptimize(s.data());
            }
        });
}
QK_BENCH_ROW(AppendNative, "Append_Native/std_string");

void AppendUTF16(benchmark::State &state) {
    QKBenchPair(
        state, {"append one character 1,000,000 times, UTF-16", "std::u16string push_back", kOps},
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKStringRef s = nullptr;
                QKStringCreateMutableUnicode(0, s);
                // The units run from 0x4E00 to 0x4E0F. None fits in one byte, so the text can't be
                // held as native characters, and none is a surrogate.
                for (int i = 0; i < kOps; i++)
                    QKStringAppendChar(s, static_cast<char16_t>(0x4E00 + (i & 15)));
                benchmark::DoNotOptimize(QKStringGetLength(s));
                QKValueRelease(s);
            }
        },
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                std::u16string s;
                for (int i = 0; i < kOps; i++)
                    s.push_back(static_cast<char16_t>(0x4E00 + (i & 15)));
                benchmark::DoNotOptimize(s.data());
            }
        });
}
QK_BENCH_ROW(AppendUTF16, "Append_UTF16/std_u16string");

// --- small strings and numbers created and released --------------------------------------

// 20 characters: beyond std::string's in-place buffer, so both sides allocate.
const char kSmall[] = "a small string value";

void CreateReleaseString(benchmark::State &state) {
    QKBenchPair(
        state, {"create and release a 20-character string", "std::string"},
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKStringRef s = nullptr;
                // sizeof counts the terminating zero, so 21 - 1 passes the 20 characters alone.
                QKStringCreateWithNativeChars(kSmall, sizeof kSmall - 1, s);
                benchmark::DoNotOptimize(s);
                QKValueRelease(s);
            }
        },
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // The length is given here too, so the baseline doesn't pay for a strlen that the
                // other side is spared.
                std::string s(kSmall, sizeof kSmall - 1);
                benchmark::DoNotOptimize(s.data());
            }
        });
}
QK_BENCH_ROW(CreateReleaseString, "CreateRelease_String/std_string");

// The baseline: a heap-allocated record of the same size.
struct Boxed {
    // Two 4-byte fields and an 8-byte double make 16 bytes without padding. Only the size and the
    // cost of filling the fields matter, as nothing reads them back.
    int32_t references;
    uint32_t flags;
    double value;
};

void CreateReleaseNumber(benchmark::State &state) {
    QKBenchPair(
        state, {"create and release a number", "make_unique of a record of the same size"},
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKNumberRef number = nullptr;
                // The value changes with every pass (0, 0.5, 1, 1.5), so whole and fractional
                // numbers alternate.
                QKNumberCreateWithReal(double(k) * 0.5, number);
                benchmark::DoNotOptimize(number);
                QKValueRelease(number);
            }
        },
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                auto number = std::make_unique<Boxed>(Boxed{1, 0, double(k) * 0.5});
                benchmark::DoNotOptimize(number.get());
            }
        });
}
QK_BENCH_ROW(CreateReleaseNumber, "CreateRelease_Number/make_unique");

// --- hashing and comparing 1 KiB texts -----------------------------------------------------

constexpr uint32_t kTextLength = 1024;

// Printable ASCII, so that the native bytes are their own code points.
std::string NativeText() {
    std::string s;
    // 7 and 94 share no factor, so all 94 characters from ' ' to '}' appear before the sequence
    // repeats: i = 13 gives 91, which is '{', and i = 14 wraps to 4, which is '$'. Each step adds
    // one character, so the text ends at exactly kTextLength.
    for (int i = 0; s.size() < kTextLength; i++)
        s += static_cast<char>(' ' + (i * 7) % 94);
    return s;
}

std::u16string UnicodeText() {
    std::u16string s;
    // Every fifth unit comes from 0x4E00 upwards and the rest are 'a' to 'z': i = 5 gives 0x4E05,
    // i = 6 gives 'g'. The highest is 0x4E00 + 295 = 0x4F27, well below the surrogates, which
    // CompareUnits relies on for its order to be code-point order.
    for (int i = 0; s.size() < kTextLength; i++)
        s += static_cast<char16_t>((i % 5 == 0) ? 0x4E00 + i % 300 : u'a' + i % 26);
    return s;
}

// Maps byte for byte, so the result keeps the length of the input and can be passed on with
// kTextLength.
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
        // The count is in code units: 1,024 units take 2,048 bytes, twice what the native texts
        // hold.
        QKStringCreateWithChars(std_unicode.data(), kTextLength, unicode);
        QKStringCreateWithChars(std_unicode.data(), kTextLength, unicode_copy);
    }
    ~Texts() {
        // Each handle came from its own create call, so each is released once, the copies
        // included.
        for (QKStringRef s : {native, native_copy, native_upper, unicode, unicode_copy})
            QKValueRelease(s);
    }
};

// A pointer, because a global Texts object would be constructed before main and so create its
// strings ahead of QKFoundationInitialize.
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

void HashNativePlain(benchmark::State &state) {
    const std::string &s = g_texts->std_native;
    // This check runs outside the two timed sides and adds nothing to their figures. The ratio
    // means something only while both sides compute the same value.
    if (QKBenchPlainFNV(s.data(), s.size()) != QKStringHash(g_texts->native, kQKStringOptionExact))
        state.SkipWithError("the baseline's hash differs from the engine's");
    QKBenchPair(state, {"hash 1 KiB, native", "the same hash, a plain loop"},
                QK_BENCH_SIDE(QKStringHash(g_texts->native, kQKStringOptionExact)),
                QK_BENCH_SIDE(QKBenchPlainFNV(s.data(), s.size())));
}
QK_BENCH_ROW(HashNativePlain, "Hash_Native/plain_fnv");

// There is no check for equal values here, since std::hash is a different function and only its
// time is of interest.
void HashNativeStd(benchmark::State &state) {
    const std::string &s = g_texts->std_native;
    QKBenchPair(state, {"hash 1 KiB, native", "std::hash (another function, word at a time)"},
                QK_BENCH_SIDE(QKStringHash(g_texts->native, kQKStringOptionExact)),
                QK_BENCH_SIDE(std::hash<std::string>{}(s)));
}
QK_BENCH_ROW(HashNativeStd, "Hash_Native/std_hash");

void HashUTF16Plain(benchmark::State &state) {
    const std::u16string &s = g_texts->std_unicode;
    if (QKBenchPlainFNV(s.data(), s.size()) != QKStringHash(g_texts->unicode, kQKStringOptionExact))
        state.SkipWithError("the baseline's hash differs from the engine's");
    QKBenchPair(state, {"hash 1 KiB, UTF-16", "the same hash, a plain loop"},
                QK_BENCH_SIDE(QKStringHash(g_texts->unicode, kQKStringOptionExact)),
                QK_BENCH_SIDE(QKBenchPlainFNV(s.data(), s.size())));
}
QK_BENCH_ROW(HashUTF16Plain, "Hash_UTF16/plain_fnv");

void HashUTF16Std(benchmark::State &state) {
    const std::u16string &s = g_texts->std_unicode;
    QKBenchPair(state, {"hash 1 KiB, UTF-16", "std::hash (another function, word at a time)"},
                QK_BENCH_SIDE(QKStringHash(g_texts->unicode, kQKStringOptionExact)),
                QK_BENCH_SIDE(std::hash<std::u16string>{}(s)));
}
QK_BENCH_ROW(HashUTF16Std, "Hash_UTF16/std_hash");

// The sizes are compared first, so memcmp can't read past the shorter text. Its count is in bytes,
// hence the factor sizeof a[0]: 1,024 UTF-16 units make 2,048.
template <typename Text> bool MemcmpEqual(const Text &a, const Text &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

void EqualNative(benchmark::State &state) {
    // The two texts are equal, so neither side can stop early at a difference.
    QKBenchPair(state, {"equal 1 KiB, native", "memcmp"},
                QK_BENCH_SIDE(QKStringIsEqualTo(g_texts->native, g_texts->native_copy, kQKStringOptionExact)),
                QK_BENCH_SIDE(MemcmpEqual(g_texts->std_native, g_texts->std_native_copy)));
}
QK_BENCH_ROW(EqualNative, "Equal_Native/memcmp");

void EqualUTF16(benchmark::State &state) {
    QKBenchPair(state, {"equal 1 KiB, UTF-16", "memcmp"},
                QK_BENCH_SIDE(QKStringIsEqualTo(g_texts->unicode, g_texts->unicode_copy, kQKStringOptionExact)),
                QK_BENCH_SIDE(MemcmpEqual(g_texts->std_unicode, g_texts->std_unicode_copy)));
}
QK_BENCH_ROW(EqualUTF16, "Equal_UTF16/memcmp");

// Code-unit order: equal 32-unit blocks are skipped with memcmp, the first unequal block is
// walked unit by unit. Without surrogates code-unit order is code-point order.
int CompareUnits(const std::u16string &a, const std::u16string &b) {
    size_t n = a.size() < b.size() ? a.size() : b.size(), i = 0;
    // 32 units are 64 bytes, and i + 32 <= n keeps the block inside both texts. With n = 70 the
    // blocks at 0 and 32 are tried and units 64 to 69 are left to the loop below. memcmp decides
    // only equality here: on a little-endian machine 0x0100 is stored as 00 01 and 0x00FF as FF
    // 00, so byte order would rank them wrongly.
    while (i + 32 <= n && std::memcmp(a.data() + i, b.data() + i, 64) == 0)
        i += 32;
    // Starts at the first unequal block or at the tail. The units are widened to int before
    // subtracting, so the difference keeps its sign and can't overflow.
    for (; i < n; i++)
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
    // When one text is a prefix of the other the shorter sorts first: "ab" against "abc" gives -1.
    // Two empty texts give 0.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void CompareUTF16(benchmark::State &state) {
    QKBenchPair(state, {"compare (order) 1 KiB, UTF-16", "memcmp over 32-unit blocks, then units"},
                QK_BENCH_SIDE(QKStringCompareTo(g_texts->unicode, g_texts->unicode_copy, kQKStringOptionExact)),
                QK_BENCH_SIDE(CompareUnits(g_texts->std_unicode, g_texts->std_unicode_copy)));
}
QK_BENCH_ROW(CompareUTF16, "Compare_UTF16/block_memcmp");

// Caseless equality of native text (file names, keywords) against its upper-case copy; the
// baseline walks the same 256-byte lower-case table.
void EqualCaselessNative(benchmark::State &state) {
    QKBenchPair(state, {"caseless equal 1 KiB, native, against upper case", "lower-case table loop"},
                QK_BENCH_SIDE(QKStringIsEqualTo(g_texts->native, g_texts->native_upper, kQKStringOptionFolded)),
                [](int64_t n) {
                    const std::string &a = g_texts->std_native, &b = g_texts->std_native_upper;
                    for (int64_t k = 0; k < n; k++) {
                        bool equal = a.size() == b.size();
                        // The loop ends at the first mismatch, and unequal sizes keep it from
                        // starting, so b is never indexed past its end. The cast to uint8_t
                        // matters where char is signed: byte 0xE9 would otherwise index the table
                        // at -23.
                        for (size_t i = 0; equal && i < a.size(); i++)
                            equal = kQKNativeLowercaseTable[static_cast<uint8_t>(a[i])] ==
                                    kQKNativeLowercaseTable[static_cast<uint8_t>(b[i])];
                        // Without this use of the result the compiler could drop the whole
                        // comparison.
                        benchmark::DoNotOptimize(equal);
                    }
                });
}
QK_BENCH_ROW(EqualCaselessNative, "EqualCaseless_Native/table_loop");

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
