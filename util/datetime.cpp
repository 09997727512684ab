// The calendar, the names tables and the template language.
#include "util/datetime.h"

#include <unicode/uchar.h>

#include <cstdio>
#include <cstring>
#include <string>

// Converts date and time records to text and back under templates of % directives, and does the
// proleptic Gregorian arithmetic around them. A names table is one flat array holding day names,
// month names, templates and the AM/PM marks, found by group offsets that formatter and parser
// share. The English table is the only global state: QKDateTimeInitialize builds it,
// QKDateTimeFinalize drops it, and both converters take their table as an argument. Parsing stores
// numbers without range checks, so QKDateTimeIsValid is the test for a parsed record, while
// QKDateTimeNormalize carries excess from field to field instead.
QKDateTimeNames *QKdatetimeenglish = nullptr;

// The order is fixed by the kQKDateTime... offsets: a day or month name is read as group offset
// plus index. In the templates a leading '!' or '^' picks the parsing mode and prints nothing, and
// '#' drops zero padding, so "!%#I:%M %p" prints 9:05 in the morning as "9:05 AM".
static const char *const kEnglishStrings[kQKDateTimeNameCount] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat",
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December",
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
    "^%#m/%#d/%y",
    "%a, %b %#d, %#Y",
    "%A, %B %#d, %#Y",
    "!%#I:%M %p",
    "!%#I:%M:%S %p",
    "!%#H:%M",
    "!%#H:%M:%S",
    "AM",
    "PM",
};

// ---------------------------------------------------------------------------------------
// Tables.

bool QKDateTimeTableCreate(const char *const strings[kQKDateTimeNameCount], QKDateTimeNames &r_table) {
    // Every slot is cleared before the first string is created, because a failure halfway releases
    // the whole table and must find null in the slots not yet reached.
    for (uint32_t i = 0; i < kQKDateTimeNameCount; i++)
        r_table.strings[i] = nullptr;
    for (uint32_t i = 0; i < kQKDateTimeNameCount; i++)
        if (!QKStringCreateWithCString(strings[i], r_table.strings[i])) {
            QKDateTimeTableRelease(r_table);
            return false;
        }
    return true;
}

// Accepts a partly filled table, and leaves each slot null so that a second release finds nothing
// to free.
void QKDateTimeTableRelease(QKDateTimeNames &table) {
    for (QKStringRef &s : table.strings) {
        if (s != nullptr)
            QKValueRelease(s);
        s = nullptr;
    }
}

// Calling it again is harmless. The global is set only once the table is complete, so after a
// failure it is still null and a later call starts afresh.
bool QKDateTimeInitialize() {
    if (QKdatetimeenglish != nullptr)
        return true;
    QKDateTimeNames *table;
    if (!QKMemoryAllocate(sizeof(QKDateTimeNames), table))
        return false;
    if (!QKDateTimeTableCreate(kEnglishStrings, *table)) {
        QKMemoryDeallocate(table);
        return false;
    }
    QKdatetimeenglish = table;
    return true;
}

// Nulling the global makes a repeated call do nothing and lets QKDateTimeInitialize build the
// table again.
void QKDateTimeFinalize() {
    if (QKdatetimeenglish == nullptr)
        return;
    QKDateTimeTableRelease(*QKdatetimeenglish);
    QKMemoryDeallocate(QKdatetimeenglish);
    QKdatetimeenglish = nullptr;
}

// ---------------------------------------------------------------------------------------
// Calendar.

