// The installer's start-up: the project capsule from the executable's own ".project"
// section (or from the side file beside the executable), the project's main stack as home
// and default stack, the hand-over to an instance already running, "startUp", and the
// stack opened.

#include "runtime/mode_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "engine/engine.h"
#include "runtime/globals.h"
#include "formats/image_section.h"
#include "images/image.h"
#include "images/image_rep.h"
#include "runtime/predefined_names.h"
#include "engine/project_capsule.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/installer_platform.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "stacks/card.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "stacks/stack.h"

namespace {

// Set on the default stack while "startUp" runs.
constexpr uint32_t kQKStackFlags2StartingUp = 0x4000000;

// The current folder and the program's folder as NUL-terminated native texts.
void SetFolders(QKDispatcher *dispatcher) {
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef current = nullptr;
    char *chars = nullptr;
    uint32_t count = 0;
    if (services != nullptr && services->getCurrentFolder(current) && !QKStringIsEmpty(current) &&
        QKStringConvertToNative(current, chars, count))
        dispatcher->setStartFolder(chars);
    QKMemoryDeallocate(chars);
    QKValueRelease(current);

    chars = nullptr;
    if (QKenginepath != nullptr && QKStringConvertToNative(QKenginepath, chars, count)) {
        char *slash = std::strrchr(chars, '/');
        if (slash != nullptr)
            *slash = '\0';
        dispatcher->setEngineFolder(slash != nullptr ? chars : "");
    }
    QKMemoryDeallocate(chars);
}

// The capsule from the side file "<program path>.dat". A side file that cannot be read
// fails as a missing section does.
bool ReadSideFile(QKStack *&r_stack) {
    QKStringRef path = nullptr, native = nullptr;
    bool ok = QKenginepath != nullptr && QKStringFormat(path, "%@.dat", QKenginepath) &&
              QKSystemResolveToNative(path, native) && QKModeReadProjectCapsuleFile(native, r_stack);
    QKValueRelease(path);
    QKValueRelease(native);
    QKValueRef result = QKPlatformResultGet();
    bool no_reason = result == nullptr || (QKValueGetTypeCode(result) == kQKValueTypeCodeString &&
                                           QKStringIsEmpty(static_cast<QKStringRef>(result)));
    if (!ok && no_reason)
        QKPlatformResultSetCString("installer corrupted");
    return ok;
}

// The whole image on disk against the checksum the packer wrote: a damaged or cut installer
// stops here, before the project is read or any file touched. Where the platform names no
// program file (tests over an image in memory) there is nothing to check.
bool ImageIsWhole() {
    const QKInstallerPlatform *platform = QKInstallerGetPlatform();
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef path = nullptr;
    if (platform == nullptr || platform->image_path == nullptr)
        return true;
    bool whole = false;
    if (services != nullptr && platform->image_path(path)) {
        QKFileHandle *file = services->openFile(path, kQKFileModeRead);
        whole = file != nullptr && QKImageVerifyFile(*file);
        if (file != nullptr)
            file->close();
    }
    QKValueRelease(path);
    return whole;
}

// Reads the project; false with the reason in "QKresult" where there is one.
bool ReadProject(QKStack *&r_stack) {
    const uint8_t *section = static_cast<const uint8_t *>(QKModeFindSection(".project"));
    uint32_t size = 0;
    if (section != nullptr)
        std::memcpy(&size, section, 4); // little-endian, as the host
    if (section == nullptr || size <= 16 || !ImageIsWhole()) {
        QKPlatformResultSetCString("installer corrupted");
        return false;
    }
    return (size & 0x80000000u) != 0 ? ReadSideFile(r_stack) : QKModeReadProjectCapsule(section + 4, size - 4, r_stack);
}

// The hand-over when the project asks for it, then "startUp" to the default stack's card;
// false when "startUp" stopped with a script error.
bool DispatcherStartup(bool relaunch) {
    if (relaunch) {
        QKStringRef name = nullptr;
        bool handles = QKModeHandlesRelaunch(name);
        bool taken = handles && QKEngineRelaunchHandOver(name);
        QKValueRelease(name);
        // Another instance took the command line: this one ends at once.
        if (taken)
            std::_Exit(0);
    }
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr)
        return true;
    stack->setFlags2(true, kQKStackFlags2StartingUp);
    QKObject *target = stack->getCurrentCard() != nullptr ? static_cast<QKObject *>(stack->getCurrentCard()) : stack;
    uint32_t status = target->message(QKN_startUp, nullptr, true, true, false);
    // The handler may have deleted the stack: the flag is cleared only on a stack still there.
    if (QKdefaultstack == stack)
        stack->setFlags2(false, kQKStackFlags2StartingUp);
    return status != kQKExecutionStatusError;
}

// The failed start's text in "QKresult", where the start's failure box (or, without a user
// interface, the standard error stream) shows it.
void SetStartupErrorResult() {
    uint16_t line = 0, column = 0;
    if (QKexecutionerrors != nullptr) {
        QKexecutionerrors->getLocation(line, column);
        QKexecutionerrors->clear();
    }
    char text[160];
    std::snprintf(text, sizeof text, "the start-up script stopped with an error at line %d, column %d", int(line),
                  int(column));
    QKPlatformResultSetCString(text);
}

} // namespace

bool QKModeHandlesRelaunch(QKStringRef &r_name) {
    r_name = nullptr;
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr)
        return false;
    r_name = QKValueRetain(QKNameGetString(stack->getName()));
    return stack->findHandler(kQKHandlerKindMessage, QKN_relaunch) != nullptr;
}

int32_t QKModeStartup(QKDispatcher *dispatcher) {
    SetFolders(dispatcher);
    QKImageRepCacheInitialize();
    QKStack *main_stack = nullptr;
    if (!ReadProject(main_stack))
        return 2;
    QKhomestack = main_stack;
    QKdefaultstack = main_stack;
    main_stack->realizeAttributes(true);
    // The brush, eraser and spray stamps from the main stack's images, else the template.
    QKImageInitToolImages();
    if (QKdisplay != nullptr)
        QKdisplay->resetCursors();
    // "startUp" may delete the main stack or make another stack the default one: the main
    // stack is held weakly and is the one opened.
    QKObjectHandle *held = main_stack->getHandle();
    bool started = DispatcherStartup(true);
    QKObject *still = held != nullptr ? held->getObject() : nullptr;
    if (held != nullptr)
        held->release();
    // A start that stopped with an error opens no half-made window and leaves no process
    // behind: it fails as the start does, and the user is told why.
    if (!started && QKquitflag == 0) {
        SetStartupErrorResult();
        return 3;
    }
    if (QKquitflag == 0 && still != nullptr) {
        QKStack *stack = static_cast<QKStack *>(still);
        stack->openInMode(stack->getRect(), 16, nullptr, 0);
    }
    return 0;
}
