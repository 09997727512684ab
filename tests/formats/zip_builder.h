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
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(&out[0]);
    z.avail_out = uInt(out.size());
    int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

inline uint32_t QKTestCrc32(const std::string &data) {
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
}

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
    std::optional<std::string> raw;  // the bytes stored as the entry's data, instead of
                                     // the data deflated (method 8) or as they are
    // Field overrides of the central record (the local header always says what is stored).
    std::optional<uint32_t> crc, size, compressed_size, local_offset;
    std::optional<uint16_t> local_name_length, local_extra_length;
    std::string extra, comment;
    uint16_t flags = 0;
};

struct QKTestZip {
    std::vector<QKTestZipEntry> entries;
    std::string comment;   // archive comment
    std::string leading;   // bytes before the first local header
    std::string trailing;  // bytes after the end record
    // Overrides of the end record. Counts past 65,535 are written as 0xFFFF, as writers do.
    std::optional<uint16_t> disk_entries, total_entries, comment_length;
    std::optional<uint32_t> directory_size, directory_offset;
    // A Zip64 end record and its locator before the end record, with the true counts and
    // offsets, as writers add them past 65,535 entries or 4 GiB.
    bool zip64 = false;

    // Filled by build(): where things went.
    std::vector<uint32_t> local_offsets;
    uint32_t directory_start = 0;
    uint32_t end_offset = 0;

    static void put16(std::string &s, uint32_t v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    }
    static void put32(std::string &s, uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }
    static void put64(std::string &s, uint64_t v) {
        put32(s, uint32_t(v));
        put32(s, uint32_t(v >> 32));
    }

    // End of central directory record (22 bytes); the archive comment follows it.
    static void putEnd(std::string &out, uint16_t disk_entries, uint16_t total_entries,
                       uint32_t directory_size, uint32_t directory_offset,
                       uint16_t comment_length) {
        put32(out, 0x06054B50);
        put16(out, 0);  // this disk
        put16(out, 0);  // disk where the directory starts
        put16(out, disk_entries);
        put16(out, total_entries);
        put32(out, directory_size);
        put32(out, directory_offset);
        put16(out, comment_length);
    }

    // Zip64 end record (56 bytes) and locator (20 bytes).
    static void putZip64End(std::string &out, uint64_t count, uint64_t size, uint64_t offset) {
        uint64_t at = out.size();
        put32(out, 0x06064B50);
        put64(out, 44);  // the bytes of the record after this field
        put16(out, 45);  // version made by
        put16(out, 45);  // version needed
        put32(out, 0);   // this disk
        put32(out, 0);   // disk where the directory starts
        put64(out, count);
        put64(out, count);
        put64(out, size);
        put64(out, offset);
        put32(out, 0x07064B50);
        put32(out, 0);  // disk of the Zip64 end record
        put64(out, at);
        put32(out, 1);  // disks in all
    }

    std::string build() {
        std::string out = leading;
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
            uint32_t crc = e.crc.value_or(QKTestCrc32(e.data));
            uint32_t csize = e.compressed_size.value_or(uint32_t(stored.size()));
            uint32_t size = e.size.value_or(uint32_t(e.data.size()));
            uint32_t local = uint32_t(out.size());
            local_offsets.push_back(local);

            put32(out, 0x04034B50);
            put16(out, 20);
            put16(out, e.flags);
            put16(out, e.method);
            put16(out, 0);  // time
            put16(out, 0x21);  // date: 1980-01-01
            put32(out, crc);
            put32(out, csize);
            put32(out, size);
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
        directory_start = uint32_t(out.size());
        out += directory;
        if (zip64)
            putZip64End(out, entries.size(), directory.size(), directory_start);
        end_offset = uint32_t(out.size());
        uint16_t count = uint16_t(entries.size() < 0xFFFF ? entries.size() : 0xFFFF);
        putEnd(out, disk_entries.value_or(count), total_entries.value_or(count),
               directory_size.value_or(uint32_t(directory.size())),
               directory_offset.value_or(directory_start),
               comment_length.value_or(uint16_t(comment.size())));
        out += comment;
        out += trailing;
        return out;
    }
};

// `count` empty stored entries named by their number (0, 1, ...), written straight out:
// tens of thousands of entries through QKTestZip take a second in the sanitizer build.
inline std::string QKTestZipOfEmptyEntries(uint32_t count, bool zip64) {
    auto store = [](uint8_t *at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            at[i] = uint8_t(v >> (8 * i));
    };
    std::string out, directory;
    out.reserve(size_t(count) * 36);
    directory.reserve(size_t(count) * 52);
    for (uint32_t i = 0; i < count; i++) {
        const std::string name = std::to_string(i);
        // Version 20, method 0, date 1980-01-01; CRC-32 and sizes 0.
        uint8_t local[30] = {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0, 0x21, 0};
        store(local + 26, uint32_t(name.size()), 2);
        uint8_t record[46] = {'P', 'K', 1, 2, 20, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0x21, 0};
        store(record + 28, uint32_t(name.size()), 2);
        store(record + 42, uint32_t(out.size()), 4);
        out.append(reinterpret_cast<const char *>(local), sizeof local).append(name);
        directory.append(reinterpret_cast<const char *>(record), sizeof record).append(name);
    }
    const uint32_t directory_start = uint32_t(out.size());
    out += directory;
    if (zip64)
        QKTestZip::putZip64End(out, count, directory.size(), directory_start);
    const uint16_t shown = uint16_t(count < 0xFFFF ? count : 0xFFFF);
    QKTestZip::putEnd(out, shown, shown, uint32_t(directory.size()), directory_start, 0);
    return out;
}
