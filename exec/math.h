// The "Math" exec-module operations: rounding, the elementary functions, the financial
// functions, random numbers, base conversion, the bitwise operations and the statistics.
//
// Each takes the context, its operands and an out-parameter. A domain or range fault is a
// numbered execution error (the status becomes error); the out-parameter keeps whatever
// the computation produced. Faults of the elementary functions are read from the run
// time's error number (cleared before, read after, cleared again) or a not-a-number result.
#pragma once

#include "script/execution_context.h"

#include <cstdint>

constexpr uint16_t kQKMathErrorAcos = 7;
constexpr uint16_t kQKMathErrorAsin = 27;
constexpr uint16_t kQKMathErrorBaseConvertTarget = 39;
constexpr uint16_t kQKMathErrorBaseConvertSource = 41;
constexpr uint16_t kQKMathErrorBaseConvertText = 42;
constexpr uint16_t kQKMathErrorExp10 = 183;
constexpr uint16_t kQKMathErrorExp1 = 185;
constexpr uint16_t kQKMathErrorExp2 = 187;
constexpr uint16_t kQKMathErrorExp = 196;
constexpr uint16_t kQKMathErrorLn1 = 285;
constexpr uint16_t kQKMathErrorLn = 287;
constexpr uint16_t kQKMathErrorLog10 = 292;
constexpr uint16_t kQKMathErrorLog2 = 294;
constexpr uint16_t kQKMathErrorRandom = 469;
constexpr uint16_t kQKMathErrorSqrt = 555;

// The precision forms scale by powers of this double, one unit in the last place above 10,
// so that decimal halves that land a hair below .5 after scaling still round up.
double QKMathRoundingBase();

// The errno protocol of the module: through the services object when one is installed,
// else the run time's own cell.
void QKMathClearErrno();
int32_t QKMathGetErrno();
// True (and the error raised, the error number cleared) when the computation faulted.
bool QKMathCheckFault(QKExecutionContext &ctx, double result, uint16_t error);

// Rounding.
void QKMathEvalRound(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalRoundToPrecision(QKExecutionContext &ctx, double x, double digits, double &r_result);
void QKMathEvalStatRound(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalStatRoundToPrecision(QKExecutionContext &ctx, double x, double digits, double &r_result);
void QKMathEvalTrunc(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalFloor(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalCeil(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalAbs(QKExecutionContext &ctx, double x, double &r_result);

// Elementary functions (radians).
void QKMathEvalAcos(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalAsin(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalAtan(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalAtan2(QKExecutionContext &ctx, double y, double x, double &r_result);
void QKMathEvalCos(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalSin(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalTan(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalExp(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalExp1(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalExp2(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalExp10(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalLn(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalLn1(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalLog2(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalLog10(QKExecutionContext &ctx, double x, double &r_result);
void QKMathEvalSqrt(QKExecutionContext &ctx, double x, double &r_result);

// Financial.
void QKMathEvalAnnuity(QKExecutionContext &ctx, double rate, double periods, double &r_result);
void QKMathEvalCompound(QKExecutionContext &ctx, double rate, double periods, double &r_result);

// An integer from 1 to round(x) over the engine's generator; 469 when that is below 1 or
// above 4294967295.
void QKMathEvalRandom(QKExecutionContext &ctx, double x, double &r_result);
// The "randomseed" setting; setting it reseeds the generator at once.
void QKMathGetRandomSeed(QKExecutionContext &ctx, int32_t &r_seed);
void QKMathSetRandomSeed(QKExecutionContext &ctx, int32_t seed);

// The text's digits in the source base, written in the destination base (2 to 36 each;
// 41 and 39). Bad digits, an empty text or a value above 4294967295 raise 42 with the
// text as hint; r_result is then null.
void QKMathEvalBaseConvert(QKExecutionContext &ctx, QKStringRef text, int32_t source_base, int32_t dest_base,
                           QKStringRef &r_result);

void QKMathEvalBitwiseAnd(QKExecutionContext &ctx, int32_t a, int32_t b, int32_t &r_result);
void QKMathEvalBitwiseOr(QKExecutionContext &ctx, int32_t a, int32_t b, int32_t &r_result);
void QKMathEvalBitwiseXor(QKExecutionContext &ctx, int32_t a, int32_t b, int32_t &r_result);
void QKMathEvalBitwiseNot(QKExecutionContext &ctx, int32_t a, int32_t &r_result);

// Statistics over a list of doubles; each gives 0 for an empty list.
void QKMathEvalArithmeticMean(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalMedian(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalMin(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalMax(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalSum(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalAverageDeviation(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalGeometricMean(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalHarmonicMean(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalPopulationVariance(QKExecutionContext &ctx, const double *values, uint32_t count,
                                  double &r_result);
void QKMathEvalPopulationStdDev(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalSampleVariance(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
void QKMathEvalSampleStdDev(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
