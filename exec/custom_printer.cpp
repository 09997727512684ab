/*
 * Drives PDF output through a driver object that a library beside the engine creates.
 * QKCustomPrinter::create loads the library and hands the driver to a printer, openDevice starts a
 * document and returns a job, and the job opens pages on demand and gives out a recording context
 * for each area. endArea sets the mapping from page to device and replays the recorded marks:
 * those the driver can take go out as paths, images, glyph runs or groups, the others as bitmaps.
 * A failure while marks are replayed is kept in m_failed, which stops further drawing in that
 * context and turns into the status endArea returns.
 */
#include "exec/custom_printer.h"

#include "foundation/string.h"
#include "graphics/graphics_context.h"
#include "objects/pattern_list.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "stacks/platform_fonts.h"
#include "text/fonts/font.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Added to the execution error list on each path where create gives up and returns null.
constexpr uint16_t kCreateFailed = 709;
// The largest fallback bitmap, in pixels (4096 × 4096 at four bytes each is 64 MB).
constexpr uint64_t kMaxFallbackPixels = uint64_t(4096) * 4096;

// Borrowed, not copied: the table has to stay valid for as long as printing may use it. While it
// is null, text marks are refused by canDrawMarkNatively.
const QKCustomPrinterTextLayout *s_text_layout = nullptr;
// Set before the first attempt, so a failed load is remembered too: later calls return the null
// s_create without going to the disk again.
bool s_library_tried = false;
QKCustomPrinterCreateFunction s_create = nullptr;
// Wins over the library while set, and does not touch s_create or s_library_tried.
QKCustomPrinterCreateFunction s_test_create = nullptr;

// The library by its full path beside the engine, never through the search path.
QKCustomPrinterCreateFunction LoadCreateFunction() {
    if (s_test_create != nullptr)
        return s_test_create;
    if (s_library_tried)
        return s_create;
    s_library_tried = true;
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef engine = QKenginepath;
    uint32_t slash = engine != nullptr ? QKStringGetLength(engine) : 0;
    // Walks back to just after the last slash. For /a/b/engine it stops at 5, and the substring of
    // length 4 taken below is /a/b. A path with no slash ends at 0 and loads nothing, since there
    // would be no full path to load from.
    while (slash > 0 && QKStringGetCharAtIndex(engine, slash - 1) != '/')
        slash--;
    if (services == nullptr || slash == 0)
        return nullptr;
    QKStringRef folder = nullptr, joined = nullptr, native = nullptr, symbol = nullptr;
    // Each step needs the string made by the one before, so the chain stops at the first failure.
    // The four references start null and are released below on every outcome.
    if (QKStringCopySubstring(engine, 0, slash - 1, folder) &&
        QKStringFormat(joined, "%@/sflpdfprinter.dll", folder) && QKSystemResolveToNative(joined, native) &&
        QKStringCreateWithCString("QKCustomPrinterCreate", symbol)) {
        // The module handle is not kept, so nothing here unloads the library; s_create can be
        // called for the rest of the run.
        if (void *module = services->loadModule(native))
            s_create = reinterpret_cast<QKCustomPrinterCreateFunction>(services->resolveModuleSymbol(module, symbol));
    }
    QKValueRelease(folder);
    QKValueRelease(joined);
    QKValueRelease(native);
    QKValueRelease(symbol);
    return s_create;
}

// Without an error list the failure shows only in the null that create returns.
void ReportCreateFailure() {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(kCreateFailed, 0, 0);
}

double Clamp(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool IsEmpty(const QKRectangle &r) {
    return r.width == 0 || r.height == 0;
}

} // namespace

void QKCustomPrinterSetTextLayout(const QKCustomPrinterTextLayout *layout) {
    s_text_layout = layout;
}

// Maps an ink to the driver's blend mode number, or to -1 for an ink with no counterpart, which
// makes canDrawMarkNatively refuse the group. Plain copy and source-over share mode 2, the one
// sendGroup can skip a driver group for.
int32_t QKCustomPrinterBlendModeOfInk(uint8_t ink) {
    if (ink == kQKInkBlendSrc)
        return 0;
    if (ink == kQKInkBlendDst)
        return 1;
    if (ink == kQKInkSrcCopy || ink == kQKInkBlendSrcOver)
        return 2;
    // The inks in this range are consecutive and in the driver's order, so one subtraction maps
    // them all. Reordering or inserting an ink in the enumeration would shift the modes without
    // any compile error.
    if (ink >= kQKInkBlendDstOver && ink <= kQKInkBlendExclusion)
        return int32_t(ink) - 27;
    return -1;
}

// ---------------------------------------------------------------------------------------
// The job

class QKCustomPrinterJob : public QKPrintJobDevice {
public:
    // The driver is borrowed: the printer destroys it, so a job must not outlive its printer. The
    // sums are made in double, so a page origin plus its size cannot overflow the 16-bit fields
    // they come from.
    QKCustomPrinterJob(QKCustomPrinter &printer, QKCustomPrinterDriver *driver, const QKPrinter &settings)
        : m_printer(printer), m_driver(driver) {
        QKRectangle page = settings.getPageRectangle();
        m_paper = {double(page.x), double(page.y), double(page.x) + page.width, double(page.y) + page.height};
        m_page = {double(page.width), double(page.height), settings.getPageScale()};
    }

    const char *getErrorText() override { return ""; }

    // The driver hears of the abort once; a second call just reports the cancelled state. From
    // then on check and finish return cancelled before they reach the driver.
    int32_t abort() override {
        if (m_cancelled)
            return kQKPrinterDeviceCancelled;
        m_driver->abortDocument();
        m_cancelled = true;
        return kQKPrinterDeviceCancelled;
    }

    int32_t endPage() override {
        // Opens a page if none is open, so a page on which nothing was drawn still comes out as a
        // blank page instead of being dropped.
        int32_t status = check(true);
        if (status != kQKPrinterDeviceSuccess)
            return status;
        // Cleared before the driver is asked, so a failed endPage is not tried again by finish.
        m_page_open = false;
        return m_driver->endPage() ? kQKPrinterDeviceSuccess : kQKPrinterDeviceFailed;
    }

