// The bases of every syntax node: QKStatement (commands and control structures: executed,
// chained into statement lists) and QKExpression (everything that yields a value: literals,
// variables, chunks, properties, functions, handler calls, operators), and the three
// factories that turn the which code of a keyword into a new node of its class.
//
// Nodes live in the engine's node memory (QKNodeAllocate): a new-expression of a node class
// answers null when memory runs out, and delete frees the node with QKNodeFree.
#pragma once

#include "script/exec_value.h"
#include "script/node_memory.h"
#include "script/vocabulary.h"

#include <cstddef>
#include <cstdint>

class QKScriptTokenizer;
class QKExecutionContext;
class QKVariable;
class QKVarref;
struct QKContainer;
struct QKNumberProgramBuilder;

class QKStatement {
public:
    QKStatement() = default;
    virtual ~QKStatement();
    QKStatement(const QKStatement &) = delete;
    QKStatement &operator=(const QKStatement &) = delete;

    // 1 parsed, 0 failed. The base records the position and succeeds.
    virtual int parse(QKScriptTokenizer &tokenizer);
    // Runs the statement, leaving the outcome in the context's status. The base says on the
    // standard error stream that it has no execution and changes nothing.
    virtual void exec(QKExecutionContext &context);
    // The number of statements the node stands for: 1, and 0 for "return".
    virtual uint32_t count() const { return 1; }

    static void *operator new(size_t size) noexcept { return QKNodeAllocate(size, kQKNodeKindStatement); }
    static void operator delete(void *block) noexcept { QKNodeFree(block); }

    // The tokenizer's line, and as column the start of the token read before the current one.
    void recordPosition(QKScriptTokenizer &tokenizer);

    uint16_t line = 0; // 0 until parsed
    uint16_t column = 0;
    QKStatement *next = nullptr; // the following statement of the list
};

// The rank of every factor for the expression parser.
constexpr int32_t kQKExpressionRankFactor = 14;
// The most parameters of a built-in function's list.
constexpr uint32_t kQKExpressionParamLimit = 7;

enum : uint32_t {
    kQKKeyNotFormed = 0,
    kQKKeyName = 1,
    kQKKeyValue = 2,
    kQKKeyFailed = 3,
    kQKKeyNameFailed = 4,
};

class QKExpression {
public:
    QKExpression() = default;
    // Destroys the left, then the right operand.
    virtual ~QKExpression();
    QKExpression(const QKExpression &) = delete;
    QKExpression &operator=(const QKExpression &) = delete;

    // 1 or 0; the base records the position and succeeds.
    virtual int parse(QKScriptTokenizer &tokenizer, bool after_the);
    // Evaluates into the record (empty on entry); failures go through the context's status
    // and the execution error list. A node without an evaluation of its own (a class that is
    // not built yet) reports it on the standard error stream and fails.
    virtual void eval(QKExecutionContext &context, QKExecValue &r_value);
    // The variable and array key path of a node that names a variable; the base has none.
    virtual bool evalContainer(QKExecutionContext &context, QKContainer &r_container);
    virtual QKVariable *evalVariable(QKExecutionContext &context);
    virtual QKVarref *getVarref();
    // The value as one key of an array variable's index. A node that can find the key's
    // name without making its whole text (the concatenation) answers kQKKeyName; one that
    // evaluated and made a value anyway answers kQKKeyValue with it; kQKKeyFailed is a
    // failed evaluation (as eval fails), kQKKeyNameFailed a name that could not be made;
    // the base answers kQKKeyNotFormed and evaluates nothing.
    virtual uint32_t evalAsKey(QKExecutionContext &context, QKNameRef &r_key, QKValueRef &r_value);
    // The key's text (the text of the name evalAsKey would give) appended to a key buffer of
    // kQKKeyTextLimit bytes, for a node that finds it where its operands are held, running
    // nothing and failing nothing; false when it cannot (the buffer is then not to be used,
    // and evalAsKey is the way). The base cannot.
    virtual bool evalKeyText(QKExecutionContext &context, char *x_buffer, uint32_t &x_length);
    // Adds the node's steps to a flat number program (script/number_program.h); numeric is
    // set where the node is an operand evaluated for a number. The base adds none: false.
    virtual bool addNumberSteps(QKNumberProgramBuilder &builder, bool numeric);
    // After a failed parse: true when nothing was reported, so that the caller may read the
    // words another way (a property word that is a variable's name or its own text).
    virtual bool parseFailedSilently() const { return false; }

    // Evaluates and converts to the kind into the payload; nothing is converted (or handed
    // out) when the evaluation ends with a failure status.
    void evalAsKind(QKExecutionContext &context, uint32_t kind, void *r_payload);

    static void *operator new(size_t size) noexcept { return QKNodeAllocate(size, kQKNodeKindExpression); }
    static void operator delete(void *block) noexcept { QKNodeFree(block); }

    void recordPosition(QKScriptTokenizer &tokenizer);

    // The parameter lists of the built-in functions (expression_parser.cpp): 1, or 0 with
    // the parameters parsed so far deleted and nothing reported beyond the list's own
    // errors. getParams reads "(" up to ")" into at most kQKExpressionParamLimit slots; the
    // others require their counts, and after "the" take "of" and one factor.
    static int getParams(QKScriptTokenizer &tokenizer, QKExpression **r_params, uint32_t &r_count);
    static int getNoParams(QKScriptTokenizer &tokenizer);
    static int getOneParam(QKScriptTokenizer &tokenizer, QKExpression *&r_param, bool after_the);
    static int getOneFactorParam(QKScriptTokenizer &tokenizer, QKExpression *&r_param, bool after_the);
    static int getOneOrTwoParams(QKScriptTokenizer &tokenizer, QKExpression *&r_first, QKExpression *&r_second,
                                 bool after_the);
    static int getTwoParams(QKScriptTokenizer &tokenizer, QKExpression **r_params);
    static int getTwoOrThreeParams(QKScriptTokenizer &tokenizer, QKExpression **r_params);
    static int getThreeParams(QKScriptTokenizer &tokenizer, QKExpression **r_params);
    static int getFourOrFiveParams(QKScriptTokenizer &tokenizer, QKExpression **r_params);
    static int getSixParams(QKScriptTokenizer &tokenizer, QKExpression **r_params);

    uint16_t line = 0;
    uint16_t column = 0;
    int32_t rank = kQKExpressionRankFactor;
    QKExpression *parent = nullptr; // the operator whose operand this is, while parsing
    QKExpression *left = nullptr;   // owned
    QKExpression *right = nullptr;  // owned
};

// The factories of the registered vocabulary (script/vocabulary.h).
// A new statement node for a statement code (1-133), not yet parsed; null when memory runs
// out.
inline QKStatement *QKNewStatement(uint32_t code) {
    return QKscriptvocabulary->new_statement(code);
}
// A new operator node for an operator code (1-29) with its rank; null for a code without
// an operator and when memory runs out.
inline QKExpression *QKNewOperator(uint32_t code) {
    return QKscriptvocabulary->new_operator(code);
}
// A new function node for a function code (1-271); null for the codes without a function
// class and when memory runs out.
inline QKExpression *QKNewFunction(uint32_t code) {
    return QKscriptvocabulary->new_function(code);
}
