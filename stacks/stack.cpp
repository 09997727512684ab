// The stack object (see stack.h): construction, the clone, destruction, the overridden
// object operations, the message path, ids, resources, owners, cards, the control list
// with its id cache, lookups and the view conversions. The mnemonic, menu-button,
// stack-file and link-attribute tables are in stack_tables.cpp.
#include "stacks/stack.h"
#include "objects/undo_list.h"

#include "stacks/dispatcher.h"
#include "stacks/externals_host.h"
#include "stacks/object_number.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/audio_clip.h"
#include "objects/video_clip.h"
#include "objects/engine_utilities.h"
#include "objects/object_handle.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "stacks/group.h"
#include "objects/object_visitor.h"
#include "script/error_list.h"
#include "script/parent_script.h"
#include "util/cstring.h"
#include "util/geometry.h"
#include "util/number_conversion.h"
#include "util/paths.h"

#include <cmath>
#include <ctime>
#include <new>

static uint32_t WallClockSeconds() {
    return uint32_t(std::time(nullptr));
}

uint32_t (*QKStackCopyClock)() = WallClockSeconds;

// The second of the last "Stack %d" name and the counter of that second.
static uint32_t s_copy_second = 0;
static uint32_t s_copy_counter = 1;

template <typename T> static void Assign(T *&x_slot, T *value) {
    T *old = x_slot;
    x_slot = value != nullptr ? QKValueRetain(value) : nullptr;
    QKValueReleaseAny(old);
}

// Deletes every member of a ring, head first.
template <typename T> static void DeleteRing(T *&x_head) {
    while (x_head != nullptr) {
        T *node = x_head;
        node->remove(x_head);
        delete node;
    }
}

QKStack::QKStack() : minWidth(QKminstackwidth), minHeight(QKminstackheight) {
    setId(kQKStackFirstId);
    setFlag(false, getFlags());
    setFlag(true, kQKStackFlagsDefault);
    QKObject::setRect(QKRectangle{0, 0, uint16_t(32 * QKsizeunit), uint16_t(32 * QKsizeunit)});
}

// The fields the clone does not name start as a new stack's (their initialisers): window,
// cursor, owner, substacks, edited group, filter, mode, icon, shown title, idle callback,
// mnemonics, menu buttons, menu scroll and height, file name, externals handlers, vScroll,
// snapshot, shape mask, id cache and the run-time booleans.
QKStack::QKStack(const QKStack &source) : QKObject(source) {
    setId(source.getId());
    nameUnnamedCopy();
    Assign(m_title, source.m_title);
    minWidth = source.minWidth;
    minHeight = source.minHeight;
    maxWidth = source.maxWidth;
    maxHeight = source.maxHeight;
    windowShape = source.windowShape;
    decorations = source.decorations;
    menuAnchor = source.menuAnchor;
    Assign(m_externals, source.m_externals);
    Assign(m_menubar, source.m_menubar);
    isButtonMenu = source.isButtonMenu;
    menuFlags = source.menuFlags & 0x2;
    appliedBlendLevel = source.getBlendLevel();
    QKRectangle rect = getRect();
    rect.height = uint16_t(rect.height + source.m_vscroll);
    QKObject::setRect(rect);
    copyControlsFrom(source);
    copyCardsFrom(source);
    copyClipsFrom(source);
    copyTablesFrom(source);
    m_view = source.m_view;
    m_view.tile_cache = nullptr;
    m_view.background_layer_id = 0;
    m_view.update_region = nullptr;
    m_view.redraw_pending = false;
}

// "Stack <seconds>", or "Stack <seconds>.<n>" for the second and later copies of a second.
void QKStack::nameUnnamedCopy() {
    if (!QKNameIsEmpty(getName()))
        return;
    uint32_t now = QKStackCopyClock();
    char text[40];
    if (now == s_copy_second)
        std::snprintf(text, sizeof text, "Stack %u.%u", unsigned(now), unsigned(++s_copy_counter));
    else {
        std::snprintf(text, sizeof text, "Stack %u", unsigned(now));
        s_copy_second = now;
        s_copy_counter = 1;
    }
    assignNameFromCString(text);
}

