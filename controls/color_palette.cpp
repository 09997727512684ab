// The colour palette control (see color_palette.h).
#include "controls/color_palette.h"

#include "formats/stream_primitives.h"
#include "graphics/drawing_context.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"
#include "stacks/stack.h"

#include <new>

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolPointer = 16;
constexpr uint32_t kTableSize = 256;

// Uses the tool the palette's own stack reports, and falls back to the global tool when the
// palette belongs to no stack.
uint32_t ToolOf(QKColorPalette *palette) {
    QKStack *stack = palette->getStack();
    return stack != nullptr ? stack->getTool(palette) : QKtool;
}

// With no display open the depth counts as 32, which gridForDepth turns into the 16 by 16 grid.
uint32_t DisplayDepth() {
    return QKdisplay != nullptr ? QKdisplay->getDepth() : 32;
}

// An entry of the display's table; past its end, black.
QKColor TableColor(uint32_t index) {
    QKColor color = {};
    // The largest grid here is 16 by 16, so its last index is 15 * 16 + 15 = 255 and still lies in
    // the table.
    if (index < kTableSize)
        QKDisplay::colorFromPaletteIndex(index, color);
    else
        color.pixel = 0xff000000u;
    return color;
}

QKStringRef ButtonText(uint16_t button) {
    static const char *const kTexts[] = {"0", "1", "2", "3"};
    return QKStringMakeConstant(button < 4 ? kTexts[button] : "0");
}

} // namespace

// Depths 1, 2, 4 and 6 give 2, 4, 16 and 64 cells, one for each value of that many bits. Every
// other depth, 8 and 32 included, gets 256 cells.
void QKColorPalette::gridForDepth(uint32_t depth, uint32_t &r_rows, uint32_t &r_columns) {
    switch (depth) {
    case 1: r_rows = 1, r_columns = 2; break;
    case 2: r_rows = 2, r_columns = 2; break;
    case 4: r_rows = 4, r_columns = 4; break;
    case 6: r_rows = 8, r_columns = 8; break;
    default: r_rows = 16, r_columns = 16; break;
    }
}

// Both edges are computed from the cell number instead of adding a fixed cell size, so neighbours
// share an edge and the rounding leaves no gap. With a width of 100 and 16 columns, column 0 spans
// 0 to 6, column 1 spans 6 to 12 and column 15 spans 93 to 100.
QKRectangle QKColorPalette::cellRect(const QKRectangle &area, uint32_t rows, uint32_t columns, uint32_t r,
                                     uint32_t k) {
    int32_t left = area.x + int32_t(k * area.width / columns), right = area.x + int32_t((k + 1) * area.width / columns);
    int32_t top = area.y + int32_t(r * area.height / rows), bottom = area.y + int32_t((r + 1) * area.height / rows);
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

// An empty palette has no cells: dividing by its width or height would select nothing
// sensible, so a press on it selects nothing.
int32_t QKColorPalette::indexAt(const QKRectangle &area, uint32_t rows, uint32_t columns, int32_t x, int32_t y) {
    if (area.width == 0 || area.height == 0 || x < area.x || y < area.y || x >= area.x + area.width ||
        y >= area.y + area.height)
        return -1;
    // The bounds test above keeps both differences from being negative, so the unsigned casts are
    // exact. In a 160 by 160 area at 0,0 with 16 rows and columns, the point 25,37 gives row 3,
    // column 2 and index 50.
    uint32_t row = uint32_t(y - area.y) * rows / area.height;
    uint32_t column = uint32_t(x - area.x) * columns / area.width;
    return int32_t(row * columns + column);
}

uint32_t QKColorPalette::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    // The tag goes out ahead of the object record. load does not read it, so the caller must have
    // consumed it by then.
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagColorPalette, stream);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, force_extended);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    return status;
}

uint32_t QKColorPalette::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return saveDefaultExtendedData(stream, part);
}

uint32_t QKColorPalette::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    if (status == kQKStreamOk)
        status = QKRecordReadPropertySets(this, stream, version);
    return status;
}

uint32_t QKColorPalette::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    return loadDefaultExtendedData(stream, version, length);
}

