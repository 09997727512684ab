// The dialog commands: "answer" and "ask". Each follows the command pattern of
// command_pattern.h and calls one operation of the Dialog module (or of the Printing and
// Multimedia modules for their forms of answer).
#pragma once

#include "script/syntax_node.h"
#include "script/command_pattern.h"

#include <cstdint>

// The node of one of these commands' statement codes, or null for any other code (or when
// memory runs out).
QKStatement *QKNewDialogCommand(uint32_t code);

constexpr uint32_t kQKStatementCodeAnswer = 3;
constexpr uint32_t kQKStatementCodeAsk = 4;

// Parse errors.
enum : uint16_t {
    kQKParseErrorAnswerPage = 11,
    kQKParseErrorAnswerOperand = 12,
    kQKParseErrorAnswerTitle = 13,
    kQKParseErrorAskPrompt = 19,
    kQKParseErrorAskOperand = 20,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorDialogPath = 1,
    kQKExecErrorAnswerOperand = 20,
    kQKExecErrorAnswerMessage = 21,
    kQKExecErrorDialogTitle = 22,
    kQKExecErrorAskText = 29,
};

// The dialog vocabulary's codes (keyword table 2).
enum : uint8_t {
    kQKDialogTypePlain = 0,
    kQKDialogTypeClear = 1,
    kQKDialogTypeColor = 2,
    kQKDialogTypeEffect = 3,
    kQKDialogTypeError = 4,
    kQKDialogTypeFile = 5,
    kQKDialogTypeFolder = 6,
    kQKDialogTypeInformation = 7,
    kQKDialogTypePassword = 8,
    kQKDialogTypePrinter = 9,
    kQKDialogTypeProgram = 10,
    kQKDialogTypeQuestion = 11,
    kQKDialogTypeRecord = 12,
    kQKDialogTypeTitled = 13,
    kQKDialogTypeWarning = 14,
    kQKDialogTypeSheet = 15,
    kQKDialogTypeFiles = 16,
    kQKDialogTypeTypes = 17,
    kQKDialogTypePage = 19,
    kQKDialogTypeSetup = 20,
    kQKDialogTypePageSetup = 21,
    kQKDialogTypeHint = 22,
};

// A counted, owned array of expressions (button labels or file types).
struct QKExpressionList {
    QKExpression **items = nullptr;
    uint16_t count = 0;
    ~QKExpressionList();
    bool append(QKExpression *node);
};

class QKAnswer : public QKStatement {
public:
    ~QKAnswer() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t type = kQKDialogTypePlain;
    bool as_sheet = false;
    QKExpression *title = nullptr;
    QKExpression *prompt = nullptr; // for "color" the initial colour
    QKExpression *initial = nullptr; // file and folder forms
    QKExpression *filter = nullptr;  // file forms
    QKExpressionList types;          // file forms
    QKExpressionList labels;         // message forms

private:
    int parseFile(QKScriptTokenizer &tokenizer);
    void execFile(QKExecutionContext &context, QKStringRef title_text);
    void execFolder(QKExecutionContext &context, QKStringRef title_text);
    void execMessage(QKExecutionContext &context, QKStringRef title_text);
};

class QKAsk : public QKStatement {
public:
    ~QKAsk() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t type = kQKDialogTypePlain; // 1 for "password" "clear"
    bool as_sheet = false;
    bool hint = false;
    QKExpression *title = nullptr;
    QKExpression *prompt = nullptr;
    QKExpression *answer = nullptr; // for files the initial path
    QKExpression *filter = nullptr;
    QKExpressionList types;

private:
    int parseFile(QKScriptTokenizer &tokenizer);
    int parseQuestion(QKScriptTokenizer &tokenizer);
    void execFile(QKExecutionContext &context, QKStringRef title_text);
};
