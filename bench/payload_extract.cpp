// Extracting a payload the size of the shipped installer's (about 140 MB of archive in 562
// deflated entries) through the archive reader, against plain zlib inflate of the same
// entries into memory, alone and with a CRC-32 check. The reader's goal is at least 0.9 of
// plain inflate's throughput. Also: the lookup of every name, the extraction through the
// installer's 1 MiB regions, and the peak memory of a whole install to files in a process of
// its own (the archive read from its file a block at a time).
//
//   build/bench/bench/bench_payload_extract [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/foundation.h"
#include "formats/binary_patch.h"
#include "formats/payload_archive.h"
#include "formats/payload_file_writer.h"
#include "tests/file_services.h"
#include "tests/formats/zip_builder.h"

namespace {

constexpr int kEntryCount = 562;

struct Payload {
    std::string archive;
    std::vector<std::string> names;
    std::vector<std::string> compressed; // the raw deflate stream of each entry
    std::vector<uint32_t> sizes;
    uint64_t total_size = 0;
    uint32_t largest = 0;
};

// Deterministic content: word-salad text (source files, scripts, documents) and
// binary-like blocks (code with repeated instruction patterns, tables, noise).
struct Generator {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    std::string text(size_t size) {
        static const char *const words[] = {"the",     "install", "folder", "file",    "registry", "key",   "value",
                                            "set",     "put",     "into",   "card",    "stack",    "field", "button",
                                            "end",     "if",      "then",   "else",    "repeat",   "with",  "on",
                                            "mouseUp", "answer",  "return", "payload", "extract",  "patch", "manifest",
                                            "version", "copy",    "delete", "of"};
        std::string out;
        out.reserve(size + 16);
        while (out.size() < size) {
            uint32_t r = next();
            out += words[r % 32];
            out += (r >> 8) % 11 == 0 ? "\n" : " ";
            if ((r >> 16) % 3 == 0)
                out += std::to_string(next() % 1000000);
        }
        out.resize(size);
        return out;
    }
    std::string binary(size_t size) {
        std::string out(size, '\0');
        size_t i = 0;
        while (i < size) {
            uint32_t r = next();
            size_t run = 16 + r % 240;
            switch ((r >> 12) % 8) {
            case 0: // noise
            case 4:
            case 5:
            case 6:
                for (size_t k = 0; k < run && i < size; k++)
                    out[i++] = char(next());
                break;
            case 1: // a repeated short pattern
                for (size_t k = 0; k < run && i < size; k++)
                    out[i++] = char((r >> (8 * (k % 3))) & 0xFF);
                break;
            case 2: // an earlier stretch again (code-like repetition)
                if (i > 4096) {
                    size_t from = i - 1 - next() % 4096;
                    for (size_t k = 0; k < run && i < size; k++)
                        out[i++] = out[from + k];
                    break;
                }
                [[fallthrough]];
            default: // zero padding
                for (size_t k = 0; k < run / 4 && i < size; k++)
                    out[i++] = 0;
                break;
            }
        }
        return out;
    }
};

const Payload &ThePayload() {
    static Payload payload = [] {
        Payload p;
        Generator g{0x9E3779B9u};
        QKTestZip zip;
        for (int i = 0; i < kEntryCount; i++) {
            // Sizes from 32 KB to about 4 MB; one entry in 16 is large.
            uint32_t r = g.next();
            size_t size = (i % 16 == 0) ? 2400000 + r % 1600000 : 32000 + r % 700000;
            bool is_text = i % 2 == 0;
            std::string data = is_text ? g.text(size) : g.binary(size);
            char name[64];
            snprintf(name, sizeof name, "%s/entry-%03d.%s", is_text ? "docs" : "bin", i, is_text ? "txt" : "dat");
            std::string deflated = QKTestDeflateRaw(data);
            p.names.push_back(name);
            p.sizes.push_back(uint32_t(data.size()));
            p.total_size += data.size();
            if (data.size() > p.largest)
                p.largest = uint32_t(data.size());
            zip.entries.push_back(QKTestZipEntry(name, std::move(data)).withRaw(deflated));
            p.compressed.push_back(std::move(deflated));
        }
        zip.trailing = std::string(4, '\0');
        p.archive = zip.build();
        zip.entries.clear();
        return p;
    }();
    return payload;
}

struct Sink {
    uint8_t *out;
    uint32_t size;
};

bool CopyOut(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t) {
    Sink *sink = static_cast<Sink *>(context);
    if (uint64_t(offset) + count > sink->size)
        return false;
    memcpy(sink->out + offset, bytes, count);
    return true;
}

// The archive opened and its names made once for the reader's rows.
struct OpenPayload {
    QKPayloadArchive *archive = nullptr;
    std::vector<QKStringRef> names;
    OpenPayload() {
        const Payload &p = ThePayload();
        if (!QKPayloadArchiveOpen(p.archive.data(), p.archive.size(), archive))
            return;
        names.resize(p.names.size());
        for (size_t i = 0; i < names.size(); i++)
            QKStringCreateWithNativeChars(p.names[i].data(), uint32_t(p.names[i].size()), names[i]);
    }
    ~OpenPayload() {
        for (QKStringRef n : names)
            QKValueRelease(n);
        QKPayloadArchiveFree(archive);
    }
};

enum class Check { kNone, kZlibCrc, kLibdeflateCrc };

// Plain zlib: each entry inflated in one call straight into memory, then (as any checking
// reader must) its CRC-32 computed with zlib's or libdeflate's implementation.
bool ZlibInflateAll(const Payload &p, std::vector<uint8_t> &out, Check check) {
    uint32_t crc = 0;
    for (size_t i = 0; i < p.compressed.size(); i++) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(p.compressed[i].data()));
        z.avail_in = uInt(p.compressed[i].size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        int status = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (status != Z_STREAM_END || z.total_out != p.sizes[i])
            return false;
        if (check == Check::kZlibCrc)
            crc = uint32_t(crc32(0, out.data(), p.sizes[i]));
        else if (check == Check::kLibdeflateCrc)
            crc = libdeflate_crc32(0, out.data(), p.sizes[i]);
        benchmark::DoNotOptimize(crc);
    }
    return true;
}

