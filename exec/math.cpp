// The "Math" exec-module operations.
#include "exec/math.h"

#include "platform/services/engine_record.h"
#include "platform/services/system_services.h"
#include "util/random_sort.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------
// The errno protocol.

void QKMathClearErrno() {
    // This test and the one in QKMathGetErrno choose the cell the same way, so the number cleared
    // here is the one read later, provided no services object is installed or removed in between.
    if (QKSystemGetServices() != nullptr)
        QKSystemGetServices()->setErrno(0);
    else
        *QKPlatformErrnoCell() = 0;
}

int32_t QKMathGetErrno() {
    if (QKSystemGetServices() != nullptr)
        return QKSystemGetServices()->getErrno();
    return *QKPlatformErrnoCell();
}

bool QKMathCheckFault(QKExecutionContext &ctx, double result, uint16_t error) {
    // The second test catches a run time that returns not-a-number without setting the error
    // number. A not-a-number operand therefore faults as well, since it passes through the
    // function into the result.
    if (QKMathGetErrno() == 0 && !std::isnan(result))
        return false;
    ctx.legacyThrow(error);
    // The number is cleared again so that the fault just raised is not seen by a later reader of
    // the same cell.
    QKMathClearErrno();
    return true;
}

// One elementary function under the protocol. An infinite result of a finite operand is a
// range fault too: not every run time sets the error number for it (pow under Windows).
static void Checked(QKExecutionContext &ctx, double (*function)(double), double x, uint16_t error,
                    double &r_result) {
    // Library functions never reset the error number to 0 themselves, so without this an earlier
    // failure would be charged to this call.
    QKMathClearErrno();
    r_result = function(x);
    // The finite test lets exp of infinity stay a legitimate infinity, while exp(1000) and ln(0)
    // become errors. The early return keeps QKMathCheckFault from raising the same fault a second
    // time.
    if (std::isinf(r_result) && std::isfinite(x)) {
        ctx.legacyThrow(error);
        QKMathClearErrno();
        return;
    }
    QKMathCheckFault(ctx, r_result, error);
}

// ---------------------------------------------------------------------------------------
// Rounding.

double QKMathRoundingBase() {
    static const uint64_t bits = 0x4024000000000001ull;
    double base;
    // Copying the bytes is the defined way to read an integer's bits as a double; a pointer cast
    // would break the aliasing rules.
    std::memcpy(&base, &bits, sizeof base);
    return base;
}

static double HalfAwayFromZero(double x, double digits) {
    // At 1.005 and two digits, a plain 100 would scale to 100.49999999999999 and round down to
    // 100. The slightly larger p brings the product to at least 100.5, so the next step gives 101
    // and the result is about 1.01.
    double p = digits == 0 ? 1 : std::pow(QKMathRoundingBase(), digits);
    double d = x * p;
    // The two signs need opposite directions for halves to leave zero: 2.5 becomes floor(3.0) = 3
    // and -2.5 becomes ceil(-3.0) = -3, where floor(-2.5 + 0.5) would give -2.
    d = d < 0 ? std::ceil(d - 0.5) : std::floor(d + 0.5);
    return d / p;
}

// Scaled by exact powers of ten: the rounding base's extra unit would lift every exact half
// (0.125 at two digits) above one half, and no half would ever go to the even side.
static double HalfToEven(double x, double digits) {
    // The power is taken of the absolute digit count and divided by when digits is negative,
    // because 100 is exact as a double and 0.01 is not.
    double p = digits == 0 ? 1 : std::pow(10.0, std::fabs(digits));
    double d = digits < 0 ? x / p : x * p, e;
    if (d >= 0) {
        e = d + 0.5;
        // Only an exact half can make e an odd whole number, and then the even neighbour lies one
        // below. So 2.5 gives 3 and then 2, 3.5 gives 4 and stays, and 2.7 gives 3.2, whose floor
        // is 3.
        e = std::fmod(e, 2) == 1 ? e - 1 : std::floor(e);
    } else {
        e = d - 0.5;
        // fmod keeps the sign of its first operand, so an odd number shows as -1 on this side:
        // -2.5 gives -3 and then -2.
        e = std::fmod(e, 2) == -1 ? e + 1 : std::ceil(e);
    }
    // This undoes the scaling in the opposite sense: 250 at -2 digits was divided to 2.5, rounded
    // to 2, and is multiplied back to 200.
    return digits < 0 ? e * p : e / p;
}

