// The control structures.
//
// Every structure that holds statement lists parses them one statement per line (or, for
// "if", by the state machine below) and runs them through QKStatementListExec, each list
// with the error number of its level: 253 the parts of an if, 490 a loop body, 587 a switch
// body. A try runs its parts with no number of its own: what fails inside it is caught.

#include "script/control_structures.h"

#include "foundation/array_index.h"
#include "runtime/engine_state.h"
#include "script/debugger.h"
#include "script/declarations.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/expression_parser.h"
#include "script/handler_list.h"
#include "script/script_state.h"
#include "script/statement_list_run.h"
#include "script/statement_list.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"
#include "script/text_chunk_iterator.h"

QKStatement *QKNewControlStatement(uint32_t code) {
    switch (code) {
    case kQKStatementCodeBreak:
        return new QKBreak;
    case kQKStatementCodeExit:
        return new QKExit;
    case kQKStatementCodeIf:
        return new QKIf;
    case kQKStatementCodeNext:
        return new QKNext;
    case kQKStatementCodePass:
        return new QKPass;
    case kQKStatementCodeRepeat:
        return new QKRepeat;
    case kQKStatementCodeSwitch:
        return new QKSwitch;
    case kQKStatementCodeThrow:
        return new QKThrow;
    case kQKStatementCodeTry:
        return new QKTry;
    default:
        return QKNewCoreStatement(code);
    }
}

// A structure nests one level deeper in the tokenizer while it parses its parts, so that
// nesting beyond the limit fails to compile instead of running the stack out.
template <typename Parse> static int QKParseNested(QKScriptTokenizer &tokenizer, Parse parse) {
    if (!tokenizer.enterNesting()) {
        QKParseErrorAtToken(kQKParseErrorBadWord, tokenizer);
        return 0;
    }
    int result = parse();
    tokenizer.leaveNesting();
    return result;
}

// The structure word of the current token (then, else, end, case, ...), or kQKTokenTypePlain
// for a statement word or any other word.
static QKTokenType QKStructureWordType(QKScriptTokenizer &tokenizer, const QKKeywordEntry *&r_entry) {
    if (tokenizer.lookup(kQKKeywordTableStatements, r_entry) != kQKParseFound) {
        r_entry = nullptr;
        return kQKTokenTypePlain;
    }
    return r_entry->type == kQKTokenTypeStatement ? kQKTokenTypePlain : r_entry->type;
}

// The loop and catch variables: a word that is no constant, found or declared now.
static int QKParseVariable(QKScriptTokenizer &tokenizer, uint16_t missing_error, uint16_t bad_error,
                           QKVarref *&r_variable) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord) {
        QKParseErrorAtToken(missing_error, tokenizer);
        return 0;
    }
    QKExpression *node = nullptr;
    int constant = tokenizer.parseConstant(node);
    if (constant == kQKParseFound) {
        delete node;
        QKParseErrorAtToken(bad_error, tokenizer);
        return 0;
    }
    QKNameRef name = tokenizer.getTokenName();
    if (constant == 0 || name == nullptr)
        return 0;
    node = nullptr;
    if (!tokenizer.findOrNewVar(name, kQKEmptyString, node) || node == nullptr || node->getVarref() == nullptr) {
        delete node;
        QKParseErrorAtToken(bad_error, tokenizer);
        return 0;
    }
    r_variable = node->getVarref();
    return 1;
}

// An expression, commas concatenating; its own error added on top of the parser's.
static int QKParseStructureExpression(QKScriptTokenizer &tokenizer, uint16_t error, QKExpression *&r_expression) {
    if (tokenizer.parseExpression(false, true, r_expression) != 0)
        return 1;
    QKParseErrorAtToken(error, tokenizer);
    return 0;
}

static void QKAtPosition(QKExecutionContext &context, const QKStatement &statement) {
    context.line = statement.line;
    context.column = statement.column;
}

// ---------------------------------------------------------------------------------------
// if
//
// After the condition the parse reads tokens under three pieces of state: the part (none,
// then, else), whether a statement may follow (set by "then" and "else") and the layout:
//   0 still on the "if" line          1 a then statement stood on the "if" line
//   2 between lines                   3 then block          4 else block
// An "end", a structure word or a statement that the if cannot take is left to the
// enclosing structure, which completes the if.

QKIf::~QKIf() {
    delete condition;
    QKStatementListDestroy(then_statements);
    QKStatementListDestroy(else_statements);
}

enum : uint8_t { kQKIfPartNone, kQKIfPartThen, kQKIfPartElse };
enum : uint8_t { kQKIfOnIfLine, kQKIfThenOnIfLine, kQKIfBetween, kQKIfThenBlock, kQKIfElseBlock };

// The layout after an end of line; false when the if is complete.
static bool QKIfLineEnds(uint8_t part, bool &x_open, uint8_t &x_layout) {
    switch (x_layout) {
    case kQKIfOnIfLine:
        x_layout = part == kQKIfPartThen ? kQKIfThenBlock : kQKIfBetween;
        return true;
    case kQKIfThenOnIfLine:
        if (part == kQKIfPartElse)
            return false;
        x_open = false;
        x_layout = kQKIfBetween;
        return true;
    case kQKIfBetween:
    case kQKIfThenBlock:
        x_layout = part == kQKIfPartElse ? kQKIfElseBlock : kQKIfThenBlock;
        return true;
    default:
        return true;
    }
}

