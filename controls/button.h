// The button control: push button, check box, radio button and menu button in one class.
// The style bits of the flag word pick the look, the menu mode how a menu button shows its
// menu. A button keeps its hilite per card (or one shared hilite) in a ring of card-data
// records, takes part in radio families, arms and disarms under the pointer, reacts to the
// keyboard when focused and shows up to six icons.
//
// button.cpp holds the life cycle, states, input, activation, families, find and count;
// button_record.cpp the stack-file record; button_properties.cpp the property table and its
// accessors; button_drawing.cpp the drawing, widget state and shape; button_menus.cpp the
// menus (preparing, building, opening, tracking, picks, menu history, tabs).
//
// Record (tag 8), after the object record: [icon ids] [label] [u16 label width] [4 x i16
// margins unless all are 4] menu name [menu text] u8 family << 4 | menu mouse button,
// u8 menu mode (above 5 written one lower), [u16 menu history], [u16 menu lines],
// accelerator text, u16 accelerator key, u8 modifiers, u8 mnemonic, custom property sets,
// then card-hilite records (tag 9) while the next byte is 9.
#pragma once

#include "controls/menu_text.h"
#include "objects/control.h"
#include "text/model/card_data.h"

class QKField;
class QKFont;
class QKImage;
class QKStack;

// Style values of the flag word's low three bits.
constexpr uint32_t kQKButtonFlagStyle = 0x7;
enum : uint32_t {
    kQKButtonStylePlain = 0,
    kQKButtonStyleRoundRect = 1,
    kQKButtonStyleCheckBox = 3,
    kQKButtonStyleRadio = 4,
    kQKButtonStyleMenu = 5,
    kQKButtonStyleOval = 6,
    kQKButtonStyleRectangle = 7,
};

// Flag bits with a button meaning.
constexpr uint32_t kQKButtonFlagTextAlign = 0x600; // 0 left, 0x200 center, 0x400 right, 0x600 justify
constexpr uint32_t kQKButtonFlagAlignCenter = 0x200;
constexpr uint32_t kQKButtonFlagAlignRight = 0x400;
constexpr uint32_t kQKButtonFlagAutoArm = 0x4000;
constexpr uint32_t kQKButtonFlagAutoHilite = 0x8000;
constexpr uint32_t kQKButtonFlagSharedHilite = 0x10000;
constexpr uint32_t kQKButtonFlagShowIcon = 0x20000;
constexpr uint32_t kQKButtonFlagShowName = 0x40000;
constexpr uint32_t kQKButtonFlagDefault = 0x80000;
constexpr uint32_t kQKButtonFlagShowHilite = 0x100000;
constexpr uint32_t kQKButtonFlagHasLabel = 0x200000;
constexpr uint32_t kQKButtonFlagDefaultMargins = 0x400000; // all four margins are 4
constexpr uint32_t kQKButtonFlagHasMenuText = 0x800000;
constexpr uint32_t kQKButtonFlagHasLabelWidth = 0x1000000;
constexpr uint32_t kQKButtonFlagHasIcons = 0x2000000;
constexpr uint32_t kQKButtonFlagHasMenuLines = 0x4000000;
constexpr uint32_t kQKButtonFlagArmFill = 0x10000000;
constexpr uint32_t kQKButtonFlagArmBorder = 0x20000000;
constexpr uint32_t kQKButtonFlagHiliteFill = 0x40000000;
constexpr uint32_t kQKButtonFlagHiliteBorder = 0x80000000;
// What a new button adds to the control's flags: threeD, traversalOn, autoHilite,
// sharedHilite, showName, armBorder, hiliteFill, hiliteBorder.
constexpr uint32_t kQKButtonFlagsNew = 0xe005a200;
// The whole flag word of a menu made by script (kind 50): rectangle, opaque, threeD,
// visible, traversalOn, showName, showHilite, armBorder.
constexpr uint32_t kQKButtonFlagsMenu = 0x20142947;
// What the style property clears before it adds its bits: style, showBorder, opaque, shadow
// and text alignment.
constexpr uint32_t kQKButtonFlagsStyleCleared = 0x6e7;

