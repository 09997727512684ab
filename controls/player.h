// The player: the control that shows and plays a movie or sound file on a card (type 52,
// record tag 23). It keeps the file name, the selection (start and end time, -1 for none),
// the play rate, loudness, callbacks and the time to seek to, and its play settings in the
// object flags.
//
// Minimal form (multimedia): the media-control back end is not built here: opening a movie
// fails ("could not open video player") and the player stays closed, so the properties
// answer what a closed player answers (the stored time, no duration, paused) and a player
// never joins the open-player chain. QuickTime cannot be had on this system, so its
// properties read 0 or empty, the time scale is 1000, and their setters change nothing.
#pragma once

#include "objects/control.h"

struct QKPropertyTable;
struct QKExecSetTypeInfo;

// Player flags in the object's flags word.
constexpr uint32_t kQKPlayerFlagAlwaysBuffer = 0x8000;
constexpr uint32_t kQKPlayerFlagDontRefresh = 0x10000;
constexpr uint32_t kQKPlayerFlagShowController = 0x20000;
constexpr uint32_t kQKPlayerFlagShowBadge = 0x40000;
constexpr uint32_t kQKPlayerFlagLooping = 0x80000;
constexpr uint32_t kQKPlayerFlagPlaySelection = 0x100000;
constexpr uint32_t kQKPlayerFlagShowSelection = 0x200000;

// Run-time state bits.
constexpr uint32_t kQKPlayerStateOpen = 0x2000;
constexpr uint32_t kQKPlayerStatePaused = 0x8000;

constexpr uint32_t kQKPlayerTimeUnset = 0xFFFFFFFF;

class QKPlayer : public QKControl {
public:
    // 128 by 128, traversalOn, play rate 1.0, loudness 100, no selection.
    QKPlayer();
    // The file name, play rate, selection, stored time, callbacks and loudness; scale 1.0,
    // not temporary, closed.
    QKPlayer(const QKPlayer &source);
    ~QKPlayer() override;

    uint32_t getType() const override { return kQKObjectTypePlayer; }
    const char *getTypeString() const override { return "player"; }
    const QKPropertyTable *getPropertyTable() const override;
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    bool keyUp(QKStringRef key_text, uint32_t key_code) override { return false; }
    void timer(QKNameRef name, QKParameter *parameters) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;

    // Opens the movie: nothing to do for an empty name; false (with the result's text) when
    // it cannot be opened.
    bool openMovie(QKExecutionContext *ctx);
    bool isOpen() const { return getStateBits(kQKPlayerStateOpen); }
    // Marks a player made by a play command (never saved).
    void makeTemporary(QKNameRef name, QKStringRef file, bool delete_file);
    bool isTemporary() const { return m_temporary; }

    QKStringRef getFileName() const { return m_file_name; }
    double getPlayRate() const { return m_play_rate; }
    uint32_t getStartTime() const { return m_start_time; }
    uint32_t getEndTime() const { return m_end_time; }
    uint16_t getLoudness() const { return m_loudness; }

    // Property accessors (player_properties.cpp).
    bool getFileNameProperty(QKExecutionContext &ctx, QKStringRef &r_value) const;
    bool setFileNameProperty(QKExecutionContext &ctx, QKStringRef value);
    bool getDontRefreshProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setDontRefreshProperty(QKExecutionContext &ctx, bool value);
    bool getCurrentTimeProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool setCurrentTimeProperty(QKExecutionContext &ctx, uint32_t value);
    bool getLoadedTimeProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool getDurationProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool getLoopingProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setLoopingProperty(QKExecutionContext &ctx, bool value);
    bool getPausedProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setPausedProperty(QKExecutionContext &ctx, bool value);
    bool getAlwaysBufferProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setAlwaysBufferProperty(QKExecutionContext &ctx, bool value);
    bool getPlayRateProperty(QKExecutionContext &ctx, double &r_value) const;
    bool setPlayRateProperty(QKExecutionContext &ctx, double value);
    bool getStartTimeProperty(QKExecutionContext &ctx, uint32_t *&r_value) const;
    bool setStartTimeProperty(QKExecutionContext &ctx, uint32_t *value);
    bool getEndTimeProperty(QKExecutionContext &ctx, uint32_t *&r_value) const;
    bool setEndTimeProperty(QKExecutionContext &ctx, uint32_t *value);
    bool getShowBadgeProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setShowBadgeProperty(QKExecutionContext &ctx, bool value);
    bool getShowControllerProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setShowControllerProperty(QKExecutionContext &ctx, bool value);
    bool getPlaySelectionProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setPlaySelectionProperty(QKExecutionContext &ctx, bool value);
    bool getShowSelectionProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setShowSelectionProperty(QKExecutionContext &ctx, bool value);
    bool getCallbacksProperty(QKExecutionContext &ctx, QKStringRef &r_value) const;
    bool setCallbacksProperty(QKExecutionContext &ctx, QKStringRef value);
    bool getMovieControllerProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setMovieControllerProperty(QKExecutionContext &ctx, int32_t value);
    bool getMediaTypesProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool getCurrentNodeProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool setCurrentNodeProperty(QKExecutionContext &ctx, uint32_t value);
    bool getAngleProperty(QKExecutionContext &ctx, double &r_value) const;
    bool setAngleProperty(QKExecutionContext &ctx, double value);
    bool getQuickTimeTextProperty(QKExecutionContext &ctx, QKStringRef &r_value) const;
    bool setEnabledTracksProperty(QKExecutionContext &ctx, QKStringRef value);
    bool getTrackCountProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool getPlayLoudnessProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool setPlayLoudnessProperty(QKExecutionContext &ctx, uint32_t value);
    bool getTimeScaleProperty(QKExecutionContext &ctx, uint32_t &r_value) const;
    bool getFormattedHeightProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool getFormattedWidthProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool getDontUseQTProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setDontUseQTProperty(QKExecutionContext &ctx, bool value);

private:
    friend struct QKPlayerRecord;
    void closeMovie();
    void redrawWhenShown();

    QKStringRef m_file_name = nullptr;
    bool m_temporary = false;
    bool m_delete_file = false;
    double m_scale = 1.0;
    double m_play_rate = 1.0;
    uint32_t m_start_time = kQKPlayerTimeUnset;
    uint32_t m_end_time = kQKPlayerTimeUnset;
    QKStringRef m_callbacks = nullptr;
    int16_t m_natural_width = 0, m_natural_height = 0;
    uint16_t m_loudness = 100;
    uint32_t m_current_time = 0;
    bool m_dont_use_qt = false;
};

extern const QKPropertyTable kQKPlayerPropertyTable;
extern const QKExecSetTypeInfo kQKInterfaceMediaTypesTypeInfo;

// The stored form of a play rate: trunc(rate / 10 x 2147483647), held to the i32 range.
int32_t QKPlayerRateWord(double rate);