// Days since 1970-01-01 of a proleptic Gregorian date (months outside 1-12 carry).
int64_t QKDateTimeDaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Zero-based months make the carry a floor division. Month 14 of 2023 gives m0 = 13, one year
    // up and month 2; month 0 gives m0 = -1, one year down and month 12.
    int64_t m0 = month - 1;
    year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    month = m0 - 12 * (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12)) + 1;
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's very end, where it shifts no other month.
    year -= month <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yoe = year - era * 400;
    // (153 * m + 2) / 5 gives the days before month m counted from March = 0: 0 for March, 31 for
    // April, 306 for January. The day is simply added, so day 0 or 32 runs on into the
    // neighbouring month.
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of QKDateTimeDaysFromCivil, going through the same eras and March-based years.
void QKDateTimeCivilFromDays(int64_t days, int32_t &r_year, int32_t &r_month, int32_t &r_day) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters only on the final day
    // of an era: doe 146096 gives 145999 / 365 = 399, where without it the result would be 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the civil year they were taken from.
    r_year = int32_t(y + (m <= 2));
    r_month = int32_t(m);
    r_day = int32_t(d);
}

// Answers 1 for Sunday to 7 for Saturday. January and February count as months 13 and 14 of the
// year before: 1970-01-01 becomes month 13 of 1969, the sum is 2482, the remainder 4 and the
// answer 5, a Thursday.
int32_t QKDateTimeDayOfWeek(const QKDateTimeRecord &record) {
    int64_t y = record.year, m = record.month;
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    // Floor division keeps the formula right for years before 1 as well.
    auto fdiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    int64_t v = fdiv(6 * m + 6, 10) + record.day + fdiv(y, 400) + 2 * m + fdiv(y, 4) + y - fdiv(y, 100) + 1;
    int64_t r = v % 7;
    if (r < 0)
        r += 7;
    return int32_t(r + 1);
}

bool QKDateTimeIsLeapYear(int32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be at least 1, since a smaller one would index before the table; callers test or
// fold it first.
static int32_t DaysInMonth(int32_t month, int32_t year) {
    static const int8_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && QKDateTimeIsLeapYear(year))
        return 29;
    return kLengths[(month - 1) % 12];
}

// The month is tested before the day so that DaysInMonth sees only 1 to 12. Second 60 is refused,
// and the bias is not looked at.
bool QKDateTimeIsValid(const QKDateTimeRecord &r) {
    return r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= DaysInMonth(r.month, r.year) && r.hour >= 0 &&
           r.hour <= 23 && r.minute >= 0 && r.minute <= 59 && r.second >= 0 && r.second <= 59;
}

// The loops of the definition, done by division; carries are computed in 64 bits and
// kept within the 32-bit fields.
static void FoldRange64(int64_t &value, int64_t low, int64_t high, int64_t &carry) {
    // The range is half open: high itself folds to low. With 0 and 60, -1 becomes 59 with carry
    // -1, and 125 becomes 5 with carry +2. A range of zero would divide by zero, so high must
    // exceed low.
    int64_t range = high - low;
    if (value < low) {
        int64_t k = (low - value + range - 1) / range;
        value += k * range;
        carry -= k;
    }
    if (value >= high) {
        int64_t k = (value - high) / range + 1;
        value -= k * range;
        carry += k;
    }
}

static int32_t Clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// An empty or reversed range leaves both values alone. A carry too large for its field stops at
// the 32-bit limit instead of wrapping.
void QKDateTimeFoldRange(int32_t &x_value, int32_t low, int32_t high, int32_t &x_carry) {
    if (high <= low)
        return;
    int64_t value = x_value, carry = x_carry;
    FoldRange64(value, low, high, carry);
    x_value = int32_t(value);
    x_carry = Clamp32(carry);
}

