// The group: a control that holds other controls in a ring (the head bottom-most, the
// head's previous node top-most), owned. It gives them a frame (border, label, margins),
// optional embedded scrollbars through which its contents scroll, and keyboard and mouse
// scopes. A group directly on cards may be shared by several cards as a background.
//
// The content rectangle is the union of the visible children (or the locked bounding
// rectangle); the group's own rectangle follows it, grown by the margins, border, label and
// scrollbars, unless the group keeps its rectangle (lockLocation or clipsToRect), in which
// case the contents scroll inside it.
//
// The keyboard and mouse handling, radio families and hit testing are group_events.cpp, the
// drawing group_drawing.cpp, the property table group_properties.cpp. The group record is in
// group_record.cpp.
#pragma once

#include "objects/control.h"

class QKCard;
class QKScrollbar;

// Stored flags of a group.
constexpr uint32_t kQKGroupFlagRadioBehavior = 0x4000;
constexpr uint32_t kQKGroupFlagTabGroupBehavior = 0x8000;
constexpr uint32_t kQKGroupFlagCantDelete = 0x10000;
constexpr uint32_t kQKGroupFlagDontSearch = 0x20000;
constexpr uint32_t kQKGroupFlagShowName = 0x40000;
constexpr uint32_t kQKGroupFlagMargins = 0x80000;
constexpr uint32_t kQKGroupFlagLabel = 0x200000;
constexpr uint32_t kQKGroupFlagHScrollbar = 0x400000;
constexpr uint32_t kQKGroupFlagVScrollbar = 0x800000;
constexpr uint32_t kQKGroupFlagNotBackground = 0x1000000;
constexpr uint32_t kQKGroupFlagBoundingRect = 0x2000000;
constexpr uint32_t kQKGroupFlagNotSelectGrouped = 0x4000000;
constexpr uint32_t kQKControlFlagLockLocation = 0x8000000;
constexpr uint32_t kQKGroupFlagUnboundedHScroll = 0x10000000;
constexpr uint32_t kQKGroupFlagUnboundedVScroll = 0x20000000;
constexpr uint32_t kQKGroupFlagSharedBehavior = 0x40000000;

// Run-time state bits of a group.
constexpr uint32_t kQKGroupStateMoveGesture = 0x80;
constexpr uint32_t kQKGroupStateEditGestures = 0xf00;
constexpr uint32_t kQKGroupStateResizing = 0x10000;

// The group bits.
constexpr uint8_t kQKGroupBitLockUpdates = 0x1;
constexpr uint8_t kQKGroupBitClipsToRect = 0x2;

constexpr uint16_t kQKGroupNoLayer = 0xffff;

// Walks a ring of controls from its head; the body answers false to stop the walk (which
// then answers false). The next control is read before the body runs, so the body may take
// the one it is given out of the ring.
template <typename F> bool QKGroupEachChild(QKControl *head, F body) {
    QKControl *child = head;
    if (child == nullptr)
        return true;
    do {
        QKControl *next = static_cast<QKControl *>(child->next());
        if (!body(child))
            return false;
        child = next;
    } while (child != head);
    return true;
}

class QKGroup : public QKControl {
public:
    QKGroup();
    // A copy of the group and its children; with copy_ids every child keeps its id.
    QKGroup(const QKGroup &source, bool copy_ids);
    ~QKGroup() override;

    uint32_t getType() const override;
    const char *getTypeString() const override;
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    void open() override;
    void close() override;
    void setRect(const QKRectangle &rect) override;
    bool deleteObject() override;
    void recompute() override;
    bool recomputeFonts(QKFont *parent_font) override;
    void relayer(QKControl *control, QKControl *before) override;
    void removeControl(QKControl *control) override;
    void addControl(QKControl *control, QKControl *before) override;
    bool resolveBehaviour() override;
    void scheduleDeletion(bool keep) override;
    // The group record (group_record.cpp).
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;

    bool focusObject(QKObject *object) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;
    QKControl *cloneForStack(QKStack *stack) override;
    QKControl *findByNumber(uint32_t type, uint32_t &x_countdown) override;
    QKControl *findByName(uint32_t type, QKNameRef name) override;
    QKControl *findById(uint32_t type, uint32_t id, bool accept_alt_id) override;
    QKControl *findControlById(uint32_t type, uint32_t id) override;
    bool count(uint32_t type, QKObject *stop, uint32_t &x_counter) override;
    void installAccelerators(QKCard *card) override;
    void removeAccelerators(QKCard *card) override;
    QKCardData *getCardData(uint32_t card_id, bool detach) override;
    void setCardData(QKCardData *list, uint32_t card_id) override;
    void purgeCardData(QKStack *stack) override;
    void resetCardData(uint32_t card_id) override;

