// The button's stack-file record (see button.h). Big-endian, after the tag byte 8:
//
//        the object record (flags, rectangle, ...; its extended block below)
//   has-icons, V > 2300:  u32 armed, disabled, hilite, icon, visited icon ids
//             V <= 2300:  u32 icon id, then (has-icons) u32 hilite icon id
//   has-label:            label
//   has-label-width:      u16 label width
//   default margins clear: i16 left, right, top, bottom
//                         menu name (name value)
//   has-menu-text:        menu text
//   u8                    family << 4 | menu mouse button (both 0..15 in the file)
//   u8                    menu mode, modes 7..11 written as 6..10
//   option or tabbed with a menu name or text: u16 menu history
//   has-menu-lines:       u16 menu lines
//                         accelerator text
//   u16 accelerator key, u8 accelerator modifiers, u8 mnemonic
//                         custom property sets
//   per card: the card-hilite record (tag 9, u32 card id, u8 hilite); a record saved for
//   one card holds that card's alone, as the record of card 0
//
// Strings are string values (Unicode form) from 7000, before it native strings, or UTF-16
// when the font flags' Unicode bit is set. The extended block holds a u32 hover icon id and
// a tagged block (tag 1 with the u32 gravity; tag 0 and empty without one), then the
// object's own blocks.
//
// An accelerator key below 256 was stored in the file's character set: keys are turned from
// Mac Roman into native only when the file asks for it (as legacy strings are), so that a
// save and a load keep them.
#include "controls/button.h"

#include "formats/stream_primitives.h"
#include "objects/object_stream.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"
#include "util/filters.h"

#include <new>

namespace {

constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kFiveIconsVersion = 2300;
constexpr uint32_t kInsetVersion = 2000;
constexpr uint32_t kGravityBlockTag = 1;
constexpr int16_t kDefaultMarginInset = 4;
constexpr int16_t kFocusInset = 2;

// Which icon ids the five-id form holds, in file order.
constexpr uint32_t kFileIconSlots[5] = {kQKButtonIconArmed, kQKButtonIconDisabled, kQKButtonIconHilite,
                                        kQKButtonIconIcon, kQKButtonIconVisited};

// Older files hold the label and menu text as UTF-16 exactly when the button's font entry
// is a Unicode one: a load learns it from the entry read (the top bit), a save writes the
// entry from the Unicode bit, so the texts are written by that bit.
uint32_t WriteString(const QKButton *button, QKStringRef text, QKFileHandle *stream) {
    if (QKstackfileversion >= kUnicodeVersion)
        return QKStreamWriteStringValue(text, stream, true, 2);
    return QKStreamWriteNativeOrUTF16String(text, stream, (button->getFontFlags() & kQKFontFlagUnicode) != 0, 2);
}

uint32_t ReadString(const QKButton *button, QKStringRef &r_text, QKFileHandle *stream, uint32_t version) {
    if (version >= kUnicodeVersion)
        return QKStreamReadStringValue(r_text, stream, true, 2);
    return QKStreamReadNativeOrUTF16String(r_text, stream, (button->getFontFlags() & kQKFontFlagUnicodeEntry) != 0,
                                           2);
}

bool MarginsAreDefault(const QKButton &b) {
    return b.leftMargin == kQKButtonDefaultMargin && b.rightMargin == kQKButtonDefaultMargin &&
           b.topMargin == kQKButtonDefaultMargin && b.bottomMargin == kQKButtonDefaultMargin;
}

// The stored mode byte: 7..11 one lower; the others as they are.
uint8_t ModeToFile(uint8_t mode) {
    return mode > 5 ? uint8_t(mode - 1) : mode;
}

// A byte that names no mode loads as none.
uint8_t ModeFromFile(uint8_t byte) {
    uint32_t mode = byte > 5 ? uint32_t(byte) + 1 : byte;
    switch (mode) {
    case kQKMenuModeTabbed: case kQKMenuModePulldown: case kQKMenuModePopup: case kQKMenuModeOption:
    case kQKMenuModeCascade: case kQKMenuModeComboBox:
        return uint8_t(mode);
    default:
        return kQKMenuModeNone;
    }
}

bool WritesMenuHistory(const QKButton &b) {
    uint8_t mode = b.getMenuMode();
    return (mode == kQKMenuModeOption || mode == kQKMenuModeTabbed) &&
           (b.getMenuName() != nullptr || !b.isMenuTextEmpty());
}

} // namespace

