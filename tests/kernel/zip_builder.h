// Builds ZIP archives in memory for tests and benchmarks, with every field open to
// override so that damaged archives can be made on purpose. Header-only.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Raw deflate (window bits -15), as ZIP method 8 stores it.
inline std::string QKTestDeflateRaw(const std::string &data, int level = Z_DEFAULT_COMPRESSION) {
    // An empty string means failure. It cannot be mistaken for output, since even empty input
    // deflates to a short final block.
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    // deflateBound gives the worst-case size, so the one Z_FINISH call below has room to end the
    // stream without a loop.
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(&out[0]);
    z.avail_out = uInt(out.size());
    int status = deflate(&z, Z_FINISH);
    // Cuts the buffer from the worst-case size to the bytes written. It has to read total_out from
    // the stream state filled by deflate.
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

// The CRC of the uncompressed bytes, as both ZIP headers carry it. Empty data gives 0.
inline uint32_t QKTestCrc32(const std::string &data) {
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
}

// One archive member. Each with... method changes a copy and returns it, so a good entry can be
// kept and several damaged ones derived from it.
struct QKTestZipEntry {
    QKTestZipEntry(std::string n, std::string d, uint16_t m = 8)
        : name(std::move(n)), data(std::move(d)), method(m) {}

    // Overrides, chained: QKTestZipEntry("a", "x", 0).withCrc(1)
    QKTestZipEntry withRaw(std::string r) const { QKTestZipEntry e = *this; e.raw = std::move(r); return e; }
    QKTestZipEntry withCrc(uint32_t v) const { QKTestZipEntry e = *this; e.crc = v; return e; }
    QKTestZipEntry withSize(uint32_t v) const { QKTestZipEntry e = *this; e.size = v; return e; }
    QKTestZipEntry withCompressedSize(uint32_t v) const { QKTestZipEntry e = *this; e.compressed_size = v; return e; }
    QKTestZipEntry withLocalOffset(uint32_t v) const { QKTestZipEntry e = *this; e.local_offset = v; return e; }
    QKTestZipEntry withLocalNameLength(uint16_t v) const { QKTestZipEntry e = *this; e.local_name_length = v; return e; }
    QKTestZipEntry withLocalExtraLength(uint16_t v) const { QKTestZipEntry e = *this; e.local_extra_length = v; return e; }
    QKTestZipEntry withComment(std::string c) const { QKTestZipEntry e = *this; e.comment = std::move(c); return e; }

    std::string name;
    std::string data;    // the uncompressed bytes
    uint16_t method = 8;  // 0 stored, 8 deflated; any other value stores data as given
    // Unset and empty differ: an empty raw string stores no bytes at all. The CRC and the
    // uncompressed size still come from data, so raw bytes that do not decode to data make a
    // mismatch.
    std::optional<std::string> raw;  // the bytes stored as the entry's data, instead of
                                     // the data deflated (method 8) or as they are
    // Field overrides of the central record (the local header always says what is stored).
    std::optional<uint32_t> crc, size, compressed_size, local_offset;
    std::optional<uint16_t> local_name_length, local_extra_length;
    // Both go into the central record alone. The local header has no extra bytes, and its extra
    // length is 0 unless overridden.
    std::string extra, comment;
    uint16_t flags = 0;
};

// The archive as a whole. Fill in the entries and overrides, call build(), then use the recorded
// offsets to find or patch bytes in the string it returned.
struct QKTestZip {
    std::vector<QKTestZipEntry> entries;
    std::string comment;   // archive comment
    std::string leading;   // bytes before the first local header
    std::string trailing;  // bytes after the end record
    // These replace numbers in the end record and nothing else: the directory and the comment are
    // written in full whatever they claim.
    std::optional<uint16_t> disk_entries, total_entries, comment_length;
    std::optional<uint32_t> directory_size, directory_offset;

    // Filled by build(): where things went.
    std::vector<uint32_t> local_offsets;
    uint32_t directory_start = 0;
    uint32_t end_offset = 0;

    // Low byte first, as ZIP stores numbers: 0x0102 becomes 02 01. Bits above the low 16 are
    // dropped.
    static void put16(std::string &s, uint32_t v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    }
    static void put32(std::string &s, uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }

    std::string build() {
        std::string out = leading;
        // Central records are collected here while the local entries go to out, because the
        // directory has to follow the last entry's data.
        std::string directory;
        local_offsets.clear();
        for (const QKTestZipEntry &e : entries) {
            std::string stored;
            if (e.raw)
                stored = *e.raw;
            else if (e.method == 8)
                stored = QKTestDeflateRaw(e.data);
            else
                stored = e.data;
            // Worked out once and written to both headers, so an override of the CRC or of either
            // size shows in the local header as well as in the central record.
            uint32_t crc = e.crc.value_or(QKTestCrc32(e.data));
            uint32_t csize = e.compressed_size.value_or(uint32_t(stored.size()));
            uint32_t size = e.size.value_or(uint32_t(e.data.size()));
            // Taken before the header is appended, so it points at the signature. With 10 leading
            // bytes the first entry is at 10.
            uint32_t local = uint32_t(out.size());
            local_offsets.push_back(local);

            // The fixed part of a local header is 30 bytes. Entry "a" holding "x" with method 0
            // therefore takes 30 + 1 + 1 = 32 bytes.
            put32(out, 0x04034B50);
            put16(out, 20);
            put16(out, e.flags);
            put16(out, e.method);
            put16(out, 0);  // time
            put16(out, 0x21);  // date: 1980-01-01
            put32(out, crc);
            put32(out, csize);
            put32(out, size);
            // An override changes the number but not the name bytes below. A reader that trusts a
            // length of 5 for the name "a" starts the data 4 bytes late.
            put16(out, e.local_name_length.value_or(uint16_t(e.name.size())));
            put16(out, e.local_extra_length.value_or(0));
            out += e.name;
            out += stored;

            put32(directory, 0x02014B50);
            put16(directory, 20);
            put16(directory, 20);
            put16(directory, e.flags);
            put16(directory, e.method);
            put16(directory, 0);
            put16(directory, 0x21);
            put32(directory, crc);
            put32(directory, csize);
            put32(directory, size);
            put16(directory, uint32_t(e.name.size()));
            put16(directory, uint32_t(e.extra.size()));
            put16(directory, uint32_t(e.comment.size()));
            put16(directory, 0);  // disk
            put16(directory, 0);  // internal attributes
            put32(directory, 0);  // external attributes
            put32(directory, e.local_offset.value_or(local));
            directory += e.name;
            directory += e.extra;
            directory += e.comment;
        }
        // For that one-entry archive the directory starts at 32. Its record takes 46 + 1 bytes, so
        // end_offset is 79.
        directory_start = uint32_t(out.size());
        out += directory;
        end_offset = uint32_t(out.size());
        // The field has 16 bits, so the count wraps: 65537 entries would be written as 1.
        uint16_t count = uint16_t(entries.size());
        put32(out, 0x06054B50);
        put16(out, 0);
        put16(out, 0);
        put16(out, disk_entries.value_or(count));
        put16(out, total_entries.value_or(count));
        put32(out, directory_size.value_or(uint32_t(directory.size())));
        put32(out, directory_offset.value_or(directory_start));
        put16(out, comment_length.value_or(uint16_t(comment.size())));
        out += comment;
        out += trailing;
        return out;
    }
};
