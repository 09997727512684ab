// The object record: records built here from the format's table are loaded, saved again and
// compared byte for byte at each version the engine writes; the thresholds that move fields
// (2700, 5500, 7000), the extended block and its placeholder, the font index, behaviours,
// damaged counts and lengths, and saves that fail at any write.
#include "object_test_support.h"

#include "objects/custom_property_set.h"
#include "objects/control.h"
#include "graphics/graphics_context.h"
#include "objects/object_record.h"
#include "objects/object_stream.h"
#include "script/parent_script.h"
#include "stacks/failing_file_handle.h"
#include "stacks/logical_font_table.h"
#include "formats/stream_primitives.h"
#include "stacks/stream_test_support.h"

#include <cstring>

namespace {

// Record bytes in the format's encodings for one file version.
struct Rec {
    explicit Rec(uint32_t v) : version(v) {}
    uint32_t version;
    std::string b;

    Rec &u8(uint32_t v) {
        b.push_back(char(v));
        return *this;
    }
    Rec &u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Rec &u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Rec &raw(const std::string &bytes) {
        b += bytes;
        return *this;
    }
    // A C string of width 2: the byte count plus one, the bytes, a NUL; empty is 00 00.
    Rec &cstr(const std::string &text) {
        if (text.empty())
            return u16(0);
        return u16(uint32_t(text.size()) + 1).raw(text).u8(0);
    }
    // A string value of width 2 (or 4): the Unicode form from 7000 (text given as UTF-8).
    Rec &str(const std::string &text, uint32_t width = 2) {
        if (version >= 7000) {
            uint32_t n = uint32_t(text.size());
            if (n < 16384)
                u16(n);
            else
                u16(0x8000 + n % 32768).u16(n / 32768);
            return raw(text);
        }
        if (text.empty())
            return width == 4 ? u32(0) : u16(0);
        uint32_t n = uint32_t(text.size()) + 1;
        return (width == 4 ? u32(n) : u16(n)).raw(text).u8(0);
    }
    Rec &color(uint32_t r, uint32_t g, uint32_t b16) { return u16(r).u16(g).u16(b16); }
    Rec &rect(int x, int y, uint32_t w, uint32_t h) { return u16(uint16_t(x)).u16(uint16_t(y)).u16(w).u16(h); }
    // The check byte of a record whose id and flags were written so.
    Rec &check(uint32_t id, uint32_t flags) {
        if (version >= 2700)
            u8(QKObjectRecordCheckByte(id, flags));
        return *this;
    }
};

// A stack-like object: its own (empty) block before the base's, read back by the default
// reader that skips it.
class BlockObject : public TestObject {
public:
    BlockObject() : TestObject(kQKObjectTypeButton, "button") {}
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override {
        return saveDefaultExtendedData(stream, part);
    }
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override {
        return loadDefaultExtendedData(stream, version, length);
    }
};

class ObjectRecord : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKStreamSwapBytes = true;
        QKsaveoffset = QKPoint{0, 0};
        QKpendingbehaviors = false;
        QKLogicalFontTableInit();
        saved_version = QKstackfileversion;
    }
    void TearDown() override {
        QKstackfileversion = saved_version;
        QKLogicalFontTableFinalize();
        QKStreamTranslateChars = false;
        ObjectWorld::TearDown();
    }

    uint32_t load(QKObject &object, const std::string &bytes, uint32_t version, uint64_t *r_consumed = nullptr) {
        Reader file(bytes);
        uint32_t status = object.load(file.get(), version);
        if (r_consumed != nullptr)
            *r_consumed = file.position();
        return status;
    }
    std::string save(QKObject &object, uint32_t version, uint32_t part = 0, bool force = false) {
        QKstackfileversion = version;
        Writer file;
        EXPECT_EQ(0u, object.save(file.get(), part, force));
        return file.bytes();
    }
    // Loads the bytes, expecting every byte to be taken.
    void loadAll(QKObject &object, const std::string &bytes, uint32_t version) {
        uint64_t consumed = 0;
        ASSERT_EQ(0u, load(object, bytes, version, &consumed));
        EXPECT_EQ(bytes.size(), consumed);
    }

    uint32_t saved_version = 7000;
};

constexpr uint32_t kDefaultFlags = 0x960;

