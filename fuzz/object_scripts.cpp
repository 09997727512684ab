// Whole scripts over the object model, run on an open stack of the engine as the runner opens
// it. The first byte chooses the form of the rest:
//
//   even   the rest drives a small grammar (below): handlers for the new, delete, open and
//          close messages, each of which may itself create, delete or go, and a "test"
//          handler of statements, each inside a try, over cards, buttons, fields, groups
//          and scrollbars: create, clone, copy, cut, paste and delete; set of properties to
//          values of a dictionary; put, delete and text styles of chunks of the open card's
//          fields and of fields of other cards (tabs, styled runs, right-to-left text);
//          sort, find and mark; go; select, the bare delete and undo; reads of what is there;
//   odd    the rest is script text (UTF-8), the stack's script, whose "test" handler runs
//          (the seeds are the scripts of the script-level cases).
//
// After the message the stack's cards, their controls (name, id) and the fields' texts are
// described by a handler of the fuzzer's own, the stack is saved through the stack-file
// writer into memory, closed and deleted, read back through the file reader and described
// again: both descriptions must be the same. Nothing may crash, leak or trip a sanitizer. A
// script runs at most two seconds (an abort, as the abort key gives it); the set-up's abort
// check looks every time.
//
// With QK_FUZZ_SCRIPT set in the environment each input's script is written to standard
// error first, so that a finding becomes a script to read.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "fuzz_stack_save.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "runtime/transfer_data.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/execution_globals.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "tools/engine/tool_engine.h"

namespace {

// ---------------------------------------------------------------------------------------
// The watchdog: the plain display, whose abort check answers true once the input's time is
// up, so that a loop the input made ends as an aborted script.

using Clock = std::chrono::steady_clock;
Clock::time_point s_deadline;

class WatchdogDisplay : public QKDisplay {
public:
    WatchdogDisplay() { setAbortCheckDue(&kQKAbortCheckAlways); }
    bool checkAbortKey() override { return Clock::now() > s_deadline; }
};

QKMemoryFileHandle *s_out = nullptr;
QKMemoryFileHandle *s_err = nullptr;

// ---------------------------------------------------------------------------------------
// The grammar.

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t pick(uint32_t count) { return byte() % count; }
    template <size_t N> const char *one(const char *const (&words)[N]) { return words[pick(N)]; }
    // A value or text, plain where the build asks for it.
    template <size_t N> const char *text(const char *const (&words)[N]) { return words[pick(N)]; }

private:
    const uint8_t *m_data;
    size_t m_size, m_at = 0;
};

const char *const kControlKinds[] = {"button", "field", "group", "scrollbar"};
const char *const kNamePrefixes[] = {"b", "f", "g", "s"};
const char *const kCardRefs[] = {"this card",  "card 1",     "card 2",    "card 3",        "next card",
                                 "prev card",  "last card",  "card \"c1\"", "card \"c2\"", "first card",
                                 "card 70000", "card -1"};
const char *const kGoTargets[] = {"next card",  "prev card", "first card", "last card", "card 2",
                                  "card \"c1\"", "back",      "next marked card", "card 3"};
// Properties of every control, and values for them: words, numbers at the edges, lists,
// rectangles, colours, empty.
const char *const kControlProperties[] = {
    "name",      "visible",   "hilite",       "rect",       "loc",        "width",      "height",
    "textStyle", "textFont",  "textSize",     "textAlign",  "textColor",  "style",      "label",
    "enabled",   "opaque",    "showBorder",   "layer",      "lockText",   "dontWrap",   "tabStops",
    "text",      "htmlText",  "thumbPosition", "endValue",  "startValue", "lineSize",   "backgroundBehavior",
    "showName",  "autoHilite", "traversalOn",  "borderWidth", "margins",  "sharedText", "listBehavior",
    "vScrollbar", "hScrollbar", "radioBehavior", "backColor", "script",   "id",         "number"};
