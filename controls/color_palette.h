// The colour palette control (type 57, "colorPalette"): the display's built-in 256-colour
// table as a grid of cells that share the rectangle exactly, the cell of the colour last
// clicked with a 3-D border. It answers the control and object tables only.
//
// Record (after the tag byte 17): the object record, then the custom property sets.
#pragma once

#include "objects/control.h"

#include <cstdint>

class QKColorPalette : public QKControl {
public:
    QKColorPalette() = default;
    // The selected colour is not copied.
    QKColorPalette(const QKColorPalette &source) : QKControl(source) {}

    uint32_t getType() const override { return kQKObjectTypeColorPalette; }
    const char *getTypeString() const override { return "colorPalette"; }
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    bool mouseMove(int16_t x, int16_t y) override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;
    bool count(uint32_t type, QKObject *stop, uint32_t &x_counter) override;

    uint32_t getSelectedPixel() const { return m_selected; }
    // The grid of a display depth in bits.
    static void gridForDepth(uint32_t depth, uint32_t &r_rows, uint32_t &r_columns);
    // The cell of cell-grid row r and column k (the rectangle shared without gaps).
    static QKRectangle cellRect(const QKRectangle &area, uint32_t rows, uint32_t columns, uint32_t r, uint32_t k);
    // The table index under the point, or -1 when the area is empty or the point outside.
    static int32_t indexAt(const QKRectangle &area, uint32_t rows, uint32_t columns, int32_t x, int32_t y);

private:
    uint32_t m_selected = 0;
};
