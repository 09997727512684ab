// The DateTime module over a real context: the clock's scales and rounding (against
// Python's clock on the host), the texts of a form, the twelve-hour setting, the date test
// and convert with what it leaves in "the result".
#include "exec/datetime.h"

#include "exec/datetime_convert.h"
#include "script/variable.h"
#include "util/datetime_test_support.h"
#include "util/util_test_support.h"

#include <cmath>

namespace {

// Gives each test its own variable for "the result", made after the base fixture is up and
// destroyed before that goes down.
class DateTimeModuleTest : public DateTimeTest {
protected:
    void SetUp() override {
        DateTimeTest::SetUp();
        ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
    }
    void TearDown() override {
        QKVariable::destroy(QKresult);
        QKresult = nullptr;
        // The setting is a global that one test switches off; resetting it here keeps later tests
        // on the twelve-hour clock even if that test stops early.
        QKtwelvetime = true;
        DateTimeTest::TearDown();
    }
    std::string Result() {
        QKStringRef text = nullptr;
        EXPECT_TRUE(context.convertToString(QKresult->getValueRef(), text));
        std::string s = Text(text);
        QKValueRelease(text);
        return s;
    }
    // Uses up the reference, so the caller's variable must be filled again before the next Take. A
    // null text reads as "none", which sets it apart from an empty one.
    std::string Take(QKStringRef text) {
        if (text == nullptr)
            return "none";
        std::string s = Text(text);
        QKValueRelease(text);
        return s;
    }
    QKExecutionContext context;
};

TEST_F(DateTimeModuleTest, ClockScales) {
    double ms = 0, long_ms = 0, s = 0, long_s = 0, ticks = 0, long_ticks = 0;
    QKDateTimeGetLongSeconds(context, long_s);
    QKDateTimeEvalSeconds(context, s);
    QKDateTimeEvalMilliseconds(context, ms);
    QKDateTimeGetLongMilliseconds(context, long_ms);
    QKDateTimeGetTicks(context, ticks);
    QKDateTimeGetLongTicks(context, long_ticks);
    EXPECT_EQ(s, std::floor(s));
    EXPECT_EQ(ms, std::floor(ms));
    EXPECT_EQ(ticks, std::floor(ticks));
    // Read in this order, each whole form lies between the long forms around it.
    EXPECT_LE(std::floor(long_s), s);
    // Fails if the seconds were rounded up: at 100.25 s a reading of 101 would give 101000, above
    // the 100250 ms read just after.
    EXPECT_LE(s * 1000, ms);
    EXPECT_LE(ms, long_ms);
    EXPECT_LT(long_ms - ms, 1000.0);
    // There are 60 ticks in a second, and the 1 allows for the fraction a whole tick count drops:
    // 1055 ms is 63.3 ticks, so a count of 63 passes as 62.3 <= 63.
    EXPECT_LE(long_ms * 60 / 1000 - 1, ticks);
    EXPECT_LE(ticks, long_ticks);
    EXPECT_GT(s, 1.6e9); // seconds since 1970, not since start
}

#ifndef _WIN32
TEST_F(DateTimeModuleTest, SecondsAgreeWithPythonsClock) {
    std::string out;
    if (!QKTestRunTool("python3 -c 'import time; print(time.time())'", out))
        GTEST_SKIP() << "python3 is not available";
    double ours = 0;
    QKDateTimeGetLongSeconds(context, ours);
    // Python prints its time before ours is read, so the margin of 5 seconds has to cover the end
    // of that process too.
    EXPECT_NEAR(ours, std::stod(out), 5.0);
}
#endif

// The texts expect a clock standing at 10:20:30 on 15 June 2021, which nothing in this class sets,
// while the seconds tested above follow the host's clock.
TEST_F(DateTimeModuleTest, TextsAndTheTwelveHourSetting) {
    QKStringRef text = nullptr;
    QKDateTimeEvalDate(context, text);
    EXPECT_EQ(Take(text), "6/15/21");
    QKDateTimeGetDate(context, 3, text);
    EXPECT_EQ(Take(text), "Tuesday, June 15, 2021");
    QKDateTimeEvalTime(context, text);
    EXPECT_EQ(Take(text), "10:20 AM");
    QKDateTimeSetTwelveTime(context, false);
    bool twelve = true;
    QKDateTimeGetTwelveTime(context, twelve);
    EXPECT_FALSE(twelve);
    QKDateTimeGetTime(context, 3, text);
    EXPECT_EQ(Take(text), "10:20:30");
    QKDateTimeSetTwelveTime(context, true);
    QKDateTimeGetTime(context, 0, text);
    EXPECT_EQ(Take(text), "10:20 AM");
    QKDateTimeEvalMonthNames(context, text);
    EXPECT_EQ(Take(text).substr(0, 16), "January\nFebruary");
    QKDateTimeGetWeekDayNames(context, 2, text);
    EXPECT_EQ(Take(text).substr(0, 8), "Sun\nMon\n");
    // 1003 is the sum of two modifiers from the table in the next test: 1000 for "english" and 3
    // for "detailed".
    QKDateTimeGetDateFormat(context, 1003, text);
    EXPECT_EQ(Take(text), "%A, %B %#d, %#Y");
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
}

// "ABBREV" shows that case does not matter, and "shortest" that a word merely beginning with a
// modifier is refused, with the form left at 0.
TEST_F(DateTimeModuleTest, FormModifiers) {
    struct Case {
        const char *word;
        uint32_t form; // 0: none
    } cases[] = {{"short", 1}, {"ABBREV", 2}, {"detailed", 3}, {"internet", 4}, {"secs", 5},
                 {"dateItems", 6}, {"time", 7}, {"date", 11}, {"english", 1000}, {"system", 2000}, {"shortest", 0}};
    for (const Case &c : cases) {
        uint32_t form = 0;
        EXPECT_EQ(QKDateTimeLookupFormModifier(S(c.word), form), c.form != 0) << c.word;
        EXPECT_EQ(form, c.form) << c.word;
    }
}

TEST_F(DateTimeModuleTest, DateTestAndConvert) {
    struct Case {
        const char *text;
        bool date;
    } cases[] = {{"3/5/15", true}, {"Thu, 5 Mar 2015 14:07:09 +0100", true}, {"10:30 PM", true},
                 {"nonsense", false}, {"", false}, {"3/5 nonsense", false}};
    context.setTheResultToCString("kept");
    for (const Case &c : cases) {
        // Starts as the wrong answer, so a call that leaves it unwritten fails. The first call's
        // right answer is in turn the wrong one for the negated test.
        bool r = !c.date;
        QKDateTimeEvalIsADate(context, S(c.text), r);
        EXPECT_EQ(r, c.date) << c.text;
        QKDateTimeEvalIsNotADate(context, S(c.text), r);
        EXPECT_EQ(r, !c.date) << c.text;
    }
    EXPECT_EQ(Result(), "kept");

    QKStringRef out = nullptr;
    QKDateTimeExecConvert(context, S("Thu, 5 Mar 2015 14:07:09 +0100"), 0, 0, kQKDateTimeFormatSeconds, 0, out);
    // 14:07:09 at +0100 is 13:07:09 UTC, 47229 seconds into a day that starts at 1425513600.
    // Success also replaces "kept" with an empty result.
    EXPECT_EQ(Take(out), "1425560829");
    EXPECT_EQ(Result(), "");
    // A text that is no date comes back unchanged, and only "the result" tells of the failure: the
    // status stays normal, so the script runs on.
    QKDateTimeExecConvert(context, S("not a date"), 0, 0, kQKDateTimeFormatSeconds, 0, out);
    EXPECT_EQ(Take(out), "not a date");
    EXPECT_EQ(Result(), "invalid date");
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
}

} // namespace
