// The pattern every command class follows.
//
// Parse: the node records the position of its command word first, then reads its words
// and operands left to right. An optional word is skipped when present; a word that
// selects a form is looked up in the command's keyword table and its which code stored in
// the node. An operand is a full expression whose commas join items, or a single factor.
// The first failure pushes the command's parse error for that place and answers 0; the
// handler parser then adds 166 and gives the handler up. Tokens after the last operand are
// left for the handler parser.
//
// A parse that must try one reading before another does it inside a QKParseAttempt: the
// position is saved and the engine-wide error suppression raised, so that no error of a
// failed attempt reaches a list; a failed attempt deletes what it built and goes back.
//
// Exec: operands are evaluated in the order the command's text gives, each with its own
// execution error code; on the first failure the command releases what it has and stops.
// Then one operation is called with the evaluated operands and the node's codes, and every
// evaluated value is released. Nodes hold no state of a run: they may run recursively.
#pragma once

#include "script/exec_value.h"
#include "script/keywords.h"
#include "script/syntax_node.h"
#include "script/tokenizer.h"

#include <cstdint>
#include <initializer_list>

// Pushes the parse error at the current token and answers 0, a failed parse's answer.
int QKCommandFail(QKScriptTokenizer &tokenizer, uint16_t error);

// An operand: a factor (factor set), else a full expression whose commas join items. 1, or
// 0 with the command's error pushed after the expression parser's own.
int QKCommandParseOperand(QKScriptTokenizer &tokenizer, bool factor, uint16_t error, QKExpression *&r_node);

// Takes the next token when it is a word of the table with the type and, unless which is
// 0, that which; otherwise leaves it for the next read. True when taken.
bool QKCommandSkipWord(QKScriptTokenizer &tokenizer, uint32_t table, QKTokenType type, uint16_t which = 0);

// Takes the next token when it is a plain word equal to one of the words (caselessly);
// otherwise leaves it for the next read. True when taken.
bool QKCommandSkipText(QKScriptTokenizer &tokenizer, std::initializer_list<const char *> words);

// Reads the next token and looks it up in the table: the entry when found (the token is
// taken), else null with the token left for the next read (also at the end of the line).
const QKKeywordEntry *QKCommandReadWord(QKScriptTokenizer &tokenizer, uint32_t table);

// A tentative reading. While it is open the suppression count is raised by one; finish
// lowers it again and, when the reading is not kept, returns the tokenizer to where the
// attempt began. An attempt left open is finished as not kept.
class QKParseAttempt {
public:
    explicit QKParseAttempt(QKScriptTokenizer &tokenizer);
    ~QKParseAttempt();
    QKParseAttempt(const QKParseAttempt &) = delete;
    QKParseAttempt &operator=(const QKParseAttempt &) = delete;

    // Answers kept.
    bool finish(bool kept);

private:
    QKScriptTokenizer &m_tokenizer;
    QKScriptTokenizer m_saved;
    bool m_open;
};

// An operand that may be absent: tried inside an attempt, kept when it parses; null (and
// the position unchanged) when it does not. Never reports.
QKExpression *QKCommandTryOperand(QKScriptTokenizer &tokenizer, bool factor);

// A node a value can be stored through: a property or a chunk (the target of "set").
class QKSettableExpression : public QKExpression {
public:
    // Stores the value (consumed); a failure leaves the status at error, not handled or not
    // found, and whether an entry is added is the node's.
    virtual void set(QKExecutionContext &context, QKExecValue &x_value) = 0;
};

// An evaluated operand held for the length of one exec: released when the holder goes.
struct QKExecValueHolder {
    QKExecValue value = kQKExecValueNone;
    QKExecValueHolder() = default;
    ~QKExecValueHolder() { QKExecValueClear(value); }
    QKExecValueHolder(const QKExecValueHolder &) = delete;
    QKExecValueHolder &operator=(const QKExecValueHolder &) = delete;
};

// A value reference held for one exec (release accepts none).
template <typename T> struct QKValueHolder {
    T value = nullptr;
    QKValueHolder() = default;
    ~QKValueHolder() {
        if (value != nullptr)
            QKValueRelease(value);
    }
    QKValueHolder(const QKValueHolder &) = delete;
    QKValueHolder &operator=(const QKValueHolder &) = delete;
};
