// Paragraph attributes: the record, its file form, the getters with the field's defaults,
// the geometry and list numbers.
#include "text/model/paragraph_attributes.h"

#include "formats/stream_primitives.h"
#include "graphics/gfx/geometry.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "runtime/globals.h"
#include "text/model/block.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Flags bits beside the presence bits.
static constexpr uint32_t kAlignShift = 20, kAlignMask = 0x3u << kAlignShift;
// The flags word holds values as well as presence bits: alignment sits in bits 20-21, list style
// in bits 22-25 and list depth in bits 26-29. The masks must not overlap each other or the
// presence bits below bit 20.
static constexpr uint32_t kListStyleShift = 22, kListStyleMask = 0xfu << kListStyleShift;
// Style and depth have no separate presence bits: kQKParagraphAttrListStyle covers both. A depth
// of 2 is held as 2 << 26, or 0x8000000.
static constexpr uint32_t kListDepthShift = 26, kListDepthMask = 0xfu << kListDepthShift;
// The presence bits stored in the first flags word, and those that need the packed word.
static constexpr uint32_t kStoredFlagsMask = 0xffff;
// Any one of these bits brings in the single packed word that serves all five. The measuring,
// writing and reading code must test this same mask, or the fields after the word shift by two
// bytes.
static constexpr uint32_t kPackedWordBits = kQKParagraphAttrTextAlign | kQKParagraphAttrListStyle |
                                            kQKParagraphAttrHGrid | kQKParagraphAttrVGrid |
                                            kQKParagraphAttrDontWrap;
// Bits 16-19 do not fit the first flags word, so they travel in a second one, moved down by 16.
static constexpr uint32_t kExtendedBits = 0xf0000;
// The legacy string form's length word counts the terminator.
static constexpr uint32_t kLegacyStringMax = 0xfffe;

// ---------------------------------------------------------------------------------------
// Record bounds.

QKTextRecordBound::QKTextRecordBound(QKFileHandle *stream) : m_stream(stream) {}

// Call this with the stream just past the length word, because the end is counted from the current
// position. A length beyond the end of the file is refused, unless the stream reports UINT64_MAX,
// which skips the check.
uint32_t QKTextRecordBound::setLength(uint64_t length) {
    uint64_t file_left = QKStreamGetBytesLeft(m_stream);
    if (file_left != UINT64_MAX && length > file_left)
        return kQKStreamError;
    m_bounded = true;
    // The end is an absolute position: a length of 10 taken at position 102 gives 112.
    m_end = QKSystemTell(m_stream) + length;
    return kQKStreamOk;
}

// Gives the smaller of what the record and the file still hold. Before setLength has succeeded
// only the file counts.
uint64_t QKTextRecordBound::left() const {
    uint64_t file_left = QKStreamGetBytesLeft(m_stream);
    if (!m_bounded)
        return file_left;
    uint64_t position = QKSystemTell(m_stream);
    // Both values are unsigned, so a position past the end must give 0 here; a plain subtraction
    // would wrap to a huge count and let further reads through.
    uint64_t record_left = position < m_end ? m_end - position : 0;
    return std::min(record_left, file_left);
}

// Moves over whatever the reader did not consume, so the stream stands at the next record even
// when this one has fields the reader does not know. Having read past the end is an error, since
// the record's length and its contents then disagree.
uint32_t QKTextRecordBound::skipToEnd() const {
    if (!m_bounded)
        return kQKStreamOk;
    uint64_t position = QKSystemTell(m_stream);
    if (position > m_end)
        return kQKStreamError;
    if (position == m_end)
        return kQKStreamOk;
    return QKSystemSeekCurrent(m_stream, int64_t(m_end - position)) == kQKSystemStreamOk ? kQKStreamOk
                                                                                         : kQKStreamError;
}

// Reads one of two string forms: a compact length with UTF-8 bytes, or a 16-bit length with native
// characters. On success the caller owns a reference to r_string, the empty string included; on
// failure r_string is not to be used.
uint32_t QKTextRecordBound::readString(bool unicode, QKStringRef &r_string) const {
    uint32_t length = 0;
    uint32_t status;
    if (unicode)
        status = QKStreamReadCompactLength(length, m_stream);
    else {
        uint16_t word = 0;
        status = QKStreamReadUInt16(word, m_stream);
        length = word;
    }
    if (status != kQKStreamOk)
        return status;
    // The shared empty string is retained so that the caller can release the result the same way
    // in both cases.
    if (length == 0) {
        r_string = QKValueRetain(kQKEmptyString);
        return kQKStreamOk;
    }
    // Checked before the allocation, so a damaged length cannot ask for more memory than the
    // record has bytes.
    if (!has(length))
        return kQKStreamError;
    char *bytes = nullptr;
    // One byte more than the length, for the terminator added below. The sum is done in size_t
    // because the length is a 32-bit value.
    if (!QKMemoryAllocate(size_t(length) + 1, bytes))
        return kQKStreamError;
    status = QKStreamReadBytes(bytes, length, m_stream);
    if (status != kQKStreamOk) {
        QKMemoryDeallocate(bytes);
        return status;
    }
    bytes[length] = 0;
    bool made;
    // On success the new string takes over the buffer. On failure it is still ours, which is why
    // the shared exit below frees it.
    if (unicode)
        made = QKStringCreateWithBytesAndRelease(bytes, length, kQKStringEncodingUTF8, false, r_string);
    else {
        // The legacy length counts the terminator.
        uint32_t count = bytes[length - 1] == 0 ? length - 1 : length;
        // The characters are translated in place and without the terminator, and this has to
        // happen before the string takes the buffer.
        if (QKStreamTranslateChars)
            QKCharsMacRomanToNative(bytes, count);
        made = QKStringCreateWithNativeCharsAndRelease(bytes, count, r_string);
    }
    if (!made) {
        QKMemoryDeallocate(bytes);
        return kQKStreamError;
    }
    return kQKStreamOk;
}

// Counts the bytes a string takes in the file, length prefix included, by converting it and
// throwing the converted text away. The result must agree with what QKStreamWriteStringValue
// writes, since it goes into the record's length.
uint32_t QKStringStoredSize(QKStringRef string, uint32_t version) {
    char *bytes = nullptr;
    uint32_t count = 0;
    if (version >= kQKTextVersion7000) {
        if (!QKStringIsEmpty(string) && QKStringConvertToUTF8(string, bytes, count))
            QKMemoryDeallocate(bytes);
        // The compact length takes two bytes below 0x4000 and four from there on: 5 bytes of UTF-8
        // are stored in 7, and 0x4000 bytes in 0x4004.
        return count + (count < 0x4000 ? 2 : 4);
    }
    // The older form has a two-byte length, the characters and a terminator, so 5 native
    // characters take 8 bytes.
    if (!QKStringIsEmpty(string) && QKStringConvertToNative(string, bytes, count))
        QKMemoryDeallocate(bytes);
    // An empty string is its length word alone: no terminator follows.
    return count == 0 ? 2 : count + 3;
}

// ---------------------------------------------------------------------------------------
// The record.

QKParagraphAttributes *QKParagraphAttributesCopy(const QKParagraphAttributes *source) {
    // Makes a deep copy of the two arrays and shares the metadata by taking another reference.
    // Null comes back both for a null source and when memory runs out, so a caller that must tell
    // them apart has to look at the source.
    if (source == nullptr)
        return nullptr;
    QKParagraphAttributes *copy = nullptr;
    if (!QKMemoryNew(sizeof(QKParagraphAttributes), copy))
        return nullptr;
    *copy = *source;
    // The structure assignment has copied the source's array pointers. They are cleared before
    // anything can fail, so that the failure path does not free arrays the source still owns.
    copy->tabs = nullptr;
    copy->alignments = nullptr;
    bool ok = true;
    if (source->tab_count != 0) {
        ok = QKMemoryNewArray(source->tab_count, sizeof(uint16_t), copy->tabs);
        if (ok)
            std::memcpy(copy->tabs, source->tabs, source->tab_count * sizeof(uint16_t));
    }
    // Skipped when the tab array could not be made, so a single failure path below serves both
    // allocations.
    if (ok && source->alignment_count != 0) {
        ok = QKMemoryNewArray(source->alignment_count, sizeof(int32_t), copy->alignments);
        if (ok)
            std::memcpy(copy->alignments, source->alignments, source->alignment_count * sizeof(int32_t));
    }
    // The metadata pointer is still the source's own and has not been retained here. The pieces
    // are therefore freed one by one; QKParagraphAttributesDelete would release a reference that
    // was not taken.
    if (!ok) {
        QKMemoryDeleteArray(copy->tabs);
        QKMemoryDelete(copy);
        return nullptr;
    }
    // Retained only after the last step that can fail, so nothing has to be undone.
    copy->metadata = source->metadata != nullptr ? QKValueRetain(source->metadata) : nullptr;
    return copy;
}

