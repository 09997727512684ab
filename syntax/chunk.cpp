// The chunk node. The parser reads the levels as written, innermost first ("word 2 of line
// 3 of v": word, line, then the source v); types may only grow coarser along the way, and
// only stacks, groups and controls repeat (they chain). Evaluation starts from the source,
// the destination variable or the object, then narrows the text line first, byte last.

#include "syntax/chunk.h"

#include "exec/engine_execution.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "script/expression_parser.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "script/debugger.h"
#include "script/command_pattern.h"
#include "syntax/chunk_levels.h"
#include "syntax/statement_helpers.h"

#include <cstdio>

// Ordinal codes below 8, and the id and expression codes, cannot stand as ordinals.
static bool QKChunkIsBadOrdinal(int32_t which) {
    // The test is made on the raw keyword code before anything else looks at it, so neither the
    // ordinal branch nor parseNoun() has to expect these codes.
    return which <= 7 || which == kQKChunkModeById || which == kQKChunkModeByExpression;
}

static bool QKChunkIsOrdinal(int32_t which) {
    // parse() asks this once the bad codes are refused and takes whatever lies outside 8 to 25 for
    // a type noun, so a type code inside that range would be read as an ordinal.
    return which >= 8 && which <= 25;
}

// Also the guard for indexing m_text: a type that passes has the slot type - kQKChunkTypeLine, so
// the text types must stay contiguous from line to byte.
static bool QKChunkTypeIsText(int32_t type) {
    return type >= kQKChunkTypeLine && type <= kQKChunkTypeByte;
}

// Stacks, groups and controls (with the clips) chain; every other type appears once.
static bool QKChunkTypeChains(int32_t type) {
    // parseNoun() uses this to allow two nouns of one type in a row. In storeSpec() only the clips
    // and controls get as far as this test, since stacks and groups have cases of their own.
    return type == kQKChunkTypeStack || type == kQKChunkTypeGroup ||
           (type >= kQKChunkTypeAudioClip && type <= kQKChunkTypeVideoClip) ||
           (type >= kQKChunkTypeControl && type <= kQKChunkTypeField);
}

// A spec owns its two expressions but not the spec after it; a chain has to be freed with
// QKChunkSpecDestroyChain().
QKChunkSpec::~QKChunkSpec() {
    delete start;
    delete end;
}

static void QKChunkSpecDestroyChain(QKChunkSpec *spec) {
    while (spec != nullptr) {
        // The link is read before the delete, since it lives in the spec being freed.
        QKChunkSpec *next = spec->next;
        delete spec;
        spec = next;
    }
}

// The starting kind steers the parser: with the destination kind a plain word names a variable to
// store into, otherwise it begins a source expression. Parsing usually replaces it with a more
// exact kind.
QKChunk::QKChunk(bool destination) : m_kind(destination ? kQKChunkKindDestination : kQKChunkKindObject) {}

QKChunk::~QKChunk() {
    QKChunkSpecDestroyChain(m_url);
    QKChunkSpecDestroyChain(m_stack);
    QKChunkSpecDestroyChain(m_background);
    QKChunkSpecDestroyChain(m_card);
    QKChunkSpecDestroyChain(m_group);
    QKChunkSpecDestroyChain(m_control);
    // Has to stay ahead of the loop, which deletes whatever m_text holds at that moment.
    restoreOwnTextLevels();
    // The slots are deleted without following next: the parser refuses a second level of the same
    // text type, so a slot never holds a chain.
    for (QKChunkSpec *spec : m_text)
        delete spec;
    delete m_source;
    delete m_variable;
}

