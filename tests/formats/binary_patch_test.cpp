/*
 * Applies well-formed and broken binary patches and checks both the bytes built and what reaches
 * the output. The first half runs Apply into a MemorySink, with patches from QKTestMakePatch or
 * filled in by hand as a QKTestPatch. The second half uses the BinaryPatchFile fixture, where a
 * QKPatchFileSink writes a partial file beside a real destination and commit() moves it into
 * place. Services derived from QKTestFileServices count flushes or refuse one step, to show what
 * the sink does then. A sink is opened, written and committed in that order; dropped uncommitted,
 * it discards the new file.
 */
#include "formats/binary_patch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_services.h"
#include "patch_writer.h"
#include "test_support.h"

namespace {

// Records what reached it; commit marks the write as the result.
class MemorySink : public QKPatchSink {
public:
    std::string written;
    // Counts calls, not bytes, and includes refused ones, so 0 proves that the applier never tried
    // to write.
    int writes = 0;
    bool committed = false;
    bool fail_write = false;

    // Forgets everything written. The file sink differs: its rewind keeps the old bytes until they
    // are overwritten.
    bool rewind() override {
        written.clear();
        return true;
    }
    bool writeBytes(const void *bytes, size_t count) override {
        // Counted before the refusal, so a failed attempt still shows.
        writes++;
        if (fail_write)
            return false;
        written.append(static_cast<const char *>(bytes), count);
        return true;
    }
    bool writeWord(uint32_t word) override {
        // Most significant byte first: 0x41424344 becomes "ABCD". Going through writeBytes makes a
        // word count as one write and obey fail_write.
        const char b[4] = {char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
        return writeBytes(b, 4);
    }
    bool commit() override {
        committed = true;
        return true;
    }
};

// Runs QKPatchApply on in-memory data. The fixture's ApplyToFile calls QKPatchApplyOrdered
// instead, so the two entry points are both exercised.
bool Apply(const std::string &patch, const std::string &old_bytes, MemorySink &sink) {
    QKPatchSource p(patch.data(), patch.size());
    QKPatchSource o(old_bytes.data(), old_bytes.size());
    return QKPatchApply(p, o, sink);
}

// Builds a string byte by byte, so zeros inside it are kept and values up to 0xFF can be given as
// plain numbers.
std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s += char(b);
    return s;
}

// Repeatable noise: the same size and seed give the same bytes on every platform, because the
// arithmetic wraps at 32 bits.
std::string Pseudo(size_t size, uint32_t seed) {
    std::string s(size, '\0');
    for (char &c : s) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // period.
        c = char(seed >> 24);
    }
    return s;
}

