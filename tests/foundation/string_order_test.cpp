// Ordering and caseless equality of strings against independent references: ICU's simple
// case folding for every pair of native characters, and a plain code point walk for UTF-16
// texts whose first difference lies anywhere, block boundaries and surrogate pairs included.
#include "string_test_support.h"

#include "foundation/unicode_compare.h"

#include <unicode/uchar.h>

#include <string>
#include <vector>

namespace {

int Sign(int32_t v) { return (v > 0) - (v < 0); }

// The code point of a native byte, as the string library widens it.
char16_t UnitOfByte(uint8_t byte) {
    char c = char(byte);
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateMutable(0, s));
    EXPECT_TRUE(QKStringAppendNativeChars(s, &c, 1));
    EXPECT_TRUE(QKStringUnicodify(s));
    char16_t unit = QKStringGetCharAtIndex(s, 0);
    QKValueRelease(s);
    return unit;
}

QKStringRef NativeBytes(const std::string &bytes) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(bytes.data(), uint32_t(bytes.size()), s));
    EXPECT_TRUE(bytes.empty() || QKStringIsNative(s));
    return s;
}

// ICU's simple case folding of each code point, then the first difference (the texts here
// have no surrogates). Full folding (u_strCaseCompare) differs: it makes "ss" of the sharp s.
int32_t SimpleFoldOrder(const std::u16string &a, const std::u16string &b) {
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        int32_t x = int32_t(u_foldCase(a[i], U_FOLD_CASE_DEFAULT)), y = int32_t(u_foldCase(b[i], U_FOLD_CASE_DEFAULT));
        if (x != y)
            return x - y;
    }
    return a.size() > b.size() ? 1 : (a.size() < b.size() ? -1 : 0);
}

// Every pair of native characters, and each pair followed by a common tail and by unequal
// tails, ordered and compared under both folding options: the sign of the order is the order
// of the widened texts under ICU's simple case folding, the value is the difference of the folded code
// points, and equality agrees with the order.
TEST(StringOrder, CaselessNativeOrderAgreesWithIcuForEveryPair) {
    char16_t units[256];
    for (int b = 0; b < 256; b++)
        units[b] = UnitOfByte(uint8_t(b));
    const char *tails[][2] = {{"", ""}, {"x", "x"}, {"a", "B"}, {"", "z"}};
    int mismatches = 0;
    for (QKStringOptions option : {kQKStringOptionCaseless, kQKStringOptionFolded}) {
        for (const auto &tail : tails) {
            for (int a = 0; a < 256 && mismatches < 20; a++) {
                for (int b = 0; b < 256 && mismatches < 20; b++) {
                    std::string x = std::string(1, char(a)) + tail[0], y = std::string(1, char(b)) + tail[1];
                    std::u16string wx(1, units[a]), wy(1, units[b]);
                    for (char c : std::string(tail[0]))
                        wx.push_back(char16_t(c));
                    for (char c : std::string(tail[1]))
                        wy.push_back(char16_t(c));
                    int icu = Sign(SimpleFoldOrder(wx, wy));
                    QKStringRef sx = NativeBytes(x), sy = NativeBytes(y);
                    int32_t order = QKStringCompareTo(sx, sy, option);
                    bool equal = QKStringIsEqualTo(sx, sy, option);
                    int32_t folded_difference =
                        int32_t(u_foldCase(units[a], U_FOLD_CASE_DEFAULT)) - int32_t(u_foldCase(units[b], U_FOLD_CASE_DEFAULT));
                    bool ok = Sign(order) == icu && equal == (icu == 0) &&
                              (folded_difference == 0 || order == folded_difference);
                    if (!ok) {
                        mismatches++;
                        ADD_FAILURE() << "bytes " << a << " / " << b << " tail '" << tail[0] << "'/'" << tail[1]
                                      << "' option " << option << ": order " << order << ", equal " << equal
                                      << ", ICU " << icu;
                    }
                    QKValueRelease(sx);
                    QKValueRelease(sy);
                }
            }
        }
    }
}

