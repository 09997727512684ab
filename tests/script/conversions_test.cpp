// Conversions of the execution context: number text by the number format (against a table
// made by Python's printf), the text forms of points, colours and rectangles, text read as
// numbers with its cache and the octal rule, booleans, arrays, chars, the exec-value
// conversion and the number-or-array form.

#include "exec_test_support.h"
#include "test_support.h"

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using ConversionTest = ExecTest;

std::string AsText(QKExecutionContext &context, QKValueRef value) {
    QKStringRef text = nullptr;
    EXPECT_TRUE(context.convertToString(value, text));
    std::string out = text != nullptr ? Native(text) : "";
    QKValueRelease(text);
    return out;
}

QKNumberRef Real(double x) {
    QKNumberRef n = nullptr;
    EXPECT_TRUE(QKNumberCreateWithReal(x, n));
    return n;
}

TEST_F(ConversionTest, FreshContextFormatsNumbersByTheDefaultFormat) {
    QKExecutionContext context;
    struct Case {
        double x;
        const char *text;
    } cases[] = {{0.5, "0.5"}, {3.0, "3"}, {1.0 / 3, "0.333333"}, {2.5, "2.5"}, {-0.0000001, "0"},
                 {-2.5, "-2.5"}, {1e-7, "0"}, {123456.5, "123456.5"}};
    for (const Case &c : cases) {
        Held<QKNumber> n(Real(c.x));
        EXPECT_EQ(AsText(context, n.get()), c.text) << c.x;
    }
    Held<QKNumber> three;
    ASSERT_TRUE(QKNumberCreateWithInteger(3, three.out()));
    EXPECT_EQ(AsText(context, three.get()), "3");

    // The number format of the context is the one used.
    context.numberFormatWidth = 4;
    context.numberFormatMaxFraction = 2;
    context.numberFormatMinFraction = 2;
    Held<QKNumber> half(Real(0.5));
    EXPECT_EQ(AsText(context, half.get()), "0.50");
}

TEST_F(ConversionTest, NumberTextMatchesPythonsFormatting) {
    std::ifstream in(QKTestDataPath("script/number-format.txt"));
    ASSERT_TRUE(in.good());
    QKExecutionContext context;
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string bits_text, expected;
        fields >> bits_text >> expected;
        uint64_t bits = std::strtoull(bits_text.c_str(), nullptr, 16);
        double x;
        std::memcpy(&x, &bits, sizeof x);
        Held<QKNumber> n(Real(x));
        EXPECT_EQ(AsText(context, n.get()), expected) << bits_text;
        count++;
    }
    EXPECT_GT(count, 300);
}

TEST_F(ConversionTest, NumberTextCachesItsNumber) {
    QKExecutionContext context;
    Held<QKNumber> n(Real(0.25));
    Held<QKString> text;
    ASSERT_TRUE(context.convertToString(n.get(), text.out()));
    double cached = 0;
    ASSERT_TRUE(QKStringGetNumericValue(text.get(), cached));
    EXPECT_EQ(cached, 0.25);
}

TEST_F(ConversionTest, TextOfTheOtherValues) {
    QKExecutionContext context;
    Held<QKName> name(Name("Abc"));
    Held<QKData> data;
    ASSERT_TRUE(QKDataCreateWithBytes("\x41\xE9", 2, data.out()));
    QKTextListRef list;
    ASSERT_TRUE(QKTextListCreateMutable(',', list));
    Held<QKTextList> held_list(list);
    Held<QKString> a(Str("a")), b(Str("b"));
    ASSERT_TRUE(QKTextListAppendValue(list, a.get()) && QKTextListAppendValue(list, b.get()));
    EXPECT_EQ(AsText(context, kQKNull), "");
    EXPECT_EQ(AsText(context, kQKEmptyArray), "");
    EXPECT_EQ(AsText(context, kQKTrue), "true");
    EXPECT_EQ(AsText(context, kQKFalse), "false");
    EXPECT_EQ(AsText(context, name.get()), "Abc");
    EXPECT_EQ(AsText(context, data.get()), "A\xE9");
    EXPECT_EQ(AsText(context, list), "a,b");

    // A string gives an immutable copy.
    Held<QKString> mutable_text;
    ASSERT_TRUE(QKStringMutableCopy(a.get(), mutable_text.out()));
    Held<QKString> copy;
    ASSERT_TRUE(context.convertToString(mutable_text.get(), copy.out()));
    EXPECT_FALSE(QKStringIsMutable(copy.get()));
}

