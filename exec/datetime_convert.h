// The date functions of the script language and the convert command's conversions between
// seconds, dateItems, the internet date and the short, abbreviated and long forms, in
// English or the system's form. They read the execution context's "usesystemdate" and
// "centurycutoff" and convert operands with its conversions.
#pragma once

#include "script/execution_context.h"
#include "util/datetime.h"

// A time in any of the table's time templates (the English ones first for another table).
bool QKDateTimeParseAnyTime(QKExecutionContext &context, const QKDateTimeNames &names, QKStringRef text,
                            uint32_t &x_position, QKDateTimeRecord &x_record, uint32_t &x_found);
// Splits a form code into its base form and whether the system table is meant.
void QKDateTimeDecodeForm(QKExecutionContext &context, uint32_t form, uint32_t &r_form, bool &r_use_system);
bool QKDateTimeFormatDate(QKExecutionContext &context, uint32_t form, QKStringRef &r_string);
bool QKDateTimeFormatTime(QKExecutionContext &context, uint32_t form, QKStringRef &r_string);
bool QKDateTimeMonthNames(QKExecutionContext &context, uint32_t form, QKStringRef &r_list);
bool QKDateTimeWeekDayNames(QKExecutionContext &context, uint32_t form, QKStringRef &r_list);
bool QKDateTimeDateFormat(QKExecutionContext &context, uint32_t form, QKStringRef &r_string);
// The template (borrowed, null for a format without one) and names of a convert format;
// true when the text is a time to be read with QKDateTimeParseAnyTime.
bool QKDateTimeConvertTemplate(QKExecutionContext &context, uint32_t format, QKStringRef &r_template,
                               const QKDateTimeNames *&r_names);
// A value to a universal record.
bool QKDateTimeParseConvert(QKExecutionContext &context, QKValueRef value, uint32_t format, uint32_t second_format,
                            QKDateTimeRecord &r_record);
// A universal record to a value (a number for seconds, else a string).
bool QKDateTimeFormatConvert(QKExecutionContext &context, const QKDateTimeRecord &record, uint32_t format,
                             uint32_t second_format, QKValueRef &r_value);
bool QKDateTimeConvertFormat(QKExecutionContext &context, QKValueRef value, uint32_t from_format,
                             uint32_t from_second, uint32_t to_format, uint32_t to_second, QKStringRef &r_string);
