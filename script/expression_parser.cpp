// The expression parser: one pass over the tokens of an expression, building the tree as
// it goes. Factors are attached as the right operand of the node being filled (the current
// node); a binary operator climbs from the current node while the ranks above it are not
// lower, takes the node reached as its left operand and its place in the tree. Ranks, from
// loose to tight: 1 an open parenthesis, 2 or, 3 and, 4 bitor, 5 bitxor, 6 bitand, 7
// equality and "is", 8 comparisons, 9 concatenation and the comma, 10 + and -, 11 * / div
// mod wrap, 12 ^ (right-associative), 13 unary operators, 14 factors and closed groups.
//
// Only the parses of nested operands recurse; the tree of one expression is built without
// recursion, so its height is measured when it is complete (see kQKExpressionDepthLimit).

#include "script/expression_parser.h"

#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_call.h"
#include "script/handler_list.h"
#include "script/literals.h"
#include "script/tokenizer.h"
#include "script/varref.h"
#include "script/vocabulary.h"
#include "util/number_conversion.h"

// Ranks that the parser itself sets or tests.
constexpr int32_t kQKRankOpenParenthesis = 1;
constexpr int32_t kQKRankComma = 9;
constexpr int32_t kQKRankPower = 12;
constexpr int32_t kQKRankUnary = 13;

// A node factory's answer 5: the operator has read its right-hand side itself.
constexpr int kQKParseOperatorComplete = 5;

struct QKExpressionState {
    QKExpression *current = nullptr;
    QKExpression *root = nullptr;
    uint32_t depth = 0; // open parentheses
    bool operand_expected = true;
    bool after_the = false;
    bool commas = false;        // commas concatenate now
    bool caller_commas = false; // ... outside parentheses
    bool factor_only = false;
};

// parseOperand's answers beside 0 (failure).
constexpr int kQKOperandGoOn = 1;
constexpr int kQKOperandEnd = 2;

void QKParseErrorAtToken(uint16_t code, QKScriptTokenizer &tokenizer) {
    if (QKparseerrors != nullptr)
        QKparseerrors->addAtToken(code, tokenizer);
}

bool QKTokenIsPlainName(QKScriptTokenizer &tokenizer) {
    const QKKeywordEntry *entry;
    QKStringRef text = nullptr;
    if (tokenizer.getTokenKind() != kQKTokenKindWord || tokenizer.lookup(kQKKeywordTableFactors, entry) == kQKParseFound)
        return false;
    if (tokenizer.lookupConstantName(text)) {
        QKValueRelease(text);
        return false;
    }
    return true;
}

void QKExpressionDestroyTree(QKExpression *node) {
    // Rotate the left operand up until there is none, then delete the node and go right:
    // every node is deleted with both operand links cleared.
    while (node != nullptr) {
        QKExpression *left = node->left;
        if (left != nullptr) {
            node->left = left->right;
            left->right = node;
            node = left;
            continue;
        }
        QKExpression *right = node->right;
        node->right = nullptr;
        delete node;
        node = right;
    }
}

// The height of the operand tree in nodes, counted no further than limit + 1.
static uint32_t QKExpressionTreeHeight(const QKExpression *node, uint32_t limit) {
    if (node == nullptr)
        return 0;
    if (limit == 0)
        return 1;
    uint32_t left = QKExpressionTreeHeight(node->left, limit - 1);
    uint32_t right = left > limit - 1 ? 0 : QKExpressionTreeHeight(node->right, limit - 1);
    return 1 + (left > right ? left : right);
}

bool QKScriptTokenizer::enterNesting() {
    if (m_nesting >= kQKScriptNestingLimit)
        return false;
    m_nesting++;
    return true;
}

// ---------------------------------------------------------------------------------------
// Placing nodes.

void QKScriptTokenizer::insertFactor(QKExpression *node, QKExpression *&x_current, QKExpression *&x_root) {
    if (x_current == nullptr) {
        node->parent = nullptr;
        x_root = x_current = node;
        return;
    }
    x_current->right = node;
    node->parent = x_current;
}