// Each copy keeps its source's id and has this stack as parent (a group's children too).
void QKStack::copyControlsFrom(const QKStack &source) {
    QKControl *control = source.m_controls;
    if (control == nullptr)
        return;
    do {
        QKControl *copy = control->cloneForStack(this);
        if (copy != nullptr)
            appendControl(copy);
        control = static_cast<QKControl *>(control->next());
    } while (control != source.m_controls);
}

// A card copy holds its entries by id; once it belongs to this stack it is bound to this
// stack's copied controls.
void QKStack::copyCardsFrom(const QKStack &source) {
    QKCard *card = source.m_cards;
    if (card == nullptr)
        return;
    do {
        QKCard *copy = new (std::nothrow) QKCard(*card);
        if (copy != nullptr) {
            copy->setId(card->getId());
            addCard(copy);
            copy->rebindAll();
        }
        card = static_cast<QKCard *>(card->next());
    } while (card != source.m_cards);
}

// Clips keep their ids and names in the copy.
static void CopyClipRing(QKObject *ring, QKStack *to, QKObject *&r_ring) {
    QKObject *clip = ring;
    if (clip == nullptr)
        return;
    do {
        QKObject *copy = nullptr;
        if (clip->getType() == kQKObjectTypeAudioClip)
            copy = new (std::nothrow) QKAudioClip(*static_cast<QKAudioClip *>(clip));
        else
            copy = new (std::nothrow) QKVideoClip(*static_cast<QKVideoClip *>(clip));
        if (copy != nullptr) {
            copy->setId(clip->getId());
            copy->setParent(to);
            copy->appendTo(r_ring);
        }
        clip = static_cast<QKObject *>(clip->next());
    } while (clip != ring);
}

void QKStack::copyClipsFrom(const QKStack &source) {
    CopyClipRing(source.m_audio_clips, this, m_audio_clips);
    CopyClipRing(source.m_video_clips, this, m_video_clips);
}

// The groups that ungroup kept for the next group command and whose parent is the stack go
// with it: taken later, they would reach the gone stack.
static void DropEmptiedGroupsOf(const QKStack *stack) {
    for (bool dropped = true; dropped && QKemptiedgroups != nullptr;) {
        dropped = false;
        QKGroup *group = QKemptiedgroups;
        do {
            if (group->getParent() == stack) {
                group->remove(QKemptiedgroups);
                delete group;
                dropped = true;
                break;
            }
            group = static_cast<QKGroup *>(group->next());
        } while (group != QKemptiedgroups);
    }
}

// Main stacks made or read after the first have the first as their parent: when it goes,
// the next main stack takes its place (and its parent), the others have that one as parent.
static bool ReparentMainStack(QKStack *stack, void *argument) {
    QKStack *gone = static_cast<QKStack *>(argument);
    if (stack == gone || stack->getParent() != gone)
        return true;
    QKStack *first = QKdispatcher->getStacks();
    if (first == gone)
        first = static_cast<QKStack *>(gone->next());
    stack->setParent(stack == first ? gone->getParent() : first);
    return true;
}

QKStack::~QKStack() {
    // Undo entries own deleted controls whose parents are this stack's cards and groups;
    // freed later, they would reach the gone stack.
    if (QKundolist != nullptr)
        QKundolist->freeEntriesOfStack(this);
    DropEmptiedGroupsOf(this);
    setFlag(false, kQKStackFlagDestroyStack);
    setState(true, kQKStackStateBeingDestroyed);
    // Bare closes: a stack being destroyed sends nothing (its parent may be gone).
    while (getOpenCount() != 0)
        QKObject::close();
    dropEditedGroup();
    countOpen();
    releaseResources(false);
    tellMenuButtons();
    bool had_substacks = m_substacks != nullptr;
    DeleteRing(m_substacks);
    if (had_substacks)
        QKObject::close();
    setOwner(nullptr);
    QKMemoryDeallocate(m_mnemonics);
    m_mnemonics = nullptr;
    m_mnemonic_count = 0;
    QKValueReleaseAny(m_title);
    QKValueReleaseAny(m_shown_title);
    destroyWindow();
    QKMemoryDeallocate(m_window_hooks);
    m_window_hooks = nullptr;
    m_window_hook_count = 0;
    // Controls before cards: their destructors take them out of the id cache.
    while (m_controls != nullptr) {
        QKControl *control = m_controls;
        removeControl(control);
        delete control;
    }
    DeleteRing(m_audio_clips);
    DeleteRing(m_video_clips);
    QKObjectListsForgetStack(this);
    DeleteRing(m_cards);
    m_current_card = nullptr;
    unloadExternals();
    QKMemoryDeallocate(m_listeners);
    m_listeners = nullptr;
    m_listener_count = 0;
    QKValueReleaseAny(m_externals);
    // The dispatcher's path asks every stack in use: a deleted library must leave it.
    if (QKdispatcher != nullptr) {
        QKdispatcher->removeStackInUse(this);
        QKdispatcher->forEachStack(ReparentMainStack, this);
    }
    // A role left pointing here would dangle: the top stack takes over only when it is
    // another stack.
    if (QKhomestack == this)
        QKhomestack = QKtopstack != this ? QKtopstack : nullptr;
    if (QKdefaultstack == this)
        QKdefaultstack = QKhomestack;
    if (QKmousestack == this)
        QKmousestack = nullptr;
    if (QKtopstack == this)
        QKtopstack = nullptr;
    freeTables();
    QKValueReleaseAny(m_file_name);
    QKValueReleaseAny(m_menubar);
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, nullptr);
    destroyIdCache();
}