// The chunk's own variable goes first, then whatever variable the source expression can name. The
// result still belongs to the chunk or its source, so the caller must not delete it.
QKVarref *QKChunk::getVarref() {
    if (m_variable != nullptr)
        return m_variable;
    return m_source != nullptr ? m_source->getVarref() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Predicates.

bool QKChunk::hasObjectLevel() const {
    return m_url != nullptr || m_stack != nullptr || m_background != nullptr || m_card != nullptr ||
           m_group != nullptr || m_control != nullptr;
}

// Bytes are left out on purpose. The callers use a false result, when a text part is present, to
// mean "bytes only" and then read the value as data: "byte 2 of v" works on data, while "byte 2 of
// word 1 of v" needs a string to find the word first.
bool QKChunk::hasTextLevel() const {
    for (uint32_t i = 0; i < kQKChunkTextLevelCount; i++)
        if (m_text[i] != nullptr && int32_t(i) + kQKChunkTypeLine != kQKChunkTypeByte)
            return true;
    return false;
}

int32_t QKChunk::smallestTextLevel() const {
    static const int32_t kOrder[] = {kQKChunkTypeByte,     kQKChunkTypeCodeunit, kQKChunkTypeCodepoint,
                                     kQKChunkTypeChar,     kQKChunkTypeItem,     kQKChunkTypeTrueword,
                                     kQKChunkTypeWord,     kQKChunkTypeToken,    kQKChunkTypeSentence,
                                     kQKChunkTypeParagraph, kQKChunkTypeLine};
    // Most destinations and sources are whole variables.
    if (m_text_set == 0)
        return 0;
    for (int32_t type : kOrder)
        if (m_text[type - kQKChunkTypeLine] != nullptr)
            return type;
    return 0;
}

// Rebuilds the mask from the slots, with bit i standing for type kQKChunkTypeLine + i: a line
// alone gives 1. It must run after every change to m_text, because smallestTextLevel() trusts a
// zero mask and returns without looking at the slots.
void QKChunk::noteTextLevels() {
    static_assert(kQKChunkTextLevelCount <= 16, "a bit per text level");
    m_text_set = 0;
    for (uint32_t i = 0; i < kQKChunkTextLevelCount; i++)
        if (m_text[i] != nullptr)
            m_text_set |= uint16_t(1u << i);
}

// Moves the other chunk's text levels into this one. A level of the same type here is deleted and
// replaced; a level the other chunk lacks stays as it was.
void QKChunk::takeTextLevels(QKChunk &other) {
    for (uint32_t i = 0; i < kQKChunkTextLevelCount; i++) {
        if (other.m_text[i] == nullptr)
            continue;
        delete m_text[i];
        m_text[i] = other.m_text[i];
        // Clearing the slot leaves a single owner; otherwise both destructors would delete the
        // spec.
        other.m_text[i] = nullptr;
    }
    noteTextLevels();
    other.noteTextLevels();
}

// ---------------------------------------------------------------------------------------
// Parsing.

// Places a new level; false (the level dropped) for the nouns that have no place.
bool QKChunk::storeSpec(QKChunkSpec *spec) {
    // The spec belongs to this method from here on, whatever the result: it is either linked into
    // the chunk or deleted, so the caller must not touch it after a false return.
    QKChunkSpec **chain = nullptr;
    switch (spec->type) {
    case kQKChunkTypeUrl:
    case kQKChunkTypeUrlHeader:
        // A url and a url header share one chain, and the spec's type tells them apart.
        chain = &m_url;
        break;
    case kQKChunkTypeStack:
        chain = &m_stack;
        break;
    case kQKChunkTypeBackground:
        chain = &m_background;
        break;
    case kQKChunkTypeCard:
        chain = &m_card;
        break;
    case kQKChunkTypeGroup:
        chain = &m_group;
        break;
    default:
        if (QKChunkTypeIsText(spec->type)) {
            chain = &m_text[spec->type - kQKChunkTypeLine];
        } else if (QKChunkTypeChains(spec->type)) {
            chain = &m_control;
        } else {
            std::fprintf(stderr, "QKChunk: ERROR bad chunk type %d\n", int(spec->type));
            delete spec;
            return false;
        }
        break;
    }
    // Since the script is written innermost first, putting each new spec at the head leaves the
    // outermost first: "button 1 of group 2 of group 3" ends with group 3 at the head and group 2
    // behind it.
    spec->next = *chain; // the new one first
    *chain = spec;
    noteTextLevels();
    return true;
}

// The rest is the source expression (a factor, commas concatenating).
int QKChunk::parseSource(QKScriptTokenizer &tokenizer) {
    // Callers return this result directly, so the source is the last thing a chunk reads; what
    // follows it in the script is left to the statement.
    if (tokenizer.parseExpression(true, true, m_source) == 0) {
        QKParseErrorAtToken(kQKParseErrorChunkSource, tokenizer);
        return 0;
    }
    return 1;
}

// A word that names the destination variable; its keys are parsed with it.
int QKChunk::parseDestinationWord(QKScriptTokenizer &tokenizer) {
    // Reads the current token rather than the next one, so the caller must not have backed up over
    // the word.
    QKNameRef name = tokenizer.getTokenName();
    if (name == nullptr)
        return 0;
    QKExpression *node = nullptr;
    bool found = tokenizer.findVar(name, node);
    if (!found) {
        QKStringRef constant = nullptr;
        // An unknown name is refused when variables must be declared, and also when it is the name
        // of a constant, which cannot be stored into.
        if (QKexplicitvariables || tokenizer.lookupConstantName(constant)) {
            QKValueRelease(constant);
            QKParseErrorAtToken(kQKParseErrorChunkDestination, tokenizer);
            return 0;
        }
        // A chunk of a new variable reads it empty; a whole new variable stays unset (it
        // reads as its name until something is stored) as a variable factor would.
        found = hasTextPart() ? tokenizer.findOrNewVar(name, kQKEmptyString, node)
                              : tokenizer.findOrNewImplicitVar(name, node);
    }
    // A name may be found and still give no variable to store into; the node is then useless and
    // is deleted below.
    QKVarref *variable = found && node != nullptr ? node->getVarref() : nullptr;
    if (variable == nullptr) {
        delete node;
        QKParseErrorAtToken(kQKParseErrorChunkDestination, tokenizer);
        return 0;
    }
    variable->recordPosition(tokenizer);
    // From here the chunk owns the variable, so a failure in parseDimensions() needs no cleanup:
    // the destructor frees it.
    m_variable = variable;
    m_kind = kQKChunkKindVariable;
    return variable->parseDimensions(tokenizer);
}

static bool QKChunkNextIsOpenParenthesis(QKScriptTokenizer &tokenizer) {
    // Looking ahead moves the tokenizer, so its state is copied first and put back on both
    // outcomes. The caller sees no change of position.
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    int32_t kind;
    bool open = tokenizer.next(kind) == kQKParseToken && kind == kQKTokenKindOpenParenthesis;
    tokenizer.restore(saved);
    return open;
}

const QKKeywordEntry *QKChunkPeekKeyword(QKScriptTokenizer &tokenizer) {
    // Returns the next word's entry in the factor table without consuming it, or null at the end
    // of the line, for a token that is no word, or for an unknown word. A caller that accepts the
    // keyword must call next() itself to step over it.
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    int32_t kind;
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord ||
        tokenizer.lookup(kQKKeywordTableFactors, entry) != kQKParseFound)
        entry = nullptr;
    tokenizer.restore(saved);
    return entry;
}

