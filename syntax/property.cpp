// The property node's parser. The first word decides the shape: a word that is no keyword
// (or a variable in parentheses) is a custom property; a modifier ("short", "long",
// "english", ...) starts a date or time function form or a short/long name, id or owner;
// every other property id either stands alone, takes an optional "of", takes an optional
// array key, or always names a property of an object (the fixed lists below).

#include "syntax/property.h"

#include "runtime/globals.h"
#include "script/expression_parser.h"
#include "script/keywords.h"
#include "script/property_ids.h"
#include "script/tokenizer.h"
#include "script/varref.h"
#include "syntax/chunk.h"

namespace {

struct QKPropertyIdRange {
    uint16_t first, last;
};

// Global only: nothing more is read after these.
const QKPropertyIdRange kQKGlobalOnlyIds[] = {
    {9, 16},    {18, 24},   {26, 26},   {28, 34},   {37, 40},   {43, 47},   {49, 56},   {58, 117},
    {119, 122}, {124, 145}, {148, 149}, {152, 161}, {163, 163}, {166, 168}, {170, 172}, {177, 214},
    {275, 275}, {279, 280}, {282, 283}, {285, 286}, {292, 293}, {309, 309}, {315, 315}, {365, 365},
    {582, 582}, {607, 607}, {610, 611}, {613, 614}, {616, 618}, {620, 624}, {626, 628}, {633, 638},
};

// Global unless "of" (or the parenthesised object) follows.
const QKPropertyIdRange kQKOptionalOfIds[] = {
    {17, 17},   {25, 25},   {27, 27},   {35, 35},   {41, 42},   {57, 57},   {147, 147}, {150, 151},
    {162, 162}, {165, 165}, {169, 169}, {173, 176}, {239, 239}, {276, 278}, {281, 281}, {284, 284},
    {287, 289}, {291, 291}, {294, 298}, {327, 328}, {366, 366}, {468, 468}, {519, 521}, {527, 527},
    {655, 655},
};

// Global, with an optional array key.
const QKPropertyIdRange kQKArrayKeyIds[] = {{118, 118}, {123, 123}, {608, 608}, {612, 612}};

template <size_t N> bool QKPropertyIdIn(const QKPropertyIdRange (&ranges)[N], uint32_t id) {
    for (const QKPropertyIdRange &range : ranges)
        if (id >= range.first && id <= range.last)
            return true;
    return false;
}

// From this id on an optional-"of" property goes on to its object whatever follows.
constexpr uint32_t kQKPropertyAlwaysObjectFrom = 645;
constexpr uint32_t kQKPluralMarked = 46;
constexpr uint32_t kQKPropertyWorkingForm = kQKPropertyWorking + kQKPropertyModifierEnglish;

// Results of a parse step beside 1 and 0: the parse goes on with the next step.
constexpr int kQKPropertyGoOn = 2;

// The next token as a factor keyword; null at the end of the line, for any other token or
// a word that is none (the token is read either way).
const QKKeywordEntry *QKPropertyReadKeyword(QKScriptTokenizer &tokenizer, bool &r_token) {
    int32_t kind;
    r_token = tokenizer.next(kind) == kQKParseToken;
    const QKKeywordEntry *entry = nullptr;
    if (!r_token || tokenizer.lookup(kQKKeywordTableFactors, entry) != kQKParseFound)
        return nullptr;
    return entry;
}

// As the read, with the token left unread and the current one kept.
const QKKeywordEntry *QKPropertyPeekKeyword(QKScriptTokenizer &tokenizer, bool &r_token, int32_t &r_kind) {
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    const QKKeywordEntry *entry = QKPropertyReadKeyword(tokenizer, r_token);
    r_kind = tokenizer.getTokenKind();
    tokenizer.restore(saved);
    return entry;
}

bool QKPropertyIsOf(const QKKeywordEntry *entry) {
    return entry != nullptr && entry->type == kQKTokenTypeOf;
}

// "the number of cards in stack x" counts in a chunk after "of", "on" or "in".
bool QKPropertyIsOfOrIn(const QKKeywordEntry *entry) {
    return entry != nullptr && (entry->type == kQKTokenTypeOf || entry->type == kQKTokenTypeIn);
}

bool QKPropertyIsWord(const QKKeywordEntry *entry, uint32_t id) {
    return entry != nullptr && entry->type == kQKTokenTypeProperty && entry->which == id;
}

// Reads the next token when it is the modifier word of that id.
bool QKPropertySkipModifier(QKScriptTokenizer &tokenizer, uint32_t id) {
    return tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeProperty, uint16_t(id)) == kQKParseFound;
}

bool QKPropertyIsModifier(uint32_t id) {
    return id >= kQKPropertyShort && id <= kQKPropertyWorking && id != kQKPropertyEffective;
}

