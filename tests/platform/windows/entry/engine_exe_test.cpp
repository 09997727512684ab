// engine.exe itself: its PE header, and whole runs through CreateProcessW with a command
// line, an explicit environment block and pipes for standard output and error.
#include "test_support.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "runtime/globals.h"
#include "platform/windows/entry/entry.h"
#include "script/variable.h"

namespace {

std::wstring BuildFolder() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    path = path.substr(0, path.find_last_of(L"\\/")); // tests/
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring EnginePath() {
    return BuildFolder() + L"\\engine.exe";
}

// The program name of the error lines: the engine form of the executable's path.
std::string EngineName() {
    std::wstring wide = EnginePath();
    wchar_t full[MAX_PATH];
    GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
    std::string out;
    for (const wchar_t *p = full; *p != 0; p++)
        out += *p == L'\\' ? '/' : char(*p);
    return out;
}

// Reads what the pipe holds now, without waiting for more: a process that the engine's
// start-up makes (Wine's desktop process) can inherit the write end and keep it open after
// the engine has ended, so a read until the end of the pipe could wait for ever.
void ReadAvailable(HANDLE pipe, std::string &out) {
    char buffer[4096];
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available != 0) {
        DWORD n = 0;
        if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &n, nullptr) || n == 0)
            return;
        out.append(buffer, n);
    }
}

struct EngineRun {
    DWORD exit_code = 0xDEADBEEF;
    std::string out;
    std::string err;
    bool ended = false;
};

// Runs the program with the words after its name and the environment entries; waits at
// most 60 s.
EngineRun RunProgram(const std::wstring &program, const std::wstring &arguments,
                     const std::vector<std::wstring> &environment) {
    EngineRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    CreatePipe(&out_read, &out_write, &inherit, 0);
    CreatePipe(&err_read, &err_write, &inherit, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    std::wstring block;
    for (const std::wstring &e : environment)
        block += e + L'\0';
    wchar_t root[MAX_PATH];
    if (GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH) != 0)
        block += std::wstring(L"SystemRoot=") + root + L'\0';
    block += L'\0';

    std::wstring line = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out_write;
    si.hStdError = err_write;
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                  block.data(), nullptr, &si, &pi);
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (!started) {
        CloseHandle(out_read);
        CloseHandle(err_read);
        return run;
    }
    // The pipes are emptied while the process runs (so that it never blocks on a full
    // one) and once more after it has ended.
    ULONGLONG start = GetTickCount64();
    while (!run.ended && GetTickCount64() - start < 60000) {
        ReadAvailable(out_read, run.out);
        ReadAvailable(err_read, run.err);
        run.ended = WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0;
    }
    ReadAvailable(out_read, run.out);
    ReadAvailable(err_read, run.err);
    if (!run.ended)
        TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &run.exit_code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(out_read);
    CloseHandle(err_read);
    return run;
}

// The bare engine, which has no project inside.
EngineRun RunEngine(const std::wstring &arguments, const std::vector<std::wstring> &environment) {
    return RunProgram(EnginePath(), arguments, environment);
}

// The engine packed with a project of one stack and nothing else, made once by the packer.
std::wstring PackedEnginePath() {
    static std::wstring s_path;
    if (!s_path.empty())
        return s_path;
    std::wstring folder = BuildFolder() + L"\\testtmp\\packed_engine";
    CreateDirectoryW((BuildFolder() + L"\\testtmp").c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\payload").c_str(), nullptr);
    FILE *stack = _wfopen((folder + L"\\Project.qks").c_str(), L"wb");
    if (stack == nullptr)
        return L"";
    // The main stack opens after "startUp": the engine would run until a script quits.
    fputs("script \"Project\"\non startUp\n  quit\nend startUp\n", stack);
    fclose(stack);
    std::wstring output = folder + L"\\packed.exe";
    DeleteFileW(output.c_str());
    EngineRun packer = RunProgram(BuildFolder() + L"\\tools\\packer\\packer.exe",
                                  L"--engine \"" + EnginePath() + L"\" --stack \"" + folder + L"\\Project.qks\" --payload \"" +
                                      folder + L"\\payload\" --output \"" + output + L"\"",
                                  {});
    if (packer.ended && packer.exit_code == 0)
        s_path = output;
    return s_path;
}

EngineRun RunPackedEngine(const std::wstring &arguments, const std::vector<std::wstring> &environment) {
    std::wstring path = PackedEnginePath();
    return path.empty() ? EngineRun() : RunProgram(path, arguments, environment);
}

TEST(EngineExecutable, IsA32BitWindowsGuiProgram) {
    FILE *f = _wfopen(EnginePath().c_str(), L"rb");
    ASSERT_NE(nullptr, f);
    std::vector<unsigned char> head(4096);
    size_t n = fread(head.data(), 1, head.size(), f);
    fclose(f);
    ASSERT_GT(n, 0x40u);
    ASSERT_EQ('M', head[0]);
    ASSERT_EQ('Z', head[1]);
    uint32_t pe = head[60] | head[61] << 8 | head[62] << 16 | uint32_t(head[63]) << 24;
    ASSERT_LT(pe + 0x60, n);
    EXPECT_EQ(0, memcmp(&head[pe], "PE\0\0", 4));
    uint16_t machine = head[pe + 4] | head[pe + 5] << 8;
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, machine);
    uint16_t magic = head[pe + 24] | head[pe + 25] << 8;
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, magic);
    uint16_t subsystem = head[pe + 24 + 68] | head[pe + 24 + 69] << 8;
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, subsystem);
}

