// The object's colours and patterns: slot storage, the effective colour of a slot, the
// drawing colour, the shade table and the colour, pixel and pattern properties.
//
// Storage: presence bit n says slot n has an own colour, bit 8 + n an own pattern; the
// colour (and colour-name) entries and the pattern entries are kept in slot order, so the
// entry of slot n sits at the number of lower slots set. A slot has a colour or a pattern,
// never both. A colour's pixel word is kept only while the object is open; a closed object
// computes it from the channels when asked.
#include "objects/object.h"

#include "graphics/drawing_context.h"
#include "objects/control.h"
#include "objects/object_colors.h"
#include "objects/pattern_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "util/number_conversion.h"

#include <cstring>

// The first number of an entry is its pixel word, zero until QKObjectRefreshShadeColors computes
// it; the next three are the 16-bit red, green and blue channels.
QKColor QKshadecolors[kQKShadeColorCount] = {
    {0, 0x7070, 0x7070, 0x7070, 0}, {0, 0xCCCC, 0xCCCC, 0xFFFF, 0}, {0, 0x9999, 0x9999, 0xFFFF, 0},
    {0, 0x6666, 0x6666, 0xCCCC, 0}, {0, 0x3333, 0x3333, 0x9999, 0}, {0, 0x0000, 0x0000, 0x5555, 0},
    {0, 0xE8E8, 0xE8E8, 0xE8E8, 0},
};

void QKObjectRefreshShadeColors() {
    // The loop starts at 1, so entry 0 keeps whatever pixel word it already has.
    for (uint32_t i = 1; i < kQKShadeColorCount; i++)
        QKDisplay::pixelFromColor(QKshadecolors[i]);
}

// The shared pattern list exists while the engine is open; objects made without it (tests,
// the packer) keep their pattern ids unlocked.
static QKPattern *AcquirePattern(uint32_t id, QKObject &object) {
    // Without a list the entry keeps its id and gets a null lock. setDrawingColor copes with that
    // null by using a stippled fill.
    return QKpatterns != nullptr ? QKpatterns->acquire(id, &object) : nullptr;
}

static void ReleasePattern(QKPattern *&x_pattern) {
    if (QKpatterns != nullptr)
        QKpatterns->release(x_pattern);
    // Clearing the caller's pointer, with or without a list, keeps a later release of the same
    // entry from giving the pattern back twice.
    x_pattern = nullptr;
}

// Counts the presence bits below the slot. With bits 0x2D (slots 0, 2, 3 and 5) and slot 3, the
// mask is 0x07, the masked bits are 0x05, and the entry is at index 2. For a slot that is not set,
// the result is where its entry has to be inserted.
static uint16_t SlotIndex(uint16_t bits, uint32_t slot) {
    return uint16_t(__builtin_popcount(bits & ((1u << slot) - 1)));
}

// The pixel of a closed object's colour, computed on the spot.
static QKColor WithPixel(const QKColor &color, bool open) {
    // Works on a copy, so reading a closed object's colour leaves the stored entry as it was.
    QKColor c = color;
    if (!open)
        QKDisplay::pixelFromColor(c);
    return c;
}

// Ends the walks up the owners. The dispatcher counts as the root, so its own slots are not
// searched, and null also ends a walk, which the property getters use to look at one object and
// stop.
static bool IsRoot(const QKObject *object) {
    return object == nullptr || object == QKdispatcher;
}

// Relies on the numeric order of the type constants: whatever lies from button to field counts as
// a control, so a new type placed in that range is included too.
static bool IsControlOrGroup(const QKObject *object) {
    uint32_t type = object->getType();
    return type == kQKObjectTypeGroup || (type >= kQKObjectTypeButton && type <= kQKObjectTypeField);
}


// ---------------------------------------------------------------------------------------
// Slot storage.

bool QKObject::getColorIndex(uint32_t slot, uint16_t &r_index) const {
    // The bound is tested before the shift. It also rejects the huge slot number that SlotOf
    // yields for a property id below its first id, as the subtraction is unsigned. On false,
    // r_index is left unset.
    if (slot >= kQKColorSlotCount || (m_dflags & (1u << slot)) == 0)
        return false;
    r_index = SlotIndex(m_dflags & 0xff, slot);
    return true;
}

bool QKObject::getPatternIndex(uint32_t slot, uint16_t &r_index) const {
    if (slot >= kQKColorSlotCount || (m_dflags & (0x100u << slot)) == 0)
        return false;
    r_index = SlotIndex(m_dflags >> 8, slot);
    return true;
}