TEST_F(ObjectRecord, PlainObjectAtEachVersion) {
    for (uint32_t v : {2400u, 2700u, 5500u, 7000u}) {
        SCOPED_TRACE(v);
        Rec r(v);
        r.u32(5).str("Btn").u32(kDefaultFlags).u16(0).u16(0).u16(0).rect(1, -2, 30, 40).check(5, kDefaultFlags);
        TestObject o(kQKObjectTypeButton, "button");
        loadAll(o, r.b, v);
        EXPECT_EQ(5u, o.getId());
        EXPECT_EQ("Btn", Text(o.getName()));
        EXPECT_EQ(kDefaultFlags, o.getFlags());
        EXPECT_EQ(-2, o.getRect().y);
        EXPECT_EQ(40, o.getRect().height);
        // Defaults write O = 0 and none of the optional fields.
        EXPECT_EQ(Hex(r.b), Hex(save(o, v)));
    }
}

// Every optional field, at 7000; read back and written again the same, and carried
// through the older versions that keep them.
std::string RichRecord(uint32_t v) {
    Rec r(v);
    uint32_t flags = kDefaultFlags | 0x10;
    uint16_t opt = 1 | 0x20 | 0x40 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000;
    r.u32(77).str("R\xC3\xA9sum\xC3\xA9").u32(flags).str("on mouseUp\nbeep\nend mouseUp");
    r.u16(0x0105).u16(2).color(0x1111, 0x2222, 0x3333).str("red").color(0, 0x8000, 0xFFFF).str("");
    r.u16(opt).u32(12345).rect(-10, 20, 300, 200);
    r.u8(5).u8(uint8_t(-3)).str("T\xC3\xAFp").u16(9).u8(30).u8(50).check(77, flags);
    return r.b;
}

TEST_F(ObjectRecord, EveryOptionalFieldRoundTrips) {
    TestObject o(kQKObjectTypeButton, "button");
    std::string bytes = RichRecord(7000);
    loadAll(o, bytes, 7000);
    EXPECT_EQ(u"R\u00e9sum\u00e9", Units(QKNameGetString(o.getName())));
    EXPECT_EQ("on mouseUp\nbeep\nend mouseUp", Text(o.getScript()));
    ASSERT_EQ(2u, o.getColorCount());
    EXPECT_EQ(0x2222, o.getColors()[0].green);
    EXPECT_EQ(0u, o.getColors()[0].pixel) << "the pixel is the colour's index until open";
    EXPECT_EQ(1u, o.getColors()[1].pixel);
    ASSERT_EQ(1u, o.getPatternCount());
    EXPECT_EQ(12345u, o.getPatterns()[0].id);
    EXPECT_EQ(9, o.getAltId());
    EXPECT_EQ(u"T\u00efp", Units(o.getTooltip()));
    EXPECT_EQ(kQKExtraFlagCantSelect | kQKExtraFlagHideFocusBorder, o.getExtraFlags());
    EXPECT_EQ(Hex(bytes), Hex(save(o, 7000)));

    // 5500 and 2700 keep every field: written there and read back, 7000 writes the same.
    for (uint32_t v : {5500u, 2700u}) {
        SCOPED_TRACE(v);
        std::string older = save(o, v);
        TestObject back(kQKObjectTypeButton, "button");
        loadAll(back, older, v);
        EXPECT_EQ(Hex(bytes), Hex(save(back, 7000)));
        EXPECT_EQ(Hex(older), Hex(save(back, v)));
    }
}

// Below 2700 there is no opacity and no check byte, and an ink of 25 or more becomes 3.
TEST_F(ObjectRecord, Version2400DropsOpacityAndModernInks) {
    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, RichRecord(7000), 7000);
    std::string old = save(o, 2400);
    Rec r(2400);
    uint32_t flags = kDefaultFlags | 0x10;
    uint16_t opt = 1 | 0x40 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000;
    r.u32(77).raw(Bytes("00 07")).raw("R\xE9sum\xE9").u8(0).u32(flags).str("on mouseUp\nbeep\nend mouseUp");
    r.u16(0x0105).u16(2).color(0x1111, 0x2222, 0x3333).str("red").color(0, 0x8000, 0xFFFF).str("");
    r.u16(opt).u32(12345).rect(-10, 20, 300, 200);
    r.u8(5).u8(uint8_t(-3)).cstr("T\xEFp").u16(9).u8(3);
    EXPECT_EQ(Hex(r.b), Hex(old));
}

