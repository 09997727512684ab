#include "tools/packer/icon_resources.h"

#include <vector>

namespace {

uint16_t Get16(const std::string &b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t Get32(const std::string &b, size_t at) {
    return uint32_t(Get16(b, at)) | uint32_t(Get16(b, at + 2)) << 16;
}
void Add16(std::string &b, uint16_t v) {
    b += char(v);
    b += char(v >> 8);
}
void Add32(std::string &b, uint32_t v) {
    Add16(b, uint16_t(v));
    Add16(b, uint16_t(v >> 16));
}
struct Image {
    uint8_t width, height, colours;
    uint16_t planes, bits;
    std::string data;
};

constexpr uint16_t kTypeIcon = 3, kTypeGroupIcon = 14;
constexpr uint16_t kLanguageNeutral = 0;
constexpr uint32_t kSubdirectory = 0x80000000u;

// A resource directory with id entries only: 16 bytes, then 8 per entry.
void Directory(std::string &b, uint16_t entries) {
    Add32(b, 0); // characteristics
    Add32(b, 0); // time stamp
    Add16(b, 0); // major version
    Add16(b, 0); // minor version
    Add16(b, 0); // named entries
    Add16(b, entries);
}

} // namespace

bool QKPackIconResources(const std::string &ico, uint32_t section_rva, std::string &r_section, std::string &r_error) {
    r_error = "the icon is no icon file";
    if (ico.size() < 6 || Get16(ico, 0) != 0 || Get16(ico, 2) != 1)
        return false;
    uint16_t count = Get16(ico, 4);
    if (count == 0 || count > 255 || 6 + uint64_t(count) * 16 > ico.size())
        return false;
    std::vector<Image> images;
    for (uint16_t i = 0; i < count; i++) {
        size_t entry = 6 + size_t(i) * 16;
        uint32_t size = Get32(ico, entry + 8), offset = Get32(ico, entry + 12);
        if (size == 0 || uint64_t(offset) + size > ico.size() || offset < 6 + uint64_t(count) * 16) {
            r_error = "the icon's image " + std::to_string(i + 1) + " lies outside the file";
            return false;
        }
        images.push_back({uint8_t(ico[entry]), uint8_t(ico[entry + 1]), uint8_t(ico[entry + 2]), Get16(ico, entry + 4),
                          Get16(ico, entry + 6), ico.substr(offset, size)});
    }
    // The group: a directory of the images as the icon file has it, each naming its resource
    // id instead of its offset.
    std::string group;
    Add16(group, 0);
    Add16(group, 1);
    Add16(group, count);
    for (uint16_t i = 0; i < count; i++) {
        const Image &image = images[i];
        group += char(image.width);
        group += char(image.height);
        group += char(image.colours);
        group += char(0);
        Add16(group, image.planes);
        Add16(group, image.bits);
        Add32(group, uint32_t(image.data.size()));
        Add16(group, uint16_t(i + 1));
    }

    // Root: two types; each type a directory of ids; each id a directory of one language,
    // whose entry names a data entry (address, size, code page, reserved).
    std::string &b = r_section;
    b.clear();
    const uint32_t icon_names = 16 + 2 * 8, group_names = icon_names + 16 + uint32_t(count) * 8;
    const uint32_t languages = group_names + 16 + 8;
    const uint32_t language_size = 16 + 8;
    const uint32_t data_entries = languages + (uint32_t(count) + 1) * language_size;
    uint32_t data = data_entries + (uint32_t(count) + 1) * 16;
    Directory(b, 2);
    Add32(b, kTypeIcon);
    Add32(b, kSubdirectory | icon_names);
    Add32(b, kTypeGroupIcon);
    Add32(b, kSubdirectory | group_names);
    Directory(b, count);
    for (uint16_t i = 0; i < count; i++) {
        Add32(b, uint32_t(i + 1));
        Add32(b, kSubdirectory | (languages + uint32_t(i) * language_size));
    }
    Directory(b, 1);
    Add32(b, kQKPackIconGroup);
    Add32(b, kSubdirectory | (languages + uint32_t(count) * language_size));
    for (uint32_t i = 0; i <= count; i++) {
        Directory(b, 1);
        Add32(b, kLanguageNeutral);
        Add32(b, data_entries + i * 16);
    }
    // The data entries, then the data, each on 8 bytes.
    std::vector<uint32_t> places;
    for (uint32_t i = 0; i <= count; i++) {
        const std::string &bytes = i < count ? images[i].data : group;
        places.push_back(data);
        Add32(b, section_rva + data);
        Add32(b, uint32_t(bytes.size()));
        Add32(b, 0);
        Add32(b, 0);
        data += uint32_t((bytes.size() + 7) / 8 * 8);
    }
    for (uint32_t i = 0; i <= count; i++) {
        const std::string &bytes = i < count ? images[i].data : group;
        b.resize(places[i], '\0');
        b += bytes;
    }
    b.resize((b.size() + 7) / 8 * 8, '\0');
    r_error.clear();
    return true;
}
