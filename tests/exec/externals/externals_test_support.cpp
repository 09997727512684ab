/*
 * Builds the engine state a plug-in test runs in and takes it down again. SetUp puts the test's
 * system services, display, dispatcher and result variables into the engine's globals, and
 * TearDown removes them and gives back the earlier services. Module loads go through
 * PluginServices, which answers from an in-memory map first and from the platform's loader
 * otherwise. Calls posted from other threads wait in a queue guarded by one mutex until a run-loop
 * action drains it. The remaining helpers make stacks, send messages and turn engine values into
 * std::string for comparison.
 */
#include "externals_test_support.h"

#include "exec/engine_execution.h"
#include "objects/deletion_pool.h"
#include "objects/object_list.h"
#include "objects/script_lists.h"
#include "platform/services/file_handle.h"
#include "runtime/display_test_support.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/debugger_state.h"
#include "script/script_state.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "syntax/external_chunks.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/entry/externals_guard.h"
#else
#include <dlfcn.h>
#endif

// Null, a value that does not convert and an empty string all give "", so a test cannot tell them
// apart by this result.
std::string Utf8(QKValueRef value) {
    QKExecutionContext ctx;
    QKStringRef text = nullptr;
    if (value == nullptr || !ctx.convertToString(value, text))
        return "";
    if (QKStringGetLength(text) == 0) {
        QKValueRelease(text);
        return "";
    }
    char *bytes = nullptr;
    uint32_t n = 0;
    std::string out;
    if (QKStringConvertToUTF8(text, bytes, n))
        out.assign(bytes, n);
    QKMemoryDeallocate(bytes);
    QKValueRelease(text);
    return out;
}

// The caller owns the returned string and must release it.
QKStringRef NewText(const std::string &text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithBytes(text.data(), uint32_t(text.size()), kQKStringEncodingUTF8, false, s));
    return s;
}

void *PluginServices::loadModule(QKStringRef native_path) {
    std::string path = Utf8(native_path);
    // Recorded before the lookup, so paths that fail to load are listed too.
    requests.push_back(path);
    auto found = virtuals.find(path);
    // The handle is the address of the map's own entry. A std::map does not move its entries when
    // others are added, so the handle holds until that entry is erased.
    if (found != virtuals.end())
        return &found->second;
#ifdef _WIN32
    return LoadLibraryA(path.c_str());
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

static bool ForwardSlashes(QKStringRef path, QKStringRef &r_path) {
    std::string text = Utf8(path);
    for (char &c : text)
        if (c == '\\')
            c = '/';
    r_path = NewText(text);
    return r_path != nullptr;
}

bool PluginServices::pathToNative(QKStringRef engine_path, QKStringRef &r_native_path) {
    return ForwardSlashes(engine_path, r_native_path);
}

bool PluginServices::pathFromNative(QKStringRef native_path, QKStringRef &r_engine_path) {
    return ForwardSlashes(native_path, r_engine_path);
}

// Tells a virtual library from a real module by comparing the handle with each entry's address. A
// symbol missing from a virtual library gives null at once, because its handle means nothing to
// the platform's loader.
void *PluginServices::resolveModuleSymbol(void *module, QKStringRef name) {
    std::string symbol = Utf8(name);
    for (auto &entry : virtuals)
        if (&entry.second == module) {
            auto found = entry.second.symbols.find(symbol);
            return found != entry.second.symbols.end() ? found->second : nullptr;
        }
#ifdef _WIN32
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), symbol.c_str()));
#else
    return dlsym(module, symbol.c_str());
#endif
}

// ---------------------------------------------------------------------------------------
// The thread provider: a queue under a mutex; a waiting poster sleeps on a condition
// variable until the engine thread has run its call.

namespace {
// A request that is waited for is deleted by its poster, any other by Drain. The done flag is read
// and written under s_mutex.
struct Request {
    void (*callback)(void *);
    void *context;
    bool wait;
    bool done;
};
std::mutex s_mutex;
std::condition_variable s_ran;
std::deque<Request *> s_queue;
QKRunloopAction *s_action = nullptr;

// Runs requests in the order they were posted until the queue is empty. The lock is dropped around
// each callback, so a callback may itself post a call it does not wait for.
void Drain(void *) {
    for (;;) {
        Request *request = nullptr;
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            if (s_queue.empty())
                return;
            request = s_queue.front();
            s_queue.pop_front();
        }
        request->callback(request->context);
        // Taken again before done is set. Once it is released the poster may delete the request,
        // so nothing here touches a waited request after that.
        std::lock_guard<std::mutex> lock(s_mutex);
        if (request->wait) {
            request->done = true;
            s_ran.notify_all();
        } else {
            delete request;
        }
    }
}

// With wait set, this must run on a thread other than the one that runs Drain, which would
// otherwise sleep on its own work.
bool Post(void (*callback)(void *), void *context, bool wait, bool) {
    Request *request = new Request{callback, context, wait, false};
    std::unique_lock<std::mutex> lock(s_mutex);
    s_queue.push_back(request);
    if (QKdisplay != nullptr)
        QKdisplay->wakeWait();
    if (!wait)
        return true;
    // The wait gives up the mutex while asleep, which lets Drain take the request. The predicate
    // matters because notify_all wakes every poster: with two waiting, the one whose call has not
    // run sees done still false and sleeps again.
    s_ran.wait(lock, [&] { return request->done; });
    delete request;
    return true;
}

const QKExternalThreadProvider kProvider = {Post};
} // namespace

