/*
 * Tests the capsule reader, the project handler on top of it and the lookup of named sections in a
 * PE image. A capsule built byte by byte goes into the reader by one or more fills; processing
 * then calls a handler for the sections in order, passing the digest so far, type, length and a
 * stream. The first half uses recording handlers to compare what arrived with what was built. The
 * project tests go through QKModeReadProjectCapsule with doubles for the stack reader and script
 * compiler, whose results land in two global lists that the fixture empties.
 */
#include "formats/capsule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "capsule_builder.h"
#include "file_services.h"
#include "runtime/globals.h"
#include "formats/image_section.h"
#include "formats/stream_primitives.h"
#include "engine/project_capsule.h"
#include "stacks/stack.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_streams.h"
#include "script/handler_list.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Builder = QKTestCapsuleBuilder;

// Built by count, because a "\0" literal would convert to an empty string, and the project handler
// refuses an empty prologue.
const std::string kPrologue(1, '\0');

// What a handler saw of one section.
struct Seen {
    uint32_t type;
    uint32_t length;
    // The digest as handed over with the section: it covers the bytes before this section's
    // header, not the section itself.
    std::string digest;
    std::string data;
    bool in_memory;  // a buffered memory stream (incremental mode), not the inflater's
};

// Records every section, reading at most `limit` bytes of each.
struct Recorder {
    std::vector<Seen> sections;
    // The default leaves sections uncut. A smaller limit makes the handler return with bytes
    // unread, which the reader then has to skip.
    uint32_t limit = UINT32_MAX;
    // No section built here has the default type, so nothing is refused unless a test sets this.
    uint32_t refuse_type = UINT32_MAX;

    // Records the section before deciding on it, so a refused section is still counted. A stream
    // that ends early only shortens the data: the handler accepts it all the same, and a length
    // that is not met has to be refused by the reader itself.
    static bool Handle(void *context, const uint8_t digest[16], uint32_t type, uint32_t length,
                       QKFileHandle *stream) {
        Recorder &r = *static_cast<Recorder *>(context);
        Seen seen = {type, length, std::string(reinterpret_cast<const char *>(digest), 16), "",
                     stream->getNative() != nullptr};
        char buffer[4096];
        uint32_t want = length < r.limit ? length : r.limit;
        // With a limit of 0 the stream is never touched. With a limit of 5000 and a section of
        // 9001 bytes there are two reads, 4096 and then 904.
        while (seen.data.size() < want) {
            uint32_t piece = uint32_t(std::min<size_t>(sizeof buffer, want - seen.data.size())), got = 0;
            if (!stream->read(buffer, piece, got) || got == 0)
                break;
            seen.data.append(buffer, got);
        }
        r.sections.push_back(seen);
        return type != r.refuse_type;
    }
};

// Complete mode: the whole capsule is one fill marked as the last, then one call to process. False
// means that either step failed, as processing is skipped after a refused fill; the reader is
// destroyed in both cases.
bool RunComplete(const std::string &capsule, Recorder &recorder) {
    QKCapsule *reader = nullptr;
    EXPECT_TRUE(QKCapsuleCreate(Recorder::Handle, &recorder, reader));
    bool ok = QKCapsuleFillFromMemory(reader, capsule.data(), uint32_t(capsule.size()), true) &&
              QKCapsuleProcess(reader);
    QKCapsuleDestroy(reader);
    return ok;
}

// A linear congruential sequence, so the same size and seed give the same bytes again and a test
// can rebuild what it expects instead of keeping it. The bytes hardly compress, which keeps a
// capsule long enough to be cut into pieces.
std::string Pattern(size_t size, uint32_t seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of such a sequence repeat after very short
        // periods.
        s[i] = char(seed >> 16);
    }
    return s;
}

// The caller owns the string and gives it back with QKValueRelease.
QKStringRef NativeString(const std::string &text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), s));
    return s;
}

// Binary mode keeps newline bytes as they are on Windows. The stream closes on return, so the file
// is complete before a reader opens it.
void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// ---------------------------------------------------------------------------------------
// Framing and the digest.

TEST(Capsule, ExtendedHeaderAddsToTypeAndLength) {
    Builder b;
    // 0x00000201: ((0x201 >> 8) << 7) = 0x100 on the type, 0x01 << 24 on the length.
    b.extended(5, 3, 0x00000201, std::string(0x01000003, 'x')).section(7, "after");
    Recorder r;
    // Sixteen bytes are enough to see the section begin. The reader must skip the other 16 million
    // by the extended length, and a wrong sum would put it off the header of section 7.
    r.limit = 16;
    ASSERT_TRUE(RunComplete(b.capsule(), r));
    ASSERT_EQ(r.sections.size(), 2u);
    EXPECT_EQ(r.sections[0].type, 0x105u);
    EXPECT_EQ(r.sections[0].length, 0x01000003u);
    EXPECT_EQ(r.sections[1].type, 7u);
    EXPECT_EQ(r.sections[1].data, "after");
}

