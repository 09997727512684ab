// The print command's grammar and forms. The card forms begin with an optional word of the
// show vocabulary ("all cards", "marked cards", "break", "page break", "card"); "card" is
// given back and tried as the start of a card reference, quietly, so that "print card"
// alone prints the current card while "print card 3" names one.
#include "syntax/print_command.h"

#include "exec/printing.h"
#include "objects/object.h"
#include "script/command_pattern.h"
#include "script/execution_context.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "syntax/chunk.h"

QKStatement *QKNewPrintCommand(uint32_t code) {
    return code == kQKStatementCodePrint ? new QKPrint : nullptr;
}

namespace {

// Show-vocabulary codes the card forms read.
enum : uint32_t { kShowAll = 1, kShowBreak = 4, kShowCard = 5, kShowMarked = 7 };

bool Skip(QKScriptTokenizer &tokenizer, std::initializer_list<const char *> words) {
    return QKCommandSkipText(tokenizer, words);
}

bool SkipWith(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7);
}

int Operand(QKScriptTokenizer &tokenizer, uint16_t error, QKExpression *&r_node) {
    return QKCommandParseOperand(tokenizer, false, error, r_node);
}

// The object a chunk names; null, with error 412 added, when it names none.
QKObject *Resolve(QKExecutionContext &context, QKChunk *chunk) {
    QKObject *object = nullptr;
    uint32_t part = 0;
    if (!chunk->getObject(context, true, object, part) || object == nullptr) {
        context.legacyThrow(kQKExecErrorPrintNoObject);
        return nullptr;
    }
    return object;
}

// The "from" and "to" points.
bool EvalCorners(QKExecutionContext &context, QKExpression *from, QKExpression *to, QKPoint &r_from, QKPoint &r_to) {
    return context.evalExprAsPoint(from, kQKExecErrorPrintPoint, r_from) &&
           context.evalExprAsPoint(to, kQKExecErrorPrintPoint, r_to);
}

} // namespace

QKPrint::~QKPrint() {
    delete target;
    delete first;
    delete second;
    delete third;
    delete initially;
}

int QKPrint::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (Skip(tokenizer, {"anchor"}))
        return parseAnchor(tokenizer);
    if (Skip(tokenizer, {"link"}))
        return parseLink(tokenizer);
    bool unicode = Skip(tokenizer, {"unicode"});
    if (Skip(tokenizer, {"bookmark"})) {
        form = unicode ? kQKPrintUnicodeBookmark : kQKPrintBookmark;
        return parseBookmark(tokenizer);
    }
    if (unicode)
        return QKCommandFail(tokenizer, kQKParseErrorPrintUnicode);
    return parseCards(tokenizer);
}

int QKPrint::parseAnchor(QKScriptTokenizer &tokenizer) {
    form = kQKPrintAnchor;
    if (Operand(tokenizer, kQKParseErrorPrintAnchorName, first) == 0)
        return 0;
    if (!Skip(tokenizer, {"at"}))
        return QKCommandFail(tokenizer, kQKParseErrorPrintAnchorAt);
    return Operand(tokenizer, kQKParseErrorPrintAnchorPoint, third);
}

int QKPrint::parseLink(QKScriptTokenizer &tokenizer) {
    form = kQKPrintLink;
    if (!Skip(tokenizer, {"to"}))
        return QKCommandFail(tokenizer, kQKParseErrorPrintLinkTo);
    if (Skip(tokenizer, {"anchor"}))
        form = kQKPrintLinkToAnchor;
    else if (Skip(tokenizer, {"url"}))
        form = kQKPrintLinkToURL;
    if (Operand(tokenizer, kQKParseErrorPrintLinkTarget, second) == 0)
        return 0;
    if (!SkipWith(tokenizer) || !Skip(tokenizer, {"rect", "rectangle"}))
        return QKCommandFail(tokenizer, kQKParseErrorPrintLinkWithRect);
    return Operand(tokenizer, kQKParseErrorPrintLinkRect, third);
}

