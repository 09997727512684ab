// The chunk node: an object or a piece of text named in a script ("word 2 of line 3 of v",
// "item -1 of the label of me", "button 1 of card 2"). Each level is a record of how it
// is chosen; text levels narrow a marked text from the coarsest (line) to the finest
// (byte), object levels name the container from the innermost out.
#pragma once

#include "script/syntax_node.h"
#include "script/text_chunks.h"
#include "script/vocabulary.h"

#include <cstdint>

class QKObject;
class QKVarref;
struct QKObjectPart;

// Type codes of chunk nouns below the text levels of text_chunks.h.
enum : int32_t {
    kQKChunkTypeUrl = 30,
    kQKChunkTypeUrlHeader = 31,
    kQKChunkTypeAlias = 32,
    kQKChunkTypeDocument = 33,
    kQKChunkTypeStack = 41,
    kQKChunkTypeAudioClip = 42,
    kQKChunkTypeVideoClip = 43,
    kQKChunkTypeBackground = 44,
    kQKChunkTypeCard = 45,
    kQKChunkTypeMarkedCards = 46,
    kQKChunkTypeGroup = 47,
    kQKChunkTypeControl = 48,
    kQKChunkTypeMenu = 50,
    kQKChunkTypeField = 58,
    kQKChunkTypeElement = 70,
};

// How a level is chosen: the ordinals 8-25 keep their codes.
enum : int32_t {
    kQKChunkModeThis = 10,
    kQKChunkModeById = 27,
    kQKChunkModeByExpression = 28,
    kQKChunkModeRange = 29,
};

// What a chunk starts from.
enum : int32_t {
    kQKChunkKindObject = 0,
    kQKChunkKindDestination = 1,
    kQKChunkKindVariable = 2,
    kQKChunkKindSource = 3,
    kQKChunkKindMe = 4,
    kQKChunkKindMenuObject = 5,
    kQKChunkKindTarget = 6,
    kQKChunkKindTemplateFirst = 7, // templatebutton ... 18 templatestack
    kQKChunkKindTemplateLast = 18,
    kQKChunkKindSelectedObject = 20,
    kQKChunkKindTopStack = 22,
    kQKChunkKindClickStack = 23,
    kQKChunkKindMouseStack = 24,
    kQKChunkKindFunction = 25, // a function whose value names an object or a chunk
    kQKChunkKindOwner = 26,
    kQKChunkKindThisMe = 27,
};

// Function words that name objects: me, the owner of an inner chunk (kQKChunkFunctionOwner,
// script/vocabulary.h), and the ones that kinds 5-25 start from.
constexpr int32_t kQKChunkFunctionMe = 124;
constexpr int32_t kQKChunkFunctionTemplateButton = 221; // to 232 templatestack: kinds 7-18
enum : int32_t {
    kQKChunkFunctionClickCharChunk = 27,
    kQKChunkFunctionClickChunk = 28,
    kQKChunkFunctionClickField = 29,
    kQKChunkFunctionClickLine = 31,
    kQKChunkFunctionClickStack = 33,
    kQKChunkFunctionClickText = 34,
    kQKChunkFunctionDragDestination = 57,
    kQKChunkFunctionDragSource = 58,
    kQKChunkFunctionFocusedObject = 73,
    kQKChunkFunctionFoundChunk = 79,
    kQKChunkFunctionFoundField = 80,
    kQKChunkFunctionFoundLine = 81,
    kQKChunkFunctionFoundText = 83,
    kQKChunkFunctionMenuObject = 126,
    kQKChunkFunctionMouseCharChunk = 134,
    kQKChunkFunctionMouseChunk = 135,
    kQKChunkFunctionMouseControl = 138,
    kQKChunkFunctionMouseLine = 140,
    kQKChunkFunctionMouseStack = 142,
    kQKChunkFunctionMouseText = 143,
    kQKChunkFunctionSelectedChunk = 193,
    kQKChunkFunctionSelectedField = 194,
    kQKChunkFunctionSelectedImage = 195,
    kQKChunkFunctionSelectedLine = 196,
    kQKChunkFunctionSelectedText = 198,
    kQKChunkFunctionSelectedObject = 199,
    kQKChunkFunctionTarget = 219,
    kQKChunkFunctionTopStack = 240,
};
// The kind a function word gives a chunk (0 for the other functions).
int32_t QKChunkKindOfFunction(int32_t function);
// Of the kind 25 functions: those that name an object, not a piece of text.
bool QKChunkFunctionNamesObject(int32_t function);

// "and" between the chunks of a list (a binary operator), "second" as an ordinal.
constexpr int32_t kQKChunkListAnd = 25;
constexpr int32_t kQKChunkOrdinalSecond = 12;

