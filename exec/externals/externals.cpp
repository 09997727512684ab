// Loading plug-in libraries and the owners' handler tables.
#include "exec/externals/externals.h"

#include "exec/externals/external_v0.h"

#include <cstdio>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <new>

#include "objects/message_path.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "util/cstring.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "stacks/dispatcher.h"
#include "stacks/externals_host.h"

// The recursion error of the message path.
constexpr uint16_t kQKErrorExternalStackTooDeep = 2;

static QKExternal *s_externals = nullptr;
static bool s_shutting_down = false;

QKExternal::~QKExternal() = default;

void QKExternal::release() {
    if (references == 0)
        return;
    if (--references == 0 && !s_shutting_down)
        finalize();
}

void QKExternalsBeginShutdown() {
    s_shutting_down = true;
}

QKExternal *QKExternalsFirst() {
    return s_externals;
}

void QKExternalsShutdown() {
    s_shutting_down = true;
    QKExternalV0ReleaseRunStrings();
    QKExternalV1ReleaseRunState();
    while (s_externals != nullptr) {
        QKExternal *external = s_externals;
        s_externals = external->next;
        delete external;
    }
    s_shutting_down = false;
}

// ---------------------------------------------------------------------------------------
// Paths. A mapped name and an absolute path (a drive letter, "//server", a leading "/")
// load as named; any other path with a folder in it loads beside the engine only, never
// against the current folder, which an installer run elevated does not control; a bare
// name goes to the platform's restricted search (the application and system folders).

static bool IsSeparator(char16_t c) {
    return c == '/' || c == '\\';
}

static bool IsAbsolute(QKStringRef path) {
    uint32_t length = QKStringGetLength(path);
    if (length >= 1 && IsSeparator(QKStringGetCharAtIndex(path, 0)))
        return true;
    if (length >= 2 && QKStringGetCharAtIndex(path, 1) == ':') {
        char16_t drive = QKStringGetCharAtIndex(path, 0);
        return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    }
    return false;
}

static bool HasFolder(QKStringRef path) {
    uint32_t length = QKStringGetLength(path);
    for (uint32_t i = 0; i < length; i++)
        if (IsSeparator(QKStringGetCharAtIndex(path, i)))
            return true;
    return false;
}

static void *LoadNamed(QKStringRef path) {
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr || QKStringIsEmpty(path))
        return nullptr;
    if (!HasFolder(path))
        return services->loadModule(path);
    QKStringRef native = nullptr;
    void *module = QKSystemResolveToNative(path, native) ? services->loadModule(native) : nullptr;
    QKValueRelease(native);
    return module;
}

// The engine's folder joined with the path ("%*@/%@").
static void *LoadBesideEngine(QKStringRef path) {
    QKStringRef engine = QKenginepath;
    uint32_t slash = engine != nullptr ? QKStringGetLength(engine) : 0;
    while (slash > 0 && QKStringGetCharAtIndex(engine, slash - 1) != '/')
        slash--;
    if (slash == 0)
        return nullptr;
    QKStringRef folder = nullptr, joined = nullptr;
    void *module = nullptr;
    if (QKStringCopySubstring(engine, 0, slash - 1, folder) && QKStringFormat(joined, "%@/%@", folder, path))
        module = LoadNamed(joined);
    QKValueRelease(folder);
    QKValueRelease(joined);
    return module;
}

static void *LoadLibraryByName(QKStringRef name) {
    QKStringRef mapped = nullptr;
    if (QKdispatcher != nullptr && QKdispatcher->lookupLibraryMapping(name, mapped))
        return LoadNamed(mapped);
    if (IsAbsolute(name) || !HasFolder(name))
        return LoadNamed(name);
    return LoadBesideEngine(name);
}

void *QKExternalLoadLibrary(QKStringRef name) {
    return LoadLibraryByName(name);
}

static QKExternal *Probe(void *module) {
    QKSystemServices *services = QKSystemGetServices();
    auto exports = [&](const char *symbol) {
        QKStringRef name = nullptr;
        void *address = QKStringCreateWithCString(symbol, name) ? services->resolveModuleSymbol(module, name) : nullptr;
        QKValueRelease(name);
        return address != nullptr;
    };
    if (exports("QKExternalDescribe"))
        return QKExternalV1Create();
    if (exports("getXtable"))
        return QKExternalV0Create();
    return nullptr;
}

QKExternal *QKExternalLoad(QKStringRef name) {
    void *module = LoadLibraryByName(name);
    if (module == nullptr)
        return nullptr;
    QKExternal *external = s_externals;
    while (external != nullptr && external->module != module)
        external = external->next;
    if (external == nullptr) {
        external = Probe(module);
        if (external == nullptr)
            return nullptr;
        external->module = module;
        external->reserved = 0;
        external->next = s_externals;
        s_externals = external;
    }
    if (!external->prepared) {
        if (!external->prepare())
            return nullptr;
        external->prepared = true;
    }
    if (external->references == 0 && !external->initialize())
        return nullptr;
    external->references++;
    return external;
}

