// The sorter over generated lists (the expected order made with std::stable_sort under
// the same key rules), its fallbacks, the keyed form, and the splitters.
#include "exec/exec_test_support.h"
#include "exec/interface_find.h"
#include "exec/sorting.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"
#include "script/variable.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Holds the context and at most one compiled key expression. While key is null, sort orders the
// items by their own text; after compile it orders them by the expression's value.
class SortingTest : public ExecTest {
protected:
    // Sorts texts; answers them joined by "|".
    void TearDown() override { QKVariableDestroyGlobals(); }
    // A key expression compiled at a script's top level, as the sort command's would be.
    QKExpression *compile(const char *text) {
        // The script text is held by a member, so it lasts as long as the tokenizer and the
        // expression made from it.
        script.out() = Str(text);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
        // The old expression is deleted and the pointer cleared before parsing. If the parse then
        // gave nothing, a stale pointer would be deleted a second time by the next compile or the
        // destructor.
        delete key;
        key = nullptr;
        EXPECT_EQ(1, tokenizer.parseExpression(false, true, key)) << text;
        return key;
    }
    ~SortingTest() override { delete key; }

    // Makes a string for each text, sorts with the current key and joins the result. A failed sort
    // answers "", the same as an empty list or a single empty text.
    std::string sort(const std::vector<std::u16string> &texts, uint32_t type, uint32_t direction = kQKSortAscending) {
        std::vector<QKValueRef> items;
        for (const std::u16string &t : texts)
            items.push_back(MakeString(t));
        QKValueRef *sorted = nullptr;
        uint32_t count = 0;
        std::string out;
        if (QKStringsSortList(ctx, direction, type, items.data(), uint32_t(items.size()), key, sorted, count)) {
            for (uint32_t i = 0; i < count; i++)
                out += (i == 0 ? "" : "|") + Native(static_cast<QKStringRef>(sorted[i]));
            // Only the array is freed here. Its elements are the caller's items in a new order,
            // and those are released once, in the loop below, after the text has been read.
            QKMemoryDeallocate(sorted);
        }
        for (QKValueRef v : items)
            QKValueRelease(v);
        return out;
    }
    QKExecutionContext ctx;
    Held<QKString> script;
    QKHandlerList list;
    QKScriptTokenizer tokenizer;
    QKExpression *key = nullptr;
};

// Without case, "b" and "B" have equal keys and keep their input order in both directions.
// Descending therefore gives "b|B|a", not the reversed ascending list "B|b|a". With case, "B"
// comes before "a" by character code.
TEST_F(SortingTest, TextKeepsEqualKeysInInputOrder) {
    EXPECT_EQ(sort({u"b", u"B", u"a"}, kQKSortText), "a|b|B");
    EXPECT_EQ(sort({u"b", u"B", u"a"}, kQKSortText, kQKSortDescending), "b|B|a");
    ctx.caseSensitive = true;
    EXPECT_EQ(sort({u"b", u"B", u"a"}, kQKSortText), "B|a|b");
    EXPECT_EQ(sort({}, kQKSortText), "");
    EXPECT_EQ(sort({u"a"}, 6), "");
}

TEST_F(SortingTest, NumericFallbacks) {
    // "x" and "" have no number and share the lowest key, so they lead when ascending and trail
    // when descending, "x" before "" both times.
    EXPECT_EQ(sort({u"10", u"9", u"x", u""}, kQKSortNumeric), "x||9|10");
    EXPECT_EQ(sort({u"10", u"9", u"x", u""}, kQKSortNumeric, kQKSortDescending), "10|9|x|");
    // "7-8" comes out ahead of " 7 apples" though it follows it in the input, so its key is lower
    // than 7 and not a tie. " 7 apples" and "12abc" show that a leading space and trailing text do
    // not spoil a number.
    EXPECT_EQ(sort({u"8", u" 7 apples", u"7-8", u"12abc"}, kQKSortNumeric), "7-8| 7 apples|8|12abc");
    EXPECT_EQ(sort({u"3", u"-8 apples", u"-9"}, kQKSortNumeric), "-9|-8 apples|3"); // a negative run stays negative
}

