#include <windows.h>

#include <string>
#include <vector>

#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/open_table.h"
#include "platform/services/path_rules.h"
#include "platform/windows/elevated_broker.h"
#include "platform/windows/processes.h"
#include "platform/windows/system_wrappers.h"
#include "windows_test_support.h"

namespace {

constexpr DWORD kBound = 20000;

std::wstring Quoted(const std::wstring &text) {
    return QKWindowsQuoteArgument(text);
}

std::wstring ChildLine(const std::wstring &arguments) {
    return Quoted(QKTestHelperPath(L"qk_test_child.exe")) + L" " + arguments;
}

bool ResultIs(const char *text) {
    return QKPlatformResultIsCString(text);
}

// Every byte the read handle delivers now; r_end tells whether it then reported its end.
std::string ReadAll(QKFileHandle *handle, bool &r_end) {
    std::string bytes;
    r_end = false;
    for (int reads = 0; reads < 1000; reads++) {
        char buffer[256];
        uint32_t count = 0;
        uint32_t status = QKSystemRead(buffer, sizeof(buffer), handle, count);
        bytes.append(buffer, count);
        if (status == kQKSystemStreamEnd) {
            r_end = true;
            break;
        }
        if (status != kQKSystemStreamOk || count == 0)
            break;
    }
    return bytes;
}

// Blocks (bounded) until every writer of the pipe has closed it. A child's own end closes
// when it exits, but the console made for it may hold its copy a little longer. Only for a
// pipe whose bytes have all been read: a byte arriving instead is a failure.
bool WaitForPipeEnd(QKFileHandle *handle) {
    bool ended = false;
    auto read = [&]() {
        char byte;
        DWORD got = 0;
        ended = !ReadFile(static_cast<HANDLE>(handle->getNative()), &byte, 1, &got, nullptr) &&
                GetLastError() == ERROR_BROKEN_PIPE;
    };
    return QKTestRunBounded(read, kBound) && ended;
}

class Processes : public testing::Test {
protected:
    void SetUp() override {
        m_count = QKopenprocesses.count;
        m_hide = QKplatformengine.hide_console_windows;
        QKplatformengine.hide_console_windows = true;
    }
    void TearDown() override {
        QKSystemKillAllProcesses();
        QKOpenProcessesSweep();
        EXPECT_EQ(m_count, QKopenprocesses.count);
        QKplatformengine.hide_console_windows = m_hide;
        QKPlatformEngineSetString(QKplatformengine.executable_path, nullptr);
    }

    // Starts the line and answers the new entry (null when the start failed).
    QKOpenEntry *start(const std::wstring &line, uint32_t mode, const wchar_t *document = nullptr) {
        QKTestString name(line), doc(document != nullptr ? document : L"");
        if (!QKSystemStartProcess(name.get(), document != nullptr ? doc.get() : nullptr, mode, false))
            return nullptr;
        return &QKopenprocesses.entries[QKopenprocesses.count - 1];
    }
    static bool waitForEnd(const QKOpenEntry *entry) {
        return WaitForSingleObject(static_cast<HANDLE>(entry->process_handle), kBound) == WAIT_OBJECT_0;
    }

    uint16_t m_count = 0;
    bool m_hide = false;
};

TEST_F(Processes, AProcessOpenedForReadingDeliversItsOutputThenTheEndAndIsSwept) {
    QKOpenEntry *entry = start(ChildLine(L"print abc"), kQKOpenModeRead);
    ASSERT_NE(nullptr, entry);
    EXPECT_TRUE(QKPlatformResultHoldsNoValue());
    EXPECT_NE(0u, entry->process_id);
    EXPECT_EQ(nullptr, entry->write_handle);
    ASSERT_TRUE(waitForEnd(entry));
    QKNameRef name = entry->name;
    uint16_t index = QKopenprocesses.count - 1;

    // Ended, but its output is unread: the sweep keeps it running in the table.
    QKOpenProcessesSweep();
    ASSERT_EQ(index + 1u, QKopenprocesses.count);
    EXPECT_NE(0u, QKopenprocesses.entries[index].process_id);

    QKFileHandle *output = QKopenprocesses.entries[index].read_handle;
    bool end = false;
    EXPECT_EQ("abc", ReadAll(output, end));
    ASSERT_TRUE(WaitForPipeEnd(output));
    EXPECT_EQ("", ReadAll(output, end));
    EXPECT_TRUE(end);
    uint32_t found;
    EXPECT_FALSE(QKOpenProcessesFind(name, found));
    EXPECT_EQ(index, QKopenprocesses.count);
}

TEST_F(Processes, StandardErrorJoinsTheOutputPipe) {
    QKOpenEntry *entry = start(ChildLine(L"stderr oops"), kQKOpenModeRead);
    ASSERT_NE(nullptr, entry);
    ASSERT_TRUE(waitForEnd(entry));
    bool end = false;
    EXPECT_EQ("oops", ReadAll(entry->read_handle, end));
}

TEST_F(Processes, WhatTheEngineWritesReachesTheChild) {
    QKOpenEntry *entry = start(ChildLine(L"cat"), kQKOpenModeUpdate);
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->write_handle);
    ASSERT_EQ(kQKSystemStreamOk, QKSystemWrite("hello child", 1, 11, entry->write_handle));
    QKSystemCloseFile(entry->write_handle);
    entry->write_handle = nullptr;
    ASSERT_TRUE(waitForEnd(entry));
    bool end = false;
    EXPECT_EQ("hello child", ReadAll(entry->read_handle, end));
    ASSERT_TRUE(WaitForPipeEnd(entry->read_handle));
    EXPECT_EQ("", ReadAll(entry->read_handle, end));
    EXPECT_TRUE(end);
}

