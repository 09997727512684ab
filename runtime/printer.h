// The printer: every print setting, the state of a print job and the whole job flow (nested
// jobs, page ranges, page breaks, laying cards out, card areas, anchors, links, bookmarks).
// A concrete printer supplies the device through slots 1-11 and a job device per job.
//
// The settings and the layout are defined here (runtime/printer.cpp); the job operations,
// which report through "the result" and draw cards, are the Printing module's
// (exec/printer.cpp).
#pragma once

#include "foundation/foundation.h"
#include "util/geometry.h"
#include "util/random_sort.h"

#include <cstddef>
#include <cstdint>

class QKCard;
class QKDrawingContext;
class QKStack;
struct QKWindowRecord;

// Dialog results.
constexpr int32_t kQKPrinterDialogDone = 0;
constexpr int32_t kQKPrinterDialogCancelled = 1;
constexpr int32_t kQKPrinterDialogUnavailable = 2;
// Device results.
constexpr int32_t kQKPrinterDeviceSuccess = 0;
constexpr int32_t kQKPrinterDeviceCancelled = 2;
constexpr int32_t kQKPrinterDeviceFailed = 3;

// Output kinds.
constexpr int32_t kQKPrinterOutputPreview = 0;
constexpr int32_t kQKPrinterOutputDevice = 1;
constexpr int32_t kQKPrinterOutputFile = 2;
constexpr int32_t kQKPrinterOutputSystem = 4;

// Job status.
constexpr int32_t kQKPrinterJobPrinting = 0;
constexpr int32_t kQKPrinterJobCancelled = 1;
constexpr int32_t kQKPrinterJobFailed = 2;

// Link types.
constexpr int32_t kQKPrinterLinkUnspecified = 0;
constexpr int32_t kQKPrinterLinkAnchor = 1;
constexpr int32_t kQKPrinterLinkURL = 2;

// A rectangle of the job device: left, top, right, bottom.
struct QKPrinterRectangle {
    double left;
    double top;
    double right;
    double bottom;
};

// The device of one job. Texts are native C strings that the caller frees after the call.
class QKPrintJobDevice {
public:
    virtual ~QKPrintJobDevice() {}
    virtual const char *getErrorText() = 0;
    virtual int32_t abort() = 0;
    virtual int32_t endPage() = 0;
    virtual int32_t beginArea(const QKPrinterRectangle &src, const QKPrinterRectangle &dst,
                              QKDrawingContext *&r_context) = 0;
    virtual int32_t endArea(QKDrawingContext *context) = 0;
    virtual int32_t anchor(const char *name, double x, double y) = 0;
    virtual int32_t link(const char *target, const QKPrinterRectangle &area, int32_t type) = 0;
    virtual int32_t bookmark(const char *title, double x, double y, int32_t level, bool closed) = 0;
};

class QKPrinter {
public:
    QKPrinter() {}
    virtual ~QKPrinter();

    // The device, slots 1-11.
    virtual void resetDevice() = 0;
    virtual void finalizeDevice() = 0;
    // An empty name chooses the system's default printer.
    virtual bool selectDeviceByName(QKStringRef name) = 0;
    virtual bool selectDeviceBySettings(QKDataRef settings) = 0;
    // A native C string that the caller frees with QKMemoryDeallocate; null when memory runs out.
    virtual char *copyDeviceName() = 0;
    // A block the caller frees with QKMemoryDeallocate.
    virtual bool copyDeviceSettings(void *&r_bytes, size_t &r_length) = 0;
    // Brings the device up to date, refreshes the device rectangle and features through their
    // setters and clears the changed flag.
    virtual void syncDevice() = 0;
    virtual int32_t runPrinterDialog(bool sheet, QKWindowRecord *owner) = 0;
    virtual int32_t runPageSetupDialog(bool sheet, QKWindowRecord *owner) = 0;
    // May store a device even when it fails.
    virtual int32_t openDevice(QKStringRef title, QKPrintJobDevice *&r_device) = 0;
    // Finishes the document and destroys the device.
    virtual int32_t closeDevice(QKPrintJobDevice *device) = 0;

    // Settings.
    void setDefaults();
    void finalize();

    void setDeviceOutput(int32_t kind, QKStringRef path);
    int32_t getDeviceOutputKind() const { return m_output_kind; }
    const char *getDeviceOutputPath() const { return m_output_path; }
    // False: "the result" is "unknown printer" (set by the Printing module's callers).
    bool setDeviceName(QKStringRef name);
    char *getDeviceName() { return copyDeviceName(); }
    bool setDeviceSettings(QKDataRef settings);
    bool getDeviceSettings(QKDataRef &r_settings);
    bool setDeviceCommand(QKStringRef command);
    const char *getDeviceCommand() const { return m_device_command; }
    bool setDeviceFontTable(QKStringRef table);
    const char *getDeviceFontTable() const { return m_font_table; }
    QKRectangle getDeviceRectangle();
    void setDeviceRectangle(const QKRectangle &rect) { m_device_rectangle = rect; }
    int32_t getDeviceFeatures();
    void setDeviceFeatures(int32_t features) { m_device_features = features; }

    void setPageSize(int32_t width, int32_t height);
    int32_t getPageWidth() const { return m_page_width; }
    int32_t getPageHeight() const { return m_page_height; }
    void setPageMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t getPageLeftMargin() const { return m_margin_left; }
    int32_t getPageTopMargin() const { return m_margin_top; }
    int32_t getPageRightMargin() const { return m_margin_right; }
    int32_t getPageBottomMargin() const { return m_margin_bottom; }
    void setPageOrientation(int32_t orientation);
    int32_t getPageOrientation() const { return m_page_orientation; }
    void setPageScale(double scale);
    double getPageScale() const { return m_page_scale; }