TEST(BinaryPatch, WrittenPatchesRebuildTheNewFile) {
    const std::string base = Pseudo(5000, 1);
    std::string edited = base;
    // The new text has 54 characters in place of 50, so all that follows shifts by four and the
    // edited data is 5004 bytes long.
    edited.replace(100, 50, "inserted text that is longer than what it replaces....");
    // This is byte 3996 of the base after the shift. XOR with a value other than zero is certain
    // to change it.
    edited[4000] ^= 0x5A;
    struct Case {
        const char *what;
        std::string old_bytes, new_bytes;
        // Passed on to QKTestMakePatch. A run of 1 << 20 exceeds the 5004 bytes and gives one
        // triple, while 97 splits the same edit into many.
        size_t run, extra_run;
    } cases[] = {
        {"edited, one triple", base, edited, 1 << 20, 0},
        {"edited, many triples with extra", base, edited, 97, 13},
        {"new file longer than the old", "short", Pseudo(300, 2), 64, 5},
        {"from nothing", "", Pseudo(1000, 3), 256, 256},
        {"to a single byte", base, "z", 4096, 0},
        {"identical", base, base, 1024, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemorySink sink;
        ASSERT_TRUE(Apply(QKTestMakePatch(c.old_bytes, c.new_bytes, c.run, c.extra_run), c.old_bytes, sink));
        EXPECT_EQ(sink.written, c.new_bytes);
        // One write even for a patch of many triples: the new file is complete before the sink
        // sees any of it.
        EXPECT_EQ(sink.writes, 1);
        EXPECT_TRUE(sink.committed);
    }
}

TEST(BinaryPatch, EmptyNewFileIsWrittenWhateverTheControlBlockHolds) {
    QKTestPatch p;
    // Five words are not even whole triples, and the first ones are negative, so reading them
    // would make the patch fail.
    p.control = {-1, -1, -1, 7, 7};  // never read: nothing is to be built
    p.new_length = 0;
    MemorySink sink;
    ASSERT_TRUE(Apply(p.encode(), "old", sink));
    // The single write carries zero bytes. It and the commit still have to happen, or an empty new
    // file would never appear.
    EXPECT_EQ(sink.writes, 1);
    EXPECT_TRUE(sink.committed);
    EXPECT_EQ(sink.written, "");
}

TEST(BinaryPatch, DifferenceBytesAddToOldBytesModulo256) {
    QKTestPatch p;
    p.control = {3, 0, 0};
    p.diff = Bytes({0xFF, 0x10, 0x00});
    p.new_length = 3;
    MemorySink sink;
    // 0xFF + 0x02 is 0x101 and keeps 0x01, 0x10 + 0xF5 is 0x105 and keeps 0x05, and a difference
    // of 0 leaves 0x7F as it was.
    ASSERT_TRUE(Apply(p.encode(), Bytes({0x02, 0xF5, 0x7F}), sink));
    EXPECT_EQ(sink.written, Bytes({0x01, 0x05, 0x7F}));
}

TEST(BinaryPatch, OldPositionMovesBackwardAndOutsideTheOldData) {
    const std::string old_bytes = "ABCDEFGH";
    struct Case {
        const char *what;
        // Triples of x, y, z: add x difference bytes to old bytes, copy y extra bytes, then move
        // the old position by z. In "beyond the end", x = 2 turns A and B into B and C, the
        // position goes from 2 to 12, past the 8 old bytes, and "xyz" is copied unchanged.
        std::vector<int32_t> control;
        std::string diff, extra, expected;
    } cases[] = {
        // x = 0, y = 0, z = -5 only moves the old position from 4 back to -1: the next
        // difference byte has no old byte under it, the ones after add A, B and C.
        {"back by five", {4, 0, 0, 0, 0, -5, 4, 0, 0}, std::string(8, '\0'), "",
         std::string("ABCD") + '\0' + "ABC"},
        // Past the old data's end the difference bytes are copied unchanged.
        {"beyond the end", {2, 0, 10, 3, 0, 0}, Bytes({1, 1, 'x', 'y', 'z'}), "", "BCxyz"},
        {"before the start", {0, 0, -2, 4, 0, 0}, Bytes({'p', 'q', 1, 1}), "", "pqBC"},
        // The extra copy does not move the old position; z does.
        {"extra then jump", {1, 2, 3, 1, 0, 0}, Bytes({0, 0}), "--", "A--E"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKTestPatch p;
        p.control = c.control;
        p.diff = c.diff;
        p.extra = c.extra;
        // Taken from the expected text, so a case whose triples build another length fails to
        // apply.
        p.new_length = int64_t(c.expected.size());
        MemorySink sink;
        ASSERT_TRUE(Apply(p.encode(), old_bytes, sink));
        EXPECT_EQ(sink.written, c.expected);
    }
}

// Every patch here must fail with nothing handed to the output.
TEST(BinaryPatch, MalformedPatchesFailAndWriteNothing) {
    struct Case {
        const char *what;
        QKTestPatch patch;
        std::string truncate_to;  // non-empty: cut the encoded patch to this many bytes
    };
    // Leaves the three block lengths of the header alone; a case that needs a false one sets it
    // afterwards.
    auto patch = [](std::vector<int32_t> control, std::string diff, std::string extra, int64_t n) {
        QKTestPatch p;
        p.control = std::move(control);
        p.diff = std::move(diff);
        p.extra = std::move(extra);
        p.new_length = n;
        return p;
    };
    // Several cases add up on purpose, so that just the named check can catch them. With "negative
    // x", skipping the -1 would let the two extra bytes fill the new length of 2. With "x past the
    // difference block", 2 difference bytes and 1 extra byte do cover the 3 wanted. Entries 0 and
    // 7 are changed by index below, so new cases belong after them.
    std::vector<Case> cases = {
        {"control block runs out", patch({2, 0, 0}, "ab", "", 2 + 0), ""},
        {"negative x", patch({-1, 2, 0}, "ab", "cd", 2), ""},
        {"x past the new length", patch({3, 0, 0}, "abc", "", 2), ""},
        {"x past the difference block", patch({3, 0, 0}, "ab", "c", 3), ""},
        {"negative y", patch({1, -1, 0, 1, 1, 0}, "ab", "c", 3), ""},
        // Skipping the extra copy would let the next triple build the rest.
        {"y past the new length", patch({1, 3, 0, 2, 0, 0}, "abc", "bcd", 3), ""},
        {"y past the extra block", patch({1, 3, 0, 3, 0, 0}, "abcd", "bc", 4), ""},
        {"old position above the 32-bit range", patch({0, 0, 0x7FFFFFFF, 1, 0, 0}, "a", "", 1), ""},
        {"old position below the 32-bit range",
         patch({0, 0, INT32_MIN, 0, 0, -1, 1, 0, 0}, "a", "", 1), ""},
        {"difference block cut short", patch({2, 0, 0}, "ab", "", 2), "29"},
        {"header cut short", patch({}, "", "", 0), "10"},
    };
    // The short-control case must really be short: N = 4 with one triple building 2.
    cases[0].patch.new_length = 4;
    // Two difference and two extra bytes now cover the new length of 4, so the failure comes from
    // the missing second triple and not from too little data.
    cases[0].patch.extra = "cd";
    // Old position: 0x7FFFFFFF then x = 1 passes the 32-bit range.
    cases[7].patch.control = {0, 0, 0x7FFFFFFF, 1, 0, 0, 0, 0, 0};

    // Valid as it stands: one triple that builds one byte. The loop spoils one header length at a
    // time, so each check is tried without help from the others.
    QKTestPatch negative = patch({1, 0, 0}, "a", "", 1);
    for (int field = 0; field < 4; field++) {
        QKTestPatch p = negative;
        // The pointers lead into this round's copy, so the next round starts again from the valid
        // patch.
        int64_t *lengths[] = {&p.control_length, &p.diff_length, &p.extra_length, &p.new_length};
        *lengths[field] = 0x80000000ll;  // -2^31 once read as signed
        cases.push_back({"negative length in the header", p, ""});
    }
    QKTestPatch unaligned = patch({1, 0, 0}, "a", "", 1);
    unaligned.control_length = 14;  // 3 words and 2 bytes
    unaligned.diff = std::string("\0\0", 2) + "a";
    cases.push_back({"control length not a multiple of 4", unaligned, ""});
    QKTestPatch longer = patch({1, 0, 0, 1, 0, 0}, "a", "", 1);
    longer.new_length = 1000;  // more than the difference and extra blocks can give
    cases.push_back({"new file longer than its sources", longer, ""});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string encoded = c.patch.encode();
        // An empty text means the encoded patch is used whole.
        if (!c.truncate_to.empty())
            encoded.resize(std::stoul(c.truncate_to));
        MemorySink sink;
        EXPECT_FALSE(Apply(encoded, "ABCDEFGH", sink));
        // Failing is not enough: the fault has to be found before the output is touched.
        EXPECT_EQ(sink.writes, 0);
        EXPECT_FALSE(sink.committed);
    }
}

TEST(BinaryPatch, FailedWriteIsNotCommitted) {
    MemorySink sink;
    sink.fail_write = true;
    // The patch itself is good, so the refused write is the sole reason for the failure.
    EXPECT_FALSE(Apply(QKTestMakePatch("old", "new"), "old", sink));
    EXPECT_FALSE(sink.committed);
}

TEST(BinaryPatch, SourceReadsBigEndianWordsAndRefusesShortReads) {
    const std::string bytes = Bytes({0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD});
    QKPatchSource s(bytes.data(), bytes.size());
    uint32_t word = 0;
    ASSERT_TRUE(s.readWord(word));
    EXPECT_EQ(word, 0x12345678u);
    // A refused read consumes nothing: the word and the three bytes are both refused, and the last
    // two bytes can still be read.
    EXPECT_FALSE(s.readWord(word));  // two bytes left
    char two[3] = {};
    EXPECT_FALSE(s.readBytes(two, 3));
    ASSERT_TRUE(s.readBytes(two, 2));
    EXPECT_EQ(std::string(two, 2), Bytes({0xAB, 0xCD}));
    // The size is that of the whole source, not of what is left to read.
    EXPECT_EQ(s.size(), 6u);
}

// ---------------------------------------------------------------------------------------
// The file sink: the destination changes only when the whole new file was written.

namespace fs = std::filesystem;

// A missing file reads as an empty string, so tests that care whether a file exists look at
// Listing as well.
std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted because directory order is unspecified. Comparing the whole list also catches leftovers
// that no test names.
std::vector<std::string> Listing(const fs::path &dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BinaryPatchFile : public testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the test, so tests running at once do not share out.bin. It is
        // emptied before the run, which also clears what an earlier run left.
        dir = fs::path(QKTestTempDir()) /
              ("patch-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        destination = (dir / "out.bin").string();
    }
    void TearDown() override {
        for (QKStringRef s : paths)
            QKValueRelease(s);
    }
    // The path as the services take it (borrowed until the test ends).
    QKStringRef Native(const std::string &path) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(QKStringCreateWithCString(path.c_str(), s));
        // The list holds the reference until TearDown releases it, so callers must not release the
        // string themselves.
        paths.push_back(s);
        return s;
    }
    bool ApplyToFile(const std::string &patch, const std::string &old_bytes) {
        QKPatchSource p(patch.data(), patch.size());
        QKPatchSource o(old_bytes.data(), old_bytes.size());
        // The sink lives just as long as this call, so after a failure its partial file is already
        // gone when the test lists the folder.
        QKPatchFileSink sink(services);
        if (!sink.open(Native(destination)))
            return false;
        return QKPatchApplyOrdered(p, o, sink);
    }
    fs::path dir;
    std::string destination;
    QKTestFileServices services;
    std::vector<QKStringRef> paths;
};

