// The object base: the record, construction and destruction, open and close, names and
// ids, lookups and flags (see object.h).
//
// Opening locks the patterns of the slots already set (a slot set while the object is open
// locks its own), and the last close releases what is locked. Colour pixels are the display's
// conversion from channels.
#include "objects/object.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"

#include "objects/pattern_list.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "runtime/socket_hooks.h"
#include "runtime/predefined_names.h"
#include "script/debugger_state.h"
#include "objects/deletion_pool.h"
#include "objects/message_delivery.h"
#include "objects/graphics_host.h"
#include "objects/object_moves.h"
#include "objects/message_path.h"
#include "objects/object_events.h"
#include "objects/object_handle.h"
#include "objects/object_script_host.h"
#include "script/property_table.h"
#include "objects/script_lists.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/parent_script.h"

#include <cstdio>
#include <cstring>
#include <new>

// Every program with objects can run the display's pending messages.
[[maybe_unused]] static const bool s_delivery_installed = (QKPendingMessagesSetHost(&kQKObjectMessageHost), true);
// ... and the script core reaches its objects.
[[maybe_unused]] static const bool s_script_host_installed = (QKscripthost = &kQKObjectScriptHost, true);
// And move its objects.
[[maybe_unused]] static const bool s_moves_installed = (QKDisplaySetObjectHost(&kQKObjectDisplayHost), true);
// And its graphics contexts paint its patterns and text.
[[maybe_unused]] static const bool s_graphics_installed = (QKGraphicsContextSetHost(&kQKObjectGraphicsHost), true);

// markChanged raises this together with the object's own changed bit, so one test tells whether an
// observed object has changed.
bool QKobjectschanged;

// Null stays null, so optional names, and the empty constants the constructors store, go through
// one path and the result can be stored as an owned reference.
static QKValueRef RetainOrNull(QKValueRef value) {
    return value != nullptr ? QKValueRetain(value) : nullptr;
}

// A new object is closed, has no owner and has id 0, which open replaces once there is an owner.
// Name, script and tooltip hold references on the empty constants, so replacing or releasing them
// needs no special case for a fresh object.
QKObject::QKObject()
    : m_id(0), m_parent(nullptr), m_name(static_cast<QKNameRef>(RetainOrNull(kQKEmptyName))),
      m_flags(kQKObjectFlagsDefault), m_rect{0, 0, 0, 0}, m_colors(nullptr), m_color_names(nullptr),
      m_script(static_cast<QKStringRef>(RetainOrNull(kQKEmptyString))), m_patterns(nullptr), m_handlers(nullptr),
      m_props(nullptr), m_state(0), m_text_height(0), m_dflags(0), m_ncolors(0), m_npatterns(0), m_altid(0),
      m_hashandlers(0), m_scriptdepth(0), m_borderwidth(2), m_shadowoffset(4), m_ink(3), m_extraflags(0),
      m_opacity(100), m_font_flags(0), m_bookkeeping_a(0), m_bookkeeping_b(0),
      m_tooltip(static_cast<QKStringRef>(RetainOrNull(kQKEmptyString))), m_parent_script(nullptr),
      m_weak_handle(nullptr), m_opened(0), m_font(nullptr), m_font_attrs(nullptr), m_pool(nullptr) {
    // Paired with leaveDeletionPool, the last step of the destructor; both constructors join at
    // the end of their bodies.
    joinDeletionPool();
}

// Copies the colour records and retains their names; false when memory runs out (the copy
// then has no colours).
static bool CopyColors(const QKColor *colors, QKStringRef const *names, uint16_t count, QKColor *&r_colors,
                       QKStringRef *&r_names) {
    // Both results are cleared first, so a count of zero and a failure of the first allocation
    // leave the caller with null pointers it can pass to the delete calls.
    r_colors = nullptr;
    r_names = nullptr;
    if (count == 0)
        return true;
    if (!QKMemoryNewArray(count, sizeof(QKColor), r_colors) ||
        !QKMemoryNewArray(count, sizeof(QKStringRef), r_names)) {
        // The second allocation may have failed after the first succeeded. The colours are freed
        // here so that no array is left without its partner of names.
        QKMemoryDeleteArray(r_colors);
        r_colors = nullptr;
        return false;
    }
    // Each copied name takes its own reference, because the source and the copy each release
    // theirs in releaseAttributes. A slot without a name stays null.
    for (uint16_t i = 0; i < count; i++) {
        r_colors[i] = colors[i];
        r_names[i] = static_cast<QKStringRef>(RetainOrNull(names[i]));
    }
    return true;
}

