// The stack: the document window of the engine. An object that owns a ring of cards, the
// controls those cards show (cards refer to them by id), its substacks, its window while it
// has one, its view state and its control-id cache. A main stack sits in the dispatcher's
// list; a substack in its main stack's substack ring.
//
// The id field is the stack's id counter: the last object id handed out in the stack.
//
// What is not built yet keeps the object's default (each marked "Minimal form:" where it is
// declared): window modes, opening and closing, events, drawing, stack properties and views
// (their own issues), the mnemonic, menu-button, stack-file and link-attribute tables.
#pragma once

#include "objects/control.h"
#include "objects/execution_globals.h"
#include "objects/object.h"
#include "stacks/card.h"
#include "stacks/control_id_cache.h"

class QKObjectHandle;

// Stored flags of a stack (the object base's own bits keep theirs).
constexpr uint32_t kQKStackFlagStyleMask = 0x7;
constexpr uint32_t kQKStackFlagLinkAttributes = 1u << 5;
constexpr uint32_t kQKStackFlagOldFormat = 1u << 6;
constexpr uint32_t kQKStackFlagCantDelete = 1u << 14;
constexpr uint32_t kQKStackFlagAlwaysBuffer = 1u << 15;
constexpr uint32_t kQKStackFlagCantAbort = 1u << 16;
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
constexpr uint32_t kQKStackStateResume = 0x10000;
constexpr uint32_t kQKStackStateMarkedFilter = 0x20000;
constexpr uint32_t kQKStackStateIconic = 0x40000;
constexpr uint32_t kQKStackStateClosing = 0x400000;
constexpr uint32_t kQKStackStateReopen = 0x800000;
constexpr uint32_t kQKStackStateBeingDestroyed = 0x1000000;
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

constexpr uint32_t kQKStackFirstId = 1001;
// Error 347: the object cannot be deleted.
constexpr uint16_t kQKErrorCantDelete = 347;

class QKStack : public QKObject {
public:
    QKStack();
    // The clone: see QKStack::createCopy.
    QKStack(const QKStack &source);
    ~QKStack() override;

    uint32_t getType() const override;
    const char *getTypeString() const override;
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    bool deleteObject() override;
    void paste() override;
    QKStack *getStack() override;
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override;
    void recompute() override;
    bool lockShape(QKObjectShape &r_shape) override;
    void unlockShape(QKObjectShape &x_shape) override;
    QKRectangle getEffectiveRect(bool effective) override;
    void takeMouseFocus(bool flag) override;

    // The stack's own virtual operations. Before and after an object's script compiles;
    // both do nothing.
    virtual bool isAccessible();
    virtual void beginCompile(QKObject *object);
    virtual void endCompile(QKObject *object);

    // Raises the id counter and answers its new value (1002 first).
    uint32_t newId();
    uint32_t nextId() { return newId(); }
    // A new main stack copied from this one, sent "newStack"; null when out of memory.
    QKStack *createCopy();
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
    uint32_t getMode() const;
    void setOpenMode(int32_t mode) { m_mode = mode; }
    int32_t computeScroll() const { return 0; }
    uint32_t getFlags2() const { return m_flags2; }
    void setFlags2(bool on, uint32_t bits) { m_flags2 = on ? m_flags2 | bits : m_flags2 & ~bits; }
    QKWindowRef getWindow() const { return m_window; }
    // The engine's tool (editing tools are not limited by a window mode here).
    uint32_t getTool() const;

    // Borrowed; empty when unset.
    QKStringRef getTitle() const { return m_title; }
    void setTitle(QKStringRef title);
    QKStringRef getFileName() const { return m_file_name; }
    void setFileName(QKStringRef path);
    QKStringRef getExternals() const { return m_externals; }
    void setExternals(QKStringRef externals);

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
    void addCard(QKCard *card);
    void removeCard(QKCard *card);
    QKCard *getCurrentCard() const { return m_current_card; }
    void setCurrentCard(QKCard *card) { m_current_card = card; }
    QKCard *lookupCardById(uint32_t card_id);
    // Resolves a card reference; only "this card" (kind 10) is known.
    QKCard *getChild(uint32_t kind, QKNameRef name, uint32_t type);

    // The stack's control list: every control and group of the stack, owned. The caller
    // gives the id. Removing takes the control out of the id cache too; it takes slot 45,
    // whose signature it has.
    QKControl *getControls() const { return m_controls; }
    void appendControl(QKControl *control);
    void removeControl(QKControl *control) override;
    // A control by type (48 any) and id: the id cache, then the control list (a group
    // looks into its children when into_groups is set), whose hit is cached. An object, as
    // the cache holds cards too.
    QKObject *getControlById(uint32_t type, uint32_t id, bool into_groups);
    QKObject *getControlByName(uint32_t type, QKNameRef name);

