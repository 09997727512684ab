// Property tables and generic property access: the search of a table chain, the object's
// getProperty and setProperty over it, the member adapters and the typed wrappers.
#include "object_test_support.h"

#include "objects/object_property_adapters.h"
#include "objects/object_property_types.h"
#include "script/error_list.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "vocabulary/class_property_tables.h"

#include <algorithm>
#include <iterator>

namespace {

// Makes a record for lookups only: it has no getter or setter, and just the fields that the search
// compares vary. Row(2, true, true, false, 0) is the effective form of property 2, not indexed,
// for chunk kind 0.
QKPropertyInfo Row(uint32_t id, bool effective, bool has_effective, bool is_array, uint32_t chunk) {
    QKPropertyInfo r = QKObjectRow(id, kQKPropertyTypeUInt32, nullptr, nullptr, nullptr);
    r.effective = effective;
    r.has_effective = has_effective;
    r.is_array = is_array;
    r.chunk_kind = chunk;
    return r;
}

// The first-match walk that the search must answer, written out the long way.
const QKPropertyInfo *Walk(const QKPropertyTable *table, uint32_t chunk, uint32_t id, bool effective, bool is_array) {
    // A parent is looked at only after all records of the table before it have failed, which is
    // what lets a child hide its parent's rows. A null table falls straight through to the null
    // answer.
    for (; table != nullptr; table = table->parent)
        for (uint32_t i = 0; i < table->count; i++) {
            const QKPropertyInfo &r = table->records[i];
            // A record without an effective form fits both requests; one of a pair fits only the
            // request for its own form.
            bool form = !r.has_effective || r.effective == effective;
            if (r.property == id && form && r.is_array == is_array && r.chunk_kind == chunk)
                return &r;
        }
    return nullptr;
}

TEST(PropertyTableFind, AnswersTheFirstMatchOfTheTableThenOfItsParent) {
    // Static, as every table is: the search keeps an index per table for the run.
    static const QKPropertyInfo base_rows[] = {
        Row(1, false, false, false, 0), Row(2, false, true, false, 0), Row(2, true, true, false, 0),
        Row(3, false, false, true, 0),  Row(3, false, false, false, 1), Row(4, false, false, false, 0),
    };
    static const QKPropertyTable base = {nullptr, uint32_t(std::size(base_rows)), base_rows};
    static const QKPropertyInfo child_rows[] = {Row(4, false, false, false, 0), Row(4, false, false, false, 0),
                                         Row(2, true, true, false, 0)};
    // The count comes from the array itself, so adding a row cannot leave the table short. The
    // parent link to base is what the fallback checks below depend on.
    static const QKPropertyTable child = {&base, uint32_t(std::size(child_rows)), child_rows};

    // The child's first record for 4 hides its second and the base's.
    EXPECT_EQ(QKPropertyTableFind(&child, 0, 4, false, false), &child_rows[0]);
    // A property without an effective form answers either form.
    EXPECT_EQ(QKPropertyTableFind(&child, 0, 1, true, false), &base_rows[0]);
    // The child lists only the effective form of 2: the plain one comes from the base.
    EXPECT_EQ(QKPropertyTableFind(&child, 0, 2, true, false), &child_rows[2]);
    // Both child rows for 4 and the effective row for 2 are passed over, and the search goes on
    // into the base.
    EXPECT_EQ(QKPropertyTableFind(&child, 0, 2, false, false), &base_rows[1]);
    // The indexed form and the chunk kind are compared.
    EXPECT_EQ(QKPropertyTableFind(&child, 0, 3, false, true), &base_rows[3]);
    // Property 3 has an indexed row for chunk kind 0 and a plain one for chunk kind 1. Asking for
    // plain with kind 0 matches half of each and so finds neither.
    EXPECT_EQ(QKPropertyTableFind(&child, 0, 3, false, false), nullptr);
    EXPECT_EQ(QKPropertyTableFind(&child, 1, 3, false, false), &base_rows[4]);
    EXPECT_EQ(QKPropertyTableFind(&child, 2, 3, false, false), nullptr);
    EXPECT_EQ(QKPropertyTableFind(&child, 0, 9, false, false), nullptr);
    EXPECT_EQ(QKPropertyTableFind(nullptr, 0, 1, false, false), nullptr);
    // Asked in turn, each table answers from its own index.
    EXPECT_EQ(QKPropertyTableFind(&base, 0, 4, false, false), &base_rows[5]);
    EXPECT_EQ(QKPropertyTableFind(&child, 0, 4, false, false), &child_rows[0]);
    // The child was asked just before and has its own effective row for 2; the base must still
    // answer with its own record.
    EXPECT_EQ(QKPropertyTableFind(&base, 0, 2, true, false), &base_rows[2]);
}

// Every id, form, index flag and chunk kind of the object table answers what the walk does.
TEST(PropertyTableFind, TheObjectTableAnswersTheFirstMatchForEveryKey) {
    const QKPropertyTable *table = &kQKObjectPropertyTable;
    for (uint32_t i = 0; i < table->count; i++) {
        uint32_t id = table->records[i].property;
        // The table's rows all have chunk kind 0, as the next test checks, so kinds 1 and 2 cover
        // the keys for which both searches must answer null.
        for (uint32_t chunk = 0; chunk <= 2; chunk++)
            for (int form = 0; form < 4; form++) {
                // Bit 0 of form is the effective flag and bit 1 the index flag, so 0 to 3 cover
                // the four combinations; form 2, for example, is plain and indexed.
                bool effective = (form & 1) != 0, is_array = (form & 2) != 0;
                // Compares record addresses, not contents, so among rows with the same key the
                // search must pick the very one that comes first.
                EXPECT_EQ(QKPropertyTableFind(table, chunk, id, effective, is_array),
                          Walk(table, chunk, id, effective, is_array))
                    << id << " " << chunk << " " << form;
            }
    }
}

// The object table's own rows keep their order (the colour, text and custom rows, written in
// files of their own, are left out of the comparison), and with those the table holds its
// 145 records.
TEST(ObjectPropertyTable, KeepsItsRowsInTheirOrderWithDescriptors) {
    // An id appears once for each row that carries it, so repeats such as 271, 271 are part of the
    // expected order and must not be merged. The list covers 68 of the 145 records.
    const uint32_t order[] = {
        219, 220, 221, 222, 215, 216, 217, 218, 223, 453, 316, 615, 224, 258, 225, 456, 273, 284, 150, 151,
        261, 281, 264, 265, 266, 271, 271, 270, 270, 260, 259, 274, 455, 354, 355, 356, 357, 362, 362, 290,
        313, 313, 514, 257, 257, 262, 262, 272, 272, 255, 255, 256, 263, 226, 267, 268, 269, 227, 228, 256,
        263, 226, 267, 268, 269, 227, 228, 605};
    const QKPropertyTable *table = &kQKObjectPropertyTable;
    EXPECT_EQ(table->parent, nullptr);
    EXPECT_EQ(table->count, 145u);
    std::vector<uint32_t> own;
    for (uint32_t i = 0; i < table->count; i++) {
        uint32_t id = table->records[i].property;
        EXPECT_EQ(table->records[i].chunk_kind, 0u);
        // Rows are picked by id alone. An added row with a listed id therefore breaks the order
        // check, while one with an unlisted id shows only in the count above.
        if (std::find(std::begin(order), std::end(order), id) != std::end(order))
            own.push_back(id);
    }
    EXPECT_EQ(own, std::vector<uint32_t>(std::begin(order), std::end(order)));
    QKPropertyTableFault fault = {};
    // The fault starts zeroed, so its table name may be null when the message is built; the empty
    // text stands in for it.
    EXPECT_FALSE(QKPropertyTablesFindUndescribed(fault)) << (fault.table != nullptr ? fault.table : "");
}

class Properties : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
    }
    // Reads a property through the object's generic access and turns it into text, whatever its
    // type. "<failed>" means that getProperty refused, "<no value>" that the value read could not
    // be converted. The card id passed is 0, so tests that need another one call getProperty
    // themselves.
    std::string get(QKObject *object, uint32_t id, bool effective = false, QKNameRef key = nullptr) {
        QKExecValue value = kQKExecValueNone;
        if (!object->getProperty(ctx, 0, id, key, effective, value))
            return "<failed>";
        QKValueRef any = nullptr;
        std::string text = QKExecValueToValue(ctx, value.kind, &value, any) ? Text(any) : "<no value>";
        QKValueRelease(any);
        return text;
    }
    // Hands the value over as a string whatever the property's type, so a successful set also
    // exercises the conversion to the type of the record.
    bool set(QKObject *object, uint32_t id, const char *text, bool effective = false) {
        QKExecValue value = kQKExecValueNone;
        value.stringref = Str(text);
        value.kind = kQKExecValueKindString;
        return object->setProperty(ctx, 0, id, nullptr, effective, value);
    }
    // Shared by all calls of a test. An error status stays in it until someone resets it, which is
    // why tests set it back to normal before they go on.
    QKExecutionContext ctx;
};

