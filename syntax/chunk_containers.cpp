// The containers a chunk names when it has no source expression or variable: the owner
// form's text (the owner's name), a url's contents, and an object's text (the Interface
// module's container text); and storing into urls and objects. A url chunk whose text levels are set is read, changed in memory and
// written back whole, so a failed read or mark writes nothing.

#include "syntax/chunk.h"

#include "exec/engine_execution.h"
#include "exec/interface_objects.h"
#include "exec/urls.h"
#include "objects/object.h"
#include "script/debugger.h"
#include "script/execution_context.h"
#include "script/literals.h"
#include "script/varref.h"
#include "syntax/chunk_levels.h"
#include "text/field/field.h"
#include "text/field/field_lines.h"

enum : uint16_t {
    kQKExecErrorChunkPutValue = 85,
    kQKExecErrorChunkPutObject = 97,
};

bool QKChunk::hasUrlOnly() const {
    return m_url != nullptr && m_stack == nullptr && m_background == nullptr && m_card == nullptr &&
           m_group == nullptr && m_control == nullptr;
}

static bool QKChunkObjectText(QKExecutionContext &context, QKObjectPart found, int32_t function,
                              QKValueRef &r_value);

// Whether evaluating the expression can change nothing: a literal, or a variable without
// keys or an initialiser still to run.
static bool QKChunkIsQuietExpression(QKExpression *expr) {
    if (expr == nullptr)
        return false;
    if (dynamic_cast<QKNumberLiteral *>(expr) != nullptr || dynamic_cast<QKLiteral *>(expr) != nullptr ||
        dynamic_cast<QKConstantLiteral *>(expr) != nullptr)
        return true;
    QKVarref *ref = dynamic_cast<QKVarref *>(expr);
    return ref != nullptr && ref->dimension_count == 0 && dynamic_cast<QKDeferredVarref *>(ref) == nullptr;
}

// The number of a quiet expression as a text level reads it, leaving no trace when it is
// none.
static bool QKChunkQuietInteger(QKExecutionContext &context, QKExpression *expr, int32_t &r_number) {
    uint32_t status = context.status;
    uint16_t line = context.line, column = context.column;
    bool numeric = context.numericEvaluation;
    context.numericEvaluation = true;
    QKExecValue value = kQKExecValueNone;
    expr->eval(context, value);
    context.numericEvaluation = numeric;
    bool ok = !QKExecutionStatusIsFailure(context.status) &&
              context.convertExecValue(value.kind, &value, kQKExecValueKindInteger, &r_number);
    if (!ok && !QKExecutionStatusIsFailure(context.status))
        QKExecValueClear(value);
    context.status = status;
    context.line = line;
    context.column = column;
    return ok;
}

// A field's lines are its paragraphs when lines end at line feeds: a line level of plain
// numbers (or a range of them) within the text is read from those paragraphs alone. The
// text of the lines and the offset of their first unit in the field's text; false when the
// chunk does not qualify, and then nothing was evaluated that could change anything.
static bool QKChunkFieldLines(QKExecutionContext &context, const QKChunkSpec *lines, QKObjectPart found,
                              QKStringRef &r_text, uint32_t &r_offset) {
    r_text = nullptr;
    if (lines == nullptr || found.object == nullptr || found.object->getType() != kQKObjectTypeField)
        return false;
    if (lines->mode != kQKChunkModeByExpression && lines->mode != kQKChunkModeRange)
        return false;
    QKStringRef delimiter = context.lineDelimiter;
    if (delimiter == nullptr || QKStringGetLength(delimiter) != 1 || QKStringGetCharAtIndex(delimiter, 0) != u'\n')
        return false;
    bool range = lines->mode == kQKChunkModeRange;
    if (!QKChunkIsQuietExpression(lines->start) || (range && !QKChunkIsQuietExpression(lines->end)))
        return false;
    int32_t first = 0, last = 0;
    if (!QKChunkQuietInteger(context, lines->start, first))
        return false;
    last = first;
    if (range && !QKChunkQuietInteger(context, lines->end, last))
        return false;
    if (first < 1 || last < first)
        return false;
    uint32_t offset = 0;
    if (!QKFieldCopyLines(*static_cast<QKField *>(found.object), found.part, uint32_t(first), uint32_t(last), r_text,
                          offset))
        return false;
    r_offset = offset;
    return true;
}

