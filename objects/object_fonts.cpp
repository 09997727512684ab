// The object's text attributes: its own font record (font flags bits 1 name, 2 style,
// 4 size say which fields it sets), the effective attributes through its owners, the
// text style value type and the text attribute properties.
//
// Minimal form (fonts): fonts (issue 'Text through GDI and fonts') are not built: mapFont
// and releaseFont realise nothing, so an object's font stays none, getTextBounds is
// zero-width and drawText draws nothing.
#include "objects/object.h"

#include "objects/object_colors.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack.h"
#include "text/text_style.h"

#include <cstring>
#include <new>

constexpr uint32_t kQKTextAlignMask = 0x600;

// ---------------------------------------------------------------------------------------
// Effective attributes.

void QKObject::getFontAttributes(QKNameRef &r_name, uint16_t &r_size, uint16_t &r_style) {
    QKObject *owner = m_parent != nullptr ? m_parent : static_cast<QKObject *>(QKdefaultstack);
    if ((m_font_flags & kQKFontFlagsOwn) == kQKFontFlagsOwn || owner == nullptr || owner == QKdispatcher ||
        owner == this) {
        r_name = QKDispatcher::getDefaultTextFont();
        r_size = QKDispatcher::getDefaultTextSize();
        r_style = QKDispatcher::getDefaultTextStyle();
    } else
        owner->getFontAttributes(r_name, r_size, r_style);
    if (m_font_attrs == nullptr)
        return;
    if ((m_font_flags & kQKFontFlagFont) != 0 && m_font_attrs->name != nullptr)
        r_name = m_font_attrs->name;
    if ((m_font_flags & kQKFontFlagSize) != 0)
        r_size = m_font_attrs->size;
    if ((m_font_flags & kQKFontFlagStyle) != 0)
        r_style = m_font_attrs->style;
}

QKNameRef QKObject::lookupEffectiveTextFont() {
    QKNameRef name;
    uint16_t size, style;
    getFontAttributes(name, size, style);
    return name;
}

uint16_t QKObject::lookupEffectiveTextSize() {
    QKNameRef name;
    uint16_t size, style;
    getFontAttributes(name, size, style);
    return size;
}

uint16_t QKObject::lookupEffectiveTextStyle() {
    QKNameRef name;
    uint16_t size, style;
    getFontAttributes(name, size, style);
    return style;
}

uint16_t QKObject::lookupEffectiveTextHeight() {
    if (m_text_height != 0)
        return m_text_height;
    return uint16_t(uint32_t(lookupEffectiveTextSize()) * 4 / 3);
}

bool QKObject::hasOwnFontAttributes() const {
    return (m_font_flags & kQKFontFlagsOwn) != 0;
}

bool QKObject::hasFontAttributes() const {
    return (m_font_flags & (kQKFontFlagsOwn | kQKFontFlagUnicode)) != 0 || m_text_height != 0 ||
           (m_parent != nullptr && (m_parent->m_font_flags & kQKFontFlagUnicode) != 0);
}

bool QKObject::needsFontFlagsBlock() const {
    return hasFontAttributes() && (m_font_flags & kQKFontFlagsOwn) != kQKFontFlagsOwn;
}

uint16_t QKObject::getFontIndex() {
    QKNameRef name;
    uint16_t size, style;
    getFontAttributes(name, size, style);
    int32_t index = QKLogicalFontTableLookup(name, style, size, (m_font_flags & kQKFontFlagUnicode) != 0);
    return index < 0 ? 0 : uint16_t(index);
}

// ---------------------------------------------------------------------------------------
// The font record.

void QKObject::freeFontRecord() {
    if (m_font_attrs != nullptr) {
        QKValueReleaseAny(m_font_attrs->name);
        delete m_font_attrs;
        m_font_attrs = nullptr;
    }
    m_font_flags &= uint8_t(~kQKFontFlagsOwn);
}

