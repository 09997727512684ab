// The date functions of the script language and the convert command's conversions.
#include "exec/datetime_convert.h"
#include "exec/datetime.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Forms.

static const QKDateTimeNames &EnglishNames() {
    // Dereferences the table without a test, so the entry points that need it check
    // QKdatetimeenglish for null first and return false.
    return *QKdatetimeenglish;
}

static QKStringRef InternetTemplate() {
    return QKStringMakeConstant(kQKDateTimeInternetTemplate);
}

static QKStringRef DateItemsTemplate() {
    return QKStringMakeConstant(kQKDateTimeDateItemsTemplate);
}

// 2000 and 1000 alone mean "system" and "english" with no base form.
void QKDateTimeDecodeForm(QKExecutionContext &context, uint32_t form, uint32_t &r_form, bool &r_use_system) {
    // Tested from the top, because a form of 2000 or more would also pass the 1000 test. 2014
    // gives 14 with the system table, 1014 gives 14 with the English one, and plain 14 leaves the
    // table to the context's useSystemDate.
    if (form >= kQKDateTimeFormSystem) {
        r_form = form - kQKDateTimeFormSystem;
        r_use_system = true;
    } else if (form >= kQKDateTimeFormEnglish) {
        r_form = form - kQKDateTimeFormEnglish;
        r_use_system = false;
    } else {
        r_form = form;
        r_use_system = context.useSystemDate;
    }
}

static const QKDateTimeNames &NamesFor(bool use_system) {
    return use_system ? QKDateTimeGetSystemNames() : EnglishNames();
}

bool QKDateTimeFormatDate(QKExecutionContext &context, uint32_t form, QKStringRef &r_string) {
    if (QKdatetimeenglish == nullptr)
        return false;
    uint32_t base;
    bool use_system;
    QKDateTimeDecodeForm(context, form, base, use_system);
    QKDateTimeRecord now;
    QKDateTimeGetSystemProvider().getLocalDateTime(now);
    // The internet form takes English names even when the form asked for the system table, as in
    // 2004.
    if (base == 4)
        return QKDateTimeFormat(now, EnglishNames(), InternetTemplate(), r_string);
    const QKDateTimeNames &names = NamesFor(use_system);
    // Bases other than 2 and 3, including 0 and 1, fall through to the short date.
    uint32_t index = base == 2 ? kQKDateTimeAbbreviatedDate : base == 3 ? kQKDateTimeLongDate : kQKDateTimeShortDate;
    return QKDateTimeFormat(now, names, names.strings[index], r_string);
}

bool QKDateTimeFormatTime(QKExecutionContext &context, uint32_t form, QKStringRef &r_string) {
    if (QKdatetimeenglish == nullptr)
        return false;
    uint32_t base;
    bool use_system;
    QKDateTimeDecodeForm(context, form, base, use_system);
    QKDateTimeRecord now;
    QKDateTimeGetSystemProvider().getLocalDateTime(now);
    if (base == 4)
        return QKDateTimeFormat(now, EnglishNames(), InternetTemplate(), r_string);
    const QKDateTimeNames &names = NamesFor(use_system);
    // Only base 3 picks the long time; an abbreviated time (base 2) is the short one. The
    // twelve-hour setting then chooses between the two variants of that length.
    uint32_t index = base == 3 ? (QKtwelvetime ? kQKDateTimeLongTime12 : kQKDateTimeLongTime24)
                               : (QKtwelvetime ? kQKDateTimeShortTime12 : kQKDateTimeShortTime24);
    return QKDateTimeFormat(now, names, names.strings[index], r_string);
}

// Builds a list of count lines in a mutable string and hands out a copy. Base 1 gives the numbers
// 1 to count, base 2 the short names and other bases the long ones. The names have to lie in
// consecutive slots of the table, beginning at long_first and short_first.
static bool NameList(QKExecutionContext &context, uint32_t form, uint32_t count, uint32_t long_first,
                     uint32_t short_first, QKStringRef &r_list) {
    if (QKdatetimeenglish == nullptr)
        return false;
    uint32_t base;
    bool use_system;
    QKDateTimeDecodeForm(context, form, base, use_system);
    // Base 1 writes numbers, so the system table is not fetched for it.
    const QKDateTimeNames &names = NamesFor(use_system && base != 1);
    QKStringRef list;
    if (!QKStringCreateMutable(0, list))
        return false;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; i++) {
        // The separator goes before each item but the first, so the list has no trailing newline.
        if (i != 0)
            ok = QKStringAppendNativeChar(list, '\n');
        if (!ok)
            break;
        if (base == 1) {
            // Room for the ten digits of a 32-bit number and the terminator.
            char number[12];
            std::snprintf(number, sizeof number, "%u", unsigned(i + 1));
            ok = QKStringAppendNativeChars(list, number, uint32_t(std::strlen(number)));
        } else
            ok = QKStringAppend(list, names.strings[(base == 2 ? short_first : long_first) + i]);
    }
    // Two failures meet here. If ok is still true, QKStringCopyAndRelease failed and the list is
    // not touched again; if it is false, an append failed and the list still has to be released.
    if (!ok || !QKStringCopyAndRelease(list, r_list)) {
        if (ok)
            return false;
        QKValueRelease(list);
        return false;
    }
    return true;
}

