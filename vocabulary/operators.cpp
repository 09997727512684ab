// The operator templates and their table. Operands are evaluated left first; a failed
// operand stops the operator before its operation and releases what was evaluated. The
// answer is written only when the status after the operation is no failure.

#include "vocabulary/operators.h"

#include "exec/arrays.h"
#include "exec/datetime.h"
#include "exec/files.h"
#include "exec/graphics.h"
#include "exec/interface_there.h"
#include "exec/logic.h"
#include "exec/math.h"
#include "exec/math_arithmetic.h"
#include "exec/strings.h"
#include "exec/pasteboard.h"
#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/keywords.h"
#include "script/literals.h"
#include "script/template_support.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"
#include "syntax/chunk.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

using namespace QKTableKinds;

// The bitwise operations of the Math module work on the 32 bits of signed integers; the
// operators take and answer unsigned integers (bitNot 0 is 4294967295), the same bits.
template <void (*F)(QKExecutionContext &, int32_t, int32_t, int32_t &)>
void QKBitwiseUnsigned(QKExecutionContext &ctx, uint32_t a, uint32_t b, uint32_t &r_result) {
    // The casts keep the bit pattern both ways: a signed result of -1 leaves here as 4294967295,
    // and an operand of 4294967295 goes in as -1.
    int32_t result = 0;
    F(ctx, int32_t(a), int32_t(b), result);
    r_result = uint32_t(result);
}
void QKBitwiseNotUnsigned(QKExecutionContext &ctx, uint32_t a, uint32_t &r_result) {
    int32_t result = 0;
    QKMathEvalBitwiseNot(ctx, int32_t(a), result);
    r_result = uint32_t(result);
}
constexpr QKExecOperation kBitwiseAnd = QKExecOp<QKBitwiseUnsigned<QKMathEvalBitwiseAnd>>;
constexpr QKExecOperation kBitwiseOr = QKExecOp<QKBitwiseUnsigned<QKMathEvalBitwiseOr>>;
constexpr QKExecOperation kBitwiseXor = QKExecOp<QKBitwiseUnsigned<QKMathEvalBitwiseXor>>;
constexpr QKExecOperation kBitwiseNot = QKExecOp<QKBitwiseNotUnsigned>;

} // namespace

#define QK_OP(c, w, fam, r, lk, le, rk, re, m, n, op)                                                                  \
    {.code = c,                                                                                                        \
     .words = w,                                                                                                       \
     .family = kQKOperatorFamily##fam,                                                                                 \
     .rank = r,                                                                                                        \
     .left_kind = lk,                                                                                                  \
     .left_error = le,                                                                                                 \
     .right_kind = rk,                                                                                                 \
     .right_error = re,                                                                                                \
     .method = {m, n},                                                                                                 \
     .operation = op}

// The code is the index: QKNewOperatorNode reads kQKOperators[code] directly, so a new operator
// needs its record at its own position. Records with kQKExecOpMissing have no single operation to
// run; their classes choose one from the operands or from the words parsed, as with the
// arithmetic, "is" and "there is".
extern constexpr QKOperatorInfo kQKOperators[kQKOperatorCodeLimit + 1] = {
    QK_OP(0, ")", None, 0, 0, 0, 0, 0, nullptr, 0, kQKExecOpMissing),
    QK_OP(1, "(", Grouping, 1, 0, 0, 0, 239, nullptr, 0, kQKExecOpMissing),
    QK_OP(2, "not no", Unary, 13, 0, 0, kBool, 339, "Logic.Not", 2, QKExecOp<QKLogicEvalNot>),
    QK_OP(3, "bitnot", Unary, 13, 0, 0, kUnsigned, 340, "Math.BitwiseNot", 2, kBitwiseNot),
    QK_OP(4, "^", Binary, 12, kDouble, 400, kDouble, 401, "Math.Power", 3, QKExecOp<QKMathEvalPower>),
    QK_OP(5, "there", ThereIs, 13, 0, 0, kString, 591, nullptr, 0, kQKExecOpMissing),
    QK_OP(6, "*", Arithmetic, 11, 0, 594, 0, 595, "Math.Multiply", 3, kQKExecOpMissing),
    QK_OP(7, "/", Arithmetic, 11, 0, 375, 0, 376, "Math.Over", 3, kQKExecOpMissing),
    QK_OP(8, "div", Arithmetic, 11, 0, 155, 0, 156, "Math.Div", 3, kQKExecOpMissing),
    QK_OP(9, "mod", Arithmetic, 11, 0, 318, 0, 319, "Math.Mod", 3, kQKExecOpMissing),
    QK_OP(10, "+", Arithmetic, 10, 0, 394, 0, 395, "Math.Add", 3, kQKExecOpMissing),
    QK_OP(11, "-", Arithmetic, 10, 0, 312, 0, 313, "Math.Subtract", 3, kQKExecOpMissing),
    QK_OP(12, "&", Concatenate, 9, kValue, 118, kValue, 119, "Strings.Concatenate", 3,
          QKExecOp<QKStringsEvalConcatenate>),
    QK_OP(13, "&&", Binary, 9, kString, 116, kString, 117, "Strings.ConcatenateWithSpace", 3,
          QKExecOp<QKStringsEvalConcatenateWithSpace>),
    QK_OP(14, "<", Binary, 8, kValue, 198, kValue, 199, "Logic.IsLessThan", 3, QKExecOp<QKLogicEvalIsLessThan>),
    QK_OP(15, "<= \xB2", Binary, 8, kValue, 198, kValue, 199, "Logic.IsLessThanOrEqualTo", 3,
          QKExecOp<QKLogicEvalIsLessThanOrEqualTo>),
    QK_OP(16, ">= \xB3", Binary, 8, kValue, 198, kValue, 199, "Logic.IsGreaterThanOrEqualTo", 3,
          QKExecOp<QKLogicEvalIsGreaterThanOrEqualTo>),
    QK_OP(17, ">", Binary, 8, kValue, 198, kValue, 199, "Logic.IsGreaterThan", 3,
          QKExecOp<QKLogicEvalIsGreaterThan>),
    QK_OP(18, "contains", Binary, 8, kString, 120, kString, 121, "Strings.Contains", 3,
          QKExecOp<QKStringsEvalContains>),
    QK_OP(19, "<> \xAD", Binary, 7, kValue, 198, kValue, 199, "Logic.IsNotEqualTo", 3,
          QKExecOp<QKLogicEvalIsNotEqualTo>),
    QK_OP(20, "=", Binary, 7, kValue, 198, kValue, 199, "Logic.IsEqualTo", 3, QKExecOp<QKLogicEvalIsEqualTo>),
    QK_OP(21, "is", Is, 7, 0, 268, 0, 269, nullptr, 0, kQKExecOpMissing),
    QK_OP(22, "bitand", Binary, 6, kUnsigned, 16, kUnsigned, 17, "Math.BitwiseAnd", 3, kBitwiseAnd),
    QK_OP(23, "bitxor", Binary, 5, kUnsigned, 630, kUnsigned, 631, "Math.BitwiseXor", 3, kBitwiseXor),
    QK_OP(24, "bitor", Binary, 4, kUnsigned, 372, kUnsigned, 373, "Math.BitwiseOr", 3, kBitwiseOr),
    QK_OP(25, "and", And, 3, kBool, 14, kBool, 15, "Logic.And", 3, QKExecOp<QKLogicEvalAnd>),
    QK_OP(26, "or", Or, 2, kBool, 370, kBool, 371, "Logic.Or", 3, QKExecOp<QKLogicEvalOr>),
    QK_OP(27, "wrap", Arithmetic, 11, 0, 643, 0, 644, "Math.Wrap", 3, kQKExecOpMissing),
    QK_OP(28, "begins", Binary, 8, kString, 649, kString, 648, "Strings.BeginsWith", 3,
          QKExecOp<QKStringsEvalBeginsWith>),
    QK_OP(29, "ends", Binary, 8, kString, 649, kString, 648, "Strings.EndsWith", 3, QKExecOp<QKStringsEvalEndsWith>),
};
#undef QK_OP

