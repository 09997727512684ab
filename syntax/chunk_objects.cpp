// Object resolution and property access through a chunk.
//
// Resolution walks from a starting object (the default stack, me, the target, the owner
// of an inner chunk, the object a variable's text names ...) through the object levels
// from the outermost in: stacks, clips, background, card, groups, controls. Each level
// asks one resolution operation (exec/interface_objects.h), which adds its own error on a
// miss; resolution stops at the first error and answers no object.

#include "syntax/chunk.h"

#include "exec/engine_object_refs.h"
#include "exec/interface_objects.h"
#include "exec/urls.h"
#include "exec/pasteboard.h"
#include "runtime/globals.h"
#include "objects/object.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/object_reference.h"
#include "script/tokenizer.h"
#include "script/varref.h"
#include "script/property_fetch.h"
#include "stacks/stack.h"
#include "controls/button.h"
#include "text/field/field.h"

#include <cstddef>

// Codes for the failures this file detects itself. The resolution and accessor operations it calls
// take other codes or add their own errors, so a code here points to a check made in this file.
enum : uint16_t {
    kQKExecErrorChunkTextRangeProperty = 65,
    kQKExecErrorChunkCustomOfText = 90,
    kQKExecErrorChunkControlContainer = 94,
    kQKExecErrorChunkNotReadable = 348,
    kQKExecErrorChunkNotWritable = 361,
};

// ---------------------------------------------------------------------------------------
// The function words that name the objects a chunk starts from.

struct QKChunkFunctionInfo {
    // The lookup key: QKChunkFindFunction compares this code only, and the other fields are read
    // from the entry it finds.
    int32_t function;
    // Picks the case that resolveStart takes. Only kQKChunkKindFunction needs the function code
    // again later, to tell the clicked, found, mouse and selected objects apart.
    int32_t kind;
    bool names_object = false; // of kind 25: an object, not a piece of text
    bool line = false;         // of kind 25: a line chunk
};

// Searched from the front by function code, so the order of entries carries no meaning and a code
// should appear once. The two flags are set only on entries of kind kQKChunkKindFunction, and no
// entry sets both. The template functions are absent because QKChunkKindOfFunction works out their
// kinds by arithmetic.
static const QKChunkFunctionInfo kQKChunkFunctions[] = {
    {.function = kQKChunkFunctionClickCharChunk, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionClickChunk, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionClickField, .kind = kQKChunkKindFunction, .names_object = true},
    {.function = kQKChunkFunctionClickLine, .kind = kQKChunkKindFunction, .line = true},
    {.function = kQKChunkFunctionClickStack, .kind = kQKChunkKindClickStack},
    {.function = kQKChunkFunctionClickText, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionDragDestination, .kind = kQKChunkKindFunction, .names_object = true},
    {.function = kQKChunkFunctionDragSource, .kind = kQKChunkKindFunction, .names_object = true},
    {.function = kQKChunkFunctionFocusedObject, .kind = kQKChunkKindFunction, .names_object = true},
    {.function = kQKChunkFunctionFoundChunk, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionFoundField, .kind = kQKChunkKindFunction, .names_object = true},
    {.function = kQKChunkFunctionFoundLine, .kind = kQKChunkKindFunction, .line = true},
    {.function = kQKChunkFunctionFoundText, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionMenuObject, .kind = kQKChunkKindMenuObject},
    {.function = kQKChunkFunctionMouseCharChunk, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionMouseChunk, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionMouseControl, .kind = kQKChunkKindFunction, .names_object = true},
    {.function = kQKChunkFunctionMouseLine, .kind = kQKChunkKindFunction, .line = true},
    {.function = kQKChunkFunctionMouseStack, .kind = kQKChunkKindMouseStack},
    {.function = kQKChunkFunctionMouseText, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionSelectedChunk, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionSelectedField, .kind = kQKChunkKindFunction, .names_object = true},
    {.function = kQKChunkFunctionSelectedImage, .kind = kQKChunkKindFunction, .names_object = true},
    {.function = kQKChunkFunctionSelectedLine, .kind = kQKChunkKindFunction, .line = true},
    {.function = kQKChunkFunctionSelectedText, .kind = kQKChunkKindFunction},
    {.function = kQKChunkFunctionSelectedObject, .kind = kQKChunkKindSelectedObject},
    {.function = kQKChunkFunctionTarget, .kind = kQKChunkKindTarget},
    {.function = kQKChunkFunctionTopStack, .kind = kQKChunkKindTopStack},
};

// The Interface module marks the text of these functions in a field by the same codes.
static_assert(kQKInterfaceFunctionClickCharChunk == kQKChunkFunctionClickCharChunk &&
                  kQKInterfaceFunctionClickChunk == kQKChunkFunctionClickChunk &&
                  kQKInterfaceFunctionClickLine == kQKChunkFunctionClickLine &&
                  kQKInterfaceFunctionClickText == kQKChunkFunctionClickText &&
                  kQKInterfaceFunctionFoundChunk == kQKChunkFunctionFoundChunk &&
                  kQKInterfaceFunctionFoundLine == kQKChunkFunctionFoundLine &&
                  kQKInterfaceFunctionFoundText == kQKChunkFunctionFoundText &&
                  kQKInterfaceFunctionMouseCharChunk == kQKChunkFunctionMouseCharChunk &&
                  kQKInterfaceFunctionMouseChunk == kQKChunkFunctionMouseChunk &&
                  kQKInterfaceFunctionMouseLine == kQKChunkFunctionMouseLine &&
                  kQKInterfaceFunctionMouseText == kQKChunkFunctionMouseText &&
                  kQKInterfaceFunctionSelectedChunk == kQKChunkFunctionSelectedChunk &&
                  kQKInterfaceFunctionSelectedLine == kQKChunkFunctionSelectedLine &&
                  kQKInterfaceFunctionSelectedText == kQKChunkFunctionSelectedText,
              "the chunk functions' codes");

// Answers null for a code outside the table, which includes the template functions, so each caller
// tests the result before reading a flag.
static const QKChunkFunctionInfo *QKChunkFindFunction(int32_t function) {
    for (const QKChunkFunctionInfo &info : kQKChunkFunctions)
        if (info.function == function)
            return &info;
    return nullptr;
}

