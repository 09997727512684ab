// The line-range properties of a field: paragraph attributes read and set over every
// paragraph a range touches, through the range engine. Each property is a paragraph read
// (with the kind the engine compares by) and a paragraph writer (text/model/paragraph_styles.h,
// which clamps); optional reads give none when the paragraph does not set the attribute,
// effective reads the value the paragraph lays out with.
#include "text/field/field.h"

#include "runtime/colors.h"
#include "runtime/display.h"
#include "script/execution_context.h"
#include "script/interface_named_color.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"
#include "text/model/paragraph_styles.h"

#include <cstring>

namespace {

// A paragraph may have no attribute record at all; that counts as every bit being clear. A true
// result therefore also proves getAttributes() is non-null, which TabStops and TabAlign rely on
// when they dereference the record straight after this test.
bool Has(const QKParagraph &p, uint32_t bit) {
    const QKParagraphAttributes *a = p.getAttributes();
    return a != nullptr && (a->flags & bit) != 0;
}

// An absent value carries 0 whatever number was passed in, so a fallback figure from a paragraph
// getter never reaches the result. The number argument is evaluated before this runs, so any
// expression passed here must be valid even when present is false.
void Optional(QKFieldRangeValue &r_value, bool present, int32_t number) {
    r_value.present = present;
    r_value.number = present ? number : 0;
}

// ---- Paragraph reads.
void OwnAlign(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    // The alignment code is moved to its place among the field flags, giving the same form a
    // field's own alignment has: code 1 becomes 512 and code 3 becomes 1536.
    Optional(r, Has(p, kQKParagraphAttrTextAlign), int32_t(p.getTextAlign()) << kQKFieldFlagTextAlignShift);
}
void EffectiveAlign(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    r.number = int32_t(p.getTextAlign()) << kQKFieldFlagTextAlignShift;
}
void ListStyle(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.getListStyle(); }
// Presence hangs on the list style here, not on an attribute bit: a paragraph whose style is none
// has no depth even if a number is stored. In a list, a stored 0 reads as 1 and a stored 2 as 3.
void ListDepth(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    // Stored as depth - 1.
    Optional(r, p.getListStyle() != kQKListStyleNone, p.getListDepth() + 1);
}
void ListIndent(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    // The bit is tested a second time so that getListIndent() is not called for a paragraph that
    // does not set the indent; Optional's own check comes too late to prevent the call.
    Optional(r, Has(p, kQKParagraphAttrListIndent), Has(p, kQKParagraphAttrListIndent) ? p.getListIndent() : 0);
}
// Differs from EffectiveListIndex in presence alone: both take the number from getListIndex(), but
// here a paragraph without the bit reports none instead of that number.
void ListIndex(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Optional(r, Has(p, kQKParagraphAttrListIndex), p.getListIndex());
}
void EffectiveListIndex(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.getListIndex(); }
void FirstIndent(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    // The own value comes straight from the attribute record, while the effective read goes
    // through getFirstIndent(). The null test is needed because this argument is evaluated even
    // when Has is false.
    Optional(r, Has(p, kQKParagraphAttrFirstIndent), p.getAttributes() != nullptr ? p.getAttributes()->first_indent : 0);
}
void EffectiveFirstIndent(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    r.number = p.getFirstIndent();
}
void LeftIndent(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Optional(r, Has(p, kQKParagraphAttrLeftIndent), p.getLeftIndent());
}
void EffectiveLeftIndent(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.getLeftIndent(); }
void RightIndent(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Optional(r, Has(p, kQKParagraphAttrRightIndent), p.getRightIndent());
}
void EffectiveRightIndent(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    r.number = p.getRightIndent();
}
void SpaceAbove(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Optional(r, Has(p, kQKParagraphAttrSpaceAbove), p.getSpaceAbove());
}
void EffectiveSpaceAbove(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.getSpaceAbove(); }
void SpaceBelow(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Optional(r, Has(p, kQKParagraphAttrSpaceBelow), p.getSpaceBelow());
}
void EffectiveSpaceBelow(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.getSpaceBelow(); }
void BorderWidth(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Optional(r, Has(p, kQKParagraphAttrBorderWidth), p.getBorderWidth());
}
void EffectiveBorderWidth(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    r.number = p.getBorderWidth();
}
void Padding(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Optional(r, Has(p, kQKParagraphAttrPadding), p.getPadding());
}
void EffectivePadding(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.getPadding(); }
// A switch takes two bits: one in flags says the paragraph sets it, one in switches holds its
// state. With the flags bit set and the switch bit clear the result is present with 0, an explicit
// off; with the flags bit clear it is none, whatever switches holds.
void Switch(const QKParagraph &p, QKFieldRangeValue &r, uint32_t bit, uint8_t which) {
    const QKParagraphAttributes *a = p.getAttributes();
    Optional(r, Has(p, bit), a != nullptr && (a->switches & which) != 0);
}
void HGrid(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Switch(p, r, kQKParagraphAttrHGrid, kQKParagraphSwitchHGrid);
}
void VGrid(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Switch(p, r, kQKParagraphAttrVGrid, kQKParagraphSwitchVGrid);
}
void DontWrap(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    Switch(p, r, kQKParagraphAttrDontWrap, kQKParagraphSwitchDontWrap);
}
// The effective switches are plain 0 or 1 with no presence, and the methods built on them pass the
// byte kind to the engine.
void EffectiveHGrid(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.isHGrid(); }
void EffectiveVGrid(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.isVGrid(); }
void EffectiveDontWrap(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.isNoWrap(); }
void Hidden(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) { r.number = p.isHidden(); }
void Metadata(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    // No reference is taken here; getMetadataOfLineRange retains the string before handing it out.
    r.reference = QKParagraphGetMetadata(p);
}
// The result points into the paragraph's own array of 16-bit stops, so it must be used before
// those attributes change or go away. When the bit is clear r is left as it came, so an unset list
// reads as empty only if r arrived zeroed. Lists do not set present; the readers go by count.
void TabStops(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    const QKParagraphAttributes *a = p.getAttributes();
    if (Has(p, kQKParagraphAttrTabStops)) {
        r.items = a->tabs;
        r.count = a->tab_count;
    }
}
// Asks the paragraph for the stops it lays out with. The grid answer is required by the call but
// is not passed on, so the result is the stops and their count alone.
void EffectiveTabStops(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    const uint16_t *stops = nullptr;
    uint16_t count = 0;
    bool grid = false;
    p.getTabStops(stops, count, grid);
    r.items = stops;
    r.count = count;
}
// Same borrowing and zeroed-input rule as TabStops, but the elements are 32-bit codes rather than
// 16-bit positions. That difference is why alignments are read with the codes kind and stops with
// the list kind; swapping the two would misread the array.
void TabAlign(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    const QKParagraphAttributes *a = p.getAttributes();
    if (Has(p, kQKParagraphAttrTabAlignments)) {
        r.items = a->alignments;
        r.count = a->alignment_count;
    }
}
void EffectiveTabAlign(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    const int32_t *codes = nullptr;
    uint16_t count = 0;
    p.getTabAlignments(codes, count);
    r.items = codes;
    r.count = count;
}
void Pixel(QKFieldRangeValue &r, bool present, uint32_t pixel) {
    r.present = present;
    if (present) {
        r.color.pixel = pixel;
        QKDisplay::colorFromPixel(r.color);
        r.color.flags = kQKColorFlagsAllChannels;
    }
}
void BackColor(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    uint32_t pixel = 0;
    bool present = QKParagraphGetBackgroundPixel(p, pixel);
    Pixel(r, present, pixel);
}
void BorderColor(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r) {
    uint32_t pixel = 0;
    bool present = QKParagraphGetBorderPixel(p, pixel);
    Pixel(r, present, pixel);
}

// ---- Paragraph writers: the engine hands them the value the accessor passed (null: none).
template <bool (*W)(QKExecutionContext &, QKParagraph &, const int32_t *)>
void WriteNumber(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    // The engine carries values as untyped pointers, so the writer chosen must match the type the
    // setter passed. A null stays null through the cast and reaches W as the request for no value.
    W(ctx, p, static_cast<const int32_t *>(value));
}
// Counterpart of WriteNumber for optional switches: the pointer has three meanings, null for none,
// or a pointer to true or false.
template <bool (*W)(QKExecutionContext &, QKParagraph &, const bool *)>
void WriteSwitch(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    W(ctx, p, static_cast<const bool *>(value));
}
template <bool (*W)(QKExecutionContext &, QKParagraph &, const QKInterfaceNamedColor &)>
void WriteColor(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    // The colour is passed by reference, so value must not be null here; no colour has to be
    // expressed inside the QKInterfaceNamedColor itself.
    W(ctx, p, *static_cast<const QKInterfaceNamedColor *>(value));
}
// The style has no none pointer, as the setter passes the address of its own parameter; turning a
// list off is done with a style value, not with null.
void WriteListStyle(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    QKParagraphWriteListStyle(ctx, p, *static_cast<const int32_t *>(value));
}
void WriteHidden(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    QKParagraphWriteHidden(ctx, p, *static_cast<const bool *>(value));
}
void WriteMetadata(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    // Here value is the string itself, not a pointer to one as in the other writers. The
    // const_cast merely undoes the const that the engine's untyped parameter added.
    QKParagraphWriteMetadata(ctx, p, static_cast<QKStringRef>(const_cast<void *>(value)));
}
// Packs the three arguments of a tab write into the single pointer the engine can carry. It lives
// on the setter's stack and borrows numbers from the setter's caller, so it is good for the
// duration of one call. With widths true the numbers are distances between stops, otherwise
// positions.
struct TabList {
    bool widths;
    const int32_t *numbers;
    uint32_t count;
};
void WriteTabs(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    const TabList &list = *static_cast<const TabList *>(value);
    QKParagraphWriteTabStops(ctx, p, list.widths, list.numbers, list.count);
}
void WriteTabAlign(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    // Setters pass codes through as an untyped pointer, so whatever reaches setTabAlignOfLineRange
    // must really be a non-null QKFieldTabAlignments.
    const QKFieldTabAlignments &codes = *static_cast<const QKFieldTabAlignments *>(value);
    QKParagraphWriteTabAlignments(ctx, p, codes.codes, codes.count);
}

// An optional unsigned input of the typed store as the writers take it (null: none).
const int32_t *FromUnsigned(const uint32_t *value, int32_t &r_storage) {
    // Null must stay null, since that is how a caller asks for the attribute to be unset; turning
    // it into 0 would set the attribute to 0 instead.
    if (value == nullptr)
        return nullptr;
    // Values above the signed range are capped rather than converted: 0x80000000 would otherwise
    // turn negative, and instead becomes 2147483647. The returned pointer refers to the caller's
    // storage, which has to outlive the write.
    r_storage = int32_t(*value > 0x7fffffffu ? 0x7fffffffu : *value);
    return &r_storage;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Read helpers: the engine's result in the typed store's forms.

bool QKField::readParagraphs(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                             QKFieldParagraphGetter getter, QKFieldRangeKind kind, bool &r_mixed,
                             QKFieldRangeValue &r_value) {
    // Callers pass an uninitialised value and some getters fill in only part of it, or nothing
    // when the attribute is unset, so the zeroing is what makes the remaining fields readable
    // afterwards.
    std::memset(&r_value, 0, sizeof r_value);
    // Collected in a local so that r_mixed keeps its old value when the engine fails.
    bool mixed = false;
    if (!getParagraphPropertyOfRange(ctx, card_id, start, end, getter, kind, mixed, r_value))
        return false;
    r_mixed = mixed;
    return true;
}

// On entry r_value points at the caller's storage. A present value is written through it; none is
// reported by setting the pointer itself to null. So a depth of 2 leaves the pointer alone and
// stores 2, while a paragraph outside any list nulls it. After a failure or a mixed range neither
// pointer nor storage changes, so callers must look at the result and r_mixed first.
template <typename T>
static bool OutOptional(bool ok, bool mixed, const QKFieldRangeValue &value, T *&r_value) {
    if (ok && !mixed) {
        if (value.present && r_value != nullptr)
            *r_value = T(value.number);
        else
            r_value = nullptr;
    }
    return ok;
}

// As OutOptional but with no none form: the number is stored directly, and a failed or mixed read
// leaves r_value unchanged. Converting to bool makes any non-zero number true.
template <typename T> static bool OutPlain(bool ok, bool mixed, const QKFieldRangeValue &value, T &r_value) {
    if (ok && !mixed)
        r_value = T(value.number);
    return ok;
}

// Defines the getter for an attribute a paragraph may leave unset; QK_LINE_OPTIONAL(ListDepth,
// uint32_t, ListDepth) produces getListDepthOfLineRange. On failure r_mixed may still be whatever
// the caller had, which does no harm because OutOptional tests ok before it.
#define QK_LINE_OPTIONAL(Name, T, Getter)                                                                          \
    bool QKField::get##Name##OfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,  \
                                         bool &r_mixed, T *&r_value) {                                            \
        QKFieldRangeValue v;                                                                                       \
        bool ok = readParagraphs(ctx, card_id, start, end, Getter, kQKFieldRangeOptional, r_mixed, v);           \
        return OutOptional(ok, r_mixed, v, r_value);                                                               \
    }
// Takes the full method name because its users do not share one pattern, with getEffective names
// beside getListStyle and getHidden. The kind must suit the value: plain for numbers, byte for
// switches.
#define QK_LINE_PLAIN(Method, T, Getter, Kind)                                                                     \
    bool QKField::Method(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool &r_mixed,    \
                         T &r_value) {                                                                             \
        QKFieldRangeValue v;                                                                                       \
        bool ok = readParagraphs(ctx, card_id, start, end, Getter, Kind, r_mixed, v);                             \
        return OutPlain(ok, r_mixed, v, r_value);                                                                  \
    }
// The caller's pointer goes to the engine as it is, so null reaches the writer and means none. The
// true argument asks for the affected text to be laid out again, as these attributes alter line
// geometry.
#define QK_LINE_SET_SIGNED(Name, Writer)                                                                           \
    bool QKField::set##Name##OfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,  \
                                         int32_t *value) {                                                        \
        return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteNumber<Writer>, value);          \
    }
