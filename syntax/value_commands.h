// The value commands: "put", "get", "set", "return" and "quit".
#pragma once

#include "script/syntax_node.h"
#include "script/command_pattern.h"

#include <cstdint>

class QKChunk;
class QKHandler;
class QKVariable;

// Parse errors.
enum : uint16_t {
    kQKParseErrorGetExpression = 147,
    kQKParseErrorPutDestination = 300,
    kQKParseErrorPutExpression = 301,
    kQKParseErrorPutPreposition = 302,
    kQKParseErrorReturnExpression = 351,
    kQKParseErrorSetValue = 372,
    kQKParseErrorSetProperty = 373,
    kQKParseErrorSetToken = 374,
    kQKParseErrorSetTo = 375,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorPutConversion = 85,
    kQKExecErrorGetSource = 223,
    kQKExecErrorPutSource = 465,
    kQKExecErrorPutPart = 467,
    kQKExecErrorReturnValue = 511,
    kQKExecErrorSetValue = 534,
};

// The statement codes of the five commands.
constexpr uint32_t kQKStatementCodeGet = 44;
constexpr uint32_t kQKStatementCodePut = 83;
constexpr uint32_t kQKStatementCodeQuit = 84;
constexpr uint32_t kQKStatementCodeReturn = 99;
constexpr uint32_t kQKStatementCodeSet = 109;

// Put forms: where the value goes.
enum : uint8_t {
    kQKPutFormOutput = 0,
    kQKPutFormAfter = 1,
    kQKPutFormBefore = 4,
    kQKPutFormInto = 7,
    kQKPutFormHeader = 15,
    kQKPutFormNewHeader = 16,
    kQKPutFormContent = 17,
    kQKPutFormMarkup = 18,
    kQKPutFormBinary = 19,
    kQKPutFormCookie = 20,
};

// Put flags.
constexpr uint8_t kQKPutFlagUnicode = 0x01;

class QKPut : public QKStatement {
public:
    ~QKPut() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *source = nullptr;
    QKChunk *destination = nullptr; // none for the message box, output and server forms
    // "into" a whole variable (no keys, no text part, not a parameter's path): the
    // destination's variable reference, stored into without the chunk's layers.
    QKVarref *whole_variable = nullptr;
    // What the first direct store learned of the reference (its tests hold for the node's
    // life): a global or script variable itself, or the handler whose running frame holds
    // the local at the index.
    QKVariable *whole_own = nullptr;
    QKHandler *whole_local = nullptr;
    uint16_t whole_index = 0;
    uint8_t form = kQKPutFormOutput;
    uint8_t flags = 0;
    // The cookie form only.
    QKExpression *cookie_name = nullptr;
    QKExpression *cookie_path = nullptr;
    QKExpression *cookie_domain = nullptr;
    QKExpression *cookie_expiry = nullptr;
    uint8_t secure = 0;
    uint8_t httponly = 0;

private:
    int parseCookie(QKScriptTokenizer &tokenizer);
    int parseDestination(QKScriptTokenizer &tokenizer);
    [[gnu::noinline]] void learnWholeVariable();
    [[gnu::noinline]] void execStore(QKExecutionContext &context, QKExecValue &x_value);
    void execWithoutDestination(QKExecutionContext &context, QKExecValue &x_value);
    void execCookie(QKExecutionContext &context, QKStringRef value);
};

class QKGet : public QKStatement {
public:
    ~QKGet() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *value = nullptr;
};

class QKSetCommand : public QKStatement {
public:
    ~QKSetCommand() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKSettableExpression *property = nullptr;
    QKExpression *value = nullptr;
};

class QKReturn : public QKStatement {
public:
    ~QKReturn() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;
    uint32_t count() const override { return 0; }

    QKExpression *value = nullptr;
    QKExpression *url_result = nullptr;
    QKVarref *url_result_variable = nullptr;
};

class QKQuit : public QKStatement {
public:
    ~QKQuit() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *exit_code = nullptr;
};

// The node of a value command's statement code, or null for any other code (or when memory
// runs out).
QKStatement *QKNewValueCommand(uint32_t code);
