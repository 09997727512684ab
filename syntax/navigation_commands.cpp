// "go" and the stack commands. The go parser is a word loop that fills up to three object
// specifications, named from the card outwards (card, then background, then stack with an
// optional substack); its exec resolves them against the stacks and calls one of the
// Interface module's six go operations.
#include "syntax/navigation_commands.h"

#include "exec/interface_navigation.h"
#include "exec/text_module.h"
#include "objects/object.h"
#include "platform/services/file_streams.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "script/debugger.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "util/number_conversion.h"

#include <cstdio>
#include <cstring>

// Creates the nodes for moving between cards, opening stacks in a window mode, pushing and popping
// cards, and saving or compacting stacks. A node's parse() stores specifications, chunks and
// flags; its exec() resolves them to objects and hands these to the interface or text module. Null
// operands are meaningful, since they select the short form of a command, so exec() must follow a
// successful parse(). Resolution reads the shared QKdefaultstack and QKdispatcher, and trial
// lookups raise QKerrorsuppression for a moment. A go also puts temporary card filters on its
// target stack, which have to be gone before the move is made.
QKStatement *QKNewNavigationCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeGo: return new QKGo;
    case kQKStatementCodePush: return new QKPush;
    case kQKStatementCodePop: return new QKPop;
    case kQKStatementCodeSave: return new QKSave;
    case kQKStatementCodeCompact: return new QKCompact;
    // The nine pairs of code and window mode from here on appear again in ModeOfStatement, which
    // serves "go ... as". A new mode or a changed code has to go into both.
    case 119: return new QKSubwindow(kQKWindowModeToplevel);
    case 65: return new QKSubwindow(kQKWindowModeModeless);
    case 71: return new QKSubwindow(kQKWindowModePalette);
    case 64: return new QKSubwindow(kQKWindowModeModal);
    case 110: return new QKSubwindow(kQKWindowModeSheet);
    case 81: return new QKSubwindow(kQKWindowModePulldown);
    case 77: return new QKSubwindow(kQKWindowModePopup);
    case 70: return new QKSubwindow(kQKWindowModeOption);
    case 33: return new QKSubwindow(kQKWindowModeDrawer);
    default: return nullptr;
    }
}

namespace {

constexpr uint16_t kPropertyInvisible = 270;
constexpr uint16_t kPropertyId = 219;
// Object words have codes from 26 up. The codes 8 to 25 are ordinals, which parse() holds as
// pending until an object word follows.
constexpr int32_t kFirstObjectWord = 26;
constexpr int32_t kLastKeptObjectWord = 57; // field (58) and the text chunks name the card as text

// Takes the next token when it is a word with that text.
bool SkipNamed(QKScriptTokenizer &tokenizer, const char *word) {
    // The token must be a word, so a quoted literal with the same text doesn't match. At the end
    // of the line next() gives no token, and so there is nothing to back up.
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return false;
    if (kind == kQKTokenKindWord && tokenizer.tokenIs(word))
        return true;
    tokenizer.backup();
    return false;
}

// Takes one token at most, whichever word of the list it matches. The token is put back once,
// after the whole list has failed.
bool SkipAnyNamed(QKScriptTokenizer &tokenizer, std::initializer_list<const char *> words) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return false;
    if (kind == kQKTokenKindWord)
        for (const char *word : words)
            if (tokenizer.tokenIs(word))
                return true;
    tokenizer.backup();
    return false;
}

// The line (or script) ends after the current token.
bool AtEnd(QKScriptTokenizer &tokenizer) {
    // Looks one token ahead and puts it back, so the caller's position is unchanged when the
    // answer is false.
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return true;
    tokenizer.backup();
    return false;
}

// The window-mode command words after "as", by statement code.
int32_t ModeOfStatement(uint16_t code) {
    // Zero means that the code is no window mode; parseAs() relies on this to refuse other
    // statement words.
    switch (code) {
    case 119: return kQKWindowModeToplevel;
    case 65: return kQKWindowModeModeless;
    case 71: return kQKWindowModePalette;
    case 64: return kQKWindowModeModal;
    case 110: return kQKWindowModeSheet;
    case 81: return kQKWindowModePulldown;
    case 77: return kQKWindowModePopup;
    case 70: return kQKWindowModeOption;
    case 33: return kQKWindowModeDrawer;
    default: return 0;
    }
}

// The mode field takes either a go kind or a chunk mode. The operand, if the kind needs one, is
// put into start by the caller.
QKChunkSpec *NewSpec(int32_t kind, int32_t type) {
    QKChunkSpec *spec = new QKChunkSpec;
    if (spec != nullptr) {
        spec->mode = kind;
        spec->type = type;
    }
    return spec;
}

// Frees a whole chain and accepts null. The link is cut before each delete, so a destructor can't
// reach the node that the loop frees next. The caller's pointer is left as it was, which is why a
// new specification is assigned right after the call.
void DeleteSpecs(QKChunkSpec *spec) {
    while (spec != nullptr) {
        QKChunkSpec *next = spec->next;
        spec->next = nullptr;
        delete spec;
        spec = next;
    }
}

// Sorts a kind for the switch in exec(): 8 stands for the moves from start to help, 26 for the
// ordinals, and other chunk modes stay themselves. For example, 11 gives 26 when it lies outside
// the start to help range. That range is tested first, so a code in both would count as a move.
int32_t KindClass(int32_t kind) {
    if (kind >= kQKGoKindStart && kind <= kQKGoKindHelp)
        return 8;
    if (kind >= 8 && kind <= 25)
        return 26;
    return kind;
}

