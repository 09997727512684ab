// The operator templates: one node class per kind of operator, and one plain record per
// operator code saying which words build it, its rank, how its operands convert (with the
// error numbers of failed conversions) and which exec-module operation computes it. The
// factory gives each node its code's record.
#pragma once

#include "script/exec_operation.h"
#include "script/execution_context.h"
#include "script/number_program.h"
#include "script/syntax_node.h"

#include <cstdint>

class QKChunk;

// Parse errors of the operators.
enum : uint16_t {
    kQKParseErrorIsMissingNoun = 203,    // "is among" with no chunk noun that has a test
    kQKParseErrorIsTypeWord = 204,       // "is a" with no type word of the table
    kQKParseErrorIsNothing = 205,        // nothing after "is"
    kQKParseErrorIsAmongNothing = 206,   // nothing after "is a" or "is among"
    kQKParseErrorThereIsMissing = 417,   // "there" without "is"
    kQKParseErrorThereIsNothing = 418,   // nothing usable after "there is"
    kQKParseErrorThereIsExpression = 416, // no path after "there is a file"
    kQKParseErrorWithMissing = 473,      // "begins" or "ends" without "with"
};

// Execution errors of the operators beside their tables'.
enum : uint16_t {
    kQKExecErrorGrouping = 239,
    kQKExecErrorIsLeft = 268,
    kQKExecErrorIsRight = 269,
    kQKExecErrorCompareLeft = 198,
    kQKExecErrorCompareRight = 199,
    kQKExecErrorThereIs = 591,
};

// The node classes of the operator codes.
enum QKOperatorFamily : uint8_t {
    kQKOperatorFamilyNone = 0,
    kQKOperatorFamilyGrouping,
    kQKOperatorFamilyUnary,
    kQKOperatorFamilyBinary,
    kQKOperatorFamilyThereIs,
    kQKOperatorFamilyArithmetic,
    kQKOperatorFamilyConcatenate,
    kQKOperatorFamilyIs,
    kQKOperatorFamilyAnd,
    kQKOperatorFamilyOr,
};

// One operator code. Kinds are exec value kinds; a kind of 0 with an error means "as a
// value of its own kind". For arithmetic the left and right errors are the operand
// errors and the third is the number-with-an-array error (0 for + and *, which swap).
struct QKOperatorInfo {
    uint8_t code;
    const char *words;
    uint8_t family;
    uint8_t rank;
    uint8_t left_kind;
    uint16_t left_error;
    uint8_t right_kind;
    uint16_t right_error;
    QKExecMethodInfo method;
    QKExecOperation operation;
};

// The arithmetic operators' three operations: numbers, an array with a number, two arrays.
struct QKArithmeticInfo {
    uint8_t code;
    uint16_t array_error; // a number with an array on its right; 0 where the operands swap
    QKExecMethodInfo methods[3];
    void (*number)(QKExecutionContext &ctx, double a, double b, double &r_result);
    void (*array_number)(QKExecutionContext &ctx, QKArrayRef a, double b, QKArrayRef &r_result);
    void (*array_array)(QKExecutionContext &ctx, QKArrayRef a, QKArrayRef b, QKArrayRef &r_result);
};

constexpr uint32_t kQKOperatorCodeLimit = 29;
// Indexed by code; code 0 (")") builds nothing.
extern const QKOperatorInfo kQKOperators[kQKOperatorCodeLimit + 1];

class QKOperator : public QKExpression {
public:
    explicit QKOperator(const QKOperatorInfo &info) : m_info(&info) { rank = info.rank; }
    const QKOperatorInfo &info() const { return *m_info; }

protected:
    const QKOperatorInfo *m_info;
};

// "(": the parenthesised expression is the right operand.
class QKGroupingOperator : public QKOperator {
public:
    using QKOperator::QKOperator;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    bool addNumberSteps(QKNumberProgramBuilder &builder, bool numeric) override;
};

// "not", "bitnot": the right operand only.
class QKUnaryOperator : public QKOperator {
public:
    using QKOperator::QKOperator;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
};

// The typed binary operators; "begins" and "ends" require "with". A comparison whose
// operands are plain numbers runs as a flat number program (script/number_program.h).
class QKBinaryOperator : public QKOperator {
public:
    using QKOperator::QKOperator;
    ~QKBinaryOperator() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

private:
    [[gnu::noinline]] QKNumberProgram *buildProgram();

    // Null until the first evaluation; then the program, or the mark of the generic path.
    QKNumberProgram *m_program = nullptr;
};

// "and" and "or": the right operand is evaluated only when the left does not decide.
class QKAndOperator : public QKOperator {
public:
    using QKOperator::QKOperator;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
};
class QKOrOperator : public QKOperator {
public:
    using QKOperator::QKOperator;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
};