// The value the text levels apply to (one reference); false with an error added.
bool QKChunk::startValue(QKExecutionContext &context, QKValueRef &r_value) {
    r_value = nullptr;
    if (m_kind == kQKChunkKindOwner && !hasObjectLevel()) {
        QKObjectPart inner = {nullptr, 0};
        QKChunk *chunk = static_cast<QKChunk *>(m_source);
        if (chunk == nullptr || !chunk->resolveObject(context, true, inner)) {
            context.legacyThrow(kQKExecErrorObjectControl);
            return false;
        }
        QKExecValue owner = kQKExecValueNone;
        if (!inner.object->getProperty(context, inner.part, kQKPropertyOwner, nullptr, false, owner))
            return false;
        return QKExecValueToValue(context, owner.kind, &owner, r_value);
    }
    if (hasUrlOnly()) {
        QKStringRef url = nullptr;
        if (!context.evalExprAsString(m_url->start, kQKExecErrorChunkDestination, url))
            return false;
        QKNetworkEvalUrl(context, url, r_value);
        QKValueRelease(url);
        return !QKExecutionStatusIsFailure(context.status);
    }
    QKObjectPart found = {nullptr, 0};
    if (!resolveObject(context, true, found) || found.object == nullptr) {
        context.legacyThrow(kQKExecErrorChunkNoObject);
        return false;
    }
    int32_t function = m_kind == kQKChunkKindFunction && !QKChunkFunctionNamesObject(m_function) ? m_function : 0;
    return QKChunkObjectText(context, found, function, r_value);
}

// A function form (its code; 0 for none) that names text gives that text of its field; any
// other object its container text (94 when it holds none).
static bool QKChunkObjectText(QKExecutionContext &context, QKObjectPart found, int32_t function,
                              QKValueRef &r_value) {
    r_value = nullptr;
    QKTextChunkRange range = {nullptr, 0, 0, 0};
    if (function != 0)
        QKInterfaceMarkFunctionText(context, found, function, range);
    else
        QKInterfaceFetchContainerText(context, found, range);
    if (range.text == nullptr || QKExecutionStatusIsFailure(context.status)) {
        QKValueRelease(range.text);
        return false;
    }
    QKStringRef text = static_cast<QKStringRef>(range.text);
    if (range.start == 0 && range.end == QKStringGetLength(text)) {
        r_value = text;
        return true;
    }
    QKStringRef piece = nullptr;
    bool copied = QKStringCopySubstring(text, range.start, range.end - range.start, piece);
    QKValueRelease(text);
    if (!copied) {
        context.status = kQKExecutionStatusError;
        return false;
    }
    r_value = piece;
    return true;
}

// Whether the chunk may take its lines from a field's paragraphs: an object chunk or a put's
// destination (not a function, owner or url) with a line level and no byte level.
static bool QKChunkMayReadFieldLines(int32_t kind, QKChunkSpec *const *levels) {
    return (kind == kQKChunkKindObject || kind == kQKChunkKindDestination) && levels[0] != nullptr &&
           levels[kQKChunkTypeByte - kQKChunkTypeLine] == nullptr;
}

void QKChunk::evalContainerText(QKExecutionContext &context, QKExecValue &r_value) {
    QKValueRef value = nullptr;
    if (QKChunkMayReadFieldLines(m_kind, m_text) && !hasUrlOnly()) {
        QKObjectPart found = {nullptr, 0};
        if (!resolveObject(context, true, found) || found.object == nullptr) {
            context.legacyThrow(kQKExecErrorChunkNoObject);
            return;
        }
        QKStringRef lines = nullptr;
        uint32_t offset = 0;
        if (QKChunkFieldLines(context, m_text[0], found, lines, offset)) {
            QKTextChunkRange range = {lines, 0, QKStringGetLength(lines), 0};
            bool marked = QKChunkMarkLevels(m_text, 1, [&](const QKChunkSpec &spec, bool further) {
                return markLevel(context, spec, false, false, further, range);
            });
            if (marked && QKTextChunkCopyText(context, static_cast<QKStringRef>(range.text), range.start, range.end,
                                              r_value.stringref))
                r_value.kind = kQKExecValueKindString;
            QKValueRelease(range.text);
            return;
        }
        if (!QKChunkObjectText(context, found, 0, value))
            return;
    } else if (!startValue(context, value)) {
        return;
    }
    if (value == nullptr)
        value = QKValueRetain(kQKEmptyString);
    if (!hasTextPart()) {
        QKExecValueFromValue(r_value, value);
        return;
    }
    QKTextChunkRange range = {nullptr, 0, 0, 0};
    bool converted;
    if (!hasTextLevel()) {
        QKDataRef data = nullptr;
        converted = context.convertToData(value, data);
        range = {data, 0, data != nullptr ? QKDataGetByteCount(data) : 0, 0};
    } else {
        QKStringRef text = nullptr;
        converted = context.convertToString(value, text);
        range = {text, 0, text != nullptr ? QKStringGetLength(text) : 0, 0};
    }
    QKValueRelease(value);
    if (!converted) {
        QKValueRelease(range.text);
        context.status = kQKExecutionStatusError;
        return;
    }
    copyMarkedPart(context, range, r_value);
}