// The background and marked restrictions of the stack's card ordering hold only while a
// go resolves its card.
class CardFilters {
public:
    CardFilters() = default;
    // Covers the early returns of exec(): a failed operand would otherwise leave the stack's card
    // order restricted for later commands.
    ~CardFilters() { clear(); }
    void set(QKStack *stack) { m_stack = stack; }
    void clear() {
        if (m_stack != nullptr) {
            m_stack->clearBackgroundFilter();
            m_stack->clearMarkedFilter();
        }
    }

private:
    QKStack *m_stack = nullptr;
};

// Two forms count as stack data: a text longer than 8 characters that begins with the four-letter
// tag, or a text with the marker line's start anywhere in it. Case must match in both.
bool IsStackData(QKStringRef text) {
    uint32_t length = QKStringGetLength(text);
    if (length > 8 && QKStringBeginsWithCString(text, "SFLN", kQKStringOptionExact))
        return true;
    QKStringRef mark = nullptr;
    bool found = QKStringCreateWithCString("# Quenlark ", mark) && QKStringContains(text, mark, kQKStringOptionExact);
    QKValueRelease(mark);
    return found;
}

// Loads the stack through a file opened over the converted bytes. The file is closed before the
// bytes are freed, because it was opened on them. Any failed step gives null.
QKStack *StackFromData(QKExecutionContext &context, QKStringRef text) {
    char *bytes = nullptr;
    uint32_t count = 0;
    QKStack *stack = nullptr;
    bool loaded = false;
    if (QKdispatcher != nullptr && QKStringConvertToNative(text, bytes, count)) {
        QKFileHandle *file = QKSystemOpenMemoryFile(bytes, count);
        loaded = file != nullptr && QKdispatcher->loadFile(kQKEmptyString, kQKEmptyString, file, stack) == 0 &&
                 stack != nullptr;
        if (file != nullptr)
            QKSystemCloseFile(file);
        QKMemoryDeallocate(bytes);
    }
    if (!loaded) {
        // A result that is already set stays, so a more exact message from the load isn't
        // overwritten by this general one.
        QKInterfaceSetResultUnlessSet(context, "can't build stack from string");
        return nullptr;
    }
    return stack;
}

// The object of a reference text ("card 2 of stack \"x\""), every error suppressed.
QKObject *ObjectOfText(QKExecutionContext &context, QKStringRef text) {
    QKScriptTokenizer tokenizer;
    QKChunk *chunk = new QKChunk(false);
    if (chunk == nullptr || !tokenizer.initFromPosition(context, text)) {
        delete chunk;
        return nullptr;
    }
    // The lookup is a guess, so its failure must not end the running command: the status is saved
    // here and put back below, whatever the attempt did to it.
    uint32_t status = context.status;
    QKerrorsuppression++;
    int32_t kind;
    QKObjectPart found = {nullptr, 0};
    // The text counts as a reference only when nothing follows the chunk. With "card 2 of stack
    // \"x\" extra", the chunk may parse, but a token remains and the text is refused.
    bool parsed = chunk->parse(tokenizer, false) != 0 && tokenizer.next(kind) != kQKParseToken;
    bool resolved = parsed && chunk->resolveObject(context, false, found) && found.object != nullptr;
    QKerrorsuppression--;
    context.status = status;
    delete chunk;
    return resolved ? found.object : nullptr;
}

} // namespace

// Tries the readings of a text from the most specific on: stack data, then a stack's name, then an
// object reference. r_card is set only when the reference names a card, and the stack returned is
// then the card's own.
QKStack *QKGoStackFromString(QKExecutionContext &context, QKStringRef text, int32_t kind, QKCard *&r_card) {
    r_card = nullptr;
    if (text == nullptr)
        return nullptr;
    if (IsStackData(text))
        return StackFromData(context, text);
    // With this kind the search ends after the stack data test. exec() uses it for a text that was
    // already looked up as a card, so the text isn't tried as a name or a reference again.
    if (kind == kQKChunkTypeStack)
        return nullptr;
    if (QKdefaultstack != nullptr) {
        QKStack *named = QKdefaultstack->findStackByNameString(text);
        if (named != nullptr)
            return named;
    }
    QKObject *object = ObjectOfText(context, text);
    if (object != nullptr && object->getType() == kQKObjectTypeStack)
        return static_cast<QKStack *>(object);
    if (object != nullptr && object->getType() == kQKObjectTypeCard) {
        r_card = static_cast<QKCard *>(object);
        return r_card->getStack();
    }
    // The message is set when the text resolves to no object. An object that is neither a stack
    // nor a card gives null without one.
    if (object == nullptr)
        QKInterfaceSetResultUnlessSet(context, "no such card");
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// go: grammar

QKGo::~QKGo() {
    // The stack member may head a chain with its substacks, and DeleteSpecs follows the links, so
    // one call frees them all.
    DeleteSpecs(background);
    DeleteSpecs(stack);
    DeleteSpecs(card);
    delete window;
}

// "as": a window-mode word or a number from 1 to 15.
int QKGo::parseAs(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorGoMode);
    const QKKeywordEntry *entry = nullptr;
    // The mode words are the names of the window-mode commands, so they are found in the statement
    // table. Other statement words map to 0 and end in the error below.
    if (kind == kQKTokenKindWord && tokenizer.lookup(kQKKeywordTableStatements, entry) == kQKParseFound &&
        entry->type == kQKTokenTypeStatement && ModeOfStatement(entry->which) != 0) {
        mode = ModeOfStatement(entry->which);
        return 1;
    }
    int32_t number = 0;
    QKStringRef text = tokenizer.getTokenText();
    // The conversion must succeed as well as the range test: 1 and 15 are accepted, 0 and 16 are
    // errors.
    if (kind == kQKTokenKindNumber && text != nullptr && QKStringToInteger(text, number) && number >= 1 &&
        number <= 15) {
        mode = number;
        return 1;
    }
    return QKCommandFail(tokenizer, kQKParseErrorGoMode);
}

