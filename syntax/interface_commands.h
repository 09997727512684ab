// "visual effect", "lock" and "unlock". The visual command queues an effect for the next
// screen update; its node is also the effect clause of "unlock screen with visual".
#pragma once

#include "script/command_pattern.h"
#include "script/syntax_node.h"

#include <cstdint>

enum : uint32_t {
    kQKStatementCodeHide = 49,
    kQKStatementCodeLock = 62,
    kQKStatementCodeShow = 111,
    kQKStatementCodeUnlock = 129,
    kQKStatementCodeVisual = 131,
};

// Parse errors.
enum : uint16_t {
    kQKParseErrorHideEffect = 178,
    kQKParseErrorHideObject = 179,
    kQKParseErrorShowEffect = 379,
    kQKParseErrorShowLocation = 380,
    kQKParseErrorShowObject = 381,
    kQKParseErrorLockNothing = 222,
    kQKParseErrorLockNotAWord = 223,
    kQKParseErrorUnlockEffect = 434,
    kQKParseErrorUnlockNothing = 435,
    kQKParseErrorUnlockNotAWord = 436,
    kQKParseErrorVisualDirection = 444,
    kQKParseErrorVisualEffect = 448,
    kQKParseErrorVisualArgument = 471,
    kQKParseErrorLockRectangle = 517,
    kQKParseErrorLockRect = 518,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorHideObject = 246,
    kQKExecErrorShowCount = 545,
    kQKExecErrorShowLocation = 546,
    kQKExecErrorShowObject = 547,
    kQKExecErrorVisualOperand = 623,
    kQKExecErrorLockRectangle = 754,
};

// Lock forms: the lock table's codes, and the screen locked for an effect.
enum : uint32_t {
    kQKLockColormap = 1,
    kQKLockCursor = 2,
    kQKLockErrors = 3,
    kQKLockMenus = 4,
    kQKLockMessages = 5,
    kQKLockMoves = 6,
    kQKLockRecent = 7,
    kQKLockScreen = 8,
    kQKLockScreenForEffect = 9,
};

// Show and hide forms: the show table's codes, and an object (2).
enum : uint32_t {
    kQKShowAllCards = 1,
    kQKShowObject = 2,
    kQKShowBackground = 3,
    kQKShowCards = 5,
    kQKShowGroups = 6,
    kQKShowMarkedCards = 7,
    kQKShowMenuBar = 8,
    kQKShowMessageBox = 9,
    kQKShowWindow = 10,
    kQKShowPicture = 11,
    kQKShowTaskBar = 12,
    kQKShowWindowWord = 14,
};

struct QKVisualArgument {
    QKVisualArgument *next;
    QKStringRef name;
    bool id;
    QKExpression *value;
};

// The codes a reading of effect words gives.
struct QKVisualWords {
    uint32_t kind = 0;
    uint32_t direction = 0;
    uint32_t speed = 32; // "normal"
    uint32_t image = 38; // "card"
};

class QKVisual : public QKStatement {
public:
    ~QKVisual() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *effect = nullptr;
    QKExpression *sound = nullptr;
    QKVisualArgument *arguments = nullptr; // newest first
    QKVisualWords words;
};

class QKLock : public QKStatement {
public:
    ~QKLock() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t form = 0;
    QKExpression *rectangle = nullptr;
};

class QKUnlock : public QKStatement {
public:
    ~QKUnlock() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t form = 0;
    QKVisual *effect = nullptr;
};

// The effect's text read with the command's own words, so that a name held in a variable
// works like the same words in the script: a kind word first and an image word replace the
// parsed ones, a direction or a speed in the text replaces the parsed one. Errors of the
// reading are suppressed; the parsed words are never changed, so that one run's words
// never reach the next run or a recursive one.
class QKChunk;

class QKHide : public QKStatement {
public:
    ~QKHide() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t form = kQKShowObject;
    QKChunk *object = nullptr;
    bool cardPicture = false;
    QKVisual *effect = nullptr;
};

class QKShow : public QKStatement {
public:
    ~QKShow() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t form = kQKShowObject;
    QKChunk *object = nullptr; // also the count of the cards form
    bool cardPicture = false;
    QKExpression *location = nullptr;
    QKVisual *effect = nullptr;
};

QKVisualWords QKVisualReadEffectText(QKExecutionContext &ctx, const QKVisualWords &parsed, QKStringRef text);

QKStatement *QKNewInterfaceCommand(uint32_t code);
