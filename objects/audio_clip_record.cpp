// The audio clip's stack-file record and its three property records (see audio_clip.h).
// Big-endian, after the tag byte:
//
//   u8   20
//        the object record
//   u32  size, then size bytes of samples
//   u16  format, u16 channels, u16 sample width, u16 rate
//   u16  loudness                   when flag 0x4000
//        the custom property sets
//
// A played mu-law clip saves its file form. Reading checks the size against the bytes left
// before it allocates, and keeps nothing of a cut record.
#include "objects/audio_clip.h"
#include "objects/engine_utilities.h"

#include "formats/stream_primitives.h"
#include "objects/object_property_adapters.h"
#include "script/global_properties.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"

#include <iterator>

struct QKAudioClipRecord {
    static uint32_t load(QKAudioClip &clip, QKFileHandle *stream) {
        uint32_t size = 0;
        uint32_t status = QKStreamReadUInt32(size, stream);
        if (status != kQKStreamOk)
            return status;
        if (size > QKStreamGetBytesLeft(stream))
            return kQKStreamError;
        void *block = nullptr;
        if (size != 0 && !QKMemoryAllocate(size, block))
            return kQKStreamError;
        uint16_t fields[4] = {0, 0, 0, 0};
        uint16_t loudness = 100;
        if (size != 0)
            status = QKStreamReadBytes(block, size, stream);
        for (uint16_t &f : fields)
            if (status == kQKStreamOk)
                status = QKStreamReadUInt16(f, stream);
        if (status == kQKStreamOk && clip.getFlag(kQKAudioClipFlagLoudness))
            status = QKStreamReadUInt16(loudness, stream);
        if (status != kQKStreamOk) {
            QKMemoryDeallocate(block);
            return status;
        }
        clip.freeSamples();
        clip.m_samples = static_cast<uint8_t *>(block);
        clip.m_size = size;
        clip.m_format = fields[0], clip.m_channels = fields[1], clip.m_width = fields[2], clip.m_rate = fields[3];
        clip.m_loudness = loudness;
        return kQKStreamOk;
    }

    // A converted mu-law clip saves its file form: put back, or, while the device still
    // reads the converted samples, written from where it is kept.
    static uint32_t save(QKAudioClip &clip, QKFileHandle *stream) {
        bool playing = QKplayingaudioclip == &clip && clip.m_old_samples != nullptr;
        if (!playing)
            clip.restoreUnconverted();
        const uint8_t *samples = playing ? clip.m_old_samples : clip.m_samples;
        uint32_t size = playing ? clip.m_old_size : clip.m_size;
        uint32_t status = QKStreamWriteUInt32(size, stream);
        if (status == kQKStreamOk && size != 0)
            status = QKStreamWriteBytes(samples, 1, size, stream);
        uint16_t fields[4] = {clip.m_format, clip.m_channels, clip.m_width, clip.m_rate};
        if (playing)
            fields[0] = clip.m_old_format, fields[1] = clip.m_old_channels, fields[2] = clip.m_old_width,
            fields[3] = clip.m_old_rate;
        for (uint16_t f : fields)
            if (status == kQKStreamOk)
                status = QKStreamWriteUInt16(f, stream);
        if (status == kQKStreamOk && clip.getFlag(kQKAudioClipFlagLoudness))
            status = QKStreamWriteUInt16(clip.m_loudness, stream);
        return status;
    }
};

uint32_t QKAudioClip::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagAudioClip, stream);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, force_extended);
    if (status == kQKStreamOk)
        status = QKAudioClipRecord::save(*this, stream);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    return status;
}

uint32_t QKAudioClip::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return saveDefaultExtendedData(stream, part);
}

// The tag was read by the caller.
uint32_t QKAudioClip::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    if (status == kQKStreamOk)
        status = QKAudioClipRecord::load(*this, stream);
    if (status == kQKStreamOk)
        status = QKRecordReadPropertySets(this, stream, version);
    return status;
}

uint32_t QKAudioClip::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    return loadDefaultExtendedData(stream, version, length);
}

// ---------------------------------------------------------------------------------------
// Properties. None of the setters redraws or marks the stack changed.

void QKAudioClip::setPlayLoudness(int32_t value) {
    m_loudness = uint16_t(value > 100 ? 100 : value < 1 ? 0 : value);
    setFlag(m_loudness != 100, kQKAudioClipFlagLoudness);
}

bool QKAudioClip::getSizeProperty(QKExecutionContext &, uint32_t &r_size) const {
    r_size = m_size;
    return true;
}

bool QKAudioClip::getPlayDestinationProperty(QKExecutionContext &, int32_t &r_value) const {
    r_value = getFlag(kQKAudioClipFlagExternal) ? 0 : 1;
    return true;
}

bool QKAudioClip::setPlayDestinationProperty(QKExecutionContext &, int32_t value) {
    setFlag(value == 0, kQKAudioClipFlagExternal);
    return true;
}

bool QKAudioClip::getPlayLoudnessProperty(QKExecutionContext &, int32_t &r_value) const {
    r_value = m_loudness;
    return true;
}

bool QKAudioClip::setPlayLoudnessProperty(QKExecutionContext &, int32_t value) {
    setPlayLoudness(value);
    return true;
}

namespace {

#define QK_GET(M) QKObjectGetter<&QKAudioClip::M>()
#define QK_SET(M) QKObjectSetter<&QKAudioClip::M>()

const QKPropertyInfo kRows[] = {
    QKObjectRow(kQKPropertySize, kQKPropertyTypeUInt32, nullptr, QK_GET(getSizeProperty), nullptr),
    QKObjectRow(kQKPropertyPlaydestination, kQKPropertyTypeEnum, &kQKInterfacePlayDestinationTypeInfo,
                QK_GET(getPlayDestinationProperty), QK_SET(setPlayDestinationProperty)),
    QKObjectRow(kQKPropertyPlayloudness, kQKPropertyTypeInt32, nullptr, QK_GET(getPlayLoudnessProperty),
                QK_SET(setPlayLoudnessProperty)),
};
static_assert(std::size(kRows) == 3, "the audio clip table's records");

#undef QK_GET
#undef QK_SET

} // namespace

const QKPropertyTable kQKAudioClipPropertyTable = {&kQKObjectPropertyTable, uint32_t(std::size(kRows)), kRows};

const QKPropertyTable *QKAudioClip::getPropertyTable() const {
    return &kQKAudioClipPropertyTable;
}