// "in" ["the"] ["window" | "stack" ["of"]] ("this" ["window"] | ["window"] expression), or
// "in" ["a" | "an"] ["new"] ["window"] ["without" ["dialog"]], which records nothing.
int QKGo::parseIn(QKScriptTokenizer &tokenizer) {
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeThe);
    // Tested before the general operand, so that "this" sets the flag and isn't read as an
    // expression. The window member then stays null.
    if (SkipNamed(tokenizer, "this")) {
        SkipNamed(tokenizer, "window");
        thisWindow = 1;
        return 1;
    }
    if (SkipAnyNamed(tokenizer, {"window", "stack"})) {
        QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf);
        if (SkipNamed(tokenizer, "this")) {
            SkipNamed(tokenizer, "window");
            thisWindow = 1;
            return 1;
        }
        SkipNamed(tokenizer, "window");
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorGoWindow, window);
    }
    SkipAnyNamed(tokenizer, {"a", "an"});
    SkipNamed(tokenizer, "new");
    SkipNamed(tokenizer, "window");
    if (SkipNamed(tokenizer, "without"))
        SkipNamed(tokenizer, "dialog");
    return 1;
}

// An object word of code type: a new specification, its kind the pending ordinal or by id
// or by expression.
int QKGo::parseObjectWord(QKScriptTokenizer &tokenizer, int32_t type, int32_t &x_pending, int32_t &x_last_type) {
    // Object codes may not rise from left to right, which keeps the order from the card outwards:
    // after a stack, a card is refused. Equal codes pass, and so "stack \"a\" of stack \"b\"" is
    // allowed. The test uses the word's own code, before a url or a text chunk is turned into a
    // card.
    if (x_last_type != 0 && x_last_type < type)
        return QKCommandFail(tokenizer, kQKParseErrorGoOrder);
    int32_t kind = kQKChunkModeByExpression;
    if (x_pending != 0) {
        // The ordinal is used up here, so it applies to this object word and not to a later one.
        // An object with an ordinal takes no operand.
        kind = x_pending;
        x_pending = 0;
    } else if (type == kQKChunkTypeUrl || type > kLastKeptObjectWord) {
        // The whole url or chunk expression names the card.
        tokenizer.backup();
        // The word has been put back, so the operand below starts with it and covers the whole
        // expression.
        type = kQKChunkTypeCard;
    } else if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeProperty, kPropertyId)) {
        kind = kQKChunkModeById;
    }
    QKChunkSpec *spec = NewSpec(kind, type);
    if (spec == nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorGoExpression);
    // The specification isn't linked to the statement until its operand has parsed, so on failure
    // it has to be deleted here.
    if (kind == kQKChunkModeByExpression || kind == kQKChunkModeById) {
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorGoExpression, spec->start) == 0) {
            delete spec;
            return 0;
        }
    }
    switch (type) {
    case kQKChunkTypeStack:
        // A later stack encloses the earlier one and goes to the front. For "stack \"a\" of stack
        // \"b\"", the list ends as b, then a: findStack() resolves b first and looks for a inside
        // it.
        spec->next = stack;
        stack = spec;
        break;
    case kQKChunkTypeBackground:
        DeleteSpecs(background);
        background = spec;
        break;
    case kQKChunkTypeCard:
        DeleteSpecs(card);
        card = spec;
        break;
    // Reached by object words that have no place in a go, for example an ordinal before a word
    // with a code above 57. The specification was not linked, so it is freed before the error.
    default:
        delete spec;
        return QKCommandFail(tokenizer, kQKParseErrorGoType);
    }
    x_last_type = type;
    return 1;
}

