// The Interface module's find and sort operations (see interface_find.h).
#include "exec/interface_find.h"

#include "exec/sorting.h"
#include "runtime/globals.h"
#include "stacks/stack.h"
#include "stacks/stack_find.h"
#include "script/error_list.h"
#include "text/field/field.h"

#include <vector>

void QKInterfaceExecFind(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field) {
    if (QKStringIsEmpty(text)) {
        // An empty search still takes away the earlier found text, and does so before the default
        // stack is looked at.
        QKStackClearFoundText();
        ctx.setTheResultToCString("not found");
        return;
    }
    if (QKdefaultstack == nullptr) {
        ctx.setTheResultToCString("not found");
        return;
    }
    // From here on the result is left to the stack; the two exits above have to set it themselves.
    QKdefaultstack->find(ctx, mode, text, field);
}

void QKInterfaceExecSortCardsOfStack(QKExecutionContext &ctx, QKStack *stack, uint32_t direction, uint32_t format,
                                     QKExpression *key, bool marked) {
    if (stack == nullptr)
        stack = QKdefaultstack;
    // A missing stack and a failed sort end in the same error, and the order of the test keeps
    // sortCards from being called on null.
    if (stack == nullptr || !stack->sortCards(ctx, direction, format, key, marked))
        ctx.legacyThrow(kQKExecErrorSortFailed);
}

void QKInterfaceExecSortField(QKExecutionContext &ctx, QKObject *field, uint32_t part, uint32_t chunk_type,
                              uint32_t direction, uint32_t format, QKExpression *key) {
    // Checked before the cast below, which is valid for fields only.
    if (field == nullptr || field->getType() != kQKObjectTypeField) {
        ctx.legacyThrow(kQKExecErrorSortFailed);
        return;
    }
    // The field reports a text that went away under the keys itself.
    uint32_t errors = QKexecutionerrors != nullptr ? QKexecutionerrors->getCount() : 0;
    // The count taken before the sort tells whether the field has already reported. If it went
    // from 2 to 3, nothing is added; if it is still 2, or there is no error list to compare, 551
    // is thrown.
    if (!static_cast<QKField *>(field)->sortText(ctx, part, chunk_type, direction, format, key) &&
        (QKexecutionerrors == nullptr || QKexecutionerrors->getCount() == errors))
        ctx.legacyThrow(kQKExecErrorSortFailed);
}

namespace {

void ReleasePieces(QKStringRef *pieces, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        QKValueRelease(pieces[i]);
    QKMemoryDeallocate(pieces);
}

// The pieces joined by the delimiter, with it once more at the end when asked.
bool Join(QKValueRef const *pieces, uint32_t count, QKStringRef delimiter, bool trailing, QKStringRef &r_text) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; i++) {
        // The delimiter goes before each piece but the first, so a, b and c give "a,b,c" with none
        // at either end.
        if (i != 0)
            ok = QKStringAppend(text, delimiter);
        ok = ok && QKStringAppend(text, static_cast<QKStringRef>(pieces[i]));
    }
    if (ok && trailing)
        ok = QKStringAppend(text, delimiter);
    if (ok && QKStringCopyAndRelease(text, r_text))
        return true;
    // Released here only when the building failed; once QKStringCopyAndRelease has been called,
    // the mutable string is no longer this function's.
    if (!ok)
        QKValueRelease(text);
    return false;
}

} // namespace

void QKInterfaceExecSortContainer(QKExecutionContext &ctx, QKStringRef &x_text, uint32_t chunk_type,
                                  uint32_t direction, uint32_t format, QKExpression *key) {
    // An empty text counts as sorted already, even when the delimiter is empty.
    if (QKStringIsEmpty(x_text))
        return;
    bool items = chunk_type == 62;
    QKStringRef delimiter = items ? ctx.itemDelimiter : ctx.lineDelimiter;
    QKStringRef *pieces = nullptr;
    uint32_t count = 0;
    if (QKStringIsEmpty(delimiter) || !QKStringsSplitByString(x_text, delimiter, pieces, count)) {
        ctx.legacyThrow(kQKExecErrorSortFailed);
        return;
    }
    // A text that ends with its line delimiter keeps that end out of the sort.
    bool trailing = !items && count > 1 && QKStringIsEmpty(pieces[count - 1]);
    // With ";" as the line delimiter, "b;a;" splits into "b", "a" and an empty piece. Two pieces
    // are sorted and Join puts the end back, giving "a;b;"; otherwise the empty piece would be
    // sorted among the lines.
    uint32_t sorting = trailing ? count - 1 : count;
    QKValueRef *sorted = nullptr;
    uint32_t sorted_count = 0;
    QKStringRef result = nullptr;
    // The sort takes an array of QKValueRef, so the pointers are copied into one. No references
    // are added; pieces stays the owner.
    std::vector<QKValueRef> elements(pieces, pieces + sorting);
    bool ok = QKStringsSortList(ctx, direction, format, elements.data(), sorting, key, sorted, sorted_count) &&
              Join(sorted, sorted_count, delimiter, trailing, result);
    // The sorted array only borrows its strings, so just its memory is freed. The pieces must live
    // until Join has read them.
    QKMemoryDeallocate(sorted);
    ReleasePieces(pieces, count);
    if (!ok) {
        ctx.legacyThrow(kQKExecErrorSortFailed);
        return;
    }
    // Replaced only after success, so a failed sort leaves the caller's text and its reference as
    // they were.
    QKValueRelease(x_text);
    x_text = result;
}
