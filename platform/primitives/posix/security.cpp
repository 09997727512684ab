/*
 * Loads a library from the executable's own folder, found through /proc/self/exe, and looks up its
 * symbols. The certificate listing has no store to read here, so it succeeds without calling back.
 */
#include "platform/primitives/security.h"

#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

void *LoadFrom(const std::string &folder, const char *file_name) {
    if (folder.empty())
        return nullptr;
    std::string path = folder + "/" + file_name;
    // RTLD_NOW makes an unresolved function fail the load here instead of at its first call;
    // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return std::string();
    // readlink writes no terminator, so the length it returned bounds the text.
    std::string text(path, size_t(n));
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

} // namespace

void *QKPlatformLoadLibraryBesideExecutable(const char *file_name) {
    // Only there, as on Windows: the build puts a copy beside each program that loads it.
    return LoadFrom(ExecutableFolder(), file_name);
}

void *QKPlatformLibrarySymbol(void *library, const char *name) {
    return library == nullptr ? nullptr : dlsym(library, name);
}

void QKPlatformUnloadLibrary(void *library) {
    if (library != nullptr)
        dlclose(library);
}

bool QKPlatformListRootCertificates(bool (*)(void *, const uint8_t *, size_t, bool), void *) {
    return true;
}