// FromUnsigned may return the address of storage, which is why storage is declared in the method
// itself and not inside an inner scope: it must still exist while the engine runs the writer over
// the paragraphs.
#define QK_LINE_SET_UNSIGNED(Name, Writer)                                                                         \
    bool QKField::set##Name##OfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,  \
                                         uint32_t *value) {                                                       \
        int32_t storage = 0;                                                                                       \
        return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteNumber<Writer>,                   \
                                           FromUnsigned(value, storage));                                          \
    }

// textAlign: the field's flag form (0, 512, 1024, 1536).
QK_LINE_OPTIONAL(TextAlign, int32_t, OwnAlign)
QK_LINE_PLAIN(getEffectiveTextAlignOfLineRange, int32_t, EffectiveAlign, kQKFieldRangePlain)
QK_LINE_SET_SIGNED(TextAlign, QKParagraphWriteTextAlign)

QK_LINE_PLAIN(getListStyleOfLineRange, int32_t, ListStyle, kQKFieldRangePlain)
bool QKField::setListStyleOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      int32_t style) {
    // style is a by-value parameter, so its address is valid until this call returns, which is as
    // long as WriteListStyle needs it.
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteListStyle, &style);
}

// Depths are one-based on the reading side. The setter passes the caller's number on without
// subtracting anything here, so any conversion to the stored form belongs to the writer.
QK_LINE_OPTIONAL(ListDepth, uint32_t, ListDepth)
QK_LINE_SET_UNSIGNED(ListDepth, QKParagraphWriteListDepth)
QK_LINE_OPTIONAL(ListIndent, int32_t, ListIndent)
QK_LINE_SET_SIGNED(ListIndent, QKParagraphWriteListIndent)
QK_LINE_OPTIONAL(ListIndex, uint32_t, ListIndex)
QK_LINE_PLAIN(getEffectiveListIndexOfLineRange, uint32_t, EffectiveListIndex, kQKFieldRangePlain)
QK_LINE_SET_UNSIGNED(ListIndex, QKParagraphWriteListIndex)
QK_LINE_OPTIONAL(FirstIndent, int32_t, FirstIndent)
QK_LINE_PLAIN(getEffectiveFirstIndentOfLineRange, int32_t, EffectiveFirstIndent, kQKFieldRangePlain)
QK_LINE_SET_SIGNED(FirstIndent, QKParagraphWriteFirstIndent)
QK_LINE_OPTIONAL(LeftIndent, int32_t, LeftIndent)
QK_LINE_PLAIN(getEffectiveLeftIndentOfLineRange, int32_t, EffectiveLeftIndent, kQKFieldRangePlain)
QK_LINE_SET_SIGNED(LeftIndent, QKParagraphWriteLeftIndent)
QK_LINE_OPTIONAL(RightIndent, int32_t, RightIndent)
QK_LINE_PLAIN(getEffectiveRightIndentOfLineRange, int32_t, EffectiveRightIndent, kQKFieldRangePlain)
QK_LINE_SET_SIGNED(RightIndent, QKParagraphWriteRightIndent)
QK_LINE_OPTIONAL(SpaceAbove, uint32_t, SpaceAbove)
QK_LINE_PLAIN(getEffectiveSpaceAboveOfLineRange, uint32_t, EffectiveSpaceAbove, kQKFieldRangePlain)
QK_LINE_SET_UNSIGNED(SpaceAbove, QKParagraphWriteSpaceAbove)
QK_LINE_OPTIONAL(SpaceBelow, uint32_t, SpaceBelow)
QK_LINE_PLAIN(getEffectiveSpaceBelowOfLineRange, uint32_t, EffectiveSpaceBelow, kQKFieldRangePlain)
QK_LINE_SET_UNSIGNED(SpaceBelow, QKParagraphWriteSpaceBelow)
QK_LINE_OPTIONAL(BorderWidth, uint32_t, BorderWidth)
QK_LINE_PLAIN(getEffectiveBorderWidthOfLineRange, uint32_t, EffectiveBorderWidth, kQKFieldRangePlain)
QK_LINE_SET_UNSIGNED(BorderWidth, QKParagraphWriteBorderWidth)
QK_LINE_OPTIONAL(Padding, uint32_t, Padding)
QK_LINE_PLAIN(getEffectivePaddingOfLineRange, uint32_t, EffectivePadding, kQKFieldRangePlain)
QK_LINE_SET_UNSIGNED(Padding, QKParagraphWritePadding)

