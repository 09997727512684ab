/*
 * Turns the user-action statements (select, choose, click, move, start, stop and the like) into
 * command objects and runs them. A factory picks the object from a statement code; its parse reads
 * the words after the command and keeps operands as owned expressions and chunks, and its exec
 * later evaluates these and hands the results to the interface, multimedia, text, printing,
 * graphics or engine modules. Parse returns 0 on failure, and exec must follow only a successful
 * parse, because several exec methods use members that parse guarantees. An exec that cannot
 * evaluate an operand or find its object returns before calling the module. Evaluated strings are
 * held by exec and released once the module call returns.
 */
#include "syntax/input_commands.h"

#include "exec/engine_execution.h"
#include "exec/graphics.h"
#include "exec/ide.h"
#include "exec/interface_input.h"
#include "exec/interface_navigation.h"
#include "exec/interface_object_commands.h"
#include "exec/interface_objects.h"
#include "exec/multimedia.h"
#include "exec/printing.h"
#include "exec/secure_mode.h"
#include "exec/text_module.h"
#include "objects/engine_utilities.h"
#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/keywords.h"
#include "script/property_fetch.h"
#include "script/tokenizer.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "syntax/chunk.h"
#include "syntax/statement_helpers.h"

#include <cmath>
#include <cstdint>

// Maps a statement code to a new, unparsed command that the caller owns. Null means the code is
// not one of these commands. "library" shares the start command: it is built with the using target
// already chosen, since its script text has no target word to read.
QKStatement *QKNewInputCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeSelect: return new QKSelect;
    case kQKStatementCodeChoose: return new QKChoose;
    case kQKStatementCodeEdit: return new QKEdit;
    case kQKStatementCodeReset: return new QKReset;
    case kQKStatementCodeResolve: return new QKResolve;
    case kQKStatementCodeClick: return new QKClick;
    case kQKStatementCodeDrag: return new QKDrag;
    case kQKStatementCodeType: return new QKType;
    case kQKStatementCodeFocus: return new QKFocus;
    case kQKStatementCodeMove: return new QKMove;
    case kQKStatementCodeBeep: return new QKBeep;
    case kQKStatementCodeGrab: return new QKGrab;
    case kQKStatementCodeStart: return new QKStart(0);
    case kQKStatementCodeLibrary: return new QKStart(kQKStartUsing);
    case kQKStatementCodeStop: return new QKStop;
    default: return nullptr;
    }
}