TEST_F(Properties, AMissingRecordAddsItsCodeWithoutPositionAndLeavesTheStatus) {
    // A position that is not zero, so that the 0,0 after each code below proves that the errors
    // were added without it.
    ctx.line = 4;
    ctx.column = 9;
    EXPECT_EQ(get(button, kQKPropertyTextshift), "<failed>");
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_FALSE(set(button, 221, "x")) << "the abbreviated id has no setter";
    EXPECT_FALSE(set(button, kQKPropertyVis, "true", true)) << "the effective visible has no setter";
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    // One entry for each failed call, in order: 348 for the read that found no record, then 361
    // for each of the two writes without a setter.
    EXPECT_EQ(executionErrors(), "348,0,0\n361,0,0\n361,0,0");
}

TEST_F(Properties, TheLayerOfACardTheStackLacksIs88) {
    QKExecValue value = kQKExecValueNone;
    // No card of the stack has the id 9999. Unlike the missing record in the test above, this
    // failure comes from the getter and leaves an error status.
    EXPECT_FALSE(button->getProperty(ctx, 9999, kQKPropertyLayer, nullptr, false, value));
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    // Only the code is compared; the line and column after it are left open.
    EXPECT_EQ(executionErrors().substr(0, 3), "88,");
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_EQ(get(card, kQKPropertyLayer), "1") << "a card's layer is its place in the stack (the card table)";
}

