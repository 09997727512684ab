// The arithmetic and array commands.
#include "syntax/arithmetic_commands.h"

#include "syntax/chunk.h"

#include "exec/arrays.h"
#include "exec/engine_execution.h"
#include "exec/math_arithmetic.h"
#include "script/container.h"
#include "script/execution_context.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"

// The four arithmetic commands: order, parse errors (value, preposition, destination),
// execution errors (value, destination, array mismatch, store) and operations.
const QKArithmeticForm kQKArithmeticForms[4] = {
    {kQKStatementCodeAdd, true, 7, 8, 6, 10, 9, 12, 11, QKMathExecAddNumberToNumber, QKMathExecAddNumberToArray,
     QKMathExecAddArrayToArray},
    {kQKStatementCodeSubtract, true, 405, 406, 404, 579, 578, 581, 580, QKMathExecSubtractNumberFromNumber,
     QKMathExecSubtractNumberFromArray, QKMathExecSubtractArrayFromArray},
    {kQKStatementCodeMultiply, false, 254, 253, 252, 334, 333, 336, 335, QKMathExecMultiplyNumberByNumber,
     QKMathExecMultiplyArrayByNumber, QKMathExecMultiplyArrayByArray},
    {kQKStatementCodeDivide, false, 82, 81, 80, 149, 148, 151, 150, QKMathExecDivideNumberByNumber,
     QKMathExecDivideArrayByNumber, QKMathExecDivideArrayByArray},
};

// Split and combine share one class, as do union and intersect; the constructor argument tells
// them apart. The caller owns the new statement, and a code outside these eight gives null.
QKStatement *QKNewArithmeticCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeAdd:
        return new QKAdd;
    case kQKStatementCodeSubtract:
        return new QKSubtract;
    case kQKStatementCodeMultiply:
        return new QKMultiply;
    case kQKStatementCodeDivide:
        return new QKDivide;
    case kQKStatementCodeSplit:
        return new QKSplit(false);
    case kQKStatementCodeCombine:
        return new QKSplit(true);
    case kQKStatementCodeUnion:
        return new QKUnion(false);
    case kQKStatementCodeIntersect:
        return new QKUnion(true);
    default:
        return nullptr;
    }
}

// A variable the handler knows, with its bracketed keys: 1, 4 when the next token names
// no variable (it is left unread), 0 on a failure of the keys or of the tokenizer.
static int ParseVariable(QKScriptTokenizer &tokenizer, QKVarref *&r_variable) {
    int32_t kind;
    int read = tokenizer.next(kind);
    // Running out of tokens counts as "no variable" (4), not as a failure, and there is no token
    // to put back. Only a tokenizer error gives 0.
    if (read != kQKParseToken)
        return read == kQKParseError ? 0 : 4;
    // Only a word can name a variable. Any other token leaves the name null and takes the same way
    // out as an unknown name.
    QKNameRef name = kind == kQKTokenKindWord ? tokenizer.getTokenName() : nullptr;
    QKExpression *node = nullptr;
    if (name == nullptr || !tokenizer.findVar(name, node)) {
        // The token goes back so that parseDestination can read the same text again as a chunk.
        tokenizer.backup();
        return 4;
    }
    // The found node may be an expression that is no variable reference; it is then deleted here,
    // since no one else holds it.
    r_variable = node->getVarref();
    if (r_variable == nullptr) {
        delete node;
        return 0;
    }
    // r_variable is already set when the keys are parsed, so after a failure in the keys the
    // half-parsed variable belongs to the command and goes with its destructor.
    return r_variable->parseDimensions(tokenizer) == 0 ? 0 : 1;
}

// The variable's container; false (the status error) when it cannot be resolved.
static bool EvalContainer(QKExecutionContext &context, QKVarref *variable, uint16_t error, QKContainer &r_container) {
    // The caller keeps r_container and must destroy it after use; the exec methods do so at their
    // end.
    if (variable->evalContainer(context, r_container))
        return true;
    context.legacyThrow(error);
    return false;
}

// ---------------------------------------------------------------------------------------
// add, subtract, multiply, divide: parse.