bool QKObject::changeFontAttributes(uint8_t which, QKStringRef name, uint16_t size, uint16_t style) {
    if (which == 0) {
        freeFontRecord();
        return true;
    }
    QKNameRef font = nullptr;
    if ((which & kQKFontFlagFont) != 0 && !QKStringIsEmpty(name) && !QKNameCreate(name, font))
        return false;
    if (m_font_attrs == nullptr) {
        m_font_attrs = new (std::nothrow) QKObjectFontAttributes{nullptr, 0, 0};
        if (m_font_attrs == nullptr) {
            QKValueReleaseAny(font);
            return false;
        }
    }
    auto own = [&](uint8_t flag, bool on) {
        m_font_flags = uint8_t(on ? m_font_flags | flag : m_font_flags & ~flag);
    };
    if ((which & kQKFontFlagFont) != 0) {
        QKValueReleaseAny(m_font_attrs->name);
        m_font_attrs->name = font;
        own(kQKFontFlagFont, font != nullptr);
    }
    if ((which & kQKFontFlagSize) != 0) {
        m_font_attrs->size = size;
        own(kQKFontFlagSize, size != 0);
    }
    if ((which & kQKFontFlagStyle) != 0) {
        m_font_attrs->style = style;
        own(kQKFontFlagStyle, style != 0);
    }
    return true;
}

bool QKObject::setFontAttributes(QKStringRef name, uint16_t size, uint16_t style) {
    return changeFontAttributes(kQKFontFlagsOwn, name, size, style);
}

void QKObject::mapFont() {}

void QKObject::releaseFont() {
    m_font = nullptr;
}

QKRectangle QKObject::getTextBounds(QKStringRef) {
    return QKRectangle{0, 0, 0, 0};
}

// ---------------------------------------------------------------------------------------
// "Interface.TextStyle".

// Applies one item of a text style list; false when it names no style.
static bool ApplyStyleItem(QKStringRef item, uint16_t &x_style) {
    if (QKTextStyleSetWeightByName(x_style, item) || QKTextStyleSetWidthByName(x_style, item) ||
        QKTextStyleSetSlantByName(x_style, item))
        return true;
    static const struct {
        const char *word;
        uint16_t set, clear;
    } kWords[] = {
        {"plain", kQKTextStylePlain, 0xFFFF},
        {"mixed", kQKTextStylePlain, 0xFFFF},
        {"box", kQKTextStyleBox, kQKTextStyleThreeDBox},
        {"threedbox", kQKTextStyleThreeDBox, kQKTextStyleBox},
        {"underline", kQKTextStyleUnderline, 0},
        {"strikeout", kQKTextStyleStrikeout, 0},
        {"group", kQKTextStyleLink, 0},
        {"link", kQKTextStyleLink, 0},
    };
    for (const auto &w : kWords)
        if (QKStringIsEqualToCString(item, w.word, kQKStringOptionCaseless)) {
            x_style = uint16_t((x_style & ~w.clear) | w.set);
            return true;
        }
    return false;
}

bool QKObjectParseTextStyle(QKExecutionContext &ctx, QKStringRef text, uint16_t &r_style) {
    uint32_t length = QKStringGetLength(text);
    if (length == 0) {
        r_style = 0;
        return true;
    }
    uint16_t style = kQKTextStylePlain;
    for (uint32_t start = 0; start <= length;) {
        while (start < length && QKCharIsUnicodeSpace(QKStringGetCharAtIndex(text, start)))
            start++;
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(text, end) != ',')
            end++;
        QKStringRef item = nullptr;
        if (!QKStringCopySubstring(text, start, end - start, item)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        bool known = ApplyStyleItem(item, style);
        if (!known)
            ctx.legacyThrow(kQKExecErrorBadTextStyle, item);
        QKValueRelease(item);
        if (!known)
            return false;
        start = end + 1;
    }
    r_style = style;
    return true;
}