TEST_F(Properties, ReadsAndWritesThroughTheRecordFound) {
    EXPECT_EQ(get(button, kQKPropertyName), "button \"B\"");
    EXPECT_EQ(get(button, kQKNameFormShortName), "B");
    // The text is left, top, right, bottom, so this rectangle is 50 wide and 25 high.
    EXPECT_TRUE(set(button, kQKPropertyRect, "10,20,60,45"));
    EXPECT_EQ(get(button, kQKPropertyRect), "10,20,60,45");
    // The centre: 10 + 50 / 2 = 35 and 20 + 25 / 2 = 32, the half dropped.
    EXPECT_EQ(get(button, kQKPropertyLoc), "35,32");
    // The effective form of a property without one is the plain record.
    EXPECT_EQ(get(button, kQKPropertyShowborder, true), get(button, kQKPropertyShowborder));
    // An empty index is no index; an index where only plain records exist finds none.
    EXPECT_EQ(get(button, kQKPropertyRect, false, kQKEmptyName), "10,20,60,45");
    // With an index that is not empty the search asks for an indexed record, and the rectangle has
    // only plain ones.
    QKNameRef key = Name("bold");
    EXPECT_EQ(get(button, kQKPropertyRect, false, key), "<failed>");
    QKValueRelease(key);
    // A conversion failure keeps the value.
    EXPECT_FALSE(set(button, kQKPropertyRect, "wide"));
    // The failed conversion set this status; it is cleared so that the read below starts clean.
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_EQ(get(button, kQKPropertyRect), "10,20,60,45");
}