QK_LINE_OPTIONAL(HGrid, bool, HGrid)
QK_LINE_PLAIN(getEffectiveHGridOfLineRange, bool, EffectiveHGrid, kQKFieldRangeByte)
QK_LINE_OPTIONAL(VGrid, bool, VGrid)
QK_LINE_PLAIN(getEffectiveVGridOfLineRange, bool, EffectiveVGrid, kQKFieldRangeByte)
QK_LINE_OPTIONAL(DontWrap, bool, DontWrap)
QK_LINE_PLAIN(getEffectiveDontWrapOfLineRange, bool, EffectiveDontWrap, kQKFieldRangeByte)
bool QKField::setHGridOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool *on) {
    // on is passed through unchanged, so null clears the paragraph's own setting while a pointer
    // to false sets it explicitly to off. These read back differently: none in the first case,
    // false in the second.
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteSwitch<QKParagraphWriteHGrid>, on);
}
bool QKField::setVGridOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool *on) {
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteSwitch<QKParagraphWriteVGrid>, on);
}
bool QKField::setDontWrapOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     bool *on) {
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteSwitch<QKParagraphWriteDontWrap>, on);
}

// Hidden has no optional or effective pair: a paragraph is either hidden or not, so the setter
// takes a plain bool and cannot be given none.
QK_LINE_PLAIN(getHiddenOfLineRange, bool, Hidden, kQKFieldRangeByte)
bool QKField::setHiddenOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool on) {
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteHidden, &on);
}

