// Stack files and object records over arbitrary bytes: object-stream operations (tags,
// marks, skips, finish, strings), object records at each version, and whole files through
// the dispatcher's file reader and stream reader, over memory files. None may crash or
// leak, and none may make an allocation that the input cannot account for: a malloc hook
// traps any block larger than a floor plus a small multiple of the input while a reader
// runs. What reads is saved, read and saved again, and both saves must be the same bytes.
//
// The first byte chooses the reader (low two bits), the record version (bits 2-4), for
// records the kind of object (bits 5-6: object, group, card) and the Mac Roman translation
// (bit 7); the rest is the stream. Group and card records come without their tag, as their
// callers have read it. A file read (2) with bit 6 set gives the bytes to the Interface
// module as stack data instead, as the text a script holds (bit 5 clear) or as data (bit 5
// set), and the text as an object reference: a stack may load, nothing else may happen.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "fuzz_stack_save.h"
#include "exec/interface_objects.h"
#include "script/execution_context.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "objects/object_record.h"
#include "objects/object_stream.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "script/error_list.h"
#include "script/variable.h"
#include "stacks/logical_font_table.h"
#include "formats/stream_primitives.h"



extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    // A first main stack, so that a text file is never taken for a plain script to run.
    QKStack *first = new QKStack;
    first->assignNameFromCString("Installer");
    QKdispatcher->appendStack(first);
    QKFuzzInstallAllocationBound();
    return 0;
}

// ---------------------------------------------------------------------------------------
// Object streams: the bytes after a length byte drive the operations on the block.

static void FuzzObjectStream(const uint8_t *data, size_t size) {
    if (size < 1)
        return;
    uint32_t ops = data[0];
    QKFileHandle *file = QKSystemOpenMemoryFile(data + 1, uint32_t(size - 1));
    QKObjectInputStream in(file, uint32_t(size - 1), true);
    uint32_t status = 0;
    for (uint32_t step = 0; step < 64 && status == 0; step++, ops = ops * 5 + 1) {
        QKStringRef text = nullptr;
        uint32_t tag = 0, length = 0, header = 0;
        uint64_t before = in.available();
        switch (ops % 7) {
        case 0:
            status = in.readTag(tag, length, header);
            CHECK(status != 0 || length <= in.available());
            if (status == 0) {
                in.mark();
                uint8_t byte = 0;
                if (length > 0)
                    status = in.readUInt8(byte);
                if (status == 0)
                    status = in.skipTo(length);
                CHECK(status != 0 || in.available() == before - header - length);
            }
            break;
        case 1:
            status = in.readString(text, true);
            break;
        case 2:
            status = in.readString(text, false);
            break;
        case 3:
            status = in.readLegacyString(text);
            break;
        case 4: {
            uint64_t value = 0;
            status = in.readUInt64(value);
            break;
        }
        case 5:
            in.mark();
            status = in.skipTo(uint32_t(before / 2));
            break;
        default:
            status = in.finish();
            CHECK(status != 0 || in.available() == 0);
            break;
        }
        CHECK(in.available() <= before);
        QKValueRelease(text);
    }
    CHECK(in.finish() == 0);
    CHECK(QKSystemTell(file) == size - 1);
    QKSystemCloseFile(file);
}

// ---------------------------------------------------------------------------------------
// Round trips.

// A card's list of references ends at the next record's tag: the end tag stands in for it.
static std::string SaveRecord(QKObject &object, uint32_t version) {
    QKstackfileversion = version;
    QKsaveoffset = QKPoint{0, 0};
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    CHECK(object.save(out, 0, false) == 0);
    if (object.getType() == kQKObjectTypeCard)
        CHECK(QKStreamWriteUInt8(0, out) == 0);
    return QKFuzzTakeBytes(out);
}

static const uint32_t kVersions[8] = {1300, 2400, 2699, 2700, 5499, 5500, 6999, 7000};

static QKObject *NewRecordObject(uint32_t kind) {
    switch (kind) {
    case 1:
        return new QKGroup;
    case 2:
        return new QKCard;
    default:
        return new QKObject;
    }
}

// Reads the saved bytes into a new object and saves that again.
static std::string ResaveRecord(const std::string &bytes, uint32_t version, uint32_t kind) {
    QKStreamTranslateChars = false;
    QKObject *again = NewRecordObject(kind);
    QKFileHandle *in = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    uint8_t tag = 0;
    if (kind == 1 || kind == 2)
        CHECK(QKStreamReadUInt8(tag, in) == 0);
    CHECK(again->load(in, version) == 0);
    CHECK(QKSystemTell(in) == bytes.size() - (kind == 2 ? 1 : 0));
    QKSystemCloseFile(in);
    std::string saved = SaveRecord(*again, version);
    delete again;
    return saved;
}

static void FuzzRecord(const uint8_t *data, size_t size, uint32_t version, uint32_t kind) {
    QKFileHandle *file = QKSystemOpenMemoryFile(data, uint32_t(size));
    QKObject *object = NewRecordObject(kind);
    QKpendingbehaviors = false;
    uint32_t status = object->load(file, version);
    QKSystemCloseFile(file);
    QKFuzzLiftAllocationBound();
    if (status == 0) {
        uint32_t saved_version = version < 2400 ? 2400 : version;
        std::string first = SaveRecord(*object, saved_version);
        // Below 2700 an ink of 25 or more is written as 3 while the record still says that
        // it has an ink of its own; read back, the ink is 3 and goes unwritten. One pass
        // takes that step.
        if (saved_version < 2700)
            first = ResaveRecord(first, saved_version, kind);
        CHECK(ResaveRecord(first, saved_version, kind) == first);
    }
    delete object;
}