int QKGo::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeProperty, kPropertyInvisible))
        visible = 0;
    // True while a destination is still needed, at the start and after "of". When it is false, an
    // unknown token ends the go and is left for whatever follows; when it is true, the same token
    // has to start an expression or is an error.
    bool expecting = true;
    int32_t pending = 0, last_type = 0;
    int32_t kind;
    while (tokenizer.next(kind) == kQKParseToken) {
        const QKKeywordEntry *entry = nullptr;
        // Literals and numbers are never looked up, so a quoted name equal to a keyword remains a
        // name. For other tokens the go table is asked before the factors table, and its entry
        // wins.
        bool word = kind != kQKTokenKindLiteral && kind != kQKTokenKindNumber &&
                    (tokenizer.lookup(kQKKeywordTableGoDestinations, entry) == kQKParseFound ||
                     tokenizer.lookup(kQKKeywordTableFactors, entry) == kQKParseFound);
        if (!word) {
            tokenizer.backup();
            if (!expecting)
                return 1;
            if (hasSpecification())
                return QKCommandFail(tokenizer, kQKParseErrorGoWord);
            // A bare expression, as in go "x", is stored as a stack. findStack() may still find
            // that its text names a card, and then goes to that card.
            QKChunkSpec *spec = NewSpec(kQKChunkModeByExpression, kQKChunkTypeStack);
            if (spec == nullptr)
                return QKCommandFail(tokenizer, kQKParseErrorGoExpression);
            if (QKCommandParseOperand(tokenizer, false, kQKParseErrorGoExpression, spec->start) == 0) {
                delete spec;
                return 0;
            }
            stack = spec;
            last_type = kQKChunkTypeStack;
            expecting = false;
            continue;
        }
        const int32_t which = entry->which;
        switch (entry->type) {
        case kQKTokenTypeThe:
        case kQKTokenTypeTo:
            continue;
        case kQKTokenTypeChunk:
            // These kinds end the command at once; a following card word is filler and adds
            // nothing to the specification.
            if (which == kQKGoKindStart || which == kQKGoKindFinish) {
                DeleteSpecs(card);
                card = NewSpec(which, kQKChunkTypeCard);
                SkipAnyNamed(tokenizer, {"card", "cd"});
                return 1;
            }
            if (which == kQKGoKindBack || which == kQKGoKindForth) {
                DeleteSpecs(card);
                card = NewSpec(which, kQKChunkTypeCard);
                if (card != nullptr)
                    card->start = QKCommandTryOperand(tokenizer, false);
                return 1;
            }
            if (which == kQKGoKindHome || which == kQKGoKindHelp) {
                DeleteSpecs(stack);
                stack = NewSpec(which, kQKChunkTypeStack);
                return 1;
            }
            // Only remembered for now. The next object word takes it as its kind; at the end of
            // the line it is applied to a card.
            if (which >= 8 && which <= 25) {
                pending = which;
                continue;
            }
            if (which >= kFirstObjectWord) {
                if (parseObjectWord(tokenizer, which, pending, last_type) == 0)
                    return 0;
                expecting = false;
                continue;
            }
            break;
        case kQKTokenTypePreposition:
            // A preposition can't stand where a destination is due, so "go as sheet" fails here.
            if (expecting)
                return QKCommandFail(tokenizer, kQKParseErrorGoPreposition);
            if (which != kQKPrepositionAs) {
                // The word is put back before "without" is tried, because it may be that very
                // word. A different preposition stays unread for the code after the go.
                tokenizer.backup();
                if (SkipNamed(tokenizer, "without"))
                    SkipNamed(tokenizer, "dialog");
                return 1;
            }
            return parseAs(tokenizer);
        case kQKTokenTypeOf:
            // Something must follow "of", so a line that ends after it fails in the checks below
            // the loop.
            expecting = true;
            continue;
        case kQKTokenTypeIn:
            return parseIn(tokenizer);
        case kQKTokenTypePluralChunk:
            if (which != kQKChunkTypeMarkedCards)
                return QKCommandFail(tokenizer, kQKParseErrorGoWord);
            // Sets the restriction and goes on. The card it applies to still comes from the other
            // words.
            marked = 1;
            continue;
        default:
            break;
        }
        // A function, property or operator word: a card by expression when one is expected.
        tokenizer.backup();
        if (!expecting)
            return 1;
        if (hasSpecification())
            return QKCommandFail(tokenizer, kQKParseErrorGoWord);
        card = NewSpec(kQKChunkModeByExpression, kQKChunkTypeCard);
        if (card == nullptr)
            return QKCommandFail(tokenizer, kQKParseErrorGoExpression);
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorGoExpression, card->start);
    }
    if (!expecting)
        return 1;
    // The line ended before an object word. A lone ordinal is a card, so kind 11 is stored as a
    // card specification; with nothing pending the kind is 0, and the command has no destination.
    if (KindClass(pending) != 26)
        return QKCommandFail(tokenizer, kQKParseErrorGoNothing);
    DeleteSpecs(card);
    card = NewSpec(pending, kQKChunkTypeCard);
    return 1;
}

// ---------------------------------------------------------------------------------------
// go: execution

// The stack specification: the home stack, the help stack, this stack, a stack by id or a
// stack (or a card) by expression, then the substack named with it. False when the command
// ends here (the status then says how).
bool QKGo::findStack(QKExecutionContext &context, QKStack *&x_stack, QKCard *&r_card, bool &r_home) {
    // Each kind replaces x_stack, except "this", which keeps the default stack that exec() passed
    // in. A stack that isn't found is no failure here: x_stack becomes null and the result is
    // true.
    switch (stack->mode) {
    case kQKGoKindHome:
        x_stack = QKdispatcher != nullptr ? QKdispatcher->getStacks() : nullptr;
        r_home = true;
        break;
    case kQKGoKindHelp: {
        QKNameRef help = nullptr;
        x_stack = nullptr;
        if (QKdefaultstack != nullptr && QKNameCreateWithNativeChars("help", 4, help))
            x_stack = QKdefaultstack->findStackByNameOrFile(help);
        QKValueReleaseAny(help);
        break;
    }
    case kQKChunkModeThis:
        break;
    case kQKChunkModeById: {
        uint32_t id = 0;
        if (!context.evalExprAsUnsignedInteger(stack->start, kQKExecErrorGoStack, id))
            return false;
        x_stack = QKdefaultstack != nullptr ? QKdefaultstack->findStackByAltIdAll(uint16_t(id)) : nullptr;
        break;
    }
    case kQKChunkModeByExpression: {
        QKValueHolder<QKStringRef> text;
        if (!context.evalExprAsString(stack->start, kQKExecErrorGoStack, text.value))
            return false;
        x_stack = QKGoStackFromString(context, text.value, kQKChunkModeByExpression, r_card);
        break;
    }
    default:
        context.status = kQKExecutionStatusError;
        return false;
    }
    const QKChunkSpec *sub = stack->next;
    // Without a main stack there is nowhere to look for the substack, so its operand isn't
    // evaluated either.
    if (x_stack == nullptr || sub == nullptr)
        return true;
    if (sub->mode == kQKChunkModeById) {
        uint32_t id = 0;
        if (!context.evalExprAsUnsignedInteger(sub->start, kQKExecErrorGoSubstack, id))
            return false;
        x_stack = x_stack->findStackByAltId(uint16_t(id));
    } else if (sub->mode == kQKChunkModeByExpression) {
        QKValueHolder<QKNameRef> name;
        if (!context.evalExprAsName(sub->start, kQKExecErrorGoSubstack, name.value))
            return false;
        x_stack = x_stack->findStackByName(name.value);
    } else {
        context.legacyThrow(kQKExecErrorGoSubstack);
        return false;
    }
    // A card found through the main stack's text would belong to the wrong stack once a substack
    // is chosen, so it is dropped.
    r_card = nullptr;
    return true;
}

