/*
 * Drives a Windows printer through GDI: it holds the chosen printer's name and DEVMODE, runs the
 * print and page setup dialogs, and prints a job's pages. Choosing a device, by name, from stored
 * settings or from a dialog, passes through devModeFor, where the driver completes a DEVMODE, and
 * apply, which turns it into page and job settings; refreshDevMode carries changed settings back.
 * A job runs from openDevice through beginArea, endArea and endPage to closeDevice, on the one
 * device context that getDeviceContext makes. An area's marks are recorded first and replayed to
 * GDI by endArea, with a raster fallback for those GDI cannot draw. The job calls and the fonts
 * made for a job are file-wide state.
 */
#include "platform/windows/display/windows_printer.h"

#include <ole2.h>
#include <commdlg.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "exec/custom_printer.h"
#include "foundation/foundation.h"
#include "graphics/graphics_context.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/image.h"
#include "platform/windows/display/gdi_helpers.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_fonts.h"
#include "platform/windows/font_linking.h"
#include "runtime/globals.h"
#include "stacks/platform_fonts.h"
#include "text/fonts/font.h"
#include "util/dictionary.h"
#include "util/printer_settings.h"

static_assert(offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmDriverExtra) == 70,
              "the blob reads the DEVMODE's sizes at these offsets");
static_assert(offsetof(DEVMODEW, dmCollate) + sizeof(short) == kQKPrinterDeviceModeMinimumSize,
              "the blob's minimum device mode ends with dmCollate");
static_assert(sizeof(DEVMODEW) == kQKPrinterDeviceModeFullSize, "the whole public DEVMODE");

namespace {

// The initialiser is positional, so the order must follow the fields of QKWindowsPrinterJobCalls.
const QKWindowsPrinterJobCalls kGdiJobCalls = {StartDocW, StartPage, EndPage, EndDoc, AbortDoc};
// Shared by all printer devices; a replacement takes effect from the next call, even for a
// document already started.
QKWindowsPrinterJobCalls s_calls = kGdiJobCalls;

// Null gives an empty string. The units are copied as they are, since wchar_t holds UTF-16 units
// on Windows.
std::wstring WideOf(QKStringRef s) {
    std::wstring w;
    if (s == nullptr)
        return w;
    uint32_t n = QKStringGetLength(s);
    w.resize(n);
    if (n != 0)
        QKStringGetChars(s, 0, n, reinterpret_cast<char16_t *>(&w[0]));
    return w;
}

std::wstring WideOfUTF8(const char *utf8) {
    std::wstring w;
    if (utf8 == nullptr || *utf8 == 0)
        return w;
    // With a length of -1 the count includes the terminator, so 1 means no text and 0 a failed
    // conversion; both give an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 1)
        return w;
    w.resize(size_t(n));
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &w[0], n);
    // Cuts off the terminator the conversion wrote, which would otherwise count as a character of
    // the string.
    w.resize(size_t(n - 1));
    return w;
}

// An inch is 72 points or 254 tenths of a millimetre, and adding half the divisor rounds to the
// nearest point: A4's 2100 by 2970 becomes 595 by 842.
int32_t PointsOfTenthsMM(int32_t v) {
    return (v * 72 + 127) / 254;
}

// The way back is not exact: 595 points give 2099, not 2100. That is why refreshDevMode looks for
// a paper by comparing points, not tenths.
int32_t TenthsMMOfPoints(int32_t v) {
    return (v * 254 + 36) / 72;
}

// The device's papers: numbers and sizes in tenths of a millimetre.
struct Papers {
    // The two lists run in parallel, sizes[i] belonging to numbers[i], and are both empty when the
    // driver gave no usable answer.
    std::vector<WORD> numbers;
    std::vector<POINT> sizes;
};

// Asks for the counts first, with null buffers, and then for the data. Lists are handed back only
// if both capabilities agree on the count both times, which is what makes pairing them by index
// valid.
Papers PapersOf(const std::wstring &name, const DEVMODEW *dm) {
    Papers p;
    int n = DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERS, nullptr, dm);
    int m = DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERSIZE, nullptr, dm);
    // A failed query answers -1, so the test covers failures as well as empty lists; the upper
    // limit bounds what a driver can make us allocate.
    if (n <= 0 || m != n || n > 4096)
        return p;
    p.numbers.resize(size_t(n));
    p.sizes.resize(size_t(n));
    // The output parameter is typed as text, but DC_PAPERS writes WORDs and DC_PAPERSIZE writes
    // POINTs, hence the casts.
    if (DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(p.numbers.data()), dm) != n ||
        DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERSIZE, reinterpret_cast<LPWSTR>(p.sizes.data()), dm) != n) {
        p.numbers.clear();
        p.sizes.clear();
    }
    return p;
}

// Replaces an owned text: r_copy must be null or hold memory from QKMemoryAllocate. It is nulled
// before the new allocation so that it does not keep pointing at freed memory.
void CopyTextOut(const char *text, char *&r_copy) {
    QKMemoryDeallocate(r_copy);
    r_copy = nullptr;
    size_t n = std::strlen(text);
    if (QKMemoryAllocate(n + 1, r_copy))
        std::memcpy(r_copy, text, n + 1);
}

} // namespace

// Null puts GDI's own calls back. The table is copied, so the caller's need not outlive this call.
void QKWindowsPrinterSetJobCalls(const QKWindowsPrinterJobCalls *calls) {
    s_calls = calls != nullptr ? *calls : kGdiJobCalls;
}

// ---------------------------------------------------------------------------------------
// The printer

QKWindowsPrinter::~QKWindowsPrinter() {
    deleteDeviceContext();
}

// The first call has no buffer and only reports the length, terminator included; it stays 0 when
// there is no default printer, and the result is then empty.
std::wstring QKWindowsPrinter::defaultPrinterName() {
    DWORD length = 0;
    GetDefaultPrinterW(nullptr, &length);
    std::wstring name;
    if (length == 0 || length > 32768)
        return name;
    name.resize(length);
    if (!GetDefaultPrinterW(&name[0], &length))
        return std::wstring();
    // The buffer held the terminator too; the string's length must not.
    name.resize(wcslen(name.c_str()));
    return name;
}

// Has the driver build a complete DEVMODE for the printer, starting from merge when one is given.
// The result is a byte buffer because the driver's private data follows the public struct. It is
// empty on any failure, which callers take to mean that the device cannot be used.
std::vector<uint8_t> QKWindowsPrinter::devModeFor(const std::wstring &name, const DEVMODEW *merge) {
    std::vector<uint8_t> out;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ACCESS_USE};
    if (name.empty() || !OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, &access))
        return out;
    LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name.c_str()), nullptr, nullptr, 0);
    // A negative answer is an error. Sizes below the public struct would make the later field
    // reads run past the buffer, and those of a megabyte or more are refused.
    if (size >= LONG(sizeof(DEVMODEW)) && size < (1 << 20)) {
        out.assign(size_t(size), 0);
        auto *dm = reinterpret_cast<DEVMODEW *>(out.data());
        // With DM_IN_BUFFER the driver takes over only those members of merge whose bits are set
        // in dmFields, so a caller must set the bit along with the value.
        DWORD mode = merge != nullptr ? (DM_IN_BUFFER | DM_OUT_BUFFER) : DM_OUT_BUFFER;
        if (DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name.c_str()), dm, const_cast<DEVMODEW *>(merge),
                                mode) != IDOK) {
            out.clear();
        } else {
            // From here on the paper size bit is set in any result, with 0 standing for no listed
            // paper; applyDevModeToSettings then goes by the width and length instead.
            if ((dm->dmFields & DM_PAPERSIZE) == 0) {
                dm->dmFields |= DM_PAPERSIZE;
                dm->dmPaperSize = 0;
            }
            // The driver says how much of the buffer it wrote.
            size_t total = size_t(dm->dmSize) + dm->dmDriverExtra;
            // The buffer is cut to the public and private sizes the struct itself declares, so
            // that the two agree wherever the bytes are stored or copied. A declared size beyond
            // the buffer rejects the whole answer.
            if (total < sizeof(DEVMODEW) || total > out.size())
                out.clear();
            else
                out.resize(total);
        }
    }
    ClosePrinter(printer);
    return out;
}

// Everything is cleared before the default printer is selected, so if there is none the printer
// ends up invalid instead of keeping its former device.
void QKWindowsPrinter::resetDevice() {
    deleteDeviceContext();
    m_valid = false;
    m_name.clear();
    m_devmode.clear();
    m_job_running = false;
    m_recreate_after_job = false;
    selectDeviceByName(kQKEmptyString);
}

void QKWindowsPrinter::finalizeDevice() {
    deleteDeviceContext();
    m_name.clear();
    m_devmode.clear();
    m_valid = false;
}

// A null or empty name means the default printer. Nothing is changed until the driver has
// answered, so a failure leaves the former device selected.
bool QKWindowsPrinter::selectDeviceByName(QKStringRef name) {
    std::wstring wide = WideOf(name);
    if (wide.empty())
        wide = defaultPrinterName();
    std::vector<uint8_t> dm = devModeFor(wide, nullptr);
    if (dm.empty())
        return false;
    apply(wide, std::move(dm));
    return true;
}

