#include "tools/packer/payload_writer.h"

#include <minizip/zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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
    const std::string *bytes = nullptr; // an entry made in memory
    std::string utf8;                   // the name as written: UTF-8
    const char *comment = nullptr;      // the directory record's comment
};

// The engine reads a name as UTF-8 when the record's flag bit 11 says so, and as code page
// 437 otherwise; only a name of ASCII reads the same both ways.
constexpr uLong kFlagUtf8Name = 0x0800;

bool IsAscii(const std::string &text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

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
    uintmax_t size = entry.folder ? 0 : entry.bytes != nullptr ? entry.bytes->size() : fs::file_size(entry.path, ec);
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
    bool ascii = IsAscii(entry.utf8);
    if (zipOpenNewFileInZip4_64(zip, entry.utf8.c_str(), &info, nullptr, 0, nullptr, 0, entry.comment, method,
                                Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, ascii ? 0 : kFlagUtf8Name, 0) != ZIP_OK) {
        r_error = "cannot write the payload entry " + Utf8(entry.path);
        return false;
    }
    bool ok = true;
    if (entry.bytes != nullptr) {
        // zipWriteInFileInZip takes an unsigned count: the bytes go in pieces.
        for (size_t at = 0; ok && at < entry.bytes->size(); at += 1 << 20) {
            size_t piece = std::min(entry.bytes->size() - at, size_t(1) << 20);
            ok = zipWriteInFileInZip(zip, entry.bytes->data() + at, unsigned(piece)) == ZIP_OK;
        }
        if (!ok)
            r_error = "cannot write the payload";
    } else if (!entry.folder) {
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

bool QKPackCheckEntryName(const std::string &native, std::string &r_why) {
    if (native.empty() || native == "/") {
        r_why = "an empty name";
        return false;
    }
    if (native[0] == '/') {
        r_why = "an absolute name";
        return false;
    }
    if (native.size() >= 2 && native[1] == ':') {
        r_why = "a name with a drive";
        return false;
    }
    std::string steps = native.back() == '/' ? native.substr(0, native.size() - 1) : native;
    size_t begin = 0;
    while (begin <= steps.size()) {
        size_t end = steps.find('/', begin);
        if (end == std::string::npos)
            end = steps.size();
        std::string step = steps.substr(begin, end - begin);
        if (step.empty() || step == "." || step == "..") {
            r_why = step == ".." ? "a \"..\" step" : "an empty or \".\" step";
            return false;
        }
        for (char c : step) {
            unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F) {
                r_why = "a control character";
                return false;
            }
            if (c == '\\') {
                r_why = "a backslash";
                return false;
            }
            if (std::strchr("<>:\"|?*", c) != nullptr) {
                r_why = std::string("the character ") + c + ", which Windows names cannot hold";
                return false;
            }
        }
        if (step.back() == '.' || step.back() == ' ') {
            r_why = "a name ending in a dot or a space, which Windows drops";
            return false;
        }
        if (!QKPackDeviceName(step).empty()) {
            r_why = "a device name, which Windows cannot hold as a file";
            return false;
        }
        begin = end + 1;
    }
    return true;
}

std::string QKPackDeviceName(const std::string &step) {
    // A device name stays a device with any extension ("nul.txt" too).
    std::string stem = QKPackFoldName(step.substr(0, step.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    // The console's own input and output buffers open as devices as well.
    static const char *const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    bool device = false;
    for (const char *d : kDevices)
        device = device || stem == d;
    // COM and LPT take a port digit 0-9, or a superscript 1, 2 or 3 (Windows-1252 0xB9, 0xB2,
    // 0xB3), which Windows counts as digits there too.
    std::string port;
    if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0)) {
        unsigned char u = static_cast<unsigned char>(stem[3]);
        if (u >= '0' && u <= '9')
            port = std::string(1, char(u));
        else if (u == 0xB9 || u == 0xB2 || u == 0xB3)
            port = std::string("\xC2") + char(u); // the superscript in UTF-8
        device = !port.empty();
        stem.resize(3);
    }
    if (!device)
        return std::string();
    for (char &c : stem)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return stem + port;
}

std::string QKPackFoldName(const std::string &native) {
    std::string out = native;
    for (char &c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            u = static_cast<unsigned char>(u + 0x20);
        else if (u == 0x8A || u == 0x8C || u == 0x8E) // S, OE and Z with caron or ligature
            u = static_cast<unsigned char>(u + 0x10);
        else if (u == 0x9F) // Y with diaeresis
            u = 0xFF;
        c = char(u);
    }
    return out;
}

namespace {

// The installer keeps its install list in the target's top folder: an entry of that name
// would be replaced by the list, or the list by it.
bool ForeignListNameIsFree(const std::string &native, std::string &r_why) {
    if (native.find('/') == std::string::npos && QKPackFoldName(native) == "install-list.txt") {
        r_why = "a name that the installer keeps for its install list (install-list.txt)";
        return false;
    }
    return true;
}

bool Refuse(const std::string &what, const std::string &path, std::string &r_error) {
    r_error = what + ": " + path;
    return false;
}

bool Skipped(const fs::path &path, const std::vector<fs::path> &skip) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(path, ec);
    if (ec)
        full = fs::absolute(path, ec);
    for (const fs::path &s : skip)
        if (full == s)
            return true;
    return false;
}

} // namespace

