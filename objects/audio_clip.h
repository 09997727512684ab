// The audio clip: a sound kept inside a stack (type 42, record tag 20), imported from a
// ".snd", AIFF or WAV file or taken as raw 8-bit data, and played through the one wave
// output device of the engine.
//
// The samples are kept as the file gave them until the clip first plays; then they are
// made playable in place (8-bit unsigned or 16-bit little-endian, format 2). A mu-law clip
// keeps its file form beside the converted one and saves that form.
//
// The wave output goes through a provider table that the Windows layer installs over
// waveOut; without one every open fails, which is the clip's failure path (a timed
// "playStopped"). One clip plays at a time; it is polled from its timer every 250 ms.
//
// audio_clip.cpp holds the class and playing, audio_clip_import.cpp the import and
// audio_clip_record.cpp the record and the property table.
#pragma once

#include "objects/object.h"
#include "platform/services/wave_output.h"

struct QKPropertyTable;

// Sample formats.
constexpr uint16_t kQKAudioFormatFile = 0;    // as in the file: signed 8-bit or big-endian 16-bit
constexpr uint16_t kQKAudioFormatMuLaw = 1;   // 8-bit G.711 mu-law
constexpr uint16_t kQKAudioFormatPlayable = 2; // unsigned 8-bit or little-endian 16-bit

// Object flags of a clip.
constexpr uint32_t kQKAudioClipFlagLoudness = 0x4000; // the record carries the loudness
constexpr uint32_t kQKAudioClipFlagExternal = 0x8000; // the play destination is external

// Installs the wave output the clips use (platform/services/wave_output.h); null
// uninstalls it, and every open then fails.
void QKAudioClipInstallWaveOut(const QKWaveOutProvider *provider);

class QKAudioClip : public QKObject {
public:
    // No samples, format 0, one channel, width 1, 8000 Hz, loudness 100.
    QKAudioClip();
    // The object part, the samples (a new array), format, channels, width, rate and
    // loudness; no unconverted form, not disposable.
    QKAudioClip(const QKAudioClip &source);
    // Stops the device first when this clip plays.
    ~QKAudioClip() override;

    uint32_t getType() const override;
    const char *getTypeString() const override;
    const QKPropertyTable *getPropertyTable() const override;
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    void timer(QKNameRef name, QKParameter *parameters) override;
    bool deleteObject() override;
    void paste() override;

    // Reads the whole file and builds the clip; the name becomes the path's last
    // component. False (the clip is to be discarded) for an empty or unreadable file and
    // for any header field, chunk or sample range outside the file.
    bool importFromFile(QKStringRef path, QKFileHandle *file);
    // The same from bytes in memory (what the file reader hands on).
    bool importFromBytes(QKStringRef path, const uint8_t *bytes, uint64_t size);
    // Signed 8-bit mono samples (format 0, width 1) at the rate, copied; false when memory
    // runs out (the clip unchanged).
    bool setSamples(const uint8_t *samples, uint32_t count, uint16_t rate);

    // Starts playing when nothing plays; true while this clip plays.
    virtual bool play();
    // Cancels the clip's pending messages and resets, unprepares and closes the device.
    virtual void stop(bool flag);
    bool isDisposable() const { return m_disposable; }
    void setDisposable(bool disposable) { m_disposable = disposable; }
    // Reads the engine's play loudness from the system (the template clip at engine open).
    void initLoudness();

    // Property accessors.
    bool getSizeProperty(QKExecutionContext &ctx, uint32_t &r_size) const;
    bool getPlayDestinationProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setPlayDestinationProperty(QKExecutionContext &ctx, int32_t value);
    bool getPlayLoudnessProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setPlayLoudnessProperty(QKExecutionContext &ctx, int32_t value);
    // The loudness rule: above 100 is 100, below 1 is 0; flag 0x4000 unless 100.
    void setPlayLoudness(int32_t value);
    uint16_t getPlayLoudness() const { return m_loudness; }

    uint32_t getSize() const { return m_size; }
    const uint8_t *getSamples() const { return m_samples; }
    uint16_t getFormat() const { return m_format; }
    uint16_t getChannels() const { return m_channels; }
    uint16_t getWidth() const { return m_width; }
    uint16_t getRate() const { return m_rate; }
    // Makes the samples playable (format 2), keeping a mu-law clip's file form; false only
    // when memory runs out.
    bool makePlayable();

private:
    friend struct QKAudioClipRecord;
    void freeSamples();
    // A converted mu-law clip goes back to its file form.
    void restoreUnconverted();
    bool openAndWrite();

    uint8_t *m_samples = nullptr;
    uint32_t m_size = 0;
    uint16_t m_format = kQKAudioFormatFile;
    uint16_t m_channels = 1;
    uint16_t m_width = 1;
    uint16_t m_rate = 8000;
    // The file form of a converted mu-law clip.
    uint8_t *m_old_samples = nullptr;
    uint32_t m_old_size = 0;
    uint16_t m_old_format = 0, m_old_channels = 0, m_old_width = 0, m_old_rate = 0;
    bool m_disposable = false;
    uint16_t m_loudness = 100;
};

extern const QKPropertyTable kQKAudioClipPropertyTable;

// The engine's template clip (its loudness is the engine's play loudness); null before
// engine open.
QKAudioClip *QKAudioClipGetTemplate();
// The global looping flag of the next play.
void QKAudioClipSetLooping(bool on);
// Whether the engine's play loudness has been read from the system.
bool QKAudioClipLoudnessKnown();
// The system's wave output volume as a percentage: a probe device's volume word v gives
// min(100, v * 100 / 65535 + 1); 0 while a clip's device is open. Without a probe device
// (none opens) the template clip's stored loudness.
uint32_t QKAudioClipGetSystemVolume();
// Sets the system volume on the open device or a probe device; without either only the
// template clip's loudness takes it.
void QKAudioClipSetSystemVolume(uint32_t percent);
// The volume word of a play: template loudness x clip loudness x 65535 / 10000 on both
// channels.
uint32_t QKAudioClipVolumeWord(uint16_t template_loudness, uint16_t clip_loudness);
// The 16-bit mu-law expansion (G.711).
int16_t QKAudioMuLawToLinear(uint8_t value);
// Swaps the two bytes of a big-endian field on a little-endian host.
void QKByteOrderSwap16(uint16_t &x_value);
// The stack told when the playing clip stops (engine_utilities.cpp clears it).
extern QKStack *QKaudioclipnotifystack;
// The clip that plays now (engine_utilities.h).
extern QKAudioClip *QKplayingaudioclip;
// The engine's wave device while a clip plays (0 for none).
extern uintptr_t QKaudioclipdevice;
