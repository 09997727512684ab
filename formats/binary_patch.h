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

#include "foundation/foundation.h"
#include "platform/services/system_services.h"

class QKFileHandle;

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

// A sink over the system services' file handles. It writes the new file beside the
// destination ("<destination>.~0.partial": a stale one of that name, left by a run that was
// killed, is emptied by the create) and on commit flushes it to the disk and puts it in the
// destination's place in one step (the services' replaceFile), so that a power cut leaves
// either the old file or the whole new one. A sink destroyed without a commit deletes its
// file, so a failed patch or extraction leaves the destination as it was. Paths are native
// paths; the services object must outlive the sink.
class QKPatchFileSink : public QKPatchSink {
public:
    // What failed first, for the message.
    enum Failure { kFailureNone, kFailureOpen, kFailureWrite, kFailureFlush, kFailureReplace };

    explicit QKPatchFileSink(QKSystemServices &services) : m_services(services) {}
    ~QKPatchFileSink() override;
    QKPatchFileSink(const QKPatchFileSink &) = delete;
    QKPatchFileSink &operator=(const QKPatchFileSink &) = delete;

    // Creates the file beside the destination that commit will rename to it.
    bool open(QKStringRef native_path);
    bool rewind() override;
    // May run on a writer thread: the failure and its system error are recorded there.
    bool writeBytes(const void *bytes, size_t count) override;
    bool writeWord(uint32_t word) override;
    bool commit() override;
    // Sizes the new file up front where the file allows it, so that writing fills space
    // already given; false only when the file cannot be made ready to write from its start.
    bool presize(uint64_t size);
    // The modification time commit gives the new file (none: the time of writing).
    void setModificationTime(const QKLocalDateTime &time);
    // Closes and deletes the file beside the destination when not committed.
    void abandon();

    Failure failure() const { return m_failure; }
    // The services' system error of the first failure (0 when none was recorded).
    uint32_t systemError() const { return m_system_error; }

private:
    bool fail(Failure failure);

    QKSystemServices &m_services;
    QKFileHandle *m_file = nullptr;
    QKStringRef m_path = nullptr;
    QKStringRef m_partial_path = nullptr;
    bool m_committed = false;
    bool m_has_time = false;
    QKLocalDateTime m_time = {};
    Failure m_failure = kFailureNone;
    uint32_t m_system_error = 0;
};

// True when the new file was built whole and written and committed to output.
bool QKPatchApply(QKPatchSource &patch, QKPatchSource &old_data, QKPatchSink &output);
bool QKPatchApplyOrdered(QKPatchSource &patch, QKPatchSource &old_data, QKPatchSink &output);
