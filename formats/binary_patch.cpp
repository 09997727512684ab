#include "formats/binary_patch.h"

#include <cstdlib>
#include <cstring>

#include "platform/services/file_handle.h"
#include "platform/services/system_services.h"

namespace {

uint32_t ReadBigEndian(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool FitsInt32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

bool QKPatchSource::readBytes(void *buffer, size_t count) {
    const uint8_t *bytes;
    if (!viewBytes(count, bytes))
        return false;
    if (count != 0)
        memcpy(buffer, bytes, count);
    return true;
}

bool QKPatchSource::readWord(uint32_t &r_word) {
    const uint8_t *bytes;
    if (!viewBytes(4, bytes))
        return false;
    r_word = ReadBigEndian(bytes);
    return true;
}

bool QKPatchSource::viewBytes(size_t count, const uint8_t *&r_bytes) {
    if (count > m_size - m_position)
        return false;
    r_bytes = m_bytes + m_position;
    m_position += count;
    return true;
}

QKPatchFileSink::~QKPatchFileSink() {
    abandon();
    QKValueRelease(m_path);
    QKValueRelease(m_partial_path);
}

bool QKPatchFileSink::open(QKStringRef native_path) {
    if (m_file != nullptr || m_path != nullptr || native_path == nullptr)
        return false;
    m_path = QKValueRetain(native_path);
    // One create, no look-ups: the name is ours, and a stale file of it is emptied.
    if (!QKStringFormat(m_partial_path, "%@.~0.partial", m_path))
        return fail(kFailureOpen);
    m_file = m_services.openFile(m_partial_path, kQKFileModeWrite);
    return m_file != nullptr || fail(kFailureOpen);
}

bool QKPatchFileSink::fail(Failure failure) {
    if (m_failure == kFailureNone) {
        m_failure = failure;
        m_system_error = m_services.getSystemError();
    }
    return false;
}

void QKPatchFileSink::setModificationTime(const QKLocalDateTime &time) {
    m_time = time;
    m_has_time = true;
}

bool QKPatchFileSink::rewind() {
    return m_file != nullptr && m_file->seek(0, kQKFileSeekSet);
}

bool QKPatchFileSink::presize(uint64_t size) {
    if (m_file == nullptr)
        return false;
    // The size is a hint: a file that cannot take it is written all the same.
    if (size != 0 && size <= uint64_t(INT64_MAX) && m_file->seek(int64_t(size), kQKFileSeekSet))
        m_file->truncate();
    return m_file->seek(0, kQKFileSeekSet);
}

bool QKPatchFileSink::writeBytes(const void *bytes, size_t count) {
    if (m_file == nullptr || count > UINT32_MAX)
        return false;
    return count == 0 || m_file->write(bytes, uint32_t(count)) || fail(kFailureWrite);
}

bool QKPatchFileSink::writeWord(uint32_t word) {
    uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8),
                        uint8_t(word)};
    return writeBytes(bytes, 4);
}

// The data reach the disk before the name does: flushed, timed, closed, then renamed.
bool QKPatchFileSink::commit() {
    if (m_file == nullptr)
        return false;
    bool flushed = m_file->flush() || fail(kFailureFlush);
    // A time that cannot be set leaves the time of writing: no reason to refuse the file.
    if (flushed && m_has_time)
        m_services.setFileModificationTime(m_file, m_time);
    m_file->close();
    m_file = nullptr;
    if (!flushed || !(m_services.replaceFile(m_partial_path, m_path) || fail(kFailureReplace))) {
        m_services.deleteFile(m_partial_path);
        return false;
    }
    m_committed = true;
    return true;
}

void QKPatchFileSink::abandon() {
    if (m_file != nullptr) {
        m_file->close();
        m_file = nullptr;
        if (!m_committed)
            m_services.deleteFile(m_partial_path);
    }
}

bool QKPatchApply(QKPatchSource &patch, QKPatchSource &old_data, QKPatchSink &output) {
    uint32_t header[4];
    for (uint32_t &word : header)
        if (!patch.readWord(word))
            return false;
    const int64_t control_length = int32_t(header[0]);
    const int64_t diff_length = int32_t(header[1]);
    const int64_t extra_length = int32_t(header[2]);
    const int64_t new_length = int32_t(header[3]);
    if (control_length < 0 || diff_length < 0 || extra_length < 0 || new_length < 0)
        return false;
    if (control_length % 4 != 0)
        return false;
    // Every byte of the new file comes from the difference or the extra block, so a longer
    // file cannot be built; refusing it here also bounds the allocation by the patch size.
    if (new_length > diff_length + extra_length)
        return false;

    const uint8_t *control, *diff, *extra, *old;
    if (!patch.viewBytes(size_t(control_length), control) ||
        !patch.viewBytes(size_t(diff_length), diff) ||
        !patch.viewBytes(size_t(extra_length), extra))
        return false;
    const int64_t old_length = int64_t(old_data.size());
    if (!old_data.viewBytes(old_data.size(), old))
        return false;

    uint8_t *built = static_cast<uint8_t *>(calloc(new_length != 0 ? size_t(new_length) : 1, 1));
    if (built == nullptr)
        return false;

    bool ok = true;
    int64_t new_pos = 0, old_pos = 0, diff_pos = 0, extra_pos = 0;
    int64_t words_left = control_length / 4;
    const uint8_t *triple = control;
    while (new_pos < new_length) {
        if (words_left < 3) {
            ok = false;
            break;
        }
        const int64_t x = int32_t(ReadBigEndian(triple));
        const int64_t y = int32_t(ReadBigEndian(triple + 4));
        const int64_t z = int32_t(ReadBigEndian(triple + 8));
        triple += 12;
        words_left -= 3;

        if (x < 0 || new_pos + x > new_length || diff_pos + x > diff_length) {
            ok = false;
            break;
        }
        if (x != 0)
            memcpy(built + new_pos, diff + diff_pos, size_t(x));
        // Only the part of [old_pos, old_pos + x) inside the old data adds anything.
        const int64_t from = old_pos > 0 ? old_pos : 0;
        const int64_t to = old_pos + x < old_length ? old_pos + x : old_length;
        const int64_t shift = new_pos - old_pos;
        for (int64_t i = from; i < to; i++)
            built[i + shift] = uint8_t(built[i + shift] + old[i]);
        new_pos += x;
        diff_pos += x;
        old_pos += x;

        if (y < 0 || new_pos + y > new_length || extra_pos + y > extra_length ||
            !FitsInt32(old_pos)) {
            ok = false;
            break;
        }
        if (y != 0)
            memcpy(built + new_pos, extra + extra_pos, size_t(y));
        new_pos += y;
        extra_pos += y;
        old_pos += z;
        if (!FitsInt32(old_pos)) {
            ok = false;
            break;
        }
    }

    if (ok)
        ok = output.writeBytes(built, size_t(new_length)) && output.commit();
    free(built);
    return ok;
}

bool QKPatchApplyOrdered(QKPatchSource &patch, QKPatchSource &old_data, QKPatchSink &output) {
    return QKPatchApply(patch, old_data, output);
}
