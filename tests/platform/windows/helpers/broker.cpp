// The engine's entry-point dispatch for the broker, and a small engine that asks it.
//   -elevated-slaveXXXXXXXX          the elevated broker, exactly as the engine runs it
//   start-elevated MODE LINE [INPUT] starts the command line elevated (so through a broker
//                                    that is this same program) in the process mode, writes
//                                    INPUT to it and closes its input, then writes what the
//                                    child wrote to standard output; exit code 2 and the
//                                    result text when the start fails
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "foundation/foundation.h"
#include "platform/services/engine_record.h"
#include "platform/services/open_table.h"
#include "platform/windows/elevated_broker.h"
#include "platform/windows/notify.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/windows_strings.h"

namespace {

void Write(const std::string &bytes) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::string Utf8(const std::wstring &text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

int StartElevated(int argc, wchar_t **argv) {
    if (argc < 4 || !QKFoundationInitialize() || !QKSystemCreateServices() || !QKNotifyInitialize())
        return 3;
    // The child reports this to show that the environment frame arrived.
    SetEnvironmentVariableW(L"QK_BROKER_PROBE", L"from-the-engine");
    QKStringRef line = nullptr;
    QKWindowsStringCreateWithWide(argv[3], wcslen(argv[3]), line);
    if (!QKSystemStartProcess(line, nullptr, uint32_t(_wtoi(argv[2])), true)) {
        QKValueRef result = QKPlatformResultGet();
        std::wstring text = result != nullptr && QKValueGetTypeCode(result) == kQKValueTypeCodeString
                                ? QKWindowsWideFromString(static_cast<QKStringRef>(result))
                                : L"";
        Write("failed:" + Utf8(text));
        return 2;
    }
    QKValueRelease(line);
    QKOpenEntry &entry = QKopenprocesses.entries[QKopenprocesses.count - 1];
    if (argc > 4 && entry.write_handle != nullptr) {
        std::string input = Utf8(argv[4]);
        QKSystemWrite(input.data(), 1, uint32_t(input.size()), entry.write_handle);
        QKSystemCloseFile(entry.write_handle);
        entry.write_handle = nullptr;
    }
    if (WaitForSingleObject(static_cast<HANDLE>(entry.process_handle), 20000) != WAIT_OBJECT_0) {
        Write("child did not end");
        return 4;
    }
    // Everything the child wrote, up to the pipe's end.
    std::string output;
    if (entry.read_handle != nullptr) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(static_cast<HANDLE>(entry.read_handle->getNative()), buffer, sizeof(buffer), &got, nullptr) &&
               got > 0)
            output.append(buffer, got);
    }
    Write(output);
    QKSystemKillAllProcesses();
    QKOpenProcessesSweep();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && QKElevatedBrokerIsArgument(argv[1]))
        return QKElevatedBrokerMain(argv[1]);
    int wide_count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
    if (wide != nullptr && wide_count > 1 && std::wstring(wide[1]) == L"start-elevated")
        return StartElevated(wide_count, wide);
    return 100;
}
