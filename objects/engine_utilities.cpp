// Small engine-level services (see engine_utilities.h).
#include "objects/engine_utilities.h"

#include "controls/player.h"
#include "stacks/dispatcher.h"
#include "images/image.h"
#include "images/image_editable.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/audio_clip.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "script/execution_globals.h"
#include "stacks/stack.h"
#include "script/execution_context.h"
#include "text/field/field.h"
#include "text/field/text_state.h"
#include "script/variable.h"

#include <cstring>

// Gathers engine services built on global state: the playing audio clip, the busy cursor, matching
// of object descriptions, the current tool and default handlers for URLs, server settings and put.
// Polling or aborting a clip ends in one stop routine, which empties the global pointer before it
// sends its message. A tool change winds up painting and undo, stores the new tool, then settles
// selection, text focus and cursors and finally tells listeners and the script. The URL and server
// defaults do nothing or return fixed values.
QKAudioClip *QKplayingaudioclip;
QKStack *QKaudioclipnotifystack;

// Execution error of a tool that does not exist.
constexpr uint32_t kQKErrorNoSuchTool = 61;

// ---------------------------------------------------------------------------------------
// The audio clip that plays.

void QKAudioClipStopCurrent() {
    QKAudioClip *clip = QKplayingaudioclip;
    if (clip == nullptr)
        return;
    // Both globals are emptied before the message goes out, so a handler that stops the clip again
    // finds none, and one that starts another does not have it wiped afterwards.
    QKplayingaudioclip = nullptr;
    if (QKaudioclipnotifystack != nullptr) {
        QKStack *stack = QKaudioclipnotifystack;
        QKaudioclipnotifystack = nullptr;
        QKCard *card = stack->getCurrentCard();
        if (card != nullptr)
            card->messageWithString(QKN_playStopped, QKNameGetString(clip->getName()));
    }
    // Deletion comes last because the message still needs the clip's name. A clip that is not
    // disposable is left to its owner.
    if (clip->isDisposable())
        delete clip;
}

void QKAudioClipPollCurrent() {
    // A false result from play() means the clip has nothing further to play, so it is finished off
    // here.
    if (QKplayingaudioclip != nullptr && !QKplayingaudioclip->play())
        QKAudioClipStopCurrent();
}

void QKAudioClipAbortCurrent() {
    if (QKplayingaudioclip == nullptr)
        return;
    // The clip itself is stopped first, because QKAudioClipStopCurrent empties the pointer and may
    // delete the clip.
    QKplayingaudioclip->stop(true);
    QKAudioClipStopCurrent();
}

// ---------------------------------------------------------------------------------------
// The busy cursor.

static void SetWatchCursor(QKStack *stack, bool flag, bool shown) {
    // A locked cursor keeps everything as it is, including QKwatchcursor, so a show or hide made
    // meanwhile is not remembered.
    if (QKlockcursor)
        return;
    QKwatchcursor = shown;
    // Without a stack the one under the mouse is used, then the default stack. If neither exists,
    // only the global flag changes.
    if (stack == nullptr)
        stack = QKmousestack != nullptr ? QKmousestack : QKdefaultstack;
    if (stack != nullptr)
        stack->resetCursor(flag);
}

void QKWatchCursorShow(QKStack *stack, bool flag) {
    SetWatchCursor(stack, flag, true);
}

void QKWatchCursorHide(QKStack *stack, bool flag) {
    SetWatchCursor(stack, flag, false);
}

// ---------------------------------------------------------------------------------------
// Object names.

// By the object type codes, so that 51 is a scrollbar and 52 a player.
const char *const QKObjectTypeWords[kQKObjectTypeWordCount] = {
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "stack",       // 41
    "audioclip",   // 42
    "videoclip",   // 43
    "background",  // 44
    "card",        // 45
    "",            // 46
    "group",       // 47
    "",            // 48
    "button",      // 49
    "",            // 50
    "scrollbar",   // 51
    "player",      // 52
    "image",       // 53
    "graphic",     // 54
    "EPS",         // 55
    "magnifier",   // 56
    "colorPalette", // 57
    "field",       // 58
};

