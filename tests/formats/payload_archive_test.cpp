/*
 * Checks the ZIP reader on archives from real tools, on archives assembled by QKTestZip, and on
 * copies of those damaged at known offsets. A test usually puts the bytes in an Archive, which
 * opens them from memory and through a read callback and requires the same outcome, then extracts
 * entries into a Delivery that logs the pieces. Failures are told apart by QKPayloadLastError,
 * which a success leaves standing, so many tests reset it before the call they judge. RegionOutput
 * and NestingOutput exercise the second extraction route, which inflates into lent memory and
 * works ahead on a thread.
 */
#include "formats/payload_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "zip_builder.h"

namespace {

// A string value for the length of a test.
class Name {
public:
    // A failed creation is recorded but does not stop the test; m_string is then whatever the call
    // left there, null at the start.
    explicit Name(const std::string &text) {
        EXPECT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), m_string));
    }
    ~Name() { QKValueRelease(m_string); }
    // The destructor releases the one reference held here, so a copied Name would release the same
    // string twice.
    Name(const Name &) = delete;
    Name &operator=(const Name &) = delete;
    operator QKStringRef() const { return m_string; }

private:
    QKStringRef m_string = nullptr;
};

// A path that cannot be read records a failure, yet the function still returns, with an empty
// string, so the caller's own assertions run on.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The buffer gets one byte per character, which fits the single-byte native set; a character
// beyond that set cannot be compared this way.
std::string NativeText(QKStringRef s) {
    std::string out(QKStringGetLength(s), '\0');
    QKStringGetNativeChars(s, 0, uint32_t(out.size()), &out[0]);
    return out;
}

// Reads of a source over bytes in memory; reads reaching fail_at or beyond fail.
struct Reads {
    // Borrowed: the string must outlive every archive opened over this source, because the reads
    // go on during extraction.
    const std::string *bytes;
    // The default lets every read within the bytes succeed. A test may change it after the open,
    // as the archive keeps only a pointer to this struct.
    uint64_t fail_at = UINT64_MAX;
    int count = 0;
    static bool Read(void *context, uint64_t offset, void *buffer, uint32_t length) {
        Reads *r = static_cast<Reads *>(context);
        r->count++;
        // The end of the read decides, not its start. With fail_at 1000, 24 bytes at 976 end at
        // 1000 and are served, while the same read at 977 fails. The offset is 64 bits wide, so
        // the sum is not cut to 32.
        if (offset + length > r->bytes->size() || offset + length > r->fail_at)
            return false;
        memcpy(buffer, r->bytes->data() + offset, length);
        return true;
    }
};

// Opens an archive over bytes that the holder keeps alive, in memory (archive) and through a
// source reading them (sourced); both must open or fail alike.
struct Archive {
    std::string bytes;
    Reads reads;
    QKPayloadArchive *archive = nullptr;
    QKPayloadArchive *sourced = nullptr;
    // reads.bytes points at this object's own member, so an Archive has to stay where it was
    // constructed; a copy would still read the bytes of the one it came from.
    explicit Archive(std::string b) : bytes(std::move(b)) { reads.bytes = &bytes; }
    // A test that frees one of the two itself must set that member to null, or it is freed again
    // here.
    ~Archive() {
        QKPayloadArchiveFree(archive);
        QKPayloadArchiveFree(sourced);
    }
    bool open() {
        bool from_source = QKPayloadArchiveOpenSource({Reads::Read, &reads}, bytes.size(), sourced);
        // The source's code is saved and the error cleared before the second open. Without that, a
        // memory open that failed without setting a code would seem to agree with the source.
        // After open() the last error is therefore the memory open's.
        int32_t source_error = QKPayloadLastError();
        QKPayloadSetLastError(0);
        bool opened = QKPayloadArchiveOpen(bytes.data(), bytes.size(), archive);
        EXPECT_EQ(from_source, opened) << "the source and memory opens differ";
        // The codes are compared for failures only, since a successful open does not have to touch
        // the last error.
        if (!opened) {
            EXPECT_EQ(source_error, QKPayloadLastError()) << "the source and memory opens fail differently";
        }
        return opened;
    }
};

// What an extraction delivered.
struct Delivery {
    struct Call {
        uint32_t count, offset, total;
    };
    std::string bytes;
    std::vector<Call> calls;
    // With -1 no call is refused. With 1, call 0 is accepted and call 1 is refused.
    int refuse_after = -1;  // answer false on this call (0-based)
};

bool Collect(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t total) {
    Delivery *d = static_cast<Delivery *>(context);
    d->calls.push_back({count, offset, total});
    d->bytes.append(static_cast<const char *>(bytes), count);
    // The piece is logged before the answer is worked out, so a refused piece counts too. With
    // refuse_after 1, the first call gives 1 <= 1 and goes on, the second 2 <= 1 and stops,
    // leaving two calls logged.
    return d->refuse_after < 0 || int(d->calls.size()) <= d->refuse_after;
}

// Uses the plain callback route, which may hand over pieces before a later fault in the entry is
// found; QKPayloadArchiveExtractTo is the route that lends memory.
bool Extract(QKPayloadArchive *archive, const std::string &name, Delivery &d) {
    Name n(name);
    return QKPayloadArchiveExtract(archive, n, Collect, &d);
}

// The generator behind big.txt in infozip.zip (see tests/data/payload/make-fixtures.sh).
std::string BigText() {
    std::string out;
    char line[96];
    for (int i = 0; i < 4000; i++) {
        // A line is 55 characters plus the digits of the second number. Over 4000 lines i * 7 %
        // 1000 takes each value from 0 to 999 four times, which gives 11,560 digits, so the text
        // is 220,000 + 11,560 = 231,560 bytes. The block test relies on that size.
        snprintf(line, sizeof line, "line %06d: the quick brown fox jumps over %d lazy dogs\n", i,
                 i * 7 % 1000);
        out += line;
    }
    return out;
}

// Text that deflates to several 64 KiB output blocks.
std::string LongText(size_t size) {
    std::string out;
    for (unsigned i = 0; out.size() < size; i++)
        out += "entry text " + std::to_string(i * 2654435761u % 100000) + "\n";
    // The loop stops at or past the size, usually in the middle of a line's worth of text, so the
    // surplus is cut to give exactly the length asked for.
    out.resize(size);
    return out;
}

// Overwrites two bytes in place, low byte first as ZIP stores its numbers. The length of the
// archive does not change, so offsets noted by the builder stay valid; both bytes must lie inside
// the string.
void Poke16(std::string &s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

// The low half goes first, so 0x11223344 is written as 44 33 22 11.
void Poke32(std::string &s, size_t at, uint32_t v) {
    Poke16(s, at, uint16_t(v & 0xFFFF));
    Poke16(s, at + 2, uint16_t(v >> 16));
}

// Every piece follows the previous one, none is larger than the block, and the pieces add
// up to the entry.
void ExpectContiguous(const Delivery &d, uint32_t size) {
    // The end of the pieces seen so far. A gap, a repeat or a swapped pair makes the next offset
    // differ from it. For 100,000 bytes, pieces of 65,536 and 34,464 must come at offsets 0 and
    // 65,536.
    uint32_t next = 0;
    for (const Delivery::Call &c : d.calls) {
        EXPECT_EQ(c.offset, next);
        EXPECT_LE(c.count, kQKPayloadInflateBlockSize);
        EXPECT_EQ(c.total, size);
        next += c.count;
    }
    EXPECT_EQ(next, size);
}

// ---------------------------------------------------------------------------------------
// Archives made by the real tools.

struct FixtureCase {
    // One lookup in an archive from the test data, with the file that holds the bytes it must
    // give.
    const char *archive;
    const char *entry;     // looked up as given
    const char *expected;  // file under payload/expected, or null for BigText()
};

// Several names differ in case from the stored ones: infozip.zip lists data.bin, so DATA.BIN is
// found only by a caseless lookup. In pyzip.zip two spellings must both lead to the same, earlier
// entry.
const FixtureCase kFixtureCases[] = {
    {"infozip.zip", "readme.txt", "infozip-readme.txt"},
    {"infozip.zip", "DATA.BIN", "infozip-data.bin"},
    {"infozip.zip", "empty.txt", "infozip-empty.txt"},
    {"infozip.zip", "docs/note.txt", "infozip-docs_note.txt"},
    {"infozip.zip", "big.txt", nullptr},
    // Both names equal "readme.txt" caselessly: the first in directory order is found.
    {"pyzip.zip", "readme.txt", "pyzip-Readme.txt"},
    {"pyzip.zip", "README.TXT", "pyzip-Readme.txt"},
    {"pyzip.zip", "empty", "infozip-empty.txt"},
    {"onechar.zip", "a", "onechar-a"},
};

// Runs each lookup through the three ways to reach an entry, by pieces, by description and as one
// buffer, and holds all of them to the same expected bytes.
TEST(PayloadArchive, EntriesOfRealArchivesMatchUnzip) {
    for (const FixtureCase &c : kFixtureCases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.entry);
        Archive a(ReadFile(QKTestDataPath(std::string("payload/") + c.archive)));
        ASSERT_TRUE(a.open()) << QKPayloadLastError();
        std::string expected =
            c.expected ? ReadFile(QKTestDataPath(std::string("payload/expected/") + c.expected))
                       : BigText();

        Delivery d;
        ASSERT_TRUE(Extract(a.archive, c.entry, d)) << QKPayloadLastError();
        EXPECT_EQ(d.bytes, expected);
        ExpectContiguous(d, uint32_t(expected.size()));

        Name n(c.entry);
        QKPayloadEntryInfo info;
        ASSERT_TRUE(QKPayloadArchiveDescribe(a.archive, n, info));
        EXPECT_EQ(info.size, expected.size());
        // The CRC is computed from the expected text rather than from what was extracted, so a
        // wrong value in the description cannot hide behind wrong data.
        EXPECT_EQ(info.crc, QKTestCrc32(expected));

        // ReadEntry allocates the buffer and the caller owns it after a success; it is given back
        // with free().
        void *bytes = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(QKPayloadArchiveReadEntry(a.archive, n, bytes, size));
        EXPECT_EQ(std::string(static_cast<char *>(bytes), size), expected);
        free(bytes);
    }
}