void TestThreadProvider::install() {
    QKExternalSetThreadProvider(&kProvider);
    // Needs the display that SetUp creates, so a test calls install after the fixture is up.
    if (QKdisplay != nullptr)
        QKdisplay->addRunloopAction(Drain, nullptr, s_action);
}

void TestThreadProvider::uninstall() {
    // TearDown calls this for tests that never installed the provider too; s_action is then still
    // null and there is no action to remove.
    if (QKdisplay != nullptr && s_action != nullptr)
        QKdisplay->removeRunloopAction(s_action);
    s_action = nullptr;
    QKExternalSetThreadProvider(nullptr);
}

// ---------------------------------------------------------------------------------------
// The fixture.

void ExternalsTest::SetUp() {
    ASSERT_TRUE(QKEngineResetGlobals());
    QKNamesInitialize();
    QKnoui = true;
    old_services = QKSystemGetServices();
    QKSystemSetServices(&services);
    // The PluginServices constructor puts this path in the plug-in directory, so the engine
    // appears to sit beside the test plug-ins.
    QKStringRef engine = NewText(services.executable_path);
    QKValueReleaseAny(QKenginepath);
    QKenginepath = engine;
    ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
    ASSERT_TRUE(QKVariable::createWithCString("QKurlresult", QKurlresult));
    QKEngineStateUseResultVariable();
    ASSERT_TRUE(QKDeletionPoolCreateRoot());
    FakeDisplayPlatform::reset();
    QKDisplaySetPlatform(&FakeDisplayPlatform::table());
    QKdisplay = new QKDisplay;
    QKdispatcher = new QKDispatcher;
    QKScriptStateReset();
    QKTestClearExecutionErrors();
    QKparseerrors->clear();
    QKExternalsInstall();
    QKExternalSetChunkResolver(QKChunkResolveExternalObject);
    QKSecureModeForbidCategories(0);
#ifdef _WIN32
    QKWindowsInstallExternalsGuard();
#endif
    // The depth checks measure from here, as from a fiber's entry.
    QKstacktop = __builtin_frame_address(0);
}

void ExternalsTest::TearDown() {
    // Goes first because removing the run-loop action needs the display, which is deleted further
    // down.
    TestThreadProvider::uninstall();
    QKScriptListsPurge();
    delete QKdispatcher;
    QKdispatcher = nullptr;
    if (QKstackstodestroy != nullptr)
        QKstackstodestroy->destroyPending();
    QKExternalsShutdown();
    delete QKdisplay;
    QKdisplay = nullptr;
    QKDisplaySetPlatform(nullptr);
    QKDeletionPoolDestroyRoot();
    // Undoes QKEngineStateUseResultVariable before the variables it was set up with are destroyed.
    QKEngineStateUseResultSlot();
    QKVariable::destroy(QKresult);
    QKVariable::destroy(QKurlresult);
    QKresult = QKurlresult = nullptr;
    QKVariableDestroyGlobals();
    QKnoui = false;
    QKScriptStateReset();
    QKDebuggerStateReset();
    QKlockmessages = false;
    QKValueReleaseAny(QKenginepath);
    QKenginepath = nullptr;
    // The services object is a member of the fixture and dies with it, so the global pointer must
    // not keep its address.
    QKSystemSetServices(old_services);
    QKstacktop = nullptr;
    QKNamesFinalize();
    QKEngineReleaseGlobalStrings();
}

QKStack *ExternalsTest::stack(const char *name, const std::string &script, const std::string &externals) {
    QKStack *s = new QKStack;
    s->assignNameFromCString(name);
    QKStringRef text = NewText(script);
    s->setScriptValue(text);
    QKValueRelease(text);
    QKStringRef lines = NewText(externals);
    // Has to precede windowCreated below, where the externals are loaded.
    s->setExternals(lines);
    QKValueRelease(lines);
    QKCard *card = new QKCard;
    s->addCard(card);
    s->setCurrentCard(card);
    QKdispatcher->appendStack(s);
    s->windowCreated();
    return s;
}

std::string ExternalsTest::send(QKStack *target, const std::string &message) {
    QKExecutionContext ctx(target);
    QKStringRef text = NewText(message);
    QKEngineExecSend(ctx, text, target);
    QKValueRelease(text);
    return Utf8(QKresult->getValueRef());
}

// Matches whole lines only. Code 12 without a hint looks for "12,0,0": inside "112,0,0" the
// character before the match is not a newline, and in "12,0,0,x" the match is followed by a comma,
// so both are passed over.
bool ExternalsTest::hasError(uint32_t code, const std::string &hint) {
    std::string errors = QKTestExecutionErrors();
    std::string line = std::to_string(code) + ",0,0" + (hint.empty() ? "" : "," + hint);
    size_t at = 0;
    while ((at = errors.find(line, at)) != std::string::npos) {
        size_t end = at + line.size();
        if ((at == 0 || errors[at - 1] == '\n') && (end == errors.size() || errors[end] == '\n'))
            return true;
        at = end;
    }
    return false;
}

std::string ExternalsTest::property(QKStack *target, const char *name) {
    QKExecutionContext ctx(target);
    QKStringRef list = nullptr;
    std::string which = name;
    // Any name other than the two compared here reads the packages list.
    bool ok = which == "externalCommands"    ? target->getExternalCommandsProperty(ctx, list)
              : which == "externalFunctions" ? target->getExternalFunctionsProperty(ctx, list)
                                             : target->getExternalPackagesProperty(ctx, list);
    EXPECT_TRUE(ok);
    std::string out = Utf8(list);
    QKValueReleaseAny(list);
    return out;
}