TEST_F(Processes, EachModeKeepsItsPipeEnds) {
    struct Case {
        uint32_t mode;
        bool write;
        bool read;
    } cases[] = {{0, true, false}, {1, false, false}, {2, false, false},
                 {3, false, true}, {4, true, false},  {5, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        QKOpenEntry *entry = start(ChildLine(L"exit 0"), c.mode);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(c.mode, entry->mode);
        EXPECT_EQ(c.write, entry->write_handle != nullptr);
        EXPECT_EQ(c.read, entry->read_handle != nullptr);
        ASSERT_TRUE(waitForEnd(entry));
    }
}

TEST_F(Processes, ADocumentIsExactlyOneArgument) {
    const wchar_t *documents[] = {
        L"plain", L"with space", L"quote\" -injected", L"trailing\\", L"back\\\"slash quote", L"two\\\\\" end",
        L"C:\\Program Files\\x\\",
    };
    for (const wchar_t *document : documents) {
        SCOPED_TRACE(testing::Message() << std::string(document, document + wcslen(document)));
        QKOpenEntry *entry = start(ChildLine(L"args"), kQKOpenModeRead, document);
        ASSERT_NE(nullptr, entry);
        ASSERT_TRUE(waitForEnd(entry));
        bool end = false;
        std::string expected(document, document + wcslen(document));
        EXPECT_EQ(expected + "\n", ReadAll(entry->read_handle, end));
    }
}

TEST_F(Processes, AnEmptyDocumentAddsNothing) {
    QKOpenEntry *entry = start(ChildLine(L"args"), kQKOpenModeRead, L"");
    ASSERT_NE(nullptr, entry);
    ASSERT_TRUE(waitForEnd(entry));
    bool end = false;
    EXPECT_EQ("", ReadAll(entry->read_handle, end));
}

TEST_F(Processes, AFailedStartLeavesNoEntry) {
    QKSystemSetErrno(0);
    EXPECT_EQ(nullptr, start(L"Z:\\no\\such\\program-qk.exe", kQKOpenModeRead));
    EXPECT_TRUE(ResultIs("not opened"));
    EXPECT_NE(0, QKSystemGetErrno());
    EXPECT_EQ(m_count, QKopenprocesses.count);
}

TEST_F(Processes, KillEndsOneProcessAndCloseDropsItsPipes) {
    QKOpenEntry *entry = start(ChildLine(L"cat"), kQKOpenModeUpdate);
    ASSERT_NE(nullptr, entry);
    uint32_t index = QKopenprocesses.count - 1;
    HANDLE process = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), entry->process_handle, GetCurrentProcess(), &process, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_FALSE(QKSystemKillProcess(int32_t(entry->process_id + 1), 9));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(process, 0));

    EXPECT_TRUE(QKSystemKillProcess(int32_t(entry->process_id), 9));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, kBound));
    CloseHandle(process);
    QKOpenEntry &killed = QKopenprocesses.entries[index];
    EXPECT_EQ(0u, killed.process_id);
    EXPECT_EQ(nullptr, killed.process_handle);

    QKSystemCloseProcess(index);
    EXPECT_EQ(nullptr, killed.read_handle);
    EXPECT_EQ(nullptr, killed.write_handle);
    EXPECT_EQ(kQKOpenModeNeither, killed.mode);
    QKOpenProcessesSweep();
    EXPECT_EQ(index, QKopenprocesses.count);
}