QKExpression *QKScriptTokenizer::insertOperator(QKExpression *node, QKExpression *&x_current, QKExpression *&x_root) {
    if (x_current == nullptr) {
        delete node;
        QKParseErrorAtToken(kQKParseErrorNothingLeftOfOperator, *this);
        return nullptr;
    }
    if (x_current->rank < node->rank) {
        node->left = x_current->right;
        if (node->left != nullptr)
            node->left->parent = node;
        x_current->right = node;
        node->parent = x_current;
    } else {
        QKExpression *reached = x_current;
        while (reached->parent != nullptr && reached->parent->rank >= node->rank)
            reached = reached->parent;
        if (reached->rank == kQKRankPower && node->rank == kQKRankPower) {
            node->left = reached->right;
            if (node->left != nullptr)
                node->left->parent = node;
            reached->right = node;
            node->parent = reached;
        } else {
            QKExpression *above = reached->parent;
            node->left = reached;
            reached->parent = node;
            node->parent = above;
            if (above != nullptr)
                above->right = node;
            else
                x_root = node;
        }
    }
    x_current = node;
    return node;
}

// A unary node (or an open parenthesis) becomes the right operand of the current node.
static void QKExpressionLinkUnary(QKExpression *node, QKExpressionState &x_state) {
    node->parent = x_state.current;
    if (x_state.current != nullptr)
        x_state.current->right = node;
    else
        x_state.root = node;
    x_state.current = node;
}

// ---------------------------------------------------------------------------------------
// Variables.

bool QKScriptTokenizer::findVar(QKNameRef name, QKExpression *&r_node) {
    if (m_handler != nullptr)
        return m_handler->findVar(name, r_node);
    return m_handler_list != nullptr && m_handler_list->findVariable(name, false, r_node) == kQKParseFound;
}

bool QKScriptTokenizer::findOrNewVar(QKNameRef name, QKValueRef initial_value, QKExpression *&r_node) {
    if (findVar(name, r_node))
        return true;
    if (m_handler != nullptr)
        return m_handler->newVar(name, initial_value, r_node);
    return m_handler_list != nullptr && m_handler_list->newVariable(name, initial_value, r_node, true) == 1;
}

bool QKScriptTokenizer::findOrNewImplicitVar(QKNameRef name, QKExpression *&r_node) {
    return findOrNewVar(name, nullptr, r_node);
}

// ---------------------------------------------------------------------------------------
// The main loop.

// A literal of the current word's text.
static QKExpression *QKNewWordLiteral(QKScriptTokenizer &tokenizer) {
    QKStringRef text = tokenizer.getTokenText();
    if (text == nullptr)
        return nullptr;
    QKLiteral *node = new QKLiteral(text);
    if (node != nullptr)
        node->recordPosition(tokenizer);
    return node;
}

// A factor is complete: it becomes the right operand of the current node.
static int QKExpressionAddFactor(QKScriptTokenizer &tokenizer, QKExpressionState &x_state, QKExpression *node) {
    if (node == nullptr)
        return 0;
    tokenizer.insertFactor(node, x_state.current, x_state.root);
    x_state.after_the = false;
    x_state.operand_expected = false;
    return kQKOperandGoOn;
}

// The property node over the words from the current token on. One that fails without a
// message gives the words back for another reading (kQKOperandNotTaken, the tokenizer as
// it was); any other failure has been reported. A tentative reading reports nothing and
// gives the words back on every failure: after a property word the word is then its text.
constexpr int kQKOperandNotTaken = 3;

static int QKExpressionTryProperty(QKScriptTokenizer &tokenizer, QKExpressionState &x_state,
                                   bool tentative = false) {
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    tokenizer.backup();
    QKExpression *property = QKscriptvocabulary->new_property();
    if (property == nullptr)
        return 0;
    uint16_t suppression = QKerrorsuppression;
    if (tentative && QKerrorsuppression < UINT16_MAX)
        QKerrorsuppression++;
    int parsed = property->parse(tokenizer, x_state.after_the);
    QKerrorsuppression = suppression;
    if (parsed != 0)
        return QKExpressionAddFactor(tokenizer, x_state, property);
    bool silent = tentative || property->parseFailedSilently();
    delete property;
    if (!silent)
        return 0;
    tokenizer.restore(saved);
    return kQKOperandNotTaken;
}

