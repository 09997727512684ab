// The card: one page of a stack. It owns nothing but an ordered ring of object references
// (stacks/object_ref.h) to the controls and groups it shows, which live in the stack's
// control list, so that a group can be shared by several cards (a background) while each
// card keeps its own layer order: the head of the ring is layer 1 (bottom-most), the head's
// previous entry the top-most.
//
// A detached card (state 0x4000: deleted from its stack, or a copy made without attaching)
// owns its entries' controls, which are in no stack then, and deletes them with itself;
// groups shared as backgrounds (sharedBehavior) are never deleted through a card.
//
// Every walk that sends messages (background and group messages of a card change, the
// background part of the message path) holds the objects it walks by weak handle and re-reads
// the card afterwards: a handler may delete a control, a group or the card itself.
//
// Keyboard and mouse handling is stacks/card_input.cpp, the property table
// card_properties.cpp. The lookups of controls by ordinal, id and name are
// stacks/card_lookup.cpp, the card record card_record.cpp.
#pragma once

#include "objects/object.h"
#include "objects/object_visitor.h"
#include "stacks/object_ref.h"

class QKCardData;
class QKStack;
class QKDrawingContext;
struct QKGfxContext;
typedef QKGfxContext *QKGfxContextRef;
struct QKGfxIntegerRectangle;

// Stored flags of a card.
constexpr uint32_t kQKCardFlagShowBorder = 0x20;
constexpr uint32_t kQKCardFlagThreeD = 0x100;
constexpr uint32_t kQKCardFlagCantDelete = 0x4000;
constexpr uint32_t kQKCardFlagMarked = 0x8000;
constexpr uint32_t kQKCardFlagDontSearch = 0x10000;

// Run-time state bits of a card.
constexpr uint32_t kQKCardStateOwnsControls = 0x4000;
constexpr uint32_t kQKCardStateMouseWithin = 0x8000;
constexpr uint32_t kQKCardStateRubberBand = 0xf00;

// Scopes of the controls of a card.
constexpr uint32_t kQKScopeNone = 0;
constexpr uint32_t kQKScopeBackground = 44;
constexpr uint32_t kQKScopeCard = 45;

class QKCard : public QKObject {
public:
    QKCard();
    // The entries come over by id (no pointers); the saved card data does not.
    QKCard(const QKCard &source);
    ~QKCard() override;

    uint32_t getType() const override;
    const char *getTypeString() const override;
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    void open() override;
    void close() override;
    bool deleteObject() override;
    void paste() override;
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override;
    void recompute() override;
    bool lockShape(QKObjectShape &r_shape) override;
    void unlockShape(QKObjectShape &x_shape) override;
    bool recomputeFonts(QKFont *parent_font) override;
    void relayer(QKControl *control, QKControl *before) override;
    void removeControl(QKControl *control) override;
    void addControl(QKControl *control, QKControl *before) override;
    void scheduleDeletion(bool keep) override;
    // The card table (stacks/card_properties.cpp); its parent is the object table.
    const QKPropertyTable *getPropertyTable() const override;                            // 4
    // The card record (card_record.cpp): the card and its entries' ids; for a copy, the
    // tagged records of the entries' controls after it.
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t saveControls(QKFileHandle *stream, uint32_t part);
    uint32_t loadControls(QKFileHandle *stream, uint32_t version);

    // -----------------------------------------------------------------------------------
    // Layer order.

    // Appends an entry for the control at the top (opening it on an open card).
    QKObjectRef *addControl(QKControl *control);
    // Removes the control's entry; false when it has none. Without clearing references the
    // focus and mouse entries that named it are remembered for a following setLayer.
    bool removeControl(QKControl *control, bool clear_references);
    // Moves a control of this card (or of one of its groups) to a layer; false for a closed
    // card, a control of another card, or a grouped control while "relayergroupedcontrols"
    // is off.
    bool setLayer(QKControl *control, uint32_t layer);

    QKObjectRef *getObjects() const { return m_objects; }
    QKObjectRef *findEntry(QKControl *control) const;
    bool hasControlId(uint32_t id) const;
    void changeControlId(uint32_t old_id, uint32_t new_id);
    void rebindAll();
    void clearCachedPointers();
    void purgeEntries();
    bool ownsControls() const { return getStateBits(kQKCardStateOwnsControls); }

    // -----------------------------------------------------------------------------------
    // Focus, mouse and hit testing.

