// Socket names: any bytes as a name into the host and port parser, checked against a plain
// reading of the rules (the text before the first "|", divided at its first ":"; a decimal
// port at most 65535, else a service of the table, else "not a valid port"; port 80 without
// ":"), and the whole input as a service name.
#include "fuzz_check.h"

#include "network/resolver.h"

#include "platform/services/engine_record.h"
#include "runtime/predefined_names.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = (QKFoundationInitialize(), true);
    (void)ready;
    std::string name(reinterpret_cast<const char *>(data), size);

    std::string text = name.substr(0, name.find('|'));
    size_t colon = text.find(':');
    bool expect_ok = true;
    long expect_port = 80;
    if (colon != std::string::npos) {
        std::string port = text.substr(colon + 1);
        bool digits = !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            size_t first = port.find_first_not_of('0');
            std::string significant = first == std::string::npos ? "0" : port.substr(first);
            expect_ok = significant.size() <= 5 && std::strtol(significant.c_str(), nullptr, 10) <= 65535;
            expect_port = expect_ok ? std::strtol(significant.c_str(), nullptr, 10) : 0;
        } else {
            uint16_t p = 0;
            expect_ok = false;
            for (uint32_t i = 0; i < kQKServiceTableCount && !expect_ok; i++)
                if (port == kQKServiceTable[i].name) {
                    expect_ok = true;
                    p = kQKServiceTable[i].port;
                }
            expect_port = p;
        }
    }

    QKPlatformResultClear();
    char *host = nullptr;
    uint16_t port = 0;
    bool ok = QKSocketsParseHostPortChars(name.data(), uint32_t(size), host, port);
    CHECK(ok == expect_ok);
    if (ok) {
        CHECK(port == expect_port);
        std::string expect_host = text.substr(0, colon);
        CHECK(std::strlen(host) == std::strlen(expect_host.c_str()));
        CHECK(std::memcmp(host, expect_host.data(), std::strlen(host)) == 0);
        std::free(host);
    } else {
        CHECK(QKPlatformResultIsCString("not a valid port"));
    }

    uint16_t service = 0;
    bool found = QKServiceLookup(name.data(), uint32_t(size), service);
    bool listed = false;
    for (uint32_t i = 0; i < kQKServiceTableCount && !listed; i++)
        listed = name == kQKServiceTable[i].name && kQKServiceTable[i].port == service;
    CHECK(found == listed);
    return 0;
}
