// Minimal form of the stack and the card (see stack.h).
#include "objects/stack.h"

#include "kernel/dispatcher.h"
#include "kernel/globals.h"
#include "objects/object_visitor.h"
#include "script/error_list.h"
#include "util/cstring.h"
#include "util/geometry.h"

#include <cmath>

// A stack's id field holds its id counter.
constexpr uint32_t kQKStackFirstId = 1001;
// The card reference "this card".
constexpr uint32_t kQKChildThis = 10;

// Builds a stack as an object that owns two rings, its cards and its substacks, and keeps beside
// them an array of borrowed control pointers. Messages enter through handle, which may detour
// through the dynamic path before the stack's own handlers and its owner get them. Lookups try
// this stack first and walk the dispatcher's stacks only after a miss. The in-cache bit on each
// control must agree with the array, so caching, uncaching and the destructor change both
// together.
QKStack::QKStack() {
    setId(kQKStackFirstId);
}

QKStack::~QKStack() {
    // The cached objects are not owned and may outlive the stack. A bit left set would make a
    // later cacheControlId answer true without storing the object.
    for (uint32_t i = 0; i < m_id_cache_count; i++)
        m_id_cache[i]->setBookkeepingA(false, kQKBookkeepingInIdCache);
    QKMemoryDeleteArray(m_id_cache);
    // Each card leaves the ring before it is deleted, so the ring never links to a freed node. The
    // loop ends because remove updates the head it is given.
    while (m_cards != nullptr) {
        QKListNode *card = m_cards;
        card->remove(m_cards);
        delete card;
    }
    while (m_substacks != nullptr) {
        QKStack *substack = m_substacks;
        substack->remove(m_substacks);
        delete substack;
    }
    QKValueReleaseAny(m_file_name);
    QKValueReleaseAny(label);
    // The engine's globals borrow their stack, so those that point here are cleared; one that
    // names another stack is left alone.
    if (QKdefaultstack == this)
        QKdefaultstack = nullptr;
    if (QKhomestack == this)
        QKhomestack = nullptr;
    if (QKmousestack == this)
        QKmousestack = nullptr;
    if (QKtopstack == this)
        QKtopstack = nullptr;
}

uint32_t QKStack::getType() const {
    return kQKObjectTypeStack;
}

const char *QKStack::getTypeString() const {
    return "stack";
}

bool QKStack::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    if (!visitor.onStack(this))
        return false;
    // The ring has no null end: the walk stops on coming back to the head, and an empty ring must
    // be caught before the first step. Part id 0 visits every card, another value just the cards
    // with that id. A false from a card ends the whole walk.
    QKListNode *node = m_cards;
    if (node == nullptr)
        return true;
    do {
        QKCard *card = static_cast<QKCard *>(node);
        if ((part_id == 0 || card->getId() == part_id) && !card->visit(style, part_id, visitor))
            return false;
        node = node->next();
    } while (node != m_cards);
    return true;
}

QKStack *QKStack::getStack() {
    return this;
}

// The dynamic path: while a navigation has inserted an object owned by this stack, a call
// with a pass-up object detours through it (once), and a call without one skips the stack's
// own handlers. Then the stack's handlers, then its owner.
uint32_t QKStack::handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) {
    bool detour = QKdynamicpathactive && QKdynamicpath != nullptr && QKdynamicpath->getParent() == this;
    if (detour && pass_up != nullptr) {
        // The flag goes down before the call. The inserted object gets this stack as its pass-up
        // object, so a message passed on comes back here and must then reach the stack's own
        // handlers instead of detouring again.
        QKdynamicpathactive = false;
        return QKdynamicpath->handle(kind, name, parameters, this);
    }
    uint32_t status = detour ? kQKExecutionStatusNotHandled : handleSelf(kind, name, parameters);
    // Minimal form: externals (issue 'Externals ...') are not built; none is asked.
    QKObject *owner = getParent();
    if (pass_up != nullptr && owner != nullptr &&
        (status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled)) {
        uint32_t up = owner->handle(kind, name, parameters, this);
        // A pass by the stack's handler outlives an owner that has no handler: pass with not
        // handled stays pass. Otherwise the owner's answer replaces the stack's.
        status = status == kQKExecutionStatusPass && up == kQKExecutionStatusNotHandled ? status : up;
    }
    // The first object to record an error keeps it, so an owner that failed further up is not
    // overwritten on the way back.
    if (status == kQKExecutionStatusError && QKerrorobject == nullptr)
        QKerrorobject = this;
    return status;
}

void QKStack::takeMouseFocus(bool flag) {}

void QKStack::beginCompile(QKObject *object) {}
void QKStack::endCompile(QKObject *object) {}

// The counter is raised before it is read: a new stack at 1001 hands out 1002 first.
uint32_t QKStack::nextId() {
    setId(getId() + 1);
    return getId();
}

uint32_t QKStack::getTool() const {
    return QKtool;
}

void QKStack::setFileName(QKStringRef path) {
    QKStringRef old = m_file_name;
    // The new path is retained before the old one is released, since both may be the same string
    // with no other reference.
    m_file_name = path != nullptr ? QKValueRetain(path) : nullptr;
    QKValueReleaseAny(old);
}

void QKStack::addCard(QKCard *card) {
    card->setParent(this);
    card->appendTo(m_cards);
    if (m_current_card == nullptr)
        m_current_card = card;
}

