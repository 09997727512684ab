// A child process for the process tests. Its first argument picks what it does:
//   print TEXT    writes TEXT to standard output
//   stderr TEXT   writes TEXT to standard error
//   exit N        ends with exit code N
//   args          writes each further argument on a line of its own (UTF-8)
//   cat           copies standard input to standard output until its end
//   env NAME      writes the value of an environment variable
//   repeat N      writes N times the letter x
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

void Write(HANDLE to, const std::string &bytes) {
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(to, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::string Utf8(const wchar_t *text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? size_t(n) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2)
        return 100;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::wstring what = argv[1];
    if (what == L"print" && argc > 2) {
        Write(out, Utf8(argv[2]));
    } else if (what == L"stderr" && argc > 2) {
        Write(GetStdHandle(STD_ERROR_HANDLE), Utf8(argv[2]));
    } else if (what == L"exit" && argc > 2) {
        return _wtoi(argv[2]);
    } else if (what == L"args") {
        for (int i = 2; i < argc; i++)
            Write(out, Utf8(argv[i]) + "\n");
    } else if (what == L"cat") {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &got, nullptr) && got > 0)
            Write(out, std::string(buffer, got));
    } else if (what == L"repeat" && argc > 2) {
        Write(out, std::string(size_t(_wtoi(argv[2])), 'x'));
    } else if (what == L"env" && argc > 2) {
        wchar_t value[512];
        DWORD n = GetEnvironmentVariableW(argv[2], value, 512);
        if (n == 0 || n >= 512)
            return 1;
        Write(out, Utf8(value));
    } else {
        return 100;
    }
    return 0;
}