int QKIf::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKParseStructureExpression(tokenizer, kQKParseErrorIfCondition, condition) == 0)
        return 0;
    return QKParseNested(tokenizer, [&] { return parseParts(tokenizer); });
}

int QKIf::parseParts(QKScriptTokenizer &tokenizer) {
    uint8_t part = kQKIfPartNone, layout = kQKIfOnIfLine;
    bool open = false;
    QKStatement **then_tail = &then_statements, **else_tail = &else_statements;
    for (;;) {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine) {
            if (!QKIfLineEnds(part, open, layout))
                return 1;
            if (tokenizer.skipLine() != kQKParseToken) {
                QKParseErrorAtToken(kQKParseErrorIfLineEnd, tokenizer);
                return 0;
            }
            continue;
        }
        if (result == kQKParseEndOfScript)
            return 1;
        if (result != kQKParseToken) {
            QKParseErrorAtToken(kQKParseErrorIfScanning, tokenizer);
            return 0;
        }
        const QKKeywordEntry *entry = nullptr;
        QKTokenType type = kind == kQKTokenKindWord ? QKStructureWordType(tokenizer, entry) : kQKTokenTypePlain;
        if (type == kQKTokenTypeThen || type == kQKTokenTypeElse) {
            part = type == kQKTokenTypeThen ? kQKIfPartThen : kQKIfPartElse;
            open = true;
            continue;
        }
        if (type == kQKTokenTypeEnd) {
            if (!open) {
                tokenizer.backup();
                return 1;
            }
            if (tokenizer.next(kind) != kQKParseToken || !tokenizer.tokenIs("if")) {
                QKParseErrorAtToken(kQKParseErrorIfEnd, tokenizer);
                return 0;
            }
            return 1;
        }
        if (type != kQKTokenTypePlain || !open) {
            // Another structure word, or a statement where none may follow.
            if (open) {
                QKParseErrorAtToken(kQKParseErrorIfEnd, tokenizer);
                return 0;
            }
            if (type == kQKTokenTypePlain && part == kQKIfPartNone) {
                QKParseErrorAtToken(kQKParseErrorIfThenMissing, tokenizer);
                return 0;
            }
            tokenizer.backup();
            return 1;
        }
        if (kind != kQKTokenKindWord) {
            QKParseErrorAtToken(kQKParseErrorIfNotAStatement, tokenizer);
            return 0;
        }
        QKStatement *statement = QKStatementNewForWord(tokenizer, entry);
        if (statement == nullptr)
            return 0;
        if (statement->parse(tokenizer) == 0) {
            QKParseErrorAtToken(kQKParseErrorIfStatement, tokenizer);
            delete statement;
            return 0;
        }
        if (part == kQKIfPartElse) {
            *else_tail = statement;
            else_tail = &statement->next;
            if (layout != kQKIfElseBlock)
                return 1;
            continue;
        }
        *then_tail = statement;
        then_tail = &statement->next;
        if (layout == kQKIfThenOnIfLine || layout == kQKIfElseBlock)
            return 0;
        if (layout == kQKIfOnIfLine)
            layout = kQKIfThenOnIfLine;
        if (layout != kQKIfThenBlock)
            open = false;
    }
}

void QKIf::exec(QKExecutionContext &context) {
    bool value;
    if (!context.evalExprAsBoolDebuggable(condition, line, column, kQKExecErrorIfCondition, value))
        return;
    context.status =
        QKStatementListExec(value ? then_statements : else_statements, context, kQKExecErrorIfStatement);
}

// ---------------------------------------------------------------------------------------
// repeat

QKRepeat::~QKRepeat() {
    delete start;
    delete main;
    delete variable;
    delete step_expression;
    QKStatementListDestroy(statements);
}

static const QKStatementBlockForm kQKRepeatBlock = {
    .end_word = "repeat",
    .statement_error = kQKParseErrorRepeatStatement,
    .word_error = kQKParseErrorRepeatNotAWord,
    .structure_error = kQKParseErrorRepeatStructure,
    .end_error = kQKParseErrorRepeatEnd,
    .scanning_error = 0,
    .script_end_error = kQKParseErrorRepeatScriptEnd,
};

// The repeat-form words.
enum : uint16_t {
    kQKRepeatWordEach = 1,
    kQKRepeatWordFor = 2,
    kQKRepeatWordStep = 4,
};

int QKRepeat::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return QKParseNested(tokenizer, [&] {
        bool bare = false;
        if (parseHeader(tokenizer, bare) == 0)
            return 0;
        if (tokenizer.skipLine() != kQKParseToken) {
            QKParseErrorAtToken(bare ? kQKParseErrorRepeatBareLine : kQKParseErrorRepeatLine, tokenizer);
            return 0;
        }
        QKStatementBlock block = {&statements, 0};
        return QKStatementBlockParse(tokenizer, kQKRepeatBlock, block, nullptr, this);
    });
}

