// The control base: what every button, field, image, scrollbar, graphic, player and group
// is. A control sits in its stack's control list (the stack owns it); cards refer to it by
// id. Its parent is the stack, or the group that holds it.
//
// It adds to the object the last pointer position, four margins, the bitmap effects, the
// layer bookkeeping of the tile cache, the control operations (after the object's 99) and
// the default input handling of every control: keys, double clicks, the idle timer, mouse
// movement, entering and leaving, grab, paste, attach, selection, deletion and undo.
// control.cpp holds the life cycle and the control operations, control_events.cpp the
// input, control_properties.cpp the control table and its accessors.
//
// control_gestures.cpp holds the edit-tool gestures (moving, resizing and creating with
// the mouse), the selection handles, the routing to the embedded scrollbars and the focus
// border and arrow drawing.
#pragma once

#include "objects/bitmap_effects.h"
#include "objects/object.h"
#include "objects/undo_list.h"
#include "script/exec_type_info.h"

class QKCard;
class QKCardData;
class QKDrawingContext;
struct QKGfxContext;
typedef QKGfxContext *QKGfxContextRef;
struct QKGfxIntegerRectangle;
class QKExecutionContext;
class QKScrollbar;
struct QKExecValue;

// The engine's tooltip takes the tip of the control the pointer entered (controls/tooltip.h).
void QKTooltipSetTip(QKStringRef tip);

// The layer modes a script sets (bits 0-2 of the mode word) and the effective ones (3-5).
constexpr uint32_t kQKLayerModeStatic = 0;
constexpr uint32_t kQKLayerModeDynamic = 1;
constexpr uint32_t kQKLayerModeScrolling = 2;
constexpr uint32_t kQKLayerModeContainer = 3;

// Run-time state bits of controls (besides the object's).
constexpr uint32_t kQKControlStateCreating = 0x4;
constexpr uint32_t kQKControlStatePressed = 0x20;
constexpr uint32_t kQKControlStateMoving = 0x80;
constexpr uint32_t kQKControlStateResizing = 0xf00;
constexpr uint32_t kQKControlStateDropCaret = 0x100000;
// Kept over the first open: messages suppressed, 0x2, selected and bit 29.
constexpr uint32_t kQKControlStateKeptOnOpen = 0x1 | 0x2 | 0x8 | 0x20000000;
constexpr uint32_t kQKControlStateKeepLayer = 0x20000000;

// Engine constants of controls.
constexpr uint16_t kQKControlMinimumSize = 8;
constexpr uint16_t kQKControlFocusBorderWidth = 2;
constexpr int16_t kQKControlPasteOffset = 32;
// The margin of a new control.
extern int16_t QKdefaultmargin;

// Attach kinds: a new control, a duplicate.
constexpr uint32_t kQKAttachNew = 3;
constexpr uint32_t kQKAttachDuplicate = 11;

// Execution errors of the control.
constexpr uint16_t kQKExecErrorControlCantDelete = 347;
constexpr uint16_t kQKExecErrorControlMargins = 351;
constexpr uint16_t kQKExecErrorControlLayerMode = 743;

// The undo kinds and record are the undo list's (objects/undo_list.h).

class QKControl : public QKObject {
public:
    QKControl();
    // The object part, margins, effects (a deep copy) and set layer mode; not focused, the
    // last pointer position 0, the layer reset.
    QKControl(const QKControl &source);
    // Stops the control's move unfinished; the entered control is cleared when it is this.
    ~QKControl() override;

    uint32_t getType() const override;
    const char *getTypeString() const override;
    const QKPropertyTable *getPropertyTable() const override;
    void open() override;
    void close() override;
    void keyFocus() override;
    void keyUnfocus() override;
    // A key no handler took: space, Return and keypad Enter send one "mouseUp" "1".
    bool keyDown(QKStringRef key_text, uint32_t key_code) override;
    bool mouseMove(int16_t x, int16_t y) override;
    // Climbs through the groups to the card, which makes the top-level control its mouse
    // entry.
    void takeMouseFocus(bool flag) override;
    void mouseUnfocus() override;
    bool mouseDoubleDown(uint16_t button) override;
    bool mouseDoubleUp(uint16_t button) override;
    // "idle": "mouseWithin", "mouseStillDown" and "idle" as they apply, the timer re-armed
    // when one was sent and none failed.
    void timer(QKNameRef name, QKParameter *parameters) override;
    uint16_t getFocusBorderWidth() const override;
    void select() override;
    void deselect() override;
    // Refused with error 347 without a parent, while one of the control's handlers runs or
    // when the stack can't be modified; otherwise the type's message, then the control
    // leaves its card (or group) and the stack's list, then the base delete.
    bool deleteObject() override;
    void paste() override;
    void undo(QKUndoRecord *record) override;
    bool setShowBorderProperty(QKExecutionContext &ctx, bool value) override;
    bool setShowFocusBorderProperty(QKExecutionContext &ctx, bool value) override;
    bool setOpaqueProperty(QKExecutionContext &ctx, bool value) override;
    bool setShadowProperty(QKExecutionContext &ctx, void *shadow) override;
    bool setInkProperty(QKExecutionContext &ctx, int32_t ink) override;