QKArithmeticCommand::~QKArithmeticCommand() {
    // When a chunk names just one variable, destination points into that chunk, so deleting both
    // would free the variable twice. Without a chunk the command owns destination itself.
    delete value;
    if (chunk != nullptr)
        delete chunk; // it owns the variable it names
    else
        delete destination;
}

// A variable the handler knows, with its keys; anything else is a destination chunk (a
// line of a variable, a url), which keeps the variable when it names only one.
int QKArithmeticCommand::parseDestination(QKScriptTokenizer &tokenizer) {
    // Only 4 leads to the chunk attempt. A 0 means a variable was begun and went wrong, so it is
    // reported at once. If the chunk fails too, found stays 4 and ends in the same parse error.
    int found = ParseVariable(tokenizer, destination);
    if (found == 4) {
        chunk = new QKChunk(true);
        if (chunk != nullptr && chunk->parse(tokenizer, false) != 0) {
            found = 1;
            // From here on the command treats the chunk as a plain variable: evaluation and
            // storing test destination first and pass the chunk by. The pointer is borrowed from
            // the chunk.
            if (chunk->isKeyOnly())
                destination = chunk->getVarref();
        }
    }
    if (found != 1)
        return QKCommandFail(tokenizer, m_form.parse_destination);
    return 1;
}

// Skips a word of the command's group when one is there; fails only when the tokenizer
// does.
int QKArithmeticCommand::skipPreposition(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    int read = tokenizer.next(kind);
    if (read == kQKParseError)
        return QKCommandFail(tokenizer, m_form.parse_preposition);
    // At the end of the text nothing was read, so nothing is put back; whatever is parsed next
    // reports what is missing.
    if (read != kQKParseToken)
        return 1;
    const QKKeywordEntry *entry = nullptr;
    bool found = tokenizer.lookup(kQKKeywordTableFactors, entry) == kQKParseFound;
    // Add accepts only its own word type, subtract likewise, while multiply and divide share the
    // general preposition type. A word of another type is put back and left for the next step.
    QKTokenType wanted = m_form.code == kQKStatementCodeAdd        ? kQKTokenTypeTo
                         : m_form.code == kQKStatementCodeSubtract ? kQKTokenTypeFrom
                                                                   : kQKTokenTypePreposition;
    if (!found || entry->type != wanted)
        tokenizer.backup();
    return 1;
}

// The form decides the order of the parts. "add 5 to x" reads the value 5, the word, then x;
// "multiply x by 5" reads x, the word, then 5. The first part that fails ends the parse, having
// raised its own error.
int QKArithmeticCommand::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (m_form.value_first) {
        return QKCommandParseOperand(tokenizer, false, m_form.parse_value, value) != 0 &&
               skipPreposition(tokenizer) != 0 && parseDestination(tokenizer) != 0;
    }
    return parseDestination(tokenizer) != 0 && skipPreposition(tokenizer) != 0 &&
           QKCommandParseOperand(tokenizer, false, m_form.parse_value, value) != 0;
}

// ---------------------------------------------------------------------------------------
// add, subtract, multiply, divide: exec.

// A number (as a double) or an array. Anything else raises the operand's error: a value
// that is no number must not pass for a successful command.
static bool ToNumberOrArray(QKExecutionContext &context, QKExecValue &x_value, uint16_t error) {
    // A conversion that succeeds is not enough: the kind is checked as well, because operate reads
    // double_value from everything that is not an array.
    if (context.convertExecValueToNumberOrArray(x_value) &&
        (x_value.kind == kQKExecValueKindDouble || x_value.kind == kQKExecValueKindArray))
        return true;
    context.legacyThrow(error);
    return false;
}

// The chunk's errors and the command's both stand at the statement's position.
bool QKArithmeticCommand::evalDestination(QKExecutionContext &context, QKExecValue &r_current) {
    if (destination != nullptr)
        return context.evalExprAsExecValue(destination, m_form.exec_destination, r_current);
    // The record is set to none before the chunk runs, so that clearing it after a failure works
    // on a defined value. The chunk reports failure through the context's status.
    r_current = kQKExecValueNone;
    chunk->eval(context, r_current);
    if (!QKExecutionStatusIsFailure(context.status))
        return true;
    QKExecValueClear(r_current);
    context.legacyThrow(m_form.exec_destination);
    return false;
}