// Gives the kind for a function word, or 0 when the word starts no chunk, so 0 must not become a
// real kind.
int32_t QKChunkKindOfFunction(int32_t function) {
    // Template functions and template kinds run in parallel, in the same order: the code
    // kQKChunkFunctionTemplateButton + 2 gives kQKChunkKindTemplateFirst + 2. A template added to
    // one range needs its partner at the same offset in the other, and the last kind bounds both.
    constexpr int32_t kTemplates = kQKChunkKindTemplateLast - kQKChunkKindTemplateFirst;
    if (function >= kQKChunkFunctionTemplateButton && function <= kQKChunkFunctionTemplateButton + kTemplates)
        return function - kQKChunkFunctionTemplateButton + kQKChunkKindTemplateFirst;
    const QKChunkFunctionInfo *info = QKChunkFindFunction(function);
    return info != nullptr ? info->kind : 0;
}

// Tells functions that answer a whole object, such as the selected field, from those that answer a
// piece of its text, such as the selected line. accessProperty and markFieldText use it to choose
// between the container's full text and the function's own range. Codes outside the table answer
// false.
bool QKChunkFunctionNamesObject(int32_t function) {
    const QKChunkFunctionInfo *info = QKChunkFindFunction(function);
    return info != nullptr && info->names_object;
}

// Decides which range records QKChunkFindRangeRecord tries first, so it changes which accessor
// serves a property and not only the order of a search.
bool QKChunk::isLineChunk() const {
    if (m_kind == kQKChunkKindFunction) {
        const QKChunkFunctionInfo *info = QKChunkFindFunction(m_function);
        return info != nullptr && info->line && smallestTextLevel() == 0;
    }
    // Any level beyond slot 0 makes the chunk finer than a line: with slot 0 alone the answer is
    // true, with slot 0 and one more slot filled it is false, and with no slot filled it is false
    // too.
    for (uint32_t i = 1; i < kQKChunkTextLevelCount; i++)
        if (m_text[i] != nullptr)
            return false;
    return m_text[0] != nullptr;
}

// ---------------------------------------------------------------------------------------
// The starting object.

// Modes grouped as resolution sees them: ordinals, by id, by expression; 8 for the codes
// below the ordinals (never parsed), 71 for anything else.
static int32_t QKChunkModeClass(int32_t mode) {
    // These modes stand for themselves and are tested before the ranges, because QKChunkLevel uses
    // the id and expression codes directly as case labels. Mode 0 matches no case there and ends
    // as the level's error.
    if (mode == 0 || mode == kQKChunkModeById || mode == kQKChunkModeByExpression)
        return mode;
    // From here on the results are class numbers and no longer modes. Modes 1 to 7 all answer 8,
    // the class that QKChunkCardLevel takes as "keep the current object".
    if (mode >= 1 && mode <= 7)
        return 8;
    // Modes 8 to 25 share class 26, the ordinal case of QKChunkLevel. The class hides which
    // ordinal was written, so the lookup is handed spec.mode itself.
    if (mode >= 8 && mode <= 25)
        return 26;
    return 71;
}

// The object a text names as a chunk (parsed with errors suppressed, resolved without
// evaluating sources); its text levels come over into this chunk.
bool QKChunk::resolveText(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found) {
    // Cleared first, so each early return leaves the caller with no object instead of an old one.
    r_found = {nullptr, 0};
    QKScriptTokenizer tokenizer;
    QKChunk *inner = new QKChunk(false);
    if (inner == nullptr || !tokenizer.initFromPosition(context, text)) {
        delete inner;
        return false;
    }
    // The counter is saved and put back by value, not counted down. At 65535 the increment is
    // skipped, which avoids a wrap to 0 that would turn error reports back on, and a decrement
    // afterwards would then leave the count one too low.
    uint16_t old_suppression = QKerrorsuppression;
    if (QKerrorsuppression < UINT16_MAX)
        QKerrorsuppression++;
    int32_t kind;
    // The text must be a chunk and nothing more: if the tokenizer still yields a token after the
    // parse, the text counts as naming no object.
    bool parsed = inner->parse(tokenizer, false) != 0 && tokenizer.next(kind) != kQKParseToken;
    // Sources are not evaluated for the inner chunk. A value that itself names a variable
    // therefore starts with no object and fails here, so one value cannot lead on to the next.
    bool found = parsed && inner->resolveObject(context, false, r_found) && r_found.object != nullptr;
    QKerrorsuppression = old_suppression;
    // The levels move only on success, so a text that fails to resolve leaves this node's own
    // levels as they were.
    if (found)
        takeSourceTextLevels(*inner);
    else
        context.status = kQKExecutionStatusNormal; // the inner errors were not reported
    // The levels taken over survive this delete because takeSourceTextLevels has already set the
    // inner chunk's pointers to null.
    delete inner;
    return found;
}

// The inner chunk's text levels stand in for the node's own until the source is evaluated
// again, so that a value naming no text level does not inherit an earlier one's.
void QKChunk::takeSourceTextLevels(QKChunk &inner) {
    // m_taken_text is handled as a 16-bit mask with slot i at bit i, so a seventeenth level would
    // have no bit to record that it was taken.
    static_assert(kQKChunkTextLevelCount <= 16, "a bit per text level");
    for (uint32_t i = 0; i < kQKChunkTextLevelCount; i++) {
        // A slot the inner chunk leaves empty keeps this node's own level, so levels written in
        // the script and levels from the value can stand side by side.
        if (inner.m_text[i] == nullptr)
            continue;
        uint16_t bit = uint16_t(1u << i);
        // The node's own level is saved only at the first take of a slot. Say slot 0 holds A and
        // the source brings B: A goes to m_own_text and B to m_text. If C came before a restore, B
        // would be deleted and A would stay saved. Saving again would overwrite A with B and lose
        // it.
        if ((m_taken_text & bit) == 0)
            m_own_text[i] = m_text[i];
        else
            delete m_text[i];
        m_text[i] = inner.m_text[i];
        // Ownership passes with the pointer. Without this reset both nodes would hold the same
        // level.
        inner.m_text[i] = nullptr;
        m_taken_text |= bit;
    }
    // The slots of both nodes have changed, so both are noted again, after the loop and not once
    // per slot.
    noteTextLevels();
    inner.noteTextLevels();
}

// Undoes takeSourceTextLevels: it deletes each taken level and puts the saved one back, which may
// be null if the node had none there. With a mask of 0x5 only slots 0 and 2 are touched. Calling
// it again does nothing, because the mask is 0 by then.
void QKChunk::restoreOwnTextLevels() {
    if (m_taken_text == 0)
        return;
    for (uint32_t i = 0; i < kQKChunkTextLevelCount; i++) {
        if ((m_taken_text & (1u << i)) == 0)
            continue;
        delete m_text[i];
        m_text[i] = m_own_text[i];
        m_own_text[i] = nullptr;
    }
    m_taken_text = 0;
    noteTextLevels();
}