// The slot must not have a colour yet: a second insert would add an entry without adding a
// presence bit, and every higher slot would then index the wrong entry.
bool QKObject::addColorEntry(uint32_t slot, uint16_t &r_index) {
    uint16_t index = SlotIndex(m_dflags & 0xff, slot);
    // Each resize gets its own copy of the count, so m_ncolors changes only once both arrays have
    // grown. If the second resize fails, the first array merely has a spare element and the table
    // still matches its presence bits.
    uint32_t colors = m_ncolors, names = m_ncolors;
    if (!QKMemoryResizeArray(colors + 1, sizeof(QKColor), m_colors, colors) ||
        !QKMemoryResizeArray(names + 1, sizeof(QKStringRef), m_color_names, names))
        return false;
    // Opens a gap at the index. With three entries and index 1, two entries move from 1-2 to 2-3.
    // The regions overlap, hence memmove, and both arrays must shift alike because one index
    // serves the two.
    std::memmove(&m_colors[index + 1], &m_colors[index], (m_ncolors - index) * sizeof(QKColor));
    std::memmove(&m_color_names[index + 1], &m_color_names[index], (m_ncolors - index) * sizeof(QKStringRef));
    // The moved name pointer is still in the gap as a second copy; clearing it without a release
    // leaves the reference with the entry that moved up.
    m_colors[index] = QKColor{0, 0, 0, 0, 0};
    m_color_names[index] = nullptr;
    m_ncolors++;
    m_dflags |= uint16_t(1u << slot);
    r_index = index;
    return true;
}

// The index must be the slot's current one, from getColorIndex, since any add or remove at a lower
// slot shifts it.
void QKObject::removeColorEntry(uint32_t slot, uint16_t index) {
    QKValueReleaseAny(m_color_names[index]);
    // The count drops first, so count - index is the number of entries above the gap: removing
    // index 1 of three moves one entry. The arrays keep their size until the next add.
    m_ncolors--;
    std::memmove(&m_colors[index], &m_colors[index + 1], (m_ncolors - index) * sizeof(QKColor));
    std::memmove(&m_color_names[index], &m_color_names[index + 1], (m_ncolors - index) * sizeof(QKStringRef));
    m_dflags &= uint16_t(~(1u << slot));
}

// The pattern twin of addColorEntry, with the same need for an unset slot. The array may move when
// it grows, so references to entries taken before the call must not be used after it.
bool QKObject::addPatternEntry(uint32_t slot, uint16_t &r_index) {
    uint16_t index = SlotIndex(m_dflags >> 8, slot);
    uint32_t count = m_npatterns;
    if (!QKMemoryResizeArray(count + 1, sizeof(QKObjectPattern), m_patterns, count))
        return false;
    std::memmove(&m_patterns[index + 1], &m_patterns[index], (m_npatterns - index) * sizeof(QKObjectPattern));
    m_patterns[index] = QKObjectPattern{0, nullptr};
    m_npatterns++;
    m_dflags |= uint16_t(0x100u << slot);
    r_index = index;
    return true;
}

// Does not give back a locked pattern. The caller has to release it first, as DropPattern does,
// because the pointer is overwritten here.
void QKObject::removePatternEntry(uint32_t slot, uint16_t index) {
    m_npatterns--;
    std::memmove(&m_patterns[index], &m_patterns[index + 1], (m_npatterns - index) * sizeof(QKObjectPattern));
    m_dflags &= uint16_t(~(0x100u << slot));
}

// Decides whether pattern entries hold locks on the shared list. A closed stack can hold them too,
// when its resources are held. Store and drop both ask here, so the answer must not change without
// the existing entries being locked or released to match.
bool QKObject::locksPatterns() const {
    if (m_opened != 0)
        return true;
    return getType() == kQKObjectTypeStack &&
           (static_cast<const QKStack *>(this)->getFlags2() & kQKStackFlag2ResourcesHeld) != 0;
}

// Drops the slot's pattern, releasing its shared pattern when the object locks them.
static void DropPattern(QKObject &object, QKObjectPattern *patterns, uint32_t slot) {
    // A slot without a pattern is left alone, so callers need not check first.
    uint16_t index;
    if (!object.getPatternIndex(slot, index))
        return;
    if (object.locksPatterns())
        ReleasePattern(patterns[index].locked);
    object.removePatternEntry(slot, index);
}

// Stores a pattern id in the slot (found or added), locking it when the object locks
// patterns, and drops the slot's colour. False when memory runs out.
static bool StorePattern(QKObject &object, uint32_t slot, uint32_t id) {
    // An existing entry is reused, and its old lock goes back before the entry is overwritten,
    // otherwise the lock would be lost.
    uint16_t index;
    bool locking = object.locksPatterns();
    if (object.getPatternIndex(slot, index)) {
        if (locking)
            ReleasePattern(const_cast<QKObjectPattern &>(object.getPatterns()[index]).locked);
    } else if (!object.addPatternEntry(slot, index))
        return false;
    // Small ids name built-in patterns and are stored with the base added: 5 becomes base + 5. An
    // id at or above the base is stored unchanged, so storing an already stored id again does not
    // shift it twice.
    if (id < kQKBuiltinPatternBase)
        id += kQKBuiltinPatternBase;
    // Fetched after addPatternEntry, which may have moved the array.
    QKObjectPattern &entry = const_cast<QKObjectPattern &>(object.getPatterns()[index]);
    entry = QKObjectPattern{id, locking ? AcquirePattern(id, object) : nullptr};
    // The colour goes last, after the pattern is in place, so a failed allocation above leaves the
    // slot with the colour it had.
    uint16_t color;
    if (object.getColorIndex(slot, color))
        object.removeColorEntry(slot, color);
    return true;
}