// Run-time state bits with a button meaning.
constexpr uint32_t kQKButtonStateFocused = 0x10;
constexpr uint32_t kQKButtonStatePressed = 0x20;
constexpr uint32_t kQKButtonStateHilited = 0x40;
constexpr uint32_t kQKButtonStateArmed = 0x2000;
constexpr uint32_t kQKButtonStateMenuOpen = 0x4000;
constexpr uint32_t kQKButtonStateDefaultLook = 0x10000;
constexpr uint32_t kQKButtonStateRedirected = 0x20000;  // the press went to the entry field or list bar
constexpr uint32_t kQKButtonStateListScrollbar = 0x40000;
constexpr uint32_t kQKButtonStateSubmenuDelivered = 0x80000;
constexpr uint32_t kQKButtonStateMixed = 0x100000;
constexpr uint32_t kQKButtonStateStayOpen = 0x200000; // a pulldown kept open after the release
constexpr uint32_t kQKButtonStateVisited = 0x400000;

// Object kind 50: menu numbering (pulldown buttons only).
constexpr uint32_t kQKObjectTypeMenu = 50;

// Menu item kinds of the item-kind byte.
enum : uint8_t { kQKButtonItemNone = 0, kQKButtonItemMenuItem = 1, kQKButtonItemSeparator = 2 };

// Icon gravity (5 bits): 0 none ... 12 resizeAspectFill.
constexpr uint8_t kQKButtonGravityMask = 0x1f;
constexpr uint8_t kQKButtonGravityCount = 13;

// Slots of the icon record's six ids, in record order after the shown image.
enum : uint32_t {
    kQKButtonIconArmed = 0,
    kQKButtonIconDisabled = 1,
    kQKButtonIconHilite = 2,
    kQKButtonIconIcon = 3,
    kQKButtonIconVisited = 4,
    kQKButtonIconHover = 5,
    kQKButtonIconSlotCount = 6,
};
// The icon record: the image shown (one use of an image object, or none) and six ids.
struct QKButtonIcons {
    QKImage *shown;
    uint32_t ids[kQKButtonIconSlotCount];
};

// Defaults.
constexpr uint16_t kQKButtonDefaultMenuLines = 5;
constexpr uint16_t kQKButtonDefaultMargin = 4;
// The keyboard flash of a push button, in seconds.
constexpr double kQKButtonFlashSeconds = 0.2;
// The check box and radio glyph, in pixels.
constexpr int16_t kQKButtonGlyphSize = 13;

// Engine-wide button state: one button tracks the mouse at a time.
extern bool QKbuttonpressed;            // the mouse went down on a button and is still down
extern uint8_t QKbuttonmenudepth;       // number of menus open
class QKButton;
extern QKButton *QKbuttontracked;       // the button whose menu is being tracked
extern bool QKbuttonpicking;            // a pick is being taken from a menu stack
extern uint32_t QKbuttonmenuopentime;   // time stamp of the event that opened the last menu
extern int16_t QKbuttonmenuopenx, QKbuttonmenuopeny; // pointer at the last opening
extern uint16_t QKbuttontabpressed;     // 0xffff: none
extern uint16_t QKbuttontabhovered;     // 0xffff: none

// The pause of the keyboard flash: a wait of the given seconds that dispatches nothing. The
// engine's wait by default; tests put in a clock of their own.
extern void (*QKButtonFlashWait)(double seconds);

class QKButton : public QKControl {
public:
    // The control's defaults with kQKButtonFlagsNew, menu history 1, menu lines 5, menu mouse
    // button 1, no icons.
    QKButton();
    // On top of the control's copy: label, menu name, menu text, accelerator text, the six
    // icon ids (not the shown image), label width, menu history, menu lines, menu mouse
    // button, menu mode, family, accelerator key and modifiers, mnemonic, item kind, the
    // menu-uses-tags bit and a copy of every card-hilite record. No menu stack, no entry
    // field, no tabs, gravity 0, no hover.
    QKButton(const QKButton &source);
    // Closes until the open count is 0, frees icons and menu, removes the accelerator and
    // deletes the card-hilite records.
    ~QKButton() override;

