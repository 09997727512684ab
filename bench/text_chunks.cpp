// Text chunks and the sorter. The chunk rows drive the chunk layer level by level as a
// chunk expression does (line, then word, then the copy); each has a C++ baseline scanning
// the same buffer for the same answer, and Tcl 8.6 and Lua 5.4 doing the same work in the
// same run when they are installed (their times as counters). The sort rows sort 100,000
// lines with QKStringsSortList against std::stable_sort over keys made with the same
// library calls.

#include "bench_support.h"

#include "exec/sorting.h"
#include "foundation/foundation.h"
#include "foundation/unicode/unicode.h"
#include "script/error_list.h"
#include "script/text_chunk_iterator.h"
#include "script/text_chunks.h"
#include "util/random_sort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 10000;
constexpr int kLookups = 2000;

struct World {
    World() {
        // Blocks under 32 MB come from the heap instead of their own mappings, and a trim
        // threshold of -1 keeps freed memory in the process. Without this, rounds that allocate
        // big buffers would also time the system mapping and clearing pages.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, -1);
        if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
            std::abort();
        QKUtilityInitialize();
        // Words 1 and 5 carry the line number, so the length of word 5 depends on the line: "w5_7"
        // has 4 chars and "w5_10000" has 8. Over all lines these lengths add up to 68,894. The
        // last line gets no newline, so there is no empty line after it.
        for (int i = 1; i <= kLines; i++)
            text += "w1_" + std::to_string(i) + " w2 w3 w4 w5_" + std::to_string(i) + " w6 w7 w8 w9 w10" +
                    (i < kLines ? "\n" : "");
        if (!QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string))
            std::abort();
    }
    std::string text;
    QKStringRef string = nullptr;
};

World &TheWorld() {
    static World world;
    return world;
}

// 7919 shares no factor with 10,000, so the 2,000 lookups hit 2,000 different lines scattered over
// the text: 1, 7920, 5839 and so on. The largest product, 1999 * 7919, is about 15.8 million and
// fits an int.
int LineOfLookup(int i) {
    return (i * 7919) % kLines + 1;
}

// "word 5 of line k of x", as the chunk node narrows it: its length.
uint32_t EngineWordOfLine(QKExecutionContext &ctx, QKStringRef text, int line) {
    // The range starts as the whole text and each call narrows it in place. The line has to be
    // marked first, as word 5 is then looked for inside that line and not in the whole text.
    QKTextChunkRange range{text, 0, QKStringGetLength(text), 0};
    QKTextChunkMarkLinesByRange(ctx, line, line, false, false, true, range);
    QKTextChunkMarkWordsByRange(ctx, 5, 5, false, false, false, range);
    QKStringRef word = nullptr;
    // The word is copied out although only its length is wanted, because a chunk expression ends
    // in a copy and the row is meant to include it.
    if (!QKTextChunkCopyText(ctx, text, range.start, range.end, word))
        std::abort();
    uint32_t length = QKStringGetLength(word);
    QKValueRelease(word);
    return length;
}

// The same from the start of the buffer: the line's start, then the fifth space-run word.
uint32_t BaselineWordOfLine(const std::string &text, int line) {
    size_t at = 0;
    for (int l = 1; l < line; l++)
        at = text.find('\n', at) + 1;
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    std::string piece;
    // Each word overwrites the one before, so piece ends as the fifth. On a line with fewer than
    // five words, at stops at end, the last assign is empty and the result is 0.
    for (int w = 0; w < 5; w++) {
        while (at < end && text[at] == ' ')
            at++;
        size_t start = at;
        while (at < end && text[at] != ' ')
            at++;
        piece.assign(text, start, at - start);
    }
    return uint32_t(piece.size());
}

// The answer of the rescanning row: the total length of the words found.
uint64_t EngineRescan() {
    World &world = TheWorld();
    QKExecutionContext ctx;
    uint64_t total = 0;
    for (int i = 0; i < kLookups; i++)
        total += EngineWordOfLine(ctx, world.string, LineOfLookup(i));
    return total;
}

uint64_t BaselineRescan() {
    World &world = TheWorld();
    uint64_t total = 0;
    for (int i = 0; i < kLookups; i++)
        total += BaselineWordOfLine(world.text, LineOfLookup(i));
    return total;
}

