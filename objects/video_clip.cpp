// The video clip (see video_clip.h). Its record, big-endian after the tag byte:
//
//   u8   21
//        the object record
//   u32  size, then size bytes of data
//   u16  frame rate                 when flag 0x4000
//   i32  trunc(scale x 65535)       when flag 0x8000; read back as value / 65535
//        the custom property sets
//
// The size is checked against the bytes left before the block is allocated, and a cut
// record keeps nothing.
#include "objects/video_clip.h"

#include "formats/stream_primitives.h"
#include "objects/object_property_adapters.h"
#include "platform/services/file_handle.h"
#include "platform/services/system_services.h"
#include "runtime/globals.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"
#include "stacks/stack.h"

#include <cmath>
#include <iterator>

QKVideoClip::QKVideoClip() = default;

QKVideoClip::QKVideoClip(const QKVideoClip &source)
    : QKObject(source), m_scale(source.m_scale), m_frame_rate(source.m_frame_rate) {
    void *block = nullptr;
    // The copy gets its own block, since each clip frees its data in its destructor. When the
    // source is empty or memory runs out, m_data and m_size keep their initial values and the copy
    // carries no data; the constructor reports nothing.
    if (source.m_size != 0 && QKMemoryAllocateCopy(source.m_data, source.m_size, block)) {
        m_data = static_cast<uint8_t *>(block);
        m_size = source.m_size;
    }
}

QKVideoClip::~QKVideoClip() {
    QKMemoryDeallocate(m_data);
}

// Takes ownership of the block, which must come from the QKMemory allocator because that is what
// frees it. The old block goes first, so the clip's current data must not be passed in. Null data
// forces the size to 0, whatever the caller gave.
void QKVideoClip::adoptData(uint8_t *data, uint32_t size) {
    QKMemoryDeallocate(m_data);
    m_data = data;
    m_size = data != nullptr ? size : 0;
}

bool QKVideoClip::deleteObject() {
    // The clip leaves its stack's list before the base class carries on with the deletion; a clip
    // that has no stack skips this step.
    QKStack *stack = getStack();
    if (stack != nullptr)
        stack->removeVideoClip(this);
    return QKObject::deleteObject();
}

void QKVideoClip::paste() {
    // Without a default stack the paste does nothing, and the caller is not told.
    if (QKdefaultstack != nullptr)
        QKdefaultstack->appendVideoClip(this);
}

int32_t QKVideoClipScaleWord(double scale) {
    // A product within rounding error of a whole number is that number, so that a scale
    // read as word / 65535 writes the same word back.
    double product = scale * 65535.0, whole = std::nearbyint(product);
    // A scale of 0.5 gives 32767.5, which is not near a whole number and is cut to 32767. Read
    // back, 32767 / 65535 multiplies out to within rounding error of 32767, so saving again writes
    // the same word.
    double word = std::fabs(product - whole) < 1e-6 ? whole : std::trunc(product);
    // NaN fails every ordered comparison and would slip past both limits below into an undefined
    // cast. Infinities are caught by the limits.
    if (!(word == word))
        return 0;
    if (word >= 2147483647.0)
        return INT32_MAX;
    if (word <= -2147483648.0)
        return INT32_MIN;
    return int32_t(word);
}

// ---------------------------------------------------------------------------------------
// Files.

bool QKVideoClip::importFromFile(QKStringRef path, QKFileHandle *file) {
    if (path != nullptr) {
        uint32_t length = QKStringGetLength(path), start = 0;
        // The clip is named after whatever follows the last slash: "/movies/intro.mov" gives start
        // 8 and the name "intro.mov". A path without a slash is used whole.
        for (uint32_t i = 0; i < length; i++)
            if (QKStringGetCharAtIndex(path, i) == '/')
                start = i + 1;
        QKStringRef leaf = nullptr;
        QKNameRef name = nullptr;
        if (QKStringCopySubstring(path, start, length - start, leaf) && QKNameCreate(leaf, name))
            assignName(name);
        QKValueRelease(leaf);
        QKValueRelease(name);
    }
    // The name has been dealt with by now, so a call that answers false from here on may still
    // have renamed the clip.
    if (file == nullptr)
        return false;
    uint64_t size = file->getSize();
    // Both m_size and the size in the record are 32 bits wide, so a larger file is refused before
    // the casts below could shorten its length.
    if (size > UINT32_MAX)
        return false;
    void *block = nullptr;
    if (!QKMemoryAllocate(size_t(size), block))
        return false;
    uint32_t count = 0;
    // A short read counts as a failure. An empty file skips the read and is imported as a clip of
    // size 0.
    if (size != 0 && (!file->read(block, uint32_t(size), count) || count != size)) {
        QKMemoryDeallocate(block);
        return false;
    }
    // The old data is replaced only once the whole file has been read, so a failed import leaves
    // it in place.
    adoptData(static_cast<uint8_t *>(block), uint32_t(size));
    return true;
}

