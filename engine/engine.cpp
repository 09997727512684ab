// Engine initialise, open and close. Each is a fixed sequence of steps; a step whose subsystem
// is not built yet is named in the step list at the top of its function and marked there.
//
// At close, the stacks and open files are left to the system services that own them, and
// the system's date table to the provider that keeps it.
#include "engine/engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "controls/eps.h"
#include "controls/graphic.h"
#include "controls/scrollbar.h"
#include "images/image.h"
#include "controls/tooltip.h"
#include "exec/externals/externals.h"
#include "exec/externals/main_thread.h"
#include "exec/graphics.h"
#include "exec/interface_object_commands.h"
#include "exec/interface_properties.h"
#include "exec/printing.h"
#include "exec/secure_mode.h"
#include "graphics/gfx/gfx.h"
#include "network/security.h"
#include "network/socket.h"
#include "images/image_rep.h"
#include "stacks/dispatcher.h"
#include "syntax/external_chunks.h"
#include "stacks/logical_font_table.h"
#include "text/fonts/font.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "runtime/null_printer.h"
#include "runtime/predefined_names.h"
#include "runtime/resolution.h"
#include "script/debugger_state.h"
#include "objects/deletion_pool.h"
#include "objects/object_list.h"
#include "objects/pattern_list.h"
#include "objects/script_lists.h"
#include "objects/selection_list.h"
#include "objects/theme.h"
#include "objects/undo_list.h"
#include "runtime/transfer_data.h"
#include "text/formats/styled_text.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/system_services.h"
#include "script/error_list.h"
#include "script/parent_script.h"
#include "script/single_token.h"
#include "script/variable.h"
#include "script/visual_effect.h"
#include "formats/stream_primitives.h"
#include "util/cstring.h"
#include "util/datetime.h"
#include "util/number_conversion.h"
#include "util/random_sort.h"
#include "util/regex.h"

static const QKEnginePlatform *s_platform = nullptr;

void QKEngineSetPlatform(const QKEnginePlatform *platform) {
    s_platform = platform;
}

bool QKEngineRelaunchHandOver(QKStringRef main_stack_name) {
    return s_platform != nullptr && s_platform->relaunch_hand_over != nullptr &&
           s_platform->relaunch_hand_over(main_stack_name);
}

static void WriteErrorLine(const char *program, const char *what) {
    char line[1024];
    int n = snprintf(line, sizeof line, "%s: %s\n", program, what);
    if (n > 0)
        QKEngineWriteStandardError(line, n < int(sizeof line) ? uint32_t(n) : uint32_t(sizeof line - 1));
}

// ---------------------------------------------------------------------------------------
// Arguments and the environment.

bool QKEngineAddArgument(QKStringRef argument) {
    char name[16];
    snprintf(name, sizeof name, "$%u", unsigned(QKargumentcounter));
    QKargumentcounter++;
    QKVariable *global;
    if (!QKVariable::ensureGlobalWithCString(name, global) || !global->setValue(argument))
        return false;
    uint32_t capacity = uint32_t(QKargumentcount);
    QKStringRef *grown = QKarguments;
    if (QKargumentcount == INT16_MAX ||
        !QKMemoryResizeArray(capacity + 1, sizeof(QKStringRef), grown, capacity))
        return false;
    QKarguments = grown;
    QKarguments[QKargumentcount++] = QKValueRetain(argument);
    return true;
}

bool QKEngineSetEnvironmentVariable(QKStringRef name, QKArrayRef array, QKStringRef value, bool make_global) {
    QKNameRef key = nullptr;
    if (!QKNameCreate(name, key))
        return false;
    QKValueRef existing;
    bool ok = true;
    if (!QKArrayFetchValue(array, true, key, existing)) {
        ok = QKArrayStoreValue(array, true, key, value);
        uint32_t first = QKStringIsEmpty(name) ? 0 : QKStringGetCodepointAtIndex(name, 0);
        if (ok && make_global && first != '#' && !(first >= '0' && first <= '9') && QKStringIsSingleToken(name)) {
            QKStringRef global_name = nullptr;
            QKNameRef global_key = nullptr;
            QKVariable *global = nullptr;
            ok = QKStringFormat(global_name, "$%@", name) && QKNameCreateAndRelease(global_name, global_key) &&
                 QKVariable::ensureGlobal(global_key, global) && global->setValue(value);
            QKValueRelease(global_key);
        }
    }
    QKValueRelease(key);
    return ok;
}

