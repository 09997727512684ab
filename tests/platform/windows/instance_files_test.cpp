// Single-instance files: records, registration, the search with its stale-file removal and
// its checks, and the hand-over between real processes (the helper qk_test_instance.exe
// stands in for an engine whose main stack handles "relaunch").
#include "windows_test_support.h"

#include "platform/windows/instance_files.h"
#include "util/digest.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

std::string Narrow(const std::wstring &text) {
    char buffer[MAX_PATH * 4];
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return n > 0 ? std::string(buffer) : std::string();
}

std::wstring Wide(const std::string &text) {
    wchar_t buffer[MAX_PATH * 4];
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer, MAX_PATH * 4);
    return n > 0 ? std::wstring(buffer) : std::wstring();
}

std::string ThisExecutable() {
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

std::string HelperPath() {
    return Narrow(QKTestHelperPath(L"qk_test_instance.exe"));
}

void WriteBytes(const std::string &path, const void *bytes, size_t count) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes, DWORD(count), &written, nullptr));
    CloseHandle(file);
}

bool Exists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Hex8(uint32_t word) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(word));
    return text;
}

std::string FileNameOf(const QKInstanceRecord &record, uint32_t process_id) {
    std::string name = "._";
    for (uint32_t w : record.executable)
        name += Hex8(w);
    for (uint32_t w : record.stack_name)
        name += Hex8(w);
    return name + "_" + Hex8(process_id) + ".pid";
}

QKInstanceRecord RecordFor(const std::string &executable, const char *stack, uint32_t window) {
    QKTestString name(std::wstring(Wide(stack)));
    QKInstanceRecord record;
    EXPECT_TRUE(QKInstanceMakeRecordFor(record, executable.c_str(), name.get(), window));
    return record;
}

// A message-only window of this process, which a record may name as its hand-over window.
class OwnWindow {
public:
    OwnWindow() {
        m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~OwnWindow() { DestroyWindow(m_window); }
    uint32_t id() const { return uint32_t(uintptr_t(m_window)); }

private:
    HWND m_window;
};

class InstanceFolder : public testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        folder = QKTestTempDir() + "\\instances-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(counter++);
        QKTestRemoveTree(Wide(folder));
        ASSERT_TRUE(QKCreateFolderPath(folder.c_str()));
    }
    void TearDown() override {
        QKInstanceUnregister();
        QKTestRemoveTree(Wide(folder));
    }
    std::string path(const std::string &name) const { return folder + "\\" + name; }
    std::string folder;
};

// ---------------------------------------------------------------------------------------
// Records.

TEST(InstanceRecord, IdentityIsTheFilesVolumeAndIndexAndACopyDiffers) {
    std::string a = QKTestTempDir() + "\\identity-a.bin", b = QKTestTempDir() + "\\identity-b.bin";
    WriteBytes(a, "same", 4);
    WriteBytes(b, "same", 4);
    uint32_t identity_a[4], identity_b[4], again[4];
    QKInstanceExecutableIdentity(a.c_str(), identity_a);
    QKInstanceExecutableIdentity(b.c_str(), identity_b);
    QKInstanceExecutableIdentity(a.c_str(), again);

    HANDLE file = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    CloseHandle(file);
    EXPECT_EQ(identity_a[0], info.dwVolumeSerialNumber);
    EXPECT_EQ(identity_a[1], info.nFileIndexHigh);
    EXPECT_EQ(identity_a[2], info.nFileIndexLow);
    EXPECT_EQ(identity_a[3], 0u);
    EXPECT_EQ(0, std::memcmp(identity_a, again, sizeof again));
    EXPECT_NE(0, std::memcmp(identity_a, identity_b, sizeof identity_b)) << "a copy is another executable";

    // A file that cannot be opened is known by the digest of its path.
    std::string missing = QKTestTempDir() + "\\no-such-executable.exe";
    uint32_t identity[4], digest[4];
    QKInstanceExecutableIdentity(missing.c_str(), identity);
    QKMD5Digest(missing.data(), int64_t(missing.size()), reinterpret_cast<uint8_t *>(digest));
    EXPECT_EQ(0, std::memcmp(identity, digest, sizeof digest));
    DeleteFileA(a.c_str());
    DeleteFileA(b.c_str());
}

