// The object record's load and save (the layout is in object_record.h).
#include "objects/object_record.h"

#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "runtime/predefined_names.h"
#include "objects/control.h"
#include "objects/object.h"
#include "objects/object_stream.h"
#include "script/parent_script.h"
#include "formats/array_legacy.h"
#include "stacks/logical_font_table.h"
#include "formats/stream_primitives.h"

#include <new>

// Writes and reads the binary record of an object, with a layout that depends on the file version.
// QKObject's methods at the end forward to QKObjectRecord, whose save and load go through the same
// sequence: id, name, flags, font, script, colours, patterns and rectangle, optional fields,
// extended block, opacity, check byte. Nothing in the stream labels the plain fields, so a change
// to the order or condition of one must be made on both sides. Flags written early decide which
// later fields exist. The globals here carry what does not fit in the object: an offset for saved
// positions, a stack's font index, and a sign that parent scripts were read.
QKPoint QKsaveoffset;
// Filled by load when the object is a stack with a font index: the index is left here and not
// applied to the stack at once.
uint16_t QKstackfontindex;
// Raised by loadBehavior after it has read a parent script entry.
bool QKpendingbehaviors;

// What the file holds after the extended block being read: the sets that its nested
// custom properties number have to be named there.
static uint64_t s_bytes_after_block = UINT64_MAX;

// Optional flags (field 9).
constexpr uint16_t kOptPatternCount = 0x000F;
// The low four bits above are a count; from here on each bit stands alone. Some announce a field
// further on, while the focus border and selection bits are the whole value and have no bytes of
// their own.
constexpr uint16_t kOptExtendedBlock = 0x0010;
constexpr uint16_t kOptOpacity = 0x0020;
constexpr uint16_t kOptHideFocusBorder = 0x0040;
constexpr uint16_t kOptExtraBit1 = 0x0080;
// The script is not in its usual place after the font fields. It is in the extended block if there
// is one, otherwise after the optional fields with a 4-byte length.
constexpr uint16_t kOptScriptElsewhere = 0x0100;
constexpr uint16_t kOptCantSelect = 0x0200;
constexpr uint16_t kOptInk = 0x0400;
constexpr uint16_t kOptAltId = 0x0800;
constexpr uint16_t kOptTooltip = 0x1000;
constexpr uint16_t kOptShadowOffset = 0x2000;
constexpr uint16_t kOptBorderWidth = 0x4000;
// Set in every version when there are property sets, but data follows the rectangle only before
// 7000.
constexpr uint16_t kOptCustomProperties = 0x8000;

// Flags of the object base's tagged block.
constexpr uint32_t kBlockNestedProperties = 1;
// Entries follow the block's header in the order of their bits, lowest first; saveBlock and
// loadBlock both depend on it.
constexpr uint32_t kBlockBehavior = 2;
constexpr uint32_t kBlockEffects = 4;
constexpr uint32_t kBlockLayerMode = 8;
constexpr uint32_t kBlockFontFlags = 16;

// Colours and patterns each have one byte of presence bits in m_dflags, hence eight slots.
constexpr uint32_t kMaxSlots = 8;
// A legacy script this long no longer fits a 16-bit prefix.
constexpr uint32_t kLongScript = 65535;
// Any fixed choice works: loading ignores the byte.
constexpr uint32_t kCheckMask = 0x9E3779B9u;

// Mixes the inverted low half of the id, the id, the flags and the mask, then gathers bits 1, 5, 9
// up to 29 into one byte. For id 0 and flags 0 the mixed word is 0xFFFF0000 ^ 0x9E3779B9 =
// 0x61C879B9, whose bits 5, 13 and 29 are set, which gives 0x8A.
uint8_t QKObjectRecordCheckByte(uint32_t id, uint32_t flags) {
    uint32_t v = (((~id & 0xFFFFu) << 16) | id) ^ flags;
    v ^= kCheckMask;
    uint8_t byte = 0;
    for (int i = 0; i < 8; i++)
        byte |= uint8_t(((v >> (4 * i + 1)) & 1) << i);
    return byte;
}

// Below 2700 the newer inks are written as srcCopy; a byte with bit 7 set is an image's
// blend level in the old form (images/image_record.cpp) and is written as it is.
static uint8_t LegacyInk(uint8_t ink, uint32_t version) {
    // For version 2400, ink 30 becomes 3, but 0x9E has bit 7 set and stays; from 2700 on both
    // stay.
    return version < 2700 && ink >= 25 && (ink & 0x80) == 0 ? 3 : ink;
}

// Counts the slots that presence bits lay claim to: 0x05 gives 2.
static uint32_t SlotCount(uint16_t bits) {
    return uint32_t(__builtin_popcount(bits));
}

// Replaces the name by its part before the first comma (one reference either way).
static bool CutAtComma(QKNameRef &x_name) {
    // On failure x_name keeps its old reference, so the caller releases it in the same way
    // whatever the result.
    QKNameRef cut = nullptr;
    bool comma = false;
    if (!QKLogicalFontNameFromText(QKNameGetString(x_name), cut, comma))
        return false;
    QKValueRelease(x_name);
    x_name = cut;
    return true;
}

// Only static functions and no fields: what must last between steps is kept in the object, the
// stream or the globals above.
struct QKObjectRecord {
    // Decides whether font fields are written at all. A text height alone is enough, and so is a
    // Unicode parent, even when the object sets no font, size or style.
    static bool hasFontAttributes(const QKObject &o) {
        return (o.m_font_flags & (kQKFontFlagsOwn | kQKFontFlagUnicode)) != 0 || o.m_text_height != 0 ||
               (o.m_parent != nullptr && (o.m_parent->m_font_flags & kQKFontFlagUnicode) != 0);
    }

