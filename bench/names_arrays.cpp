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

// Appends the decimal index to the prefix, so no two keys of one call are equal: "name_" gives
// "name_0" up to "name_99999", with lengths from 6 to 10 because nothing pads the digits. The
// prefix and digits must fit 63 characters; snprintf would cut a longer text, and keys that lose
// their digits would no longer be distinct.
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

// Narrows a length to the 32 bits passed to the native-character calls. The longest text here is 1
// MiB, far below the limit; a text of 4 GiB or more would have its length wrapped.
uint32_t Size(const std::string &s) { return static_cast<uint32_t>(s.size()); }

// The same lower-case table as the engine's caseless names use.
void LowerInto(const std::string &from, std::string &to) {
    // Resizing keeps the capacity the buffer already has, so a caller that passes the same buffer
    // again normally allocates nothing. One byte gives one byte, so an offset found in the result
    // is valid in the source too, which ReplaceStd depends on. The index goes through uint8_t
    // because a plain char may be signed and bytes above 127 would index before the table.
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); i++)
        to[i] = static_cast<char>(kQKNativeLowercaseTable[static_cast<uint8_t>(from[i])]);
}

// --- names ----------------------------------------------------------------------------

constexpr int kDistinctNames = 100000;
// One name made or looked up this many times a batch (the batch count makes up the rest).
constexpr int kRepeats = 1000;

// Each batch makes the names and, untimed, releases them again.
void NamesCreateDistinct(benchmark::State &state) {
    // Keys and the slots for the names are set up once, outside both sides, so building the text
    // is not part of the measurement. Slot i receives the name of key i and is overwritten in the
    // next batch, which is correct only because the batch before has released it.
    std::vector<std::string> keys = Keys(kDistinctNames, "name_");
    std::vector<QKNameRef> names(keys.size());
    std::unordered_set<std::string> table;
    QKBenchPair(
        state,
        {"create 100,000 distinct names", "std::unordered_set<std::string> emplace (exact text only)", kDistinctNames},
        [&](int64_t n, QKBenchClock &clock) {
            for (int64_t k = 0; k < n; k++) {
                // The clock runs around the creations alone and is started and stopped once per
                // batch, not per name, so its own cost is spread over 100,000 calls.
                clock.start();
                for (size_t i = 0; i < keys.size(); i++)
                    QKNameCreateWithNativeChars(keys[i].data(), Size(keys[i]), names[i]);
                clock.stop();
                for (QKNameRef name : names)
                    QKValueRelease(name);
            }
        },
        // Exact interning only: a name also joins the group of names equal to it caselessly.
        [&](int64_t n, QKBenchClock &clock) {
            for (int64_t k = 0; k < n; k++) {
                clock.start();
                for (const std::string &key : keys)
                    benchmark::DoNotOptimize(table.emplace(key.data(), key.size()));
                clock.stop();
                // Assigning a new set, rather than calling clear(), also gives up the bucket
                // array. Each batch therefore starts from an empty table and pays for its growth
                // again.
                table = std::unordered_set<std::string>();
            }
        });
}
QK_BENCH_ROW(NamesCreateDistinct, "Names_CreateDistinct/unordered_set");

void NamesLookupDistinct(benchmark::State &state) {
    std::vector<std::string> keys = Keys(kDistinctNames, "name_");
    // These references are not read by the timed loops. They keep the names in existence, so that
    // looking up a probe, which is a string and not a name, has something to find.
    std::vector<QKNameRef> names(keys.size());
    std::vector<QKStringRef> probes(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        QKNameCreateWithNativeChars(keys[i].data(), Size(keys[i]), names[i]);
        QKStringCreateWithNativeChars(keys[i].data(), Size(keys[i]), probes[i]);
    }
    // A table of lower-cased keys; each probe is lower-cased into a buffer, then found.
    std::unordered_set<std::string> table;
    // One buffer serves the set-up loop and the baseline's timed loop, which captures it by
    // reference. The insert below copies it, so overwriting it for the next key leaves the table
    // intact.
    std::string lower;
    for (const std::string &key : keys) {
        LowerInto(key, lower);
        table.insert(lower);
    }
    QKBenchPair(
        state,
        {"look up 100,000 distinct names caselessly", "lower-case, then std::unordered_set find", kDistinctNames},
        [&](int64_t n) {
            // A batch looks up every probe once, 100,000 in all, matching the count given in the
            // row. The same holds for the baseline below, so both sides are divided by the same
            // number.
            for (int64_t k = 0; k < n; k++)
                for (QKStringRef probe : probes)
                    benchmark::DoNotOptimize(QKNameLookupCaseless(probe));
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (const std::string &key : keys) {
                    LowerInto(key, lower);
                    benchmark::DoNotOptimize(table.find(lower));
                }
        });
    for (size_t i = 0; i < keys.size(); i++) {
        QKValueRelease(names[i]);
        QKValueRelease(probes[i]);
    }
}
QK_BENCH_ROW(NamesLookupDistinct, "Names_LookupDistinct/unordered_set");

