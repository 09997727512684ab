// Object pickles: groups with nested groups, cards with their controls and stacks read back
// as they were (pickled again, the same bytes); the legacy writer's three serialisations;
// a failed writer hands over nothing; damaged, truncated and trailing bytes give nothing.
#include "stacks/object_pickle.h"

#include "engine_world.h"
#include "objects/object_record.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "formats/stream_primitives.h"
#include "stacks/stream_test_support.h"

namespace {

std::string Text(QKValueRef value) {
    return WorldText(value);
}

// The explicit byte count matters: pickles contain zero bytes, and a string built from the pointer
// alone would stop at the first one.
std::string DataBytes(QKDataRef data) {
    return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
}

// Gives each test an engine world, a font table and an `owner` stack whose current card is the
// parent for unpickled objects. `pickle` and `unpickle` are inverses over plain strings, so a test
// can compare, cut or alter the bytes between them.
class ObjectPickles : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // Set up after the base world and finalized before it in TearDown, so the table exists
        // only while the world does.
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        owner = mainStack("Destination", "");
    }
    void TearDown() override {
        QKLogicalFontTableFinalize();
        // The flag is global, so it is cleared here to keep whatever value a test leaves behind
        // from reaching the next one.
        QKStreamTranslateChars = false;
        EngineWorld::TearDown();
    }
    QKGroup *group(const char *name, uint32_t id) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        g->setId(id);
        return g;
    }
    // outer holding middle holding inner.
    QKGroup *nested() {
        QKGroup *outer = group("outer", 10), *middle = group("middle", 11), *inner = group("inner", 12);
        // The qualified call runs QKObject's own setRect even if a derived class overrides it.
        inner->QKObject::setRect({4, 5, 6, 7});
        middle->setChildren(inner);
        inner->setParent(middle);
        outer->setChildren(middle);
        middle->setParent(outer);
        return outer;
    }
    // Runs Begin, Write and Finish for a single object. An empty string means that the writer
    // failed, so callers check for it before trusting an equality of two pickles.
    std::string pickle(QKObject *object, bool legacy) {
        QKObjectPickle *writer = QKObjectPickleBegin(legacy);
        QKObjectPickleWrite(writer, object, 0);
        QKDataRef data = nullptr;
        if (!QKObjectPickleFinish(writer, data))
            return "";
        std::string bytes = DataBytes(data);
        QKValueRelease(data);
        return bytes;
    }
    // Returns null when the bytes are refused. Otherwise the caller owns the ring and frees it
    // with QKObjectUnpickleFreeRing; the data itself can go as soon as the ring is built.
    QKObject *unpickle(const std::string &bytes) {
        QKDataRef data = nullptr;
        EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
        QKObject *ring = QKObjectUnpickle(data, owner->getCurrentCard());
        QKValueRelease(data);
        return ring;
    }
    QKStack *owner = nullptr;
};

TEST_F(ObjectPickles, NestedGroupsReadBackEqual) {
    QKGroup *outer = nested();
    std::string bytes = pickle(outer, false);
    delete outer;
    // Guards the indexing below and also rules out the empty string of a failed pickle.
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ("SFLN7000", bytes.substr(0, 8));
    // The header is 12 bytes: eight of magic, then a length whose low 16 bits are at 10 and 11,
    // high byte first. Bytes 01 2C give 300, for a pickle of 312 bytes. The casts keep a char of
    // 0x80 or more from being sign-extended.
    uint32_t length = uint32_t(uint8_t(bytes[10])) << 8 | uint8_t(bytes[11]);
    EXPECT_EQ(bytes.size() - 12, length) << "the record's length";
    QKObject *ring = unpickle(bytes);
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(ring, ring->next()) << "one object";
    QKGroup *back = static_cast<QKGroup *>(ring);
    EXPECT_EQ("outer", Text(back->getName()));
    QKGroup *middle = static_cast<QKGroup *>(back->getChildren());
    ASSERT_NE(nullptr, middle);
    ASSERT_NE(nullptr, middle->getChildren());
    EXPECT_EQ("inner", Text(middle->getChildren()->getName()));
    EXPECT_EQ(7, middle->getChildren()->getRect().height);
    // Comparing the second pickle covers the properties that are not checked one by one above.
    EXPECT_EQ(Hex(bytes), Hex(pickle(back, false)));
    QKObjectUnpickleFreeRing(ring);
}