struct QKButtonRecord {
    static uint32_t saveIcons(QKButton &b, QKFileHandle *stream) {
        uint32_t status = kQKStreamOk;
        if (QKstackfileversion > kFiveIconsVersion) {
            if (!b.getFlag(kQKButtonFlagHasIcons))
                return kQKStreamOk;
            for (uint32_t slot : kFileIconSlots)
                if (status == kQKStreamOk)
                    status = QKStreamWriteUInt32(b.getIconId(slot), stream);
            return status;
        }
        status = QKStreamWriteUInt32(b.getIconId(kQKButtonIconIcon), stream);
        if (status == kQKStreamOk && b.getFlag(kQKButtonFlagHasIcons))
            status = QKStreamWriteUInt32(b.getIconId(kQKButtonIconHilite), stream);
        return status;
    }

    static uint32_t loadIcons(QKButton &b, QKFileHandle *stream, uint32_t version) {
        uint32_t ids[kQKButtonIconSlotCount] = {};
        uint32_t status = kQKStreamOk;
        bool has = b.getFlag(kQKButtonFlagHasIcons);
        if (version > kFiveIconsVersion) {
            if (!has)
                return kQKStreamOk;
            for (uint32_t slot : kFileIconSlots)
                if (status == kQKStreamOk)
                    status = QKStreamReadUInt32(ids[slot], stream);
        } else {
            status = QKStreamReadUInt32(ids[kQKButtonIconIcon], stream);
            if (status == kQKStreamOk && has)
                status = QKStreamReadUInt32(ids[kQKButtonIconHilite], stream);
        }
        if (status != kQKStreamOk)
            return status;
        // The record exists when some id is set; the flags follow it.
        b.setFlag(false, kQKButtonFlagHasIcons);
        bool show = b.getFlag(kQKButtonFlagShowIcon);
        for (uint32_t slot = 0; slot < kQKButtonIconSlotCount; slot++)
            if (ids[slot] != 0)
                b.setIconId(slot, ids[slot]);
        if (b.getIcons() != nullptr)
            b.setFlag(show, kQKButtonFlagShowIcon);
        return kQKStreamOk;
    }

