// The player: the control that shows and plays a movie or sound file on a card (type 52,
// record tag 23). It keeps the file name, the selection (start and end time, -1 for none),
// the play rate, loudness, callbacks and the time to seek to, and its play settings in the
// object flags.
//
// Movies play through the media-control interface (platform/services/media_control.h): a
// digital-video device drawing into a child window of the stack's window. QuickTime cannot
// be had on this system, so its initialisation fails once, every player uses the
// media-control device, its properties read 0 or empty, the time scale is 1000, and their
// setters change nothing.
#pragma once

#include "objects/control.h"
#include "platform/services/media_control.h"
#include "graphics/gfx/geometry.h"

class QKDrawingContext;
class QKCard;
class QKStack;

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
constexpr uint32_t kQKPlayerStatePressed = 0x1000;
constexpr uint32_t kQKPlayerStateOpen = 0x2000;
constexpr uint32_t kQKPlayerStateClosing = 0x4000;
constexpr uint32_t kQKPlayerStatePaused = 0x8000;

constexpr uint32_t kQKPlayerTimeUnset = 0xFFFFFFFF;

// The playback operations, in the order of the player's interface table. Opening and
// closing are openMovie and closeMovie, apart from the control's own open and close.
class QKPlayerInterface {
public:
    virtual ~QKPlayerInterface() = default;
    virtual bool getQuickTimeVersion(QKStringRef &r_version) = 0;                // 0
    virtual void forgetTemporaryFile() = 0;                                      // 1
    virtual uint32_t getDuration() const = 0;                                    // 2
    virtual uint32_t getTimeScale() const = 0;                                   // 3
    virtual uint32_t getCurrentTime() const = 0;                                 // 4
    virtual void setCurrentTime(uint32_t time) = 0;                              // 5
    virtual void applySelection() = 0;                                           // 6
    virtual void setLooping(bool on) = 0;                                        // 7
    virtual void applyPlayRate() = 0;                                            // 8
    virtual void setShowBadge(bool on) = 0;                                      // 9
    virtual void setShowController(bool on) = 0;                                 // 10
    virtual void setShowSelection(bool on) = 0;                                  // 11
    virtual void setPlaySelection(bool on) = 0;                                  // 12
    virtual bool isStopped() const = 0;                                          // 13
    virtual bool getTracks(QKStringRef &r_text) const = 0;                       // 14
    virtual QKRectangle getMovieRect() const = 0;                                // 15
    virtual uint16_t getLoudness() const = 0;                                    // 16
    virtual void applyLoudness() = 0;                                            // 17
    virtual void setDontUseQT(bool on) = 0;                                      // 18
    virtual bool getDontUseQT() const = 0;                                       // 19
    virtual bool openMovie(QKExecutionContext *ctx) = 0;                         // 20
    virtual bool play(QKExecutionContext *ctx) = 0;                              // 21
    virtual bool setPaused(bool on) = 0;                                         // 22
    virtual void stepForward() = 0;                                              // 23
    virtual void stepBackward() = 0;                                             // 24
    virtual bool closeMovie() = 0;                                               // 25
    virtual void nothing26() {}                                                  // 26
    virtual void makeTemporary(QKNameRef name, QKStringRef file, bool delete_file) = 0; // 27
    virtual void setStartTimeField(uint32_t time) = 0;                           // 28
    virtual void setEndTimeField(uint32_t time) = 0;                             // 29
    virtual void setCurrentTimeField(uint32_t time) = 0;                         // 30
    virtual void syncBuffer(QKDrawingContext *context) = 0;                      // 31
    virtual bool isBuffered() const = 0;                                         // 32
    virtual void setCallbacks(QKStringRef text) = 0;                             // 33
    virtual void adoptController(int32_t id) = 0;                                // 34
    virtual int32_t getMovieController() const = 0;                              // 35
    virtual uint32_t getMediaTypes() const = 0;                                  // 36
    virtual uint32_t getCurrentNode() const = 0;                                 // 37
    virtual void setCurrentNode(uint32_t node) = 0;                              // 38
    virtual double getPan() const = 0;                                           // 39
    virtual void setPan(double pan) = 0;                                         // 40
    virtual double getTilt() const = 0;                                          // 41
    virtual void setTilt(double tilt) = 0;                                       // 42
    virtual double getZoom() const = 0;                                          // 43
    virtual void setZoom(double zoom) = 0;                                       // 44
    virtual uint32_t getTrackCount() const = 0;                                  // 45
    virtual bool getNodes(QKStringRef &r_text) const = 0;                        // 46
    virtual bool getHotSpots(QKStringRef &r_text) const = 0;                     // 47
    virtual bool getConstraints(QKStringRef &r_text) const = 0;                  // 48
    virtual bool getEnabledTracks(QKStringRef &r_text) const = 0;                // 49
    virtual bool setEnabledTracks(QKStringRef text) = 0;                         // 50
    virtual void updateControllerVisibility() = 0;                               // 51
    virtual void updateKeysEnabled() = 0;                                        // 52
};

class QKPlayer : public QKControl, public QKPlayerInterface {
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

    void open() override;
    void close() override;
    bool keyDown(QKStringRef key_text, uint32_t key_code) override;
    bool mouseMove(int16_t x, int16_t y) override;
    void mouseUnfocus() override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    void setRect(const QKRectangle &rect) override;
    void select() override;
    void deselect() override;
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;

