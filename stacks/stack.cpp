// The stack object (see stack.h).
#include "stacks/stack.h"

#include "kernel/dispatcher.h"
#include "kernel/globals.h"
#include "kernel/predefined_names.h"
#include "objects/engine_utilities.h"
#include "objects/object_handle.h"
#include "objects/object_visitor.h"
#include "script/error_list.h"
#include "util/cstring.h"
#include "util/geometry.h"

#include <cmath>
#include <cstdio>
#include <ctime>

// The card reference "this card".
constexpr uint32_t kQKChildThis = 10;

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

QKStack::QKStack() {
    setId(kQKStackFirstId);
    setFlag(false, getFlags());
    setFlag(true, kQKStackFlagsDefault);
    QKObject::setRect(QKRectangle{0, 0, 256, 256});
}

// Window, owner, substacks, caches and the run-time fields start empty (their initialisers);
// the id counter, title, size limits, decorations and menu settings come over.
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
    appliedBlendLevel = source.appliedBlendLevel;
    QKRectangle rect = getRect();
    rect.height = uint16_t(rect.height + source.m_vscroll);
    QKObject::setRect(rect);
    moveControlsFrom(source);
    scale = source.scale;
    deviceOffsetX = source.deviceOffsetX;
    deviceOffsetY = source.deviceOffsetY;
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

// Minimal form: controls and clips have no copy operation until the control base (issue
// 'Controls ...'); the cards come over with their ids, and the first becomes current.
void QKStack::moveControlsFrom(const QKStack &source) {
    QKCard *card = source.m_cards;
    if (card == nullptr)
        return;
    do {
        QKCard *copy = new QKCard(*card);
        copy->setId(card->getId());
        addCard(copy);
        card = static_cast<QKCard *>(card->next());
    } while (card != source.m_cards);
}

QKStack::~QKStack() {
    setFlag(false, kQKStackFlagDestroyStack);
    setState(true, kQKStackStateBeingDestroyed);
    while (getOpenCount() != 0)
        close();
    releaseResources(false);
    bool had_substacks = m_substacks != nullptr;
    while (m_substacks != nullptr) {
        QKStack *sub = m_substacks;
        sub->remove(m_substacks);
        delete sub;
    }
    if (had_substacks)
        QKObject::close();
    setOwner(nullptr);
    QKValueReleaseAny(m_title);
    QKValueReleaseAny(m_shown_title);
    // Controls first: their destructors take them out of the id cache.
    while (m_controls != nullptr) {
        QKControl *control = m_controls;
        removeControl(control);
        delete control;
    }
    while (m_cards != nullptr) {
        QKCard *card = m_cards;
        card->remove(m_cards);
        delete card;
    }
    QKValueReleaseAny(m_externals);
    if (QKhomestack == this)
        QKhomestack = QKtopstack != this ? QKtopstack : nullptr;
    if (QKdefaultstack == this)
        QKdefaultstack = QKhomestack;
    if (QKmousestack == this)
        QKmousestack = nullptr;
    if (QKtopstack == this)
        QKtopstack = nullptr;
    QKValueReleaseAny(m_file_name);
    QKValueReleaseAny(m_menubar);
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, nullptr);
    destroyIdCache();
}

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
    bool is_main = parent->getType() != kQKObjectTypeStack;
    if (is_main && QKdispatcher != nullptr && QKdispatcher->getStacks() == this)
        return false;
    setState(false, kQKObjectStateNoMessages);
    // Minimal form: closing a window comes with stack window modes; the open count drops.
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
    } else {
        QKStack *main = static_cast<QKStack *>(parent);
        remove(main->m_substacks);
        if (main->m_substacks == nullptr)
            main->releaseResources(true);
    }
    if (QKhomestack == this)
        QKhomestack = QKtopstack;
    if (QKdefaultstack == this)
        QKdefaultstack = QKhomestack;
    // Behaviour records that resolve into this stack lose their object with the base delete
    // (each source clears its records); the flag says whether any is expected.
    setFlags2(false, kQKStackFlag2Behaviors);
    return QKObject::deleteObject();
}

// Minimal form: centring and opening come with stack window modes; the pasted stack is
// renamed away from loaded stacks and joins the main stacks.
void QKStack::paste() {
    if (QKdispatcher == nullptr)
        return;
    char *old = getNameAsCString();
    const char *base = old != nullptr && old[0] != '\0' ? old : "Unnamed";
    for (uint32_t n = 1; findStackByNameOrFile(getName()) != nullptr; n++) {
        char text[300];
        if (n == 1)
            std::snprintf(text, sizeof text, "Copy of %s", base);
        else
            std::snprintf(text, sizeof text, "Copy (%u) of %s", unsigned(n), base);
        if (!assignNameFromCString(text))
            break;
    }
    QKMemoryDeallocate(old);
    QKdispatcher->appendStack(this);
}

