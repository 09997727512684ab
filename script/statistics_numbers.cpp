// The numbers of the statistics functions' arguments.
#include "script/function_templates.h"

#include "script/execution_context.h"
#include "script/parameter.h"
#include "util/name_services.h"

namespace {

struct QKNumberList {
    double *numbers = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

bool QKNumberListAdd(QKNumberList &x_list, double number) {
    if (x_list.count == x_list.capacity) {
        // Capacity runs 8, 16, 32 and so on. Doubling 0x80000000 wraps to 0, which the comparison
        // below catches as smaller than the old capacity.
        uint32_t capacity = x_list.capacity == 0 ? 8 : x_list.capacity * 2;
        void *block = nullptr;
        if (capacity < x_list.capacity || !QKMemoryNewArray(capacity, sizeof(double), block))
            return false;
        // The old block is given up only after the copy, so a failed allocation leaves the list as
        // it was, still to be freed by the collector.
        for (uint32_t i = 0; i < x_list.count; i++)
            static_cast<double *>(block)[i] = x_list.numbers[i];
        QKMemoryDeleteArray(x_list.numbers);
        x_list.numbers = static_cast<double *>(block);
        x_list.capacity = capacity;
    }
    x_list.numbers[x_list.count++] = number;
    return true;
}

// A value that must be a number; an empty item of a list counts as 0.
bool QKNumberListAddValue(QKExecutionContext &ctx, QKNumberList &x_list, QKValueRef value, bool empty_is_zero) {
    double number = 0.0;
    if (!(empty_is_zero && QKValueIsEmpty(value)) && !ctx.convertToReal(value, number))
        return false;
    return QKNumberListAdd(x_list, number);
}

bool QKNumberListAddItems(QKExecutionContext &ctx, QKNumberList &x_list, QKArrayRef items) {
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef item;
    while (QKArrayIterate(items, position, key, item))
        if (!QKNumberListAddValue(ctx, x_list, item, true))
            return false;
    return true;
}

// Spreads a lone argument into numbers: an array gives its elements, other values are split as
// text at the commas, so "4,5,6" adds three numbers. An empty array element gets no special
// treatment, whereas an empty item of the text counts as 0.
bool QKNumberListAddSingle(QKExecutionContext &ctx, QKNumberList &x_list, QKValueRef value) {
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray) {
        QKArrayRef array = reinterpret_cast<QKArrayRef>(value);
        uint32_t position = 0;
        QKNameRef key;
        QKValueRef element;
        while (QKArrayIterate(array, position, key, element))
            if (!QKNumberListAddValue(ctx, x_list, element, false))
                return false;
        return true;
    }
    QKStringRef text = nullptr;
    if (!ctx.convertToString(value, text))
        return false;
    bool ok = true;
    // Empty text adds no number and still succeeds, so the caller can get a count of 0.
    if (!QKStringIsEmpty(text)) {
        QKArrayRef items = nullptr;
        ok = QKStringSplit(text, kQKCommaString, nullptr, kQKStringOptionExact, items) &&
             QKNumberListAddItems(ctx, x_list, items);
        QKValueRelease(items);
    }
    QKValueRelease(text);
    return ok;
}

} // namespace

bool QKStatisticsFunctionCollectNumbers(QKParameter *params, QKExecutionContext &ctx, double *&r_numbers,
                                        uint32_t &r_count) {
    r_numbers = nullptr;
    r_count = 0;
    QKNumberList list;
    bool ok = true;
    // Only a lone argument may be a list. With two or more, each must convert to one number by
    // itself: "1,2" alone gives two numbers, but beside another argument it is converted whole.
    bool single = params != nullptr && params->next == nullptr;
    for (QKParameter *param = params; ok && param != nullptr; param = param->next) {
        // The argument's own value, with no error of its own: 220 says what failed.
        QKValueRef value = nullptr;
        if (param->expression != nullptr) {
            param->expression->evalAsKind(ctx, kQKExecValueKindValue, &value);
            ok = !QKExecutionStatusIsFailure(ctx.status);
        } else {
            ok = param->copyValue(ctx, value);
        }
        // evalAsKind hands nothing out when the evaluation fails, so the value is released only on
        // this path, whether or not its numbers could be added.
        if (ok) {
            ok = single ? QKNumberListAddSingle(ctx, list, value) : QKNumberListAddValue(ctx, list, value, false);
            QKValueRelease(value);
        }
    }
    if (!ok) {
        // Numbers gathered before the failure are dropped, and the caller keeps the null pointer
        // and zero count set at the start.
        QKMemoryDeleteArray(list.numbers);
        ctx.legacyThrow(kQKExecErrorStatisticsArgument);
        return false;
    }
    // Ownership of the block passes to the caller. It can hold more room than r_count says, and it
    // is null when no number was added.
    r_numbers = list.numbers;
    r_count = list.count;
    return true;
}
