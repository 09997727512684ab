#include "engine/internal_commands.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/binary_patch.h"
#include "formats/image_section.h"
#include "formats/payload_archive.h"
#include "formats/payload_file_writer.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "platform/services/file_handle.h"
#include "platform/services/installer_platform.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "runtime/mode_hooks.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/expression_parser.h"
#include "script/parameter.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "script/varref.h"

namespace {

// ---------------------------------------------------------------------------------------
// The open payload: one archive per process, with the file it is read from.

// The payload's bytes read from a file as the archive needs them: the program's own file
// (the raw data of its ".payload" section) or the file a script named. Nothing of the file
// is mapped or held in memory beyond the block being read.
struct PayloadFile {
    QKFileHandle *file = nullptr;
    uint64_t base = 0;  // where the archive starts in the file
};

bool ReadPayloadFile(void *context, uint64_t offset, void *buffer, uint32_t length) {
    PayloadFile *source = static_cast<PayloadFile *>(context);
    if (!source->file->seek(int64_t(source->base + offset), kQKFileSeekSet))
        return false;
    uint8_t *at = static_cast<uint8_t *>(buffer);
    while (length != 0) {
        uint32_t got = 0;
        if (!source->file->read(at, length, got) || got == 0)
            return false;
        at += got;
        length -= got;
    }
    return true;
}

struct OpenPayload {
    QKPayloadArchive *archive = nullptr;
    PayloadFile source;
    // Extractions running (a "payloadProgress" handler may start another). A close asked
    // for meanwhile only marks the payload closing: the running extractions stop at their
    // next piece with "payload not open", and the last one to end frees the archive.
    uint32_t extracting = 0;
    bool closing = false;
    // The size and CRC-32 of the program's own image without its payload (the stand-in
    // entry's content), measured at the first describe.
    bool self_measured = false;
    uint64_t self_size = 0;
    uint32_t self_crc = 0;
};
OpenPayload s_payload;

bool PayloadIsOpen() {
    return s_payload.archive != nullptr && !s_payload.closing;
}

void FreePayload();

// Marks an extraction running for its lifetime.
class ExtractionScope {
public:
    ExtractionScope() { s_payload.extracting++; }
    ~ExtractionScope() {
        if (--s_payload.extracting == 0 && s_payload.closing)
            FreePayload();
    }
    ExtractionScope(const ExtractionScope &) = delete;
    ExtractionScope &operator=(const ExtractionScope &) = delete;
};

// ---------------------------------------------------------------------------------------
// Parsing helpers.

bool CharsAreExactly(const char16_t *chars, size_t count, const char *word) {
    size_t length = std::strlen(word);
    if (count != length)
        return false;
    for (size_t i = 0; i < length; i++)
        if (chars[i] != char16_t(uint8_t(word[i])))
            return false;
    return true;
}

bool TokenIsExactly(QKScriptTokenizer &tokenizer, const char *word) {
    return CharsAreExactly(tokenizer.getTokenChars(), tokenizer.getTokenLength(), word);
}

// The next token is a word equal to the text (case matters); otherwise it is left unread.
bool NextWordIs(QKScriptTokenizer &tokenizer, const char *word) {
    int32_t kind;
    int result = tokenizer.next(kind);
    if (result != kQKParseToken)
        return false;
    if (kind == kQKTokenKindWord && TokenIsExactly(tokenizer, word))
        return true;
    tokenizer.backup();
    return false;
}

bool AtEndOfStatement(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    int result = tokenizer.next(kind);
    if (result == kQKParseEndOfLine || result == kQKParseEndOfScript)
        return true;
    if (result == kQKParseToken)
        tokenizer.backup();
    return false;
}

bool ParseOperand(QKScriptTokenizer &tokenizer, QKExpression *&r_expression) {
    return tokenizer.parseExpression(false, true, r_expression) != 0;
}

// The factor-table keyword of the type (and which, unless 0) comes next.
bool NextKeywordIs(QKScriptTokenizer &tokenizer, QKTokenType type, uint16_t which) {
    return tokenizer.skipToken(kQKKeywordTableFactors, type, which) == kQKParseFound;
}

// ---------------------------------------------------------------------------------------
// The built-in nodes: up to three owned operands.

class Builtin : public QKStatement {
public:
    ~Builtin() override {
        delete first;
        delete second;
        delete third;
    }
    int parse(QKScriptTokenizer &) override { return 1; }

protected:
    // Evaluates an operand (absent: the empty string); false with the error recorded.
    static bool Text(QKExecutionContext &context, QKExpression *operand, uint16_t error, QKStringRef &r_text) {
        if (operand == nullptr)
            return QKStringCreateWithCString("", r_text);
        return context.evalExprAsString(operand, error, r_text);
    }
    QKExpression *first = nullptr;
    QKExpression *second = nullptr;
    QKExpression *third = nullptr;
};

class PayloadOpen : public Builtin {
public:
    int parse(QKScriptTokenizer &tokenizer) override {
        if (AtEndOfStatement(tokenizer))
            return 1;
        // A path is optional: a failed one is no failure of the statement.
        QKerrorsuppression++;
        if (!ParseOperand(tokenizer, first))
            first = nullptr;
        QKerrorsuppression--;
        return 1;
    }
    void exec(QKExecutionContext &context) override {
        if (s_payload.archive != nullptr) {
            // Opened again before a pending close took effect: it stays open.
            s_payload.closing = false;
            return;
        }
        QKSystemServices *services = QKSystemGetServices();
        PayloadFile source;
        uint64_t size = 0;
        const void *bytes = nullptr;
        if (first != nullptr) {
            QKStringRef path = nullptr, native = nullptr;
            if (!Text(context, first, 0, path))
                return;
            if (services != nullptr && QKSystemResolveToNative(path, native))
                source.file = services->openFile(native, kQKFileModeRead);
            QKValueRelease(path);
            QKValueRelease(native);
            if (source.file == nullptr) {
                context.assignTheResultCString("could not load paylod from file");
                return;
            }
            size = source.file->getSize();
        } else if (!FindOwnPayload(services, source, size, bytes)) {
            context.assignTheResultCString("could not find payload");
            return;
        }
        QKPayloadArchive *archive = nullptr;
        // The archive reads through the open payload's record, which lives until the close.
        s_payload.source = source;
        bool opened = source.file != nullptr
                          ? QKPayloadArchiveOpenSource({ReadPayloadFile, &s_payload.source}, size, archive)
                          : QKPayloadArchiveOpen(bytes, size, archive);
        if (!opened) {
            if (source.file != nullptr)
                source.file->close();
            s_payload.source = PayloadFile();
            QKStringRef text = nullptr;
            if (QKPayloadLastError() == kQKPayloadErrorUnsafeName && QKPayloadLastRefusedName() != nullptr &&
                QKStringFormat(text, "could not open payload: unsafe entry name \"%@\"", QKPayloadLastRefusedName()))
                context.setTheResultToValue(text);
            else
                context.assignTheResultCString("could not open payload");
            QKValueRelease(text);
            return;
        }
        s_payload.archive = archive;
        context.setTheResultToEmpty();
    }

private:
    // The program's own payload: the ".payload" section's size word, then the archive. Read
    // from the program's file when the platform names it (the loader's copy of the section
    // is never touched, so that its pages need not be in memory); from the mapped section
    // otherwise, as in tests over an image in memory, and then only when the section maps
    // the whole archive (the packer's maps only the size word).
    bool FindOwnPayload(QKSystemServices *services, PayloadFile &x_source, uint64_t &r_size, const void *&r_bytes) {
        uint32_t mapped = 0;
        const uint8_t *section = static_cast<const uint8_t *>(QKModeFindSection(".payload", &mapped));
        uint32_t word = 0;
        if (section == nullptr)
            return false;
        const QKInstallerPlatform *platform = QKInstallerGetPlatform();
        QKStringRef path = nullptr;
        if (services != nullptr && platform != nullptr && platform->image_path != nullptr && platform->image_path(path))
            x_source.file = services->openFile(path, kQKFileModeRead);
        QKValueRelease(path);
        if (x_source.file == nullptr) {
            if (mapped < 4)
                return false;
            std::memcpy(&word, section, 4);
            r_bytes = section + 4;
            r_size = word;
            return word > 16 && uint64_t(word) + 4 <= mapped;
        }
        uint64_t offset = 0;
        uint32_t raw_size = 0;
        uint8_t little[4] = {0, 0, 0, 0};
        bool found = QKImageFindSectionInFile(*x_source.file, ".payload", offset, raw_size) && raw_size >= 4 &&
                     ReadPayloadFile(&x_source, offset, little, 4);
        word = uint32_t(little[0]) | uint32_t(little[1]) << 8 | uint32_t(little[2]) << 16 | uint32_t(little[3]) << 24;
        if (!found || word <= 16 || uint64_t(word) + 4 > raw_size) {
            x_source.file->close();
            x_source = PayloadFile();
            return false;
        }
        x_source.base = offset + 4;
        r_size = word;
        return true;
    }
};

class PayloadClose : public Builtin {
public:
    void exec(QKExecutionContext &) override { QKInternalClosePayload(); }
};

bool AppendName(void *context, QKStringRef name) {
    QKStringRef list = static_cast<QKStringRef>(context);
    return (QKStringGetLength(list) == 0 || QKStringAppendChar(list, 4)) && QKStringAppend(list, name);
}

// ---------------------------------------------------------------------------------------
// The program's own image without its payload: the content of the payload's stand-in entry
// (formats/payload_archive.h), written from the running program's file. An installer that
// keeps its project in a side file gets the project back inside, from that file.
bool WriteSelfImage(QKImageEmit emit, void *context, uint64_t &r_size) {
    QKSystemServices *services = QKSystemGetServices();
    const QKInstallerPlatform *platform = QKInstallerGetPlatform();
    QKStringRef path = nullptr;
    if (services == nullptr || platform == nullptr || platform->image_path == nullptr || !platform->image_path(path))
        return false;
    QKFileHandle *image = services->openFile(path, kQKFileModeRead);
    uint8_t *capsule = nullptr;
    uint32_t capsule_length = 0;
    bool ok = image != nullptr;
    uint64_t offset = 0;
    uint32_t raw = 0, got = 0;
    uint8_t little[4] = {0, 0, 0, 0};
    ok = ok && QKImageFindSectionInFile(*image, ".project", offset, raw) && raw >= 4 &&
         image->seek(int64_t(offset), kQKFileSeekSet) && image->read(little, 4, got) && got == 4;
    if (ok && (little[3] & 0x80) != 0) {
        QKStringRef side = nullptr;
        QKFileHandle *file = nullptr;
        if (QKStringFormat(side, "%@.dat", path))
            file = services->openFile(side, kQKFileModeRead);
        QKValueRelease(side);
        uint64_t size = file != nullptr ? file->getSize() : 0;
        ok = file != nullptr && size > 0 && size < 0x7FFFFFF0u &&
             (capsule = static_cast<uint8_t *>(malloc(size_t(size)))) != nullptr &&
             file->read(capsule, uint32_t(size), got) && got == size;
        capsule_length = uint32_t(size);
        if (file != nullptr)
            file->close();
    }
    ok = ok && QKImageWriteWithoutPayload(*image, capsule, capsule_length, emit, context, r_size);
    free(capsule);
    if (image != nullptr)
        image->close();
    QKValueRelease(path);
    return ok;
}

bool CrcInto(void *context, const void *bytes, uint32_t count) {
    uint32_t &crc = *static_cast<uint32_t *>(context);
    crc = QKPayloadCrc32(crc, bytes, count);
    return true;
}

// The stand-in's size and CRC-32, measured once per open payload.
bool MeasureSelfImage(uint64_t &r_size, uint32_t &r_crc) {
    if (!s_payload.self_measured) {
        uint32_t crc = 0;
        uint64_t size = 0;
        if (!WriteSelfImage(CrcInto, &crc, size) || size > 0xFFFFFFFFu)
            return false;
        s_payload.self_size = size;
        s_payload.self_crc = crc;
        s_payload.self_measured = true;
    }
    r_size = s_payload.self_size;
    r_crc = s_payload.self_crc;
    return true;
}

// The stand-in's description and extraction: its true size, so that the space an install
// needs counts the uninstaller.
bool DescribeEntry(QKStringRef entry, QKPayloadEntryInfo &r_info) {
    if (!QKPayloadArchiveDescribe(s_payload.archive, entry, r_info))
        return false;
    if (!r_info.self_image)
        return true;
    uint64_t size = 0;
    if (!MeasureSelfImage(size, r_info.crc))
        return false;
    r_info.size = uint32_t(size);
    r_info.compressed_size = uint32_t(size);
    return true;
}

struct SelfImageWrite {
    QKPatchFileSink *sink;
    uint32_t crc;
    struct ExtractProgress *progress;  // "payloadProgress" after each piece, as for any entry
    uint64_t done, total;
};
bool SelfImagePiece(void *context, const void *bytes, uint32_t count);

class PayloadList : public Builtin {
public:
    void exec(QKExecutionContext &context) override {
        if (!PayloadIsOpen()) {
            context.assignTheResultCString("payload not open");
            return;
        }
        QKStringRef list = nullptr;
        if (!QKStringCreateMutable(0, list) || !QKPayloadArchiveList(s_payload.archive, AppendName, list)) {
            QKValueRelease(list);
            context.status = kQKExecutionStatusError;
            return;
        }
        context.setIt(list);
        QKValueRelease(list);
    }
};

class PayloadDescribe : public Builtin {
public:
    int parse(QKScriptTokenizer &tokenizer) override {
        if (!ParseOperand(tokenizer, first)) {
            QKParseErrorAtToken(kQKParseErrorInternalExpression, tokenizer);
            return 0;
        }
        return 1;
    }
    void exec(QKExecutionContext &context) override {
        QKStringRef entry = nullptr;
        if (!Text(context, first, kQKExecErrorInternalEntry, entry))
            return;
        QKPayloadEntryInfo info;
        QKStringRef text = nullptr;
        if (!PayloadIsOpen())
            context.assignTheResultCString("payload not open");
        else if (!DescribeEntry(entry, info))
            context.assignTheResultCString("describe failed");
        else if (QKStringFormat(text, ",%u,%u,,%u,", info.crc, info.size, info.compressed_size))
            context.setIt(text);
        QKValueRelease(text);
        QKValueRelease(entry);
    }
};

// What the extraction's progress callback works with.
struct ExtractProgress {
    QKExecutionContext *context;
    QKObjectHandle *target;
    QKStringRef entry;
    QKPayloadFileWriter *file; // none: the bytes go to `it`
    QKNameRef message;
};

// "payloadProgress" with the entry, the bytes done and the entry's size, to the object whose
// script extracts; false when the handler closed the payload (the extraction stops there).
bool SendProgress(ExtractProgress &progress, uint64_t done_bytes, uint64_t total) {
    // The handler may have deleted the object: then the message is simply not sent.
    QKObject *target = progress.target != nullptr ? progress.target->getObject() : nullptr;
    if (target != nullptr) {
        QKStringRef name = QKValueRetain(progress.entry);
        QKNumberRef done = nullptr, size = nullptr;
        QKParameter *parameters = nullptr, *second = nullptr, *third = nullptr;
        if (QKNumberCreateWithReal(double(done_bytes), done) && QKNumberCreateWithReal(double(total), size) &&
            QKParameter::createWithValueAndRelease(name, parameters) &&
            QKParameter::createWithValueAndRelease(done, second) &&
            QKParameter::createWithValueAndRelease(size, third)) {
            parameters->next = second;
            second->next = third;
            target->message(progress.message, parameters, false, true, false);
        } else {
            QKValueRelease(name);
            QKValueRelease(done);
            QKValueRelease(size);
            delete second;
        }
        QKParameter::deleteList(parameters);
    }
    return !s_payload.closing;
}

bool ExtractPiece(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t total) {
    ExtractProgress &progress = *static_cast<ExtractProgress *>(context);
    if (s_payload.closing)
        return false;
    if (progress.file != nullptr) {
        if (!progress.file->write(bytes, count))
            return false;
    } else {
        QKStringRef piece = nullptr;
        QKVarref *it = progress.context->getItVarref();
        bool ok = QKStringCreateWithNativeChars(static_cast<const char *>(bytes), count, piece) && it != nullptr &&
                  it->set(*progress.context, piece, kQKVariableSetAfter);
        QKValueRelease(piece);
        if (!ok)
            return false;
    }
    return SendProgress(progress, uint64_t(offset) + count, total);
}

bool SelfImagePiece(void *context, const void *bytes, uint32_t count) {
    SelfImageWrite &write = *static_cast<SelfImageWrite *>(context);
    write.crc = QKPayloadCrc32(write.crc, bytes, count);
    if (s_payload.closing || !write.sink->writeBytes(bytes, count))
        return false;
    write.done += count;
    return write.progress == nullptr || SendProgress(*write.progress, write.done, write.total);
}

uint8_t *ExtractRegion(void *context, uint32_t &r_capacity) {
    return static_cast<ExtractProgress *>(context)->file->nextRegion(r_capacity);
}

// An entry can inflate to at most about 1032 times its compressed size; a declared size
// beyond that is not believed before the data give it.
bool SizeIsPlausible(const QKPayloadEntryInfo &info) {
    return uint64_t(info.size) <= uint64_t(info.compressed_size) * 1032 + 1024;
}

// The local date and time of an MS-DOS time and date word; false for a date no calendar has.
bool DosDateTime(uint16_t dos_time, uint16_t dos_date, QKLocalDateTime &r_time) {
    r_time = {uint16_t(1980 + (dos_date >> 9)), uint16_t((dos_date >> 5) & 15), uint16_t(dos_date & 31),
              uint16_t(dos_time >> 11), uint16_t((dos_time >> 5) & 63), uint16_t((dos_time & 31) * 2)};
    return r_time.month >= 1 && r_time.month <= 12 && r_time.day >= 1 && r_time.hour < 24 && r_time.minute < 60 &&
           r_time.second < 60;
}

// System errors the messages tell apart (Windows' numbers, which the services report).
constexpr uint32_t kSystemErrorAccessDenied = 5;
constexpr uint32_t kSystemErrorSharingViolation = 32;
constexpr uint32_t kSystemErrorLockViolation = 33;
constexpr uint32_t kSystemErrorHandleDiskFull = 39;
constexpr uint32_t kSystemErrorDiskFull = 112;

// Why an extraction failed, in the words the script gets: the archive's reason when the
// extraction itself failed (extracted false), otherwise the file's.
const char *ExtractFailureText(const QKPatchFileSink *sink, bool extracted) {
    if (s_payload.closing)
        return "payload not open";
    switch (extracted ? kQKPayloadErrorCallbackRefused : QKPayloadLastError()) {
    case kQKPayloadErrorNoSuchEntry:
        return "extract failed: no such entry";
    case kQKPayloadErrorOutOfMemory:
        return "extract failed: out of memory";
    case kQKPayloadErrorCallbackRefused:
        break;
    default:
        return "extract failed: damaged entry";
    }
    if (sink == nullptr || sink->failure() == QKPatchFileSink::kFailureNone)
        return "extract failed";
    uint32_t error = sink->systemError();
    if (error == kSystemErrorDiskFull || error == kSystemErrorHandleDiskFull)
        return "extract failed: disk full";
    if (sink->failure() == QKPatchFileSink::kFailureReplace)
        return error == kSystemErrorSharingViolation || error == kSystemErrorLockViolation ||
                       error == kSystemErrorAccessDenied
                   ? "extract failed: destination in use"
                   : "extract failed: cannot replace the destination";
    return "extract failed: write error";
}

// Extracts the entry into the file at the native path and sets the result. The file is
// written beside its destination, sized up front, and takes its place only once the whole
// entry arrived with its size and CRC-32 checked; otherwise it is removed. An entry of more
// than one region inflates while a thread writes the regions before it.
void ExtractToFile(QKExecutionContext &context, QKSystemServices &services, QKStringRef native,
                   ExtractProgress &x_progress) {
    QKPatchFileSink sink(services);
    if (!sink.open(native)) {
        context.assignTheResultCString("could not open file");
        return;
    }
    QKPayloadEntryInfo info;
    bool described = QKPayloadArchiveDescribe(s_payload.archive, x_progress.entry, info);
    if (described && info.self_image) {
        // Written straight from the program's file; the CRC-32 measured at the describe
        // (when there was one) must come out again, or the file changed meanwhile.
        uint64_t size = 0;
        uint32_t crc = 0;
        SelfImageWrite write = {&sink, 0, &x_progress, 0, 0};
        bool ok = MeasureSelfImage(write.total, crc) && sink.presize(write.total) &&
                  WriteSelfImage(SelfImagePiece, &write, size) &&
                  (!s_payload.self_measured || (write.crc == s_payload.self_crc && size == s_payload.self_size));
        if (ok && !s_payload.closing && sink.commit())
            context.setTheResultToEmpty();
        else
            context.assignTheResultCString(ExtractFailureText(&sink, true));
        return;
    }
    QKPayloadFileWriter writer(sink);
    QKLocalDateTime time;
    if (described && DosDateTime(info.dos_time, info.dos_date, time))
        sink.setModificationTime(time);
    bool ready = !described || !SizeIsPlausible(info) || sink.presize(info.size);
    // Whether the archive delivered the entry; a refusal of the file's counts as delivered
    // here, so that the file's failure gives the text.
    bool extracted = ready;
    x_progress.file = &writer;
    if (ready && described && writer.start(info.size > QKPayloadFileWriter::kRegionSize)) {
        QKPayloadOutput output = {ExtractRegion, ExtractPiece, &x_progress};
        extracted = QKPayloadArchiveExtractTo(s_payload.archive, x_progress.entry, output);
    } else if (ready) {
        extracted = QKPayloadArchiveExtract(s_payload.archive, x_progress.entry, ExtractPiece, &x_progress);
    }
    // Every byte is written (or the writing has stopped) before the file is committed or
    // removed.
    bool written = writer.finish();
    x_progress.file = nullptr;
    if (ready && extracted && written && !s_payload.closing && sink.commit())
        context.setTheResultToEmpty();
    else
        context.assignTheResultCString(
            ExtractFailureText(&sink, !ready || extracted || QKPayloadLastError() == kQKPayloadErrorCallbackRefused));
}

class PayloadExtract : public Builtin {
public:
    int parse(QKScriptTokenizer &tokenizer) override {
        if (!ParseOperand(tokenizer, first) ||
            (NextKeywordIs(tokenizer, kQKTokenTypeTo, 0) && !ParseOperand(tokenizer, second))) {
            QKParseErrorAtToken(kQKParseErrorInternalExpression, tokenizer);
            return 0;
        }
        return 1;
    }
    void exec(QKExecutionContext &context) override {
        QKStringRef entry = nullptr, file = nullptr;
        if (!Text(context, first, kQKExecErrorInternalEntry, entry))
            return;
        if (!Text(context, second, kQKExecErrorInternalEntry, file)) {
            QKValueRelease(entry);
            return;
        }
        if (!PayloadIsOpen())
            context.assignTheResultCString("payload not open");
        else
            extract(context, entry, file);
        QKValueRelease(entry);
        QKValueRelease(file);
    }

private:
    static void extract(QKExecutionContext &context, QKStringRef entry, QKStringRef file) {
        ExtractProgress progress = {&context, nullptr, entry, nullptr, nullptr};
        if (context.object != nullptr)
            progress.target = context.object->getHandle();
        if (!QKNameCreateWithNativeChars("payloadProgress", 15, progress.message)) {
            context.status = kQKExecutionStatusError;
        } else if (!QKStringIsEmpty(file)) {
            QKSystemServices *services = QKSystemGetServices();
            QKStringRef native = nullptr;
            ExtractionScope scope;
            if (services == nullptr || !QKSystemResolveToNative(file, native))
                context.assignTheResultCString("could not open file");
            else
                ExtractToFile(context, *services, native, progress);
            QKValueRelease(native);
        } else {
            context.clearIt();
            ExtractionScope scope;
            if (QKPayloadArchiveExtract(s_payload.archive, entry, ExtractPiece, &progress) && !s_payload.closing)
                context.setTheResultToEmpty();
            else
                context.assignTheResultCString(ExtractFailureText(nullptr, false));
        }
        QKValueRelease(progress.message);
        if (progress.target != nullptr)
            progress.target->release();
    }
};

// A declared size beyond what the data can give (or beyond what memory gives) is refused
// before anything is read.
bool ReadWholeEntry(QKStringRef name, void *&r_bytes, uint32_t &r_size) {
    QKPayloadEntryInfo info;
    if (!QKPayloadArchiveDescribe(s_payload.archive, name, info) || !SizeIsPlausible(info))
        return false;
    return QKPayloadArchiveReadEntry(s_payload.archive, name, r_bytes, r_size);
}

class PayloadPatch : public Builtin {
public:
    int parse(QKScriptTokenizer &tokenizer) override {
        return ParseOperand(tokenizer, first) && NextKeywordIs(tokenizer, kQKTokenTypeTo, 0) &&
                       ParseOperand(tokenizer, second) &&
                       NextKeywordIs(tokenizer, kQKTokenTypePreposition, kQKPrepositionInto) &&
                       ParseOperand(tokenizer, third)
                   ? 1
                   : 0;
    }
    void exec(QKExecutionContext &context) override {
        QKStringRef patch = nullptr, base = nullptr, file = nullptr;
        bool evaluated = Text(context, first, kQKExecErrorInternalPatchEntry, patch) &&
                         Text(context, second, kQKExecErrorInternalBaseEntry, base) &&
                         Text(context, third, kQKExecErrorInternalOutputFile, file);
        if (evaluated && !PayloadIsOpen())
            context.assignTheResultCString("payload not open");
        else if (!evaluated || !apply(patch, base, file))
            context.assignTheResultCString("patch failed");
        QKValueRelease(patch);
        QKValueRelease(base);
        QKValueRelease(file);
    }

private:
    static bool apply(QKStringRef patch_name, QKStringRef base_name, QKStringRef file) {
        QKSystemServices *services = QKSystemGetServices();
        void *patch = nullptr, *base = nullptr;
        uint32_t patch_size = 0, base_size = 0;
        QKStringRef native = nullptr;
        bool ok = services != nullptr && ReadWholeEntry(patch_name, patch, patch_size) &&
                  ReadWholeEntry(base_name, base, base_size) && QKSystemResolveToNative(file, native);
        if (ok) {
            QKPatchFileSink sink(*services);
            QKPatchSource patch_source(patch, patch_size), old_data(base, base_size);
            ok = sink.open(native) && QKPatchApply(patch_source, old_data, sink);
        }
        free(patch);
        free(base);
        QKValueRelease(native);
        return ok;
    }
};

// The three probes: one operand, the answer in "the result" as true or false.
class Probe : public Builtin {
public:
    enum Kind { kTasks, kKey, kFile };
    explicit Probe(Kind kind) : m_kind(kind) {}
    int parse(QKScriptTokenizer &tokenizer) override { return ParseOperand(tokenizer, first) ? 1 : 0; }
    void exec(QKExecutionContext &context) override {
        static const uint16_t kErrors[] = {kQKExecErrorInternalModulePath, kQKExecErrorInternalKeyPath,
                                           kQKExecErrorInternalFilePath};
        QKStringRef path = nullptr;
        if (!Text(context, first, kErrors[m_kind], path))
            return;
        const QKInstallerPlatform *platform = QKInstallerGetPlatform();
        if (m_kind == kTasks) {
            QKStringRef list = nullptr;
            if (platform != nullptr && platform->list_tasks_with_module != nullptr &&
                platform->list_tasks_with_module(path, list))
                context.setTheResultToValue(list);
            else
                context.assignTheResultCString("");
            QKValueRelease(list);
        } else {
            bool (*probe)(QKStringRef) = platform == nullptr ? nullptr
                                         : m_kind == kKey    ? platform->can_delete_key
                                                             : platform->can_delete_file;
            context.setTheResultToBoolean(probe != nullptr && probe(path));
        }
        QKValueRelease(path);
    }

private:
    Kind m_kind;
};

// scheduleDelete path: the file (or empty folder) goes when the system next starts; the
// result is true when it was marked, false otherwise (a missing file, no rights, no platform).
class ScheduleDelete : public Builtin {
public:
    int parse(QKScriptTokenizer &tokenizer) override { return ParseOperand(tokenizer, first) ? 1 : 0; }
    void exec(QKExecutionContext &context) override {
        QKStringRef path = nullptr, native = nullptr;
        if (!Text(context, first, kQKExecErrorInternalFilePath, path))
            return;
        const QKInstallerPlatform *platform = QKInstallerGetPlatform();
        bool marked = platform != nullptr && platform->schedule_delete != nullptr &&
                      QKSystemResolveToNative(path, native) && platform->schedule_delete(native);
        context.setTheResultToBoolean(marked);
        QKValueRelease(path);
        QKValueRelease(native);
    }
};

class Nothing : public Builtin {
public:
    void exec(QKExecutionContext &) override {}
};

class ShowBalloon : public Builtin {
public:
    int parse(QKScriptTokenizer &tokenizer) override {
        return tokenizer.parseExpression(true, true, first) != 0 && ParseOperand(tokenizer, second) ? 1 : 0;
    }
    void exec(QKExecutionContext &context) override {
        QKStringRef title = nullptr, message = nullptr;
        if (Text(context, first, 0, title) && Text(context, second, 0, message)) {
            const QKInstallerPlatform *platform = QKInstallerGetPlatform();
            if (platform != nullptr && platform->show_balloon != nullptr)
                platform->show_balloon(title, message);
        }
        QKValueRelease(title);
        QKValueRelease(message);
    }
};

// An uninstaller's copy of itself in the temporary folder, which can remove the original's
// file and folder. In the original: runs the copy, waits for its status and puts it into
// `it`. In the copy: the result is "relayed" ("relayed marked" when the copy's file could only
// be marked for deletion at the next start) and `it` the original program's path.
class Relaunch : public Builtin {
public:
    void exec(QKExecutionContext &context) override {
        const QKInstallerPlatform *platform = QKInstallerGetPlatform();
        QKSystemServices *services = QKSystemGetServices();
        bool relayed = false, marked = false;
        int32_t status = 0;
        QKStringRef original = nullptr, path = nullptr;
        if (platform == nullptr || platform->relaunch == nullptr || services == nullptr ||
            !platform->relaunch(relayed, status, original, marked)) {
            context.assignTheResultCString("could not relaunch");
        } else if (relayed) {
            if (services->pathFromNative(original, path))
                context.setIt(path);
            context.assignTheResultCString(marked ? "relayed marked" : "relayed");
        } else {
            QKNumberRef number = nullptr;
            if (QKNumberCreateWithInteger(status, number))
                context.setIt(number);
            QKValueRelease(number);
            context.setTheResultToEmpty();
        }
        QKValueRelease(original);
        QKValueRelease(path);
    }
};

// In the copy: hands the status to the original and waits until it has ended (its file can
// then be removed); the result says when it did not.
class RelaunchDone : public Builtin {
public:
    int parse(QKScriptTokenizer &tokenizer) override { return ParseOperand(tokenizer, first) ? 1 : 0; }
    void exec(QKExecutionContext &context) override {
        int32_t status = 0;
        if (!context.evalExprAsInteger(first, kQKExecErrorInternalEntry, status))
            return;
        const QKInstallerPlatform *platform = QKInstallerGetPlatform();
        constexpr uint32_t kOriginalEndsWithin = 30000;
        if (platform == nullptr || platform->relaunch_done == nullptr ||
            !platform->relaunch_done(status, kOriginalEndsWithin))
            context.assignTheResultCString("the original did not end");
        else
            context.setTheResultToEmpty();
    }
};

struct BuiltinRow {
    const char *name;
    const char *subcommand;
    QKStatement *(*make)();
};
const BuiltinRow kBuiltins[] = {
    {"payload", "open", [] { return static_cast<QKStatement *>(new PayloadOpen); }},
    {"payload", "close", [] { return static_cast<QKStatement *>(new PayloadClose); }},
    {"payload", "list", [] { return static_cast<QKStatement *>(new PayloadList); }},
    {"payload", "describe", [] { return static_cast<QKStatement *>(new PayloadDescribe); }},
    {"payload", "extract", [] { return static_cast<QKStatement *>(new PayloadExtract); }},
    {"payload", "patch", [] { return static_cast<QKStatement *>(new PayloadPatch); }},
    {"listTasksWithModule", nullptr, [] { return static_cast<QKStatement *>(new Probe(Probe::kTasks)); }},
    {"canDeleteKey", nullptr, [] { return static_cast<QKStatement *>(new Probe(Probe::kKey)); }},
    {"canDeleteFile", nullptr, [] { return static_cast<QKStatement *>(new Probe(Probe::kFile)); }},
    {"bounce", nullptr, [] { return static_cast<QKStatement *>(new Nothing); }},
    {"bounceCancel", nullptr, [] { return static_cast<QKStatement *>(new Nothing); }},
    {"showBalloon", nullptr, [] { return static_cast<QKStatement *>(new ShowBalloon); }},
    {"scheduleDelete", nullptr, [] { return static_cast<QKStatement *>(new ScheduleDelete); }},
    {"relaunch", nullptr, [] { return static_cast<QKStatement *>(new Relaunch); }},
    {"relaunchDone", nullptr, [] { return static_cast<QKStatement *>(new RelaunchDone); }},
};

} // namespace