bool QKObject::setPatternSlot(QKExecutionContext &ctx, uint32_t slot, QKStringRef text) {
    // Empty text clears the slot. Text that is not a number is thrown as an error and leaves the
    // slot unchanged. Redrawing is left to the caller.
    if (QKStringIsEmpty(text)) {
        DropPattern(*this, m_patterns, slot);
        return true;
    }
    uint32_t id;
    if (!QKStringToUInt32(text, id)) {
        ctx.legacyThrow(kQKExecErrorBadPattern, text);
        return false;
    }
    if (!StorePattern(*this, slot, id)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return true;
}

// Calls the function with each line of the text (split at line feeds; a trailing line
// feed makes one more, empty, line), at most `limit`; stops when it answers false.
template <typename F> static bool ForEachLine(QKStringRef text, uint32_t limit, F function) {
    // Empty text still makes one call, with an empty line for n = 0. For "a\n" the calls are "a"
    // and then an empty line, since the feed at index 1 is below the length of 2 and the scan goes
    // on at 2. Lines past the limit are ignored.
    uint32_t length = QKStringGetLength(text), start = 0;
    for (uint32_t n = 0; n < limit; n++) {
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(text, end) != '\n')
            end++;
        QKStringRef line = nullptr;
        if (!QKStringCopySubstring(text, start, end - start, line))
            return false;
        bool go_on = function(n, line);
        // The line is released as soon as the function returns, so a function that keeps it must
        // retain it.
        QKValueRelease(line);
        if (!go_on)
            return false;
        if (end >= length)
            break;
        start = end + 1;
    }
    return true;
}

// Slots beyond the last line keep their patterns, while an empty line drops its slot's pattern.
// Lines before a failing one stay applied.
bool QKObject::setPatternsFromText(QKExecutionContext &ctx, QKStringRef text) {
    return ForEachLine(text, kQKColorSlotCount,
                       [&](uint32_t slot, QKStringRef line) { return setPatternSlot(ctx, slot, line); });
}

// ---------------------------------------------------------------------------------------
// Effective colours.

uint32_t QKObject::getColorValue(uint32_t slot) {
    // Looks for colours alone: a pattern on a nearer object does not stop the walk, unlike in
    // lookupColor, so an owner's colour can be reported for a slot that is drawn with a pattern.
    for (QKObject *o = this; !IsRoot(o); o = o->getParent()) {
        uint16_t index;
        if (o->getColorIndex(slot, index))
            return WithPixel(o->m_colors[index], o->m_opened != 0).pixel;
    }
    switch (slot) {
    case kQKColorSlotBack: return QKdisplay != nullptr ? QKdisplay->getLightGray().pixel : 0;
    case kQKColorSlotHilite: return QKhilitecolor.pixel;
    case kQKColorSlotFocus: return QKaccentcolor.pixel;
    default: return 0;
    }
}

// Without a display a fixed opaque black stands in, so colour lookups still work for objects used
// without one.
static QKColor Black() {
    return QKdisplay != nullptr ? QKdisplay->getBlack() : QKColor{0xFF000000u, 0, 0, 0, 0};
}

static QKColor White() {
    return QKdisplay != nullptr ? QKdisplay->getWhite() : QKColor{0xFFFFFFFFu, 0xFFFF, 0xFFFF, 0xFFFF, 0};
}

// The colour when no owner sets the slot. With hilite the black and white defaults trade places.
// The requester is the object being drawn, not the one where the walk ended, which is how a button
// gets the accent colour for its hilite.
static QKColor DefaultColor(uint32_t slot, bool hilite, const QKObject *requester) {
    switch (slot) {
    case kQKColorSlotFore:
    case kQKColorSlotBottom: return hilite ? White() : Black();
    case kQKColorSlotTop: return hilite ? Black() : White();
    case kQKColorSlotBack:
        return QKdisplay != nullptr ? QKdisplay->getLightGray() : QKColor{0xFFC0C0C0u, 0xC0C0, 0xC0C0, 0xC0C0, 0};
    case kQKColorSlotHilite:
        return requester != nullptr && requester->getType() == kQKObjectTypeButton ? QKaccentcolor : QKhilitecolor;
    case kQKColorSlotFocus: return QKaccentcolor;
    default: return Black();
    }
}