// Frees the record with everything it owns: both arrays and one metadata reference. A pointer
// handed out by a getter, such as the tab stops, is invalid afterwards.
void QKParagraphAttributesDelete(QKParagraphAttributes *attributes) {
    if (attributes == nullptr)
        return;
    QKMemoryDeleteArray(attributes->tabs);
    QKMemoryDeleteArray(attributes->alignments);
    QKValueRelease(attributes->metadata);
    QKMemoryDelete(attributes);
}

// Paragraphs form a ring, so no null link marks the start. The field's current head decides; with
// no field or no head, only a paragraph that is alone counts as first.
bool QKParagraphIsFirst(const QKParagraph &paragraph) {
    QKField *field = paragraph.getOwner();
    QKParagraph *head = field != nullptr ? field->getCurrentParagraphs() : nullptr;
    if (head != nullptr)
        return head == &paragraph;
    return paragraph.isAlone();
}

// In the ring the last paragraph is the one whose next is the head. A lone head is therefore both
// first and last.
bool QKParagraphIsLast(const QKParagraph &paragraph) {
    QKField *field = paragraph.getOwner();
    QKParagraph *head = field != nullptr ? field->getCurrentParagraphs() : nullptr;
    if (head != nullptr)
        return paragraph.next() == head;
    return paragraph.isAlone();
}

// The paragraph's record, made when it has none; null when memory runs out.
static QKParagraphAttributes *Ensure(QKParagraph &paragraph) {
    // The slot is a reference to the paragraph's own pointer, so a new record is attached as soon
    // as it is made. Callers OR bits into flags and switches, and so depend on a new record
    // starting out zeroed.
    QKParagraphAttributes *&slot = paragraph.attributesSlot();
    // A failed allocation leaves the slot at null, which the rest of the code reads as a paragraph
    // without attributes.
    if (slot == nullptr && !QKMemoryNew(sizeof(QKParagraphAttributes), slot))
        slot = nullptr;
    return slot;
}

// The pointer is cleared after the delete, so getters fall back to the defaults and a later call
// does not free the record twice.
void QKParagraph::freeAttributes() {
    QKParagraphAttributesDelete(m_attributes);
    m_attributes = nullptr;
}

// A record without presence bits means the same as no record, so it is dropped. Only the presence
// mask is tested: leftover alignment or list values do not keep it alive. Callers must not use a
// record pointer they fetched before this call.
void QKParagraph::releaseEmptyAttributes() {
    if (m_attributes != nullptr && (m_attributes->flags & kQKParagraphAttrPresenceMask) == 0)
        freeAttributes();
}

// The old record goes first, so `other` has to be a different paragraph. A null `other`, or one
// without a record, leaves this paragraph without attributes, and so does running out of memory.
void QKParagraph::copyAttributes(const QKParagraph *other) {
    freeAttributes();
    m_attributes = other != nullptr ? QKParagraphAttributesCopy(other->m_attributes) : nullptr;
}

// Gives the size of the record as saveAttributes writes it, without the length prefix. Each branch
// matches a write there, so a field added to one must be added to the other. Alignment with a left
// indent gives 2 + 2 + 2 = 6.
uint32_t QKParagraph::measureAttributes() const {
    uint32_t version = QKstackfileversion;
    const QKParagraphAttributes *a = m_attributes;
    // Even without a record the flags word is written, hence 2 and not 0.
    if (a == nullptr)
        return 2;
    uint32_t f = a->flags;
    uint32_t size = 2;
    if ((f & kPackedWordBits) != 0)
        size += 2;
    if ((f & kQKParagraphAttrBorderWidth) != 0)
        size += 1;
    // First indent and list indent share one slot, so they cost two bytes together.
    if ((f & (kQKParagraphAttrFirstIndent | kQKParagraphAttrListIndent)) != 0)
        size += 2;
    for (uint32_t bit : {kQKParagraphAttrLeftIndent, kQKParagraphAttrRightIndent, kQKParagraphAttrSpaceAbove,
                         kQKParagraphAttrSpaceBelow})
        if ((f & bit) != 0)
            size += 2;
    // A count word and two bytes for each stop: 3 stops take 8 bytes.
    if ((f & kQKParagraphAttrTabStops) != 0)
        size += 2 + 2 * uint32_t(a->tab_count);
    if ((f & kQKParagraphAttrBackgroundColor) != 0)
        size += 4;
    if ((f & kQKParagraphAttrBorderColor) != 0)
        size += 4;
    if ((f & kQKParagraphAttrPadding) != 0)
        size += 1;
    if ((f & kExtendedBits) != 0) {
        size += 2;
        if ((f & kQKParagraphAttrMetadata) != 0)
            size += QKStringStoredSize(a->metadata, version);
        if ((f & kQKParagraphAttrListIndex) != 0)
            size += 2;
        // An alignment is an int32_t in memory but a single byte in the file, so 3 alignments take
        // 5 bytes with their count.
        if ((f & kQKParagraphAttrTabAlignments) != 0)
            size += 2 + uint32_t(a->alignment_count);
    }
    return size;
}

// Runs the writes in order, stopping at the first failure.
#define QK_WRITE(call)                                                                                             \
    do {                                                                                                           \
        uint32_t status_ = (call);                                                                                 \
        if (status_ != kQKStreamOk)                                                                                \
            return status_;                                                                                        \
    } while (0)

// Writes the length, the flags word, then the fields that are present in a fixed order that
// loadAttributes repeats. The file version comes from the global that measureAttributes also
// reads, and it must not change between the two. A failed write returns at once and leaves a
// partial record in the stream.
QKStreamStatus QKParagraph::saveAttributes(QKFileHandle *stream) {
    uint32_t version = QKstackfileversion;
    static const QKParagraphAttributes kNone = {};
    const QKParagraphAttributes &a = m_attributes != nullptr ? *m_attributes : kNone;
    uint32_t f = a.flags;
    // This picks the string form and with it the limit that follows. In the older form a text of
    // 0xfffe characters measures 0xfffe + 3 bytes and has a length word of 0xffff, the largest
    // that fits. The test comes before the first write, so a refused record puts nothing in the
    // stream.
    bool unicode = version >= kQKTextVersion7000;
    // The legacy string form cannot hold a longer text: refuse rather than write it cut.
    if ((f & kQKParagraphAttrMetadata) != 0 && !unicode &&
        QKStringStoredSize(a.metadata, version) > kLegacyStringMax + 3)
        return kQKStreamError;
    // The length stands ahead of the data, so it is measured rather than filled in afterwards.
    QK_WRITE(QKStreamWriteCompactLength(measureAttributes(), stream));
    QK_WRITE(QKStreamWriteUInt16(uint16_t(f & kStoredFlagsMask), stream));
    if ((f & kPackedWordBits) != 0) {
        // The packed word has alignment in bits 0-1, list style in bits 2-5, list depth in bits
        // 6-9 and the three switches in bits 10-12. Alignment 2, style 3 and depth 1 give 2 + 12 +
        // 64 = 78, or 0x4E.
        uint32_t packed = ((f & kAlignMask) >> kAlignShift) | (((f & kListStyleMask) >> kListStyleShift) << 2) |
                          (((f & kListDepthMask) >> kListDepthShift) << 6);
        if ((a.switches & kQKParagraphSwitchVGrid) != 0)
            packed |= 0x400;
        if ((a.switches & kQKParagraphSwitchHGrid) != 0)
            packed |= 0x800;
        if ((a.switches & kQKParagraphSwitchDontWrap) != 0)
            packed |= 0x1000;
        QK_WRITE(QKStreamWriteUInt16(uint16_t(packed), stream));
    }
    if ((f & kQKParagraphAttrBorderWidth) != 0)
        QK_WRITE(QKStreamWriteUInt8(a.border_width, stream));
    // The slot is written once for either indent. The presence bits already stored tell the reader
    // which of the two it is.
    if ((f & (kQKParagraphAttrFirstIndent | kQKParagraphAttrListIndent)) != 0)
        QK_WRITE(QKStreamWriteInt16(a.first_indent, stream));
    if ((f & kQKParagraphAttrLeftIndent) != 0)
        QK_WRITE(QKStreamWriteInt16(a.left_indent, stream));
    if ((f & kQKParagraphAttrRightIndent) != 0)
        QK_WRITE(QKStreamWriteInt16(a.right_indent, stream));
    if ((f & kQKParagraphAttrSpaceAbove) != 0)
        QK_WRITE(QKStreamWriteInt16(a.space_above, stream));
    if ((f & kQKParagraphAttrSpaceBelow) != 0)
        QK_WRITE(QKStreamWriteInt16(a.space_below, stream));
    if ((f & kQKParagraphAttrTabStops) != 0) {
        QK_WRITE(QKStreamWriteUInt16(a.tab_count, stream));
        for (uint16_t i = 0; i < a.tab_count; i++)
            QK_WRITE(QKStreamWriteUInt16(a.tabs[i], stream));
    }
    if ((f & kQKParagraphAttrBackgroundColor) != 0)
        QK_WRITE(QKStreamWriteUInt32(a.background_pixel, stream));
    if ((f & kQKParagraphAttrBorderColor) != 0)
        QK_WRITE(QKStreamWriteUInt32(a.border_pixel, stream));
    if ((f & kQKParagraphAttrPadding) != 0)
        QK_WRITE(QKStreamWriteUInt8(a.padding, stream));
    if ((f & kExtendedBits) != 0) {
        // The second flags word is written ahead of its fields, because the reader needs it to
        // know which of them follow.
        QK_WRITE(QKStreamWriteUInt16(uint16_t((f & kExtendedBits) >> 16), stream));
        if ((f & kQKParagraphAttrMetadata) != 0)
            QK_WRITE(QKStreamWriteStringValue(a.metadata != nullptr ? a.metadata : kQKEmptyString, stream, unicode, 2));
        if ((f & kQKParagraphAttrListIndex) != 0)
            QK_WRITE(QKStreamWriteUInt16(a.list_index, stream));
        if ((f & kQKParagraphAttrTabAlignments) != 0) {
            // Each alignment is narrowed to a signed byte, so values have to lie between -128 and
            // 127 to come back unchanged.
            QK_WRITE(QKStreamWriteUInt16(a.alignment_count, stream));
            for (uint16_t i = 0; i < a.alignment_count; i++)
                QK_WRITE(QKStreamWriteInt8(int8_t(a.alignments[i]), stream));
        }
    }
    return kQKStreamOk;
}

