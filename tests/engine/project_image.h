// A program image as the loader maps it, for start-up tests: DOS and PE headers with one
// section, whose bytes lie at its virtual address (0x1000). Header-only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "formats/capsule_builder.h"

inline std::string QKTestMappedImage(const char *section_name, const std::string &section) {
    std::string image(0x1000 + section.size(), '\0');
    auto put16 = [&](size_t at, uint16_t v) { image[at] = char(v), image[at + 1] = char(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, uint16_t(v)), put16(at + 2, uint16_t(v >> 16)); };
    const size_t pe = 0x80, table = pe + 24 + 224;
    image[0] = 'M';
    image[1] = 'Z';
    put32(60, pe);
    std::memcpy(&image[pe], "PE\0\0", 4);
    put16(pe + 6, 1);
    put16(pe + 20, 224);
    std::memcpy(&image[table], section_name, std::strlen(section_name) < 8 ? std::strlen(section_name) : 8);
    put32(table + 8, uint32_t(section.size()));
    put32(table + 12, 0x1000);
    image.replace(0x1000, section.size(), section);
    return image;
}

// The ".project" section: the size word that counts itself, then the capsule.
inline std::string QKTestProjectSection(const std::string &capsule) {
    uint32_t size = uint32_t(capsule.size() + 4);
    std::string out(4, '\0');
    std::memcpy(&out[0], &size, 4);
    return out + capsule;
}

// A capsule whose main-stack section holds the given bytes (prologue, stack, digest, end).
inline std::string QKTestProjectCapsule(const std::string &stack) {
    QKTestCapsuleBuilder builder;
    builder.section(1, std::string(1, '\0')).section(3, stack).digest().section(0, "");
    return builder.capsule();
}
