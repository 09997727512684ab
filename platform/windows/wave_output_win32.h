// The wave output table over waveOut (platform/services/wave_output.h).
#pragma once

#include "platform/services/wave_output.h"

const QKWaveOutProvider *QKWindowsWaveOutProvider();
