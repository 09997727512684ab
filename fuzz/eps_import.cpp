// EPS files over arbitrary bytes: the whole input is the file that the import reads. An
// import that succeeds leaves a text that ends with a 0 byte, page offsets inside the text
// that each point at "%%Page:", a page with extent and a size from it; one that fails leaves
// the control as it was.
#include <cstdint>
#include <cstring>

#include "controls/eps.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "platform/services/file_handle.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    QKMemoryFileHandle stream(data, uint32_t(size));
    QKStringRef path = nullptr;
    CHECK(QKStringCreateWithCString("folder/fuzzed.eps", path));
    QKEPS eps;
    bool ok = eps.importFromStream(path, &stream);
    QKValueRelease(path);
    const char *text = eps.getPostScript();
    uint32_t n = eps.getPostScriptSize();
    CHECK(text != nullptr && text[n] == 0);
    if (!ok) {
        CHECK(n == 0 && eps.getPageCount() == 0 && eps.getPageWidth() == 612 && eps.getPageHeight() == 792);
        return 0;
    }
    CHECK(n <= size);
    CHECK(eps.getPageWidth() > 0 && eps.getPageHeight() > 0);
    for (uint32_t i = 0; i < eps.getPageCount(); i++) {
        uint32_t at = eps.getPageOffsets()[i];
        CHECK(at >= 1 && uint64_t(at) + 7 <= n && std::memcmp(text + at, "%%Page:", 7) == 0 && text[at - 1] == '\n');
        CHECK(i == 0 || at > eps.getPageOffsets()[i - 1]);
    }
    // The import's copy keeps the same text.
    QKControl *copy = eps.clone(false, 0, 0);
    CHECK(copy != nullptr);
    QKEPS *c = static_cast<QKEPS *>(copy);
    CHECK(c->getPostScriptSize() == n && std::memcmp(c->getPostScript(), text, n) == 0);
    delete copy;
    return 0;
}
