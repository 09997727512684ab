// The common dialogs (see common_dialogs.h).
//
// State kept engine-wide: the custom colours (dialog_rules.cpp), the folder last chosen in
// the folder browser, and the classic file dialog's file specification and folder, which
// its hook captures at every selection and folder change and when the user accepts.
// Structure sizes are the compiler's sizeof, never fixed numbers.

#include "platform/windows/display/common_dialogs.h"

#include <windows.h>
#include <cderr.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "platform/services/dialog_provider.h"
#include "platform/services/dialog_rules.h"
#include "platform/services/engine_record.h"
#include "platform/services/path_rules.h"
#include "platform/services/resolved_paths.h"
#include "platform/windows/scripting/script_host.h"
#include "platform/windows/windows_strings.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "platform/windows/display/windows_display.h"

namespace {

const CLSID kCLSID_FileOpenDialog = {0xDC1C5A9C, 0xE88A, 0x4DDE, {0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7}};
const CLSID kCLSID_FileSaveDialog = {0xC0B4E2F3, 0xBA21, 0x4773, {0x8D, 0xBA, 0x33, 0x5E, 0xC9, 0x46, 0xEB, 0x8B}};
const IID kIID_IFileOpenDialog = {0xD57C7288, 0xD4AD, 0x4768, {0xBE, 0x02, 0x9D, 0x96, 0x95, 0x32, 0xD9, 0x60}};
const IID kIID_IFileSaveDialog = {0x84BCCD23, 0x5FDE, 0x4CDB, {0xAE, 0xA4, 0xAF, 0x64, 0xB8, 0x3D, 0x78, 0xAB}};
const IID kIID_IShellItem = {0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};

// The error when the initial path cannot be made native.
constexpr uint32_t kInitialPathError = 14;

// Item dialog options: path must exist, file system only, current folder kept.
constexpr DWORD kItemOptions = FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
// Both asserts pin the combined bits. 0x800 (path must exist), 0x40 (file system only) and 0x8
// (folder kept) make 0x848, and multiple selection adds 0x200 for 0xA48, so a changed option stops
// the build here.
static_assert(kItemOptions == 0x848 && (kItemOptions | FOS_ALLOWMULTISELECT) == 0xA48);
// Classic flags: explorer style, sizing, long names, path must exist, current folder kept,
// no read-only box, the hook. Open dialogs add file-must-exist; save dialogs never do, so
// that a new name can be given, and add the overwrite prompt instead.
constexpr DWORD kClassicFlags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_LONGNAMES | OFN_PATHMUSTEXIST |
                                OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
// The same guard for the classic flags, in their open form with file-must-exist (0x1000). Multiple
// selection adds 0x200, which turns 0xA8182C into 0xA81A2C. The hook bit has to stay in the set,
// because the chosen paths are read from what the hook captured.
static_assert((kClassicFlags | OFN_FILEMUSTEXIST) == 0xA8182C);
static_assert((kClassicFlags | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT) == 0xA81A2C);
constexpr size_t kClassicBuffer = 260;

// Set by BrowseForFolder only after a successful choice, and used as the starting folder when the
// caller gives none. Being an engine path, it goes through NativeOf before the browser can use it.
std::wstring s_last_folder;        // engine path
// Both classic strings are cleared before each classic dialog and filled by its hook.
// ClassicDialog builds its answer from them and not from the dialog's own file buffer.
std::wstring s_classic_spec;       // native, as the dialog gives it
std::wstring s_classic_folder;     // native

// wchar_t is 16 bits on Windows, so units are copied one for one. Surrogate pairs stay whole, and
// embedded NULs survive because the range runs to the string's length, which matters for filter
// lists that use NULs as separators.
std::wstring Wide(const std::u16string &text) { return std::wstring(text.begin(), text.end()); }
std::u16string Units(const std::wstring &text) { return std::u16string(text.begin(), text.end()); }

bool MakeString(const std::wstring &text, QKStringRef &r_string) {
    return QKWindowsStringCreateWithWide(text, r_string);
}

// Puts the word "Cancel" in the type result, which is how a caller learns that nothing was chosen.
// The old value is released first, so r_type must be null or an owned value on entry.
void GiveCancel(QKStringRef &r_type) {
    QKValueRelease(r_type);
    r_type = nullptr;
    QKStringCreateWithCString("Cancel", r_type);
}

// The engine path's native form, resolved; false when it cannot be made.
bool NativeOf(const std::wstring &engine_path, std::wstring &r_native) {
    // Both references start null so that the releases below hold for every exit: the chain stops
    // at the first failing step, and whatever it had made by then is still given back.
    QKStringRef path = nullptr, native = nullptr;
    bool ok = MakeString(engine_path, path) && QKSystemResolveToNative(path, native) &&
              QKWindowsStringToWide(native, r_native);
    QKValueRelease(native);
    QKValueRelease(path);
    return ok;
}

// The test handed to QKDialogInitialPlaceFor. An empty path, one that cannot be made native, and
// one that names a plain file all count as no folder.
bool FolderExists(const std::u16string &engine_path) {
    std::wstring native;
    if (engine_path.empty() || !NativeOf(Wide(engine_path), native))
        return false;
    DWORD attributes = GetFileAttributesW(QKWindowsPathForExistenceTest(native).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The request, made once from the caller's texts.
struct FileRequest {
    std::wstring prompt;
    std::u16string filter;
    std::wstring folder; // native, may be empty
    std::wstring file;
    // The kQKDialogFlag bits after the entry point has forced or cleared those that its kind of
    // dialog fixes.
    uint32_t flags;
};

// The initial folder and name; false when the folder cannot be made native.
bool Place(QKStringRef initial, FileRequest &x_request) {
    QKDialogInitialPlace place = QKDialogInitialPlaceFor(Units(QKWindowsWideFromString(initial)),
                                                         (x_request.flags & kQKDialogFlagSave) != 0, FolderExists);
    x_request.file = Wide(place.file);
    return NativeOf(Wide(place.folder), x_request.folder);
}

// ---------------------------------------------------------------------------------------
// The item dialogs.

uint32_t ItemDialog(const FileRequest &request, std::vector<std::wstring> &r_paths, UINT &r_type_index) {
    // Shows an open, save or folder dialog through IFileDialog and gives 0 or the failing HRESULT.
    // Status is threaded through the steps: once one fails, the later ones are skipped and control
    // falls to the single Release at the end. The thread must have COM initialised.
    bool save = (request.flags & kQKDialogFlagSave) != 0;
    bool folders = (request.flags & kQKDialogFlagFolder) != 0;
    IFileDialog *dialog = nullptr;
    HRESULT status = CoCreateInstance(save ? kCLSID_FileSaveDialog : kCLSID_FileOpenDialog, nullptr,
                                      CLSCTX_INPROC_SERVER, save ? kIID_IFileSaveDialog : kIID_IFileOpenDialog,
                                      reinterpret_cast<void **>(&dialog));
    if (FAILED(status) || dialog == nullptr)
        return uint32_t(status);
    DWORD options = kItemOptions;
    if ((request.flags & kQKDialogFlagMultiple) != 0 && !save)
        options |= FOS_ALLOWMULTISELECT;
    if (save)
        options |= FOS_OVERWRITEPROMPT;
    if (folders)
        options |= FOS_PICKFOLDERS;
    else if (!save)
        options |= FOS_FILEMUSTEXIST;
    status = dialog->SetOptions(options);
    if (SUCCEEDED(status) && !request.folder.empty()) {
        // A starting folder that the shell cannot parse is no error: status is left alone and the
        // dialog opens where it would by default. The item can be released at once, since the
        // dialog takes its own reference.
        IShellItem *item = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(request.folder.c_str(), nullptr, kIID_IShellItem,
                                                  reinterpret_cast<void **>(&item)))) {
            dialog->SetFolder(item);
            item->Release();
        }
    }
    if (SUCCEEDED(status) && !request.file.empty())
        status = dialog->SetFileName(request.file.c_str());
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    std::vector<std::wstring> texts;
    std::vector<COMDLG_FILTERSPEC> specs;
    if (SUCCEEDED(status) && !folders && !request.filter.empty()) {
        pairs = QKDialogFilterPairs(request.filter);
        // All texts are stored before any pointer to them is taken, because growing the vector
        // moves the strings and would leave earlier pointers dangling. Pair i sits at 2i and 2i +
        // 1, so the second pair uses texts[2] and texts[3]. The vectors are declared outside this
        // block to outlive Show.
        for (const auto &pair : pairs) {
            texts.push_back(Wide(pair.first));
            texts.push_back(Wide(pair.second));
        }
        for (size_t i = 0; i < pairs.size(); i++)
            specs.push_back({texts[2 * i].c_str(), texts[2 * i + 1].c_str()});
        if (!specs.empty()) {
            status = dialog->SetFileTypes(UINT(specs.size()), specs.data());
            // File type indexes count from one, so this preselects the first pair.
            if (SUCCEEDED(status))
                status = dialog->SetFileTypeIndex(1);
        }
    }
    if (SUCCEEDED(status))
        status = dialog->SetTitle(request.prompt.c_str());
    if (SUCCEEDED(status))
        status = dialog->Show(QKWindowsOwnerWindow());
    if (SUCCEEDED(status)) {
        std::vector<IShellItem *> items;
        if (save) {
            IShellItem *item = nullptr;
            status = dialog->GetResult(&item);
            if (SUCCEEDED(status))
                items.push_back(item);
        } else {
            IShellItemArray *array = nullptr;
            // GetResults belongs to the open interface only. The cast holds because this branch
            // runs only without the save flag, when the object was created with IFileOpenDialog's
            // identifier.
            status = static_cast<IFileOpenDialog *>(dialog)->GetResults(&array);
            DWORD count = 0;
            if (SUCCEEDED(status))
                status = array->GetCount(&count);
            for (DWORD i = 0; SUCCEEDED(status) && i < count; i++) {
                IShellItem *item = nullptr;
                status = array->GetItemAt(i, &item);
                if (SUCCEEDED(status))
                    items.push_back(item);
            }
            if (array != nullptr)
                array->Release();
        }
        // Runs over every item even after a failure, since each one holds a reference to release.
        // A failed status only skips the path query; path is then null, which CoTaskMemFree
        // accepts. Paths gathered before the failure may remain in r_paths, but RunFileDialog
        // drops them when the error is not 0.
        for (IShellItem *item : items) {
            LPWSTR path = nullptr;
            if (SUCCEEDED(status))
                status = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
            if (SUCCEEDED(status))
                r_paths.push_back(QKWindowsPathFromNative(path));
            CoTaskMemFree(path);
            item->Release();
        }
        if (SUCCEEDED(status) && !folders && dialog->GetFileTypeIndex(&r_type_index) != S_OK)
            r_type_index = 0;
    }
    dialog->Release();
    return SUCCEEDED(status) ? 0 : uint32_t(status);
}

// ---------------------------------------------------------------------------------------
// The classic dialogs.

void CaptureClassic(HWND dialog) {
    // With an explorer-style dialog the hook receives a child window, and the CDM_ messages must
    // go to the real dialog, its parent. The text buffer is static to keep 64 KB off the stack. An
    // answer of zero or less clears the string, so no stale selection is kept.
    HWND parent = GetParent(dialog);
    static wchar_t text[32768];
    LRESULT length = SendMessageW(parent, CDM_GETSPEC, WPARAM(std::size(text)), LPARAM(text));
    s_classic_spec = length > 0 ? std::wstring(text) : std::wstring();
    length = SendMessageW(parent, CDM_GETFOLDERPATH, WPARAM(std::size(text)), LPARAM(text));
    s_classic_folder = length > 0 ? std::wstring(text) : std::wstring();
}

UINT_PTR CALLBACK ClassicHook(HWND dialog, UINT message, WPARAM, LPARAM data) {
    if (message == WM_NOTIFY) {
        UINT code = reinterpret_cast<const NMHDR *>(data)->code;
        // Accepting captures too: a name typed into the box changes no selection.
        if (code == CDN_SELCHANGE || code == CDN_FOLDERCHANGE || code == CDN_FILEOK)
            CaptureClassic(dialog);
    }
    // Zero leaves each message to the dialog's default handling, and for CDN_FILEOK it lets the
    // dialog close with the name accepted.
    return 0;
}

// Runs the explorer-style dialog and builds the paths from the strings captured by ClassicHook.
// Gives 0, the common dialog error, or uint32_t(-1) for a cancel, which RunFileDialog turns into
// "Cancel" without an error.
uint32_t ClassicDialog(const FileRequest &request, std::vector<std::wstring> &r_paths, UINT &r_type_index) {
    bool save = (request.flags & kQKDialogFlagSave) != 0;
    bool multiple = (request.flags & kQKDialogFlagMultiple) != 0 && !save;
    std::wstring filter = Wide(request.filter);
    wchar_t buffer[kClassicBuffer] = {};
    // Only a save dialog starts with a name. It is cut to 259 units, and the zeroed buffer
    // supplies the NUL that copy does not write.
    if (save)
        request.file.copy(buffer, kClassicBuffer - 1);
    OPENFILENAMEW record;
    ZeroMemory(&record, sizeof record);
    record.lStructSize = sizeof record;
    record.hwndOwner = QKWindowsOwnerWindow();
    record.lpstrFilter = filter.c_str();
    record.nFilterIndex = 1;
    record.lpstrFile = buffer;
    record.nMaxFile = kClassicBuffer;
    record.lpstrInitialDir = request.folder.empty() ? nullptr : request.folder.c_str();
    record.lpstrTitle = request.prompt.c_str();
    record.Flags = kClassicFlags | (multiple ? OFN_ALLOWMULTISELECT : 0) | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    record.lpfnHook = ClassicHook;
    s_classic_spec.clear();
    s_classic_folder.clear();
    DWORD error = 0;
    BOOL chosen = FALSE;
    // An initial name the dialog rejects makes it fail with FNERR_INVALIDFILENAME. The second try
    // starts with an empty name; if that fails the same way, the loop ends and the error is
    // returned. Any other outcome, a cancel included, leaves after the first try.
    for (int attempt = 0; attempt < 2; attempt++) {
        chosen = save ? GetSaveFileNameW(&record) : GetOpenFileNameW(&record);
        error = chosen ? 0 : CommDlgExtendedError();
        if (error != FNERR_INVALIDFILENAME)
            break;
        buffer[0] = 0; // the bad name goes, the dialog shows once more
    }
    // A large multiple selection can outgrow the 260-unit buffer although the user did accept.
    // This still counts as chosen, because the buffer is not read afterwards: the hook's captured
    // strings hold the selection.
    if (error == FNERR_BUFFERTOOSMALL)
        chosen = TRUE;
    else if (error != 0)
        return error;
    if (!chosen)
        return uint32_t(-1); // cancelled: no error to give
    std::vector<std::u16string> paths =
        QKDialogClassicPaths(Units(QKWindowsPathFromNative(s_classic_folder)),
                             Units(QKWindowsPathFromNative(s_classic_spec)), multiple);
    for (const std::u16string &path : paths)
        r_paths.push_back(Wide(path));
    r_type_index = record.nFilterIndex;
    return 0;
}

// ---------------------------------------------------------------------------------------
// The folder browser.

uint32_t ShellVersion() {
    // Found once and kept, as major * 100 + minor: version 4.72 gives 472 and 5.0 gives 500. If
    // DllGetVersion is absent or fails the answer is 0, which makes BrowseForFolder keep the old
    // dialog style.
    static uint32_t version = [] {
        typedef HRESULT(CALLBACK * GetVersionProc)(DLLVERSIONINFO *);
        HMODULE shell = GetModuleHandleW(L"shell32.dll");
        GetVersionProc get = shell != nullptr ? reinterpret_cast<GetVersionProc>(
                                                    reinterpret_cast<void *>(GetProcAddress(shell, "DllGetVersion")))
                                              : nullptr;
        DLLVERSIONINFO info;
        ZeroMemory(&info, sizeof info);
        info.cbSize = sizeof info;
        return get != nullptr && SUCCEEDED(get(&info)) ? uint32_t(info.dwMajorVersion * 100 + info.dwMinorVersion) : 0u;
    }();
    return version;
}

int CALLBACK BrowserCallback(HWND window, UINT message, LPARAM data, LPARAM initial) {
    // The selection can be set only once the dialog exists, hence at BFFM_INITIALIZED. TRUE says
    // that the value is a path string and not an item list; initial is the lParam that
    // BrowseForFolder put in the record, or 0 for no preselection.
    if (message == BFFM_INITIALIZED && initial != 0) {
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, initial);
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(data), path))
            SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, LPARAM(path));
    }
    return 0;
}

