/*
 * Checks the random generator, the value sort, range lists, aggregate steps and array resizing
 * against results worked out beforehand. The generator is process-wide: a test writes QKrandomseed
 * and then calls QKRandomSeed to start the sequence from it. The sort tests fill a list of value
 * and payload pairs, sort it in place and read the order from the payloads. The remaining tests
 * call the functions on small arrays and blocks that they set up themselves.
 */
#include "util/random_sort.h"

#include "util_test_support.h"

#include <cmath>
#include <cstdlib>

namespace {

// For seed 0, X starts at 0x330E = 13070. One step gives 329558794195201, which is 48083817484545
// mod 2^48, and dividing by 2^48 gives 0.170828..., the first value in the table. Seed -1 tests
// the sign: within 48 bits X must start as 0xFFFFFFFF330E.
TEST(Random, SeededSequenceIsTheLinearCongruentialOne) {
    // (0x5DEECE66D * X + 11) mod 2^48 from X = seed << 16 | 0x330E.
    struct Case {
        int32_t seed;
        double first[3];
    } cases[] = {
        {0, {0.17082803610628972, 0.7499019804849638, 0.09637165562356742}},
        {12345, {0.22532851279629895, 0.919183068533556, 0.20684125324818226}},
        {-1, {0.3000257274407012, 0.04531151624129848, 0.35792609308021994}},
    };
    // The seed is shared by the whole process, so it is put back at the end, and the generator is
    // restarted from it.
    int32_t saved = QKrandomseed;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        QKrandomseed = c.seed;
        QKRandomSeed();
        for (double want : c.first)
            EXPECT_DOUBLE_EQ(QKRandomNext(), want);
    }
    QKrandomseed = saved;
    QKRandomSeed();
}

#ifndef _WIN32
// The C library's drand48 family is the same generator: compare long runs.
TEST(Random, AgreesWithDrand48) {
    // Exact equality is fair here: a 48-bit state divided by 2^48 fits a double without rounding.
    // The loop stops at the first difference, since the later values follow from the same state.
    for (long seed : {7L, 123456789L, 99L}) {
        QKrandomseed = int32_t(seed);
        QKRandomSeed();
        srand48(seed);
        for (int i = 0; i < 1000; i++)
            ASSERT_EQ(QKRandomNext(), drand48()) << seed << " step " << i;
    }
}
#endif

TEST(Random, IntegersStayInRange) {
    QKrandomseed = 42;
    QKRandomSeed();
    int seen[10] = {};
    for (int i = 0; i < 2000; i++) {
        // The bound itself is excluded, so a bound of 1 leaves 0 as the sole result.
        EXPECT_EQ(QKRandomInteger(1), 0);
        int32_t v = QKRandomInteger(10);
        ASSERT_TRUE(v >= 0 && v < 10) << v;
        seen[v]++;
    }
    // 2000 draws over ten values average 200 each. The floor of 50 leaves wide room for chance but
    // still catches a value that hardly ever comes up.
    for (int count : seen)
        EXPECT_GT(count, 50);
}

TEST(Random, InitializeSeedsFromTimeAndProcess) {
    QKUtilityInitialize();
    // The seed must be read before anything else changes it. Reseeding with it has to repeat the
    // draw made straight after initialisation, and the trace shows it so that a failing run can be
    // repeated.
    int32_t seed = QKrandomseed;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    double first = QKRandomNext();
    QKrandomseed = seed;
    QKRandomSeed();
    EXPECT_EQ(QKRandomNext(), first) << "the sequence is a function of the seed alone";
}