// A number token of decimal digits alone, at most 15 of them, is that integer exactly (the
// general conversion gives the same number: no sign, point, exponent or base, and below
// 2^53); false for any other token, which takes the general conversion.
static bool QKTokenDigitsValue(const char16_t *units, uint32_t length, double &r_value) {
    if (length == 0 || length > 15)
        return false;
    uint64_t value = 0;
    for (uint32_t i = 0; i < length; i++) {
        uint32_t digit = uint32_t(units[i]) - '0';
        if (digit > 9)
            return false;
        value = value * 10 + digit;
    }
    r_value = double(value);
    return true;
}

int QKScriptTokenizer::parseOperand(QKExpressionState &x_state, int32_t kind) {
    // One look at the factor table serves the test below and the dispatch.
    const QKKeywordEntry *entry = nullptr;
    if (kind != kQKTokenKindNumber && kind != kQKTokenKindComma && kind != kQKTokenKindLiteral &&
        lookup(kQKKeywordTableFactors, entry) != kQKParseFound)
        entry = nullptr;
    if (!x_state.operand_expected) {
        bool goes_on = kind == kQKTokenKindOperator || kind == kQKTokenKindMinus ||
                       kind == kQKTokenKindCloseParenthesis || (kind == kQKTokenKindComma && x_state.commas);
        if (!goes_on && kind == kQKTokenKindWord && entry != nullptr)
            goes_on = entry->type == kQKTokenTypeUnaryOperator || entry->type == kQKTokenTypeBinaryOperator;
        if (!goes_on) {
            if (x_state.depth > 0) {
                QKParseErrorAtToken(kQKParseErrorOpenParenthesis, *this);
                return 0;
            }
            backup();
            return kQKOperandEnd;
        }
    }

    switch (kind) {
    case kQKTokenKindNumber: {
        double number;
        QKNameRef text = getTokenName();
        if (text == nullptr)
            return 0;
        if (!QKTokenDigitsValue(getTokenChars(), getTokenLength(), number) &&
            !QKStringToReal(QKNameGetString(text), number, false)) {
            QKParseErrorAtToken(kQKParseErrorBadNumber, *this);
            return 0;
        }
        QKNumberLiteral *node = new QKNumberLiteral(text, number);
        if (node != nullptr)
            node->recordPosition(*this);
        return QKExpressionAddFactor(*this, x_state, node);
    }
    case kQKTokenKindComma:
        if (x_state.commas) {
            if (x_state.operand_expected) {
                QKParseErrorAtToken(kQKParseErrorOperandExpected, *this);
                return 0;
            }
            QKCommaOperator *node = new QKCommaOperator;
            if (node == nullptr)
                return 0;
            node->recordPosition(*this);
            if (insertOperator(node, x_state.current, x_state.root) == nullptr)
                return 0;
            x_state.operand_expected = true;
            return kQKOperandGoOn;
        }
        if (x_state.operand_expected && QKExpressionAddFactor(*this, x_state, new QKLiteral(kQKEmptyString)) == 0)
            return 0;
        backup();
        return kQKOperandEnd;
    case kQKTokenKindLiteral: {
        QKStringRef text = getTokenText();
        if (text == nullptr)
            return 0;
        QKLiteral *node = new QKLiteral(text);
        if (node != nullptr)
            node->recordPosition(*this);
        return QKExpressionAddFactor(*this, x_state, node);
    }
    default:
        return entry != nullptr ? parseWord(x_state, entry) : parseUnknownWord(x_state);
    }
}

// Builds an operator node of the factory and lets it parse; 0 (reported by the node, or
// out of memory), 1, or kQKParseOperatorComplete.
static int QKExpressionNewOperator(QKScriptTokenizer &tokenizer, uint16_t which, QKExpression *&r_node) {
    QKExpression *node = QKNewOperator(which);
    if (node == nullptr)
        return 0;
    int result = node->parse(tokenizer, false);
    if (result == 0) {
        delete node;
        return 0;
    }
    r_node = node;
    return result;
}