// A variable or source whose value names the object.
bool QKChunk::resolveSource(QKExecutionContext &context, QKObjectPart &r_current) {
    // Must come before the evaluation. The new value may name fewer levels than the last one did,
    // and a leftover level would then narrow the text of the new object.
    restoreOwnTextLevels();
    // A variable takes precedence, and m_source is used only when there is none. With neither, the
    // function fails below without adding an error of its own.
    QKExpression *expr = m_variable != nullptr ? static_cast<QKExpression *>(m_variable) : m_source;
    QKStringRef text = nullptr;
    if (expr == nullptr || !context.evalExprAsString(expr, kQKExecErrorObjectControl, text))
        return false;
    // resolveText has put error suppression back and cleared the inner failure by the time it
    // returns, so the single error thrown below is the one the script sees, with the offending
    // text attached.
    bool found = resolveText(context, text, r_current);
    if (!found)
        context.legacyThrow(kQKExecErrorObjectControl, text);
    // Released only after the throw, which still uses the text, and on both the found and the
    // missed path.
    QKValueRelease(text);
    return found;
}

// The object of a kind 25 function.
static void QKChunkFunctionObject(QKExecutionContext &context, int32_t function, QKObjectPart &r_current) {
    // Functions that answer text are grouped with the one that answers their container: the
    // clicked line, text and chunk all lead to the clicked field. The exact range inside it is
    // worked out later by QKInterfaceMarkFunctionText, from the same function code.
    switch (function) {
    case kQKChunkFunctionClickCharChunk:
    case kQKChunkFunctionClickChunk:
    case kQKChunkFunctionClickField:
    case kQKChunkFunctionClickLine:
    case kQKChunkFunctionClickText:
        QKInterfaceEvalClickFieldAsObject(context, r_current);
        return;
    case kQKChunkFunctionFocusedObject:
        QKInterfaceEvalFocusedObjectAsObject(context, r_current);
        return;
    case kQKChunkFunctionFoundChunk:
    case kQKChunkFunctionFoundField:
    case kQKChunkFunctionFoundLine:
    case kQKChunkFunctionFoundText:
        QKInterfaceEvalFoundFieldAsObject(context, r_current);
        return;
    // The mouse functions resolve to the control under the mouse, which need not be a field.
    // accessProperty checks the object's type before it treats the result as a text range.
    case kQKChunkFunctionMouseCharChunk:
    case kQKChunkFunctionMouseChunk:
    case kQKChunkFunctionMouseControl:
    case kQKChunkFunctionMouseLine:
    case kQKChunkFunctionMouseText:
        QKInterfaceEvalMouseControlAsObject(context, r_current);
        return;
    case kQKChunkFunctionSelectedChunk:
    case kQKChunkFunctionSelectedField:
    case kQKChunkFunctionSelectedLine:
    case kQKChunkFunctionSelectedText:
        QKInterfaceEvalSelectedFieldAsObject(context, r_current);
        return;
    case kQKChunkFunctionSelectedImage:
        QKInterfaceEvalSelectedImageAsObject(context, r_current);
        return;
    case kQKChunkFunctionDragSource:
        QKPasteboardEvalDragSourceAsObject(context, r_current);
        return;
    case kQKChunkFunctionDragDestination:
        QKPasteboardEvalDragDestinationAsObject(context, r_current);
        return;
    // A function given kind kQKChunkKindFunction in the table needs a case above as well, or each
    // use of it ends here with an error.
    default:
        r_current = {nullptr, 0};
        context.legacyThrow(kQKExecErrorObjectNone);
        return;
    }
}

// Step one: where the levels start. False, with an error added, when there is no start;
// true with no object for a chunk that names none (no object levels, or a source left
// unevaluated).
bool QKChunk::resolveStart(QKExecutionContext &context, bool eval_sources, QKObjectPart &r_current) {
    // Starts from no object, so the cases that return early with true are recognised by the null
    // object they leave.
    r_current = {nullptr, 0};
    switch (m_kind) {
    case kQKChunkKindObject:
    case kQKChunkKindDestination:
        // Text levels alone name no object. The caller sees true with a null object, resolveObject
        // turns that into false without an error, and getObject then adds its own.
        if (m_stack == nullptr && m_background == nullptr && m_card == nullptr && m_group == nullptr &&
            m_control == nullptr)
            return true;
        if (m_url != nullptr) {
            // Stack data read from a url, named by a stack level by expression.
            QKStringRef url = nullptr;
            // The url is evaluated only once the stack level is known to be present and by
            // expression; a chunk of another shape goes straight to the error below.
            if (m_stack == nullptr || m_stack->mode != kQKChunkModeByExpression ||
                !context.evalExprAsString(m_url->start, kQKExecErrorObjectStack, url)) {
                // A failed evaluation may already have added its error. The status check keeps a
                // second one from being added, while a wrong kind of stack level, which has added
                // none, still gets one.
                if (!QKExecutionStatusIsFailure(context.status))
                    context.legacyThrow(kQKExecErrorObjectNone);
                return false;
            }
            QKValueRef data = nullptr;
            QKNetworkEvalUrl(context, url, data);
            QKValueRelease(url);
            // Success of the fetch is read from the status, since QKNetworkEvalUrl's result is not
            // examined. Whatever data was handed back is released on this path too.
            if (QKExecutionStatusIsFailure(context.status)) {
                QKValueRelease(data);
                return false;
            }
            QKInterfaceEvalBinaryStackAsObject(context, data, r_current);
            QKValueRelease(data);
            return r_current.object != nullptr;
        }
        // Object levels with no explicit start are read from the default stack; resolveStacks then
        // moves to another stack if a stack level was written.
        QKInterfaceEvalDefaultStackAsObject(context, r_current);
        break;
    case kQKChunkKindVariable:
    case kQKChunkKindSource:
        // Called with eval_sources false, as resolveText does, a variable or source is no error
        // here but simply has no object to offer.
        if (!eval_sources)
            return true;
        return resolveSource(context, r_current);
    case kQKChunkKindMe:
        // While a behaviour is in use, the object running the script is the context's and not the
        // one this node was given, so it takes precedence. kQKChunkKindThisMe below skips this
        // test and stays with m_me.
        r_current = {context.behaviourUse != nullptr ? context.object : m_me, 0};
        if (r_current.object == nullptr)
            context.legacyThrow(kQKExecErrorObjectNone);
        break;
    case kQKChunkKindThisMe:
        r_current = {m_me, 0};
        if (r_current.object == nullptr)
            context.legacyThrow(kQKExecErrorObjectNone);
        break;
    case kQKChunkKindMenuObject:
        QKEngineEvalMenuObjectAsObject(context, r_current);
        break;
    case kQKChunkKindTarget:
        QKEngineEvalTargetAsObject(context, r_current);
        break;
    case kQKChunkKindSelectedObject:
        QKInterfaceEvalSelectedObjectAsObject(context, r_current);
        break;
    case kQKChunkKindTopStack:
        QKInterfaceEvalTopStackAsObject(context, r_current);
        break;
    case kQKChunkKindClickStack:
        QKInterfaceEvalClickStackAsObject(context, r_current);
        break;
    case kQKChunkKindMouseStack:
        QKInterfaceEvalMouseStackAsObject(context, r_current);
        break;
    case kQKChunkKindFunction:
        QKChunkFunctionObject(context, m_function, r_current);
        break;
    case kQKChunkKindOwner: {
        QKObjectPart inner = {nullptr, 0};
        // For this kind m_source must hold a chunk node, since the cast is not checked.
        QKChunk *chunk = static_cast<QKChunk *>(m_source);
        // The inner chunk is resolved in full, with its sources evaluated, whatever eval_sources
        // says for this one. A miss adds an error here on top of any the inner chunk added.
        if (chunk == nullptr || !chunk->resolveObject(context, true, inner) || inner.object == nullptr) {
            context.legacyThrow(kQKExecErrorObjectControl);
            return false;
        }
        QKEngineEvalOwnerAsObject(context, inner, r_current);
        break;
    }
    default:
        // The template kinds have no case of their own: the kind itself is passed on to say which
        // template is wanted, so it must stay within the range that QKChunkKindOfFunction
        // produces.
        if (m_kind >= kQKChunkKindTemplateFirst && m_kind <= kQKChunkKindTemplateLast) {
            QKEngineEvalTemplateAsObject(context, uint32_t(m_kind), r_current);
            break;
        }
        context.legacyThrow(kQKExecErrorObjectNone);
        return false;
    }
    // The cases that break out rely on the operation or the throw before them to have reported a
    // miss, so a null object is only turned into false here.
    return r_current.object != nullptr;
}

