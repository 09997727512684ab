// The player's life cycle and its stack-file record (see player.h). The record, big-endian
// after the tag byte:
//
//   u8   23
//        the control record (the object record with its extended block)
//        the file name          string value: UTF-8 form from 7000, native before
//   u32  start time, u32 end time (0xFFFFFFFF: none)
//   i32  trunc(play rate / 10 x 2147483647)
//        the callbacks          string value as the file name
//        the custom property sets
//
// A temporary player (made by a play command) writes only its custom property sets.
#include "controls/player.h"

#include "formats/stream_primitives.h"
#include "platform/services/system_services.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"

#include <cmath>
#include <new>

namespace {
constexpr uint32_t kUnicodeVersion = 7000;

QKStringRef Retained(QKStringRef text) {
    return text != nullptr ? QKValueRetain(text) : nullptr;
}
} // namespace

QKPlayer::QKPlayer() {
    setFlag(true, kQKObjectFlagTraversalOn);
    QKObject::setRect(QKRectangle{0, 0, 128, 128});
}

QKPlayer::QKPlayer(const QKPlayer &source)
    : QKControl(source), m_file_name(Retained(source.m_file_name)), m_play_rate(source.m_play_rate),
      m_start_time(source.m_start_time), m_end_time(source.m_end_time),
      m_callbacks(Retained(source.m_callbacks)), m_loudness(source.m_loudness),
      m_current_time(source.m_current_time), m_dont_use_qt(source.m_dont_use_qt) {
    setState(false, kQKPlayerStateOpen | kQKPlayerStatePaused);
}

QKControl *QKPlayer::clone(bool attach, int16_t x, int16_t y) {
    QKPlayer *copy = new (std::nothrow) QKPlayer(*this);
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}

// A product within rounding error of a whole number is that number, so that a rate read as
// word x 10 / 2147483647 writes the same word back (the error of the two steps is a few
// units in the last place of a number near 2^31, far below the 1/1000 allowed here).
int32_t QKPlayerRateWord(double rate) {
    double product = rate / 10.0 * 2147483647.0, whole = std::nearbyint(product);
    double word = std::fabs(product - whole) < 1e-3 ? whole : std::trunc(product);
    if (!(word == word))
        return 0;
    if (word >= 2147483647.0)
        return INT32_MAX;
    if (word <= -2147483648.0)
        return INT32_MIN;
    return int32_t(word);
}

// ---------------------------------------------------------------------------------------
// The record.

struct QKPlayerRecord {
    static uint32_t save(QKPlayer &player, QKFileHandle *stream) {
        bool unicode = QKstackfileversion >= kUnicodeVersion;
        QKStringRef empty = kQKEmptyString;
        uint32_t status = QKStreamWriteStringValue(player.m_file_name != nullptr ? player.m_file_name : empty, stream,
                                                   unicode, 2);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt32(player.m_start_time, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt32(player.m_end_time, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteInt32(QKPlayerRateWord(player.m_play_rate), stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteStringValue(player.m_callbacks != nullptr ? player.m_callbacks : empty, stream,
                                              unicode, 2);
        return status;
    }

    // Read into locals first, so that a cut record changes nothing.
    static uint32_t load(QKPlayer &player, QKFileHandle *stream, uint32_t version) {
        bool unicode = version >= kUnicodeVersion;
        QKStringRef file = nullptr, callbacks = nullptr;
        uint32_t start = 0, end = 0;
        int32_t rate = 0;
        uint32_t status = QKStreamReadStringValue(file, stream, unicode, 2);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt32(start, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadUInt32(end, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadInt32(rate, stream);
        if (status == kQKStreamOk)
            status = QKStreamReadStringValue(callbacks, stream, unicode, 2);
        if (status != kQKStreamOk) {
            QKValueRelease(file);
            QKValueRelease(callbacks);
            return status;
        }
        QKValueRelease(player.m_file_name);
        QKValueRelease(player.m_callbacks);
        player.m_file_name = QKStringIsEmpty(file) ? nullptr : file;
        if (player.m_file_name == nullptr)
            QKValueRelease(file);
        player.m_callbacks = callbacks;
        player.m_start_time = start, player.m_end_time = end;
        player.m_play_rate = rate * 10.0 / 2147483647.0;
        return kQKStreamOk;
    }
};

uint32_t QKPlayer::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    if (m_temporary)
        return QKRecordWritePropertySets(this, stream);
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagPlayer, stream);
    if (status == kQKStreamOk)
        status = QKControl::save(stream, part, force_extended);
    if (status == kQKStreamOk)
        status = QKPlayerRecord::save(*this, stream);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    return status;
}

uint32_t QKPlayer::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return saveDefaultExtendedData(stream, part);
}

// The tag was read by the caller.
uint32_t QKPlayer::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    if (status == kQKStreamOk)
        status = QKPlayerRecord::load(*this, stream, version);
    if (status == kQKStreamOk)
        status = QKRecordReadPropertySets(this, stream, version);
    return status;
}

uint32_t QKPlayer::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    return loadDefaultExtendedData(stream, version, length);
}
