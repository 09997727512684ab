// The date functions and the convert command's conversions over the execution context:
// forms and name lists, conversions with and without formats, Python as a peer, ICU's
// system forms.
#include "exec/datetime_convert.h"
#include "exec/datetime.h"

#include "util/datetime_test_support.h"

namespace {

// The expected values rest on a clock standing at June 15, 2021, 10:20:30 and a zone 60 minutes
// ahead of universal time, which the base fixture supplies. A local 10:00 therefore appears as
// 09:00 in universal records.
class DateTimeConvertTest : public DateTimeTest {
protected:
    // The universal record of a conversion, or "fails".
    std::string ToUniversal(QKValueRef value, uint32_t format, uint32_t second = 0) {
        QKDateTimeRecord r = {};
        // A format of 0 leaves the form to be recognised from the value. The second format names a
        // time that follows the date, and 0 means there is none.
        if (!QKDateTimeParseConvert(context, value, format, second, r))
            return "fails";
        return Fields(r);
    }
    std::string Convert(QKValueRef value, uint32_t from, uint32_t to, uint32_t to_second = 0) {
        QKStringRef out;
        // The output is set only on success, so the failure path has nothing to release; on
        // success the text is copied out first.
        if (!QKDateTimeConvertFormat(context, value, from, 0, to, to_second, out))
            return "fails";
        std::string s = Text(out);
        QKValueRelease(out);
        return s;
    }
    QKExecutionContext context;
};

TEST_F(DateTimeConvertTest, ConversionsWithoutAFormat) {
    // Missing parts come from the clock: "3/5" takes the year 2021 and midnight, which is 23:00
    // the day before in universal time, and "10:30 PM" takes today's date. Date items roll over,
    // so month 13 of 2015 is January 2016, less the hour for the zone. An internet date does not
    // roll: February 31 fails.
    struct Case {
        std::string text;
        const char *universal;
    } cases[] = {
        {"Thu, 5 Mar 2015 14:07:09 +0100", "2015-03-05 13:07:09 +0"},
        {"March 5, 2015 10:00 AM", "2015-03-05 09:00:00 +0"},
        {"Thursday, March 5, 2015", "2015-03-04 23:00:00 +0"},
        {"3/5/15 2:07:09 PM", "2015-03-05 13:07:09 +0"},
        {"3/5", "2021-03-04 23:00:00 +0"},
        {"10:30 PM", "2021-06-15 21:30:00 +0"},
        {"2015,13,1,0,0,0,1", "2015-12-31 23:00:00 +0"},
        {"Thu, 31 Feb 2015 14:07:09 +0100", "fails"},
        {"3/5 nonsense", "fails"},
        {"", "fails"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToUniversal(S(c.text), 0), c.universal);
    }
    EXPECT_EQ(ToUniversal(N(0), 0), "1970-01-01 00:00:00 +0");
    // Without a format a negative number is no date; naming the seconds format is what admits
    // times before 1970.
    EXPECT_EQ(ToUniversal(N(-1), 0), "fails");
    EXPECT_EQ(ToUniversal(N(32535244800.0), 0), "fails");
    EXPECT_EQ(ToUniversal(N(-1), kQKDateTimeFormatSeconds), "1969-12-31 23:59:59 +0");
    EXPECT_EQ(ToUniversal(N(-1.5), kQKDateTimeFormatSeconds), "1969-12-31 23:59:59 +0"); // nearest second
    // Halves go upward on both sides of zero: 1.5 becomes 2, and -1.5 above becomes -1, not -2.
    EXPECT_EQ(ToUniversal(N(1.5), kQKDateTimeFormatSeconds), "1970-01-01 00:00:02 +0");
}

TEST_F(DateTimeConvertTest, NegativeTextIsANegativeNumberOfSeconds) {
    // Text reads as a signed number: "-1" is one second before 1970, no date of its own.
    EXPECT_EQ(ToUniversal(S("-1"), 0), "fails");
    EXPECT_EQ(ToUniversal(S("-1"), kQKDateTimeFormatSeconds), "1969-12-31 23:59:59 +0");
    // Spaces around the digits are ignored, and a positive text needs no format to be taken as
    // seconds.
    EXPECT_EQ(ToUniversal(S(" 1 "), 0), "1970-01-01 00:00:01 +0");
    // The source format is 0 here, so the conversion fails while reading the text, before the
    // target format matters.
    EXPECT_EQ(Convert(S("-1"), 0, kQKDateTimeFormatDateItems), "fails");
}

TEST_F(DateTimeConvertTest, ConversionsWithFormats) {
    // Reading goes to universal time and writing comes back to local. 14:07:09 at -0500 is
    // 19:07:09 universal and 20:07:09 in the test zone. The last of the seven date items is the
    // weekday with Sunday as 1; it is worked out anew, so the 1 given for month 13 turns into 6,
    // as January 1, 2016 is a Friday. Three items are too few and fail.
    struct Case {
        std::string text;
        uint32_t from, to, to_second;
        const char *expected;
    } cases[] = {
        {"2015,13,1,0,0,0,1", 6, 6, 0, "2016,1,1,0,0,0,6"},
        {"2015,3,5,14,7,9,5", 6, 14, 10, "Thursday, March 5, 2015 2:07:09 PM"},
        {"2015,3,5,14,7,9,5", 6, 15, 10, "Thu, 5 Mar 2015 14:07:09 +0100"}, // second form ignored
        {"2015,3,5,14,7,9,5", 6, 5, 0, "1425560829"},
        {"3/5/15", 11, 13, 0, "Thu, Mar 5, 2015"},
        {"3/5/15", 1011, 2006, 0, "2015,3,5,0,0,0,5"},
        {"2:07 PM", 8, 6, 0, "2021,6,15,14,7,0,3"},
        {"14:07:09", 10, 6, 0, "2021,6,15,14,7,9,3"},
        {"Thu, 5 Mar 2015 14:07:09 -0500", 15, 6, 0, "2015,3,5,20,7,9,5"},
        {"Thu, 5 Mar 2015 14:07:09 -0500", 4, 6, 0, "2015,3,5,20,7,9,5"}, // "internet" alone
        {"3/5/15 trailing", 11, 6, 0, "fails"},
        {"2015,3,5", 6, 6, 0, "fails"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.from) + " -> " + std::to_string(c.to));
        EXPECT_EQ(Convert(S(c.text), c.from, c.to, c.to_second), c.expected);
    }
    QKStringRef t;
    // This case asks only that a date without a time can be written as a long date and time; the
    // text itself is not compared.
    ASSERT_TRUE(QKDateTimeConvertFormat(context, S("3/5/15"), 11, 0, 14, 0, t));
    QKValueRelease(t);
    // A date followed by a time in two formats.
    QKDateTimeRecord r;
    // The first format reads "3/5/15" and the second takes up where it stopped. The local 14:07 is
    // 13:07 in universal time.
    ASSERT_TRUE(QKDateTimeParseConvert(context, S("3/5/15 2:07 PM"), 11, 8, r));
    EXPECT_EQ(Fields(r), "2015-03-05 13:07:00 +0");
}

