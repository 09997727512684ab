// The Windows entry point's pieces: the fibers, the console hook, the start-up failure
// report and the kernel's platform table.
#pragma once

#include <windows.h>

#include "engine/engine.h"
#include "engine/main_loop.h"

// The instance handle WinMain received (window classes and snapshots use it).
extern HINSTANCE QKinstance;

// Win32 fibers: the main thread converted once, engine fibers with a 64 KiB commit.
class QKWindowsFibers : public QKFiberSystem {
public:
    // Converts the calling thread; false when it cannot be made a fiber.
    bool convertThread();
    void *create(uint32_t reserve, void (*entry)(void *), void *argument) override;
    void switchTo(void *fiber) override;
    void destroy(void *fiber) override;
    void *mainFiber() override;

private:
    void *m_main = nullptr;
};

// Attaches to the parent's console when there is one (AttachConsole looked up at run time).
void QKModeAttachConsole();

// The failure of initialise: with a user interface the "Initialization Error" box (no owner,
// OK); without one nobody could answer a box, so the title and text go to the standard
// error stream as one line. Then the process ends with exit code -1.
[[noreturn]] void QKEngineReportInitFailure();

// How the failure is shown; a test replaces the box.
typedef void (*QKInitFailureBox)(const wchar_t *title, const wchar_t *text);
void QKEngineSetInitFailureBox(QKInitFailureBox box);
// Builds the report (title and text, as the box or the line shows them) without ending.
void QKEngineShowInitFailure();

// The kernel's platform table over the Windows layer.
const QKEnginePlatform *QKWindowsEnginePlatform();

// WinMain's whole life after the broker test; answers the exit code.
int QKEngineMain(HINSTANCE instance, const wchar_t *command_line);
