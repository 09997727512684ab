// The object base: what every stack, card, group, control and clip is, and the root of the
// object tree too. An object is a list node, so it sits in the ring of its siblings (the
// cards of a stack, the controls of a card or group).
//
// The record keeps identity (id, alternate id, name), ownership (the parent), the stored
// flags that a stack file keeps, the run-time state bits, the rectangle, colours and
// patterns, the script and its compiled handler list, and the bookkeeping that ties the
// object to deletion pools, weak handles and caches. Objects are never freed directly while
// scripts may still refer to them: they are queued in a deletion pool (deletion_pool.h).
//
// The 99 virtual operations are declared in their table order; subclasses keep it. The
// record, construction, open and close, names and lookups are in object.cpp, the virtual
// operations' base behaviours in object_events.cpp, the message path in message_path.cpp
// and object_messages.cpp, handles and pools in deletion_pool.cpp.
#pragma once

#include "foundation/foundation.h"
#include "graphics/gfx/geometry.h"
#include "runtime/display.h"
#include "runtime/image_bitmap.h"
#include "objects/list_node.h"
#include "objects/object_colors.h"
#include "script/execution_context.h"
#include "util/geometry.h"

#include <cstdint>

class QKParameter;
class QKHandler;
class QKHandlerList;
class QKStack;
class QKCard;
class QKControl;
class QKImage;
class QKFont;
struct QKPattern;
class QKDrawingContext;
class QKFileHandle;
class QKObjectInputStream;
class QKObjectOutputStream;
class QKObjectHandle;
class QKObjectVisitor;
class QKExecutionContext;
struct QKExecValue;
class QKParentScript;
class QKParentScriptUse;
struct QKDeletionPool;
struct QKCustomPropertySet;
struct QKUndoRecord;
class QKTileCache;
struct QKPropertyTable;

// A send answers the execution statuses of script/execution_context.h: 1 handled, 8
// passed, 10 not handled, 0 error, 6 exit to top.

// Object type codes; 44 (background), 46 and 48 (any control) occur only in searches.
constexpr uint32_t kQKObjectTypeObject = 0;
constexpr uint32_t kQKObjectTypeStack = 41;
constexpr uint32_t kQKObjectTypeAudioClip = 42;
constexpr uint32_t kQKObjectTypeVideoClip = 43;
constexpr uint32_t kQKObjectTypeBackground = 44;
constexpr uint32_t kQKObjectTypeCard = 45;
constexpr uint32_t kQKObjectTypeGroup = 47;
constexpr uint32_t kQKObjectTypeAnyControl = 48;
constexpr uint32_t kQKObjectTypeButton = 49;
constexpr uint32_t kQKObjectTypeScrollbar = 51;
constexpr uint32_t kQKObjectTypePlayer = 52;
constexpr uint32_t kQKObjectTypeImage = 53;
constexpr uint32_t kQKObjectTypeGraphic = 54;
constexpr uint32_t kQKObjectTypeEPS = 55;
constexpr uint32_t kQKObjectTypeMagnifier = 56;
constexpr uint32_t kQKObjectTypeColorPalette = 57;
constexpr uint32_t kQKObjectTypeField = 58;

// Chunk part kinds: how a chunk names one object among its siblings.
constexpr uint32_t kQKChunkPartThis = 10;
constexpr uint32_t kQKChunkPartFirst = 11; // to 20 the tenth
constexpr uint32_t kQKChunkPartTenth = 20;
constexpr uint32_t kQKChunkPartLast = 21;
constexpr uint32_t kQKChunkPartNext = 22;
constexpr uint32_t kQKChunkPartPrevious = 23;
constexpr uint32_t kQKChunkPartMiddle = 24;
constexpr uint32_t kQKChunkPartAny = 25;
constexpr uint32_t kQKChunkPartById = 27;
constexpr uint32_t kQKChunkPartByExpression = 28; // a number or a name

// Stored flags of the object base (subclasses use the other bits). A new object has 0x960.
constexpr uint32_t kQKObjectFlagFontAttributes = 0x8; // stack files only; clear in memory
constexpr uint32_t kQKObjectFlagHasScript = 0x10;
constexpr uint32_t kQKObjectFlagShowBorder = 0x20;
constexpr uint32_t kQKObjectFlagOpaque = 0x40;
constexpr uint32_t kQKObjectFlagShadow = 0x80;
constexpr uint32_t kQKObjectFlagThreeD = 0x100;
constexpr uint32_t kQKObjectFlagVisible = 0x800;
constexpr uint32_t kQKObjectFlagDisabled = 0x1000;
constexpr uint32_t kQKObjectFlagTraversalOn = 0x2000;
constexpr uint32_t kQKObjectFlagLockLocation = 0x8000000;
constexpr uint32_t kQKObjectFlagsDefault = 0x960;

// Run-time state bits (not saved).
constexpr uint32_t kQKObjectStateNoMessages = 0x1;
constexpr uint32_t kQKObjectStateSelected = 0x8;
constexpr uint32_t kQKObjectStateFocused = 0x10;
constexpr uint32_t kQKObjectStateMenuPressed = 0x20; // the press went into the popped-up menu
constexpr uint32_t kQKObjectStateHilited = 0x40;
constexpr uint32_t kQKObjectStateGestures = 0xf80;   // move and resize gestures of controls
constexpr uint32_t kQKObjectStateGrabbed = 1u << 30;
constexpr uint32_t kQKObjectStateMenuOpen = 1u << 31;

// Handled-message bits, set when the script compiles; 0x8 marks a script that failed to.
constexpr uint8_t kQKHandlesIdle = 0x1;
constexpr uint8_t kQKHandlesMouseWithin = 0x2;
constexpr uint8_t kQKHandlesMouseStillDown = 0x4;
constexpr uint8_t kQKScriptFailedToCompile = 0x8;
constexpr uint8_t kQKHandlesOpenControl = 0x10;
constexpr uint8_t kQKHandlesPreOpenControl = 0x20;
constexpr uint8_t kQKHandlesResizeControl = 0x40;
constexpr uint8_t kQKHandlesCloseControl = 0x80;

// Extra flags.
constexpr uint8_t kQKExtraFlagCantSelect = 0x1;
constexpr uint8_t kQKExtraFlagReserved = 0x2;
constexpr uint8_t kQKExtraFlagHideFocusBorder = 0x4;

// Font flags: which text attributes the object sets itself, and its Unicode bits.
constexpr uint8_t kQKFontFlagFont = 0x1;
constexpr uint8_t kQKFontFlagStyle = 0x2;
constexpr uint8_t kQKFontFlagSize = 0x4;
constexpr uint8_t kQKFontFlagsOwn = 0x7;
constexpr uint8_t kQKFontFlagUnicode = 0x40;
constexpr uint8_t kQKFontFlagUnicodeEntry = 0x80;

// Bookkeeping byte A: observed, changed while observed, in the stack's control-id cache.
// Bits 0x4 and 0x8 mark a resize gesture begun and ended (control_gestures.cpp); 0x10 and
// 0x20 a graphic's gradient edit begun and ended (graphic_edit_tool.cpp).
constexpr uint8_t kQKBookkeepingObserved = 0x1;
constexpr uint8_t kQKBookkeepingChanged = 0x2;
constexpr uint8_t kQKBookkeepingGradientEditBegun = 0x10;
constexpr uint8_t kQKBookkeepingGradientEditEnded = 0x20;
constexpr uint8_t kQKBookkeepingInIdCache = 0x80;
// Bookkeeping byte B: copied with the object; registered as a behaviour source.
constexpr uint8_t kQKBookkeepingCopied = 0x1;
constexpr uint8_t kQKBookkeepingBehaviorSource = 0x2;