bool QKPropertyIsSizeModifier(uint32_t id) {
    return id >= kQKPropertyShort && id <= kQKPropertyDetailed;
}

bool QKPropertyIsDateTimeFunction(int32_t code) {
    switch (code) {
    case kQKPropertyFunctionDate:
    case kQKPropertyFunctionDateFormat:
    case kQKPropertyFunctionFolders:
    case kQKPropertyFunctionFiles:
    case kQKPropertyFunctionMilliseconds:
    case kQKPropertyFunctionMonthNames:
    case kQKPropertyFunctionSeconds:
    case kQKPropertyFunctionTicks:
    case kQKPropertyFunctionTime:
    case kQKPropertyFunctionWeekDayNames:
        return true;
    default:
        return false;
    }
}

int QKPropertyFail(QKScriptTokenizer &tokenizer, uint16_t error) {
    QKParseErrorAtToken(error, tokenizer);
    return 0;
}

} // namespace

QKProperty::~QKProperty() {
    delete target;
    delete variable;
    delete index;
    if (custom_name != nullptr)
        QKValueRelease(custom_name);
}

int QKProperty::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    parent = tokenizer.getObject();
    bool token;
    const QKKeywordEntry *entry = QKPropertyReadKeyword(tokenizer, token);
    if (QKPropertyIsWord(entry, kQKPropertyEffective)) {
        effective = true;
        entry = QKPropertyReadKeyword(tokenizer, token);
    }
    if (!token)
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyNothingAfterThe);
    if (entry == nullptr || tokenizer.getTokenKind() == kQKTokenKindOpenParenthesis)
        return parseCustom(tokenizer, after_the);
    if (entry->type == kQKTokenTypePluralChunk && entry->which == kQKPluralMarked)
        which = kQKPropertyMark;
    else if (entry->type == kQKTokenTypeProperty)
        which = entry->which;
    else
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyNotProperty);

    if (which >= kQKPropertyEngine && which <= kQKPropertyHome) {
        // "the home folder": read-only globals written with the word after them.
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken)
            return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierEnd);
        if (!tokenizer.tokenIs("folder"))
            return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierWord);
        return 1;
    }
    if (QKPropertyIsModifier(which)) {
        int result = parseModifiers(tokenizer);
        if (result != kQKPropertyGoOn)
            return result;
    }
    return parseContinuation(tokenizer, after_the);
}

// A word that is no keyword names a custom property: a variable known to the parser (or one
// in parentheses, "the (v) of me") holds the name, any other word is the name, with an
// optional key in brackets. Only "the" ... "of" makes it one; otherwise the parse fails
// without a message and the caller reads the words another way.
int QKProperty::parseCustom(QKScriptTokenizer &tokenizer, bool after_the) {
    bool parenthesis = tokenizer.getTokenKind() == kQKTokenKindOpenParenthesis;
    int32_t kind;
    silent = true;
    if (parenthesis && tokenizer.next(kind) != kQKParseToken)
        return 0;
    if (tokenizer.getTokenKind() != kQKTokenKindWord)
        return 0;
    QKNameRef name = tokenizer.getTokenName();
    if (name == nullptr) {
        silent = false;
        return 0;
    }
    if (tokenizer.findVar(name, variable)) {
        which = kQKPropertyWhichCustomVariable;
        variable->recordPosition(tokenizer);
        QKVarref *reference = variable->getVarref();
        if (reference != nullptr && reference->parseDimensions(tokenizer) == 0) {
            silent = false;
            return 0;
        }
    } else if (parenthesis) {
        return 0;
    } else {
        which = kQKPropertyWhichCustom;
        custom_name = name;
        QKValueRetain(custom_name);
        silent = false;
        if (parseKey(tokenizer, kQKParseErrorPropertyKey, kQKParseErrorPropertyKey) == 0)
            return 0;
        silent = true;
    }
    if (parenthesis && (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindCloseParenthesis))
        return 0;
    bool token;
    if (!after_the || !QKPropertyIsOf(QKPropertyReadKeyword(tokenizer, token)))
        return 0;
    silent = false;
    return parseTarget(tokenizer, false);
}

// The modifier chain: one more modifier may follow the first ("the long system date"):
// "system" adds 2000, else "english" or "working" 1000, else "internet" makes the form 4.
int QKProperty::parseModifiers(QKScriptTokenizer &tokenizer) {
    if (which == kQKPropertySystem || QKPropertySkipModifier(tokenizer, kQKPropertySystem))
        which += kQKPropertyModifierSystem;
    else if (which == kQKPropertyEnglish || QKPropertySkipModifier(tokenizer, kQKPropertyEnglish))
        which += kQKPropertyModifierEnglish;
    else if (which == kQKPropertyWorking || QKPropertySkipModifier(tokenizer, kQKPropertyWorking))
        which += kQKPropertyModifierEnglish;
    else if (QKPropertySkipModifier(tokenizer, kQKPropertyInternet))
        which = kQKPropertyInternet;
    return parseModifiedWord(tokenizer);
}

