// Minimal form: the command classes (issue 'Engine execution core, secure mode, command
// pattern and value commands ...') are not built. So that scripts can show what they do,
// three commands have their least forms here:
//   put EXPR                                  shows the value in the message box
//   put EXPR (into|onto|after|before) msg     the same, replacing or joining
//   put EXPR (into|onto|after|before) VARIABLE  a variable or an element of one, whose
//                                             unset mark is cleared first
//   get EXPR                                  into "it"
//   return EXPR                               sets "the result" and ends the handler
// Their parse and execution error numbers are the full commands'. The issue above replaces
// this file and its source.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

class QKVarref;

// Parse errors.
enum : uint16_t {
    kQKParseErrorPutDestination = 300,
    kQKParseErrorPutExpression = 301,
    kQKParseErrorPutPreposition = 302,
    kQKParseErrorGetExpression = 147,
    kQKParseErrorReturnExpression = 351,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorPutSource = 465,
    kQKExecErrorGetSource = 223,
    kQKExecErrorReturnValue = 511,
};

// The statement codes of the three commands.
constexpr uint32_t kQKStatementCodeGet = 44;
constexpr uint32_t kQKStatementCodePut = 83;
constexpr uint32_t kQKStatementCodeReturn = 99;

class QKPut : public QKStatement {
public:
    ~QKPut() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *source = nullptr;
    QKExpression *destination = nullptr; // a variable reference; none for the message box
    uint32_t mode = 0;                   // the variables' store mode: 0 into, 1 after, 2 before
};

class QKGet : public QKStatement {
public:
    ~QKGet() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *value = nullptr;
};

class QKReturn : public QKStatement {
public:
    ~QKReturn() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *value = nullptr;
};

// The node of one of the three codes, or null.
QKStatement *QKNewMinimalCommand(uint32_t code);