    // ---- Object and control slots (button.cpp, button_record.cpp).
    void listHook(void *argument) override;
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const char *getTypeString() const override;
    const QKPropertyTable *getPropertyTable() const override;
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    void open() override;
    void close() override;
    void keyFocus() override;
    bool focusNext(bool flag) override;
    bool focusPrevious(bool flag) override;
    void keyUnfocus() override;
    bool keyDown(QKStringRef key_text, uint32_t key_code) override;
    bool keyUp(QKStringRef key_text, uint32_t key_code) override;
    bool mouseMove(int16_t x, int16_t y) override;
    void mouseUnfocus() override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    bool mouseDoubleDown(uint16_t button) override;
    bool mouseDoubleUp(uint16_t button) override;
    uint16_t getFocusBorderWidth() const override;
    void setRect(const QKRectangle &rect) override;
    bool imageChanged(QKImage *image, bool deleted) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;
    QKControl *findByNumber(uint32_t type, uint32_t &x_countdown) override;
    QKControl *findByName(uint32_t type, QKNameRef name) override;
    bool count(uint32_t type, QKObject *stop, uint32_t &x_counter) override;
    bool hitsRect(const QKRectangle &rect) override;
    void installAccelerators(QKCard *card) override;
    void removeAccelerators(QKCard *card) override;
    QKCardData *getCardData(uint32_t card_id, bool detach) override;
    void setCardData(QKCardData *list, uint32_t card_id) override;
    void purgeCardData(QKStack *stack) override;
    void resetCardData(uint32_t card_id) override;

    // ---- Hilite, families, activation (button.cpp).
    // The hilite on a card (0: the current card; the shared record with sharedHilite); the
    // record is made (false) when missing and moved to the front.
    bool getHilite(uint32_t card_id);
    // Value 0 false, 1 true, 2 mixed. True when the run-time state changed.
    bool setHilite(uint32_t card_id, uint8_t value);
    // setHilite, then the icon chosen again and a redraw when the state changed.
    void setHiliteAndRedraw(uint32_t card_id, uint8_t value);
    // The default-button look (state 0x10000) on or off; the border area redrawn on change.
    void setDefaultLook(bool on);
    uint16_t getFamily() const { return m_family; }
    // Unhilites every other button of the same card layer, parent and non-zero family.
    void unhiliteFamily();
    // The label (taken back from the entry field first) with has-label, else the name.
    QKStringRef getLabel();
    // Keyboard activation by key k: menu accelerator, hilite toggle or flash, "mouseUp".
    void activate(uint32_t key);
    // Chooses the shown icon from the state (nothing when closed or without icons).
    void chooseIcon();
    // Whether the style is the given one, and menu-mode helpers.
    uint32_t getStyle() const { return getFlags() & kQKButtonFlagStyle; }
    bool isMenuStyle() const { return getStyle() == kQKButtonStyleMenu; }
    bool isCheckOrRadio() const {
        return getStyle() == kQKButtonStyleCheckBox || getStyle() == kQKButtonStyleRadio;
    }
    bool isPulldown() const { return isMenuStyle() && m_menu_mode == kQKMenuModePulldown; }
    bool hasMenu() const { return m_menu_name != nullptr || (isMenuStyle() && !isMenuTextEmpty()); }
    bool isMenuTextEmpty() const;
    // Whether the last pointer position lies in the rectangle.
    bool pointerInside() const;

