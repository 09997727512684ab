// The new generation's value functions against tables of cases: each form both ways, the
// number readers' signs, bases and ranges, keys and queries.
#include "externals_test_support.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "exec/externals/external_variables.h"
#include "runtime/globals.h"
#include "script/variable.h"
#include "stacks/dispatcher.h"

namespace {

// Calls written as T().name go through the slots of the interface's function table, so a slot
// filled with the wrong function fails here just as a wrong result does.
const QKExternalInterface &T() {
    return *QKExternalInterfaceTable();
}

// The caller owns the returned variable and releases it. The length travels with the bytes, so the
// text needs no terminator. The checks are EXPECT because an ASSERT returns without a value, which
// a function with a result cannot do.
QKExternalVariableRef Text(const std::string &text) {
    QKExternalVariableRef v = nullptr;
    EXPECT_EQ(T().variable_create(&v), 0u);
    QKExternalChars chars = {text.data(), uint32_t(text.size())};
    EXPECT_EQ(T().variable_store(v, kQKExternalFormUTF8Chars, &chars), 0u);
    return v;
}

// A failed fetch comes back as "<error>", so that the caller's comparison shows it as a mismatch
// instead of reading a null buffer.
std::string TextOf(QKExternalVariableRef v) {
    QKExternalChars chars = {nullptr, 0};
    if (T().variable_fetch(v, kQKExternalFormUTF8Chars, &chars) != 0)
        return "<error>";
    std::string out(static_cast<const char *>(chars.buffer), chars.length);
    // The fetched buffer belongs to the caller and is freed with free, after its bytes have been
    // copied into the string.
    std::free(const_cast<void *>(chars.buffer));
    return out;
}

// The value counts only where the code is 0. It is 64 bits wide so that one column holds both
// INT32_MIN and 4294967295.
struct IntegerCase {
    const char *text;
    uint32_t options;
    uint32_t code;
    int64_t value;
};

// Option bits that are joined to the form in one word. With this one "017" reads as octal, 1 * 8 +
// 7 = 15; with the next it reads as decimal 17.
constexpr uint32_t kOctal = QK_EXTERNAL_OCTAL(1);
constexpr uint32_t kNoOctal = QK_EXTERNAL_OCTAL(2);

// The refusals are told apart: 10 for text that is no number, 11 for a number with a fraction, 16
// for one outside the form's range. A fraction of zeros is still whole, so "12.000" gives 12. "-0"
// is refused as a cardinal although its value is zero, and "018" fails as octal because 8 is no
// octal digit.
TEST_F(ExternalsTest, FetchingIntegersFromText) {
    const IntegerCase cases[] = {
        {" -12 ", kQKExternalFormInteger, 0, -12},
        {"12.000", kQKExternalFormInteger, 0, 12},
        {"12.5", kQKExternalFormInteger, 11, 0},
        {"2147483648", kQKExternalFormInteger, 16, 0},
        {"-2147483648", kQKExternalFormInteger, 0, INT32_MIN},
        {"2147483647", kQKExternalFormInteger, 0, INT32_MAX},
        {"-0", kQKExternalFormCardinal, 16, 0},
        {"4294967295", kQKExternalFormCardinal, 0, 4294967295},
        {"4294967296", kQKExternalFormCardinal, 16, 0},
        {"0x1F", kQKExternalFormInteger, 0, 31},
        {"0xff", kQKExternalFormInteger, 0, 255},
        {"0x", kQKExternalFormInteger, 10, 0},
        {"017", kQKExternalFormInteger | kOctal, 0, 15},
        {"017", kQKExternalFormInteger | kNoOctal, 0, 17},
        {"018", kQKExternalFormInteger | kOctal, 10, 0},
        {"", kQKExternalFormInteger, 10, 0},
        {"   ", kQKExternalFormInteger, 10, 0},
        {"-", kQKExternalFormInteger, 10, 0},
        {"+7", kQKExternalFormInteger, 0, 7},
        {"12abc", kQKExternalFormInteger, 10, 0},
        {"1.", kQKExternalFormInteger, 0, 1},
        {".", kQKExternalFormInteger, 10, 0},
        {"99999999999", kQKExternalFormInteger, 16, 0},
    };
    for (const IntegerCase &c : cases) {
        SCOPED_TRACE(c.text);
        QKExternalVariableRef v = Text(c.text);
        // No row expects this pattern, so a fetch that answered 0 without writing would fail the
        // comparison below.
        uint32_t bits = 0xDEADBEEF;
        EXPECT_EQ(T().variable_fetch(v, c.options, &bits), c.code);
        if (c.code == 0) {
            // The low byte of the option word is the form. Without the mask the rows that carry an
            // octal option would not be recognised as integers, and the signed comparison would be
            // skipped for them.
            if ((c.options & 0xFF) == kQKExternalFormInteger)
                EXPECT_EQ(int32_t(bits), c.value);
            else
                EXPECT_EQ(bits, uint32_t(c.value));
        }
        T().variable_release(v);
    }
}

// Values are compared exactly, which works because each expected number, such as 12.5 or 1000, has
// an exact double.
struct RealCase {
    const char *text;
    uint32_t options;
    uint32_t code;
    double value;
};

// The octal option matters for reals too: "12.5" reads with it off and is refused with 11 with it
// on, while "010" gives 8. Hexadecimal whole numbers are read with their sign, but the hexadecimal
// exponent form "0x1p3" is no number here (10).
TEST_F(ExternalsTest, FetchingRealsFromText) {
    const RealCase cases[] = {
        {"12.5", kQKExternalFormReal | kNoOctal, 0, 12.5},
        {"12.5", kQKExternalFormReal | kOctal, 11, 0},
        {"-0x10", kQKExternalFormReal, 0, -16},
        {" 1e3 ", kQKExternalFormReal | kNoOctal, 0, 1000},
        {"1e3x", kQKExternalFormReal | kNoOctal, 10, 0},
        {"-", kQKExternalFormReal, 10, 0},
        {"010", kQKExternalFormReal | kOctal, 0, 8},
        {"0x1p3", kQKExternalFormReal, 10, 0},
    };
    for (const RealCase &c : cases) {
        SCOPED_TRACE(c.text);
        QKExternalVariableRef v = Text(c.text);
        // The start value is none of the expected ones, so a success that writes nothing is
        // noticed.
        double value = -1;
        EXPECT_EQ(T().variable_fetch(v, c.options, &value), c.code);
        if (c.code == 0) {
            EXPECT_EQ(value, c.value);
        }
        T().variable_release(v);
    }
}

// Plain decimals take a reader of their own: every one must read as strtod reads it, bit
// for bit, whatever its digits, point, sign and spaces; longer ones and exponents too.
TEST_F(ExternalsTest, DecimalTextReadsAsStrtodReadsIt) {
    // The seed is fixed, so each run makes the same 20000 texts and a failure can be repeated.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    // A linear congruential step on 64 bits, where unsigned overflow simply wraps. The low bits of
    // such a generator repeat quickly, so the shift keeps the top 31. The result lies from 0 to
    // below - 1, and below must not be zero.
    auto next = [&](uint32_t below) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(seed >> 33) % below;
    };
    // Three of the seven entries are empty and two are exponents, so plain decimals stay frequent
    // while the exponent path is also taken.
    const char *tails[] = {"", "", "", " ", "  ", "e3", "e-7"};
    for (int i = 0; i < 20000; i++) {
        std::string text = next(4) == 0 ? " " : "";
        text += next(3) == 0 ? "-" : next(5) == 0 ? "+" : "";
        // There are 1 to 18 digits, and point runs from 0 to digits + 1. With three digits, 0
        // gives ".123", 3 gives "123." through the check after the loop, and 4 gives "123" with no
        // point at all.
        uint32_t digits = 1 + next(18), point = next(digits + 2);
        for (uint32_t d = 0; d < digits; d++) {
            if (d == point)
                text += '.';
            // Nines come up in about a third of the places (1/4 + 3/4 * 1/10 = 0.325), which makes
            // long runs of them likely and so values that lie close to a rounding step.
            text += char('0' + (next(4) == 0 ? 9 : next(10)));
        }
        if (point == digits)
            text += '.';
        text += tails[next(7)];
        SCOPED_TRACE(text);
        // strtod skips the leading space and stops at the trailing ones, so both readers can take
        // the same text. It takes its decimal point from the C locale, so the comparison needs a
        // locale whose point is a full stop.
        double ours = -1, theirs = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(QKExternalTextToReal(text.data(), uint32_t(text.size()), false, ours), 0u);
        // The bits are compared because == holds 0.0 and -0.0 equal, and a sign lost from "-0"
        // would pass. Copying with memcpy reads the bits without breaking the aliasing rules.
        uint64_t a = 0, b = 0;
        std::memcpy(&a, &ours, sizeof a);
        std::memcpy(&b, &theirs, sizeof b);
        ASSERT_EQ(a, b) << ours << " against " << theirs;
    }
}

