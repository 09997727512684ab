// The player's 33 property records and their rules (see player.h).
//
// Start and end time: a start without an end takes the duration as the end (0 for a closed
// player) and an end below the start becomes the start; an end without a start takes 0 as
// the start, and a start above the end becomes the end; empty clears both.
#include "controls/player.h"

#include "objects/object_property_adapters.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "script/exec_type_info.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"

#include <iterator>

namespace {

// The elements are numbered 0 to 5 without a gap, and the array's length is taken from here by
// kQKInterfaceMediaTypesTypeInfo, so a new type needs just one more entry.
const QKExecSetTypeElement kMediaTypes[] = {{"video", 0}, {"audio", 1}, {"text", 2},
                                            {"qtvr", 3},  {"sprite", 4}, {"flash", 5}};

// The shared empty string is retained before it is handed out, so the caller holds a reference of
// its own, as it does with the text from getCallbacksProperty, and can release either in the same
// way.
bool EmptyText(QKStringRef &r_value) {
    r_value = QKValueRetain(kQKEmptyString);
    return true;
}

} // namespace

const QKExecSetTypeInfo kQKInterfaceMediaTypesTypeInfo = {"Interface.MediaTypes", uint32_t(std::size(kMediaTypes)),
                                                          kMediaTypes};

// A player without a file name answers null, which the kOptionalText type of its row allows for.
// Like every accessor in this file it returns true: the absence of a value is told by null, 0 or
// empty text and not by the result.
bool QKPlayer::getFileNameProperty(QKExecutionContext &, QKStringRef &r_value) const {
    r_value = m_file_name != nullptr ? QKValueRetain(m_file_name) : nullptr;
    return true;
}

// The player starts afresh with the new name (closed, no selection) and opens it again.
bool QKPlayer::setFileNameProperty(QKExecutionContext &ctx, QKStringRef value) {
    // Empty text is folded into null here, so "no file" has one stored form and the getter needs
    // to test for null alone.
    if (QKStringIsEmpty(value))
        value = nullptr;
    // The movie is closed while m_file_name still holds the name it was opened under; the new name
    // goes in after that.
    closeMovie();
    QKValueReplace(m_file_name, value);
    // Both times are dropped together. The setters below keep the same rule: either both times are
    // set or both are kQKPlayerTimeUnset, never one alone.
    m_start_time = m_end_time = kQKPlayerTimeUnset;
    // A hidden player keeps the new name but does not open it here.
    if (getFlag(kQKObjectFlagVisible))
        openMovie(&ctx);
    if (getOpenCount() != 0)
        redrawAll();
    return true;
}

bool QKPlayer::getDontRefreshProperty(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKPlayerFlagDontRefresh);
    return true;
}
bool QKPlayer::setDontRefreshProperty(QKExecutionContext &, bool value) {
    // The flag is just stored; unlike setAlwaysBufferProperty this asks for no redraw.
    setFlag(value, kQKPlayerFlagDontRefresh);
    return true;
}

bool QKPlayer::getCurrentTimeProperty(QKExecutionContext &, uint32_t &r_value) const {
    r_value = getCurrentTime();
    return true;
}
bool QKPlayer::setCurrentTimeProperty(QKExecutionContext &, uint32_t value) {
    setCurrentTime(value);
    return true;
}

bool QKPlayer::getLoadedTimeProperty(QKExecutionContext &, uint32_t &r_value) const {
    // A constant, whatever is being played. The table row has no setter.
    r_value = 0;
    return true;
}

bool QKPlayer::getDurationProperty(QKExecutionContext &, uint32_t &r_value) const {
    r_value = getDuration();
    return true;
}

bool QKPlayer::getLoopingProperty(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKPlayerFlagLooping);
    return true;
}
bool QKPlayer::setLoopingProperty(QKExecutionContext &, bool value) {
    // The old flag has to be read before setFlag overwrites it, or the comparison below would find
    // no change. setLooping is called even for an unchanged value; the redraw alone depends on the
    // change.
    bool changed = value != getFlag(kQKPlayerFlagLooping);
    setFlag(value, kQKPlayerFlagLooping);
    setLooping(value);
    if (changed)
        redrawWhenShown();
    return true;
}