bool QKObjectFormatTextStyle(uint16_t style, QKStringRef &r_text) {
    if (style == kQKTextStylePlain)
        return QKStringCreateWithCString("plain", r_text);
    char text[128] = "";
    auto add = [&](const char *word) {
        if (text[0] != '\0')
            strcat(text, ",");
        strcat(text, word);
    };
    if (style != 0) {
        if (QKTextStyleGetWeight(style) != kQKTextStyleWeightMedium)
            add(QKTextStyleWeightName(style));
        if ((style & (kQKTextStyleItalic | kQKTextStyleOblique)) != 0)
            add(QKTextStyleSlantName(style));
        static const struct {
            uint16_t bit;
            const char *word;
        } kBits[] = {{kQKTextStyleBox, "box"},
                     {kQKTextStyleThreeDBox, "threedbox"},
                     {kQKTextStyleUnderline, "underline"},
                     {kQKTextStyleStrikeout, "strikeout"},
                     {kQKTextStyleLink, "link"}};
        for (const auto &b : kBits)
            if ((style & b.bit) != 0)
                add(b.word);
        if (QKTextStyleGetWidth(style) != kQKTextStyleWidthNormal)
            add(QKTextStyleWidthName(style));
    }
    return QKStringCreateWithCString(text, r_text);
}

static bool ParseTextStyleValue(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKObjectParseTextStyle(ctx, text, *static_cast<uint16_t *>(r_value));
}

