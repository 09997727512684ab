// Handler lists: compiling a script, finding its handlers, and the script-level variables,
// globals and constants.

#include "script/handler_list.h"

#include "runtime/globals.h"
#include "script/declarations.h"
#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/literals.h"
#include "script/parent_script.h"
#include "script/script_host.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"

#include <algorithm>

// Makes room for one more element of a growing array.
template <typename T> static bool QKListGrow(T *&x_array, uint32_t count, uint32_t &x_capacity) {
    // Nothing is allocated while a slot is free. A full array goes to 8 elements first and then
    // doubles, so the ninth append grows it from 8 to 16.
    if (count < x_capacity)
        return true;
    uint32_t capacity = x_capacity < 8 ? 8 : x_capacity * 2;
    uint32_t made = x_capacity;
    if (!QKMemoryResizeArray(capacity, sizeof(T), x_array, made))
        return false;
    // Stored after the resize has succeeded, so on failure the caller's capacity still describes
    // the array it has.
    x_capacity = made;
    return true;
}

// The sort and search key of a handler: the identity of its name's caseless group.
static inline uintptr_t QKHandlerKey(QKNameRef name) {
    // The number is an identity, not a spelling: handlers sorted by it are in no alphabetical
    // order. What counts is that sorting and searching use the same key.
    return reinterpret_cast<uintptr_t>(QKNameGetKey(name));
}

// One counter serves all handler lists, so two lists do not get the same serial. It is raised
// before it is returned, which makes 1 the first serial handed out and leaves 0 free.
static uint64_t s_last_serial = 0;

uint64_t QKHandlerListNewSerial() {
    return ++s_last_serial;
}

QKHandlerList::~QKHandlerList() {
    // The contents go first, since clear walks the arrays that are freed below.
    clear();
    for (HandlerArray &array : m_handlers)
        QKMemoryDeleteArray(array.handlers);
    QKMemoryDeleteArray(m_globals);
    QKMemoryDeleteArray(m_constants);
    QKMemoryDeleteArray(m_initial_values);
    QKMemoryDeleteArray(m_seen);
}

// Empties the list but keeps its arrays and their capacities for the next script. Handlers and
// script locals are owned and destroyed here. A caller that wants to keep the locals must unlink
// them from m_variables beforehand, as parse does for preserved ones.
void QKHandlerList::clear() {
    m_serial = QKHandlerListNewSerial();
    for (HandlerArray &array : m_handlers) {
        for (uint32_t i = 0; i < array.count; i++)
            delete array.handlers[i];
        array.count = 0;
    }
    m_private_count = 0;
    while (m_variables != nullptr) {
        // The link is read before the variable that holds it is destroyed.
        QKVariable *next = m_variables->getNext();
        QKVariable::destroy(m_variables);
        m_variables = next;
    }
    m_variables_tail = nullptr;
    // The initial values run parallel to the script locals, so m_variable_count is their length
    // too and may be zeroed only after this loop.
    for (uint32_t i = 0; i < m_variable_count; i++)
        QKValueRelease(m_initial_values[i]);
    m_variable_count = 0;
    // The globals are merely forgotten: the list holds pointers to variables obtained from
    // QKVariable::ensureGlobal and does not destroy them.
    m_global_count = 0;
    for (uint32_t i = 0; i < m_constant_count; i++) {
        QKValueRelease(m_constants[i].name);
        QKValueRelease(m_constants[i].value);
    }
    m_constant_count = 0;
}

// ---------------------------------------------------------------------------------------
// Handlers.

uint32_t QKHandlerList::findHandler(uint8_t kind, QKNameRef name, QKHandler *&r_handler) const {
    if (kind < 1 || kind > kQKHandlerKindCount || name == nullptr)
        return kQKHandlerNotFound;
    // Kinds count from 1 and the arrays from 0, hence the range check before the subtraction.
    const HandlerArray &array = m_handlers[kind - 1];
    uintptr_t key = QKHandlerKey(name);
    uint32_t low = 0, high = array.count;
    while (low < high) {
        // The range searched is low up to but not including high. With 5 handlers the first probe
        // is index 2; a smaller key continues in 0 to 1, a larger one in 3 to 4.
        uint32_t mid = low + (high - low) / 2;
        uintptr_t probe = QKHandlerKey(array.handlers[mid]->getName());
        if (probe == key) {
            r_handler = array.handlers[mid];
            return 1;
        }
        if (key < probe)
            high = mid;
        else
            low = mid + 1;
    }
    return kQKHandlerNotFound;
}

