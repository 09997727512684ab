// Universal time and seconds convert by calendar arithmetic (proleptic Gregorian), so every
// year the record can hold converts, before 1970 too. Local time goes through the system's
// time-zone conversions, which cover 1601 to 30827; outside that the conversion fails
// rather than answering a made-up time.

#include "platform/windows/datetime.h"

#include <windows.h>

#include <cmath>
#include <new>

#include "platform/services/date_pictures.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/windows_strings.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Seconds from 1601-01-01 (the start of FILETIME) to 1970-01-01.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr int32_t kFirstSystemYear = 1601;
// The last whole year whose moments, counted in 100-nanosecond units from 1601, stay below 2^63,
// the limit FileTimeToSystemTime sets.
constexpr int32_t kLastSystemYear = 30827;

// Rounds towards minus infinity where C++ division truncates towards zero. Moments before 1970
// depend on it: second -1 gives day -1, not day 0, and leaves a remainder of 86399 rather than a
// negative one.
int64_t FloorDivide(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a Gregorian date with month 1-12 (any day count).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // The year is counted from March, so a leap day falls at its very end and January and February
    // belong to the year before. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year
    // 306, and the sum 719468 less the same constant gives 0.
    year -= month <= 2 ? 1 : 0;
    int64_t era = FloorDivide(year, 400);
    int64_t year_of_era = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92
    // and so on.
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years inside 400-year eras of 146097
// days.
void CivilFromDays(int64_t days, int64_t &r_year, int32_t &r_month, int32_t &r_day) {
    days += 719468;
    int64_t era = FloorDivide(days, 146097);
    int64_t day_of_era = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: 146096 - 100 + 4 - 1 is 145999, year 399, where without it the division would
    // give 400.
    int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t mp = (5 * day_of_year + 2) / 153;
    r_day = int32_t(day_of_year - (153 * mp + 2) / 5 + 1);
    r_month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get their calendar year back
    // here; r_month must already be set.
    r_year = year_of_era + era * 400 + (r_month <= 2 ? 1 : 0);
}

// The fields (carried where out of range) as seconds since 1970, read as universal time.
int64_t FieldsToSeconds(const QKDateTime &date) {
    // A zero-based month lets the floor division carry both ways: month 13 becomes January of the
    // next year, month 0 December of the year before. Days and times need no such step, as they
    // are simply added: day 0 is the last day of the previous month.
    int64_t month0 = int64_t(date.month) - 1;
    int64_t year = int64_t(date.year) + FloorDivide(month0, 12);
    int64_t month = month0 - FloorDivide(month0, 12) * 12 + 1;
    int64_t days = DaysFromCivil(year, month, 1) + (int64_t(date.day) - 1);
    return days * kSecondsPerDay + int64_t(date.hour) * 3600 + int64_t(date.minute) * 60 + int64_t(date.second);
}

bool SecondsToFields(int64_t seconds, QKDateTime &r_date) {
    int64_t days = FloorDivide(seconds, kSecondsPerDay);
    int64_t in_day = seconds - days * kSecondsPerDay;
    int64_t year;
    int32_t month, day;
    CivilFromDays(days, year, month, day);
    // Tested before the narrowing casts, and before r_date is touched, so a failure leaves the
    // caller's record as it was.
    if (year < INT32_MIN || year > INT32_MAX)
        return false;
    r_date.year = int32_t(year);
    r_date.month = month;
    r_date.day = day;
    r_date.hour = int32_t(in_day / 3600);
    r_date.minute = int32_t(in_day / 60 % 60);
    r_date.second = int32_t(in_day % 60);
    r_date.bias = 0;
    return true;
}

// The fields may be anywhere in int32; their seconds fit easily in 64 bits.
bool InSystemRange(int64_t seconds) {
    QKDateTime date;
    return SecondsToFields(seconds, date) && date.year >= kFirstSystemYear && date.year <= kLastSystemYear;
}

bool SecondsToSystemTime(int64_t seconds, SYSTEMTIME &r_time) {
    if (!InSystemRange(seconds))
        return false;
    // The range check above has to come first: it keeps the sum from going negative, which the
    // unsigned cast would turn into a huge count, and keeps the product within 64 bits. Second 0
    // gives 116444736000000000 units.
    uint64_t units = uint64_t(seconds + kSecondsFrom1601To1970) * 10000000ULL;
    FILETIME file_time;
    file_time.dwLowDateTime = DWORD(units);
    file_time.dwHighDateTime = DWORD(units >> 32);
    return FileTimeToSystemTime(&file_time, &r_time) != 0;
}

// Applies no time zone and drops the milliseconds. Given a local time it answers the seconds that
// the same clock reading would have as universal time, which is what the bias calculation needs.
int64_t SystemTimeToSeconds(const SYSTEMTIME &time) {
    QKDateTime date = {.year = time.wYear,
                       .month = time.wMonth,
                       .day = time.wDay,
                       .hour = time.wHour,
                       .minute = time.wMinute,
                       .second = time.wSecond,
                       .bias = 0};
    return FieldsToSeconds(date);
}

// Leaves the bias alone; the caller has to set it.
void SystemTimeToFields(const SYSTEMTIME &time, QKDateTime &r_date) {
    r_date.year = time.wYear;
    r_date.month = time.wMonth;
    r_date.day = time.wDay;
    r_date.hour = time.wHour;
    r_date.minute = time.wMinute;
    r_date.second = time.wSecond;
}

// Universal seconds to local fields with their bias.
bool UniversalSecondsToLocal(int64_t seconds, QKDateTime &r_date) {
    SYSTEMTIME universal, local;
    if (!SecondsToSystemTime(seconds, universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return false;
    SystemTimeToFields(local, r_date);
    // The local clock reading taken as universal, less the true moment, is the offset: 13:00 local
    // for 11:00 universal gives 7200 seconds, a bias of 120.
    r_date.bias = int32_t((SystemTimeToSeconds(local) - seconds) / 60);
    return true;
}

std::wstring LocaleText(LCTYPE item) {
    // The first call, with no buffer, asks for the length, which counts the terminating null. A
    // failure of either call gives the empty string, so callers can't tell it from an item with no
    // text.
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring text(size_t(n), L'\0');
    n = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, &text[0], n);
    if (n <= 0)
        return std::wstring();
    // Cuts off the terminating null that the system wrote: a six-letter name came back with n as
    // 7.
    text.resize(size_t(n - 1));
    return text;
}

// Locale items (winnls.h numbering).
constexpr LCTYPE kLocaleDayName1 = 42; // Monday; 48 is Sunday
constexpr LCTYPE kLocaleAbbreviatedDayName1 = 49;
constexpr LCTYPE kLocaleMonthName1 = 56;
constexpr LCTYPE kLocaleAbbreviatedMonthName1 = 68;
constexpr LCTYPE kLocaleShortDate = 31;
constexpr LCTYPE kLocaleLongDate = 32;
constexpr LCTYPE kLocaleShortTime = 121;
constexpr LCTYPE kLocaleTimeFormat = 4099;
constexpr LCTYPE kLocaleMorning = 40;
constexpr LCTYPE kLocaleAfternoon = 41;

// The abbreviated date: the long date with abbreviated day and month names.
std::wstring AbbreviatedDateTemplate(const std::wstring &long_template) {
    std::wstring out(long_template);
    for (size_t i = 0; i + 1 < out.size(); i++) {
        if (out[i] != L'%')
            continue;
        size_t letter = i + 1;
        // Steps over a '#' flag, so "%#A" becomes "%#a". The size test keeps the index inside the
        // text when it ends in "%#".
        if (out[letter] == L'#' && letter + 1 < out.size())
            letter++;
        if (out[letter] == L'A')
            out[letter] = L'a';
        else if (out[letter] == L'B')
            out[letter] = L'b';
        // Continues after the whole code. In "%%A" the second '%' is consumed here, so it can't
        // start a code of its own and the A stays as it is.
        i = letter;
    }
    return out;
}

QKDateTimeFormats *s_system_formats = nullptr;

} // namespace

void QKSystemGetLocalDateTime(QKDateTime &r_local) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    int64_t units = (int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    int64_t seconds = units / 10000000 - kSecondsFrom1601To1970;
    // When the system can't convert, the answer is universal time with bias 0, so r_local is
    // filled either way.
    if (!UniversalSecondsToLocal(seconds, r_local))
        SecondsToFields(seconds, r_local);
}

bool QKSystemUniversalDateTimeToLocal(QKDateTime &x_date) {
    QKDateTime local;
    if (!UniversalSecondsToLocal(FieldsToSeconds(x_date), local))
        return false;
    x_date = local;
    return true;
}

bool QKSystemLocalDateTimeToUniversal(QKDateTime &x_date) {
    // The local fields carried into range, then read by the system as local time.
    SYSTEMTIME local, universal;
    // FieldsToSeconds and SystemTimeToSeconds shift nothing between zones here; only the system
    // call does. The bias in x_date is not read, and x_date changes only on success.
    if (!SecondsToSystemTime(FieldsToSeconds(x_date), local) ||
        !TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal))
        return false;
    QKDateTime date;
    if (!SecondsToFields(SystemTimeToSeconds(universal), date))
        return false;
    x_date = date;
    return true;
}

