// The audio clip's life cycle and playing (see audio_clip.h).
//
// A play that finds no device (none is installed, or open, prepare or write fails) still
// lasts as long as the sound would: the clip stays the playing one until size / (rate x
// width x channels) seconds have passed, and only then do the waiting scripts hear
// "playStopped", so that a script that waits for the end of a sound behaves the same with
// and without a device.
#include "objects/audio_clip.h"

#include "objects/engine_utilities.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <cstring>
#include <new>

// Set by openAndWrite once the sound has been written, and cleared by CloseDevice. Probe devices
// are not stored here, so a nonzero value means that a clip's sound is on the device.
uintptr_t QKaudioclipdevice;

namespace {

constexpr uint32_t kPollMilliseconds = 250;

// The table of the play in progress (the installed one when it began).
const QKWaveOutProvider *s_wave_out;
// The device works from this header, and through it from the clip's sample block, until unprepare.
// It therefore has to outlive openAndWrite, and the samples must not be freed before CloseDevice.
QKWaveHeader s_header;
// Read when a play opens the device; a later change leaves the sound already written as it is.
bool s_looping;
bool s_loudness_known;
// A clip that plays without a device ends at this time (0 for none).
double s_silent_end;

double Now() {
    return QKDisplayGetPlatform().currentTime();
}

// The seconds the samples last; 0 for a clip without a rate or sample size.
double Duration(const QKAudioClip &clip) {
    double per_second = double(clip.getRate()) * clip.getWidth() * clip.getChannels();
    return per_second > 0 ? clip.getSize() / per_second : 0;
}

void CloseDevice() {
    if (QKaudioclipdevice == 0)
        return;
    uintptr_t device = QKaudioclipdevice;
    QKaudioclipdevice = 0;
    if (s_wave_out == nullptr)
        return;
    // The order matters: reset makes the device give the buffer back, since waveOut refuses to
    // unprepare a header that is still queued or to close a device that still holds one.
    s_wave_out->reset(device);
    s_wave_out->unprepare(device, s_header);
    s_wave_out->close(device);
}

// A probe device for the system volume: PCM, one channel, 22050 Hz, 8-bit.
bool OpenProbe(uintptr_t &r_device) {
    // While a clip's device is open the table stays as it is, because that device must be closed
    // through the table that opened it.
    if (QKaudioclipdevice == 0)
        s_wave_out = QKWaveOutGetProvider();
    if (s_wave_out == nullptr)
        return false;
    QKWaveOutFormat format = {1, 22050, 22050, 1, 8};
    return s_wave_out->open(format, r_device);
}

} // namespace

// Takes effect at the next open; a play in progress goes on with the table it began with.
void QKAudioClipInstallWaveOut(const QKWaveOutProvider *provider) {
    QKWaveOutInstall(provider);
}

// ---------------------------------------------------------------------------------------
// Construction.

QKAudioClip::QKAudioClip() = default;

QKAudioClip::QKAudioClip(const QKAudioClip &source)
    : QKObject(source), m_format(source.m_format), m_channels(source.m_channels), m_width(source.m_width),
      m_rate(source.m_rate), m_loudness(source.m_loudness) {
    // Pointer and size are set together, and only once the copy exists, so running out of memory
    // gives an empty clip and not a size without samples. What is copied is the current form: a
    // converted mu-law clip yields a playable copy without the file form.
    if (source.m_size != 0) {
        void *block = nullptr;
        if (QKMemoryAllocateCopy(source.m_samples, source.m_size, block)) {
            m_samples = static_cast<uint8_t *>(block);
            m_size = source.m_size;
        }
    }
    // A clip whose samples did not fit has none: its form is the default one again.
    if (m_samples == nullptr)
        m_format = kQKAudioFormatFile;
}

QKAudioClip::~QKAudioClip() {
    // The device and the silent end belong to whichever clip plays, so only that clip may clear
    // them. This has to come before freeSamples, as the device may still be reading the samples.
    if (QKplayingaudioclip == this) {
        if (QKdisplay != nullptr)
            QKdisplay->cancelMessages(this, nullptr);
        CloseDevice();
        s_silent_end = 0;
        QKplayingaudioclip = nullptr;
    }
    freeSamples();
}

void QKAudioClip::freeSamples() {
    QKMemoryDeallocate(m_samples);
    QKMemoryDeallocate(m_old_samples);
    m_samples = m_old_samples = nullptr;
    m_size = m_old_size = 0;
}

bool QKAudioClip::setSamples(const uint8_t *samples, uint32_t count, uint16_t rate) {
    uint8_t *copy = nullptr;
    // The new block is filled before the old one is freed, so a failure changes nothing and the
    // source may even lie within the clip's own samples. A count of 0 still gets a one-byte block,
    // which keeps the pointer non-null.
    if (!QKMemoryAllocate(count != 0 ? count : 1, copy))
        return false;
    if (count != 0)
        memcpy(copy, samples, count);
    freeSamples();
    m_samples = copy;
    m_size = count;
    m_format = kQKAudioFormatFile;
    m_channels = 1;
    m_width = 1;
    m_rate = rate;
    return true;
}

