// Stack files in and out of the dispatcher. A binary stack file:
//
//   header     8 bytes "SFLN" and four version characters (0-9, A-Z = 10-35, a-z = 36-61;
//              v = c1 * 1000 + c2 * 100 + c3 * 10 + c4), or before 2700 a 255-byte text
//              header whose "# Quenlark d.d" line gives the version
//   charset    1 byte: 0 native, else legacy strings are Mac Roman
//   reserved   1 byte, written 2
//   preamble   a C string of width 2, written empty
//   stack      tag 3 and the stack record, then its substacks (tag 3 each)
//   end        tag 0
//
// A script-only stack file is text: its first line the word script and the stack's name
// quoted, the rest its script; written as UTF-8 with a byte-order mark.
//
// Saving never writes over the old file: the new one is written beside it and, once
// complete, put in its place (the old one kept as "%@~" until then), so a failed save
// leaves the old file as it was.
#include "stacks/dispatcher.h"

#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "runtime/predefined_names.h"
#include "objects/object_record.h"
#include "stacks/stack.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_contents.h"
#include "platform/services/file_streams.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"
#include "stacks/logical_font_table.h"
#include "stacks/hypercard/hypercard_import.h"
#include "formats/stream_primitives.h"
#include "util/cstring.h"

#include <cstdio>
#include <cstring>
#include <new>

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kTextHeaderSize = 255;
constexpr uint32_t kNewestVersion = 7000;
constexpr uint8_t kStackTag = 3;
constexpr uint8_t kEndTag = 0;

static const char kTextHeader[] = "#!/bin/sh\n"
                                  "# Quenlark 2.4 stack\n"
                                  "# The following is not ASCII text,\n"
                                  "# so now would be a good time to q out of more\f\n"
                                  "exec qk $0 \"$@\"\n";
static_assert(sizeof kTextHeader - 1 == 130, "the text header is 130 bytes and 125 zeros");
static const char kTextHeaderMark[] = "# Quenlark ";

static const char *const kCorrupted = "stack is corrupted, check for ~ backup file";
static const char *const kWriteError = "Error writing stack (disk full?)";

// ---------------------------------------------------------------------------------------
// Files through the services object, by engine path.

// With the resolved path it was opened by, when asked for.
static QKFileHandle *OpenFile(QKStringRef path, uint32_t mode, QKStringRef *r_resolved = nullptr) {
    QKStringRef resolved = nullptr;
    QKFileHandle *file = nullptr;
    if (QKSystemResolvePath(path, resolved))
        file = QKSystemOpenFile(resolved, mode, false, false, 0);
    if (file != nullptr && r_resolved != nullptr)
        *r_resolved = resolved;
    else
        QKValueRelease(resolved);
    return file;
}

enum PathKind { kPathNone, kPathFile, kPathFolder };

static PathKind KindOf(QKStringRef path, bool *r_write_protected = nullptr) {
    QKStringRef native = nullptr;
    PathKind kind = kPathNone;
    if (QKSystemResolveToNative(path, native)) {
        QKSystemServices *services = QKSystemGetServices();
        if (services->folderExists(native))
            kind = kPathFolder;
        else if (services->fileExists(native))
            kind = kPathFile;
        if (r_write_protected != nullptr)
            *r_write_protected = kind == kPathFile && services->isReadOnly(native);
    }
    QKValueRelease(native);
    return kind;
}

static bool DeleteFile(QKStringRef path) {
    QKStringRef native = nullptr;
    bool done = QKSystemResolveToNative(path, native) && QKSystemGetServices()->deleteFile(native);
    QKValueRelease(native);
    return done;
}

static bool RenameFile(QKStringRef from, QKStringRef to) {
    QKStringRef native_from = nullptr, native_to = nullptr;
    bool done = QKSystemResolveToNative(from, native_from) && QKSystemResolveToNative(to, native_to) &&
                QKSystemGetServices()->renameFileOrFolder(native_from, native_to);
    QKValueRelease(native_from);
    QKValueRelease(native_to);
    return done;
}

// The permission bits of a new stack file: 0777 without the mask's bits, and without the
// execute bit of each class whose read bit the mask removes.
static uint32_t PermissionsForMask(uint32_t mask) {
    uint32_t permissions = ~mask & 0777;
    if ((mask & 0400) != 0)
        permissions &= ~0100u;
    if ((mask & 0040) != 0)
        permissions &= ~0010u;
    if ((mask & 0004) != 0)
        permissions &= ~0001u;
    return permissions;
}