namespace {

// Takes the next token when it is the word (not a literal); otherwise leaves it.
bool SkipNamed(QKScriptTokenizer &tokenizer, const char *word) {
    int32_t kind;
    // With no token to read there is nothing to give back, so backup is called only after a token
    // was really taken.
    if (tokenizer.next(kind) != kQKParseToken)
        return false;
    if (kind == kQKTokenKindWord && tokenizer.tokenIs(word))
        return true;
    tokenizer.backup();
    return false;
}

// Peeks at one word by taking it and backing up again, so a chunk parser that needs the word as
// its own first token still sees it.
bool NextIsWord(QKScriptTokenizer &tokenizer, const char *word) {
    if (!SkipNamed(tokenizer, word))
        return false;
    tokenizer.backup();
    return true;
}

// The new chunk is stored in the caller's member before it is parsed. When parsing fails it stays
// there, and the command's destructor frees it, so callers must not delete it themselves on a 0
// return.
int ParseChunk(QKScriptTokenizer &tokenizer, uint16_t error, QKChunk *&r_chunk) {
    r_chunk = new QKChunk(false);
    if (r_chunk->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, error);
    return 1;
}

// A chunk tried with errors suppressed: kept when it parses, else dropped with the position
// restored.
QKChunk *TryChunk(QKScriptTokenizer &tokenizer) {
    // The attempt must be opened before the chunk reads anything, because it holds the position to
    // return to. Both exits close it: finish(true) keeps what was read, finish(false) gives it
    // back.
    QKParseAttempt attempt(tokenizer);
    QKChunk *chunk = new QKChunk(false);
    if (chunk->parse(tokenizer, false) != 0) {
        attempt.finish(true);
        return chunk;
    }
    delete chunk;
    attempt.finish(false);
    return nullptr;
}

// Reads an optional "with" followed by modifier keys. No "with" counts as success and leaves the
// mask alone, but once "with" has been taken a bad key list fails the whole command. The keys are
// OR-ed in, so bits already in the mask survive.
int ParseModifiers(QKScriptTokenizer &tokenizer, uint16_t &x_mask) {
    if (!SkipNamed(tokenizer, "with"))
        return 1;
    uint8_t keys = 0;
    if (QKParseModifierKeys(tokenizer, keys) == 0)
        return 0;
    x_mask = uint16_t(x_mask | keys);
    return 1;
}

// The chunk's object; the error added (after the chunk's own) when there is none.
bool ResolveObject(QKExecutionContext &ctx, QKChunk *chunk, uint16_t error, QKObject *&r_object, uint32_t &r_part) {
    r_object = nullptr;
    r_part = 0;
    // A null chunk is tested first, so a command with an absent operand gets the same error as one
    // whose object cannot be found. On true, r_object is never null, and callers rely on that to
    // skip their own check.
    if (chunk != nullptr && chunk->getObject(ctx, true, r_object, r_part) && r_object != nullptr)
        return true;
    ctx.legacyThrow(error);
    return false;
}

// Depends on the object type codes being ordered with the control types in one run from group to
// field. A control type numbered outside that run would be refused focus.
bool IsControlType(uint32_t type) {
    return type >= kQKObjectTypeGroup && type <= kQKObjectTypeField;
}

// The Interface module's resets and image references (exec/interface_object_commands.h).
void ResetCursors(QKExecutionContext &ctx) {
    QKInterfaceExecResetCursors(ctx);
}
void ResetTemplate(QKExecutionContext &ctx, uint32_t code) {
    QKInterfaceExecResetTemplate(ctx, code);
}
void ResolveImage(QKExecutionContext &ctx, QKObject *object, uint32_t id, QKStringRef name) {
    // A non-null name wins and the id is then ignored. The caller passes 0 as the id with a name,
    // and a null name with an id.
    if (name != nullptr)
        QKInterfaceExecResolveImageByName(ctx, object, name);
    else
        QKInterfaceExecResolveImageById(ctx, object, id);
}


} // namespace

// ---------------------------------------------------------------------------------------
// select

QKSelect::~QKSelect() {
    QKChunk::destroyList(chunks);
}

// Accepts "text" first, or "before" or "after" with an optional "text", then an optional "of" and
// the chunk list. "select empty" returns early with chunks still null, which is how exec
// recognises it.
int QKSelect::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeThe);
    if (SkipNamed(tokenizer, "text")) {
        text = true;
    } else {
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken)
            return QKCommandFail(tokenizer, kQKParseErrorSelectNothing);
        if (kind == kQKTokenKindWord && tokenizer.tokenIs("empty"))
            return 1;
        const QKKeywordEntry *entry = nullptr;
        // Only before and after are taken here. Another word, even another preposition, is given
        // back below so that it can begin the chunk list.
        if (kind == kQKTokenKindWord && tokenizer.lookup(kQKKeywordTableFactors, entry) == kQKParseFound &&
            entry->type == kQKTokenTypePreposition &&
            (entry->which == kQKPrepositionAfter || entry->which == kQKPrepositionBefore)) {
            preposition = entry->which;
            // The word is dropped without setting the text flag, since the preposition alone
            // already sends exec down the text path.
            SkipNamed(tokenizer, "text");
        } else {
            tokenizer.backup();
        }
    }
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf);
    // An empty list counts as a failure too. This keeps a null list reserved for "select empty";
    // otherwise a malformed command could clear the selection.
    if (QKChunk::parseList(tokenizer, chunks, true) == 0 || chunks == nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorSelectChunks);
    return 1;
}