// Three full pieces of 65,536 bytes make 196,608, short of the entry's size, which is why a fourth
// is the least that can do.
TEST(PayloadArchive, DeflatedEntryArrivesInBlocksOfAtMost64KiB) {
    Archive a(ReadFile(QKTestDataPath("payload/infozip.zip")));
    ASSERT_TRUE(a.open());
    Delivery d;
    ASSERT_TRUE(Extract(a.archive, "big.txt", d));
    // 231,560 bytes: at least four pieces, the last ending at the entry's size.
    ASSERT_GE(d.calls.size(), 4u);
    EXPECT_EQ(d.calls.back().offset + d.calls.back().count, 231560u);
}

// A receiver still hears of an empty entry, so it must accept a call with nothing in it and cannot
// take a count of zero as a failure.
TEST(PayloadArchive, EmptyStoredEntryGivesOneCallWithCountZero) {
    Archive a(ReadFile(QKTestDataPath("payload/infozip.zip")));
    ASSERT_TRUE(a.open());
    Delivery d;
    ASSERT_TRUE(Extract(a.archive, "empty.txt", d));
    // Stops the test unless there is exactly one call, because the lines below index into the
    // list.
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_EQ(d.calls[0].count, 0u);
    EXPECT_EQ(d.calls[0].offset, 0u);
    EXPECT_EQ(d.calls[0].total, 0u);
}

TEST(PayloadArchive, NamesAreUtf8WithTheFlagAndCodePage437Without) {
    // Python's zipfile sets the flag for a name beyond ASCII.
    Archive a(ReadFile(QKTestDataPath("payload/pyzip.zip")));
    ASSERT_TRUE(a.open());
    Delivery d;
    // Lookup names are in the native set, where e acute is the single byte 0xE9, although the
    // archive holds it as two UTF-8 bytes.
    EXPECT_TRUE(Extract(a.archive, "caf\xE9.txt", d));
    EXPECT_EQ(d.bytes, "utf-8 name\n");
    Delivery none;
    // In the native set these two bytes are two separate characters, so the raw UTF-8 spelling of
    // the name matches no entry.
    EXPECT_FALSE(Extract(a.archive, "caf\xC3\xA9.txt", none));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorNoSuchEntry);

    // name bytes, the flags, the name in the native set (Windows-1252)
    struct Case {
        const char *bytes;
        // 0x0800 is the ZIP flag bit that marks a name as UTF-8; with 0 the reader takes the bytes
        // as code page 437.
        uint16_t flags;
        const char *native;
    } cases[] = {
        {"caf\x82.txt", 0, "caf\xE9.txt"},                  // CP437 0x82 is e acute
        {"\x8E\x99\x9A/x", 0, "\xC4\xD6\xDC/x"},             // A, O, U with diaeresis
        {"caf\xC3\xA9.txt", 0x0800, "caf\xE9.txt"},
        {"\xC3\x84pfel/\xC3\x9F", 0x0800, "\xC4pfel/\xDF"},
        {"plain.txt", 0x0800, "plain.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        QKTestZip z;
        QKTestZipEntry entry(c.bytes, "named", 0);
        // Set by hand, because the same bytes mean different names with and without the flag; the
        // caf\xC3\xA9 row works only with it.
        entry.flags = c.flags;
        z.entries.push_back(entry);
        Archive b(z.build());
        ASSERT_TRUE(b.open()) << QKPayloadLastError();
        Delivery got;
        EXPECT_TRUE(Extract(b.archive, c.native, got));
        EXPECT_EQ(got.bytes, "named");
    }

    // A name beyond the native set keeps its characters: Greek and Hebrew in UTF-8, and
    // CP437's box drawing (0xB0 is U+2591).
    QKTestZip z;
    QKTestZipEntry greek("\xCE\xB1\xD7\xA9.txt", "greek", 0);
    greek.flags = 0x0800;
    z.entries.push_back(greek);
    z.entries.push_back(QKTestZipEntry("\xB0.txt", "shade", 0));
    Archive c(z.build());
    ASSERT_TRUE(c.open()) << QKPayloadLastError();
    const char16_t *expected[] = {u"\u03B1\u05E9.txt", u"\u2591.txt"};
    const char *bodies[] = {"greek", "shade"};
    for (int i = 0; i < 2; i++) {
        QKStringRef name = nullptr;
        // These names have no spelling in the native set, so the lookup string is made from UTF-16
        // and Extract, which takes native characters, cannot be used.
        ASSERT_TRUE(QKStringCreateWithWString(expected[i], name));
        Delivery got;
        EXPECT_TRUE(QKPayloadArchiveExtract(c.archive, name, Collect, &got)) << i;
        EXPECT_EQ(got.bytes, bodies[i]);
        QKValueRelease(name);
    }
}

TEST(PayloadArchive, OtherCompressionMethodFailsWithoutDelivering) {
    Archive a(ReadFile(QKTestDataPath("payload/pyzip.zip")));  // packed.bz2 is method 12
    ASSERT_TRUE(a.open());
    // Cleared first because an earlier code would otherwise survive and could pass for the one
    // expected here.
    QKPayloadSetLastError(0);
    Delivery d;
    // Opening succeeds all the same: an unsupported method spoils only its own entry, and only
    // when that entry is extracted.
    EXPECT_FALSE(Extract(a.archive, "packed.bz2", d));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorUnsupportedMethod);
    EXPECT_TRUE(d.calls.empty());
    void *bytes = nullptr;
    uint32_t size = 0;
    Name n("packed.bz2");
    EXPECT_FALSE(QKPayloadArchiveReadEntry(a.archive, n, bytes, size));
}

TEST(PayloadArchive, ListGivesDirectoryOrderAndStopsOnFalse) {
    Archive a(ReadFile(QKTestDataPath("payload/infozip.zip")));
    ASSERT_TRUE(a.open());
    struct Names {
        std::vector<std::string> seen;
        size_t stop_at;
    };
    auto cb = [](void *context, QKStringRef name) -> bool {
        Names *n = static_cast<Names *>(context);
        n->seen.push_back(NativeText(name));
        // Answers false on the name that brings the count to stop_at. The count is at least 1
        // here, so a stop_at of 0 never stops the list.
        return n->seen.size() != n->stop_at;
    };
    Names all{{}, 0};
    EXPECT_TRUE(QKPayloadArchiveList(a.archive, cb, &all));
    // The folder entry docs/ is listed like any other, so a caller that wants files only has to
    // tell them apart by the name.
    EXPECT_EQ(all.seen, (std::vector<std::string>{"readme.txt", "data.bin", "empty.txt", "docs/",
                                                   "docs/note.txt", "big.txt"}));
    Names two{{}, 2};
    // A list stopped by its callback reports false, and the name that stopped it has been seen:
    // two names, not one.
    EXPECT_FALSE(QKPayloadArchiveList(a.archive, cb, &two));
    EXPECT_EQ(two.seen.size(), 2u);
}