TEST_F(Processes, KillAllEndsEveryProcessWithAPipe) {
    std::vector<HANDLE> processes;
    for (int i = 0; i < 2; i++) {
        QKOpenEntry *entry = start(ChildLine(L"cat"), kQKOpenModeWrite);
        ASSERT_NE(nullptr, entry);
        HANDLE copy = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), entry->process_handle, GetCurrentProcess(), &copy, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        processes.push_back(copy);
    }
    QKSystemKillAllProcesses();
    for (HANDLE process : processes) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, kBound));
        CloseHandle(process);
    }
    QKOpenProcessesSweep();
    EXPECT_EQ(m_count, QKopenprocesses.count);
}

// The shell command.

class ShellCommand : public Processes {
protected:
    void TearDown() override {
        QKplatformengine.wait_without_dispatching = m_wait;
        QKPlatformEngineSetString(QKplatformengine.shell_command, m_shell.get());
        QKPlatformClearExecutionErrors();
        Processes::TearDown();
    }
    bool run(const std::wstring &command, std::string &r_output, int32_t &r_code) {
        QKTestString text(command);
        QKDataRef output = nullptr;
        bool ok = QKSystemServicesRunShell(text.get(), output, r_code);
        r_output.assign(output != nullptr ? reinterpret_cast<const char *>(QKDataGetBytePtr(output)) : "",
                        output != nullptr ? QKDataGetByteCount(output) : 0);
        QKValueRelease(output);
        return ok;
    }
    static bool QKSystemServicesRunShell(QKStringRef command, QKDataRef &r_output, int32_t &r_code) {
        return QKWindowsRunShellCommand(command, r_output, r_code);
    }
    static std::wstring lastHint() {
        QKStringRef hint = nullptr;
        QKPlatformLastExecutionError(&hint);
        return QKWindowsWideFromString(hint);
    }
    bool hasShellEntry() const {
        QKNameRef shell = QKNameMakeConstant("shell");
        uint32_t index;
        return QKOpenTableFind(QKopenprocesses.entries, QKopenprocesses.count, shell, index);
    }

    bool (*m_wait)(double) = QKplatformengine.wait_without_dispatching;
    QKTestString m_shell{QKWindowsWideFromString(QKplatformengine.shell_command)};
};

TEST_F(ShellCommand, AnswersOutputAndExitCode) {
    struct Case {
        const wchar_t *command;
        const char *output;
        int32_t code;
    } cases[] = {
        {L"exit 3", "", 3},
        {L"echo hello", "hello\r\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.command, c.command + wcslen(c.command)));
        std::string output;
        int32_t code = -1;
        ASSERT_TRUE(run(c.command, output, code));
        EXPECT_EQ(c.output, output);
        EXPECT_EQ(c.code, code);
        EXPECT_FALSE(hasShellEntry());
    }
}

TEST_F(ShellCommand, CollectsOutputLargerThanOneRead) {
    // 40000 bytes: more than two of the reader's 16 KiB reads and more than a pipe holds.
    std::string output;
    int32_t code = -1;
    ASSERT_TRUE(run(ChildLine(L"repeat 40000"), output, code));
    EXPECT_EQ(0, code);
    EXPECT_EQ(std::string(40000, 'x'), output);
}

TEST_F(ShellCommand, WrapperMakesTextAndPutsTheExitCodeInTheResult) {
    QKTestString command(L"exit 3"), output;
    EXPECT_EQ(kQKSystemStreamOk, QKSystemRunShellCommand(command.get(), output.out()));
    EXPECT_EQ(L"", output.text());
    QKValueRef result = QKPlatformResultGet();
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(kQKValueTypeCodeNumber, QKValueGetTypeCode(result));
    EXPECT_EQ(3, QKNumberFetchAsInteger(static_cast<QKNumberRef>(result)));

    // The output is native text with its CR LF turned into LF; exit code 0 empties the result.
    QKTestString echo(L"echo hello"), text;
    EXPECT_EQ(kQKSystemStreamOk, QKSystemRunShellCommand(echo.get(), text.out()));
    EXPECT_EQ(L"hello\n", text.text());
    EXPECT_TRUE(QKPlatformResultHoldsNoValue());
}

TEST_F(ShellCommand, AShellThatCannotStartIsError539) {
    QKTestString shell(L"Z:\\no\\such\\shell-qk.exe");
    QKPlatformEngineSetString(QKplatformengine.shell_command, shell.get());
    std::string output;
    int32_t code = 0;
    EXPECT_FALSE(run(L"echo x", output, code));
    EXPECT_EQ(kQKErrorShellCantStart, QKPlatformLastExecutionError(nullptr));
    EXPECT_EQ(L"Z:\\no\\such\\shell-qk.exe /C \"echo x\"", lastHint());
    EXPECT_FALSE(hasShellEntry());
}

// The abort key, as the display's wait would report it: pressed during the first wait.
HANDLE s_aborted_child = nullptr;
bool AbortAtOnce(double) {
    QKNameRef shell = QKNameMakeConstant("shell");
    uint32_t index;
    if (QKOpenTableFind(QKopenprocesses.entries, QKopenprocesses.count, shell, index))
        DuplicateHandle(GetCurrentProcess(), QKopenprocesses.entries[index].process_handle, GetCurrentProcess(),
                        &s_aborted_child, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return true;
}

TEST_F(ShellCommand, AnAbortIsError538AndLeavesNoChildOrEntry) {
    s_aborted_child = nullptr;
    QKplatformengine.wait_without_dispatching = AbortAtOnce;
    std::string output;
    int32_t code = 0;
    // A loop inside the command interpreter: it runs until it is ended.
    EXPECT_FALSE(run(L"for /L %i in (1,1,2000000000) do rem", output, code));
    EXPECT_EQ(kQKErrorShellAborted, QKPlatformLastExecutionError(nullptr));
    EXPECT_NE(std::wstring::npos, lastHint().find(L" /C \"for /L"));
    EXPECT_FALSE(hasShellEntry());
    ASSERT_NE(nullptr, s_aborted_child);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s_aborted_child, kBound));
    CloseHandle(s_aborted_child);
}