// Name and id forms of getNameProperty (property ids).
constexpr uint32_t kQKNameFormName = 215;
constexpr uint32_t kQKNameFormShortName = 216;
constexpr uint32_t kQKNameFormAbbreviatedName = 217;
constexpr uint32_t kQKNameFormLongName = 218;
constexpr uint32_t kQKNameFormId = 219;
constexpr uint32_t kQKNameFormShortId = 220;
constexpr uint32_t kQKNameFormAbbreviatedId = 221;
constexpr uint32_t kQKNameFormLongId = 222;
// The owner property and its short, abbreviated and long forms (the name forms of the owner).
constexpr uint32_t kQKPropertyOwner = 354;
constexpr uint32_t kQKPropertyLongOwner = 357;

// alignToRect's codes: horizontally 1 left outside ... 5 right outside, vertically 6 above
// ... 10 below; 3 and 8 centre.
constexpr uint32_t kQKAlignLeftOutside = 1;
constexpr uint32_t kQKAlignCenterHorizontally = 3;
constexpr uint32_t kQKAlignRightOutside = 5;
constexpr uint32_t kQKAlignAbove = 6;
constexpr uint32_t kQKAlignCenterVertically = 8;
constexpr uint32_t kQKAlignBelow = 10;

// Raised when an observed object changes.
extern bool QKobjectschanged;

// The ids, or the short names (one reference each), of a ring of objects from its first
// one: every object, or only those of the type. The arrays come from QKMemoryNewArray and
// are the caller's; none for an empty ring. A failed name stops the walk with error status.
bool QKObjectListCopyIds(QKObject *first, bool all, uint32_t type, uint32_t &r_count, uint32_t *&r_ids);
bool QKObjectListCopyShortNames(QKExecutionContext &ctx, QKObject *first, bool all, uint32_t type,
                                uint32_t &r_count, QKStringRef *&r_names);

// One entry of an object's pattern array.
struct QKObjectPattern {
    uint32_t id;
    QKPattern *locked; // only while open
};

// The object's own text attributes; a field whose font flag is clear holds none or 0.
struct QKObjectFontAttributes {
    QKNameRef name;
    uint16_t style;
    uint16_t size;
};

// What an object covers, as lockShape describes it: nothing; a rectangle placed by a
// transform (a stack's window area); a mask, whose bitmap's alpha is the coverage, its scale
// (bitmap pixels to a stack pixel, 0 meaning 1) and the stack point of its top left; or the
// object's rectangle. A mask's bitmap stays the object's, valid until unlockShape.
constexpr uint32_t kQKShapeEmpty = 0;
constexpr uint32_t kQKShapeTransformedArea = 1;
constexpr uint32_t kQKShapeMask = 2;
constexpr uint32_t kQKShapeRectangle = 3;
struct QKObjectShape {
    uint32_t kind;
    QKRectangle rect;
    QKGfxAffineTransform transform = {1, 0, 0, 1, 0, 0};
    QKImageBitmap *bitmap = nullptr;
    float scale = 0;
    QKPoint origin = {0, 0};
};

// A shape as pixels (QKObject::renderShapeBitmap): a mask's own bitmap, or one rendered for
// the occasion and owned here (QKShapeBitmapRelease frees it).
struct QKShapeBitmap {
    QKImageBitmap *bitmap;
    float scale;
    QKPoint origin;
    bool owned;
};
void QKShapeBitmapRelease(QKShapeBitmap &x_bitmap);

// An object's colour and pattern tables as one record: what exchangeColorTable swaps in
// and out whole. Arrays come from QKMemoryNewArray; names are references (null: none).
struct QKObjectColorTable {
    QKColor *colors;
    QKStringRef *names; // one a colour
    QKObjectPattern *patterns;
    uint16_t count;
    uint16_t pattern_count;
    uint16_t presence; // bits 0-7 colour slots, 8-15 pattern slots
};
// Releases the names and frees the arrays; the record is left empty.
void QKObjectColorTableFree(QKObjectColorTable &x_table);

// The selection feedback of a window (objects/selection_drawing.cpp): the current card's
// selection handles are one sprite of the tile cache, in front of every layer, so that a
// change of the selection renders no scenery tile. What the last frame showed is kept as a
// signature; a change renders the sprite anew.
struct QKSelectionSprite {
    uint32_t layer;     // the sprite's id in the cache, 0 none
    uint64_t signature; // of the handles the sprite shows
};

// While a window's cache renders its tiles, controls leave their selection handles to the
// selection sprite.
extern bool QKselectionhandlesinsprite;

// A select or deselect under way: a redraw of that object that changes nothing but its
// selection state keeps the object's tiles (its handles are the sprite's).
class QKSelectionRedrawScope {
public:
    explicit QKSelectionRedrawScope(QKObject *object);
    ~QKSelectionRedrawScope();
    QKSelectionRedrawScope(const QKSelectionRedrawScope &) = delete;
    QKSelectionRedrawScope &operator=(const QKSelectionRedrawScope &) = delete;
    // True when the object's redraw shows only a change of its selection; anything else
    // changed becomes the new baseline.
    static bool selectionOnly(QKObject *object);

private:
    QKObject *m_saved_object;
    uint32_t m_saved_state;
};

class QKObject : public QKListNode {
public:
    QKObject();
    QKObject(const QKObject &source);
    QKObject &operator=(const QKObject &) = delete;

    // -----------------------------------------------------------------------------------
    // Virtual operations, in table order (slot 1 is the list hook of QKListNode).

