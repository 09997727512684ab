// The "Filters" exec-module operations: gzip framing through compress and decompress with
// their error numbers, the character-set maps, digests and UTF-16, over the real context.
#include "exec/filters.h"

#include "exec_test_support.h"

#include <zlib.h>

#include <cstring>

namespace {

// Yields an empty vector when compression fails, after the expectation has already marked the test
// as failed.
std::vector<uint8_t> Compress(const std::vector<uint8_t> &bytes) {
    QKTestRef<QKData> in(QKTestMakeData(bytes));
    QKTestRef<QKData> out;
    EXPECT_TRUE(QKGzipCompress(in, out.out()));
    return out.get() != nullptr ? QKTestDataBytes(out) : std::vector<uint8_t>();
}

// Decompresses through the exec operation; answers the error number (0 for success).
uint32_t Decompress(const std::vector<uint8_t> &bytes, std::vector<uint8_t> &r_out) {
    QKTestRef<QKData> in(QKTestMakeData(bytes));
    QKExecutionContext ctx;
    // The address 1 is no real object. It is there to prove that the operation writes its output
    // even on failure, where null is expected, and must not be released or read before that.
    QKDataRef out = reinterpret_cast<QKDataRef>(1);
    QKTestClearExecutionErrors();
    QKFiltersEvalDecompress(ctx, in, out);
    // Status 0 is the error state and 1 the normal one. On this path r_out keeps what the caller
    // had in it.
    if (ctx.status == 0) {
        EXPECT_EQ(out, nullptr) << "the result is cleared on failure";
        return QKTestLastExecutionError();
    }
    r_out = QKTestDataBytes(out);
    QKValueRelease(out);
    return 0;
}

// Reads four bytes, lowest first: 88 13 00 00 gives 0x1388, which is 5000. The caller must make
// sure that at + 3 is inside the vector. Each byte is widened before the shift, as moving a
// promoted int by 24 could run into its sign bit.
uint32_t LE32(const std::vector<uint8_t> &v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

TEST(Gzip, EmptyDataIsTwentyBytes) {
    std::vector<uint8_t> gz = Compress({});
    // Ten bytes of header, then 03 00, the shortest deflate stream for no data, then a checksum
    // and a size of four bytes each, both 0 for empty input.
    const uint8_t want[] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(QKTestHex(gz.data(), gz.size()), QKTestHex(want, sizeof want));
    // Starts with one byte in it, so that finding it empty proves the result was stored.
    std::vector<uint8_t> back = {1};
    EXPECT_EQ(Decompress(gz, back), 0u);
    EXPECT_TRUE(back.empty());
}

TEST(Gzip, RoundTripWritesCrcAndSize) {
    for (size_t n : {1, 100, 70000, 1000003}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> data = QKTestPattern(n);
        std::vector<uint8_t> gz = Compress(data);
        // 18 is the fixed header of 10 bytes plus the trailer of 8. It also keeps the two reads
        // from the end inside the vector.
        ASSERT_GE(gz.size(), 18u);
        // The trailer ends with the size of the uncompressed data; the four bytes before it are
        // the checksum, compared here with the one zlib computes over the same data.
        EXPECT_EQ(LE32(gz, gz.size() - 4), n);
        EXPECT_EQ(LE32(gz, gz.size() - 8), uint32_t(crc32(0, data.data(), uInt(n))));
        std::vector<uint8_t> back;
        EXPECT_EQ(Decompress(gz, back), 0u);
        EXPECT_TRUE(back == data);
    }
    // Incompressible bytes still fit the first allocation.
    std::vector<uint8_t> noise(50000);
    // A fixed start value gives the same noise on each run. Bits from 16 up are used because the
    // low bits of such a generator repeat after short cycles.
    uint32_t x = 1;
    for (uint8_t &b : noise)
        b = uint8_t((x = x * 1103515245 + 12345) >> 16);
    std::vector<uint8_t> back;
    EXPECT_EQ(Decompress(Compress(noise), back), 0u);
    EXPECT_TRUE(back == noise);
}

TEST(Gzip, CommittedFileFromGzipDecompresses) {
    // Written by gzip -9 with the file name (FLG 8) and a modification time.
    std::vector<uint8_t> gz = QKTestReadFile(QKTestDataPath("util/sample.txt.gz"));
    std::vector<uint8_t> text = QKTestReadFile(QKTestDataPath("util/sample.txt"));
    // Makes sure that the sample still has the properties the test is about: byte 3 holds the
    // flags, and 8 says that a file name follows the fixed header.
    ASSERT_EQ(gz.size(), 187u);
    ASSERT_EQ(gz[3], 8);
    std::vector<uint8_t> back;
    EXPECT_EQ(Decompress(gz, back), 0u);
    EXPECT_TRUE(back == text);
}

// A member of the engine's with optional header fields spliced in after the fixed header.
std::vector<uint8_t> WithHeaderFields(const std::vector<uint8_t> &gz, uint8_t flags,
                                      const std::vector<uint8_t> &fields) {
    // Needs at least the 10 header bytes. Given those alone, the result ends right after the added
    // fields, which the damaged cases use to cut a field short.
    std::vector<uint8_t> out(gz.begin(), gz.begin() + 10);
    out[3] = flags;
    out.insert(out.end(), fields.begin(), fields.end());
    out.insert(out.end(), gz.begin() + 10, gz.end());
    return out;
}

TEST(Gzip, OptionalHeaderFieldsAreSkipped) {
    std::vector<uint8_t> data = QKTestPattern(3000);
    std::vector<uint8_t> gz = Compress(data);
    // Name and comment end at a zero byte, the extra field starts with its length, low byte first,
    // and the header checksum is two bytes. 0x1E sets all four flags, and the fields then follow
    // in the order extra, name, comment, checksum. The checksum bytes are made up, so success
    // shows that they are skipped and not compared.
    struct Case {
        const char *what;
        uint8_t flags;
        std::vector<uint8_t> fields;
    } cases[] = {
        {"name", 0x08, {'a', '.', 't', 'x', 't', 0}},
        {"comment", 0x10, {'h', 'i', 0}},
        {"extra", 0x04, {3, 0, 'x', 'y', 'z'}},
        {"header crc", 0x02, {0xAB, 0xCD}},
        {"all", 0x1E, {2, 0, 1, 2, 'n', 0, 'c', 0, 0x12, 0x34}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> back;
        EXPECT_EQ(Decompress(WithHeaderFields(gz, c.flags, c.fields), back), 0u) << c.what;
        EXPECT_TRUE(back == data) << c.what;
    }
}

TEST(Gzip, DamagedMembersFailWith142) {
    std::vector<uint8_t> data = QKTestPattern(5000);
    std::vector<uint8_t> gz = Compress(data);
    std::vector<uint8_t> badCrc = gz;
    // The checksum starts 8 bytes from the end and the size 4, so one flipped bit in each damages
    // one field and leaves the other intact.
    badCrc[badCrc.size() - 8] ^= 1;
    std::vector<uint8_t> badSize = gz;
    badSize[badSize.size() - 4] ^= 1;
    std::vector<uint8_t> hugeSize = gz;
    // The size 5000 is 00001388 in hexadecimal; with the top byte changed it reads 7F001388, or
    // 2130711432.
    hugeSize[hugeSize.size() - 1] = 0x7F; // a size field of about 2 GiB is only a hint
    std::vector<uint8_t> cut(gz.begin(), gz.begin() + gz.size() / 2);
    std::vector<uint8_t> noTrailer(gz.begin(), gz.end() - 8);
    std::vector<uint8_t> corrupt = gz;
    // Index 12 lies behind the 10-byte header, so the damage hits the compressed stream while the
    // header is still accepted.
    corrupt[12] ^= 0xFF;
    std::vector<uint8_t> trailing = gz;
    // Bytes after a complete member must begin another one; a single "!" does not.
    trailing.push_back('!');
    std::vector<uint8_t> zeroSizeButData = gz; // the size field says 0, the stream does not
    for (int i = 1; i <= 4; i++)
        zeroSizeButData[zeroSizeButData.size() - i] = 0;
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"crc", badCrc},
        {"size", badSize},
        {"huge size", hugeSize},
        {"cut in half", cut},
        {"no trailer", noTrailer},
        {"corrupt stream", corrupt},
        {"trailing garbage", trailing},
        {"zero size field", zeroSizeButData},
        {"name runs off the end", WithHeaderFields({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3}, 0x08, {'a', 'b', 'c'})},
        {"extra longer than the data", WithHeaderFields(gz, 0x04, {0xFF, 0xFF, 1, 2})},
        {"header crc past the end", WithHeaderFields({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3}, 0x02, {1})},
        {"header only", {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3}},
    };
    // All of these have a valid fixed header, so the data counts as gzip and the failure is 142.
    // Even the bare 10-byte header belongs here, not with the 141 cases.
    for (const Case &c : cases) {
        std::vector<uint8_t> back;
        EXPECT_EQ(Decompress(c.bytes, back), 142u) << c.what;
    }
}

TEST(Gzip, DataThatIsNotGzipFailsWith141) {
    // 141 stands for data that is not taken for gzip at all. The right first bytes are not enough:
    // a header cut to 4 bytes, a compression method other than 8 and a flag bit outside the five
    // defined ones end up here too.
    std::vector<uint8_t> gz = Compress(QKTestPattern(100));
    std::vector<uint8_t> wrongMethod = gz;
    wrongMethod[2] = 7;
    std::vector<uint8_t> reservedFlag = gz;
    reservedFlag[3] = 0x20;
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"short", {0x1F, 0x8B, 8, 0}},
        {"method", wrongMethod},
        {"reserved flag", reservedFlag},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> back;
        EXPECT_EQ(Decompress(c.bytes, back), 141u) << c.what;
    }
}

