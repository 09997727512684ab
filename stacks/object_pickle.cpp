// Object pickles (see object_pickle.h).
#include "stacks/object_pickle.h"

#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "objects/object_record.h"
#include "objects/object_visitor.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"
#include "text/field/field.h"
#include "stacks/stack.h"
#include "formats/stream_primitives.h"

#include <cstring>
#include <new>

// Owns the stream until QKObjectPickleFinish closes it. The failed flag is never reset: after one
// bad write, later writes do nothing and finishing gives no data.
struct QKObjectPickle {
    QKFileHandle *stream;
    uint8_t failed;
    uint8_t legacy;
};

constexpr uint32_t kMagicSize = 8;
// A record starts with the magic and a 32-bit length, which counts the bytes after this header and
// not the header itself.
constexpr uint32_t kRecordHeaderSize = kMagicSize + 4;
// Runs parallel to kMagicVersions: the result of MagicIndex is used for both. WriteRecord picks
// entries 0 and 2 by position, so the order must stay.
static const char *const kMagics[3] = {"SFLN7000", "SFLN5500", "SFLN2700"};
static const uint32_t kMagicVersions[3] = {7000, 5500, 2700};

// Null when either the pickle or its stream cannot be made. Writing and finishing both accept
// null, so QKObjectPickleObject need not check in between.
QKObjectPickle *QKObjectPickleBegin(bool legacy) {
    QKObjectPickle *pickle = new (std::nothrow) QKObjectPickle{QKSystemOpenWritableMemoryFile(), 0, legacy};
    if (pickle != nullptr && pickle->stream == nullptr) {
        delete pickle;
        return nullptr;
    }
    return pickle;
}

// The save version is the engine's for the duration, restored on every path.
static uint32_t Serialise(QKFileHandle *stream, QKObject *object, uint32_t part, uint32_t version) {
    uint32_t saved = QKstackfileversion;
    QKstackfileversion = version;
    // QKObjectReadByTag takes this byte as the charset; 0 leaves character translation off.
    uint32_t status = QKStreamWriteUInt8(0, stream);
    // The table has to be collected and written before the object, whose record refers to fonts by
    // index into it.
    if (status == kQKStreamOk && !QKLogicalFontTableCollect(object, part))
        status = kQKStreamError;
    if (status == kQKStreamOk)
        status = QKLogicalFontTableWrite(stream, version);
    if (status == kQKStreamOk)
        status = object->save(stream, part, false);
    // Controls follow the card's own record, in the order in which LoadByTag reads them back.
    if (status == kQKStreamOk && object->getType() == kQKObjectTypeCard)
        status = static_cast<QKCard *>(object)->saveControls(stream, part);
    // The closing zero that LoadByTag insists on.
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(0, stream);
    QKstackfileversion = saved;
    return status;
}