    ~QKObject() override;                                                               // 0
    virtual uint32_t getType() const;                                                   // 2
    virtual const char *getTypeString() const;                                          // 3
    // The class's table: the same for every object of a class (getProperty keeps it per
    // dynamic type), so a class whose objects need other records overrides the extra table.
    virtual const QKPropertyTable *getPropertyTable() const;                            // 4
    virtual const QKPropertyTable *getExtraPropertyTable() const;                       // 5
    // Style 1 visits the object before its children, 0 after them; the part id limits a
    // walk to one card (0 all). Answers whether the walk goes on.
    virtual bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor);     // 6
    // Stream status 0 success, 2 error, 3 end of file.
    virtual uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended);    // 7
    virtual uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part);     // 8
    virtual uint32_t load(QKFileHandle *stream, uint32_t version);                      // 9
    virtual uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length); // 10
    virtual void open();                                                                // 11
    virtual void close();                                                               // 12
    virtual void keyFocus();                                                            // 13
    virtual bool focusNext(bool flag);                                                  // 14
    virtual bool focusPrevious(bool flag);                                              // 15
    virtual void keyUnfocus();                                                          // 16
    virtual bool keyDown(QKStringRef key_text, uint32_t key_code);                      // 17
    virtual bool keyUp(QKStringRef key_text, uint32_t key_code);                        // 18
    virtual bool mouseMove(int16_t x, int16_t y);                                       // 19
    virtual void takeMouseFocus(bool flag);                                             // 20
    virtual void mouseUnfocus();                                                        // 21
    virtual void mouseDrag();                                                           // 22
    virtual bool mouseDown(uint16_t button);                                            // 23
    virtual bool mouseUp(uint16_t button);                                              // 24
    virtual bool mouseDoubleDown(uint16_t button);                                      // 25
    virtual bool mouseDoubleUp(uint16_t button);                                        // 26
    // A pending message of the object fell due.
    virtual void timer(QKNameRef name, QKParameter *parameters);                        // 27
    virtual uint16_t getFocusBorderWidth() const;                                       // 28
    virtual void setRect(const QKRectangle &rect);                                      // 29
    virtual void select();                                                              // 30
    virtual void deselect();                                                            // 31
    virtual bool deleteObject();                                                        // 32
    virtual void paste();                                                               // 33
    virtual void undo(QKUndoRecord *record);                                            // 34
    virtual void freeUndo(QKUndoRecord *record);                                        // 35
    virtual QKStack *getStack();                                                        // 36
    // The handler chain: own handlers, then the parent when a pass-up object is given.
    virtual uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up); // 37
    virtual void closeMenu(bool unfocus, bool cascade);                                 // 38
    virtual void recompute();                                                           // 39
    virtual bool lockShape(QKObjectShape &r_shape);                                     // 40
    virtual void unlockShape(QKObjectShape &x_shape);                                   // 41
    // Answers whether the font changed.
    virtual bool recomputeFonts(QKFont *parent_font);                                   // 42
    virtual QKRectangle getEffectiveRect(bool include_focus_border);                    // 43
    virtual void relayer(QKControl *control, QKControl *before);                        // 44
    virtual void removeControl(QKControl *control);                                     // 45
    virtual void addControl(QKControl *control, QKControl *before);                     // 46
    virtual bool resolveBehaviour();                                                    // 47
    virtual void scheduleDeletion(bool keep);                                           // 48
    // Whether the object is affected by the image's change.
    virtual bool imageChanged(QKImage *image, bool deleted);                            // 49

    // Property setters, slots 50-98, in their table order. The setter adapters of the
    // property tables call these, so a subclass's override runs; each answers false with
    // the context's status set when it fails, and the property keeps its value.
    virtual bool setIdProperty(QKExecutionContext &ctx, uint32_t id);                   // 50
    virtual bool setNameProperty(QKExecutionContext &ctx, QKStringRef name);            // 51
    // The eight pixels, colours and patterns in slot order (fore, back, hilite, border,
    // top, bottom, shadow, focus); colours are "Interface.NamedColor" records (an empty name
    // unsets), pixels and patterns absent when null. An open group or control is redrawn.
    virtual bool setForePixelProperty(QKExecutionContext &ctx, uint32_t *pixel);        // 52
    virtual bool setBackPixelProperty(QKExecutionContext &ctx, uint32_t *pixel);        // 53
    virtual bool setHilitePixelProperty(QKExecutionContext &ctx, uint32_t *pixel);      // 54
    virtual bool setBorderPixelProperty(QKExecutionContext &ctx, uint32_t *pixel);      // 55
    virtual bool setTopPixelProperty(QKExecutionContext &ctx, uint32_t *pixel);         // 56
    virtual bool setBottomPixelProperty(QKExecutionContext &ctx, uint32_t *pixel);      // 57
    virtual bool setShadowPixelProperty(QKExecutionContext &ctx, uint32_t *pixel);      // 58
    virtual bool setFocusPixelProperty(QKExecutionContext &ctx, uint32_t *pixel);       // 59
    virtual bool setForeColorProperty(QKExecutionContext &ctx, void *color);            // 60
    virtual bool setBackColorProperty(QKExecutionContext &ctx, void *color);            // 61
    virtual bool setHiliteColorProperty(QKExecutionContext &ctx, void *color);          // 62
    virtual bool setBorderColorProperty(QKExecutionContext &ctx, void *color);          // 63
    virtual bool setTopColorProperty(QKExecutionContext &ctx, void *color);             // 64
    virtual bool setBottomColorProperty(QKExecutionContext &ctx, void *color);          // 65
    virtual bool setShadowColorProperty(QKExecutionContext &ctx, void *color);          // 66
    virtual bool setFocusColorProperty(QKExecutionContext &ctx, void *color);           // 67
    virtual bool setForePatternProperty(QKExecutionContext &ctx, uint32_t *pattern);    // 68
    virtual bool setBackPatternProperty(QKExecutionContext &ctx, uint32_t *pattern);    // 69
    virtual bool setHilitePatternProperty(QKExecutionContext &ctx, uint32_t *pattern);  // 70
    virtual bool setBorderPatternProperty(QKExecutionContext &ctx, uint32_t *pattern);  // 71
    virtual bool setTopPatternProperty(QKExecutionContext &ctx, uint32_t *pattern);     // 72
    virtual bool setBottomPatternProperty(QKExecutionContext &ctx, uint32_t *pattern);  // 73
    virtual bool setShadowPatternProperty(QKExecutionContext &ctx, uint32_t *pattern);  // 74
    virtual bool setFocusPatternProperty(QKExecutionContext &ctx, uint32_t *pattern);   // 75
    // Absent or 0 clears the own attribute; the text style is an "Interface.TextStyle"
    // record (uint16_t).
    virtual bool setTextHeightProperty(QKExecutionContext &ctx, uint32_t *height);      // 76
    virtual bool setTextFontProperty(QKExecutionContext &ctx, QKStringRef font);        // 77
    virtual bool setTextSizeProperty(QKExecutionContext &ctx, uint32_t *size);          // 78
    virtual bool setTextStyleProperty(QKExecutionContext &ctx, void *style);            // 79
    virtual bool setShowBorderProperty(QKExecutionContext &ctx, bool value);            // 80
    virtual bool setShowFocusBorderProperty(QKExecutionContext &ctx, bool value);       // 81
    virtual bool setBorderWidthProperty(QKExecutionContext &ctx, uint32_t width);       // 82
    virtual bool setOpaqueProperty(QKExecutionContext &ctx, bool value);                // 83
    // An "Interface.Shadow" record (QKInterfaceShadow).
    virtual bool setShadowProperty(QKExecutionContext &ctx, void *shadow);              // 84
    virtual bool setThreeDProperty(QKExecutionContext &ctx, bool value);                // 85
    virtual bool setVisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value);   // 86
    virtual bool setInvisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value); // 87
    virtual bool setEnabledProperty(QKExecutionContext &ctx, uint32_t part, bool value);   // 88
    virtual bool setDisabledProperty(QKExecutionContext &ctx, uint32_t part, bool value);  // 89
    virtual bool setInkProperty(QKExecutionContext &ctx, int32_t ink);                  // 90
    virtual bool setCantSelectProperty(QKExecutionContext &ctx, bool value);            // 91
    virtual bool setBlendLevelProperty(QKExecutionContext &ctx, uint32_t level);        // 92
    virtual bool setWidthProperty(QKExecutionContext &ctx, uint32_t width);             // 93
    virtual bool setEffectiveWidthProperty(QKExecutionContext &ctx, uint32_t width);    // 94
    virtual bool setHeightProperty(QKExecutionContext &ctx, uint32_t height);           // 95
    virtual bool setEffectiveHeightProperty(QKExecutionContext &ctx, uint32_t height);  // 96
    virtual bool setRectProperty(QKExecutionContext &ctx, QKRectangle rect);            // 97
    virtual bool setEffectiveRectProperty(QKExecutionContext &ctx, QKRectangle rect);   // 98

    // -----------------------------------------------------------------------------------
    // Identity and naming.

    uint32_t getId() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    uint16_t getAltId() const { return m_altid; }
    void setAltId(uint16_t altid) { m_altid = altid; }
    QKObject *getParent() const { return m_parent; }
    void setParent(QKObject *parent) { m_parent = parent; }
    // Borrowed; the empty name when unnamed.
    QKNameRef getName() const { return m_name; }
    // Caseless.
    bool hasName(QKNameRef name) const;
    // Replaces the name; the old one is released.
    void assignName(QKNameRef name);
    bool assignNameFromCString(const char *name);
    // Borrowed; the empty string when there is none.
    QKStringRef getScript() const { return m_script; }
    // Retains the new script and releases the old one; nothing else.
    void setScriptValue(QKStringRef script);
    QKStringRef getTooltip() const { return m_tooltip; }
    // Retains the new tooltip and releases the old one; nothing else.
    void setTooltipValue(QKStringRef tooltip);
    // A name or id text (one reference); false for other forms or when an owner's fails.
    bool getNameProperty(uint32_t form, QKStringRef &r_text);
    // Sends "editScript" with the long id (and the position, when given) to the current
    // card of the object's stack.
    void editScript(QKStringRef position);
    // A new native copy of the name (QKMemoryDeallocate frees it); null when out of memory.
    char *getNameAsCString() const;

    // -----------------------------------------------------------------------------------
    // Lookups.

    // The card of the object's stack with that id, or its current card for 0.
    QKCard *getCard(uint32_t card_id);
    QKWindowRef getStackWindow();
    QKParentScript *getParentScript() const;
    // The behaviour link: the object's use of its behaviour (owned).
    QKParentScriptUse *getParentScriptUse() const { return m_parent_script; }
    void setParentScriptUse(QKParentScriptUse *use) { m_parent_script = use; }
    // The stack's main stack: its owner when that is a stack, else the stack itself.
    QKObject *getMainStack();
    // A stack holds objects used as behaviours (a run-time mark: no stored flag carries it).
    bool holdsBehaviors() const { return m_holds_behaviors; }
    void setHoldsBehaviors(bool on) { m_holds_behaviors = on; }
    // The script-local declarations of the object's compiled script (compiled first when it
    // is not), in order: the count, and the name and initial value (null: none) of one, both
    // borrowed.
    virtual uint32_t getScriptLocalCount();
    virtual bool getScriptLocalDeclaration(uint32_t index, QKNameRef &r_name, QKValueRef &r_initial);
    bool isVisibleThroughGroups() const;
    bool signalGroupBoundsChanged();
    void afterVisibilityChange();
    bool isSelectable(bool this_object_only) const;
    // An image for icons and patterns, through the behaviours of each level up to the first
    // stack, then the object's own stack.
    // Each answers an image (type 53) or null; findImage looks by id when the id is not 0.
    QKObject *findImage(uint32_t id, QKNameRef name);
    QKObject *resolveImageById(uint32_t id);
    QKObject *resolveImageByName(QKNameRef name);

    // -----------------------------------------------------------------------------------
    // Geometry and flags.

    const QKRectangle &getRect() const { return m_rect; }
    void alignToRect(const QKRectangle &reference, uint32_t horizontal, uint32_t vertical);

    uint32_t getFlags() const { return m_flags; }
    bool getFlag(uint32_t bits) const { return (m_flags & bits) != 0; }
    bool changeFlags(bool set, uint32_t bits);
    void setFlag(bool set, uint32_t bits);
    uint32_t getState() const { return m_state; }
    bool getStateBits(uint32_t bits) const { return (m_state & bits) != 0; }
    bool changeStates(bool set, uint32_t bits);
    void setState(bool set, uint32_t bits);
    uint8_t getExtraFlags() const { return m_extraflags; }
    uint8_t getBorderWidth() const { return m_borderwidth; }
    uint8_t getInk() const { return m_ink; }
    void setInk(uint8_t ink) { m_ink = ink; }
    void setBorderWidth(uint8_t width) { m_borderwidth = width; }
    uint16_t getTextHeight() const { return m_text_height; }
    bool changeExtraFlags(bool set, uint8_t bits);
    void setExtraFlag(bool set, uint8_t bits);
    // Clears state bit 0x1 when deliver is true, sets it otherwise.
    void setMessagesSuppressed(bool deliver) { setState(!deliver, kQKObjectStateNoMessages); }
    void markChanged(uint32_t property_id);

    uint8_t getBookkeepingA() const { return m_bookkeeping_a; }
    void setBookkeepingA(bool set, uint8_t bits) {
        m_bookkeeping_a = uint8_t(set ? m_bookkeeping_a | bits : m_bookkeeping_a & ~bits);
    }
    uint8_t getBookkeepingB() const { return m_bookkeeping_b; }
    void setBookkeepingB(bool set, uint8_t bits) {
        m_bookkeeping_b = uint8_t(set ? m_bookkeeping_b | bits : m_bookkeeping_b & ~bits);
    }
    // A behaviour record resolves to the object.
    bool isBehaviorSource() const { return (m_bookkeeping_b & kQKBookkeepingBehaviorSource) != 0; }
    void setBehaviorSource(bool on) { setBookkeepingB(on, kQKBookkeepingBehaviorSource); }

    uint32_t getOpenCount() const { return uint32_t(m_opened); }
    // Hands the card's selection handles to the cache as one sprite (front-most: called
    // first in the frame); x_state is the window's.
    static void drawSelection(QKCard *card, QKTileCache &cache, QKSelectionSprite &x_state);
    // The open count changed without the open or close work (a stack's resource hold).
    void adjustOpenCount(int32_t delta) { m_opened += delta; }
    // The stored opacity (0-100): 100 less the blend level.
    uint8_t getBlendLevel() const { return m_opacity; }
    // Stores the opacity (0-100) without a redraw (a record's reader).
    void setOpacityValue(uint8_t opacity) { m_opacity = opacity > 100 ? 100 : opacity; }
    uint8_t getHandledMessages() const { return m_hashandlers; }
    // A handler of the kind installed from outside the script (the idle callback).
    void addHandledMessages(uint8_t bits) { m_hashandlers = uint8_t(m_hashandlers | bits); }
    uint8_t getRunningHandlerDepth() const { return m_scriptdepth; }
    QKHandlerList *getHandlerList() const { return m_handlers; }
    uint8_t getFontFlags() const { return m_font_flags; }
    // Font flags bit 6: the object's text is Unicode, so its font is entered in the stack's
    // font table as a Unicode font and a reader of an older file sees the entry's bit 7.
    void setUnicodeText(bool unicode) {
        m_font_flags = uint8_t(unicode ? m_font_flags | kQKFontFlagUnicode : m_font_flags & ~kQKFontFlagUnicode);
    }
    const QKObjectFontAttributes *getFontAttributes() const { return m_font_attrs; }
    // Sets or clears one of the own text attributes (font flags bits 0-2).
    bool setFontAttribute(uint8_t flag, QKNameRef name, uint16_t value);
    QKFont *getFont() const { return m_font; }
    uint16_t getColorCount() const { return m_ncolors; }
    const QKColor *getColors() const { return m_colors; }
    uint16_t getPatternCount() const { return m_npatterns; }
    const QKObjectPattern *getPatterns() const { return m_patterns; }
    uint16_t getPresenceBits() const { return m_dflags; }
    // Sets the colour of a slot (0-7), with an optional name; false when memory runs out.
    bool setColorSlot(uint32_t slot, const QKColor &color, QKStringRef name);
    // Sets the pattern id of a slot (0-7); false when memory runs out.
    bool setPatternSlot(uint32_t slot, uint32_t pattern_id);
    // The object takes the table's colours, names, patterns and presence bits, and the
    // table the object's (the image record writes its palette as the object's colours).
    void exchangeColorTable(QKObjectColorTable &x_table);

    // -----------------------------------------------------------------------------------
    // Colours, patterns, text attributes and border drawing (object_colors.cpp,
    // object_fonts.cpp, object_borders.cpp; see object_colors.h). Slots 0-7: fore, back,
    // hilite, border, top, bottom, shadow, focus. Property accessors answer false with the
    // context's status set when they fail; values in the forms of script/property_fetch.h.

    // Whether the slot has an own colour (pattern), and the index of its entry.
    bool getColorIndex(uint32_t slot, uint16_t &r_index) const;
    bool getPatternIndex(uint32_t slot, uint16_t &r_index) const;
    // An empty entry at the slot's place (no name; a null pattern); false when memory runs
    // out, nothing changed.
    bool addColorEntry(uint32_t slot, uint16_t &r_index);
    void removeColorEntry(uint32_t slot, uint16_t index);
    bool addPatternEntry(uint32_t slot, uint16_t &r_index);
    void removePatternEntry(uint32_t slot, uint16_t index);
    // Empty text removes the slot's pattern; else an unsigned number (359 otherwise), ids
    // below 136 stored plus 136, the slot's colour removed.
    bool setPatternSlot(QKExecutionContext &ctx, uint32_t slot, QKStringRef text);
    // Line n for slot n; stops at the first failure.
    bool setPatternsFromText(QKExecutionContext &ctx, QKStringRef text);
    // The pixel of the nearest object up to the dispatcher with an own colour in the slot.
    uint32_t getColorValue(uint32_t slot);
    // The effective colour (true) or pattern (false; null when none is locked) of a slot; a
    // null context draws in full depth.
    bool lookupColor(uint32_t slot, bool hilite, bool three_d, QKColor &r_color, QKPattern *&r_pattern,
                     int16_t &r_x, int16_t &r_y, QKDrawingContext *context, QKObject *requester);
    void setDrawingColor(QKDrawingContext &context, uint32_t slot, bool hilited, bool three_d);
    // Locking: the object is open, or is a stack that holds its patterns while closed.
    bool locksPatterns() const;

    // The colour, pixel and pattern properties: the shared workers, by property id.
    bool getColorForProperty(QKExecutionContext &ctx, uint32_t property_id, bool walk, void *r_color);
    bool getPixelForProperty(QKExecutionContext &ctx, uint32_t property_id, bool walk, uint32_t &r_pixel);
    bool getPatternForProperty(QKExecutionContext &ctx, uint32_t property_id, bool walk, uint32_t *&r_pattern);
    bool setColorSlot(QKExecutionContext &ctx, uint32_t slot, const QKInterfaceNamedColor &color);
    bool setPixelForProperty(QKExecutionContext &ctx, uint32_t property_id, uint32_t *pixel);
    bool setPatternSlotId(QKExecutionContext &ctx, uint32_t slot, uint32_t *pattern);