TEST(Gzip, ConcatenatedMembersDecompressInOrder) {
    std::vector<uint8_t> a = QKTestPattern(1000), b(500, 'b');
    std::vector<uint8_t> both = Compress(a), second = Compress(b);
    // Each member has its own header and trailer, so the decompressor must start afresh after the
    // first one and append. The result is 1500 bytes, the pattern followed by 500 times "b".
    both.insert(both.end(), second.begin(), second.end());
    std::vector<uint8_t> back;
    EXPECT_EQ(Decompress(both, back), 0u);
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_TRUE(back == a);
}

TEST(Gzip, CompressReportsNoErrorOnSuccess) {
    QKTestRef<QKData> in(QKTestMakeData("some text"));
    QKExecutionContext ctx;
    QKTestRef<QKData> out;
    QKFiltersEvalCompress(ctx, in, out.out());
    EXPECT_EQ(ctx.status, 1u);
    ASSERT_NE(out.get(), nullptr);
    EXPECT_TRUE(QKFiltersIsGzip(out));
}

#ifndef _WIN32
TEST(Gzip, RealGzipReadsOursAndWeReadItsOutput) {
    std::vector<uint8_t> data(200000);
    // Seeded from the clock, so the data differs from run to run.
    uint32_t x = uint32_t(time(nullptr));
    // The generator's top bits, masked to 0..7, pick a letter from a to h. At every index
    // divisible by 1000 the byte is raised by one.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t("abcdefgh \n"[(x = x * 1664525 + 1013904223) >> 28 & 7] + (i % 1000 == 0));
    std::string dir = QKTestTempDir();
    QKTestWriteFile(dir + "/ours.gz", Compress(data));
    std::string out;
    // The -t run checks the member's integrity first, and && keeps the second command from running
    // when that fails. The quotes allow for a folder name with spaces.
    ASSERT_TRUE(QKTestRunTool("gzip -t '" + dir + "/ours.gz' && gzip -dc '" + dir + "/ours.gz'", out));
    EXPECT_TRUE(std::vector<uint8_t>(out.begin(), out.end()) == data);

    QKTestWriteFile(dir + "/theirs.bin", data);
    ASSERT_TRUE(QKTestRunTool("gzip -c '" + dir + "/theirs.bin'", out));
    std::vector<uint8_t> back;
    EXPECT_EQ(Decompress(std::vector<uint8_t>(out.begin(), out.end()), back), 0u);
    EXPECT_TRUE(back == data);
    // gzip writes the name field when it reads a named file (not from a pipe).
    ASSERT_TRUE(QKTestRunTool("cd '" + dir + "' && rm -f theirs.bin.gz && gzip -k theirs.bin && cat theirs.bin.gz", out));
    // Confirms that the tool stored the name, as otherwise the skipping of that field would go
    // untested here.
    ASSERT_EQ(uint8_t(out[3]) & 0x08, 0x08);
    EXPECT_EQ(Decompress(std::vector<uint8_t>(out.begin(), out.end()), back), 0u);
    EXPECT_TRUE(back == data);
    remove((dir + "/ours.gz").c_str());
    remove((dir + "/theirs.bin").c_str());
    remove((dir + "/theirs.bin.gz").c_str());
}
#endif

