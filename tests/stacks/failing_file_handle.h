// A writable memory stream that fails one chosen write (the n-th, counting from 1) and every
// write after it, as a full disk would; 0 never fails. Reads can be cut short the same way:
// a readable stream over bytes that fails once it has delivered a given number of them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services/file_handle.h"

class FailingWriteHandle : public QKMemoryFileHandle {
public:
    explicit FailingWriteHandle(uint32_t failing_write) : m_failing(failing_write) {}
    bool write(const void *bytes, uint32_t length) override {
        m_writes++;
        if (m_failing != 0 && m_writes >= m_failing)
            return false;
        return QKMemoryFileHandle::write(bytes, length);
    }
    uint32_t writes() const { return m_writes; }
    std::string bytes() { return std::string(static_cast<const char *>(getNative()), size_t(getSize())); }

private:
    uint32_t m_failing;
    uint32_t m_writes = 0;
};

struct FailingReadBytes {
    std::string copy;
};

// The bytes live in the first base, so that they exist before the stream that borrows them.
class FailingReadHandle : private FailingReadBytes, public QKMemoryFileHandle {
public:
    FailingReadHandle(const std::string &bytes, uint32_t readable)
        : FailingReadBytes{bytes}, QKMemoryFileHandle(copy.data(), uint32_t(copy.size())), m_readable(readable) {}
    bool read(void *buffer, uint32_t length, uint32_t &r_count) override {
        if (tell() + length > m_readable) {
            r_count = 0;
            return false;
        }
        return QKMemoryFileHandle::read(buffer, length, r_count);
    }

private:
    uint64_t m_readable;
};