QKCard *QKStack::lookupCardById(uint32_t card_id) {
    QKListNode *node = m_cards;
    if (node == nullptr)
        return nullptr;
    do {
        QKCard *card = static_cast<QKCard *>(node);
        if (card->getId() == card_id)
            return card;
        node = node->next();
    } while (node != m_cards);
    return nullptr;
}

// The name plays no part in the choice. The answer is also null for "this card" while the stack
// has no card.
QKCard *QKStack::getChild(uint32_t kind, QKNameRef name, uint32_t type) {
    return kind == kQKChildThis && type == kQKObjectTypeCard ? m_current_card : nullptr;
}

// ---------------------------------------------------------------------------------------
// Lookups.

struct QKStackSearch {
    QKNameRef name;
    QKStack *found;
};

// Called for each stack of the dispatcher's walk; false asks it to stop, so that the first match
// is the one kept. File names are compared without regard to case.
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
    // This stack's own name wins over any match in the walk. Its file name is not tried here, only
    // in the walk.
    if (hasName(name))
        return this;
    QKStackSearch search = {name, nullptr};
    if (QKdispatcher != nullptr)
        QKdispatcher->forEachStack(MatchesStack, &search);
    return search.found;
}

// By id when a name is none, else by name; type 48 is any control.
QKObject *QKStack::findCached(uint32_t type, uint32_t id, QKNameRef name) const {
    for (uint32_t i = 0; i < m_id_cache_count; i++) {
        QKObject *o = m_id_cache[i];
        if (type != kQKObjectTypeAnyControl && o->getType() != type)
            continue;
        if (name != nullptr ? o->hasName(name) : o->getId() == id)
            return o;
    }
    return nullptr;
}

QKObject *QKStack::getControlById(uint32_t type, uint32_t id, bool search_groups) {
    return findCached(type, id, nullptr);
}

QKObject *QKStack::getControlByName(uint32_t type, QKNameRef name) {
    // The name must not be null: findCached would then search by id, here 0.
    return findCached(type, 0, name);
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
    // The excepted stack has already been searched by the caller.
    if (stack == search->except)
        return true;
    // Each stack visited overwrites the result, so a hit survives only because the answer below
    // stops the walk.
    search->found = search->name != nullptr ? stack->getControlByName(search->type, search->name)
                                            : stack->getControlById(search->type, search->id, true);
    return search->found == nullptr;
}

QKObject *QKStack::findObjectById(uint32_t type, uint32_t id) {
    QKObject *found = getControlById(type, id, true);
    // The search record starts with a null result, which is also the answer when there is no
    // dispatcher.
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

bool QKStack::cacheControlId(QKObject *object) {
    if ((object->getBookkeepingA() & kQKBookkeepingInIdCache) != 0)
        return true;
    // The resize works on a copy of the count; when it fails, the member still matches the entries
    // in use.
    uint32_t count = m_id_cache_count;
    if (!QKMemoryResizeArray(count + 1, sizeof(QKObject *), m_id_cache, count))
        return false;
    m_id_cache[m_id_cache_count++] = object;
    object->setBookkeepingA(true, kQKBookkeepingInIdCache);
    return true;
}

void QKStack::uncacheControlId(QKObject *object) {
    for (uint32_t i = 0; i < m_id_cache_count; i++)
        if (m_id_cache[i] == object) {
            // The last entry fills the gap, so order is not kept: removing B from A, B, C, D
            // leaves A, D, C. Among controls of the same name, the one found first can change.
            m_id_cache[i] = m_id_cache[--m_id_cache_count];
            break;
        }
    object->setBookkeepingA(false, kQKBookkeepingInIdCache);
}

void QKStack::resetCursor(bool flag) {}
void QKStack::updateToolCursor() {}

// Without windows every stack's window coordinates are its own.
void QKStack::convertPointToStack(QKStack *other, QKPoint &x_point) {}

bool QKStack::getMenuItemText(uint16_t button, QKStringRef &r_text, uint32_t &r_item) {
    return false;
}

void QKStack::menuKeyDown(QKStringRef key_text, uint32_t key_code, QKStringRef &r_picked, uint32_t &r_item) {
    r_picked = nullptr;
    r_item = 0;
}

QKRectangle QKStack::stackToDeviceRect(QKRectangle rect) const {
    // Corners are rounded, not the size. With x 1, width 2, scale 1.5 and offset 10, left is 1 +
    // 10 = 11 and right is 5 + 10 = 15, so the width is 4, although the scaled width is 3. Results
    // must fit the 16-bit fields.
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

// The utilities' two readers of a stack.
QKStringRef QKStackGetTitleString(QKStack *stack) {
    // The label is handed out without a retain and still belongs to the stack.
    if (!QKStringIsEmpty(stack->label))
        return stack->label;
    return QKNameGetString(stack->getName());
}

QKRectangle QKStackTransformRect(QKStack *stack, QKRectangle rect) {
    return stack->stackToDeviceRect(rect);
}

// ---------------------------------------------------------------------------------------
// Cards.

uint32_t QKCard::getType() const {
    return kQKObjectTypeCard;
}

const char *QKCard::getTypeString() const {
    return "card";
}

bool QKCard::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    // The part id is not checked here; QKStack::visit has already picked the cards by it.
    return visitor.onCard(this);
}
