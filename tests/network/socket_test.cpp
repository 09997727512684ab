// Sockets over real loopback connections against Python peers: clients and their messages,
// every read form, writes to a slow reader, listeners and accepts, datagrams both ways,
// time-outs, the error texts, closing, and the seams (object deletion, engine close).
#include "network_test_support.h"

#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Sockets = NetworkTest;

// A peer that accepts one connection, sends the bytes (Python literal), then closes, or
// stays until our side closes.
std::string Sender(const std::string &bytes, bool close_after) {
    return "s = stream_server()\n"
           "c, _ = s.accept(); c.settimeout(5)\n"
           "c.sendall(" +
           bytes + ")\n" + (close_after ? "" : "try: c.recv(1)\nexcept OSError: pass\n") + "c.close()\n";
}

TEST_F(Sockets, ClientConnectsWritesAndReadsWithMessages) {
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept(); c.settimeout(5)\n"
              "got = b''\n"
              "while not got.endswith(b'\\n'): got += c.recv(100)\n"
              "c.sendall(got.upper())\n"
              "print(got.decode().strip())\n"
              "c.recv(1); c.close()\n");
    ASSERT_GT(peer.port, 0);
    QKSocket *s = open(peer.name());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->resolve_state, kQKSocketResolving);
    ASSERT_TRUE(waitFor([&] { return recorder.has("connected"); }));
    write(s, "hello\n", "sent");
    readQueued(s, 0, "\n");
    ASSERT_TRUE(waitFor([&] { return recorder.has("gotData"); }));
    std::string name = peer.name();
    std::vector<std::string> expected = {"connected(" + name + ")", "sent(" + name + ")",
                                         "gotData(" + name + ",HELLO\n)"};
    EXPECT_EQ(recorder.received, expected);
    s->close();
    EXPECT_EQ(peer.finish(), "hello\n");
    // The sweep removes the closed record.
    QKSocketsCheckTimeouts(QKSocketsNow());
    EXPECT_EQ(QKnsockets, 0);
    EXPECT_EQ(QKsocketcount, 0u);
}

// Blocking reads of every form against a peer that sends the bytes and then closes (or
// stays open for a while).
TEST_F(Sockets, BlockingReadForms) {
    struct Case {
        const char *peer_bytes;
        bool close_after;
        uint32_t count;
        const char *until;
        const char *data;
        const char *result;
    } cases[] = {
        {"b'abc\\r\\n'", false, 0, "\n", "abc\r\n", ""},
        {"b'abc\\r'", true, 0, "\n", "abc", "eof"},
        {"b'abcd'", true, 10, nullptr, "abcd", "eof"},
        {"b'abcdef'", false, 3, nullptr, "abc", ""},
        {"b'one\\ntwo\\n'", false, 3, "\n", "one\n", ""}, // a count beside the text is ignored
        {"b'abxyz'", false, 0, "xy", "abxy", ""},
        {"b'to the end'", true, 0, "\x04", "to the end", "eof"},
        {"b'a'", true, 4294967295u, nullptr, "a", "eof"}, // a huge count is only a hint
        {"b''", true, 5, nullptr, "", "eof"},
    };
    for (const Case &c : cases) {
        Peer peer(Sender(c.peer_bytes, c.close_after));
        QKSocket *s = open(peer.name(), nullptr);
        ASSERT_NE(s, nullptr) << c.peer_bytes;
        QKPlatformResultClear();
        std::string data = readBlocking(s, c.count, c.until);
        EXPECT_EQ(data, c.data) << c.peer_bytes;
        EXPECT_EQ(ResultText(), c.result) << c.peer_bytes;
        EXPECT_LT(s->capacity, 1u << 20) << c.peer_bytes;
        s->close();
    }
}

TEST_F(Sockets, EmptyUntilCompletesAtOnceWithoutData) {
    // The peer sends nothing until it hears from us.
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept(); c.settimeout(5); c.recv(1); c.sendall(b'late'); c.close()\n");
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(readBlocking(s, 0, ""), "");
    EXPECT_EQ(ResultText(), "");
    readQueued(s, 0, "");
    ASSERT_TRUE(waitFor([&] { return recorder.has("gotData"); }));
    EXPECT_EQ(recorder.received, std::vector<std::string>{"gotData(" + peer.name() + ",)"});
    write(s, "!", nullptr);
    EXPECT_EQ(readBlocking(s, 0, "\x04"), "late");
    EXPECT_EQ(ResultText(), "eof");
}