void Extract(benchmark::State &state, Check check, const char *baseline) {
    const Payload &p = ThePayload();
    OpenPayload open;
    if (open.archive == nullptr) {
        state.SkipWithError("archive did not open");
        return;
    }
    std::vector<uint8_t> out(p.largest);
    bool ok = true;
    QKBenchPair(
        state,
        {"extract every entry into memory (inflate, CRC-32 and size checked)", baseline, 1, double(p.total_size)},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (size_t i = 0; i < open.names.size(); i++) {
                    Sink sink{out.data(), p.sizes[i]};
                    ok = ok && QKPayloadArchiveExtract(open.archive, open.names[i], CopyOut, &sink);
                }
            benchmark::DoNotOptimize(out.data());
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                ok = ok && ZlibInflateAll(p, out, check);
            benchmark::DoNotOptimize(out.data());
        });
    if (!ok)
        state.SkipWithError("extraction failed");
}

void ExtractSameWork(benchmark::State &state) {
    Extract(state, Check::kLibdeflateCrc, "zlib inflate + libdeflate crc32 (the same work)");
}
void ExtractZlibCrc(benchmark::State &state) { Extract(state, Check::kZlibCrc, "zlib inflate + zlib crc32"); }
void ExtractInflateOnly(benchmark::State &state) {
    Extract(state, Check::kNone, "zlib inflate alone (goal: a ratio of at most 1.11, i.e. 0.9 of its speed)");
}

// The lookup alone: the reader finds each of the 562 names through its hash of the names;
// the baseline is the same linear scan over the names as std::strings, compared through the
// native lower-case table (lengths first).
void Lookup(benchmark::State &state) {
    const Payload &p = ThePayload();
    OpenPayload open;
    if (open.archive == nullptr) {
        state.SkipWithError("archive did not open");
        return;
    }
    auto equal = [](const std::string &a, const std::string &b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++)
            if (kQKNativeLowercaseTable[uint8_t(a[i])] != kQKNativeLowercaseTable[uint8_t(b[i])])
                return false;
        return true;
    };
    QKBenchPair(
        state, {"look up each of the 562 names", "linear scan, lower-case table comparison", double(p.names.size())},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (QKStringRef name : open.names) {
                    QKPayloadEntryInfo info;
                    benchmark::DoNotOptimize(QKPayloadArchiveDescribe(open.archive, name, info));
                }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (const std::string &name : p.names) {
                    size_t i = 0;
                    while (i < p.names.size() && !equal(p.names[i], name))
                        i++;
                    benchmark::DoNotOptimize(i);
                }
        });
}

// Extraction as the installer's file extraction asks for it: through regions of 1 MiB, so
// that an entry up to 1 MiB is inflated whole by libdeflate and a larger one streams through
// zlib region by region; the pieces are copied out as before.
struct RegionSink {
    std::vector<uint8_t> region = std::vector<uint8_t>(QKPayloadFileWriter::kRegionSize);
    Sink sink;
    static uint8_t *Next(void *context, uint32_t &r_capacity) {
        RegionSink *s = static_cast<RegionSink *>(context);
        r_capacity = uint32_t(s->region.size());
        return s->region.data();
    }
    static bool Deliver(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t total) {
        return CopyOut(&static_cast<RegionSink *>(context)->sink, bytes, count, offset, total);
    }
};