// A closed player is stopped.
bool QKPlayer::getPausedProperty(QKExecutionContext &, bool &r_value) const {
    // Paused has no flag of its own. It is read from the player's state each time, so it need not
    // match the value last given to setPausedProperty.
    r_value = isStopped();
    return true;
}
bool QKPlayer::setPausedProperty(QKExecutionContext &, bool value) {
    setPaused(value);
    return true;
}

bool QKPlayer::getAlwaysBufferProperty(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKPlayerFlagAlwaysBuffer);
    return true;
}
bool QKPlayer::setAlwaysBufferProperty(QKExecutionContext &, bool value) {
    // While this flag is on, setShowBadgeProperty leaves the badge flag alone. Turning it on does
    // not clear a badge flag that is already set. The redraw is asked for even when the value is
    // the same.
    setFlag(value, kQKPlayerFlagAlwaysBuffer);
    redrawWhenShown();
    return true;
}

bool QKPlayer::getPlayRateProperty(QKExecutionContext &, double &r_value) const {
    r_value = m_play_rate;
    return true;
}
// A rate of 0 pauses the player, any other lets it run.
bool QKPlayer::setPlayRateProperty(QKExecutionContext &, double value) {
    // The rate goes into the member first because applyPlayRate takes no argument. The value is
    // stored as given, with no range check, and the getter answers that stored value.
    m_play_rate = value;
    applyPlayRate();
    return true;
}

bool QKPlayer::getStartTimeProperty(QKExecutionContext &, uint32_t *&r_value) const {
    // r_value arrives pointing at the caller's storage. A set time is written through the pointer,
    // while an unset one is reported by making the pointer itself null, so the pointer must be
    // valid on entry.
    if (m_start_time == kQKPlayerTimeUnset)
        r_value = nullptr;
    else
        *r_value = m_start_time;
    return true;
}
bool QKPlayer::setStartTimeProperty(QKExecutionContext &, uint32_t *value) {
    if (value == nullptr) {
        m_start_time = m_end_time = kQKPlayerTimeUnset;
        return true;
    }
    m_start_time = *value;
    // With a duration of 5000 and no end, a start of 2000 selects 2000 to 5000. The default has to
    // come before the order check below: a closed player gives an end of 0, which that check then
    // raises to 2000.
    if (m_end_time == kQKPlayerTimeUnset)
        m_end_time = getDuration();
    // With 2000 to 5000 selected, a start of 6000 moves the end to 6000 as well, which leaves a
    // selection of no length. Neither time is held to the duration.
    if (m_end_time < m_start_time)
        m_end_time = m_start_time;
    // Called last, when both times are set and in order.
    applySelection();
    return true;
}

bool QKPlayer::getEndTimeProperty(QKExecutionContext &, uint32_t *&r_value) const {
    // The same convention as in getStartTimeProperty: null for unset, otherwise a write through
    // the caller's pointer.
    if (m_end_time == kQKPlayerTimeUnset)
        r_value = nullptr;
    else
        *r_value = m_end_time;
    return true;
}
bool QKPlayer::setEndTimeProperty(QKExecutionContext &, uint32_t *value) {
    if (value == nullptr) {
        m_start_time = m_end_time = kQKPlayerTimeUnset;
        return true;
    }
    m_end_time = *value;
    // An end of 4000 given alone selects 0 to 4000.
    if (m_start_time == kQKPlayerTimeUnset)
        m_start_time = 0;
    // With 3000 to 5000 selected, an end of 1000 pulls the start back to 1000. The time just given
    // wins and the other one yields, as in setStartTimeProperty.
    if (m_start_time > m_end_time)
        m_start_time = m_end_time;
    applySelection();
    return true;
}

