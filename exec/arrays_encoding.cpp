// arrayEncode and arrayDecode. The data starts with a marker byte:
//
//   2     the empty array, nothing follows
//   < 6   the typed stack-file form follows (objects/array_stream.h); written as 5 for
//         versions before 7.0
//   >= 6  a stream value follows (formats/stream_primitives.h); written as 6
#include "exec/arrays.h"
#include "exec/interface_values.h"
#include "objects/array_stream.h"
#include "platform/services/file_streams.h"
#include "formats/stream_primitives.h"

namespace {

constexpr uint8_t kMarkerEmpty = 2;
constexpr uint8_t kMarkerTyped = 5;
constexpr uint8_t kMarkerValue = 6;
// A null version takes this number too, so an encode without a version uses the value form.
constexpr uint32_t kFirstValueVersion = 7000;

// The marker goes through the same object stream as the array, so the two reach the memory file in
// order. Each step runs only if the one before it succeeded, and the flush hands over what the
// stream still holds before Encode takes the buffer.
uint32_t WriteTyped(QKArrayRef array, QKFileHandle *handle) {
    QKObjectOutputStream stream(handle);
    uint32_t status = stream.writeUInt8(kMarkerTyped);
    if (status == kQKSystemStreamOk)
        status = QKArrayWrite(array, false, stream);
    if (status == kQKSystemStreamOk)
        status = stream.flush();
    return status;
}

uint32_t WriteValue(QKArrayRef array, QKFileHandle *handle) {
    uint8_t marker = kMarkerValue;
    uint32_t status = QKSystemWrite(&marker, 1, 1, handle);
    if (status == kQKSystemStreamOk)
        status = QKStreamWriteValue(array, handle);
    return status;
}

// A failed write closes the file here. After a good one the closing call itself gives up the
// buffer, so the handle must not be closed a second time.
bool Encode(QKArrayRef array, bool typed, QKDataRef &r_data) {
    QKFileHandle *handle = QKSystemOpenWritableMemoryFile();
    if (handle == nullptr)
        return false;
    if ((typed ? WriteTyped(array, handle) : WriteValue(array, handle)) != kQKSystemStreamOk) {
        QKSystemCloseFile(handle);
        return false;
    }
    void *bytes = nullptr;
    uint32_t count = 0;
    return QKSystemCloseMemoryFileTakingBuffer(handle, bytes, count) == kQKSystemStreamOk &&
           QKDataCreateWithBytesAndRelease(bytes, count, r_data);
}

// The typed form after its marker byte. (The marker is not part of the form: reading it
// again as the first byte of the count would shift every later field.)
bool DecodeTyped(const uint8_t *bytes, uint32_t count, QKArrayRef &r_array) {
    // Skips the marker. The count is at least 1 because the decoder deals with empty data first; 5
    // bytes of data leave 4 for the form.
    QKFileHandle *handle = QKSystemOpenMemoryFile(bytes + 1, count - 1);
    if (handle == nullptr)
        return false;
    QKArrayRef array = nullptr;
    bool ok = QKArrayCreateMutable(array);
    if (ok) {
        // The inner block ends the stream's life before the file under it is closed.
        QKObjectInputStream stream(handle, count - 1, false);
        ok = QKArrayRead(array, stream) == kQKSystemStreamOk;
    }
    QKSystemCloseFile(handle);
    if (!ok) {
        // A failed read can leave the array partly filled, so it is dropped and r_array stays
        // untouched.
        QKValueRelease(array);
        return false;
    }
    r_array = array;
    return true;
}

bool DecodeValue(const uint8_t *bytes, uint32_t count, QKArrayRef &r_array) {
    QKFileHandle *handle = QKSystemOpenMemoryFile(bytes + 1, count - 1);
    if (handle == nullptr)
        return false;
    QKValueRef value = nullptr;
    // The type code is asked for only after a good read. A stream holding another kind of value,
    // such as a string, is refused and that value released below.
    bool ok = QKStreamReadValue(value, handle) == kQKStreamOk && QKValueGetTypeCode(value) == kQKValueTypeCodeArray;
    QKSystemCloseFile(handle);
    if (!ok) {
        QKValueRelease(value);
        return false;
    }
    r_array = static_cast<QKArrayRef>(value);
    return true;
}

} // namespace

void QKArraysEvalArrayEncode(QKExecutionContext &ctx, QKArrayRef array, QKStringRef version, QKDataRef &r_data) {
    r_data = nullptr;
    uint32_t number = kFirstValueVersion;
    // For a refused version the data stays null and no status is set here; the parser has the
    // context to report through.
    if (version != nullptr && !QKInterfaceStackFileVersionParse(ctx, version, number))
        return;
    // 6999 takes the typed form, 7000 the value form.
    if (!Encode(array, number < kFirstValueVersion, r_data)) {
        r_data = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

void QKArraysEvalArrayDecode(QKExecutionContext &ctx, QKDataRef data, QKArrayRef &r_array) {
    r_array = nullptr;
    uint32_t count = QKDataGetByteCount(data);
    const uint8_t *bytes = QKDataGetBytePtr(data);
    bool ok;
    // The empty check comes first because the later branches read byte 0, and 2 must be tested
    // before the range because it is below 6 too. Markers 0, 1, 3, 4 and 5 go to the typed reader,
    // 6 to 255 to the value reader.
    if (count == 0)
        ok = false;
    else if (bytes[0] == kMarkerEmpty)
        ok = (r_array = static_cast<QKArrayRef>(QKValueRetain(kQKEmptyArray))) != nullptr;
    else if (bytes[0] < kMarkerValue)
        ok = DecodeTyped(bytes, count, r_array);
    else
        ok = DecodeValue(bytes, count, r_array);
    if (!ok) {
        r_array = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}