// Replaces the paragraph's attributes with those in the stream. The version decides only the
// string form; the presence bits decide the rest. On an error the fields read so far stay in the
// paragraph's record, which still belongs to the paragraph and is freed with it.
QKStreamStatus QKParagraph::loadAttributes(QKFileHandle *stream, uint32_t version) {
    freeAttributes();
    QKTextRecordBound bound(stream);
    uint32_t length = 0;
    uint32_t status = QKStreamReadCompactLength(length, stream);
    if (status != kQKStreamOk)
        return status;
    // Must directly follow the reading of the length, as the record's end is counted from here.
    status = bound.setLength(length);
    if (status != kQKStreamOk)
        return status;
    if (Ensure(*this) == nullptr)
        return kQKStreamError;
    QKParagraphAttributes &a = *m_attributes;
    uint16_t stored = 0;
    QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(stored, stream));
    // A plain assignment, since only the low 16 bits exist yet. The packed values and the extended
    // bits are ORed in later, once their words have been read.
    a.flags = stored;
    if ((a.flags & kPackedWordBits) != 0) {
        uint16_t packed = 0;
        QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(packed, stream));
        // The reverse of the packing in saveAttributes: 0x4E gives alignment 2, style 3 and depth
        // 1.
        a.flags |= (uint32_t(packed & 0x3) << kAlignShift) | (uint32_t((packed >> 2) & 0xf) << kListStyleShift) |
                   (uint32_t((packed >> 6) & 0xf) << kListDepthShift);
        // The switch holds the value, while the presence bit says that the paragraph has its own
        // setting. A present bit with the switch off is therefore meaningful: it overrides a field
        // that has the grid on.
        if ((packed & 0x400) != 0)
            a.switches |= kQKParagraphSwitchVGrid;
        if ((packed & 0x800) != 0)
            a.switches |= kQKParagraphSwitchHGrid;
        if ((packed & 0x1000) != 0)
            a.switches |= kQKParagraphSwitchDontWrap;
    }
    if ((a.flags & kQKParagraphAttrBorderWidth) != 0)
        QK_TEXT_RECORD_READ(1, QKStreamReadUInt8(a.border_width, stream));
    if ((a.flags & (kQKParagraphAttrFirstIndent | kQKParagraphAttrListIndent)) != 0)
        QK_TEXT_RECORD_READ(2, QKStreamReadInt16(a.first_indent, stream));
    if ((a.flags & kQKParagraphAttrLeftIndent) != 0)
        QK_TEXT_RECORD_READ(2, QKStreamReadInt16(a.left_indent, stream));
    if ((a.flags & kQKParagraphAttrRightIndent) != 0)
        QK_TEXT_RECORD_READ(2, QKStreamReadInt16(a.right_indent, stream));
    if ((a.flags & kQKParagraphAttrSpaceAbove) != 0)
        QK_TEXT_RECORD_READ(2, QKStreamReadInt16(a.space_above, stream));
    if ((a.flags & kQKParagraphAttrSpaceBelow) != 0)
        QK_TEXT_RECORD_READ(2, QKStreamReadInt16(a.space_below, stream));
    if ((a.flags & kQKParagraphAttrTabStops) != 0) {
        uint16_t count = 0;
        QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(count, stream));
        // The whole list has to fit in the rest of the record before memory is taken for it. A
        // count of 65535 needs 131070 bytes.
        if (!bound.has(2 * uint64_t(count)))
            return kQKStreamError;
        if (count != 0 && !QKMemoryNewArray(count, sizeof(uint16_t), a.tabs))
            return kQKStreamError;
        // The count is set only once the array exists, so an early return does not leave a count
        // without stops behind it.
        a.tab_count = count;
        for (uint16_t i = 0; i < count; i++)
            QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(a.tabs[i], stream));
    }
    if ((a.flags & kQKParagraphAttrBackgroundColor) != 0)
        QK_TEXT_RECORD_READ(4, QKStreamReadUInt32(a.background_pixel, stream));
    if ((a.flags & kQKParagraphAttrBorderColor) != 0)
        QK_TEXT_RECORD_READ(4, QKStreamReadUInt32(a.border_pixel, stream));
    if ((a.flags & kQKParagraphAttrPadding) != 0)
        QK_TEXT_RECORD_READ(1, QKStreamReadUInt8(a.padding, stream));
    // A later version may append more; the extended part is there only when it fits.
    if (bound.has(2)) {
        uint16_t extended = 0;
        QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(extended, stream));
        // The mask keeps unknown bits out of the value part of flags. An extended word of 0x12
        // becomes 0x120000 and is cut to 0x20000; unmasked, bit 20 would change the alignment.
        a.flags |= (uint32_t(extended) << 16) & kExtendedBits;
        // The file has no separate value for this switch: the presence bit alone means on.
        if ((a.flags & kQKParagraphAttrHidden) != 0)
            a.switches |= kQKParagraphSwitchHidden;
        if ((a.flags & kQKParagraphAttrMetadata) != 0) {
            QKStringRef text = nullptr;
            status = bound.readString(version >= kQKTextVersion7000, text);
            if (status != kQKStreamOk)
                return status;
            // The record keeps the interned string, and the reference from readString is handed
            // over in the call.
            if (!QKValueInternAndRelease(text, a.metadata))
                return kQKStreamError;
        }
        if ((a.flags & kQKParagraphAttrListIndex) != 0)
            QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(a.list_index, stream));
        if ((a.flags & kQKParagraphAttrTabAlignments) != 0) {
            uint16_t count = 0;
            QK_TEXT_RECORD_READ(2, QKStreamReadUInt16(count, stream));
            // One byte for each alignment in the file, although the array made below takes four.
            if (!bound.has(count))
                return kQKStreamError;
            if (count != 0 && !QKMemoryNewArray(count, sizeof(int32_t), a.alignments))
                return kQKStreamError;
            a.alignment_count = count;
            for (uint16_t i = 0; i < count; i++) {
                int8_t code = 0;
                QK_TEXT_RECORD_READ(1, QKStreamReadInt8(code, stream));
                a.alignments[i] = code;
            }
        }
    }
    // Passes over anything a later version has added, and turns a read beyond the stated length
    // into an error.
    return bound.skipToEnd();
}

#undef QK_WRITE

// ---------------------------------------------------------------------------------------
// The flat style record.

// Presence bits shared by the record and the flat form (0x1-0x8000).
static constexpr uint32_t kSharedPresence = 0xffff & ~kQKParagraphAttrTabStops;

