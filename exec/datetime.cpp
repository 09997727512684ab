// The "DateTime" exec-module operations.
#include "exec/datetime.h"

#include <chrono>
#include <cmath>

#include "exec/datetime_convert.h"
#include "exec/module_reset_ranks.h"
#include "runtime/globals.h"
#include "platform/services/system_services.h"

// Serves the script's clock, date and time requests, with little logic of its own. The clock
// functions scale and round one reading from QKDateTimeNow. The texts go through MakeText, which
// runs a formatter and turns its false into an error status, while the date test and the convert
// command both rest on QKDateTimeConvertFormat. The twelve-hour flag is global state that the
// formatters read at each call, so a change shows in the next text made.
bool QKtwelvetime = true;

// Must restore the same value as the initialiser above, or a reset would differ from a fresh
// start.
static void ResetSettings() {
    QKtwelvetime = true;
}
// The initialiser's call does the registration while static objects are set up; the variable
// itself is not read.
[[maybe_unused]] static const bool s_reset_registered =
    QKRegisterModuleReset(kQKModuleResetRankDateTime, ResetSettings);

// Forms can be summed: "english", "long" and "date" give 1000 + 3 + 11 = 1014, which
// QKDateTimeConvertTemplate reads as the English table's long date. A changed number therefore has
// to fit the sums in that switch as well.
const QKDateTimeFormModifier kQKDateTimeFormModifiers[] = {
    {"short", 1},   {"abbr", 2},     {"abbrev", 2},  {"abbreviated", 2}, {"long", 3},
    {"detailed", 3}, {"internet", 4}, {"seconds", 5}, {"secs", 5},        {"dateitems", 6},
    {"time", 7},    {"date", 11},    {"english", 1000}, {"system", 2000},
};
const uint32_t kQKDateTimeFormModifierCount = sizeof(kQKDateTimeFormModifiers) / sizeof(kQKDateTimeFormModifiers[0]);

// Leaves r_form untouched when the word is not in the table.
bool QKDateTimeLookupFormModifier(QKStringRef word, uint32_t &r_form) {
    for (uint32_t i = 0; i < kQKDateTimeFormModifierCount; i++)
        if (QKStringIsEqualToCString(word, kQKDateTimeFormModifiers[i].word, kQKStringOptionCaseless)) {
            r_form = kQKDateTimeFormModifiers[i].form;
            return true;
        }
    return false;
}

void QKDateTimeGetTwelveTime(QKExecutionContext &, bool &r_value) {
    r_value = QKtwelvetime;
}

void QKDateTimeSetTwelveTime(QKExecutionContext &, bool value) {
    QKtwelvetime = value;
}

// ---------------------------------------------------------------------------------------
// The clock.