// "repeat for each line": the line iterator, then word 5 of each line.
uint64_t EngineOnePass() {
    World &world = TheWorld();
    QKExecutionContext ctx;
    QKTextChunkIterator lines(kQKChunkTypeLine, world.string);
    uint64_t total = 0;
    while (lines.next(ctx)) {
        // The copy belongs to this round and is released at its end. The range below is relative
        // to the copy, so it starts at 0 and not at the line's place in the text.
        QKStringRef line = nullptr;
        if (!lines.copyCurrent(line))
            std::abort();
        QKTextChunkRange range{line, 0, QKStringGetLength(line), 0};
        QKTextChunkMarkWordsByRange(ctx, 5, 5, false, false, false, range);
        // The length is taken from the narrowed range without copying the word, so the one copy
        // per line here is the line itself.
        total += range.end - range.start;
        QKValueRelease(line);
    }
    return total;
}

uint64_t BaselineOnePass() {
    World &world = TheWorld();
    const std::string &text = world.text;
    uint64_t total = 0;
    // The last line has no newline, so end becomes the text's size, at becomes one more than that,
    // and the loop stops.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // The engine's side copies out each line as well, so both sides pay for one string per
        // line.
        std::string line(text, at, end - at);
        size_t p = 0, start = 0;
        for (int w = 0; w < 5; w++) {
            while (p < line.size() && line[p] == ' ')
                p++;
            start = p;
            while (p < line.size() && line[p] != ' ')
                p++;
        }
        total += p - start;
        at = end + 1;
    }
    return total;
}

// ---------------------------------------------------------------------------------------
// Tcl and Lua: each script times its own loop and prints microseconds and the answer.

const char kTclScript[] = "set f [open [lindex $argv 1]]; set text [read -nonewline $f]; close $f\n"
                          "set t [clock microseconds]\n"
                          "set total 0\n"
                          "if {[lindex $argv 0] eq {rescan}} {\n"
                          "  for {set i 0} {$i < 2000} {incr i} {\n"
                          "    set k [expr {($i * 7919) % 10000}]\n"
                          "    set line [lindex [split $text \\n] $k]\n"
                          "    incr total [string length [lindex [split $line { }] 4]]\n"
                          "  }\n"
                          "} else {\n"
                          "  foreach line [split $text \\n] { incr total [string length [lindex [split $line { }] 4]] }\n"
                          "}\n"
                          "puts \"[expr {[clock microseconds] - $t}] $total\"\n";

// The literals 1999, 7919 and 10000 repeat kLookups, LineOfLookup and kLines, as those in the Tcl
// script do. If one changes without the others, the answers differ and the counter shows -1. The
// clock starts after the file is read, so loading is not counted; os.clock gives seconds of
// processor time, scaled here to microseconds.
const char kLuaScript[] = "local f = io.open(arg[2]); local text = f:read('a'); f:close()\n"
                          "local t = os.clock()\n"
                          "local total = 0\n"
                          "local function fifth(line)\n"
                          "  local n = 0\n"
                          "  for w in line:gmatch('%S+') do n = n + 1; if n == 5 then return #w end end\n"
                          "  return 0\n"
                          "end\n"
                          "if arg[1] == 'rescan' then\n"
                          "  for i = 0, 1999 do\n"
                          "    local k = (i * 7919) % 10000 + 1\n"
                          "    local at = 1\n"
                          "    for _ = 2, k do at = text:find('\\n', at, true) + 1 end\n"
                          "    local stop = text:find('\\n', at, true)\n"
                          "    local line = text:sub(at, stop and stop - 1 or #text)\n"
                          "    total = total + fifth(line)\n"
                          "  end\n"
                          "else\n"
                          "  for l in (text .. '\\n'):gmatch('(.-)\\n') do total = total + fifth(l) end\n"
                          "end\n"
                          "print(math.floor((os.clock() - t) * 1e6) .. ' ' .. total)\n";

// The shell prints a path when it finds the program and nothing when it does not, so an empty
// result means not installed. The line end that fgets keeps is stripped, because in the command
// built from this path it would cut off the arguments.
std::string Program(const char *name) {
    std::string command = std::string("command -v ") + name + " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    char path[512] = {};
    bool found = pipe != nullptr && std::fgets(path, sizeof path, pipe) != nullptr;
    if (pipe != nullptr)
        pclose(pipe);
    std::string out = found ? path : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The process id in the name keeps two runs at the same time from overwriting each other's files.
// The result of fclose is checked too, since a buffered write may fail only when it is flushed.
// Removing the file is left to the caller.
std::string TempFile(const char *suffix, const std::string &contents) {
    std::string path = "/tmp/qk-bench-chunks-" + std::to_string(getpid()) + suffix;
    FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr || std::fwrite(contents.data(), 1, contents.size(), f) != contents.size() || std::fclose(f) != 0)
        std::abort();
    return path;
}