uint32_t QKAudioClip::getType() const {
    return kQKObjectTypeAudioClip;
}

const char *QKAudioClip::getTypeString() const {
    return "audioclip";
}

bool QKAudioClip::deleteObject() {
    QKStack *stack = getStack();
    if (stack != nullptr)
        stack->removeAudioClip(this);
    return QKObject::deleteObject();
}

void QKAudioClip::paste() {
    if (QKdefaultstack != nullptr)
        QKdefaultstack->appendAudioClip(this);
}

// ---------------------------------------------------------------------------------------
// Conversion.

int16_t QKAudioMuLawToLinear(uint8_t value) {
    // Mu-law bytes are stored inverted. 0x00 becomes 0xFF: exponent 7, mantissa 15, sign set, so
    // (120 + 132) << 7 less 132 is 32124 and the result -32124. 0xFF gives 0.
    uint8_t u = uint8_t(~value);
    int32_t exponent = (u >> 4) & 7, mantissa = u & 0x0F;
    int32_t magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return int16_t((u & 0x80) != 0 ? -magnitude : magnitude);
}

void QKByteOrderSwap16(uint16_t &x_value) {
    x_value = uint16_t((x_value >> 8) | (x_value << 8));
}

bool QKAudioClip::makePlayable() {
    if (m_format == kQKAudioFormatPlayable)
        return true;
    if (m_format == kQKAudioFormatMuLaw) {
        void *block = nullptr;
        if (!QKMemoryAllocate(m_size, block))
            return false;
        uint8_t *converted = static_cast<uint8_t *>(block);
        // Keeps the high byte and flips its sign bit to make it unsigned: 0 becomes 128, and
        // -32124 (0x8284) becomes 2. One byte gives one byte, so m_size stays valid.
        for (uint32_t i = 0; i < m_size; i++)
            converted[i] = uint8_t((uint16_t(QKAudioMuLawToLinear(m_samples[i])) >> 8) ^ 0x80);
        QKMemoryDeallocate(m_old_samples);
        m_old_samples = m_samples, m_old_size = m_size;
        m_old_format = m_format, m_old_channels = m_channels, m_old_width = m_width, m_old_rate = m_rate;
        m_samples = converted;
        m_width = 1;
    } else if (m_width == 1) {
        // Moves signed samples to unsigned ones modulo 256: -128 becomes 0, 0 becomes 128 and 127
        // becomes 255.
        for (uint32_t i = 0; i < m_size; i++)
            m_samples[i] = uint8_t(m_samples[i] - 128);
    } else {
        // The bound i + 1 leaves an odd last byte untouched instead of reading past the block.
        for (uint32_t i = 0; i + 1 < m_size; i += 2) {
            uint8_t b = m_samples[i];
            m_samples[i] = m_samples[i + 1];
            m_samples[i + 1] = b;
        }
    }
    // Both in-place conversions would undo themselves if run again, so this mark is what keeps a
    // second play from turning the samples back.
    m_format = kQKAudioFormatPlayable;
    return true;
}

// Only a mu-law conversion leaves an old form; for other clips this does nothing and they stay
// playable. Ownership of the old block moves back to m_samples, so the old pointer must be
// cleared.
void QKAudioClip::restoreUnconverted() {
    if (m_old_samples == nullptr)
        return;
    QKMemoryDeallocate(m_samples);
    m_samples = m_old_samples, m_size = m_old_size;
    m_format = m_old_format, m_channels = m_old_channels, m_width = m_old_width, m_rate = m_old_rate;
    m_old_samples = nullptr, m_old_size = 0;
}

// ---------------------------------------------------------------------------------------
// Playing.

uint32_t QKAudioClipVolumeWord(uint16_t template_loudness, uint16_t clip_loudness) {
    // The product is taken in 64 bits, and both values should lie in 0 to 100 because the cast
    // keeps 16 bits. 50 and 100 give 32767, and the factor 65537 repeats it in both halves:
    // 0x7FFF7FFF.
    uint32_t level = uint16_t(uint64_t(template_loudness) * clip_loudness * 65535 / 10000);
    return level * 65537u;
}

bool QKAudioClip::openAndWrite() {
    s_wave_out = QKWaveOutGetProvider();
    if (s_wave_out == nullptr)
        return false;
    QKWaveOutFormat format;
    format.channels = m_channels;
    format.rate = m_rate;
    format.block_align = uint16_t(m_width * m_channels);
    format.bytes_per_second = uint32_t(m_width) * m_channels * m_rate;
    format.bits = uint16_t(m_width * 8);
    uintptr_t device = 0;
    if (!s_wave_out->open(format, device))
        return false;
    QKAudioClip *model = QKAudioClipGetTemplate();
    s_wave_out->setVolume(device, QKAudioClipVolumeWord(model != nullptr ? model->m_loudness : 100, m_loudness));
    s_header = QKWaveHeader{m_samples, m_size, 0, s_looping ? 65535u : 1u};
    if (!s_wave_out->prepare(device, s_header)) {
        s_wave_out->close(device);
        return false;
    }
    // The loop flag is added after prepare, since waveOut wants the flags zero before it, and is
    // or-ed in to keep the bits that prepare set.
    if (s_looping)
        s_header.flags |= kQKWaveHeaderLoops;
    if (!s_wave_out->write(device, s_header)) {
        s_wave_out->unprepare(device, s_header);
        s_wave_out->close(device);
        return false;
    }
    // Published only after every step has succeeded; each failure above releases what was opened,
    // so play can fall back to the silent wait.
    QKaudioclipdevice = device;
    return true;
}