TEST(PayloadArchive, OpensWithBytesAfterTheEndRecord) {
    // The shipped payload carries 4 bytes after its end record.
    for (const char *file : {"infozip.zip", "pyzip.zip"}) {
        SCOPED_TRACE(file);
        // The explicit length 4 fixes how many bytes are appended, whatever their values. No
        // comment length accounts for them, so the scan has to find the end record away from the
        // very end.
        Archive a(ReadFile(QKTestDataPath(std::string("payload/") + file)) + std::string("\x01\x02\x03\x04", 4));
        ASSERT_TRUE(a.open()) << QKPayloadLastError();
        EXPECT_EQ(a.archive->entry_count, std::string(file) == "infozip.zip" ? 6u : 5u);
        Delivery d;
        EXPECT_TRUE(Extract(a.archive, "readme.txt", d));
    }
}

// ---------------------------------------------------------------------------------------
// Opening: the end-record scan and the directory walk.

std::string OneEntryArchive() {
    // One small stored entry, so its data and headers stand unpacked in the bytes and can be
    // damaged or cut at known places.
    QKTestZip z;
    z.entries.push_back(QKTestZipEntry("one.txt", "one entry\n", 0));
    return z.build();
}

TEST(PayloadArchive, EmptyAndShortInputsDoNotOpen) {
    QKPayloadArchive *archive = nullptr;
    // Zero length has an error code of its own, apart from the one for bytes that hold no end
    // record.
    EXPECT_FALSE(QKPayloadArchiveOpen("", 0, archive));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorEmpty);
    std::string end = OneEntryArchive();
    // An end record without a comment takes 22 bytes. The last 21 therefore lack the first byte of
    // its signature as well as being too short.
    std::string tail = end.substr(end.size() - 21);  // one byte short of an end record
    EXPECT_FALSE(QKPayloadArchiveOpen(tail.data(), tail.size(), archive));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorNoEndRecord);
    EXPECT_EQ(archive, nullptr);
}

TEST(PayloadArchive, RefusesArchivesOf4GiBOrMore) {
    // The size is refused before any byte is read, so a small buffer stands in.
    std::string bytes = OneEntryArchive();
    QKPayloadArchive *archive = nullptr;
    QKPayloadSetLastError(0);
    // 2^32 is the first size that does not fit in 32 bits; cut down to uint32_t it would become 0.
    EXPECT_FALSE(QKPayloadArchiveOpen(bytes.data(), uint64_t(1) << 32, archive));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorNoEndRecord);
    EXPECT_EQ(archive, nullptr);
}

TEST(PayloadArchive, EmptyArchiveOpensWithNoEntries) {
    // The directory must start before the end record, so an archive with no entries opens
    // only when its end record names an earlier directory offset.
    QKTestZip z;
    // The six bytes of the prefix put the end record at offset 6. The directory, being empty,
    // would start there too, and a directory offset of 6 would be refused; the 0 set below lies
    // before the record and passes.
    z.leading = "prefix";
    z.directory_offset = 0;
    z.comment = "nothing inside";
    Archive a(z.build());
    ASSERT_TRUE(a.open());
    EXPECT_EQ(a.archive->entry_count, 0u);
    Delivery d;
    EXPECT_FALSE(Extract(a.archive, "one.txt", d));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorNoSuchEntry);
}

// An end record that fails one acceptance rule: the scan must skip it and go on towards
// the front, where the real one is.
struct FakeEndCase {
    // Names the one rule that the row breaks, for the trace of a failure.
    const char *what;
    uint16_t disk_entries, total_entries, comment_length;
    uint32_t directory_size;
    uint32_t directory_offset;  // 0xFFFFFFFF: the fake's own offset (not before it)
};

// The other fields of a row are kept plausible, so that only the named rule can reject it. Two
// entries need 2 x 46 = 92 bytes and the first row offers 100; three need 138 and the second row
// offers 137, one too few.
const FakeEndCase kFakeEndCases[] = {
    {"more entries on this disk than in total", 2, 1, 0, 100, 0},
    {"directory too small for 46 bytes an entry", 3, 3, 0, 137, 0},
    {"comment past the end", 1, 1, 200, 100, 0},
    {"directory not before the record", 1, 1, 0, 100, 0xFFFFFFFF},
    {"directory as large as the archive", 1, 1, 0, 0xFFFF0000, 0},
};

TEST(PayloadArchive, ImplausibleEndRecordsAreSkipped) {
    for (const FakeEndCase &c : kFakeEndCases) {
        SCOPED_TRACE(c.what);
        QKTestZip z;
        z.entries.push_back(QKTestZipEntry("one.txt", "one entry\n", 0));
        // Built once only to learn where the end record lies. The comment comes after that record,
        // so adding it later does not move end_offset.
        z.build();
        // The fake sits in the archive comment, nearer the end than the real record.
        std::string fake;
        QKTestZip::put32(fake, 0x06054B50);
        QKTestZip::put16(fake, 0);
        QKTestZip::put16(fake, 0);
        QKTestZip::put16(fake, c.disk_entries);
        QKTestZip::put16(fake, c.total_entries);
        QKTestZip::put32(fake, c.directory_size);
        // The real end record takes 22 bytes and the comment follows directly, so this is the
        // offset the fake will have in the archive.
        uint32_t fake_at = z.end_offset + 22;
        QKTestZip::put32(fake, c.directory_offset == 0xFFFFFFFF ? fake_at : 0);
        QKTestZip::put16(fake, c.comment_length);
        z.comment = fake;
        // The second build carries the fake as its comment. Scanning from the end meets the fake
        // first, so finding the entry below proves that it was passed over.
        Archive a(z.build());
        ASSERT_TRUE(a.open()) << QKPayloadLastError();
        ASSERT_EQ(a.archive->entry_count, 1u);
        Delivery d;
        EXPECT_TRUE(Extract(a.archive, "one.txt", d));
        EXPECT_EQ(d.bytes, "one entry\n");
    }
}

TEST(PayloadArchive, NearestPlausibleEndRecordWins) {
    // A plausible fake in the comment says the archive has no entries: it is taken.
    QKTestZip z;
    z.entries.push_back(QKTestZipEntry("one.txt", "one entry\n", 0));
    z.build();
    std::string fake;
    QKTestZip::put32(fake, 0x06054B50);
    // Two disk numbers and two entry counts, all zero. A size of 0 is enough for no entries and
    // offset 0 lies before the record, so no acceptance rule is broken.
    for (int i = 0; i < 4; i++)
        QKTestZip::put16(fake, 0);
    QKTestZip::put32(fake, 0);
    QKTestZip::put32(fake, 0);
    QKTestZip::put16(fake, 0);
    z.comment = fake;
    Archive a(z.build());
    ASSERT_TRUE(a.open());
    // The real record says 1, so a count of 0 shows that the scan took the first acceptable record
    // from the end and looked no further.
    EXPECT_EQ(a.archive->entry_count, 0u);
}