// Chooses among four paths in order: nothing, the whole text of a field or button, several
// objects, and one chunk. The last selects text when the chunk has a text part or a before/after
// preposition was parsed, and selects the object itself otherwise.
void QKSelect::exec(QKExecutionContext &ctx) {
    if (chunks == nullptr) {
        QKInterfaceExecSelectEmpty(ctx);
        return;
    }
    QKObject *object = nullptr;
    uint32_t part = 0;
    if (text && preposition == 3) {
        if (!ResolveObject(ctx, chunks, kQKExecErrorSelectObject, object, part))
            return;
        if (object->getType() == kQKObjectTypeField)
            QKInterfaceExecSelectAllTextOfField(ctx, object);
        else if (object->getType() == kQKObjectTypeButton)
            QKInterfaceExecSelectAllTextOfButton(ctx, object);
        else
            ctx.legacyThrow(kQKExecErrorSelectNotText);
        return;
    }
    if (!text && chunks->next != nullptr) {
        uint32_t count = 0;
        // The list is walked twice: once to size the array, once to fill it.
        for (QKChunk *c = chunks; c != nullptr; c = c->next)
            count++;
        QKObject **objects = nullptr;
        if (!QKMemoryNewArray(count, sizeof(QKObject *), objects)) {
            ctx.legacyThrow(1);
            return;
        }
        uint32_t found = 0;
        bool ok = true;
        // Resolving stops at the first chunk without an object, and then nothing is passed on.
        // With three chunks whose second fails, found stays 1, ok turns false, the third is never
        // looked at, and the module call is skipped, so a list is selected whole or not at all.
        for (QKChunk *c = chunks; ok && c != nullptr; c = c->next)
            if ((ok = ResolveObject(ctx, c, kQKExecErrorSelectObject, objects[found], part)))
                found++;
        if (ok)
            QKInterfaceExecSelectObjects(ctx, objects, found);
        // Frees only the array of pointers; the objects in it are not owned here. It is reached
        // whether or not all chunks resolved.
        QKMemoryDeleteArray(objects);
        return;
    }
    if (!ResolveObject(ctx, chunks, kQKExecErrorSelectObject, object, part))
        return;
    if (chunks->hasTextPart() || preposition != 3) {
        if (object->getType() == kQKObjectTypeField) {
            // The field's text marked by the chunk's levels: the offsets are the field's.
            uint32_t start = 0, end = 0;
            if (chunks->hasTextPart()) {
                QKTextChunkRange range;
                bool marked = chunks->markFieldText(ctx, QKObjectPart{object, part}, false, range);
                // The range's text is released before the result is tested, so the failing path
                // does not leak it. Only the numeric offsets are needed afterwards.
                QKValueRelease(range.text);
                if (!marked) {
                    ctx.legacyThrow(kQKExecErrorSelectObject);
                    return;
                }
                start = range.start, end = range.end;
            } else {
                // With no text part the range is the whole field: start stays 0 and end becomes
                // the text's length, so a field holding "Hello" gives 0 to 5. A null text gives 0
                // to 0. The preposition goes along with the offsets to the module.
                QKTextChunkRange range = {nullptr, 0, 0, 0};
                QKInterfaceFetchContainerText(ctx, QKObjectPart{object, part}, range);
                end = range.text != nullptr ? QKStringGetLength(static_cast<QKStringRef>(range.text)) : 0;
                QKValueRelease(range.text);
            }
            QKInterfaceExecSelectTextOfField(ctx, preposition, object, start, end);
        } else if (object->getType() == kQKObjectTypeButton)
            QKInterfaceExecSelectTextOfButton(ctx, preposition, object, 0);
        else
            ctx.legacyThrow(kQKExecErrorSelectNotText);
        return;
    }
    // A single object goes through the same call as a list, as an array of one.
    QKInterfaceExecSelectObjects(ctx, &object, 1);
}

// ---------------------------------------------------------------------------------------
// choose

QKChoose::~QKChoose() {
    delete name;
}

// Takes either a bare tool keyword, resolved now to a number, or an expression for the name,
// evaluated when the command runs. A quoted tool name is not a word token, so it takes the
// expression route even when it spells a keyword.
int QKChoose::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeThe);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorNoToken);
    const QKKeywordEntry *entry = nullptr;
    if (kind == kQKTokenKindWord && tokenizer.lookup(kQKKeywordTableToolNames, entry) == kQKParseFound &&
        entry->type == kQKTokenTypeTool) {
        // The first tool word decides; the loop below swallows further tool words without changing
        // the number.
        tool = entry->which;
        // "round rect" is the round tool, "spray can" the spray tool.
        while (QKCommandSkipWord(tokenizer, kQKKeywordTableToolNames, kQKTokenTypeTool)) {
        }
    } else {
        tokenizer.backup();
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorChooseName, name) == 0)
            return 0;
    }
    QKCommandSkipWord(tokenizer, kQKKeywordTableToolNames, kQKTokenTypeEnd);
    return 1;
}

