// Whether a text is exactly one script token.
#include "script/single_token.h"

#include "script/error_list.h"
#include "script_test_support.h"

namespace {

// The whole text has to be the token: a blank before or behind it, as in " PATH", a second word or
// a comment gives false, and so does a quoted literal; a lone parenthesis passes, so the token
// need not be a word.
TEST(SingleToken, Cases) {
    struct Case {
        std::u16string text;
        bool single;
    } cases[] = {
        {u"PATH", true},         {u"_x9", true},        {u"123", true},     {u"\u00e9t\u00e9", true},
        {u"", false},            {u"two words", false}, {u" PATH", false},  {u"PATH ", false},
        {u"\"quoted\"", false},  {u"a-b", false},       {u"#comment", false}, {u"a\nb", false},
        {u"\"unclosed", false},  {u"(", true},
    };
    for (const Case &c : cases) {
        Held<QKString> s(MakeString(c.text));
        EXPECT_EQ(QKStringIsSingleToken(s.get()), c.single) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(SingleToken, ErrorsAreSuppressedWhileItReads) {
    QKparseerrors->clear();
    Held<QKString> s(MakeString(u"\"unclosed"));
    EXPECT_FALSE(QKStringIsSingleToken(s.get()));
    EXPECT_TRUE(QKparseerrors->isEmpty());
    // The counter is global, so a count left raised would outlast this call.
    EXPECT_EQ(QKerrorsuppression, 0);
}

} // namespace
