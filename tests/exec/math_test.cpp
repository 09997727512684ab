// The Math module over a real context: rounding against Python's decimal module, the
// statistics against Python's statistics module (tables generated once and committed), the
// errno protocol of the elementary functions, random numbers and base conversion.
#include "exec/math.h"

#include "exec_test_support.h"
#include "util/random_sort.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.14159265358979323846;

class MathTest : public ExecTest {
protected:
    QKExecutionContext ctx;
};

// Python: Decimal(x).quantize(10 ** -digits, ROUND_HALF_UP / ROUND_HALF_EVEN), for values
// whose scaled form is not within a hair of a half (there the scaled base decides).
TEST_F(MathTest, RoundingMatchesDecimal) {
    struct Case {
        double x, digits, half_up, half_even;
    } cases[] = {
    {2.5, 0, 3.0, 2.0},
    {-2.5, 0, -3.0, -2.0},
    {3.5, 0, 4.0, 4.0},
    {-3.5, 0, -4.0, -4.0},
    {0.5, 0, 1.0, 0.0},
    {1.5, 0, 2.0, 2.0},
    {-0.5, 0, -1.0, -0.0},
    {1000000000000000.5, 0, 1000000000000001.0, 1000000000000000.0},
    {123.456, -1, 120.0, 120.0},
    {987654.321, -3, 988000.0, 988000.0},
    {-489.109967, 4, -489.11, -489.11},
    {590.387131, 2, 590.39, 590.39},
    {-941.989543, 4, -941.9895, -941.9895},
    {551.917135, 3, 551.917, 551.917},
    {297.949106, 1, 297.9, 297.9},
    {-773.588071, 1, -773.6, -773.6},
    {736.890916, 3, 736.891, 736.891},
    {87.521718, 3, 87.522, 87.522},
    {-501.338571, 4, -501.3386, -501.3386},
    {-183.69789, 1, -183.7, -183.7},
    {832.690744, 1, 832.7, 832.7},
    {-680.791575, 3, -680.792, -680.792},
    {-722.465163, 0, -722.0, -722.0},
    {-110.328628, 4, -110.3286, -110.3286},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " at " << c.digits);
        double up = 0, even = 0;
        if (c.digits == 0) {
            QKMathEvalRound(ctx, c.x, up);
            QKMathEvalStatRound(ctx, c.x, even);
        } else {
            QKMathEvalRoundToPrecision(ctx, c.x, c.digits, up);
            QKMathEvalStatRoundToPrecision(ctx, c.x, c.digits, even);
        }
        // Dividing by the scaled base leaves a few units in the last place; a wrong
        // rounding is off by a whole step of the last digit.
        double tolerance = 1e-13 * std::max(1.0, std::fabs(c.x));
        EXPECT_NEAR(up, c.half_up, tolerance);
        EXPECT_NEAR(even, c.half_even, tolerance);
    }
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// 1.005 is a hair below 1.005 in binary; the scaled base lifts it over the half.
TEST_F(MathTest, ScaledBaseRoundsDecimalHalvesUp) {
    uint64_t bits;
    double base = QKMathRoundingBase();
    std::memcpy(&bits, &base, sizeof bits);
    EXPECT_EQ(bits, 0x4024000000000001ull);
    double r = 0;
    QKMathEvalRoundToPrecision(ctx, 1.005, 2, r);
    EXPECT_DOUBLE_EQ(r, 1.01);
    EXPECT_EQ(std::floor(1.005 * 100 + 0.5) / 100, 1.0); // what a base of exactly 10 gives
}

