// The control base (see control.h).
#include "objects/control.h"

#include "runtime/globals.h"
#include "objects/engine_utilities.h"
#include "script/execution_globals.h"
#include "script/error_list.h"
#include "stacks/card_hooks.h"
#include "stacks/stack.h"

// Error 347: the object cannot be deleted.
constexpr uint16_t kControlErrorCantDelete = 347;

QKControl::QKControl() {}

QKControl::QKControl(const QKControl &source) : QKObject(source) {
    m_layer_mode = source.m_layer_mode & 7;
}

QKControl::~QKControl() {}

uint32_t QKControl::getType() const {
    return kQKObjectTypeAnyControl;
}

const char *QKControl::getTypeString() const {
    return "control";
}

bool QKControl::deleteObject() {
    if (getRunningHandlerDepth() != 0) {
        if (QKexecutionerrors != nullptr)
            QKexecutionerrors->addCode(kControlErrorCantDelete, 0, 0);
        return false;
    }
    QKObject *parent = getParent();
    QKStack *stack = getStack();
    if (parent != nullptr && parent != stack)
        parent->removeControl(this);
    if (stack != nullptr)
        stack->removeControl(this);
    return QKObject::deleteObject();
}

bool QKControl::focusObject(QKObject *object) {
    return object == this;
}

QKControl *QKControl::clone(bool attach, int16_t x, int16_t y) {
    return new QKControl(*this);
}

QKControl *QKControl::cloneForStack(QKStack *stack) {
    QKControl *copy = clone(false, 0, 0);
    if (copy == nullptr)
        return nullptr;
    copy->setId(getId());
    copy->setParent(stack);
    return copy;
}

bool QKControl::matchesType(uint32_t type) const {
    return type == kQKObjectTypeAnyControl || type == getType();
}

QKControl *QKControl::findByNumber(uint32_t type, uint32_t &x_countdown) {
    if (!matchesType(type))
        return nullptr;
    if (x_countdown == 0)
        return this;
    x_countdown--;
    return nullptr;
}

QKControl *QKControl::findByName(uint32_t type, QKNameRef name) {
    if (!matchesType(type) || name == nullptr)
        return nullptr;
    return QKObjectNameMatches(QKNameGetString(name), getType(), getName()) ? this : nullptr;
}

QKControl *QKControl::findById(uint32_t type, uint32_t id, bool accept_alt_id) {
    if (!matchesType(type))
        return nullptr;
    if (getId() == id || (accept_alt_id && getAltId() == id))
        return this;
    return nullptr;
}

QKControl *QKControl::findControlById(uint32_t type, uint32_t id) {
    return findById(type, id, false);
}

bool QKControl::count(uint32_t type, QKObject *stop, uint32_t &x_counter) {
    if (matchesType(type))
        x_counter++;
    return stop == this;
}

bool QKControl::hitsRect(const QKRectangle &rect) {
    const QKRectangle &r = getRect();
    return rect.x < r.x + r.width && r.x < rect.x + rect.width && rect.y < r.y + r.height &&
           r.y < rect.y + rect.height;
}

bool QKControl::hitTest(int16_t x, int16_t y) {
    const QKRectangle &r = getRect();
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

void QKControl::installAccelerators(QKCard *card) {}
void QKControl::removeAccelerators(QKCard *card) {}

QKCardData *QKControl::getCardData(uint32_t card_id, bool detach) {
    return nullptr;
}

void QKControl::setCardData(QKCardData *list, uint32_t card_id) {}
void QKControl::purgeCardData(QKStack *stack) {}
void QKControl::resetCardData(uint32_t card_id) {}
void QKControl::draw(QKDrawingContext &context, const QKRectangle &dirty) {}

void QKControl::drawIfVisible(QKDrawingContext &context, const QKRectangle &dirty) {
    if (getOpenCount() == 0 || (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles))
        return;
    if (hitsRect(dirty))
        draw(context, dirty);
}