// A type noun: its place in the order, its qualifier, and how it is chosen.
int QKChunk::parseNoun(QKScriptTokenizer &tokenizer, int32_t type, int32_t &x_ordinal, int32_t &x_last_type) {
    if (type > x_last_type || (type == x_last_type && !QKChunkTypeChains(type))) {
        QKParseErrorAtToken(kQKParseErrorChunkOrder, tokenizer);
        return 0;
    }
    QKChunkSpec *spec = new QKChunkSpec;
    if (spec == nullptr)
        return 0;
    spec->type = type;
    int32_t kind;
    if (type == kQKChunkTypeBackground || type == kQKChunkTypeCard) {
        // "card field 1", "bg button 2": the control with its qualifier.
        const QKKeywordEntry *entry = QKChunkPeekKeyword(tokenizer);
        if (entry != nullptr && entry->type == kQKTokenTypeChunk && int32_t(entry->which) >= kQKChunkTypeControl &&
            int32_t(entry->which) <= kQKChunkTypeField) {
            tokenizer.next(kind);
            spec->qualifier = type;
            // Both the spec and the local type change, so that the next noun is compared with the
            // control. If the card's code were kept, "card field 1 of card 2" would be refused as
            // a second card.
            spec->type = type = int32_t(entry->which);
        }
    }
    x_last_type = type;
    if (x_ordinal != 0) {
        spec->mode = x_ordinal;
        x_ordinal = 0;
    } else {
        spec->mode = kQKChunkModeByExpression;
        // A property word between the noun and its expression switches the mode; it is consumed
        // only when it is found, so in "word 2" the expression starts right after the noun.
        const QKKeywordEntry *entry = QKChunkPeekKeyword(tokenizer);
        if (entry != nullptr && entry->type == kQKTokenTypeProperty) {
            tokenizer.next(kind);
            spec->mode = kQKChunkModeById; // "button id 5", "button name 5"
        }
        if (tokenizer.parseExpression(!QKChunkTypeIsText(type), false, spec->start) == 0) {
            // The spec is not linked anywhere yet, so it is freed here together with whatever part
            // of the expression it holds.
            delete spec;
            QKParseErrorAtToken(kQKParseErrorChunkExpression, tokenizer);
            return 0;
        }
    }
    storeSpec(spec);
    return 1;
}

// "owner of" and the inner chunk whose owner this chunk names.
int QKChunk::parseOwner(QKScriptTokenizer &tokenizer) {
    // The owner form ends the chunk: the rest of the text belongs to the inner chunk. That chunk
    // is parsed as a non-destination, so a plain word in it begins a source expression and does
    // not name a variable to store into.
    m_kind = kQKChunkKindOwner;
    m_function = kQKChunkFunctionOwner;
    int32_t kind;
    const QKKeywordEntry *entry = nullptr;
    if (tokenizer.next(kind) != kQKParseToken || tokenizer.lookup(kQKKeywordTableFactors, entry) != kQKParseFound ||
        entry->type != kQKTokenTypeOf) {
        QKParseErrorAtToken(kQKParseErrorChunkOwnerOf, tokenizer);
        return 0;
    }
    QKChunk *inner = new QKChunk(false);
    if (inner == nullptr || inner->parse(tokenizer, false) == 0) {
        delete inner;
        QKParseErrorAtToken(kQKParseErrorChunkOwner, tokenizer);
        return 0;
    }
    // The inner chunk takes the place of the source expression, which is why startExpression() has
    // to exclude the owner kind: the inner chunk's text is not what is wanted, but the object that
    // owns it.
    m_source = inner;
    return 1;
}

