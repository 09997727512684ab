/*
 * Checks the tables of open files and open processes: lookup by name, closing by name, and the
 * sweep that drops ended processes. Both tables are globals shared by the tests, so a fixture
 * empties them before and after each one. Entries are added by reserving a slot, filling it and
 * committing it, and hold fake handles that count how often they are closed. The tests then read
 * the table's count and order together with those counters.
 */
#include <cstring>
#include <string>

#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"
#include "platform/services/open_table.h"

namespace {

// A stream that records its closing and reports a chosen position and size.
struct CloseLog {
    int read_closed = 0;
    int write_closed = 0;
};

// Closing counts through the pointer and then deletes the object, so a handle must come from new,
// be closed once and not be touched afterwards. Position and size are fixed when it is made, and
// their equality is what isAtEnd reports: 3 of 10 means output is left, 10 of 10 that it is
// consumed.
class FakeHandle : public QKFileHandle {
public:
    FakeHandle(int *closed, uint64_t position, uint64_t size) : m_closed(closed), m_position(position), m_size(size) {}
    void close() override {
        ++*m_closed;
        delete this;
    }
    bool isAtEnd() override { return m_position == m_size; }
    bool read(void *, uint32_t, uint32_t &r_count) override {
        r_count = 0;
        return false;
    }
    bool write(const void *, uint32_t) override { return false; }
    bool seek(int64_t, int) override { return false; }
    bool truncate() override { return false; }
    bool sync() override { return false; }
    bool flush() override { return false; }
    bool putBack(uint8_t) override { return false; }
    uint64_t tell() override { return m_position; }
    void *getNative() override { return nullptr; }
    uint64_t getSize() override { return m_size; }
    bool takeBuffer(void *&, uint32_t &) override { return false; }

private:
    int *m_closed;
    uint64_t m_position;
    uint64_t m_size;
};

// The caller owns the returned reference. It is either passed on to a table entry or released with
// QKValueRelease.
QKNameRef Name(const char *text) {
    QKNameRef name = nullptr;
    QKNameCreateWithNativeChars(text, uint32_t(strlen(text)), name);
    return name;
}

// Adds a record (the table takes the name's reference).
void Add(QKOpenTable &table, const char *name, uint32_t process_id, QKFileHandle *read, QKFileHandle *write) {
    QKOpenEntry *entry = QKOpenTableReserve(table);
    // A fatal assertion returns from this helper only, so the calling test would carry on without
    // the entry.
    ASSERT_NE(nullptr, entry);
    entry->name = Name(name);
    entry->mode = 1;
    entry->process_id = process_id;
    entry->read_handle = read;
    entry->write_handle = write;
    QKOpenTableCommit(table);
}

// Works from the last entry backwards, so that no remaining entry has to move. Handles are closed
// before their entry goes, and one that serves for both reading and writing is closed once, since
// closing deletes it.
void Empty(QKOpenTable &table) {
    while (table.count > 0) {
        QKOpenEntry &entry = table.entries[table.count - 1];
        if (entry.read_handle != nullptr)
            entry.read_handle->close();
        if (entry.write_handle != nullptr && entry.write_handle != entry.read_handle)
            entry.write_handle->close();
        QKOpenTableRemove(table, table.count - 1);
    }
}

// Entries left over from another test would shift the indexes and counts expected here, hence the
// emptying on both sides.
class OpenTables : public testing::Test {
protected:
    void SetUp() override {
        Empty(QKopenfiles);
        Empty(QKopenprocesses);
    }
    void TearDown() override {
        Empty(QKopenfiles);
        Empty(QKopenprocesses);
    }
};

TEST_F(OpenTables, FindAnswersTheNewestEntryOfTheExactName) {
    Add(QKopenfiles, "data.txt", 0, nullptr, nullptr);
    Add(QKopenfiles, "other", 0, nullptr, nullptr);
    Add(QKopenfiles, "data.txt", 0, nullptr, nullptr);
    QKNameRef name = Name("data.txt"), upper = Name("DATA.TXT"), missing = Name("nothing");
    // Starts at a value that is no valid index, so the 2 must come from the lookup. "data.txt"
    // sits at 0 and 2, and the later one wins.
    uint32_t index = 99;
    ASSERT_TRUE(QKOpenFilesFind(name, index));
    EXPECT_EQ(2u, index);
    // Names are exact here: another case is another file name.
    EXPECT_FALSE(QKOpenFilesFind(upper, index));
    EXPECT_FALSE(QKOpenFilesFind(missing, index));
    QKValueRelease(name);
    QKValueRelease(upper);
    QKValueRelease(missing);
}

TEST_F(OpenTables, ClosingAFileClosesOneHandleAndClosesTheGap) {
    CloseLog both, write_only;
    Add(QKopenfiles, "both", 0, new FakeHandle(&both.read_closed, 0, 0), new FakeHandle(&both.write_closed, 0, 0));
    Add(QKopenfiles, "writer", 0, nullptr, new FakeHandle(&write_only.write_closed, 0, 0));
    QKNameRef name = Name("both"), writer = Name("writer");
    // The entry is about to be removed while its write handle stays open, so the pointer is saved
    // here to be closed at the end of the test.
    QKFileHandle *left_open = QKopenfiles.entries[0].write_handle;

    // With two handles only the read handle is closed, and the entry goes all the same. "writer"
    // then moves from index 1 to 0.
    ASSERT_TRUE(QKOpenFilesClose(name));
    EXPECT_EQ(1, both.read_closed);
    EXPECT_EQ(0, both.write_closed);
    ASSERT_EQ(1u, QKopenfiles.count);
    // Compares references, not texts: the same text yields the same name reference, which lookup
    // by name can rely on.
    EXPECT_EQ(writer, QKopenfiles.entries[0].name);
    EXPECT_FALSE(QKOpenFilesClose(name));

    // Without a read handle it is the write handle that gets closed.
    ASSERT_TRUE(QKOpenFilesClose(writer));
    EXPECT_EQ(1, write_only.write_closed);
    EXPECT_EQ(0u, QKopenfiles.count);
    left_open->close();
    QKValueRelease(name);
    QKValueRelease(writer);
}

// A process id of 0 marks an ended process. Of the four entries the first and third go, and the
// two that stay keep their order.
TEST_F(OpenTables, SweepRemovesEndedProcessesWhoseOutputIsConsumed) {
    CloseLog unread, consumed, running;
    // Ended, no handles: goes.
    Add(QKopenprocesses, "neither", 0, nullptr, nullptr);
    // Ended with output left (position 3 of 10): stays.
    Add(QKopenprocesses, "unread", 0, new FakeHandle(&unread.read_closed, 3, 10), nullptr);
    // Ended with its output at its end: goes, both handles closed.
    Add(QKopenprocesses, "consumed", 0, new FakeHandle(&consumed.read_closed, 10, 10),
        new FakeHandle(&consumed.write_closed, 0, 0));
    // Running: never swept, whatever its handles.
    Add(QKopenprocesses, "running", 1234, new FakeHandle(&running.read_closed, 10, 10), nullptr);

    QKOpenProcessesSweep();
    ASSERT_EQ(2u, QKopenprocesses.count);
    EXPECT_STREQ("unread", QKStringGetCString(QKNameGetString(QKopenprocesses.entries[0].name)));
    EXPECT_STREQ("running", QKStringGetCString(QKNameGetString(QKopenprocesses.entries[1].name)));
    EXPECT_EQ(0, unread.read_closed);
    EXPECT_EQ(1, consumed.read_closed);
    EXPECT_EQ(1, consumed.write_closed);
    EXPECT_EQ(0, running.read_closed);

    // Finding sweeps first.
    QKopenprocesses.entries[1].process_id = 0;
    QKNameRef name = Name("running");
    uint32_t index;
    EXPECT_FALSE(QKOpenProcessesFind(name, index));
    EXPECT_EQ(1, running.read_closed);
    EXPECT_EQ(1u, QKopenprocesses.count);
    QKValueRelease(name);
}

} // namespace