TEST_F(BinaryPatchFile, SuccessWritesTheFileAndReplacesAnOldOne) {
    const std::string old_bytes = Pseudo(70000, 5);
    std::string new_bytes = old_bytes + "tail";
    new_bytes[10] = '\n';
    new_bytes[11] = '\r';  // binary mode: no line-end translation
    {
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before the sink gets to it.
        std::ofstream(destination, std::ios::binary) << "previous content";
    }
    ASSERT_TRUE(ApplyToFile(QKTestMakePatch(old_bytes, new_bytes, 1000, 10), old_bytes));
    EXPECT_EQ(ReadFile(destination), new_bytes);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});
}

// The same broken patch runs twice: first with no destination, which must not appear, then with
// one, which must keep its content.
TEST_F(BinaryPatchFile, FailureLeavesTheDestinationAsItWas) {
    QKTestPatch p;
    p.control = {2, 0, 0};
    p.diff = "ab";
    p.new_length = 4;  // the control block runs out
    ASSERT_FALSE(ApplyToFile(p.encode(), "old"));
    EXPECT_TRUE(Listing(dir).empty());  // no destination, no leftover partial file

    {
        std::ofstream(destination, std::ios::binary) << "keep me";
    }
    ASSERT_FALSE(ApplyToFile(p.encode(), "old"));
    EXPECT_EQ(ReadFile(destination), "keep me");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});
}