TEST_F(ConversionTest, GeometryAndColours) {
    QKExecutionContext context;
    QKPoint point;
    Held<QKString> p(Str("3,-4"));
    ASSERT_TRUE(context.convertToPoint(p.get(), point));
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(point.y, -4);

    Held<QKString> r(Str("10,20,40,60"));
    QKRectangle rect;
    ASSERT_TRUE(context.convertToRectangle(r.get(), rect));
    EXPECT_EQ(rect.x, 10);
    EXPECT_EQ(rect.y, 20);
    EXPECT_EQ(rect.width, 30);
    EXPECT_EQ(rect.height, 40);

    // Inside out: the plain form keeps a size of 1, the try form the difference.
    Held<QKString> inverted(Str("10,20,5,5"));
    ASSERT_TRUE(context.convertToRectangle(inverted.get(), rect));
    EXPECT_EQ(rect.width, 1);
    EXPECT_EQ(rect.height, 1);
    bool converted = false;
    ASSERT_TRUE(context.tryConvertToRectangle(inverted.get(), converted, rect));
    ASSERT_TRUE(converted);
    EXPECT_EQ(int16_t(rect.width), -5);
    EXPECT_EQ(int16_t(rect.height), -15);
    Held<QKString> bad(Str("1,2,3"));
    ASSERT_TRUE(context.tryConvertToRectangle(bad.get(), converted, rect));
    EXPECT_FALSE(converted);

    QKColor color{};
    Held<QKString> c(Str("255,128,0"));
    ASSERT_TRUE(context.convertToColor(c.get(), color));
    EXPECT_EQ(color.red, 0xFFFF);
    EXPECT_EQ(color.green, 0x8080);
    EXPECT_EQ(color.blue, 0);
    Held<QKString> text;
    ASSERT_TRUE(context.formatColor(color, text.out()));
    EXPECT_EQ(Native(text.get()), "255,128,0");
    for (const char *not_a_colour : {"1,2", "1,2,3,4", "1,2,3,", "red,0,0", ""}) {
        Held<QKString> t(Str(not_a_colour));
        EXPECT_FALSE(context.convertToColor(t.get(), color)) << not_a_colour;
        ASSERT_TRUE(context.tryConvertToColor(t.get(), converted, color));
        EXPECT_FALSE(converted);
    }
}

TEST_F(ConversionTest, BooleansOnlyFromTheTwoWords) {
    QKExecutionContext context;
    Held<QKNumber> one;
    ASSERT_TRUE(QKNumberCreateWithInteger(1, one.out()));
    struct Case {
        const char *text;
        int answer; // 1 true, 0 false, -1 no boolean
    } cases[] = {{"true", 1}, {"FALSE", 0}, {"TrUe", 1}, {"yes", -1}, {"1", -1}, {"", -1}, {" true", -1}};
    for (const Case &c : cases) {
        Held<QKString> s(Str(c.text));
        bool b = false;
        EXPECT_EQ(context.convertToBoolean(s.get(), b), c.answer >= 0) << c.text;
        if (c.answer >= 0) {
            EXPECT_EQ(b, c.answer == 1) << c.text;
        }
    }
    bool b;
    EXPECT_FALSE(context.convertToBoolean(one.get(), b));
    EXPECT_FALSE(context.convertToBoolean(kQKNull, b));
    QKValueRef boolean = nullptr;
    Held<QKData> data;
    ASSERT_TRUE(QKDataCreateWithBytes("false", 5, data.out()));
    ASSERT_TRUE(context.convertToBooleanValue(data.get(), boolean));
    EXPECT_EQ(boolean, kQKFalse);
    QKValueRelease(boolean);
    EXPECT_EQ(ExecErrors(), ""); // conversions record nothing
}

