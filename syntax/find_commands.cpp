#include "syntax/find_commands.h"

#include "exec/datetime.h"
#include "exec/interface_find.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "script/debugger.h"
#include "script/error_list.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "stacks/stack.h"
#include "syntax/chunk.h"

QKStatement *QKNewFindCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeSort: return new QKSort;
    case kQKStatementCodeConvert: return new QKConvert;
    case kQKStatementCodeFind: return new QKFind;
    case kQKStatementCodeMark: return new QKMark(true);
    case kQKStatementCodeUnmark: return new QKMark(false);
    default: return nullptr;
    }
}

namespace {

// The next token when it is a word of the table (taken); null otherwise, with the token
// left (also at the end of the line). A quoted literal is never a word.
const QKKeywordEntry *ReadTableWord(QKScriptTokenizer &tokenizer, uint32_t table) {
    return QKCommandReadWord(tokenizer, table);
}

// Whether another token follows on the line (left unread).
bool TokenFollows(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return false;
    tokenizer.backup();
    return true;
}

int ParseChunk(QKScriptTokenizer &tokenizer, bool destination, uint16_t error, QKChunk *&r_chunk) {
    r_chunk = new QKChunk(destination);
    if (r_chunk->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, error);
    return 1;
}

// A value of the context's text into the container (into); false with the status at error.
bool PutText(QKExecutionContext &ctx, QKChunk *container, QKStringRef text) {
    QKExecValue value = kQKExecValueNone;
    QKExecValueSetValue(value, text);
    // The store takes the value only where it keeps it as it is; what it copied is ours.
    bool ok = container->putExecValue(ctx, kQKPrepositionInto, value);
    QKExecValueClear(value);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------
// sort

QKSort::~QKSort() {
    delete container;
    delete key;
}

int QKSort::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    for (;;) {
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken)
            break;
        tokenizer.backup();
        const QKKeywordEntry *entry = ReadTableWord(tokenizer, kQKKeywordTableSortOptions);
        if (entry == nullptr) {
            if (container != nullptr)
                return 1;
            if (ParseChunk(tokenizer, true, kQKParseErrorSortContainer, container) == 0)
                return 0;
            continue;
        }
        switch (entry->which) {
        case 1: // "in", "of"
            delete container;
            container = nullptr;
            if (ParseChunk(tokenizer, true, kQKParseErrorSortContainer, container) == 0)
                return 0;
            break;
        case 2: // "by": the key ends the command
            if (chunkType == kQKSortChunkNone && container == nullptr)
                chunkType = kQKSortChunkCards;
            return QKCommandParseOperand(tokenizer, false, kQKParseErrorSortKey, key);
        case 3: chunkType = kQKSortChunkLines; break;
        case 4: chunkType = kQKSortChunkItems; break;
        case 5: chunkType = kQKSortChunkMarkedCards; break;
        case 6:
            if (chunkType != kQKSortChunkMarkedCards)
                chunkType = kQKSortChunkCards;
            break;
        case 12:
        case 13: direction = entry->which; break;
        default: form = entry->which; break; // 7 to 11
        }
    }
    if (container == nullptr && chunkType == kQKSortChunkNone)
        return QKCommandFail(tokenizer, kQKParseErrorSortNothing);
    return 1;
}

void QKSort::exec(QKExecutionContext &ctx) {
    QKObject *target = nullptr;
    uint32_t part = 0;
    QKValueHolder<QKStringRef> text;
    if (container != nullptr) {
        // A missing object is no error here: the container is then read as text.
        QKObjectPart found = {nullptr, 0};
        uint32_t status = ctx.status;
        QKerrorsuppression++;
        bool named = container->resolveObject(ctx, true, found) && found.object != nullptr;
        QKerrorsuppression--;
        ctx.status = status;
        if (named && found.object->getType() != kQKObjectTypeButton) {
            target = found.object;
            part = found.part;
        } else if (!ctx.evalExprAsString(container, kQKExecErrorSortText, text.value)) {
            return;
        }
    }
    if (target != nullptr && target->getType() > kQKObjectTypeGroup && chunkType <= kQKObjectTypeGroup)
        chunkType = kQKSortChunkLines;
    if (container == nullptr) {
        // Without a container only the default stack can be sorted; without one there is
        // nothing to put the sorted text into.
        target = QKdefaultstack;
        if (target == nullptr) {
            ctx.legacyThrow(kQKExecErrorSortTarget);
            return;
        }
    }

    if (chunkType == kQKSortChunkCards || chunkType == kQKSortChunkMarkedCards) {
        if (target == nullptr || target->getType() != kQKObjectTypeStack) {
            ctx.legacyThrow(kQKExecErrorSortTarget);
            return;
        }
        QKInterfaceExecSortCardsOfStack(ctx, static_cast<QKStack *>(target), direction, form, key,
                                        chunkType == kQKSortChunkMarkedCards);
        return;
    }
    if (target != nullptr) {
        if (target->getType() != kQKObjectTypeField || container == nullptr || container->hasTextPart()) {
            ctx.legacyThrow(kQKExecErrorSortTarget);
            return;
        }
        QKInterfaceExecSortField(ctx, target, part, chunkType, direction, form, key);
        return;
    }
    if (text.value == nullptr)
        text.value = QKValueRetain(kQKEmptyString);
    QKInterfaceExecSortContainer(ctx, text.value, chunkType, direction, form, key);
    if (!QKExecutionStatusIsFailure(ctx.status))
        PutText(ctx, container, text.value);
}

