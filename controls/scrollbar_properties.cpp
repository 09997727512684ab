// The scrollbar's ten property records and their setter rules (see scrollbar.h).
//
// Every setter ends by setting the recompute flag (0x4000, which also marks the thumb values
// as saved), then lays the bar out again and redraws it when open. The increments are kept
// with the sign of the range's direction; the start and end texts are kept as written, and
// a range of 0..65535 (or an empty text) is the default range with empty texts.
#include "controls/scrollbar.h"

#include "objects/object_property_adapters.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/interface_elements.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "util/number_conversion.h"

#include <cmath>
#include <iterator>

void QKScrollbar::propertyChanged() {
    // The flag is set even on a closed bar, because the record writes the position, thumb size and
    // increments only when it is set. Layout and redraw wait until the bar is open.
    setFlag(true, kQKScrollbarFlagSavedThumb);
    if (getOpenCount() == 0)
        return;
    layout();
    redraw();
}

bool QKScrollbar::getStyleProperty(QKExecutionContext &, int32_t &r_style) const {
    r_style = isScale() ? 1 : isProgress() ? 2 : 0;
    return true;
}

bool QKScrollbar::setStyleProperty(QKExecutionContext &, int32_t style) {
    // Both style flags are cleared first, so a bar is never a scale and a progress bar at once.
    // Any number other than 1 or 2 gives the plain scrollbar.
    setFlag(false, kQKScrollbarFlagScale | kQKScrollbarFlagProgress);
    if (style == 1)
        setFlag(true, kQKScrollbarFlagScale);
    else if (style == 2)
        setFlag(true, kQKScrollbarFlagProgress);
    // Only a scale may show its value, the same rule as in setShowValueProperty(), so leaving that
    // style drops the setting; going back to a scale does not restore it.
    if (!isScale())
        setFlag(false, kQKScrollbarFlagShowValue);
    propertyChanged();
    return true;
}

bool QKScrollbar::getThumbSizeProperty(QKExecutionContext &, double &r_value) const {
    r_value = m_thumb_size;
    return true;
}

bool QKScrollbar::setThumbSizeProperty(QKExecutionContext &, double value) {
    // A new size replaces both increments, including ones set by hand: the page becomes the size
    // and the line a sixteenth of it, so 8192 gives 8192 and 512. Setting the same size again
    // leaves them alone. The size is stored before update() runs, so update() works with the new
    // one.
    if (value != m_thumb_size) {
        m_thumb_size = value;
        update(m_thumb, QKN_scrollbarDrag);
        m_page = m_thumb_size;
        m_line = m_thumb_size * 0.0625;
    }
    propertyChanged();
    return true;
}