void QKGo::exec(QKExecutionContext &context) {
    // A go without a stack works on the default stack. It may be null, as may the result of
    // findStack(), and so the steps below test target first.
    QKStack *target = QKdefaultstack;
    QKCard *found = nullptr;
    bool home = false, navigation = false;
    double count = 1;
    context.setTheResultToEmpty();
    if (!hasSpecification()) {
        context.legacyThrow(kQKExecErrorGoNothing);
        return;
    }
    if (stack != nullptr && !findStack(context, target, found, home))
        return;
    if (stack != nullptr && target != nullptr)
        target->stopEditingGroup();
    CardFilters filters;
    // Has to come before the first filter is set, so that the guard knows which stack to clear on
    // an early return.
    filters.set(target);
    QKGroup *named_background = nullptr;
    if (background != nullptr && target != nullptr) {
        QKValueHolder<QKStringRef> text;
        // Ordinals and other kinds have no operand; they reach getBackgroundChild with an empty
        // text and are resolved by their mode.
        if (background->mode == kQKChunkModeById || background->mode == kQKChunkModeByExpression) {
            if (!context.evalExprAsString(background->start, kQKExecErrorGoBackground, text.value))
                return;
        }
        named_background = target->getBackgroundChild(uint32_t(background->mode),
                                                      text.value != nullptr ? text.value : kQKEmptyString,
                                                      kQKObjectTypeGroup);
        // Limits the card order to this background, so an ordinal or a name in the next step is
        // resolved among its cards.
        if (named_background != nullptr)
            target->setBackgroundFilter(named_background);
    }
    if (card != nullptr && target != nullptr) {
        switch (KindClass(card->mode)) {
        case 8:
            // Moves depend on the position or history, so no card is looked up; found stays as it
            // is and one of the navigation calls below does the work.
            navigation = true;
            if ((card->mode == kQKGoKindBack || card->mode == kQKGoKindForth) &&
                !context.evalOptionalExprAsDoubleWithDefault(card->start, 1, kQKExecErrorGoCard, count))
                return;
            break;
        case 26:
            if (card->mode == kQKGoKindRecent) {
                navigation = true;
                break;
            }
            // The marked filter comes on top of the background filter and must be set before
            // getChild, which resolves the card in the restricted order.
            if (marked)
                target->setMarkedFilter();
            found = target->getChild(uint32_t(card->mode), kQKEmptyString, kQKObjectTypeCard);
            break;
        case kQKChunkModeById:
        case kQKChunkModeByExpression: {
            QKValueHolder<QKStringRef> text;
            if (!context.evalExprAsString(card->start, kQKExecErrorGoCard, text.value))
                return;
            // Set after the operand is evaluated, so the expression itself doesn't run with the
            // marked restriction in place.
            if (marked)
                target->setMarkedFilter();
            found = target->getChild(uint32_t(card->mode), text.value, kQKObjectTypeCard);
            if (found == nullptr) {
                // No card matched. The text is now tried as stack data, and the filters come off
                // first so that loading a stack isn't affected by them.
                filters.clear();
                QKCard *named = nullptr;
                QKStack *other = QKGoStackFromString(context, text.value, kQKChunkTypeStack, named);
                if (other == nullptr) {
                    QKInterfaceSetResultUnlessSet(context, "No such a card");
                    return;
                }
                target = other;
                // A stack built from the text has no card named in the command, so its current
                // card is the destination.
                found = other->getChild(kQKChunkModeThis, kQKEmptyString, kQKObjectTypeCard);
            }
            break;
        }
        default: {
            filters.clear();
            char line[64];
            int n = std::snprintf(line, sizeof line, "Go: ERROR no card type %d\n", int(card->mode));
            QKEngineWriteStandardError(line, uint32_t(n));
            context.status = kQKExecutionStatusError;
            return;
        }
        }
    }
    // The card is resolved, so the stack gets its normal order back before the move runs.
    filters.clear();
    if (card == nullptr && found == nullptr && target != nullptr) {
        // A background named alone goes to its first card, this stack's current one otherwise.
        if (named_background != nullptr) {
            // The clear above also removed the background filter, so it is set again for this one
            // lookup and removed right after it.
            target->setBackgroundFilter(named_background);
            found = target->getChild(11, kQKEmptyString, kQKObjectTypeCard);
            target->clearBackgroundFilter();
        } else {
            found = target->getChild(kQKChunkModeThis, kQKEmptyString, kQKObjectTypeCard);
        }
    }
    QKValueHolder<QKStringRef> window_name;
    // "this window" needs no name, so the window operand is skipped and the name stays null.
    if (!thisWindow && !context.evalOptionalExprAsString(window, kQKExecErrorGoWindowName, window_name.value))
        return;
    // Gives the context the position of the go itself, just before the operation that may report
    // against it.
    context.line = line;
    context.column = column;
    // Home comes first, then the moves, then a given window, and last the plain go with its window
    // mode. A mode is therefore used only when none of the earlier cases applies. found can be
    // null in these calls if nothing was resolved.
    if (home) {
        QKInterfaceExecGoHome(context, found);
    } else if (navigation) {
        if (card->mode == kQKGoKindStart || card->mode == kQKGoKindFinish)
            QKInterfaceExecGoCardEnd(context, card->mode == kQKGoKindStart);
        else if (card->mode == kQKGoKindRecent)
            QKInterfaceExecGoRecentCard(context);
        else
            QKInterfaceExecGoCardRelative(context, card->mode == kQKGoKindForth, count);
    } else if (window_name.value != nullptr || thisWindow) {
        QKInterfaceExecGoCardInWindow(context, found, window_name.value, visible != 0, thisWindow != 0);
    } else {
        QKInterfaceExecGoCardAsMode(context, found, mode, visible != 0, thisWindow != 0);
    }
}

