// Screens and monitors, the pointer, font charsets, the input-method cancel and the
// printer list and the region of a bitmap's visible pixels of the Windows display.
#include "platform/windows/display/windows_display.h"

#include <imm.h>
#include <winspool.h>

#include <cstring>
#include <new>

#include "platform/windows/display/dpi.h"
#include "platform/windows/display/regions.h"
#include "platform/windows/display/window_routes.h"
#include "runtime/event_queue.h"
#include "runtime/resolution.h"
#include "util/text_encoding.h"

namespace {

int ScreenCaps(int index) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 0;
    int value = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return value;
}

float SystemScale() {
    float scale = QKResolutionGetProvider().systemPixelScale();
    return scale > 0.0f ? scale : 1.0f;
}

// The monitor's scale from its DPI; 1 when it cannot be read.
float MonitorScale(HMONITOR monitor) {
    float scale = 1.0f;
    return QKWindowsGetMonitorPixelScale(monitor, scale) && scale > 0.0f ? scale : 1.0f;
}

QKRectangle FromRect(const RECT &r) {
    return QKRectangle{QKClampToInt16(r.left), QKClampToInt16(r.top), QKClampToUInt16(double(r.right) - r.left),
                       QKClampToUInt16(double(r.bottom) - r.top)};
}

BOOL CALLBACK CountMonitor(HMONITOR, HDC, LPRECT, LPARAM data) {
    ++*reinterpret_cast<uint32_t *>(data);
    return TRUE;
}

struct MonitorFill {
    QKWindowsDisplay *display;
    QKDisplayInfo *records;
    uint32_t count;
    uint32_t next_index; // the index of the next monitor that is not the primary one
    uint32_t filled;
};

BOOL CALLBACK FillMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MonitorFill &fill = *reinterpret_cast<MonitorFill *>(data);
    MONITORINFO info;
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info))
        return TRUE;
    uint32_t index = (info.dwFlags & MONITORINFOF_PRIMARY) != 0 ? 0 : fill.next_index++;
    // A monitor that appeared between the two enumerations has no record.
    if (index >= fill.count)
        return TRUE;
    QKDisplayInfo &record = fill.records[index];
    record.index = index;
    record.scale = MonitorScale(monitor);
    record.viewport = fill.display->screenToLogicalRect(FromRect(info.rcMonitor));
    record.workarea = fill.display->screenToLogicalRect(FromRect(info.rcWork));
    fill.filled++;
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Screens.

uint16_t QKWindowsDisplay::getScreenWidth() {
    return QKClampToUInt16(double(ScreenCaps(HORZRES)) / SystemScale());
}

uint16_t QKWindowsDisplay::getScreenHeight() {
    return QKClampToUInt16(double(ScreenCaps(VERTRES)) / SystemScale());
}

uint16_t QKWindowsDisplay::getWidthMM() {
    return QKClampToUInt16(ScreenCaps(HORZSIZE));
}

uint16_t QKWindowsDisplay::getHeightMM() {
    return QKClampToUInt16(ScreenCaps(VERTSIZE));
}

bool QKWindowsDisplay::listDisplays(bool effective, QKDisplayInfo *&r_displays, uint32_t &r_count) {
    uint32_t count = 0;
    QKDisplayInfo *records = nullptr;
    if (EnumDisplayMonitors(nullptr, nullptr, CountMonitor, LPARAM(&count)) && count != 0) {
        if (!QKMemoryNewArray(count, sizeof(QKDisplayInfo), records))
            return false;
        MonitorFill fill = {this, records, count, 1, 0};
        if (!EnumDisplayMonitors(nullptr, nullptr, FillMonitor, LPARAM(&fill)) || fill.filled == 0) {
            QKMemoryDeleteArray(records);
            records = nullptr;
        } else {
            // Records no monitor filled (one went away between the enumerations) are dropped.
            count = fill.filled < count ? fill.filled : count;
        }
    }
    if (records == nullptr) {
        if (!QKMemoryNewArray(1, sizeof(QKDisplayInfo), records))
            return false;
        count = 1;
        RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        records[0].index = 0;
        records[0].scale = 1.0f;
        records[0].viewport = QKRectangle{0, 0, getScreenWidth(), getScreenHeight()};
        records[0].workarea = screenToLogicalRect(FromRect(work));
    }
    if (isTaskBarHidden())
        for (uint32_t i = 0; i < count; i++)
            records[i].workarea = records[i].viewport;
    r_displays = records;
    r_count = count;
    return true;
}

void QKWindowsDisplay::constrainRectToScreen(QKRectangle &x_rect, bool has_title, uint32_t mode) {
    QKRectangle area = QKwindowboundingrect;
    if (mode >= 5)
        if (const QKDisplayInfo *display = findDisplayForRect(x_rect))
            area = display->workarea;
    QKConstrainRectToArea(x_rect, area, has_title);
}