TEST_F(BinaryPatchFile, StaleFilesOfItsOwnNamingAreReplaced) {
    // What a killed run left beside the destination: its partial file and an old copy.
    for (const char *suffix : {".~0.partial", ".~0.old"})
        std::ofstream(destination + suffix, std::ios::binary) << "stale";
    std::ofstream(destination, std::ios::binary) << "previous";
    // The sink needs both stale names for itself: one for its partial file, the other to move
    // "previous" aside.
    ASSERT_TRUE(ApplyToFile(QKTestMakePatch("", "fresh"), ""));
    EXPECT_EQ(ReadFile(destination), "fresh");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});

    std::ofstream(destination + ".~0.partial", std::ios::binary) << "stale";
    QKTestPatch p;
    p.control = {2, 0, 0};
    p.diff = "ab";
    p.new_length = 4;  // fails: the stale file is gone with the new one
    ASSERT_FALSE(ApplyToFile(p.encode(), "old"));
    EXPECT_EQ(ReadFile(destination), "fresh");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});
}

// Services that count flushes and check that each came before the file was renamed.
class FlushCounting : public QKTestFileServices {
public:
    class Handle : public QKTestStdioFileHandle {
    public:
        // Keeps a reference to the services, so they must outlive the handles they open.
        Handle(FILE *file, FlushCounting &owner) : QKTestStdioFileHandle(file), m_owner(owner) {}
        bool flush() override {
            m_owner.flushed++;
            return QKTestStdioFileHandle::flush();
        }