    // The first object up the chain that sets the attribute itself, or none.
    static const QKObjectFontAttributes *ownerSetting(const QKObject *o, uint8_t flag) {
        // The search starts with the object itself. A flag without an attribute record is passed
        // over, so the result can be used without a null check on the record.
        for (; o != nullptr; o = o->m_parent)
            if ((o->m_font_flags & flag) != 0 && o->m_font_attrs != nullptr)
                return o->m_font_attrs;
        return nullptr;
    }

    // Each attribute is looked up separately, so the name may come from one ancestor and the size
    // from another. With no setting in the chain the values are Helvetica, 14 and 0x55. r_name is
    // borrowed, not retained: the caller must not release it.
    static void effectiveFont(const QKObject &o, QKNameRef &r_name, uint16_t &r_size, uint16_t &r_style) {
        const QKObjectFontAttributes *name = ownerSetting(&o, kQKFontFlagFont);
        const QKObjectFontAttributes *size = ownerSetting(&o, kQKFontFlagSize);
        const QKObjectFontAttributes *style = ownerSetting(&o, kQKFontFlagStyle);
        r_name = name != nullptr && name->name != nullptr ? name->name : QKN_Helvetica;
        r_size = size != nullptr ? size->size : 14;
        r_style = style != nullptr ? style->style : 0x55;
    }

    // Must be true whenever saveBlock would have an entry to write, or that entry is lost. A new
    // kind of entry needs a test here too.
    static bool needsExtendedBlock(const QKObject &o, uint32_t version, bool force) {
        if (version >= 2700 && force)
            return true;
        if (version < 7000 && o.hasNestedCustomProperties())
            return true;
        if (o.m_parent_script != nullptr)
            return true;
        if (setLayerMode(o) != 0 || effects(o) != nullptr)
            return true;
        // The font fields always hold all three effective values, and load first takes all three
        // as the object's own. When some are inherited, the block has to carry the flags that say
        // which ones are not.
        return hasFontAttributes(o) && (o.m_font_flags & kQKFontFlagsOwn) != kQKFontFlagsOwn;
    }

    // A control's bitmap effects (none for other objects).
    static const QKBitmapEffects *effects(const QKObject &o) {
        const QKControl *control = dynamic_cast<const QKControl *>(&o);
        return control != nullptr ? control->getBitmapEffects() : nullptr;
    }

    // The layer mode a script set on a control (0 static, the default, is not stored).
    static uint8_t setLayerMode(const QKObject &o) {
        const QKControl *control = dynamic_cast<const QKControl *>(&o);
        return control != nullptr ? uint8_t(control->getSetLayerMode()) : 0;
    }

    // Adds a bit for each value that differs from its default: ink 3, shadow offset 4, border
    // width 2, opacity 100. A border width of 2 costs nothing, one of 5 sets 0x4000 and adds a
    // byte. Load leaves a field without a bit as it was, so the object must start with these same
    // defaults.
    static uint16_t optionalFlags(const QKObject &o, uint32_t version, uint16_t base) {
        uint16_t opt = base;
        if (version >= 2700 && o.m_opacity != 100)
            opt |= kOptOpacity;
        if ((o.m_extraflags & kQKExtraFlagHideFocusBorder) != 0)
            opt |= kOptHideFocusBorder;
        if ((o.m_extraflags & kQKExtraFlagReserved) != 0)
            opt |= kOptExtraBit1;
        if ((o.m_extraflags & kQKExtraFlagCantSelect) != 0)
            opt |= kOptCantSelect;
        if (o.m_ink != 3)
            opt |= kOptInk;
        if (o.m_altid != 0)
            opt |= kOptAltId;
        if (!QKStringIsEmpty(o.m_tooltip))
            opt |= kOptTooltip;
        if (o.m_shadowoffset != 4)
            opt |= kOptShadowOffset;
        if (o.m_borderwidth != 2)
            opt |= kOptBorderWidth;
        if (o.hasCustomPropertySets())
            opt |= kOptCustomProperties;
        return opt;
    }

    // ---------------------------------------------------------------------------------
    // Save.