// The value and the destination's current value, with the numeric flag set around them.
// r_container holds the destination's variable and keys when it has keys.
bool QKArithmeticCommand::evalOperands(QKExecutionContext &context, QKExecValue &r_value, QKExecValue &r_current,
                                       QKContainer &r_container) {
    // The flag's old value is put back at the single exit below. That is why failures are carried
    // in ok rather than returned early: a return in between would leave the flag set for later
    // evaluations.
    bool numeric = context.numericEvaluation;
    context.numericEvaluation = true;
    bool ok = context.evalExprAsExecValue(value, m_form.exec_value, r_value);
    // A destination with keys is resolved into the container once, and store writes back through
    // that same container rather than resolving the keys again.
    if (ok && destination != nullptr && destination->dimension_count > 0) {
        ok = EvalContainer(context, destination, m_form.exec_destination, r_container);
        if (ok && !r_container.evalExecValue(context, r_current)) {
            context.legacyThrow(m_form.exec_destination);
            ok = false;
        }
    } else if (ok) {
        // A variable without keys, or a chunk, leaves r_container untouched; store goes by the
        // same dimension_count test and does not read it then.
        ok = evalDestination(context, r_current);
    }
    context.numericEvaluation = numeric;
    return ok;
}

// Expects both operands already reduced to a double or an array. Number with number gives a
// number, and an array destination takes either kind of value. An array value on a number
// destination is a mismatch, raised before any arithmetic.
void QKArithmeticCommand::operate(QKExecutionContext &context, QKExecValue &v, QKExecValue &d,
                                  QKExecValue &r_outcome) {
    bool value_is_array = v.kind == kQKExecValueKindArray, target_is_array = d.kind == kQKExecValueKindArray;
    if (value_is_array && !target_is_array) {
        context.legacyThrow(m_form.exec_mismatch);
        return;
    }
    if (!target_is_array) {
        double number = 0;
        // Only add passes the value first. The others pass the destination first because order
        // matters: "subtract 3 from 10" has v = 3 and d = 10 and calls the operation with 10, 3.
        if (m_form.code == kQKStatementCodeAdd)
            m_form.numbers(context, v.double_value, d.double_value, number);
        else
            m_form.numbers(context, d.double_value, v.double_value, number);
        // The outcome is filled in even if the operation raised an error; exec looks at the status
        // before it stores anything.
        QKExecValueSetDouble(r_outcome, number);
        return;
    }
    QKArrayRef array = nullptr;
    if (value_is_array)
        m_form.array_by_array(context, d.arrayref, v.arrayref, array);
    else
        m_form.array_by_number(context, d.arrayref, v.double_value, array);
    // A null array leaves the outcome as it came in, and exec stores nothing when its kind is
    // none.
    if (array != nullptr) {
        r_outcome.arrayref = array; // the record takes the reference
        r_outcome.kind = kQKExecValueKindArray;
    }
}

void QKArithmeticCommand::store(QKExecutionContext &context, QKContainer &container, QKExecValue &x_outcome) {
    // No destination means the chunk is more than a bare variable, so the result is put through
    // the chunk, replacing what it covers.
    if (destination == nullptr) {
        if (!chunk->putExecValue(context, kQKPutInto, x_outcome))
            context.legacyThrow(m_form.exec_store);
        return;
    }
    // This test must match the one in evalOperands, since the container is filled only for a
    // destination with keys.
    bool ok = destination->dimension_count > 0 ? container.giveExecValue(context, x_outcome, kQKVariableSetInto)
                                                : destination->giveExecValue(context, x_outcome, kQKVariableSetInto);
    // A failed store into a variable sets only the status, whereas the chunk route above raises
    // the command's store error.
    if (!ok)
        context.status = kQKExecutionStatusError;
}