// Binary order goes by byte value, with the shorter text first when it begins the longer one.
// International order puts e-acute next to "e", while text order places it after "f" by its code.
TEST_F(SortingTest, BinaryAndInternational) {
    EXPECT_EQ(sort({u"b", u"ab", u"a", u"B"}, kQKSortBinary), "B|a|ab|b");
    EXPECT_EQ(sort({u"\u00e9", u"f", u"e"}, kQKSortInternational), "e|\xe9|f");
    EXPECT_EQ(sort({u"\u00e9", u"f", u"e"}, kQKSortText), "e|f|\xe9");
}

// Generated lists against std::stable_sort with the same key rules.
TEST_F(SortingTest, MatchesAStableSortOfTheKeys) {
    // The fixed seed gives the same lists on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; round++) {
        std::vector<std::u16string> texts;
        for (int i = 0; i < 40; i++) {
            std::u16string t;
            // Texts are 0 to 3 characters long from an alphabet of seven, so 40 of them usually
            // include repeated and empty ones.
            for (int n = random() % 4; n > 0; n--)
                t.push_back(u"aAbB19 "[random() % 7]);
            texts.push_back(t);
        }
        for (uint32_t direction : {kQKSortAscending, kQKSortDescending}) {
            // With exact comparison a text key orders as its bytes do for these ASCII characters,
            // so one expected list serves both sort types. Joining by narrowing each unit to a
            // char also relies on the alphabet being ASCII.
            ctx.caseSensitive = true;
            std::vector<std::u16string> expected = texts;
            std::stable_sort(expected.begin(), expected.end(), [&](const std::u16string &a, const std::u16string &b) {
                // Descending swaps the operands instead of reversing the finished list, which
                // would also reverse equal texts.
                return direction == kQKSortAscending ? a < b : b < a;
            });
            std::string joined;
            for (size_t i = 0; i < expected.size(); i++)
                joined += (i == 0 ? "" : "|") + std::string(expected[i].begin(), expected[i].end());
            EXPECT_EQ(sort(texts, kQKSortBinary, direction), joined);
            EXPECT_EQ(sort(texts, kQKSortText, direction), joined);
        }
    }
}

// The key reads each item from the global "each"; a key that fails sorts by the item.
TEST_F(SortingTest, KeysReadEachItem) {
    QKVariable *each = nullptr;
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("each", each));
    // The keys are -1, -3 and -2, so ascending order of the keys gives 3, 2, 1.
    compile("0 - each");
    EXPECT_EQ(sort({u"1", u"3", u"2"}, kQKSortNumeric), "3|2|1");
    // Adding 1 to "x" fails, so its key falls back to the item, which is no number and sorts
    // lowest. The others have keys 6 and 3.
    compile("each + 1");
    EXPECT_EQ(sort({u"5", u"x", u"2"}, kQKSortNumeric), "x|2|5");
    EXPECT_EQ("", QKTestExecutionErrors()); // suppressed while keys are made
    compile("each & each");
    Held<QKString> item(MakeString(u"ab"));
    QKStringsSortRecord records[1];
    uint32_t filled = 0;
    // The key is stored at records[filled] and filled goes up by one, so the array needs a free
    // record before the call. For a binary sort the key is data, here the four bytes of "ab"
    // joined to itself.
    QKStringsSortComputeKey(ctx, records, filled, kQKSortBinary, item.get(), key);
    ASSERT_EQ(filled, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(static_cast<QKDataRef>(records[0].key))),
                          QKDataGetByteCount(static_cast<QKDataRef>(records[0].key))),
              "abab");
    // The record's key belongs to the caller, who must release it once the record is done with.
    QKValueRelease(records[0].key);
}