bool QKDateTimeMonthNames(QKExecutionContext &context, uint32_t form, QKStringRef &r_list) {
    return NameList(context, form, 12, kQKDateTimeLongMonths, kQKDateTimeShortMonths, r_list);
}

bool QKDateTimeWeekDayNames(QKExecutionContext &context, uint32_t form, QKStringRef &r_list) {
    return NameList(context, form, 7, kQKDateTimeLongDays, kQKDateTimeShortDays, r_list);
}

bool QKDateTimeDateFormat(QKExecutionContext &context, uint32_t form, QKStringRef &r_string) {
    if (QKdatetimeenglish == nullptr)
        return false;
    // The system table unless English is asked for.
    bool english = form >= kQKDateTimeFormEnglish && form < kQKDateTimeFormSystem;
    // Splits the form itself instead of calling QKDateTimeDecodeForm, which would let
    // useSystemDate choose the table for a plain form. Here 3 and 2003 both mean the system's long
    // date, and 1003 the English one.
    uint32_t base = form >= kQKDateTimeFormSystem ? form - kQKDateTimeFormSystem : english ? form - kQKDateTimeFormEnglish : form;
    const QKDateTimeNames &names = english ? EnglishNames() : QKDateTimeGetSystemNames();
    uint32_t index = base == 2 ? kQKDateTimeAbbreviatedDate : base == 3 ? kQKDateTimeLongDate : kQKDateTimeShortDate;
    QKStringRef t = names.strings[index];
    uint32_t length = QKStringGetLength(t);
    uint32_t skip = 0;
    // An empty template has no first character to look at. Otherwise one leading '!' or '^' is
    // dropped from the answer: "!abc" gives skip 1 and length 3, so "abc".
    if (length != 0) {
        char16_t first = QKStringGetCharAtIndex(t, 0);
        if (first == '!' || first == '^')
            skip = 1;
    }
    return QKStringCopySubstring(t, skip, length - skip, r_string);
}