int QKRepeat::parseHeader(QKScriptTokenizer &tokenizer, bool &r_bare) {
    int32_t kind;
    int result = tokenizer.next(kind);
    if (result == kQKParseError) {
        QKParseErrorAtToken(kQKParseErrorRepeatScanning, tokenizer);
        return 0;
    }
    if (result != kQKParseToken) {
        r_bare = true;
        form = kQKRepeatFormForever;
        return 1;
    }
    const QKKeywordEntry *entry;
    if (tokenizer.lookup(kQKKeywordTableRepeatForms, entry) != kQKParseFound) {
        // Any other text is a count; what follows it on the line ("times") is skipped.
        tokenizer.backup();
        form = kQKRepeatFormCount;
        return QKParseStructureExpression(tokenizer, kQKParseErrorRepeatExpression, main);
    }
    switch (entry->which) {
    case kQKRepeatFormForever:
        form = kQKRepeatFormForever;
        return 1;
    case kQKRepeatFormUntil:
    case kQKRepeatFormWhile:
        form = entry->which;
        return QKParseStructureExpression(tokenizer, kQKParseErrorRepeatExpression, main);
    case kQKRepeatFormWith:
        form = kQKRepeatFormWith;
        return parseWith(tokenizer);
    case kQKRepeatWordFor:
        form = kQKRepeatFormCount;
        if (tokenizer.skipToken(kQKKeywordTableRepeatForms, kQKTokenTypePlain, kQKRepeatWordEach) == kQKParseFound)
            return parseEach(tokenizer);
        return QKParseStructureExpression(tokenizer, kQKParseErrorRepeatExpression, main);
    default:
        // "each" and "step" do not begin a form.
        static const char kBadForm[] = "Repeat: ERROR bad control form\n";
        QKEngineWriteStandardError(kBadForm, sizeof kBadForm - 1);
        return 0;
    }
}

// "for each" UNIT VARIABLE "in" CONTAINER
int QKRepeat::parseEach(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    const QKKeywordEntry *entry;
    if (tokenizer.next(kind) != kQKParseToken || tokenizer.lookup(kQKKeywordTableUnits, entry) != kQKParseFound) {
        QKParseErrorAtToken(kQKParseErrorRepeatExpression, tokenizer);
        return 0;
    }
    unit = entry->which;
    if (QKParseVariable(tokenizer, kQKParseErrorRepeatExpression, kQKParseErrorRepeatVariable, variable) == 0)
        return 0;
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeIn, 0) != kQKParseFound) {
        QKParseErrorAtToken(kQKParseErrorRepeatIn, tokenizer);
        return 0;
    }
    return QKParseStructureExpression(tokenizer, kQKParseErrorRepeatExpression, main);
}

// "with" VARIABLE "=" START ["down"] "to" END ["step" STEP]
int QKRepeat::parseWith(QKScriptTokenizer &tokenizer) {
    if (QKParseVariable(tokenizer, kQKParseErrorRepeatWithVariable, kQKParseErrorRepeatVariable, variable) == 0)
        return 0;
    int32_t kind;
    int result = tokenizer.next(kind);
    if (result != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorRepeatWithNothing, tokenizer);
        return 0;
    }
    if (kind != kQKTokenKindOperator || !tokenizer.tokenIs("=")) {
        QKParseErrorAtToken(kQKParseErrorRepeatWithEquals, tokenizer);
        return 0;
    }
    if (QKParseStructureExpression(tokenizer, kQKParseErrorRepeatWithStart, start) == 0)
        return 0;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorRepeatWithAfterStart, tokenizer);
        return 0;
    }
    const QKKeywordEntry *entry;
    if (tokenizer.lookup(kQKKeywordTableFactors, entry) == kQKParseFound && entry->type == kQKTokenTypeTo) {
        step = 1.0;
    } else if (tokenizer.tokenIs("down")) {
        if (tokenizer.next(kind) != kQKParseToken || !tokenizer.tokenIs("to")) {
            QKParseErrorAtToken(kQKParseErrorRepeatDownTo, tokenizer);
            return 0;
        }
        step = -1.0;
    } else {
        QKParseErrorAtToken(kind == kQKTokenKindWord ? kQKParseErrorRepeatWithTo : kQKParseErrorRepeatWithAfterStart,
                            tokenizer);
        return 0;
    }
    if (QKParseStructureExpression(tokenizer, kQKParseErrorRepeatWithEnd, main) == 0)
        return 0;
    if (tokenizer.skipToken(kQKKeywordTableRepeatForms, kQKTokenTypePlain, kQKRepeatWordStep) == kQKParseFound)
        return QKParseStructureExpression(tokenizer, kQKParseErrorRepeatWithStart, step_expression);
    return 1;
}

// One round of the body; false when the loop ends, with its status in the context. Inline
// in each loop form.
[[gnu::always_inline]] inline bool QKRepeat::runBody(QKExecutionContext &context) {
    uint32_t status = QKStatementListRun(statements, context, kQKExecErrorRepeatStatement);
    if (status != kQKExecutionStatusNormal && status != kQKExecutionStatusNextRepeat) {
        context.status = status == kQKExecutionStatusExitRepeat ? kQKExecutionStatusNormal : status;
        return false;
    }
    if (QKabortflag)
        return false;
    if (QKScriptInterruptRequested()) {
        QKAtPosition(context, *this);
        context.legacyThrow(kQKExecErrorRepeatInterrupted);
        return false;
    }
    if (QKDebuggerIsActive()) {
        QKDebuggerStatementHook(context, line, column);
        if (QKabortflag)
            return false;
    }
    return true;
}

