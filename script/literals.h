// Literal nodes: the constant parts of a script. A quoted string (or a word taken as text,
// a script constant, the empty operand before a comma), a number written in the script and
// a built-in constant. They parse nothing but their position and never fail to evaluate.
//
// A number keeps the text it was written with: it answers its number only where a number
// is wanted (the context's numeric-evaluation flag), so that 1.50 put into a field stays
// "1.50". The largest finite double in a node's number marks that it has none.
#pragma once

#include "script/constants.h"
#include "script/syntax_node.h"

class QKLiteral : public QKExpression {
public:
    // Retains the value.
    explicit QKLiteral(QKValueRef value);
    ~QKLiteral() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;

    QKValueRef value;
};

class QKNumberLiteral : public QKExpression {
public:
    // Retains the token's text.
    QKNumberLiteral(QKNameRef text, double number);
    ~QKNumberLiteral() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    bool addNumberSteps(QKNumberProgramBuilder &builder, bool numeric) override;

    QKNameRef text;
    double number;
};

class QKConstantLiteral : public QKExpression {
public:
    // Retains the text; kQKConstantNoNumber for a constant that answers its text.
    QKConstantLiteral(QKStringRef text, double number);
    ~QKConstantLiteral() override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    bool addNumberSteps(QKNumberProgramBuilder &builder, bool numeric) override;

    QKStringRef text;
    double number;
};
