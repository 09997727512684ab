// The control base: what every button, field, image, scrollbar, graphic, player and group
// is. A control sits in its stack's control list (the stack owns it); cards refer to it by
// id. Its parent is the stack, or the group that holds it.
//
// Minimal form (controlbase): the control base of the controls issue (issue 'Controls ...')
// is not built; this is the least the stack, the card and the group need of it: the lookup
// and counting operations, the copy, the per-card data and accelerator hooks (which keep
// nothing), hit tests by rectangle, and draw-if-visible over a draw that draws nothing.
// Gestures, embedded scrollbars and margins come with that issue.
#pragma once

#include "objects/object.h"

class QKCard;
class QKCardData;
class QKDrawingContext;

class QKControl : public QKObject {
public:
    QKControl();
    // A copy with id 0, the same parent and fresh layer attributes.
    QKControl(const QKControl &source);
    ~QKControl() override;

    uint32_t getType() const override;
    const char *getTypeString() const override;
    // Refused with error 347 while one of the control's handlers runs; otherwise the
    // control leaves its group (when in one) and the stack's control list, then the base
    // delete.
    bool deleteObject() override;

    // The control operations, in table order.

    // Whether the object is this control or inside it.
    virtual bool focusObject(QKObject *object);
    // A copy (ids not copied). Minimal form (controlbase): never attached, the position is
    // ignored.
    virtual QKControl *clone(bool attach, int16_t x, int16_t y);
    // A copy for a copied stack: same id, the stack as parent (a group's children too).
    virtual QKControl *cloneForStack(QKStack *stack);
    // Each matches when the type asked equals the control's or is 48 (any control).
    // The control when it matches and the countdown is 0; else the countdown drops.
    virtual QKControl *findByNumber(uint32_t type, uint32_t &x_countdown);
    virtual QKControl *findByName(uint32_t type, QKNameRef name);
    virtual QKControl *findById(uint32_t type, uint32_t id, bool accept_alt_id);
    // The stack's id lookup into groups: a group searches its children, nested groups too;
    // any other control answers findById(type, id, false).
    virtual QKControl *findControlById(uint32_t type, uint32_t id);
    // Adds 1 to the counter when the control matches; answers whether it is the stop object.
    virtual bool count(uint32_t type, QKObject *stop, uint32_t &x_counter);
    // Whether the control's rectangle meets the rectangle.
    virtual bool hitsRect(const QKRectangle &rect);
    // Whether the point lies in the control.
    virtual bool hitTest(int16_t x, int16_t y);
    virtual void installAccelerators(QKCard *card);
    virtual void removeAccelerators(QKCard *card);
    // The control's data for a card (detached from the control when detach is set).
    // Minimal form (controlbase): none.
    virtual QKCardData *getCardData(uint32_t card_id, bool detach);
    virtual void setCardData(QKCardData *list, uint32_t card_id);
    // Drops the data of cards that are not in the stack.
    virtual void purgeCardData(QKStack *stack);
    virtual void resetCardData(uint32_t card_id);
    virtual void draw(QKDrawingContext &context, const QKRectangle &dirty);

    // Draws the control when it is open, visible (or invisible objects are shown) and meets
    // the dirty rectangle.
    void drawIfVisible(QKDrawingContext &context, const QKRectangle &dirty);
    // Whether the control matches the type asked (equal, or 48).
    bool matchesType(uint32_t type) const;

    // ---- Layers (objects/control_layers.cpp): the tile-cache layer that shows the control
    // and the redraws a change of the control causes. Each redraw does nothing while the
    // control is closed, and marks areas only: the window is updated later.
    enum : uint32_t { kLayerStatic = 0, kLayerDynamic = 1, kLayerScrolling = 2, kLayerContainer = 3 };
    static constexpr uint8_t kLayerAttrOpaque = 0x2, kLayerAttrUnadornedSprite = 0x4, kLayerAttrUnadorned = 0x8,
                             kLayerAttrSprite = 0x10, kLayerAttrMask = 0x1e;
    uint32_t getLayerId() const { return m_layer_id; }
    void setLayerId(uint32_t id) { m_layer_id = id; }
    // The mode set by script (0-3) and the effective one last computed.
    uint32_t getLayerMode() const { return m_layer_mode & 7; }
    void setLayerMode(uint32_t mode);
    uint32_t getEffectiveLayerMode() const { return (m_layer_mode >> 3) & 7; }
    uint8_t getLayerAttributes() const { return m_layer_attrs; }
    bool isLayerChanged() const { return (m_layer_flags & 1) != 0; }
    void setLayerChanged() { m_layer_flags |= 1; }
    bool isLayerSprite() const { return (m_layer_attrs & kLayerAttrSprite) != 0; }
    // No layer, effective mode and attributes cleared, to be computed again.
    void layerReset();
    // Computes the effective mode when the attributes changed (else answers the stored
    // one); committing stores it with the attributes.
    uint32_t updateLayerMode(bool commit);
    void layerRedrawAll();
    void layerRedrawRect(const QKRectangle &rect);
    void layerRedrawBorder(uint16_t old_width);
    // Sets the rectangle (through setRect) and redraws the old and new areas.
    void layerSetRect(const QKRectangle &rect, bool size_changed = false);
    // After other code changed the rectangle from the old one.
    void layerChangeRect(const QKRectangle &old_rect, bool force);
    void layerVisibleRectChanged(const QKRectangle &old_visible);
    void layerVisibilityChanged(const QKRectangle &old_rect);
    void layerContentScrolled();
    void layerScrollBy(int16_t dx, int16_t dy);
    // The window only, the tile cache untouched.
    void dirtyStackRect(const QKRectangle &rect);
    // The area the layer covers: the visible rectangle, or for a scrolling group its content
    // (with its rectangle when opaque).
    QKRectangle layerContentRect();
    // The renderers the card hands the tile cache (the context is the control).
    static bool renderScenery(void *context, QKDrawingContext &dc, const QKRectangle &device_rect);
    static bool renderSprite(void *context, QKDrawingContext &dc, const QKRectangle &device_rect);

private:
    bool layerVisible() const;
    bool isLayerScrolling() const { return getEffectiveLayerMode() == kLayerScrolling; }
    void layerChanged(const QKRectangle &old_visible, bool force, bool visible);
    // The stack when the caller has it (null: looked up).
    void layerDirtyRect(QKRectangle rect, bool visible, QKStack *stack = nullptr);
    void layerScrollingRedraw(const QKRectangle &rect, bool visible);

    uint32_t m_layer_id = 0;
    uint8_t m_layer_flags = 1;
    uint32_t m_layer_mode = 0;
    uint8_t m_layer_attrs = 0;
    // ---- End of layers.
};