    // Returns a context that only records; nothing is drawn until endArea. The caller must give
    // the context back to endArea, which deletes it. The two rectangles are kept in the job, so
    // one area must end before the next begins.
    int32_t beginArea(const QKPrinterRectangle &src, const QKPrinterRectangle &dst, QKDrawingContext *&r_context) override {
        r_context = nullptr;
        int32_t status = check(true);
        if (status != kQKPrinterDeviceSuccess)
            return status;
        // Rounds outwards so that the whole source area is covered: 10.2 to 20.5 becomes an origin
        // of 10 and a width of 21 - 10 = 11.
        double x1 = std::floor(src.left), y1 = std::floor(src.top);
        double w = std::ceil(src.right) - x1, h = std::ceil(src.bottom) - y1;
        // Checked before the casts, as converting an out-of-range double to a 16-bit integer is
        // undefined. The test is written as a negated conjunction so that a NaN, for which each
        // comparison is false, is refused as well.
        if (!(x1 >= INT16_MIN && y1 >= INT16_MIN && x1 <= INT16_MAX && y1 <= INT16_MAX && w >= 0 && h >= 0 &&
              w <= UINT16_MAX && h <= UINT16_MAX))
            return kQKPrinterDeviceFailed;
        QKRectangle page = {int16_t(x1), int16_t(y1), uint16_t(w), uint16_t(h)};
        auto *context = new (std::nothrow) QKCustomPrinterContext(m_driver, page);
        if (context == nullptr)
            return kQKPrinterDeviceFailed;
        m_src = src;
        m_dst = dst;
        r_context = context;
        return kQKPrinterDeviceSuccess;
    }

    int32_t endArea(QKDrawingContext *drawing) override {
        auto *context = static_cast<QKCustomPrinterContext *>(drawing);
        if (context == nullptr)
            return kQKPrinterDeviceFailed;
        // No page is opened here, because beginArea already did that. A job cancelled or failed in
        // the meantime skips the replay but still reaches the delete below.
        int32_t status = check(false);
        if (status == kQKPrinterDeviceSuccess) {
            double sw = m_src.right - m_src.left, sh = m_src.bottom - m_src.top;
            // Solves for the scale and offset that carry the source rectangle onto the
            // destination. Source 10 to 110 onto 50 to 250 gives a scale of 2 and an offset of 50
            // - 2 * 10 = 30, so 10 lands on 50 and 110 on 250. A source side of zero length takes
            // scale 1 to avoid the division.
            double sx = sw != 0 ? (m_dst.right - m_dst.left) / sw : 1.0;
            double sy = sh != 0 ? (m_dst.bottom - m_dst.top) / sh : 1.0;
            // Must come before execute: it supplies the mapping the replay uses and clears the
            // failure flag that is read afterwards.
            context->setDeviceMapping(sx, sy, m_dst.left - sx * m_src.left, m_dst.top - sy * m_src.top, m_paper);
            context->execute();
            status = context->hasPrintFailed() ? kQKPrinterDeviceFailed : kQKPrinterDeviceSuccess;
        }
        delete context;
        return status;
    }

    // Anchors, links and bookmarks belong to a page, so each of the three opens one first if
    // needed. Their coordinates go to the driver as given, without the area mapping.
    int32_t anchor(const char *name, double x, double y) override {
        int32_t status = check(true);
        if (status != kQKPrinterDeviceSuccess)
            return status;
        return m_driver->anchor({x, y}, name) ? kQKPrinterDeviceSuccess : kQKPrinterDeviceFailed;
    }

    int32_t link(const char *target, const QKPrinterRectangle &area, int32_t type) override {
        int32_t status = check(true);
        if (status != kQKPrinterDeviceSuccess)
            return status;
        return m_driver->link({area.left, area.top, area.right, area.bottom}, target, type) ? kQKPrinterDeviceSuccess
                                                                                              : kQKPrinterDeviceFailed;
    }

    int32_t bookmark(const char *title, double x, double y, int32_t level, bool closed) override {
        int32_t status = check(true);
        if (status != kQKPrinterDeviceSuccess)
            return status;
        return m_driver->bookmark({x, y}, title, level, closed ? 1 : 0) ? kQKPrinterDeviceSuccess
                                                                        : kQKPrinterDeviceFailed;
    }

    // The end of the document: 2 when cancelled, 3 when anything failed.
    int32_t finish() {
        // A cancelled or failed document is not ended: the driver has been told to abort, or has
        // itself reported the failure. Otherwise a page still open is closed first, so that
        // endDocument is not called in the middle of a page.
        if (m_cancelled)
            return kQKPrinterDeviceCancelled;
        if (m_driver->failed())
            return kQKPrinterDeviceFailed;
        if (m_page_open) {
            m_page_open = false;
            if (!m_driver->endPage())
                return kQKPrinterDeviceFailed;
        }
        return m_driver->endDocument() ? kQKPrinterDeviceSuccess : kQKPrinterDeviceFailed;
    }

private:
    // The gate in front of the driver calls. With open_page it also begins a page when none is
    // open, which is why there is no separate call to start one.
    int32_t check(bool open_page) {
        if (m_cancelled)
            return kQKPrinterDeviceCancelled;
        if (m_driver->failed())
            return kQKPrinterDeviceFailed;
        // Size and orientation are read again from the printer for each page, so a change between
        // pages takes effect, while the scale stays as it was when the job was made. Orientations
        // 2 and 3 swap the sides: 612 by 792 goes to the driver as 792 by 612.
        if (open_page && !m_page_open) {
            QKCustomPrinterPage page = m_page;
            if (m_printer.getPageOrientation() == 2 || m_printer.getPageOrientation() == 3)
                page = {double(m_printer.getPageHeight()), double(m_printer.getPageWidth()), m_page.scale};
            else
                page = {double(m_printer.getPageWidth()), double(m_printer.getPageHeight()), m_page.scale};
            if (!m_driver->beginPage(page))
                return kQKPrinterDeviceFailed;
            // Set only once the driver has accepted the page, so endPage is not sent for a page
            // that never began.
            m_page_open = true;
        }
        return kQKPrinterDeviceSuccess;
    }