const char *const kValues[] = {
    "\"b2\"", "true",       "false",      "0",          "1",         "-1",         "100",      "65540",
    "empty",  "\"10,10,200,100\"", "\"0,0,0,0\"", "\"-32768,-32768,32767,32767\"", "\"bold\"", "\"italic,underline\"",
    "\"plain\"", "\"Courier\"", "\"Tahoma\"", "\"left\"", "\"center\"", "\"right\"", "\"1,2,3\"", "\"rectangle\"",
    "\"checkbox\"", "\"radioButton\"", "\"scrolling\"", "\"transparent\"", "\"opaque\"", "\"red\"", "\"0,0,255\"",
    "\"12\"", "\"a\" & tab & \"b\"", "\"<p><b>x</b> y</p>\"", "\"on mouseUp\" & return & \"end mouseUp\"",
    "\"x\" & return & \"y\"", "2.5", "\"NaN\"", "1e9"};
// Texts that chunks receive: tabs, line ends, right-to-left letters, a surrogate pair.
const char *const kTexts[] = {"\"abc\"",
                              "\"a\" & tab & \"b\"",
                              "\"x\" & return & \"y z\"",
                              "\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\"",
                              "\"ab \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A cd\"",
                              "\"\xF0\x9F\x98\x80\"",
                              "empty",
                              "\"one,two,three\"",
                              "\"3\" & return & \"1\" & return & \"2\"",
                              "\"Zeta alpha\"",
                              "\"\xCE\xB1\xCE\xB2\xCE\xB3\""};
const char *const kChunks[] = {"char 1",       "char 2 to 4", "word 1",      "word 2",       "line 1",
                               "line 2",       "item 2",      "char -1",     "char 3 to 2",  "word 1 of line 2",
                               "char 1 to 1000", "line 3 to 5", "item 1 of line 1", "char 2",  "char 0"};
const char *const kStyles[] = {"bold", "italic", "underline", "\"bold,italic\"", "plain", "strikeout", "box", "link"};
const char *const kChunkProperties[] = {"textStyle", "textFont", "textSize", "textColor", "backgroundColor", "textShift"};
const char *const kChunkValues[] = {"\"bold\"", "\"Courier\"", "24", "\"red\"", "\"0,255,0\"", "3", "empty", "-2"};
const char *const kFindWords[] = {"\"a\"", "\"b\"", "\"x\"", "\"\xD7\xA9\"", "\"one\"", "empty", "\"z\""};
const char *const kFindForms[] = {"find", "find whole", "find string", "find chars", "find word", "find normal"};
const char *const kSortForms[] = {"sort lines of",         "sort items of",          "sort lines of",
                                  "sort lines descending of", "sort lines numeric of", "sort words of"};
const char *const kReads[] = {"the number of buttons",   "the number of fields",   "the number of groups",
                              "the number of cards",     "the number of controls", "the selectedObject",
                              "the selectedText",        "the foundChunk",         "the number of marked cards",
                              "the short name of this card", "the selectedChunk",  "the stackFileType",
                              "the number of backgrounds"};
// Navigation beyond go: the card stack of push and pop, the recent cards, the default stack.
const char *const kNavigation[] = {"push card",        "pop card",          "push card 2",
                                   "go forward",       "go recent card",    "go to card 1 of stack \"fz\"",
                                   "set the defaultStack to \"fz\"", "go home", "pop card into tCard",
                                   "show cards",       "go to next card of this stack"};
// The selection's own chunks, as a user's selecting and typing leave them (the type, click
// and drag commands take real time between their steps, and stay out).
const char *const kGestures[] = {"select before text of field 1", "select after line 1 of field 1",
                                 "put the selectedLine into tLine",  "select line 2 of field 1",
                                 "put \"z\" into the selection",     "delete the selection",
                                 "put the selectedLoc into tLoc",     "put \"a\" & tab & \"b\" after the selection"};
const char *const kScreenAndMessages[] = {"lock screen", "unlock screen", "lock messages", "unlock messages",
                                          "unlock screen with visual effect dissolve", "lock recent", "unlock recent",
                                          "set the lockText of field 1 to false", "focus on field 1", "send \"mouseUp\" to button 1"};
const char *const kMessages[] = {"newButton",   "newField",    "newGroup",    "newScrollbar", "newCard",
                                 "deleteButton", "deleteField", "deleteGroup", "deleteScrollbar", "deleteCard",
                                 "openCard",    "closeCard",   "preOpenCard", "openStack",    "closeStack",
                                 "newBackground", "deleteBackground"};

class Grammar {
public:
    explicit Grammar(Reader &in) : m_in(in) {}