TEST_F(Sockets, UntilTextSplitAcrossArrivalsWaitsForTheRest) {
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept()\n"
              "c.sendall(b'abx'); c.recv(1); c.sendall(b'y and more'); c.recv(1); c.close()\n");
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    readQueued(s, 0, "xy");
    // The peer's first part arrives and must not complete the read.
    ASSERT_TRUE(waitFor([&] { return s->held == 3; }));
    EXPECT_FALSE(recorder.has("gotData"));
    write(s, "!", nullptr);
    ASSERT_TRUE(waitFor([&] { return recorder.has("gotData"); }));
    EXPECT_EQ(recorder.received.front(), "gotData(" + peer.name() + ",abxy)");
}

TEST_F(Sockets, PeerCloseWithBufferedBytesPostsClosedAfterTheLastRead) {
    Peer peer(Sender("b'12345678'", true));
    QKSocket *s = open(peer.name());
    ASSERT_NE(s, nullptr);
    readQueued(s, 2, nullptr);
    ASSERT_TRUE(waitFor([&] { return recorder.has("gotData"); }));
    // The rest is buffered when the peer's close arrives: no "socketClosed" yet.
    ASSERT_TRUE(waitFor([&] { return s->handle == 0; }));
    EXPECT_FALSE(recorder.has("socketClosed"));
    EXPECT_EQ(s->held, 6u);
    readQueued(s, 6, nullptr);
    ASSERT_TRUE(waitFor([&] { return recorder.has("socketClosed"); }));
    std::string name = peer.name();
    std::vector<std::string> expected = {"connected(" + name + ")", "gotData(" + name + ",12)",
                                         "gotData(" + name + ",345678)", "socketClosed(" + name + ")"};
    EXPECT_EQ(recorder.received, expected);
}

// A queued read waits for the peer's close; nothing but the close comes for it.
TEST_F(Sockets, QueuedReadUntilTheEndCompletesAtThePeersClose) {
    struct Case {
        const char *bytes;
        std::vector<std::string> messages; // after the name
    } cases[] = {
        {"b'the rest'", {"gotData(,the rest)", "socketClosed()"}},
        {"b''", {"socketClosed()", "gotData(,)"}},
    };
    for (const Case &c : cases) {
        recorder.received.clear();
        Peer peer("s = stream_server()\n"
                  "c, _ = s.accept(); c.settimeout(5); c.recv(1); c.sendall(" +
                  std::string(c.bytes) + "); c.close()\n");
        QKSocket *s = open(peer.name(), nullptr);
        ASSERT_NE(s, nullptr);
        readQueued(s, 0, "\x04");
        write(s, "!", nullptr);
        ASSERT_TRUE(waitFor([&] { return recorder.received.size() == 2; })) << c.bytes;
        QKdisplay->wait(0.0, true, false);
        std::vector<std::string> expected;
        for (std::string m : c.messages)
            expected.push_back(m.insert(m.find('(') + 1, peer.name()));
        EXPECT_EQ(recorder.received, expected) << c.bytes;
    }
}

TEST_F(Sockets, QueuedReadsOfMixedFormsEachGetTheirOwnBytes) {
    // Requests are reused from read to read: each must start from its own form, never from
    // what the one before it left (a longer until text than the last, a count after a text).
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept(); c.settimeout(5); c.recv(1)\n"
              "c.sendall(b'abxy12<<<END>>>3456tail'); c.close()\n");
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    readQueued(s, 0, "xy");
    readQueued(s, 2, nullptr);
    readQueued(s, 0, "<<<END>>>");
    readQueued(s, 0, "6");
    readQueued(s, 0, "\x04");
    write(s, "!", nullptr);
    ASSERT_TRUE(waitFor([&] { return recorder.received.size() == 6; }));
    std::vector<std::string> expected;
    for (const char *data : {"abxy", "12", "<<<END>>>", "3456", "tail"})
        expected.push_back("gotData(" + peer.name() + "," + data + ")");
    expected.push_back("socketClosed(" + peer.name() + ")");
    EXPECT_EQ(recorder.received, expected);
}