void NamesCreateOne(benchmark::State &state) {
    // This reference is held across the whole run so that each creation in the loop finds a name
    // that exists already, and the release after it does not drop the last reference. Without it,
    // each pass would create and destroy the name.
    QKNameRef held = nullptr;
    QKNameCreateWithNativeChars("mouseUp", 7, held);
    std::unordered_map<std::string, int> table;
    table["mouseUp"] = 1;
    QKBenchPair(
        state,
        {"create (find) and release one existing name", "std::unordered_map find, reference count up and down",
         kRepeats},
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (int i = 0; i < kRepeats; i++) {
                    QKNameRef name = nullptr;
                    QKNameCreateWithNativeChars("mouseUp", 7, name);
                    QKValueRelease(name);
                }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (int i = 0; i < kRepeats; i++) {
                    // The key is put into the table before the run, so the iterator can be used
                    // without comparing it to end().
                    auto it = table.find(std::string("mouseUp", 7));
                    ++it->second;
                    // Stands between the increment and the decrement so that the compiler cannot
                    // cancel one against the other and drop both.
                    benchmark::DoNotOptimize(it);
                    --it->second;
                }
        });
    QKValueRelease(held);
}
QK_BENCH_ROW(NamesCreateOne, "Names_CreateOne/unordered_map");

void NamesLookupOne(benchmark::State &state) {
    // The name held is "mouseUp" while the probe is "MOUSEUP", so only a caseless comparison can
    // match them. The baseline's table holds the text already in lower case, "mouseup", and
    // lower-cases its probe on each pass. The held name must outlive the loops, or the lookup
    // would measure a miss.
    QKNameRef held = nullptr;
    QKNameCreateWithNativeChars("mouseUp", 7, held);
    QKStringRef probe = nullptr;
    QKStringCreateWithCString("MOUSEUP", probe);
    std::unordered_set<std::string> table{"mouseup"};
    const std::string std_probe = "MOUSEUP";
    std::string lower;
    QKBenchPair(
        state, {"look up one name caselessly", "lower-case, then std::unordered_set find", kRepeats},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (int i = 0; i < kRepeats; i++)
                    benchmark::DoNotOptimize(QKNameLookupCaseless(probe));
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (int i = 0; i < kRepeats; i++) {
                    LowerInto(std_probe, lower);
                    benchmark::DoNotOptimize(table.find(lower));
                }
        });
    QKValueRelease(held);
    QKValueRelease(probe);
}
QK_BENCH_ROW(NamesLookupOne, "Names_LookupOne/unordered_set");

// --- arrays ---------------------------------------------------------------------------------

constexpr int kArrayKeys = 1000000;

// The million keys are built on the first call and then shared by all the array rows, so later
// rows do not pay for them. The returned reference stays valid until the program ends, and callers
// may keep it.
const std::vector<std::string> &ArrayKeys() {
    static const std::vector<std::string> keys = Keys(kArrayKeys, "key");
    return keys;
}

// Names made before the loop, and for the baseline the same keys as pre-made records.
struct PremadeKey {
    std::string text;
    // Computed once in Premade's constructor; PremadeKeyHash merely reads it, so inserting into
    // the baseline's map never goes over the text.
    size_t hash;
};

// Supplies the hash only. The map keeps its default equality for pointers, so two records with the
// same text would count as different keys. The fetch must therefore use the very records that were
// stored, as ArrayPremade does.
struct PremadeKeyHash {
    size_t operator()(const PremadeKey *k) const { return k->hash; }
};