TEST_F(ObjectRecord, ExtraFlagBitOneIsWrittenButNotRestored) {
    Rec r(7000);
    r.u32(1).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x80).rect(0, 0, 1, 1).check(1, kDefaultFlags);
    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, r.b, 7000);
    EXPECT_EQ(0, o.getExtraFlags());
    o.setExtraFlag(true, kQKExtraFlagReserved);
    std::string bytes = save(o, 7000);
    EXPECT_EQ("00 80", Hex(bytes.substr(14, 2)));
}

// A copy for another card writes id 0; the save offset moves the rectangle.
TEST_F(ObjectRecord, CopiesAndSaveOffset) {
    Rec r(7000);
    r.u32(42).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0).rect(10, 20, 5, 6).check(42, kDefaultFlags);
    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, r.b, 7000);
    QKsaveoffset = QKPoint{-3, 100};
    std::string copy = save(o, 7000, 1002);
    Rec expected(7000);
    expected.u32(0).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0).rect(7, 120, 5, 6).check(0, kDefaultFlags);
    EXPECT_EQ(Hex(expected.b), Hex(copy));
}

// 7000 keeps a long script at field 5; before that it moves behind the record with a 4-byte
// length, or into the extended block when there is one.
TEST_F(ObjectRecord, LongScripts) {
    std::string script(70000, 'x');
    Rec r(7000);
    r.u32(3).str("").u32(kDefaultFlags | 0x10).str(script).u16(0).u16(0).u16(0).rect(0, 0, 0, 0);
    r.check(3, kDefaultFlags | 0x10);
    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, r.b, 7000);
    EXPECT_EQ(70000u, QKStringGetLength(o.getScript()));
    EXPECT_EQ(Hex(r.b), Hex(save(o, 7000)));

    Rec old(5500);
    old.u32(3).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x100).rect(0, 0, 0, 0).str(script, 4);
    old.check(3, kDefaultFlags);
    std::string at5500 = save(o, 5500);
    EXPECT_EQ(old.b, at5500);
    TestObject back(kQKObjectTypeButton, "button");
    loadAll(back, at5500, 5500);
    EXPECT_EQ(70000u, QKStringGetLength(back.getScript()));

    // With an extended block (forced here) the script is the block's first string.
    QKstackfileversion = 5500;
    Writer file;
    ASSERT_EQ(0u, o.save(file.get(), 0, true));
    Rec block(5500);
    block.u32(3).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x110).rect(0, 0, 0, 0);
    block.u32(70000 + 1 + 1).raw(script).u8(0).u8(0).check(3, kDefaultFlags);
    EXPECT_EQ(block.b, file.bytes());
    TestObject inside(kQKObjectTypeButton, "button");
    loadAll(inside, file.bytes(), 5500);
    EXPECT_EQ(70000u, QKStringGetLength(inside.getScript()));
}

// A pre-7000 block: the script, the tagged blocks, a 0 byte; every length inside it must fit.
TEST_F(ObjectRecord, DamagedExtendedBlocksFail) {
    auto record = [](uint32_t v, const std::string &block) {
        Rec r(v);
        r.u32(1).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x110).rect(0, 0, 0, 0);
        r.u32(uint32_t(block.size())).raw(block).check(1, kDefaultFlags);
        return r.b;
    };
    struct Case {
        const char *what;
        uint32_t version;
        std::string block;
        uint32_t status;
    } cases[] = {
        {"script and trailer", 5500, Bytes("61 00 00"), 0},
        {"trailer not 0", 5500, Bytes("61 00 01"), 2},
        {"no trailer room", 5500, Bytes(""), 2},
        {"script eats the trailer", 5500, Bytes("61 62 00"), 2},
        {"script without its NUL", 2700, Bytes("61 62 63"), 3},
        {"empty tag block", 5500, Bytes("00 00 00 00 00 00 00"), 0},
        {"tag longer than the block", 5500, Bytes("00 00 00 10 10 AA 00"), 2},
        {"7000 tag longer than the block", 7000, Bytes("00 00 09 10 01"), 2},
        {"7000 font flags", 7000, Bytes("00 00 01 10 05"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestObject o(kQKObjectTypeButton, "button");
        EXPECT_EQ(c.status, load(o, record(c.version, c.block), c.version));
    }

    // A length beyond the bytes the file still has fails before a stream is made.
    Rec r(7000);
    r.u32(1).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x10).rect(0, 0, 0, 0).u32(1000).raw("abc");
    TestObject o(kQKObjectTypeButton, "button");
    EXPECT_EQ(2u, load(o, r.b, 7000));
}

