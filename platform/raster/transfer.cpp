#include "platform/raster/transfer.h"

#include "platform/raster/pixel.h"

#include <cairo.h>
#include <cstring>

int QKRasterOperatorToCairo(QKRasterOperator op) {
    switch (op) {
    case kQKRasterOperatorClear:
        return CAIRO_OPERATOR_CLEAR;
    case kQKRasterOperatorSourceOver:
        return CAIRO_OPERATOR_OVER;
    case kQKRasterOperatorSourceIn:
        return CAIRO_OPERATOR_IN;
    case kQKRasterOperatorSourceOut:
        return CAIRO_OPERATOR_OUT;
    case kQKRasterOperatorSourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case kQKRasterOperatorDestinationOver:
        return CAIRO_OPERATOR_DEST_OVER;
    case kQKRasterOperatorDestinationIn:
        return CAIRO_OPERATOR_DEST_IN;
    case kQKRasterOperatorDestinationOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case kQKRasterOperatorDestinationAtop:
        return CAIRO_OPERATOR_DEST_ATOP;
    case kQKRasterOperatorXor:
        return CAIRO_OPERATOR_XOR;
    case kQKRasterOperatorPlus:
        return CAIRO_OPERATOR_ADD;
    case kQKRasterOperatorScreen:
        return CAIRO_OPERATOR_SCREEN;
    case kQKRasterOperatorOverlay:
        return CAIRO_OPERATOR_OVERLAY;
    case kQKRasterOperatorDarken:
        return CAIRO_OPERATOR_DARKEN;
    case kQKRasterOperatorLighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case kQKRasterOperatorColorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case kQKRasterOperatorColorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case kQKRasterOperatorSoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case kQKRasterOperatorHardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case kQKRasterOperatorDifference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case kQKRasterOperatorExclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case kQKRasterOperatorCount:
        break;
    }
    return CAIRO_OPERATOR_OVER;
}

bool QKRasterOperatorIsUnbounded(QKRasterOperator op) {
    return op == kQKRasterOperatorSourceIn || op == kQKRasterOperatorSourceOut ||
           op == kQKRasterOperatorDestinationIn || op == kQKRasterOperatorDestinationAtop;
}

bool QKRasterTransferMode::asOperator(QKRasterOperator &r_op) const { return false; }

uint32_t QKRasterTransferMode::combine(uint32_t destination, uint32_t source) const {
    QKRasterCombineProc proc = combineProc();
    return proc != nullptr ? proc(destination, source) : QKRasterSourceOver(destination, source);
}

// The end of the run of 255s from i, eight bytes at a time.
static int32_t QKRasterFullRun(const uint8_t *coverage, int32_t i, int32_t count) {
    while (count - i >= 8) {
        uint64_t eight;
        std::memcpy(&eight, coverage + i, 8);
        if (eight != ~uint64_t(0))
            break;
        i += 8;
    }
    while (i < count && coverage[i] == 255)
        i++;
    return i;
}

// The loop of a span, with the combine as a callable (a function or the virtual combine).
// Runs of full coverage take the plain loop; the rest mix by coverage.
template <typename Combine>
static void QKRasterTransferLoop(uint32_t *destination, const uint32_t *source, const uint8_t *coverage, int32_t count,
                                 Combine combine) {
    int32_t i = 0;
    while (i < count) {
        int32_t end = coverage == nullptr ? count : QKRasterFullRun(coverage, i, count);
        for (; i < end; i++)
            destination[i] = combine(destination[i], source[i]);
        for (; i < count && coverage[i] != 255; i++) {
            uint32_t c = coverage[i];
            if (c != 0)
                destination[i] = QKRasterMix(combine(destination[i], source[i]), destination[i], c);
        }
    }
}

void QKRasterTransferMode::transferSpan(uint32_t *destination, const uint32_t *source, const uint8_t *coverage,
                                        int32_t count) const {
    if (QKRasterCombineProc proc = combineProc())
        QKRasterTransferLoop(destination, source, coverage, count, proc);
    else
        QKRasterTransferLoop(destination, source, coverage, count,
                             [this](uint32_t d, uint32_t s) { return combine(d, s); });
}

namespace {

class QKRasterOperatorMode : public QKRasterTransferMode {
public:
    explicit QKRasterOperatorMode(QKRasterOperator op) : m_op(op) {}
    bool asOperator(QKRasterOperator &r_op) const override {
        r_op = m_op;
        return true;
    }

private:
    QKRasterOperator m_op;
};

} // namespace

bool QKRasterTransferMode::createWithOperator(QKRasterOperator op, QKRasterTransferMode *&r_mode) {
    if (op >= kQKRasterOperatorCount)
        return false;
    QKRasterTransferMode *mode = new QKRasterOperatorMode(op);
    if (mode == nullptr)
        return false;
    r_mode = mode;
    return true;
}
