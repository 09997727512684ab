// The audio clip's import (see audio_clip.h). The file is read whole, then taken apart by
// its first bytes:
//
//   ".snd"  big-endian: u32 magic, u32 data offset, u32 size, u32 encoding, u32 rate,
//           u32 channels (24 bytes); encodings 0, 1 mu-law, 2 8-bit, 3 16-bit, 4, 5 24-bit
//   "FORM"  big-endian chunks {id, u32 size, data} from offset 12, each padded to an even
//   "AIFF"  length; "COMM" {u16 channels, u32 frames, u16 bits, 80-bit rate}; "SSND" {u32
//           offset, u32 block size, samples} ends the walk
//   "RIFF"  little-endian chunks from offset 12, padded alike; "fmt " {u16 tag, u16
//   "WAVE"  channels, u32 rate, u32 bytes per second, u16 align, u16 bits}, then "data"
//   else    raw signed 8-bit samples at 11000 Hz
//
// Every field, chunk header and sample range is checked against the file's size before it
// is read; any that lies outside fails the import.
#include "objects/audio_clip.h"

#include "platform/services/file_handle.h"
#include "util/number_conversion.h"

#include <cstring>

namespace {

struct Bytes {
    const uint8_t *data;
    uint64_t size;

    bool has(uint64_t offset, uint64_t count) const { return offset <= size && count <= size - offset; }
    uint16_t be16(uint64_t at) const { return uint16_t(data[at] << 8 | data[at + 1]); }
    uint32_t be32(uint64_t at) const { return uint32_t(be16(at)) << 16 | be16(at + 2); }
    uint16_t le16(uint64_t at) const { return uint16_t(data[at] | data[at + 1] << 8); }
    uint32_t le32(uint64_t at) const { return uint32_t(le16(at)) | uint32_t(le16(at + 2)) << 16; }
    bool is(uint64_t at, const char tag[4]) const { return has(at, 4) && std::memcmp(data + at, tag, 4) == 0; }
};

// What the import found: the sample range and the clip's form.
struct Found {
    uint64_t offset = 0, size = 0;
    uint16_t format = kQKAudioFormatFile, channels = 1, width = 1, rate = 8000;
};

bool ReadSnd(const Bytes &b, Found &r) {
    if (!b.has(0, 24))
        return false;
    uint64_t offset = b.be32(4);
    if (offset > b.size)
        return false;
    r.offset = offset, r.size = b.size - offset;
    r.rate = uint16_t(b.be32(16));
    r.channels = uint16_t(b.be32(20));
    switch (b.be32(12)) {
    case 0: case 1: r.width = 1, r.format = kQKAudioFormatMuLaw; break;
    case 2: r.width = 1; break;
    case 3: r.width = 2; break;
    case 4: case 5: r.width = 3; break;
    default: break;
    }
    return true;
}

bool ReadAiff(const Bytes &b, Found &r) {
    for (uint64_t at = 12; b.has(at, 8);) {
        uint64_t size = b.be32(at + 4);
        if (!b.has(at + 8, size))
            return false;
        if (b.is(at, "COMM")) {
            if (size < 18)
                return false;
            r.channels = b.be16(at + 8);
            r.width = uint16_t(b.be16(at + 14) / 8);
            double rate = QKExtendedToDouble(b.data + at + 16);
            // The 16-bit field keeps the low bits of the whole rate; a rate that is no
            // number or beyond any 32-bit count has none to keep.
            r.rate = rate >= 0 && rate < 4294967296.0 ? uint16_t(uint32_t(rate)) : 0;
        } else if (b.is(at, "SSND")) {
            if (size < 8)
                return false;
            r.offset = at + 16, r.size = size - 8;
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false; // no sound data
}

// The offset of the next chunk of the id from at, or false when the walk leaves the file.
bool FindRiffChunk(const Bytes &b, uint64_t at, const char id[4], uint64_t &r_at) {
    while (b.has(at, 8)) {
        uint64_t size = b.le32(at + 4);
        if (b.is(at, id)) {
            if (!b.has(at + 8, size))
                return false;
            r_at = at;
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

bool ReadWave(const Bytes &b, Found &r) {
    uint64_t fmt = 0, data = 0;
    if (!FindRiffChunk(b, 12, "fmt ", fmt) || b.le32(fmt + 4) < 16)
        return false;
    r.channels = b.le16(fmt + 10);
    r.width = uint16_t(b.le16(fmt + 22) / 8);
    r.rate = uint16_t(b.le32(fmt + 12));
    uint64_t fmt_size = b.le32(fmt + 4);
    if (!FindRiffChunk(b, fmt + 8 + fmt_size + (fmt_size & 1), "data", data))
        return false;
    r.offset = data + 8, r.size = b.le32(data + 4);
    r.format = kQKAudioFormatPlayable;
    return true;
}

} // namespace

bool QKAudioClip::importFromBytes(QKStringRef path, const uint8_t *bytes, uint64_t size) {
    if (bytes == nullptr || size == 0)
        return false;
    Bytes b{bytes, size};
    Found found;
    bool read;
    if (b.is(0, ".snd"))
        read = ReadSnd(b, found);
    else if (b.is(0, "FORM") || b.is(8, "AIFF"))
        read = ReadAiff(b, found);
    else if (b.is(0, "RIFF") && b.is(8, "WAVE"))
        read = ReadWave(b, found);
    else {
        found.size = size, found.rate = 11000;
        read = true;
    }
    if (!read || found.size > UINT32_MAX)
        return false;
    void *block = nullptr;
    if (!QKMemoryAllocateCopy(bytes + found.offset, size_t(found.size), block))
        return false;
    freeSamples();
    m_samples = static_cast<uint8_t *>(block);
    m_size = uint32_t(found.size);
    m_format = found.format, m_channels = found.channels, m_width = found.width, m_rate = found.rate;
    if (path != nullptr) {
        uint32_t length = QKStringGetLength(path), start = 0;
        for (uint32_t i = 0; i < length; i++)
            if (QKStringGetCharAtIndex(path, i) == '/')
                start = i + 1;
        QKStringRef leaf = nullptr;
        QKNameRef name = nullptr;
        if (QKStringCopySubstring(path, start, length - start, leaf) && QKNameCreate(leaf, name))
            assignName(name);
        QKValueRelease(leaf);
        QKValueRelease(name);
    }
    return true;
}

bool QKAudioClip::importFromFile(QKStringRef path, QKFileHandle *file) {
    if (file == nullptr)
        return false;
    uint64_t size = file->getSize();
    if (size == 0 || size > UINT32_MAX)
        return false;
    void *block = nullptr;
    if (!QKMemoryAllocate(size_t(size), block))
        return false;
    uint32_t count = 0;
    bool ok = file->read(block, uint32_t(size), count) && count == size &&
              importFromBytes(path, static_cast<uint8_t *>(block), size);
    QKMemoryDeallocate(block);
    return ok;
}