TEST_F(ConversionTest, TextAsNumbers) {
    QKExecutionContext context;
    struct Case {
        const char *text;
        bool ok;
        double real;
    } cases[] = {{"", true, 0},        {"12", true, 12},   {"-1", true, -1},   {" 2.5 ", true, 2.5},
                 {"0x10", true, 16},   {"1e3", true, 1000}, {"abc", false, 0}, {"1 2", false, 0},
                 {"-2", true, -2}};
    for (const Case &c : cases) {
        Held<QKString> s(Str(c.text));
        double real = -99;
        EXPECT_EQ(context.convertToReal(s.get(), real), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(real, c.real) << c.text;
        }
    }
    double real;
    EXPECT_FALSE(context.convertToReal(kQKTrue, real));
    EXPECT_FALSE(context.convertToReal(kQKEmptyArray, real));
    ASSERT_TRUE(context.convertToReal(kQKNull, real));
    EXPECT_EQ(real, 0);

    // Null gives the integer 0, the empty text the real 0.
    Held<QKNumber> n;
    ASSERT_TRUE(context.convertToNumber(kQKNull, n.out()));
    EXPECT_TRUE(QKNumberIsInteger(n.get()));
    ASSERT_TRUE(context.convertToNumber(kQKEmptyString, n.out()));
    EXPECT_FALSE(QKNumberIsInteger(n.get()));
    EXPECT_EQ(QKNumberFetchAsReal(n.get()), 0.0);

    // Rounding of the integer kinds follows the value library.
    struct Rounding {
        const char *text;
        int32_t integer;
        uint32_t unsigned_value;
    } roundings[] = {{"2.5", 3, 3}, {"-2.5", -3, 0}, {"2.4", 2, 2}, {"-7", -7, 0}};
    for (const Rounding &r : roundings) {
        Held<QKString> s(Str(r.text));
        int32_t i;
        uint32_t u;
        ASSERT_TRUE(context.convertToInteger(s.get(), i));
        ASSERT_TRUE(context.convertToUnsignedInteger(s.get(), u));
        EXPECT_EQ(i, r.integer) << r.text;
        EXPECT_EQ(u, r.unsigned_value) << r.text;
    }
}

TEST_F(ConversionTest, OctalReadingIsNotCached) {
    QKExecutionContext context;
    double cached, real;

    context.convertOctals = true;
    Held<QKString> octal(Str("010"));
    ASSERT_TRUE(context.convertToReal(octal.get(), real));
    EXPECT_EQ(real, 8);
    EXPECT_FALSE(QKStringGetNumericValue(octal.get(), cached));

    context.convertOctals = false;
    ASSERT_TRUE(context.convertToReal(octal.get(), real));
    EXPECT_EQ(real, 10);
    ASSERT_TRUE(QKStringGetNumericValue(octal.get(), cached));
    EXPECT_EQ(cached, 10);

    // A name caches in its string.
    Held<QKName> name(Name("42"));
    ASSERT_TRUE(context.convertToReal(name.get(), real));
    ASSERT_TRUE(QKStringGetNumericValue(QKNameGetString(name.get()), cached));
    EXPECT_EQ(cached, 42);
}

TEST_F(ConversionTest, CharsAreSingleCharacters) {
    QKExecutionContext context;
    char c = 'z';
    Held<QKString> one(Str("a")), two(Str("ab")), empty(Str(""));
    ASSERT_TRUE(context.convertToChar(one.get(), c));
    EXPECT_EQ(c, 'a');
    EXPECT_FALSE(context.convertToChar(two.get(), c));
    EXPECT_FALSE(context.convertToChar(empty.get(), c));
    EXPECT_EQ(c, 'a');
    Held<QKString> unicode(MakeString(u"\u4e00"));
    ASSERT_TRUE(context.convertToChar(unicode.get(), c));
    EXPECT_EQ(c, '?');
}

