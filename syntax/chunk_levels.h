// The order in which a chunk's text levels are marked, with their further-chunks flags: the
// flag is worked out for the first six levels, from the finer ones below them (the token
// level does not count), and passed on to the rest.
#pragma once

#include "syntax/chunk.h"

inline constexpr int32_t kQKChunkMarkOrder[] = {kQKChunkTypeLine,     kQKChunkTypeParagraph, kQKChunkTypeSentence,
                                                kQKChunkTypeItem,     kQKChunkTypeWord,      kQKChunkTypeTrueword,
                                                kQKChunkTypeToken,    kQKChunkTypeChar,      kQKChunkTypeCodepoint,
                                                kQKChunkTypeCodeunit, kQKChunkTypeByte};
inline constexpr uint32_t kQKChunkMarkOrderCount = sizeof kQKChunkMarkOrder / sizeof kQKChunkMarkOrder[0];

// Whether a level other than the token level is present from position `from` of the order on.
inline bool QKChunkHasFurtherLevels(QKChunkSpec *const *levels, uint32_t from) {
    for (uint32_t j = from; j < kQKChunkMarkOrderCount; j++)
        if (kQKChunkMarkOrder[j] != kQKChunkTypeToken && levels[kQKChunkMarkOrder[j] - kQKChunkTypeLine] != nullptr)
            return true;
    return false;
}

// Marks the levels present from position `first` of the order on, as marking them all from
// the start would (the levels before `first` are taken as already marked and present).
template <typename Mark> inline bool QKChunkMarkLevels(QKChunkSpec *const *levels, uint32_t first, Mark mark) {
    bool further = first > 0 && QKChunkHasFurtherLevels(levels, first);
    for (uint32_t i = first; i < kQKChunkMarkOrderCount; i++) {
        const QKChunkSpec *spec = levels[kQKChunkMarkOrder[i] - kQKChunkTypeLine];
        if (spec == nullptr)
            continue;
        if (i < 6)
            further = QKChunkHasFurtherLevels(levels, i + 1);
        if (!mark(*spec, further))
            return false;
    }
    return true;
}
