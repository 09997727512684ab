// Calls of script handlers by name: a line that starts with a word that is no statement
// word calls the command handler of that name (QKCommandCall), and a word followed by
// parentheses, or "the" and a word that is no property, calls the function handler
// (QKFunctionCall). Both go through QKExecutionContext::callHandler, which evaluates the
// arguments, finds the handler (a native provider that claimed the name when the call was
// parsed, a private handler of the calling script, the front scripts, the message path of
// the target) and maps the outcome to the caller's status. Answers come back through "the
// result".
#pragma once

#include "script/syntax_node.h"

#include "foundation/foundation.h"
#include "script/parameter.h"
#include "script/script_host.h"

class QKHandler;
class QKObject;
class QKParameter;

// Parse errors of the calls.
enum : uint16_t {
    kQKParseErrorFunctionCall = 143,
    kQKParseErrorCommandArgument = 265,
    kQKParseErrorCommandArguments = 394,
    kQKParseErrorCommandCall = 395,
    kQKParseErrorCommandSeparator = 396,
    kQKParseErrorScanningAfterArgument = 399,
};

// Execution errors of the calls.
enum : uint16_t {
    kQKExecErrorFunctionFailed = 219,
    kQKExecErrorFunctionArgument = 220,
    kQKExecErrorInterrupted = 240,
    kQKExecErrorCommandArgument = 572,
    kQKExecErrorCommandFailed = 573,
};

// The context of the handler call being made, for the external plug-in interface; null
// outside calls.
extern QKExecutionContext *QKcurrentcontext;

// Both flag bits: a native provider claimed the name when the call was parsed.
constexpr uint8_t kQKCallFlagsNative = 0x3;

class QKCommandCall : public QKStatement {
public:
    explicit QKCommandCall(QKNameRef name);
    ~QKCommandCall() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKNameRef name;
    QKHandler *handler = nullptr; // looked up at each call
    QKParameter *parameters = nullptr;
    // The handler the last call found in the calling object's own script.
    QKOwnHandlerCache cache = {};
    uint8_t flags = 0;
};

class QKFunctionCall : public QKExpression {
public:
    explicit QKFunctionCall(QKNameRef name);
    ~QKFunctionCall() override;
    // After "the" no argument list follows.
    int parseCall(QKScriptTokenizer &tokenizer, bool after_the);
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    QKNameRef name;
    QKHandler *handler = nullptr;
    QKObject *owner = nullptr;
    QKParameter *parameters = nullptr;
    // The handler the last call found in the calling object's own script.
    QKOwnHandlerCache cache = {};
    uint8_t flags = 0;
};

// A function call's "(" arguments ")" into a new parameter list (the tokenizer stands
// before "("), with the call's own parse errors; the built-in functions that take any
// number of arguments read theirs the same way. False with nothing handed out.
bool QKParseFunctionArguments(QKScriptTokenizer &tokenizer, QKParameter *&r_list);
// Every argument evaluated (the debugger may retry a failure; error when it does not), or
// passed as a container when it names a variable; false at the first that fails.
bool QKEvaluateArguments(QKExecutionContext &context, QKParameter *parameters, uint16_t line, uint16_t column,
                         uint16_t error);
// The evaluated arguments live in the call's own parameter nodes until the call ends. When
// the same call runs again before an outer run of it has ended (a handler that calls itself
// from the same line, directly or through others), the outer run's values and containers
// are set aside for the inner run's time and put back after it, so that the inner run
// evaluates its own and the outer frame's by-reference slots stay valid. Holding nothing
// costs one pass over the list.
class QKArgumentsInUse {
public:
    explicit QKArgumentsInUse(QKParameter *parameters) {
        for (QKParameter *p = parameters; p != nullptr; p = p->next)
            if (isHeld(p)) {
                setAside(parameters);
                return;
            }
    }
    ~QKArgumentsInUse() {
        if (m_count != 0)
            putBack();
    }
    QKArgumentsInUse(const QKArgumentsInUse &) = delete;
    QKArgumentsInUse &operator=(const QKArgumentsInUse &) = delete;

    // False when there was no memory to set the outer values aside: the call must fail.
    bool ok() const { return !m_failed; }

private:
    struct Held {
        QKParameter *parameter;
        QKExecValue value;
        QKVariable *variable;
        QKContainer *container;
    };
    static constexpr uint32_t kInline = 4;

    // Only an argument written in the script is evaluated into its node; a value the engine
    // made (or an empty argument) is the argument itself.
    static bool isHeld(const QKParameter *p) {
        return p->expression != nullptr &&
               (!QKExecValueIsEmptyRecord(p->getExecValue()) || p->container != nullptr || p->variable != nullptr);
    }
    void setAside(QKParameter *parameters);
    void putBack();

    Held m_inline[kInline];
    Held *m_held = nullptr;
    uint32_t m_count = 0;
    bool m_failed = false;
};

// A command call's arguments up to the end of the line or an "else" ("dispatch ... with"),
// with the call's own parse errors (394, 396, 399). False with nothing handed out.
bool QKParseCommandArguments(QKScriptTokenizer &tokenizer, QKParameter *&r_list);