void QKArithmeticCommand::exec(QKExecutionContext &context) {
    QKExecValueHolder v, d, outcome;
    QKContainer container;
    // Both operands are evaluated before either is converted, so an error in evaluating the
    // destination comes ahead of a value that is no number.
    bool ok = evalOperands(context, v.value, d.value, container) &&
              ToNumberOrArray(context, v.value, m_form.exec_value) &&
              ToNumberOrArray(context, d.value, m_form.exec_destination);
    if (ok) {
        operate(context, v.value, d.value, outcome.value);
        // Both tests are needed: the status catches an operation that failed after setting a
        // number, the kind one that produced no array.
        if (!QKExecutionStatusIsFailure(context.status) && outcome.value.kind != kQKExecValueKindNone)
            store(context, container, outcome.value);
    }
    // Reached on every path, also when evaluation failed or the destination has no keys.
    QKContainer::destroy(container);
}

// ---------------------------------------------------------------------------------------
// split and combine.

QKSplit::~QKSplit() {
    delete variable;
    delete primary;
    delete secondary;
}

// "column" or "row", else a primary and an optional secondary delimiter after "and".
int QKSplit::parseDelimiters(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    int read = tokenizer.next(kind);
    if (read == kQKParseToken && (tokenizer.tokenIs("column") || tokenizer.tokenIs("row"))) {
        // This assigns the whole form, so the as-set flag can only be added afterwards, as parse
        // does.
        form = tokenizer.tokenIs("column") ? kQKSplitFormByColumn : kQKSplitFormByRow;
        return 1;
    }
    if (read == kQKParseToken)
        tokenizer.backup();
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorSplitDelimiter, primary) == 0)
        return 0;
    // The word is optional, but once it is read a second delimiter must follow.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeBinaryOperator, 25) &&
        QKCommandParseOperand(tokenizer, true, kQKParseErrorSplitDelimiter, secondary) == 0)
        return 0;
    return 1;
}

int QKSplit::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // Unlike the arithmetic commands, 4 is a failure here too: the target must be a variable,
    // never a chunk.
    if (ParseVariable(tokenizer, variable) != 1)
        return QKCommandFail(tokenizer, kQKParseErrorSplitVariable);
    // "with", "by", "using" or "library".
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7) &&
        !QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, 13) &&
        !QKCommandSkipWord(tokenizer, kQKKeywordTableStartTargets, kQKTokenTypePlain, 8))
        return QKCommandFail(tokenizer, kQKParseErrorSplitPreposition);
    if (parseDelimiters(tokenizer) == 0)
        return 0;
    // Without this word the command is complete. Once it is read, the set keyword has to follow,
    // and a secondary delimiter rules the set form out.
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, 2))
        return 1;
    if (secondary != nullptr ||
        !QKCommandSkipWord(tokenizer, kQKKeywordTableStatements, kQKTokenTypeStatement, 109))
        return QKCommandFail(tokenizer, kQKParseErrorSplitAsSet);
    // The flag joins the delimiter form rather than replacing it, so by-column and as-set can hold
    // together; operate then tests as-set first and uses the column delimiter as primary text.
    form |= kQKSplitFormAsSet;
    return 1;
}

// Borrowed context delimiters for the by-row and by-column forms, owned ones otherwise.
bool QKSplit::evalDelimiters(QKExecutionContext &context, QKStringRef &r_primary, QKStringRef &r_secondary) {
    // The mask leaves the as-set flag out of the choice of delimiter.
    switch (form & 0x0F) {
    case kQKSplitFormByRow:
        // Retained so that exec can hold this text in the same way as one evaluated from an
        // expression.
        r_primary = static_cast<QKStringRef>(QKValueRetain(context.rowDelimiter));
        return true;
    case kQKSplitFormByColumn:
        r_primary = static_cast<QKStringRef>(QKValueRetain(context.columnDelimiter));
        return true;
    default:
        return context.evalExprAsString(primary, kQKExecErrorSplitOperand, r_primary) &&
               context.evalOptionalExprAsString(secondary, kQKExecErrorSplitOperand, r_secondary);
    }
}

