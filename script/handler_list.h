// Compiled scripts. An object's script compiles into a QKHandlerList: six arrays of
// handlers by kind, each sorted by the caseless identity of the handlers' names (the key of
// the name's group, whose address is stable while any member lives) and searched by binary
// search, with the script-local variables, the globals declared at script level and the
// script's constants. A QKHandler holds its kind, name, parameters, declared locals,
// constants and globals and its statement list; while it runs it points at its frame: one
// container per parameter slot and one per declared local, in a record on the C stack of
// the call. A recursive call points it at its own frame and back afterwards, so the frame
// always belongs to the innermost call.
//
// Lines of a script outside handlers are skipped, except declarations of script locals,
// constants and globals.
#pragma once

#include "foundation/foundation.h"
#include "foundation/operator_new.h"
#include "script/container.h"

#include <cstdint>
#include <new>

class QKObject;
class QKParameter;
class QKExecutionContext;
class QKScriptTokenizer;
class QKStatement;
class QKExpression;
class QKVariable;
class QKVarref;

// Handler kinds, in the order of the handler arrays; 7 is "private" in the handler-word
// table (and names private handlers for the message watcher).
constexpr uint8_t kQKHandlerKindUndefined = 0;
constexpr uint8_t kQKHandlerKindMessage = 1;
constexpr uint8_t kQKHandlerKindFunction = 2;
constexpr uint8_t kQKHandlerKindGetProp = 3;
constexpr uint8_t kQKHandlerKindSetProp = 4;
constexpr uint8_t kQKHandlerKindBefore = 5;
constexpr uint8_t kQKHandlerKindAfter = 6;
constexpr uint8_t kQKHandlerKindPrivate = 7;
constexpr uint8_t kQKHandlerKindCount = 6;

// Parse errors of the compile.
enum : uint16_t {
    kQKParseErrorScanning = 163,
    kQKParseErrorSkipEndOfLine = 164,
    kQKParseErrorHandler = 165,
    kQKParseErrorStatement = 166,
    kQKParseErrorEndName = 167,
    kQKParseErrorEndWhileSkipping = 168,
    kQKParseErrorHandlerName = 169,
    kQKParseErrorParameterList = 170,
    kQKParseErrorEndAfterHandlerLine = 171,
    kQKParseErrorDeclaration = 172,
    kQKParseErrorEndBeforeEnd = 173,
    kQKParseErrorEndWithoutName = 174,
    kQKParseErrorNoHandlerName = 175,
    kQKParseErrorStructureWord = 176,
    kQKParseErrorDuplicateParameter = 493,
};

// findHandler's answer when there is no handler of the kind and name.
constexpr uint32_t kQKHandlerNotFound = 11;

// Execution errors of running a handler.
constexpr uint16_t kQKExecErrorStatementInHandler = 241;
constexpr uint16_t kQKExecErrorHandlerParameters = 242;

// A declared name with a value: a local and its initial value (null: none), or a constant.
struct QKHandlerNamedValue {
    QKNameRef name;   // one reference
    QKValueRef value; // one reference, or null
    // A local's first value (its value, else its name's text) is text that never changes:
    // each call's variable shares it instead of copying it.
    bool shared_text;
};

struct QKHandlerParameterDeclaration {
    QKNameRef name; // one reference
    bool by_reference;
};

class QKHandlerList;

class QKHandler {
public:
    // What a handler made in C++ runs in place of statements; answers the status. Tests
    // and benchmarks of the message path build such handlers (create) into lists that a
    // compiler of their own fills (QKHandlerListSetCompiler).
    typedef uint32_t (*Body)(QKHandler &handler, QKExecutionContext &context, QKParameter *parameters);

    QKHandler(uint8_t kind, bool is_private);
    ~QKHandler();
    QKHandler(const QKHandler &) = delete;
    QKHandler &operator=(const QKHandler &) = delete;

    static void *operator new(size_t size) noexcept { return QKOperatorNew(size); }
    static void *operator new(size_t size, const std::nothrow_t &) noexcept { return QKOperatorNew(size); }
    static void operator delete(void *block) noexcept { QKOperatorDelete(block); }