// True means a colour is in r_color; false means a pattern was found, with its origin in r_x and
// r_y. The pattern may be null when the owner holds no lock, so callers must check it. Outputs
// that do not belong to the result are left as they were, so callers set them beforehand.
bool QKObject::lookupColor(uint32_t slot, bool hilite, bool three_d, QKColor &r_color, QKPattern *&r_pattern,
                           int16_t &r_x, int16_t &r_y, QKDrawingContext *context, QKObject *requester) {
    // A one-bit context skips the walk altogether and draws in the default colours.
    bool one_bit = context != nullptr && context->getDepth() == 1;
    for (QKObject *o = this; !one_bit && !IsRoot(o); o = o->getParent()) {
        uint16_t index;
        if (o->getColorIndex(slot, index)) {
            // An object's own colour is tested before its disabled state, so a disabled object
            // with its own fore colour keeps it instead of turning gray.
            r_color = WithPixel(o->m_colors[index], o->m_opened != 0);
            return true;
        }
        if (o->getPatternIndex(slot, index)) {
            r_pattern = o->m_patterns[index].locked;
            bool stack = o->getType() == kQKObjectTypeStack;
            // Tiles are anchored at the object that owns the pattern, so objects that inherit it
            // show one continuous pattern. A stack's origin is 0, 0 rather than its rectangle's
            // corner.
            r_x = stack ? 0 : o->m_rect.x;
            r_y = stack ? 0 : o->m_rect.y;
            return false;
        }
        // Tested at every step of the walk: an enabled button without a fore colour inside a
        // disabled group is drawn gray, unless the button's nearer owners set a colour or pattern
        // first.
        bool disabled = o->getFlag(kQKObjectFlagDisabled);
        if (slot == kQKColorSlotFore && disabled) {
            r_color = QKdisplay != nullptr ? QKdisplay->getGray() : QKColor{0xFF808080u, 0x8080, 0x8080, 0x8080, 0};
            return true;
        }
        // The raised look of an opaque object: a white face, the rest as the owner has it.
        if (QKlookandfeel != 2 && three_d && o == this && o->getFlag(kQKObjectFlagOpaque) && !disabled) {
            if (slot == kQKColorSlotBack) {
                r_color = White();
                return true;
            }
            QKObject *parent = o->getParent();
            if (IsRoot(parent))
                break;
            // The owner becomes `this` in the nested call, so three_d has to be false there;
            // otherwise an opaque owner would take the raised look as well. The requester is
            // passed on unchanged.
            return parent->lookupColor(slot, hilite, false, r_color, r_pattern, r_x, r_y, context, requester);
        }
    }
    // Reached when no owner has the slot set, when the context is one bit deep, or when a raised
    // object's owner is the root.
    r_color = DefaultColor(slot, hilite, requester);
    return true;
}

// Whether the object, or a control or group that holds it, has a layer mode set.
static bool InLayerMode(QKObject *object) {
    // The walk ends at the first owner that is neither control nor group, so a layer mode is
    // looked for below the card.
    for (QKObject *o = object; o != nullptr && IsControlOrGroup(o); o = o->getParent()) {
        QKControl *control = dynamic_cast<QKControl *>(o);
        if (control != nullptr && (control->getLayerModeBits() & 0x7) != 0)
            return true;
    }
    return false;
}

void QKObject::setDrawingColor(QKDrawingContext &context, uint32_t slot, bool hilited, bool three_d) {
    // Hilited drawing swaps the slots themselves: the face takes the hilite slot, and top and
    // bottom trade places so that a raised border looks pressed.
    if (hilited) {
        if (slot == kQKColorSlotBack)
            slot = kQKColorSlotHilite;
        else if (slot == kQKColorSlotTop)
            slot = kQKColorSlotBottom;
        else if (slot == kQKColorSlotBottom)
            slot = kQKColorSlotTop;
    }
    QKColor color;
    QKPattern *pattern = nullptr;
    int16_t x = 0, y = 0;
    // hilite is passed as false because the slots are already swapped. A hilited top is looked up
    // as bottom and defaults to black; passing true would turn it back to white.
    if (lookupColor(slot, false, three_d, color, pattern, x, y, &context, this)) {
        // On one bit a colour equal to what it is drawn over would vanish.
        if (context.getDepth() == 1 && slot != kQKColorSlotBack) {
            uint32_t under = (m_state & kQKObjectStateHilited) != 0 && getFlag(kQKObjectFlagOpaque) ? kQKColorSlotHilite
                                                                                                : kQKColorSlotBack;
            QKColor behind;
            QKPattern *unused = nullptr;
            int16_t ux = 0, uy = 0;
            // Flipping the lowest pixel bit gives the other of the two values: 1 over 1 becomes 0.
            if (lookupColor(under, false, false, behind, unused, ux, uy, &context, this) && behind.pixel == color.pixel)
                color.pixel ^= 1;
        }
        context.setForeground(color);
        context.setFillStyle(kQKFillSolid, nullptr, 0, 0);
    } else if (pattern != nullptr) {
        // In a layer mode the tiles start at this object's own corner instead of at that of the
        // owner that supplied the pattern.
        if (InLayerMode(this))
            x = m_rect.x, y = m_rect.y;
        context.setFillStyle(kQKFillTiled, pattern, x, y);
    } else
        context.setFillStyle(kQKFillStippled, nullptr, 0, 0);
}

