// Adds sections of initialised, readable data to a PE32 image, keeping the image valid: new
// section headers after the last one (where the headers have room), raw data appended at the
// end of the file on the file alignment, virtual addresses after the last section on the
// section alignment, and the image size, the initialised-data size and the checksum brought
// up to date. The loader maps the new sections, so the program finds them in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QKPeNewSection {
    std::string name;     // at most 8 bytes
    uint32_t length = 0;  // the data's length in the file
    // How much of it the loader maps (the virtual size); 0: all of it. A section the program
    // reads from its file keeps only its first bytes mapped, so that the loader does not read
    // the rest into memory at start-up.
    uint32_t mapped = 0;
    uint32_t offset = 0;  // out: where the data goes in the file
    uint32_t raw_length = 0; // out: the length on the file alignment
    uint32_t virtual_address = 0; // out: where the loader maps it, relative to the image base
    // The data directory that names the section (2: the resources), or none.
    int directory = -1;
};

// Plans the sections over the image: on success r_headers is the image with the new section
// headers and updated fields (the checksum still to come), and each section's offset and
// raw length are set; the caller writes r_headers, then each section's data at its offset,
// zero-filled to its raw length. False with a message when the image is not a PE32 image, is
// signed, has no room for the headers, holds a section of one of the names already, or has
// a section's data directory in use.
bool QKPePlanSections(const std::string &image, std::vector<QKPeNewSection> &sections, std::string &r_headers,
                      std::string &r_error);

// The offset of the checksum field in an image planned above.
bool QKPeChecksumOffset(const std::string &image, uint32_t &r_offset);

// The PE checksum over a whole file's bytes, fed in order, the checksum field counted as 0.
class QKPeChecksum {
public:
    explicit QKPeChecksum(uint32_t checksum_offset) : m_field(checksum_offset) {}
    void update(const void *bytes, size_t length);
    uint32_t finish();

private:
    void addByte(uint8_t byte);
    uint64_t m_sum = 0;
    uint64_t m_position = 0;
    uint32_t m_field;
    uint8_t m_low = 0;
};

// The named section's data as the loader would map it (virtual size, from the raw data),
// from an image file's bytes; false when there is none. For tests and checks.
bool QKPeReadSection(const std::string &image, const char *name, std::string &r_data);

// The named section's raw data in the file (its whole raw size), whatever the loader maps.
bool QKPeReadRawSection(const std::string &image, const char *name, std::string &r_data);
