// The stack: the document window of the engine. An object that owns a ring of cards, the
// controls those cards show (cards refer to them by id), its substacks, its window while it
// has one, its view state and its control-id cache. A main stack sits in the dispatcher's
// list; a substack in its main stack's substack ring.
//
// The id field is the stack's id counter: the last object id handed out in the stack.
//
// The stack property table and the setters it overrides are stacks/stack_properties.cpp. Card
// navigation is in stacks/stack_navigation.cpp, window modes, opening and closing in
// stacks/stack_modes.cpp, the view in stacks/stack_view.cpp, drawing and coordinates in
// stacks/stack_drawing.cpp, events, cursors and menu scrolling in stacks/stack_events.cpp,
// menu stacks in stacks/stack_menus.cpp. The native window is made through the
// stack-window provider (stacks/stack_window_provider.h) in stacks/stack_window.cpp.
#pragma once

#include "graphics/gfx/geometry.h"
#include "graphics/gfx/path.h"
#include "objects/control.h"
#include "script/execution_globals.h"
#include "objects/object.h"
#include "stacks/card.h"
#include "stacks/control_id_cache.h"

class QKObjectHandle;
class QKGroup;
class QKChunk; // the find field: resolved through QKobjectreferences
class QKExpression;

// Stored flags of a stack (the object base's own bits keep theirs).
constexpr uint32_t kQKStackFlagStyleMask = 0x7;
constexpr uint32_t kQKStackFlagLinkAttributes = 1u << 5;
constexpr uint32_t kQKStackFlagOldFormat = 1u << 6;
constexpr uint32_t kQKStackFlagCantDelete = 1u << 14;
constexpr uint32_t kQKStackFlagAlwaysBuffer = 1u << 15;
constexpr uint32_t kQKStackFlagCantAbort = 1u << 16;
constexpr uint32_t kQKStackFlagMenubar = 1u << 17;
constexpr uint32_t kQKStackFlagCantModify = 1u << 18;
constexpr uint32_t kQKStackFlagDynamicPaths = 1u << 19;
constexpr uint32_t kQKStackFlagWindowManagerPlace = 1u << 20;
constexpr uint32_t kQKStackFlagDecorations = 1u << 21;
constexpr uint32_t kQKStackFlagHCAddressing = 1u << 22;
constexpr uint32_t kQKStackFlagHCStack = 1u << 23;
constexpr uint32_t kQKStackFlagResizable = 1u << 24;
constexpr uint32_t kQKStackFlagTitle = 1u << 25;
constexpr uint32_t kQKStackFlagStartUpIconic = 1u << 26;
constexpr uint32_t kQKStackFlagFormatForPrinting = 1u << 27;
constexpr uint32_t kQKStackFlagDestroyWindow = 1u << 28;
constexpr uint32_t kQKStackFlagDestroyStack = 1u << 29;
constexpr uint32_t kQKStackFlagStackFiles = 1u << 31;
// Bits 6, 11 (visible), 21 and 24.
constexpr uint32_t kQKStackFlagsDefault = 0x01200840;

// Run-time state bits of a stack.
constexpr uint32_t kQKStackStateKeyFocus = 0x10;
constexpr uint32_t kQKStackStateRectChanged = 0x2000;
constexpr uint32_t kQKStackStateDeferWindow = 0x4000;
constexpr uint32_t kQKStackStateOpening = 0x8000;
constexpr uint32_t kQKStackStateResume = 0x10000;
constexpr uint32_t kQKStackStateMarkedFilter = 0x20000;
constexpr uint32_t kQKStackStateIconic = 0x40000;
constexpr uint32_t kQKStackStateClosing = 0x400000;
constexpr uint32_t kQKStackStateReopen = 0x800000;
constexpr uint32_t kQKStackStateBeingDestroyed = 0x1000000;
constexpr uint32_t kQKStackStateMovedByEngine = 0x2000000;
constexpr uint32_t kQKStackStateTitleChanged = 0x4000000;
constexpr uint32_t kQKStackStateEditMenus = 0x8000000;
constexpr uint32_t kQKStackStateCharset = 0x10000000;

// The second flag word.
constexpr uint32_t kQKStackFlag2IgnoreMouseEvents = 0x20000;
constexpr uint32_t kQKStackFlag2Restack = 0x100000;
constexpr uint32_t kQKStackFlag2ModifiedMark = 0x200000;
constexpr uint32_t kQKStackFlag2ResourcesHeld = 0x400000;
constexpr uint32_t kQKStackFlag2Behaviors = 0x800000;
constexpr uint32_t kQKStackFlag2Fullscreen = 0x1000000;
constexpr uint32_t kQKStackFlag2StartingUp = 0x4000000;

// menuFlags bit 1: the script was set from text (a script-only stack).
constexpr uint8_t kQKStackMenuFlagScriptText = 0x2;
constexpr uint32_t kQKStackFirstId = 1001;
// Error 347: the object cannot be deleted.
constexpr uint16_t kQKErrorCantDelete = 347;
// Copies made by "create stack" and the clone command move right and down by this much from
// the default stack's centre.
constexpr int16_t kQKStackNewOffset = 32;

// The tile cache (graphics/tile_cache.h) composites the window's drawing when the stack has
// one; the update region is an engine region (graphics/region.h).
class QKTileCache;
struct QKGfxImage;
struct QKGfxContext;
typedef QKGfxContext *QKGfxContextRef;
// The integer rectangle bounding a rectangle mapped through the transform (floor of the
// origin, ceiling of the far edges).
QKRectangle QKStackTransformBounds(const QKGfxAffineTransform &transform, QKRectangle rect);
class QKStack;
// A device rectangle back in card coordinates (sprite: relative to the sprite's origin).
QKRectangle QKStackDeviceToCardRect(QKStack *stack, const QKRectangle &device_rect, bool sprite);

// Fullscreen presentation modes; 0 is "not fullscreen" in QKStackFullscreenTransform.
constexpr int32_t kQKStackFullscreenNone = 0;
constexpr int32_t kQKStackFullscreenResize = 1;    // ""
constexpr int32_t kQKStackFullscreenExactFit = 2;  // "exactFit"
constexpr int32_t kQKStackFullscreenLetterbox = 3; // "letterbox"
constexpr int32_t kQKStackFullscreenNoBorder = 4;  // "noBorder"
constexpr int32_t kQKStackFullscreenNoScale = 5;   // "noScale"
constexpr int32_t kQKStackFullscreenShowAll = 6;   // "showAll"
// The mode's name, or null for a code without one.
const char *QKStackFullscreenModeToString(int32_t code);
// The code of a name, compared caselessly; false when none matches.
bool QKStackFullscreenModeFromString(QKStringRef text, int32_t &r_code);
// Maps the stack rectangle (view units) onto the monitor rectangle for the mode. A stack
// with no width or height keeps the identity.
QKGfxAffineTransform QKStackFullscreenTransform(int32_t mode, const QKRectangle &stack, const QKRectangle &monitor);
// Floats to 16-bit coordinates and sizes: truncated toward zero, clamped to the range.
int16_t QKStackFloatToCoordinate(float value);
uint16_t QKStackFloatToSize(float value);

// The view state: how the stack's area maps onto its window (stacks/stack_view.cpp). A
// copy takes everything but the tile cache, its background layer, the update region and the
// effect snapshot, which start empty; the view frees those it owns.
struct QKStackView {
    bool fullscreen = false;
    int32_t fullscreen_mode = 1;
    QKRectangle requested_rect = {0, 0, 0, 0}; // stack coordinates
    QKRectangle stack_rect = {0, 0, 0, 0};
    QKRectangle view_rect = {0, 0, 0, 0}; // the window's content area on the screen
    QKRectangle visible_rect = {0, 0, 0, 0};
    bool redraw_pending = false;
    bool window_change_pending = false;
    QKGfxAffineTransform transform = {1, 0, 0, 1, 0, 0}; // stack to view coordinates
    QKTileCache *tile_cache = nullptr;
    uint32_t background_layer_id = 0;
    QKSelectionSprite selection = {0, 0}; // the current card's handles in the tile cache
    QKGfxRegionRef update_region = nullptr; // view coordinates; null when empty
    float scale_factor = 1.0f; // "scalefactor"
    float device_scale = 1.0f; // pixels per logical unit of the window's screen
    // The picture a visual effect starts from (owned).
    QKGfxImage *effect_snapshot = nullptr;