void QKChoose::exec(QKExecutionContext &ctx) {
    QKStringRef text = nullptr;
    // When parse matched a keyword, name is null and the default string is used. Both the string
    // and the number are passed on, and the callee picks between them.
    if (!ctx.evalOptionalExprAsStringWithDefault(name, kQKEmptyString, kQKExecErrorChooseName, text))
        return;
    QKChooseToolByIndexOrName(ctx, text, tool);
    QKValueRelease(text);
}

// ---------------------------------------------------------------------------------------
// edit

QKEdit::~QKEdit() {
    delete object;
    delete position;
}

// Reads a property word, "of", an object chunk and an optional "at" position. The first three are
// required, and each has its own parse error.
int QKEdit::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeThe);
    // Any property word stands where "script" is meant; it is not kept.
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeProperty))
        return QKCommandFail(tokenizer, kQKParseErrorEditProperty);
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf))
        return QKCommandFail(tokenizer, kQKParseErrorEditOf);
    if (ParseChunk(tokenizer, kQKParseErrorEditObject, object) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionAt))
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorEditPosition, position);
    return 1;
}

void QKEdit::exec(QKExecutionContext &ctx) {
    QKObject *target = nullptr;
    uint32_t part = 0;
    if (!ResolveObject(ctx, object, kQKExecErrorEditObject, target, part))
        return;
    QKStringRef at = nullptr;
    if (!ctx.evalOptionalExprAsString(position, kQKExecErrorEditPosition, at))
        return;
    // The target is resolved before the position is evaluated, so a missing object is reported
    // first and the position expression never runs.
    QKIdeExecEditScriptOfObject(ctx, target, at);
    QKValueRelease(at);
}

// ---------------------------------------------------------------------------------------
// reset

int QKReset::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeThe);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorNoToken);
    const QKKeywordEntry *entry = nullptr;
    // The target must be a word found in the reset table. Its code is all that is kept, so this
    // command owns nothing and exec cannot fail on an operand.
    if (kind != kQKTokenKindWord || tokenizer.lookup(kQKKeywordTableResetTargets, entry) != kQKParseFound)
        return QKCommandFail(tokenizer, kQKParseErrorResetWord);
    what = entry->which;
    return 1;
}

void QKReset::exec(QKExecutionContext &ctx) {
    switch (what) {
    case 1: ResetCursors(ctx); break;
    case 2: QKGraphicsExecResetPaint(ctx); break;
    case 3: QKPrintingExecResetPrinting(ctx); break;
    // Codes other than 1, 2 and 3 are passed through unchanged as template codes. An entry added
    // to the reset table therefore ends up here unless it is given its own case.
    default: ResetTemplate(ctx, what); break;
    }
}

// ---------------------------------------------------------------------------------------
// resolve

QKResolve::~QKResolve() {
    delete object;
    delete image;
}

// Reads "image" or "img", an optional property word, the image expression, then both "relative"
// and "to", and finally the object chunk. The chunk's own parse result is returned directly, so no
// further command error is added for it.
int QKResolve::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (!SkipNamed(tokenizer, "image") && !SkipNamed(tokenizer, "img"))
        return QKCommandFail(tokenizer, kQKParseErrorResolveImage);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeProperty, 219))
        flags |= 1;
    if (tokenizer.parseExpression(false, true, image) == 0)
        return QKCommandFail(tokenizer, kQKParseErrorResolveImage);
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionRelative) ||
        !QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionTo))
        return QKCommandFail(tokenizer, kQKParseErrorResolveRelative);
    object = new QKChunk(false);
    return object->parse(tokenizer, false);
}

void QKResolve::exec(QKExecutionContext &ctx) {
    QKObject *target = nullptr;
    uint32_t part = 0;
    if (!object->getObject(ctx, true, target, part) || target == nullptr) {
        // Only the status is set here, unlike the commands that go through ResolveObject and add
        // an error of their own.
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (flags & 1) {
        uint32_t id = 0;
        if (!ctx.evalNumericExprAsUnsignedInteger(image, kQKExecErrorResolveImage, id))
            return;
        ResolveImage(ctx, target, id, nullptr);
        return;
    }
    QKStringRef name = nullptr;
    if (!ctx.evalExprAsString(image, kQKExecErrorResolveImage, name))
        return;
    ResolveImage(ctx, target, 0, name);
    QKValueRelease(name);
}

// ---------------------------------------------------------------------------------------
// click and drag

static int QKParseButtonClause(QKScriptTokenizer &tokenizer, uint16_t error, QKExpression *&r_button) {
    SkipNamed(tokenizer, "with");
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeChunk, kQKObjectTypeButton))
        return QKCommandParseOperand(tokenizer, true, error, r_button);
    return 1;
}