bool QKScrollbar::getThumbPositionProperty(QKExecutionContext &ctx, double &r_value) const {
    QKStringRef text = nullptr;
    // The position is read back through the number format, so a script gets the number as
    // displayed: with at most two decimals, 3.14159 reads as 3.14. If the text does not parse as a
    // number, the unrounded position is returned.
    if (!formatPosition(m_thumb, text)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    double value = 0;
    if (!QKStringToReal(text, value, false))
        value = m_thumb;
    QKValueRelease(text);
    r_value = value;
    return true;
}

bool QKScrollbar::setThumbPositionProperty(QKExecutionContext &, double value) {
    update(value, QKN_scrollbarDrag);
    propertyChanged();
    return true;
}

bool QKScrollbar::getLineIncrementProperty(QKExecutionContext &, double &r_value) const {
    r_value = m_line;
    return true;
}

bool QKScrollbar::setLineIncrementProperty(QKExecutionContext &, double value) {
    // The sign given by the caller is dropped and taken from the range: 5 becomes -5 for a range
    // from 100 to 0. A range with equal ends also takes the negative sign.
    m_line = m_end > m_start ? std::fabs(value) : -std::fabs(value);
    propertyChanged();
    return true;
}

bool QKScrollbar::getPageIncrementProperty(QKExecutionContext &, double &r_value) const {
    r_value = m_page;
    return true;
}

bool QKScrollbar::setPageIncrementProperty(QKExecutionContext &, double value) {
    // Takes its sign from the range in the same way as the line increment, so the two agree in
    // direction.
    m_page = m_end > m_start ? std::fabs(value) : -std::fabs(value);
    propertyChanged();
    return true;
}

bool QKScrollbar::getOrientationProperty(QKExecutionContext &, int32_t &r_orientation) const {
    r_orientation = isHorizontal() ? 1 : 0;
    return true;
}

bool QKScrollbar::getNumberFormatProperty(QKExecutionContext &ctx, QKStringRef &r_text) const {
    if (QKNumberFormatMake(m_format_width, m_format_max, m_format_min, r_text))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKScrollbar::setNumberFormatProperty(QKExecutionContext &, QKStringRef text) {
    uint16_t width = 0, max = 0, min = 0;
    QKNumberFormatParse(text, width, max, min);
    bool changed = width != m_format_width || max != m_format_max || min != m_format_min;
    if (changed) {
        // The record stores the format only in the block with the start and end texts, so a
        // changed format must set this flag or it would be lost on saving.
        setFlag(true, kQKScrollbarFlagCustomRange);
        m_format_width = width, m_format_max = max, m_format_min = min;
    }
    setFlag(true, kQKScrollbarFlagSavedThumb);
    // Unlike the other setters, this one lays out and redraws only when the format really changed,
    // though the saved flag is set either way.
    if (changed && getOpenCount() != 0) {
        layout();
        redraw();
    }
    return true;
}

bool QKScrollbar::getStartValueProperty(QKExecutionContext &, QKStringRef &r_text) const {
    // The caller receives its own reference and has to release it.
    r_text = QKValueRetain(m_start_text);
    return true;
}

bool QKScrollbar::setStartValueProperty(QKExecutionContext &ctx, QKStringRef text) {
    return setRangeEnd(ctx, true, text);
}

bool QKScrollbar::getEndValueProperty(QKExecutionContext &, QKStringRef &r_text) const {
    r_text = QKValueRetain(m_end_text);
    return true;
}

bool QKScrollbar::setEndValueProperty(QKExecutionContext &ctx, QKStringRef text) {
    return setRangeEnd(ctx, false, text);
}

bool QKScrollbar::setRangeEnd(QKExecutionContext &ctx, bool start, QKStringRef text) {
    // An empty text for either end resets the whole range, not just that end.
    if (QKStringIsEmpty(text))
        resetRange();
    else {
        double value = 0;
        // A text that is no number is refused before anything is stored, so the old range and
        // texts stay as they were.
        if (!QKStringToReal(text, value, false)) {
            ctx.legacyThrow(kQKExecErrorScrollbarValue);
            return false;
        }
        (start ? m_start : m_end) = value;
        // Tested on the numbers after the new end is in place, so reaching 0..65535 from either
        // side returns to the default state, however the text was spelled.
        if (m_start == 0 && m_end == 65535)
            resetRange();
        else {
            setFlag(true, kQKScrollbarFlagCustomRange);
            // The text is kept beside the parsed number, so a start written as "010" reads back as
            // "010" while the bar calculates with 10.
            QKValueReplace(start ? m_start_text : m_end_text, text);
        }
    }
    // The position goes through update() only after the new range is in place.
    update(m_thumb, QKN_scrollbarDrag);
    propertyChanged();
    return true;
}

bool QKScrollbar::getShowValueProperty(QKExecutionContext &, bool &r_value) const {
    r_value = showsValue();
    return true;
}

bool QKScrollbar::setShowValueProperty(QKExecutionContext &, bool value) {
    // Asking for the value on a bar that is not a scale clears the flag and raises no error.
    setFlag(value && isScale(), kQKScrollbarFlagShowValue);
    propertyChanged();
    return true;
}

// ---------------------------------------------------------------------------------------
// The table.

namespace {

constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kDouble = kQKPropertyTypeDouble;
constexpr uint32_t kString = 11;
constexpr uint32_t kEnum = kQKPropertyTypeEnum;

#define QK_GET(M) QKObjectGetter<&QKScrollbar::M>()
#define QK_SET(M) QKObjectSetter<&QKScrollbar::M>()

// Each row ties a property id and value type to a getter and a setter, with type information for
// the two enum rows. Orientation has no setter and can only be read.
const QKPropertyInfo kRows[] = {
    QKObjectRow(kQKPropertyStyle, kEnum, &kQKInterfaceScrollbarStyleTypeInfo, QK_GET(getStyleProperty),
                QK_SET(setStyleProperty)),
    QKObjectRow(kQKPropertyThumbsize, kDouble, nullptr, QK_GET(getThumbSizeProperty), QK_SET(setThumbSizeProperty)),
    QKObjectRow(kQKPropertyThumbpos, kDouble, nullptr, QK_GET(getThumbPositionProperty),
                QK_SET(setThumbPositionProperty)),
    QKObjectRow(kQKPropertyLineinc, kDouble, nullptr, QK_GET(getLineIncrementProperty),
                QK_SET(setLineIncrementProperty)),
    QKObjectRow(kQKPropertyPageinc, kDouble, nullptr, QK_GET(getPageIncrementProperty),
                QK_SET(setPageIncrementProperty)),
    QKObjectRow(kQKPropertyOrientation, kEnum, &kQKInterfaceScrollbarOrientationTypeInfo,
                QK_GET(getOrientationProperty), nullptr),
    QKObjectRow(kQKPropertyNumberformat, kString, nullptr, QK_GET(getNumberFormatProperty),
                QK_SET(setNumberFormatProperty)),
    QKObjectRow(kQKPropertyStartvalue, kString, nullptr, QK_GET(getStartValueProperty), QK_SET(setStartValueProperty)),
    QKObjectRow(kQKPropertyEndvalue, kString, nullptr, QK_GET(getEndValueProperty), QK_SET(setEndValueProperty)),
    QKObjectRow(kQKPropertyShowvalue, kBool, nullptr, QK_GET(getShowValueProperty), QK_SET(setShowValueProperty)),
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(kRows) == 10, "the scrollbar table's records");

#undef QK_GET
#undef QK_SET

} // namespace

// The table links to the control's table, and its row count is taken from the array so that the
// two cannot disagree.
const QKPropertyTable kQKScrollbarPropertyTable = {&kQKControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const QKPropertyTable *QKScrollbar::getPropertyTable() const {
    return &kQKScrollbarPropertyTable;
}