    QKStackView() = default;
    QKStackView(const QKStackView &source) { *this = source; }
    QKStackView &operator=(const QKStackView &source);
    ~QKStackView();
    // Frees what the view owns.
    void release();
    // The plain fields only: what the view owns stays as it is.
    void copyPlainState(const QKStackView &source);
};

struct QKStackWindowShape;
struct QKStackMinMaxInfo;
struct QKStackPaintBuffer;
class QKStackSurface;
// Draws a region of the stack window into a surface in place of the stack's own rendering
// (one redraw); false when it drew nothing.
typedef bool (*QKStackCompositor)(void *data, QKStackSurface &surface, QKGfxRegion *region);
// A callback attached to a stack's window: called with kQKStackWindowOpened when the window
// is made and kQKStackWindowClosed when it is destroyed.
constexpr uint32_t kQKStackWindowOpened = 1;
constexpr uint32_t kQKStackWindowClosed = 2;
typedef void (*QKStackWindowHook)(QKStack *stack, uint32_t event, void *data);
struct QKStackWindowHookEntry {
    QKStackWindowHook hook;
    void *data;
};

// One entry of the menu mnemonic table: the lower-cased key and its control.
struct QKStackMnemonic {
    uint32_t key_code;
    QKObject *control;
};

// One line of the "stackFiles" property.
struct QKStackFileEntry {
    QKStringRef stack_name;
    QKStringRef file_path;
};

// The link attributes of a stack record; a colour name may be missing.
struct QKStackLinkAttributes {
    QKColor color;
    QKStringRef color_name;
    QKColor hilite_color;
    QKStringRef hilite_color_name;
    QKColor visited_color;
    QKStringRef visited_color_name;
    uint8_t underline_links;
};

// The stack table's value types (stacks/stack_properties.cpp).
//
// "Interface.Decoration": whether the stack has its own decorations, and the word. Bits: 1
// title, 2 menu, 4 minimize, 8 maximize, 16 close, 32 shaped window, 64 metal, 128 no
// shadow, 256 system window, 512 live resizing, 1024 force taskbar; bit 15 marks a word
// given as a number, which reads back as that number.
struct QKInterfaceDecoration {
    uint8_t has;
    uint16_t word;
};
static_assert(sizeof(QKInterfaceDecoration) == 4, "the record size of the type");
// (The bits the window style reads are named in stacks/stack_window_provider.h.)
constexpr uint16_t kQKDecorationShape = 32;
constexpr uint16_t kQKDecorationLiveResizing = 512;
constexpr uint16_t kQKDecorationNumeric = 0x8000;
// What a stack without its own decorations behaves as when one decoration is set.
constexpr uint16_t kQKDecorationsDefault = 31;
extern const QKExecCustomTypeInfo kQKInterfaceDecorationTypeInfo;
// "default" (caselessly) is {0}; a whole number below 65536 is that number with bit 15; else
// comma-separated words (white space before each skipped); any other word raises 556.
bool QKInterfaceDecorationParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceDecoration &r_decoration);
bool QKInterfaceDecorationFormat(QKExecutionContext &ctx, const QKInterfaceDecoration &decoration, QKStringRef &r_text);
extern const QKExecEnumTypeInfo kQKInterfaceCharsetTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfaceStackFullscreenModeTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfaceCompositorTypeTypeInfo;
extern const QKPropertyTable kQKStackPropertyTable;

// Execution errors of the stack table.
constexpr uint16_t kQKExecErrorStackEmptyCompositorValue = 354;
constexpr uint16_t kQKExecErrorStackDecoration = 556;
constexpr uint16_t kQKExecErrorStackIdBelowCounter = 557;
constexpr uint16_t kQKExecErrorStackNoSubstack = 559;
constexpr uint16_t kQKExecErrorStackMainStackFixed = 560;
constexpr uint16_t kQKExecErrorStackNoMainStack = 565;
constexpr uint16_t kQKExecErrorStackNotMainStack = 566;
constexpr uint16_t kQKExecErrorStackTileSize = 744;
constexpr uint16_t kQKExecErrorStackCompositorType = 746;
constexpr uint16_t kQKExecErrorStackScaleFactor = 802;

class QKExternalHandlerList;

class QKStack : public QKObject {
public:
    QKStack();
    // The clone: see QKStack::createCopy.
    QKStack(const QKStack &source);

    // The object operations the stack overrides, in table order. The others keep the
    // object's own.
    ~QKStack() override;                                                                 // 0
    uint32_t getType() const override;                                                   // 2
    const char *getTypeString() const override;                                          // 3
    // The stack table (stacks/stack_properties.cpp); its parent is the object table.
    const QKPropertyTable *getPropertyTable() const override;                            // 4
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;     // 6
    // The stack record and substacks in stacks/stack_record.cpp. Its load reads the record
    // that follows a stack tag, which loadByTag answers too.
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;    // 7
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;     // 8
    uint32_t load(QKFileHandle *stream, uint32_t version) override;                      // 9
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override; // 10
    // Open in the default mode (QKStack::openInMode), and close with the close messages.
    void open() override;                                                                // 11
    void close() override;                                                               // 12
    bool deleteObject() override;                                                        // 32
    // The rectangle, and the window and the current card with it.
    void setRect(const QKRectangle &rect) override;                                      // 29
    void paste() override;                                                               // 33
    QKStack *getStack() override;                                                        // 36
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override; // 37
    void recompute() override;                                                           // 39
    bool lockShape(QKObjectShape &r_shape) override;                                     // 40
    void unlockShape(QKObjectShape &x_shape) override;                                   // 41
    QKRectangle getEffectiveRect(bool effective) override;                               // 43
    // The control list (below): the slot's signature is the list operation's.
    void removeControl(QKControl *control) override;                                     // 45

    // The stack's own virtual operations, after the 99. Draw (stacks/stack_drawing.cpp)
    // draws the current card within the dirty rectangle (card coordinates).
    virtual void draw(QKDrawingContext &context, const QKRectangle &dirty);
    // Whether the stack's objects may be copied, cut and changed.
    virtual bool isAccessible();
    // Before and after an object's script compiles; both do nothing.
    virtual void beginCompile(QKObject *object);
    virtual void endCompile(QKObject *object);
    // Reads the stack record that follows a stack tag.
    virtual uint32_t loadByTag(QKFileHandle *stream, uint32_t version);
    virtual uint32_t loadSubstacks(QKFileHandle *stream, uint32_t version);

    // Raises the id counter and answers its new value (1002 first).
    uint32_t newId();
    uint32_t nextId() { return newId(); }
    // A new main stack copied from this one, centred on the default stack and sent
    // "newStack"; null when out of memory.
    QKStack *createCopy();
    // A closed main stack keeps the resources its substacks share: one open without the
    // count.
    void holdResources(bool force);
    void releaseResources(bool force);

    // Plain readers.
    bool isIconic() const { return getStateBits(kQKStackStateIconic); }
    uint32_t getStyle() const { return getFlags() & kQKStackFlagStyleMask; }
    bool getHCAddressing() const { return getFlag(kQKStackFlagHCAddressing); }
    void setHCAddressing(bool on) { setFlag(on, kQKStackFlagHCAddressing); }
    bool isHCStack() const { return getFlag(kQKStackFlagHCStack); }
    bool getCantModify() const { return getFlag(kQKStackFlagCantModify); }
    bool hasEditGroup() const { return m_edited_group != nullptr; }
    bool hasWindowHandle() const { return m_window != nullptr; }
    int32_t getScroll() const { return m_vscroll; }
    void setScroll(int32_t scroll) { m_vscroll = scroll; }
    // 0 closed, 12 iconic, else the mode it is open in.
    uint32_t getMode() const;
    void setOpenMode(int32_t mode) { m_mode = mode; }
    // The scroll the current card needs: always 0 here.
    int32_t computeScroll() const { return 0; }
    uint32_t getFlags2() const { return m_flags2; }
    void setFlags2(bool on, uint32_t bits) { m_flags2 = on ? m_flags2 | bits : m_flags2 & ~bits; }
    // The window record, whether or not the stack is open or iconic.
    QKWindowRef getWindow() const { return m_window; }

