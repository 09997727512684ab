// The object commands (see object_commands.h).
#include "syntax/object_commands.h"

#include "controls/button.h"

#include "exec/engine_execution.h"
#include "exec/files.h"
#include "exec/interface_navigation.h"
#include "exec/interface_object_commands.h"
#include "exec/interface_objects.h"
#include "exec/pasteboard.h"
#include "exec/urls.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/keywords.h"
#include "script/property_ids.h"
#include "script/tokenizer.h"
#include "script/varref.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "syntax/chunk.h"
#include "syntax/file_commands.h"

#include <new>

// Turns a statement code into a new, still empty statement object that the caller owns; parse then
// fills it from the script and exec runs it from the parsed fields. Several codes share one class
// and differ in constructor arguments: enable and disable are both QKEnable on the disabled
// property, with false and true, and the two hilite codes do the same with the highlight property.
// A code that is no object command gives null, so a caller has to test the result.
QKStatement *QKNewObjectCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeCreate: return new QKCreate;
    case kQKStatementCodeDelete: return new QKDelete;
    case kQKStatementCodeClone: return new QKClone;
    case kQKStatementCodeCopy: return new QKCopy;
    case kQKStatementCodeCut: return new QKCut;
    case kQKStatementCodePaste: return new QKPaste;
    case kQKStatementCodeGroup: return new QKGroupCommand;
    case kQKStatementCodeUngroup: return new QKUngroup;
    case kQKStatementCodePlace: return new QKPlace;
    case kQKStatementCodeRemove: return new QKRemove;
    case kQKStatementCodeRelayer: return new QKRelayer;
    case kQKStatementCodeEnable: return new QKEnable(kQKPropertyDisabled, false);
    case kQKStatementCodeDisable: return new QKEnable(kQKPropertyDisabled, true);
    case kQKStatementCodeHilite: return new QKEnable(kQKPropertyHighlight, true);
    case kQKStatementCodeUnhilite: return new QKEnable(kQKPropertyHighlight, false);
    case kQKStatementCodeDefine: return new QKDefine(true);
    case kQKStatementCodeUndefine: return new QKDefine(false);
    case kQKStatementCodeUndo: return new QKUndo;
    case kQKStatementCodeRedo: return new QKRedo;
    case kQKStatementCodeRevert: return new QKRevert;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Shared steps.

namespace {

bool SkipText(QKScriptTokenizer &tokenizer, std::initializer_list<const char *> words) {
    return QKCommandSkipText(tokenizer, words);
}

bool SkipInvisible(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeProperty, 270);
}

bool SkipOfOrOn(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf);
}

// One chunk; null when it does not parse (its errors are the chunk's).
QKChunk *ParseChunk(QKScriptTokenizer &tokenizer, bool destination) {
    QKChunk *chunk = new QKChunk(destination);
    // Success is exactly 1 here. Any other result falls through to the delete, so a half-parsed
    // chunk does not outlive the call.
    if (chunk != nullptr && chunk->parse(tokenizer, false) == 1)
        return chunk;
    delete chunk;
    return nullptr;
}

// A chunk that must be there: 1, or 0 with the error pushed.
int ParseChunkOr(QKScriptTokenizer &tokenizer, uint16_t error, QKChunk *&r_chunk) {
    // The result is stored even when it is null. Callers pass a member of the statement, which
    // then owns the chunk and deletes it in its destructor, and after a failure that member holds
    // null rather than an old pointer.
    r_chunk = ParseChunk(tokenizer, false);
    return r_chunk != nullptr ? 1 : QKCommandFail(tokenizer, error);
}

// A chunk or a list of them tried without reporting: null, and the position unchanged,
// when it does not parse.
QKChunk *TryChunk(QKScriptTokenizer &tokenizer) {
    // The attempt must be opened before the first token is read, because finish(false) goes back
    // to the position it recorded. On failure ParseChunk has already deleted its chunk, so there
    // is nothing to free here.
    QKParseAttempt attempt(tokenizer);
    QKChunk *chunk = ParseChunk(tokenizer, false);
    attempt.finish(chunk != nullptr);
    return chunk;
}
QKChunk *TryChunkList(QKScriptTokenizer &tokenizer, bool destination) {
    QKParseAttempt attempt(tokenizer);
    QKChunk *first = nullptr;
    // finish is given the outcome and hands it back, so one call both settles the attempt and
    // picks the branch.
    if (attempt.finish(QKChunk::parseList(tokenizer, first, destination) == 1))
        return first;
    // A list can fail after some of its chunks were parsed, and first may then hold those, so they
    // are destroyed before null is returned.
    QKChunk::destroyList(first);
    return nullptr;
}

// The object a chunk names; the chunk's own errors, then the given one when there is none.
bool Resolve(QKExecutionContext &context, QKChunk *chunk, uint16_t error, QKObjectPart &r_found) {
    // Cleared first, so callers may pass an uninitialized QKObjectPart.
    r_found = {nullptr, 0};
    // Two cases count as failure: the lookup itself fails, or it succeeds and yields no object.
    // Callers can therefore use r_found.object without a null test once this returns true.
    if (chunk->getObject(context, true, r_found.object, r_found.part) && r_found.object != nullptr)
        return true;
    // The lookup writes straight into r_found and may have filled part of it before failing, so it
    // is cleared again and no caller sees a part number without its object.
    r_found = {nullptr, 0};
    context.legacyThrow(error);
    return false;
}