    // The printer is held by reference because check asks it for the current page size at the
    // start of each page.
    QKCustomPrinter &m_printer;
    QKCustomPrinterDriver *m_driver;
    // Goes from false to true once and is not reset; a new document needs a new job.
    bool m_cancelled = false;
    bool m_page_open = false;
    // The printable page in device coordinates, fixed for the job; each area's context clamps its
    // clips to it.
    QKCustomPrinterRectangle m_paper;
    QKCustomPrinterPage m_page;
    // Written by beginArea and read by endArea to work out the mapping.
    QKPrinterRectangle m_src = {0, 0, 0, 0}, m_dst = {0, 0, 0, 0};
};

// ---------------------------------------------------------------------------------------
// The printer

void QKCustomPrinter::setCreateFunctionForTesting(QKCustomPrinterCreateFunction function) {
    // Passing null also forgets the earlier load, successful or not, so the next create looks for
    // the library again.
    s_test_create = function;
    if (function == nullptr) {
        s_library_tried = false;
        s_create = nullptr;
    }
}

// Returns a new printer that the caller owns, or null with an error added. The only name accepted
// is pdf, in any case, and it is checked before the library is touched.
QKCustomPrinter *QKCustomPrinter::create(QKStringRef name, QKStringRef output_file,
                                         const QKCustomPrinterOptions *options) {
    if (name == nullptr || !QKStringIsEqualToCString(name, "pdf", kQKStringOptionCaseless)) {
        ReportCreateFailure();
        return nullptr;
    }
    QKCustomPrinterCreateFunction function = LoadCreateFunction();
    QKCustomPrinterDriver *driver = function != nullptr ? function() : nullptr;
    if (driver == nullptr) {
        ReportCreateFailure();
        return nullptr;
    }
    auto *printer = new (std::nothrow) QKCustomPrinter(name, driver);
    if (printer == nullptr) {
        // The printer takes over the driver only when it is constructed, so here the driver has to
        // be destroyed by hand.
        driver->destroy();
        ReportCreateFailure();
        return nullptr;
    }
    printer->setDefaults();
    printer->selectDeviceByName(name);
    QKStringRef native = nullptr;
    // Falls back to the path as given when it cannot be resolved, and passes null on when no file
    // was named.
    if (output_file != nullptr && QKSystemResolveToNative(output_file, native))
        printer->setDeviceOutput(kQKPrinterOutputFile, native);
    else
        printer->setDeviceOutput(kQKPrinterOutputFile, output_file);
    QKValueRelease(native);
    if (options != nullptr)
        printer->m_options = *options;
    // Page settings are taken over from the current printer, if there is one, and so replace the
    // defaults set above. Without one the defaults stand.
    if (const QKPrinter *current = QKprinter) {
        printer->setPageSize(current->getPageWidth(), current->getPageHeight());
        printer->setPageOrientation(current->getPageOrientation());
        printer->setPageMargins(current->getPageLeftMargin(), current->getPageTopMargin(),
                                current->getPageRightMargin(), current->getPageBottomMargin());
        printer->setPageScale(current->getPageScale());
        printer->setLayoutShowBorders(current->getLayoutShowBorders());
        printer->setLayoutSpacing(current->getLayoutRowSpacing(), current->getLayoutColumnSpacing());
        printer->setLayoutRowsFirst(current->getLayoutRowsFirst());
        printer->setLayoutScale(current->getLayoutScale());
    }
    // Done last, once the page size, orientation and margins are in place, so that the rectangle
    // read back reflects them.
    printer->setDeviceRectangle(printer->getPageRectangle());
    return printer;
}

// Takes its own reference to the name, released in the destructor, and ownership of the driver.
QKCustomPrinter::QKCustomPrinter(QKStringRef name, QKCustomPrinterDriver *driver)
    : m_name(QKValueRetain(name)), m_driver(driver) {}

// Destroys the driver, so a job from openDevice must have been closed before this, as it calls the
// driver through its own pointer.
QKCustomPrinter::~QKCustomPrinter() {
    if (m_driver != nullptr)
        m_driver->destroy();
    finalize();
    QKValueRelease(m_name);
}

// Changes nothing: it only confirms that the name asked for is the one this printer was created
// with.
bool QKCustomPrinter::selectDeviceByName(QKStringRef name) {
    return name != nullptr && QKStringIsEqualTo(name, m_name, kQKStringOptionCaseless);
}

// This printer has no settings of its own to restore, as copyDeviceSettings shows, so only absent
// or empty settings are accepted.
bool QKCustomPrinter::selectDeviceBySettings(QKDataRef settings) {
    return settings == nullptr || QKDataIsEmpty(settings);
}

// The string is newly allocated and passes to the caller; null when the conversion fails.
char *QKCustomPrinter::copyDeviceName() {
    char *name = nullptr;
    return QKStringConvertToCString(m_name, name) ? name : nullptr;
}

bool QKCustomPrinter::copyDeviceSettings(void *&r_bytes, size_t &r_length) {
    r_bytes = nullptr;
    r_length = 0;
    return false;
}

// On success the job belongs to the caller until closeDevice. On each failure path the job is
// deleted and r_device stays null.
int32_t QKCustomPrinter::openDevice(QKStringRef title, QKPrintJobDevice *&r_device) {
    r_device = nullptr;
    auto *job = new (std::nothrow) QKCustomPrinterJob(*this, m_driver, *this);
    if (job == nullptr)
        return kQKPrinterDeviceFailed;
    char *name = nullptr;
    if (!QKStringConvertToCString(title != nullptr ? title : kQKEmptyString, name)) {
        delete job;
        return kQKPrinterDeviceFailed;
    }
    std::vector<const char *> names, texts;
    // Both vectors are filled in step, so entry i of one goes with entry i of the other. The
    // pointers lead into m_options, which must not change until beginDocument returns.
    for (const auto &option : m_options) {
        names.push_back(option.first.c_str());
        texts.push_back(option.second.c_str());
    }
    // The record only borrows: the title is freed right after beginDocument and the arrays go when
    // this method returns, so a driver has to copy what it wants to keep.
    QKCustomPrinterDocument document = {name, getDeviceOutputPath(), uint32_t(names.size()),
                                        names.empty() ? nullptr : names.data(), texts.empty() ? nullptr : texts.data()};
    bool ok = m_driver->beginDocument(document);
    QKMemoryDeallocate(name);
    if (!ok) {
        delete job;
        return kQKPrinterDeviceFailed;
    }
    // Called only after the document has begun, so each call is matched by the job_ended call in
    // closeDevice.
    if (s_text_layout != nullptr && s_text_layout->job_began != nullptr)
        s_text_layout->job_began();
    r_device = job;
    return kQKPrinterDeviceSuccess;
}