// O bit 0x8000 whenever the object has custom property sets: before 7000 the default set's
// plain elements follow the rectangle and the nested arrays travel in the extended block
// (set 1, its array-valued elements in the typed form, the number 0); from 7000 the record
// only says so.
TEST_F(ObjectRecord, CustomPropertySetsInTheRecord) {
    Rec r(5500);
    r.u32(5).str("Btn").u32(kDefaultFlags).u16(0).u16(0).u16(0x8000 | 0x110).rect(1, 2, 3, 4);
    r.u32(1).u8(2).raw(std::string("k\0", 2)).u16(1).raw("v"); // field 12
    std::string nested = Rec(5500).u32(1).u8(2).u32(7).raw(std::string("x\0", 2)).u32(1).raw("y").u8(0).b;
    // The count is the whole array's, the plain element included.
    std::string outer = Rec(5500).u32(2).u8(5).u32(2 + uint32_t(nested.size())).raw(std::string("t\0", 2)).raw(nested).u8(0).b;
    std::string content = Rec(5500).u32(1).raw(outer).u32(0).b;
    std::string block = Rec(5500).u8(0).u32(uint32_t(content.size()) << 8 | 1).raw(content).u8(0).b;
    r.u32(uint32_t(block.size())).raw(block).check(5, kDefaultFlags);

    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, r.b, 5500);
    QKCustomPropertySet *set = nullptr;
    ASSERT_TRUE(o.findCustomPropertySet(kQKEmptyName, true, set));
    EXPECT_TRUE(QKNameIsEmpty(set->name));
    EXPECT_EQ(nullptr, set->next);
    EXPECT_EQ(2u, QKArrayGetCount(set->array)) << "the plain element and the nested array";
    EXPECT_EQ(Hex(r.b), Hex(save(o, 5500))) << "the writer measures the block as it writes it";

    // From 7000 the sets follow the subclass's record: only the bit is in this one.
    Rec current(7000);
    current.u32(5).str("Btn").u32(kDefaultFlags).u16(0).u16(0).u16(0x8000).rect(1, 2, 3, 4).check(5, kDefaultFlags);
    EXPECT_EQ(Hex(current.b), Hex(save(o, 7000)));

    // Without nested arrays no block is needed; the default set still goes at field 12.
    QKArrayRef plain = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(plain));
    ASSERT_TRUE(set->setArray(plain));
    QKValueRelease(plain);
    Rec flat(2400);
    flat.u32(5).str("Btn").u32(kDefaultFlags).u16(0).u16(0).u16(0x8000).rect(1, 2, 3, 4).u32(0);
    EXPECT_EQ(Hex(flat.b), Hex(save(o, 2400)));
    TestObject back(kQKObjectTypeButton, "button");
    loadAll(back, flat.b, 2400);
    EXPECT_TRUE(back.hasCustomPropertySets()) << "an empty default set is a set";
}