// The same without an error of the command's: the chunk reports a missing object.
bool ResolveQuiet(QKExecutionContext &context, QKChunk *chunk, QKObjectPart &r_found) {
    r_found = {nullptr, 0};
    if (chunk->getObject(context, true, r_found.object, r_found.part) && r_found.object != nullptr)
        return true;
    r_found = {nullptr, 0};
    // A lookup that succeeds with no object leaves no failure behind, and the caller just returns.
    // Setting the status here makes sure the command still ends as failed; a failure already
    // recorded is kept as it is.
    if (!QKExecutionStatusIsFailure(context.status))
        context.status = kQKExecutionStatusError;
    return false;
}

// An array of plain records grown one entry at a time; a failed growth records error 1.
template <typename T> class GrowingArray {
public:
    // Frees the storage alone. Values that the records point to, such as the texts in
    // QKVariableChunk, are not released here and stay the business of the function that filled the
    // array.
    ~GrowingArray() { QKMemoryDeleteArray(m_items); }
    bool append(QKExecutionContext &context, const T &item) {
        // Count and capacity both start at 0, so the first append already allocates. The capacity
        // asked for runs 4, 8, 16 and so on, and an append that grows the array can move it, so
        // pointers taken from items() earlier must not be used afterwards.
        if (m_count == m_capacity) {
            // The resize works on a copy of the capacity, and m_capacity changes only after it
            // succeeds. A failed growth thus leaves count and capacity as they were.
            uint32_t capacity = m_capacity;
            // The doubling is done in size_t because in 32 bits a capacity of 2147483648 would
            // double to 0.
            if (!QKMemoryResizeArray(m_capacity == 0 ? 4 : size_t(m_capacity) * 2, sizeof(T), m_items, capacity)) {
                context.legacyThrow(kQKExecErrorOutOfMemory);
                return false;
            }
            m_capacity = capacity;
        }
        m_items[m_count++] = item;
        return true;
    }
    const T *items() const { return m_items; }
    T *items() { return m_items; }
    uint32_t count() const { return m_count; }

private:
    T *m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

// The object chunk nouns create takes.
bool IsCreateNoun(uint32_t which) {
    // The accepted value is stored unchanged as the type of the object to create, so the chunk
    // noun numbers and the object type numbers have to agree for the nouns listed. A noun missing
    // from this list makes the parse of create fail.
    switch (which) {
    case kQKObjectTypeStack:
    case kQKObjectTypeBackground:
    case kQKObjectTypeCard:
    case kQKObjectTypeGroup:
    case kQKObjectTypeButton:
    case 50: // menu
    case kQKObjectTypeScrollbar:
    case kQKObjectTypePlayer:
    case kQKObjectTypeImage:
    case kQKObjectTypeGraphic:
    case kQKObjectTypeEPS:
    case kQKObjectTypeField: return true;
    default: return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// create and new

QKCreate::~QKCreate() {
    // A parse can stop partway and many forms use just some of these operands, so each may still
    // be null; deleting null does nothing.
    delete path;
    delete target;
    delete container;
}

// The word after the optional invisible decides the form: alias, an object noun, a script-only
// stack or a folder. The forms then share the path expression and part ways again after it.
// Returns 1, or 0 with an error pushed.
int QKCreate::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (SkipInvisible(tokenizer))
        flags &= uint8_t(~kQKCreateFlagVisible);
    if (tokenizer.peekKind() == kQKTokenKindOther)
        return QKCommandFail(tokenizer, kQKParseErrorCreateNothing);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableFactors);
    if (entry == nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorCreateNotAWord);
    if (entry->type == kQKTokenTypeChunk) {
        if (entry->which == kQKChunkTypeAlias)
            flags |= kQKCreateFlagAlias;
        else if (IsCreateNoun(entry->which))
            type = entry->which;
        else
            return QKCommandFail(tokenizer, kQKParseErrorCreateWrongNoun);
    } else if (entry->type == kQKTokenTypeProperty && entry->which == kQKPropertyScript) {
        // The property word script is accepted only as the start of the three words script, only
        // and stack; anything else after it is a wrong noun.
        if (!SkipText(tokenizer, {"only"}) ||
            !QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeChunk, kQKObjectTypeStack))
            return QKCommandFail(tokenizer, kQKParseErrorCreateWrongNoun);
        flags |= kQKCreateFlagScriptOnly;
    } else if (entry->type == kQKTokenTypeProperty && entry->which == kQKPropertyDefaultfolder) {
        flags |= kQKCreateFlagFolder;
    }
    // For a folder or an alias the expression is the path to create and must be present. For an
    // object it is the name, which may be left out.
    bool path_form = (flags & (kQKCreateFlagFolder | kQKCreateFlagAlias)) != 0;
    {
        QKParseAttempt attempt(tokenizer);
        // A missing name is no error for an object, so the expression is tried inside an attempt.
        // With a command such as create button in group 1, a failed try goes back to the word in,
        // which is then read as the start of the container.
        if (!attempt.finish(tokenizer.parseExpression(false, true, path) != 0)) {
            path = nullptr;
            if (path_form)
                return QKCommandFail(tokenizer, kQKParseErrorCreatePath);
        }
    }
    if ((flags & kQKCreateFlagAlias) != 0) {
        if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionTo))
            return QKCommandFail(tokenizer, kQKParseErrorCreateAliasTo);
        // The kind word before the alias target is optional and is not recorded. The second skip
        // runs only when the first finds nothing, so at most one such word is consumed.
        QKCommandSkipWord(tokenizer, kQKKeywordTableFileSystemKinds, kQKTokenTypePlain, 2) ||
            QKCommandSkipWord(tokenizer, kQKKeywordTableFileSystemKinds, kQKTokenTypePlain, 1);
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorCreateAliasTarget, target);
    }
    if ((flags & kQKCreateFlagFolder) != 0)
        return 1;
    // The word in introduces a container for any object type, while the second word is tried only
    // for a stack and only when in was not found. With neither, the command is complete.
    bool in = QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn);
    bool with = !in && type == kQKObjectTypeStack &&
                QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7);
    if (!in && !with)
        return 1;
    // This check comes after the container word was found, so a script-only stack without a
    // container parses and one with a container is refused.
    if ((flags & kQKCreateFlagScriptOnly) != 0)
        return QKCommandFail(tokenizer, kQKParseErrorCreateWrongNoun);
    return ParseChunkOr(tokenizer, kQKParseErrorCreateContainer, container);
}