    // Borrowed; empty when unset.
    QKStringRef getTitle() const { return m_title; }
    void setTitle(QKStringRef title);
    QKStringRef getFileName() const { return m_file_name; }
    void setFileName(QKStringRef path);
    QKStringRef getExternals() const { return m_externals; }
    void setExternals(QKStringRef externals);
    QKNameRef getMenubar() const { return m_menubar; }
    void setMenubar(QKNameRef name);

    // The stack itself when the type is 41 and the text designates its name or its whole
    // file name; else null.
    QKStack *matchesName(uint32_t type, QKNameRef name);

    // Substacks; the callbacks answer whether the walk goes on.
    QKStack *getSubstacks() const { return m_substacks; }
    void addSubstack(QKStack *stack);
    bool forEachSubstack(bool (*callback)(QKStack *stack, void *data), void *data);
    bool forEachOwnedStack(bool (*callback)(QKStack *stack, void *data), void *data);
    QKStack *getOwner();
    void setOwner(QKStack *owner);

    // Cards: the stack owns them; the first added becomes the current card.
    QKCard *getCards() const { return m_cards; }
    // Appends a card as the stack's last (readers and copies); the first becomes current.
    void addCard(QKCard *card);
    // A new card: after the current card and gone to, then sent "newCard".
    void insertCard(QKCard *card);
    // The card leaves the stack; when it was current the stack goes to the next card, or to
    // a fresh card from the card template when it was the only one.
    void removeCard(QKCard *card);
    // Card navigation (stacks/stack_navigation.cpp). True when the change is done or was
    // overtaken (a handler went elsewhere or closed the stack); false when a handler's error
    // stopped it while the stack is still open on the card expected.
    bool setCard(QKCard *card, bool add_to_recent, bool set_dynamic_path);
    // Shows the next count cards that pass the filter (marked ones when the marked filter is
    // on); an interrupt stops with error 488.
    void stepCards(int16_t count);
    void mouseEnter();
    QKCard *getCurrentCard() const { return m_current_card; }
    void setCurrentCard(QKCard *card) { m_current_card = card; }
    QKCard *lookupCardById(uint32_t card_id);
    // Resolves a card reference of a chunk part kind (stacks/stack_lookup.cpp); a stack
    // without cards first gets one.
    QKCard *getChild(uint32_t kind, QKStringRef text, uint32_t type);

    // The stack's control list: every control and group of the stack, owned. The caller
    // gives the id. Removing takes the control out of the id cache too.
    QKControl *getControls() const { return m_controls; }
    void appendControl(QKControl *control);
    // A control by type (48 any) and id: the id cache, then the control list (a group
    // looks into its children when into_groups is set), whose hit is cached. An object, as
    // the cache holds cards too.
    QKObject *getControlById(uint32_t type, uint32_t id, bool into_groups);
    QKObject *getControlByName(uint32_t type, QKNameRef name);

    // Clips: the stack owns them; appending gives the clip the next id.
    QKObject *getAudioClips() const { return m_audio_clips; }
    QKObject *getVideoClips() const { return m_video_clips; }
    void appendAudioClip(QKObject *clip);
    void appendVideoClip(QKObject *clip);

    // The control-id cache.
    void cacheControl(QKObject *control);
    QKObject *findCachedControl(uint32_t id) const;
    int32_t uncacheControlId(QKObject *control);
    void destroyIdCache();
    const QKControlIdCache *getIdCache() const { return m_id_cache; }
    // Caches the object; false when it stays uncached.
    bool cacheControlId(QKObject *object);

    // The menu mnemonics: {lower-cased key, control} in the order added.
    bool addMnemonic(QKObject *control, uint32_t key_code);
    void removeMnemonic(QKObject *control);
    QKObject *findMnemonic(uint32_t key_code);
    uint16_t getMnemonicCount() const { return m_mnemonic_count; }
    // Buttons that use this stack as their menu (borrowed); each hears of the stack's end
    // through its list hook.
    bool addMenuButton(QKObject *button);
    void removeMenuButton(QKObject *button);
    uint16_t getMenuButtonCount() const { return m_menu_button_count; }
    // "stackFiles": lines of "name,path". Setting parses the text; lines without a path
    // make no entry. Flag bit 31 says whether any entry exists.
    bool getStackFiles(QKStringRef &r_text) const;
    bool setStackFiles(QKStringRef text);
    uint16_t getStackFileCount() const { return m_stack_file_count; }
    // The entry's path for a stack name (relative paths from the stack's folder); empty
    // without an entry.
    bool findStackFile(QKNameRef name, QKStringRef &r_path) const;
    // Borrowed; null when the stack has none. Setting copies the record.
    const QKStackLinkAttributes *getLinkAttributes() const { return m_link_attributes; }
    bool setLinkAttributes(const QKStackLinkAttributes *attributes);

    // This stack's findStackByName, then the dispatcher's (every main stack's family, then
    // stack files by name).
    QKStack *findStackByNameOrFile(QKNameRef name);
    uint32_t loadRecord(QKFileHandle *stream, uint32_t version);
    // The stack record's fields after the object record, then the children and substacks.
    uint32_t saveRecord(QKFileHandle *stream, uint32_t part);
    // Flag bit 30 on every group of the control list placed on a number of cards other
    // than one.
    void markSharedGroups();
    bool resolveBehaviors();
    // Compiles the text as the stack's script and marks the stack script-only; false when
    // the script is not accepted.
    bool setScriptText(QKStringRef text);
    bool isScriptOnly() const { return (menuFlags & kQKStackMenuFlagScriptText) != 0; }
    // The text as the script of a plain script file's stack; false (reported on standard
    // error) when it does not compile or has no handlers.
    bool loadStandaloneScript(QKStringRef text);
    void realizeAttributes(bool force);
    // This stack or a substack by name (by number when the name is one).
    QKStack *findStackByName(QKNameRef name);
    QKStack *findStackByWindow(QKWindowRef window);
    QKStack *findStackByAltId(uint16_t alt_id);
    void checkDestroy();

    // Window modes (stacks/stack_modes.cpp). Mode 16 is the stack's default mode; false only
    // when a pre-open or open message failed while the current card stayed.
    bool openInMode(const QKRectangle &reference, int32_t mode, QKObject *parent, int32_t edge);
    void updateCardSize(uint16_t old_width, uint16_t old_height);
    void readWindowGeometry(bool send_move);
    void setIconicState(bool iconic);
    void iconify();
    void uniconify();
    void updateWindowTitle();
    void invalidateTitle();
    QKStringRef getShownTitle() const { return m_shown_title; }
    void applyPendingChanges();
    // Plays the queued visual effects over a card rectangle (stacks/stack_effects.cpp).
    void effectRect(const QKRectangle &rect, bool &r_cancelled);
    bool isPlayingEffect() const { return m_playing_effect; }
    // The window while the stack is open and not iconic; the owner stack's the same way.
    QKWindowRef getOpenWindow();
    QKWindowRef getOwnerWindow();
    QKObject *findObjectById(uint32_t type, uint32_t id);
    QKObject *findObjectByName(uint32_t type, QKNameRef name);