    // The tokenizer stands after the handler word: name, parameters, body up to "end";
    // 1 or 0 with the parse errors in the list.
    int parse(QKScriptTokenizer &tokenizer, bool key_allowed);
    // Runs the handler with the arguments (handler_exec.cpp); answers the status.
    uint32_t exec(QKExecutionContext &context, QKParameter *parameters);

    // A handler of the kind and name whose body runs in place of statements; false when
    // memory runs out. destroy deletes any handler.
    static bool create(uint8_t kind, QKNameRef name, bool is_private, Body body, void *data, QKHandler *&r_handler);
    static void destroy(QKHandler *handler) { delete handler; }
    void *getData() const { return m_data; }

    // Variable and constant lookups of the parser; true with a new node.
    bool findVar(QKNameRef name, QKExpression *&r_node);
    bool newVar(QKNameRef name, QKValueRef initial_value, QKExpression *&r_node);
    bool findConstant(QKNameRef name, QKExpression *&r_node);
    bool newConstant(QKNameRef name, QKValueRef value);
    bool newGlobal(QKNameRef name);
    // The current token names a parameter ("@" first: by reference); 493 when it is
    // declared already.
    int newParam(QKScriptTokenizer &tokenizer);
    // Whether the name is declared among the locals (for "local"), the constants (for
    // "constant") or the globals of the handler.
    bool hasLocal(QKNameRef name) const;
    bool hasConstant(QKNameRef name) const;
    bool hasGlobal(QKNameRef name) const;
    bool hasParameter(QKNameRef name) const;

    // 0: the handler's name; 1 to the slot count: that parameter's value; beyond: the empty
    // text. One reference.
    bool getParam(QKExecutionContext &context, uint32_t index, QKValueRef &r_value);
    // One running call's frame (handler_exec.cpp). It lives on the C stack of the call's
    // exec; the handler points at the innermost one, and each links to the one of the call
    // it runs inside, so a call made again while the handler runs (recursion, a message it
    // sends, a send, a dispatch, an error handler) has a frame of its own.
    struct Frame {
        QKContainer **params;  // slot containers; by-reference slots are the caller's
        QKContainer *locals;   // one record per local, each over a variable of its own
        uint16_t slot_count;
        uint16_t passed_count;
        uint16_t local_count;  // frame records made
        uint16_t declared_locals;
        uint16_t declared_constants;
        Frame *saved;          // the frame of the call this one runs inside, or none
    };

    // The passed count of the running call.
    uint16_t getParamCount() const { return m_frame->passed_count; }
    QKVarref *getIt() const { return m_it; }
    // The running call's local and parameter containers; null out of range (and while no
    // call runs, the frame being the empty one). Inline: every fetch of a local goes through
    // them.
    QKContainer *getFrameLocal(uint16_t index) {
        return index < m_frame_local_count ? &m_frame_locals[index] : nullptr;
    }
    QKContainer *getFrameParam(uint16_t index) {
        const Frame *frame = m_frame;
        return index < frame->slot_count ? frame->params[index] : nullptr;
    }
    // Lines joined by line feeds: parameters, locals, the script's locals and, when asked,
    // the declared globals followed by the script's not declared here; names joined by
    // commas.
    bool getVariableNames(bool with_globals, QKStringRef &r_names);

    uint8_t getKind() const { return m_kind; }
    QKNameRef getName() const { return m_name; }
    bool isPrivate() const { return m_private; }
    bool hasKey() const { return m_has_key; }
    QKHandlerList *getHandlerList() const { return m_handler_list; }
    QKStatement *getStatements() const { return m_statements; }
    uint16_t getFirstLine() const { return m_first_line; }
    uint16_t getLastLine() const { return m_last_line; }
    uint16_t getDeclaredParamCount() const { return m_param_count; }
    uint16_t getLocalCount() const { return m_local_count; }
    uint16_t getCallDepth() const { return m_call_depth; }
    const QKHandlerParameterDeclaration *getParamDeclarations() const { return m_params; }
    const QKHandlerNamedValue *getLocals() const { return m_locals; }

    // The frame of a running call of this handler: level 0 the innermost, 1 the call that
    // it runs inside, and so on below the call depth; false beyond the calls running.
    bool getRunningFrame(uint32_t level, Frame &r_frame) const;

private:
    friend class QKHandlerList;