// Null or empty settings select the default printer. Otherwise the blob gives a name and a stored
// mode, and a blob that does not parse or names a printer that cannot be opened leaves the present
// device as it was.
bool QKWindowsPrinter::selectDeviceBySettings(QKDataRef settings) {
    if (settings == nullptr || QKDataIsEmpty(settings))
        return selectDeviceByName(kQKEmptyString);
    QKPrinterSettingsBlob blob{};
    if (!QKPrinterSettingsBlobParse(QKDataGetBytePtr(settings), QKDataGetByteCount(settings), blob))
        return false;
    QKStringRef native = nullptr;
    // The blob keeps the name in the native encoding, so it goes through an engine string to
    // become UTF-16.
    if (!QKStringCreateWithNativeChars(blob.name, blob.name_length, native))
        return false;
    std::wstring name = WideOf(native);
    QKValueRelease(native);
    // The stored mode is copied into a buffer of at least a whole DEVMODE (a short one from an
    // older system is zero-filled) before the driver merges it.
    std::vector<uint8_t> stored(std::max<size_t>(blob.device_mode_length, sizeof(DEVMODEW)), 0);
    std::memcpy(stored.data(), blob.device_mode, blob.device_mode_length);
    // The stored mode is only input to the merge; what gets applied is the driver's answer, whose
    // size and private data come from the driver in use now.
    std::vector<uint8_t> dm = devModeFor(name, reinterpret_cast<const DEVMODEW *>(stored.data()));
    if (dm.empty())
        return false;
    apply(name, std::move(dm));
    return true;
}

// The name in the native encoding with a terminator added, or null on failure. The caller frees it
// with QKMemoryDeallocate.
char *QKWindowsPrinter::copyDeviceName() {
    QKStringRef s = nullptr;
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringCreateWithChars(reinterpret_cast<const char16_t *>(m_name.data()), uint32_t(m_name.size()), s))
        return nullptr;
    bool ok = QKStringConvertToNative(s, chars, count);
    QKValueRelease(s);
    if (!ok)
        return nullptr;
    char *out = nullptr;
    if (QKMemoryAllocate(size_t(count) + 1, out)) {
        std::memcpy(out, chars, count);
        out[count] = 0;
    }
    QKMemoryDeallocate(chars);
    return out;
}

// Makes the blob that selectDeviceBySettings reads. With no device selected it succeeds with null
// and length 0; otherwise the caller owns the block.
bool QKWindowsPrinter::copyDeviceSettings(void *&r_bytes, size_t &r_length) {
    r_bytes = nullptr;
    r_length = 0;
    if (m_name.empty() || m_devmode.empty())
        return true; // the empty data
    // Brings page and job settings changed since the last merge into the DEVMODE before its bytes
    // are stored.
    refreshDevMode();
    char *name = copyDeviceName();
    if (name == nullptr)
        return false;
    uint8_t *block = nullptr;
    uint32_t size = 0;
    bool ok = QKPrinterSettingsBlobMake(name, uint32_t(std::strlen(name)), m_devmode.data(), uint32_t(m_devmode.size()),
                                        block, size);
    QKMemoryDeallocate(name);
    if (!ok)
        return false;
    r_bytes = block;
    r_length = size;
    return true;
}

// refreshDevMode returns early without a device and then leaves m_changed set, so it is cleared
// here as well.
void QKWindowsPrinter::syncDevice() {
    refreshDevMode();
    m_changed = false;
}

void QKWindowsPrinter::deleteDeviceContext() {
    if (m_dc != nullptr)
        DeleteDC(m_dc);
    m_dc = nullptr;
}

// Asks the driver what the device can do and where it can print, and stores both as the device's
// feature bits and its printable rectangle in points.
void QKWindowsPrinter::readDeviceInfo(const std::wstring &name, const DEVMODEW &dm) {
    int32_t features = 0;
    // The answer is the largest number of copies, so 1 means that the device cannot make copies by
    // itself.
    if (DeviceCapabilitiesW(name.c_str(), nullptr, DC_COPIES, nullptr, &dm) >= 2)
        features |= 2;
    if (DeviceCapabilitiesW(name.c_str(), nullptr, DC_COLLATE, nullptr, &dm) > 0)
        features |= 1;
    if (DeviceCapabilitiesW(name.c_str(), nullptr, DC_DUPLEX, nullptr, &dm) > 0)
        features |= 8;
    if (DeviceCapabilitiesW(name.c_str(), nullptr, DC_COLORDEVICE, nullptr, &dm) > 0)
        features |= 4;
    setDeviceFeatures(features);

    // The rectangle stays all zero when no information context can be made or the resolution is
    // reported as 0.
    QKRectangle rect = {0, 0, 0, 0};
    if (HDC ic = CreateICW(nullptr, name.c_str(), nullptr, &dm)) {
        // The scale is a percentage; an absent or zero one counts as 100, which also keeps the
        // divisions below from dividing by zero.
        int64_t s = (dm.dmFields & DM_SCALE) != 0 && dm.dmScale != 0 ? dm.dmScale : 100;
        int64_t dx = GetDeviceCaps(ic, LOGPIXELSX), dy = GetDeviceCaps(ic, LOGPIXELSY);
        if (dx > 0 && dy > 0) {
            // Pixels become points of the unscaled page: pixels times 72 over the resolution,
            // times 100 over the scale. At 600 dpi, 4800 pixels are 576 points at 100 percent and
            // 1152 at 50 percent, where twice as much of the page fits on the paper.
            rect.x = int16_t(GetDeviceCaps(ic, PHYSICALOFFSETX) * 7200 / (dx * s));
            rect.y = int16_t(GetDeviceCaps(ic, PHYSICALOFFSETY) * 7200 / (dy * s));
            rect.width = uint16_t(GetDeviceCaps(ic, HORZRES) * 7200 / (dx * s));
            rect.height = uint16_t(GetDeviceCaps(ic, VERTRES) * 7200 / (dy * s));
        }
        DeleteDC(ic);
    }
    setDeviceRectangle(rect);
}

// Turns a DEVMODE into page and job settings; refreshDevMode does the reverse, and the two
// mappings must agree. A member counts only if its dmFields bit is set, and the others get
// defaults: portrait, full scale, one copy, colour, one-sided, not collated. The output also goes
// back to the device.
void QKWindowsPrinter::applyDevModeToSettings(const std::wstring &name, const DEVMODEW &dm) {
    setDeviceOutput(kQKPrinterOutputDevice, nullptr);
    int32_t w = (dm.dmFields & DM_PAPERWIDTH) != 0 ? PointsOfTenthsMM(dm.dmPaperWidth) : 0;
    int32_t h = (dm.dmFields & DM_PAPERLENGTH) != 0 ? PointsOfTenthsMM(dm.dmPaperLength) : 0;
    // A listed paper number wins over an explicit width and length, which remain in force when the
    // driver does not list the number.
    if ((dm.dmFields & DM_PAPERSIZE) != 0 && dm.dmPaperSize != 0) {
        Papers papers = PapersOf(name, &dm);
        for (size_t i = 0; i < papers.numbers.size(); i++)
            if (papers.numbers[i] == WORD(dm.dmPaperSize)) {
                w = PointsOfTenthsMM(papers.sizes[i].x);
                h = PointsOfTenthsMM(papers.sizes[i].y);
                break;
            }
    }
    // Without any usable size the page is US Letter, 8.5 by 11 inches at 72 points each.
    if (w == 0 && h == 0)
        w = 612, h = 792;
    setPageSize(w, h);
    // A DEVMODE knows two orientations, so this gives 0 or 2 only; refreshDevMode folds 0 and 1
    // into portrait and the rest into landscape.
    setPageOrientation((dm.dmFields & DM_ORIENTATION) == 0 || dm.dmOrientation == DMORIENT_PORTRAIT ? 0 : 2);
    setPageScale((dm.dmFields & DM_SCALE) != 0 ? dm.dmScale / 100.0 : 1.0);
    setJobCopies((dm.dmFields & DM_COPIES) != 0 ? dm.dmCopies : 1);
    setJobColor((dm.dmFields & DM_COLOR) == 0 || dm.dmColor == DMCOLOR_COLOR);
    int32_t duplex = 0;
    if ((dm.dmFields & DM_DUPLEX) != 0)
        duplex = dm.dmDuplex == DMDUP_SIMPLEX ? 0 : (dm.dmDuplex == DMDUP_HORIZONTAL ? 1 : 2);
    setJobDuplex(duplex);
    setJobCollate((dm.dmFields & DM_COLLATE) != 0 && dm.dmCollate == DMCOLLATE_TRUE);
    readDeviceInfo(name, dm);
}

// Makes the named printer the current one. The devmode must not be empty, since it is read as a
// whole DEVMODEW; callers pass only a checked result of devModeFor.
void QKWindowsPrinter::apply(const std::wstring &name, std::vector<uint8_t> devmode) {
    applyDevModeToSettings(name, *reinterpret_cast<const DEVMODEW *>(devmode.data()));
    m_name = name;
    m_devmode = std::move(devmode);
    m_valid = true;
    if (m_dc != nullptr) {
        // A running job prints through this context, so it cannot be dropped now; the flag makes
        // closeDevice do it once the document is finished.
        if (m_job_running) {
            m_recreate_after_job = true;
        } else {
            deleteDeviceContext();
            // Open stacks re-derive their printer fonts from the new device.
            QKFontCacheRealizeAll();
        }
    }
}