// An object whose extra table lists a record of the class chain and one of its own.
class ExtraObject : public TestObject {
public:
    ExtraObject() : TestObject(kQKObjectTypeButton, "button", "X") {}
    const QKPropertyTable *getExtraPropertyTable() const override { return &s_extra; }
    // Returns true even when it sets the pass status, so a test can see whether that status alone
    // makes the read fail.
    bool getAnswer(QKExecutionContext &ctx, uint32_t &r_value) {
        r_value = 42;
        ctx.status = pass ? kQKExecutionStatusPass : ctx.status;
        return true;
    }
    // Answers with the part id it received, which shows what the per-card adapter passes on.
    bool getCardPart(QKExecutionContext &, uint32_t part, uint32_t &r_value) {
        r_value = part;
        return true;
    }
    // The text is retained because the caller receives a reference of its own, while the name
    // keeps its string.
    bool getIndexed(QKExecutionContext &, QKNameRef index, QKStringRef &r_text) {
        r_text = QKValueRetain(QKNameGetString(index));
        return true;
    }
    // Refuses without touching the status, so an error status after the call must have been set by
    // the code around it.
    bool setRefused(QKExecutionContext &, uint32_t) { return false; }
    // Counts the calls and then does the base's work, so a test can tell that a setter row written
    // for the base class still reaches the override.
    bool setShowBorderProperty(QKExecutionContext &ctx, bool value) override {
        overridden++;
        return QKObject::setShowBorderProperty(ctx, value);
    }
    bool pass = false;
    int overridden = 0;
    static const QKPropertyInfo s_rows[4];
    static const QKPropertyTable s_extra;
};

// The altId row repeats a property of the object table on purpose: this getter would answer 42, so
// any other answer shows that the class chain was searched first. The mode property has two rows,
// one per card and one indexed, told apart by whether an index is given.
const QKPropertyInfo ExtraObject::s_rows[4] = {
    QKObjectRow(kQKPropertyAltid, kQKPropertyTypeUInt32, nullptr, QKObjectGetter<&ExtraObject::getAnswer>(), nullptr),
    QKObjectRow(kQKPropertyTextshift, kQKPropertyTypeUInt32, nullptr, QKObjectGetter<&ExtraObject::getAnswer>(),
                QKObjectSetter<&ExtraObject::setRefused>()),
    QKObjectRow(kQKPropertyMode, kQKPropertyTypeUInt32, nullptr, QKObjectCardGetter<&ExtraObject::getCardPart>(),
                nullptr),
    QKObjectIndexRow(kQKPropertyMode, kQKPropertyTypeString, nullptr, QKObjectIndexGetter<&ExtraObject::getIndexed>(),
                     nullptr),
};
// The count must match the size of s_rows. There is no parent, because the class chain is searched
// separately.
const QKPropertyTable ExtraObject::s_extra = {nullptr, 4, ExtraObject::s_rows};

TEST_F(Properties, TheClassChainHidesTheExtraTableWhichServesTheRest) {
    ExtraObject o;
    // Differs from the 42 of the extra table's getter, so the value read names the table that
    // served it.
    o.setAltId(7);
    EXPECT_EQ(get(&o, kQKPropertyAltid), "7") << "the object table's altId";
    EXPECT_EQ(get(&o, kQKPropertyTextshift), "42");
    o.pass = true;
    EXPECT_EQ(get(&o, kQKPropertyTextshift), "42") << "a getter that passes still succeeds";
    // Drops the pass status before the adapters are checked.
    ctx.status = kQKExecutionStatusNormal;
    // The per-card adapter hands the part id over, the indexed one the index.
    QKExecValue value = kQKExecValueNone;
    // Called directly because get() passes 0 as the card id, which would not show that the id
    // arrives.
    ASSERT_TRUE(o.getProperty(ctx, 1005, kQKPropertyMode, nullptr, false, value));
    EXPECT_EQ(value.uint_value, 1005u);
    QKNameRef key = Name("Bold");
    EXPECT_EQ(get(&o, kQKPropertyMode, false, key), "Bold");
    QKValueRelease(key);
    // A member that answers false without a status ends in error status.
    EXPECT_FALSE(set(&o, kQKPropertyTextshift, "3"));
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
}

