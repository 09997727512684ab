/*
 * Keeps one file-wide array of fonts so that saved objects can name a font by its index. For
 * saving, a visitor walks an object tree and enters each font it meets, and the array is then
 * written to the stream; for loading, the array is rebuilt from the stream and indexes are
 * resolved against it. Collecting and reading both clear the array first, so an index means
 * something only until the next of either. Each entry holds its own reference to its name, which
 * clearing gives back.
 */
#include "stacks/logical_font_table.h"

#include "text/model/block.h"

#include "runtime/predefined_names.h"
#include "objects/object.h"
#include "objects/object_visitor.h"
#include "text/model/block.h"
#include "text/field/field.h"
#include "stacks/group.h"
#include "controls/scrollbar.h"
#include "formats/stream_primitives.h"

#include <cstring>

struct LogicalFont {
    QKNameRef name; // one reference
    uint16_t style;
    uint16_t size;
    bool unicode;
};

// Entries 0 to s_count - 1 are filled; slots from there to s_capacity are only reserved. Growing
// may move the array, so keep an index rather than a pointer across an append.
static LogicalFont *s_fonts;
static uint32_t s_count;
static uint32_t s_capacity;

// The smallest entry in a file: size, style and an empty name (a 16-bit length or a
// one-word compact length).
constexpr uint64_t kSmallestEntry = 6;
constexpr const char *kUnicodeSuffix = ",unicode";

// Forgets the array without freeing it, so it belongs at start-up or, as in
// QKLogicalFontTableClear, right after the array has been deleted.
void QKLogicalFontTableInit() {
    s_fonts = nullptr;
    s_count = 0;
    s_capacity = 0;
}

// Names are released before the array that holds them goes; the reset to zero then lets a second
// call find nothing to release.
void QKLogicalFontTableClear() {
    for (uint32_t i = 0; i < s_count; i++)
        QKValueRelease(s_fonts[i].name);
    QKMemoryDeleteArray(s_fonts);
    QKLogicalFontTableInit();
}

void QKLogicalFontTableFinalize() {
    QKLogicalFontTableClear();
}

uint32_t QKLogicalFontTableCount() {
    return s_count;
}

// Takes the new total, not an increment. The capacity changes only on success, so after a failure
// the old entries and their count still hold.
static bool Grow(uint32_t capacity) {
    uint32_t count = s_capacity;
    if (!QKMemoryResizeArray(capacity, sizeof(LogicalFont), s_fonts, count))
        return false;
    s_capacity = count;
    return true;
}

int32_t QKLogicalFontTableFind(QKNameRef name, uint16_t style, uint16_t size, bool unicode, bool append) {
    for (uint32_t i = 0; i < s_count; i++) {
        const LogicalFont &f = s_fonts[i];
        // The first match wins. Appending happens only after a full miss, so collecting makes no
        // duplicates.
        if (f.name == name && f.style == style && f.size == size && f.unicode == unicode)
            return int32_t(i);
    }
    // A miss looks like a match on the last entry: 4 with five entries, -1 with none. The caller
    // must therefore have collected the font beforehand.
    if (!append)
        return int32_t(s_count) - 1;
    // Starting from an empty table, the capacity goes 0, 32, 64, 128.
    if (s_count == s_capacity && !Grow(s_capacity == 0 ? 32 : s_capacity * 2))
        return -1;
    // The caller's name is borrowed, so the entry takes a reference of its own for
    // QKLogicalFontTableClear to release.
    s_fonts[s_count] = LogicalFont{QKValueRetain(name), style, size, unicode};
    return int32_t(s_count++);
}

int32_t QKLogicalFontTableLookup(QKNameRef name, uint16_t style, uint16_t size, bool unicode) {
    return QKLogicalFontTableFind(name, style, size, unicode, false);
}

void QKLogicalFontTableGet(uint32_t index, QKNameRef &r_name, uint16_t &r_style, uint16_t &r_size, bool &r_unicode) {
    if (index < s_count) {
        r_name = s_fonts[index].name;
        r_style = s_fonts[index].style;
        r_size = s_fonts[index].size;
        r_unicode = s_fonts[index].unicode;
        return;
    }
    r_name = QKN_Helvetica;
    r_style = 0x55;
    r_size = 14;
    r_unicode = false;
}

// ---------------------------------------------------------------------------------------
// Collect.

namespace {
// Collects the fonts of an object tree. A field's effective font becomes the current one for
// the blocks visited after it; a styled-text holder's for what it holds. The scrollbars of
// fields and groups are saved inside their owner's record but are no children the walk
// reaches, so their fonts are entered with their owner's: a font missing from the table
// would be saved as the table's last entry.
class QKFontTableVisitor : public QKObjectVisitor {
public:
    ~QKFontTableVisitor() override = default;
    // QKLogicalFontTableCollect judges by this flag, as it ignores what the walk returns.
    bool failed = false;

