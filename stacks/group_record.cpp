// The group record:
//
//   tag 5, the object record (its extended data begins with a block whose tag is the
//   group's flag byte, bit 0 clipsToRect, length 0), the label (flag 0x200000; from 7000 a
//   string value, before it the older string in the label's Unicode form), four s16
//   margins left, right, top, bottom (flag 0x80000), the bounding rectangle s16 x, s16 y,
//   u16 width, u16 height (flag 0x2000000), the custom property sets, the vertical then the
//   horizontal scrollbar's record, one tagged record per child from the bottom, byte 6.
//
// Rectangles inside the record are stored unscrolled: the engine-wide save offset grows by
// the group's scroll while its contents are written. Reading accepts a record without its
// end byte (the first foreign tag is given back) and nests groups at most kMaxNesting deep.
#include "stacks/group.h"

#include "controls/scrollbar.h"
#include "runtime/globals.h"
#include "objects/object_record.h"
#include "objects/object_stream.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"
#include "formats/stream_primitives.h"

#include <new>

constexpr uint32_t kMaxNesting = 256;
constexpr uint8_t kGroupByteClipsToRect = 1;
constexpr int16_t kDefaultMargin = 4;

static uint32_t s_load_depth = 0;

// The save offset moved by the group's scroll, put back however the scope is left.
struct QKSaveOffsetScope {
    QKPoint saved;
    QKSaveOffsetScope(int32_t dx, int32_t dy) : saved(QKsaveoffset) {
        QKsaveoffset.x = int16_t(QKsaveoffset.x + dx);
        QKsaveoffset.y = int16_t(QKsaveoffset.y + dy);
    }
    ~QKSaveOffsetScope() { QKsaveoffset = saved; }
};

// The label's Unicode form in older files: read by the font entry read (the top bit),
// written by the Unicode bit from which the save writes the entry.
static bool LabelIsUnicode(const QKObject *group, bool writing) {
    return (group->getFontFlags() & (writing ? kQKFontFlagUnicode : kQKFontFlagUnicodeEntry)) != 0;
}

// ---------------------------------------------------------------------------------------
// Save.

uint32_t QKGroup::saveContents(QKFileHandle *stream, uint32_t part) {
    QKSaveOffsetScope offset(m_hscroll, m_vscroll);
    uint32_t status = kQKStreamOk;
    if (getFlag(kQKGroupFlagBoundingRect)) {
        status = QKStreamWriteInt16(int16_t(m_content.x + QKsaveoffset.x), stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteInt16(int16_t(m_content.y + QKsaveoffset.y), stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(m_content.width, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(m_content.height, stream);
    }
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    if (status == kQKStreamOk && m_vscrollbar != nullptr)
        status = QKRecordSaveControl(m_vscrollbar, stream, part, false);
    if (status == kQKStreamOk && m_hscrollbar != nullptr)
        status = QKRecordSaveControl(m_hscrollbar, stream, part, false);
    QKControl *child = m_children;
    if (child == nullptr || status != kQKStreamOk)
        return status;
    do {
        status = QKRecordSaveControl(child, stream, part, false);
        child = static_cast<QKControl *>(child->next());
    } while (status == kQKStreamOk && child != m_children);
    return status;
}

uint32_t QKGroup::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    bool clips = (m_group_bits & kQKGroupBitClipsToRect) != 0;
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagGroup, stream);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, force_extended || clips);
    if (status == kQKStreamOk && getFlag(kQKGroupFlagLabel)) {
        if (QKstackfileversion >= 7000)
            status = QKStreamWriteStringValue(m_label, stream, true, 2);
        else
            status = QKStreamWriteNativeOrUTF16String(m_label, stream, LabelIsUnicode(this, true), 2);
    }
    if (status == kQKStreamOk && getFlag(kQKGroupFlagMargins)) {
        int16_t margins[4] = {leftMargin, rightMargin, topMargin, bottomMargin};
        for (int i = 0; i < 4 && status == kQKStreamOk; i++)
            status = QKStreamWriteInt16(margins[i], stream);
    }
    if (status == kQKStreamOk)
        status = saveContents(stream, part);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(kQKRecordTagGroupEnd, stream);
    return status;
}

uint32_t QKGroup::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    uint32_t flags = (m_group_bits & kQKGroupBitClipsToRect) != 0 ? kGroupByteClipsToRect : 0;
    uint32_t status = stream.writeTag(flags, 0);
    if (status == kQKStreamOk)
        status = QKObject::saveExtendedData(stream, part);
    return status;
}

// ---------------------------------------------------------------------------------------
// Load.