TEST(EngineExecutable, BadOptionValuesWriteTheLineAndTheFailureAndExitMinusOne) {
    struct Case {
        const wchar_t *arguments;
        const char *line;
    };
    const Case cases[] = {
        {L"-u -d", "bad display name"},
        {L"-u -d -x", "bad display name"},
        {L"-ui -v abc", "bad visual id"},
        {L"-u -g", "bad geometry"},
    };
    for (const Case &c : cases) {
        EngineRun run = RunEngine(c.arguments, {});
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(0xFFFFFFFFu, run.exit_code) << c.line;
        // Without a user interface the failure is a line instead of a box nobody could answer.
        EXPECT_EQ(EngineName() + ": " + c.line + "\nInitialization Error: unknown reason\n", run.err);
        EXPECT_EQ("", run.out);
    }
}

TEST(EngineExecutable, WithoutAProjectInsideItIsACorruptedInstaller) {
    EngineRun run = RunEngine(L"-u", {});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0xFFFFFFFFu, run.exit_code);
    EXPECT_EQ("Initialization Error: installer corrupted\n", run.err);
}

TEST(EngineExecutable, AProjectThatQuitsAtStartUpEndsWithZero) {
    ASSERT_FALSE(PackedEnginePath().empty()) << "the packer did not pack the engine";
    const wchar_t *lines[] = {L"one -u two", L"-u -g -x", L"-u -h", L"-u \"C:\\a b\\c\""};
    for (const wchar_t *line : lines) {
        EngineRun run = RunPackedEngine(line, {L"Path=C:\\one", L"PATH=C:\\two", L"QKNOFILES=1", L"BARE"});
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(0u, run.exit_code);
        EXPECT_EQ("", run.err);
    }
}

TEST(EngineExecutable, BrokerPrefixWithoutEightCharactersIsAnOrdinaryArgument) {
    // Nine characters after the prefix: the normal engine, whose project quits.
    ASSERT_FALSE(PackedEnginePath().empty()) << "the packer did not pack the engine";
    EngineRun run = RunPackedEngine(L"-u -elevated-slave123456789", {});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0u, run.exit_code);
    // Exactly eight: the broker, which finds no parent thread of that id and ends with 0
    // without starting the engine (no option is read, so "-d" makes no error line).
    run = RunEngine(L"-elevated-slave0000000A", {});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0u, run.exit_code);
    EXPECT_EQ("", run.err);
}

// The box path, through the hook in place of the modal box.
std::wstring s_title, s_text;
int s_boxes = 0;
void RecordBox(const wchar_t *title, const wchar_t *text) {
    s_title = title;
    s_text = text;
    s_boxes++;
}

TEST(EngineInitFailure, WithUserInterfaceShowsTheBoxWithTheResultText) {
    QKEngineSetInitFailureBox(RecordBox);
    QKnoui = false;
    s_boxes = 0;
    QKEngineShowInitFailure();
    EXPECT_EQ(1, s_boxes);
    EXPECT_EQ(L"Initialization Error", s_title);
    EXPECT_EQ(L"unknown reason", s_text);

    // A text in "QKresult" (the start-up's reason) becomes the box's text.
    ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
    ASSERT_TRUE(QKresult->setNativeString("installer corrupted"));
    QKEngineShowInitFailure();
    EXPECT_EQ(2, s_boxes);
    EXPECT_EQ(L"installer corrupted", s_text);
    // Any other value is no reason.
    ASSERT_TRUE(QKresult->setInteger(5));
    QKEngineShowInitFailure();
    EXPECT_EQ(L"unknown reason", s_text);
    QKVariable::destroy(QKresult);
    QKresult = nullptr;
    QKEngineSetInitFailureBox(nullptr);
}

} // namespace