    // ---- Field access (everyone).
    QKStringRef getLabelText() const { return m_label; }       // borrowed, never null
    QKNameRef getMenuName() const { return m_menu_name; }      // null when none
    QKStringRef getMenuText() const { return m_menu_text; }    // borrowed, never null
    QKStringRef getAcceleratorText() const { return m_accel_text; }
    QKField *getEntryField() const { return m_entry_field; }
    QKStack *getMenuStack() const { return m_menu_stack; }
    QKButtonIcons *getIcons() const { return m_icons; }
    QKCardData *getCardHilites() const { return m_card_hilites; }
    uint16_t getMenuHistory() const { return m_menu_history; }
    uint16_t getMenuLines() const { return m_menu_lines; }
    uint16_t getAcceleratorKey() const { return m_accel_key; }
    uint8_t getAcceleratorModifiers() const { return m_accel_mods; }
    uint16_t getLabelWidth() const { return m_label_width; }
    uint8_t getMenuDepth() const { return m_menu_depth; }
    uint8_t getMenuMouseButton() const { return m_menu_button; }
    uint8_t getMenuMode() const { return m_menu_mode; }
    uint8_t getMnemonic() const { return m_mnemonic; }
    uint8_t getItemKind() const { return m_item_kind; }
    uint8_t getIconGravity() const { return m_gravity; }
    bool getMenuUsesTags() const { return m_menu_uses_tags; }
    bool isHovering() const { return m_hover != 0; }
    uint32_t getIconId(uint32_t slot) const { return m_icons != nullptr ? m_icons->ids[slot] : 0; }
    // Setters without side effects (the properties add the rules).
    void setLabelText(QKStringRef label);          // retained; has-label follows emptiness
    void setMenuNameRef(QKNameRef name);           // retained; null clears
    void setMenuTextRef(QKStringRef text);         // retained; has-menu-text follows emptiness
    void setAcceleratorTextRef(QKStringRef text);  // retained
    void setMenuHistoryValue(uint16_t n) { m_menu_history = n; }
    void setMenuLinesValue(uint16_t n) { m_menu_lines = n; }
    void setLabelWidthValue(uint16_t w) { m_label_width = w; }
    void setFamily(uint16_t family) { m_family = family; }
    void setMenuMouseButton(uint8_t button) { m_menu_button = button; }
    void setMenuModeValue(uint8_t mode) { m_menu_mode = mode; }
    void setAccelerator(uint16_t key, uint8_t modifiers);  // the registration renewed when open
    void setMnemonicValue(uint8_t mnemonic) { m_mnemonic = mnemonic; }
    void setItemKind(uint8_t kind) { m_item_kind = kind; }
    void setIconGravity(uint8_t gravity) { m_gravity = gravity & kQKButtonGravityMask; }
    void setMenuUsesTags(bool on) { m_menu_uses_tags = on; }
    void setHover(bool on) { m_hover = on ? 1 : 0; }
    void setMenuDepth(uint8_t depth) { m_menu_depth = depth; }
    void setMenuStack(QKStack *stack) { m_menu_stack = stack; }
    void setEntryField(QKField *field) { m_entry_field = field; }
    // Sets an icon id: the record made when missing, showIcon and has-icons set; the last id
    // cleared frees the record and clears both flags.
    void setIconId(uint32_t slot, uint32_t id);
    // The line array (tabs of an open tabbed button).
    uint32_t getTabCount() const { return m_tab_count; }
    QKStringRef getTab(uint32_t index) const { return index < m_tab_count ? m_tabs[index] : nullptr; }
    // Splits the menu text at line ends into the line array.
    bool splitTabs();
    void clearTabs();

    // ---- Properties (button_properties.cpp)
    // The inherited setters the button overrides (object slots).
    bool setNameProperty(QKExecutionContext &ctx, QKStringRef name) override;
    bool setTextHeightProperty(QKExecutionContext &ctx, uint32_t *height) override;
    bool setTextFontProperty(QKExecutionContext &ctx, QKStringRef font) override;
    bool setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size) override;
    bool setTextStyleProperty(QKExecutionContext &ctx, void *style) override;
    bool setShowBorderProperty(QKExecutionContext &ctx, bool value) override;
    bool setEnabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) override;
    bool setDisabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) override;
    bool setCantSelectProperty(QKExecutionContext &ctx, bool value) override;
    void setMargins(bool four, int16_t left, int16_t top, int16_t right, int16_t bottom) override;
    // The formatted size (0 when closed).
    int32_t formattedWidth();
    int32_t formattedHeight();
    // Mnemonic registration (stack table; open-stack list with menu text or a menu name).
    void registerMnemonic();
    void unregisterMnemonic();
    // The property accessors in table order, in the value forms of script/property_fetch.h;
    // false with the context's status set on failure.
    bool getStyleProperty(QKExecutionContext &ctx, int32_t &r_style);
    bool setStyleProperty(QKExecutionContext &ctx, int32_t style);
