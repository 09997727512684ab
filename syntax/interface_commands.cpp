// "visual effect", "lock" and "unlock": the words are read into codes, the Interface,
// Engine and Legacy modules do the work.
#include "syntax/interface_commands.h"

#include "exec/engine_execution.h"
#include "exec/ide.h"
#include "exec/interface_show_hide.h"
#include "exec/interface_effects.h"
#include "exec/legacy.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "syntax/chunk.h"

// Maps a statement code to a newly allocated, still unparsed node that the caller owns. The result
// is null for a code outside these five, so the caller must test it before calling parse. A new
// command needs a case here as well as its class.
QKStatement *QKNewInterfaceCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeVisual:
        return new QKVisual;
    case kQKStatementCodeLock:
        return new QKLock;
    case kQKStatementCodeUnlock:
        return new QKUnlock;
    case kQKStatementCodeHide:
        return new QKHide;
    case kQKStatementCodeShow:
        return new QKShow;
    default:
        return nullptr;
    }
}

namespace {

// Codes from the visual effects keyword table that steer the parser and are not stored as part of
// an effect.
enum : uint16_t {
    kWordEffect = 1,
    kWordWith = 42,
    kWordSound = 43,
};

// The three ranges are inclusive and do not overlap, so ParseEffectWords may test them in any
// order. Code 13 is a direction, while 14 belongs to no group. They depend on the numbering of the
// keyword table and must change with it.
bool IsDirection(uint16_t which) {
    return which >= 3 && which <= 13;
}
bool IsSpeed(uint16_t which) {
    return which >= 29 && which <= 34;
}
bool IsImage(uint16_t which) {
    return which >= 37 && which <= 41;
}

// Takes the next token when it is the given word; otherwise leaves it.
bool SkipNamed(QKScriptTokenizer &tokenizer, const char *word) {
    int32_t kind;
    // When there is no further token the function answers false without a backup, since nothing
    // was taken.
    if (tokenizer.next(kind) != kQKParseToken)
        return false;
    // The kind is checked too, so a quoted literal spelled like the word is not taken for it.
    if (kind == kQKTokenKindWord && tokenizer.tokenIs(word))
        return true;
    tokenizer.backup();
    return false;
}

// Takes a joining "and" if it comes next, and so decides whether another argument follows.
bool SkipAnd(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeBinaryOperator, 25);
}

// Finds "with" through the repeat forms table. ParseEffectWords meets the same word as code 42 of
// the visual effects table, so the two lookups are independent.
bool SkipWith(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7);
}

// Frees the whole list: the name reference, the value expression and then the node. The next
// pointer is read before the node is deleted, because it cannot be read afterwards. An empty list
// is null and needs no special case.
void DeleteArguments(QKVisualArgument *arguments) {
    while (arguments != nullptr) {
        QKVisualArgument *argument = arguments;
        arguments = argument->next;
        if (argument->name != nullptr)
            QKValueRelease(argument->name);
        delete argument->value;
        QKMemoryDelete(argument);
    }
}

// name ["id"] value {"and" name ["id"] value}, each added at the head of the list.
int ParseArguments(QKScriptTokenizer &tokenizer, QKVisualArgument *&x_arguments) {
    do {
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord)
            return QKCommandFail(tokenizer, kQKParseErrorVisualArgument);
        QKStringRef name = tokenizer.getTokenText();
        if (name == nullptr)
            return QKCommandFail(tokenizer, kQKParseErrorVisualArgument);
        QKVisualArgument *argument = nullptr;
        if (!QKMemoryNew(sizeof(QKVisualArgument), argument))
            return QKCommandFail(tokenizer, kQKParseErrorVisualArgument);
        // The node takes its own reference to the name, which DeleteArguments later releases.
        argument->name = QKValueRetain(name);
        argument->id = SkipNamed(tokenizer, "id");
        // The node is linked in before its value is parsed, so that if the value fails the caller
        // still reaches it through the list and frees it. Adding at the head reverses the order:
        // "a 1 and b 2" gives the list b, a, and QKVisual::exec evaluates the values in that
        // order.
        argument->next = x_arguments;
        x_arguments = argument;
        if (QKCommandParseOperand(tokenizer, true, kQKParseErrorVisualArgument, argument->value) == 0)
            return 0;
    } while (SkipAnd(tokenizer));
    return 1;
}