// ---------------------------------------------------------------------------------------
// convert

QKConvert::~QKConvert() {
    delete container;
    delete value;
}

// The date-format table's which codes: modifiers 1-4, "date" 11 and "time" 7, "seconds" 5
// and "dateitems" 6 (whole formats), "english" 1000 and "system" 2000 (offsets).
int QKConvertParseFormat(QKScriptTokenizer &tokenizer, uint32_t &r_first, uint32_t &r_second) {
    r_first = r_second = 0;
    uint32_t offset = 0;
    bool need = true;
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorConvertNoFormat);
    for (;;) {
        const QKKeywordEntry *entry = nullptr;
        if (tokenizer.lookup(kQKKeywordTableDateFormats, entry) != kQKParseFound) {
            if (need)
                return QKCommandFail(tokenizer, kQKParseErrorConvertFormat);
            tokenizer.backup();
            return 1;
        }
        uint32_t which = entry->which;
        if (which >= 1 && which <= 4) {
            (r_first == 0 ? r_first : r_second) = which;
        } else if (which == 11 || which == 7) {
            if (r_first == 0)
                r_first = which + offset + 1;
            else if (r_first <= 4)
                r_first = r_first + which + offset;
            else if (r_second == 0)
                r_second = which + offset + 1;
            else
                r_second = r_second + which + offset;
            need = false;
        } else if (which == 1000 || which == 2000) {
            offset = which;
        } else {
            r_first = which;
            return 1;
        }
        if (tokenizer.next(kind) != kQKParseToken) {
            if (need)
                return QKCommandFail(tokenizer, kQKParseErrorConvertNoFormat);
            return 1;
        }
        if (kind == kQKTokenKindWord && tokenizer.tokenIs("and")) {
            if (need)
                return QKCommandFail(tokenizer, kQKParseErrorConvertAnd);
            need = true;
            if (tokenizer.next(kind) != kQKParseToken)
                return QKCommandFail(tokenizer, kQKParseErrorConvertNoFormat);
        } else if (!need) {
            tokenizer.backup();
            return 1;
        }
    }
}

int QKConvert::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    {
        QKParseAttempt attempt(tokenizer);
        container = new QKChunk(true);
        if (container->parse(tokenizer, false) != 0) {
            attempt.finish(true);
        } else {
            delete container;
            container = nullptr;
            attempt.finish(false);
        }
    }
    if (container == nullptr && QKCommandParseOperand(tokenizer, false, kQKParseErrorConvertValue, value) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFrom) &&
        QKConvertParseFormat(tokenizer, sourceForm, sourceSecond) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo))
        return QKCommandFail(tokenizer, kQKParseErrorConvertTo);
    return QKConvertParseFormat(tokenizer, targetForm, targetSecond);
}

void QKConvert::exec(QKExecutionContext &ctx) {
    QKValueHolder<QKStringRef> text;
    QKExpression *source = container != nullptr ? static_cast<QKExpression *>(container) : value;
    if (!ctx.evalExprAsString(source, kQKExecErrorConvertValue, text.value))
        return;
    if (container == nullptr) {
        QKDateTimeExecConvertIntoIt(ctx, text.value, sourceForm, sourceSecond, targetForm, targetSecond);
        return;
    }
    QKValueHolder<QKStringRef> converted;
    QKDateTimeExecConvert(ctx, text.value, sourceForm, sourceSecond, targetForm, targetSecond, converted.value);
    if (converted.value == nullptr)
        converted.value = QKValueRetain(text.value);
    if (!PutText(ctx, container, converted.value) || QKExecutionStatusIsFailure(ctx.status))
        ctx.legacyThrow(kQKExecErrorConvertStore, converted.value);
}