// The interpreter's milliseconds for the row (by its own clock), -1 when it is missing or
// its answer differs.
// The text the interpreters read, written once and removed at exit.
struct DataFile {
    std::string path = TempFile(".txt", TheWorld().text);
    ~DataFile() { std::remove(path.c_str()); }
};

double RunInterpreter(const char *name, const char *script_text, const char *suffix, const char *row,
                      uint64_t expected) {
    // Being static, the file is written on the first call and shared by the later ones, for both
    // interpreters and both rows.
    static DataFile file;
    const std::string &data = file.path;
    std::string program = Program(name);
    if (program.empty())
        return -1;
    std::string script = TempFile(suffix, script_text);
    FILE *pipe = popen((program + " " + script + " " + row + " " + data).c_str(), "r");
    char line[256] = {};
    bool read = pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr;
    // pclose waits for the interpreter to finish, so the script it reads is removed only after
    // that. Both happen before the result is looked at, so the failing paths clean up too.
    if (pipe != nullptr)
        pclose(pipe);
    std::remove(script.c_str());
    double micros = 0;
    unsigned long long answer = 0;
    // Both numbers must be read and the answer must equal the C++ one. A time for different work
    // is thus never reported.
    if (!read || std::sscanf(line, "%lf %llu", &micros, &answer) != 2 || answer != expected)
        return -1;
    return micros / 1000.0;
}

// Runs each side once before timing, which also builds the shared text, and gives up if the
// answers differ. The row string is passed on to the scripts: "rescan" selects their lookup loop
// and another value the single pass.
template <typename EngineRow, typename BaselineRow>
void ChunkRow(benchmark::State &state, const char *row, const char *label, EngineRow engine, BaselineRow baseline) {
    uint64_t expected = baseline();
    if (engine() != expected) {
        state.SkipWithError("the engine's answer differs from the baseline's");
        return;
    }
    QKBenchPair(state, {label, "C++ scan of the same buffer", 1, 0}, QK_BENCH_SIDE(engine()),
                QK_BENCH_SIDE(baseline()));
    // Each interpreter runs once, after the measured pair, so its time is a single sample and adds
    // nothing to the row.
    state.counters["tcl_ms"] = RunInterpreter("tclsh8.6", kTclScript, ".tcl", row, expected);
    state.counters["lua_ms"] = RunInterpreter("lua5.4", kLuaScript, ".lua", row, expected);
}

void BM_WordOfLineRescanning(benchmark::State &state) {
    ChunkRow(state, "rescan", "word 5 of line k, 2,000 lookups rescanning 10,000 lines", EngineRescan,
             BaselineRescan);
}
QK_BENCH_ROW(BM_WordOfLineRescanning, "WordOfLineRescanning/CppScan");

void BM_WordOfEveryLine(benchmark::State &state) {
    ChunkRow(state, "onepass", "word 5 of every line in one pass, 10,000 lines", EngineOnePass, BaselineOnePass);
}
QK_BENCH_ROW(BM_WordOfEveryLine, "WordOfEveryLine/CppScan");

// The number of chars of a 10 MB native text: native text has one char per byte, so the
// count is the stored length. The baseline is the same O(1) fact of a std::string (its
// size()); a scan of the bytes checks the count once, outside the measurement.
void BM_CharsOf10MB(benchmark::State &state) {
    // 10 << 20 is 10,485,760 bytes, in lines of 79 letters and a newline.
    std::string big(10 << 20, 'a');
    for (size_t i = 79; i < big.size(); i += 80)
        big[i] = '\n';
    QKStringRef text = nullptr;
    if (!QKStringCreateWithNativeChars(big.data(), uint32_t(big.size()), text))
        std::abort();
    QKExecutionContext ctx;
    // The baseline scans: the count of bytes that start a character, which for native text
    // is every byte.
    auto scan = [&]() {
        // The buffer holds only letters and newlines, so the test for non-zero is true for each
        // byte and n ends as the buffer's size.
        size_t n = 0;
        for (unsigned char c : big)
            n += c != 0;
        return n;
    };
    if (QKTextChunkCountAll(ctx, kQKChunkTypeChar, text) != scan())
        state.SkipWithError("counts differ");
    const std::string *held = &big;
    QKBenchPair(state,
                {"the number of chars of a 10 MB native text (its stored length)",
                 "std::string size() (a scan of the bytes checked the count)", 1, 0},
                QK_BENCH_SIDE(QKTextChunkCountAll(ctx, kQKChunkTypeChar, text)), [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++) {
                        // Handing the pointer over makes the compiler assume it may have changed,
                        // so size() is read again each round. Otherwise the read could be moved
                        // out of the loop and nothing would be left to time.
                        benchmark::DoNotOptimize(held);
                        benchmark::DoNotOptimize(held->size());
                    }
                });
    QKValueRelease(text);
}
QK_BENCH_ROW(BM_CharsOf10MB, "CharsOf10MB/StringSize");