// The effect words: ["effect"] effect {word} ["with" ...]. The codes go to the words, the
// effect, sound and arguments to the caller, who owns them even after a failure.
int ParseEffectWords(QKScriptTokenizer &tokenizer, QKVisualWords &x_words, QKExpression *&r_effect,
                     QKExpression *&r_sound, QKVisualArgument *&x_arguments) {
    // The result is ignored because the word "effect" is optional here.
    QKCommandSkipWord(tokenizer, kQKKeywordTableVisualEffects, kQKTokenTypeVisualEffect, kWordEffect);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorVisualEffect);
    const QKKeywordEntry *entry = nullptr;
    // The first token is read twice, once as a keyword and once as an expression. A known effect
    // word gives its code now. Anything else, such as a variable, leaves kind as it was, and
    // QKVisualReadEffectText works it out from the evaluated text.
    if (tokenizer.lookup(kQKKeywordTableVisualEffects, entry) == kQKParseFound && entry->which != kWordEffect)
        x_words.kind = entry->which;
    // Gives the token back so that the operand parser starts on the same word the lookup saw.
    tokenizer.backup();
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorVisualEffect, r_effect) == 0)
        return 0;
    for (;;) {
        // Peeking leaves the token that ends the clause unread for the caller. A word or a literal
        // must belong to the clause: an unknown word and any literal are errors.
        int32_t next = tokenizer.peekKind();
        if (next != kQKTokenKindWord && next != kQKTokenKindLiteral)
            return 1;
        tokenizer.next(kind);
        if (kind == kQKTokenKindLiteral || tokenizer.lookup(kQKKeywordTableVisualEffects, entry) != kQKParseFound)
            return QKCommandFail(tokenizer, kQKParseErrorVisualEffect);
        uint16_t which = entry->which;
        if (IsDirection(which)) {
            // A second direction is an error, while a later image word simply replaces an earlier
            // one. This check is why QKVisualReadEffectText must start with direction 0.
            if (x_words.direction != 0)
                return QKCommandFail(tokenizer, kQKParseErrorVisualDirection);
            x_words.direction = which;
        } else if (IsSpeed(which)) {
            // "very" is first stored as a speed of its own and then merged with the next speed
            // word. "very fast" goes from the code for very to kQKVisualSpeedVeryFast; after
            // "very", any speed word other than fast gives kQKVisualSpeedVerySlow.
            if (x_words.speed == kQKVisualSpeedVery)
                x_words.speed = which == kQKVisualSpeedFast ? kQKVisualSpeedVeryFast : kQKVisualSpeedVerySlow;
            else
                x_words.speed = which;
        } else if (IsImage(which)) {
            x_words.image = which;
        } else if (which == kWordWith) {
            // "with" ends the list of effect words, whichever branch is taken. With "with sound s
            // and a 1" the sound is read first and "and" leads on to the arguments; without "and"
            // the clause ends after the sound.
            if (QKCommandSkipWord(tokenizer, kQKKeywordTableVisualEffects, kQKTokenTypeVisualEffect, kWordSound)) {
                if (QKCommandParseOperand(tokenizer, true, kQKParseErrorVisualEffect, r_sound) == 0)
                    return 0;
                if (!SkipAnd(tokenizer))
                    return 1;
            }
            return ParseArguments(tokenizer, x_arguments);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// visual

QKVisual::~QKVisual() {
    // These are the members that ParseEffectWords fills, possibly only in part when it fails.
    // Deleting a null expression and freeing a null list both do nothing.
    delete effect;
    delete sound;
    DeleteArguments(arguments);
}

// The members are passed by reference, so whatever was read before a failure already belongs to
// this node and is freed by its destructor.
int QKVisual::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    return ParseEffectWords(tokenizer, words, effect, sound, arguments);
}

// Reads the evaluated effect text with the same grammar as the script and merges it with the words
// parsed earlier. What the text names wins; the parsed words fill the gaps. If the script gave a
// direction and the text names only an effect, the result has the text's effect and the script's
// direction.
QKVisualWords QKVisualReadEffectText(QKExecutionContext &ctx, const QKVisualWords &parsed, QKStringRef text) {
    QKVisualWords words;
    // Kind and image can be copied in advance because ParseEffectWords overwrites them without
    // complaint. Direction is left out, since a preset one would turn the first direction word in
    // the text into an error.
    words.kind = parsed.kind;
    words.image = parsed.image;
    QKScriptTokenizer tokenizer;
    if (tokenizer.initFromPosition(ctx, text)) {
        QKExpression *effect = nullptr;
        QKExpression *sound = nullptr;
        QKVisualArgument *arguments = nullptr;
        // The text is known only at run time and need not follow the grammar, so the parse result
        // is ignored and the words read before a failure still count. The counter must be lowered
        // again on the way out, or suppression would carry on into later parsing.
        QKerrorsuppression++;
        ParseEffectWords(tokenizer, words, effect, sound, arguments);
        QKerrorsuppression--;
        // Only the word codes are wanted. A sound or arguments named inside the text are dropped,
        // and all three must be freed here because no node owns them.
        delete effect;
        delete sound;
        DeleteArguments(arguments);
    }
    if (words.direction == 0)
        words.direction = parsed.direction;
    // Normal speed counts as not given, so text that explicitly asks for normal speed still yields
    // to a speed written in the script.
    if (words.speed == kQKVisualSpeedNormal)
        words.speed = parsed.speed;
    return words;
}

// Evaluates the effect name, then the sound, then each argument, and runs the effect only if all
// of them succeed. The steps after the array is allocated fall through to the cleanup at the end
// and do not return early.
void QKVisual::exec(QKExecutionContext &ctx) {
    QKValueHolder<QKStringRef> name, sound_text;
    if (!ctx.evalExprAsString(effect, kQKExecErrorVisualOperand, name.value) ||
        !ctx.evalOptionalExprAsString(sound, kQKExecErrorVisualOperand, sound_text.value))
        return;
    QKVisualWords run = QKVisualReadEffectText(ctx, words, name.value);

    uint32_t count = 0;
    for (QKVisualArgument *argument = arguments; argument != nullptr; argument = argument->next)
        count++;
    QKVisualEffectArgumentPair *pairs = nullptr;
    // With no arguments the allocation is skipped and pairs stays null. The loops then do nothing,
    // and built equals count at 0, so the effect still runs.
    if (count != 0 && !QKMemoryNewArray(count, sizeof(QKVisualEffectArgumentPair), pairs)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t built = 0;
    for (QKVisualArgument *argument = arguments; argument != nullptr; argument = argument->next) {
        QKValueHolder<QKStringRef> value;
        if (!ctx.evalExprAsString(argument->value, kQKExecErrorVisualOperand, value.value))
            break;
        QKInterfaceEvalVisualEffectArgument(ctx, value.value, argument->name, argument->id, pairs[built]);
        if (ctx.status != kQKExecutionStatusNormal)
            break;
        // Raised only after a pair is complete, so built counts finished pairs. If the second of
        // three arguments fails, built stays at 1, the effect is not run and only pairs[0] is
        // freed below.
        built++;
    }
    if (built == count) {
        QKVisualEffectDescription description;
        QKInterfaceEvalVisualEffect(ctx, name.value, sound_text.value, pairs, count, run.kind, run.direction,
                                    run.speed, run.image, description);
        // The description is built first and run only if that left the status normal. It is freed
        // in both cases.
        if (ctx.status == kQKExecutionStatusNormal)
            QKInterfaceExecVisualEffect(ctx, description);
        QKInterfaceFreeVisualEffect(description);
    }
    for (uint32_t i = 0; i < built; i++)
        QKInterfaceFreeVisualEffectArgument(pairs[i]);
    QKMemoryDelete(pairs);
}

// ---------------------------------------------------------------------------------------
// lock and unlock

// A lock word, with "error dialogs" and "dialog" followed by another lock word read as one.
static int QKLockParseForm(QKScriptTokenizer &tokenizer, uint16_t nothing, uint16_t not_a_word,
                           uint32_t &r_form) {
    // Shared by lock and unlock, which pass their own error codes: one for no token at all, one
    // for a token that is not a lock word.
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, nothing);
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.lookup(kQKKeywordTableLockTargets, entry) != kQKParseFound)
        return QKCommandFail(tokenizer, not_a_word);
    r_form = entry->which;
    // Takes the further word of a two-word form. The result is not needed, because the form is
    // already settled by the first word.
    if (r_form == kQKLockErrors)
        QKCommandReadWord(tokenizer, kQKKeywordTableLockTargets);
    return 1;
}

