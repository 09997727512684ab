// Installers as the engine executable meets them, from arbitrary bytes, through the engine's
// own start-up: the bytes choose a command line (the option parser's words and values, and
// stray arguments), an environment, a ZIP payload (entry names, contents, stored or
// deflated, patches of one entry into another, a damaged entry) and a project: the packer's
// capsule writer makes a capsule of a stack of cards and controls and a start-up script,
// which gives the stack's first card its script. The script's handlers (startUp, the open and close
// messages, "payloadProgress", a message sent later, the object model's new and delete
// messages) run the installer's built-ins ("_internal payload open/close/list/describe/
// extract/patch", the probes, the balloon, scheduleDelete, their malformed forms through
// "do"), file commands and the object grammar's statements. Both go into a program image in
// memory (".project" and ".payload" sections); the image may also be the program's file on
// disk (whole or damaged), and the project a side file. Then: engine initialise (options,
// open, the installer start-up and "startUp"), main-loop turns until the stack closes (the
// fuzzer closes it after a few turns), engine close.
//
// Every file goes under a fresh folder that is removed after the input; the services stop
// the process when the engine changes anything outside it (paths in the grammar are
// relative, or absolute inside it, or ".." forms that stay inside; the payload's escaping
// names must be refused by the archive). After the run: no file is left half-written beside
// its destination, every extracted file holds its entry's bytes, and every patched file the
// patch's new file.
//
// With QK_FUZZ_SCRIPT set in the environment each input's command line, payload names and
// script are written to standard error first.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/internal_commands.h"
#include "engine/main_loop.h"
#include "engine/project_capsule.h"
#include "formats/image_section.h"
#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "fuzz_stack_save.h"
#include "fuzz_watchdog.h"
#include "object_grammar.h"
#include "objects/object_list.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_streams.h"
#include "platform/services/installer_platform.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/pending_messages.h"
#include "script/execution_context.h"
#include "script/script_state.h"
#include "script/variable.h"
#include "sandbox_services.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "tests/formats/patch_writer.h"
#include "tools/engine/tool_engine.h"
#include "tools/packer/capsule_writer.h"