// Fills the flat form without copying: tabs and metadata point into the paragraph's record and are
// not retained. They are valid only until that record is changed or freed, so a caller that keeps
// the style longer must copy them.
void QKParagraphExportParagraphStyle(const QKParagraph &paragraph, QKParagraphStyleRecord &r_style) {
    r_style = QKParagraphStyleRecord{};
    r_style.metadata = kQKEmptyString;
    const QKParagraphAttributes *a = paragraph.getAttributes();
    if (a == nullptr)
        return;
    uint32_t f = a->flags;
    // Only the bits that mean the same in both forms are taken over. Tab stops, metadata and list
    // index have their own bits in the flat form and are added below, while the hidden state
    // travels in switches.
    r_style.presence = f & kSharedPresence;
    r_style.packed = ((f & kAlignMask) >> kAlignShift) | (((f & kListStyleMask) >> kListStyleShift) << 2) |
                     (((f & kListDepthMask) >> kListDepthShift) << 6);
    r_style.switches = a->switches;
    r_style.border_width = a->border_width;
    r_style.padding = a->padding;
    // The flat form has separate fields for the two indents, so the presence bit decides which one
    // the shared slot fills. A list indent goes out as a magnitude: -24 becomes 24.
    if ((f & kQKParagraphAttrListIndent) != 0)
        r_style.list_indent = int16_t(std::abs(int32_t(a->first_indent)));
    if ((f & kQKParagraphAttrFirstIndent) != 0)
        r_style.first_indent = a->first_indent;
    r_style.left_indent = a->left_indent;
    r_style.right_indent = a->right_indent;
    r_style.space_above = a->space_above;
    r_style.space_below = a->space_below;
    if ((f & kQKParagraphAttrTabStops) != 0) {
        r_style.presence |= kQKParagraphStyleTabStops;
        r_style.tab_count = a->tab_count;
        r_style.tabs = a->tabs;
    }
    r_style.background_pixel = a->background_pixel;
    r_style.border_pixel = a->border_pixel;
    if ((f & kQKParagraphAttrMetadata) != 0) {
        r_style.presence |= kQKParagraphStyleMetadata;
        r_style.metadata = a->metadata;
    }
    if ((f & kQKParagraphAttrListIndex) != 0) {
        r_style.presence |= kQKParagraphStyleListIndex;
        r_style.list_index = a->list_index;
    }
}

// Builds a complete new record and swaps it in only when all allocations have succeeded, so a
// false result leaves the paragraph as it was. The style's tabs are copied and its metadata is
// interned, so the style may go away afterwards.
bool QKParagraphImportParagraphStyle(QKParagraph &paragraph, const QKParagraphStyleRecord &style) {
    QKParagraphAttributes *&slot = paragraph.attributesSlot();
    // Hidden has no presence bit in the flat form, so it has to be tested apart from `presence`: a
    // style that only hides the paragraph still needs a record.
    bool hidden = (style.switches & kQKParagraphSwitchHidden) != 0;
    if (style.presence == 0 && !hidden) {
        paragraph.freeAttributes();
        return true;
    }
    QKParagraphAttributes *a = nullptr;
    if (!QKMemoryNew(sizeof(QKParagraphAttributes), a))
        return false;
    uint32_t p = style.presence;
    a->flags = p & kSharedPresence;
    // The packed values use the layout of the file's packed word and move to their places in
    // flags.
    a->flags |= (style.packed & 0x3) << kAlignShift;
    a->flags |= ((style.packed >> 2) & 0xf) << kListStyleShift;
    a->flags |= ((style.packed >> 6) & 0xf) << kListDepthShift;
    // Only the three switches that have shared presence bits pass through; hidden is set together
    // with its own presence bit below.
    a->switches = style.switches & (kQKParagraphSwitchVGrid | kQKParagraphSwitchHGrid | kQKParagraphSwitchDontWrap);
    if (hidden) {
        a->flags |= kQKParagraphAttrHidden;
        a->switches |= kQKParagraphSwitchHidden;
    }
    a->border_width = style.border_width;
    a->padding = style.padding;
    // One slot holds both indents: the list indent wins it.
    if ((p & kQKParagraphStyleListIndent) != 0)
        a->first_indent = int16_t(std::abs(int32_t(style.list_indent)));
    else if ((p & kQKParagraphStyleFirstIndent) != 0)
        a->first_indent = style.first_indent;
    // Clears the loser's bit so that the two presence bits do not both claim the slot. A style
    // with list indent -18 and first indent 5 ends with 18 in the slot and only the list indent
    // present.
    if ((p & kQKParagraphStyleListIndent) != 0)
        a->flags &= ~kQKParagraphAttrFirstIndent;
    a->left_indent = style.left_indent;
    a->right_indent = style.right_indent;
    a->space_above = style.space_above;
    a->space_below = style.space_below;
    a->background_pixel = style.background_pixel;
    a->border_pixel = style.border_pixel;
    bool ok = true;
    if ((p & kQKParagraphStyleTabStops) != 0) {
        a->flags |= kQKParagraphAttrTabStops;
        // The presence bit is set even when no stops are given. Such a paragraph has an empty
        // list, and getTabStops then uses the field's stops.
        if (style.tab_count != 0 && style.tabs != nullptr) {
            ok = QKMemoryNewArray(style.tab_count, sizeof(uint16_t), a->tabs);
            if (ok) {
                std::memcpy(a->tabs, style.tabs, style.tab_count * sizeof(uint16_t));
                a->tab_count = style.tab_count;
            }
        }
    }
    // An empty text counts as no metadata, so neither the bit nor a value is stored.
    if (ok && (p & kQKParagraphStyleMetadata) != 0 && !QKStringIsEmpty(style.metadata)) {
        ok = QKValueIntern(style.metadata, a->metadata);
        if (ok)
            a->flags |= kQKParagraphAttrMetadata;
    }
    // Zero means automatic numbering and is not stored as an index.
    if ((p & kQKParagraphStyleListIndex) != 0 && style.list_index != 0) {
        a->flags |= kQKParagraphAttrListIndex;
        a->list_index = style.list_index;
    }
    if (!ok) {
        QKParagraphAttributesDelete(a);
        return false;
    }
    // Tab alignments are not part of the flat form: they stay.
    if (slot != nullptr && (slot->flags & kQKParagraphAttrTabAlignments) != 0) {
        a->flags |= kQKParagraphAttrTabAlignments;
        // The array is moved, not copied, so this step cannot fail. It comes after the failure
        // exit, so that an unsuccessful import does not take the alignments from the old record.
        a->alignments = slot->alignments;
        a->alignment_count = slot->alignment_count;
        // Without this the freeAttributes call below would free the array that the new record now
        // owns.
        slot->alignments = nullptr;
        slot->alignment_count = 0;
    }
    // The old record has to go before the slot is overwritten, as the slot holds the only pointer
    // to it.
    paragraph.freeAttributes();
    slot = a;
    // The new record can still be empty, for example when the style asked only for metadata and
    // the text was empty.
    paragraph.releaseEmptyAttributes();
    return true;
}

// ---------------------------------------------------------------------------------------
// Setters.

// Sets or clears a presence bit with its value; the record made when needed and freed when
// emptied.
template <typename T>
static bool SetField(QKParagraph &paragraph, uint32_t bit, T QKParagraphAttributes::*member, bool set, T value) {
    // Clearing does not create a record: a paragraph without one already has the field unset.
    // False is possible only when setting, and means that memory ran out.
    QKParagraphAttributes *a = paragraph.getAttributes();
    if (set) {
        if ((a = Ensure(paragraph)) == nullptr)
            return false;
        a->flags |= bit;
        a->*member = value;
    } else if (a != nullptr) {
        a->flags &= ~bit;
        // The value is zeroed along with the bit, so a stale number does not reach code that
        // copies the field without testing its presence, such as the flat export.
        a->*member = 0;
        paragraph.releaseEmptyAttributes();
    }
    return true;
}

// Style 0 takes the paragraph out of the list, and the depth goes with it because both hang on the
// same presence bit.
bool QKParagraphSetListStyle(QKParagraph &paragraph, uint32_t style) {
    QKParagraphAttributes *a = paragraph.getAttributes();
    if (style == 0) {
        if (a != nullptr) {
            a->flags &= ~(kQKParagraphAttrListStyle | kListStyleMask | kListDepthMask);
            paragraph.releaseEmptyAttributes();
        }
        return true;
    }
    if ((a = Ensure(paragraph)) == nullptr)
        return false;
    // When the list bit was off, the value bits may be leftovers, so depth starts at 0. When it
    // was on, only the style changes: a paragraph at depth 2 stays at depth 2.
    if ((a->flags & kQKParagraphAttrListStyle) == 0)
        a->flags &= ~(kListStyleMask | kListDepthMask);
    a->flags = (a->flags & ~kListStyleMask) | kQKParagraphAttrListStyle | ((style & 0xf) << kListStyleShift);
    return true;
}

