#include "formats/payload_file_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_services.h"
#include "formats/binary_patch.h"
#include "formats/payload_archive.h"
#include "test_support.h"
#include "zip_builder.h"

namespace fs = std::filesystem;

namespace {

// Records every write; fails the write of the given number (1-based) and every one after.
class RecordingSink : public QKPatchSink {
public:
    std::string written;
    std::vector<size_t> writes;
    int fail_from = 0;

    bool rewind() override { return false; }
    bool writeBytes(const void *bytes, size_t count) override {
        writes.push_back(count);
        if (fail_from != 0 && int(writes.size()) >= fail_from)
            return false;
        written.append(static_cast<const char *>(bytes), count);
        return true;
    }
    bool writeWord(uint32_t) override { return false; }
    bool commit() override { return false; }
};

// Deflates to many regions: lines of varying text, then a stretch of noise.
std::string Content(size_t size, uint32_t seed) {
    std::string out;
    for (uint32_t i = 0; out.size() < size / 2; i++)
        out += "line " + std::to_string((i + seed) * 2654435761u % 100000) + " of the entry\n";
    uint32_t x = seed | 1;
    while (out.size() < size) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        out += char(x);
    }
    out.resize(size);
    return out;
}

struct Piece {
    uint32_t count, offset, total;
};

// What the extraction's callback sees, and the writer it feeds, as the "payload extract"
// command wires them.
struct Extraction {
    QKPayloadFileWriter *writer;
    std::vector<Piece> pieces;
    uint32_t written_when_told = 0;
    bool thread_started = false;
};

uint8_t *Region(void *context, uint32_t &r_capacity) {
    return static_cast<Extraction *>(context)->writer->nextRegion(r_capacity);
}

bool Deliver(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t total) {
    Extraction *e = static_cast<Extraction *>(context);
    e->pieces.push_back({count, offset, total});
    return e->writer->write(bytes, count);
}

class Payload {
public:
    explicit Payload(const std::vector<QKTestZipEntry> &entries) {
        QKTestZip z;
        z.entries = entries;
        m_bytes = z.build();
        EXPECT_TRUE(QKPayloadArchiveOpen(m_bytes.data(), m_bytes.size(), m_archive)) << QKPayloadLastError();
    }
    ~Payload() { QKPayloadArchiveFree(m_archive); }
    // Extracts through a started writer; true when the extraction and the writing succeeded.
    bool extract(const std::string &name, QKPatchSink &sink, Extraction &r_extraction, bool threaded = true) {
        QKStringRef n = nullptr;
        EXPECT_TRUE(QKStringCreateWithNativeChars(name.data(), uint32_t(name.size()), n));
        QKPayloadFileWriter writer(sink);
        EXPECT_TRUE(writer.start(threaded));
        r_extraction.writer = &writer;
        QKPayloadOutput output = {Region, Deliver, &r_extraction};
        bool extracted = QKPayloadArchiveExtractTo(m_archive, n, output);
        r_extraction.thread_started = writer.threadStarted();
        bool written = writer.finish();
        QKValueRelease(n);
        r_extraction.writer = nullptr;
        return extracted && written;
    }

private:
    std::string m_bytes;
    QKPayloadArchive *m_archive = nullptr;
};

// Pieces in order, each at most the largest given, adding up to the entry.
void ExpectInOrder(const std::vector<Piece> &pieces, uint32_t size, uint32_t largest) {
    uint32_t next = 0;
    for (const Piece &p : pieces) {
        EXPECT_EQ(p.offset, next);
        EXPECT_LE(p.count, largest);
        EXPECT_EQ(p.total, size);
        next += p.count;
    }
    EXPECT_EQ(next, size);
}

struct EntryCase {
    const char *what;
    size_t size;
    uint16_t method;
};