    QKControl *getFocusedControl() const;
    QKControl *getMouseControl() const;
    QKObject *findControlAtPoint(int16_t x, int16_t y);
    void forgetControl(QKControl *control);
    void forgetDefaultButton(QKControl *button);
    // A button flagged default while the card is open: it becomes the card's default button
    // (the one Return presses once no focused push button acts for it) in place of any earlier
    // one, which loses its default look.
    void adoptDefaultButton(QKControl *button);
    QKControl *getDefaultButton() const { return m_default_button; }
    // While open() opens the card's controls: a default button opening then only marks itself
    // current, and the card takes its default button from that once all are open.
    bool isOpeningControls() const { return m_opening_controls; }
    QKControl *getCurrentDefaultButton() const { return m_current_default_button; }
    void setCurrentDefaultButton(QKControl *button) { m_current_default_button = button; }
    QKObjectRef *getKeyFocusEntry() const { return m_key_focus; }
    QKObjectRef *getPreviousKeyFocusEntry() const { return m_previous_key_focus; }
    QKObjectRef *getMouseEntry() const { return m_mouse_entry; }
    void setKeyFocusEntry(QKObjectRef *entry) { m_key_focus = entry; }
    void setMouseEntry(QKObjectRef *entry) { m_mouse_entry = entry; }
    bool isButtonHeld() const { return m_button_held; }
    void setButtonHeld(bool held) { m_button_held = held; }
    // "mousecontrol": the mouse control of the mouse stack's current card, else the
    // mouse-within control when it is on that card.
    static QKControl *getMouseControlOfMouseStack();

    // -----------------------------------------------------------------------------------
    // Input (card_input.cpp). The focus and mouse operations answer true when the card or
    // one of its controls took the event. Every send may change the card: the entries are
    // read again after each one.

    void keyFocus() override;
    bool focusNext(bool from_start) override;
    bool focusPrevious(bool from_end) override;
    void keyUnfocus() override;
    bool keyDown(QKStringRef key_text, uint32_t key_code) override;
    bool keyUp(QKStringRef key_text, uint32_t key_code) override;
    bool mouseMove(int16_t x, int16_t y) override;
    // Without a control: the mouse entry's control is given the last pointer position.
    void takeMouseFocus(bool flag) override;
    void mouseUnfocus() override;
    void mouseDrag() override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    bool mouseDoubleDown(uint16_t button) override;
    bool mouseDoubleUp(uint16_t button) override;
    void timer(QKNameRef name, QKParameter *parameters) override;
    // The control (of this card, or a group of it holding the control) becomes the mouse
    // entry and follows the pointer.
    void takeMouseFocus(QKControl *control);
    // Gives the keyboard focus to the entry that holds the control; none for null.
    void focusControl(QKControl *control);
    // One control of a rubber band that moved from the old rectangle to the new one.
    void updateRubberBandSelection(QKControl *control, const QKRectangle &old_rect, const QKRectangle &new_rect);
    // Raised whenever an entry is freed, so that a walk that sent messages knows whether
    // the entry it holds may be gone.
    uint32_t getEntryGeneration() const { return m_entry_generation; }

    // -----------------------------------------------------------------------------------
    // Filters, counting and geometry.

    void setSize(uint16_t width, uint16_t height);
    void setMark(bool marked) { setFlag(marked, kQKCardFlagMarked); }
    bool getMark() const { return getFlag(kQKCardFlagMarked); }
    bool matchesFilter(uint32_t background_id, bool marked_only) const;
    QKCard *matchesName(uint32_t type, QKNameRef name);
    QKCard *matchesId(uint32_t type, uint32_t id, bool accept_alt_id);
    QKRectangle computeFormattedRect();
    // Counts the controls of the type in the scope up to and including the stop object;
    // true when the stop object was reached (the count is the total otherwise).
    bool countControls(uint32_t type, uint32_t scope, QKObject *stop, uint16_t &r_count, bool honour_hc);
    // The control at a 1-based position among those of the type in the scope, or null.
    QKControl *getNumberedControl(uint16_t number, uint32_t type, uint32_t scope);
    // First to tenth, last, middle (count / 2 + 1) or any control of the type in the scope.
    QKControl *getControlByOrdinal(uint32_t ordinal, uint32_t type, uint32_t scope);
    // By id (alt ids accepted): the stack's id cache when the control lies on this card,
    // else this card's entries (a hit is cached).
    QKControl *findControlById(uint32_t id, uint32_t type, uint32_t scope);
    // By name; a name that is a number is the control with that number.
    QKControl *getControlByName(QKNameRef name, uint32_t type, uint32_t scope);
    // A chunk's mode: an ordinal, by id (the text an integer) or by number or name.
    QKControl *getChild(uint32_t mode, QKStringRef text, uint32_t type, uint32_t scope);
    // The control at a position among all controls of the card, groups' children included.
    QKControl *findControlByNumberAnywhere(uint32_t number);