// Writes the page and job settings into a copy of the DEVMODE and has the driver merge it. Since
// it works on a copy, a refusal by the driver leaves the former DEVMODE in place; m_changed is
// cleared either way.
void QKWindowsPrinter::refreshDevMode() {
    if (!m_valid || m_devmode.empty())
        return;
    std::vector<uint8_t> copy = m_devmode;
    auto *dm = reinterpret_cast<DEVMODEW *>(copy.data());
    Papers papers = PapersOf(m_name, dm);
    bool found = false;
    // The first paper whose size matches in whole points is taken: a page of 595 by 842 finds a
    // paper of 2100 by 2970 tenths of a millimetre.
    for (size_t i = 0; i < papers.numbers.size() && !found; i++)
        if (PointsOfTenthsMM(papers.sizes[i].x) == m_page_width && PointsOfTenthsMM(papers.sizes[i].y) == m_page_height) {
            dm->dmPaperSize = short(papers.numbers[i]);
            // The width and length bits are cleared so that a custom size left from before does
            // not compete with the paper number.
            dm->dmFields = (dm->dmFields | DM_PAPERSIZE) & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH);
            found = true;
        }
    if (!found) {
        // No listed paper fits, so the size is given in full, with 0 as the paper number as
        // devModeFor and applyDevModeToSettings understand it.
        dm->dmPaperSize = 0;
        dm->dmPaperWidth = short(TenthsMMOfPoints(m_page_width));
        dm->dmPaperLength = short(TenthsMMOfPoints(m_page_height));
        dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
    dm->dmOrientation = m_page_orientation == 0 || m_page_orientation == 1 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    dm->dmScale = short(std::floor(m_page_scale * 100));
    dm->dmCopies = short(m_copies);
    dm->dmDuplex = m_duplex == 0 ? DMDUP_SIMPLEX : (m_duplex == 1 ? DMDUP_HORIZONTAL : DMDUP_VERTICAL);
    dm->dmCollate = m_collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    dm->dmColor = m_color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    // Without these bits the driver would ignore the members just set.
    dm->dmFields |= DM_ORIENTATION | DM_SCALE | DM_COPIES | DM_DUPLEX | DM_COLLATE | DM_COLOR;
    std::vector<uint8_t> merged = devModeFor(m_name, dm);
    if (!merged.empty()) {
        // The merge may have changed the scale, orientation or paper, on which the printable
        // rectangle depends, so the device information is read again.
        m_devmode = std::move(merged);
        readDeviceInfo(m_name, *getDevMode());
    }
    m_changed = false;
}

// The context is made on demand and kept until a setting changes or a recreation is asked for.
// Null when no device is selected or the driver refuses the context.
HDC QKWindowsPrinter::getDeviceContext() {
    // The old context goes first, and the DEVMODE is refreshed before a new one is made from it
    // below; a context does not follow later changes to the DEVMODE.
    if (m_recreate_after_job || m_changed) {
        deleteDeviceContext();
        refreshDevMode();
        m_recreate_after_job = false;
    }
    if (m_dc == nullptr && m_valid && !m_devmode.empty()) {
        m_dc = CreateDCW(nullptr, m_name.c_str(), nullptr, getDevMode());
        if (m_dc != nullptr) {
            // Makes one logical unit a point on both axes, whatever their resolutions: 72 units
            // cover one inch of pixels, so at 600 dpi a unit is 8⅓ pixels. Only the anisotropic
            // mode lets both extents be set freely.
            SetMapMode(m_dc, MM_ANISOTROPIC);
            SetWindowExtEx(m_dc, 72, 72, nullptr);
            SetViewportExtEx(m_dc, GetDeviceCaps(m_dc, LOGPIXELSX), GetDeviceCaps(m_dc, LOGPIXELSY), nullptr);
        }
    }
    return m_dc;
}

// ---------------------------------------------------------------------------------------
// Dialogs

namespace {

// The print dialog needs a valid owner window, so without one given this falls back to the active
// window and then to the desktop.
HWND OwnerOf(QKWindowRecord *owner) {
    if (owner != nullptr && owner->handle != nullptr)
        return owner->handle;
    HWND active = GetActiveWindow();
    return active != nullptr ? active : GetDesktopWindow();
}

// The common dialogs take their DEVMODE and DEVNAMES as movable global memory. Null when memory
// runs out; otherwise the caller frees the block.
HGLOBAL GlobalCopy(const void *bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr)
        return nullptr;
    void *p = GlobalLock(block);
    if (p == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(block);
    return block;
}

// Points to thousandths of an inch, rounded to the nearest: 612 become 8500, which
// PointsOfThousandths turns back into 612.
int32_t Thousandths(int32_t points) {
    return (points * 1000 + 36) / 72;
}

int32_t PointsOfThousandths(int32_t v) {
    return (v * 72 + 500) / 1000;
}

} // namespace

HGLOBAL QKWindowsPrinter::makeDevModeBlock() const {
    return m_devmode.empty() ? nullptr : GlobalCopy(m_devmode.data(), m_devmode.size());
}

// A whole DEVNAMES: the three offsets (in characters) point at "winspool", the printer's name
// and the output, "FILE:" when printing to a file.
HGLOBAL QKWindowsPrinter::makeDevNamesBlock() const {
    const wchar_t *driver = L"winspool";
    const wchar_t *output = m_output_kind == kQKPrinterOutputFile ? L"FILE:" : L"";
    // The offsets count characters from the start of the block. The struct is four WORDs, so
    // "winspool" starts at 4 and the printer's name at 13; a name of five letters puts the output
    // at 19.
    size_t header = sizeof(DEVNAMES) / sizeof(wchar_t);
    size_t d = wcslen(driver) + 1, n = m_name.size() + 1, o = wcslen(output) + 1;
    // The offsets are stored as WORDs, so the block must not grow beyond what they can address.
    if (header + d + n + o > 0xFFFF)
        return nullptr;
    std::vector<wchar_t> block(header + d + n + o, 0);
    auto *names = reinterpret_cast<DEVNAMES *>(block.data());
    names->wDriverOffset = WORD(header);
    names->wDeviceOffset = WORD(header + d);
    names->wOutputOffset = WORD(header + d + n);
    names->wDefault = 0;
    std::memcpy(&block[header], driver, d * sizeof(wchar_t));
    std::memcpy(&block[header + d], m_name.c_str(), n * sizeof(wchar_t));
    std::memcpy(&block[header + d + n], output, o * sizeof(wchar_t));
    return GlobalCopy(block.data(), block.size() * sizeof(wchar_t));
}

// Takes over the printer and settings a dialog returned; the two blocks stay the caller's to free.
// A missing name keeps the present printer, and a missing or unusable DEVMODE gives way to the
// driver's defaults for the printer. With keep_scale, the present page scale fills in for a
// DEVMODE that has none.
void QKWindowsPrinter::takeDialogResult(HGLOBAL devmode, HGLOBAL devnames, bool keep_scale) {
    std::wstring name = m_name, output;
    if (devnames != nullptr) {
        size_t size = GlobalSize(devnames);
        if (const auto *p = static_cast<const wchar_t *>(GlobalLock(devnames))) {
            size_t units = size / sizeof(wchar_t);
            const auto *names = reinterpret_cast<const DEVNAMES *>(p);
            // Reads up to the terminator or the end of the block, so an offset past the end gives
            // an empty text.
            auto text = [&](WORD offset) {
                std::wstring t;
                for (size_t i = offset; i < units && p[i] != 0; i++)
                    t.push_back(p[i]);
                return t;
            };
            if (size >= sizeof(DEVNAMES)) {
                std::wstring device = text(names->wDeviceOffset);
                if (!device.empty())
                    name = device;
                output = text(names->wOutputOffset);
            }
            GlobalUnlock(devnames);
        }
    }
    std::vector<uint8_t> dm;
    if (devmode != nullptr) {
        size_t size = GlobalSize(devmode);
        if (const auto *p = static_cast<const uint8_t *>(GlobalLock(devmode))) {
            if (size >= sizeof(DEVMODEW)) {
                const auto *d = reinterpret_cast<const DEVMODEW *>(p);
                // A global block may be larger than was asked for, so the DEVMODE's own sizes set
                // the length, limited by the block. The copy is padded with zeros to a whole
                // struct.
                size_t total = std::min(size, size_t(d->dmSize) + d->dmDriverExtra);
                std::vector<uint8_t> copy(std::max(total, sizeof(DEVMODEW)), 0);
                std::memcpy(copy.data(), p, total);
                auto *c = reinterpret_cast<DEVMODEW *>(copy.data());
                if (keep_scale && (c->dmFields & DM_SCALE) == 0) {
                    c->dmFields |= DM_SCALE;
                    c->dmScale = short(std::floor(m_page_scale * 100));
                }
                // The DEVMODE is merged for the printer named in the other block, which need not
                // be the one it was made for.
                dm = devModeFor(name, c);
            }
            GlobalUnlock(devmode);
        }
    }
    if (dm.empty())
        dm = devModeFor(name, nullptr);
    if (!dm.empty())
        apply(name, std::move(dm));
    // Must come after apply, which sets the output back to the device.
    if (output == L"FILE:")
        setDeviceOutput(kQKPrinterOutputFile, nullptr);
}