const EntryCase kEntryCases[] = {
    {"deflated, more regions than the ring", (QKPayloadFileWriter::kRegionCount + 2) * QKPayloadFileWriter::kRegionSize + 12345, 8},
    {"deflated, exactly two regions", 2 * QKPayloadFileWriter::kRegionSize, 8},
    {"deflated, under one block", 1000, 8},
    {"stored, in place", 700000, 0},
};

TEST(PayloadFileWriter, WritesEveryEntryWholeInLargeWritesWithPiecesInOrder) {
    for (const EntryCase &c : kEntryCases) {
      for (bool threaded : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (threaded ? ", threaded" : ", in the caller's thread"));
        std::string content = Content(c.size, uint32_t(c.size));
        Payload payload({QKTestZipEntry("e", content, c.method)});
        RecordingSink sink;
        Extraction e{};
        ASSERT_TRUE(payload.extract("e", sink, e, threaded));
        EXPECT_TRUE(sink.written == content);
        // A stored entry arrives in one piece, in place; inflated ones in blocks.
        ExpectInOrder(e.pieces, uint32_t(c.size), c.method == 0 ? uint32_t(c.size) : kQKPayloadInflateBlockSize);
        // Only an entry inflated through more than one region has the thread write them.
        EXPECT_EQ(e.thread_started, threaded && c.method == 8 && c.size > QKPayloadFileWriter::kRegionSize);
        // Every write but the last is at least one block.
        for (size_t i = 0; i + 1 < sink.writes.size(); i++)
            EXPECT_GE(sink.writes[i], kQKPayloadInflateBlockSize) << i;
      }
    }
}

TEST(PayloadFileWriter, AFailedWriteStopsTheWritingAndTheExtraction) {
    // More regions than the ring holds: the thread makes at least two writes, however it
    // joins regions together.
    const size_t size = (QKPayloadFileWriter::kRegionCount + 3) * QKPayloadFileWriter::kRegionSize;
    std::string content = Content(size, 7);
    Payload payload({QKTestZipEntry("e", content)});
    for (int fail_from : {1, 2})
      for (bool threaded : {true, false}) {
        SCOPED_TRACE(std::to_string(fail_from) + (threaded ? ", threaded" : ""));
        RecordingSink sink;
        sink.fail_from = fail_from;
        Extraction e{};
        QKPayloadSetLastError(0);
        EXPECT_FALSE(payload.extract("e", sink, e, threaded));
        // Nothing is written after the failed write.
        EXPECT_EQ(sink.writes.size(), size_t(fail_from));
        if (fail_from != 1)
            continue;
        // A failed first write stops inflate once the ring is full: it never runs further
        // ahead of the disk than the ring.
        uint64_t delivered = 0;
        for (const Piece &p : e.pieces)
            delivered += p.count;
        EXPECT_LE(delivered, uint64_t(threaded ? QKPayloadFileWriter::kRegionCount : 1) * QKPayloadFileWriter::kRegionSize);
        EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorCallbackRefused);
      }
}

// After the first, each entry of a payload extracted in order was inflated ahead and is
// delivered in place: its pieces go out in one write; a failed write fails that entry alone.
TEST(PayloadFileWriter, EntriesInflatedAheadGoOutInOneWrite) {
    std::vector<QKTestZipEntry> entries;
    for (uint32_t i = 0; i < 4; i++)
        entries.push_back(QKTestZipEntry("e" + std::to_string(i), Content(i == 2 ? 3 * 1024 * 1024 : 300000 + i, i)));
    Payload payload(entries);
    for (bool threaded : {true, false}) {
        for (size_t i = 0; i < entries.size(); i++) {
            SCOPED_TRACE(std::to_string(i) + (threaded ? ", threaded" : ""));
            RecordingSink sink;
            sink.fail_from = i == 3 ? 1 : 0;
            Extraction e{};
            bool ok = payload.extract(entries[i].name, sink, e, threaded);
            ExpectInOrder(e.pieces, uint32_t(entries[i].data.size()), kQKPayloadInflateBlockSize);
            // Delivered in place, the 3 MiB entry too: no region is lent, no thread started.
            if (i > 0) {
                EXPECT_FALSE(e.thread_started);
            }
            if (i == 3) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(sink.writes.size(), 1u);
                continue;
            }
            ASSERT_TRUE(ok) << QKPayloadLastError();
            EXPECT_TRUE(sink.written == entries[i].data);
            EXPECT_EQ(sink.writes.size(), 1u);
        }
    }
}