namespace {

// Every record sits at its code, and its kinds are those of the function it names.
constexpr bool QKOperatorTableIsConsistent() {
    // The array has one element more than the limit, so the limit itself is a valid code and the
    // loop includes it.
    for (uint32_t code = 0; code <= kQKOperatorCodeLimit; code++) {
        const QKOperatorInfo &op = kQKOperators[code];
        // A record inserted out of order would give later codes the words, kinds and errors of
        // their neighbours.
        if (op.code != code)
            return false;
        // Without an operation there are no operand kinds to compare with.
        if (!QKExecOperationIsBuilt(op.operation))
            continue;
        // A unary operator keeps its operand on the right, so right_kind is checked against the
        // operation's first and sole operand, as QKUnaryOperator::eval passes it.
        if (op.family == kQKOperatorFamilyUnary) {
            if (op.operation.arity != 1 || !QKExecKindsFit(op.right_kind, op.operation.operand_kinds[0]))
                return false;
        } else if (op.family != kQKOperatorFamilyConcatenate) {
            // Concatenation is exempt from this check because its record reads plain values while
            // its operation joins strings; QKConcatenateOperator::join converts between the two.
            if (op.operation.arity != 2 || !QKExecKindsFit(op.left_kind, op.operation.operand_kinds[0]) ||
                !QKExecKindsFit(op.right_kind, op.operation.operand_kinds[1]))
                return false;
        }
    }
    return true;
}
// A mismatch stops the build, so an operation cannot be handed operands of a kind it does not
// take.
static_assert(QKOperatorTableIsConsistent(), "operator records and their operations");

// One record for each operator of the arithmetic family, with a function for two numbers, for an
// array and a number, and for two arrays. array_error settles a number on the left of an array: 0
// means the operands may change places, any other code is thrown. So 2 * array runs as array * 2,
// while 2 - array throws 314.
const QKArithmeticInfo kQKArithmetic[] = {
    {.code = 6,
     .array_error = 0,
     .methods = {{"Math.Multiply", 3}, {"Math.MultiplyArrayByNumber", 3}, {"Math.MultiplyArrayByArray", 3}},
     .number = QKMathExecMultiplyNumberByNumber,
     .array_number = QKMathExecMultiplyArrayByNumber,
     .array_array = QKMathExecMultiplyArrayByArray},
    {.code = 7,
     .array_error = 377,
     .methods = {{"Math.Over", 3}, {"Math.OverArrayByNumber", 3}, {"Math.OverArrayByArray", 3}},
     .number = QKMathExecDivideNumberByNumber,
     .array_number = QKMathExecDivideArrayByNumber,
     .array_array = QKMathExecDivideArrayByArray},
    {.code = 8,
     .array_error = 157,
     .methods = {{"Math.Div", 3}, {"Math.DivArrayByNumber", 3}, {"Math.DivArrayByArray", 3}},
     .number = QKMathEvalDiv,
     .array_number = QKMathEvalDivArrayByNumber,
     .array_array = QKMathEvalDivArrayByArray},
    {.code = 9,
     .array_error = 320,
     .methods = {{"Math.Mod", 3}, {"Math.ModArrayByNumber", 3}, {"Math.ModArrayByArray", 3}},
     .number = QKMathEvalMod,
     .array_number = QKMathEvalModArrayByNumber,
     .array_array = QKMathEvalModArrayByArray},
    {.code = 10,
     .array_error = 0,
     .methods = {{"Math.Add", 3}, {"Math.AddNumberToArray", 3}, {"Math.AddArrayToArray", 3}},
     .number = QKMathExecAddNumberToNumber,
     .array_number = QKMathExecAddNumberToArray,
     .array_array = QKMathExecAddArrayToArray},
    {.code = 11,
     .array_error = 314,
     .methods = {{"Math.Subtract", 3}, {"Math.SubtractNumberFromArray", 3}, {"Math.SubtractArrayFromArray", 3}},
     .number = QKMathExecSubtractNumberFromNumber,
     .array_number = QKMathExecSubtractNumberFromArray,
     .array_array = QKMathExecSubtractArrayFromArray},
    {.code = 27,
     .array_error = 645,
     .methods = {{"Math.Wrap", 3}, {"Math.WrapArrayByNumber", 3}, {"Math.WrapArrayByArray", 3}},
     .number = QKMathEvalWrap,
     .array_number = QKMathEvalWrapArrayByNumber,
     .array_array = QKMathEvalWrapArrayByArray},
};

// A search by code, since the codes 6-11 and 27 are not contiguous. QKNewOperatorNode dereferences
// the answer without a test, so a new operator of the arithmetic family also needs a record in
// kQKArithmetic.
const QKArithmeticInfo *QKArithmeticFind(uint32_t code) {
    for (const QKArithmeticInfo &entry : kQKArithmetic)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// A test and its negation: "is" and "is not", "there is" and "there is not".
struct QKExecPair {
    // Index 0 holds the test and index 1 its negation, so callers index with a bool that says
    // whether "not" was read.
    QKExecMethodInfo methods[2];
    QKExecOperation operations[2];
};

// The tests of "is a" by type word (table 31), the operand as a value (error 268).
const QKExecPair kQKIsTypeTests[] = {
    {},
    {},
    {{{"Graphics.IsAColor", 2}, {"Graphics.IsNotAColor", 2}},
     {QKExecOp<QKGraphicsEvalIsAColor>, QKExecOp<QKGraphicsEvalIsNotAColor>}},
    {{{"DateTime.IsADate", 2}, {"DateTime.IsNotADate", 2}},
     {QKExecOp<QKDateTimeEvalIsADate>, QKExecOp<QKDateTimeEvalIsNotADate>}},
    {{{"Math.IsAnInteger", 2}, {"Math.IsNotAnInteger", 2}},
     {QKExecOp<QKMathEvalIsAnInteger>, QKExecOp<QKMathEvalIsNotAnInteger>}},
    {{{"Logic.IsABoolean", 2}, {"Logic.IsNotABoolean", 2}},
     {QKExecOp<QKLogicEvalIsABoolean>, QKExecOp<QKLogicEvalIsNotABoolean>}},
    {{{"Math.IsANumber", 2}, {"Math.IsNotANumber", 2}},
     {QKExecOp<QKMathEvalIsANumber>, QKExecOp<QKMathEvalIsNotANumber>}},
    {{{"Graphics.IsAPoint", 2}, {"Graphics.IsNotAPoint", 2}},
     {QKExecOp<QKGraphicsEvalIsAPoint>, QKExecOp<QKGraphicsEvalIsNotAPoint>}},
    {{{"Graphics.IsARectangle", 2}, {"Graphics.IsNotARectangle", 2}},
     {QKExecOp<QKGraphicsEvalIsARectangle>, QKExecOp<QKGraphicsEvalIsNotARectangle>}},
    {{{"Arrays.IsAnArray", 2}, {"Arrays.IsNotAnArray", 2}},
     {QKExecOp<QKArraysEvalIsAnArray>, QKExecOp<QKArraysEvalIsNotAnArray>}},
    {{{"Strings.IsAscii", 2}, {"Strings.IsNotAscii", 2}},
     {QKExecOp<QKStringsEvalIsAscii>, QKExecOp<QKStringsEvalIsNotAscii>}},
};
// The first two records of kQKIsTypeTests are empty and stand for words that name no type.
// parseTypeWord refuses any number below this one, so eval does not reach an empty record.
constexpr uint32_t kQKIsTypeFirst = 2;
// This type word needs a second word after it, which parseTypeWord asks for.
constexpr uint32_t kQKIsTypeAscii = 10;

// A bare "is" compares with the same two operations as "=" and "<>".
const QKExecPair kQKIsEqual = {{{"Logic.IsEqualTo", 3}, {"Logic.IsNotEqualTo", 3}},
                               {QKExecOp<QKLogicEvalIsEqualTo>, QKExecOp<QKLogicEvalIsNotEqualTo>}};
// The text searched first, then the part sought.
const QKExecPair kQKIsIn = {{{"Strings.Contains", 3}, {"Strings.DoesNotContain", 3}},
                            {QKExecOp<QKStringsEvalContains>, QKExecOp<QKStringsEvalDoesNotContain>}};
// Takes a point and a rectangle, in the order written, so eval sets these two kinds in place of
// strings.
const QKExecPair kQKIsWithin = {{{"Graphics.IsWithin", 3}, {"Graphics.IsNotWithin", 3}},
                                {QKExecOp<QKGraphicsEvalIsWithin>, QKExecOp<QKGraphicsEvalIsNotWithin>}};
// Run by evalAmongTheKeys and not by the common path of eval, because the right operand is read
// with looser rules.
const QKExecPair kQKIsAmongTheKeys = {{{"Arrays.IsAmongTheKeysOf", 3}, {"Arrays.IsNotAmongTheKeysOf", 3}},
                                      {QKExecOp<QKArraysEvalIsAmongTheKeysOf>,
                                       QKExecOp<QKArraysEvalIsNotAmongTheKeysOf>}};
// Forms 9-10 and 11-12.
const QKExecPair kQKIsAmongPasteboard[2] = {
    {{{"Pasteboard.IsAmongTheKeysOfTheDragData", 2}, {"Pasteboard.IsNotAmongTheKeysOfTheDragData", 2}},
     {QKExecOp<QKPasteboardEvalIsAmongTheKeysOfTheDragData>, QKExecOp<QKPasteboardEvalIsNotAmongTheKeysOfTheDragData>}},
    {{{"Pasteboard.IsAmongTheKeysOfTheClipboardData", 2}, {"Pasteboard.IsNotAmongTheKeysOfTheClipboardData", 2}},
     {QKExecOp<QKPasteboardEvalIsAmongTheKeysOfTheClipboardData>,
      QKExecOp<QKPasteboardEvalIsNotAmongTheKeysOfTheClipboardData>}}};
// "there is" by kind: folders (and every other kind), files, processes.
template <typename T, void (*F)(QKExecutionContext &, T, bool &)>
void QKOperatorThereIsNot(QKExecutionContext &ctx, T thing, bool &r_answer) {
    // The negation is made from the positive test, so the two answers cannot drift apart.
    F(ctx, thing, r_answer);
    r_answer = !r_answer;
}
// The order matters to QKThereIsOperator::eval, which maps kind 2 to index 1, kind 3 to index 2
// and any other kind to index 0.
const QKExecPair kQKThereIs[3] = {
    {{{"Files.ThereIsAFolder", 2}, {"Files.ThereIsNotAFolder", 2}},
     {QKExecOp<QKFilesEvalThereIsAFolder>, QKExecOp<QKOperatorThereIsNot<QKStringRef, QKFilesEvalThereIsAFolder>>}},
    {{{"Files.ThereIsAFile", 2}, {"Files.ThereIsNotAFile", 2}},
     {QKExecOp<QKFilesEvalThereIsAFile>, QKExecOp<QKOperatorThereIsNot<QKStringRef, QKFilesEvalThereIsAFile>>}},
    {{{"Files.ThereIsAProcess", 2}, {"Files.ThereIsNotAProcess", 2}},
     {QKExecOp<QKFilesEvalThereIsAProcess>, QKExecOp<QKOperatorThereIsNot<QKNameRef, QKFilesEvalThereIsAProcess>>}}};

// The tests of "is among" by chunk type, with the kind of both operands. The chars are the
// forms of "in" and have no record here; the keys have their own.
struct QKIsAmongTest {
    // A key to search for, not an index: the numbers skip 66, which becomes a form of "in".
    uint32_t chunk_type;
    uint8_t kind;
    QKExecPair test;
};
// The noun is both quoted into the method names and pasted into the function names: Lines gives
// "Strings.IsAmongTheLinesOf" and QKStringsEvalIsAmongTheLinesOf. The bytes are written out by
// hand since their operands are data and not strings.
#define QK_AMONG(type, Name)                                                                                           \
    {type,                                                                                                             \
     kString,                                                                                                          \
     {{{"Strings.IsAmongThe" #Name "Of", 3}, {"Strings.IsNotAmongThe" #Name "Of", 3}},                                 \
      {QKExecOp<QKStringsEvalIsAmongThe##Name##Of>, QKExecOp<QKStringsEvalIsNotAmongThe##Name##Of>}}}
const QKIsAmongTest kQKIsAmongTests[] = {
    QK_AMONG(59, Lines),
    QK_AMONG(60, Paragraphs),
    QK_AMONG(61, Sentences),
    QK_AMONG(62, Items),
    QK_AMONG(63, Words),
    QK_AMONG(64, TrueWords),
    QK_AMONG(65, Tokens),
    QK_AMONG(67, Codepoints),
    QK_AMONG(68, Codeunits),
    {69,
     kData,
     {{{"Strings.IsAmongTheBytesOf", 3}, {"Strings.IsNotAmongTheBytesOf", 3}},
      {QKExecOp<QKStringsEvalIsAmongTheBytesOf>, QKExecOp<QKStringsEvalIsNotAmongTheBytesOf>}}},
};
#undef QK_AMONG

// The numbers from here on are compared with what the keyword tables answer for a word, so they
// have to change together with those tables. The operator codes among them are also positions in
// kQKOperators.
constexpr uint32_t kQKChunkTypeChars = 66;
constexpr uint32_t kQKChunkTypeKeys = 72;
constexpr uint16_t kQKFunctionCodeWithin = 256;
constexpr uint16_t kQKFunctionCodeKeys = 103;
constexpr uint16_t kQKPropertyDragData = 118;
constexpr uint16_t kQKPropertyClipboardData = 123;
constexpr uint16_t kQKOperatorCodeIs = 21;
constexpr uint16_t kQKOperatorCodeNot = 2;
constexpr uint16_t kQKOperatorCodeBegins = 28;
constexpr uint16_t kQKOperatorCodeEnds = 29;
constexpr uint16_t kQKRepeatFormWith = 7;
constexpr uint16_t kQKOptionString = 19;

// Null means that the noun has no test. parseAmong uses that to refuse the noun, which is what
// lets eval dereference the answer without testing it.
const QKIsAmongTest *QKIsAmongFind(uint32_t chunk_type) {
    for (const QKIsAmongTest &test : kQKIsAmongTests)
        if (test.chunk_type == chunk_type)
            return &test;
    return nullptr;
}

// Looks up the token just read, without moving on. The entry is cleared first, so after a miss a
// caller can still test it for null, as parseAmong does in its second condition.
bool QKTokenIsFactor(QKScriptTokenizer &tokenizer, const QKKeywordEntry *&r_entry) {
    r_entry = nullptr;
    return tokenizer.lookup(kQKKeywordTableFactors, r_entry) == kQKParseFound;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Flat number programs.

namespace {

// The step of the mark below: it gives way at once.
double *QKGiveWayToTree(const QKNumberStep &, double *) {
    return nullptr;
}

// The mark of an operator that keeps its tree's evaluation: a program whose one step gives
// way, so that an operator runs whatever program it holds without testing for the mark.
struct QKKeepTreeProgram {
    // The same layout as a real program, whose steps begin right after the header; the assertion
    // below holds the compiler to it.
    QKNumberProgram header;
    QKNumberStep step;
};
// One static mark is shared by all operators. It was not allocated, so it must not reach operator
// delete; QKReleaseNumberProgram sees to that.
QKKeepTreeProgram s_keep_tree_program = {{}, {&QKGiveWayToTree, kQKNumberStepNone, {}, {}}};
QKNumberProgram &s_keep_tree = s_keep_tree_program.header;
static_assert(offsetof(QKKeepTreeProgram, step) == sizeof(QKNumberProgram), "the mark's step follows its header");

// An operator's program pointer has three states: null when no build was tried yet, the mark when
// the tree is to be used, and otherwise a block that the operator owns. This is true for the last
// alone.
bool QKIsNumberProgram(const QKNumberProgram *program) {
    return program != nullptr && program != &s_keep_tree;
}

// Frees the raw block got from ::operator new in QKFinishNumberProgram. No destructor runs, so the
// header and the steps must not come to own anything. Null and the mark are passed over, so
// callers need no test.
void QKReleaseNumberProgram(QKNumberProgram *program) {
    if (QKIsNumberProgram(program))
        ::operator delete(program);
}

// The root's program once its tree has added its steps (built), else the mark; the operators
// inside the tree keep their generic evaluation then.
QKNumberProgram *QKFinishNumberProgram(QKNumberProgramBuilder &builder, bool built, QKNumberProgram **root_slot) {
    // The mark records the failure, so the operator does not try to build again at each
    // evaluation. The inner operators are left untouched on this path and can still build programs
    // of their own.
    if (!built || !builder.complete())
        return &s_keep_tree;
    // One block of the header, the steps and the end's step after them.
    size_t steps_size = builder.count * sizeof(QKNumberStep);
    // A program of n steps takes the header and n + 1 steps in one block, so one delete frees it
    // all. Running out of memory is no error here: the operator falls back to its tree.
    void *block = ::operator new(sizeof(QKNumberProgram) + steps_size + sizeof(QKNumberStep), std::nothrow);
    if (block == nullptr)
        return &s_keep_tree;
    // Constructed in place at the start of the block; the returned pointer is therefore also the
    // address to free.
    QKNumberProgram *made = new (block) QKNumberProgram;
    made->count = builder.count;
    made->literal_as_text = builder.literal_as_text;
    // The builder's steps last only as long as the caller's local builder, so they are copied
    // behind the header. A byte copy requires steps that can be copied as plain memory.
    std::memcpy(made + 1, builder.steps, steps_size);
    QKNumberStep *steps = reinterpret_cast<QKNumberStep *>(made + 1);
    // Done on the copies, in their final place, and before the program can be run for the first
    // time.
    for (uint32_t i = 0; i < made->count; i++)
        QKMathPrepareNumberStep(steps[i]);
    // The end's step lies at index count and is not included in the count.
    new (&steps[made->count]) QKNumberStep;
    QKMathPrepareNumberEnd(steps[made->count]);
    // The root's program now covers these operators. In a + b * c the "+" is the root: its program
    // computes the product too, and the slot of "*" gets the mark. If the root's program later
    // gives way, the "*" goes to its tree without first trying a program of its own.
    for (uint32_t i = 0; i < builder.inner_count; i++) {
        if (builder.inner[i] == root_slot)
            continue;
        // An inner operator may already have been evaluated by itself and own a program, which has
        // to be freed before its slot is overwritten. The root's slot was skipped because the
        // caller assigns the returned program to it.
        QKReleaseNumberProgram(*builder.inner[i]);
        *builder.inner[i] = &s_keep_tree;
    }
    return made;
}

// Maps an operator code to its step. A code without one gives kQKNumberStepNone, on which
// addNumberSteps refuses and the whole tree above it keeps its generic evaluation.
QKNumberStepCode QKArithmeticStep(uint32_t code) {
    switch (code) {
    case 6:
        return kQKNumberStepMultiply;
    case 7:
        return kQKNumberStepDivide;
    case 8:
        return kQKNumberStepDiv;
    case 9:
        return kQKNumberStepMod;
    case 10:
        return kQKNumberStepAdd;
    case 11:
        return kQKNumberStepSubtract;
    case 27:
        return kQKNumberStepWrap;
    default:
        return kQKNumberStepNone;
    }
}

// The comparisons over numbers; the others have no step.
QKNumberStepCode QKComparisonStep(uint32_t code) {
    switch (code) {
    case 14:
        return kQKNumberStepLess;
    case 15:
        return kQKNumberStepLessOrEqual;
    case 16:
        return kQKNumberStepGreaterOrEqual;
    case 17:
        return kQKNumberStepGreater;
    case 19:
        return kQKNumberStepNotEqual;
    case 20:
        return kQKNumberStepEqual;
    // The other operators of the same class end here, among them "^", "&&", "contains" and the
    // bitwise ones. Their buildProgram then gives the mark.
    default:
        return kQKNumberStepNone;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// The simple templates.

void QKGroupingOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // Parentheses keep their content as the right operand; without one the record's error, 239, is
    // thrown.
    if (right == nullptr) {
        context.legacyThrow(m_info->right_error);
        return;
    }
    context.evalExprAsExecValue(right, m_info->right_error, r_value);
}

// Parentheses add no step of their own, so (a + b) * c can still become one program. Whether
// literals are read as numbers or as text is passed on unchanged.
bool QKGroupingOperator::addNumberSteps(QKNumberProgramBuilder &builder, bool numeric) {
    return right != nullptr && right->addNumberSteps(builder, numeric);
}

void QKUnaryOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // The operand of a unary operator is its right one. The kind to convert it to, the error and
    // the operation all come from the record, so one class serves "not" and "bitnot".
    QKTemplateOperand operand = {right, m_info->right_kind, m_info->right_error};
    QKTemplateEvalAndRun(context, &operand, 1, m_info->operation, m_info->operation.answer_kind, r_value, false);
}

// The answer of the parse methods here is 0 for a failure, 1 when a right operand is still to be
// read, and 5 when the operator is complete.
int QKBinaryOperator::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    if (m_info->code != kQKOperatorCodeBegins && m_info->code != kQKOperatorCodeEnds)
        return 1;
    // "begins" and "ends" are two-word operators: "with" has to follow, and it is consumed here so
    // that the right operand starts after it.
    if (tokenizer.skipToken(kQKKeywordTableRepeatForms, kQKTokenTypePlain, kQKRepeatFormWith) != kQKParseFound) {
        QKParseErrorAtToken(kQKParseErrorWithMissing, tokenizer);
        return 0;
    }
    return 1;
}

// The operator owns its program. The release ignores null and the shared mark, so it does not
// matter whether the operator was ever evaluated.
QKBinaryOperator::~QKBinaryOperator() {
    QKReleaseNumberProgram(m_program);
}

// Out of line, so that the evaluation keeps a small frame.
QKNumberProgram *QKBinaryOperator::buildProgram() {
    // The operands as values (a literal as its text), as the template reads them.
    QKNumberStepCode step = QKComparisonStep(m_info->code);
    QKNumberProgramBuilder builder;
    // The steps go in operand order with the operation last: for a < b, first a, then b, then the
    // comparison of the two. The chain stops at the first part that has no steps, and
    // QKFinishNumberProgram then gives up what was gathered.
    bool built = step != kQKNumberStepNone && left != nullptr && right != nullptr &&
                 left->addNumberSteps(builder, false) && right->addNumberSteps(builder, false) &&
                 builder.operation(step);
    return QKFinishNumberProgram(builder, built, &m_program);
}

void QKBinaryOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // Built at the first evaluation and kept for the node's life. The pointer is not null
    // afterwards, since a failed build stores the mark.
    if (m_program == nullptr) [[unlikely]]
        m_program = buildProgram();
    double answer;
    // The program answers a comparison as a double, where anything but 0 is true. When it has no
    // answer, which includes the mark's case, the operands are evaluated from the start by the
    // template below, which also handles text and reports errors.
    if (QKNumberProgramRun(*m_program, context.convertOctals, answer)) {
        QKExecValueSetBool(r_value, answer != 0);
        return;
    }
    QKTemplateOperand operands[2] = {{left, m_info->left_kind, m_info->left_error},
                                     {right, m_info->right_kind, m_info->right_error}};
    QKTemplateEvalAndRun(context, operands, 2, m_info->operation, m_info->operation.answer_kind, r_value, false);
}

// "and" and "or": the left operand decides when it is the operator's absorbing value.
static void QKShortCircuitEval(QKExecutionContext &context, const QKOperatorInfo &info, QKExpression *left,
                               QKExpression *right, bool decisive, QKExecValue &r_value) {
    QKExecValue a;
    // A failed left operand ends the evaluation with r_value untouched, and the right one is not
    // evaluated.
    if (!QKTemplateEvalOperand(context, left, info.left_kind, info.left_error, a))
        return;
    // In "false and x" the answer is false without evaluating x, so neither an error nor a side
    // effect of x occurs. Scripts can rely on this to guard the right operand with the left.
    if (a.bool_value == decisive) {
        QKExecValueSetBool(r_value, decisive);
        return;
    }
    QKExecValue b;
    // The left operand is a boolean by now and owns nothing, so there is nothing to release when
    // the right one fails.
    if (!QKTemplateEvalOperand(context, right, info.right_kind, info.right_error, b))
        return;
    void *payloads[2] = {&a, &b};
    QKExecValue answer = kQKExecValueNone;
    if (QKExecOperationRun(context, info.operation, payloads, &answer))
        QKTemplateGiveAnswer(context, kBool, answer, r_value);
}

// False settles an "and"; a true left operand leaves the decision to the right one.
void QKAndOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKShortCircuitEval(context, *m_info, left, right, false, r_value);
}

// True settles an "or": "true or x" gives true without evaluating x.
void QKOrOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKShortCircuitEval(context, *m_info, left, right, true, r_value);
}

// ---------------------------------------------------------------------------------------
// Arithmetic.

// One operand as a double or an array; an absent one is 0. The error is thrown without a
// hint when it cannot be had.
static bool QKArithmeticOperand(QKExecutionContext &context, QKExpression *expr, uint16_t error,
                                QKExecValue &r_operand) {
    // Starts as an empty record, so the clear on the failure path has something valid to work on
    // even if the evaluation wrote nothing.
    r_operand = kQKExecValueNone;
    if (expr == nullptr) {
        QKExecValueSetDouble(r_operand, 0.0);
        return true;
    }
    // Evaluated without a wanted kind, because either a number or an array will do and the
    // operand's own value decides which.
    expr->eval(context, r_operand);
    // Most operands are numbers already: no conversion call for them.
    if (!QKExecutionStatusIsFailure(context.status) &&
        (r_operand.kind == kQKExecValueKindDouble || context.convertExecValueToNumberOrArray(r_operand)))
        return true;
    // Reached both when the evaluation failed and when it gave something that is neither a number
    // nor an array. In the second case the record still owns that value, so it is released before
    // the operator's error is thrown.
    QKExecValueClear(r_operand);
    context.legacyThrow(error);
    return false;
}

QKArithmeticOperator::~QKArithmeticOperator() {
    QKReleaseNumberProgram(m_program);
}

// The operator starts the build through its own addNumberSteps, which also registers its own slot
// as an inner one. Passing &m_program as the root is what keeps QKFinishNumberProgram from marking
// it.
QKNumberProgram *QKArithmeticOperator::buildProgram() {
    QKNumberProgramBuilder builder;
    bool built = addNumberSteps(builder, true);
    return QKFinishNumberProgram(builder, built, &m_program);
}

// The flag that asks for numbers is ignored because arithmetic reads its operands as numbers
// whatever surrounds it; both operands are asked with true.
bool QKArithmeticOperator::addNumberSteps(QKNumberProgramBuilder &builder, bool) {
    // An absent operand is 0, as the tree reads it.
    QKNumberStepCode step = QKArithmeticStep(m_info->code);
    // The slot is registered before the operands add theirs, so a finished root can switch this
    // operator to its tree. Left goes before right, which matters to the operators that do not
    // commute: a - b would otherwise come out as b - a.
    return step != kQKNumberStepNone && builder.addInner(&m_program) &&
           (left == nullptr ? builder.pushConstant(0.0) : left->addNumberSteps(builder, true)) &&
           (right == nullptr ? builder.pushConstant(0.0) : right->addNumberSteps(builder, true)) &&
           builder.operation(step);
}

void QKArithmeticOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // The same lazy build as for the comparisons: the first evaluation pays for it and the later
    // ones go straight to the run.
    if (m_program == nullptr) [[unlikely]]
        m_program = buildProgram();
    // The program writes its answer only when it has one: the record is set in place.
    if (QKNumberProgramRun(*m_program, context.convertOctals, r_value.double_value)) {
        // The kind is written after the run has succeeded, so the record is not called a double
        // while it holds no answer. The old content is overwritten without a release: r_value must
        // own nothing on entry.
        r_value.kind = kQKExecValueKindDouble;
        return;
    }
    evalTree(context, r_value);
}

void QKArithmeticOperator::evalTree(QKExecutionContext &context, QKExecValue &r_value) {
    // The flag tells the operands that they are evaluated for arithmetic. The old value is saved
    // and put back, not simply cleared, because this operator may itself be the operand of another
    // one. Each way out has to restore it.
    bool saved = context.numericEvaluation;
    context.numericEvaluation = true;
    QKExecValue a, b;
    if (!QKArithmeticOperand(context, left, m_info->left_error, a)) {
        context.numericEvaluation = saved;
        return;
    }
    // The left operand may be an array with a reference of its own, which would be lost if it were
    // not released here.
    if (!QKArithmeticOperand(context, right, m_info->right_error, b)) {
        QKExecValueClear(a);
        context.numericEvaluation = saved;
        return;
    }
    // The operands are done, so the flag is restored before the operation runs; the code below
    // needs no care for it.
    context.numericEvaluation = saved;

    const QKArithmeticInfo &ops = *m_arithmetic;
    // After QKArithmeticOperand each operand is a double or an array, so these two flags cover the
    // four cases.
    bool a_array = a.kind == kQKExecValueKindArray, b_array = b.kind == kQKExecValueKindArray;
    QKExecValue answer = kQKExecValueNone;
    if (a_array && b_array) {
        ops.array_array(context, a.arrayref, b.arrayref, answer.arrayref);
    } else if (a_array) {
        ops.array_number(context, a.arrayref, b.double_value, answer.arrayref);
    } else if (b_array) {
        // A number on the left and an array on the right. With array_error 0 the two change
        // places, so 2 + array runs as array + 2. For the others the order matters, and the
        // operator's error is thrown instead: 377 for a number divided by an array.
        if (ops.array_error != 0) {
            context.legacyThrow(ops.array_error);
        } else {
            ops.array_number(context, b.arrayref, a.double_value, answer.arrayref);
        }
    } else {
        ops.number(context, a.double_value, b.double_value, answer.double_value);
    }
    // The reference of an array answer moves to r_value, so the answer is not released on this
    // path. Its kind is set from the operands, since the operations write the bare number or
    // array.
    if (!QKExecutionStatusIsFailure(context.status)) {
        r_value = answer;
        r_value.kind = a_array || b_array ? kQKExecValueKindArray : kQKExecValueKindDouble;
    } else if (a_array || b_array) {
        // A failed operation may have left an array in the answer; nobody else would release it.
        QKValueRelease(answer.arrayref);
    }
    // The operations borrowed the operand arrays, so the references are given up here, after a
    // success and after a failure alike. Doubles own nothing.
    if (a_array)
        QKExecValueClear(a);
    if (b_array)
        QKExecValueClear(b);
}

// ---------------------------------------------------------------------------------------
// Concatenation.

static bool QKValueIsData(QKValueRef value) {
    return QKValueGetTypeCode(value) == kQKValueTypeCodeData;
}

// True gives the caller a reference to each value, which it must release or hand to join. On a
// failure of the right operand the left one is released and nulled, so the caller is left with
// nothing to clean up.
bool QKConcatenateOperator::evalOperands(QKExecutionContext &context, QKValueRef &r_left, QKValueRef &r_right) {
    r_left = nullptr;
    r_right = nullptr;
    if (!context.evalExprAsValue(left, m_info->left_error, r_left))
        return false;
    if (!context.evalExprAsValue(right, m_info->right_error, r_right)) {
        QKValueRelease(r_left);
        r_left = nullptr;
        return false;
    }
    return true;
}

// join takes over both references, so there is no release here.
void QKConcatenateOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKValueRef a = nullptr, b = nullptr;
    if (evalOperands(context, a, b))
        join(context, a, b, r_value);
}

QKConcatenateOperator::~QKConcatenateOperator() { delete m_held; }

// Flattens a tree of joins into a list of pieces from left to right. For i & "," & j it gives the
// variable i, a text of length 1 and the variable j. A false can leave the key partly filled, so
// the caller must throw it away then.
bool QKConcatenateOperator::findHeldPieces(QKExecutionContext &context, QKExpression *operand, HeldKey &x_key) {
    if (x_key.count == HeldKey::kMaxPieces)
        return false;
    if (QKVarref *ref = dynamic_cast<QKVarref *>(operand)) {
        // An element of an array variable is refused: its subscripts would have to be evaluated,
        // while a piece can just be read where it is held.
        if (ref->dimension_count != 0)
            return false;
        // The reference and not its value is kept, so the piece stays right when the variable
        // changes between two evaluations.
        x_key.pieces[x_key.count++] = {ref, 0, 0};
        return true;
    }
    if (QKLiteral *literal = dynamic_cast<QKLiteral *>(operand)) {
        // Quoted text only: a number's text would follow the numberFormat.
        uint32_t type = QKValueGetTypeCode(literal->value);
        if (type != kQKValueTypeCodeString && type != kQKValueTypeCodeName)
            return false;
        // The record borrows the literal's value without a retain, so it must not be cleared
        // afterwards.
        QKExecValue text = kQKExecValueNone;
        text.kind = kQKExecValueKindValue;
        text.valueref = literal->value;
        // The texts of all pieces share one buffer, each piece keeping its offset and length. For
        // "k" & i & "," the buffer is "k," with the pieces at 0 and 1, both of length 1.
        uint32_t start = x_key.text_length;
        if (!context.appendKeyText(text, x_key.text, x_key.text_length))
            return false;
        x_key.pieces[x_key.count++] = {nullptr, uint16_t(start), uint16_t(x_key.text_length - start)};
        return true;
    }
    // Nested joins of the same class are taken apart. Anything else, such as "&&", a function or
    // arithmetic, has to be evaluated and ends the search.
    QKConcatenateOperator *join = dynamic_cast<QKConcatenateOperator *>(operand);
    return join != nullptr && findHeldPieces(context, join->left, x_key) && findHeldPieces(context, join->right, x_key);
}

// Appends the pieces at x_length in a buffer of kQKKeyTextLimit characters. On false the buffer
// may already hold a part of the text and x_length may have moved, so the caller must not use
// either.
bool QKConcatenateOperator::appendHeldText(QKExecutionContext &context, char *x_buffer, uint32_t &x_length) const {
    for (uint32_t i = 0; i < m_held->count; i++) {
        const HeldKey::Piece &piece = m_held->pieces[i];
        if (piece.ref == nullptr) {
            // The texts' total fits the buffer; so does a text before the first reference.
            if (piece.length > kQKKeyTextLimit - x_length)
                return false;
            // Short texts: a loop costs less than the call.
            const char *text = m_held->text + piece.offset;
            for (uint32_t k = 0; k < piece.length; k++)
                x_buffer[x_length + k] = text[k];
            x_length += piece.length;
            continue;
        }
        // The common variable (a local or global) found inline, any other the long way.
        QKVariable *variable = piece.ref->directVariable();
        // The held value is borrowed from the variable and read at once. Null means that it cannot
        // be read in place, and the caller falls back to a full evaluation.
        const QKExecValue *held = variable != nullptr ? &variable->getExecValue() : piece.ref->heldExecValue(context);
        if (held == nullptr || !context.appendKeyText(*held, x_buffer, x_length))
            return false;
    }
    return true;
}

bool QKConcatenateOperator::hasHeldPieces(QKExecutionContext &context) {
    // The search runs once for each node, since the tree does not change between evaluations, and
    // both outcomes are remembered. Running out of memory counts as a no.
    if (m_held_state == kQKHeldUnknown) {
        HeldKey *held = new (std::nothrow) HeldKey;
        if (held != nullptr && findHeldPieces(context, left, *held) && findHeldPieces(context, right, *held)) {
            m_held = held;
            m_held_state = kQKHeldYes;
        } else {
            delete held;
            m_held_state = kQKHeldNo;
        }
    }
    // The key is set in the yes state alone, so testing the pointer is enough, and appendHeldText
    // may dereference it after a true answer.
    return m_held != nullptr;
}

// The first test must come first: it builds m_held, which appendHeldText reads without checking. A
// false means no key text, not an error in the script.
bool QKConcatenateOperator::evalKeyText(QKExecutionContext &context, char *x_buffer, uint32_t &x_length) {
    return hasHeldPieces(context) && appendHeldText(context, x_buffer, x_length);
}

// Tries the cheapest way first: the text of held pieces, then the name of the two joined operands,
// then the full join. A key found by name is left in r_key; kQKKeyValue means that the joined
// value is in r_value instead; kQKKeyFailed means that the evaluation failed.
uint32_t QKConcatenateOperator::evalAsKey(QKExecutionContext &context, QKNameRef &r_key, QKValueRef &r_value) {
    // Quoted texts and plain variables joined ("k" & i, i & "," & j): the key's text
    // gathered where they are held, with nothing made but a new key's name. Any other join,
    // or one that does not fit, is evaluated as below; reading held operands twice changes
    // nothing.
    if (hasHeldPieces(context)) {
        char buffer[kQKKeyTextLimit];
        uint32_t length = 0;
        if (appendHeldText(context, buffer, length))
            return context.nameOfKeyText(buffer, length, r_key);
    }
    // A quoted left operand ("k" & i) is its own value: it cannot fail and needs no
    // conversion, so it is lent as it is instead of going through the typed evaluation.
    if (m_left_literal == kQKLeftLiteralUnknown) {
        // Remembered in the node so that the dynamic cast is paid for once and not at each lookup.
        m_left_literal = dynamic_cast<QKLiteral *>(left) != nullptr ? kQKLeftLiteralYes : kQKLeftLiteralNo;
    }
    QKValueRef a = nullptr, b = nullptr;
    if (m_left_literal == kQKLeftLiteralYes) {
        // Retained even though the literal outlives this call, because the code below releases the
        // left value without asking where it came from. The static cast rests on the dynamic one
        // that set the state.
        a = QKValueRetain(static_cast<QKLiteral *>(left)->value);
    } else if (!context.evalExprAsValue(left, m_info->left_error, a)) {
        return kQKKeyFailed;
    }
    // The right operand as it comes: a double (an index, a counter) has its text written
    // without a number made of it.
    QKExecValue right_value;
    // The left value is already held at this point, so a failing right operand must release it.
    if (!context.evalExprAsExecValue(right, m_info->right_error, right_value)) {
        QKValueRelease(a);
        return kQKKeyFailed;
    }
    // Stays so for the kinds not listed in the next test, which then take the conversion below, as
    // do texts whose name could not be formed.
    uint32_t formed = kQKKeyNotFormed;
    if (right_value.kind == kQKExecValueKindDouble || QKExecValueIsValueKind(right_value.kind) ||
        right_value.kind == kQKExecValueKindNone)
        formed = context.nameOfJoinedTexts(a, right_value, r_key);
    // This covers a failure as well as a name: either way both operands are finished with and
    // their references end here.
    if (formed != kQKKeyNotFormed) {
        QKValueRelease(a);
        QKExecValueClear(right_value);
        return formed;
    }
    // As the typed evaluation of the right operand would have converted it.
    if (!context.convertExecValue(right_value.kind, &right_value, kQKExecValueKindValue, &b)) {
        // The right operand was evaluated without asking for a value, so its error has not been
        // reported yet. The record's error is added here and the status set by hand.
        if (QKexecutionerrors != nullptr)
            QKexecutionerrors->addCode(m_info->right_error, context.line, context.column);
        context.status = kQKExecutionStatusError;
        QKValueRelease(a);
        return kQKKeyFailed;
    }
    // Data, UTF-16 text or a long key: the joined value, as eval makes it.
    QKExecValue joined = kQKExecValueNone;
    // join releases a and b, so neither may be touched or released after this line.
    join(context, a, b, joined);
    if (QKExecutionStatusIsFailure(context.status)) {
        QKExecValueClear(joined);
        return kQKKeyFailed;
    }
    return context.convertExecValue(joined.kind, &joined, kQKExecValueKindValue, &r_value) ? kQKKeyValue
                                                                                           : kQKKeyFailed;
}

// Takes over the references to a and b and releases them at the end on both branches. Both eval
// and evalAsKey rely on that.
void QKConcatenateOperator::join(QKExecutionContext &context, QKValueRef a, QKValueRef b, QKExecValue &r_value) {
    QKExecValue answer = kQKExecValueNone;
    // Bytes are joined as bytes only when both sides are data. Data with text goes through the
    // string branch and gives a string.
    if (QKValueIsData(a) && QKValueIsData(b)) {
        QKStringsEvalConcatenateData(context, reinterpret_cast<QKDataRef>(a), reinterpret_cast<QKDataRef>(b),
                                     answer.dataref);
        QKTemplateGiveAnswer(context, kData, answer, r_value);
    } else {
        QKStringRef sa = nullptr, sb = nullptr;
        // When the left conversion fails the right one is not tried, and sb keeps its null for the
        // release below.
        if (context.convertToString(a, sa) && context.convertToString(b, sb)) {
            void *payloads[2] = {&sa, &sb};
            m_info->operation.call(context, payloads, &answer);
            QKTemplateGiveAnswer(context, kString, answer, r_value);
        } else {
            // No text of an operand: fail, so that the statement reports its own error
            // instead of storing an empty answer.
            context.status = kQKExecutionStatusError;
        }
        QKValueRelease(sa);
        QKValueRelease(sb);
    }
    QKValueRelease(a);
    QKValueRelease(b);
}

// ---------------------------------------------------------------------------------------
// "is".

int QKIsOperator::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    bool negated = tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeUnaryOperator, kQKOperatorCodeNot) ==
                   kQKParseFound;
    // Provisional: this is the form of a plain "is not". The words read next may replace it, which
    // is why negated is kept as well.
    if (negated)
        form = kQKIsFormNotEqual;
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorIsNothing, tokenizer);
        return 0;
    }
    const QKKeywordEntry *entry = nullptr;
    if (QKTokenIsFactor(tokenizer, entry)) {
        if (entry->type == kQKTokenTypeIn) {
            // "is in" takes the rank of "contains", 8, in place of the 7 of "is", so that both
            // ways of writing the test bind alike.
            rank = 8;
            form = negated ? kQKIsFormNotIn : kQKIsFormIn;
        } else if (entry->type == kQKTokenTypeFunction && entry->which == kQKFunctionCodeWithin) {
            form = negated ? kQKIsFormNotWithin : kQKIsFormWithin;
        } else {
            // A factor that belongs to no form of "is" begins the right operand, as "the" may. It
            // is put back for the expression parser, and the operator stays a comparison.
            tokenizer.backup();
        }
        return 1;
    }
    if (tokenizer.lookup(kQKKeywordTableValueTypes, entry) == kQKParseFound) {
        // The number 0 is that of "a" and "an", 1 that of "among". The type words have higher
        // numbers and are an error here, since they need "a" or "an" before them.
        if (entry->which == 0)
            return parseTypeWord(tokenizer, negated);
        if (entry->which == 1)
            return parseAmong(tokenizer, negated);
        QKParseErrorAtToken(kQKParseErrorIsAmongNothing, tokenizer);
        return 0;
    }
    // A word in neither table begins the right operand of an ordinary comparison, so it has to be
    // read again.
    tokenizer.backup();
    return 1;
}

