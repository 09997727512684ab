// Text-parsed object properties: any text, native or UTF-16, set into the property either
// fails with its error (and the stored state stays) or is stored; the stored state read
// back as text and set again stays the same.
//
// Input: byte 0 picks the property (below), bit 0 of byte 1 makes the rest UTF-16 (two
// bytes a unit) instead of native text.
//   0 the layer type's parse and format (a layer needs a control on an open card)
//   1 shadow, set on an object: its flag and offset
//   2 ink, set on an object
//   3 "Interface.TriState", its parse and format directly
//   4 colors, the eight colour lines (a bad line is 415; the lines before it stay set)
//   5 patterns, the eight pattern lines
//   6 textStyle ("Interface.TextStyle")
//   7 a colour name, set into backColor ("Interface.NamedColor")
// and from 128 the graphic's properties and ramp texts, from 160 the image's, from 192 the
// field's, from 208 the button's, from 224 the scrollbar's, from 240 the control's (below).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "controls/button.h"
#include "controls/graphic.h"
#include "controls/scrollbar.h"
#include "foundation/foundation.h"
#include "images/image.h"
#include "objects/control.h"
#include "objects/object.h"
#include "objects/object_property_types.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "text/field/field.h"

#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

namespace {

enum Pick : uint32_t { kLayer, kShadow, kInk, kTriState, kColors, kPatterns, kTextStyle, kColorName, kPicks };

QKObject *g_object;

bool Set(QKExecutionContext &ctx, uint32_t id, QKStringRef text) {
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue value = kQKExecValueNone;
    value.stringref = QKValueRetain(text);
    value.kind = kQKExecValueKindString;
    return g_object->setProperty(ctx, 0, id, nullptr, false, value);
}

// The property's text; reading a stored value cannot fail.
QKStringRef Get(QKExecutionContext &ctx, uint32_t id) {
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue value = kQKExecValueNone;
    CHECK(g_object->getProperty(ctx, 0, id, nullptr, false, value));
    QKValueRef any = nullptr;
    QKStringRef text = nullptr;
    CHECK(QKExecValueToValue(ctx, value.kind, &value, any) && ctx.convertToString(any, text));
    QKValueRelease(any);
    return text;
}

void FuzzLayer(QKExecutionContext &ctx, QKStringRef text) {
    uint32_t layer = 0;
    if (!QKInterfaceLayerParse(ctx, text, layer)) {
        CHECK(ctx.status == kQKExecutionStatusError && QKexecutionerrors->getCount() > 0);
        return;
    }
    QKStringRef formatted = nullptr;
    CHECK(QKInterfaceLayerFormat(ctx, layer, formatted));
    uint32_t again = ~layer;
    CHECK(QKInterfaceLayerParse(ctx, formatted, again));
    CHECK(again == layer);
    QKValueRelease(formatted);
}

// The shadow's flag and offset: a number sets both, a boolean the flag.
void FuzzShadow(QKExecutionContext &ctx, QKStringRef text) {
    uint32_t flags = g_object->getFlags();
    QKStringRef offset_text = Get(ctx, kQKPropertyShadowoffset);
    if (!Set(ctx, kQKPropertyShadow, text)) {
        CHECK(g_object->getFlags() == flags);
        QKStringRef after = Get(ctx, kQKPropertyShadowoffset);
        CHECK(QKStringIsEqualTo(after, offset_text, kQKStringOptionExact));
        QKValueRelease(after);
        QKValueRelease(offset_text);
        return;
    }
    QKValueRelease(offset_text);
    flags = g_object->getFlags();
    QKStringRef shadow = Get(ctx, kQKPropertyShadow);
    QKStringRef offset = Get(ctx, kQKPropertyShadowoffset);
    CHECK(Set(ctx, kQKPropertyShadow, shadow));
    CHECK(Set(ctx, kQKPropertyShadowoffset, offset));
    CHECK(g_object->getFlags() == flags);
    QKStringRef again = Get(ctx, kQKPropertyShadowoffset);
    CHECK(QKStringIsEqualTo(again, offset, kQKStringOptionExact));
    QKValueRelease(again);
    QKValueRelease(shadow);
    QKValueRelease(offset);
}

void FuzzInk(QKExecutionContext &ctx, QKStringRef text) {
    uint8_t ink = g_object->getInk();
    if (!Set(ctx, kQKPropertyInk, text)) {
        CHECK(g_object->getInk() == ink);
        return;
    }
    ink = g_object->getInk();
    CHECK(ink < 50);
    QKStringRef name = Get(ctx, kQKPropertyInk);
    g_object->setInk(0);
    CHECK(Set(ctx, kQKPropertyInk, name));
    CHECK(g_object->getInk() == ink);
    QKValueRelease(name);
}

void FuzzTriState(QKExecutionContext &ctx, QKStringRef text) {
    QKInterfaceTriState state = {7, 7};
    if (!QKInterfaceTriStateParse(ctx, text, state)) {
        CHECK(ctx.status == kQKExecutionStatusError && QKexecutionerrors->getCount() > 0);
        CHECK(state.is_boolean == 7 && state.value == 7);
        return;
    }
    CHECK((state.is_boolean == 1 && state.value <= 1) || (state.is_boolean == 0 && state.value == 2));
    QKStringRef formatted = nullptr;
    CHECK(QKInterfaceTriStateFormat(ctx, state, formatted));
    QKInterfaceTriState again = {7, 7};
    CHECK(QKInterfaceTriStateParse(ctx, formatted, again));
    CHECK(again.is_boolean == state.is_boolean && again.value == state.value);
    QKInterfaceTriStateFree(ctx, again);
    QKInterfaceTriStateFree(ctx, state);
    QKValueRelease(formatted);
}


bool SameText(QKStringRef a, QKStringRef b) {
    return QKStringIsEqualTo(a, b, kQKStringOptionExact);
}

// Whatever a set left stored reads back as a text that stores the same again. A pattern id
// from 137 to 299 that a script gave (say 200) reads back without the built-in base (64),
// which is stored as 200 again: the patterns settle after one more set. So do an image's
// pixels: a picture-less image reads zero alpha, and pixels set on it are opaque.
void CheckStoredAgain(QKExecutionContext &ctx, uint32_t id) {
    if (id == kQKPropertyPatterns || id == kQKPropertyImagedata) {
        QKStringRef first = Get(ctx, id);
        CHECK(Set(ctx, id, first));
        QKValueRelease(first);
    }
    QKStringRef stored = Get(ctx, id);
    CHECK(Set(ctx, id, stored));
    QKStringRef again = Get(ctx, id);
    CHECK(SameText(again, stored));
    QKValueRelease(again);
    QKValueRelease(stored);
}

// A control's property: a refused set keeps the old value, an accepted one round-trips.
void SetKeepsOrRoundTrips(QKExecutionContext &ctx, uint32_t id, QKStringRef text) {
    QKStringRef before = Get(ctx, id);
    if (!Set(ctx, id, text)) {
        QKStringRef after = Get(ctx, id);
        CHECK(SameText(after, before));
        QKValueRelease(after);
    } else
        CheckStoredAgain(ctx, id);
    QKValueRelease(before);
}

// Every colour and pattern slot unset and no own text style, so that each input starts from
// the same object.
void ClearSlots(QKExecutionContext &ctx) {
    for (uint32_t slot = 0; slot < kQKColorSlotCount; slot++) {
        uint16_t index;
        if (g_object->getColorIndex(slot, index))
            g_object->removeColorEntry(slot, index);
        CHECK(g_object->setPatternSlotId(ctx, slot, nullptr));
    }
    g_object->freeFontRecord();
}

// The colour and pattern lists apply their lines in order, so a failed set may have kept
// the lines before the one that failed; what is stored then round-trips.
void FuzzList(QKExecutionContext &ctx, uint32_t id, QKStringRef text) {
    if (!Set(ctx, id, text)) {
        CHECK(ctx.status == kQKExecutionStatusError);
        if (id == kQKPropertyColors)
            CHECK(QKexecutionerrors->getCount() > 0);
    }
    // A slot holds a colour or a pattern, and every entry belongs to a set slot.
    CHECK((g_object->getPresenceBits() & 0xff & g_object->getPresenceBits() >> 8) == 0);
    CHECK(__builtin_popcount(g_object->getPresenceBits() & 0xff) == g_object->getColorCount());
    CHECK(__builtin_popcount(g_object->getPresenceBits() >> 8) == g_object->getPatternCount());
    CheckStoredAgain(ctx, id);
}

// A refused set keeps the old value; an accepted one round-trips.
void FuzzSingle(QKExecutionContext &ctx, uint32_t id, QKStringRef text) {
    QKStringRef before = Get(ctx, id);
    if (!Set(ctx, id, text)) {
        CHECK(ctx.status == kQKExecutionStatusError && QKexecutionerrors->getCount() > 0);
        QKStringRef after = Get(ctx, id);
        CHECK(SameText(after, before));
        QKValueRelease(after);
    } else
        CheckStoredAgain(ctx, id);
    QKValueRelease(before);
}

} // namespace