TEST_F(SortingTest, KeyedRecords) {
    const char16_t *texts[] = {u"b", u"3", u"B", u"a"};
    QKStringsSortRecord records[4];
    uint32_t filled = 0;
    for (int i = 0; i < 4; i++) {
        Held<QKString> item(MakeString(texts[i]));
        QKStringsSortComputeKey(ctx, records, filled, kQKSortText, item.get(), nullptr);
        // The sorter carries item along without looking into it, so any pointer will do. The cast
        // only drops const to fit the field's type.
        records[i].item = const_cast<char16_t *>(texts[i]);
    }
    ASSERT_EQ(filled, 4u);
    QKStringsSortItems(records, 4, kQKSortAscending, kQKSortText, ctx.getStringOptions());
    std::u16string order;
    for (const QKStringsSortRecord &r : records) {
        order += static_cast<const char16_t *>(r.item);
        QKValueRelease(r.key);
    }
    EXPECT_EQ(order, u"3abB"); // lowercased keys, equal ones in input order
    // Starting again from 0 reuses the first record, whose earlier key was released in the loop
    // above.
    filled = 0;
    Held<QKString> item(MakeString(u"x"));
    QKStringsSortComputeKey(ctx, records, filled, kQKSortNumeric, item.get(), nullptr);
    records[0].item = nullptr;
    QKStringsSortItems(records, 1, kQKSortAscending, kQKSortNumeric, 0);
    double real = 0;
    EXPECT_TRUE(ctx.convertToReal(records[0].key, real));
    // "x" holds no number, so its numeric key is the lowest one. This is the key that puts such
    // items first in an ascending sort.
    EXPECT_EQ(real, kQKSortLowestKey);
    QKValueRelease(records[0].key);
}

TEST_F(SortingTest, Splitters) {
    // A delimiter at the end leaves an empty last piece, so "a,b," makes three, and an empty text
    // makes one empty piece rather than none.
    struct {
        const char16_t *text, *delimiter;
        const char *expected;
    } const cases[] = {
        {u"a,b,", u",", "a|b|"}, {u"", u",", ""}, {u"a::b", u"::", "a|b"}, {u",", u",", "|"}, {u"abc", u"x", "abc"},
    };
    for (const auto &c : cases) {
        Held<QKString> text(MakeString(c.text)), delimiter(MakeString(c.delimiter));
        QKStringRef *pieces = nullptr;
        uint32_t count = 0;
        // Single-unit delimiters go to the character splitter and longer ones, here "::", to the
        // string splitter.
        bool ok = std::u16string(c.delimiter).size() == 1
                      ? QKStringsSplitByDelimiter(text.get(), c.delimiter[0], pieces, count)
                      : QKStringsSplitByString(text.get(), delimiter.get(), pieces, count);
        ASSERT_TRUE(ok);
        std::string joined;
        for (uint32_t i = 0; i < count; i++) {
            joined += (i == 0 ? "" : "|") + Native(pieces[i]);
            // Each piece carries a reference of its own, unlike the elements of a sorted list, and
            // the array is freed separately.
            QKValueRelease(pieces[i]);
        }
        QKMemoryDeallocate(pieces);
        EXPECT_EQ(joined, c.expected) << Native(text.get());
        // One empty piece and no pieces at all both join to "". The count tells them apart: no
        // bars in the expected text means exactly one piece.
        EXPECT_EQ(count, uint32_t(std::count(c.expected, c.expected + std::strlen(c.expected), '|') + 1));
    }
    Held<QKString> text(MakeString(u"abc")), empty(MakeString(u""));
    QKStringRef *pieces = nullptr;
    uint32_t count = 0;
    // An empty delimiter is refused instead of splitting between characters or looping.
    EXPECT_FALSE(QKStringsSplitByString(text.get(), empty.get(), pieces, count));
}