static void ApplyPermissions(QKStringRef path) {
    QKSystemServices *services = QKSystemGetServices();
    uint32_t mask = services->umask(0);
    services->umask(mask);
    QKStringRef native = nullptr;
    if (QKSystemResolveToNative(path, native))
        services->setFilePermissions(native, PermissionsForMask(mask));
    QKValueRelease(native);
}

static void SetResult(const char *text) {
    QKPlatformResultSetCString(text);
}

static void SetResultUnlessSet(const char *text) {
    if (QKPlatformResultHoldsNoValue())
        QKPlatformResultSetCString(text);
}

// ---------------------------------------------------------------------------------------
// The header.

static int32_t VersionDigit(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    return -1;
}

// The text header: "# Quenlark " after a line feed that no carriage return precedes, then
// the version as "d.d".
static uint32_t CheckTextHeader(const uint8_t *bytes, uint32_t &r_version) {
    uint32_t length = uint32_t(strnlen(reinterpret_cast<const char *>(bytes), kTextHeaderSize));
    uint32_t mark_length = sizeof kTextHeaderMark - 1;
    uint32_t k = 0;
    while (k + mark_length <= length && memcmp(bytes + k, kTextHeaderMark, mark_length) != 0)
        k++;
    if (k + mark_length > length)
        return kQKStreamError;
    if (k == 0 || bytes[k - 1] != '\n' || (k >= 2 && bytes[k - 2] == '\r')) {
        SetResult("stack was corrupted by a non-binary file transfer");
        return kQKStreamError;
    }
    uint32_t major = k + mark_length, minor = major + 2;
    if (minor >= length || bytes[major] < '0' || bytes[major] > '9' || bytes[minor] < '0' || bytes[minor] > '9')
        return kQKStreamError;
    r_version = uint32_t(bytes[major] - '0') * 1000 + uint32_t(bytes[minor] - '0') * 100;
    return kQKStreamOk;
}

uint32_t QKDispatcher::checkStackFileHeader(QKFileHandle *stream, uint32_t &r_version) {
    uint8_t bytes[kTextHeaderSize];
    if (QKSystemReadExactly(bytes, kHeaderSize, stream) != kQKStreamOk)
        return kQKStreamError;
    if (memcmp(bytes, "SFLN", 4) == 0) {
        uint32_t version = 0;
        for (int i = 4; i < 8; i++) {
            int32_t digit = VersionDigit(bytes[i]);
            if (digit < 0)
                return kQKStreamError;
            version = version * 10 + uint32_t(digit);
        }
        r_version = version;
        return kQKStreamOk;
    }
    if (QKSystemReadExactly(bytes + kHeaderSize, kTextHeaderSize - kHeaderSize, stream) != kQKStreamOk)
        return kQKStreamError;
    return CheckTextHeader(bytes, r_version);
}