QKClick::~QKClick() {
    delete button;
    delete point;
}

// The order is fixed: optional button, "at", point, optional modifiers. "with" can appear twice,
// before the button and before the keys, which is why the button clause has to be read first.
int QKClick::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKParseButtonClause(tokenizer, kQKParseErrorClickButton, button) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionAt))
        return QKCommandFail(tokenizer, kQKParseErrorClickAt);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorClickPoint, point) == 0)
        return 0;
    return ParseModifiers(tokenizer, modifiers);
}

void QKClick::exec(QKExecutionContext &ctx) {
    uint32_t which = 0;
    // The button is evaluated before the point, so if both are bad the button's error is the one
    // raised and the point is not evaluated.
    if (!ctx.evalOptionalExprAsUnsignedIntegerWithDefault(button, buttonDefault, kQKExecErrorClickButton, which))
        return;
    QKPoint at;
    if (!ctx.evalExprAsPoint(point, kQKExecErrorClickPoint, at))
        return;
    QKInterfaceExecClickCmd(ctx, which, at, modifiers);
}

QKDrag::~QKDrag() {
    delete button;
    delete start;
    delete end;
}

// Same shape as click, with "from" and "to" both required, each followed by its own point.
int QKDrag::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKParseButtonClause(tokenizer, kQKParseErrorDragButton, button) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFrom))
        return QKCommandFail(tokenizer, kQKParseErrorDragFrom);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorDragStart, start) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionTo))
        return QKCommandFail(tokenizer, kQKParseErrorDragTo);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorDragEnd, end) == 0)
        return 0;
    return ParseModifiers(tokenizer, modifiers);
}

void QKDrag::exec(QKExecutionContext &ctx) {
    uint32_t which = 0;
    if (!ctx.evalOptionalExprAsUnsignedIntegerWithDefault(button, buttonDefault, kQKExecErrorDragButton, which))
        return;
    QKPoint from, to;
    // The short circuit keeps the end expression from running when the start is not a point. The
    // drag is sent only with both points known.
    if (!ctx.evalExprAsPoint(start, kQKExecErrorDragStart, from) || !ctx.evalExprAsPoint(end, kQKExecErrorDragEnd, to))
        return;
    QKInterfaceExecDrag(ctx, which, from, to, modifiers);
}

// ---------------------------------------------------------------------------------------
// type

QKType::~QKType() {
    delete text;
}

int QKType::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorTypeText, text) == 0)
        return 0;
    // Modifiers come after the text operand, so "with" must still be unread when that operand
    // ends.
    return ParseModifiers(tokenizer, modifiers);
}

void QKType::exec(QKExecutionContext &ctx) {
    QKStringRef typed = nullptr;
    if (!ctx.evalExprAsString(text, kQKExecErrorTypeText, typed))
        return;
    QKInterfaceExecType(ctx, typed, modifiers);
    QKValueRelease(typed);
}

// ---------------------------------------------------------------------------------------
// focus

QKFocus::~QKFocus() {
    delete control;
}

int QKFocus::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOn);
    // "nothing" succeeds with control left null, and exec reads that null as a request to drop the
    // focus. A chunk that fails to parse returns 0 instead, so the two cases cannot be confused.
    if (SkipNamed(tokenizer, "nothing"))
        return 1;
    return ParseChunk(tokenizer, kQKParseErrorFocusControl, control);
}

void QKFocus::exec(QKExecutionContext &ctx) {
    if (control == nullptr) {
        QKInterfaceExecFocusOnNothing(ctx);
        return;
    }
    QKObject *target = nullptr;
    uint32_t part = 0;
    if (!ResolveObject(ctx, control, kQKExecErrorFocusControl, target, part))
        return;
    // An object that exists but is not a control raises the same error as one that cannot be
    // found.
    if (!IsControlType(target->getType())) {
        ctx.legacyThrow(kQKExecErrorFocusControl);
        return;
    }
    QKInterfaceExecFocusOn(ctx, target);
}

// ---------------------------------------------------------------------------------------
// move

QKMove::~QKMove() {
    delete object;
    delete start;
    delete destination;
    delete duration;
}