// Shows the print dialog with the present settings and takes back what the user chose. Done means
// that Print was pressed. Settings applied before the dialog was closed without printing are kept
// too, though the result is then cancelled.
int32_t QKWindowsPrinter::runPrinterDialog(bool, QKWindowRecord *owner) {
    refreshDevMode();
    PRINTPAGERANGE ranges[64] = {};
    PRINTDLGEXW pd = {};
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = OwnerOf(owner);
    pd.hDevMode = makeDevModeBlock();
    pd.hDevNames = makeDevNamesBlock();
    // Copies and collation come back in the DEVMODE, so takeDialogResult picks them up with
    // everything else.
    pd.Flags = PD_USEDEVMODECOPIESANDCOLLATE;
    // The range count doubles as a mode: -2 is the selection, -1 the current page, 0 the whole
    // document, and a positive count that many ranges.
    if (m_range_count == -2)
        pd.Flags |= PD_SELECTION;
    else if (m_range_count == -1)
        pd.Flags |= PD_CURRENTPAGE;
    else if (m_range_count > 0) {
        pd.Flags |= PD_PAGENUMS;
        // At most 64 ranges fit the array lent to the dialog, and further ones are not shown. The
        // pages are clamped to the limits given below as nMinPage and nMaxPage.
        for (int32_t i = 0; i < m_range_count && i < 64; i++) {
            ranges[i].nFromPage = DWORD(std::clamp(m_ranges[i].lo, 0, 0xFFFF));
            ranges[i].nToPage = DWORD(std::clamp(m_ranges[i].hi, 0, 0xFFFF));
            pd.nPageRanges++;
        }
    }
    pd.nMaxPageRanges = 64;
    pd.lpPageRanges = ranges;
    pd.nMinPage = 0;
    pd.nMaxPage = 0xFFFF;
    pd.nCopies = DWORD(std::max(1, m_copies));
    pd.nStartPage = START_PAGE_GENERAL;
    HRESULT hr = PrintDlgExW(&pd);
    int32_t result = kQKPrinterDialogUnavailable;
    if (SUCCEEDED(hr)) {
        result = pd.dwResultAction == PD_RESULT_PRINT ? kQKPrinterDialogDone : kQKPrinterDialogCancelled;
        if (pd.dwResultAction != PD_RESULT_CANCEL) {
            if ((pd.Flags & PD_SELECTION) != 0) {
                setJobRanges(-2, nullptr);
            } else if ((pd.Flags & PD_CURRENTPAGE) != 0) {
                setJobRanges(-1, nullptr);
            } else if ((pd.Flags & PD_PAGENUMS) != 0) {
                QKRange *list = nullptr;
                int32_t count = 0;
                bool ok = true;
                // Ranges that end at 0 or run backwards are passed over. The rest are merged into
                // one list, which stays this method's and is freed after setJobRanges; a list that
                // could not be built is passed with a count of 0.
                for (DWORD i = 0; ok && i < pd.nPageRanges && i < 64; i++)
                    if (ranges[i].nToPage != 0 && ranges[i].nToPage >= ranges[i].nFromPage)
                        ok = QKRangeListInclude(list, count, int32_t(ranges[i].nFromPage), int32_t(ranges[i].nToPage));
                setJobRanges(ok ? count : 0, list);
                QKMemoryDeallocate(list);
            } else {
                setJobRanges(0, nullptr);
            }
            takeDialogResult(pd.hDevMode, pd.hDevNames, true);
        }
    }
    // The dialog may have put other blocks in place of the ones passed in, so the handles are read
    // back from the struct before being freed.
    if (pd.hDevMode != nullptr)
        GlobalFree(pd.hDevMode);
    if (pd.hDevNames != nullptr)
        GlobalFree(pd.hDevNames);
    return result;
}

// Shows the page setup dialog in thousandths of an inch and takes back paper, margins and printer.
// Unlike the print dialog it does not carry the page scale over.
int32_t QKWindowsPrinter::runPageSetupDialog(bool, QKWindowRecord *owner) {
    refreshDevMode();
    PAGESETUPDLGW ps = {};
    ps.lStructSize = sizeof(ps);
    ps.hwndOwner = OwnerOf(owner);
    ps.hDevMode = makeDevModeBlock();
    ps.hDevNames = makeDevNamesBlock();
    // The margin flags make the dialog use rtMinMargin and rtMargin from this struct; with zeros
    // in the first, no least margin is imposed.
    ps.Flags = PSD_MINMARGINS | PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
    ps.ptPaperSize = {Thousandths(m_page_width), Thousandths(m_page_height)};
    ps.rtMinMargin = {0, 0, 0, 0};
    ps.rtMargin = {Thousandths(m_margin_left), Thousandths(m_margin_top), Thousandths(m_margin_right),
                   Thousandths(m_margin_bottom)};
    int32_t result;
    if (PageSetupDlgW(&ps)) {
        takeDialogResult(ps.hDevMode, ps.hDevNames, false);
        // Comes after takeDialogResult, which sets a page size from the DEVMODE; the dialog's own
        // paper size has the last word.
        setPageSize(PointsOfThousandths(ps.ptPaperSize.x), PointsOfThousandths(ps.ptPaperSize.y));
        setPageMargins(PointsOfThousandths(ps.rtMargin.left), PointsOfThousandths(ps.rtMargin.top),
                       PointsOfThousandths(ps.rtMargin.right), PointsOfThousandths(ps.rtMargin.bottom));
        result = kQKPrinterDialogDone;
    } else {
        // The dialog returns zero both when cancelled and when it fails; only a failure leaves an
        // extended error code.
        result = CommDlgExtendedError() != 0 ? kQKPrinterDialogUnavailable : kQKPrinterDialogCancelled;
    }
    if (ps.hDevMode != nullptr)
        GlobalFree(ps.hDevMode);
    if (ps.hDevNames != nullptr)
        GlobalFree(ps.hDevNames);
    return result;
}

// ---------------------------------------------------------------------------------------
// The job

int32_t QKWindowsPrinter::openDevice(QKStringRef title, QKPrintJobDevice *&r_device) {
    r_device = nullptr;
    if (!m_valid)
        return kQKPrinterDeviceFailed;
    // Forces getDeviceContext to make a new context from the present settings. It clears the flag
    // again, so a flag found set at the end of the job came from a device change during it.
    m_recreate_after_job = true;
    HDC dc = getDeviceContext();
    if (dc == nullptr)
        return kQKPrinterDeviceFailed;
    auto *device = new (std::nothrow) QKWindowsPrinterDevice(dc);
    if (device == nullptr)
        return kQKPrinterDeviceFailed;
    // Set before the document starts, so that from here on apply leaves the context alone.
    m_job_running = true;
    r_device = device;
    std::wstring name = WideOf(title);
    std::wstring output = WideOfUTF8(m_output_path);
    // Paths come in with forward slashes, and the file the spooler writes is named in the Windows
    // manner.
    std::replace(output.begin(), output.end(), L'/', L'\\');
    // Without a path the output is null, and the document goes to the printer itself.
    return device->startDocument(name.c_str(), output.empty() ? nullptr : output.c_str());
}

// Finishes the document and frees the device; null is accepted.
int32_t QKWindowsPrinter::closeDevice(QKPrintJobDevice *device) {
    int32_t result = kQKPrinterDeviceSuccess;
    if (auto *d = static_cast<QKWindowsPrinterDevice *>(device)) {
        result = d->finishDocument();
        delete d;
    }
    m_job_running = false;
    // The device was changed during the job. The old context can go only now, as finishDocument
    // still printed through it, and the stacks' printer fonts are then derived again. The flag
    // stays set, so the next getDeviceContext refreshes the DEVMODE as well.
    if (m_recreate_after_job) {
        deleteDeviceContext();
        QKFontCacheRealizeAll();
    }
    return result;
}

QKWindowsPrinterDevice::~QKWindowsPrinterDevice() {
    QKMemoryDeallocate(m_error);
}

// Records the error text and returns the failed status. The abort is for errors while the document
// is open; it is left out where the document never started or has already ended.
int32_t QKWindowsPrinterDevice::fail(const char *text, bool abort_first) {
    if (abort_first)
        abort();
    CopyTextOut(text, m_error);
    return kQKPrinterDeviceFailed;
}

int32_t QKWindowsPrinterDevice::startDocument(const wchar_t *name, const wchar_t *output) {
    DOCINFOW info = {};
    info.cbSize = sizeof(info);
    info.lpszDocName = name;
    info.lpszOutput = output;
    if (s_calls.start_doc(m_dc, &info) <= 0) {
        // A null m_dc marks the document as over, so the later finishDocument makes no call on it.
        // The context itself belongs to the printer.
        m_dc = nullptr;
        return fail("unable to start document", false);
    }
    return kQKPrinterDeviceSuccess;
}

