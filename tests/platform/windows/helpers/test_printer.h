// The tests' printer in the Wine prefix a program runs in: Wine's PostScript driver over a
// small PPD (Letter and A4 at 300 dpi, quarter-inch margins) copied into the printer-driver
// folder, on the port "FILE:". Shared by the printer tests and the qk_test_printer helper.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>

namespace qk_test_printer {

inline const wchar_t kPrinter[] = L"QK Test Printer";
inline const wchar_t kDriver[] = L"QK Test Driver";

inline const char kPPD[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QKTEST.PPD"
*Manufacturer: "QK"
*Product: "(QK Test)"
*PSVersion: "(3010) 0"
*ModelName: "QK Test Printer"
*ShortNickName: "QK Test Printer"
*NickName: "QK Test Printer"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*DefaultResolution: 300dpi
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/Letter: "18 18 594 774"
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: Letter
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";

// Adds the printer; one already there counts as added.
inline bool AddTestPrinter() {
    HANDLE existing = nullptr;
    if (OpenPrinterW(const_cast<LPWSTR>(kPrinter), &existing, nullptr)) {
        ClosePrinter(existing);
        return true;
    }
    wchar_t folder[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(folder), sizeof folder, &needed))
        return false;
    std::wstring ppd = std::wstring(folder) + L"\\qktest.ppd";
    HANDLE file = CreateFileW(ppd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool wrote = WriteFile(file, kPPD, DWORD(sizeof kPPD - 1), &written, nullptr) && written == sizeof kPPD - 1;
    CloseHandle(file);
    if (!wrote)
        return false;
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(kDriver);
    driver.pDriverPath = const_cast<LPWSTR>(L"wineps.drv");
    driver.pDataFile = &ppd[0];
    driver.pConfigFile = const_cast<LPWSTR>(L"wineps.drv");
    driver.pDefaultDataType = const_cast<LPWSTR>(L"RAW");
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE *>(&driver), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
        return false;
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(kPrinter);
    info.pPortName = const_cast<LPWSTR>(L"FILE:");
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    info.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
    info.pDatatype = const_cast<LPWSTR>(L"RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&info));
    if (printer == nullptr)
        return false;
    ClosePrinter(printer);
    return true;
}

} // namespace qk_test_printer