// Setting a depth also sets the shared presence bit. On a paragraph without a style the stored
// style stays 0, so the paragraph still does not count as a list item. Only four bits are kept: 17
// would become 1.
bool QKParagraphSetListDepth(QKParagraph &paragraph, uint32_t depth) {
    QKParagraphAttributes *a = Ensure(paragraph);
    if (a == nullptr)
        return false;
    a->flags = (a->flags & ~kListDepthMask) | kQKParagraphAttrListStyle | ((depth & 0xf) << kListDepthShift);
    return true;
}

// A number of 0 removes the explicit index, and QKParagraphGetListNumber goes back to counting.
bool QKParagraphSetListIndex(QKParagraph &paragraph, uint16_t number) {
    return SetField<uint16_t>(paragraph, kQKParagraphAttrListIndex, &QKParagraphAttributes::list_index, number != 0,
                              number);
}

// Drops the old metadata first, then interns the new. The caller must hold its own reference to
// `metadata`, since the record's reference may be released before the text is read. If interning
// fails, the paragraph is left with none.
bool QKParagraphSetMetadata(QKParagraph &paragraph, QKStringRef metadata) {
    QKParagraphAttributes *a = paragraph.getAttributes();
    if (a != nullptr) {
        QKValueRelease(a->metadata);
        a->metadata = nullptr;
        a->flags &= ~kQKParagraphAttrMetadata;
    }
    bool ok = true;
    if (!QKStringIsEmpty(metadata)) {
        ok = (a = Ensure(paragraph)) != nullptr && QKValueIntern(metadata, a->metadata);
        if (ok)
            a->flags |= kQKParagraphAttrMetadata;
    }
    // Covers two cases at once: the text was the last attribute and is now gone, or Ensure made a
    // record and interning then failed.
    paragraph.releaseEmptyAttributes();
    return ok;
}

bool QKParagraphSetTextAlign(QKParagraph &paragraph, bool set, uint32_t align) {
    QKParagraphAttributes *a = paragraph.getAttributes();
    if (set) {
        if ((a = Ensure(paragraph)) == nullptr)
            return false;
        // The old value is masked out before the new one is ORed in. Without that, changing 1 to 2
        // would give 3.
        a->flags = (a->flags & ~kAlignMask) | kQKParagraphAttrTextAlign | ((align & 3) << kAlignShift);
    } else if (a != nullptr) {
        a->flags &= ~(kQKParagraphAttrTextAlign | kAlignMask);
        paragraph.releaseEmptyAttributes();
    }
    return true;
}

// One of the two indents of the shared slot.
static bool SetSharedIndent(QKParagraph &paragraph, uint32_t bit, uint32_t other, bool set, int16_t indent) {
    // Setting one indent takes away the other's presence bit, since both use first_indent and the
    // last one set must be the only claim on it.
    QKParagraphAttributes *a = paragraph.getAttributes();
    if (a != nullptr && (set || (a->flags & bit) != 0))
        a->flags &= ~other;
    return SetField<int16_t>(paragraph, bit, &QKParagraphAttributes::first_indent, set, indent);
}

bool QKParagraphSetFirstIndent(QKParagraph &paragraph, bool set, int16_t indent) {
    return SetSharedIndent(paragraph, kQKParagraphAttrFirstIndent, kQKParagraphAttrListIndent, set, indent);
}
// The sign is stored as given; getListIndent and the flat export take the magnitude when they read
// it.
bool QKParagraphSetListIndent(QKParagraph &paragraph, bool set, int16_t indent) {
    return SetSharedIndent(paragraph, kQKParagraphAttrListIndent, kQKParagraphAttrFirstIndent, set, indent);
}
bool QKParagraphSetLeftIndent(QKParagraph &paragraph, bool set, int16_t indent) {
    return SetField<int16_t>(paragraph, kQKParagraphAttrLeftIndent, &QKParagraphAttributes::left_indent, set, indent);
}
bool QKParagraphSetRightIndent(QKParagraph &paragraph, bool set, int16_t indent) {
    return SetField<int16_t>(paragraph, kQKParagraphAttrRightIndent, &QKParagraphAttributes::right_indent, set,
                             indent);
}
bool QKParagraphSetSpaceAbove(QKParagraph &paragraph, bool set, int16_t space) {
    return SetField<int16_t>(paragraph, kQKParagraphAttrSpaceAbove, &QKParagraphAttributes::space_above, set, space);
}
bool QKParagraphSetSpaceBelow(QKParagraph &paragraph, bool set, int16_t space) {
    return SetField<int16_t>(paragraph, kQKParagraphAttrSpaceBelow, &QKParagraphAttributes::space_below, set, space);
}
bool QKParagraphSetBackgroundColor(QKParagraph &paragraph, bool set, uint32_t pixel) {
    return SetField<uint32_t>(paragraph, kQKParagraphAttrBackgroundColor, &QKParagraphAttributes::background_pixel,
                              set, pixel);
}
bool QKParagraphSetBorderColor(QKParagraph &paragraph, bool set, uint32_t pixel) {
    return SetField<uint32_t>(paragraph, kQKParagraphAttrBorderColor, &QKParagraphAttributes::border_pixel, set,
                              pixel);
}
bool QKParagraphSetBorderWidth(QKParagraph &paragraph, bool set, uint8_t width) {
    return SetField<uint8_t>(paragraph, kQKParagraphAttrBorderWidth, &QKParagraphAttributes::border_width, set,
                             width);
}
bool QKParagraphSetPadding(QKParagraph &paragraph, bool set, uint8_t padding) {
    return SetField<uint8_t>(paragraph, kQKParagraphAttrPadding, &QKParagraphAttributes::padding, set, padding);
}

// Sets or clears a switch with its presence bit.
static bool SetSwitch(QKParagraph &paragraph, uint32_t bit, uint8_t which, bool set, bool on) {
    // There are three outcomes: set and on, set and off, and not set. Off is stored as a value of
    // its own, so the paragraph can refuse a setting the field has on; not set hands the choice
    // back to the field where the getter asks it.
    QKParagraphAttributes *a = paragraph.getAttributes();
    if (set) {
        if ((a = Ensure(paragraph)) == nullptr)
            return false;
        a->flags |= bit;
        a->switches = uint8_t(on ? a->switches | which : a->switches & ~which);
    } else if (a != nullptr) {
        a->flags &= ~bit;
        a->switches = uint8_t(a->switches & ~which);
        paragraph.releaseEmptyAttributes();
    }
    return true;
}

bool QKParagraphSetHGrid(QKParagraph &paragraph, bool set, bool on) {
    return SetSwitch(paragraph, kQKParagraphAttrHGrid, kQKParagraphSwitchHGrid, set, on);
}
bool QKParagraphSetVGrid(QKParagraph &paragraph, bool set, bool on) {
    return SetSwitch(paragraph, kQKParagraphAttrVGrid, kQKParagraphSwitchVGrid, set, on);
}
bool QKParagraphSetDontWrap(QKParagraph &paragraph, bool set, bool on) {
    return SetSwitch(paragraph, kQKParagraphAttrDontWrap, kQKParagraphSwitchDontWrap, set, on);
}
// `on` serves as both arguments, so showing the paragraph removes the attribute instead of storing
// an off value. This agrees with the file form, where the bit alone means hidden.
bool QKParagraphSetHidden(QKParagraph &paragraph, bool on) {
    return SetSwitch(paragraph, kQKParagraphAttrHidden, kQKParagraphSwitchHidden, on, on);
}

// Copies an array into the record's slot; false when memory runs out (nothing changed).
template <typename T> static bool TakeArrayCopy(const T *values, uint16_t count, T *&x_slot, uint16_t &x_count) {
    // The copy is finished before the old array is freed. This keeps the record intact on failure
    // and also allows `values` to point into the array being replaced.
    T *copy = nullptr;
    if (count != 0) {
        if (!QKMemoryNewArray(count, sizeof(T), copy))
            return false;
        std::memcpy(copy, values, count * sizeof(T));
    }
    QKMemoryDeleteArray(x_slot);
    x_slot = copy;
    x_count = count;
    return true;
}

// Sets or clears a list of the record.
template <typename T>
static bool SetList(QKParagraph &paragraph, uint32_t bit, T *QKParagraphAttributes::*member,
                    uint16_t QKParagraphAttributes::*count_member, bool set, const T *values, uint16_t count) {
    // Setting an empty list differs from clearing: the presence bit is set with a count of 0 and a
    // null array.
    QKParagraphAttributes *a = paragraph.getAttributes();
    if (!set) {
        if (a != nullptr) {
            // A count of 0 allocates nothing, so this call cannot fail and its result needs no
            // test.
            TakeArrayCopy<T>(nullptr, 0, a->*member, a->*count_member);
            a->flags &= ~bit;
            paragraph.releaseEmptyAttributes();
        }
        return true;
    }
    // Remembers whether the record is new, so that a failed copy removes the empty record again
    // but leaves an existing one alone.
    bool made = a == nullptr;
    if ((a = Ensure(paragraph)) == nullptr)
        return false;
    if (!TakeArrayCopy(values, count, a->*member, a->*count_member)) {
        if (made)
            paragraph.freeAttributes();
        return false;
    }
    a->flags |= bit;
    return true;
}

