// The dotted save version (see stack_file_version.h).
#include "stacks/stack_file_version.h"

constexpr uint32_t kMaxDigits = 4;

// The digits from the index to a dot or the end; false for none, too many or another char.
static bool ReadNumber(QKStringRef text, uint32_t &x_index, uint32_t &r_number) {
    uint32_t length = QKStringGetLength(text), digits = 0;
    r_number = 0;
    for (; x_index < length && QKStringGetCharAtIndex(text, x_index) != '.'; x_index++, digits++) {
        char16_t c = QKStringGetCharAtIndex(text, x_index);
        if (c < '0' || c > '9' || digits == kMaxDigits)
            return false;
        r_number = r_number * 10 + uint32_t(c - '0');
    }
    return digits != 0;
}

uint16_t QKStackFileVersionParse(QKStringRef text, uint32_t &r_version) {
    static const uint32_t kScale[3] = {1000, 100, 10};
    uint32_t index = 0, version = 0, parts = 0, length = QKStringGetLength(text);
    while (parts < 3) {
        uint32_t number = 0;
        if (!ReadNumber(text, index, number))
            return kQKErrorBadStackFileVersion;
        version += number * kScale[parts++];
        if (index == length)
            break;
        index++; // the dot
        if (index == length)
            return kQKErrorBadStackFileVersion;
    }
    if (parts < 2 || index != length)
        return kQKErrorBadStackFileVersion;
    if (!((version >= 2400 && version <= 6998) || version == 7000))
        return kQKErrorBadStackFileVersion;
    r_version = version;
    return 0;
}