    // Scrolling: each moves the contents by the delta (clamped), true when nothing moved
    // or it moved; "scrollbarDrag" follows on an open group.
    bool hScroll(int32_t delta, bool redraw) override;
    bool vScroll(int32_t delta, bool redraw) override;
    void readScrollbars() override;
    void setScrollbarGeometry() override;
    void resetScrollbars(bool position_only) override;
    // Both scrollbar flags, each through setScrollbarProperty; the bars are laid out even
    // while the group is closed, since its rectangle makes room for them.
    void setScrollbars(bool horizontal, bool vertical);

    // Input and hit testing (group_events.cpp), in slot order.
    void keyFocus() override;
    bool focusNext(bool from_start) override;
    bool focusPrevious(bool from_start) override;
    void keyUnfocus() override;
    bool keyDown(QKStringRef key_text, uint32_t key_code) override;
    bool keyUp(QKStringRef key_text, uint32_t key_code) override;
    bool mouseMove(int16_t x, int16_t y) override;
    void mouseUnfocus() override;
    void mouseDrag() override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    bool mouseDoubleDown(uint16_t button) override;
    bool mouseDoubleUp(uint16_t button) override;
    // Drawing (group_drawing.cpp): the plain form draws the group as a whole; nested is a
    // group drawn inside another's layer, sprite one drawn as a layer of its own.
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;
    void draw(QKDrawingContext &context, const QKRectangle &dirty, bool nested, bool sprite);
    bool hitsRect(const QKRectangle &rect) override;
    bool hitTest(int16_t x, int16_t y) override;
    // After a child button changed through the mouse or a key: the other radio buttons of
    // a radio group are un-hilited on the card (null: the button's own card or none).
    void radioClicked(QKCard *card, QKControl *button);
    QKControl *getHilitedButton(QKCard *card);
    // Forgets the mouse child and the pressed state without a message.
    void clearMouseState();

    // Layout.
    bool computeBounds(bool dragging);
    void computeContentRect();
    QKRectangle getViewRect();
    void normalizeScrollOrigin();
    const QKRectangle &getContentRect() const { return m_content; }
    void setContentRect(const QKRectangle &rect) { m_content = rect; }

    // Children.
    QKControl *getChildren() const { return m_children; }
    QKControl *getFocusedChild() const { return m_focused; }
    QKControl *getMouseChild() const { return m_mouse_child; }
    QKControl *getRememberedChild() const { return m_remembered; }
    void setFocusedChild(QKControl *child) { m_focused = child; }
    void setMouseChild(QKControl *child) { m_mouse_child = child; }
    void setKeyChild(QKControl *child) { m_key_child = child; }
    QKControl *getKeyChild() const { return m_key_child; }
    void forgetChild(QKObject *object);
    void appendChild(QKControl *control);
    void removeChild(QKControl *control, bool forget);
    QKControl *detachChildren();
    void setChildren(QKControl *ring);
    void makeGroup(QKControl *ring, QKCard *card);
    QKGroup *cloneAt(bool attach, int16_t x, bool copy_ids, int16_t y);
    void assignChildIds();
    QKControl *findChildByOrdinal(uint32_t ordinal, uint32_t type);
    QKControl *findChildById(uint32_t id, uint32_t type);
    QKControl *findChildByName(QKNameRef name, uint32_t type);
    bool sendOpenControl(bool pre);
    bool sendCloseControl();

    // Plain fields.
    int32_t getHScroll() const { return m_hscroll; }
    int32_t getVScroll() const { return m_vscroll; }
    uint16_t getScrollbarWidth() const { return m_scrollbar_width; }
    void setScrollbarWidth(uint16_t width) { m_scrollbar_width = width; }
    QKScrollbar *getHScrollbar() const { return m_hscrollbar; }
    QKScrollbar *getVScrollbar() const { return m_vscrollbar; }
    QKStringRef getLabel() const { return m_label; }
    uint16_t getLayerSlot() const { return m_layer_slot; }
    bool isMousePressed() const { return m_mouse_pressed != 0; }
    void setMousePressed(bool pressed) { m_mouse_pressed = pressed ? 1 : 0; }
    uint8_t getGroupBits() const { return m_group_bits; }
    void setGroupBits(bool on, uint8_t bits) { m_group_bits = uint8_t(on ? m_group_bits | bits : m_group_bits & ~bits); }