    std::string script() {
        std::string handlers;
        // Up to four handlers of the messages, each guarded against its own recursion.
        uint32_t count = m_in.pick(5);
        for (uint32_t i = 0; i < count; i++)
            handlers += messageHandler();
        m_out = "on test\n  global gDepth\n  put 0 into gDepth\n";
        uint32_t statements = 1 + m_in.pick(40);
        for (uint32_t i = 0; i < statements && m_in.more(); i++)
            guarded(statement(false));
        m_out += "end test\n";
        return handlers + m_out;
    }

private:
    void guarded(const std::string &line) { m_out += "  try\n    " + line + "\n  catch e\n  end try\n"; }

    std::string messageHandler() {
        const char *name = m_in.one(kMessages);
        std::string body = "on " + std::string(name) + "\n  global gDepth\n  if gDepth < 2 then\n    add 1 to gDepth\n";
        uint32_t lines = 1 + m_in.pick(2);
        for (uint32_t i = 0; i < lines; i++)
            body += "    try\n      " + handlerStatement() + "\n    catch e\n    end try\n";
        body += "    subtract 1 from gDepth\n  end if\nend " + std::string(name) + "\n";
        return body;
    }

    std::string handlerStatement() {
        switch (m_in.pick(6)) {
        case 0:
            return "delete the target";
        case 1:
            return "go " + std::string(m_in.one(kGoTargets));
        case 2:
            return create();
        case 3:
            return "delete " + control();
        case 4:
            return "put " + std::string(m_in.text(kTexts)) + " into " + field();
        default:
            return statement(true);
        }
    }


    std::string number() { return std::to_string(1 + m_in.pick(3)); }

    std::string control() {
        uint32_t kind = m_in.pick(4);
        std::string word = kControlKinds[kind];
        switch (m_in.pick(6)) {
        case 0:
            return word + " \"" + kNamePrefixes[kind] + number() + "\"";
        case 1:
            return "last " + word;
        case 2:
            return word + " " + number() + " of " + m_in.one(kCardRefs);
        case 3:
            return "control " + number();
        default:
            return word + " " + number();
        }
    }

    // Fields of the open card, of another card, of a group.
    std::string field() {
        switch (m_in.pick(5)) {
        case 0:
            return "field \"f" + number() + "\"";
        case 1:
            return "field " + number() + " of " + m_in.one(kCardRefs);
        case 2:
            return "field 1 of group 1";
        default:
            return "field " + number();
        }
    }

    std::string object() {
        if (m_in.pick(4) == 0)
            return m_in.one(kCardRefs);
        return control();
    }

    std::string create() {
        uint32_t kind = m_in.pick(6);
        if (kind >= 4)
            return "create card \"c" + number() + "\"";
        std::string line = std::string("create ") + kControlKinds[kind] + " \"" + kNamePrefixes[kind] + number() + "\"";
        if (m_in.pick(4) == 0)
            line += " in group " + number();
        return line;
    }

    std::string chunkStyle() {
        if (m_in.pick(2) == 0)
            return "set the textStyle of " + std::string(m_in.one(kChunks)) + " of " + field() + " to " +
                   m_in.one(kStyles);
        return "set the " + std::string(m_in.one(kChunkProperties)) + " of " + m_in.one(kChunks) + " of " + field() +
               " to " + m_in.text(kChunkValues);
    }

