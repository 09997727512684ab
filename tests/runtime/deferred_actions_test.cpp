// Deferred actions: only what the mask and the word both ask for runs, deletions first.
#include "runtime/deferred_actions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both handlers append to this one string, so a single comparison checks which of them ran and in
// what order.
std::string s_ran;

void Flush() { s_ran += "delete;"; }
void Update() { s_ran += "update;"; }

const QKDeferredActionHandlers kRecorder = {Flush, Update};

class DeferredActions : public testing::Test {
protected:
    void SetUp() override {
        s_ran.clear();
        QKdeferredactions = 0;
        QKDeferredActionsSetHandlers(&kRecorder);
    }
    void TearDown() override {
        QKDeferredActionsSetHandlers(nullptr);
        QKdeferredactions = 0;
    }
};

// The first case asks for the update alone while both bits are set, so the deletions bit must
// survive in the word. The second asks for everything, so both run and 0 is left.
TEST_F(DeferredActions, MaskAndWordDecide) {
    struct Case {
        uint32_t word, mask;
        const char *ran;
        uint32_t left;
    } cases[] = {
        {kQKDeferredStackUpdate | kQKDeferredDeletions, kQKDeferredStackUpdate, "update;", kQKDeferredDeletions},
        {kQKDeferredStackUpdate | kQKDeferredDeletions, kQKDeferredAll, "delete;update;", 0},
        {kQKDeferredDeletions, kQKDeferredAll, "delete;", 0},
        {0, kQKDeferredAll, "", 0},
        {kQKDeferredStackUpdate, kQKDeferredDeletions, "", kQKDeferredStackUpdate},
    };
    for (const Case &c : cases) {
        // Without this, the second case would compare against "update;delete;update;".
        s_ran.clear();
        QKdeferredactions = c.word;
        QKRunDeferredActions(c.mask);
        EXPECT_EQ(s_ran, c.ran) << c.word << " " << c.mask;
        EXPECT_EQ(QKdeferredactions, c.left) << c.word << " " << c.mask;
    }
}

TEST_F(DeferredActions, StackUpdatesRunOnlyWhenRequested) {
    QKdeferredactions = kQKDeferredDeletions;
    QKRunDeferredStackUpdates();
    EXPECT_EQ(s_ran, "");
    QKdeferredactions |= kQKDeferredStackUpdate;
    QKRunDeferredStackUpdates();
    EXPECT_EQ(s_ran, "update;");
    EXPECT_EQ(QKdeferredactions, kQKDeferredDeletions);
}

// The update bit has to be cleared before its handler runs, or the request made inside would be
// wiped. The new request then waits for the next run, so "update;" appears once and the call does
// not loop.
TEST_F(DeferredActions, AnActionMayAskForItselfAgain) {
    // Static, because TearDown replaces the table only after the body's locals are gone.
    static const QKDeferredActionHandlers again = {Flush, [] {
                                                       s_ran += "update;";
                                                       QKdeferredactions |= kQKDeferredStackUpdate;
                                                   }};
    QKDeferredActionsSetHandlers(&again);
    QKdeferredactions = kQKDeferredStackUpdate;
    QKRunDeferredActions(kQKDeferredAll);
    EXPECT_EQ(s_ran, "update;");
    EXPECT_EQ(QKdeferredactions, kQKDeferredStackUpdate);
}

} // namespace
