// The property node. Which ids stand alone, which take an optional "of" and which always
// name a property of an object are fixed lists of the vocabulary (below); the counting
// form "the number of <plural> of <chunk>" hands the count to the chunk.

#include "syntax/property.h"

#include "exec/engine_execution.h"
#include "kernel/globals.h"
#include "script/execution_context.h"
#include "script/expression_parser.h"
#include "script/global_properties.h"
#include "script/property_fetch.h"
#include "script/keywords.h"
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

// Global unless "of" follows.
const QKPropertyIdRange kQKOptionalOfIds[] = {
    {17, 17},   {25, 25},   {27, 27},   {35, 35},   {41, 42},   {57, 57},   {147, 147}, {150, 151},
    {162, 162}, {165, 165}, {169, 169}, {173, 176}, {239, 239}, {276, 278}, {281, 281}, {284, 284},
    {287, 289}, {291, 291}, {294, 298}, {327, 328}, {366, 366}, {468, 468}, {519, 521}, {527, 527},
    {655, 655},
};

template <size_t N> bool QKPropertyIdIn(const QKPropertyIdRange (&ranges)[N], uint32_t id) {
    for (const QKPropertyIdRange &range : ranges)
        if (id >= range.first && id <= range.last)
            return true;
    return false;
}

constexpr uint32_t kQKPropertyWordEffective = 5;
constexpr uint32_t kQKPropertyWordNumber = 224;
constexpr uint32_t kQKPropertyWordMark = 400;
constexpr uint32_t kQKPropertyTextStyle = 655;
constexpr uint32_t kQKPluralMarked = 46;

// The next token as a factor keyword; null at the end of the line, for any other token or
// a word that is none (the token is read either way).
const QKKeywordEntry *QKPropertyReadKeyword(QKScriptTokenizer &tokenizer, bool &r_token) {
    int32_t kind;
    r_token = tokenizer.next(kind) == kQKParseToken;
    const QKKeywordEntry *entry = nullptr;
    if (!r_token || kind != kQKTokenKindWord || tokenizer.lookup(kQKKeywordTableFactors, entry) != kQKParseFound)
        return nullptr;
    return entry;
}

bool QKPropertyIsOf(const QKKeywordEntry *entry) {
    return entry != nullptr && (entry->type == kQKTokenTypeOf || entry->type == kQKTokenTypeIn);
}

} // namespace

QKProperty::~QKProperty() {
    delete target;
    delete variable;
    delete index;
}

int QKProperty::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    parent = tokenizer.getObject();
    bool token;
    const QKKeywordEntry *entry = QKPropertyReadKeyword(tokenizer, token);
    if (entry != nullptr && entry->type == kQKTokenTypeProperty && entry->which == kQKPropertyWordEffective) {
        effective = true;
        entry = QKPropertyReadKeyword(tokenizer, token);
    }
    if (!token) {
        QKParseErrorAtToken(kQKParseErrorPropertyNothingAfterThe, tokenizer);
        return 0;
    }
    if (entry == nullptr) {
        // Minimal form: custom properties ("the cFoo of me", "the (v) of me") come with the
        // object properties; the caller reads the words another way.
        silent = true;
        return 0;
    }
    if (entry->type == kQKTokenTypePluralChunk && entry->which == kQKPluralMarked) {
        which = kQKPropertyWordMark;
    } else if (entry->type == kQKTokenTypeProperty) {
        which = entry->which;
    } else {
        QKParseErrorAtToken(kQKParseErrorPropertyNotProperty, tokenizer);
        return 0;
    }
    if (which <= 8) {
        // Minimal form: the modifiers and the date and time function forms ("the long
        // date") are not built; the caller reads the words another way.
        silent = true;
        return 0;
    }
    if (QKPropertyIdIn(kQKGlobalOnlyIds, which))
        return 1;
    if (QKPropertyIdIn(kQKOptionalOfIds, which)) {
        QKScriptTokenizer saved;
        saved.copy(tokenizer);
        entry = QKPropertyReadKeyword(tokenizer, token);
        tokenizer.restore(saved);
        if (!token || (which < kQKPropertyTextStyle && (entry == nullptr || entry->type != kQKTokenTypeOf)))
            return 1;
    }
    return parseObjectForm(tokenizer, after_the);
}