// A function word that names the object the chunk starts from, and its optional "()".
int QKChunk::parseObjectFunction(QKScriptTokenizer &tokenizer, int32_t function, int32_t kind) {
    m_kind = kind;
    m_function = function;
    // "me" is bound to the tokenizer's object while parsing, so evaluation does not depend on
    // which object is running then.
    if (kind == kQKChunkKindMe)
        m_me = tokenizer.getObject();
    QKScriptTokenizer saved;
    // The parentheses are optional, so without an opening one the tokenizer goes back to just
    // after the function word. Once one is open, only a closing one may follow; an argument is an
    // error.
    saved.copy(tokenizer);
    int32_t token;
    if (tokenizer.next(token) != kQKParseToken || token != kQKTokenKindOpenParenthesis) {
        tokenizer.restore(saved);
        return 1;
    }
    if (tokenizer.next(token) != kQKParseToken || token != kQKTokenKindCloseParenthesis) {
        QKParseErrorAtToken(kQKParseErrorChunkSource, tokenizer);
        return 0;
    }
    return 1;
}

// Gives the caller a chunk it owns, or null with nothing left to free. after_the tells that the
// caller has already consumed "the".
QKChunk *QKChunk::parseFactor(QKScriptTokenizer &tokenizer, bool after_the) {
    QKChunk *chunk = new QKChunk(false);
    if (chunk == nullptr)
        return nullptr;
    if (chunk->parse(tokenizer, after_the) == 0) {
        delete chunk;
        return nullptr;
    }
    return chunk;
}