// An empty nested array is written as an empty text, one byte less than it measures: the
// block's length is what it holds, so the record reads back, the array as that text.
TEST_F(ObjectRecord, EmptyNestedArraysKeepTheBlockReadable) {
    TestObject o(kQKObjectTypeButton, "button");
    QKCustomPropertySet *set = nullptr;
    ASSERT_TRUE(o.ensureCustomPropertySet(kQKEmptyName, false, set));
    QKArrayRef empty = nullptr, holder = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(empty));
    ASSERT_TRUE(QKArrayCreateMutable(holder));
    QKNameRef none = nullptr, deep = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("none", 4, none));
    ASSERT_TRUE(QKNameCreateWithNativeChars("deep", 4, deep));
    ASSERT_TRUE(QKArrayStoreValue(holder, false, none, empty));
    ASSERT_TRUE(QKArrayStoreValue(set->array, false, none, empty));
    ASSERT_TRUE(QKArrayStoreValue(set->array, false, deep, holder));
    for (uint32_t v : {5500u, 2400u}) {
        SCOPED_TRACE(v);
        std::string bytes = save(o, v);
        TestObject back(kQKObjectTypeButton, "button");
        loadAll(back, bytes, v);
        QKCustomPropertySet *read = nullptr;
        ASSERT_TRUE(back.findCustomPropertySet(kQKEmptyName, false, read));
        QKValueRef value = nullptr;
        ASSERT_TRUE(QKArrayFetchValue(read->array, false, none, value));
        EXPECT_EQ(kQKValueTypeCodeString, QKValueGetTypeCode(value));
        ASSERT_TRUE(QKArrayFetchValue(read->array, false, deep, value));
        ASSERT_EQ(kQKValueTypeCodeArray, QKValueGetTypeCode(value));
        std::string again = save(back, v);
        TestObject third(kQKObjectTypeButton, "button");
        loadAll(third, again, v);
        EXPECT_EQ(Hex(again), Hex(save(third, v))) << "written back the same from then on";
    }
    QKValueRelease(none);
    QKValueRelease(deep);
    QKValueRelease(empty);
    QKValueRelease(holder);
}

// A second set with the empty name (an older file's unnamed set) has no number in the older
// form: its nested arrays are neither measured nor written, and the block stays readable.
TEST_F(ObjectRecord, SecondUnnamedSetsHaveNoNumber) {
    std::string content = Rec(5500).u32(2).u32(1).u8(5).u32(9).raw(std::string("n\0", 2)).u32(1).u8(1).u32(2)
                              .raw(std::string("e\0", 2)).u8(0).u8(0).u32(0).b;
    Rec r(5500);
    r.u32(5).str("Btn").u32(kDefaultFlags).u16(0).u16(0).u16(0x8000 | 0x110).rect(1, 2, 3, 4).u32(0);
    std::string block = Rec(5500).u8(0).u32(uint32_t(content.size()) << 8 | 1).raw(content).u8(0).b;
    r.u32(uint32_t(block.size())).raw(block).check(5, kDefaultFlags);
    TestObject o(kQKObjectTypeButton, "button");
    EXPECT_EQ(2u, load(o, r.b, 5500)) << "nothing after the record could name set 2";
    // A block after the record that could name it (7 bytes: tag, empty name, empty array).
    o.deleteCustomPropertySets();
    EXPECT_EQ(0u, load(o, r.b + Bytes("18 00 00 00 00 00 00"), 5500));
    QKCustomPropertySet *set = nullptr;
    ASSERT_TRUE(o.findCustomPropertySet(kQKEmptyName, true, set));
    ASSERT_NE(nullptr, set->next) << "set 2 was made, unnamed";
    EXPECT_TRUE(QKNameIsEmpty(set->next->name));
    std::string again = save(o, 5500);
    TestObject back(kQKObjectTypeButton, "button");
    loadAll(back, again, 5500);
    EXPECT_FALSE(back.hasNestedCustomProperties());
}

