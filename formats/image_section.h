// The program's own sections (the project capsule, the payload) as the loader mapped them:
// read from memory, never from the file on disk.
#pragma once

#include <cstddef>
#include <cstdint>

class QKFileHandle;

// In a PE image mapped at base: the first section whose name begins with the asked name's
// first min(length, 8) bytes gives base + its virtual address; null when none does.
//
//   DOS header   +60  32-bit offset of the PE header
//   PE header    +6   16-bit section count
//                +20  16-bit optional-header size
//                +24  optional header, then the section table
//   section      +0   8-byte name (NUL-padded), +12 32-bit virtual address; 40 bytes each
//                +8   32-bit virtual size (how much of it is mapped: r_mapped_size)
const void *QKImageFindSection(const void *image_base, const char *name, uint32_t *r_mapped_size = nullptr);

// The running image's base; the platform layer gives it at start (null: no image, as on the
// host, where every lookup finds nothing).
void QKModeSetImageBase(const void *image_base);
const void *QKModeFindSection(const char *name, uint32_t *r_mapped_size = nullptr);

// The whole-image check: the PE checksum of the image file, which the packer writes into the
// optional header (PE header + 24 + 64) after everything else, and which the installer's
// start-up verifies over the file on disk before it reads the project or writes anything.
// The file is added as 16-bit little-endian words with end-around carry (a last odd byte as
// a word of its own), the checksum field counted as zero, and the file's length added to the
// folded 16-bit sum. Any flipped byte changes it, and so does any cut.
class QKImageChecksum {
public:
    // checksum_offset: where the 4-byte field lies in the file.
    explicit QKImageChecksum(uint64_t checksum_offset) : m_field(checksum_offset) {}
    // The file's bytes, in order, in pieces of any size.
    void update(const void *bytes, size_t length);
    uint32_t finish() const;

private:
    uint64_t m_sum = 0;
    uint64_t m_position = 0;
    uint64_t m_field;
    int m_pending = -1;  // the low byte of a word split between two pieces
};

// The offset of the checksum field and the field's value, from an image's first bytes; false
// when they are no PE image's headers.
bool QKImageChecksumField(const uint8_t *head, size_t length, uint64_t &r_offset, uint32_t &r_stored);

// Reads the whole file from its start (in blocks of 1 MiB, never more in memory) and answers
// whether it is a PE image whose sections all lie inside it and whose checksum field, not 0,
// equals the checksum of its bytes.
bool QKImageVerifyFile(QKFileHandle &file);

// The raw data of the first section named as QKImageFindSection matches names, in an image
// file: its file offset and raw size (the section table entry's +20 and +16); false when the
// file holds no PE headers or no such section.
bool QKImageFindSectionInFile(QKFileHandle &file, const char *name, uint64_t &r_offset, uint32_t &r_raw_size);

// The image without its payload: what an installer writes as its uninstaller, the same engine
// and project in one file. The ".payload" section (the last one) and anything after it are
// dropped, its header goes, and the image size, the initialised-data size and the checksum are
// made anew. With capsule (the project of an installer that keeps it in a side file), the
// ".project" section (the one before) is written anew to hold it, with its size word;
// otherwise it is copied as it is. The bytes go to emit in order, in pieces of at most 1 MiB;
// r_size is the whole length. False when the file is no image of the packer's shape (the two
// sections last, in that order, inside the file), a read fails or emit answers false.
using QKImageEmit = bool (*)(void *context, const void *bytes, uint32_t count);
bool QKImageWriteWithoutPayload(QKFileHandle &image, const uint8_t *capsule, uint32_t capsule_length,
                                QKImageEmit emit, void *context, uint64_t &r_size);
