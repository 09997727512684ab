// Handlers: parsing a handler, and the declarations and lookups of its names.

#include "script/handler_list.h"

#include "script/container.h"
#include "script/execution_context.h"
#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/handler_call.h"
#include "script/literals.h"
#include "script/node_memory.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"

QKHandler::QKHandler(uint8_t kind, bool is_private) : m_private(is_private), m_kind(kind) {}

bool QKHandler::create(uint8_t kind, QKNameRef name, bool is_private, Body body, void *data, QKHandler *&r_handler) {
    QKHandler *handler = new QKHandler(kind, is_private);
    if (handler == nullptr)
        return false;
    handler->m_name = QKValueRetain(name);
    handler->m_body = body;
    handler->m_data = data;
    r_handler = handler;
    return true;
}

QKHandler::~QKHandler() {
    QKStatementListDestroy(m_statements);
    freeFrame(m_spare);
    for (uint32_t i = 0; i < m_local_count; i++) {
        QKValueRelease(m_locals[i].name);
        QKValueRelease(m_locals[i].value);
    }
    for (uint32_t i = 0; i < m_param_count; i++)
        QKValueRelease(m_params[i].name);
    for (uint32_t i = 0; i < m_constant_count; i++) {
        QKValueRelease(m_constants[i].name);
        QKValueRelease(m_constants[i].value);
    }
    QKMemoryDeleteArray(m_locals);
    QKMemoryDeleteArray(m_params);
    QKMemoryDeleteArray(m_constants);
    QKMemoryDeleteArray(m_globals);
    delete m_it;
    QKValueRelease(m_name);
}

// Makes room for one more element of a growing array.
template <typename T> static bool QKGrow(T *&x_array, uint32_t count, uint32_t &x_capacity) {
    if (count < x_capacity)
        return true;
    uint32_t capacity = x_capacity < 4 ? 4 : x_capacity * 2;
    if (count >= 0xFFFF)
        return false; // the counts are 16-bit
    uint32_t made = x_capacity;
    if (!QKMemoryResizeArray(capacity, sizeof(T), x_array, made))
        return false;
    x_capacity = made;
    return true;
}

// ---------------------------------------------------------------------------------------
// Declarations.

bool QKHandler::hasLocal(QKNameRef name) const {
    for (uint32_t i = 0; i < m_local_count; i++)
        if (QKNameIsEqualTo(m_locals[i].name, name))
            return true;
    return false;
}

bool QKHandler::hasParameter(QKNameRef name) const {
    for (uint32_t i = 0; i < m_param_count; i++)
        if (QKNameIsEqualTo(m_params[i].name, name))
            return true;
    return false;
}

bool QKHandler::hasConstant(QKNameRef name) const {
    for (uint32_t i = 0; i < m_constant_count; i++)
        if (QKNameIsEqualTo(m_constants[i].name, name))
            return true;
    return false;
}

bool QKHandler::hasGlobal(QKNameRef name) const {
    for (uint32_t i = 0; i < m_global_count; i++)
        if (QKNameIsEqualTo(m_globals[i]->getName(), name))
            return true;
    return false;
}

bool QKHandler::appendLocal(QKNameRef name, QKValueRef initial_value) {
    if (!QKGrow(m_locals, m_local_count, m_local_capacity))
        return false;
    m_locals[m_local_count].name = QKValueRetain(name);
    m_locals[m_local_count].value = initial_value != nullptr ? QKValueRetain(initial_value) : nullptr;
    QKValueRef first = initial_value != nullptr ? initial_value : QKNameGetString(name);
    m_locals[m_local_count].shared_text = QKValueGetTypeCode(first) == kQKValueTypeCodeString &&
                                          !QKStringIsMutable(static_cast<QKStringRef>(first));
    m_local_count++;
    return true;
}

// Names are uniqued: the same name is the same record, and names equal but for case share
// their key. The key is read once for the whole search.
static inline bool QKNameMatches(QKNameRef candidate, QKNameRef name, QKNameRef key) {
    return candidate == name || QKNameGetKey(candidate) == key;
}

bool QKHandler::findVar(QKNameRef name, QKExpression *&r_node) {
    QKNameRef key = QKNameGetKey(name);
    for (uint16_t i = 0; i < m_local_count; i++)
        if (QKNameMatches(m_locals[i].name, name, key)) {
            r_node = new QKVarref(this, i, false);
            return r_node != nullptr;
        }
    for (uint16_t i = 0; i < m_param_count; i++)
        if (QKNameMatches(m_params[i].name, name, key)) {
            r_node = new QKVarref(this, i, true);
            return r_node != nullptr;
        }
    for (uint16_t i = 0; i < m_global_count; i++)
        if (QKNameMatches(m_globals[i]->getName(), name, key)) {
            r_node = m_globals[i]->newVarref();
            return r_node != nullptr;
        }
    QKStringRef text = QKNameGetString(name);
    if (QKStringGetLength(text) > 0 && QKStringGetCharAtIndex(text, 0) == '$') {
        QKVariable *global = nullptr;
        if (!QKVariable::ensureGlobal(name, global))
            return false;
        r_node = global->newVarref();
        return r_node != nullptr;
    }
    return m_handler_list != nullptr && m_handler_list->findVariable(name, true, r_node) == kQKParseFound;
}

