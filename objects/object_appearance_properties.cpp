// The appearance and state accessors of the object table: border, focus border, opacity,
// shadow, 3-D look, location lock, visibility, enabled state, selection, traversal,
// selectability, ink, blend level and the text encoding flag.

#include "objects/object.h"

#include "objects/control.h"
#include "objects/object_property_types.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/stack.h"

// The object as an open group or control, or null.
static QKControl *OpenControl(QKObject *object) {
    return object->getOpenCount() != 0 && object->getType() >= kQKObjectTypeGroup ? dynamic_cast<QKControl *>(object)
                                                                                   : nullptr;
}

// An open group or control redraws its whole visible area.
void QKObject::redrawIfOpenControl() {
    if (QKControl *control = OpenControl(this))
        control->layerRedrawAll();
}

// A stored flag set or cleared; an open control redraws when it changed.
static bool ChangeFlag(QKObject *object, bool set, uint32_t bit) {
    if (object->changeFlags(set, bit))
        object->redrawIfOpenControl();
    return true;
}

bool QKObject::getLockLocationProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKObjectFlagLockLocation);
    return true;
}
bool QKObject::setLockLocationProperty(QKExecutionContext &, bool value) {
    return ChangeFlag(this, value, kQKObjectFlagLockLocation);
}

bool QKObject::getShowBorderProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKObjectFlagShowBorder);
    return true;
}
bool QKObject::setShowBorderProperty(QKExecutionContext &, bool value) {
    return ChangeFlag(this, value, kQKObjectFlagShowBorder);
}

bool QKObject::getShowFocusBorderProperty(QKExecutionContext &, bool &r_value) {
    r_value = (m_extraflags & kQKExtraFlagHideFocusBorder) == 0;
    return true;
}
// The border's width is asked before the change: the redraw covers the wider of the two.
bool QKObject::setShowFocusBorderProperty(QKExecutionContext &, bool value) {
    int16_t width = int16_t(getFocusBorderWidth());
    setExtraFlag(!value, kQKExtraFlagHideFocusBorder);
    if (QKControl *control = OpenControl(this))
        control->layerRedrawBorder(uint16_t(width));
    return true;
}

bool QKObject::getBorderWidthProperty(QKExecutionContext &, uint32_t &r_width) {
    r_width = m_borderwidth;
    return true;
}
bool QKObject::setBorderWidthProperty(QKExecutionContext &, uint32_t width) {
    m_borderwidth = uint8_t(width);
    redrawIfOpenControl();
    return true;
}

bool QKObject::getOpaqueProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKObjectFlagOpaque);
    return true;
}
bool QKObject::setOpaqueProperty(QKExecutionContext &, bool value) {
    return ChangeFlag(this, value, kQKObjectFlagOpaque);
}

// Always the boolean form: the offset is a property of its own.
bool QKObject::getShadowProperty(QKExecutionContext &, void *r_shadow) {
    *static_cast<QKInterfaceShadow *>(r_shadow) = {1, int16_t(getFlag(kQKObjectFlagShadow) ? 1 : 0)};
    return true;
}
// A number turns the shadow on with that offset (no redraw); a boolean sets the flag.
bool QKObject::setShadowProperty(QKExecutionContext &, void *shadow) {
    const QKInterfaceShadow &value = *static_cast<const QKInterfaceShadow *>(shadow);
    if (value.is_boolean == 0) {
        setFlag(true, kQKObjectFlagShadow);
        m_shadowoffset = int8_t(uint8_t(value.value));
        return true;
    }
    return ChangeFlag(this, (value.value & 0xff) != 0, kQKObjectFlagShadow);
}

bool QKObject::getShadowOffsetProperty(QKExecutionContext &, int32_t &r_offset) {
    r_offset = m_shadowoffset;
    return true;
}
bool QKObject::setShadowOffsetProperty(QKExecutionContext &, int32_t offset) {
    m_shadowoffset = int8_t(uint8_t(offset));
    redrawIfOpenControl();
    return true;
}

bool QKObject::getThreeDProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKObjectFlagThreeD);
    return true;
}
bool QKObject::setThreeDProperty(QKExecutionContext &, bool value) {
    return ChangeFlag(this, value, kQKObjectFlagThreeD);
}

// ---------------------------------------------------------------------------------------
// Visibility.

bool QKObject::getVisibleProperty(QKExecutionContext &, uint32_t, bool &r_value) {
    r_value = getFlag(kQKObjectFlagVisible);
    return true;
}
// Visible through every owning group.
bool QKObject::getEffectiveVisibleProperty(QKExecutionContext &, uint32_t, bool &r_value) {
    r_value = isVisibleThroughGroups();
    return true;
}
bool QKObject::getInvisibleProperty(QKExecutionContext &, uint32_t, bool &r_value) {
    r_value = !getFlag(kQKObjectFlagVisible);
    return true;
}
bool QKObject::getEffectiveInvisibleProperty(QKExecutionContext &, uint32_t, bool &r_value) {
    r_value = !isVisibleThroughGroups();
    return true;
}
bool QKObject::setVisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    return changeVisibility(ctx, part, value);
}
bool QKObject::setInvisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    return changeVisibility(ctx, part, !value);
}