QKLock::~QKLock() {
    delete rectangle;
}

int QKLock::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKLockParseForm(tokenizer, kQKParseErrorLockNothing, kQKParseErrorLockNotAWord, form) == 0)
        return 0;
    // The form is tested first, so "for" is looked for only after "screen". After any other lock
    // word it stays unread.
    if (form != kQKLockScreen || !SkipNamed(tokenizer, "for"))
        return 1;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableStatements, kQKTokenTypeStatement, kQKStatementCodeVisual) ||
        !QKCommandSkipWord(tokenizer, kQKKeywordTableVisualEffects, kQKTokenTypeVisualEffect, kWordEffect))
        return QKCommandFail(tokenizer, kQKParseErrorLockNotAWord);
    // Changed only once both "visual" and "effect" have been read, as "for" has no other meaning
    // here.
    form = kQKLockScreenForEffect;
    // The rectangle is optional. Without "in" the expression stays null and exec uses its default.
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn, 0))
        return 1;
    // SkipNamed gives back a word that does not match, so the second test sees the same token as
    // the first.
    if (!SkipNamed(tokenizer, "rect") && !SkipNamed(tokenizer, "rectangle"))
        return QKCommandFail(tokenizer, kQKParseErrorLockRect);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorLockRectangle, rectangle);
}