// Folder and alias are settled first because they use path as a file path. In what remains path is
// an object name, and execObject handles it.
void QKCreate::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> first, second;
    if ((flags & kQKCreateFlagFolder) != 0) {
        if (context.evalExprAsString(path, kQKExecErrorCreatePath, first.value))
            QKFilesExecCreateFolder(context, first.value);
        return;
    }
    if ((flags & kQKCreateFlagAlias) != 0) {
        // path holds the alias to be made and target what it points to, matching their order in
        // the script. The file function takes them the other way round: target first, then alias.
        if (context.evalExprAsString(path, kQKExecErrorCreateAliasPath, first.value) &&
            context.evalExprAsString(target, kQKExecErrorCreatePath, second.value))
            QKFilesExecCreateAlias(context, second.value, first.value);
        return;
    }
    execObject(context);
}

// The name is evaluated before the container is resolved, so a failing name expression ends the
// command before the container is looked at. Without a name expression the creating functions get
// the null name.value.
void QKCreate::execObject(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> name;
    if (path != nullptr && !context.evalExprAsString(path, kQKExecErrorCreatePath, name.value))
        return;
    bool invisible = (flags & kQKCreateFlagVisible) == 0;
    if ((flags & kQKCreateFlagScriptOnly) != 0) {
        QKInterfaceExecCreateScriptOnlyStack(context, name.value);
        return;
    }
    if (type == kQKObjectTypeCard) {
        // A container parses and is not used.
        QKInterfaceExecCreateCard(context, name.value, invisible);
        return;
    }
    QKObjectPart found = {nullptr, 0};
    if (container != nullptr && !Resolve(context, container, kQKExecErrorCreateContainer, found))
        return;
    QKObject *object = found.object;
    // A stack accepts two kinds of container: a group, which goes to the stack-with-group
    // function, or another stack. With no container the plain function gets a null stack. The
    // casts rest on these type tests, so a new container kind needs its own branch before them.
    if (type == kQKObjectTypeStack) {
        if (object != nullptr && object->getType() == kQKObjectTypeGroup)
            QKInterfaceExecCreateStackWithGroup(context, static_cast<QKGroup *>(object), name.value, invisible);
        else if (object == nullptr || object->getType() == kQKObjectTypeStack)
            QKInterfaceExecCreateStack(context, static_cast<QKStack *>(object), name.value, invisible);
        else
            context.legacyThrow(kQKExecErrorCreateContainer);
        return;
    }
    // What is left is a control, which can only be put into a group. A missing container passes
    // this test and reaches the function below as a null group.
    if (object != nullptr && object->getType() != kQKObjectTypeGroup) {
        context.legacyThrow(kQKExecErrorCreateContainer);
        return;
    }
    QKInterfaceExecCreateControl(context, name.value, type, static_cast<QKGroup *>(object), invisible);
}

// ---------------------------------------------------------------------------------------
// clone

QKClone::~QKClone() {
    delete object;
    delete name;
}

// Reads the object, which is required, and then a name if the word as follows. Once as has been
// read, the name is no longer optional.
int QKClone::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (SkipInvisible(tokenizer))
        visible = 0;
    if (ParseChunkOr(tokenizer, kQKParseErrorCloneObject, object) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionAs))
        return 1;
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorCloneName, name);
}

// The object is resolved before the name is evaluated, so a missing object is reported without
// running the name expression. With no name given, new_name.value goes on as null.
void QKClone::exec(QKExecutionContext &context) {
    QKObjectPart found;
    if (!Resolve(context, object, kQKExecErrorCloneNoObject, found))
        return;
    QKValueHolder<QKStringRef> new_name;
    if (name != nullptr && !context.evalExprAsString(name, kQKExecErrorCloneName, new_name.value))
        return;
    QKInterfaceExecClone(context, found.object, new_name.value, visible == 0);
}

// ---------------------------------------------------------------------------------------
// delete and clear

QKDelete::~QKDelete() {
    delete path;
    QKChunk::destroyList(chunks);
    delete variable_node;
}

// Tries the forms in a fixed order: a declared variable, the session, a path or URL introduced by
// a kind word, and last a list of chunks. The fields filled here are what exec tests to choose its
// action, so each form has to leave the others' fields unset.
int QKDelete::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableHandlerWords, kQKTokenTypeDeclaration)) {
        int32_t kind;
        int read = tokenizer.next(kind);
        QKNameRef name = read == kQKParseToken && kind == kQKTokenKindWord ? tokenizer.getTokenName() : nullptr;
        // The name must belong to a variable known at this point of the script, and the node found
        // for it must be one that has a reference.
        if (name == nullptr || !tokenizer.findVar(name, variable_node) || variable_node->getVarref() == nullptr)
            return QKCommandFail(tokenizer, kQKParseErrorDeleteVariable);
        // The reference comes from variable_node, and the destructor deletes that node alone, so
        // variable must not be deleted separately. Any keys written after the name are read into
        // the same reference.
        variable = variable_node->getVarref();
        return variable->parseDimensions(tokenizer) == 0 ? QKCommandFail(tokenizer, kQKParseErrorDeleteVariable) : 1;
    }
    if (SkipText(tokenizer, {"session"})) {
        session = 1;
        return 1;
    }
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableFileSystemKinds);
    // Of the words in this table only three start the path form. The value 1 sets folder and 4
    // sets url; 2 sets neither.
    if (entry != nullptr && (entry->which == 1 || entry->which == 2 || entry->which == 4)) {
        folder = entry->which == 1 ? 1 : 0;
        url = entry->which == 4 ? 1 : 0;
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorDeletePath, path);
    }
    // A word was consumed that does not start the path form, so it is put back for the chunk list
    // to read.
    if (entry != nullptr)
        tokenizer.backup();
    // Without a list that parses the command deletes the selection.
    chunks = TryChunkList(tokenizer, true);
    return 1;
}