int QKChunk::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    // True while the chunk cannot end yet: at the start, after a text level, which must be part of
    // something, and after "of". Only an object noun clears it, since "card 2" is complete while
    // "word 2" is not.
    bool need_more = true;
    bool the = after_the;
    int32_t ordinal = 0;
    // One above the element type, so the order check accepts a first noun of any type up to and
    // including element.
    int32_t last_type = kQKChunkTypeElement + 1;
    QKChunkSpec *range_level = nullptr; // the text level that "to" may extend
    for (;;) {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result != kQKParseToken) {
            if (result == kQKParseError)
                return 0;
            // The script may end only after a complete chunk: "card 2" is accepted here, "word 2
            // of" is an error.
            if (need_more) {
                QKParseErrorAtToken(kQKParseErrorChunkKeyword, tokenizer);
                return 0;
            }
            return 1;
        }
        const QKKeywordEntry *entry = nullptr;
        bool keyword = kind == kQKTokenKindWord && tokenizer.lookup(kQKKeywordTableFactors, entry) == kQKParseFound;
        // "to" may extend a level only if it follows that level directly, so the candidate is
        // taken and cleared on each token. In "word 2 of to", the "of" has already dropped it.
        QKChunkSpec *extendable = range_level;
        range_level = nullptr;

        // A token that cannot continue the chunk: complete, an error, or the start of the
        // source (a plain word or another token makes the chunk a source chunk; another
        // keyword leaves the kind as it is).
        auto other = [&](bool plain_word, bool sets_kind) -> int {
            // A complete chunk stops at the first token it has no use for and puts it back, so
            // that the statement can read it.
            if (!need_more) {
                tokenizer.backup();
                return 1;
            }
            if (plain_word && m_kind == kQKChunkKindDestination && !hasObjectLevel() && !the)
                return parseDestinationWord(tokenizer);
            if (!plain_word && hasObjectLevel()) {
                QKParseErrorAtToken(kQKParseErrorChunkKeyword, tokenizer);
                return 0;
            }
            if (!plain_word && m_kind != kQKChunkKindObject) {
                QKParseErrorAtToken(kQKParseErrorChunkSourceAfterKind, tokenizer);
                return 0;
            }
            tokenizer.backup();
            // The second step back returns "the" as well, so the source expression sees the whole
            // phrase and not just the word after it.
            if (the)
                tokenizer.backup();
            if (sets_kind)
                m_kind = kQKChunkKindSource;
            return parseSource(tokenizer);
        };

        if (kind != kQKTokenKindWord)
            return other(false, true);
        if (!keyword || entry->type == kQKTokenTypeProperty)
            return other(true, true);

        int32_t which = int32_t(entry->which);
        switch (entry->type) {
        case kQKTokenTypeThe:
            // In a value chunk that so far has text levels only, "the" begins the source, as in
            // "word 2 of the name of me". In the other cases it is only remembered, and the next
            // token decides.
            if (m_kind != kQKChunkKindDestination && hasTextPart() && !hasObjectLevel()) {
                tokenizer.backup();
                return parseSource(tokenizer);
            }
            the = true;
            continue;
        case kQKTokenTypeChunk:
            if (QKChunkIsBadOrdinal(which)) {
                QKParseErrorAtToken(kQKParseErrorChunkOrdinal, tokenizer);
                return 0;
            }
            if (which == kQKChunkModeThis) {
                const QKKeywordEntry *me = QKChunkPeekKeyword(tokenizer);
                // "this me" is complete by itself and ends the chunk at once. With any other word
                // after it, "this" goes on to the ordinal test below like the rest of the codes.
                if (me != nullptr && me->type == kQKTokenTypeFunction && me->which == kQKChunkFunctionMe) {
                    tokenizer.next(kind);
                    m_kind = kQKChunkKindThisMe;
                    m_me = tokenizer.getObject();
                    return 1;
                }
            }
            if (QKChunkIsOrdinal(which)) {
                ordinal = which;
            } else {
                // The ordinal is passed by reference, so a noun uses it up. In "last word of card
                // 2" the word takes "last" and the card reads 2.
                if (parseNoun(tokenizer, which, ordinal, last_type) == 0)
                    return 0;
                if (!QKChunkTypeIsText(which))
                    need_more = false;
                else
                    range_level = m_text[which - kQKChunkTypeLine];
            }
            the = false;
            continue;
        case kQKTokenTypeFunction: {
            if (which == kQKChunkFunctionOwner)
                return parseOwner(tokenizer);
            // "me" has a kind of its own; for other functions the helper decides, and 0 means that
            // the function names no object.
            int32_t function_kind = which == kQKChunkFunctionMe ? kQKChunkKindMe : QKChunkKindOfFunction(which);
            if (function_kind == kQKChunkKindFunction && m_kind != kQKChunkKindDestination && hasTextPart()) {
                // "line 2 of the clickText": the function's value is the source.
                tokenizer.backup();
                if (the)
                    tokenizer.backup();
                return parseSource(tokenizer);
            }
            if (function_kind != 0)
                return parseObjectFunction(tokenizer, which, function_kind);
            // While more is needed, a function that names no object begins the source of a value
            // chunk. For a destination the code below decides whether the word is a variable.
            if (need_more && m_kind != kQKChunkKindDestination)
                return other(false, false);
            // As in an expression, a function word without "the" or its parameters names a
            // variable: "put 0 into sum", "add 1 to item 2 of max".
            if (need_more && !the && !hasObjectLevel() && !QKChunkNextIsOpenParenthesis(tokenizer))
                return parseDestinationWord(tokenizer);
            tokenizer.backup();
            if (need_more) {
                QKParseErrorAtToken(kQKParseErrorChunkKeyword, tokenizer);
                return 0;
            }
            return 1;
        }
        case kQKTokenTypePreposition:
            // A preposition such as "into" belongs to the statement. It ends a complete chunk and
            // is put back; after a bare "word 2" it comes too early.
            if (need_more) {
                QKParseErrorAtToken(kQKParseErrorChunkPreposition, tokenizer);
                return 0;
            }
            tokenizer.backup();
            return 1;
        case kQKTokenTypeOf:
            need_more = true;
            continue;
        case kQKTokenTypeIn:
            // "in" stands for "of" only while something is still missing, as in "word 2 in v".
            // After a complete chunk it is left for the statement.
            if (need_more)
                continue;
            tokenizer.backup();
            return 1;
        case kQKTokenTypeTo:
            if (extendable == nullptr) {
                // With nothing to extend, "to" is a word of the surrounding statement and ends the
                // chunk.
                tokenizer.backup();
                return 1;
            }
            if (extendable->mode == kQKChunkModeRange) {
                QKParseErrorAtToken(kQKParseErrorChunkSecondTo, tokenizer);
                return 0;
            }
            // In "word 2 to 4 of v" the level already holds 2 as its start; the mode changes to a
            // range and 4 is parsed as its end.
            extendable->mode = kQKChunkModeRange;
            if (tokenizer.parseExpression(false, false, extendable->end) == 0) {
                QKParseErrorAtToken(kQKParseErrorChunkRangeEnd, tokenizer);
                return 0;
            }
            // The level is offered once more only so that a second "to", as in "word 2 to 4 to 6",
            // is reported as such and does not end the chunk silently.
            range_level = extendable;
            continue;
        case kQKTokenTypePluralChunk:
            if (which == kQKChunkTypeMarkedCards) {
                m_flags |= 1;
                continue;
            }
            QKParseErrorAtToken(kQKParseErrorChunkKeyword, tokenizer);
            return 0;
        default:
            return other(false, false);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Marking text.

// A chunk reports where its statement stands: what its expressions evaluate may move the
// context's position, so it is put back before the chunk's own errors and at the end.
struct QKChunkKeepPosition {
    QKExecutionContext &context;
    uint16_t line, column;
    explicit QKChunkKeepPosition(QKExecutionContext &x_context)
        : context(x_context), line(x_context.line), column(x_context.column) {}
    ~QKChunkKeepPosition() { restore(); }
    void restore() {
        context.line = line;
        context.column = column;
    }
};

// One text level narrows the range: a number or a range, or an ordinal.
bool QKChunk::markLevel(QKExecutionContext &context, const QKChunkSpec &spec, bool force, bool whole, bool further,
                        QKTextChunkRange &x_range) {
    QKChunkKeepPosition keep(context);
    // An ordinal needs no expression, so it is marked at once against the current range.
    if (QKChunkIsOrdinal(spec.mode)) {
        if (spec.type == kQKChunkTypeByte)
            QKTextChunkMarkBytesByOrdinal(context, spec.mode, x_range);
        else
            QKTextChunkMarkByOrdinal(context, spec.type, spec.mode, force, whole, further, x_range);
        return !QKExecutionStatusIsFailure(context.status);
    }
    int32_t first, last;
    if (!context.evalNumericExprAsInteger(spec.start, kQKExecErrorChunkRangeStart, first))
        return false;
    // A single number is a range of one: "word 2" marks 2 to 2, "word 2 to 4" marks 2 to 4.
    last = first;
    if (spec.mode == kQKChunkModeRange && !context.evalNumericExprAsInteger(spec.end, kQKExecErrorChunkRangeEnd, last))
        return false;
    // Evaluating the bounds may have moved the position, so it goes back first; an error raised
    // while marking is then reported at the chunk's statement.
    keep.restore();
    if (spec.type == kQKChunkTypeByte)
        QKTextChunkMarkBytesByRange(context, first, last, x_range);
    else
        QKTextChunkMarkByRange(context, spec.type, first, last, force, whole, further, x_range);
    return !QKExecutionStatusIsFailure(context.status);
}

bool QKChunk::markText(QKExecutionContext &context, bool force, bool whole, QKTextChunkRange &x_range) {
    return QKChunkMarkLevels(m_text, 0, [&](const QKChunkSpec &spec, bool further) {
        return markLevel(context, spec, force, whole, further, x_range);
    });
}

// ---------------------------------------------------------------------------------------
// Evaluation.

// The expression the text levels apply to, and the error its failure adds; none for an
// object, owner or url chunk, whose container gives the text (chunk_containers.cpp).
QKExpression *QKChunk::startExpression(uint16_t &r_error) {
    // A source counts only without object levels; with them the text comes from the object's
    // container. The owner kind is excluded because its m_source is the inner chunk and not a
    // text.
    if (m_source != nullptr && !hasObjectLevel() && m_kind != kQKChunkKindOwner) {
        r_error = kQKExecErrorChunkSource;
        return m_source;
    }
    if (m_variable != nullptr) {
        r_error = kQKExecErrorChunkDestination;
        return m_variable;
    }
    return nullptr;
}

// The text a chunk's levels mark: the expression's value as data or as a string, whole.
static bool QKChunkReadText(QKExecutionContext &context, QKExpression *expr, uint16_t error, bool as_data,
                            QKTextChunkRange &r_range) {
    // Fills a range that covers the whole value, from 0 to its length in bytes or characters. On
    // success the range holds a reference that the caller must release; on failure its text stays
    // null.
    r_range = {nullptr, 0, 0, 0};
    if (as_data) {
        QKDataRef data = nullptr;
        if (!context.evalExprAsData(expr, error, data))
            return false;
        r_range = {data, 0, QKDataGetByteCount(data), 0};
        return true;
    }
    QKStringRef text = nullptr;
    if (!context.evalExprAsString(expr, error, text))
        return false;
    r_range = {text, 0, QKStringGetLength(text), 0};
    return true;
}

// The marked part of a text whose levels were marked: data when a byte level is present,
// else a string. Releases the text.
void QKChunk::copyMarkedPart(QKExecutionContext &context, QKTextChunkRange &x_range, QKExecValue &r_value) {
    // The value's kind is set only after the copy succeeds, so a failure leaves r_value as the
    // caller passed it and shows in the context's status. The text is released either way.
    if (markText(context, false, false, x_range)) {
        if (m_text[kQKChunkTypeByte - kQKChunkTypeLine] != nullptr) {
            if (QKTextChunkCopyBytes(context, static_cast<QKDataRef>(x_range.text), x_range.start, x_range.end,
                                     r_value.dataref))
                r_value.kind = kQKExecValueKindData;
        } else if (QKTextChunkCopyText(context, static_cast<QKStringRef>(x_range.text), x_range.start, x_range.end,
                                       r_value.stringref)) {
            r_value.kind = kQKExecValueKindString;
        }
    }
    QKValueRelease(x_range.text);
    x_range.text = nullptr;
}

void QKChunk::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKChunkKeepPosition keep(context);
    uint16_t error = 0;
    QKExpression *start = startExpression(error);
    if (start == nullptr) {
        evalContainerText(context, r_value);
        return;
    }
    // With no text part there is nothing to cut, so the value passes through with its own type: an
    // array or number is not turned into a string.
    if (!hasTextPart()) {
        context.evalExprAsExecValue(start, error, r_value);
        return;
    }
    QKTextChunkRange range;
    // Data is read only when bytes are the sole text level; any other level needs characters to
    // find its borders.
    if (!QKChunkReadText(context, start, error, !hasTextLevel(), range))
        return;
    keep.restore();
    copyMarkedPart(context, range, r_value);
}