void QKSplit::operate(QKExecutionContext &context, QKValueRef value, QKStringRef primary_text,
                      QKStringRef secondary_text, QKValueRef &r_outcome) {
    bool as_set = (form & kQKSplitFormAsSet) != 0;
    uint8_t by = form & 0x0F;
    if (combine) {
        QKValueHolder<QKArrayRef> array;
        if (!context.convertToArray(value, false, array.value))
            return;
        // The text is handed to r_outcome without a further retain, so the caller's holder takes
        // over the reference. It stays null if the operation yields nothing.
        QKStringRef text = nullptr;
        if (as_set)
            QKArraysExecCombineAsSet(context, array.value, primary_text, text);
        else if (by == kQKSplitFormByRow)
            QKArraysExecCombineByRow(context, array.value, text);
        else if (by == kQKSplitFormByColumn)
            QKArraysExecCombineByColumn(context, array.value, text);
        else
            QKArraysExecCombine(context, array.value, primary_text, secondary_text, text);
        r_outcome = text;
        return;
    }
    QKValueHolder<QKStringRef> text;
    if (!context.convertToString(value, text.value))
        return;
    // Splitting by row has no function of its own: it is the plain split with the row delimiter as
    // primary and no secondary, so the rows are not divided into keys and values.
    QKArrayRef array = nullptr;
    if (as_set)
        QKArraysExecSplitAsSet(context, text.value, primary_text, array);
    else if (by == kQKSplitFormByColumn)
        QKArraysExecSplitByColumn(context, text.value, array);
    else
        QKArraysExecSplit(context, text.value, primary_text, by == kQKSplitFormByRow ? nullptr : secondary_text, array);
    r_outcome = array;
}

void QKSplit::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> primary_text, secondary_text;
    QKValueHolder<QKValueRef> value, outcome;
    QKContainer container;
    // The delimiters are evaluated before the variable is resolved, and a failure in either skips
    // the rest.
    if (evalDelimiters(context, primary_text.value, secondary_text.value) &&
        EvalContainer(context, variable, kQKExecErrorSplitOperand, container)) {
        // The operation works on a copied value, and its result replaces the variable's content
        // through the same container. If anything fails before that, the variable keeps what it
        // had.
        if (!container.copyValue(context, value.value))
            context.status = kQKExecutionStatusError;
        else
            operate(context, value.value, primary_text.value, secondary_text.value, outcome.value);
        if (!QKExecutionStatusIsFailure(context.status) && outcome.value != nullptr &&
            !container.set(context, outcome.value, kQKVariableSetInto))
            context.status = kQKExecutionStatusError;
    }
    QKContainer::destroy(container);
}

// ---------------------------------------------------------------------------------------
// union and intersect.

QKUnion::~QKUnion() {
    delete variable;
    delete other;
}

int QKUnion::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (ParseVariable(tokenizer, variable) != 1)
        return QKCommandFail(tokenizer, kQKParseErrorSplitVariable);
    if (tokenizer.skipToken(kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7) == kQKParseError)
        return QKCommandFail(tokenizer, kQKParseErrorSplitPreposition);
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorSplitDelimiter, other) == 0)
        return 0;
    // The flag is added with "or" because flags also carries the bit by which exec tells intersect
    // from union.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableOptions, kQKTokenTypePlain, 24))
        flags |= kQKUnionFlagRecursive;
    return 1;
}

void QKUnion::exec(QKExecutionContext &context) {
    QKValueHolder<QKValueRef> source, value, outcome;
    QKContainer container;
    // The other operand is evaluated first, so its error comes before one from resolving the
    // variable.
    if (context.evalExprAsValue(other, kQKExecErrorSplitOperand, source.value) &&
        EvalContainer(context, variable, kQKExecErrorSplitOperand, container)) {
        if (!container.copyValue(context, value.value)) {
            context.status = kQKExecutionStatusError;
        } else {
            // Two flags choose among four functions with the same parameters: the variable's value
            // goes first, the other operand second.
            bool recursive = (flags & kQKUnionFlagRecursive) != 0;
            if ((flags & kQKUnionFlagIntersect) != 0)
                (recursive ? QKArraysExecIntersectRecursive : QKArraysExecIntersect)(context, value.value,
                                                                                     source.value, outcome.value);
            else
                (recursive ? QKArraysExecUnionRecursive : QKArraysExecUnion)(context, value.value, source.value,
                                                                             outcome.value);
        }
        // As in split, a failed status or a null outcome leaves the variable unchanged.
        if (!QKExecutionStatusIsFailure(context.status) && outcome.value != nullptr &&
            !container.set(context, outcome.value, kQKVariableSetInto))
            context.status = kQKExecutionStatusError;
    }
    QKContainer::destroy(container);
}