// Reads the object, an optional "from" point, then "relative" or "to", the destination, an
// optional delay and at most one "without" clause. The destination is kept as one expression;
// whether it means a single point or a list of points depends on whether a start was given, and is
// settled in exec.
int QKMove::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (ParseChunk(tokenizer, kQKParseErrorMoveObject, object) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFrom) &&
        QKCommandParseOperand(tokenizer, false, kQKParseErrorMoveStart, start) == 0)
        return 0;
    // "relative" stands in place of "to" here, so it must be tried first; only when it is absent
    // is "to" demanded.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionRelative))
        relative = 1;
    else if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionTo))
        return QKCommandFail(tokenizer, kQKParseErrorMoveTo);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorMoveDestination, destination) == 0)
        return 0;
    uint16_t unit = 0;
    if (QKParseDelay(tokenizer, duration, unit) == 0)
        return 0;
    units = unit;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableOptions, kQKTokenTypePreposition, kQKPrepositionWithout)) {
        // Either word clears one flag and leaves the other as it was. Once "without" has been
        // taken, some other word after it is an error.
        if (SkipNamed(tokenizer, "messages"))
            messages = 0;
        else if (SkipNamed(tokenizer, "waiting"))
            waiting = 0;
        else
            return QKCommandFail(tokenizer, kQKParseErrorMoveWithout);
    }
    return 1;
}

void QKMove::exec(QKExecutionContext &ctx) {
    QKObject *target = nullptr;
    uint32_t part = 0;
    if (!ResolveObject(ctx, object, kQKExecErrorMoveObject, target, part))
        return;
    double seconds = 0.0;
    // The number is handed on unconverted beside units, whatever the variable's name suggests.
    // With no duration it is 0.0.
    if (!ctx.evalOptionalExprAsDoubleWithDefault(duration, 0.0, kQKExecErrorMoveDuration, seconds))
        return;
    if (start != nullptr) {
        // The destination is evaluated before the start.
        QKPoint to, from;
        if (!ctx.evalExprAsPoint(destination, kQKExecErrorMoveDestination, to) ||
            !ctx.evalExprAsPoint(start, kQKExecErrorMoveStart, from))
            return;
        QKInterfaceExecMoveObjectBetween(ctx, target, from, to, seconds, units, waiting != 0, messages != 0);
        return;
    }
    QKStringRef text = nullptr;
    if (!ctx.evalExprAsString(destination, kQKExecErrorMoveDestination, text))
        return;
    uint32_t count = 0;
    QKPoint *points = nullptr;
    // Without a start the destination is text with one point per line, so two lines give a path of
    // two points. The text can be released at once because only the point array is used from here
    // on.
    bool parsed = QKParsePointList(text, '\n', count, points);
    QKValueRelease(text);
    if (!parsed || count == 0) {
        // A failed parse may still have left an array behind, so it is freed on this path as well.
        // An empty list is refused because there would be nowhere to move to.
        QKMemoryDeleteArray(points);
        ctx.legacyThrow(kQKExecErrorMovePoints);
        return;
    }
    QKInterfaceExecMoveObjectAlong(ctx, target, points, count, relative != 0, seconds, units, waiting != 0,
                                   messages != 0);
    QKMemoryDeleteArray(points);
}

// ---------------------------------------------------------------------------------------
// beep

QKBeep::~QKBeep() {
    delete count;
}

int QKBeep::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The count is optional: with none, exec uses 1.0 and beeps once.
    count = QKCommandTryOperand(tokenizer, false);
    return 1;
}

// The count is read as a number and made an unsigned count the way a value's conversion
// makes one: a negative count beeps nothing and a fraction rounds half up. Read straight as
// an unsigned integer, a negative number would wrap to billions of beeps.
void QKBeep::exec(QKExecutionContext &ctx) {
    double number = 1.0;
    if (!ctx.evalOptionalExprAsDoubleWithDefault(count, 1.0, kQKExecErrorBeepCount, number))
        return;
    uint32_t times = 0;
    // The top is clamped before the cast, since converting a double too large for uint32_t is
    // undefined. Below the limit the sum stays under 4294967295.5, so its floor still fits. For
    // example 2.5 gives floor(3.0) = 3, 0.4 gives floor(0.9) = 0, and 1e10 gives UINT32_MAX. A NaN
    // fails both tests and leaves times at 0.
    if (number >= 4294967295.0)
        times = UINT32_MAX;
    else if (number > 0.0)
        times = uint32_t(std::floor(number + 0.5));
    QKInterfaceExecBeep(ctx, times);
}