int QKScriptTokenizer::parseWord(QKExpressionState &x_state, const QKKeywordEntry *entry) {
    switch (entry->type) {
    case kQKTokenTypeThe:
        x_state.after_the = true;
        return kQKOperandGoOn;

    case kQKTokenTypeChunk:
        backup();
        return QKExpressionAddFactor(*this, x_state, QKscriptvocabulary->parse_chunk_factor(*this, x_state.after_the));

    case kQKTokenTypeFunction: {
        if (entry->which == kQKChunkFunctionOwner) {
            // "the owner of" names an object: a chunk.
            backup();
            return QKExpressionAddFactor(*this, x_state, QKscriptvocabulary->parse_chunk_factor(*this, x_state.after_the));
        }
        QKExpression *node = QKNewFunction(entry->which);
        if (node == nullptr) {
            QKParseErrorAtToken(kQKParseErrorFunction, *this);
            return 0;
        }
        QKScriptTokenizer saved;
        saved.copy(*this);
        if (node->parse(*this, x_state.after_the) == 0) {
            delete node;
            if (x_state.after_the) {
                QKParseErrorAtToken(kQKParseErrorFunction, *this);
                return 0;
            }
            // Not a call of the function: the word names a variable, or is its own text.
            restore(saved);
            node = nullptr;
            QKNameRef name = getTokenName();
            if (name == nullptr)
                return 0;
            if (m_handler != nullptr && m_handler->findVar(name, node)) {
                node->recordPosition(*this);
            } else if (QKexplicitvariables) {
                QKParseErrorAtToken(kQKParseErrorBadNumber, *this);
                return 0;
            } else {
                node = QKNewWordLiteral(*this);
            }
        }
        return QKExpressionAddFactor(*this, x_state, node);
    }

    case kQKTokenTypePlusOrMinus: {
        QKExpression *current = x_state.current;
        bool unary = current == nullptr ||
                     (current->rank == kQKRankOpenParenthesis && current->right == nullptr) ||
                     (current->left != nullptr && current->right == nullptr);
        if (unary) {
            QKExpression *node = QKNewOperator(entry->which);
            if (node == nullptr)
                return 0;
            node->rank = kQKRankUnary;
            node->recordPosition(*this);
            QKExpressionLinkUnary(node, x_state);
            x_state.operand_expected = true;
            return kQKOperandGoOn;
        }
        [[fallthrough]];
    }
    case kQKTokenTypeBinaryOperator: {
        if (x_state.operand_expected) {
            QKParseErrorAtToken(kQKParseErrorOperandExpected, *this);
            return 0;
        }
        QKExpression *node = nullptr;
        int result = QKExpressionNewOperator(*this, entry->which, node);
        if (result == 0 || insertOperator(node, x_state.current, x_state.root) == nullptr)
            return 0;
        if (result == kQKParseOperatorComplete) {
            node->right = node->left;
            node->left = nullptr;
            x_state.operand_expected = false;
        } else {
            x_state.operand_expected = true;
        }
        return kQKOperandGoOn;
    }

    case kQKTokenTypeOpenParenthesis:
        if (x_state.after_the) {
            // "the (v) of me": a property named by a variable's contents.
            int result = QKExpressionTryProperty(*this, x_state);
            if (result != kQKOperandNotTaken)
                return result;
        }
        if (x_state.depth >= kQKExpressionDepthLimit) {
            QKParseErrorAtToken(kQKParseErrorBadWord, *this);
            return 0;
        }
        x_state.depth++;
        x_state.commas = true;
        [[fallthrough]];
    case kQKTokenTypeUnaryOperator: {
        QKExpression *node = nullptr;
        int result = QKExpressionNewOperator(*this, entry->which, node);
        if (result == 0)
            return 0;
        // A complete operand cannot be followed by a unary operator; testing the right
        // operand alone would hang the operator under a factor that stands alone.
        if (!x_state.operand_expected || (x_state.current != nullptr && x_state.current->right != nullptr)) {
            delete node;
            QKParseErrorAtToken(kQKParseErrorOperatorExpected, *this);
            return 0;
        }
        QKExpressionLinkUnary(node, x_state);
        x_state.operand_expected = result != kQKParseOperatorComplete;
        return kQKOperandGoOn;
    }

    case kQKTokenTypeCloseParenthesis: {
        if (x_state.depth == 0) {
            if (x_state.operand_expected) {
                QKParseErrorAtToken(kQKParseErrorExpressionMissing, *this);
                return 0;
            }
            backup();
            return kQKOperandEnd;
        }
        if (x_state.current == nullptr || x_state.current->right == nullptr) {
            QKParseErrorAtToken(kQKParseErrorExpressionMissing, *this);
            return 0;
        }
        QKExpression *group = x_state.current;
        while (group->rank != kQKRankOpenParenthesis && group->parent != nullptr)
            group = group->parent;
        group->rank = kQKExpressionRankFactor;
        if (--x_state.depth == 0)
            x_state.commas = x_state.caller_commas;
        x_state.current = group->parent != nullptr ? group->parent : group;
        return kQKOperandGoOn;
    }

    case kQKTokenTypeProperty: {
        // A property word whose node does not parse is its own text.
        int result = QKExpressionTryProperty(*this, x_state, true);
        if (result != kQKOperandNotTaken)
            return result;
        if (QKexplicitvariables) {
            QKParseErrorAtToken(kQKParseErrorBadNumber, *this);
            return 0;
        }
        return QKExpressionAddFactor(*this, x_state, QKNewWordLiteral(*this));
    }

    default:
        QKParseErrorAtToken(kQKParseErrorBadWord, *this);
        backup();
        return 0;
    }
}