    // Object lookup and counting (stacks/stack_lookup.cpp).
    QKCard *getCardById(uint32_t id);
    QKCard *getCardByIdUncached(uint32_t id);
    QKObject *findControlByName(uint32_t type, QKNameRef name);
    void removeAudioClip(QKObject *clip);
    void removeVideoClip(QKObject *clip);
    QKObject *findClipById(uint32_t type, uint32_t id);
    bool findClipByNameOrNumber(uint32_t type, QKNameRef name, QKObject *&r_clip);
    QKStack *getMainStack();
    QKStack *findStackByAltIdAll(uint16_t key);
    QKStack *findStackByNameString(QKValueRef value);
    QKStack *findStackInStackFiles(QKNameRef name);
    void raise();
    QKGroup *getBackgroundChild(uint32_t kind, QKStringRef text, uint32_t type);
    QKGroup *getBackground(uint32_t kind);
    QKCard *findCardById(uint32_t id);
    QKCard *findCardByNameOrNumber(QKStringRef text);
    QKGroup *findBackgroundById(uint32_t id);
    QKGroup *findBackgroundByName(QKStringRef text);
    QKObject *getClip(uint32_t kind, QKStringRef text, uint32_t type);
    // Always true; counts are 16-bit.
    bool countObjects(uint32_t type, uint32_t addressing, QKObject *stop, uint16_t &r_count);
    void setMarkedFilter() { setState(true, kQKStackStateMarkedFilter); }
    void clearMarkedFilter() { setState(false, kQKStackStateMarkedFilter); }
    void setBackgroundFilter(QKObject *group) { backgroundFilter = group != nullptr ? group->getId() : 0; }
    void clearBackgroundFilter() { backgroundFilter = 0; }
    bool cardContainsControl(uint32_t card_id, QKControl *control);

    // ---- Stack services (stacks/stack_services.cpp).
    // Background editing: the group's children become the controls of a lone editing card
    // (with the current card's id) while the real cards and controls are held aside; only
    // one group at a time, and nothing while the stack is closed. Stopping puts the
    // controls back into the group in the editing card's layer order.
    void startEditingGroup(QKGroup *group);
    void stopEditingGroup();
    QKGroup *getEditedGroup() const;
    // The destructor's form of stopping: the rings go back without messages or redraws.
    void dropEditedGroup();
    // The group's children take its place on the current card and in the control list; a
    // child whose id another control of its type has gets a new one (reported on standard
    // error). The empty group goes to the engine's emptied groups.
    void ungroup(QKGroup *group);
    // Position 1 or less (or an empty ring) first; past the end last.
    void moveCardToPosition(QKCard *card, uint32_t position);
    // The real cards and controls: those held aside while a background is edited.
    QKCard *getCardRing() const { return walkRing(); }
    QKControl *getControlRing() const { return controlRing(); }
    // Paths: relative to the folder of the stack's file (or its main stack's); the file
    // form answers the path unchanged unless a file exists there; from the current folder.
    bool resolveRelativePath(QKStringRef path, QKStringRef &r_resolved);
    bool resolveFilePath(QKStringRef path, QKStringRef &r_resolved);
    bool absolutePathFromCurrentFolder(QKStringRef path, QKStringRef &r_path);
    // Printer metrics when formatted for printing, or fullscreen in a scaling mode other than
    // the default one and "noScale".
    bool usesPrinterFonts() const;
    bool recomputeFonts(QKFont *parent_font) override;                                   // 42
    void refreshFonts();
    // The keyboard focus to a control of the current card (none: the card itself).
    void focusControl(QKControl *control);
    // "saveStackRequest" to the current card; unhandled or passed, the main stack is saved.
    void saveRequest(QKStringRef file_name);
    // Every control (and every substack's) drops the data of cards that are gone.
    void purgeCardData();
    // True when the second flag word changed.
    bool setFlags2Bits(bool set, uint32_t mask);
    void setIdleCallback(void (*callback)(QKStack *stack));
    void callIdleCallback();
    // After the platform made the window: the stack's externals, where secure mode allows.
    void windowCreated();
    void unloadExternals();
    QKExternalHandlerList *getExternalHandlers() const { return m_external_handlers; }
    // The stack's listeners: callback(context, stack, event, data) for each event the stack
    // reports (3: the tool changed). No plug-in table registers one; C++ callers do. A
    // callback that answers false is taken off.
    using Listener = bool (*)(void *context, QKStack *stack, uint32_t event, void *data);
    static constexpr uint32_t kQKStackEventToolChanged = 3;
    bool addListener(Listener callback, void *context);
    void removeListener(Listener callback, void *context);
    void notifyListeners(uint32_t event, void *data);
    // Forwarded to the current card.
    void installAccelerators();
    void removeAccelerators();
    // ---- End of stack services.
    // ---- Card sorting, finding and marking (stacks/stack_find.cpp). Each walk makes every
    // card current in turn without messages, so that expressions evaluated for a card refer
    // to it; errors inside keys, field expressions and conditions are suppressed. Handlers
    // those expressions run may delete cards or close or delete the stack: the walks hold
    // cards by weak handle and stop when the stack goes away.
    // False without a key expression, or when the stack closed or went away during the
    // walk; the status is left normal.
    bool sortCards(QKExecutionContext &ctx, uint32_t direction, uint32_t type, QKExpression *key, bool marked_only);
    // Sets the result to "not found" or empties it. The field, when given, is the only one
    // searched on each card.
    void find(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field);
    // Without a condition every card takes the mark; with one, the cards where it holds.
    void markCardsWhere(QKExecutionContext &ctx, QKExpression *condition, bool mark);
    // The strings searched for (new references in an array QKMemoryDeallocate frees): the
    // words of the text for the normal, words and characters modes, else (or when it has
    // no word) the whole text. False only when memory runs out.
    static bool splitFindText(QKStringRef text, uint32_t mode, QKStringRef *&r_strings, uint32_t &r_count);
    // Whether every string is found on the current card (no strings: true).
    bool findInCard(QKExecutionContext &ctx, uint32_t mode, QKStringRef const *strings, uint32_t count,
                    QKChunk *field, bool continuing);
    // Every card where the text is found (as find finds it) takes the mark; no found text
    // is left behind.
    void markCardsFinding(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field, bool mark);
    // ---- End of card sorting, finding and marking.

    // A point of this stack's window in the other stack's window.
    void convertPointToStack(QKStack *other, QKPoint &x_point);

    // The native window (stacks/stack_window.cpp). Rectangles are logical pixels; the
    // window system's are screen pixels and include the frame.
    //
    // Makes the window for the view rectangle in the mode's style and class; nothing while
    // the engine closes. True when the stack has a window afterwards.
    bool realizeWindow();
    // Frees what belongs to the window (shape, hooks) and the window itself.
    void destroyWindow();
    // The style and extended style of the window for the current mode and decorations.
    void getWindowStyle(uint32_t &r_style, uint32_t &r_ex_style) const;
    // Moves the window to show the rectangle; answers the window's rectangle before.
    QKRectangle applyRectToWindow(QKRectangle rect);
    // Takes the stack rectangle from the window (after the user moved or sized it).
    void syncRectFromWindow();
    // The window's client rectangle, or the stack rectangle without a window.
    void getWindowRect(QKRectangle &r_rect);
    // The size limits of the window (WM_GETMINMAXINFO); x_info arrives with the system's.
    void getMinMaxInfo(QKStackMinMaxInfo &x_info);
    // 255 opaque. A visible window that becomes layered is made anew in its place.
    void setWindowOpacity(uint8_t alpha);
    // A mask-shaped window shows its layered bitmap.
    void updateLayeredWindow();
    // Paints the window's update region (WM_PAINT).
    void paintWindow();
    // Redraws the region of the view (logical pixels) at once; with a compositor, the
    // compositor draws it in place of the stack.
    void redrawWindowRegion(QKGfxRegion *region);
    void redrawWindowRegionWith(QKGfxRegion *region, QKStackCompositor compositor, void *data);
    // Plays a visual effect's sound (stack_effects.cpp).
    void playEffectSound(QKStringRef sound);
    void refreshExtendedStyle();
    void enableWindow(bool enable);
    void showWindow(bool no_activate);
    // The window's extra word names the default stack's window (for the default stack
    // itself, the top stack's) once, while the engine runs.
    void storeDefaultStackWindow();
    // The window-shape record: owned; set takes the record (the old one is freed).
    const QKStackWindowShape *getWindowShape() const { return m_window_shape; }
    void setWindowShape(QKStackWindowShape *shape);
    void freeWindowShape();
    bool hasMaskShape() const;
    // Rebuilds the shape from the stack's "windowShape" image.
    void updateWindowShape();
    // The stack itself or the substack whose window has the record's window id; none.
    QKStack *findStackForWindow(QKWindowRef window);
    // The opacity byte (100 opaque).
    uint8_t getWindowOpacityByte() const { return appliedBlendLevel; }
    // Renders a region of the stack (window pixels) into the surface.
    bool renderToSurface(QKStackSurface &surface, QKGfxRegion *region);
    // The window's hooks, in the order attached; attaching one twice keeps one entry. False
    // when memory runs out.
    bool addWindowHook(QKStackWindowHook hook, void *data);
    void removeWindowHook(QKStackWindowHook hook, void *data);
    void runOpenHooks();
    void runCloseHooks();

