// What the run-length, import and export tests share: the build-time fixtures folder, file
// bytes, hex, memory streams, and a stream whose writes fail.
#pragma once

#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline std::string FixturePath(const std::string &name) {
    const char *d = std::getenv("QK_IMAGE_FIXTURES");
    return std::string(d != nullptr ? d : "tests/images/fixtures") + "/" + name;
}

inline Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes FromHex(const std::string &hex) {
    Bytes out;
    if (hex == "-")
        return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline Bytes Block(const uint8_t *data, uint32_t size) {
    return data == nullptr ? Bytes() : Bytes(data, data + size);
}

// The bytes a writer put into a writable memory stream, which is closed.
inline Bytes TakeBytes(QKFileHandle *stream) {
    void *bytes = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(0u, QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count));
    Bytes out(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
    QKMemoryDeallocate(bytes);
    return out;
}

// A stream that takes the first `room` bytes and then fails every write (a full disk).
class FailingStream : public QKFileHandle {
public:
    explicit FailingStream(uint64_t room) : m_room(room) {}
    void close() override { delete this; }
    bool isAtEnd() override { return true; }
    bool read(void *, uint32_t, uint32_t &r_count) override {
        r_count = 0;
        return false;
    }
    bool write(const void *bytes, uint32_t length) override {
        if (length > m_room)
            return false;
        m_room -= length;
        m_taken.insert(m_taken.end(), static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + length);
        return true;
    }
    bool seek(int64_t, int) override { return false; }
    bool truncate() override { return false; }
    bool sync() override { return true; }
    bool flush() override { return true; }
    bool putBack(uint8_t) override { return false; }
    uint64_t tell() override { return m_taken.size(); }
    void *getNative() override { return nullptr; }
    uint64_t getSize() override { return m_taken.size(); }
    bool takeBuffer(void *&, uint32_t &) override { return false; }
    Bytes m_taken;

private:
    uint64_t m_room;
};
