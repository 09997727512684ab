// Property fetch and store by value type, over a small test class of properties: one record
// per value type, whose accessors read and write a plain store of their own. Range, list and
// enumeration errors; optional, mixed and list forms; the faults of the engine's own table.
#include "property_test_support.h"

#include <cstring>
#include <string>

namespace {

// The test class's storage: what setters received and getters give.
struct Store {
    int32_t integer = 7;
    uint32_t unsigned_integer = 9;
    bool has_optional = true;
    uint32_t optional_value = 5;
    bool setter_called = false;
    bool setter_got_null = false;
    bool mixed = false;
    int32_t four[4] = {1, 2, 3, 4};
    uint32_t mask = 0;
    int32_t enumeration = 0;
    std::string text;          // string setters, and joined lists
    QKStringRef string = nullptr; // a string getter's answer (null: not set)
    uint32_t count = 0;
    int32_t ints[8] = {};
    double reals[8] = {};
};
Store g;

void GetInt(QKExecutionContext &, void *, int32_t &r) { r = g.integer; }
void SetInt(QKExecutionContext &, void *, int32_t v) { g.integer = v, g.setter_called = true; }
void GetUnsigned(QKExecutionContext &, void *, uint32_t &r) { r = g.unsigned_integer; }
void SetUnsigned(QKExecutionContext &, void *, uint32_t v) { g.unsigned_integer = v, g.setter_called = true; }
void GetOptional(QKExecutionContext &, void *, uint32_t *&r) {
    if (g.has_optional)
        *r = g.optional_value;
    else
        r = nullptr;
}
void SetOptional(QKExecutionContext &, void *, uint32_t *v) {
    g.setter_called = true;
    g.setter_got_null = v == nullptr;
    if (v != nullptr)
        g.optional_value = *v;
}
void GetMixedInt(QKExecutionContext &, void *, bool &mixed, int32_t &r) {
    mixed = g.mixed;
    r = g.integer;
}
void GetString(QKExecutionContext &, void *, QKStringRef &r) { r = g.string != nullptr ? QKValueRetain(g.string) : nullptr; }
void SetString(QKExecutionContext &, void *, QKStringRef v) { g.text = Native(v), g.setter_called = true; }
void GetFour(QKExecutionContext &, void *, int32_t *r) { std::memcpy(r, g.four, sizeof g.four); }
void SetFour(QKExecutionContext &, void *, int32_t *v) { std::memcpy(g.four, v, sizeof g.four), g.setter_called = true; }
void GetMask(QKExecutionContext &, void *, uint32_t &r) { r = g.mask; }
void SetMask(QKExecutionContext &, void *, uint32_t v) { g.mask = v, g.setter_called = true; }
void GetEnum(QKExecutionContext &, void *, int32_t &r) { r = g.enumeration; }
void SetEnum(QKExecutionContext &, void *, int32_t v) { g.enumeration = v, g.setter_called = true; }
void GetIntList(QKExecutionContext &, void *, uint32_t &count, int32_t *&items) {
    count = g.count;
    ASSERT_TRUE(QKMemoryNewArray(count + 1, sizeof(int32_t), items));
    std::memcpy(items, g.ints, count * sizeof(int32_t));
}
void SetIntList(QKExecutionContext &, void *, uint32_t count, int32_t *items) {
    g.count = count, g.setter_called = true;
    std::memcpy(g.ints, items, count * sizeof(int32_t));
}
void GetRealList(QKExecutionContext &, void *, uint32_t &count, double *&items) {
    count = g.count;
    ASSERT_TRUE(QKMemoryNewArray(count + 1, sizeof(double), items));
    std::memcpy(items, g.reals, count * sizeof(double));
}
void SetStringList(QKExecutionContext &, void *, uint32_t count, QKStringRef *items) {
    g.count = count, g.setter_called = true;
    g.text.clear();
    for (uint32_t i = 0; i < count; i++)
        g.text += "[" + Native(items[i]) + "]";
}
void GetFailing(QKExecutionContext &ctx, void *, int32_t &r) {
    r = 1;
    ctx.legacyThrow(999);
}

template <typename F> QKPropertyAccessor A(F *f) {
    return reinterpret_cast<QKPropertyAccessor>(f);
}

const QKExecEnumTypeElement kColours[] = {{"red", 1, false}, {"Green", 2, false}, {"hidden", 3, true}};
const QKExecEnumTypeInfo kColourInfo = {"Test.Colour", 3, kColours};
const QKExecSetTypeElement kFlags[] = {{"bold", 0}, {"italic", 1}, {"Under", 2}};
const QKExecSetTypeInfo kFlagInfo = {"Test.Flags", 3, kFlags};

QKPropertyInfo Record(uint32_t type, QKPropertyAccessor getter, QKPropertyAccessor setter, const void *info = nullptr) {
    return QKPropertyInfo{1, false, type, info, getter, setter, false, false, 0};
}

class PropertyFetch : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        QKValueRelease(g.string);
        g = Store();
    }
    void TearDown() override {
        QKValueRelease(g.string);
        g.string = nullptr;
    }
    std::string fetch(const QKPropertyInfo &info) { return FetchText(ctx, info); }
    QKExecValueKind fetchKind(const QKPropertyInfo &info) {
        QKExecValue v = kQKExecValueNone;
        EXPECT_TRUE(QKExecFetchProperty(ctx, info, nullptr, v));
        QKExecValueKind kind = v.kind;
        QKExecValueClear(v);
        return kind;
    }
    bool store(const QKPropertyInfo &info, const char *text, bool as_value = false) {
        return StoreText(ctx, info, text, as_value);
    }
    QKExecutionContext ctx;
};