// The order of the tests follows from the fields parse sets: variable, then path, then chunks.
// With none of them, either session was given, which throws an error, or the command was bare and
// deletes the selection.
void QKDelete::exec(QKExecutionContext &context) {
    if (variable != nullptr) {
        QKEngineExecDeleteVariable(context, variable);
        return;
    }
    if (path != nullptr) {
        QKValueHolder<QKStringRef> target;
        if (!context.evalExprAsString(path, kQKExecErrorDeletePath, target.value))
            return;
        if (url != 0)
            QKNetworkExecDeleteUrl(context, target.value);
        else
            QKFilesExecDeleteFile(context, target.value);
        return;
    }
    if (chunks == nullptr) {
        if (session != 0)
            context.legacyThrow(kQKExecErrorDeleteSession);
        else
            QKInterfaceExecDelete(context);
        return;
    }
    // The first chunk alone chooses the handler. The handler then checks the chunks against that
    // kind and throws the mixed-chunks error when one does not fit, so a single command does not
    // mix text pieces and whole objects.
    if (chunks->hasVariableText())
        execVariableChunks(context);
    else if (chunks->hasTextPart())
        execObjectChunks(context);
    else
        execObjects(context);
}

// The ranges in the order they are deleted: those of one variable (in the place of its first
// range) from the end of its text back, overlapping ones joined, so that each deletes what it
// marked on the text as it was. The texts stay the source's. Null (error 1) without memory.
static QKVariableChunk *OrderForDeletion(QKExecutionContext &context, const QKVariableChunk *ranges, uint32_t count,
                                         uint32_t &r_count) {
    QKVariableChunk *ordered = nullptr;
    const void **keys = nullptr;
    // Both pointers start as null, so after a failure only ordered can hold memory: keys is either
    // untouched or the allocation that failed.
    if (!QKMemoryNewArray(count, sizeof *ordered, ordered) || !QKMemoryNewArray(count, sizeof *keys, keys)) {
        QKMemoryDeleteArray(ordered);
        context.legacyThrow(kQKExecErrorOutOfMemory);
        return nullptr;
    }
    // A plain variable is known by its storage; a reference with keys only by itself.
    for (uint32_t i = 0; i < count; i++) {
        QKVariable *variable = ranges[i].varref->evalVariable(context);
        keys[i] = variable != nullptr ? static_cast<const void *>(variable) : static_cast<const void *>(ranges[i].varref);
    }
    // Evaluating a reference as a plain variable can fail, and the key then falls back to the
    // reference itself. That is an expected outcome, so a failure status it left must not stop the
    // deletion that follows.
    context.status = kQKExecutionStatusNormal;
    uint32_t n = 0;
    // Builds one group for each different key, at the place of its first range. For ranges on the
    // variables a, b, a the result holds both ranges of a and then the one of b.
    for (uint32_t i = 0; i < count; i++) {
        bool first = true;
        // An earlier entry with the same key means this range was already taken in with its group.
        for (uint32_t j = 0; j < i && first; j++)
            first = keys[j] != keys[i];
        if (!first)
            continue;
        uint32_t group_start = n;
        for (uint32_t j = i; j < count; j++) {
            if (keys[j] != keys[i])
                continue;
            // Insert by start, the highest first.
            uint32_t at = n++;
            // Ranges with equal starts keep their list order, because the test is strict. Stopping
            // at group_start keeps the ranges of other variables in place.
            while (at > group_start && ordered[at - 1].range.start < ranges[j].range.start) {
                ordered[at] = ordered[at - 1];
                at--;
            }
            ordered[at] = ranges[j];
        }
        // Join overlapping neighbours (each lies below the one before it).
        uint32_t kept = group_start;
        for (uint32_t j = group_start; j < n; j++) {
            // Example with 2 to 5 and 4 to 8: sorted, 4 to 8 comes first, and 5 is greater than 4,
            // so the two become 2 to 8. Ranges that only touch, such as 2 to 4 and 4 to 8, fail
            // the test and stay separate, which is harmless when deleting from the back.
            if (j > group_start && ordered[j].range.end > ordered[kept - 1].range.start) {
                QKVariableChunk &above = ordered[kept - 1];
                // The lower range can end before the upper one does, so the larger end is kept. In
                // the example above 5 is raised to 8.
                if (ordered[j].range.end < above.range.end)
                    ordered[j].range.end = above.range.end;
                // The joined range keeps the text pointer of the upper entry. No text is retained
                // or released here.
                above.range = {above.range.text, ordered[j].range.start, ordered[j].range.end, 0};
                continue;
            }
            // kept never runs ahead of j, so the entries can be packed within the same array.
            ordered[kept++] = ordered[j];
        }
        // The next group starts right behind the kept entries, so the result has no gaps and its
        // count may be lower than the number of ranges passed in.
        n = kept;
    }
    QKMemoryDeleteArray(keys);
    r_count = n;
    return ordered;
}