TEST_F(ObjectPickles, LegacyWriterReadsBackAsTheNewestSerialisation) {
    QKGroup *outer = nested();
    std::string legacy = pickle(outer, true);
    std::string modern = pickle(outer, false);
    delete outer;
    EXPECT_EQ("SFLN2700", legacy.substr(0, 8));
    QKObject *ring = unpickle(legacy);
    ASSERT_NE(nullptr, ring);
    // The legacy pickle starts with its 2700 form, yet the ring pickles to the modern bytes, so
    // reading did not stop at that older form.
    EXPECT_EQ(Hex(modern), Hex(pickle(ring, false)));
    QKObjectUnpickleFreeRing(ring);

    // A legacy record with only its 2700 serialisation reads as that.
    QKGroup *again = nested();
    // `save` takes no version argument, so the global one selects the form. It goes back to 7000
    // once the record is written.
    QKstackfileversion = 2700;
    Writer out;
    QKsaveoffset = {0, 0};
    // The body's order is fixed: character set byte, font table, object, then a zero that ends the
    // objects.
    ASSERT_EQ(kQKStreamOk, QKStreamWriteUInt8(0, out.get()));
    ASSERT_EQ(kQKStreamOk, QKLogicalFontTableWrite(out.get(), 2700));
    ASSERT_EQ(kQKStreamOk, again->save(out.get(), 0, false));
    ASSERT_EQ(kQKStreamOk, QKStreamWriteUInt8(0, out.get()));
    QKstackfileversion = 7000;
    delete again;
    std::string only = out.bytes();
    // Single characters are built with a count because a literal "\0" would add nothing. The two
    // upper length bytes are fixed at zero, so the body must stay below 65536 bytes.
    std::string record = "SFLN2700" + std::string(1, '\0') + std::string(1, '\0') + std::string(1, char(only.size() >> 8)) +
                         std::string(1, char(only.size())) + only;
    ring = unpickle(record);
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ("outer", Text(ring->getName()));
    EXPECT_NE(nullptr, static_cast<QKGroup *>(ring)->getChildren());
    QKObjectUnpickleFreeRing(ring);
}

TEST_F(ObjectPickles, ACardCarriesItsControls) {
    QKCard *card = owner->getCurrentCard();
    QKGroup *g = nested();
    // The stack gets the group before the card refers to it. Unlike in the other tests, the group
    // is not deleted here.
    owner->appendControl(g);
    card->addControl(g);
    std::string bytes = pickle(card, false);
    ASSERT_FALSE(bytes.empty());
    QKObject *ring = unpickle(bytes);
    ASSERT_NE(nullptr, ring);
    QKCard *copy = static_cast<QKCard *>(ring);
    ASSERT_NE(nullptr, copy->getObjects());
    QKControl *control = copy->getObjects()->getCachedObject();
    ASSERT_NE(nullptr, control);
    EXPECT_EQ("outer", Text(control->getName()));
    EXPECT_TRUE(copy->ownsControls());
    QKObjectUnpickleFreeRing(ring);
}

TEST_F(ObjectPickles, SeveralRecordsMakeARing) {
    QKGroup *a = group("a", 20), *b = group("b", 21);
    QKObjectPickle *writer = QKObjectPickleBegin(false);
    QKObjectPickleWrite(writer, a, 0);
    QKObjectPickleWrite(writer, b, 0);
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKObjectPickleFinish(writer, data));
    // No parent card is given here, and the records still read.
    QKObject *ring = QKObjectUnpickle(data, nullptr);
    QKValueRelease(data);
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ("a", Text(ring->getName()));
    EXPECT_EQ("b", Text(static_cast<QKObject *>(ring->next())->getName()));
    // Two steps lead back to the start: the ring holds exactly a and b, in the order written.
    EXPECT_EQ(ring, ring->next()->next());
    QKObjectUnpickleFreeRing(ring);
    delete a;
    delete b;
}

TEST_F(ObjectPickles, AFailedWriterHandsOverNothing) {
    QKGroup *holder = group("holder", 30);
    QKControl *plain = new QKControl; // no record of its own
    holder->setChildren(plain);
    plain->setParent(holder);
    QKGroup *fine = group("fine", 31);
    QKObjectPickle *writer = QKObjectPickleBegin(false);
    QKObjectPickleWrite(writer, fine, 0);
    // `fine` is already written when `holder` fails on its child, and that one failure voids the
    // whole pickle.
    QKObjectPickleWrite(writer, holder, 0);
    QKDataRef data = nullptr;
    EXPECT_FALSE(QKObjectPickleFinish(writer, data));
    EXPECT_EQ(nullptr, data);
    QKDataRef none = nullptr;
    EXPECT_FALSE(QKObjectPickleFinish(nullptr, none));
    // A null writer is accepted by both Finish and Write.
    QKObjectPickleWrite(nullptr, fine, 0);
    delete holder;
    delete fine;
}