// A stored number within rounding error of a whole one counts as that whole number:
// 2.9999999999999996 gives 3, where cutting off the fraction would give 2. A real fraction such as
// 3.5 is still refused with 11, and the range is checked by form, so -1.0 is 16 as a cardinal.
TEST_F(ExternalsTest, FetchingFromNumberValues) {
    struct Case {
        double number;
        uint32_t form;
        uint32_t code;
        int64_t value;
    } cases[] = {
        {3.0, kQKExternalFormInteger, 0, 3},
        {-3.0000000000000004, kQKExternalFormInteger, 0, -3},
        {2.9999999999999996, kQKExternalFormCardinal, 0, 3},
        {3.5, kQKExternalFormInteger, 11, 0},
        {2147483648.0, kQKExternalFormInteger, 16, 0},
        {-2147483648.0, kQKExternalFormInteger, 0, INT32_MIN},
        {-1.0, kQKExternalFormCardinal, 16, 0},
        {4294967295.0, kQKExternalFormCardinal, 0, 4294967295},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        QKExternalVariableRef v = nullptr;
        T().variable_create(&v);
        EXPECT_EQ(T().variable_store(v, kQKExternalFormReal, &c.number), 0u);
        uint32_t bits = 0;
        EXPECT_EQ(T().variable_fetch(v, c.form, &bits), c.code);
        if (c.code == 0) {
            // The signed form has to pass through int32_t before it is widened. The bits
            // 0xFFFFFFFD then become -3; widened directly they would be 4294967293.
            EXPECT_EQ(c.form == kQKExternalFormInteger ? int64_t(int32_t(bits)) : int64_t(bits), c.value);
        }
        T().variable_release(v);
    }
}

