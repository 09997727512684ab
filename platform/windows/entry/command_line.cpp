#include "platform/windows/entry/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <cwctype>

#include "platform/windows/windows_strings.h"

void QKCommandLineSwapSeparators(wchar_t *path) {
    for (; *path != L'\0'; path++) {
        if (*path == L'/')
            *path = L'\\';
        else if (*path == L'\\')
            *path = L'/';
    }
}

void QKCommandLineForwardSlashes(wchar_t *text) {
    for (; *text != L'\0'; text++)
        if (*text == L'\\')
            *text = L'/';
}

uint32_t QKCommandLineFindTail(const wchar_t *line) {
    const wchar_t *p = line;
    if (*p == L'"') {
        p++;
        while (*p != L'\0' && *p != L'"')
            p++;
    } else {
        while (*p != L'\0' && !iswspace(*p))
            p++;
    }
    if (*p != L'\0') {
        p++;
        while (*p != L'\0' && iswspace(*p))
            p++;
    }
    return uint32_t(p - line);
}

static void ReleaseStrings(QKStringRef *strings, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        QKValueRelease(strings[i]);
}

static bool CreateString(const wchar_t *text, QKStringRef &r_string) {
    return QKWindowsStringCreateWithWide(text, wcslen(text), r_string);
}

bool QKCommandLineBuildArguments(const wchar_t *command_line, const wchar_t *module_path,
                                 QKCommandLineVectors &x_vectors) {
    std::wstring line(command_line);
    std::wstring module(module_path);
    QKCommandLineSwapSeparators(module.data());
    QKCommandLineForwardSlashes(line.data());

    QKStringRef tail = nullptr;
    if (!CreateString(line.c_str() + QKCommandLineFindTail(line.c_str()), tail))
        return false;

    int count = 0;
    wchar_t **split = CommandLineToArgvW(line.c_str(), &count);
    if (split == nullptr || count < 1) {
        // An empty line still names the program.
        if (split != nullptr)
            LocalFree(split);
        split = nullptr;
        count = 1;
    }
    QKStringRef *arguments = nullptr;
    bool ok = QKMemoryNewArray(size_t(count), sizeof(QKStringRef), arguments);
    int32_t made = 0;
    if (ok)
        ok = CreateString(module.c_str(), arguments[made]) && ++made;
    while (ok && made < count)
        ok = CreateString(split[made], arguments[made]) && ++made;
    if (split != nullptr)
        LocalFree(split);
    if (!ok) {
        if (arguments != nullptr) {
            ReleaseStrings(arguments, made);
            QKMemoryDeleteArray(arguments);
        }
        QKValueRelease(tail);
        return false;
    }
    x_vectors.tail = tail;
    x_vectors.argument_count = count;
    x_vectors.arguments = arguments;
    return true;
}

bool QKCommandLineBuildEnvironment(const wchar_t *block, QKCommandLineVectors &x_vectors) {
    QKStringRef *environment = nullptr;
    uint32_t capacity = 0;
    if (!QKMemoryNewArrayWithCount(1, sizeof(QKStringRef), environment, capacity))
        return false;
    uint32_t used = 0;
    for (const wchar_t *entry = block; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1) {
        uint32_t count = capacity;
        bool ok = QKMemoryResizeArray(used + 2, sizeof(QKStringRef), environment, count);
        if (ok) {
            capacity = count;
            ok = CreateString(entry, environment[used]);
        }
        if (!ok) {
            ReleaseStrings(environment, int32_t(used));
            QKMemoryDeleteArray(environment);
            return false;
        }
        environment[++used] = nullptr;
    }
    x_vectors.environment = environment;
    return true;
}

void QKCommandLineFreeArrays(QKCommandLineVectors &x_vectors) {
    QKMemoryDeleteArray(x_vectors.arguments);
    QKMemoryDeleteArray(x_vectors.environment);
    x_vectors.arguments = nullptr;
    x_vectors.environment = nullptr;
    x_vectors.argument_count = 0;
}
