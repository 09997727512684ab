// Script tokenizer speed: a generated 1 MiB script (handlers, strings, comments, numbers)
// tokenized to its end against a plain scanner of the same rules, and keyword lookup of
// 1,000,000 words in the factor table against a std::unordered_map of the same words.

#include "bench/bench_support.h"

#include "foundation/foundation.h"
#include "script/error_list.h"
#include "script/keywords.h"
#include "script/tokenizer.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Handed to QKBenchMain by main, not called here. The && keeps the order: the script error lists
// are created after the foundation has come up, and not at all if that failed.
bool Initialise() { return QKFoundationInitialize() && QKScriptErrorListsCreate(); }

// About 1 MiB of UTF-16 units of script text.
std::u16string MakeScript() {
    // The fixed seed and the fixed generator give the same script on each run, so timings and
    // token counts of separate runs can be compared.
    std::mt19937 random(1234);
    std::u16string out;
    const char16_t *verbs[] = {u"put", u"get", u"set the textFont of field 1 to", u"add", u"answer"};
    int handler = 0;
    // The limit counts 16-bit units: 1024 * 1024 / 2 = 524,288 units of two bytes are 1 MiB. It is
    // tested between handlers, so the last handler is whole and the script ends slightly over the
    // limit, with no string or block comment cut open.
    while (out.size() < 1024 * 1024 / 2) {
        out += u"on handler" + std::u16string(1, char16_t(u'a' + handler % 26)) + u" pA, pB\n";
        out += u"  -- a comment line with words and 12 numbers\n";
        // Of the twelve statements, those with i = 0, 3, 6 and 9 end in a "#" comment. The digit
        // after tVar is i % 10, so i = 10 gives tVar0 again.
        for (int i = 0; i < 12; i++) {
            out += u"  ";
            out += verbs[random() % 5];
            // The semicolon and comma stand inside the literal and must not split it, and the
            // minus in 3.25e-2 belongs to the number. A scanner that got either wrong would count
            // differently here.
            out += u" \"a string literal, with; punctuation\" & pA * 3.25e-2 + 0x1F into tVar";
            out += char16_t(u'0' + i % 10);
            out += (i % 3 == 0) ? u" # trailing comment\n" : u"\n";
        }
        out += u"  /* a block\n     comment */ if tVar1 <= 100 then return (pA + pB) / 2\n";
        // The backslash before the line end joins "after tOut" to the put statement, which
        // exercises continuation on both sides.
        out += u"  put line 2 of field \"x\" \\\n    after tOut\nend handler\n\n";
        handler++;
    }
    return out;
}

const std::u16string &Script() {
    // Built on the first call and shared after that. Tokenize calls this before it starts the
    // pair, so generation is not part of the timing.
    static const std::u16string source = MakeScript();
    return source;
}

// Tokens the engine finds in the whole script (ends of lines skipped).
int64_t EngineTokenCount(QKStringRef script) {
    QKScriptTokenizer tokenizer;
    // -1 can't be a token count, so a tokenizer that fails to start shows up as a mismatch with
    // the plain scanner's count.
    if (!tokenizer.initForScript(nullptr, nullptr, script))
        return -1;
    int64_t count = 0;
    int32_t kind;
    // The loop stops at the first result other than a token, whether that is the end of the script
    // or an error. An error part way gives a short count, which the comparison in Tokenize then
    // catches.
    while (tokenizer.nextSkippingEndOfLines(kind) == kQKParseToken)
        count++;
    return count;
}

// A plain hand-written scanner of the same rules over ASCII text (what the generated script
// holds): blanks, "#", "--" and "//" comments to the line end, block comments, "\\"
// continuations, runs of operator characters, numbers with hexadecimal letters and
// exponents, words, literals to the next quote, single punctuation. It keeps no line,
// column or token record; it is checked to find as many tokens as the engine.
enum PlainClass : uint8_t {
    // The class of a token's first character picks the branch in PlainTokenCount. Minus is kept
    // apart from the other operators because two of them open a comment, so it also ends an
    // operator run: "<=-" counts as two tokens.
    kEnd,
    kLineEnd,
    kBlank,
    kHash,
    kOperator,
    kMinus,
    kDigit,
    kWord,
    kQuote,
    kBackslash,
    kSingle
};

