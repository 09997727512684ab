// The Multimedia module's properties (see multimedia.h).
#include "exec/multimedia.h"

#include "objects/audio_clip.h"
#include "script/execution_context.h"

#include <cstring>

namespace {

constexpr QKMultimediaRecordSettings kDefaults = {13, {'r', 'a', 'w', ' '}, {'d', 'f', 'l', 't'}, 8, 1, 22.05};

QKMultimediaRecordSettings s_record = kDefaults;
uint32_t s_qt_idle_rate = 50;
bool s_dont_use_qt, s_dont_use_qt_effects;

// Four native bytes, shorter texts padded with zero bytes.
void StoreFour(QKStringRef text, uint8_t (&r_bytes)[4]) {
    std::memset(r_bytes, 0, 4);
    uint32_t length = QKStringGetLength(text);
    for (uint32_t i = 0; i < 4 && i < length; i++)
        r_bytes[i] = uint8_t(QKUnicodeCharToNativeLossy(QKStringGetCharAtIndex(text, i)));
}

void FetchFour(QKExecutionContext &ctx, const uint8_t (&bytes)[4], QKStringRef &r_text) {
    if (!QKStringCreateWithNativeChars(reinterpret_cast<const char *>(bytes), 4, r_text))
        ctx.status = kQKExecutionStatusError;
}

} // namespace

const QKMultimediaRecordSettings &QKMultimediaGetRecordSettings() {
    return s_record;
}

void QKMultimediaReset() {
    s_record = kDefaults;
    s_qt_idle_rate = 50;
    s_dont_use_qt = s_dont_use_qt_effects = false;
}

double QKMultimediaSnapRecordRate(double value) {
    static const double kBands[][2] = {{9.5125, 8},    {11.076, 11.025}, {16.5885, 12}, {22.1525, 22.05},
                                       {27.1275, 24},  {38.05, 32},      {46.05, 44.1}};
    for (const auto &band : kBands)
        if (value <= band[0])
            return band[1];
    return 48;
}

void QKMultimediaGetRecordFormat(QKExecutionContext &, int32_t &r_value) { r_value = s_record.format; }
void QKMultimediaSetRecordFormat(QKExecutionContext &, int32_t value) { s_record.format = value; }
void QKMultimediaGetRecordCompression(QKExecutionContext &ctx, QKStringRef &r_value) {
    FetchFour(ctx, s_record.compression, r_value);
}
void QKMultimediaSetRecordCompression(QKExecutionContext &, QKStringRef value) { StoreFour(value, s_record.compression); }
void QKMultimediaGetRecordInput(QKExecutionContext &ctx, QKStringRef &r_value) { FetchFour(ctx, s_record.input, r_value); }
void QKMultimediaSetRecordInput(QKExecutionContext &, QKStringRef value) { StoreFour(value, s_record.input); }
void QKMultimediaGetRecordSampleSize(QKExecutionContext &, uint32_t &r_value) { r_value = s_record.sample_size; }
void QKMultimediaSetRecordSampleSize(QKExecutionContext &, uint32_t value) { s_record.sample_size = value <= 8 ? 8 : 16; }
void QKMultimediaGetRecordChannels(QKExecutionContext &, uint32_t &r_value) { r_value = s_record.channels; }
void QKMultimediaSetRecordChannels(QKExecutionContext &, uint32_t value) { s_record.channels = value <= 1 ? 1 : 2; }
void QKMultimediaGetRecordRate(QKExecutionContext &, double &r_value) { r_value = s_record.rate; }
void QKMultimediaSetRecordRate(QKExecutionContext &, double value) { s_record.rate = QKMultimediaSnapRecordRate(value); }

// Nothing records without QuickTime: the flag stays false and stopping has nothing to stop.
void QKMultimediaGetRecording(QKExecutionContext &, bool &r_value) { r_value = false; }
void QKMultimediaSetRecording(QKExecutionContext &, bool) {}

void QKMultimediaGetPlayDestination(QKExecutionContext &ctx, int32_t &r_value) {
    QKAudioClip *model = QKAudioClipGetTemplate();
    r_value = 1;
    if (model != nullptr)
        model->getPlayDestinationProperty(ctx, r_value);
}
void QKMultimediaSetPlayDestination(QKExecutionContext &ctx, int32_t value) {
    if (QKAudioClip *model = QKAudioClipGetTemplate())
        model->setPlayDestinationProperty(ctx, value);
}
void QKMultimediaGetPlayLoudness(QKExecutionContext &, uint32_t &r_value) { r_value = QKAudioClipGetSystemVolume(); }
void QKMultimediaSetPlayLoudness(QKExecutionContext &, uint32_t value) {
    uint32_t loudness = uint16_t(value);
    if (loudness > 100)
        loudness = 100;
    QKAudioClipSetSystemVolume(loudness);
    if (QKAudioClip *model = QKAudioClipGetTemplate())
        model->setPlayLoudness(int32_t(loudness));
}

void QKMultimediaGetQtIdleRate(QKExecutionContext &, uint32_t &r_value) { r_value = s_qt_idle_rate; }
void QKMultimediaSetQtIdleRate(QKExecutionContext &, uint32_t value) { s_qt_idle_rate = value < 2 ? 1 : value; }
void QKMultimediaGetDontUseQt(QKExecutionContext &, bool &r_value) { r_value = s_dont_use_qt; }
void QKMultimediaSetDontUseQt(QKExecutionContext &, bool value) { s_dont_use_qt = value; }
void QKMultimediaGetDontUseQtEffects(QKExecutionContext &, bool &r_value) { r_value = s_dont_use_qt_effects; }
void QKMultimediaSetDontUseQtEffects(QKExecutionContext &, bool value) { s_dont_use_qt_effects = value; }