// A linear scan that does not depend on the order of the array, so it also works between an append
// and the next sort.
bool QKHandlerList::hasHandler(uint8_t kind, QKNameRef name) const {
    if (kind < 1 || kind > kQKHandlerKindCount)
        return false;
    const HandlerArray &array = m_handlers[kind - 1];
    for (uint32_t i = 0; i < array.count; i++)
        if (QKNameIsEqualTo(array.handlers[i]->getName(), name))
            return true;
    return false;
}

uint32_t QKHandlerList::getHandlerCount(uint8_t kind) const {
    return kind >= 1 && kind <= kQKHandlerKindCount ? m_handlers[kind - 1].count : 0;
}

// The index is a position in the array, which after sorting follows the keys and not the order in
// the script. Adding a handler can shift the positions.
QKHandler *QKHandlerList::getHandler(uint8_t kind, uint32_t index) const {
    if (kind < 1 || kind > kQKHandlerKindCount || index >= m_handlers[kind - 1].count)
        return nullptr;
    return m_handlers[kind - 1].handlers[index];
}

// Takes ownership whatever the outcome: on false the handler has been deleted and the caller must
// not touch it again. A duplicate name within the kind counts as a failure here, whereas
// compileHandler drops it and goes on.
bool QKHandlerList::addHandler(QKHandler *handler) {
    uint8_t kind = handler->getKind();
    if (kind < 1 || kind > kQKHandlerKindCount || hasHandler(kind, handler->getName()) || !appendHandler(handler)) {
        delete handler;
        return false;
    }
    // The append put the handler at the end, where findHandler could miss it until the array is in
    // key order again.
    sortHandlers();
    m_serial = QKHandlerListNewSerial();
    return true;
}

// Handlers of all kinds below this count are checked by the linear scan.
constexpr uint32_t kQKSeenThreshold = 16;

// Looks the name up in the hash table kept during compiling, or by scanning while the table does
// not exist yet. One table serves all kinds, so a command and a function of the same name are two
// entries and the kind has to match as well.
bool QKHandlerList::hasCompiledHandler(uint8_t kind, QKNameRef name) const {
    if (m_seen == nullptr)
        return hasHandler(kind, name);
    uintptr_t key = QKHandlerKey(name);
    uint32_t mask = m_seen_capacity - 1;
    // Linear probing: a taken slot sends the search to the next one, wrapping at the end through
    // the mask, which needs a capacity that is a power of two. The loop ends because
    // noteCompiledHandler keeps the table at most half full, so an empty slot is met.
    for (uint32_t i = QKNameHash(name) & mask;; i = (i + 1) & mask) {
        const QKHandler *seen = m_seen[i];
        if (seen == nullptr)
            return false;
        if (seen->getKind() == kind && QKHandlerKey(seen->getName()) == key)
            return true;
    }
}

// Does not look for an equal entry and needs at least one empty slot; the callers see to both. Its
// probe sequence must stay the same as that of hasCompiledHandler, or entries would not be found
// again.
static void QKSeenInsert(QKHandler **table, uint32_t capacity, QKHandler *handler) {
    uint32_t mask = capacity - 1;
    uint32_t i = QKNameHash(handler->getName()) & mask;
    while (table[i] != nullptr)
        i = (i + 1) & mask;
    table[i] = handler;
}