// Carries out the form that parse stored. A form without a case does nothing and raises no error.
void QKLock::exec(QKExecutionContext &ctx) {
    switch (form) {
    case kQKLockColormap: QKLegacyExecLockColormap(ctx); break;
    case kQKLockCursor: QKInterfaceExecLockCursor(ctx); break;
    case kQKLockErrors: QKEngineExecLockErrors(ctx); break;
    case kQKLockMenus: QKInterfaceExecLockMenus(ctx); break;
    case kQKLockMessages: QKEngineExecLockMessages(ctx); break;
    case kQKLockMoves: QKInterfaceExecLockMoves(ctx); break;
    case kQKLockRecent: QKInterfaceExecLockRecent(ctx); break;
    case kQKLockScreen: QKInterfaceExecLockScreen(ctx); break;
    case kQKLockScreenForEffect: {
        // The pointer starts at local storage and is passed by reference with null as the default,
        // so a lock without a rectangle is told apart from one with an empty rectangle. The
        // storage lives only until the call below returns.
        QKRectangle storage;
        QKRectangle *rect = &storage;
        if (!ctx.evalOptionalExprAsRectangleWithDefault(rectangle, nullptr, kQKExecErrorLockRectangle, rect))
            return;
        QKInterfaceExecLockScreenForEffect(ctx, rect);
        break;
    }
    default: break;
    }
}

QKUnlock::~QKUnlock() {
    delete effect;
}

