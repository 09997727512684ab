/*
 * Keeps the main stacks in a circular list headed by m_main_stacks: a walk starts at the head and
 * ends on coming back to it, and a null head means an empty list. appendStack also makes the
 * dispatcher the stack's parent. Stacks still linked when the dispatcher is destroyed are deleted
 * with it.
 */
#include "kernel/dispatcher.h"

#include "objects/stack.h"

#include <cstring>

QKDispatcher::QKDispatcher() {
    assignNameFromCString("dispatch");
}

QKDispatcher::~QKDispatcher() {
    while (m_main_stacks != nullptr) {
        QKStack *stack = m_main_stacks;
        // Unlinked before the delete, and remove has to move the head on, or this loop would not
        // end.
        stack->remove(m_main_stacks);
        delete stack;
    }
    QKValueRelease(m_font_name);
}

uint32_t QKDispatcher::handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) {
    return kQKExecStatusNotHandled;
}

void QKDispatcher::appendStack(QKStack *stack) {
    stack->setParent(this);
    stack->appendTo(m_main_stacks);
}

void QKDispatcher::removeStack(QKStack *stack) {
    stack->remove(m_main_stacks);
}

bool QKDispatcher::isMainStack(QKStack *stack) const {
    QKListNode *node = m_main_stacks;
    if (node == nullptr)
        return false;
    do {
        if (node == stack)
            return true;
        node = node->next();
    } while (node != m_main_stacks);
    return false;
}

bool QKDispatcher::forEachStack(bool (*visit)(QKStack *stack, void *argument), void *argument) {
    QKListNode *node = m_main_stacks;
    if (node == nullptr)
        return true;
    do {
        QKListNode *next = node->next();
        if (!visit(static_cast<QKStack *>(node), argument))
            return false;
        node = next;
    } while (node != m_main_stacks);
    return true;
}

void QKDispatcher::setTextFont(const char *name, uint16_t size, uint16_t style) {
    // The old name is released only once the new one exists; if creation fails, the old name stays
    // while size and style still change.
    QKNameRef n = nullptr;
    if (QKNameCreateWithNativeChars(name, uint32_t(strlen(name)), n)) {
        QKValueRelease(m_font_name);
        m_font_name = n;
    }
    m_font_size = size;
    m_font_style = style;
}

void QKDispatcherSetDefaultFont(QKDispatcher *dispatcher, uint16_t version_word) {
    if (version_word >= 0x600)
        dispatcher->setTextFont("Segoe UI", 12, 0x55);
    else
        dispatcher->setTextFont("Tahoma", 11, 0x55);
}