namespace {

void FreePayload() {
    QKPayloadArchiveFree(s_payload.archive);
    if (s_payload.source.file != nullptr)
        s_payload.source.file->close();
    QKPayloadFileWriter::ReleaseRing();
    s_payload = OpenPayload();
}

} // namespace

void QKInternalClosePayload() {
    if (s_payload.archive == nullptr)
        return;
    if (s_payload.extracting != 0) {
        s_payload.closing = true;
        return;
    }
    FreePayload();
}

QKInternalCommand::~QKInternalCommand() {
    delete builtin;
}

int QKInternalCommand::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindWord) {
        QKParseErrorAtToken(kQKParseErrorInternalName, tokenizer);
        return 0;
    }
    // The name, kept: looking for a subcommand reads further tokens.
    std::u16string name(tokenizer.getTokenChars(), tokenizer.getTokenLength());
    for (const BuiltinRow &row : kBuiltins) {
        if (!CharsAreExactly(name.data(), name.size(), row.name))
            continue;
        if (row.subcommand != nullptr && !NextWordIs(tokenizer, row.subcommand))
            continue;
        builtin = row.make();
        break;
    }
    if (builtin == nullptr) {
        QKParseErrorAtToken(kQKParseErrorInternalName, tokenizer);
        return 0;
    }
    builtin->recordPosition(tokenizer);
    if (builtin->parse(tokenizer) == 0)
        return 0;
    if (!AtEndOfStatement(tokenizer)) {
        QKParseErrorAtToken(kQKParseErrorInternalEnd, tokenizer);
        return 0;
    }
    return 1;
}

void QKInternalCommand::exec(QKExecutionContext &context) {
    builtin->exec(context);
    if (context.status != kQKExecutionStatusNormal)
        context.status = kQKExecutionStatusError;
}

// The installer mode's statement for a code the statement factory has no class of: the
// "_internal" node for code 55, none for any other. Set during static initialisation, so
// that every program that links the engine parses "_internal"; the engine's link options
// name the anchor, which pulls this file from the archive.
static QKStatement *QKInternalNewStatement(uint32_t code) {
    return code == kQKStatementCodeInternal ? new QKInternalCommand : nullptr;
}
[[maybe_unused]] static const bool s_statement_registered = (QKModeNewStatement = QKInternalNewStatement, true);

extern "C" {
extern const char QKInternalCommandsAnchor;
const char QKInternalCommandsAnchor = 0;
}