void QKDateTimeNormalize(QKDateTimeRecord &r) {
    // Works from the smallest unit up, as each fold adds its carry to the next field. Months are
    // folded before days because a month's length depends on the final month and year. 23:59:60 on
    // 31 December thus becomes day 32 and then 1 January of the next year.
    int64_t second = r.second, minute = r.minute, hour = r.hour, day = r.day, month = r.month, year = r.year;
    FoldRange64(second, 0, 60, minute);
    FoldRange64(minute, 0, 60, hour);
    FoldRange64(hour, 0, 24, day);
    FoldRange64(month, 1, 13, year);
    // Whole 400-year cycles first (146097 days each), then month by month.
    if (day > 146097 || day < -146097) {
        // Bounds the loops below to about 4800 month steps however large the day is. Day 146098
        // becomes day 1 of the same month 400 years on; the calendar repeats exactly after that
        // span, so month lengths are unaffected.
        int64_t cycles = (day - 1) / 146097;
        day -= cycles * 146097;
        year += cycles * 400;
    }
    while (day < 1) {
        // Going back, the month is changed first and its own length added: day 0 of March becomes
        // the last day of February.
        if (--month < 1) {
            month = 12;
            year--;
        }
        day += DaysInMonth(int32_t(month), Clamp32(year));
    }
    // Going forward, the length of the month being left is taken off before the month advances.
    for (int32_t length; day > (length = DaysInMonth(int32_t(month), Clamp32(year)));) {
        day -= length;
        if (++month > 12) {
            month = 1;
            year++;
        }
    }
    r.second = int32_t(second);
    r.minute = int32_t(minute);
    r.hour = int32_t(hour);
    r.day = int32_t(day);
    r.month = int32_t(month);
    r.year = Clamp32(year);
}

// ---------------------------------------------------------------------------------------
// The template language.

namespace {

std::u16string Units(QKStringRef string) {
    std::u16string s;
    if (string == nullptr)
        return s;
    uint32_t n = QKStringGetLength(string);
    s.resize(n);
    if (n != 0)
        QKStringGetChars(string, 0, n, s.data());
    return s;
}

void AppendAscii(std::u16string &out, const char *text) {
    while (*text != '\0')
        out.push_back(char16_t(uint8_t(*text++)));
}

void AppendNumber(std::u16string &out, const char *format, int32_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, format, int(value));
    AppendAscii(out, buffer);
}

bool IsWhiteSpace(char16_t u) {
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\v' || u == '\f' || (u > 0x7F && u_isUWhiteSpace(u));
}

// Folds one unit to one unit, so compared names keep their lengths. Surrogates fold to themselves,
// which means characters beyond U+FFFF match only exactly.
char16_t FoldUnit(char16_t u) {
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
    UChar32 f = u_foldCase(u, U_FOLD_CASE_DEFAULT);
    return f <= 0xFFFF ? char16_t(f) : u;
}

// Caseless prefix match of a name at p; answers the units used or 0.
uint32_t MatchName(const std::u16string &text, uint32_t p, QKStringRef name) {
    // p must not lie beyond the end of the text, or the unsigned subtraction below would wrap. A
    // null or empty name never matches, and nothing requires the word to end after the match.
    std::u16string n = Units(name);
    if (n.empty() || text.size() - p < n.size())
        return 0;
    for (size_t i = 0; i < n.size(); i++)
        if (FoldUnit(text[p + i]) != FoldUnit(n[i]))
            return 0;
    return uint32_t(n.size());
}

// The first name of a group of `count` entries that matches; index or -1.
int32_t MatchNameGroup(const QKDateTimeNames &names, uint32_t first, uint32_t count, const std::u16string &text,
                       uint32_t &x_position) {
    // The first hit in table order wins, not the longest, and the position moves only on a hit, so
    // a caller can try a second group from the same place.
    for (uint32_t i = 0; i < count; i++) {
        uint32_t used = MatchName(text, x_position, names.strings[first + i]);
        if (used != 0) {
            x_position += used;
            return int32_t(i);
        }
    }
    return -1;
}

// An optional sign and at least one decimal digit.
bool ReadInteger(const std::u16string &text, uint32_t &x_position, int32_t &r_value) {
    // Takes as many digits as there are, so "20240131" is one number. Position and value are
    // written only on success.
    uint32_t p = x_position;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    uint32_t digits_start = p;
    int64_t value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        value = value * 10 + (text[p] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the run is.
        if (value > INT32_MAX)
            return false;
        p++;
    }
    if (p == digits_start)
        return false;
    r_value = int32_t(negative ? -value : value);
    x_position = p;
    return true;
}

