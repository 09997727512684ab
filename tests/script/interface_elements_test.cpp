// The shared-word element lists through the typed fetch and store, as the class tables will
// use them: a record over a plain value whose type info is the list.
#include "property_test_support.h"

#include "exec/server.h"
#include "script/interface_elements.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// These globals play the part of an object's field: the accessors below ignore their object
// pointer and read or write here. g_set records that a setter ran, which the value alone cannot
// show when a store writes what was already there.
int32_t g_value = 0;
uint32_t g_mask = 0;
bool g_set = false;

void GetValue(QKExecutionContext &, void *, int32_t &r) { r = g_value; }
void SetValue(QKExecutionContext &, void *, int32_t v) { g_value = v, g_set = true; }
void GetMask(QKExecutionContext &, void *, uint32_t &r) { r = g_mask; }
void SetMask(QKExecutionContext &, void *, uint32_t v) { g_mask = v, g_set = true; }

// Erases the accessor's signature so that it fits the record. The compiler no longer checks the
// match, so the property type in a record has to agree with its accessors: int32_t values for an
// enumeration, uint32_t masks for a set.
template <typename F> QKPropertyAccessor A(F *f) {
    return reinterpret_cast<QKPropertyAccessor>(f);
}

QKPropertyInfo EnumRecord(const QKExecEnumTypeInfo &info) {
    return QKPropertyInfo{1, false, kQKPropertyTypeEnum, &info, A(GetValue), A(SetValue), false, false, 0};
}
QKPropertyInfo SetRecord(const QKExecSetTypeInfo &info) {
    return QKPropertyInfo{1, false, kQKPropertyTypeSet, &info, A(GetMask), A(SetMask), false, false, 0};
}

class InterfaceElements : public ExecTest {
protected:
    // Puts the value straight into the global, past the setter, so values whose names are refused
    // as input can be read too.
    std::string read(const QKExecEnumTypeInfo &info, int32_t value) {
        g_value = value;
        return FetchText(ctx, EnumRecord(info));
    }
    // The stored value, or -1 when the store fails.
    int32_t store(const QKExecEnumTypeInfo &info, const char *text) {
        g_value = -1;
        g_set = false;
        bool ok = StoreText(ctx, EnumRecord(info), text);
        // The setter must run exactly when the store succeeds; a refused name may not reach it.
        // The flag is cleared before each store, so an earlier call cannot count.
        EXPECT_EQ(ok, g_set) << text;
        return ok ? g_value : -1;
    }
    QKExecutionContext ctx;
};

// The order matters: the counts in EveryAcceptedNameRoundTrips are matched to these lists by
// position, so a list added or moved here needs the same change there.
const QKExecEnumTypeInfo *const kEnumerations[] = {
    &kQKInterfaceTextAlignTypeInfo,   &kQKInterfaceEncodingTypeInfo,     &kQKInterfaceStackStyleTypeInfo,
    &kQKInterfaceFieldStyleTypeInfo,  &kQKInterfaceScrollbarStyleTypeInfo, &kQKInterfaceGraphicStyleTypeInfo,
    &kQKInterfaceButtonStyleTypeInfo, &kQKInterfaceButtonMenuModeTypeInfo,
    &kQKInterfaceScrollbarOrientationTypeInfo,
};