// ---------------------------------------------------------------------------------------
// The colour, pixel and pattern properties.

static uint32_t SlotOf(uint32_t property_id, uint32_t first) {
    // Property ids run in slot order from the first one, the same way the accessors below build
    // them as first + slot. The three families each need their own first id.
    return property_id - first;
}

static QKStringRef RetainOrNull(QKStringRef value) {
    return value != nullptr ? static_cast<QKStringRef>(QKValueRetain(value)) : nullptr;
}

// Overwrites r_color without releasing a name already in it, so pass one that holds no reference.
// The name put in is retained and the receiver must release it.
static void FillNamedColor(QKInterfaceNamedColor &r_color, const QKColor &color, QKStringRef name) {
    r_color = QKInterfaceNamedColor{RetainOrNull(name), color.pixel, color.red, color.green, color.blue, color.flags, 0};
}

bool QKObject::getColorForProperty(QKExecutionContext &, uint32_t property_id, bool walk, void *r_color) {
    QKInterfaceNamedColor &out = *static_cast<QKInterfaceNamedColor *>(r_color);
    uint32_t slot = SlotOf(property_id, kQKPropertyFirstColor);
    // Without walk the next object is null, which IsRoot takes as the end, so the loop looks at
    // this object alone.
    for (QKObject *o = this; !IsRoot(o); o = walk ? o->getParent() : nullptr) {
        uint16_t index;
        if (o->getColorIndex(slot, index)) {
            FillNamedColor(out, WithPixel(o->m_colors[index], o->m_opened != 0), o->m_color_names[index]);
            return true;
        }
    }
    // Unset reads as empty; the root answers "black" or "white".
    QKStringRef name = walk ? QKDispatcher::getDefaultColor(property_id) : kQKEmptyString;
    // An empty name marks an unset slot; the channels beside it are just filler. setColorSlot
    // treats an empty name as a request to clear, so a value read from an unset slot can be
    // written back and the slot stays unset.
    FillNamedColor(out, slot == kQKColorSlotBack || slot == kQKColorSlotHilite ? White() : Black(), name);
    return true;
}

// The root's pixels: white behind and on the lit edge, black elsewhere.
static uint32_t RootPixel(uint32_t slot) {
    // The choice of slots differs from getColorForProperty's fallback: here top is white and
    // hilite black, there it is the reverse. The mask drops the top byte, so 0xFFFFFFFF reads as
    // 0xFFFFFF.
    return (slot == kQKColorSlotBack || slot == kQKColorSlotTop ? White() : Black()).pixel & 0xFFFFFF;
}

// False means that no object in reach has the colour. With walk, r_pixel is filled even then, so
// the effective getters can ignore the result, while the plain ones turn false into a null
// pointer.
bool QKObject::getPixelForProperty(QKExecutionContext &, uint32_t property_id, bool walk, uint32_t &r_pixel) {
    uint32_t slot = SlotOf(property_id, kQKPropertyFirstPixel);
    for (QKObject *o = this; !IsRoot(o); o = walk ? o->getParent() : nullptr) {
        uint16_t index;
        if (o->getColorIndex(slot, index)) {
            r_pixel = WithPixel(o->m_colors[index], o->m_opened != 0).pixel & 0xFFFFFF;
            return true;
        }
    }
    if (walk)
        r_pixel = RootPixel(slot);
    return false;
}

// Stored ids 137-299 are built-in patterns, reported without the base.
static uint32_t ReportedPatternId(uint32_t id) {
    // Undoes the shift made by StorePattern: base + 5 reads as 5, while 300 and above are reported
    // as stored.
    return id > kQKBuiltinPatternBase && id < 300 ? id - kQKBuiltinPatternBase : id;
}

// r_pattern must point at the caller's storage on entry. A found id is written there; for an unset
// slot the pointer itself becomes null, which is how the caller tells unset from an id of 0.
bool QKObject::getPatternForProperty(QKExecutionContext &, uint32_t property_id, bool walk, uint32_t *&r_pattern) {
    uint32_t slot = SlotOf(property_id, kQKPropertyFirstPattern);
    for (QKObject *o = this; !IsRoot(o); o = walk ? o->getParent() : nullptr) {
        uint16_t index;
        if (o->getPatternIndex(slot, index)) {
            *r_pattern = ReportedPatternId(o->m_patterns[index].id);
            return true;
        }
    }
    r_pattern = nullptr;
    return true;
}