void QKRepeat::exec(QKExecutionContext &context) {
    switch (form) {
    case kQKRepeatFormUntil:
    case kQKRepeatFormWhile:
        execCondition(context, form == kQKRepeatFormUntil);
        return;
    case kQKRepeatFormWith:
        execWith(context);
        return;
    case kQKRepeatFormCount:
        if (unit != 0)
            execEach(context);
        else
            execCount(context);
        return;
    default:
        while (runBody(context)) {
        }
        return;
    }
}

void QKRepeat::execCondition(QKExecutionContext &context, bool until) {
    for (;;) {
        // The body leaves the position of its last statement behind.
        QKAtPosition(context, *this);
        bool value;
        if (!context.evalExprAsBoolDebuggable(main, line, column, kQKExecErrorRepeatCondition, value))
            return;
        if (value == until || !runBody(context))
            return;
    }
}

void QKRepeat::execCount(QKExecutionContext &context) {
    int32_t count = 0;
    for (;;) {
        QKValueRef value = nullptr;
        if (!context.evalExprAsValueDebuggable(main, line, column, kQKExecErrorRepeatValue, value))
            return;
        bool is_number = context.convertToInteger(value, count);
        QKValueRelease(value);
        if (is_number)
            break;
        // Not a number: no rounds, unless the debugger asks for the count again.
        if (!QKStatementListDebugging() || !QKDebuggerError(context, line, column, kQKExecErrorRepeatValue))
            return;
    }
    for (int32_t round = 0; round < count; round++)
        if (!runBody(context))
            return;
}

// The loop variable's number, read afresh every round since the body may change it; the
// variable starts at start minus step.
//
// A variable the reference names without running anything (no keys, no parameter, no
// initialiser, not a script local) is the same record in every round, so it is fetched once:
// a global or script variable is the reference's own, and a local is a record of the running
// call's frame, which stays in place while this loop runs (a recursive call runs on a frame
// of its own and gives this one back; a local that "do" declares grows the frame without
// changing the records of the others). Its value is still read every round: while it holds a
// plain number that number is the counter and the next one is stored straight back; any
// other content takes the typed evaluation and the reference's store, as every other
// variable does.
void QKRepeat::execWith(QKExecutionContext &context) {
    double by = step, first, last;
    if (step_expression != nullptr) {
        if (!context.evalExprAsDoubleDebuggable(step_expression, line, column, kQKExecErrorRepeatWithStep, by))
            return;
        if (by == 0.0) {
            QKAtPosition(context, *this);
            context.legacyThrow(kQKExecErrorRepeatWithStep);
            return;
        }
    }
    if (!context.evalExprAsDoubleDebuggable(start, line, column, kQKExecErrorRepeatWithBounds, first))
        return;
    QKExecValue value = kQKExecValueNone;
    QKExecValueSetDouble(value, first - by);
    if (!context.evalAndGiveDebuggable(variable, line, column, kQKExecErrorRepeatWithVariable, value))
        return;
    if (!context.evalExprAsDoubleDebuggable(main, line, column, kQKExecErrorRepeatWithBounds, last))
        return;
    if (QKVariable *own = variable->directVariable()) {
        execWithVariable(context, *own, by, last);
        return;
    }
    for (;;) {
        QKAtPosition(context, *this);
        QKVariable *direct = variable->plainVariable(context);
        if (direct == nullptr)
            context.status = kQKExecutionStatusNormal;
        else if (direct->getExecValue().kind != kQKExecValueKindDouble)
            direct = nullptr;
        double current;
        if (direct != nullptr)
            current = direct->getExecValue().double_value;
        else if (!context.evalExprAsDoubleDebuggable(variable, line, column, kQKExecErrorRepeatWithVariable, current))
            return;
        // A round that would pass the end does not run (a step that does not divide the
        // range stops short of the end).
        double next = current + by;
        if (by >= 0.0 ? next > last : next < last)
            return;
        QKExecValueSetDouble(value, next);
        if (direct != nullptr)
            direct->giveWholeExecValue(context, value);
        else if (!context.evalAndGiveDebuggable(variable, line, column, kQKExecErrorRepeatWithVariable, value))
            return;
        if (!runBody(context))
            return;
    }
}

// The rounds of execWith over a variable fetched once (the same record every round): the
// counter is the variable's number while it holds one, read every round since the body may
// change it; any other content is read and stored through the reference, as execWith does.
// The step's direction is decided once.
void QKRepeat::execWithVariable(QKExecutionContext &context, QKVariable &own, double by, double last) {
    if (by >= 0.0)
        execWithRounds<true>(context, own, by, last);
    else
        execWithRounds<false>(context, own, by, last);
}

template <bool Up>
[[gnu::always_inline]] inline void QKRepeat::execWithRounds(QKExecutionContext &context, QKVariable &own, double by,
                                                             double last) {
    for (;;) {
        QKAtPosition(context, *this);
        const QKExecValue &held = own.getExecValue();
        bool plain = held.kind == kQKExecValueKindDouble;
        double current;
        if (plain) {
            current = held.double_value;
        } else if (!readWithVariable(context, current)) {
            return;
        }
        double next = current + by;
        if (Up ? next > last : next < last)
            return;
        // A record of each branch's own: the one stored directly never leaves the loop, so
        // that the number goes straight into the variable.
        if (plain) {
            QKExecValue counter;
            QKExecValueSetDouble(counter, next);
            own.giveWholeExecValue(context, counter);
        } else if (!storeWithVariable(context, next)) {
            return;
        }
        if (!runBody(context))
            return;
    }
}

