/*
 * Keeps a printer's settings and job state, and works out where each card lands on the page.
 * Setters that matter to the device compare the new value with the stored one and raise m_changed;
 * the device rectangle and features call syncDevice() first while that flag is up, so device work
 * waits until an answer is needed. Texts and page ranges are heap copies owned by the printer and
 * released by finalize(). For layout, resetLayout() puts the cursor at the margins, then
 * layoutNextCard() moves it card by card.
 */
#include "runtime/printer.h"

#include <cmath>
#include <cstring>

namespace {

// Takes the pointer by reference to null it, so a setter can free first and then return early with
// "no text" already stored.
void FreeText(char *&x_text) {
    QKMemoryDeallocate(x_text);
    x_text = nullptr;
}

// A double to int32, saturating (NaN gives 0).
int32_t SaturateToInt32(double value) {
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    // The bounds are tested before the cast, because casting a double outside the int32 range is
    // undefined behaviour.
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t SaturatingAdd(int32_t a, int32_t b) {
    // The sum is made in 64 bits, where it cannot overflow: 2147483647 + 36 is seen as too large
    // and cut to INT32_MAX.
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(sum);
}

uint16_t ClampToUInt16(int64_t value) {
    return value < 0 ? 0 : (value > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(value));
}

int16_t ClampToInt16(int64_t value) {
    return value < INT16_MIN ? INT16_MIN : (value > INT16_MAX ? INT16_MAX : static_cast<int16_t>(value));
}

} // namespace

// Releases nothing: finalize() must run earlier, as it calls the virtual finalizeDevice(), which
// could no longer reach the concrete printer from a base destructor.
QKPrinter::~QKPrinter() {}

void QKPrinter::setDefaults() {
    m_changed = true;
    m_output_kind = kQKPrinterOutputDevice;
    FreeText(m_output_path);
    FreeText(m_device_command);
    FreeText(m_font_table);
    m_device_rectangle = {0, 0, 612, 792};
    m_device_features = 0;
    m_page_width = 612;
    m_page_height = 792;
    m_page_orientation = 0;
    m_margin_left = m_margin_top = m_margin_right = m_margin_bottom = 72;
    m_page_scale = 1.0;
    m_copies = 1;
    m_collate = false;
    FreeText(m_job_name);
    m_duplex = 0;
    m_color = true;
    m_range_count = 0;
    QKMemoryDeallocate(m_ranges);
    m_ranges = nullptr;
    m_show_borders = false;
    m_row_spacing = 36;
    m_column_spacing = 36;
    m_layout_scale = 1.0;
    m_rows_first = true;
    m_job_depth = 0;
    m_layout_x = m_layout_y = m_layout_extent = 0;
    FreeText(m_job_error);
    m_job_status = kQKPrinterJobPrinting;
    m_job_page = 0;
    // Comes last, so the concrete printer finds the settings above already at their defaults.
    resetDevice();
}

void QKPrinter::finalize() {
    // The device goes first, while the texts and ranges it may still read exist.
    finalizeDevice();
    FreeText(m_output_path);
    FreeText(m_device_command);
    FreeText(m_font_table);
    FreeText(m_job_name);
    QKMemoryDeallocate(m_ranges);
    m_ranges = nullptr;
    m_range_count = 0;
    FreeText(m_job_error);
}

// The kind is stored even when the path cannot be converted; the path then reads as null and the
// caller is not told.
void QKPrinter::setDeviceOutput(int32_t kind, QKStringRef path) {
    m_output_kind = kind;
    FreeText(m_output_path);
    if (path != nullptr && !QKStringConvertToUTF8String(path, m_output_path))
        m_output_path = nullptr;
}

bool QKPrinter::setDeviceName(QKStringRef name) {
    return selectDeviceByName(name);
}

bool QKPrinter::setDeviceSettings(QKDataRef settings) {
    if (settings == nullptr || QKDataIsEmpty(settings)) {
        selectDeviceByName(kQKEmptyString);
        return true;
    }
    return selectDeviceBySettings(settings);
}

bool QKPrinter::getDeviceSettings(QKDataRef &r_settings) {
    void *bytes = nullptr;
    size_t length = 0;
    if (!copyDeviceSettings(bytes, length))
        return false;
    // The data object takes a 32-bit length. A longer block would be cut by the cast, so it is
    // freed and refused.
    if (length > UINT32_MAX) {
        QKMemoryDeallocate(bytes);
        return false;
    }
    return QKDataCreateWithBytesAndRelease(bytes, static_cast<uint32_t>(length), r_settings);
}

bool QKPrinter::setDeviceCommand(QKStringRef command) {
    FreeText(m_device_command);
    // An empty command is stored as null. The font table and the job name test for null only, so
    // an empty text is converted and kept there.
    if (QKStringIsEmpty(command))
        return true;
    if (!QKStringConvertToCString(command, m_device_command)) {
        m_device_command = nullptr;
        return false;
    }
    return true;
}

bool QKPrinter::setDeviceFontTable(QKStringRef table) {
    FreeText(m_font_table);
    if (table == nullptr)
        return true;
    if (!QKStringConvertToCString(table, m_font_table)) {
        m_font_table = nullptr;
        return false;
    }
    return true;
}

// Not const, since a pending change makes this read run syncDevice(), which updates the rectangle
// through its setter.
QKRectangle QKPrinter::getDeviceRectangle() {
    if (m_changed)
        syncDevice();
    return m_device_rectangle;
}

int32_t QKPrinter::getDeviceFeatures() {
    if (m_changed)
        syncDevice();
    return m_device_features;
}

void QKPrinter::setPageSize(int32_t width, int32_t height) {
    // Compared before the assignments below, which would hide the difference. Setting the same
    // size again costs no device update.
    if (width != m_page_width || height != m_page_height)
        m_changed = true;
    m_page_width = width;
    m_page_height = height;
}

// Leaves m_changed alone. The right and bottom margins are read afresh for each card, but the
// cursor moves to a new left or top margin only when a page, row or column starts.
void QKPrinter::setPageMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_margin_left = left;
    m_margin_top = top;
    m_margin_right = right;
    m_margin_bottom = bottom;
}

