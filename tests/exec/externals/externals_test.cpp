// Plug-in libraries on the message path: loading, the handler tables, the lifecycle, and
// both generations' handler calls against the test plug-ins.
#include "externals_test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "exec/externals/external_v0.h"
#include "exec/externals/external_variables.h"
#include "objects/object_list.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "script/variable.h"
#include "stacks/dispatcher.h"

namespace {

using CountFunction = int (*)(int);
using IntFunction = int (*)();

// Gives a test direct access to a function exported by a plug-in. The module is not unloaded here,
// since the returned pointer is only good while it stays loaded. F has to match the export's
// signature, which the cast cannot check.
template <typename F> F Exported(const char *library, const char *symbol) {
    PluginServices *services = static_cast<PluginServices *>(QKSystemGetServices());
    QKStringRef path = NewText(PluginPath(library));
    void *module = services->loadModule(path);
    QKValueRelease(path);
    QKStringRef name = NewText(symbol);
    F function = reinterpret_cast<F>(services->resolveModuleSymbol(module, name));
    QKValueRelease(name);
    EXPECT_NE(function, nullptr) << symbol;
    return function;
}

// Reads one of the counters that the new generation library keeps: 0 counts describes, 1
// initializes and 2 finalizes. It answers -1 when the export is not found.
int NewCount(PluginServices &services, int which) {
    QKStringRef path = NewText(PluginPath("qkx_new"));
    void *module = services.loadModule(path);
    QKValueRelease(path);
    QKStringRef symbol = NewText("qkx_new_count");
    auto count = reinterpret_cast<CountFunction>(services.resolveModuleSymbol(module, symbol));
    QKValueRelease(symbol);
    return count != nullptr ? count(which) : -1;
}

const char *kScript = "on test\n"
                      "  put xAdd(2,3) into x\n"
                      "  return x\n"
                      "end test\n";

// ---------------------------------------------------------------------------------------
// Loading and the stack's lists.

TEST_F(ExternalsTest, AStackListsAndCallsTheNewGenerationLibrary) {
    // Loading happens as part of making the stack, so the handler table can be checked at once,
    // before any message is sent.
    QKStack *s = stack("S", kScript, PluginPath("qkx_new"));
    ASSERT_NE(s->getExternalHandlers(), nullptr);
    EXPECT_EQ(property(s, "externalPackages"), "qkx_new");
    // Commands and functions in table order, each with its own kind.
    std::string commands = property(s, "externalCommands");
    std::string functions = property(s, "externalFunctions");
    // The list and the name are both wrapped in line ends, so only a whole line matches. The first
    // and last names are found too, and a longer name that merely contains this one is not.
    EXPECT_NE(("\n" + commands + "\n").find("\nxHello\n"), std::string::npos) << commands;
    EXPECT_EQ(("\n" + commands + "\n").find("\nxAdd\n"), std::string::npos) << commands;
    EXPECT_NE(("\n" + functions + "\n").find("\nxAdd\n"), std::string::npos) << functions;
    EXPECT_NE(("\n" + functions + "\n").find("\nxEcho\n"), std::string::npos) << functions;
    EXPECT_EQ(send(s, "test"), "5");
    // The stack's script has no xHello, so the message gets past the script and is answered by the
    // library; what comes back is the plug-in's result.
    EXPECT_EQ(send(s, "xHello"), "hello from the plug-in");
    EXPECT_EQ(QKTestExecutionErrors(), "");
    // A script that calls the command reads its result.
    QKStack *t = stack("T", "on test\n  xHello\n  return the result\nend test\n", PluginPath("qkx_new"));
    EXPECT_EQ(send(t, "test"), "hello from the plug-in");
}

TEST_F(ExternalsTest, AFunctionSentAsACommandGoesOnAlongThePath) {
    // The library has xAdd as a function only. A message of that name is a command, so the table
    // does not take it and the script's handler of the same name does.
    QKStack *s = stack("S", "on xAdd\n  return \"script's own\"\nend xAdd\n", PluginPath("qkx_new"));
    EXPECT_EQ(send(s, "xAdd 1,2"), "script's own");
    // Without a script handler the command finds nobody.
    QKStack *t = stack("T", "", PluginPath("qkx_new"));
    // The old errors are cleared first, so whatever is found after the send comes from this
    // command.
    QKTestClearExecutionErrors();
    send(t, "xAdd 1,2");
    EXPECT_NE(QKTestExecutionErrors(), "");
}

TEST_F(ExternalsTest, TheFirstListedLibraryAnswersASharedNameInAnyCase) {
    QKStack *s = stack("S", "on test\n  return xOther()\nend test\n",
                       PluginPath("qkx_new") + "\n" + PluginPath("qkx_second"));
    EXPECT_EQ(send(s, "xhello"), "hello from the plug-in");
    EXPECT_EQ(send(s, "test"), "other");
    EXPECT_EQ(property(s, "externalPackages"), "qkx_new\nqkx_second");
    // The same two libraries in the opposite order give the opposite answer, although both have
    // been used before. The order of the stack's own list decides, not which library was loaded
    // first.
    QKStack *t = stack("T", "", PluginPath("qkx_second") + "\n" + PluginPath("qkx_new"));
    EXPECT_EQ(send(t, "xHello"), "hello from the second library");
}

struct FailingLibrary {
    const char *name;
};

TEST_F(ExternalsTest, LibrariesThatCannotServeLeaveNoTable) {
    // These libraries fail in different ways but must look the same from outside: the stack has a
    // null table, not an empty one, and its lists read as empty without an error.
    const FailingLibrary cases[] = {
        {"qkx_noentry"}, {"qkx_describenone"}, {"qkx_nameless"}, {"qkx_v7"}, {"qkx_nullrecords"},
        {"qkx_namelessrecord"}, {"qkx_missing"},
    };
    for (const FailingLibrary &c : cases) {
        SCOPED_TRACE(c.name);
        QKStack *s = stack(c.name, "", PluginPath(c.name));
        EXPECT_EQ(s->getExternalHandlers(), nullptr);
        EXPECT_EQ(property(s, "externalCommands"), "");
        EXPECT_EQ(property(s, "externalPackages"), "");
    }
    // The engine runs on: a good library still loads after them.
    QKStack *good = stack("good", kScript, PluginPath("qkx_v7") + "\n" + PluginPath("qkx_new"));
    EXPECT_EQ(send(good, "test"), "5");
}

TEST_F(ExternalsTest, SecureModeForbiddingExternalsLoadsNone) {
    // Categories are bits in a mask, so the category number is shifted into place. It has to be
    // forbidden before the stack is made, because that is when the libraries load.
    QKSecureModeForbidCategories(1u << kQKSecureCategoryExternal);
    QKStack *s = stack("S", "", PluginPath("qkx_new"));
    EXPECT_EQ(s->getExternalHandlers(), nullptr);
    EXPECT_EQ(property(s, "externalCommands"), "");
    // The setting is global. Left in place, it would keep the libraries of later tests from
    // loading.
    QKSecureModeForbidCategories(0);
}

TEST_F(ExternalsTest, NoInitializeRaises811AndARefusalRaises634WithTheResult) {
    // The two errors differ in what they carry: 811 names the library, while 634 brings the text
    // that the plug-in gave as its result. The clear between the sends keeps them from being mixed
    // up.
    QKStack *s = stack("S", "", PluginPath("qkx_noinit") + "\n" + PluginPath("qkx_new"));
    send(s, "xNoInit");
    EXPECT_TRUE(hasError(811, "qkx_noinit")) << QKTestExecutionErrors();
    QKTestClearExecutionErrors();
    send(s, "xFail");
    EXPECT_TRUE(hasError(634, "the plug-in refused")) << QKTestExecutionErrors();
}

// ---------------------------------------------------------------------------------------
// Paths: relative paths beside the engine only, never against the current folder.

TEST_F(ExternalsTest, RelativePathsLoadBesideTheEngineOnly) {
    namespace fs = std::filesystem;
    fs::path tmp = fs::path(std::getenv("QK_TEST_TMP") != nullptr ? std::getenv("QK_TEST_TMP") : "/tmp") /
                   "externals_cwd";
    // What an interrupted run left behind is removed first, because copy_file fails when its
    // target is already there.
    fs::remove_all(tmp);
    fs::create_directories(tmp / "planted");
    fs::copy_file(PluginPath("qkx_second"), tmp / "planted" / ("qkx_planted" QK_PLUGIN_SUFFIX));
    fs::path old = fs::current_path();
    // The current folder belongs to the whole process, so it is saved above and put back before
    // the last part of the test and before the temporary folder is removed.
    fs::current_path(tmp);
    // "planted/..." exists in the current folder only: it is looked for beside the engine.
    QKStack *s = stack("S", "", "planted/qkx_planted" QK_PLUGIN_SUFFIX);
    EXPECT_EQ(s->getExternalHandlers(), nullptr);
    ASSERT_FALSE(services.requests.empty());
    // The relative name is joined to the folder that stands for the engine's own. The loop after
    // it checks the earlier requests too, so the bare relative path was not tried at any point.
    EXPECT_EQ(services.requests.back(), std::string(QK_TEST_PLUGIN_DIR) + "/planted/qkx_planted" QK_PLUGIN_SUFFIX);
    for (const std::string &request : services.requests)
        EXPECT_NE(request, "planted/qkx_planted" QK_PLUGIN_SUFFIX);
    // A bare name goes to the platform's search as it is, once.
    services.requests.clear();
    QKStack *bare = stack("B", "", "qkx_planted" QK_PLUGIN_SUFFIX);
    EXPECT_EQ(bare->getExternalHandlers(), nullptr);
    EXPECT_EQ(services.requests, std::vector<std::string>{"qkx_planted" QK_PLUGIN_SUFFIX});
    // The same library beside the engine loads by its relative name.
    fs::current_path(old);
    fs::create_directories(fs::path(QK_TEST_PLUGIN_DIR) / "beside");
    fs::path beside_file = fs::path(QK_TEST_PLUGIN_DIR) / "beside" / ("qkx_beside" QK_PLUGIN_SUFFIX);
    // This copy stays in the plug-in folder after the test, so a later run finds it there and must
    // not copy over it.
    if (!fs::exists(beside_file))
        fs::copy_file(PluginPath("qkx_second"), beside_file);
    QKStack *beside = stack("C", "", "beside/qkx_beside" QK_PLUGIN_SUFFIX);
    EXPECT_NE(beside->getExternalHandlers(), nullptr);
    fs::remove_all(tmp);
}

TEST_F(ExternalsTest, AbsoluteAndMappedPathsLoadAsNamedWithoutARetry) {
    services.requests.clear();
    // An absolute path that does not exist is asked for once and then given up. A second request,
    // for instance for the same name beside the engine, would make the list longer and fail the
    // comparison.
    QKStack *absolute = stack("A", "", "/nowhere/qkx_new" QK_PLUGIN_SUFFIX);
    EXPECT_EQ(absolute->getExternalHandlers(), nullptr);
    EXPECT_EQ(services.requests, std::vector<std::string>{"/nowhere/qkx_new" QK_PLUGIN_SUFFIX});
    // A mapping is written as a name, a colon and a path. A stack that lists only "mylib" then
    // loads that path, and the requests show that "mylib" itself never reaches the loader.
    QKStringRef mapping = NewText("mylib:" + PluginPath("qkx_new"));
    ASSERT_TRUE(QKdispatcher->addLibraryMapping(mapping));
    QKValueRelease(mapping);
    services.requests.clear();
    QKStack *mapped = stack("M", kScript, "mylib");
    EXPECT_EQ(send(mapped, "test"), "5");
    EXPECT_EQ(services.requests, std::vector<std::string>{PluginPath("qkx_new")});
}

// ---------------------------------------------------------------------------------------
// The lifecycle.

TEST_F(ExternalsTest, ALibraryIsPreparedOnceAndInitialisedWhileAStackUsesIt) {
    // The counters live in the library and may already have been raised by other tests, so only
    // the differences from these starting values are checked.
    int describes = NewCount(services, 0), initializes = NewCount(services, 1), finalizes = NewCount(services, 2);
    QKStack *a = stack("A", "", PluginPath("qkx_new"));
    QKStack *b = stack("B", "", PluginPath("qkx_new"));
    EXPECT_EQ(NewCount(services, 0) - describes, 1);
    EXPECT_EQ(NewCount(services, 1) - initializes, 1);
    // With A gone, B still uses the library, so it is not finalized. Only when the last user
    // leaves does the count go up by one.
    a->unloadExternals();
    EXPECT_EQ(NewCount(services, 2) - finalizes, 0);
    b->unloadExternals();
    EXPECT_EQ(NewCount(services, 2) - finalizes, 1);
    // Opening the window brings A's externals back. The library is initialized a second time but
    // not described again, so what its description gave was kept while no stack used it.
    a->windowCreated();
    EXPECT_EQ(NewCount(services, 1) - initializes, 2);
    EXPECT_EQ(NewCount(services, 0) - describes, 1);
    // Engine close destroys the externals without finalize.
    QKExternalsBeginShutdown();
    a->unloadExternals();
    QKExternalsShutdown();
    EXPECT_EQ(NewCount(services, 2) - finalizes, 1);
    EXPECT_EQ(QKExternalsFirst(), nullptr);
}

TEST_F(ExternalsTest, TheSameLibraryTwiceInOneStackRegistersOnce) {
    QKStack *s = stack("S", "", PluginPath("qkx_new") + "\n" + PluginPath("qkx_new"));
    ASSERT_NE(s->getExternalHandlers(), nullptr);
    // Both lines of the list count as externals and appear among the packages, but the handlers
    // are entered once.
    EXPECT_EQ(s->getExternalHandlers()->getExternalCount(), 2u);
    EXPECT_EQ(property(s, "externalPackages"), "qkx_new\nqkx_new");
    std::string commands = property(s, "externalCommands");
    // The first and the last position of the name are the same, so it does not occur twice.
    EXPECT_EQ(commands.find("xHello"), commands.rfind("xHello"));
}

// ---------------------------------------------------------------------------------------
// Handler calls of the new generation.

TEST_F(ExternalsTest, ArgumentsByReferenceReachTheCallersVariable) {
    // A plain variable is passed as itself, so xAssign changes v to "stored". The array element
    // w["k"] is passed as a copy: the plug-in's write succeeds but is lost, and the element keeps
    // its 2.
    QKStack *s = stack("S",
                       "on test\n"
                       "  put 1 into v\n"
                       "  xAssign v, \"stored\"\n"
                       "  put 2 into w[\"k\"]\n"
                       "  xAssign w[\"k\"], \"copy only\"\n"
                       "  return v & \",\" & w[\"k\"] & \",\" & xEcho(\"echo\")\n"
                       "end test\n",
                       PluginPath("qkx_new"));
    EXPECT_EQ(send(s, "test"), "stored,2,echo");
}

// "It" kept by the plug-in beyond the call no longer reaches the variable: no value (4).
TEST_F(ExternalsTest, AKeptItDetachesAfterTheCall) {
    // While the call runs, the write through "it" reaches the script, which saves it in seen. The
    // second plug-in call then tries the kept reference and returns the code it got.
    QKStack *s = stack("S",
                       "on test\n"
                       "  xKeepIt\n"
                       "  put it into seen\n"
                       "  return seen & \",\" & xUseKept()\n"
                       "end test\n",
                       PluginPath("qkx_new"));
    EXPECT_EQ(send(s, "test"), "set through it,4");
}

TEST_F(ExternalsTest, EvaluateExecuteAndDispatchWorkInTheCallingContext) {
    // The plug-in works on the caller's own locals: xEval sees n as 20 and gives 21, and xRun
    // changes n to 7, which the script then reads. The two dispatches give "00,0" and "00,1"; they
    // differ in the last figure because greet has a handler and the other name has none. The x at
    // the end was left in g by greet.
    QKStack *s = stack("S",
                       "on test\n"
                       "  put 20 into n\n"
                       "  put xEval(\"n + 1\") into a\n"
                       "  put xRun(\"put 7 into n\") into b\n"
                       "  put xDispatch(\"greet\", \"x\") into c\n"
                       "  put xDispatch(\"nobodyHandlesThis\") into d\n"
                       "  global g\n"
                       "  return a & \",\" & b & \",\" & n & \",\" & c & \",\" & d & \",\" & g\n"
                       "end test\n"
                       "on greet p\n  global g\n  put p into g\nend greet\n",
                       PluginPath("qkx_new"));
    EXPECT_EQ(send(s, "test"), "21,0,7,00,0,00,1,x");
}

TEST_F(ExternalsTest, ADispatchedNameThatIsNotUTF8IsAFailure) {
    QKStack *s = stack("S", "on test\n  return xDispatch(numToChar(255))\nend test\n", PluginPath("qkx_new"));
    // The script's text reaches the plug-in as UTF-8; the plug-in's own bad bytes cannot be
    // made here, so the interface function is called directly too.
    EXPECT_NE(send(s, "test"), "");
    QKObjectHandle *handle = s->getHandle();
    // The status starts at a value that no dispatch here gives, which shows that a refused name
    // leaves the caller's output untouched.
    uint32_t status = 77;
    const QKExternalInterface *table = QKExternalInterfaceTable();
    // The bytes FF and FE occur nowhere in valid UTF-8, so the name cannot be converted and the
    // call fails before it looks for a handler.
    EXPECT_EQ(table->object_dispatch(reinterpret_cast<QKExternalObjectRef>(handle), 0, "\xff\xfe", nullptr, 0, &status),
              1u);
    EXPECT_EQ(status, 77u);
    handle->release();
}

TEST_F(ExternalsTest, PropertiesOfMeReadAndSet) {
    QKStack *n = stack("N", "on test\n  return xProp(\"name\")\nend test\n", PluginPath("qkx_new"));
    EXPECT_EQ(send(n, "test"), "stack \"N\"");
    // With a second argument xProp sets the property. The script then reads it back itself, so the
    // value is known to have reached the stack and not just the plug-in.
    QKStack *s = stack("S",
                       "on test\n"
                       "  put xProp(\"name\") into a\n"
                       "  get xProp(\"myCustom\", \"stored\")\n"
                       "  return a & \",\" & the myCustom of this stack\n"
                       "end test\n",
                       PluginPath("qkx_new"));
    EXPECT_EQ(send(s, "test"), "stack \"S\",stored");
}

struct PostCase {
    uint32_t flags;
    std::string answer; // "code,ran at return"
    int ran_later;
};

TEST_F(ExternalsTest, RunOnMainThreadFromThePluginsThread) {
    TestThreadProvider::install();
    // An answer of "2,0" means that the call was refused and the callback did not run. The value
    // 0x31 is the accepted 0x30 with one more bit, and that extra bit alone is enough to have it
    // refused.
    const PostCase cases[] = {
        {4, "0,1", 1},    // waits, runs on the engine thread
        {0, "2,0", 0},    // neither posting bit
        {0x31, "2,0", 0}, // at once with another bit
        {0x30, "0,1", 1}, // at once on the calling thread
    };
    QKStack *s = stack("S", "on test f\n  return xPost(f)\nend test\n", PluginPath("qkx_new"));
    for (const PostCase &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(send(s, "test " + std::to_string(c.flags)), c.answer);
    }
    // Without waiting: answered at once, run at a later wait.
    EXPECT_EQ(send(s, "test 1").substr(0, 2), "0,");
    // The wait lets the pending callback run. It is done by another stack than the one that
    // posted, so the callback is bound to the engine's loop and not to its sender.
    QKStack *t = stack("T", "on test\n  wait 0 with messages\n  return xRan()\nend test\n", PluginPath("qkx_new"));
    EXPECT_EQ(send(t, "test"), "1");
}

// ---------------------------------------------------------------------------------------
// Hostile libraries.

TEST_F(ExternalsTest, ARecursingPluginStopsAtTheDepthLimit) {
    // The script's handler calls the plug-in, which leads back into scripts, level upon level,
    // until the depth limit turns the next call down.
    QKStack *s = stack("S", "on test\n  hRecurse\nend test\n", PluginPath("qkx_hostile"));
    send(s, "test");
    // Each level's script reports the level below's failure; the outermost is what stays.
    EXPECT_TRUE(hasError(634, "32")) << QKTestExecutionErrors();
    // The bound is loose on purpose of the check: it only has to show that the recursion went deep
    // before it stopped, and not that it was refused at the start.
    EXPECT_GT(Exported<IntFunction>("qkx_hostile", "qkx_hostile_deepest")(), 20);
    QKTestClearExecutionErrors();
    // A new stack with the same library shows that the depth count came back down; otherwise this
    // call would be refused as well.
    QKStack *t = stack("T", "on test\n  return hFine()\nend test\n", PluginPath("qkx_hostile"));
    EXPECT_EQ(send(t, "test"), "still here");
}

#ifdef _WIN32
// A structured exception in the plug-in's own code ends that call with 634; the library's
// other handlers and the engine run on.
TEST_F(ExternalsTest, ExceptionsOfThePluginAreCaughtAtTheCall) {
    // Each hint names the library and the exception code. 0xC0000005 is the Windows code for an
    // access violation, which a write through a null pointer causes.
    struct Case {
        const char *command;
        const char *hint;
    } cases[] = {
        {"hRaise", "external qkx_hostile raised exception 0xE0514B01"},
        {"hNullWrite", "external qkx_hostile raised exception 0xC0000005"},
    };
    QKStack *s = stack("S", "on test\n  return hFine()\nend test\n", PluginPath("qkx_hostile"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        QKTestClearExecutionErrors();
        send(s, c.command);
        EXPECT_TRUE(hasError(634, c.hint)) << QKTestExecutionErrors();
        // The same stack calls the same library after each exception, so neither is given up
        // because of one failed call.
        EXPECT_EQ(send(s, "test"), "still here");
    }
}
#endif

TEST_F(ExternalsTest, AHandlerThatDeletesItsOwnStackEndsCleanly) {
    QKStack *s = stack("S", "", PluginPath("qkx_hostile"));
    // The stack may be gone once this returns, so s is not touched again and the check below uses
    // a new stack.
    send(s, "hDeleteStack \"arg\"");
    // A stack deleted while its handler runs cannot be freed at once. It waits in a list, which is
    // emptied here by hand, and the list itself may not exist.
    if (QKstackstodestroy != nullptr)
        QKstackstodestroy->destroyPending();
    QKStack *t = stack("T", "on test\n  return hFine()\nend test\n", PluginPath("qkx_hostile"));
    EXPECT_EQ(send(t, "test"), "still here");
}

// ---------------------------------------------------------------------------------------
// The old generation.

TEST_F(ExternalsTest, OldGenerationRecordsAndOutcomes) {
    // One call for each kind of text: the accented letter goes through the UTF-8 record, plain
    // text through the native one, and oAdd gives 2 + 40 = 42.
    QKStack *s = stack("S",
                       "on test\n"
                       "  return oEcho(\"caf\" & numToCodepoint(233)) & \",\" & oNative(\"n\") & \",\" & "
                       "oAdd(2, 40)\n"
                       "end test\n",
                       PluginPath("qkx_old"));
    std::string commands = property(s, "externalCommands");
    std::string functions = property(s, "externalFunctions");
    // The library has more than one record for this name, yet the list shows it no more than once.
    EXPECT_EQ(functions.find("oEcho"), functions.rfind("oEcho"));
    // The UTF-8 record of "oEcho" answers, with UTF-8 arguments.
    EXPECT_EQ(send(s, "test"), "caf\xC3\xA9,n,42");
    EXPECT_EQ(property(s, "externalPackages"), "qkx_old");
    EXPECT_EQ(QKTestExecutionErrors(), "");
    // An error with a hint, one without, and a handler that sets none of its outputs.
    send(s, "oFail");
    EXPECT_TRUE(hasError(634, "bad thing")) << QKTestExecutionErrors();
    QKTestClearExecutionErrors();
    send(s, "oFailEmpty");
    // An error without a text still has to raise 634, and an empty hint must not be taken for
    // success.
    EXPECT_TRUE(hasError(634, "")) << QKTestExecutionErrors();
    QKTestClearExecutionErrors();
    // A handler that leaves its outputs alone counts as a success with an empty result.
    EXPECT_EQ(send(s, "oUnset"), "");
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

// Arguments reach the handler as the call's own context writes them: numbers by the
// default number format whatever the caller's, text in the record's encoding.
TEST_F(ExternalsTest, OldGenerationArgumentsAreTheirTextsInTheCallsEncoding) {
    // Adding 0 makes v a number, not the text that came in. If the caller's format were used, 7
    // would arrive as "7.00"; the expected "7" shows that the default format was.
    QKStack *s = stack("S",
                       "on num e\n"
                       "  set the numberFormat to \"0.00\"\n"
                       "  put e + 0 into v\n"
                       "  return oEcho(v) & \"|\" & oNative(v)\n"
                       "end num\n"
                       "on txt e\n"
                       "  return oEcho(e) & \"|\" & oNative(e)\n"
                       "end txt\n",
                       PluginPath("qkx_old"));
    // The numbers sit around the limits of 32 bits. 2^31 is one more than a signed integer can
    // hold and 2^40 is far above it, and both must arrive with all their digits and no exponent.
    struct {
        std::string call;
        std::string expected;
    } cases[] = {
        {"num 7", "7|7"},
        {"num -7", "-7|-7"},
        {"num 1/4", "0.25|0.25"},
        {"num 2^40", "1099511627776|1099511627776"},
        {"num 2^31", "2147483648|2147483648"},
        {"num -2^31", "-2147483648|-2147483648"},
        {"num 0", "0|0"},
        {"txt \"abc\"", "abc|abc"},
        // Not ASCII: the UTF-8 record gets UTF-8 bytes, the native one native bytes, each
        // read back in its own encoding.
        {"txt \"caf\" & numToCodepoint(233)", "caf\xC3\xA9|caf\xC3\xA9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(send(s, c.call), c.expected) << QKTestExecutionErrors();
    }
}

TEST_F(ExternalsTest, OldGenerationPassContinuesAlongThePath) {
    QKStack *s = stack("S", "", PluginPath("qkx_old"));
    // A pass that nobody after takes stays a pass: no error for the sender.
    send(s, "oPass");
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

struct EntryCase {
    std::string call;     // the script expression
    std::string expected; // "ret:value"
};

// The first argument of oCall picks the entry of the callback table. The local v is set before the
// call because the rows with entries 17 and 41 read it from the handler that is running.
TEST_F(ExternalsTest, OldGenerationCallbacks) {
    QKStack *s = stack("S",
                       "on test e, a, b\n"
                       "  global g1\n"
                       "  put \"local\" into v\n"
                       "  return oCall(e, a, b)\n"
                       "end test\n",
                       PluginPath("qkx_old"));
    // The order of the rows matters: entry 7 makes the global "made", and the row after it reads
    // that global with entry 6. An answer of "1:" is a failure with no value. Entry 5 evaluates
    // its text, so "2 * 21" comes back as 42.
    const EntryCase cases[] = {
        {"6,nosuchglobal", "1:"},
        {"7,made,yes", "0:"},
        {"6,made", "0:yes"},
        {"5,2 * 21", "0:42"},
        {"17,v", "0:local"},
        {"41,v", "0:local"},
        {"17,nosuch", "1:"},
        {"54,plain", "0:plain"},
        {"55,plain", "0:plain"},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(send(s, "test " + c.call), c.expected);
    }
    // Entry 6 of a missing global creates none; entry 7 did.
    QKNameRef missing = nullptr, made = nullptr;
    // The length is passed by hand and has to match the text: 12 for "nosuchglobal", 4 for "made".
    ASSERT_TRUE(QKNameCreateWithNativeChars("nosuchglobal", 12, missing));
    ASSERT_TRUE(QKNameCreateWithNativeChars("made", 4, made));
    EXPECT_EQ(QKVariable::findGlobal(missing), nullptr);
    EXPECT_NE(QKVariable::findGlobal(made), nullptr);
    QKValueRelease(missing);
    QKValueRelease(made);
    // Entry 2 keeps the idle rate's lower bound.
    QKidlerate = 200;
    send(s, "oIdleRate 0");
    EXPECT_EQ(QKidlerate, 1u);
    send(s, "oIdleRate 50");
    EXPECT_EQ(QKidlerate, 50u);
}

TEST_F(ExternalsTest, OldGenerationArrays) {
    // oArray finds the script's arr by its name and reports one key, 1, which holds "a".
    // oWriteArray goes the other way: it fills w under the keys 1 to 3, and the script joins the
    // elements to "xyz".
    QKStack *s = stack("S",
                       "on test\n"
                       "  put \"a\" into arr[1]\n"
                       "  put oArray(\"arr\") into r1\n"
                       "  put oWriteArray(\"w\", \"x\", \"y\", \"z\") into r2\n"
                       "  return r1 & \"|\" & r2 & \"|\" & w[1] & w[2] & w[3]\n"
                       "end test\n",
                       PluginPath("qkx_old"));
    EXPECT_EQ(send(s, "test"), "1:1=a,|0|xyz");
}

TEST_F(ExternalsTest, OldGenerationSecurityTable) {
    QKStack *s = stack("S", "on test\n  return oSecurity()\nend test\n", PluginPath("qkx_old"));
    EXPECT_EQ(send(s, "test"), "111111,4");
    // With "network" forbidden the mode hook decides, and this build's refuses every host.
    QKStringRef host = NewText("example.org");
    // The expected figures below rest on this hook. If it let the host through, forbidding the
    // network would not turn the answer for it to 0.
    EXPECT_FALSE(QKModeCanAccessHost(host));
    QKValueRelease(host);
    // Two categories are forbidden in one mask. The first, second, fourth and fifth figures change
    // from 1 to 0, while the third and sixth and the number after the comma stay as they were.
    QKSecureModeForbidCategories((1u << kQKSecureCategoryDisk) | (1u << kQKSecureCategoryNetwork));
    EXPECT_EQ(send(s, "test"), "001001,4");
    QKSecureModeForbidCategories(0);
}

TEST_F(ExternalsTest, OldGenerationScriptsKeepTheDepthCheck) {
    // The stack's script is empty, so the nesting has to come from what the plug-in itself runs.
    QKStack *s = stack("S", "", PluginPath("qkx_old"));
    send(s, "oRecurse");
    EXPECT_TRUE(hasError(634, "1")) << QKTestExecutionErrors();
}

} // namespace

namespace {

// Strings of entries 54 and 55 outside a handler call go to the run-level list: still
// valid after the entry returns, freed once at the next call's end.
TEST_F(ExternalsTest, OldGenerationStringsOutsideACallLiveUntilTheNextCallEnds) {
    const QKExternalV0CallbackTable *table = QKExternalV0Callbacks();
    // The start value is neither 0 nor 1, so each result checked below was written by an entry.
    int32_t ret = -1;
    // Entry 54 turns native text into UTF-8, so the byte E9 becomes C3 A9; entry 55 goes the
    // opposite way. Both strings are compared only after the second call, which shows that it did
    // not overwrite or free the first.
    char *utf8 = table->entries[54]("caf\xE9", nullptr, nullptr, &ret);
    ASSERT_EQ(ret, 0);
    char *native = table->entries[55]("caf\xC3\xA9", nullptr, nullptr, &ret);
    ASSERT_EQ(ret, 0);
    EXPECT_STREQ(utf8, "caf\xC3\xA9");
    EXPECT_STREQ(native, "caf\xE9");
    // Null text gives a null string and a failure of 1, not an empty string.
    EXPECT_EQ(table->entries[54](nullptr, nullptr, nullptr, &ret), nullptr);
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(table->entries[1], nullptr);
    EXPECT_EQ(table->terminator, nullptr);
    // The end of this handler call frees both strings. The test must not free them itself, nor
    // read them after this point.
    QKStack *s = stack("S", "on test\n  return oAdd(1, 1)\nend test\n", PluginPath("qkx_old"));
    EXPECT_EQ(send(s, "test"), "2");
}

} // namespace