// The scrollbar's ten properties: a first byte from 224 to 239 picks one (in table order);
// a refused set keeps the value's text, an accepted one stores a text that sets the same
// again, and either way the position stays within the range the bar has.
namespace {

constexpr uint8_t kScrollbarPicksFrom = 224;
QKScrollbar *g_bar;

const uint32_t kScrollbarProperties[10] = {kQKPropertyStyle,     kQKPropertyThumbsize,    kQKPropertyThumbpos,
                                           kQKPropertyLineinc,   kQKPropertyPageinc,      kQKPropertyOrientation,
                                           kQKPropertyNumberformat, kQKPropertyStartvalue, kQKPropertyEndvalue,
                                           kQKPropertyShowvalue};

void CheckBarRange() {
    double start = g_bar->getStartValue(), end = g_bar->getEndValue(), v = g_bar->getThumbPosition();
    if (std::isnan(start) || std::isnan(end))
        return;
    double lo = start < end ? start : end, hi = start < end ? end : start;
    CHECK(!std::isnan(v) && v >= lo && v <= hi);
    CHECK(!(g_bar->getThumbSize() > hi - lo));
    CHECK(!g_bar->showsValue() || g_bar->isScale());
}

bool FuzzScrollbar(QKExecutionContext &ctx, const uint8_t *bytes, QKStringRef text) {
    if (bytes[0] < kScrollbarPicksFrom || bytes[0] >= kScrollbarPicksFrom + 16)
        return false;
    if (g_bar == nullptr)
        g_bar = new QKScrollbar;
    QKObject *saved = g_object;
    g_object = g_bar;
    uint32_t id = kScrollbarProperties[(bytes[0] - kScrollbarPicksFrom) % 10];
    SetKeepsOrRoundTrips(ctx, id, text);
    CheckBarRange();
    g_object = saved;
    return true;
}

} // namespace