// Finishes and deletes the job whatever its state, and job_ended runs for failed and cancelled
// jobs too, so that the text layout can let go of what it set up in job_began.
int32_t QKCustomPrinter::closeDevice(QKPrintJobDevice *device) {
    auto *job = static_cast<QKCustomPrinterJob *>(device);
    if (job == nullptr)
        return kQKPrinterDeviceFailed;
    int32_t status = job->finish();
    delete job;
    if (s_text_layout != nullptr && s_text_layout->job_ended != nullptr)
        s_text_layout->job_ended();
    return status;
}

// ---------------------------------------------------------------------------------------
// The context

QKCustomPrinterContext::QKCustomPrinterContext(QKCustomPrinterDriver *driver, const QKRectangle &page)
    : QKRecordingContext(page), m_driver(driver) {}

// Readies the context for a replay: marks are recorded in page units, and these values take them
// to the device. Clearing m_failed gives the replay a fresh start.
void QKCustomPrinterContext::setDeviceMapping(double scale_x, double scale_y, double offset_x, double offset_y,
                                              const QKCustomPrinterRectangle &paper) {
    m_scale_x = scale_x;
    m_scale_y = scale_y;
    m_offset_x = offset_x;
    m_offset_y = offset_y;
    m_paper = paper;
    m_failed = false;
}

// Maps a page rectangle to the device and cuts it to the paper. With scale 2 and offset 5, x 10
// and width 20 give 25 to 65, or 25 to 60 on paper that ends at 60. A rectangle wholly off the
// paper collapses to zero width or height at the edge.
QKCustomPrinterRectangle QKCustomPrinterContext::mapClip(const QKRectangle &r) const {
    double l = r.x * m_scale_x + m_offset_x, t = r.y * m_scale_y + m_offset_y;
    double rr = (double(r.x) + r.width) * m_scale_x + m_offset_x, b = (double(r.y) + r.height) * m_scale_y + m_offset_y;
    // A negative scale mirrors the edges; they are put back in order, as the clamped result must
    // run from low to high.
    if (rr < l)
        std::swap(l, rr);
    if (b < t)
        std::swap(t, b);
    return {Clamp(l, m_paper.left, m_paper.right), Clamp(t, m_paper.top, m_paper.bottom),
            Clamp(rr, m_paper.left, m_paper.right), Clamp(b, m_paper.top, m_paper.bottom)};
}

// Scale and offset only. The clip goes to the driver already mapped by mapClip, whereas path
// points and glyph positions stay in page units and rely on this transform.
QKCustomPrinterTransform QKCustomPrinterContext::pageTransform() const {
    return {m_scale_x, 0, 0, m_scale_y, m_offset_x, m_offset_y};
}

namespace {

bool IsShapeKind(uint32_t kind) {
    return kind == kQKMarkLine || kind == kQKMarkPolygon || kind == kQKMarkRectangle ||
           kind == kQKMarkRoundRectangle || kind == kQKMarkArc || kind == kQKMarkPath;
}

// 2 when every pixel's alpha is 0 or full, else 3.
int32_t AlphaType(QKGfxImageRef image) {
    // An image whose pixels cannot be read counts as partly transparent, the more general of the
    // two answers.
    QKGfxRaster r{};
    if (!QKGfxImageGetRaster(image, r) || r.pixels == nullptr)
        return kQKCustomPrinterImagePartialAlpha;
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(r.pixels) + size_t(y) * r.stride);
        for (uint32_t x = 0; x < r.width; ++x) {
            // Alpha is the top byte of each 32-bit pixel. The scan ends at the first value between
            // 0 and 255, so an image with only hard edges is read to the end.
            uint32_t a = row[x] >> 24;
            if (a != 0 && a != 255)
                return kQKCustomPrinterImagePartialAlpha;
        }
    }
    return kQKCustomPrinterImageBinaryAlpha;
}

} // namespace

// Decides for each mark whether drawMark can send it to the driver or it has to go through the
// raster fallback. The conditions tested here are ones the send methods rely on, so loosening one
// means looking at the matching send method too.
bool QKCustomPrinterContext::canDrawMarkNatively(const QKMark *mark) {
    // After a failure drawMark returns at once, so answering true spares the work of making
    // bitmaps for a page that is already lost.
    if (m_failed)
        return true;
    if (IsShapeKind(mark->kind)) {
        const QKRecordedFill *fill = mark->fill;
        if (fill != nullptr && fill->gradient != nullptr) {
            // The driver numbers gradients from 1 to 7, two below the engine's kinds, so kinds 3
            // to 9 pass and others are refused. makePaint uses the same subtraction.
            int32_t type = int32_t(fill->gradient->kind()) - 2;
            return type >= 1 && type <= 7 && m_driver->supportsPaint(kQKCustomPrinterPaintGradient, type);
        }
        // Patterns are rasterised: the drawing takes them as it shows them on screen.
        if (fill != nullptr && fill->fill_style == kQKFillTiled)
            return false;
        return true;
    }
    switch (mark->kind) {
    case kQKMarkImage: {
        QKGfxImageRef image = static_cast<const QKImageMark *>(mark)->descriptor.image;
        // Opaque images need no question to the driver and skip the pixel scan in AlphaType.
        if (QKGfxImageIsOpaque(image))
            return true;
        return m_driver->supportsImage(AlphaType(image));
    }
    case kQKMarkGroup: {
        const auto *g = static_cast<const QKGroupMark *>(mark);
        int32_t mode = QKCustomPrinterBlendModeOfInk(g->ink);
        // Effects have no place in the record sendGroup passes on, and an ink without a blend mode
        // cannot be expressed either, so both send the whole group through the raster.
        if (g->effects != nullptr || mode < 0)
            return false;
        return m_driver->supportsGroup(mode, g->opacity / 255.0);
    }
    case kQKMarkLink:
        return true;
    case kQKMarkText: {
        // Glyph runs need the platform's layout and a platform font; opaque text (its
        // background box) and patterned or gradient text go through the raster.
        const auto *m = static_cast<const QKTextMark *>(mark);
        const QKRecordedFill *fill = mark->fill;
        return s_text_layout != nullptr && m->font != nullptr && m->background == nullptr &&
               (fill == nullptr || (fill->gradient == nullptr && fill->fill_style == kQKFillSolid)) &&
               PlatformFontOf(m) != nullptr;
    }
    default:
        // EPS and theme marks.
        return false;
    }
}

