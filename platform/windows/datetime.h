// Dates and times as the system knows them: the current local time with its offset from
// universal time, conversions between local time, universal time and seconds since 1970,
// and the user's day names, month names and date and time patterns as engine templates.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/foundation.h"

// A broken-down date and time. The bias is in minutes east of universal time, daylight
// saving included; 0 for universal time.
struct QKDateTime {
    int32_t year;   // full, e.g. 2024
    int32_t month;  // 1-12
    int32_t day;    // 1-31
    int32_t hour;   // 0-23
    int32_t minute;
    int32_t second;
    int32_t bias;
};

// The 47 strings of a date-time table: weekday names (Sunday first) 0-6, abbreviated
// weekday names 7-13, month names 14-25, abbreviated month names 26-37, the short,
// abbreviated and long date templates 38-40 (the short one marked "^"), the short and long
// 12-hour and 24-hour time templates 41-44 (marked "!"), and the AM and PM designators.
constexpr uint32_t kQKDateTimeFormatsCount = 47;
struct QKDateTimeFormats {
    QKStringRef entries[kQKDateTimeFormatsCount];
};

// Now, as local time with its bias.
void QKSystemGetLocalDateTime(QKDateTime &r_local);

// The fields read as universal time (fields beyond their ranges are carried: month 13 is
// January of the next year), answered as the same moment in local time with its bias.
// False when the moment lies before 1601 or beyond what the system can convert.
bool QKSystemUniversalDateTimeToLocal(QKDateTime &x_date);

// The fields read as local time (the system decides whether daylight saving applies),
// answered as universal time with bias 0. False as above.
bool QKSystemLocalDateTimeToUniversal(QKDateTime &x_date);

// These two ask nothing of the system: they are calendar arithmetic (any year the record
// holds), kept beside the local conversions because the date functions' provider hands the
// four of them over together.
//
// The fields read as universal time (the bias is not looked at), as seconds since 1970;
// times before 1970 are negative. False when the fields are too far out to be counted.
bool QKSystemUniversalDateTimeToSeconds(const QKDateTime &date, double &r_seconds);

// Seconds since 1970, rounded to the nearest whole second (halves upwards), as universal
// time with bias 0. Times before 1970 convert too; false for a value that is not finite or
// whose year does not fit the record.
bool QKSystemSecondsToUniversalDateTime(double seconds, QKDateTime &r_date);

// The user default locale's text for a locale item; the empty string when the system has
// none. False only when memory runs out.
bool QKSystemGetLocaleInfo(uint32_t item, QKStringRef &r_text);

// The user default locale's identifier (the locale layer makes the user locale record from
// it: QKLocaleCreateForUser).
uint32_t QKSystemGetUserLocaleIdentifier();

// The system's date-time table, built from the user default locale on the first call and
// kept for the life of the process. Null only when memory runs out on that first call.
const QKDateTimeFormats *QKSystemGetLocaleDateTimeFormats();

// Windows date and time pictures to engine templates.
bool QKSystemConvertDatePattern(QKStringRef picture, QKStringRef &r_template);
bool QKSystemConvertTimePattern(QKStringRef picture, QKStringRef &r_template);
