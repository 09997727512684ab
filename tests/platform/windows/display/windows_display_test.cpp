// The Windows display's wait without windows: it sleeps on the wake-up event instead of
// spinning, and another thread's add or notification ends the sleep at once.
#include <windows.h>

#include "test_support.h"

#include "kernel/display.h"
#include "objects/object.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/notify.h"
#include "util/name_services.h"

#include <atomic>
#include <thread>

namespace {

class Receiver : public QKObject {
public:
    void timer(QKNameRef name, QKParameter *parameters) override { received++; }
    std::atomic<int> received{0};
};

class WindowsDisplay : public testing::Test {
protected:
    void SetUp() override {
        display = QKWindowsDisplayCreate();
        ASSERT_NE(display, nullptr);
        QKdisplay = display;
        ASSERT_TRUE(QKNameCreateWithCString("ping", name));
    }
    void TearDown() override {
        QKdisplay = nullptr;
        delete display;
        QKValueRelease(name);
        QKDisplaySetPlatform(nullptr);
    }
    QKDisplay *display = nullptr;
    QKNameRef name = nullptr;
};

// Counts the turns of a wait.
void CountTurn(void *turns) {
    ++*static_cast<int *>(turns);
}

TEST_F(WindowsDisplay, AWaitWithNothingToDoSleeps) {
    int turns = 0;
    QKRunloopAction *action = nullptr;
    ASSERT_TRUE(display->addRunloopAction(CountTurn, &turns, action));
    double start = QKDisplayGetPlatform().currentTime();
    EXPECT_FALSE(display->wait(0.02, true, false));
    EXPECT_GE(QKDisplayGetPlatform().currentTime() - start, 0.015);
    // A spinning wait turns thousands of times in 20 ms.
    EXPECT_LE(turns, 3);
    display->removeRunloopAction(action);
}

TEST_F(WindowsDisplay, AnotherThreadsAddEndsTheSleepAtOnce) {
    Receiver receiver;
    std::thread other([&] { display->addMessage(&receiver, name, 0, nullptr); });
    double start = QKDisplayGetPlatform().currentTime();
    // Either the message is already there or the add wakes the sleep: far short of the wait.
    while (receiver.received == 0 && QKDisplayGetPlatform().currentTime() - start < 30)
        display->wait(30.0, true, true);
    other.join();
    EXPECT_EQ(receiver.received, 1);
    EXPECT_LT(QKDisplayGetPlatform().currentTime() - start, 10.0);
}

TEST_F(WindowsDisplay, ANotificationFromAnotherThreadEndsTheWait) {
    static std::atomic<int> ran{0};
    ran = 0;
    std::thread other([] { QKNotifyPostSafe([](void *) { ran++; }, nullptr, false); });
    double start = QKDisplayGetPlatform().currentTime();
    while (ran == 0 && QKDisplayGetPlatform().currentTime() - start < 30)
        display->wait(30.0, true, true);
    other.join();
    EXPECT_EQ(ran, 1);
    EXPECT_LT(QKDisplayGetPlatform().currentTime() - start, 10.0);
}

} // namespace
