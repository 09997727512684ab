// The sort, convert, find, mark and unmark commands: option words in any order before a
// container and a key (sort), a small date-format language (convert), a find form and a
// field (find), and four forms of marking cards (mark, unmark).
#pragma once

#include "script/command_pattern.h"
#include "script/syntax_node.h"

#include <cstdint>

class QKChunk;

enum : uint32_t {
    kQKStatementCodeConvert = 18,
    kQKStatementCodeFind = 41,
    kQKStatementCodeMark = 63,
    kQKStatementCodeSort = 112,
    kQKStatementCodeUnmark = 130,
};

// Parse errors.
enum : uint16_t {
    kQKParseErrorConvertAnd = 58,
    kQKParseErrorConvertValue = 59,
    kQKParseErrorConvertNoFormat = 60,
    kQKParseErrorConvertFormat = 61,
    kQKParseErrorConvertTo = 62,
    kQKParseErrorFindField = 130,
    kQKParseErrorFindText = 131,
    kQKParseErrorFindNothing = 132,
    kQKParseErrorMarkField = 228,
    kQKParseErrorMarkText = 229,
    kQKParseErrorMarkCondition = 230,
    kQKParseErrorMarkCardsEnd = 231,
    kQKParseErrorMarkNothing = 232,
    kQKParseErrorMarkFinding = 233,
    kQKParseErrorMarkFindingEnd = 234,
    kQKParseErrorMarkCardsWord = 235,
    kQKParseErrorMarkCard = 236,
    kQKParseErrorSortKey = 383,
    kQKParseErrorSortContainer = 384,
    kQKParseErrorSortNothing = 385,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorConvertValue = 122,
    kQKExecErrorConvertStore = 123,
    kQKExecErrorFindText = 209,
    kQKExecErrorMarkNotCard = 297,
    kQKExecErrorMarkText = 298,
    kQKExecErrorSortText = 550,
    kQKExecErrorSortTarget = 551,
};

// The chunk types of sort: 58 none named (lines), 59 lines, 62 items, 45 cards, 46 marked
// cards.
enum : uint32_t {
    kQKSortChunkNone = 58,
    kQKSortChunkLines = 59,
    kQKSortChunkItems = 62,
    kQKSortChunkCards = 45,
    kQKSortChunkMarkedCards = 46,
};

class QKSort : public QKStatement {
public:
    ~QKSort() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *container = nullptr;
    // Becomes lines the first time the sort runs against a control.
    uint32_t chunkType = kQKSortChunkNone;
    uint32_t direction = 12; // ascending
    uint32_t form = 7;       // text
    QKExpression *key = nullptr;
};

class QKConvert : public QKStatement {
public:
    ~QKConvert() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *container = nullptr;
    QKExpression *value = nullptr; // when no container parses
    uint32_t sourceForm = 0;
    uint32_t sourceSecond = 0;
    uint32_t targetForm = 0;
    uint32_t targetSecond = 0;
};

class QKFind : public QKStatement {
public:
    ~QKFind() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t form = 1; // normal
    QKExpression *text = nullptr;
    QKChunk *field = nullptr;
};

// "mark" and "unmark". With none of condition, find text and card set, every card.
class QKMark : public QKStatement {
public:
    explicit QKMark(bool mark) : mark(mark ? 1 : 0) {}
    ~QKMark() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *condition = nullptr;
    QKExpression *findText = nullptr;
    QKChunk *field = nullptr;
    QKChunk *card = nullptr;
    uint32_t findForm = 1;
    uint8_t mark;
};

// One date and time format of convert: the first and second forms; 1 or 0 with the parse
// error pushed.
int QKConvertParseFormat(QKScriptTokenizer &tokenizer, uint32_t &r_first, uint32_t &r_second);

// The node of one of these commands' codes, or null for another code.
QKStatement *QKNewFindCommand(uint32_t code);
