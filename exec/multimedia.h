// The Multimedia module: the engine-wide record settings, the play loudness and
// destination, and the QuickTime switches. QuickTime cannot be had on this system, so
// recording never starts and the settings only keep what scripts give them.
#pragma once

#include "exec/global_property_accessors.h"

// The record settings as the recorder would take them.
struct QKMultimediaRecordSettings {
    int32_t format;
    uint8_t compression[4];
    uint8_t input[4];
    uint32_t sample_size;
    uint32_t channels;
    double rate;
};
const QKMultimediaRecordSettings &QKMultimediaGetRecordSettings();
// The rate a recording would use for the value asked (8, 11.025, 12, 22.05, 24, 32, 44.1 or
// 48 kHz, the first whose band holds it).
double QKMultimediaSnapRecordRate(double value);
// Back to the start-up settings (tests).
void QKMultimediaReset();