// ---------------------------------------------------------------------------------------
// Storing and counting.

bool QKChunk::putExecValue(QKExecutionContext &context, uint32_t preposition, QKExecValue &x_value) {
    // Anything but a plain variable destination is stored through its container. A chunk with a
    // source counts as one of those, even if that source names a variable.
    if (m_variable == nullptr || m_source != nullptr)
        return putContainer(context, preposition, x_value);
    if (!hasTextPart()) {
        // "put ... into" a whole plain variable, the common store, made here without the
        // engine's layer: the same fetch and store.
        if (preposition == kQKPutInto && m_variable->dimension_count == 0 &&
            (m_variable->flags & kQKVarrefFlagParameter) == 0) {
            QKVariable *variable = m_variable->fetchVariable(context);
            if (variable == nullptr) {
                // On the paths that end before the value is handed on, it is cleared here, so the
                // caller has nothing left to free.
                QKExecValueClear(x_value);
                context.status = kQKExecutionStatusError;
                return false;
            }
            variable->putExecValue(context, x_value);
            return !QKExecutionStatusIsFailure(context.status);
        }
        // "put ... into" one element (one bracketed key, no parameter's path): the same
        // store as the engine's layer makes it, without a container.
        if (preposition == kQKPutInto && m_variable->dimension_count == 1 &&
            (m_variable->flags & kQKVarrefFlagParameter) == 0) {
            m_variable->putExecValueAtKey(context, x_value);
            return !QKExecutionStatusIsFailure(context.status);
        }
        QKEngineExecPutExecValueIntoVariable(context, x_value, preposition, m_variable, nullptr);
        return !QKExecutionStatusIsFailure(context.status);
    }
    // The variable's text, marked with the missing lines and items forced in.
    QKVariableChunk chunk = {m_variable, {}};
    if (!QKChunkReadText(context, m_variable, kQKExecErrorChunkVariableText, !hasTextLevel(), chunk.range)) {
        QKExecValueClear(x_value);
        return false;
    }
    // Marks with force on, unlike a read, which marks with it off. A failure releases the text and
    // clears the value before the error is thrown.
    if (!markText(context, true, false, chunk.range)) {
        QKValueRelease(chunk.range.text);
        QKExecValueClear(x_value);
        context.legacyThrow(kQKExecErrorChunkMark);
        return false;
    }
    QKEngineExecPutExecValueIntoVariable(context, x_value, preposition, m_variable, &chunk);
    // The range must stay alive through the store, which gets it by pointer, so the text is
    // released only afterwards.
    QKValueRelease(chunk.range.text);
    return !QKExecutionStatusIsFailure(context.status);
}