    private:
        FlushCounting &m_owner;
    };
    QKFileHandle *openFile(QKStringRef native_path, uint32_t mode) override {
        // Modes other than reading open with "wb", which empties an existing file.
        FILE *file = fopen(Path(native_path).string().c_str(), mode == kQKFileModeRead ? "rb" : "wb");
        return file != nullptr ? new Handle(file, *this) : nullptr;
    }
    bool renameFileOrFolder(QKStringRef from, QKStringRef to) override {
        // Notes the count as it stands when the partial file is renamed; other renames leave the
        // note alone.
        if (QKStringEndsWithCString(from, ".partial", kQKStringOptionExact))
            flushed_before_rename = flushed;
        return QKTestFileServices::renameFileOrFolder(from, to);
    }
    int flushed = 0;
    // Stays -1 if no partial file was ever renamed, which 0, a rename without a flush, would not
    // show.
    int flushed_before_rename = -1;
};

// Services whose files refuse writes and whose replacement is refused, each with the system
// error the platform would give.
class RefusingServices : public QKTestFileServices {
public:
    class Handle : public QKTestStdioFileHandle {
    public:
        using QKTestStdioFileHandle::QKTestStdioFileHandle;
        // Refuses without touching the stream, so the file exists but stays empty.
        bool write(const void *, uint32_t) override { return false; }
    };
    QKFileHandle *openFile(QKStringRef native_path, uint32_t mode) override {
        FILE *file = fopen(Path(native_path).string().c_str(), mode == kQKFileModeRead ? "rb" : "wb");
        if (file == nullptr)
            return nullptr;
        // The flag is read at opening: changing it later affects the next file, not one already
        // open.
        return refuse_writes ? new Handle(file) : static_cast<QKFileHandle *>(new QKTestStdioFileHandle(file));
    }
    bool replaceFile(QKStringRef, QKStringRef) override { return false; }
    // Read at the time of the call, so a test can change the error between two steps and see which
    // one the sink kept.
    uint32_t getSystemError() override { return error; }
    bool refuse_writes = true;
    uint32_t error = 112;
};