// metadata is a plain string property: differing paragraphs read as the first one's.
bool QKField::getMetadataOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKStringRef &r_metadata) {
    QKFieldRangeValue v;
    // The signature has no mixed output, so the flag stays local and is resolved below instead of
    // being reported.
    bool mixed = false;
    if (!readParagraphs(ctx, card_id, start, end, Metadata, kQKFieldRangePlain, mixed, v))
        return false;
    if (mixed) {
        // The first paragraph's value.
        int32_t s = start, e = end;
        // The range is located again to find its first paragraph, using the copies s and e so that
        // start and end keep the values passed in. If no paragraph is found the empty string
        // stands in for it.
        QKParagraph *first = locateRange(card_id, s, e);
        v.reference = first != nullptr ? QKParagraphGetMetadata(*first) : kQKEmptyString;
    }
    // Both branches are retained, so the caller receives a reference of its own to release whether
    // or not there was any metadata. A null reference becomes the empty string, and r_metadata is
    // therefore not set from a null.
    r_metadata = static_cast<QKStringRef>(QKValueRetain(v.reference != nullptr ? const_cast<void *>(v.reference) : static_cast<void *>(kQKEmptyString)));
    return true;
}
bool QKField::setMetadataOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     QKStringRef metadata) {
    // Passes false because metadata does not affect layout. The string goes in directly rather
    // than by address, which is the form WriteMetadata expects.
    return setParagraphPropertyOfRange(ctx, card_id, start, end, false, WriteMetadata, metadata);
}