// A reference on a script variable reads and writes its plain number in place, as the
// variable's own value would read: a whole double as an integer, a fraction refused; once
// detached, no value and no write.
TEST_F(ExternalsTest, AReferenceReadsAndWritesTheVariablesNumber) {
    QKVariable *variable = nullptr;
    ASSERT_TRUE(QKVariable::createWithCString("v", variable));
    // The reference does not own the script variable. The test keeps both, and at the end detaches
    // and releases the reference before it destroys the variable.
    QKExternalVariable *ref = QKExternalReferenceVariableCreate(variable);
    ASSERT_NE(ref, nullptr);
    double d = 41.0;
    ASSERT_EQ(T().variable_store(ref, kQKExternalFormReal, &d), 0u);
    ASSERT_EQ(variable->getExecValue().kind, kQKExecValueKindDouble);
    EXPECT_EQ(variable->getExecValue().double_value, 41.0);
    int32_t i = 0;
    EXPECT_EQ(T().variable_fetch(ref, kQKExternalFormInteger, &i), 0u);
    EXPECT_EQ(i, 41);
    EXPECT_EQ(TextOf(ref), "41");
    // The number is changed behind the reference's back. The next fetch must see -2.5, which shows
    // that the reference keeps no copy of the 41 it read before.
    ASSERT_TRUE(variable->setReal(-2.5));
    double back = 0;
    EXPECT_EQ(T().variable_fetch(ref, kQKExternalFormReal, &back), 0u);
    EXPECT_EQ(back, -2.5);
    EXPECT_EQ(T().variable_fetch(ref, kQKExternalFormInteger, &i), 11u);
    uint32_t u = 0;
    // -2.5 is both negative and a fraction. The fraction is reported (11) and not the range (16),
    // which callers that tell the codes apart depend on.
    EXPECT_EQ(T().variable_fetch(ref, kQKExternalFormCardinal, &u), 11u);
    // The same through a temporary holding a stored real, before and after its text is read.
    QKExternalVariableRef held = nullptr;
    ASSERT_EQ(T().variable_create(&held), 0u);
    d = 7.0;
    ASSERT_EQ(T().variable_store(held, kQKExternalFormReal, &d), 0u);
    EXPECT_EQ(T().variable_fetch(held, kQKExternalFormCardinal, &u), 0u);
    EXPECT_EQ(u, 7u);
    // Reading the text must not spoil the number: the integer fetch after it still gives 7.
    EXPECT_EQ(TextOf(held), "7");
    EXPECT_EQ(T().variable_fetch(held, kQKExternalFormInteger, &i), 0u);
    EXPECT_EQ(i, 7);
    T().variable_release(held);
    QKExternalReferenceVariableDetach(ref);
    EXPECT_EQ(T().variable_fetch(ref, kQKExternalFormReal, &back), 4u);
    EXPECT_EQ(T().variable_store(ref, kQKExternalFormReal, &d), 4u);
    // The refused store carried 7.0; the variable still holds -2.5, so nothing was written before
    // the error was returned.
    EXPECT_EQ(variable->getExecValue().double_value, -2.5);
    QKExternalVariableReleaseObject(ref);
    QKVariable::destroy(variable);
}