TEST(Capsule, PaddingOfAFiveByteSectionTakesPartInTheDigest) {
    Builder b;
    b.section(9, "abcde");
    // Header 4, data 5, padding 3.
    ASSERT_EQ(b.inflated().size(), 12u);
    b.digest().section(0, "");
    Recorder r;
    ASSERT_TRUE(RunComplete(b.capsule(), r));
    ASSERT_EQ(r.sections.size(), 3u);
    EXPECT_EQ(r.sections[0].data, "abcde");
    // Nine bytes would be header and data without padding; the snapshot has to match all twelve.
    EXPECT_EQ(r.sections[1].digest, Builder::md5(b.inflated().substr(0, 12)));
    EXPECT_NE(r.sections[1].digest, Builder::md5(b.inflated().substr(0, 9)));
    // The digest section stores the MD5 of what precedes it, the same bytes its own snapshot
    // covers, so the two are equal in an undamaged capsule.
    EXPECT_EQ(r.sections[1].data, r.sections[1].digest);
    // The end section's snapshot covers the digest section as well.
    EXPECT_EQ(r.sections[2].digest, Builder::md5(b.inflated().substr(0, 32)));
}

// Before any section is read the snapshot is zeros, not the MD5 of empty input. A digest section
// in first place therefore cannot match its snapshot, and the project handler reports a mismatch
// for it.
TEST(Capsule, FirstSnapshotIsSixteenZeroBytes) {
    Builder b;
    b.digest();
    EXPECT_NE(b.inflated().substr(4), std::string(16, '\0'));  // MD5 of nothing is not zero
    Recorder r;
    ASSERT_TRUE(RunComplete(b.capsule(), r));
    ASSERT_EQ(r.sections.size(), 1u);
    EXPECT_EQ(r.sections[0].digest, std::string(16, '\0'));
}