// The word a modifier applies to: a date, time, file or screen function (the parse ends),
// or owner, name or id after short, abbreviated or long (the parse goes on).
int QKProperty::parseModifiedWord(QKScriptTokenizer &tokenizer) {
    bool token;
    const QKKeywordEntry *entry = QKPropertyReadKeyword(tokenizer, token);
    if (!token)
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierEnd);
    if (entry == nullptr)
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierWord);
    if (entry->type == kQKTokenTypeProperty) {
        if ((entry->which != kQKPropertyName && entry->which != kQKPropertyId) || !QKPropertyIsSizeModifier(which))
            return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierProperty);
        which += entry->which;
        return kQKPropertyGoOn;
    }
    if (entry->type != kQKTokenTypeFunction)
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierWord);
    if (entry->which == kQKChunkFunctionOwner && QKPropertyIsSizeModifier(which)) {
        which += kQKPropertyWhichOwner;
        return kQKPropertyGoOn;
    }
    if (entry->which == kQKPropertyFunctionScreenRect || entry->which == kQKPropertyFunctionScreenRects) {
        if (which != kQKPropertyWorkingForm)
            return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierFunction);
        if (entry->which == kQKPropertyFunctionScreenRects)
            which = kQKPropertyDetailed + kQKPropertyModifierEnglish;
        function = kQKPropertyFunctionScreenRect;
        return 1;
    }
    if (!QKPropertyIsDateTimeFunction(entry->which))
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierUnknown);
    if (which == kQKPropertyInternet && entry->which != kQKPropertyFunctionDate)
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyModifierFunction);
    function = entry->which;
    return 1;
}

// What may follow the property word, by id.
int QKProperty::parseContinuation(QKScriptTokenizer &tokenizer, bool after_the) {
    if (QKPropertyIdIn(kQKGlobalOnlyIds, which))
        return 1;
    int32_t kind;
    if (which == kQKPropertyTool && tokenizer.peekKind() == kQKTokenKindOpenParenthesis) {
        tokenizer.next(kind);
        if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindCloseParenthesis)
            return QKPropertyFail(tokenizer, kQKParseErrorPropertyToolParenthesis);
        return 1;
    }
    if (which == kQKPropertyTool || QKPropertyIdIn(kQKOptionalOfIds, which)) {
        bool token;
        const QKKeywordEntry *entry = QKPropertyPeekKeyword(tokenizer, token, kind);
        if (!token)
            return 1;
        // "the textFont(field 1)" is the parenthesised object form, as "of" would be.
        if (which < kQKPropertyAlwaysObjectFrom && !QKPropertyIsOf(entry) && kind != kQKTokenKindOpenParenthesis)
            return 1;
    }
    if (QKPropertyIdIn(kQKArrayKeyIds, which))
        return parseKey(tokenizer, kQKParseErrorPropertyArrayKey, kQKParseErrorPropertyArrayKeyClose);
    return parseObjectForm(tokenizer, after_the);
}

// An optional key in square brackets.
int QKProperty::parseKey(QKScriptTokenizer &tokenizer, uint16_t bad_key, uint16_t no_close) {
    if (tokenizer.peekKind() != kQKTokenKindOpenBracket)
        return 1;
    int32_t kind;
    tokenizer.next(kind);
    if (tokenizer.parseExpression(false, true, index) == 0)
        return QKPropertyFail(tokenizer, bad_key);
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindCloseBracket)
        return QKPropertyFail(tokenizer, no_close);
    return 1;
}

// The object form: [key], then "of" or "(" and the target. Without either, a word written
// without "the" is a variable after all (its brackets are then its own keys).
int QKProperty::parseObjectForm(QKScriptTokenizer &tokenizer, bool after_the) {
    QKNameRef word = tokenizer.getTokenName();
    if (word == nullptr)
        return 0;
    QKValueRetain(word);
    QKScriptTokenizer before_key;
    before_key.copy(tokenizer);
    int result = parseKey(tokenizer, kQKParseErrorPropertyKey, kQKParseErrorPropertyKey);
    if (result != 0) {
        bool token;
        const QKKeywordEntry *entry = QKPropertyReadKeyword(tokenizer, token);
        bool parenthesis = token && tokenizer.getTokenKind() == kQKTokenKindOpenParenthesis;
        if (parenthesis || QKPropertyIsOf(entry)) {
            result = parseTarget(tokenizer, parenthesis);
        } else if (!after_the) {
            if (index != nullptr) {
                tokenizer.restore(before_key);
                delete index;
                index = nullptr;
            } else if (token) {
                tokenizer.backup();
            }
            result = parseVariable(tokenizer, word);
        } else {
            if (token)
                tokenizer.backup();
            result = parseTarget(tokenizer, false);
        }
    }
    QKValueRelease(word);
    return result;
}