// Entry i of both vectors stands for the same text. The struct owns one reference to each name and
// gives it back once, in the destructor, so it is kept as a single local that outlives the
// measured loops.
struct Premade {
    std::vector<QKNameRef> names;
    std::vector<PremadeKey> keys;
    Premade() {
        const std::vector<std::string> &texts = ArrayKeys();
        names.resize(texts.size());
        // Both vectors get their full size here and do not grow afterwards, because the baseline's
        // map stores the addresses of these records and a reallocation would leave them dangling.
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

// Operations in one batch: 1,000,000 for stores alone, 2,000,000 when each key is also fetched.
double ArrayOps(bool fetch) { return double(kArrayKeys) * (fetch ? 2 : 1); }

const char *ArrayLabel(bool made_in_loop, bool case_sensitive, bool fetch) {
    // The flags index the table as 0 or 1 in the order made_in_loop, case_sensitive, fetch. For
    // example, (true, false, true) picks labels[1][0][1], the stores and fetches with names made
    // in the loop, caseless. The nesting of the initialiser must keep this order.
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
    // Built before the pair runs, so making the names and hashes stays out of both sides. The two
    // lambdas take no clock, so creating, filling and freeing the container belongs to the batch
    // on either side. The keys are distinct even when case is ignored, so no store overwrites an
    // earlier one and the container ends with a million entries.
    Premade p;
    QKBenchPair(
        state,
        {ArrayLabel(false, case_sensitive, fetch),
         "std::unordered_map of pre-made keys (hash kept, compared by address)", ArrayOps(fetch)},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKArrayRef a = nullptr;
                QKArrayCreateMutable(a);
                for (QKNameRef name : p.names)
                    QKArrayStoreValue(a, case_sensitive, name, kQKTrue);
                if (fetch) {
                    // Receives the result of each fetch in turn and is not released, unlike the
                    // array itself.
                    QKValueRef v = nullptr;
                    for (QKNameRef name : p.names)
                        benchmark::DoNotOptimize(QKArrayFetchValue(a, case_sensitive, name, v));
                }
                QKValueRelease(a);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                std::unordered_map<const PremadeKey *, const void *, PremadeKeyHash> m;
                for (const PremadeKey &key : p.keys)
                    m[&key] = kQKTrue;
                if (fetch)
                    for (const PremadeKey &key : p.keys)
                        benchmark::DoNotOptimize(m.find(&key));
            }
        });
}

void ArrayMadeInLoop(benchmark::State &state, bool case_sensitive, bool fetch) {
    const std::vector<std::string> &keys = ArrayKeys();
    QKBenchPair(
        state,
        {ArrayLabel(true, case_sensitive, fetch), "std::unordered_map<std::string, ...> (hashes and copies each key)",
         ArrayOps(fetch)},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKArrayRef a = nullptr;
                QKArrayCreateMutable(a);
                for (const std::string &key : keys) {
                    // The loop's own reference lasts for one store only. The fetch pass makes the
                    // name again from the same bytes, so it measures creation, fetch and release
                    // together, and it relies on equal bytes leading to the same array entry.
                    QKNameRef name = nullptr;
                    QKNameCreateWithNativeChars(key.data(), Size(key), name);
                    QKArrayStoreValue(a, case_sensitive, name, kQKTrue);
                    QKValueRelease(name);
                }
                if (fetch) {
                    QKValueRef v = nullptr;
                    for (const std::string &key : keys) {
                        QKNameRef name = nullptr;
                        QKNameCreateWithNativeChars(key.data(), Size(key), name);
                        benchmark::DoNotOptimize(QKArrayFetchValue(a, case_sensitive, name, v));
                        QKValueRelease(name);
                    }
                }
                QKValueRelease(a);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                std::unordered_map<std::string, const void *> m;
                for (const std::string &key : keys)
                    m[key] = kQKTrue;
                if (fetch)
                    for (const std::string &key : keys)
                        benchmark::DoNotOptimize(m.find(key));
            }
        });
}