// ---------------------------------------------------------------------------------------
// The levels.

// A level by id or by name: the number or the name its expression gives (the level's
// error when it does not evaluate).
static bool QKChunkLevelId(QKExecutionContext &context, const QKChunkSpec &spec, uint16_t error, uint32_t &r_id) {
    return context.evalExprAsUnsignedInteger(spec.start, error, r_id);
}

// On success the caller owns the name and has to release it; on failure r_name has been set to
// null first.
static bool QKChunkLevelName(QKExecutionContext &context, const QKChunkSpec &spec, uint16_t error,
                             QKNameRef &r_name) {
    r_name = nullptr;
    return context.evalExprAsName(spec.start, error, r_name);
}

// Runs one lookup by the level's mode: ordinal, id or name; any other mode is the level's
// error. The lookups are given the current object and write the next one.
template <typename Ordinal, typename ById, typename ByName>
static bool QKChunkLevel(QKExecutionContext &context, const QKChunkSpec &spec, uint16_t error, QKObjectPart &x_current,
                         Ordinal by_ordinal, ById by_id, ByName by_name) {
    // The container is copied so that the lookup reads it unchanged while x_current receives the
    // next object. The three lookups must not count on x_current still holding the container.
    QKObjectPart current = x_current;
    switch (QKChunkModeClass(spec.mode)) {
    case 26:
        // The number handed over is the mode code, from 8 to 25, and not a position counted from
        // 1. Turning it into a position is left to the lookup.
        by_ordinal(current, uint32_t(spec.mode), x_current);
        break;
    case kQKChunkModeById: {
        uint32_t id = 0;
        if (!QKChunkLevelId(context, spec, error, id))
            return false;
        by_id(current, id, x_current);
        break;
    }
    case kQKChunkModeByExpression: {
        QKNameRef name = nullptr;
        if (!QKChunkLevelName(context, spec, error, name))
            return false;
        by_name(current, name, x_current);
        QKValueRelease(name);
        break;
    }
    // Takes in mode 0 and the classes 8 and 71. A level that accepts such a mode has to deal with
    // it before calling, as resolveStacks does for kQKChunkModeThis and QKChunkCardLevel for class
    // 8.
    default:
        context.legacyThrow(error);
        return false;
    }
    // A lookup signals a miss through a null object, not through a return value. No error is added
    // for it here, which keeps a miss from being reported twice.
    return x_current.object != nullptr;
}

// Accepts a null object and answers false for it, so the level loops can test a container without
// a check of their own.
static bool QKChunkIsCard(QKObjectPart current) {
    return current.object != nullptr && current.object->getType() == kQKObjectTypeCard;
}

static bool QKChunkIsGroup(QKObjectPart current) {
    return current.object != nullptr && current.object->getType() == kQKObjectTypeGroup;
}

// The first stack level by expression: stack data in the value is the stack it holds;
// any other value is a stack name.
static bool QKChunkStackByValue(QKExecutionContext &context, const QKChunkSpec &spec, QKObjectPart &x_current) {
    // Evaluated as a plain value, not as a name, because stack data has to be recognised before
    // any conversion.
    QKValueRef value = nullptr;
    if (!context.evalExprAsValue(spec.start, kQKExecErrorObjectStack, value))
        return false;
    QKObjectPart current = x_current;
    // A stack held in the value does not depend on the current stack, so the container saved above
    // is used only for the lookup by name.
    if (QKInterfaceValueIsStackData(context, value)) {
        QKInterfaceEvalBinaryStackAsObject(context, value, x_current);
        QKValueRelease(value);
        return x_current.object != nullptr;
    }
    QKNameRef name = nullptr;
    // The value can be released as soon as the conversion has been tried, whether or not it gave a
    // name; from here on only the name is needed.
    bool named = context.convertToName(value, name);
    QKValueRelease(value);
    if (!named) {
        context.legacyThrow(kQKExecErrorObjectStack);
        return false;
    }
    QKInterfaceEvalStackOfStackByName(context, current, name, x_current);
    QKValueRelease(name);
    return x_current.object != nullptr;
}