// The button's text-parsed properties: a first byte from 208 to 223 picks one of the style,
// menu mode, icon gravity (enumerations), the accelerator modifiers (a set), an icon and the
// hilite (custom), the accelerator key, the menu lines and the label; a refused set keeps
// the text, an accepted one stores a text that sets the same again.
namespace {

constexpr uint8_t kButtonPicksFrom = 208;
QKButton *g_button;

const uint32_t kButtonProperties[9] = {kQKPropertyStyle,       kQKPropertyMenumode,     kQKPropertyIcongravity,
                                       kQKPropertyAcceleratormodifiers, kQKPropertyIcon, kQKPropertyHighlight,
                                       kQKPropertyAcceleratorkey, kQKPropertyMenulines, kQKPropertyLabel};

bool FuzzButton(QKExecutionContext &ctx, const uint8_t *bytes, QKStringRef text) {
    if (bytes[0] < kButtonPicksFrom || bytes[0] >= kButtonPicksFrom + 16)
        return false;
    if (g_button == nullptr)
        g_button = new QKButton;
    QKObject *saved = g_object;
    g_object = g_button;
    uint32_t id = kButtonProperties[(bytes[0] - kButtonPicksFrom) % 9];
    SetKeepsOrRoundTrips(ctx, id, text);
    CHECK(g_button->getMenuLines() != 0 || g_button->getFlag(kQKButtonFlagHasMenuLines));
    g_object = saved;
    return true;
}

} // namespace