// The loop variable's number through the typed evaluation (496 when it holds none).
bool QKRepeat::readWithVariable(QKExecutionContext &context, double &r_current) {
    return context.evalExprAsDoubleDebuggable(variable, line, column, kQKExecErrorRepeatWithVariable, r_current);
}

// The next number through the reference's store (496 when it fails).
bool QKRepeat::storeWithVariable(QKExecutionContext &context, double next) {
    QKExecValue counter = kQKExecValueNone;
    QKExecValueSetDouble(counter, next);
    return context.evalAndGiveDebuggable(variable, line, column, kQKExecErrorRepeatWithVariable, counter);
}

// The units of "each" loops that are not text units (the units table's which codes).
enum : uint16_t {
    kQKEachUnitByte = 1,
    kQKEachUnitElement = 22,
    kQKEachUnitKey = 23,
};

// The chunk type a text unit walks by; character for every unit that is no text unit of
// its own (the binary units among them).
static QKChunkType QKEachChunkType(uint16_t unit) {
    switch (unit) {
    case 3:
        return kQKChunkTypeCodepoint;
    case 4:
        return kQKChunkTypeCodeunit;
    case 9:
        return kQKChunkTypeItem;
    case 10:
        return kQKChunkTypeLine;
    case 11:
        return kQKChunkTypeParagraph;
    case 14:
        return kQKChunkTypeToken;
    case 15:
        return kQKChunkTypeSentence;
    case 16:
        return kQKChunkTypeWord;
    case 17:
        return kQKChunkTypeTrueword;
    default:
        return kQKChunkTypeChar;
    }
}

// The walk of an "each" loop: the value it walks and where it stands. Each piece is a new
// reference.
struct QKEachWalk {
    uint16_t unit;
    QKValueRef whole = nullptr; // the data, array or text
    uint32_t position = 0;
    uint32_t count = 0;
    int32_t first_index = 0;
    bool by_index = false;
    QKTextChunkIterator *chunks = nullptr;

    ~QKEachWalk() {
        delete chunks;
        QKValueRelease(whole);
    }

    bool begin(QKExecutionContext &context, QKValueRef container);
    // False when no piece is left (or it cannot be made: then failed is set).
    bool next(QKExecutionContext &context, QKValueRef &r_piece);
    bool failed = false;
};

bool QKEachWalk::begin(QKExecutionContext &context, QKValueRef container) {
    switch (unit) {
    case kQKEachUnitByte: {
        QKDataRef data = nullptr;
        if (!context.convertToData(container, data))
            return false;
        whole = data;
        count = QKDataGetByteCount(data);
        return true;
    }
    case kQKEachUnitElement:
    case kQKEachUnitKey: {
        QKArrayRef array = nullptr;
        if (!context.convertToArray(container, false, array))
            return false;
        whole = array;
        count = QKArrayGetCount(array);
        by_index = unit == kQKEachUnitElement && QKArrayGetIndexRange(array, first_index);
        return true;
    }
    default: {
        QKStringRef text = nullptr;
        if (!context.convertToString(container, text))
            return false;
        whole = text;
        chunks = new QKTextChunkIterator(QKEachChunkType(unit), text);
        return chunks != nullptr && chunks->isValid();
    }
    }
}

bool QKEachWalk::next(QKExecutionContext &context, QKValueRef &r_piece) {
    if (chunks != nullptr) {
        QKStringRef piece = nullptr;
        if (!chunks->next(context))
            return false;
        failed = !chunks->copyCurrent(piece);
        r_piece = piece;
        return !failed;
    }
    if (unit == kQKEachUnitByte) {
        if (position >= count)
            return false;
        QKDataRef byte = nullptr;
        failed = !QKDataCreateWithBytes(QKDataGetBytePtr(static_cast<QKDataRef>(whole)) + position++, 1, byte);
        r_piece = byte;
        return !failed;
    }
    QKArrayRef array = static_cast<QKArrayRef>(whole);
    QKNameRef key = nullptr;
    QKValueRef element = nullptr;
    if (by_index) {
        if (position >= count)
            return false;
        failed = !QKArrayFetchValueAtIndex(array, first_index + int32_t(position++), element);
    } else if (!QKArrayIterate(array, position, key, element)) {
        return false;
    }
    r_piece = QKValueRetain(unit == kQKEachUnitKey ? static_cast<QKValueRef>(key) : element);
    return !failed;
}