// ---------------------------------------------------------------------------------------
// Object operations.

uint32_t QKStack::getType() const {
    return kQKObjectTypeStack;
}

const char *QKStack::getTypeString() const {
    return "stack";
}

// Style 1 visits the stack first, 0 last (also after an early stop); the answer is true.
bool QKStack::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    bool go_on = style != 1 || visitor.onStack(this);
    if (go_on && m_cards != nullptr) {
        QKCard *card = m_cards;
        do {
            go_on = card->visit(style, part_id, visitor);
            card = static_cast<QKCard *>(card->next());
        } while (go_on && card != m_cards);
    }
    if (go_on && m_controls != nullptr) {
        QKControl *control = m_controls;
        do {
            go_on = control->visit(style, part_id, visitor);
            control = static_cast<QKControl *>(control->next());
        } while (go_on && control != m_controls);
    }
    if (style == 0)
        visitor.onStack(this);
    return true;
}

static void PushCantDelete() {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(kQKErrorCantDelete, 0, 0);
}

bool QKStack::deleteObject() {
    QKObject *parent = getParent();
    if (parent == nullptr || getFlag(kQKStackFlagCantDelete) || getRunningHandlerDepth() != 0) {
        PushCantDelete();
        return false;
    }
    // A main stack read after the first has the first as its parent: the dispatcher's list
    // decides, not the parent's type.
    bool is_main = QKdispatcher != nullptr ? QKdispatcher->isMainStack(this) : parent->getType() != kQKObjectTypeStack;
    if (QKdispatcher != nullptr && QKdispatcher->getStacks() == this)
        return false;
    setState(false, kQKObjectStateNoMessages);
    if (getOpenCount() != 0) {
        setFlag(true, kQKStackFlagDestroyWindow);
        while (getOpenCount() != 0)
            close();
    }
    QKCard *target = m_current_card != nullptr ? m_current_card : m_cards;
    if (target != nullptr)
        target->message(QKN_deleteStack, nullptr, true, false, false);
    if (is_main) {
        if (QKdispatcher != nullptr)
            QKdispatcher->removeStack(this);
    } else if (parent->getType() == kQKObjectTypeStack) {
        QKStack *main = static_cast<QKStack *>(parent);
        remove(main->m_substacks);
        if (main->m_substacks == nullptr)
            main->releaseResources(true);
    }
    if (QKhomestack == this)
        QKhomestack = QKtopstack;
    if (QKdefaultstack == this)
        QKdefaultstack = QKhomestack;
    if ((m_flags2 & kQKStackFlag2Behaviors) != 0 || holdsBehaviors())
        QKParentScriptClearStack(this);
    return QKObject::deleteObject();
}

struct QKStackSearch {
    QKNameRef name;
    QKStack *found;
};

static bool MatchesStack(QKStack *stack, void *argument) {
    QKStackSearch *search = static_cast<QKStackSearch *>(argument);
    QKStringRef file = stack->getFileName();
    if (stack->hasName(search->name) ||
        (file != nullptr && QKStringIsEqualTo(file, QKNameGetString(search->name), kQKStringOptionCaseless))) {
        search->found = stack;
        return false;
    }
    return true;
}