bool QKHandler::newVar(QKNameRef name, QKValueRef initial_value, QKExpression *&r_node) {
    uint16_t index = m_local_count;
    if (!appendLocal(name, initial_value))
        return false;
    if (m_call_depth > 0 && !makeFrameLocal(index)) {
        m_local_count--;
        QKValueRelease(m_locals[index].name);
        QKValueRelease(m_locals[index].value);
        return false;
    }
    r_node = new QKVarref(this, index, false);
    return r_node != nullptr;
}

bool QKHandler::findConstant(QKNameRef name, QKExpression *&r_node) {
    for (uint32_t i = 0; i < m_constant_count; i++)
        if (QKNameIsEqualTo(m_constants[i].name, name)) {
            r_node = new QKLiteral(m_constants[i].value);
            return r_node != nullptr;
        }
    return m_handler_list != nullptr && m_handler_list->findConstant(name, r_node) == kQKParseFound;
}

bool QKHandler::newConstant(QKNameRef name, QKValueRef value) {
    if (!QKGrow(m_constants, m_constant_count, m_constant_capacity))
        return false;
    m_constants[m_constant_count].name = QKValueRetain(name);
    m_constants[m_constant_count].value = QKValueRetain(value);
    m_constants[m_constant_count].shared_text = false;
    m_constant_count++;
    return true;
}

bool QKHandler::newGlobal(QKNameRef name) {
    if (hasGlobal(name))
        return true;
    QKVariable *global = nullptr;
    if (!QKVariable::ensureGlobal(name, global) || !QKGrow(m_globals, m_global_count, m_global_capacity))
        return false;
    m_globals[m_global_count++] = global;
    return true;
}

int QKHandler::newParam(QKScriptTokenizer &tokenizer) {
    const char16_t *chars = tokenizer.getTokenChars();
    uint32_t length = tokenizer.getTokenLength();
    bool by_reference = length > 1 && chars[0] == '@';
    QKNameRef name = nullptr;
    if (by_reference ? !QKNameCreateWithChars(chars + 1, length - 1, name)
                     : (name = tokenizer.getTokenName()) == nullptr || (QKValueRetain(name), false))
        return 0;
    if (hasParameter(name)) {
        QKValueRelease(name);
        QKParseErrorAtToken(kQKParseErrorDuplicateParameter, tokenizer);
        return 0;
    }
    if (!QKGrow(m_params, m_param_count, m_param_capacity)) {
        QKValueRelease(name);
        return 0;
    }
    m_params[m_param_count].name = name;
    m_params[m_param_count].by_reference = by_reference;
    m_param_count++;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Parsing.

bool QKHandler::parseName(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorNoHandlerName, tokenizer);
        return false;
    }
    const QKKeywordEntry *entry;
    bool reserved = kind != kQKTokenKindWord || tokenizer.lookup(kQKKeywordTableStatements, entry) == kQKParseFound ||
                    (tokenizer.lookup(kQKKeywordTableFactors, entry) == kQKParseFound &&
                     entry->type == kQKTokenTypeFunction);
    if (reserved) {
        QKParseErrorAtToken(kQKParseErrorHandlerName, tokenizer);
        return false;
    }
    QKNameRef name = tokenizer.getTokenName();
    if (name == nullptr)
        return false;
    m_name = QKValueRetain(name);
    return true;
}

bool QKHandler::parseParameters(QKScriptTokenizer &tokenizer, bool key_allowed) {
    int32_t kind;
    int result;
    m_key_allowed = key_allowed;
    if (key_allowed) {
        result = tokenizer.next(kind);
        if (result == kQKParseToken && kind == kQKTokenKindOpenBracket) {
            if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord || !newParam(tokenizer) ||
                tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindCloseBracket) {
                QKParseErrorAtToken(kQKParseErrorParameterList, tokenizer);
                return false;
            }
            m_has_key = true;
        } else if (result == kQKParseToken) {
            tokenizer.backup();
        }
    }
    for (;;) {
        result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine)
            return true;
        if (result == kQKParseEndOfScript) {
            QKParseErrorAtToken(kQKParseErrorEndAfterHandlerLine, tokenizer);
            return false;
        }
        if (result == kQKParseToken && kind == kQKTokenKindComma)
            continue;
        if (result != kQKParseToken || !QKTokenIsPlainName(tokenizer)) {
            QKParseErrorAtToken(kQKParseErrorParameterList, tokenizer);
            return false;
        }
        if (!newParam(tokenizer))
            return false;
    }
}

// One statement of the body from its first word: a statement node of the factory, or a
// command call.
static QKStatement *QKNewStatementForWord(QKScriptTokenizer &tokenizer, const QKKeywordEntry *entry) {
    if (entry != nullptr)
        return QKNewStatement(entry->which);
    QKNameRef name = tokenizer.getTokenName();
    return name != nullptr ? new QKCommandCall(name) : nullptr;
}

