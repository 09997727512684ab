// One argument of a handler call or of a message, in a singly linked list that the call
// node (or the message's sender) owns. An argument written in a script keeps its expression;
// before the call it is evaluated into its value, or, when the expression names a variable,
// into a container so that a by-reference parameter can take it over. Arguments made by the
// engine carry a value, or a variable of the engine's own.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_value.h"
#include "script/node_memory.h"

#include <cstdint>

class QKExpression;
class QKExecutionContext;
class QKScriptTokenizer;
class QKVariable;
struct QKContainer;

// An argument expression that fails to evaluate.
constexpr uint16_t kQKExecErrorParameterEvaluation = 380;

class QKParameter {
public:
    QKParameter() = default;
    // Deletes the expression and the container and releases the value; not the rest of the
    // list.
    ~QKParameter();
    QKParameter(const QKParameter &) = delete;
    QKParameter &operator=(const QKParameter &) = delete;

    static void *operator new(size_t size) noexcept { return QKNodeAllocate(size, kQKNodeKindOwned); }
    static void operator delete(void *block) noexcept { QKNodeFree(block); }

    // A node holding one more reference to the value (null holds nothing); false when
    // memory runs out.
    static bool createWithValue(QKValueRef value, QKParameter *&r_parameter);
    // Takes over the caller's reference to the value, also when it fails.
    static bool createWithValueAndRelease(QKValueRef value, QKParameter *&r_parameter);
    // Frees the node, the rest of its list and what each node holds.
    static void deleteList(QKParameter *list);

    // The argument's expression, parsed with commas not concatenating; 1 or 0 (the parse
    // error is in the list).
    int parse(QKScriptTokenizer &tokenizer);

    // The slot takes one more reference to the value (null empties it).
    void setValue(QKValueRef value);
    // Takes the record over.
    void setExecValue(QKExecValue &x_value) {
        QKExecValueClear(value);
        value = x_value;
        x_value = kQKExecValueNone;
    }
    void setReal(double number);
    // A variable of the caller's (borrowed).
    void setVariable(QKVariable *p_variable) { variable = p_variable; }
    // Takes the container over. Inline with clear: every call sets and clears its arguments,
    // and most hold no container.
    void setContainer(QKContainer *p_container) {
        if (container != nullptr)
            freeContainer();
        container = p_container;
    }

    // The argument as a value (one reference): the stored exec value, else the expression
    // evaluated (error 380 on failure), else the empty text.
    bool eval(QKExecutionContext &context, QKValueRef &r_value);
    // The same as an exec value record.
    bool evalExecValue(QKExecutionContext &context, QKExecValue &r_value);
    // The value without evaluating (one reference): the variable's, the container's, the
    // stored exec value, or the empty text.
    bool copyValue(QKExecutionContext &context, QKValueRef &r_value);
    // The argument's variable and key path through its expression; false when it names
    // none.
    bool evalContainer(QKExecutionContext &context, QKContainer *&r_container);
    // Drops the container, the variable and the value.
    void clear() {
        if (container != nullptr)
            freeContainer();
        variable = nullptr;
        QKExecValueClear(value);
    }

    // Borrowed; the value of a value record, else null (the engine's senders read it).
    QKValueRef getValue() const;
    const QKExecValue &getExecValue() const { return value; }

    uint16_t line = 0;
    uint16_t column = 0;
    QKExpression *expression = nullptr; // owned
    QKParameter *next = nullptr;        // owned by the list's holder, see deleteList
    QKVariable *variable = nullptr;     // borrowed
    QKContainer *container = nullptr;   // owned
    QKExecValue value = kQKExecValueNone;
    // Set by parse: the expression is a reference to a whole variable (no keys, not a
    // parameter's path), which a call passes as the variable itself.
    bool whole_variable = false;

private:
    // Frees the container and forgets it.
    void freeContainer();
};
