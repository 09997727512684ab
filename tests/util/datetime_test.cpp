// The date core: the template language's formatting and parsing, calendar rules and the
// default clock.
#include "datetime_test_support.h"

namespace {

TEST_F(DateTimeTest, FormatsTheEnglishForms) {
    const QKDateTimeNames &en = *QKdatetimeenglish;
    struct Case {
        std::string template_text, expected;
    } cases[] = {
        {Text(en.strings[kQKDateTimeLongDate]), "Thursday, March 5, 2015"},
        {Text(en.strings[kQKDateTimeAbbreviatedDate]), "Thu, Mar 5, 2015"},
        {Text(en.strings[kQKDateTimeShortDate]), "3/5/15"},
        {kQKDateTimeInternetTemplate, "Thu, 5 Mar 2015 14:07:09 +0100"},
        {kQKDateTimeDateItemsTemplate, "2015,3,5,14,7,9,5"},
        {Text(en.strings[kQKDateTimeLongTime12]), "2:07:09 PM"},
        {Text(en.strings[kQKDateTimeShortTime24]), "14:07"},
        {"%d/%m/%Y %J %% %q!", "05/03/2015 02 % !"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.template_text);
        EXPECT_EQ(Format(kSample, c.template_text), c.expected);
    }
    QKDateTimeRecord midnight = {99, 1, 2, 0, 5, 0, -90};
    EXPECT_EQ(Format(midnight, "%I:%M %p %z %Y %#y"), "12:05 AM -0130 0099 99");
}

// Runs one parse of a template over a text from position 0.
struct ParseResult {
    bool ok;
    QKDateTimeRecord record;
    uint32_t position, found;
};
ParseResult Parse(const std::string &t, const std::string &text, bool lenient, uint32_t cutoff = 35) {
    QKStringRef ts, xs;
    EXPECT_TRUE(QKStringCreateWithCString(t.c_str(), ts));
    EXPECT_TRUE(QKStringCreateWithCString(text.c_str(), xs));
    ParseResult r = {false, {1, 1, 1, 0, 0, 0, 0}, 0, 0};
    r.ok = QKDateTimeParse(*QKdatetimeenglish, cutoff, lenient, ts, xs, r.position, r.record, r.found);
    QKValueRelease(ts);
    QKValueRelease(xs);
    return r;
}

TEST_F(DateTimeTest, ParsesTemplatesInTheirModes) {
    struct Case {
        const char *template_text, *text;
        bool lenient, ok;
        const char *fields; // when ok
        uint32_t position;
    } cases[] = {
        {"^%#m/%#d/%y", "3/5/34", true, true, "2034-03-05 00:00:00 +0", 6},
        {"^%#m/%#d/%y", "3/5/35", true, true, "1935-03-05 00:00:00 +0", 6},
        {"^%#m/%#d/%y", "3/5/2015", true, true, "2015-03-05 00:00:00 +0", 8},
        // Lenient at the end: the trailing "/%y" may be missing.
        {"^%#m/%#d/%y", "3/5", true, true, "0001-03-05 00:00:00 +0", 3},
        {"^%#m/%#d/%y", "3/5 10:00", true, true, "0001-03-05 00:00:00 +0", 3},
        {"^%#m/%#d/%y", "3-5-15", true, false, "", 0},
        {"^%#m/%#d/%y", "3/5", false, false, "", 0}, // without lenient "^" is a plain literal
        {"!%#I:%M %p", "12:30 AM", true, true, "0001-01-01 00:30:00 +0", 8},
        {"!%#I:%M %p", "12:30 pm", true, true, "0001-01-01 12:30:00 +0", 8},
        {"!%#I:%M %p", "1:30 XM", true, false, "", 0},
        {"!%#H:%M", "10.30", true, false, "", 0},
        {"!%#H", "10", true, false, "", 0},          // an hour needs its minute
        {"!%Y", "2015", true, false, "", 0},         // a year needs a month
        {"%#H.%M", "10 30", true, true, "0001-01-01 10:30:00 +0", 5}, // lenient skips the literal
        {"%#H.%M", "10:30", true, false, "", 0},
        {"%A, %B %#d, %#Y", "March 5, 2015", true, true, "2015-03-05 00:00:00 +0", 13},
        {"%A, %B %#d, %#Y", "thu, MAR 5, 2015", true, true, "2015-03-05 00:00:00 +0", 16},
        {"%A, %B %#d, %#Y", "March 5, 2015", false, false, "", 0},
        {"!%a, %#d %b %Y %H:%M:%S %z", "Thu, 5 Mar 2015 14:07:09 -0130", true, true, "2015-03-05 14:07:09 -90", 30},
        {"!%d %%", "05 %", true, false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.template_text) + " on " + c.text);
        ParseResult r = Parse(c.template_text, c.text, c.lenient);
        EXPECT_EQ(r.ok, c.ok);
        if (r.ok && c.ok) {
            EXPECT_EQ(Fields(r.record), c.fields);
            EXPECT_EQ(r.position, c.position);
        }
    }
}