// The copy starts closed, with id 0, no compiled handlers, no font, no weak handle and no first
// bookkeeping word, since those belong to the source alone. Arrays begin null with counts of zero
// and are filled in the body, so a failed allocation leaves a smaller but consistent object.
QKObject::QKObject(const QKObject &source)
    : QKListNode(source), m_id(0), m_parent(source.m_parent), m_name(QKValueRetain(source.m_name)),
      m_flags(source.m_flags), m_rect(source.m_rect), m_colors(nullptr), m_color_names(nullptr),
      m_script(QKValueRetain(source.m_script)), m_patterns(nullptr), m_handlers(nullptr), m_props(nullptr),
      m_state(source.m_state & ~kQKObjectStateSelected), m_text_height(source.m_text_height),
      m_dflags(source.m_dflags), m_ncolors(0), m_npatterns(0), m_altid(source.m_altid), m_hashandlers(0),
      m_scriptdepth(0), m_borderwidth(source.m_borderwidth), m_shadowoffset(source.m_shadowoffset),
      m_ink(source.m_ink), m_extraflags(source.m_extraflags), m_opacity(source.m_opacity),
      m_font_flags(source.m_font_flags), m_bookkeeping_a(0),
      m_bookkeeping_b(source.m_bookkeeping_b & kQKBookkeepingCopied), m_tooltip(QKValueRetain(source.m_tooltip)),
      m_parent_script(nullptr), m_weak_handle(nullptr), m_opened(0), m_font(nullptr), m_font_attrs(nullptr),
      m_pool(nullptr) {
    // A copy of an ownerless object is given the default stack as its owner. From then on it no
    // longer takes the "the template..." form in getLongForm, which tests for a null owner.
    if (m_parent == nullptr)
        m_parent = QKdefaultstack;
    // The low byte of m_dflags has one bit for each colour entry and the high byte one for each
    // pattern. When the colours can't be copied their bits go too, or SlotIndex would point into
    // an array that is not there.
    if (CopyColors(source.m_colors, source.m_color_names, source.m_ncolors, m_colors, m_color_names))
        m_ncolors = source.m_ncolors;
    else
        m_dflags &= 0xff00;
    if (source.m_npatterns != 0 && QKMemoryNewArray(source.m_npatterns, sizeof(QKObjectPattern), m_patterns)) {
        // Only the ids are copied. A lock belongs to the object that acquired it, and the copy
        // acquires its own when it is opened.
        for (uint16_t i = 0; i < source.m_npatterns; i++)
            m_patterns[i] = QKObjectPattern{source.m_patterns[i].id, nullptr};
        m_npatterns = source.m_npatterns;
    } else if (source.m_npatterns != 0) {
        // The same rule as for colours: without the array, the pattern bits in the high byte are
        // cleared and the colour bits are kept.
        m_dflags &= 0x00ff;
    }
    m_props = source.copyCustomPropertySets();
    // The clone is made for this object, so each object destroys its own use record in its
    // destructor.
    if (source.m_parent_script != nullptr)
        m_parent_script = source.m_parent_script->clone(this);
    if ((m_font_flags & kQKFontFlagsOwn) != 0 && source.m_font_attrs != nullptr) {
        // The structure is copied member by member, which duplicates the name pointer without a
        // reference. The retain that follows gives the copy its own, matched by the release in the
        // destructor.
        m_font_attrs = new (std::nothrow) QKObjectFontAttributes(*source.m_font_attrs);
        if (m_font_attrs != nullptr && m_font_attrs->name != nullptr)
            QKValueRetain(m_font_attrs->name);
    }
    // Reached when the source had no attributes of its own or the allocation failed. The flags
    // must not claim attributes that m_font_attrs doesn't hold.
    if (m_font_attrs == nullptr)
        m_font_flags &= ~kQKFontFlagsOwn;
    joinDeletionPool();
}

// Everything the object holds references on or owns in arrays.
void QKObject::releaseAttributes() {
    // Pointers and counts are reset as they are released, so a second call would find nothing left
    // to free. Pattern locks are not given back here, only the array; the last close does that.
    QKValueReleaseAny(m_name);
    m_name = nullptr;
    // The names must be released while m_ncolors still gives their number and before their array
    // is deleted.
    for (uint16_t i = 0; i < m_ncolors; i++)
        QKValueReleaseAny(m_color_names[i]);
    QKMemoryDeleteArray(m_colors);
    QKMemoryDeleteArray(m_color_names);
    m_colors = nullptr;
    m_color_names = nullptr;
    m_ncolors = 0;
    QKValueReleaseAny(m_script);
    m_script = nullptr;
    QKMemoryDeleteArray(m_patterns);
    m_patterns = nullptr;
    m_npatterns = 0;
    QKValueReleaseAny(m_tooltip);
    m_tooltip = nullptr;
}

