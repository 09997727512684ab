// TLS sockets against a Python ssl server (tests/scripts/network/peers/tls_peer.py) over a
// test CA made at run time: data both ways with the server name it saw, the refusals of an
// expired certificate, another CA's and a wrong host name with their reports, the trusted
// authorities from a file or a folder, and a plain socket turned secure.
#include "network_test_support.h"

#include "network/security.h"

#include <filesystem>
#include <fstream>
#include <chrono>
#include <thread>

namespace {

class Tls : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        ASSERT_TRUE(QKSocketsEnsureTls());
        peer = new Peer("import runpy\nrunpy.run_path(" + Quoted(QK_TLS_PEER) + ", run_name='__main__')\n");
        ASSERT_GT(peer->port, 0);
        folder = Plain("folder\n");
        while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
            folder.pop_back();
        ASSERT_FALSE(folder.empty());
        trust(folder + "/ca.pem");
    }
    void TearDown() override {
        QKSocketsDestroyAll();
        Plain("quit\n");
        delete peer;
        QKSecuritySetCertificatesSetting("", 0);
        NetworkTest::TearDown();
    }
    static std::string Quoted(const std::string &text) { return "r'" + text + "'"; }

    // One plain exchange with the peer: the line sent, what came back.
    std::string Plain(const std::string &line) {
#ifdef _WIN32
        SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
#else
        int c = socket(AF_INET, SOCK_STREAM, 0);
#endif
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(peer->port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string out;
        if (connect(c, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0) {
            send(c, line.data(), int(line.size()), 0);
            char buffer[512];
            int n;
            while ((n = int(recv(c, buffer, sizeof(buffer), 0))) > 0)
                out.append(buffer, size_t(n));
        }
#ifdef _WIN32
        closesocket(c);
#else
        close(c);
#endif
        return out;
    }

    void trust(const std::string &setting) {
        ASSERT_TRUE(QKSecuritySetCertificatesSetting(setting.data(), uint32_t(setting.size())));
    }

    QKSocket *openSecure(const std::string &suffix, bool verify, const char *expected = nullptr) {
        QKStringRef text = NetString("127.0.0.1:" + std::to_string(peer->port) + suffix);
        QKNameRef m = NetName("connected");
        QKNameRef host = expected != nullptr ? NetName(expected) : nullptr;
        QKSocket *s = QKSocketOpen(text, false, &recorder, m, true, verify, host);
        QKValueRelease(text);
        QKValueRelease(m);
        QKValueRelease(host);
        if (s != nullptr) {
            EXPECT_TRUE(QKSocketsAdd(s));
        }
        return s;
    }

    std::string name(const std::string &suffix) { return "127.0.0.1:" + std::to_string(peer->port) + suffix; }

    // The text of the socket's error message, once it came.
    std::string errorOf(const std::string &socket_name) {
        std::string prefix = "socketError(" + socket_name + ",";
        if (!waitFor([&] { return recorder.has(prefix); }))
            return "<no socketError>";
        for (const std::string &r : recorder.received)
            if (r.compare(0, prefix.size(), prefix) == 0)
                return r.substr(prefix.size(), r.size() - prefix.size() - 1);
        return "";
    }

    // Records that end past a receive's room leave bytes inside the library, with nothing
    // more on the wire to wake the socket: the reads waiting for them must still complete.
    void heldBytesCompleteTheReads(const std::function<bool(const std::function<bool()> &)> &pump) {
        QKSocket *s = openSecure("|a.example.test", true);
        ASSERT_NE(s, nullptr);
        write(s, "upper abc\nbig 65536\n", nullptr);
        // Everything sent is on the wire before any read is queued (six records at least); the
        // wait runs no event loop, so that one receive meets it all.
        const uint32_t all = 19 + 4 + 65536 + 6 * 22;
        double deadline = QKDisplayGetPlatform().currentTime() + 60.0;
        for (uint32_t ready = 0; QKSocketsProvider().bytesReady(s->handle, ready) != 0 || ready + s->held < all;) {
            ASSERT_LT(QKDisplayGetPlatform().currentTime(), deadline) << "the answers never reached the socket";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        readQueued(s, 0, "\n", "gotLine");
        readQueued(s, 0, "\n", "gotLine");
        readQueued(s, 65536, nullptr, "gotBig");
        ASSERT_TRUE(pump([&] { return recorder.count("gotBig") == 1; }))
            << "held " << s->held << " " << recorder.received.size() << " messages";
        EXPECT_TRUE(recorder.has("gotLine(" + name("|a.example.test") + ",ABC\n)"));
        EXPECT_FALSE(recorder.has("socketError"));
    }

    Peer *peer = nullptr;
    std::string folder;
};

TEST_F(Tls, VerifiedConnectionCarriesDataBothWays) {
    QKSocket *s = openSecure("|a.example.test", true);
    ASSERT_NE(s, nullptr);
    readQueued(s, 0, "\n", "gotData");
    write(s, "upper hello\n", "sent");
    readQueued(s, 0, "\n", "gotData");
    ASSERT_TRUE(waitFor([&] { return recorder.count("gotData") == 2; })) << testing::PrintToString(recorder.received);
    std::string n = name("|a.example.test");
    EXPECT_TRUE(recorder.has("gotData(" + n + ",sni:a.example.test\n)")) << testing::PrintToString(recorder.received);
    EXPECT_TRUE(recorder.has("gotData(" + n + ",HELLO\n)"));
    EXPECT_TRUE(recorder.has("sent(" + n + ")"));
    EXPECT_FALSE(recorder.has("socketError"));
    // Blocking forms on the same connection, and a large answer in many records.
    write(s, "big 300000\n", nullptr);
    std::string big = readBlocking(s, 300000, nullptr);
    ASSERT_EQ(big.size(), 300000u) << ResultText();
    bool pattern = true;
    for (size_t i = 0; i < big.size(); i++)
        pattern = pattern && static_cast<unsigned char>(big[i]) == (i % 256);
    EXPECT_TRUE(pattern);
    write(s, "close\n", nullptr);
    readQueued(s, 0, "\x04", "gotEnd");
    EXPECT_TRUE(waitFor([&] { return recorder.has("socketClosed") || recorder.has("gotEnd"); }))
        << testing::PrintToString(recorder.received) << " flags " << s->tls_flags << " held " << s->held;
    EXPECT_FALSE(recorder.has("socketError"));
}

// The expected host name of the open command, an address checked against the address
// entry (and sent as no server name), and a socket opened without verification.
TEST_F(Tls, HostNamesAndAddresses) {
    struct Case {
        const char *suffix;
        bool verify;
        const char *expected;
        const char *greeting;
    } cases[] = {
        {"", true, nullptr, "sni:none\n"},
        {"", true, "b.example.test", "sni:b.example.test\n"},
        {"|expired.example.test", false, nullptr, "sni:expired.example.test\n"},
        {"|foreign.example.test", false, nullptr, "sni:foreign.example.test\n"},
    };
    for (const Case &c : cases) {
        recorder.received.clear();
        QKSocket *s = openSecure(c.suffix, c.verify, c.expected);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(readBlocking(s, 0, "\n"), c.greeting) << c.suffix << " " << ResultText();
        EXPECT_FALSE(recorder.has("socketError")) << testing::PrintToString(recorder.received);
        QKSocketsDestroyAll();
    }
}

// Refusals: each socket keeps its own report, also when both fail in the same wait.
TEST_F(Tls, RefusedCertificatesReportTheirReason) {
    ASSERT_NE(openSecure("|expired.example.test", true), nullptr);
    ASSERT_NE(openSecure("|foreign.example.test", true), nullptr);
    ASSERT_NE(openSecure("|example.test", true), nullptr);
    for (QKSocket *s : {QKsockets[0], QKsockets[1], QKsockets[2]})
        readQueued(s, 0, "\n", "gotData");
    std::string expired = errorOf(name("|expired.example.test"));
    std::string foreign = errorOf(name("|foreign.example.test"));
    std::string wrong = errorOf(name("|example.test"));
    EXPECT_EQ(expired.rfind("-Error with certificate at depth: 0\n  issuer   = /CN=QK Test CA\n", 0), 0u) << expired;
    EXPECT_NE(expired.find("  err 10:certificate has expired\n"), std::string::npos) << expired;
    EXPECT_EQ(foreign.rfind("-Error with certificate at depth: 0\n  issuer   = /CN=QK Other CA\n", 0), 0u) << foreign;
    EXPECT_NE(foreign.find("  err 20:"), std::string::npos) << foreign;
    EXPECT_EQ(wrong, "application verification failure");
    EXPECT_FALSE(recorder.has("gotData"));
}

TEST_F(Tls, AuthoritiesFromFoldersAndMissingPaths) {
    std::string own = QKTestTempDir() + "/tls_test_cas_" + std::to_string(peer->port);
    std::filesystem::remove_all(own);
    std::filesystem::create_directories(own + "/sub.pem");
    std::filesystem::copy_file(folder + "/foreign-ca.pem", own + "/other.pem");
    // Only names ending in ".pem", in any case, are read.
    std::filesystem::copy_file(folder + "/ca.pem", own + "/trusted.crt");
    trust(own);
    QKSocket *s = openSecure("|a.example.test", true);
    readQueued(s, 0, "\n", "gotData");
    EXPECT_NE(errorOf(name("|a.example.test")).find("err 20:"), std::string::npos);
    QKSocketsDestroyAll();
    recorder.received.clear();
    std::filesystem::copy_file(folder + "/ca.pem", own + "/trusted.PeM");
    s = openSecure("|a.example.test", true);
    EXPECT_EQ(readBlocking(s, 0, "\n"), "sni:a.example.test\n") << ResultText();
    QKSocketsDestroyAll();
    recorder.received.clear();
    // Two lines: a missing second path stops the loading.
    trust(folder + "/ca.pem\n" + own + "/nothing-here");
    s = openSecure("|a.example.test", true);
    readQueued(s, 0, "\n", "gotData");
    EXPECT_EQ(errorOf(name("|a.example.test")), "Error loading CA file and/or directory " + own + "/nothing-here");
}

// Over the system's roots (no setting) the sockets share their contexts: each socket still
// gets its own outcome in both verify modes, a closed socket leaves the context to the next
// ones, and a CA named in the setting trusts only the sockets opened while it is set.
TEST_F(Tls, SystemRootsKeepEachSocketsOutcome) {
    const std::string verified = "|a.example.test", unverified = "|b.example.test";
    for (int round = 0; round < 2; round++) {
        trust("");
        recorder.received.clear();
        QKSocket *refused = openSecure(verified, true);
        QKSocket *accepted = openSecure(unverified, false);
        ASSERT_TRUE(refused != nullptr && accepted != nullptr);
        readQueued(refused, 0, "\n", "gotData");
        EXPECT_EQ(readBlocking(accepted, 0, "\n"), "sni:b.example.test\n") << round << " " << ResultText();
        std::string report = errorOf(name(verified));
        EXPECT_EQ(report.rfind("-Error with certificate at depth: 0\n", 0), 0u) << round << " " << report;
        EXPECT_NE(report.find("  err 20:"), std::string::npos) << report;
        EXPECT_FALSE(recorder.has("socketError(" + name(unverified))) << testing::PrintToString(recorder.received);
        QKSocketsDestroyAll();
        // With the CA named, a verifying socket passes; emptied again, the next one fails.
        trust(folder + "/ca.pem");
        QKSocket *s = openSecure(verified, true);
        EXPECT_EQ(readBlocking(s, 0, "\n"), "sni:a.example.test\n") << round << " " << ResultText();
        QKSocketsDestroyAll();
    }
}

TEST_F(Tls, BytesHeldByTheLibraryCompleteTheReads) {
    heldBytesCompleteTheReads([&](const std::function<bool()> &condition) { return waitFor(condition); });
}

TEST_F(Tls, PlainSocketTurnedSecure) {
    QKSocket *s = open(name("|a.example.test"));
    ASSERT_NE(s, nullptr);
    s->makeSecure(true, kQKEmptyName);
    EXPECT_EQ(readBlocking(s, 0, "\n"), "sni:a.example.test\n") << ResultText();
    // Secure already: a second call changes nothing.
    s->makeSecure(false, kQKEmptyName);
    EXPECT_TRUE(s->verify_peer);
    write(s, "upper abc\n", nullptr);
    EXPECT_EQ(readBlocking(s, 0, "\n"), "ABC\n");
}

#ifdef _WIN32
// Window-message mode: message 1024 drives the handshake and the data, as with a user
// interface. The handshake ends in a read event while a write waits: the write must still go.
LRESULT CALLBACK TlsSocketWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {
        if (wparam != 0)
            QKSocketsNotify(QKSocketHandle(wparam), LOWORD(lparam), HIWORD(lparam));
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

class TlsWindowMessages : public Tls {
protected:
    void SetUp() override {
        WNDCLASSA info = {};
        info.lpfnWndProc = TlsSocketWindowProc;
        info.hInstance = GetModuleHandleW(nullptr);
        info.lpszClassName = "QKWinClass";
        RegisterClassA(&info);
        QKplatformengine.no_user_interface = false;
        Tls::SetUp();
    }
    void TearDown() override {
        Tls::TearDown();
        QKWindowsSocketsCloseWindow();
        QKplatformengine.no_user_interface = true;
    }
    bool pumpUntil(const std::function<bool()> &condition) {
        double deadline = QKSocketsNow() + 60.0;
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

TEST_F(TlsWindowMessages, HandshakeAndDataThroughMessages) {
    QKSocket *s = openSecure("|a.example.test", true);
    ASSERT_NE(s, nullptr);
    write(s, "upper first\n", "sent");
    readQueued(s, 0, "\n", "gotData");
    readQueued(s, 0, "\n", "gotData");
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("gotData") == 2; }))
        << testing::PrintToString(recorder.received);
    std::string n = name("|a.example.test");
    EXPECT_TRUE(recorder.has("gotData(" + n + ",sni:a.example.test\n)"));
    EXPECT_TRUE(recorder.has("gotData(" + n + ",FIRST\n)"));
    EXPECT_TRUE(recorder.has("sent(" + n + ")"));
    ASSERT_NE(openSecure("|expired.example.test", true), nullptr);
    readQueued(QKsockets[1], 0, "\n", "gotData");
    ASSERT_TRUE(pumpUntil([&] { return recorder.has("socketError"); }));
    EXPECT_TRUE(recorder.has("socketError(" + name("|expired.example.test") + ",-Error with certificate at depth: 0"));
}

TEST_F(TlsWindowMessages, BytesHeldByTheLibraryCompleteTheReads) {
    heldBytesCompleteTheReads([&](const std::function<bool()> &condition) { return pumpUntil(condition); });
}
#endif

} // namespace