// Works in two passes: it marks the chunks on the unchanged texts, then deletes them in one call.
// Order matters for that call: in abcdef with 0 to 2 and 4 to 5 marked, removing e first and then
// ab gives cdf, while removing ab first would shift e to offset 2. An error in the first pass
// leaves the variables untouched by the deletion.
void QKDelete::execVariableChunks(QKExecutionContext &context) {
    GrowingArray<QKVariableChunk> ranges;
    bool done = true;
    for (QKChunk *chunk = chunks; chunk != nullptr && done; chunk = chunk->next) {
        if (!chunk->hasVariableText()) {
            context.legacyThrow(kQKExecErrorDeleteMixedChunks);
            done = false;
            break;
        }
        QKVariableChunk entry = {chunk->getVarref(), {nullptr, 0, 0, 0}};
        // The evaluated text belongs to this function. It passes into entry.range and is released
        // from there, since marking gets the range by reference and may put another text in its
        // place.
        QKStringRef text = nullptr;
        if (!context.evalExprAsString(entry.varref, kQKExecErrorChunkVariableText, text)) {
            done = false;
            break;
        }
        entry.range = {text, 0, QKStringGetLength(text), 0};
        if (!chunk->markText(context, false, true, entry.range) || !ranges.append(context, entry)) {
            // The entry did not get into the array, so the release loop at the end will not reach
            // its text, and it is released here.
            QKValueRelease(entry.range.text);
            // Marking can fail without recording an error, and the general one is thrown then.
            // After a failed append the out-of-memory error is already recorded and is not
            // followed by a second one.
            if (!QKExecutionStatusIsFailure(context.status))
                context.legacyThrow(kQKExecErrorChunkMark);
            done = false;
        }
    }
    uint32_t count = 0;
    QKVariableChunk *ordered = done ? OrderForDeletion(context, ranges.items(), ranges.count(), count) : nullptr;
    if (ordered != nullptr)
        QKEngineExecDeleteVariableChunks(context, ordered, count);
    // ordered borrows its texts from ranges, so just the array is freed here. The texts are
    // released in the loop below, after the deletion has used them and also when an error ended
    // the first pass early.
    QKMemoryDeleteArray(ordered);
    for (uint32_t i = 0; i < ranges.count(); i++)
        QKValueRelease(ranges.items()[i].range.text);
}

// Collects one piece for each chunk before anything is deleted, so an error in a later chunk
// returns with the earlier ones untouched.
void QKDelete::execObjectChunks(QKExecutionContext &context) {
    GrowingArray<QKObjectChunk> pieces;
    for (QKChunk *chunk = chunks; chunk != nullptr; chunk = chunk->next) {
        if (!chunk->hasTextPart() || chunk->hasVariableText()) {
            context.legacyThrow(kQKExecErrorDeleteMixedChunks);
            return;
        }
        QKObjectPart found;
        if (!ResolveQuiet(context, chunk, found))
            return;
        // Start and end stay 0 for an object that is neither a field nor a button.
        QKObjectChunk piece = {found.object, found.part, 0, 0};
        // A field's chunk is marked in its text on the part's card.
        if (found.object->getType() == kQKObjectTypeField) {
            QKTextChunkRange range;
            bool marked = chunk->markFieldText(context, found, true, range);
            // Only the offsets are needed. The text is released before the result is tested, so
            // the early return does not leak it.
            QKValueRelease(range.text);
            if (!marked)
                return;
            piece.start = range.start;
            piece.end = range.end;
        }
        // Only buttons and fields hold a text that is cut here; the others are skipped by the
        // operation.
        if (found.object->getType() == kQKObjectTypeButton) {
            QKStringRef text = nullptr;
            if (!found.object->getStringProperty(context, found.part, kQKPropertyText, false, text))
                return;
            // The string handed out by getStringProperty is owned here. It moves into the range,
            // which starts out covering the whole text, and the release below goes through the
            // range because marking may replace the text.
            QKTextChunkRange range = {text, 0, QKStringGetLength(text), 0};
            bool marked = chunk->markText(context, false, true, range);
            QKValueRelease(range.text);
            if (!marked)
                return;
            piece.start = range.start;
            piece.end = range.end;
        }
        if (!pieces.append(context, piece))
            return;
    }
    QKInterfaceExecDeleteObjectChunks(context, pieces.items(), pieces.count());
}

// Resolves the whole list before deleting, so a chunk that names no object stops the command while
// the objects before it still exist.
void QKDelete::execObjects(QKExecutionContext &context) {
    GrowingArray<QKObjectPart> objects;
    for (QKChunk *chunk = chunks; chunk != nullptr; chunk = chunk->next) {
        if (chunk->hasTextPart()) {
            context.legacyThrow(kQKExecErrorDeleteMixedChunks);
            return;
        }
        QKObjectPart found;
        if (!ResolveQuiet(context, chunk, found) || !objects.append(context, found))
            return;
    }
    QKInterfaceExecDeleteObjects(context, objects.items(), objects.count());
}

// ---------------------------------------------------------------------------------------
// copy and cut

QKCopy::~QKCopy() {
    QKChunk::destroyList(chunks);
    delete target;
}

int QKCopy::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The list is optional: without one, exec works on the selection.
    chunks = TryChunkList(tokenizer, false);
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionTo))
        return 1;
    return ParseChunkOr(tokenizer, kQKParseErrorCopyTarget, target);
}