TEST(InstanceRecord, ThisProcessesRecord) {
    QKTestString name(std::wstring(L"Installer"));
    QKInstanceRecord record;
    ASSERT_TRUE(QKInstanceMakeRecord(record, name.get(), 0x1234));
    uint32_t identity[4], digest[4];
    QKInstanceExecutableIdentity(ThisExecutable().c_str(), identity);
    QKMD5Digest("Installer", 9, reinterpret_cast<uint8_t *>(digest));
    EXPECT_EQ(0, std::memcmp(record.executable, identity, sizeof identity));
    EXPECT_EQ(0, std::memcmp(record.stack_name, digest, sizeof digest));
    EXPECT_EQ(record.process_id, GetCurrentProcessId());
    EXPECT_EQ(record.window, 0x1234u);
    EXPECT_EQ(record.process, 0u);

    // The key is the executable and the name: another name is another key.
    QKTestString other(std::wstring(L"installer"));
    QKInstanceRecord second;
    ASSERT_TRUE(QKInstanceMakeRecord(second, other.get(), 0x1234));
    EXPECT_NE(0, std::memcmp(record.stack_name, second.stack_name, sizeof digest));
}

TEST(InstanceFolderPath, CreatesEveryMissingFolderAndStopsAtAFile) {
    std::string base = QKTestTempDir() + "\\folder-path-" + std::to_string(GetCurrentProcessId());
    QKTestRemoveTree(Wide(base));
    std::string deep = base + "\\one\\two\\._three_";
    EXPECT_TRUE(QKCreateFolderPath(deep.c_str()));
    EXPECT_TRUE(GetFileAttributesA(deep.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(QKCreateFolderPath(deep.c_str())) << "an existing path is reached";
    WriteBytes(base + "\\file", "x", 1);
    EXPECT_FALSE(QKCreateFolderPath((base + "\\file\\below").c_str()));
    QKTestRemoveTree(Wide(base));
}

// ---------------------------------------------------------------------------------------
// Registration and the search.

TEST_F(InstanceFolder, ARegisteredFileIsHiddenHeldAndGoneAfterUnregistering) {
    OwnWindow window;
    QKInstanceRecord record = RecordFor(ThisExecutable(), "Installer", window.id());
    ASSERT_TRUE(QKInstanceRegister(folder.c_str(), record));
    std::string file = path(FileNameOf(record, GetCurrentProcessId()));
    DWORD attributes = GetFileAttributesA(file.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(DeleteFileA(file.c_str())) << "the owner holds its file against deletion";
    EXPECT_FALSE(QKInstanceRegister(folder.c_str(), record)) << "one registration per process";

    QKInstanceRecord *found = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QKInstanceFind(folder.c_str(), record, found, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(0, std::memcmp(&found[0], &record, 44)) << "the file holds the record";
    EXPECT_NE(found[0].process, 0u);
    QKInstanceFreeRecords(found, count);

    QKInstanceUnregister();
    EXPECT_FALSE(Exists(file));
    QKInstanceUnregister();
}

// A planted instance file: how its record differs from a live owner's, its size, whether
// its name carries this process's id whatever the record says, and whether an owner holds it.
struct PlantedFile {
    const char *what;
    std::function<void(QKInstanceRecord &)> change;
    size_t size;
    bool named_for_self;
    bool held;
    bool found;
    bool remains;
};

TEST_F(InstanceFolder, TheSearchTrustsAFileOnlyAsFarAsItIsChecked) {
    OwnWindow window;
    QKInstanceRecord key = RecordFor(ThisExecutable(), "Installer", window.id());
    uint32_t self = GetCurrentProcessId();
    // A process that has ended.
    STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    std::wstring line = L"\"" + QKTestHelperPath(L"qk_test_child.exe") + L"\" exit 0";
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &child));
    WaitForSingleObject(child.hProcess, 20000);
    uint32_t ended = child.dwProcessId;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    auto same = [](QKInstanceRecord &) {};
    const PlantedFile cases[] = {
        {"a live owner's file", same, 48, false, true, true, true},
        {"left behind by an owner that ended", same, 48, false, false, false, false},
        {"too short", same, 47, false, true, false, true},
        {"too long", same, 49, false, true, false, true},
        {"another key inside", [](QKInstanceRecord &r) { r.stack_name[0] ^= 1; }, 48, true, true, false, true},
        {"another process id inside", [self](QKInstanceRecord &r) { r.process_id = self + 4; }, 48, true, true, false,
         true},
        {"a process that has ended", [ended](QKInstanceRecord &r) { r.process_id = ended; }, 48, false, true, false,
         true},
        {"a window of no process", [](QKInstanceRecord &r) { r.window = 0x7FFF0; }, 48, false, true, false, true},
        {"no window", [](QKInstanceRecord &r) { r.window = 0; }, 48, false, true, false, true},
    };
    for (const PlantedFile &c : cases) {
        SCOPED_TRACE(c.what);
        QKInstanceRecord record = key;
        c.change(record);
        std::string file = path(FileNameOf(key, c.named_for_self ? self : record.process_id));
        std::vector<uint8_t> bytes(c.size, 0);
        std::memcpy(bytes.data(), &record, c.size < sizeof record ? c.size : sizeof record);
        WriteBytes(file, bytes.data(), bytes.size());
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.held)
            holder = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);

        QKInstanceRecord *found = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(QKInstanceFind(folder.c_str(), key, found, count));
        EXPECT_EQ(count, c.found ? 1u : 0u);
        QKInstanceFreeRecords(found, count);
        EXPECT_EQ(Exists(file), c.remains);
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        DeleteFileA(file.c_str());
    }
}