static void DropReadStacks() {
    QKStack *first = QKdispatcher->getStacks();
    while (first != nullptr && first->next() != first)
        QKdispatcher->destroyStack(static_cast<QKStack *>(first->next()), true);
}

// Saved, read from a stream and saved again: the same bytes.
static void CheckStackRoundTrip(QKStack *stack, uint32_t version) {
    uint32_t saved_version = version < 2700 ? 2700 : version;
    std::string first = QKFuzzSaveStack(stack, saved_version);
    QKFileHandle *in = QKSystemOpenMemoryFile(first.data(), uint32_t(first.size()));
    QKStack *again = nullptr;
    uint32_t header_version = 0;
    CHECK(QKdispatcher->checkStackFileHeader(in, header_version) == 0);
    CHECK(QKSystemSeekSet(in, 0) == 0);
    QKStringRef path = nullptr;
    CHECK(QKStringCreateWithCString("again.qk", path));
    // Another name, so that the read is not the open stack's clash.
    stack->assignNameFromCString("fuzz-original");
    CHECK(QKdispatcher->readFile(path, kQKEmptyString, in, again) == 0 && again != nullptr);
    QKSystemCloseFile(in);
    QKValueRelease(path);
    CHECK(QKFuzzSaveStack(again, saved_version) == first);
}

static void FuzzFile(const uint8_t *data, size_t size, bool from_stream) {
    QKFileHandle *file = QKSystemOpenMemoryFile(data, uint32_t(size));
    QKStack *stack = nullptr;
    QKStringRef path = nullptr;
    CHECK(QKStringCreateWithCString("fuzz.qk", path));
    uint32_t version = 0;
    QKpendingbehaviors = false;
    uint32_t status;
    if (from_stream) {
        status = QKdispatcher->readStackFromStream(file, stack);
    } else {
        status = QKdispatcher->readFile(path, kQKEmptyString, file, stack);
        if (status == 0 && stack != nullptr && !stack->isScriptOnly()) {
            CHECK(QKSystemSeekSet(file, 0) == 0);
            QKdispatcher->checkStackFileHeader(file, version);
        }
    }
    QKSystemCloseFile(file);
    QKValueRelease(path);
    QKFuzzLiftAllocationBound();
    QKLogicalFontTableClear();
    if (status == 0 && stack != nullptr) {
        if (from_stream) {
            // It became the first main stack: put it after the installer's place.
            QKdispatcher->removeStack(stack);
            QKdispatcher->appendStack(stack);
            // The stream reader leaves the groups' shared marks as they were saved and
            // holds no resources (whose open gives an id-less stack its id); the file
            // reader of the round trip does both.
            stack->markSharedGroups();
            stack->holdResources(false);
        }
        if (!stack->isScriptOnly() && QKdispatcher->isMainStack(stack) && stack != QKdispatcher->getStacks())
            CheckStackRoundTrip(stack, version != 0 ? version : 7000);
    }
    DropReadStacks();
}

// Stack data as a script gives it: the value is stack data or not by its header alone; a
// stack it loads is a main stack, and the reference operation agrees with the loader.
static void FuzzStackData(const uint8_t *data, size_t size, bool as_data) {
    QKValueRef value = nullptr;
    if (as_data) {
        QKDataRef bytes = nullptr;
        CHECK(QKDataCreateWithBytes(data, uint32_t(size), bytes));
        value = bytes;
    } else {
        QKStringRef text = nullptr;
        CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(data), uint32_t(size), text));
        value = text;
    }
    QKExecutionContext ctx(QKdispatcher->getStacks());
    QKStack *stack = nullptr;
    bool is_data = false;
    QKInterfaceStackFromData(ctx, value, stack, is_data);
    CHECK(ctx.status == kQKExecutionStatusNormal);
    CHECK(stack == nullptr || is_data);
    CHECK(is_data == (size > 8 && (memcmp(data, "SFLN", 4) == 0 || memmem(data, size, "# Quenlark ", 11) != nullptr)));
    if (stack != nullptr)
        CHECK(QKdispatcher->isMainStack(stack));
    QKFuzzLiftAllocationBound();
    DropReadStacks();
    QKFuzzBoundAllocations(size);
    QKObjectPart found = {nullptr, 0};
    QKInterfaceEvalBinaryStackAsObject(ctx, value, found);
    CHECK((found.object == nullptr) == QKExecutionStatusIsFailure(ctx.status));
    QKFuzzLiftAllocationBound();
    DropReadStacks();
    // The same text as an object reference: found or not, the context stays as it was.
    ctx.status = kQKExecutionStatusNormal;
    if (!as_data && size < 4096) {
        QKInterfaceObjectFromString(ctx, static_cast<QKStringRef>(value), found);
        CHECK(ctx.status == kQKExecutionStatusNormal);
        DropReadStacks();
    }
    QKValueRelease(value);
    QKLogicalFontTableClear();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    uint8_t selector = data[0];
    QKStreamTranslateChars = (selector & 0x80) != 0;
    QKFuzzBoundAllocations(size);
    switch (selector & 3) {
    case 0:
        FuzzObjectStream(data + 1, size - 1);
        break;
    case 1:
        FuzzRecord(data + 1, size - 1, kVersions[(selector >> 2) & 7], (selector >> 5) & 3);
        break;
    case 2:
        if ((selector & 0x40) != 0)
            FuzzStackData(data + 1, size - 1, (selector & 0x20) != 0);
        else
            FuzzFile(data + 1, size - 1, false);
        break;
    default:
        FuzzFile(data + 1, size - 1, true);
        break;
    }
    QKFuzzLiftAllocationBound();
    QKStreamTranslateChars = false;
    QKPlatformResultClear();
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->clear();
    if (QKparseerrors != nullptr)
        QKparseerrors->clear();
    return 0;
}