TEST_F(Sockets, BlockingReadFromSilentPeerTimesOut) {
    QKsockettimeout = 0.2;
    Peer peer(Sender("b''", false));
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    double start = QKSocketsNow();
    EXPECT_EQ(readBlocking(s, 1, nullptr), "<none>");
    EXPECT_EQ(ResultText(), "timeout");
    EXPECT_GE(QKSocketsNow() - start, 0.2);
    EXPECT_EQ(s->firstRead(), nullptr);
    EXPECT_FALSE(s->quiet);
}

TEST_F(Sockets, QueuedReadTimesOutOncePerSweepAndStaysOpen) {
    QKsockettimeout = 0.2;
    Peer peer(Sender("b''", false));
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    readQueued(s, 1, nullptr);
    ASSERT_TRUE(waitFor([&] { return recorder.count("socketTimeout") >= 2; }));
    EXPECT_NE(s->handle, 0u);
    EXPECT_NE(s->firstRead(), nullptr);
    EXPECT_EQ(recorder.received.front(), "socketTimeout(" + peer.name() + ")");
    // The sweep's answer bounds the next sleep by the read's renewed deadline.
    double now = QKSocketsNow();
    double next = QKSocketsCheckTimeouts(now);
    EXPECT_LE(next, now + 0.2 + 1e-6);
}

TEST_F(Sockets, ListenerNeverTimesOut) {
    QKsockettimeout = 0.05;
    QKNameRef m = NetName("accepted");
    QKSocket *l = QKSocketListen(0, &recorder, m, false, false);
    QKValueRelease(m);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(QKSocketsAdd(l));
    double later = QKSocketsNow() + 1.0;
    QKSocketsCheckTimeouts(later);
    QKdisplay->wait(0.0, true, false);
    EXPECT_FALSE(recorder.has("socketTimeout"));
}

TEST_F(Sockets, ConnectToClosedPortPostsTheSocketError) {
    // A port that was free a moment ago.
    Peer probe("s = stream_server(); s.close()\n");
    probe.finish();
    QKSocket *s = open(probe.name());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitFor([&] { return recorder.has("socketError"); }));
    EXPECT_EQ(recorder.received, std::vector<std::string>{"socketError(" + probe.name() + ",Error 10061 on socket)"});
    // Closed and empty: the sweep has taken it.
    EXPECT_FALSE(inList(s));
}

TEST_F(Sockets, SynchronousOpenOfUnresolvableNameAppendsNothing) {
    QKStringRef name = NetString("bad host:80");
    EXPECT_EQ(QKSocketOpen(name, false, &recorder, nullptr, false, false, nullptr), nullptr);
    QKValueRelease(name);
    EXPECT_EQ(QKnsockets, 0);
    name = NetString("localhost:70000");
    EXPECT_EQ(QKSocketOpen(name, false, &recorder, nullptr, false, false, nullptr), nullptr);
    EXPECT_EQ(ResultText(), "not a valid port");
    QKValueRelease(name);
}

TEST_F(Sockets, AsynchronousLookupFailureReportsOnce) {
    QKSocket *s = open("bad host:80");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitFor([&] { return recorder.has("socketError"); }));
    ASSERT_TRUE(waitFor([] { return QKNameLookupsPending() == 0; }));
    QKdisplay->wait(0.0, true, false);
    EXPECT_EQ(recorder.received, std::vector<std::string>{"socketError(bad host:80,can't resolve hostname)"});
    EXPECT_FALSE(inList(s));
}

// Completions held back from the main thread until the test lets them run.
struct HeldCompletions {
    static inline std::mutex mutex;
    static inline std::vector<std::pair<void (*)(void *), void *>> held;
    static bool post(void (*completion)(void *), void *data) {
        std::lock_guard<std::mutex> hold(mutex);
        held.push_back({completion, data});
        return true;
    }
    static size_t count() {
        std::lock_guard<std::mutex> hold(mutex);
        return held.size();
    }
    static void runAll() {
        std::vector<std::pair<void (*)(void *), void *>> now;
        {
            std::lock_guard<std::mutex> hold(mutex);
            now.swap(held);
        }
        for (auto &[completion, data] : now)
            completion(data);
    }
};