TEST_F(ExternalsTest, StoreAndFetchEveryForm) {
    QKExternalVariableRef v = nullptr;
    ASSERT_EQ(T().variable_create(&v), 0u);
    // Form 7 keeps every byte, zero bytes included; form 6 of the same refuses it (13).
    const char bytes[] = {'a', 0, 'b'};
    // The length is given as 3 since a count up to the first zero byte would keep only "a". The
    // comparison below builds both strings by length for the same reason.
    QKExternalChars chars = {bytes, 3};
    ASSERT_EQ(T().variable_store(v, kQKExternalFormUTF8Chars, &chars), 0u);
    QKExternalChars back = {nullptr, 0};
    ASSERT_EQ(T().variable_fetch(v, kQKExternalFormUTF8Chars, &back), 0u);
    EXPECT_EQ(std::string(static_cast<const char *>(back.buffer), back.length), std::string(bytes, 3));
    std::free(const_cast<void *>(back.buffer));
    char *cstring = nullptr;
    EXPECT_EQ(T().variable_fetch(v, kQKExternalFormNativeCString, &cstring), 13u);
    // Native forms go through the variable's own buffer; UTF-8 and UTF-16 are the plug-in's.
    const char *word = "caf\xC3\xA9";
    // For the C string forms the value is the pointer itself, so its address is passed, both to
    // store and to fetch.
    ASSERT_EQ(T().variable_store(v, kQKExternalFormUTF8CString, &word), 0u);
    ASSERT_EQ(T().variable_fetch(v, kQKExternalFormNativeCString, &cstring), 0u);
    // The accented letter takes two bytes in UTF-8 but one in the native set, so five bytes went
    // in and four come out.
    EXPECT_EQ(std::strlen(cstring), 4u);
    EXPECT_EQ(uint8_t(cstring[3]), 0xE9u);
    char16_t *units = nullptr;
    ASSERT_EQ(T().variable_fetch(v, kQKExternalFormUTF16CString, &units), 0u);
    EXPECT_EQ(std::u16string(units), u"caf\u00e9");
    std::free(units);
    char first = 0;
    // The char form takes the first character of a longer text and does not ask for a text of
    // length one.
    ASSERT_EQ(T().variable_fetch(v, kQKExternalFormNativeChar, &first), 0u);
    EXPECT_EQ(first, 'c');
    const char16_t wide[] = u"\u20acx";
    const char16_t *wide_pointer = wide;
    ASSERT_EQ(T().variable_store(v, kQKExternalFormUTF16CString, &wide_pointer), 0u);
    EXPECT_EQ(TextOf(v), "\xE2\x82\xAC" "x");
    // Booleans: the value, its text caselessly, anything else 9.
    uint8_t flag = 1;
    ASSERT_EQ(T().variable_store(v, kQKExternalFormBoolean, &flag), 0u);
    EXPECT_EQ(TextOf(v), "true");
    // Starts as neither 0 nor 1, so the check after the fetch proves that a byte was written.
    uint8_t read = 7;
    EXPECT_EQ(T().variable_fetch(v, kQKExternalFormBoolean, &read), 0u);
    EXPECT_EQ(read, 1u);
    QKExternalVariableRef t = Text("FALSE");
    EXPECT_EQ(T().variable_fetch(t, kQKExternalFormBoolean, &read), 0u);
    EXPECT_EQ(read, 0u);
    QKExternalVariableRef u = Text("yes");
    EXPECT_EQ(T().variable_fetch(u, kQKExternalFormBoolean, &read), 9u);
    // Numbers to text by the option word's format.
    double d = 2.5;
    ASSERT_EQ(T().variable_store(v, kQKExternalFormReal, &d), 0u);
    QKExternalVariableRef joined = Text("x=");
    // The number is formatted while it is appended: format 1 writes 2.5 with six decimals. Append
    // adds no separator, so the -4 that follows stands directly behind it.
    EXPECT_EQ(T().variable_append(joined, kQKExternalFormVariable | QK_EXTERNAL_NUMBER_FORMAT(1), v), 0u);
    EXPECT_EQ(TextOf(joined), "x=2.500000");
    int32_t minus = -4;
    EXPECT_EQ(T().variable_append(joined, kQKExternalFormInteger, &minus), 0u);
    EXPECT_EQ(TextOf(joined), "x=2.500000-4");
    // Unknown forms, null pointers and null variables.
    EXPECT_EQ(T().variable_store(v, 11, &d), 8u);
    EXPECT_EQ(T().variable_fetch(v, 23, &d), 8u);
    EXPECT_EQ(T().variable_store(v, kQKExternalFormReal, nullptr), 4u);
    EXPECT_EQ(T().variable_store(nullptr, kQKExternalFormReal, &d), 3u);
    // Exchange swaps; clear empties.
    EXPECT_EQ(T().variable_exchange(v, t), 0u);
    EXPECT_EQ(TextOf(v), "FALSE");
    EXPECT_EQ(T().variable_clear(v), 0u);
    uint8_t empty = 0;
    EXPECT_EQ(T().variable_query(v, 7, &empty), 0u);
    EXPECT_EQ(empty, 1u);
    for (QKExternalVariableRef r : {v, t, u, joined})
        T().variable_release(r);
}

