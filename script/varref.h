// Variable references: the expression node that names a variable in a script, with its
// optional array keys in square brackets after the name. It finds the variable when it runs
// (a global or script local directly, a handler local or parameter in the running call's
// frame, a script local of a behaviour in the using object's copy) and is the target of
// put, delete and by-reference parameters. A deferred reference, made for a deferred
// variable, runs the variable's initialiser before its first use.
#pragma once

#include <cstdint>

#include "script/container.h"
#include "script/handler_list.h"
#include "script/syntax_node.h"
#include "util/cstring.h"

class QKScriptTokenizer;
class QKVariable;
struct QKVarrefKeyPath; // a growing key path (varref.cpp)

// Flags.
constexpr uint8_t kQKVarrefFlagParameter = 0x01;   // the index names a parameter
constexpr uint8_t kQKVarrefFlagScriptLocal = 0x02; // resolves through the context's behaviour use
constexpr uint8_t kQKVarrefFlagPlain = 0x04;       // neither the message box nor an environment variable

// Errors.
constexpr uint16_t kQKParseErrorVariableKey = 442;      // a key expression, or too many keys
constexpr uint16_t kQKParseErrorVariableKeyClose = 443; // no closing bracket
constexpr uint16_t kQKExecErrorVariableKey = 620;       // a key that gives no usable key

constexpr uint32_t kQKVarrefMaxDimensions = 255;

class QKVarref : public QKExpression {
public:
    // A global or script variable.
    explicit QKVarref(QKVariable *variable);
    // A local (or, with parameter set, a parameter) of the handler's frame. A script
    // local is a variable reference with its index and the script-local flag.
    QKVarref(QKHandler *handler, uint16_t index, bool parameter);
    ~QKVarref() override;

    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    // A variable as a key: its name from the record where it is held, with no value made.
    uint32_t evalAsKey(QKExecutionContext &context, QKNameRef &r_key, QKValueRef &r_value) override;
    // A held number's text, or a held native text's.
    bool evalKeyText(QKExecutionContext &context, char *x_buffer, uint32_t &x_length) override;
    // The record eval would copy when it only copies one (a whole variable, a parameter
    // whose slot is one): borrowed; null otherwise, and nothing has run.
    const QKExecValue *heldExecValue(QKExecutionContext &context);
    bool evalContainer(QKExecutionContext &context, QKContainer &r_container) override;
    // The variable itself; null for a reference with keys or to a parameter.
    QKVariable *evalVariable(QKExecutionContext &context) override { return plainVariable(context); }
    // evalVariable without the virtual call: the variable of a reference without keys that
    // is no parameter's path, else null.
    QKVariable *plainVariable(QKExecutionContext &context) {
        if (dimension_count != 0 || (flags & kQKVarrefFlagParameter) != 0)
            return nullptr;
        return fetchVariable(context);
    }
    QKVarref *getVarref() override { return this; }
    // The variable of a reference whose fetch has nothing to run first (no keys, no
    // parameter's path, no initialiser, not a script local): the global or script variable,
    // or the running call's local; null otherwise, or when the frame has none. Reads only.
    QKVariable *directVariable() const {
        if (dimension_count != 0 || needs_prepare ||
            (flags & (kQKVarrefFlagParameter | kQKVarrefFlagScriptLocal)) != 0)
            return nullptr;
        return fetchDirectVariable();
    }

    // The bracketed keys after a variable name: 1, or 0 with parse error 442 (a key that
    // does not parse, or one more than 255) or 443 (no closing bracket).
    int parseDimensions(QKScriptTokenizer &tokenizer);

