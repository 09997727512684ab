#include "tools/packer/pe_sections.h"

#include <cstring>
#include <string>

namespace {

uint16_t Get16(const std::string &b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t Get32(const std::string &b, size_t at) {
    return uint32_t(Get16(b, at)) | uint32_t(Get16(b, at + 2)) << 16;
}
void Put16(std::string &b, size_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
void Put32(std::string &b, size_t at, uint32_t v) {
    Put16(b, at, uint16_t(v));
    Put16(b, at + 2, uint16_t(v >> 16));
}
uint32_t AlignUp(uint64_t v, uint32_t a) {
    return uint32_t((v + a - 1) / a * a);
}

constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kPage = 4096;
constexpr uint32_t kInitialisedData = 0x00000040;
constexpr uint32_t kMemoryRead = 0x40000000;

struct Layout {
    size_t pe;            // the "PE\0\0" signature
    size_t optional;      // the optional header
    size_t table;         // the section table
    uint16_t count;       // sections
    uint32_t file_alignment, section_alignment, size_of_headers;
};

bool ReadLayout(const std::string &image, Layout &r, std::string &r_error) {
    r_error = "the engine is not a PE32 image";
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z')
        return false;
    r.pe = Get32(image, 60);
    if (r.pe > image.size() || image.size() - r.pe < 24 + 96 || std::memcmp(&image[r.pe], "PE\0\0", 4) != 0)
        return false;
    r.count = Get16(image, r.pe + 6);
    uint16_t optional_size = Get16(image, r.pe + 20);
    r.optional = r.pe + 24;
    // PE32 only (0x10B); a PE32+ image has other offsets.
    if (optional_size < 96 || Get16(image, r.optional) != 0x10B)
        return false;
    r.table = r.optional + optional_size;
    if (r.table + uint64_t(r.count) * kSectionHeaderSize > image.size())
        return false;
    r.section_alignment = Get32(image, r.optional + 32);
    r.file_alignment = Get32(image, r.optional + 36);
    r.size_of_headers = Get32(image, r.optional + 60);
    if (r.file_alignment == 0 || r.section_alignment == 0 || r.size_of_headers > image.size())
        return false;
    r_error.clear();
    return true;
}

bool NameIs(const std::string &image, size_t header, const std::string &name) {
    char field[8] = {};
    std::memcpy(field, name.data(), name.size() < 8 ? name.size() : 8);
    return std::memcmp(&image[header], field, 8) == 0;
}

} // namespace

bool QKPePlanSections(const std::string &image, std::vector<QKPeNewSection> &sections, std::string &r_headers,
                      std::string &r_error) {
    Layout layout;
    if (!ReadLayout(image, layout, r_error))
        return false;
    // The certificate table (data directory 4) signs the file as it is: appending to a
    // signed file breaks its signature.
    uint32_t directories = Get32(image, layout.optional + 92);
    if (directories > 4 && layout.optional + 96 + 4 * 8 + 8 <= layout.table &&
        Get32(image, layout.optional + 96 + 4 * 8 + 4) != 0) {
        r_error = "the engine is signed: pack an unsigned engine and sign the installer";
        return false;
    }
    uint64_t table_end = layout.table + uint64_t(layout.count + sections.size()) * kSectionHeaderSize;
    uint32_t first_raw = layout.size_of_headers;
    uint32_t next_virtual = 0;
    for (uint16_t i = 0; i < layout.count; i++) {
        size_t header = layout.table + size_t(i) * kSectionHeaderSize;
        for (const QKPeNewSection &section : sections)
            if (NameIs(image, header, section.name)) {
                r_error = "the engine already holds a section " + section.name;
                return false;
            }
        uint32_t virtual_size = Get32(image, header + 8), address = Get32(image, header + 12);
        uint32_t raw_size = Get32(image, header + 16), raw_offset = Get32(image, header + 20);
        if (raw_size != 0 && raw_offset < first_raw)
            first_raw = raw_offset;
        uint32_t end = AlignUp(uint64_t(address) + (virtual_size > raw_size ? virtual_size : raw_size),
                               layout.section_alignment);
        if (end > next_virtual)
            next_virtual = end;
    }
    if (table_end > layout.size_of_headers || table_end > first_raw) {
        r_error = "the engine's headers have no room for more sections";
        return false;
    }
    r_headers = image;
    // The new sections start on a page of the file too: a loader maps such a section from the
    // file, where it would read any other into memory of its own (Wine reads a section whose
    // data does not start on a page, so a large payload would be copied whole).
    uint32_t data_alignment = layout.file_alignment > kPage ? layout.file_alignment : kPage;
    uint64_t offset = AlignUp(image.size(), data_alignment);
    uint32_t initialised = Get32(image, layout.optional + 8);
    for (size_t i = 0; i < sections.size(); i++) {
        QKPeNewSection &section = sections[i];
        if (section.name.empty() || section.name.size() > 8) {
            r_error = "a section name must have 1 to 8 bytes";
            return false;
        }
        if (section.mapped > section.length) {
            r_error = "a section cannot map more than its data";
            return false;
        }
        uint32_t mapped = section.mapped != 0 ? section.mapped : section.length;
        section.offset = uint32_t(offset);
        section.raw_length = AlignUp(section.length, layout.file_alignment);
        if (offset + section.raw_length > 0xFFFFFFFFu ||
            uint64_t(next_virtual) + AlignUp(mapped, layout.section_alignment) > 0x7FFFFFFFu) {
            r_error = "the installer would be larger than a PE32 image can be";
            return false;
        }
        size_t header = layout.table + (layout.count + i) * kSectionHeaderSize;
        std::memset(&r_headers[header], 0, kSectionHeaderSize);
        std::memcpy(&r_headers[header], section.name.data(), section.name.size());
        Put32(r_headers, header + 8, mapped);
        Put32(r_headers, header + 12, next_virtual);
        Put32(r_headers, header + 16, section.raw_length);
        Put32(r_headers, header + 20, section.raw_length != 0 ? section.offset : 0);
        Put32(r_headers, header + 36, kInitialisedData | kMemoryRead);
        section.virtual_address = next_virtual;
        if (section.directory >= 0) {
            size_t entry = layout.optional + 96 + size_t(section.directory) * 8;
            if (uint32_t(section.directory) >= directories || entry + 8 > layout.table) {
                r_error = "the engine's headers have no data directory " + std::to_string(section.directory);
                return false;
            }
            if (Get32(image, entry) != 0 || Get32(image, entry + 4) != 0) {
                r_error = section.directory == 2 ? "the engine has resources already"
                                                 : "the engine's data directory " + std::to_string(section.directory) + " is in use";
                return false;
            }
            Put32(r_headers, entry, next_virtual);
            Put32(r_headers, entry + 4, section.length);
        }
        next_virtual += AlignUp(mapped != 0 ? mapped : 1, layout.section_alignment);
        offset = (offset + section.raw_length + data_alignment - 1) / data_alignment * data_alignment;
        initialised += section.raw_length;
    }
    Put16(r_headers, layout.pe + 6, uint16_t(layout.count + sections.size()));
    Put32(r_headers, layout.optional + 8, initialised);
    Put32(r_headers, layout.optional + 56, next_virtual); // SizeOfImage
    Put32(r_headers, layout.optional + 64, 0);            // the checksum, computed last
    return true;
}

bool QKPeChecksumOffset(const std::string &image, uint32_t &r_offset) {
    Layout layout;
    std::string error;
    if (!ReadLayout(image, layout, error))
        return false;
    r_offset = uint32_t(layout.optional + 64);
    return true;
}

// The checksum adds the file as 16-bit little-endian words with end-around carry, the
// checksum field taken as zero, and then the file's length.
void QKPeChecksum::addByte(uint8_t byte) {
    uint64_t at = m_position++;
    if (at >= m_field && at < uint64_t(m_field) + 4)
        byte = 0;
    if ((at & 1) == 0) {
        m_low = byte;
        return;
    }
    m_sum += uint32_t(m_low) | uint32_t(byte) << 8;
    m_sum = (m_sum & 0xFFFF) + (m_sum >> 16);
}

void QKPeChecksum::update(const void *bytes, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i < length; i++)
        addByte(p[i]);
}

uint32_t QKPeChecksum::finish() {
    if (m_position & 1) {
        m_sum += m_low;
        m_sum = (m_sum & 0xFFFF) + (m_sum >> 16);
    }
    m_sum = (m_sum & 0xFFFF) + (m_sum >> 16);
    return uint32_t(m_sum & 0xFFFF) + uint32_t(m_position);
}

namespace {

bool ReadSection(const std::string &image, const char *name, bool raw, std::string &r_data) {
    Layout layout;
    std::string error;
    if (!ReadLayout(image, layout, error))
        return false;
    for (uint16_t i = 0; i < layout.count; i++) {
        size_t header = layout.table + size_t(i) * kSectionHeaderSize;
        if (!NameIs(image, header, name))
            continue;
        uint32_t virtual_size = Get32(image, header + 8);
        uint32_t raw_size = Get32(image, header + 16), raw_offset = Get32(image, header + 20);
        uint32_t present = raw || raw_size < virtual_size ? raw_size : virtual_size;
        if (uint64_t(raw_offset) + present > image.size())
            return false;
        r_data.assign(image, raw_offset, present);
        if (!raw)
            r_data.resize(virtual_size, '\0');
        return true;
    }
    return false;
}

} // namespace

bool QKPeReadSection(const std::string &image, const char *name, std::string &r_data) {
    return ReadSection(image, name, false, r_data);
}

bool QKPeReadRawSection(const std::string &image, const char *name, std::string &r_data) {
    return ReadSection(image, name, true, r_data);
}
