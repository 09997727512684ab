/*
 * Turns the stacks of a project, one call each, into the bytes of binary stack files.
 * QKPackBeginProject runs first and puts a small stack of the packer's own into the engine;
 * QKPackLoadStack then reads a file, loads it through the dispatcher, compares it with the stacks
 * loaded before, compiles its script and hands back either the file's own bytes or those of a
 * saved copy. Both functions record what they load in one list that lasts as long as the process,
 * which is how a repeated name is noticed. Failures come back as text built from the engine's
 * result and its parse errors.
 */
#include "tools/packer/project.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/foundation.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "platform/services/file_handle.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/variable.h"
#include "stacks/stack.h"

namespace fs = std::filesystem;

namespace {

bool ReadAll(const fs::path &path, std::string &r_bytes) {
    // Binary mode keeps line ends and control bytes as they are on Windows; text mode would alter
    // a binary stack.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    r_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Utf8(QKStringRef text) {
    char *chars = nullptr;
    uint32_t count = 0;
    std::string out;
    // A null text or a failed conversion gives an empty string; the buffer is released on each
    // path.
    if (text != nullptr && QKStringConvertToUTF8(text, chars, count))
        out.assign(chars, count);
    QKMemoryDeallocate(chars);
    return out;
}

// "the result" as the engine left it: the reason of a failed load or save.
std::string Reason() {
    if (QKresult == nullptr || QKresult->isEmpty())
        return "";
    QKExecutionContext context;
    QKStringRef text = nullptr;
    std::string out;
    if (context.convertToString(QKresult->getValueRef(), text))
        out = Utf8(text);
    QKValueRelease(text);
    return out;
}

std::string ParseErrors() {
    std::string errors;
    QKStringRef text = nullptr;
    if (QKparseerrors != nullptr && QKparseerrors->copyText(text))
        errors = Utf8(text);
    QKValueRelease(text);
    return errors;
}

// The error list's entries ("error,line,column,hint", one a line) as "line L, column C:
// error N", each followed by its line of the script.
std::string DescribeErrors(const std::string &errors, const std::string &script) {
    // Splits the script so that entry n - 1 is line n, without a trailing carriage return. "a\nb"
    // gives "a" and "b", and an empty script gives one empty line.
    std::vector<std::string> lines;
    for (size_t at = 0; at <= script.size();) {
        size_t end = script.find('\n', at);
        if (end == std::string::npos)
            end = script.size();
        std::string line = script.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    std::string out;
    size_t at = 0;
    while (at < errors.size()) {
        size_t end = errors.find('\n', at);
        if (end == std::string::npos)
            end = errors.size();
        std::string entry = errors.substr(at, end - at);
        at = end + 1;
        unsigned code = 0, line = 0, column = 0;
        if (std::sscanf(entry.c_str(), "%u,%u,%u", &code, &line, &column) != 3) {
            if (!entry.empty())
                out += "\n  " + entry;
            continue;
        }
        out += "\n  line " + std::to_string(line) + ", column " + std::to_string(column) + ": error " +
               std::to_string(code);
        // Finds the third comma; the hint is everything after it, further commas included. With
        // only "12,3,5" the last search finds nothing and no hint is added.
        size_t hint = entry.find(',', entry.find(',', entry.find(',') + 1) + 1);
        if (hint != std::string::npos && hint + 1 < entry.size())
            out += " (" + entry.substr(hint + 1) + ")";
        if (line >= 1 && line <= lines.size())
            out += "\n    " + lines[line - 1];
    }
    return out;
}

// The script of a script-only stack file: everything after its first line.
std::string ScriptOf(const std::string &bytes) {
    size_t end = bytes.find('\n');
    return end == std::string::npos ? std::string() : bytes.substr(end + 1);
}

// An engine path: the UTF-8 path with forward slashes.
bool EnginePath(const std::string &utf8, QKStringRef &r_path) {
    std::string path = utf8;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return QKStringCreateWithBytes(path.data(), uint32_t(path.size()), kQKStringEncodingUTF8, false, r_path);
}

// The stacks loaded so far and where each came from.
struct LoadedStack {
    // Held for comparison only; nothing here deletes it.
    QKStack *stack;
    std::string source;
};
std::vector<LoadedStack> s_loaded;

} // namespace

bool QKPackBeginProject(std::string &r_error) {
    static const char kAnchor[] = "script \"packer\"\n";
    // The length leaves out the literal's terminating zero, which is not part of the script.
    QKMemoryFileHandle stream(kAnchor, uint32_t(sizeof kAnchor - 1));
    QKStack *stack = nullptr;
    if (QKdispatcher->loadFile(nullptr, nullptr, &stream, stack) != 0 || stack == nullptr) {
        r_error = "the engine's stack reader does not start";
        return false;
    }
    // Recorded like a project stack, so that a project stack the engine answers with this same one
    // is refused too.
    s_loaded.push_back({stack, "the packer's own stack"});
    return true;
}

// Each false return sets r_error. The scratch path is used for script-only stacks alone.
bool QKPackLoadStack(const std::string &path_utf8, const std::string &scratch_utf8, std::string &r_binary,
                     std::string &r_error) {
    std::string bytes;
    if (!ReadAll(fs::u8path(path_utf8), bytes)) {
        r_error = "cannot read the stack " + path_utf8;
        return false;
    }
    QKStringRef path = nullptr;
    if (!EnginePath(path_utf8, path)) {
        r_error = "out of memory";
        return false;
    }
    QKMemoryFileHandle stream(bytes.data(), uint32_t(bytes.size()));
    QKStack *stack = nullptr;
    // Errors left by an earlier stack would otherwise be reported as this one's.
    if (QKparseerrors != nullptr)
        QKparseerrors->clear();
    uint32_t status = QKdispatcher->loadFile(path, nullptr, &stream, stack);
    QKValueRelease(path);
    // A stack named as one loaded before is not loaded: the engine answers the earlier one,
    // which would be packed in this one's place (and the engine would drop a second stack of
    // that name at start-up too).
    for (const LoadedStack &loaded : s_loaded)
        if (status == 0 && stack == loaded.stack) {
            r_error = "the stack " + path_utf8 + " is named \"" + Utf8(QKNameGetString(stack->getName())) + "\" as " +
                      loaded.source + " is: each stack of a project needs a name of its own";
            return false;
        }
    if (status != 0 || stack == nullptr) {
        // A script-only stack whose script does not compile does not load: say why.
        std::string reason = Reason(), errors = ParseErrors();
        r_error = "the stack " + path_utf8 + " does not load" + (reason.empty() ? "" : ": " + reason) +
                  (errors.empty() ? "" : "; its script has errors:" + DescribeErrors(errors, ScriptOf(bytes)));
        return false;
    }
    // Catches a stack that loaded although its script does not compile.
    if (!stack->parseScript(false, true)) {
        std::string errors = ParseErrors();
        // Only a script-only stack has its script as plain text in the file's bytes; for a binary
        // one the errors come without their source lines.
        r_error = "the script of the stack " + path_utf8 + " does not compile" +
                  (errors.empty() ? "" : ":" + DescribeErrors(errors, stack->isScriptOnly() ? ScriptOf(bytes) : ""));
        return false;
    }
    s_loaded.push_back({stack, path_utf8});
    if (!stack->isScriptOnly()) {
        r_binary = bytes;
        return true;
    }
    QKStringRef scratch = nullptr;
    if (!EnginePath(scratch_utf8, scratch)) {
        r_error = "out of memory";
        return false;
    }
    status = QKdispatcher->saveStackFile(stack, scratch);
    QKValueRelease(scratch);
    // The scratch file is read only after a save that reported success, so a leftover file is not
    // taken for the result.
    bool read = status == 0 && ReadAll(fs::u8path(scratch_utf8), r_binary);
    std::error_code ec;
    // Runs whether or not the save worked. The error_code form keeps a failed removal from
    // throwing or changing the answer.
    fs::remove(fs::u8path(scratch_utf8), ec);
    if (!read) {
        std::string reason = Reason();
        r_error = "the stack " + path_utf8 + " cannot be saved as a stack file" + (reason.empty() ? "" : ": " + reason);
        return false;
    }
    return true;
}
