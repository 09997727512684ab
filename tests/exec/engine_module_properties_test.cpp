// The engine-wide properties of the Engine, Legacy and Debugging modules through the global
// property table (one table of get and set rules, the read-only ones refusing a set), the
// recursion limit's floor and cap, and the debug context once the context stack has shrunk.
#include "exec/datetime.h"
#include "exec/debugging.h"
#include "exec/engine_wide_properties.h"
#include "exec/legacy.h"

#include "engine_world.h"
#include "exec_test_support.h"
#include "exec/secure_mode.h"
#include "runtime/globals.h"
#include "script/debugger_state.h"
#include "objects/message_path.h"
#include "script/global_properties.h"
#include "script/property_ids.h"
#include "script/property_test_support.h"
#include "script/script_state.h"

namespace {

// Fixture that runs against process-wide globals, so each test starts from known legacy settings,
// debugger state, trace delay and debug context index. Tests reach a property through get and set,
// which look its id up in the global table and convert to and from text. What a test expects
// therefore covers the table row as well as the getter or setter behind it.
class EngineModuleProperties : public EngineWorld {
protected:
    // The base world is set up first, and the module settings are then put over whatever it left.
    // The values given here are ones the tests rely on: the delay of 500 is the initial value
    // expected for the trace delay row.
    void SetUp() override {
        EngineWorld::SetUp();
        QKerrorsuppression = 0;
        QKLegacyResetSettings();
        QKDebuggerStateReset();
        QKtracedelay = 500;
        QKdebugcontextindex = kQKDebugContextNone;
    }
    // The depth goes back to 0 because tests put the addresses of their own local contexts in the
    // debug stack, and those locals are gone by now.
    void TearDown() override {
        QKLegacyResetSettings();
        QKdebugcontextdepth = 0;
        EngineWorld::TearDown();
    }
    std::string get(uint32_t id) {
        const QKPropertyInfo *info = QKGlobalPropertyFind(id, false, false);
        EXPECT_NE(info, nullptr) << id;
        return info != nullptr ? FetchText(ctx, *info) : "<none>";
    }
    // False means either a missing row, which also fails the test, or a store that was refused.
    // Only the second is a result a test may expect.
    bool set(uint32_t id, const char *text) {
        const QKPropertyInfo *info = QKGlobalPropertyFind(id, false, false);
        EXPECT_NE(info, nullptr) << id;
        return info != nullptr && StoreText(ctx, *info, text);
    }
    QKExecutionContext ctx;
};

// Three outcomes are told apart. A plain row reads back what was set, as user level goes from 8 to
// 3. An ignored row accepts the set but keeps its value, as buffer mode stays "millions" after
// "thousands". A read-only row refuses the set and still reads its initial value.
TEST_F(EngineModuleProperties, EachRowReadsItsDefaultAndKeepsOrIgnoresWhatIsSet) {
    struct Case {
        uint32_t id;
        const char *initial;
        const char *value; // null: read-only
        const char *read_back;
    } cases[] = {
        {kQKPropertyUsermodify, "true", "false", "true"},
        {kQKPropertyUserlevel, "8", "3", "3"},
        {kQKPropertyBuffermode, "millions", "thousands", "millions"},
        {kQKPropertyColormap, "fixed", "changing", "fixed"},
        {kQKPropertyEditmenus, "true", "false", "true"},
        {kQKPropertyMultieffect, "false", "true", "false"},
        {kQKPropertyScripttextfont, "", "Courier", "Courier"},
        {kQKPropertyHcimportstat, "", "done", "done"},
        {kQKPropertyVcplayer, "", "player", "player"},
        {kQKPropertySflruntimebehaviour, "0", "7", "7"},
        {kQKPropertyPrinttextalign, "", "center", ""},
        {kQKPropertyTextalign, "", nullptr, ""},
        {kQKPropertyTracedelay, "500", "900", "900"},
        {kQKPropertyTraceuntil, "65535", "2", "2"},
        {kQKPropertyTracereturn, "true", "false", "false"},
        {kQKPropertyTraceabort, "false", "true", "true"},
        {kQKPropertyMessagemessages, "false", "true", "true"},
        {kQKPropertyDebugcontext, "", "0", ""},
        {kQKPropertyExecutioncontexts, "", nullptr, ""},
        {kQKPropertyScriptexecutionerrors, "", nullptr, ""},
        {kQKPropertyAllowinterrupts, "true", "false", "false"},
        {kQKPropertySecuritycategories,
         "disk,network,process,registryRead,registryWrite,printing,privacy,applescript,doalternate,external",
         nullptr, "disk,network,process,registryRead,registryWrite,printing,privacy,applescript,doalternate,external"},
        {kQKPropertyLibraries, "", nullptr, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(get(c.id), c.initial) << c.id;
        if (c.value == nullptr)
            EXPECT_FALSE(set(c.id, "x")) << c.id << " is read-only";
        else
            EXPECT_TRUE(set(c.id, c.value)) << c.id;
        EXPECT_EQ(get(c.id), c.read_back) << c.id;
    }
    // The loop left these two globals flipped, and this fixture's own SetUp and TearDown don't
    // touch them.
    QKallowinterrupts = true;
    QKmessagemessages = false;
}

TEST_F(EngineModuleProperties, SecureModeSetToFalseForbidsEveryCategoryForGood) {
    // Forbidden categories accumulate, so the lists below hold only if nothing has been forbidden
    // yet.
    ASSERT_EQ(QKSecureModeGetForbiddenCategories(), 0u);
    // The list that is set names the categories to give up, while reading gives those still
    // allowed: setting two of the ten leaves eight.
    EXPECT_TRUE(set(kQKPropertySecuritypermissions, "disk,network"));
    EXPECT_EQ(get(kQKPropertySecuritypermissions),
              "process,registryRead,registryWrite,printing,privacy,applescript,doalternate,external");
    EXPECT_EQ(get(kQKPropertySecuremode), "false");
    EXPECT_TRUE(set(kQKPropertySecuritypermissions, "disk,network,process"));
    EXPECT_FALSE(QKSecureModeAllows(kQKSecureCategoryProcess)) << "never allowed again";
    // Even the text "false" turns secure mode on, and it then reads "true" with every category
    // forbidden.
    EXPECT_TRUE(set(kQKPropertySecuremode, "false"));
    EXPECT_EQ(get(kQKPropertySecuremode), "true");
    EXPECT_EQ(QKSecureModeGetForbiddenCategories(), kQKSecureModeAllCategories);
}

// The floor is the larger of 65536 and three times the stack in use, and the cap is applied after
// it. With 40000 in use, 1 rises to 120000, while 500000 already lies between 120000 and 983040
// and stays. In the last row the cap is 65536 - 65536 = 0, which wins over the floor of 120000.
TEST(EngineRecursionLimit, TheRequestIsHeldBetweenTheFloorAndTheCap) {
    struct Case {
        uint32_t value, used, effective, limit;
    } cases[] = {
        {1, 40000, 1048576, 120000},          // three times the stack in use
        {1, 100, 1048576, 65536},             // never below 65,536
        {10000000, 40000, 1048576, 983040},   // the effective limit less 65,536
        {500000, 40000, 1048576, 500000},
        {500000, 40000, 65536, 0},            // a stack no larger than the reserve
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKEngineRecursionLimitFor(c.value, c.used, c.effective), c.limit) << c.value << "," << c.used;
}

TEST_F(EngineModuleProperties, TheStacksInUseAreListedNewestFirst) {
    QKStack *a = mainStack("A", "");
    QKStack *b = mainStack("B", "");
    ASSERT_TRUE(QKdispatcher->addStackInUse(a));
    ASSERT_TRUE(QKdispatcher->addStackInUse(b));
    EXPECT_EQ(get(kQKPropertyLibraries), "B\nA");
}

TEST_F(EngineModuleProperties, TheTraceStackIsAStackOfThatNameOr454) {
    QKStack *stack = mainStack("Debugger", "");
    QKdefaultstack = stack;
    // A name that matches no stack refuses the set, records the error and leaves the trace stack
    // empty.
    EXPECT_FALSE(set(kQKPropertyTracestack, "nosuch"));
    EXPECT_EQ(QKTestLastExecutionError(), kQKExecErrorTraceStack);
    EXPECT_EQ(get(kQKPropertyTracestack), "");
    // The name matches whatever its case: "debugger" finds "Debugger".
    EXPECT_TRUE(set(kQKPropertyTracestack, "debugger"));
    EXPECT_EQ(QKtracestack, stack);
    EXPECT_EQ(get(kQKPropertyTracestack), "stack \"Debugger\"");
    // Empty text is accepted and clears the trace stack, unlike an unknown name.
    EXPECT_TRUE(set(kQKPropertyTracestack, ""));
    EXPECT_EQ(QKtracestack, nullptr);
    QKdefaultstack = nullptr;
}

// The stack holds the contexts of handlers that are still running; an index chosen while a
// deeper handler ran must not read an entry that has gone since.
TEST_F(EngineModuleProperties, TheDebugContextOfAnEntryThatHasGoneReadsEmpty) {
    QKStack *stack = mainStack("S", "");
    QKExecutionContext outer(stack), inner(stack);
    outer.line = 3;
    inner.line = 9;
    QKdebugcontexts[0] = &outer;
    QKdebugcontexts[1] = &inner;
    QKdebugcontextdepth = 2;
    EXPECT_TRUE(set(kQKPropertyDebugcontext, "2"));
    EXPECT_EQ(get(kQKPropertyDebugcontext), "stack \"S\",9");
    EXPECT_TRUE(set(kQKPropertyDebugcontext, "1"));
    EXPECT_EQ(get(kQKPropertyDebugcontext), "stack \"S\",3");
    EXPECT_TRUE(set(kQKPropertyDebugcontext, "2"));
    QKdebugcontextdepth = 1; // the inner handler returned
    QKdebugcontexts[1] = nullptr;
    EXPECT_EQ(get(kQKPropertyDebugcontext), "");
    // A number past the depth is accepted, not refused, but is stored as none.
    EXPECT_TRUE(set(kQKPropertyDebugcontext, "5"));
    EXPECT_EQ(QKdebugcontextindex, kQKDebugContextNone) << "beyond the stack is none";
    ctx.object = stack;
    EXPECT_EQ(get(kQKPropertyExecutioncontexts), "stack \"S\",3\nstack \"S\",0") << "the asking context pushed";
    EXPECT_EQ(QKdebugcontextdepth, 1u);
}

// Debug do runs in the chosen entry, clamped to the last one when the index is none.
TEST_F(EngineModuleProperties, DebugDoRunsInTheChosenContext) {
    QKStack *stack = mainStack("S", "");
    QKExecutionContext ctx2(stack);
    QKStringRef text = Str("put 1 into it");
    QKDebuggingExecDebugDo(ctx2, text, 4, 1);
    QKValueRelease(text);
    // The index was none and the stack empty, so the pushed context is the only entry and the
    // index is clamped to 0. The depth returns to 0 once the statement has run.
    EXPECT_EQ(QKdebugcontextindex, 0u);
    EXPECT_EQ(QKdebugcontextdepth, 0u);
    EXPECT_EQ(ctx2.status, kQKExecutionStatusNormal);
}

// The modules' own settings go back to their start values with the engine's globals.
TEST_F(EngineModuleProperties, TheGlobalResetPutsTheModulesSettingsBack) {
    // Each setting is first moved off its start value, so one that the reset missed would show
    // below.
    QKtwelvetime = false;
    QKtracedelay = 7;
    QKdebugcontextindex = 0;
    QKlegacysettings.user_level = 3;
    ASSERT_TRUE(QKStringCreateWithCString("Courier", QKlegacysettings.script_text_font));
    // The reset forgets the world's display and dispatcher; the world still owns them.
    QKDisplay *display = QKdisplay;
    QKDispatcher *dispatcher = QKdispatcher;
    QKEngineReleaseGlobalStrings();
    ASSERT_TRUE(QKEngineResetGlobals());
    QKdisplay = display;
    QKdispatcher = dispatcher;
    EXPECT_TRUE(QKtwelvetime);
    EXPECT_EQ(QKtracedelay, 500);
    EXPECT_EQ(QKdebugcontextindex, kQKDebugContextNone);
    EXPECT_EQ(QKlegacysettings.user_level, 8);
    EXPECT_EQ(QKlegacysettings.script_text_font, nullptr);
}

} // namespace
