// Whole scripts over the object model, run on an open stack of the engine as the runner opens
// it. The first byte chooses the form of the rest:
//
//   even   the rest drives a small grammar (below): handlers for the new, delete, open and
//          close messages, each of which may itself create, delete or go, and a "test"
//          handler of statements, each inside a try, over cards, buttons, fields, groups,
//          scrollbars and images: create, clone, copy, cut, paste and delete; set of
//          properties to values of a dictionary (button icons and image sources among them);
//          put, delete and text styles of chunks of the open card's fields and of fields of
//          other cards (tabs, styled runs, right-to-left text);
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
#include "fuzz_watchdog.h"
#include "object_grammar.h"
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

QKMemoryFileHandle *s_out = nullptr;
QKMemoryFileHandle *s_err = nullptr;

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
    QKTransferDataCreateAll();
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
    // A script may double a text until the heap gives out; the engine's answer to that is
    // an execution error, reached here at a size the fuzzer's memory limit allows. A
    // handler that catches the error and doubles again, level after level of a recursion,
    // meets the limit once a level: kept small, that costs seconds, not minutes. The save,
    // the description and the reread below run without it, so that no check fails for it.
    QKMemorySetBlockLimit(size_t(4) << 20);
    if (stack->openInMode(stack->getRect(), 1, nullptr, 0))
        Send(stack, "test");
    QKMemorySetBlockLimit(0);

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