    bool onObject(QKObject *object) override {
        QKNameRef name = nullptr;
        uint16_t size = 0, style = 0;
        bool unicode = false;
        // An object with no font to save is no failure: the table is not touched and the walk goes
        // on.
        if (object->getFontToSave(name, size, style, unicode) &&
            QKLogicalFontTableFind(name, style, size, unicode, true) < 0)
            failed = true;
        return !failed;
    }
    bool onField(QKObject *field) override {
        // Needed even when the field has no font of its own to save, because onBlock inherits from
        // these members.
        takeCurrent(field);
        QKField *f = static_cast<QKField *>(field);
        return onObject(field) && onEmbedded(f->getVScrollbar()) && onEmbedded(f->getHScrollbar());
    }
    bool onGroup(QKObject *group) override {
        QKGroup *g = static_cast<QKGroup *>(group);
        return onObject(group) && onEmbedded(g->getVScrollbar()) && onEmbedded(g->getHScrollbar());
    }
    // Unlike a field, the holder enters no font for itself; it only sets what its blocks inherit.
    bool onStyledText(QKObject *text) override {
        takeCurrent(text);
        return true;
    }
    // A block's font: its own attributes over the current field's or styled text's, always
    // Unicode.
    bool onBlock(QKBlock *block) override {
        // Each attribute falls back separately: under a current size of 12, a block that sets only
        // size 18 is entered with the current name and style and size 18. The next block starts
        // from the current font again, not from this one.
        QKNameRef name = m_name, own_name = nullptr;
        uint16_t size = m_size, style = m_style, value = 0;
        if (block->getTextFont(own_name))
            name = own_name;
        if (block->getTextSize(value))
            size = value;
        if (block->getTextStyle(value))
            style = value;
        if (QKLogicalFontTableFind(name, style, size, true, true) < 0)
            failed = true;
        return !failed;
    }

private:
    void takeCurrent(QKObject *object) { object->getFontAttributes(m_name, m_size, m_style); }
    // A missing scrollbar counts as success, so the chains in onField and onGroup go on.
    bool onEmbedded(QKObject *bar) { return bar == nullptr || onObject(bar); }

    // The current font (the name borrowed from the object that gave it).
    QKNameRef m_name = nullptr;
    uint16_t m_size = 0;
    uint16_t m_style = 0;
};
} // namespace

bool QKLogicalFontTableCollect(QKObject *object, uint32_t card_id) {
    QKLogicalFontTableClear();
    QKFontTableVisitor visitor;
    object->visit(1, card_id, visitor);
    return !visitor.failed;
}

// ---------------------------------------------------------------------------------------
// Reading and writing.

bool QKLogicalFontNameFromText(QKStringRef text, QKNameRef &r_name, bool &r_comma) {
    uint32_t length = QKStringGetLength(text), comma = 0;
    // Only the first comma counts: "Helvetica,unicode" and "Helvetica," both give "Helvetica" and
    // true, while "Helvetica" runs to the end and gives false.
    while (comma < length && QKStringGetCharAtIndex(text, comma) != ',')
        comma++;
    r_comma = comma < length;
    QKStringRef part = nullptr;
    if (!QKStringCopySubstring(text, 0, comma, part))
        return false;
    bool made = QKNameCreate(part, r_name);
    QKValueRelease(part);
    return made;
}

uint32_t QKLogicalFontTableRead(QKFileHandle *stream, uint32_t version) {
    QKLogicalFontTableClear();
    uint16_t count = 0;
    uint32_t status = QKStreamReadUInt16(count, stream);
    if (status != kQKStreamOk || count == 0)
        return status;
    // A count that the remaining bytes cannot hold is refused before memory is reserved: 1000
    // entries need at least 6000 bytes. The product is taken in 64 bits, and UINT64_MAX skips the
    // test.
    uint64_t left = QKStreamGetBytesLeft(stream);
    if (left != UINT64_MAX && uint64_t(count) * kSmallestEntry > left)
        return kQKStreamError;
    // Reserves all the slots at once, so the loop below stores without checking the capacity.
    if (!Grow(count))
        return kQKStreamError;
    bool unicode_strings = version >= 7000;
    for (uint32_t i = 0; i < count; i++) {
        LogicalFont f = {nullptr, 0, 0, false};
        QKStringRef text = nullptr;
        status = QKStreamReadUInt16(f.size, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt16(f.style, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadStringValue(text, stream, unicode_strings, 2);
        if (status == kQKStreamOk && !QKLogicalFontNameFromText(text, f.name, f.unicode))
            status = kQKStreamError;
        QKValueRelease(text);
        // Entries read so far stay in the table; s_count covers only complete ones, so the next
        // clear releases just those.
        if (status != kQKStreamOk)
            return status;
        // The entry takes over the reference made by QKLogicalFontNameFromText, hence no retain as
        // in QKLogicalFontTableFind.
        s_fonts[s_count++] = f;
    }
    return kQKStreamOk;
}

uint32_t QKLogicalFontTableWrite(QKFileHandle *stream, uint32_t version) {
    // The stored count is 16 bits wide; the loop uses the same cap of 65535, so count and entries
    // agree.
    uint32_t count = s_count < 0xFFFF ? s_count : 0xFFFF;
    uint32_t status = QKStreamWriteUInt16(uint16_t(count), stream);
    bool unicode_strings = version >= 7000;
    for (uint32_t i = 0; i < count && status == kQKStreamOk; i++) {
        const LogicalFont &f = s_fonts[i];
        status = QKStreamWriteUInt16(f.size, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt16(f.style, stream);
        if (status != kQKStreamOk)
            break;
        // A reader takes a comma as the end of the name: what follows one cannot be kept.
        QKNameRef cut = nullptr;
        QKStringRef text = nullptr;
        bool comma = false;
        // A name can be null when a block was collected before any current font was set; it is
        // written as an empty one.
        QKStringRef name = f.name != nullptr ? QKNameGetString(f.name) : kQKEmptyString;
        bool made = QKLogicalFontNameFromText(name, cut, comma) &&
                    QKStringFormat(text, "%@%s", QKNameGetString(cut), f.unicode ? kUnicodeSuffix : "");
        QKValueRelease(cut);
        if (!made)
            return kQKStreamError;
        status = QKStreamWriteStringValue(text, stream, unicode_strings, 2);
        QKValueRelease(text);
    }
    return status;
}