// ---------------------------------------------------------------------------------------
// The window-mode commands.

namespace {
struct QKDrawerWord {
    const char *word;
    int32_t code;
};

// The code of the word the text is (caseless), or the default.
template <size_t N> int32_t QKDrawerWordCode(const QKDrawerWord (&words)[N], QKStringRef text, int32_t otherwise) {
    // The first equal word wins and the whole text has to match, so surrounding spaces give the
    // default. A null text does too, which is how a missing alignment becomes centered.
    for (const QKDrawerWord &word : words)
        if (text != nullptr && QKStringIsEqualToCString(text, word.word, kQKStringOptionCaseless))
            return word.code;
    return otherwise;
}
} // namespace

int32_t QKDrawerPositionFromText(QKStringRef text) {
    // A word outside this list gives kQKDrawerPositionDefault and raises no error.
    static const QKDrawerWord kWords[] = {{"right", kQKDrawerPositionRight},
                                          {"left", kQKDrawerPositionLeft},
                                          {"top", kQKDrawerPositionTop},
                                          {"bottom", kQKDrawerPositionBottom}};
    return QKDrawerWordCode(kWords, text, kQKDrawerPositionDefault);
}

int32_t QKDrawerAlignmentFromText(QKStringRef text) {
    // "center" needs no entry, since it is the default; an unknown word gives the same result.
    static const QKDrawerWord kWords[] = {{"right", kQKDrawerAlignRight},
                                          {"bottom", kQKDrawerAlignBottom},
                                          {"top", kQKDrawerAlignTop},
                                          {"left", kQKDrawerAlignLeft}};
    return QKDrawerWordCode(kWords, text, kQKDrawerAlignCenter);
}

QKSubwindow::~QKSubwindow() {
    delete target;
    delete parent;
    delete position;
    delete alignment;
}

int QKSubwindow::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // Held in the member from the start, so the destructor frees it when the parse fails. The
    // clauses after it are read in one order: "at", "in", "aligned".
    target = new QKChunk(false);
    if (target == nullptr || target->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, kQKParseErrorSubwindow);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionAt) &&
        QKCommandParseOperand(tokenizer, false, kQKParseErrorSubwindow, position) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn)) {
        if (SkipNamed(tokenizer, "this")) {
            SkipAnyNamed(tokenizer, {"window", "stack"});
            // "this" takes the place of a parent name: parent stays null, and exec() doesn't
            // evaluate it.
            thisWindow = 1;
            return 1;
        }
        if (SkipAnyNamed(tokenizer, {"window", "stack"})) {
            QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf);
            SkipAnyNamed(tokenizer, {"window", "stack"});
            if (QKCommandParseOperand(tokenizer, false, kQKParseErrorSubwindow, parent) == 0)
                return 0;
        }
    }
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionAligned)) {
        QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo);
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorSubwindow, alignment) == 0)
            return 0;
    }
    return 1;
}

void QKSubwindow::execDrawer(QKExecutionContext &context, QKStack *stack, QKNameRef name, QKNameRef parent_name) {
    // Used as they stand when no position was given, since both operands are read inside the test
    // below.
    int32_t edge = kQKDrawerPositionDefault, align = kQKDrawerAlignCenter;
    if (position != nullptr) {
        QKValueHolder<QKStringRef> where, how;
        if (!context.evalExprAsString(position, kQKExecErrorSubwindowOperand, where.value))
            return;
        // An alignment given in its own clause wins, and the position text is then not split at a
        // comma.
        if (alignment != nullptr) {
            if (!context.evalExprAsString(alignment, kQKExecErrorSubwindowOperand, how.value))
                return;
        } else {
            // "left,center": the position before the first comma, the alignment after it.
            uint32_t length = QKStringGetLength(where.value);
            // For "left,center" the length is 11 and the comma is at 4: the first part is 4
            // characters from 0, "left", and the second is 11 - 4 - 1 = 6 characters from 5,
            // "center". Without a comma the text is kept whole. Spaces aren't removed, so "left,
            // top" gives " top", which matches no word and is centered.
            for (uint32_t i = 0; i < length; i++) {
                if (QKStringGetCharAtIndex(where.value, i) != ',')
                    continue;
                QKStringRef before = nullptr, after = nullptr;
                if (!QKStringCopySubstring(where.value, 0, i, before) ||
                    !QKStringCopySubstring(where.value, i + 1, length - i - 1, after)) {
                    // The first copy may have succeeded before the second failed, so it is
                    // released here; the holder still has the whole text.
                    QKValueReleaseAny(before);
                    context.status = kQKExecutionStatusError;
                    return;
                }
                // The old text must be released before the slot is overwritten, or it would be
                // lost. The two parts then belong to the two holders.
                QKValueRelease(where.value);
                where.value = before;
                how.value = after;
                break;
            }
        }
        edge = QKDrawerPositionFromText(where.value);
        align = QKDrawerAlignmentFromText(how.value);
    }
    if (name != nullptr)
        QKInterfaceExecDrawerStackByName(context, name, parent_name, thisWindow != 0, edge, align);
    else
        QKInterfaceExecDrawerStack(context, stack, parent_name, thisWindow != 0, edge, align);
}