    void setJobCopies(int32_t copies);
    int32_t getJobCopies() const { return m_copies; }
    void setJobCollate(bool collate);
    bool getJobCollate() const { return m_collate; }
    bool setJobName(QKStringRef name);
    const char *getJobName() const { return m_job_name; }
    void setJobDuplex(int32_t duplex);
    int32_t getJobDuplex() const { return m_duplex; }
    void setJobColor(bool color) { m_color = color; }
    bool getJobColor() const { return m_color; }
    // Count 0 all pages, -1 current, -2 selection, n > 0 that many pairs. When the copy
    // cannot be made no ranges are kept (all pages) and the answer is false.
    bool setJobRanges(int32_t count, const QKRange *ranges);
    int32_t getJobRangeCount() const { return m_range_count; }
    const QKRange *getJobRanges() const { return m_ranges; }
    bool isPageInRange(int32_t page) const;

    void setLayoutShowBorders(bool show) { m_show_borders = show; }
    bool getLayoutShowBorders() const { return m_show_borders; }
    void setLayoutRowsFirst(bool rows_first) { m_rows_first = rows_first; }
    bool getLayoutRowsFirst() const { return m_rows_first; }
    void setLayoutSpacing(int32_t row_spacing, int32_t column_spacing);
    int32_t getLayoutRowSpacing() const { return m_row_spacing; }
    int32_t getLayoutColumnSpacing() const { return m_column_spacing; }
    void setLayoutScale(double scale);
    double getLayoutScale() const { return m_layout_scale; }

    bool getSettingsChanged() const { return m_changed; }
    // The paper at page scale, width and height swapped for the landscape orientations.
    QKRectangle getScaledPageRectangle() const;
    // The paper as the page rectangle: 0, 0 and the page size, swapped when landscape.
    QKRectangle getPageRectangle() const;

    // Job state.
    uint32_t getJobDepth() const { return m_job_depth; }
    int32_t getJobStatus() const { return m_job_status; }
    const char *getJobError() const { return m_job_error; }
    int32_t getJobPage() const { return m_job_page; }
    QKPrintJobDevice *getJobDevice() const { return m_job_device; }
    int32_t getLayoutCursorX() const { return m_layout_x; }
    int32_t getLayoutCursorY() const { return m_layout_y; }

    // Job operations (exec/printer.cpp); each reports through "the result".
    void openJob();
    void closeJob();
    void cancelJob();
    void resetJob();
    void printBreak();
    void printAnchor(QKStringRef name, int16_t x, int16_t y);
    void printLink(QKStringRef target, const QKRectangle &area, int32_t type);
    void printBookmark(QKStringRef title, int16_t x, int16_t y, int32_t level, bool closed);
    void printCardIntoRect(QKCard *card, const QKRectangle &src, const QKRectangle &dst);
    void printAllCards(QKStack *stack, bool marked_only, const QKRectangle *area);
    void printSomeCards(QKStack *stack, int32_t count, const QKRectangle *area);
    void printCard(QKCard *card, const QKRectangle *area);
    // The dialogs: r_text is the text for "the result" (empty when done); false when the text
    // could not be made or the dialog answered nothing known.
    bool doPrinterDialog(bool sheet, QKStringRef &r_text);
    bool doPageSetupDialog(bool sheet, QKStringRef &r_text);

    // Places the next card: the destination, and whether a new page begins.
    bool layoutNextCard(const QKRectangle &src, QKRectangle &r_dst);
    void resetLayout();
    void applyDeviceResult(int32_t result);
    void reportJobResult();

protected:
    void setJobStatus(int32_t status, const char *error);
    bool isPrinting() const { return m_job_depth > 0 && m_job_status == kQKPrinterJobPrinting; }
    bool isPrintingPage() const { return isPrinting() && isPageInRange(m_job_page); }

    void addAnchor(QKStringRef name, int16_t x, int16_t y);
    void addLink(QKStringRef target, const QKRectangle &area, int32_t type);
    void addBookmark(QKStringRef title, int16_t x, int16_t y, int32_t level, bool closed);
    void breakPage();
    void printCardArea(QKCard *card, const QKRectangle &src, const QKRectangle &dst);
    void printCardRun(QKCard *first, int32_t count, const QKRectangle &src, bool marked_only);
    bool doDialog(bool page_setup, bool sheet, QKStringRef &r_text);

    bool m_changed = true;
    int32_t m_output_kind = kQKPrinterOutputDevice;
    char *m_output_path = nullptr;
    char *m_device_command = nullptr;
    char *m_font_table = nullptr;
    QKRectangle m_device_rectangle = {0, 0, 612, 792};
    int32_t m_device_features = 0;
    int32_t m_page_width = 612;
    int32_t m_page_height = 792;
    int32_t m_page_orientation = 0;
    int32_t m_margin_left = 72;
    int32_t m_margin_top = 72;
    int32_t m_margin_right = 72;
    int32_t m_margin_bottom = 72;
    double m_page_scale = 1.0;
    int32_t m_copies = 1;
    bool m_collate = false;
    char *m_job_name = nullptr;
    int32_t m_duplex = 0;
    bool m_color = true;
    int32_t m_range_count = 0;
    QKRange *m_ranges = nullptr;
    bool m_show_borders = false;
    int32_t m_row_spacing = 36;
    int32_t m_column_spacing = 36;
    double m_layout_scale = 1.0;
    bool m_rows_first = true;
    uint32_t m_job_depth = 0;
    int32_t m_layout_x = 0;
    int32_t m_layout_y = 0;
    int32_t m_layout_extent = 0;
    char *m_job_error = nullptr;
    int32_t m_job_status = kQKPrinterJobPrinting;
    int32_t m_job_page = 0;
    QKPrintJobDevice *m_job_device = nullptr;
};