// Strict wants every literal and name as the template has it. EndLenient also takes the other
// length of a name and lets a short tail be missing; Lenient skips over literals that do not
// match.
enum class Mode { Strict, EndLenient, Lenient };

} // namespace

bool QKDateTimeFormat(const QKDateTimeRecord &record, const QKDateTimeNames &names, QKStringRef template_string,
                      QKStringRef &r_string) {
    std::u16string t = Units(template_string), out;
    int32_t weekday = QKDateTimeDayOfWeek(record);
    size_t i = 0;
    // The mode mark matters only to the parser and is not printed.
    if (!t.empty() && (t[0] == '!' || t[0] == '^'))
        i = 1;
    while (i < t.size()) {
        char16_t c = t[i++];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        bool plain = false;
        if (i < t.size() && t[i] == '#') {
            plain = true;
            i++;
        }
        // A template that ends in "%" or "%#" simply ends the output here.
        if (i >= t.size())
            break;
        char16_t letter = t[i++];
        const char *two = plain ? "%d" : "%02d";
        switch (letter) {
        case 'A': out += Units(names.strings[kQKDateTimeLongDays + (weekday - 1)]); break;
        case 'a': out += Units(names.strings[kQKDateTimeShortDays + (weekday - 1)]); break;
        case 'B':
            // Outside 1 to 12 the index would land on some other group's entry, so nothing is
            // printed.
            if (record.month >= 1 && record.month <= 12)
                out += Units(names.strings[kQKDateTimeLongMonths + record.month - 1]);
            break;
        case 'b':
            if (record.month >= 1 && record.month <= 12)
                out += Units(names.strings[kQKDateTimeShortMonths + record.month - 1]);
            break;
        case 'd': AppendNumber(out, two, record.day); break;
        case 'm': AppendNumber(out, two, record.month); break;
        case 'H': AppendNumber(out, two, record.hour); break;
        case 'J': AppendNumber(out, two, record.hour % 12); break;
        // The 12-hour clock has no 0: hours 0 and 12 both print 12, and 13 prints 1.
        case 'I': AppendNumber(out, two, record.hour % 12 == 0 ? 12 : record.hour % 12); break;
        case 'M': AppendNumber(out, two, record.minute); break;
        case 'S': AppendNumber(out, two, record.second); break;
        case 'Y': AppendNumber(out, plain ? "%d" : "%04d", record.year); break;
        case 'y': AppendNumber(out, two, record.year % 100); break;
        case 'p': out += Units(names.strings[record.hour > 11 ? kQKDateTimePM : kQKDateTimeAM]); break;
        case 'w': AppendNumber(out, "%d", weekday); break;
        // Turns minutes into signed hhmm by adding 40 for each full hour: 330 gives 530 and prints
        // "+0530", -90 gives -130 and prints "-0130".
        case 'z': AppendNumber(out, "%+05d", record.bias + (record.bias / 60) * 40); break;
        case '%': out.push_back('%'); break;
        default: break;
        }
    }
    return QKStringCreateWithChars(out.data(), uint32_t(out.size()), r_string);
}