// Gives up the document. With m_dc null, endPage, beginArea and finishDocument return success
// without touching GDI, and a second abort does nothing; the context is not deleted, being the
// printer's.
int32_t QKWindowsPrinterDevice::abort() {
    if (m_dc != nullptr)
        s_calls.abort_doc(m_dc);
    m_dc = nullptr;
    m_page_started = false;
    return kQKPrinterDeviceCancelled;
}

int32_t QKWindowsPrinterDevice::endPage() {
    if (m_dc == nullptr)
        return kQKPrinterDeviceSuccess;
    // A page on which no area was begun has not been started yet; starting it here makes a blank
    // page come out.
    if (!m_page_started && s_calls.start_page(m_dc) <= 0)
        return fail("unable to begin page", true);
    m_page_started = false;
    if (s_calls.end_page(m_dc) <= 0)
        return fail("Unable to end page", true);
    return kQKPrinterDeviceSuccess;
}

// Makes the context that records one area of the page. The page is started with its first area and
// shared by the later ones. After an abort the result is success with a null context, which
// endArea accepts.
int32_t QKWindowsPrinterDevice::beginArea(const QKPrinterRectangle &src, const QKPrinterRectangle &dst,
                                          QKDrawingContext *&r_context) {
    r_context = nullptr;
    if (m_dc == nullptr)
        return kQKPrinterDeviceSuccess;
    if (!m_page_started) {
        if (s_calls.start_page(m_dc) <= 0)
            return fail("unable to begin page", true);
        m_page_started = true;
    }
    r_context = new (std::nothrow) QKWindowsPrinterContext(m_dc, src, dst);
    return r_context != nullptr ? kQKPrinterDeviceSuccess : kQKPrinterDeviceFailed;
}

// Replays the recorded marks onto the page and frees the context, whether or not the drawing
// worked.
int32_t QKWindowsPrinterDevice::endArea(QKDrawingContext *context) {
    auto *c = static_cast<QKWindowsPrinterContext *>(context);
    if (c == nullptr)
        return kQKPrinterDeviceSuccess;
    bool failed = c->hasFailed();
    if (!failed && m_dc != nullptr) {
        // The area sets its own mapping, colours and text alignment; restoring the state gives the
        // next area the context as this one found it.
        int saved = SaveDC(m_dc);
        c->mapPageArea();
        c->execute();
        // Read after the replay, since it is the drawing that sets it. It covers native marks that
        // could not be drawn as well as the raster fallback.
        failed = c->fallbackFailed();
        if (saved != 0)
            RestoreDC(m_dc, saved);
    }
    delete c;
    return failed ? kQKPrinterDeviceFailed : kQKPrinterDeviceSuccess;
}

int32_t QKWindowsPrinterDevice::finishDocument() {
    if (m_dc == nullptr)
        return kQKPrinterDeviceSuccess; // aborted: the job already has its status
    // GDI wants a page closed before the document ends, so one left open by the caller is ended
    // here.
    if (m_page_started) {
        m_page_started = false;
        if (s_calls.end_page(m_dc) <= 0)
            return fail("unable to end page", true);
    }
    int r = s_calls.end_doc(m_dc);
    // Cleared before the result is looked at: the document is over either way, so a failure must
    // not lead to an abort.
    m_dc = nullptr;
    if (r <= 0)
        return fail("unable to finish document", false);
    return kQKPrinterDeviceSuccess;
}

// ---------------------------------------------------------------------------------------
// The page area's context and its renderer

namespace {

// The smallest rectangle of whole units that covers r: from 0.4 to 10.2 gives origin 0 and width
// 11. An inverted rectangle gets size 0 instead of wrapping round in the unsigned fields.
QKRectangle Outward(const QKPrinterRectangle &r) {
    double x = std::floor(r.left), y = std::floor(r.top);
    double w = std::ceil(r.right) - x, h = std::ceil(r.bottom) - y;
    return {int16_t(x), int16_t(y), uint16_t(std::clamp(w, 0.0, 65535.0)), uint16_t(std::clamp(h, 0.0, 65535.0))};
}

// The channels have 16 bits, and GDI takes the upper 8: 0xFFFF becomes 0xFF.
COLORREF ColorOf(const QKColor &c) {
    return RGB(c.red >> 8, c.green >> 8, c.blue >> 8);
}

// The 32 × 8 checkerboard of the stipple fills, rows alternately 0xAA and 0x55.
HBITMAP StippleBitmap() {
    uint8_t rows[8 * 4];
    for (int y = 0; y < 8; y++)
        std::memset(rows + y * 4, y % 2 == 0 ? 0xAA : 0x55, 4);
    return CreateBitmap(32, 8, 1, 1, rows);
}

// Made once and kept for the life of the process. Pens borrow it, so it must not be deleted with
// them; the brush path in drawShape makes and deletes its own.
HBITMAP SharedStipple() {
    static HBITMAP bitmap = StippleBitmap();
    return bitmap;
}

bool HasInset(uint32_t kind) {
    return kind == kQKMarkRectangle || kind == kQKMarkRoundRectangle || kind == kQKMarkArc;
}

int16_t InsetOf(const QKMark *m) {
    switch (m->kind) {
    case kQKMarkRectangle:
        return static_cast<const QKRectangleMark *>(m)->inset;
    case kQKMarkRoundRectangle:
        return static_cast<const QKRoundRectangleMark *>(m)->inset;
    case kQKMarkArc:
        return static_cast<const QKArcMark *>(m)->inset;
    default:
        return 0;
    }
}

// Whatever is not a rectangle or round rectangle is read as an arc, so only the three kinds of
// HasInset may be passed.
QKRectangle RectOf(const QKMark *m) {
    switch (m->kind) {
    case kQKMarkRectangle:
        return static_cast<const QKRectangleMark *>(m)->rect;
    case kQKMarkRoundRectangle:
        return static_cast<const QKRoundRectangleMark *>(m)->rect;
    default:
        return static_cast<const QKArcMark *>(m)->rect;
    }
}

} // namespace

// Turns dash lengths and a starting offset into the on and off lengths of a GDI user-style pen.
// With lengths 6, 2 and offset 2 the result is 4, 2, 2, 0: the first dash is cut to 4 and its
// missing 2 come at the end. With offset 7 it is 0, 1, 6, 1, starting inside the gap. An empty
// result means a solid line.
std::vector<DWORD> QKWindowsPrinterContext::userStyleOfDashes(const uint8_t *lengths, uint16_t count, uint16_t offset) {
    std::vector<DWORD> out;
    if (lengths == nullptr || count == 0)
        return out;
    uint32_t total = 0;
    for (uint16_t i = 0; i < count; i++)
        total += lengths[i];
    if (total == 0)
        return out;
    // An odd count repeats to an even one, so that on and off keep alternating.
    uint16_t n = count % 2 == 0 ? count : uint16_t(count * 2);
    auto at = [&](uint32_t i) { return DWORD(lengths[i % count]); };
    uint32_t cycle = count % 2 == 0 ? total : total * 2;
    uint32_t skip = offset % cycle, i = 0;
    // Walks to the segment in which the offset falls. The offset is already less than a cycle, and
    // the guard keeps segments of length zero from carrying the walk beyond one round.
    for (uint32_t guard = 0; guard < n && skip >= at(i); guard++) {
        skip -= at(i);
        i = (i + 1) % n;
    }
    if (i % 2 == 1)
        out.push_back(0); // GDI's pattern begins with an on segment
    out.push_back(at(i) - skip);
    for (uint32_t k = 1; k < n; k++)
        out.push_back(at(i + k));
    if (skip != 0)
        out.push_back(skip);
    // A split segment makes the count odd, which GDI would repeat with on and off swapped: a
    // zero-length segment joins the split halves again.
    if (out.size() % 2 == 1)
        out.push_back(0);
    // GDI takes at most 16 entries; a longer pattern is drawn solid rather than wrong.
    if (out.size() > 16)
        out.clear();
    return out;
}

// Recording covers the source grown to whole units, while the unrounded rectangles are kept for
// mapPageArea.
QKWindowsPrinterContext::QKWindowsPrinterContext(HDC dc, const QKPrinterRectangle &src, const QKPrinterRectangle &dst)
    : QKRecordingContext(Outward(src)), m_dc(dc), m_src(src), m_dst(dst) {}

QKWindowsPrinterContext::~QKWindowsPrinterContext() {
    // Frees what a fallback left behind if it was begun and not ended. The context goes before the
    // bitmap whose pixels it draws into.
    if (m_fallback != nullptr)
        QKGfxContextRelease(m_fallback);
    if (m_fallback_bitmap != nullptr)
        DeleteObject(m_fallback_bitmap);
}