#define QK_BUTTON_BOOLEAN_ACCESSORS(Name)                           \
    bool get##Name##Property(QKExecutionContext &ctx, bool &r_value); \
    bool set##Name##Property(QKExecutionContext &ctx, bool value);
    QK_BUTTON_BOOLEAN_ACCESSORS(AutoArm)
    QK_BUTTON_BOOLEAN_ACCESSORS(AutoHilite)
    QK_BUTTON_BOOLEAN_ACCESSORS(ArmBorder)
    QK_BUTTON_BOOLEAN_ACCESSORS(ArmFill)
    QK_BUTTON_BOOLEAN_ACCESSORS(HiliteBorder)
    QK_BUTTON_BOOLEAN_ACCESSORS(HiliteFill)
    QK_BUTTON_BOOLEAN_ACCESSORS(ShowHilite)
    QK_BUTTON_BOOLEAN_ACCESSORS(Armed)
    QK_BUTTON_BOOLEAN_ACCESSORS(SharedHilite)
    QK_BUTTON_BOOLEAN_ACCESSORS(ShowIcon)
    QK_BUTTON_BOOLEAN_ACCESSORS(ShowName)
    QK_BUTTON_BOOLEAN_ACCESSORS(Visited)
    QK_BUTTON_BOOLEAN_ACCESSORS(Default)
#undef QK_BUTTON_BOOLEAN_ACCESSORS
    bool getLabelProperty(QKExecutionContext &ctx, QKStringRef &r_label);
    bool getEffectiveLabelProperty(QKExecutionContext &ctx, QKStringRef &r_label);
    bool setLabelProperty(QKExecutionContext &ctx, QKStringRef label);
    bool getUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef &r_bytes);
    bool getEffectiveUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef &r_bytes);
    bool setUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef bytes);
    bool getLabelWidthProperty(QKExecutionContext &ctx, uint32_t &r_width);
    bool setLabelWidthProperty(QKExecutionContext &ctx, uint32_t width);
    bool getFamilyProperty(QKExecutionContext &ctx, uint32_t &r_family);
    bool setFamilyProperty(QKExecutionContext &ctx, uint32_t family);
    bool getMenuHistoryProperty(QKExecutionContext &ctx, uint32_t &r_item);
    bool setMenuHistoryProperty(QKExecutionContext &ctx, uint32_t item);
    bool getMenuLinesProperty(QKExecutionContext &ctx, uint32_t *&r_lines);
    bool setMenuLinesProperty(QKExecutionContext &ctx, uint32_t *lines);
    bool getMenuMouseButtonProperty(QKExecutionContext &ctx, uint32_t &r_button);
    bool setMenuMouseButtonProperty(QKExecutionContext &ctx, uint32_t button);
    bool getMenuNameProperty(QKExecutionContext &ctx, QKNameRef &r_name);
    bool setMenuNameProperty(QKExecutionContext &ctx, QKNameRef name);
    bool getAcceleratorTextProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool setAcceleratorTextProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getUnicodeAcceleratorTextProperty(QKExecutionContext &ctx, QKDataRef &r_bytes);
    bool getAcceleratorKeyProperty(QKExecutionContext &ctx, QKStringRef &r_key);
    bool setAcceleratorKeyProperty(QKExecutionContext &ctx, QKStringRef key);
    bool getAcceleratorModifiersProperty(QKExecutionContext &ctx, uint32_t &r_mask);
    bool setAcceleratorModifiersProperty(QKExecutionContext &ctx, uint32_t mask);
    bool getMnemonicProperty(QKExecutionContext &ctx, uint32_t &r_mnemonic);
    bool setMnemonicProperty(QKExecutionContext &ctx, uint32_t mnemonic);
    bool getFormattedWidthProperty(QKExecutionContext &ctx, int32_t &r_width);
    bool getFormattedHeightProperty(QKExecutionContext &ctx, int32_t &r_height);
    bool getTextProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool setTextProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getUnicodeTextProperty(QKExecutionContext &ctx, QKDataRef &r_bytes);
    bool setUnicodeTextProperty(QKExecutionContext &ctx, QKDataRef bytes);
    bool getIconGravityProperty(QKExecutionContext &ctx, int32_t &r_gravity);
    bool setIconGravityProperty(QKExecutionContext &ctx, int32_t gravity);
    // The icon slots: "Interface.ButtonIcon" records (IconValue).