// Stack levels: the stack, then a substack of it.
bool QKChunk::resolveStacks(QKExecutionContext &context, QKObjectPart &x_current) {
    // The start may be a card, a group or another object inside a stack, so it is first taken up
    // to its stack. The object must not be null here, which resolveObject checks before calling.
    QKStack *stack = x_current.object->getStack();
    x_current = {stack, 0};
    if (stack == nullptr) {
        context.legacyThrow(kQKExecErrorObjectNoStackData);
        return false;
    }
    const QKChunkSpec &first = *m_stack;
    // Three ways: an expression may hold stack data or a name and has its own function,
    // kQKChunkModeThis keeps the stack just found, and the rest go through QKChunkLevel. There
    // only an id can succeed, as an ordinal is answered with the stack error.
    if (first.mode == kQKChunkModeByExpression) {
        if (!QKChunkStackByValue(context, first, x_current))
            return false;
    } else if (first.mode != kQKChunkModeThis &&
               !QKChunkLevel(
                   context, first, kQKExecErrorObjectStack, x_current,
                   [&](QKObjectPart, uint32_t, QKObjectPart &r) {
                       r = {nullptr, 0};
                       context.legacyThrow(kQKExecErrorObjectStack);
                   },
                   [&](QKObjectPart c, uint32_t id, QKObjectPart &r) {
                       QKInterfaceEvalStackOfStackById(context, c, id, r);
                   },
                   [&](QKObjectPart c, QKNameRef name, QKObjectPart &r) {
                       QKInterfaceEvalStackOfStackByName(context, c, name, r);
                   }))
        return false;
    // The second entry of the list is the substack, looked up inside the stack found above.
    // Entries after it are not read.
    if (first.next == nullptr)
        return true;
    return QKChunkLevel(
        context, *first.next, kQKExecErrorObjectStack, x_current,
        [&](QKObjectPart, uint32_t, QKObjectPart &r) {
            r = {nullptr, 0};
            context.legacyThrow(kQKExecErrorObjectStack);
        },
        [&](QKObjectPart c, uint32_t id, QKObjectPart &r) { QKInterfaceEvalSubstackOfStackById(context, c, id, r); },
        [&](QKObjectPart c, QKNameRef name, QKObjectPart &r) {
            QKInterfaceEvalSubstackOfStackByName(context, c, name, r);
        });
}

// A clip level: searched in the stack; the result is final.
bool QKChunk::resolveClip(QKExecutionContext &context, QKObjectPart &x_current) {
    // resolveObject comes here only when the first control level is a clip, so any type other than
    // audio is video. Only that first level is read, and background, card and group levels are
    // passed over.
    bool audio = m_control->type == kQKChunkTypeAudioClip;
    return QKChunkLevel(
        context, *m_control, kQKExecErrorObjectControl, x_current,
        [&](QKObjectPart c, uint32_t ordinal, QKObjectPart &r) {
            (audio ? QKInterfaceEvalAudioClipOfStackByOrdinal : QKInterfaceEvalVideoClipOfStackByOrdinal)(context, c,
                                                                                                    ordinal, r);
        },
        [&](QKObjectPart c, uint32_t id, QKObjectPart &r) {
            (audio ? QKInterfaceEvalAudioClipOfStackById : QKInterfaceEvalVideoClipOfStackById)(context, c, id, r);
        },
        [&](QKObjectPart c, QKNameRef name, QKObjectPart &r) {
            (audio ? QKInterfaceEvalAudioClipOfStackByName : QKInterfaceEvalVideoClipOfStackByName)(context, c, name,
                                                                                                  r);
        });
}

// The background: the object itself, or, when a card level follows, the stack narrowed to
// the background's cards (none when there is no such background: the card level then
// misses).
bool QKChunk::resolveBackground(QKExecutionContext &context, QKObjectPart &x_current) {
    // Set when a card level follows. The lookups then answer a stack filtered to the background's
    // cards, which resolveCard must clear again; without a card level they answer the background
    // itself.
    bool scope = m_card != nullptr;
    bool found = QKChunkLevel(
        context, *m_background, kQKExecErrorObjectBackground, x_current,
        [&](QKObjectPart c, uint32_t ordinal, QKObjectPart &r) {
            if (scope)
                QKInterfaceEvalOptionalStackWithBackgroundByOrdinal(context, c, ordinal, r);
            else
                QKInterfaceEvalBackgroundOfStackByOrdinal(context, c, ordinal, r);
        },
        [&](QKObjectPart c, uint32_t id, QKObjectPart &r) {
            if (scope)
                QKInterfaceEvalOptionalStackWithBackgroundById(context, c, id, r);
            else
                QKInterfaceEvalBackgroundOfStackById(context, c, id, r);
        },
        [&](QKObjectPart c, QKNameRef name, QKObjectPart &r) {
            if (scope)
                QKInterfaceEvalOptionalStackWithBackgroundByName(context, c, name, r);
            else
                QKInterfaceEvalBackgroundOfStackByName(context, c, name, r);
        });
    // With a card level to come, a missing background is not yet a failure: true is returned with
    // a null object as long as no error was raised. resolveCard has to be ready for that null.
    return found || (scope && !QKExecutionStatusIsFailure(context.status));
}

static bool QKChunkCardLevel(QKExecutionContext &context, const QKChunkSpec &card, bool marked, bool of_background,
                             QKObjectPart &x_current) {
    // Class 8 asks for no card lookup: the object already reached is kept, and only a null one
    // fails.
    if (QKChunkModeClass(card.mode) == 8)
        return x_current.object != nullptr;
    // After a background level the container has to stay as it is, filtered or null. Otherwise the
    // search starts from the stack that holds the current object, so a start such as another card
    // of that stack works as well. That object cannot be null, since only a background level lets
    // null through.
    if (!of_background)
        x_current = {x_current.object->getStack(), 0};
    return QKChunkLevel(
        context, card, kQKExecErrorObjectCard, x_current,
        [&](QKObjectPart c, uint32_t ordinal, QKObjectPart &r) {
            if (of_background)
                QKInterfaceEvalCardOfBackgroundByOrdinal(context, c, marked, ordinal, r);
            else
                QKInterfaceEvalCardOfStackByOrdinal(context, c, marked, ordinal, r);
        },
        [&](QKObjectPart c, uint32_t id, QKObjectPart &r) {
            if (of_background)
                QKInterfaceEvalCardOfBackgroundById(context, c, marked, id, r);
            else
                QKInterfaceEvalCardOfStackById(context, c, marked, id, r);
        },
        [&](QKObjectPart c, QKNameRef name, QKObjectPart &r) {
            if (of_background)
                QKInterfaceEvalCardOfBackgroundByName(context, c, marked, name, r);
            else
                QKInterfaceEvalCardOfStackByName(context, c, marked, name, r);
        });
}