// The url's new text: the value put into, before or after the marked range of its old text.
static bool QKChunkSpliceText(QKExecutionContext &context, const QKTextChunkRange &range, uint32_t preposition,
                              QKValueRef value, QKValueRef &r_text) {
    r_text = nullptr;
    uint32_t at = preposition == kQKPutAfter ? range.end : range.start;
    uint32_t count = preposition == kQKPutInto ? range.end - range.start : 0;
    if (QKValueGetTypeCode(range.text) == kQKValueTypeCodeData) {
        QKDataRef data = nullptr, piece = nullptr;
        bool ok = context.convertToData(value, piece) &&
                  QKDataMutableCopy(static_cast<QKDataRef>(range.text), data) && QKDataReplace(data, at, count, piece);
        QKValueRelease(piece);
        if (!ok) {
            QKValueRelease(data);
            return false;
        }
        r_text = data;
        return true;
    }
    QKStringRef text = nullptr, piece = nullptr;
    bool ok = context.convertToString(value, piece) &&
              QKStringMutableCopy(static_cast<QKStringRef>(range.text), text) &&
              QKStringReplace(text, at, count, piece);
    QKValueRelease(piece);
    if (!ok) {
        QKValueRelease(text);
        return false;
    }
    r_text = text;
    return true;
}

bool QKChunk::putIntoUrl(QKExecutionContext &context, uint32_t preposition, QKExecValue &x_value) {
    QKValueRef value = nullptr;
    bool made = QKExecValueToValue(context, x_value.kind, &x_value, value);
    x_value = kQKExecValueNone;
    QKStringRef url = nullptr;
    if (!made || !context.evalExprAsString(m_url->start, kQKExecErrorChunkContainer, url)) {
        QKValueRelease(value);
        return false;
    }
    if (preposition == kQKPutInto && !hasTextPart()) {
        QKNetworkExecPutUrl(context, url, value);
    } else {
        // The url's contents, marked with missing lines and items forced in.
        QKValueRef old = nullptr;
        QKNetworkEvalUrl(context, url, old);
        QKTextChunkRange range = {nullptr, 0, 0, 0};
        QKValueRef text = nullptr;
        bool ok = !QKExecutionStatusIsFailure(context.status);
        if (ok && m_text[kQKChunkTypeByte - kQKChunkTypeLine] != nullptr && !hasTextLevel()) {
            QKDataRef data = nullptr;
            ok = context.convertToData(old != nullptr ? old : kQKEmptyString, data);
            range = {data, 0, data != nullptr ? QKDataGetByteCount(data) : 0, 0};
        } else if (ok) {
            QKStringRef string = nullptr;
            ok = context.convertToString(old != nullptr ? old : kQKEmptyString, string);
            range = {string, 0, string != nullptr ? QKStringGetLength(string) : 0, 0};
        }
        QKValueRelease(old);
        if (ok && !markText(context, true, false, range)) {
            context.legacyThrow(kQKExecErrorChunkMark);
            ok = false;
        }
        if (ok && QKChunkSpliceText(context, range, preposition, value, text))
            QKNetworkExecPutUrl(context, url, text);
        else if (ok)
            context.legacyThrow(kQKExecErrorChunkPutValue);
        QKValueRelease(text);
        QKValueRelease(range.text);
    }
    QKValueRelease(url);
    QKValueRelease(value);
    return !QKExecutionStatusIsFailure(context.status);
}