// Longer native texts: the first difference after an equal stretch decides, the value is
// the folded code point difference there, and a shorter text that is a prefix orders first.
TEST(StringOrder, CaselessNativeOrderOfLongerTexts) {
    std::string head(100, 'q');
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {head + "Apple", head + "aPPLE", 0},
        {head + "apple", head + "APPLY", -1},
        {"\xC9t\xE9", "\xE9T\xC9", 0}, // É/é
        {head, head + "a", -1},
        {head + "b", head, 1},
        {"", "", 0},
        {"Z", "a", 1},
        {"\x8A", "\x9A", 0}, // Š/š
        {"\xB5", "\xDF", 1}, // micro folds to U+03BC, above sharp s
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        QKStringRef a = NativeBytes(c.a), b = NativeBytes(c.b);
        EXPECT_EQ(c.sign, Sign(QKStringCompareTo(a, b, kQKStringOptionCaseless)));
        EXPECT_EQ(-c.sign, Sign(QKStringCompareTo(b, a, kQKStringOptionFolded)));
        EXPECT_EQ(c.sign == 0, QKStringIsEqualTo(a, b, kQKStringOptionCaseless));
        QKValueRelease(a);
        QKValueRelease(b);
    }
    // The value at the first difference: 'e' against 'y' after 100 equal characters.
    QKStringRef a = NativeBytes(head + "applE"), b = NativeBytes(head + "APPLY");
    EXPECT_EQ(int32_t('e') - int32_t('y'), QKStringCompareTo(a, b, kQKStringOptionCaseless));
    QKValueRelease(a);
    QKValueRelease(b);
}

// The exact order by a plain walk of code points: at the first unequal code point the
// difference, else the longer text last (1 or -1).
int32_t ReferenceOrder(const std::u16string &a, const std::u16string &b) {
    size_t i = 0, j = 0;
    auto next = [](const std::u16string &s, size_t &k) {
        uint32_t c = s[k++];
        if (c >= 0xD800 && c <= 0xDBFF && k < s.size() && s[k] >= 0xDC00 && s[k] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[k++] - 0xDC00);
        return c;
    };
    while (i < a.size() && j < b.size()) {
        uint32_t x = next(a, i), y = next(b, j);
        if (x != y)
            return int32_t(x - y);
    }
    return i < a.size() ? 1 : (j < b.size() ? -1 : 0);
}

// UTF-16 texts equal up to a position that moves across the block boundaries of any block
// compare (every position up to 140), with the difference an ordinary unit, the second
// unit of a surrogate pair, or a pair against a unit above the surrogates; and native
// texts the same way.
TEST(StringOrder, ExactOrderSkipsEqualStretchesWherever) {
    const char16_t *changes[][2] = {
        {u"b", u"c"}, {u"\U00010001", u"\U00010002"}, {u"\U00010000", u"\uE000"}, {u"", u"a"}, {u"\u2603", u"a"},
    };
    for (size_t position = 0; position <= 140; position++) {
        std::u16string head;
        for (size_t k = 0; k < position; k++)
            head.push_back(char16_t(k % 2 == 0 ? u'\u2603' : u'a' + k % 26));
        for (const auto &change : changes) {
            std::u16string a = head + change[0] + u"tail", b = head + change[1] + u"tail";
            SCOPED_TRACE(std::to_string(position));
            QKStringRef sa = MutableWide(a), sb = MutableWide(b);
            EXPECT_EQ(ReferenceOrder(a, b), QKStringCompareTo(sa, sb, kQKStringOptionExact));
            EXPECT_EQ(ReferenceOrder(b, a), QKStringCompareTo(sb, sa, kQKStringOptionExact));
            EXPECT_EQ(0, QKStringCompareTo(sa, sa, kQKStringOptionExact));
            QKValueRelease(sa);
            QKValueRelease(sb);
        }
        std::string na(position, 'n'), nb(position, 'n');
        na += "a\xE9";
        nb += "a\xE8";
        QKStringRef sa = NativeBytes(na), sb = NativeBytes(nb);
        EXPECT_EQ(int32_t(0xE9) - int32_t(0xE8), QKStringCompareTo(sa, sb, kQKStringOptionExact));
        QKValueRelease(sb);
        sb = NativeBytes(std::string(position, 'n'));
        EXPECT_EQ(1, QKStringCompareTo(sa, sb, kQKStringOptionExact));
        EXPECT_EQ(-1, QKStringCompareTo(sb, sa, kQKStringOptionExact));
        QKValueRelease(sa);
        QKValueRelease(sb);
    }
}

} // namespace