// Objects of a type in the object the chunk names, else in the default stack; marked cards
// with the stack's filter on for the count.
bool QKChunk::countObjects(QKExecutionContext &context, int32_t type, int32_t qualifier, uint32_t &r_count) {
    QKObjectPart found;
    resolveObject(context, true, found);
    // Failing to resolve an object is not an error in itself, so the status is reset and the
    // default stack can take its place.
    context.status = kQKExecutionStatusNormal;
    if (found.object == nullptr) {
        // A stack that was named but not found must not be replaced silently by the default one,
        // or the count would be that of the wrong stack.
        if (m_stack != nullptr) {
            context.status = kQKExecutionStatusError;
            return false;
        }
        found = {QKdefaultstack, 0};
        // With no default stack either, the count stays at the 0 that count() has set, and this is
        // a success.
        if (found.object == nullptr)
            return true;
    }
    uint16_t count = 0;
    QKStack *stack = found.object->getStack();
    uint32_t object_type = found.object->getType();
    if (type == kQKChunkTypeMarkedCards && stack != nullptr) {
        // A background counts the marked cards that hold it.
        uint32_t old_background = stack->backgroundFilter;
        if (object_type == kQKObjectTypeGroup)
            stack->setBackgroundFilter(found.object);
        stack->setMarkedFilter();
        stack->countObjects(kQKChunkTypeCard, uint32_t(qualifier), nullptr, count);
        stack->clearMarkedFilter();
        stack->backgroundFilter = old_background;
    } else if (object_type == kQKObjectTypeStack) {
        static_cast<QKStack *>(found.object)->countObjects(uint32_t(type), uint32_t(qualifier), nullptr, count);
    } else if (object_type == kQKObjectTypeCard) {
        static_cast<QKCard *>(found.object)->countControls(uint32_t(type), uint32_t(qualifier), nullptr, count, true);
    } else if (object_type == kQKObjectTypeGroup) {
        // The group counts itself among the groups and controls.
        uint32_t counted = 0;
        static_cast<QKControl *>(found.object)->count(uint32_t(type), nullptr, counted);
        // For a group holding three buttons the controls come to 4 with the group itself, and 3 is
        // reported. The test for zero keeps the unsigned number from wrapping.
        if ((type == kQKChunkTypeControl || type == kQKChunkTypeGroup) && counted > 0)
            counted--;
        count = uint16_t(counted);
    }
    r_count = count;
    return true;
}