// Lookups index colours and patterns by the presence bits, so counts must cover them.
TEST_F(ObjectRecord, CountsBeyondTheirSlotsFail) {
    struct Case {
        const char *what;
        uint16_t presence, colors, opt;
        uint32_t status;
    } cases[] = {
        {"nine colours", 0, 9, 0, 2},
        {"fewer colours than slots", 0x0003, 1, 0, 2},
        {"more colours than slots", 0x0001, 2, 0, 0},
        {"nine patterns", 0, 0, 9, 2},
        {"fewer patterns than slots", 0x0300, 0, 1, 2},
        {"eight patterns", 0xFF00, 0, 8, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rec r(7000);
        r.u32(1).str("").u32(kDefaultFlags).u16(c.presence).u16(c.colors);
        for (uint32_t i = 0; i < c.colors; i++)
            r.color(i, i, i).str("");
        r.u16(c.opt);
        for (uint32_t i = 0; i < (c.opt & 0xFu); i++)
            r.u32(i + 1);
        r.rect(0, 0, 0, 0).check(1, kDefaultFlags);
        TestObject o(kQKObjectTypeButton, "button");
        EXPECT_EQ(c.status, load(o, r.b, 7000));
    }
}

// Font attributes: the index into the logical font table, with the font flags in the
// extended block whenever the object does not set all three itself.
TEST_F(ObjectRecord, FontIndexAndFontFlags) {
    QKNameRef arial = Name("Arial");
    ASSERT_EQ(0, QKLogicalFontTableFind(QKN_Helvetica, 0x55, 14, false, true));
    ASSERT_EQ(1, QKLogicalFontTableFind(arial, 0x55, 12, false, true));
    Rec r(7000);
    r.u32(1).str("").u32(kDefaultFlags | 0x8).u16(1).u16(16).u16(0).u16(0).u16(0x10).rect(0, 0, 0, 0);
    r.u32(5).raw(Bytes("00 00 01 10 05")).check(1, kDefaultFlags | 0x8);
    TestObject o(kQKObjectTypeButton, "button");
    o.setParent(QKdispatcher);
    loadAll(o, r.b, 7000);
    EXPECT_EQ(kQKFontFlagFont | kQKFontFlagSize, o.getFontFlags());
    EXPECT_EQ(kDefaultFlags, o.getFlags()) << "0x8 only says what the file holds";
    ASSERT_NE(nullptr, o.getFontAttributes());
    EXPECT_EQ(arial, o.getFontAttributes()->name);
    EXPECT_EQ(12, o.getFontAttributes()->size);
    EXPECT_EQ(Hex(r.b), Hex(save(o, 7000)));

    // Name and size alone need the block at every version.
    for (uint32_t v : {2400u, 2700u, 5500u}) {
        SCOPED_TRACE(v);
        std::string older = save(o, v);
        TestObject back(kQKObjectTypeButton, "button");
        back.setParent(QKdispatcher);
        loadAll(back, older, v);
        EXPECT_EQ(kQKFontFlagFont | kQKFontFlagSize, back.getFontFlags());
        EXPECT_EQ(12, back.getFontAttributes()->size);
    }
    o.setParent(nullptr);
    QKValueRelease(arial);
}

// Files of 1300 and before name the font in the record.
TEST_F(ObjectRecord, LegacyFontFields) {
    Rec r(1300);
    r.u32(2).str("").u32(kDefaultFlags | 0x8).cstr("Geneva").u16(13).u16(10).u16(0x155);
    r.u16(0).u16(0).u16(0).rect(0, 0, 0, 0);
    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, r.b, 1300);
    EXPECT_EQ(kQKFontFlagsOwn, o.getFontFlags());
    EXPECT_EQ("Geneva", Text(o.getFontAttributes()->name));
    EXPECT_EQ(10, o.getFontAttributes()->size);
    EXPECT_EQ(0x155, o.getFontAttributes()->style);

    // An empty name or a zero size or style sets nothing, as a font index would not; saved
    // and read again, the record stays the same.
    Rec empty(1300);
    empty.u32(2).str("").u32(kDefaultFlags | 0x8).cstr("").u16(0).u16(12).u16(0);
    empty.u16(0).u16(0).u16(0).rect(0, 0, 0, 0);
    TestObject e(kQKObjectTypeButton, "button");
    loadAll(e, empty.b, 1300);
    EXPECT_EQ(kQKFontFlagSize, e.getFontFlags());
    EXPECT_EQ(kDefaultFlags, e.getFlags()) << "0x8 never stays on the object";
    // A font name ends at a comma, as in a font table.
    for (const char *name : {"Gen,eva", ",Geneva"}) {
        Rec cut(1300);
        cut.u32(2).str("").u32(kDefaultFlags | 0x8).cstr(name).u16(0).u16(12).u16(0);
        cut.u16(0).u16(0).u16(0).rect(0, 0, 0, 0);
        TestObject c(kQKObjectTypeButton, "button");
        loadAll(c, cut.b, 1300);
        bool named = (c.getFontFlags() & kQKFontFlagFont) != 0;
        EXPECT_EQ(name[0] != ',', named) << name;
        if (named) {
            EXPECT_EQ("Gen", Text(c.getFontAttributes()->name));
        }
    }
    std::string once = save(e, 2700);
    TestObject back(kQKObjectTypeButton, "button");
    loadAll(back, once, 2700);
    EXPECT_EQ(Hex(once), Hex(save(back, 2700)));
}