// Several names may share a value, and reading gives just one of them. Stack style 4 reads as
// "palette", although the next test shows that "Shadow" stores 4 as well; likewise 5 reads as
// "modal" but is also set by "movable".
TEST_F(InterfaceElements, ValuesReadAsTheFirstElementThatHasThem) {
    struct Case {
        const QKExecEnumTypeInfo &info;
        int32_t value;
        const char *name;
    } cases[] = {
        {kQKInterfaceStackStyleTypeInfo, 4, "palette"},   {kQKInterfaceStackStyleTypeInfo, 5, "modal"},
        {kQKInterfaceStackStyleTypeInfo, 13, "drawer"},   {kQKInterfaceStackStyleTypeInfo, 1, "toplevel"},
        {kQKInterfaceTextAlignTypeInfo, 0, "left"},       {kQKInterfaceTextAlignTypeInfo, 1536, "justify"},
        {kQKInterfaceButtonMenuModeTypeInfo, 0, ""},      {kQKInterfaceButtonMenuModeTypeInfo, 11, "combobox"},
        {kQKInterfaceButtonStyleTypeInfo, 0, "standard"}, {kQKInterfaceButtonStyleTypeInfo, 11, "opaque"},
        {kQKInterfaceEncodingTypeInfo, 1, "unicode"},     {kQKInterfaceFieldStyleTypeInfo, 3, "shadow"},
        {kQKInterfaceGraphicStyleTypeInfo, 8, "arc"},     {kQKInterfaceScrollbarStyleTypeInfo, 2, "progress"},
        {kQKInterfaceScrollbarOrientationTypeInfo, 0, "vertical"}, {kQKInterfaceScrollbarOrientationTypeInfo, 1, "horizontal"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read(c.info, c.value), c.name) << c.info.name << " " << c.value;
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(InterfaceElements, NamesSetTheirValuesCaselesslyAndFlaggedNamesAreRefused) {
    struct Case {
        const QKExecEnumTypeInfo &info;
        const char *name;
        int32_t value; // -1: refused with 855
    } cases[] = {
        {kQKInterfaceStackStyleTypeInfo, "Shadow", 4},    {kQKInterfaceStackStyleTypeInfo, "movable", 5},
        {kQKInterfaceStackStyleTypeInfo, "drawer", -1},   {kQKInterfaceStackStyleTypeInfo, "floating", -1},
        {kQKInterfaceTextAlignTypeInfo, "", 0},           {kQKInterfaceTextAlignTypeInfo, "CENTER", 512},
        {kQKInterfaceEncodingTypeInfo, "native", -1},     {kQKInterfaceEncodingTypeInfo, "unicode", -1},
        {kQKInterfaceEncodingTypeInfo, "mixed", -1},      {kQKServerErrorModeTypeInfo, "debugger", -1},
        {kQKServerErrorModeTypeInfo, "inline", 2},        {kQKInterfaceButtonMenuModeTypeInfo, "", 0},
        {kQKInterfaceButtonStyleTypeInfo, "radioButton", 4}, {kQKInterfaceFieldStyleTypeInfo, "rectangle", 1},
        {kQKInterfaceGraphicStyleTypeInfo, "rectangle", 0},  {kQKInterfaceButtonStyleTypeInfo, "rectangle", 7},
    };
    std::string expected;
    for (const Case &c : cases) {
        EXPECT_EQ(store(c.info, c.name), c.value) << c.info.name << " \"" << c.name << "\"";
        // Errors pile up over the loop, as nothing clears them between cases. Each refused name
        // adds one "855,0,0" line, with a newline before all but the first, so the six cases with
        // -1 give six lines.
        if (c.value == -1)
            expected += std::string(expected.empty() ? "" : "\n") + "855,0,0";
    }
    EXPECT_EQ(ExecErrors(), expected);
}

// Each list as a whole: its element count, and every name that is accepted sets the value
// that reads back as the first element with it.
TEST_F(InterfaceElements, EveryAcceptedNameRoundTrips) {
    // Element counts in the order of kEnumerations: the third, 10, belongs to the stack styles and
    // the last, 2, to the scrollbar orientations.
    const uint32_t counts[] = {5, 3, 10, 5, 3, 9, 12, 7, 2};
    for (size_t k = 0; k < sizeof kEnumerations / sizeof kEnumerations[0]; k++) {
        const QKExecEnumTypeInfo &info = *kEnumerations[k];
        EXPECT_EQ(info.count, counts[k]) << info.name;
        // 10 is the length of "Interface.", so only the prefix of the type name is compared.
        EXPECT_EQ(std::strncmp(info.name, "Interface.", 10), 0) << info.name;
        for (uint32_t i = 0; i < info.count; i++) {
            const QKExecEnumTypeElement &e = info.elements[i];
            // Input is refused for every element of the encoding list, recognised by the address
            // of its element array, and for the name "drawer" in whichever list it stands. All
            // other elements must be accepted.
            EXPECT_EQ(e.input_excluded, info.elements == kQKInterfaceEncodingTypeInfo.elements ||
                                            std::strcmp(e.name, "drawer") == 0)
                << info.name << " " << e.name;
            // Storing a refused name would raise an error and break the check for an empty error
            // list at the end.
            if (e.input_excluded)
                continue;
            EXPECT_EQ(store(info, e.name), e.value) << info.name << " " << e.name;
            uint32_t first = 0;
            // The search needs no bound, because element i has the value itself and stops it at
            // the latest.
            while (info.elements[first].value != e.value)
                first++;
            EXPECT_EQ(read(info, e.value), info.elements[first].name) << info.name << " " << e.name;
        }
    }
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(InterfaceElements, AcceleratorModifiersAreBitsOfASet) {
    const QKPropertyInfo record = SetRecord(kQKInterfaceAcceleratorModifiersTypeInfo);
    EXPECT_EQ(kQKInterfaceAcceleratorModifiersTypeInfo.count, 5u);
    struct Case {
        const char *text;
        // The masks fix single bits: "command,option" and "option,shift,nonsense" share 0x20,
        // which is option, leaving 0x10 for command and 0x01 for shift. The unknown word adds no
        // bit, raises no error and does not fail the store.
        uint32_t mask;
    } cases[] = {
        {"command,option", 0x30}, {"shift,control,alt", 0x07}, {"option,shift,nonsense", 0x21}, {"", 0},
    };
    for (const Case &c : cases) {
        // Starting from set bits shows that a store replaces the mask instead of adding to it; the
        // empty text has to bring it down to 0.
        g_mask = 0xFFFF;
        EXPECT_TRUE(StoreText(ctx, record, c.text)) << c.text;
        EXPECT_EQ(g_mask, c.mask) << c.text;
    }
    // 0x37 is 0x07 + 0x10 + 0x20, all five modifiers. They are listed in the order of the elements
    // and not of the bits: command, 0x10, comes before alt, which lies within 0x07.
    g_mask = 0x37;
    EXPECT_EQ(FetchText(ctx, record), "shift,control,command,alt,option") << "list order";
    EXPECT_EQ(ExecErrors(), "");
}

} // namespace