// After a background level the current object is the filtered stack (or none); the
// filter never outlives the card level, whatever it answers.
bool QKChunk::resolveCard(QKExecutionContext &context, QKObjectPart &x_current) {
    bool of_background = m_background != nullptr;
    // The stack is remembered before the lookup because x_current is overwritten with the card. A
    // null object means the background was not found, and then there is no filter to clear.
    QKStack *filtered = of_background && x_current.object != nullptr ? x_current.object->getStack() : nullptr;
    // Bit 0 of m_flags limits the search to marked cards.
    bool found = QKChunkCardLevel(context, *m_card, (m_flags & 1) != 0, of_background, x_current);
    // Cleared before the result is looked at. A return placed ahead of this on a miss would leave
    // the stack showing only the background's cards to later lookups.
    if (filtered != nullptr)
        filtered->clearBackgroundFilter();
    return found;
}


// Groups, outermost first. A group id not on the card is looked for in the whole stack
// when a stack level and no card level were written.
bool QKChunk::resolveGroups(QKExecutionContext &context, QKObjectPart &x_current) {
    // Matters only for lookups by id; names and ordinals stay within the current card or group.
    bool whole_stack = m_stack != nullptr && m_card == nullptr;
    for (const QKChunkSpec *spec = m_group; spec != nullptr; spec = spec->next) {
        uint32_t scope = uint32_t(spec->qualifier);
        // Worked out afresh for each level, since the container changes. For a group inside a
        // group on a card, the first pass has the card and uses the card lookups with their scope,
        // and the second has the outer group and uses the group lookups, which take no scope.
        bool on_card = QKChunkIsCard(x_current);
        if (!on_card && !QKChunkIsGroup(x_current)) {
            context.legacyThrow(kQKExecErrorChunkControlContainer);
            return false;
        }
        bool found = QKChunkLevel(
            context, *spec, kQKExecErrorObjectBackground, x_current,
            [&](QKObjectPart c, uint32_t ordinal, QKObjectPart &r) {
                if (on_card)
                    QKInterfaceEvalGroupOfCardByOrdinal(context, c, scope, ordinal, r);
                else
                    QKInterfaceEvalGroupOfGroupByOrdinal(context, c, ordinal, r);
            },
            [&](QKObjectPart c, uint32_t id, QKObjectPart &r) {
                if (!on_card)
                    QKInterfaceEvalGroupOfGroupById(context, c, id, r);
                else if (whole_stack)
                    QKInterfaceEvalGroupOfCardOrStackById(context, c, scope, id, r);
                else
                    QKInterfaceEvalGroupOfCardById(context, c, scope, id, r);
            },
            [&](QKObjectPart c, QKNameRef name, QKObjectPart &r) {
                if (on_card)
                    QKInterfaceEvalGroupOfCardByName(context, c, scope, name, r);
                else
                    QKInterfaceEvalGroupOfGroupByName(context, c, name, r);
            });
        if (!found)
            return false;
    }
    return true;
}

// Controls, outermost first; a control id is looked for in the whole stack whenever no
// card level was written. A menu is a button of the stack's menu bar group.
bool QKChunk::resolveControls(QKExecutionContext &context, QKObjectPart &x_current) {
    // Wider than the rule in resolveGroups, which also asks for a written stack level.
    bool whole_stack = m_card == nullptr;
    for (const QKChunkSpec *spec = m_control; spec != nullptr; spec = spec->next) {
        uint32_t type = uint32_t(spec->type);
        uint32_t scope = uint32_t(spec->qualifier);
        if (type == kQKChunkTypeMenu) {
            // The current object is swapped for the menu bar group, so the container test below
            // sees a group and the button is searched for there, not on the card.
            QKObjectPart current = x_current;
            QKInterfaceEvalMenubarAsObject(context, current, x_current);
            if (x_current.object == nullptr)
                return false;
            type = kQKObjectTypeButton;
        }
        // Has to follow the menu step, which may just have replaced a card by a group.
        bool on_card = QKChunkIsCard(x_current);
        if (!on_card && !QKChunkIsGroup(x_current)) {
            context.legacyThrow(kQKExecErrorChunkControlContainer);
            return false;
        }
        bool found = QKChunkLevel(
            context, *spec, kQKExecErrorObjectControl, x_current,
            [&](QKObjectPart c, uint32_t ordinal, QKObjectPart &r) {
                if (on_card)
                    QKInterfaceEvalObjectOfCardByOrdinal(context, c, type, scope, ordinal, r);
                else
                    QKInterfaceEvalObjectOfGroupByOrdinal(context, c, type, ordinal, r);
            },
            [&](QKObjectPart c, uint32_t id, QKObjectPart &r) {
                if (!on_card)
                    QKInterfaceEvalObjectOfGroupById(context, c, type, id, r);
                else if (whole_stack)
                    QKInterfaceEvalObjectOfCardOrStackById(context, c, type, scope, id, r);
                else
                    QKInterfaceEvalObjectOfCardById(context, c, type, scope, id, r);
            },
            [&](QKObjectPart c, QKNameRef name, QKObjectPart &r) {
                if (on_card)
                    QKInterfaceEvalObjectOfCardByName(context, c, type, scope, name, r);
                else
                    QKInterfaceEvalObjectOfGroupByName(context, c, type, name, r);
            });
        // The control found becomes the container of the next level, so a further level works only
        // if this one is a group; after any other control the next pass throws
        // kQKExecErrorChunkControlContainer.
        if (!found)
            return false;
    }
    return true;
}

// Objects below the card, group and background that stand as a start by themselves:
// controls and clips.
static bool QKChunkIsLeafObject(QKObject *object) {
    // The range test depends on the order of the object type codes, with clips and fields at its
    // ends. A new type placed between them counts as a leaf unless it is excluded here by name.
    uint32_t type = object->getType();
    return type >= kQKObjectTypeAudioClip && type <= kQKObjectTypeField && type != kQKObjectTypeBackground &&
           type != kQKObjectTypeCard && type != kQKObjectTypeGroup;
}

