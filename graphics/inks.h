// The inks: how an object's pixels combine with what lies beneath, by number (0-49), and
// their names. The drawing contexts store these numbers and the compositing kernels are
// indexed by them.
#pragma once

#include <cstdint>

// Inks: the numbers the interface stores; kQKInkNames names them.
enum : uint8_t {
    kQKInkClear = 0,
    kQKInkSrcAnd = 1,
    kQKInkSrcAndReverse = 2,
    kQKInkSrcCopy = 3,
    kQKInkNotSrcAnd = 4,
    kQKInkNoop = 5,
    kQKInkSrcXor = 6,
    kQKInkSrcOr = 7,
    kQKInkNotSrcAndReverse = 8,
    kQKInkNotSrcXor = 9,
    kQKInkReverse = 10,
    kQKInkSrcOrReverse = 11,
    kQKInkNotSrcCopy = 12,
    kQKInkNotSrcOr = 13,
    kQKInkNotSrcOrReverse = 14,
    kQKInkSet = 15,
    kQKInkSrcBic = 16,
    kQKInkNotSrcBic = 17,
    kQKInkBlend = 18,
    kQKInkAddPin = 19,
    kQKInkAddOver = 20,
    kQKInkSubPin = 21,
    kQKInkTransparent = 22,
    kQKInkAddMax = 23,
    kQKInkSubOver = 24,
    kQKInkAdMin = 25,
    kQKInkBlendClear = 26,
    kQKInkBlendSrc = 27,
    kQKInkBlendDst = 28,
    kQKInkBlendSrcOver = 29,
    kQKInkBlendDstOver = 30,
    kQKInkBlendSrcIn = 31,
    kQKInkBlendDstIn = 32,
    kQKInkBlendSrcOut = 33,
    kQKInkBlendDstOut = 34,
    kQKInkBlendSrcAtop = 35,
    kQKInkBlendDstAtop = 36,
    kQKInkBlendXor = 37,
    kQKInkBlendPlus = 38,
    kQKInkBlendMultiply = 39,
    kQKInkBlendScreen = 40,
    kQKInkBlendOverlay = 41,
    kQKInkBlendDarken = 42,
    kQKInkBlendLighten = 43,
    kQKInkBlendDodge = 44,
    kQKInkBlendBurn = 45,
    kQKInkBlendHardLight = 46,
    kQKInkBlendSoftLight = 47,
    kQKInkBlendDifference = 48,
    kQKInkBlendExclusion = 49,
};
constexpr uint32_t kQKInkCount = 50;

// The ink names by number: the one table the ink property converts through.
constexpr const char *kQKInkNames[kQKInkCount] = {
    "clear",          "srcAnd",        "srcAndReverse",  "srcCopy",         "notSrcAnd",
    "noop",           "srcXor",        "srcOr",          "notSrcAndReverse", "notSrcXor",
    "reverse",        "srcOrReverse",  "notSrcCopy",     "notSrcOr",        "notSrcOrReverse",
    "set",            "srcBic",        "notSrcBic",      "blend",           "addpin",
    "addOver",        "subPin",        "transparent",    "addMax",          "subOver",
    "adMin",          "blendClear",    "blendSrc",       "blendDst",        "blendSrcOver",
    "blendDstOver",   "blendSrcIn",    "blendDstIn",     "blendSrcOut",     "blendDstOut",
    "blendSrcAtop",   "blendDstAtop",  "blendXor",       "blendPlus",       "blendMultiply",
    "blendScreen",    "blendOverlay",  "blendDarken",    "blendLighten",    "blendDodge",
    "blendBurn",      "blendHardLight", "blendSoftLight", "blendDifference", "blendExclusion",
};
