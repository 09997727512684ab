// The object's text attributes: its own font record (font flags bits 1 name, 2 style,
// 4 size say which fields it sets), the effective attributes through its owners, the
// text style value type and the text attribute properties, and the realised font.
#include "objects/object.h"

#include "objects/object_colors.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack.h"
#include "text/fonts/font.h"
#include "text/fonts/text_attribute.h"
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

// ---------------------------------------------------------------------------------------
// The realised font.

// A stack that formats for printing realises its fonts with printer metrics.
static bool UsesPrinterFonts(const QKObject *object) {
    return object->getType() == kQKObjectTypeStack && object->getFlag(kQKStackFlagFormatForPrinting);
}

// Objects that realise a font of their own: those with own attributes, a stack that formats
// for printing, and the root (the dispatcher, whose text font every main stack shares).
static bool RealizesOwnFont(const QKObject *object) {
    return object->hasOwnFontAttributes() || UsesPrinterFonts(object) || object->getParent() == nullptr;
}

// The cached font of the effective attributes; printer metrics when the owner's font has
// them or the object is a stack that formats for printing. Null when none can be made.
static QKFont *CreateOwnFont(QKObject *object, QKFont *parent_font) {
    QKNameRef name;
    uint16_t size, style;
    if (object == QKdispatcher && QKdispatcher->getTextFont() != nullptr) {
        name = QKdispatcher->getTextFont();
        size = QKdispatcher->getTextSize();
        style = QKdispatcher->getTextStyle();
    } else
        object->getFontAttributes(name, size, style);
    uint32_t bits = QKTextStyleToFontStyle(style);
    if ((parent_font != nullptr && (parent_font->getStyle() & kQKFontStylePrinter) != 0) || UsesPrinterFonts(object))
        bits |= kQKFontStylePrinter;
    QKFont *font = nullptr;
    return QKFontCreate(name, bits, size, font) ? font : nullptr;
}

void QKObject::mapFont() {
    if (getType() == kQKObjectTypeImage)
        return;
    QKObject *parent = m_parent != this ? m_parent : nullptr;
    // A parent without a font has one for this only.
    bool temporary = false;
    if (parent != nullptr && parent->m_font == nullptr) {
        parent->mapFont();
        temporary = parent->m_font != nullptr;
    }
    QKFont *parent_font = parent != nullptr ? parent->m_font : nullptr;
    QKFont *font = RealizesOwnFont(this) ? CreateOwnFont(this, parent_font) : QKFont::retain(parent_font);
    QKFont::release(m_font);
    m_font = font;
    if (temporary)
        parent->releaseFont();
}

void QKObject::releaseFont() {
    QKFont::release(m_font);
    m_font = nullptr;
}

bool QKObject::recomputeFonts(QKFont *parent_font) {
    if (RealizesOwnFont(this)) {
        QKFont *old = m_font;
        m_font = CreateOwnFont(this, parent_font);
        QKFont::release(old);
        return m_font != old;
    }
    if (m_font == parent_font)
        return false;
    QKFont::release(m_font);
    m_font = QKFont::retain(parent_font);
    return true;
}

QKRectangle QKObject::getTextBounds(QKStringRef text) {
    // A closed object has its font for the measurement only.
    bool temporary = m_font == nullptr && m_opened == 0;
    if (temporary)
        mapFont();
    QKRectangle r = {0, 0, 0, 0};
    if (m_font != nullptr) {
        int32_t ascent = m_font->getAscent(), descent = m_font->getDescent();
        int32_t width = 0;
        if (!QKStringIsEmpty(text)) {
            QKStack *stack = getStack();
            QKGfxAffineTransform device =
                stack != nullptr ? stack->getDeviceTransform() : QKGfxAffineTransformMakeIdentity();
            width = m_font->measureTextWidth(text, device);
        }
        r.y = int16_t(ascent > 0x8000 ? -0x8000 : ascent < -0x7FFF ? 0x7FFF : -ascent);
        r.width = uint16_t(width < 0 ? 0 : width > 0xFFFF ? 0xFFFF : width);
        int32_t height = ascent + descent;
        r.height = uint16_t(height < 0 ? 0 : height > 0xFFFF ? 0xFFFF : height);
    }
    if (temporary)
        releaseFont();
    return r;
}

// ---------------------------------------------------------------------------------------
// "Interface.TextStyle".

bool QKObjectParseTextStyle(QKExecutionContext &ctx, QKStringRef text, uint16_t &r_style) {
    uint16_t style = 0;
    if (!QKTextAttributeParse(ctx, text, style))
        return false;
    r_style = style;
    return true;
}

bool QKObjectFormatTextStyle(uint16_t style, QKStringRef &r_text) {
    return QKTextAttributeFormat(kQKTextAttributeTextStyle, style, r_text);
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