bool QKParagraphSetTabStops(QKParagraph &paragraph, bool set, const uint16_t *stops, uint16_t count) {
    return SetList(paragraph, kQKParagraphAttrTabStops, &QKParagraphAttributes::tabs, &QKParagraphAttributes::tab_count,
                   set, stops, count);
}

bool QKParagraphSetTabAlignments(QKParagraph &paragraph, bool set, const int32_t *alignments, uint16_t count) {
    return SetList(paragraph, kQKParagraphAttrTabAlignments, &QKParagraphAttributes::alignments,
                   &QKParagraphAttributes::alignment_count, set, alignments, count);
}

// ---------------------------------------------------------------------------------------
// Getters.

// Whether the record (none: nothing) has the presence bit.
static bool Has(const QKParagraphAttributes *a, uint32_t bit) { return a != nullptr && (a->flags & bit) != 0; }

// The paragraph's own value wins, then the field's, then left for a paragraph without a field.
uint8_t QKParagraph::getTextAlign() const {
    if (Has(m_attributes, kQKParagraphAttrTextAlign))
        return uint8_t((m_attributes->flags & kAlignMask) >> kAlignShift);
    return uint8_t(m_owner != nullptr ? m_owner->getTextAlign() : kQKTextAlignLeft);
}

uint8_t QKParagraph::getListStyle() const {
    return Has(m_attributes, kQKParagraphAttrListStyle) ? uint8_t((m_attributes->flags & kListStyleMask) >> kListStyleShift) : 0;
}

// Depth is guarded by the list style's presence bit, as it has none of its own. Neither value is
// inherited from the field.
uint8_t QKParagraph::getListDepth() const {
    return Has(m_attributes, kQKParagraphAttrListStyle) ? uint8_t((m_attributes->flags & kListDepthMask) >> kListDepthShift) : 0;
}

uint16_t QKParagraph::getListIndex() const {
    return Has(m_attributes, kQKParagraphAttrListIndex) ? m_attributes->list_index : 0;
}

int16_t QKParagraph::getSpaceAbove() const {
    return Has(m_attributes, kQKParagraphAttrSpaceAbove) ? m_attributes->space_above : 0;
}
int16_t QKParagraph::getSpaceBelow() const {
    return Has(m_attributes, kQKParagraphAttrSpaceBelow) ? m_attributes->space_below : 0;
}
int16_t QKParagraph::getLeftIndent() const {
    return Has(m_attributes, kQKParagraphAttrLeftIndent) ? m_attributes->left_indent : 0;
}
int16_t QKParagraph::getRightIndent() const {
    return Has(m_attributes, kQKParagraphAttrRightIndent) ? m_attributes->right_indent : 0;
}
uint8_t QKParagraph::getBorderWidth() const {
    return Has(m_attributes, kQKParagraphAttrBorderWidth) ? m_attributes->border_width : 0;
}
uint8_t QKParagraph::getPadding() const {
    return Has(m_attributes, kQKParagraphAttrPadding) ? m_attributes->padding : 0;
}

// Without its own value the list indent is eight spaces in the field's font: a space 4 wide gives
// 32. With no field or no font it is 0.
int32_t QKParagraph::getListIndent() const {
    if (Has(m_attributes, kQKParagraphAttrListIndent))
        return int16_t(std::abs(int32_t(m_attributes->first_indent)));
    QKFont *font = m_owner != nullptr ? m_owner->getFont() : nullptr;
    if (font == nullptr)
        return 0;
    int32_t space = font->measureTextWidth(QKStringMakeConstant(" "), QKGfxAffineTransformMakeIdentity());
    return std::max(8 * space, 0);
}

// Positive values move the first line to the right; negative ones make a hanging indent, where the
// other lines start further in. A paragraph in a vertical grid has no first indent, whatever the
// record or the field says.
int32_t QKParagraph::getFirstIndent() const {
    if (isVGrid())
        return 0;
    if (Has(m_attributes, kQKParagraphAttrFirstIndent))
        return m_attributes->first_indent;
    return m_owner != nullptr ? m_owner->getFirstIndent() : 0;
}

// The stops are borrowed from the paragraph, the field or a static, so the caller must not free
// them, nor use them after the attributes change. An empty list of the paragraph's own falls
// through to the field.
void QKParagraph::getTabStops(const uint16_t *&r_stops, uint16_t &r_count, bool &r_grid) const {
    r_grid = isVGrid();
    if (Has(m_attributes, kQKParagraphAttrTabStops) && m_attributes->tab_count != 0) {
        r_stops = m_attributes->tabs;
        r_count = m_attributes->tab_count;
        return;
    }
    if (m_owner != nullptr) {
        // The field's grid state is discarded: r_grid already holds this paragraph's answer, which
        // may differ from the field's.
        bool field_grid;
        m_owner->getTabStops(r_stops, r_count, field_grid);
        return;
    }
    // Static because its address is returned and must outlive the call.
    static const uint16_t kDefault = 64;
    r_stops = &kDefault;
    r_count = 1;
}

// Here the presence bit alone decides: an empty list of the paragraph's own hides the field's
// alignments, unlike an empty list of tab stops.
void QKParagraph::getTabAlignments(const int32_t *&r_alignments, uint16_t &r_count) const {
    if (Has(m_attributes, kQKParagraphAttrTabAlignments)) {
        r_alignments = m_attributes->alignments;
        r_count = m_attributes->alignment_count;
        return;
    }
    r_alignments = nullptr;
    r_count = 0;
    if (m_owner != nullptr)
        m_owner->getTabAlignments(r_alignments, r_count);
}

// A list item is not laid out as a vertical grid, even when its own switch or the field asks for
// one. Otherwise a present bit decides, on or off, before the field is asked.
bool QKParagraph::isVGrid() const {
    if (getListStyle() != 0)
        return false;
    if (Has(m_attributes, kQKParagraphAttrVGrid))
        return (m_attributes->switches & kQKParagraphSwitchVGrid) != 0;
    return m_owner != nullptr && m_owner->getFlag(kQKFieldFlagVGrid);
}

bool QKParagraph::isHGrid() const {
    if (Has(m_attributes, kQKParagraphAttrHGrid))
        return (m_attributes->switches & kQKParagraphSwitchHGrid) != 0;
    return m_owner != nullptr && m_owner->getFlag(kQKFieldFlagHGrid);
}

// Cells of a vertical grid do not wrap, so the grid test comes before the paragraph's own setting
// and overrules it.
bool QKParagraph::isNoWrap() const {
    if (isVGrid())
        return true;
    if (Has(m_attributes, kQKParagraphAttrDontWrap))
        return (m_attributes->switches & kQKParagraphSwitchDontWrap) != 0;
    return m_owner != nullptr && m_owner->getFlag(kQKFieldFlagDontWrap);
}

bool QKParagraph::isHidden() const {
    return Has(m_attributes, kQKParagraphAttrHidden) && (m_attributes->switches & kQKParagraphSwitchHidden) != 0;
}

// The result is borrowed from the paragraph, not retained. The extra null test gives the empty
// string for a record that has the bit but no text.
QKStringRef QKParagraphGetMetadata(const QKParagraph &paragraph) {
    const QKParagraphAttributes *a = paragraph.getAttributes();
    return Has(a, kQKParagraphAttrMetadata) && a->metadata != nullptr ? a->metadata : kQKEmptyString;
}

// Absence has to be read from the result, not from the pixel: 0 is returned for an unset colour
// but can also be a colour.
bool QKParagraphGetBackgroundPixel(const QKParagraph &paragraph, uint32_t &r_pixel) {
    const QKParagraphAttributes *a = paragraph.getAttributes();
    r_pixel = Has(a, kQKParagraphAttrBackgroundColor) ? a->background_pixel : 0;
    return Has(a, kQKParagraphAttrBackgroundColor);
}

bool QKParagraphGetBorderPixel(const QKParagraph &paragraph, uint32_t &r_pixel) {
    const QKParagraphAttributes *a = paragraph.getAttributes();
    r_pixel = Has(a, kQKParagraphAttrBorderColor) ? a->border_pixel : 0;
    return Has(a, kQKParagraphAttrBorderColor);
}