// Parse errors.
enum : uint16_t {
    kQKParseErrorChunkOrdinal = 34,
    kQKParseErrorChunkSourceAfterKind = 35,
    kQKParseErrorChunkSource = 36,
    kQKParseErrorChunkOrder = 37,
    kQKParseErrorChunkPreposition = 38,
    kQKParseErrorChunkSecondTo = 39,
    kQKParseErrorChunkKeyword = 41,
    kQKParseErrorChunkRangeEnd = 42,
    kQKParseErrorChunkExpression = 43,
    kQKParseErrorChunkDestination = 44,
    kQKParseErrorChunkOwner = 290,
    kQKParseErrorChunkOwnerOf = 297,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorChunkContainer = 66,
    kQKExecErrorChunkRangeEnd = 70,
    kQKExecErrorChunkRangeStart = 71,
    kQKExecErrorChunkNoObject = 77,
    kQKExecErrorChunkDestination = 79,
    kQKExecErrorChunkSource = 81,
    kQKExecErrorChunkMark = 83,
    kQKExecErrorChunkNoSuchObject = 92,
    kQKExecErrorChunkVariableText = 96,
};

struct QKKeywordEntry;
// The next token as a factor keyword, left unread; null for any other token and at the end.
const QKKeywordEntry *QKChunkPeekKeyword(QKScriptTokenizer &tokenizer);
// Whether the next token is the statement word "else" (left unread).
bool QKChunkPeekElse(QKScriptTokenizer &tokenizer);

constexpr uint32_t kQKChunkTextLevelCount = kQKChunkTypeByte - kQKChunkTypeLine + 1;

struct QKChunkSpec {
    int32_t mode = 0;
    int32_t type = 0;
    int32_t qualifier = 0; // 44 or 45 for "bg field 1", "card button 2"
    QKExpression *start = nullptr;
    QKExpression *end = nullptr;
    QKChunkSpec *next = nullptr; // the next stack, group or control of the chain

    ~QKChunkSpec();
    static void *operator new(size_t size) noexcept { return QKNodeAllocate(size, kQKNodeKindOwned); }
    static void operator delete(void *block) noexcept { QKNodeFree(block); }
};

class QKChunk : public QKExpression {
public:
    explicit QKChunk(bool destination);
    ~QKChunk() override;

    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    // The destination variable, or the source's own variable.
    QKVarref *getVarref() override;

    // Narrows a marked text by every text level, coarsest first; false when a level could
    // not be marked (the status then error).
    bool markText(QKExecutionContext &context, bool force, bool whole, QKTextChunkRange &x_range);
    // The range of a field's text the chunk names (chunk_objects.cpp): a function form that
    // names text (the selection, the found text ...) starts from that function's range in
    // the field, any other chunk from the whole text; then the text levels narrow it. False
    // when the text could not be read or a level not marked.
    bool markFieldText(QKExecutionContext &context, const QKObjectPart &field, bool whole, QKTextChunkRange &r_range);
    // Stores into, before or after the chunk (the put forms 7, 4, 1); consumes the record.
    // A failed put changes nothing.
    bool putExecValue(QKExecutionContext &context, uint32_t preposition, QKExecValue &x_value);
    // The number of chunks of a type in the chunk's value.
    bool count(QKExecutionContext &context, int32_t type, int32_t qualifier, uint32_t &r_count);

    // Object resolution and property access (chunk_objects.cpp). The object and part the
    // chunk names (the card a control is on; 0 for none); false, with no object, when
    // there is none: with an error added unless the chunk names no object at all (no
    // object levels, or a source left unevaluated).
    bool resolveObject(QKExecutionContext &context, bool eval_sources, QKObjectPart &r_found);
    // The same, false with the context at error when none.
    bool getObject(QKExecutionContext &context, bool eval_sources, QKObject *&r_object, uint32_t &r_part);
    // The whole object a custom property belongs to (90 for a text chunk).
    bool getObjectForCustomProperty(QKExecutionContext &context, QKObject *&r_object, uint32_t &r_part);
    // A built-in property of the object or text range the chunk names; key is the array
    // key (the empty name for none). Errors 65, 348 and 361 are the node's.
    bool getProperty(QKExecutionContext &context, uint32_t which, QKNameRef key, bool effective,
                     QKExecValue &r_value);
    bool setProperty(QKExecutionContext &context, uint32_t which, QKNameRef key, bool effective,
                     QKExecValue &x_value);