// The order matters: closing comes first, while patterns, handlers and owner are still in place,
// then every outside record that points here is cut, and only then are the object's own values
// freed. Code called from here meets a base object, because the derived parts have already been
// destroyed.
QKObject::~QKObject() {
    // Opens nest, so an object opened three times takes three closes, and only the last one
    // releases the patterns and the font.
    while (m_opened > 0)
        close();
    // A closed object may still hold a font that a re-derivation gave it.
    releaseFont();
    if (m_font_attrs != nullptr) {
        QKValueReleaseAny(m_font_attrs->name);
        delete m_font_attrs;
        m_font_attrs = nullptr;
    }
    m_font_flags &= ~kQKFontFlagsOwn;
    // The handle is cleared, not deleted here, so whoever still holds it finds no object instead
    // of a dangling pointer.
    if (m_weak_handle != nullptr) {
        m_weak_handle->clear();
        m_weak_handle = nullptr;
    }
    // Its sockets close and forget it.
    if (QKsocketcount > 0)
        if (const QKSocketHooks *sockets = QKSocketHooksGet())
            sockets->closeForObject(this);
    // Destroys this object's use of a behaviour. The opposite case, other objects using this one
    // as their behaviour, is handled near the end by QKParentScriptClearObject.
    QKParentScriptUse::destroy(m_parent_script);
    m_parent_script = nullptr;
    QKDebuggerClearBreakpoints(this);
    // A destroyed stack is traced no more, a destroyed card no longer the one debugged.
    if (QKtracestack == this)
        QKtracestack = nullptr;
    if (QKdebugcard == this)
        QKdebugcard = nullptr;
    if (QKerrorobject == this)
        QKerrorobject = nullptr;
    // A handler that deleted its target reads "the target" as none, never a freed object.
    if (QKtarget == this)
        QKtarget = nullptr;
    // Covers the targets saved on the C stack by messages still in progress. Clearing QKtarget
    // alone is not enough, since a later restore would put the freed pointer back.
    QKSavedTarget::forget(this);
    // Neither the selection nor the undo list may reach a destroyed object. No message goes
    // to it: what derives from the object is gone already.
    if (QKselectionlist != nullptr)
        QKselectionlist->forget(this);
    if (QKundolist != nullptr)
        QKundolist->forget(this);
    if (QKdisplay != nullptr) {
        QKdisplay->cancelMessages(this, nullptr);
        // Whatever the object, a move must not outlive it.
        QKdisplay->stopMove(this, false);
    }
    // No queued record may reach a freed object (menu records hold a weak handle instead).
    QKEventQueuePurgeObject(this);
    // Every entry: a walk must never reach a destroyed object.
    while (removeFromScriptList(QKfrontscripts)) {
    }
    // An object may be listed more than once, so removal repeats until it reports that nothing was
    // removed.
    while (removeFromScriptList(QKbackscripts)) {
    }
    delete m_handlers;
    m_handlers = nullptr;
    releaseAttributes();
    deleteCustomPropertySets();
    // The id cache is reached through the owner, so m_parent must still be valid here. An entry
    // left behind would let a lookup by id return freed memory.
    if ((m_bookkeeping_a & kQKBookkeepingInIdCache) != 0) {
        QKStack *stack = m_parent != nullptr ? m_parent->getStack() : QKdefaultstack;
        if (stack != nullptr)
            stack->uncacheControlId(this);
    }
    if (isBehaviorSource())
        QKParentScriptClearObject(this);
    leaveDeletionPool();
}

// ---------------------------------------------------------------------------------------
// Open and close.

// The display's conversion from channels: the top byte set, 8 bits of each channel.
static uint32_t PixelFromColor(const QKColor &color) {
    // Each channel gives its high byte. For example red 0xFFFF, green 0x8000 and blue 0 give
    // 0xFFFF8000.
    return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
}

void QKObject::open() {
    // Only the step from 0 to 1 does the work below; further opens just count and must be balanced
    // by as many closes.
    if (m_opened++ != 0)
        return;
    // An id is drawn from the stack at the first open only when there is none yet, so an id
    // already set is kept. An object without an owner stays at 0.
    if (m_id == 0 && m_parent != nullptr) {
        QKStack *stack = getStack();
        if (stack != nullptr)
            m_id = stack->nextId();
    }
    mapFont();
    // Pixels are derived from the channels on each first open, which replaces whatever a copy or a
    // closed object held. setColorSlot does the same for a slot changed while open.
    for (uint16_t i = 0; i < m_ncolors; i++)
        m_colors[i].pixel = PixelFromColor(m_colors[i]);
    // A slot set while closed (or read from a file) holds only its id until now; one already
    // locked (a stack that holds its resources) keeps its lock.
    if (QKpatterns != nullptr)
        for (uint16_t i = 0; i < m_npatterns; i++)
            if (m_patterns[i].locked == nullptr)
                m_patterns[i].locked = QKpatterns->acquire(m_patterns[i].id, this);
}