void QKPrinter::setPageOrientation(int32_t orientation) {
    if (orientation != m_page_orientation)
        m_changed = true;
    m_page_orientation = orientation;
}

void QKPrinter::setPageScale(double scale) {
    if (scale != m_page_scale)
        m_changed = true;
    m_page_scale = scale;
}

void QKPrinter::setJobCopies(int32_t copies) {
    if (copies != m_copies)
        m_changed = true;
    m_copies = copies;
}

void QKPrinter::setJobCollate(bool collate) {
    if (collate != m_collate)
        m_changed = true;
    m_collate = collate;
}

bool QKPrinter::setJobName(QKStringRef name) {
    FreeText(m_job_name);
    if (name == nullptr)
        return true;
    if (!QKStringConvertToCString(name, m_job_name)) {
        m_job_name = nullptr;
        return false;
    }
    return true;
}

void QKPrinter::setJobDuplex(int32_t duplex) {
    if (duplex != m_duplex)
        m_changed = true;
    m_duplex = duplex;
}

bool QKPrinter::setJobRanges(int32_t count, const QKRange *ranges) {
    // The old list is freed before the new one is read, so ranges must not point into the list
    // returned by getJobRanges().
    QKMemoryDeallocate(m_ranges);
    m_ranges = nullptr;
    // Zero and the negative kinds are kept as they are, with a null list. A positive count is kept
    // only together with a copied list, which isPageInRange() relies on.
    m_range_count = count;
    if (count < 1)
        return true;
    void *copy = nullptr;
    if (ranges == nullptr ||
        !QKMemoryAllocateCopy(ranges, static_cast<size_t>(count) * sizeof(QKRange), copy)) {
        // Without the pairs every page prints.
        m_range_count = 0;
        return false;
    }
    m_ranges = static_cast<QKRange *>(copy);
    return true;
}

bool QKPrinter::isPageInRange(int32_t page) const {
    // The negative kinds also let every page through; only real pairs are searched.
    if (m_range_count < 1)
        return true;
    return QKRangeListContains(m_ranges, m_range_count, page);
}

void QKPrinter::setLayoutSpacing(int32_t row_spacing, int32_t column_spacing) {
    m_row_spacing = row_spacing;
    m_column_spacing = column_spacing;
}

void QKPrinter::setLayoutScale(double scale) {
    // A negative scale is ignored and the old one stays. Zero is accepted and gives cards of size
    // 0 by 0.
    if (scale < 0.0)
        return;
    m_layout_scale = scale;
}

QKRectangle QKPrinter::getScaledPageRectangle() const {
    // Rounds up so that no part of a unit is lost: 612 by 792 at scale 0.7 gives 875 by 1132.
    double width = std::ceil(m_page_width / m_page_scale);
    double height = std::ceil(m_page_height / m_page_scale);
    if (m_page_orientation == 2 || m_page_orientation == 3) {
        double swap = width;
        width = height;
        height = swap;
    }
    // Goes through int32 first, because a huge quotient from a tiny scale could not be converted
    // straight to an integer. The result then stops at 65535.
    return {0, 0, ClampToUInt16(SaturateToInt32(width)), ClampToUInt16(SaturateToInt32(height))};
}