    // Views (stacks/stack_view.cpp).
    // Rectangles: stack coordinates (the stack's area), view coordinates (the window's
    // content, view units = stack units times the view scale) and screen coordinates.
    QKStackView &getView() { return m_view; }
    const QKStackView &getView() const { return m_view; }
    void setFullscreen(bool on);
    bool isFullscreen() const { return m_view.fullscreen; }
    int32_t getFullscreenMode() const { return m_view.fullscreen_mode; }
    void setFullscreenMode(int32_t mode);
    // The fullscreen flag, or the display shows every stack fullscreen.
    bool isEffectivelyFullscreen() const;
    // Formatted for printing, or effectively fullscreen in a scaling mode.
    bool drawsScaled() const;
    // The "scalefactor" property.
    float getViewScale() const { return m_view.scale_factor; }
    void setViewScale(float scale);
    // Pixels per logical unit of the window's screen.
    float getScaleFactor() const { return m_view.device_scale; }
    void setScaleFactor(float scale);
    QKRectangle getViewRect() const { return m_view.view_rect; }
    QKRectangle getStackRect() const { return m_view.stack_rect; }
    QKRectangle getVisibleRect() const { return m_view.visible_rect; }
    QKGfxAffineTransform getBaseViewTransform() const { return m_view.transform; }
    QKGfxAffineTransform getViewToScreenTransform() const;
    // The rectangle as fullscreen presentation shows it (modes "" and "noScale" move or
    // size it to the monitor); unchanged when not effectively fullscreen.
    QKRectangle adjustFullscreenRect(const QKRectangle &rect);
    // Records the requested rectangle, recomputes the view and answers the stack rectangle.
    void setStackRect(const QKRectangle &rect, QKRectangle &r_rect);
    void computeView(bool fit_on_screen);
    // Takes the window's content rectangle (the stack's rectangle without a window) into
    // the view; a move that keeps the size keeps the stack's size.
    void configureView(bool force);
    void setViewRect(const QKRectangle &rect);
    void viewChanged();
    // The update region (view coordinates).
    void dirtyViewRect(const QKRectangle &rect);
    void dirtyWholeView();
    void redrawPendingRegion();
    void redrawStackRect(const QKRectangle &rect);
    QKGfxRegionRef getUpdateRegion() const { return m_view.update_region; }
    // Moves the window to the rectangle, or records the move while the screen is locked.
    QKRectangle setWindowRect(const QKRectangle &rect);
    void applyPendingWindowRect();
    // The stack's pending-change step: a recorded window move, then the update region.
    void applyPendingViewChanges();
    // Draws the stack for an area of the view into the context (view coordinates).
    void renderView(QKGfxContextRef context, const QKRectangle &view_rect);
    QKPoint viewToStackPoint(QKPoint point) const;
    QKPoint stackToViewPoint(QKPoint point) const;
    // The tile cache.
    void setAcceleratedRendering(bool on);
    void setCompositorType(uint32_t type);
    void setCompositorCacheLimit(uint32_t bytes);
    void setCompositorTileSize(uint32_t size);
    static bool isValidCompositorTileSize(uint32_t size);
    uint32_t getCompositorType() const;
    uint32_t getCompositorCacheLimit() const;
    uint32_t getCompositorTileSize() const;
    bool hasTileCache() const { return m_view.tile_cache != nullptr; }
    void configureTileCacheViewport();
    void renderTileCacheFrame();
    void deactivateTileCache();
    void flushTileCache();
    bool snapshotTileCache(const QKRectangle &rect, QKGfxImage *&r_image);

    // Drawing, redraw regions and coordinates (stacks/stack_drawing.cpp).
    // Card coordinates: the scroll transform (up by vScroll), then the view's transform
    // (the view transform); the device transform scales that by the scale factor, the
    // screen transform moves it by the view rectangle's origin. Points truncate toward zero
    // on the way back; rectangles map to the integer rectangle that bounds them.
    QKGfxAffineTransform getScrollTransform() const;
    QKGfxAffineTransform getViewTransform() const;
    QKGfxAffineTransform getDeviceTransform() const;
    QKGfxAffineTransform getStackToDeviceTransform() const;
    QKPoint stackToWindowPoint(QKPoint point) const;
    QKPoint windowToStackPoint(QKPoint point) const;
    QKPoint stackToScreenPoint(QKPoint point) const;
    QKPoint deviceToStackPoint(QKPoint point) const;
    QKRectangle stackToDeviceRect(QKRectangle rect) const;
    QKRectangle deviceToStackRect(QKRectangle rect) const;
    // (0, 0, width, height + vScroll); fitCurrentCard gives it to the current card.
    QKRectangle getCardRect() const;
    void fitCurrentCard();
    // The view's visible rectangle moved down by vScroll.
    QKRectangle getVisibleCardRect() const;
    float getMaxScale() const;
    // A resizable stack's size cut to maxWidth and maxHeight.
    QKRectangle constrainSize(const QKRectangle &rect) const;
    // A card rectangle into the window's update region; false while the stack is closed.
    // Nothing while it is invisible or without a current card.
    bool dirtyRect(const QKRectangle &rect);
    // Both, as one dirtyRect after the other.
    void dirtyRects(const QKRectangle &first, const QKRectangle &second);
    // The whole card, its controls' cached layers dropped and the tile cache flushed.
    void dirtyAll();
    void dirtyWindow() { dirtyAll(); }
    // Draws the stack into a graphics-layer context for a window rectangle.
    void renderCard(QKGfxContextRef context, const QKRectangle &rect);
    // The window's paint: a region of the surface (device pixels) drawn anew.
    void updateWindow(QKStackSurface &surface, QKGfxRegionRef region);
    // The deferred update: applies the view's pending changes (counted when the update
    // region was redrawn).
    void updateWindow();
    // The picture a visual effect starts from, over a card rectangle.
    void snapshotForEffect(const QKRectangle &rect);
    QKGfxImage *getEffectSnapshot() const { return m_view.effect_snapshot; }
    void releaseEffectSnapshot();
    // The other stack's snapshot becomes this one's.
    void takeSnapshotFrom(QKStack *other);
    QKTileCache *getTileCache() const { return m_view.tile_cache; }
    // The update region's bounds (view coordinates).
    QKRectangle getDirtyRect() const;
    uint32_t getWindowUpdateCount() const { return m_window_updates; }

    // Events, cursors and menu scrolling (stacks/stack_events.cpp).
    // The object's event operations. While the stack is open and not closing each passes
    // the event to the current card and adds the stack's own part: "resumeStack" and
    // "suspendStack", the engine's default keys, the menu-scroll strips, the idle timer.
    void keyFocus() override;                                                            // 13
    bool focusNext(bool from_start) override;                                            // 14
    bool focusPrevious(bool from_end) override;                                          // 15
    void keyUnfocus() override;                                                          // 16
    bool keyDown(QKStringRef key_text, uint32_t key_code) override;                      // 17
    bool keyUp(QKStringRef key_text, uint32_t key_code) override;                        // 18
    bool mouseMove(int16_t x, int16_t y) override;                                       // 19
    void takeMouseFocus(bool flag) override;                                             // 20
    void mouseUnfocus() override;                                                        // 21
    void mouseDrag() override;                                                           // 22
    bool mouseDown(uint16_t button) override;                                            // 23
    bool mouseUp(uint16_t button) override;                                              // 24
    bool mouseDoubleDown(uint16_t button) override;                                      // 25
    bool mouseDoubleUp(uint16_t button) override;                                        // 26
    // "internal" steps a scrolling menu, "idle" runs the stack's idle cycle.
    void timer(QKNameRef name, QKParameter *parameters) override;                        // 27