bool QKSystemUniversalDateTimeToSeconds(const QKDateTime &date, double &r_seconds) {
    // Beyond 2^53 a double no longer holds every whole second.
    int64_t seconds = FieldsToSeconds(date);
    // The limit lies about 285 million years either side of 1970, well inside what an int32 year
    // can express, so the test can fail for real input.
    if (seconds > (int64_t(1) << 53) || seconds < -(int64_t(1) << 53))
        return false;
    r_seconds = double(seconds);
    return true;
}

bool QKSystemSecondsToUniversalDateTime(double seconds, QKDateTime &r_date) {
    // Beyond 1e15 seconds (some 31 million years) the record's year would not be worth
    // having; such values fail like non-finite ones.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return false;
    QKDateTime date;
    // Floor keeps the rounding the same on both sides of 1970: -1.7 becomes -2 and -1.5 becomes
    // -1, where a plain cast would cut towards zero.
    if (!SecondsToFields(int64_t(std::floor(seconds + 0.5)), date))
        return false;
    r_date = date;
    return true;
}

bool QKSystemGetLocaleInfo(uint32_t item, QKStringRef &r_text) {
    return QKWindowsStringCreateWithWide(LocaleText(item), r_text);
}

uint32_t QKSystemGetUserLocaleIdentifier() {
    return GetUserDefaultLCID();
}