    // -----------------------------------------------------------------------------------
    // Properties (stacks/card_properties.cpp). The colour, pattern, pixel and text setters
    // redraw the whole stack view; the accessors take their records' value forms
    // (script/property_fetch.h) after the context.
#define QK_CARD_SLOT_SETTERS(Slot)                                                                   \
    bool set##Slot##PixelProperty(QKExecutionContext &ctx, uint32_t *pixel) override;               \
    bool set##Slot##ColorProperty(QKExecutionContext &ctx, void *color) override;                   \
    bool set##Slot##PatternProperty(QKExecutionContext &ctx, uint32_t *pattern) override;
    QK_CARD_SLOT_SETTERS(Fore)                                                           // 52-75
    QK_CARD_SLOT_SETTERS(Back)
    QK_CARD_SLOT_SETTERS(Hilite)
    QK_CARD_SLOT_SETTERS(Border)
    QK_CARD_SLOT_SETTERS(Top)
    QK_CARD_SLOT_SETTERS(Bottom)
    QK_CARD_SLOT_SETTERS(Shadow)
    QK_CARD_SLOT_SETTERS(Focus)
#undef QK_CARD_SLOT_SETTERS
    bool setTextHeightProperty(QKExecutionContext &ctx, uint32_t *height) override;      // 76
    bool setTextFontProperty(QKExecutionContext &ctx, QKStringRef font) override;        // 77
    bool setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size) override;          // 78
    bool setTextStyleProperty(QKExecutionContext &ctx, void *style) override;            // 79

    // The card's place among its stack's cards (1 the first), an "Interface.Layer" record;
    // setting moves it there (first up to 1, last beyond the last card).
    bool getNumber(QKExecutionContext &ctx, void *r_number);
    bool setNumber(QKExecutionContext &ctx, void *number);
    bool getCantDelete(QKExecutionContext &ctx, bool &r_value);
    bool setCantDelete(QKExecutionContext &ctx, bool value);
    bool getDontSearch(QKExecutionContext &ctx, bool &r_value);
    bool setDontSearch(QKExecutionContext &ctx, bool value);
    bool getMarkProperty(QKExecutionContext &ctx, bool &r_value);
    bool setMarkProperty(QKExecutionContext &ctx, bool value);
    // Always true; setting changes nothing.
    bool getShowPict(QKExecutionContext &ctx, bool &r_value);
    bool setShowPict(QKExecutionContext &ctx, bool value);
    bool getFormattedLeft(QKExecutionContext &ctx, int32_t &r_value);
    bool getFormattedTop(QKExecutionContext &ctx, int32_t &r_value);
    bool getFormattedHeight(QKExecutionContext &ctx, int32_t &r_value);
    bool getFormattedWidth(QKExecutionContext &ctx, int32_t &r_value);
    bool getFormattedRect(QKExecutionContext &ctx, QKRectangle &r_rect);
    // The lists: one line per qualifying control of the top-level entries, bottom first;
    // names are short names, ids "%d". "controlNames"/"controlIds" follow each group's line
    // with its own controls, depth-first.
    bool getBackgroundNames(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getBackgroundIds(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getSharedGroupNames(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getSharedGroupIds(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getGroupIds(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getGroupNames(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getControlIds(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getControlNames(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getChildControlIds(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    bool getChildControlNames(QKExecutionContext &ctx, uint32_t part, QKStringRef &r_list);
    // The long id of the current default button, else of the default button; empty when
    // the card has neither.
    bool getDefaultButtonProperty(QKExecutionContext &ctx, QKStringRef &r_id);

private:
    bool listControls(QKExecutionContext &ctx, uint32_t which, bool ids, QKStringRef &r_list);

public:
    // -----------------------------------------------------------------------------------
    // Card change messages: false when a send ends in error.

    bool openBackgrounds(bool pre, QKCard *previous);
    bool openGroups(bool pre);
    bool closeBackgrounds(QKCard *next);
    bool closeGroups();

    void installAccelerators();
    void removeAccelerators();

    // The find command's search of the card's fields.
    bool findText(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, bool from_find_field, bool continuing);
    // "card button %d" / "bkgnd button %d" of the hilited button of a family (one
    // reference), or the empty string.
    QKStringRef getSelectedButton(uint16_t family, bool background);

    // A new card made from this one: attached to the default stack after its current card,
    // or detached (owning copies of the controls).
    QKCard *clone(bool attach, bool with_controls);

    // The saved card data of a detached card (owned).
    QKCardData *getSavedCardData() const { return m_saved_data; }

    void draw(QKDrawingContext &ctx, const QKRectangle &dirty);
    uint32_t getSelectionLayer() const { return m_selection_layer; }
    void setSelectionLayer(uint32_t id) { m_selection_layer = id; }
    // Bit 0: "objectSelectionStarted" was sent for the rubber band in progress.
    uint8_t getSelectionBits() const { return m_selection_bits; }
    void setSelectionBits(uint8_t bits) { m_selection_bits = bits; }
    uint32_t getRubberBandLayer() const { return m_rubber_band_layer; }
    // The rubber band of a selection gesture (the gestures are the card's input handling).
    void setRubberBand(bool on, const QKRectangle &rect);
    const QKRectangle &getRubberBand() const { return m_rubber_band; }

    // Layers (stacks/card_layers.cpp). The marquee layer is the rubber band's.
    // The card's size changed: the newly exposed strips are dirtied (all of it with a border).
    void layerSizeChanged(uint16_t width, uint16_t height);
    void layerMarqueeChanged(const QKRectangle &old_rect, const QKRectangle &new_rect);
    // Hands this frame's layers to the stack's tile cache, front to back: the marquee, the
    // controls from the top-most down, the background.
    void renderLayers();
    uint32_t getBackgroundLayer() const { return m_background_layer; }
    static bool renderMarquee(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds);
    static bool renderBackground(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds);
    static bool renderMarqueeInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect);
    static bool renderBackgroundInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect);

private:
    QKObjectRef *newEntry(QKControl *control);
    void freeEntries();
    void forgetEntry(QKObjectRef *entry);
    void insertEntry(QKObjectRef *entry, QKObjectRef *below, bool at_head);
    void linkBelow(QKObjectRef *entry, QKObjectRef *anchor);
    // The layer bookkeeping of a control that joined or left the card's list.
    void layerControlAdded(QKObjectRef *entry);
    void layerControlRemoved(QKControl *control, QKObjectRef *below, QKObjectRef *above);
    QKRectangle visibleCardArea() const;
    void clearCacheWhenIdle();
    bool passesScope(QKControl *control, uint32_t type, uint32_t scope) const;
    QKControl *findInEntries(uint32_t id, uint32_t type, uint32_t scope);
    QKControl *adoptFound(QKControl *control);
    void adoptAsked(QKControl *control);
    uint32_t handleBackgrounds(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *sender,
                               uint32_t status);
    bool sendGroupMessages(bool backgrounds, bool opening, bool pre, QKCard *other);
    bool canBeDeleted();
    void detachFromStack(QKStack *stack);
    bool insertAfterCurrent(QKStack *stack);
    void takeCardData(QKCard *source);
    void saveCardData(QKCard *source, bool detach);
    void restoreCardData();
    void cloneControls(QKCard *source, bool attach);
    void placeEntryForLayer(QKControl *control, QKControl *found, uint32_t layer);
    void drawBackground(QKDrawingContext &ctx, const QKRectangle &dirty);
    void drawCardBorder(QKDrawingContext &ctx, const QKRectangle &dirty);

    QKObjectRef *m_objects = nullptr;
    QKObjectRef *m_key_focus = nullptr;
    QKObjectRef *m_previous_key_focus = nullptr;
    QKObjectRef *m_mouse_entry = nullptr;
    QKControl *m_current_default_button = nullptr;
    QKControl *m_default_button = nullptr;
    bool m_button_held = false;
    bool m_opening_controls = false;
    QKCardData *m_saved_data = nullptr;
    uint32_t m_selection_layer = 0;
    uint32_t m_rubber_band_layer = 0;
    uint32_t m_background_layer = 0;
    uint8_t m_selection_bits = 0;
    QKRectangle m_rubber_band = {0, 0, 0, 0};
    // Input (card_input.cpp).
    uint32_t m_entry_generation = 0;
    bool focusAccepted(QKControl *control);
    bool offerFocus(QKObjectRef *start, bool forward, bool from_edge, bool &r_answer);
    bool trackPointer(int16_t x, int16_t y);
    void dragRubberBand(int16_t x, int16_t y);
    bool clickEmptyCard(uint16_t button, uint32_t tool);
    bool makeControlFromTemplate(uint32_t kind, bool paint, uint16_t button);
    void refreshDefaultButtonLook();
    void sendPointerMessage(int16_t x, int16_t y);
};

// The scope of an unqualified control for a stack with hcAddressing: background for
// fields, card for the others (but "control" and "menu" keep none).
uint32_t QKCardHyperCardScope(QKStack *stack, uint32_t type, uint32_t scope);

// The card's class table (stacks/card_properties.cpp).
extern const QKPropertyTable kQKCardPropertyTable;

// A card's id changed: the per-card data that fields and buttons keep under the old id
// moves to the new one.
class QKCardIdChangeVisitor : public QKObjectVisitor {
public:
    QKCardIdChangeVisitor(uint32_t old_id, uint32_t new_id) : m_old_id(old_id), m_new_id(new_id) {}
    bool onField(QKObject *field) override;
    bool onButton(QKObject *button) override;

private:
    bool rekey(QKObject *control);
    uint32_t m_old_id;
    uint32_t m_new_id;
};
