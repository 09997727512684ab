/*
 * Checks that a UUID's text, its fields and its 16-byte form convert into one another without
 * loss, and that generated UUIDs carry the expected digests, version and variant. Most tests go
 * through Parse and Format, so that results can be compared as whole texts. Name-based UUIDs are
 * compared with a kept table and, outside Windows, also with the host's python3 for a name made
 * from the current time.
 */
#include "util/uuid.h"

#include "util_test_support.h"

#include <cstring>
#include <set>
#include <sstream>

namespace {

std::string Format(const QKUuid &u) {
    // The size has to leave room for the terminating null, because the return turns the array into
    // a string by it.
    char text[kQKUuidTextSize];
    QKUuidFormat(u, text);
    return text;
}

QKUuid Parse(const std::string &text) {
    QKUuid u{};
    EXPECT_TRUE(QKUuidParse(text.c_str(), u)) << text;
    return u;
}

TEST(Uuid, ParseAndFormatRoundTrip) {
    QKUuid u = Parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(u.timeLow, 0x6ba7b810u);
    EXPECT_EQ(u.timeMid, 0x9dad);
    EXPECT_EQ(u.timeHiAndVersion, 0x11d1);
    EXPECT_EQ(u.clockSeqHiAndReserved, 0x80);
    EXPECT_EQ(u.clockSeqLow, 0xb4);
    EXPECT_EQ(QKTestHex(u.node, 6), "00c04fd430c8");
    EXPECT_EQ(Format(u), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    // Upper-case digits are accepted, and formatting gives them back in lower case.
    EXPECT_EQ(Format(Parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
}

TEST(Uuid, ParseRefusesMalformedText) {
    // The rows with a moved dash, a bad digit and a wrong separator are all 36 characters long, so
    // a length check alone would not refuse them.
    const char *bad[] = {
        "6ba7b810-9dad-11d1-80b4-00c04fd430c",   // 35 characters
        "6ba7b810-9dad-11d1-80b4-00c04fd430c80", // 37
        "6ba7b8109-dad-11d1-80b4-00c04fd430c8",  // dash moved
        "6ba7b810-9dad-11d1-80b4-00c04fd430cg",  // not a hex digit
        "6ba7b810-9dad-11d1+80b4-00c04fd430c8",  // wrong separator
        "",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        QKUuid u{};
        EXPECT_FALSE(QKUuidParse(text, u));
    }
    QKUuid u{};
    EXPECT_FALSE(QKUuidParse(nullptr, u));
}

// Bytes to UUID to bytes must be the identity: every field of the byte form is big-endian,
// timeHiAndVersion included.
TEST(Uuid, BytesRoundTripAndNetworkOrder) {
    uint8_t bytes[16];
    // The bytes run 0x10, 0x21, 0x32 and so on up to 0x0f after wrapping, all different, so any
    // swapped pair shows. Bytes 6 and 7 are 0x76 and 0x87, hence 0x7687 below.
    for (int i = 0; i < 16; i++)
        bytes[i] = uint8_t(0x10 + i * 0x11);
    QKUuid u;
    QKUuidFromBytes(bytes, u);
    EXPECT_EQ(u.timeHiAndVersion, 0x7687);
    EXPECT_EQ(Format(u), QKTestHex(bytes, 4) + "-" + QKTestHex(bytes + 4, 2) + "-" + QKTestHex(bytes + 6, 2) + "-" +
                             QKTestHex(bytes + 8, 2) + "-" + QKTestHex(bytes + 10, 6));
    uint8_t back[16];
    QKUuidToBytes(u, back);
    EXPECT_EQ(QKTestHex(back, 16), QKTestHex(bytes, 16));
}

TEST(Uuid, NameBasedMatchPythonsUuidModule) {
    std::ifstream f(QKTestDataPath("util/uuid_name_based.txt"));
    ASSERT_TRUE(f.good());
    std::string line;
    int rows = 0;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string ns, name, v3, v5;
        in >> ns >> name >> v3 >> v5;
        // Names are kept as hex, so they can hold any byte; a lone "-" stands for the empty name.
        std::vector<uint8_t> bytes = name == "-" ? std::vector<uint8_t>() : QKTestUnhex(name);
        SCOPED_TRACE(ns + " " + name.substr(0, 20));
        QKUuid u3, u5;
        QKUuidGenerateMD5(Parse(ns), bytes.data(), bytes.size(), u3);
        QKUuidGenerateSHA1(Parse(ns), bytes.data(), bytes.size(), u5);
        EXPECT_EQ(Format(u3), v3);
        EXPECT_EQ(Format(u5), v5);
        rows++;
    }
    // Without the count, a file cut short would pass with fewer comparisons.
    EXPECT_EQ(rows, 20);
}

TEST(Uuid, RandomHaveVersionFourAndTheVariantBits) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; i++) {
        QKUuid u;
        ASSERT_TRUE(QKUuidGenerateRandom(u));
        std::string text = Format(u);
        // Index 14 is the first digit of the third group (8 + 1 + 4 + 1) and holds the version.
        // Index 19 starts the fourth group; its top bits 10 leave only 8, 9, a or b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

#ifndef _WIN32
TEST(Uuid, NameBasedAgreeWithPythonOnFreshNames) {
    char name[32];
    // The name holds only letters, digits and dashes, so it can stand unescaped inside the shell's
    // and Python's quotes.
    snprintf(name, sizeof name, "fresh-%ld", long(time(nullptr)));
    SCOPED_TRACE(name);
    std::string out;
    ASSERT_TRUE(QKTestRunTool(std::string("python3 -c \"import uuid; n='") + name +
                                  "'; print(uuid.uuid3(uuid.NAMESPACE_URL, n), uuid.uuid5(uuid.NAMESPACE_URL, n))\"",
                              out));
    // The same namespace as Python's NAMESPACE_URL.
    QKUuid ns = Parse("6ba7b811-9dad-11d1-80b4-00c04fd430c8");
    QKUuid u3, u5;
    QKUuidGenerateMD5(ns, name, strlen(name), u3);
    QKUuidGenerateSHA1(ns, name, strlen(name), u5);
    EXPECT_EQ(out, Format(u3) + " " + Format(u5) + "\n");
}
#endif

} // namespace
