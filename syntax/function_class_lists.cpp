// binaryEncode and binaryDecode: a format, then the values to pack, or the data and the
// containers that receive what is unpacked.

#include "syntax/function_classes.h"

#include "exec/binary_codec.h"
#include "script/container.h"
#include "script/parameter.h"
#include "script/variable.h"

#include <new>

namespace {

// Turns a parsed parameter list into one packed data value, or unpacks data into containers and
// answers how many were stored. One class serves both directions: its decode flag picks the error
// codes and the branch in eval. The first parameter is the format; the rest are values to encode,
// or the data followed by the target containers. Decoding works through temporary slots, so
// unpacking finishes before any container is written.
constexpr uint16_t kQKParseErrorBinaryDecode = 28;
constexpr uint16_t kQKParseErrorBinaryEncode = 29;
constexpr uint16_t kQKExecErrorBinaryDecodeContainer = 45;
constexpr uint16_t kQKExecErrorBinaryDecodeData = 47;
constexpr uint16_t kQKExecErrorBinaryDecodeFormat = 48;
constexpr uint16_t kQKExecErrorBinaryEncodeValue = 50;
constexpr uint16_t kQKExecErrorBinaryEncodeFormat = 51;

void QKBinaryEncodeRun(QKExecutionContext &context, QKStringRef format, QKParameter *values, QKExecValue &r_value) {
    QKFunctionParams params;
    // The values belong to params, whose destructor releases them on this early return as well as
    // after encoding.
    if (!params.evaluate(context, values, kQKExecErrorBinaryEncodeValue))
        return;
    QKDataRef data = nullptr;
    if (QKBinaryEncode(context, format, params.values, params.count, data))
        QKFunctionGiveValue(context, data, r_value);
}

// Stores the decoded values into their containers: a slot the codec left empty is neither
// stored nor counted.
bool QKBinaryDecodeStore(QKExecutionContext &context, QKValueRef *slots, QKContainer *containers, uint32_t filled,
                         uint32_t &r_stored) {
    r_stored = 0;
    for (uint32_t i = 0; i < filled; i++) {
        // Slot i belongs to container i, so a gap is skipped without shifting later values: with
        // three filled slots and slot 1 empty, containers 0 and 2 are set and the count is 2.
        if (slots[i] == nullptr)
            continue;
        // A failed store stops the loop, and containers set before it keep their new values.
        if (!containers[i].set(context, slots[i], kQKVariableSetInto))
            return false;
        r_stored++;
    }
    return true;
}

void QKBinaryDecodeRun(QKExecutionContext &context, QKStringRef format, QKDataRef data, QKParameter *targets,
                       QKExecValue &r_value) {
    uint32_t slots_wanted = 0;
    for (QKParameter *p = targets; p != nullptr; p = p->next)
        slots_wanted++;
    QKContainer *containers = slots_wanted == 0 ? nullptr : new (std::nothrow) QKContainer[slots_wanted];
    // The trailing parentheses null the slots, which lets the cleanup below run over the full
    // array even when decoding never started.
    QKValueRef *slots = slots_wanted == 0 ? nullptr : new (std::nothrow) QKValueRef[slots_wanted]();
    uint32_t made = 0;
    if (slots_wanted != 0 && (containers == nullptr || slots == nullptr)) {
        context.status = kQKExecutionStatusError;
    } else if (QKFunctionEvalContainers(context, targets, kQKExecErrorBinaryDecodeContainer, containers, made)) {
        uint32_t filled = 0, stored = 0;
        if (!QKBinaryDecode(context, format, data, slots, made, filled) ||
            !QKBinaryDecodeStore(context, slots, containers, filled, stored))
            context.status = kQKExecutionStatusError;
        else
            QKExecValueSetDouble(r_value, double(stored));
    }
    // Cleanup is shared by success and failure. Containers are destroyed up to made, slots are
    // released up to slots_wanted, and slots itself can be null when its allocation failed.
    for (uint32_t i = 0; i < made; i++)
        QKContainer::destroy(containers[i]);
    for (uint32_t i = 0; slots != nullptr && i < slots_wanted; i++)
        QKValueRelease(slots[i]);
    delete[] slots;
    delete[] containers;
}

} // namespace

QKBinaryFunction::~QKBinaryFunction() {
    QKParameter::deleteList(params);
}

int QKBinaryFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    return QKFunctionParseList(*this, tokenizer, params, 1,
                               decode ? kQKParseErrorBinaryDecode : kQKParseErrorBinaryEncode);
}

void QKBinaryFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // params is read without a null check, so a successful parse that yielded at least one
    // parameter must come first.
    QKStringRef format = nullptr;
    if (!context.evalExprAsString(params->expression,
                                  decode ? kQKExecErrorBinaryDecodeFormat : kQKExecErrorBinaryEncodeFormat, format))
        return;
    if (!decode) {
        QKBinaryEncodeRun(context, format, params->next, r_value);
    } else {
        QKDataRef data = nullptr;
        QKParameter *source = params->next;
        // A missing data parameter raises the same error code as data that cannot be evaluated.
        if (source == nullptr)
            context.legacyThrow(kQKExecErrorBinaryDecodeData);
        else if (context.evalExprAsData(source->expression, kQKExecErrorBinaryDecodeData, data))
            QKBinaryDecodeRun(context, format, data, source->next, r_value);
        QKValueRelease(data);
    }
    QKValueRelease(format);
}
