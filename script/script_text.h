// Script text compiled and run on the spot: the "value" of an expression given as text and
// the statements of "do". The text is compiled in the scope of a running execution context
// (the same object, script and handler, so the same variables) and its nodes live for the
// one evaluation only. The operations are the context's own:
//
//   evalExprText (text, out value)             one expression, nothing after it, evaluated
//                                              as a value (831 when that fails)
//   evalExprTextAsExecValue (text, out value)  the same, in the expression's own kind
//   doScript (text, line, column)              the statements of the text, run against a
//                                              copy of the context
//
// A text that does not compile sets the status to error; evalExprText records nothing more
// (the parser has recorded its errors), doScript one of the errors below at the line and
// column of the statement that asked for it.
#pragma once

#include "script/execution_context.h"

#include <cstdint>

enum : uint16_t {
    kQKExecErrorDoAborted = 160,       // the abort key was pressed while the text ran
    kQKExecErrorDoParse = 161,         // a statement of the text does not parse
    kQKExecErrorDoStatement = 162,     // a statement of the text fails while running
    kQKExecErrorDoLineEnd = 165,       // a line of the text is not properly ended
    kQKExecErrorDoNotAWord = 166,      // a statement does not begin with a word
    kQKExecErrorDoNotAStatement = 167, // a command keyword that is no statement keyword
    kQKExecErrorValueText = 831,       // the expression of an evaluated text fails
};
