// The declaration statements: "local" (and "variable", "var"), "constant" and "global". They
// do all their work while they parse: inside a handler they declare the handler's locals,
// constants and globals, outside any handler the script's. Running one does nothing.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// Parse errors of the declarations.
enum : uint16_t {
    kQKParseErrorConstantValue = 56,
    kQKParseErrorConstantWithoutValue = 57,
    kQKParseErrorGlobalName = 148,
    kQKParseErrorLocalValue = 218,
    kQKParseErrorDeclarationName = 219,
    kQKParseErrorDeclaredTwice = 220,
    kQKParseErrorDeclarationEnd = 399,
    kQKParseErrorGlobalKnown = 555,
};

// The statement codes of the declarations.
constexpr uint32_t kQKStatementCodeConstant = 17;
constexpr uint32_t kQKStatementCodeGlobal = 45;
constexpr uint32_t kQKStatementCodeLocal = 60;

class QKLocalStatement : public QKStatement {
public:
    explicit QKLocalStatement(bool is_constant) : kind(is_constant ? 1 : 0) {}
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t kind; // 1 constant, 0 local
};

class QKGlobalStatement : public QKStatement {
public:
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;
};

// The node of a declaration's statement code; null for any other code, or when memory runs
// out.
QKStatement *QKNewCoreStatement(uint32_t code);