// The wrappers fix the two flags, first case_sensitive and then fetch, because a row is registered
// with a function that takes nothing but the state.
void ArrayStoreMadeInLoopCaseless(benchmark::State &state) { ArrayMadeInLoop(state, false, false); }
void ArrayStoreMadeInLoopCaseSensitive(benchmark::State &state) { ArrayMadeInLoop(state, true, false); }
void ArrayStoreFetchMadeInLoopCaseless(benchmark::State &state) { ArrayMadeInLoop(state, false, true); }
void ArrayStorePremadeCaseless(benchmark::State &state) { ArrayPremade(state, false, false); }
void ArrayStorePremadeCaseSensitive(benchmark::State &state) { ArrayPremade(state, true, false); }
void ArrayStoreFetchPremadeCaseless(benchmark::State &state) { ArrayPremade(state, false, true); }
void ArrayStoreFetchPremadeCaseSensitive(benchmark::State &state) { ArrayPremade(state, true, true); }
QK_BENCH_ROW(ArrayStoreMadeInLoopCaseless, "Array_Store_MadeInLoop_Caseless/unordered_map");
QK_BENCH_ROW(ArrayStoreMadeInLoopCaseSensitive, "Array_Store_MadeInLoop_CaseSensitive/unordered_map");
QK_BENCH_ROW(ArrayStoreFetchMadeInLoopCaseless, "Array_StoreFetch_MadeInLoop_Caseless/unordered_map");
QK_BENCH_ROW(ArrayStorePremadeCaseless, "Array_Store_Premade_Caseless/unordered_map_premade");
QK_BENCH_ROW(ArrayStorePremadeCaseSensitive, "Array_Store_Premade_CaseSensitive/unordered_map_premade");
QK_BENCH_ROW(ArrayStoreFetchPremadeCaseless, "Array_StoreFetch_Premade_Caseless/unordered_map_premade");
QK_BENCH_ROW(ArrayStoreFetchPremadeCaseSensitive, "Array_StoreFetch_Premade_CaseSensitive/unordered_map_premade");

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

// Pieces between separators, the last one kept only when not empty (as the engine's split).
template <typename Text> std::vector<Text> SplitStd(const Text &text, typename Text::value_type separator) {
    // "a\n\nb\n" gives "a", "" and "b": the empty piece in the middle is kept, while the one after
    // the last separator is dropped. Empty text gives no pieces at all.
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
        // Steps over the separator. When it was the last unit, start equals the text's size, which
        // find accepts and answers with npos, and the loop ends.
        start = end + 1;
    }
}

template <typename Text> void SplitLines(benchmark::State &state, const char *label, const char *baseline) {
    // Copies unit by unit, so for std::u16string each char is widened to 16 bits. That preserves
    // the text because it is plain ASCII; a byte above 127 could be sign-extended where char is
    // signed.
    const Text std_text(TenThousandLines().begin(), TenThousandLines().end());
    QKStringRef text = nullptr;
    QKStringCreateWithNativeChars(TenThousandLines().data(), Size(TenThousandLines()), text);
    // The width of the baseline's unit decides the engine string's form as well, so both sides
    // work on 16-bit text or both on 8-bit text.
    if (sizeof std_text[0] == 2)
        QKStringUnicodify(text);
    QKArrayRef lines = nullptr;
    // One untimed split on each side first. Equal counts show that both follow the same rule for
    // the piece after the last newline, without which the times would not compare the same work.
    QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionCaseless, lines);
    if (QKArrayGetCount(lines) != SplitStd(std_text, '\n').size())
        state.SkipWithError("the engine and the baseline split into different counts");
    QKValueRelease(lines);
    QKBenchPair(
        state, {label, baseline},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKArrayRef pieces = nullptr;
                QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionCaseless, pieces);
                benchmark::DoNotOptimize(QKArrayGetCount(pieces));
                QKValueRelease(pieces);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                benchmark::DoNotOptimize(SplitStd(std_text, '\n').size());
        });
    QKValueRelease(text);
}

void SplitLinesNative(benchmark::State &state) {
    // The text type has to be named here, since none of the function's parameters mentions it and
    // it cannot be deduced.
    SplitLines<std::string>(state, "split a 10,000-line text into lines, native",
                            "std::string find into std::vector<std::string>");
}
QK_BENCH_ROW(SplitLinesNative, "Split_Lines_Native/vector_string");

void SplitLinesUTF16(benchmark::State &state) {
    SplitLines<std::u16string>(state, "split a 10,000-line text into lines, UTF-16",
                               "std::u16string find into std::vector<std::u16string>");
}
QK_BENCH_ROW(SplitLinesUTF16, "Split_Lines_UTF16/vector_u16string");

