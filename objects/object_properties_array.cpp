// "properties": many properties of an object read into one array or applied from one. Each
// object type has its list of keys; writing applies the geometry, style, text and pattern
// keys first, in a fixed order, so that the others see their final values.

#include "objects/object.h"

#include "script/error_list.h"
#include "script/exec_value.h"
#include "script/keywords.h"
#include "script/property_ids.h"
#include "runtime/screen_lock.h"
#include "stacks/card_hooks.h"

#include <cstring>
#include <iterator>

namespace {

struct KeyList {
    const char *const *keys;
    uint32_t count;
};

#define QK_KEYS(NAME, ...)                               \
    const char *const NAME##Keys[] = {__VA_ARGS__};      \
    const KeyList NAME = {NAME##Keys, uint32_t(std::size(NAME##Keys))}

QK_KEYS(kStackKeys, "altId", "alwaysBuffer", "backColor", "backPattern", "behavior", "blendLevel", "borderColor",
        "borderPattern", "bottomColor", "bottomPattern", "cantAbort", "cantDelete", "cantModify", "decorations",
        "destroyStack", "destroyWindow", "dynamicPaths", "editMenus", "externals", "fileName", "focusColor",
        "focusPattern", "foreColor", "forePattern", "formatForPrinting", "fullscreen", "fullscreenmode",
        "hcAddressing", "hiliteColor", "hilitePattern", "icon", "iconic", "id", "linkColor", "linkHiliteColor",
        "linkVisitedColor", "liveResizing", "maxHeight", "maxWidth", "menubar", "metal", "minHeight", "minWidth",
        "name", "rect", "resizable", "scalefactor", "shadow", "shadowColor", "shadowPattern", "shadowOffset",
        "startUpIconic", "style", "stackFiles", "systemWindow", "textFont", "textSize", "textStyle", "title",
        "topColor", "topPattern", "underlineLinks", "visible", "windowManagerPlace", "windowShape");
QK_KEYS(kAudioClipKeys, "altID", "id", "name", "playLoudness");
QK_KEYS(kVideoClipKeys, "altID", "dontRefresh", "frameRate", "id", "name", "playLoudness", "scale");
QK_KEYS(kCardKeys, "altId", "backColor", "backPattern", "behavior", "borderColor", "borderPattern", "borderWidth",
        "bottomColor", "bottomPattern", "blendLevel", "cantDelete", "defaultButton", "dontSearch", "focusColor",
        "focusPattern", "foreColor", "forePattern", "hiliteColor", "hilitePattern", "id", "ink", "layer", "mark",
        "name", "shadowColor", "shadowPattern", "shadowOffset", "showBorder", "textFont", "textSize", "textStyle",
        "threeD", "topColor", "topPattern");
QK_KEYS(kGroupKeys, "altId", "backColor", "backPattern", "backgroundBehavior", "behavior", "blendLevel",
        "borderColor", "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "boundingRect", "cantDelete",
        "cantSelect", "colorOverlay", "disabled", "dontSearch", "dropShadow", "focusColor", "focusPattern",
        "foreColor", "forePattern", "hiliteColor", "hilitedButton", "hilitePattern", "hScroll", "hScrollbar", "id",
        "ink", "innerGlow", "innerShadow", "layer", "layerMode", "lockLoc", "margins", "name", "outerGlow", "opaque",
        "radioBehavior", "rect", "selectGroupedControls", "scrollbarWidth", "shadowColor", "shadowPattern",
        "shadowOffset", "sharedBehavior", "showBorder", "showFocusBorder", "showName", "tabGroupBehavior",
        "textFont", "textSize", "textStyle", "threeD", "topColor", "topPattern", "traversalOn", "unboundedHScroll",
        "unboundedVScroll", "label", "toolTip", "visible", "vScroll", "vScrollbar");
QK_KEYS(kButtonKeys, "accelKey", "accelMods", "accelText", "altId", "armed", "armedIcon", "armBorder", "armFill",
        "autoArm", "autoHilite", "backColor", "backPattern", "behavior", "blendLevel", "borderColor",
        "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "cantSelect", "colorOverlay", "default",
        "disabled", "disabledIcon", "dropShadow", "family", "focusColor", "focusPattern", "foreColor", "forePattern",
        "hilited", "hiliteBorder", "hiliteColor", "hiliteFill", "hiliteIcon", "hilitePattern", "hoverIcon", "icon",
        "iconGravity", "id", "ink", "innerGlow", "innerShadow", "label", "labelWidth", "layer", "layerMode",
        "lockLoc", "margins", "menuHistory", "menuLines", "menuMouseButton", "menuMode", "menuName", "mnemonic",
        "name", "outerGlow", "opaque", "rect", "shadow", "shadowColor", "shadowOffset", "shadowPattern",
        "sharedHilite", "showBorder", "showFocusBorder", "showHilite", "showIcon", "showName", "style", "textAlign",
        "textFont", "textSize", "textStyle", "threeD", "titleWidth", "topColor", "topPattern", "traversalOn", "text",
        "toolTip", "visible", "visitedIcon");
QK_KEYS(kScrollbarKeys, "altId", "backColor", "backPattern", "behavior", "blendLevel", "borderColor",
        "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "cantSelect", "colorOverlay", "disabled",
        "dropShadow", "endValue", "focusColor", "focusPattern", "foreColor", "forePattern", "hiliteColor",
        "hilitePattern", "id", "ink", "innerGlow", "innerShadow", "layer", "layerMode", "lineInc", "lockLoc", "name",
        "numberFormat", "outerGlow", "opaque", "pageInc", "rect", "shadowColor", "shadowPattern", "shadowOffset",
        "showBorder", "showFocusBorder", "showValue", "startValue", "style", "textFont", "textSize", "textStyle",
        "threeD", "thumbPosition", "toolTip", "topColor", "topPattern", "traversalOn", "visible", "thumbSize");
QK_KEYS(kPlayerKeys, "altId", "alwaysBuffer", "backColor", "backPattern", "behavior", "blendLevel", "borderColor",
        "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "callbacks", "cantSelect", "colorOverlay",
        "disabled", "dropShadow", "endTime", "fileName", "focusColor", "focusPattern", "foreColor", "forePattern",
        "hiliteColor", "hilitePattern", "id", "ink", "innerGlow", "innerShadow", "layer", "layerMode", "lockLoc",
        "looping", "name", "outerGlow", "opaque", "playRate", "playSelection", "rect", "shadowColor",
        "shadowPattern", "shadowOffset", "showBadge", "showBorder", "showController", "showFocusBorder",
        "showSelection", "startTime", "textFont", "textSize", "textStyle", "threeD", "toolTip", "topColor",
        "topPattern", "traversalOn", "visible");
QK_KEYS(kImageKeys, "altId", "angle", "alwaysBuffer", "backColor", "backPattern", "behavior", "blendLevel",
        "borderColor", "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "cantSelect", "centerRect",
        "colorOverlay", "constantMask", "currentFrame", "disabled", "dontDither", "dropShadow", "fileName",
        "focusColor", "focusPattern", "foreColor", "forePattern", "hiliteColor", "hilitePattern", "hotSpot", "id",
        "ink", "innerGlow", "innerShadow", "layer", "layerMode", "lockLoc", "name", "outerGlow", "opaque",
        "palindromeFrames", "rect", "repeatCount", "resizeQuality", "shadowColor", "shadowPattern", "shadowOffset",
        "showBorder", "showFocusBorder", "text", "threeD", "topColor", "topPattern", "traversalOn", "toolTip",
        "visible", "xHot", "yHot");
QK_KEYS(kGraphicKeys, "altId", "angle", "antialiased", "arcAngle", "arrowSize", "backColor", "backPattern",
        "behavior", "blendLevel", "borderColor", "borderPattern", "borderWidth", "bottomColor", "bottomPattern",
        "cantSelect", "colorOverlay", "dashes", "disabled", "dontResize", "dropShadow", "endArrow", "filled",
        "focusColor", "focusPattern", "foreColor", "forePattern", "hiliteColor", "hilitePattern", "id", "ink",
        "innerGlow", "innerShadow", "label", "layer", "layerMode", "lineSize", "lockLoc", "margins", "markerDrawn",
        "markerFilled", "markerPoints", "name", "points", "polySides", "outerGlow", "opaque", "rect", "roundEnds",
        "roundRadius", "shadowColor", "shadowPattern", "shadowOffset", "showBorder", "showFocusBorder", "showName",
        "startArrow", "style", "textFont", "textSize", "textStyle", "threeD", "topColor", "topPattern", "traversalOn",
        "toolTip", "visible", "markerLineSize", "startAngle", "fillRule", "fillGradient", "strokeGradient",
        "editMode", "capStyle", "joinStyle", "miterLimit");
QK_KEYS(kEPSKeys, "altId", "backColor", "backPattern", "behavior", "blendLevel", "borderColor", "borderPattern",
        "borderWidth", "bottomColor", "bottomPattern", "boundingBox", "cantSelect", "currentPage", "disabled",
        "focusColor", "focusPattern", "foreColor", "forePattern", "hiliteColor", "hilitePattern", "id", "ink",
        "layer", "lockLoc", "name", "opaque", "pageCount", "postScript", "prolog", "rect", "retainImage",
        "retainPostScript", "scale", "scaleIndependently", "shadowColor", "shadowPattern", "showBorder",
        "showFocusBorder", "threeD", "toolTip", "topColor", "topPattern", "traversalOn", "visible", "xExtent",
        "xOffset", "xScale", "yExtent", "yOffset", "xScale", "yScale");
QK_KEYS(kColorPaletteKeys, "name", "id", "selectedColor", "rect");
QK_KEYS(kFieldKeys, "altId", "autoHilite", "autoTab", "backColor", "backPattern", "behavior", "blendLevel",
        "borderColor", "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "cantSelect", "colorOverlay",
        "cursorMovement", "disabled", "dontSearch", "dontWrap", "dropShadow", "firstIndent", "fixedLineHeight",
        "focusColor", "focusPattern", "foreColor", "forePattern", "hGrid", "hiliteColor", "hilitedLines",
        "hilitePattern", "hScroll", "hScrollbar", "htmlText", "id", "ink", "innerGlow", "innerShadow", "layer",
        "layerMode", "listBehavior", "lockLoc", "lockText", "margins", "multipleHilites", "name",
        "noncontiguousHilites", "outerGlow", "opaque", "rect", "scrollbarWidth", "shadow", "shadowColor",
        "shadowOffset", "shadowPattern", "sharedText", "showBorder", "showFocusBorder", "showLines", "style",
        "tabStops", "textAlign", "textDirection", "textFont", "textHeight", "textSize", "textStyle", "threeD",
        "threeDHilite", "toggleHilites", "topColor", "topPattern", "toolTip", "traversalOn", "vGrid", "visible",
        "vScroll", "vScrollbar");

// Applied first, in this order, when present.
const char *const kFirstKeys[] = {
    "lockLocation",   "lockLoc",           "rectangle",     "rect",          "width",        "height",
    "style",          "textSize",          "fileName",      "listBehavior",  "htmlText",     "text",
    "menuHistory",    "forePattern",       "foregroundPattern", "textPattern", "thumbPattern", "backPattern",
    "backgroundPattern", "fillPat",        "hilitePattern", "markerPattern", "thirdPattern", "borderPattern",
    "topPattern",     "bottomPattern",     "shadowPattern", "focusPattern",  "patterns"};
static_assert(std::size(kFirstKeys) == 29, "the fixed order");

#undef QK_KEYS

const KeyList *KeysOf(uint32_t type) {
    switch (type) {
    case kQKObjectTypeStack: return &kStackKeys;
    case kQKObjectTypeAudioClip: return &kAudioClipKeys;
    case kQKObjectTypeVideoClip: return &kVideoClipKeys;
    case kQKObjectTypeCard: return &kCardKeys;
    case kQKObjectTypeGroup: return &kGroupKeys;
    case kQKObjectTypeButton: return &kButtonKeys;
    case kQKObjectTypeScrollbar: return &kScrollbarKeys;
    case kQKObjectTypePlayer: return &kPlayerKeys;
    case kQKObjectTypeImage: return &kImageKeys;
    case kQKObjectTypeGraphic: return &kGraphicKeys;
    case kQKObjectTypeEPS: return &kEPSKeys;
    case kQKObjectTypeColorPalette: return &kColorPaletteKeys;
    case kQKObjectTypeField: return &kFieldKeys;
    default: return nullptr;
    }
}

// The property id of a script word; false when the word names no property.
bool PropertyOfWord(const char *word, uint32_t length, uint32_t &r_id) {
    const QKKeywordEntry *entry = nullptr;
    if (!QKKeywordTableFind(kQKKeywordTableFactors, word, length, entry) || entry->type != kQKTokenTypeProperty)
        return false;
    r_id = entry->which;
    return true;
}

bool PropertyOfKey(QKNameRef key, uint32_t &r_id) {
    char word[kQKKeywordMaxLength];
    QKStringRef text = QKNameGetString(key);
    uint32_t length = QKStringGetLength(text);
    if (length == 0 || length > kQKKeywordMaxLength || !QKStringIsNative(text))
        return false;
    std::memcpy(word, QKStringGetNativeCharPtr(text), length);
    return PropertyOfWord(word, length, r_id);
}

// Error reports are held back for the whole read or write.
struct SuppressErrors {
    uint16_t old = QKerrorsuppression;
    SuppressErrors() {
        if (QKerrorsuppression < UINT16_MAX)
            QKerrorsuppression++;
    }
    ~SuppressErrors() { QKerrorsuppression = old; }
};

} // namespace

static bool ReadProperties(QKObject *object, QKExecutionContext &ctx, uint32_t part, bool effective,
                           QKArrayRef &r_array) {
    r_array = nullptr;
    QKArrayRef array = nullptr;
    if (!QKArrayCreateMutable(array)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    const KeyList *list = KeysOf(object->getType());
    bool clip = object->getType() == kQKObjectTypeAudioClip || object->getType() == kQKObjectTypeVideoClip;
    SuppressErrors suppress;
    for (uint32_t i = list != nullptr ? list->count : 0; i-- > 0 && !QKExecutionStatusIsFailure(ctx.status);) {
        const char *key = list->keys[i];
        uint32_t id = 0;
        if (!PropertyOfWord(key, uint32_t(std::strlen(key)), id))
            continue;
        bool is_name = id == kQKPropertyName;
        if (is_name && !clip)
            id = kQKNameFormShortName;
        QKExecValue value = kQKExecValueNone;
        QKValueRef stored = nullptr;
        if (is_name && QKNameIsEmpty(object->getName()))
            stored = QKValueRetain(kQKEmptyString);
        else if (!object->getProperty(ctx, part, id, nullptr, effective, value) ||
                 !QKExecValueToValue(ctx, value.kind, &value, stored)) {
            QKExecValueClear(value);
            continue;
        }
        QKNameRef name = nullptr;
        bool ok = QKNameCreateWithNativeChars(key, uint32_t(std::strlen(key)), name) &&
                  QKArrayStoreValue(array, false, name, stored);
        QKValueRelease(name);
        QKValueRelease(stored);
        if (!ok)
            ctx.status = kQKExecutionStatusError;
    }
    if (QKExecutionStatusIsFailure(ctx.status)) {
        QKValueRelease(array);
        return false;
    }
    r_array = array;
    return true;
}

bool QKObject::getPropertiesProperty(QKExecutionContext &ctx, uint32_t part, QKArrayRef &r_array) {
    return ReadProperties(this, ctx, part, false, r_array);
}

bool QKObject::getEffectivePropertiesProperty(QKExecutionContext &ctx, uint32_t part, QKArrayRef &r_array) {
    return ReadProperties(this, ctx, part, true, r_array);
}

// One property from the array's value; the status is put back whatever happened.
static void ApplyOne(QKObject *object, QKExecutionContext &ctx, uint32_t part, uint32_t id, QKValueRef value) {
    QKExecValue v = kQKExecValueNone;
    QKExecValueSetValue(v, value);
    object->setProperty(ctx, part, id, nullptr, false, v);
    ctx.status = kQKExecutionStatusNormal;
}

bool QKObject::setPropertiesProperty(QKExecutionContext &ctx, uint32_t part, QKArrayRef array) {
    if (array == nullptr)
        return true;
    SuppressErrors suppress;
    QKScreenLock();
    uint32_t first_ids[std::size(kFirstKeys)];
    uint32_t first_count = 0;
    for (const char *key : kFirstKeys) {
        uint32_t length = uint32_t(std::strlen(key));
        uint32_t id = 0;
        if (!PropertyOfWord(key, length, id))
            continue;
        first_ids[first_count++] = id;
        QKNameRef name = nullptr;
        QKValueRef value = nullptr;
        if (QKNameCreateWithNativeChars(key, length, name) && QKArrayFetchValue(array, false, name, value)) {
            // An image that refers to no file keeps its content.
            QKStringRef text = nullptr;
            bool empty = ctx.convertToString(value, text) && QKStringIsEmpty(text);
            QKValueRelease(text);
            ctx.status = kQKExecutionStatusNormal;
            if (id == kQKPropertyFilename && empty && getType() == kQKObjectTypeImage) {
                QKValueRelease(name);
                continue;
            }
            ApplyOne(this, ctx, part, id, value);
        }
        QKValueRelease(name);
    }
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(array, position, key, value)) {
        uint32_t id = 0;
        if (!PropertyOfKey(key, id) || id == kQKPropertyId)
            continue;
        bool first = false;
        for (uint32_t i = 0; i < first_count && !first; i++)
            first = first_ids[i] == id;
        if (!first)
            ApplyOne(this, ctx, part, id, value);
    }
    QKScreenUnlock();
    ctx.status = kQKExecutionStatusNormal;
    return true;
}
