// Rebuilds a file from an old one and a copy-and-add difference.
//
// Patch layout, every number a big-endian 32-bit word read as signed:
//
//   0        C   length of the control block (a multiple of 4)
//   4        D   length of the difference block
//   8        E   length of the extra block
//   12       N   length of the new file
//   16       control block: triples (x, y, z)
//   16+C     difference block
//   16+C+D   extra block
//
// A triple takes x difference bytes, each added (mod 256) to the old byte at the same
// distance from the old position (old bytes outside the old data add nothing), then copies
// y extra bytes, then moves the old position by z. The new file is built whole in memory
// and handed to the output only when every triple was in range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A read-only view of a block in memory.
class QKPatchSource {
public:
    QKPatchSource(const void *bytes, size_t size)
        : m_bytes(static_cast<const uint8_t *>(bytes)), m_size(size), m_position(0) {}

    size_t size() const { return m_size; }
    size_t remaining() const { return m_size - m_position; }
    // Copies count bytes and advances; fails when fewer remain.
    bool readBytes(void *buffer, size_t count);
    // A big-endian 32-bit word; fails when fewer than 4 bytes remain.
    bool readWord(uint32_t &r_word);
    // The next count bytes in place, without a copy; fails when fewer remain.
    bool viewBytes(size_t count, const uint8_t *&r_bytes);

private:
    const uint8_t *m_bytes;
    size_t m_size;
    size_t m_position;
};

// Where the new file goes. Nothing is visible at the destination until commit.
class QKPatchSink {
public:
    virtual ~QKPatchSink() {}
    virtual bool rewind() = 0;
    virtual bool writeBytes(const void *bytes, size_t count) = 0;
    virtual bool writeWord(uint32_t word) = 0;  // big-endian
    // Makes what was written the destination's content.
    virtual bool commit() = 0;
};

// Minimal form: the platform's file handles are not built yet, so this sink works over the
// C library (binary mode), with the path as native text. It writes a new file beside the
// destination and renames it over the destination on commit; a sink destroyed without a
// commit removes that file, so a failed patch leaves the destination as it was. On Windows
// the C library's rename cannot replace a file, so the old destination is moved aside
// first (and back on failure): the replacement is not atomic there.
class QKPatchFileSink : public QKPatchSink {
public:
    QKPatchFileSink() {}
    ~QKPatchFileSink() override;
    QKPatchFileSink(const QKPatchFileSink &) = delete;
    QKPatchFileSink &operator=(const QKPatchFileSink &) = delete;

    // Creates the file beside path that commit will rename to path.
    bool open(const char *path);
    bool rewind() override;
    bool writeBytes(const void *bytes, size_t count) override;
    bool writeWord(uint32_t word) override;
    bool commit() override;
    // Closes and removes the file beside the destination when not committed.
    void abandon();

private:
    FILE *m_file = nullptr;
    bool m_committed = false;
    char *m_path = nullptr;
    char *m_temp_path = nullptr;
};

// True when the new file was built whole and written and committed to output.
bool QKPatchApply(QKPatchSource &patch, QKPatchSource &old_data, QKPatchSink &output);
bool QKPatchApplyOrdered(QKPatchSource &patch, QKPatchSource &old_data, QKPatchSink &output);