// A call of the script function handler of that name; it parses its arguments.
static QKExpression *QKExpressionNewCall(QKScriptTokenizer &tokenizer, QKNameRef name, bool after_the) {
    QKFunctionCall *call = new QKFunctionCall(name);
    if (call == nullptr)
        return nullptr;
    if (call->parseCall(tokenizer, after_the) == 0) {
        delete call;
        return nullptr;
    }
    return call;
}

int QKScriptTokenizer::parseUnknownWord(QKExpressionState &x_state) {
    if (x_state.after_the) {
        // "the cFoo of me" is a custom property; "the" and any other word that is no
        // property is a call of the script function of that name.
        int result = QKExpressionTryProperty(*this, x_state);
        if (result != kQKOperandNotTaken)
            return result;
        QKNameRef name = getTokenName();
        if (name == nullptr || QKNameIsEmpty(name)) {
            QKParseErrorAtToken(kQKParseErrorBadWord, *this);
            return 0;
        }
        QKExpression *call = QKExpressionNewCall(*this, name, true);
        return call != nullptr ? QKExpressionAddFactor(*this, x_state, call) : 0;
    }
    if (m_token_kind != kQKTokenKindWord) {
        QKParseErrorAtToken(kQKParseErrorBadWord, *this);
        return 0;
    }

    QKExpression *node = nullptr;
    int constant = parseConstant(node);
    if (constant == kQKParseFound)
        return QKExpressionAddFactor(*this, x_state, node);
    if (constant == kQKParseError)
        return 0;

    QKNameRef name = getTokenName();
    if (name == nullptr)
        return 0;
    QKValueRetain(name);
    // What follows the word decides between a variable, an element and a call.
    int32_t following = peekKind();
    bool call = following == kQKTokenKindOpenParenthesis;

    bool ok = true;
    if (!call && findVar(name, node)) {
        // an existing variable
    } else if (following == kQKTokenKindOpenBracket && !QKexplicitvariables) {
        ok = findOrNewVar(name, kQKEmptyString, node);
    } else if (call) {
        node = new QKFunctionCall(name);
        ok = node != nullptr;
    } else if (QKexplicitvariables) {
        if (QKparseerrors != nullptr)
            QKparseerrors->append(kQKParseErrorBadNumber, getLine(), getPositionColumn(), QKNameGetString(name));
        QKValueRelease(name);
        return 0;
    } else {
        ok = findOrNewImplicitVar(name, node);
    }
    QKValueRelease(name);

    if (ok) {
        if (call) {
            ok = static_cast<QKFunctionCall *>(node)->parseCall(*this, false) != 0;
        } else {
            node->recordPosition(*this);
            QKVarref *variable = node->getVarref();
            ok = variable == nullptr || variable->parseDimensions(*this) != 0;
        }
    }
    if (!ok) {
        delete node;
        QKParseErrorAtToken(kQKParseErrorBadWord, *this);
        return 0;
    }
    return QKExpressionAddFactor(*this, x_state, node);
}