// Walking a 4 MB text line by line and item by item with the iterator, against a plain loop
// searching the same buffer for the delimiter: UTF-16 units (the text holds a character
// that has no native byte), and the same text stored native, one byte a character. The
// answer of both sides is the sum of the chunk lengths and the chunk count.
struct IteratorWorld {
    IteratorWorld() {
        // Called for its side effect: World initialises the foundation, which must happen before
        // the strings below are created.
        TheWorld();
        // The loop stops at 2,097,152 units or just over, which is 4 MB at two bytes each. A step
        // adds six units, such as "itema,", and each eighth step ends in a newline, so a full line
        // holds eight items.
        for (int i = 0; chars.size() < (4u << 20) / 2; i++)
            chars += u"item" + std::u16string(1, char16_t(u'a' + i % 26)) + (i % 8 == 7 ? u"\n" : u",");
        // This character has no native byte, so the string has to stay in UTF-16. It takes the
        // place of the final delimiter, which leaves the last chunk unterminated.
        chars.back() = u'\u2603';
        // The one character outside ASCII becomes a single '?', so both buffers have the same
        // number of units and the same delimiters, and their answers can be compared.
        for (char16_t c : chars)
            bytes += c < 0x80 ? char(c) : '?';
        // The two storage checks guard what the rows claim to measure: if either string were
        // stored the other way, the wrong path would be timed.
        if (!QKStringCreateWithChars(chars.data(), uint32_t(chars.size()), string) ||
            !QKStringCreateWithNativeChars(bytes.data(), uint32_t(bytes.size()), native) || QKStringIsNative(string) ||
            !QKStringIsNative(native))
            std::abort();
    }
    std::u16string chars;
    std::string bytes;
    QKStringRef string = nullptr;
    QKStringRef native = nullptr;
};

IteratorWorld &TheIteratorWorld() {
    static IteratorWorld world;
    return world;
}

// The 1 added per chunk puts the chunk count into the sum, so empty chunks count as well. By
// items, "ab,c" gives (2 + 1) + (1 + 1) = 5. Only lengths are read and no chunk is copied.
uint64_t EngineIterate(QKChunkType type, bool native) {
    IteratorWorld &world = TheIteratorWorld();
    QKExecutionContext ctx;
    QKTextChunkIterator chunks(type, native ? world.native : world.string);
    uint64_t total = 0;
    while (chunks.next(ctx))
        total += chunks.getLength() + 1;
    return total;
}

// A delimiter ends a chunk and is then skipped, so "a," is one chunk and not two, while ",," is
// two empty ones. An empty buffer gives 0.
template <typename Unit> uint64_t BaselineIterate(const Unit *p, const Unit *end, Unit delimiter) {
    uint64_t total = 0;
    while (p < end) {
        const Unit *start = p;
        while (p < end && *p != delimiter)
            p++;
        total += uint64_t(p - start) + 1;
        if (p < end)
            p++;
    }
    return total;
}

// Picks the buffer that matches the storage under test. Narrowing the delimiter to char loses
// nothing for the newline and the comma used here.
uint64_t BaselineIterate(char16_t delimiter, bool native) {
    IteratorWorld &world = TheIteratorWorld();
    if (native)
        return BaselineIterate(world.bytes.data(), world.bytes.data() + world.bytes.size(), char(delimiter));
    return BaselineIterate(world.chars.data(), world.chars.data() + world.chars.size(), delimiter);
}