TEST_F(DateTimeConvertTest, FormsAndNameLists) {
    // The thousands select whose names are used and the rest is the base form. 3 follows the
    // context's useSystemDate, 1003 never uses the system's forms and 2003 does so regardless of
    // the setting; all three have base 3.
    struct Form {
        uint32_t form, base;
        bool system_when_off, system_when_on;
    } forms[] = {
        {3, 3, false, true}, {1003, 3, false, false}, {2003, 3, true, true},
        {1000, 0, false, false}, {2000, 0, true, true}, {0, 0, false, true},
    };
    for (const Form &f : forms) {
        SCOPED_TRACE(f.form);
        uint32_t base;
        bool system;
        // The same form is decoded under both settings, so a result that ignores the setting, or
        // wrongly follows it, shows up.
        context.useSystemDate = false;
        QKDateTimeDecodeForm(context, f.form, base, system);
        EXPECT_EQ(base, f.base);
        EXPECT_EQ(system, f.system_when_off);
        context.useSystemDate = true;
        QKDateTimeDecodeForm(context, f.form, base, system);
        EXPECT_EQ(system, f.system_when_on);
    }
    // From here on the plain forms 0, 1 and 2 must give English names whatever the machine's
    // locale, and this setting decides that.
    context.useSystemDate = false;
    auto months = [&](uint32_t form) {
        QKStringRef l;
        EXPECT_TRUE(QKDateTimeMonthNames(context, form, l));
        std::string s = Text(l);
        QKValueRelease(l);
        return s;
    };
    auto days = [&](uint32_t form) {
        QKStringRef l;
        EXPECT_TRUE(QKDateTimeWeekDayNames(context, form, l));
        std::string s = Text(l);
        QKValueRelease(l);
        return s;
    };
    // Base 1 lists numbers, 2 abbreviations and 0 full names, separated by line feeds with none at
    // the end.
    EXPECT_EQ(months(1), "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12");
    EXPECT_EQ(months(2), "Jan\nFeb\nMar\nApr\nMay\nJun\nJul\nAug\nSep\nOct\nNov\nDec");
    EXPECT_EQ(months(0).substr(0, 17), "January\nFebruary\n");
    EXPECT_EQ(days(0), "Sunday\nMonday\nTuesday\nWednesday\nThursday\nFriday\nSaturday");
    EXPECT_EQ(days(1001), "1\n2\n3\n4\n5\n6\n7");
    auto date_format = [&](uint32_t form) {
        QKStringRef t;
        EXPECT_TRUE(QKDateTimeDateFormat(context, form, t));
        std::string s = Text(t);
        QKValueRelease(t);
        return s;
    };
    EXPECT_EQ(date_format(1001), "%#m/%#d/%y");
    EXPECT_EQ(date_format(1003), "%A, %B %#d, %#Y");
    // A base without a date format of its own, such as 9, gets the same short date as base 1.
    EXPECT_EQ(date_format(1009), "%#m/%#d/%y");

    // The current date and time come from the clock.
    auto now = [&](bool time, uint32_t form) {
        QKStringRef t;
        EXPECT_TRUE(time ? QKDateTimeFormatTime(context, form, t) : QKDateTimeFormatDate(context, form, t));
        std::string s = Text(t);
        QKValueRelease(t);
        return s;
    };
    EXPECT_EQ(now(false, 0), "6/15/21");
    EXPECT_EQ(now(false, 1003), "Tuesday, June 15, 2021");
    EXPECT_EQ(now(false, 2004), "Tue, 15 Jun 2021 10:20:30 +0100"); // internet stays English
    EXPECT_EQ(now(true, 0), "10:20 AM");
    // This switch is a global, not part of the context, so it outlives the statement. It is set
    // back to true before the last check, as other expectations here use the 12-hour clock.
    QKtwelvetime = false;
    EXPECT_EQ(now(true, 3), "10:20:30");
    QKtwelvetime = true;
    EXPECT_EQ(now(true, 3), "10:20:30 AM");
}

