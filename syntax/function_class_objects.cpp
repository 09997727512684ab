// The function classes over object chunks, and "keys" and "target". Objects are resolved
// when the function is evaluated; a chunk that names none adds the class's error after the
// chunk's own.

#include "syntax/function_classes.h"

#include "exec/arrays.h"
#include "exec/engine_functions.h"
#include "exec/interface_functions.h"
#include "exec/interface_there.h"
#include "exec/legacy.h"
#include "exec/pasteboard.h"
#include "exec/text_module.h"
#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "syntax/chunk.h"

namespace {

// Parses and evaluates functions whose arguments are mostly object chunks, along with keys and
// target. Each parse method records its position, reads tokens through small lookahead helpers and
// returns 1, or 0 after reporting an error. The parsed chunks and expressions stay in the node,
// which deletes them in its destructor, so a parse that fails halfway needs no cleanup of its own.
// Evaluation later resolves the chunks to objects, calls an operation from another module and
// writes the answer to r_value.
enum : uint16_t {
    kQKParseErrorChunkFunctionObject = 142,
    kQKParseErrorIntersect = 202,
    kQKParseErrorKeysSource = 209,
    kQKParseErrorSelectedButtonFamily = 367,
    kQKParseErrorSelectedButtonObject = 368,
    kQKParseErrorWithinObject = 451,
    kQKParseErrorWithinPoint = 452,
    kQKParseErrorMeasureObject = 531,
    kQKParseErrorMeasureText = 532,
    kQKParseErrorMeasureMode = 533,
};

// These codes are raised during evaluation, while the ones above are reported by parsing. The
// measure text code covers both the text and the mode of measuretext.
enum : uint16_t {
    kQKExecErrorMeasureText = 73,
    kQKExecErrorIntersectObject = 267,
    kQKExecErrorKeysArray = 277,
    kQKExecErrorSelectedChunkObject = 525,
    kQKExecErrorSelectedButtonFamily = 526,
    kQKExecErrorTextHeightSumObject = 590,
    kQKExecErrorWithinObject = 627,
    kQKExecErrorWithinPoint = 628,
    kQKExecErrorIntersectThreshold = 747,
    kQKExecErrorMeasureObject = 797,
};

// The two codes that QKChunkFunction::eval treats specially; any other code there answers the
// object's owner.
constexpr uint16_t kQKFunctionCodeExists = 64;
constexpr uint16_t kQKFunctionCodeTextHeightSum = 235;

// The next token is of this kind: read (true), or left unread.
bool QKFunctionSkipKind(QKScriptTokenizer &tokenizer, int32_t kind) {
    int32_t read = 0;
    int result = tokenizer.next(read);
    if (result == kQKParseToken && read == kind)
        return true;
    // Only a token that was really read is put back. Callers depend on this to try several
    // alternatives in turn on the same token.
    if (result == kQKParseToken)
        tokenizer.backup();
    return false;
}

bool QKFunctionSkipOf(QKScriptTokenizer &tokenizer) {
    return tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOf) == kQKParseFound;
}

// The next token is the word (caselessly): read (true), or left unread.
bool QKFunctionSkipWord(QKScriptTokenizer &tokenizer, const char *const *words) {
    int32_t kind = 0;
    if (tokenizer.next(kind) != kQKParseToken)
        return false;
    // The list ends with a null pointer. A token of literal kind never matches, even when its text
    // equals one of the words.
    for (; *words != nullptr; words++)
        if (kind != kQKTokenKindLiteral && tokenizer.tokenIs(*words))
            return true;
    tokenizer.backup();
    return false;
}

// Returns 0, the parse failure result, so a caller can report and leave in a single return
// statement.
int QKFunctionFail(QKScriptTokenizer &tokenizer, uint16_t error) {
    QKParseErrorAtToken(error, tokenizer);
    return 0;
}

// A parameter in the list: one operand.
int QKFunctionParseOperand(QKScriptTokenizer &tokenizer, QKExpression *&r_operand) {
    return tokenizer.parseExpression(true, false, r_operand);
}

} // namespace