bool QKPackWritePayload(const std::string &folder_utf8, FILE *out, const QKPackPayloadOptions &options,
                        uint32_t &r_entries, std::string &r_error) {
    fs::path root = fs::u8path(folder_utf8);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        r_error = "the payload folder does not exist: " + folder_utf8;
        return false;
    }
    // Absolute and without a trailing separator, so that every item's name is its path after it.
    root = fs::absolute(root, ec).lexically_normal();
    if (!root.has_filename())
        root = root.parent_path();
    std::vector<fs::path> skip;
    for (const std::string &s : options.skip_utf8) {
        fs::path full = fs::weakly_canonical(fs::u8path(s), ec);
        skip.push_back(ec ? fs::absolute(fs::u8path(s), ec) : full);
    }
    std::vector<Entry> entries;
    // A linked folder is packed with what it holds; a loop of links ends the walk with an error.
    fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry &item = *it;
        std::string shown = Utf8(item.path());
        if (Skipped(item.path(), skip))
            continue;
        std::error_code status_ec;
        bool link = item.is_symlink(status_ec);
        bool exists = item.exists(status_ec);
        if (link && !exists)
            return Refuse("a symbolic link that points nowhere", shown, r_error);
        std::string name;
        // Lexically: a linked file keeps its own name, not its target's.
        std::string relative = Utf8(item.path().lexically_relative(root));
        if (!QKPackNativeName(relative, name))
            return Refuse("a name that the payload cannot hold (Windows-1252 only)", relative, r_error);
        // The name is judged before the kind: on Windows a file named as a device is no
        // regular file, and "neither a file nor a folder" would hide why.
        std::string why;
        if (!QKPackCheckEntryName(name, why))
            return Refuse("a name that Windows cannot install (" + why + ")", shown, r_error);
        if (!ForeignListNameIsFree(name, why))
            return Refuse(why, shown, r_error);
        bool folder = item.is_directory(status_ec);
        if (!folder && !item.is_regular_file(status_ec))
            return Refuse("neither a file nor a folder", shown, r_error);
        if (folder) {
            name += '/';
            relative += '/';
        }
        entries.push_back({name, item.path(), folder, nullptr, relative});
    }
    if (ec) {
        r_error = "cannot read the payload folder " + folder_utf8;
        return false;
    }
    for (const QKPackPayloadOptions::Extra &extra : options.extra) {
        std::string name, why;
        if (!QKPackNativeName(extra.name_utf8, name))
            return Refuse("a name that the payload cannot hold (Windows-1252 only)", extra.name_utf8, r_error);
        if (!QKPackCheckEntryName(name, why))
            return Refuse("a name that Windows cannot install (" + why + ")", extra.name_utf8, r_error);
        if (!ForeignListNameIsFree(name, why))
            return Refuse(why, extra.name_utf8, r_error);
        entries.push_back({name, root, false, &extra.bytes, extra.name_utf8,
                           extra.comment.empty() ? nullptr : extra.comment.c_str()});
    }
    if (entries.empty()) {
        // An archive of no entries: its end record alone would put the central directory at
        // the record's own offset, which readers that want the directory before the record
        // refuse; 4 zero bytes before it give the empty directory a place of its own.
        static const unsigned char kEmpty[4 + 22] = {0, 0, 0, 0, 0x50, 0x4B, 0x05, 0x06};
        r_entries = 0;
        if (std::fwrite(kEmpty, 1, sizeof kEmpty, out) != sizeof kEmpty) {
            r_error = "cannot write the payload";
            return false;
        }
        return true;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    // Windows holds one of two names that differ only in case: the other's content is lost.
    std::vector<std::pair<std::string, size_t>> folded;
    for (size_t i = 0; i < entries.size(); i++) {
        std::string key = entries[i].name;
        if (!key.empty() && key.back() == '/')
            key.pop_back();
        folded.emplace_back(QKPackFoldName(key), i);
    }
    std::sort(folded.begin(), folded.end());
    for (size_t i = 1; i < folded.size(); i++)
        if (folded[i].first == folded[i - 1].first) {
            const Entry &a = entries[folded[i - 1].second], &b = entries[folded[i].second];
            r_error = "two names that differ only in case, which Windows holds as one: " +
                      (a.bytes != nullptr ? a.name : Utf8(a.path)) + " and " +
                      (b.bytes != nullptr ? b.name : Utf8(b.path));
            return false;
        }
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
