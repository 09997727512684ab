// The hook list: newest first, unregistering the most recent of twins, and a claimed call
// that no provider runs is not handled.
#include "runtime/hooks.h"

#include "util/name_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by the three callbacks, so the order of its entries is the order in which the hook list
// called them. It outlives each test, which is why SetUp clears it.
std::vector<std::string> s_log;

// The comparison ignores case, so the fixture's "Foo" is claimed and "bar" is not.
bool ClaimsFoo(QKNameRef name) {
    s_log.push_back("can");
    return QKNameIsEqualToCString(name, "foo", kQKStringOptionCaseless);
}
// Leaves r_status alone and returns false, which sends the walk on to the next provider.
bool Declines(QKNameRef name, QKParameter *parameters, uint32_t &r_status) {
    s_log.push_back("declined");
    return false;
}
// Status 1 differs from the 10 that comes back when no provider handles the call, so a test can
// tell the two outcomes apart.
bool Handles(QKNameRef name, QKParameter *parameters, uint32_t &r_status) {
    s_log.push_back("handled");
    r_status = 1;
    return true;
}

const QKNativeHandlerHook kDeclining = {ClaimsFoo, Declines};
const QKNativeHandlerHook kHandling = {ClaimsFoo, Handles};

class Hooks : public testing::Test {
protected:
    void SetUp() override {
        s_log.clear();
        ASSERT_TRUE(QKNameCreateWithCString("Foo", foo));
        ASSERT_TRUE(QKNameCreateWithCString("bar", bar));
    }
    void TearDown() override {
        // The list is global and must be empty for the next test. Passing the head's own kind and
        // operations matches the head itself, as the newest entry, so each turn shortens the list.
        while (QKhooks != nullptr)
            QKHookUnregister(QKhooks->kind, QKhooks->operations);
        QKValueRelease(foo);
        QKValueRelease(bar);
    }
    QKNameRef foo = nullptr, bar = nullptr;
};

TEST_F(Hooks, EmptyListClaimsNothingAndAsksNobody) {
    EXPECT_FALSE(QKHooksCallFirst(foo));
    EXPECT_EQ(QKHooksRunNativeCall(foo, nullptr), 10u);
    EXPECT_TRUE(s_log.empty());
}

TEST_F(Hooks, ClaimedAtParseButDeclinedAtExecutionIsNotHandled) {
    ASSERT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kDeclining));
    EXPECT_TRUE(QKHooksCallFirst(foo));
    EXPECT_FALSE(QKHooksCallFirst(bar));
    // The claims above logged "can"; with those gone, the log shows that running a call goes
    // straight to the provider without asking for the claim again.
    s_log.clear();
    EXPECT_EQ(QKHooksRunNativeCall(foo, nullptr), 10u);
    EXPECT_EQ(s_log, std::vector<std::string>({"declined"}));
}

TEST_F(Hooks, NewestProviderIsAskedFirstAndAProviderThatHandlesGivesTheStatus) {
    ASSERT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kHandling));
    ASSERT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kDeclining));
    ASSERT_TRUE(QKHookRegister(kQKHookKindOther, &kHandling)); // another kind is never asked
    EXPECT_EQ(QKHooksRunNativeCall(foo, nullptr), 1u);
    EXPECT_EQ(s_log, std::vector<std::string>({"declined", "handled"}));
}

TEST_F(Hooks, UnregisterRemovesTheMostRecentOfTwins) {
    ASSERT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kHandling));
    ASSERT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kDeclining));
    ASSERT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kHandling));
    // Newest first, the list is handling, declining, handling. Removing the head leaves declining,
    // handling; removing the older twin would leave handling in front.
    QKHookUnregister(kQKHookKindNativeHandler, &kHandling);
    ASSERT_NE(QKhooks, nullptr);
    EXPECT_EQ(QKhooks->operations, &kDeclining);
    ASSERT_NE(QKhooks->next, nullptr);
    EXPECT_EQ(QKhooks->next->operations, &kHandling);
    EXPECT_EQ(QKhooks->next->next, nullptr);
    QKHookUnregister(kQKHookKindOther, &kDeclining); // none of that kind: nothing
    EXPECT_EQ(QKhooks->operations, &kDeclining);
}

} // namespace
