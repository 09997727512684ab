#include "formats/code_modules.h"

#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"

static QKModuleMappingLookup s_mapping_lookup = nullptr;

void QKModuleSetMappingLookup(QKModuleMappingLookup lookup) {
    s_mapping_lookup = lookup;
}

static bool HasSlash(QKStringRef path) {
    uint32_t length = QKStringGetLength(path);
    for (uint32_t i = 0; i < length; i++)
        if (QKStringGetCharAtIndex(path, i) == '/')
            return true;
    return false;
}

// A name without "/" goes to the platform unchanged, so that its own search applies (the
// program's folder, the system folders, the current folder, "PATH"); a module planted in
// one of them is what loads. Nothing is added to that search here.
static void *LoadModule(QKStringRef path) {
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr)
        return nullptr;
    if (!HasSlash(path))
        return services->loadModule(path);
    QKStringRef native = nullptr;
    void *module = QKSystemResolveToNative(path, native) ? services->loadModule(native) : nullptr;
    QKValueRelease(native);
    return module;
}

// The engine's folder: its path up to the last "/" (all of it when it has none).
static bool EngineFolderPath(QKStringRef name, QKStringRef &r_path) {
    QKStringRef engine = QKenginepath != nullptr ? QKenginepath : kQKEmptyString;
    uint32_t length = QKStringGetLength(engine), slash = length;
    while (slash > 0 && QKStringGetCharAtIndex(engine, slash - 1) != '/')
        slash--;
    uint32_t folder = slash > 0 ? slash - 1 : length;
    QKStringRef part = nullptr;
    if (!QKStringCopySubstring(engine, 0, folder, part))
        return false;
    bool made = QKStringFormat(r_path, "%@/%@", part, name);
    QKValueRelease(part);
    return made;
}

void *QKModuleLoadByName(QKStringRef name) {
    QKStringRef path = name;
    if (s_mapping_lookup != nullptr)
        s_mapping_lookup(name, path);
    void *module = LoadModule(path);
    if (module != nullptr)
        return module;
    if (QKStringGetLength(path) > 0 && QKStringGetCharAtIndex(path, 0) == '/')
        return LoadModule(path);
    QKStringRef beside = nullptr;
    if (EngineFolderPath(path, beside))
        module = LoadModule(beside);
    QKValueRelease(beside);
    return module;
}

void *QKModuleLoad(const char *path) {
    QKStringRef name = nullptr;
    if (path == nullptr || !QKStringCreateWithCString(path, name))
        return nullptr;
    void *module = QKModuleLoadByName(name);
    QKValueRelease(name);
    return module;
}

void *QKModuleResolveSymbol(void *module, const char *symbol) {
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef name = nullptr;
    if (services == nullptr || symbol == nullptr || !QKStringCreateWithCString(symbol, name))
        return nullptr;
    void *address = services->resolveModuleSymbol(module, name);
    QKValueRelease(name);
    return address;
}

void QKModuleUnload(void *module) {
    if (QKSystemGetServices() != nullptr && module != nullptr)
        QKSystemGetServices()->unloadModule(module);
}