TEST_F(ObjectPickles, DamagedPicklesGiveNothing) {
    QKGroup *outer = nested();
    std::string bytes = pickle(outer, false);
    delete outer;
    std::string wrong_magic = bytes, long_length = bytes, foreign_tag = bytes, no_terminator = bytes;
    // Index 4 is the first version digit, so the magic becomes SFLN8000.
    wrong_magic[4] = '8';
    long_length[11] = char(uint8_t(long_length[11]) + 1);
    // The tag follows the character set and the empty font table.
    foreign_tag[12 + 3] = char(16);
    no_terminator[bytes.size() - 1] = 1;
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a magic of no version", wrong_magic},
        {"a length beyond the data", long_length},
        {"a magnifier, whose record is not built", foreign_tag},
        {"no zero terminator", no_terminator},
        {"trailing bytes", bytes + "SFLN"},
        {"a trailing magic without a record", bytes + "SFLN7000" + Bytes("00000001")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nullptr, unpickle(c.bytes)) << c.what;
    // Tries every proper prefix, so the cut falls in the magic, in the length and at each byte of
    // the body.
    for (size_t n = 0; n < bytes.size(); n++)
        EXPECT_EQ(nullptr, unpickle(bytes.substr(0, n))) << n;
}

// A legacy pickle of a field whose card text holds an empty block between equal runs (found
// by the pickle fuzzer): read, it pickles to bytes that read and pickle to the same bytes.
TEST_F(ObjectPickles, AFieldsCardTextWithAnEmptyBlockPicklesToStableBytes) {
    const std::string legacy = Bytes(
        "53464c4e323730300000020f000001000e005500124892937665746963612c756e69636f6465000a0000000000066361"
        "7264730004032960000000000110000a001400a0005a0000000c00000006030100030102030090000800080008000800"
        "0000020018003c0b000003e90c000b666b7273740963617264000d000000000000000a0c000c7365636f6e64206c696e"
        "65000d000000000000000b0b000003ea0c000b6f746865722063617264000d000000ad0000000000000001000e005500"
        "00031248656c7665746963612c756e69636f6465000a00000000000663617264730004032960000000000110000a0014"
        "00a000035a0000000c000000060301000301020300900008000800080008000000020018003c0b000003e91a000b6669"
        "7273740963617264000004000200100d000000000000000a0c000c7365636f6e64206c696e65000d000000000000000b"
        "0b000003ea0c000b6f746865722063617264000d000000000000000000000000000000000000000000000000ffffffff"
        "ffffff028a070000000a050000000a000c7365636f6e64550000031248656c7665746963612c756e69636f6465000a00"
        "000000000663617264730004032960000000000110000a001400a000035a0000000c00000006030100034110000a0014"
        "00a0005a000000000b0000000000000001100000b0000800080006000600000000000000030c000474776f000d000000"
        "0000000000800020820800");
    QKObject *ring = unpickle(legacy);
    ASSERT_NE(ring, nullptr);
    // The ring is circular, so the loop tests after each write: a ring of one object is written
    // once, and a longer one stops on return to the first.
    auto pickle_ring = [](QKObject *first) {
        QKObjectPickle *writer = QKObjectPickleBegin(false);
        QKObject *object = first;
        do {
            QKObjectPickleWrite(writer, object, 0);
            object = static_cast<QKObject *>(object->next());
        } while (object != first);
        QKDataRef data = nullptr;
        EXPECT_TRUE(QKObjectPickleFinish(writer, data));
        std::string bytes = data != nullptr ? DataBytes(data) : "";
        QKValueRelease(data);
        return bytes;
    };
    std::string second = pickle_ring(ring);
    QKObjectUnpickleFreeRing(ring);
    ASSERT_FALSE(second.empty());
    QKObject *again = unpickle(second);
    ASSERT_NE(again, nullptr);
    // The comparison starts from the second pickle, not the legacy bytes, because the writer here
    // uses the modern form.
    EXPECT_EQ(pickle_ring(again), second);
    QKObjectUnpickleFreeRing(again);
}

} // namespace