bool QKVideoClip::writeTemporaryFile(QKStringRef &r_path) {
    r_path = nullptr;
    QKSystemServices *services = QKSystemGetServices();
    // A clip without data yields no file at all rather than an empty one.
    if (m_size == 0 || services == nullptr)
        return false;
    QKStringRef path = nullptr, native = nullptr;
    if (!services->getTemporaryFileName(path) || !services->pathToNative(path, native)) {
        QKValueRelease(path);
        QKValueRelease(native);
        return false;
    }
    QKFileHandle *file = services->openFile(native, kQKFileModeWrite);
    bool written = file != nullptr && file->write(m_data, m_size);
    if (file != nullptr)
        file->close();
    if (!written) {
        // The partly written file is deleted after it has been closed, and only when the open
        // succeeded.
        if (file != nullptr)
            services->deleteFile(native);
        QKValueRelease(path);
        QKValueRelease(native);
        return false;
    }
    QKValueRelease(native);
    // The caller receives the path in the engine's form, not the native one used to open the file,
    // and takes over both the reference and the file on disk.
    r_path = path;
    return true;
}

// ---------------------------------------------------------------------------------------
// The record.

uint32_t QKVideoClip::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    // Every step runs only while the status is still good, so the first failure is the one
    // returned. The order has to match load, which expects its caller to have consumed this tag.
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagVideoClip, stream);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, force_extended);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(m_size, stream);
    if (status == kQKStreamOk && m_size != 0)
        status = QKStreamWriteBytes(m_data, 1, m_size, stream);
    // The optional fields carry no marker of their own: load decides whether to read them from the
    // same flags, so these must be restored by the object record ahead of them.
    if (status == kQKStreamOk && getFlag(kQKVideoClipFlagFrameRate))
        status = QKStreamWriteUInt16(m_frame_rate, stream);
    if (status == kQKStreamOk && getFlag(kQKVideoClipFlagScale))
        status = QKStreamWriteInt32(QKVideoClipScaleWord(m_scale), stream);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    return status;
}

uint32_t QKVideoClip::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return saveDefaultExtendedData(stream, part);
}

// The tag was read by the caller.
uint32_t QKVideoClip::load(QKFileHandle *stream, uint32_t version) {
    // The clip's own fields are read into locals and stored at the end, so a failure before that
    // leaves the data, frame rate and scale as they were. The base object's part has been loaded
    // by then.
    uint32_t status = QKObject::load(stream, version);
    uint32_t size = 0;
    if (status == kQKStreamOk)
        status = QKStreamReadUInt32(size, stream);
    if (status != kQKStreamOk)
        return status;
    if (size > QKStreamGetBytesLeft(stream))
        return kQKStreamError;
    void *block = nullptr;
    if (size != 0 && !QKMemoryAllocate(size, block))
        return kQKStreamError;
    if (size != 0)
        status = QKStreamReadBytes(block, size, stream);
    uint16_t frame_rate = 0;
    int32_t scale = 65535;
    if (status == kQKStreamOk && getFlag(kQKVideoClipFlagFrameRate))
        status = QKStreamReadUInt16(frame_rate, stream);
    if (status == kQKStreamOk && getFlag(kQKVideoClipFlagScale))
        status = QKStreamReadInt32(scale, stream);
    // The block still belongs to this function here, because adoptData has not taken it, so it
    // must be freed before leaving.
    if (status != kQKStreamOk) {
        QKMemoryDeallocate(block);
        return status;
    }
    adoptData(static_cast<uint8_t *>(block), size);
    // A record without a frame rate resets the field to 0.
    m_frame_rate = frame_rate;
    // The word 65535 reads as exactly 1.0, and 32767 as about 0.49999.
    m_scale = getFlag(kQKVideoClipFlagScale) ? scale / 65535.0 : 1.0;
    return QKRecordReadPropertySets(this, stream, version);
}

uint32_t QKVideoClip::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    return loadDefaultExtendedData(stream, version, length);
}

// ---------------------------------------------------------------------------------------
// Properties. None of the setters redraws or marks the stack changed.