namespace {

// Carries what SendTextRun needs through the layout's untyped data pointer, and brings back the
// outcome. It lives on sendText's stack and is valid only during the layout call.
struct TextRunSink {
    QKCustomPrinterDriver *driver;
    const QKTextMark *mark;
    const QKCustomPrinterPaint *paint;
    QKCustomPrinterTransform transform;
    QKCustomPrinterRectangle clip;
    bool failed = false;
    uint32_t sent = 0; // runs the driver took
};

// Called by the layout for each run; returning false reports that the run was not drawn.
bool SendTextRun(void *data, const QKCustomPrinterTextRun &run) {
    auto &sink = *static_cast<TextRunSink *>(data);
    std::vector<QKCustomPrinterGlyph> glyphs(run.glyph_count);
    // The layout places glyphs relative to the start of the text; adding the mark's position puts
    // them in page units.
    for (uint32_t i = 0; i < run.glyph_count; ++i)
        glyphs[i] = {run.glyphs[i].index, run.glyphs[i].x + sink.mark->x, run.glyphs[i].y + sink.mark->y};
    std::vector<uint32_t> clusters(run.clusters, run.clusters + run.char_count);
    QKStringRef text = nullptr;
    char *utf8 = nullptr;
    if (!QKStringCreateWithChars(run.chars, run.char_count, text) || !QKStringConvertToUTF8String(text, utf8)) {
        QKValueRelease(text);
        sink.failed = true;
        return false;
    }
    QKValueRelease(text);
    QKCustomPrinterFont font = {double(sink.mark->font->getSize()), run.platform_font};
    bool ok = sink.driver->drawGlyphs(glyphs.data(), run.glyph_count, utf8, uint32_t(std::strlen(utf8)),
                                      clusters.data(), font, *sink.paint, sink.transform, sink.clip);
    // The driver has had the text only for the length of the call, so it must copy what it keeps.
    QKMemoryDeallocate(utf8);
    if (!ok)
        sink.failed = true;
    else
        sink.sent++;
    return ok;
}

} // namespace

// Prefers the handle the font already carries and asks the layout's font_for only without one.
// Null means the text cannot go out as glyphs.
void *QKCustomPrinterContext::PlatformFontOf(const QKTextMark *mark) {
    if (s_text_layout == nullptr || mark->font == nullptr)
        return nullptr;
    const QKPlatformFontInfo *info = QKFontGetHandle(mark->font);
    if (info != nullptr && info->handle != nullptr)
        return info->handle;
    if (s_text_layout->font_for == nullptr)
        return nullptr;
    const QKFont *f = mark->font;
    return s_text_layout->font_for(f->getName(), uint16_t(f->getSize()), uint16_t(f->getStyle()), f->isPrinterFont());
}

// Uses the text layout and the mark's font without testing them, so it depends on
// canDrawMarkNatively having found both.
void QKCustomPrinterContext::sendText(const QKTextMark *mark) {
    if (mark->length == 0)
        return;
    std::vector<char16_t> units;
    // Encoding 1 is already UTF-16 and is copied as it is; other text is converted from the native
    // code page first.
    if (mark->encoding == 1) {
        const auto *c = static_cast<const char16_t *>(mark->chars);
        units.assign(c, c + mark->length);
    } else {
        QKStringRef s = nullptr;
        if (!QKStringCreateWithNativeChars(static_cast<const char *>(mark->chars), mark->length, s)) {
            m_failed = true;
            return;
        }
        // Sized from the converted string, since the number of UTF-16 units can differ from the
        // number of native bytes in mark->length.
        units.resize(QKStringGetLength(s));
        if (!units.empty())
            QKStringGetChars(s, 0, uint32_t(units.size()), units.data());
        QKValueRelease(s);
    }
    QKCustomPrinterPaint paint;
    std::vector<QKCustomPrinterGradientStop> stops;
    if (!makePaint(mark->fill, paint, stops)) {
        m_failed = true;
        return;
    }
    TextRunSink sink{m_driver, mark, &paint, pageTransform(), mapClip(mark->clip)};
    bool laid_out = s_text_layout->layout(units.data(), uint32_t(units.size()), PlatformFontOf(mark),
                                          uint16_t(mark->font->getSize()), SendTextRun, &sink);
    if (laid_out && !sink.failed)
        return;
    // Text that could not be laid out, or that a driver takes no glyph runs of (its font
    // backend cannot use the platform's fonts), goes as pixels, like any mark it cannot draw;
    // once the driver has taken a run the page fails rather than print part of the text.
    if (sink.sent == 0) {
        rasterizeMark(mark);
        return;
    }
    m_failed = true;
}

// Draws one mark into a bitmap and sends that as an image, limited to the part of the mark inside
// the root group, so that no pixels are spent on what cannot show.
void QKCustomPrinterContext::rasterizeMark(const QKMark *mark) {
    QKRectangle bounds = mark->clip;
    if (const QKGroupMark *root = getRootGroup())
        bounds = QKRectangleIntersect(bounds, root->clip);
    // Leaves before beginRasterFallback, which treats an empty rectangle as a failure; a mark with
    // nothing to show must not fail the page.
    if (IsEmpty(bounds))
        return;
    QKGfxContextRef gfx = nullptr;
    if (beginRasterFallback(bounds, gfx) && gfx != nullptr) {
        QKGraphicsContext target(gfx);
        replayMark(target, mark, nullptr, bounds);
    }
    // Called even when the start failed: m_fallback is then null and it returns at once.
    endRasterFallback(0);
}