void QKMathEvalRound(QKExecutionContext &, double x, double &r_result) {
    r_result = HalfAwayFromZero(x, 0);
}

void QKMathEvalRoundToPrecision(QKExecutionContext &, double x, double digits, double &r_result) {
    r_result = HalfAwayFromZero(x, digits);
}

void QKMathEvalStatRound(QKExecutionContext &, double x, double &r_result) {
    r_result = HalfToEven(x, 0);
}

void QKMathEvalStatRoundToPrecision(QKExecutionContext &, double x, double digits, double &r_result) {
    r_result = HalfToEven(x, digits);
}

void QKMathEvalTrunc(QKExecutionContext &, double x, double &r_result) {
    r_result = x < 0 ? std::ceil(x) : std::floor(x);
}

void QKMathEvalAbs(QKExecutionContext &, double x, double &r_result) {
    r_result = std::fabs(x);
}

void QKMathEvalFloor(QKExecutionContext &, double x, double &r_result) {
    r_result = std::floor(x);
}

void QKMathEvalCeil(QKExecutionContext &, double x, double &r_result) {
    r_result = std::ceil(x);
}

// ---------------------------------------------------------------------------------------
// Elementary functions.

void QKMathEvalAcos(QKExecutionContext &ctx, double x, double &r_result) {
    // The lambda picks the double overload of an overloaded library function and, having no
    // captures, converts to the plain function pointer that Checked takes. An operand of 2 gives
    // not-a-number and so raises the error.
    Checked(ctx, [](double v) { return std::acos(v); }, x, kQKMathErrorAcos, r_result);
}

void QKMathEvalAsin(QKExecutionContext &ctx, double x, double &r_result) {
    Checked(ctx, [](double v) { return std::asin(v); }, x, kQKMathErrorAsin, r_result);
}

void QKMathEvalAtan(QKExecutionContext &, double x, double &r_result) {
    r_result = std::atan(x);
}

void QKMathEvalAtan2(QKExecutionContext &, double y, double x, double &r_result) {
    r_result = std::atan2(y, x);
}

// This runs outside the protocol: the cosine of infinity comes back as not-a-number with no error
// raised. An error number left behind does no harm to Checked, which clears it before its own
// call.
void QKMathEvalCos(QKExecutionContext &, double x, double &r_result) {
    r_result = std::cos(x);
}

void QKMathEvalSin(QKExecutionContext &, double x, double &r_result) {
    r_result = std::sin(x);
}

void QKMathEvalTan(QKExecutionContext &, double x, double &r_result) {
    r_result = std::tan(x);
}

void QKMathEvalExp(QKExecutionContext &ctx, double x, double &r_result) {
    Checked(ctx, [](double v) { return std::exp(v); }, x, kQKMathErrorExp, r_result);
}

void QKMathEvalExp1(QKExecutionContext &ctx, double x, double &r_result) {
    // expm1 keeps the digits that exp(v) - 1 loses near zero: for 1e-20 the subtraction would give
    // 0, while this gives 1e-20.
    Checked(ctx, [](double v) { return std::expm1(v); }, x, kQKMathErrorExp1, r_result);
}

void QKMathEvalExp2(QKExecutionContext &ctx, double x, double &r_result) {
    // The largest whole exponent that fits a double is 1023; 1024 yields infinity from a finite
    // operand and raises the error.
    Checked(ctx, [](double v) { return std::pow(2.0, v); }, x, kQKMathErrorExp2, r_result);
}

void QKMathEvalExp10(QKExecutionContext &ctx, double x, double &r_result) {
    Checked(ctx, [](double v) { return std::pow(10.0, v); }, x, kQKMathErrorExp10, r_result);
}

void QKMathEvalLn(QKExecutionContext &ctx, double x, double &r_result) {
    Checked(ctx, [](double v) { return std::log(v); }, x, kQKMathErrorLn, r_result);
}