    bool parseName(QKScriptTokenizer &tokenizer);
    bool parseParameters(QKScriptTokenizer &tokenizer, bool key_allowed);
    bool parseBody(QKScriptTokenizer &tokenizer);
    bool appendLocal(QKNameRef name, QKValueRef initial_value);
    bool makeFrameLocal(uint16_t index);

    // handler_exec.cpp
    bool buildSlots(QKExecutionContext &context, QKParameter *parameters, Frame &x_frame);
    bool buildLocals(Frame &x_frame);
    void freeFrame(Frame &x_frame);
    uint32_t runStatements(QKExecutionContext &context);

    // The frame no call runs in: no slots, no locals.
    static Frame s_idle_frame;

    QKHandlerList *m_handler_list = nullptr;
    QKStatement *m_statements = nullptr;
    // The innermost running call's frame, or the idle frame.
    Frame *m_frame = &s_idle_frame;
    // Its locals, as *m_frame has them: read by every fetch of a local, which so needs no
    // step through the frame pointer.
    QKContainer *m_frame_locals = nullptr;
    QKVariable **m_globals = nullptr;
    QKHandlerNamedValue *m_locals = nullptr;
    QKHandlerParameterDeclaration *m_params = nullptr;
    QKHandlerNamedValue *m_constants = nullptr;
    uint16_t m_global_count = 0;
    uint16_t m_frame_local_count = 0;
    uint16_t m_local_count = 0;
    uint16_t m_param_count = 0;
    uint16_t m_constant_count = 0;
    uint16_t m_call_depth = 0;
    uint16_t m_first_line = 0;
    uint16_t m_last_line = 0;
    QKNameRef m_name = nullptr;
    bool m_key_allowed = false;
    bool m_has_key = false;
    bool m_private = false;
    uint8_t m_kind = 0;
    QKVarref *m_it = nullptr;

    Body m_body = nullptr;
    void *m_data = nullptr;

    // Capacities of the growing arrays.
    uint32_t m_local_capacity = 0;
    uint32_t m_param_capacity = 0;
    uint32_t m_constant_capacity = 0;
    uint32_t m_global_capacity = 0;
    // The blocks of the last outermost call's frame, kept for the next one so that a call
    // that does not recurse allocates nothing (handler_exec.cpp).
    Frame m_spare = {};
};

// A new serial for a handler list from the process-wide count (handler_list.cpp): no two
// lists, nor two compiles of one list, ever share one, whatever addresses they reuse.
uint64_t QKHandlerListNewSerial();

class QKHandlerList {
public:
    QKHandlerList() = default;
    QKHandlerList(const QKHandlerList &) = delete;
    QKHandlerList &operator=(const QKHandlerList &) = delete;
    ~QKHandlerList();

    static void *operator new(size_t size) noexcept { return QKOperatorNew(size); }
    static void *operator new(size_t size, const std::nothrow_t &) noexcept { return QKOperatorNew(size); }
    static void operator delete(void *block) noexcept { QKOperatorDelete(block); }

    // Compiles the script into the list (the parse error list is cleared first when it holds
    // anything): 1, or 0 with the errors in the list; a failed compile leaves the list as far
    // as it got.
    uint32_t parse(QKObject *owner, QKStringRef script);
    // 1 with the handler of that kind (1-6) and name (caseless), private ones included; 11
    // when there is none.
    uint32_t findHandler(uint8_t kind, QKNameRef name, QKHandler *&r_handler) const;
    // The same by a linear search, for lists not being compiled.
    bool hasHandler(uint8_t kind, QKNameRef name) const;
    uint32_t getHandlerCount(uint8_t kind) const;
    QKHandler *getHandler(uint8_t kind, uint32_t index) const;
    // Whether any handler of the list is private (a call of another name need not look).
    bool hasPrivateHandlers() const { return m_private_count != 0; }
    // Takes over a handler made with QKHandler::create, kept in order. The first definition
    // wins: false (and the handler deleted) when one of that kind and name is there, or
    // when memory runs out.
    bool addHandler(QKHandler *handler);