// Translates a recorded fill into the driver's paint. For a gradient r_paint.stops points into
// r_stops, so the caller must keep that vector alive and unchanged until the driver call is over.
bool QKCustomPrinterContext::makePaint(const QKRecordedFill *fill, QKCustomPrinterPaint &r_paint,
                                       std::vector<QKCustomPrinterGradientStop> &r_stops) {
    r_paint = QKCustomPrinterPaint{};
    // No fill means a solid paint with the record's default colour.
    if (fill == nullptr) {
        r_paint.kind = kQKCustomPrinterPaintSolid;
        return true;
    }
    if (const QKGradientFill *g = fill->gradient) {
        r_paint.kind = kQKCustomPrinterPaintGradient;
        r_paint.gradient_type = int32_t(g->kind()) - 2;
        r_paint.mirror = g->mirror() ? 1 : 0;
        r_paint.wrap = g->wrap() ? 1 : 0;
        r_paint.repeats = g->repeat;
        try {
            r_stops.resize(g->stop_count);
        } catch (...) {
            return false;
        }
        for (uint32_t i = 0; i < g->stop_count && g->ramp != nullptr; ++i) {
            // A stop's colour is packed as alpha, red, green, blue from the top byte down:
            // 0x80FF0000 gives red 1.0, green and blue 0, and alpha 128 / 255, about 0.5. Offsets
            // run from 0 to 65535, which maps to 1.0.
            uint32_t c = g->ramp[i].color;
            r_stops[i] = {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0,
                          g->ramp[i].offset / 65535.0};
        }
        // Without a ramp the stops were not filled in, so a count of zero is reported.
        r_paint.stop_count = g->ramp != nullptr ? g->stop_count : 0;
        r_paint.stops = r_stops.empty() ? nullptr : r_stops.data();
        // Built from the vectors from the origin to the primary and secondary points, with the
        // origin as translation. Origin (10,10), primary (110,10) and secondary (10,60) give 100,
        // 0, 0, 50, 10, 10.
        r_paint.gradient_transform = {double(g->primary.x - g->origin.x), double(g->secondary.x - g->origin.x),
                                      double(g->primary.y - g->origin.y), double(g->secondary.y - g->origin.y),
                                      double(g->origin.x), double(g->origin.y)};
        return true;
    }
    if (fill->fill_style == kQKFillSolid) {
        r_paint.kind = kQKCustomPrinterPaintSolid;
        // Colour channels are 16-bit, so 65535 becomes 1.0.
        r_paint.red = fill->color.red / 65535.0;
        r_paint.green = fill->color.green / 65535.0;
        r_paint.blue = fill->color.blue / 65535.0;
        return true;
    }
    // Any other fill style has no driver paint; tiled fills on shapes are kept away from here by
    // canDrawMarkNatively.
    r_paint.kind = kQKCustomPrinterPaintNone;
    return true;
}

// Rewrites the engine's path as the driver's command and coordinate lists, then strokes it if the
// mark has a stroke and fills it if not. The lists are local, so the driver may use them only
// during the call.
void QKCustomPrinterContext::sendPathData(const QKMark *mark, const uint8_t *commands, uint32_t command_count,
                                          const QKPathPoint *points, uint32_t point_count, bool even_odd) {
    std::vector<int32_t> out_commands;
    std::vector<double> coords;
    try {
        // The one extra slot is for the end command. With both lists reserved in full, the appends
        // below do not allocate, so running out of memory shows up here, where it is caught.
        out_commands.reserve(size_t(command_count) + 1);
        coords.reserve(size_t(point_count) * 2);
    } catch (...) {
        m_failed = true;
        return;
    }
    uint32_t used = 0;
    // Stops at an end command or at the count, whichever comes first. Commands it does not know
    // are skipped and consume no points.
    for (uint32_t i = 0; i < command_count && commands[i] != kQKPathEnd; ++i) {
        uint32_t n;
        int32_t c;
        switch (commands[i]) {
        case kQKPathMove:
            c = kQKCustomPrinterPathMove, n = 1;
            break;
        case kQKPathLine:
            c = kQKCustomPrinterPathLine, n = 1;
            break;
        case kQKPathCubic:
            c = kQKCustomPrinterPathCubic, n = 3;
            break;
        case kQKPathQuadratic:
            c = kQKCustomPrinterPathQuadratic, n = 2;
            break;
        case kQKPathClose:
            c = kQKCustomPrinterPathClose, n = 0;
            break;
        default:
            continue;
        }
        // used never exceeds point_count, so the subtraction cannot wrap. A path that asks for
        // more points than it has fails the page rather than reading past the array.
        if (n > point_count - used) {
            m_failed = true;
            return;
        }
        out_commands.push_back(c);
        for (uint32_t k = 0; k < n; ++k, ++used) {
            // Path points are fixed-point numbers with 8 fractional bits: 384 becomes 1.5.
            coords.push_back(points[used].x / 256.0);
            coords.push_back(points[used].y / 256.0);
        }
    }
    out_commands.push_back(kQKCustomPrinterPathEnd);
    QKCustomPrinterPath path = {out_commands.data(), coords.data()};
    QKCustomPrinterPaint paint;
    std::vector<QKCustomPrinterGradientStop> stops;
    if (!makePaint(mark->fill, paint, stops)) {
        m_failed = true;
        return;
    }
    QKCustomPrinterTransform transform = pageTransform();
    QKCustomPrinterRectangle clip = mapClip(mark->clip);
    bool ok;
    if (const QKRecordedStroke *s = mark->stroke) {
        // Declared in the same scope as the strokePath call, because the stroke record points into
        // it.
        std::vector<double> dashes;
        for (uint16_t i = 0; i < s->dash_length; ++i)
            dashes.push_back(s->dash_data[i]);
        QKCustomPrinterStroke stroke;
        // A stroke of width 0 is still drawn, one unit wide with fixed cap, join and miter limit.
        if (s->width == 0) {
            stroke = {1.0, 0, 2, 0, double(s->dash_offset), nullptr, 10.0};
        } else {
            // The cap value shares its field with flag bits, which are masked off first. Engine
            // caps 1 and 2 become 0 and 1 and the rest become 2; joins 2 and 0 become 0 and 1 and
            // the rest 2.
            int32_t cap = (s->cap & ~kQKCapFlagBits) == 1 ? 0 : ((s->cap & ~kQKCapFlagBits) == 2 ? 1 : 2);
            int32_t join = s->join == 2 ? 0 : (s->join == 0 ? 1 : 2);
            stroke = {double(s->width), cap, join, 0, double(s->dash_offset), nullptr, s->miter_limit};
        }
        // The dash list is attached only for a dashed style that has entries; otherwise the count
        // stays 0 and the line is solid.
        if (s->style != 0 && !dashes.empty()) {
            stroke.dash_count = uint32_t(dashes.size());
            stroke.dashes = dashes.data();
        }
        ok = m_driver->strokePath(path, stroke, paint, transform, clip);
    } else {
        ok = m_driver->fillPath(path, even_odd, paint, transform, clip);
    }
    if (!ok)
        m_failed = true;
}