// Statistical rounding scales by exact powers of ten, so that a half that binary holds
// exactly is a half and goes to the even side; with the scaled base every one went up.
TEST_F(MathTest, StatRoundSendsExactHalvesToTheEvenSideAtEveryPrecision) {
    struct Case {
        double x, digits, even;
    } cases[] = {
        {0.125, 2, 0.12}, {0.375, 2, 0.38}, {0.625, 2, 0.62}, {-0.125, 2, -0.12}, {0.25, 1, 0.2},
        {2.5, 0, 2.0},    {25, -1, 20},     {35, -1, 40},     {-250, -2, -200},   {0.126, 2, 0.13},
        {1.005, 2, 1.0}, // a hair below the half in binary
    };
    for (const Case &c : cases) {
        double r = 0;
        QKMathEvalStatRoundToPrecision(ctx, c.x, c.digits, r);
        EXPECT_DOUBLE_EQ(r, c.even) << c.x << " at " << c.digits;
    }
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(MathTest, TruncFloorCeilAbs) {
    struct Case {
        double x, trunc, floor, ceil, abs;
    } cases[] = {
        {2.7, 2, 2, 3, 2.7}, {-2.7, -2, -3, -2, 2.7}, {5, 5, 5, 5, 5}, {-0.5, 0, -1, 0, 0.5},
    };
    for (const Case &c : cases) {
        double t = 0, f = 0, e = 0, a = 0;
        QKMathEvalTrunc(ctx, c.x, t);
        QKMathEvalFloor(ctx, c.x, f);
        QKMathEvalCeil(ctx, c.x, e);
        QKMathEvalAbs(ctx, c.x, a);
        EXPECT_EQ(t, c.trunc) << c.x;
        EXPECT_EQ(f, c.floor) << c.x;
        EXPECT_EQ(e, c.ceil) << c.x;
        EXPECT_EQ(a, c.abs) << c.x;
    }
    double a = 0;
    QKMathEvalAbs(ctx, -0.0, a);
    EXPECT_FALSE(std::signbit(a));
}

// The fault numbers must be the same with every run time.
TEST_F(MathTest, ElementaryFunctionFaults) {
    typedef void (*Function)(QKExecutionContext &, double, double &);
    struct Case {
        const char *name;
        Function function;
        double x;
        uint32_t error; // 0: none
        double expected; // checked when there is no error
    } cases[] = {
        {"acos", QKMathEvalAcos, 2, 7, 0},
        {"acos", QKMathEvalAcos, 1, 0, 0},
        {"asin", QKMathEvalAsin, 2, 27, 0},
        {"asin", QKMathEvalAsin, -1.5, 27, 0},
        {"asin", QKMathEvalAsin, 1, 0, kPi / 2},
        {"ln", QKMathEvalLn, -1, 287, 0},
        {"ln", QKMathEvalLn, std::exp(1.0), 0, 1},
        {"ln1", QKMathEvalLn1, -2, 285, 0},
        {"ln1", QKMathEvalLn1, 0, 0, 0},
        {"log2", QKMathEvalLog2, -4, 294, 0},
        {"log2", QKMathEvalLog2, 8, 0, 3},
        {"log10", QKMathEvalLog10, -1, 292, 0},
        {"log10", QKMathEvalLog10, 1000, 0, 3},
        {"sqrt", QKMathEvalSqrt, -1, 555, 0},
        {"sqrt", QKMathEvalSqrt, 16, 0, 4},
        {"exp", QKMathEvalExp, 1000, 196, 0},
        {"exp", QKMathEvalExp, 0, 0, 1},
        {"exp1", QKMathEvalExp1, 1000, 185, 0},
        {"exp1", QKMathEvalExp1, 0, 0, 0},
        {"exp2", QKMathEvalExp2, 2000, 187, 0},
        {"exp2", QKMathEvalExp2, 10, 0, 1024},
        {"exp10", QKMathEvalExp10, 400, 183, 0},
        {"exp10", QKMathEvalExp10, 3, 0, 1000},
        {"ln", QKMathEvalLn, 0, 287, 0}, // a pole
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.x << ")");
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        double r = -12345;
        c.function(ctx, c.x, r);
        EXPECT_EQ(QKTestLastExecutionError(), c.error);
        EXPECT_EQ(ctx.status, c.error != 0 ? kQKExecutionStatusError : kQKExecutionStatusNormal);
        if (c.error == 0) {
            EXPECT_NEAR(r, c.expected, 1e-12);
        }
        EXPECT_EQ(QKMathGetErrno(), 0); // cleared after reporting
    }
}