// The length is known only after the body is written, so a zero holds its place and is overwritten
// later. For a first record the body starts at 12; if it ends at 112, the length 100 goes to
// offset 8, and the position returns to 112 so that another record can follow.
static uint32_t WriteRecord(QKObjectPickle *pickle, QKObject *object, uint32_t part) {
    QKFileHandle *stream = pickle->stream;
    QKsaveoffset = {0, 0};
    uint32_t status = QKSystemWrite(pickle->legacy ? kMagics[2] : kMagics[0], 1, kMagicSize, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(0, stream);
    uint64_t start = QKSystemTell(stream);
    if (status == kQKStreamOk)
        status = Serialise(stream, object, part, pickle->legacy ? 2700 : 7000);
    // A legacy record holds the same object three times, oldest format first, all under one
    // length. ReadRecord relies on the order 2700, 5500, 7000.
    if (status == kQKStreamOk && pickle->legacy)
        status = Serialise(stream, object, part, 5500);
    if (status == kQKStreamOk && pickle->legacy)
        status = Serialise(stream, object, part, 7000);
    uint64_t end = QKSystemTell(stream);
    // The length field has 32 bits; a longer body fails rather than being stored cut short.
    if (status == kQKStreamOk && end - start > UINT32_MAX)
        status = kQKStreamError;
    if (status == kQKStreamOk)
        status = QKSystemSeekSet(stream, int64_t(start - 4));
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(uint32_t(end - start), stream);
    if (status == kQKStreamOk)
        status = QKSystemSeekSet(stream, int64_t(end));
    return status;
}

void QKObjectPickleWrite(QKObjectPickle *pickle, QKObject *object, uint32_t part) {
    if (pickle == nullptr || pickle->failed)
        return;
    if (WriteRecord(pickle, object, part) != kQKStreamOk)
        pickle->failed = 1;
    // Done after a failure too, so the table does not hold on to the names of the objects
    // collected.
    QKLogicalFontTableClear();
}

// A failed writer hands over nothing: part of a record would read as damage at best.
bool QKObjectPickleFinish(QKObjectPickle *pickle, QKDataRef &r_data) {
    r_data = nullptr;
    if (pickle == nullptr)
        return false;
    void *bytes = nullptr;
    uint32_t count = 0;
    // The close stands first in the condition so that it runs even for a failed pickle; otherwise
    // the stream would stay open.
    bool ok = QKSystemCloseMemoryFileTakingBuffer(pickle->stream, bytes, count) == kQKStreamOk && !pickle->failed;
    bool failed = pickle->failed != 0;
    delete pickle;
    if (!ok || failed) {
        QKMemoryDeallocate(bytes);
        return false;
    }
    return QKDataCreateWithBytesAndRelease(bytes, count, r_data);
}

bool QKObjectPickleObject(QKObject *object, uint32_t part, QKDataRef &r_data) {
    QKObjectPickle *pickle = QKObjectPickleBegin(false);
    QKObjectPickleWrite(pickle, object, part);
    return QKObjectPickleFinish(pickle, r_data);
}

// ---------------------------------------------------------------------------------------
// Reading.

// Per-card data travels as the data of card 0; it becomes the destination card's.
//
// A field gives its record of card 0 to the card (none with sharedText; id 0 leaves it), a
// button its hilite of card 0.
class QKPickleRehomer : public QKObjectVisitor {
public:
    explicit QKPickleRehomer(uint32_t card_id) : m_card_id(card_id) {}
    bool onField(QKObject *field) override {
        static_cast<QKField *>(field)->bindCardData(m_card_id);
        return true;
    }
    bool onButton(QKObject *button) override { return rehome(button); }

private:
    bool rehome(QKObject *object) {
        QKControl *control = static_cast<QKControl *>(object);
        // Looks up the data stored under card 0; a control without any is left alone and the walk
        // goes on.
        QKCardData *data = control->getCardData(0, true);
        if (data != nullptr)
            control->setCardData(data, m_card_id);
        return true;
    }
    uint32_t m_card_id;
};

static QKObject *NewObjectForTag(uint8_t tag) {
    if (tag == kQKRecordTagStack) {
        QKStack *stack = nullptr;
        return QKModeCreateStack(stack) ? stack : nullptr;
    }
    if (tag == kQKRecordTagCard)
        return new (std::nothrow) QKCard;
    return QKRecordCreateObject(tag);
}

// Reads in the order Serialise wrote. A last byte other than zero means the loaders did not stop
// where the record ends, and the object is refused.
static uint32_t LoadByTag(QKObject *object, QKFileHandle *stream, uint32_t version) {
    uint32_t status = object->load(stream, version);
    // A pickled main stack carries its substacks.
    if (status == kQKStreamOk && object->getType() == kQKObjectTypeStack)
        status = static_cast<QKStack *>(object)->loadSubstacks(stream, version);
    if (status == kQKStreamOk && object->getType() == kQKObjectTypeCard)
        status = static_cast<QKCard *>(object)->loadControls(stream, version);
    uint8_t terminator = 0;
    if (status == kQKStreamOk)
        status = QKStreamReadUInt8(terminator, stream);
    if (status == kQKStreamOk && terminator != 0)
        status = kQKStreamError;
    return status;
}

// The card that per-card data should move to: the current card of the owner's stack. It is 0,
// meaning none, for a card itself, without an owner, or when the stack has no current card.
static uint32_t DestinationCard(QKObject *object, QKObject *owner) {
    if (object->getType() == kQKObjectTypeCard || owner == nullptr)
        return 0;
    QKStack *stack = owner->getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    return card != nullptr ? card->getId() : 0;
}

bool QKObjectReadByTag(QKFileHandle *stream, uint32_t version, QKObject *owner, QKObject *&r_object) {
    uint8_t charset = 0, tag = 0;
    uint32_t status = QKStreamReadUInt8(charset, stream);
    // A global setting that the string reads below depend on, so it must be set before the font
    // table is read.
    QKStreamTranslateChars = charset != 0;
    if (status == kQKStreamOk)
        status = QKLogicalFontTableRead(stream, version);
    if (status == kQKStreamOk)
        status = QKStreamReadUInt8(tag, stream);
    QKObject *object = status == kQKStreamOk ? NewObjectForTag(tag) : nullptr;
    if (object == nullptr)
        return false;
    // The parent is set before loading, so the object already has its owner while its record is
    // read. A stack does not get the owner as its parent here.
    if (tag != kQKRecordTagStack && owner != nullptr)
        object->setParent(owner);
    status = LoadByTag(object, stream, version);
    // Styled text holds no controls to rehome; walking its every block costs as much as a
    // tenth of reading a large clipboard text back.
    QKPickleRehomer rehomer(DestinationCard(object, owner));
    // Any failure deletes the partly loaded object and leaves r_object untouched.
    if (status != kQKStreamOk || (tag != kQKRecordTagStyledText && !object->visit(1, 0, rehomer))) {
        delete object;
        return false;
    }
    r_object = object;
    return true;
}

// One record: the magic's version, then for the legacy magic the later serialisations
// where they read.
static bool ReadRecord(QKFileHandle *stream, uint32_t version, QKObject *owner, QKObject *&r_object) {
    QKObject *object = nullptr;
    if (!QKObjectReadByTag(stream, version, owner, object))
        return false;
    // A record of version 5500 or 7000 holds one serialisation and leaves the loop at once. For
    // 2700 each later one that reads replaces the object before it: if 5500 reads and 7000 does
    // not, the 5500 object is returned, and that is no error.
    for (uint32_t later : {5500u, 7000u}) {
        if (version != 2700)
            break;
        QKObject *better = nullptr;
        if (!QKObjectReadByTag(stream, later, owner, better))
            break;
        // The older object goes only once its replacement is complete.
        delete object;
        object = better;
    }
    r_object = object;
    return true;
}

// Compares eight bytes, so the caller must have made sure that they are there.
static int32_t MagicIndex(const uint8_t *bytes) {
    for (int32_t i = 0; i < 3; i++)
        if (memcmp(bytes, kMagics[i], kMagicSize) == 0)
            return i;
    return -1;
}

void QKObjectUnpickleFreeRing(QKObject *ring) {
    while (ring != nullptr) {
        QKObject *object = ring;
        // The loop relies on this call to move ring on to another member, or to null after the
        // last, before the object is deleted.
        object->remove(ring);
        delete object;
    }
}

// All or nothing: either every record in the data reads and the ring holds their objects, or the
// ring is freed and null is returned. Empty data gives null as well.
QKObject *QKObjectUnpickle(QKDataRef data, QKObject *owner) {
    if (data == nullptr || QKDataGetByteCount(data) == 0)
        return nullptr;
    const uint8_t *bytes = QKDataGetBytePtr(data);
    uint32_t left = QKDataGetByteCount(data);
    QKObject *ring = nullptr;
    bool ok = true;
    while (ok && left > 0) {
        // Fewer than 12 bytes left cannot hold a header and count as an unknown magic, so trailing
        // bytes fail the whole data.
        int32_t magic = left >= kRecordHeaderSize ? MagicIndex(bytes) : -1;
        uint32_t length = magic < 0 ? 0
                                    : uint32_t(bytes[8]) << 24 | uint32_t(bytes[9]) << 16 | uint32_t(bytes[10]) << 8 |
                                          uint32_t(bytes[11]);
        // The subtraction cannot wrap, since a known magic implies at least 12 bytes left.
        ok = magic >= 0 && length <= left - kRecordHeaderSize;
        // The stream covers this record's body alone, so reading cannot run on into the next
        // record.
        QKFileHandle *stream = ok ? QKSystemOpenMemoryFile(bytes + kRecordHeaderSize, length) : nullptr;
        QKObject *object = nullptr;
        ok = stream != nullptr && ReadRecord(stream, kMagicVersions[magic], owner, object);
        if (stream != nullptr)
            QKSystemCloseFile(stream);
        QKLogicalFontTableClear();
        if (ok)
            object->appendTo(ring);
        bytes += kRecordHeaderSize + length;
        // With 250 bytes left and a length of 100, 138 remain for the next record; a failure sets
        // the rest to 0.
        left -= ok ? kRecordHeaderSize + length : left;
    }
    if (!ok) {
        QKObjectUnpickleFreeRing(ring);
        return nullptr;
    }
    return ring;
}
