// A small engine for tests that send messages to stacks: names, error lists, "the result"
// and the url result, a root deletion pool, a display without windows, the dispatcher, the
// stack base, and a script double. The double compiles each "on NAME" of a script into a
// message handler that records "NAME param ..." in EngineWorld::calls and answers handled;
// "on NAME passes" answers passed, "on NAME fails" answers error, "on NAME closes" deletes
// the main stack its first parameter names, "on NAME puts TEXT" puts TEXT into the url
// result. A script holding "parse error" does not compile (error 100 at line 3, column 7).
#pragma once

#include "test_support.h"

#include "stacks/dispatcher.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/deletion_pool.h"
#include "objects/object_list.h"
#include "stacks/stack.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/parameter.h"
#include "script/variable.h"

#include <string>
#include <vector>

inline std::string WorldText(QKValueRef value) {
    if (value == nullptr)
        return "";
    // A name is replaced by its string first, so the type checks below see a string.
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeName)
        value = QKNameGetString(static_cast<QKNameRef>(value));
    // Bytes are copied unconverted and by count, so zero bytes inside the data are kept.
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeData)
        return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(static_cast<QKDataRef>(value))),
                           QKDataGetByteCount(static_cast<QKDataRef>(value)));
    char *bytes = nullptr;
    uint32_t n = 0;
    // A number or an array ends here as "", the same answer as for a failed conversion or an empty
    // string. On success the buffer belongs to this function and is freed after the copy.
    if (QKValueGetTypeCode(value) != kQKValueTypeCodeString ||
        !QKStringConvertToUTF8(static_cast<QKStringRef>(value), bytes, n))
        return "";
    std::string out(bytes, n);
    QKMemoryDeallocate(bytes);
    return out;
}

// One compiled handler. "on foo puts a b" gives action "puts" and text "a b"; a bare "on foo"
// leaves both empty and simply answers handled.
struct WorldHandler {
    std::string action; // "", "passes", "fails", "closes", "puts"
    std::string text;
};

class EngineWorld : public testing::Test {
public:
    // The log is static because Run is a static callback without access to the fixture. It
    // outlives a test, which is why SetUp clears it.
    static std::vector<std::string> &calls() {
        static std::vector<std::string> s_calls;
        return s_calls;
    }

protected:
    // A failed ASSERT leaves SetUp at once, and the test body is then skipped.
    void SetUp() override {
        ASSERT_TRUE(QKEngineResetGlobals());
        QKNamesInitialize();
        ASSERT_TRUE(QKScriptErrorListsCreate());
        ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
        ASSERT_TRUE(QKVariable::createWithCString("QKurlresult", QKurlresult));
        // Comes after QKresult has been created; TearDown goes back to the slot before it destroys
        // that variable.
        QKEngineStateUseResultVariable();
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        ASSERT_TRUE(QKObjectListsCreate());
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        // Collects what the engine writes to its standard error, for standardError() to read. It
        // must stay open as long as the engine record points to it.
        error_stream = new QKMemoryFileHandle;
        QKplatformengine.std_error = error_stream;
        // Takes the address of SetUp's own frame, through a GCC and Clang builtin, as the base of
        // the stack.
        QKstacktop = __builtin_frame_address(0);
        QKHandlerListSetCompiler(Compile);
        calls().clear();
    }
    void TearDown() override {
        // The dispatcher goes first, while the object lists, deletion pool, display and names
        // still exist.
        delete QKdispatcher;
        QKdispatcher = nullptr;
        QKObjectListsDestroy();
        QKDeletionPoolDestroyRoot();
        delete QKdisplay;
        QKdisplay = nullptr;
        QKEngineStateUseResultSlot();
        QKVariable::destroy(QKresult);
        QKVariable::destroy(QKurlresult);
        QKresult = QKurlresult = nullptr;
        QKVariableDestroyGlobals();
        QKScriptErrorListsDestroy();
        QKHandlerListSetCompiler(nullptr);
        // The engine's pointer is cleared before the stream is closed, so it does not refer to a
        // closed stream.
        QKplatformengine.std_error = nullptr;
        error_stream->close();
        QKnoui = false;
        QKNamesFinalize();
        QKEngineReleaseGlobalStrings();
    }

