// The event queue's callback records: order, dispatch, flush, and the display's wake-up.
#include "display_test_support.h"
#include "runtime/event_queue.h"
#include "test_support.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_log;

// The argument is the record's label.
void Log(void *argument, int dispatched) {
    s_log.push_back(std::string(static_cast<const char *>(argument)) + (dispatched ? " ran" : " cancelled"));
}

// Posts "second" while it runs.
void PostAgain(void *argument, int dispatched) {
    Log(argument, dispatched);
    if (dispatched)
        QKEventPostCallback(Log, const_cast<char *>("second"));
}

class EventQueue : public testing::Test {
protected:
    void SetUp() override { s_log.clear(); }
    void TearDown() override { QKEventQueueFlush(); }
};

TEST_F(EventQueue, RecordsAreDispatchedOneAtATimeInPostingOrder) {
    EXPECT_FALSE(QKEventQueueDispatchNext());
    ASSERT_TRUE(QKEventPostCallback(Log, const_cast<char *>("a")));
    ASSERT_TRUE(QKEventPostCallback(PostAgain, const_cast<char *>("b")));
    EXPECT_FALSE(QKEventQueueIsEmpty());
    EXPECT_TRUE(QKEventQueueDispatchNext());
    EXPECT_EQ(s_log, (std::vector<std::string>{"a ran"}));
    EXPECT_TRUE(QKEventQueueDispatchNext());
    EXPECT_TRUE(QKEventQueueDispatchNext()) << "a record posted while another runs waits its turn";
    EXPECT_FALSE(QKEventQueueDispatchNext());
    EXPECT_EQ(s_log, (std::vector<std::string>{"a ran", "b ran", "second ran"}));
    EXPECT_TRUE(QKEventQueueIsEmpty());
}

TEST_F(EventQueue, FlushingTellsEveryCallbackItWillNotRun) {
    QKEventPostCallback(Log, const_cast<char *>("a"));
    QKEventPostCallback(Log, const_cast<char *>("b"));
    QKEventQueueFlush();
    EXPECT_EQ(s_log, (std::vector<std::string>{"a cancelled", "b cancelled"}));
    EXPECT_FALSE(QKEventQueueDispatchNext());
}

TEST_F(EventQueue, PostingWakesTheDisplaysWait) {
    FakeDisplayPlatform::reset();
    QKDisplaySetPlatform(&FakeDisplayPlatform::table());
    QKDisplay *display = new QKDisplay;
    QKdisplay = display;
    QKEventPostCallback(Log, const_cast<char *>("a"));
    EXPECT_EQ(FakeDisplayPlatform::wakes, 1);
    QKdisplay = nullptr;
    delete display;
    QKDisplaySetPlatform(nullptr);
}

} // namespace