uint32_t BrowseForFolder(const std::wstring &prompt, const std::wstring &initial, std::wstring &r_folder) {
    BROWSEINFOW record;
    ZeroMemory(&record, sizeof record);
    record.hwndOwner = QKWindowsOwnerWindow();
    record.lpszTitle = prompt.c_str();
    record.ulFlags = BIF_RETURNONLYFSDIRS | (ShellVersion() >= 500 ? BIF_NEWDIALOGSTYLE : 0);
    record.lpfn = BrowserCallback;
    // The callback gets this bare pointer. It stays valid because the call below returns only
    // after the dialog has closed, while the caller's string is still alive.
    record.lParam = initial.empty() ? 0 : LPARAM(initial.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderW(&record);
    if (chosen == nullptr)
        return uint32_t(-1);
    wchar_t path[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListW(chosen, path);
    // The item list belongs to the caller and is freed before the result is tested, so the failing
    // exit does not leak it.
    CoTaskMemFree(chosen);
    if (!ok)
        return uint32_t(E_FAIL);
    r_folder = QKWindowsPathFromNative(path);
    s_last_folder = r_folder;
    return 0;
}

// ---------------------------------------------------------------------------------------

// One file or folder dialog of either generation, its answers given as the provider's.
uint32_t RunFileDialog(QKStringRef prompt, QKStringRef initial, const std::u16string &filter, uint32_t flags,
                       QKStringRef &r_paths, QKStringRef &r_type) {
    // The incoming values are overwritten without a release, so the caller must not pass
    // references it still owns. Starting from null also lets GiveCancel release r_type on each
    // path below.
    r_paths = nullptr;
    r_type = nullptr;
    FileRequest request;
    request.prompt = QKWindowsWideFromString(prompt);
    request.filter = filter;
    request.flags = flags;
    std::vector<std::wstring> paths;
    UINT type_index = 0;
    uint32_t error;
    // From version word 0x600 on, the item dialogs serve files and folders alike; below it, files
    // use the classic dialog and folders the browser. So 0x601 takes ItemDialog, and 0x501 takes
    // ClassicDialog or BrowseForFolder.
    bool items = QKplatformengine.system_version >= 0x600;
    if ((flags & kQKDialogFlagFolder) != 0 && !items) {
        std::wstring native, folder;
        // The caller's folder comes first, then the one last chosen; with neither, native stays
        // empty and the browser opens without a preselection. A path that cannot be made native
        // ends in the error before any dialog shows.
        if (!QKStringIsEmpty(initial) && !NativeOf(QKWindowsWideFromString(initial), native))
            error = kInitialPathError;
        else if (native.empty() && !s_last_folder.empty() && !NativeOf(s_last_folder, native))
            error = kInitialPathError;
        else
            error = BrowseForFolder(request.prompt, native, folder);
        if (error == 0)
            paths.push_back(folder);
    } else if ((flags & kQKDialogFlagFolder) != 0 ? !NativeOf(QKWindowsWideFromString(initial), request.folder)
                                                  : !Place(initial, request)) {
        error = kInitialPathError;
    } else {
        error = items ? ItemDialog(request, paths, type_index) : ClassicDialog(request, paths, type_index);
    }
    QKWindowsDialogPurgeMouse();
    std::wstring joined;
    // Several paths are given as one text with a newline between them and none at the end: C:/a
    // and C:/b become two lines, and a single path stands alone.
    for (size_t i = 0; i < paths.size(); i++)
        joined += (i == 0 ? L"" : L"\n") + paths[i];
    // A cancel ends here with "Cancel" in r_type, r_paths null and result 0. A real error gives
    // the same two values, but its code is returned.
    if (error != 0 || paths.empty()) {
        GiveCancel(r_type);
        return error == uint32_t(-1) ? 0 : error;
    }
    if (!MakeString(joined, r_paths)) {
        GiveCancel(r_type);
        return uint32_t(E_OUTOFMEMORY);
    }
    // The type name is an extra: if its string cannot be made, the paths are still given and the
    // call succeeds. Without the types flag r_type stays null, which sets a choice apart from a
    // cancel.
    if ((flags & kQKDialogFlagTypes) != 0 && !MakeString(Wide(QKDialogTypeName(filter, type_index)), r_type))
        r_type = nullptr;
    return 0;
}

std::u16string FilterOfText(QKStringRef filter) {
    return QKDialogFilterFromText(Units(QKWindowsWideFromString(filter)));
}

std::u16string FilterOfTypes(QKStringRef const *types, uint32_t count) {
    std::vector<std::u16string> list;
    for (uint32_t i = 0; i < count; i++)
        list.push_back(Units(QKWindowsWideFromString(types[i])));
    return QKDialogFilterFromTypes(list);
}

// The table has static storage, so the pointer handed over at installation stays valid for the
// whole run.
const QKDialogProvider kProvider = {
    .answerFileWithFilter = QKWindowsAnswerFileWithFilter,
    .answerFileWithTypes = QKWindowsAnswerFileWithTypes,
    .askFileWithFilter = QKWindowsAskFileWithFilter,
    .askFileWithTypes = QKWindowsAskFileWithTypes,
    .answerFolder = QKWindowsAnswerFolder,
    .answerColor = QKWindowsAnswerColor,
};

} // namespace

uint32_t QKWindowsAnswerFileWithFilter(QKStringRef, QKStringRef prompt, QKStringRef filter, QKStringRef initial,
                                       uint32_t flags, QKStringRef &r_paths, QKStringRef &r_type) {
    // The entry points settle the dialog's kind themselves: save and folder bits passed by the
    // caller are cleared here, so an open request cannot turn into another dialog. The types bit
    // is left as the caller gave it.
    return RunFileDialog(prompt, initial, FilterOfText(filter), flags & ~(kQKDialogFlagSave | kQKDialogFlagFolder),
                         r_paths, r_type);
}

uint32_t QKWindowsAnswerFileWithTypes(QKStringRef, QKStringRef prompt, QKStringRef const *types, uint32_t count,
                                      QKStringRef initial, uint32_t flags, QKStringRef &r_paths, QKStringRef &r_type) {
    return RunFileDialog(prompt, initial, FilterOfTypes(types, count),
                         (flags & ~(kQKDialogFlagSave | kQKDialogFlagFolder)) | kQKDialogFlagTypes, r_paths, r_type);
}

uint32_t QKWindowsAskFileWithFilter(QKStringRef, QKStringRef prompt, QKStringRef filter, QKStringRef initial,
                                    uint32_t flags, QKStringRef &r_path, QKStringRef &r_type) {
    // Saving names one file, so the multiple and folder bits are dropped before the save bit is
    // set.
    return RunFileDialog(prompt, initial, FilterOfText(filter),
                         (flags & ~(kQKDialogFlagMultiple | kQKDialogFlagFolder)) | kQKDialogFlagSave, r_path, r_type);
}

uint32_t QKWindowsAskFileWithTypes(QKStringRef, QKStringRef prompt, QKStringRef const *types, uint32_t count,
                                   QKStringRef initial, uint32_t flags, QKStringRef &r_path, QKStringRef &r_type) {
    return RunFileDialog(prompt, initial, FilterOfTypes(types, count),
                         (flags & ~(kQKDialogFlagMultiple | kQKDialogFlagFolder)) | kQKDialogFlagSave |
                             kQKDialogFlagTypes,
                         r_path, r_type);
}

uint32_t QKWindowsAnswerFolder(QKStringRef, QKStringRef prompt, QKStringRef initial, uint32_t flags,
                               QKStringRef &r_folder, QKStringRef &r_type) {
    // No filter and no types bit, so r_type comes back either null or "Cancel".
    return RunFileDialog(prompt, initial, std::u16string(),
                         (flags & ~(kQKDialogFlagSave | kQKDialogFlagTypes | kQKDialogFlagMultiple)) |
                             kQKDialogFlagFolder,
                         r_folder, r_type);
}

bool QKWindowsAnswerColor(QKStringRef, const QKColor &initial, bool &r_chosen, QKColor &r_color) {
    CHOOSECOLORW record;
    ZeroMemory(&record, sizeof record);
    record.lStructSize = sizeof record;
    record.hwndOwner = QKWindowsOwnerWindow();
    // The engine's channels are cut to their high byte: 0x8000 becomes 0x80 and 0xFFFF becomes
    // 0xFF. CC_RGBINIT makes the dialog start from this colour.
    record.rgbResult = RGB(initial.red >> 8, initial.green >> 8, initial.blue >> 8);
    // The dialog reads its custom colours from this table and writes the user's changes back into
    // it, so they carry over to the next call.
    record.lpCustColors = reinterpret_cast<COLORREF *>(QKDialogCustomColorRefs());
    record.Flags = CC_RGBINIT;
    r_chosen = ChooseColorW(&record) != FALSE;
    if (!r_chosen)
        CommDlgExtendedError(); // read and dropped: the flag tells the caller
    QKWindowsDialogPurgeMouse();
    if (r_chosen) {
        r_color = QKDialogColorFromColorRef(record.rgbResult);
        r_color.flags = 7; // black is a colour here, not an unset slot
    }
    // The result is true after a cancel too; r_chosen tells the two apart, and r_color is left
    // untouched when nothing was chosen.
    return true;
}

void QKWindowsInstallDialogProvider() { QKDialogProviderInstall(&kProvider); }

// Removes the mouse input left over from a dialog so that it is not dispatched to the program's
// own windows. It does not return while the button is held down.
void QKWindowsDialogPurgeMouse() {
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the user's primary one is
    // VK_RBUTTON.
    int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    MSG message;
    while ((GetAsyncKeyState(button) & 0x8000) != 0) {
        // With nothing queued, this waits at most 10 milliseconds for mouse input before the
        // button is read again, which keeps the loop from spinning.
        if (!PeekMessageW(&message, nullptr, WM_MOUSEFIRST, 0x20D, PM_REMOVE))
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_MOUSE);
    }
    // The release itself may be queued after the loop above saw the button go up, so the queue is
    // emptied once more.
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, 0x20D, PM_REMOVE)) {
    }
    // Keys may have changed while the dialog ran its own message loop, so the modifier state is
    // read afresh.
    if (QKdisplay != nullptr)
        QKmodifierstate = QKdisplay->queryModifiers();
}