// Entries with "=" first, in order, then those without, with the empty value and no global.
bool QKEngineLoadEnvironment(QKStringRef *envp) {
    QKValueRelease(QKenvironment);
    QKenvironment = nullptr;
    if (envp == nullptr || !QKModeSetEnvironmentArray())
        return true;
    QKArrayRef array = nullptr;
    if (!QKArrayCreateMutable(array))
        return false;
    bool ok = true;
    uint32_t bare = 0;
    for (QKStringRef *entry = envp; ok && *entry != nullptr; entry++) {
        uint32_t at;
        if (!QKStringFirstIndexOfChar(*entry, '=', 0, kQKStringOptionExact, at)) {
            bare++;
            continue;
        }
        uint32_t length = QKStringGetLength(*entry);
        QKStringRef name = nullptr, value = nullptr;
        ok = QKStringCopySubstring(*entry, 0, at, name) &&
             QKStringCopySubstring(*entry, at + 1, length - at - 1, value) &&
             QKEngineSetEnvironmentVariable(name, array, value, true);
        QKValueRelease(value);
        QKValueRelease(name);
    }
    for (QKStringRef *entry = envp; ok && bare > 0 && *entry != nullptr; entry++) {
        uint32_t at;
        if (!QKStringFirstIndexOfChar(*entry, '=', 0, kQKStringOptionExact, at))
            ok = QKEngineSetEnvironmentVariable(*entry, array, kQKEmptyString, false);
    }
    if (ok)
        ok = QKArrayCopyAndRelease(array, QKenvironment);
    else
        QKValueRelease(array);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Command-line options.

enum QKOptionValue : uint8_t {
    kQKOptionNoValue,
    kQKOptionAnyValue,     // consumed whatever it is
    kQKOptionNameValue,    // must not begin with "-"
    kQKOptionIntegerValue, // must not begin with "-" and be a whole number
};

struct QKEngineOption {
    const char *name;
    const char *long_name;
    QKOptionValue value;
    const char *error; // the line's text after the program name
    void (*apply)(QKStringRef value);
};

static void OptionDisplay(QKStringRef value) { QKValueReplace(QKdisplayname, value); }
static void OptionFiles(QKStringRef) { QKSecureModeForbidAll(); }
static void OptionGeometry(QKStringRef) {}
static void OptionMmap(QKStringRef) { QKmemorymapfiles = false; }
static void OptionNoPixmaps(QKStringRef) { QKnopixmaps = true; }
static void OptionXftOff(QKStringRef) { QKantialiasedfonts = false; }
static void OptionSharedOff(QKStringRef) { QKsharedmemoryoff = true; }
static void OptionSharedOn(QKStringRef) { QKsharedmemoryon = true; }
static void OptionNoUi(QKStringRef) { QKnoui = true; }
static void OptionVisualId(QKStringRef value) { QKStringToIntegerStrict(value, QKvisualid); }

static const QKEngineOption kQKEngineOptions[] = {
    {.name = "-d", .long_name = "-display", .value = kQKOptionNameValue, .error = "bad display name", .apply = OptionDisplay},
    {.name = "-f", .long_name = "-files", .value = kQKOptionNoValue, .error = nullptr, .apply = OptionFiles},
    {.name = "-g", .long_name = "-geometry", .value = kQKOptionAnyValue, .error = "bad geometry", .apply = OptionGeometry},
    {.name = "-m", .long_name = "-mmap", .value = kQKOptionNoValue, .error = nullptr, .apply = OptionMmap},
    {.name = "-n", .long_name = "-nopixmaps", .value = kQKOptionNoValue, .error = nullptr, .apply = OptionNoPixmaps},
    {.name = "-x", .long_name = "-xftoff", .value = kQKOptionNoValue, .error = nullptr, .apply = OptionXftOff},
    {.name = "-s", .long_name = "-sharedoff", .value = kQKOptionNoValue, .error = nullptr, .apply = OptionSharedOff},
    {.name = "+s", .long_name = "+sharedon", .value = kQKOptionNoValue, .error = nullptr, .apply = OptionSharedOn},
    {.name = "-u", .long_name = "-ui", .value = kQKOptionNoValue, .error = nullptr, .apply = OptionNoUi},
    {.name = "-v", .long_name = "-visualid", .value = kQKOptionIntegerValue, .error = "bad visual id", .apply = OptionVisualId},
};

static const QKEngineOption *FindOption(QKStringRef argument) {
    for (const QKEngineOption &o : kQKEngineOptions)
        if (QKStringIsEqualToCString(argument, o.name, kQKStringOptionExact) ||
            QKStringIsEqualToCString(argument, o.long_name, kQKStringOptionExact))
            return &o;
    return nullptr;
}

static bool OptionValueIsGood(const QKEngineOption &option, QKStringRef value) {
    if (value == nullptr)
        return false;
    if (option.value == kQKOptionAnyValue)
        return true;
    if (!QKStringIsEmpty(value) && QKStringGetCodepointAtIndex(value, 0) == '-')
        return false;
    int32_t number;
    return option.value != kQKOptionIntegerValue || QKStringToIntegerStrict(value, number);
}

static const char *const kQKUsageLines[] = {
    "Usage: %s [-d[isplay] displayname] ",
    "[-f[iles] (disable access to files and processes)",
    "[-g[eometry] ={+-}<xoffset>{+-}<yoffset>]",
    "[-i[nput] fd] read commands from fd (0 is stdin) or named pipe",
    "[-m[map]] (don't memory map files)",
    "[-n[opixmaps]] (draw direct to screen)",
    "[-p[ointerfocus]] (use active focus)",
    "[-s[haredoff]] (don't use shared memory server extension)",
    "[+s[haredon]] (use shared memory server extension)",
    "[-u[i]] (don't create graphical user interface)",
    "[-v[isualid] n] (use visual id n as listed from xdpyinfo)",
    "[-w[indowid] n] (watch window id n for commands)",
    "[stackname(s) | argument(s)]",
};

static void WriteUsage(const char *program) {
    char *version = nullptr;
    QKStringConvertToUTF8String(QKNameGetString(QKN_version), version);
    char line[1024];
    int n = snprintf(line, sizeof line, "Version %s\n", version != nullptr ? version : "");
    QKMemoryDeallocate(version);
    QKEngineWriteStandardError(line, uint32_t(n));
    for (const char *text : kQKUsageLines) {
        char body[512];
        snprintf(body, sizeof body, text, program); // only the first line has a "%s"
        n = snprintf(line, sizeof line, "\t\t\t        %s\n", body);
        if (n > 0)
            QKEngineWriteStandardError(line, n < int(sizeof line) ? uint32_t(n) : uint32_t(sizeof line - 1));
    }
}

// Step 11 of initialise: false after writing the error line (or the usage text).
static bool ReadOptions(int32_t argc, QKStringRef *argv, const char *program) {
    for (int32_t i = 1; i < argc; i++) {
        const QKEngineOption *option = FindOption(argv[i]);
        if (option == nullptr) {
            if (QKglobals == nullptr && QKStringIsEqualToCString(argv[i], "-h", kQKStringOptionExact)) {
                WriteUsage(program);
                return false;
            }
            if (!QKEngineAddArgument(argv[i]))
                return false;
            continue;
        }
        QKStringRef value = nullptr;
        if (option->value != kQKOptionNoValue) {
            value = i + 1 < argc ? argv[i + 1] : nullptr;
            if (!OptionValueIsGood(*option, value)) {
                WriteErrorLine(program, option->error);
                return false;
            }
            i++;
        }
        option->apply(value);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Initialise.

// The tokenizer sets the services' error number once they exist.
static void SetServicesErrno(int32_t value) {
    if (QKSystemGetServices() != nullptr)
        QKSystemGetServices()->setErrno(value);
    else
        *QKPlatformErrnoCell() = value;
}

// Step 6: the error lists and a result holder serve only while the services start.
static bool StartServices() {
    if (s_platform == nullptr || s_platform->create_services == nullptr)
        return false;
    bool lists = QKScriptErrorListsCreate();
    QKVariable *holder = nullptr;
    QKVariable::createWithCString("QKresult", holder);
    QKVariable *saved = QKresult;
    QKresult = holder;
    bool ok = s_platform->create_services();
    QKresult = saved;
    QKVariable::destroy(holder);
    if (lists)
        QKScriptErrorListsDestroy();
    return ok && QKSystemGetServices() != nullptr;
}

bool QKEngineInitializeGlobals() {
    if (QKerrnocell == nullptr)
        QKerrnocell = &errno;
    if (!QKEngineResetGlobals())
        return false;
    // Stack files are big-endian; this host is little-endian.
    QKStreamSwapBytes = true;
    QKStreamTranslateChars = false;
    QKNamesInitialize();
    QKCStringSetErrnoHandler(SetServicesErrno);
    QKFontCacheInit();
    QKLogicalFontTableInit();
    return true;
}

bool QKEngineCreateLocales() {
    QKStringRef en_us = nullptr;
    bool ok = QKStringCreateWithCString("en_US", en_us) && QKLocaleCreateWithName(en_us, QKbasiclocale);
    QKValueRelease(en_us);
    return ok && QKLocaleCreateForUser(QKsystemlocale);
}

bool QKEngineInitialize(int32_t argc, QKStringRef *argv, QKStringRef *envp) {
    QKstacktop = __builtin_frame_address(0);
    if (!QKEngineInitializeGlobals() || !StartServices())
        return false;

    QKStringRef path = nullptr;
    if (!QKSystemGetServices()->getExecutablePath(path))
        return false;
    QKValueReplace(QKenginepath, path);
    QKValueRelease(path);

    if (!QKEngineCreateLocales())
        return false;
    if (QKModeAddProgramArgument() && argc > 0 && !QKEngineAddArgument(argv[0]))
        return false;

    char *program = nullptr;
    if (!QKStringConvertToUTF8String(QKenginepath, program))
        return false;
    bool ok = ReadOptions(argc, argv, program);
    if (ok) {
        QKVariable *count = nullptr;
        ok = QKVariable::ensureGlobalWithCString("$#", count) && count->setInteger(QKargumentcounter);
    }
    ok = ok && QKEngineOpen(argc, argv, envp);
    // With the installer mode stack files named on the command line are never opened, so
    // QKarguments keeps its strings until close.
    QKMemoryDeallocate(program);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Open.

static bool CreateResultVariables() {
    return QKVariable::createWithCString("QKresult", QKresult) &&
           QKVariable::createWithCString("QKurlresult", QKurlresult) &&
           QKVariable::createWithCString("QKdialogdata", QKdialogdata);
}

// Step 8: the command name and the arguments after it under the keys 1, 2, ...
static bool SetCommandArguments(int32_t argc, QKStringRef *argv) {
    if (!QKModeSetCommandArguments() || argc < 1) {
        QKValueReplace(QKcommandname, kQKEmptyString);
        QKValueReplace(QKcommandarguments, kQKEmptyArray);
        return true;
    }
    QKValueReplace(QKcommandname, argv[0]);
    QKArrayRef arguments = nullptr;
    if (!QKArrayCreateMutable(arguments))
        return false;
    for (int32_t i = 1; i < argc; i++)
        if (!QKArrayStoreValueAtIndex(arguments, i, argv[i])) {
            QKValueRelease(arguments);
            return false;
        }
    QKValueRelease(QKcommandarguments);
    QKcommandarguments = nullptr;
    return QKArrayCopyAndRelease(arguments, QKcommandarguments);
}

// Step 13: the stack file type follows the executable's file name.
static bool SetFileTypes() {
    uint32_t length = QKStringGetLength(QKenginepath), slash;
    uint32_t start = QKStringLastIndexOfChar(QKenginepath, '/', length, kQKStringOptionExact, slash) ? slash + 1 : 0;
    QKStringRef leaf = nullptr;
    if (!QKStringCopySubstring(QKenginepath, start, length - start, leaf))
        return false;
    bool sfl = QKStringGetLength(leaf) >= 3 && QKStringBeginsWithCString(leaf, "sfl", kQKStringOptionExact);
    QKValueRelease(leaf);
    QKStringRef filetype = nullptr, stackfiletype = nullptr, serial = nullptr;
    bool ok = QKStringCreateWithCString("ttxtTEXT", filetype) &&
              QKStringCreateWithCString(sfl ? "QKRDMSTK" : "SflnRSTK", stackfiletype) &&
              QKStringCreateWithCString("baud=9600 parity=N data=8 stop=1", serial);
    if (ok) {
        QKValueReplace(QKvcplayer, kQKEmptyString);
        QKValueReplace(QKfiletype, filetype);
        QKValueReplace(QKstackfiletype, stackfiletype);
        QKValueReplace(QKserialcontrolstring, serial);
    }
    QKValueRelease(filetype);
    QKValueRelease(stackfiletype);
    QKValueRelease(serial);
    return ok;
}

static void ComputeLinkColorPixels() {
    QKDisplay::pixelFromColor(QKlinkcolor);
    QKDisplay::pixelFromColor(QKlinkhilitecolor);
    QKDisplay::pixelFromColor(QKlinkvisitedcolor);
}

// Step 15: the plain display without a user interface, else the platform's, opened.
static bool CreateDisplay() {
    if (QKnoui) {
        QKdisplay = new (std::nothrow) QKDisplay;
        return QKdisplay != nullptr;
    }
    if (s_platform == nullptr || s_platform->create_display == nullptr)
        return false;
    QKdisplay = s_platform->create_display();
    if (QKdisplay == nullptr || !QKdisplay->open())
        return false;
    ComputeLinkColorPixels();
    return true;
}

bool QKEngineOpenSteps(int32_t argc, QKStringRef *argv, QKStringRef *envp) {
    QKScriptErrorListsCreate(); // a list that cannot be made stays absent
    if (!CreateResultVariables())
        return false;
    QKEngineStateUseResultVariable();
    QKUtilityInitialize();
    QKGfxInitialize();
    QKNetworkInstall();
    QKSecurityReset();
    QKExternalsInstall();
    QKExternalSetChunkResolver(QKChunkResolveExternalObject);

    QKVariable *msg = nullptr, *each = nullptr;
    if (!QKVariable::ensureGlobalWithCString("msg", msg) || !QKVariable::ensureGlobalWithCString("each", each))
        return false;
    msg->setFlags(kQKVariableFlagMessageBox);

    if (!QKEngineLoadEnvironment(envp))
        return false;
    QKValueRef nofiles;
    QKNameRef nofiles_key = nullptr;
    if (QKenvironment != nullptr && QKNameCreateWithNativeChars("QKNOFILES", 9, nofiles_key) &&
        QKArrayFetchValue(QKenvironment, true, nofiles_key, nofiles)) {
        QKStringRef text = static_cast<QKStringRef>(nofiles);
        if (QKStringIsEmpty(text) || QKStringGetCodepointAtIndex(text, 0) != '0')
            QKSecureModeForbidAll();
    }
    QKValueRelease(nofiles_key);

    if (!SetCommandArguments(argc, argv) || !SetFileTypes())
        return false;

    if (!QKDeletionPoolCreateRoot())
        return false;
    // The templates of every kind whose class exists; the others come with their classes.
    if (!QKInterfaceTemplatesCreate())
        return false;
    if (!QKObjectListsCreate() || !QKPatternListCreate())
        return false;
    QKImageRepCacheInitialize();
    QKGraphicsInstallImageRepHost();
    QKselectionlist = new (std::nothrow) QKSelectionList;
    QKundolist = new (std::nothrow) QKUndoList;
    if (QKselectionlist == nullptr || QKundolist == nullptr)
        return false;
    // The clipboard, selection and drag data; their conversions run over the template field.
    QKFieldInstallTransferConversions();
    if (!QKTransferDataCreateAll())
        return false;
    QKdispatcher = new (std::nothrow) QKDispatcher;
    if (QKdispatcher == nullptr)
        return false;
    // The tooltip, a transient stack of the dispatcher (a failed allocation leaves none).
    QKTooltipCreate();
    // The provider in use (on Windows the display's, installed when the display is made) is
    // refreshed.
    QKResolutionRefresh(&QKResolutionGetProvider());
    if (!CreateDisplay())
        return false;
    // The Interface module's state; then again the pixel scale: the display's monitors are
    // known now.
    QKInterfaceEngineOpenIcons();
    QKResolutionRefresh(&QKResolutionGetProvider());

    QKDispatcherSetDefaultFont(QKdispatcher, QKplatformengine.system_version);
    QKdispatcher->open();

    // The scrollbar, image and EPS templates (a failed allocation leaves one absent).
    QKScrollbarCreateTemplate();
    QKImageCreateTemplate();
    QKEPSCreateTemplate();
    QKGraphicCreateTemplate();

    QKsystemfileselector = QKdisplay->hasFeature(1);
    QKsystemcolorselector = QKdisplay->hasFeature(2);
    QKsystemprintselector = QKdisplay->hasFeature(3);
    // The current and the system printer.
    QKprinter = QKdisplay->createPrinter();
    if (QKprinter != nullptr)
        QKprinter->setDefaults();

    // The native theme, when the platform has one and it loads; it sets the look.
    QKThemeOpen();

    QKresult->clear();
    return true;
}

bool QKEngineOpen(int32_t argc, QKStringRef *argv, QKStringRef *envp) {
    return QKEngineOpenSteps(argc, argv, envp) && QKModeStartup(QKdispatcher) == 0;
}

// ---------------------------------------------------------------------------------------
// Close.

static void ReleaseArguments() {
    for (int16_t i = 0; i < QKargumentcount; i++)
        QKValueRelease(QKarguments[i]);
    QKMemoryDeleteArray(QKarguments);
    QKarguments = nullptr;
    QKargumentcount = 0;
}

int32_t QKEngineClose() {
    QKInterfaceEngineCloseIcons();
    // The externals go without finalize: the tables the stacks release from here on do not
    // call into the libraries any more.
    QKExternalsBeginShutdown();
    if (QKstacks != nullptr)
        QKstacks->closeAll();
    // Messages stay locked for the rest of close.
    QKlockmessages = true;
    if (QKSystemGetServices() != nullptr)
        QKSystemGetServices()->killAllProcesses();
    if (QKdisplay != nullptr)
        QKdisplay->flushClipboard();

    // The selection and the undo entries (and the deleted controls they own) go while the
    // stacks they belong to are still there.
    QKSelectionListDestroy();
    QKTransferDataDestroyAll();

    // The tooltip leaves the dispatcher's transient stacks and goes.
    QKTooltipDestroy();
    // The stacks waiting for destruction go while the dispatcher can still unlink them.
    if (QKstackstodestroy != nullptr)
        QKstackstodestroy->destroyPending();
    if (QKdispatcher != nullptr) {
        QKdispatcher->close();
        delete QKdispatcher;
        QKdispatcher = nullptr;
    }
    // Every socket, last first; a lookup still running finds its link cleared.
    QKSocketsDestroyAll();
    // The security library's clean-ups, after the last TLS socket.
    QKSecurityFinalize();
    QKExternalsShutdown();
    QKInterfaceTemplatesDestroy();
    // The scrollbar, image and EPS templates.
    QKScrollbarDestroyTemplate();
    QKImageFinalizeToolImages();
    QKImageFreeCursors();
    QKImageDestroyTemplate();
    QKEPSDestroyTemplate();
    QKGraphicDestroyTemplate();
    QKVisualEffectQueueClear();
    QKThemeClose();
    QKScriptListsPurge();
    QKObjectListsDestroy();
    QKDeletionPoolDestroyRoot();
    QKPatternListDestroy();
    QKParentScriptTableFree();
    if (QKdisplay != nullptr)
        QKdisplay->close(true);

    QKEngineStateUseResultSlot();
    QKVariable::destroy(QKresult);
    QKVariable::destroy(QKurlresult);
    QKVariable::destroy(QKdialogdata);
    QKresult = QKurlresult = QKdialogdata = nullptr;

    QKVariableDestroyGlobals();
    QKParentScriptTableFree();
    QKRegexCacheClear();
    QKScriptErrorListsDestroy();
    QKDebuggerStateReset();

    // A custom printer still current goes first; the system printer is the one to finalise.
    QKPrintingRestoreSystemPrinter();
    if (QKprinter != nullptr) {
        QKprinter->finalize();
        delete QKprinter;
        QKprinter = nullptr;
    }
    if (s_platform != nullptr && s_platform->finalize_services != nullptr)
        s_platform->finalize_services();

    QKValueRelease(QKenvironment);
    QKValueRelease(QKcommandname);
    QKValueRelease(QKcommandarguments);
    QKenvironment = nullptr;
    QKcommandname = nullptr;
    QKcommandarguments = nullptr;

    delete QKdisplay;
    QKdisplay = nullptr;
    ReleaseArguments();

    QKEngineReleaseGlobalStrings();
    QKLogicalFontTableFinalize();
    QKFontCacheFinalize();
    QKGfxFinalize();
    QKDateTimeFinalize();
    QKNamesFinalize();
    QKLocaleRelease(QKsystemlocale);
    QKLocaleRelease(QKbasiclocale);
    QKsystemlocale = QKbasiclocale = nullptr;
    return QKexitcode;
}