#define QK_BUTTON_ICON_ACCESSORS(Name)                                 \
    bool get##Name##Property(QKExecutionContext &ctx, void *r_icon); \
    bool set##Name##Property(QKExecutionContext &ctx, void *icon);
    QK_BUTTON_ICON_ACCESSORS(Icon)
    QK_BUTTON_ICON_ACCESSORS(ArmedIcon)
    QK_BUTTON_ICON_ACCESSORS(DisabledIcon)
    QK_BUTTON_ICON_ACCESSORS(HiliteIcon)
    QK_BUTTON_ICON_ACCESSORS(VisitedIcon)
    QK_BUTTON_ICON_ACCESSORS(HoverIcon)
#undef QK_BUTTON_ICON_ACCESSORS
    // "Interface.TriState" records on the card meant.
    bool getHiliteProperty(QKExecutionContext &ctx, uint32_t part, void *r_state);
    bool setHiliteProperty(QKExecutionContext &ctx, uint32_t part, void *state);
    bool getMenuModeProperty(QKExecutionContext &ctx, int32_t &r_mode);
    bool setMenuModeProperty(QKExecutionContext &ctx, int32_t mode);
    // "Interface.ButtonGravity", the 13 placements of the icon, and "Interface.ButtonIcon":
    // an image id (kind 0) or the name of an image (kind 1, one reference that the type's
    // free releases).
    static const QKExecEnumTypeInfo kGravityTypeInfo;
    static const QKExecCustomTypeInfo kIconTypeInfo;
    struct IconValue {
        uint32_t kind;
        uint32_t id;
        QKStringRef name;
    };
    static bool parseIconValue(QKExecutionContext &ctx, QKStringRef text, IconValue &r_icon);
    static bool formatIconValue(QKExecutionContext &ctx, const IconValue &icon, QKStringRef &r_text);
    static void freeIconValue(IconValue &x_icon);
    // The target of the line-range records (hilite, disabled and enabled of lines of the
    // menu text): the reference and the marked range of the text in UTF-16 units, end
    // exclusive; each line that starts in the range, or holds its start, is changed.
    // It begins as a QKObjectPartRef does (object, card), so that it reads as one.
    struct LineRangeRef {
        QKObject *object;
        uint32_t part_id;
        uint32_t start;
        uint32_t end;
    };
    // Marks the items of the lines: a hilite changes "!n" to "!c" and "!u" to "!r" (or back),
    // disabled puts "(" at the line's start (or takes it away). Then as the text property.
    bool setLinesMark(QKExecutionContext &ctx, uint32_t start, uint32_t end, bool hilite_mark, bool value);

    // ---- Drawing (button_drawing.cpp)
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;
    bool lockShape(QKObjectShape &r_shape) override;
    void unlockShape(QKObjectShape &x_shape) override;
    // The widget state handed to the theme.
    uint32_t getMouseState() override;
    // Whether entering or leaving changes the look (not a bare icon).
    bool needsHoverRedraw();

    // ---- Menus (button_menus.cpp)
    // True when a menu stack exists afterwards.
    bool prepareMenu();
    void openMenu(bool grab);
    void closeMenu(bool unfocus, bool disarm) override;
    void freeMenu(bool force);
    void setMenuHistory(uint16_t n);
    // True when the label changed.
    bool refreshMenu();
    QKStringRef getSelectedText();
    QKStringRef formatSelectedLine();
    QKStringRef formatSelectedCharChunk();
    // Tab under the last pointer position from left edge x0 (0xffff outside); the width of
    // all tabs.
    uint16_t tabUnderPoint(int16_t x0);
    int32_t tabbedWidth();
    // The menu paths of the input slots: true when the menu path took the event.
    bool menuMouseDown(uint16_t button, bool &r_handled);
    bool menuMouseMove(int16_t x, int16_t y, bool &r_handled);
    bool menuMouseUp(uint16_t button, bool &r_handled);
    bool menuKeyDown(QKStringRef key_text, uint32_t key_code, bool &r_handled);
    void deliverPick(QKStringRef pick);
    // The combo-box entry field: made from the template field; its label taken back.
    void createEntryField();
    void deleteEntryField();
    void takeLabelFromEntryField();