TEST_F(Properties, SetterAdaptersCallTheVirtualSlot) {
    ExtraObject o;
    EXPECT_TRUE(set(&o, kQKPropertyShowborder, "false"));
    EXPECT_EQ(o.overridden, 1);
    EXPECT_FALSE(o.getFlag(kQKObjectFlagShowBorder));
    // The typed wrapper has to reach the same override as the string form did, so the count goes
    // from 1 to 2.
    EXPECT_TRUE(o.setBooleanProperty(ctx, 0, kQKPropertyShowborder, false, true));
    EXPECT_EQ(o.overridden, 2);
    EXPECT_TRUE(o.getFlag(kQKObjectFlagShowBorder));
}

// An object whose effective rectangle is 2 pixels larger on every side.
class BorderedObject : public TestObject {
public:
    BorderedObject() : TestObject(kQKObjectTypeObject, "object", "O") {}
    // Grows the plain rectangle by 2 on each side: 2,2,98,98 is 96 wide, and its effective form
    // starts at 0 and is 100 wide.
    QKRectangle getEffectiveRect(bool effective) override {
        QKRectangle r = getRect();
        return effective ? QKRectangle{int16_t(r.x - 2), int16_t(r.y - 2), uint16_t(r.width + 4),
                                       uint16_t(r.height + 4)}
                         : r;
    }
    // Counts the calls that reach the object, so a test can tell a skipped change from one that
    // sets an equal rectangle.
    void setRect(const QKRectangle &rect) override {
        sets++;
        TestObject::setRect(rect);
    }
    int sets = 0;
};

TEST_F(Properties, GeometrySettersEndInOneRectangleChange) {
    BorderedObject o;
    // Setting the effective form has to take the border off again before the plain rectangle is
    // stored.
    EXPECT_TRUE(set(&o, kQKPropertyRect, "0,0,100,100", true));
    EXPECT_EQ(get(&o, kQKPropertyRect), "2,2,98,98") << "the plain rectangle 2 pixels inside";
    EXPECT_EQ(get(&o, kQKPropertyRect, true), "0,0,100,100");
    EXPECT_TRUE(set(&o, kQKPropertyRect, "2,2,98,98"));
    EXPECT_EQ(o.sets, 1) << "an equal rectangle changes nothing";
    // The effective width shrinks from 100 to 51 around its centre, so the left edge moves to (100
    // - 51) / 2 = 24. The plain rectangle is then 47 wide and starts at 26.
    EXPECT_TRUE(set(&o, kQKPropertyWidth, "51", true));
    EXPECT_EQ(get(&o, kQKPropertyWidth, true), "51");
    EXPECT_EQ(get(&o, kQKPropertyLeft, true), "24") << "the centre stays, halves rounded down";
    EXPECT_TRUE(set(&o, kQKPropertyLoc, "10,10"));
    EXPECT_EQ(get(&o, kQKPropertyLoc), "10,10");
    // The plain size is 47 by 96, so a centre of 10,10 gives 10 - 23 = -13 and 10 - 48 = -38.
    EXPECT_EQ(get(&o, kQKPropertyTopleft), "-13,-38");
}