// The property word as a variable: a known one, or (without explicit variables) a new one.
int QKProperty::parseVariable(QKScriptTokenizer &tokenizer, QKNameRef name) {
    if (!tokenizer.findVar(name, variable) &&
        (QKexplicitvariables || !tokenizer.findOrNewImplicitVar(name, variable)))
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyVariable);
    variable->recordPosition(tokenizer);
    QKVarref *reference = variable->getVarref();
    return reference == nullptr || reference->parseDimensions(tokenizer) != 0 ? 1 : 0;
}

// The target after "of" or "(": a count form for "the number of", else a chunk.
int QKProperty::parseTarget(QKScriptTokenizer &tokenizer, bool parenthesis) {
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKPropertyFail(tokenizer, kQKParseErrorPropertyNothingAfterOf);
    tokenizer.backup();
    bool counted = false;
    if (which == kQKPropertyNum && parseCount(tokenizer, counted) == 0)
        return 0;
    if (!counted) {
        target = new QKChunk(false);
        if (target == nullptr || target->parse(tokenizer, false) == 0)
            return QKPropertyFail(tokenizer, kQKParseErrorPropertyTarget);
    }
    if (parenthesis && tokenizer.peekKind() == kQKTokenKindCloseParenthesis)
        tokenizer.next(kind);
    return 1;
}

// "the number of [card|bg] <plural> [of <chunk>]"; r_counted false (nothing read) when the
// words are no counting form.
int QKProperty::parseCount(QKScriptTokenizer &tokenizer, bool &r_counted) {
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    bool token;
    const QKKeywordEntry *entry = QKPropertyReadKeyword(tokenizer, token);
    if (entry != nullptr && entry->type == kQKTokenTypeChunk &&
        (entry->which == kQKChunkTypeCard || entry->which == kQKChunkTypeBackground)) {
        int32_t qualifier = int32_t(entry->which);
        entry = QKPropertyReadKeyword(tokenizer, token);
        if (entry == nullptr || entry->type != kQKTokenTypePluralChunk || int32_t(entry->which) < kQKChunkTypeControl) {
            tokenizer.restore(saved);
            return 1;
        }
        count_qualifier = qualifier;
    } else if (entry != nullptr && entry->type == kQKTokenTypePluralChunk && entry->which == kQKPluralMarked) {
        entry = QKPropertyReadKeyword(tokenizer, token); // "marked cards"
        if (entry == nullptr || entry->type != kQKTokenTypePluralChunk || entry->which != kQKChunkTypeCard) {
            tokenizer.restore(saved);
            return 1;
        }
        count_type = kQKChunkTypeMarkedCards;
    } else if (entry == nullptr || entry->type != kQKTokenTypePluralChunk) {
        tokenizer.restore(saved);
        return 1;
    }
    if (count_type == 0)
        count_type = int32_t(entry->which);
    r_counted = true;
    entry = QKPropertyReadKeyword(tokenizer, token);
    if (!QKPropertyIsOfOrIn(entry)) {
        if (count_type > kQKChunkTypeField) {
            QKParseErrorAtToken(token ? kQKParseErrorPropertyCountOf : kQKParseErrorPropertyCountEnd, tokenizer);
            return 0;
        }
        if (token)
            tokenizer.backup();
        target = new QKChunk(false); // the current card or stack
        return target != nullptr ? 1 : 0;
    }
    entry = QKPropertyReadKeyword(tokenizer, token);
    if (!token) {
        QKParseErrorAtToken(kQKParseErrorPropertyTarget, tokenizer);
        return 0;
    }
    if (entry == nullptr || entry->type != kQKTokenTypeThe) {
        tokenizer.backup();
    } else {
        // "the colorNames": before a function the word is the function's own form, which the
        // chunk reads as its source; skipped, the bare name would count as a literal word.
        bool next_token;
        int32_t next_kind;
        const QKKeywordEntry *next = QKPropertyPeekKeyword(tokenizer, next_token, next_kind);
        if (next != nullptr && next->type == kQKTokenTypeFunction)
            tokenizer.backup();
    }
    target = new QKChunk(false);
    if (target == nullptr || target->parse(tokenizer, false) == 0) {
        QKParseErrorAtToken(kQKParseErrorPropertyTarget, tokenizer);
        return 0;
    }
    return 1;
}