// Serves both copy and cut; at each exit that transfers something isCut() picks the matching
// function. The sources are a selection, a piece of text in one object, or a list of whole
// objects, and only the last can go to a container.
void QKCopy::exec(QKExecutionContext &context) {
    if (chunks == nullptr) {
        (isCut() ? QKPasteboardExecCut : QKPasteboardExecCopy)(context);
        return;
    }
    if (chunks->hasTextPart()) {
        if (chunks->next != nullptr) {
            context.legacyThrow(kQKExecErrorDeleteMixedChunks);
            return;
        }
        // Only text inside an object is marked for the clipboard; the lookup's own errors
        // give way to the command's.
        QKObjectPart found = {nullptr, 0};
        bool marked = false;
        if (!chunks->hasVariableText()) {
            // The counter has to return to its old value on each path, so the lookup result is
            // kept in marked and nothing returns between the two changes.
            QKerrorsuppression++;
            marked = chunks->getObject(context, true, found.object, found.part) && found.object != nullptr;
            QKerrorsuppression--;
            // Suppressing the errors does not undo the status a failed lookup leaves. It is reset
            // here so that the error thrown below is the one this command reports.
            context.status = kQKExecutionStatusNormal;
        }
        if (!marked) {
            context.legacyThrow(kQKExecErrorCopyTextChunk);
            return;
        }
        // Only a field's text goes to the clipboard.
        if (found.object->getType() != kQKObjectTypeField)
            return;
        QKTextChunkRange range;
        bool ranged = chunks->markFieldText(context, found, true, range);
        // The piece built below carries offsets and no text, so the text can go at once, whether
        // or not marking succeeded.
        QKValueRelease(range.text);
        if (!ranged)
            return;
        QKObjectChunk piece = {found.object, found.part, uint32_t(range.start), uint32_t(range.end)};
        (isCut() ? QKPasteboardExecCutTextToClipboard : QKPasteboardExecCopyTextToClipboard)(context, piece);
        return;
    }
    GrowingArray<QKObjectPart> objects;
    for (QKChunk *chunk = chunks; chunk != nullptr; chunk = chunk->next) {
        if (chunk->hasTextPart()) {
            context.legacyThrow(kQKExecErrorDeleteMixedChunks);
            return;
        }
        QKObjectPart found;
        if (!Resolve(context, chunk, kQKExecErrorCopyObject, found) || !objects.append(context, found))
            return;
    }
    QKObjectPart container = {nullptr, 0};
    // The sources are resolved first and the container after them. Nothing is transferred until
    // both are known, so a bad container leaves the sources in place even for cut.
    if (target != nullptr && !Resolve(context, target, kQKExecErrorCopyObject, container))
        return;
    if (objects.count() == 0)
        return;
    if (target == nullptr) {
        (isCut() ? QKPasteboardExecCutObjectsToClipboard : QKPasteboardExecCopyObjectsToClipboard)(
            context, objects.items(), objects.count());
        return;
    }
    // Unlike the clipboard functions above, these receive the container with its part, and the
    // clipboard functions are not called.
    if (isCut())
        QKInterfaceExecCutObjectsToContainer(context, objects.items(), objects.count(), container);
    else
        QKInterfaceExecCopyObjectsToContainer(context, objects.items(), objects.count(), container);
}

void QKPaste::exec(QKExecutionContext &context) {
    QKPasteboardExecPaste(context);
}

// ---------------------------------------------------------------------------------------
// group and ungroup

QKGroupCommand::~QKGroupCommand() {
    QKChunk::destroyList(chunks);
}

int QKGroupCommand::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // A missing or unreadable list is no error at this point: chunks stays null and exec groups
    // the selection instead.
    chunks = TryChunkList(tokenizer, false);
    return 1;
}

void QKGroupCommand::exec(QKExecutionContext &context) {
    if (chunks == nullptr) {
        QKInterfaceExecGroupSelection(context);
        return;
    }
    GrowingArray<QKObjectPart> controls;
    for (QKChunk *chunk = chunks; chunk != nullptr; chunk = chunk->next) {
        QKObjectPart found;
        if (!ResolveQuiet(context, chunk, found))
            return;
        uint32_t type = found.object->getType();
        // A range test on the type numbers: it relies on the groupable types lying between group
        // and field. A new type numbered inside that range would be accepted here without further
        // change.
        if (type < kQKObjectTypeGroup || type > kQKObjectTypeField) {
            // Sets the status without throwing an error of its own, so the command fails with no
            // message from here.
            context.status = kQKExecutionStatusError;
            return;
        }
        if (!controls.append(context, found))
            return;
    }
    QKInterfaceExecGroupControls(context, controls.items(), controls.count());
}

QKUngroup::~QKUngroup() {
    delete group;
}

int QKUngroup::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The group is optional, and a chunk that does not parse leaves null, which exec takes as the
    // selection.
    group = TryChunk(tokenizer);
    return 1;
}

void QKUngroup::exec(QKExecutionContext &context) {
    if (group == nullptr) {
        QKInterfaceExecUngroupSelection(context);
        return;
    }
    QKObjectPart found;
    if (!Resolve(context, group, kQKExecErrorUngroupNoObject, found))
        return;
    // The chunk can name an object of any type, so the type is tested before the object is handed
    // on.
    if (found.object->getType() != kQKObjectTypeGroup) {
        context.legacyThrow(kQKExecErrorUngroupNotAGroup);
        return;
    }
    QKInterfaceExecUngroupObject(context, found.object);
}

// ---------------------------------------------------------------------------------------
// place

QKPlace::~QKPlace() {
    delete group;
    delete card;
}