void IteratorRow(benchmark::State &state, const char *label, QKChunkType type, char16_t delimiter, bool native) {
    // This first call also builds the texts, which keeps their construction out of the measured
    // time.
    if (EngineIterate(type, native) != BaselineIterate(delimiter, native)) {
        state.SkipWithError("the engine's answer differs from the baseline's");
        return;
    }
    QKBenchPair(state,
                {label, native ? "a loop searching the native buffer for the delimiter"
                               : "a loop searching the UTF-16 buffer for the delimiter",
                 1, 0},
                QK_BENCH_SIDE(EngineIterate(type, native)), QK_BENCH_SIDE(BaselineIterate(delimiter, native)));
}

void BM_IterateLines4MB(benchmark::State &state) {
    IteratorRow(state, "the iterator over every line of a 4 MB text", kQKChunkTypeLine, u'\n', false);
}
QK_BENCH_ROW(BM_IterateLines4MB, "IterateLines4MB/DelimiterLoop");

void BM_IterateItems4MB(benchmark::State &state) {
    IteratorRow(state, "the iterator over every item of a 4 MB text", kQKChunkTypeItem, u',', false);
}
QK_BENCH_ROW(BM_IterateItems4MB, "IterateItems4MB/DelimiterLoop");

void BM_IterateNativeLines(benchmark::State &state) {
    IteratorRow(state, "the iterator over every line of the same text stored native (2 MB)", kQKChunkTypeLine,
                u'\n', true);
}
QK_BENCH_ROW(BM_IterateNativeLines, "IterateNativeLines/DelimiterLoop");

void BM_IterateNativeItems(benchmark::State &state) {
    IteratorRow(state, "the iterator over every item of the same text stored native (2 MB)", kQKChunkTypeItem,
                u',', true);
}
QK_BENCH_ROW(BM_IterateNativeItems, "IterateNativeItems/DelimiterLoop");

// ---------------------------------------------------------------------------------------
// Sorting 100,000 lines.

constexpr int kSortLines = 100000;

std::vector<QKValueRef> &SortItems() {
    // Built on the first call and kept for the whole process. The sort rows share these strings,
    // so neither sort may change or release them.
    static std::vector<QKValueRef> items = [] {
        TheWorld();
        std::mt19937 random(171);
        std::vector<QKValueRef> made;
        for (int i = 0; i < kSortLines; i++) {
            std::string t;
            // A third of the items are plain numbers such as "4821.7", which convert directly. The
            // rest are 3 to 14 random characters from a set of 47 that includes digits and a
            // space, so some start with digits and take the numeric fallback while others have no
            // leading number.
            if (i % 3 == 0)
                t = std::to_string(random() % 100000) + "." + std::to_string(random() % 100);
            else
                for (int n = 3 + random() % 12; n > 0; n--)
                    t.push_back("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ 0123456789"[random() % 47]);
            QKStringRef s = nullptr;
            if (!QKStringCreateWithNativeChars(t.data(), uint32_t(t.size()), s))
                std::abort();
            made.push_back(s);
        }
        return made;
    }();
    return items;
}

void EngineSort(QKExecutionContext &ctx, uint32_t type) {
    std::vector<QKValueRef> &items = SortItems();
    QKValueRef *sorted = nullptr;
    uint32_t count = 0;
    if (!QKStringsSortList(ctx, kQKSortAscending, type, items.data(), uint32_t(items.size()), nullptr, sorted, count))
        std::abort();
    benchmark::DoNotOptimize(sorted[count / 2]);
    // Only the array is freed here. The strings it points to still belong to SortItems.
    QKMemoryDeallocate(sorted);
}

// The digit-run fallback of numeric keys, by the same calls.
bool LeadingNumber(QKExecutionContext &ctx, QKStringRef text, double &r_number) {
    // Skips leading whitespace, then takes the run of digits, signs and points: " 12ab" yields
    // "12" and so 12, while "ab12" has an empty run and returns false.
    uint32_t length = QKStringGetLength(text), start = 0;
    while (start < length && QKUnicodeIsWhitespace(QKStringGetCharAtIndex(text, start)))
        start++;
    uint32_t end = start;
    // strchr also finds the zero that ends its set, so a zero character would count as a match.
    // The second test makes it end the run.
    while (end < length && std::strchr("0123456789+-.", char(QKStringGetCharAtIndex(text, end))) != nullptr &&
           QKStringGetCharAtIndex(text, end) != 0)
        end++;
    QKStringRef run = nullptr;
    bool ok = end > start && QKStringCopySubstring(text, start, end - start, run) && ctx.convertToReal(run, r_number);
    QKValueRelease(run);
    return ok;
}