bool QKDateTimeConvertTemplate(QKExecutionContext &context, uint32_t format, QKStringRef &r_template,
                               const QKDateTimeNames *&r_names) {
    // The return value says whether the form is a time, not whether the call worked. Callers
    // detect failure by these nulls, so they are set before the first return. The template handed
    // out belongs to the names table and is not released by the callers.
    r_template = nullptr;
    r_names = nullptr;
    if (QKdatetimeenglish == nullptr)
        return false;
    uint32_t base;
    bool use_system;
    QKDateTimeDecodeForm(context, format, base, use_system);
    const QKDateTimeNames &names = NamesFor(use_system);
    r_names = &names;
    switch (base) {
    case 4:
    case 15:
        // The internet date is English by definition, whatever table is asked for.
        r_names = &EnglishNames();
        r_template = InternetTemplate();
        return false;
    case 6:
        r_template = DateItemsTemplate();
        return false;
    // "time" is 7, so 8 and 9 are the short and abbreviated time. Both share the short template,
    // and 10 (7 + 3) is the long time.
    case 7:
    case 8:
    case 9:
        r_template = names.strings[QKtwelvetime ? kQKDateTimeShortTime12 : kQKDateTimeShortTime24];
        return true;
    case 10:
        r_template = names.strings[QKtwelvetime ? kQKDateTimeLongTime12 : kQKDateTimeLongTime24];
        return true;
    // "date" is 11, so 12 is the short date (11 + 1), 13 the abbreviated (11 + 2) and 14 the long
    // one (11 + 3).
    case 11:
    case 12:
        r_template = names.strings[kQKDateTimeShortDate];
        return false;
    case 13:
        r_template = names.strings[kQKDateTimeAbbreviatedDate];
        return false;
    case 14:
        r_template = names.strings[kQKDateTimeLongDate];
        return false;
    // Forms without a template, such as 0 or 5, end here with both outputs null.
    default:
        r_names = nullptr;
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Parsing.

bool QKDateTimeParseAnyTime(QKExecutionContext &context, const QKDateTimeNames &names, QKStringRef text,
                            uint32_t &x_position, QKDateTimeRecord &x_record, uint32_t &x_found) {
    // Tries the English table first, so English times are understood whatever names are asked for.
    // The comparison of the addresses ends the recursion after one level, since the inner call
    // gets the English table itself.
    if (QKdatetimeenglish != nullptr && &names != QKdatetimeenglish &&
        QKDateTimeParseAnyTime(context, EnglishNames(), text, x_position, x_record, x_found))
        return true;
    // The first match wins. QKtwelvetime plays no part, so a 24-hour text is read even while the
    // setting is twelve-hour. Each attempt is given the same position, so a failed QKDateTimeParse
    // has to leave it where it was.
    static const uint32_t kOrder[] = {kQKDateTimeLongTime12, kQKDateTimeShortTime12, kQKDateTimeLongTime24,
                                      kQKDateTimeShortTime24};
    for (uint32_t index : kOrder)
        if (QKDateTimeParse(names, context.centuryCutoff, true, names.strings[index], text, x_position, x_record,
                            x_found))
            return true;
    return false;
}

static uint32_t SkipWhiteSpace(QKStringRef text, uint32_t p) {
    uint32_t n = QKStringGetLength(text);
    while (p < n) {
        char16_t u = QKStringGetCharAtIndex(text, p);
        // Just these four characters count as white space; a no-break space, for example, stops
        // the scan. At the end of the text the function returns its length.
        if (u != ' ' && u != '\t' && u != '\n' && u != '\r')
            break;
        p++;
    }
    return p;
}

// The whole text (but trailing white space) was used.
static bool UsedUp(QKStringRef text, uint32_t p) {
    return SkipWhiteSpace(text, p) >= QKStringGetLength(text);
}

static bool LocalToUniversal(QKDateTimeRecord &x_record) {
    return QKDateTimeGetSystemProvider().localToUniversal(x_record);
}

static bool SecondsToUniversal(double seconds, QKDateTimeRecord &r_record) {
    return QKDateTimeGetSystemProvider().secondsToUniversal(seconds, r_record);
}

// dateItems: local fields that may overflow (a month of 13 carries into the year).
static bool ParseDateItems(QKStringRef text, QKDateTimeRecord &r_record) {
    // Parses into a local record, so r_record stays unchanged on failure and the caller can go on
    // to another form.
    QKDateTimeRecord r = {};
    uint32_t p = 0, found = 0;
    if (!QKDateTimeParse(EnglishNames(), 0, false, DateItemsTemplate(), text, p, r, found) || !UsedUp(text, p))
        return false;
    // Overflow is carried before the conversion to universal time, so that the provider is given
    // fields within their ranges.
    QKDateTimeNormalize(r);
    if (!LocalToUniversal(r))
        return false;
    r_record = r;
    return true;
}

// The internet date carries its own bias: the fields minus the bias are universal time.
static bool ParseInternetDate(QKStringRef text, QKDateTimeRecord &r_record) {
    QKDateTimeRecord r = {};
    uint32_t p = 0, found = 0;
    if (!QKDateTimeParse(EnglishNames(), 0, false, InternetTemplate(), text, p, r, found) || !UsedUp(text, p))
        return false;
    // Validity is tested before the bias is taken off, because the subtraction may push the
    // minutes out of range.
    if (!QKDateTimeIsValid(r))
        return false;
    // With a bias of 120, 10:30 becomes hour 10 and minute -90, which normalising turns into 8:30.
    // The bias is then zeroed so that it cannot be applied twice.
    r.minute -= r.bias;
    r.bias = 0;
    QKDateTimeNormalize(r);
    r_record = r;
    return true;
}

// Completes a parsed local record from the current date and converts it to universal time.
static bool CompleteLocalRecord(QKDateTimeRecord &x_record, uint32_t found) {
    QKDateTimeRecord now;
    QKDateTimeGetSystemProvider().getLocalDateTime(now);
    // The date fields are filled one by one: a text with only a time gets today's date, and one
    // with month and day gets the current year.
    if ((found & kQKDateTimeFoundYear) == 0)
        x_record.year = now.year;
    if ((found & kQKDateTimeFoundMonth) == 0)
        x_record.month = now.month;
    if ((found & kQKDateTimeFoundDay) == 0)
        x_record.day = now.day;
    // A text without an hour means midnight, not the current time. With an hour but no seconds,
    // only the seconds are zeroed.
    if ((found & kQKDateTimeFoundHour) == 0) {
        x_record.hour = x_record.minute = x_record.second = 0;
        x_record.bias = 0;
    } else if ((found & kQKDateTimeFoundSecond) == 0)
        x_record.second = 0;
    // Tested after the filling, so that the check covers the mix of parsed and current fields.
    if (!QKDateTimeIsValid(x_record))
        return false;
    return LocalToUniversal(x_record);
}

bool QKDateTimeParseConvert(QKExecutionContext &context, QKValueRef value, uint32_t format, uint32_t second_format,
                            QKDateTimeRecord &r_record) {
    // Reads the value into a universal record in one of three ways: with no source form it tries
    // what it knows in turn, a form that describes the whole text goes to its own parser, and
    // otherwise one or two templates are matched one after the other.
    if (QKdatetimeenglish == nullptr)
        return false;
    QKStringRef text;
    if (!context.convertToString(value, text))
        return false;
    // Releases the text on each of the many returns below. It is declared after the conversion
    // succeeded, so it never holds an unset pointer.
    struct Holder {
        QKStringRef s;
        ~Holder() { QKValueRelease(s); }
    } hold{text};
    // Refused before convertToReal is asked, so an empty value is no date whatever the number
    // conversion would make of it.
    if (QKStringIsEmpty(text))
        return false;

    uint32_t base, second_base;
    bool use_system, second_system;
    QKDateTimeDecodeForm(context, format, base, use_system);
    QKDateTimeDecodeForm(context, second_format, second_base, second_system);

    if (base == kQKDateTimeFormatNone) {
        double seconds;
        // Numbers come first: a value that reads as a number is taken as seconds, and one out of
        // range fails at once without trying the other forms.
        if (context.convertToReal(value, seconds)) {
            // Written as a negated range test so that NaN, for which both comparisons are false,
            // is refused as well.
            if (!(seconds >= 0 && seconds <= kQKDateTimeMaximumSeconds))
                return false;
            return SecondsToUniversal(seconds, r_record);
        }
        if (ParseDateItems(text, r_record) || ParseInternetDate(text, r_record))
            return true;
        const QKDateTimeNames &names = NamesFor(use_system);
        // Date and time are parsed into the same record, and found gathers the fields that either
        // of them supplied.
        QKDateTimeRecord r = {};
        uint32_t p = 0, found = 0, length = QKStringGetLength(text);
        bool have_date = false, have_time = false;
        static const uint32_t kDates[] = {kQKDateTimeLongDate, kQKDateTimeAbbreviatedDate, kQKDateTimeShortDate};
        // Accepts at most one date and one time, in either order. For a time followed by a date,
        // the first pass takes the time and the second the date. Each pass must set one of the two
        // flags or the text is refused, which also bounds the loop.
        while ((p = SkipWhiteSpace(text, p)) < length) {
            bool progressed = false;
            if (!have_date)
                for (uint32_t index : kDates)
                    if (QKDateTimeParse(names, context.centuryCutoff, true, names.strings[index], text, p, r, found)) {
                        have_date = progressed = true;
                        break;
                    }
            if (!have_time && QKDateTimeParseAnyTime(context, names, text, p, r, found))
                have_time = progressed = true;
            if (!progressed)
                return false;
        }
        if (!CompleteLocalRecord(r, found))
            return false;
        r_record = r;
        return true;
    }

    // Takes the number from the value itself, and the provider alone decides about its range. This
    // form and the two below describe the whole text, so second_format is ignored for them.
    if (base == kQKDateTimeFormatSeconds) {
        double seconds;
        if (!context.convertToReal(value, seconds))
            return false;
        return SecondsToUniversal(seconds, r_record);
    }
    if (base == kQKDateTimeFormatDateItems)
        return ParseDateItems(text, r_record);
    // "internet" alone means the internet date as well: its bias must not be dropped.
    if (base == kQKDateTimeFormatInternetDate || base == kQKDateTimeFormatInternet)
        return ParseInternetDate(text, r_record);

    // The second template continues at the position where the first stopped and adds to the same
    // record and found bits.
    QKDateTimeRecord r = {};
    uint32_t p = 0, found = 0;
    const uint32_t formats[2] = {format, second_format};
    for (uint32_t k = 0; k < 2; k++) {
        if (k == 1 && second_base == kQKDateTimeFormatNone)
            break;
        QKStringRef t;
        const QKDateTimeNames *names;
        // The undecoded form is passed on, because QKDateTimeConvertTemplate picks the table from
        // it. A time form accepts any of the known time templates, so a long time also passes as a
        // short one; a date form has to match its own template.
        bool is_time = QKDateTimeConvertTemplate(context, formats[k], t, names);
        if (t == nullptr || names == nullptr)
            return false;
        bool ok = is_time ? QKDateTimeParseAnyTime(context, *names, text, p, r, found)
                          : QKDateTimeParse(*names, context.centuryCutoff, true, t, text, p, r, found);
        if (!ok)
            return false;
        // Skips the gap between the two parts; white space after the last one is left to UsedUp.
        p = k == 0 ? SkipWhiteSpace(text, p) : p;
    }
    // Left-over text makes the whole conversion fail instead of being ignored.
    if (!UsedUp(text, p))
        return false;
    if (!CompleteLocalRecord(r, found))
        return false;
    r_record = r;
    return true;
}

// ---------------------------------------------------------------------------------------
// Formatting.

bool QKDateTimeFormatConvert(QKExecutionContext &context, const QKDateTimeRecord &record, uint32_t format,
                             uint32_t second_format, QKValueRef &r_value) {
    if (QKdatetimeenglish == nullptr)
        return false;
    uint32_t base, second_base;
    bool use_system, second_system;
    // Only the bases matter here; QKDateTimeConvertTemplate decodes the full forms again to choose
    // each part's table.
    QKDateTimeDecodeForm(context, format, base, use_system);
    QKDateTimeDecodeForm(context, second_format, second_base, second_system);
    if (base == kQKDateTimeFormatSeconds) {
        double seconds;
        if (!QKDateTimeGetSystemProvider().universalToSeconds(record, seconds))
            return false;
        QKNumberRef number;
        // Within the 32-bit range the seconds become an integer and lose their fraction, so 12.9
        // gives 12; beyond it they stay a real. The test also keeps the cast within range, as an
        // overflowing one would be undefined.
        bool ok = seconds >= INT32_MIN && seconds <= INT32_MAX ? QKNumberCreateWithInteger(int32_t(seconds), number)
                                                               : QKNumberCreateWithReal(seconds, number);
        if (!ok)
            return false;
        r_value = number;
        return true;
    }
    // An internet date stands alone, and date items are not accepted as a second part; in both
    // cases the second form is dropped without an error.
    if (base == kQKDateTimeFormatInternetDate || base == kQKDateTimeFormatInternet ||
        second_base == kQKDateTimeFormatDateItems)
        second_base = kQKDateTimeFormatNone;

    QKStringRef first_template;
    const QKDateTimeNames *first_names;
    // The returned time flag is of no use when formatting; the nulls alone tell whether the form
    // has a template.
    QKDateTimeConvertTemplate(context, format, first_template, first_names);
    if (first_template == nullptr || first_names == nullptr)
        return false;
    // A copy, since the caller's record stays universal while the templates print local time.
    QKDateTimeRecord local = record;
    if (!QKDateTimeGetSystemProvider().universalToLocal(local))
        return false;
    QKStringRef first;
    if (!QKDateTimeFormat(local, *first_names, first_template, first))
        return false;
    // With a single form the string passes to the caller, who has to release it. Past this point
    // it is only an ingredient and has to be released here.
    if (second_base == kQKDateTimeFormatNone) {
        r_value = first;
        return true;
    }
    QKStringRef second_template;
    const QKDateTimeNames *second_names;
    QKDateTimeConvertTemplate(context, second_format, second_template, second_names);
    QKStringRef second;
    // Formatting comes last in the condition, so on this path second was not made and only first
    // needs releasing.
    if (second_template == nullptr || second_names == nullptr ||
        !QKDateTimeFormat(local, *second_names, second_template, second)) {
        QKValueRelease(first);
        return false;
    }
    QKStringRef joined;
    bool ok = QKStringCreateByConcatenatingWithSeparator(joined, u' ', first, second);
    // Both parts are released before ok is looked at, so a failed join takes the same path as a
    // good one.
    QKValueRelease(first);
    QKValueRelease(second);
    if (!ok)
        return false;
    r_value = joined;
    return true;
}

bool QKDateTimeConvertFormat(QKExecutionContext &context, QKValueRef value, uint32_t from_format,
                             uint32_t from_second, uint32_t to_format, uint32_t to_second, QKStringRef &r_string) {
    QKDateTimeRecord record;
    // The universal record is the meeting point of the two halves: any source form is parsed into
    // it and any target form is printed from it.
    if (!QKDateTimeParseConvert(context, value, from_format, from_second, record))
        return false;
    QKValueRef result;
    if (!QKDateTimeFormatConvert(context, record, to_format, to_second, result))
        return false;
    // The result may be a number (the seconds form) or a string, so it goes through the general
    // conversion. It is released whether or not that works.
    bool ok = context.convertToString(result, r_string);
    QKValueRelease(result);
    return ok;
}