bool QKVideoClip::getDontRefreshProperty(QKExecutionContext &, bool &r_value) const {
    r_value = getFlag(kQKVideoClipFlagDontRefresh);
    return true;
}

bool QKVideoClip::setDontRefreshProperty(QKExecutionContext &, bool value) {
    setFlag(value, kQKVideoClipFlagDontRefresh);
    return true;
}

// The optional value travels as a pointer. On entry r_value must point to storage supplied by the
// caller; the getter fills that storage, or sets the pointer itself to null when no rate is set.
bool QKVideoClip::getFrameRateProperty(QKExecutionContext &, uint32_t *&r_value) const {
    if (!getFlag(kQKVideoClipFlagFrameRate))
        r_value = nullptr;
    else
        *r_value = m_frame_rate;
    return true;
}

bool QKVideoClip::setFrameRateProperty(QKExecutionContext &, uint32_t *value) {
    // Null unsets the rate by clearing the flag alone. The old number stays in m_frame_rate, but
    // it is neither reported nor saved.
    setFlag(value != nullptr, kQKVideoClipFlagFrameRate);
    if (value != nullptr)
        m_frame_rate = uint16_t(*value);
    return true;
}

bool QKVideoClip::getScaleProperty(QKExecutionContext &, double &r_value) const {
    r_value = m_scale;
    return true;
}

bool QKVideoClip::setScaleProperty(QKExecutionContext &, double value) {
    m_scale = value;
    // Any assignment marks the scale as set, even 1.0, and from then on it is written to the
    // record. Memory keeps the full double; only a save and reload rounds it, turning 0.5 into
    // 32767 / 65535.
    setFlag(true, kQKVideoClipFlagScale);
    return true;
}

bool QKVideoClip::getSizeProperty(QKExecutionContext &, uint32_t &r_value) const {
    r_value = m_size;
    return true;
}

bool QKVideoClip::getTextProperty(QKExecutionContext &, QKStringRef &r_text) const {
    // The data is presented as native characters, one for each byte, whatever the bytes hold.
    return QKStringCreateWithNativeChars(reinterpret_cast<const char *>(m_data), m_size, r_text);
}

bool QKVideoClip::setTextProperty(QKExecutionContext &, QKStringRef text) {
    uint32_t count = QKStringGetLength(text);
    void *block = nullptr;
    if (!QKMemoryAllocate(count, block))
        return false;
    uint8_t *bytes = static_cast<uint8_t *>(block);
    for (uint32_t i = 0; i < count; i++)
        bytes[i] = uint8_t(QKUnicodeCharToNativeLossy(QKStringGetCharAtIndex(text, i)));
    adoptData(bytes, count);
    return true;
}

namespace {

#define QK_GET(M) QKObjectGetter<&QKVideoClip::M>()
#define QK_SET(M) QKObjectSetter<&QKVideoClip::M>()

constexpr uint32_t kOptionalUInt32 = 28;

// The size row has no setter: scripts change the size only by setting the text.
const QKPropertyInfo kRows[] = {
    QKObjectRow(kQKPropertyDontrefresh, kQKPropertyTypeBool, nullptr, QK_GET(getDontRefreshProperty),
                QK_SET(setDontRefreshProperty)),
    QKObjectRow(kQKPropertyFramerate, kOptionalUInt32, nullptr, QK_GET(getFrameRateProperty),
                QK_SET(setFrameRateProperty)),
    QKObjectRow(kQKPropertyScale, kQKPropertyTypeDouble, nullptr, QK_GET(getScaleProperty), QK_SET(setScaleProperty)),
    QKObjectRow(kQKPropertySize, kQKPropertyTypeUInt32, nullptr, QK_GET(getSizeProperty), nullptr),
    QKObjectRow(kQKPropertyText, kQKPropertyTypeString, nullptr, QK_GET(getTextProperty), QK_SET(setTextProperty)),
};
// Adding or removing a row stops the build until this number is changed too.
static_assert(std::size(kRows) == 5, "the video clip table's records");

#undef QK_GET
#undef QK_SET

} // namespace

// The clip's rows are tied to the table common to all objects, and the count comes from the array
// itself so the two cannot drift apart.
const QKPropertyTable kQKVideoClipPropertyTable = {&kQKObjectPropertyTable, uint32_t(std::size(kRows)), kRows};

const QKPropertyTable *QKVideoClip::getPropertyTable() const {
    return &kQKVideoClipPropertyTable;
}