TEST_F(PropertyFetch, RangeErrorsRecord453AndLeaveThePropertyAlone) {
    struct Case {
        uint32_t type;
        const char *text;
        bool accepted;
    } cases[] = {
        {2, "40000", false}, {2, "-32768", true}, {2, "32767", true}, {2, "-32769", false}, {2, "abc", false},
        {5, "65535", true},  {5, "65536", false}, {5, "nope", false}, {27, "70000", false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(QKexecutionerrors->clear());
        g = Store();
        QKPropertyInfo info = c.type == 2 ? Record(2, A(GetInt), A(SetInt))
                              : c.type == 5 ? Record(5, A(GetUnsigned), A(SetUnsigned))
                                            : Record(c.type, A(GetOptional), A(SetOptional));
        EXPECT_EQ(store(info, c.text), c.accepted) << c.type << " " << c.text;
        EXPECT_EQ(g.setter_called, c.accepted) << c.type << " " << c.text;
        EXPECT_EQ(ExecErrors(), c.accepted ? "" : "453,0,0") << c.type << " " << c.text;
        if (!c.accepted) {
            EXPECT_EQ(ctx.status, kQKExecutionStatusError);
        }
    }
}

TEST_F(PropertyFetch, AnOptionalUnsigned8BitPropertyTakes255ButNot256) {
    QKPropertyInfo info = Record(25, A(GetOptional), A(SetOptional));
    EXPECT_TRUE(store(info, "255"));
    EXPECT_EQ(g.optional_value, 255u);
    g.setter_called = false;
    EXPECT_FALSE(store(info, "256"));
    EXPECT_FALSE(g.setter_called);
    EXPECT_EQ(g.optional_value, 255u);
    EXPECT_EQ(ExecErrors(), "453,0,0");
}

TEST_F(PropertyFetch, AnEmptyValuePassesNullAndZeroPassesAPointerToZero) {
    QKPropertyInfo info = Record(28, A(GetOptional), A(SetOptional));
    EXPECT_TRUE(store(info, "", true));
    EXPECT_TRUE(g.setter_got_null);
    EXPECT_TRUE(store(info, "0", true));
    EXPECT_FALSE(g.setter_got_null);
    EXPECT_EQ(g.optional_value, 0u);
}

// Empty is "no value" in whatever record it comes: an empty string record does not store 0
// for an optional number (nor fail as a colour or a rectangle would); a text that is not
// empty still converts.
TEST_F(PropertyFetch, AnEmptyStringRecordPassesNullToEveryOptionalForm) {
    for (uint32_t type : {24u, 25u, 26u, 27u, 28u, 30u, 31u, 32u}) {
        g = Store();
        g.setter_got_null = false;
        QKPropertyInfo info = Record(type, A(GetOptional), A(SetOptional));
        EXPECT_TRUE(store(info, "")) << type;
        EXPECT_TRUE(g.setter_called) << type;
        EXPECT_TRUE(g.setter_got_null) << type;
        EXPECT_EQ(ExecErrors(), "") << type;
    }
    QKPropertyInfo info = Record(28, A(GetOptional), A(SetOptional));
    EXPECT_TRUE(store(info, "12"));
    EXPECT_FALSE(g.setter_got_null);
    EXPECT_EQ(g.optional_value, 12u);
}

TEST_F(PropertyFetch, AnUnsetOptionalReadsEmptyAndASetOneItsNumber) {
    QKPropertyInfo info = Record(28, A(GetOptional), A(SetOptional));
    EXPECT_EQ(fetch(info), "5");
    EXPECT_EQ(fetchKind(info), kQKExecValueKindUnsignedInteger);
    g.has_optional = false;
    EXPECT_EQ(fetch(info), "");
    EXPECT_EQ(fetchKind(info), kQKExecValueKindString);
}

TEST_F(PropertyFetch, ANullStringReadsAsTheEmptyString) {
    QKPropertyInfo info = Record(11, A(GetString), A(SetString));
    EXPECT_EQ(fetchKind(info), kQKExecValueKindString);
    EXPECT_EQ(fetch(info), "");
    g.string = Str("text");
    EXPECT_EQ(fetch(info), "text");
}

TEST_F(PropertyFetch, DifferingRunsReadMixed) {
    QKPropertyInfo info = Record(44, A(GetMixedInt), A(SetInt));
    EXPECT_EQ(fetch(info), "7");
    g.mixed = true;
    EXPECT_EQ(fetch(info), "mixed");
    EXPECT_TRUE(store(info, "12")) << "the setter is the plain one";
    EXPECT_EQ(g.integer, 12);
}

TEST_F(PropertyFetch, AFailingGetterLeavesTheOutRecordAsItWas) {
    QKPropertyInfo info = Record(3, A(GetFailing), A(SetInt));
    QKExecValue v = kQKExecValueNone;
    QKExecValueSetBool(v, true);
    EXPECT_FALSE(QKExecFetchProperty(ctx, info, nullptr, v));
    EXPECT_EQ(v.kind, kQKExecValueKindBool);
    EXPECT_EQ(ExecErrors(), "999,0,0");
}

TEST_F(PropertyFetch, PairsAndQuadruplesParseOrFailWithTheirOwnErrors) {
    QKPropertyInfo pair = Record(16, A(GetFour), A(SetFour));
    QKPropertyInfo four16 = Record(17, A(GetFour), A(SetFour));
    QKPropertyInfo four32 = Record(19, A(GetFour), A(SetFour));
    EXPECT_EQ(fetch(pair), "1,2");
    EXPECT_EQ(fetch(four16), "1,2,3,4");
    EXPECT_TRUE(store(four32, "100000,2,3,-4"));
    EXPECT_EQ(g.four[0], 100000);
    EXPECT_EQ(g.four[3], -4);
    EXPECT_FALSE(store(pair, "1,x"));
    EXPECT_FALSE(store(four16, "1,2,3"));
    EXPECT_FALSE(store(four32, "1,2,3,4,5"));
    EXPECT_EQ(ExecErrors(), "853,0,0\n854,0,0\n854,0,0");
}

TEST_F(PropertyFetch, SetItemsMatchWithCaseAndUnknownItemsAreIgnored) {
    QKPropertyInfo info = Record(21, A(GetMask), A(SetMask), &kFlagInfo);
    EXPECT_TRUE(store(info, "italic,Bold,nothing,Under"));
    EXPECT_EQ(g.mask, 0x6u);
    EXPECT_EQ(fetch(info), "italic,Under");
    EXPECT_TRUE(store(info, ""));
    EXPECT_EQ(g.mask, 0u);
    EXPECT_EQ(fetch(info), "");
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(PropertyFetch, EnumerationNamesIgnoreCaseAndAnExcludedElementIsOnlyShown) {
    QKPropertyInfo info = Record(22, A(GetEnum), A(SetEnum), &kColourInfo);
    EXPECT_TRUE(store(info, "GREEN"));
    EXPECT_EQ(g.enumeration, 2);
    EXPECT_EQ(fetch(info), "Green");
    g.setter_called = false;
    EXPECT_FALSE(store(info, "hidden"));
    EXPECT_FALSE(g.setter_called);
    EXPECT_EQ(ExecErrors(), "855,0,0");
    g.enumeration = 3;
    EXPECT_EQ(fetch(info), "hidden");
    g.enumeration = 42;
    EXPECT_EQ(fetch(info), "") << "no element has the value";
}

TEST_F(PropertyFetch, ListsSplitAtTheirDelimiter) {
    QKPropertyInfo commas = Record(40, A(GetIntList), A(SetIntList));
    EXPECT_TRUE(store(commas, "1,,3,"));
    EXPECT_EQ(g.count, 3u) << "a trailing comma adds nothing, an empty piece is 0";
    EXPECT_EQ(g.ints[1], 0);
    EXPECT_EQ(fetch(commas), "1,0,3");
    EXPECT_FALSE(store(commas, "1,2.5"));
    EXPECT_EQ(ExecErrors(), "453,0,0");

    QKPropertyInfo lines = Record(35, nullptr, A(SetStringList));
    EXPECT_TRUE(store(lines, "a\nb\n"));
    EXPECT_EQ(g.text, "[a][b][]") << "a trailing line feed leaves an empty last element";
    EXPECT_TRUE(store(lines, ""));
    EXPECT_EQ(g.count, 0u);
}

TEST_F(PropertyFetch, RealListsUseSixDecimalsWhateverTheNumberFormat) {
    ctx.numberFormatMaxFraction = 2;
    ctx.numberFormatMinFraction = 0;
    g.count = 2;
    g.reals[0] = 1.5;
    g.reals[1] = -2;
    EXPECT_EQ(fetch(Record(38, A(GetRealList), nullptr)), "1.500000\n-2.000000");
}

TEST_F(PropertyFetch, PointListsHaveBreaks) {
    uint32_t count = 0;
    QKPoint *points = nullptr;
    Held<QKString> text(Str("1,2\n\n3,4"));
    ASSERT_TRUE(QKParsePointList(text.get(), '\n', count, points));
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(points[1].x, -32768);
    QKStringRef back = nullptr;
    ASSERT_TRUE(QKFormatPointList(points, count, '\n', back));
    EXPECT_EQ(Native(back), "1,2\n\n3,4");
    QKValueRelease(back);
    QKMemoryDeleteArray(points);
    Held<QKString> bad(Str("1,2\nx"));
    EXPECT_FALSE(QKParsePointList(bad.get(), '\n', count, points));
}

TEST_F(PropertyFetch, UnusedCodesAndMissingSettersAreTheEnginesFault) {
    for (uint32_t type : {6u, 7u, 18u, 37u, 41u, 63u}) {
        ctx.status = kQKExecutionStatusNormal;
        QKPropertyInfo info = Record(type, A(GetInt), A(SetInt));
        QKExecValue v = kQKExecValueNone;
        EXPECT_FALSE(QKExecFetchProperty(ctx, info, nullptr, v)) << type;
        EXPECT_EQ(ctx.status, kQKExecutionStatusError);
        EXPECT_FALSE(store(info, "1")) << type;
    }
    EXPECT_FALSE(store(Record(4, A(GetUnsigned), A(SetUnsigned)), "1")) << "8-bit unsigned is never stored";
    EXPECT_FALSE(store(Record(3, A(GetInt), nullptr), "1")) << "read-only";
    EXPECT_EQ(g.integer, 7);
    EXPECT_EQ(g.unsigned_integer, 9u);
    EXPECT_EQ(ExecErrors(), "");
}


} // namespace
