// The printing module's texts: the device output ("printeroutput") and the page ranges
// ("printranges"). Any text is either refused with error 438 and nothing kept, or read into
// a value whose text reads back as the same value; page ranges are sorted, disjoint and
// never adjacent.
//
// Input: byte 0 bit 0 picks the page ranges (set) or the device output (clear); the bytes
// after it are UTF-16LE text.
#include "fuzz_engine.h"

#include "exec/printing.h"
#include "runtime/printer.h"
#include "script/error_list.h"
#include "script/execution_context.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Each input becomes one string that goes through parse, format and parse again as one of two
// value types, and a check that does not hold stops the process with a trap. The checks on a
// refused parse read the shared error list, so it must hold nothing from an earlier input. The
// entry point therefore clears it before and after the check.
#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

namespace {

// The first error of the list is 438.
bool Refused() {
    QKStringRef text = nullptr;
    if (QKexecutionerrors == nullptr || !QKexecutionerrors->copyText(text))
        return false;
    // The length test comes first so that the four indexes are in range. The comma ends the
    // number: "438,5" matches, while "4381,5" fails at index 3.
    bool refused = QKStringGetLength(text) >= 4 && QKStringGetCharAtIndex(text, 0) == '4' &&
                   QKStringGetCharAtIndex(text, 1) == '3' && QKStringGetCharAtIndex(text, 2) == '8' &&
                   QKStringGetCharAtIndex(text, 3) == ',';
    QKValueRelease(text);
    return refused;
}

void CheckOutput(QKStringRef text) {
    QKExecutionContext ctx;
    // Starts empty, so a refused parse can be checked to have left nothing behind.
    QKPrintDeviceOutput output = {0, nullptr};
    if (!QKPrintDeviceOutputParse(ctx, text, output)) {
        CHECK(output.path == nullptr && output.kind == 0);
        CHECK(Refused());
        return;
    }
    CHECK(output.kind == kQKPrinterOutputPreview || output.kind == kQKPrinterOutputDevice ||
          output.kind == kQKPrinterOutputFile);
    CHECK((output.path != nullptr) == (output.kind == kQKPrinterOutputFile));
    QKStringRef formatted = nullptr;
    CHECK(QKPrintDeviceOutputFormat(ctx, output, formatted));
    QKPrintDeviceOutput again = {0, nullptr};
    CHECK(QKPrintDeviceOutputParse(ctx, formatted, again));
    CHECK(again.kind == output.kind);
    // The kinds are already known to match, so a path is compared only for file output, the one
    // kind that has one.
    if (output.path != nullptr)
        CHECK(QKStringIsEqualTo(again.path, output.path, kQKStringOptionExact));
    QKValueRelease(formatted);
    QKPrintDeviceOutputFree(ctx, again);
    QKPrintDeviceOutputFree(ctx, output);
}

void CheckRanges(QKStringRef text) {
    QKExecutionContext ctx;
    QKPrinterPageRange range = {0, nullptr};
    if (!QKPrinterPageRangeParse(ctx, text, range)) {
        CHECK(range.count == 0 && range.ranges == nullptr);
        CHECK(Refused());
        return;
    }
    CHECK(range.count >= -2);
    // Zero and the negative counts, -1 and -2, come without an array.
    CHECK((range.count > 0) == (range.ranges != nullptr));
    for (int32_t i = 0; i < range.count; i++) {
        CHECK(range.ranges[i].lo <= range.ranges[i].hi);
        // Ranges 1-3 and 5-6 pass because 4 < 5; 1-3 and 4-6 fail because 4 < 4, since they should
        // have been merged. The 64-bit sum keeps the largest hi from overflowing.
        if (i > 0)
            CHECK(int64_t(range.ranges[i - 1].hi) + 1 < range.ranges[i].lo);
    }
    QKStringRef formatted = nullptr;
    CHECK(QKPrinterPageRangeFormat(ctx, range, formatted));
    QKPrinterPageRange again = {0, nullptr};
    CHECK(QKPrinterPageRangeParse(ctx, formatted, again));
    CHECK(again.count == range.count);
    // Equal counts were checked above, so one byte length fits both arrays.
    if (range.count > 0)
        CHECK(std::memcmp(again.ranges, range.ranges, size_t(range.count) * sizeof(QKRange)) == 0);
    QKValueRelease(formatted);
    QKPrinterPageRangeFree(ctx, again);
    QKPrinterPageRangeFree(ctx, range);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    // An odd last byte is dropped: 6 bytes of input give (6 - 1) / 2 = 2 units. A lone first byte
    // gives an empty text, which is still parsed.
    std::vector<char16_t> units((size - 1) / 2);
    // The text starts at an odd offset, so it is copied rather than read in place as 16-bit units.
    if (!units.empty())
        std::memcpy(units.data(), data + 1, units.size() * 2);
    QKStringRef text = nullptr;
    if (!QKStringCreateWithChars(units.data(), uint32_t(units.size()), text))
        return 0;
    // A 438 left here by an earlier input would make Refused pass for a parse that reported
    // nothing.
    QKexecutionerrors->clear();
    if ((data[0] & 1) != 0)
        CheckRanges(text);
    else
        CheckOutput(text);
    QKexecutionerrors->clear();
    QKValueRelease(text);
    return 0;
}
