// The compress and decompress filters over 16 MiB against zlib producing and reading the
// same gzip member (framing, CRC-32 and size), each side allocating its result, and the
// engine's MD5 and SHA-1 over 64 MiB against OpenSSL's in the same run.
//
//   build/bench/bench/bench_util_filters [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "util/digest.h"
#include "util/filters.h"

namespace {

// 16 << 20 is 16,777,216 bytes. Both sizes fit the 32-bit counts used by the engine's data values
// and by zlib's avail_in and avail_out.
constexpr size_t kCompressSize = 16u << 20;
constexpr size_t kDigestSize = 64u << 20;

// Deterministic content that compresses like real files: word-salad text with numbers,
// interleaved with blocks of noise.
std::vector<uint8_t> MakeContent(size_t size) {
    // The index below is taken modulo 28, the number of entries here, so the two must change
    // together.
    static const char *const words[] = {"the",     "install", "folder", "file",    "registry", "key",   "value",
                                        "set",     "put",     "into",   "card",    "stack",    "field", "button",
                                        "end",     "if",      "then",   "else",    "repeat",   "with",  "on",
                                        "mouseUp", "answer",  "return", "payload", "extract",  "patch", "manifest"};
    std::vector<uint8_t> out;
    out.reserve(size);
    // The seed must not be zero: shifts and exclusive-ors of zero give zero, and the generator
    // would never leave it.
    uint32_t state = 2463534242u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    while (out.size() < size) {
        uint32_t r = next();
        // One draw in 256 on average starts a block of 256 noise bytes, which hardly compress. The
        // inner test on size ends such a block early at the end of the content.
        if (r % 256 == 0) {
            for (int i = 0; i < 256 && out.size() < size; i++)
                out.push_back(uint8_t(next()));
            continue;
        }
        std::string w = words[r % 28];
        // Different bits of the same draw decide the separator and whether a number follows, so a
        // word usually costs a single step of the generator.
        w += (r >> 8) % 11 == 0 ? "\n" : " ";
        if ((r >> 16) % 3 == 0)
            w += std::to_string(next() % 100000);
        out.insert(out.end(), w.begin(), w.end());
    }
    // The last word can run past the end. Cutting to the exact size matters because Decompress
    // compares the unpacked length with kCompressSize.
    out.resize(size);
    return out;
}

const std::vector<uint8_t> &Content() {
    static const std::vector<uint8_t> content = MakeContent(kCompressSize);
    return content;
}

QKDataRef ContentData() {
    // Made on the first call and kept from then on, so callers use it without releasing it.
    static QKDataRef data = [] {
        QKDataRef d = nullptr;
        QKDataCreateWithBytes(Content().data(), uint32_t(Content().size()), d);
        return d;
    }();
    return data;
}

QKDataRef CompressedData() {
    // Compressed once by the engine. Both sides of Decompress read this same member, so they
    // unpack identical input.
    static QKDataRef data = [] {
        QKDataRef d = nullptr;
        QKGzipCompress(ContentData(), d);
        return d;
    }();
    return data;
}

void Compress(benchmark::State &state) {
    const std::vector<uint8_t> &in = Content();
    // Shared by both sides through capture by reference. Once false it stays false, because each
    // update starts with "ok &&", and the row is then marked as failed after the pair.
    bool ok = true;
    QKBenchPair(
        state, {"gzip compress 16 MiB", "zlib deflate with gzip framing", 1, double(kCompressSize)},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKDataRef out;
                ok = ok && QKGzipCompress(ContentData(), out);
                // Each result is released within its own run, so memory does not pile up over n
                // runs of 16 MiB.
                if (out != nullptr)
                    QKValueRelease(out);
            }
        },
        // zlib's own gzip framing (window bits 31: header, CRC-32 and size trailer) at the
        // same level, into a buffer allocated for each run as the engine's result is.
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // Zeroing the stream leaves its allocator fields null, which tells zlib to use its
                // default allocator. deflateInit2 reads them, so this must come first.
                z_stream z{};
                if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                    ok = false;
                    continue;
                }
                // deflateBound is asked after the stream is set up, so its answer covers the gzip
                // framing chosen there. With that much room, one deflate call with Z_FINISH can
                // complete the stream.
                std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())));
                // next_in is not const in zlib's default declaration, but deflate only reads
                // through it.
                z.next_in = const_cast<Bytef *>(in.data());
                z.avail_in = uInt(in.size());
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
                // Runs whether or not deflate reached the end, because the stream's internal
                // memory has to be freed in both cases.
                deflateEnd(&z);
                benchmark::DoNotOptimize(out.data());
            }
        });
    if (!ok)
        state.SkipWithError("compression failed");
}