// After "is a" or "is an": the type word. "a", "an" and "among" name no test.
int QKIsOperator::parseTypeWord(QKScriptTokenizer &tokenizer, bool) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorIsAmongNothing, tokenizer);
        return 0;
    }
    const QKKeywordEntry *entry = nullptr;
    // The entry is read only after a successful lookup; the second test turns away "a", "an" and
    // "among", whose places in kQKIsTypeTests are empty.
    if (tokenizer.lookup(kQKKeywordTableValueTypes, entry) != kQKParseFound || entry->which < kQKIsTypeFirst) {
        QKParseErrorAtToken(kQKParseErrorIsTypeWord, tokenizer);
        return 0;
    }
    type = entry->which;
    if (type == kQKIsTypeAscii &&
        tokenizer.skipToken(kQKKeywordTableOptions, kQKTokenTypePlain, kQKOptionString) != kQKParseFound) {
        QKParseErrorAtToken(kQKParseErrorIsTypeWord, tokenizer);
        return 0;
    }
    // No operand is read after a type word. The value tested is expected in right, where eval
    // takes it from for these forms.
    return 5;
}

// After "is among": an optional "the", a plural noun with a test, an optional "of".
int QKIsOperator::parseAmong(QKScriptTokenizer &tokenizer, bool negated) {
    // "the" is optional: its absence is no failure, so only a tokenizer error stops the parse.
    // "of" is handled the same way below.
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeThe, 0) == kQKParseError)
        return 0;
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorIsAmongNothing, tokenizer);
        return 0;
    }
    const QKKeywordEntry *entry = nullptr;
    if (QKTokenIsFactor(tokenizer, entry) && entry->type == kQKTokenTypePluralChunk &&
        (entry->which == kQKChunkTypeChars || QKIsAmongFind(entry->which) != nullptr))
        chunkType = entry->which;
    else if (entry != nullptr && entry->type == kQKTokenTypeFunction && entry->which == kQKFunctionCodeKeys)
        chunkType = kQKChunkTypeKeys;
    else {
        // Nouns without a test (buttons, cards, elements ...) are refused here rather than
        // given an answer at run time.
        QKParseErrorAtToken(kQKParseErrorIsMissingNoun, tokenizer);
        return 0;
    }
    // The chars become "is in": a run of characters is among the chars exactly where a search for
    // it would succeed, so no test of their own is needed. The rank is not raised here, unlike for
    // the written "in".
    if (chunkType == kQKChunkTypeChars)
        form = negated ? kQKIsFormNotIn : kQKIsFormIn;
    else
        form = negated ? kQKIsFormNotAmong : kQKIsFormAmong;
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOf) == kQKParseError)
        return 0;
    if (chunkType != kQKChunkTypeKeys)
        return 1;

    // "is among the keys of the dragdata" tests the pasteboard: no right operand follows.
    QKScriptTokenizer saved;
    // The look ahead can consume two tokens before it fails, so the whole tokenizer state is saved
    // and not just one token put back.
    saved.copy(tokenizer);
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeThe, 0) == kQKParseFound &&
        tokenizer.next(kind) == kQKParseToken && QKTokenIsFactor(tokenizer, entry) &&
        entry->type == kQKTokenTypeProperty &&
        (entry->which == kQKPropertyDragData || entry->which == kQKPropertyClipboardData)) {
        bool drag = entry->which == kQKPropertyDragData;
        form = drag ? (negated ? kQKIsFormNotAmongDragData : kQKIsFormAmongDragData)
                    : (negated ? kQKIsFormNotAmongClipboardData : kQKIsFormAmongClipboardData);
        // The pasteboard is the implied right side, so the operator is complete. The key sought is
        // the single operand, and eval reads it from right.
        return 5;
    }
    // Any other text after "the keys of" is an array expression; it has to be parsed again from
    // its first word, including a "the" that was consumed above.
    tokenizer.restore(saved);
    return 1;
}