// Loaded main stacks first (an unnamed one too), then the dispatcher's search, which also
// looks for a stack file of the name. Not the pasted stack's own lookup: it would find the
// pasted stack itself.
static QKStack *FindStackNamed(QKNameRef name) {
    QKStackSearch search = {name, nullptr};
    QKdispatcher->forEachStack(MatchesStack, &search);
    return search.found != nullptr ? search.found : QKdispatcher->findStackByName(QKNameGetString(name));
}

// Renamed away from the stacks the dispatcher finds, then a main stack centred on the
// default stack and opened in its default mode.
void QKStack::paste() {
    if (QKdispatcher == nullptr)
        return;
    if (FindStackNamed(getName()) != nullptr) {
        QKStringRef base = nullptr;
        if (QKNameIsEmpty(getName()) ? !QKStringCreateWithCString("Unnamed", base)
                                     : !QKStringCopy(QKNameGetString(getName()), base))
            return;
        for (uint32_t n = 1;; n++) {
            QKStringRef text = nullptr;
            bool made = n == 1 ? QKStringFormat(text, "Copy of %@", base)
                               : QKStringFormat(text, "Copy (%d) of %@", int(n), base);
            QKNameRef name = nullptr;
            if (!made || !QKNameCreateAndRelease(text, name))
                break;
            assignName(name);
            QKValueRelease(name);
            if (FindStackNamed(getName()) == nullptr)
                break;
        }
        QKValueRelease(base);
    }
    setParent(QKdispatcher->getStacks());
    QKdispatcher->appendStack(this);
    centerOnDefaultStack();
    open();
}

void QKStack::centerOnDefaultStack() {
    if (QKdefaultstack == nullptr || QKdefaultstack == this)
        return;
    QKObject::setRect(QKRectangleCenterOn(QKdefaultstack->getRect(), getRect()));
}

QKStack *QKStack::getStack() {
    return this;
}

// The stack's link in the message path: a window for its externals, the dynamic path, its
// own handlers, its externals, then its parent (a main stack skips the first main stack on
// the way to the dispatcher).
uint32_t QKStack::handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) {
    // A stack with externals is given its window before its first message; the externals
    // text, empty almost always (a null pointer mostly), is the first test, and an open
    // stack's the second. The tests only read, so their order changes nothing else.
    if (m_externals != nullptr && getOpenCount() == 0 && !QKStringIsEmpty(m_externals) && !hasWindowHandle() &&
        !QKNameIsEqualTo(name, QKN_startUp) && !getStateBits(kQKStackStateBeingDestroyed)) {
        m_view.requested_rect = m_view.stack_rect = getRect();
        realizeWindow();
    }
    bool detour = QKdynamicpathactive && QKdynamicpath != nullptr && QKdynamicpath->getStack() == this;
    if (detour && pass_up != nullptr) {
        QKdynamicpathactive = false;
        return QKdynamicpath->handle(kind, name, parameters, this);
    }
    uint32_t status = detour ? kQKExecutionStatusNotHandled : handleSelf(kind, name, parameters);
    // The plug-ins come after the stack's own script; a pass that none of them takes stays
    // a pass.
    if (QKExternalHostMayHandle(m_external_handlers, name) &&
        (status == kQKExecutionStatusNotHandled || (status == kQKExecutionStatusPass && pass_up != nullptr))) {
        uint32_t external = QKExternalHostHandle(m_external_handlers, this, kind, name, parameters);
        if (!(status == kQKExecutionStatusPass && external == kQKExecutionStatusNotHandled))
            status = external;
    }
    QKObject *parent = getParent();
    if (pass_up != nullptr && parent != nullptr &&
        (status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled)) {
        QKObject *next = parent;
        if (parent->getType() == kQKObjectTypeStack && QKdispatcher != nullptr && QKdispatcher->isMainStack(this))
            next = parent->getParent();
        if (next != nullptr) {
            uint32_t up = next->handle(kind, name, parameters, this);
            status = status == kQKExecutionStatusPass && up == kQKExecutionStatusNotHandled ? status : up;
        }
    }
    if (status == kQKExecutionStatusError && QKerrorobject == nullptr)
        QKerrorobject = this;
    return status;
}