// --- Python as a peer ------------------------------------------------------------------

struct PythonRow {
    // Wall-clock fields together with their offset in minutes; the seconds below name the same
    // instant counted from 1970.
    QKDateTimeRecord local;
    double seconds;
    // The weekday runs from 1 for Sunday to 7 for Saturday, and leap is 0 or 1.
    int weekday, leap;
    std::string internet;
};

std::vector<PythonRow> ReadPythonRows(std::istream &in) {
    std::vector<PythonRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        PythonRow r;
        std::istringstream fields(line);
        QKDateTimeRecord &l = r.local;
        // Extraction skips spaces and tabs alike, so the mixture of separators does not matter up
        // to this point.
        fields >> l.year >> l.month >> l.day >> l.hour >> l.minute >> l.second >> l.bias >> r.seconds >> r.weekday >>
            r.leap;
        // Drops the one separator after the leap flag. The remainder is taken as a line because an
        // internet date contains spaces itself.
        fields.ignore(1);
        std::getline(fields, r.internet);
        // Blank or incomplete lines are left out silently; the minimum number of rows demanded in
        // CheckPythonRows keeps an unreadable input from passing as success.
        if (fields)
            rows.push_back(r);
    }
    return rows;
}

// Python writes the day with two digits; the engine's template does not pad it.
std::string UnpadDay(std::string internet) {
    // Index 5 is the tens digit of the day: "Thu, 05 Mar" becomes "Thu, 5 Mar", while "Thu, 15
    // Mar" has a 1 there and stays.
    if (internet.size() > 5 && internet[5] == '0')
        internet.erase(5, 1);
    return internet;
}