    // A stack (with a card) of the dispatcher whose script is the text.
    QKStack *mainStack(const char *name, const char *script) {
        // The pointer returned is not for the test to delete, and it is no longer valid once a
        // "closes" handler has destroyed the stack.
        QKStack *stack = new QKStack;
        stack->assignNameFromCString(name);
        QKStringRef text = nullptr;
        QKStringCreateWithCString(script, text);
        stack->setScriptValue(text);
        QKValueRelease(text);
        stack->addCard(new QKCard);
        QKdispatcher->appendStack(stack);
        return stack;
    }
    std::string result() { return WorldText(QKPlatformResultGet()); }
    std::string standardError() {
        return std::string(static_cast<const char *>(error_stream->getNative()), size_t(error_stream->getSize()));
    }

    QKFileHandle *error_stream = nullptr;

private:
    // Never cleared, so an index held by a handler stays valid however many scripts are compiled
    // later.
    static std::vector<WorldHandler> &handlers() {
        static std::vector<WorldHandler> s_handlers;
        return s_handlers;
    }

    static uint32_t Run(QKHandler &handler, QKExecutionContext &, QKParameter *parameters) {
        const WorldHandler &h = handlers()[reinterpret_cast<uintptr_t>(handler.getData())];
        std::string call = WorldText(handler.getName());
        // The parameters are turned into text before any action runs, so "closes" compares against
        // a copy. The call is logged for handlers that pass or fail too.
        std::vector<std::string> values;
        for (QKParameter *p = parameters; p != nullptr; p = p->next)
            values.push_back(WorldText(p->getValue()));
        for (const std::string &v : values)
            call += " " + v;
        calls().push_back(call);
        if (h.action == "passes")
            return kQKExecutionStatusPass;
        if (h.action == "fails")
            return kQKExecutionStatusError;
        if (h.action == "puts") {
            QKStringRef text = nullptr;
            QKStringCreateWithCString(h.text.c_str(), text);
            QKurlresult->setValue(text);
            QKValueRelease(text);
        }
        // Without a parameter, or with a name that matches no stack, nothing is closed and the
        // message still counts as handled.
        if (h.action == "closes" && !values.empty()) {
            for (QKListNode *n = QKdispatcher->getStacks(); n != nullptr;) {
                QKStack *s = static_cast<QKStack *>(n);
                if (WorldText(s->getName()) == values[0]) {
                    QKdispatcher->destroyStack(s, true);
                    // The node has just been destroyed, so the loop must not step on from it.
                    break;
                }
                // The list is a ring: when the next node is the first one again, every stack has
                // been seen.
                n = n->next() == QKdispatcher->getStacks() ? nullptr : n->next();
            }
        }
        return kQKExecutionStatusNormal;
    }

    static bool Compile(QKHandlerList &list, QKObject *, QKStringRef script) {
        std::string text = WorldText(script);
        // Checked before any handler is added, so a script that fails leaves the list as it was.
        // The error is recorded only if there is a list to take it.
        if (text.find("parse error") != std::string::npos) {
            if (QKparseerrors != nullptr)
                QKparseerrors->addCode(100, 3, 7);
            return false;
        }
        // For "on a\non b passes" the first match is at 0 and its line is "a"; the search goes on
        // from 3 and finds the second at 5, with the line "b passes".
        for (size_t at = 0; (at = text.find("on ", at)) != std::string::npos; at += 3) {
            size_t line_end = text.find('\n', at);
            std::string line = text.substr(at + 3, line_end == std::string::npos ? std::string::npos : line_end - at - 3);
            size_t space = line.find(' ');
            WorldHandler h;
            std::string name = line.substr(0, space);
            if (space != std::string::npos) {
                std::string rest = line.substr(space + 1);
                size_t second = rest.find(' ');
                h.action = rest.substr(0, second);
                h.text = second == std::string::npos ? "" : rest.substr(second + 1);
            }
            handlers().push_back(h);
            QKNameRef handler_name = nullptr;
            QKHandler *handler = nullptr;
            QKNameCreateWithNativeChars(name.data(), uint32_t(name.size()), handler_name);
            // The handler carries an index and not a pointer, because the vector may move its
            // records as it grows. The record is pushed beforehand, so its index is the size less
            // one.
            if (QKHandler::create(kQKHandlerKindMessage, handler_name, false, Run,
                                  reinterpret_cast<void *>(uintptr_t(handlers().size() - 1)), handler))
                list.addHandler(handler);
            QKValueRelease(handler_name);
        }
        return true;
    }
};
