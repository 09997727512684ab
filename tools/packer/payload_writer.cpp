#include "tools/packer/payload_writer.h"

#include <minizip/zip.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/foundation.h"

namespace fs = std::filesystem;

namespace {

// minizip's file functions over a stdio file that the caller opened: its "file name" is the
// FILE pointer itself, so that the archive goes wherever the caller's file is (wide paths on
// Windows included).
voidpf Open(voidpf, const void *filename, int) {
    return const_cast<void *>(filename);
}
uLong Read(voidpf, voidpf stream, void *buf, uLong size) {
    return uLong(fread(buf, 1, size, static_cast<FILE *>(stream)));
}
uLong Write(voidpf, voidpf stream, const void *buf, uLong size) {
    return uLong(fwrite(buf, 1, size, static_cast<FILE *>(stream)));
}
ZPOS64_T Tell(voidpf, voidpf stream) {
#ifdef _WIN32
    return ZPOS64_T(_ftelli64(static_cast<FILE *>(stream)));
#else
    return ZPOS64_T(ftello(static_cast<FILE *>(stream)));
#endif
}
long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END : SEEK_SET;
#ifdef _WIN32
    return _fseeki64(static_cast<FILE *>(stream), int64_t(offset), whence) == 0 ? 0 : -1;
#else
    return fseeko(static_cast<FILE *>(stream), off_t(offset), whence) == 0 ? 0 : -1;
#endif
}
int Close(voidpf, voidpf) {
    return 0; // the caller's file
}
int Error(voidpf, voidpf stream) {
    return ferror(static_cast<FILE *>(stream));
}

struct Entry {
    std::string name; // native, with "/" separators; folders end in "/"
    fs::path path;
    bool folder;
};

std::string Utf8(const fs::path &path) {
    auto u8 = path.generic_u8string();
    return std::string(u8.begin(), u8.end());
}

void SetTime(zip_fileinfo &info, const fs::path &path) {
    std::error_code ec;
    auto when = fs::last_write_time(path, ec);
    std::time_t t = std::time(nullptr);
    if (!ec)
        t = std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                when - fs::file_time_type::clock::now() + std::chrono::system_clock::now()));
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &t);
#else
    localtime_r(&t, &parts);
#endif
    info.tmz_date.tm_sec = uInt(parts.tm_sec);
    info.tmz_date.tm_min = uInt(parts.tm_min);
    info.tmz_date.tm_hour = uInt(parts.tm_hour);
    info.tmz_date.tm_mday = uInt(parts.tm_mday);
    info.tmz_date.tm_mon = uInt(parts.tm_mon);
    info.tmz_date.tm_year = uInt(parts.tm_year + 1900);
}

bool AddEntry(zipFile zip, const Entry &entry, std::string &r_error) {
    zip_fileinfo info{};
    SetTime(info, entry.path);
    std::error_code ec;
    uintmax_t size = entry.folder ? 0 : fs::file_size(entry.path, ec);
    if (ec) {
        r_error = "cannot read " + Utf8(entry.path);
        return false;
    }
    if (size >= 0xFFFFFFFFu) {
        r_error = "too large for the payload (4 GiB or more): " + Utf8(entry.path);
        return false;
    }
    info.external_fa = entry.folder ? 0x10 : 0x20; // the DOS folder and archive bits
    int method = entry.folder || size == 0 ? 0 : Z_DEFLATED;
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, 0, 0) != ZIP_OK) {
        r_error = "cannot write the payload entry " + Utf8(entry.path);
        return false;
    }
    bool ok = true;
    if (!entry.folder) {
        std::ifstream in(entry.path, std::ios::binary);
        std::vector<char> block(1 << 16);
        uintmax_t total = 0;
        while (ok && in) {
            in.read(block.data(), std::streamsize(block.size()));
            std::streamsize got = in.gcount();
            if (got > 0) {
                total += uintmax_t(got);
                ok = zipWriteInFileInZip(zip, block.data(), unsigned(got)) == ZIP_OK;
            }
        }
        if (!in.eof() || total != size) {
            r_error = "cannot read " + Utf8(entry.path);
            ok = false;
        } else if (!ok) {
            r_error = "cannot write the payload";
        }
    }
    if (zipCloseFileInZip(zip) != ZIP_OK && ok) {
        r_error = "cannot write the payload";
        ok = false;
    }
    return ok;
}

} // namespace

// Strict UTF-8: a malformed, overlong or surrogate sequence fails, as does a character that
// has no Windows-1252 byte.
bool QKPackNativeName(const std::string &utf8, std::string &r_native) {
    r_native.clear();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = p[i];
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (extra == 4 || (extra > 0 && i + extra >= n))
            return false;
        c &= extra == 0 ? 0x7Fu : 0x3Fu >> extra;
        for (size_t k = 1; k <= extra; k++) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            c = c << 6 | (p[i + k] & 0x3F);
        }
        static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[extra] || (c >= 0xD800 && c < 0xE000) || c > 0xFFFF)
            return false;
        char byte;
        if (!QKUnicodeCharToNative(char16_t(c), byte))
            return false;
        r_native.push_back(byte);
        i += extra + 1;
    }
    return true;
}

bool QKPackWritePayload(const std::string &folder_utf8, FILE *out, uint32_t &r_entries, std::string &r_error) {
    fs::path root = fs::u8path(folder_utf8);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        r_error = "the payload folder does not exist: " + folder_utf8;
        return false;
    }
    std::vector<Entry> entries;
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry &item = *it;
        bool folder = item.is_directory(ec);
        if (!folder && !item.is_regular_file(ec)) {
            r_error = "neither a file nor a folder: " + Utf8(item.path());
            return false;
        }
        std::string name;
        std::string relative = Utf8(fs::relative(item.path(), root, ec));
        if (!QKPackNativeName(relative, name)) {
            r_error = "a name that the payload cannot hold (Windows-1252 only): " + relative;
            return false;
        }
        if (folder)
            name += '/';
        entries.push_back({name, item.path(), folder});
    }
    if (ec) {
        r_error = "cannot read the payload folder " + folder_utf8;
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    if (entries.size() >= 0xFFFF) {
        r_error = "too many entries for the payload (65535 or more)";
        return false;
    }

    zlib_filefunc64_def functions{Open, Read, Write, Tell, Seek, Close, Error, nullptr};
    zipFile zip = zipOpen2_64(out, APPEND_STATUS_CREATE, nullptr, &functions);
    if (zip == nullptr) {
        r_error = "cannot write the payload";
        return false;
    }
    bool ok = true;
    for (const Entry &entry : entries)
        if (!(ok = AddEntry(zip, entry, r_error)))
            break;
    if (zipClose(zip, nullptr) != ZIP_OK && ok) {
        r_error = "cannot write the payload";
        ok = false;
    }
    r_entries = uint32_t(entries.size());
    return ok;
}