    // The tool in force for an object of the stack (the stack itself when none): help
    // always; outside mode 1 browse; in mode 1 the engine's, but the pointer only over
    // objects that can be selected.
    uint32_t getTool(const QKObject *asking = nullptr) const;
    // The cursor of the tool; the browse cursor is the text cursor while the text-cursor
    // count is raised.
    QKCursorRef getCursorForTool() const;
    // The watch cursor first, then the script's cursor, then the one given; unforced, an
    // unchanged cursor is not handed to the window again.
    void setCursor(QKCursorRef cursor, bool force);
    void resetCursor(bool force);
    void updateToolCursor();
    // Fields raise and lower the text-cursor count while the pointer is over their text.
    void holdCursor();
    void releaseCursor();
    // The cursor table is being rebuilt: a cursor of it is forgotten.
    void forgetCursor();
    QKCursorRef getCursor() const { return m_cursor; }
    static uint16_t textCursorCount;
    // The engine's current menu bar becomes the group the stack's menubar names (or none),
    // and the display hears of it.
    void updateMenubar();
    // A scrolling menu whose card is taller than its window, or scrolled.
    bool isScrolledMenu() const;
    // Moves the controls down by the amount (negative: up).
    void scrollMenu(int32_t amount, bool redraw);
    // Scrolls so that the focused control is clear of the arrow strips.
    void scrollMenuToFocus();
    // Draws the arrow strips of a scrolled menu (with a context) and cuts them off the
    // dirty rectangle, which leaves what the card is to draw. The stack's draw calls it when
    // showsMenuScrollArrows: a scrolling menu shorter than its menuHeight, or scrolled.
    void drawMenuScrollArrows(QKDrawingContext *context, QKRectangle &x_dirty);
    bool showsMenuScrollArrows() const;
    // Open and not closing: the stack takes events.
    bool isLive() const;
    // The stack that has the keyboard focus, or none.
    static QKStack *getFocusedStack();

    // Properties (stacks/stack_properties.cpp). The overridden object setters add the
    // stack's rules to the object's: id is the id counter (557 below it), names lose their
    // commas, visibility shows or hides the window, and a colour, pattern, pixel or text
    // attribute redraws every open stack.
    bool setIdProperty(QKExecutionContext &ctx, uint32_t id) override;                   // 50
    bool setNameProperty(QKExecutionContext &ctx, QKStringRef name) override;            // 51
#define QK_STACK_SLOT_SETTERS(Slot)                                                                  \
    bool set##Slot##PixelProperty(QKExecutionContext &ctx, uint32_t *pixel) override;               \
    bool set##Slot##ColorProperty(QKExecutionContext &ctx, void *color) override;                   \
    bool set##Slot##PatternProperty(QKExecutionContext &ctx, uint32_t *pattern) override;
    QK_STACK_SLOT_SETTERS(Fore)                                                          // 52-75
    QK_STACK_SLOT_SETTERS(Back)
    QK_STACK_SLOT_SETTERS(Hilite)
    QK_STACK_SLOT_SETTERS(Border)
    QK_STACK_SLOT_SETTERS(Top)
    QK_STACK_SLOT_SETTERS(Bottom)
    QK_STACK_SLOT_SETTERS(Shadow)
    QK_STACK_SLOT_SETTERS(Focus)
#undef QK_STACK_SLOT_SETTERS
    bool setTextHeightProperty(QKExecutionContext &ctx, uint32_t *height) override;      // 76
    bool setTextFontProperty(QKExecutionContext &ctx, QKStringRef font) override;        // 77
    bool setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size) override;          // 78
    bool setTextStyleProperty(QKExecutionContext &ctx, void *style) override;            // 79
    bool setVisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) override;   // 86
    bool setInvisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) override; // 87
    bool setBlendLevelProperty(QKExecutionContext &ctx, uint32_t level) override;        // 92

    // The accessors of the stack table's records, in record order; each takes its record's
    // value form (script/property_fetch.h) after the context.
    bool getFullscreenProperty(QKExecutionContext &ctx, bool &r_value);
    bool setFullscreenProperty(QKExecutionContext &ctx, bool value);
    bool getNumberProperty(QKExecutionContext &ctx, uint32_t &r_number);
    bool getStackLayerProperty(QKExecutionContext &ctx, int32_t &r_layer);
    bool getFileNameProperty(QKExecutionContext &ctx, QKStringRef &r_name);
    bool getEffectiveFileNameProperty(QKExecutionContext &ctx, QKStringRef &r_name);
    bool setFileNameProperty(QKExecutionContext &ctx, QKStringRef name);
    bool getSaveCompressedProperty(QKExecutionContext &ctx, bool &r_value);
    bool setSaveCompressedProperty(QKExecutionContext &ctx, bool value);
    bool getCantAbortProperty(QKExecutionContext &ctx, bool &r_value);
    bool setCantAbortProperty(QKExecutionContext &ctx, bool value);
    bool getCantDeleteProperty(QKExecutionContext &ctx, bool &r_value);
    bool setCantDeleteProperty(QKExecutionContext &ctx, bool value);
    bool getStyleProperty(QKExecutionContext &ctx, int32_t &r_style);
    bool setStyleProperty(QKExecutionContext &ctx, int32_t style);
    bool getCantModifyProperty(QKExecutionContext &ctx, bool &r_value);
    bool setCantModifyProperty(QKExecutionContext &ctx, bool value);
    bool getDestroyStackProperty(QKExecutionContext &ctx, bool &r_value);
    bool setDestroyStackProperty(QKExecutionContext &ctx, bool value);
    bool getDestroyWindowProperty(QKExecutionContext &ctx, bool &r_value);
    bool setDestroyWindowProperty(QKExecutionContext &ctx, bool value);
    bool getDynamicPathsProperty(QKExecutionContext &ctx, bool &r_value);
    bool setDynamicPathsProperty(QKExecutionContext &ctx, bool value);
    bool getAlwaysBufferProperty(QKExecutionContext &ctx, bool &r_value);
    bool setAlwaysBufferProperty(QKExecutionContext &ctx, bool value);
    bool getTitleProperty(QKExecutionContext &ctx, QKStringRef &r_title);
    bool setTitleProperty(QKExecutionContext &ctx, QKStringRef title);
    bool getUnicodeTitleProperty(QKExecutionContext &ctx, QKDataRef &r_title);
    bool setUnicodeTitleProperty(QKExecutionContext &ctx, QKDataRef title);
#define QK_STACK_DECORATION_ACCESSORS(Name)                       \
    bool get##Name##Property(QKExecutionContext &ctx, bool &r_value); \
    bool set##Name##Property(QKExecutionContext &ctx, bool value);
    QK_STACK_DECORATION_ACCESSORS(CloseBox)
    QK_STACK_DECORATION_ACCESSORS(ZoomBox)
    QK_STACK_DECORATION_ACCESSORS(Draggable)
    QK_STACK_DECORATION_ACCESSORS(CollapseBox)
    QK_STACK_DECORATION_ACCESSORS(LiveResizing)
    QK_STACK_DECORATION_ACCESSORS(SystemWindow)
    QK_STACK_DECORATION_ACCESSORS(Metal)
    QK_STACK_DECORATION_ACCESSORS(WindowShadow)
