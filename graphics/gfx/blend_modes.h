// The 54 blend modes of the graphics layer's paints: 0-23 carried out by the kit's cairo
// operators, 13 and 28-53 (the legacy inks) by a transfer mode that calls the engine's
// per-pixel compositing kernels; the rest leave the paint without a mode (source over).
#pragma once
#include "graphics/compositing/ink_kernels.h"
#include "platform/raster/transfer.h"
#include <cstdint>

constexpr uint32_t kQKGfxBlendModeCount = 54;

// A transfer mode whose per-pixel combine calls one entry of QKPixelTransferProcs.
// Its operations in the kit's order; disposal, serialisation and the span transfers are the
// kit's own (the spans call the combine).
class QKGfxLegacyTransferMode : public QKRasterTransferMode {
protected:
    ~QKGfxLegacyTransferMode() override = default;

public:
    explicit QKGfxLegacyTransferMode(uint32_t kernel_index) : m_kernel_index(kernel_index) {}
    // For a kit that recreates modes it has stored: an instance without a kernel index
    // (source over). The engine never stores modes.
    static QKRasterTransferMode *factory();
    // Coefficients and kit operators: neither describes a kernel.
    bool asCoefficients() const { return false; }
    bool asOperator(QKRasterOperator &r_op) const override;
    QKRasterCombineProc combineProc() const override;
    uint32_t combine(uint32_t destination, uint32_t source) const override;
    void describe() const {}
    uint32_t kernelIndex() const { return m_kernel_index; }

private:
    uint32_t m_kernel_index;
};

void QKGfxBlendModesInitialize();
void QKGfxBlendModesFinalize();
// The number's mode with one more reference, or null (source over) outside 0-53, for an
// empty entry, or before initialisation.
QKRasterTransferMode *QKGfxGetBlendModeTransfer(uint32_t mode);