// Every allocation of a container's sort failing in turn (the lines, the arrays of keys and
// item numbers, the merge's scratch space, the result): the sort either orders the lines or
// fails with the sort's error and leaves the text as it was, never an unsorted success. The
// comparison is exact, so the keys are the lines themselves and make no allocation whose
// failure would give the empty key.
TEST_F(SortingTest, AFailedAllocationIsTheSortErrorWithTheTextUnchanged) {
    const std::u16string lines = u"k\nc\nq\na\nz\nb\nm\nd\ny\ne\nx";
    ctx.caseSensitive = true;
    bool failed_once = false;
    // Each pass makes a later allocation fail. The first pass in which the failure does not fire
    // has gone beyond the sort's last allocation and ends the loop.
    for (uint32_t n = 1;; n++) {
        QKTestClearExecutionErrors();
        // The text is made anew in each pass because a successful sort changes it, and before the
        // failure is armed so that its own allocations are not counted.
        QKStringRef text = MakeString(lines);
        ctx.status = kQKExecutionStatusNormal;
        QKMemoryArmFailure(n, false);
        QKInterfaceExecSortContainer(ctx, text, 59, kQKSortAscending, kQKSortText, nullptr);
        bool fired = QKMemoryFailureFired();
        // Disarmed before Native and the checks, which may allocate too.
        QKMemoryArmFailure(0, false);
        std::string got = Native(text);
        QKValueRelease(text);
        if (QKExecutionStatusIsFailure(ctx.status)) {
            failed_once = true;
            EXPECT_EQ(QKTestLastExecutionError(), 551u) << n;
            EXPECT_EQ(got, std::string(lines.begin(), lines.end())) << n;
        } else {
            EXPECT_EQ(got, "a\nb\nc\nd\ne\nk\nm\nq\nx\ny\nz") << n;
        }
        if (!fired)
            break;
    }
    // Guards against a loop that ends without one failure, as it would if the armed failure did
    // not reach the sort.
    EXPECT_TRUE(failed_once);
}

// The keyed form (cards, a field's lines) has no failure to report: with no scratch space
// to be had it merges in place, in the same stable order.
TEST_F(SortingTest, KeyedRecordsWithoutScratchSpaceSortTheSame) {
    std::mt19937 random(11);
    for (uint32_t count : {2u, 9u, 17u, 100u, 333u}) {
        for (uint32_t direction : {kQKSortAscending, kQKSortDescending}) {
            std::vector<int> keys(count);
            // Keys take just seven values, so each list longer than seven must contain ties and
            // really tests stability.
            for (int &k : keys)
                k = int(random() % 7);
            std::vector<uintptr_t> expected(count);
            for (uint32_t i = 0; i < count; i++)
                expected[i] = i;
            std::stable_sort(expected.begin(), expected.end(), [&](uintptr_t a, uintptr_t b) {
                return direction == kQKSortAscending ? keys[a] < keys[b] : keys[a] > keys[b];
            });
            for (bool starved : {false, true}) {
                std::vector<QKStringsSortRecord> records(count);
                for (uint32_t i = 0; i < count; i++) {
                    QKNumberRef number = nullptr;
                    ASSERT_TRUE(QKNumberCreateWithReal(keys[i], number));
                    // The item holds the record's starting index dressed up as a pointer. It is
                    // not followed, only turned back into a number to read off the final order.
                    records[i] = QKStringsSortRecord{number, reinterpret_cast<void *>(uintptr_t(i))};
                }
                // Armed after the keys are made, so that the failure meets the sorter and not the
                // number allocations.
                if (starved)
                    QKMemoryArmFailure(1, true);
                QKStringsSortItems(records.data(), count, direction, kQKSortNumeric, 0);
                bool fired = QKMemoryFailureFired();
                QKMemoryArmFailure(0, false);
                // Checks that the starved run did ask for memory, even for two records; otherwise
                // both runs would have taken the same path.
                EXPECT_EQ(fired, starved);
                std::vector<uintptr_t> order;
                for (QKStringsSortRecord &r : records) {
                    order.push_back(reinterpret_cast<uintptr_t>(r.item));
                    QKValueRelease(r.key);
                }
                EXPECT_EQ(order, expected) << count << (starved ? " without scratch" : "");
            }
        }
    }
}

} // namespace