int QKScriptTokenizer::parseExpression(bool factor_only, bool commas_concatenate, QKExpression *&r_root) {
    int32_t kind;
    if (next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorExpressionMissing, *this);
        return 0;
    }
    if (!enterNesting()) {
        QKParseErrorAtToken(kQKParseErrorBadWord, *this);
        return 0;
    }
    uint32_t outer_weight = m_expression_weight;
    m_expression_weight = 0;

    QKExpressionState state;
    state.factor_only = factor_only;
    state.commas = state.caller_commas = commas_concatenate;
    int result;
    for (;;) {
        result = parseOperand(state, kind);
        if (result != kQKOperandGoOn)
            break;
        if (factor_only && !state.operand_expected && state.depth == 0) {
            result = kQKOperandEnd;
            break;
        }
        if (next(kind) != kQKParseToken) {
            if (!state.operand_expected && state.depth == 0) {
                result = kQKOperandEnd;
                break;
            }
            QKParseErrorAtToken(state.depth > 0 ? kQKParseErrorParenthesisMissing : kQKParseErrorExpressionMissing,
                                *this);
            result = 0;
            break;
        }
    }
    uint32_t inner_weight = m_expression_weight;
    leaveNesting();

    if (result == kQKOperandEnd) {
        uint32_t weight = inner_weight + QKExpressionTreeHeight(state.root, kQKExpressionDepthLimit);
        if (weight <= kQKExpressionDepthLimit) {
            m_expression_weight = weight > outer_weight ? weight : outer_weight;
            r_root = state.root;
            return 1;
        }
        QKParseErrorAtToken(kQKParseErrorBadWord, *this);
    }
    m_expression_weight = outer_weight;
    QKExpressionDestroyTree(state.root);
    return 0;
}

// ---------------------------------------------------------------------------------------
// The comma operator.

QKCommaOperator::QKCommaOperator() {
    rank = kQKRankComma;
}

void QKCommaOperator::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKStringRef first = nullptr, second = nullptr, joined = nullptr;
    if (!context.evalExprAsString(left, kQKExecErrorCommaLeft, first))
        return;
    if (!context.evalExprAsString(right, kQKExecErrorCommaRight, second)) {
        QKValueRelease(first);
        return;
    }
    bool made = QKStringFormat(joined, "%@,%@", first, second);
    QKValueRelease(first);
    QKValueRelease(second);
    if (!made) {
        context.legacyThrow(kQKExecErrorOutOfMemory);
        return;
    }
    QKExecValueFromValue(r_value, joined);
}

// ---------------------------------------------------------------------------------------
// Parameter lists of the built-in functions.

int QKExpression::getParams(QKScriptTokenizer &tokenizer, QKExpression **r_params, uint32_t &r_count) {
    r_count = 0;
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindOpenParenthesis) {
        QKParseErrorAtToken(kQKParseErrorOpenMissing, tokenizer);
        return 0;
    }
    auto fail = [&](uint16_t code) {
        if (code != 0)
            QKParseErrorAtToken(code, tokenizer);
        for (uint32_t i = 0; i < r_count; i++)
            delete r_params[i];
        r_count = 0;
        return 0;
    };
    int result = tokenizer.next(kind);
    if (result == kQKParseToken && kind == kQKTokenKindCloseParenthesis)
        return 1;
    if (result != kQKParseToken)
        return fail(kQKParseErrorParametersEnd);
    tokenizer.backup();
    for (;;) {
        if (r_count == kQKExpressionParamLimit)
            return fail(kQKParseErrorParametersEnd);
        QKExpression *param = nullptr;
        if (tokenizer.parseExpression(false, false, param) == 0)
            return fail(kQKParseErrorParameter);
        r_params[r_count++] = param;
        result = tokenizer.next(kind);
        if (result != kQKParseToken)
            return fail(kQKParseErrorParametersEnd);
        if (kind == kQKTokenKindCloseParenthesis)
            return 1;
        if (kind != kQKTokenKindComma)
            return fail(kQKParseErrorParameterSeparator);
    }
}

