// The control base: what every button, field, image, scrollbar, graphic, player and group
// is. A control sits in its stack's control list (the stack owns it); cards refer to it by
// id. Its parent is the stack, or the group that holds it.
//
// Minimal form (controlbase): the control base of the controls issue (issue 'Controls ...')
// is not built; this is the least the stack, the card and the group need of it: the lookup
// and counting operations, the copy, the per-card data and accelerator hooks (which keep
// nothing), the layer attributes the card resets, hit tests by rectangle, and
// draw-if-visible over a draw that draws nothing. Gestures, embedded scrollbars, margins
// and the layer redraw paths come with that issue.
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

    // The cached layer: its id in the tile cache, its effective layer-mode bits, and
    // whether it changed since it was last drawn.
    uint32_t getLayerId() const { return m_layer_id; }
    void setLayerId(uint32_t id) { m_layer_id = id; }
    uint8_t getLayerModeBits() const { return m_layer_mode; }
    bool isLayerChanged() const { return m_layer_changed; }
    void resetLayerAttributes();
    // Moves the control to the rectangle, its old and new areas redrawn.
    // Minimal form (controlbase): the redraws are the card hooks' counted requests.
    void layerSetRect(const QKRectangle &rect);

private:
    uint32_t m_layer_id = 0;
    uint8_t m_layer_mode = 0;
    bool m_layer_changed = true;
};