TEST(MacRoman, IsoToMacMapsThroughTheTable) {
    QKExecutionContext ctx;
    QKTestRef<QKData> in(QKTestMakeData(std::vector<uint8_t>{0x8A}));
    QKTestRef<QKData> out;
    QKFiltersEvalIsoToMac(ctx, in, out.out());
    EXPECT_EQ(QKTestDataBytes(out), std::vector<uint8_t>{0x01});
}

TEST(Filters, DigestsAndUnicode) {
    QKExecutionContext ctx;
    QKTestRef<QKData> abc(QKTestMakeData("abc"));
    QKTestRef<QKData> md5, sha1;
    QKFiltersEvalMD5Digest(ctx, abc, md5.out());
    QKFiltersEvalSHA1Digest(ctx, abc, sha1.out());
    std::vector<uint8_t> m = QKTestDataBytes(md5), s = QKTestDataBytes(sha1);
    EXPECT_EQ(QKTestHex(m.data(), m.size()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(QKTestHex(s.data(), s.size()), "a9993e364706816aba3e25717850c26c9cd0d89d");

    QKTestRef<QKString> text(QKTestMakeUnicodeString(u"A\u20AC"));
    QKTestRef<QKData> utf16;
    QKFiltersEvalUniEncode(ctx, text, utf16.out());
    ASSERT_EQ(QKDataGetByteCount(utf16), 4u);
    char16_t units[2];
    // Copying avoids reading the byte pointer as char16_t, which need not be aligned for it. The
    // units are compared in the machine's own byte order, and the 4 bytes for two characters leave
    // no room for a byte-order mark.
    memcpy(units, QKDataGetBytePtr(utf16), 4);
    EXPECT_EQ(units[0], u'A');
    EXPECT_EQ(units[1], u'\u20AC');
    QKTestRef<QKString> back;
    QKFiltersEvalUniDecode(ctx, utf16, back.out());
    EXPECT_TRUE(QKStringIsEqualTo(back, text, kQKStringOptionExact));
    EXPECT_EQ(ctx.status, 1u);
}

TEST(Filters, ErrorsCarryTheStatementsPosition) {
    QKTestClearExecutionErrors();
    QKExecutionContext ctx;
    // The recorded error must read "141,8,3": the number, then the line and column taken from the
    // context.
    ctx.line = 8;
    ctx.column = 3;
    QKTestRef<QKData> in(QKTestMakeData("not gzip at all"));
    QKDataRef out = nullptr;
    QKFiltersEvalDecompress(ctx, in, out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_EQ(QKTestExecutionErrors(), "141,8,3");
}

TEST(Filters, LanguagesNameTheirEncodings) {
    // Without a platform converter: "UTF8" takes the library's codec and round-trips.
    QKTestClearExecutionErrors();
    QKExecutionContext ctx;
    QKNameRef name = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("UTF8", 4, name));
    QKTestRef<QKName> utf8(name);
    QKTestRef<QKData> euro(QKTestMakeData(std::string("\xE2\x82\xAC")));
    QKTestRef<QKData> wide, back;
    // Turns bytes in the named encoding into UTF-16: the three bytes E2 82 AC become the single
    // unit 20AC. The decoding call below goes the other way and must return the same three bytes.
    QKFiltersEvalUniEncodeWithLanguage(ctx, euro, utf8, wide.out());
    ASSERT_EQ(QKDataGetByteCount(wide), 2u);
    char16_t unit;
    std::memcpy(&unit, QKDataGetBytePtr(wide), 2);
    EXPECT_EQ(unit, u'\u20AC');
    QKFiltersEvalUniDecodeWithLanguage(ctx, wide, utf8, back.out());
    EXPECT_EQ(QKTestDataBytes(back), QKTestDataBytes(euro));
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

// Every operation runs its filter through QKFiltersRun: a failure, which for most filters
// only running out of memory brings, must not pass for a successful null answer.
TEST(Filters, AFailedFilterLeavesNoAnswerAndTheStatusAtError) {
    QKTestClearExecutionErrors();
    QKExecutionContext ctx;
    // Not a real object: QKFiltersRun has to replace it with null, since a caller could otherwise
    // take it for an answer.
    QKDataRef data = reinterpret_cast<QKDataRef>(1);
    QKFiltersRun(ctx, data, [](QKDataRef &) { return false; });
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);

    // A fresh context is needed, because the first one is already at error and would hide a run
    // that sets nothing.
    QKExecutionContext text_ctx;
    QKStringRef text = reinterpret_cast<QKStringRef>(1);
    QKFiltersRun(text_ctx, text, [](QKStringRef &) { return false; });
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(text_ctx.status, kQKExecutionStatusError);
    EXPECT_EQ(QKTestExecutionErrors(), "") << "no number of their own";

    QKExecutionContext ok_ctx;
    QKTestRef<QKData> out;
    // On success the status stays normal and the reference that the filter stored reaches the
    // caller.
    QKFiltersRun(ok_ctx, out.out(), [](QKDataRef &r) { return QKDataCreateWithBytes("abc", 3, r); });
    EXPECT_EQ(ok_ctx.status, kQKExecutionStatusNormal);
    ASSERT_NE(out.get(), nullptr);
    EXPECT_EQ(QKTestDataBytes(out).size(), 3u);
}

} // namespace
