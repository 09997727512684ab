// The control structures: "if", "repeat", "switch", "try", "exit", "next", "pass", "break"
// and "throw". Each parses the rest of its syntax, nested statement lists included, and
// runs its lists through QKStatementListExec with the error number of its level.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// Parse errors.
enum : uint16_t {
    kQKParseErrorExitForm = 97,
    kQKParseErrorExitTo = 98,
    kQKParseErrorIfCondition = 184,
    kQKParseErrorIfLineEnd = 185,
    kQKParseErrorIfStatement = 186,
    kQKParseErrorIfScanning = 187,
    kQKParseErrorIfNotAStatement = 188,
    kQKParseErrorIfThenMissing = 189,
    kQKParseErrorIfEnd = 190,
    kQKParseErrorCatchName = 219,
    kQKParseErrorNextWithout = 255,
    kQKParseErrorNextForm = 256,
    kQKParseErrorPassName = 269,
    kQKParseErrorRepeatStatement = 319,
    kQKParseErrorRepeatExpression = 320,
    kQKParseErrorRepeatBareLine = 321,
    kQKParseErrorRepeatScanning = 322,
    kQKParseErrorRepeatLine = 323,
    kQKParseErrorRepeatStructure = 325,
    kQKParseErrorRepeatScriptEnd = 326,
    kQKParseErrorRepeatWithEnd = 327,
    kQKParseErrorRepeatWithStart = 328,
    kQKParseErrorRepeatVariable = 330,
    kQKParseErrorRepeatDownTo = 331,
    kQKParseErrorRepeatWithNothing = 332,
    kQKParseErrorRepeatIn = 333,
    kQKParseErrorRepeatNotAWord = 334,
    kQKParseErrorRepeatWithEquals = 335,
    kQKParseErrorRepeatWithTo = 336,
    kQKParseErrorRepeatWithAfterStart = 337,
    kQKParseErrorRepeatWithVariable = 338,
    kQKParseErrorRepeatEnd = 339,
    kQKParseErrorCaseExpression = 409,
    kQKParseErrorSwitchExpression = 410,
    kQKParseErrorSwitchStatement = 411,
    kQKParseErrorSwitchScanning = 412,
    kQKParseErrorSwitchNotAWord = 413,
    kQKParseErrorSwitchEnd = 414,
    kQKParseErrorThrowExpression = 419,
    kQKParseErrorTryStatement = 425,
    kQKParseErrorTryScanning = 426,
    kQKParseErrorTryNotAWord = 427,
    kQKParseErrorTryEnd = 428,
    kQKParseErrorPassPrivate = 472,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorIfCondition = 252,
    kQKExecErrorIfStatement = 253,
    kQKExecErrorRepeatInterrupted = 488,
    kQKExecErrorRepeatValue = 489,
    kQKExecErrorRepeatStatement = 490,
    kQKExecErrorRepeatCondition = 491,
    kQKExecErrorRepeatWithBounds = 494,
    kQKExecErrorRepeatWithStep = 495,
    kQKExecErrorRepeatWithVariable = 496,
    kQKExecErrorSwitchValue = 585,
    kQKExecErrorCaseValue = 586,
    kQKExecErrorSwitchStatement = 587,
    kQKExecErrorThrowValue = 592,
    kQKExecErrorCatchPassed = 603,
};

// The statement codes of the control structures.
enum : uint32_t {
    kQKStatementCodeBreak = 7,
    kQKStatementCodeExit = 38,
    kQKStatementCodeIf = 51,
    kQKStatementCodeNext = 68,
    kQKStatementCodePass = 72,
    kQKStatementCodeRepeat = 92,
    kQKStatementCodeSwitch = 117,
    kQKStatementCodeThrow = 118,
    kQKStatementCodeTry = 121,
};

class QKIf : public QKStatement {
public:
    ~QKIf() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *condition = nullptr;
    QKStatement *then_statements = nullptr;
    QKStatement *else_statements = nullptr;

private:
    int parseParts(QKScriptTokenizer &tokenizer);
};

// Repeat forms (the which codes of the repeat-form words where there is one).
enum : uint32_t {
    kQKRepeatFormCount = 2, // also the "each" loops, which have a unit
    kQKRepeatFormForever = 3,
    kQKRepeatFormUntil = 5,
    kQKRepeatFormWhile = 6,
    kQKRepeatFormWith = 7,
};

class QKRepeat : public QKStatement {
public:
    ~QKRepeat() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t form = kQKRepeatFormForever;
    QKExpression *start = nullptr;
    QKExpression *main = nullptr; // count, condition, container or end value
    QKVarref *variable = nullptr; // owned
    double step = 1.0;
    QKExpression *step_expression = nullptr;
    QKStatement *statements = nullptr;
    uint16_t unit = 0; // of an "each" loop: the which code of the units table; 0 otherwise

private:
    int parseHeader(QKScriptTokenizer &tokenizer, bool &r_bare);
    int parseEach(QKScriptTokenizer &tokenizer);
    int parseWith(QKScriptTokenizer &tokenizer);
    int parseLoopVariable(QKScriptTokenizer &tokenizer, uint16_t missing_error);
    bool runBody(QKExecutionContext &context);
    void execCount(QKExecutionContext &context);
    void execCondition(QKExecutionContext &context, bool until);
    void execWith(QKExecutionContext &context);
    void execWithVariable(QKExecutionContext &context, QKVariable &own, double by, double last);
    template <bool Up> void execWithRounds(QKExecutionContext &context, QKVariable &own, double by, double last);
    [[gnu::noinline]] bool readWithVariable(QKExecutionContext &context, double &r_current);
    [[gnu::noinline]] bool storeWithVariable(QKExecutionContext &context, double next);
    void execEach(QKExecutionContext &context);
};

class QKSwitch : public QKStatement {
public:
    ~QKSwitch() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *value = nullptr; // none: the first case that is true
    QKExpression **cases = nullptr;
    uint16_t *case_targets = nullptr; // the index of the body statement where each case starts
    QKStatement *statements = nullptr;
    int16_t default_target = -1;
    uint16_t case_count = 0;

    // Adds a case starting at the statement of the index; false when memory runs out or
    // there are too many.
    bool addCase(QKExpression *expression, uint32_t target);

private:
    uint16_t case_capacity = 0;
    bool findStart(QKExecutionContext &context, int32_t &r_target);
};

class QKTry : public QKStatement {
public:
    ~QKTry() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKStatement *try_statements = nullptr;
    QKStatement *catch_statements = nullptr;
    QKStatement *finally_statements = nullptr;
    QKVarref *catch_variable = nullptr; // owned; none without "catch"
    bool has_catch = false;
    bool has_finally = false;

private:
    uint32_t execParts(QKExecutionContext &context);
    uint32_t execCatch(QKExecutionContext &context);
    void catchError(QKExecutionContext &context);
};

class QKExit : public QKStatement {
public:
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t exit_status = 0; // 3 repeat, 4 handler, 5 switch, 6 to top
};

class QKNext : public QKStatement {
public:
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;
};

class QKPass : public QKStatement {
public:
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    bool to_top = false;
};

class QKBreak : public QKStatement {
public:
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;
};

class QKThrow : public QKStatement {
public:
    ~QKThrow() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *value = nullptr;
};

// The node of a control-structure or declaration statement code, or null for any other
// code (or when memory runs out).
QKStatement *QKNewControlStatement(uint32_t code);