// Before each round the variable receives the next piece; when the walk ends it holds the
// last piece again, whatever the body put into it, and a text walk that found nothing
// leaves it empty.
void QKRepeat::execEach(QKExecutionContext &context) {
    QKValueRef container = nullptr;
    if (!context.evalExprAsValueDebuggable(main, line, column, kQKExecErrorRepeatValue, container))
        return;
    QKEachWalk walk{unit};
    bool begun = walk.begin(context, container);
    QKValueRelease(container);
    if (!begun) {
        QKAtPosition(context, *this);
        context.legacyThrow(kQKExecErrorRepeatValue);
        return;
    }
    QKValueRef last = nullptr, piece = nullptr;
    uint16_t error = 0;
    for (;;) {
        if (!walk.next(context, piece)) {
            error = walk.failed ? kQKExecErrorRepeatValue : 0;
            break;
        }
        QKValueRelease(last);
        last = piece;
        if (!variable->set(context, piece, kQKVariableSetInto)) {
            error = kQKExecErrorRepeatWithVariable;
            break;
        }
        if (!runBody(context)) {
            QKValueRelease(last);
            return;
        }
    }
    QKValueRef kept = last != nullptr ? last : walk.chunks != nullptr ? kQKEmptyString : nullptr;
    if (error == 0 && kept != nullptr && !variable->set(context, kept, kQKVariableSetInto))
        error = kQKExecErrorRepeatWithVariable;
    if (error != 0) {
        QKAtPosition(context, *this);
        context.legacyThrow(error);
    }
    QKValueRelease(last);
}

// ---------------------------------------------------------------------------------------
// switch

QKSwitch::~QKSwitch() {
    delete value;
    for (uint32_t i = 0; i < case_count; i++)
        delete cases[i];
    QKMemoryDeleteArray(cases);
    QKMemoryDeleteArray(case_targets);
    QKStatementListDestroy(statements);
}

static const QKStatementBlockForm kQKSwitchBlock = {
    .end_word = "switch",
    .statement_error = kQKParseErrorSwitchStatement,
    .word_error = kQKParseErrorSwitchNotAWord,
    .structure_error = kQKParseErrorCaseExpression,
    .end_error = kQKParseErrorSwitchEnd,
    .scanning_error = kQKParseErrorSwitchScanning,
    .script_end_error = 0,
};

bool QKSwitch::addCase(QKExpression *expression, uint32_t target) {
    if (target > 0xFFFF || case_count == 0xFFFF)
        return false;
    if (case_count == case_capacity) {
        uint32_t capacity = case_capacity < 4 ? 4 : case_capacity * 2u;
        if (capacity > 0xFFFF)
            capacity = 0xFFFF;
        uint32_t made = case_capacity;
        if (!QKMemoryResizeArray(capacity, sizeof *cases, cases, made))
            return false;
        made = case_capacity;
        if (!QKMemoryResizeArray(capacity, sizeof *case_targets, case_targets, made))
            return false;
        case_capacity = uint16_t(made);
    }
    cases[case_count] = expression;
    case_targets[case_count] = uint16_t(target);
    case_count++;
    return true;
}

// "case" EXPRESSION and "default" start at the body's next statement.
static int QKSwitchWord(QKStatement *owner, QKScriptTokenizer &tokenizer, QKTokenType type, QKStatementBlock &x_block) {
    QKSwitch *node = static_cast<QKSwitch *>(owner);
    if (type == kQKTokenTypeDefault) {
        if (x_block.count > 0x7FFF)
            return 0;
        node->default_target = int16_t(x_block.count);
        return 1;
    }
    if (type != kQKTokenTypeCase)
        return kQKParseNotFound;
    QKExpression *expression = nullptr;
    if (QKParseStructureExpression(tokenizer, kQKParseErrorCaseExpression, expression) == 0)
        return 0;
    if (!node->addCase(expression, x_block.count)) {
        delete expression;
        return 0;
    }
    return 1;
}

int QKSwitch::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return QKParseNested(tokenizer, [&] {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result == kQKParseToken) {
            tokenizer.backup();
            if (QKParseStructureExpression(tokenizer, kQKParseErrorSwitchExpression, value) == 0)
                return 0;
        } else if (result == kQKParseError) {
            QKParseErrorAtToken(kQKParseErrorSwitchScanning, tokenizer);
            return 0;
        }
        if (tokenizer.skipLine() != kQKParseToken) {
            QKParseErrorAtToken(kQKParseErrorSwitchEnd, tokenizer);
            return 0;
        }
        QKStatementBlock block = {&statements, 0};
        return QKStatementBlockParse(tokenizer, kQKSwitchBlock, block, QKSwitchWord, this);
    });
}

// The index of the body statement to start at: the first case whose text equals the
// switch's, else the default; -1 when none. False after an evaluation failed.
bool QKSwitch::findStart(QKExecutionContext &context, int32_t &r_target) {
    QKStringRef wanted = nullptr;
    if (value == nullptr)
        wanted = QKValueRetain(kQKTrueString);
    else if (!context.evalExprAsString(value, kQKExecErrorSwitchValue, wanted))
        return false;
    QKStringOptions options = context.getStringOptions();
    r_target = default_target;
    bool ok = true;
    for (uint32_t i = 0; i < case_count; i++) {
        QKStringRef text = nullptr;
        if (!context.evalExprAsString(cases[i], kQKExecErrorCaseValue, text)) {
            ok = false;
            break;
        }
        bool equal = QKStringIsEqualTo(text, wanted, options);
        QKValueRelease(text);
        if (equal) {
            r_target = case_targets[i];
            break;
        }
    }
    QKValueRelease(wanted);
    return ok;
}