// Keys made with the same library calls, then std::stable_sort of item numbers.
void BaselineSort(QKExecutionContext &ctx, uint32_t type) {
    std::vector<QKValueRef> &items = SortItems();
    size_t n = items.size();
    // Item numbers are sorted, not the items, so the shared list keeps its order for the next
    // round and a key is found by its item's number. As the numbers start in ascending order, a
    // stable sort leaves equal keys in input order.
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; i++)
        order[i] = uint32_t(i);
    if (type == kQKSortNumeric) {
        std::vector<double> keys(n);
        // Three steps, each tried only if the one before fails: the whole item as a number, its
        // leading number, then one fixed key. Items without a number all get that key and keep
        // their input order among themselves.
        for (size_t i = 0; i < n; i++)
            if (!ctx.convertToReal(items[i], keys[i]) && !LeadingNumber(ctx, static_cast<QKStringRef>(items[i]), keys[i]))
                keys[i] = kQKSortLowestKey;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    } else {
        std::vector<QKValueRef> keys(n);
        // The collator stays null for a text sort, which neither creates nor needs one. The test
        // before QKCollatorDestroy depends on that.
        QKCollatorRef collator = nullptr;
        if (type == kQKSortInternational &&
            !QKLocaleCreateCollator(kQKDefaultLocale, QKUnicodeModeForOptions(ctx.getStringOptions()), collator))
            std::abort();
        for (size_t i = 0; i < n; i++) {
            QKStringRef copy = nullptr;
            // Case is folded once per item here, so the comparisons in the sort can use options 0
            // and need not fold again. Folding edits the string in place, hence the mutable copy:
            // the shared item must stay unchanged.
            if (type == kQKSortText) {
                if (!QKStringMutableCopy(static_cast<QKStringRef>(items[i]), copy) ||
                    !QKStringFoldCase(copy, ctx.getStringOptions()))
                    std::abort();
                keys[i] = copy;
            } else {
                char16_t *units = nullptr;
                uint32_t count = 0, length = 0;
                uint8_t *bytes = nullptr;
                QKDataRef data = nullptr;
                if (!QKStringConvertToChars(static_cast<QKStringRef>(items[i]), units, count) ||
                    !QKCollatorCreateSortKey(collator, units, count, bytes, length) ||
                    !QKDataCreateWithBytes(bytes, length, data))
                    std::abort();
                // Both buffers are temporary, and only data is kept as the key. Each has its own
                // release call, and the two are not interchangeable.
                QKMemoryDeallocate(units);
                QKMemoryDelete(bytes);
                keys[i] = data;
            }
        }
        // The collator is needed only to make the keys. The sort then compares their bytes, which
        // gives the collator's order without calling it for each pair.
        if (collator != nullptr)
            QKCollatorDestroy(collator);
        if (type == kQKSortText)
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                return QKStringCompareTo(static_cast<QKStringRef>(keys[a]), static_cast<QKStringRef>(keys[b]), 0) < 0;
            });
        else
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                return QKDataCompareTo(static_cast<QKDataRef>(keys[a]), static_cast<QKDataRef>(keys[b])) < 0;
            });
        // The comparisons read the keys through the captured vector, so they are released only
        // after the sort has finished.
        for (QKValueRef k : keys)
            QKValueRelease(k);
    }
    benchmark::DoNotOptimize(items[order[n / 2]]);
}

void SortRow(benchmark::State &state, uint32_t type, const char *label) {
    QKExecutionContext ctx; // caseless, not form-sensitive: options 2
    // Both sides use the same context, so they convert and fold under the same options. The
    // baseline makes its keys anew in each round, so its time covers the making of keys as well as
    // the sort.
    QKBenchPair(state, {label, "std::stable_sort over keys made by the same calls", 1, 0},
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++)
                        EngineSort(ctx, type);
                },
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++)
                        BaselineSort(ctx, type);
                });
}

void BM_SortText(benchmark::State &state) {
    SortRow(state, kQKSortText, "sort 100,000 lines as text, caseless");
}
QK_BENCH_ROW(BM_SortText, "SortText/StableSort");

void BM_SortNumeric(benchmark::State &state) {
    SortRow(state, kQKSortNumeric, "sort 100,000 lines numeric");
}
QK_BENCH_ROW(BM_SortNumeric, "SortNumeric/StableSort");

void BM_SortInternational(benchmark::State &state) {
    SortRow(state, kQKSortInternational, "sort 100,000 lines international");
}
QK_BENCH_ROW(BM_SortInternational, "SortInternational/StableSort");

} // namespace

BENCHMARK_MAIN();