TEST_F(Properties, TypedWrappersConvertOrFail) {
    // A negative value, so the wrapper has to keep the sign both ways.
    EXPECT_TRUE(button->setIntProperty(ctx, 0, kQKPropertyLeft, false, -5));
    int32_t left = 0;
    EXPECT_TRUE(button->getIntProperty(ctx, 0, kQKPropertyLeft, false, left));
    EXPECT_EQ(left, -5);
    QKPoint point = {0, 0};
    EXPECT_TRUE(button->setPointProperty(ctx, 0, kQKPropertyTopleft, false, {3, 4}));
    EXPECT_TRUE(button->getPointProperty(ctx, 0, kQKPropertyTopleft, false, point));
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(point.y, 4);
    QKStringRef text = nullptr;
    EXPECT_TRUE(button->getStringProperty(ctx, 0, kQKNameFormShortName, false, text));
    EXPECT_EQ(Text(text), "B");
    QKValueRelease(text);
    bool flag = true;
    EXPECT_FALSE(button->getBooleanProperty(ctx, 0, kQKNameFormShortName, false, flag)) << "\"B\" is no boolean";
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_FALSE(button->setUIntProperty(ctx, 0, 221, false, 3)) << "read only";
    // The generic setProperty leaves the status normal for this same property; the typed wrapper
    // turns the refusal into an error status.
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
}

} // namespace

namespace {

// The custom types' parse, and their format read back.
TEST_F(Properties, TheLayerShadowAndTriStateTypesParseOrFail) {
    // One text goes through all three parsers. "1.5" is no layer but rounds to the shadow 2,
    // "mixed" is known to the tri-state alone, and "-3" and "0" are raised to layer 1, the lowest.
    struct Case {
        const char *text;
        uint32_t layer;     // 0: 349
        const char *shadow; // the formatted record; null: 352
        const char *state;  // null: 352
    } cases[] = {
        {"top", 32767, nullptr, nullptr},  {"Bottom", 1, nullptr, nullptr}, {"12", 12, "12", nullptr},
        {"1.5", 0, "2", nullptr},          {"true", 0, "true", "true"},     {"FALSE", 0, "false", "false"},
        {"mixed", 0, nullptr, "mixed"},    {"-3", 1, "-3", nullptr}, {"", 0, nullptr, nullptr},
        {"0", 1, "0", nullptr},
        {"deep", 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        QKStringRef text = Str(c.text);
        // Starts at 0, the table's mark for a failure, so a parser that fails must also leave the
        // value alone.
        uint32_t layer = 0;
        ctx.status = kQKExecutionStatusNormal;
        EXPECT_EQ(QKInterfaceLayerParse(ctx, text, layer), c.layer != 0) << c.text;
        EXPECT_EQ(layer, c.layer) << c.text;
        // Starts with values that no row expects, so a parser that reports success without filling
        // the record would show in the formatted text.
        QKInterfaceShadow shadow = {9, 9};
        ctx.status = kQKExecutionStatusNormal;
        bool parsed = QKInterfaceShadowParse(ctx, text, shadow);
        EXPECT_EQ(parsed, c.shadow != nullptr) << c.text;
        if (parsed) {
            QKStringRef out = nullptr;
            EXPECT_TRUE(QKInterfaceShadowFormat(ctx, shadow, out));
            EXPECT_EQ(Text(out), c.shadow);
            QKValueRelease(out);
        } else {
            EXPECT_EQ(ctx.status, kQKExecutionStatusError);
        }
        QKInterfaceTriState state = {9, 9};
        // Reset before each parser; otherwise an error left by the one before could satisfy the
        // status check.
        ctx.status = kQKExecutionStatusNormal;
        parsed = QKInterfaceTriStateParse(ctx, text, state);
        EXPECT_EQ(parsed, c.state != nullptr) << c.text;
        if (parsed) {
            QKStringRef out = nullptr;
            EXPECT_TRUE(QKInterfaceTriStateFormat(ctx, state, out));
            EXPECT_EQ(Text(out), c.state);
            QKValueRelease(out);
        }
        QKValueRelease(text);
    }
    // Checked once over all rows: both codes must occur somewhere, but which row added which is
    // not compared.
    std::string errors = executionErrors();
    EXPECT_NE(errors.find("349,"), std::string::npos);
    EXPECT_NE(errors.find("352,"), std::string::npos);
}

} // namespace