TEST_F(ExternalsTest, KeysOfArrayValues) {
    QKExternalVariableRef v = nullptr;
    ASSERT_EQ(T().variable_create(&v), 0u);
    // A variable with no value has no keys, and that is no error. Starting from 5 shows that the
    // iterator is set back to 0, and the null pointers show that key and element may be left out.
    uint32_t iterator = 5;
    EXPECT_EQ(T().variable_iterate_keys(v, &iterator, kQKExternalFormUTF8CString, nullptr, nullptr), 0u);
    EXPECT_EQ(iterator, 0u);
    // Lookup with create on an empty value makes an array of one empty element.
    const char *key = "k1";
    QKExternalVariableRef element = nullptr;
    // The element handed out has to be released even though the array has one of its own under the
    // same key.
    ASSERT_EQ(T().variable_lookup_key(v, kQKExternalFormUTF8CString, &key, 1, &element), 0u);
    ASSERT_NE(element, nullptr);
    T().variable_release(element);
    uint32_t count = 0;
    EXPECT_EQ(T().variable_count_keys(v, &count), 0u);
    EXPECT_EQ(count, 1u);
    // The element handed out is a copy: storing into it leaves the array alone.
    ASSERT_EQ(T().variable_lookup_key(v, kQKExternalFormUTF8CString, &key, 0, &element), 0u);
    const char *text = "changed";
    T().variable_store(element, kQKExternalFormUTF8CString, &text);
    T().variable_release(element);
    ASSERT_EQ(T().variable_lookup_key(v, kQKExternalFormUTF8CString, &key, 0, &element), 0u);
    EXPECT_EQ(TextOf(element), "");
    T().variable_release(element);
    const char *key2 = "K2";
    ASSERT_EQ(T().variable_lookup_key(v, kQKExternalFormNativeCString, &key2, 1, &element), 0u);
    T().variable_release(element);
    // Two elements, then nothing: the third step writes nothing.
    iterator = 0;
    int seen = 0;
    // The end is not told by the return code, which is 0 for all three steps. A caller sees it
    // from the key and the element, which stay null, so both are cleared before each step.
    for (int step = 0; step < 3; step++) {
        char *k = nullptr;
        QKExternalVariableRef e = nullptr;
        EXPECT_EQ(T().variable_iterate_keys(v, &iterator, kQKExternalFormUTF8CString, &k, &e), 0u);
        if (k != nullptr) {
            seen++;
            std::free(k);
            T().variable_release(e);
        } else {
            EXPECT_EQ(e, nullptr);
        }
    }
    EXPECT_EQ(seen, 2);
    // Case-sensitive lookup misses "k2", caseless finds it; removal answers 32 when absent.
    const char *lower = "k2";
    // A key that is not found also answers 0 and sets the element to null. The caller has to test
    // the element, since the code alone does not tell a hit from a miss.
    ASSERT_EQ(T().variable_lookup_key(v, kQKExternalFormUTF8CString | QK_EXTERNAL_CASE(1), &lower, 0, &element), 0u);
    EXPECT_EQ(element, nullptr);
    ASSERT_EQ(T().variable_lookup_key(v, kQKExternalFormUTF8CString | QK_EXTERNAL_CASE(2), &lower, 0, &element), 0u);
    EXPECT_NE(element, nullptr);
    T().variable_release(element);
    EXPECT_EQ(T().variable_remove_key(v, kQKExternalFormUTF8CString | QK_EXTERNAL_CASE(2), &lower), 0u);
    EXPECT_EQ(T().variable_remove_key(v, kQKExternalFormUTF8CString | QK_EXTERNAL_CASE(2), &lower), 32u);
    // An integer is no form for a key, so the call ends with 8 before any key is looked for.
    EXPECT_EQ(T().variable_remove_key(v, kQKExternalFormInteger, &lower), 8u);
    uint32_t forms = 0;
    EXPECT_EQ(T().variable_query(v, 3, &forms), 0u);
    EXPECT_EQ(forms, 4u);
    EXPECT_EQ(T().variable_fetch(v, kQKExternalFormUTF8CString, &text), 12u);
    EXPECT_EQ(T().variable_query(v, 99, &forms), 19u);
    // Keys of a non-array text.
    QKExternalVariableRef plain = Text("abc");
    // Plain text is refused with 14, unlike the variable without a value at the start of this
    // test, whose iteration succeeded.
    EXPECT_EQ(T().variable_count_keys(plain, &count), 14u);
    EXPECT_EQ(T().variable_iterate_keys(plain, &iterator, 0, nullptr, nullptr), 14u);
    T().variable_release(plain);
    T().variable_release(v);
}