// A stale error number from earlier work is not blamed on the next function.
TEST_F(MathTest, StaleErrnoIsClearedFirst) {
    errno = 34;
    double r = 0;
    QKMathEvalSqrt(ctx, 9, r);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(MathTest, TrigonometryAndFinance) {
    double r = 0;
    QKMathEvalAtan2(ctx, 1, -1, r);
    EXPECT_DOUBLE_EQ(r, 3 * kPi / 4);
    QKMathEvalTan(ctx, kPi / 4, r);
    EXPECT_NEAR(r, 1, 1e-15);
    QKMathEvalCompound(ctx, 0.05, 10, r);
    EXPECT_DOUBLE_EQ(r, std::pow(1.05, 10));
    QKMathEvalAnnuity(ctx, 0.05, 10, r);
    EXPECT_NEAR(r, 7.721734929184818, 1e-12); // Python: (1 - 1.05 ** -10) / 0.05
    // At rate 0 the formula's limit, the number of periods, rather than 0 / 0.
    QKMathEvalAnnuity(ctx, 0, 4, r);
    EXPECT_EQ(r, 4);
    QKMathEvalAnnuity(ctx, -0.0, 2.5, r);
    EXPECT_EQ(r, 2.5);
    QKMathEvalAnnuity(ctx, 1e-9, 4, r);
    EXPECT_NEAR(r, 4, 1e-6); // the limit joins the formula near 0
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(MathTest, RandomStaysInRangeAndFollowsTheSeed) {
    struct Case {
        double x;
        bool fails;
    } cases[] = {{0.4, true}, {-3, true}, {4294967295.4, false}, {4294967295.5, true}, {kNaN, true}, {0.5, false}};
    for (const Case &c : cases) {
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        double r = 0;
        QKMathEvalRandom(ctx, c.x, r);
        EXPECT_EQ(QKTestLastExecutionError(), c.fails ? 469u : 0u) << c.x;
    }
    ctx.status = kQKExecutionStatusNormal;
    double r = 0;
    for (int i = 0; i < 100; i++) {
        QKMathEvalRandom(ctx, 1, r);
        EXPECT_EQ(r, 1);
        QKMathEvalRandom(ctx, 6, r);
        EXPECT_TRUE(r >= 1 && r <= 6 && r == std::floor(r)) << r;
    }
    QKMathSetRandomSeed(ctx, 4242);
    int32_t seed = 0;
    QKMathGetRandomSeed(ctx, seed);
    EXPECT_EQ(seed, 4242);
    double first[5], again[5];
    for (double &v : first)
        QKMathEvalRandom(ctx, 1000000, v);
    QKMathSetRandomSeed(ctx, 4242); // reseeds at once
    for (double &v : again)
        QKMathEvalRandom(ctx, 1000000, v);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(first[i], again[i]);
}

TEST_F(MathTest, BaseConversion) {
    struct Case {
        const char *text;
        int32_t from, to;
        const char *result; // null: fails
        uint32_t error;
    } cases[] = {
        {"ff", 16, 2, "11111111", 0},
        {"FF", 16, 10, "255", 0},
        {"-zz", 36, 10, "-1295", 0},
        {"+101", 2, 16, "5", 0},
        {"0", 10, 2, "0", 0},
        {"4294967295", 10, 16, "FFFFFFFF", 0},
        {"4294967296", 10, 16, nullptr, 42}, // would wrap to 0
        {"100000000000000000000000000000001", 2, 10, nullptr, 42},
        {"12", 2, 10, nullptr, 42},
        {"", 10, 2, nullptr, 42},
        {"1 2", 10, 2, nullptr, 42},
        {"10", 37, 10, nullptr, 41},
        {"10", 1, 10, nullptr, 41},
        {"10", 10, 37, nullptr, 39},
        {"10", 10, 1, nullptr, 39},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.from << " " << c.to);
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        QKStringRef text = Str(c.text), out = nullptr;
        QKMathEvalBaseConvert(ctx, text, c.from, c.to, out);
        std::string hint;
        EXPECT_EQ(QKTestLastExecutionError(&hint), c.error);
        if (c.result != nullptr) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(Native(out), c.result);
        } else {
            EXPECT_EQ(out, nullptr);
            if (c.error == 42) {
                EXPECT_EQ(hint, c.text);
            }
        }
        QKValueRelease(out);
        QKValueRelease(text);
    }
}

TEST_F(MathTest, Bitwise) {
    int32_t r = 0;
    QKMathEvalBitwiseAnd(ctx, 12, 10, r);
    EXPECT_EQ(r, 8);
    QKMathEvalBitwiseOr(ctx, 12, 10, r);
    EXPECT_EQ(r, 14);
    QKMathEvalBitwiseXor(ctx, 12, 10, r);
    EXPECT_EQ(r, 6);
    QKMathEvalBitwiseNot(ctx, 0, r);
    EXPECT_EQ(r, -1);
}

