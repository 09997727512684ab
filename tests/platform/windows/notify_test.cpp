#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "test_support.h"

#include "platform/windows/notify.h"
#include "windows_test_support.h"

namespace {

// What the callbacks saw, in order.
std::vector<std::string> s_calls;

void Record(void *context) {
    s_calls.push_back(static_cast<const char *>(context));
}

void RecordWithCancel(void *context, int cancel) {
    s_calls.push_back(std::string(static_cast<const char *>(context)) + (cancel != 0 ? ":cancelled" : ":run"));
}

// Posts again from inside a callback.
void PostAnother(void *) {
    s_calls.push_back("first");
    QKNotifyPostSafe(Record, const_cast<char *>("second"), false);
}

void DrainQueue() {
    while (QKNotifyDispatch(true)) {
    }
    s_calls.clear();
    ResetEvent(static_cast<HANDLE>(QKNotifyGetWakeEvent()));
}

// Waits until the queue has a request (a post sets the wake-up event), bounded.
void WaitForPost() {
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(static_cast<HANDLE>(QKNotifyGetWakeEvent()), 10000));
}

TEST(NotifyQueue, WaitingPostsFromTheMainThread) {
    DrainQueue();
    ASSERT_TRUE(QKNotifyIsMainThread());
    // Safe: runs before the post returns.
    EXPECT_TRUE(QKNotifyPostSafe(Record, const_cast<char *>("safe"), true));
    EXPECT_EQ(std::vector<std::string>{"safe"}, s_calls);
    // Unsafe: refused and never run.
    EXPECT_FALSE(QKNotifyPost(reinterpret_cast<void *>(Record), const_cast<char *>("unsafe"), true, true, false));
    EXPECT_FALSE(QKNotifyDispatch(true));
    EXPECT_EQ(std::vector<std::string>{"safe"}, s_calls);
}

TEST(NotifyQueue, PostsWithoutWaitingRunAtTheNextDispatchInOrder) {
    DrainQueue();
    EXPECT_TRUE(QKNotifyPostSafe(Record, const_cast<char *>("a"), false));
    EXPECT_TRUE(QKNotifyPostSafe(Record, const_cast<char *>("b"), false));
    EXPECT_TRUE(s_calls.empty());
    EXPECT_TRUE(QKNotifyDispatch(false));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), s_calls);
    EXPECT_FALSE(QKNotifyDispatch(true));
}

TEST(NotifyQueue, UnsafeRequestsWaitForADispatchThatRunsThem) {
    DrainQueue();
    ASSERT_TRUE(QKNotifyPost(reinterpret_cast<void *>(Record), const_cast<char *>("unsafe"), false, true, false));
    ASSERT_TRUE(QKNotifyPostSafe(Record, const_cast<char *>("safe"), false));
    EXPECT_TRUE(QKNotifyDispatch(false));
    EXPECT_EQ(std::vector<std::string>{"safe"}, s_calls);
    EXPECT_FALSE(QKNotifyDispatch(false));
    EXPECT_TRUE(QKNotifyDispatch(true));
    EXPECT_EQ((std::vector<std::string>{"safe", "unsafe"}), s_calls);
}

TEST(NotifyQueue, RequestsPostedByACallbackRunInTheSameDispatch) {
    DrainQueue();
    ASSERT_TRUE(QKNotifyPostSafe(PostAnother, nullptr, false));
    EXPECT_TRUE(QKNotifyDispatch(false));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), s_calls);
}

TEST(NotifyQueue, AnotherThreadsWaitingPostReturnsAfterTheCallbackRan) {
    DrainQueue();
    std::atomic<int> answer{-1};
    DWORD poster_thread = 0;
    auto post = [&]() {
        poster_thread = GetCurrentThreadId();
        EXPECT_FALSE(QKNotifyIsMainThread());
        answer = QKNotifyPostSafe(Record, const_cast<char *>("from thread"), true) ? 1 : 0;
    };
    struct Runner {
        static DWORD WINAPI run(void *f) {
            (*static_cast<decltype(post) *>(f))();
            return 0;
        }
    };
    HANDLE thread = CreateThread(nullptr, 0, Runner::run, &post, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    WaitForPost();
    // The poster is still blocked: its callback has not run.
    EXPECT_EQ(-1, answer.load());
    EXPECT_TRUE(QKNotifyDispatch(false));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    EXPECT_EQ(1, answer.load());
    EXPECT_EQ(std::vector<std::string>{"from thread"}, s_calls);
}

TEST(NotifyQueue, ShutDownReleasesWaitingPostersAndCancelsPendingCallbacks) {
    DrainQueue();
    ASSERT_TRUE(QKNotifyPost(reinterpret_cast<void *>(RecordWithCancel), const_cast<char *>("cancellable"), false,
                             false, true));
    ASSERT_TRUE(QKNotifyPostSafe(Record, const_cast<char *>("plain"), false));
    ResetEvent(static_cast<HANDLE>(QKNotifyGetWakeEvent()));
    std::atomic<int> answer{-1};
    auto post = [&]() {
        answer = QKNotifyPost(reinterpret_cast<void *>(Record), const_cast<char *>("waiting"), true, true, false) ? 1 : 0;
    };
    struct Runner {
        static DWORD WINAPI run(void *f) {
            (*static_cast<decltype(post) *>(f))();
            return 0;
        }
    };
    HANDLE thread = CreateThread(nullptr, 0, Runner::run, &post, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // The unsafe waiting request is queued once the wake-up event is set again.
    WaitForPost();
    QKNotifyFinalize();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    // Released without running: the poster hears that it did not run.
    EXPECT_EQ(0, answer.load());
    EXPECT_EQ(std::vector<std::string>{"cancellable:cancelled"}, s_calls);
    // Shut down: posts are refused.
    EXPECT_FALSE(QKNotifyPostSafe(Record, const_cast<char *>("late"), false));
    EXPECT_EQ(nullptr, QKNotifyGetWakeEvent());

    // The queue starts again for the rest of the program.
    ASSERT_TRUE(QKNotifyInitialize());
    EXPECT_TRUE(QKNotifyPostSafe(Record, const_cast<char *>("again"), false));
    EXPECT_TRUE(QKNotifyDispatch(false));
    EXPECT_EQ((std::vector<std::string>{"cancellable:cancelled", "again"}), s_calls);
}

TEST(NotifyQueue, WakeSetsTheWakeUpEvent) {
    DrainQueue();
    HANDLE wake = static_cast<HANDLE>(QKNotifyGetWakeEvent());
    ASSERT_NE(nullptr, wake);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(wake, 0));
    QKNotifyWake();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(wake, 0));
}

} // namespace