int QKUnlock::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKLockParseForm(tokenizer, kQKParseErrorUnlockNothing, kQKParseErrorUnlockNotAWord, form) == 0)
        return 0;
    // "with" is looked for only after "screen", the one form that can carry an effect.
    if (form != kQKLockScreen || !SkipWith(tokenizer))
        return 1;
    QKCommandSkipWord(tokenizer, kQKKeywordTableStatements, kQKTokenTypeStatement, kQKStatementCodeVisual);
    // Stored in the member before parsing, so the destructor frees it even when the parse fails.
    // For "unlock screen with visual effect dissolve", "with" and "visual" are taken here, and the
    // new node reads the rest.
    effect = new QKVisual;
    if (effect->parse(tokenizer) == 0)
        return QKCommandFail(tokenizer, kQKParseErrorUnlockEffect);
    return 1;
}

void QKUnlock::exec(QKExecutionContext &ctx) {
    switch (form) {
    case kQKLockColormap: QKLegacyExecUnlockColormap(ctx); break;
    case kQKLockCursor: QKInterfaceExecUnlockCursor(ctx); break;
    case kQKLockErrors: QKEngineExecUnlockErrors(ctx); break;
    case kQKLockMenus: QKInterfaceExecUnlockMenus(ctx); break;
    case kQKLockMessages: QKEngineExecUnlockMessages(ctx); break;
    case kQKLockMoves: QKInterfaceExecUnlockMoves(ctx); break;
    case kQKLockRecent: QKInterfaceExecUnlockRecent(ctx); break;
    case kQKLockScreen:
        // Null means that no "with" clause was parsed. The effect node is passed unevaluated, so
        // its expressions have not been worked out at this point.
        if (effect != nullptr)
            QKInterfaceExecUnlockScreenWithEffect(ctx, effect);
        else
            QKInterfaceExecUnlockScreen(ctx);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// hide and show

// The effect clause: "with" ["visual"] effect words, parsed by a visual node of its own.
static int QKParseEffectClause(QKScriptTokenizer &tokenizer, uint16_t error, QKVisual *&r_effect) {
    // The clause is optional: without "with" this succeeds and leaves the effect null, which exec
    // takes as the plain hide or show.
    if (!SkipWith(tokenizer))
        return 1;
    QKCommandSkipWord(tokenizer, kQKKeywordTableStatements, kQKTokenTypeStatement, kQKStatementCodeVisual);
    // Handed to the caller before parsing, so the owning node's destructor also frees an effect
    // that was only partly read.
    r_effect = new QKVisual;
    if (r_effect->parse(tokenizer) == 0)
        return QKCommandFail(tokenizer, error);
    return 1;
}

// The chunk is stored through the reference before it is parsed, so after a failure the hide or
// show node still owns it and frees it.
static int QKParseShownObject(QKScriptTokenizer &tokenizer, uint16_t error, QKChunk *&r_object) {
    r_object = new QKChunk(false);
    if (r_object->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, error);
    return 1;
}

// After "card" or "background": "picture" (11) or "window" (10) end the form; anything else
// goes back before the word, which begins an object reference (0).
static uint32_t QKShowCardForm(QKScriptTokenizer &tokenizer) {
    // Marks the position so that the word read next can be undone. A successful finish keeps that
    // word as read.
    QKParseAttempt attempt(tokenizer);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableShowTargets);
    if (entry != nullptr && (entry->which == kQKShowPicture || entry->which == kQKShowWindowWord)) {
        attempt.finish(true);
        return entry->which == kQKShowPicture ? kQKShowPicture : kQKShowWindow;
    }
    attempt.finish(false);
    // Undoing the attempt returns to the point after "card" or "background". This further step
    // gives back that word itself, which the object parser needs as its first token.
    tokenizer.backup();
    return 0;
}

// Takes the remaining words of a target name made of several words. The loop stops when the next
// token is not a show target.
static void QKSkipShowWords(QKScriptTokenizer &tokenizer) {
    while (QKCommandReadWord(tokenizer, kQKKeywordTableShowTargets) != nullptr) {
    }
}

QKHide::~QKHide() {
    delete object;
    delete effect;
}

// The target word that hide and show share: a card or background picture or window, the
// groups, a picture (of an object), a window word (which begins an object reference) or a
// plain target (menu bar, message box, task bar, ...). Answers kQKShowTargetDone when the word
// ends the form, kQKShowTargetPlain after a plain target's words, kQKShowTargetObject when an
// object reference follows (the word is given back when it begins one).
enum : int { kQKShowTargetDone, kQKShowTargetPlain, kQKShowTargetObject };

static int QKParseShowTarget(QKScriptTokenizer &tokenizer, const QKKeywordEntry *entry, uint32_t &r_form,
                             bool &r_card_picture) {
    // The caller has already taken the token. One that is not a target word must begin an object
    // reference, so it goes back.
    if (entry == nullptr) {
        tokenizer.backup();
        return kQKShowTargetObject;
    }
    uint32_t which = entry->which;
    switch (which) {
    case kQKShowCards:
    case kQKShowBackground: {
        uint32_t picture = QKShowCardForm(tokenizer);
        if (picture == 0)
            return kQKShowTargetObject;
        r_form = picture;
        // Set to true for a card and false for a background, the only trace left of which word was
        // read.
        r_card_picture = which == kQKShowCards;
        return kQKShowTargetDone;
    }
    case kQKShowWindowWord: tokenizer.backup(); return kQKShowTargetObject;
    case kQKShowGroups: r_form = kQKShowGroups; return kQKShowTargetDone;
    case kQKShowPicture:
        r_form = kQKShowPicture;
        // "of" may be left out, so the result is ignored. The picture word itself is not given
        // back; the object reference starts after it.
        QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf, 0);
        return kQKShowTargetObject;
    default:
        r_form = which;
        QKSkipShowWords(tokenizer);
        return kQKShowTargetPlain;
    }
}

