// The default clock and the default system names table.
//
// The platform layer owns the clock, the local/universal conversions and the system
// locale's names and templates; until it installs its provider (and in the host build)
// these come from the C run time's calendar functions and from ICU's data for the default
// locale (its day and month names, AM/PM words and date and time patterns turned into
// templates).
#include "util/datetime.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <cmath>
#include <ctime>
#include <string>

namespace {

// Supplies the clock, the calendar conversions and the locale's names that callers reach through a
// table of function pointers. Conversions go through a signed count of seconds since 1970: day
// arithmetic turns a record into seconds, and seconds are split back into universal or local
// fields. The names table is built from ICU on the first request, with its date and time patterns
// rewritten as templates, and the outcome is kept in static storage. Installing a provider
// replaces the whole table of functions, and when no names table is available the English one is
// used.
bool BrokenDownLocal(int64_t seconds, std::tm &r_tm) {
    std::time_t t = std::time_t(seconds);
    // Where time_t is narrower than 64 bits the cast can change the value; comparing it with the
    // original turns that into a failure instead of a wrong date.
    if (int64_t(t) != seconds)
        return false;
#ifdef _WIN32
    // The two run times take these arguments in opposite order and signal success differently:
    // zero here, a non-null pointer from localtime_r.
    return localtime_s(&r_tm, &t) == 0;
#else
    return localtime_r(&t, &r_tm) != nullptr;
#endif
}

// The bias is not read: the fields count as universal time whatever the record says.
// LocalFromUniversalSeconds depends on this to measure the bias.
int64_t UniversalSecondsOf(const QKDateTimeRecord &r) {
    return QKDateTimeDaysFromCivil(r.year, r.month, r.day) * 86400 + int64_t(r.hour) * 3600 + int64_t(r.minute) * 60 +
           r.second;
}

void RecordFromUniversalSeconds(int64_t seconds, QKDateTimeRecord &r) {
    // Integer division truncates toward zero, so negative counts are rounded down by hand to keep
    // the rest within 0 to 86399. For -1, days is -((1 + 86399) / 86400) = -1 and the rest is
    // 86399, which gives 23:59:59 on the previous day.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    QKDateTimeCivilFromDays(days, r.year, r.month, r.day);
    r.hour = int32_t(rest / 3600);
    r.minute = int32_t(rest / 60 % 60);
    r.second = int32_t(rest % 60);
    r.bias = 0;
}

// The local fields of an instant, with the bias (daylight saving included) taken from the
// difference between those fields read as universal time and the instant.
bool LocalFromUniversalSeconds(int64_t seconds, QKDateTimeRecord &r) {
    std::tm tm;
    if (!BrokenDownLocal(seconds, tm))
        return false;
    r.year = tm.tm_year + 1900;
    r.month = tm.tm_mon + 1;
    r.day = tm.tm_mday;
    r.hour = tm.tm_hour;
    r.minute = tm.tm_min;
    r.second = tm.tm_sec;
    r.bias = 0;
    // Needs all the other fields in place first. Two hours east of universal time, instant 0 has
    // the local fields 02:00:00, which read as universal give 7200 seconds, so the bias is 120;
    // west of it the result is negative.
    r.bias = int32_t((UniversalSecondsOf(r) - seconds) / 60);
    return true;
}

void DefaultGetLocalDateTime(QKDateTimeRecord &r_now) {
    // When the run time cannot give local fields, the current universal time with bias 0 is used,
    // so the record is filled either way.
    if (!LocalFromUniversalSeconds(int64_t(std::time(nullptr)), r_now))
        RecordFromUniversalSeconds(int64_t(std::time(nullptr)), r_now);
}

// Reads the fields in the system's own time zone and ignores the record's bias. The record is
// rewritten, with bias 0, only on success.
bool DefaultLocalToUniversal(QKDateTimeRecord &x_record) {
    std::tm tm = {};
    tm.tm_year = x_record.year - 1900;
    tm.tm_mon = x_record.month - 1;
    tm.tm_mday = x_record.day;
    tm.tm_hour = x_record.hour;
    tm.tm_min = x_record.minute;
    tm.tm_sec = x_record.second;
    tm.tm_isdst = -1; // the system decides whether daylight saving applies
    std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1))
        return false;
    RecordFromUniversalSeconds(int64_t(t), x_record);
    return true;
}

bool DefaultUniversalToLocal(QKDateTimeRecord &x_record) {
    QKDateTimeRecord r = x_record;
    r.bias = 0;
    return LocalFromUniversalSeconds(UniversalSecondsOf(r), x_record);
}

bool DefaultUniversalToSeconds(const QKDateTimeRecord &record, double &r_seconds) {
    r_seconds = double(UniversalSecondsOf(record));
    return true;
}