// ---- Tab lists.

// The stops as the list the fetch formats: positions, or widths from 0.
static bool TabNumbers(const QKFieldRangeValue &v, bool widths, uint32_t &r_count, int32_t *&r_items) {
    // Cleared before anything can fail, so an empty list and a failed allocation both leave 0 and
    // null; the return value tells them apart.
    r_count = 0;
    r_items = nullptr;
    if (v.count == 0)
        return true;
    int32_t *items = nullptr;
    // The array passes to the caller through r_items, which then owns it. The stops themselves are
    // borrowed from the paragraph and must not be handed out.
    if (!QKMemoryNewArray(v.count, sizeof(int32_t), items))
        return false;
    const uint16_t *stops = static_cast<const uint16_t *>(v.items);
    int32_t previous = 0;
    for (uint32_t i = 0; i < v.count; i++) {
        // Each width is the distance from the stop before it, the first being measured from 0:
        // stops 50, 120, 200 give widths 50, 70, 80. As positions they come out unchanged. The
        // subtraction is done in 32 bits, so a stop lower than its predecessor gives a negative
        // width instead of wrapping.
        items[i] = widths ? int32_t(stops[i]) - previous : int32_t(stops[i]);
        previous = stops[i];
    }
    // Published after the loop, once each element has been filled in.
    r_items = items;
    r_count = v.count;
    return true;
}

