/*
 * Runs Windows date and time pictures through the two converters and compares the strftime-style
 * templates they return, one table row per picture.
 */
#include <string>

#include "test_support.h"

#include "platform/services/date_pictures.h"

namespace {

// The length of a run of letters picks the code: "d" gives %#d, "dd" gives %d, and a length
// without a counterpart, such as "yyy", gives nothing. Quotes vanish from the result, and an
// unclosed one makes the rest of the picture literal.
TEST(DatePictures, ConvertToTemplates) {
    struct Case {
        std::wstring picture;
        std::wstring expected;
    } cases[] = {
        {L"dddd, MMMM d, yyyy", L"%A, %B %#d, %Y"},
        {L"M/d/yyyy", L"%#m/%#d/%Y"},
        {L"dd.MM.yy", L"%d.%m.%y"},
        {L"ddd MMM y", L"%a %b %#y"},
        {L"yyy", L""},
        {L"MMMMM d", L" %#d"},
        {L"d 'de' MMMM 'de' yyyy", L"%#d de %B de %Y"},
        {L"d''MM", L"%#d%m"},
        {L"yyyy'年'M'月'd'日'", L"%Y年%#m月%#d日"},
        {L"d 'open", L"%#d open"},
        {L"gg yyyy", L"gg %Y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.picture.begin(), c.picture.end()));
        EXPECT_EQ(c.expected, QKDatePictureToTemplate(c.picture));
    }
}

// One t or three give a single %p, while "hhh" is dropped and leaves just its colon.
TEST(TimePictures, ConvertToTemplates) {
    struct Case {
        std::wstring picture;
        std::wstring expected;
    } cases[] = {
        {L"h:mm:ss tt", L"%#I:%M:%S %p"},
        {L"HH:mm", L"%H:%M"},
        {L"H:m:s", L"%#H:%#M:%#S"},
        {L"hh 't'", L"%I t"},
        {L"t h", L"%p %#I"},
        {L"ttt", L"%p"},
        {L"hhh:mmm:sss", L"::"},
        {L"HH'h'mm", L"%Hh%M"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.picture.begin(), c.picture.end()));
        EXPECT_EQ(c.expected, QKTimePictureToTemplate(c.picture));
    }
}

} // namespace