void Decompress(benchmark::State &state) {
    QKDataRef gz = CompressedData();
    const uint8_t *bytes = QKDataGetBytePtr(gz);
    uint32_t count = QKDataGetByteCount(gz);
    // A gzip member ends with the unpacked size as four bytes, lowest first. For 16 MiB these are
    // 0, 0, 0 and 1, and 1 << 24 gives 16,777,216.
    uint32_t size = uint32_t(bytes[count - 4]) | uint32_t(bytes[count - 3]) << 8 | uint32_t(bytes[count - 2]) << 16 |
                    uint32_t(bytes[count - 1]) << 24;
    bool ok = true;
    QKBenchPair(
        state, {"gzip decompress 16 MiB", "zlib inflate with gzip framing", 1, double(kCompressSize)},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKDataRef out;
                // The unpacked length is checked too, so a short result that was reported as a
                // success still fails the row.
                ok = ok && QKGzipDecompress(gz, out) && QKDataGetByteCount(out) == kCompressSize;
                if (out != nullptr)
                    QKValueRelease(out);
            }
        },
        // zlib inflating the same member (checking its CRC-32 and size) into a buffer of the
        // size its trailer records, allocated for each run.
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // This form of new leaves the bytes unset, so the baseline is not charged for
                // clearing 16 MiB that inflate overwrites.
                std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
                z_stream z{};
                inflateInit2(&z, 15 + 16);
                z.next_in = const_cast<Bytef *>(bytes);
                z.avail_in = count;
                z.next_out = out.get();
                z.avail_out = size;
                // The buffer holds exactly the recorded size, so one call with Z_FINISH should
                // reach the end of the stream. Z_STREAM_END also means that zlib found the
                // trailer's CRC-32 and size correct.
                ok = ok && inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == kCompressSize;
                inflateEnd(&z);
                benchmark::DoNotOptimize(out.get());
            }
        });
    if (!ok)
        state.SkipWithError("decompression failed");
}

const std::vector<uint8_t> &DigestInput() {
    static const std::vector<uint8_t> input = [] {
        std::vector<uint8_t> v(kDigestSize);
        uint32_t x = 1;
        // A linear congruential generator that wraps at 32 bits. The top byte is used because the
        // low bits of such a generator repeat after short cycles. The first step gives
        // 1,015,568,748, whose top byte is 60.
        for (uint8_t &b : v)
            b = uint8_t((x = x * 1664525 + 1013904223) >> 24);
        return v;
    }();
    return input;
}

// Both digests share this body: the engine's function comes in as a pointer and OpenSSL's
// algorithm as its descriptor, so the two rows run on the same input under the same conditions.
void Digest(benchmark::State &state, const char *label, void (*engine)(const void *, int64_t, uint8_t *),
            const EVP_MD *md) {
    const std::vector<uint8_t> &in = DigestInput();
    bool ok = true;
    QKBenchPair(
        state, {label, "OpenSSL EVP_Digest", 1, double(kDigestSize)},
        [&](int64_t n) {
            // EVP_MAX_MD_SIZE is the largest digest OpenSSL produces, so the buffer has room for
            // the 16 bytes of MD5 and the 20 of SHA-1.
            uint8_t digest[EVP_MAX_MD_SIZE];
            for (int64_t k = 0; k < n; k++) {
                engine(in.data(), int64_t(in.size()), digest);
                benchmark::DoNotOptimize(digest);
            }
        },
        [&](int64_t n) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length;
            for (int64_t k = 0; k < n; k++) {
                // EVP_Digest returns 1 on success. The engine's function returns nothing, so ok
                // follows the OpenSSL side alone.
                ok = ok && EVP_Digest(in.data(), in.size(), digest, &length, md, nullptr) == 1;
                benchmark::DoNotOptimize(digest);
            }
        });
    if (!ok)
        state.SkipWithError("EVP_Digest failed");
}

void MD5(benchmark::State &state) { Digest(state, "MD5 of 64 MiB", QKMD5Digest, EVP_md5()); }
void SHA1(benchmark::State &state) { Digest(state, "SHA-1 of 64 MiB", QKSHA1Digest, EVP_sha1()); }

QK_BENCH_ROW(Compress, "Compress/zlib");
QK_BENCH_ROW(Decompress, "Decompress/zlib");
QK_BENCH_ROW(MD5, "MD5/openssl");
QK_BENCH_ROW(SHA1, "SHA1/openssl");

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize); }
