// Adds the tests' printer to the Wine prefix it runs in: Wine's PostScript driver over a
// small PPD (Letter and A4 at 300 dpi, quarter-inch margins) copied into the printer-driver
// folder, on the port "FILE:". It becomes the default printer when the prefix has none, so
// that the system's print dialogs have a printer to show. Adding it again does nothing.
//   qk_test_printer       prints the printer's name on success; exit status 1 on failure
#include "test_printer.h"

#include <cstdio>
#include <string>

using namespace qk_test_printer;

int main() {
    if (!AddTestPrinter()) {
        std::fprintf(stderr, "the test printer could not be added (error %lu)\n", GetLastError());
        return 1;
    }
    wchar_t current[256];
    DWORD size = 256;
    if (!GetDefaultPrinterW(current, &size) && !SetDefaultPrinterW(kPrinter)) {
        std::fprintf(stderr, "the test printer could not be made the default (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("QK Test Printer\n");
    return 0;
}