bool QKWindowsDisplay::getWindowGeometry(QKWindowRef window, QKRectangle &r_rect) {
    if (window == nullptr || window->handle == nullptr)
        return false;
    RECT client;
    if (!GetClientRect(window->handle, &client))
        return false;
    POINT origin = {0, 0};
    ClientToScreen(window->handle, &origin);
    RECT screen = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    r_rect = screenToLogicalRect(FromRect(screen));
    return true;
}

QKStack *QKWindowsDisplay::getStackAtPoint(int16_t x, int16_t y) {
    QKPoint screen = logicalToScreenPoint(QKPoint{x, y});
    HWND window = WindowFromPoint(POINT{screen.x, screen.y});
    return window != nullptr ? QKWindowsGetRoutes().findStackByWindow(window) : nullptr;
}

QKWindowRef QKWindowsDisplay::getRootWindow() {
    static QKWindowRecord root = {0, nullptr};
    root.handle = GetDesktopWindow();
    return &root;
}

// ---------------------------------------------------------------------------------------
// The pointer.

void QKWindowsDisplay::queryMouse(int16_t &r_x, int16_t &r_y) {
    POINT p;
    if (!GetCursorPos(&p))
        return;
    QKPoint logical = screenToLogicalPoint(QKPoint{QKClampToInt16(p.x), QKClampToInt16(p.y)});
    r_x = logical.x;
    r_y = logical.y;
}

void QKWindowsDisplay::setMouse(int16_t x, int16_t y) {
    QKPoint screen = logicalToScreenPoint(QKPoint{x, y});
    SetCursorPos(screen.x, screen.y);
}

// The engine always makes its own windows in this build.
void QKWindowsDisplay::grabPointer(QKWindowRef window) {
    if (window != nullptr && window->handle != nullptr)
        SetCapture(window->handle);
    m_pointer_grabbed = 1;
}

void QKWindowsDisplay::ungrabPointer() {
    m_pointer_grabbed = 0;
    ReleaseCapture();
}

// ---------------------------------------------------------------------------------------
// Fonts, text input and printers.

uint8_t QKWindowsDisplay::getFontLanguage(QKStringRef font_name) {
    LOGFONTW font;
    std::memset(&font, 0, sizeof font);
    font.lfCharSet = DEFAULT_CHARSET;
    if (font_name != nullptr) {
        uint32_t length = QKStringGetLength(font_name);
        uint32_t units = 0;
        // The face name's first 31 units.
        for (uint32_t i = 0; i < length && units < 31; i++)
            font.lfFaceName[units++] = wchar_t(QKStringGetCharAtIndex(font_name, i));
    }
    HFONT handle = CreateFontIndirectW(&font);
    if (handle == nullptr || m_source_dc == nullptr) {
        if (handle != nullptr)
            DeleteObject(handle);
        return 0;
    }
    HGDIOBJ old = SelectObject(m_source_dc, handle);
    int charset = GetTextCharset(m_source_dc);
    SelectObject(m_source_dc, old);
    DeleteObject(handle);
    return uint8_t(QKTextEncodingFromCharset(charset < 0 ? 0 : uint32_t(charset)));
}

void QKWindowsDisplay::cancelComposition(QKWindowRef window) {
    if (window == nullptr || window->handle == nullptr)
        return;
    HIMC context = ImmGetContext(window->handle);
    if (context == nullptr)
        return;
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(window->handle, context);
}

bool QKWindowsDisplay::listPrinters(QKStringRef &r_text) {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, returned = 0;
    if (!EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        needed = 0;
    uint8_t *buffer = nullptr;
    if (needed != 0) {
        if (!QKMemoryNewArray(needed, 1, buffer))
            return false;
        if (!EnumPrintersW(flags, nullptr, 4, buffer, needed, &needed, &returned))
            returned = 0;
    }
    QKStringRef text = nullptr;
    bool ok = QKStringCreateMutable(0, text);
    const PRINTER_INFO_4W *printers = reinterpret_cast<const PRINTER_INFO_4W *>(buffer);
    for (DWORD i = 0; ok && i < returned; i++) {
        if (i != 0)
            ok = QKStringAppendChar(text, u'\n');
        const wchar_t *name = printers[i].pPrinterName != nullptr ? printers[i].pPrinterName : L"";
        if (ok)
            ok = QKStringAppendChars(text, reinterpret_cast<const char16_t *>(name), uint32_t(wcslen(name)));
    }
    QKMemoryDeleteArray(buffer);
    if (!ok) {
        QKValueRelease(text);
        return false;
    }
    r_text = text;
    return true;
}

// ---------------------------------------------------------------------------------------
// Regions.

HRGN QKWindowsDisplay::createRegionFromAlpha(const QKImageBitmap *bitmap) {
    HRGN region = nullptr;
    if (bitmap == nullptr || !QKWindowsRegionFromAlpha(*bitmap, region))
        return nullptr;
    return region;
}
