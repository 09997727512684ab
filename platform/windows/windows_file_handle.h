// The Windows byte streams: files, pipes, devices and standard streams over Windows
// handles, and read-only memory streams over mapped views of files.
#pragma once

#include "platform/services/file_handle.h"

// A Windows file, pipe, device or standard stream. Pipe reads never wait for data.
class QKWindowsFileHandle : public QKFileHandle {
public:
    QKWindowsFileHandle(void *handle, bool is_pipe);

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
    bool readPipe(uint8_t *buffer, uint32_t length, uint32_t &r_count);
    bool readFile(uint8_t *buffer, uint32_t length, uint32_t &r_count);

    void *m_handle;
    int m_put_back; // 0-255, or -1 for none
    bool m_is_pipe;
    bool m_at_end;
};

// A read-only memory stream over a mapped view of a file.
class QKMappedFileHandle : public QKMemoryFileHandle {
public:
    QKMappedFileHandle(const void *view, uint32_t length, void *mapping);
    void close() override;

private:
    void *m_mapping;
};