// Looks up the token already taken and reads nothing further. Null means it is not a target word,
// which QKParseShowTarget treats as the start of an object reference.
static const QKKeywordEntry *QKLookupShowTarget(QKScriptTokenizer &tokenizer) {
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.lookup(kQKKeywordTableShowTargets, entry) != kQKParseFound)
        return nullptr;
    return entry;
}

int QKHide::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorHideObject);
    // Hide has nothing more to read after a finished form or a plain target, so both end here. An
    // object reference goes on to the object and then its optional effect.
    if (QKParseShowTarget(tokenizer, QKLookupShowTarget(tokenizer), form, cardPicture) != kQKShowTargetObject)
        return 1;
    if (QKParseShownObject(tokenizer, kQKParseErrorHideObject, object) == 0)
        return 0;
    return QKParseEffectClause(tokenizer, kQKParseErrorHideEffect, effect);
}

void QKHide::exec(QKExecutionContext &ctx) {
    switch (form) {
    case kQKShowObject: {
        QKObject *target = nullptr;
        uint32_t part = 0;
        // A failed lookup and a lookup that finds no object are reported as the same error, so
        // target is never null below.
        if (!object->getObject(ctx, true, target, part) || target == nullptr) {
            ctx.legacyThrow(kQKExecErrorHideObject);
            return;
        }
        if (effect != nullptr)
            QKInterfaceExecHideObjectWithEffect(ctx, target, part, effect);
        else
            QKInterfaceExecHideObject(ctx, target, part);
        break;
    }
    case kQKShowGroups: QKInterfaceExecHideGroups(ctx); break;
    case kQKShowMenuBar: QKInterfaceExecHideMenuBar(ctx); break;
    case kQKShowMessageBox: QKIdeExecHideMessageBox(ctx); break;
    case kQKShowTaskBar: QKInterfaceExecHideTaskBar(ctx); break;
    default: break;
    }
}