// From the chosen statement to the end of the body: cases fall through until "break".
void QKSwitch::exec(QKExecutionContext &context) {
    int32_t target;
    if (!findStart(context, target) || target < 0)
        return;
    QKStatement *first = statements;
    for (int32_t i = 0; i < target && first != nullptr; i++)
        first = first->next;
    uint32_t status = QKStatementListExec(first, context, kQKExecErrorSwitchStatement);
    context.status = status == kQKExecutionStatusExitSwitch ? kQKExecutionStatusNormal : status;
}

// ---------------------------------------------------------------------------------------
// try
//
// The try depth is raised while the statement runs, so that nothing inside it is offered
// to the debugger. An error of the try part is caught: the error list's text goes into the
// catch variable and both lists are cleared. "pass" in the catch part raises it again with
// 603; any other error there goes on at once, without the finally part. An error in the
// finally part goes on at once; any other flow status there ends the try normally.

QKTry::~QKTry() {
    QKStatementListDestroy(try_statements);
    QKStatementListDestroy(catch_statements);
    QKStatementListDestroy(finally_statements);
    delete catch_variable;
}

static const QKStatementBlockForm kQKTryBlock = {
    .end_word = "try",
    .statement_error = kQKParseErrorTryStatement,
    .word_error = kQKParseErrorTryNotAWord,
    .structure_error = kQKParseErrorTryStatement,
    .end_error = kQKParseErrorTryEnd,
    .scanning_error = kQKParseErrorTryScanning,
    .script_end_error = 0,
};

// "catch" VARIABLE and "finally" move the block on to their parts, each once and in order.
static int QKTryWord(QKStatement *owner, QKScriptTokenizer &tokenizer, QKTokenType type, QKStatementBlock &x_block) {
    QKTry *node = static_cast<QKTry *>(owner);
    if (type == kQKTokenTypeFinally && !node->has_finally) {
        node->has_finally = true;
        x_block.tail = &node->finally_statements;
        return 1;
    }
    if (type != kQKTokenTypeCatch || node->has_finally)
        return kQKParseNotFound;
    int32_t kind;
    if (node->has_catch || tokenizer.next(kind) != kQKParseToken || !QKTokenIsPlainName(tokenizer)) {
        QKParseErrorAtToken(kQKParseErrorDeclarationName, tokenizer);
        return 0;
    }
    tokenizer.backup();
    if (QKParseVariable(tokenizer, kQKParseErrorDeclarationName, kQKParseErrorDeclarationName,
                        node->catch_variable) == 0)
        return 0;
    node->has_catch = true;
    x_block.tail = &node->catch_statements;
    return 1;
}

int QKTry::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return QKParseNested(tokenizer, [&] {
        if (tokenizer.skipLine() != kQKParseToken) {
            QKParseErrorAtToken(kQKParseErrorTryEnd, tokenizer);
            return 0;
        }
        QKStatementBlock block = {&try_statements, 0};
        return QKStatementBlockParse(tokenizer, kQKTryBlock, block, QKTryWord, this);
    });
}

// The caught error's text into the catch variable; both error lists are emptied.
void QKTry::catchError(QKExecutionContext &context) {
    QKStringRef text = nullptr;
    if (QKexecutionerrors == nullptr || !QKexecutionerrors->copyText(text))
        text = QKValueRetain(kQKEmptyString);
    if (catch_variable != nullptr) {
        catch_variable->set(context, text, kQKVariableSetInto);
        context.status = kQKExecutionStatusNormal;
    }
    QKValueRelease(text);
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->clear();
    if (QKparseerrors != nullptr)
        QKparseerrors->clear();
}

// The catch part after a caught error: its status, 0 for an error that goes on at once, or
// kQKExecutionStatusPass when "pass" raised the error again (with 603 added).
uint32_t QKTry::execCatch(QKExecutionContext &context) {
    uint32_t status = QKStatementListExec(catch_statements, context, 0);
    if (status == kQKExecutionStatusError) {
        // Outside any other try the debugger sees it, as if this try had ended.
        if (QKDebuggerIsActive() && QKtrydepth == 1 && !QKevaluatingtext) {
            QKtrydepth--;
            QKDebuggerError(context, line, column, kQKExecErrorCatchPassed);
            QKtrydepth++;
        }
        return status;
    }
    if (status != kQKExecutionStatusPass && status != kQKExecutionStatusPassToTop) {
        if (status == kQKExecutionStatusNormal && QKexecutionerrors != nullptr)
            QKexecutionerrors->clear();
        return status;
    }
    // The error list takes the caught error back from the catch variable.
    QKStringRef text = nullptr;
    if (catch_variable != nullptr) {
        QKExecValue caught = kQKExecValueNone;
        catch_variable->eval(context, caught);
        QKValueRef caught_value = nullptr;
        if (!QKExecutionStatusIsFailure(context.status) &&
            QKExecValueToValue(context, caught.kind, &caught, caught_value)) {
            context.convertToString(caught_value, text);
            QKValueRelease(caught_value);
        } else {
            QKExecValueClear(caught);
        }
        context.status = kQKExecutionStatusNormal;
    }
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->setText(text != nullptr ? text : kQKEmptyString, false);
    QKValueRelease(text);
    QKAtPosition(context, *this);
    context.legacyThrow(kQKExecErrorCatchPassed);
    context.status = kQKExecutionStatusNormal;
    return kQKExecutionStatusPass;
}