static uint32_t WriteHeader(QKFileHandle *stream, uint32_t version) {
    uint32_t status;
    if (version >= 2700) {
        const char *header = version >= 7000 ? "SFLN7000" : version >= 5500 ? "SFLN5500" : "SFLN2700";
        status = QKSystemWrite(header, 1, kHeaderSize, stream);
    } else {
        uint8_t text[kTextHeaderSize] = {};
        memcpy(text, kTextHeader, sizeof kTextHeader - 1);
        status = QKSystemWrite(text, 1, kTextHeaderSize, stream);
    }
    // The character set (native), the reserved byte, an empty preamble.
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(0, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(2, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt16(0, stream);
    return status;
}

// ---------------------------------------------------------------------------------------
// Reading binary stacks.

static uint32_t ReadPreamble(QKFileHandle *stream) {
    uint8_t charset = 0, reserved = 0;
    uint32_t status = QKStreamReadUInt8(charset, stream);
    if (status == kQKStreamOk)
        status = QKStreamReadUInt8(reserved, stream);
    char *preamble = nullptr;
    if (status == kQKStreamOk)
        status = QKStreamReadRawCString(preamble, stream, 2);
    QKMemoryDeallocate(preamble);
    if (status == kQKStreamOk)
        QKStreamTranslateChars = charset != 0;
    return status;
}

static void DeleteWithMessagesLocked(QKStack *stack) {
    bool locked = QKlockmessages;
    QKlockmessages = true;
    delete stack;
    QKlockmessages = locked;
}

// The stack record (tag 3), the substacks and the end tag into a new stack.
uint32_t QKDispatcher::readBinaryStack(QKFileHandle *stream, uint32_t version, QKObject *parent, QKStringRef path,
                                       QKStack *&r_stack) {
    QKStack *stack = nullptr;
    if (!QKModeCreateStack(stack))
        return kQKStreamError;
    stack->setParent(parent);
    stack->setFileName(path);
    uint8_t tag = 0;
    uint32_t status = QKStreamReadUInt8(tag, stream);
    if (status == kQKStreamOk && tag != kStackTag)
        status = kQKStreamError;
    if (status == kQKStreamOk)
        status = stack->load(stream, version);
    if (status == kQKStreamOk)
        status = stack->loadSubstacks(stream, version);
    if (status == kQKStreamOk)
        status = QKStreamReadUInt8(tag, stream);
    if (status == kQKStreamOk && tag != kEndTag)
        status = kQKStreamError;
    if (status != kQKStreamOk) {
        DeleteWithMessagesLocked(stack);
        return kQKStreamError;
    }
    r_stack = stack;
    return kQKStreamOk;
}

uint32_t QKDispatcher::readStackFromStream(QKFileHandle *stream, QKStack *&r_stack) {
    uint32_t version = 0;
    if (checkStackFileHeader(stream, version) != kQKStreamOk || ReadPreamble(stream) != kQKStreamOk)
        return kQKStreamError;
    QKpendingbehaviors = false;
    QKStack *stack = nullptr;
    if (readBinaryStack(stream, version, this, QKenginepath, stack) != kQKStreamOk)
        return kQKStreamError;
    stack->insertTo(m_main_stacks);
    if (QKpendingbehaviors)
        stack->resolveBehaviors();
    r_stack = stack;
    return kQKStreamOk;
}

QKStack *QKDispatcher::findMainStackByName(QKNameRef name) {
    QKListNode *node = m_main_stacks;
    if (node == nullptr)
        return nullptr;
    do {
        if (static_cast<QKStack *>(node)->hasName(name))
            return static_cast<QKStack *>(node);
        node = node->next();
    } while (node != m_main_stacks);
    return nullptr;
}

// A stack just read: its name may belong to a main stack already open.
uint32_t QKDispatcher::registerStack(QKStack *stack, QKStringRef path, QKStack *&r_stack) {
    QKStack *open = findMainStackByName(stack->getName());
    if (open == nullptr) {
        appendStack(stack);
        stack->holdResources(false);
        if (QKpendingbehaviors)
            stack->resolveBehaviors();
        stack->realizeAttributes(false);
        r_stack = stack;
        return kQKStreamOk;
    }
    QKNameRef name = QKValueRetain(stack->getName());
    DeleteWithMessagesLocked(stack);
    r_stack = open;
    if (!QKStringIsEqualTo(open->getFileName() != nullptr ? open->getFileName() : kQKEmptyString, path,
                           kQKStringOptionCaseless)) {
        QKCard *card = QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
        if (card != nullptr)
            card->messageWithTwoStrings(QKN_reloadStack, QKNameGetString(name), path);
        // The handler may have closed or replaced it.
        r_stack = findMainStackByName(name);
    }
    QKValueRelease(name);
    return kQKStreamOk;
}

// ---------------------------------------------------------------------------------------
// Reading text: script-only stacks and the plain script the engine may be started on.

static uint32_t ReadWholeFile(QKFileHandle *stream, uint8_t *&r_bytes, uint32_t &r_count) {
    if (QKSystemSeekSet(stream, 0) != kQKStreamOk)
        return kQKStreamError;
    uint64_t size = QKSystemGetFileSize(stream);
    if (size > UINT32_MAX - 2)
        return kQKStreamError;
    uint8_t *bytes = nullptr;
    if (!QKMemoryAllocate(size_t(size) + 2, bytes))
        return kQKStreamError;
    if (QKSystemReadExactly(bytes, uint32_t(size), stream) != kQKStreamOk) {
        QKMemoryDeallocate(bytes);
        return kQKStreamError;
    }
    r_bytes = bytes;
    r_count = uint32_t(size);
    return kQKStreamOk;
}

// The text by its byte-order mark (UTF-8, UTF-16 of either order; anything else native),
// with its line endings made line feeds.
static bool DecodeText(const uint8_t *bytes, uint32_t count, QKStringRef &r_text) {
    uint32_t detected = QKSystemDetectTextEncodingOfBytes(bytes, count);
    uint32_t skip = 0;
    QKStringEncoding encoding = kQKStringEncodingNative;
    if (detected == kQKFileEncodingUTF8) {
        skip = 3;
        encoding = kQKStringEncodingUTF8;
    } else if (detected == kQKFileEncodingUTF16LE || detected == kQKFileEncodingUTF16BE) {
        skip = 2;
        encoding = detected == kQKFileEncodingUTF16LE ? kQKStringEncodingUTF16LE : kQKStringEncodingUTF16BE;
    }
    QKStringRef raw = nullptr;
    if (!QKStringCreateWithBytes(bytes + skip, count - skip, encoding, false, raw))
        return false;
    return QKStringNormaliseLineEndingsAndRelease(raw, r_text);
}

// The header "script "Name"" alone on the first line of tokens; the script is the text
// after the line it ends on.
static bool ParseScriptOnlyHeader(QKStringRef text, QKStringRef &r_name, QKStringRef &r_script) {
    QKScriptTokenizer tokenizer;
    if (!tokenizer.initForScript(nullptr, nullptr, text))
        return false;
    QKerrorsuppression++;
    int32_t kind = 0;
    bool header = tokenizer.next(kind) == kQKParseToken && kind == kQKTokenKindWord && tokenizer.tokenIs("script");
    header = header && tokenizer.next(kind) == kQKParseToken && kind == kQKTokenKindLiteral;
    QKStringRef name = nullptr;
    if (header && !QKStringCreateWithChars(tokenizer.getTokenChars(), tokenizer.getTokenLength(), name))
        header = false;
    uint16_t line = tokenizer.getLine();
    int after = header ? tokenizer.next(kind) : kQKParseError;
    QKerrorsuppression--;
    if (!header || (after != kQKParseEndOfLine && after != kQKParseEndOfScript)) {
        QKValueRelease(name);
        return false;
    }
    // The script starts after the line feed that ends the header's line.
    uint32_t length = QKStringGetLength(text), start = length;
    uint16_t seen = 0;
    for (uint32_t i = 0; i < length; i++) {
        if (QKStringGetCharAtIndex(text, i) == '\n' && ++seen == line) {
            start = i + 1;
            break;
        }
    }
    if (!QKStringCopySubstring(text, start, length - start, r_script)) {
        QKValueRelease(name);
        return false;
    }
    r_name = name;
    return true;
}

static QKObject *ParentForNewStack(QKDispatcher *dispatcher) {
    return dispatcher->getStacks() != nullptr ? static_cast<QKObject *>(dispatcher->getStacks()) : dispatcher;
}

static QKStack *MakeScriptOnlyStack(QKDispatcher *dispatcher, QKStringRef path, QKStringRef name, QKStringRef script) {
    QKStack *stack = nullptr;
    QKNameRef stack_name = nullptr;
    if (!QKModeCreateStack(stack))
        return nullptr;
    stack->setParent(ParentForNewStack(dispatcher));
    stack->setFileName(path);
    if (!QKNameCreate(name, stack_name)) {
        delete stack;
        return nullptr;
    }
    stack->assignName(stack_name);
    QKValueRelease(stack_name);
    stack->setFlag(false, kQKObjectFlagVisible);
    if (!stack->setScriptText(script)) {
        DeleteWithMessagesLocked(stack);
        return nullptr;
    }
    return stack;
}

// The text handed to the standalone script: native up to any zero byte, a line feed added.
static bool LoadStandaloneScript(QKStack *stack, const uint8_t *bytes, uint32_t count) {
    uint32_t length = uint32_t(strnlen(reinterpret_cast<const char *>(bytes), count));
    char *text = nullptr;
    QKStringRef script = nullptr;
    if (!QKMemoryAllocate(size_t(length) + 2, text))
        return false;
    memcpy(text, bytes, length);
    text[length] = '\n';
    if (!QKStringCreateWithNativeCharsBuffer(text, length + 1, length + 2, script)) {
        QKMemoryDeallocate(text);
        return false;
    }
    bool loaded = stack->loadStandaloneScript(script);
    QKValueRelease(script);
    return loaded;
}

// The engine started on a plain script file: it runs it without a user interface as the
// only main stack.
static uint32_t ReadPlainScript(QKDispatcher *dispatcher, QKFileHandle *stream, QKStack *&r_stack) {
    QKnoui = true;
    if (QKdisplay == nullptr)
        QKdisplay = new (std::nothrow) QKDisplay;
    QKStack *stack = nullptr;
    if (!QKModeCreateStack(stack))
        return kQKStreamError;
    stack->assignNameFromCString("sflScript");
    dispatcher->appendStack(stack);
    QKhomestack = stack;
    QKdefaultstack = stack;
    uint8_t *bytes = nullptr;
    uint32_t count = 0;
    bool loaded = ReadWholeFile(stream, bytes, count) == kQKStreamOk && LoadStandaloneScript(stack, bytes, count);
    QKMemoryDeallocate(bytes);
    if (!loaded) {
        // A script that cannot run leaves no stack behind.
        dispatcher->destroyStack(stack, true);
        return kQKStreamError;
    }
    r_stack = stack;
    return kQKStreamOk;
}

uint32_t QKDispatcher::readTextStack(QKStringRef path, QKFileHandle *stream, QKStack *&r_stack) {
    QKPlatformResultClear();
    uint8_t *bytes = nullptr;
    uint32_t count = 0;
    if (ReadWholeFile(stream, bytes, count) != kQKStreamOk) {
        SetResult("unable to read file");
        return kQKStreamError;
    }
    QKStringRef text = nullptr, name = nullptr, script = nullptr;
    bool script_only = DecodeText(bytes, count, text) && ParseScriptOnlyHeader(text, name, script);
    QKMemoryDeallocate(bytes);
    QKValueRelease(text);
    if (script_only) {
        QKStack *stack = MakeScriptOnlyStack(this, path, name, script);
        QKValueRelease(name);
        QKValueRelease(script);
        if (stack == nullptr) {
            SetResultUnlessSet(kCorrupted);
            return kQKStreamError;
        }
        QKpendingbehaviors = false;
        return registerStack(stack, path, r_stack);
    }
    if (QKSystemSeekSet(stream, 0) != kQKStreamOk)
        return kQKStreamError;
    if (m_main_stacks == nullptr)
        return ReadPlainScript(this, stream, r_stack);
    if (importOlderStack(path, stream, r_stack) == kQKStreamOk)
        return kQKStreamOk;
    SetResult("file is not a stack");
    return kQKStreamError;
}

// A stack of the older card-stack format, converted. The new stack keeps no file name, so
// that a plain save never writes over the older file.
uint32_t QKDispatcher::importOlderStack(QKStringRef path, QKFileHandle *stream, QKStack *&r_stack) {
    QKStack *stack = nullptr;
    if (QKHyperCardStackImport(path, stream, stack) != kQKHyperCardOk || stack == nullptr)
        return kQKStreamError;
    stack->setParent(ParentForNewStack(this));
    QKpendingbehaviors = false;
    uint32_t status = registerStack(stack, path, r_stack);
    // A log with entries beyond its loading line is shown in the environment's status stack.
    if (status != kQKStreamOk || r_stack == nullptr || QKlockerrordialogs ||
        QKhypercard.log.size() <= QKhypercard.log_start || QKdefaultstack == nullptr)
        return status;
    QKStringRef name = nullptr;
    if (!QKStringCreateWithCString("HyperCard Import Status", name))
        return status;
    QKStack *report = findStackByName(name);
    QKValueRelease(name);
    if (report != nullptr && report != r_stack) {
        QKRectangle reference = QKdefaultstack->getRect();
        r_stack->open();
        report->openInMode(reference, 3, nullptr, 0);
    }
    return status;
}

uint32_t QKDispatcher::readFile(QKStringRef path, QKStringRef name, QKFileHandle *stream, QKStack *&r_stack) {
    r_stack = nullptr;
    uint32_t version = 0;
    if (checkStackFileHeader(stream, version) != kQKStreamOk)
        return readTextStack(path, stream, r_stack);
    if (version > kNewestVersion) {
        SetResult("stack was produced by a newer version");
        return kQKStreamError;
    }
    QKpendingbehaviors = false;
    if (ReadPreamble(stream) != kQKStreamOk) {
        SetResult(kCorrupted);
        return kQKStreamError;
    }
    QKPlatformResultClear();
    QKStack *stack = nullptr;
    if (readBinaryStack(stream, version, ParentForNewStack(this), path, stack) != kQKStreamOk) {
        SetResultUnlessSet(kCorrupted);
        return kQKStreamError;
    }
    // Only the main stack's own groups: loadSubstacks marked the substacks'.
    stack->markSharedGroups();
    return registerStack(stack, path, r_stack);
}

uint32_t QKDispatcher::loadFile(QKStringRef path, QKStringRef name, QKFileHandle *stream, QKStack *&r_stack) {
    uint32_t status = readFile(path != nullptr ? path : kQKEmptyString, name != nullptr ? name : kQKEmptyString,
                               stream, r_stack);
    QKLogicalFontTableClear();
    return status;
}

// ---------------------------------------------------------------------------------------
// Finding stack files.

// Reads the file when it opens; false when it does not.
static bool TryStackFile(QKDispatcher *dispatcher, QKStringRef path, QKStringRef name, uint32_t &r_status,
                         QKStack *&r_stack) {
    QKStringRef resolved = nullptr;
    QKFileHandle *file = OpenFile(path, kQKFileModeRead, &resolved);
    if (file == nullptr)
        return false;
    r_status = dispatcher->readFile(resolved, name, file, r_stack);
    QKSystemCloseFile(file);
    QKValueRelease(resolved);
    return true;
}

static bool TryInFolder(QKDispatcher *dispatcher, QKStringRef folder, const char *sub, QKStringRef name,
                        uint32_t &r_status, QKStack *&r_stack) {
    QKStringRef path = nullptr;
    if (!QKStringFormat(path, "%@/%s%@", folder, sub, name))
        return false;
    bool opened = TryStackFile(dispatcher, path, name, r_status, r_stack);
    QKValueRelease(path);
    return opened;
}

// Each folder of a ";"-separated list.
static bool TryInFolderList(QKDispatcher *dispatcher, const char *variable, QKStringRef name, uint32_t &r_status,
                            QKStack *&r_stack) {
    QKStringRef variable_name = nullptr, list = nullptr;
    bool opened = false;
    if (QKStringCreateWithCString(variable, variable_name) && QKSystemGetEnvironmentVariable(variable_name, list)) {
        uint32_t length = QKStringGetLength(list);
        for (uint32_t start = 0; start <= length && !opened;) {
            uint32_t end = start;
            while (end < length && QKStringGetCharAtIndex(list, end) != ';')
                end++;
            QKStringRef folder = nullptr;
            if (end > start && QKStringCopySubstring(list, start, end - start, folder))
                opened = TryInFolder(dispatcher, folder, "", name, r_status, r_stack);
            QKValueRelease(folder);
            start = end + 1;
        }
    }
    QKValueRelease(variable_name);
    QKValueRelease(list);
    return opened;
}

static bool TryInHome(QKDispatcher *dispatcher, QKStringRef name, uint32_t &r_status, QKStack *&r_stack) {
    QKStringRef variable_name = nullptr, home = nullptr, folder = nullptr;
    bool opened = false;
    if (QKStringCreateWithCString("HOME", variable_name) && QKSystemGetEnvironmentVariable(variable_name, home) &&
        !QKStringIsEmpty(home)) {
        uint32_t length = QKStringGetLength(home);
        if (QKStringGetCharAtIndex(home, length - 1) == '/')
            length--;
        if (QKStringCopySubstring(home, 0, length, folder)) {
            opened = TryInFolder(dispatcher, folder, "", name, r_status, r_stack) ||
                     TryInFolder(dispatcher, folder, "stacks/", name, r_status, r_stack) ||
                     TryInFolder(dispatcher, folder, "components/", name, r_status, r_stack);
        }
    }
    QKValueRelease(variable_name);
    QKValueRelease(home);
    QKValueRelease(folder);
    return opened;
}

// Along the search order: the name, its last step in the current folder, the start and
// program folders, "QKPATH", "PATH" and "HOME". An elevated process skips the places anyone
// may have put a file of that name: the current folder (the name taken relative to it, its
// last step there and the folder the engine started in) and "PATH"; a name with a folder of
// its own is still opened as named.
uint32_t QKDispatcher::openStackFile(QKStringRef name, QKStack *&r_stack) {
    r_stack = nullptr;
    uint32_t status = kQKStreamError;
    QKSystemServices *services = QKSystemGetServices();
    if (QKStringIsEmpty(name) || services == nullptr)
        return status;
    const bool elevated = services->isElevated();
    uint32_t length = QKStringGetLength(name), slash = length;
    while (slash > 0 && QKStringGetCharAtIndex(name, slash - 1) != '/')
        slash--;
    bool has_folder = slash > 0;
    for (uint32_t i = 0; i < length && !has_folder; i++)
        has_folder = QKStringGetCharAtIndex(name, i) == '\\' || QKStringGetCharAtIndex(name, i) == ':';
    if ((!elevated || has_folder) && TryStackFile(this, name, name, status, r_stack))
        return status;
    QKStringRef leaf = nullptr;
    bool opened = !elevated && slash > 0 && QKStringCopySubstring(name, slash, length - slash, leaf) &&
                  TryStackFile(this, leaf, name, status, r_stack);
    QKValueRelease(leaf);
    if (opened)
        return status;
    if (m_engine_folder != nullptr) {
        for (const char *folder_text : {elevated ? nullptr : m_start_folder, m_engine_folder}) {
            QKStringRef folder = nullptr;
            if (folder_text != nullptr && QKStringCreateWithCString(folder_text, folder))
                opened = TryInFolder(this, folder, "", name, status, r_stack);
            QKValueRelease(folder);
            if (opened)
                return status;
        }
    }
    if (TryInFolderList(this, "QKPATH", name, status, r_stack) ||
        (!elevated && TryInFolderList(this, "PATH", name, status, r_stack)) || TryInHome(this, name, status, r_stack))
        return status;
    return kQKStreamError;
}

struct NameSearch {
    QKNameRef name;
    QKStack *found;
};

static bool FindSubstackByName(QKStack *stack, void *argument) {
    NameSearch *search = static_cast<NameSearch *>(argument);
    search->found = stack->findStackByName(search->name);
    return search->found == nullptr;
}

static bool FindByFileName(QKStack *stack, void *argument) {
    NameSearch *search = static_cast<NameSearch *>(argument);
    if (stack->getFileName() != nullptr &&
        QKStringIsEqualTo(stack->getFileName(), QKNameGetString(search->name), kQKStringOptionCaseless))
        search->found = stack;
    return search->found == nullptr;
}

// The file name made from a stack name: lower case, with the characters that paths or
// shells treat specially (and white space) as "_".
static bool FileNameOfStackName(QKStringRef name, QKStringRef &r_file) {
    static const char kReplaced[] = "\r\n\t *?<>/\\()[]{}|'`\"";
    QKStringRef file = nullptr;
    if (!QKStringMutableCopy(name, file) || !QKStringLowercase(file, QKLocaleGetBasic())) {
        QKValueRelease(file);
        return false;
    }
    for (const char *c = kReplaced; *c != 0; c++)
        QKStringFindAndReplaceChar(file, uint32_t(uint8_t(*c)), '_', kQKStringOptionExact);
    r_file = file;
    return true;
}

QKStack *QKDispatcher::findStackByName(QKStringRef name) {
    if (QKStringIsEmpty(name))
        return nullptr;
    NameSearch search = {nullptr, nullptr};
    if (!QKNameCreate(name, search.name))
        return nullptr;
    forEachStack(FindSubstackByName, &search);
    if (search.found == nullptr)
        forEachStack(FindByFileName, &search);
    QKValueRelease(search.name);
    if (search.found != nullptr)
        return search.found;
    QKStack *stack = nullptr;
    if (openStackFile(name, stack) == kQKStreamOk)
        return stack;
    QKStringRef file = nullptr;
    if (!FileNameOfStackName(name, file))
        return nullptr;
    for (const char *format : {"%@.qk", "%@.sfl"}) {
        QKStringRef candidate = nullptr;
        bool read = QKStringFormat(candidate, format, file) && openStackFile(candidate, stack) == kQKStreamOk;
        QKValueRelease(candidate);
        if (read)
            break;
        stack = nullptr;
    }
    QKValueRelease(file);
    return stack;
}

// ---------------------------------------------------------------------------------------
// Saving.

// A file written beside its target and put in place only once it is complete.
struct SafeWrite {
    QKStringRef target = nullptr;
    QKStringRef partial = nullptr;
    QKStringRef backup = nullptr;
    QKFileHandle *file = nullptr;

    ~SafeWrite() {
        abandon();
        QKValueRelease(target);
        QKValueRelease(partial);
        QKValueRelease(backup);
    }
    bool begin(QKStringRef path) {
        target = QKValueRetain(path);
        if (!QKStringFormat(partial, "%@.qksave", path) || !QKStringFormat(backup, "%@~", path))
            return false;
        if (KindOf(partial) == kPathFile)
            DeleteFile(partial);
        file = OpenFile(partial, kQKFileModeWrite);
        return file != nullptr;
    }
    // Closes the new file and puts it in the target's place; the old file is kept as the
    // backup until the new one is in, and put back when it cannot be.
    bool commit() {
        uint32_t flushed = QKSystemFlushFile(file);
        QKSystemCloseFile(file);
        file = nullptr;
        if (flushed != kQKStreamOk)
            return false;
        if (KindOf(backup) == kPathFile)
            DeleteFile(backup);
        bool had_target = KindOf(target) == kPathFile;
        if (had_target && !RenameFile(target, backup))
            return false;
        if (!RenameFile(partial, target)) {
            if (had_target)
                RenameFile(backup, target);
            return false;
        }
        if (had_target)
            DeleteFile(backup);
        return true;
    }
    void abandon() {
        if (file != nullptr) {
            QKSystemCloseFile(file);
            file = nullptr;
        }
        if (partial != nullptr && KindOf(partial) == kPathFile)
            DeleteFile(partial);
    }
};

// The savers' refusals: the mode's check, no file name, a path that does not resolve (when
// the saver names one), a folder or a write-protected file. The target (one reference) on
// success.
static bool CheckSaveTarget(QKStack *stack, QKStringRef path, const char *bad_path, const char *no_permission,
                            QKStringRef &r_target) {
    if (QKModeCheckSaveStack(stack, path) != 0)
        return false;
    QKStringRef target = !QKStringIsEmpty(path) ? path : stack->getFileName();
    if (QKStringIsEmpty(target)) {
        SetResult("stack does not have a filename");
        return false;
    }
    QKStringRef resolved = nullptr;
    bool resolves = QKSystemResolvePath(target, resolved);
    QKValueRelease(resolved);
    if (!resolves && bad_path != nullptr) {
        SetResult(bad_path);
        return false;
    }
    bool protected_file = false;
    if (KindOf(target, &protected_file) == kPathFolder || protected_file) {
        SetResult(no_permission);
        return false;
    }
    r_target = QKValueRetain(target);
    return true;
}

uint32_t QKDispatcher::saveStackFile(QKStack *stack, QKStringRef path) {
    QKStringRef target = nullptr;
    if (!CheckSaveTarget(stack, path, nullptr, "can't open stack file, no permission", target))
        return kQKStreamError;
    // The new file is made with the stack-file type.
    QKStringRef file_type = QKfiletype;
    QKfiletype = QKstackfiletype;
    SafeWrite write;
    bool opened = write.begin(target);
    QKfiletype = file_type;
    uint32_t status = kQKStreamOk;
    if (!opened) {
        SetResult("can't open stack file");
        status = kQKStreamError;
    }
    if (status == kQKStreamOk && WriteHeader(write.file, QKstackfileversion) != kQKStreamOk) {
        SetResult(kWriteError);
        status = kQKStreamError;
    }
    if (status == kQKStreamOk) {
        QKsaveoffset = QKPoint{0, 0};
        QKPlatformResultClear();
        if (stack->save(write.file, 0, false) != kQKStreamOk || QKStreamWriteUInt8(kEndTag, write.file) != kQKStreamOk) {
            SetResultUnlessSet(kWriteError);
            status = kQKStreamError;
        }
    }
    if (status == kQKStreamOk && !write.commit()) {
        SetResult(kWriteError);
        status = kQKStreamError;
    }
    if (status == kQKStreamOk) {
        ApplyPermissions(target);
        stack->setFileName(target);
    }
    QKValueRelease(target);
    return status;
}

static bool ScriptOnlyText(QKStack *stack, char *&r_bytes, uint32_t &r_count) {
    QKStringRef text = nullptr, normal = nullptr;
    bool ok = QKStringFormat(text, "script \"%@\"\n%@", QKNameGetString(stack->getName()), stack->getScript()) &&
              QKStringNormaliseLineEndings(text, normal) && QKStringConvertToUTF8(normal, r_bytes, r_count);
    QKValueRelease(text);
    QKValueRelease(normal);
    return ok;
}

uint32_t QKDispatcher::saveScriptOnlyStack(QKStack *stack, QKStringRef path) {
    QKStringRef target = nullptr;
    if (!CheckSaveTarget(stack, path, "can't open stack script file, bad path",
                         "can't open stack script file, no permission", target))
        return kQKStreamError;
    char *bytes = nullptr;
    uint32_t count = 0;
    SafeWrite write;
    uint32_t status = kQKStreamOk;
    if (!write.begin(target)) {
        SetResult("can't open stack script file");
        status = kQKStreamError;
    } else if (!ScriptOnlyText(stack, bytes, count) || QKSystemWrite("\xEF\xBB\xBF", 1, 3, write.file) != kQKStreamOk ||
               QKSystemWrite(bytes, 1, count, write.file) != kQKStreamOk || !write.commit()) {
        SetResult("error writing stack script file");
        status = kQKStreamError;
    }
    QKMemoryDeallocate(bytes);
    if (status == kQKStreamOk)
        stack->setFileName(target);
    QKValueRelease(target);
    return status;
}

uint32_t QKDispatcher::saveStack(QKStack *stack, QKStringRef path) {
    if (stack->isScriptOnly())
        return saveScriptOnlyStack(stack, path);
    uint32_t status = saveStackFile(stack, path);
    QKLogicalFontTableClear();
    return status;
}