// Reports no error itself, since the caller knows which code fits. On failure the partial chunk is
// deleted and r_chunk is set to null, so the node's destructor does not delete it a second time.
int QKFunctionParseObject(QKScriptTokenizer &tokenizer, QKChunk *&r_chunk) {
    r_chunk = new QKChunk(false);
    if (r_chunk != nullptr && r_chunk->parse(tokenizer, false) != 0)
        return 1;
    delete r_chunk;
    r_chunk = nullptr;
    return 0;
}

// Succeeds only with a non-null object. A null chunk, a failed lookup and a lookup that yields no
// object all raise the caller's error, and r_object and r_part are cleared first so no stale value
// is carried over.
bool QKFunctionEvalObject(QKExecutionContext &context, QKChunk *chunk, uint16_t error, QKObject *&r_object,
                          uint32_t &r_part) {
    r_object = nullptr;
    r_part = 0;
    if (chunk != nullptr && chunk->getObject(context, true, r_object, r_part) && r_object != nullptr)
        return true;
    context.legacyThrow(error);
    return false;
}

// ---------------------------------------------------------------------------------------
// C: "of" and an object chunk; else "(", the chunk and ")".

QKChunkFunction::~QKChunkFunction() {
    delete object;
}

static int QKChunkFunctionParseObject(QKScriptTokenizer &tokenizer, QKChunk *&r_object) {
    // The "of" form returns straight after the chunk and leaves a following ")" unread, because
    // that parenthesis belongs to an enclosing expression. Only the call form, which read its own
    // "(", requires the closing one.
    if (QKFunctionSkipOf(tokenizer))
        return QKFunctionParseObject(tokenizer, r_object) != 0 ? 1
                                                                : QKFunctionFail(tokenizer, kQKParseErrorChunkFunctionObject);
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindOpenParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorOpenMissing);
    if (QKFunctionParseObject(tokenizer, r_object) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorChunkFunctionObject);
    // The chunk is already stored in the node when this fails, so the destructor frees it.
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorParametersEnd);
    return 1;
}

int QKChunkFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    // Runs before any argument token is read, so that the recorded position is that of the
    // function and not of something inside its arguments.
    recordPosition(tokenizer);
    return QKChunkFunctionParseObject(tokenizer, object);
}

void QKChunkFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // "exists" hands the chunk itself to its operation.
    if (code == kQKFunctionCodeExists) {
        // The chunk is not resolved first, because a chunk that names no object must be able to
        // answer false instead of raising an error here.
        bool answer = false;
        QKInterfaceEvalThereIsAnObject(context, object, answer);
        if (!QKExecutionStatusIsFailure(context.status)) {
            r_value.bool_value = answer;
            r_value.kind = kQKExecValueKindBool;
        }
        return;
    }
    QKObject *target = nullptr;
    uint32_t part = 0;
    if (code == kQKFunctionCodeTextHeightSum) {
        if (!QKFunctionEvalObject(context, object, kQKExecErrorTextHeightSumObject, target, part))
            return;
        int32_t height = 0;
        QKLegacyEvalTextHeightSum(context, target, height);
        // The value and its kind are written together and only on success, so a failed call leaves
        // r_value as it was.
        if (!QKExecutionStatusIsFailure(context.status)) {
            r_value.int_value = height;
            r_value.kind = kQKExecValueKindInteger;
        }
        return;
    }
    // Resolved directly and not through QKFunctionEvalObject, so this branch adds no class error
    // of its own when the lookup fails. The part goes along with the object to the owner lookup.
    if (!object->getObject(context, true, target, part))
        return;
    QKStringRef owner = nullptr;
    QKEngineEvalOwner(context, target, part, owner);
    QKFunctionGiveValue(context, owner, r_value);
}

// ---------------------------------------------------------------------------------------
// C0: as C, or no chunk at all.

QKSelectedChunkFunction::~QKSelectedChunkFunction() {
    delete object;
}