uint32_t QKTry::execParts(QKExecutionContext &context) {
    uint32_t status = QKStatementListExec(try_statements, context, 0);
    if (QKabortflag)
        return kQKExecutionStatusNormal;
    if (status == kQKExecutionStatusError) {
        catchError(context);
        status = execCatch(context);
        if (QKabortflag)
            return kQKExecutionStatusNormal;
        if (status == kQKExecutionStatusError)
            return status;
        // Raised again: the try fails once the finally part has run.
        if (status == kQKExecutionStatusPass)
            status = kQKExecutionStatusError;
    }
    uint32_t finally_status = QKStatementListExec(finally_statements, context, 0);
    if (QKabortflag)
        return kQKExecutionStatusNormal;
    if (finally_status == kQKExecutionStatusError)
        return finally_status;
    if (finally_status != kQKExecutionStatusNormal) {
        if (QKexecutionerrors != nullptr)
            QKexecutionerrors->clear();
        return kQKExecutionStatusNormal;
    }
    return status;
}

void QKTry::exec(QKExecutionContext &context) {
    QKtrydepth++;
    uint32_t status = execParts(context);
    QKtrydepth--;
    context.status = status;
}

// ---------------------------------------------------------------------------------------
// exit, next, pass, break, throw

// The exit-target words.
enum : uint16_t {
    kQKExitWordTop = 1,
    kQKExitWordRepeat = 2,
    kQKExitWordSwitch = 3,
    kQKExitWordTo = 4,
};

// Whether the current token is the name of the handler being parsed.
static bool QKTokenNamesHandler(QKScriptTokenizer &tokenizer) {
    QKHandler *handler = tokenizer.getHandler();
    QKNameRef name = tokenizer.getTokenKind() == kQKTokenKindWord ? tokenizer.getTokenName() : nullptr;
    return handler != nullptr && name != nullptr && QKNameIsEqualTo(name, handler->getName());
}

int QKExit::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorExitForm, tokenizer);
        return 0;
    }
    const QKKeywordEntry *entry;
    if (tokenizer.lookup(kQKKeywordTableExitTargets, entry) != kQKParseFound) {
        if (!QKTokenNamesHandler(tokenizer)) {
            QKParseErrorAtToken(kQKParseErrorExitForm, tokenizer);
            return 0;
        }
        exit_status = kQKExecutionStatusExitHandler;
        return 1;
    }
    switch (entry->which) {
    case kQKExitWordRepeat:
        exit_status = kQKExecutionStatusExitRepeat;
        return 1;
    case kQKExitWordSwitch:
        exit_status = kQKExecutionStatusExitSwitch;
        return 1;
    case kQKExitWordTop:
        exit_status = kQKExecutionStatusExitToTop;
        return 1;
    default:
        // "to" and a top word.
        if (tokenizer.next(kind) != kQKParseToken) {
            QKParseErrorAtToken(kQKParseErrorExitTo, tokenizer);
            return 0;
        }
        if (tokenizer.lookup(kQKKeywordTableExitTargets, entry) != kQKParseFound || entry->which != kQKExitWordTop) {
            QKParseErrorAtToken(kQKParseErrorExitForm, tokenizer);
            return 0;
        }
        exit_status = kQKExecutionStatusExitToTop;
        return 1;
    }
}

// An exit to top stops every running list and handler at its next check; the status stays
// normal so that each of them ends as if it had completed.
void QKExit::exec(QKExecutionContext &context) {
    if (exit_status == kQKExecutionStatusExitToTop) {
        QKabortflag = true;
        return;
    }
    context.status = exit_status;
}

int QKNext::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorNextWithout, tokenizer);
        return 0;
    }
    if (!tokenizer.tokenIs("repeat")) {
        QKParseErrorAtToken(kQKParseErrorNextForm, tokenizer);
        return 0;
    }
    return 1;
}

void QKNext::exec(QKExecutionContext &context) {
    context.status = kQKExecutionStatusNextRepeat;
}

int QKPass::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken || !QKTokenNamesHandler(tokenizer)) {
        QKParseErrorAtToken(kQKParseErrorPassName, tokenizer);
        return 0;
    }
    if (tokenizer.getHandler()->isPrivate()) {
        QKParseErrorAtToken(kQKParseErrorPassPrivate, tokenizer);
        return 0;
    }
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionTo) != kQKParseFound)
        return 1;
    // "to" and any word, normally "top".
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord) {
        QKParseErrorAtToken(kQKParseErrorPassName, tokenizer);
        return 0;
    }
    to_top = true;
    return 1;
}

void QKPass::exec(QKExecutionContext &context) {
    context.status = to_top ? kQKExecutionStatusPassToTop : kQKExecutionStatusPass;
}

int QKBreak::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return 1;
}

void QKBreak::exec(QKExecutionContext &context) {
    context.status = kQKExecutionStatusExitSwitch;
}

QKThrow::~QKThrow() {
    delete value;
}

int QKThrow::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return QKParseStructureExpression(tokenizer, kQKParseErrorThrowExpression, value);
}

// The thrown text becomes the whole error list, locked against further entries.
void QKThrow::exec(QKExecutionContext &context) {
    QKStringRef text = nullptr;
    if (!context.evalExprAsString(value, kQKExecErrorThrowValue, text))
        return;
    context.userThrow(text);
    QKValueRelease(text);
}
