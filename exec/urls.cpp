#include "exec/urls.h"

#include "exec/files.h"

#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/object.h"
#include "platform/services/file_contents.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "script/variable.h"
#include "util/paths.h"

#include <cstring>

enum UrlKind { kUrlFile, kUrlBinaryFile, kUrlResourceFile, kUrlOther };

struct UrlPrefix {
    const char *text;
    UrlKind kind;
};
static const UrlPrefix kPrefixes[] = {{"file:", kUrlFile}, {"binfile:", kUrlBinaryFile}, {"resfile:", kUrlResourceFile}};

// The engine's own kind of the URL; a read needs something after the prefix.
static UrlKind KindOf(QKStringRef url, bool reading, QKStringRef &r_path) {
    for (const UrlPrefix &p : kPrefixes) {
        uint32_t n = uint32_t(strlen(p.text));
        if (!QKStringBeginsWithCString(url, p.text, kQKStringOptionCaseless) || (reading && QKStringGetLength(url) <= n))
            continue;
        if (!QKStringCopySubstring(url, n, QKStringGetLength(url) - n, r_path))
            return kUrlOther;
        return p.kind;
    }
    return kUrlOther;
}

static bool HasScheme(QKStringRef url) {
    char *native = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(url, native, count))
        return false;
    QKCharSpan span;
    span.chars = native;
    span.length = count;
    bool scheme = QKUrlHasScheme(span);
    QKMemoryDeallocate(native);
    return scheme;
}

// Posting and deleting name a scheme before a colon; a read takes any text the URL rule
// takes, a word without a colon too.
static bool HasSchemeAndColon(QKStringRef url) {
    uint32_t colon = 0;
    return QKStringFirstIndexOfChar(url, ':', 0, kQKStringOptionExact, colon) && HasScheme(url);
}

// Sends the message with the values as its parameters, messages unlocked for it, as the
// send command does, "the result" emptied first: what the handler leaves there (a status
// such as a server's error) stays for the script that read or wrote the URL.
static uint32_t SendUnlocked(QKExecutionContext &ctx, QKNameRef name, const QKValueRef *values, uint32_t count) {
    if (ctx.object == nullptr)
        return kQKExecutionStatusNotHandled;
    QKParameter *list = nullptr;
    QKParameter **tail = &list;
    for (uint32_t i = 0; i < count; i++) {
        QKParameter *p = nullptr;
        if (!QKParameter::createWithValue(values[i], p))
            break;
        *tail = p;
        tail = &p->next;
    }
    ctx.setTheResultToEmpty();
    bool locked = QKlockmessages;
    QKlockmessages = false;
    uint32_t status = ctx.object->message(name, list, true, true, false);
    QKlockmessages = locked;
    QKParameter::deleteList(list);
    return status;
}

static void SetInvalid(QKExecutionContext &ctx, QKStringRef url) {
    QKStringRef text = nullptr;
    if (QKStringFormat(text, "invalid URL: %@", url))
        ctx.setTheResultToValue(text);
    QKValueRelease(text);
}

void QKNetworkEvalUrl(QKExecutionContext &ctx, QKStringRef url, QKValueRef &r_value) {
    QKValueRef value = nullptr;
    QKStringRef path = nullptr;
    UrlKind kind = KindOf(url, true, path);
    switch (kind) {
    case kUrlFile: {
        QKStringRef text = nullptr;
        if (QKSystemLoadTextFile(path, text))
            value = text;
        break;
    }
    case kUrlBinaryFile:
    case kUrlResourceFile: {
        QKDataRef data = nullptr;
        bool read = kind == kUrlBinaryFile ? QKSystemLoadBinaryFile(path, data) : QKSystemLoadResourceFile(path, data);
        if (read)
            value = data;
        else
            QKValueRelease(data);
        break;
    }
    case kUrlOther:
        if (HasScheme(url)) {
            // A handler that puts nothing in the url result must not hand out an earlier
            // URL's content.
            if (QKurlresult != nullptr)
                QKurlresult->clear();
            QKValueRef parameters[] = {url};
            if (SendUnlocked(ctx, QKN_getURL, parameters, 1) == kQKExecutionStatusError)
                ctx.status = kQKExecutionStatusError;
            if (QKurlresult != nullptr && QKurlresult->getValueRef() != nullptr)
                value = QKValueRetain(QKurlresult->getValueRef());
        } else {
            SetInvalid(ctx, url);
        }
        break;
    }
    QKValueRelease(path);
    r_value = value != nullptr ? value : QKValueRetain(kQKEmptyString);
}

