// The Active Scripting host (see script_host.h).
//
// Ownership: the environment holds the engine, its parser and the host object; the engine
// holds the site, and the site holds the host. Closing the engine drops its hold on the
// site, so releasing the environment frees all four. Every VARIANT, BSTR and interface
// taken on a path is released on that path.

#include "platform/windows/scripting/script_host.h"

#include "foundation/string.h"
#include "platform/services/engine_record.h"

#include <activscp.h>
#include <oleauto.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

const wchar_t kQKWindowsScriptHostItem[] = L"__STARFALLEN_HOST__";

namespace {

const IID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIID_IActiveScript = {0xBB1A2AE1, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID kIID_IActiveScriptParse32 = {0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID kIID_IActiveScriptSite = {0xDB01A1E3, 0xA42B, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID kIID_IActiveScriptSiteWindow = {0xD10F6761, 0x83E9, 0x11CF,
                                          {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID kIID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// The named item is visible and its members are global names of the script.
constexpr DWORD kNamedItemFlags = SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS;
static_assert(kNamedItemFlags == 10);

QKWindowsOwnerWindowRoutine s_owner_window = nullptr;
uint32_t s_errors_seen = 0;
uint32_t s_objects_alive = 0;

void FreeExceptionInfo(EXCEPINFO &info) {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    std::memset(&info, 0, sizeof info);
}

// A VARIANT's text as UTF-8 (malloc'd) through a string VARIANT; null when it does not
// convert. r_status gets the conversion's answer.
char *VariantToUtf8(VARIANT *value, HRESULT &r_status) {
    VARIANT text;
    VariantInit(&text);
    r_status = VariantChangeType(&text, value, 0, VT_BSTR);
    if (FAILED(r_status))
        return nullptr;
    char *bytes = QKWindowsWideToUtf8(V_BSTR(&text), SysStringLen(V_BSTR(&text)));
    VariantClear(&text);
    if (bytes == nullptr)
        r_status = E_OUTOFMEMORY;
    return bytes;
}

// A string VARIANT of UTF-8 text; false when memory runs out.
bool Utf8ToVariant(const char *bytes, VARIANT &r_value) {
    VariantInit(&r_value);
    wchar_t *wide = nullptr;
    if (!QKWindowsUtf8ToWide(bytes, std::strlen(bytes), wide))
        return false;
    BSTR text = SysAllocString(wide);
    std::free(wide);
    if (text == nullptr)
        return false;
    V_VT(&r_value) = VT_BSTR;
    V_BSTR(&r_value) = text;
    return true;
}

// ---------------------------------------------------------------------------------------
// The host object.

struct HostEntry {
    wchar_t *name;
    QKScriptFunctionHandler handler;
};

class ScriptHost final : public IDispatch {
public:
    ScriptHost() { s_objects_alive++; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **r_object) override {
        if (r_object == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, kIID_IUnknown) || IsEqualIID(iid, kIID_IDispatch)) {
            *r_object = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *r_object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *r_count) override {
        if (r_count == nullptr)
            return E_INVALIDARG;
        *r_count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *r_ids) override {
        if (count != 0 && (names == nullptr || r_ids == nullptr))
            return E_INVALIDARG;
        HRESULT answer = S_OK;
        for (UINT i = 0; i < count; i++) {
            r_ids[i] = DISPID_UNKNOWN;
            for (uint32_t k = 0; names[i] != nullptr && k < m_count; k++)
                if (std::wcscmp(m_table[k].name, names[i]) == 0) {
                    r_ids[i] = DISPID(k);
                    break;
                }
            if (r_ids[i] == DISPID_UNKNOWN)
                answer = DISP_E_UNKNOWNNAME;
        }
        return answer;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *parameters, VARIANT *r_result,
                                     EXCEPINFO *, UINT *r_argument_error) override {
        if ((flags & DISPATCH_METHOD) == 0)
            return DISP_E_MEMBERNOTFOUND;
        if (parameters != nullptr && parameters->cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        if (id < 0 || uint32_t(id) >= m_count)
            return DISP_E_MEMBERNOTFOUND;
        uint32_t count = parameters != nullptr ? parameters->cArgs : 0;
        if (count != 0 && parameters->rgvarg == nullptr)
            return E_INVALIDARG;
        char **arguments = static_cast<char **>(std::calloc(count + 1, sizeof(char *)));
        if (arguments == nullptr)
            return E_OUTOFMEMORY;
        HRESULT status = S_OK;
        // COM order is last argument first; the handler sees source order.
        for (uint32_t position = 0; position < count; position++) {
            char *text = VariantToUtf8(&parameters->rgvarg[position], status);
            if (text == nullptr) {
                if (r_argument_error != nullptr)
                    *r_argument_error = position;
                break;
            }
            arguments[count - 1 - position] = text;
        }
        if (SUCCEEDED(status)) {
            char *answer = m_table[id].handler(arguments, count);
            if (answer != nullptr) {
                VARIANT value;
                if (!Utf8ToVariant(answer, value))
                    status = E_OUTOFMEMORY;
                else if (r_result != nullptr)
                    *r_result = value;
                else
                    VariantClear(&value);
                std::free(answer);
            }
        }
        for (uint32_t i = 0; i < count; i++)
            std::free(arguments[i]);
        std::free(arguments);
        return status;
    }

    bool define(const char *name, QKScriptFunctionHandler handler) {
        wchar_t *wide = nullptr;
        if (name == nullptr || handler == nullptr || !QKWindowsUtf8ToWide(name, std::strlen(name), wide))
            return false;
        void *grown = std::realloc(m_table, sizeof(HostEntry) * (size_t(m_count) + 1));
        if (grown == nullptr) {
            std::free(wide);
            return false;
        }
        m_table = static_cast<HostEntry *>(grown);
        m_table[m_count++] = {wide, handler};
        return true;
    }

private:
    ~ScriptHost() {
        s_objects_alive--;
        for (uint32_t i = 0; i < m_count; i++)
            std::free(m_table[i].name);
        std::free(m_table);
    }

    ULONG m_references = 0;
    HostEntry *m_table = nullptr;
    uint32_t m_count = 0;
};

// ---------------------------------------------------------------------------------------
// The site and its window interface, one object.

class ScriptSite final : public IActiveScriptSite, public IActiveScriptSiteWindow {
public:
    explicit ScriptSite(IDispatch *host) : m_host(host) {
        m_host->AddRef();
        s_objects_alive++;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **r_object) override {
        if (r_object == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, kIID_IUnknown) || IsEqualIID(iid, kIID_IActiveScriptSite))
            *r_object = static_cast<IActiveScriptSite *>(this);
        else if (IsEqualIID(iid, kIID_IActiveScriptSiteWindow))
            *r_object = static_cast<IActiveScriptSiteWindow *>(this);
        else {
            *r_object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_references;
        if (left == 0) {
            m_host->Release();
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetLCID(LCID *r_locale) override { return r_locale == nullptr ? E_POINTER : E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown **r_item,
                                          ITypeInfo **r_type_info) override {
        if ((mask & SCRIPTINFO_IUNKNOWN) != 0 && name != nullptr && std::wcscmp(name, kQKWindowsScriptHostItem) == 0) {
            if (r_item == nullptr)
                return E_INVALIDARG;
            if ((mask & SCRIPTINFO_ITYPEINFO) != 0 && r_type_info != nullptr)
                *r_type_info = nullptr;
            return m_host->QueryInterface(kIID_IUnknown, reinterpret_cast<void **>(r_item));
        }
        if ((mask & SCRIPTINFO_IUNKNOWN) != 0 && r_item != nullptr)
            *r_item = nullptr;
        if ((mask & SCRIPTINFO_ITYPEINFO) != 0 && r_type_info != nullptr)
            *r_type_info = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR *r_version) override {
        return r_version == nullptr ? E_POINTER : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT *, const EXCEPINFO *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
    // Script errors show up only as failed calls; the information is taken and dropped.
    HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError *error) override {
        s_errors_seen++;
        EXCEPINFO information;
        std::memset(&information, 0, sizeof information);
        if (error != nullptr && SUCCEEDED(error->GetExceptionInfo(&information)))
            FreeExceptionInfo(information);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE GetWindow(HWND *r_window) override {
        if (r_window == nullptr)
            return E_POINTER;
        *r_window = QKWindowsOwnerWindow();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

private:
    ~ScriptSite() { s_objects_alive--; }

    ULONG m_references = 0;
    IDispatch *m_host;
};

// ---------------------------------------------------------------------------------------
// The environment.

class WindowsScriptEnvironment final : public QKScriptEnvironment {
public:
    WindowsScriptEnvironment(IActiveScript *engine, IActiveScriptParse *parser, IDispatch *host)
        : m_engine(engine), m_parser(parser), m_host(host) {}

    void retain() override { m_references++; }
    void release() override {
        if (--m_references != 0)
            return;
        m_parser->Release();
        m_engine->Close();
        m_engine->Release();
        m_host->Release();
        delete this;
    }

    bool defineFunction(const char *name, QKScriptFunctionHandler handler) override {
        return QKWindowsScriptHostDefine(m_host, name, handler);
    }

    QKStringRef runScript(QKStringRef script) override {
        char *text = run(script);
        QKStringRef result = nullptr;
        if (text == nullptr)
            QKStringCreateWithCString("", result);
        else
            QKStringCreateWithBytes(text, uint32_t(std::strlen(text)), kQKStringEncodingNative, false, result);
        std::free(text);
        return result;
    }

    char *callFunction(const char *name, const char *const *arguments, uint32_t count) override {
        if (name == nullptr || (count != 0 && arguments == nullptr))
            return nullptr;
        IDispatch *script = nullptr;
        DISPID id = DISPID_UNKNOWN;
        if (!findGlobal(name, script, id))
            return nullptr;
        char *answer = nullptr;
        VARIANT *values = static_cast<VARIANT *>(std::calloc(size_t(count) + 1, sizeof(VARIANT)));
        uint32_t made = 0;
        bool ok = values != nullptr;
        for (; ok && made < count; made++)
            ok = Utf8ToVariant(arguments[made] != nullptr ? arguments[made] : "", values[count - 1 - made]);
        if (ok) {
            DISPPARAMS parameters = {values, nullptr, count, 0};
            VARIANT value;
            VariantInit(&value);
            if (SUCCEEDED(script->Invoke(id, kIID_NULL, 0, DISPATCH_METHOD, &parameters, &value, nullptr, nullptr))) {
                HRESULT status;
                answer = VariantToUtf8(&value, status);
            }
            VariantClear(&value);
        } else if (made != 0) {
            made--; // the failed one holds nothing
        }
        for (uint32_t i = 0; i < made; i++)
            VariantClear(&values[count - 1 - i]);
        std::free(values);
        script->Release();
        return answer;
    }

private:
    ~WindowsScriptEnvironment() = default;

    // The script's dispatch and the DISPID of a global name; false (nothing held) when
    // either cannot be had.
    bool findGlobal(const char *name, IDispatch *&r_script, DISPID &r_id) {
        wchar_t *wide = nullptr;
        if (!QKWindowsUtf8ToWide(name, std::strlen(name), wide))
            return false;
        IDispatch *script = nullptr;
        bool found = false;
        if (SUCCEEDED(m_engine->GetScriptDispatch(nullptr, &script)) && script != nullptr) {
            LPOLESTR names[] = {wide};
            found = SUCCEEDED(script->GetIDsOfNames(kIID_NULL, names, 1, 0, &r_id)) && r_id != DISPID_UNKNOWN;
            if (!found)
                script->Release();
        }
        std::free(wide);
        if (found)
            r_script = script;
        return found;
    }

    // The "result" global's text after running the script, or null for the empty result.
    char *run(QKStringRef script) {
        char *bytes = nullptr;
        uint32_t length = 0;
        if (!QKStringConvertToNative(script != nullptr ? script : kQKEmptyString, bytes, length))
            return nullptr;
        wchar_t *wide = nullptr;
        bool decoded = QKWindowsUtf8ToWide(bytes, length, wide);
        std::free(bytes);
        if (!decoded)
            return nullptr;
        EXCEPINFO information;
        std::memset(&information, 0, sizeof information);
        HRESULT parsed = m_parser->ParseScriptText(wide, nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE,
                                                   nullptr, &information);
        FreeExceptionInfo(information);
        std::free(wide);
        if (FAILED(parsed))
            return nullptr;
        IDispatch *global = nullptr;
        DISPID id = DISPID_UNKNOWN;
        if (!findGlobal("result", global, id))
            return nullptr;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        char *text = nullptr;
        if (SUCCEEDED(global->Invoke(id, kIID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr))) {
            HRESULT status;
            text = VariantToUtf8(&value, status);
        }
        VariantClear(&value);
        global->Release();
        return text;
    }

    uint32_t m_references = 0;
    IActiveScript *m_engine;
    IActiveScriptParse *m_parser;
    IDispatch *m_host;
};

} // namespace

// ---------------------------------------------------------------------------------------

bool QKWindowsUtf8ToWide(const char *bytes, size_t count, wchar_t *&r_wide) {
    r_wide = nullptr;
    if (count > 0x3FFFFFFF || (count != 0 && bytes == nullptr))
        return false;
    int units = count == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, bytes, int(count), nullptr, 0);
    if (count != 0 && units <= 0)
        return false;
    wchar_t *wide = static_cast<wchar_t *>(std::malloc((size_t(units) + 1) * sizeof(wchar_t)));
    if (wide == nullptr)
        return false;
    if (units != 0)
        MultiByteToWideChar(CP_UTF8, 0, bytes, int(count), wide, units);
    wide[units] = 0;
    r_wide = wide;
    return true;
}

char *QKWindowsWideToUtf8(const wchar_t *wide, size_t count) {
    if (count > 0x1FFFFFFF || (count != 0 && wide == nullptr))
        return nullptr;
    int bytes = count == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, wide, int(count), nullptr, 0, nullptr, nullptr);
    if (count != 0 && bytes <= 0)
        return nullptr;
    char *text = static_cast<char *>(std::malloc(size_t(bytes) + 1));
    if (text == nullptr)
        return nullptr;
    if (bytes != 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, int(count), text, bytes, nullptr, nullptr);
    text[bytes] = 0;
    return text;
}

IDispatch *QKWindowsScriptHostCreate() {
    ScriptHost *host = new (std::nothrow) ScriptHost;
    if (host != nullptr)
        host->AddRef();
    return host;
}

bool QKWindowsScriptHostDefine(IDispatch *host, const char *name, QKScriptFunctionHandler handler) {
    return host != nullptr && static_cast<ScriptHost *>(host)->define(name, handler);
}

IUnknown *QKWindowsScriptSiteCreate(IDispatch *host) {
    if (host == nullptr)
        return nullptr;
    ScriptSite *site = new (std::nothrow) ScriptSite(host);
    if (site == nullptr)
        return nullptr;
    site->AddRef();
    return static_cast<IActiveScriptSite *>(site);
}

uint32_t QKWindowsScriptSiteErrorsSeen() { return s_errors_seen; }
uint32_t QKWindowsScriptObjectsAlive() { return s_objects_alive; }

void QKWindowsOwnerWindowInstall(QKWindowsOwnerWindowRoutine routine) { s_owner_window = routine; }

HWND QKWindowsOwnerWindow() {
    if (s_owner_window != nullptr)
        return s_owner_window();
    if (QKplatformengine.default_stack_window != nullptr)
        return reinterpret_cast<HWND>(QKplatformengine.default_stack_window());
    return nullptr;
}

QKScriptEnvironment *QKWindowsScriptEnvironmentCreate(const wchar_t *prog_id) {
    if (prog_id == nullptr || prog_id[0] == 0)
        return nullptr;
    IDispatch *host = QKWindowsScriptHostCreate();
    IUnknown *site = QKWindowsScriptSiteCreate(host);
    IActiveScript *engine = nullptr;
    IActiveScriptParse *parser = nullptr;
    CLSID id;
    bool ok = host != nullptr && site != nullptr && SUCCEEDED(CLSIDFromProgID(prog_id, &id)) &&
              SUCCEEDED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, kIID_IActiveScript,
                                         reinterpret_cast<void **>(&engine))) &&
              engine != nullptr &&
              SUCCEEDED(engine->QueryInterface(kIID_IActiveScriptParse32, reinterpret_cast<void **>(&parser))) &&
              parser != nullptr && SUCCEEDED(engine->SetScriptSite(static_cast<IActiveScriptSite *>(site))) &&
              SUCCEEDED(parser->InitNew()) && SUCCEEDED(engine->AddNamedItem(kQKWindowsScriptHostItem, kNamedItemFlags)) &&
              SUCCEEDED(engine->SetScriptState(SCRIPTSTATE_STARTED));
    WindowsScriptEnvironment *environment = nullptr;
    if (ok) {
        environment = new (std::nothrow) WindowsScriptEnvironment(engine, parser, host);
        ok = environment != nullptr;
    }
    if (!ok) {
        if (parser != nullptr)
            parser->Release();
        if (engine != nullptr) {
            engine->Close(); // drops the engine's hold on the site
            engine->Release();
        }
        if (host != nullptr)
            host->Release();
        if (site != nullptr)
            site->Release();
        return nullptr;
    }
    site->Release(); // the engine holds the site now
    environment->retain();
    return environment;
}

QKScriptEnvironment *QKWindowsCreateScriptEnvironment(QKStringRef language) {
    char *bytes = nullptr;
    uint32_t length = 0;
    if (language == nullptr || !QKStringConvertToUTF8(language, bytes, length))
        return nullptr;
    wchar_t *prog_id = nullptr;
    bool decoded = QKWindowsUtf8ToWide(bytes, length, prog_id);
    std::free(bytes);
    if (!decoded)
        return nullptr;
    QKScriptEnvironment *environment = QKWindowsScriptEnvironmentCreate(prog_id);
    std::free(prog_id);
    return environment;
}