// Takes each row both ways: the internet text to seconds, then the seconds back to text. The
// values it creates go into the caller's list and are released with the fixture. A failed ASSERT
// leaves this function only, not the test that called it.
void CheckPythonRows(DateTimeConvertTest &t, QKExecutionContext &context, const std::vector<PythonRow> &rows,
                     std::vector<QKValueRef> &owned) {
    ASSERT_GE(rows.size(), 10u);
    for (const PythonRow &row : rows) {
        SCOPED_TRACE(row.internet);
        EXPECT_EQ(QKDateTimeDayOfWeek(row.local), row.weekday);
        EXPECT_EQ(QKDateTimeIsLeapYear(row.local.year), row.leap != 0);
        QKStringRef text;
        ASSERT_TRUE(QKStringCreateWithCString(row.internet.c_str(), text));
        owned.push_back(text);
        QKDateTimeRecord universal;
        // The text carries its own offset, so the result must not depend on the zone the previous
        // row left in g_bias.
        ASSERT_TRUE(QKDateTimeParseConvert(context, text, 15, 0, universal));
        double seconds;
        ASSERT_TRUE(QKDateTimeGetSystemProvider().universalToSeconds(universal, seconds));
        // Exact comparison is right here, since the rows hold whole seconds that a double
        // represents exactly.
        EXPECT_EQ(seconds, row.seconds);
        // Back again, in the zone of the row.
        g_bias = row.local.bias;
        QKDateTimeRecord from_seconds;
        // Formatting writes local time with the current zone, so g_bias must already hold the
        // row's offset or the hours and the offset would both differ from Python's.
        ASSERT_TRUE(QKDateTimeGetSystemProvider().secondsToUniversal(row.seconds, from_seconds));
        QKValueRef formatted;
        ASSERT_TRUE(QKDateTimeFormatConvert(context, from_seconds, 15, 0, formatted));
        owned.push_back(formatted);
        EXPECT_EQ(Text(static_cast<QKStringRef>(formatted)), UnpadDay(row.internet));
    }
}

TEST_F(DateTimeConvertTest, AgreesWithCommittedPythonDates) {
    std::ifstream in(QKTestDataPath("util/datetime/python_dates.txt"));
    // Stops here when the file cannot be opened, which says more than a complaint about too few
    // rows.
    ASSERT_TRUE(in.good());
    CheckPythonRows(*this, context, ReadPythonRows(in), owned);
}

#ifndef _WIN32
// Runs a command and returns what it writes to standard output. The status is that of pclose, so 0
// means the command exited normally with 0; it is -1 if the command could not be started.
std::string Shell(const std::string &command, int &r_status) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) {
        r_status = -1;
        return out;
    }
    char buffer[512];
    size_t n;
    // Reads until nothing more arrives. Closing earlier could leave the command writing into a
    // closed pipe.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    r_status = pclose(p);
    return out;
}