    static uint32_t saveFields(QKButton &b, QKFileHandle *stream, uint32_t part) {
        uint32_t status = saveIcons(b, stream);
        if (status == kQKStreamOk && b.getFlag(kQKButtonFlagHasLabel))
            status = WriteString(&b, b.m_label, stream);
        if (status == kQKStreamOk && b.getFlag(kQKButtonFlagHasLabelWidth))
            status = QKStreamWriteUInt16(b.m_label_width, stream);
        if (status == kQKStreamOk && !b.getFlag(kQKButtonFlagDefaultMargins)) {
            int16_t margins[4] = {b.leftMargin, b.rightMargin, b.topMargin, b.bottomMargin};
            for (int16_t m : margins)
                if (status == kQKStreamOk)
                    status = QKStreamWriteInt16(m, stream);
        }
        if (status == kQKStreamOk)
            status = QKStreamWriteNameValue(b.m_menu_name != nullptr ? b.m_menu_name : kQKEmptyName, stream,
                                            QKstackfileversion >= kUnicodeVersion, 2);
        if (status == kQKStreamOk && b.getFlag(kQKButtonFlagHasMenuText))
            status = WriteString(&b, b.m_menu_text, stream);
        // A family above 15 keeps only its low four bits.
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt8(uint8_t((b.m_family & 0xf) << 4 | (b.m_menu_button & 0xf)), stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt8(ModeToFile(b.m_menu_mode), stream);
        if (status == kQKStreamOk && WritesMenuHistory(b))
            status = QKStreamWriteUInt16(b.m_menu_history, stream);
        if (status == kQKStreamOk && b.getFlag(kQKButtonFlagHasMenuLines))
            status = QKStreamWriteUInt16(b.m_menu_lines, stream);
        if (status == kQKStreamOk)
            status = WriteString(&b, b.m_accel_text, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(b.m_accel_key, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt8(b.m_accel_mods, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt8(b.m_mnemonic, stream);
        return status;
    }

    // Strings are read into locals first and kept only when the whole read succeeds.
    static uint32_t loadFields(QKButton &b, QKFileHandle *stream, uint32_t version) {
        uint32_t status = loadIcons(b, stream, version);
        if (status != kQKStreamOk)
            return status;
        QKStringRef label = nullptr, menu_text = nullptr, accel_text = nullptr;
        QKNameRef menu_name = nullptr;
        uint16_t label_width = 0, history = 1, lines = kQKButtonDefaultMenuLines, key = 0;
        int16_t margins[4] = {b.leftMargin, b.rightMargin, b.topMargin, b.bottomMargin};
        uint8_t family_byte = 0, mode_byte = 0, mods = 0, mnemonic = 0;
        if (b.getFlag(kQKButtonFlagHasLabel))
            status = ReadString(&b, label, stream, version);
        if (status == kQKStreamOk && b.getFlag(kQKButtonFlagHasLabelWidth))
            status = QKStreamReadUInt16(label_width, stream);
        bool read_margins = !b.getFlag(kQKButtonFlagDefaultMargins);
        if (read_margins)
            for (int16_t &m : margins)
                if (status == kQKStreamOk)
                    status = QKStreamReadInt16(m, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadNameValue(menu_name, stream, version >= kUnicodeVersion, 2);
        if (status == kQKStreamOk && b.getFlag(kQKButtonFlagHasMenuText))
            status = ReadString(&b, menu_text, stream, version);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt8(family_byte, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt8(mode_byte, stream);
        uint8_t mode = ModeFromFile(mode_byte);
        bool option_or_tabbed = mode == kQKMenuModeOption || mode == kQKMenuModeTabbed;
        bool named = menu_name != nullptr && !QKNameIsEmpty(menu_name);
        if (status == kQKStreamOk && option_or_tabbed && (named || !QKStringIsEmpty(menu_text)))
            status = QKStreamReadUInt16(history, stream);
        if (status == kQKStreamOk && b.getFlag(kQKButtonFlagHasMenuLines))
            status = QKStreamReadUInt16(lines, stream);
        if (status == kQKStreamOk)
            status = ReadString(&b, accel_text, stream, version);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(key, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt8(mods, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt8(mnemonic, stream);
        if (status == kQKStreamOk) {
            b.setLabelText(label);
            b.setFlag(label != nullptr && !QKStringIsEmpty(label), kQKButtonFlagHasLabel);
            b.m_label_width = label_width;
            if (read_margins) {
                b.leftMargin = margins[0], b.rightMargin = margins[1];
                b.topMargin = margins[2], b.bottomMargin = margins[3];
                if (MarginsAreDefault(b))
                    b.setFlag(true, kQKButtonFlagDefaultMargins);
            } else
                b.leftMargin = b.rightMargin = b.topMargin = b.bottomMargin = kQKButtonDefaultMargin;
            b.setMenuNameRef(menu_name);
            if (menu_text != nullptr)
                QKValueReplace(b.m_menu_text, menu_text);
            b.m_family = uint16_t(family_byte >> 4);
            b.m_menu_button = uint8_t(family_byte & 0xf);
            b.m_menu_mode = mode;
            b.m_menu_history = history;
            b.m_menu_lines = lines;
            if (accel_text != nullptr)
                QKValueReplace(b.m_accel_text, accel_text);
            if (key > 127 && key < 256 && QKStreamTranslateChars)
                key = QKMacRomanToNativeTable[key];
            b.m_accel_key = key;
            b.m_accel_mods = mods;
            b.m_mnemonic = mnemonic;
        }
        QKValueReleaseAny(label);
        QKValueReleaseAny(menu_text);
        QKValueReleaseAny(accel_text);
        QKValueReleaseAny(menu_name);
        return status;
    }

    // Files of version 2000 and before kept the focus border (or the default ring) in the
    // rectangle, and made menu buttons from the menu name alone.
    static void upgradeOld(QKButton &b) {
        int16_t inset = 0;
        if (b.getFlag(kQKButtonFlagDefault))
            inset = kDefaultMarginInset;
        else if (b.getFlag(kQKObjectFlagTraversalOn) && !b.getFlag(kQKButtonFlagAutoArm))
            inset = kFocusInset;
        if (inset != 0)
            b.QKObject::setRect(QKRectangleInset(b.getRect(), inset));
        if (b.m_menu_name != nullptr) {
            if (b.m_menu_mode != kQKMenuModeCascade)
                b.setFlag(false, kQKButtonFlagAutoArm);
            b.setFlag(false, 0x2);
            b.setFlag(true, kQKButtonStyleMenu | kQKObjectFlagOpaque);
        }
        if (b.getFlag(kQKButtonFlagAutoArm))
            b.setFlag(true, kQKObjectFlagTraversalOn | kQKObjectFlagOpaque);
    }

    // A record for one card (a copy, a pickle) carries that card's hilite as the data of card
    // 0, which the reader gives to the card it lands on.
    static uint32_t saveHilites(QKButton &b, QKFileHandle *stream, uint32_t part) {
        if (part != 0 && b.getFlag(kQKButtonFlagSharedHilite))
            return kQKStreamOk;
        if (part != 0) {
            QKCardData *own = b.findCardRecord(part, false);
            if (own == nullptr)
                return kQKStreamOk;
            QKCardData travelling(0);
            travelling.setHilite(own->getHilite());
            return travelling.save(stream, kQKCardDataTagButton, 0);
        }
        QKCardData *first = b.m_card_hilites;
        if (first == nullptr)
            return kQKStreamOk;
        QKCardData *record = first;
        uint32_t status = kQKStreamOk;
        do {
            status = record->save(stream, kQKCardDataTagButton, part);
            record = static_cast<QKCardData *>(record->next());
        } while (status == kQKStreamOk && record != first);
        return status;
    }

    // Records follow while the next byte is 9; the first other byte is given back.
    static uint32_t loadHilites(QKButton &b, QKFileHandle *stream, uint32_t version) {
        while (QKStreamGetBytesLeft(stream) != 0) {
            uint8_t tag = 0;
            uint32_t status = QKStreamReadUInt8(tag, stream);
            if (status != kQKStreamOk)
                return status;
            if (tag != kQKCardDataTagButton)
                return QKSystemSeekCurrent(stream, -1) == kQKSystemStreamOk ? kQKStreamOk : kQKStreamError;
            QKCardData *record = new (std::nothrow) QKCardData(0);
            if (record == nullptr)
                return kQKStreamError;
            status = record->load(stream, &b, version);
            if (status != kQKStreamOk) {
                delete record;
                return status;
            }
            // A second record of the same card replaces the first.
            for (QKCardData *own = b.findCardRecord(record->getId(), false); own != nullptr;
                 own = b.findCardRecord(record->getId(), false)) {
                own->remove(b.m_card_hilites);
                delete own;
            }
            record->appendTo(b.m_card_hilites);
        }
        return kQKStreamOk;
    }
};

uint32_t QKButton::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    takeLabelFromEntryField();
    setFlag(MarginsAreDefault(*this), kQKButtonFlagDefaultMargins);
    setFlag(m_icons != nullptr, kQKButtonFlagHasIcons);
    bool extended = force_extended || getIconId(kQKButtonIconHover) != 0 || m_gravity != 0;
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagButton, stream);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, extended);
    if (status == kQKStreamOk)
        status = QKButtonRecord::saveFields(*this, stream, part);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    if (status == kQKStreamOk)
        status = QKButtonRecord::saveHilites(*this, stream, part);
    return status;
}

uint32_t QKButton::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    uint32_t status = stream.writeUInt32(getIconId(kQKButtonIconHover));
    if (status == kQKStreamOk)
        status = m_gravity != 0 ? stream.writeTag(kGravityBlockTag, 4) : stream.writeTag(0, 0);
    if (status == kQKStreamOk && m_gravity != 0)
        status = stream.writeUInt32(m_gravity);
    if (status == kQKStreamOk)
        status = QKObject::saveExtendedData(stream, part);
    return status;
}

// The tag was read by the caller.
uint32_t QKButton::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    // A Unicode font entry stays one at the next save, so that the texts read as UTF-16
    // are written so again.
    if (status == kQKStreamOk && (getFontFlags() & kQKFontFlagUnicodeEntry) != 0)
        setUnicodeText(true);
    if (status == kQKStreamOk)
        status = QKButtonRecord::loadFields(*this, stream, version);
    if (status != kQKStreamOk)
        return status;
    if (version <= kInsetVersion)
        QKButtonRecord::upgradeOld(*this);
    status = QKRecordReadPropertySets(this, stream, version);
    if (status == kQKStreamOk)
        status = QKButtonRecord::loadHilites(*this, stream, version);
    return status;
}

uint32_t QKButton::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    if (length == 0)
        return kQKStreamOk;
    uint32_t hover = 0;
    uint32_t status = length >= 4 ? stream.readUInt32(hover) : kQKStreamError;
    if (status != kQKStreamOk)
        return status;
    if (hover != 0) {
        bool show = getFlag(kQKButtonFlagShowIcon);
        setIconId(kQKButtonIconHover, hover);
        setFlag(show, kQKButtonFlagShowIcon);
    }
    length -= 4;
    if (length == 0)
        return kQKStreamOk;
    uint32_t tag = 0, block = 0, header = 0;
    status = stream.readBlockHeader(length, tag, block, header);
    uint32_t gravity = 0;
    if (status == kQKStreamOk && tag == kGravityBlockTag && block >= 4)
        status = stream.readUInt32(gravity);
    if (status == kQKStreamOk)
        status = stream.skipTo(block);
    if (status != kQKStreamOk)
        return status;
    if (tag == kGravityBlockTag)
        m_gravity = gravity < kQKButtonGravityCount ? gravity : 0;
    return QKObject::loadExtendedData(stream, version, length - header - block);
}
