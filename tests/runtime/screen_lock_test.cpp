// The screen lock and redraw flags: the deferred update is asked for exactly when the count
// is 0, a redraw is pending and redraws are allowed.
#include "runtime/deferred_actions.h"
#include "runtime/screen_lock.h"

#include <gtest/gtest.h>

namespace {

// Drives the counted lock and the redraw flags and watches one bit of QKdeferredactions to see
// whether an update was asked for. All of this state is global, so the fixture resets it around
// each test and puts back the effect hooks that one test replaces.
class ScreenLock : public testing::Test {
protected:
    void SetUp() override {
        QKScreenLockReset();
        QKdeferredactions = 0;
    }
    void TearDown() override {
        QKScreenLockReset();
        QKdeferredactions = 0;
        QKvisualeffecthooks = saved_hooks;
    }
    static bool Scheduled() { return (QKdeferredactions & kQKDeferredStackUpdate) != 0; }
    const QKVisualEffectHooks *saved_hooks = QKvisualeffecthooks;
};

TEST_F(ScreenLock, ARedrawRequestedUnderALockIsScheduledOnlyByTheLastUnlock) {
    EXPECT_TRUE(QKScreenLock());
    EXPECT_TRUE(QKScreenLock());
    EXPECT_TRUE(QKScreenIsLocked());
    QKRedrawRequest();
    EXPECT_FALSE(Scheduled());
    QKScreenUnlock();
    EXPECT_FALSE(Scheduled()) << "still locked once";
    QKScreenUnlock();
    EXPECT_FALSE(QKScreenIsLocked());
    EXPECT_TRUE(Scheduled());
}

TEST_F(ScreenLock, UnlockingAtZeroDoesNothing) {
    // True here means the screen is unlocked; the count must not go below 0.
    EXPECT_TRUE(QKScreenUnlock());
    EXPECT_EQ(QKscreenlockcount, 0);
    QKScreenUnlockWithEffect();
    EXPECT_EQ(QKscreenlockcount, 0);
    EXPECT_FALSE(Scheduled()) << "nothing pending";
}

TEST_F(ScreenLock, SuppressedRedrawsStayPendingUntilAllowed) {
    QKRedrawSuppress();
    QKScreenLock();
    QKRedrawRequest();
    QKScreenUnlock();
    EXPECT_FALSE(Scheduled());
    EXPECT_TRUE(QKRedrawIsPending());
    EXPECT_FALSE(QKRedrawIsAllowed());
    // Allowing redraws must itself schedule the waiting one, as no further unlock will come.
    QKRedrawAllow();
    EXPECT_TRUE(Scheduled());
}

TEST_F(ScreenLock, SaveRestoreAndForceUnlockKeepTheRule) {
    QKScreenLock();
    QKScreenLock();
    int16_t saved = 0;
    QKScreenLockSave(saved);
    EXPECT_EQ(saved, 2);
    QKRedrawRequest();
    QKScreenForceUnlock();
    EXPECT_EQ(QKscreenlockcount, 0);
    EXPECT_TRUE(Scheduled());
    // Clears only the schedule bit; the redraw stays pending, which is why restoring a count of 0
    // schedules it again.
    QKdeferredactions = 0;
    QKScreenLockRestore(saved);
    EXPECT_EQ(QKscreenlockcount, 2);
    EXPECT_FALSE(Scheduled());
    QKScreenLockRestore(0);
    EXPECT_TRUE(Scheduled());
}

int s_played;
int s_relock;
bool Queued() { return true; }
void Play() {
    s_played++;
    // Lets a test act as an effect that locks the screen while it plays.
    for (int i = 0; i < s_relock; i++)
        QKScreenLock();
}
const QKVisualEffectHooks kEffects = {Queued, Play};

TEST_F(ScreenLock, QueuedEffectsPlayWhenTheLastLockGoes) {
    s_played = 0;
    s_relock = 0;
    QKvisualeffecthooks = &kEffects;
    QKScreenLock();
    QKScreenLock();
    // The count goes from 2 to 1, so the queued effect has to wait.
    QKScreenUnlockWithEffect();
    EXPECT_EQ(s_played, 0);
    QKRedrawRequest();
    QKScreenUnlockWithEffect();
    EXPECT_EQ(s_played, 1);
    EXPECT_TRUE(Scheduled());
    // An effect whose script locks again: nothing more happens.
    QKdeferredactions = 0;
    s_relock = 1;
    QKScreenLock();
    // The count reaches 0, Play locks it back to 1, and the update must be held although the
    // earlier redraw is still pending.
    QKScreenUnlockWithEffect();
    EXPECT_EQ(s_played, 2);
    EXPECT_EQ(QKscreenlockcount, 1);
    EXPECT_FALSE(Scheduled());
}

} // namespace
