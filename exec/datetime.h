// The "DateTime" exec-module operations: the clock (milliseconds, seconds and ticks, whole
// and long), the date and time texts, the name lists and date formats, the date test, the
// convert command and the twelve-hour setting. The formatting itself is
// exec/datetime_convert.h.
#pragma once

#include "script/execution_context.h"

// Form modifiers, the words before date, time and the name lists; "english" adds 1000,
// "system" 2000. The function forms pass 0.
struct QKDateTimeFormModifier {
    const char *word;
    uint32_t form;
};
extern const QKDateTimeFormModifier kQKDateTimeFormModifiers[];
extern const uint32_t kQKDateTimeFormModifierCount;
// The form of a modifier word (caseless); false when it is none.
bool QKDateTimeLookupFormModifier(QKStringRef word, uint32_t &r_form);

// The "twelvehourtime" setting (true at start), which the time formats read.
extern bool QKtwelvetime;
void QKDateTimeGetTwelveTime(QKExecutionContext &ctx, bool &r_value);
void QKDateTimeSetTwelveTime(QKExecutionContext &ctx, bool value);

// The clock in seconds since 1970: the services object's, else the C++ run time's.
double QKDateTimeNow();

// floor(now * 1000), floor(now), floor(now * 60); the long forms are not rounded.
void QKDateTimeEvalMilliseconds(QKExecutionContext &ctx, double &r_value);
void QKDateTimeGetMilliseconds(QKExecutionContext &ctx, double &r_value);
void QKDateTimeGetLongMilliseconds(QKExecutionContext &ctx, double &r_value);
void QKDateTimeEvalSeconds(QKExecutionContext &ctx, double &r_value);
void QKDateTimeGetSeconds(QKExecutionContext &ctx, double &r_value);
void QKDateTimeGetLongSeconds(QKExecutionContext &ctx, double &r_value);
void QKDateTimeEvalTicks(QKExecutionContext &ctx, double &r_value);
void QKDateTimeGetTicks(QKExecutionContext &ctx, double &r_value);
void QKDateTimeGetLongTicks(QKExecutionContext &ctx, double &r_value);

// The texts of a form; a failure sets the status to error without a code (r_text null).
void QKDateTimeEvalDate(QKExecutionContext &ctx, QKStringRef &r_text);
void QKDateTimeGetDate(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text);
void QKDateTimeEvalTime(QKExecutionContext &ctx, QKStringRef &r_text);
void QKDateTimeGetTime(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text);
void QKDateTimeEvalDateFormat(QKExecutionContext &ctx, QKStringRef &r_text);
void QKDateTimeGetDateFormat(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text);
void QKDateTimeEvalMonthNames(QKExecutionContext &ctx, QKStringRef &r_text);
void QKDateTimeGetMonthNames(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text);
void QKDateTimeEvalWeekDayNames(QKExecutionContext &ctx, QKStringRef &r_text);
void QKDateTimeGetWeekDayNames(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text);

// Whether the value's text converts from any recognised form into seconds.
void QKDateTimeEvalIsADate(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKDateTimeEvalIsNotADate(QKExecutionContext &ctx, QKValueRef value, bool &r_result);

// Converts the text from the source forms to the target forms. Success empties the result
// and hands out the converted text; failure hands out the input's text unchanged and
// puts "invalid date" into the result. The into-it form puts the outcome into it.
void QKDateTimeExecConvert(QKExecutionContext &ctx, QKValueRef value, uint32_t from_form, uint32_t from_second,
                           uint32_t to_form, uint32_t to_second, QKStringRef &r_output);
void QKDateTimeExecConvertIntoIt(QKExecutionContext &ctx, QKValueRef value, uint32_t from_form,
                                 uint32_t from_second, uint32_t to_form, uint32_t to_second);
