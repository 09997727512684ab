// A flat form of an operator tree whose leaves are number literals and plain variables: the
// steps of a stack machine, built at the root operator's first evaluation and run instead of
// the tree (exec/math_arithmetic.h) while every variable it reads holds a plain number. Each
// node adds its own steps; a node that cannot (a call, a chunk, a key, a string operator)
// answers false and the tree keeps its generic evaluation.
#pragma once

#include <cstdint>

class QKHandler;
class QKVariable;
class QKVarref;

enum QKNumberStepCode : uint8_t {
    kQKNumberStepNone,
    // Two numbers to one, as the Math module's operations.
    kQKNumberStepAdd,
    kQKNumberStepSubtract,
    kQKNumberStepMultiply,
    kQKNumberStepDivide,
    kQKNumberStepDiv,
    kQKNumberStepMod,
    kQKNumberStepWrap,
    // Two numbers to 1 or 0, as the comparisons order and equal numbers.
    kQKNumberStepLess,
    kQKNumberStepLessOrEqual,
    kQKNumberStepGreater,
    kQKNumberStepGreaterOrEqual,
    kQKNumberStepEqual,
    kQKNumberStepNotEqual,
    kQKNumberStepCodeCount,
};

// Where an operand of a step comes from.
enum QKNumberOperandKind : uint8_t {
    kQKNumberOperandStack,    // an earlier step's answer, taken from the stack
    kQKNumberOperandConstant, // the number
    // A variable's number; any other content stops the run. The reference's variable
    // (a global or script variable), a local of the running call's frame, or a parameter
    // whose slot is a whole variable.
    kQKNumberOperandVariable,
    kQKNumberOperandLocal,
    kQKNumberOperandParameter,
    kQKNumberOperandKindCount,
};

struct QKNumberOperand {
    uint8_t kind;
    // A local's or parameter's index in the frame, once the step is made.
    uint16_t index = 0;
    union {
        double number;
        QKVarref *varref; // borrowed: a node of the same tree, while the program is built
        // Once the step is made (the reference's fields, which hold for the tree's life): the
        // variable, or the handler whose running frame holds the local or parameter.
        QKVariable *variable;
        QKHandler *handler;
    };
};

struct QKNumberStep;
// A step's run, chosen for its operation and its operands' kinds when the program is made
// (QKMathPrepareNumberStep, exec/math_arithmetic.h): takes its operands (from the stack
// below x_top where an operand is an earlier answer), pushes its answer and runs the next
// step; answers the top of the stack after the program's end, or null where the tree must
// take its generic evaluation.
using QKNumberStepRun = double *(*)(const QKNumberStep &step, double *x_top);

// One operation on two operands; its answer goes onto the stack.
struct QKNumberStep {
    QKNumberStepRun run = nullptr;
    uint8_t code;
    QKNumberOperand a, b;
};

constexpr uint32_t kQKNumberProgramMaxSteps = 15;
constexpr uint32_t kQKNumberProgramMaxDepth = 16;

// A made program: the header, its steps after it in the same block, and after them the
// end's step (QKMathPrepareNumberEnd), which ends the run.
struct alignas(QKNumberStep) QKNumberProgram {
    uint8_t count = 0;
    // A literal read as a value (a comparison's operand): its text converts to its number
    // only while octal reading is off.
    bool literal_as_text = false;

    const QKNumberStep *steps() const { return reinterpret_cast<const QKNumberStep *>(this + 1); }
};

// Runs a made program: true with its answer; false where the tree must take its generic
// evaluation (a step gave way: a variable that holds no plain number, an operation that
// would raise its error; or a literal read as text while octal reading is on). Inline in the
// operators that run programs; a run reads and changes nothing.
inline bool QKNumberProgramRun(const QKNumberProgram &program, bool convert_octals, double &r_answer) {
    if (program.literal_as_text && convert_octals)
        return false;
    double stack[kQKNumberProgramMaxDepth];
    // Each step runs the next; the top after the end's step is the next free slot.
    const QKNumberStep &first = program.steps()[0];
    double *top = first.run(first, stack);
    if (top != stack + 1)
        return false;
    r_answer = stack[0];
    return true;
}

// A program while its tree adds steps: each node leaves one operand (a leaf itself, or the
// stack for an operator's answer), which its operator takes; and the program slots of the
// operator nodes inside the tree, which keep their generic evaluation once the root's
// program is made (they run only when the root's program gives way, and would give way too).
struct QKNumberProgramBuilder {
    QKNumberStep steps[kQKNumberProgramMaxSteps];
    uint8_t count = 0;
    bool literal_as_text = false; // as the program's
    QKNumberOperand pending[kQKNumberProgramMaxDepth];
    uint8_t pending_count = 0;
    QKNumberProgram **inner[kQKNumberProgramMaxSteps];
    uint8_t inner_count = 0;

    bool pushConstant(double number) {
        if (pending_count == kQKNumberProgramMaxDepth)
            return false;
        pending[pending_count].kind = kQKNumberOperandConstant;
        pending[pending_count++].number = number;
        return true;
    }
    bool pushVariable(QKVarref *varref, QKNumberOperandKind kind) {
        if (pending_count == kQKNumberProgramMaxDepth)
            return false;
        pending[pending_count].kind = kind;
        pending[pending_count++].varref = varref;
        return true;
    }
    // The step on the last two operands; its answer is the next operand.
    bool operation(QKNumberStepCode code) {
        if (pending_count < 2 || count == kQKNumberProgramMaxSteps)
            return false;
        QKNumberStep &step = steps[count++];
        step.code = code;
        step.a = pending[pending_count - 2];
        step.b = pending[pending_count - 1];
        pending_count--;
        pending[pending_count - 1].kind = kQKNumberOperandStack;
        pending[pending_count - 1].number = 0;
        return true;
    }
    bool addInner(QKNumberProgram **slot) {
        if (inner_count == kQKNumberProgramMaxSteps)
            return false;
        inner[inner_count++] = slot;
        return true;
    }
    // A whole program: one answer on the stack.
    bool complete() const { return pending_count == 1 && pending[0].kind == kQKNumberOperandStack; }
};
