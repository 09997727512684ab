// The print command: cards (one, a stack's, the marked ones, a number of them, a rectangle
// of a card, a card scaled into a rectangle of the page), page breaks, anchors, links and
// bookmarks, each form calling one Printing operation.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

class QKChunk;
class QKExpression;
class QKStack;

constexpr uint32_t kQKStatementCodePrint = 80;

// Parse errors.
enum : uint16_t {
    kQKParseErrorPrintCard = 285,
    kQKParseErrorPrintFrom = 286,
    kQKParseErrorPrintInto = 287,
    kQKParseErrorPrintTo = 288,
    kQKParseErrorPrintToPoint = 289,
    kQKParseErrorPrintAnchorName = 486,
    kQKParseErrorPrintAnchorAt = 487,
    kQKParseErrorPrintAnchorPoint = 488,
    kQKParseErrorPrintLinkTo = 489,
    kQKParseErrorPrintLinkTarget = 490,
    kQKParseErrorPrintLinkWithRect = 491,
    kQKParseErrorPrintLinkRect = 492,
    kQKParseErrorPrintBookmarkTitle = 499,
    kQKParseErrorPrintBookmarkWithLevel = 500,
    kQKParseErrorPrintBookmarkLevel = 501,
    kQKParseErrorPrintBookmarkAt = 502,
    kQKParseErrorPrintUnicode = 503,
    kQKParseErrorPrintBookmarkInitially = 504,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorPrintAnchorName = 163,
    kQKExecErrorPrintPoint = 403,
    kQKExecErrorPrintCount = 404,
    kQKExecErrorPrintInto = 405,
    kQKExecErrorPrintNotACard = 410,
    kQKExecErrorPrintNoObject = 412,
    kQKExecErrorPrintAnchorPoint = 712,
    kQKExecErrorPrintLinkTarget = 714,
    kQKExecErrorPrintLinkRect = 715,
    kQKExecErrorPrintBookmarkTitle = 724,
    kQKExecErrorPrintBookmarkLevel = 725,
    kQKExecErrorPrintBookmarkPosition = 726,
    kQKExecErrorPrintBookmarkState = 727,
};

// Forms.
enum : uint8_t {
    kQKPrintAllCards = 1,
    kQKPrintBreak = 2,
    kQKPrintCard = 3,
    kQKPrintMarkedCards = 4,
    kQKPrintSomeCards = 5,
    kQKPrintAnchor = 6,
    kQKPrintLink = 7,
    kQKPrintBookmark = 8,
    kQKPrintUnicodeBookmark = 9,
    kQKPrintLinkToAnchor = 10,
    kQKPrintLinkToURL = 11,
};

// The command class of the print statement code; null for the others.
QKStatement *QKNewPrintCommand(uint32_t code);

class QKPrint : public QKStatement {
public:
    ~QKPrint() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t form = kQKPrintCard;
    QKChunk *target = nullptr;         // the card or stack; the card count of form 5
    QKExpression *first = nullptr;     // anchor name, bookmark title, or "from" point
    QKExpression *second = nullptr;    // link target, bookmark level, or "to" point
    QKExpression *third = nullptr;     // anchor point, link rectangle, bookmark position, "into" rectangle
    QKExpression *initially = nullptr; // the bookmark's initial-state expression
    uint8_t closed = 0;                // "initially closed"

private:
    int parseAnchor(QKScriptTokenizer &tokenizer);
    int parseLink(QKScriptTokenizer &tokenizer);
    int parseBookmark(QKScriptTokenizer &tokenizer);
    int parseCards(QKScriptTokenizer &tokenizer);
    void execAnchor(QKExecutionContext &context);
    void execLink(QKExecutionContext &context);
    void execBookmark(QKExecutionContext &context);
    void execCards(QKExecutionContext &context);
    void execCard(QKExecutionContext &context);
    void execStackCards(QKExecutionContext &context, QKStack *stack, bool marked);
};
