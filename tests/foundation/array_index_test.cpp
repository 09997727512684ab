/*
 * Two table-driven tests check which key texts count as integer indexes and which key sets form
 * runs of them. Array rows are built through ArrayOfKeys and released in the loop; name rows go
 * straight to QKNameGetIndexKey. Only canonical decimal text within int32_t passes, so "01", "+1"
 * and "-0" are refused.
 */
#include "foundation/array_index.h"

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

QKArrayRef ArrayOfKeys(const std::vector<std::string> &keys) {
    QKArrayRef a = nullptr;
    EXPECT_TRUE(QKArrayCreateMutable(a));
    for (const std::string &k : keys) {
        QKNameRef name = nullptr;
        EXPECT_TRUE(QKNameCreateWithNativeChars(k.data(), uint32_t(k.size()), name));
        EXPECT_TRUE(QKArrayStoreValue(a, true, name, kQKTrue));
        // The array holds its own reference to the key, so the loop gives up the creator's; the
        // caller must release the returned array.
        QKValueRelease(name);
    }
    return a;
}

TEST(ArrayIndex, SequencesAndRanges) {
    const struct {
        std::vector<std::string> keys;
        // True when the keys are exactly 1 to n, in whatever order they were stored: 3, 1, 2
        // passes, while 0, 1, 2 is only a range.
        bool sequence;
        // True for consecutive integers from any start; the gap in 1, 3 or an empty array makes it
        // false.
        bool range;
        int32_t first;
    } cases[] = {
        {{"1", "2", "3"}, true, true, 1},
        {{"3", "1", "2"}, true, true, 1},
        {{"1"}, true, true, 1},
        {{"0", "1", "2"}, false, true, 0},
        {{"-1", "0", "1"}, false, true, -1},
        {{"1", "3"}, false, false, 0},
        {{}, false, false, 0},
        {{"01", "2"}, false, false, 0},
        {{"+1", "2"}, false, false, 0},
        {{" 1", "2"}, false, false, 0},
        {{"1", "2", "a"}, false, false, 0},
        {{"2147483647"}, false, true, 2147483647},
        {{"2147483648"}, false, false, 0},
        {{"-2147483648", "-2147483647"}, false, true, INT32_MIN},
    };
    for (const auto &c : cases) {
        QKArrayRef a = ArrayOfKeys(c.keys);
        // The empty row needs its own label because keys[0] would not exist.
        std::string what = c.keys.empty() ? "{}" : c.keys[0] + "...";
        EXPECT_EQ(c.sequence, QKArrayIsSequence(a)) << what;
        int32_t first = 0;
        EXPECT_EQ(c.range, QKArrayGetIndexRange(a, first)) << what;
        // Rows without a range carry a filler 0, so the start is compared only on success.
        if (c.range) {
            EXPECT_EQ(c.first, first) << what;
        }
        QKValueRelease(a);
    }
}

TEST(ArrayIndex, IndexKeys) {
    const struct {
        const char *key;
        bool index;
        int32_t value;
    } cases[] = {
        {"0", true, 0},   {"-4", true, -4}, {"42", true, 42}, {"007", false, 0}, {"-0", false, 0},
        {"", false, 0},   {"-", false, 0},  {"12a", false, 0}, {"1.0", false, 0}, {"99999999999", false, 0},
    };
    for (const auto &c : cases) {
        QKNameRef name = nullptr;
        ASSERT_TRUE(QKNameCreateWithNativeChars(c.key, uint32_t(strlen(c.key)), name));
        int32_t value = 0;
        EXPECT_EQ(c.index, QKNameGetIndexKey(name, value)) << c.key;
        if (c.index) {
            EXPECT_EQ(c.value, value) << c.key;
        }
        QKValueRelease(name);
    }
    // UTF-16 storage reads the same.
    QKNameRef wide = nullptr;
    // U+0100 does not fit in one byte and is no digit, so the leading "12" must not be accepted
    // alone.
    ASSERT_TRUE(QKNameCreateWithChars(u"12\u0100", 3, wide));
    int32_t value = 0;
    EXPECT_FALSE(QKNameGetIndexKey(wide, value));
    QKValueRelease(wide);
}

} // namespace