QKShow::~QKShow() {
    delete object;
    delete location;
    delete effect;
}

// A missing "at" is a success that leaves the location null.
static int QKShowParseAt(QKScriptTokenizer &tokenizer, QKExpression *&r_location) {
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, 3))
        return 1;
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorShowLocation, r_location);
}

int QKShow::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorShowObject);
    const QKKeywordEntry *entry = QKLookupShowTarget(tokenizer);
    // Must come before QKParseShowTarget, whose default case would accept these two words as plain
    // targets and not insist on "cards" or "cds" after them.
    if (entry != nullptr && (entry->which == kQKShowAllCards || entry->which == kQKShowMarkedCards)) {
        if (tokenizer.next(kind) != kQKParseToken || !(tokenizer.tokenIs("cards") || tokenizer.tokenIs("cds")))
            return QKCommandFail(tokenizer, kQKParseErrorShowObject);
        form = entry->which;
        return 1;
    }
    // Only an object reference gets past this switch. A plain target may still take an "at"
    // location, which hide does not read.
    switch (QKParseShowTarget(tokenizer, entry, form, cardPicture)) {
    case kQKShowTargetDone: return 1;
    case kQKShowTargetPlain: return QKShowParseAt(tokenizer, location);
    default: break;
    }
    if (QKParseShownObject(tokenizer, kQKParseErrorShowObject, object) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, 3)) {
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorShowLocation, location) == 0)
            return 0;
    } else {
        // Handles a count: in "show 5 cards" the 5 is no target word, so it has been parsed as the
        // object, and the "cards" after it changes the form. Any other word goes back, since it
        // may be the "with" of an effect clause.
        int32_t next = tokenizer.peekKind();
        if (next == kQKTokenKindWord) {
            tokenizer.next(kind);
            if (tokenizer.tokenIs("card") || tokenizer.tokenIs("cards") || tokenizer.tokenIs("cds"))
                form = kQKShowCards;
            else
                tokenizer.backup();
        }
    }
    return QKParseEffectClause(tokenizer, kQKParseErrorShowEffect, effect);
}

void QKShow::exec(QKExecutionContext &ctx) {
    switch (form) {
    case kQKShowAllCards: QKInterfaceExecShowAllCards(ctx); break;
    case kQKShowMarkedCards: QKInterfaceExecShowMarkedCards(ctx); break;
    case kQKShowCards: {
        // Here the object field holds the count. For "show 5 cards" it evaluates to 5; if the
        // field is null the count is 0.
        uint32_t count = 0;
        if (!ctx.evalOptionalExprAsUnsignedIntegerWithDefault(object, 0, kQKExecErrorShowCount, count))
            return;
        QKInterfaceExecShowCards(ctx, count);
        break;
    }
    case kQKShowObject: {
        QKObject *target = nullptr;
        uint32_t part = 0;
        if (!object->getObject(ctx, true, target, part) || target == nullptr) {
            ctx.legacyThrow(kQKExecErrorShowObject);
            return;
        }
        // The location is optional and its default is null, so the show calls can tell a missing
        // location from the point 0,0. The object is resolved first, so its error is raised before
        // the location is evaluated.
        QKPoint storage;
        QKPoint *point = &storage;
        if (!ctx.evalOptionalExprAsPointWithDefault(location, nullptr, kQKExecErrorShowLocation, point))
            return;
        if (effect != nullptr)
            QKInterfaceExecShowObjectWithEffect(ctx, target, part, point, effect);
        else
            QKInterfaceExecShowObject(ctx, target, part, point);
        break;
    }
    case kQKShowGroups: QKInterfaceExecShowGroups(ctx); break;
    case kQKShowMenuBar: QKInterfaceExecShowMenuBar(ctx); break;
    case kQKShowMessageBox: QKIdeExecShowMessageBox(ctx); break;
    case kQKShowTaskBar: QKInterfaceExecShowTaskBar(ctx); break;
    default: break;
    }
}
