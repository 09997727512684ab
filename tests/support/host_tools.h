// Host programs (poppler's tools, the shell) run from a test, under Wine too: the test's
// scratch folder as the program opens it and as the host tools take it, a command's output,
// and whether a tool is installed. QK_PDF_TESTTMP names the folder (a host path).
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace qk_host_tools {

// Under Wine the host's root is drive Z.
#ifdef _WIN32
inline const std::string kTmp = std::string("Z:") + QK_PDF_TESTTMP;
inline std::string ToolPath(const std::string &path) { return path.rfind("Z:", 0) == 0 ? path.substr(2) : path; }
#else
inline const std::string kTmp = QK_PDF_TESTTMP;
inline std::string ToolPath(const std::string &path) { return path; }
#endif

inline std::string ReadAll(const std::string &path) {
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

// A host command's output (no double quotes in it).
#ifdef _WIN32
// Wine starts a host program for CreateProcess of its file, but hands it none of the pipes:
// the host shell writes the output into a file and then a second file, which is waited for
// (a minute at most).
inline std::string Shell(const std::string &command) {
    static int s_count = 0;
    std::string base = kTmp + "/shell_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++s_count);
    std::string out = base + ".out", done = base + ".done";
    std::string line = "/bin/sh -c \"" + command + " > '" + ToolPath(out) + "' 2>&1; echo $? > '" + ToolPath(done) + "'\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA("Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "the host shell did not start for: " << command;
        return "";
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (ReadAll(done).empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the host shell never finished: " << command;
            return "";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string text = ReadAll(out);
    std::remove(out.c_str());
    std::remove(done.c_str());
    return text;
}
#else
inline std::string Shell(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}
#endif

inline bool HaveTool(const char *tool) { return !Shell(std::string("command -v ") + tool).empty(); }

} // namespace qk_host_tools