TEST(PayloadArchive, DamagedDirectoryFailsWithItsCode) {
    struct Case {
        const char *what;
        int32_t code;
        // Gets the builder too, since the offsets to damage are known only after build() has
        // filled them in.
        void (*damage)(QKTestZip &z, std::string &bytes);
    };
    // Offsets after directory_start are fields of the first directory record: 20 compressed size,
    // 28 name length, 32 comment length, 42 local offset. In the second row the directory is said
    // to start 20 bytes before the end record, too few for a record's fixed 46 bytes.
    const Case cases[] = {
        {"no end record", kQKPayloadErrorNoEndRecord,
         [](QKTestZip &z, std::string &b) { b[z.end_offset] = 'X'; }},
        {"fixed part runs past the end record", kQKPayloadErrorDirectoryTruncated,
         [](QKTestZip &z, std::string &b) { Poke32(b, z.end_offset + 16, z.end_offset - 20); }},
        {"record signature", kQKPayloadErrorDirectorySignature,
         [](QKTestZip &z, std::string &b) { b[z.directory_start + 2] = 9; }},
        {"comment runs past the end record", kQKPayloadErrorDirectoryRecordTruncated,
         [](QKTestZip &z, std::string &b) { Poke16(b, z.directory_start + 32, 200); }},
        {"name runs past the end record", kQKPayloadErrorDirectoryRecordTruncated,
         [](QKTestZip &z, std::string &b) { Poke16(b, z.directory_start + 28, 0xFFFF); }},
        {"local offset past the directory", kQKPayloadErrorBadOffset,
         [](QKTestZip &z, std::string &b) { Poke32(b, z.directory_start + 42, z.directory_start + 1); }},
        {"compressed size past the directory", kQKPayloadErrorBadOffset,
         [](QKTestZip &z, std::string &b) { Poke32(b, z.directory_start + 20, z.directory_start + 1); }},
        {"second record missing", kQKPayloadErrorDirectoryTruncated,
         [](QKTestZip &z, std::string &b) {
             // The counts on this disk and in total are raised together, because a record in which
             // they contradict each other could be skipped by the scan and give a different code.
             Poke16(b, z.end_offset + 8, 2);
             Poke16(b, z.end_offset + 10, 2);
             // Two records need 92 bytes, so 100 lets the end record pass the scan. The failure
             // then comes from the directory walk, which finds no second record.
             Poke32(b, z.end_offset + 12, 100);  // room for two records
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKTestZip z;
        z.entries.push_back(QKTestZipEntry("one.txt", "one entry\n", 0));
        std::string bytes = z.build();
        c.damage(z, bytes);
        QKPayloadSetLastError(0);
        QKPayloadArchive *archive = nullptr;
        EXPECT_FALSE(QKPayloadArchiveOpen(bytes.data(), bytes.size(), archive));
        EXPECT_EQ(QKPayloadLastError(), c.code);
        // A failed open hands nothing back, so there is nothing to free.
        EXPECT_EQ(archive, nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// Zip64: the reader does not read its records, so an archive that needs them is refused
// rather than opened with entries missing.

QKTestZip OneEntryZip64() {
    // Returned unbuilt, so that a case can override fields of the end record or add entries before
    // it calls build().
    QKTestZip z;
    z.zip64 = true;
    z.entries.push_back(QKTestZipEntry("one.txt", "one entry\n", 0));
    return z;
}

TEST(PayloadArchive, Zip64ArchivesAreRefused) {
    struct Case {
        const char *what;
        // Plain function pointers: each archive is made only when its case runs, so the large ones
        // are not all held at once.
        std::string (*make)();
    };
    const Case cases[] = {
        // 70,000 entries: the end record says 0xFFFF, and 65,535 records would be read.
        {"more than 65,535 entries, with the Zip64 records",
         [] { return QKTestZipOfEmptyEntries(70000, true); }},
        {"more than 65,535 entries, without them",
         [] { return QKTestZipOfEmptyEntries(70000, false); }},
        {"directory offset 0xFFFFFFFF", [] {
             QKTestZip z = OneEntryZip64();
             z.directory_offset = 0xFFFFFFFF;
             return z.build();
         }},
        {"directory size 0xFFFFFFFF", [] {
             QKTestZip z = OneEntryZip64();
             z.directory_size = 0xFFFFFFFF;
             return z.build();
         }},
        {"every field a marker", [] {
             QKTestZip z = OneEntryZip64();
             z.disk_entries = z.total_entries = 0xFFFF;
             z.directory_size = z.directory_offset = 0xFFFFFFFF;
             return z.build();
         }},
        // The end record of the stored archive inside is plausible: it must not be taken
        // for the outer one.
        {"last entry a stored archive", [] {
             QKTestZip z = OneEntryZip64();
             // Stored without compression, the inner archive keeps its end record readable in the
             // outer one's bytes. A scan that rejected the outer record for its offset and simply
             // went on could open the inner archive instead.
             z.entries.push_back(QKTestZipEntry("inner.zip", OneEntryArchive(), 0));
             z.directory_offset = 0xFFFFFFFF;
             return z.build();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.make();
        QKPayloadSetLastError(0);
        QKPayloadArchive *archive = nullptr;
        EXPECT_FALSE(QKPayloadArchiveOpen(bytes.data(), bytes.size(), archive));
        // The code matters here: a refusal as a missing end record would not show that the Zip64
        // markers were recognized.
        EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorZip64);
        EXPECT_EQ(archive, nullptr);
    }
}

TEST(PayloadArchive, ExactlyFullCountOpensWithEveryEntry) {
    // 65,535 entries fit the end record; a writer may add Zip64 records all the same.
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64);
        Archive a(QKTestZipOfEmptyEntries(65535, zip64));
        ASSERT_TRUE(a.open()) << QKPayloadLastError();
        // 65,535 is also 0xFFFF, the marker value, so the count alone cannot be the reason for a
        // refusal.
        EXPECT_EQ(a.archive->entry_count, 65535u);
        Delivery d;
        // Entries are numbered from 0, so this is the last one, and finding it shows that the
        // directory was read to its end.
        EXPECT_TRUE(Extract(a.archive, "65534", d));
    }
}

// ---------------------------------------------------------------------------------------
// Extraction: no success without every byte of the entry, checked.

TEST(PayloadArchive, DamagedEntriesFailWithTheirCode) {
    const std::string text = LongText(200000);
    struct Case {
        const char *what;
        QKTestZipEntry entry;
        int32_t code;
        // True only permits pieces; the test does not demand them. False demands that the callback
        // is never called.
        bool delivers;  // whether pieces may arrive before the failure
    };
    // Kept apart so that a case can cut the real stream; the entry still declares the size and CRC
    // of the full text.
    const std::string deflated = QKTestDeflateRaw(text);
    const Case cases[] = {
        {"stored with a wrong CRC-32", QKTestZipEntry("e", "stored bytes", 0).withCrc(1),
         kQKPayloadErrorCrcMismatch, false},
        {"deflated with a wrong CRC-32", QKTestZipEntry("e", text).withCrc(1),
         kQKPayloadErrorCrcMismatch, true},
        {"deflated data that end early",
         QKTestZipEntry("e", text).withRaw(deflated.substr(0, deflated.size() / 2)),
         kQKPayloadErrorInflate, true},
        {"not a deflate stream", QKTestZipEntry("e", text).withRaw(std::string(64, '\xFF')),
         kQKPayloadErrorInflate, false},
        {"deflated to more than its size", QKTestZipEntry("e", text).withSize(100000),
         kQKPayloadErrorSizeMismatch, true},
        {"deflated to less than its size", QKTestZipEntry("e", text).withSize(300000),
         kQKPayloadErrorSizeMismatch, true},
        {"stored with a compressed size other than its size",
         QKTestZipEntry("e", "stored bytes", 0).withCompressedSize(5),
         kQKPayloadErrorSizeMismatch, false},
        {"method 14", QKTestZipEntry("e", "lzma?", 14), kQKPayloadErrorUnsupportedMethod,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKTestZip z;
        z.entries.push_back(c.entry);
        Archive a(z.build());
        // The open has to succeed: these faults lie in the data or in values that agree between
        // the two headers, so only the extraction can find them.
        ASSERT_TRUE(a.open()) << QKPayloadLastError();
        QKPayloadSetLastError(0);
        Delivery d;
        EXPECT_FALSE(Extract(a.archive, "e", d));
        EXPECT_EQ(QKPayloadLastError(), c.code);
        if (!c.delivers) {
            EXPECT_TRUE(d.calls.empty());
        }
        // Whatever arrived is a true prefix of the entry and never passes its size.
        EXPECT_EQ(d.bytes, c.entry.data.substr(0, d.bytes.size()));
        // calls may be empty, even where delivery is permitted, and back() on an empty vector is
        // undefined.
        if (!d.calls.empty()) {
            EXPECT_LE(d.calls.back().offset + d.calls.back().count, d.calls.back().total);
        }

        Name n("e");
        void *bytes = nullptr;
        uint32_t size = 0;
        // Unlike the callback route, reading into one buffer is all or nothing: the pointer stays
        // null even when pieces could have been delivered.
        EXPECT_FALSE(QKPayloadArchiveReadEntry(a.archive, n, bytes, size));
        EXPECT_EQ(bytes, nullptr);

        // Read from a source, the same damage fails the same way.
        Delivery sourced;
        // Reset again, or the code left by the read above would satisfy the check even if the
        // source's extraction set none.
        QKPayloadSetLastError(0);
        EXPECT_FALSE(Extract(a.sourced, "e", sourced));
        EXPECT_EQ(QKPayloadLastError(), c.code);
        EXPECT_EQ(sourced.bytes, c.entry.data.substr(0, sourced.bytes.size()));
    }
}

TEST(PayloadArchive, DeflatedDataThatEndEarlyDeliverWhatWasInflated) {
    // Larger than what is inflated whole: streamed, so the pieces before the damage arrive.
    const std::string text = LongText(kQKPayloadWholeInflateLimit + 300000);
    const std::string deflated = QKTestDeflateRaw(text);
    QKTestZip z;
    // Three quarters of the stream are sound, enough for at least one full block of 65,536 bytes
    // to get out before the decoder runs dry.
    z.entries.push_back(QKTestZipEntry("e", text).withRaw(deflated.substr(0, deflated.size() * 3 / 4)));
    Archive a(z.build());
    ASSERT_TRUE(a.open());
    Delivery d;
    EXPECT_FALSE(Extract(a.archive, "e", d));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorInflate);
    EXPECT_GE(d.bytes.size(), 65536u);
    // The result is false although many bytes came. A receiver has to discard what it was given,
    // as those bytes are right but incomplete.
    EXPECT_EQ(d.bytes, text.substr(0, d.bytes.size()));
}

TEST(PayloadArchive, LocalHeaderPastTheArchiveIsCheckedWhenExtracting) {
    // The open refuses such a header; a table made by hand still cannot read past the end.
    std::string bytes = "PK\x03\x04" + std::string(6, '\0');
    // Entry and archive are plain locals, zeroed and then filled with borrowed pointers; nothing
    // here is passed to QKPayloadArchiveFree.
    QKPayloadEntry entry{};
    Name name("e");
    entry.name = name;
    entry.local_offset = 0;
    QKPayloadArchive hand{};
    // Ten bytes hold the signature and little more, while a local header has a fixed part of 30.
    // The signature is right, so the length check has to be what refuses it.
    hand.data = reinterpret_cast<const uint8_t *>(bytes.data());
    hand.size = uint32_t(bytes.size());
    hand.entry_count = 1;
    hand.entries = &entry;
    Delivery none;
    // The zeroed archive carries no lookup table, yet the entry is found: otherwise the code would
    // be the one for a missing entry.
    EXPECT_FALSE(QKPayloadArchiveExtract(&hand, name, Collect, &none));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorDataOutOfBounds);
}

TEST(PayloadArchive, CallbackRefusalStopsExtraction) {
    const std::string text = LongText(300000);
    QKTestZip z;
    z.entries.push_back(QKTestZipEntry("e", text));
    z.entries.push_back(QKTestZipEntry("s", "stored", 0));
    Archive a(z.build());
    ASSERT_TRUE(a.open());
    QKPayloadSetLastError(0);
    Delivery d;
    // 300,000 bytes need at least five pieces, as four hold 262,144, so refusing the second call
    // cuts the extraction off well before its end.
    d.refuse_after = 1;
    EXPECT_FALSE(Extract(a.archive, "e", d));
    EXPECT_EQ(d.calls.size(), 2u);
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorCallbackRefused);
    QKPayloadSetLastError(0);
    Delivery s;
    // A stored entry obeys the callback too. Even if its single call has brought every byte, a
    // refusal there makes the extraction fail.
    s.refuse_after = 0;
    EXPECT_FALSE(Extract(a.archive, "s", s));
    EXPECT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorCallbackRefused);
}

TEST(PayloadArchive, LastErrorSurvivesSuccess) {
    Archive a(OneEntryArchive());
    ASSERT_TRUE(a.open());
    Delivery d;
    EXPECT_FALSE(Extract(a.archive, "missing", d));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorNoSuchEntry);
    // The name differs in case and is found, but the code of the failed lookup stays. A caller has
    // to go by the return value, since the last error alone does not show whether the latest call
    // failed.
    EXPECT_TRUE(Extract(a.archive, "ONE.TXT", d));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorNoSuchEntry);
    EXPECT_TRUE(QKPayloadSetLastError(0));
    EXPECT_EQ(QKPayloadLastError(), 0);
}