void QKNetworkExecPutUrl(QKExecutionContext &ctx, QKStringRef url, QKValueRef value) {
    QKStringRef path = nullptr;
    UrlKind kind = KindOf(url, false, path);
    if (kind == kUrlFile) {
        QKStringRef text = nullptr;
        if (ctx.convertToString(value, text))
            QKSystemSaveTextFile(path, text);
        QKValueRelease(text);
    } else if (kind != kUrlOther) {
        QKDataRef data = nullptr;
        if (ctx.convertToData(value, data)) {
            if (kind == kUrlBinaryFile)
                QKSystemSaveBinaryFile(path, data);
            else
                QKSystemSaveResourceFile(path, data);
        }
        QKValueRelease(data);
    } else if (HasScheme(url)) {
        QKValueRef parameters[] = {value, url};
        if (SendUnlocked(ctx, QKN_putURL, parameters, 2) == kQKExecutionStatusError)
            ctx.status = kQKExecutionStatusError;
    } else {
        SetInvalid(ctx, url);
    }
    QKValueRelease(path);
}

void QKNetworkExecLoadUrl(QKExecutionContext &ctx, QKStringRef url, QKNameRef message) {
    QKValueRef parameters[] = {url, message != nullptr ? static_cast<QKValueRef>(message) : kQKEmptyString};
    if (SendUnlocked(ctx, QKN_loadURL, parameters, 2) == kQKExecutionStatusError)
        ctx.status = kQKExecutionStatusError;
}

void QKNetworkExecUnloadUrl(QKExecutionContext &ctx, QKStringRef url) {
    QKValueRef parameters[] = {url};
    if (SendUnlocked(ctx, QKN_unloadURL, parameters, 1) == kQKExecutionStatusError)
        ctx.status = kQKExecutionStatusError;
}

void QKNetworkExecPostToUrl(QKExecutionContext &ctx, QKValueRef data, QKStringRef url) {
    if (!HasSchemeAndColon(url)) {
        SetInvalid(ctx, url);
        return;
    }
    // A handler that puts nothing must not hand out an earlier URL's reply.
    if (QKurlresult != nullptr)
        QKurlresult->clear();
    QKValueRef parameters[] = {data, url};
    if (SendUnlocked(ctx, QKN_postURL, parameters, 2) == kQKExecutionStatusError) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKValueRef reply = QKurlresult != nullptr ? QKurlresult->getValueRef() : nullptr;
    ctx.setIt(reply != nullptr ? reply : kQKEmptyString);
}

void QKNetworkExecDeleteUrl(QKExecutionContext &ctx, QKStringRef url) {
    QKStringRef path = nullptr;
    // As for a read, a prefix alone names no file: "file:" goes to the scripts.
    switch (KindOf(url, true, path)) {
    case kUrlFile:
    case kUrlBinaryFile:
        QKFilesExecDeleteFile(ctx, path);
        break;
    case kUrlResourceFile:
        // No platform has the resource service yet.
        ctx.setTheResultToCString("not supported");
        break;
    case kUrlOther:
        if (HasSchemeAndColon(url)) {
            QKValueRef parameters[] = {url};
            if (SendUnlocked(ctx, QKN_deleteURL, parameters, 1) == kQKExecutionStatusError)
                ctx.status = kQKExecutionStatusError;
        } else {
            SetInvalid(ctx, url);
        }
        break;
    }
    QKValueRelease(path);
}
