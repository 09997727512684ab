// The declaration statements.

#include "script/declarations.h"

#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/expression_parser.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"

// Turns declaration statements into entries of the handler being compiled or, outside a handler,
// of the script's handler list. The parse methods loop over a comma-separated list: read a plain
// name, check it against what is already declared, take an optional value, declare it, then let
// QKDeclarationListGoesOn decide whether another name follows. Each name is declared as soon as it
// is read, so an error later in the list does not undo the earlier ones.
QKStatement *QKNewCoreStatement(uint32_t code) {
    switch (code) {
    case kQKStatementCodeConstant:
        return new QKLocalStatement(true);
    case kQKStatementCodeLocal:
        return new QKLocalStatement(false);
    case kQKStatementCodeGlobal:
        return new QKGlobalStatement;
    default:
        return nullptr;
    }
}

// After a declared name: a comma goes on (true with r_more), the end of the line ends the
// list; anything else is parse error 399.
static bool QKDeclarationListGoesOn(QKScriptTokenizer &tokenizer, bool &r_more) {
    int32_t kind;
    int result = tokenizer.next(kind);
    if (result == kQKParseEndOfLine || result == kQKParseEndOfScript) {
        r_more = false;
        return true;
    }
    if (result == kQKParseToken && kind == kQKTokenKindComma) {
        r_more = true;
        return true;
    }
    QKParseErrorAtToken(kQKParseErrorDeclarationEnd, tokenizer);
    return false;
}

// The initial value after "=": the text of the next token, a sign joined to a number. With
// explicit variables only a quoted literal, a number or a constant whose text is its own
// name is allowed. One reference, or null after reporting the error.
static QKStringRef QKDeclarationInitialValue(QKScriptTokenizer &tokenizer, uint16_t error) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(error, tokenizer);
        return nullptr;
    }
    // Non-null doubles as the flag that a sign was read. A plus is dropped and a minus kept, so "+
    // 5" gives "5" and "- 5" gives "-5".
    const char *sign = nullptr;
    if (kind == kQKTokenKindMinus || (kind == kQKTokenKindOperator && tokenizer.tokenIs("+"))) {
        sign = kind == kQKTokenKindMinus ? "-" : "";
        if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindNumber) {
            QKParseErrorAtToken(error, tokenizer);
            return nullptr;
        }
    }
    QKStringRef text = tokenizer.getTokenText();
    if (text == nullptr)
        return nullptr;
    if (sign != nullptr) {
        QKStringRef signed_text = nullptr;
        return QKStringFormat(signed_text, "%s%@", sign, text) ? signed_text : nullptr;
    }
    // The lookup works on the tokenizer's current token, so it has to happen before anything reads
    // on. Only an unquoted word is looked up; a quoted literal that spells a constant's name stays
    // plain text.
    QKStringRef constant_text = nullptr;
    bool is_constant = kind == kQKTokenKindWord && tokenizer.lookupConstantName(constant_text);
    bool names_itself =
        is_constant && QKStringIsEqualTo(constant_text, text, kQKStringOptionCaseless);
    QKValueRelease(constant_text);
    // Without explicit variables an unquoted word that is no constant passes here and stands for
    // its own text: "local x = foo" starts x as "foo".
    if (QKexplicitvariables && kind != kQKTokenKindLiteral && kind != kQKTokenKindNumber && !names_itself) {
        QKParseErrorAtToken(error, tokenizer);
        return nullptr;
    }
    // The constant "empty" is the empty text, not the word.
    if (is_constant && tokenizer.tokenIs("empty"))
        return QKValueRetain(kQKEmptyString);
    return QKValueRetain(text);
}

