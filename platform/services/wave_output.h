// The wave output device as the audio clips use it: PCM on the wave mapper, one header at a
// time, polled for its end. The Windows layer installs its table over waveOut at start-up;
// without one every open fails.
#pragma once

#include <cstdint>

// The format of an open: PCM with the allow-synchronous flag. Every call of the table but
// the last four answers true on success.
struct QKWaveOutFormat {
    uint16_t channels;
    uint32_t rate;
    uint32_t bytes_per_second;
    uint16_t block_align;
    uint16_t bits;
};

// The one header of the engine.
constexpr uint32_t kQKWaveHeaderLoops = 0xC; // begin-loop and end-loop
struct QKWaveHeader {
    const uint8_t *data;
    uint32_t length;
    uint32_t flags;
    uint32_t loops;
};

struct QKWaveOutProvider {
    bool (*open)(const QKWaveOutFormat &format, uintptr_t &r_device);
    bool (*getVolume)(uintptr_t device, uint32_t &r_volume);
    bool (*setVolume)(uintptr_t device, uint32_t volume);
    bool (*prepare)(uintptr_t device, QKWaveHeader &header);
    bool (*write)(uintptr_t device, QKWaveHeader &header);
    bool (*isDone)(uintptr_t device, const QKWaveHeader &header);
    void (*reset)(uintptr_t device);
    void (*unprepare)(uintptr_t device, QKWaveHeader &header);
    void (*close)(uintptr_t device);
};

// The installed table, or null.
const QKWaveOutProvider *QKWaveOutGetProvider();
void QKWaveOutInstall(const QKWaveOutProvider *provider);