TEST_F(ConversionTest, ArraysFromEmptyValuesAndArrays) {
    QKExecutionContext context;
    Held<QKArray> array;
    ASSERT_TRUE(QKArrayCreateMutable(array.out()));
    Held<QKString> x(Str("x"));
    ASSERT_TRUE(QKArrayStoreValueAtIndex(array.get(), 1, x.get()));
    QKArrayRef out = nullptr;
    ASSERT_TRUE(context.convertToArray(array.get(), true, out));
    EXPECT_EQ(out, array.get());
    QKValueRelease(out);
    for (QKValueRef empty : {kQKNull, QKValueRef(kQKEmptyString), QKValueRef(kQKEmptyData)}) {
        ASSERT_TRUE(context.convertToArray(empty, true, out));
        EXPECT_EQ(out, kQKEmptyArray);
        QKValueRelease(out);
    }
    EXPECT_FALSE(context.convertToArray(x.get(), true, out));
    ASSERT_TRUE(context.convertToArray(x.get(), false, out));
    EXPECT_EQ(out, kQKEmptyArray);
    QKValueRelease(out);
}

TEST_F(ConversionTest, DataAndNamesThroughTheStringForm) {
    QKExecutionContext context;
    Held<QKNumber> n(Real(1.5));
    Held<QKData> data;
    ASSERT_TRUE(context.convertToData(n.get(), data.out()));
    EXPECT_EQ(QKDataGetByteCount(data.get()), 3u);
    EXPECT_EQ(std::memcmp(QKDataGetBytePtr(data.get()), "1.5", 3), 0);
    Held<QKName> name;
    ASSERT_TRUE(context.convertToName(kQKTrue, name.out()));
    EXPECT_EQ(Native(QKNameGetString(name.get())), "true");
    Held<QKString> copy;
    ASSERT_TRUE(context.convertToStringCopy(n.get(), copy.out()));
    EXPECT_TRUE(QKStringIsMutable(copy.get()));
    EXPECT_EQ(Native(copy.get()), "1.5");
}

// ---------------------------------------------------------------------------------------
// Exec values.