// Maps the source rectangle, in page units, to the destination, in points on the paper. Device
// coordinates start at the printable area, not the paper's corner, so the physical offset is taken
// off: at 600 dpi, a left edge of 72 points is pixel 600, and with an offset of 100 the viewport
// starts at 500.
void QKWindowsPrinterContext::mapPageArea() {
    int dpi_x = GetDeviceCaps(m_dc, LOGPIXELSX), dpi_y = GetDeviceCaps(m_dc, LOGPIXELSY);
    int off_x = GetDeviceCaps(m_dc, PHYSICALOFFSETX), off_y = GetDeviceCaps(m_dc, PHYSICALOFFSETY);
    SetMapMode(m_dc, MM_ANISOTROPIC);
    // drawText gives GDI the y of the baseline, not the top of the text.
    SetTextAlign(m_dc, TA_BASELINE);
    int wx = int(std::floor(m_src.left)), wy = int(std::floor(m_src.top));
    SetWindowOrgEx(m_dc, wx, wy, nullptr);
    SetWindowExtEx(m_dc, int(std::floor(m_src.right)) - wx, int(std::floor(m_src.bottom)) - wy, nullptr);
    int vx = int(std::floor(dpi_x * m_dst.left / 72)), vy = int(std::floor(dpi_y * m_dst.top / 72));
    SetViewportOrgEx(m_dc, vx - off_x, vy - off_y, nullptr);
    // The extent is the difference of two floored edges, not a floored width, so areas that share
    // an edge meet on the same pixel.
    SetViewportExtEx(m_dc, int(std::floor(m_dst.right * dpi_x / 72)) - vx, int(std::floor(m_dst.bottom * dpi_y / 72)) - vy,
                     nullptr);
}

// False sends the mark through beginRasterFallback and endRasterFallback instead of drawMark.
bool QKWindowsPrinterContext::canDrawMarkNatively(const QKMark *mark) {
    switch (mark->kind) {
    case kQKMarkImage: {
        const QKImageDescriptor &d = static_cast<const QKImageMark *>(mark)->descriptor;
        bool transformed = (d.flags & kQKImageDescriptorHasTransform) != 0;
        // Scaling and moving are within StretchBlt's reach; rotation and shear are not.
        // drawImageMark relies on this and reads only the a and d factors.
        return !transformed || (d.transform.b == 0 && d.transform.c == 0);
    }
    case kQKMarkGroup:
        return false;
    // GDI has no drawing of its own for these; drawn natively they would leave nothing on
    // the page, so they go through the raster fallback.
    case kQKMarkTheme:
    case kQKMarkPath:
        return false;
    // drawMark puts nothing on the page for a link, so answering true spares a raster of nothing.
    case kQKMarkLink:
        return true;
    default:
        // Gradients have no GDI form.
        return mark->fill == nullptr || mark->fill->gradient == nullptr;
    }
}

// Draws one mark with GDI, clipped to the mark's own clip rectangle. Failures are noted in
// m_fallback_failed, which endArea turns into the area's result.
void QKWindowsPrinterContext::drawMark(const QKMark *mark) {
    POINT corners[2] = {{mark->clip.x, mark->clip.y}, {mark->clip.x + mark->clip.width, mark->clip.y + mark->clip.height}};
    // Clip regions are in device pixels, not page units; the corners are put in order below, as a
    // region needs them whichever way the mapping runs.
    LPtoDP(m_dc, corners, 2);
    HRGN clip = CreateRectRgn(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                              std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y));
    if (clip == nullptr) {
        m_fallback_failed = true;
        return;
    }
    // The context takes a copy of the region, so the region can be deleted at once.
    SelectClipRgn(m_dc, clip);
    DeleteObject(clip);
    switch (mark->kind) {
    case kQKMarkText:
        drawText(static_cast<const QKTextMark *>(mark));
        break;
    case kQKMarkImage:
        drawImageMark(static_cast<const QKImageMark *>(mark));
        break;
    case kQKMarkEPS: {
        const auto *m = static_cast<const QKEPSMark *>(mark);
        QKWindowsPlayMetafile(m_dc, nullptr, m->data, m->length, m->rect);
        break;
    }
    case kQKMarkLine:
    case kQKMarkPolygon:
    case kQKMarkRectangle:
    case kQKMarkRoundRectangle:
    case kQKMarkArc: {
        // A mark with a stroke is only outlined; its fill then supplies the outline's colour and
        // style, not an interior.
        bool stroked = mark->stroke != nullptr;
        bool filled = !stroked && mark->fill != nullptr;
        drawShape(mark, filled, stroked);
        break;
    }
    default:
        break;
    }
    SelectClipRgn(m_dc, nullptr);
}

namespace {

// The shape's drawing calls, shared by plain drawing and by the path of a tiled fill.
void ShapeCalls(HDC dc, const QKMark *mark, bool filled, bool stroked) {
    // Draws with whatever pen and brush are selected, so the caller must have chosen a null pen or
    // brush for the part that is not wanted.
    switch (mark->kind) {
    case kQKMarkLine: {
        const auto *m = static_cast<const QKLineMark *>(mark);
        MoveToEx(dc, m->x1, m->y1, nullptr);
        LineTo(dc, m->x2, m->y2);
        break;
    }
    case kQKMarkPolygon: {
        const auto *m = static_cast<const QKPolygonMark *>(mark);
        std::vector<POINT> points(m->count);
        for (uint16_t i = 0; i < m->count; i++)
            points[i] = {m->points[i].x, m->points[i].y};
        if (filled) {
            Polygon(dc, points.data(), int(points.size()));
        } else {
            // Polyline does not join the last point to the first, unlike Polygon, so a closed
            // outline repeats its first point.
            if (m->closed && !points.empty())
                points.push_back(points.front());
            Polyline(dc, points.data(), int(points.size()));
        }
        break;
    }
    default: {
        QKRectangle r = RectOf(mark);
        bool dashed = stroked && mark->stroke->style != 0 && mark->stroke->dash_length != 0;
        // Fills and dashed outlines are moved in by hand; a solid outline with an inset gets a
        // PS_INSIDEFRAME pen from drawShape, which stays within the bounds by itself. The inset is
        // made odd first: 4 becomes 5, so a shape 100 wide at x 10 becomes 95 wide at 12. An inset
        // of 0 becomes 1, which only takes one unit off the width and height.
        if (filled || (!stroked && mark->fill == nullptr) || dashed) {
            int inset = InsetOf(mark);
            if (inset % 2 == 0)
                inset += 1;
            r.x = int16_t(r.x + inset / 2);
            r.y = int16_t(r.y + inset / 2);
            r.width = uint16_t(std::max(0, int(r.width) - inset));
            r.height = uint16_t(std::max(0, int(r.height) - inset));
        }
        int l = r.x, t = r.y, rt = r.x + r.width, b = r.y + r.height;
        if (mark->kind == kQKMarkRectangle) {
            Rectangle(dc, l, t, rt, b);
        } else if (mark->kind == kQKMarkRoundRectangle) {
            int16_t radius = static_cast<const QKRoundRectangleMark *>(mark)->radius;
            RoundRect(dc, l, t, rt, b, radius, radius);
        } else {
            const auto *m = static_cast<const QKArcMark *>(mark);
            // An arc with no sweep draws nothing; GDI's own arc calls take equal end points to
            // mean the whole ellipse.
            if (m->angle == 0)
                break;
            QKWindowsDrawArc(dc, nullptr, filled, l, t, rt, b, m->start, m->start + m->angle);
            // Joins both ends of the arc to the centre, making a wedge. Angles are in degrees and
            // run anticlockwise while y grows downwards, hence the minus: in a 100 by 100 box at
            // the origin, 90 degrees is the point 50, 0.
            if (stroked && (m->flags & 1) != 0) {
                double cx = (l + rt) / 2.0, cy = (t + b) / 2.0, rx = (rt - l) / 2.0, ry = (b - t) / 2.0;
                const double k = 3.14159265358979323846 / 180;
                for (int a : {int(m->start), int(m->start) + int(m->angle)}) {
                    MoveToEx(dc, int(std::lround(cx + rx * std::cos(a * k))), int(std::lround(cy - ry * std::sin(a * k))),
                             nullptr);
                    LineTo(dc, int(std::lround(cx)), int(std::lround(cy)));
                }
            }
        }
        break;
    }
    }
}

} // namespace

