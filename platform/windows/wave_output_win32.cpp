// The wave output over waveOut: the device opens on the wave mapper without a callback, and
// the engine's one header is mirrored into the one WAVEHDR the device holds while it plays.
#include "platform/windows/wave_output_win32.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

// waveOut keeps this header's address and reports through its flags, so it must stay in place from
// Prepare until Unprepare. All device handles share it, so only one block can be in use at a time.
WAVEHDR s_header;

HWAVEOUT Device(uintptr_t device) {
    return reinterpret_cast<HWAVEOUT>(device);
}

bool Open(const QKWaveOutFormat &format, uintptr_t &r_device) {
    WAVEFORMATEX wave = {};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = format.channels;
    wave.nSamplesPerSec = format.rate;
    wave.nAvgBytesPerSec = format.bytes_per_second;
    wave.nBlockAlign = format.block_align;
    wave.wBitsPerSample = format.bits;
    HWAVEOUT device = nullptr;
    // With CALLBACK_NULL nothing announces the end of a block; it is found by asking IsDone.
    // r_device is written only on success.
    if (waveOutOpen(&device, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL | WAVE_ALLOWSYNC) != MMSYSERR_NOERROR ||
        device == nullptr)
        return false;
    r_device = reinterpret_cast<uintptr_t>(device);
    return true;
}

bool GetVolume(uintptr_t device, uint32_t &r_volume) {
    DWORD volume = 0;
    if (waveOutGetVolume(Device(device), &volume) != MMSYSERR_NOERROR)
        return false;
    r_volume = volume;
    return true;
}

bool SetVolume(uintptr_t device, uint32_t volume) {
    return waveOutSetVolume(Device(device), volume) == MMSYSERR_NOERROR;
}

// The samples are lent, not copied, so header.data must stay valid until Unprepare. Clearing the
// header also drops the previous block's WHDR_DONE, which IsDone would otherwise still see.
bool Prepare(uintptr_t device, QKWaveHeader &header) {
    s_header = WAVEHDR{};
    s_header.lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t *>(header.data));
    s_header.dwBufferLength = header.length;
    s_header.dwLoops = header.loops;
    return waveOutPrepareHeader(Device(device), &s_header, sizeof s_header) == MMSYSERR_NOERROR;
}

bool Write(uintptr_t device, QKWaveHeader &header) {
    // OR-ing keeps the WHDR_PREPARED that waveOutPrepareHeader set and waveOutWrite demands; of
    // the engine's flags only the loop marks pass.
    s_header.dwFlags |= header.flags & (WHDR_BEGINLOOP | WHDR_ENDLOOP);
    s_header.dwLoops = header.loops;
    return waveOutWrite(Device(device), &s_header, sizeof s_header) == MMSYSERR_NOERROR;
}

bool IsDone(uintptr_t, const QKWaveHeader &) {
    return (s_header.dwFlags & WHDR_DONE) != 0;
}

// Stops playback and marks the queued block done. This has to precede Unprepare and Close, because
// waveOut refuses both while a block is still queued.
void Reset(uintptr_t device) {
    waveOutReset(Device(device));
}

void Unprepare(uintptr_t device, QKWaveHeader &) {
    waveOutUnprepareHeader(Device(device), &s_header, sizeof s_header);
}

void Close(uintptr_t device) {
    waveOutClose(Device(device));
}

const QKWaveOutProvider kProvider = {
    .open = Open,
    .getVolume = GetVolume,
    .setVolume = SetVolume,
    .prepare = Prepare,
    .write = Write,
    .isDone = IsDone,
    .reset = Reset,
    .unprepare = Unprepare,
    .close = Close,
};

} // namespace

const QKWaveOutProvider *QKWindowsWaveOutProvider() {
    return &kProvider;
}