// After the handler's append: false only when the table cannot grow.
bool QKHandlerList::noteCompiledHandler(QKHandler *handler) {
    // There is room as long as the table stays at most half full with the new entry: 64 slots take
    // 32 handlers.
    if (m_seen != nullptr && 2 * (m_seen_count + 1) <= m_seen_capacity) {
        QKSeenInsert(m_seen, m_seen_capacity, handler);
        m_seen_count++;
        return true;
    }
    // The new handler is already in its array, so it is part of this total and a rebuild inserts
    // it along with the rest.
    uint32_t total = 0;
    for (const HandlerArray &array : m_handlers)
        total += array.count;
    if (m_seen == nullptr && total < kQKSeenThreshold)
        return true;
    // At least four slots per handler. The 16th handler makes the first table, with 64 slots; the
    // 33rd no longer fits under the half-full rule and, as 128 is less than 4 * 33 = 132, leads to
    // 256.
    uint32_t capacity = 64;
    while (capacity < 4 * total)
        capacity *= 2;
    QKHandler **table = nullptr;
    if (!QKMemoryNewArray(capacity, sizeof(QKHandler *), table))
        return false;
    for (const HandlerArray &array : m_handlers)
        for (uint32_t i = 0; i < array.count; i++)
            QKSeenInsert(table, capacity, array.handlers[i]);
    // The old table is given up only once the new one is filled. It holds borrowed pointers, so no
    // handler is deleted with it.
    QKMemoryDeleteArray(m_seen);
    m_seen = table;
    m_seen_capacity = capacity;
    m_seen_count = total;
    return true;
}

// On success the array owns the handler; on failure the caller still does. The kind must be valid
// already, and the array is left unsorted until sortHandlers runs.
bool QKHandlerList::appendHandler(QKHandler *handler) {
    HandlerArray &array = m_handlers[handler->getKind() - 1];
    if (!QKListGrow(array.handlers, array.count, array.capacity))
        return false;
    array.handlers[array.count++] = handler;
    if (handler->isPrivate())
        m_private_count++;
    return true;
}

void QKHandlerList::sortHandlers() {
    // Stable, so that nothing depends on the order of equal keys (there are none: the
    // first definition of a name is the only one kept).
    for (HandlerArray &array : m_handlers)
        std::stable_sort(array.handlers, array.handlers + array.count, [](const QKHandler *a, const QKHandler *b) {
            // This must be the key findHandler compares, otherwise its binary search would go the
            // wrong way.
            return QKHandlerKey(a->getName()) < QKHandlerKey(b->getName());
        });
}

// ---------------------------------------------------------------------------------------
// Compiling.

bool QKHandlerList::compileHandler(QKScriptTokenizer &tokenizer, uint16_t which) {
    // For most handlers the keyword's code is the kind itself. "private" is a prefix instead: the
    // word after it must name a message or function handler and supplies the kind. A private
    // function therefore lies in the same array as the public ones, and the two cannot share a
    // name.
    uint8_t kind = uint8_t(which);
    bool is_private = false;
    if (which == kQKHandlerKindPrivate) {
        int32_t token_kind;
        const QKKeywordEntry *entry;
        // The order of the tests matters: entry is read only after lookup has found the word and
        // set it.
        bool allowed = tokenizer.next(token_kind) == kQKParseToken &&
                       tokenizer.lookup(kQKKeywordTableHandlerWords, entry) == kQKParseFound &&
                       entry->type == kQKTokenTypeHandler &&
                       (entry->which == kQKHandlerKindMessage || entry->which == kQKHandlerKindFunction);
        if (!allowed) {
            QKParseErrorAtToken(kQKParseErrorHandler, tokenizer);
            return false;
        }
        kind = uint8_t(entry->which);
        is_private = true;
    }
    QKHandler *handler = new QKHandler(kind, is_private);
    if (handler == nullptr)
        return false;
    if (handler->parse(tokenizer, kind == kQKHandlerKindGetProp || kind == kQKHandlerKindSetProp) == 0) {
        delete handler;
        QKParseErrorAtToken(kQKParseErrorHandler, tokenizer);
        return false;
    }
    // The first definition of a name wins; later ones are dropped without a word.
    if (hasCompiledHandler(kind, handler->getName())) {
        // The duplicate has been parsed in full by now. That is how its name became known, it
        // leaves the tokenizer behind its text, and an error inside it still fails the compile.
        delete handler;
        return true;
    }
    if (!appendHandler(handler)) {
        delete handler;
        return false;
    }
    // From here the array owns the handler, so it is not deleted when this fails; clear would
    // delete it a second time.
    return noteCompiledHandler(handler);
}

