// Dates and times: the English day and month names and templates, the template language
// (formatting and strict, end-lenient and lenient parsing), the parse of a date or time in
// any known form, and normalisation and validation of broken-down dates. The date
// functions and the convert command's conversions, which read the execution context, are
// exec/datetime_convert.h.
//
// Template language: literal characters and directives "%" ["#"] letter; a leading "!"
// (always strict) or "^" (lenient only at the end) is a marker, not text.
//   %A %a  long / abbreviated day name        %B %b  long / abbreviated month name
//   %d %m  day, month                          %Y %y  year, year modulo 100
//   %H     hour 0-23                           %I %J  hour 1-12 / 0-11
//   %M %S  minute, second                      %p     AM or PM word
//   %w     day of week 1-7 (Sunday 1)          %z     bias as +hhmm
//   %%     a "%"
// "#" drops the zero padding when formatting and is ignored when parsing.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

struct QKDateTimeRecord {
    int32_t year;
    int32_t month;  // 1-12
    int32_t day;    // 1-31
    int32_t hour;   // 0-23
    int32_t minute;
    int32_t second;
    int32_t bias;   // minutes east of universal time; 0 for universal time
};

// The 47 strings of a names table.
constexpr uint32_t kQKDateTimeNameCount = 47;
constexpr uint32_t kQKDateTimeLongDays = 0;       // 0-6, Sunday first
constexpr uint32_t kQKDateTimeShortDays = 7;      // 7-13
constexpr uint32_t kQKDateTimeLongMonths = 14;    // 14-25
constexpr uint32_t kQKDateTimeShortMonths = 26;   // 26-37
constexpr uint32_t kQKDateTimeShortDate = 38;
constexpr uint32_t kQKDateTimeAbbreviatedDate = 39;
constexpr uint32_t kQKDateTimeLongDate = 40;
constexpr uint32_t kQKDateTimeShortTime12 = 41;
constexpr uint32_t kQKDateTimeLongTime12 = 42;
constexpr uint32_t kQKDateTimeShortTime24 = 43;
constexpr uint32_t kQKDateTimeLongTime24 = 44;
constexpr uint32_t kQKDateTimeAM = 45;
constexpr uint32_t kQKDateTimePM = 46;

struct QKDateTimeNames {
    QKStringRef strings[kQKDateTimeNameCount];
};

// The fixed templates outside the tables.
constexpr const char *kQKDateTimeInternetTemplate = "!%a, %#d %b %Y %H:%M:%S %z";
constexpr const char *kQKDateTimeDateItemsTemplate = "!%#Y,%#m,%#d,%#H,%#M,%#S,%#w";

// Found bits of a parse.
constexpr uint32_t kQKDateTimeFoundYear = 0x01;
constexpr uint32_t kQKDateTimeFoundMonth = 0x02;
constexpr uint32_t kQKDateTimeFoundDay = 0x04;
constexpr uint32_t kQKDateTimeFoundHour = 0x08;
constexpr uint32_t kQKDateTimeFoundMinute = 0x10;
constexpr uint32_t kQKDateTimeFoundSecond = 0x20;
constexpr uint32_t kQKDateTimeFoundDate = 0x07;
constexpr uint32_t kQKDateTimeFoundTime = 0x38;

// Form codes of the functions: 1 short, 2 abbreviated, 3 long, 4 internet; 1000 added asks
// for English, 2000 for the system's.
constexpr uint32_t kQKDateTimeFormEnglish = 1000;
constexpr uint32_t kQKDateTimeFormSystem = 2000;
// Format codes of the convert command (sums of its keywords).
constexpr uint32_t kQKDateTimeFormatNone = 0;
constexpr uint32_t kQKDateTimeFormatInternet = 4;
constexpr uint32_t kQKDateTimeFormatSeconds = 5;
constexpr uint32_t kQKDateTimeFormatDateItems = 6;
constexpr uint32_t kQKDateTimeFormatTime = 7;        // 7-9 short time
constexpr uint32_t kQKDateTimeFormatLongTime = 10;
constexpr uint32_t kQKDateTimeFormatDate = 11;       // 11-12 short date
constexpr uint32_t kQKDateTimeFormatAbbreviatedDate = 13;
constexpr uint32_t kQKDateTimeFormatLongDate = 14;
constexpr uint32_t kQKDateTimeFormatInternetDate = 15;

// Largest number of seconds accepted as a date without a format.
constexpr double kQKDateTimeMaximumSeconds = 32535244799.0;

// The English table, alive between QKDateTimeInitialize and QKDateTimeFinalize.
extern QKDateTimeNames *QKdatetimeenglish;

// The clock, the local/universal conversions and the system locale's names table come from
// the platform layer, which installs its provider when the system services are made (the
// Windows clock and the user locale's names). Before that, and in the host build, the
// default provider uses the C run time's calendar functions and builds the system table
// from ICU's data for the default locale.
struct QKDateTimeSystemProvider {
    void (*getLocalDateTime)(QKDateTimeRecord &r_now);
    bool (*localToUniversal)(QKDateTimeRecord &x_record);
    bool (*universalToLocal)(QKDateTimeRecord &x_record);
    bool (*universalToSeconds)(const QKDateTimeRecord &record, double &r_seconds);
    bool (*secondsToUniversal)(double seconds, QKDateTimeRecord &r_record);
    // The system table (kept by the provider), or null when there is none.
    const QKDateTimeNames *(*getLocaleFormats)();
};
// Null puts the default provider back.
void QKDateTimeSetSystemProvider(const QKDateTimeSystemProvider *provider);
const QKDateTimeSystemProvider &QKDateTimeGetSystemProvider();
const QKDateTimeSystemProvider &QKDateTimeGetDefaultSystemProvider();
// The system table: the provider's, else the English one.
const QKDateTimeNames &QKDateTimeGetSystemNames();

// Universal-time arithmetic of the proleptic Gregorian calendar, exact for any year.
int64_t QKDateTimeDaysFromCivil(int64_t year, int64_t month, int64_t day);
void QKDateTimeCivilFromDays(int64_t days, int32_t &r_year, int32_t &r_month, int32_t &r_day);

bool QKDateTimeInitialize();
void QKDateTimeFinalize();
// Builds a table of 47 new strings from C strings; false when memory runs out.
bool QKDateTimeTableCreate(const char *const strings[kQKDateTimeNameCount], QKDateTimeNames &r_table);
void QKDateTimeTableRelease(QKDateTimeNames &table);

bool QKDateTimeFormat(const QKDateTimeRecord &record, const QKDateTimeNames &names, QKStringRef template_string,
                      QKStringRef &r_string);
// Parses from x_position; on success the position, the fields found (and the bias) and
// the found bits (OR-ed in) are handed back; on failure nothing changes.
bool QKDateTimeParse(const QKDateTimeNames &names, uint32_t century_cutoff, bool lenient, QKStringRef template_string,
                     QKStringRef text, uint32_t &x_position, QKDateTimeRecord &x_record, uint32_t &x_found);

int32_t QKDateTimeDayOfWeek(const QKDateTimeRecord &record); // 1 is Sunday
bool QKDateTimeIsLeapYear(int32_t year);
void QKDateTimeNormalize(QKDateTimeRecord &x_record);
bool QKDateTimeIsValid(const QKDateTimeRecord &record);
void QKDateTimeFoldRange(int32_t &x_value, int32_t low, int32_t high, int32_t &x_carry);



