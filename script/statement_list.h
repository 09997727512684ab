// Statement lists: the runner that every nested list of a control structure goes through,
// and the parse of the lines of a block ("repeat", "switch", "try") up to its "end".
//
// A list that sees one of its statements fail adds its own execution error number, so that
// an error deep inside structures leaves one entry per level, from the failing statement
// outwards.
#pragma once

#include "script/keywords.h"
#include "script/syntax_node.h"

#include <cstdint>

class QKExecutionContext;
class QKScriptTokenizer;

// Runs the statements from first to the end of the list and answers the status: 1 when all
// ran (or the abort flag stopped them), 0 after a failure (error added at the failing
// statement's position; none for error 0, the parts of a try), any flow status (2-11) at
// once as the statement gave it. Offers failures to the debugger, which may ask for the
// statement again.
uint32_t QKStatementListExec(QKStatement *first, QKExecutionContext &context, uint16_t error);

// Whether a failure is to be offered to the debugger now: debugging is on, no try runs and
// the engine is not evaluating text for itself.
bool QKStatementListDebugging();

// A new node for the statement that begins with the current token, a word: the statement
// word's node (entry from the statements table), or a call of the command handler of that
// name when there is no entry. Null when memory runs out.
QKStatement *QKStatementNewForWord(QKScriptTokenizer &tokenizer, const QKKeywordEntry *entry);

// The form of a block's lines: its end word and its parse errors. A zero script_end_error
// lets the end of the script end the block successfully.
struct QKStatementBlockForm {
    const char *end_word;
    uint16_t statement_error; // a statement that does not parse
    uint16_t word_error;      // a line that does not begin with a word
    uint16_t structure_error; // a structure word the block does not take
    uint16_t end_error;       // "end" not followed by the end word, or a line not skipped
    uint16_t scanning_error;  // 0: the tokenizer's own error alone
    uint16_t script_end_error;
};

// Where the block's statements go, and how many it has taken (the switch's case targets
// count them).
struct QKStatementBlock {
    QKStatement **tail;
    uint32_t count;
};

// A structure word the block takes itself ("case", "default", "catch", "finally"): 1 taken
// (the block's tail may have moved), 0 failed with its error reported, 4 not one of its
// words.
typedef int (*QKStatementBlockWord)(QKStatement *owner, QKScriptTokenizer &tokenizer, QKTokenType type,
                                    QKStatementBlock &x_block);

// Parses lines into the block up to "end" and the end word; 1 or 0 (with the form's error
// reported). The rest of the line after the end word is left to the enclosing parser.
int QKStatementBlockParse(QKScriptTokenizer &tokenizer, const QKStatementBlockForm &form, QKStatementBlock &x_block,
                          QKStatementBlockWord word, QKStatement *owner);