TEST(PayloadArchive, ParseRecordAlignsFieldsNaturally) {
    // The compiler pads two bytes after a so that b is aligned. The packed input has no such gap:
    // it is 2 + 4 + 2 + 2 + 4 = 14 bytes, against 16 in this struct.
    struct Record {
        uint16_t a;
        uint32_t b;  // at offset 4
        uint16_t c;
        uint16_t d;
        uint32_t e;  // at offset 12
    } r;
    // A field that the parser skipped would keep 0xEE bytes, which none of the expected values
    // contain.
    memset(&r, 0xEE, sizeof r);
    const unsigned char packed[] = {0x01, 0x02, 0x11, 0x22, 0x33, 0x44, 0x0A, 0x0B,
                                    0x0C, 0x0D, 0xA1, 0xB2, 0xC3, 0xD4};
    // Letters other than I, i, S and s take no field and no bytes.
    QKPayloadParseRecord(&r, packed, "SxIsS-i");
    // The input is little-endian, so 01 02 becomes 0x0201. The value of b shows the alignment: its
    // bytes come from input offset 2 but land at offset 4. Upper and lower case letters of a kind
    // read the same width.
    EXPECT_EQ(r.a, 0x0201);
    EXPECT_EQ(r.b, 0x44332211u);
    EXPECT_EQ(r.c, 0x0B0A);
    EXPECT_EQ(r.d, 0x0D0C);
    EXPECT_EQ(r.e, 0xD4C3B2A1u);
}

// ---------------------------------------------------------------------------------------
// Against the real tools on this machine (the win32 tests run under Wine without them).

#ifndef _WIN32

std::string Shell(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    // Without a pipe the result is empty, so callers notice through their comparison with the
    // expected output and not here.
    if (p == nullptr)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    // pclose gives the command's exit status, and a nonzero one fails the test. That is how calls
    // whose output is ignored, such as unzip -tq, are checked at all.
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
}

void WriteFile(const std::string &path, const std::string &bytes) {
    // The stream closes when the function returns, which flushes it, so a shell command that comes
    // next sees the whole file.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Binary(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; i++) {
        // The seed advances on every byte, also inside the runs, so size and seed alone determine
        // the result and a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // Runs and noise, as in executables.
        out[i] = (i / 512) % 3 == 0 ? char(i / 512) : char(seed >> 16);
    }
    return out;
}

TEST(PayloadArchiveHost, ArchivesFromInfoZipMatchUnzip) {
    const std::string dir = QKTestTempDir() + "/payload-infozip";
    // Removes what an earlier run left, since the recursive zip below would pack stray files too.
    Shell("rm -rf '" + dir + "' && mkdir -p '" + dir + "/src/sub'");
    struct File {
        const char *name;
        std::string bytes;
    } files[] = {
        {"text.txt", LongText(150000)},
        {"binary.dat", Binary(200000, 7)},
        {"random.bin", Binary(70000, 99)},
        {"empty", ""},
        {"sub/Inner.TXT", "inner file\n"},
    };
    for (const File &f : files)
        WriteFile(dir + "/src/" + f.name, f.bytes);
    // -0 stores and the numbered levels deflate, while -X leaves out extra fields, so the headers
    // differ in layout and the reader has to honour their length fields.
    const char *options[] = {"-0", "-1", "-9", "-9 -X", "-6 -sp"};
    for (const char *option : options) {
        SCOPED_TRACE(option);
        const std::string zip = dir + "/out.zip";
        // The old archive is deleted because zip would update it and keep entries made with the
        // previous option. The second zip call takes an archive comment from its input, so the end
        // record is not at the very end.
        Shell("rm -f '" + zip + "' && cd '" + dir + "/src' && zip -q " + option + " -r ../out.zip . " +
            "&& echo 'archive comment' | zip -q -z ../out.zip");
        Archive a(ReadFile(zip));
        ASSERT_TRUE(a.open()) << QKPayloadLastError();
        for (const File &f : files) {
            SCOPED_TRACE(f.name);
            // unzip serves as an independent judge: first it must agree with the file that was
            // written, then the reader must agree with it.
            std::string unzipped = Shell("unzip -p '" + zip + "' '" + f.name + "'");
            EXPECT_EQ(unzipped, f.bytes);
            Name n(f.name);
            void *bytes = nullptr;
            uint32_t size = 0;
            ASSERT_TRUE(QKPayloadArchiveReadEntry(a.archive, n, bytes, size)) << QKPayloadLastError();
            // Compared inside EXPECT_TRUE, so that a mismatch does not print two bodies of up to
            // 200,000 bytes.
            EXPECT_TRUE(std::string(static_cast<char *>(bytes), size) == unzipped);
            free(bytes);
        }
    }
    // Streamed from a pipe: the local header holds no sizes, a data descriptor follows the
    // data, and only the directory knows the sizes.
    const std::string streamed = dir + "/streamed.zip";
    Shell("cat '" + dir + "/src/text.txt' | zip -q - - > '" + streamed + "'");
    Archive s(ReadFile(streamed));
    ASSERT_TRUE(s.open()) << QKPayloadLastError();
    Delivery d;
    // zip names an entry read from standard input "-". Its sizes have to come from the directory
    // record, as the local header has none to offer.
    ASSERT_TRUE(Extract(s.archive, "-", d)) << QKPayloadLastError();
    EXPECT_EQ(d.bytes, Shell("unzip -p '" + streamed + "' -"));
    EXPECT_EQ(d.bytes, files[0].bytes);
}

