#include "tools/packer/capsule_writer.h"

namespace {

void PutWord(uint8_t *out, uint32_t word) {
    out[0] = uint8_t(word >> 24);
    out[1] = uint8_t(word >> 16);
    out[2] = uint8_t(word >> 8);
    out[3] = uint8_t(word);
}

} // namespace

QKCapsuleWriter::QKCapsuleWriter() {
    QKMD5Init(m_md5);
    m_ready = deflateInit2(&m_zstream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
}

QKCapsuleWriter::~QKCapsuleWriter() {
    if (m_ready)
        deflateEnd(&m_zstream);
}

// Deflates the bytes into the output; every byte also goes into the running digest.
bool QKCapsuleWriter::feed(const void *data, size_t length, int flush) {
    if (!m_ready || m_finished)
        return false;
    QKMD5Update(m_md5, data, int64_t(length));
    m_inflated += length;
    const Bytef *next = static_cast<const Bytef *>(data);
    size_t left = length;
    uint8_t chunk[16384];
    for (;;) {
        // zlib counts input in 32-bit units: hand over at most 1 GiB at a time.
        uInt step = uInt(left < (1u << 30) ? left : (1u << 30));
        m_zstream.next_in = const_cast<Bytef *>(next);
        m_zstream.avail_in = step;
        int last = step == left ? flush : Z_NO_FLUSH;
        int status;
        do {
            m_zstream.next_out = chunk;
            m_zstream.avail_out = sizeof chunk;
            status = deflate(&m_zstream, last);
            if (status == Z_STREAM_ERROR)
                return false;
            m_out.append(reinterpret_cast<char *>(chunk), sizeof chunk - m_zstream.avail_out);
        } while (m_zstream.avail_out == 0 || (last == Z_FINISH && status != Z_STREAM_END));
        next += step - m_zstream.avail_in;
        left -= step - m_zstream.avail_in;
        if (left == 0)
            return true;
    }
}

bool QKCapsuleWriter::addSection(uint32_t type, const void *data, uint32_t length) {
    if (type >= 0x80000000u)
        return false;
    uint8_t header[8];
    size_t header_length = 4;
    if (type < 0x80 && length < 0x1000000) {
        PutWord(header, type << 24 | length);
    } else {
        // The second word carries the type's bits from 7 up and the length's top byte.
        PutWord(header, 0x80000000u | (type & 0x7F) << 24 | (length & 0xFFFFFF));
        PutWord(header + 4, (type >> 7) << 8 | length >> 24);
        header_length = 8;
    }
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    size_t padding = (4 - length % 4) % 4;
    return feed(header, header_length, Z_NO_FLUSH) && (length == 0 || feed(data, length, Z_NO_FLUSH)) &&
           (padding == 0 || feed(kZeros, padding, Z_NO_FLUSH));
}

bool QKCapsuleWriter::addDigest() {
    uint8_t digest[16];
    QKMD5FinalCopy(m_md5, digest);
    return addSection(2, digest, sizeof digest);
}

bool QKCapsuleWriter::finish() {
    uint8_t end[4] = {0, 0, 0, 0};
    if (!feed(end, sizeof end, Z_FINISH))
        return false;
    m_finished = true;
    m_out.append((4 - m_out.size() % 4) % 4, '\0');
    m_out.append(4, '\0');
    return true;
}
