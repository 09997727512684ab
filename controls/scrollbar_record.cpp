// The scrollbar's stack-file record (see scrollbar.h). Big-endian, after the tag byte:
//
//   u8   15
//        the control record (the object record with its extended block)
//   when flag 0x4000, with k = 65535 / (end - start) (0 for an empty range; 1 without the
//   start/end block, whose reader takes the numbers as they are):
//   u16  |(position - start) * k|     each truncated and held to 0..65535
//   u16  |thumb size * k|
//   u16  |line increment * k|
//   u16  |page increment * k|
//   when flag 0x10000:
//        start text, end text      string values: Unicode from 7000, native before
//   u16  digits before the point, u16 minimum and u16 maximum digits after it
//        the custom property sets
//
// Reading takes x = (end - start) / 65535 with start and end the numbers of their texts (0
// for a text that is no number; an empty text is the default end of the range): position
// start + x * n1, thumb size |x| * n2, increments x * n3 and x * n4, so that they carry the
// sign of the range's direction. Without the start/end block the numbers are the values of
// the default range 0..65535. Writing the magnitudes keeps a reversed range's values: its
// k is negative, and a negative product has no 16-bit form.
//
// Files of version 2000 and before kept the rectangle with the focus border (traversalOn)
// and a horizontal value text's margin (showValue) around it; the reader takes them off
// and the writer of such a version puts them back.
#include "controls/scrollbar.h"

#include "formats/stream_primitives.h"
#include "objects/object_stream.h"
#include "runtime/globals.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"
#include "util/number_conversion.h"

#include <cmath>

namespace {

constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kInsetVersion = 2000;
constexpr int16_t kFocusInset = 2;
constexpr int16_t kValueInset = 4;

// A product within rounding error of a whole number is that number, so that a record read
// and written again keeps its numbers (x * 65535 / (end - start) is rarely exactly 1).
uint16_t Scaled(double value) {
    double magnitude = std::fabs(value);
    double whole = std::nearbyint(magnitude);
    if (std::fabs(magnitude - whole) < 1e-6)
        magnitude = whole;
    if (!(magnitude < 65535.0))
        return magnitude >= 65535.0 ? 65535 : 0; // NaN has no size
    return uint16_t(magnitude);
}

// The inset of a file of the old versions.
int16_t OldInset(const QKScrollbar &bar, bool &r_value_inset) {
    r_value_inset = bar.isHorizontal() && bar.showsValue();
    return int16_t((bar.getFlag(kQKObjectFlagTraversalOn) ? kFocusInset : 0) + (r_value_inset ? kValueInset : 0));
}

// The number of a range text; empty is the default.
double RangeValue(QKStringRef text, double otherwise) {
    if (QKStringIsEmpty(text))
        return otherwise;
    double value = 0;
    return QKStringToReal(text, value, false) ? value : 0;
}

} // namespace

struct QKScrollbarRecord {
    static uint32_t saveValues(QKScrollbar &bar, QKFileHandle *stream) {
        uint32_t status = kQKStreamOk;
        if (bar.getFlag(kQKScrollbarFlagSavedThumb)) {
            // Without the start/end block the reader takes the numbers as values of the
            // default range, so they are written unscaled (a field's or group's bar keeps
            // another end without the block, and lays its range out again on open).
            double range = bar.m_end - bar.m_start;
            double k = !bar.getFlag(kQKScrollbarFlagCustomRange) ? 1 : range != 0 ? 65535.0 / range : 0;
            double values[4] = {(bar.m_thumb - bar.m_start) * k, bar.m_thumb_size * k, bar.m_line * k, bar.m_page * k};
            for (double v : values)
                if (status == kQKStreamOk)
                    status = QKStreamWriteUInt16(Scaled(v), stream);
        }
        if (status == kQKStreamOk && bar.getFlag(kQKScrollbarFlagCustomRange)) {
            bool unicode = QKstackfileversion >= kUnicodeVersion;
            status = QKStreamWriteStringValue(bar.m_start_text, stream, unicode, 2);
            if (status == kQKStreamOk)
                status = QKStreamWriteStringValue(bar.m_end_text, stream, unicode, 2);
            uint16_t format[3] = {bar.m_format_width, bar.m_format_min, bar.m_format_max};
            for (uint16_t v : format)
                if (status == kQKStreamOk)
                    status = QKStreamWriteUInt16(v, stream);
        }
        return status;
    }