void QKStack::recompute() {
    if (m_current_card != nullptr)
        m_current_card->recompute();
}

bool QKStack::lockShape(QKObjectShape &r_shape) {
    r_shape.kind = kQKShapeRectangle;
    r_shape.rect = QKRectangle{0, int16_t(m_vscroll), getRect().width, getRect().height};
    return true;
}

void QKStack::unlockShape(QKObjectShape &x_shape) {}

// With a window: its content rectangle on the screen, which the view keeps.
QKRectangle QKStack::getEffectiveRect(bool effective) {
    return effective && hasWindowHandle() ? getContentRect() : getRect();
}

bool QKStack::isAccessible() {
    return true;
}

void QKStack::beginCompile(QKObject *object) {}
void QKStack::endCompile(QKObject *object) {}

uint32_t QKStack::loadByTag(QKFileHandle *stream, uint32_t version) {
    return load(stream, version);
}

// ---------------------------------------------------------------------------------------
// Ids, copies and resources.

uint32_t QKStack::newId() {
    setId(getId() + 1);
    return getId();
}

// A copy is centred on the default stack and moved by the new-stack offset, unless it is made
// from the stack template whose rectangle has an origin of its own.
QKStack *QKStack::createCopy() {
    // The copy takes the real cards and controls.
    stopEditingGroup();
    QKStack *copy = new (std::nothrow) QKStack(*this);
    if (copy == nullptr)
        return nullptr;
    if (QKdispatcher != nullptr) {
        copy->setParent(QKdispatcher->getStacks());
        QKdispatcher->appendStack(copy);
    }
    bool placed = this == QKtemplates[18 - kQKTemplateKindFirst] &&
                  (getRect().x != 0 || getRect().y != 0);
    if (!placed && QKdefaultstack != nullptr && QKdefaultstack != copy) {
        copy->centerOnDefaultStack();
        copy->QKObject::setRect(QKRectangleOffset(copy->getRect(), kQKStackNewOffset, kQKStackNewOffset));
    }
    copy->message(QKN_newStack, nullptr, true, false, false);
    return copy;
}

// A closed main stack keeps the resources its substacks share: the object's open work
// without the count.
void QKStack::holdResources(bool force) {
    if (m_substacks == nullptr && !force)
        return;
    setFlags2(true, kQKStackFlag2ResourcesHeld);
    QKObject::open();
    realizeLinkColors();
    adjustOpenCount(-1);
}

void QKStack::releaseResources(bool force) {
    if ((m_flags2 & kQKStackFlag2ResourcesHeld) == 0)
        return;
    setFlags2(false, kQKStackFlag2ResourcesHeld);
    adjustOpenCount(1);
    QKObject::close();
}

// A stack is on the open-stack list while its open count is not 0; the resource hold,
// which opens without the count, leaves it alone.
void QKStack::countOpen() {
    bool open = getOpenCount() != 0;
    if (open == m_counted_open)
        return;
    m_counted_open = open;
    if (QKstacks != nullptr && open)
        QKstacks->add(this);
    else if (QKstacks != nullptr)
        QKstacks->remove(this);
}

uint32_t QKStack::getMode() const {
    if (getOpenCount() == 0)
        return 0;
    return isIconic() ? 12 : uint32_t(m_mode);
}

void QKStack::setTitle(QKStringRef title) {
    Assign(m_title, title);
}

// Stored canonical ("." and ".." steps and doubled slashes folded), so that two spellings
// of one file name the same stack.
void QKStack::setFileName(QKStringRef path) {
    QKStringRef canonical = nullptr;
    if (!QKStringIsEmpty(path) && QKPathCanonicalise(path, canonical) &&
        !QKStringIsEqualTo(canonical, path, kQKStringOptionExact)) {
        Assign(m_file_name, canonical);
        QKValueRelease(canonical);
        return;
    }
    QKValueReleaseAny(canonical);
    Assign(m_file_name, path);
}

void QKStack::setExternals(QKStringRef externals) {
    Assign(m_externals, externals);
}

void QKStack::setMenubar(QKNameRef name) {
    Assign(m_menubar, name);
}

