// The stack-file readers over arbitrary bytes: values, the string forms, the legacy array
// form, a variable's encoded value and lines. None may crash or leak, and none may make an allocation that the input
// cannot account for: a malloc hook traps any block larger than a fixed floor plus a
// small multiple of the input while a reader runs. A value that reads writes back and
// reads again to an equal value.
//
// The first byte chooses the reader (low three bits), the widths (bits 3-4) and the Mac
// Roman translation (bit 7); the rest is the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "script/variable.h"
#include "formats/array_legacy.h"
#include "formats/stream_primitives.h"



extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    QKStreamSwapBytes = true;
    QKFuzzInstallAllocationBound();
    return 0;
}

static bool SameValue(QKValueRef a, QKValueRef b) {
    uint32_t type = QKValueGetTypeCode(a);
    if (type != QKValueGetTypeCode(b))
        return false;
    if (type == kQKValueTypeCodeNumber) {
        QKNumberRef x = static_cast<QKNumberRef>(a), y = static_cast<QKNumberRef>(b);
        if (QKNumberIsInteger(x) != QKNumberIsInteger(y))
            return false;
        if (QKNumberIsInteger(x))
            return QKNumberFetchAsInteger(x) == QKNumberFetchAsInteger(y);
        double u = QKNumberFetchAsReal(x), v = QKNumberFetchAsReal(y);
        return memcmp(&u, &v, sizeof u) == 0;
    }
    if (type != kQKValueTypeCodeArray)
        return QKValueIsEqualTo(a, b);
    QKArrayRef x = static_cast<QKArrayRef>(a), y = static_cast<QKArrayRef>(b);
    if (QKArrayGetCount(x) != QKArrayGetCount(y))
        return false;
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(x, position, key, value)) {
        QKValueRef other = nullptr;
        if (!QKArrayFetchValue(y, true, key, other) || !SameValue(value, other))
            return false;
    }
    return true;
}

static void FuzzValue(QKFileHandle *stream) {
    QKValueRef value = nullptr;
    if (QKStreamReadValue(value, stream) != kQKStreamOk)
        return;
    QKFuzzLiftAllocationBound();
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    CHECK(QKStreamWriteValue(value, out) == kQKStreamOk);
    void *bytes = nullptr;
    uint32_t count = 0;
    CHECK(QKSystemCloseMemoryFileTakingBuffer(out, bytes, count) == kQKStreamOk);
    QKFileHandle *in = QKSystemOpenMemoryFile(bytes, count);
    QKValueRef again = nullptr;
    CHECK(QKStreamReadValue(again, in) == kQKStreamOk);
    CHECK(QKSystemIsAtEndOfFile(in));
    CHECK(SameValue(value, again));
    QKSystemCloseFile(in);
    QKMemoryDeallocate(bytes);
    QKValueRelease(again);
    QKValueRelease(value);
}

// Reads string forms one after the other until one fails.
static void FuzzStrings(QKFileHandle *stream, uint32_t width) {
    for (uint32_t step = 0; step < 64; step++) {
        QKStreamStatus status;
        QKStringRef string = nullptr;
        QKNameRef name = nullptr;
        char *bytes = nullptr;
        uint32_t length = 0;
        switch (step % 6) {
        case 0:
            status = QKStreamReadCStringOfWidth(bytes, length, stream, width, (step & 1) != 0, true);
            CHECK(status != kQKStreamOk || bytes == nullptr || bytes[length] == 0);
            break;
        case 1:
            status = QKStreamReadStringValue(string, stream, true, width);
            break;
        case 2:
            status = QKStreamReadStringValue(string, stream, false, width);
            break;
        case 3:
            status = QKStreamReadNativeOrUTF16String(string, stream, true, width);
            break;
        case 4:
            status = QKStreamReadUTF8CString(string, stream, width);
            break;
        default:
            status = QKStreamReadNameValue(name, stream, true, width);
            break;
        }
        QKMemoryDeallocate(bytes);
        QKValueRelease(string);
        QKValueRelease(name);
        if (status != kQKStreamOk) {
            CHECK(string == nullptr && name == nullptr && bytes == nullptr);
            return;
        }
    }
}

static void FuzzLegacyArray(QKFileHandle *stream) {
    QKArrayRef array = nullptr;
    CHECK(QKArrayCreateMutable(array));
    QKStreamStatus status = QKArrayReadLegacy(array, stream);
    QKFuzzLiftAllocationBound();
    if (status == kQKStreamOk) {
        QKFileHandle *out = QKSystemOpenWritableMemoryFile();
        CHECK(QKArrayWriteLegacy(array, out) == kQKStreamOk);
        QKSystemCloseFile(out);
    }
    QKValueRelease(array);
}

// A decoded variable encodes and decodes again to an equal value (what was written is
// native text: it is not translated again).
static void FuzzVariable(const uint8_t *bytes, size_t size) {
    QKVariable *variable = nullptr, *again = nullptr;
    CHECK(QKVariable::createWithCString("v", variable));
    CHECK(QKVariable::createWithCString("w", again));
    bool decoded = variable->decode(bytes, uint32_t(size));
    QKFuzzLiftAllocationBound();
    if (decoded) {
        void *encoded = nullptr;
        uint32_t count = 0;
        CHECK(variable->encode(encoded, count));
        QKStreamTranslateChars = false;
        CHECK(again->decode(encoded, count));
        CHECK(SameValue(variable->getValueRef(), again->getValueRef()));
        QKMemoryDeallocate(encoded);
    }
    QKVariable::destroy(variable);
    QKVariable::destroy(again);
}

static void FuzzLines(QKFileHandle *stream, uint32_t size) {
    char buffer[40];
    uint64_t end = QKSystemGetFileSize(stream);
    for (int guard = 0; guard < 4096 && QKSystemTell(stream) < end; guard++) {
        uint64_t before = QKSystemTell(stream);
        CHECK(QKSystemReadLine(buffer, size, stream) == kQKStreamOk);
        CHECK(strlen(buffer) < size);
        CHECK(QKSystemTell(stream) > before);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    uint8_t selector = data[0];
    static const uint32_t kWidths[4] = {1, 2, 4, 3};
    uint32_t width = kWidths[(selector >> 3) & 3];
    QKStreamTranslateChars = (selector & 0x80) != 0;
    QKFileHandle *stream = QKSystemOpenMemoryFile(data + 1, uint32_t(size - 1));
    CHECK(stream != nullptr);
    QKFuzzBoundAllocations(size);
    switch (selector & 7) {
    case 0:
    case 1:
        FuzzValue(stream);
        break;
    case 2:
    case 3:
        FuzzStrings(stream, width);
        break;
    case 4:
        FuzzLegacyArray(stream);
        break;
    case 5:
        FuzzVariable(data + 1, size - 1);
        break;
    default:
        FuzzLines(stream, 2 + ((selector >> 3) & 15) * 2);
        break;
    }
    QKFuzzLiftAllocationBound();
    QKSystemCloseFile(stream);
    return 0;
}