// Accepts "of" with a chunk, a call with a chunk, a call with empty parentheses and, after "the",
// nothing more. The last two leave object unset, which is how eval recognises the form without an
// object.
int QKSelectedChunkFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (QKFunctionSkipOf(tokenizer))
        return QKFunctionParseObject(tokenizer, object) != 0 ? 1
                                                             : QKFunctionFail(tokenizer, kQKParseErrorChunkFunctionObject);
    // The next token has been left unread, so whatever follows the function stays available to the
    // enclosing expression.
    if (after_the)
        return 1;
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindOpenParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorOpenMissing);
    if (QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis))
        return 1;
    if (QKFunctionParseObject(tokenizer, object) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorChunkFunctionObject);
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorParametersEnd);
    return 1;
}

void QKSelectedChunkFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKStringRef text = nullptr;
    if (object != nullptr) {
        QKObject *target = nullptr;
        uint32_t part = 0;
        if (!QKFunctionEvalObject(context, object, kQKExecErrorSelectedChunkObject, target, part))
            return;
        // The function code is passed on because one operation serves all the variants when an
        // object is given.
        QKInterfaceEvalSelectedOf(context, code, target, text);
    } else {
        // Without an object each variant has its own operation: 193 answers the chunk, 196 the
        // line, 197 the location, and any other code falls to the selected text.
        switch (code) {
        case 193: QKInterfaceEvalSelectedChunk(context, text); break;
        case 196: QKInterfaceEvalSelectedLine(context, text); break;
        case 197: QKInterfaceEvalSelectedLoc(context, text); break;
        default: QKInterfaceEvalSelectedText(context, text); break;
        }
    }
    // The text may have been set before the failure, so it is released here and r_value is left
    // alone.
    if (QKExecutionStatusIsFailure(context.status)) {
        QKValueRelease(text);
        return;
    }
    QKFunctionGiveValue(context, text, r_value);
}

// ---------------------------------------------------------------------------------------
// intersect(object, object [, threshold])

QKIntersectFunction::~QKIntersectFunction() {
    // Relies on members that parse did not fill being null, as deleting null does nothing. An
    // omitted threshold is the ordinary case.
    delete objects[0];
    delete objects[1];
    delete threshold;
}

int QKIntersectFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindOpenParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorOpenMissing);
    // The conditions run left to right and stop at the first failure, so a bad first object, a
    // missing comma and a bad second object share one error code.
    if (QKFunctionParseObject(tokenizer, objects[0]) == 0 || !QKFunctionSkipKind(tokenizer, kQKTokenKindComma) ||
        QKFunctionParseObject(tokenizer, objects[1]) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorIntersect);
    // The threshold is optional, but once its comma has been read an expression must follow. With
    // no second comma the test stops early, threshold stays unset and the ")" is checked next.
    if (QKFunctionSkipKind(tokenizer, kQKTokenKindComma) && tokenizer.parseExpression(false, false, threshold) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorIntersect);
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorParametersEnd);
    return 1;
}

void QKIntersectFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKObject *first = nullptr, *second = nullptr;
    uint32_t part = 0;
    // When the first object fails the second is not resolved, so a single class error is raised.
    // Both calls write to the same part variable, which is harmless because the comparison takes
    // only the objects.
    if (!QKFunctionEvalObject(context, objects[0], kQKExecErrorIntersectObject, first, part) ||
        !QKFunctionEvalObject(context, objects[1], kQKExecErrorIntersectObject, second, part))
        return;
    bool intersect = false;
    // An omitted threshold selects a separate operation; no default level is made up here.
    if (threshold != nullptr) {
        QKStringRef level = nullptr;
        if (!context.evalExprAsString(threshold, kQKExecErrorIntersectThreshold, level))
            return;
        QKInterfaceEvalIntersectWithThreshold(context, first, second, level, intersect);
        QKValueRelease(level);
        if (context.status == kQKExecutionStatusError)
            return;
    } else {
        QKInterfaceEvalIntersect(context, first, second, intersect);
    }
    r_value.bool_value = intersect;
    r_value.kind = kQKExecValueKindBool;
}

// ---------------------------------------------------------------------------------------
// within(object, point)

QKWithinFunction::~QKWithinFunction() {
    delete object;
    delete point;
}

int QKWithinFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindOpenParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorOpenMissing);
    if (QKFunctionParseObject(tokenizer, object) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorWithinObject);
    // A missing comma and an unreadable point are reported with the same code, as both mean that
    // the point is absent.
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindComma) || QKFunctionParseOperand(tokenizer, point) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorWithinPoint);
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorParametersEnd);
    return 1;
}

void QKWithinFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKObject *target = nullptr;
    uint32_t part = 0;
    QKPoint location;
    // The object is resolved before the point is evaluated, and location is read only after both
    // have succeeded.
    if (!QKFunctionEvalObject(context, object, kQKExecErrorWithinObject, target, part) ||
        !context.evalExprAsPoint(point, kQKExecErrorWithinPoint, location))
        return;
    bool within = false;
    QKInterfaceEvalWithin(context, target, location, within);
    r_value.bool_value = within;
    r_value.kind = kQKExecValueKindBool;
}

// ---------------------------------------------------------------------------------------
// keys: "(" or "of", then "the clipboarddata", "the dragdata" or one operand, then, after
// "(", a ")" when one follows.

QKKeysFunction::~QKKeysFunction() {
    delete array;
}

int QKKeysFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    // After "the" an opening parenthesis is not tried, so "of" is required there. Without "the",
    // either "(" or "of" is accepted. The opened flag remembers which one was read, since it
    // decides how the array is parsed and whether a ")" is consumed.
    bool opened = !after_the && QKFunctionSkipKind(tokenizer, kQKTokenKindOpenParenthesis);
    if (!opened && !QKFunctionSkipOf(tokenizer))
        return QKFunctionFail(tokenizer, kQKParseErrorOfMissing);
    // Once "the" has been read, only the two words below are accepted. Any other word is an error
    // and is not retried as an array expression.
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeThe, 0) == kQKParseFound) {
        static const char *const clipboard[] = {"clipboarddata", nullptr};
        static const char *const drag[] = {"dragdata", nullptr};
        if (QKFunctionSkipWord(tokenizer, clipboard))
            source = kClipboardData;
        else if (QKFunctionSkipWord(tokenizer, drag))
            source = kDragData;
        else
            return QKFunctionFail(tokenizer, kQKParseErrorKeysSource);
    } else {
        // Inside the parentheses the whole expression is the array: keys(a & b) is not
        // keys(a) & b.
        int parsed = opened ? tokenizer.parseExpression(false, false, array) : QKFunctionParseOperand(tokenizer, array);
        if (parsed == 0)
            return QKFunctionFail(tokenizer, kQKParseErrorKeysSource);
    }
    // Only the call form owns a closing parenthesis: after "of" a ")" closes whatever
    // encloses the function, as in "(the keys of a)".
    if (opened)
        QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis);
    return 1;
}

void QKKeysFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // The two data sources need no expression, so this branch must return before array is
    // evaluated, as parse did not set it for them.
    if (source != kArray) {
        QKStringRef keys = nullptr;
        (source == kClipboardData ? QKPasteboardEvalClipboardKeys : QKPasteboardEvalDragDropKeys)(context, keys);
        QKFunctionGiveValue(context, keys, r_value);
        return;
    }
    QKArrayRef keyed = nullptr;
    if (!context.evalExprAsArray(array, kQKExecErrorKeysArray, keyed))
        return;
    QKStringRef keys = nullptr;
    QKArraysEvalKeys(context, keyed, keys);
    // The keys have been collected into their own string by now, so the array reference can be
    // dropped before the answer is given.
    QKValueRelease(keyed);
    QKFunctionGiveValue(context, keys, r_value);
}

// ---------------------------------------------------------------------------------------
// target: "the target" and "target()" are its name; the bare word its contents.

int QKTargetFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (after_the)
        return 1;
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindOpenParenthesis)) {
        contents = true;
        return 1;
    }
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorParametersEnd);
    return 1;
}

void QKTargetFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKStringRef text = nullptr;
    (contents ? QKEngineEvalTargetContents : QKEngineEvalTarget)(context, text);
    QKFunctionGiveValue(context, text, r_value);
}

// ---------------------------------------------------------------------------------------
// selectedbutton of [card|background] family <n> [of <object>]

QKSelectedButtonFunction::~QKSelectedButtonFunction() {
    delete family;
    delete object;
}

int QKSelectedButtonFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    static const char *const backgrounds[] = {"background", "bg", "bkgnd", nullptr};
    static const char *const cards[] = {"card", "cd", "cards", "cds", nullptr};
    static const char *const families[] = {"family", nullptr};
    if (!QKFunctionSkipOf(tokenizer))
        return QKFunctionFail(tokenizer, kQKParseErrorOfMissing);
    // The card words are optional and their result is ignored, so "family 1" and "card family 1"
    // parse the same way. Only a background word changes the flag.
    if (QKFunctionSkipWord(tokenizer, backgrounds))
        background = true;
    else
        QKFunctionSkipWord(tokenizer, cards);
    if (!QKFunctionSkipWord(tokenizer, families))
        return QKFunctionFail(tokenizer, kQKParseErrorSelectedButtonFamily);
    if (QKFunctionParseOperand(tokenizer, family) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorParameter);
    // The object is optional, but an "of" that has been read must be followed by one. Without it
    // object stays unset, and eval calls the operation that takes no target.
    if (QKFunctionSkipOf(tokenizer) && QKFunctionParseObject(tokenizer, object) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorSelectedButtonObject);
    return 1;
}

void QKSelectedButtonFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    int32_t number = 0;
    // The family number is evaluated before the object is resolved, so a bad number is reported
    // without touching the object. As an example, "of bg family 2" reaches the operation with
    // number 2, background true and no object.
    if (!context.evalExprAsInteger(family, kQKExecErrorSelectedButtonFamily, number))
        return;
    QKStringRef text = nullptr;
    if (object == nullptr) {
        QKLegacyEvalSelectedButton(context, number, background, text);
    } else {
        QKObject *target = nullptr;
        uint32_t part = 0;
        if (!QKFunctionEvalObject(context, object, kQKExecErrorSelectedButtonObject, target, part))
            return;
        QKLegacyEvalSelectedButtonOf(context, number, background, target, text);
    }
    QKFunctionGiveValue(context, text, r_value);
}

// ---------------------------------------------------------------------------------------
// measuretext(text, object [, mode])

QKMeasureTextFunction::~QKMeasureTextFunction() {
    delete text;
    delete object;
    delete mode;
}

int QKMeasureTextFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindOpenParenthesis))
        return QKFunctionFail(tokenizer, kQKParseErrorOpenMissing);
    if (QKFunctionParseOperand(tokenizer, text) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorMeasureText);
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindComma) || QKFunctionParseObject(tokenizer, object) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorMeasureObject);
    // The closing parenthesis is tried first: finding it here means that only two arguments were
    // given, and mode stays unset.
    if (QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis))
        return 1;
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindComma))
        return QKFunctionFail(tokenizer, kQKParseErrorParametersEnd);
    if (QKFunctionParseOperand(tokenizer, mode) == 0)
        return QKFunctionFail(tokenizer, kQKParseErrorMeasureMode);
    // A comma after the mode ends the list as well.
    if (!QKFunctionSkipKind(tokenizer, kQKTokenKindCloseParenthesis) &&
        !QKFunctionSkipKind(tokenizer, kQKTokenKindComma))
        return QKFunctionFail(tokenizer, kQKParseErrorParametersEnd);
    return 1;
}

void QKMeasureTextFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKObject *target = nullptr;
    uint32_t part = 0;
    // The object comes second in the script but is resolved first, so when it is missing neither
    // the text nor the mode is evaluated.
    if (!QKFunctionEvalObject(context, object, kQKExecErrorMeasureObject, target, part))
        return;
    // All three start as null so that the releases below can run whichever evaluation fails.
    QKStringRef measured = nullptr, how = nullptr, answer = nullptr;
    // The mode is evaluated only when one was parsed; otherwise how is passed on as null. If
    // either evaluation fails the measuring is skipped, answer stays null and r_value is not
    // written.
    if (context.evalExprAsString(text, kQKExecErrorMeasureText, measured) &&
        (mode == nullptr || context.evalExprAsString(mode, kQKExecErrorMeasureText, how)))
        QKTextEvalMeasureText(context, target, measured, how, unicode, answer);
    QKValueRelease(measured);
    QKValueRelease(how);
    if (answer != nullptr)
        QKFunctionGiveValue(context, answer, r_value);
}