    // The control operations, in table order.

    // The base has no drawing: it prints its error line.
    virtual void draw(QKDrawingContext &context, const QKRectangle &dirty);
    // Whether the object is this control or inside it.
    virtual bool focusObject(QKObject *object);
    // The base prints its error line and answers null; a class answers a copy (ids not
    // copied), attached (kind, hidden) when attach is set.
    virtual QKControl *clone(bool attach, int16_t x, int16_t y);
    // A copy for a copied stack: same id, the stack as parent (a group's children too).
    virtual QKControl *cloneForStack(QKStack *stack);
    // A clone attached as clone(true, x, y) attaches it, through a handle: a handler of the
    // copy's new messages ("newButton", "newBackground", ...) may delete it, and then the
    // answer is true with no copy. False: no copy could be made.
    bool cloneAttached(int16_t x, int16_t y, QKControl *&r_copy);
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
    // Whether the control is shown and its rectangle meets the rectangle.
    virtual bool hitsRect(const QKRectangle &rect);
    virtual void installAccelerators(QKCard *card);
    virtual void removeAccelerators(QKCard *card);
    // The control's data for a card (detached from the control when detach is set): none.
    virtual QKCardData *getCardData(uint32_t card_id, bool detach);
    virtual void setCardData(QKCardData *list, uint32_t card_id);
    // Drops the data of cards that are not in the stack.
    virtual void purgeCardData(QKStack *stack);
    virtual void resetCardData(uint32_t card_id);
    // Scrolling and the embedded scrollbars: the base has none (scrolling always succeeds).
    virtual bool hScroll(int32_t delta, bool redraw);
    virtual bool vScroll(int32_t delta, bool redraw);
    virtual void readScrollbars();
    virtual void setScrollbarGeometry();
    virtual void resetScrollbars(bool redraw);
    virtual void flipHorizontal();
    virtual void flipVertical();
    // The theme state: 1 disabled, 2 pressed over an unselected control, else 0.
    virtual uint32_t getMouseState();
    virtual void childDeleted(QKObject *object);
    // Whether the point lies in the control and the control takes it.
    virtual bool hitTest(int16_t x, int16_t y);
    // The rectangle grown by the focus border and the effects.
    virtual QKRectangle getVisibleRect();
    virtual void setLeftMargin(int16_t margin);
    virtual void setRightMargin(int16_t margin);
    virtual void setTopMargin(int16_t margin);
    virtual void setBottomMargin(int16_t margin);
    // One margin for all four, or left, top, right, bottom.
    virtual void setMargins(bool four, int16_t left, int16_t top, int16_t right, int16_t bottom);

    // Draws the control when it is open, visible (or invisible objects are shown) and meets
    // the dirty rectangle.
    void drawIfVisible(QKDrawingContext &context, const QKRectangle &dirty);
    // The renderer of a control's layer: draws it clipped to its visible rectangle, at full
    // opacity and srcCopy.
    void paintInto(QKDrawingContext &context, const QKRectangle &dirty);
    // Whether the control matches the type asked (equal, or 48).
    bool matchesType(uint32_t type) const;

    // The script's grab: the control follows the pointer until the button goes up.
    void startGrab();
    void endGrab(uint16_t button);
    void mouseEnter();
    void mouseLeave();
    // Attaches a new, duplicated or pasted control to its card or group.
    void attach(uint32_t kind, bool hidden);

    QKBitmapEffects *getBitmapEffects() const { return m_effects; }
    // Takes the effects; the old ones are freed.
    void setBitmapEffects(QKBitmapEffects *effects);

    int16_t getLastMouseX() const { return m_mouse_x; }
    int16_t getLastMouseY() const { return m_mouse_y; }
    void setLastMouse(int16_t x, int16_t y) { m_mouse_x = x, m_mouse_y = y; }

