// The script execution and message commands: do, debugdo, domenu, send, call, dispatch,
// cancel, insert, include, require, echo, assert, wait and breakpoint. Each follows the
// command pattern of command_pattern.h and calls one operation of the Engine, Legacy,
// Debugging, Scripting, Server or Printing module. (A handler word met inside a handler is
// the factory's own node, vocabulary/node_factories.cpp.)
#pragma once

#include "script/syntax_node.h"
#include "script/command_pattern.h"

#include <cstdint>

class QKChunk;
class QKObject;
class QKParameter;

// Parse errors.
enum : uint16_t {
    kQKParseErrorCancelId = 30,
    kQKParseErrorDoScript = 83,
    kQKParseErrorDoLanguage = 84,
    kQKParseErrorDomenuItem = 85,
    kQKParseErrorInsertObject = 198,
    kQKParseErrorInsertInto = 199,
    kQKParseErrorInsertPlace = 200,
    kQKParseErrorInsertScript = 201,
    kQKParseErrorSendMessage = 369,
    kQKParseErrorSendEventClass = 370,
    kQKParseErrorSendTarget = 371,
    kQKParseErrorTimeExpression = 392,
    kQKParseErrorWaitExpression = 449,
    kQKParseErrorWaitNothing = 450,
    kQKParseErrorDispatchMessage = 478,
    kQKParseErrorDispatchParameters = 479,
    kQKParseErrorDispatchTarget = 480,
    kQKParseErrorDoIn = 481,
    kQKParseErrorIncludeFile = 514,
    kQKParseErrorAssert = 538,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorCancelId = 58,
    kQKExecErrorDoScript = 163,
    kQKExecErrorDoLanguage = 164,
    kQKExecErrorDomenuItem = 169,
    kQKExecErrorInsertObject = 265,
    kQKExecErrorSendMessage = 529,
    kQKExecErrorSendTime = 530,
    kQKExecErrorSendProgram = 531,
    kQKExecErrorSendTarget = 532,
    kQKExecErrorDispatchParameter = 572,
    kQKExecErrorWaitDuration = 625,
    kQKExecErrorDispatchMessage = 674,
    kQKExecErrorDispatchTarget = 676,
    kQKExecErrorIncludeFile = 733,
};

// The statement codes of these commands.
enum : uint32_t {
    kQKStatementCodeAssert = 5,
    kQKStatementCodeBreakpoint = 8,
    kQKStatementCodeCall = 9,
    kQKStatementCodeCancel = 10,
    kQKStatementCodeDebugDo = 23,
    kQKStatementCodeDispatch = 28,
    kQKStatementCodeDo = 30,
    kQKStatementCodeDomenu = 31,
    kQKStatementCodeInclude = 53,
    kQKStatementCodeInsert = 54,
    kQKStatementCodeRequire = 96,
    kQKStatementCodeSend = 108,
    kQKStatementCodeWait = 132,
};

// The object a command names: a chunk, resolved when the command runs.
struct QKCommandTarget {
    QKChunk *chunk = nullptr; // owned

    ~QKCommandTarget();
    // 1, or 0 with the error pushed.
    int parse(QKScriptTokenizer &tokenizer, uint16_t error);
    bool present() const { return chunk != nullptr; }
    // False, with the chunk's errors and then the given one recorded, when the chunk names
    // no object.
    bool resolve(QKExecutionContext &context, uint16_t error, QKObject *&r_object, uint32_t &r_part) const;
};

// The flags of do.
enum : uint8_t {
    kQKDoFlagBrowser = 0x01,
    kQKDoFlagDebug = 0x02,
    kQKDoFlagCaller = 0x04,
};

class QKDo : public QKStatement {
public:
    explicit QKDo(bool debug) : flags(debug ? kQKDoFlagDebug : 0) {}
    ~QKDo() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *script = nullptr;
    QKExpression *language = nullptr;
    uint8_t flags;
};

class QKDomenu : public QKStatement {
public:
    ~QKDomenu() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *item = nullptr;
};

class QKSend : public QKStatement {
public:
    explicit QKSend(bool p_send) : send(p_send) {}
    ~QKSend() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *message = nullptr;
    QKExpression *event_class = nullptr;
    QKCommandTarget target;
    QKExpression *time = nullptr; // the program in the program form
    uint32_t unit = 0;
    uint8_t program = 0;
    uint8_t reply = 1;
    uint8_t send;

private:
    int parseProgram(QKScriptTokenizer &tokenizer);
    void execProgram(QKExecutionContext &context, QKStringRef text);
};

class QKDispatch : public QKStatement {
public:
    ~QKDispatch() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *message = nullptr;
    QKCommandTarget target;
    QKParameter *parameters = nullptr;
    uint8_t function = 0;

private:
    void clearParameters();
};

class QKCancel : public QKStatement {
public:
    ~QKCancel() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *id = nullptr; // none for "printing"
};

class QKInsert : public QKStatement {
public:
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKCommandTarget object;
    uint32_t place = 0; // 0 back, 1 front
};

class QKInclude : public QKStatement {
public:
    explicit QKInclude(bool p_require) : require(p_require ? 1 : 0) {}
    ~QKInclude() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t require;
    QKExpression *file = nullptr;
};

// Text outside script tags. The tokenizer has no tag mode and none is specified, so the
// handler parser never makes this node; only QKNewEcho does.
class QKEcho : public QKStatement {
public:
    ~QKEcho() override;
    // Keeps the current token's text.
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKStringRef text = nullptr; // one reference
};
QKStatement *QKNewEcho();

// Assertion kinds.
enum : uint32_t {
    kQKAssertPlain = 0,
    kQKAssertTrue = 1,
    kQKAssertFalse = 2,
    kQKAssertSuccess = 3,
    kQKAssertFailure = 4,
};

class QKAssert : public QKStatement {
public:
    ~QKAssert() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t kind = kQKAssertPlain;
    QKExpression *condition = nullptr;
};

// Wait forms: the repeat-form table's which codes.
enum : uint32_t {
    kQKWaitFormEach = 1,
    kQKWaitFormFor = 2,
    kQKWaitFormForever = 3,
    kQKWaitFormStep = 4,
    kQKWaitFormUntil = 5,
    kQKWaitFormWhile = 6,
    kQKWaitFormWith = 7,
};

class QKWait : public QKStatement {
public:
    ~QKWait() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t form = kQKWaitFormFor;
    QKExpression *duration = nullptr; // or the condition
    uint32_t unit = 0;
    uint8_t messages = 0;
};

class QKBreakpointCommand : public QKStatement {
public:
    void exec(QKExecutionContext &context) override;
};

// "in" expression [unit]: nothing when no "in" follows (1, no expression); 0 after pushing
// 392 when the expression fails. Units: milliseconds 129, seconds 191 (also the ordinal
// "second"), anything else ticks 236 with an optional "tick" or "ticks" taken.
int QKCommandParseTimeout(QKScriptTokenizer &tokenizer, QKExpression *&r_time, uint32_t &r_unit);
// The unit after a duration, as above.
uint32_t QKCommandParseUnit(QKScriptTokenizer &tokenizer);

// The node of one of these commands' statement codes, or null for any other code (or when
// memory runs out).
QKStatement *QKNewScriptCommand(uint32_t code);