// The control properties: a first byte from 240 on picks the margins (0), the layer mode
// (1) or the unicode tooltip (2) of a control; the rest is the margins' or the mode's text
// or the tooltip's bytes as they are.
namespace {

constexpr uint8_t kControlPicksFrom = 240;
QKControl *g_control;

bool SetOn(QKObject *object, QKExecutionContext &ctx, uint32_t id, QKExecValue &value) {
    ctx.status = kQKExecutionStatusNormal;
    return object->setProperty(ctx, 0, id, nullptr, false, value);
}

void FuzzMargins(QKExecutionContext &ctx, QKStringRef text) {
    int16_t before[4] = {g_control->leftMargin, g_control->rightMargin, g_control->topMargin, g_control->bottomMargin};
    if (!Set(ctx, kQKPropertyMargins, text)) {
        CHECK(QKexecutionerrors->getCount() > 0);
        CHECK(g_control->leftMargin == before[0] && g_control->rightMargin == before[1] &&
              g_control->topMargin == before[2] && g_control->bottomMargin == before[3]);
        return;
    }
    int16_t set[4] = {g_control->leftMargin, g_control->rightMargin, g_control->topMargin, g_control->bottomMargin};
    QKStringRef formatted = Get(ctx, kQKPropertyMargins);
    g_control->setMargins(false, 0, 0, 0, 0);
    CHECK(Set(ctx, kQKPropertyMargins, formatted));
    CHECK(g_control->leftMargin == set[0] && g_control->rightMargin == set[1] && g_control->topMargin == set[2] &&
          g_control->bottomMargin == set[3]);
    QKValueRelease(formatted);
}

void FuzzLayerMode(QKExecutionContext &ctx, QKStringRef text) {
    uint32_t before = g_control->getSetLayerMode();
    if (!Set(ctx, kQKPropertyLayermode, text)) {
        CHECK(g_control->getSetLayerMode() == before);
        return;
    }
    uint32_t mode = g_control->getSetLayerMode();
    CHECK(mode <= kQKLayerModeScrolling);
    QKStringRef name = Get(ctx, kQKPropertyLayermode);
    g_control->setLayerModeByte(mode == 0 ? 1 : 0);
    CHECK(Set(ctx, kQKPropertyLayermode, name));
    CHECK(g_control->getSetLayerMode() == mode);
    QKValueRelease(name);
}

// The store takes the value it is handed (setProperty clears it).
void FuzzUnicodeTooltip(QKExecutionContext &ctx, const uint8_t *bytes, size_t count) {
    QKStringRef before = QKValueRetain(g_control->getTooltip());
    QKExecValue value = kQKExecValueNone;
    CHECK(QKDataCreateWithBytes(bytes, uint32_t(count), value.dataref));
    value.kind = kQKExecValueKindData;
    if (!SetOn(g_control, ctx, kQKPropertyUnicodetooltip, value))
        CHECK(QKStringIsEqualTo(g_control->getTooltip(), before, kQKStringOptionExact));
    else {
        QKStringRef tip = QKValueRetain(g_control->getTooltip());
        ctx.status = kQKExecutionStatusNormal;
        QKExecValue read = kQKExecValueNone;
        CHECK(g_control->getProperty(ctx, 0, kQKPropertyUnicodetooltip, nullptr, false, read));
        CHECK(read.kind == kQKExecValueKindData);
        CHECK(SetOn(g_control, ctx, kQKPropertyUnicodetooltip, read));
        CHECK(QKStringIsEqualTo(g_control->getTooltip(), tip, kQKStringOptionExact));
        QKValueRelease(tip);
    }
    QKValueRelease(before);
}

// True when the input was the control's.
bool FuzzControl(QKExecutionContext &ctx, const uint8_t *bytes, QKStringRef text, const uint8_t *rest, size_t count) {
    if (bytes[0] < kControlPicksFrom)
        return false;
    if (g_control == nullptr)
        g_control = new QKControl;
    QKObject *saved = g_object;
    g_object = g_control; // Set and Get act on it
    switch ((bytes[0] - kControlPicksFrom) % 3) {
    case 0: FuzzMargins(ctx, text); break;
    case 1: FuzzLayerMode(ctx, text); break;
    default: FuzzUnicodeTooltip(ctx, rest, count); break;
    }
    g_object = saved;
    return true;
}

} // namespace