bool QKHandler::parseBody(QKScriptTokenizer &tokenizer) {
    QKStatement **tail = &m_statements;
    for (;;) {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine) {
            tokenizer.skipLine();
            continue;
        }
        if (result == kQKParseEndOfScript) {
            QKParseErrorAtToken(kQKParseErrorEndBeforeEnd, tokenizer);
            return false;
        }
        if (result != kQKParseToken)
            return false;
        if (kind != kQKTokenKindWord) {
            QKParseErrorAtToken(kQKParseErrorEndBeforeEnd, tokenizer);
            return false;
        }
        const QKKeywordEntry *entry = nullptr;
        if (tokenizer.lookup(kQKKeywordTableStatements, entry) != kQKParseFound)
            entry = nullptr;
        if (entry != nullptr && entry->type == kQKTokenTypeEnd) {
            if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord) {
                QKParseErrorAtToken(kQKParseErrorEndWithoutName, tokenizer);
                return false;
            }
            QKNameRef name = tokenizer.getTokenName();
            if (name == nullptr || !QKNameIsEqualTo(name, m_name)) {
                QKParseErrorAtToken(kQKParseErrorEndName, tokenizer);
                return false;
            }
            m_last_line = tokenizer.getLine();
            tokenizer.skipLine();
            return true;
        }
        if (entry != nullptr && entry->type != kQKTokenTypeStatement) {
            QKParseErrorAtToken(kQKParseErrorStructureWord, tokenizer);
            return false;
        }
        QKStatement *statement = QKNewStatementForWord(tokenizer, entry);
        if (statement == nullptr)
            return false;
        if (statement->parse(tokenizer) == 0) {
            QKParseErrorAtToken(kQKParseErrorStatement, tokenizer);
            delete statement;
            return false;
        }
        *tail = statement;
        tail = &statement->next;
    }
}

int QKHandler::parse(QKScriptTokenizer &tokenizer, bool key_allowed) {
    // The handler's nodes share chunks of their own.
    QKNodeArenaScope arena;
    m_first_line = tokenizer.getLine();
    m_handler_list = tokenizer.getHandlerList();
    if (!parseName(tokenizer) || !parseParameters(tokenizer, key_allowed))
        return 0;

    // "it" is a local of every handler, unless a parameter takes the name.
    QKNameRef it = tokenizer.getItName();
    if (it == nullptr)
        return 0;
    for (uint16_t i = 0; i < m_param_count && m_it == nullptr; i++)
        if (QKNameIsEqualTo(m_params[i].name, it))
            m_it = new QKVarref(this, i, true);
    if (m_it == nullptr) {
        if (!appendLocal(it, kQKEmptyString))
            return 0;
        m_it = new QKVarref(this, uint16_t(m_local_count - 1), false);
    }
    if (m_it == nullptr)
        return 0;
    if (tokenizer.skipLine() != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorEndAfterHandlerLine, tokenizer);
        return 0;
    }

    QKHandler *outer = tokenizer.getHandler();
    tokenizer.setHandler(this);
    bool parsed = parseBody(tokenizer);
    tokenizer.setHandler(outer);
    return parsed ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Names for the script functions "localnames" and "variablenames".

// Appends the names joined by commas.
template <typename Name> static bool QKAppendNames(QKStringRef text, uint32_t count, Name name_at) {
    for (uint32_t i = 0; i < count; i++) {
        if (i > 0 && !QKStringAppendChar(text, ','))
            return false;
        if (!QKStringAppend(text, QKNameGetString(name_at(i))))
            return false;
    }
    return true;
}

bool QKHandler::getVariableNames(bool with_globals, QKStringRef &r_names) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    QKHandlerList *list = m_handler_list;
    uint32_t script_locals = list != nullptr ? list->getScriptLocalCount() : 0;
    bool ok = QKAppendNames(text, m_param_count, [&](uint32_t i) { return m_params[i].name; }) &&
              QKStringAppendChar(text, '\n') &&
              QKAppendNames(text, m_local_count, [&](uint32_t i) { return m_locals[i].name; }) &&
              QKStringAppendChar(text, '\n') && QKAppendNames(text, script_locals, [&](uint32_t i) {
                  return list->getScriptLocal(i)->getName();
              });
    if (ok && with_globals) {
        ok = QKStringAppendChar(text, '\n') &&
             QKAppendNames(text, m_global_count, [&](uint32_t i) { return m_globals[i]->getName(); });
        uint32_t shown = m_global_count;
        for (uint32_t i = 0; ok && list != nullptr && i < list->getGlobalCount(); i++) {
            QKNameRef name = list->getGlobal(i)->getName();
            if (hasGlobal(name))
                continue;
            ok = (shown++ == 0 || QKStringAppendChar(text, ',')) && QKStringAppend(text, QKNameGetString(name));
        }
    }
    if (!ok || !QKStringCopyAndRelease(text, r_names)) {
        QKValueRelease(text);
        return false;
    }
    return true;
}