// The forms with "not".
static bool QKIsFormIsNegated(uint32_t form) {
    return form == kQKIsFormNotAmong || form == kQKIsFormNotEqual || form == kQKIsFormNotIn ||
           form == kQKIsFormNotWithin || form == kQKIsFormNotAmongDragData || form == kQKIsFormNotAmongClipboardData;
}

void QKIsOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    bool negated = QKIsFormIsNegated(form);
    // Strings with the errors of "is" are the starting point; the branches below change what
    // differs for their form.
    QKTemplateOperand operands[2] = {{left, kString, kQKExecErrorIsLeft}, {right, kString, kQKExecErrorIsRight}};
    const QKExecPair *pair = nullptr;
    uint32_t count = 2;
    bool swapped = false;
    // A type word takes precedence over the form, which then serves only to tell "is a" from "is
    // not a". There is one operand, and it is the right one.
    if (type != 0) {
        pair = &kQKIsTypeTests[type];
        operands[0] = {right, kValue, kQKExecErrorIsLeft};
        count = 1;
    } else {
        switch (form) {
        case kQKIsFormEqual:
        case kQKIsFormNotEqual:
            pair = &kQKIsEqual;
            operands[0] = {left, kValue, kQKExecErrorCompareLeft};
            operands[1] = {right, kValue, kQKExecErrorCompareRight};
            break;
        case kQKIsFormIn:
        case kQKIsFormNotIn:
            pair = &kQKIsIn;
            // "a is in b" asks whether b contains a, so the operation gets the operands in reverse
            // order. They are still evaluated left first, which keeps errors and side effects in
            // the order written.
            swapped = true;
            break;
        case kQKIsFormWithin:
        case kQKIsFormNotWithin:
            pair = &kQKIsWithin;
            operands[0].kind = kPoint;
            operands[1].kind = kRectangle;
            break;
        case kQKIsFormAmong:
        case kQKIsFormNotAmong:
            if (chunkType == kQKChunkTypeKeys) {
                evalAmongTheKeys(context, negated, r_value);
                return;
            } else {
                const QKIsAmongTest *test = QKIsAmongFind(chunkType);
                // Not null: parseAmong let through only nouns that have a test, the chars, which
                // became a form of "in", and the keys, handled above.
                pair = &test->test;
                operands[0].kind = operands[1].kind = test->kind;
            }
            break;
        default:
            // Forms 9-12: the key is the single operand.
            pair = &kQKIsAmongPasteboard[form >= kQKIsFormAmongClipboardData];
            operands[0] = {right, kName, kQKExecErrorIsLeft};
            count = 1;
            break;
        }
    }
    // The bool picks the operation: false is index 0, the test, and true is index 1, its negation.
    QKTemplateEvalAndRun(context, operands, count, pair->operations[negated], kBool, r_value, swapped);
}