bool QKChunk::putContainer(QKExecutionContext &context, uint32_t preposition, QKExecValue &x_value) {
    if (hasUrlOnly())
        return putIntoUrl(context, preposition, x_value);
    QKObjectPart found = {nullptr, 0};
    if (!resolveObject(context, true, found) || found.object == nullptr) {
        QKExecValueClear(x_value);
        if (!QKExecutionStatusIsFailure(context.status))
            context.legacyThrow(kQKExecErrorChunkNoSuchObject);
        return false;
    }
    uint32_t type = found.object->getType();
    if (type != kQKObjectTypeField && type != kQKObjectTypeButton && type != kQKObjectTypeImage &&
        type != kQKObjectTypeAudioClip && type != kQKObjectTypeVideoClip) {
        QKExecValueClear(x_value);
        context.legacyThrow(kQKExecErrorChunkPutObject);
        return false;
    }
    // The object's text marked with the missing lines and items forced in; a chunk without
    // text levels names the whole object and marks nothing.
    QKTextChunkRange range = {nullptr, 0, 0, 0};
    constexpr uint32_t kNoLines = UINT32_MAX;
    uint32_t lines_offset = kNoLines;
    QKStringRef lines = nullptr;
    if (type == kQKObjectTypeField && QKChunkMayReadFieldLines(m_kind, m_text) &&
        QKChunkFieldLines(context, m_text[0], found, lines, lines_offset)) {
        // The levels below the line level, with the missing items forced in.
        range = {lines, 0, QKStringGetLength(lines), 0};
        bool marked = QKChunkMarkLevels(m_text, 1, [&](const QKChunkSpec &spec, bool further) {
            return markLevel(context, spec, true, false, further, range);
        });
        if (!marked) {
            context.legacyThrow(kQKExecErrorChunkMark);
            QKValueRelease(range.text);
            QKExecValueClear(x_value);
            return false;
        }
    } else if (hasTextPart()) {
        bool function = m_kind == kQKChunkKindFunction && !QKChunkFunctionNamesObject(m_function);
        if (function)
            QKInterfaceMarkFunctionText(context, found, m_function, range);
        else
            QKInterfaceFetchContainerText(context, found, range);
        bool marked = range.text != nullptr && !QKExecutionStatusIsFailure(context.status);
        if (marked && m_text_set != 0 && !markText(context, true, false, range)) {
            context.legacyThrow(kQKExecErrorChunkMark);
            marked = false;
        }
        if (!marked) {
            QKValueRelease(range.text);
            QKExecValueClear(x_value);
            return false;
        }
    }
    QKInterfaceTextMark mark = {found.object, found.part, range.text, range.start, range.end, range.added};
    if (type == kQKObjectTypeField && lines_offset != kNoLines) {
        // Marked in the addressed lines only: the delimiters marking added go in where they
        // were added, then the put works on the whole text's offsets.
        QKField *field = static_cast<QKField *>(found.object);
        if (range.added > 0 && uint32_t(range.added) <= range.start) {
            uint32_t at = range.start - uint32_t(range.added);
            QKStringRef delimiters = nullptr;
            bool ok = QKStringCopySubstring(static_cast<QKStringRef>(range.text), at, uint32_t(range.added),
                                            delimiters) &&
                      field->replaceTextRange(found.part, int32_t(lines_offset + at), int32_t(lines_offset + at),
                                              delimiters, false);
            QKValueRelease(delimiters);
            if (!ok) {
                QKValueRelease(range.text);
                QKExecValueClear(x_value);
                context.legacyThrow(kQKExecErrorObjectPutField);
                return false;
            }
        }
        mark.start = lines_offset + range.start;
        mark.end = lines_offset + range.end;
        mark.added = 0;
    }
    if (type == kQKObjectTypeField) {
        QKValueRef value = nullptr;
        QKStringRef text = nullptr;
        bool made = QKExecValueToValue(context, x_value.kind, &x_value, value) && context.convertToString(value, text);
        x_value = kQKExecValueNone;
        QKValueRelease(value);
        if (made)
            QKInterfacePutIntoField(context, text, preposition, mark);
        else
            context.legacyThrow(kQKExecErrorChunkPutValue);
        QKValueRelease(text);
    } else {
        QKInterfacePutExecValueIntoObject(context, x_value, preposition, mark);
    }
    QKValueRelease(range.text);
    return !QKExecutionStatusIsFailure(context.status);
}