bool QKObjectNameMatches(QKStringRef name, uint32_t type, QKNameRef object_name) {
    // An unnamed object matches nothing, and neither does empty text; otherwise the two would
    // compare equal.
    if (object_name == nullptr || QKNameIsEmpty(object_name) || QKStringIsEmpty(name))
        return false;
    QKStringRef object_text = QKNameGetString(object_name);
    if (QKStringIsEqualTo(name, object_text, kQKStringOptionCaseless))
        return true;
    uint32_t quote;
    // The second accepted form is a type word followed by the name in quotes, such as button "OK".
    if (type >= kQKObjectTypeWordCount || !QKStringFirstIndexOfChar(name, '"', 0, kQKStringOptionExact, quote))
        return false;
    uint32_t start = quote + 1, length = QKStringGetLength(object_text);
    // For button "OK" the quote is at 7, start is 8 and length 2, so the closing quote is expected
    // at 10, inside the 11 characters. The bound is tested before that character is read. Text
    // after the closing quote is not compared.
    if (start + length >= QKStringGetLength(name) || QKStringGetCharAtIndex(name, start + length) != '"' ||
        !QKStringSubstringIsEqualTo(name, start, length, object_text, kQKStringOptionCaseless))
        return false;
    const char *word = QKObjectTypeWords[type];
    // The length test keeps the word wholly before the quote, so it cannot match characters of the
    // quoted name.
    return std::strlen(word) <= quote && QKStringBeginsWithCString(name, word, kQKStringOptionCaseless);
}

// ---------------------------------------------------------------------------------------
// Tools.

const char *const QKToolNames[kQKToolCount] = {
    "undefined", "browse",  "brush",   "bucket",          "button",  "curve",   "dropper",
    "eraser",    "field",   "graphic", "help",            "image",   "lasso",   "line",
    "oval",      "pencil",  "pointer", "polygon",         "rectangle", "regular polygon",
    "rounded rectangle", "scrollbar", "player", "browser", "select", "spray", "text",
};

// The first tool whose name begins with the same three characters (exactly), or -1.
static int32_t ToolByName(QKStringRef name) {
    // Fewer than three characters cannot form the prefix, so such a name finds no tool.
    if (name == nullptr || QKStringGetLength(name) < 3)
        return -1;
    char prefix[4] = {};
    for (uint32_t i = 0; i < 3; i++) {
        char16_t unit = QKStringGetCharAtIndex(name, i);
        // The tool names are plain ASCII, so a character beyond it cannot match, and narrowing it
        // to char could produce a false match.
        if (unit >= 0x80)
            return -1;
        prefix[i] = char(unit);
    }
    // Just the first three characters count: "pencil tool" is cut to "pen" and gives 15. If
    // several names share a prefix, the earliest in the table wins.
    for (uint32_t t = 0; t < kQKToolCount; t++)
        if (std::strncmp(QKToolNames[t], prefix, 3) == 0)
            return int32_t(t);
    return -1;
}

// Tells the stack's listeners that the tool changed (event 3).
static bool NotifyToolChanged(QKStack *stack, void *) {
    stack->notifyListeners(QKStack::kQKStackEventToolChanged, nullptr);
    return true;
}

void QKChooseToolByIndexOrName(QKExecutionContext &ctx, QKStringRef name, uint32_t index) {
    QKoldtool = QKtool;
    // A nonzero index takes precedence and the name is then ignored. Zero means "use the name", so
    // tool 0 can be reached by name alone. An index past the table gives -1 and raises the error
    // below.
    int32_t tool = index != 0 ? (index < kQKToolCount ? int32_t(index) : -1) : ToolByName(name);
    if (tool < 0) {
        ctx.legacyThrow(kQKErrorNoSuchTool);
        return;
    }
    // Choosing the current tool again ends here: undo and selections survive and no message is
    // sent.
    if (uint32_t(tool) == QKtool)
        return;
    // The painted image's pending polygon or curve ends, its selection goes unless the select
    // tool comes, and it is painted no more.
    if (QKImage *painted = QKpaintedimage) {
        painted->finishPendingShape();
        if (tool != kQKImageToolSelect)
            painted->dropSelection();
        QKpaintedimage = nullptr;
    }
    // The image with the selection need not be the painted one, so it is handled separately.
    if (tool != kQKImageToolSelect && QKselectionimage != nullptr)
        QKselectionimage->dropSelection();
    if (QKundolist != nullptr)
        QKundolist->freeAll();
    // From here on QKtool holds the new tool, which the cursor, player and listener calls below
    // depend on.
    QKtool = uint32_t(tool);
    if (QKtool != kQKToolPointer && QKselectionlist != nullptr)
        QKselectionlist->clear(false);
    // Editing text belongs to the browse tool: the focused field's stack gives up the focus
    // under any other.
    if (QKField *field = QKactivefield) {
        QKStack *field_stack = field->getStack();
        if (field->getStateBits(kQKObjectStateFocused) && field_stack != nullptr &&
            field_stack->getTool() != kQKToolBrowse) {
            if (field_stack->getStateBits(kQKStackStateKeyFocus))
                field_stack->keyUnfocus();
            else if (QKCard *card = field_stack->getCurrentCard())
                card->keyUnfocus(); // a stack without a window: its card lets the field go
        }
    }
    QKStack *stack = ctx.object != nullptr ? ctx.object->getStack() : nullptr;
    if (stack != nullptr)
        stack->resetCursor(true);
    if (QKtool == kQKToolBrowse && QKstacks != nullptr)
        QKstacks->resetIdle();
    if (QKtopstack != nullptr)
        QKtopstack->updateToolCursor();
    QKPlayerToolChanged();
    if (QKdispatcher != nullptr)
        QKdispatcher->forEachStack(NotifyToolChanged, nullptr);
    // The script hears of the change last, when all the state is settled. Without an object, or if
    // the string cannot be made, the message is dropped but the tool stays changed.
    QKStringRef tool_name;
    if (ctx.object != nullptr && QKStringCreateWithCString(QKToolNames[tool], tool_name)) {
        ctx.object->messageWithString(QKN_newTool, tool_name);
        QKValueRelease(tool_name);
    }
}

