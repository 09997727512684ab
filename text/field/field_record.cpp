// The field's stack-file record. Big-endian, after the tag byte:
//
//   u8   10
//        the object record; its extended data opens with the field's block (below)
//   4 x i16  left, right, top, bottom margin
//   i16  first indent
//   when flag 0x4000000: u16 n, n x u16 tab stops
//        the custom property sets
//        card-data records, tag 11 each (with sharedText only card 0's)
//        the vertical, then the horizontal scrollbar's record (tag 15), when they exist
//
// The field's extended block: a tag header whose tag is a set of bits and whose length
// counts what follows: bit 0 the text direction as u8, bit 1 u16 count and one u8 per tab
// alignment. The reader reads what the bits announce only when the length holds it, then
// skips to the block's end; the rest of the extended data is the object's.
//
// A record is outside input: every count is checked against the bytes that remain before
// anything is allocated, and a record that does not fit fails with status 2. The caller
// deletes a field that failed, so nothing of it is kept.
//
// Files of version 2000 and before kept the rectangle with the focus border around it: the
// reader takes 2 pixels off each side and the writer of such a version puts them back.
#include "text/field/field.h"

#include "controls/scrollbar.h"
#include "formats/stream_primitives.h"
#include "objects/object_stream.h"
#include "runtime/globals.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"
#include "text/model/card_data.h"
#include "text/model/paragraph.h"

#include <new>

namespace {

constexpr uint32_t kInsetVersion = 2000;
constexpr int16_t kOldInset = 2;
constexpr uint32_t kBlockDirection = 1;
constexpr uint32_t kBlockAlignments = 2;

} // namespace

// ---------------------------------------------------------------------------------------
// Save.

// While the record is written the records hold their paragraphs: an open field lends its
// current (and, during a card change, previous) ones and takes them back afterwards.
struct QKFieldSaveLoan {
    QKField &field;
    QKParagraph *current = nullptr;
    QKParagraph *previous = nullptr;
    int32_t hscroll, vscroll;

    explicit QKFieldSaveLoan(QKField &f) : field(f), hscroll(f.m_hscroll), vscroll(f.m_vscroll) {
        if (field.getOpenCount() != 0 && field.m_paragraphs != nullptr && field.m_card_data != nullptr) {
            field.resetLayoutAnchors();
            current = field.m_paragraphs;
            field.m_card_data->setParagraphs(current);
        }
        if (field.m_previous_paragraphs != nullptr && field.m_previous_card_data != nullptr &&
            field.m_previous_paragraphs != current) {
            previous = field.m_previous_paragraphs;
            field.m_previous_card_data->setParagraphs(previous);
        }
    }
    ~QKFieldSaveLoan() {
        if (previous != nullptr)
            field.m_previous_card_data->takeParagraphs();
        if (current == nullptr)
            return;
        field.m_card_data->takeParagraphs();
        field.m_top_paragraph = field.m_focus_paragraph = current;
        // Laid out again without messages, then back at the offsets it had.
        bool quiet = field.getStateBits(kQKObjectStateNoMessages);
        field.setMessagesSuppressed(false);
        field.relayout(false);
        field.setMessagesSuppressed(!quiet);
        field.m_hscroll = hscroll;
        field.m_vscroll = vscroll;
        field.m_top_y = field.m_focus_y = field.topMargin - vscroll;
        field.resetScrollbars(false);
    }
};

uint32_t QKField::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    uint32_t bits = 0, length = 0;
    if (m_text_direction != -1) {
        bits |= kBlockDirection;
        length += 1;
    }
    bool alignments = m_ntabs != 0 || m_nalignments != 0;
    uint16_t count = alignments ? m_nalignments : 0;
    if (alignments) {
        bits |= kBlockAlignments;
        length += 2 + uint32_t(count);
    }
    uint32_t status = stream.writeTag(bits, length);
    if (status == kQKStreamOk && (bits & kBlockDirection) != 0)
        status = stream.writeUInt8(uint8_t(m_text_direction));
    if (status == kQKStreamOk && alignments) {
        status = stream.writeUInt16(count);
        for (uint16_t i = 0; i < count && status == kQKStreamOk; i++)
            status = stream.writeUInt8(uint8_t(m_alignments[i]));
    }
    if (status == kQKStreamOk)
        status = QKObject::saveExtendedData(stream, part);
    return status;
}