    static uint32_t saveColors(const QKObject &o, QKFileHandle *stream, bool unicode) {
        // The presence bits go first, as loadColors checks the count that follows against them.
        uint32_t status = QKStreamWriteUInt16(o.m_dflags, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(o.m_ncolors, stream);
        for (uint16_t i = 0; i < o.m_ncolors && status == kQKStreamOk; i++) {
            status = QKStreamWriteColor(o.m_colors[i], stream);
            // A colour without a name still gets an empty string, so each slot has the same two
            // parts; loadColors turns the empty one back into a null entry.
            if (status == kQKStreamOk)
                status = QKStreamWriteStringValue(o.m_color_names[i] != nullptr ? o.m_color_names[i] : kQKEmptyString,
                                                  stream, unicode, 2);
        }
        return status;
    }

    static uint32_t savePatternsAndRect(const QKObject &o, QKFileHandle *stream, uint16_t opt) {
        // The flags go ahead of the patterns because their low four bits tell the reader how many
        // ids follow.
        uint32_t status = QKStreamWriteUInt16(opt, stream);
        for (uint16_t i = 0; i < (opt & kOptPatternCount) && status == kQKStreamOk; i++)
            status = QKStreamWriteUInt32(o.m_patterns[i].id, stream);
        // The offset changes only what is written: x 100 with an offset of 20 is stored as 120,
        // and m_rect stays at 100. Load takes the stored position as it is.
        if (status == kQKStreamOk)
            status = QKStreamWriteInt16(int16_t(o.m_rect.x + QKsaveoffset.x), stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteInt16(int16_t(o.m_rect.y + QKsaveoffset.y), stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(o.m_rect.width, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(o.m_rect.height, stream);
        return status;
    }

    static uint32_t saveOptionalFields(QKObject &o, QKFileHandle *stream, uint32_t version, uint16_t opt) {
        // Each later field is written only if its bit is set and all before it succeeded. The
        // order here is the file's order and not that of the bits.
        uint32_t status = kQKStreamOk;
        if ((opt & kOptCustomProperties) != 0 && version < 7000)
            status = o.saveDefaultCustomProperties(stream);
        if (status == kQKStreamOk && (opt & kOptBorderWidth) != 0)
            status = QKStreamWriteUInt8(o.m_borderwidth, stream);
        if (status == kQKStreamOk && (opt & kOptShadowOffset) != 0)
            status = QKStreamWriteInt8(o.m_shadowoffset, stream);
        // The tooltip has three encodings, chosen by version; loadOptionalFields must change over
        // at the same versions, 5500 and 7000.
        if (status == kQKStreamOk && (opt & kOptTooltip) != 0) {
            if (version < 5500)
                status = QKStreamWriteNativeOrUTF16String(o.m_tooltip, stream, false, 2);
            else if (version < 7000)
                status = QKStreamWriteUTF8CString(o.m_tooltip, stream, 2);
            else
                status = QKStreamWriteStringValue(o.m_tooltip, stream, true, 2);
        }
        if (status == kQKStreamOk && (opt & kOptAltId) != 0)
            status = QKStreamWriteUInt16(o.m_altid, stream);
        // The byte is written even when LegacyInk turns the ink into the default 3: the flag word
        // has already promised it, and leaving it out would shift everything after it.
        if (status == kQKStreamOk && (opt & kOptInk) != 0)
            status = QKStreamWriteUInt8(LegacyInk(o.m_ink, version), stream);
        return status;
    }

    // The placeholder length is overwritten once the block is complete.
    static uint32_t saveExtendedBlock(QKObject &o, QKFileHandle *stream, uint32_t version, uint32_t part) {
        // Remembers where the length word starts, so that it can be filled in at the end.
        uint64_t at = QKSystemTell(stream);
        uint32_t status = QKStreamWriteUInt32(0, stream);
        if (status != kQKStreamOk)
            return status;
        QKObjectOutputStream *out = nullptr;
        if (!QKModeCreateObjectOutputStream(stream, out))
            return kQKStreamError;
        // From 7000 on the script is in its usual place in the record, so the block starts
        // directly with the tagged data.
        if (version < 7000)
            status = out->writeString(o.m_script, false);
        if (status == kQKStreamOk)
            status = o.saveExtendedData(*out, part);
        // The output stream must be flushed before it is deleted and before the position is read
        // below, or buffered bytes would be missing from the length.
        if (status == kQKStreamOk)
            status = out->flush();
        delete out;
        // The closing 0 goes straight to the file, after the output stream is gone, and is counted
        // in the length.
        if (status == kQKStreamOk && version < 7000)
            status = QKStreamWriteUInt8(0, stream);
        if (status != kQKStreamOk)
            return status;
        // The length leaves out its own 4 bytes: a block that starts at 1000 and ends at 1064 has
        // a length of 60. One that does not fit 32 bits fails the save.
        uint64_t length = QKSystemTell(stream) - at - 4;
        if (length > UINT32_MAX)
            return kQKStreamError;
        // Most significant byte first; the word is written back at the remembered place.
        uint8_t word[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
        return QKSystemWriteAt(word, 4, at, stream);
    }

    // Settles what the record will contain before the first dependent field is written, since the
    // flag words come ahead of the data they describe and are not revisited.
    static uint32_t save(QKObject &o, QKFileHandle *stream, uint32_t part, bool force, uint32_t version) {
        bool unicode = version >= 7000;
        bool extended = needsExtendedBlock(o, version, force);
        bool fonts = hasFontAttributes(o);
        // With a part other than 0 the record carries id 0, and the check byte at the end is
        // computed from that 0 too.
        uint32_t id = part != 0 ? 0 : o.m_id;
        uint32_t status = QKStreamWriteUInt32(id, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteNameValue(o.m_name, stream, unicode, 2);
        if (status != kQKStreamOk)
            return status;

        // Raises the flag on the object itself, not just in the copy that is written.
        if (!QKStringIsEmpty(o.m_script))
            o.m_flags |= kQKObjectFlagHasScript;
        // 0x8 says that font fields follow: it is the writer's, never the object's.
        uint32_t flags = o.m_flags & ~kQKObjectFlagFontAttributes;
        if (fonts)
            flags |= kQKObjectFlagFontAttributes;
        // Starts with the pattern count and the script's place; optionalFlags adds the remaining
        // bits later.
        uint16_t opt = uint16_t(o.m_npatterns & kOptPatternCount);
        if (extended)
            opt |= kOptExtendedBlock;
        // Before 7000 a script moves out of its usual place if there is an extended block to hold
        // it or if it is too long. The script flag is then cleared in the written copy, or the
        // reader would expect a string right after the font fields. From 7000 on it stays where it
        // is, whatever its length.
        if (!unicode && (extended || QKStringGetLength(o.m_script) >= kLongScript)) {
            opt |= kOptScriptElsewhere;
            flags &= ~kQKObjectFlagHasScript;
        }
        status = QKStreamWriteUInt32(flags, stream);
        if (status == kQKStreamOk && fonts) {
            QKNameRef name = nullptr;
            uint16_t size = 0, style = 0;
            effectiveFont(o, name, size, style);
            // The record stores a place in the logical font table and not the font itself, so the
            // table must already know this combination of name, style, size and Unicode flag.
            int32_t index = QKLogicalFontTableLookup(name, style, size, (o.m_font_flags & kQKFontFlagUnicode) != 0);
            status = QKStreamWriteUInt16(uint16_t(index), stream);
            if (status == kQKStreamOk)
                status = QKStreamWriteUInt16(o.m_text_height, stream);
        }
        // Tests the local copy of the flags: the object's own flag is still set when the script
        // has been moved elsewhere.
        if (status == kQKStreamOk && (flags & kQKObjectFlagHasScript) != 0)
            status = QKStreamWriteStringValue(o.m_script, stream, unicode, 2);
        if (status == kQKStreamOk)
            status = saveColors(o, stream, unicode);
        opt = optionalFlags(o, version, opt);
        if (status == kQKStreamOk)
            status = savePatternsAndRect(o, stream, opt);
        if (status == kQKStreamOk)
            status = saveOptionalFields(o, stream, version, opt);
        // The extended block already contains a script that was moved, so the separate long form
        // is written only when there is no block. With both, the script would be in the file twice
        // and the reader would lose its place.
        if (status == kQKStreamOk && extended)
            status = saveExtendedBlock(o, stream, version, part);
        else if (status == kQKStreamOk && (opt & kOptScriptElsewhere) != 0)
            status = QKStreamWriteStringValue(o.m_script, stream, false, 4);
        if (status == kQKStreamOk && version >= 2700 && (opt & kOptOpacity) != 0)
            status = QKStreamWriteUInt8(o.m_opacity, stream);
        // Uses the id and flags exactly as written, not the object's, which may differ in the id
        // and in the font and script bits.
        if (status == kQKStreamOk && version >= 2700)
            status = QKStreamWriteUInt8(QKObjectRecordCheckByte(id, flags), stream);
        return status;
    }

    // ---------------------------------------------------------------------------------
    // Load.

    static void releaseSlots(QKObject &o) {
        // The names have to go while m_ncolors still holds their number. Pointers and counts are
        // then reset together, so a load that fails early leaves an object with no slots and not
        // one with dangling ones.
        for (uint16_t i = 0; i < o.m_ncolors; i++)
            QKValueReleaseAny(o.m_color_names[i]);
        QKMemoryDeleteArray(o.m_colors);
        QKMemoryDeleteArray(o.m_color_names);
        QKMemoryDeleteArray(o.m_patterns);
        o.m_colors = nullptr;
        o.m_color_names = nullptr;
        o.m_patterns = nullptr;
        o.m_ncolors = 0;
        o.m_npatterns = 0;
    }

    static uint32_t loadFont(QKObject &o, QKFileHandle *stream, uint32_t version, int32_t &r_index) {
        // Marks all three attributes as the object's own for now. The extended block may narrow
        // this down, and applyFontIndex later sets only those still marked.
        o.m_font_flags |= kQKFontFlagsOwn;
        // Later records have just an index and a text height. Records up to 1300 spell out the
        // font in place and leave r_index alone, so load finds nothing to apply afterwards.
        if (version > 1300) {
            uint16_t index = 0;
            uint32_t status = QKStreamReadUInt16(index, stream);
            if (status == kQKStreamOk)
                status = QKStreamReadUInt16(o.m_text_height, stream);
            r_index = index;
            return status;
        }
        QKNameRef name = nullptr;
        uint16_t size = 0, style = 0;
        uint32_t status = QKStreamReadNameValue(name, stream, false, 2);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(o.m_text_height, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(size, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(style, stream);
        // As with a font index, an empty name or a zero size or style sets nothing; the name
        // ends at a comma as a font table's names do.
        if (status == kQKStreamOk && !CutAtComma(name))
            status = kQKStreamError;
        // The provisional marks are dropped here because the values are known already;
        // setFontAttribute is called just for the ones that are present.
        o.m_font_flags &= ~kQKFontFlagsOwn;
        if (status == kQKStreamOk &&
            ((!QKNameIsEmpty(name) && !o.setFontAttribute(kQKFontFlagFont, name, 0)) ||
             (size != 0 && !o.setFontAttribute(kQKFontFlagSize, nullptr, size)) ||
             (style != 0 && !o.setFontAttribute(kQKFontFlagStyle, nullptr, style))))
            status = kQKStreamError;
        QKValueReleaseAny(name);
        return status;
    }

    // Reads the presence bits first; loadPatternsAndRect needs their high byte and so has to come
    // after this.
    static uint32_t loadColors(QKObject &o, QKFileHandle *stream, bool unicode) {
        uint16_t count = 0;
        uint32_t status = QKStreamReadUInt16(o.m_dflags, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(count, stream);
        if (status != kQKStreamOk)
            return status;
        // Lookups index the colours by the presence bits.
        // An image's record carries the palette of its run-length data as its colours.
        uint32_t limit = o.getType() == kQKObjectTypeImage ? UINT16_MAX : kMaxSlots;
        // A count below the number of presence bits would let a lookup run past the array: bits
        // 0x07 with a count of 2 are refused. More slots than bits are accepted, up to the limit.
        if (count > limit || count < SlotCount(o.m_dflags & 0xFF))
            return kQKStreamError;
        if (count == 0)
            return kQKStreamOk;
        if (!QKMemoryNewArray(count, sizeof(QKColor), o.m_colors) ||
            !QKMemoryNewArray(count, sizeof(QKStringRef), o.m_color_names))
            return kQKStreamError;
        // Set before the slots are read, so that if a later colour fails, releaseSlots still finds
        // the names read so far.
        o.m_ncolors = count;
        for (uint16_t i = 0; i < count; i++) {
            QKColor &color = o.m_colors[i];
            color = QKColor{i, 0, 0, 0, 0}; // the pixel is the index until the object opens
            status = QKStreamReadColor(color, stream);
            QKStringRef name = nullptr;
            if (status == kQKStreamOk)
                status = QKStreamReadStringValue(name, stream, unicode, 2);
            if (status != kQKStreamOk)
                return status;
            // An empty name is released and its slot left without one, the reverse of what
            // saveColors does.
            if (QKStringIsEmpty(name))
                QKValueRelease(name);
            else
                o.m_color_names[i] = name;
        }
        return kQKStreamOk;
    }

    static uint32_t loadPatternsAndRect(QKObject &o, QKFileHandle *stream, uint16_t opt) {
        // Four bits can count to 15, but more than 8 is refused, and so is a count that does not
        // cover the pattern bits in the high byte of m_dflags.
        uint32_t count = opt & kOptPatternCount;
        if (count > kMaxSlots || count < SlotCount(o.m_dflags >> 8))
            return kQKStreamError;
        if (count > 0) {
            if (!QKMemoryNewArray(count, sizeof(QKObjectPattern), o.m_patterns))
                return kQKStreamError;
            // The count is set as soon as the array exists, before the ids are read into it.
            o.m_npatterns = uint16_t(count);
            for (uint32_t i = 0; i < count; i++) {
                uint32_t status = QKStreamReadUInt32(o.m_patterns[i].id, stream);
                if (status != kQKStreamOk)
                    return status;
            }
        }
        uint32_t status = QKStreamReadInt16(o.m_rect.x, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadInt16(o.m_rect.y, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(o.m_rect.width, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(o.m_rect.height, stream);
        return status;
    }

    // Takes over the caller's reference to the new tooltip. After a failed read the old tooltip
    // stays; after a good one without a string the object gets the empty string, so m_tooltip is
    // not left null.
    static uint32_t replaceTooltip(QKObject &o, uint32_t status, QKStringRef tooltip) {
        if (status != kQKStreamOk)
            return status;
        QKValueReleaseAny(o.m_tooltip);
        o.m_tooltip = tooltip != nullptr ? tooltip : QKValueRetain(kQKEmptyString);
        return status;
    }

    static uint32_t loadOptionalFields(QKObject &o, QKFileHandle *stream, uint32_t version, uint16_t opt) {
        uint32_t status = kQKStreamOk;
        // From 7000 on the bit may be set with no data here, so the version must be tested as
        // well, as in saveOptionalFields.
        if ((opt & kOptCustomProperties) != 0 && version < 7000)
            status = o.loadDefaultCustomProperties(stream);
        if (status == kQKStreamOk && (opt & kOptBorderWidth) != 0)
            status = QKStreamReadUInt8(o.m_borderwidth, stream);
        if (status == kQKStreamOk && (opt & kOptShadowOffset) != 0)
            status = QKStreamReadInt8(o.m_shadowoffset, stream);
        if (status == kQKStreamOk && (opt & kOptTooltip) != 0) {
            QKStringRef tooltip = nullptr;
            if (version < 5500)
                status = QKStreamReadNativeOrUTF16String(tooltip, stream, false, 2);
            else if (version < 7000)
                status = QKStreamReadUTF8CString(tooltip, stream, 2);
            else
                status = QKStreamReadStringValue(tooltip, stream, true, 2);
            status = replaceTooltip(o, status, tooltip);
        }
        if (status == kQKStreamOk && (opt & kOptAltId) != 0)
            status = QKStreamReadUInt16(o.m_altid, stream);
        if (status == kQKStreamOk && (opt & kOptInk) != 0)
            status = QKStreamReadUInt8(o.m_ink, stream);
        // These two bits are values in themselves. They only raise the object's flag: a clear bit
        // does not take away one that is already set.
        if ((opt & kOptCantSelect) != 0)
            o.m_extraflags |= kQKExtraFlagCantSelect;
        if ((opt & kOptHideFocusBorder) != 0)
            o.m_extraflags |= kQKExtraFlagHideFocusBorder;
        return status;
    }

    // Keeps the script flag in step with the text, so an empty script also clears a flag that the
    // record had set. The caller still releases its own reference.
    static void assignScript(QKObject &o, QKStringRef script) {
        o.setScriptValue(script);
        o.setFlag(!QKStringIsEmpty(script), kQKObjectFlagHasScript);
    }

    // Before 7000 the block starts with the script and ends with a 0 byte; both are taken
    // off its length before the tagged blocks see it.
    static uint32_t loadExtendedBlockBody(QKObject &o, QKObjectInputStream &in, uint32_t version, uint32_t length) {
        // Counts down the bytes left for the tagged blocks. With a length of 40 and a script of 10
        // characters, 1 goes to the closing byte and 11 to the script, which leaves 28.
        uint32_t rest = length;
        uint32_t status = kQKStreamOk;
        if (version < 7000) {
            if (rest < 1)
                return kQKStreamError;
            rest -= 1;
            QKStringRef script = nullptr;
            status = in.readLegacyString(script);
            if (status != kQKStreamOk)
                return status;
            // The extra 1 is the byte that ends the legacy string.
            uint32_t size = QKStringGetLength(script) + 1;
            // Without this test the unsigned subtraction below would wrap round to a huge length.
            if (size > rest) {
                QKValueRelease(script);
                return kQKStreamError;
            }
            rest -= size;
            assignScript(o, script);
            QKValueRelease(script);
        }
        // Nothing left means that no tagged block was written, which is what saveBlock does when
        // it has no entries.
        if (rest != 0)
            status = o.loadExtendedData(in, version, rest);
        if (status != kQKStreamOk || version >= 7000)
            return status;
        // The trailing byte is the block's last, whatever a newer writer put before it.
        if (in.available() > 1)
            status = in.read(nullptr, uint32_t(in.available() - 1));
        uint8_t trailer = 1;
        if (status == kQKStreamOk)
            status = in.readUInt8(trailer);
        // A last byte other than 0 means that the script or the blocks were not read to their true
        // end, so the load fails.
        if (status == kQKStreamOk && trailer != 0)
            status = kQKStreamError;
        return status;
    }

    static uint32_t loadExtendedBlock(QKObject &o, QKFileHandle *stream, uint32_t version) {
        uint32_t length = 0;
        uint32_t status = QKStreamReadUInt32(length, stream);
        if (status != kQKStreamOk)
            return status;
        // UINT64_MAX means that the number of bytes left is not known; the length then cannot be
        // checked against it.
        uint64_t left = QKStreamGetBytesLeft(stream);
        if (left != UINT64_MAX && length > left)
            return kQKStreamError;
        // With 500 bytes left and a block of 60, 440 follow it. loadBlock hands this number to the
        // loader of nested properties, so it has to be set before the body is read.
        s_bytes_after_block = left == UINT64_MAX ? UINT64_MAX : left - length;
        QKObjectInputStream *in = nullptr;
        if (!QKModeCreateObjectInputStream(stream, length, version >= 7000, in))
            return kQKStreamError;
        status = loadExtendedBlockBody(o, *in, version, length);
        // The stream is finished only after a good body, but deleted in both cases.
        if (status == kQKStreamOk)
            status = in->finish();
        delete in;
        return status;
    }

    // Fills the object directly as it reads, so a failure part way leaves the fields read so far
    // in place.
    static uint32_t load(QKObject &o, QKFileHandle *stream, uint32_t version) {
        bool unicode = version >= 7000;
        // The object may already have colours and patterns from an earlier load; the new arrays
        // would otherwise overwrite their pointers.
        releaseSlots(o);
        QKNameRef name = nullptr;
        uint32_t status = QKStreamReadUInt32(o.m_id, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadNameValue(name, stream, unicode, 2);
        if (status != kQKStreamOk)
            return status;
        o.assignName(name);
        QKValueRelease(name);
        status = QKStreamReadUInt32(o.m_flags, stream);
        if (status != kQKStreamOk)
            return status;

        // -1 stands for no index, as 0 is a valid one.
        int32_t font_index = -1;
        if ((o.m_flags & kQKObjectFlagFontAttributes) != 0)
            status = loadFont(o, stream, version, font_index);
        else if (o.m_parent != nullptr && (o.m_parent->m_font_flags & kQKFontFlagUnicodeEntry) != 0)
            o.m_font_flags |= kQKFontFlagUnicodeEntry;
        // For a script that save moved elsewhere this flag is clear, and one of the two branches
        // further down finds it.
        if (status == kQKStreamOk && (o.m_flags & kQKObjectFlagHasScript) != 0) {
            QKStringRef script = nullptr;
            status = QKStreamReadStringValue(script, stream, unicode, 2);
            if (status == kQKStreamOk)
                assignScript(o, script);
            QKValueReleaseAny(script);
        }
        if (status == kQKStreamOk)
            status = loadColors(o, stream, unicode);
        uint16_t opt = 0;
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(opt, stream);
        if (status == kQKStreamOk)
            status = loadPatternsAndRect(o, stream, opt);
        if (status == kQKStreamOk)
            status = loadOptionalFields(o, stream, version, opt);
        // The extended block comes first: before 7000 a record with a block also has the
        // script-elsewhere bit, yet its script is inside the block and no separate string follows.
        if (status == kQKStreamOk && (opt & kOptExtendedBlock) != 0) {
            status = loadExtendedBlock(o, stream, version);
        } else if (status == kQKStreamOk && (opt & kOptScriptElsewhere) != 0) {
            QKStringRef script = nullptr;
            status = QKStreamReadStringValue(script, stream, unicode, 4);
            if (status == kQKStreamOk)
                assignScript(o, script);
            QKValueReleaseAny(script);
        }
        if (status == kQKStreamOk && (opt & kOptOpacity) != 0)
            status = QKStreamReadUInt8(o.m_opacity, stream);
        // Read only to move past it, so that the next record starts in the right place.
        uint8_t check = 0;
        if (status == kQKStreamOk && version >= 2700)
            status = QKStreamReadUInt8(check, stream);
        if (status != kQKStreamOk)
            return status;

        // A stack returns early with its font flag still set: the index waits in QKstackfontindex
        // and is not applied here.
        if (font_index >= 0 && o.getType() == kQKObjectTypeStack) {
            QKstackfontindex = uint16_t(font_index);
            return kQKStreamOk;
        }
        // The flag belongs to the record and not to the object. The index is applied only now
        // because the extended block, read above, may have changed which attributes count as the
        // object's own.
        o.m_flags &= ~kQKObjectFlagFontAttributes;
        if (font_index >= 0)
            o.applyFontIndex(uint16_t(font_index));
        return kQKStreamOk;
    }

    // ---------------------------------------------------------------------------------
    // The object base's tagged block.

    static uint32_t saveBlock(QKObject &o, QKObjectOutputStream &out, bool unicode) {
        // The header holds the entries' total size and is written ahead of them, so this first
        // half only measures. Each size must match the bytes that the second half writes, or a
        // reader will land in the wrong place.
        uint32_t flags = 0, size = 0;
        // Before 7000 the nested arrays of custom property sets have no other place.
        bool nested = !unicode && o.hasNestedCustomProperties();
        if (nested) {
            flags |= kBlockNestedProperties;
            size += o.measureLegacyPropertyData() + 4;
        }
        QKParentScript *behavior = o.getParentScript();
        // Both are tested, since the object can hold a use for which getParentScript returns
        // nothing; no entry is written then.
        if (o.m_parent_script != nullptr && behavior != nullptr) {
            flags |= kBlockBehavior;
            // The 6 is two single bytes and the 4-byte id; the two strings are measured in the
            // encoding they are written in.
            size += 6 + QKObjectOutputStream::measureString(QKNameGetString(behavior->getStackName()), unicode) +
                    QKObjectOutputStream::measureString(kQKEmptyString, unicode);
        }
        const QKBitmapEffects *fx = effects(o);
        if (fx != nullptr) {
            flags |= kBlockEffects;
            size += QKBitmapEffectsMeasure(fx);
        }
        uint8_t layer_mode = setLayerMode(o);
        if (layer_mode != 0) {
            flags |= kBlockLayerMode;
            size += 1;
        }
        // The same test as the last one in needsExtendedBlock; the two have to stay alike.
        bool font_flags = hasFontAttributes(o) && (o.m_font_flags & kQKFontFlagsOwn) != kQKFontFlagsOwn;
        if (font_flags) {
            flags |= kBlockFontFlags;
            size += 1;
        }
        // No entries, no header: the reader takes a length of 0 as an absent block.
        if (flags == 0)
            return kQKStreamOk;
        uint32_t status = out.writeTag(flags, size);
        if (status == kQKStreamOk && nested)
            status = o.saveLegacyPropertyData(out);
        if (status == kQKStreamOk && (flags & kBlockBehavior) != 0) {
            // loadBehavior reads this byte, the next one and the empty string at the end of the
            // entry, but uses only the id and the stack name.
            status = out.writeUInt8(1);
            if (status == kQKStreamOk)
                status = out.writeUInt8(128);
            if (status == kQKStreamOk)
                status = out.writeUInt32(behavior->getObjectId());
            if (status == kQKStreamOk)
                status = out.writeNameString(behavior->getStackName(), unicode);
            if (status == kQKStreamOk)
                status = out.writeString(kQKEmptyString, unicode);
        }
        if (status == kQKStreamOk && fx != nullptr)
            status = QKBitmapEffectsSave(fx, out);
        if (status == kQKStreamOk && layer_mode != 0)
            status = out.writeUInt8(layer_mode);
        // Only the three own flags are stored; other bits of m_font_flags are left out.
        if (status == kQKStreamOk && font_flags)
            status = out.writeUInt8(o.m_font_flags & kQKFontFlagsOwn);
        return status;
    }

    // Reads the whole entry before it touches the object, so a broken one leaves the present
    // parent script in place.
    static uint32_t loadBehavior(QKObject &o, QKObjectInputStream &in, bool unicode) {
        uint8_t first = 0, second = 0;
        uint32_t id = 0;
        QKNameRef stack_name = nullptr;
        QKStringRef ignored = nullptr;
        uint32_t status = in.readUInt8(first);
        if (status == kQKStreamOk)
            status = in.readUInt8(second);
        if (status == kQKStreamOk)
            status = in.readUInt32(id);
        if (status == kQKStreamOk)
            status = in.readName(stack_name, unicode);
        if (status == kQKStreamOk)
            status = in.readString(ignored, unicode);
        QKValueReleaseAny(ignored);
        if (status == kQKStreamOk) {
            // The script is asked for by id and stack name. The old use is destroyed only once the
            // new one has been obtained.
            QKParentScriptUse *use = QKParentScriptAcquire(&o, id, stack_name);
            if (use == nullptr)
                status = kQKStreamError;
            else {
                QKParentScriptUse::destroy(o.m_parent_script);
                o.setParentScriptUse(use);
            }
            QKpendingbehaviors = true;
        }
        QKValueReleaseAny(stack_name);
        return status;
    }

    // The entry replaces a control's effects only once it has loaded whole; another
    // object's entry is read and dropped.
    static uint32_t loadEffects(QKObject &o, QKObjectInputStream &in, uint64_t limit) {
        // Null for an object that is not a control. Its entry must be read all the same, or the
        // entries after it would start at the wrong byte.
        QKControl *control = dynamic_cast<QKControl *>(&o);
        QKBitmapEffects *loaded = nullptr;
        uint32_t status = QKBitmapEffectsLoad(loaded, in, limit);
        if (status == kQKStreamOk && control != nullptr) {
            // The control takes the loaded effects over, which is why they are destroyed only in
            // the other branch.
            control->setBitmapEffects(loaded);
            control->setLayerChanged();
        } else {
            QKBitmapEffectsDestroy(loaded);
        }
        return status;
    }

    static uint32_t loadBlock(QKObject &o, QKObjectInputStream &in, uint32_t version, uint32_t length) {
        uint32_t tag = 0, block = 0, header = 0;
        uint32_t status = in.readBlockHeader(length, tag, block, header);
        if (status != kQKStreamOk)
            return status;
        // What the stream holds beyond this block: an entry may not reach into it.
        const uint64_t after_block = in.available() - block;
        if ((tag & kBlockNestedProperties) != 0)
            status = o.loadLegacyPropertyData(in, s_bytes_after_block);
        if (status == kQKStreamOk && (tag & kBlockBehavior) != 0)
            status = loadBehavior(o, in, version >= 7000);
        if (status == kQKStreamOk && (tag & kBlockEffects) != 0)
            status = loadEffects(o, in, in.available() - after_block);
        uint8_t byte = 0;
        if (status == kQKStreamOk && (tag & kBlockLayerMode) != 0) {
            // The byte is consumed for every object, but only a control uses it.
            status = in.readUInt8(byte);
            QKControl *control = dynamic_cast<QKControl *>(&o);
            if (status == kQKStreamOk && control != nullptr) {
                control->setLayerModeByte(byte);
                control->setLayerChanged();
            }
        }
        if (status == kQKStreamOk && (tag & kBlockFontFlags) != 0) {
            status = in.readUInt8(byte);
            // Replaces the own flags that loadFont set for all three attributes and keeps the
            // other bits. If the byte names only the size, applyFontIndex later sets the size and
            // leaves font and style inherited.
            o.m_font_flags = uint8_t((o.m_font_flags & ~kQKFontFlagsOwn) | (byte & kQKFontFlagsOwn));
        }
        // Moves to the end of the block by its stated size, so bytes after the entries known here
        // do not disturb what follows.
        if (status == kQKStreamOk)
            status = in.skipTo(block);
        return status;
    }
};

// ---------------------------------------------------------------------------------------
// The virtual operations.

uint32_t QKObject::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    // Saving takes the version from a global, whereas load is given it by the caller.
    return QKObjectRecord::save(*this, stream, part, force_extended, QKstackfileversion);
}

uint32_t QKObject::load(QKFileHandle *stream, uint32_t version) {
    return QKObjectRecord::load(*this, stream, version);
}

uint32_t QKObject::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return QKObjectRecord::saveBlock(*this, stream, QKstackfileversion >= 7000);
}

// For a class without extended data of its own: an empty block holds its place ahead of the object
// base's. The call names QKObject explicitly, so it reaches the base version and not an override.
uint32_t QKObject::saveDefaultExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    uint32_t status = stream.writeTag(0, 0);
    if (status == kQKStreamOk)
        status = QKObject::saveExtendedData(stream, part);
    return status;
}

// An absent block has no header either, so a length of 0 must not reach loadBlock.
uint32_t QKObject::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    if (length == 0)
        return kQKStreamOk;
    return QKObjectRecord::loadBlock(*this, stream, version, length);
}

// The counterpart of saveDefaultExtendedData: passes over the class's own block, whatever its
// size, and hands on the rest. Of 50 bytes with a header of 4 and an empty block, 46 remain for
// the object base.
uint32_t QKObject::loadDefaultExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    uint32_t tag = 0, block = 0, header = 0;
    uint32_t status = stream.readBlockHeader(length, tag, block, header);
    if (status == kQKStreamOk)
        status = stream.skipTo(block);
    if (status != kQKStreamOk)
        return status;
    return QKObject::loadExtendedData(stream, version, length - header - block);
}

void QKObject::applyFontIndex(uint16_t index) {
    QKNameRef name = nullptr;
    uint16_t style = 0, size = 0;
    bool unicode = false;
    QKLogicalFontTableGet(index, name, style, size, unicode);
    if (unicode)
        m_font_flags |= kQKFontFlagUnicodeEntry;
    // The marks are copied and cleared first, and setFontAttribute is called just for those with a
    // usable value. An attribute whose table entry is empty or 0 thus ends up inherited and not
    // marked as set without a value.
    uint8_t own = m_font_flags & kQKFontFlagsOwn;
    m_font_flags &= ~kQKFontFlagsOwn;
    if ((own & kQKFontFlagFont) != 0 && !QKNameIsEmpty(name))
        setFontAttribute(kQKFontFlagFont, name, 0);
    if ((own & kQKFontFlagStyle) != 0 && style != 0)
        setFontAttribute(kQKFontFlagStyle, nullptr, style);
    if ((own & kQKFontFlagSize) != 0 && size != 0)
        setFontAttribute(kQKFontFlagSize, nullptr, size);
}

// Gives the values that save looks up in the font table, from the same two helpers; if they
// differed, the lookup would ask for a font that was never reported. On false the results are
// untouched, and the name is borrowed.
bool QKObject::getFontToSave(QKNameRef &r_name, uint16_t &r_size, uint16_t &r_style, bool &r_unicode) {
    if (!QKObjectRecord::hasFontAttributes(*this))
        return false;
    QKObjectRecord::effectiveFont(*this, r_name, r_size, r_style);
    r_unicode = (m_font_flags & kQKFontFlagUnicode) != 0;
    return true;
}
