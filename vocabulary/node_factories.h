// The node factories that the vocabulary registers with the script core (the operators'
// is QKNewOperatorNode, vocabulary/operators.h).
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// A new statement node for a statement code (1-133): the control structures, the command
// classes, the mode's statement (QKModeNewStatement); a code that no class takes gives a
// node whose parse fails. Null only when memory runs out.
QKStatement *QKVocabularyNewStatement(uint32_t code);
// A new function node for a function code (1-271): a function template or a function
// class; null for the codes without a function class and when memory runs out.
QKExpression *QKVocabularyNewFunction(uint32_t code);