double QKDateTimeNow() {
    // A services object takes over the clock completely; the C++ clock is read only when there is
    // none.
    if (QKSystemGetServices() != nullptr)
        return QKSystemGetServices()->getCurrentTime();
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

// At 12.3456 seconds this gives 12345, while the long form gives 12345.6.
void QKDateTimeEvalMilliseconds(QKExecutionContext &, double &r_value) {
    r_value = std::floor(QKDateTimeNow() * 1000.0);
}
void QKDateTimeGetMilliseconds(QKExecutionContext &ctx, double &r_value) {
    QKDateTimeEvalMilliseconds(ctx, r_value);
}
void QKDateTimeGetLongMilliseconds(QKExecutionContext &, double &r_value) {
    r_value = QKDateTimeNow() * 1000.0;
}
void QKDateTimeEvalSeconds(QKExecutionContext &, double &r_value) {
    r_value = std::floor(QKDateTimeNow());
}
void QKDateTimeGetSeconds(QKExecutionContext &ctx, double &r_value) {
    QKDateTimeEvalSeconds(ctx, r_value);
}
void QKDateTimeGetLongSeconds(QKExecutionContext &, double &r_value) {
    r_value = QKDateTimeNow();
}
// A tick is a sixtieth of a second: at 12.34 seconds this gives floor(740.4) = 740.
void QKDateTimeEvalTicks(QKExecutionContext &, double &r_value) {
    r_value = std::floor(QKDateTimeNow() * 60.0);
}
void QKDateTimeGetTicks(QKExecutionContext &ctx, double &r_value) {
    QKDateTimeEvalTicks(ctx, r_value);
}
void QKDateTimeGetLongTicks(QKExecutionContext &, double &r_value) {
    r_value = QKDateTimeNow() * 60.0;
}

// ---------------------------------------------------------------------------------------
// Texts.

typedef bool (*QKDateTimeTextMaker)(QKExecutionContext &context, uint32_t form, QKStringRef &r_text);

// Nulls the text before the call and again on failure, without releasing anything, so a maker that
// returns false must not leave a string behind that the caller would own.
static void MakeText(QKExecutionContext &ctx, QKDateTimeTextMaker maker, uint32_t form, QKStringRef &r_text) {
    r_text = nullptr;
    if (!maker(ctx, form, r_text)) {
        r_text = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

void QKDateTimeEvalDate(QKExecutionContext &ctx, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeFormatDate, 0, r_text);
}
void QKDateTimeGetDate(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeFormatDate, form, r_text);
}
void QKDateTimeEvalTime(QKExecutionContext &ctx, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeFormatTime, 0, r_text);
}
void QKDateTimeGetTime(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeFormatTime, form, r_text);
}
// Form 0 reads the system table's pattern here even when useSystemDate is off, unlike the date and
// time texts, where that setting decides.
void QKDateTimeEvalDateFormat(QKExecutionContext &ctx, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeDateFormat, 0, r_text);
}
void QKDateTimeGetDateFormat(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeDateFormat, form, r_text);
}
void QKDateTimeEvalMonthNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeMonthNames, 0, r_text);
}
void QKDateTimeGetMonthNames(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeMonthNames, form, r_text);
}
void QKDateTimeEvalWeekDayNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeWeekDayNames, 0, r_text);
}
void QKDateTimeGetWeekDayNames(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text) {
    MakeText(ctx, QKDateTimeWeekDayNames, form, r_text);
}

// ---------------------------------------------------------------------------------------
// The date test and convert.

void QKDateTimeEvalIsADate(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    // Both start as null because the && may stop before either is made, yet both are released
    // below in every case.
    QKStringRef text = nullptr, converted = nullptr;
    r_result = ctx.convertToString(value, text) &&
               QKDateTimeConvertFormat(ctx, text, 0, 0, kQKDateTimeFormatSeconds, 0, converted);
    QKValueRelease(converted);
    QKValueRelease(text);
}

// A plain negation, so a value that cannot even be turned into text counts as "not a date".
void QKDateTimeEvalIsNotADate(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    QKDateTimeEvalIsADate(ctx, value, r_result);
    r_result = !r_result;
}

void QKDateTimeExecConvert(QKExecutionContext &ctx, QKValueRef value, uint32_t from_form, uint32_t from_second,
                           uint32_t to_form, uint32_t to_second, QKStringRef &r_output) {
    r_output = nullptr;
    if (QKDateTimeConvertFormat(ctx, value, from_form, from_second, to_form, to_second, r_output)) {
        ctx.setTheResultToEmpty();
        return;
    }
    // An invalid date is no script error: the input's text goes out and only the result reports
    // it. The status becomes error just when that text cannot be made either.
    r_output = nullptr;
    if (!ctx.convertToString(value, r_output)) {
        r_output = nullptr;
        ctx.status = kQKExecutionStatusError;
        return;
    }
    ctx.setTheResultToCString("invalid date");
}

void QKDateTimeExecConvertIntoIt(QKExecutionContext &ctx, QKValueRef value, uint32_t from_form,
                                 uint32_t from_second, uint32_t to_form, uint32_t to_second) {
    QKStringRef output = nullptr;
    QKDateTimeExecConvert(ctx, value, from_form, from_second, to_form, to_second, output);
    // A null output means that even the input's text was unavailable; "it" then keeps its former
    // value.
    if (output != nullptr)
        ctx.setIt(output);
    QKValueRelease(output);
}