QKStack *QKStack::matchesName(uint32_t type, QKNameRef name) {
    if (type != kQKObjectTypeStack || name == nullptr)
        return nullptr;
    QKStringRef text = QKNameGetString(name);
    if (QKObjectNameMatches(text, type, getName()))
        return this;
    if (QKStringIsEmpty(m_file_name))
        return nullptr;
    QKNameRef file = nullptr;
    if (!QKNameCreate(m_file_name, file))
        return nullptr;
    bool found = QKObjectNameMatches(text, type, file);
    QKValueRelease(file);
    return found ? this : nullptr;
}

// ---------------------------------------------------------------------------------------
// Substacks and owners.

void QKStack::addSubstack(QKStack *stack) {
    stack->setParent(this);
    stack->appendTo(m_substacks);
}

bool QKStack::forEachSubstack(bool (*callback)(QKStack *stack, void *data), void *data) {
    if (!callback(this, data))
        return false;
    QKStack *sub = m_substacks;
    if (sub == nullptr)
        return true;
    do {
        if (!callback(sub, data))
            return false;
        sub = static_cast<QKStack *>(sub->next());
    } while (sub != m_substacks);
    return true;
}

bool QKStack::forEachOwnedStack(bool (*callback)(QKStack *stack, void *data), void *data) {
    bool all = true;
    QKStack *sub = m_substacks;
    if (sub == nullptr)
        return true;
    do {
        if (sub->getOwner() == this && !callback(sub, data))
            all = false;
        sub = static_cast<QKStack *>(sub->next());
    } while (sub != m_substacks);
    return all;
}

QKStack *QKStack::getOwner() {
    if (m_owner == nullptr)
        return nullptr;
    QKObject *owner = m_owner->getObject();
    if (owner == nullptr) {
        m_owner->release();
        m_owner = nullptr;
        return nullptr;
    }
    return owner->getType() == kQKObjectTypeStack ? static_cast<QKStack *>(owner) : nullptr;
}

void QKStack::setOwner(QKStack *owner) {
    QKObjectHandle *old = m_owner;
    m_owner = owner != nullptr ? owner->getHandle() : nullptr;
    if (old != nullptr)
        old->release();
}

// ---------------------------------------------------------------------------------------
// Cards and clips.

void QKStack::addCard(QKCard *card) {
    card->setParent(this);
    card->appendTo(m_cards);
    if (m_current_card == nullptr)
        m_current_card = card;
}

QKCard *QKStack::lookupCardById(uint32_t card_id) {
    QKCard *card = m_cards;
    if (card == nullptr)
        return nullptr;
    do {
        if (card->getId() == card_id)
            return card;
        card = static_cast<QKCard *>(card->next());
    } while (card != m_cards);
    return nullptr;
}

void QKStack::appendAudioClip(QKObject *clip) {
    clip->appendTo(m_audio_clips);
    clip->setId(newId());
    clip->setParent(this);
}

void QKStack::appendVideoClip(QKObject *clip) {
    clip->appendTo(m_video_clips);
    clip->setId(newId());
    clip->setParent(this);
}

// ---------------------------------------------------------------------------------------
// The control list and the id cache.

void QKStack::appendControl(QKControl *control) {
    control->appendTo(m_controls);
}

void QKStack::removeControl(QKControl *control) {
    uncacheControlId(control);
    control->remove(m_controls);
}

// A cached object answers for "any control" only when it is a control (the cache holds
// cards too).
static bool CachedFits(const QKObject *object, uint32_t type) {
    return type == kQKObjectTypeAnyControl ? object->getType() > kQKObjectTypeCard : object->getType() == type;
}

// The cache holds only objects of the stack, so asking it before the empty-list test answers
// the same. While a background is edited the real controls held aside are walked too.
QKObject *QKStack::getControlById(uint32_t type, uint32_t id, bool into_groups) {
    QKObject *cached = findCachedControl(id);
    if (cached != nullptr && CachedFits(cached, type))
        return cached;
    auto walk = [&](QKControl *head, bool groups) -> QKControl * {
        QKControl *control = head;
        if (control == nullptr)
            return nullptr;
        do {
            QKControl *found = groups && control->getType() == kQKObjectTypeGroup ? control->findControlById(type, id)
                                                                                  : control->findById(type, id, false);
            if (found != nullptr) {
                cacheControl(found);
                return found;
            }
            control = static_cast<QKControl *>(control->next());
        } while (control != head);
        return nullptr;
    };
    if (QKControl *found = walk(m_controls, into_groups))
        return found;
    return m_edited_group != nullptr ? walk(m_saved_controls, false) : nullptr;
}