bool QKHandlerList::compileDeclaration(QKScriptTokenizer &tokenizer, uint16_t which) {
    QKStatement *declaration = QKNewStatement(which);
    if (declaration == nullptr)
        return false;
    int parsed = declaration->parse(tokenizer);
    // The node is needed for its parse alone and is not kept or executed, so whatever a
    // script-level declaration leaves behind has to come from parsing it.
    delete declaration;
    if (parsed == 0) {
        QKParseErrorAtToken(kQKParseErrorDeclaration, tokenizer);
        return false;
    }
    return true;
}

// Reads the script's top level, one handler, declaration or skipped line per round, and stops at
// the first error. Reaching the end of the script is the normal way out, so an empty script
// compiles.
bool QKHandlerList::compile(QKScriptTokenizer &tokenizer) {
    for (;;) {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result == kQKParseEndOfScript)
            return true;
        if (result == kQKParseError) {
            QKParseErrorAtToken(kQKParseErrorScanning, tokenizer);
            return false;
        }
        // An empty line or the rest of one: the tokenizer must be moved on to the next line before
        // another token can be read.
        if (result == kQKParseEndOfLine) {
            if (tokenizer.skipLine() != kQKParseToken) {
                QKParseErrorAtToken(kQKParseErrorSkipEndOfLine, tokenizer);
                return false;
            }
            continue;
        }
        const QKKeywordEntry *entry;
        bool found = tokenizer.lookup(kQKKeywordTableHandlerWords, entry) == kQKParseFound;
        if (found && entry->type == kQKTokenTypeHandler) {
            if (!compileHandler(tokenizer, entry->which))
                return false;
        } else if (found && entry->type == kQKTokenTypeDeclaration) {
            if (!compileDeclaration(tokenizer, entry->which))
                return false;
        } else if (tokenizer.skipLine() == kQKParseEndOfScript) {
            // Text outside handlers is skipped, up to the end of the script too.
            return true;
        }
    }
}

// While this is null, parse uses the compiler built into this class.
static QKScriptCompiler s_compiler = nullptr;

void QKHandlerListSetCompiler(QKScriptCompiler compiler) {
    s_compiler = compiler;
}

