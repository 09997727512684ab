// Builds project capsules by hand for the tests and the fuzzer's seeds: sections framed
// byte by byte, a digest over what precedes it, raw deflate through zlib and the 4
// trailing bytes. Nothing here checks what it writes: broken capsules are the point.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

#include "util/digest.h"

class QKTestCapsuleBuilder {
public:
    static void Word(std::string &out, uint32_t word) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char(uint8_t(word >> shift)));
    }

    // A section with its plain header (type < 128, length < 2^24) and zero padding.
    QKTestCapsuleBuilder &section(uint32_t type, const std::string &data) {
        Word(m_inflated, (type & 0x7F) << 24 | uint32_t(data.size() & 0xFFFFFF));
        return body(data);
    }
    // An extended header: the first word's low bits, then the second word as given.
    QKTestCapsuleBuilder &extended(uint32_t type_low, uint32_t length_low, uint32_t second,
                                   const std::string &data) {
        Word(m_inflated, 0x80000000u | (type_low & 0x7F) << 24 | (length_low & 0xFFFFFF));
        Word(m_inflated, second);
        return body(data);
    }
    // A header that promises length bytes, followed by only the data given (no padding).
    QKTestCapsuleBuilder &promise(uint32_t type, uint32_t length, const std::string &data) {
        Word(m_inflated, (type & 0x7F) << 24 | (length & 0xFFFFFF));
        m_inflated += data;
        return *this;
    }
    // A digest section over every byte so far.
    QKTestCapsuleBuilder &digest() { return section(2, md5(m_inflated)); }
    QKTestCapsuleBuilder &raw(const std::string &bytes) {
        m_inflated += bytes;
        return *this;
    }

    const std::string &inflated() const { return m_inflated; }

    // The capsule: raw deflate of the sections, zeros up to a multiple of 4, the 4 trailing
    // bytes.
    std::string capsule(int level = Z_DEFAULT_COMPRESSION) const { return Padded(Deflate(m_inflated, level)) + std::string(4, '\0'); }
    static std::string Padded(const std::string &deflated) {
        return deflated + std::string((4 - deflated.size() % 4) % 4, '\0');
    }

    static std::string md5(const std::string &bytes) {
        uint8_t d[16];
        QKMD5Digest(bytes.data(), int64_t(bytes.size()), d);
        return std::string(reinterpret_cast<const char *>(d), 16);
    }

    static std::string Deflate(const std::string &bytes, int level = Z_DEFAULT_COMPRESSION) {
        z_stream z = {};
        deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&z, uLong(bytes.size())), '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        z.avail_in = uInt(bytes.size());
        z.next_out = reinterpret_cast<Bytef *>(&out[0]);
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

private:
    QKTestCapsuleBuilder &body(const std::string &data) {
        m_inflated += data;
        m_inflated.append((4 - data.size() % 4) % 4, '\0');
        return *this;
    }

    std::string m_inflated;
};