uint32_t QKField::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    QKFieldSaveLoan loan(*this);
    setFlag(m_ntabs != 0, kQKFieldFlagTabStops);
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagField, stream);
    if (status != kQKStreamOk)
        return status;
    bool extended = force_extended || m_text_direction != -1 || m_nalignments != 0;
    if (QKstackfileversion <= kInsetVersion) {
        QKRectangle kept = getRect();
        QKObject::setRect(QKRectangleInset(kept, int16_t(-kOldInset)));
        status = QKObject::save(stream, part, extended);
        QKObject::setRect(kept);
    } else {
        status = QKObject::save(stream, part, extended);
    }
    int16_t numbers[5] = {leftMargin, rightMargin, topMargin, bottomMargin, m_first_indent};
    for (int16_t n : numbers)
        if (status == kQKStreamOk)
            status = QKStreamWriteInt16(n, stream);
    if (status == kQKStreamOk && m_ntabs != 0) {
        status = QKStreamWriteUInt16(m_ntabs, stream);
        for (uint16_t i = 0; i < m_ntabs && status == kQKStreamOk; i++)
            status = QKStreamWriteUInt16(m_tabs[i], stream);
    }
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    if (status == kQKStreamOk && m_card_data != nullptr) {
        QKCardData *record = m_card_data;
        do {
            // A copy for another card carries the card's text as the data of card 0, which
            // the reader gives to the card it lands on.
            uint32_t id = record->getId();
            bool travels = part != 0 && id == part && !getFlag(kQKFieldFlagSharedText);
            if (travels)
                record->setId(0);
            if (!getFlag(kQKFieldFlagSharedText) || record->getId() == 0)
                status = record->save(stream, kQKCardDataTagField, travels ? 0 : part);
            if (travels)
                record->setId(id);
            record = static_cast<QKCardData *>(record->next());
        } while (status == kQKStreamOk && record != m_card_data);
    }
    if (status == kQKStreamOk && m_vscrollbar != nullptr)
        status = QKRecordSaveControl(m_vscrollbar, stream, part, false);
    if (status == kQKStreamOk && m_hscrollbar != nullptr)
        status = QKRecordSaveControl(m_hscrollbar, stream, part, false);
    return status;
}

// ---------------------------------------------------------------------------------------
// Load.

uint32_t QKField::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    if (length == 0)
        return kQKStreamOk;
    uint32_t bits = 0, block = 0, header = 0;
    uint32_t status = stream.readBlockHeader(length, bits, block, header);
    if (status != kQKStreamOk)
        return status;
    // What the bits announce must lie inside the block.
    uint32_t need = (bits & kBlockDirection) != 0 ? 1 : 0;
    if ((bits & kBlockAlignments) != 0)
        need += 2;
    if (need > block)
        return kQKStreamError;
    uint8_t direction = 0;
    if ((bits & kBlockDirection) != 0)
        status = stream.readUInt8(direction);
    uint16_t count = 0;
    int32_t *alignments = nullptr;
    if (status == kQKStreamOk && (bits & kBlockAlignments) != 0) {
        status = stream.readUInt16(count);
        if (status == kQKStreamOk && uint32_t(count) > block - need)
            status = kQKStreamError;
        if (status == kQKStreamOk && count != 0 && !QKMemoryNewArray(count, sizeof(int32_t), alignments))
            status = kQKStreamError;
        for (uint16_t i = 0; i < count && status == kQKStreamOk; i++) {
            uint8_t code = 0;
            status = stream.readUInt8(code);
            alignments[i] = code;
        }
    }
    if (status == kQKStreamOk)
        status = stream.skipTo(block);
    if (status != kQKStreamOk) {
        QKMemoryDeleteArray(alignments);
        return status;
    }
    if ((bits & kBlockDirection) != 0)
        m_text_direction = int8_t(direction);
    if (count != 0) {
        QKMemoryDeleteArray(m_alignments);
        m_alignments = alignments;
        m_nalignments = count;
    }
    return QKObject::loadExtendedData(stream, version, length - header - block);
}

