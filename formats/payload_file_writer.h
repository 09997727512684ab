// Writes an entry's inflated bytes to its file on a thread of its own while the next bytes
// inflate. The bytes stay where inflate put them: the writer lends regions of its ring to
// the archive reader (QKPayloadOutput::next_region), and once the reader has delivered a
// region's pieces and asks for the next one, the filled region goes to the thread, which
// writes the regions in the order they were lent, each in one call (consecutive ones in
// one call together). Bytes that lie elsewhere (a stored entry, delivered in place) are
// written by the caller once the thread has caught up, consecutive pieces in one call. Every
// write but an entry's last is at least one 64 KiB block.
//
// The sink is touched by one thread at a time: the writer's between start and finish, the
// caller's otherwise. A write that fails stops the writing: nothing after it is written,
// the next region is refused, and finish answers false.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class QKPatchSink;

class QKPayloadFileWriter {
public:
    // 4 regions of 1 MiB: inflate runs up to 3 regions ahead of the disk. Large regions
    // keep the hand-overs few: under Wine each one is a round trip to its server.
    static constexpr uint32_t kRegionSize = 1024 * 1024;
    static constexpr uint32_t kRegionCount = 4;

    explicit QKPayloadFileWriter(QKPatchSink &sink) : m_sink(sink) {}
    // Stops the thread; what it had not written yet is dropped.
    ~QKPayloadFileWriter();
    QKPayloadFileWriter(const QKPayloadFileWriter &) = delete;
    QKPayloadFileWriter &operator=(const QKPayloadFileWriter &) = delete;

    // The ring; false when it cannot be had. With threaded the thread starts when inflate
    // asks for a second region, so that an entry delivered in place (inflated ahead) or
    // within one region costs no thread. Without a thread (none asked for, or none to be
    // had) the ring is one region, written in the caller's thread when it is full.
    bool start(bool threaded);
    // Whether the thread was started (for the tests).
    bool threadStarted() const { return m_thread.joinable(); }
    // A free region for inflate (waits for the thread when all are lent); none after a
    // failed write.
    uint8_t *nextRegion(uint32_t &r_capacity);
    // A delivered piece: inside the region last lent it is written with that region,
    // anything else right away.
    bool write(const void *bytes, uint32_t count);
    // Writes what is left, stops the thread; true when every byte was written.
    bool finish();

    // The ring is kept from one extraction to the next (fresh memory costs a page fault per
    // page); this frees it, or marks it to be freed when its writer is done.
    static void ReleaseRing();

private:
    struct Run {
        const uint8_t *bytes;
        uint32_t count;
    };
    uint32_t regionCount() const { return m_thread.joinable() ? kRegionCount : 1; }
    void submit();
    bool writeRun(const uint8_t *bytes, uint32_t count);
    bool writeOutside();
    bool drain();
    void stop();
    void loop();
    void startThread();

    QKPatchSink &m_sink;
    uint8_t *m_ring = nullptr;
    bool m_threaded = false;  // a thread asked for, not started yet
    // Owned by the caller's thread: the region last lent and how much of it was delivered.
    uint8_t *m_current = nullptr;
    uint32_t m_filled = 0;
    uint64_t m_lent = 0;
    Run m_outside = {};  // delivered pieces outside the ring, not written yet

    // Shared with the thread, under m_lock: the submitted regions in lending order; queue
    // slot k % kRegionCount holds region k. Without a thread only the caller's.
    std::mutex m_lock;
    std::condition_variable m_work;  // a region submitted, or stop
    std::condition_variable m_done;  // a region written, or a write failed
    Run m_queue[kRegionCount] = {};
    uint64_t m_submitted = 0;
    uint64_t m_written = 0;
    bool m_failed = false;
    bool m_stopping = false;
    std::thread m_thread;
};