    // The control-id cache.
    void cacheControl(QKObject *control);
    QKObject *findCachedControl(uint32_t id) const;
    int32_t uncacheControlId(QKObject *control);
    void destroyIdCache();
    const QKControlIdCache *getIdCache() const { return m_id_cache; }
    // Caches the object; false when it stays uncached.
    bool cacheControlId(QKObject *object);

    // Object lookups across the dispatcher's main stacks.
    QKStack *findStackByNameOrFile(QKNameRef name);
    // The stack record and substacks in stacks/stack_record.cpp. Minimal form: a stack without
    // cards, written in the stack record's layout with its always-present fields empty, its
    // substacks, a script-only stack's script (issue 'Stack files ...').
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    uint32_t loadRecord(QKFileHandle *stream, uint32_t version);
    uint32_t loadSubstacks(QKFileHandle *stream, uint32_t version);
    bool resolveBehaviors();
    // Compiles the text as the stack's script and marks the stack script-only; false when
    // the script is not accepted.
    bool setScriptText(QKStringRef text);
    bool isScriptOnly() const { return m_script_only; }
    void realizeAttributes(bool force);
    // This stack or a substack by name (by number when the name is one).
    QKStack *findStackByName(QKNameRef name);
    QKStack *findStackByWindow(QKWindowRef window);
    QKStack *findStackByAltId(uint16_t alt_id);
    QKPoint windowToStackPoint(QKPoint point) const;
    void configureView(bool force);
    void checkDestroy();
    QKObject *findObjectById(uint32_t type, uint32_t id);
    QKObject *findObjectByName(uint32_t type, QKNameRef name);
    // Minimal form: no mnemonic table until stack services (issue 'Stack services ...').
    QKObject *findMnemonic(uint32_t key_code);

    // Minimal form: cursors, windows and menus come with the stack window modes and events
    // (issues 'Stack window modes ...', 'Stack event handling ...'); without windows these
    // have nothing to change.
    void resetCursor(bool flag);
    void updateToolCursor();
    void convertPointToStack(QKStack *other, QKPoint &x_point);
    bool getMenuItemText(uint16_t button, QKStringRef &r_text, uint32_t &r_item);
    void menuKeyDown(QKStringRef key_text, uint32_t key_code, QKStringRef &r_picked, uint32_t &r_item);

    // Minimal form: the view state (issue 'Stack views ...') is the view transform reduced
    // to a uniform scale and a device offset.
    double scale = 1.0;
    int32_t deviceOffsetX = 0;
    int32_t deviceOffsetY = 0;
    // The rectangle's corners mapped, then rounded outward to whole device pixels.
    QKRectangle stackToDeviceRect(QKRectangle rect) const;

    uint16_t minWidth = 32, minHeight = 32, maxWidth = 65535, maxHeight = 65535;
    uint16_t decorations = 543;
    int16_t menuAnchor = 0;
    int16_t menuScroll = 0;
    uint16_t menuHeight = 0;
    uint8_t menuScrollState = 0;
    uint8_t appliedBlendLevel = 100;
    uint32_t icon = 0;
    uint32_t windowShape = 0;
    uint32_t backgroundFilter = 0;
    int32_t drawerEdge = 0;
    bool deferScreenUpdates = false;
    bool fontsStale = false;
    bool isButtonMenu = false;
    bool cursorHeld = false;
    uint8_t menuFlags = 0; // bit 0 scrolling menu, bit 1 script set from text
    QKRectangle restoreRect = {0, 0, 0, 0};

private:
    void moveControlsFrom(const QKStack &source);
    void nameUnnamedCopy();

    QKWindowRef m_window = nullptr;
    QKStack *m_substacks = nullptr;
    bool m_script_only = false;
    QKCard *m_cards = nullptr;
    QKCard *m_current_card = nullptr;
    QKControl *m_controls = nullptr;
    QKObject *m_edited_group = nullptr;
    int32_t m_mode = 0;
    QKStringRef m_title = nullptr;
    QKStringRef m_shown_title = nullptr;
    QKStringRef m_externals = nullptr;
    QKStringRef m_file_name = nullptr;
    QKNameRef m_menubar = nullptr;
    uint32_t m_flags2 = 0;
    QKObjectHandle *m_owner = nullptr;
    int32_t m_vscroll = 0;
    QKControlIdCache *m_id_cache = nullptr;
};

// The clock and counter that name unnamed copies "Stack %d" / "Stack %d.%d"; tests set the
// clock.
extern uint32_t (*QKStackCopyClock)();