// Tab stops: the count is checked against the bytes left before the array is made.
static uint32_t LoadTabStops(QKFileHandle *stream, uint16_t *&r_stops, uint16_t &r_count) {
    r_stops = nullptr;
    r_count = 0;
    uint16_t count = 0;
    uint32_t status = QKStreamReadUInt16(count, stream);
    if (status != kQKStreamOk)
        return status;
    if (uint64_t(count) * 2 > QKStreamGetBytesLeft(stream))
        return kQKStreamError;
    uint16_t *stops = nullptr;
    if (count != 0 && !QKMemoryNewArray(count, sizeof(uint16_t), stops))
        return kQKStreamError;
    for (uint16_t i = 0; i < count && status == kQKStreamOk; i++)
        status = QKStreamReadUInt16(stops[i], stream);
    if (status != kQKStreamOk) {
        QKMemoryDeleteArray(stops);
        return status;
    }
    r_stops = stops;
    r_count = count;
    return kQKStreamOk;
}

// A scrollbar record fills the slot its flag asks for; false when none wants it.
bool QKField::takeScrollbarRecord(QKFileHandle *stream, uint32_t version, uint32_t &r_status) {
    bool vertical = getFlag(kQKFieldFlagVScrollbar) && m_vscrollbar == nullptr;
    if (!vertical && !(getFlag(kQKFieldFlagHScrollbar) && m_hscrollbar == nullptr))
        return false;
    QKScrollbar *bar = new (std::nothrow) QKScrollbar;
    if (bar == nullptr) {
        r_status = kQKStreamError;
        return true;
    }
    bar->setParent(this);
    r_status = bar->load(stream, version);
    if (r_status != kQKStreamOk) {
        delete bar;
        return true;
    }
    bar->setFlag(getFlag(kQKObjectFlagDisabled), kQKObjectFlagDisabled);
    bar->setMessagesSuppressed(false);
    bar->setEmbedded(true);
    (vertical ? m_vscrollbar : m_hscrollbar) = bar;
    m_scrollbar_width = int16_t(m_vscrollbar != nullptr ? m_vscrollbar->getRect().width : m_hscrollbar->getRect().height);
    return true;
}

// The records after the field's own: card data and scrollbars, up to the first other tag,
// which is given back.
uint32_t QKField::loadChildRecords(QKFileHandle *stream, uint32_t version) {
    while (QKStreamGetBytesLeft(stream) != 0) {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag == kQKCardDataTagField) {
            QKCardData *record = new (std::nothrow) QKCardData;
            if (record == nullptr)
                return kQKStreamError;
            status = record->load(stream, this, version);
            if (status != kQKStreamOk) {
                delete record;
                return status;
            }
            record->appendTo(m_card_data);
            continue;
        }
        if (tag == kQKRecordTagScrollbar && takeScrollbarRecord(stream, version, status)) {
            if (status != kQKStreamOk)
                return status;
            continue;
        }
        return QKSystemSeekCurrent(stream, -1) == kQKSystemStreamOk ? kQKStreamOk : kQKStreamError;
    }
    return kQKStreamOk;
}

// The tag 10 was read by the caller.
uint32_t QKField::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    int16_t numbers[5] = {0, 0, 0, 0, 0};
    for (int16_t &n : numbers)
        if (status == kQKStreamOk)
            status = QKStreamReadInt16(n, stream);
    uint16_t *stops = nullptr;
    uint16_t count = 0;
    if (status == kQKStreamOk && getFlag(kQKFieldFlagTabStops))
        status = LoadTabStops(stream, stops, count);
    if (status != kQKStreamOk)
        return status;
    leftMargin = numbers[0], rightMargin = numbers[1], topMargin = numbers[2], bottomMargin = numbers[3];
    m_first_indent = numbers[4];
    m_top_y = m_focus_y = m_selection_first_y = topMargin;
    QKMemoryDeleteArray(m_tabs);
    m_tabs = stops;
    m_ntabs = count;
    setFlag(false, kQKFieldFlagTabStops);
    if (version <= kInsetVersion) {
        QKObject::setRect(QKRectangleInset(getRect(), kOldInset));
        if (getFlag(kQKFieldFlagListBehavior))
            setFlag(true, kQKObjectFlagTraversalOn);
    }
    if (getFlag(kQKFieldFlagVGrid))
        setFlag(true, kQKFieldFlagDontWrap);
    status = QKRecordReadPropertySets(this, stream, version);
    if (status == kQKStreamOk)
        status = loadChildRecords(stream, version);
    return status;
}