// Common path of the four tab list getters: effective picks which stops are read, widths picks how
// they are expressed. Comparison across paragraphs is done by the engine on the raw stops, before
// any conversion to widths.
bool QKField::readTabList(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool effective,
                          bool widths, bool &r_mixed, uint32_t &r_count, int32_t *&r_items) {
    QKFieldRangeValue v;
    if (!readParagraphs(ctx, card_id, start, end, effective ? EffectiveTabStops : TabStops, kQKFieldRangeList,
                        r_mixed, v))
        return false;
    // A mixed range is a success without a list: r_count and r_items are not touched, so the
    // caller must check r_mixed before using or freeing them.
    if (r_mixed)
        return true;
    if (!TabNumbers(v, widths, r_count, r_items)) {
        // TabNumbers has no access to the context, so an allocation failure is turned into an
        // execution error here.
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return true;
}

bool QKField::getTabStopsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     bool &r_mixed, uint32_t &r_count, int32_t *&r_items) {
    return readTabList(ctx, card_id, start, end, false, false, r_mixed, r_count, r_items);
}
bool QKField::getEffectiveTabStopsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                              bool &r_mixed, uint32_t &r_count, int32_t *&r_items) {
    return readTabList(ctx, card_id, start, end, true, false, r_mixed, r_count, r_items);
}
bool QKField::getTabWidthsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      bool &r_mixed, uint32_t &r_count, int32_t *&r_items) {
    return readTabList(ctx, card_id, start, end, false, true, r_mixed, r_count, r_items);
}
bool QKField::getEffectiveTabWidthsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                               int32_t end, bool &r_mixed, uint32_t &r_count, int32_t *&r_items) {
    return readTabList(ctx, card_id, start, end, true, true, r_mixed, r_count, r_items);
}

bool QKField::setTabStopsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     uint32_t count, int32_t *items) {
    // items is borrowed for the length of the call and stays the caller's. The leading flag tells
    // the writer that the numbers are positions; setTabWidthsOfLineRange differs by that flag
    // alone.
    TabList list = {false, items, count};
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteTabs, &list);
}
bool QKField::setTabWidthsOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      uint32_t count, int32_t *items) {
    TabList list = {true, items, count};
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteTabs, &list);
}