// A null name and an empty one mean different things: null stores a colour known just by its
// channels, empty clears the slot's colour. Clearing leaves a pattern in the slot alone. Redrawing
// is left to the caller, so a whole list can be set with one redraw.
bool QKObject::setColorSlot(QKExecutionContext &ctx, uint32_t slot, const QKInterfaceNamedColor &color) {
    uint16_t index;
    if (color.name != nullptr && QKStringIsEmpty(color.name)) {
        if (getColorIndex(slot, index))
            removeColorEntry(slot, index);
        return true;
    }
    if (!getColorIndex(slot, index) && !addColorEntry(slot, index)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    m_colors[index] = QKColor{0, color.red, color.green, color.blue, color.flags};
    // A new entry starts with a null name, so the same release serves both new and reused entries.
    QKValueReleaseAny(m_color_names[index]);
    m_color_names[index] = RetainOrNull(color.name);
    // Keeps a slot from having both a colour and a pattern. The index stays valid, as the patterns
    // have an array and presence bits of their own.
    DropPattern(*this, m_patterns, slot);
    // A closed object keeps the zero pixel word set above, and WithPixel computes the real one on
    // reading.
    if (m_opened != 0)
        QKDisplay::pixelFromColor(m_colors[index]);
    return true;
}

bool QKObject::setPixelForProperty(QKExecutionContext &ctx, uint32_t property_id, uint32_t *pixel) {
    // A null pixel leaves the slot unchanged; it does not clear it.
    if (pixel == nullptr)
        return true;
    uint32_t slot = SlotOf(property_id, kQKPropertyFirstPixel);
    uint16_t index;
    if (!getColorIndex(slot, index) && !addColorEntry(slot, index)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    QKColor &entry = m_colors[index];
    entry.pixel = *pixel;
    // The channels are derived from the pixel because a closed object's readers compute the pixel
    // from the channels again. The old name goes, as it described the former colour.
    QKDisplay::colorFromPixel(entry);
    QKValueReleaseAny(m_color_names[index]);
    m_color_names[index] = nullptr;
    DropPattern(*this, m_patterns, slot);
    redrawIfOpenControl();
    return true;
}

// A null pointer clears the slot. There is no redraw here: the single-slot setters and setPatterns
// do it after their last change.
bool QKObject::setPatternSlotId(QKExecutionContext &ctx, uint32_t slot, uint32_t *pattern) {
    if (pattern == nullptr) {
        DropPattern(*this, m_patterns, slot);
        return true;
    }
    if (!StorePattern(*this, slot, *pattern)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return true;
}

// Slot names the getters and Word the setters, so Foreground and Fore make getForegroundColor and
// setForeColorProperty. The plain getters pass walk as false, the effective ones true. The colour
// and pattern setters redraw themselves, while the pixel setter leaves that to
// setPixelForProperty.
#define QK_OBJECT_SLOT_ACCESSORS(Slot, Word, n)                                                             \
    bool QKObject::get##Slot##Color(QKExecutionContext &ctx, void *r_color) {                               \
        return getColorForProperty(ctx, kQKPropertyFirstColor + n, false, r_color);                         \
    }                                                                                                       \
    bool QKObject::getEffective##Slot##Color(QKExecutionContext &ctx, void *r_color) {                      \
        return getColorForProperty(ctx, kQKPropertyFirstColor + n, true, r_color);                          \
    }                                                                                                       \
    bool QKObject::get##Slot##Pixel(QKExecutionContext &ctx, uint32_t *&r_pixel) {                          \
        if (!getPixelForProperty(ctx, kQKPropertyFirstPixel + n, false, *r_pixel))                          \
            r_pixel = nullptr;                                                                              \
        return true;                                                                                        \
    }                                                                                                       \
    bool QKObject::getEffective##Slot##Pixel(QKExecutionContext &ctx, uint32_t &r_pixel) {                  \
        getPixelForProperty(ctx, kQKPropertyFirstPixel + n, true, r_pixel);                                 \
        return true;                                                                                        \
    }                                                                                                       \
    bool QKObject::get##Slot##Pattern(QKExecutionContext &ctx, uint32_t *&r_pattern) {                      \
        return getPatternForProperty(ctx, kQKPropertyFirstPattern + n, false, r_pattern);                   \
    }                                                                                                       \
    bool QKObject::getEffective##Slot##Pattern(QKExecutionContext &ctx, uint32_t *&r_pattern) {             \
        return getPatternForProperty(ctx, kQKPropertyFirstPattern + n, true, r_pattern);                    \
    }                                                                                                       \
    bool QKObject::set##Word##ColorProperty(QKExecutionContext &ctx, void *color) {                         \
        if (!setColorSlot(ctx, n, *static_cast<const QKInterfaceNamedColor *>(color)))                         \
            return false;                                                                                   \
        redrawIfOpenControl();                                                                          \
        return true;                                                                                        \
    }                                                                                                       \
    bool QKObject::set##Word##PixelProperty(QKExecutionContext &ctx, uint32_t *pixel) {                     \
        return setPixelForProperty(ctx, kQKPropertyFirstPixel + n, pixel);                                  \
    }                                                                                                       \
    bool QKObject::set##Word##PatternProperty(QKExecutionContext &ctx, uint32_t *pattern) {                 \
        if (!setPatternSlotId(ctx, n, pattern))                                                             \
            return false;                                                                                   \
        redrawIfOpenControl();                                                                          \
        return true;                                                                                        \
    }