// The limits read nothing, one byte, a few bytes, one byte less than the recorder's buffer, and
// more than one buffer. The levels vary the deflate blocks beneath; level 0 stores the bytes
// uncompressed.
TEST(Capsule, PartlyReadSectionStillLeavesTheReaderAtTheNext) {
    struct Case {
        uint32_t limit;
        int level;
    } cases[] = {{0, 6}, {1, 6}, {7, 0}, {4095, 9}, {5000, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        Builder b;
        b.section(10, Pattern(9001, 1)).section(11, "second").section(12, Pattern(3, 2));
        Recorder r;
        r.limit = c.limit;
        ASSERT_TRUE(RunComplete(b.capsule(c.level), r));
        ASSERT_EQ(r.sections.size(), 3u);
        EXPECT_EQ(r.sections[0].data, Pattern(9001, 1).substr(0, c.limit));
        EXPECT_EQ(r.sections[1].type, 11u);
        // Limits 0 and 1 cut this section as well, so the expected text is cut in the same way.
        EXPECT_EQ(r.sections[1].data.substr(0, c.limit), std::string("second").substr(0, c.limit));
        // 9008 is 4 + 9001 + 3 and 12 is 4 + 6 + 2. The match shows that bytes the handler left
        // unread still enter the digest.
        EXPECT_EQ(r.sections[2].digest, Builder::md5(b.inflated().substr(0, 9008 + 12)));
    }
}

// A handler that refuses stops the capsule.
TEST(Capsule, HandlerRefusalFails) {
    Builder b;
    b.section(1, "p").section(4, "x").section(1, "p");
    Recorder r;
    r.refuse_type = 4;
    EXPECT_FALSE(RunComplete(b.capsule(), r));
    // The refused section was recorded before the refusal; the third never reached the handler.
    EXPECT_EQ(r.sections.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// The section stream.

struct StreamScript {
    // One entry a call. A read logs "r:" on success or "R:" on failure with the bytes it got; a
    // seek logs "ok" or "no" with the position afterwards.
    std::vector<std::string> log;
    bool first = true;

    // The first section runs the whole script. A later section only reads, to show that the stream
    // begins at that section's own data whatever was done to the one before.
    static bool Handle(void *context, const uint8_t *, uint32_t, uint32_t, QKFileHandle *s) {
        StreamScript &t = *static_cast<StreamScript *>(context);
        auto read = [&](uint32_t n) {
            char buffer[16] = {};
            uint32_t got = 99;
            bool ok = s->read(buffer, n, got);
            t.log.push_back((ok ? "r:" : "R:") + std::string(buffer, got));
        };
        auto seek = [&](int64_t to, int whence) {
            bool ok = s->seek(to, whence);
            // The position is logged after a refused seek too, so the log also proves that a
            // refusal does not move the stream.
            t.log.push_back(std::string(ok ? "ok" : "no") + "@" + std::to_string(s->tell()));
        };
        if (!t.first) {
            // Asks for ten bytes of a section that has four: the short read succeeds and gives
            // "next".
            read(10);
            return true;
        }
        t.first = false;
        seek(0, kQKFileSeekSet);      // ok@0
        seek(-1, kQKFileSeekCurrent); // no@0: nothing read yet
        read(3);                      // 012
        seek(-1, kQKFileSeekCurrent); // ok@2
        seek(-1, kQKFileSeekCurrent); // no@2: a second step back
        read(2);                      // 23
        seek(-2, kQKFileSeekCurrent); // no@4
        // A relative move by zero is refused here, while the absolute seek to the same offset 4
        // further down is accepted.
        seek(0, kQKFileSeekCurrent);  // no@4
        seek(2, kQKFileSeekSet);      // no@4: backwards
        seek(4, kQKFileSeekSet);      // ok@4
        seek(7, kQKFileSeekSet);      // ok@7
        seek(-1, kQKFileSeekCurrent); // ok@6: the last byte skipped comes again
        read(1);                      // 6
        seek(-1, kQKFileSeekCurrent); // ok@6
        seek(8, kQKFileSeekSet);      // ok@8: the stepped-back byte is dropped
        seek(11, kQKFileSeekSet);     // no@8: past the section
        read(5);                      // 89: a short read, nothing of the padding or the next section
        read(1);                      // (nothing)
        // The end of the section is a valid target, and offset 10 is where the stream already
        // stands.
        seek(10, kQKFileSeekSet);     // ok@10
        return true;
    }
};

TEST(Capsule, SectionStreamReadsTellsSeeksForwardAndStepsBackOnce) {
    Builder b;
    b.section(20, "0123456789").section(21, "next");
    StreamScript t;
    QKCapsule *reader = nullptr;
    ASSERT_TRUE(QKCapsuleCreate(StreamScript::Handle, &t, reader));
    std::string capsule = b.capsule();
    ASSERT_TRUE(QKCapsuleFillFromMemory(reader, capsule.data(), uint32_t(capsule.size()), true));
    EXPECT_TRUE(QKCapsuleProcess(reader));
    QKCapsuleDestroy(reader);
    std::vector<std::string> expected = {
        "ok@0", "no@0", "r:012", "ok@2", "no@2", "r:23", "no@4", "no@4", "no@4", "ok@4", "ok@7",
        "ok@6", "r:6",  "ok@6", "ok@8", "no@8", "r:89", "r:",    "ok@10", "r:next"};
    EXPECT_EQ(t.log, expected);
}

// ---------------------------------------------------------------------------------------
// Input: chunks, files, damage.

TEST(Capsule, ChunksOfEveryKindGiveTheSameSections) {
    Builder b;
    // Pattern data of 20000 bytes at level 1 leaves a capsule far longer than 1003 bytes, so the
    // cuts at 5 and 1003 fall inside the deflate data.
    b.section(1, kPrologue).section(30, Pattern(20000, 3)).digest().section(31, "tail").section(0, "");
    std::string capsule = b.capsule(1);
    Recorder whole;
    ASSERT_TRUE(RunComplete(capsule, whole));

    // The file fill goes through these services. They live on this stack frame, so they are unset
    // again before the test returns.
    QKTestFileServices services;
    QKSystemSetServices(&services);
    std::string path = QKTestTempDir() + "/capsule-chunks.bin";
    // The seven bytes of garbage must be skipped by the offset 7 given below; reading them would
    // break the deflate stream.
    WriteFile(path, "garbage" + capsule.substr(1003));
    QKStringRef native = NativeString(path);
    Recorder parts;
    QKCapsule *reader = nullptr;
    ASSERT_TRUE(QKCapsuleCreate(Recorder::Handle, &parts, reader));
    // 5 bytes: not a multiple of 4, so the reader must join chunks.
    EXPECT_TRUE(QKCapsuleFillFromMemory(reader, capsule.data(), 5, false));
    EXPECT_TRUE(QKCapsuleFillFromCopy(reader, capsule.data() + 5, 998, false));
    // The last of the three fills carries the end mark: 5 bytes from memory, 998 from a copy, the
    // rest from the file.
    EXPECT_TRUE(QKCapsuleFillFromFile(reader, native, 7, true));
    EXPECT_TRUE(QKCapsuleProcess(reader));
    QKCapsuleDestroy(reader);

    ASSERT_EQ(parts.sections.size(), whole.sections.size());
    for (size_t i = 0; i < whole.sections.size(); i++) {
        EXPECT_EQ(parts.sections[i].data, whole.sections[i].data);
        EXPECT_EQ(parts.sections[i].digest, whole.sections[i].digest);
    }
    // A file at its end queues nothing; a missing file does not open.
    ASSERT_TRUE(QKCapsuleCreate(Recorder::Handle, &parts, reader));
    // The file holds 7 + capsule.size() - 1003 bytes, so this offset is exactly its end. One byte
    // further, in the next line, is refused.
    EXPECT_TRUE(QKCapsuleFillFromFile(reader, native, uint32_t(capsule.size() - 1003 + 7), true));
    EXPECT_FALSE(QKCapsuleFillFromFile(reader, native, uint32_t(capsule.size() - 1003 + 8), true));
    QKValueRelease(native);
    native = NativeString(path + ".missing");
    EXPECT_FALSE(QKCapsuleFillFromFile(reader, native, 0, true));
    QKCapsuleDestroy(reader);
    QKValueRelease(native);
    QKSystemSetServices(nullptr);
    std::remove(path.c_str());
}

// The first cases damage the deflate stream or the trailing bytes, which must be exactly four. The
// others deflate cleanly but break the framing: missing padding fails even when every data byte is
// there, as 5 data bytes need 3 more.
TEST(Capsule, DamagedInputFails) {
    Builder good;
    good.section(1, kPrologue).section(40, "data").digest().section(0, "");
    std::string capsule = good.capsule();
    // The good capsule without its trailing bytes, so that each case can add a wrong number of
    // them.
    std::string padded = Builder::Padded(Builder::Deflate(good.inflated()));
    std::string corrupt = capsule;
    corrupt[0] = 0x07;  // a final block of the reserved type
    struct Case {
        const char *name;
        std::string input;
    } cases[] = {
        {"no trailer", padded},
        {"trailer of 3", padded + std::string(3, '\0')},
        {"trailer of 5", padded + std::string(5, '\0')},
        {"trailer of 8", padded + std::string(8, '\0')},
        {"a second stream", capsule + capsule},
        {"reserved block type", corrupt},
        {"not deflate", std::string(64, '\xff')},
        {"empty", ""},
        {"header cut", Builder().raw("\x01\x00").capsule()},
        {"extended header cut", Builder().raw("\x81\x00\x00\x01\x00\x00").capsule()},
        {"length not met", Builder().promise(40, 100, "short").capsule()},
        {"extended length not met", Builder().extended(40, 0, 0x000000ff, "x").capsule()},
        {"padding missing", Builder().promise(40, 5, "abcde").capsule()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        EXPECT_FALSE(RunComplete(c.input, r));
    }
    // The undamaged capsule passes, so the failures above come from the damage and not from the
    // sections themselves.
    Recorder r;
    EXPECT_TRUE(RunComplete(capsule, r));
}

// A failure is final.
TEST(Capsule, ProcessAfterFailureFails) {
    Builder b;
    b.section(1, "p").section(4, "x").section(5, "y");
    std::string capsule = b.capsule();
    Recorder r;
    r.refuse_type = 4;
    QKCapsule *reader = nullptr;
    ASSERT_TRUE(QKCapsuleCreate(Recorder::Handle, &r, reader));
    ASSERT_TRUE(QKCapsuleFillFromMemory(reader, capsule.data(), uint32_t(capsule.size()), true));
    EXPECT_FALSE(QKCapsuleProcess(reader));
    // The second call must not resume after the refused section: "y" stays unhandled and the count
    // below remains 2.
    EXPECT_FALSE(QKCapsuleProcess(reader));
    QKCapsuleDestroy(reader);
    EXPECT_EQ(r.sections.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Incremental mode.

// Feeds the capsule in pieces, processing after each; answers how many sections had been
// handled before the input was complete.
size_t FeedInPieces(const std::string &capsule, size_t piece, Recorder &r, bool &r_deferred_seen) {
    // Every call to process has to succeed although the input is still partial: running out of
    // bytes before the last fill means waiting, not failure.
    QKCapsule *reader = nullptr;
    EXPECT_TRUE(QKCapsuleCreate(Recorder::Handle, &r, reader));
    r_deferred_seen = false;
    for (size_t at = 0; at < capsule.size(); at += piece) {
        size_t n = std::min(piece, capsule.size() - at);
        EXPECT_TRUE(QKCapsuleFillFromCopy(reader, capsule.data() + at, uint32_t(n), false));
        EXPECT_TRUE(QKCapsuleProcess(reader));
        // Collected over all rounds, since a section deferred in one round is no longer reported
        // once it has been handled.
        r_deferred_seen = r_deferred_seen || QKCapsuleHasDeferredSection(reader);
    }
    // Taken before the end mark, so sections handled only after it are the difference between this
    // and the final count.
    size_t before = r.sections.size();
    // An empty fill is allowed and adds only the end mark. Whatever was deferred is handled by the
    // process call that follows.
    EXPECT_TRUE(QKCapsuleFillFromMemory(reader, nullptr, 0, true));
    EXPECT_TRUE(QKCapsuleProcess(reader));
    EXPECT_FALSE(QKCapsuleHasDeferredSection(reader));
    QKCapsuleDestroy(reader);
    return before;
}

// A section of exactly the limit is still buffered; one byte more is deferred. Sections keep their
// order, so "later", the digest and the end section wait behind a deferred one, and only the first
// two are handled before the input is complete.
TEST(Capsule, IncrementalModeDefersASectionOverOneMebibyte) {
    struct Case {
        uint32_t big;
        bool deferred;
    } cases[] = {{kQKCapsuleIncrementalLimit, false}, {kQKCapsuleIncrementalLimit + 1, true}, {1536 * 1024, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.big);
        std::string big = Pattern(c.big, 9);
        Builder b;
        b.section(1, kPrologue).section(50, "small").section(51, big).section(52, "later").digest().section(0, "");
        Recorder r;
        bool deferred_seen;
        size_t before = FeedInPieces(b.capsule(), 65536, r, deferred_seen);
        EXPECT_EQ(deferred_seen, c.deferred);
        ASSERT_EQ(r.sections.size(), 6u);
        EXPECT_EQ(before, c.deferred ? 2u : 6u);
        EXPECT_TRUE(r.sections[1].in_memory);
        EXPECT_EQ(r.sections[1].data, "small");
        // Once the input is complete the deferred section is read straight from the inflater, so
        // it does not arrive as a memory stream.
        EXPECT_EQ(r.sections[2].in_memory, !c.deferred);
        // Compared as a plain truth value so that a mismatch does not print the whole section.
        EXPECT_TRUE(r.sections[2].data == big);
        EXPECT_EQ(r.sections[3].data, "later");
        // The last 24 bytes are the digest section, 4 + 16, and the bare header of the end
        // section, 4. The digest covers what lies before them.
        EXPECT_EQ(r.sections[4].data, Builder::md5(b.inflated().substr(0, b.inflated().size() - 24)));
        EXPECT_EQ(r.sections[4].data, r.sections[4].digest);
    }
}

// With pieces of 3 bytes even a single header word arrives in parts, so the reader has to keep
// half-read state between calls.
TEST(Capsule, IncrementalModeInTinyPiecesMatchesCompleteMode) {
    Builder b;
    b.section(1, kPrologue).section(60, Pattern(5000, 4)).extended(61, 2, 0x00000100, "ab").digest();
    std::string capsule = b.capsule();
    Recorder whole, parts;
    ASSERT_TRUE(RunComplete(capsule, whole));
    bool deferred_seen;
    // All four sections are handled before the end mark. None of them is of type 0: the reader by
    // itself does not ask for an end section.
    EXPECT_EQ(FeedInPieces(capsule, 3, parts, deferred_seen), 4u);
    EXPECT_FALSE(deferred_seen);
    ASSERT_EQ(parts.sections.size(), whole.sections.size());
    for (size_t i = 0; i < whole.sections.size(); i++) {
        EXPECT_EQ(parts.sections[i].type, whole.sections[i].type);
        EXPECT_EQ(parts.sections[i].data, whole.sections[i].data);
        EXPECT_EQ(parts.sections[i].digest, whole.sections[i].digest);
    }
    // The second header word 0x100 adds (0x100 >> 8) << 7 = 0x80 to the type and nothing to the
    // length.
    EXPECT_EQ(whole.sections[2].type, 61u + 0x80u);
}

// ---------------------------------------------------------------------------------------
// The project's handler.

std::vector<QKStack *> s_read_stacks;
// Global because the callbacks are plain functions without a context argument. TearDown empties
// this list and the list of stacks, so counts start at zero in each project test.
std::vector<std::string> s_compiled;

// Stands in for the stack-file reader: "SFLN" and the rest of the section; it peeks at one
// byte by stepping back, as a stream reader does.
uint32_t ReadStackDouble(QKFileHandle *stream, QKStack *&r_stack) {
    char head[5] = {};
    // Reads "SFLN7", steps back over the 7 and reads it again into head[0]. Thus "SFLN6" fails on
    // the last comparison and "SF" on the first read. What follows the five bytes is left unread.
    if (QKSystemReadExactly(head, 5, stream) != kQKSystemStreamOk || memcmp(head, "SFLN", 4) != 0 ||
        QKSystemSeekCurrent(stream, -1) != kQKSystemStreamOk ||
        QKSystemReadExactly(head, 1, stream) != kQKSystemStreamOk || head[0] != '7')
        return kQKSystemStreamError;
    r_stack = new QKStack;
    // The list owns the stack and TearDown deletes it; a test that receives the pointer must not.
    s_read_stacks.push_back(r_stack);
    return kQKSystemStreamOk;
}

// The stack is not handed back, but it is already in the list, so it is counted and deleted like
// the others.
uint32_t LoadFileDouble(QKFileHandle *stream) {
    QKStack *stack = nullptr;
    return ReadStackDouble(stream, stack);
}

const QKProjectStackReader kStackDouble = {.read_stack = ReadStackDouble, .load_file = LoadFileDouble};

// Keeps the script text for comparison and reports false. The project still reads successfully, so
// its result does not depend on the compiler's answer.
bool CompileDouble(QKHandlerList &, QKObject *, QKStringRef script) {
    std::string text(QKStringGetLength(script), '\0');
    QKStringGetNativeChars(script, 0, uint32_t(text.size()), &text[0]);
    s_compiled.push_back(text);
    return false;
}

// Swaps the stack reader and the compiler for the doubles around each test and starts with an
// empty result, since the tests check both failure texts and their absence.
class ProjectCapsule : public testing::Test {
protected:
    void SetUp() override {
        QKModeSetProjectStackReader(&kStackDouble);
        QKHandlerListSetCompiler(CompileDouble);
        QKPlatformResultClear();
    }
    void TearDown() override {
        QKModeSetProjectStackReader(nullptr);
        QKHandlerListSetCompiler(nullptr);
        for (QKStack *stack : s_read_stacks)
            delete stack;
        s_read_stacks.clear();
        s_compiled.clear();
        QKPlatformResultClear();
        // A successful read leaves this pointing at the main stack, which was deleted above.
        QKhomestack = nullptr;
    }

    // A complete good project: prologue, main stack, auxiliary stack, startup script, digest, end
    // section. The script's NUL is added as a character because a literal would lose it.
    static Builder Project() {
        Builder b;
        b.section(1, kPrologue).section(3, "SFLN7000 main").section(6, "SFLN7000 aux");
        b.section(8, std::string("put 1 into x") + '\0').digest().section(0, "");
        return b;
    }

    bool read(const std::string &capsule, QKStack *&r_stack) {
        return QKModeReadProjectCapsule(capsule.data(), uint32_t(capsule.size()), r_stack);
    }
};

TEST_F(ProjectCapsule, ReadsStacksAndRunsTheStartupScriptOnTheMainStack) {
    Builder b = Project();
    // 12 characters and the NUL: 13 bytes, 20 inflated bytes with header and padding.
    EXPECT_EQ(b.inflated().size(), 8u + 20u + 16u + 20u + 20u + 4u);
    QKStack *stack = nullptr;
    ASSERT_TRUE(read(b.capsule(), stack));
    ASSERT_EQ(s_read_stacks.size(), 2u);
    // The first stack read is the main one and becomes both the default and the home stack; the
    // auxiliary stack does not replace it.
    EXPECT_EQ(stack, s_read_stacks[0]);
    EXPECT_EQ(QKdefaultstack, stack);
    EXPECT_EQ(QKhomestack, stack);
    ASSERT_EQ(s_compiled.size(), 1u);
    EXPECT_NE(s_compiled[0].find("put 1 into x\n"), std::string::npos);
    EXPECT_TRUE(QKPlatformResultHoldsNoValue());
}

// The stack-file reader seeks as it does over a file: a field's paragraph attributes skip
// forward to their record's end, a peeked tag is stepped back over twice in a row. Both
// stack sections give it a stream that allows that, and end where the section ends.
uint32_t ReadStackSeeking(QKFileHandle *stream, QKStack *&r_stack) {
    // With "SFLN07ab": after the tag the position is 4, then 7, 6, 5 and still 5, where the 7
    // stands. Going back to 0 and reading the tag again leaves 8 - 4 = 4 bytes, so the count ends
    // at the section and leaves out what follows.
    char head[4] = {};
    char tail = 0;
    if (QKSystemReadExactly(head, 4, stream) != kQKSystemStreamOk || memcmp(head, "SFLN", 4) != 0 ||
        QKSystemSeekCurrent(stream, 3) != kQKSystemStreamOk || QKSystemSeekCurrent(stream, -1) != kQKSystemStreamOk ||
        QKSystemSeekCurrent(stream, -1) != kQKSystemStreamOk || QKSystemSeekCurrent(stream, 0) != kQKSystemStreamOk ||
        QKSystemReadExactly(&tail, 1, stream) != kQKSystemStreamOk || tail != '7' ||
        QKSystemSeekSet(stream, 0) != kQKSystemStreamOk || QKSystemReadExactly(head, 4, stream) != kQKSystemStreamOk ||
        QKStreamGetBytesLeft(stream) != 4)
        return kQKSystemStreamError;
    r_stack = new QKStack;
    s_read_stacks.push_back(r_stack);
    return kQKSystemStreamOk;
}

uint32_t LoadFileSeeking(QKFileHandle *stream) {
    QKStack *stack = nullptr;
    return ReadStackSeeking(stream, stack);
}

TEST_F(ProjectCapsule, StackSectionsAllowTheSeeksOfAStackFile) {
    const QKProjectStackReader seeking = {.read_stack = ReadStackSeeking, .load_file = LoadFileSeeking};
    // Replaces the double that SetUp installed.
    QKModeSetProjectStackReader(&seeking);
    Builder b;
    b.section(1, kPrologue).section(3, "SFLN07ab").section(6, "SFLNx7yz").digest().section(0, "");
    QKStack *stack = nullptr;
    EXPECT_TRUE(read(b.capsule(), stack));
    EXPECT_EQ(s_read_stacks.size(), 2u);
    // A section shorter than its header says is still refused.
    QKPlatformResultClear();
    EXPECT_FALSE(read(Builder().promise(3, 100, "SFLN0070").capsule(), stack));
    EXPECT_TRUE(QKPlatformResultIsCString("failed to read project stack"));
}

TEST_F(ProjectCapsule, StartupScriptStopsAtItsFirstNul) {
    Builder b;
    // Prologue, digest and end section are all absent and the project still reads. The explicit
    // length 10 keeps the NUL and the text after it in the data.
    b.section(3, "SFLN7").section(8, std::string("go\0ignored", 10)).section(8, "no nul");
    QKStack *stack = nullptr;
    ASSERT_TRUE(read(b.capsule(), stack));
    ASSERT_EQ(s_compiled.size(), 2u);
    EXPECT_EQ(s_compiled[0], "on message\ngo\nend message\n");
    // A script without a NUL is taken whole. Both are wrapped in a message handler before they are
    // compiled, and each script section is compiled separately.
    EXPECT_EQ(s_compiled[1], "on message\nno nul\nend message\n");
}

// Each capsule is sound up to the one section that fails, so the text names that step. The
// extended header makes type 3 + 0x80 = 131, which must not pass for a main stack, and a missing
// stack is noticed at the end section.
TEST_F(ProjectCapsule, EveryFailureHasItsText) {
    // Sixteen bytes, so that the length is right and the comparison itself is what fails.
    std::string wrong_digest(16, '\x01');
    struct Case {
        const char *text;
        Builder capsule;
    } cases[] = {
        {"unexpected data encountered", Builder().section(3, "SFLN7").section(0, "").section(0, "")},
        {"failed to read project prologue", Builder().section(1, "")},
        {"failed to read project checksum", Builder().section(1, kPrologue).section(2, std::string(15, '\0'))},
        {"project checksum mismatch", Builder().section(1, kPrologue).section(2, wrong_digest)},
        {"project checksum mismatch", Builder().section(2, Builder::md5(""))},
        {"failed to read project stack", Builder().section(3, "SFLN6")},
        {"failed to read project stack", Builder().section(3, "SF")},
        {"failed to read auxillary stack", Builder().section(3, "SFLN7").section(6, "XXXX7")},
        {"failed to read startup script", Builder().section(3, "SFLN7").promise(8, 100, "short")},
        {"unrecognized section encountered", Builder().section(3, "SFLN7").section(5, "")},
        {"unrecognized section encountered", Builder().extended(3, 5, 0x00000100, "SFLN7")},
        {"startup script before project stack", Builder().section(8, std::string("go") + '\0')},
        {"project stack missing", Builder().section(1, kPrologue).digest().section(0, "")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, or the text of the case before could satisfy the check.
        QKPlatformResultClear();
        QKStack *stack = nullptr;
        EXPECT_FALSE(read(c.capsule.capsule(), stack));
        EXPECT_TRUE(QKPlatformResultIsCString(c.text));
    }
    // Includes the case of a script cut short after a good stack: nothing is compiled from a
    // partial script.
    EXPECT_TRUE(s_compiled.empty());
}

TEST_F(ProjectCapsule, WithoutADispatcherStacksFailToRead) {
    QKModeSetProjectStackReader(nullptr);
    QKStack *stack = nullptr;
    EXPECT_FALSE(read(Project().capsule(), stack));
    EXPECT_TRUE(QKPlatformResultIsCString("failed to read project stack"));
}

TEST_F(ProjectCapsule, TwoDigestsEachCheckTheirOwnPrefix) {
    Builder b;
    // The first digest covers the 8 bytes of the prologue section. The second covers 8 + 20 + 12 =
    // 40 bytes, the first digest section among them.
    b.section(1, kPrologue).digest().section(3, "SFLN7").digest().section(0, "");
    QKStack *stack = nullptr;
    EXPECT_TRUE(read(b.capsule(), stack));
    // The end section after the last digest is not covered by it.
    Builder c;
    c.section(1, kPrologue).section(3, "SFLN7").digest().section(0, "").section(0, "");
    EXPECT_FALSE(read(c.capsule(), stack));
    EXPECT_TRUE(QKPlatformResultIsCString("unexpected data encountered"));
}

// Every cut of a good capsule fails, including those that end between whole sections.
TEST_F(ProjectCapsule, TruncatedAtEveryByteFails) {
    std::string capsule = Project().capsule();
    QKStack *stack = nullptr;
    ASSERT_TRUE(read(capsule, stack));
    // Starts with empty input and ends one byte short of the whole, where all sections are there
    // and only the last trailing byte is absent.
    for (size_t cut = 0; cut < capsule.size(); cut++) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(QKModeReadProjectCapsule(capsule.data(), uint32_t(cut), stack));
    }
}

TEST_F(ProjectCapsule, SideFileReadsLikeTheSection) {
    QKTestFileServices services;
    QKSystemSetServices(&services);
    std::string path = QKTestTempDir() + "/capsule-side.dat";
    WriteFile(path, Project().capsule());
    QKStringRef native = NativeString(path);
    QKStack *stack = nullptr;
    EXPECT_TRUE(QKModeReadProjectCapsuleFile(native, stack));
    // The side file sets the default stack just as a capsule in memory does.
    EXPECT_EQ(stack, QKdefaultstack);
    QKValueRelease(native);
    // A missing side file fails without a text of its own.
    native = NativeString(path + ".missing");
    QKPlatformResultClear();
    EXPECT_FALSE(QKModeReadProjectCapsuleFile(native, stack));
    EXPECT_TRUE(QKPlatformResultHoldsNoValue());
    QKValueRelease(native);
    QKSystemSetServices(nullptr);
    std::remove(path.c_str());
}

#ifndef _WIN32
// Python's zlib and hashlib make a capsule of their own; the reader takes it and agrees
// with the builder on every inflated byte.
TEST_F(ProjectCapsule, CapsuleMadeByPythonReads) {
    // The script frames the sections independently of the builder, so an error shared by builder
    // and reader would show up here. It prints hex, which passes through a text pipe unchanged.
    const std::string path = QKTestTempDir() + "/capsule-peer.py";
    WriteFile(path,
              "import hashlib, struct, sys, zlib\n"
              "def section(t, d):\n"
              "    return struct.pack('>I', (t << 24) | len(d)) + d + b'\\0' * (-len(d) % 4)\n"
              "body = section(1, b'\\0') + section(3, b'SFLN7000 py') + section(8, b'answer 42\\0')\n"
              "body += section(2, hashlib.md5(body).digest()) + section(0, b'')\n"
              "z = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
              "out = z.compress(body) + z.flush()\n"
              "out += b'\\0' * (-len(out) % 4) + b'\\0' * 4\n"
              "sys.stdout.write(out.hex())\n");
    FILE *pipe = popen(("python3 '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string hex;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        hex.append(buffer, n);
    // A failing script or an absent interpreter gives a non-zero status and fails the test here,
    // before the output is decoded.
    ASSERT_EQ(pclose(pipe), 0);
    std::remove(path.c_str());
    std::string capsule;
    // Stops while a full pair is left, so a single trailing newline is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        capsule.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    QKStack *stack = nullptr;
    ASSERT_TRUE(read(capsule, stack));
    ASSERT_EQ(s_compiled.size(), 1u);
    EXPECT_EQ(s_compiled[0], "on message\nanswer 42\nend message\n");

    Builder b;
    b.section(1, kPrologue).section(3, "SFLN7000 py").section(8, std::string("answer 42") + '\0');
    b.digest().section(0, "");
    Recorder r;
    ASSERT_TRUE(RunComplete(capsule, r));
    ASSERT_EQ(r.sections.size(), 5u);
    // The last 20 bytes are the 16 digest bytes and the end header. Equal digests stand for equal
    // bytes in all the sections before.
    EXPECT_EQ(r.sections[3].data, b.inflated().substr(b.inflated().size() - 20, 16));
}
#endif

// ---------------------------------------------------------------------------------------
// Sections of the running image.

// A PE image by hand: the DOS header's pointer, the file header's counts, the table.
std::vector<uint8_t> HandMadeImage(const std::vector<std::pair<std::string, uint32_t>> &sections) {
    // Large enough for the highest section address used, 0x3800.
    std::vector<uint8_t> image(0x4000, 0);
    const uint32_t pe = 0x80, optional_size = 0xE0;
    // Offset 60 is where the DOS header points to the PE header. 0x80 fits in one byte, so the
    // other three stay zero, as do the upper bytes of the fields below.
    image[60] = uint8_t(pe);
    memcpy(&image[pe], "PE\0\0", 4);
    image[pe + 6] = uint8_t(sections.size());
    image[pe + 20] = uint8_t(optional_size);
    // The table follows the signature and file header, 24 bytes together, and the optional header:
    // 0x80 + 24 + 0xE0 = 0x178.
    uint32_t entry = pe + 24 + optional_size;
    for (const auto &s : sections) {
        // The name field is 8 bytes wide: ".project" fills it with no NUL, a shorter name is
        // padded by the zeros already there.
        memcpy(&image[entry], s.first.data(), std::min<size_t>(8, s.first.size()));
        for (int i = 0; i < 4; i++)
            image[entry + 12 + i] = uint8_t(s.second >> (8 * i));
        // Entries are 40 bytes each; the address written above lies 12 bytes into the entry,
        // little-endian.
        entry += 40;
    }
    return image;
}

// The asked name is a prefix and the first match in table order wins, so ".p" finds ".projec"
// before ".project". Only eight characters count, so ".projectX" finds ".project", while ".texts"
// meets the padding after ".text" and finds nothing.
TEST(ImageSection, FindsTheFirstSectionWhoseNameBeginsWithTheAskedEight) {
    std::vector<uint8_t> image = HandMadeImage(
        {{".text", 0x1000}, {".projec", 0x1800}, {".project", 0x2000}, {".payload", 0x3000}, {".payloa2", 0x3800}});
    struct Case {
        const char *name;
        int64_t address;  // -1: none
    } cases[] = {
        {".project", 0x2000}, {".projectX", 0x2000}, {".projec", 0x1800}, {".p", 0x1800},
        {".payload", 0x3000}, {".payloa2", 0x3800},  {".text", 0x1000},   {".data", -1},
        {".texts", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const void *found = QKImageFindSection(image.data(), c.name);
        if (c.address < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, image.data() + c.address);
    }
}

#ifdef _WIN32
// Against the SDK's own walk of the loaded image: each name finds the first entry of the
// table that begins with it.
TEST(ImageSection, RunningImageAgreesWithTheLoader) {
    HMODULE base = GetModuleHandleW(nullptr);
    const uint8_t *image = reinterpret_cast<const uint8_t *>(base);
    const IMAGE_NT_HEADERS *nt =
        reinterpret_cast<const IMAGE_NT_HEADERS *>(image + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const IMAGE_SECTION_HEADER *table = IMAGE_FIRST_SECTION(nt);
    int count = nt->FileHeader.NumberOfSections;
    ASSERT_GT(count, 1);
    QKModeSetImageBase(base);
    bool text_seen = false;
    for (int i = 0; i < count; i++) {
        // A name of eight characters has no NUL in the table, so the field is copied by length and
        // then cut at the first NUL, if there is one.
        std::string name(reinterpret_cast<const char *>(table[i].Name), 8);
        name = name.substr(0, name.find('\0'));
        SCOPED_TRACE(name);
        int first = 0;
        // Needs no bound: entry i matches its own name, so the search stops there at the latest.
        // An earlier entry may begin with the same characters, and then that one is expected.
        while (memcmp(table[first].Name, name.data(), name.size()) != 0)
            first++;
        EXPECT_EQ(QKModeFindSection(name.c_str()), image + table[first].VirtualAddress);
        text_seen = text_seen || name == ".text";
    }
    EXPECT_TRUE(text_seen);
    EXPECT_EQ(QKModeFindSection(".project"), nullptr);
    // Takes the image base away again so that no later test finds sections through it.
    QKModeSetImageBase(nullptr);
}
#else
// Outside Windows the lookup answers null even for a name as common as ".text".
TEST(ImageSection, HostHasNoImage) {
    EXPECT_EQ(QKModeFindSection(".text"), nullptr);
}
#endif

}  // namespace