void QKMathEvalLn1(QKExecutionContext &ctx, double x, double &r_result) {
    // log1p avoids forming 1 + v, which would round a tiny v away. An operand of -1 gives negative
    // infinity and is raised as a fault.
    Checked(ctx, [](double v) { return std::log1p(v); }, x, kQKMathErrorLn1, r_result);
}

void QKMathEvalLog2(QKExecutionContext &ctx, double x, double &r_result) {
    // The quotient carries the rounding of both logarithms, so a power of two is not guaranteed an
    // exact whole result. For 0 the infinity survives the division, and Checked still sees it.
    Checked(ctx, [](double v) { return std::log(v) / std::log(2.0); }, x, kQKMathErrorLog2, r_result);
}

void QKMathEvalLog10(QKExecutionContext &ctx, double x, double &r_result) {
    Checked(ctx, [](double v) { return std::log10(v); }, x, kQKMathErrorLog10, r_result);
}

void QKMathEvalSqrt(QKExecutionContext &ctx, double x, double &r_result) {
    Checked(ctx, [](double v) { return std::sqrt(v); }, x, kQKMathErrorSqrt, r_result);
}

// ---------------------------------------------------------------------------------------
// Financial.

// At rate 0 the formula is 0 / 0; its limit there is the number of periods.
void QKMathEvalAnnuity(QKExecutionContext &, double rate, double periods, double &r_result) {
    // At rate 0.1 over 2 periods this is (1 - 1/1.21) / 0.1, about 1.7355, the same as 1/1.1 +
    // 1/1.21. Rate 0 is tested first, and no fault is checked on the result.
    r_result = rate == 0 ? periods : (1 - std::pow(1 + rate, -periods)) / rate;
}

void QKMathEvalCompound(QKExecutionContext &, double rate, double periods, double &r_result) {
    r_result = std::pow(1 + rate, periods);
}

// ---------------------------------------------------------------------------------------
// Random numbers.

void QKMathEvalRandom(QKExecutionContext &ctx, double x, double &r_result) {
    double n = std::floor(x + 0.5);
    // The condition is written as a negated range so that not-a-number, which fails both
    // comparisons, is refused too. The test is on the rounded value: 0.5 becomes 1 and passes,
    // 4294967295.5 becomes 4294967296 and does not. The result is left untouched on refusal.
    if (!(n >= 1 && n < 4294967296.0)) {
        ctx.legacyThrow(kQKMathErrorRandom);
        return;
    }
    // For a draw from 0 up to but not including 1 the result stays within 1 to n: with n = 6, a
    // draw of 0.99 gives floor(5.94) + 1 = 6.
    r_result = std::floor(QKRandomNext() * n) + 1;
}

void QKMathGetRandomSeed(QKExecutionContext &, int32_t &r_seed) {
    r_seed = QKrandomseed;
}

void QKMathSetRandomSeed(QKExecutionContext &, int32_t seed) {
    // QKRandomSeed takes no argument, so the new seed has to be stored before the call.
    QKrandomseed = seed;
    QKRandomSeed();
}

// ---------------------------------------------------------------------------------------
// Base conversion.

// The digit of a character in the base, or -1.
static int32_t BaseDigit(char16_t c, int32_t base) {
    int32_t value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'z')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        value = c - 'A' + 10;
    // Both letter cases count alike from 10, and the base decides last: in base 16 'f' is 15 and
    // passes, while 'g' is 16 and becomes -1. A character outside the three ranges keeps its -1
    // through this test.
    return value < base ? value : -1;
}

// The value is kept within 32 bits: a longer text is refused rather than wrapped.
static bool BaseParse(QKStringRef text, int32_t base, bool &r_negative, uint32_t &r_value) {
    uint32_t length = QKStringGetLength(text), i = 0;
    if (length == 0)
        return false;
    char16_t first = QKStringGetCharAtIndex(text, 0);
    // The sign is reported apart from the magnitude, so the 32-bit limit applies to the digits
    // alone. It is written even when a later digit makes the parse fail.
    r_negative = first == '-';
    if (first == '-' || first == '+')
        i = 1;
    uint64_t value = 0;
    for (; i < length; i++) {
        int32_t digit = BaseDigit(QKStringGetCharAtIndex(text, i), base);
        if (digit < 0)
            return false;
        // The value is at most 4294967295 before each step, so multiplying by at most 36 and
        // adding a digit cannot overflow 64 bits, and the test below sees the true number. In base
        // 16, "100000000" reaches 4294967296 at its ninth digit and is refused.
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > 0xFFFFFFFFull)
            return false;
    }
    r_value = uint32_t(value);
    return true;
}

