// The Windows printer: a printer name and its wide DEVMODE, turned into the base's job
// settings and back, stored as the settings blob (util/printer_settings.h), shown in the
// print and page-setup dialogs, and printed through the spooler. A job is a
// QKWindowsPrinterDevice over the printer's device context; each page area is recorded into
// a QKWindowsPrinterContext and replayed into GDI when the area ends.
//
// The device context is in MM_ANISOTROPIC at one logical unit a point (window extent 72,
// viewport extent the device's pixels an inch); the Windows fonts measure printed text on it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "objects/recording_context.h"
#include "runtime/printer.h"

// The GDI calls of a job, replaceable so that tests can make a device fail.
struct QKWindowsPrinterJobCalls {
    int(WINAPI *start_doc)(HDC, const DOCINFOW *);
    int(WINAPI *start_page)(HDC);
    int(WINAPI *end_page)(HDC);
    int(WINAPI *end_doc)(HDC);
    int(WINAPI *abort_doc)(HDC);
};
// The calls in force; null restores GDI's own.
void QKWindowsPrinterSetJobCalls(const QKWindowsPrinterJobCalls *calls);

// The custom printers' text is laid out by GDI's rules from here on, with a user interface
// and without one.
void QKWindowsInstallPrinterTextLayout();

// The largest 4× fallback bitmap, in pixels.
constexpr uint64_t kQKWindowsPrinterMaxFallbackPixels = uint64_t(4096) * 4096;

class QKWindowsPrinter : public QKPrinter {
public:
    QKWindowsPrinter() {}
    ~QKWindowsPrinter() override;

    void resetDevice() override;
    void finalizeDevice() override;
    bool selectDeviceByName(QKStringRef name) override;
    bool selectDeviceBySettings(QKDataRef settings) override;
    char *copyDeviceName() override;
    bool copyDeviceSettings(void *&r_bytes, size_t &r_length) override;
    void syncDevice() override;
    int32_t runPrinterDialog(bool sheet, QKWindowRecord *owner) override;
    int32_t runPageSetupDialog(bool sheet, QKWindowRecord *owner) override;
    int32_t openDevice(QKStringRef title, QKPrintJobDevice *&r_device) override;
    int32_t closeDevice(QKPrintJobDevice *device) override;

    // The printer's device context, made when absent or when the settings changed; none when
    // it cannot be made.
    HDC getDeviceContext();
    const std::wstring &getName() const { return m_name; }
    const DEVMODEW *getDevMode() const { return reinterpret_cast<const DEVMODEW *>(m_devmode.data()); }
    bool hasValidSettings() const { return m_valid; }

    // The system's default printer, empty when there is none.
    static std::wstring defaultPrinterName();
    // The printer's DEVMODE, merged with `merge` when given; empty when the printer cannot be
    // opened or asked.
    static std::vector<uint8_t> devModeFor(const std::wstring &name, const DEVMODEW *merge);

private:
    void apply(const std::wstring &name, std::vector<uint8_t> devmode);
    void applyDevModeToSettings(const std::wstring &name, const DEVMODEW &dm);
    void refreshDevMode();
    void readDeviceInfo(const std::wstring &name, const DEVMODEW &dm);
    void deleteDeviceContext();
    void takeDialogResult(HGLOBAL devmode, HGLOBAL devnames, bool keep_scale);
    HGLOBAL makeDevModeBlock() const;
    HGLOBAL makeDevNamesBlock() const;

    HDC m_dc = nullptr;
    bool m_valid = false;
    std::wstring m_name;
    std::vector<uint8_t> m_devmode;
    bool m_job_running = false;
    bool m_recreate_after_job = false;
};

class QKWindowsPrinterDevice : public QKPrintJobDevice {
public:
    explicit QKWindowsPrinterDevice(HDC dc) : m_dc(dc) {}
    ~QKWindowsPrinterDevice() override;

    const char *getErrorText() override { return m_error != nullptr ? m_error : ""; }
    int32_t abort() override;
    int32_t endPage() override;
    int32_t beginArea(const QKPrinterRectangle &src, const QKPrinterRectangle &dst,
                      QKDrawingContext *&r_context) override;
    int32_t endArea(QKDrawingContext *context) override;
    int32_t anchor(const char *, double, double) override { return kQKPrinterDeviceSuccess; }
    int32_t link(const char *, const QKPrinterRectangle &, int32_t) override { return kQKPrinterDeviceSuccess; }
    int32_t bookmark(const char *, double, double, int32_t, bool) override { return kQKPrinterDeviceSuccess; }

    // The job's start and end, called by the printer.
    int32_t startDocument(const wchar_t *name, const wchar_t *output);
    int32_t finishDocument();
    HDC getDC() const { return m_dc; }

private:
    int32_t fail(const char *text, bool abort_first);

    HDC m_dc;
    char *m_error = nullptr;
    bool m_page_started = false;
};

class QKWindowsPrinterContext : public QKRecordingContext {
public:
    QKWindowsPrinterContext(HDC dc, const QKPrinterRectangle &src, const QKPrinterRectangle &dst);
    ~QKWindowsPrinterContext() override;

    bool canDrawMarkNatively(const QKMark *mark) override;
    void drawMark(const QKMark *mark) override;
    bool beginRasterFallback(const QKRectangle &rect, QKGfxContextRef &r_context) override;
    void endRasterFallback(uint32_t value) override;

    // Sets the device context's mapping for the page area.
    void mapPageArea();
    // A fallback bitmap could not be made or drawn: the page fails.
    bool fallbackFailed() const { return m_fallback_failed; }

    // The engine's dash pattern as a GDI user style (lengths in logical units).
    static std::vector<DWORD> userStyleOfDashes(const uint8_t *lengths, uint16_t count, uint16_t offset);

private:
    void drawShape(const QKMark *mark, bool filled, bool stroked);
    void drawText(const QKTextMark *mark);
    void drawImageMark(const QKImageMark *mark);
    bool drawTiled(const QKMark *mark, bool stroked);

    HDC m_dc;
    QKPrinterRectangle m_src;
    QKPrinterRectangle m_dst;
    QKGfxContextRef m_fallback = nullptr;
    HBITMAP m_fallback_bitmap = nullptr;
    QKRectangle m_fallback_rect = {0, 0, 0, 0};
    bool m_fallback_failed = false;
};
