// The interface and input commands: "select", "choose", "edit", "reset", "resolve",
// "click", "drag", "type", "focus", "move", "beep" and "grab", and "start" / "library" and
// "stop" / "release". Each parses its words and operands, evaluates them in written order
// with its own execution errors and calls one Interface, Engine, Ide or Graphics operation.
#pragma once

#include "script/command_pattern.h"
#include "script/syntax_node.h"

#include <cstdint>

// The nodes below hold chunks by pointer, so this declaration is enough here. Code that deletes a
// chunk or calls its methods needs the full type from syntax/chunk.h.
class QKChunk;

// QKNewInputCommand takes one of these codes to pick the node. The names are unscoped and land in
// the enclosing scope, so a new one must not clash with a name in any other header included beside
// this one.
enum : uint32_t {
    kQKStatementCodeBeep = 6,
    kQKStatementCodeChoose = 11,
    kQKStatementCodeClick = 12,
    kQKStatementCodeDrag = 32,
    kQKStatementCodeEdit = 35,
    kQKStatementCodeFocus = 43,
    kQKStatementCodeGrab = 47,
    kQKStatementCodeLibrary = 59,
    kQKStatementCodeMove = 66,
    kQKStatementCodeReset = 97,
    kQKStatementCodeResolve = 98,
    kQKStatementCodeSelect = 107,
    kQKStatementCodeStart = 114,
    kQKStatementCodeStop = 115,
    kQKStatementCodeType = 122,
};

// Parse errors.
enum : uint16_t {
    // Parse and execution errors are separate enums with the same uint16_t base. Both convert
    // silently to a plain integer, so the compiler does not object when a code from one group is
    // passed where the other is meant; the Parse or Exec in the name is the guide.
    kQKParseErrorChooseName = 32,
    kQKParseErrorNoToken = 33,
    kQKParseErrorClickButton = 45,
    kQKParseErrorClickPoint = 46,
    kQKParseErrorClickAt = 47,
    kQKParseErrorDragButton = 86,
    kQKParseErrorDragEnd = 87,
    kQKParseErrorDragStart = 88,
    kQKParseErrorDragFrom = 89,
    kQKParseErrorDragTo = 90,
    kQKParseErrorEditOf = 93,
    kQKParseErrorEditProperty = 94,
    kQKParseErrorEditObject = 95,
    kQKParseErrorFocusControl = 136,
    kQKParseErrorGrabChunks = 162,
    kQKParseErrorMoveObject = 247,
    kQKParseErrorMoveDestination = 248,
    kQKParseErrorMoveStart = 249,
    kQKParseErrorMoveWithout = 250,
    kQKParseErrorMoveTo = 251,
    kQKParseErrorResetWord = 349,
    kQKParseErrorSelectNothing = 364,
    kQKParseErrorSelectChunks = 366,
    kQKParseErrorStartOperand = 388,
    kQKParseErrorStartWord = 389,
    kQKParseErrorStartNothing = 390,
    kQKParseErrorStopObject = 401,
    kQKParseErrorStopWord = 402,
    kQKParseErrorStopNothing = 403,
    kQKParseErrorTypeText = 429,
    kQKParseErrorResolveImage = 534,
    kQKParseErrorResolveRelative = 535,
    kQKParseErrorEditPosition = 536,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorBeepCount = 44,
    kQKExecErrorChooseName = 60,
    kQKExecErrorSelectNotText = 65,
    kQKExecErrorClickButton = 99,
    kQKExecErrorClickPoint = 100,
    kQKExecErrorDragButton = 172,
    kQKExecErrorDragEnd = 173,
    kQKExecErrorDragStart = 175,
    kQKExecErrorEditObject = 179,
    kQKExecErrorFocusControl = 213,
    kQKExecErrorGrabControl = 232,
    kQKExecErrorMoveObject = 325,
    kQKExecErrorMoveDestination = 326,
    kQKExecErrorMoveDuration = 327,
    kQKExecErrorMovePoints = 329,
    kQKExecErrorMoveStart = 330,
    kQKExecErrorSelectObject = 524,
    kQKExecErrorStartObject = 568,
    kQKExecErrorStartKind = 570,
    kQKExecErrorStopObject = 575,
    kQKExecErrorStopNotGroup = 576,
    kQKExecErrorTypeText = 605,
    kQKExecErrorStartForbidden = 679,
    kQKExecErrorSession = 749,
    kQKExecErrorFontFile = 798,
    kQKExecErrorEditPosition = 799,
    kQKExecErrorResolveImage = 813,
};

