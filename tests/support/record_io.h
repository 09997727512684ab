// Records over memory streams, as the record tests write and read them: the record followed
// by the tag that ends a list of records (a reader looks at the next tag to learn that the
// property sets ended), and read back with its tag first.
#pragma once

#include "stacks/stream_test_support.h"

#include "formats/stream_primitives.h"
#include "objects/object_record.h"
#include "runtime/globals.h"
#include "stacks/record_children.h"

#include <gtest/gtest.h>

#include <string>

// The version and the save offset hold only while the record is written; both are back at
// 7000 and (0, 0) afterwards.
inline std::string SaveControlRecord(QKControl *control, uint32_t version, QKPoint offset = {0, 0}) {
    QKstackfileversion = version;
    Writer out;
    QKsaveoffset = offset;
    EXPECT_EQ(QKRecordSaveControl(control, out.get(), 0, false), kQKStreamOk);
    EXPECT_EQ(QKStreamWriteUInt8(kQKRecordTagEnd, out.get()), kQKStreamOk);
    QKstackfileversion = 7000;
    QKsaveoffset = {0, 0};
    return out.bytes();
}

// The control read back; null with the status when the tag or the record fails.
inline QKControl *LoadControlRecord(const std::string &bytes, uint32_t version, uint32_t &r_status) {
    Reader in(bytes);
    uint8_t tag = 0;
    r_status = QKStreamReadUInt8(tag, in.get());
    if (r_status != kQKStreamOk)
        return nullptr;
    QKControl *control = nullptr;
    r_status = QKRecordLoadControl(tag, nullptr, in.get(), version, control);
    return r_status == kQKStreamOk ? control : nullptr;
}

// An object's own record (a clip's, say), written by the object itself.
inline std::string SaveObjectRecord(QKObject &object, uint32_t version) {
    QKstackfileversion = version;
    Writer out;
    EXPECT_EQ(object.save(out.get(), 0, false), kQKStreamOk);
    EXPECT_EQ(QKStreamWriteUInt8(kQKRecordTagEnd, out.get()), kQKStreamOk);
    QKstackfileversion = 7000;
    return out.bytes();
}

// The object read back when its tag makes an object of the type asked for; null otherwise,
// with the status (an error for a tag of another kind).
inline QKObject *LoadObjectRecord(const std::string &bytes, uint32_t version, uint32_t type, uint32_t &r_status) {
    Reader in(bytes);
    uint8_t tag = 0;
    r_status = QKStreamReadUInt8(tag, in.get());
    if (r_status != kQKStreamOk)
        return nullptr;
    QKObject *object = QKRecordCreateObject(tag);
    if (object == nullptr || object->getType() != type) {
        delete object;
        r_status = kQKStreamError;
        return nullptr;
    }
    r_status = object->load(in.get(), version);
    if (r_status != kQKStreamOk) {
        delete object;
        return nullptr;
    }
    return object;
}