// Follows readTabList, but the codes need no conversion and are copied as they are. r_codes must
// point at a QKFieldTabAlignments, since the type is lost in the signature.
bool QKField::readTabAlign(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end, bool effective,
                           bool &r_mixed, void *r_codes) {
    QKFieldRangeValue v;
    if (!readParagraphs(ctx, card_id, start, end, effective ? EffectiveTabAlign : TabAlign, kQKFieldRangeCodes,
                        r_mixed, v))
        return false;
    if (r_mixed)
        return true;
    QKFieldTabAlignments &out = *static_cast<QKFieldTabAlignments *>(r_codes);
    // Whatever out held is overwritten without being freed, so it should arrive without an array
    // of its own. Setting it to empty first also means a list with no codes, or a failed
    // allocation, leaves a count of 0.
    out.codes = nullptr;
    out.count = 0;
    if (v.count != 0) {
        if (!QKMemoryNewArray(v.count, sizeof(int32_t), out.codes)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        // v.items is borrowed from the paragraph, so the caller gets its own copy. The length is
        // in bytes: three codes copy 12.
        std::memcpy(out.codes, v.items, v.count * sizeof(int32_t));
        out.count = v.count;
    }
    return true;
}

bool QKField::getTabAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     bool &r_mixed, void *r_codes) {
    return readTabAlign(ctx, card_id, start, end, false, r_mixed, r_codes);
}
bool QKField::getEffectiveTabAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                              bool &r_mixed, void *r_codes) {
    return readTabAlign(ctx, card_id, start, end, true, r_mixed, r_codes);
}
bool QKField::setTabAlignOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     void *codes) {
    // Hands codes on by address without copying; WriteTabAlign reads the array and its count from
    // it while the call runs.
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteTabAlign, codes);
}

// ---- Colours: the own pixel as an unnamed colour, or the empty name.

static void NamedColorOut(const QKFieldRangeValue &v, void *r_color) {
    QKInterfaceNamedColor &out = *static_cast<QKInterfaceNamedColor *>(r_color);
    // The old name is released before the memset, which would otherwise erase the last pointer to
    // it and leak the reference. For the same reason r_color must arrive initialised, not as raw
    // memory.
    QKValueRelease(out.name);
    std::memset(&out, 0, sizeof out);
    if (v.present) {
        // The name stays null from the memset, which marks the colour as unnamed, to be taken from
        // its pixel and channels.
        out.pixel = v.color.pixel;
        out.red = v.color.red, out.green = v.color.green, out.blue = v.color.blue;
        out.flags = kQKColorFlagsAllChannels;
    } else {
        // No colour is told apart from an unnamed one by a non-null, empty name. It is retained
        // because the structure owns its name: a later call with the same structure releases it.
        out.name = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
    }
}

// Serves all four colour getters, with border choosing between the two reads. The own and
// effective getters pass the same arguments, so a paragraph without a colour of its own gives the
// empty name in both.
bool QKField::readParagraphColor(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                 bool border, bool &r_mixed, void *r_color) {
    QKFieldRangeValue v;
    if (!readParagraphs(ctx, card_id, start, end, border ? BorderColor : BackColor, kQKFieldRangeColor, r_mixed, v))
        return false;
    // For a mixed range r_color is left as it was, including its name, which the caller still
    // owns.
    if (!r_mixed)
        NamedColorOut(v, r_color);
    return true;
}

bool QKField::getBackColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      bool &r_mixed, void *r_color) {
    return readParagraphColor(ctx, card_id, start, end, false, r_mixed, r_color);
}
bool QKField::getEffectiveBackColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                               bool &r_mixed, void *r_color) {
    return readParagraphColor(ctx, card_id, start, end, false, r_mixed, r_color);
}
bool QKField::getBorderColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        bool &r_mixed, void *r_color) {
    return readParagraphColor(ctx, card_id, start, end, true, r_mixed, r_color);
}
bool QKField::getEffectiveBorderColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start,
                                                 int32_t end, bool &r_mixed, void *r_color) {
    return readParagraphColor(ctx, card_id, start, end, true, r_mixed, r_color);
}

bool QKField::setBackColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                      void *color) {
    // Only the background changes: no relayout of every line, the field redrawn.
    bool ok = setParagraphPropertyOfRange(ctx, card_id, start, end, false, WriteColor<QKParagraphWriteBackColor>,
                                          color);
    // Since the write above asked for no relayout, the new background would not show without this
    // redraw. It is skipped when the open count is 0, and it does not depend on ok.
    if (getOpenCount() != 0)
        layerRedrawAll();
    return ok;
}
bool QKField::setBorderColorOfLineRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                        void *color) {
    // Unlike the background colour this passes true, so the write goes through the relayout path
    // and needs no separate redraw call here.
    return setParagraphPropertyOfRange(ctx, card_id, start, end, true, WriteColor<QKParagraphWriteBorderColor>,
                                       color);
}