TEST_F(DateTimeTest, CalendarRules) {
    struct Case {
        QKDateTimeRecord in;
        const char *normalized;
        bool valid_before;
    } cases[] = {
        {{2015, 3, 5, 0, 0, -1, 0}, "2015-03-04 23:59:59 +0", false},
        {{2015, 13, 1, 0, 0, 0, 0}, "2016-01-01 00:00:00 +0", false},
        {{2015, 0, 1, 0, 0, 0, 7}, "2014-12-01 00:00:00 +7", false},
        {{2016, 3, 0, 0, 0, 0, 0}, "2016-02-29 00:00:00 +0", false},
        {{2016, 1, 366, 0, 0, 0, 0}, "2016-12-31 00:00:00 +0", false},
        {{1900, 2, 29, 0, 0, 0, 0}, "1900-03-01 00:00:00 +0", false},
        {{2000, 2, 29, 24, 0, 0, 0}, "2000-03-01 00:00:00 +0", false},
        {{2000, 2, 29, 23, 59, 59, 0}, "2000-02-29 23:59:59 +0", true},
        {{1970, 1, 1, 0, 0, 2000000000, 0}, "2033-05-18 03:33:20 +0", false},
        {{2020, 1, 1, 0, -1000000, 0, 0}, "2018-02-05 13:20:00 +0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Fields(c.in));
        EXPECT_EQ(QKDateTimeIsValid(c.in), c.valid_before);
        QKDateTimeRecord r = c.in;
        QKDateTimeNormalize(r);
        EXPECT_EQ(Fields(r), c.normalized);
        EXPECT_TRUE(QKDateTimeIsValid(r));
    }
    int32_t value = -7, carry = 0;
    QKDateTimeFoldRange(value, 0, 5, carry);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(carry, -2);
}

TEST_F(DateTimeTest, DefaultClockRoundTrips) {
    const QKDateTimeSystemProvider &p = QKDateTimeGetDefaultSystemProvider();
    QKDateTimeRecord now;
    p.getLocalDateTime(now);
    EXPECT_TRUE(QKDateTimeIsValid(now));
    QKDateTimeRecord universal = now;
    ASSERT_TRUE(p.localToUniversal(universal));
    EXPECT_EQ(universal.bias, 0);
    QKDateTimeRecord local = universal;
    ASSERT_TRUE(p.universalToLocal(local));
    EXPECT_EQ(Fields(local), Fields(now));
    QKDateTimeRecord y2k;
    ASSERT_TRUE(p.secondsToUniversal(946684800.0, y2k));
    EXPECT_EQ(Fields(y2k), "2000-01-01 00:00:00 +0");
    double seconds;
    ASSERT_TRUE(p.universalToSeconds(y2k, seconds));
    EXPECT_EQ(seconds, 946684800.0);
}

} // namespace