QK_OBJECT_SLOT_ACCESSORS(Foreground, Fore, kQKColorSlotFore)
QK_OBJECT_SLOT_ACCESSORS(Background, Back, kQKColorSlotBack)
QK_OBJECT_SLOT_ACCESSORS(Hilite, Hilite, kQKColorSlotHilite)
QK_OBJECT_SLOT_ACCESSORS(Border, Border, kQKColorSlotBorder)
QK_OBJECT_SLOT_ACCESSORS(Top, Top, kQKColorSlotTop)
QK_OBJECT_SLOT_ACCESSORS(Bottom, Bottom, kQKColorSlotBottom)
QK_OBJECT_SLOT_ACCESSORS(Shadow, Shadow, kQKColorSlotShadow)
QK_OBJECT_SLOT_ACCESSORS(Focus, Focus, kQKColorSlotFocus)
#undef QK_OBJECT_SLOT_ACCESSORS

bool QKObject::getPenBack(QKExecutionContext &, QKValueRef &r_value) {
    // The caller receives a reference of its own, hence the retain even on the shared empty
    // string.
    r_value = QKValueRetain(kQKEmptyString);
    return true;
}

bool QKObject::setPenBack(QKExecutionContext &, QKValueRef) {
    return true;
}

bool QKObject::getPenPattern(QKExecutionContext &, uint32_t *&r_pattern) {
    r_pattern = nullptr;
    return true;
}

// The pen's pattern is kept in the fore slot and the brush's in the back slot, so setting one also
// replaces that slot's colour.
bool QKObject::setPenPattern(QKExecutionContext &ctx, uint32_t *pattern) {
    return setForePatternProperty(ctx, pattern);
}

bool QKObject::setBrushPattern(QKExecutionContext &ctx, uint32_t *pattern) {
    return setBackPatternProperty(ctx, pattern);
}

// Appends the line (empty for none) and, but after the last slot, a line feed.
static bool AppendLine(QKStringRef &x_list, QKStringRef line, uint32_t slot) {
    QKStringRef next = nullptr;
    bool made = QKStringFormat(next, "%@%@%s", x_list, line != nullptr ? line : kQKEmptyString,
                               slot + 1 < kQKColorSlotCount ? "\n" : "");
    // Takes over the caller's reference to the list: the old text is released after it has been
    // copied into the new one, and x_list then refers to the new string.
    QKValueRelease(x_list);
    x_list = next;
    return made;
}

bool QKObject::getColorsList(QKExecutionContext &ctx, bool effective, QKStringRef &r_list) {
    QKStringRef list = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
    for (uint32_t slot = 0; slot < kQKColorSlotCount; slot++) {
        QKInterfaceNamedColor color;
        getColorForProperty(ctx, kQKPropertyFirstColor + slot, effective, &color);
        QKStringRef text = nullptr;
        // A slot with a name, including the empty name of an unset one, gives that name as its
        // line. A colour stored without a name is formatted from its channels. The comma
        // expression assigns the text and yields true.
        bool made = color.name != nullptr ? (text = RetainOrNull(color.name), true)
                                          : ctx.formatColor(QKColor{color.pixel, color.red, color.green, color.blue,
                                                                    color.flags},
                                                            text);
        // The reference came from getColorForProperty; text holds its own by now.
        QKValueReleaseAny(color.name);
        made = made && AppendLine(list, text, slot);
        QKValueReleaseAny(text);
        if (!made) {
            QKValueReleaseAny(list);
            ctx.status = kQKExecutionStatusError;
            return false;
        }
    }
    // The list's reference passes to the caller; on the failure path it is released above and
    // r_list is not written.
    r_list = list;
    return true;
}

bool QKObject::getColorsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return getColorsList(ctx, false, r_list);
}

bool QKObject::getEffectiveColorsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return getColorsList(ctx, true, r_list);
}

