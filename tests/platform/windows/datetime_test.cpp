/*
 * Compares the platform's date conversions with fixed values, with each other and with what
 * Windows itself reports. Universal fields are converted to seconds since 1970 and back, including
 * dates before 1970, fields out of range and seconds that name no date. Local conversions are
 * checked by their bias and by a round trip, because the machine's time zone is not known in
 * advance. The last tests read the user locale and expect the format table to hold the same names
 * and converted pictures at fixed indexes.
 */
#include <windows.h>

#include <cmath>
#include <limits>
#include <string>

#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/services/date_pictures.h"
#include "platform/services/system_services.h"
#include "platform/windows/datetime.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/windows_strings.h"

namespace {

QKDateTime Date(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    return QKDateTime{
        .year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second, .bias = 0};
}

// Comparing this text checks all seven fields at once, the bias included, and a failure shows both
// dates in readable form.
std::string Text(const QKDateTime &d) {
    char buffer[80];
    snprintf(buffer, sizeof(buffer), "%d-%02d-%02d %02d:%02d:%02d bias %d", d.year, d.month, d.day, d.hour, d.minute,
             d.second, d.bias);
    return buffer;
}

// The seconds are whole days times 86400 plus the time of day: 2000-01-01 is 10957 days,
// 946684800. The 2038 row is 2 to the 31st, one more than a signed 32-bit count can hold. The
// early rows follow the Gregorian calendar back to year 1.
const struct SecondsCase {
    QKDateTime date;
    double seconds;
} kSecondsCases[] = {
    {Date(2000, 1, 1, 0, 0, 0), 946684800.0},
    {Date(1970, 1, 1, 0, 0, 0), 0.0},
    {Date(1999, 12, 31, 23, 59, 59), 946684799.0},
    {Date(2024, 2, 29, 12, 0, 0), 1709208000.0},
    {Date(2038, 1, 19, 3, 14, 8), 2147483648.0},
    // Before 1970.
    {Date(1969, 12, 31, 23, 59, 59), -1.0},
    {Date(1969, 7, 20, 20, 17, 40), -14182940.0},
    {Date(1950, 6, 15, 8, 30, 0), -616865400.0},
    {Date(1900, 1, 1, 0, 0, 0), -2208988800.0},
    {Date(1600, 3, 1, 0, 0, 0), -11670912000.0},
    {Date(1, 1, 1, 0, 0, 0), -62135596800.0},
};

TEST(DateTime, UniversalFieldsAndSecondsConvertBothWays) {
    for (const SecondsCase &c : kSecondsCases) {
        SCOPED_TRACE(Text(c.date));
        double seconds = 0;
        ASSERT_TRUE(QKSystemUniversalDateTimeToSeconds(c.date, seconds));
        EXPECT_EQ(c.seconds, seconds);
        QKDateTime back = Date(0, 0, 0, 0, 0, 0);
        // A stale bias is planted here, so the comparison passes only if the conversion resets it
        // to 0.
        back.bias = 99;
        ASSERT_TRUE(QKSystemSecondsToUniversalDateTime(c.seconds, back));
        EXPECT_EQ(Text(c.date), Text(back));
    }
}

// Month 13 is January of the next year, month 0 the December before, and month -11 January of the
// year before. Day 0 is the last day of the previous month, February 29 in 2000 but 28 in 2001.
// Carries can chain: hour 24 with second 60 ends at 00:01:00 on the next day.
TEST(DateTime, FieldsBeyondTheirRangesAreCarried) {
    struct Case {
        QKDateTime fields;
        QKDateTime normal;
    } cases[] = {
        {Date(1999, 13, 1, 0, 0, 0), Date(2000, 1, 1, 0, 0, 0)},
        {Date(2000, 0, 15, 0, 0, 0), Date(1999, 12, 15, 0, 0, 0)},
        {Date(2000, 3, 0, 0, 0, 0), Date(2000, 2, 29, 0, 0, 0)},
        {Date(2001, 3, 0, 0, 0, 0), Date(2001, 2, 28, 0, 0, 0)},
        {Date(2000, 1, 1, 24, 0, 60), Date(2000, 1, 2, 0, 1, 0)},
        {Date(2000, 1, 1, 0, 0, -1), Date(1999, 12, 31, 23, 59, 59)},
        {Date(2000, -11, 1, 0, 0, 0), Date(1999, 1, 1, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Text(c.fields));
        double seconds;
        ASSERT_TRUE(QKSystemUniversalDateTimeToSeconds(c.fields, seconds));
        QKDateTime normal;
        ASSERT_TRUE(QKSystemSecondsToUniversalDateTime(seconds, normal));
        EXPECT_EQ(Text(c.normal), Text(normal));
    }
}

// Taking the floor of the value plus a half meets every row: -0.6 gives -1 and -1.4 also gives -1.
// Cutting off the fraction instead would turn -0.6 into 0 and put it on the wrong side of
// midnight.
TEST(DateTime, SecondsRoundToTheNearestWholeSecond) {
    struct Case {
        double seconds;
        QKDateTime date;
    } cases[] = {
        {0.4, Date(1970, 1, 1, 0, 0, 0)},         {0.5, Date(1970, 1, 1, 0, 0, 1)},
        {946684799.6, Date(2000, 1, 1, 0, 0, 0)}, {-0.4, Date(1970, 1, 1, 0, 0, 0)},
        {-0.6, Date(1969, 12, 31, 23, 59, 59)},   {-1.4, Date(1969, 12, 31, 23, 59, 59)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        QKDateTime date;
        ASSERT_TRUE(QKSystemSecondsToUniversalDateTime(c.seconds, date));
        EXPECT_EQ(Text(c.date), Text(date));
    }
}

TEST(DateTime, SecondsThatNameNoTimeFail) {
    // The finite values matter as much as NaN and the infinities: 1e300 is far beyond any integer
    // type, so the range must be checked before the value is converted to one.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (double seconds : bad) {
        QKDateTime date = Date(1, 2, 3, 4, 5, 6);
        EXPECT_FALSE(QKSystemSecondsToUniversalDateTime(seconds, date));
        EXPECT_EQ(Text(Date(1, 2, 3, 4, 5, 6)), Text(date)); // untouched
    }
}

// The local offset comes from the system; whatever it is, local minus its bias is the
// universal time, and the conversions undo each other.
TEST(DateTime, LocalAndUniversalRoundTrip) {
    // The moments cover winter and summer, both sides of 1970, and centuries well away from the
    // present, so that zones with daylight time meet more than one offset.
    const QKDateTime moments[] = {Date(2000, 1, 1, 0, 0, 0), Date(2021, 6, 15, 12, 30, 45),
                                  Date(1950, 1, 1, 0, 0, 0), Date(1969, 12, 31, 23, 0, 0),
                                  Date(1700, 7, 4, 6, 0, 0), Date(2100, 2, 28, 23, 59, 59)};
    for (const QKDateTime &universal : moments) {
        SCOPED_TRACE(Text(universal));
        QKDateTime local = universal;
        ASSERT_TRUE(QKSystemUniversalDateTimeToLocal(local));
        double universal_seconds, local_seconds;
        QKDateTime local_fields = local;
        // With the bias cleared the local fields are read as if they were universal, so the
        // difference between the two counts is the offset itself. A bias of 120 minutes has to
        // show up as 7200 seconds.
        local_fields.bias = 0;
        ASSERT_TRUE(QKSystemUniversalDateTimeToSeconds(universal, universal_seconds));
        ASSERT_TRUE(QKSystemUniversalDateTimeToSeconds(local_fields, local_seconds));
        EXPECT_EQ(local_seconds - universal_seconds, double(local.bias) * 60.0);

        // Starts from the local fields with their bias still set. The universal result must carry
        // a bias of 0 again, since the texts compared include it.
        QKDateTime back = local;
        ASSERT_TRUE(QKSystemLocalDateTimeToUniversal(back));
        EXPECT_EQ(Text(universal), Text(back));
    }
}

// Windows system times run from 1601 to 30827, so one year lies below the range and the other
// above it. Both calls must fail and leave the year as it was.
TEST(DateTime, LocalConversionsOutsideTheSystemRangeFail) {
    QKDateTime early = Date(1500, 1, 1, 0, 0, 0);
    EXPECT_FALSE(QKSystemUniversalDateTimeToLocal(early));
    EXPECT_EQ(1500, early.year);
    QKDateTime late = Date(40000, 1, 1, 0, 0, 0);
    EXPECT_FALSE(QKSystemLocalDateTimeToUniversal(late));
    EXPECT_EQ(40000, late.year);
}

TEST(DateTime, TheLocalClockAgreesWithTheSystem) {
    // The system clock is read before and after the call. If midnight falls between the readings,
    // the date still has to match one of them.
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    QKDateTime now;
    QKSystemGetLocalDateTime(now);
    GetLocalTime(&after);
    // Either reading may sit on the other side of a second (or a day) boundary.
    bool matches_before = now.year == before.wYear && now.month == before.wMonth && now.day == before.wDay;
    bool matches_after = now.year == after.wYear && now.month == after.wMonth && now.day == after.wDay;
    EXPECT_TRUE(matches_before || matches_after) << Text(now);
    TIME_ZONE_INFORMATION zone;
    DWORD which = GetTimeZoneInformation(&zone);
    // Windows gives the minutes to add to local time to reach universal time, and the date's bias
    // has the opposite sign. A zone with Bias 480 and DaylightBias -60 gives -480 in winter and
    // -480 + 60 = -420 in summer.
    int32_t bias = -int32_t(zone.Bias) - (which == TIME_ZONE_ID_DAYLIGHT ? int32_t(zone.DaylightBias) : 0);
    EXPECT_EQ(bias, now.bias);
}

// These forms take and return string references. Each call creates a new result, so converted and
// picture are both released before the variables are used again.
TEST(DatePictures, StringFormsMatchThePlainOnes) {
    QKStringRef picture, converted;
    ASSERT_TRUE(QKStringCreateWithCString("dddd d MMMM", picture));
    ASSERT_TRUE(QKSystemConvertDatePattern(picture, converted));
    EXPECT_TRUE(QKStringIsEqualToCString(converted, "%A %#d %B", kQKStringOptionExact));
    QKValueRelease(converted);
    QKValueRelease(picture);
    ASSERT_TRUE(QKStringCreateWithCString("hh:mm tt", picture));
    ASSERT_TRUE(QKSystemConvertTimePattern(picture, converted));
    EXPECT_TRUE(QKStringIsEqualToCString(converted, "%I:%M %p", kQKStringOptionExact));
    QKValueRelease(converted);
    QKValueRelease(picture);
}

std::wstring LocaleItem(LCTYPE item) {
    wchar_t buffer[256];
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, 256);
    // The count returned includes the terminating zero, hence n - 1. On failure it is 0, and the
    // check keeps that from wrapping to a huge length.
    return n > 0 ? std::wstring(buffer, size_t(n - 1)) : std::wstring();
}

TEST(LocaleFormats, TheTableFollowsTheUserLocale) {
    const QKDateTimeFormats *formats = QKSystemGetLocaleDateTimeFormats();
    ASSERT_NE(nullptr, formats);
    EXPECT_EQ(formats, QKSystemGetLocaleDateTimeFormats()); // built once
    // The table is addressed by fixed indexes: 0 to 6 full day names, 7 to 13 short ones, 14 to 25
    // full month names, 26 to 37 short ones, 38 to 40 the dates, 41 to 44 the times, 45 and 46 the
    // day halves. Reordering it would break every reader that counts on these positions.
    auto entry = [&](int i) { return QKWindowsWideFromString(formats->entries[i]); };

    // Sunday first, although Windows counts from Monday.
    EXPECT_EQ(LocaleItem(LOCALE_SDAYNAME7), entry(0));
    // Windows calls Monday day 1 and Sunday day 7, so Monday to Saturday keep their numbers and
    // Sunday moves to the front.
    EXPECT_EQ(LocaleItem(LOCALE_SDAYNAME1), entry(1));
    EXPECT_EQ(LocaleItem(LOCALE_SDAYNAME6), entry(6));
    EXPECT_EQ(LocaleItem(LOCALE_SABBREVDAYNAME7), entry(7));
    EXPECT_EQ(LocaleItem(LOCALE_SABBREVDAYNAME1), entry(8));
    EXPECT_EQ(LocaleItem(LOCALE_SMONTHNAME1), entry(14));
    EXPECT_EQ(LocaleItem(LOCALE_SMONTHNAME12), entry(25));
    EXPECT_EQ(LocaleItem(LOCALE_SABBREVMONTHNAME1), entry(26));
    EXPECT_EQ(LocaleItem(LOCALE_SABBREVMONTHNAME12), entry(37));
    EXPECT_EQ(LocaleItem(LOCALE_S1159), entry(45));
    EXPECT_EQ(LocaleItem(LOCALE_S2359), entry(46));
    EXPECT_FALSE(entry(0).empty());

    // The short date carries a leading "^" and the time entries a leading "!", while the long date
    // has no mark. The marks are added after the conversion and are not part of the locale's
    // picture.
    EXPECT_EQ(L"^" + QKDatePictureToTemplate(LocaleItem(LOCALE_SSHORTDATE)), entry(38));
    EXPECT_EQ(QKDatePictureToTemplate(LocaleItem(LOCALE_SLONGDATE)), entry(40));
    std::wstring long_time = L"!" + QKTimePictureToTemplate(LocaleItem(LOCALE_STIMEFORMAT));
    EXPECT_EQ(long_time, entry(42));
    EXPECT_EQ(long_time, entry(43));
    EXPECT_EQ(long_time, entry(44));
    // Item 121 is asked for only when the version word is 0x0601 or higher. Below that the long
    // time format stands in, and entry 41 then equals entries 42 to 44.
    LCTYPE short_time = QKWindowsGetSystemVersionWord() >= 0x0601 ? LCTYPE(121) : LOCALE_STIMEFORMAT;
    EXPECT_EQ(L"!" + QKTimePictureToTemplate(LocaleItem(short_time)), entry(41));

    // The abbreviated date is the long one with abbreviated names.
    std::wstring abbreviated = entry(40);
    // Adding 32 turns an ASCII capital into its small letter, so %A becomes %a and %B becomes %b.
    // Writing the bound as i + 1 keeps an empty template from wrapping the unsigned size.
    for (size_t i = 0; i + 1 < abbreviated.size(); i++) {
        if (abbreviated[i] == L'%' && (abbreviated[i + 1] == L'A' || abbreviated[i + 1] == L'B'))
            abbreviated[i + 1] = wchar_t(abbreviated[i + 1] + 32);
    }
    EXPECT_EQ(abbreviated, entry(39));
    EXPECT_EQ(std::wstring::npos, entry(39).find(L"%A"));
    EXPECT_EQ(std::wstring::npos, entry(39).find(L"%B"));
}

TEST(LocaleFormats, LocaleInfoOfAnUnknownItemIsEmpty) {
    QKStringRef text;
    // An unknown item is not a failure: the call succeeds with an empty string, which still has to
    // be released. A caller must therefore test the text, not the return value, to learn whether
    // the item exists.
    ASSERT_TRUE(QKSystemGetLocaleInfo(0x7FFF, text));
    EXPECT_TRUE(QKStringIsEmpty(text));
    QKValueRelease(text);
    ASSERT_TRUE(QKSystemGetLocaleInfo(LOCALE_SMONTHNAME1, text));
    EXPECT_EQ(LocaleItem(LOCALE_SMONTHNAME1), QKWindowsWideFromString(text));
    QKValueRelease(text);
}

} // namespace