QKStack *QKStack::getStack() {
    return this;
}

// The stack's link in the message path: the dynamic path, its own handlers, its externals,
// then its parent (a main stack skips the first main stack on the way to the dispatcher).
uint32_t QKStack::handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) {
    // Minimal form: windows for externals come with stack window modes; none is made.
    bool detour = QKdynamicpathactive && QKdynamicpath != nullptr && QKdynamicpath->getStack() == this;
    if (detour && pass_up != nullptr) {
        QKdynamicpathactive = false;
        return QKdynamicpath->handle(kind, name, parameters, this);
    }
    uint32_t status = detour ? kQKExecutionStatusNotHandled : handleSelf(kind, name, parameters);
    // Minimal form: externals (issue 'Externals ...') are not built; none is asked.
    QKObject *parent = getParent();
    if (pass_up != nullptr && parent != nullptr &&
        (status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled)) {
        // A main stack below the first main stack skips it on the way to the dispatcher.
        QKObject *next = parent;
        if (parent->getType() == kQKObjectTypeStack && QKdispatcher != nullptr && QKdispatcher->isMainStack(this))
            next = parent->getParent();
        if (next == nullptr)
            return status;
        uint32_t up = next->handle(kind, name, parameters, this);
        status = status == kQKExecutionStatusPass && up == kQKExecutionStatusNotHandled ? status : up;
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

// Minimal form: without windows the effective rectangle is the stored one.
QKRectangle QKStack::getEffectiveRect(bool effective) {
    return getRect();
}

void QKStack::takeMouseFocus(bool flag) {}

bool QKStack::isAccessible() {
    return true;
}

void QKStack::beginCompile(QKObject *object) {}
void QKStack::endCompile(QKObject *object) {}

uint32_t QKStack::newId() {
    setId(getId() + 1);
    return getId();
}

QKStack *QKStack::createCopy() {
    QKStack *copy = new QKStack(*this);
    if (QKdispatcher != nullptr)
        QKdispatcher->appendStack(copy);
    copy->message(QKN_newStack, nullptr, true, false, false);
    return copy;
}

// A closed main stack keeps the resources its substacks share: one open without the count.
void QKStack::holdResources(bool force) {
    if (m_substacks == nullptr && !force)
        return;
    setFlags2(true, kQKStackFlag2ResourcesHeld);
    QKObject::open();
    QKObject::close();
}

void QKStack::releaseResources(bool force) {
    if ((m_flags2 & kQKStackFlag2ResourcesHeld) == 0)
        return;
    setFlags2(false, kQKStackFlag2ResourcesHeld);
}

uint32_t QKStack::getMode() const {
    if (getOpenCount() == 0)
        return 0;
    return isIconic() ? 12 : uint32_t(m_mode);
}

uint32_t QKStack::getTool() const {
    return QKtool;
}

void QKStack::setTitle(QKStringRef title) {
    Assign(m_title, title);
}

void QKStack::setFileName(QKStringRef path) {
    Assign(m_file_name, path);
}

void QKStack::setExternals(QKStringRef externals) {
    Assign(m_externals, externals);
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

void QKStack::addCard(QKCard *card) {
    card->setParent(this);
    card->appendTo(m_cards);
    if (m_current_card == nullptr)
        m_current_card = card;
}

void QKStack::removeCard(QKCard *card) {
    QKCard *next = card->next() != card ? static_cast<QKCard *>(card->next()) : nullptr;
    card->remove(m_cards);
    if (m_current_card == card)
        m_current_card = next;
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

QKCard *QKStack::getChild(uint32_t kind, QKNameRef name, uint32_t type) {
    return kind == kQKChildThis && type == kQKObjectTypeCard ? m_current_card : nullptr;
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

static bool TypeFits(const QKObject *object, uint32_t type) {
    return type == kQKObjectTypeAnyControl || object->getType() == type;
}

// A cached object answers for "any control" only when it is a control (the cache holds
// cards too).
static bool CachedFits(const QKObject *object, uint32_t type) {
    return type == kQKObjectTypeAnyControl ? object->getType() > kQKObjectTypeCard : object->getType() == type;
}

// The cache holds only objects of the stack, so asking it before the empty-list test answers
// the same.
QKObject *QKStack::getControlById(uint32_t type, uint32_t id, bool into_groups) {
    QKObject *cached = findCachedControl(id);
    if (cached != nullptr && CachedFits(cached, type))
        return cached;
    if (m_controls == nullptr)
        return nullptr;
    QKControl *control = m_controls;
    do {
        QKControl *found = into_groups && control->getType() == kQKObjectTypeGroup
                               ? control->findControlById(type, id)
                               : control->findById(type, id, false);
        if (found != nullptr) {
            cacheControl(found);
            return found;
        }
        control = static_cast<QKControl *>(control->next());
    } while (control != m_controls);
    return nullptr;
}

// Minimal form: names are looked up among the listed and the cached controls until object
// lookup (issue 'Object lookup and counting ...').
QKObject *QKStack::getControlByName(uint32_t type, QKNameRef name) {
    if (m_controls != nullptr) {
        QKControl *control = m_controls;
        do {
            if (TypeFits(control, type) && control->hasName(name))
                return control;
            control = static_cast<QKControl *>(control->next());
        } while (control != m_controls);
    }
    if (m_id_cache == nullptr)
        return nullptr;
    uint32_t capacity = QKControlIdCacheCapacity(m_id_cache->size_class);
    for (uint32_t i = 0; i < capacity; i++) {
        QKObject *o = m_id_cache->slots[i];
        if (o != nullptr && o != QKControlIdCacheTombstone() && TypeFits(o, type) && o->hasName(name))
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

QKStack *QKStack::findStackByNameOrFile(QKNameRef name) {
    QKStackSearch search = {name, nullptr};
    if (QKdispatcher != nullptr)
        QKdispatcher->forEachStack(MatchesStack, &search);
    return search.found;
}

struct QKObjectSearch {
    QKStack *except;
    uint32_t type;
    uint32_t id;
    QKNameRef name;
    QKObject *found;
};

static bool SearchStack(QKStack *stack, void *argument) {
    QKObjectSearch *search = static_cast<QKObjectSearch *>(argument);
    if (stack == search->except)
        return true;
    search->found = search->name != nullptr ? stack->getControlByName(search->type, search->name)
                                            : stack->getControlById(search->type, search->id, true);
    return search->found == nullptr;
}

QKObject *QKStack::findObjectById(uint32_t type, uint32_t id) {
    QKObject *found = getControlById(type, id, true);
    QKObjectSearch search = {this, type, id, nullptr, nullptr};
    if (found == nullptr && QKdispatcher != nullptr)
        QKdispatcher->forEachStack(SearchStack, &search);
    return found != nullptr ? found : search.found;
}

QKObject *QKStack::findObjectByName(uint32_t type, QKNameRef name) {
    QKObject *found = getControlByName(type, name);
    QKObjectSearch search = {this, type, 0, name, nullptr};
    if (found == nullptr && QKdispatcher != nullptr)
        QKdispatcher->forEachStack(SearchStack, &search);
    return found != nullptr ? found : search.found;
}

QKObject *QKStack::findMnemonic(uint32_t key_code) { return nullptr; }

void QKStack::resetCursor(bool flag) {}
void QKStack::updateToolCursor() {}
void QKStack::convertPointToStack(QKStack *other, QKPoint &x_point) {}

bool QKStack::getMenuItemText(uint16_t button, QKStringRef &r_text, uint32_t &r_item) {
    return false;
}

void QKStack::menuKeyDown(QKStringRef key_text, uint32_t key_code, QKStringRef &r_picked, uint32_t &r_item) {
    r_picked = nullptr;
    r_item = 0;
}

QKRectangle QKStack::stackToDeviceRect(QKRectangle rect) const {
    double left = std::floor(rect.x * scale) + deviceOffsetX;
    double top = std::floor(rect.y * scale) + deviceOffsetY;
    double right = std::ceil((rect.x + rect.width) * scale) + deviceOffsetX;
    double bottom = std::ceil((rect.y + rect.height) * scale) + deviceOffsetY;
    QKRectangle r;
    r.x = int16_t(left);
    r.y = int16_t(top);
    r.width = uint16_t(right - left);
    r.height = uint16_t(bottom - top);
    return r;
}

// The utilities' two readers of a stack: the title, else the name; the view transform.
QKStringRef QKStackGetTitleString(QKStack *stack) {
    if (!QKStringIsEmpty(stack->getTitle()))
        return stack->getTitle();
    return QKNameGetString(stack->getName());
}

QKRectangle QKStackTransformRect(QKStack *stack, QKRectangle rect) {
    return stack->stackToDeviceRect(rect);
}