TEST_F(Sockets, LookupCompletingAfterItsSocketWentFreesItself) {
    // The peer holds its port until the test is done with it.
    Peer peer("s = stream_server(); s.accept()\n");
    QKWorkerSetPost(HeldCompletions::post);
    QKSocket *s = open(peer.name());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(QKNameLookupsPending(), 1u);
    ASSERT_TRUE(waitFor([] { return HeldCompletions::count() == 1; }));
    // Engine close while resolving: the record goes, the lookup's link is cleared.
    QKSocketsDestroyAll();
    HeldCompletions::runAll();
    EXPECT_EQ(QKNameLookupsPending(), 0u);
    EXPECT_TRUE(recorder.received.empty());

    // Closed while resolving: the sweep keeps the record until the completion notes it.
    QKSocket *t = open(peer.name());
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(waitFor([] { return HeldCompletions::count() == 1; }));
    t->close();
    QKSocketsCheckTimeouts(QKSocketsNow());
    EXPECT_TRUE(inList(t));
    HeldCompletions::runAll();
    EXPECT_EQ(t->resolve_state, kQKSocketResolveClosed);
    QKSocketsCheckTimeouts(QKSocketsNow());
    EXPECT_EQ(QKnsockets, 0);
    EXPECT_TRUE(recorder.received.empty());
    QKWorkerSetPost(nullptr);
    PokePeer(peer.port);
}

// The names' list is a string of its own: appending to an answer of the empty format would
// change every empty text after it.
TEST_F(Sockets, NamesListTheOpenSocketsWithoutTouchingOtherTexts) {
    QKSocket *l = QKSocketListen(0, &recorder, nullptr, false, false);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(QKSocketsAdd(l));
    QKStringRef names = nullptr;
    ASSERT_TRUE(QKSocketsCopyNames(names));
    EXPECT_TRUE(QKStringIsEqualTo(names, QKNameGetString(l->name), kQKStringOptionExact));
    QKValueRelease(names);
    QKStringRef empty = nullptr;
    ASSERT_TRUE(QKStringFormat(empty, ""));
    EXPECT_TRUE(QKStringIsEmpty(empty));
    QKValueRelease(empty);
}

TEST_F(Sockets, NamesDifferingInCaseAreOneSocket) {
    Peer peer(Sender("b''", false));
    QKSocket *s = open("LocalHost:" + std::to_string(peer.port));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitFor([&] { return recorder.has("connected"); }));
    uint16_t index = 99;
    QKStringRef other = NetString("localhost:" + std::to_string(peer.port));
    EXPECT_TRUE(QKSocketsFindString(other, index));
    QKValueRelease(other);
    EXPECT_EQ(index, 0);
}

TEST_F(Sockets, ListenerAcceptsAndTheAcceptedSocketReads) {
    QKNameRef m = NetName("accepted");
    // Port 0 would name the listener "0"; take a port that was free.
    Peer probe("s = stream_server(); s.close()\n");
    probe.finish();
    QKSocket *l = QKSocketListen(uint16_t(probe.port), &recorder, m, false, false);
    QKValueRelease(m);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(QKSocketsAdd(l));
    EXPECT_EQ(NetText(l->name), std::to_string(probe.port));
    Peer client("print(0, flush=True)\n"
                "c = socket.create_connection(('127.0.0.1', " +
                std::to_string(probe.port) +
                "), timeout=5)\n"
                "c.sendall(b'ping\\n'); print(c.recv(10).decode()); c.close()\n");
    ASSERT_TRUE(waitFor([&] { return recorder.has("accepted"); }));
    ASSERT_EQ(QKnsockets, 2);
    QKSocket *a = QKsockets[1];
    std::string accepted = NetText(a->name);
    EXPECT_EQ(accepted, "127.0.0.1:" + std::to_string(a->handle));
    EXPECT_EQ(recorder.received.front(), "accepted(" + accepted + "," + std::to_string(probe.port) + ")");
    EXPECT_TRUE(a->connected);
    EXPECT_EQ(readBlocking(a, 0, "\n"), "ping\n");
    write(a, "pong", nullptr);
    EXPECT_EQ(ResultText(), "");
    EXPECT_EQ(client.finish(), "pong\n");
    // Reading from the listener is refused.
    EXPECT_EQ(readBlocking(l, 1, nullptr), "<none>");
    EXPECT_EQ(ResultText(), "can't read from this socket");
}