// ---------------------------------------------------------------------------------------
// grab

QKGrab::~QKGrab() {
    QKChunk::destroyList(chunks);
}

int QKGrab::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // A null list is rejected here, which lets exec use the first chunk without a null check.
    if (QKChunk::parseList(tokenizer, chunks, false) == 0 || chunks == nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorGrabChunks);
    return 1;
}

void QKGrab::exec(QKExecutionContext &ctx) {
    QKObject *target = nullptr;
    uint32_t part = 0;
    // Only the first chunk is grabbed.
    if (!chunks->getObject(ctx, true, target, part) || target == nullptr ||
        target->getType() < kQKObjectTypeGroup) {
        ctx.legacyThrow(kQKExecErrorGrabControl);
        return;
    }
    QKInterfaceExecGrab(ctx, target);
}

// ---------------------------------------------------------------------------------------
// start and library, stop and release

// "using": a stack chunk (after "stack" or "this"), a font file, or a stack name.
static int QKParseUsing(QKScriptTokenizer &tokenizer, QKChunk *&r_object, QKExpression *&r_font, uint8_t *r_flags,
                        QKExpression *&r_name) {
    if (NextIsWord(tokenizer, "stack") || NextIsWord(tokenizer, "this"))
        return ParseChunk(tokenizer, kQKParseErrorStartOperand, r_object);
    if (SkipNamed(tokenizer, "font")) {
        if (!SkipNamed(tokenizer, "file"))
            return QKCommandFail(tokenizer, kQKParseErrorStartOperand);
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorStartOperand, r_font) == 0)
            return 0;
        // Start passes its flags, so "globally" can set bit 0. Stop passes null, and the word is
        // then left unread.
        if (r_flags != nullptr && SkipNamed(tokenizer, "globally"))
            *r_flags |= 1;
        return 1;
    }
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorStartOperand, r_name);
}

QKStart::~QKStart() {
    delete object;
    delete stackName;
    delete fontFile;
}

int QKStart::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // For "library" no target word is read, and what keeps the value it was constructed with; the
    // switch below then handles both spellings alike.
    if (!library) {
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken)
            return QKCommandFail(tokenizer, kQKParseErrorStartNothing);
        const QKKeywordEntry *entry = nullptr;
        if (kind != kQKTokenKindWord || tokenizer.lookup(kQKKeywordTableStartTargets, entry) != kQKParseFound)
            return QKCommandFail(tokenizer, kQKParseErrorStartWord);
        what = entry->which;
        // "player" and "me" begin the chunk.
        if (what == kQKStartPlayer)
            tokenizer.backup();
    }
    switch (what) {
    case kQKStartUsing: return QKParseUsing(tokenizer, object, fontFile, &flags, stackName);
    // A session target parses without operands, and the error comes only when the statement is
    // run.
    case kQKStartSession: return 1;
    default: return ParseChunk(tokenizer, kQKParseErrorStartOperand, object);
    }
}

// The cases without a chunk are handled first, in the order session, font file, stack name. What
// remains has an object to resolve: a stack for "using", otherwise a player or a group.
void QKStart::exec(QKExecutionContext &ctx) {
    if (what == kQKStartSession) {
        ctx.legacyThrow(kQKExecErrorSession);
        return;
    }
    if (what == kQKStartUsing && fontFile != nullptr) {
        // Disk access is checked before the file expression is evaluated, so a refused command
        // does not run that expression.
        if (!QKSecureModeCanAccessDisk()) {
            ctx.legacyThrow(kQKExecErrorStartForbidden);
            return;
        }
        QKStringRef file = nullptr;
        if (!ctx.evalExprAsString(fontFile, kQKExecErrorFontFile, file))
            return;
        QKTextExecStartUsingFont(ctx, file, (flags & 1) != 0);
        QKValueRelease(file);
        return;
    }
    if (what == kQKStartUsing && object == nullptr) {
        QKStringRef name = nullptr;
        if (!ctx.evalExprAsString(stackName, kQKExecErrorStartObject, name))
            return;
        QKEngineExecStartUsingStackByName(ctx, name);
        QKValueRelease(name);
        return;
    }
    QKObject *target = nullptr;
    uint32_t part = 0;
    if (!ResolveObject(ctx, object, kQKExecErrorStartObject, target, part))
        return;
    if (what == kQKStartUsing) {
        if (target->getType() != kQKObjectTypeStack) {
            ctx.legacyThrow(kQKExecErrorStartObject);
            return;
        }
        QKEngineExecStartUsingStack(ctx, static_cast<QKStack *>(target));
        return;
    }
    // From here the type of the object found decides the action, not the word that was parsed.
    // Types other than player and group raise an error.
    if (target->getType() == kQKObjectTypePlayer)
        QKMultimediaExecStartPlayer(ctx, target);
    else if (target->getType() == kQKObjectTypeGroup)
        QKInterfaceExecStartEditingGroup(ctx, static_cast<QKGroup *>(target));
    else
        ctx.legacyThrow(kQKExecErrorStartKind);
}