// The key as a name; the right operand as an array, any other value counting as the empty
// array.
void QKIsOperator::evalAmongTheKeys(QKExecutionContext &context, bool negated, QKExecValue &r_value) {
    QKExecValue key;
    // Until the key is there nothing needs releasing, so this return skips the clears at the end.
    if (!QKTemplateEvalOperand(context, left, kName, kQKExecErrorIsLeft, key))
        return;
    QKExecValue array = kQKExecValueNone;
    // The outcome is not tested, since a value that is no array is not an error here: "x is among
    // the keys of 5" is answered as for an array without keys.
    context.evalExprAsArrayUnchecked(right, array.arrayref);
    array.kind = kQKExecValueKindArray;
    void *payloads[2] = {&key, &array};
    QKExecValue answer = kQKExecValueNone;
    if (QKExecOperationRun(context, kQKIsAmongTheKeys.operations[negated], payloads, &answer))
        QKTemplateGiveAnswer(context, kBool, answer, r_value);
    // Both records are released whether or not the operation succeeded; the boolean answer does
    // not depend on them.
    QKExecValueClear(array);
    QKExecValueClear(key);
}

// ---------------------------------------------------------------------------------------
// "there is".

int QKThereIsOperator::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    // "there" has no meaning alone, so "is" must follow. It is consumed here and does not become
    // an operator of its own.
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeBinaryOperator, kQKOperatorCodeIs) != kQKParseFound) {
        QKParseErrorAtToken(kQKParseErrorThereIsMissing, tokenizer);
        return 0;
    }
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeUnaryOperator, kQKOperatorCodeNot) == kQKParseFound)
        form = kQKIsFormNotEqual;
    int32_t token;
    if (tokenizer.next(token) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorThereIsNothing, tokenizer);
        return 0;
    }
    const QKKeywordEntry *entry = nullptr;
    // "a" or "an" may be left out. The next token is read only when one of them was found, so
    // afterwards the current token is the word that names the thing in both cases.
    if (tokenizer.lookup(kQKKeywordTableValueTypes, entry) == kQKParseFound && entry->which == 0 &&
        tokenizer.next(token) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorThereIsNothing, tokenizer);
        return 0;
    }
    if (tokenizer.lookup(kQKKeywordTableFileSystemKinds, entry) == kQKParseFound) {
        kind = entry->which;
        // The operator parses its own operand here and stores it in right, and so reports itself
        // complete with 5.
        if (tokenizer.parseExpression(false, false, right) == 0) {
            QKParseErrorAtToken(kQKParseErrorThereIsExpression, tokenizer);
            return 0;
        }
        return 5;
    }
    // An object reference: the chunk reads it from the word just read. The right operand
    // is a placeholder so that the expression parser sees a complete operator.
    tokenizer.backup();
    object = new QKChunk(false);
    right = object != nullptr && object->parse(tokenizer, false) != 0 ? new QKExpression() : nullptr;
    if (right == nullptr) {
        QKParseErrorAtToken(kQKParseErrorThereIsNothing, tokenizer);
        return 0;
    }
    return 5;
}