    // The variable the reference names now; null when none can be found. Inline for the
    // common reference (no initialiser to run, not a script local), every operand's fetch.
    QKVariable *fetchVariable(QKExecutionContext &context) {
        if (needs_prepare || (flags & kQKVarrefFlagScriptLocal) != 0)
            return fetchPreparedVariable(context);
        return fetchDirectVariable();
    }
    bool addNumberSteps(QKNumberProgramBuilder &builder, bool numeric) override;
    // The variable with the path of the keys (a by-reference parameter's path first).
    // A key that fails, or gives no usable key, records 620 and fails; nothing is held then.
    // With inline room the keys go there while they fit; the caller then destroys the
    // container with the same room.
    bool evalPath(QKExecutionContext &context, QKContainer &r_container, QKInlineKeys *inline_keys = nullptr);
    // evalContainer with the keys in the caller's room.
    bool evalContainer(QKExecutionContext &context, QKContainer &r_container, QKInlineKeys &inline_keys);

    bool set(QKExecutionContext &context, QKValueRef value, uint32_t mode);
    // "put ... into" the element of a reference with one bracketed key that is no
    // parameter's path (dimension_count 1, no parameter flag): the variable and key as
    // evalPath finds them, the unset flag cleared, then the variable's giveExecValue, with
    // no container. Consumes the record; false with the status at error.
    bool putExecValueAtKey(QKExecutionContext &context, QKExecValue &x_value);
    bool giveExecValue(QKExecutionContext &context, QKExecValue &x_value, uint32_t mode);
    // The delete command on a variable.
    bool dispose(QKExecutionContext &context);
    bool replaceRange(QKExecutionContext &context, QKValueRef value, uint32_t start, uint32_t count);
    bool deleteRange(QKExecutionContext &context, uint32_t start, uint32_t count);
    // The same node; else the same variable when the other names one directly; else the same
    // handler, index and parameter flag.
    bool isSameAs(const QKVarref *other) const;

    // The plain setters' forms (no synchronization).
    bool clear(QKExecutionContext &context);
    bool setNativeString(QKExecutionContext &context, QKCharSpan text);
    bool setEmpty(QKExecutionContext &context);
    bool setReal(QKExecutionContext &context, double value);

    QKExpression *getDimension(uint32_t index) const;

    QKVariable *variable = nullptr; // globals and script variables (borrowed)
    QKHandler *handler = nullptr;   // handler locals and parameters (borrowed)
    union {
        QKExpression *dimension; // one key
        QKExpression **dimensions; // more: an owned array
    };
    uint16_t index = 0;
    uint8_t dimension_count = 0;
    uint8_t flags = 0;

protected:
    // Runs whatever must happen before the variable is first used; false fails the
    // operation with the status at error. Called only when needs_prepare is set, so that
    // the common fetch makes no virtual call.
    virtual bool prepare(QKExecutionContext &context);
    bool needs_prepare = false;

private:
    // The global or script variable, else the running call's local or parameter.
    QKVariable *fetchDirectVariable() const {
        if (variable != nullptr)
            return variable;
        if (handler == nullptr)
            return nullptr;
        QKContainer *frame =
            (flags & kQKVarrefFlagParameter) != 0 ? handler->getFrameParam(index) : handler->getFrameLocal(index);
        return frame != nullptr ? frame->variable : nullptr;
    }
    // fetchVariable after prepare, through the context's behaviour use for a script local.
    QKVariable *fetchPreparedVariable(QKExecutionContext &context);
    bool addDimension(QKExpression *expression);
    // The container of the reference: the variable alone, or through evalPath.
    bool resolve(QKExecutionContext &context, QKContainer &r_container, QKInlineKeys *inline_keys = nullptr);
    // The variable and key of a reference with one key and no parameter's path: the key's
    // name (the caller's reference) when the key is one name, else null with the keys in
    // the path.
    bool evalOneKey(QKExecutionContext &context, QKVariable *&r_variable, QKNameRef &r_key, QKVarrefKeyPath &x_path);
    // eval of a reference with keys or a parameter's path.
    [[gnu::noinline]] void evalAtPath(QKExecutionContext &context, QKExecValue &r_value);
};

class QKDeferredVarref : public QKVarref {
public:
    explicit QKDeferredVarref(QKVariable *variable) : QKVarref(variable) { needs_prepare = true; }

protected:
    // Runs the deferred variable's initialiser, once.
    bool prepare(QKExecutionContext &context) override;
};