    std::string statement(bool in_handler) {
        switch (m_in.pick(in_handler ? 18 : 26)) {
        case 0:
        case 1:
            return create();
        case 2:
            return "clone " + object();
        case 3:
            return "copy " + object();
        case 4:
            return "paste";
        case 5:
            return "delete " + object();
        case 6:
        case 7:
            return "set the " + std::string(m_in.one(kControlProperties)) + " of " + control() + " to " +
                   m_in.text(kValues);
        case 8:
        case 9:
            return "put " + std::string(m_in.text(kTexts)) + " " + (m_in.pick(3) == 0 ? "after" : "into") + " " +
                   m_in.one(kChunks) + " of " + field();
        case 10:
            return "put " + std::string(m_in.text(kTexts)) + " into " + field();
        case 11:
            return "delete " + std::string(m_in.one(kChunks)) + " of " + field();
        case 12:
            return chunkStyle();
        case 13:
            return std::string(m_in.one(kSortForms)) + " " + field();
        case 14:
            switch (m_in.pick(3)) {
            case 0:
                return std::string(m_in.one(kFindForms)) + " " + m_in.text(kFindWords);
            case 1:
                return std::string(m_in.one(kFindForms)) + " " + m_in.text(kFindWords) + " in " + field();
            default:
                return std::string("sort cards ") + (m_in.pick(2) ? "descending " : "") + "by the short name of this card";
            }
        case 15:
            switch (m_in.pick(4)) {
            case 0:
                return "mark " + std::string(m_in.one(kCardRefs));
            case 1:
                return "mark cards by finding " + std::string(m_in.text(kFindWords));
            case 2:
                return "unmark all cards";
            default:
                return "unmark " + std::string(m_in.one(kCardRefs));
            }
        case 16:
            return "go " + std::string(m_in.one(kGoTargets));
        case 17:
            switch (m_in.pick(5)) {
            case 0:
                return "select " + control();
            case 1:
                return "select " + std::string(m_in.one(kChunks)) + " of " + field();
            case 2:
                return "select empty";
            case 3:
                return "select text of " + field();
            default:
                return "select " + control() + " and " + control();
            }
        case 18:
            return m_in.pick(2) ? "undo" : "delete";
        case 19:
            return "cut " + control();
        case 20:
            switch (m_in.pick(4)) {
            case 0:
                return "group " + control() + " and " + control();
            case 1:
                return "ungroup group " + number();
            case 2:
                return "set the layer of " + control() + " to " + m_in.text(kValues);
            default:
                return "set the number of " + std::string(m_in.one(kCardRefs)) + " to " + m_in.text(kValues);
            }
        case 21:
            return "put " + std::string(m_in.one(kReads)) + " & the text of " + field() + " into tRead";
        case 22:
            return std::string(m_in.pick(2) ? "show " : "hide ") + control();
        case 23:
            return m_in.one(kNavigation);
        case 24:
            return m_in.one(kGestures);
        default:
            return m_in.one(kScreenAndMessages);
        }
    }

    Reader &m_in;
    std::string m_out;
};

// The handler that describes the stack: every card with its controls, and each field's text.
const char kDescribe[] = "\non fzDescribe\n"
                         "  global gFzDescription\n"
                         "  put empty into tOut\n"
                         "  repeat with i = 1 to the number of cards of me\n"
                         "    put \"card\" && the short name of card i of me && the id of card i of me && "
                         "the number of controls of card i of me & return after tOut\n"
                         "    repeat with j = 1 to the number of controls of card i of me\n"
                         "      put the name of control j of card i of me && the id of control j of card i of me & "
                         "return after tOut\n"
                         "      if word 1 of the name of control j of card i of me is \"field\" then\n"
                         "        put the text of control j of card i of me & return after tOut\n"
                         "      end if\n"
                         "    end repeat\n"
                         "  end repeat\n"
                         "  put tOut into gFzDescription\n"
                         "end fzDescribe\n";

bool Send(QKObject *target, const char *message) {
    QKNameRef name = nullptr;
    bool ok = QKNameCreateWithNativeChars(message, uint32_t(std::strlen(message)), name);
    uint32_t status = ok ? target->message(name, nullptr, true, true, false) : kQKExecutionStatusError;
    QKValueRelease(name);
    return status != kQKExecutionStatusError;
}

// What the describing handler left; false when it failed.
bool Describe(QKStack *stack, std::string &r_text) {
    QKVariable *global = nullptr;
    CHECK(QKVariable::ensureGlobalWithCString("gFzDescription", global));
    global->clear();
    s_deadline = Clock::now() + std::chrono::seconds(2);
    QKinterrupt = false;
    if (!Send(stack, "fzDescribe"))
        return false;
    QKExecutionContext context;
    QKStringRef text = nullptr;
    if (!context.convertToString(global->getValueRef(), text))
        return false;
    char *chars = nullptr;
    uint32_t count = 0;
    bool ok = QKStringConvertToUTF8(text, chars, count);
    if (ok)
        r_text.assign(chars, count);
    QKMemoryDeallocate(chars);
    QKValueRelease(text);
    return ok;
}