bool QKObject::setColors(QKExecutionContext &ctx, QKStringRef list) {
    // Slots beyond the last line keep their colours, and lines before a bad one stay applied.
    bool applied = ForEachLine(list, kQKColorSlotCount, [&](uint32_t slot, QKStringRef line) {
        QKInterfaceNamedColor color = {nullptr, 0, 0, 0, 0, 0, 0};
        // The empty line itself serves as the empty name that tells setColorSlot to clear the
        // slot.
        if (QKStringIsEmpty(line))
            return setColorSlot(ctx, slot, QKInterfaceNamedColor{line, 0, 0, 0, 0, 0, 0});
        QKColor parsed = {0, 0, 0, 0, 0};
        if (!QKDisplay::parseColor(line, parsed, &color.name)) {
            ctx.legacyThrow(kQKInterfaceErrorBadColor, line);
            return false;
        }
        color.red = parsed.red, color.green = parsed.green, color.blue = parsed.blue;
        color.flags = parsed.flags;
        bool done = setColorSlot(ctx, slot, color);
        // setColorSlot has retained the name for its entry, so the reference obtained from parsing
        // can go.
        QKValueReleaseAny(color.name);
        return done;
    });
    if (!applied) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    redrawIfOpenControl();
    return true;
}

// Lines are read as the engine's unsigned numbers, which take a negative number modulo 2^32;
// written signed, they read back as the same ids.
bool QKObject::getPatternsList(QKExecutionContext &ctx, bool effective, QKStringRef &r_list) {
    QKStringRef list = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
    for (uint32_t slot = 0; slot < kQKColorSlotCount; slot++) {
        // found starts at id and comes back null when the slot has no pattern; that gives an empty
        // line instead of 0. An id of 4294967295 is written as -1.
        uint32_t id = 0, *found = &id;
        getPatternForProperty(ctx, kQKPropertyFirstPattern + slot, effective, found);
        QKStringRef text = nullptr;
        bool made = found != nullptr ? QKStringFormat(text, "%d", int32_t(id))
                                     : (text = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString)), true);
        made = made && AppendLine(list, text, slot);
        QKValueReleaseAny(text);
        if (!made) {
            QKValueReleaseAny(list);
            ctx.status = kQKExecutionStatusError;
            return false;
        }
    }
    r_list = list;
    return true;
}

bool QKObject::getPatternsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return getPatternsList(ctx, false, r_list);
}

bool QKObject::getEffectivePatternsProperty(QKExecutionContext &ctx, QKStringRef &r_list) {
    return getPatternsList(ctx, true, r_list);
}

bool QKObject::setPatterns(QKExecutionContext &ctx, QKStringRef list) {
    // Lines that are not whole numbers leave their slots; the last such non-empty line, when
    // nothing set comes after it, makes the set fail without an error code.
    bool last_bad = false;
    bool applied = ForEachLine(list, kQKColorSlotCount, [&](uint32_t slot, QKStringRef line) {
        // Here an empty line leaves its slot alone, whereas setPatternsFromText drops the pattern.
        // It returns before last_bad is touched, so blank lines after a bad one do not hide it.
        if (QKStringIsEmpty(line))
            return true;
        uint32_t id;
        last_bad = !QKStringToUInt32(line, id);
        // A bad line answers true so that the later lines are still applied. "5\nx\n7" sets slots
        // 0 and 2 and succeeds; "5\nx" sets slot 0 and then fails.
        return last_bad || setPatternSlotId(ctx, slot, &id);
    });
    if (!applied || last_bad) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    redrawIfOpenControl();
    return true;
}

// ---------------------------------------------------------------------------------------
// Whole tables.

void QKObjectColorTableFree(QKObjectColorTable &x_table) {
    // One count covers both colours and names, and the names array may be missing. Locks held by
    // pattern entries are not given back here, so they must be released before the table is freed.
    if (x_table.names != nullptr)
        for (uint16_t i = 0; i < x_table.count; i++)
            QKValueReleaseAny(x_table.names[i]);
    QKMemoryDeleteArray(x_table.colors);
    QKMemoryDeleteArray(x_table.names);
    QKMemoryDeleteArray(x_table.patterns);
    // Resetting the table clears the freed pointers and the counts, so it can be filled or
    // exchanged again.
    x_table = {};
}

// Swaps ownership of the arrays without copying or allocating, so it cannot fail, and a second
// call with the same table restores the first state. The presence bits must travel with the
// arrays, because every index is worked out from them. Pixel words and pattern locks are taken as
// they are, so the incoming table has to suit the object's open or closed state.
void QKObject::exchangeColorTable(QKObjectColorTable &x_table) {
    QKObjectColorTable mine = {m_colors, m_color_names, m_patterns, m_ncolors, m_npatterns, m_dflags};
    m_colors = x_table.colors, m_color_names = x_table.names, m_patterns = x_table.patterns;
    m_ncolors = x_table.count, m_npatterns = x_table.pattern_count, m_dflags = x_table.presence;
    x_table = mine;
}