TEST_F(ObjectRecord, BehaviourBlock) {
    Rec r(7000);
    r.u32(1).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x10).rect(0, 0, 0, 0);
    std::string block = Bytes("00 00 12 02 01 80 00 00 03 EA 00 00 00 04") + "Libs" + Bytes("00 00 00 00");
    r.u32(uint32_t(block.size())).raw(block).check(1, kDefaultFlags);
    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, r.b, 7000);
    EXPECT_TRUE(QKpendingbehaviors);
    ASSERT_NE(nullptr, o.getParentScript());
    EXPECT_EQ(1002u, o.getParentScript()->getObjectId());
    EXPECT_EQ("Libs", Text(o.getParentScript()->getStackName()));
    EXPECT_EQ(Hex(r.b), Hex(save(o, 7000)));

    // Before 7000 the block carries the script first and the names in legacy form.
    std::string old = save(o, 2700);
    TestObject back(kQKObjectTypeButton, "button");
    loadAll(back, old, 2700);
    EXPECT_EQ("Libs", Text(back.getParentScript()->getStackName()));
}

// A subclass's own block comes first; the default reader skips it and must find it inside
// the length it was given.
TEST_F(ObjectRecord, DefaultExtendedData) {
    BlockObject o;
    QKstackfileversion = 7000;
    Writer file;
    ASSERT_EQ(0u, o.save(file.get(), 0, true));
    Rec r(7000);
    r.u32(0).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x10).rect(0, 0, 0, 0).u32(4).u32(0);
    r.check(0, kDefaultFlags);
    EXPECT_EQ(Hex(r.b), Hex(file.bytes()));
    BlockObject back;
    loadAll(back, r.b, 7000);

    Rec bad(7000);
    bad.u32(0).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x10).rect(0, 0, 0, 0).u32(6);
    bad.raw(Bytes("00 00 05 07 AA BB")).check(0, kDefaultFlags);
    BlockObject damaged;
    EXPECT_EQ(2u, load(damaged, bad.b, 7000));
}

// Whichever write fails, the save answers the failure.
TEST_F(ObjectRecord, SaveFailsAtEveryWrite) {
    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, RichRecord(7000), 7000);
    for (uint32_t v : {2400u, 5500u, 7000u}) {
        QKstackfileversion = v;
        uint32_t n = 1;
        for (;; n++) {
            FailingWriteHandle *file = new FailingWriteHandle(n);
            uint32_t status = o.save(file, 0, true);
            uint32_t writes = file->writes();
            file->close();
            if (writes < n) {
                EXPECT_EQ(0u, status);
                break;
            }
            EXPECT_NE(0u, status) << v << " write " << n;
        }
        EXPECT_GT(n, 10u);
    }
}

// A string of the legacy forms is translated from Mac Roman while the file asks for it.
TEST_F(ObjectRecord, TranslatedStrings) {
    Rec r(2700);
    r.u32(1).raw(Bytes("00 03 41 8E 00")).u32(kDefaultFlags | 0x10).raw(Bytes("00 02 8F 00"));
    r.u16(0).u16(0).u16(0).rect(0, 0, 0, 0).check(1, kDefaultFlags | 0x10);
    QKStreamTranslateChars = true;
    TestObject o(kQKObjectTypeButton, "button");
    loadAll(o, r.b, 2700);
    EXPECT_EQ("A\xE9", Native(QKNameGetString(o.getName())));
    EXPECT_EQ("\xE8", Native(o.getScript()));
}

// A 7000 record whose extended block is the given bytes, and a control to read it into.
std::string BlockRecord(const std::string &block) {
    Rec r(7000);
    r.u32(1).str("").u32(kDefaultFlags).u16(0).u16(0).u16(0x110).rect(0, 0, 0, 0);
    r.u32(uint32_t(block.size())).raw(block).check(1, kDefaultFlags);
    return r.b;
}

class Control : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
};