    // The set layer mode as the record stores it, and the effective bits last computed.
    uint32_t getSetLayerMode() const { return m_layer_mode & 7; }
    void setLayerModeByte(uint8_t mode) { m_layer_mode = (m_layer_mode & ~7u) | (mode & 7u); }
    uint8_t getLayerModeBits() const { return uint8_t((m_layer_mode >> 3) & 7); }
    // The whole control redrawn when open.
    void redrawAll();

    // The control table's accessors (control_properties.cpp).
    bool getLeftMargin(QKExecutionContext &ctx, int32_t &r_value) const;
    bool getRightMargin(QKExecutionContext &ctx, int32_t &r_value) const;
    bool getTopMargin(QKExecutionContext &ctx, int32_t &r_value) const;
    bool getBottomMargin(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setLeftMarginProperty(QKExecutionContext &ctx, int32_t value);
    bool setRightMarginProperty(QKExecutionContext &ctx, int32_t value);
    bool setTopMarginProperty(QKExecutionContext &ctx, int32_t value);
    bool setBottomMarginProperty(QKExecutionContext &ctx, int32_t value);
    bool getMargins(QKExecutionContext &ctx, void *r_margins) const;
    bool setMarginsProperty(QKExecutionContext &ctx, void *margins);
    bool getTooltipProperty(QKExecutionContext &ctx, QKStringRef &r_tip) const;
    bool setTooltip(QKExecutionContext &ctx, QKStringRef tip);
    bool getUnicodeTooltip(QKExecutionContext &ctx, QKDataRef &r_bytes) const;
    bool setUnicodeTooltip(QKExecutionContext &ctx, QKDataRef bytes);
    bool getLayerModeProperty(QKExecutionContext &ctx, int32_t &r_mode) const;
    bool setLayerModeProperty(QKExecutionContext &ctx, int32_t mode);
    bool getEffectiveLayerModeProperty(QKExecutionContext &ctx, int32_t &r_mode) const;
    // Bitmap effects: the whole effect with the empty key.
    bool getBitmapEffect(QKExecutionContext &ctx, uint32_t property, QKNameRef key, QKExecValue &r_value) const;
    bool setBitmapEffect(QKExecutionContext &ctx, uint32_t property, QKNameRef key, const QKExecValue &value);
    // Scrolling by a new value against the current one, then the bars reset.
    bool setHScroll(QKExecutionContext &ctx, int32_t new_value, int32_t current);
    bool setVScroll(QKExecutionContext &ctx, int32_t new_value, int32_t current);
    void setScrollbarWidth(uint16_t &x_width, uint16_t value);

    // ---- Edit gestures (objects/control_gestures.cpp). The gesture bits of the run-time
    // state: 0x4 being created, 0x80 moving, 0x100/0x200/0x400/0x800 resizing by the
    // left/right/top/bottom edge, 0x4000/0x8000 an embedded scrollbar holds the mouse.
    // The eight handles, row by row without the centre; s by s with s the handle size, or a
    // third of the smaller side when that is less (at least 3).
    void getSelectionHandleRects(QKRectangle r_rects[8]) const;
    // At full opacity and srcCopy in the selection-handle colour; a locked location fills
    // with style 2.
    void drawSelectionHandles(QKDrawingContext &context);
    // The edge bits of the handle under the last pointer position, storing the grab offsets
    // (the pointer's distance from the dragged edges); 0 with lockLocation or none hit.
    uint16_t hitSelectionHandle();
    // The edit-tool press: "mouseDown" "1"; unless a handler took it, the selection and a
    // move or a resize (its undo entry and aspect ratio when record_undo) begin.
    void startEditGesture(bool record_undo);
    // The release: the gesture's undo, end messages and redraw; then "mouseUp" "1" (or
    // "mouseRelease" "1" when released outside) when send_up.
    void endEditGesture(bool send_up, bool released_outside);
    // Creating by dragging: an 8 by 8 control at the snapped point, resized from its
    // bottom-right handle.
    void startCreate(int16_t x, int16_t y);
    // One step of a resize to the pointer (Shift keeps the ratio, Alt makes it square,
    // "centered" keeps the centre; passing the opposite edge flips the gesture).
    void resizeByHandle(int16_t x, int16_t y);
    // "new" and the type name ("newButton"); a group is also sent "newBackground" when
    // with_background is set.
    void sendNewMessage(bool with_background = true);
    // The focus frame around the rectangle, as the look-and-feel draws it.
    void drawFocusBorder(QKDrawingContext &context, const QKRectangle &rect);
    // A triangle pointing up (0), down (1), left (2) or right (3) in the square at (x, y).
    void drawArrow(QKDrawingContext &context, int16_t x, int16_t y, uint16_t size, uint32_t direction,
                   bool background, bool sunken);
    // The embedded scrollbars' share of the mouse (null bars are absent): true when a bar
    // took the event.
    bool scrollbarMouseMove(QKScrollbar *hbar, QKScrollbar *vbar, int16_t x, int16_t y);
    bool scrollbarMouseDown(QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button);
    bool scrollbarMouseUp(QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button);
    bool scrollbarDoubleDown(QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button);
    bool scrollbarDoubleUp(QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button);
    // hScrollbar (560) or vScrollbar (561): sets the flag, making or dropping the bar;
    // r_changed tells whether the value differed. r_extent is the new bar's height
    // (horizontal) or width (vertical) when the control is open.
    void setScrollbarProperty(uint32_t property, bool on, uint16_t &r_extent, QKScrollbar *&x_hbar,
                              QKScrollbar *&x_vbar, bool &r_changed);
    // Apply the scrollbar flag: a bar made when set and missing, dropped when clear.
    void createHScrollbar(QKScrollbar *&x_bar, uint16_t &r_extent);
    void createVScrollbar(QKScrollbar *&x_bar, uint16_t &r_extent);
    // Unless lockLocation is set.
    bool canMove() const;
    // A moving step: the selection follows the pointer.
    void dragSelectionTo(int16_t x, int16_t y);
    // ---- End of edit gestures.

    // Margins in record order: left, right, top, bottom.
    int16_t leftMargin, rightMargin, topMargin, bottomMargin;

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
    // The renderers the card hands the tile cache (the context is the control): each wraps
    // the graphics-layer context in a drawing context under the device transform (its
    // linear part for sprites) and draws through the matching ...Into step.
    static bool renderScenery(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds);
    static bool renderSprite(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds);
    static bool renderSceneryInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect);
    static bool renderSpriteInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect);
    // The wrapping step of every layer renderer of a stack's card.
    static bool renderLayerThrough(QKStack *stack, bool sprite, QKGfxContextRef gfx,
                                   const QKGfxIntegerRectangle &bounds,
                                   bool (*into)(void *, QKDrawingContext &, const QKRectangle &), void *context);

