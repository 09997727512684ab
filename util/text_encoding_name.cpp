// The encoding-name parser (see text_encoding_name.h).
#include "util/text_encoding_name.h"

#include <cstring>

bool QKStringsParseTextEncodingName(QKStringRef name, QKStringEncoding &r_encoding) {
    static const struct {
        const char *name;
        QKStringEncoding encoding;
    } table[] = {
        {"ascii", kQKStringEncodingASCII},     {"native", kQKStringEncodingNative},
        {"cp1252", kQKStringEncodingNative},   {"macroman", kQKStringEncodingMacRoman},
        {"iso88591", kQKStringEncodingISO8859_1}, {"utf8", kQKStringEncodingUTF8},
        {"utf16le", kQKStringEncodingUTF16LE}, {"utf16be", kQKStringEncodingUTF16BE},
        {"utf32le", kQKStringEncodingUTF32LE}, {"utf32be", kQKStringEncodingUTF32BE},
        {"utf16", kQKStringEncodingUTF16},     {"utf32", kQKStringEncodingUTF32},
    };
    char reduced[16];
    uint32_t n = 0, length = QKStringGetLength(name);
    bool after_digit = false; // the last kept character is a digit 1-9
    for (uint32_t i = 0; i < length; i++) {
        char16_t c = QKStringGetCharAtIndex(name, i);
        bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'1' && c <= u'9') ||
                    (c == u'0' && after_digit);
        if (!keep)
            continue;
        if (n + 1 >= sizeof reduced)
            return false; // longer than every name
        reduced[n++] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
        after_digit = c >= u'1' && c <= u'9';
    }
    reduced[n] = '\0';
    for (const auto &entry : table)
        if (std::strcmp(reduced, entry.name) == 0) {
            r_encoding = entry.encoding;
            return true;
        }
    return false;
}