// "of" (or a parenthesis) and the target; the word alone is a variable after all.
int QKProperty::parseObjectForm(QKScriptTokenizer &tokenizer, bool after_the) {
    QKNameRef name = tokenizer.getTokenName();
    if (name == nullptr)
        return 0;
    QKValueRetain(name);
    bool token;
    const QKKeywordEntry *entry = QKPropertyReadKeyword(tokenizer, token);
    bool parenthesis = token && tokenizer.getTokenKind() == kQKTokenKindOpenParenthesis;
    if (!parenthesis && (entry == nullptr || entry->type != kQKTokenTypeOf)) {
        if (token)
            tokenizer.backup();
        // Under explicit variables only a declared one.
        bool found = !after_the && (tokenizer.findVar(name, variable) ||
                                    (!QKexplicitvariables && tokenizer.findOrNewImplicitVar(name, variable)));
        QKValueRelease(name);
        if (found) {
            variable->recordPosition(tokenizer);
            return 1;
        }
        QKParseErrorAtToken(kQKParseErrorPropertyVariable, tokenizer);
        return 0;
    }
    QKValueRelease(name);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken) {
        QKParseErrorAtToken(kQKParseErrorPropertyNothingAfterOf, tokenizer);
        return 0;
    }
    tokenizer.backup();
    if (which == kQKPropertyWordNumber) {
        bool counted = false;
        if (parseCount(tokenizer, counted) == 0)
            return 0;
        if (counted)
            return 1;
    }
    target = new QKChunk(false);
    if (target == nullptr || target->parse(tokenizer, false) == 0) {
        QKParseErrorAtToken(kQKParseErrorPropertyTarget, tokenizer);
        return 0;
    }
    if (parenthesis) {
        if (tokenizer.next(kind) == kQKParseToken && kind != kQKTokenKindCloseParenthesis)
            tokenizer.backup();
    }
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
    if (!QKPropertyIsOf(entry)) {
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
    if (entry == nullptr || entry->type != kQKTokenTypeThe)
        tokenizer.backup();
    target = new QKChunk(false);
    if (target == nullptr || target->parse(tokenizer, false) == 0) {
        QKParseErrorAtToken(kQKParseErrorPropertyTarget, tokenizer);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Evaluation and store.

// The global record of the id: the table, then the mode's records (effective exactly).
static const QKPropertyInfo *QKPropertyFindGlobal(uint32_t which, bool effective) {
    const QKPropertyInfo *info = QKProperty::findInfo(which, effective, false);
    for (uint32_t i = 0; info == nullptr && i < kQKModePropertyCount; i++)
        if (kQKModePropertyRecords[i].property == which && kQKModePropertyRecords[i].effective == effective)
            info = &kQKModePropertyRecords[i];
    return info;
}

// An error of this node at its own position; the command's errors after it stand at the
// statement's.
static void QKPropertyThrowAt(QKExecutionContext &context, const QKProperty &node, uint16_t error) {
    uint16_t line = context.line, column = context.column;
    context.line = node.line;
    context.column = node.column;
    context.legacyThrow(error);
    context.line = line;
    context.column = column;
}

void QKProperty::eval(QKExecutionContext &context, QKExecValue &r_value) {
    context.line = line;
    context.column = column;
    if (variable != nullptr) {
        variable->eval(context, r_value);
        return;
    }
    if (count_type != 0) {
        uint32_t count = 0;
        if (target->count(context, count_type, count_qualifier, count)) {
            r_value.uint_value = count;
            r_value.kind = kQKExecValueKindUnsignedInteger;
        }
        return;
    }
    if (target != nullptr) {
        if (!target->getProperty(context, which, kQKEmptyName, effective, r_value))
            QKPropertyThrowAt(context, *this, kQKExecErrorPropertyGet);
        return;
    }
    const QKPropertyInfo *info = QKPropertyFindGlobal(which, effective);
    if (info == nullptr || info->getter == nullptr) {
        context.legacyThrow(kQKExecErrorPropertyGet);
        return;
    }
    if (!QKExecFetchProperty(context, *info, nullptr, r_value))
        context.status = kQKExecutionStatusError;
}

void QKProperty::set(QKExecutionContext &context, QKExecValue &x_value) {
    if (variable != nullptr) {
        QKEngineExecPutExecValueIntoVariable(context, x_value, kQKPutInto, variable->getVarref(), nullptr);
        return;
    }
    if (target == nullptr && count_type == 0) {
        // A failed store reports its own error; only a missing record adds one here.
        const QKPropertyInfo *info = QKPropertyFindGlobal(which, effective);
        if (info == nullptr || info->setter == nullptr)
            QKPropertyThrowAt(context, *this, kQKExecErrorPropertyNoGlobalToSet);
        else if (!QKExecStoreProperty(context, *info, nullptr, x_value))
            context.status = kQKExecutionStatusError;
    } else if (count_type == 0) {
        if (!target->setProperty(context, which, kQKEmptyName, effective, x_value))
            QKPropertyThrowAt(context, *this, kQKExecErrorPropertySet);
    } else {
        QKPropertyThrowAt(context, *this, kQKExecErrorPropertySet);
    }
    QKExecValueClear(x_value);
}