QKStop::~QKStop() {
    delete object;
    delete stackName;
    delete fontFile;
}

// Looks up targets in the same table as start. Recording and session take no operand, "using"
// shares its parser with start, and the rest try for an object chunk.
int QKStop::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorStopNothing);
    const QKKeywordEntry *entry = nullptr;
    if (kind != kQKTokenKindWord || tokenizer.lookup(kQKKeywordTableStartTargets, entry) != kQKParseFound)
        return QKCommandFail(tokenizer, kQKParseErrorStopWord);
    what = entry->which;
    switch (what) {
    case kQKStartRecording:
    case kQKStartSession: return 1;
    case kQKStartUsing: return QKParseUsing(tokenizer, object, fontFile, nullptr, stackName);
    case kQKStartPlayer: tokenizer.backup(); break;
    default: break;
    }
    object = TryChunk(tokenizer);
    // Only "stop editing" may go without an object. Requiring it for the other targets is what
    // lets exec use the resolved target without a null check.
    if (object == nullptr && what != kQKStartEditing)
        return QKCommandFail(tokenizer, kQKParseErrorStopObject);
    return 1;
}

// Works in two stages. The first switch finishes the cases that need no object, including "using"
// with a font file or a stack name; the others fall out of it so that the object is resolved once,
// and the second switch acts on it.
void QKStop::exec(QKExecutionContext &ctx) {
    switch (what) {
    case kQKStartRecording: QKMultimediaExecStopRecording(ctx); return;
    case kQKStartSession: ctx.legacyThrow(kQKExecErrorSession); return;
    case kQKStartUsing:
        if (fontFile != nullptr) {
            QKStringRef file = nullptr;
            if (!ctx.evalExprAsString(fontFile, kQKExecErrorFontFile, file))
                return;
            QKTextExecStopUsingFont(ctx, file);
            QKValueRelease(file);
            return;
        }
        if (object == nullptr) {
            QKStringRef name = nullptr;
            if (!ctx.evalExprAsString(stackName, kQKExecErrorStopObject, name))
                return;
            QKEngineExecStopUsingStackByName(ctx, name);
            QKValueRelease(name);
            return;
        }
        break;
    default: break;
    }
    QKObject *target = nullptr;
    uint32_t part = 0;
    // A null object passes this test and leaves target null, which only the editing case can meet;
    // it then stops editing on the default stack.
    if (object != nullptr && !ResolveObject(ctx, object, kQKExecErrorStopObject, target, part))
        return;
    switch (what) {
    case kQKStartEditing:
        if (target == nullptr)
            QKInterfaceExecStopEditingDefaultStack(ctx);
        else if (target->getType() != kQKObjectTypeGroup)
            ctx.legacyThrow(kQKExecErrorStopNotGroup);
        else
            QKInterfaceExecStopEditingGroup(ctx, static_cast<QKGroup *>(target));
        break;
    case kQKStartMoving: QKInterfaceExecStopMovingObject(ctx, target); break;
    case kQKStartPlayer:
    case kQKStartPlaying: QKMultimediaExecStopPlayingObject(ctx, target); break;
    case kQKStartUsing:
        // Reached only when "using" was given a chunk. The type must be checked before the cast,
        // because a chunk can name an object that is not a stack.
        if (target->getType() != kQKObjectTypeStack)
            ctx.legacyThrow(kQKExecErrorStopObject);
        else
            QKEngineExecStopUsingStack(ctx, static_cast<QKStack *>(target));
        break;
    default: break; // "drag"
    }
}