void SplitItems(benchmark::State &state) {
    QKStringRef text = nullptr;
    QKStringCreateWithNativeChars(TenThousandLines().data(), Size(TenThousandLines()), text);
    // The lines are split once, before the timing, so that the loops measure the splitting into
    // items alone.
    QKArrayRef lines = nullptr;
    QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionCaseless, lines);
    std::vector<std::string> std_lines = SplitStd(TenThousandLines(), '\n');
    QKBenchPair(
        state, {"split each of those lines into items", "std::string find into std::vector<std::string>"},
        [&](int64_t n) {
            // The engine's array is indexed from 1 up to and including its count, unlike the
            // vector on the other side.
            for (int64_t k = 0; k < n; k++)
                for (int32_t i = 1; i <= static_cast<int32_t>(QKArrayGetCount(lines)); i++) {
                    // Fetched from the array and not released here, so the array has to stay alive
                    // during the loop; items is a new array for each line and is released. The
                    // cast to a string is valid because the elements come from splitting a string.
                    QKValueRef line = nullptr;
                    QKArrayFetchValueAtIndex(lines, i, line);
                    QKArrayRef items = nullptr;
                    QKStringSplit(static_cast<QKStringRef>(line), kQKCommaString, nullptr, kQKStringOptionCaseless,
                                  items);
                    benchmark::DoNotOptimize(QKArrayGetCount(items));
                    QKValueRelease(items);
                }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (const std::string &line : std_lines)
                    benchmark::DoNotOptimize(SplitStd(line, ',').size());
        });
    QKValueRelease(lines);
    QKValueRelease(text);
}
QK_BENCH_ROW(SplitItems, "Split_Items/vector_string");

// --- replace-all on 1 MiB ------------------------------------------------------------------

const std::string &MegabyteText() {
    // The sentence has 45 characters, so 23,301 whole copies make 1,048,545 and the last copy is
    // cut after 31, just behind "over ". That part still contains "fox", which makes 23,302
    // occurrences in exactly 1,048,576 characters.
    static const std::string text = [] {
        std::string t;
        while (t.size() < (1u << 20))
            t += "the quick brown fox jumps over the lazy dog. ";
        t.resize(1u << 20);
        return t;
    }();
    return text;
}

// Counts matches that do not overlap, since the search resumes behind the match just found: "aa"
// occurs once in "aaa". The pattern must not be empty, because the search would then stay where it
// is and never end.
size_t Occurrences(const std::string &text, const std::string &pattern) {
    size_t n = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + pattern.size()))
        n++;
    return n;
}

// Finds the (already folded) pattern in the folded text and builds the result from the
// original text; folding keeps one unit per unit in these texts.
template <typename Text> Text ReplaceStd(const Text &text, const Text &folded, const Text &pattern, const Text &with) {
    // With text "A FOX!", folded "a fox!", pattern "fox" and replacement "cat!", the match is at
    // 2: "A " and "cat!" are appended, start becomes 5, and the tail "!" gives "A cat!!". Exact
    // callers pass the same text twice. Text and folded must agree in length and offsets, and the
    // pattern must not be empty.
    Text out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at; (at = folded.find(pattern, start)) != Text::npos; start = at + pattern.size()) {
        out.append(text, start, at - start);
        out.append(with);
    }
    // Start is at most the text's size, so this append cannot throw; after a match at the very end
    // it adds nothing.
    out.append(text, start, Text::npos);
    return out;
}

// The engine replaces in a mutable copy of the text, made (and released) untimed; every
// "fox" ("FOX" caselessly) becomes "cat!", one unit longer.
template <typename Baseline>
void ReplaceAll(benchmark::State &state, bool wide, QKStringOptions options, QKBenchRowInfo info, Baseline &&baseline) {
    const std::string &text = MegabyteText();
    QKStringRef pattern = nullptr, replacement = nullptr;
    // The text contains "fox" in lower case only, so the upper-case pattern can match only if the
    // engine really ignores case.
    QKStringCreateWithCString(options == kQKStringOptionExact ? "fox" : "FOX", pattern);
    QKStringCreateWithCString("cat!", replacement);
    // Three units become four, so the length grows by one per occurrence: 1,048,576 + 23,302 =
    // 1,071,878. The length is counted in units, so the same number holds for the 16-bit form.
    size_t expected = text.size() + Occurrences(text, "fox");
    bool replaced_all = true;
    QKBenchPair(
        state, info,
        [&](int64_t n, QKBenchClock &clock) {
            for (int64_t k = 0; k < n; k++) {
                // The replacement changes the string in place, so each batch needs a fresh copy; a
                // second pass over the same string would find no "fox" left. Widening it comes
                // before the clock starts, so the conversion is not counted as replacing.
                QKStringRef s = nullptr;
                QKStringCreateMutable(0, s);
                QKStringAppendNativeChars(s, text.data(), Size(text));
                if (wide)
                    QKStringUnicodify(s);
                clock.start();
                QKStringFindAndReplace(s, pattern, replacement, options);
                clock.stop();
                // Checked with the clock stopped. One wrong length in any batch leaves the flag
                // false for good, and it is reported once both sides have run.
                replaced_all = replaced_all && QKStringGetLength(s) == expected;
                QKValueRelease(s);
            }
        },
        baseline);
    if (!replaced_all)
        state.SkipWithError("the replacement did not replace every occurrence");
    QKValueRelease(pattern);
    QKValueRelease(replacement);
}