    // Everything is read into locals first, so that a cut record changes nothing.
    static uint32_t loadValues(QKScrollbar &bar, QKFileHandle *stream, uint32_t version) {
        uint16_t numbers[4] = {0, 8192, 512, 8192};
        bool saved = bar.getFlag(kQKScrollbarFlagSavedThumb);
        uint32_t status = kQKStreamOk;
        if (saved)
            for (uint16_t &n : numbers)
                if (status == kQKStreamOk)
                    status = QKStreamReadUInt16(n, stream);
        if (status != kQKStreamOk)
            return status;
        QKStringRef start_text = nullptr, end_text = nullptr;
        uint16_t format[3] = {0, 0, 0};
        bool custom = bar.getFlag(kQKScrollbarFlagCustomRange);
        if (custom) {
            bool unicode = version >= kUnicodeVersion;
            status = QKStreamReadStringValue(start_text, stream, unicode, 2);
            if (status == kQKStreamOk)
                status = QKStreamReadStringValue(end_text, stream, unicode, 2);
            for (uint16_t &v : format)
                if (status == kQKStreamOk)
                    status = QKStreamReadUInt16(v, stream);
            if (status != kQKStreamOk) {
                QKValueRelease(start_text);
                QKValueRelease(end_text);
                return status;
            }
        }
        if (custom) {
            double start = RangeValue(start_text, 0), end = RangeValue(end_text, 65535);
            double x = (end - start) / 65535.0;
            QKValueReplace(bar.m_start_text, start_text);
            QKValueReplace(bar.m_end_text, end_text);
            QKValueRelease(start_text);
            QKValueRelease(end_text);
            bar.m_start = start, bar.m_end = end;
            bar.m_format_width = format[0], bar.m_format_min = format[1], bar.m_format_max = format[2];
            if (saved) {
                bar.m_thumb = start + x * numbers[0];
                bar.m_thumb_size = std::fabs(x) * numbers[1];
                bar.m_line = x * numbers[2];
                bar.m_page = x * numbers[3];
            }
        } else if (saved) {
            bar.m_thumb = numbers[0], bar.m_thumb_size = numbers[1];
            bar.m_line = numbers[2], bar.m_page = numbers[3];
        }
        return kQKStreamOk;
    }
};

uint32_t QKScrollbar::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagScrollbar, stream);
    if (status != kQKStreamOk)
        return status;
    if (QKstackfileversion <= kInsetVersion) {
        bool value_inset = false;
        int16_t inset = OldInset(*this, value_inset);
        QKRectangle kept = getRect();
        QKObject::setRect(QKRectangleInset(kept, int16_t(-inset)));
        status = QKObject::save(stream, part, force_extended);
        QKObject::setRect(kept);
    } else
        status = QKObject::save(stream, part, force_extended);
    if (status == kQKStreamOk)
        status = QKScrollbarRecord::saveValues(*this, stream);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    return status;
}

uint32_t QKScrollbar::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return saveDefaultExtendedData(stream, part);
}

// The tag was read by the caller.
uint32_t QKScrollbar::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    if (status == kQKStreamOk)
        status = QKScrollbarRecord::loadValues(*this, stream, version);
    if (status == kQKStreamOk)
        status = QKRecordReadPropertySets(this, stream, version);
    if (status != kQKStreamOk)
        return status;
    if (version <= kInsetVersion) {
        bool value_inset = false;
        int16_t inset = OldInset(*this, value_inset);
        if (inset != 0)
            QKObject::setRect(QKRectangleInset(getRect(), inset));
    }
    return kQKStreamOk;
}

uint32_t QKScrollbar::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    return loadDefaultExtendedData(stream, version, length);
}