// A waiter (the helper program) that a shell command starts, reached through a named pipe
// of the test's: it writes its process id there and then blocks reading it, so that it runs
// until it is killed or the pipe closes. Whatever the test's outcome, it is gone afterwards.
class Waiter {
public:
    Waiter() {
        static int s_count = 0;
        m_name = L"\\\\.\\pipe\\qk-shell-waiter-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++s_count);
        m_pipe = CreateNamedPipeW(m_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0,
                                  nullptr);
    }
    ~Waiter() {
        if (m_process != nullptr) {
            if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_process, 0);
            CloseHandle(m_process);
        }
        if (m_pipe != INVALID_HANDLE_VALUE)
            CloseHandle(m_pipe);
    }
    Waiter(const Waiter &) = delete;
    Waiter &operator=(const Waiter &) = delete;

    std::wstring command(const wchar_t *extra = nullptr) const {
        std::wstring line = Quoted(QKTestHelperPath(L"qk_test_waiter.exe")) + L" " + m_name;
        return extra != nullptr ? line + L" " + extra : line;
    }
    // Waits (bounded) for the waiter to report and opens its process.
    bool accept() {
        DWORD id = 0;
        auto read = [&]() {
            DWORD got = 0;
            if ((ConnectNamedPipe(m_pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) &&
                ReadFile(m_pipe, &id, sizeof(id), &got, nullptr) && got == sizeof(id))
                return;
            id = 0;
        };
        if (m_pipe == INVALID_HANDLE_VALUE || !QKTestRunBounded(read, kBound) || id == 0)
            return false;
        m_process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
        return m_process != nullptr;
    }
    bool endsWithin(DWORD milliseconds) const {
        return m_process != nullptr && WaitForSingleObject(m_process, milliseconds) == WAIT_OBJECT_0;
    }
    bool isRunning() const { return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // Closing the test's end lets a running waiter end by itself.
    void release() {
        CloseHandle(m_pipe);
        m_pipe = INVALID_HANDLE_VALUE;
    }

private:
    std::wstring m_name;
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_process = nullptr;
};

// The abort key, pressed once the waiter that the command started is running.
Waiter *s_waiter = nullptr;
bool s_waiter_accepted = false;
bool AbortOnceTheWaiterRuns(double) {
    s_waiter_accepted = s_waiter->accept();
    return true;
}

TEST_F(ShellCommand, AnAbortAlsoEndsTheProgramsTheCommandStarted) {
    Waiter waiter;
    s_waiter = &waiter;
    s_waiter_accepted = false;
    QKplatformengine.wait_without_dispatching = AbortOnceTheWaiterRuns;
    std::string output;
    int32_t code = 0;
    EXPECT_FALSE(run(waiter.command(), output, code));
    EXPECT_EQ(kQKErrorShellAborted, QKPlatformLastExecutionError(nullptr));
    ASSERT_TRUE(s_waiter_accepted);
    EXPECT_TRUE(waiter.endsWithin(kBound));
    EXPECT_FALSE(hasShellEntry());
    s_waiter = nullptr;
}

TEST_F(ShellCommand, AProgramLeftRunningByACommandThatEndedGoesOn) {
    Waiter waiter;
    std::string output;
    int32_t code = -1;
    ASSERT_TRUE(run(waiter.command(L"detach"), output, code));
    EXPECT_EQ(0, code);
    ASSERT_TRUE(waiter.accept());
    EXPECT_TRUE(waiter.isRunning());
    waiter.release();
    EXPECT_TRUE(waiter.endsWithin(kBound));
}

// The elevated broker.

// Reads what a finished helper wrote to the pipe.
std::string OutputOfEndedProcess(QKOpenEntry *entry) {
    bool end = false;
    return ReadAll(entry->read_handle, end);
}

TEST_F(Processes, AnElevatedStartGoesThroughTheBrokerAndHandsBackThePipes) {
    struct Case {
        const wchar_t *mode;
        std::wstring child;
        const wchar_t *input;
        const char *output;
    } cases[] = {
        {L"3", ChildLine(L"print abc"), nullptr, "abc"},
        // What the engine writes after the two frames reaches the child.
        {L"5", ChildLine(L"cat"), L"through the broker", "through the broker"},
        // The environment frame becomes the child's environment.
        {L"3", ChildLine(L"env QK_BROKER_PROBE"), nullptr, "from-the-engine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.output);
        std::wstring line = Quoted(QKTestHelperPath(L"qk_test_broker.exe")) + L" start-elevated " + c.mode + L" " +
                            Quoted(c.child);
        if (c.input != nullptr)
            line += L" " + Quoted(c.input);
        QKOpenEntry *entry = start(line, kQKOpenModeRead);
        ASSERT_NE(nullptr, entry);
        ASSERT_TRUE(waitForEnd(entry));
        DWORD code = 99;
        GetExitCodeProcess(static_cast<HANDLE>(entry->process_handle), &code);
        EXPECT_EQ(c.output, OutputOfEndedProcess(entry));
        EXPECT_EQ(0u, code);
    }
}

TEST_F(Processes, ABrokerRefusesAParentRunningAnotherProgram) {
    // The engine's executable is the broker helper, but this test program is its parent.
    QKTestString broker(QKWindowsPathSwapSeparators(QKTestHelperPath(L"qk_test_broker.exe")));
    QKPlatformEngineSetString(QKplatformengine.executable_path, broker.get());
    bool started = true;
    auto attempt = [&]() {
        QKTestString line(ChildLine(L"print abc"));
        started = QKSystemStartProcess(line.get(), nullptr, kQKOpenModeRead, true);
    };
    ASSERT_TRUE(QKTestRunBounded(attempt, kBound));
    EXPECT_FALSE(started);
    EXPECT_TRUE(ResultIs("not opened"));
    EXPECT_EQ(m_count, QKopenprocesses.count);
}

TEST(ElevatedBroker, RecognisesOnlyItsArgument) {
    struct Case {
        const char *argument;
        bool is_broker;
    } cases[] = {
        {"-elevated-slave0000abcd", true},
        {"-elevated-slave0000abc", false},
        {"-elevated-slave0000abcde", false},
        {"-elevated-master000abcd", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(c.is_broker, QKElevatedBrokerIsArgument(c.argument));
    }
    EXPECT_FALSE(QKElevatedBrokerIsArgument(nullptr));
}

// A broker started by hand, naming a thread of its parent's: with digits that are not hex,
// or a parent that runs another program, it ends without posting anything.
TEST(ElevatedBroker, EndsWithoutPostingForAnyoneButItsOwnEngine) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    char own[32];
    snprintf(own, sizeof(own), "-elevated-slave%08lx", GetCurrentThreadId());
    const char *arguments[] = {own, "-elevated-slave0000zzzz"};
    for (const char *argument : arguments) {
        SCOPED_TRACE(argument);
        std::wstring line = QKWindowsQuoteArgument(QKTestHelperPath(L"qk_test_broker.exe")) + L" " +
                            std::wstring(argument, argument + strlen(argument));
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION child = {};
        ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &child));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.hProcess, kBound));
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        EXPECT_FALSE(
            PeekMessageW(&message, reinterpret_cast<HWND>(-1), kQKBrokerMessage, kQKBrokerMessage, PM_REMOVE));
    }
}

TEST(QuoteArgument, FollowsTheCommandLineRules) {
    struct Case {
        const wchar_t *argument;
        const wchar_t *quoted;
    } cases[] = {
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"a\"b", L"\"a\\\"b\""},
        {L"a\\b", L"\"a\\b\""},
        {L"a\\", L"\"a\\\\\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(std::wstring(c.quoted), QKWindowsQuoteArgument(c.argument));
    }
}

} // namespace