int QKLocalStatement::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    bool is_constant = kind == 1;
    QKHandler *handler = tokenizer.getHandler();
    QKHandlerList *list = tokenizer.getHandlerList();
    QKNameRef it = tokenizer.getItName();
    for (bool more = true; more;) {
        int32_t token_kind;
        if (tokenizer.next(token_kind) != kQKParseToken || !QKTokenIsPlainName(tokenizer)) {
            QKParseErrorAtToken(kQKParseErrorDeclarationName, tokenizer);
            return 0;
        }
        QKNameRef name = tokenizer.getTokenName();
        if (name == nullptr)
            return 0;
        // The name is held across the reads that follow, which move the tokenizer off this token.
        // From here on each way out of the loop body has to release it.
        QKValueRetain(name);
        bool is_it = QKNameIsEqualTo(name, it);
        // A constant in a handler clashes with the handler's and the script's constants, a local
        // only with the handler's locals and parameters. With a script constant k, "constant k =
        // 2" in a handler is error 220, while "local k" passes this check. In "local a, b, a" the
        // third name fails after a and b have been declared.
        bool declared;
        if (is_constant)
            declared = handler != nullptr ? handler->hasConstant(name) || (list != nullptr && list->hasConstant(name))
                                          : list != nullptr && list->hasConstant(name);
        else
            declared = handler != nullptr ? handler->hasLocal(name) || handler->hasParameter(name)
                                          : list != nullptr && (list->hasConstant(name) || list->hasVariable(name));
        if (declared && !is_it) {
            QKValueRelease(name);
            QKParseErrorAtToken(kQKParseErrorDeclaredTwice, tokenizer);
            return 0;
        }

        QKStringRef value = nullptr;
        bool has_value = false;
        int result = tokenizer.next(token_kind);
        if (result == kQKParseToken && token_kind == kQKTokenKindOperator && tokenizer.tokenIs("=")) {
            value = QKDeclarationInitialValue(tokenizer, is_constant ? kQKParseErrorConstantValue
                                                                     : kQKParseErrorLocalValue);
            if (value == nullptr) {
                QKValueRelease(name);
                return 0;
            }
            has_value = true;
        } else {
            // Only a real token is put back, for QKDeclarationListGoesOn to judge as comma or
            // error. An end of line or script is not put back; that function asks again and relies
            // on meeting the end once more.
            if (result == kQKParseToken)
                tokenizer.backup();
            if (is_constant) {
                QKValueRelease(name);
                QKParseErrorAtToken(kQKParseErrorConstantWithoutValue, tokenizer);
                return 0;
            }
        }

        bool ok = true;
        QKExpression *node = nullptr;
        if (is_constant) {
            ok = handler != nullptr ? handler->newConstant(name, value)
                                    : list != nullptr && list->newConstant(name, value);
        } else if (is_it && declared) {
            // "it" is every handler's local already.
        } else if (handler != nullptr) {
            // A local declared without a value starts empty at each call.
            ok = handler->newVar(name, has_value ? value : kQKEmptyString, node);
        } else {
            // "local x" and "local x = empty" hand over the same empty text, so has_value is what
            // tells them apart. Any answer other than 1 counts as failure, as does a missing list.
            ok = list != nullptr &&
                 list->newVariable(name, has_value ? value : kQKEmptyString, node, true, has_value) == 1;
        }
        // The declaring calls can hand back an expression node for the new variable. A declaration
        // has no use for it, so it is freed here whether or not the call succeeded.
        delete node;
        QKValueRelease(value);
        QKValueRelease(name);
        if (!ok) {
            QKParseErrorAtToken(kQKParseErrorDeclarationName, tokenizer);
            return 0;
        }
        if (!QKDeclarationListGoesOn(tokenizer, more))
            return 0;
    }
    return 1;
}

void QKLocalStatement::exec(QKExecutionContext &) {}

int QKGlobalStatement::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKHandler *handler = tokenizer.getHandler();
    QKHandlerList *list = tokenizer.getHandlerList();
    for (bool more = true; more;) {
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken || !QKTokenIsPlainName(tokenizer)) {
            QKParseErrorAtToken(kQKParseErrorGlobalName, tokenizer);
            return 0;
        }
        // Unlike in the local statement the name is not retained, because it is last used before
        // the next token is read.
        QKNameRef name = tokenizer.getTokenName();
        if (name == nullptr)
            return 0;
        // Only explicit variables make a known name an error here: "global g, g" then stops at the
        // second g with 555. Otherwise the name goes straight to newGlobal, whose answer decides.
        if (QKexplicitvariables) {
            bool known = handler != nullptr
                             ? handler->hasLocal(name) || handler->hasParameter(name) || handler->hasGlobal(name)
                             : list != nullptr && (list->hasVariable(name) || list->hasGlobal(name));
            if (known) {
                QKParseErrorAtToken(kQKParseErrorGlobalKnown, tokenizer);
                return 0;
            }
        }
        bool ok = handler != nullptr ? handler->newGlobal(name) : list != nullptr && list->newGlobal(name);
        if (!ok) {
            QKParseErrorAtToken(kQKParseErrorGlobalName, tokenizer);
            return 0;
        }
        if (!QKDeclarationListGoesOn(tokenizer, more))
            return 0;
    }
    return 1;
}

void QKGlobalStatement::exec(QKExecutionContext &) {}