TEST(PayloadArchiveHost, Zip64FromInfoZipIsRefused) {
    // Forced Zip64: the end record's directory offset is 0xFFFFFFFF.
    const std::string dir = QKTestTempDir() + "/payload-zip64";
    Shell("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir +
          "' && echo zip64 > a.txt && zip -q -fz out.zip a.txt");
    // unzip reads the archive correctly, which shows that the refusal below is due to its format
    // and not to damage.
    EXPECT_EQ(Shell("unzip -p '" + dir + "/out.zip' a.txt"), "zip64\n");
    Archive a(ReadFile(dir + "/out.zip"));
    QKPayloadSetLastError(0);
    EXPECT_FALSE(a.open());
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorZip64);
}

TEST(PayloadArchiveHost, TestZip64ArchivesPassUnzip) {
    // The Zip64 archives of these tests hold every entry, as unzip sees them.
    const std::string path = QKTestTempDir() + "/payload-zip64-builder.zip";
    WriteFile(path, QKTestZipOfEmptyEntries(70000, true));
    Shell("unzip -tq '" + path + "'");
    const std::string names = Shell("unzip -Z1 '" + path + "'");
    // unzip lists one name on each line, so the number of line feeds is the number of entries.
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 70000);
    // Names count up from 0, so entry 70,000 is 69999; with its line feed that is six characters.
    EXPECT_EQ(names.substr(names.size() - 6), "69999\n");
}

TEST(PayloadArchiveHost, TestArchivesPassUnzip) {
    // The damaged archives of these tests are made from this builder: it must make real ones.
    QKTestZip z;
    z.entries.push_back(QKTestZipEntry("deflated.txt", LongText(100000)).withComment("c"));
    z.entries.push_back(QKTestZipEntry("stored.bin", Binary(1000, 3), 0));
    z.comment = "comment";
    const std::string path = QKTestTempDir() + "/payload-builder.zip";
    WriteFile(path, z.build());
    // unzip tests every entry's CRC and exits with an error if one is wrong, which Shell turns
    // into a failure.
    Shell("unzip -tq '" + path + "'");
    EXPECT_EQ(Shell("unzip -p '" + path + "' deflated.txt"), z.entries[0].data);
}

#endif

}  // namespace

// ---------------------------------------------------------------------------------------
// Open-time checks: names that would leave the target, and local headers that disagree.

TEST(PayloadArchive, UnsafeNamesRefuseTheOpen) {
    // Covers parts that climb or start at the root, drive letters and colons, empty and "." parts,
    // Windows device names with or without an extension, parts ending in a dot or space, control
    // characters, and the characters Windows forbids. Device names count in any part and any case,
    // also with spaces before the dot.
    const char *unsafe[] = {"../x", "..\\x", "sub/../../x", "/x", "\\x", "C:/x", "C:x", "a:b", "a/./b", "a//b",
                            "..", ".", "con", "CON.txt", "sub/nul", "com1.log", "LPT9", "aux.", "name.",
                            "nul .txt", "CON  .log", "sub/aux .x", "com0", "lpt0.txt",
                            "name ", "sub /x", "tab\there", "new\nline", "del\x7F", "a<b", "a>b", "a\"b", "a|b",
                            "a?b", "a*b", ""};
    for (const char *name : unsafe) {
        SCOPED_TRACE(name);
        QKTestZip z;
        // The good entry comes first, so the refusal has to cover the whole archive and not just
        // the entry with the bad name.
        z.entries.push_back(QKTestZipEntry("fine.txt", "ok", 0));
        z.entries.push_back(QKTestZipEntry(name, "bad", 0));
        Archive a(z.build());
        EXPECT_FALSE(a.open());
        EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorUnsafeName);
        // Stops here on null, because NativeText would pass it straight on to the string
        // functions.
        ASSERT_NE(QKPayloadLastRefusedName(), nullptr);
        EXPECT_EQ(NativeText(QKPayloadLastRefusedName()), name);
    }
    // Near misses that a rule drawn too wide would catch: "..a" and "a..b" contain two dots
    // without being a parent folder, "console" only begins with a device name, and "com10" has one
    // digit too many.
    const char *safe[] = {"a", "sub/", "sub/inner.txt", "..a", "a..b", ".hidden", "console", "com10", "lpt",
                          "con2.txt", "x.y.z", "caf\xE9.txt", "nested/deeper/file"};
    for (const char *name : safe) {
        SCOPED_TRACE(name);
        QKTestZip z;
        z.entries.push_back(QKTestZipEntry(name, "ok", 0));
        Archive a(z.build());
        EXPECT_TRUE(a.open()) << QKPayloadLastError();
    }
}

TEST(PayloadArchive, LocalHeaderThatDisagreesWithItsRecordRefusesTheOpen) {
    const std::string text = LongText(5000);
    struct Case {
        const char *what;
        bool local;      // poke the local header, else the directory record
        // For directory rows this counts from the start of the second record, so 46 + 2 is the
        // third byte of its name.
        size_t field;    // offset in that header
        uint32_t width;  // 1 flips a byte; 2 or 4 writes the value
        uint32_t value;
        int32_t code;
    };
    // Local header: flags 6, method 8, crc 14, sizes 18 and 22, name 30. Directory record:
    // flags 8, method 10, crc 16, sizes 20 and 24, name 46.
    const Case cases[] = {
        {"a directory name byte flipped", false, 46 + 2, 1, 0x20, kQKPayloadErrorLocalMismatch},
        {"a local name byte flipped", true, 30 + 1, 1, 0x20, kQKPayloadErrorLocalMismatch},
        {"local method", true, 8, 2, 0, kQKPayloadErrorLocalMismatch},
        {"local flags", true, 6, 2, 1, kQKPayloadErrorLocalMismatch},
        {"local CRC-32", true, 14, 4, 12345, kQKPayloadErrorLocalMismatch},
        {"local compressed size", true, 18, 4, 7, kQKPayloadErrorLocalMismatch},
        {"local size", true, 22, 4, 7, kQKPayloadErrorLocalMismatch},
        {"local name length", true, 26, 2, 3, kQKPayloadErrorLocalMismatch},
        {"local name length past the directory", true, 26, 2, 0xFFFF, kQKPayloadErrorDataOutOfBounds},
        {"local extra length past the directory", true, 28, 2, 0xFFFF, kQKPayloadErrorDataOutOfBounds},
        {"local signature", true, 0, 1, 0x01, kQKPayloadErrorLocalSignature},
        {"directory CRC-32", false, 16, 4, 99, kQKPayloadErrorLocalMismatch},
        {"directory size", false, 24, 4, 5001, kQKPayloadErrorLocalMismatch},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKTestZip z;
        z.entries.push_back(QKTestZipEntry("first.txt", "one", 0));
        z.entries.push_back(QKTestZipEntry("entry.txt", text));
        std::string bytes = z.build();
        // Opens the undamaged bytes first, so that a refusal further down can only come from the
        // change made to them.
        Archive good(bytes);
        ASSERT_TRUE(good.open());
        // The first directory record is 46 fixed bytes and the 9 of "first.txt", so the second one
        // starts 55 bytes into the directory. Renaming the first entry means changing the 9.
        size_t at = (c.local ? z.local_offsets[1] : z.directory_start + 46 + 9) + c.field;
        // XOR with 0x20 only changes the case of a letter: the t in entry.txt becomes T. Lookups
        // would treat the names as equal, yet the open refuses them, so the two headers must agree
        // byte for byte.
        if (c.width == 1)
            bytes[at] = char(bytes[at] ^ c.value);
        else if (c.width == 2)
            Poke16(bytes, at, uint16_t(c.value));
        else
            Poke32(bytes, at, c.value);
        Archive a(bytes);
        EXPECT_FALSE(a.open());
        EXPECT_EQ(QKPayloadLastError(), c.code);
    }
}

