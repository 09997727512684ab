// Transfer modes: how a paint's source meets the destination. A mode is either one that
// cairo carries out (an operator) or a per-pixel combine of premultiplied words, which the
// drawing core applies through its general route and mixes with the destination by
// coverage. Subclasses override combine() (and may override transferSpan()).
#pragma once

#include "platform/raster/object.h"

#include <cstdint>

// The operators cairo carries out for the kit.
enum QKRasterOperator : uint8_t {
    kQKRasterOperatorClear,
    kQKRasterOperatorSourceOver,
    kQKRasterOperatorSourceIn,
    kQKRasterOperatorSourceOut,
    kQKRasterOperatorSourceAtop,
    kQKRasterOperatorDestinationOver,
    kQKRasterOperatorDestinationIn,
    kQKRasterOperatorDestinationOut,
    kQKRasterOperatorDestinationAtop,
    kQKRasterOperatorXor,
    kQKRasterOperatorPlus,
    kQKRasterOperatorScreen,
    kQKRasterOperatorOverlay,
    kQKRasterOperatorDarken,
    kQKRasterOperatorLighten,
    kQKRasterOperatorColorDodge,
    kQKRasterOperatorColorBurn,
    kQKRasterOperatorSoftLight,
    kQKRasterOperatorHardLight,
    kQKRasterOperatorDifference,
    kQKRasterOperatorExclusion,
    kQKRasterOperatorCount,
};

// cairo's operator for one of ours.
int QKRasterOperatorToCairo(QKRasterOperator op);
// cairo treats these as unbounded (a plain fill would change the whole clip); the kit clips
// them to the shape.
bool QKRasterOperatorIsUnbounded(QKRasterOperator op);

// A per-pixel combine as a plain function of premultiplied destination and source.
typedef uint32_t (*QKRasterCombineProc)(uint32_t destination, uint32_t source);

class QKRasterTransferMode : public QKRasterObject {
public:
    QKRasterTransferMode() = default;

    // A mode made with an operator answers true with it.
    virtual bool asOperator(QKRasterOperator &r_op) const;
    // The per-pixel combine of premultiplied destination and source: the combine function
    // when there is one, else source over.
    virtual uint32_t combine(uint32_t destination, uint32_t source) const;
    // A mode whose combine is a plain function may answer it, so that spans call it
    // directly rather than through combine() for every pixel.
    virtual QKRasterCombineProc combineProc() const { return nullptr; }
    // count pixels: destination[i] = div255(K x c + D x (255 - c)) per channel with K =
    // combine(D, source[i]) (or the combine function's) and c = coverage[i] (255 throughout
    // when coverage is null).
    virtual void transferSpan(uint32_t *destination, const uint32_t *source, const uint8_t *coverage,
                              int32_t count) const;

    // A mode carried out by cairo; false when op is out of range or memory runs out.
    static bool createWithOperator(QKRasterOperator op, QKRasterTransferMode *&r_mode);

protected:
    ~QKRasterTransferMode() override = default;
};
