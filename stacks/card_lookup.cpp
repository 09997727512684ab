// A card's lookups of its controls by ordinal, id, name and position (see card.h). Every one
// but the lookup anywhere purges a closed card's entries first and clears its cached pointers
// again at the end; a closed card makes itself the parent of the closed controls it asks, so
// that a control shared between cards answers in this card's terms, and a control found whose
// parent is a stack (a background left behind by a deleted card) is given this card.
#include "stacks/card.h"

#include "objects/control.h"
#include "stacks/object_number.h"
#include "stacks/stack.h"
#include "util/number_conversion.h"
#include "util/random_sort.h"

void QKCard::adoptAsked(QKControl *control) {
    if (getOpenCount() == 0 && control->getOpenCount() == 0)
        control->setParent(this);
}

QKControl *QKCard::adoptFound(QKControl *control) {
    if (control != nullptr && control->getParent() != nullptr && control->getParent()->getType() == kQKObjectTypeStack)
        control->setParent(this);
    return control;
}

QKControl *QKCard::getControlByOrdinal(uint32_t ordinal, uint32_t type, uint32_t scope) {
    uint32_t position;
    if (ordinal >= kQKChunkPartFirst && ordinal <= kQKChunkPartTenth)
        position = ordinal - kQKChunkPartFirst + 1;
    else if (ordinal == kQKChunkPartLast || ordinal == kQKChunkPartMiddle || ordinal == kQKChunkPartAny) {
        uint16_t count = 0;
        countControls(type, scope, nullptr, count, true);
        if (count == 0)
            return nullptr;
        position = ordinal == kQKChunkPartLast     ? count
                   : ordinal == kQKChunkPartMiddle ? count / 2u + 1
                                                   : uint32_t(QKRandomInteger(count)) + 1;
    } else
        return nullptr;
    return getNumberedControl(uint16_t(position), type, scope);
}

// The top-level control that holds the control (itself when it is one), or null when it is
// not on this card.
static QKControl *TopLevelOn(QKCard *card, QKObject *control) {
    QKObject *o = control;
    while (o != nullptr && o->getParent() != card) {
        QKObject *parent = o->getParent();
        if (parent == nullptr || parent->getType() == kQKObjectTypeCard || parent->getType() == kQKObjectTypeStack)
            return nullptr;
        o = parent;
    }
    return static_cast<QKControl *>(o);
}

QKControl *QKCard::findInEntries(uint32_t id, uint32_t type, uint32_t scope) {
    QKObjectRef *entry = m_objects;
    if (entry == nullptr)
        return nullptr;
    do {
        QKControl *control = entry->getObject();
        if (control != nullptr && passesScope(control, type, scope)) {
            adoptAsked(control);
            if (QKControl *found = control->findById(type, id, true))
                return found;
        }
        entry = entry->nextRef();
    } while (entry != m_objects);
    return nullptr;
}

// While the stack edits a background, the controls of the edited group lie on the editing
// card, which carries the id of the card the edit began on: that card searches them there.
QKControl *QKCard::findControlById(uint32_t id, uint32_t type, uint32_t scope) {
    if (type <= kQKObjectTypeCard || m_objects == nullptr)
        return nullptr;
    if (getOpenCount() == 0)
        purgeEntries();
    QKStack *stack = getStack();
    scope = QKCardHyperCardScope(stack, type, scope);
    QKControl *found = nullptr;
    QKObject *cached = stack != nullptr ? stack->findCachedControl(id) : nullptr;
    if (cached != nullptr && (type == kQKObjectTypeAnyControl ? cached->getType() > kQKObjectTypeCard : cached->getType() == type)) {
        QKControl *top = TopLevelOn(this, cached);
        if (top != nullptr && findEntry(top) != nullptr && passesScope(top, type, scope))
            found = static_cast<QKControl *>(cached);
    }
    if (found == nullptr) {
        found = findInEntries(id, type, scope);
        QKCard *editing = stack != nullptr && stack->hasEditGroup() ? stack->getCurrentCard() : nullptr;
        if (found == nullptr && editing != nullptr && editing != this && editing->getId() == getId() &&
            editing->getObjects() != nullptr)
            found = editing->findInEntries(id, type, scope);
        if (found != nullptr && stack != nullptr)
            stack->cacheControl(found);
    }
    clearCacheWhenIdle();
    return adoptFound(found);
}

QKControl *QKCard::getControlByName(QKNameRef name, uint32_t type, uint32_t scope) {
    if (type <= kQKObjectTypeCard || m_objects == nullptr || name == nullptr)
        return nullptr;
    uint16_t number = 0;
    if (QKObjectNumberParse(QKNameGetString(name), number))
        return number == 0 ? nullptr : getNumberedControl(number, type, scope);
    if (getOpenCount() == 0)
        purgeEntries();
    scope = QKCardHyperCardScope(getStack(), type, scope);
    QKControl *found = nullptr;
    QKObjectRef *entry = m_objects;
    if (entry != nullptr) {
        do {
            QKControl *control = entry->getObject();
            if (control != nullptr && passesScope(control, type, scope)) {
                adoptAsked(control);
                found = control->findByName(type, name);
            }
            entry = entry->nextRef();
        } while (found == nullptr && entry != m_objects);
    }
    clearCacheWhenIdle();
    return adoptFound(found);
}

QKControl *QKCard::getChild(uint32_t mode, QKStringRef text, uint32_t type, uint32_t scope) {
    if (mode == kQKChunkPartById) {
        int32_t id = 0;
        if (text == nullptr || !QKStringToInteger(text, id))
            return nullptr;
        return findControlById(uint32_t(id), type, scope);
    }
    if (mode == kQKChunkPartByExpression) {
        QKNameRef name = nullptr;
        if (text == nullptr || !QKNameCreate(text, name))
            return nullptr;
        QKControl *found = getControlByName(name, type, scope);
        QKValueRelease(name);
        return found;
    }
    return getControlByOrdinal(mode, type, scope);
}

QKControl *QKCard::findControlByNumberAnywhere(uint32_t number) {
    if (number < 1 || number > 65535 || m_objects == nullptr)
        return nullptr;
    uint32_t countdown = number - 1;
    QKObjectRef *entry = m_objects;
    do {
        QKControl *control = entry->getObject();
        if (control != nullptr)
            if (QKControl *found = control->findByNumber(kQKObjectTypeAnyControl, countdown))
                return found;
        entry = entry->nextRef();
    } while (entry != m_objects);
    return nullptr;
}
