#include "engine/project_capsule.h"

#include <cstring>

#include "formats/capsule.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "stacks/stack.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"

namespace {

// Stack sections are read the way stack files are: the main stack through the dispatcher's
// stream reader, an auxiliary stack as a further main stack of the dispatcher.
uint32_t ReadStackSection(QKFileHandle *stream, QKStack *&r_stack) {
    if (QKdispatcher == nullptr)
        return kQKSystemStreamError;
    return QKdispatcher->readStackFromStream(stream, r_stack);
}
uint32_t LoadStackSection(QKFileHandle *stream) {
    QKStack *stack = nullptr;
    if (QKdispatcher == nullptr)
        return kQKSystemStreamError;
    return QKdispatcher->loadFile(nullptr, nullptr, stream, stack);
}
const QKProjectStackReader kDispatcherStackReader = {ReadStackSection, LoadStackSection};
const QKProjectStackReader *s_stack_reader = &kDispatcherStackReader;

bool Fail(const char *text) {
    QKPlatformResultSetCString(text);
    return false;
}

// The script's bytes, read in pieces into a buffer that grows with what arrives: a length
// that the capsule cannot meet costs no more memory than the bytes that are there.
bool ReadScriptBytes(QKFileHandle *stream, uint32_t length, char *&r_bytes) {
    char *bytes = nullptr;
    uint32_t fill = 0, capacity = 0;
    while (fill < length) {
        if (fill == capacity) {
            uint32_t grown = capacity < 4096 ? 4096 : capacity;
            capacity = grown > length - capacity ? length : capacity + grown;
            void *block = nullptr;
            if (!QKMemoryReallocate(bytes, capacity, block)) {
                QKMemoryDeallocate(bytes);
                return false;
            }
            bytes = static_cast<char *>(block);
        }
        if (QKSystemReadExactly(bytes + fill, capacity - fill, stream) != kQKSystemStreamOk) {
            QKMemoryDeallocate(bytes);
            return false;
        }
        fill = capacity;
    }
    r_bytes = bytes;
    return true;
}

// Runs once as a handler of the main stack; what the script does is not the capsule's concern.
bool RunStartupScript(QKProjectCapsuleContext &project, uint32_t length, QKFileHandle *stream) {
    // Never run without a stack to run on.
    if (project.main_stack == nullptr)
        return Fail("startup script before project stack");
    char *bytes = nullptr;
    if (!ReadScriptBytes(stream, length, bytes))
        return Fail("failed to read startup script");
    const void *nul = length != 0 ? memchr(bytes, 0, length) : nullptr;
    uint32_t count = nul != nullptr ? uint32_t(static_cast<const char *>(nul) - bytes) : length;
    QKStringRef script = nullptr;
    if (QKStringCreateWithNativeChars(bytes, count, script))
        project.main_stack->doScript(script);
    QKValueRelease(script);
    QKMemoryDeallocate(bytes);
    return true;
}

// A stack section whole in memory: the stack-file reader steps back and skips forward over
// records (a field's paragraph attributes, a peeked tag twice), which the section stream,
// forward-only with one byte of step-back, refuses. False when the section is short.
struct SectionBytes {
    char *bytes = nullptr;
    ~SectionBytes() { QKMemoryDeallocate(bytes); }
};

bool ReadMainStack(QKProjectCapsuleContext &project, uint32_t length, QKFileHandle *stream) {
    QKStack *stack = nullptr;
    SectionBytes section;
    if (!ReadScriptBytes(stream, length, section.bytes))
        return Fail("failed to read project stack");
    QKMemoryFileHandle whole(section.bytes, length);
    if (s_stack_reader->read_stack(&whole, stack) != kQKSystemStreamOk ||
        stack == nullptr)
        return Fail("failed to read project stack");
    project.main_stack = stack;
    QKdefaultstack = stack;
    QKhomestack = stack;
    return true;
}

bool ReadDigest(const uint8_t digest[16], QKFileHandle *stream) {
    uint8_t stored[16];
    if (QKSystemReadExactly(stored, sizeof stored, stream) != kQKSystemStreamOk)
        return Fail("failed to read project checksum");
    if (memcmp(stored, digest, sizeof stored) != 0)
        return Fail("project checksum mismatch");
    return true;
}

bool ReadCapsule(QKCapsule *reader, QKProjectCapsuleContext &project, QKStack *&r_main_stack) {
    bool ok = QKCapsuleProcess(reader);
    QKCapsuleDestroy(reader);
    if (!ok)
        return false;
    // Without a main stack there is nothing to start.
    if (project.main_stack == nullptr)
        return Fail("project stack missing");
    r_main_stack = project.main_stack;
    return true;
}

} // namespace

void QKModeSetProjectStackReader(const QKProjectStackReader *reader) {
    s_stack_reader = reader != nullptr ? reader : &kDispatcherStackReader;
}

bool QKModeCapsuleSection(void *context, const uint8_t digest[16], uint32_t type, uint32_t length,
                          QKFileHandle *stream) {
    QKProjectCapsuleContext &project = *static_cast<QKProjectCapsuleContext *>(context);
    if (project.ended)
        return Fail("unexpected data encountered");
    uint8_t prologue;
    switch (type) {
    case kQKCapsuleSectionEnd:
        project.ended = true;
        return true;
    case kQKCapsuleSectionPrologue:
        if (QKSystemReadExactly(&prologue, 1, stream) != kQKSystemStreamOk)
            return Fail("failed to read project prologue");
        return true;
    case kQKCapsuleSectionDigest:
        return ReadDigest(digest, stream);
    case kQKCapsuleSectionMainStack:
        return ReadMainStack(project, length, stream);
    case kQKCapsuleSectionAuxiliaryStack: {
        SectionBytes section;
        if (!ReadScriptBytes(stream, length, section.bytes))
            return Fail("failed to read auxillary stack");
        QKMemoryFileHandle whole(section.bytes, length);
        if (s_stack_reader->load_file(&whole) != kQKSystemStreamOk)
            return Fail("failed to read auxillary stack");
        return true;
    }
    case kQKCapsuleSectionStartupScript:
        return RunStartupScript(project, length, stream);
    default:
        return Fail("unrecognized section encountered");
    }
}

bool QKModeReadProjectCapsule(const void *bytes, uint32_t count, QKStack *&r_main_stack) {
    QKProjectCapsuleContext project = {nullptr, false};
    QKCapsule *reader = nullptr;
    if (!QKCapsuleCreate(QKModeCapsuleSection, &project, reader))
        return false;
    if (!QKCapsuleFillFromMemory(reader, bytes, count, true)) {
        QKCapsuleDestroy(reader);
        return false;
    }
    return ReadCapsule(reader, project, r_main_stack);
}

bool QKModeReadProjectCapsuleFile(QKStringRef native_path, QKStack *&r_main_stack) {
    QKProjectCapsuleContext project = {nullptr, false};
    QKCapsule *reader = nullptr;
    if (!QKCapsuleCreate(QKModeCapsuleSection, &project, reader))
        return false;
    if (!QKCapsuleFillFromFile(reader, native_path, 0, true)) {
        QKCapsuleDestroy(reader);
        return false;
    }
    return ReadCapsule(reader, project, r_main_stack);
}