// ---------------------------------------------------------------------------------------
// The handler table.

QKExternalHandlerList::~QKExternalHandlerList() {
    clear();
}

void QKExternalHandlerList::clear() {
    for (uint32_t i = 0; i < m_external_count; i++)
        m_externals[i]->release();
    for (uint32_t i = 0; i < m_handler_count; i++)
        QKValueRelease(m_handlers[i].name);
    QKMemoryDeallocate(m_externals);
    QKMemoryDeallocate(m_handlers);
    m_externals = nullptr;
    m_handlers = nullptr;
    m_external_count = m_external_capacity = m_handler_count = m_handler_capacity = 0;
    m_filter.clear();
}

void QKExternalHandlerList::checkLayout() {
    static_assert(std::is_standard_layout_v<QKExternalHandlerList> && offsetof(QKExternalHandlerList, m_filter) == 0,
                  "the message path reads the filter at the table's address");
}

void QKExternalHandlerList::destroy(QKExternalHandlerList *list) {
    if (list == nullptr)
        return;
    if (list->m_calls != 0) {
        list->m_destroy_pending = true;
        return;
    }
    delete list;
}

// Keys are ordered by identity: any fixed order serves.
bool QKExternalHandlerList::search(QKNameRef key, uint32_t &r_index) const {
    uint32_t low = 0, high = m_handler_count;
    uintptr_t sought = reinterpret_cast<uintptr_t>(key);
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        uintptr_t at = reinterpret_cast<uintptr_t>(QKNameGetKey(m_handlers[mid].name));
        if (sought < at)
            high = mid;
        else if (sought > at)
            low = mid + 1;
        else {
            r_index = mid;
            return true;
        }
    }
    r_index = low;
    return false;
}

bool QKExternalHandlerList::Register(void *context, uint32_t, const char *name, uint32_t index) {
    QKExternalHandlerList *self = static_cast<QKExternalHandlerList *>(context);
    QKNameRef handler_name = nullptr;
    if (name == nullptr || !QKNameCreateWithNativeChars(name, uint32_t(strlen(name)), handler_name))
        return false;
    uint32_t at = 0;
    if (index > 0xFFFF || self->search(QKNameGetKey(handler_name), at)) {
        QKValueRelease(handler_name);
        return true;
    }
    if (self->m_handler_count == self->m_handler_capacity) {
        uint32_t capacity = self->m_handler_capacity == 0 ? 8 : self->m_handler_capacity * 2;
        void *block = nullptr;
        if (capacity <= self->m_handler_capacity ||
            !QKMemoryReallocate(self->m_handlers, sizeof(Entry) * size_t(capacity), block)) {
            QKValueRelease(handler_name);
            return false;
        }
        self->m_handlers = static_cast<Entry *>(block);
        self->m_handler_capacity = capacity;
    }
    for (uint32_t i = self->m_handler_count; i > at; i--)
        self->m_handlers[i] = self->m_handlers[i - 1];
    self->m_handlers[at] = {handler_name, uint16_t(self->m_external_count), uint16_t(index)};
    self->m_handler_count++;
    self->m_filter.add(QKNameGetKey(handler_name));
    return true;
}

void QKExternalHandlerList::removeEntriesOf(uint32_t external) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_handler_count; i++) {
        if (m_handlers[i].external == external)
            QKValueRelease(m_handlers[i].name);
        else
            m_handlers[kept++] = m_handlers[i];
    }
    m_handler_count = kept;
}

bool QKExternalHandlerList::load(QKStringRef name) {
    // The entries' external index is 16 bits: a 65,536th external is refused, not wrapped.
    if (m_external_count >= kQKExternalListLimit)
        return false;
    QKExternal *external = QKExternalLoad(name);
    if (external == nullptr)
        return false;
    external->listHandlers(Register, this);
    if (m_external_count == m_external_capacity) {
        uint32_t capacity = m_external_capacity == 0 ? 4 : m_external_capacity * 2;
        void *block = nullptr;
        if (!QKMemoryReallocate(m_externals, sizeof(QKExternal *) * size_t(capacity), block)) {
            removeEntriesOf(m_external_count);
            external->release();
            return false;
        }
        m_externals = static_cast<QKExternal **>(block);
        m_external_capacity = capacity;
    }
    m_externals[m_external_count++] = external;
    return true;
}