int QKPlace::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (ParseChunkOr(tokenizer, kQKParseErrorPlaceGroup, group) == 0)
        return 0;
    // Skips any number of prepositions, including none, so the card may also follow the group
    // directly. Which preposition was used is not recorded.
    while (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition))
        ;
    return ParseChunkOr(tokenizer, kQKParseErrorPlaceCard, card);
}

// The group is resolved and type-checked before the card is looked up, so when both are wrong the
// script gets the error about the group.
void QKPlace::exec(QKExecutionContext &context) {
    QKObjectPart found_group, found_card;
    if (!Resolve(context, group, kQKExecErrorPlaceNoGroup, found_group))
        return;
    if (found_group.object->getType() != kQKObjectTypeGroup) {
        context.legacyThrow(kQKExecErrorPlaceNotGroup);
        return;
    }
    if (!Resolve(context, card, kQKExecErrorPlaceNoCard, found_card))
        return;
    if (found_card.object->getType() != kQKObjectTypeCard) {
        context.legacyThrow(kQKExecErrorPlaceNotCard);
        return;
    }
    QKInterfaceExecPlaceGroupOnCard(context, found_group.object, found_card.object);
}

// ---------------------------------------------------------------------------------------
// remove

QKRemove::~QKRemove() {
    delete object;
    delete card;
}

// "from", then "back" or "front".
static int ParseFromPlace(QKScriptTokenizer &tokenizer, uint32_t &r_place) {
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFrom))
        return QKCommandFail(tokenizer, kQKParseErrorRemoveFrom);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableLayers);
    if (entry == nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorRemovePlace);
    // The table's value is stored as it is, and exec only asks whether it equals 1.
    r_place = entry->which;
    return 1;
}

int QKRemove::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    {
        QKParseAttempt attempt(tokenizer);
        // The word the belongs to the attempt. If script does not follow, finish goes back before
        // it, so that an object chunk written with the can still be read from its start.
        QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeThe);
        script = attempt.finish(QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeProperty,
                                                  kQKPropertyScript))
                     ? 1
                     : 0;
    }
    // Three forms follow: the script of an object, the scripts named with all, and a group taken
    // off a card. The first two end in a layer word stored in place, the last in a second chunk
    // stored in card.
    if (script != 0) {
        SkipOfOrOn(tokenizer);
        if (ParseChunkOr(tokenizer, kQKParseErrorRemoveObject, object) == 0)
            return 0;
        return ParseFromPlace(tokenizer, place);
    }
    if (SkipText(tokenizer, {"all"})) {
        all = 1;
        int32_t kind;
        // One token after all is consumed without looking at which word it is; only its absence is
        // an error.
        if (tokenizer.next(kind) != kQKParseToken)
            return QKCommandFail(tokenizer, kQKParseErrorRemoveFrom);
        return ParseFromPlace(tokenizer, place);
    }
    if (ParseChunkOr(tokenizer, kQKParseErrorRemoveObject, object) == 0)
        return 0;
    // Any number of from words is skipped, none included, before the card is read.
    while (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFrom))
        ;
    return ParseChunkOr(tokenizer, kQKParseErrorRemoveObject, card);
}

void QKRemove::exec(QKExecutionContext &context) {
    // Has to come first: in this form parse leaves object unset, and Resolve calls through the
    // chunk it is given.
    if (all != 0) {
        QKEngineExecRemoveAllScriptsFrom(context, place == 1);
        return;
    }
    QKObjectPart found;
    if (!Resolve(context, object, kQKExecErrorRemoveNoObject, found))
        return;
    // The script form takes an object of any type and has no card chunk, so it returns before the
    // group and card checks.
    if (script != 0) {
        QKEngineExecRemoveScriptOfObjectFrom(context, found.object, place == 1);
        return;
    }
    if (found.object->getType() != kQKObjectTypeGroup) {
        context.legacyThrow(kQKExecErrorRemoveNotGroup);
        return;
    }
    QKObjectPart found_card;
    if (!Resolve(context, card, kQKExecErrorRemoveNoObject, found_card))
        return;
    if (found_card.object->getType() != kQKObjectTypeCard) {
        context.legacyThrow(kQKExecErrorRemoveNotCard);
        return;
    }
    QKInterfaceExecRemoveGroupFromCard(context, found, found_card.object);
}

// ---------------------------------------------------------------------------------------
// relayer

QKRelayer::~QKRelayer() {
    delete control;
    delete layer;
    delete other;
}

// Reads the control, an optional order and then what the order refers to. Both choices end up in
// the single byte form, from which exec gets them back through order() and relation().
int QKRelayer::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (ParseChunkOr(tokenizer, kQKParseErrorRelayerControl, control) == 0)
        return 0;
    // Zero stands for no order word. It survives the packing, so exec can recognize it and put its
    // own choice in place.
    uint8_t order = 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionTo)) {
        if (SkipText(tokenizer, {"front"}))
            order = kQKRelayerToFront;
        else if (SkipText(tokenizer, {"back"}))
            order = kQKRelayerToBack;
        else
            return QKCommandFail(tokenizer, kQKParseErrorRelayerFrontOrBack);
        // After front or back an of or on is required; before and after are followed directly by
        // their target.
        if (!SkipOfOrOn(tokenizer))
            return QKCommandFail(tokenizer, kQKParseErrorRelayerTarget);
    } else if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionBefore)) {
        order = kQKRelayerBefore;
    } else if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionAfter)) {
        order = kQKRelayerAfter;
    }
    uint8_t relation;
    // The layer and owner words are tried before a chunk, because the last branch takes whatever
    // is left as a chunk and reports an error if it is none. Owner needs no operand; the other two
    // fill layer or other.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeProperty, kQKPropertyLayer)) {
        relation = kQKRelayerRelationLayer;
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorRelayerTarget, layer) == 0)
            return 0;
    } else if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFunction, kQKChunkFunctionOwner)) {
        relation = kQKRelayerRelationOwner;
    } else {
        relation = kQKRelayerRelationControl;
        if (ParseChunkOr(tokenizer, kQKParseErrorRelayerTarget, other) == 0)
            return 0;
    }
    // The relation takes the low bits and the order sits above it, so relation values must stay
    // below 1 << kQKRelayerOrderShift or they would change the order.
    form = uint8_t(relation | (order << kQKRelayerOrderShift));
    return 1;
}