void ReplaceNative(benchmark::State &state) {
    const std::string &text = MegabyteText();
    ReplaceAll(state, false, kQKStringOptionExact,
               {"replace-all on 1 MiB, native, exact", "std::string find and append"}, [&](int64_t n) {
                   for (int64_t k = 0; k < n; k++)
                       benchmark::DoNotOptimize(ReplaceStd(text, text, std::string("fox"), std::string("cat!")).size());
               });
}
QK_BENCH_ROW(ReplaceNative, "Replace_Native/std_string");

void ReplaceNativeCaseless(benchmark::State &state) {
    const std::string &text = MegabyteText();
    // Declared outside the lambda so that their storage is reused from batch to batch. The folding
    // itself is repeated in each batch and so counts towards the baseline's time.
    std::string folded, pattern;
    ReplaceAll(state, false, kQKStringOptionCaseless,
               {"replace-all on 1 MiB, native, caseless", "lower-case copy (table), std::string find and append"},
               [&](int64_t n) {
                   for (int64_t k = 0; k < n; k++) {
                       LowerInto(text, folded);
                       LowerInto("FOX", pattern);
                       benchmark::DoNotOptimize(ReplaceStd(text, folded, pattern, std::string("cat!")).size());
                   }
               });
}
QK_BENCH_ROW(ReplaceNativeCaseless, "Replace_NativeCaseless/std_string");

void ReplaceUTF16(benchmark::State &state) {
    // Widened once, before the run, just as the engine's copy is widened before its clock starts.
    const std::u16string text(MegabyteText().begin(), MegabyteText().end());
    ReplaceAll(state, true, kQKStringOptionExact,
               {"replace-all on 1 MiB, UTF-16, exact", "std::u16string find and append"}, [&](int64_t n) {
                   for (int64_t k = 0; k < n; k++)
                       benchmark::DoNotOptimize(
                           ReplaceStd(text, text, std::u16string(u"fox"), std::u16string(u"cat!")).size());
               });
}
QK_BENCH_ROW(ReplaceUTF16, "Replace_UTF16/std_u16string");

// Simple case folding unit by unit (ICU), ICU's NFC quick check of the folded text, then
// the exact find.
void ReplaceUTF16Caseless(benchmark::State &state) {
    const std::u16string text(MegabyteText().begin(), MegabyteText().end());
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it is not closed here.
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
    // The copy already has its full length, so the folding loop can assign by index. The pattern
    // is written in folded form and needs no folding of its own.
    std::u16string folded(text.size(), u'\0'), pattern = u"fox";
    bool normal = true;
    ReplaceAll(state, true, kQKStringOptionCaseless,
               {"replace-all on 1 MiB, UTF-16, caseless (fold + NFC)",
                "u_foldCase copy, NFC quick check, std::u16string find and append"},
               [&](int64_t n) {
                   for (int64_t k = 0; k < n; k++) {
                       // Folding single units is correct for this text, which has no surrogate
                       // pairs. Simple folding maps one code point to one, so offsets in the
                       // folded copy still fit the original.
                       for (size_t i = 0; i < text.size(); i++)
                           folded[i] = static_cast<char16_t>(u_foldCase(text[i], U_FOLD_CASE_DEFAULT));
                       // ICU functions do nothing when handed a status that already holds a
                       // failure, so each batch starts with a fresh one.
                       UErrorCode check = U_ZERO_ERROR;
                       // Only a definite yes counts; a "maybe" from the quick check clears the
                       // flag as well. Once it is false, the && skips the check in later batches,
                       // and the row is marked as failed after the run.
                       normal =
                           normal && unorm2_quickCheck(nfc, folded.data(), int32_t(folded.size()), &check) == UNORM_YES;
                       benchmark::DoNotOptimize(ReplaceStd(text, folded, pattern, std::u16string(u"cat!")).size());
                   }
               });
    if (!normal)
        state.SkipWithError("the text is not in NFC");
}
QK_BENCH_ROW(ReplaceUTF16Caseless, "Replace_UTF16Caseless/std_u16string");

} // namespace

// The engine's initialise and finalise functions are handed to the bench's main, as the rows
// create engine values and need the foundation running. The function-local statics above hold
// standard strings only, so no engine reference is left in them when the program ends.
int main(int argc, char **argv) { return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize); }
