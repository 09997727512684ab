// The compress and decompress filters over 16 MiB against zlib's own compress2 and
// uncompress of the same bytes (the filters add only the gzip framing and a CRC-32 pass),
// and the engine's MD5 and SHA-1 over 64 MiB against OpenSSL's in the same run.
//
//   build/bench/bench/bench_util_filters [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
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

void BM_GzipCompress(benchmark::State &state) {
    for (auto _ : state) {
        QKDataRef out;
        if (!QKGzipCompress(ContentData(), out)) {
            state.SkipWithError("compress failed");
            break;
        }
        state.counters["ratio"] = double(QKDataGetByteCount(out)) / kCompressSize;
        QKValueRelease(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCompressSize));
}

void BM_ZlibCompress2(benchmark::State &state) {
    const std::vector<uint8_t> &in = Content();
    std::vector<uint8_t> out(compressBound(uLong(in.size())));
    for (auto _ : state) {
        uLongf n = uLongf(out.size());
        if (compress2(out.data(), &n, in.data(), uLong(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
            state.SkipWithError("compress2 failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        state.counters["ratio"] = double(n) / kCompressSize;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCompressSize));
}

void BM_GzipDecompress(benchmark::State &state) {
    QKDataRef gz = CompressedData();
    for (auto _ : state) {
        QKDataRef out;
        if (!QKGzipDecompress(gz, out) || QKDataGetByteCount(out) != kCompressSize) {
            state.SkipWithError("decompress failed");
            break;
        }
        QKValueRelease(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCompressSize));
}

void BM_ZlibUncompress(benchmark::State &state) {
    const std::vector<uint8_t> &in = Content();
    std::vector<uint8_t> packed(compressBound(uLong(in.size())));
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, in.data(), uLong(in.size()), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        uLongf n = uLongf(out.size());
        if (uncompress(out.data(), &n, packed.data(), packedSize) != Z_OK || n != in.size()) {
            state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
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

void BM_EngineMD5(benchmark::State &state) {
    const std::vector<uint8_t> &in = DigestInput();
    uint8_t digest[16];
    for (auto _ : state) {
        QKMD5Digest(in.data(), int64_t(in.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestSize));
}

void BM_EngineSHA1(benchmark::State &state) {
    const std::vector<uint8_t> &in = DigestInput();
    uint8_t digest[20];
    for (auto _ : state) {
        QKSHA1Digest(in.data(), int64_t(in.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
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
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDigestSize));
}

void BM_OpenSSLMD5(benchmark::State &state) {
    RunOpenSSL(state, EVP_md5());
}

void BM_OpenSSLSHA1(benchmark::State &state) {
    RunOpenSSL(state, EVP_sha1());
}

BENCHMARK(BM_GzipCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineMD5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSLMD5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSHA1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSLSHA1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (!QKFoundationInitialize()) {
        fprintf(stderr, "the value library did not initialise\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QKFoundationFinalize();
    return 0;
}