// ---------------------------------------------------------------------------------------
// Hand-over between processes.

// A helper process with its standard output on a pipe, read a line at a time.
class Instance {
public:
    Instance(const std::string &executable, const std::string &arguments) {
        SECURITY_ATTRIBUTES inherit = {};
        inherit.nLength = sizeof inherit;
        inherit.bInheritHandle = TRUE;
        HANDLE write_end = nullptr;
        if (!CreatePipe(&m_read, &write_end, &inherit, 0))
            return;
        SetHandleInformation(m_read, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write_end;
        startup.hStdError = write_end;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::wstring line = L"\"" + Wide(executable) + L"\" " + Wide(arguments);
        PROCESS_INFORMATION info = {};
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                           &info)) {
            m_process = info.hProcess;
            CloseHandle(info.hThread);
        }
        CloseHandle(write_end);
    }
    ~Instance() {
        kill();
        if (m_read != nullptr)
            CloseHandle(m_read);
    }
    bool started() const { return m_process != nullptr; }

    // The next line of output (without its end), or "(none)" when none came in time.
    std::string readLine() {
        std::string line;
        bool complete = false;
        auto read = [&] {
            char c;
            DWORD n;
            while (ReadFile(m_read, &c, 1, &n, nullptr) && n == 1) {
                if (c == '\n') {
                    complete = true;
                    return;
                }
                if (c != '\r')
                    line += c;
            }
        };
        if (!QKTestRunBounded(read, 30000) || !complete)
            return "(none)";
        return line;
    }
    // The exit code once it ended within the time, else -1.
    long exitCode() {
        DWORD code = 0;
        if (WaitForSingleObject(m_process, 30000) != WAIT_OBJECT_0 || !GetExitCodeProcess(m_process, &code))
            return -1;
        return long(code);
    }
    void kill() {
        if (m_process == nullptr)
            return;
        TerminateProcess(m_process, 1);
        WaitForSingleObject(m_process, 30000);
        CloseHandle(m_process);
        m_process = nullptr;
    }

private:
    HANDLE m_process = nullptr;
    HANDLE m_read = nullptr;
};

TEST_F(InstanceFolder, ASecondStartHandsOverAndAStaleFileGivesWayToANewInstance) {
    Instance a(HelperPath(), folder + " Installer 1");
    ASSERT_TRUE(a.started());
    ASSERT_EQ(a.readLine(), "registered");

    Instance b(HelperPath(), folder + " Installer 1 x y");
    EXPECT_EQ(b.readLine(), "handed over");
    EXPECT_EQ(b.exitCode(), 0);
    EXPECT_EQ(a.readLine(), "received x y");

    // A's file outlives A when A is killed; the next start removes it and registers itself.
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path("._*.pid").c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    std::string a_file = path(entry.cFileName);
    a.kill();
    EXPECT_TRUE(Exists(a_file));
    Instance c(HelperPath(), folder + " Installer 1");
    EXPECT_EQ(c.readLine(), "registered");
    EXPECT_FALSE(Exists(a_file));

    // A copy of the executable elsewhere is another executable: it never hands over to C.
    std::string other_folder = folder + "\\copy";
    ASSERT_TRUE(CreateDirectoryA(other_folder.c_str(), nullptr));
    std::string copy = other_folder + "\\qk_test_instance.exe";
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), copy.c_str(), FALSE));
    Instance d(copy, folder + " Installer 1 from-copy");
    EXPECT_EQ(d.readLine(), "registered");
    // Nor does a start for another main stack.
    Instance e(HelperPath(), folder + " Other 1 other-stack");
    EXPECT_EQ(e.readLine(), "registered");
    // C's first hand-over is this one: nothing reached it before.
    Instance f(HelperPath(), folder + " Installer 1 last");
    EXPECT_EQ(f.readLine(), "handed over");
    EXPECT_EQ(c.readLine(), "received last");
    d.kill();
}

TEST_F(InstanceFolder, AnInstanceThatRefusesLetsTheNewOneStart) {
    Instance a(HelperPath(), folder + " Installer 0");
    ASSERT_TRUE(a.started());
    ASSERT_EQ(a.readLine(), "registered");
    Instance b(HelperPath(), folder + " Installer 0 \"quoted arg\"");
    EXPECT_EQ(a.readLine(), "received quoted arg");
    EXPECT_EQ(b.readLine(), "registered");
}

} // namespace