    // Any text level, or a function form whose value is a piece of text.
    bool hasTextPart() const {
        return m_text_set != 0 || (m_kind == kQKChunkKindFunction && !QKChunkFunctionNamesObject(m_function));
    }
    bool isKeyOnly() const { return m_variable != nullptr && m_source == nullptr && !hasTextPart(); }
    bool hasVariableText() const { return m_variable != nullptr && hasTextPart(); }
    bool hasTextLevel() const;
    bool isLineChunk() const;
    bool hasObjectLevel() const;
    int32_t smallestTextLevel() const;
    // Moves the text levels of the other chunk into this one, replacing those it has.
    void takeTextLevels(QKChunk &other);

    // A list of chunks joined by "and", ended by "else", "to" or the line end (left unread);
    // every new chunk is a destination when destination is set. 1 or 0 (the list so far is
    // the caller's to destroy).
    static int parseList(QKScriptTokenizer &tokenizer, QKChunk *&r_first, bool destination);
    static void destroyList(QKChunk *first);
    // No level of any kind is set.
    bool hasNoParts() const;

    // The expression parser has read "the" and then a chunk noun or ordinal; it hands the
    // tokenizer over with that word given back.
    static QKChunk *parseFactor(QKScriptTokenizer &tokenizer, bool after_the);
    // The object a text names as a chunk, every error suppressed and the status kept.
    bool resolveReferenceText(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found);

private:
    int parseSource(QKScriptTokenizer &tokenizer);
    int parseDestinationWord(QKScriptTokenizer &tokenizer);
    int parseOwner(QKScriptTokenizer &tokenizer);
    int parseObjectFunction(QKScriptTokenizer &tokenizer, int32_t function, int32_t kind);
    bool countObjects(QKExecutionContext &context, int32_t type, int32_t qualifier, uint32_t &r_count);
    int parseNoun(QKScriptTokenizer &tokenizer, int32_t type, int32_t &x_ordinal, int32_t &x_last_type);
    bool storeSpec(QKChunkSpec *spec);
    void noteTextLevels();
    bool resolveText(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found);
    void takeSourceTextLevels(QKChunk &inner);
    void restoreOwnTextLevels();
    bool resolveSource(QKExecutionContext &context, QKObjectPart &r_current);
    bool resolveStart(QKExecutionContext &context, bool eval_sources, QKObjectPart &r_current);
    bool resolveStacks(QKExecutionContext &context, QKObjectPart &x_current);
    bool resolveClip(QKExecutionContext &context, QKObjectPart &x_current);
    bool resolveBackground(QKExecutionContext &context, QKObjectPart &x_current);
    bool resolveCard(QKExecutionContext &context, QKObjectPart &x_current);
    bool resolveGroups(QKExecutionContext &context, QKObjectPart &x_current);
    bool resolveControls(QKExecutionContext &context, QKObjectPart &x_current);
    bool accessProperty(QKExecutionContext &context, bool set, uint32_t which, QKNameRef key, bool effective,
                        QKExecValue &x_value);
    QKExpression *startExpression(uint16_t &r_error);
    void copyMarkedPart(QKExecutionContext &context, QKTextChunkRange &x_range, QKExecValue &r_value);
    // Objects, owners and urls (chunk_containers.cpp).
    bool hasUrlOnly() const;
    bool startValue(QKExecutionContext &context, QKValueRef &r_value);
    void evalContainerText(QKExecutionContext &context, QKExecValue &r_value);
    bool putContainer(QKExecutionContext &context, uint32_t preposition, QKExecValue &x_value);
    bool putIntoUrl(QKExecutionContext &context, uint32_t preposition, QKExecValue &x_value);
    bool markLevel(QKExecutionContext &context, const QKChunkSpec &spec, bool force, bool whole, bool further,
                   QKTextChunkRange &x_range);

    QKChunkSpec *m_url = nullptr;
    QKChunkSpec *m_stack = nullptr;
    QKChunkSpec *m_background = nullptr;
    QKChunkSpec *m_card = nullptr;
    QKChunkSpec *m_group = nullptr;
    QKChunkSpec *m_control = nullptr;
    QKChunkSpec *m_text[kQKChunkTextLevelCount] = {}; // by type, line (59) first
    // Levels that the text of a source named (bit per level) and the node's own levels they
    // stand in for; put back before the source is evaluated again.
    QKChunkSpec *m_own_text[kQKChunkTextLevelCount] = {};
    uint16_t m_taken_text = 0;
    // A bit per level of m_text that is set, kept by every change of m_text (noteTextLevels):
    // the put of every statement asks whether its destination has a text level.
    uint16_t m_text_set = 0;
    QKExpression *m_source = nullptr;
    QKVarref *m_variable = nullptr;
    QKObject *m_me = nullptr;
    int32_t m_kind = kQKChunkKindObject;
    int32_t m_function = 0;
    uint8_t m_flags = 0;

public:
    QKChunk *next = nullptr; // in the chunk lists some commands hold
};