QKRectangle QKPrinter::getPageRectangle() const {
    int32_t width = m_page_width, height = m_page_height;
    if (m_page_orientation == 2 || m_page_orientation == 3) {
        width = m_page_height;
        height = m_page_width;
    }
    return {0, 0, ClampToUInt16(width), ClampToUInt16(height)};
}

void QKPrinter::setJobStatus(int32_t status, const char *error) {
    m_job_status = status;
    // The old text is freed before the new one is copied, so error must not be the pointer from
    // getJobError(). If the copy fails, the status still holds and the text is null.
    FreeText(m_job_error);
    if (error != nullptr) {
        void *copy = nullptr;
        if (QKMemoryAllocateCopy(error, std::strlen(error) + 1, copy))
            m_job_error = static_cast<char *>(copy);
    }
}

void QKPrinter::applyDeviceResult(int32_t result) {
    // Success changes nothing, so an earlier cancelled or failed status survives later calls that
    // succeed.
    if (result == kQKPrinterDeviceSuccess)
        return;
    if (result == kQKPrinterDeviceCancelled)
        setJobStatus(kQKPrinterJobCancelled, nullptr);
    else
        setJobStatus(kQKPrinterJobFailed, "printing failed");
    if (m_job_device != nullptr) {
        // The member is cleared before closeDevice() destroys the device, so nothing called from
        // there finds a dying device in m_job_device.
        QKPrintJobDevice *device = m_job_device;
        m_job_device = nullptr;
        closeDevice(device);
    }
}

// The margin corner also serves as the mark of an empty page, which layoutNextCard() tests.
void QKPrinter::resetLayout() {
    m_layout_x = m_margin_left;
    m_layout_y = m_margin_top;
    m_layout_extent = 0;
}

// The sums saturate, so that a huge scale or card cannot wrap the cursor round to the top of
// the page.
bool QKPrinter::layoutNextCard(const QKRectangle &src, QKRectangle &r_dst) {
    int32_t w = SaturateToInt32(std::ceil(src.width * m_layout_scale));
    int32_t h = SaturateToInt32(std::ceil(src.height * m_layout_scale));
    // With the default page and margins the limits are 612 - 72 = 540 and 792 - 72 = 720.
    int32_t right = SaturatingAdd(m_page_width, -m_margin_right);
    int32_t bottom = SaturatingAdd(m_page_height, -m_margin_bottom);
    bool new_page = false;
    // A card at the margin corner is placed without a test. One larger than the page would
    // otherwise ask for a new page every time.
    if (m_layout_x != m_margin_left || m_layout_y != m_margin_top) {
        if (m_rows_first) {
            // With defaults and cards of 200 by 150, the first two go to x 72 and 308. The third
            // would end at 544 + 200 = 744, past 540, so it starts a row at y 72 + 36 + 150 = 258.
            if (SaturatingAdd(m_layout_x, w) > right) {
                m_layout_x = m_margin_left;
                m_layout_y = SaturatingAdd(SaturatingAdd(m_layout_y, m_row_spacing), m_layout_extent);
                // Set after the old row's height has been added to y; the new row is so far as
                // tall as this card.
                m_layout_extent = h;
                if (SaturatingAdd(m_layout_y, h) > bottom) {
                    m_layout_x = m_margin_left;
                    m_layout_y = m_margin_top;
                    new_page = true;
                }
            }
        } else {
            // The same rule turned round: the 150-high cards go to y 72, 258 and 444, and the
            // fourth, ending at 780, opens a column at x 72 + 36 + 200 = 308.
            if (SaturatingAdd(m_layout_y, h) > bottom) {
                m_layout_x = SaturatingAdd(SaturatingAdd(m_layout_x, m_column_spacing), m_layout_extent);
                m_layout_y = m_margin_top;
                m_layout_extent = w;
                if (SaturatingAdd(m_layout_x, w) > right) {
                    m_layout_x = m_margin_left;
                    m_layout_y = m_margin_top;
                    new_page = true;
                }
            }
        }
    }
    // Taken before the cursor moves on, so it is this card's place and not the next one's.
    r_dst = {ClampToInt16(m_layout_x), ClampToInt16(m_layout_y), ClampToUInt16(w), ClampToUInt16(h)};
    if (m_rows_first) {
        // The extent keeps the tallest card of the row, so the next row clears all of them.
        if (h > m_layout_extent)
            m_layout_extent = h;
        m_layout_x = SaturatingAdd(SaturatingAdd(m_layout_x, m_column_spacing), w);
    } else {
        if (w > m_layout_extent)
            m_layout_extent = w;
        m_layout_y = SaturatingAdd(SaturatingAdd(m_layout_y, m_row_spacing), h);
    }
    // When true, r_dst already lies on the fresh page, so the caller has to break the page before
    // drawing.
    return new_page;
}