// Serves both as start and as poll. With a device open or a silent end set it only reports whether
// the sound still lasts, and clears that state when it is over; otherwise it starts the clip.
// False means finished or nothing to play.
bool QKAudioClip::play() {
    if (QKaudioclipdevice != 0) {
        if (s_wave_out != nullptr && !s_wave_out->isDone(QKaudioclipdevice, s_header))
            return true;
        stop(false);
        return false;
    }
    if (s_silent_end != 0) {
        if (Now() < s_silent_end)
            return true;
        s_silent_end = 0;
        return false;
    }
    if (QKaudioclipnotifystack == nullptr)
        QKaudioclipnotifystack = QKdefaultstack;
    if (makePlayable() && openAndWrite())
        return true;
    // No device: the clip lasts as long as its sound would, then stops as if played.
    double seconds = Duration(*this);
    if (seconds <= 0)
        return false;
    s_silent_end = Now() + seconds;
    return true;
}

void QKAudioClip::stop(bool) {
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, nullptr);
    // A clip that is stopped while another one plays loses only its own messages; the shared
    // device and silent end stay with the other.
    if (QKplayingaudioclip == this || QKplayingaudioclip == nullptr) {
        CloseDevice();
        s_silent_end = 0;
    }
}

void QKAudioClip::timer(QKNameRef name, QKParameter *parameters) {
    if (!QKNameIsEqualTo(name, QKN_internal)) {
        QKObject::timer(name, parameters);
        return;
    }
    // Returning without a new message ends the polling of a clip that is no longer the playing
    // one.
    if (QKplayingaudioclip != this)
        return;
    if (!play()) {
        QKAudioClipStopCurrent(); // may delete this clip
        return;
    }
    uint32_t delay = kPollMilliseconds;
    // A silent play ends on time and not at the next full poll: with 100 ms left the delay is 100,
    // not 250.
    if (s_silent_end != 0) {
        double left = (s_silent_end - Now()) * 1000;
        if (left < delay)
            delay = left > 0 ? uint32_t(left) : 0;
    }
    if (QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_internal, delay);
}

// ---------------------------------------------------------------------------------------
// The engine's loudness.

QKAudioClip *QKAudioClipGetTemplate() {
    QKObject *object = QKtemplates[15 - kQKTemplateKindFirst];
    // The type check guards the cast, so callers get null for an empty slot or another kind of
    // object and must allow for it.
    return object != nullptr && object->getType() == kQKObjectTypeAudioClip ? static_cast<QKAudioClip *>(object)
                                                                            : nullptr;
}

void QKAudioClipSetLooping(bool on) {
    s_looping = on;
}

bool QKAudioClipLoudnessKnown() {
    return s_loudness_known;
}

void QKAudioClip::initLoudness() {
    s_loudness_known = true;
    setPlayLoudness(int32_t(QKAudioClipGetSystemVolume()));
}

uint32_t QKAudioClipGetSystemVolume() {
    if (QKaudioclipdevice != 0)
        return 0;
    uintptr_t probe = 0;
    uint32_t word = 0;
    bool read = OpenProbe(probe);
    if (read) {
        read = s_wave_out->getVolume(probe, word);
        s_wave_out->close(probe);
    }
    if (!read) {
        // No device to ask: the engine's own setting.
        QKAudioClip *model = QKAudioClipGetTemplate();
        return model != nullptr ? model->getPlayLoudness() : 100;
    }
    // The low half of the word is one channel. Adding 1 makes up for the two truncations: 50
    // percent is set as 32767, which reads as 49 + 1 = 50, while full volume gives 101 and is
    // capped.
    uint32_t percent = (word & 0xFFFF) * 100 / 65535 + 1;
    return percent < 100 ? percent : 100;
}

void QKAudioClipSetSystemVolume(uint32_t percent) {
    uint32_t word = uint32_t(uint64_t(percent) * 65535 / 100) & 0xFFFF;
    if (QKaudioclipdevice != 0 && s_wave_out != nullptr) {
        s_wave_out->setVolume(QKaudioclipdevice, word * 65537u);
        return;
    }
    uintptr_t probe = 0;
    if (OpenProbe(probe)) {
        s_wave_out->setVolume(probe, word * 65537u);
        s_wave_out->close(probe);
    }
}