// The start table's codes.
enum : uint32_t {
    // The codes begin at 1, which leaves 0 free to mean that no kind has been read yet, as in the
    // initial value of QKStop::what.
    kQKStartDrag = 1,
    kQKStartEditing = 2,
    kQKStartMoving = 3,
    kQKStartPlayer = 4,
    kQKStartPlaying = 5,
    kQKStartRecording = 6,
    kQKStartSession = 7,
    kQKStartUsing = 8,
};

// Like the other nodes here, it keeps what parse reads for exec to use later. The operand pointers
// start as null, so a node whose parse stops early can still be tested or deleted without touching
// an unset pointer.
class QKSelect : public QKStatement {
public:
    ~QKSelect() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t preposition = 3; // "at"; "after" 1, "before" 4
    bool text = false;
    QKChunk *chunks = nullptr;
};

class QKChoose : public QKStatement {
public:
    ~QKChoose() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    // Starts at 0 with a null name; the two fields let a tool be held as a code or as an
    // expression evaluated at run time.
    uint32_t tool = 0;
    QKExpression *name = nullptr;
};

class QKEdit : public QKStatement {
public:
    ~QKEdit() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *object = nullptr;
    QKExpression *position = nullptr;
};

// Its state is a single number, so unlike its neighbours it has no operands to free and declares
// no destructor.
class QKReset : public QKStatement {
public:
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t what = 0;
};

class QKResolve : public QKStatement {
public:
    ~QKResolve() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *object = nullptr;
    QKExpression *image = nullptr;
    uint8_t flags = 0; // bit 0 "id"
};

// Button and point are expressions, so their values are not known until exec. The modifiers are
// plain bits fixed at parse time.
class QKClick : public QKStatement {
public:
    ~QKClick() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *button = nullptr;
    QKExpression *point = nullptr;
    uint16_t modifiers = 0;
    // A plain number beside the button expression: it is 1 from construction, while the expression
    // stays null unless parse sets it.
    uint16_t buttonDefault = 1;
};

// Has the same button and modifier fields as QKClick, but two points, start and end, with separate
// parse and execution errors for each.
class QKDrag : public QKStatement {
public:
    ~QKDrag() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *button = nullptr;
    QKExpression *start = nullptr;
    QKExpression *end = nullptr;
    uint16_t modifiers = 0;
    uint16_t buttonDefault = 1;
};

class QKType : public QKStatement {
public:
    ~QKType() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *text = nullptr;
    uint16_t modifiers = 0;
};

class QKFocus : public QKStatement {
public:
    ~QKFocus() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *control = nullptr; // none for "nothing"
};

// Start, destination and duration are separate expressions, and each has its own execution error,
// so a failure can name the operand that caused it.
class QKMove : public QKStatement {
public:
    ~QKMove() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *object = nullptr;
    QKExpression *start = nullptr;
    QKExpression *destination = nullptr;
    QKExpression *duration = nullptr;
    uint32_t units = 236;
    uint8_t relative = 0;
    // This flag and the next start at 1 while relative starts at 0, so a parse that reads none of
    // the optional words leaves messages and waiting on and the move absolute.
    uint8_t messages = 1;
    uint8_t waiting = 1;
};

class QKBeep : public QKStatement {
public:
    ~QKBeep() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    // Null until parse stores an expression, so exec has to allow for a missing count.
    QKExpression *count = nullptr;
};

class QKGrab : public QKStatement {
public:
    ~QKGrab() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *chunks = nullptr;
};

// "start" and "library" ("start using" already read).
class QKStart : public QKStatement {
public:
    // Both initialisers read the parameter, which hides the member of the same name, so the result
    // does not depend on member order. QKStart(kQKStartUsing) sets library to true; any other code
    // sets it to false.
    explicit QKStart(uint32_t what) : what(what), library(what == kQKStartUsing) {}
    ~QKStart() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    // An object, a stack name and a font file have separate fields because they are evaluated
    // differently: the first is a chunk, the other two are expressions. Each is null until it is
    // set.
    QKChunk *object = nullptr;
    QKExpression *stackName = nullptr;
    QKExpression *fontFile = nullptr;
    uint8_t flags = 0; // bit 0 "globally"
    // Has no initialiser because the constructor always supplies a value.
    uint32_t what;

private:
    // Records how the node was created. It is private and separate from the public what, so a
    // later change to what does not alter it.
    bool library;
};

// "stop" and "release".
class QKStop : public QKStatement {
public:
    ~QKStop() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *object = nullptr;
    QKExpression *stackName = nullptr;
    QKExpression *fontFile = nullptr;
    // Starts at 0, which is none of the start codes, since this node, unlike QKStart, is built
    // without being told its kind.
    uint32_t what = 0;
};

// The node of an input command's code, or null for another code.
QKStatement *QKNewInputCommand(uint32_t code);