// A table lookup replaces chains of comparisons. The constructor first marks all 128 entries as
// word characters and then overwrites the exceptions, so letters, the underscore and whatever is
// not listed stay words.
struct PlainClasses {
    uint8_t of[128];
    PlainClasses() {
        for (int c = 0; c < 128; c++)
            of[c] = kWord;
        // The terminating zero of the text has a class of its own, so the scanner needs no length
        // checks.
        of[0] = kEnd;
        // A semicolon ends a statement as a line end does, but it does not end a comment. That is
        // why to_line_end compares with the newline characters and not with this class.
        of['\n'] = of['\r'] = of[';'] = kLineEnd;
        of[' '] = of['\t'] = kBlank;
        of['#'] = kHash;
        for (char c : std::string("!%&*+/:<=>^|~"))
            of[uint8_t(c)] = kOperator;
        of['-'] = kMinus;
        // The dot counts as a digit, so 3.25 stays one number.
        for (char c : std::string("0123456789."))
            of[uint8_t(c)] = kDigit;
        for (char c : std::string("()[]{},"))
            of[uint8_t(c)] = kSingle;
        of['"'] = kQuote;
        of['\\'] = kBackslash;
    }
};

int64_t PlainTokenCount(const std::u16string &text) {
    static const PlainClasses classes;
    const char16_t *t = text.c_str();
    // Units from 128 up would index past the table, so they are answered as word characters
    // without a lookup.
    auto cls = [&](char16_t c) { return c < 128 ? classes.of[c] : uint8_t(kWord); };
    // Stops on the newline or the terminating zero and does not step over it. The main loop then
    // handles that character by its own class.
    auto to_line_end = [&](size_t i) {
        while (cls(t[i]) != kEnd && t[i] != '\n' && t[i] != '\r')
            i++;
        return i;
    };
    int64_t count = 0;
    size_t i = 0;
    // Each branch leaves i just past what it consumed. Looking at t[i + 1] stays within the text,
    // because t[i] is not the terminator there and the next unit is at worst the terminator
    // itself.
    for (;;) {
        switch (cls(t[i])) {
        case kEnd:
            return count;
        case kLineEnd:
        case kBlank:
            i++;
            break;
        case kHash:
            i = to_line_end(i);
            break;
        case kBackslash:
            i = to_line_end(i);
            // Steps over the newline so that the next line continues the statement, but not over
            // the terminating zero, which must still be seen to end the scan.
            if (t[i] != 0)
                i++;
            break;
        case kMinus:
            if (t[i + 1] == '-') {
                i = to_line_end(i);
                break;
            }
            i++;
            count++;
            break;
        case kOperator:
            // The comment tests come before the operator run, because "/" and "*" are operator
            // characters and the run would swallow them.
            if (t[i] == '/' && t[i + 1] == '/') {
                i = to_line_end(i);
                break;
            }
            if (t[i] == '/' && t[i + 1] == '*') {
                size_t close = text.find(u"*/", i + 1);
                // An unclosed comment gives -1, as an unclosed literal does below, so it can't
                // pass for a real count.
                if (close == std::u16string::npos)
                    return -1;
                i = close + 2;
                break;
            }
            // Neighbouring operator characters form one token: "<=" adds one to the count, not
            // two.
            while (cls(t[i]) == kOperator)
                i++;
            count++;
            break;
        case kDigit:
            // 3.25e-2 is read as 3, dot, 2, 5, then e together with its sign, then 2: one token.
            // 0x1F goes through 0, x, 1 and F, also one token.
            for (;;) {
                // Setting bit 0x20 turns an ASCII capital into its small letter, so X, F and E are
                // matched by the same tests. The class lookup still uses the unit as it stands.
                char16_t c = t[i] | 0x20;
                if (cls(t[i]) == kDigit || c == 'x' || (c >= 'a' && c <= 'f' && c != 'e')) {
                    i++;
                } else if (c == 'e') {
                    i++;
                    if (t[i] == '+' || t[i] == '-')
                        i++;
                } else {
                    break;
                }
            }
            count++;
            break;
        case kWord:
            // Digits may follow the first character, so tVar3 is one word. A digit in first place
            // would have gone to the number branch.
            i++;
            while (cls(t[i]) == kWord || cls(t[i]) == kDigit)
                i++;
            count++;
            break;
        case kQuote: {
            // The search starts after the opening quote, or it would find that one. The whole
            // literal counts as one token.
            size_t close = text.find(u'"', i + 1);
            if (close == std::u16string::npos)
                return -1;
            i = close + 1;
            count++;
            break;
        }
        default:
            i++;
            count++;
            break;
        }
    }
}

