// The card record. In a stack file, after the stack record:
//
//   tag 4, the object record, the custom property sets, then for each entry of the card's
//   object list from the bottom: byte 7 and the control's id (u32).
//
// The list has no count: the first byte that is not 7 is the next record's tag and is left
// in the stream. A copied card (clipboard, pickles) is followed by the full tagged records
// of its entries' controls, in the same order.
#include "stacks/card.h"

#include "runtime/globals.h"
#include "objects/control.h"
#include "stacks/group.h"
#include "stacks/object_ref.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"
#include "formats/stream_primitives.h"

#include <new>

constexpr uint32_t kCardFlagOpaque = 0x40;
// Files below this version know no card ink: the card copies.
constexpr uint32_t kOpaqueCardsBelow = 2700;
constexpr uint8_t kInkCopy = 3;

uint32_t QKObjectRef::save(QKFileHandle *stream) {
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagObjectRef, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(m_id, stream);
    return status;
}

uint32_t QKObjectRef::load(QKFileHandle *stream) {
    return QKStreamReadUInt32(m_id, stream);
}

uint32_t QKCard::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    bool old = QKstackfileversion < kOpaqueCardsBelow;
    uint32_t flags = getFlags();
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagCard, stream);
    if (old)
        setFlag(true, kCardFlagOpaque);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, force_extended);
    if (old) {
        setFlag(false, ~flags);
        setFlag(true, flags);
        setInk(kInkCopy);
    }
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    QKObjectRef *entry = m_objects;
    if (entry == nullptr || status != kQKStreamOk)
        return status;
    do {
        status = entry->save(stream);
        entry = entry->nextRef();
    } while (status == kQKStreamOk && entry != m_objects);
    return status;
}

// The entries' ids; the tag 4 was read by the caller that made the card.
uint32_t QKCard::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    if (status != kQKStreamOk)
        return status;
    if (version < kOpaqueCardsBelow) {
        setFlag(true, kCardFlagOpaque);
        setInk(kInkCopy);
    }
    QKRectangle rect = getRect();
    rect.y = 0;
    QKObject::setRect(rect);
    status = QKRecordReadPropertySets(this, stream, version);
    uint8_t tag = 0;
    if (status == kQKStreamOk)
        status = QKStreamReadUInt8(tag, stream);
    while (status == kQKStreamOk && tag == kQKRecordTagObjectRef) {
        QKObjectRef *entry = new (std::nothrow) QKObjectRef(this, 0);
        if (entry == nullptr)
            return kQKStreamError;
        status = entry->load(stream);
        if (status != kQKStreamOk) {
            delete entry;
            return status;
        }
        entry->appendTo(m_objects);
        status = QKStreamReadUInt8(tag, stream);
    }
    if (status != kQKStreamOk)
        return status;
    return QKSystemSeekCurrent(stream, -1);
}

uint32_t QKCard::saveControls(QKFileHandle *stream, uint32_t part) {
    QKObjectRef *entry = m_objects;
    if (entry == nullptr)
        return kQKStreamOk;
    uint32_t status = kQKStreamOk;
    do {
        QKControl *control = entry->getObject();
        status = control != nullptr ? QKRecordSaveControl(control, stream, part, false) : kQKStreamError;
        entry = entry->nextRef();
    } while (status == kQKStreamOk && entry != m_objects);
    return status;
}

// The controls of a copied card, one tagged record per entry; the card owns them.
uint32_t QKCard::loadControls(QKFileHandle *stream, uint32_t version) {
    QKObjectRef *entry = m_objects;
    if (entry == nullptr)
        return kQKStreamOk;
    // Owned from the first one on, so that a failure part way frees those already read.
    setState(true, kQKCardStateOwnsControls);
    do {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        QKControl *control = nullptr;
        status = QKRecordLoadControl(tag, this, stream, version, control);
        if (status != kQKStreamOk)
            return status;
        // A copy's group is the card's alone until it is placed: not shared, so that the
        // card deletes it with itself (a pasted background is marked again when placed).
        if (tag == kQKRecordTagGroup)
            control->setFlag(false, kQKGroupFlagSharedBehavior);
        entry->setObject(control);
        if (entry->getCachedObject() != control) {
            delete control;
            return kQKStreamError;
        }
        entry = entry->nextRef();
    } while (entry != m_objects);
    return kQKStreamOk;
}