TEST(PayloadArchive, EntriesThatShareBytesRefuseTheOpen) {
    // Two records of one local header, and a record whose data run into the next header.
    QKTestZip same;
    same.entries.push_back(QKTestZipEntry("a", "aaaa", 0));
    // The second record is sent to the first header, at offset 0. Both entries have the same name,
    // size and data, so each record agrees with that header and the sharing itself is the only
    // thing left to refuse.
    same.entries.push_back(QKTestZipEntry("a", "aaaa", 0).withLocalOffset(0));
    Archive a(same.build());
    EXPECT_FALSE(a.open());
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorOverlap);

    QKTestZip into;
    into.entries.push_back(QKTestZipEntry("b", "bbbb", 0));
    into.entries.push_back(QKTestZipEntry("c", "cccc", 0));
    into.build();
    // The first record's data claim the second header: sizes raised in both copies.
    into.entries[0] = QKTestZipEntry("b", "bbbb", 0).withSize(20).withCompressedSize(20);
    // The first entry has 4 bytes of data but claims 20, so its range reaches 16 bytes into what
    // follows. Raising the size in only one header would be caught earlier, as a mismatch.
    Archive b(into.build());
    EXPECT_FALSE(b.open());
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorOverlap);
}

TEST(PayloadArchive, LookupsThroughTheHashFindTheFirstCaselessMatch) {
    QKTestZip z;
    for (int i = 0; i < 300; i++)
        z.entries.push_back(QKTestZipEntry("dir/File-" + std::to_string(i) + ".txt", std::to_string(i), 0));
    // Equal to dir/File-7.txt without regard to case and placed later in the directory, so it can
    // never be reached by name.
    z.entries.push_back(QKTestZipEntry("dir/file-7.TXT", "second", 0));
    z.entries.push_back(QKTestZipEntry("caf\x90.txt", "accent", 0)); // CP437 0x90: E acute
    Archive a(z.build());
    ASSERT_TRUE(a.open());
    // Steps of 37 pick nine entries, 0 to 296, spread over the whole directory.
    for (int i = 0; i < 300; i += 37) {
        Delivery d;
        ASSERT_TRUE(Extract(a.archive, "DIR/file-" + std::to_string(i) + ".TXT", d)) << i;
        EXPECT_EQ(d.bytes, std::to_string(i));
    }
    Delivery first;
    ASSERT_TRUE(Extract(a.archive, "dir/FILE-7.txt", first));
    EXPECT_EQ(first.bytes, "7");
    // Beyond ASCII the lookup scans: the letter matches in either case.
    Delivery accent;
    // The stored name has the capital letter and the lookup the small one, so case has to be
    // folded beyond ASCII as well.
    ASSERT_TRUE(Extract(a.archive, "caf\xE9.txt", accent)) << QKPayloadLastError();
    EXPECT_EQ(accent.bytes, "accent");
    Delivery none;
    EXPECT_FALSE(Extract(a.archive, "dir/file-300.txt", none));
    EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorNoSuchEntry);
}

// An output that lends one region of the given size, as the file writer does.
struct RegionOutput {
    std::string region;
    // The pieces as they were delivered, kept apart from region, which is only working memory for
    // the extraction.
    Delivery delivery;
    int lent = 0;
    static uint8_t *Next(void *context, uint32_t &r_capacity) {
        RegionOutput *o = static_cast<RegionOutput *>(context);
        o->lent++;
        r_capacity = uint32_t(o->region.size());
        // Lends the whole region from its start on every call, so a second request would get the
        // same memory again. The region has to be given a size before use.
        return reinterpret_cast<uint8_t *>(&o->region[0]);
    }
    static bool Deliver(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t total) {
        return Collect(&static_cast<RegionOutput *>(context)->delivery, bytes, count, offset, total);
    }
    // The struct returned holds a pointer to this object, so the object must stay in place until
    // the extraction has returned.
    QKPayloadOutput output() { return {Next, Deliver, this}; }
};

// Through the plain callback, some of these faults may come to light after pieces have gone out.
// Through an output, an entry this small is inflated and checked in the lent region first.
TEST(PayloadArchive, SmallEntriesInflateWholeAndArriveInBlocks) {
    const std::string text = LongText(300000);
    const std::string deflated = QKTestDeflateRaw(text);
    struct Case {
        const char *what;
        QKTestZipEntry entry;
        int32_t code;  // 0: extracts
    };
    const Case cases[] = {
        {"whole", QKTestZipEntry("e", text), 0},
        {"wrong CRC-32", QKTestZipEntry("e", text).withCrc(3), kQKPayloadErrorCrcMismatch},
        {"data end early", QKTestZipEntry("e", text).withRaw(deflated.substr(0, deflated.size() / 2)),
         kQKPayloadErrorInflate},
        {"more than its size", QKTestZipEntry("e", text).withSize(200000), kQKPayloadErrorSizeMismatch},
        {"less than its size", QKTestZipEntry("e", text).withSize(400000), kQKPayloadErrorSizeMismatch},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKTestZip z;
        z.entries.push_back(c.entry);
        Archive a(z.build());
        ASSERT_TRUE(a.open()) << QKPayloadLastError();
        RegionOutput o;
        // The region is as large as the limit for inflating whole, so its size is never the reason
        // to fall back to streaming.
        o.region.assign(kQKPayloadWholeInflateLimit, '\0');
        Name n("e");
        bool ok = QKPayloadArchiveExtractTo(a.archive, n, o.output());
        // Memory is asked for once per entry, also when the extraction fails, and the pieces
        // delivered later do not ask for more.
        EXPECT_EQ(o.lent, 1);
        if (c.code == 0) {
            ASSERT_TRUE(ok) << QKPayloadLastError();
            EXPECT_EQ(o.delivery.bytes, text);
            ExpectContiguous(o.delivery, uint32_t(text.size()));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(QKPayloadLastError(), c.code);
            // Checked whole before any piece goes out.
            EXPECT_TRUE(o.delivery.calls.empty());
        }
    }
}

// ---------------------------------------------------------------------------------------
// An archive read from a source.

TEST(PayloadArchive, EntriesFromASourceEqualThoseFromMemory) {
    const std::string big = LongText(3 * 1024 * 1024 + 11);
    const std::string stored_big = LongText(2 * 1024 * 1024 + 5);
    QKTestZip z;
    z.entries.push_back(QKTestZipEntry("small.txt", "a small entry", 8));
    z.entries.push_back(QKTestZipEntry("stored.txt", "stored bytes", 0));
    z.entries.push_back(QKTestZipEntry("big.txt", big));
    z.entries.push_back(QKTestZipEntry("stored-big.txt", stored_big, 0));
    z.entries.push_back(QKTestZipEntry("empty", "", 0));
    // Moves the end record 322 bytes away from the end, 22 of its own and 300 of comment, so the
    // source's scan must look further back than the last 22 bytes.
    z.comment = std::string(300, 'c');
    Archive a(z.build());
    ASSERT_TRUE(a.open());
    // Each entry goes through the source twice, by callback and by output. The sizes range from
    // none to over 3 MiB, and the odd extra bytes leave a last piece that is not full.
    for (const QKTestZipEntry &e : z.entries) {
        SCOPED_TRACE(e.name);
        Delivery memory, sourced;
        ASSERT_TRUE(Extract(a.archive, e.name, memory));
        ASSERT_TRUE(Extract(a.sourced, e.name, sourced)) << QKPayloadLastError();
        EXPECT_TRUE(sourced.bytes == e.data);
        ExpectContiguous(sourced, uint32_t(e.data.size()));
        RegionOutput o;
        o.region.assign(kQKPayloadWholeInflateLimit, '\0');
        Name n(e.name);
        ASSERT_TRUE(QKPayloadArchiveExtractTo(a.sourced, n, o.output())) << QKPayloadLastError();
        EXPECT_TRUE(o.delivery.bytes == e.data);
    }
}