void QKObject::close() {
    // An unbalanced close at zero is ignored and does not wrap the count. With two opens, the
    // first close goes from 2 to 1 and returns, and the second reaches 0 and releases.
    if (m_opened == 0 || --m_opened != 0)
        return;
    if ((m_state & kQKObjectStateMenuOpen) != 0)
        closeMenu(false, true);
    for (uint16_t i = 0; i < m_npatterns; i++)
        if (m_patterns[i].locked != nullptr) {
            // The pointer is cleared even when the pattern list is gone already, so the next open
            // sees an unlocked slot and acquires it again.
            if (QKpatterns != nullptr)
                QKpatterns->release(m_patterns[i].locked);
            m_patterns[i].locked = nullptr;
        }
    releaseFont();
    if (QKdragsource == this)
        QKdragsource = nullptr;
    // The handler list may be dropped because m_script still holds the source text. A nonzero
    // m_scriptdepth keeps it, as do programs that leave QKfreecompiledscripts off.
    if (QKfreecompiledscripts && m_scriptdepth == 0 && m_handlers != nullptr) {
        delete m_handlers;
        m_handlers = nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Types and names.

uint32_t QKObject::getType() const {
    return kQKObjectTypeObject;
}

const char *QKObject::getTypeString() const {
    return "control";
}

bool QKObject::hasName(QKNameRef name) const {
    return QKNameIsEqualTo(m_name, name);
}

void QKObject::assignName(QKNameRef name) {
    // The new value is retained before the old one is released, so assigning the name the object
    // already has can't free it in between. Null means the empty name, which keeps m_name non-null
    // until the object is destroyed. The script and tooltip setters below follow the same order.
    QKNameRef old = m_name;
    m_name = QKValueRetain(name != nullptr ? name : kQKEmptyName);
    QKValueReleaseAny(old);
}

bool QKObject::assignNameFromCString(const char *name) {
    QKNameRef n;
    if (!QKNameCreateWithNativeChars(name, uint32_t(std::strlen(name)), n))
        return false;
    assignName(n);
    // assignName took its own reference, so the one from the creation is given back. On a failed
    // creation the old name stays.
    QKValueRelease(n);
    return true;
}

void QKObject::setScriptValue(QKStringRef script) {
    QKStringRef old = m_script;
    m_script = QKValueRetain(script != nullptr ? script : kQKEmptyString);
    QKValueReleaseAny(old);
}

void QKObject::setTooltipValue(QKStringRef tooltip) {
    QKStringRef old = m_tooltip;
    m_tooltip = QKValueRetain(tooltip != nullptr ? tooltip : kQKEmptyString);
    QKValueReleaseAny(old);
}

char *QKObject::getNameAsCString() const {
    char *text = nullptr;
    if (!QKStringConvertToCString(QKNameGetString(m_name), text))
        return nullptr;
    return text;
}

// The type name, prefixed "card " or "bkgnd " for a control (other than a group) of a
// stack with HyperCard addressing.
void QKObject::getTypeWord(char (&r_word)[32]) {
    const char *type = getTypeString();
    const char *prefix = "";
    // An object whose owner is a group gets "bkgnd ", one with another owner "card ", so a button
    // directly on a card reads "card button".
    if (m_parent != nullptr && getType() >= kQKObjectTypeButton) {
        QKStack *stack = getStack();
        if (stack != nullptr && stack->getHCAddressing())
            prefix = m_parent->getType() == kQKObjectTypeGroup ? "bkgnd " : "card ";
    }
    std::snprintf(r_word, sizeof r_word, "%s%s", prefix, type);
}

// Forms 218 and 222 of an object other than a main stack or a stack with a file.
bool QKObject::getLongForm(uint32_t form, const char *type_word, QKStringRef &r_text) {
    // The changed form is also passed to the owner, so a nameless object gives ids all the way up:
    // button id 1003 of card id 1002 of the stack. A nameless owner of a named object switches
    // only from itself upward.
    if (QKNameIsEmpty(m_name))
        form = kQKNameFormLongId;
    if (m_parent == nullptr) {
        // Only a lowercase ASCII first letter is raised, so "button" becomes "the templateButton".
        char first = type_word[0] >= 'a' && type_word[0] <= 'z' ? char(type_word[0] - 'a' + 'A') : type_word[0];
        return QKStringFormat(r_text, "the template%c%s", first, type_word[0] != '\0' ? type_word + 1 : "");
    }
    // The owner describes itself through getNameProperty, which comes back here for its own owner,
    // until a stack with a file, a main stack or an ownerless object ends the recursion.
    QKStringRef owner = nullptr;
    if (!m_parent->getNameProperty(form, owner))
        return false;
    // A group owned directly by the stack is called "bkgnd"; one placed on a card or in another
    // group keeps its type word.
    if (getType() == kQKObjectTypeGroup && m_parent->getType() == kQKObjectTypeStack)
        type_word = "bkgnd";
    bool ok = form == kQKNameFormLongId ? QKStringFormat(r_text, "%s id %d of %@", type_word, int(m_id), owner)
                                        : QKStringFormat(r_text, "%s \"%@\" of %@", type_word, m_name, owner);
    // The owner's text is released whether or not the formatting succeeded.
    QKValueRelease(owner);
    return ok;
}

bool QKObject::getNameProperty(uint32_t form, QKStringRef &r_text) {
    // On true, r_text holds a reference that the caller must release, as getLongForm and
    // editScript do. An unknown form answers false and leaves r_text alone.
    char type_word[32];
    getTypeWord(type_word);
    switch (form) {
    case kQKNameFormId:
    case kQKNameFormShortId:
        return QKStringFormat(r_text, "%u", unsigned(m_id));
    case kQKNameFormAbbreviatedId:
        return QKStringFormat(r_text, "%s id %d", type_word, int(m_id));
    case kQKNameFormName:
    case kQKNameFormAbbreviatedName:
        // A nameless object falls back to its abbreviated id, such as "button id 1003", even for
        // the short name, so these forms don't answer an empty text.
        if (QKNameIsEmpty(m_name))
            return getNameProperty(kQKNameFormAbbreviatedId, r_text);
        return QKStringFormat(r_text, "%s \"%@\"", type_word, m_name);
    case kQKNameFormShortName:
        if (QKNameIsEmpty(m_name))
            return getNameProperty(kQKNameFormAbbreviatedId, r_text);
        r_text = QKValueRetain(QKNameGetString(m_name));
        return true;
    case kQKNameFormLongName:
    case kQKNameFormLongId:
        break;
    default:
        return false;
    }
    // A stack with a file is named by that file and ends the chain. Without one, a main stack
    // gives its name, or empty text if it has none. A named stack that is neither goes on to
    // getLongForm and is described as part of its owner.
    if (getType() == kQKObjectTypeStack) {
        QKStack *stack = static_cast<QKStack *>(this);
        if (!QKStringIsEmpty(stack->getFileName()))
            return QKStringFormat(r_text, "stack \"%@\"", stack->getFileName());
        bool main = QKdispatcher != nullptr && QKdispatcher->isMainStack(stack);
        if (main || QKNameIsEmpty(m_name)) {
            if (QKNameIsEmpty(m_name)) {
                r_text = QKValueRetain(kQKEmptyString);
                return true;
            }
            return QKStringFormat(r_text, "stack \"%@\"", m_name);
        }
    }
    return getLongForm(form, type_word, r_text);
}

void QKObject::editScript(QKStringRef position) {
    // The script editor is reached by a message to the current card that carries the long id; with
    // no card nothing is sent. A null position selects the message with one argument.
    QKStringRef long_id = nullptr;
    if (!getNameProperty(kQKNameFormLongId, long_id))
        return;
    QKCard *card = getCard(0);
    if (card != nullptr) {
        if (position != nullptr)
            card->messageWithTwoStrings(QKN_editScript, long_id, position);
        else
            card->messageWithString(QKN_editScript, long_id);
    }
    QKValueRelease(long_id);
}

// ---------------------------------------------------------------------------------------
// Lookups.

QKStack *QKObject::getStack() {
    // Each owner passes the question up, and an object without an owner answers the default stack.
    // That may be null, which is why the callers here test the result.
    return m_parent != nullptr ? m_parent->getStack() : QKdefaultstack;
}

QKCard *QKObject::getCard(uint32_t card_id) {
    QKStack *stack = getStack();
    if (stack == nullptr)
        return nullptr;
    // Id 0 stands for the stack's current card, not for a card with that id.
    return card_id == 0 ? stack->getCurrentCard() : stack->lookupCardById(card_id);
}

QKWindowRef QKObject::getStackWindow() {
    QKStack *stack = getStack();
    return stack != nullptr ? stack->getWindow() : nullptr;
}

QKParentScript *QKObject::getParentScript() const {
    return m_parent_script != nullptr ? m_parent_script->getParentScript() : nullptr;
}

bool QKObject::isVisibleThroughGroups() const {
    if (!getFlag(kQKObjectFlagVisible))
        return false;
    // The walk stops at the first owner that is not a group, so the visibility of the card or
    // stack has no say.
    for (const QKObject *o = m_parent; o != nullptr && o->getType() == kQKObjectTypeGroup; o = o->m_parent)
        if (!o->getFlag(kQKObjectFlagVisible))
            return false;
    return true;
}

// A group without lockUpdates re-lays itself around its children (dragging while an edit
// gesture is under way); true when it did.
bool QKObject::signalGroupBoundsChanged() {
    if (m_parent == nullptr || m_parent->getType() != kQKObjectTypeGroup)
        return false;
    QKGroup *group = static_cast<QKGroup *>(m_parent);
    if ((group->getGroupBits() & kQKGroupBitLockUpdates) != 0)
        return false;
    // The owner is marked changed only when the layout really moved, which spares observers a
    // change that did not happen.
    bool relaid = group->computeBounds((m_state & kQKGroupStateEditGestures) != 0);
    if (relaid)
        group->markChanged(0);
    return relaid;
}

// Whether the pointer is over the object now that its visibility changed.
static bool PointerIsOver(QKObject *object) {
    if (object->getOpenCount() == 0 || QKmousestack == nullptr || object->getStack() != QKmousestack)
        return false;
    // A shown object is tested by its rectangle, since the card may not yet know it as the control
    // under the pointer. A hidden one is found through the control the card last recorded.
    if (object->getFlag(kQKObjectFlagVisible))
        return QKRectangleContainsPoint(object->getRect(), QKmouseloc.x, QKmouseloc.y);
    QKCard *card = QKmousestack->getCurrentCard();
    QKObject *under = card != nullptr ? card->getMouseControl() : nullptr;
    if (under == object)
        return true;
    if (object->getType() != kQKObjectTypeGroup)
        return false;
    // For a hidden group the recorded control may be a child at any depth, so the owners of that
    // control are searched for the group, up to the card.
    for (QKObject *o = under; o != nullptr && o->getType() != kQKObjectTypeCard; o = o->getParent())
        if (o == object)
            return true;
    return false;
}

void QKObject::afterVisibilityChange() {
    // Asked before focus and group bounds are changed below, so the answer describes the moment of
    // the visibility change.
    bool over = PointerIsOver(this);
    if ((m_state & kQKObjectStateFocused) != 0) {
        QKCard *card = getCard(0);
        if (card != nullptr)
            card->keyUnfocus();
    }
    if (getType() >= kQKObjectTypeGroup)
        m_state &= ~kQKObjectStateGrabbed;
    signalGroupBoundsChanged();
    if (over) {
        // The pointer has not moved, but replaying its position makes the card look again at what
        // lies under it, now that this object has appeared or gone.
        QKCard *card = QKmousestack->getCurrentCard();
        if (card != nullptr)
            card->mouseMove(QKmouseloc.x, QKmouseloc.y);
    }
}

bool QKObject::isSelectable(bool this_object_only) const {
    // With this_object_only the owners are ignored. Otherwise one group that can't be selected
    // makes everything inside it unselectable, however deeply nested.
    if (this_object_only)
        return (m_extraflags & kQKExtraFlagCantSelect) == 0;
    if ((m_extraflags & kQKExtraFlagCantSelect) != 0)
        return false;
    // The owners up to the card: groups.
    for (const QKObject *o = m_parent; o != nullptr && o->getType() > kQKObjectTypeCard; o = o->m_parent)
        if ((o->m_extraflags & kQKExtraFlagCantSelect) != 0)
            return false;
    return true;
}

bool QKObject::resolveBehaviour() {
    QKParentScript *record = getParentScript();
    // Nothing to do without a behaviour or with one already resolved. The second test also ends
    // the recursion below on a cycle: if A uses B and B uses A, the walk returns to A, finds its
    // record resolved and stops.
    if (record == nullptr || record->getObject() != nullptr)
        return true;
    QKStack *home = getStack();
    QKStack *stack = home != nullptr ? home->findStackByNameOrFile(record->getStackName()) : nullptr;
    QKObject *found = stack;
    // An object id of 0 means that the stack itself is the behaviour; any other id is looked up as
    // a button in that stack.
    if (stack != nullptr && record->getObjectId() != 0)
        found = stack->getControlById(kQKObjectTypeButton, record->getObjectId(), true);
    // A behaviour that can't be found, or an object naming itself, is blocked and still answers
    // true; false is kept for a refused chain.
    if (found == nullptr || found == this) {
        record->block();
        return true;
    }
    // The record is resolved before the recursion, which the cycle test above depends on. The
    // found object's own chain is then resolved first, so that inherit builds on a finished one.
    record->resolve(found);
    // A chain that would come back to an object already in it would never end a message:
    // it is refused, and the use keeps no super chain.
    return found->resolveBehaviour() && m_parent_script->inherit();
}

// An image by id or name: the behaviours of the object and of each owner up to the first
// stack, then the object's own stack (which also searches related stacks).
QKObject *QKObject::findImage(uint32_t id, QKNameRef name) {
    // Id 0 names no image: without a name there is nothing to look for.
    if (id == 0 && name == nullptr)
        return nullptr;
    for (QKObject *level = this; level != nullptr; level = level->m_parent) {
        // Every behaviour in the chain is asked, nearest first, so an image in a behaviour's stack
        // wins over one of the same id in the object's own stack. Unresolved behaviours are
        // skipped, not resolved here.
        for (QKParentScriptUse *use = level->m_parent_script; use != nullptr; use = use->getSuper()) {
            QKObject *behaviour = use->getParentScript()->getObject();
            QKStack *stack = behaviour != nullptr ? behaviour->getStack() : nullptr;
            if (stack == nullptr)
                continue;
            // A nonzero id takes precedence, and the name is used only when the id is 0.
            QKObject *image = id != 0 ? stack->getControlById(kQKObjectTypeImage, id, true)
                                      : stack->getControlByName(kQKObjectTypeImage, name);
            if (image != nullptr)
                return image;
        }
        if (level->getType() == kQKObjectTypeStack)
            break;
    }
    QKStack *stack = getStack();
    if (stack == nullptr)
        return nullptr;
    return id != 0 ? stack->findObjectById(kQKObjectTypeImage, id) : stack->findObjectByName(kQKObjectTypeImage, name);
}

QKObject *QKObject::resolveImageById(uint32_t id) {
    return findImage(id, nullptr);
}

QKObject *QKObject::resolveImageByName(QKNameRef name) {
    return findImage(0, name);
}

// ---------------------------------------------------------------------------------------
// Geometry and flags.

// The halving is a signed shift of the 32-bit difference: an odd negative difference rounds
// toward minus infinity.
void QKObject::alignToRect(const QKRectangle &reference, uint32_t horizontal, uint32_t vertical) {
    // The sizes are widened to signed 32 bits so that the differences below can be negative. Only
    // the position changes, never the size.
    int32_t w = m_rect.width, h = m_rect.height;
    // Codes 1 to 5 run from left to right: outside touching the left edge, left edges aligned,
    // centred, right edges aligned, outside touching the right edge. Centring a width of 5 on a
    // reference at x 100 with width 10 gives -5 >> 1 = -3, so x becomes 103.
    switch (horizontal) {
    case 1: m_rect.x = int16_t(reference.x - w); break;
    case 2: m_rect.x = reference.x; break;
    case 3: m_rect.x = int16_t(reference.x - ((w - int32_t(reference.width)) >> 1)); break;
    case 4: m_rect.x = int16_t(reference.x + reference.width - w); break;
    case 5: m_rect.x = int16_t(reference.x + reference.width); break;
    default: break;
    }
    // Codes 6 to 10 repeat the same five placements from top to bottom. A code outside an axis's
    // range leaves that axis alone, so one axis can be aligned by itself.
    switch (vertical) {
    case 6: m_rect.y = int16_t(reference.y - h); break;
    case 7: m_rect.y = reference.y; break;
    case 8: m_rect.y = int16_t(reference.y - ((h - int32_t(reference.height)) >> 1)); break;
    case 9: m_rect.y = int16_t(reference.y + reference.height - h); break;
    case 10: m_rect.y = int16_t(reference.y + reference.height); break;
    default: break;
    }
}

template <typename T> static bool ChangeBits(T &x_word, bool set, T bits) {
    T old = x_word;
    // The casts back to T undo the promotion to int for the narrow words. The result tells whether
    // the word really changed: setting 0x04 in 0x05 answers false.
    x_word = set ? T(x_word | bits) : T(x_word & ~bits);
    return x_word != old;
}

bool QKObject::changeFlags(bool set, uint32_t bits) { return ChangeBits(m_flags, set, bits); }
void QKObject::setFlag(bool set, uint32_t bits) { ChangeBits(m_flags, set, bits); }
bool QKObject::changeStates(bool set, uint32_t bits) { return ChangeBits(m_state, set, bits); }
void QKObject::setState(bool set, uint32_t bits) { ChangeBits(m_state, set, bits); }
bool QKObject::changeExtraFlags(bool set, uint8_t bits) { return ChangeBits(m_extraflags, set, bits); }
void QKObject::setExtraFlag(bool set, uint8_t bits) { ChangeBits(m_extraflags, set, bits); }

void QKObject::markChanged(uint32_t property_id) {
    // Objects that are not observed cost only this test, and property 360 is never recorded as a
    // change.
    if ((m_bookkeeping_a & kQKBookkeepingObserved) == 0 || property_id == 360)
        return;
    m_bookkeeping_a |= kQKBookkeepingChanged;
    QKobjectschanged = true;
}

// Index of a slot's entry: the number of set slots below it.
static uint16_t SlotIndex(uint16_t presence, uint32_t slot) {
    // Entries are packed in slot order, with no room for unset slots. With slots 2, 3 and 5
    // present (0x2C), slot 3 masks with 7, leaves one bit and so has index 1.
    return uint16_t(__builtin_popcount(presence & ((1u << slot) - 1)));
}

bool QKObject::setColorSlot(uint32_t slot, const QKColor &color, QKStringRef name) {
    if (slot > 7)
        return false;
    uint16_t index = SlotIndex(m_dflags & 0xff, slot);
    if ((m_dflags & (1u << slot)) == 0) {
        // Both arrays grow before the count and the presence bit change, so if either allocation
        // fails the slot is still unset and the existing entries remain valid.
        uint32_t count = m_ncolors, names = m_ncolors;
        if (!QKMemoryResizeArray(count + 1, sizeof(QKColor), m_colors, count))
            return false;
        if (!QKMemoryResizeArray(names + 1, sizeof(QKStringRef), m_color_names, names))
            return false;
        // Later entries move up to keep the slot order. With slots 1 and 4 set, adding slot 2
        // gives index 1 and moves one entry from 1 to 2.
        std::memmove(&m_colors[index + 1], &m_colors[index], (m_ncolors - index) * sizeof(QKColor));
        std::memmove(&m_color_names[index + 1], &m_color_names[index], (m_ncolors - index) * sizeof(QKStringRef));
        // The move left a second copy of the old pointer here. It is cleared, or the release below
        // would drop a reference that the moved entry still owns.
        m_color_names[index] = nullptr;
        m_ncolors++;
        m_dflags |= uint16_t(1u << slot);
    }
    m_colors[index] = color;
    if (m_opened > 0)
        m_colors[index].pixel = PixelFromColor(color);
    QKValueReleaseAny(m_color_names[index]);
    m_color_names[index] = static_cast<QKStringRef>(RetainOrNull(name));
    return true;
}

bool QKObject::setPatternSlot(uint32_t slot, uint32_t pattern_id) {
    if (slot > 7)
        return false;
    // Pattern bits lie in the high byte, so slot 2 is 0x400 in m_dflags, and shifting down by 8
    // lets SlotIndex serve both halves.
    uint16_t index = SlotIndex(m_dflags >> 8, slot);
    if ((m_dflags & (0x100u << slot)) == 0) {
        uint32_t count = m_npatterns;
        if (!QKMemoryResizeArray(count + 1, sizeof(QKObjectPattern), m_patterns, count))
            return false;
        std::memmove(&m_patterns[index + 1], &m_patterns[index], (m_npatterns - index) * sizeof(QKObjectPattern));
        m_npatterns++;
        m_dflags |= uint16_t(0x100u << slot);
    }
    m_patterns[index] = QKObjectPattern{pattern_id, nullptr};
    return true;
}

bool QKObject::setFontAttribute(uint8_t flag, QKNameRef name, uint16_t value) {
    if (m_font_attrs == nullptr) {
        // The block is created at the first attribute set, with the others at null or zero.
        // m_font_flags tells which of them count as set.
        m_font_attrs = new (std::nothrow) QKObjectFontAttributes{nullptr, 0, 0};
        if (m_font_attrs == nullptr)
            return false;
    }
    switch (flag) {
    case kQKFontFlagFont:
        QKValueReleaseAny(m_font_attrs->name);
        m_font_attrs->name = static_cast<QKNameRef>(RetainOrNull(name));
        break;
    case kQKFontFlagStyle: m_font_attrs->style = value; break;
    case kQKFontFlagSize: m_font_attrs->size = value; break;
    // Exactly one flag is expected at a time; a combination matches no case and leaves the flags
    // unchanged.
    default: return false;
    }
    m_font_flags |= flag;
    return true;
}

QKObject *QKObject::getMainStack() {
    QKObject *stack = getStack();
    if (stack == nullptr)
        return nullptr;
    // Only a stack owned by another stack is a substack, whose owner is then the answer; any other
    // stack is its own main stack.
    QKObject *owner = stack->getParent();
    return owner != nullptr && owner->getType() == kQKObjectTypeStack ? owner : stack;
}

uint32_t QKObject::getScriptLocalCount() {
    // Parsing first makes sure that the handlers match the script before they are counted. The
    // count is 0 when no handler list results.
    parseScript(false, false);
    return m_handlers != nullptr ? m_handlers->getScriptLocalCount() : 0;
}

bool QKObject::getScriptLocalDeclaration(uint32_t index, QKNameRef &r_name, QKValueRef &r_initial) {
    // This one does not parse, so getScriptLocalCount should be called first; without a handler
    // list, or past the last index, it answers false and leaves the results untouched.
    if (m_handlers == nullptr || index >= m_handlers->getScriptLocalCount())
        return false;
    m_handlers->getScriptLocalDeclaration(index, r_name, r_initial);
    return r_name != nullptr;
}