// Takes over the path it is given and releases it, so callers can pass a new path straight in. A
// null path, as when its creation failed, fails the page.
void QKCustomPrinterContext::sendPath(const QKMark *mark, QKPath *path, bool even_odd) {
    if (path == nullptr) {
        m_failed = true;
        return;
    }
    uint32_t commands = 0, points = 0;
    path->countPoints(commands, points);
    sendPathData(mark, path->commands, commands, path->points, points, even_odd);
    path->release();
}

void QKCustomPrinterContext::sendImage(const QKImageMark *mark) {
    const QKImageDescriptor &d = mark->descriptor;
    QKCustomPrinterImage image{};
    static const int32_t kEncoded[] = {0, kQKCustomPrinterImagePNG, kQKCustomPrinterImageGIF, kQKCustomPrinterImageJPEG};
    QKGfxRaster raster{};
    bool have_raster = QKGfxImageGetRaster(d.image, raster);
    // Prefers the original file bytes when the driver reads that format, which avoids sending the
    // decoded pixels. The range test keeps the table index within 1 to 3, so the first entry is
    // only padding.
    if (d.data != nullptr && d.data_type >= 1 && d.data_type <= 3 && m_driver->supportsImage(kEncoded[d.data_type])) {
        // The raster serves only for the dimensions here; if it cannot be read the image still
        // goes out, with width and height 0.
        image = {kEncoded[d.data_type], nullptr, have_raster ? raster.width : 0, have_raster ? raster.height : 0, d.data,
                 d.data_size};
    } else {
        if (!have_raster) {
            m_failed = true;
            return;
        }
        int32_t type = QKGfxImageIsOpaque(d.image) ? kQKCustomPrinterImageOpaque : AlphaType(d.image);
        image = {type, d.image, raster.width, raster.height, raster.pixels, size_t(raster.height) * raster.stride};
    }
    QKCustomPrinterTransform t = pageTransform();
    // Then the translation to the destination, then the image's own transform.
    double tx = double(mark->dx) - mark->sx, ty = double(mark->dy) - mark->sy;
    // Moves the image so that its source point (sx, sy) falls on (dx, dy), leaving the clip to cut
    // off the rest. With dx 100 and sx 20 the image starts at 80, which a page scale of 2 turns
    // into 160 added to x0.
    t.x0 += t.xx * tx + t.xy * ty;
    t.y0 += t.yx * tx + t.yy * ty;
    if ((d.flags & kQKImageDescriptorHasTransform) != 0) {
        const QKGfxAffineTransform &m = d.transform;
        // A copy is needed because every product below uses the old values while t is being
        // overwritten.
        QKCustomPrinterTransform o = t;
        t.xx = o.xx * m.a + o.xy * m.b;
        t.yx = o.yx * m.a + o.yy * m.b;
        t.xy = o.xx * m.c + o.xy * m.d;
        t.yy = o.yx * m.c + o.yy * m.d;
        t.x0 = o.xx * m.tx + o.xy * m.ty + o.x0;
        t.y0 = o.yx * m.tx + o.yy * m.ty + o.y0;
    }
    // The scale factors are image pixels per unit, applied last as the screen does.
    double xs = d.x_scale > 0 ? d.x_scale : 1, ys = d.y_scale > 0 ? d.y_scale : 1;
    // Only the linear terms are divided, so the image's position stays put. At an x_scale of 2, an
    // image 200 pixels wide covers 100 units.
    t.xx /= xs;
    t.yx /= xs;
    t.xy /= ys;
    t.yy /= ys;
    if (!m_driver->drawImage(image, t, mapClip(mark->clip)))
        m_failed = true;
}

// A group at full opacity with plain source-over looks the same drawn straight onto the page, so
// it is rendered without a driver group. The comparison with 1.0 is exact, since 255 / 255.0 is
// exactly 1.
void QKCustomPrinterContext::sendGroup(const QKGroupMark *g) {
    int32_t mode = QKCustomPrinterBlendModeOfInk(g->ink);
    double opacity = g->opacity / 255.0;
    if (opacity == 1.0 && mode == 2) {
        render(g);
        return;
    }
    if (!m_driver->beginGroup({mode, opacity, mapClip(g->clip)})) {
        m_failed = true;
        return;
    }
    // endGroup follows even when a mark inside has failed, so each group the driver began is also
    // ended.
    render(g);
    if (!m_driver->endGroup())
        m_failed = true;
}