int QKPrint::parseBookmark(QKScriptTokenizer &tokenizer) {
    if (Operand(tokenizer, kQKParseErrorPrintBookmarkTitle, first) == 0)
        return 0;
    if (SkipWith(tokenizer)) {
        if (!Skip(tokenizer, {"level"}))
            return QKCommandFail(tokenizer, kQKParseErrorPrintBookmarkWithLevel);
        if (Operand(tokenizer, kQKParseErrorPrintBookmarkLevel, second) == 0)
            return 0;
    }
    if (Skip(tokenizer, {"at"}) && Operand(tokenizer, kQKParseErrorPrintBookmarkAt, third) == 0)
        return 0;
    if (Skip(tokenizer, {"initially"})) {
        if (Skip(tokenizer, {"open"}))
            closed = 0;
        else if (Skip(tokenizer, {"closed"}))
            closed = 1;
        else if (Operand(tokenizer, kQKParseErrorPrintBookmarkInitially, initially) == 0)
            return 0;
    }
    return 1;
}

int QKPrint::parseCards(QKScriptTokenizer &tokenizer) {
    bool trial_failed = false;
    int32_t kind;
    if (tokenizer.next(kind) == kQKParseToken) {
        const QKKeywordEntry *entry = nullptr;
        if (kind == kQKTokenKindWord && tokenizer.lookup(kQKKeywordTableShowTargets, entry) == kQKParseFound) {
            switch (entry->which) {
            case kShowAll:
            case kShowMarked:
                if (!Skip(tokenizer, {"cards", "cds"}))
                    return QKCommandFail(tokenizer, kQKParseErrorPrintCard);
                form = entry->which == kShowAll ? kQKPrintAllCards : kQKPrintMarkedCards;
                break;
            case kShowBreak:
                form = kQKPrintBreak;
                QKCommandReadWord(tokenizer, kQKKeywordTableShowTargets);
                return 1;
            case kShowCard: {
                tokenizer.backup();
                QKParseAttempt attempt(tokenizer);
                target = new QKChunk(false);
                if (!attempt.finish(target->parse(tokenizer, false) != 0)) {
                    delete target;
                    target = nullptr;
                    trial_failed = true;
                    // Past the word "card" again: the default card is meant.
                    QKCommandReadWord(tokenizer, kQKKeywordTableShowTargets);
                }
                break;
            }
            default: break;
            }
        } else {
            tokenizer.backup();
        }
    }
    if (form == kQKPrintCard && target == nullptr && !trial_failed) {
        target = new QKChunk(false);
        if (target->parse(tokenizer, false) == 0)
            return QKCommandFail(tokenizer, kQKParseErrorPrintCard);
    }
    if ((form == kQKPrintAllCards || form == kQKPrintMarkedCards) && Skip(tokenizer, {"of"})) {
        target = new QKChunk(false);
        if (target->parse(tokenizer, false) == 0)
            return QKCommandFail(tokenizer, kQKParseErrorPrintCard);
    }
    if (form == kQKPrintCard && target != nullptr && Skip(tokenizer, {"cards", "cds"}))
        form = kQKPrintSomeCards;
    if (Skip(tokenizer, {"from"})) {
        if (Operand(tokenizer, kQKParseErrorPrintFrom, first) == 0)
            return 0;
        if (!Skip(tokenizer, {"to"}))
            return QKCommandFail(tokenizer, kQKParseErrorPrintTo);
        if (Operand(tokenizer, kQKParseErrorPrintToPoint, second) == 0)
            return 0;
    }
    if (Skip(tokenizer, {"into"})) {
        Skip(tokenizer, {"rect", "rectangle"});
        if (Operand(tokenizer, kQKParseErrorPrintInto, third) == 0)
            return 0;
    }
    return 1;
}

void QKPrint::exec(QKExecutionContext &context) {
    switch (form) {
    case kQKPrintAnchor: execAnchor(context); break;
    case kQKPrintLink:
    case kQKPrintLinkToAnchor:
    case kQKPrintLinkToURL: execLink(context); break;
    case kQKPrintBookmark:
    case kQKPrintUnicodeBookmark: execBookmark(context); break;
    case kQKPrintBreak: QKPrintingExecPrintBreak(context); break;
    case kQKPrintCard: execCard(context); break;
    default: execCards(context); break;
    }
}

void QKPrint::execAnchor(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> name;
    QKPoint at;
    if (!context.evalExprAsString(first, kQKExecErrorPrintAnchorName, name.value) ||
        !context.evalExprAsPoint(third, kQKExecErrorPrintAnchorPoint, at))
        return;
    QKPrintingExecPrintAnchor(context, name.value, at);
}

void QKPrint::execLink(QKExecutionContext &context) {
    int32_t type = form == kQKPrintLinkToAnchor ? 1 : form == kQKPrintLinkToURL ? 2 : 0;
    QKValueHolder<QKStringRef> link;
    QKRectangle area;
    if (!context.evalExprAsString(second, kQKExecErrorPrintLinkTarget, link.value) ||
        !context.evalExprAsRectangle(third, kQKExecErrorPrintLinkRect, area))
        return;
    QKPrintingExecPrintLink(context, type, link.value, area);
}