// The field's text-parsed properties at its three levels: a first byte from 192 to 207
// picks one; the object-level ones are set on the field, the range ones over a range of its
// text (the whole text, or characters 2 to 4 across its break) through the field's table. A
// refused set keeps what the property reads; an accepted one reads back a text that sets the
// same again.
namespace {

constexpr uint8_t kFieldPicksFrom = 192;
QKField *g_field;

struct FieldPick {
    uint32_t id;
    uint32_t chunk;
};
const FieldPick kFieldPicks[16] = {
    {kQKPropertyStyle, kQKPropertyChunkObject},           {kQKPropertyCursorMovement, kQKPropertyChunkObject},
    {kQKPropertyTextdirection, kQKPropertyChunkObject},   {kQKPropertyTextalign, kQKPropertyChunkObject},
    {kQKPropertyTabstops, kQKPropertyChunkObject},        {kQKPropertyTabwidths, kQKPropertyChunkObject},
    {kQKPropertyTabalign, kQKPropertyChunkObject},        {kQKPropertyFlaggedranges, kQKPropertyChunkObject},
    {kQKPropertyFirstcolor, kQKPropertyChunkCharacters},  {kQKPropertyTextstyle, kQKPropertyChunkCharacters},
    {kQKPropertyFlaggedranges, kQKPropertyChunkCharacters}, {kQKPropertyListstyle, kQKPropertyChunkParagraphs},
    {kQKPropertyTextalign, kQKPropertyChunkParagraphs},   {kQKPropertyTabstops, kQKPropertyChunkParagraphs},
    {kQKPropertyTabalign, kQKPropertyChunkParagraphs},    {kQKPropertyBordercolor, kQKPropertyChunkParagraphs},
};

bool FieldSet(QKExecutionContext &ctx, const FieldPick &pick, const QKFieldChunkTarget &range, QKStringRef text) {
    if (pick.chunk == kQKPropertyChunkObject)
        return Set(ctx, pick.id, text);
    ctx.status = kQKExecutionStatusNormal;
    const QKPropertyInfo *info = QKPropertyTableFind(g_field->getPropertyTable(), pick.chunk, pick.id, false, false);
    CHECK(info != nullptr && info->setter != nullptr);
    QKExecValue value = kQKExecValueNone;
    value.valueref = QKValueRetain(text);
    value.kind = kQKExecValueKindValue;
    QKFieldChunkTarget target = range;
    bool ok = QKExecStoreProperty(ctx, *info, &target, value) && !QKExecutionStatusIsFailure(ctx.status);
    QKExecValueClear(value);
    return ok;
}

QKStringRef FieldGet(QKExecutionContext &ctx, const FieldPick &pick, const QKFieldChunkTarget &range) {
    if (pick.chunk == kQKPropertyChunkObject)
        return Get(ctx, pick.id);
    ctx.status = kQKExecutionStatusNormal;
    const QKPropertyInfo *info = QKPropertyTableFind(g_field->getPropertyTable(), pick.chunk, pick.id, false, false);
    CHECK(info != nullptr && info->getter != nullptr);
    QKFieldChunkTarget target = range;
    QKExecValue value = kQKExecValueNone;
    CHECK(QKExecFetchProperty(ctx, *info, &target, value) && !QKExecutionStatusIsFailure(ctx.status));
    QKValueRef any = nullptr;
    QKStringRef text = nullptr;
    CHECK(QKExecValueToValue(ctx, value.kind, &value, any) && ctx.convertToString(any, text));
    QKValueRelease(any);
    return text;
}

bool FuzzField(QKExecutionContext &ctx, const uint8_t *bytes, QKStringRef text) {
    if (bytes[0] < kFieldPicksFrom || bytes[0] >= kFieldPicksFrom + 16)
        return false;
    if (g_field == nullptr)
        g_field = new QKField;
    QKStringRef content = nullptr;
    CHECK(QKStringCreateWithCString("one two\nthree\nfour", content));
    CHECK(g_field->setText(0, content, false));
    QKValueRelease(content);
    QKObject *saved = g_object;
    g_object = g_field;
    const FieldPick &pick = kFieldPicks[bytes[0] - kFieldPicksFrom];
    QKFieldChunkTarget range = {g_field, 0, 0, uint32_t(kQKFieldTextEnd), nullptr, 0, nullptr};
    if ((bytes[1] & 2) != 0)
        range = {g_field, 0, 1, 4, nullptr, 0, nullptr};
    QKStringRef before = FieldGet(ctx, pick, range);
    if (!FieldSet(ctx, pick, range, text)) {
        QKStringRef after = FieldGet(ctx, pick, range);
        CHECK(SameText(after, before));
        QKValueRelease(after);
    } else {
        QKStringRef stored = FieldGet(ctx, pick, range);
        CHECK(FieldSet(ctx, pick, range, stored));
        QKStringRef again = FieldGet(ctx, pick, range);
        CHECK(SameText(again, stored));
        QKValueRelease(again);
        QKValueRelease(stored);
    }
    QKValueRelease(before);
    g_object = saved;
    return true;
}

} // namespace