// "+", "-", "*", "/", "div", "mod", "wrap" over numbers and arrays; an absent left operand
// (a unary "+" or "-") counts as 0.
class QKArithmeticOperator : public QKOperator {
public:
    QKArithmeticOperator(const QKOperatorInfo &info, const QKArithmeticInfo &arithmetic)
        : QKOperator(info), m_arithmetic(&arithmetic) {}
    ~QKArithmeticOperator() override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    bool addNumberSteps(QKNumberProgramBuilder &builder, bool numeric) override;

private:
    // The operation on two numbers and arrays, as the tree evaluates it.
    void evalTree(QKExecutionContext &context, QKExecValue &r_value);
    [[gnu::noinline]] QKNumberProgram *buildProgram();

    const QKArithmeticInfo *m_arithmetic;
    // Null until the first evaluation; then the tree's program, or the mark of the generic
    // path (also for an operator inside another's program).
    QKNumberProgram *m_program = nullptr;
};

// "&": bytes when both operands are data, else text.
class QKConcatenateOperator : public QKOperator {
public:
    using QKOperator::QKOperator;
    ~QKConcatenateOperator() override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    // As an array key: the name of the joined texts, without the joined string.
    uint32_t evalAsKey(QKExecutionContext &context, QKNameRef &r_key, QKValueRef &r_value) override;
    // Quoted texts and plain variables joined: their texts where they are held.
    bool evalKeyText(QKExecutionContext &context, char *x_buffer, uint32_t &x_length) override;

private:
    bool evalOperands(QKExecutionContext &context, QKValueRef &r_left, QKValueRef &r_right);
    // Joins the operands into the answer and releases them.
    void join(QKExecutionContext &context, QKValueRef a, QKValueRef b, QKExecValue &r_value);

    // Whether the left operand is a quoted literal, found at the first key evaluation.
    enum : uint8_t { kQKLeftLiteralUnknown, kQKLeftLiteralYes, kQKLeftLiteralNo };
    uint8_t m_left_literal = kQKLeftLiteralUnknown;
    // A join of quoted texts and variables' references down the joins ("k" & i, i & "," & j)
    // as its pieces in order: the texts' characters once, the references read where their
    // records are held (nothing runs, fails or converts). Found at the first key.
    struct HeldKey {
        static constexpr uint32_t kMaxPieces = 8;
        struct Piece {
            QKVarref *ref; // null: the text at offset
            uint16_t offset, length;
        } pieces[kMaxPieces];
        uint32_t count = 0, text_length = 0;
        char text[kQKKeyTextLimit];
    };
    enum : uint8_t { kQKHeldUnknown, kQKHeldYes, kQKHeldNo };
    uint8_t m_held_state = kQKHeldUnknown;
    HeldKey *m_held = nullptr;
    bool findHeldPieces(QKExecutionContext &context, QKExpression *operand, HeldKey &x_key);
    // The key's text from the held pieces; false when a reference's record is not held as it
    // is now, or is no native text, or the text does not fit.
    bool appendHeldText(QKExecutionContext &context, char *x_buffer, uint32_t &x_length) const;
    // Finds the held pieces at the first evaluation; true when the join has them.
    bool hasHeldPieces(QKExecutionContext &context);
};

// The forms of "is".
enum QKIsForm : uint32_t {
    kQKIsFormAmong = 1,
    kQKIsFormNotAmong = 2,
    kQKIsFormEqual = 3,
    kQKIsFormIn = 4,
    kQKIsFormNotEqual = 5,
    kQKIsFormNotIn = 6,
    kQKIsFormWithin = 7,
    kQKIsFormNotWithin = 8,
    kQKIsFormAmongDragData = 9,
    kQKIsFormNotAmongDragData = 10,
    kQKIsFormAmongClipboardData = 11,
    kQKIsFormNotAmongClipboardData = 12,
};

class QKIsOperator : public QKOperator {
public:
    using QKOperator::QKOperator;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    uint32_t form = kQKIsFormEqual;
    uint32_t type = 0;      // the type word of "is a" (table 31), 0 for none
    uint32_t chunkType = 0; // the noun of "is among"

private:
    int parseTypeWord(QKScriptTokenizer &tokenizer, bool negated);
    int parseAmong(QKScriptTokenizer &tokenizer, bool negated);
    void evalAmongTheKeys(QKExecutionContext &context, bool negated, QKExecValue &r_value);
};

class QKThereIsOperator : public QKOperator {
public:
    using QKOperator::QKOperator;
    ~QKThereIsOperator() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    uint32_t form = kQKIsFormEqual; // 5 for "there is not"
    QKChunk *object = nullptr;      // owned: the object tested, when it is not a file-system kind
    uint32_t kind = 0;              // table 28: 1 folder, 2 file, 3 process, 4 url
};

// A new operator node of the code with its record and rank; null for code 0, a code out
// of range or when memory runs out.
QKExpression *QKNewOperatorNode(uint32_t code);