// Sends one mark to the driver, turning the simple shapes into paths first. It does nothing once
// m_failed is set, so a failure ends output for the rest of the replay.
void QKCustomPrinterContext::drawMark(const QKMark *mark) {
    if (m_failed)
        return;
    bool stroked = mark->stroke != nullptr;
    switch (mark->kind) {
    case kQKMarkLine: {
        auto *m = static_cast<const QKLineMark *>(mark);
        sendPath(mark, QKPathCreateLine(m->x1, m->y1, m->x2, m->y2, true), false);
        break;
    }
    case kQKMarkPolygon: {
        auto *m = static_cast<const QKPolygonMark *>(mark);
        // An open polygon becomes a polyline, so no closing edge is added.
        QKPath *p = m->closed ? QKPathCreatePolygon(m->points, m->count, stroked)
                              : QKPathCreatePolyline(m->points, m->count, stroked);
        sendPath(mark, p, false);
        break;
    }
    case kQKMarkRectangle: {
        auto *m = static_cast<const QKRectangleMark *>(mark);
        int32_t inset = m->inset;
        // An even inset other than 0 is raised to the next odd number. An inset of 2 becomes 3:
        // the origin moves by 3 / 2 = 1 and a width of 100 shrinks to 97.
        if (inset != 0 && inset % 2 == 0)
            inset += 1;
        QKRectangle r = m->rect;
        r.x = int16_t(r.x + inset / 2);
        r.y = int16_t(r.y + inset / 2);
        // A side no longer than the inset becomes 0; the unsigned result would otherwise wrap to a
        // huge size.
        r.width = uint16_t(r.width > inset ? r.width - inset : 0);
        r.height = uint16_t(r.height > inset ? r.height - inset : 0);
        QKPath *p;
        // A stroked rectangle one unit high or wide is drawn as a single line instead of an
        // outline folded onto itself. At x 5 and width 10 the line runs from 5 to 14. Height is
        // tested first, so a 1 by 1 rectangle takes the horizontal form.
        if (stroked && r.height == 1)
            p = QKPathCreateLine(r.x, r.y, int16_t(r.x + r.width - 1), r.y, true);
        else if (stroked && r.width == 1)
            p = QKPathCreateLine(r.x, r.y, r.x, int16_t(r.y + r.height - 1), true);
        else
            p = QKPathCreateRectangle(r, stroked);
        sendPath(mark, p, false);
        break;
    }
    case kQKMarkRoundRectangle: {
        auto *m = static_cast<const QKRoundRectangleMark *>(mark);
        int32_t inset = m->inset;
        // Unlike the plain rectangle, an inset of 0 is raised here as well: it becomes 1, so the
        // origin stays and a width of 100 becomes 99.
        if (inset % 2 == 0)
            inset += 1;
        QKRectangle r = m->rect;
        r.x = int16_t(r.x + inset / 2);
        r.y = int16_t(r.y + inset / 2);
        r.width = uint16_t(r.width > inset ? r.width - inset : 0);
        r.height = uint16_t(r.height > inset ? r.height - inset : 0);
        // The recorded radius is halved for the path, so 20 gives 10.
        sendPath(mark, QKPathCreateRoundedRectangle(r, uint16_t(m->radius / 2), stroked), false);
        break;
    }
    case kQKMarkArc: {
        auto *m = static_cast<const QKArcMark *>(mark);
        int32_t inset = m->inset;
        if (inset % 2 == 0)
            inset += 1;
        QKRectangle r = m->rect;
        r.x = int16_t(r.x + inset / 2);
        r.y = int16_t(r.y + inset / 2);
        r.width = uint16_t(r.width > inset ? r.width - inset : 0);
        r.height = uint16_t(r.height > inset ? r.height - inset : 0);
        // Bit 0 of the flags chooses a sector over a bare arc.
        QKPath *p = (m->flags & 1) != 0 ? QKPathCreateSector(r, uint16_t(m->start), uint16_t(m->angle), stroked)
                                        : QKPathCreateArc(r, uint16_t(m->start), uint16_t(m->angle), stroked);
        sendPath(mark, p, false);
        break;
    }
    case kQKMarkPath: {
        auto *m = static_cast<const QKPathMark *>(mark);
        sendPathData(mark, m->commands, m->command_count, m->points, m->point_count, m->even_odd != 0);
        break;
    }
    case kQKMarkImage:
        sendImage(static_cast<const QKImageMark *>(mark));
        break;
    case kQKMarkGroup:
        sendGroup(static_cast<const QKGroupMark *>(mark));
        break;
    case kQKMarkText:
        sendText(static_cast<const QKTextMark *>(mark));
        break;
    case kQKMarkLink: {
        auto *m = static_cast<const QKLinkMark *>(mark);
        // A link paints nothing; its rectangle goes through mapClip because this driver call takes
        // no transform.
        if (!m_driver->link(mapClip(m->rect), m->text, 0))
            m_failed = true;
        break;
    }
    default:
        break;
    }
}

// Creates a bitmap for the given page rectangle and sets it up so that drawing in page units lands
// in it. When it fails r_context is null and the page is marked as failed, so the mark is not
// silently left out.
bool QKCustomPrinterContext::beginRasterFallback(const QKRectangle &rect, QKGfxContextRef &r_context) {
    r_context = nullptr;
    m_fallback = nullptr;
    m_fallback_rect = rect;
    if (m_failed)
        return false;
    // Multiplied in 64 bits so that a large rectangle cannot wrap and slip under the limit. At a
    // fallback scale of 4, 1024 by 1024 units make exactly 4096 by 4096 pixels and pass; one unit
    // more is refused.
    uint64_t w = uint64_t(rect.width) * m_fallback_scale, h = uint64_t(rect.height) * m_fallback_scale;
    if (IsEmpty(rect) || w * h > kMaxFallbackPixels || !QKGfxContextCreate(uint32_t(w), uint32_t(h), true, m_fallback)) {
        m_fallback = nullptr;
        m_failed = true;
        return false;
    }
    // Scaling comes first, so the offset is given in page units; the corner of the rectangle then
    // falls on the first pixel of the bitmap.
    QKGfxContextScale(m_fallback, float(m_fallback_scale), float(m_fallback_scale));
    QKGfxContextTranslate(m_fallback, -float(rect.x), -float(rect.y));
    r_context = m_fallback;
    return true;
}

// Takes the finished bitmap as an image, frees the drawing context and sends the image to where
// the rectangle lies on the device. Without an open fallback it does nothing.
void QKCustomPrinterContext::endRasterFallback(uint32_t) {
    if (m_fallback == nullptr)
        return;
    QKGfxImageRef image = nullptr;
    bool ok = QKGfxContextCopyImage(m_fallback, image);
    QKGfxContextRelease(m_fallback);
    m_fallback = nullptr;
    QKGfxRaster raster{};
    if (!ok || image == nullptr || !QKGfxImageGetRaster(image, raster)) {
        QKGfxImageRelease(image);
        m_failed = true;
        return;
    }
    const QKRectangle &r = m_fallback_rect;
    // Sent as partly transparent without a scan, since the marks may leave soft edges and
    // untouched pixels in the bitmap.
    QKCustomPrinterImage record = {kQKCustomPrinterImagePartialAlpha, image, raster.width, raster.height, raster.pixels,
                                   size_t(raster.height) * raster.stride};
    // Undoes the fallback's enlargement: at page scale 2 and fallback scale 4 each pixel covers
    // 0.5 device units. The offset is the mapped corner of the rectangle.
    QKCustomPrinterTransform t = {m_scale_x / m_fallback_scale, 0, 0, m_scale_y / m_fallback_scale,
                                  r.x * m_scale_x + m_offset_x, r.y * m_scale_y + m_offset_y};
    if (!m_failed && !m_driver->drawImage(record, t, mapClip(r)))
        m_failed = true;
    // Released only after drawImage, because the record points at the image and its pixels.
    QKGfxImageRelease(image);
}