TEST_F(BinaryPatchFile, AFailureKeepsItsKindAndSystemError) {
    RefusingServices refusing;
    {
        QKPatchFileSink sink(refusing);
        ASSERT_TRUE(sink.open(Native(destination)));
        EXPECT_FALSE(sink.writeBytes("new", 3));
        refusing.error = 5;  // a later failure does not replace the first
        EXPECT_FALSE(sink.writeBytes("new", 3));
        EXPECT_EQ(sink.failure(), QKPatchFileSink::kFailureWrite);
        // Still the first value, so the sink asked for the error when the first write failed and
        // not when systemError() was called.
        EXPECT_EQ(sink.systemError(), 112u);
    }
    refusing.refuse_writes = false;
    refusing.error = 32;
    {
        QKPatchFileSink sink(refusing);
        ASSERT_TRUE(sink.open(Native(destination)));
        ASSERT_TRUE(sink.writeBytes("new", 3));
        // The write went through this time, so the refusal comes from replaceFile and is reported
        // as a different kind of failure.
        EXPECT_FALSE(sink.commit());
        EXPECT_EQ(sink.failure(), QKPatchFileSink::kFailureReplace);
        EXPECT_EQ(sink.systemError(), 32u);
    }
    // Both sinks went out of scope with their blocks, and it is their end that removes the partial
    // files.
    EXPECT_TRUE(Listing(dir).empty());  // no partial file after either failure
}

TEST_F(BinaryPatchFile, TheNewFileIsFlushedBeforeItIsRenamed) {
    FlushCounting counting;
    QKPatchFileSink sink(counting);
    ASSERT_TRUE(sink.open(Native(destination)));
    ASSERT_TRUE(sink.writeBytes("new", 3));
    ASSERT_TRUE(sink.commit());
    // With the order reversed, a flush that failed would leave an incomplete file under the
    // destination's name.
    EXPECT_EQ(counting.flushed_before_rename, 1);
    EXPECT_EQ(ReadFile(destination), "new");
}

// Services whose rename of the new file into the destination's place fails (the disk
// refuses it), after the old file was moved aside.
class RefusingRename : public QKTestFileServices {
public:
    bool renameFileOrFolder(QKStringRef from, QKStringRef to) override {
        // Just the move of the new file is refused. Moving the old file aside and back again goes
        // through, which the recovery depends on.
        if (QKStringEndsWithCString(from, ".partial", kQKStringOptionExact)) {
            refused++;
            return false;
        }
        return QKTestFileServices::renameFileOrFolder(from, to);
    }
    int refused = 0;
};

TEST_F(BinaryPatchFile, AFailedReplacementPutsTheOldFileBack) {
    {
        std::ofstream(destination, std::ios::binary) << "keep me";
    }
    RefusingRename refusing;
    {
        QKPatchFileSink sink(refusing);
        ASSERT_TRUE(sink.open(Native(destination)));
        ASSERT_TRUE(sink.writeBytes("new", 3));
        EXPECT_FALSE(sink.commit());
    }
    // The refused step was really reached, and tried once; otherwise an unchanged file would prove
    // nothing about putting it back.
    EXPECT_EQ(1, refusing.refused);
    EXPECT_EQ(ReadFile(destination), "keep me");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});  // nothing aside, no partial file
}

TEST_F(BinaryPatchFile, SinkThatCannotOpenFails) {
    QKPatchFileSink sink(services);
    // Opening for writing creates a file but not its folder. The calls that follow must then fail
    // on a sink that has no file.
    EXPECT_FALSE(sink.open(Native((dir / "missing-folder" / "out.bin").string())));
    EXPECT_FALSE(sink.writeBytes("x", 1));
    EXPECT_FALSE(sink.commit());
}

TEST_F(BinaryPatchFile, SinkRewindsAndWritesBigEndianWords) {
    {
        QKPatchFileSink sink(services);
        ASSERT_TRUE(sink.open(Native(destination)));
        ASSERT_TRUE(sink.writeBytes("garbage!", 8));
        ASSERT_TRUE(sink.rewind());
        ASSERT_TRUE(sink.writeWord(0x41424344));
        ASSERT_TRUE(sink.commit());
    }
    // Rewinding moves to the start without cutting the file: the word replaces "garb" and the last
    // four bytes of "garbage!" remain.
    EXPECT_EQ(ReadFile(destination), "ABCDage!");
    {
        QKPatchFileSink sink(services);  // abandoned: nothing lands
        ASSERT_TRUE(sink.open(Native(destination)));
        ASSERT_TRUE(sink.writeBytes("other", 5));
    }
    EXPECT_EQ(ReadFile(destination), "ABCDage!");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});
}

}  // namespace