// Python reads the engine's internet dates: the same instant and the same offset.
TEST_F(DateTimeConvertTest, PythonReadsOurInternetDates) {
    int status;
    // Importing the module needed later tests for both python3 and its library; without them the
    // test is skipped, not failed.
    Shell("python3 -c 'import email.utils' 2>/dev/null", status);
    if (status != 0)
        GTEST_SKIP() << "python3 is not available";
    std::string script = "import sys, email.utils\nfor line in sys.stdin:\n    d = email.utils.parsedate_to_datetime(line.strip())\n"
                         "    print(int(d.timestamp()), int(d.utcoffset().total_seconds() // 60))\n";
    std::string input;
    std::vector<std::pair<double, int32_t>> expected;
    for (int i = 0; i < 40; i++) {
        // The dates are spread out but the same in every run: i = 1 gives 987654321 and i = 5
        // wraps to 835826805. The product passes 32 bits from i = 5 on, hence the 64-bit factors.
        double seconds = double(uint64_t(i) * 987654321ull % 4102444800ull);
        // Covers offsets from -720 to 720 minutes, many of them not whole hours: i = 0 gives -720,
        // i = 1 gives -623 and i = 15 wraps to -706.
        g_bias = (i * 97) % 1441 - 720;
        QKDateTimeRecord universal;
        ASSERT_TRUE(QKDateTimeGetSystemProvider().secondsToUniversal(seconds, universal));
        QKValueRef formatted;
        ASSERT_TRUE(QKDateTimeFormatConvert(context, universal, 15, 0, formatted));
        // One date to a line, in the order of the expected list, because Python's answers are
        // matched by position alone.
        input += Text(static_cast<QKStringRef>(formatted)) + "\n";
        QKValueRelease(formatted);
        expected.push_back({seconds, g_bias});
    }
    std::string path = QKTestTempDir() + "/datetime_internet.txt";
    {
        // The stream lives in its own block so that it is flushed and closed before Python opens
        // the file.
        std::ofstream out(path);
        out << input;
    }
    // The script stands in single quotes for the shell, so it must not contain a single quote
    // itself.
    std::string output = Shell("python3 -c '" + script + "' < " + path, status);
    ASSERT_EQ(status, 0) << output;
    std::istringstream lines(output);
    for (const auto &e : expected) {
        long long seconds;
        int offset;
        // Also fails when Python printed fewer lines than there are dates, so a shortened output
        // cannot pass.
        ASSERT_TRUE(lines >> seconds >> offset);
        EXPECT_EQ(double(seconds), e.first);
        EXPECT_EQ(offset, e.second);
    }
}

// Fresh rows from Python itself.
TEST_F(DateTimeConvertTest, AgreesWithPythonOnFreshDates) {
    int status;
    Shell("python3 -c 'import email.utils' 2>/dev/null", status);
    if (status != 0)
        GTEST_SKIP() << "python3 is not available";
    // The generator is unseeded, so the rows differ from run to run; the trace in CheckPythonRows
    // names the failing date. Python counts Monday as 1 and Sunday as 7, and the remainder by 7
    // plus 1 turns that into Sunday 1, Monday 2.
    std::string script =
        "import calendar, datetime, email.utils, random\n"
        "for i in range(30):\n"
        "    s = random.randrange(0, 10**10); b = random.randrange(-720, 721)\n"
        "    dt = datetime.datetime.fromtimestamp(s, datetime.timezone(datetime.timedelta(minutes=b)))\n"
        "    print(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, b, s, dt.isoweekday() % 7 + 1,"
        " int(calendar.isleap(dt.year)), email.utils.format_datetime(dt), sep=\" \")\n";
    std::string output = Shell("python3 -c '" + script + "'", status);
    ASSERT_EQ(status, 0) << output;
    // The script separates with spaces; put the committed file's tabs back.
    std::istringstream raw(output);
    std::string line, tabbed;
    while (std::getline(raw, line)) {
        std::istringstream f(line);
        // The first ten words are the numbers. What is left begins with the separating space,
        // which substr(1) removes before the date is written back.
        std::string w[10], rest;
        for (std::string &x : w)
            f >> x;
        std::getline(f, rest);
        tabbed += w[0] + " " + w[1] + " " + w[2] + " " + w[3] + " " + w[4] + " " + w[5] + " " + w[6] + "\t" + w[7] +
                  "\t" + w[8] + "\t" + w[9] + "\t" + rest.substr(1) + "\n";
    }
    std::istringstream in(tabbed);
    CheckPythonRows(*this, context, ReadPythonRows(in), owned);
}
#endif

// --- ICU as a peer of the system form --------------------------------------------------