// What one input leaves behind goes before the next: the selection, the undo entries, the
// transfer data, the output, the error lists, and the modes a script may set, as the main
// loop resets them after scripts run (locked messages would keep every later "test" from
// its handler).
void ForgetInput() {
    QKExecutionGlobalsReset(true);
    QKlockmessages = false;
    QKlockrecent = false;
    QKScreenLockReset();
    if (QKselectionlist != nullptr)
        QKselectionlist->clearSilently();
    if (QKundolist != nullptr)
        QKundolist->clear();
    QKTransferDataReset();
    void *bytes = nullptr;
    uint32_t length = 0;
    if (s_out->takeBuffer(bytes, length))
        QKMemoryDeallocate(bytes);
    if (s_err->takeBuffer(bytes, length))
        QKMemoryDeallocate(bytes);
    QKexecutionerrors->clear();
    QKparseerrors->clear();
    QKresult->clear();
    QKquitflag = 0;
    QKinterrupt = false;
    QKabortpending = 0;
}

void DestroyStack(QKStack *stack) {
    // Every open stack closes first: the script may have opened a substack it made. The main
    // stacks it made go before the stack: their parent is the first main stack.
    QKstacks->closeAll();
    for (QKStack *other = QKdispatcher->getStacks(); other != nullptr && other->next() != other;) {
        QKStack *next = static_cast<QKStack *>(other->next());
        QKStack *gone = other == stack ? next : other;
        if (gone == stack)
            break;
        QKdispatcher->destroyStack(gone, true);
        other = QKdispatcher->getStacks();
    }
    QKdispatcher->destroyStack(stack, true);
    if (QKstackstodestroy != nullptr)
        QKstackstodestroy->destroyPending();
}

QKStack *ReadBack(const std::string &bytes) {
    QKFileHandle *file = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKStringRef path = nullptr;
    CHECK(QKStringCreateWithCString("object_scripts.qk", path));
    QKStack *stack = nullptr;
    CHECK(QKdispatcher->readFile(path, kQKEmptyString, file, stack) == 0 && stack != nullptr);
    QKSystemCloseFile(file);
    QKValueRelease(path);
    return stack;
}

void RunScript(const std::string &script) {
    if (std::getenv("QK_FUZZ_SCRIPT") != nullptr)
        std::fprintf(stderr, "---- script\n%s---- end\n", script.c_str());
    QKStringRef text = nullptr;
    if (!QKStringCreateWithBytes(script.data(), uint32_t(script.size()), kQKStringEncodingUTF8, false, text))
        return;
    QKStack *stack = new QKStack;
    stack->assignNameFromCString("fz");
    QKdispatcher->appendStack(stack);
    stack->setScriptValue(text);
    QKValueRelease(text);
    if (!stack->parseScript(false, true)) {
        QKdispatcher->destroyStack(stack, true);
        return;
    }
    QKCard *card = new QKCard;
    card->setId(stack->newId());
    stack->addCard(card);
    s_deadline = Clock::now() + std::chrono::seconds(2);
    if (stack->openInMode(stack->getRect(), 1, nullptr, 0))
        Send(stack, "test");

    // The stack may have gone with its script (a delete of this stack).
    if (!QKdispatcher->isMainStack(stack))
        return;
    std::string before, after;
    bool described = Describe(stack, before);
    std::string bytes = QKFuzzSaveStack(stack, 7000);
    DestroyStack(stack);
    QKStack *again = ReadBack(bytes);
    if (described) {
        CHECK(Describe(again, after));
        if (before != after) {
            std::fprintf(stderr, "---- before the save\n%s---- after the reopen\n%s", before.c_str(), after.c_str());
            CHECK(before == after);
        }
    }
    DestroyStack(again);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    s_out = new QKMemoryFileHandle;
    s_err = new QKMemoryFileHandle;
    if (!QKToolEngineSetUp("object_scripts", s_out, s_err))
        abort();
    delete QKdisplay;
    QKdisplay = new WatchdogDisplay;
    // A script may double a text until the heap gives out; the engine's answer to that is
    // an execution error, reached here at a size the fuzzer's memory limit allows.
    QKMemorySetBlockLimit(size_t(64) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 65536)
        return 0;
    QKstacktop = __builtin_frame_address(0);
    std::string script;
    if ((data[0] & 1) != 0) {
        script.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    } else {
        Reader in(data + 1, size - 1);
        script = Grammar(in).script();
    }
    RunScript(script + kDescribe);
    ForgetInput();
    return 0;
}
