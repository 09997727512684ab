#include "kernel/payload_file_writer.h"

#include <cstdlib>
#include <system_error>

#include "kernel/binary_patch.h"

QKPayloadFileWriter::~QKPayloadFileWriter() {
    stop();
    free(m_ring);
}

bool QKPayloadFileWriter::start() {
    if (m_ring != nullptr)
        return false;
    m_ring = static_cast<uint8_t *>(malloc(size_t(kRegionSize) * kRegionCount));
    if (m_ring == nullptr)
        return false;
    // The library reports a thread it cannot make by throwing; it stops here.
    try {
        m_thread = std::thread(&QKPayloadFileWriter::loop, this);
    } catch (const std::system_error &) {
        free(m_ring);
        m_ring = nullptr;
        return false;
    }
    return true;
}

uint8_t *QKPayloadFileWriter::NextRegion(void *writer, uint32_t &r_capacity) {
    return static_cast<QKPayloadFileWriter *>(writer)->nextRegion(r_capacity);
}

uint8_t *QKPayloadFileWriter::nextRegion(uint32_t &r_capacity) {
    r_capacity = kRegionSize;
    // A region inflate put nothing into is lent again.
    if (m_current != nullptr && m_filled == 0)
        return m_current;
    submit();
    std::unique_lock<std::mutex> lock(m_lock);
    // Region k takes the ring slot of region k - kRegionCount, which must be written first.
    m_done.wait(lock, [this] { return m_failed || m_lent - m_written < kRegionCount; });
    if (m_failed)
        return nullptr;
    lock.unlock();
    m_current = m_ring + (m_lent % kRegionCount) * kRegionSize;
    m_filled = 0;
    m_lent++;
    return m_current;
}

bool QKPayloadFileWriter::write(const void *bytes, uint32_t count) {
    if (m_current != nullptr && bytes == m_current + m_filled && count <= kRegionSize - m_filled) {
        // A write that fails shows at the next region or at finish.
        m_filled += count;
        return true;
    }
    return drain() && (count == 0 || m_sink.writeBytes(bytes, count));
}

bool QKPayloadFileWriter::finish() {
    bool ok = drain();
    stop();
    return ok;
}

// Hands the region last lent to the thread.
void QKPayloadFileWriter::submit() {
    if (m_current == nullptr)
        return;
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
        bool ok = skip || count == 0 || m_sink.writeBytes(bytes, count);
        lock.lock();
        if (!ok)
            m_failed = true;
        m_written = end;
        m_done.notify_one();
    }
}
