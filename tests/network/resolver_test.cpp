// Socket names, the service table, and lookups of both kinds, synchronous and not.
#include "network_test_support.h"

#include <cstring>

namespace {

using Resolver = NetworkTest;

// The port is kept in network byte order, so it is put together from its bytes, high byte first:
// 1F 91 gives 0x1F91, which is 8081. This reads the same on any host.
uint16_t PortOf(const QKSocketAddress &a) {
    const auto *b = reinterpret_cast<const uint8_t *>(&a.port);
    return uint16_t(b[0] << 8 | b[1]);
}

// A dotted IPv4 address needs at most 15 characters and a NUL, which fits the buffer.
std::string Dotted(const QKSocketAddress &a) {
    char text[32];
    QKSocketsFormatAddress(a, text);
    return text;
}

TEST_F(Resolver, NamesSplitIntoHostAndPort) {
    // Expected results per name. Without a port the answer is 80, and an empty host is accepted if
    // the port is good. For names that must fail, host and port are not compared.
    struct Case {
        const char *name;
        bool ok;
        const char *host;
        uint16_t port;
    } cases[] = {
        {"localhost", true, "localhost", 80},
        {"localhost:https", true, "localhost", 443},
        {"localhost:HTTPS", false, "", 0}, // the table is case-sensitive
        {"localhost:70000", false, "", 0}, // never cut to 16 bits
        {"localhost:65536", false, "", 0},
        {"localhost:65535", true, "localhost", 65535},
        {"localhost:0", true, "localhost", 0},
        {"localhost:8080|x.example", true, "localhost", 8080},
        {"h|x:99", true, "h", 80}, // only the text before "|" counts
        {"h:echo", true, "h", 7},  // the first "echo" wins
        {"h:swat", true, "h", 901},
        {"h:tcpmux", true, "h", 1},
        {"h:", false, "", 0},
        {"h:80x", false, "", 0},
        {"h:-1", false, "", 0},
        {"h:99999999999999999999", false, "", 0},
        {"a:b:c", false, "", 0},
        {":81", true, "", 81},
    };
    for (const Case &c : cases) {
        // Cleared for each row, so the error text checked below was set by this call and not by an
        // earlier failing row.
        QKPlatformResultClear();
        char *host = nullptr;
        uint16_t port = 0;
        bool ok = QKSocketsParseHostPortChars(c.name, uint32_t(strlen(c.name)), host, port);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (ok) {
            EXPECT_STREQ(host, c.host) << c.name;
            EXPECT_EQ(port, c.port) << c.name;
            // On success the parser hands over an allocated host, which is freed here. The failing
            // branch has nothing to free.
            std::free(host);
        } else {
            EXPECT_EQ(ResultText(), "not a valid port") << c.name;
        }
    }
}

TEST_F(Resolver, ServiceTableKeepsItsOrderAndFirstMatch) {
    // Pins both ends of the table, so an entry added before the first or after the last is
    // noticed.
    EXPECT_STREQ(kQKServiceTable[0].name, "tcpmux");
    EXPECT_STREQ(kQKServiceTable[kQKServiceTableCount - 1].name, "swat");
    // Every entry is found with its own port unless an earlier entry has its name.
    for (uint32_t i = 0; i < kQKServiceTableCount; i++) {
        uint16_t port = 0;
        const char *name = kQKServiceTable[i].name;
        ASSERT_TRUE(QKServiceLookup(name, uint32_t(strlen(name)), port)) << name;
        uint32_t first = 0;
        // Ends at i at the latest, because entry i has the name being searched for. For a name
        // listed twice it stops at the earlier entry, whose port the lookup must give.
        while (strcmp(kQKServiceTable[first].name, name) != 0)
            first++;
        EXPECT_EQ(port, kQKServiceTable[first].port) << name;
    }
    uint16_t port = 0;
    // The length of 3 passes only "htt", although the text goes on. The lookup must respect the
    // length and still not accept a beginning of "http".
    EXPECT_FALSE(QKServiceLookup("http", 3, port)); // a prefix is not a name
    EXPECT_FALSE(QKServiceLookup("Http", 4, port));
}

TEST_F(Resolver, SynchronousLookupFillsAddressAndPort) {
    QKSocketAddress a;
    QKStringRef name = NetString("127.0.0.1:8081");
    ASSERT_TRUE(QKSocketsResolve(name, a));
    QKValueRelease(name);
    EXPECT_EQ(Dotted(a), "127.0.0.1");
    EXPECT_EQ(PortOf(a), 8081);
    EXPECT_EQ(a.family, kQKSocketFamilyIPv4);

    // The same address variable is used again, so the port must be rewritten: 80, the default, has
    // to replace 8081.
    name = NetString("localhost");
    ASSERT_TRUE(QKSocketsResolve(name, a));
    QKValueRelease(name);
    EXPECT_EQ(Dotted(a), "127.0.0.1");
    EXPECT_EQ(PortOf(a), 80);

    // A name with a space is no host name: the system's lookup refuses it at once.
    name = NetString("bad host:80");
    EXPECT_FALSE(QKSocketsResolve(name, a));
    QKValueRelease(name);
}

// What a lookup callback saw. It is passed as the callback's data pointer, so it has to live until
// the lookup has finished.
struct Calls {
    int calls = 0;
    int successes = 0;
    bool last = false;
    std::string address;
};

bool Record(void *data, bool succeeded, bool last, const QKSocketAddress *address, uint32_t length) {
    auto *c = static_cast<Calls *>(data);
    c->calls++;
    c->successes += succeeded;
    // Overwritten by each call, so at the end it tells whether the final call was marked as the
    // last. The address likewise keeps the latest one given.
    c->last = last;
    if (address != nullptr)
        c->address = Dotted(*address);
    return true; // every address
}

TEST_F(Resolver, AsynchronousLookupsCallBackOnTheMainThread) {
    Calls good, bad;
    // The fourth argument chooses the kind: false returns at once and calls back later, true calls
    // back before returning.
    ASSERT_TRUE(QKNameLookupStart("127.0.0.1", nullptr, 1, false, Record, &good));
    ASSERT_TRUE(QKNameLookupStart("bad host", nullptr, 1, false, Record, &bad));
    // Nothing runs before the main thread takes the completions.
    EXPECT_EQ(good.calls + bad.calls, 0);
    // The waiting dispatches the completions. It also keeps good and bad alive until both lookups
    // have used them.
    ASSERT_TRUE(waitFor([] { return QKNameLookupsPending() == 0; }));
    EXPECT_EQ(good.calls, 1);
    EXPECT_EQ(good.successes, 1);
    EXPECT_TRUE(good.last);
    EXPECT_EQ(good.address, "127.0.0.1");
    // A failure calls back exactly once, as the last.
    EXPECT_EQ(bad.calls, 1);
    EXPECT_EQ(bad.successes, 0);
    EXPECT_TRUE(bad.last);
}

// The system's forward lookup, counted.
struct CountedLookups {
    // Static because the provider holds a plain function pointer, which has no object to carry a
    // count.
    static inline int calls = 0;
    static inline const QKSocketProvider *system = nullptr;
    static int32_t lookup(const char *host, const char *service, int32_t flags, QKSocketAddressList *&r_list) {
        calls++;
        // Passes the call on, so names that do need the system still get its real answer.
        return system->lookup(host, service, flags, r_list);
    }
};

TEST_F(Resolver, DottedAddressesNeedNoSystemLookup) {
    // Saved before the counting provider is installed. Taken afterwards it would be the counting
    // one, and lookup() would call itself without end.
    CountedLookups::system = QKSocketProviderGet();
    // A copy with one function replaced, so all the other socket functions stay the system's own.
    QKSocketProvider counted = *CountedLookups::system;
    counted.lookup = CountedLookups::lookup;
    QKSocketProviderInstall(&counted);
    struct Case {
        const char *host;
        bool numeric; // answered without the system's lookup
    } cases[] = {
        {"127.0.0.1", true},
        {"10.200.3.40", true},
        {"255.255.255.255", true},
        {"0.0.0.0", true},
        // Every other form keeps the system's reading of it.
        {"127.1", false},
        {"0127.0.0.1", false}, // a leading zero may be octal
        {"256.0.0.1", false},
        {"1.2.3.4.5", false},
        {"1.2.3.4 ", false},
        {"1.2.3.", false},
        {"1..2.3", false},
        {"1000.0.0.1", false},
        {"localhost", false},
    };
    for (const Case &c : cases) {
        // Reset for each row, so the count belongs to this host alone. It stays 0 through both
        // lookups of a numeric host.
        CountedLookups::calls = 0;
        Calls sync;
        bool ok = QKNameLookupStart(c.host, nullptr, 1, true, Record, &sync);
        EXPECT_EQ(CountedLookups::calls, c.numeric ? 0 : 1) << c.host;
        // For the other forms only the use of the system's lookup is checked, since whether
        // "127.1" or "localhost" resolves, and to what, is up to the system.
        if (!c.numeric)
            continue;
        EXPECT_TRUE(ok) << c.host;
        EXPECT_EQ(sync.calls, 1) << c.host;
        EXPECT_TRUE(sync.last) << c.host;
        EXPECT_EQ(sync.address, c.host) << c.host;

        // Not called back inside the call, even though the answer is known.
        Calls later;
        ASSERT_TRUE(QKNameLookupStart(c.host, nullptr, 1, false, Record, &later)) << c.host;
        EXPECT_EQ(later.calls, 0) << c.host;
        // The known answer still counts as pending until the main thread takes it, so code that
        // waits for lookups to end does not miss it.
        EXPECT_EQ(QKNameLookupsPending(), 1u) << c.host;
        ASSERT_TRUE(waitFor([] { return QKNameLookupsPending() == 0; })) << c.host;
        EXPECT_EQ(later.calls, 1) << c.host;
        EXPECT_EQ(later.successes, 1) << c.host;
        EXPECT_EQ(later.address, c.host) << c.host;
        EXPECT_EQ(CountedLookups::calls, 0) << c.host;
    }
    // The counting provider is a local variable, so the system's goes back before the function
    // ends and the pointer would dangle.
    QKSocketProviderInstall(CountedLookups::system);
}

// A failure also leaves text that is not empty, so waiting for the string to fill ends in either
// case and the test can tell them apart.
void KeepHost(void *data, bool succeeded, const char *host) {
    *static_cast<std::string *>(data) = succeeded ? host : "<failed>";
}

TEST_F(Resolver, AddressesBecomeTextWithAndWithoutNames) {
    QKSocketAddress a = {};
    a.family = kQKSocketFamilyIPv4;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    // Copied as bytes, which puts the address in network order on any host.
    memcpy(&a.address, loopback, 4);
    QKStringRef text = QKSocketsAddressToString(a, sizeof(a), false);
    EXPECT_EQ(NetText(text), "127.0.0.1");
    QKValueRelease(text);

    std::string host;
    // With names asked for, the text depends on how the machine names its loopback address. So the
    // test asks for some text and no failure, not for "localhost".
    ASSERT_TRUE(QKSocketsAddressToText(a, sizeof(a), true, true, KeepHost, &host));
    EXPECT_FALSE(host.empty());
    EXPECT_NE(host, "<failed>");

    std::string later;
    ASSERT_TRUE(QKNameLookupReverse(a, sizeof(a), false, KeepHost, &later));
    ASSERT_TRUE(waitFor([&] { return !later.empty(); }));
    // The lookup that calls back later must give the same name as the synchronous one, whatever
    // that name is here.
    EXPECT_EQ(later, host);
}

} // namespace