bool DefaultSecondsToUniversal(double seconds, QKDateTimeRecord &r_record) {
    // The check comes before the cast because converting a NaN or an out-of-range double to an
    // integer is undefined. The limit is about 31.7 million years, so the year also fits its
    // 32-bit field.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return false;
    // To the nearest second, halves upward; truncating after adding 0.5 would turn -1 into 0.
    RecordFromUniversalSeconds(int64_t(std::floor(seconds + 0.5)), r_record);
    return true;
}

// ICU pattern letters to directives: quotes delimit literal text ('' is a quote).
std::u16string TemplateFromPattern(const std::u16string &p) {
    // The pattern "d 'de' MMMM" becomes "%#d de %B": single letters choose the unpadded directive,
    // the quotes vanish and their text is kept.
    std::u16string t;
    auto put = [&t](const char *s) {
        while (*s != '\0')
            t.push_back(char16_t(*s++));
    };
    for (size_t i = 0; i < p.size();) {
        char16_t c = p[i];
        if (c == '\'') {
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                t.push_back('\'');
                i += 2;
                continue;
            }
            // Copies quoted text up to the closing quote and steps past it; an unclosed quote
            // takes in the rest of the pattern.
            for (i++; i < p.size(); i++) {
                if (p[i] == '\'') {
                    if (i + 1 < p.size() && p[i + 1] == '\'') {
                        t.push_back('\'');
                        i++;
                        continue;
                    }
                    i++;
                    break;
                }
                // A percent sign is doubled, since a single one would start a directive in the
                // template.
                t.push_back(p[i] == '%' ? u'%' : p[i]);
                if (p[i] == '%')
                    t.push_back('%');
            }
            continue;
        }
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            if (c == '%')
                put("%%");
            else
                t.push_back(c);
            i++;
            continue;
        }
        // The number of repeats of a letter selects the form, so the whole run is consumed before
        // choosing: "MM" gives "%m" but "MMM" gives "%b".
        size_t run = 1;
        while (i + run < p.size() && p[i + run] == c)
            run++;
        i += run;
        switch (c) {
        case 'M':
        case 'L': put(run == 1 ? "%#m" : run == 2 ? "%m" : run == 3 ? "%b" : "%B"); break;
        case 'd': put(run == 1 ? "%#d" : "%d"); break;
        case 'E': put(run <= 3 ? "%a" : "%A"); break;
        case 'c':
        case 'e':
            // One or two of these letters ask for a numeric weekday and add nothing to the
            // template; only the named forms are carried over.
            if (run >= 3)
                put(run == 3 ? "%a" : "%A");
            break;
        case 'y':
        case 'u': put(run == 2 ? "%y" : run == 4 ? "%Y" : "%#Y"); break;
        case 'h': put(run == 1 ? "%#I" : "%I"); break;
        case 'H':
        case 'k': put(run == 1 ? "%#H" : "%H"); break;
        case 'K': put(run == 1 ? "%#J" : "%J"); break;
        case 'm': put(run == 1 ? "%#M" : "%M"); break;
        case 's': put(run == 1 ? "%#S" : "%S"); break;
        case 'a':
        case 'b':
        case 'B': put("%p"); break;
        default: break; // eras, zones, quarters ... have no directive
        }
    }
    return t;
}

std::u16string PatternOf(UDateFormatStyle time_style, UDateFormatStyle date_style) {
    // The time style comes before the date style, and UDAT_NONE leaves that half out. A null
    // locale means ICU's default. Failure is reported as an empty string, which
    // DefaultGetLocaleFormats tests for.
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *format = udat_open(time_style, date_style, nullptr, u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status))
        return std::u16string();
    UChar buffer[256];
    int32_t n = udat_toPattern(format, false, buffer, 256, &status);
    udat_close(format);
    // A pattern that fills the buffer exactly has no terminator, which ICU reports as a warning
    // rather than a failure; the string is therefore built from the length.
    if (U_FAILURE(status) || n > 256)
        return std::u16string();
    return std::u16string(reinterpret_cast<const char16_t *>(buffer), size_t(n));
}

bool Symbol(UDateFormatSymbolType type, int32_t index, std::u16string &r_text) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *format = udat_open(UDAT_NONE, UDAT_SHORT, nullptr, u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status))
        return false;
    UChar buffer[128];
    int32_t n = udat_getSymbols(format, type, index, buffer, 128, &status);
    udat_close(format);
    if (U_FAILURE(status) || n > 128)
        return false;
    r_text.assign(reinterpret_cast<const char16_t *>(buffer), size_t(n));
    return true;
}

// Abbreviated date: the long one with the short names.
std::u16string AbbreviatedFromLong(std::u16string t) {
    for (size_t i = 0; i + 1 < t.size(); i++) {
        if (t[i] != '%')
            continue;
        size_t j = i + 1;
        // "%%" is skipped as a pair, so in "%%A" the A stays literal text, while "%A, %B" becomes
        // "%a, %b".
        if (t[j] == '%') {
            i = j;
            continue;
        }
        if (t[j] == '#' && j + 1 < t.size())
            j++;
        if (t[j] == 'A')
            t[j] = 'a';
        else if (t[j] == 'B')
            t[j] = 'b';
        i = j;
    }
    return t;
}