    // ---- The group table and the group's overrides of the property setters
    // (stacks/group_properties.cpp). The table's parent is the control table.
    const QKPropertyTable *getPropertyTable() const override;
    // Text height re-lays the scrollbars (their line step follows it); text size, border and
    // border width re-lay the bounds, redrawing when the rectangle changed.
    bool setTextHeightProperty(QKExecutionContext &ctx, uint32_t *height) override;
    bool setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size) override;
    bool setShowBorderProperty(QKExecutionContext &ctx, bool value) override;
    bool setBorderWidthProperty(QKExecutionContext &ctx, uint32_t width) override;
    // A change reaches every child and the embedded scrollbars under one screen lock.
    bool setDisabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) override;
    // Margins other than 4 on any side set the margins flag (the record carries them);
    // then the bounds and the scrollbars follow.
    void setLeftMargin(int16_t margin) override;
    void setRightMargin(int16_t margin) override;
    void setTopMargin(int16_t margin) override;
    void setBottomMargin(int16_t margin) override;
    void setMargins(bool four, int16_t left, int16_t top, int16_t right, int16_t bottom) override;
    // Replaces the label, marks it present (so the record keeps it) and redraws.
    void setLabel(QKStringRef label);
    // Makes or drops the embedded bar of the axis; true when the flag changed.
    bool setScrollbarFlag(bool horizontal, bool on);
    // A nested group, or any group while its stack edits a background, can be neither a
    // background nor a shared group.
    bool isBlockedFromBackground();
    // How many of the stack's cards hold the group; counting stops at the limit.
    uint32_t countCardsHolding(uint32_t limit);
    // ---- End of the group table.

private:
    // Redraws the strips of the union of two rectangles that lie outside both's overlap.
    void redrawOutside(const QKRectangle &a, const QKRectangle &b);
    bool scrollAxis(bool horizontal, int32_t delta, bool redraw);
    void moveChildren(int16_t dx, int16_t dy);
    bool keepsRect() const;
    void scrollTowardsMouse();
    uint16_t labelHeight();
    void redrawChild(QKControl *control, bool changed);
    void insertChild(QKControl *control, QKControl *before);
    uint32_t saveContents(QKFileHandle *stream, uint32_t part);
    uint32_t loadFields(QKFileHandle *stream, uint32_t version);
    uint32_t loadChildren(QKFileHandle *stream, uint32_t version);
    uint32_t loadChild(uint8_t tag, QKFileHandle *stream, uint32_t version);
    bool takeScrollbar(QKControl *control);
    // Input and drawing (group_events.cpp, group_drawing.cpp).
    uint32_t getTool();
    bool isShown() const;
    bool actsAsWhole(uint32_t tool) const;
    bool childTookFocus(QKControl *child);
    bool noChildTookFocus();
    bool refusesFocusWalk() const;
    void dropMouseChild();
    bool pressMouseChild(uint16_t button, bool twice);
    void drawFrameAndLabel(QKDrawingContext &context);

    QKControl *m_children = nullptr;
    QKControl *m_focused = nullptr;
    QKControl *m_remembered = nullptr;
    QKControl *m_key_child = nullptr;
    QKControl *m_mouse_child = nullptr;
    QKScrollbar *m_vscrollbar = nullptr;
    QKScrollbar *m_hscrollbar = nullptr;
    int32_t m_hscroll = 0;
    int32_t m_vscroll = 0;
    uint16_t m_scrollbar_width;
    QKStringRef m_label = nullptr;
    QKRectangle m_content = {0, 0, 0, 0};
    uint16_t m_layer_slot = kQKGroupNoLayer;
    uint8_t m_mouse_pressed = 0;
    uint8_t m_group_bits = 0;
    bool m_moving = false; // setRect carries the contents along
};

// A child button's hilite on a card is set through this hook (the hilitedButton forms),
// which sets the button's (tests put in their own); reading goes through QKbuttonhooks
// (stacks/card_hooks.h).
extern void (*QKGroupSetButtonHiliteHook)(QKControl *button, uint32_t card_id, bool hilite);

// The engine's menu-bar groups, QKmenubargroup and QKdefaultmenubargroup, are declared with
// the display (runtime/display.h); a group that goes clears them.