#define QK_OBJECT_SLOT_ACCESSORS(Slot)                                                                   \
    bool get##Slot##Color(QKExecutionContext &ctx, void *r_color);                                       \
    bool getEffective##Slot##Color(QKExecutionContext &ctx, void *r_color);                              \
    bool get##Slot##Pixel(QKExecutionContext &ctx, uint32_t *&r_pixel);                                  \
    bool getEffective##Slot##Pixel(QKExecutionContext &ctx, uint32_t &r_pixel);                          \
    bool get##Slot##Pattern(QKExecutionContext &ctx, uint32_t *&r_pattern);                              \
    bool getEffective##Slot##Pattern(QKExecutionContext &ctx, uint32_t *&r_pattern);
    QK_OBJECT_SLOT_ACCESSORS(Foreground)
    QK_OBJECT_SLOT_ACCESSORS(Background)
    QK_OBJECT_SLOT_ACCESSORS(Hilite)
    QK_OBJECT_SLOT_ACCESSORS(Border)
    QK_OBJECT_SLOT_ACCESSORS(Top)
    QK_OBJECT_SLOT_ACCESSORS(Bottom)
    QK_OBJECT_SLOT_ACCESSORS(Shadow)
    QK_OBJECT_SLOT_ACCESSORS(Focus)
