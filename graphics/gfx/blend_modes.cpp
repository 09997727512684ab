#include "graphics/gfx/blend_modes.h"

#include "foundation/value.h"

uint32_t QKGfxSourceOverKernel(uint32_t destination, uint32_t source) {
    uint32_t inverse = 255 - (source >> 24);
    uint32_t rb = (destination & 0x00FF00FFu) * inverse + 0x00800080u;
    uint32_t ag = ((destination >> 8) & 0x00FF00FFu) * inverse + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return source + (rb | ag);
}

QKPixelTransferProc QKPixelTransferProcs[kQKPixelTransferProcCount] = {
#define QK_SOURCE_OVER_8                                                                                         \
    QKGfxSourceOverKernel, QKGfxSourceOverKernel, QKGfxSourceOverKernel, QKGfxSourceOverKernel,                \
        QKGfxSourceOverKernel, QKGfxSourceOverKernel, QKGfxSourceOverKernel, QKGfxSourceOverKernel,
    QK_SOURCE_OVER_8 QK_SOURCE_OVER_8 QK_SOURCE_OVER_8 QK_SOURCE_OVER_8 QK_SOURCE_OVER_8 QK_SOURCE_OVER_8
#undef QK_SOURCE_OVER_8
};

uint32_t QKGfxLegacyBlendModeToKernelIndex(uint32_t mode) {
    if (mode >= 28 && mode <= 51)
        return mode - 28;
    if (mode >= 14 && mode <= 19)
        return mode - 14 + 38;
    switch (mode) {
    case 52: return 25;
    case 53: return 26;
    case 0: return 24;
    case 6: return 28;
    case 3: return 29;
    case 7: return 30;
    case 4: return 31;
    case 8: return 32;
    case 5: return 33;
    case 9: return 34;
    case 10: return 35;
    case 12: return 36;
    case 13: return 37;
    case 21: return 44;
    case 20: return 45;
    case 22: return 46;
    case 23: return 47;
    default: return 27;
    }
}

QKRasterTransferMode *QKGfxLegacyTransferMode::factory() {
    return new QKGfxLegacyTransferMode(QKGfxLegacyBlendModeToKernelIndex(2));
}

bool QKGfxLegacyTransferMode::asOperator(QKRasterOperator &) const { return false; }

uint32_t QKGfxLegacyTransferMode::combine(uint32_t destination, uint32_t source) const {
    return QKPixelTransferProcs[m_kernel_index](destination, source);
}

QKRasterCombineProc QKGfxLegacyTransferMode::combineProc() const { return QKPixelTransferProcs[m_kernel_index]; }

static QKRasterTransferMode **s_blend_modes = nullptr;

// The kit operator of each number 0-23 (count for none, 13 for the legacy kernel).
static constexpr uint8_t kNone = kQKRasterOperatorCount;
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
        uint8_t op = mode < 24 ? kOperators[mode] : mode >= 28 ? kLegacy : kNone;
        if (op == kLegacy)
            entry = new QKGfxLegacyTransferMode(QKGfxLegacyBlendModeToKernelIndex(mode));
        else if (op != kNone && !QKRasterTransferMode::createWithOperator(QKRasterOperator(op), entry))
            entry = nullptr;
        s_blend_modes[mode] = entry;
    }
}

void QKGfxBlendModesFinalize() {
    if (s_blend_modes == nullptr)
        return;
    for (uint32_t mode = 0; mode < kQKGfxBlendModeCount; mode++)
        QKRasterRelease(s_blend_modes[mode]);
    QKMemoryDeleteArray(s_blend_modes);
    s_blend_modes = nullptr;
}

QKRasterTransferMode *QKGfxGetBlendModeTransfer(uint32_t mode) {
    if (s_blend_modes == nullptr || mode >= kQKGfxBlendModeCount)
        return nullptr;
    QKRasterRetain(s_blend_modes[mode]);
    return s_blend_modes[mode];
}