void QKPrint::execBookmark(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> title;
    QKValueHolder<QKDataRef> bytes;
    bool ok = form == kQKPrintUnicodeBookmark
                  ? context.evalExprAsData(first, kQKExecErrorPrintBookmarkTitle, bytes.value)
                  : context.evalExprAsString(first, kQKExecErrorPrintBookmarkTitle, title.value);
    uint32_t level = 0;
    QKPoint origin = {0, 0}, storage = {0, 0};
    QKPoint *at = &storage;
    if (!ok || !context.evalOptionalExprAsUnsignedIntegerWithDefault(second, 0, kQKExecErrorPrintBookmarkLevel, level) ||
        !context.evalOptionalExprAsPointWithDefault(third, &origin, kQKExecErrorPrintBookmarkPosition, at))
        return;
    bool is_closed = closed != 0;
    if (initially != nullptr) {
        QKValueHolder<QKStringRef> state;
        if (!context.evalExprAsString(initially, kQKExecErrorPrintBookmarkState, state.value))
            return;
        if (QKStringIsEqualToCString(state.value, "closed", kQKStringOptionExact)) {
            is_closed = true;
        } else if (QKStringIsEqualToCString(state.value, "open", kQKStringOptionExact)) {
            is_closed = false;
        } else {
            context.legacyThrow(kQKExecErrorPrintBookmarkState);
            return;
        }
    }
    if (form == kQKPrintUnicodeBookmark)
        QKPrintingExecPrintUnicodeBookmark(context, bytes.value, *at, level, is_closed);
    else
        QKPrintingExecPrintNativeBookmark(context, title.value, *at, level, is_closed);
}

// Forms 1, 4 and 5.
void QKPrint::execCards(QKExecutionContext &context) {
    QKPoint from, to;
    if (form == kQKPrintSomeCards) {
        int32_t count = 0;
        if (!context.evalNumericExprAsInteger(target, kQKExecErrorPrintCount, count))
            return;
        if (first == nullptr)
            QKPrintingExecPrintSomeCards(context, count);
        else if (EvalCorners(context, first, second, from, to))
            QKPrintingExecPrintRectOfSomeCards(context, count, from, to);
        return;
    }
    QKStack *stack = nullptr;
    if (target != nullptr) {
        QKObject *object = Resolve(context, target);
        if (object == nullptr)
            return;
        if (object->getType() != kQKObjectTypeStack) {
            context.legacyThrow(kQKExecErrorPrintNoObject);
            return;
        }
        stack = static_cast<QKStack *>(object);
    }
    execStackCards(context, stack, form == kQKPrintMarkedCards);
}

void QKPrint::execStackCards(QKExecutionContext &context, QKStack *stack, bool marked) {
    QKPoint from, to;
    if (first == nullptr)
        QKPrintingExecPrintAllCards(context, stack, marked);
    else if (EvalCorners(context, first, second, from, to))
        QKPrintingExecPrintRectOfAllCards(context, stack, marked, from, to);
}

// Form 3: a card, or a stack's cards.
void QKPrint::execCard(QKExecutionContext &context) {
    QKCard *card = nullptr;
    if (target != nullptr) {
        QKObject *object = Resolve(context, target);
        if (object == nullptr)
            return;
        if (object->getType() == kQKObjectTypeStack) {
            execStackCards(context, static_cast<QKStack *>(object), false);
            return;
        }
        if (object->getType() != kQKObjectTypeCard) {
            context.legacyThrow(kQKExecErrorPrintNotACard);
            return;
        }
        card = static_cast<QKCard *>(object);
    }
    QKPoint from = {0, 0}, to = {0, 0};
    if (first != nullptr && !EvalCorners(context, first, second, from, to))
        return;
    if (third != nullptr) {
        QKRectangle into;
        if (!context.evalExprAsRectangle(third, kQKExecErrorPrintInto, into))
            return;
        if (first != nullptr)
            QKPrintingExecPrintRectOfCardIntoRect(context, card, from, to, into);
        else
            QKPrintingExecPrintCardIntoRect(context, card, into);
        return;
    }
    if (first != nullptr)
        QKPrintingExecPrintRectOfCard(context, card, from, to);
    else
        QKPrintingExecPrintCard(context, card);
}
