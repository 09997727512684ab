// Window-message mode over Winsock: with a user interface the sockets start with the hidden
// window "QKsocket" of the engine's class, and message 1024 drives them. Here the class is
// a small one of the test's whose procedure hands the message to the socket layer, as the
// engine's window procedure does; the messages are pumped and the pending messages
// delivered without the event wait (which would poll). Each test runs in its own process,
// so the sockets start here for the first time.
#ifdef _WIN32
#include "network_test_support.h"

#include <windows.h>

namespace {

LRESULT CALLBACK SocketWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {
        if (wparam != 0)
            QKSocketsNotify(QKSocketHandle(wparam), LOWORD(lparam), HIWORD(lparam));
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

class WindowMessages : public NetworkTest {
protected:
    void SetUp() override {
        WNDCLASSA info = {};
        info.lpfnWndProc = SocketWindowProc;
        info.hInstance = GetModuleHandleW(nullptr);
        info.lpszClassName = "QKWinClass";
        RegisterClassA(&info);
        QKplatformengine.no_user_interface = false;
        NetworkTest::SetUp();
    }
    void TearDown() override {
        NetworkTest::TearDown();
        QKWindowsSocketsCloseWindow();
        QKplatformengine.no_user_interface = true;
    }
    // Pumps window messages and delivers due messages until the condition holds; false
    // after 10 s.
    bool pumpUntil(const std::function<bool()> &condition) {
        double deadline = QKSocketsNow() + 10.0;
        while (!condition()) {
            if (QKSocketsNow() > deadline)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            double now = QKSocketsNow(), next = now + 1.0;
            while (QKdisplay->handlePendingMessages(now, next, true)) {
            }
        }
        return true;
    }
};

TEST_F(WindowMessages, DriveTheSameSequenceAsThePoll) {
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept(); c.settimeout(5)\n"
              "c.sendall(b'line\\n'); c.recv(1); c.close()\n");
    QKSocket *s = open(peer.name());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(QKWindowsSocketsUseWindow());
    ASSERT_TRUE(pumpUntil([&] { return recorder.has("connected"); }));
    readQueued(s, 0, "\n");
    ASSERT_TRUE(pumpUntil([&] { return recorder.has("gotData"); }));
    write(s, "!", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return recorder.has("socketClosed"); }));
    std::string name = peer.name();
    std::vector<std::string> expected = {"connected(" + name + ")", "gotData(" + name + ",line\n)",
                                         "socketClosed(" + name + ")"};
    EXPECT_EQ(recorder.received, expected);
}

TEST_F(WindowMessages, ListenerAcceptsThroughMessages) {
    Peer probe("s = stream_server(); s.close()\n");
    probe.finish();
    QKNameRef m = NetName("accepted");
    QKSocket *l = QKSocketListen(uint16_t(probe.port), &recorder, m, false, false);
    QKValueRelease(m);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(QKSocketsAdd(l));
    Peer client("print(0, flush=True)\n"
                "c = socket.create_connection(('127.0.0.1', " +
                std::to_string(probe.port) + "), timeout=5)\n"
                "c.sendall(b'hello'); c.close()\n");
    ASSERT_TRUE(pumpUntil([&] { return recorder.has("accepted"); }));
    ASSERT_EQ(QKnsockets, 2);
    QKSocket *a = QKsockets[1];
    std::string name = NetText(a->name);
    readQueued(a, 5, nullptr);
    // The client closes at once: the record may be gone after its last message.
    ASSERT_TRUE(pumpUntil([&] { return recorder.has("socketClosed"); }));
    std::vector<std::string> expected = {"accepted(" + name + "," + std::to_string(probe.port) + ")",
                                         "gotData(" + name + ",hello)", "socketClosed(" + name + ")"};
    EXPECT_EQ(recorder.received, expected);
}

} // namespace
#endif