    // The lookup of a word as a variable from the script: 1 with a new node, or 4.
    int findVariable(QKNameRef name, bool skip_unset, QKExpression *&r_node);
    // Appends a script local (taking a preserved one of the same name up again) and gives
    // a node naming it by index; with set_value the variable takes the initial value, or
    // without one its own name and the unset mark. A preserved variable keeps its value
    // unless the declaration gave one (has_initial_value, which also records the value as
    // the declaration's). 1, or 0 when memory runs out.
    int newVariable(QKNameRef name, QKValueRef initial_value, QKExpression *&r_node, bool set_value,
                    bool has_initial_value = false);
    int findConstant(QKNameRef name, QKExpression *&r_node);
    bool newConstant(QKNameRef name, QKValueRef value);
    bool newGlobal(QKNameRef name);
    bool hasVariable(QKNameRef name) const;
    bool hasConstant(QKNameRef name) const;
    bool hasGlobal(QKNameRef name) const;

    // The names joined by commas (one reference).
    bool getVariableNames(QKStringRef &r_names);
    bool getGlobalNames(QKStringRef &r_names);

    // The script locals' declarations, which objects using this script as a behaviour copy.
    uint16_t getScriptLocalCount() const { return m_variable_count; }
    // Borrowed; the initial value is null when the declaration has none.
    void getScriptLocalDeclaration(uint32_t index, QKNameRef &r_name, QKValueRef &r_initial_value) const;
    QKVariable *getScriptLocal(uint32_t index) const;
    QKVariable *getVariables() const { return m_variables; }
    uint16_t getGlobalCount() const { return m_global_count; }
    QKVariable *getGlobal(uint32_t index) const { return index < m_global_count ? m_globals[index] : nullptr; }
    QKObject *getOwner() const { return m_owner; }
    // Renewed whenever what findHandler answers may change (the list made, compiled,
    // cleared or given a handler): a call node that found a handler here keeps the serial
    // and takes its handler again only while the list still has it.
    uint64_t getSerial() const { return m_serial; }

    // Frees every handler, the script locals, the initial values, the globals and the
    // constants.
    void clear();

private:
    bool compile(QKScriptTokenizer &tokenizer);
    bool compileHandler(QKScriptTokenizer &tokenizer, uint16_t which);
    bool compileDeclaration(QKScriptTokenizer &tokenizer, uint16_t which);
    bool appendHandler(QKHandler *handler);
    bool hasCompiledHandler(uint8_t kind, QKNameRef name) const;
    bool noteCompiledHandler(QKHandler *handler);
    void sortHandlers();
    QKVariable *takePreserved(QKNameRef name, int32_t &r_old_index);

    struct HandlerArray {
        uint32_t count;
        QKHandler **handlers;
        uint32_t capacity;
    };
    HandlerArray m_handlers[kQKHandlerKindCount] = {};
    uint64_t m_serial = QKHandlerListNewSerial();
    QKObject *m_owner = nullptr;
    QKVariable *m_variables = nullptr; // chained through the variables' next links
    QKVariable **m_globals = nullptr;
    uint16_t m_global_count = 0;
    QKHandlerNamedValue *m_constants = nullptr;
    uint16_t m_constant_count = 0;
    uint16_t m_variable_count = 0;
    QKValueRef *m_initial_values = nullptr; // one per script local, null for none

    uint32_t m_global_capacity = 0;
    uint32_t m_constant_capacity = 0;
    uint32_t m_initial_capacity = 0;
    QKVariable *m_variables_tail = nullptr;
    // While compiling with "preservevariables": the old script locals, unchained, and the
    // map from their old index to the new one (-1: not declared again).
    QKVariable **m_preserved = nullptr;
    int32_t *m_preserved_map = nullptr;
    uint32_t m_preserved_count = 0;
    uint32_t m_private_count = 0;
    // While compiling a script of many handlers: those compiled so far, open-addressed by
    // their name's caseless hash, so that each new name is not compared with every earlier
    // one. Null while few enough for the linear scan.
    QKHandler **m_seen = nullptr;
    uint32_t m_seen_capacity = 0; // a power of two
    uint32_t m_seen_count = 0;
};

// A compiler that fills lists in place of the script compiler: true when the script
// "compiles" (its failures add their parse errors). Tests and benchmarks of the message path
// install one to run C++ handlers; null puts the script compiler back.
typedef bool (*QKScriptCompiler)(QKHandlerList &list, QKObject *owner, QKStringRef script);
void QKHandlerListSetCompiler(QKScriptCompiler compiler);
