// The custom printer "pdf": cards are recorded into a display list per page and replayed into
// a driver that the library "sflpdfprinter.dll" beside the engine creates. What the driver
// cannot draw itself is rasterised at four times the page resolution and handed over as an
// image.
#pragma once

#include "exec/custom_printer_driver.h"
#include "objects/recording_context.h"
#include "runtime/printer.h"

#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> QKCustomPrinterOptions;

// Text as glyph runs: the platform lays text out (fonts, fallback, shaping, visual order) and
// hands over each run in one concrete font, positions in the units of the size from the pen
// start. Without a layout (host builds) text marks are rasterised.
struct QKCustomPrinterTextRun {
    const char16_t *chars;
    const uint16_t *clusters; // one glyph index a character
    uint32_t char_count;
    const QKCustomPrinterGlyph *glyphs;
    uint32_t glyph_count;
    void *platform_font; // the platform's font handle
};
typedef bool (*QKCustomPrinterTextRunCallback)(void *data, const QKCustomPrinterTextRun &run);
struct QKCustomPrinterTextLayout {
    // False when the text could not be laid out.
    bool (*layout)(const char16_t *text, uint32_t length, void *platform_font, uint16_t size,
                   QKCustomPrinterTextRunCallback callback, void *data);
    // A job's start reads the platform's font-link lists; its end clears the layout's caches.
    void (*job_began)();
    void (*job_ended)();
    // The layout's own platform font for a font the engine has not realised (an engine
    // without a user interface realises none), kept until the job ends; null when none.
    void *(*font_for)(QKNameRef name, uint16_t size, uint16_t style, bool printer);
};
// The platform installs its layout once; null removes it.
void QKCustomPrinterSetTextLayout(const QKCustomPrinterTextLayout *layout);

class QKCustomPrinterJob;

class QKCustomPrinter : public QKPrinter {
public:
    // Null unless the name is "pdf" (caseless) and the driver library gives a driver; a
    // failure adds execution error 709. The settings are copied from the current printer.
    static QKCustomPrinter *create(QKStringRef name, QKStringRef output_file, const QKCustomPrinterOptions *options);
    // Tests: the creation function used instead of the library's (null: the library again,
    // tried afresh).
    static void setCreateFunctionForTesting(QKCustomPrinterCreateFunction function);

    ~QKCustomPrinter() override;

    void resetDevice() override {}
    void finalizeDevice() override {}
    bool selectDeviceByName(QKStringRef name) override;
    bool selectDeviceBySettings(QKDataRef settings) override;
    char *copyDeviceName() override;
    bool copyDeviceSettings(void *&r_bytes, size_t &r_length) override;
    void syncDevice() override { m_changed = false; }
    int32_t runPrinterDialog(bool, QKWindowRecord *) override { return kQKPrinterDialogUnavailable; }
    int32_t runPageSetupDialog(bool, QKWindowRecord *) override { return kQKPrinterDialogUnavailable; }
    int32_t openDevice(QKStringRef title, QKPrintJobDevice *&r_device) override;
    int32_t closeDevice(QKPrintJobDevice *device) override;

private:
    QKCustomPrinter(QKStringRef name, QKCustomPrinterDriver *driver);

    QKStringRef m_name;
    QKCustomPrinterDriver *m_driver;
    QKCustomPrinterOptions m_options;
};

class QKCustomPrinterContext : public QKRecordingContext {
public:
    QKCustomPrinterContext(QKCustomPrinterDriver *driver, const QKRectangle &page);

    // Device = page × scale + offset; every clip is clamped to the paper.
    void setDeviceMapping(double scale_x, double scale_y, double offset_x, double offset_y,
                          const QKCustomPrinterRectangle &paper);
    bool hasPrintFailed() const { return m_failed || hasFailed(); }

    bool canDrawMarkNatively(const QKMark *mark) override;
    void drawMark(const QKMark *mark) override;
    bool beginRasterFallback(const QKRectangle &rect, QKGfxContextRef &r_context) override;
    void endRasterFallback(uint32_t value) override;

private:
    QKCustomPrinterRectangle mapClip(const QKRectangle &rect) const;
    QKCustomPrinterTransform pageTransform() const;
    void sendPath(const QKMark *mark, QKPath *path, bool even_odd);
    void sendPathData(const QKMark *mark, const uint8_t *commands, uint32_t command_count, const QKPathPoint *points,
                      uint32_t point_count, bool even_odd);
    void sendImage(const QKImageMark *mark);
    void sendGroup(const QKGroupMark *mark);
    void sendText(const QKTextMark *mark);
    // The platform font a text mark's runs are laid out in, or null.
    static void *PlatformFontOf(const QKTextMark *mark);
    // The mark alone through the 4× fallback.
    void rasterizeMark(const QKMark *mark);
    bool makePaint(const QKRecordedFill *fill, QKCustomPrinterPaint &r_paint,
                   std::vector<QKCustomPrinterGradientStop> &r_stops);

    QKCustomPrinterDriver *m_driver;
    double m_scale_x = 1.0, m_scale_y = 1.0, m_offset_x = 0.0, m_offset_y = 0.0;
    QKCustomPrinterRectangle m_paper = {0, 0, 0, 0};
    bool m_failed = false;
    QKRectangle m_fallback_rect = {0, 0, 0, 0};
    int32_t m_fallback_scale = 4;
    QKGfxContextRef m_fallback = nullptr;
};

// The blend mode of an ink, or -1 when it has none.
int32_t QKCustomPrinterBlendModeOfInk(uint8_t ink);