// Entries that own one reference each, released at the end.
struct Entries {
    // The sort moves values between slots, and the destructor releases whatever each slot holds at
    // the end. That balances only if sorting neither loses an entry nor stores one twice.
    std::vector<QKSortEntry> e;
    ~Entries() {
        for (QKSortEntry &x : e)
            QKValueRelease(x.value);
    }
    void number(double v, uint32_t payload) {
        QKNumberRef n;
        ASSERT_TRUE(QKNumberCreateWithReal(v, n));
        // The reference from the create call passes to the entry, so it is not released here.
        e.push_back({n, payload});
    }
    void text(const std::string &s, uint32_t payload) { e.push_back({QKTestMakeString(s), payload}); }
    void bytes(const std::string &s, uint32_t payload) { e.push_back({QKTestMakeData(s), payload}); }
    std::vector<uint32_t> payloads() const {
        std::vector<uint32_t> p;
        for (const QKSortEntry &x : e)
            p.push_back(x.payload);
        return p;
    }
};

TEST(Sort, NumbersCarryTheirPayloads) {
    Entries list;
    list.number(3, 30);
    list.number(1, 10);
    list.number(2, 20);
    // An order of 0 sorts ascending and a kind of 0 compares numbers.
    ASSERT_TRUE(QKSortValueList(list.e.data(), 3, 0, 0));
    EXPECT_EQ(list.payloads(), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(QKNumberFetchAsReal(static_cast<QKNumberRef>(list.e[0].value)), 1);
    ASSERT_TRUE(QKSortValueList(list.e.data(), 3, kQKSortOrderDescending, 0));
    EXPECT_EQ(list.payloads(), (std::vector<uint32_t>{30, 20, 10}));
}

TEST(Sort, StableInBothDirections) {
    // Keys 2 1 2 1 2 1 ... with payloads in input order.
    Entries list;
    for (uint32_t i = 0; i < 9; i++)
        list.number(i % 2 == 0 ? 2 : 1, i);
    ASSERT_TRUE(QKSortValueList(list.e.data(), 9, 0, 0));
    EXPECT_EQ(list.payloads(), (std::vector<uint32_t>{1, 3, 5, 7, 0, 2, 4, 6, 8}));
    // This sort starts from the ascending result. The 2s must move to the front with their
    // payloads still rising; simply reversing the list would give 8 6 4 2 0 and fail.
    ASSERT_TRUE(QKSortValueList(list.e.data(), 9, kQKSortOrderDescending, 0));
    EXPECT_EQ(list.payloads(), (std::vector<uint32_t>{0, 2, 4, 6, 8, 1, 3, 5, 7}));
}

TEST(Sort, KindsCompareTextDataAndNumbers) {
    {
        Entries list; // text: exact, so upper case sorts first
        list.text("pear", 1);
        list.text("Apple", 2);
        list.text("apple", 3);
        list.text("10", 4);
        list.text("9", 5);
        // As text "10" comes before "9", because '1' is less than '9'. Digits precede upper case,
        // which precedes lower case.
        ASSERT_TRUE(QKSortValueList(list.e.data(), 5, 0, kQKSortKindText));
        EXPECT_EQ(list.payloads(), (std::vector<uint32_t>{4, 5, 2, 3, 1}));
    }
    {
        Entries list; // numbers: 9 before 10
        list.number(10, 4);
        list.number(9, 5);
        list.number(-1.5, 6);
        ASSERT_TRUE(QKSortValueList(list.e.data(), 3, 0, 0));
        EXPECT_EQ(list.payloads(), (std::vector<uint32_t>{6, 5, 4}));
    }
    {
        Entries list; // data: bytewise, a prefix first
        // 0xFF must come last, so bytes compare as unsigned; as a signed char it would be -1 and
        // come first.
        list.bytes(std::string("\xff", 1), 1);
        list.bytes("ab", 2);
        list.bytes("a", 3);
        ASSERT_TRUE(QKSortValueList(list.e.data(), 3, 0, kQKSortKindBinary));
        EXPECT_EQ(list.payloads(), (std::vector<uint32_t>{3, 2, 1}));
    }
    {
        Entries list; // the C run-time's collation (the "C" locale here: byte order)
        list.text("b", 1);
        list.text("a", 2);
        list.text("c", 3);
        ASSERT_TRUE(QKSortValueList(list.e.data(), 3, 0, kQKSortKindInternational));
        EXPECT_EQ(list.payloads(), (std::vector<uint32_t>{2, 1, 3}));
    }
}

TEST(Sort, KeepsReferenceCountsBalanced) {
    Entries list;
    // 37 and 50 share no factor, so i * 37 % 50 takes each value from 0 to 49 once, in scrambled
    // order.
    for (uint32_t i = 0; i < 50; i++)
        list.text(std::to_string((i * 37) % 50), i);
    ASSERT_TRUE(QKSortValueList(list.e.data(), 50, 0, kQKSortKindText));
    // The entries hold the only references, so a count above 1 would mean that the sort kept one
    // and a lower count that it released one too many.
    for (const QKSortEntry &x : list.e)
        EXPECT_EQ(x.value->references, 1);
    for (uint32_t i = 1; i < 50; i++)
        EXPECT_LE(QKStringCompareTo(static_cast<QKStringRef>(list.e[i - 1].value),
                                    static_cast<QKStringRef>(list.e[i].value), kQKStringOptionExact),
                  0);
}

// Pairs can be compared and printed by the test macros, so a failure shows both lists.
std::vector<std::pair<int, int>> Ranges(const QKRange *list, int32_t count) {
    std::vector<std::pair<int, int>> v;
    for (int32_t i = 0; i < count; i++)
        v.emplace_back(list[i].lo, list[i].hi);
    return v;
}

TEST(RangeList, IncludeMergesOverlappingAndTouching) {
    // Both ends of a range are included, so ranges touch when one starts right after the other
    // ends. In the first case 5-7 follows 4 and is followed by 8, which joins them to 4-9. 1-2
    // stays apart because 3 is missing, and 12-13 because 10 and 11 are.
    struct Case {
        std::vector<std::pair<int, int>> before;
        int from, to;
        std::vector<std::pair<int, int>> after;
    } cases[] = {
        {{{1, 2}, {4, 4}, {8, 9}, {12, 13}}, 5, 7, {{1, 2}, {4, 9}, {12, 13}}},
        {{{1, 2}}, 3, 3, {{1, 3}}},
        {{{2, 3}, {5, 6}}, 1, 10, {{1, 10}}},
        {{}, 4, 6, {{4, 6}}},
        {{{10, 12}}, 1, 2, {{1, 2}, {10, 12}}},
        {{{1, 2}}, 5, 6, {{1, 2}, {5, 6}}},
        {{{1, 5}}, 2, 3, {{1, 5}}},
    };
    for (const Case &c : cases) {
        QKRange *list = nullptr;
        int32_t count = int32_t(c.before.size());
        // There is room for one range more than the list has, because a range that touches nothing
        // is added: 5-6 turns {1-2} into two ranges.
        ASSERT_TRUE(QKMemoryAllocate(sizeof(QKRange) * (c.before.size() + 1), list));
        for (size_t i = 0; i < c.before.size(); i++)
            list[i] = QKRange{c.before[i].first, c.before[i].second};
        ASSERT_TRUE(QKRangeListInclude(list, count, c.from, c.to));
        EXPECT_EQ(Ranges(list, count), c.after) << c.from << "-" << c.to;
        QKMemoryDeallocate(list);
    }
}

TEST(RangeList, Contains) {
    QKRange list[] = {{1, 2}, {4, 9}, {12, 13}};
    for (int v : {1, 2, 4, 7, 9, 12, 13})
        EXPECT_TRUE(QKRangeListContains(list, 3, v)) << v;
    for (int v : {0, 3, 10, 11, 14, -5})
        EXPECT_FALSE(QKRangeListContains(list, 3, v)) << v;
    // An empty list may be given as a null pointer with a count of 0.
    EXPECT_FALSE(QKRangeListContains(nullptr, 0, 1));
}

TEST(Aggregate, StepsBuildTheStatistics) {
    const double xs[] = {2, 8, 4};
    double mean = 14.0 / 3;
    // The caller chooses the starting accumulator and the extra argument m, whose meaning depends
    // on the kind: the mean for deviations, the number of values for the geometric mean.
    auto run = [&](uint32_t kind, double m, double start) {
        double acc = start;
        for (uint32_t i = 0; i < 3; i++)
            EXPECT_TRUE(QKMathAggregateStep(kind, i, acc, xs[i], m, nullptr));
        return acc;
    };
    EXPECT_DOUBLE_EQ(run(kQKAggregateSum, 0, 0), 14);
    // The step for the mean only adds, giving 14 and not 14 / 3; no division happens at this
    // stage.
    EXPECT_DOUBLE_EQ(run(kQKAggregateArithmeticMean, 0, 0), 14);
    EXPECT_DOUBLE_EQ(run(kQKAggregateMaximum, 0, -1000), 8);
    EXPECT_DOUBLE_EQ(run(kQKAggregateMinimum, 0, 1000), 2);
    // The start of 99 must not show in the result, so step 0 has to set the accumulator itself. 2
    // * 8 * 4 = 64, and m = 3 gives the root. The tolerance allows for rounding in the roots.
    EXPECT_NEAR(run(kQKAggregateGeometricMean, 3, 99), 4, 1e-12); // cube root of 64
    EXPECT_DOUBLE_EQ(run(kQKAggregateHarmonicMean, 0, 0), 0.5 + 0.125 + 0.25);
    EXPECT_DOUBLE_EQ(run(kQKAggregateAverageDeviation, mean, 0),
                     std::fabs(2 - mean) + std::fabs(8 - mean) + std::fabs(4 - mean));
    double squares = (2 - mean) * (2 - mean) + (8 - mean) * (8 - mean) + (4 - mean) * (4 - mean);
    // The four kinds share one sum, here about 7.11 + 11.11 + 0.44 = 18.67. Dividing and taking
    // the root are not part of the step.
    for (uint32_t kind : {kQKAggregatePopulationStdDev, kQKAggregatePopulationVariance, kQKAggregateSampleStdDev,
                          kQKAggregateSampleVariance})
        EXPECT_DOUBLE_EQ(run(kind, mean, 0), squares) << kind;
    EXPECT_DOUBLE_EQ(run(999, 0, 5), 5) << "unknown kinds leave the accumulator";
}

TEST(Aggregate, MedianStoresNumbers) {
    // The index picks the slot to fill. One slot starts empty and the other holds a string, so
    // both storing into null and replacing an older value are covered.
    QKSortEntry entries[2] = {{nullptr, 0}, {QKTestMakeString("old"), 0}};
    double acc = 0;
    ASSERT_TRUE(QKMathAggregateStep(kQKAggregateMedian, 0, acc, 2.5, 0, entries));
    ASSERT_TRUE(QKMathAggregateStep(kQKAggregateMedian, 1, acc, -1, 0, entries));
    ASSERT_EQ(QKValueGetTypeCode(entries[1].value), kQKValueTypeCodeNumber);
    EXPECT_EQ(QKNumberFetchAsReal(static_cast<QKNumberRef>(entries[0].value)), 2.5);
    EXPECT_EQ(QKNumberFetchAsReal(static_cast<QKNumberRef>(entries[1].value)), -1);
    QKValueRelease(entries[0].value);
    QKValueRelease(entries[1].value);
}

TEST(Arrays, ResizeElementArrayKeepsTheCommonPart) {
    void *block;
    ASSERT_TRUE(QKMemoryAllocate(4 * sizeof(int32_t), block));
    int32_t *ints = static_cast<int32_t *>(block);
    for (int i = 0; i < 4; i++)
        ints[i] = i + 1;
    // Both counts are in elements, not bytes. The block may move when it is resized, so later
    // reads go through block and not through ints.
    ASSERT_TRUE(QKResizeElementArray(block, 4, 6, sizeof(int32_t)));
    EXPECT_EQ(static_cast<int32_t *>(block)[3], 4);
    ASSERT_TRUE(QKResizeElementArray(block, 6, 2, sizeof(int32_t)));
    EXPECT_EQ(static_cast<int32_t *>(block)[0], 1);
    EXPECT_EQ(static_cast<int32_t *>(block)[1], 2);
    QKMemoryDeallocate(block);
}

} // namespace