TEST_F(ExternalsTest, ContextQueriesAndTheInterfaceQuery) {
    // Outside a handler call no object is served; the default stack and its card are.
    QKExternalObjectRef object = nullptr;
    EXPECT_EQ(T().context_query(12, 0, &object), 30u);
    QKStack *s = stack("S", "", "");
    // The default stack is global state. It is set by hand here and put back to null further down,
    // so that nothing later finds this test's stack through it.
    QKdefaultstack = s;
    ASSERT_EQ(T().context_query(13, 0, &object), 0u);
    uint8_t exists = 0;
    EXPECT_EQ(T().object_exists(object, &exists), 0u);
    EXPECT_EQ(exists, 1u);
    T().object_release(object);
    char *item = nullptr;
    ASSERT_EQ(T().context_query(8, kQKExternalFormUTF8CString, &item), 0u);
    EXPECT_STREQ(item, ",");
    std::free(item);
    char *line = nullptr;
    ASSERT_EQ(T().context_query(9, kQKExternalFormNativeCString, &line), 0u);
    EXPECT_STREQ(line, "\n");
    // Delimiters come back as copies that the caller frees, in the native form too. This differs
    // from variable_fetch, where the native C string stays in the variable's own buffer.
    std::free(line);
    char first = 0;
    // The older query takes no form and writes a single char, not a string, so there is nothing to
    // free.
    EXPECT_EQ(T().context_query_legacy(10, &first), 0u);
    EXPECT_EQ(first, '\t');
    EXPECT_EQ(T().context_query(8, kQKExternalFormInteger, &item), 8u);
    EXPECT_EQ(T().context_query(99, 0, &item), 20u);
    uint8_t always = 0;
    EXPECT_EQ(T().context_query(19, 0, &always), 0u);
    EXPECT_EQ(always, 1u);
    double scale = 0;
    EXPECT_EQ(T().interface_query(1, &scale), 36u);
    EXPECT_EQ(T().interface_query(2, &scale), 0u);
    EXPECT_GT(scale, 0.0);
    EXPECT_EQ(T().reserved12(), 2u);
    QKdefaultstack = nullptr;
    // "The result" through its reference variable, the same one each time.
    QKExternalVariableRef result = nullptr, again = nullptr;
    ASSERT_EQ(T().context_query(3, 0, &result), 0u);
    ASSERT_EQ(T().context_query(3, 0, &again), 0u);
    // Both queries give the same pointer, and the test does not release it, unlike variables made
    // with variable_create.
    EXPECT_EQ(result, again);
    const char *text = "through the result";
    EXPECT_EQ(T().variable_store(result, kQKExternalFormUTF8CString, &text), 0u);
    EXPECT_EQ(Utf8(QKresult->getValueRef()), "through the result");
    uint8_t own = 1;
    EXPECT_EQ(T().variable_query(result, 2, &own), 0u);
    // own starts at 1, so the 0 must have been written by the query.
    EXPECT_EQ(own, 0u);
    // Outside a handler call there is no "it".
    QKExternalVariableRef it = nullptr;
    EXPECT_EQ(T().context_query(4, 0, &it), 3u);
}