// Walks template and text side by side, working on copies. Position, record and found flags are
// written only at the very end, so a failed call leaves the caller's values as they were and
// another template can be tried.
bool QKDateTimeParse(const QKDateTimeNames &names, uint32_t century_cutoff, bool lenient, QKStringRef template_string,
                     QKStringRef text_string, uint32_t &x_position, QKDateTimeRecord &x_record, uint32_t &x_found) {
    std::u16string t = Units(template_string), text = Units(text_string);
    size_t ti = 0;
    Mode mode = lenient ? Mode::Lenient : Mode::Strict;
    if (!t.empty() && t[0] == '!') {
        mode = Mode::Strict;
        ti = 1;
    } else if (!t.empty() && t[0] == '^' && lenient) {
        mode = Mode::EndLenient;
        ti = 1;
    }
    uint32_t p = x_position;
    if (p > text.size())
        return false;
    QKDateTimeRecord r = x_record;
    uint32_t found = 0;
    int32_t bias = 0;
    bool afternoon = false;

    // Skips the template to its next directive and the text over white space.
    auto skip_to_next_directive = [&]() {
        // Lets a literal be left out: with "%a, %b" and "Mon Jan" the comma fails against the
        // space, the template moves on to %b and the text to "Jan".
        while (ti < t.size() && t[ti] != '%')
            ti++;
        while (p < text.size() && IsWhiteSpace(text[p]))
            p++;
    };

    while (ti < t.size()) {
        char16_t c = t[ti];
        if (c != '%') {
            // A run of white space in the template matches any run in the text, even none, in
            // every mode: "%M %p" accepts "05PM".
            if (IsWhiteSpace(c)) {
                while (p < text.size() && IsWhiteSpace(text[p]))
                    p++;
                while (ti < t.size() && IsWhiteSpace(t[ti]))
                    ti++;
                continue;
            }
            if (p < text.size() && text[p] == c) {
                p++;
                ti++;
                continue;
            }
            if (mode == Mode::Strict)
                return false;
            if (mode == Mode::EndLenient) {
                // Only an optional trailing part ("/%y", " %p") may be missing: what is left
                // of the template is dropped.
                size_t rest = t.size() - ti;
                if (rest != 0 && rest != 2 && rest != 3)
                    return false;
                // With "^%#m/%#d/%y" the text "3/14" ends here with "/%y" left over, and the
                // record keeps the year it came with. "3" alone fails, as too much of the template
                // remains.
                ti = t.size();
                break;
            }
            skip_to_next_directive();
            continue;
        }

        // A directive.
        uint32_t directive_start = p;
        ti++;
        if (ti < t.size() && t[ti] == '#')
            ti++;
        if (ti >= t.size())
            return false;
        char16_t letter = t[ti++];
        while (p < text.size() && text[p] == ' ')
            p++;
        int32_t value;
        switch (letter) {
        case 'A':
        case 'a': {
            uint32_t first = letter == 'A' ? kQKDateTimeLongDays : kQKDateTimeShortDays;
            uint32_t second = letter == 'A' ? kQKDateTimeShortDays : kQKDateTimeLongDays;
            // A weekday is only stepped over: it is neither stored nor compared with the date.
            // Outside strict mode it may be missing, so "Jan 5, 2024" passes a template that
            // starts with "%a, ".
            if (MatchNameGroup(names, first, 7, text, p) >= 0)
                break;
            if (mode != Mode::Strict && MatchNameGroup(names, second, 7, text, p) >= 0)
                break;
            if (mode == Mode::Strict)
                return false;
            skip_to_next_directive();
            break;
        }
        case 'B':
        case 'b': {
            uint32_t first = letter == 'B' ? kQKDateTimeLongMonths : kQKDateTimeShortMonths;
            uint32_t second = letter == 'B' ? kQKDateTimeShortMonths : kQKDateTimeLongMonths;
            int32_t month = MatchNameGroup(names, first, 12, text, p);
            if (month < 0 && mode != Mode::Strict)
                month = MatchNameGroup(names, second, 12, text, p);
            if (month < 0)
                return false;
            r.month = month + 1;
            found |= kQKDateTimeFoundMonth;
            break;
        }
        case 'd':
        case 'm':
        case 'H':
        case 'J':
        case 'I':
        case 'M':
        case 'S':
        case 'w':
        case 'z':
            if (!ReadInteger(text, p, value))
                return false;
            // Values are stored as read, with no range check.
            switch (letter) {
            case 'd': r.day = value, found |= kQKDateTimeFoundDay; break;
            case 'm': r.month = value, found |= kQKDateTimeFoundMonth; break;
            case 'H':
            case 'J': r.hour = value, found |= kQKDateTimeFoundHour; break;
            // 12 becomes 0 so that the afternoon's 12 hours can be added at the end: 12 PM gives
            // 12 and 12 AM gives 0.
            case 'I': r.hour = value == 12 ? 0 : value, found |= kQKDateTimeFoundHour; break;
            case 'M': r.minute = value, found |= kQKDateTimeFoundMinute; break;
            case 'S': r.second = value, found |= kQKDateTimeFoundSecond; break;
            case 'z': bias = value - (value / 100) * 40; break;
            default: break; // %w is read and dropped
            }
            break;
        case 'Y':
        case 'y':
            if (!ReadInteger(text, p, value)) {
                // Outside strict mode %Y may go unread, and the record then keeps its year; %y
                // must be there in every mode.
                if (letter == 'y' || mode == Mode::Strict)
                    return false;
                skip_to_next_directive();
                break;
            }
            // Only years written in at most two characters get a century. With a cutoff of 30,
            // "24" becomes 2024 and "85" becomes 1985, while "0024" stays year 24.
            if (value >= 0 && value < 100 && p - directive_start <= 2) {
                if (uint32_t(value) < century_cutoff)
                    value += 100;
                value += 1900;
            }
            r.year = value;
            found |= kQKDateTimeFoundYear;
            break;
        case 'p': {
            QKStringRef pm = names.strings[kQKDateTimePM], am = names.strings[kQKDateTimeAM];
            uint32_t used;
            // PM is tried first. If it does not match, a non-empty AM name must, in every mode;
            // with an empty AM name nothing is read and the hour stays as it is.
            if (!QKStringIsEmpty(pm) && (used = MatchName(text, p, pm)) != 0) {
                afternoon = true;
                p += used;
            } else if (!QKStringIsEmpty(am)) {
                if ((used = MatchName(text, p, am)) == 0)
                    return false;
                p += used;
            }
            break;
        }
        default: // "%%" and unknown letters
            return false;
        }
    }

    // The fields must pair up.
    if ((found & kQKDateTimeFoundYear) != 0 && (found & kQKDateTimeFoundMonth) == 0)
        return false;
    if (((found & kQKDateTimeFoundMonth) != 0) != ((found & kQKDateTimeFoundDay) != 0))
        return false;
    if ((found & kQKDateTimeFoundSecond) != 0 && (found & kQKDateTimeFoundMinute) == 0)
        return false;
    if (((found & kQKDateTimeFoundHour) != 0) != ((found & kQKDateTimeFoundMinute) != 0))
        return false;

    // Left until the whole template is read, because %p may stand before the hour. Without an hour
    // the mark has no effect.
    if (afternoon && (found & kQKDateTimeFoundHour) != 0)
        r.hour += 12;
    // Fields that were not found keep the caller's values, so a record filled beforehand supplies
    // the defaults.
    QKDateTimeRecord out = x_record;
    if (found & kQKDateTimeFoundYear)
        out.year = r.year;
    if (found & kQKDateTimeFoundMonth)
        out.month = r.month;
    if (found & kQKDateTimeFoundDay)
        out.day = r.day;
    if (found & kQKDateTimeFoundHour)
        out.hour = r.hour;
    if (found & kQKDateTimeFoundMinute)
        out.minute = r.minute;
    if (found & kQKDateTimeFoundSecond)
        out.second = r.second;
    // Unlike the other fields the bias is always overwritten, with 0 when the template has no %z.
    out.bias = bias;
    x_record = out;
    // Text may remain after the match; a caller that wants all of it consumed must compare the
    // position with the length.
    x_position = p;
    // Flags are added to those already set, so separate calls for a date and a time can share one
    // variable, which must start out initialised.
    x_found |= found;
    return true;
}