QKDateTimeNames s_system_names;
bool s_system_built = false;
bool s_system_ok = false;

const QKDateTimeNames *DefaultGetLocaleFormats() {
    if (s_system_built)
        return s_system_ok ? &s_system_names : nullptr;
    // Set before the work starts, so a failed build is not tried again: later calls return null at
    // once.
    s_system_built = true;
    std::u16string strings[kQKDateTimeNameCount];
    bool ok = true;
    // ICU numbers weekdays from 1 for Sunday, while the table starts at 0, hence i + 1. Its months
    // start at 0 and need no shift.
    for (int32_t i = 0; i < 7 && ok; i++)
        ok = Symbol(UDAT_WEEKDAYS, i + 1, strings[kQKDateTimeLongDays + i]) &&
             Symbol(UDAT_SHORT_WEEKDAYS, i + 1, strings[kQKDateTimeShortDays + i]);
    for (int32_t i = 0; i < 12 && ok; i++)
        ok = Symbol(UDAT_MONTHS, i, strings[kQKDateTimeLongMonths + i]) &&
             Symbol(UDAT_SHORT_MONTHS, i, strings[kQKDateTimeShortMonths + i]);
    ok = ok && Symbol(UDAT_AM_PMS, 0, strings[kQKDateTimeAM]) && Symbol(UDAT_AM_PMS, 1, strings[kQKDateTimePM]);
    std::u16string short_date = PatternOf(UDAT_NONE, UDAT_SHORT), long_date = PatternOf(UDAT_NONE, UDAT_FULL);
    std::u16string short_time = PatternOf(UDAT_SHORT, UDAT_NONE), long_time = PatternOf(UDAT_MEDIUM, UDAT_NONE);
    ok = ok && !short_date.empty() && !long_date.empty() && !short_time.empty() && !long_time.empty();
    if (!ok)
        return nullptr;
    // The leading marker sets how strictly the template is parsed; the long and abbreviated dates
    // carry none.
    strings[kQKDateTimeShortDate] = u"^" + TemplateFromPattern(short_date);
    strings[kQKDateTimeLongDate] = TemplateFromPattern(long_date);
    strings[kQKDateTimeAbbreviatedDate] = AbbreviatedFromLong(strings[kQKDateTimeLongDate]);
    strings[kQKDateTimeShortTime12] = u"!" + TemplateFromPattern(short_time);
    strings[kQKDateTimeLongTime12] = u"!" + TemplateFromPattern(long_time);
    strings[kQKDateTimeShortTime24] = strings[kQKDateTimeLongTime12];
    strings[kQKDateTimeLongTime24] = strings[kQKDateTimeLongTime12];
    for (uint32_t i = 0; i < kQKDateTimeNameCount; i++) {
        if (!QKStringCreateWithChars(strings[i].data(), uint32_t(strings[i].size()), s_system_names.strings[i])) {
            // Only the strings created before the failing one exist, so only those are released.
            for (uint32_t j = 0; j < i; j++)
                QKValueRelease(s_system_names.strings[j]);
            return nullptr;
        }
    }
    s_system_ok = true;
    return &s_system_names;
}

const QKDateTimeSystemProvider kDefaultProvider = {
    .getLocalDateTime = DefaultGetLocalDateTime,
    .localToUniversal = DefaultLocalToUniversal,
    .universalToLocal = DefaultUniversalToLocal,
    .universalToSeconds = DefaultUniversalToSeconds,
    .secondsToUniversal = DefaultSecondsToUniversal,
    .getLocaleFormats = DefaultGetLocaleFormats,
};

// Holds a pointer, not a copy, so an installed provider must outlive its use here.
const QKDateTimeSystemProvider *s_provider = &kDefaultProvider;

} // namespace

void QKDateTimeSetSystemProvider(const QKDateTimeSystemProvider *provider) {
    s_provider = provider != nullptr ? provider : &kDefaultProvider;
}

const QKDateTimeSystemProvider &QKDateTimeGetSystemProvider() {
    return *s_provider;
}

const QKDateTimeSystemProvider &QKDateTimeGetDefaultSystemProvider() {
    return kDefaultProvider;
}

const QKDateTimeNames &QKDateTimeGetSystemNames() {
    // A provider may leave this function out or return null. The fallback dereferences the English
    // table, so QKDateTimeInitialize must have run by then.
    const QKDateTimeNames *names = s_provider->getLocaleFormats != nullptr ? s_provider->getLocaleFormats() : nullptr;
    return names != nullptr ? *names : *QKdatetimeenglish;
}