TEST_F(ExternalsTest, ObjectHandlesOutliveTheirObjects) {
    QKStack *s = stack("S", "", "");
    // getHandle gives the test a reference of its own, held until the last line. That reference
    // keeps the handle usable after the stack is deleted; the retain and release pair below leaves
    // the count as it was.
    QKObjectHandle *handle = s->getHandle();
    auto ref = reinterpret_cast<QKExternalObjectRef>(handle);
    handle->retain();
    handle->release();
    EXPECT_EQ(T().object_retain(nullptr), 23u);
    EXPECT_EQ(T().object_update(nullptr, 0, nullptr), 23u);
    // A stack is no control: an update does nothing and succeeds.
    EXPECT_EQ(T().object_update(ref, 0, nullptr), 0u);
    QKExternalVariableRef value = nullptr;
    T().variable_create(&value);
    EXPECT_EQ(T().object_get(ref, 0, nullptr, nullptr, value), 34u);
    EXPECT_EQ(T().object_get(ref, 0, "name", nullptr, nullptr), 35u);
    QKExternalObjectRef resolved = nullptr;
    // Three failures are kept apart: no text at all (24), words left over after a complete object
    // (27), and a well-formed name that matches nothing (18).
    EXPECT_EQ(T().object_resolve(nullptr, &resolved), 24u);
    EXPECT_EQ(T().object_resolve("stack \"S\" and more", &resolved), 27u);
    EXPECT_EQ(T().object_resolve("stack \"nothing like it\"", &resolved), 18u);
    QKdefaultstack = s;
    EXPECT_EQ(T().object_resolve("this stack", &resolved), 0u);
    // Resolving gives the very handle the test already holds, so handles of one object can be
    // compared by pointer. The resolved reference is counted separately and released on its own.
    EXPECT_EQ(resolved, ref);
    if (resolved != nullptr)
        T().object_release(resolved);
    QKdefaultstack = nullptr;
    // The stack is taken out of the dispatcher, and the default stack cleared, before the delete;
    // otherwise both would point at freed memory.
    QKdispatcher->removeStack(s);
    delete s;
    uint8_t exists = 1;
    EXPECT_EQ(T().object_exists(ref, &exists), 0u);
    EXPECT_EQ(exists, 0u);
    EXPECT_EQ(T().object_get(ref, 0, "name", nullptr, value), 29u);
    EXPECT_EQ(T().object_dispatch(ref, 0, "x", nullptr, 0, nullptr), 29u);
    // One argument is announced but the array is null. This is found before the dead object is, so
    // the answer is 26 and not the 29 of the line above.
    EXPECT_EQ(T().object_dispatch(ref, 0, "x", nullptr, 1, nullptr), 26u);
    T().variable_release(value);
    handle->release();
}

} // namespace
