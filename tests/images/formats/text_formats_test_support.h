// What the X bitmap, X pixmap and NetPBM tests share: a whole load through a format's loader
// from bytes, the build-time fixtures of make_netpbm.py with the pixels the peers decoded,
// and a stream whose reads fail.
#pragma once

#include "foundation/foundation.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

typedef bool (*LoaderCreate)(QKFileHandle *, QKImageLoader *&);

struct Loaded {
    bool ok = false;
    uint32_t width = 0, height = 0, xhot = 0, yhot = 0, frame_count = 0;
    std::string name;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, row by row
    bool has_transparency = false;
};

inline std::string TextOf(QKStringRef s) {
    char *bytes = nullptr;
    uint32_t n = 0;
    if (s == nullptr || !QKStringConvertToUTF8(s, bytes, n))
        return "<none>";
    std::string out(bytes, n);
    QKMemoryDeallocate(bytes);
    return out;
}

// Header and frames through one loader over a stream; nothing is kept on failure.
inline Loaded LoadStream(QKFileHandle *stream, LoaderCreate create) {
    Loaded out;
    QKImageLoader *loader = nullptr;
    if (!create(stream, loader))
        return out;
    QKStringRef name = nullptr;
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    if (loader->getGeometry(out.width, out.height) && loader->getHotSpot(out.xhot, out.yhot) &&
        loader->getName(name) && loader->takeFrames(frames, count) && count == 1) {
        out.ok = true;
        out.name = TextOf(name);
        out.frame_count = loader->getFrameCount();
        const QKImageBitmap *bitmap = frames[0].bitmap;
        EXPECT_EQ(out.width, bitmap->width);
        EXPECT_EQ(out.height, bitmap->height);
        for (uint32_t y = 0; y < bitmap->height; y++)
            for (uint32_t x = 0; x < bitmap->width; x++)
                out.pixels.push_back(QKImageBitmapGetPixel(bitmap, int32_t(x), int32_t(y)));
        out.has_transparency = bitmap->has_transparency;
    }
    QKValueRelease(name);
    QKImageFrameListDestroy(frames, count);
    delete loader;
    return out;
}

inline Loaded LoadBytes(const std::string &bytes, LoaderCreate create) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    Loaded out = LoadStream(stream, create);
    QKSystemCloseFile(stream);
    return out;
}

// Only the loader's own work, for the allocation countdown: true when it handed out a frame.
inline bool LoadOnly(const std::string &bytes, LoaderCreate create) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    if (!create(stream, loader)) {
        QKSystemCloseFile(stream);
        return false;
    }
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    bool ok = loader->takeFrames(frames, count) && count == 1;
    QKImageFrameListDestroy(frames, count);
    delete loader;
    QKSystemCloseFile(stream);
    return ok;
}

inline std::string FixtureFolder() {
    const char *root = getenv("QK_IMAGE_FIXTURES");
    return std::string(root != nullptr ? root : ".") + "/netpbm/";
}

inline std::string ReadWhole(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct FixtureEntry {
    std::string file;
    uint32_t width, height, xhot, yhot;
    std::string name; // "-" for none
};

// The manifest's entries whose file name ends with one of the extensions.
inline std::vector<FixtureEntry> FixtureEntries(const std::vector<std::string> &extensions) {
    std::vector<FixtureEntry> out;
    std::istringstream lines(ReadWhole(FixtureFolder() + "manifest.txt"));
    FixtureEntry e;
    while (lines >> e.file >> e.width >> e.height >> e.xhot >> e.yhot >> e.name)
        for (const std::string &x : extensions)
            if (e.file.size() > x.size() && e.file.compare(e.file.size() - x.size(), x.size(), x) == 0)
                out.push_back(e);
    return out;
}

// Red, green, blue, alpha bytes as pixel words.
inline std::vector<uint32_t> RGBAPixels(const std::string &bytes) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        auto b = [&](size_t k) { return uint32_t(uint8_t(bytes[i + k])); };
        out.push_back(b(3) << 24 | b(0) << 16 | b(1) << 8 | b(2));
    }
    return out;
}

// Every fixture of the extensions decodes to the peers' pixels, with their geometry.
inline void ExpectFixturesDecode(const std::vector<std::string> &extensions, LoaderCreate create, size_t at_least) {
    std::vector<FixtureEntry> entries = FixtureEntries(extensions);
    EXPECT_GE(entries.size(), at_least) << "fixtures missing from " << FixtureFolder();
    for (const FixtureEntry &e : entries) {
        SCOPED_TRACE(e.file);
        Loaded got = LoadBytes(ReadWhole(FixtureFolder() + e.file), create);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(e.width, got.width);
        EXPECT_EQ(e.height, got.height);
        EXPECT_EQ(e.xhot, got.xhot);
        EXPECT_EQ(e.yhot, got.yhot);
        EXPECT_EQ(e.name == "-" ? "" : e.name, got.name);
        std::vector<uint32_t> want = RGBAPixels(ReadWhole(FixtureFolder() + e.file + ".rgba"));
        ASSERT_EQ(want.size(), got.pixels.size());
        for (size_t i = 0; i < want.size(); i++)
            ASSERT_EQ(want[i], got.pixels[i]) << "pixel " << i % e.width << ", " << i / e.width;
    }
}

// A readable memory stream that fails every read reaching past the first `readable` bytes.
class CutReadHandle : public QKMemoryFileHandle {
public:
    CutReadHandle(const std::string &bytes, uint32_t readable)
        : QKMemoryFileHandle(bytes.data(), uint32_t(bytes.size())), m_readable(readable) {}
    bool read(void *buffer, uint32_t length, uint32_t &r_count) override {
        if (tell() + length > m_readable) {
            // What the device gave before it failed.
            uint32_t part = tell() < m_readable ? uint32_t(m_readable - tell()) : 0;
            QKMemoryFileHandle::read(buffer, part, r_count);
            return false;
        }
        return QKMemoryFileHandle::read(buffer, length, r_count);
    }

private:
    uint64_t m_readable;
};

// Every prefix of the bytes shorter than `essential` fails to load, and so does a stream
// whose reads fail anywhere before its end: a read error is never taken for the end of the
// file, which could cut a last number short and still load.
inline void ExpectEveryCutFails(const std::string &bytes, size_t essential, LoaderCreate create) {
    ASSERT_TRUE(LoadBytes(bytes, create).ok);
    for (size_t n = 0; n < bytes.size(); n++) {
        if (n < essential) {
            EXPECT_FALSE(LoadBytes(bytes.substr(0, n), create).ok) << "cut at " << n;
        }
        CutReadHandle failing(bytes, uint32_t(n));
        EXPECT_FALSE(LoadStream(&failing, create).ok) << "reads failing at " << n;
    }
}
