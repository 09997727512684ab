// Writes a project capsule: typed sections on 4-byte boundaries, deflated raw (window bits
// -15) as they are added, with a digest section over every inflated byte before it, an end
// section, zero padding to a multiple of 4 and the 4 trailing bytes that the reader never
// inflates. The reader is formats/capsule.h.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

#include "util/digest.h"

class QKCapsuleWriter {
public:
    QKCapsuleWriter();
    ~QKCapsuleWriter();
    QKCapsuleWriter(const QKCapsuleWriter &) = delete;
    QKCapsuleWriter &operator=(const QKCapsuleWriter &) = delete;

    // A section of any type below 2^31 and any length below 2^32; the header is extended
    // when the type or the length does not fit the plain one.
    bool addSection(uint32_t type, const void *data, uint32_t length);
    // The digest of every inflated byte so far, as a section of type 2.
    bool addDigest();
    // The end section, the end of the deflate stream, the padding and the trailing bytes.
    // Nothing can be added afterwards.
    bool finish();

    const std::string &bytes() const { return m_out; }
    // The inflated length written so far (headers, data and padding).
    uint64_t inflatedLength() const { return m_inflated; }

private:
    bool feed(const void *data, size_t length, int flush);

    z_stream m_zstream{};
    bool m_ready = false;
    bool m_finished = false;
    QKMD5Context m_md5{};
    uint64_t m_inflated = 0;
    std::string m_out;
};