// The control list's find-by-name (QKStack::findControlByName), then the objects of the id
// cache that answer to the name: the image lookup of the object base also finds images that
// are cached without being in the list.
QKObject *QKStack::getControlByName(uint32_t type, QKNameRef name) {
    if (QKObject *found = findControlByName(type, name))
        return found;
    if (m_id_cache == nullptr)
        return nullptr;
    uint32_t capacity = QKControlIdCacheCapacity(m_id_cache->size_class);
    for (uint32_t i = 0; i < capacity; i++) {
        QKObject *o = m_id_cache->slots[i];
        if (o != nullptr && o != QKControlIdCacheTombstone() && (type == kQKObjectTypeAnyControl || o->getType() == type) &&
            o->hasName(name))
            return o;
    }
    return nullptr;
}

void QKStack::cacheControl(QKObject *control) {
    if (m_id_cache == nullptr && !QKControlIdCacheCreate(m_id_cache))
        return;
    QKControlIdCacheAdd(*m_id_cache, control);
}

bool QKStack::cacheControlId(QKObject *object) {
    cacheControl(object);
    return (object->getBookkeepingA() & kQKBookkeepingInIdCache) != 0;
}

QKObject *QKStack::findCachedControl(uint32_t id) const {
    return m_id_cache != nullptr ? QKControlIdCacheFind(*m_id_cache, id) : nullptr;
}

int32_t QKStack::uncacheControlId(QKObject *control) {
    return m_id_cache != nullptr ? QKControlIdCacheRemove(*m_id_cache, control) : -1;
}

void QKStack::destroyIdCache() {
    QKControlIdCacheDestroy(m_id_cache);
    m_id_cache = nullptr;
}

// ---------------------------------------------------------------------------------------
// Lookups across stacks.

// The stack itself, else a substack of its main stack (of itself when it is a main stack
// or the name is a number, which selects the n-th substack, 1 the first).
QKStack *QKStack::findStackByName(QKNameRef name) {
    if (matchesName(kQKObjectTypeStack, name) != nullptr)
        return this;
    uint16_t number = 0;
    bool numbered = QKObjectNumberParse(QKNameGetString(name), number);
    QKObject *parent = getParent();
    bool main = parent == nullptr || parent->getType() != kQKObjectTypeStack ||
                (QKdispatcher != nullptr && QKdispatcher->isMainStack(this));
    QKStack *searched = main || numbered ? this : static_cast<QKStack *>(parent);
    QKStack *sub = searched->m_substacks;
    if (sub == nullptr || (numbered && number == 0))
        return nullptr;
    uint32_t index = 1;
    do {
        if (numbered ? index++ == number : sub->matchesName(kQKObjectTypeStack, name) != nullptr)
            return sub;
        sub = static_cast<QKStack *>(sub->next());
    } while (sub != searched->m_substacks);
    return nullptr;
}

QKStack *QKStack::findStackByNameOrFile(QKNameRef name) {
    if (name == nullptr)
        return nullptr;
    QKStack *found = findStackByName(name);
    if (found == nullptr && QKdispatcher != nullptr)
        found = QKdispatcher->findStackByName(QKNameGetString(name));
    return found;
}

// ---------------------------------------------------------------------------------------
// The utilities' readers of a stack.

QKStringRef QKStackGetTitleString(QKStack *stack) {
    if (!QKStringIsEmpty(stack->getTitle()))
        return stack->getTitle();
    return QKNameGetString(stack->getName());
}

QKRectangle QKStackTransformRect(QKStack *stack, QKRectangle rect) {
    return stack->stackToDeviceRect(rect);
}

QKStringRef QKStackGetDefaultStackFile() {
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr)
        return nullptr;
    QKObject *parent = stack->getParent();
    bool substack = parent != nullptr && parent->getType() == kQKObjectTypeStack &&
                    (QKdispatcher == nullptr || !QKdispatcher->isMainStack(stack));
    if (QKStringIsEmpty(stack->getFileName()) && substack)
        return static_cast<QKStack *>(parent)->getFileName();
    return stack->getFileName();
}