const QKDateTimeFormats *QKSystemGetLocaleDateTimeFormats() {
    // Only a finished table is kept, so after a failed build the next call tries again. Once
    // built, the table no longer follows changes to the user's settings.
    if (s_system_formats != nullptr)
        return s_system_formats;

    std::wstring texts[kQKDateTimeFormatsCount];
    // Windows counts the days from Monday; the table starts with Sunday.
    texts[0] = LocaleText(kLocaleDayName1 + 6);
    texts[7] = LocaleText(kLocaleAbbreviatedDayName1 + 6);
    // Monday to Saturday go to slots 1 to 6 and 8 to 13, behind the Sundays placed above.
    for (uint32_t i = 0; i < 6; i++) {
        texts[1 + i] = LocaleText(kLocaleDayName1 + i);
        texts[8 + i] = LocaleText(kLocaleAbbreviatedDayName1 + i);
    }
    for (uint32_t i = 0; i < 12; i++) {
        texts[14 + i] = LocaleText(kLocaleMonthName1 + i);
        texts[26 + i] = LocaleText(kLocaleAbbreviatedMonthName1 + i);
    }
    std::wstring long_date = QKDatePictureToTemplate(LocaleText(kLocaleLongDate));
    texts[38] = L"^" + QKDatePictureToTemplate(LocaleText(kLocaleShortDate));
    texts[39] = AbbreviatedDateTemplate(long_date);
    texts[40] = long_date;
    // The short time item is asked for only from system version 6.1 on; before that the long time
    // picture stands in, and slot 41 equals the long template.
    LCTYPE short_time = QKWindowsGetSystemVersionWord() >= 0x0601 ? kLocaleShortTime : kLocaleTimeFormat;
    std::wstring long_time = L"!" + QKTimePictureToTemplate(LocaleText(kLocaleTimeFormat));
    texts[41] = L"!" + QKTimePictureToTemplate(LocaleText(short_time));
    texts[42] = long_time;
    texts[43] = long_time;
    texts[44] = long_time;
    texts[45] = LocaleText(kLocaleMorning);
    texts[46] = LocaleText(kLocaleAfternoon);

    QKDateTimeFormats *formats = new (std::nothrow) QKDateTimeFormats;
    if (formats == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < kQKDateTimeFormatsCount; i++) {
        // Entries from i on hold no reference yet, so a failure at i = 3 releases 0, 1 and 2 only,
        // then the table itself.
        if (!QKWindowsStringCreateWithWide(texts[i], formats->entries[i])) {
            for (uint32_t j = 0; j < i; j++)
                QKValueRelease(formats->entries[j]);
            delete formats;
            return nullptr;
        }
    }
    s_system_formats = formats;
    return s_system_formats;
}

bool QKSystemConvertDatePattern(QKStringRef picture, QKStringRef &r_template) {
    return QKWindowsStringCreateWithWide(QKDatePictureToTemplate(QKWindowsWideFromString(picture)), r_template);
}

bool QKSystemConvertTimePattern(QKStringRef picture, QKStringRef &r_template) {
    return QKWindowsStringCreateWithWide(QKTimePictureToTemplate(QKWindowsWideFromString(picture)), r_template);
}