// The image's 25 properties: a first byte from 160 to 191 picks one (in table order, from
// 185 on again from the first); bit 1 of byte 1 gives the image a small PNG with partial
// alpha first. Each input starts from a new 4 x 3 image. A refused set keeps what the
// property reads, an accepted one reads back a text that sets the same again; either way
// the hot spot stays within the formatted size, the angle within a turn, and the pixel data
// (of a control up to a million pixels) the control's size.
namespace {

constexpr uint8_t kImagePicksFrom = 160;

const uint32_t kImageProperties[25] = {
    kQKPropertyXhot,          kQKPropertyYhot,          kQKPropertyHotspot,        kQKPropertyFilename,
    kQKPropertyAlwaysbuffer,  kQKPropertyImagepixmapid, kQKPropertyMaskpixmapid,   kQKPropertyDontdither,
    kQKPropertyMagnify,       kQKPropertySize,          kQKPropertyCurrentframe,   kQKPropertyFramecount,
    kQKPropertyPalindromeframes, kQKPropertyConstantmask, kQKPropertyRepeatcount,  kQKPropertyFormattedheight,
    kQKPropertyFormattedwidth, kQKPropertyText,         kQKPropertyImagedata,      kQKPropertyMaskdata,
    kQKPropertyAlphadata,     kQKPropertyResizequality, kQKPropertyPaintcompression, kQKPropertyAngle,
    kQKPropertyCenterrect};

// 3 x 2 RGBA: opaque, half, clear; opaque, alpha 1, alpha 77.
const uint8_t kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9d, 0x74, 0x66, 0x1a, 0x00, 0x00, 0x00, 0x23, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x9f, 0xe1, 0x3f, 0x43, 0x03, 0x03, 0xc3, 0x7f, 0x06,
    0x46, 0x2e, 0x11, 0xb9, 0xff, 0x72, 0x72, 0x72, 0x4c, 0x0b, 0x8c, 0xbe, 0xf9, 0x00, 0x00, 0x6e, 0x1a, 0x08, 0x29,
    0x40, 0x1a, 0x1d, 0xc1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

void CheckImage(QKImage &image) {
    uint32_t width = 0, height = 0;
    image.formattedSize(width, height);
    CHECK(image.getHotX() >= 1 && uint32_t(image.getHotX()) <= (width > 1 ? width : 1));
    CHECK(image.getHotY() >= 1 && uint32_t(image.getHotY()) <= (height > 1 ? height : 1));
    CHECK(image.getAngle() < 360);
    // A picture whose header claims a large size gives the control that size; its pixels
    // are read only while they stay small.
    uint64_t pixels = uint64_t(image.getRect().width) * image.getRect().height;
    if (pixels > (1u << 20))
        return;
    QKExecutionContext ctx(&image);
    QKDataRef data = nullptr;
    CHECK(image.getImageData(ctx, data));
    CHECK(QKDataGetByteCount(data) == pixels * 4);
    QKValueRelease(data);
}

bool FuzzImage(QKExecutionContext &ctx, const uint8_t *bytes, QKStringRef text) {
    if (bytes[0] < kImagePicksFrom || bytes[0] >= kImagePicksFrom + 32)
        return false;
    QKImage *image = new QKImage;
    image->setRect({0, 0, 4, 3});
    if ((bytes[1] & 2) != 0) {
        QKDataRef picture = nullptr;
        CHECK(QKDataCreateWithBytes(kPicture, sizeof kPicture, picture));
        CHECK(image->importFromData(picture));
        QKValueRelease(picture);
    }
    QKObject *saved = g_object;
    g_object = image;
    uint32_t id = kImageProperties[(bytes[0] - kImagePicksFrom) % 25];
    SetKeepsOrRoundTrips(ctx, id, text);
    CheckImage(*image);
    g_object = saved;
    delete image;
    return true;
}

} // namespace