void QKRelayer::exec(QKExecutionContext &context) {
    QKObjectPart found;
    if (!Resolve(context, control, kQKExecErrorRelayerNoControl, found))
        return;
    // Without an order word the control goes before the layer or control named.
    uint32_t order_code = order() != 0 ? uint32_t(order()) : uint32_t(kQKRelayerBefore);
    switch (relation()) {
    case kQKRelayerRelationLayer: {
        uint32_t number = 0;
        // A layer that does not evaluate to an unsigned integer skips the move, so the control
        // stays where it is.
        if (context.evalExprAsUnsignedInteger(layer, kQKExecErrorRelayerLayer, number))
            QKInterfaceExecRelayerRelativeToLayer(context, order_code, found, number);
        break;
    }
    case kQKRelayerRelationControl: {
        QKObjectPart target;
        if (Resolve(context, other, kQKExecErrorRelayerOtherControl, target))
            QKInterfaceExecRelayerRelativeToControl(context, order_code, found, target);
        break;
    }
    default: QKInterfaceExecRelayerRelativeToOwner(context, order_code, found); break;
    }
}

// ---------------------------------------------------------------------------------------
// enable, disable, hilite, unhilite

QKEnable::~QKEnable() {
    QKChunk::destroyList(chunks);
}

int QKEnable::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The list is required here, unlike for delete, copy or group. exec uses chunks without a null
    // test and depends on this check.
    if (QKChunk::parseList(tokenizer, chunks, false) == 0 || chunks == nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorEnableChunks);
    return 1;
}

// One body serves four commands: property tells disabled from highlight and value tells setting
// from clearing. Disable, for example, arrives as the disabled property with a nonzero value,
// enable as the same property with 0.
void QKEnable::exec(QKExecutionContext &context) {
    QKObjectPart found;
    if (chunks->hasTextPart()) {
        // A menu item of a button: the line is marked in the button's menu text.
        bool button = chunks->getObject(context, true, found.object, found.part) && found.object != nullptr &&
                      found.object->getType() == kQKObjectTypeButton;
        if (!button) {
            context.legacyThrow(kQKExecErrorEnableObject);
            return;
        }
        QKStringRef text = static_cast<QKButton *>(found.object)->getMenuText();
        // getMenuText is not treated as handing over its string, so the range takes a reference of
        // its own. The release after marking gives back whatever text the range then holds.
        QKTextChunkRange range = {QKValueRetain(text), 0, QKStringGetLength(text), 0};
        bool marked = chunks->markText(context, false, false, range);
        QKValueRelease(range.text);
        if (!marked) {
            // Clears what the failed marking left in the status, so that the command's own error
            // is the one reported.
            context.status = kQKExecutionStatusNormal;
            context.legacyThrow(kQKExecErrorEnableObject);
            return;
        }
        // The item is passed on as the start offset of the marked text within the menu text; the
        // end is not needed.
        if (property == kQKPropertyDisabled)
            value != 0 ? QKInterfaceExecDisableChunkOfButton(context, found.object, found.part, range.start)
                       : QKInterfaceExecEnableChunkOfButton(context, found.object, found.part, range.start);
        else
            value != 0 ? QKInterfaceExecHiliteChunkOfButton(context, found.object, found.part, range.start)
                       : QKInterfaceExecUnhiliteChunkOfButton(context, found.object, found.part, range.start);
        return;
    }
    if (!Resolve(context, chunks, kQKExecErrorEnableObject, found))
        return;
    if (property == kQKPropertyDisabled)
        value != 0 ? QKInterfaceExecDisableObject(context, found.object, found.part)
                   : QKInterfaceExecEnableObject(context, found.object, found.part);
    else
        value != 0 ? QKInterfaceExecHiliteObject(context, found.object, found.part)
                   : QKInterfaceExecUnhiliteObject(context, found.object, found.part);
}

// ---------------------------------------------------------------------------------------
// define and undefine

QKDefine::~QKDefine() {
    delete object;
}

int QKDefine::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord)
        return QKCommandFail(tokenizer, kQKParseErrorDefineName);
    // Remembers the position just after the name. The name then has to be read a second time to
    // see whether it is a keyword, and this copy brings the tokenizer back behind it.
    QKScriptTokenizer word;
    word.copy(tokenizer);
    tokenizer.backup();
    // A name that is already a word of the factors table is refused.
    if (QKCommandReadWord(tokenizer, kQKKeywordTableFactors) != nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorDefineName);
    tokenizer.restore(word);
    // The of or on between the name and the object may be left out; the object itself may not.
    SkipOfOrOn(tokenizer);
    return ParseChunkOr(tokenizer, kQKParseErrorDefineObject, object);
}

void QKDefine::exec(QKExecutionContext &) {}

// ---------------------------------------------------------------------------------------
// undo, redo and revert

void QKUndo::exec(QKExecutionContext &context) {
    QKInterfaceExecUndo(context);
}

void QKRedo::exec(QKExecutionContext &) {}

void QKRevert::exec(QKExecutionContext &context) {
    QKInterfaceExecRevert(context);
}