// The layer-mode byte of the base's block goes into a control; an object that is no
// control reads it past.
TEST_F(ObjectRecord, LayerModeByteIsReadIntoTheControl) {
    Control control;
    EXPECT_EQ(0u, load(control, BlockRecord(Bytes("00 00 01 08 02")), 7000));
    EXPECT_EQ(control.getSetLayerMode(), kQKLayerModeScrolling);
    EXPECT_EQ(0u, load(control, BlockRecord(Bytes("00 00 02 18 01 05")), 7000)) << "with the font flags after it";
    EXPECT_EQ(control.getSetLayerMode(), kQKLayerModeDynamic);
    TestObject card(kQKObjectTypeCard, "card");
    EXPECT_EQ(0u, load(card, BlockRecord(Bytes("00 00 01 08 02")), 7000));
    // A mode a script set is written back, at every version that has the block, and read
    // again; the default (static) needs no block.
    for (uint32_t version : {2700u, 5500u, 7000u}) {
        SCOPED_TRACE(version);
        Control scrolling, back, plain, reset;
        scrolling.setLayerModeByte(uint8_t(kQKLayerModeScrolling));
        EXPECT_EQ(0u, load(back, save(scrolling, version), version));
        EXPECT_EQ(back.getSetLayerMode(), kQKLayerModeScrolling);
        reset.setLayerModeByte(uint8_t(kQKLayerModeDynamic));
        reset.setLayerModeByte(0);
        EXPECT_EQ(Hex(save(reset, version)), Hex(save(plain, version)));
        EXPECT_NE(Hex(save(scrolling, version)), Hex(save(plain, version)));
    }
}

// The base's block with bitmap effects (flag 4): the entry goes to a control, and the layer
// mode and font flags after it are read. An entry that reaches beyond its block, or whose
// length is short of its effects, fails with 2 and leaves the control's effects as they were.
TEST_F(ObjectRecord, EffectsEntryInTheBlock) {
    // An outer glow of size 6 (12 bytes), the layer mode "dynamic", the font flags 5.
    const std::string glow = "00 0C 00 04 FF 00 FF 00 16 0C 01 FE";
    Control control;
    EXPECT_EQ(0u, load(control, BlockRecord(Bytes("00 00 0E 1C " + glow + " 01 05")), 7000));
    ASSERT_TRUE(QKBitmapEffectsHas(control.getBitmapEffects(), kQKBitmapEffectOuterGlow));
    EXPECT_EQ(0x160C01FEu >> 28, control.getBitmapEffects()->effects[kQKBitmapEffectOuterGlow].parameters & 15);
    EXPECT_EQ(control.getSetLayerMode(), kQKLayerModeDynamic);
    EXPECT_EQ(5, control.getFontFlags() & kQKFontFlagsOwn);
    const QKBitmapEffects kept = *control.getBitmapEffects();
    struct Case {
        const char *what, *block;
    } cases[] = {
        // The entry's length takes the layer-mode byte: it would read past its block.
        {"entry beyond the block", "00 00 0D 0C 00 0E 00 04 FF 00 FF 00 16 0C 01 FE 01"},
        // Flags of a glow and a drop shadow (22 bytes) in a 12-byte entry.
        {"length short of the flags", "00 00 0D 0C 00 0C 00 05 FF 00 FF 00 16 0C 01 FE 01"},
        {"block shorter than the entry header", "00 00 02 04 00 04"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(2u, load(control, BlockRecord(Bytes(c.block)), 7000));
        ASSERT_NE(control.getBitmapEffects(), nullptr);
        EXPECT_EQ(0, std::memcmp(&kept, control.getBitmapEffects(), sizeof kept));
    }
    // An object that is no control reads the entry past.
    TestObject card(kQKObjectTypeCard, "card");
    EXPECT_EQ(0u, load(card, BlockRecord(Bytes("00 00 0D 0C " + glow + " 02")), 7000));
    // Written back with the block at every version that has one, and read again equal.
    for (uint32_t version : {2700u, 5500u, 7000u}) {
        SCOPED_TRACE(version);
        Control back, plain;
        EXPECT_EQ(0u, load(back, save(control, version), version));
        ASSERT_NE(back.getBitmapEffects(), nullptr);
        EXPECT_EQ(0, std::memcmp(&kept, back.getBitmapEffects(), sizeof kept));
        EXPECT_EQ(back.getSetLayerMode(), kQKLayerModeDynamic);
        EXPECT_EQ(back.getBitmapEffects()->flags, kept.flags);
        EXPECT_EQ(nullptr, plain.getBitmapEffects());
    }
}

} // namespace