// A "payloadProgress" handler may extract another entry, or close the payload, while an
// entry is being written: the outer writer's region stays its own and stays allocated.
TEST(PayloadFileWriter, AWriterStartedWhileAnotherWritesHasARingOfItsOwn) {
    RecordingSink outer_sink, inner_sink;
    QKPayloadFileWriter outer(outer_sink);
    ASSERT_TRUE(outer.start(false));
    uint32_t capacity = 0;
    uint8_t *outer_region = outer.nextRegion(capacity);
    ASSERT_NE(outer_region, nullptr);
    {
        QKPayloadFileWriter inner(inner_sink);
        ASSERT_TRUE(inner.start(true));
        uint8_t *inner_region = inner.nextRegion(capacity);
        ASSERT_NE(inner_region, nullptr);
        EXPECT_GE(inner_region >= outer_region ? inner_region - outer_region : outer_region - inner_region,
                  ptrdiff_t(QKPayloadFileWriter::kRegionSize) * QKPayloadFileWriter::kRegionCount);
        memset(inner_region, 'i', 3);
        EXPECT_TRUE(inner.write(inner_region, 3));
        EXPECT_TRUE(inner.finish());
    }
    QKPayloadFileWriter::ReleaseRing();
    memset(outer_region, 'o', 5);
    EXPECT_TRUE(outer.write(outer_region, 5));
    EXPECT_TRUE(outer.finish());
    EXPECT_EQ(inner_sink.written, "iii");
    EXPECT_EQ(outer_sink.written, "ooooo");
}

// Through the file sink over real files: a good entry takes the destination's place, a
// damaged one leaves nothing, not even the file beside the destination.
TEST(PayloadFileWriter, DamagedEntryLeavesNothingAtTheDestination) {
    const size_t size = 3 * QKPayloadFileWriter::kRegionSize;
    std::string content = Content(size, 11);
    std::string deflated = QKTestDeflateRaw(content);
    std::string damaged = deflated;
    damaged[damaged.size() * 3 / 4] ^= 0x55;
    Payload payload({QKTestZipEntry("good", content).withRaw(deflated),
                     QKTestZipEntry("bad", content).withRaw(damaged)});
    fs::path dir = fs::path(QKTestTempDir()) / "payload_file_writer";
    fs::remove_all(dir);
    fs::create_directories(dir);
    QKTestFileServices services;
    for (const char *name : {"good", "bad"}) {
        SCOPED_TRACE(name);
        std::string path = (dir / name).string();
        QKStringRef native = nullptr;
        ASSERT_TRUE(QKStringCreateWithNativeChars(path.data(), uint32_t(path.size()), native));
        QKPatchFileSink sink(services);
        ASSERT_TRUE(sink.open(native));
        ASSERT_TRUE(sink.presize(size));
        Extraction e{};
        bool ok = payload.extract(name, sink, e) && sink.commit();
        EXPECT_EQ(ok, std::string(name) == "good");
        if (!ok)
            sink.abandon();
        QKValueRelease(native);
    }
    std::vector<std::string> left;
    for (const fs::directory_entry &f : fs::directory_iterator(dir))
        left.push_back(f.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"good"});
    std::ifstream in(dir / "good", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_TRUE(s.str() == content);
}

}  // namespace

// The ring outlives each writer; the payload's close frees it.
struct RingRelease : ::testing::Environment {
    void TearDown() override { QKPayloadFileWriter::ReleaseRing(); }
};
const auto *const kRingRelease = ::testing::AddGlobalTestEnvironment(new RingRelease);