#undef QK_OBJECT_SLOT_ACCESSORS
    // penBack and fillBack: empty, and accepted without effect.
    bool getPenBack(QKExecutionContext &ctx, QKValueRef &r_value);
    bool setPenBack(QKExecutionContext &ctx, QKValueRef value);
    // penPattern and brushPattern read absent and set pattern slot 0 and 1.
    bool getPenPattern(QKExecutionContext &ctx, uint32_t *&r_pattern);
    bool setPenPattern(QKExecutionContext &ctx, uint32_t *pattern);
    bool setBrushPattern(QKExecutionContext &ctx, uint32_t *pattern);
    // "colors" and "patterns": eight lines, one a slot.
    bool getColorsList(QKExecutionContext &ctx, bool effective, QKStringRef &r_list);
    bool getColorsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getEffectiveColorsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool setColors(QKExecutionContext &ctx, QKStringRef list);
    bool getPatternsList(QKExecutionContext &ctx, bool effective, QKStringRef &r_list);
    bool getPatternsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool getEffectivePatternsProperty(QKExecutionContext &ctx, QKStringRef &r_list);
    bool setPatterns(QKExecutionContext &ctx, QKStringRef list);

    // Effective text attributes: the owners' first (up to the dispatcher or an object that
    // sets all three), then this object's own. The name is borrowed.
    void getFontAttributes(QKNameRef &r_name, uint16_t &r_size, uint16_t &r_style);
    QKNameRef lookupEffectiveTextFont();
    uint16_t lookupEffectiveTextSize();
    uint16_t lookupEffectiveTextStyle();
    // The own height, else the effective size * 4 / 3.
    uint16_t lookupEffectiveTextHeight();
    bool hasOwnFontAttributes() const;
    // Whether a record of the object carries a font index.
    bool hasFontAttributes() const;
    // Font attributes without all three own: the record keeps the flags in its block.
    bool needsFontFlagsBlock() const;
    // The stack font table's index of the effective attributes.
    uint16_t getFontIndex();
    // An empty name, size 0 or style 0 clears that attribute; false when memory runs out.
    bool setFontAttributes(QKStringRef name, uint16_t size, uint16_t style);
    // which: 0 frees the record; else the attributes of bits 1 name, 2 style, 4 size.
    bool changeFontAttributes(uint8_t which, QKStringRef name, uint16_t size, uint16_t style);
    void freeFontRecord();
    void mapFont();
    void releaseFont();
    // {0, -ascent, width, ascent + descent} of the text in the object's font.
    QKRectangle getTextBounds(QKStringRef text);
    void drawText(QKDrawingContext &context, int16_t x, int16_t y, QKStringRef text, QKFont *font);

    // The text attribute properties (their setters are virtual, above).
    bool getTextFontProperty(QKExecutionContext &ctx, QKStringRef &r_font);
    bool getEffectiveTextFontProperty(QKExecutionContext &ctx, QKStringRef &r_font);
    bool getTextSizeProperty(QKExecutionContext &ctx, uint32_t *&r_size);
    bool getEffectiveTextSizeProperty(QKExecutionContext &ctx, uint32_t &r_size);
    bool getTextStyleProperty(QKExecutionContext &ctx, void *r_style);
    bool getEffectiveTextStyleProperty(QKExecutionContext &ctx, void *r_style);
    // textStyle[keyword]: whether the own style (plain without one) has the attribute.
    bool getTextStyleElementProperty(QKExecutionContext &ctx, QKNameRef index, bool &r_on);
    bool setTextStyleElementProperty(QKExecutionContext &ctx, QKNameRef index, bool on);
    bool getTextHeightProperty(QKExecutionContext &ctx, uint32_t *&r_height);
    bool getEffectiveTextHeightProperty(QKExecutionContext &ctx, uint32_t &r_height);
    bool getTextAlignProperty(QKExecutionContext &ctx, int32_t *&r_align);
    bool getEffectiveTextAlignProperty(QKExecutionContext &ctx, int32_t &r_align);
    bool setTextAlignProperty(QKExecutionContext &ctx, int32_t *align);

    // Drawing helpers: the drop shadow, the 3-D border (type 0-3, 2 and 3 reversed), the
    // plain border.
    void drawShadow(QKDrawingContext &context, const QKRectangle &rect, int16_t offset);
    void draw3DBorder(QKDrawingContext &context, const QKRectangle &rect, uint32_t type, uint16_t width);
    void drawBorder(QKDrawingContext &context, const QKRectangle &rect, uint16_t width);

    // Property accessors of the object table (object_property_table.cpp lists them). Each
    // takes its record's value form after the context (script/property_fetch.h), the part
    // id first for the per-card ones; false with the context's status set on failure.

    // Identity, script and behaviour (object_identity_properties.cpp).
    bool getIdProperty(QKExecutionContext &ctx, uint32_t &r_id);
    bool getAbbreviatedIdProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getLongIdProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getPlainNameProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getShortNameProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getAbbreviatedNameProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getLongNameProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getAltIdProperty(QKExecutionContext &ctx, uint32_t &r_id);
    bool setAltIdProperty(QKExecutionContext &ctx, uint32_t id);
    // An "Interface.Layer" record (uint32_t).
    bool getLayerProperty(QKExecutionContext &ctx, uint32_t part, void *r_layer);
    bool setLayerProperty(QKExecutionContext &ctx, uint32_t part, void *layer);
    bool getScriptProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool setScriptProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getBehaviorProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool setBehaviorProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getNumProperty(QKExecutionContext &ctx, uint32_t part, uint32_t &r_number);
    bool getOwnerProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getShortOwnerProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getAbbreviatedOwnerProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    bool getLongOwnerProperty(QKExecutionContext &ctx, QKStringRef &r_text);
    // "properties": the per-type list of keys read into a new array, or applied from one.
    bool getPropertiesProperty(QKExecutionContext &ctx, uint32_t part, QKArrayRef &r_array);
    bool getEffectivePropertiesProperty(QKExecutionContext &ctx, uint32_t part, QKArrayRef &r_array);
    bool setPropertiesProperty(QKExecutionContext &ctx, uint32_t part, QKArrayRef array);

    // Appearance and state (object_appearance_properties.cpp).
    bool getLockLocationProperty(QKExecutionContext &ctx, bool &r_value);
    bool setLockLocationProperty(QKExecutionContext &ctx, bool value);
    bool getShowBorderProperty(QKExecutionContext &ctx, bool &r_value);
    bool getShowFocusBorderProperty(QKExecutionContext &ctx, bool &r_value);
    bool getBorderWidthProperty(QKExecutionContext &ctx, uint32_t &r_width);
    bool getOpaqueProperty(QKExecutionContext &ctx, bool &r_value);
    bool getShadowProperty(QKExecutionContext &ctx, void *r_shadow);
    bool getShadowOffsetProperty(QKExecutionContext &ctx, int32_t &r_offset);
    bool setShadowOffsetProperty(QKExecutionContext &ctx, int32_t offset);
    bool getThreeDProperty(QKExecutionContext &ctx, bool &r_value);
    bool getVisibleProperty(QKExecutionContext &ctx, uint32_t part, bool &r_value);
    bool getEffectiveVisibleProperty(QKExecutionContext &ctx, uint32_t part, bool &r_value);
    bool getInvisibleProperty(QKExecutionContext &ctx, uint32_t part, bool &r_value);
    bool getEffectiveInvisibleProperty(QKExecutionContext &ctx, uint32_t part, bool &r_value);
    bool getEnabledProperty(QKExecutionContext &ctx, uint32_t part, bool &r_value);
    bool getDisabledProperty(QKExecutionContext &ctx, uint32_t part, bool &r_value);
    bool getSelectedProperty(QKExecutionContext &ctx, bool &r_value);
    bool setSelectedProperty(QKExecutionContext &ctx, bool value);
    bool getTraversalOnProperty(QKExecutionContext &ctx, bool &r_value);
    // Virtual: a field's traversal also decides its caret and focus.
    virtual bool setTraversalOnProperty(QKExecutionContext &ctx, bool value);
    bool getInkProperty(QKExecutionContext &ctx, int32_t &r_ink);
    bool getCantSelectProperty(QKExecutionContext &ctx, bool &r_value);
    bool getEffectiveCantSelectProperty(QKExecutionContext &ctx, bool &r_value);
    bool getBlendLevelProperty(QKExecutionContext &ctx, uint32_t &r_level);
    bool getEncodingProperty(QKExecutionContext &ctx, int32_t &r_encoding);
    // Visible set to the value, with the redraw and the notifications that follow.
    bool changeVisibility(QKExecutionContext &ctx, uint32_t part, bool visible);
    // An open group or control redraws its whole visible area.
    void redrawIfOpenControl();

    // Geometry (object_geometry_properties.cpp): plain and effective twins.
    bool getRectProperty(QKExecutionContext &ctx, QKRectangle &r_rect);
    bool getEffectiveRectProperty(QKExecutionContext &ctx, QKRectangle &r_rect);
    bool getWidthProperty(QKExecutionContext &ctx, uint32_t &r_width);
    bool getEffectiveWidthProperty(QKExecutionContext &ctx, uint32_t &r_width);
    bool getHeightProperty(QKExecutionContext &ctx, uint32_t &r_height);
    bool getEffectiveHeightProperty(QKExecutionContext &ctx, uint32_t &r_height);
    bool getLeftProperty(QKExecutionContext &ctx, int32_t &r_value);
    bool getEffectiveLeftProperty(QKExecutionContext &ctx, int32_t &r_value);
    bool setLeftProperty(QKExecutionContext &ctx, int32_t value);
    bool setEffectiveLeftProperty(QKExecutionContext &ctx, int32_t value);
    bool getTopProperty(QKExecutionContext &ctx, int32_t &r_value);
    bool getEffectiveTopProperty(QKExecutionContext &ctx, int32_t &r_value);
    bool setTopProperty(QKExecutionContext &ctx, int32_t value);
    bool setEffectiveTopProperty(QKExecutionContext &ctx, int32_t value);
    bool getRightProperty(QKExecutionContext &ctx, int32_t &r_value);
    bool getEffectiveRightProperty(QKExecutionContext &ctx, int32_t &r_value);
    bool setRightProperty(QKExecutionContext &ctx, int32_t value);
    bool setEffectiveRightProperty(QKExecutionContext &ctx, int32_t value);
    bool getBottomProperty(QKExecutionContext &ctx, int32_t &r_value);
    bool getEffectiveBottomProperty(QKExecutionContext &ctx, int32_t &r_value);
    bool setBottomProperty(QKExecutionContext &ctx, int32_t value);
    bool setEffectiveBottomProperty(QKExecutionContext &ctx, int32_t value);
    bool getTopLeftProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool getEffectiveTopLeftProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool setTopLeftProperty(QKExecutionContext &ctx, QKPoint point);
    bool setEffectiveTopLeftProperty(QKExecutionContext &ctx, QKPoint point);
    bool getTopRightProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool getEffectiveTopRightProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool setTopRightProperty(QKExecutionContext &ctx, QKPoint point);
    bool setEffectiveTopRightProperty(QKExecutionContext &ctx, QKPoint point);
    bool getBottomLeftProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool getEffectiveBottomLeftProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool setBottomLeftProperty(QKExecutionContext &ctx, QKPoint point);
    bool setEffectiveBottomLeftProperty(QKExecutionContext &ctx, QKPoint point);
    bool getBottomRightProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool getEffectiveBottomRightProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool setBottomRightProperty(QKExecutionContext &ctx, QKPoint point);
    bool setEffectiveBottomRightProperty(QKExecutionContext &ctx, QKPoint point);
    bool getLocationProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool getEffectiveLocationProperty(QKExecutionContext &ctx, QKPoint &r_point);
    bool setLocationProperty(QKExecutionContext &ctx, QKPoint point);
    bool setEffectiveLocationProperty(QKExecutionContext &ctx, QKPoint point);
    // Every geometry setter ends here: the plain or effective rectangle asked for.
    bool changeRectangle(QKExecutionContext &ctx, bool effective, QKRectangle rect);

    // -----------------------------------------------------------------------------------
    // Weak handles and deletion pools (deletion_pool.cpp).

    // The object's handle with one more reference; null when it cannot be made.
    QKObjectHandle *getHandle();
    void joinDeletionPool();
    // Queues the object in the innermost pool, at or outside its own, that is not done.
    void addToDeletionPool();
    void leaveDeletionPool();
    QKDeletionPool *getDeletionPool() const { return m_pool; }

    // -----------------------------------------------------------------------------------
    // Messages (message_path.cpp).

    uint32_t message(QKNameRef name, QKParameter *parameters, bool change_default, bool send, bool force);
    uint32_t messageWithString(QKNameRef name, QKStringRef first);
    // A send of one string that is made only when something may hear the send: make writes
    // it (with context) into x_made on the first send that needs it, later sends reuse it,
    // and the caller releases it. A send that nothing hears goes without its string; when
    // make fails the send is not made and the answer is an error.
    uint32_t messageWithMadeString(QKNameRef name, bool (*make)(const void *context, QKStringRef &r_text),
                                   const void *context, QKStringRef &x_made);
    uint32_t messageWithTwoStrings(QKNameRef name, QKStringRef first, QKStringRef second);
    uint32_t messageWithThreeStrings(QKNameRef name, QKStringRef first, QKStringRef second, QKStringRef third);
    uint32_t messageWithFourStrings(QKNameRef name, QKStringRef first, QKStringRef second, QKStringRef third,
                                    QKStringRef fourth);
    uint32_t messageWithNumber(QKNameRef name, int32_t first);
    uint32_t messageWithTwoNumbers(QKNameRef name, int32_t first, int32_t second);
    uint32_t messageWithThreeNumbers(QKNameRef name, int32_t first, int32_t second, int32_t third);
    uint32_t messageWithFourNumbers(QKNameRef name, int32_t first, int32_t second, int32_t third, int32_t fourth);
    // A tracked control message, sent only when the object or a behaviour handles it.
    uint32_t conditionalMessage(uint8_t bit, QKNameRef name);
    uint32_t dispatchCall(uint8_t kind, QKNameRef name, QKParameter *parameters);

    uint32_t handleSelf(uint8_t kind, QKNameRef name, QKParameter *parameters);
    // True when handleSelf would run and compile nothing for the message: no behaviour, and
    // no public handler of the kind and name in the object's current list.
    bool hearsNothing(uint8_t kind, QKNameRef name);
    uint32_t handleInBehavior(uint8_t kind, QKNameRef name, QKParameter *parameters);
    uint32_t executeHandler(QKHandler *handler, QKParameter *parameters);
    uint32_t executeBehaviorHandler(QKHandler *handler, QKParameter *parameters, QKParentScriptUse *use);

    bool parseScript(bool report, bool force);
    // Compiles silently when needed; private handlers included.
    QKHandler *findHandler(uint8_t kind, QKNameRef name);
    bool hasHandler(uint8_t kind, QKNameRef name);
    bool hasMessageHandlerInChain(QKNameRef name) const;

    uint32_t doScript(QKStringRef text);
    // The value (one reference) or "Error parsing expression\n" with the context's status 0.
    void evalExpression(QKExecutionContext &ctx, QKStringRef text, QKValueRef &r_value);
    bool setPropertyFromString(uint32_t property_id, QKStringRef value);
    // Custom property sets (object_custom_properties.cpp, objects/custom_property_set.h).
    // The first set is the active one; the set with the empty name is the default set.
    // The active set's name, empty when there is no set.
    QKNameRef getCustomPropertySetName() const;
    // With empty_is_active the empty name finds the first set; else the first set named so
    // (caselessly). Borrowed.
    bool findCustomPropertySet(QKNameRef name, bool empty_is_active, QKCustomPropertySet *&r_set) const;
    // Makes the default set first when there is no set, and a missing set second in the
    // chain; false only when memory runs out.
    bool ensureCustomPropertySet(QKNameRef name, bool empty_is_active, QKCustomPropertySet *&r_set);
    void deleteCustomPropertySets();
    // A new chain: the names shared, the arrays copied (a set that cannot be copied is left out).
    QKCustomPropertySet *copyCustomPropertySets() const;
    bool hasCustomPropertySets() const;
    // Moves the set of that name to the front, or makes it there (after making the default
    // set when there is none).
    bool makeCustomPropertySetActive(QKNameRef name);
    // The messages: a set name names the message (the key is the property), else the
    // property does (the key is empty). Not handled (10) while messages are locked or inside
    // the object's own handler of that name. A handled getProp gives a copy of the result.
    uint32_t sendGetProp(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKValueRef &r_value);
    uint32_t sendSetProp(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKValueRef value);
    // One custom property: set names the property set (the empty name for the active one);
    // getProp and setProp are sent first. A failure leaves the context at error.
    bool getCustomPropertyValue(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKExecValue &r_value);
    bool setCustomPropertyValue(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKExecValue &x_value);
    // The table's accessors: customPropertySet, customPropertySets, customProperties and
    // customKeys, the last two also of a set named by the index. A failure leaves the
    // context at error.
    bool getCustomPropertySet(QKExecutionContext &ctx, QKStringRef &r_value);
    bool setCustomPropertySet(QKExecutionContext &ctx, QKStringRef value);
    bool getCustomPropertySets(QKExecutionContext &ctx, uint32_t &r_count, QKStringRef *&r_items);
    bool setCustomPropertySets(QKExecutionContext &ctx, uint32_t count, QKStringRef *items);
    bool getCustomProperties(QKExecutionContext &ctx, QKValueRef &r_value);
    bool setCustomProperties(QKExecutionContext &ctx, QKValueRef value);
    bool getCustomPropertiesOfSet(QKExecutionContext &ctx, QKNameRef index, QKValueRef &r_value);
    bool setCustomPropertiesOfSet(QKExecutionContext &ctx, QKNameRef index, QKValueRef value);
    bool getCustomKeys(QKExecutionContext &ctx, QKStringRef &r_value);
    bool setCustomKeys(QKExecutionContext &ctx, QKStringRef value);
    bool getCustomKeysOfSet(QKExecutionContext &ctx, QKNameRef index, QKStringRef &r_value);
    bool setCustomKeysOfSet(QKExecutionContext &ctx, QKNameRef index, QKStringRef value);
    // Files (layouts in stacks/record_property_sets.h and objects/object_record.h): the
    // blocks after the record from 7000 and before it; the default set's plain elements in
    // the older record; the nested arrays of the older extended block (bytes_after: what the
    // file holds after that block, UINT64_MAX when unknown).
    uint32_t saveCustomPropertySets(QKFileHandle *stream);
    uint32_t loadCustomPropertySets(QKFileHandle *stream);
    uint32_t saveLegacyCustomPropertySets(QKFileHandle *stream);
    uint32_t loadLegacyCustomPropertySets(QKFileHandle *stream);
    uint32_t saveDefaultCustomProperties(QKFileHandle *stream);
    uint32_t loadDefaultCustomProperties(QKFileHandle *stream);
    bool hasNestedCustomProperties() const;
    uint32_t measureLegacyPropertyData() const;
    uint32_t saveLegacyPropertyData(QKObjectOutputStream &stream);
    uint32_t loadLegacyPropertyData(QKObjectInputStream &stream, uint64_t bytes_after);
    // Generic property access (object_properties.cpp): a built-in property of the object
    // for the card meant (part, 0 the current one); key is an indexed property's index
    // (null or empty for none); only an effective byte of 1 asks for the effective form.
    // The first record of the class chain, else of the extra table, serves it; a missing
    // record (or accessor) adds 348 (reading) or 361 (writing) at line and column 0 and
    // leaves the status alone. False when the status ends in error, not handled or not
    // found. The set consumes the value.
    bool getProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, QKNameRef key, bool effective,
                     QKExecValue &r_value);
    bool setProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, QKNameRef key, bool effective,
                     QKExecValue &x_value);
    // Typed forms, without an index: a read converts the value into the caller's storage
    // (a failed conversion sets error status); a failed write sets error status.
    bool getBooleanProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, bool &r_value);
    bool setBooleanProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, bool value);
    bool getIntProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, int32_t &r_value);
    bool setIntProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, int32_t value);
    bool getUIntProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, uint32_t &r_value);
    bool setUIntProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, uint32_t value);
    bool getDoubleProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, double &r_value);
    // A number value (one reference).
    bool getNumberProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                           QKNumberRef &r_value);
    // One reference each.
    bool getStringProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                           QKStringRef &r_value);
    bool setStringProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                           QKStringRef value);
    bool getArrayProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                          QKArrayRef &r_value);
    bool getValueProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                          QKValueRef &r_value);
    bool setValueProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, QKValueRef value);
    bool setDataProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, QKDataRef value);
    bool getPointProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, QKPoint &r_value);
    bool setPointProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective, QKPoint value);
    void reportScriptError();
    void sendMessageNotification(uint8_t kind, QKNameRef name, bool handled);
    // Marks the object's first entry in the list that is not marked yet; false when there
    // is none.
    bool removeFromScriptList(struct QKScriptListEntry *list);

    // The object record (object_record.cpp): the empty block before the base's, the
    // reader that skips a subclass's block, and the font of a record's font index.
    uint32_t saveDefaultExtendedData(QKObjectOutputStream &stream, uint32_t part);
    uint32_t loadDefaultExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length);
    void applyFontIndex(uint16_t index);
    // Whether a record of the object carries font attributes, with the effective font.
    bool getFontToSave(QKNameRef &r_name, uint16_t &r_size, uint16_t &r_style, bool &r_unicode);

    // Shapes, intersection and snapshots (object_shapes.cpp). Whether the two objects'
    // shapes meet, counting a pixel whose alpha is at least the threshold (0 compares the
    // rectangles only; 256 and above never meet). A snapshot is a new premultiplied bitmap
    // (the caller's) of the object, or of the part of it in the rectangle, drawn at the
    // scale and, with a size, stretched to it; none for a stack, an empty area or a bitmap
    // too large to make. A shape's pixels over a rectangle of the object's stack (false when
    // they cannot be made).
    bool intersects(QKObject *other, uint32_t threshold);
    QKImageBitmap *snapshot(const QKRectangle *rect, const QKPoint *size, float scale, bool include_effects);
    static bool renderShapeBitmap(const QKObjectShape &shape, QKObject *object, QKShapeBitmap &r_bitmap,
                                  const QKRectangle &rect);

    // Event sends of the base (object_messages.cpp).
    void help();
    // Popped-up menus (object_events.cpp).
    bool openMenu(QKStack *menu_stack);

