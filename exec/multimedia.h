// The Multimedia module: the engine-wide record settings, the play loudness and
// destination, and the QuickTime switches. QuickTime cannot be had on this system, so
// recording never starts and the settings only keep what scripts give them.
#pragma once

#include "exec/global_property_accessors.h"

class QKObject;
class QKStack;

// Operation codes of the play operations.
enum : uint32_t {
    kQKMultimediaOperationPlay = 0,
    kQKMultimediaOperationStepBack = 2,
    kQKMultimediaOperationStepForward = 3,
    kQKMultimediaOperationPause = 6,
    kQKMultimediaOperationResume = 8,
    kQKMultimediaOperationStop = 10,
};

// Functions.
void QKMultimediaEvalQTVersion(QKExecutionContext &ctx, QKStringRef &r_version);
void QKMultimediaEvalQTEffects(QKExecutionContext &ctx, QKStringRef &r_list);
void QKMultimediaEvalRecordCompressionTypes(QKExecutionContext &ctx, QKStringRef &r_list);
void QKMultimediaEvalRecordLoudness(QKExecutionContext &ctx, int32_t &r_percent);
void QKMultimediaEvalSound(QKExecutionContext &ctx, QKStringRef &r_sound);
void QKMultimediaEvalMovie(QKExecutionContext &ctx, QKStringRef &r_movies);
void QKMultimediaEvalMCISendString(QKExecutionContext &ctx, QKStringRef command, QKStringRef &r_value);

// Commands.
void QKMultimediaExecRecord(QKExecutionContext &ctx, QKStringRef path);
void QKMultimediaExecPause(QKExecutionContext &ctx);
void QKMultimediaExecResume(QKExecutionContext &ctx);
void QKMultimediaExecStopRecording(QKExecutionContext &ctx);
void QKMultimediaExecStartPlayer(QKExecutionContext &ctx, QKObject *player);
void QKMultimediaExecStopPlaying(QKExecutionContext &ctx);
void QKMultimediaExecPlayStopAudio(QKExecutionContext &ctx);
void QKMultimediaExecStopPlayingObject(QKExecutionContext &ctx, QKObject *object);
void QKMultimediaExecPlayAudioClip(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                   bool looping);
void QKMultimediaExecPlayVideoClip(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                   bool looping, const QKPoint *at, QKStringRef options);
void QKMultimediaExecPrepareVideoClip(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                      bool looping, const QKPoint *at, QKStringRef options);
void QKMultimediaExecPlayPlayerOperation(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                         uint32_t object_type, uint32_t operation);
void QKMultimediaExecPlayVideoOperation(QKExecutionContext &ctx, QKStack *stack, uint32_t kind, QKStringRef name,
                                        uint32_t operation);
void QKMultimediaExecPlayLastVideoOperation(QKExecutionContext &ctx, uint32_t operation);

// Gives the sound recorder its processing time while it records; nothing records without
// QuickTime, so it returns at once.
void QKQuickTimeRecordIdle();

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
