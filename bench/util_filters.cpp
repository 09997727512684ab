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

constexpr size_t kCompressSize = 16u << 20;
constexpr size_t kDigestSize = 64u << 20;

// Deterministic content that compresses like real files: word-salad text with numbers,
// interleaved with blocks of noise.
std::vector<uint8_t> MakeContent(size_t size) {
    static const char *const words[] = {"the",   "install", "folder", "file",   "registry", "key",    "value",
                                        "set",   "put",     "into",   "card",   "stack",    "field",  "button",
                                        "end",   "if",      "then",   "else",   "repeat",   "with",   "on",
                                        "mouseUp", "answer", "return", "payload", "extract", "patch", "manifest"};
    std::vector<uint8_t> out;
    out.reserve(size);
    uint32_t state = 2463534242u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    while (out.size() < size) {
        uint32_t r = next();
        if (r % 256 == 0) {
            for (int i = 0; i < 256 && out.size() < size; i++)
                out.push_back(uint8_t(next()));
            continue;
        }
        std::string w = words[r % 28];
        w += (r >> 8) % 11 == 0 ? "\n" : " ";
        if ((r >> 16) % 3 == 0)
            w += std::to_string(next() % 100000);
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

const std::vector<uint8_t> &Content() {
    static const std::vector<uint8_t> content = MakeContent(kCompressSize);
    return content;
}

QKDataRef ContentData() {
    static QKDataRef data = [] {
        QKDataRef d = nullptr;
        QKDataCreateWithBytes(Content().data(), uint32_t(Content().size()), d);
        return d;
    }();
    return data;
}

QKDataRef CompressedData() {
    static QKDataRef data = [] {
        QKDataRef d = nullptr;
        QKGzipCompress(ContentData(), d);
        return d;
    }();
    return data;
}

void Compress_Engine(benchmark::State &state) {
    for (auto _ : state) {
        QKDataRef out;
        if (!QKGzipCompress(ContentData(), out)) {
            state.SkipWithError("compress failed");
            break;
        }
        state.counters["ratio"] = double(QKDataGetByteCount(out)) / kCompressSize;
        QKValueRelease(out);
    }
    QKBenchRow(state, "gzip compress 16 MiB");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCompressSize));
}

// zlib's own gzip framing (window bits 31: header, CRC-32 and size trailer) at the same
// level, into a buffer allocated for each run as the engine's result is.
void Compress_Zlib(benchmark::State &state) {
    const std::vector<uint8_t> &in = Content();
    for (auto _ : state) {
        z_stream z{};
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            state.SkipWithError("deflateInit2 failed");
            break;
        }
        std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())));
        z.next_in = const_cast<Bytef *>(in.data());
        z.avail_in = uInt(in.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        int status = deflate(&z, Z_FINISH);
        state.counters["ratio"] = double(z.total_out) / kCompressSize;
        deflateEnd(&z);
        if (status != Z_STREAM_END) {
            state.SkipWithError("deflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    QKBenchRow(state, "zlib deflate with gzip framing");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCompressSize));
}

void Decompress_Engine(benchmark::State &state) {
    QKDataRef gz = CompressedData();
    for (auto _ : state) {
        QKDataRef out;
        if (!QKGzipDecompress(gz, out) || QKDataGetByteCount(out) != kCompressSize) {
            state.SkipWithError("decompress failed");
            break;
        }
        QKValueRelease(out);
    }
    QKBenchRow(state, "gzip decompress 16 MiB");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCompressSize));
}

// zlib inflating the same gzip member (checking its CRC-32 and size), into a buffer of the
// size its trailer records, allocated for each run.
void Decompress_Zlib(benchmark::State &state) {
    QKDataRef gz = CompressedData();
    const uint8_t *bytes = QKDataGetBytePtr(gz);
    uint32_t count = QKDataGetByteCount(gz);
    uint32_t size = uint32_t(bytes[count - 4]) | uint32_t(bytes[count - 3]) << 8 | uint32_t(bytes[count - 2]) << 16 |
                    uint32_t(bytes[count - 1]) << 24;
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
        z_stream z{};
        inflateInit2(&z, 15 + 16);
        z.next_in = const_cast<Bytef *>(bytes);
        z.avail_in = count;
        z.next_out = out.get();
        z.avail_out = size;
        int status = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (status != Z_STREAM_END || z.total_out != kCompressSize) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.get());
    }
    QKBenchRow(state, "zlib inflate with gzip framing");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCompressSize));
}

const std::vector<uint8_t> &DigestInput() {
    static const std::vector<uint8_t> input = [] {
        std::vector<uint8_t> v(kDigestSize);
        uint32_t x = 1;
        for (uint8_t &b : v)
            b = uint8_t((x = x * 1664525 + 1013904223) >> 24);
        return v;
    }();
    return input;
}

void MD5_Engine(benchmark::State &state) {
    const std::vector<uint8_t> &in = DigestInput();
    uint8_t digest[16];
    for (auto _ : state) {
        QKMD5Digest(in.data(), int64_t(in.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    QKBenchRow(state, "MD5 of 64 MiB");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestSize));
}

void SHA1_Engine(benchmark::State &state) {
    const std::vector<uint8_t> &in = DigestInput();
    uint8_t digest[20];
    for (auto _ : state) {
        QKSHA1Digest(in.data(), int64_t(in.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    QKBenchRow(state, "SHA-1 of 64 MiB");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestSize));
}

void RunOpenSSL(benchmark::State &state, const EVP_MD *md) {
    const std::vector<uint8_t> &in = DigestInput();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n;
    for (auto _ : state) {
        if (EVP_Digest(in.data(), in.size(), digest, &n, md, nullptr) != 1) {
            state.SkipWithError("EVP_Digest failed");
            break;
        }
        benchmark::DoNotOptimize(digest);
    }
    QKBenchRow(state, "OpenSSL EVP_Digest");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestSize));
}

void MD5_OpenSSL(benchmark::State &state) { RunOpenSSL(state, EVP_md5()); }
void SHA1_OpenSSL(benchmark::State &state) { RunOpenSSL(state, EVP_sha1()); }

BENCHMARK(Compress_Engine)->Name("Compress/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(Compress_Zlib)->Name("Compress/zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(Decompress_Engine)->Name("Decompress/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(Decompress_Zlib)->Name("Decompress/zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(MD5_Engine)->Name("MD5/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(MD5_OpenSSL)->Name("MD5/openssl")->Unit(benchmark::kMillisecond);
BENCHMARK(SHA1_Engine)->Name("SHA1/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(SHA1_OpenSSL)->Name("SHA1/openssl")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize); }