#undef QK_STACK_DECORATION_ACCESSORS
    bool getResizableProperty(QKExecutionContext &ctx, bool &r_value);
    bool setResizableProperty(QKExecutionContext &ctx, bool value);
    bool getMinWidthProperty(QKExecutionContext &ctx, uint32_t &r_value);
    bool setMinWidthProperty(QKExecutionContext &ctx, uint32_t value);
    bool getMaxWidthProperty(QKExecutionContext &ctx, uint32_t &r_value);
    bool setMaxWidthProperty(QKExecutionContext &ctx, uint32_t value);
    bool getMinHeightProperty(QKExecutionContext &ctx, uint32_t &r_value);
    bool setMinHeightProperty(QKExecutionContext &ctx, uint32_t value);
    bool getMaxHeightProperty(QKExecutionContext &ctx, uint32_t &r_value);
    bool setMaxHeightProperty(QKExecutionContext &ctx, uint32_t value);
    bool getRecentNamesProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getRecentCardsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getIconicProperty(QKExecutionContext &ctx, bool &r_value);
    bool setIconicProperty(QKExecutionContext &ctx, bool value);
    bool getStartUpIconicProperty(QKExecutionContext &ctx, bool &r_value);
    bool setStartUpIconicProperty(QKExecutionContext &ctx, bool value);
    bool getIconProperty(QKExecutionContext &ctx, uint32_t &r_id);
    bool setIconProperty(QKExecutionContext &ctx, uint32_t id);
    bool getMainStackProperty(QKExecutionContext &ctx, QKStringRef &r_name);
    bool setMainStackProperty(QKExecutionContext &ctx, QKStringRef name);
    bool getSubstacksProperty(QKExecutionContext &ctx, QKStringRef &r_names);
    bool setSubstacksProperty(QKExecutionContext &ctx, QKStringRef names);
    bool getBackgroundNamesProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getBackgroundIdsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getSharedGroupNamesProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getSharedGroupIdsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getCardIdsProperty(QKExecutionContext &ctx, uint32_t &r_count, int32_t *&r_ids);
    bool getCardNamesProperty(QKExecutionContext &ctx, uint32_t &r_count, QKStringRef *&r_names);
    bool getEditBackgroundProperty(QKExecutionContext &ctx, bool &r_value);
    bool setEditBackgroundProperty(QKExecutionContext &ctx, bool value);
    bool getExternalsProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool setExternalsProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getExternalCommandsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getExternalFunctionsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getExternalPackagesProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getModeProperty(QKExecutionContext &ctx, int32_t &r_mode);
    bool getWindowManagerPlaceProperty(QKExecutionContext &ctx, bool &r_value);
    bool setWindowManagerPlaceProperty(QKExecutionContext &ctx, bool value);
    bool getWindowIdProperty(QKExecutionContext &ctx, uint32_t &r_id);
    bool getPixmapIdProperty(QKExecutionContext &ctx, uint32_t &r_id);
    bool getHCAddressingProperty(QKExecutionContext &ctx, bool &r_value);
    bool setHCAddressingProperty(QKExecutionContext &ctx, bool value);
    bool getHCStackProperty(QKExecutionContext &ctx, bool &r_value);
    bool getSizeProperty(QKExecutionContext &ctx, uint32_t &r_size);
    bool getFreeSizeProperty(QKExecutionContext &ctx, uint32_t &r_size);
    bool getLockScreenProperty(QKExecutionContext &ctx, bool &r_value);
    bool setLockScreenProperty(QKExecutionContext &ctx, bool value);
    bool getStackFilesProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool setStackFilesProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getMenubarProperty(QKExecutionContext &ctx, QKStringRef &r_name);
    bool setMenubarProperty(QKExecutionContext &ctx, QKStringRef name);
    bool getEditMenusProperty(QKExecutionContext &ctx, bool &r_value);
    bool setEditMenusProperty(QKExecutionContext &ctx, bool value);
    bool getScrollProperty(QKExecutionContext &ctx, int32_t &r_scroll);
    bool getCharsetProperty(QKExecutionContext &ctx, int32_t &r_charset);
    bool getFormatForPrintingProperty(QKExecutionContext &ctx, bool &r_value);
    bool setFormatForPrintingProperty(QKExecutionContext &ctx, bool value);
    // Slot 0 linkColor, 1 linkHiliteColor, 2 linkVisitedColor.
    bool getLinkColorProperty(QKExecutionContext &ctx, uint32_t slot, bool effective, void *r_color);
    bool setLinkColorProperty(QKExecutionContext &ctx, uint32_t slot, void *color);
    bool getUnderlineLinksProperty(QKExecutionContext &ctx, bool *&r_value);
    bool getEffectiveUnderlineLinksProperty(QKExecutionContext &ctx, bool &r_value);
    bool setUnderlineLinksProperty(QKExecutionContext &ctx, bool *value);
    bool getWindowShapeProperty(QKExecutionContext &ctx, uint32_t &r_id);
    bool setWindowShapeProperty(QKExecutionContext &ctx, uint32_t id);
    bool getScreenProperty(QKExecutionContext &ctx, int32_t &r_screen);
    bool getCurrentCardProperty(QKExecutionContext &ctx, QKStringRef &r_name);
    bool setCurrentCardProperty(QKExecutionContext &ctx, QKStringRef name);
    bool getModifiedMarkProperty(QKExecutionContext &ctx, bool &r_value);
    bool setModifiedMarkProperty(QKExecutionContext &ctx, bool value);
    bool getAcceleratedRenderingProperty(QKExecutionContext &ctx, bool &r_value);
    bool setAcceleratedRenderingProperty(QKExecutionContext &ctx, bool value);
    bool getCompositorTypeProperty(QKExecutionContext &ctx, int32_t &r_type);
    bool setCompositorTypeProperty(QKExecutionContext &ctx, int32_t type);
    bool getCompositorCacheLimitProperty(QKExecutionContext &ctx, uint32_t *&r_limit);
    bool setCompositorCacheLimitProperty(QKExecutionContext &ctx, uint32_t *limit);
    bool getCompositorTileSizeProperty(QKExecutionContext &ctx, uint32_t *&r_size);
    bool setCompositorTileSizeProperty(QKExecutionContext &ctx, uint32_t *size);
    bool getDeferScreenUpdatesProperty(QKExecutionContext &ctx, bool &r_value);
    bool getEffectiveDeferScreenUpdatesProperty(QKExecutionContext &ctx, bool &r_value);
    bool setDeferScreenUpdatesProperty(QKExecutionContext &ctx, bool value);
    bool getIgnoreMouseEventsProperty(QKExecutionContext &ctx, bool &r_value);
    bool setIgnoreMouseEventsProperty(QKExecutionContext &ctx, bool value);
    // An "Interface.Decoration" record (QKInterfaceDecoration).
    bool getDecorationsProperty(QKExecutionContext &ctx, void *r_decorations);
    bool setDecorationsProperty(QKExecutionContext &ctx, void *decorations);
    bool getFullscreenModeProperty(QKExecutionContext &ctx, int32_t &r_mode);
    bool setFullscreenModeProperty(QKExecutionContext &ctx, int32_t mode);
    bool getScaleFactorProperty(QKExecutionContext &ctx, double &r_scale);
    bool setScaleFactorProperty(QKExecutionContext &ctx, double scale);
    // Whether text is laid out with printer metrics: formatForPrinting, or fullscreen in a
    // mode other than the plain resize (1) and noScale (5).
    bool usesPrintMetrics() const;
    // The pixels of the link colours, for the display in use (nothing without them).
    void realizeLinkColors();
    // The control list the background and shared-group lists walk: the saved one while a
    // background is edited.
    QKControl *backgroundListSource() const;
    // Leaves the main-stack list, or the main stack's substacks (a main stack left without
    // any releases what it held for them).
    void detachFromMainStack();
    // Takes the card out of the card ring and puts it back at the position: first up to 1,
    // after the (position - 1)-th card otherwise, last beyond the last card; then redraws.
    void moveCardInRing(QKCard *card, uint32_t position);

    // Menu stacks (stacks/stack_menus.cpp).
    // Makes an empty stack the menu of the ring of controls, width by height; answers the
    // card that holds them.
    QKCard *buildMenuStack(QKControl *controls, uint16_t width, uint16_t height);
    // menuAnchor: the vertical centre of the current card's button with the id, or else
    // the default.
    void setMenuAnchor(uint32_t button_id, int16_t fallback);
    // The picked item of a released menu (text a new reference, or null, and number), then
    // the release goes to the current card, whose answer this is.
    bool getMenuItemText(uint16_t button, QKStringRef &r_text, uint32_t &r_item);
    // A key in a menu: the item under the pointer is reported (text a new reference, or
    // null), then the card takes the key and loses the focus. Another stack's card only
    // takes the key.
    void menuKeyDown(QKStringRef key_text, uint32_t key_code, QKStringRef &r_picked, uint32_t &r_item);
    // The item whose accelerator is the key with the current modifiers, submenus included:
    // "item|subitem|..." (a new reference; empty without a match) and its disabled flag.
    // False only when memory runs out.
    bool findMenuItemByAccelerator(uint32_t key_code, QKStringRef &r_text, bool &r_disabled);

    // Window re-creation, hand-over and shapes (stacks/stack_modes.cpp).
    // Rebuilds the window after a change of style, decorations or shape; nothing without
    // one.
    void recreateWindow();
    // This stack takes the other's window, state and geometry after the other's close
    // messages; false when one of them failed (nothing else changes then).
    bool takeWindow(QKStack *other);
    // The shape mask from the "windowShape" image, scaled to the window; nothing while the
    // setting is 0.
    void loadWindowShape();
    // Takes the shape (the old one is freed) and redraws everything.
    void setWindowShapeMask(QKStackWindowShape *shape);

    // -----------------------------------------------------------------------------------
    // The stack's fields after the object base, in their order. Public ones are the plain
    // settings the stack record and the property setters read and write.