QKThereIsOperator::~QKThereIsOperator() {
    // Null for the file system kinds, where delete does nothing.
    delete object;
}

void QKThereIsOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // An object is asked for by reference and not evaluated to a value first, since a missing
    // object must give the answer false and not an error. The placeholder in right is not
    // evaluated on this path.
    if (object != nullptr) {
        QKExecValue answer = kQKExecValueNone;
        (form == kQKIsFormEqual ? QKInterfaceEvalThereIsAnObject : QKInterfaceEvalThereIsNotAnObject)(
            context, object, answer.bool_value);
        answer.kind = kQKExecValueKindBool;
        QKTemplateGiveAnswer(context, kBool, answer, r_value);
        return;
    }
    // Kind 2 gives index 1, the files, and kind 3 gives index 2, the processes. Any other kind
    // uses index 0, the folders.
    const QKExecPair &pair = kQKThereIs[kind == 2 || kind == 3 ? kind - 1 : 0];
    QKTemplateOperand operand = {right, kString, m_info->right_error};
    QKTemplateEvalAndRun(context, &operand, 1, pair.operations[form != kQKIsFormEqual], kBool, r_value, false);
}

// ---------------------------------------------------------------------------------------

QKExpression *QKNewOperatorNode(uint32_t code) {
    // Code 0 is the closing parenthesis, which makes no node, and a code above the limit would
    // read past the table.
    if (code == 0 || code > kQKOperatorCodeLimit)
        return nullptr;
    // The record has static storage, so a node may refer to it for as long as it lives. The family
    // and not the code picks the class, which lets most new operators be added as a table record
    // alone.
    const QKOperatorInfo &info = kQKOperators[code];
    switch (info.family) {
    case kQKOperatorFamilyGrouping:
        return new QKGroupingOperator(info);
    case kQKOperatorFamilyUnary:
        return new QKUnaryOperator(info);
    case kQKOperatorFamilyBinary:
        return new QKBinaryOperator(info);
    case kQKOperatorFamilyThereIs:
        return new QKThereIsOperator(info);
    case kQKOperatorFamilyArithmetic:
        return new QKArithmeticOperator(info, *QKArithmeticFind(code));
    case kQKOperatorFamilyConcatenate:
        return new QKConcatenateOperator(info);
    case kQKOperatorFamilyIs:
        return new QKIsOperator(info);
    case kQKOperatorFamilyAnd:
        return new QKAndOperator(info);
    case kQKOperatorFamilyOr:
        return new QKOrOperator(info);
    default:
        return nullptr;
    }
}