// r_found is filled in only at the three successful exits, so false comes with a null object.
// False does not promise that an error was added: a chunk with no start object fails silently, and
// getObject is the one that makes up for it.
bool QKChunk::resolveObject(QKExecutionContext &context, bool eval_sources, QKObjectPart &r_found) {
    r_found = {nullptr, 0};
    QKObjectPart current;
    if (!resolveStart(context, eval_sources, current) || current.object == nullptr)
        return false;
    // Nothing lies inside a leaf object, so the object levels are skipped. A part of 0 is replaced
    // by the id of the object's card when it has one, and a part already set is kept.
    if (QKChunkIsLeafObject(current.object)) {
        QKCard *card = current.part == 0 ? current.object->getCard(0) : nullptr;
        if (card != nullptr)
            current.part = card->getId();
        r_found = current;
        return true;
    }
    if (m_stack != nullptr && !resolveStacks(context, current))
        return false;
    // Clips are looked up in the stack itself, so this comes before the card steps, which would
    // move the current object away from the stack.
    if (m_control != nullptr &&
        (m_control->type == kQKChunkTypeAudioClip || m_control->type == kQKChunkTypeVideoClip)) {
        if (!resolveClip(context, current))
            return false;
        r_found = current;
        return true;
    }
    if (m_background != nullptr && !resolveBackground(context, current))
        return false;
    if (m_card != nullptr) {
        if (!resolveCard(context, current))
            return false;
    } else if (m_group != nullptr || m_control != nullptr) {
        // The group and control loops accept only a card or a group as container. With no card
        // level written, the current card is fetched first to serve as one.
        QKObjectPart stack = current;
        QKInterfaceEvalThisCardOfStack(context, stack, current);
        if (current.object == nullptr)
            return false;
    }
    if (m_group != nullptr && !resolveGroups(context, current))
        return false;
    if (m_control != nullptr && !resolveControls(context, current))
        return false;
    // An operation may hand back an object and still have raised an error; the status decides, and
    // such an object is not passed on.
    if (QKExecutionStatusIsFailure(context.status))
        return false;
    r_found = current;
    return true;
}

// ---------------------------------------------------------------------------------------
// The object a chunk names.

bool QKChunk::getObject(QKExecutionContext &context, bool eval_sources, QKObject *&r_object, uint32_t &r_part) {
    QKObjectPart found;
    bool resolved = resolveObject(context, eval_sources, found);
    r_object = found.object;
    r_part = found.part;
    if (resolved)
        return true;
    // Adds an error only when none is pending, so a specific one from a level is not followed by a
    // general one, yet a false from here comes with a failure status or with this error thrown.
    if (!QKExecutionStatusIsFailure(context.status))
        context.legacyThrow(kQKExecErrorChunkNoSuchObject);
    return false;
}

// The operations through which the modules parse and resolve object references.
static QKChunk *ParseReference(QKScriptTokenizer &tokenizer) {
    QKChunk *chunk = new QKChunk(false);
    if (chunk == nullptr)
        return nullptr;
    // Only the result 1 is accepted, while resolveText takes any result but 0. Tokens after the
    // chunk are left in the tokenizer for the caller. The caller owns the returned node and gives
    // it back through DestroyReference.
    if (chunk->parse(tokenizer, false) == 1)
        return chunk;
    delete chunk;
    return nullptr;
}

static bool GetReferenceObject(QKChunk *chunk, QKExecutionContext &context, bool eval_sources, QKObject *&r_object,
                               uint32_t &r_part) {
    return chunk->getObject(context, eval_sources, r_object, r_part);
}

static void DestroyReference(QKChunk *chunk) {
    delete chunk;
}

// The other modules reach chunks through these three functions. The parse and destroy entries
// belong together, as the node is created with new in one and deleted in the other.
static const QKObjectReferenceOperations kReferenceOperations = {
    .parse = ParseReference,
    .get_object = GetReferenceObject,
    .destroy = DestroyReference,
};
// The comma expression does the assignment while the program's statics are initialised and yields
// true for the constant. The order between source files is not fixed by the language, so static
// initialisers elsewhere cannot count on the pointer being set.
[[maybe_unused]] static const bool s_references_installed = (QKobjectreferences = &kReferenceOperations, true);

bool QKChunk::getObjectForCustomProperty(QKExecutionContext &context, QKObject *&r_object, uint32_t &r_part) {
    // The position is set again before each throw below, because evaluating the chunk's
    // expressions may move it and the error should point at this node.
    context.line = line;
    context.column = column;
    QKObjectPart found;
    if (!resolveObject(context, true, found)) {
        r_object = nullptr;
        r_part = 0;
        context.line = line;
        context.column = column;
        context.legacyThrow(kQKExecErrorChunkNoObject);
        return false;
    }
    // Can only be asked after the object is resolved. A variable's value may itself name a text
    // level, and such levels join this node during resolveSource, so an earlier test would miss
    // them.
    if (hasTextPart()) {
        r_object = nullptr;
        r_part = 0;
        context.line = line;
        context.column = column;
        context.legacyThrow(kQKExecErrorChunkCustomOfText);
        return false;
    }
    r_object = found.object;
    r_part = found.part;
    return true;
}

// ---------------------------------------------------------------------------------------
// Properties through a chunk.

// A text range's record: the kind the chunk names first (a pure line or paragraph chunk,
// or a line function, asks for paragraph ranges; any other text chunk for character
// ranges), then the other kind. A record without the accessor wanted counts as missing.
static const QKPropertyInfo *QKChunkFindRangeRecord(const QKObject *object, bool lines, bool set, uint32_t which,
                                                    bool effective, bool is_array) {
    const QKPropertyTable *table = object->getPropertyTable();
    // For a line chunk the paragraph records are tried first and then the character ones; for any
    // other chunk it is the other way round.
    const uint32_t kinds[2] = {lines ? kQKPropertyChunkParagraphs : kQKPropertyChunkCharacters,
                               lines ? kQKPropertyChunkCharacters : kQKPropertyChunkParagraphs};
    for (uint32_t kind : kinds) {
        const QKPropertyInfo *info = QKPropertyTableFind(table, kind, which, effective, is_array);
        // A record that can be read but not set is passed over when setting, and the other kind
        // still gets its turn. Null means that neither kind has the accessor, which accessProperty
        // reports as not readable or not writable.
        if (info != nullptr && (set ? info->setter : info->getter) != nullptr)
            return info;
    }
    return nullptr;
}

// accessProperty hands the address of one QKFieldChunkTarget to the accessors of fields and
// buttons alike. These four members must therefore keep the same offsets in both structures; the
// members after them are not covered by the check.
static_assert(offsetof(QKFieldChunkTarget, object) == offsetof(QKButton::LineRangeRef, object) &&
                  offsetof(QKFieldChunkTarget, part_id) == offsetof(QKButton::LineRangeRef, part_id) &&
                  offsetof(QKFieldChunkTarget, start) == offsetof(QKButton::LineRangeRef, start) &&
                  offsetof(QKFieldChunkTarget, end) == offsetof(QKButton::LineRangeRef, end),
              "a button's line records read the text-range target as their own");