TEST_F(Sockets, ListenOnTakenPortFailsWithTheSocketError) {
    // The holder keeps the port bound until the test has tried it.
    Peer holder("s = stream_server(); s.accept()\n");
    QKSocket *l = QKSocketListen(uint16_t(holder.port), &recorder, nullptr, false, false);
    EXPECT_EQ(l, nullptr);
    // In use (10048); Wine says access denied (10013) for a port that a host program holds.
    std::string result = ResultText();
    EXPECT_TRUE(result == "Error 10048 on socket" || result == "Error 10013 on socket") << result;
    PokePeer(holder.port);
}

TEST_F(Sockets, DatagramListenerMakesOneChildPerSenderAndAnswersThroughIt) {
    Peer probe("s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(('127.0.0.1', 0))\n"
               "print(s.getsockname()[1], flush=True); s.close()\n");
    probe.finish();
    QKNameRef m = NetName("datagram");
    QKSocket *l = QKSocketListen(uint16_t(probe.port), &recorder, m, true, false);
    QKValueRelease(m);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(QKSocketsAdd(l));
    Peer sender("u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind(('127.0.0.1', 0)); u.settimeout(5)\n"
                "print(u.getsockname()[1], flush=True)\n"
                "u.sendto(b'one', ('127.0.0.1', " +
                std::to_string(probe.port) +
                "))\n"
                "u.sendto(b'two', ('127.0.0.1', " +
                std::to_string(probe.port) +
                "))\n"
                "print(u.recvfrom(100)[0].decode())\n");
    ASSERT_TRUE(waitFor([&] { return recorder.count("datagram") == 2; }));
    std::string from = "127.0.0.1:" + std::to_string(sender.port);
    std::string to = std::to_string(probe.port);
    std::vector<std::string> expected = {"datagram(" + from + ",one," + to + ")", "datagram(" + from + ",two," + to + ")"};
    EXPECT_EQ(recorder.received, expected);
    ASSERT_EQ(QKnsockets, 2);
    QKSocket *child = QKsockets[1];
    EXPECT_EQ(NetText(child->name), from);
    EXPECT_TRUE(child->borrowed_handle);
    write(child, "answer", "sent");
    EXPECT_EQ(sender.finish(), "answer\n");
    // Closing the listener takes the handle from its child too.
    l->close();
    EXPECT_EQ(child->handle, 0u);
}

TEST_F(Sockets, DatagramClientSendsAndReceives) {
    Peer peer("u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind(('127.0.0.1', 0)); u.settimeout(5)\n"
              "print(u.getsockname()[1], flush=True)\n"
              "data, addr = u.recvfrom(100); u.sendto(data[::-1], addr); print(data.decode())\n");
    QKStringRef name = NetString(peer.name());
    QKSocket *s = QKSocketOpen(name, true, &recorder, nullptr, false, false, nullptr);
    QKValueRelease(name);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(QKSocketsAdd(s));
    EXPECT_TRUE(s->connected);
    // A datagram read names the message that each datagram brings.
    readQueued(s, 0, nullptr, "incoming");
    write(s, "stressed", "sent");
    ASSERT_TRUE(waitFor([&] { return recorder.has("incoming"); }));
    EXPECT_EQ(peer.finish(), "stressed\n");
    std::vector<std::string> expected = {"sent(" + peer.name() + ")",
                                         "incoming(" + peer.name() + ",desserts," + peer.name() + ")"};
    EXPECT_EQ(recorder.received, expected);
}

