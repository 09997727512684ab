#include "formats/payload_file_writer.h"

#include <cstdlib>
#include <system_error>

#include "formats/binary_patch.h"

namespace {

// The kept ring. A "payloadProgress" handler may extract another entry while one is being
// written, or close the payload: the inner writer gets a ring of its own, and the kept one
// is freed once its writer is done with it.
uint8_t *s_ring = nullptr;
bool s_ring_busy = false;
bool s_ring_release = false;

}  // namespace

void QKPayloadFileWriter::ReleaseRing() {
    if (s_ring_busy) {
        s_ring_release = true;
        return;
    }
    free(s_ring);
    s_ring = nullptr;
}

QKPayloadFileWriter::~QKPayloadFileWriter() {
    stop();
    if (m_ring == nullptr)
        return;
    if (m_ring != s_ring) {
        free(m_ring);
        return;
    }
    s_ring_busy = false;
    if (s_ring_release) {
        s_ring_release = false;
        ReleaseRing();
    }
}

bool QKPayloadFileWriter::start(bool threaded) {
    if (m_ring != nullptr)
        return false;
    const size_t size = size_t(kRegionSize) * kRegionCount;
    if (s_ring_busy) {
        m_ring = static_cast<uint8_t *>(malloc(size));
    } else {
        if (s_ring == nullptr)
            s_ring = static_cast<uint8_t *>(malloc(size));
        s_ring_busy = s_ring != nullptr;
        m_ring = s_ring;
    }
    if (m_ring == nullptr)
        return false;
    m_threaded = threaded;
    return true;
}

// Before the first region is submitted: from here on the ring has all its regions. Under
// Wine a thread costs server round trips; an entry that never needs a second region is
// written without one.
void QKPayloadFileWriter::startThread() {
    m_threaded = false;
    // The library reports a thread it cannot make by throwing: the writing goes on in the
    // caller's thread, one region at a time.
    try {
        m_thread = std::thread(&QKPayloadFileWriter::loop, this);
    } catch (const std::system_error &) {
    }
}

uint8_t *QKPayloadFileWriter::nextRegion(uint32_t &r_capacity) {
    r_capacity = kRegionSize;
    // A region inflate put nothing into is lent again.
    if (m_current != nullptr && m_filled == 0)
        return m_current;
    if (!writeOutside())
        return nullptr;
    if (m_threaded && m_current != nullptr && !m_failed)
        startThread();
    submit();
    std::unique_lock<std::mutex> lock(m_lock);
    // Region k takes the ring slot of region k - count, which must be written first.
    m_done.wait(lock, [this] { return m_failed || m_lent - m_written < regionCount(); });
    if (m_failed)
        return nullptr;
    lock.unlock();
    m_current = m_ring + (m_lent % regionCount()) * kRegionSize;
    m_filled = 0;
    m_lent++;
    return m_current;
}

bool QKPayloadFileWriter::write(const void *bytes, uint32_t count) {
    if (m_current != nullptr && bytes == m_current + m_filled && count <= kRegionSize - m_filled) {
        // A write that fails shows at the next region or at finish.
        if (!writeOutside())
            return false;
        m_filled += count;
        return true;
    }
    // Pieces that follow one another elsewhere (an entry inflated ahead, delivered in place)
    // go out in one write when something else comes or at finish.
    const uint8_t *at = static_cast<const uint8_t *>(bytes);
    if (m_outside.count != 0 && at == m_outside.bytes + m_outside.count && count <= UINT32_MAX - m_outside.count) {
        m_outside.count += count;
        return true;
    }
    if (!writeOutside() || !drain())
        return false;
    if (count != 0)
        m_outside = {at, count};
    return true;
}

// Writes the pending bytes from elsewhere, in the caller's thread: the thread has written
// everything before them.
bool QKPayloadFileWriter::writeOutside() {
    Run run = m_outside;
    m_outside = {};
    if (run.count == 0 || writeRun(run.bytes, run.count))
        return true;
    std::lock_guard<std::mutex> lock(m_lock);
    m_failed = true;
    return false;
}

// Writes bytes of submitted regions; false once a write has failed.
bool QKPayloadFileWriter::writeRun(const uint8_t *bytes, uint32_t count) {
    return count == 0 || m_sink.writeBytes(bytes, count);
}

bool QKPayloadFileWriter::finish() {
    bool ok = writeOutside();
    ok = drain() && ok;
    stop();
    return ok;
}

// Hands the region last lent to the thread, or writes it when there is none.
void QKPayloadFileWriter::submit() {
    if (m_current == nullptr)
        return;
    if (!m_thread.joinable()) {
        if (!m_failed && !writeRun(m_current, m_filled))
            m_failed = true;
        m_submitted = m_written = m_lent;
        m_current = nullptr;
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue[(m_lent - 1) % kRegionCount] = {m_current, m_filled};
    m_submitted = m_lent;
    m_current = nullptr;
    m_work.notify_one();
}

// Waits until the thread has written everything submitted; true when every write succeeded.
bool QKPayloadFileWriter::drain() {
    submit();
    std::unique_lock<std::mutex> lock(m_lock);
    m_done.wait(lock, [this] { return m_written == m_submitted; });
    return !m_failed;
}

void QKPayloadFileWriter::stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        m_work.notify_one();
    }
    m_thread.join();
}

void QKPayloadFileWriter::loop() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || m_written < m_submitted; });
        if (m_stopping)
            return;
        // The submitted regions that follow one another in the ring go out in one write.
        uint64_t end = m_written;
        const uint8_t *bytes = m_queue[end % kRegionCount].bytes;
        uint32_t count = 0;
        while (end < m_submitted && m_queue[end % kRegionCount].bytes == bytes + count)
            count += m_queue[end++ % kRegionCount].count;
        bool skip = m_failed;
        lock.unlock();
        bool ok = skip || writeRun(bytes, count);
        lock.lock();
        if (!ok)
            m_failed = true;
        m_written = end;
        m_done.notify_one();
    }
}