// The test is on the paragraph's own grid bit, not on isVGrid, so having that bit gives 0 even
// with the switch off. When only the field has the grid, the padding follows its left margin less
// 3: a margin of 8 gives 5, and margins below 3 give 0.
uint16_t QKParagraph::getCellPadding() const {
    if (Has(m_attributes, kQKParagraphAttrPadding))
        return m_attributes->padding;
    if (Has(m_attributes, kQKParagraphAttrVGrid))
        return 0;
    if (m_owner != nullptr && m_owner->getFlag(kQKFieldFlagVGrid))
        return m_owner->leftMargin < 3 ? 0 : uint16_t(m_owner->leftMargin - 3);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Geometry.

int32_t QKParagraph::getLeftInset() const {
    // The inset runs to the leftmost point the text can reach, so a negative first indent is
    // included and a positive one is not; that one is applied to the first line in getLineOffset.
    // With left indent 30 and first indent -20 the inset starts at 10, before border and cell
    // padding.
    int32_t inset;
    if (getListStyle() != 0) {
        // A first indent replaces the step by depth. Without one, a list indent of 32 at depth 2
        // with a left indent of 10 gives 74. The room for the label is not part of the inset;
        // getLabelOffset adds it.
        if (Has(m_attributes, kQKParagraphAttrFirstIndent))
            inset = std::min<int32_t>(m_attributes->first_indent, 0);
        else
            inset = int32_t(getListIndent()) * int32_t(getListDepth());
        inset += getLeftIndent();
    } else
        inset = getLeftIndent() + std::min<int32_t>(0, getFirstIndent());
    return inset + getBorderWidth() + getCellPadding();
}

int32_t QKParagraph::getRightInset() const { return getRightIndent() + getBorderWidth() + getCellPadding(); }

// Whether the field draws each line at a fixed height.
static bool FixedLineHeight(const QKField *field) {
    return field != nullptr && field->getFlag(kQKFieldFlagFixedLineHeight);
}

// In a horizontal grid a paragraph has a rule at least 1 high, even with border width 0. When the
// edge is shared with the paragraph above, the full border is replaced by that single rule, or by
// nothing when line height is fixed.
int32_t QKParagraph::getTopBorder() const {
    int32_t width = getBorderWidth();
    if (!isHGrid())
        return width;
    bool fixed = FixedLineHeight(m_owner);
    if (sharesTopBorder())
        return fixed ? 0 : 1;
    return fixed ? width : std::max(width, 1);
}

int32_t QKParagraph::getBottomBorder() const {
    int32_t width = getBorderWidth();
    if (!isHGrid())
        return width;
    if (sharesBottomBorder())
        return 0;
    return FixedLineHeight(m_owner) ? width : std::max(width, 1);
}

// Two borders merge only when nothing separates the paragraphs, both have the same border width
// and the one above is in a horizontal grid. This paragraph's own grid is tested by getTopBorder
// before it asks.
bool QKParagraph::sharesTopBorder() const {
    if (getSpaceAbove() != 0 || QKParagraphIsFirst(*this))
        return false;
    // The first paragraph has been ruled out by now. That matters because in the ring its previous
    // paragraph would be the last one of the field.
    const QKParagraph *previous = prevParagraph();
    if (previous->getSpaceBelow() != 0)
        return false;
    return previous->getBorderWidth() == getBorderWidth() && previous->isHGrid();
}

// Mirrors sharesTopBorder with one more condition: when the field itself has the horizontal grid,
// the bottom border is not treated as shared.
bool QKParagraph::sharesBottomBorder() const {
    if (getSpaceBelow() != 0 || QKParagraphIsLast(*this))
        return false;
    const QKParagraph *following = nextParagraph();
    if (following->getSpaceAbove() != 0)
        return false;
    return following->getBorderWidth() == getBorderWidth() && following->isHGrid() &&
           !(m_owner != nullptr && m_owner->getFlag(kQKFieldFlagHGrid));
}

// From the outside in: space, border, padding. getBoxes places its rectangles with the same parts,
// so the two must stay in step.
int32_t QKParagraph::getTopSpace() const { return getSpaceAbove() + getPadding() + getTopBorder(); }

int32_t QKParagraph::getBottomSpace() const { return getSpaceBelow() + getPadding() + getBottomBorder(); }

// The distance from the left inset to a list item's text, where the label stands. A first indent
// of -20 gives 20 and a positive one gives 0; without a first indent it is the list indent.
int32_t QKParagraph::getLabelOffset() const {
    if (Has(m_attributes, kQKParagraphAttrFirstIndent))
        return m_attributes->first_indent < 0 ? -int32_t(m_attributes->first_indent) : 0;
    return getListIndent();
}

// Gives the wrapping width of the first line and of the lines after it, each at least 1 so that
// layout has some width to work with.
void QKParagraph::getWrapWidths(int32_t &r_first, int32_t &r_other) const {
    int32_t text_width = m_owner != nullptr ? m_owner->getLayoutWidth() : 1;
    int32_t insets = getRightInset() + getLeftInset();
    if (getListStyle() != 0) {
        r_first = r_other = std::max(text_width - getLabelOffset() - insets, 1);
        return;
    }
    // With a layout width of 200, left indent 30 and first indent -20, the insets are 10, so the
    // first line gets 190 and the others 170. A first indent of +20 with no insets gives 180 and
    // 200.
    int32_t f = getFirstIndent();
    r_first = std::max(text_width - std::max(f, 0) - insets, 1);
    r_other = std::max(text_width + std::min(f, 0) - insets, 1);
}

// The widest line rounded up, and a line's width rounded up.
static int32_t WidthCeil(const QKLine *line) { return int32_t(std::ceil(line->getWidth())); }

// Lines form a ring too, so the walk stops on coming back to the first one. A paragraph without
// lines gives 0. Widths are rounded up, so 40.2 counts as 41 and the text is not cut.
static int32_t WidestLine(const QKParagraph &paragraph) {
    int32_t widest = 0;
    if (QKLine *first = paragraph.getLines()) {
        const QKLine *line = first;
        do {
            widest = std::max(widest, WidthCeil(line));
            line = static_cast<const QKLine *>(line->next());
        } while (line != first);
    }
    return widest;
}

// Gives the line's distance from the left edge of the content box. Wrapped lines use the alignment
// offset already stored in the line, while grid and unwrapped lines are aligned here against
// available_width.
int32_t QKParagraph::getLineOffset(int32_t available_width, const QKLine *line) const {
    bool first_line = line == m_lines;
    int32_t line_alignment_offset = line->getAlignmentOffset();
    int32_t line_width_ceil = WidthCeil(line);
    int32_t offset = 0;
    bool grid = isVGrid();
    if (getListStyle() != 0) {
        offset = getLabelOffset();
        // The label's room is taken off the width as well, so that list text is aligned within the
        // space to the right of its label.
        available_width -= offset;
    } else if (!grid) {
        int32_t f = getFirstIndent();
        // A hanging indent already pulled the left inset back by -f, so the first line stays at 0
        // and the later lines are pushed in: f = -20 gives them 20.
        if (f > 0 && first_line)
            offset = f;
        else if (f < 0 && !first_line)
            offset = -f;
    }
    if (!grid && !isNoWrap())
        return offset + line_alignment_offset;
    // A line as wide as the space or wider stays at the left, so no negative offset arises here. A
    // line of 41 in 100, centred, moves by 59 / 2 = 29.
    if (line_width_ceil < available_width) {
        uint32_t align = getTextAlign();
        if (align == kQKTextAlignCenter)
            offset += (available_width - line_width_ceil) / 2;
        else if (align == kQKTextAlignRight)
            offset += available_width - line_width_ceil;
    }
    return offset;
}

void QKParagraph::getAlignmentOffset(int32_t &r_offset, int32_t &r_width) const {
    r_width = WidestLine(*this);
    r_offset = 0;
    if (!isVGrid() && !isNoWrap())
        return;
    // The spare width may be negative when the text is wider than the layout, and the offset then
    // points to the left: 260 in 200, aligned right, gives -60.
    int32_t spare = (m_owner != nullptr ? m_owner->getLayoutWidth() : 1) - r_width;
    uint8_t align = getTextAlign();
    if (align == kQKTextAlignCenter)
        r_offset = spare / 2;
    else if (align == kQKTextAlignRight)
        r_offset = spare;
}

// A grid has a fixed width only when its last two tab stops are equal. Stops of 50, 100, 100 give
// 99; in all other cases 0 means no limit.
int32_t QKParagraph::getGridWidth() const {
    if (!isVGrid())
        return 0;
    const uint16_t *stops;
    uint16_t count;
    bool grid;
    getTabStops(stops, count, grid);
    if (count >= 2 && stops[count - 1] == stops[count - 2])
        return int32_t(stops[count - 1]) - 1;
    return 0;
}

// A rectangle of 32-bit values, clamped into the 16-bit record.
static QKRectangle MakeRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The record's origin is signed and its size unsigned, so they have different ranges. Without
    // the clamp a large value would wrap, and a negative width or height would turn into a huge
    // one instead of 0.
    return QKRectangle{int16_t(std::clamp(x, -32768, 32767)), int16_t(std::clamp(y, -32768, 32767)),
                       uint16_t(std::clamp(width, 0, 65535)), uint16_t(std::clamp(height, 0, 65535))};
}