// The table stays alive while one of its handlers runs: a handler that deletes its own
// stack ends its call on a table and an external that still exist.
uint32_t QKExternalHandlerList::handle(QKObject *object, uint8_t kind, QKNameRef name, QKParameter *parameters) {
    uint32_t at = 0;
    if (name == nullptr || !m_filter.mayHold(QKNameGetKey(name)) || !search(QKNameGetKey(name), at))
        return kQKExecutionStatusNotHandled;
    // A plug-in that runs script calling itself again recurses through here and not through
    // a script handler: the same depth limit holds, with the recursion error.
    if (QKcheckrecursion && QKMessagePathStackDepth() > QKrecursionlimit) {
        if (QKexecutionerrors != nullptr)
            QKexecutionerrors->addCode(kQKErrorExternalStackTooDeep, 0, 0);
        return kQKExecutionStatusError;
    }
    QKExternal *external = m_externals[m_handlers[at].external];
    m_calls++;
    uint32_t status = external->handle(object, kind, m_handlers[at].handler, parameters);
    if (--m_calls == 0 && m_destroy_pending)
        delete this;
    return status;
}

static bool AppendLine(QKStringRef &x_list, const char *text) {
    QKStringRef line = nullptr;
    if (!QKStringCreateWithCString(text != nullptr ? text : "", line))
        return false;
    QKStringRef joined = nullptr;
    bool made = x_list == nullptr ? (joined = QKValueRetain(line), true)
                                  : QKStringCreateByConcatenatingWithSeparator(joined, '\n', x_list, line);
    QKValueRelease(line);
    if (!made)
        return false;
    QKValueReleaseAny(x_list);
    x_list = joined;
    return true;
}

static bool FinishList(bool ok, QKStringRef list, QKStringRef &r_list) {
    if (!ok) {
        QKValueReleaseAny(list);
        return false;
    }
    r_list = list != nullptr ? list : QKValueRetain(kQKEmptyString);
    return true;
}

bool QKExternalHandlerList::listHandlers(uint32_t kind, QKStringRef &r_list) {
    QKStringRef list = nullptr;
    bool ok = true;
    for (uint32_t i = 0; ok && i < m_handler_count; i++) {
        const Entry &entry = m_handlers[i];
        if (m_externals[entry.external]->getHandlerType(entry.handler) != kind)
            continue;
        char *text = nullptr;
        ok = QKStringConvertToCString(QKNameGetString(entry.name), text) && AppendLine(list, text);
        QKMemoryDeallocate(text);
    }
    return FinishList(ok, list, r_list);
}

bool QKExternalHandlerList::listExternals(QKStringRef &r_list) {
    QKStringRef list = nullptr;
    bool ok = true;
    for (uint32_t i = 0; ok && i < m_external_count; i++)
        ok = AppendLine(list, m_externals[i]->getName());
    return FinishList(ok, list, r_list);
}

// ---------------------------------------------------------------------------------------
// Errors and the call guard.

void QKExternalThrow(uint16_t error, QKValueRef hint) {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->add(error, 0, 0, hint);
}

void QKExternalThrowException(const char *name, uint32_t code) {
    char hint[160];
    std::snprintf(hint, sizeof hint, "external %.100s raised exception 0x%08X", name != nullptr ? name : "",
                  unsigned(code));
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addWithCString(kQKExecErrorExternalFailed, 0, 0, hint);
}

static const QKExternalCallGuard *s_guard = nullptr;

void QKExternalSetCallGuard(const QKExternalCallGuard *guard) {
    s_guard = guard;
}

void QKExternalEngineEnter() {
    if (s_guard != nullptr && s_guard->enter_engine != nullptr)
        s_guard->enter_engine();
}

void QKExternalEngineLeave() {
    if (s_guard != nullptr && s_guard->leave_engine != nullptr)
        s_guard->leave_engine();
}

bool QKExternalGuard(QKExternalGuardedCall function, void *context, uint32_t &r_code) {
    r_code = 0;
    if (s_guard == nullptr || s_guard->call == nullptr) {
        function(context);
        return true;
    }
    return s_guard->call(function, context, r_code);
}

// ---------------------------------------------------------------------------------------
// The host table of the stacks and the dispatcher.

static const QKExternalHost kHost = {
    .create = []() -> QKExternalHandlerList * { return new (std::nothrow) QKExternalHandlerList; },
    .load = [](QKExternalHandlerList *list, QKStringRef name) { return list->load(name); },
    .is_empty = [](QKExternalHandlerList *list) { return list->isEmpty(); },
    .handle = [](QKExternalHandlerList *list, QKObject *object, uint8_t kind, QKNameRef name,
                 QKParameter *parameters) { return list->handle(object, kind, name, parameters); },
    .list_handlers = [](QKExternalHandlerList *list, uint32_t kind, QKStringRef &r_list) {
        return list->listHandlers(kind, r_list);
    },
    .list_externals = [](QKExternalHandlerList *list, QKStringRef &r_list) { return list->listExternals(r_list); },
    .destroy = [](QKExternalHandlerList *list) { QKExternalHandlerList::destroy(list); },
};

void QKExternalsInstall() {
    QKExternalHostSet(&kHost);
}