void ExtractRegions(benchmark::State &state) {
    const Payload &p = ThePayload();
    OpenPayload open;
    if (open.archive == nullptr) {
        state.SkipWithError("archive did not open");
        return;
    }
    std::vector<uint8_t> out(p.largest);
    RegionSink regions;
    QKPayloadOutput output = {RegionSink::Next, RegionSink::Deliver, &regions};
    bool ok = true;
    QKBenchPair(
        state,
        {"extract every entry through 1 MiB regions (up to 1 MiB inflated whole)",
         "zlib inflate + libdeflate crc32 (the same work)", 1, double(p.total_size)},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (size_t i = 0; i < open.names.size(); i++) {
                    regions.sink = Sink{out.data(), p.sizes[i]};
                    ok = ok && QKPayloadArchiveExtractTo(open.archive, open.names[i], output);
                }
            benchmark::DoNotOptimize(out.data());
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                ok = ok && ZlibInflateAll(p, out, Check::kLibdeflateCrc);
            benchmark::DoNotOptimize(out.data());
        });
    if (!ok)
        state.SkipWithError("extraction failed");
}

// One of /proc/self/status's sizes, in MiB.
double StatusMiB(const char *field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return double(strtoull(line.c_str() + n + 1, nullptr, 10)) / 1024;
    return 0;
}

bool PreadSource(void *context, uint64_t offset, void *buffer, uint32_t length) {
    int fd = *static_cast<int *>(context);
    uint8_t *at = static_cast<uint8_t *>(buffer);
    while (length != 0) {
        ssize_t got = pread(fd, at, length, off_t(offset));
        if (got <= 0)
            return false;
        at += got, offset += uint64_t(got), length -= uint32_t(got);
    }
    return true;
}

// An install as the installer does it, in a process of its own (so that the benchmark's own
// copy of the payload is not counted): the archive read from its file a block at a time,
// every entry extracted to a file of its own through the installer's sink and writer.
// Prints the process's peak resident memory before and after, in MiB.
int InstallProcess(const char *archive_path, const char *folder) {
    QKTestFileServices services;
    double before = StatusMiB("VmHWM:");
    int fd = open(archive_path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 1;
    QKPayloadArchive *archive = nullptr;
    bool ok = QKPayloadArchiveOpenSource({PreadSource, &fd}, uint64_t(st.st_size), archive);
    for (uint32_t i = 0; ok && i < archive->entry_count; i++) {
        QKStringRef target = nullptr;
        QKStringCreateWithCString((std::string(folder) + "/" + std::to_string(i)).c_str(), target);
        QKPayloadEntryInfo info;
        QKPayloadArchiveDescribe(archive, archive->entries[i].name, info);
        QKPatchFileSink sink(services);
        QKPayloadFileWriter writer(sink);
        ok = sink.open(target) && sink.presize(info.size) && writer.start(info.size > writer.kRegionSize);
        QKPayloadOutput output = {
            [](void *c, uint32_t &r) { return static_cast<QKPayloadFileWriter *>(c)->nextRegion(r); },
            [](void *c, const void *b, uint32_t n, uint32_t, uint32_t) {
                return static_cast<QKPayloadFileWriter *>(c)->write(b, n);
            },
            &writer};
        ok = ok && QKPayloadArchiveExtractTo(archive, archive->entries[i].name, output);
        ok = writer.finish() && ok && sink.commit();
        QKValueRelease(target);
    }
    QKPayloadArchiveFree(archive);
    close(fd);
    printf("%.1f %.1f\n", before, StatusMiB("VmHWM:"));
    return ok ? 0 : 1;
}

void InstallMemory(benchmark::State &state) {
    const Payload &p = ThePayload();
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "qk-bench-install";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path archive_path = folder / "payload.zip";
    std::ofstream(archive_path, std::ios::binary).write(p.archive.data(), std::streamsize(p.archive.size()));
    double before = 0, after = 0;
    bool ok = false;
    for (auto _ : state) {
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string command = "'" + self + "' --install-memory '" + archive_path.string() + "' '" + folder.string() + "'";
        FILE *child = popen(command.c_str(), "r");
        ok = child != nullptr && fscanf(child, "%lf %lf", &before, &after) == 2;
        ok = child != nullptr && pclose(child) == 0 && ok;
    }
    fs::remove_all(folder);
    state.counters["peak_MiB"] = after;
    state.counters["peak_before_install_MiB"] = before;
    state.counters["payload_MiB"] = double(p.archive.size()) / (1024 * 1024);
    if (!ok)
        state.SkipWithError("install failed");
}

QK_BENCH_ROW(Lookup, "Lookup/linear_scan");
QK_BENCH_ROW(ExtractRegions, "ExtractRegions/zlib_libdeflate_crc");
BENCHMARK(InstallMemory)->Name("InstallMemory")->Unit(benchmark::kMillisecond)->Iterations(1);
QK_BENCH_ROW(ExtractSameWork, "Extract/zlib_libdeflate_crc");
QK_BENCH_ROW(ExtractZlibCrc, "Extract/zlib_crc");
QK_BENCH_ROW(ExtractInflateOnly, "Extract/zlib_inflate");

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "--install-memory") == 0)
        return QKFoundationInitialize() ? InstallProcess(argv[2], argv[3]) : 1;
    return QKBenchMain(argc, argv, QKFoundationInitialize, QKFoundationFinalize);
}