private:
    bool layerVisible() const;
    bool isLayerScrolling() const { return getEffectiveLayerMode() == kLayerScrolling; }
    void layerChanged(const QKRectangle &old_visible, bool force, bool visible);
    // The stack when the caller has it (null: looked up).
    void layerDirtyRect(QKRectangle rect, bool visible, QKStack *stack = nullptr);
    void layerDirtyRects(QKRectangle first, QKRectangle second, bool visible, QKStack *stack);
    void layerScrollingRedraw(const QKRectangle &rect, bool visible);

    uint32_t m_layer_id = 0;
    uint8_t m_layer_flags = 1;
    uint32_t m_layer_mode = 0;
    uint8_t m_layer_attrs = 0;
    // ---- End of layers.
    bool sendTracked(uint8_t bit, QKNameRef name, bool &x_sent);
    void signalMoved();

    int16_t m_mouse_x = 0, m_mouse_y = 0;
    QKBitmapEffects *m_effects = nullptr;
};

// The control the pointer is in (null when none); the grab offsets; the aspect ratio of
// the control being resized.
extern QKControl *QKenteredcontrol;
extern int16_t QKgrabx, QKgraby;
extern double QKresizeratio;
// Set while the drag command plays a scripted drag: no selection handles are drawn then.
extern bool QKscripteddrag;

// "Interface.Margins": kind 0 one number for all four (left), 1 four numbers.
struct QKInterfaceMargins {
    uint32_t kind;
    int16_t left, top, right, bottom;
};
static_assert(sizeof(QKInterfaceMargins) == 12, "the record size of the type");
extern const QKExecCustomTypeInfo kQKInterfaceMarginsTypeInfo;
// One 16-bit number, else four comma-separated ones; error 351 for anything else.
bool QKInterfaceMarginsParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceMargins &r_margins);
bool QKInterfaceMarginsFormat(QKExecutionContext &ctx, const QKInterfaceMargins &margins, QKStringRef &r_text);
// "Interface.LayerMode": static, dynamic, scrolling, container.
extern const QKExecEnumTypeInfo kQKInterfaceLayerModeTypeInfo;

// The control table: parent the object table.
extern const QKPropertyTable kQKControlPropertyTable;