// Nothing happens while alwaysBuffer is set.
bool QKPlayer::getShowBadgeProperty(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKPlayerFlagShowBadge);
    return true;
}
bool QKPlayer::setShowBadgeProperty(QKExecutionContext &, bool value) {
    // An ignored value still returns true, so the script gets no error and can learn of it only by
    // reading the property back.
    if (!getFlag(kQKPlayerFlagAlwaysBuffer))
        setFlag(value, kQKPlayerFlagShowBadge);
    return true;
}

bool QKPlayer::getShowControllerProperty(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKPlayerFlagShowController);
    return true;
}
bool QKPlayer::setShowControllerProperty(QKExecutionContext &, bool value) {
    // Just the flag changes here; no redraw is asked for.
    setFlag(value, kQKPlayerFlagShowController);
    return true;
}

bool QKPlayer::getPlaySelectionProperty(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKPlayerFlagPlaySelection);
    return true;
}
bool QKPlayer::setPlaySelectionProperty(QKExecutionContext &, bool value) {
    // The flag is what the getter reads back; setPlaySelection then passes the same value on to
    // the player.
    setFlag(value, kQKPlayerFlagPlaySelection);
    setPlaySelection(value);
    return true;
}

bool QKPlayer::getShowSelectionProperty(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKPlayerFlagShowSelection);
    return true;
}
bool QKPlayer::setShowSelectionProperty(QKExecutionContext &, bool value) {
    setFlag(value, kQKPlayerFlagShowSelection);
    return true;
}

bool QKPlayer::getCallbacksProperty(QKExecutionContext &, QKStringRef &r_value) const {
    // The row's type is kText and not the optional one, so missing callbacks are answered as empty
    // text and not as null. The retain covers both cases.
    r_value = QKValueRetain(m_callbacks != nullptr ? m_callbacks : kQKEmptyString);
    return true;
}
bool QKPlayer::setCallbacksProperty(QKExecutionContext &, QKStringRef value) {
    setCallbacks(value);
    return true;
}

// The QuickTime properties: 0, empty or nothing without QuickTime.
bool QKPlayer::getMovieControllerProperty(QKExecutionContext &, int32_t &r_value) const {
    r_value = 0;
    return true;
}
bool QKPlayer::setMovieControllerProperty(QKExecutionContext &, int32_t) {
    // The value is accepted and dropped, so reading the property after setting it still gives 0.
    return true;
}
bool QKPlayer::getMediaTypesProperty(QKExecutionContext &, uint32_t &r_value) const {
    r_value = 0;
    return true;
}
bool QKPlayer::getCurrentNodeProperty(QKExecutionContext &, uint32_t &r_value) const {
    r_value = 0;
    return true;
}
bool QKPlayer::setCurrentNodeProperty(QKExecutionContext &, uint32_t) {
    return true;
}
bool QKPlayer::getAngleProperty(QKExecutionContext &, double &r_value) const {
    // One getter and one setter serve the pan, tilt and zoom rows. They cannot tell which property
    // was asked for, so giving one of the three a real value needs a separate accessor.
    r_value = 0;
    return true;
}
bool QKPlayer::setAngleProperty(QKExecutionContext &, double) {
    return true;
}
bool QKPlayer::getQuickTimeTextProperty(QKExecutionContext &, QKStringRef &r_value) const {
    // Shared by five rows: tracks, nodes, hotspots, constraints and enabledtracks.
    return EmptyText(r_value);
}
bool QKPlayer::setEnabledTracksProperty(QKExecutionContext &, QKStringRef) {
    return true;
}
bool QKPlayer::getTrackCountProperty(QKExecutionContext &, uint32_t &r_value) const {
    r_value = 0;
    return true;
}

bool QKPlayer::getPlayLoudnessProperty(QKExecutionContext &, uint32_t &r_value) const {
    r_value = m_loudness;
    return true;
}
bool QKPlayer::setPlayLoudnessProperty(QKExecutionContext &, uint32_t value) {
    // The cap comes before the narrowing to 16 bits. Cast first, 70000 would wrap to 4464; capped
    // first, it becomes 100.
    m_loudness = uint16_t(value > 100 ? 100 : value);
    applyLoudness();
    return true;
}