TEST_F(Sockets, LargeWriteToSlowReaderIsSentInParts) {
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept(); c.settimeout(5); s.accept()\n"
              "n = 0\n"
              "while True:\n"
              "    d = c.recv(65536)\n"
              "    if not d: break\n"
              "    n += len(d)\n"
              "print(n)\n");
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    std::string big(8u << 20, 'x');
    write(s, big, "sent");
    // The system cannot take it all at once while the peer does not read: the rest stays queued.
    ASSERT_NE(s->firstWrite(), nullptr);
    EXPECT_LT(s->firstWrite()->offset, s->firstWrite()->length);
    PokePeer(peer.port); // now it reads
    ASSERT_TRUE(waitFor([&] { return recorder.has("sent"); }));
    // A blocking write after it, then a close with nothing queued.
    write(s, "tail", nullptr);
    EXPECT_EQ(ResultText(), "");
    s->close();
    EXPECT_EQ(peer.finish(), std::to_string(big.size() + 4) + "\n");
}

TEST_F(Sockets, CloseWithQueuedWritesSendsThemAndClosesSilently) {
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept(); c.settimeout(5); s.accept()\n"
              "n = 0\n"
              "while True:\n"
              "    d = c.recv(65536)\n"
              "    if not d: break\n"
              "    n += len(d)\n"
              "print(n)\n");
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    std::string big(4u << 20, 'y');
    write(s, big, "sent");
    ASSERT_NE(s->firstWrite(), nullptr);
    s->close();
    EXPECT_NE(s->handle, 0u);
    PokePeer(peer.port); // the peer reads only now
    ASSERT_TRUE(waitFor([&] { return !inList(s); }));
    EXPECT_EQ(peer.finish(), std::to_string(big.size()) + "\n");
    EXPECT_EQ(recorder.received, std::vector<std::string>{"sent(" + peer.name() + ")"});
}

TEST_F(Sockets, BlockingWriteAfterPeerCloseReportsTheError) {
    Peer peer(Sender("b''", true));
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    peer.finish();
    std::string big(1u << 20, 'z');
    // The peer's reset shows on the first or a later write.
    for (int i = 0; i < 50 && ResultText().empty(); i++)
        write(s, big, nullptr);
    std::string result = ResultText();
    EXPECT_TRUE(result == "socket closed" || result.rfind("Error ", 0) == 0) << result;
}

TEST_F(Sockets, WakeEndsAPollThatSleeps) {
    // Poll mode sleeps in the provider's poll; a lookup finishing on a worker wakes it.
    ASSERT_TRUE(QKSocketsStartup());
    const QKSocketProvider *p = QKSocketProviderGet();
    ASSERT_NE(p->wake, nullptr);
    // Woken before the poll starts and from another thread while it may sleep: neither
    // poll sleeps its 60 seconds.
    for (bool before : {true, false}) {
        std::thread waker;
        if (before)
            p->wake();
        else
            waker = std::thread([p] { p->wake(); });
        double start = QKSocketsNow();
        EXPECT_EQ(p->poll(nullptr, 0, 60.0), 0) << before;
        EXPECT_LT(QKSocketsNow() - start, 30.0) << before;
        if (waker.joinable())
            waker.join();
    }
}

TEST_F(Sockets, DeletingTheTargetClosesItsSockets) {
    Peer peer(Sender("b'data'", false));
    auto *other = new NetRecorder;
    QKSocket *s = open(peer.name(), nullptr, other);
    ASSERT_NE(s, nullptr);
    readQueued(s, 100, nullptr); // the recorder's read stays
    delete other;
    EXPECT_EQ(s->handle, 0u);
    EXPECT_EQ(s->target, nullptr);
    QKdisplay->wait(0.0, true, false);
}

// The sets of the poll hold every socket: none beyond the 64th is left unserved.
TEST_F(Sockets, PollServesMoreThanSixtyFourSockets) {
    constexpr int kCount = 80;
    Peer peer("s = stream_server()\n"
              "cs = [s.accept()[0] for _ in range(" +
              std::to_string(kCount) +
              ")]\n"
              "for c in cs: c.sendall(b'!')\n"
              "for c in cs: c.settimeout(5); c.recv(1); c.close()\n");
    std::vector<QKSocket *> sockets;
    for (int i = 0; i < kCount; i++) {
        QKSocket *s = open(peer.name() + "|" + std::to_string(i), nullptr);
        ASSERT_NE(s, nullptr);
        readQueued(s, 1, nullptr);
        sockets.push_back(s);
    }
    ASSERT_TRUE(waitFor([&] { return recorder.count("gotData") == kCount; }));
    for (QKSocket *s : sockets)
        write(s, "k", nullptr);
}

} // namespace