namespace {

// ---------------------------------------------------------------------------------------
// The payload: entries made from the bytes, and a small ZIP writer.

struct Entry {
    std::string name;
    std::string bytes;
    bool deflate = false;
    bool damaged = false;       // a flipped data byte: the CRC-32 no longer holds
    int patch_of = -1;          // a patch from this entry's bytes to new_bytes
    std::string new_bytes;
};

const char *const kEntryNames[] = {"readme.txt", "data/app.bin", "base.bin",  "patch.bin",  "README.TXT",
                                   "empty.txt",  "dir/",         "big.bin",   "notes.txt",  "sub/deep/x.dat",
                                   "../escape.txt", "/absolute.txt", "a\\b.txt", "C:/drive.txt", "sub/../in.txt",
                                   "con.txt",    "caf\xE9.txt"};
// The names the archive opens with (the last entries of the table are refused).
constexpr uint32_t kSafeEntryNames = 10;

void Put16(std::string &s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string &s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

std::string RawDeflate(const std::string &in) {
    z_stream z{};
    std::string out(compressBound(uLong(in.size())) + 64, '\0');
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        abort();
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Zip(const std::vector<Entry> &entries, uint16_t dos_time, uint16_t dos_date) {
    std::string out, directory;
    for (const Entry &e : entries) {
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(e.bytes.data()), uInt(e.bytes.size())));
        std::string data = e.deflate ? RawDeflate(e.bytes) : e.bytes;
        if (e.damaged && !data.empty())
            data[data.size() / 2] = char(data[data.size() / 2] ^ 0x20);
        uint32_t offset = uint32_t(out.size());
        auto header = [&](std::string &s, bool central) {
            Put32(s, central ? 0x02014b50 : 0x04034b50);
            if (central)
                Put16(s, 20);
            Put16(s, 20);
            Put16(s, 0);
            Put16(s, e.deflate ? 8 : 0);
            Put16(s, dos_time);
            Put16(s, dos_date);
            Put32(s, crc);
            Put32(s, uint32_t(data.size()));
            Put32(s, uint32_t(e.bytes.size()));
            Put16(s, uint32_t(e.name.size()));
            Put16(s, 0);
            if (central) {
                Put16(s, 0);
                Put16(s, 0);
                Put16(s, 0);
                Put32(s, 0);
                Put32(s, offset);
            }
            s += e.name;
        };
        header(out, false);
        out += data;
        header(directory, true);
    }
    uint32_t at = uint32_t(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put32(out, 0);
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, uint32_t(directory.size()));
    Put32(out, at);
    Put16(out, 0);
    return out;
}

// ---------------------------------------------------------------------------------------
// The program image: DOS and PE headers and two sections, each at the same place in the
// file as in memory, with the checksum the packer writes.

std::string Image(const std::string &project, const std::string &payload) {
    const uint32_t first = 0x1000;
    const uint32_t second = (first + uint32_t(project.size()) + 0xFFF) & ~0xFFFu;
    std::string image(second + payload.size(), '\0');
    auto put16 = [&](size_t at, uint32_t v) { image[at] = char(v), image[at + 1] = char(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    const size_t pe = 0x80, table = pe + 24 + 224;
    image[0] = 'M';
    image[1] = 'Z';
    put32(60, pe);
    std::memcpy(&image[pe], "PE\0\0", 4);
    put16(pe + 6, 2);
    put16(pe + 20, 224);
    const struct {
        const char *name;
        uint32_t at;
        const std::string &bytes;
    } sections[] = {{".project", first, project}, {".payload", second, payload}};
    for (size_t i = 0; i < 2; i++) {
        size_t row = table + 40 * i;
        std::memcpy(&image[row], sections[i].name, 8);
        put32(row + 8, uint32_t(sections[i].bytes.size()));
        put32(row + 12, sections[i].at);
        put32(row + 16, uint32_t(sections[i].bytes.size()));
        put32(row + 20, sections[i].at);
        image.replace(sections[i].at, sections[i].bytes.size(), sections[i].bytes);
    }
    uint64_t field = 0;
    uint32_t stored = 0;
    CHECK(QKImageChecksumField(reinterpret_cast<const uint8_t *>(image.data()), image.size(), field, stored));
    QKImageChecksum sum(field);
    sum.update(image.data(), image.size());
    put32(size_t(field), sum.finish());
    return image;
}

// A section's contents: the size word (counting itself in the project's section, not in the
// payload's), then the bytes.
std::string Sized(const std::string &bytes, uint32_t itself, uint32_t flags = 0) {
    std::string out;
    Put32(out, (uint32_t(bytes.size()) + itself) | flags);
    return out + bytes;
}

// ---------------------------------------------------------------------------------------
// The installer's grammar.

// What the run checks afterwards: files that must hold an entry's bytes or a patch's new
// file.
struct Expectation {
    std::string file;
    std::string bytes;
};

// Paths the statements write: relative, inside through "..", or absolute inside.
const char *const kFolders[] = {"", "sub/", "sub/deep/", "sub/../", "missing/", "./"};
// Malformed forms, as the texts that "do" parses (a string literal has no escapes: the quotes
// inside are the quote constant).
const char *const kInternalMalformed[] = {"\"_internal\"",
                                          "\"_internal nothing\"",
                                          "\"_internal payload\"",
                                          "\"_internal payload describe\"",
                                          "\"_internal payload extract \" & quote & \"a\" & quote & \" to\"",
                                          "\"_internal bounce now\"",
                                          "\"_internal payload patch 1 to 2\"",
                                          "\"_internal Payload list\"",
                                          "\"_internal showBalloon \" & quote & \"t\" & quote",
                                          "\"_internal payload list more\"",
                                          "\"_internal payload open\" && quote & \"payload.zip\" & quote",
                                          "\"_internal scheduleDelete\""};
const char *const kProbes[] = {"listTasksWithModule \"C:/Windows/explorer.exe\"",
                               "canDeleteKey \"HKCU\\Software\\Test\"",
                               "canDeleteKey \"HKLM\\Software\"",
                               "canDeleteFile \"readme.out\"",
                               "bounce",
                               "bounceCancel",
                               "showBalloon \"Setup\" \"Done\"",
                               "showBalloon (\"a\" & tab) empty",
                               "scheduleDelete \"sub\"",
                               "scheduleDelete \"w1.txt\"",
                               "canDeleteFile empty"};
const char *const kProgressLines[] = {"put pDone & comma & pTotal & return after gFzLog",
                                      "_internal payload close",
                                      "_internal payload list",
                                      "_internal payload extract \"readme.txt\"",
                                      "_internal payload extract \"big.bin\" to \"progress.out\"",
                                      "_internal payload open",
                                      "go next card",
                                      "wait 0 with messages",
                                      "send \"later\" to me in 0 seconds",
                                      "delete last button"};
const char *const kLaterLines[] = {"close this stack", "quit", "_internal payload close", "go card 2",
                                   "set the stackLimit to 100000000", "set the stackLimit to 0",
                                   "send \"later\" to me in 1 second", "hide this stack", "put the files into tFiles"};

class InstallerGrammar {
public:
    InstallerGrammar(Reader &in, const std::vector<Entry> &entries, std::vector<Expectation> &x_expected)
        : m_in(in), m_objects(in), m_entries(entries), m_expected(x_expected) {}

    std::string script() {
        std::string out = "on startUp\n  global gDepth, gFzLog, gFzStarted\n  put 0 into gDepth\n  put true into gFzStarted\n";
        out += body(1 + m_in.pick(24), "  ");
        switch (m_in.pick(8)) {
        case 0:
            out += "  throw \"stopped\"\n";  // the start fails with the error's place
            break;
        case 1:
            out += "  quit\n";
            break;
        case 2:
            out += "  send \"later\" to me in 2 seconds\n";
            break;
        default:
            break;
        }
        out += "end startUp\n";
        const char *const kMessages[] = {"openStack", "preOpenStack", "openCard", "closeStack", "shutDown",
                                         "closeCard", "preOpenCard", "resumeStack"};
        for (uint32_t i = 0, n = m_in.pick(4); i < n; i++) {
            const char *name = m_in.one(kMessages);
            out += "on " + std::string(name) + "\n  global gDepth\n  if gDepth < 2 then\n    add 1 to gDepth\n" +
                   body(1 + m_in.pick(4), "    ") + "    subtract 1 from gDepth\n  end if\nend " + name + "\n";
        }
        if (m_in.pick(3) == 0)
            out += "on relaunch\n  pass relaunch\nend relaunch\n";
        if (m_in.pick(2) == 0) {
            out += "on payloadProgress pEntry, pDone, pTotal\n  global gDepth, gFzLog\n  if gDepth < 2 then\n"
                   "    add 1 to gDepth\n";
            for (uint32_t i = 0, n = 1 + m_in.pick(2); i < n; i++)
                out += "    try\n      " + std::string(m_in.one(kProgressLines)) + "\n    catch e\n    end try\n";
            out += "    subtract 1 from gDepth\n  end if\nend payloadProgress\n";
        }
        if (m_in.pick(2) == 0) {
            out += "on later\n";
            for (uint32_t i = 0, n = 1 + m_in.pick(2); i < n; i++)
                out += "  try\n    " + std::string(m_in.one(kLaterLines)) + "\n  catch e\n  end try\n";
            out += "end later\n";
        }
        for (uint32_t i = 0, n = m_in.pick(3); i < n; i++)
            out += m_objects.messageHandler();
        return out;
    }

private:
    std::string body(uint32_t count, const std::string &indent) {
        std::string out;
        for (uint32_t i = 0; i < count && m_in.more(); i++)
            out += indent + "try\n" + indent + "  " + statement() + "\n" + indent + "catch e\n" + indent + "end try\n";
        return out;
    }

    // An entry's name as a script literal: a name of the payload, or one it does not hold.
    std::string entry(int &r_index) {
        r_index = -1;
        if (m_entries.empty() || m_in.pick(6) == 0)
            return Quoted(m_in.one(kEntryNames));
        r_index = int(m_in.pick(uint32_t(m_entries.size())));
        return Quoted(m_entries[size_t(r_index)].name);
    }

    std::string destination(const std::string &leaf) {
        switch (m_in.pick(6)) {
        case 0:
            return "(the defaultFolder & \"/" + leaf + "\")";
        case 1:
            return "(\"sub\\" + leaf + "\")";  // a backslash, as a Windows path has
        default:
            return Quoted(m_in.one(kFolders) + leaf);
        }
    }

    // The first entry whose name equals the asked one but for case answers for it.
    int resolve(int index) const {
        for (size_t i = 0; i < m_entries.size(); i++)
            if (strcasecmp(m_entries[i].name.c_str(), m_entries[size_t(index)].name.c_str()) == 0)
                return int(i);
        return index;
    }

    void expect(const std::string &leaf, const std::string &bytes) {
        m_expected.push_back({leaf, bytes});
    }

    std::string payload() {
        int a = -1, b = -1;
        std::string n = std::to_string(++m_statements);
        switch (m_in.pick(12)) {
        case 0:
        case 1:
            return m_in.pick(3) == 0 ? "_internal payload open \"payload.zip\""
                   : m_in.pick(4) == 0 ? "_internal payload open \"missing.zip\""
                                       : "_internal payload open";
        case 2:
            return "_internal payload close";
        case 3:
            return "_internal payload list\n  put it & the result into tList";
        case 4:
            return "_internal payload describe " + entry(a) + "\n  put it & the result into tInfo";
        case 5:
            return "_internal payload extract " + entry(a) + "\n  put the number of chars of it into tSize";
        case 6:
        case 7: {
            std::string name = entry(a);
            std::string leaf = "x" + n + ".out";
            if (a >= 0 && !m_entries[size_t(resolve(a))].damaged)
                expect(leaf, m_entries[size_t(resolve(a))].bytes);
            return "_internal payload extract " + name + " to " + destination(leaf);
        }
        case 8: {
            // Patches from the entries that hold one.
            std::string patch = entry(a), base = entry(b);
            for (size_t i = 0; a < 0 && i < m_entries.size(); i++)
                if (m_entries[i].patch_of >= 0 && m_in.pick(2) == 0) {
                    a = int(i);
                    b = m_entries[i].patch_of;
                    patch = Quoted(m_entries[i].name);
                    base = Quoted(m_entries[size_t(b)].name);
                }
            std::string leaf = "p" + n + ".out";
            if (a >= 0 && b >= 0) {
                const Entry &p = m_entries[size_t(resolve(a))];
                const Entry &old = m_entries[size_t(resolve(b))];
                if (p.patch_of >= 0 && !p.damaged && !old.damaged && old.bytes == m_entries[size_t(p.patch_of)].bytes)
                    expect(leaf, p.new_bytes);
            }
            return "_internal payload patch " + patch + " to " + base + (m_in.pick(2) ? " into " : " onto ") +
                   destination(leaf);
        }
        case 9:
            return "_internal " + std::string(m_in.one(kProbes)) + "\n  put the result into tProbe";
        case 10:
            return "do " + std::string(m_in.one(kInternalMalformed));
        default:
            return "do \"_internal payload list\"";
        }
    }

    // File commands over paths inside the folder: opens in every mode and encoding, reads and
    // writes of every unit at positions, seeks, listings and folders.
    std::string files() {
        static const char *const kModes[] = {"read",          "write",        "update",      "append",
                                             "binary read",   "binary write", "binary update", "text read",
                                             "\"utf8\" read", "\"utf16le\" write", "\"macroman\" read",
                                             "\"nope\" read"};
        static const char *const kReadUnits[] = {"chars", "words", "lines", "items", "uint1", "uint2", "int4",
                                                 "int8", "real4", "real8", "codepoints", "codeunits", "bytes",
                                                 "char", "int2", "uint4"};
        static const char *const kUntil[] = {"eof", "empty", "return", "\"x\"", "numToChar(4)", "\"line\""};
        static const char *const kWriteUnits[] = {"", " as uint1", " as int2", " as int4", " as real8",
                                                  " as uint2", " as int8", " as real4"};
        static const char *const kWritten[] = {"\"1,2,255,-1\"", "\"line\" & return & \"two\"", "\"\xC3\xA9\xE2\x82\xAC\"",
                                               "empty", "\"1099511627776,-3\"", "\"1,x\"", "tData"};
        static const char *const kAt[] = {"1", "-2", "0", "\"eof\"", "\"abc\"", "100000", "3"};
        std::string n = std::to_string(++m_statements);
        std::string path = Quoted(std::string(m_in.one(kFolders)) + "w" + std::to_string(m_in.pick(3)) + ".txt");
        std::string count = std::to_string(m_in.pick(12));
        switch (m_in.pick(16)) {
        case 0:
            return "put " + std::string(m_in.text(kTexts)) + " into URL (\"file:\" & " + path + ")";
        case 1:
            return "put URL (\"binfile:\" & " + path + ") into tData";
        case 2:
            return "open file " + path + " for " + m_in.one(kModes);
        case 3:
            return "read from file " + path + (m_in.pick(3) == 0 ? std::string(" at ") + m_in.one(kAt) : "") +
                   " for " + count + " " + m_in.one(kReadUnits) + "\n  put it & the result into tRead";
        case 4:
            return "read from file " + path + " until " + m_in.one(kUntil) + "\n  put it & the result into tRead";
        case 5:
            return "write " + std::string(m_in.one(kWritten)) + " to file " + path +
                   (m_in.pick(4) == 0 ? std::string(" at ") + m_in.one(kAt) : "") + m_in.one(kWriteUnits);
        case 6:
            return m_in.pick(2) ? "seek to " + std::string(m_in.one(kAt)) + " in file " + path
                                : "seek relative " + std::string(m_in.one(kAt)) + " in file " + path;
        case 7:
            return "close file " + path;
        case 8:
            return "delete file " + path;
        case 9:
            return m_in.pick(2) ? "create folder \"sub\"" : "create folder \"sub/deep\"";
        case 10:
            return "delete folder " + Quoted(m_in.pick(2) ? "sub/deep" : "sub");
        case 11:
            return m_in.pick(2) ? "rename file " + path + " to \"r" + n + ".txt\""
                                : "rename folder \"sub\" to \"moved" + n + "\"";
        case 12:
            return m_in.pick(2) ? "put the files & the folders & the openFiles into tList"
                                : "put the detailed files & the detailed folders into tList";
        case 13:
            return m_in.pick(2) ? "set the defaultFolder to \"sub\"" : "set the defaultFolder to \"..\"";
        case 14:
            return "put (there is a file " + path + ") & (there is a folder \"sub\") into tThere";
        default:
            return "put URL (\"file:\" & " + path + ") after field 1";
        }
    }

    std::string statement() {
        switch (m_in.pick(5)) {
        case 0:
        case 1:
            return payload();
        case 2:
            return files();
        default:
            return m_objects.statement(true);
        }
    }

    static std::string Quoted(const std::string &text) {
        std::string out = "\"";
        for (char c : text)
            out += c == '"' ? std::string("\" & quote & \"") : std::string(1, c);
        return out + "\"";
    }

    Reader &m_in;
    Grammar m_objects;
    const std::vector<Entry> &m_entries;
    std::vector<Expectation> &m_expected;
    uint32_t m_statements = 0;
};

// ---------------------------------------------------------------------------------------
// The command line and the environment.

const char *const kArguments[] = {"-d",        "-display", ":0",       "-f",     "-files",   "-g",       "=+10+10",
                                  "-geometry", "-m",       "-mmap",    "-n",     "-x",       "-xftoff",  "-s",
                                  "+s",        "+sharedon", "-v",      "12",     "-visualid", "-3",      "abc",
                                  "-h",        "setup.stk", "",        "--",     "-D",       "-ui",      "2147483648",
                                  "-nopixmaps", "-sharedoff", "\xC3\xA9t\xC3\xA9", "-u"};
const char *const kEnvironment[] = {"PATH=/bin",  "QKNOFILES=0", "QKNOFILES=1", "QKNOFILES=", "=x",
                                    "bare",       "1abc=2",      "A B=c",       "TEMP=/tmp", "HOME=",
                                    "DUP=1",      "DUP=2",       "#x=1",        "LANG=en_US.UTF-8"};

std::vector<std::string> CommandLine(Reader &in, const std::string &program) {
    std::vector<std::string> args = {program};
    for (uint32_t i = 0, n = in.pick(4) == 0 ? 1 + in.pick(4) : 0; i < n; i++)
        args.push_back(in.one(kArguments));
    return args;
}

// ---------------------------------------------------------------------------------------
// The engine's platform: the sandboxed services, a display with the watchdog, a clock that
// jumps over every wait, no hand-over to another instance, and the installer's table.

QKSandboxServices *s_services = nullptr;
QKMemoryFileHandle *s_out = nullptr;
QKMemoryFileHandle *s_err = nullptr;

bool CreateServices() {
    QKSystemSetServices(s_services);
    QKplatformengine.std_output = s_out;
    QKplatformengine.std_error = s_err;
    QKplatformengine.system_version = 0x0601;
    return true;
}
void FinalizeServices() {
    QKplatformengine.std_output = nullptr;
    QKplatformengine.std_error = nullptr;
    QKSystemSetServices(nullptr);
}
// The main loop's turns: while they run, a turn is a wait at no depth. After a few the stacks
// close, as a user closing the window; the clock (below) ends a loop that goes on anyway.
bool s_looping = false;
bool s_grammar = false;  // the script is the grammar's, not the input's text
uint32_t s_turns = 0;
double s_quit_at = 0;
constexpr uint32_t kTurnsBeforeClose = 6;
constexpr uint32_t kTurnsBeforeQuit = 40;

class InstallerDisplay : public WatchdogDisplay {
public:
    bool wait(double duration, bool dispatch, bool any_event) override {
        if (s_looping && QKwaitdepth == 0 && ++s_turns == kTurnsBeforeClose && QKstacks != nullptr)
            QKstacks->closeAll();
        // Messages that send themselves again keep the loop turning: it quits.
        if (s_looping && QKwaitdepth == 0 && s_turns > kTurnsBeforeQuit)
            QKquitflag = 1;
        return QKDisplay::wait(duration, dispatch, any_event);
    }
};
QKDisplay *CreateDisplay() { return new InstallerDisplay; }
bool NoHandOver(QKStringRef) { return false; }
const QKEnginePlatform kPlatform = {CreateServices, FinalizeServices, CreateDisplay, NoHandOver};

// The display's clock: each look takes a millisecond and a sleep none, so that waits and
// messages sent for later come at once, and a main loop that never ends is told to quit
// (without a user interface there is no display of the fuzzer's to count its turns).
double s_now = 1000.0;
double VirtualTime() {
    s_now += 0.001;
    if (s_looping && s_now > s_quit_at)
        QKquitflag = 1;
    return s_now;
}
bool VirtualSleep(double seconds) {
    s_now += seconds > 0 ? seconds : 0;
    return false;
}

// Fibers as the main loop uses them, run on the calling thread: an entry's last step is the
// switch back to the main fiber, so running it to its end is the switch. A reserve larger
// than this thread's stack cannot be made, so that the loop backs off as on a full system.
class Fibers : public QKFiberSystem {
public:
    struct Fiber {
        void (*entry)(void *);
        void *argument;
    };
    void *create(uint32_t reserve, void (*entry)(void *), void *argument) override {
        if (reserve > kQKDefaultStackLimit)
            return nullptr;
        return new Fiber{entry, argument};
    }
    void switchTo(void *fiber) override {
        if (fiber != mainFiber())
            static_cast<Fiber *>(fiber)->entry(static_cast<Fiber *>(fiber)->argument);
    }
    void destroy(void *fiber) override { delete static_cast<Fiber *>(fiber); }
    void *mainFiber() override { return &m_main; }

private:
    int m_main = 0;
};
QKDisplayPlatform s_display_platform;

std::string Utf8(QKStringRef text) {
    char *chars = nullptr;
    if (text == nullptr || !QKStringConvertToUTF8String(text, chars))
        return "";
    std::string out = chars;
    QKMemoryDeallocate(chars);
    return out;
}

// The result's text, where it is one.
std::string Result() {
    QKValueRef result = QKPlatformResultGet();
    return result != nullptr && QKValueGetTypeCode(result) == kQKValueTypeCodeString
               ? Utf8(static_cast<QKStringRef>(result))
               : std::string();
}

bool ListTasks(QKStringRef path, QKStringRef &r_list) {
    return QKStringCreateWithCString(Utf8(path).empty() ? "" : "C:/Windows/explorer.exe,Windows Explorer", r_list);
}
bool CanDeleteKey(QKStringRef path) { return Utf8(path).rfind("HKCU\\", 0) == 0; }
bool CanDeleteFile(QKStringRef path) { return s_services != nullptr && s_services->fileExists(path); }
void ShowBalloon(QKStringRef title, QKStringRef message) {
    CHECK(title != nullptr && message != nullptr);
}
// A file to go at the next start must be one of the folder's; nothing is deleted now.
bool ScheduleDelete(QKStringRef native) {
    return s_services != nullptr && s_services->inside(s_services->absolute(native)) &&
           (s_services->fileExists(native) || s_services->folderExists(native));
}
std::string s_image_file;
bool ImagePath(QKStringRef &r_path) {
    return !s_image_file.empty() && QKStringCreateWithCString(s_image_file.c_str(), r_path);
}
// Without a program file (an image in memory only) the table names none.
// No relaunch: an uninstaller's copy is the Windows layer's.
const QKInstallerPlatform kInstallerWithFile = {ListTasks,      CanDeleteKey, CanDeleteFile, ShowBalloon,
                                                ScheduleDelete, ImagePath,    nullptr,       nullptr};
const QKInstallerPlatform kInstallerInMemory = {ListTasks,      CanDeleteKey, CanDeleteFile, ShowBalloon,
                                                ScheduleDelete, nullptr,      nullptr,       nullptr};

// ---------------------------------------------------------------------------------------
// The project's stacks, made once by the engine as the packer's tools make them and saved by
// the stack-file writer: cards with fields (styled text), buttons, a group and a scrollbar.

std::string s_stacks[2];

const char kBuild[] = "create card \"c2\"\ncreate card \"c3\"\ngo card 1\n"
                      "create field \"f1\"\nput \"one\" & tab & \"two\" & return & \"three\" into field \"f1\"\n"
                      "set the textStyle of word 1 of field \"f1\" to \"bold\"\n"
                      "create button \"b1\"\nset the hilite of button \"b1\" to true\n"
                      "create field \"f2\"\ncreate button \"b2\"\ngroup button \"b2\" and field \"f2\"\n"
                      "create scrollbar \"s1\"\ngo card 2\ncreate field \"f1\"\nput \"card two\" into field 1\n"
                      "go card 1";

std::string MakeStack(const char *name, const char *build) {
    QKStack *stack = new QKStack;
    stack->assignNameFromCString(name);
    QKdispatcher->appendStack(stack);
    QKCard *card = new QKCard;
    card->setId(stack->newId());
    stack->addCard(card);
    CHECK(stack->openInMode(stack->getRect(), 1, nullptr, 0));
    QKdefaultstack = stack;
    // Line by line, each a "do" of its own.
    std::string lines = build;
    for (size_t from = 0; from < lines.size();) {
        size_t end = lines.find('\n', from);
        std::string line = lines.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? lines.size() : end + 1;
        QKStringRef text = nullptr;
        CHECK(QKStringCreateWithBytes(line.data(), uint32_t(line.size()), kQKStringEncodingUTF8, false, text));
        CHECK(stack->doScript(text) == kQKExecutionStatusNormal);
        QKValueRelease(text);
    }
    std::string bytes = QKFuzzSaveStack(stack, 7000);
    QKstacks->closeAll();
    QKdefaultstack = nullptr;
    QKdispatcher->destroyStack(stack, true);
    return bytes;
}

int BuildStacks(void *) {
    if (!QKToolEngineSetUp("installer_scripts", s_out, s_err))
        return 1;
    s_stacks[0] = MakeStack("Installer", kBuild);
    s_stacks[1] = MakeStack("Helper", "create button \"help\"\ncreate card");
    QKToolEngineTearDown();
    return 0;
}

// ---------------------------------------------------------------------------------------
// One input.

std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// What the engine left in the folder: no partial file, and the expected contents.
void CheckFolder(const std::string &root, const std::vector<Expectation> &expected) {
    std::error_code e;
    for (const auto &item : std::filesystem::recursive_directory_iterator(root, e)) {
        std::string name = item.path().filename().string();
        const std::string partial = ".~0.partial";
        if (name.size() > partial.size() && name.compare(name.size() - partial.size(), partial.size(), partial) == 0) {
            std::fprintf(stderr, "installer_scripts: %s was left behind\n", item.path().c_str());
            __builtin_trap();
        }
        if (!item.is_regular_file(e))
            continue;
        for (const Expectation &x : expected)
            if (x.file == name && Read(item.path().string()) != x.bytes) {
                std::fprintf(stderr, "installer_scripts: %s does not hold what was asked\n", item.path().c_str());
                __builtin_trap();
            }
    }
}

std::vector<Entry> Payload(Reader &in) {
    std::vector<Entry> entries;
    for (uint32_t i = 0, n = in.pick(7); i < n; i++) {
        Entry e;
        uint32_t which = in.pick(16) == 0 ? kSafeEntryNames + in.pick(7) : in.pick(kSafeEntryNames);
        e.name = kEntryNames[which < sizeof kEntryNames / sizeof *kEntryNames ? which : 0];
        // Now and then an entry over the file writer's region, which a thread writes.
        uint32_t length = e.name.back() == '/'     ? 0
                          : in.pick(24) == 0       ? (1u << 20) + in.pick(200) * 61
                          : in.pick(8) == 0        ? 5000 + in.pick(200) * 97
                                                   : in.pick(64);
        for (uint32_t k = 0; k < length; k++)
            e.bytes += char(length > 64 ? (k * 31 + k / 977) & 0xFF : in.byte());
        e.deflate = length > 0 && in.pick(2) == 0;
        e.damaged = in.pick(12) == 0;
        entries.push_back(e);
    }
    // A patch from an entry to new bytes, as an entry of its own.
    if (!entries.empty() && in.pick(2) == 0) {
        Entry p;
        p.patch_of = int(in.pick(uint32_t(entries.size())));
        p.name = "patch" + std::to_string(entries.size()) + ".bin";
        const std::string &old = entries[size_t(p.patch_of)].bytes;
        p.new_bytes = old.substr(0, in.pick(uint32_t(old.size() + 1)));
        for (uint32_t k = 0, n = in.pick(40); k < n; k++)
            p.new_bytes += char(in.byte());
        p.bytes = QKTestMakePatch(old, p.new_bytes, 1 + in.pick(64), in.pick(8));
        p.deflate = in.pick(2) == 0;
        entries.push_back(p);
    }
    return entries;
}

// The payload of the scripts that come as text: a text, a folder, a large deflated entry, and
// a patch of one entry into another.
std::vector<Entry> FixedPayload() {
    std::vector<Entry> entries(5);
    entries[0].name = "readme.txt";
    entries[0].bytes = "Read me first.\r\nThen install.\r\n";
    entries[1].name = "dir/";
    entries[2].name = "data/app.bin";
    for (uint32_t k = 0; k < 70000; k++)
        entries[2].bytes += char((k * 7) ^ (k >> 8));
    entries[2].deflate = true;
    entries[3].name = "base.bin";
    entries[3].bytes = "version 1 of the program";
    entries[4].name = "patch.bin";
    entries[4].patch_of = 3;
    entries[4].new_bytes = "version 2 of the program, longer";
    entries[4].bytes = QKTestMakePatch(entries[3].bytes, entries[4].new_bytes);
    return entries;
}

// Set-up and tear-down of the engine's own state that outlives an engine close: the payload,
// the forbidden categories, the image and the quit flag.
void RunEngine(const std::vector<std::string> &args, const std::vector<std::string> &env) {
    std::vector<QKStringRef> argv, envp;
    for (const std::string &a : args) {
        QKStringRef s = nullptr;
        CHECK(QKStringCreateWithBytes(a.data(), uint32_t(a.size()), kQKStringEncodingUTF8, false, s));
        argv.push_back(s);
    }
    for (const std::string &v : env) {
        QKStringRef s = nullptr;
        CHECK(QKStringCreateWithCString(v.c_str(), s));
        envp.push_back(s);
    }
    envp.push_back(nullptr);
    QKPlatformResetForbiddenCategories();
    QKEngineSetPlatform(&kPlatform);
    QKInstallerSetPlatform(s_image_file.empty() ? &kInstallerInMemory : &kInstallerWithFile);
    s_deadline = Clock::now() + std::chrono::seconds(3);
    Fibers fibers;
    QKEngineInitArgs init = {int32_t(argv.size()), argv.data(), envp.data(), 0};
    bool started = QKEngineRunInitFiber(fibers, init) == kQKEngineRunOk;
    if (std::getenv("QK_FUZZ_SCRIPT") != nullptr)
        std::fprintf(stderr, "---- start: %s, %s\n", started ? "ok" : "failed",
                     Result().c_str());
    // The grammar's script always compiles: once the start succeeded, its "startUp" ran.
    QKVariable *ran = QKVariable::findGlobalWithCString("gFzStarted");
    QKExecutionContext context;
    QKStringRef ran_text = nullptr;
    bool did_run = ran != nullptr && context.convertToString(ran->getValueRef(), ran_text) && Utf8(ran_text) == "true";
    QKValueRelease(ran_text);
    if (started && s_grammar && !did_run) {
        std::fprintf(stderr, "installer_scripts: the grammar's script did not compile\n");
        __builtin_trap();
    }
    if (started) {
        s_looping = true;
        s_turns = 0;
        s_quit_at = s_now + 120;
        CHECK(QKEngineRunMainLoop(fibers) == kQKEngineRunOk);
        s_looping = false;
    }
    QKEngineClose();
    // The payload outlives the engine (a handler that close runs may open it again); the
    // image it may read lives only as long as this input.
    QKInternalClosePayload();
    // A quit ends the process in the product; here the next input's engine starts afresh.
    QKquitflag = 0;
    QKabortflag = false;
    QKEngineSetPlatform(nullptr);
    QKInstallerSetPlatform(nullptr);
    for (QKStringRef s : argv)
        QKValueRelease(s);
    for (QKStringRef s : envp)
        QKValueRelease(s);
    // What the engine wrote, shown with the script.
    for (QKMemoryFileHandle *stream : {s_out, s_err}) {
        void *bytes = nullptr;
        uint32_t length = 0;
        if (!stream->takeBuffer(bytes, length))
            continue;
        if (std::getenv("QK_FUZZ_SCRIPT") != nullptr)
            std::fprintf(stderr, "---- %s\n%.*s\n", stream == s_out ? "output" : "error", int(length),
                         static_cast<const char *>(bytes));
        QKMemoryDeallocate(bytes);
    }
}

struct Input {
    const uint8_t *data;
    size_t size;
};

int RunInput(void *context) {
    const Input &input = *static_cast<Input *>(context);
    Reader in(input.data + 1, input.size - 1);
    char pattern[] = "/tmp/qk-installer-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    std::string root = pattern;

    // An odd first byte: the rest is the stack's script, whose "test" handler "startUp" calls
    // (the seeds are script-level cases), over a payload of the fixed entries.
    const bool text = input.size > 0 && (input.data[0] & 1) != 0;
    std::vector<Entry> entries = text ? FixedPayload() : Payload(in);
    uint16_t dos_time = uint16_t(in.byte() | in.byte() << 8), dos_date = uint16_t(in.byte() | in.byte() << 8);
    std::string zip = Zip(entries, dos_time, dos_date);
    // A program named "sfl..." gives its stacks the other file type.
    const std::string leaf = !text && in.pick(8) == 0 ? "sflsetup.exe" : "installer.exe", program = root + "/" + leaf;
    std::vector<std::string> args = text ? std::vector<std::string>{program} : CommandLine(in, program);
    std::vector<std::string> env;
    for (uint32_t i = 0, n = text ? 0 : in.pick(4); i < n; i++)
        env.push_back(in.one(kEnvironment));
    uint32_t layout = text ? 0 : in.pick(16);

    std::vector<Expectation> expected;
    std::string script;
    if (text) {
        script.assign(reinterpret_cast<const char *>(input.data + 1), input.size - 1);
        if (script.find("on startUp") == std::string::npos)
            script += "\non startUp\n  test\nend startUp\n";
    } else {
        script = InstallerGrammar(in, entries, expected).script();
    }
    if (std::getenv("QK_FUZZ_SCRIPT") != nullptr) {
        std::fprintf(stderr, "---- command line\n");
        for (const std::string &a : args)
            std::fprintf(stderr, "[%s]\n", a.c_str());
        std::fprintf(stderr, "---- payload\n");
        for (const Entry &e : entries)
            std::fprintf(stderr, "%s (%zu bytes%s%s)\n", e.name.c_str(), e.bytes.size(), e.deflate ? ", deflated" : "",
                         e.damaged ? ", damaged" : "");
        std::fprintf(stderr, "---- script\n%s---- end\n", script.c_str());
    }

    // The start-up script gives the main stack's first card its script, line by line (the
    // stack's own script cannot change while the start-up script, a handler of the stack, runs;
    // the card's handlers meet every message to the stack first).
    std::string startup = "put empty into tScript\n";
    size_t from = 0;
    while (from < script.size()) {
        size_t end = script.find('\n', from);
        std::string line = script.substr(from, end - from);
        std::string quoted;
        for (char c : line)
            quoted += c == '"' ? std::string("\" & quote & \"") : std::string(1, c);
        startup += "put \"" + quoted + "\" & return after tScript\n";
        from = end == std::string::npos ? script.size() : end + 1;
    }
    startup += "set the script of card 1 of me to tScript\n";

    startup += '\0';

    QKCapsuleWriter writer;
    CHECK(writer.addSection(kQKCapsuleSectionPrologue, "", 1));
    if (layout == 1)  // the script before any stack
        CHECK(writer.addSection(kQKCapsuleSectionStartupScript, startup.data(), uint32_t(startup.size())));
    if (layout != 2)
        CHECK(writer.addSection(kQKCapsuleSectionMainStack, s_stacks[0].data(), uint32_t(s_stacks[0].size())));
    if (layout == 3 || layout == 4)
        CHECK(writer.addSection(kQKCapsuleSectionAuxiliaryStack, s_stacks[layout - 3].data(),
                                uint32_t(s_stacks[layout - 3].size())));
    if (layout == 5)
        CHECK(writer.addSection(77, "?", 1));
    CHECK(writer.addSection(kQKCapsuleSectionStartupScript, startup.data(), uint32_t(startup.size())));
    if (layout != 6)
        CHECK(writer.addDigest());
    CHECK(writer.finish());
    std::string capsule = writer.bytes();

    // Where the project and the payload come from: the image in memory, the image's file
    // (whole, or damaged), the side file beside it.
    std::string image = Image(layout == 7 ? Sized(std::string(16, '\0'), 4, 0x80000000u) : Sized(capsule, 4), Sized(zip, 0));
    s_image_file.clear();
    if (layout == 7)
        Write(program + ".dat", capsule);
    if (layout == 8 || layout == 9) {
        s_image_file = program;
        std::string file = image;
        if (layout == 9)
            file[file.size() / 2] = char(file[file.size() / 2] ^ 1);
        Write(s_image_file, file);
    }
    if (in.pick(2) == 0)
        Write(root + "/payload.zip", zip);
    QKModeSetImageBase(image.data());

    QKSandboxServices services(root, leaf, !text);
    s_grammar = !text;
    s_services = &services;
    RunEngine(args, env);
    s_services = nullptr;
    QKModeSetImageBase(nullptr);
    s_image_file.clear();

    CheckFolder(root, expected);
    std::error_code e;
    if (std::getenv("QK_FUZZ_KEEP") != nullptr)
        std::fprintf(stderr, "---- kept %s\n", root.c_str());
    else
        std::filesystem::remove_all(root, e);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    s_display_platform = QKDisplayGetPlatform();
    s_display_platform.currentTime = VirtualTime;
    s_display_platform.sleep = VirtualSleep;
    QKDisplaySetPlatform(&s_display_platform);
    s_out = new QKMemoryFileHandle;
    s_err = new QKMemoryFileHandle;
    if (QKToolEngineRun(BuildStacks, nullptr) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 16384)
        return 0;
    Input input = {data, size};
    // On a thread whose stack the recursion check knows, as the engine fiber's.
    if (QKToolEngineRun(RunInput, &input) != 0)
        abort();
    return 0;
}