// ---------------------------------------------------------------------------------------
// find

QKFind::~QKFind() {
    delete text;
    delete field;
}

int QKFind::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (!TokenFollows(tokenizer))
        return QKCommandFail(tokenizer, kQKParseErrorFindNothing);
    if (const QKKeywordEntry *entry = ReadTableWord(tokenizer, kQKKeywordTableFindForms))
        form = entry->which;
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorFindText, text) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn))
        return ParseChunk(tokenizer, false, kQKParseErrorFindField, field);
    return 1;
}

void QKFind::exec(QKExecutionContext &ctx) {
    QKValueHolder<QKStringRef> string;
    if (!ctx.evalExprAsString(text, kQKExecErrorFindText, string.value))
        return;
    QKInterfaceExecFind(ctx, form, string.value, field);
    ctx.status = kQKExecutionStatusNormal;
}

// ---------------------------------------------------------------------------------------
// mark and unmark

QKMark::~QKMark() {
    delete condition;
    delete findText;
    delete field;
    delete card;
}

// The mark table's which codes: "all" 1, "by" 2, "cards"/"cds" 3, "finding" 4, "where" 5.
int QKMark::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (!TokenFollows(tokenizer))
        return QKCommandFail(tokenizer, kQKParseErrorMarkNothing);
    const QKKeywordEntry *entry = ReadTableWord(tokenizer, kQKKeywordTableMarkOptions);
    if (entry == nullptr)
        return ParseChunk(tokenizer, false, kQKParseErrorMarkCard, card);
    if (entry->which == 1) {
        const QKKeywordEntry *cards = ReadTableWord(tokenizer, kQKKeywordTableMarkOptions);
        if (cards == nullptr || cards->which != 3)
            return QKCommandFail(tokenizer, kQKParseErrorMarkNothing);
        return 1;
    }
    if (entry->which != 3)
        return QKCommandFail(tokenizer, kQKParseErrorMarkNothing);
    if (!TokenFollows(tokenizer))
        return QKCommandFail(tokenizer, kQKParseErrorMarkCardsEnd);
    const QKKeywordEntry *how = ReadTableWord(tokenizer, kQKKeywordTableMarkOptions);
    if (how != nullptr && how->which == 5)
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorMarkCondition, condition);
    if (how == nullptr || how->which != 2)
        return QKCommandFail(tokenizer, kQKParseErrorMarkCardsWord);
    const QKKeywordEntry *finding = ReadTableWord(tokenizer, kQKKeywordTableMarkOptions);
    if (finding == nullptr || finding->which != 4)
        return QKCommandFail(tokenizer, kQKParseErrorMarkFinding);
    if (!TokenFollows(tokenizer))
        return QKCommandFail(tokenizer, kQKParseErrorMarkFindingEnd);
    if (const QKKeywordEntry *form = ReadTableWord(tokenizer, kQKKeywordTableFindForms))
        findForm = form->which;
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorMarkText, findText) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn))
        return ParseChunk(tokenizer, false, kQKParseErrorMarkField, field);
    return 1;
}

void QKMark::exec(QKExecutionContext &ctx) {
    if (card != nullptr) {
        QKObject *object = nullptr;
        uint32_t part = 0;
        if (!card->getObject(ctx, true, object, part) || object == nullptr || object->getType() != kQKObjectTypeCard) {
            ctx.legacyThrow(kQKExecErrorMarkNotCard);
            return;
        }
        if (mark != 0)
            QKInterfaceExecMarkCard(ctx, object, part);
        else
            QKInterfaceExecUnmarkCard(ctx, object, part);
        return;
    }
    if (findText != nullptr) {
        QKValueHolder<QKStringRef> text;
        if (!ctx.evalExprAsString(findText, kQKExecErrorMarkText, text.value))
            return;
        if (mark != 0)
            QKInterfaceExecMarkFind(ctx, findForm, text.value, field);
        else
            QKInterfaceExecUnmarkFind(ctx, findForm, text.value, field);
    } else if (condition != nullptr) {
        if (mark != 0)
            QKInterfaceExecMarkCardsConditional(ctx, condition);
        else
            QKInterfaceExecUnmarkCardsConditional(ctx, condition);
    } else if (mark != 0) {
        QKInterfaceExecMarkAllCards(ctx);
    } else {
        QKInterfaceExecUnmarkAllCards(ctx);
    }
    ctx.status = kQKExecutionStatusNormal;
}