// Extracting to an output inflates the next entry in directory order ahead, on a thread:
// whatever order the entries are asked for in, and whatever is between them, each arrives
// whole and checked or fails with its own code, nothing delivered.
TEST(PayloadArchive, EntriesInflatedAheadArriveAsIfExtractedAlone) {
    const std::string three = LongText(3 * 1024 * 1024 + 7);
    const std::string five = LongText(5 * 1024 * 1024);
    QKTestZip z;
    z.entries.push_back(QKTestZipEntry("a", LongText(300000)));
    z.entries.push_back(QKTestZipEntry("b", three));
    // The damaged entries stand between good ones, so work done ahead regularly ends in a failure
    // before anyone has asked for that entry.
    z.entries.push_back(QKTestZipEntry("c", LongText(200000)).withCrc(5));
    z.entries.push_back(QKTestZipEntry("d", LongText(100000)).withRaw(std::string(64, '\xFF')));
    z.entries.push_back(QKTestZipEntry("e", "stored bytes", 0));
    z.entries.push_back(QKTestZipEntry("f", five));
    z.entries.push_back(QKTestZipEntry("g", LongText(70000)));
    z.entries.push_back(QKTestZipEntry("h", LongText(90000)).withSize(80000));
    Archive a(z.build());
    ASSERT_TRUE(a.open());
    std::map<std::string, int32_t> codes = {
        {"c", kQKPayloadErrorCrcMismatch}, {"d", kQKPayloadErrorInflate}, {"h", kQKPayloadErrorSizeMismatch}};
    // The first order asks for what is being inflated ahead. The second jumps about and repeats an
    // entry, and the third runs backwards, so that the entry prepared is not the one wanted next.
    const std::vector<std::string> orders[] = {
        {"a", "b", "c", "d", "e", "f", "g", "h"},
        {"g", "h", "a", "a", "c", "b", "d", "e", "f", "g"},
        {"h", "g", "f", "e", "d", "c", "b", "a"},
    };
    for (QKPayloadArchive *archive : {a.archive, a.sourced}) {
        for (const std::vector<std::string> &order : orders) {
            for (const std::string &name : order) {
                SCOPED_TRACE(name + (archive == a.sourced ? " from the source" : " in memory"));
                // The entries are named by letter in directory order, so the letter gives the
                // index: 'f' is entry 5.
                const QKTestZipEntry &entry = z.entries[size_t(name[0] - 'a')];
                RegionOutput o;
                o.region.assign(kQKPayloadWholeInflateLimit, '\0');
                Name n(name);
                QKPayloadSetLastError(0);
                bool ok = QKPayloadArchiveExtractTo(archive, n, o.output());
                auto code = codes.find(name);
                if (code == codes.end()) {
                    // An entry followed by a damaged one has to succeed: while "b" is extracted,
                    // "c" with its wrong CRC may already be inflating, and that failure must not
                    // be reported for "b".
                    ASSERT_TRUE(ok) << QKPayloadLastError();
                    EXPECT_TRUE(o.delivery.bytes == entry.data);
                    // Only deflated entries are held to the block size here; a stored one is
                    // checked by its bytes alone.
                    if (entry.method != 0)
                        ExpectContiguous(o.delivery, uint32_t(entry.data.size()));
                } else {
                    EXPECT_FALSE(ok);
                    // The error was cleared before the call, so a failure met ahead of time on the
                    // thread still has to reach the caller as this entry's own code.
                    EXPECT_EQ(QKPayloadLastError(), code->second);
                    EXPECT_TRUE(o.delivery.calls.empty());
                }
                // A callback's extraction between two others waits for the thread.
                Delivery between;
                ASSERT_TRUE(Extract(archive, "g", between));
                EXPECT_TRUE(between.bytes == z.entries[6].data);
            }
        }
    }
}

// An output whose every piece extracts another entry, as a "payloadProgress" handler may;
// the archive freed while the next entry inflates ahead.
struct NestingOutput : RegionOutput {
    QKPayloadArchive *archive = nullptr;
    std::string inner;
    int inner_failures = 0;
    // Takes the place of the base's Deliver, but only through the output() below: both are static,
    // so the base's output() would still hand out its own.
    static bool Deliver(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t total) {
        NestingOutput *o = static_cast<NestingOutput *>(context);
        RegionOutput nested;
        // A region of its own, because the outer one still holds the entry whose piece is being
        // delivered. Its type is the plain RegionOutput, so the inner extraction does not nest
        // again.
        nested.region.assign(kQKPayloadWholeInflateLimit, '\0');
        Name n("b");
        if (QKPayloadArchiveExtractTo(o->archive, n, nested.output()))
            o->inner = nested.delivery.bytes;
        else
            o->inner_failures++;
        // The piece is copied only after the inner extraction. Had that overwritten the outer
        // entry's bytes, the comparison in the test would show it.
        return Collect(&o->delivery, bytes, count, offset, total);
    }
    // The inherited Next reads the same context pointer as a RegionOutput, so that has to remain
    // the first base.
    QKPayloadOutput output() { return {Next, Deliver, this}; }
};

TEST(PayloadArchive, ExtractionsInsideADeliveryAndAFreeWhileInflatingAhead) {
    QKTestZip z;
    z.entries.push_back(QKTestZipEntry("a", LongText(200000)));
    z.entries.push_back(QKTestZipEntry("b", LongText(150000)));
    z.entries.push_back(QKTestZipEntry("c", LongText(3 * 1024 * 1024)));
    Archive a(z.build());
    ASSERT_TRUE(a.open());
    // The inner entry is always "b", so the middle two rounds extract an entry from within its own
    // delivery.
    for (const char *name : {"a", "b", "b", "a"}) {
        SCOPED_TRACE(name);
        NestingOutput o;
        o.archive = a.sourced;
        o.region.assign(kQKPayloadWholeInflateLimit, '\0');
        Name n(name);
        ASSERT_TRUE(QKPayloadArchiveExtractTo(a.sourced, n, o.output())) << QKPayloadLastError();
        EXPECT_TRUE(o.delivery.bytes == z.entries[size_t(name[0] - 'a')].data);
        EXPECT_EQ(o.inner_failures, 0);
        // inner keeps the result of the last piece only; inner_failures covers the ones before it.
        EXPECT_TRUE(o.inner == z.entries[1].data);
    }
    // "c" is being inflated ahead now; the free waits for it.
    QKPayloadArchiveFree(a.sourced);
    // Without this the destructor of a would free the same archive a second time.
    a.sourced = nullptr;
}

TEST(PayloadArchive, AReadThatFailsFailsTheSourcesOperation) {
    const std::string big = LongText(3 * 1024 * 1024);
    QKTestZip z;
    z.entries.push_back(QKTestZipEntry("big.txt", big));
    z.entries.push_back(QKTestZipEntry("stored.txt", std::string(2 * 1024 * 1024, 's'), 0));
    const std::string bytes = z.build();
    // Every read beyond a point fails: at the end record, in the directory, in the data.
    for (uint64_t fail_at : {uint64_t(bytes.size() - 1), uint64_t(z.directory_start + 10), uint64_t(1000),
                             uint64_t(z.local_offsets[1] + 100000)}) {
        SCOPED_TRACE(fail_at);
        // Declared outside the archive's lifetime, which ends with the free at the bottom of the
        // loop, since the archive reads through this struct until then.
        Reads reads{&bytes, fail_at};
        QKPayloadArchive *archive = nullptr;
        QKPayloadSetLastError(0);
        // The first two points lie past the start of the directory, where the open has to read, so
        // the open itself fails and leaves nothing to free.
        if (fail_at > z.directory_start) {
            EXPECT_FALSE(QKPayloadArchiveOpenSource({Reads::Read, &reads}, bytes.size(), archive));
            EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorRead);
            continue;
        }
        // Opened before the failure is armed; the extraction then meets it.
        reads.fail_at = UINT64_MAX;
        // The open also reads the local headers, and the second one lies beyond the remaining fail
        // points, so with the failure armed it would not get as far as an extraction.
        ASSERT_TRUE(QKPayloadArchiveOpenSource({Reads::Read, &reads}, bytes.size(), archive));
        reads.fail_at = fail_at;
        // Picks the entry whose data contain the failing point: 1000 falls in big.txt, and 100,000
        // bytes past the second header falls in stored.txt.
        const char *name = fail_at < z.local_offsets[1] ? "big.txt" : "stored.txt";
        Delivery d;
        EXPECT_FALSE(Extract(archive, name, d));
        EXPECT_EQ(QKPayloadLastError(), kQKPayloadErrorRead);
        // Pieces may have gone out before the failing read, but only true ones: a partly filled
        // buffer must not be delivered as data.
        EXPECT_EQ(d.bytes, (fail_at < z.local_offsets[1] ? big : std::string(2 * 1024 * 1024, 's')).substr(0, d.bytes.size()));
        QKPayloadArchiveFree(archive);
    }
}