void Tokenize(benchmark::State &state) {
    const std::u16string &source = Script();
    QKStringRef script;
    // The engine reads its own string value, made once outside the timed code. Without it there is
    // nothing to measure, so the program stops.
    if (!QKStringCreateWithChars(source.data(), uint32_t(source.size()), script))
        std::abort();
    // An untimed pass gives the token count, which is both checked against the plain scanner and
    // used to scale the row to time per token.
    int64_t tokens = EngineTokenCount(script);
    if (PlainTokenCount(source) != tokens)
        state.SkipWithError("the plain scanner and the engine count different tokens");
    // The two numbers are the tokens in one pass and the source bytes for each token. Their
    // product is the size of the source in bytes.
    QKBenchPair(
        state,
        {"tokenize a generated 1 MiB script (time per token)", "a plain scanner of the same rules (a progress measure: ASCII only, no positions)", double(tokens),
         double(source.size() * 2) / double(tokens)},
        [&](int64_t n) {
            // EngineTokenCount sets up a fresh tokenizer on each pass, so that setup is part of
            // the measured time.
            for (int64_t k = 0; k < n; k++)
                benchmark::DoNotOptimize(EngineTokenCount(script));
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                benchmark::DoNotOptimize(PlainTokenCount(source));
        });
    // Released after the pair has run, because the engine's lambda holds the script by reference.
    QKValueRelease(script);
}
QK_BENCH_ROW(Tokenize, "Tokenize/plain_scanner");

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
            // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended into a
            // unit such as 0xFFE9.
            char16_t u = char16_t(uint8_t(*c));
            // About one small letter in three becomes a capital, so a lookup has to ignore case to
            // succeed.
            if (u >= 'a' && u <= 'z' && random() % 3 == 0)
                u = char16_t(u - 'a' + 'A');
            w += u;
        }
        // The suffix goes on after a complete table word, so a miss agrees with a real keyword up
        // to its last letters and can't be rejected on the first one.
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

// Each batch looks up the next slice of the words, so that batches stay short.
constexpr size_t kWordSlice = 10000;

struct Slices {
    // Holds the end of the slice handed out last, not its start, which is why next subtracts the
    // slice length again.
    size_t at = 0;
    std::span<const std::u16string> next(const std::vector<std::u16string> &words) {
        // Starts over when a full slice no longer fits: at 1,000,000, adding 10,000 passes the
        // end, so the next slice begins at word 0. The list must hold at least one full slice.
        if (at + kWordSlice > words.size())
            at = 0;
        at += kWordSlice;
        return std::span<const std::u16string>(words).subspan(at - kWordSlice, kWordSlice);
    }
};

// The baseline finds the same caseless, native form of each word in a hash table.
void Keywords(benchmark::State &state) {
    const std::vector<std::u16string> &words = Words();
    // Each side has its own position, so both start at the first word and go through the same
    // sequence, whatever the batch sizes.
    Slices engine_slices, baseline_slices;
    std::unordered_map<std::string, const QKKeywordEntry *> map;
    const QKKeywordEntry *entries = kQKKeywordTables[kQKKeywordTableFactors];
    // emplace keeps the first entry if a word occurs twice in the table.
    for (uint32_t i = 0; i < kQKKeywordTableSizes[kQKKeywordTableFactors]; i++)
        map.emplace(entries[i].word, &entries[i]);
    // Declared outside the loop so that its storage is reused. The baseline is then not charged
    // for an allocation on each word.
    std::string key;
    QKBenchPair(
        state,
        {"keyword lookups of 1,000,000 words (caseless binary search, no allocation)",
         "lower-case, then std::unordered_map find", double(kWordSlice)},
        [&](int64_t n) {
            int64_t found = 0;
            // Each of the n runs takes one slice of 10,000 words, the count given to the row as
            // kWordSlice.
            for (int64_t k = 0; k < n; k++)
                for (const std::u16string &w : engine_slices.next(words)) {
                    char native[kQKKeywordMaxLength];
                    const QKKeywordEntry *entry;
                    // The conversion must come first because it fills the buffer that the table
                    // search reads. A word it refuses counts as not found.
                    if (QKKeywordTokenToNative(w.data(), uint32_t(w.size()), native) &&
                        QKKeywordTableFind(kQKKeywordTableFactors, native, uint32_t(w.size()), entry))
                        found++;
                }
            benchmark::DoNotOptimize(found);
        },
        [&](int64_t n) {
            int64_t found = 0;
            for (int64_t k = 0; k < n; k++)
                for (const std::u16string &w : baseline_slices.next(words)) {
                    key.assign(w.size(), '\0');
                    for (size_t i = 0; i < w.size(); i++) {
                        char16_t u = w[i];
                        // Capitals are moved by the distance between the cases, so P becomes p.
                        // Other units below 256 keep their value as one byte, and larger ones
                        // become a question mark.
                        key[i] = char((u >= 'A' && u <= 'Z') ? u - 'A' + 'a' : (u < 256 ? u : '?'));
                    }
                    if (map.find(key) != map.end())
                        found++;
                }
            benchmark::DoNotOptimize(found);
        });
}
QK_BENCH_ROW(Keywords, "Keywords/unordered_map");

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize); }