static bool FormatTextStyleValue(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    if (QKObjectFormatTextStyle(*static_cast<const uint16_t *>(value), r_text))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

static void FreeTextStyleValue(QKExecutionContext &, void *) {}

const QKExecCustomTypeInfo kQKObjectTextStyleTypeInfo = {
    .name = "Interface.TextStyle",
    .size = sizeof(uint16_t),
    .parse = ParseTextStyleValue,
    .format = FormatTextStyleValue,
    .free = FreeTextStyleValue,
};

// ---------------------------------------------------------------------------------------
// The text attribute properties.

static bool IsSubstack(const QKObject *object) {
    const QKObject *parent = object->getParent();
    return object->getType() == kQKObjectTypeStack && parent != nullptr && parent->getType() == kQKObjectTypeStack;
}

// A substack or an open object takes its fonts from its owner's again; when they changed it
// lays itself out again and an open control shows it.
static void FontsChanged(QKObject *object) {
    if (!IsSubstack(object) && object->getOpenCount() == 0)
        return;
    QKObject *parent = object->getParent();
    if (!object->recomputeFonts(parent != nullptr ? parent->getFont() : nullptr))
        return;
    object->recompute();
    object->redrawIfOpenControl();
}

namespace {
// A closed substack (or one without a font) has its font for the change only.
struct TemporaryFont {
    explicit TemporaryFont(QKObject *object)
        : m_object(IsSubstack(object) && (object->getOpenCount() == 0 || object->getFont() == nullptr) ? object
                                                                                                       : nullptr) {
        if (m_object != nullptr)
            m_object->mapFont();
    }
    ~TemporaryFont() {
        if (m_object != nullptr)
            m_object->releaseFont();
    }
    QKObject *m_object;
};
} // namespace

static bool NoMemory(QKExecutionContext &ctx) {
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKObject::getTextFontProperty(QKExecutionContext &, QKStringRef &r_font) {
    r_font = (m_font_flags & kQKFontFlagFont) != 0 && m_font_attrs != nullptr && m_font_attrs->name != nullptr
                 ? static_cast<QKStringRef>(QKValueRetain(QKNameGetString(m_font_attrs->name)))
                 : nullptr;
    return true;
}

bool QKObject::getEffectiveTextFontProperty(QKExecutionContext &, QKStringRef &r_font) {
    r_font = static_cast<QKStringRef>(QKValueRetain(QKNameGetString(lookupEffectiveTextFont())));
    return true;
}

bool QKObject::setTextFontProperty(QKExecutionContext &ctx, QKStringRef font) {
    TemporaryFont temporary(this);
    uint32_t comma = 0;
    QKStringRef name = nullptr;
    bool made = QKStringFirstIndexOfChar(font, ',', 0, kQKStringOptionExact, comma)
                    ? QKStringCopySubstring(font, 0, comma, name)
                    : (name = static_cast<QKStringRef>(QKValueRetain(font)), true);
    made = made && changeFontAttributes(kQKFontFlagFont, name, 0, 0);
    QKValueReleaseAny(name);
    if (!made)
        return NoMemory(ctx);
    FontsChanged(this);
    return true;
}

bool QKObject::getTextSizeProperty(QKExecutionContext &, uint32_t *&r_size) {
    if ((m_font_flags & kQKFontFlagSize) != 0 && m_font_attrs != nullptr)
        *r_size = m_font_attrs->size;
    else
        r_size = nullptr;
    return true;
}

bool QKObject::getEffectiveTextSizeProperty(QKExecutionContext &, uint32_t &r_size) {
    r_size = lookupEffectiveTextSize();
    return true;
}

bool QKObject::setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size) {
    TemporaryFont temporary(this);
    if (!changeFontAttributes(kQKFontFlagSize, nullptr, size != nullptr ? uint16_t(*size) : 0, 0))
        return NoMemory(ctx);
    m_text_height = 0;
    FontsChanged(this);
    return true;
}

bool QKObject::getTextStyleProperty(QKExecutionContext &, void *r_style) {
    *static_cast<uint16_t *>(r_style) =
        (m_font_flags & kQKFontFlagStyle) != 0 && m_font_attrs != nullptr ? m_font_attrs->style : 0;
    return true;
}

bool QKObject::getEffectiveTextStyleProperty(QKExecutionContext &, void *r_style) {
    *static_cast<uint16_t *>(r_style) = lookupEffectiveTextStyle();
    return true;
}

bool QKObject::setTextStyleProperty(QKExecutionContext &ctx, void *style) {
    TemporaryFont temporary(this);
    if (!changeFontAttributes(kQKFontFlagStyle, nullptr, 0, *static_cast<const uint16_t *>(style)))
        return NoMemory(ctx);
    FontsChanged(this);
    return true;
}

// The own style word, plain when the object sets none.
static uint16_t OwnStyleOrPlain(const QKObject *object) {
    const QKObjectFontAttributes *attrs = object->getFontAttributes();
    return (object->getFontFlags() & kQKFontFlagStyle) != 0 && attrs != nullptr ? attrs->style : kQKTextStylePlain;
}

bool QKObject::getTextStyleElementProperty(QKExecutionContext &ctx, QKNameRef index, bool &r_on) {
    uint32_t code;
    if (!QKFontStyleFindName(QKNameGetString(index), code)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    r_on = QKTextStyleHasAttribute(OwnStyleOrPlain(this), code);
    return true;
}

bool QKObject::setTextStyleElementProperty(QKExecutionContext &ctx, QKNameRef index, bool on) {
    uint32_t code;
    if (!QKFontStyleFindName(QKNameGetString(index), code)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    uint16_t style = OwnStyleOrPlain(this);
    QKTextStyleChangeAttribute(style, code, on);
    return setTextStyleProperty(ctx, &style);
}

bool QKObject::getTextHeightProperty(QKExecutionContext &, uint32_t *&r_height) {
    if (m_text_height != 0)
        *r_height = m_text_height;
    else
        r_height = nullptr;
    return true;
}

bool QKObject::getEffectiveTextHeightProperty(QKExecutionContext &, uint32_t &r_height) {
    r_height = lookupEffectiveTextHeight();
    return true;
}

bool QKObject::setTextHeightProperty(QKExecutionContext &, uint32_t *height) {
    m_text_height = height != nullptr ? uint16_t(*height) : 0;
    recompute();
    redrawIfOpenControl();
    return true;
}

bool QKObject::getTextAlignProperty(QKExecutionContext &, int32_t *&r_align) {
    *r_align = int32_t(m_flags & kQKTextAlignMask);
    return true;
}

bool QKObject::getEffectiveTextAlignProperty(QKExecutionContext &, int32_t &r_align) {
    r_align = int32_t(m_flags & kQKTextAlignMask);
    return true;
}

bool QKObject::setTextAlignProperty(QKExecutionContext &, int32_t *align) {
    m_flags = (m_flags & ~kQKTextAlignMask) | (align != nullptr ? uint32_t(*align) & kQKTextAlignMask : 0);
    redrawIfOpenControl();
    return true;
}
