// Byte streams: one abstract interface over the platform's files, pipes, devices and
// standard streams (platform/windows/windows_file_handle.h), blocks of memory (read-only or
// growable) and read callbacks. Operations answer a boolean; the stream helpers turn them
// into the engine's stream results (0 success, 2 error, 3 end of file).
#pragma once

#include <cstddef>
#include <cstdint>

// Whence values of seek.
constexpr int kQKFileSeekSet = 1;
constexpr int kQKFileSeekCurrent = 0;
constexpr int kQKFileSeekEnd = -1;

class QKFileHandle {
public:
    // Releases the system resources and deletes the handle object.
    virtual void close() = 0;
    // The end-of-file flag left by the last read.
    virtual bool isAtEnd() = 0;
    virtual bool read(void *buffer, uint32_t length, uint32_t &r_count) = 0;
    // Writes all bytes or fails.
    virtual bool write(const void *bytes, uint32_t length) = 0;
    virtual bool seek(int64_t offset, int whence) = 0;
    // Cuts the stream at the current position.
    virtual bool truncate() = 0;
    // Re-establishes the position between reading and writing.
    virtual bool sync() = 0;
    virtual bool flush() = 0;
    // Makes the next read return this byte first.
    virtual bool putBack(uint8_t byte) = 0;
    virtual uint64_t tell() = 0;
    // The system handle, or the memory block's address.
    virtual void *getNative() = 0;
    virtual uint64_t getSize() = 0;
    // Hands an in-memory stream's bytes to the caller (freed with QKMemoryDeallocate).
    virtual bool takeBuffer(void *&r_bytes, uint32_t &r_length) = 0;

protected:
    virtual ~QKFileHandle() {}
};

// A block of memory. A read-only stream lies over caller-owned bytes (capacity 0 with a
// buffer); a writable one starts empty and owns a buffer that grows by at least half its
// size, rounded up to a multiple of 4 KiB, so that small writes cost amortised constant
// time.
class QKMemoryFileHandle : public QKFileHandle {
public:
    // Read-only over the caller's bytes, which must outlive the handle.
    QKMemoryFileHandle(const void *bytes, uint32_t length);
    // Writable and empty.
    QKMemoryFileHandle();

    void close() override;
    bool isAtEnd() override;
    bool read(void *buffer, uint32_t length, uint32_t &r_count) override;
    bool write(const void *bytes, uint32_t length) override;
    bool seek(int64_t offset, int whence) override;
    bool truncate() override;
    bool sync() override;
    bool flush() override;
    bool putBack(uint8_t byte) override;
    uint64_t tell() override;
    void *getNative() override;
    uint64_t getSize() override;
    bool takeBuffer(void *&r_bytes, uint32_t &r_length) override;

protected:
    uint8_t *m_buffer;
    uint32_t m_position;
    uint32_t m_length;
    uint32_t m_capacity;
    bool m_at_end;
};

// The callbacks of a callback stream. read answers a stream result (0, 2 or 3); the seeks
// answer 0 on success.
struct QKFileHandleCallbacks {
    uint32_t (*read)(void *context, void *buffer, uint32_t length, uint32_t &r_count);
    uint64_t (*tell)(void *context);
    int (*seek_set)(void *context, int64_t offset);
    int (*seek_current)(void *context, int64_t offset);
};

// A read-only stream over a caller's context and callbacks (the embedded project capsule).
class QKCallbackFileHandle : public QKFileHandle {
public:
    QKCallbackFileHandle(const QKFileHandleCallbacks *callbacks, void *context);

    void close() override;
    bool isAtEnd() override;
    bool read(void *buffer, uint32_t length, uint32_t &r_count) override;
    bool write(const void *bytes, uint32_t length) override;
    bool seek(int64_t offset, int whence) override;
    bool truncate() override;
    bool sync() override;
    bool flush() override;
    bool putBack(uint8_t byte) override;
    uint64_t tell() override;
    void *getNative() override;
    uint64_t getSize() override;
    bool takeBuffer(void *&r_bytes, uint32_t &r_length) override;

private:
    void *m_context;
    const QKFileHandleCallbacks *m_callbacks;
    bool m_at_end;
};