bool QKPlayer::getTimeScaleProperty(QKExecutionContext &, uint32_t &r_value) const {
    // A constant that does not depend on the movie: a script that divides a duration of 2500 by it
    // gets 2.5.
    r_value = 1000;
    return true;
}

// A closed player answers its own size.
bool QKPlayer::getFormattedHeightProperty(QKExecutionContext &, int32_t &r_value) const {
    r_value = isOpen() ? m_natural_height : getRect().height;
    return true;
}
bool QKPlayer::getFormattedWidthProperty(QKExecutionContext &, int32_t &r_value) const {
    r_value = isOpen() ? m_natural_width : getRect().width;
    return true;
}

bool QKPlayer::getDontUseQTProperty(QKExecutionContext &, bool &r_value) const {
    r_value = m_dont_use_qt;
    return true;
}
bool QKPlayer::setDontUseQTProperty(QKExecutionContext &, bool value) {
    // The value is remembered and no more; an open movie is not reopened here.
    m_dont_use_qt = value;
    return true;
}

namespace {

constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kU32 = kQKPropertyTypeUInt32;
constexpr uint32_t kI32 = kQKPropertyTypeInt32;
constexpr uint32_t kReal = kQKPropertyTypeDouble;
constexpr uint32_t kText = kQKPropertyTypeString;
// For accessors whose text may be null, as with the file name.
constexpr uint32_t kOptionalText = 29;
// For accessors that take a pointer to uint32_t, where null stands for empty, as with the start
// and end times.
constexpr uint32_t kOptionalU32 = 28;

// The member function is a template argument, so each row gets an adapter made at compile time and
// a misspelt accessor stops the build.
#define QK_GET(M) QKObjectGetter<&QKPlayer::M>()
#define QK_SET(M) QKObjectSetter<&QKPlayer::M>()

// A row holds the property, its type code, the type info (used by the media types set alone), the
// getter and the setter. A null setter marks a property that scripts can read but not set. The
// type code must agree with the value parameter of the accessors, for example kI32 with int32_t.
const QKPropertyInfo kRows[] = {
    QKObjectRow(kQKPropertyFilename, kOptionalText, nullptr, QK_GET(getFileNameProperty), QK_SET(setFileNameProperty)),
    QKObjectRow(kQKPropertyDontrefresh, kBool, nullptr, QK_GET(getDontRefreshProperty), QK_SET(setDontRefreshProperty)),
    QKObjectRow(kQKPropertyCurrenttime, kU32, nullptr, QK_GET(getCurrentTimeProperty), QK_SET(setCurrentTimeProperty)),
    QKObjectRow(kQKPropertyLoadedtime, kU32, nullptr, QK_GET(getLoadedTimeProperty), nullptr),
    QKObjectRow(kQKPropertyDuration, kU32, nullptr, QK_GET(getDurationProperty), nullptr),
    QKObjectRow(kQKPropertyLooping, kBool, nullptr, QK_GET(getLoopingProperty), QK_SET(setLoopingProperty)),
    QKObjectRow(kQKPropertyPaused, kBool, nullptr, QK_GET(getPausedProperty), QK_SET(setPausedProperty)),
    QKObjectRow(kQKPropertyAlwaysbuffer, kBool, nullptr, QK_GET(getAlwaysBufferProperty),
                QK_SET(setAlwaysBufferProperty)),
    QKObjectRow(kQKPropertyPlayrate, kReal, nullptr, QK_GET(getPlayRateProperty), QK_SET(setPlayRateProperty)),
    QKObjectRow(kQKPropertyStarttime, kOptionalU32, nullptr, QK_GET(getStartTimeProperty), QK_SET(setStartTimeProperty)),
    QKObjectRow(kQKPropertyEndtime, kOptionalU32, nullptr, QK_GET(getEndTimeProperty), QK_SET(setEndTimeProperty)),
    QKObjectRow(kQKPropertyShowbadge, kBool, nullptr, QK_GET(getShowBadgeProperty), QK_SET(setShowBadgeProperty)),
    QKObjectRow(kQKPropertyShowcontroller, kBool, nullptr, QK_GET(getShowControllerProperty),
                QK_SET(setShowControllerProperty)),
    QKObjectRow(kQKPropertyPlayselection, kBool, nullptr, QK_GET(getPlaySelectionProperty),
                QK_SET(setPlaySelectionProperty)),
    QKObjectRow(kQKPropertyShowselection, kBool, nullptr, QK_GET(getShowSelectionProperty),
                QK_SET(setShowSelectionProperty)),
    QKObjectRow(kQKPropertyCallbacks, kText, nullptr, QK_GET(getCallbacksProperty), QK_SET(setCallbacksProperty)),
    QKObjectRow(kQKPropertyMoviecontrollerid, kI32, nullptr, QK_GET(getMovieControllerProperty),
                QK_SET(setMovieControllerProperty)),
    QKObjectRow(kQKPropertyMediatypes, kQKPropertyTypeSet, &kQKInterfaceMediaTypesTypeInfo,
                QK_GET(getMediaTypesProperty), nullptr),
    QKObjectRow(kQKPropertyCurrentnode, kU32, nullptr, QK_GET(getCurrentNodeProperty), QK_SET(setCurrentNodeProperty)),
    QKObjectRow(kQKPropertyPan, kReal, nullptr, QK_GET(getAngleProperty), QK_SET(setAngleProperty)),
    QKObjectRow(kQKPropertyTilt, kReal, nullptr, QK_GET(getAngleProperty), QK_SET(setAngleProperty)),
    QKObjectRow(kQKPropertyZoom, kReal, nullptr, QK_GET(getAngleProperty), QK_SET(setAngleProperty)),
    QKObjectRow(kQKPropertyTracks, kText, nullptr, QK_GET(getQuickTimeTextProperty), nullptr),
    QKObjectRow(kQKPropertyTrackcount, kU32, nullptr, QK_GET(getTrackCountProperty), nullptr),
    QKObjectRow(kQKPropertyNodes, kText, nullptr, QK_GET(getQuickTimeTextProperty), nullptr),
    QKObjectRow(kQKPropertyHotspots, kText, nullptr, QK_GET(getQuickTimeTextProperty), nullptr),
    QKObjectRow(kQKPropertyConstraints, kText, nullptr, QK_GET(getQuickTimeTextProperty), nullptr),
    QKObjectRow(kQKPropertyEnabledtracks, kText, nullptr, QK_GET(getQuickTimeTextProperty),
                QK_SET(setEnabledTracksProperty)),
    QKObjectRow(kQKPropertyPlayloudness, kU32, nullptr, QK_GET(getPlayLoudnessProperty),
                QK_SET(setPlayLoudnessProperty)),
    QKObjectRow(kQKPropertyTimescale, kU32, nullptr, QK_GET(getTimeScaleProperty), nullptr),
    QKObjectRow(kQKPropertyFormattedheight, kI32, nullptr, QK_GET(getFormattedHeightProperty), nullptr),
    QKObjectRow(kQKPropertyFormattedwidth, kI32, nullptr, QK_GET(getFormattedWidthProperty), nullptr),
    QKObjectRow(kQKPropertyDontuseqt, kBool, nullptr, QK_GET(getDontUseQTProperty), QK_SET(setDontUseQTProperty)),
};
// Adding or removing a row means changing this number too, so a row lost by accident is noticed at
// build time.
static_assert(std::size(kRows) == 33, "the player table's records");

#undef QK_GET
#undef QK_SET

} // namespace

// The link to the control's table comes first, so the rows here list just what a player adds to a
// control.
const QKPropertyTable kQKPlayerPropertyTable = {&kQKControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const QKPropertyTable *QKPlayer::getPropertyTable() const {
    // All players share this one constant table; it holds accessors and no values, which stay in
    // each object.
    return &kQKPlayerPropertyTable;
}