void QKSubwindow::exec(QKExecutionContext &context) {
    context.setTheResultToEmpty();
    // Tried as an object in a scratch context first, so that a failure leaves no trace.
    QKObject *object = nullptr;
    {
        // Object lookup is a trial, since the target may just as well be an expression that gives
        // a stack's name. Errors are suppressed for this one call, and the counter is lowered
        // again on success and failure alike.
        QKExecutionContext scratch(context);
        uint32_t part = 0;
        QKerrorsuppression++;
        if (!target->getObject(scratch, true, object, part))
            object = nullptr;
        QKerrorsuppression--;
    }
    // Other object types are treated like no object, so their chunk is evaluated as a name below.
    if (object != nullptr && object->getType() != kQKObjectTypeButton && object->getType() != kQKObjectTypeStack)
        object = nullptr;
    QKValueHolder<QKNameRef> name;
    // From here on, either object is set or the name is. The calls below depend on this: a null
    // name means that the stack pointer is the one to use.
    if (object == nullptr && !context.evalExprAsName(target, kQKExecErrorSubwindowOperand, name.value))
        return;
    QKStack *stack = object != nullptr && object->getType() == kQKObjectTypeStack ? static_cast<QKStack *>(object)
                                                                                  : nullptr;
    if (object != nullptr && object->getType() == kQKObjectTypeButton) {
        // A button can be the target of a popup alone; the other modes need a stack.
        if (mode != kQKWindowModePopup) {
            context.legacyThrow(kQKExecErrorSubwindowButton);
            return;
        }
        // The position is optional, and the flag decides whether its address or null is passed, so
        // an unset point is never read.
        QKPoint at;
        bool given = false;
        if (position != nullptr) {
            if (!context.evalExprAsPoint(position, kQKExecErrorSubwindowOperand, at))
                return;
            given = true;
        }
        QKInterfaceExecPopupButton(context, object, given ? &at : nullptr);
        return;
    }
    switch (mode) {
    case kQKWindowModeToplevel:
    case kQKWindowModeModeless:
    case kQKWindowModePalette:
    case kQKWindowModeModal:
        if (name.value != nullptr)
            QKInterfaceExecOpenStackByName(context, name.value, mode);
        else
            QKInterfaceExecOpenStack(context, stack, mode);
        return;
    case kQKWindowModeSheet:
    case kQKWindowModeDrawer: {
        QKValueHolder<QKNameRef> parent_name;
        if (!thisWindow) {
            // The parent's own error isn't reported, but a failure still stops the command through
            // the status. An absent parent, or "this", leaves the name null.
            QKerrorsuppression++;
            bool ok = context.evalOptionalExprAsName(parent, kQKExecErrorSubwindowOperand, parent_name.value);
            QKerrorsuppression--;
            if (!ok) {
                context.status = kQKExecutionStatusError;
                return;
            }
        }
        // The drawer has more operands to read, its edge and its alignment, so it has its own
        // method; a sheet needs just the parent.
        if (mode == kQKWindowModeDrawer) {
            execDrawer(context, stack, name.value, parent_name.value);
        } else if (name.value != nullptr) {
            QKInterfaceExecSheetStackByName(context, name.value, parent_name.value, thisWindow != 0);
        } else {
            QKInterfaceExecSheetStack(context, stack, parent_name.value, thisWindow != 0);
        }
        return;
    }
    case kQKWindowModePulldown:
    case kQKWindowModePopup:
    case kQKWindowModeOption: {
        QKPoint at;
        bool given = false;
        if (position != nullptr) {
            // The same operand that a drawer reads as a word is a point for these modes, so text
            // that is no point is an error here.
            if (!context.evalExprAsPoint(position, kQKExecErrorSubwindowOperand, at))
                return;
            given = true;
        }
        if (name.value != nullptr)
            QKInterfaceExecPopupStackByName(context, name.value, given ? &at : nullptr, mode);
        else
            QKInterfaceExecPopupStack(context, stack, given ? &at : nullptr, mode);
        return;
    }
    default: {
        static const char kLine[] = "Subwindow: ERROR bad mode\n";
        QKEngineWriteStandardError(kLine, uint32_t(sizeof kLine - 1));
        return;
    }
    }
}

// ---------------------------------------------------------------------------------------
// push and pop

QKPush::~QKPush() {
    delete card;
}