namespace {

// Window-message mode: the notifications of message 1024 drive the socket instead of the
// poll, and the socket posts the same messages as in poll mode. The readiness the window
// would announce is found by asking the provider, then announced as the window would.
class SocketNotifications : public NetworkTest {
protected:
    // Announces each event the handle is ready for, until the condition holds; false after
    // 10 s.
    bool notifyUntil(QKSocket *s, uint16_t event, const std::function<bool()> &condition) {
        double deadline = QKSocketsNow() + 10.0;
        while (!condition()) {
            if (QKSocketsNow() > deadline)
                return false;
            uint8_t wanted = event == kQKSocketEventConnect ? kQKSocketPollWrite : kQKSocketPollRead;
            QKSocketPollEntry look = {s->handle, wanted, 0};
            if (s->handle != 0 && QKSocketProviderGet()->poll(&look, 1, 0.05) > 0)
                QKSocketsNotify(s->handle, event, 0);
            deliver();
        }
        return true;
    }
    // Delivers what is due without the wait (which would poll).
    void deliver() {
        double now = QKSocketsNow(), next = now + 1.0;
        while (QKdisplay->handlePendingMessages(now, next, true)) {
        }
    }
};

TEST_F(SocketNotifications, DriveTheSameSequenceAsThePoll) {
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept(); c.settimeout(5)\n"
              "c.sendall(b'line\\n'); c.recv(1); c.close()\n");
    // Lookups finish through our own queue, which the sweep runs.
    QKSocket *s = open(peer.name());
    ASSERT_NE(s, nullptr);
    double deadline = QKSocketsNow() + 10.0;
    while (s->resolve_state == kQKSocketResolving && QKSocketsNow() < deadline) {
        QKSocketPollEntry none = {};
        QKSocketProviderGet()->poll(&none, 0, 0.01);
        QKSocketsCheckTimeouts(QKSocketsNow());
    }
    ASSERT_EQ(s->resolve_state, kQKSocketResolved);
    ASSERT_TRUE(notifyUntil(s, kQKSocketEventConnect, [&] { return recorder.has("connected"); }));
    readQueued(s, 0, "\n");
    ASSERT_TRUE(notifyUntil(s, kQKSocketEventRead, [&] { return recorder.has("gotData"); }));
    write(s, "!", nullptr);
    ASSERT_TRUE(notifyUntil(s, kQKSocketEventClose, [&] { return recorder.has("socketClosed"); }));
    std::string name = peer.name();
    std::vector<std::string> expected = {"connected(" + name + ")", "gotData(" + name + ",line\n)",
                                         "socketClosed(" + name + ")"};
    EXPECT_EQ(recorder.received, expected);
}

TEST_F(SocketNotifications, ABufferThatCannotGrowStoresOutOfMemory) {
    Peer peer("s = stream_server()\n"
              "c, _ = s.accept(); c.settimeout(5); c.sendall(b'abc'); c.recv(1); c.close()\n");
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    readQueued(s, 0, "\n");
    QKSocketPollEntry look = {s->handle, kQKSocketPollRead, 0};
    double deadline = QKSocketsNow() + 10.0;
    while (QKSocketProviderGet()->poll(&look, 1, 0.05) < 1 && QKSocketsNow() < deadline) {
    }
    ASSERT_EQ(look.ready, kQKSocketPollRead);
    // The growth for the arriving bytes is the next allocation.
    QKMemoryArmFailure(1, false);
    s->readAvailable();
    EXPECT_TRUE(QKMemoryFailureFired());
    QKMemoryArmFailure(0, false);
    deliver();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"socketError(" + peer.name() + ",Out of memory)"});
}

TEST_F(SocketNotifications, ErrorCodeOfTheMessageBecomesTheSocketError) {
    Peer peer(Sender("b''", false));
    QKSocket *s = open(peer.name(), nullptr);
    ASSERT_NE(s, nullptr);
    QKSocketsNotify(s->handle, kQKSocketEventConnect, 10061);
    deliver();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"socketError(" + peer.name() + ",Error 10061 on socket)"});
    // A notification for a handle no socket has does nothing.
    QKSocketsNotify(QKSocketHandle(99999), kQKSocketEventRead, 0);
}

} // namespace