private:
    friend struct QKButtonRecord;

    // ---- State (button.cpp, button_record.cpp)
    // The record of a card id (0 shared), made when missing and moved to the front.
    QKCardData *findCardRecord(uint32_t card_id, bool create);
    uint32_t currentCardId() const;
    void readHiliteIntoState();
    bool releaseInside(uint16_t button);
    void redrawBorder();

    QKCardData *m_card_hilites = nullptr; // ring head
    QKButtonIcons *m_icons = nullptr;
    QKStringRef m_label = nullptr;        // one reference; never null after construction
    QKNameRef m_menu_name = nullptr;      // one reference; null when none
    QKStringRef m_menu_text = nullptr;    // one reference; never null after construction
    QKField *m_entry_field = nullptr;
    QKStack *m_menu_stack = nullptr;
    QKStringRef m_accel_text = nullptr;   // one reference; never null after construction
    QKStringRef *m_tabs = nullptr;        // the line array: one reference each
    uint32_t m_tab_count = 0;
    uint16_t m_menu_history = 1;
    uint16_t m_menu_lines = kQKButtonDefaultMenuLines;
    uint16_t m_accel_key = 0;
    uint16_t m_label_width = 0;
    uint16_t m_family = 0;
    uint8_t m_menu_depth = 0;
    uint8_t m_menu_button = 1;
    uint8_t m_menu_mode = kQKMenuModeNone;
    uint8_t m_accel_mods = 0;
    uint8_t m_mnemonic = 0;
    uint8_t m_item_kind = kQKButtonItemNone;
    uint8_t m_gravity : 5 = 0;
    bool m_menu_uses_tags : 1 = false;
    uint8_t m_hover = 0;
    bool m_accel_installed = false;

public:
    // ---- Properties state (button_properties.cpp)
private:
    // The end of a setter that changes what the menu shows: the shown icon chosen again, the
    // menu built again, the owning group told (menu bar rebuilt) and a redraw.
    void rebuildMenu();
    // Tells the owning group that a button changed its menu (state 0x2000) and rebuilds the
    // display's menu bar when that group is the one in use.
    void noteMenuChanged();
    // The icon rule for one slot.
    bool setIconSlot(QKExecutionContext &ctx, uint32_t slot, const void *icon);

    // ---- Drawing state (button_drawing.cpp)
    friend struct QKButtonPainter;
    // The theme state for a widget kind (a push button adds its hilite as pressed and the
    // default look).
    uint32_t widgetState(uint32_t kind);
    // An icon and nothing else: no name, shadow, fill or border, no lowered border, focus
    // border, entry field, hilite icon on autoHilite or hover icon.
    bool isBareIcon();
private:
    // ---- Menus state (button_menus.cpp)
};

// The object as a button; null for any other object (an object of another class that only
// answers the button's type code included).
inline QKButton *QKButtonFrom(QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeButton ? dynamic_cast<QKButton *>(object) : nullptr;
}

// The four built-in icons of the Macintosh look.
void QKButtonCreateBuiltinIcons();

// The engine's template button is made with the other templates at engine open (exec's
// template table); a menu made by script is a clone of it whose flag word becomes
// kQKButtonFlagsMenu.

// The table: 45 records, parent the control table.
extern const QKPropertyTable kQKButtonPropertyTable;

