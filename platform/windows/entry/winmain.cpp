// The engine's Windows entry point.
#include <windows.h>

#include "platform/windows/elevated_broker.h"
#include "platform/windows/entry/entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_tail, int show) {
    // The whole narrow tail decides: "-elevated-slave" and eight hex digits, nothing more.
    if (QKElevatedBrokerIsArgument(command_tail))
        return QKElevatedBrokerMain(command_tail);
    return QKEngineMain(instance, GetCommandLineW());
}