bool QKColorPalette::mouseMove(int16_t x, int16_t y) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    if (getStateBits(kQKControlStateMoving | kQKControlStateResizing))
        return QKControl::mouseMove(x, y);
    // mouseDown gets no coordinates and picks the cell from this stored position, so it must be
    // updated before a press is handled.
    setLastMouse(x, y);
    const QKRectangle &r = getRect();
    // Outside the rectangle the move is claimed only while a button is held.
    if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height)
        return getStateBits(kQKControlStatePressed);
    uint32_t tool = ToolOf(this);
    return tool == kToolBrowse || tool == kToolPointer;
}

bool QKColorPalette::mouseDown(uint16_t button) {
    if (getStateBits(kQKControlStatePressed))
        return false;
    // The state is set for every button, so a second press is refused until mouseUp clears it.
    setState(true, kQKControlStatePressed);
    if (button == 2 || button == 3) {
        messageWithString(QKN_mouseDown, ButtonText(button));
        return true;
    }
    if (button != 1)
        return true;
    uint32_t tool = ToolOf(this);
    if (tool == kToolBrowse) {
        uint32_t rows, columns;
        gridForDepth(DisplayDepth(), rows, columns);
        int32_t index = indexAt(getRect(), rows, columns, getLastMouseX(), getLastMouseY());
        if (index >= 0) {
            // The colour's pixel is kept, not the cell index; draw finds the cell again by
            // comparing pixels.
            m_selected = TableColor(uint32_t(index)).pixel;
            layerRedrawAll();
        }
        messageWithString(QKN_mouseDown, ButtonText(1));
    } else if (tool == kToolPointer) {
        // Starts the gesture that mouseUp finishes with endEditGesture.
        startEditGesture(true);
    }
    return true;
}

bool QKColorPalette::mouseUp(uint16_t button) {
    if (!getStateBits(kQKControlStatePressed))
        return false;
    setState(false, kQKControlStatePressed);
    if (button == 1) {
        uint32_t tool = ToolOf(this);
        if (tool == kToolBrowse)
            messageWithString(QKN_mouseUp, ButtonText(1));
        else if (tool == kToolPointer)
            endEditGesture(true, false);
    } else if (button == 2 || button == 3) {
        messageWithString(QKN_mouseUp, ButtonText(button));
    }
    return true;
}

void QKColorPalette::draw(QKDrawingContext &context, const QKRectangle &) {
    uint32_t rows, columns;
    gridForDepth(DisplayDepth(), rows, columns);
    QKRectangle area = QKRectangleInset(getRect(), int16_t(getBorderWidth()));
    context.setFillStyle(kQKFillSolid, nullptr, 0, 0);
    int32_t selected_cell = -1;
    for (uint32_t r = 0; r < rows; r++)
        for (uint32_t k = 0; k < columns; k++) {
            QKColor color = TableColor(r * columns + k);
            context.setForeground(color);
            context.fillRect(cellRect(area, rows, columns, r, k), false);
            // Several cells can hold the same colour; only the first match is marked.
            if (selected_cell < 0 && color.pixel == m_selected)
                selected_cell = int32_t(r * columns + k);
        }
    // Drawn after the loop so that no later cell fill covers the mark. The index is split back
    // into row and column: 50 with 16 columns is row 3, column 2.
    if (selected_cell >= 0)
        draw3DBorder(context, cellRect(area, rows, columns, uint32_t(selected_cell) / columns,
                                       uint32_t(selected_cell) % columns),
                     0, getBorderWidth());
    if (getFlag(kQKObjectFlagShowBorder)) {
        if (getFlag(kQKObjectFlagThreeD))
            draw3DBorder(context, getRect(), 0, getBorderWidth());
        else
            drawBorder(context, getRect(), getBorderWidth());
    }
}

QKControl *QKColorPalette::clone(bool attach, int16_t x, int16_t y) {
    QKColorPalette *copy = new (std::nothrow) QKColorPalette(*this);
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}

bool QKColorPalette::count(uint32_t type, QKObject *stop, uint32_t &x_counter) {
    // Counting comes before the stop test, so a palette that is itself the stop object is included
    // in the total.
    if (type == kQKObjectTypeColorPalette || type == kQKObjectTypeAnyControl)
        x_counter++;
    return stop == this;
}