void QKParagraph::getBoxes(int32_t x, int32_t y, int32_t text_width, int32_t paragraph_width, int32_t height,
                           QKRectangle &r_border, QKRectangle &r_content) const {
    // The content box lies inside insets, spaces, padding and borders. The border box is that box
    // grown again by padding and borders, so the indents and the space above and below stay
    // outside it.
    int32_t left_inset = getLeftInset(), right_inset = getRightInset();
    int32_t above = getSpaceAbove(), below = getSpaceBelow(), padding = getPadding();
    int32_t top_border = getTopBorder(), bottom_border = getBottomBorder();
    int32_t wide = std::max(text_width, paragraph_width);
    int32_t cx = x + left_inset, cw = wide - left_inset - right_inset;
    int32_t cy = y + above + padding + top_border;
    // With height 40, space above 5, no space below, padding 3 and borders of 2, the content
    // starts 10 down and is 40 - 15 = 25 high. The border box then starts 5 down and is 35 high.
    int32_t ch = height - (above + padding + top_border + below + padding + bottom_border);
    int32_t side = getBorderWidth() + getCellPadding();
    int32_t bx = cx - side, bw = cw + 2 * side;
    int32_t by = cy - padding - top_border, bh = ch + padding + top_border + padding + bottom_border;
    // When the paragraph is wider than the text area, both boxes move left so that the overflow
    // falls according to the alignment. A paragraph of 260 in 200 moves by 30 when centred, by 60
    // when aligned right, and not at all when aligned left.
    int32_t excess = wide - text_width;
    if (excess > 0) {
        uint32_t align = getTextAlign();
        int32_t shift = align == kQKTextAlignCenter ? excess / 2 : align == kQKTextAlignRight ? excess : 0;
        cx -= shift;
        bx -= shift;
    }
    r_border = MakeRect(bx, by, bw, bh);
    r_content = MakeRect(cx, cy, cw, ch);
}

// Only the widths are cut; the origins stay as getBoxes set them. A grid without a closing pair of
// stops leaves both boxes alone.
void QKParagraph::clampBoxesToGrid(QKRectangle &x_border, QKRectangle &x_content) const {
    int32_t grid = getGridWidth();
    if (grid <= 0)
        return;
    x_border.width = uint16_t(std::min<int32_t>(x_border.width, grid));
    x_content.width = uint16_t(std::min<int32_t>(x_content.width, grid));
}

// Only the horizontal results are used, so y and height are passed as 0; the content height then
// goes negative and MakeRect turns it into 0. The result is relative to the paragraph's own x
// origin.
int32_t QKParagraph::getLineX(const QKLine *line) const {
    QKRectangle border, content;
    getBoxes(0, 0, m_owner != nullptr ? m_owner->getLayoutWidth() : 1, WidestLine(*this), 0, border, content);
    return content.x + getLineOffset(content.width, line);
}

// ---------------------------------------------------------------------------------------
// Lists.

uint32_t QKParagraphGetListNumber(const QKParagraph &paragraph) {
    // An explicit index ends the search at once.
    if (paragraph.getListIndex() != 0)
        return paragraph.getListIndex();
    uint32_t style = paragraph.getListStyle(), depth = paragraph.getListDepth();
    uint32_t count = 1;
    // Walks back through the ring and counts earlier items of the same list. In a list with items
    // at depths 1, 2 and 1, the last one passes over the deeper item, counts the first and gets 2.
    for (const QKParagraph *p = &paragraph; !QKParagraphIsFirst(*p);) {
        p = p->prevParagraph();
        // Keeps the loop finite when the walk comes round to the start without meeting a paragraph
        // that counts as first.
        if (p == &paragraph)
            break;
        uint32_t p_style = p->getListStyle(), p_depth = p->getListDepth();
        if (p_style == kQKListStyleNone)
            break;
        // Deeper items belong to a nested list, and skip items at the same depth have no number,
        // so both are passed over without ending the list.
        if (p_depth > depth || (p_style == kQKListStyleSkip && p_depth == depth))
            continue;
        // A shallower item is the parent, and another style at the same depth is a different list;
        // either one means numbering starts after it.
        if (p_depth < depth || p_style != style)
            break;
        // Numbering goes on from the nearest explicit index. The item right after one with index 5
        // has a count of 1 and gets 6; with two counted items between them it gets 8.
        if (p->getListIndex() != 0)
            return count + p->getListIndex();
        count++;
    }
    return count;
}

bool QKParagraphCopyListLabel(const QKParagraph &paragraph, QKStringRef &r_label) {
    // The range test relies on the numbered styles having consecutive values from decimal to upper
    // Roman. Other styles give an empty label, and in both successful cases the caller owns a
    // reference to r_label.
    uint32_t style = paragraph.getListStyle();
    if (style < kQKListStyleDecimal || style > kQKListStyleUpperRoman) {
        r_label = QKValueRetain(kQKEmptyString);
        return true;
    }
    char buffer[64];
    uint32_t length = QKListLabelFormat(style, QKParagraphGetListNumber(paragraph), buffer, sizeof buffer);
    return QKStringCreateWithNativeChars(buffer, length, r_label);
}

// Writes the number and a period, and returns the length without the terminator. A style that is
// neither decimal nor Latin is treated as Roman, so callers have to filter out the unnumbered
// styles first.
uint32_t QKListLabelFormat(uint32_t style, uint32_t number, char *r_buffer, uint32_t size) {
    char text[64];
    uint32_t length = 0;
    if (style == kQKListStyleDecimal)
        length = uint32_t(std::snprintf(text, sizeof text, "%u", number));
    else if (style == kQKListStyleLowerLatin || style == kQKListStyleUpperLatin) {
        char base = style == kQKListStyleLowerLatin ? 'a' : 'A';
        // A 32-bit number needs at most seven letters, so 16 places are enough.
        char reversed[16];
        uint32_t n = number;
        while (n > 0) {
            // The letters stand for 1 to 26 with no zero, so one is taken off before each
            // division. For 28, n becomes 27 and gives b, then 1 becomes 0 and gives a, which
            // reads "ab" once reversed. Number 0 gives no letters, only the period.
            n--;
            reversed[length++] = char(base + n % 26);
            n /= 26;
        }
        for (uint32_t i = 0; i < length; i++)
            text[i] = reversed[length - 1 - i];
    } else {
        // The table must stay in falling order with the subtractive pairs in place, because the
        // loop takes the largest value that fits each time: 1994 gives M, CM, XC, IV.
        static const struct {
            uint32_t value;
            const char *upper, *lower;
        } kNumerals[] = {{1000, "M", "m"}, {900, "CM", "cm"}, {500, "D", "d"}, {400, "CD", "cd"}, {100, "C", "c"},
                         {90, "XC", "xc"}, {50, "L", "l"},    {40, "XL", "xl"}, {10, "X", "x"},   {9, "IX", "ix"},
                         {5, "V", "v"},    {4, "IV", "iv"},   {1, "I", "i"}};
        // The cap keeps the result inside text, since every further thousand would add another M.
        // Larger numbers all show as 4000, MMMM.
        uint32_t n = std::min<uint32_t>(number, 4000);
        for (const auto &numeral : kNumerals)
            while (n >= numeral.value) {
                const char *letters = style == kQKListStyleLowerRoman ? numeral.lower : numeral.upper;
                for (const char *c = letters; *c != 0; c++)
                    text[length++] = *c;
                n -= numeral.value;
            }
    }
    text[length++] = '.';
    // With no room even for a terminator, nothing is written.
    if (size == 0)
        return 0;
    // A small buffer cuts the label but still gets its terminator: "12." in 3 bytes becomes "12".
    uint32_t kept = std::min(length, size - 1);
    std::memcpy(r_buffer, text, kept);
    r_buffer[kept] = 0;
    return kept;
}

// Without Unicode one character code serves every style, so the shapes differ only in the Unicode
// form. There the default case takes every style that is neither disc nor circle.
uint32_t QKListBulletChar(uint32_t style, bool unicode) {
    if (!unicode)
        return 149;
    switch (style) {
    case kQKListStyleDisc: return 0x2022;
    case kQKListStyleCircle: return 0x25E6;
    default: return 0x25AA;
    }
}