static bool BaseFormat(uint32_t value, int32_t base, bool negative, QKStringRef &r_result) {
    // The longest output is 32 binary digits and a sign, 33 characters. No terminator is stored,
    // since the length is passed along with the pointer.
    char buffer[34];
    char *end = buffer + sizeof buffer, *p = end;
    // Digits come out lowest first, so they are written backwards from the buffer's end: 255 in
    // base 16 stores F, then another F before it. Testing after the body makes 0 print as one
    // digit.
    do {
        uint32_t digit = value % uint32_t(base);
        *--p = char(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value /= uint32_t(base);
    } while (value != 0);
    if (negative)
        *--p = '-';
    return QKStringCreateWithNativeChars(p, uint32_t(end - p), r_result);
}

void QKMathEvalBaseConvert(QKExecutionContext &ctx, QKStringRef text, int32_t source_base, int32_t dest_base,
                           QKStringRef &r_result) {
    // Set before any check, so that each error return below leaves a null result.
    r_result = nullptr;
    if (source_base < 2 || source_base > 36) {
        ctx.legacyThrow(kQKMathErrorBaseConvertSource);
        return;
    }
    // BaseFormat depends on this range: base 0 would divide by zero, and base 1 would never bring
    // its value down to 0.
    if (dest_base < 2 || dest_base > 36) {
        ctx.legacyThrow(kQKMathErrorBaseConvertTarget);
        return;
    }
    bool negative = false;
    uint32_t value = 0;
    if (!BaseParse(text, source_base, negative, value)) {
        ctx.legacyThrow(kQKMathErrorBaseConvertText, text);
        return;
    }
    // A failed string creation has no error number of its own here and only sets the status. On
    // success, "-ff" from base 16 to base 2 gives "-11111111".
    if (!BaseFormat(value, dest_base, negative, r_result))
        ctx.status = kQKExecutionStatusError;
}

// ---------------------------------------------------------------------------------------
// Bitwise operations.

void QKMathEvalBitwiseAnd(QKExecutionContext &, int32_t a, int32_t b, int32_t &r_result) {
    r_result = a & b;
}

void QKMathEvalBitwiseOr(QKExecutionContext &, int32_t a, int32_t b, int32_t &r_result) {
    r_result = a | b;
}

void QKMathEvalBitwiseXor(QKExecutionContext &, int32_t a, int32_t b, int32_t &r_result) {
    r_result = a ^ b;
}

void QKMathEvalBitwiseNot(QKExecutionContext &, int32_t a, int32_t &r_result) {
    // In two's complement this equals -a - 1, so 5 gives -6.
    r_result = ~a;
}

// ---------------------------------------------------------------------------------------
// Statistics.

static double Sum(const double *values, uint32_t count) {
    double sum = 0;
    for (uint32_t i = 0; i < count; i++)
        sum += values[i];
    return sum;
}

static double Mean(const double *values, uint32_t count) {
    // The empty case is answered here because 0 / 0 would be not-a-number; SquaredDeviations
    // relies on this as well.
    return count == 0 ? 0 : Sum(values, count) / count;
}

static double SquaredDeviations(const double *values, uint32_t count) {
    double m = Mean(values, count), s = 0;
    for (uint32_t i = 0; i < count; i++)
        s += (values[i] - m) * (values[i] - m);
    return s;
}

void QKMathEvalArithmeticMean(QKExecutionContext &, const double *values, uint32_t count, double &r_result) {
    r_result = Mean(values, count);
}

static int CompareDoubles(const void *a, const void *b) {
    double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
    // The order comes from comparisons, since a difference returned as int would turn 0.5 into 0
    // and call unequal values equal.
    return x < y ? -1 : x > y ? 1 : 0;
}

void QKMathEvalMedian(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result) {
    r_result = 0;
    // The empty list must leave before the even case below, where middle - 1 would wrap around to
    // a huge index.
    if (count == 0)
        return;
    double *sorted;
    // The values belong to the caller and are const, so a copy is sorted. If it cannot be
    // allocated, the result stays 0 and the status tells the failure.
    if (!QKMemoryAllocateCopy(values, count * sizeof(double), sorted)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    std::qsort(sorted, count, sizeof(double), CompareDoubles);
    uint32_t middle = count / 2;
    // Four values 1, 3, 5, 9 have middle 2 and average sorted[1] and sorted[2] to 4; with three
    // values middle is 1, the centre itself.
    r_result = count % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    QKMemoryDeallocate(sorted);
}

void QKMathEvalMin(QKExecutionContext &, const double *values, uint32_t count, double &r_result) {
    r_result = 0;
    // The first value replaces the initial 0 unconditionally; otherwise the minimum of 3 and 5
    // would come out as 0.
    for (uint32_t i = 0; i < count; i++)
        if (i == 0 || values[i] < r_result)
            r_result = values[i];
}

void QKMathEvalMax(QKExecutionContext &, const double *values, uint32_t count, double &r_result) {
    r_result = 0;
    // As in the minimum, the first value is taken as it is, so that -3 and -5 give -3 and not the
    // initial 0.
    for (uint32_t i = 0; i < count; i++)
        if (i == 0 || values[i] > r_result)
            r_result = values[i];
}

void QKMathEvalSum(QKExecutionContext &, const double *values, uint32_t count, double &r_result) {
    r_result = Sum(values, count);
}

void QKMathEvalAverageDeviation(QKExecutionContext &, const double *values, uint32_t count, double &r_result) {
    r_result = 0;
    if (count == 0)
        return;
    double m = Mean(values, count);
    // The result doubles as the accumulator: for 1, 2, 6 the mean is 3, the distances 2 + 1 + 3
    // make 6, and the division gives 2.
    for (uint32_t i = 0; i < count; i++)
        r_result += std::fabs(values[i] - m);
    r_result /= count;
}

void QKMathEvalGeometricMean(QKExecutionContext &, const double *values, uint32_t count, double &r_result) {
    r_result = 0;
    if (count == 0)
        return;
    r_result = 1;
    // Taking each root before multiplying keeps the running product in range: two values of 1e200
    // contribute 1e100 each, whereas their plain product would overflow. A negative value under a
    // fractional exponent gives not-a-number, with no error raised.
    for (uint32_t i = 0; i < count; i++)
        r_result *= std::pow(values[i], 1.0 / count);
}

void QKMathEvalHarmonicMean(QKExecutionContext &, const double *values, uint32_t count, double &r_result) {
    r_result = 0;
    if (count == 0)
        return;
    double s = 0;
    for (uint32_t i = 0; i < count; i++)
        s += 1 / values[i];
    // For 2 and 6 the reciprocals sum to 2/3 and the result is 3. A zero among positive values
    // makes the sum infinite and the result 0.
    r_result = count / s;
}

// The variances stop early, leaving 0, once the context already failed; a single value
// divides zero by zero in the sample forms.
static double Variance(QKExecutionContext &ctx, const double *values, uint32_t count, bool sample) {
    if (count == 0 || QKExecutionStatusIsFailure(ctx.status))
        return 0;
    // For 2, 4, 6 the squared deviations sum to 8, giving 8/3 for the population and 8/2 = 4 for
    // the sample.
    return SquaredDeviations(values, count) / (sample ? double(count) - 1 : double(count));
}

void QKMathEvalPopulationVariance(QKExecutionContext &ctx, const double *values, uint32_t count,
                                  double &r_result) {
    r_result = Variance(ctx, values, count, false);
}

void QKMathEvalPopulationStdDev(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result) {
    r_result = std::sqrt(Variance(ctx, values, count, false));
}

void QKMathEvalSampleVariance(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result) {
    r_result = Variance(ctx, values, count, true);
}

void QKMathEvalSampleStdDev(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result) {
    // The early 0 of Variance stays 0 under the root, and the not-a-number of a single value
    // passes through without an error.
    r_result = std::sqrt(Variance(ctx, values, count, true));
}