TEST_F(ConversionTest, ExecValueToEveryKindFromText) {
    QKExecutionContext context;
    struct Case {
        const char *text;
        uint32_t kind;
        bool ok;
        double number; // numeric kinds
    } cases[] = {
        {"7", kQKExecValueKindUnsignedInteger, true, 7}, {"-1", kQKExecValueKindUnsignedInteger, true, 0},
        {"-1", kQKExecValueKindInteger, true, -1},      {"2.5", kQKExecValueKindInteger, true, 3},
        {"2.5", kQKExecValueKindDouble, true, 2.5},     {"0.1", kQKExecValueKindFloat, true, double(0.1f)},
        {"x", kQKExecValueKindDouble, false, 0},        {"", kQKExecValueKindDouble, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Twice, so that the second conversion reads the number cached by the first and
        // must give the same answer.
        Held<QKString> s(Str(c.text));
        for (int round = 0; round < 2; round++) {
            context.status = kQKExecutionStatusNormal;
            QKExecValue record = kQKExecValueNone;
            record.stringref = QKValueRetain(s.get());
            record.kind = kQKExecValueKindString;
            union {
                uint32_t u;
                int32_t i;
                double d;
                float f;
            } out{};
            EXPECT_EQ(context.convertExecValue(record.kind, &record, c.kind, &out), c.ok);
            EXPECT_EQ(context.status, c.ok ? kQKExecutionStatusNormal : kQKExecutionStatusError);
            if (!c.ok)
                continue;
            double got = c.kind == kQKExecValueKindUnsignedInteger ? double(out.u)
                         : c.kind == kQKExecValueKindInteger       ? double(out.i)
                         : c.kind == kQKExecValueKindDouble        ? out.d
                                                                   : double(out.f);
            EXPECT_EQ(got, c.number);
        }
    }
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(ConversionTest, ExecValueBetweenPlainAndValueKinds) {
    QKExecutionContext context;
    QKExecValue record = kQKExecValueNone;
    QKExecValueSetDouble(record, 0.5);
    QKStringRef text = nullptr;
    ASSERT_TRUE(context.convertExecValue(record.kind, &record, kQKExecValueKindString, &text));
    EXPECT_EQ(Native(text), "0.5");
    QKValueRelease(text);

    record = kQKExecValueNone;
    record.kind = kQKExecValueKindPoint;
    record.point_value = QKPoint{5, 6};
    QKRectangle rect;
    EXPECT_FALSE(context.convertExecValue(record.kind, &record, kQKExecValueKindRectangle, &rect));
    EXPECT_EQ(context.status, kQKExecutionStatusError);

    // The same kind moves the payload; a reference moves without a new one.
    context.status = kQKExecutionStatusNormal;
    Held<QKString> s(Str("moved"));
    int32_t before = s.get()->references;
    QKExecValueSetValue(record, s.get());
    QKValueRef value = nullptr;
    ASSERT_TRUE(context.convertExecValue(record.kind, &record, kQKExecValueKindValue, &value));
    EXPECT_EQ(value, s.get());
    EXPECT_EQ(s.get()->references, before + 1);
    QKValueRelease(value);

    // Kind 0 to text and to number.
    record = kQKExecValueNone;
    ASSERT_TRUE(context.convertExecValue(kQKExecValueKindNone, &record, kQKExecValueKindString, &text));
    EXPECT_EQ(Native(text), "");
    QKValueRelease(text);
    record = kQKExecValueNone;
    double d = -1;
    ASSERT_TRUE(context.convertExecValue(kQKExecValueKindNone, &record, kQKExecValueKindDouble, &d));
    EXPECT_EQ(d, 0);

    // A value converted to a kind is consumed even when the conversion fails.
    Held<QKString> word(Str("word"));
    before = word.get()->references;
    EXPECT_FALSE(context.convertValueToExecKind(QKValueRetain(word.get()), kQKExecValueKindDouble, &d));
    EXPECT_EQ(word.get()->references, before);
    EXPECT_EQ(context.status, kQKExecutionStatusError);
}

TEST_F(ConversionTest, NumberOrArray) {
    QKExecutionContext context;
    Held<QKArray> array;
    ASSERT_TRUE(QKArrayCreateMutable(array.out()));
    struct Case {
        QKExecValue record;
        bool ok;
        uint32_t kind;
        double number;
    };
    Held<QKString> text(Str("4.5")), word(Str("w"));
    QKExecValue none = kQKExecValueNone, integer = kQKExecValueNone, textual = kQKExecValueNone,
                arrayed = kQKExecValueNone, wordy = kQKExecValueNone, boolean = kQKExecValueNone,
                point = kQKExecValueNone;
    integer.kind = kQKExecValueKindInteger;
    integer.int_value = -3;
    QKExecValueSetValue(textual, text.get());
    QKExecValueSetValue(arrayed, array.get());
    QKExecValueSetValue(wordy, word.get());
    QKExecValueSetBool(boolean, true);
    point.kind = kQKExecValueKindPoint;
    Case cases[] = {
        {none, true, kQKExecValueKindDouble, 0},     {integer, true, kQKExecValueKindDouble, -3},
        {textual, true, kQKExecValueKindDouble, 4.5}, {arrayed, true, kQKExecValueKindArray, 0},
        {wordy, false, 0, 0},                         {boolean, false, 0, 0},
        {point, false, 0, 0},
    };
    for (Case &c : cases) {
        context.status = kQKExecutionStatusNormal;
        EXPECT_EQ(context.convertExecValueToNumberOrArray(c.record), c.ok);
        if (c.ok) {
            EXPECT_EQ(c.record.kind, c.kind);
            if (c.kind == kQKExecValueKindDouble) {
                EXPECT_EQ(c.record.double_value, c.number);
            }
        } else {
            EXPECT_EQ(context.status, kQKExecutionStatusError);
        }
        QKExecValueClear(c.record);
    }
}

// ---------------------------------------------------------------------------------------
// Array elements and enumerations.

TEST_F(ConversionTest, ArrayElementsAreFoundCaselesslyUnlessAsked) {
    QKExecutionContext context;
    Held<QKArray> options;
    ASSERT_TRUE(QKArrayCreateMutable(options.out()));
    Held<QKName> key(Name("Width")), other(Name("width")), missing(Name("none"));
    Held<QKString> value(Str("12"));
    ASSERT_TRUE(QKArrayStoreValue(options.get(), true, key.get(), value.get()));

    int32_t i = 0;
    ASSERT_TRUE(context.copyArrayElementAsInteger(options.get(), other.get(), false, i));
    EXPECT_EQ(i, 12);
    EXPECT_FALSE(context.copyArrayElementAsInteger(options.get(), other.get(), true, i));
    ASSERT_TRUE(context.copyArrayElementAsInteger(options.get(), key.get(), true, i));
    double real = 0;
    ASSERT_TRUE(context.copyArrayElementAsReal(options.get(), key.get(), false, real));
    EXPECT_EQ(real, 12);
    EXPECT_FALSE(context.copyArrayElementAsReal(options.get(), missing.get(), false, real));

    bool flag = true;
    ASSERT_TRUE(context.copyOptionalArrayElementAsBoolean(options.get(), missing.get(), false, flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(context.copyOptionalArrayElementAsBoolean(options.get(), key.get(), false, flag));
    Held<QKString> s;
    ASSERT_TRUE(context.copyOptionalArrayElementAsString(options.get(), missing.get(), false, s.out()));
    EXPECT_EQ(s.get(), kQKEmptyString);
    Held<QKArray> a;
    ASSERT_TRUE(context.copyOptionalArrayElementAsArray(options.get(), missing.get(), false, a.out()));
    EXPECT_EQ(a.get(), kQKEmptyArray);
}

TEST_F(ConversionTest, StringListElementsSplitAtLineFeeds) {
    QKExecutionContext context;
    Held<QKArray> options;
    ASSERT_TRUE(QKArrayCreateMutable(options.out()));
    Held<QKName> key(Name("lines"));
    Held<QKString> text(Str("one\ntwo\n\nfour"));
    ASSERT_TRUE(QKArrayStoreValue(options.get(), false, key.get(), text.get()));
    Held<QKArray> lines;
    ASSERT_TRUE(context.copyArrayElementAsStringList(options.get(), key.get(), false, lines.out()));
    ASSERT_EQ(QKArrayGetCount(lines.get()), 4u);
    QKValueRef element;
    ASSERT_TRUE(QKArrayFetchValueAtIndex(lines.get(), 4, element));
    EXPECT_EQ(AsText(context, element), "four");
    ASSERT_TRUE(QKArrayFetchValueAtIndex(lines.get(), 3, element));
    EXPECT_EQ(AsText(context, element), "");
}

const QKExecEnumTypeElement kAlignElements[] = {
    {"left", 0, false}, {"center", 1, false}, {"centre", 1, true}, {"right", 2, false}};
const QKExecEnumTypeInfo kAlign = {"Test.Align", 4, kAlignElements};

TEST_F(ConversionTest, EnumerationNamesIgnoreCaseAndSkipExcludedOnes) {
    QKExecutionContext context;
    context.line = 5;
    context.column = 9;
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
    } cases[] = {{"RIGHT", true, 2}, {"center", true, 1}, {"centre", false, 0}, {"middle", false, 0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(QKexecutionerrors->clear());
        context.status = kQKExecutionStatusNormal;
        Held<QKString> s(Str(c.text));
        QKExecValue record = kQKExecValueNone;
        QKExecValueSetValue(record, s.get());
        int32_t value = -1;
        EXPECT_EQ(context.parseEnum(kAlign, record, value), c.ok) << c.text;
        QKExecValueClear(record);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(ExecErrors(), "");
        } else {
            EXPECT_EQ(context.status, kQKExecutionStatusError);
            EXPECT_EQ(ExecErrors(), "855,5,9");
        }
    }

    // Through an array element: a missing key fails without an error.
    Held<QKArray> options;
    ASSERT_TRUE(QKArrayCreateMutable(options.out()));
    Held<QKName> key(Name("align")), missing(Name("other"));
    Held<QKString> right(Str("Right"));
    ASSERT_TRUE(QKArrayStoreValue(options.get(), false, key.get(), right.get()));
    ASSERT_TRUE(QKexecutionerrors->clear());
    int32_t value = -1;
    ASSERT_TRUE(context.copyArrayElementAsEnum(options.get(), key.get(), false, kAlign, value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(context.copyArrayElementAsEnum(options.get(), missing.get(), false, kAlign, value));
    EXPECT_EQ(ExecErrors(), "");
}

} // namespace
