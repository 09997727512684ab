/*
 * Checks MD5 and SHA-1 against published vectors, a committed table of tool output and, outside
 * Windows, the md5sum and sha1sum programs. The one-call digests serve as the reference for the
 * streaming calls, which run as init, any number of updates, then final. Digests are compared as
 * lower-case hex text, so a failure prints both values in readable form.
 */
#include "util/digest.h"

#include "util_test_support.h"

#include <cstring>
#include <sstream>

namespace {

std::string MD5Hex(const void *bytes, size_t n) {
    uint8_t d[16];
    QKMD5Digest(bytes, int64_t(n), d);
    return QKTestHex(d, 16);
}

std::string SHA1Hex(const void *bytes, size_t n) {
    uint8_t d[20];
    QKSHA1Digest(bytes, int64_t(n), d);
    return QKTestHex(d, 20);
}

// The last text is 56 bytes long. One marker byte and the 8-byte bit count no longer fit after it
// in a 64-byte block, so the padding runs into a second block.
TEST(Digest, KnownVectors) {
    struct Case {
        const char *text;
        const char *md5;
        const char *sha1;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MD5Hex(c.text, strlen(c.text)), c.md5);
        EXPECT_EQ(SHA1Hex(c.text, strlen(c.text)), c.sha1);
    }
}

// Digests of md5sum and sha1sum over lengths around the padding boundaries (55/56 bytes
// and block multiples) and over more than one bit-count word step.
TEST(Digest, MatchesCommittedToolOutput) {
    std::ifstream f(QKTestDataPath("util/digests.txt"));
    ASSERT_TRUE(f.good());
    std::string line;
    int rows = 0;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        size_t n;
        std::string md5, sha1;
        in >> n >> md5 >> sha1;
        // The table stores only a length and two digests; the data is made again from the length.
        // A change to QKTestPattern would therefore make the committed digests wrong.
        std::vector<uint8_t> data = QKTestPattern(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(MD5Hex(data.data(), n), md5);
        EXPECT_EQ(SHA1Hex(data.data(), n), sha1);
        rows++;
    }
    // Without this check, a table with no usable rows would pass with nothing compared.
    EXPECT_GT(rows, 10);
}

TEST(Digest, PiecesGiveTheSameDigestAsOneUpdate) {
    std::vector<uint8_t> data = QKTestPattern(1000);
    uint8_t whole5[16], whole1[20];
    QKMD5Digest(data.data(), int64_t(data.size()), whole5);
    QKSHA1Digest(data.data(), int64_t(data.size()), whole1);
    // Sizes 63, 64 and 65 lie around the 64-byte block, so data is left over in the context, fits
    // exactly or spills into the next block.
    for (size_t piece : {1, 63, 64, 65, 7, 128}) {
        SCOPED_TRACE(piece);
        QKMD5Context m;
        QKSHA1Context s;
        QKMD5Init(m);
        QKSHA1Init(s);
        for (size_t at = 0; at < data.size(); at += piece) {
            // The last piece may be short: in pieces of 63, fifteen make 945 bytes and 55 remain.
            size_t n = std::min(piece, data.size() - at);
            QKMD5Update(m, data.data() + at, int64_t(n));
            QKSHA1Update(s, data.data() + at, int64_t(n));
            // Zero and negative lengths add nothing.
            QKMD5Update(m, data.data(), 0);
            QKSHA1Update(s, data.data(), -5);
        }
        uint8_t d5[16], d1[20];
        QKMD5Final(m, d5);
        QKSHA1Final(s, d1);
        EXPECT_EQ(QKTestHex(d5, 16), QKTestHex(whole5, 16));
        EXPECT_EQ(QKTestHex(d1, 20), QKTestHex(whole1, 20));
    }
}

TEST(Digest, FinalCopyLeavesTheContextGoing) {
    QKMD5Context m;
    QKMD5Init(m);
    QKMD5Update(m, "ab", 2);
    uint8_t partial[16];
    // The copy yields the digest of "ab" while the context stays open, so adding "c" must give the
    // digest of "abc".
    QKMD5FinalCopy(m, partial);
    EXPECT_EQ(QKTestHex(partial, 16), MD5Hex("ab", 2));
    QKMD5Update(m, "c", 1);
    uint8_t full[16];
    QKMD5Final(m, full);
    EXPECT_EQ(QKTestHex(full, 16), "900150983cd24fb0d6963f7d28e17f72");
}

#ifndef _WIN32
// Fresh data each run, checked against the real tools.
TEST(Digest, AgreesWithMd5sumAndSha1sumOnFreshData) {
    std::vector<uint8_t> data(300000);
    unsigned seed = unsigned(time(nullptr));
    // The seed is printed with a failure, so the same data can be made again.
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    srand(seed);
    for (uint8_t &b : data)
        b = uint8_t(rand());
    std::string path = QKTestTempDir() + "/digest_fresh.bin";
    QKTestWriteFile(path, data);
    std::string md5, sha1;
    ASSERT_TRUE(QKTestRunTool("md5sum '" + path + "'", md5));
    ASSERT_TRUE(QKTestRunTool("sha1sum '" + path + "'", sha1));
    // The tools print the digest first and the file name after it, so only the 32 or 40 hex digits
    // are compared.
    EXPECT_EQ(md5.substr(0, 32), MD5Hex(data.data(), data.size()));
    EXPECT_EQ(sha1.substr(0, 40), SHA1Hex(data.data(), data.size()));
    remove(path.c_str());
}
#endif

} // namespace
