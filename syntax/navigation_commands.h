// The navigation commands: "go" (which also serves "open" with a stack reference), the nine
// window-mode commands ("toplevel" ... "drawer"), "push", "pop", "save" and "compact". Each
// follows the pattern of command_pattern.h and calls one operation of the Interface module
// (exec/interface_navigation.h).
#pragma once

#include "script/command_pattern.h"
#include "script/syntax_node.h"
#include "syntax/chunk.h"

#include <cstdint>

class QKStack;
class QKCard;

// Parse errors.
enum : uint16_t {
    kQKParseErrorGoType = 150,
    kQKParseErrorGoExpression = 151,
    kQKParseErrorGoOrder = 152,
    kQKParseErrorGoPreposition = 156,
    kQKParseErrorGoWindow = 157,
    kQKParseErrorGoWord = 159,
    kQKParseErrorGoNothing = 160,
    kQKParseErrorGoMode = 161,
    kQKParseErrorCompactStack = 53,
    kQKParseErrorPopDestination = 279,
    kQKParseErrorPopPreposition = 280,
    kQKParseErrorPopCard = 281,
    kQKParseErrorPushCard = 299,
    kQKParseErrorSaveStack = 355,
    kQKParseErrorSaveFile = 356,
    kQKParseErrorSubwindow = 407,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorGoSubstack = 72,
    kQKExecErrorGoBackground = 226,
    kQKExecErrorGoCard = 227,
    kQKExecErrorGoStack = 228,
    kQKExecErrorGoWindowName = 229,
    kQKExecErrorGoNothing = 231,
    kQKExecErrorCompactObject = 110,
    kQKExecErrorCompactStack = 111,
    kQKExecErrorPopPut = 397,
    kQKExecErrorPushCardType = 463,
    kQKExecErrorPushObject = 464,
    kQKExecErrorSaveFile = 517,
    kQKExecErrorSaveObject = 519,
    kQKExecErrorSaveStack = 520,
    kQKExecErrorSubwindowOperand = 582,
    kQKExecErrorSubwindowButton = 583,
};

// Statement codes.
constexpr uint32_t kQKStatementCodeGo = 46;
constexpr uint32_t kQKStatementCodeCompact = 16;
constexpr uint32_t kQKStatementCodePop = 76;
constexpr uint32_t kQKStatementCodePush = 82;
constexpr uint32_t kQKStatementCodeSave = 103;

// The kinds of a go specification beside the ordinals 8-25, 27 (by id) and 28 (by name,
// number or expression).
enum : int32_t {
    kQKGoKindStart = 1,
    kQKGoKindBack = 2,
    kQKGoKindForth = 3,
    kQKGoKindFinish = 4,
    kQKGoKindHome = 5,
    kQKGoKindHelp = 7,
    kQKGoKindRecent = 9,
};

class QKGo : public QKStatement {
public:
    ~QKGo() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunkSpec *background = nullptr;
    QKChunkSpec *stack = nullptr; // next: the substack named with a main stack
    QKChunkSpec *card = nullptr;
    QKExpression *window = nullptr;
    int32_t mode = 16; // none given
    uint8_t marked = 0;
    uint8_t visible = 1;
    uint8_t thisWindow = 0;

private:
    int parseObjectWord(QKScriptTokenizer &tokenizer, int32_t type, int32_t &x_pending, int32_t &x_last_type);
    int parseAs(QKScriptTokenizer &tokenizer);
    int parseIn(QKScriptTokenizer &tokenizer);
    bool hasSpecification() const { return background != nullptr || stack != nullptr || card != nullptr; }
    bool findStack(QKExecutionContext &context, QKStack *&x_stack, QKCard *&r_card, bool &r_home);
};

// The stack a text names: stack file data read into a new stack, else (unless the kind is
// the stack type, 41) a stack of that name, else the object of a reference text (a card's
// stack, the card in r_card). None with the texts of "the result" as the go command gives them.
QKStack *QKGoStackFromString(QKExecutionContext &context, QKStringRef text, int32_t kind, QKCard *&r_card);

// The drawer position and alignment words.
int32_t QKDrawerPositionFromText(QKStringRef text);
int32_t QKDrawerAlignmentFromText(QKStringRef text);

// "toplevel", "modeless", "palette", "modal", "sheet", "pulldown", "popup", "option",
// "drawer": the mode is the command's.
class QKSubwindow : public QKStatement {
public:
    explicit QKSubwindow(int32_t window_mode) : mode(window_mode) {}
    ~QKSubwindow() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *target = nullptr;
    uint8_t thisWindow = 0;
    QKExpression *parent = nullptr;
    QKExpression *position = nullptr;
    QKExpression *alignment = nullptr;
    int32_t mode;

private:
    void execDrawer(QKExecutionContext &context, QKStack *stack, QKNameRef name, QKNameRef parent_name);
};

class QKPush : public QKStatement {
public:
    ~QKPush() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *card = nullptr;
    bool recent = false;
};

class QKPop : public QKStatement {
public:
    ~QKPop() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t preposition = 0; // 1 after, 4 before, 7 into
    QKChunk *destination = nullptr;
};

class QKSave : public QKStatement {
public:
    ~QKSave() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *stack = nullptr;
    QKExpression *file = nullptr;
};

class QKCompact : public QKStatement {
public:
    ~QKCompact() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *stack = nullptr;
};

// The node of one of these commands' statement codes, or null for any other code.
QKStatement *QKNewNavigationCommand(uint32_t code);