// Chooses the pen or brush for the mark and has ShapeCalls draw it. The colour comes from the fill
// even for an outline, and is black without one.
void QKWindowsPrinterContext::drawShape(const QKMark *mark, bool filled, bool stroked) {
    const QKRecordedFill *fill = mark->fill;
    int16_t fill_style = fill != nullptr ? fill->fill_style : kQKFillSolid;
    COLORREF color = fill != nullptr ? ColorOf(fill->color) : RGB(0, 0, 0);
    // drawTiled returns false only when its pen cannot be made, before it has drawn anything; the
    // shape is then drawn in the fill's plain colour.
    if (fill_style == kQKFillTiled && fill != nullptr && fill->pattern != nullptr && (filled || stroked)) {
        if (drawTiled(mark, stroked))
            return;
    }
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HBITMAP pattern = nullptr;
    if (stroked) {
        const QKRecordedStroke &s = *mark->stroke;
        DWORD cap = s.cap == 1 ? PS_ENDCAP_FLAT : (s.cap == 3 ? PS_ENDCAP_SQUARE : PS_ENDCAP_ROUND);
        DWORD join = s.join == 1 ? PS_JOIN_MITER : (s.join == 2 ? PS_JOIN_BEVEL : PS_JOIN_ROUND);
        int width = s.width;
        bool inside = width < 2 || (HasInset(mark->kind) && InsetOf(mark) != 0);
        // Width 0 stands for a hairline and is drawn one unit wide, with square-cut ends and
        // corners.
        if (width == 0) {
            width = 1;
            cap = PS_ENDCAP_FLAT;
            join = PS_JOIN_MITER;
            inside = true;
        }
        std::vector<DWORD> dashes;
        if (s.style != 0 && s.dash_length != 0)
            dashes = userStyleOfDashes(s.dash_data, s.dash_length, s.dash_offset);
        // A pen has a single line style, so dashes exclude PS_INSIDEFRAME; ShapeCalls makes up for
        // that by moving dashed shapes in.
        DWORD style = PS_GEOMETRIC | cap | join | (!dashes.empty() ? PS_USERSTYLE : (inside ? PS_INSIDEFRAME : PS_SOLID));
        LOGBRUSH lb = {BS_SOLID, color, 0};
        if (fill_style == 2 || fill_style == 3) {
            lb.lbStyle = BS_PATTERN;
            lb.lbHatch = ULONG_PTR(SharedStipple());
        }
        pen = ExtCreatePen(style, DWORD(width), &lb, DWORD(dashes.size()), dashes.empty() ? nullptr : dashes.data());
        if (pen == nullptr) {
            m_fallback_failed = true;
            return;
        }
    } else if (filled) {
        if (fill_style == 2 || fill_style == 3) {
            pattern = StippleBitmap();
            brush = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
            // A one-bit pattern brush has no colours of its own: GDI paints its 0 bits in the
            // context's text colour and its 1 bits in the background colour. Styles 2 and 3 differ
            // here only in that background.
            SetTextColor(m_dc, color);
            SetBkColor(m_dc, fill_style == 2 ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
            POINT origin = {fill->origin_x, fill->origin_y};
            // The brush origin is in device pixels; converting the fill's origin lines the pattern
            // up with it.
            LPtoDP(m_dc, &origin, 1);
            SetBrushOrgEx(m_dc, origin.x, origin.y, nullptr);
        } else {
            brush = CreateSolidBrush(color);
        }
        if (brush == nullptr) {
            if (pattern != nullptr)
                DeleteObject(pattern);
            m_fallback_failed = true;
            return;
        }
    }
    // Rectangle, Polygon and the like both outline and fill, so the unused one of pen and brush is
    // a null object.
    HGDIOBJ old_pen = SelectObject(m_dc, pen != nullptr ? HGDIOBJ(pen) : GetStockObject(NULL_PEN));
    HGDIOBJ old_brush = SelectObject(m_dc, brush != nullptr ? HGDIOBJ(brush) : GetStockObject(NULL_BRUSH));
    ShapeCalls(m_dc, mark, filled, stroked);
    // The former objects are selected again first, since GDI does not delete a pen or brush that
    // is still in use.
    SelectObject(m_dc, old_pen);
    SelectObject(m_dc, old_brush);
    if (pen != nullptr)
        DeleteObject(pen);
    if (brush != nullptr)
        DeleteObject(brush);
    if (pattern != nullptr)
        DeleteObject(pattern);
}

// The shape as a path becomes the clip (a stroke widened first); the pattern is rendered by
// the graphics layer over the clip box, in page units and origin as on the screen, and copied.
bool QKWindowsPrinterContext::drawTiled(const QKMark *mark, bool stroked) {
    HPEN pen = nullptr;
    if (stroked) {
        LOGBRUSH lb = {BS_SOLID, 0, 0};
        DWORD cap = mark->stroke->cap == 1 ? PS_ENDCAP_FLAT : (mark->stroke->cap == 3 ? PS_ENDCAP_SQUARE : PS_ENDCAP_ROUND);
        DWORD join = mark->stroke->join == 1 ? PS_JOIN_MITER : (mark->stroke->join == 2 ? PS_JOIN_BEVEL : PS_JOIN_ROUND);
        // A width of at least 1 gives the widened path of a hairline some area to clip to.
        pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap | join, DWORD(std::max<int16_t>(1, mark->stroke->width)), &lb, 0,
                           nullptr);
        if (pen == nullptr)
            return false;
    }
    HGDIOBJ old_pen = SelectObject(m_dc, pen != nullptr ? HGDIOBJ(pen) : GetStockObject(NULL_PEN));
    BeginPath(m_dc);
    ShapeCalls(m_dc, mark, !stroked, stroked);
    EndPath(m_dc);
    // WidenPath uses the selected pen, so the old one may come back only after this.
    if (stroked)
        WidenPath(m_dc);
    // Intersecting keeps the mark's clip rectangle, which drawMark has already set, in force.
    SelectClipPath(m_dc, RGN_AND);
    SelectObject(m_dc, old_pen);
    if (pen != nullptr)
        DeleteObject(pen);
    RECT box;
    // Nothing of the shape is visible, which counts as drawn. The box is in logical units, so it
    // can serve as a page rectangle as it is.
    if (GetClipBox(m_dc, &box) == NULLREGION || GetClipBox(m_dc, &box) == ERROR)
        return true;
    QKRectangle rect = {int16_t(box.left), int16_t(box.top), uint16_t(std::max(0L, box.right - box.left)),
                        uint16_t(std::max(0L, box.bottom - box.top))};
    QKGfxContextRef gfx = nullptr;
    // The failure is already recorded, and true keeps drawShape from painting a plain shape
    // instead.
    if (!beginRasterFallback(rect, gfx))
        return true;
    {
        // The inner scope ends this object before endRasterFallback releases the context it draws
        // on.
        QKGraphicsContext target(gfx);
        const QKRecordedFill *fill = mark->fill;
        target.setFillStyle(kQKFillTiled, fill->pattern, fill->origin_x, fill->origin_y);
        target.fillRect(rect, false);
    }
    endRasterFallback(0);
    return true;
}

void QKWindowsPrinterContext::drawText(const QKTextMark *mark) {
    QKPlatformFontInfo *info = mark->font != nullptr ? QKFontGetHandle(mark->font) : nullptr;
    if (info == nullptr || info->handle == nullptr || mark->length == 0)
        return;
    // A copy at the font's size in page units (one a point), whatever metrics it was realised with.
    LOGFONTW lf;
    if (GetObjectW(HFONT(info->handle), sizeof(lf), &lf) == 0)
        return;
    // A negative height asks for the character size without the leading; width 0 lets GDI choose
    // the one natural to that height.
    lf.lfHeight = -int(mark->font->getSize());
    lf.lfWidth = 0;
    HFONT font = CreateFontIndirectW(&lf);
    if (font == nullptr) {
        m_fallback_failed = true;
        return;
    }
    HGDIOBJ old = SelectObject(m_dc, font);
    const QKRecordedFill *fill = mark->fill;
    SetTextColor(m_dc, fill != nullptr ? ColorOf(fill->color) : RGB(0, 0, 0));
    if (mark->background != nullptr) {
        SetBkColor(m_dc, ColorOf(mark->background->color));
        SetBkMode(m_dc, OPAQUE);
    } else {
        SetBkMode(m_dc, TRANSPARENT);
    }
    // Encoding 1 is text in 16-bit units; the others are bytes, which GDI reads in the font's
    // character set.
    if (mark->encoding == 1)
        TextOutW(m_dc, mark->x, mark->y, static_cast<const wchar_t *>(mark->chars), mark->length);
    else
        TextOutA(m_dc, mark->x, mark->y, static_cast<const char *>(mark->chars), mark->length);
    SelectObject(m_dc, old);
    DeleteObject(font);
}