int QKPush::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (SkipNamed(tokenizer, "recent")) {
        recent = true;
        SkipAnyNamed(tokenizer, {"card", "cd"});
        return 1;
    }
    {
        // "push card" with nothing after it means the current card. In "push card 3" the word
        // belongs to the chunk, so the attempt isn't confirmed and the chunk is parsed from that
        // word.
        QKParseAttempt attempt(tokenizer);
        if (SkipAnyNamed(tokenizer, {"card", "cd"}) && AtEnd(tokenizer)) {
            attempt.finish(true);
            return 1;
        }
    }
    card = new QKChunk(false);
    if (card == nullptr || card->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, kQKParseErrorPushCard);
    return 1;
}

namespace {
// The object the chunk names, when it is of the type: else the error of a chunk that names
// nothing, or of an object of another type.
bool ObjectOfType(QKExecutionContext &context, QKChunk *chunk, uint16_t none, uint32_t type, uint16_t other,
                  QKObject *&r_object) {
    // Shared by push, save and compact. An object of the right type is left in r_object; in the
    // other cases the error is already thrown and the caller just returns.
    uint32_t part = 0;
    if (!chunk->getObject(context, true, r_object, part)) {
        context.legacyThrow(none);
        return false;
    }
    if (r_object->getType() != type) {
        context.legacyThrow(other);
        return false;
    }
    return true;
}
} // namespace

void QKPush::exec(QKExecutionContext &context) {
    // A null card stands for the two short forms, and the recent flag tells them apart.
    if (card == nullptr) {
        if (recent)
            QKInterfaceExecPushRecentCard(context);
        else
            QKInterfaceExecPushCurrentCard(context);
        return;
    }
    QKObject *object = nullptr;
    if (!ObjectOfType(context, card, kQKExecErrorPushObject, kQKObjectTypeCard, kQKExecErrorPushCardType, object))
        return;
    QKInterfaceExecPushCard(context, static_cast<QKCard *>(object));
}

QKPop::~QKPop() {
    delete destination;
}

int QKPop::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The card word is required. The test is on the chunk type of the word, not on its text.
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeChunk))
        return QKCommandFail(tokenizer, kQKParseErrorPopCard);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return 1;
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.lookup(kQKKeywordTableFactors, entry) != kQKParseFound || entry->type != kQKTokenTypePreposition) {
        // The word after "pop card" isn't a preposition, so it isn't part of the command and goes
        // back to the script.
        tokenizer.backup();
        return 1;
    }
    // Once a preposition is read it must be one of these three, since it tells exec() how to put
    // the card's id into the destination.
    if (entry->which != kQKPrepositionAfter && entry->which != kQKPrepositionBefore &&
        entry->which != kQKPrepositionInto)
        return QKCommandFail(tokenizer, kQKParseErrorPopPreposition);
    preposition = entry->which;
    // Unlike the other chunks in these commands it is built with true; it is the one that exec()
    // writes to.
    destination = new QKChunk(true);
    if (destination == nullptr || destination->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, kQKParseErrorPopDestination);
    return 1;
}

void QKPop::exec(QKExecutionContext &context) {
    // Without a destination the pop goes to the card. With one, the id is fetched and stored, and
    // no go call is made here.
    if (destination == nullptr) {
        QKInterfaceExecPopToLast(context);
        return;
    }
    QKStringRef id = nullptr;
    QKInterfaceExecPop(context, id);
    // No id means that there is nothing to put, so the destination keeps its contents and no error
    // is thrown.
    if (id == nullptr)
        return;
    QKExecValue value = kQKExecValueNone;
    QKExecValueFromValue(value, id);
    // The value is cleared after this whether or not the put succeeded, so the error doesn't
    // return early.
    if (!destination->putExecValue(context, preposition, value))
        context.legacyThrow(kQKExecErrorPopPut);
    QKExecValueClear(value);
}

// ---------------------------------------------------------------------------------------
// save and compact

QKSave::~QKSave() {
    delete stack;
    delete file;
}

int QKSave::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    stack = new QKChunk(false);
    if (stack == nullptr || stack->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, kQKParseErrorSaveStack);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return 1;
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.lookup(kQKKeywordTableFactors, entry) != kQKParseFound || entry->which != kQKPrepositionAs) {
        // Without "as" the command ends here: file stays null, and the token is left for what
        // follows.
        tokenizer.backup();
        return 1;
    }
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorSaveFile, file);
}

void QKSave::exec(QKExecutionContext &context) {
    QKObject *object = nullptr;
    if (!ObjectOfType(context, stack, kQKExecErrorSaveObject, kQKObjectTypeStack, kQKExecErrorSaveStack, object))
        return;
    // The stack is resolved before the file is evaluated, so a wrong target is reported first. A
    // null file means a save without a new path.
    if (file == nullptr) {
        QKInterfaceExecSaveStack(context, static_cast<QKStack *>(object));
        return;
    }
    QKValueHolder<QKStringRef> path;
    if (!context.evalExprAsString(file, kQKExecErrorSaveFile, path.value))
        return;
    QKInterfaceExecSaveStackAs(context, static_cast<QKStack *>(object), path.value);
}

QKCompact::~QKCompact() {
    delete stack;
}

int QKCompact::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The target is required, so an empty command fails to parse and exec() can count on a chunk
    // being there.
    stack = new QKChunk(false);
    if (stack == nullptr || stack->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, kQKParseErrorCompactStack);
    return 1;
}

void QKCompact::exec(QKExecutionContext &context) {
    QKObject *object = nullptr;
    if (!ObjectOfType(context, stack, kQKExecErrorCompactObject, kQKObjectTypeStack, kQKExecErrorCompactStack, object))
        return;
    QKLegacyExecCompactStack(context, static_cast<QKStack *>(object));
}
