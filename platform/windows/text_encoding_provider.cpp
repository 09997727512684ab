// Adapts the services' charset conversion (byte counts on both sides, a direction of 17
// meaning "from UTF-16") to the utility library's converter (units on the UTF-16 side).
#include "platform/windows/text_encoding_provider.h"

#include "platform/services/system_services.h"
#include "util/text_encoding.h"

namespace {

QKSystemServices *s_services = nullptr;

uint32_t ToUtf16(const char *bytes, uint32_t count, char16_t *units, uint32_t capacity, uint32_t code) {
    if (s_services == nullptr)
        return 0;
    uint32_t capacity_bytes = units == nullptr ? 0 : capacity > 0x7FFFFFFFu ? 0xFFFFFFFEu : capacity * 2;
    // Any direction but 17 converts into UTF-16; the source's own code is the clearest one.
    return s_services->convertCharsetText(bytes, count, units, capacity_bytes, code, code) / 2;
}

uint32_t FromUtf16(const char16_t *units, uint32_t count, char *bytes, uint32_t capacity, uint32_t code) {
    if (s_services == nullptr)
        return 0;
    // The services measure UTF-16 in bytes; a string never holds more than 2^31 units.
    if (count > 0x7FFFFFFFu)
        count = 0x7FFFFFFFu;
    return s_services->convertCharsetText(units, count * 2, bytes, bytes == nullptr ? 0 : capacity,
                                          kQKTextEncodingUnicode, code);
}

const QKTextEncodingConverter kConverter = {.toUtf16 = ToUtf16, .fromUtf16 = FromUtf16};

} // namespace

void QKWindowsInstallTextEncodingProvider(QKSystemServices *services) {
    s_services = services;
    QKTextEncodingSetConverter(services != nullptr ? &kConverter : nullptr);
}