bool QKObject::changeVisibility(QKExecutionContext &, uint32_t, bool visible) {
    if (!changeFlags(visible, kQKObjectFlagVisible))
        return true;
    QKControl *control = OpenControl(this);
    QKRectangle old_rect = control != nullptr ? getEffectiveRect(true) : m_rect;
    if ((m_bookkeeping_a & kQKBookkeepingObserved) != 0) {
        m_bookkeeping_a |= kQKBookkeepingChanged;
        QKobjectschanged = true;
    }
    if (control != nullptr)
        control->layerVisibilityChanged(old_rect);
    afterVisibilityChange();
    return true;
}

// ---------------------------------------------------------------------------------------
// Enabled state.

bool QKObject::getEnabledProperty(QKExecutionContext &, uint32_t, bool &r_value) {
    r_value = !getFlag(kQKObjectFlagDisabled);
    return true;
}
bool QKObject::getDisabledProperty(QKExecutionContext &, uint32_t, bool &r_value) {
    r_value = getFlag(kQKObjectFlagDisabled);
    return true;
}
bool QKObject::setEnabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    return setDisabledProperty(ctx, part, !value);
}
// A control that loses its enabled state while focused loses the focus on the card meant.
bool QKObject::setDisabledProperty(QKExecutionContext &, uint32_t part, bool value) {
    if (!changeFlags(value, kQKObjectFlagDisabled))
        return true;
    if (value && (m_state & kQKObjectStateFocused) != 0) {
        if (QKCard *card = getCard(part))
            card->keyUnfocus();
    }
    redrawIfOpenControl();
    return true;
}

// ---------------------------------------------------------------------------------------
// Selection, traversal, selectability.

bool QKObject::getSelectedProperty(QKExecutionContext &, bool &r_value) {
    r_value = (m_state & kQKObjectStateSelected) != 0;
    return true;
}
bool QKObject::setSelectedProperty(QKExecutionContext &, bool value) {
    if (((m_state & kQKObjectStateSelected) != 0) == value)
        return true;
    if (value)
        QKSelectionListAdd(this);
    else
        QKSelectionListRemove(this);
    return true;
}

bool QKObject::getTraversalOnProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKObjectFlagTraversalOn);
    return true;
}
// Turning traversal off drops the keyboard focus without a message.
bool QKObject::setTraversalOnProperty(QKExecutionContext &, bool value) {
    bool changed = changeFlags(value, kQKObjectFlagTraversalOn);
    if (!value && (m_state & kQKObjectStateFocused) != 0)
        m_state &= ~kQKObjectStateFocused;
    if (changed)
        redrawIfOpenControl();
    return true;
}

bool QKObject::getCantSelectProperty(QKExecutionContext &, bool &r_value) {
    r_value = (m_extraflags & kQKExtraFlagCantSelect) != 0;
    return true;
}
bool QKObject::setCantSelectProperty(QKExecutionContext &, bool value) {
    setExtraFlag(value, kQKExtraFlagCantSelect);
    redrawIfOpenControl();
    return true;
}
// Set on the object or an owner below the stack (a card or group that can't be selected
// holds only objects that can't be); a stack's own flag does not count.
bool QKObject::getEffectiveCantSelectProperty(QKExecutionContext &, bool &r_value) {
    const QKObject *o = this;
    while ((o->m_extraflags & kQKExtraFlagCantSelect) == 0) {
        o = o->m_parent;
        if (o == nullptr || o->getType() < kQKObjectTypeBackground) {
            r_value = false;
            return true;
        }
    }
    r_value = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Ink, blend level, encoding.

bool QKObject::getInkProperty(QKExecutionContext &, int32_t &r_ink) {
    r_ink = m_ink;
    return true;
}
bool QKObject::setInkProperty(QKExecutionContext &, int32_t ink) {
    if (uint8_t(ink) == m_ink)
        return true;
    m_ink = uint8_t(ink);
    redrawIfOpenControl();
    return true;
}

// The stored field is the opacity: 100 - the blend level.
bool QKObject::getBlendLevelProperty(QKExecutionContext &, uint32_t &r_level) {
    r_level = 100u - m_opacity;
    return true;
}
bool QKObject::setBlendLevelProperty(QKExecutionContext &, uint32_t level) {
    uint8_t opacity = level > 100 ? 0 : uint8_t(100 - level);
    if (opacity == m_opacity)
        return true;
    m_opacity = opacity;
    redrawIfOpenControl();
    return true;
}

bool QKObject::getEncodingProperty(QKExecutionContext &, int32_t &r_encoding) {
    r_encoding = (m_font_flags & kQKFontFlagUnicode) != 0 ? 1 : 0;
    return true;
}
