// Minimal form of handlers and handler lists (see handler_list.h).
#include "script/handler_list.h"

#include "script/script_state.h"

#include <new>

static QKScriptCompiler s_compiler = nullptr;

void QKHandlerListSetCompiler(QKScriptCompiler compiler) {
    s_compiler = compiler;
}

bool QKHandler::create(uint8_t kind, QKNameRef name, bool is_private, Body body, void *data, QKHandler *&r_handler) {
    QKHandler *handler;
    if (!QKMemoryNew(sizeof(QKHandler), handler))
        return false;
    new (handler) QKHandler;
    handler->m_kind = kind;
    handler->m_name = QKValueRetain(name);
    handler->m_private = is_private;
    handler->m_body = body;
    handler->m_data = data;
    r_handler = handler;
    return true;
}

void QKHandler::destroy(QKHandler *handler) {
    if (handler == nullptr)
        return;
    QKValueRelease(handler->m_name);
    handler->~QKHandler();
    QKMemoryDelete(handler);
}

uint32_t QKHandler::exec(QKExecutionContext &ctx, QKParameter *parameters) {
    uint32_t status = m_body(*this, ctx, parameters);
    if (status == 8)
        QKmessagepassed = true;
    return status;
}

QKHandlerList::~QKHandlerList() {
    clear();
}

void QKHandlerList::clear() {
    for (uint32_t k = 0; k < kQKHandlerKindCount; k++) {
        for (uint32_t i = 0; i < m_counts[k]; i++)
            QKHandler::destroy(m_handlers[k][i]);
        QKMemoryDeleteArray(m_handlers[k]);
        m_handlers[k] = nullptr;
        m_counts[k] = 0;
    }
}

// A new compile replaces what the list held.
uint32_t QKHandlerList::parse(QKObject *object, QKStringRef script) {
    clear();
    if (s_compiler == nullptr || !s_compiler(*this, object, script))
        return 0;
    return 1;
}

uint32_t QKHandlerList::findHandler(uint8_t kind, QKNameRef name, QKHandler *&r_handler) const {
    if (kind < 1 || kind > kQKHandlerKindCount)
        return 11;
    // Names equal caselessly share their group key.
    QKNameRef key = name->key;
    QKHandler *const *handlers = m_handlers[kind - 1];
    for (uint32_t i = 0; i < m_counts[kind - 1]; i++)
        if (handlers[i]->getName()->key == key) {
            r_handler = handlers[i];
            return 1;
        }
    return 11;
}

bool QKHandlerList::addHandler(QKHandler *handler) {
    uint8_t kind = handler->getKind();
    QKHandler *existing;
    if (kind < 1 || kind > kQKHandlerKindCount || findHandler(kind, handler->getName(), existing) == 1) {
        QKHandler::destroy(handler);
        return false;
    }
    uint32_t &count = m_counts[kind - 1];
    if (!QKMemoryResizeArray(count + 1, sizeof(QKHandler *), m_handlers[kind - 1], count)) {
        QKHandler::destroy(handler);
        return false;
    }
    m_handlers[kind - 1][count - 1] = handler;
    return true;
}

uint32_t QKHandlerList::getHandlerCount(uint8_t kind) const {
    return kind >= 1 && kind <= kQKHandlerKindCount ? m_counts[kind - 1] : 0;
}