private:
    void releaseAttributes();
    uint32_t messageWithValues(QKNameRef name, const QKValueRef *values, uint32_t count);
    uint32_t messageWithNumbers(QKNameRef name, const int32_t *numbers, uint32_t count);
    uint32_t runScriptText(const char *format, QKStringRef text, QKParameter *parameters);
    void runUnhandledTimerMessage(QKNameRef name, QKParameter *parameters);
    bool keyDownMenu(QKStringRef key_text, uint32_t key_code);
    bool getLongForm(uint32_t form, const char *type_word, QKStringRef &r_text);
    void getTypeWord(char (&r_word)[32]);

    // The record, in its order.
    uint32_t m_id;
    QKObject *m_parent;
    QKNameRef m_name;
    uint32_t m_flags;
    QKRectangle m_rect;
    QKColor *m_colors;
    QKStringRef *m_color_names;
    QKStringRef m_script;
    QKObjectPattern *m_patterns;
    QKHandlerList *m_handlers;
    QKCustomPropertySet *m_props;
    uint32_t m_state;
    uint16_t m_text_height;
    uint16_t m_dflags; // presence: bits 0-7 colour slots, 8-15 pattern slots
    uint16_t m_ncolors;
    uint16_t m_npatterns;
    uint16_t m_altid;
    uint8_t m_hashandlers;
    uint8_t m_scriptdepth;
    uint8_t m_borderwidth;
    int8_t m_shadowoffset;
    uint8_t m_ink;
    uint8_t m_extraflags;
    uint8_t m_opacity;
    uint8_t m_font_flags;
    uint8_t m_bookkeeping_a;
    uint8_t m_bookkeeping_b;
    QKStringRef m_tooltip;
    QKParentScriptUse *m_parent_script;
    bool m_holds_behaviors = false;
    QKObjectHandle *m_weak_handle;
    int32_t m_opened;
    QKFont *m_font;
    QKObjectFontAttributes *m_font_attrs;
    QKDeletionPool *m_pool;

    friend class QKObjectHandle;
    friend struct QKObjectRecord;
};