// The graphic's text-parsed properties: a first byte from 128 to 158 picks one (in table
// order, without the gradients and the relative points), 159 a gradient ramp text; bits
// 1-3 of the second byte the style of the new graphic each input starts from, which holds
// a two-run point list. A refused set keeps what the property reads, an accepted one reads
// back a text that sets the same again; either way the counts, sides and miter limit stay
// in their ranges. A ramp text parses to at most 255 sorted stops whose own text parses to
// the same stops.
namespace {

constexpr uint8_t kGraphicPicksFrom = 128;

const uint32_t kGraphicProperties[31] = {
    kQKPropertyAntialiased,   kQKPropertyFillrule,   kQKPropertyEditmode,      kQKPropertyCapstyle,
    kQKPropertyJoinstyle,     kQKPropertyMiterlimit, kQKPropertyLinesize,      kQKPropertyPenwidth,
    kQKPropertyPolysides,     kQKPropertyAngle,      kQKPropertyStartangle,    kQKPropertyArcangle,
    kQKPropertyRoundheight,   kQKPropertyArrowsize,  kQKPropertyStartarrow,    kQKPropertyEndarrow,
    kQKPropertyMarkerlinesize, kQKPropertyMarkerdrawn, kQKPropertyMarkerfilled, kQKPropertyRoundends,
    kQKPropertyDontresize,    kQKPropertyStyle,      kQKPropertyShowname,      kQKPropertyLabel,
    kQKPropertyUnicodelabel,  kQKPropertyText,       kQKPropertyFilled,        kQKPropertyOpaque,
    kQKPropertyMarkerpoints,  kQKPropertyDashes,     kQKPropertyPoints};

void FuzzRamp(QKStringRef text) {
    QKGradientStop *stops = nullptr;
    uint8_t count = 0;
    bool oom = false;
    QKGradientFillParseRamp(text, stops, count, oom);
    CHECK(!oom);
    for (uint32_t i = 0; i + 1 < count; i++)
        CHECK(stops[i].offset <= stops[i + 1].offset && stops[i].color == stops[i].hw_color);
    QKStringRef formatted = nullptr;
    CHECK(QKGradientFillFormatRamp(stops, count, formatted));
    QKGradientStop *again = nullptr;
    uint8_t again_count = 0;
    CHECK(QKGradientFillParseRamp(formatted, again, again_count, oom));
    CHECK(again_count == count);
    for (uint32_t i = 0; i < count; i++)
        CHECK(again[i].offset == stops[i].offset && again[i].color == stops[i].color);
    QKMemoryDeleteArray(stops);
    QKMemoryDeleteArray(again);
    QKValueRelease(formatted);
}

bool FuzzGraphic(QKExecutionContext &ctx, const uint8_t *bytes, QKStringRef text) {
    if (bytes[0] < kGraphicPicksFrom || bytes[0] >= kGraphicPicksFrom + 32)
        return false;
    uint32_t pick = bytes[0] - kGraphicPicksFrom;
    if (pick == 31) {
        FuzzRamp(text);
        return true;
    }
    QKGraphic *graphic = new QKGraphic;
    graphic->setRect({10, 10, 60, 40});
    QKExecutionContext own(graphic);
    graphic->setStyleProperty(own, int32_t(bytes[1] >> 1 & 7));
    QKPoint points[] = {{10, 10}, {70, 20}, {kQKGraphicBreak, kQKGraphicBreak}, {30, 50}};
    graphic->setPointsProperty(own, 4, points);
    QKObject *saved = g_object;
    g_object = graphic;
    // A list that ends in a break has no text that keeps it: the break formats as its bare
    // delimiter, which the parser drops as an empty last piece. Such a set is only made.
    uint32_t id = kGraphicProperties[pick];
    uint32_t count = 0;
    QKPoint *parsed = nullptr;
    bool trailing_break = (id == kQKPropertyPoints || id == kQKPropertyMarkerpoints) &&
                          QKParsePointList(text, '\n', count, parsed) && count != 0 &&
                          QKGraphicIsBreak(parsed[count - 1]);
    QKMemoryDeleteArray(parsed);
    if (trailing_break)
        Set(ctx, id, text);
    else
        SetKeepsOrRoundTrips(ctx, id, text);
    CHECK(graphic->getSides() >= 3 && graphic->getSides() <= kQKGraphicMaxSides);
    CHECK(graphic->getMiterLimit() >= 1.0f);
    CHECK(graphic->getAngle() < 360 && graphic->getStartAngle() < 360 && graphic->getArcAngle() <= 360);
    CHECK((graphic->getDashCount() != 0) == graphic->getFlag(kQKGraphicFlagHasDashes));
    g_object = saved;
    delete graphic;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKEngineResetGlobals())
        abort();
    QKNamesInitialize();
    if (!QKScriptErrorListsCreate())
        abort();
    g_object = new QKObject;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    uint32_t pick = bytes[0] % kPicks;
    bool wide = (bytes[1] & 1) != 0;
    const uint8_t *rest = bytes + 2;
    size_t count = size - 2;
    QKStringRef text = nullptr;
    if (wide) {
        char16_t units[2048];
        for (size_t i = 0; i + 1 < count; i += 2)
            units[i / 2] = char16_t(rest[i] | rest[i + 1] << 8);
        CHECK(QKStringCreateWithChars(units, uint32_t(count / 2), text));
    } else {
        CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(rest), uint32_t(count), text));
    }
    QKExecutionContext ctx(g_object);
    ClearSlots(ctx);
    if (FuzzControl(ctx, bytes, text, rest, count) || FuzzScrollbar(ctx, bytes, text) ||
        FuzzButton(ctx, bytes, text) || FuzzField(ctx, bytes, text) || FuzzImage(ctx, bytes, text) ||
        FuzzGraphic(ctx, bytes, text))
        pick = kPicks;
    switch (pick) {
    case kLayer: FuzzLayer(ctx, text); break;
    case kShadow: FuzzShadow(ctx, text); break;
    case kInk: FuzzInk(ctx, text); break;
    case kTriState: FuzzTriState(ctx, text); break;
    case kColors: FuzzList(ctx, kQKPropertyColors, text); break;
    case kPatterns: FuzzList(ctx, kQKPropertyPatterns, text); break;
    case kTextStyle: FuzzSingle(ctx, kQKPropertyTextstyle, text); break;
    case kColorName: FuzzSingle(ctx, kQKPropertyFirstColor + kQKColorSlotBack, text); break;
    default: break;
    }
    QKValueRelease(text);
    CHECK(QKexecutionerrors->clear());
    return 0;
}