// ---------------------------------------------------------------------------------------
// Built-in defaults.

void QKUrlDefaultGet(QKExecutionContext &ctx, QKStringRef url) {}
// The URL defaults ignore their arguments and leave ctx untouched, so they raise no error and
// deliver no result.
void QKUrlDefaultPut(QKExecutionContext &ctx, QKValueRef data, QKStringRef url) {}
void QKUrlDefaultPost(QKExecutionContext &ctx, QKValueRef data, QKStringRef url) {}
void QKUrlDefaultDelete(QKExecutionContext &ctx, QKStringRef url) {}
void QKUrlDefaultLoad(QKExecutionContext &ctx, QKStringRef url, QKStringRef message) {}
void QKUrlDefaultUnload(QKExecutionContext &ctx, QKStringRef url) {}

// The setters of this group discard their value, so each getter keeps returning its constant:
// after setting the line endings to 0 the getter still gives 2.
uint32_t QKServerDefaultGetErrorMode() { return 0; }
void QKServerDefaultSetErrorMode(uint32_t mode) {}
uint32_t QKServerDefaultGetOutputTextEncoding() { return 1; }
void QKServerDefaultSetOutputTextEncoding(uint32_t encoding) {}
uint32_t QKServerDefaultGetOutputLineEndings() { return 2; }
void QKServerDefaultSetOutputLineEndings(uint32_t endings) {}
uint32_t QKServerDefaultGetSessionLifetime() { return 0; }
void QKServerDefaultSetSessionLifetime(uint32_t seconds) {}
// The string getters return a retained reference, so the caller releases it like any other string.
QKStringRef QKServerDefaultGetSessionSavePath() { return QKValueRetain(kQKEmptyString); }
QKStringRef QKServerDefaultGetSessionCookieName() { return QKValueRetain(kQKEmptyString); }
QKStringRef QKServerDefaultGetSessionId() { return QKValueRetain(kQKEmptyString); }
void QKServerDefaultSetSessionSavePath(QKStringRef path) {}
void QKServerDefaultSetSessionCookieName(QKStringRef name) {}
void QKServerDefaultSetSessionId(QKStringRef id) {}

bool QKPutDefault(QKExecutionContext &ctx, uint32_t kind, QKValueRef value) {
    uint32_t mode;
    // Kinds 1 and 4 replace the contents, 2 puts the value before them and 3 after: with "b"
    // stored, kind 2 and "a" give "ab". Other kinds return false before the variable is looked up.
    switch (kind) {
    case 1:
    case 4: mode = kQKVariableSetInto; break;
    case 2: mode = kQKVariableSetBefore; break;
    case 3: mode = kQKVariableSetAfter; break;
    default: return false;
    }
    // The predefined name may still be null, and the global may not exist; in both cases the put
    // reports false and throws nothing here.
    QKVariable *msg = QKN_msg != nullptr ? QKVariable::findGlobal(QKN_msg) : nullptr;
    return msg != nullptr && msg->set(ctx, value, mode);
}

bool QKPutDefaultUnsupported(QKExecutionContext &ctx, uint32_t kind, QKValueRef value) {
    return false;
}