uint32_t QKGroup::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    if (length == 0)
        return kQKStreamOk;
    uint32_t tag = 0, block = 0, header = 0;
    uint32_t status = stream.readBlockHeader(length, tag, block, header);
    if (status == kQKStreamOk)
        status = stream.skipTo(block);
    if (status != kQKStreamOk)
        return status;
    setGroupBits((tag & kGroupByteClipsToRect) != 0, kQKGroupBitClipsToRect);
    return QKObject::loadExtendedData(stream, version, length - header - block);
}

uint32_t QKGroup::loadFields(QKFileHandle *stream, uint32_t version) {
    uint32_t status = kQKStreamOk;
    if (getFlag(kQKGroupFlagLabel)) {
        QKStringRef label = nullptr;
        if (version > 6999)
            status = QKStreamReadStringValue(label, stream, true, 2);
        else
            status = QKStreamReadNativeOrUTF16String(label, stream, LabelIsUnicode(this, false), 2);
        if (status != kQKStreamOk)
            return status;
        QKValueRelease(m_label);
        m_label = label;
    }
    if (getFlag(kQKGroupFlagMargins)) {
        int16_t *margins[4] = {&leftMargin, &rightMargin, &topMargin, &bottomMargin};
        for (int i = 0; i < 4 && status == kQKStreamOk; i++)
            status = QKStreamReadInt16(*margins[i], stream);
        if (status != kQKStreamOk)
            return status;
        if (leftMargin == kDefaultMargin && rightMargin == kDefaultMargin && topMargin == kDefaultMargin &&
            bottomMargin == kDefaultMargin)
            setFlag(false, kQKGroupFlagMargins);
    }
    if (getFlag(kQKGroupFlagBoundingRect)) {
        status = QKStreamReadInt16(m_content.x, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadInt16(m_content.y, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(m_content.width, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(m_content.height, stream);
    }
    return status;
}

// A scrollbar record fills the free slot its flag asks for; else it is a plain child.
bool QKGroup::takeScrollbar(QKControl *control) {
    if (control->getType() != kQKObjectTypeScrollbar)
        return false;
    QKScrollbar *scrollbar = static_cast<QKScrollbar *>(control);
    bool vertical = getFlag(kQKGroupFlagVScrollbar) && m_vscrollbar == nullptr;
    if (!vertical && !(getFlag(kQKGroupFlagHScrollbar) && m_hscrollbar == nullptr))
        return false;
    scrollbar->setEmbedded(true);
    scrollbar->setMessagesSuppressed(false);
    scrollbar->setFlag(getFlag(kQKObjectFlagDisabled), kQKObjectFlagDisabled);
    if (vertical) {
        m_vscrollbar = scrollbar;
        m_scrollbar_width = scrollbar->getRect().width;
    } else {
        m_hscrollbar = scrollbar;
    }
    return true;
}

uint32_t QKGroup::loadChild(uint8_t tag, QKFileHandle *stream, uint32_t version) {
    QKControl *control = nullptr;
    uint32_t status = QKRecordLoadControl(tag, this, stream, version, control);
    if (status != kQKStreamOk)
        return status;
    // Nested groups are never backgrounds.
    if (tag == kQKRecordTagGroup) {
        control->setFlag(true, kQKGroupFlagNotBackground);
        control->setFlag(false, kQKGroupFlagSharedBehavior);
    }
    if (!takeScrollbar(control))
        control->appendTo(m_children);
    return kQKStreamOk;
}

uint32_t QKGroup::loadChildren(QKFileHandle *stream, uint32_t version) {
    for (;;) {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag == kQKRecordTagGroupEnd)
            break;
        if (!QKRecordIsControlTag(tag))
            return QKSystemSeekCurrent(stream, -1);
        status = loadChild(tag, stream, version);
        if (status != kQKStreamOk)
            return status;
    }
    if (version == 1000) {
        computeContentRect();
        const QKRectangle &r = getRect();
        if (r.x == m_content.x && r.y == m_content.y && r.width == m_content.width && r.height == m_content.height)
            setFlag(false, kQKObjectFlagShowBorder | kQKObjectFlagOpaque);
    }
    return kQKStreamOk;
}

// The tag 5 was read by the caller.
uint32_t QKGroup::load(QKFileHandle *stream, uint32_t version) {
    if (s_load_depth >= kMaxNesting)
        return kQKStreamError;
    s_load_depth++;
    uint32_t status = QKObject::load(stream, version);
    if (status == kQKStreamOk && (getFontFlags() & kQKFontFlagUnicodeEntry) != 0)
        setUnicodeText(true);
    if (status == kQKStreamOk) {
        if (!getFlag(kQKGroupFlagNotBackground))
            setFlag(true, kQKGroupFlagSharedBehavior);
        status = loadFields(stream, version);
    }
    if (status == kQKStreamOk)
        status = QKRecordReadPropertySets(this, stream, version);
    if (status == kQKStreamOk)
        status = loadChildren(stream, version);
    s_load_depth--;
    return status;
}
