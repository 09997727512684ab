// The order in which the global reset puts the modules' own settings back (lowest first).
#pragma once

#include <cstdint>

constexpr uint32_t kQKModuleResetRankDateTime = 10;
constexpr uint32_t kQKModuleResetRankLegacy = 20;
constexpr uint32_t kQKModuleResetRankDebugging = 30;
constexpr uint32_t kQKModuleResetRankVisualEffects = 40;
constexpr uint32_t kQKModuleResetRankNetwork = 50;