std::string IcuFormat(UDateFormatStyle time_style, UDateFormatStyle date_style, double seconds) {
    UErrorCode status = U_ZERO_ERROR;
    // The time style comes before the date style in this call. The UTC zone makes ICU show the
    // fields unshifted, and the null locale selects the default one.
    UDateFormat *f = udat_open(time_style, date_style, nullptr, u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status))
        return "icu failed";
    UChar buffer[200];
    // ICU counts in milliseconds. Text longer than the buffer sets an error status and ends up as
    // "icu failed".
    int32_t n = udat_format(f, seconds * 1000.0, buffer, 200, nullptr, &status);
    udat_close(f);
    QKStringRef s;
    // The string is created only if formatting succeeded, and the formatter is closed by then on
    // both paths.
    if (U_FAILURE(status) || !QKStringCreateWithChars(reinterpret_cast<const char16_t *>(buffer), uint32_t(n), s))
        return "icu failed";
    std::string t = Text(s);
    QKValueRelease(s);
    return t;
}

TEST_F(DateTimeConvertTest, SystemFormsMatchICU) {
    QKDateTimeSetSystemProvider(nullptr);
    UErrorCode status = U_ZERO_ERROR;
    // Opens a formatter only to learn whether ICU has its data; without it there is no peer and
    // the test is skipped.
    UDateFormat *probe = udat_open(UDAT_SHORT, UDAT_SHORT, nullptr, u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status))
        GTEST_SKIP() << "this ICU build has no locale data to compare with";
    udat_close(probe);
    const QKDateTimeNames &system = QKDateTimeGetSystemNames();
    // The system names must be a table of their own. Falling back to the English one would compare
    // the wrong thing.
    ASSERT_NE(&system, QKdatetimeenglish);
    // Besides an afternoon time, the records hold the two awkward hours of a 12-hour clock: 0:05,
    // which is shown as 12, and noon. The zero offset matches the UTC zone given to ICU.
    const QKDateTimeRecord records[] = {{2015, 3, 5, 14, 7, 9, 0}, {1999, 12, 31, 0, 5, 1, 0}, {2024, 7, 4, 12, 0, 59, 0}};
    for (const QKDateTimeRecord &r : records) {
        SCOPED_TRACE(Fields(r));
        // Counts the fields as universal time, so both sides format the same instant: March 5,
        // 2015, 14:07:09 is 1425564429.
        double seconds = double(QKDateTimeDaysFromCivil(r.year, r.month, r.day) * 86400 + r.hour * 3600 + r.minute * 60 +
                                r.second);
        EXPECT_EQ(Format(r, (system.strings[kQKDateTimeShortDate]), &system), IcuFormat(UDAT_NONE, UDAT_SHORT, seconds));
        EXPECT_EQ(Format(r, (system.strings[kQKDateTimeLongDate]), &system), IcuFormat(UDAT_NONE, UDAT_FULL, seconds));
        EXPECT_EQ(Format(r, (system.strings[kQKDateTimeShortTime12]), &system), IcuFormat(UDAT_SHORT, UDAT_NONE, seconds));
        EXPECT_EQ(Format(r, (system.strings[kQKDateTimeLongTime12]), &system), IcuFormat(UDAT_MEDIUM, UDAT_NONE, seconds));
    }
    // A system time reads back through the any-time parse.
    QKDateTimeRecord r = {2015, 3, 5, 14, 7, 9, 0};
    QKStringRef text;
    {
        QKStringRef out;
        ASSERT_TRUE(QKDateTimeFormat(r, system, system.strings[kQKDateTimeLongTime12], out));
        owned.push_back(out);
        text = out;
    }
    // Starts out as zeros, so the hour and minute checked below must come from the parse. 14 also
    // requires the afternoon marker, or a 24-hour form, to have been understood.
    QKDateTimeRecord back = {};
    uint32_t position = 0, found = 0;
    ASSERT_TRUE(QKDateTimeParseAnyTime(context, system, text, position, back, found));
    EXPECT_EQ(back.hour, 14);
    EXPECT_EQ(back.minute, 7);
}

// The default clock: local and universal agree through the C run time.

} // namespace