// Python's statistics module: fmean, median, geometric_mean, harmonic_mean, pvariance,
// pstdev, variance, stdev, and the mean absolute deviation, over lists generated once.
TEST_F(MathTest, StatisticsMatchPython) {
    typedef void (*Statistic)(QKExecutionContext &, const double *, uint32_t, double &);
    const Statistic statistics[] = {
        QKMathEvalArithmeticMean, QKMathEvalMedian,          QKMathEvalGeometricMean,
        QKMathEvalHarmonicMean,   QKMathEvalPopulationVariance, QKMathEvalPopulationStdDev,
        QKMathEvalSampleVariance, QKMathEvalSampleStdDev,    QKMathEvalAverageDeviation,
    };
    struct Case {
        std::vector<double> values;
        double expected[9];
    } cases[] = {
    {{3.0, 1.0, 2.0, 4.0}, {2.5, 2.5, 2.2133638394006434, 1.92, 1.25, 1.118033988749895, 1.6666666666666667, 1.2909944487358056, 1.0}},
    {{2.5}, {2.5, 2.5, 2.5, 2.5, 0.0, 0.0, kNaN, kNaN, 0.0}},
    {{1.0, 2.0, 3.0, 4.0, 5.0}, {3.0, 3.0, 2.6051710846973517, 2.18978102189781, 2.0, 1.4142135623730951, 2.5, 1.5811388300841898, 1.2}},
    {{0.1, 0.2, 0.3}, {0.19999999999999998, 0.2, 0.18171205928321393, 0.16363636363636364, 0.006666666666666665, 0.0816496580927726, 0.009999999999999998, 0.09999999999999999, 0.06666666666666667}},
    {{10.0, 4.0, 7.25, 3.0, 3.0, 100.5}, {21.291666666666668, 5.625, 8.000818678869306, 5.152213784315315, 1261.1336805555557, 35.51244402396934, 1513.3604166666667, 38.90193332813508, 26.402777777777782}},
    {{1000000.0, 1000001.0, 1000002.0}, {1000001.0, 1000001.0, 1000000.9999996657, 1000000.9999993333, 0.6666666666666666, 0.816496580927726, 1.0, 1.0, 0.6666666666666666}},
    {{2.0, 8.0}, {5.0, 5.0, 4.0, 3.2, 9.0, 3.0, 18.0, 4.242640687119285, 3.0}},
    {{5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0}, {5.0, 5.0, 4.999999999999999, 5.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {{892.487, 84.009, 592.231, 424.036, 530.323, 130.738}, {442.30400000000003, 477.17949999999996, 330.593248419967, 225.51897113425818, 76445.43039733333, 276.4876677129259, 91734.5164768, 302.8770649567246, 229.37633333333335}},
    {{267.748, 14.569, 620.35, 901.707, 106.347}, {382.1442, 267.748, 187.54983651874517, 59.17304927325408, 110189.92401096, 331.94867677241916, 137737.40501370002, 371.1299031521173, 303.10744}},
    {{421.538, 512.878, 734.342, 359.317, 58.026, 783.211, 589.329, 658.084, 621.181}, {526.434, 589.329, 440.5081639054055, 282.98717288400354, 44216.193759111105, 210.27646981797824, 49743.217979, 223.0318765983912, 167.55044444444445}},
    {{565.747, 860.214, 968.577, 281.633, 974.638, 573.199, 814.368}, {719.768, 814.368, 669.6678009805704, 608.0716361133296, 56100.87038914287, 236.85622303233427, 65451.015454000015, 255.83396071280296, 211.0642857142857}},
    };
    for (const Case &c : cases) {
        for (size_t k = 0; k < 9; k++) {
            SCOPED_TRACE(testing::Message() << "list of " << c.values.size() << " from " << c.values[0]
                                            << ", statistic " << k);
            double r = -1;
            statistics[k](ctx, c.values.data(), uint32_t(c.values.size()), r);
            if (std::isnan(c.expected[k])) {
                EXPECT_TRUE(std::isnan(r)) << r;
                continue;
            }
            EXPECT_NEAR(r, c.expected[k], 1e-9 * std::max(1.0, std::fabs(c.expected[k])));
        }
    }
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(MathTest, StatisticsOfEmptyListsAndOrderRules) {
    typedef void (*Statistic)(QKExecutionContext &, const double *, uint32_t, double &);
    const Statistic all[] = {
        QKMathEvalArithmeticMean, QKMathEvalMedian,           QKMathEvalMin,
        QKMathEvalMax,            QKMathEvalSum,              QKMathEvalAverageDeviation,
        QKMathEvalGeometricMean,  QKMathEvalHarmonicMean,     QKMathEvalPopulationVariance,
        QKMathEvalPopulationStdDev, QKMathEvalSampleVariance, QKMathEvalSampleStdDev,
    };
    for (Statistic s : all) {
        double r = -1;
        s(ctx, nullptr, 0, r);
        EXPECT_EQ(r, 0);
    }
    const double values[] = {3, -7.5, 12, -7.5, 4};
    double r = 0;
    QKMathEvalMin(ctx, values, 5, r);
    EXPECT_EQ(r, -7.5);
    QKMathEvalMax(ctx, values, 5, r);
    EXPECT_EQ(r, 12);
    QKMathEvalSum(ctx, values, 5, r);
    EXPECT_EQ(r, 4);
    QKMathEvalMedian(ctx, values, 5, r);
    EXPECT_EQ(r, 3);
    const double negative[] = {-8, 2};
    QKMathEvalGeometricMean(ctx, negative, 2, r);
    EXPECT_TRUE(std::isnan(r));
    // A context that already failed leaves the variances at 0.
    ctx.status = kQKExecutionStatusError;
    QKMathEvalSampleVariance(ctx, values, 5, r);
    EXPECT_EQ(r, 0);
}

} // namespace