bool QKChunk::count(QKExecutionContext &context, int32_t type, int32_t qualifier, uint32_t &r_count) {
    r_count = 0;
    if (!QKChunkTypeIsText(type) && type != kQKChunkTypeElement)
        return countObjects(context, type, qualifier, r_count);
    // Elements are counted on the evaluated value: an array gives its number of keys, and any
    // other value leaves the count at 0 without an error.
    if (type == kQKChunkTypeElement) {
        QKExecValueHolder value;
        if (!context.evalExprAsExecValue(this, kQKExecErrorChunkContainer, value.value))
            return false;
        if (value.value.kind == kQKExecValueKindArray)
            r_count = QKArrayGetCount(value.value.arrayref);
        return true;
    }
    QKTextChunkRange whole;
    if (!QKChunkReadText(context, this, kQKExecErrorChunkContainer, type == kQKChunkTypeByte, whole))
        return false;
    // The range starts at 0, so for bytes its end is already the count; the other types have to be
    // searched for in the text.
    r_count = type == kQKChunkTypeByte ? whole.end : QKTextChunkCountAll(context, type, static_cast<QKStringRef>(whole.text));
    QKValueRelease(whole.text);
    return !QKExecutionStatusIsFailure(context.status);
}

// ---------------------------------------------------------------------------------------
// Lists of chunks ("delete line 1 of v and word 2 of w").

bool QKChunkPeekElse(QKScriptTokenizer &tokenizer) {
    // Looks in the statement table, unlike QKChunkPeekKeyword(), which looks in the factor table.
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    int32_t kind;
    const QKKeywordEntry *entry = nullptr;
    bool is_else = tokenizer.next(kind) == kQKParseToken && kind == kQKTokenKindWord &&
                   tokenizer.lookup(kQKKeywordTableStatements, entry) == kQKParseFound &&
                   entry->type == kQKTokenTypeElse;
    tokenizer.restore(saved);
    return is_else;
}

int QKChunk::parseList(QKScriptTokenizer &tokenizer, QKChunk *&r_first, bool destination) {
    r_first = nullptr;
    // Points to the place where the next chunk goes, first r_first and then the last chunk's next,
    // so the list keeps the order of the script. When parsing fails, the chunks read so far stay
    // linked from r_first for destroyList().
    QKChunk **link = &r_first;
    if (QKChunkPeekElse(tokenizer))
        return 1;
    for (bool after_and = false;; after_and = true) {
        int32_t kind;
        int result = tokenizer.next(kind);
        if (result == kQKParseError)
            return 0;
        if (result != kQKParseToken) {
            // An empty list is allowed, with r_first left null, but after "and" another chunk must
            // follow.
            if (!after_and)
                return 1;
            QKParseErrorAtToken(kQKParseErrorChunkList, tokenizer);
            return 0;
        }
        // The token was read only to detect the end of the line; the chunk's parser must see it
        // again.
        tokenizer.backup();
        QKChunk *chunk = new QKChunk(destination);
        if (chunk == nullptr || chunk->parse(tokenizer, false) == 0) {
            delete chunk;
            QKParseErrorAtToken(kQKParseErrorChunkList, tokenizer);
            return 0;
        }
        *link = chunk;
        link = &chunk->next;
        if (QKChunkPeekElse(tokenizer))
            return 1;
        const QKKeywordEntry *entry = QKChunkPeekKeyword(tokenizer);
        // "to" ends the list and stays unread, so the statement can go on with it.
        if (entry != nullptr && entry->type == kQKTokenTypeTo)
            return 1;
        QKScriptTokenizer saved;
        saved.copy(tokenizer);
        // This step also consumes the separator: after "and" the loop continues with the next
        // chunk. Only the end of the line or script is put back.
        result = tokenizer.next(kind);
        if (result == kQKParseEndOfLine || result == kQKParseEndOfScript) {
            tokenizer.restore(saved);
            return 1;
        }
        if (entry == nullptr || entry->type != kQKTokenTypeBinaryOperator || entry->which != kQKChunkListAnd) {
            QKParseErrorAtToken(kQKParseErrorChunkListSeparator, tokenizer);
            return 0;
        }
    }
}

// Deleting a chunk does not delete the one after it, so the list is walked here, with the link
// read before each delete.
void QKChunk::destroyList(QKChunk *first) {
    while (first != nullptr) {
        QKChunk *next = first->next;
        delete first;
        first = next;
    }
}

// Looks only at the levels: a chunk that is just a variable or a source expression has no parts,
// though it does have a value.
bool QKChunk::hasNoParts() const {
    return !hasObjectLevel() && !hasTextPart();
}