// Replaces the list's contents with what the script declares and returns 1, or 0 on failure.
// Errors left from an earlier parse are dropped first, so that those found afterwards belong to
// this script.
uint32_t QKHandlerList::parse(QKObject *owner, QKStringRef script) {
    if (QKparseerrors != nullptr && QKparseerrors->getCount() != 0)
        QKparseerrors->clear();
    // An installed compiler does the whole job on an emptied list; the preserving of locals and
    // the update of behaviour users below are not reached.
    if (s_compiler != nullptr) {
        clear();
        m_owner = owner;
        bool compiled = s_compiler(*this, owner, script);
        // A second serial, since the one taken in clear stood for the empty list and the contents
        // have changed since.
        m_serial = QKHandlerListNewSerial();
        return compiled ? 1 : 0;
    }
    QKScriptTokenizer tokenizer;
    // Failing here comes before clear, so the list keeps its previous handlers and variables.
    if (!tokenizer.initForScript(owner, this, script))
        return 0;

    // With "preservevariables" the script locals are kept aside in order, to be taken up
    // again by name as the new script declares them.
    if (QKpreservevariables && m_variable_count > 0 &&
        QKMemoryNewArray(m_variable_count, sizeof(QKVariable *), m_preserved) &&
        QKMemoryNewArray(m_variable_count, sizeof(int32_t), m_preserved_map)) {
        // The count is saved apart because clear sets m_variable_count to zero. The map leads from
        // a local's old index to its new one, -1 meaning that it is gone. If the old script had x,
        // y, z and the new one declares z and then x, the map ends as 1, -1, 0.
        m_preserved_count = m_variable_count;
        QKVariable *variable = m_variables;
        for (uint32_t i = 0; i < m_preserved_count; i++, variable = variable->getNext()) {
            m_preserved[i] = variable;
            m_preserved_map[i] = -1;
        }
        // The links are cut in a loop of their own, as the walk above still needs them.
        for (uint32_t i = 0; i < m_preserved_count; i++)
            m_preserved[i]->setNext(nullptr);
        // With the list head gone, clear finds no variables to destroy and the preserved ones
        // survive it.
        m_variables = nullptr;
    } else {
        // Also reached when the first array was made and the second was not. The locals are then
        // still linked, and clear destroys them as it does without preserving.
        QKMemoryDeleteArray(m_preserved);
        m_preserved = nullptr;
    }
    uint32_t preserved_count = m_preserved_count;

    clear();
    m_owner = owner;
    bool compiled = compile(tokenizer);
    // The table serves compiling only. It points to handlers it does not own, so it must not
    // outlive this step.
    QKMemoryDeleteArray(m_seen);
    m_seen = nullptr;
    m_seen_capacity = 0;
    m_seen_count = 0;

    // Entries taken up again were set to null by takePreserved; what is left are locals the new
    // script no longer declares.
    for (uint32_t i = 0; i < m_preserved_count; i++)
        if (m_preserved[i] != nullptr)
            QKVariable::destroy(m_preserved[i]);
    if (compiled)
        sortHandlers();
    m_serial = QKHandlerListNewSerial();

    // Objects that use this script as a behaviour hold their own copies of its locals.
    if (owner != nullptr && QKscripthost->is_behavior_source(owner)) {
        // The remapping reads the map and the new initial values, so it has to run before the map
        // is freed below. If compiling failed or nothing was preserved, there is no usable map and
        // the copies are reset.
        if (compiled && preserved_count > 0)
            QKParentScriptRemapLocals(owner, m_preserved_map, m_initial_values, m_variable_count);
        else
            QKParentScriptResetLocals(owner);
    }
    QKMemoryDeleteArray(m_preserved);
    QKMemoryDeleteArray(m_preserved_map);
    m_preserved = nullptr;
    m_preserved_map = nullptr;
    m_preserved_count = 0;
    return compiled ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Script-level variables.

QKVariable *QKHandlerList::takePreserved(QKNameRef name, int32_t &r_old_index) {
    for (uint32_t i = 0; i < m_preserved_count; i++)
        if (m_preserved[i] != nullptr && QKNameIsEqualTo(m_preserved[i]->getName(), name)) {
            QKVariable *variable = m_preserved[i];
            m_preserved[i] = nullptr;
            r_old_index = int32_t(i);
            return variable;
        }
    return nullptr;
}

// Walks the linked list from the front, index 0 being the first local declared; an index past the
// end gives null.
QKVariable *QKHandlerList::getScriptLocal(uint32_t index) const {
    QKVariable *variable = m_variables;
    for (uint32_t i = 0; variable != nullptr && i < index; i++)
        variable = variable->getNext();
    return variable;
}

// Both answers are borrowed, not retained for the caller. The initial value is null for a local
// declared without one as well as for an index out of range.
void QKHandlerList::getScriptLocalDeclaration(uint32_t index, QKNameRef &r_name, QKValueRef &r_initial_value) const {
    QKVariable *variable = getScriptLocal(index);
    r_name = variable != nullptr ? variable->getName() : nullptr;
    r_initial_value = index < m_variable_count ? m_initial_values[index] : nullptr;
}

// A node naming the script local by its index, so that an object using the script as its
// behaviour reaches its own copy.
static QKExpression *QKNewScriptLocalNode(QKVariable *variable, uint16_t index) {
    QKVarref *node = variable->newVarref();
    if (node != nullptr) {
        node->index = index;
        node->flags |= kQKVarrefFlagScriptLocal;
    }
    return node;
}

// "msg" and "each" always name the engine's globals. (Most names are longer or shorter,
// so the length decides before any comparison of text.)
static bool QKNameIsMsgOrEach(QKNameRef name) {
    QKStringRef text = QKNameGetString(name);
    uint32_t length = QKStringGetLength(text);
    return (length == 3 && QKStringIsEqualToCString(text, "msg", kQKStringOptionCaseless)) ||
           (length == 4 && QKStringIsEqualToCString(text, "each", kQKStringOptionCaseless));
}

// Resolves a name in a fixed order: the script's locals, the globals it declares, then names that
// mean an engine global without a declaration. A script local thus hides a global of the same
// name, unless it is unset and skip_unset passes it over.
int QKHandlerList::findVariable(QKNameRef name, bool skip_unset, QKExpression *&r_node) {
    uint16_t index = 0;
    // The index advances for skipped variables too, because the node must carry the position in
    // the full list.
    for (QKVariable *variable = m_variables; variable != nullptr; variable = variable->getNext(), index++) {
        if (!QKNameIsEqualTo(variable->getName(), name) || (skip_unset && variable->isUnset()))
            continue;
        r_node = QKNewScriptLocalNode(variable, index);
        return r_node != nullptr ? kQKParseFound : kQKParseError;
    }
    QKVariable *global = nullptr;
    for (uint32_t i = 0; i < m_global_count && global == nullptr; i++)
        if (QKNameIsEqualTo(m_globals[i]->getName(), name))
            global = m_globals[i];
    if (global == nullptr) {
        QKStringRef text = QKNameGetString(name);
        // Besides the two fixed names, a name that starts with "$" is global by its spelling. The
        // length is tested first, so no character of an empty name is read.
        bool engine_global = QKNameIsMsgOrEach(name) ||
                             (QKStringGetLength(text) > 0 && QKStringGetCharAtIndex(text, 0) == '$');
        if (!engine_global)
            // The debugger's context is not looked at: the debugger (issue 'Control
            // structures, ..., debugger hooks ...') shows no other running handler yet.
            return kQKParseNotFound;
        // Such a global is obtained on first use and is not added to m_globals.
        if (!QKVariable::ensureGlobal(name, global))
            return kQKParseError;
    }
    r_node = global->newVarref();
    return r_node != nullptr ? kQKParseFound : kQKParseError;
}

bool QKHandlerList::hasVariable(QKNameRef name) const {
    for (QKVariable *variable = m_variables; variable != nullptr; variable = variable->getNext())
        if (QKNameIsEqualTo(variable->getName(), name))
            return true;
    return false;
}

// Adds a script local at the end of the list and answers a node for it; 1 on success, 0 on
// failure. It does not check whether the name is already declared.
int QKHandlerList::newVariable(QKNameRef name, QKValueRef initial_value, QKExpression *&r_node, bool set_value,
                               bool has_initial_value) {
    // Indexes are 16 bits wide, so 65535 locals are the limit. Room for the initial value is made
    // before anything else changes, which lets the store further down go ahead without a check.
    if (m_variable_count == 0xFFFF || !QKListGrow(m_initial_values, m_variable_count, m_initial_capacity))
        return 0;
    int32_t old_index = -1;
    QKVariable *variable = takePreserved(name, old_index);
    bool kept = variable != nullptr;
    if (!kept && !QKVariable::create(name, variable))
        return 0;
    // The count before the increment is the new variable's position, matching the index
    // findVariable counts.
    uint16_t index = m_variable_count;
    if (kept)
        m_preserved_map[old_index] = index;
    // A preserved variable keeps its value unless the declaration gives one.
    if (set_value && (!kept || has_initial_value)) {
        bool ok;
        if (initial_value != nullptr) {
            ok = variable->setValue(initial_value);
        } else {
            ok = variable->setValue(QKNameGetString(name));
            variable->setFlags(kQKVariableFlagUnset);
        }
        if (!ok) {
            // The variable is not linked yet and belongs to this method, even a preserved one, so
            // it is destroyed here. Its map entry returns to -1 because the new index will not
            // exist.
            QKVariable::destroy(variable);
            if (kept)
                m_preserved_map[old_index] = -1;
            return 0;
        }
    }
    variable->setNext(nullptr);
    if (m_variables_tail != nullptr)
        m_variables_tail->setNext(variable);
    else
        m_variables = variable;
    m_variables_tail = variable;
    // Kept apart from the variable's current value, which can change while scripts run. Null
    // records that the declaration gave no value.
    m_initial_values[index] = has_initial_value && initial_value != nullptr ? QKValueRetain(initial_value) : nullptr;
    m_variable_count++;
    r_node = QKNewScriptLocalNode(variable, index);
    // If no node could be made, the variable stays in the list, which owns it by now.
    return r_node != nullptr ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Constants and globals.

int QKHandlerList::findConstant(QKNameRef name, QKExpression *&r_node) {
    for (uint32_t i = 0; i < m_constant_count; i++)
        if (QKNameIsEqualTo(m_constants[i].name, name)) {
            // Each use of a constant becomes a literal node holding its value, so the name is not
            // looked up again when the script runs.
            r_node = new QKLiteral(m_constants[i].value);
            return r_node != nullptr ? kQKParseFound : kQKParseError;
        }
    return kQKParseNotFound;
}

bool QKHandlerList::hasConstant(QKNameRef name) const {
    for (uint32_t i = 0; i < m_constant_count; i++)
        if (QKNameIsEqualTo(m_constants[i].name, name))
            return true;
    return false;
}

bool QKHandlerList::newConstant(QKNameRef name, QKValueRef value) {
    if (m_constant_count == 0xFFFF || !QKListGrow(m_constants, m_constant_count, m_constant_capacity))
        return false;
    // The list holds its own references to name and value, which clear releases.
    m_constants[m_constant_count].name = QKValueRetain(name);
    m_constants[m_constant_count].value = QKValueRetain(value);
    m_constants[m_constant_count].shared_text = false;
    m_constant_count++;
    return true;
}

bool QKHandlerList::hasGlobal(QKNameRef name) const {
    for (uint32_t i = 0; i < m_global_count; i++)
        if (QKNameIsEqualTo(m_globals[i]->getName(), name))
            return true;
    return false;
}

bool QKHandlerList::newGlobal(QKNameRef name) {
    // Declaring the same global again is no error and adds no second entry.
    if (hasGlobal(name))
        return true;
    QKVariable *global = nullptr;
    if (m_global_count == 0xFFFF || !QKVariable::ensureGlobal(name, global) ||
        !QKListGrow(m_globals, m_global_count, m_global_capacity))
        return false;
    // The pointer is borrowed: other scripts that declare the name share the same variable.
    m_globals[m_global_count++] = global;
    return true;
}

// ---------------------------------------------------------------------------------------
// Names.

bool QKHandlerList::getVariableNames(QKStringRef &r_names) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool ok = true;
    for (QKVariable *variable = m_variables; ok && variable != nullptr; variable = variable->getNext())
        ok = (variable == m_variables || QKStringAppendChar(text, ',')) &&
             QKStringAppend(text, QKNameGetString(variable->getName()));
    // A successful QKStringCopyAndRelease uses up the mutable text. After any failure it is still
    // held here and has to be released.
    if (!ok || !QKStringCopyAndRelease(text, r_names)) {
        QKValueRelease(text);
        return false;
    }
    return true;
}

// Covers the globals this script declares, in declaration order, not every global that exists. The
// text is built and released as in getVariableNames.
bool QKHandlerList::getGlobalNames(QKStringRef &r_names) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool ok = true;
    for (uint32_t i = 0; ok && i < m_global_count; i++)
        ok = (i == 0 || QKStringAppendChar(text, ',')) && QKStringAppend(text, QKNameGetString(m_globals[i]->getName()));
    if (!ok || !QKStringCopyAndRelease(text, r_names)) {
        QKValueRelease(text);
        return false;
    }
    return true;
}