// A list of exactly the count, or of from ... to parameters in parentheses.
static int QKExpressionGetParamRange(QKScriptTokenizer &tokenizer, uint32_t from, uint32_t to,
                                     QKExpression **r_params) {
    QKExpression *params[kQKExpressionParamLimit] = {};
    uint32_t count = 0;
    if (QKExpression::getParams(tokenizer, params, count) == 0)
        return 0;
    if (count < from || count > to) {
        for (uint32_t i = 0; i < count; i++)
            delete params[i];
        return 0;
    }
    for (uint32_t i = 0; i < to; i++)
        r_params[i] = i < count ? params[i] : nullptr;
    return 1;
}

int QKExpression::getNoParams(QKScriptTokenizer &tokenizer) {
    return QKExpressionGetParamRange(tokenizer, 0, 0, nullptr);
}

int QKExpression::getOneParam(QKScriptTokenizer &tokenizer, QKExpression *&r_param, bool after_the) {
    r_param = nullptr;
    if (!after_the)
        return QKExpressionGetParamRange(tokenizer, 0, 1, &r_param);
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOf) != kQKParseFound)
        return 1;
    if (tokenizer.parseExpression(true, false, r_param) == 0) {
        QKParseErrorAtToken(kQKParseErrorParameter, tokenizer);
        return 0;
    }
    return 1;
}

int QKExpression::getOneFactorParam(QKScriptTokenizer &tokenizer, QKExpression *&r_param, bool after_the) {
    r_param = nullptr;
    if (!after_the)
        return QKExpressionGetParamRange(tokenizer, 1, 1, &r_param);
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOf) != kQKParseFound) {
        QKParseErrorAtToken(kQKParseErrorOfMissing, tokenizer);
        return 0;
    }
    if (tokenizer.parseExpression(true, false, r_param) == 0) {
        QKParseErrorAtToken(kQKParseErrorParameter, tokenizer);
        return 0;
    }
    return 1;
}

int QKExpression::getOneOrTwoParams(QKScriptTokenizer &tokenizer, QKExpression *&r_first, QKExpression *&r_second,
                                    bool after_the) {
    r_second = nullptr;
    if (after_the)
        return getOneFactorParam(tokenizer, r_first, true);
    QKExpression *params[2];
    if (QKExpressionGetParamRange(tokenizer, 1, 2, params) == 0)
        return 0;
    r_first = params[0];
    r_second = params[1];
    return 1;
}

int QKExpression::getTwoParams(QKScriptTokenizer &tokenizer, QKExpression **r_params) {
    return QKExpressionGetParamRange(tokenizer, 2, 2, r_params);
}

int QKExpression::getTwoOrThreeParams(QKScriptTokenizer &tokenizer, QKExpression **r_params) {
    return QKExpressionGetParamRange(tokenizer, 2, 3, r_params);
}

int QKExpression::getThreeParams(QKScriptTokenizer &tokenizer, QKExpression **r_params) {
    return QKExpressionGetParamRange(tokenizer, 3, 3, r_params);
}

int QKExpression::getFourOrFiveParams(QKScriptTokenizer &tokenizer, QKExpression **r_params) {
    return QKExpressionGetParamRange(tokenizer, 4, 5, r_params);
}

int QKExpression::getSixParams(QKScriptTokenizer &tokenizer, QKExpression **r_params) {
    return QKExpressionGetParamRange(tokenizer, 6, 6, r_params);
}