// Tries to hand a JPEG to the driver as it is, and otherwise stretches the decoded image onto the
// page.
void QKWindowsPrinterContext::drawImageMark(const QKImageMark *mark) {
    const QKImageDescriptor &d = mark->descriptor;
    if (d.image == nullptr)
        return;
    int iw = int(QKGfxImageGetWidth(d.image)), ih = int(QKGfxImageGetHeight(d.image));
    // The whole image is placed so that its point sx, sy lands on dx, dy, and the clip from
    // drawMark hides the rest: with dx 100 and sx 20 it starts at 80.
    int x = mark->dx - mark->sx, y = mark->dy - mark->sy, w = iw, h = ih;
    if ((d.flags & kQKImageDescriptorHasTransform) != 0) {
        w = int(std::lround(d.transform.a * iw));
        h = int(std::lround(d.transform.d * ih));
    }
    int saved = SaveDC(m_dc);
    bool sent = false;
    if (d.data_type == kQKImageDescriptorDataJPEG && d.data != nullptr && d.data_size != 0) {
        DWORD escape = CHECKJPEGFORMAT;
        DWORD answer = 0;
        // The driver is asked first whether it knows the format check at all, and then whether it
        // accepts these very bytes; only an answer of 1 lets them through.
        if (ExtEscape(m_dc, QUERYESCSUPPORT, sizeof(escape), reinterpret_cast<LPCSTR>(&escape), 0, nullptr) > 0 &&
            ExtEscape(m_dc, CHECKJPEGFORMAT, int(d.data_size), static_cast<LPCSTR>(d.data), sizeof(answer),
                      reinterpret_cast<LPSTR>(&answer)) > 0 &&
            answer == 1) {
            BITMAPINFO bi = {};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = iw;
            // The negative height marks the picture as stored from the top row down; the bit count
            // is 0 because the JPEG data carries its own.
            bi.bmiHeader.biHeight = -ih;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 0;
            bi.bmiHeader.biCompression = BI_JPEG;
            bi.bmiHeader.biSizeImage = d.data_size;
            // If the driver draws no lines after all, sent stays false and the bitmap path below
            // takes over.
            sent = StretchDIBits(m_dc, x, y, w, h, 0, 0, iw, ih, d.data, &bi, DIB_RGB_COLORS, SRCCOPY) > 0;
        }
    }
    if (!sent) {
        HBITMAP color = nullptr, mask = nullptr;
        HDC shared = QKWindowsEnsureSharedDC();
        if (shared != nullptr && QKWindowsImageToDIBs(shared, d.image, color, mask)) {
            HGDIOBJ old = SelectObject(shared, color);
            if (!StretchBlt(m_dc, x, y, w, h, shared, 0, 0, iw, ih, SRCCOPY))
                m_fallback_failed = true;
            SelectObject(shared, old);
        } else {
            m_fallback_failed = true;
        }
        if (color != nullptr)
            DeleteObject(color);
        if (mask != nullptr)
            DeleteObject(mask);
    }
    if (saved != 0)
        RestoreDC(m_dc, -1);
    SetGraphicsMode(m_dc, GM_COMPATIBLE);
}

// Gives the graphics layer a bitmap for the rectangle at four pixels a page unit: 100 by 50 units
// make 400 by 200 pixels, or 320000 bytes. When it returns false the failure is already recorded
// and no bitmap is left over.
bool QKWindowsPrinterContext::beginRasterFallback(const QKRectangle &rect, QKGfxContextRef &r_context) {
    r_context = nullptr;
    m_fallback_rect = rect;
    // In 64 bits because the largest rectangle, 65535 units a side, makes a pixel count that 32
    // bits cannot hold.
    uint64_t w = uint64_t(rect.width) * 4, h = uint64_t(rect.height) * 4;
    void *pixels = nullptr;
    // The bitmap is bounded: a fallback that cannot be made fails the page.
    if (w == 0 || h == 0 || w * h > kQKWindowsPrinterMaxFallbackPixels ||
        !QKWindowsCreateDIBSection32(QKWindowsEnsureSharedDC(), uint32_t(w), uint32_t(h), m_fallback_bitmap, pixels)) {
        m_fallback_bitmap = nullptr;
        m_fallback_failed = true;
        return false;
    }
    // Paper white under what the marks leave transparent.
    std::memset(pixels, 0xFF, size_t(w * h * 4));
    // The context draws straight into the bitmap's memory, so the bitmap has to outlive it.
    if (!QKGfxContextCreateWithPixels(uint32_t(w), uint32_t(h), uint32_t(w * 4), pixels, true, m_fallback)) {
        DeleteObject(m_fallback_bitmap);
        m_fallback_bitmap = nullptr;
        m_fallback = nullptr;
        m_fallback_failed = true;
        return false;
    }
    // The scale comes first, so the shift is in page units; together they put the rectangle's
    // corner at pixel 0, 0 and let marks keep their page coordinates.
    QKGfxContextScale(m_fallback, 4, 4);
    QKGfxContextTranslate(m_fallback, -float(rect.x), -float(rect.y));
    r_context = m_fallback;
    return true;
}

// Copies the raster onto the page, within the present clip, and frees it. If the fallback could
// not be begun there is no context and nothing is copied.
void QKWindowsPrinterContext::endRasterFallback(uint32_t) {
    if (m_fallback == nullptr) {
        if (m_fallback_bitmap != nullptr)
            DeleteObject(m_fallback_bitmap);
        m_fallback_bitmap = nullptr;
        return;
    }
    QKGfxContextRelease(m_fallback);
    m_fallback = nullptr;
    POINT org;
    SIZE ext;
    GetWindowOrgEx(m_dc, &org);
    GetWindowExtEx(m_dc, &ext);
    // With the window four times as large, one logical unit is one bitmap pixel: a rectangle 100
    // units wide at x 10 is copied to 40 at width 400, equal to its source, and the viewport
    // mapping does the scaling to device pixels.
    SetWindowOrgEx(m_dc, org.x * 4, org.y * 4, nullptr);
    SetWindowExtEx(m_dc, ext.cx * 4, ext.cy * 4, nullptr);
    const QKRectangle &r = m_fallback_rect;
    HDC shared = QKWindowsEnsureSharedDC();
    bool ok = false;
    if (shared != nullptr) {
        HGDIOBJ old = SelectObject(shared, m_fallback_bitmap);
        ok = BitBlt(m_dc, r.x * 4, r.y * 4, r.width * 4, r.height * 4, shared, 0, 0, SRCCOPY) != 0;
        SelectObject(shared, old);
    }
    if (!ok)
        m_fallback_failed = true;
    // The following marks of the area need the page mapping back.
    SetWindowOrgEx(m_dc, org.x, org.y, nullptr);
    SetWindowExtEx(m_dc, ext.cx, ext.cy, nullptr);
    DeleteObject(m_fallback_bitmap);
    m_fallback_bitmap = nullptr;
}

// ---------------------------------------------------------------------------------------

namespace {

// Carries the caller's callback through the text layout, along with a glyph buffer reused from run
// to run.
struct RunRelay {
    QKCustomPrinterTextRunCallback callback;
    void *data;
    std::vector<QKCustomPrinterGlyph> glyphs;
};

// Passes one laid-out run on in the engine's own form and returns the callback's answer. The
// glyphs lie in the relay's buffer, which the next run overwrites, so the callback must not keep
// the pointer.
bool RelayRun(void *data, const QKWindowsTextRunInfo &run) {
    auto &relay = *static_cast<RunRelay *>(data);
    relay.glyphs.resize(run.glyph_count);
    for (uint32_t i = 0; i < run.glyph_count; i++)
        relay.glyphs[i] = {run.glyphs[i].index, run.glyphs[i].x, run.glyphs[i].y};
    static_assert(sizeof(wchar_t) == sizeof(char16_t) && sizeof(WORD) == sizeof(uint16_t), "UTF-16 units");
    QKCustomPrinterTextRun out = {reinterpret_cast<const char16_t *>(run.chars), run.clusters, run.char_count,
                                  relay.glyphs.data(), run.glyph_count, run.font};
    return relay.callback(relay.data, out);
}

bool LayOutText(const char16_t *text, uint32_t length, void *platform_font, uint16_t size,
                QKCustomPrinterTextRunCallback callback, void *data) {
    RunRelay relay = {callback, data, {}};
    return QKWindowsTextLayoutRuns(reinterpret_cast<const wchar_t *>(text), length, {HFONT(platform_font), size},
                                   RelayRun, &relay);
}

// The fonts made for a job's text that the engine had not realised, by their description.
struct MadeFont {
    QKNameRef name;
    uint16_t size, style;
    bool printer;
    HFONT handle;
};
// Holds a font handle and a reference to the name for each entry, both given up by JobEnded.
std::vector<MadeFont> s_made_fonts;

// The same name, size, style and printer flag give the same handle for the rest of the job. The
// handle stays this list's, so callers must not delete it; null when no font can be made.
void *FontFor(QKNameRef name, uint16_t size, uint16_t style, bool printer) {
    for (const MadeFont &f : s_made_fonts)
        if (QKNameIsEqualTo(f.name, name) && f.size == size && f.style == style && f.printer == printer)
            return f.handle;
    HFONT handle = QKWindowsCreateTextFont(name, size, style, printer);
    if (handle == nullptr)
        return nullptr;
    // Growing the list can throw when memory runs out. The handle is then deleted, since JobEnded
    // would not know of it.
    try {
        s_made_fonts.push_back({QKValueRetain(name), size, style, printer, handle});
    } catch (...) {
        DeleteObject(handle);
        return nullptr;
    }
    return handle;
}

// The driver has finished the document by now, so no face of it uses the made fonts.
void JobEnded() {
    // The caches let go of the fonts before the handles are deleted, because GDI may give a
    // deleted handle's value to a new font, which would then match stale entries.
    QKWindowsTextCacheClear();
    for (MadeFont &f : s_made_fonts) {
        QKGfxTextForgetFont(f.handle);
        DeleteObject(f.handle);
        QKValueRelease(f.name);
    }
    s_made_fonts.clear();
}

const QKCustomPrinterTextLayout kTextLayout = {LayOutText, QKWindowsFontLinkLoad, JobEnded, FontFor};

} // namespace

void QKWindowsInstallPrinterTextLayout() {
    // Only the table's address is passed, which is why the table has static storage.
    QKCustomPrinterSetTextLayout(&kTextLayout);
}

// The caller owns the printer; null when memory runs out.
QKPrinter *QKWindowsDisplay::createPrinter() {
    return new (std::nothrow) QKWindowsPrinter;
}