// Properties through a chunk. A text range is a range of a field's or a button's text: the
// object's text is marked (forcing missing lines and items when setting), the record found
// by range kind, and the value fetched or stored with the marked range (and the key of the
// keyed form) as target.
bool QKChunk::accessProperty(QKExecutionContext &context, bool set, uint32_t which, QKNameRef key, bool effective,
                             QKExecValue &x_value) {
    QKObject *object = nullptr;
    uint32_t part = 0;
    if (!getObject(context, true, object, part)) {
        // When setting, the value is used up even on failure, so this path and the text range
        // paths below clear it. When getting, x_value is left alone on failure.
        if (set)
            QKExecValueClear(x_value);
        return false;
    }
    // Tested after getObject for the same reason as in getObjectForCustomProperty: the text levels
    // may have come from the value of a variable.
    if (!hasTextPart()) {
        if (!set)
            return object->getProperty(context, part, which, key, effective, x_value);
        if (!object->setProperty(context, part, which, key, effective, x_value))
            return false;
        // The change is marked only after the store succeeded, so a refused value causes no
        // update.
        object->markChanged(which);
        return true;
    }
    context.line = line;
    context.column = column;
    uint32_t type = object->getType();
    // An empty key is treated like no key: the plain record is searched for and the target's key
    // is null.
    bool is_array = key != nullptr && !QKNameIsEmpty(key);
    const QKPropertyInfo *info = nullptr;
    if (type != kQKObjectTypeField && type != kQKObjectTypeButton)
        context.legacyThrow(kQKExecErrorChunkTextRangeProperty);
    else if ((info = QKChunkFindRangeRecord(object, isLineChunk(), set, which, effective, is_array)) == nullptr)
        context.legacyThrow(set ? kQKExecErrorChunkNotWritable : kQKExecErrorChunkNotReadable);
    // Gathers both failures, the wrong object type and the missing accessor. It comes before any
    // text is fetched, so there is only the value to clear.
    if (info == nullptr) {
        if (set)
            QKExecValueClear(x_value);
        return false;
    }
    QKObjectPart found = {object, part};
    QKTextChunkRange range = {nullptr, 0, 0, 0};
    // A function that answers text supplies its own range, such as the selected characters. For
    // any other chunk, including a function that names a whole field, the range begins as the
    // container's full text, and markText narrows it.
    if (m_kind == kQKChunkKindFunction && !QKChunkFunctionNamesObject(m_function))
        QKInterfaceMarkFunctionText(context, found, m_function, range);
    else
        QKInterfaceFetchContainerText(context, found, range);
    bool ok = range.text != nullptr && !QKExecutionStatusIsFailure(context.status);
    // Without text levels the range stays as fetched: the found text is then used as it is. The
    // second argument lets missing lines and items be forced only when setting, so reading does
    // not alter the range's text.
    if (ok && m_text_set != 0 && !markText(context, set, false, range)) {
        context.line = line;
        context.column = column;
        context.legacyThrow(kQKExecErrorChunkMark);
        ok = false;
    }
    // When there is no range, the branch at the end makes sure that the status is a failure, even
    // if the text was missing without any error being raised.
    if (ok) {
        // The target borrows the text and the key and takes no ownership. A negative count of
        // added characters becomes 0: -1 gives 0 and 2 stays 2, where a bare cast would turn -1
        // into 4294967295.
        QKFieldChunkTarget target = {object,      part,       range.start,
                                     range.end,   range.text, range.added > 0 ? uint32_t(range.added) : 0u,
                                     is_array ? key : nullptr};
        // Set once more, since working out the range may have evaluated other expressions and
        // moved the position.
        context.line = line;
        context.column = column;
        ok = set ? QKExecStoreProperty(context, *info, &target, x_value)
                 : QKExecFetchProperty(context, *info, &target, x_value);
        // The accessor may return true and still leave a failure in the status; the object is then
        // not marked as changed.
        ok = ok && !QKExecutionStatusIsFailure(context.status);
        if (ok && set)
            object->markChanged(which);
    } else if (!QKExecutionStatusIsFailure(context.status))
        context.status = kQKExecutionStatusError;
    // Released after the accessor has run, because the target points to this text, and on the
    // failed paths as well.
    QKValueRelease(range.text);
    if (set)
        QKExecValueClear(x_value);
    return ok;
}

bool QKChunk::markFieldText(QKExecutionContext &context, const QKObjectPart &field, bool whole, QKTextChunkRange &r_range) {
    // Unlike accessProperty, this takes the object from the caller, calls markText even when there
    // are no text levels, and never forces missing lines. r_range.text is not released here, so it
    // stays with the caller, also when false is returned after the text was fetched.
    r_range = {nullptr, 0, 0, 0};
    if (m_kind == kQKChunkKindFunction && !QKChunkFunctionNamesObject(m_function))
        QKInterfaceMarkFunctionText(context, field, m_function, r_range);
    else
        QKInterfaceFetchContainerText(context, field, r_range);
    return r_range.text != nullptr && !QKExecutionStatusIsFailure(context.status) &&
           markText(context, false, whole, r_range);
}

bool QKChunk::getProperty(QKExecutionContext &context, uint32_t which, QKNameRef key, bool effective,
                          QKExecValue &r_value) {
    // accessProperty does not touch the value on its failing get paths before the accessor runs,
    // so it is set to none here.
    r_value = kQKExecValueNone;
    return accessProperty(context, false, which, key, effective, r_value);
}

// The caller should treat x_value as used up after the call, whatever the result.
bool QKChunk::setProperty(QKExecutionContext &context, uint32_t which, QKNameRef key, bool effective,
                          QKExecValue &x_value) {
    return accessProperty(context, true, which, key, effective, x_value);
}

// ---------------------------------------------------------------------------------------
// Object references of the debugger: a text parsed and resolved as a chunk.

static bool QKChunkResolveReference(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found) {
    // A temporary node, gone on return. Any text levels the reference names are taken into it and
    // vanish with it, so the debugger gets the object and part only.
    QKChunk chunk(false);
    return chunk.resolveReferenceText(context, text, r_found);
}

bool QKChunk::resolveReferenceText(QKExecutionContext &context, QKStringRef text, QKObjectPart &r_found) {
    // resolveText sets the status to normal when it fails, which would wipe out an error the
    // context already carried. Putting the old status back keeps a debugger query from changing
    // the state of the running script.
    uint32_t old_status = context.status;
    bool found = resolveText(context, text, r_found);
    context.status = old_status;
    return found;
}

// Installed once for the whole program: the chunk node is linked wherever scripts run.
static const bool s_resolver_installed = (QKInterfaceSetDefaultObjectReferenceResolver(QKChunkResolveReference), true);