private:
    QKWindowRef m_window = nullptr;
    QKCursorRef m_cursor = nullptr;
    QKStack *m_substacks = nullptr;
    QKCard *m_cards = nullptr;
    QKCard *m_current_card = nullptr;
    QKControl *m_controls = nullptr;
    QKControl *m_edited_group = nullptr;
    // While a background is edited: the real current card, cards and controls.
    QKCard *m_saved_current_card = nullptr;
    QKCard *m_saved_cards = nullptr;
    QKControl *m_saved_controls = nullptr;
    QKObject *m_audio_clips = nullptr;
    QKObject *m_video_clips = nullptr;

public:
    uint32_t backgroundFilter = 0;

private:
    int32_t m_mode = 0;

public:
    int32_t drawerEdge = 0;

private:
    QKStackMnemonic *m_mnemonics = nullptr;
    QKObject **m_menu_buttons = nullptr;
    QKStringRef m_title = nullptr;
    QKStringRef m_shown_title = nullptr;

public:
    uint32_t icon = 0;
    uint32_t windowShape = 0;
    uint16_t minWidth, minHeight, maxWidth = 65535, maxHeight = 65535;
    uint16_t decorations = 543;

private:
    uint16_t m_mnemonic_count = 0;

public:
    int16_t menuAnchor = 0;

private:
    uint16_t m_menu_button_count = 0;
    uint16_t m_stack_file_count = 0;

public:
    int16_t menuScroll = 0;
    uint16_t menuHeight = 0;
    uint8_t menuScrollState = 0;
    uint8_t appliedBlendLevel = 100;

private:
    QKStackFileEntry *m_stack_files = nullptr;
    QKStackLinkAttributes *m_link_attributes = nullptr;
    QKStringRef m_externals = nullptr;
    QKStringRef m_file_name = nullptr;
    QKNameRef m_menubar = nullptr;

public:
    void (*idleCallback)(QKStack *stack) = nullptr;

private:
    uint32_t m_flags2 = 0;
    // The window's drop target (the platform's), registered with the window.
    void *m_drop_target = nullptr;
    QKObjectHandle *m_owner = nullptr;
    // The plug-ins' handlers, made when the window is (null when none registered one).
    QKExternalHandlerList *m_external_handlers = nullptr;
    struct ListenerEntry {
        Listener callback;
        void *context;
    };
    ListenerEntry *m_listeners = nullptr;
    uint32_t m_listener_count = 0;
    int32_t m_vscroll = 0;
    QKStackWindowShape *m_window_shape = nullptr;
    QKControlIdCache *m_id_cache = nullptr;

public:
    bool deferScreenUpdates = false;
    QKRectangle restoreRect = {0, 0, 0, 0};

private:
    QKStackView m_view;

public:
    uint8_t menuFlags = 0; // bit 0 scrolling menu, bit 1 script set from text
    bool fontsStale = false;
    bool isButtonMenu = false;
    bool cursorHeld = false;

private:
    void copyControlsFrom(const QKStack &source);
    void copyCardsFrom(const QKStack &source);
    void copyClipsFrom(const QKStack &source);
    void copyTablesFrom(const QKStack &source);
    void nameUnnamedCopy();
    void centerOnDefaultStack();
    void tellMenuButtons();
    // Keeps the stack on the open-stack list while its open count is not 0.
    void countOpen();
    // The stack record's parts (stack_record.cpp).
    uint32_t loadWindowFields(QKFileHandle *stream, uint32_t version);
    uint32_t loadTables(QKFileHandle *stream, uint32_t version);
    uint32_t loadLinkColors(QKFileHandle *stream, bool unicode);
    uint32_t loadChild(uint8_t tag, QKFileHandle *stream, uint32_t version);
    void freeTables();
    QKCard *ensureCard();
    QKCard *makeTemplateCard();
    bool stillOn(QKCard *card) const;
    void showWindowForMode();
    void placeForMode(const QKRectangle &reference, QKObject *parent);
    void fitMenu(const QKRectangle &reference);
    bool sendOpenMessages(QKCard *card);
    bool runModalLoop();
    void clearShownTitle();
    uint16_t currentCardNumber();
    bool formatWindowTitle(QKStringRef &r_title);
    QKCard *walkRing() const;
    QKControl *controlRing() const;
    QKCard *nthCardPassing(uint32_t index);
    QKCard *firstCardPassing(bool (*matches)(QKCard *card, const void *key), const void *key);
    QKGroup *nthGroup(uint32_t index);
    QKGroup *findGroupIn(uint32_t id, QKNameRef name);

    // The compositor of the redraw in progress, and the bitmap that painting keeps.
    QKStackCompositor m_compositor = nullptr;
    void *m_compositor_data = nullptr;
    QKStackPaintBuffer *m_paint_buffer = nullptr;
    QKStackWindowHookEntry *m_window_hooks = nullptr;
    uint32_t m_window_hook_count = 0;
    void runWindowHooks(uint32_t event);
    bool recreateLayeredWindow(uint32_t ex_style);
    void prepareNativeWindow(QKWindowRef window, uint32_t mode, const QKRectangle &screen,
                             const QKGfxIntegerRectangle &frame);
    QKRectangle getContentRect() const;
    bool m_counted_open = false; // on the open-stack list
    uint32_t m_window_updates = 0;

    // Visual effects: set while effectRect plays, so that it never runs inside itself.
    bool m_playing_effect = false;
    QKGfxImage *makeEffectTarget(uint32_t image, const QKRectangle &card_area, const QKRectangle &pixels);
    void animateEffect(QKGfxRegionRef region, void *drawing, bool fading, bool &x_aborted);

    // Views.
    // The stack's rectangle follows the view's stack rectangle; the card's size follows.
    void resizeFromView(bool force);
    void createTileCache(uint32_t limit);
    void destroyTileCache();

    // Events.
    void scheduleIdle();
    void followFocusInMenu();
    bool runDefaultKey(uint32_t key_code);
    bool activateDefaultButton(uint32_t key_code);
    bool navigateByArrow(uint32_t key_code, bool control);
    bool activateMnemonic(uint32_t key_code);
    // Sets the scroll state for a pointer over a strip; the point moves off every control.
    void trackMenuStrips(int16_t &x_x, int16_t &x_y);
    void stepMenuScroll();
    void runIdle(QKParameter *parameters);
    void drawMenuStrip(QKDrawingContext &context, const QKRectangle &strip, const QKPoint (&arrow)[3]);

    // Window modes.
    // Destroys the window and forgets what the stack showed in it.
    void dropWindow();
};

// The stack whose window has the window id (any stack with a window), or none.
QKStack *QKStackFindByWindowId(uintptr_t id);

// The clock that names unnamed copies "Stack %d" / "Stack %d.%d" (seconds); tests set it.
extern uint32_t (*QKStackCopyClock)();

// The utilities' readers of a stack: its title when not empty, else its name's string
// (borrowed); a rectangle in device coordinates (QKStack::stackToDeviceRect).
QKStringRef QKStackGetTitleString(QKStack *stack);
QKRectangle QKStackTransformRect(QKStack *stack, QKRectangle rect);
// The default stack's file name, else its main stack's (borrowed; null without one).
QKStringRef QKStackGetDefaultStackFile();
// The window id of the default stack's open window (QKStack::getOpenWindow), else 0.
uintptr_t QKStackGetDefaultStackWindowId();