    // The playback interface (see above).
    bool getQuickTimeVersion(QKStringRef &r_version) override;
    void forgetTemporaryFile() override;
    uint32_t getDuration() const override;
    uint32_t getTimeScale() const override { return 1000; }
    uint32_t getCurrentTime() const override;
    void setCurrentTime(uint32_t time) override;
    void applySelection() override;
    void setLooping(bool on) override;
    void applyPlayRate() override;
    void setShowBadge(bool) override {}
    void setShowController(bool) override {}
    void setShowSelection(bool) override {}
    void setPlaySelection(bool on) override;
    bool isStopped() const override;
    bool getTracks(QKStringRef &r_text) const override;
    QKRectangle getMovieRect() const override;
    uint16_t getLoudness() const override { return m_loudness; }
    void applyLoudness() override;
    void setDontUseQT(bool on) override { m_dont_use_qt = on; }
    bool getDontUseQT() const override { return m_dont_use_qt; }
    // Nothing to do for an empty name or an open player; a player that no card shows cannot
    // open; false with the result's text when the movie cannot be opened.
    bool openMovie(QKExecutionContext *ctx) override;
    bool play(QKExecutionContext *ctx) override;
    bool setPaused(bool on) override;
    void stepForward() override;
    void stepBackward() override;
    // Only an open player closes: the device goes, "playStopped" is sent when it closed
    // cleanly, and a temporary player then deletes itself (the caller must not touch it).
    bool closeMovie() override;
    // Marks a player made by a play command (never saved).
    void makeTemporary(QKNameRef name, QKStringRef file, bool delete_file) override;
    void setStartTimeField(uint32_t time) override { m_start_time = time; }
    void setEndTimeField(uint32_t time) override { m_end_time = time; }
    void setCurrentTimeField(uint32_t time) override { m_current_time = time; }
    void syncBuffer(QKDrawingContext *) override {}
    bool isBuffered() const override { return false; }
    void setCallbacks(QKStringRef text) override;
    void adoptController(int32_t) override {}
    int32_t getMovieController() const override { return 0; }
    uint32_t getMediaTypes() const override { return 0; }
    uint32_t getCurrentNode() const override { return 0; }
    void setCurrentNode(uint32_t) override {}
    double getPan() const override { return 0; }
    void setPan(double) override {}
    double getTilt() const override { return 0; }
    void setTilt(double) override {}
    double getZoom() const override { return 0; }
    void setZoom(double) override {}
    uint32_t getTrackCount() const override { return 0; }
    bool getNodes(QKStringRef &r_text) const override;
    bool getHotSpots(QKStringRef &r_text) const override;
    bool getConstraints(QKStringRef &r_text) const override;
    bool getEnabledTracks(QKStringRef &r_text) const override;
    bool setEnabledTracks(QKStringRef) override { return true; }
    void updateControllerVisibility() override {}
    void updateKeysEnabled() override {}

    bool isOpen() const { return getStateBits(kQKPlayerStateOpen); }
    bool isTemporary() const { return m_temporary; }
    uint32_t getDevice() const { return m_mci_device; }
    uintptr_t getMovieWindow() const { return m_movie_window; }
    QKPlayer *getNextOpen() const { return m_next_open; }
    void setScale(double scale) { m_scale = scale; }
    // The stack's window changed (a take-over): the movie window moves into the new one.
    void reparent(QKWindowRef window);
    // The window was redrawn: the device draws its picture into the movie window (with
    // paint, it repaints the whole frame).
    void windowUpdated(bool paint = false);

    QKStringRef getFileName() const { return m_file_name; }
    double getPlayRate() const { return m_play_rate; }
    uint32_t getStartTime() const { return m_start_time; }
    uint32_t getEndTime() const { return m_end_time; }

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
    void redrawWhenShown();
    bool mci(uint32_t command, uint32_t flags, QKMciParameters &params) const;
    uint32_t mciStatus(uint32_t item, uint32_t otherwise) const;
    bool openDevice(QKExecutionContext *ctx);
    bool closeDevice();
    void computePlayRange(bool use_selection);
    void link();
    void unlink();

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
    uint32_t m_mci_device = 0;
    uint32_t m_play_from = 0, m_play_to = 0, m_play_flags = 0;
    uintptr_t m_movie_window = 0;
    QKPlayer *m_next_open = nullptr;
};

extern const QKPropertyTable kQKPlayerPropertyTable;
extern const QKExecSetTypeInfo kQKInterfaceMediaTypesTypeInfo;

// The stored form of a play rate: trunc(rate / 10 x 2147483647), held to the i32 range.
int32_t QKPlayerRateWord(double rate);

// The open players, newest first.
QKPlayer *QKPlayerGetOpenPlayers();
// The device's movie ended: a temporary player closes (and goes), any other is sent
// "playStopped". Whether an open player has the device.
bool QKPlayerNotifyDevice(uint32_t device);
// Each open player of the stack closes; with a window, each moves into it instead.
void QKPlayerCloseStackPlayers(QKStack *stack);
// The temporary players of a card that is being destroyed go first, without messages.
void QKPlayerForgetCard(QKCard *card);
void QKPlayerMoveStackPlayers(QKStack *stack, QKWindowRef window);
void QKPlayerStackUpdated(QKStack *stack);
// The tool changed.
void QKPlayerToolChanged();
// Every open player is told that an object snapshot is drawn into the context (none: it has
// been drawn), so that one that draws through its own window may draw into a buffer.
void QKPlayerSnapshotDrawing(QKDrawingContext *context);
// 0 not tried, 1 initialised, 2 failed; tried once here.
uint32_t QKPlayerQuickTimeState();
// The rectangle through the transform: the smallest holding rectangle, or the interior.
QKRectangle QKRectangleTransformToBounds(const QKRectangle &rect, const QKGfxAffineTransform &transform);
QKRectangle QKRectangleTransformToInterior(const QKRectangle &rect, const QKGfxAffineTransform &transform);
