/*
 * Builds one table of shared transfer modes, indexed by blend mode number, and hands out
 * references to its entries. Initialisation fills the table from kit operators or per-pixel
 * kernels, lookups add a reference for the caller, and finalisation drops the table's own
 * references. Lookups made before the first step or after the last answer null.
 */
#include "graphics/gfx/blend_modes.h"

#include "foundation/value.h"

QKRasterTransferMode *QKGfxLegacyTransferMode::factory() {
    return new QKGfxLegacyTransferMode(QKGfxLegacyBlendModeToKernelIndex(2));
}

bool QKGfxLegacyTransferMode::asOperator(QKRasterOperator &) const { return false; }

uint32_t QKGfxLegacyTransferMode::combine(uint32_t destination, uint32_t source) const {
    return QKPixelTransferProcs[m_kernel_index](destination, source);
}

// The same table entry that combine calls, so per-pixel and direct callers get identical results.
QKRasterCombineProc QKGfxLegacyTransferMode::combineProc() const { return QKPixelTransferProcs[m_kernel_index]; }

static QKRasterTransferMode **s_blend_modes = nullptr;

// The kit operator of each number 0-23 (count for none, 13 for the legacy kernel).
static constexpr uint8_t kNone = kQKRasterOperatorCount;
// Both markers lie past the last operator, so neither can be mistaken for one.
static constexpr uint8_t kLegacy = kQKRasterOperatorCount + 1;
static const uint8_t kOperators[24] = {
    kQKRasterOperatorClear,        kQKRasterOperatorSourceOver,      kQKRasterOperatorSourceOver,
    kQKRasterOperatorSourceIn,     kQKRasterOperatorSourceOut,       kQKRasterOperatorSourceAtop,
    kQKRasterOperatorDestinationOver, kQKRasterOperatorDestinationIn, kQKRasterOperatorDestinationOut,
    kQKRasterOperatorDestinationAtop, kQKRasterOperatorXor,           kNone,
    kQKRasterOperatorPlus,         kLegacy,                          kQKRasterOperatorScreen,
    kQKRasterOperatorOverlay,      kQKRasterOperatorDarken,          kQKRasterOperatorLighten,
    kQKRasterOperatorColorDodge,   kQKRasterOperatorColorBurn,       kQKRasterOperatorSoftLight,
    kQKRasterOperatorHardLight,    kQKRasterOperatorDifference,      kQKRasterOperatorExclusion,
};

// An entry that cannot be made stays empty: its paints draw source over.
void QKGfxBlendModesInitialize() {
    if (s_blend_modes != nullptr || !QKMemoryNewArray(kQKGfxBlendModeCount, sizeof(QKRasterTransferMode *), s_blend_modes))
        return;
    for (uint32_t mode = 0; mode < kQKGfxBlendModeCount; mode++) {
        QKRasterTransferMode *entry = nullptr;
        // Mode 13 reaches the kernel through the table and 28 to 53 by range, while 11 and 24 to
        // 27 end as kNone.
        uint8_t op = mode < 24 ? kOperators[mode] : mode >= 28 ? kLegacy : kNone;
        if (op == kLegacy)
            entry = new QKGfxLegacyTransferMode(QKGfxLegacyBlendModeToKernelIndex(mode));
        else if (op != kNone && !QKRasterTransferMode::createWithOperator(QKRasterOperator(op), entry))
            entry = nullptr;
        // Stored even when null, because lookup and finalisation read every slot.
        s_blend_modes[mode] = entry;
    }
}

void QKGfxBlendModesFinalize() {
    if (s_blend_modes == nullptr)
        return;
    for (uint32_t mode = 0; mode < kQKGfxBlendModeCount; mode++)
        QKRasterRelease(s_blend_modes[mode]);
    QKMemoryDeleteArray(s_blend_modes);
    // Null again, so lookups answer null and a later initialisation can rebuild the table.
    s_blend_modes = nullptr;
}

QKRasterTransferMode *QKGfxGetBlendModeTransfer(uint32_t mode) {
    if (s_blend_modes == nullptr || mode >= kQKGfxBlendModeCount)
        return nullptr;
    // The caller's own reference keeps the mode alive past finalisation.
    QKRasterRetain(s_blend_modes[mode]);
    return s_blend_modes[mode];
}
