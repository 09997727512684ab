// The compiled form of known scripts does not drift: every script of the script-level cases
// and every seed of the two script fuzzers is compiled, and the result, the parse error
// list, the handlers and the nodes are printed and compared with the printout kept in
// tests/data/script/compile_trees.txt. A node prints as its class, its position, its rank
// and the links it holds to other nodes (the offset of each word that holds a node's
// address, and that node's number), so that a node made or linked differently, or an error
// reported at another place, changes the printout. The layout of a node differs between
// targets, so the printout is the host's. With QK_WRITE_COMPILE_TREES set the test writes
// the file anew instead (after a change of the compiled form that is meant).

#include "script/script_test_support.h"
#include "test_support.h"

#include "runtime/globals.h"

#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/node_memory.h"
#include "script/syntax_node.h"
#include "script/variable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct NodeRecord {
    size_t size;
    uint8_t kind;
    uint64_t number;
};

// The nodes made while a script compiles, by address; freed ones are kept aside until the
// printout is made, so that no address is taken twice.
struct NodeLog {
    std::map<const void *, NodeRecord> live;
    std::vector<void *> kept;
    uint64_t made = 0;
};
NodeLog *s_log = nullptr;

const QKNodeObserver kObserver = {
    [](void *block, size_t size, uint8_t kind) { s_log->live[block] = NodeRecord{size, kind, s_log->made++}; },
    [](void *block) {
        s_log->live.erase(block);
        s_log->kept.push_back(block);
        return true;
    },
};

std::string UTF8(QKStringRef text) {
    char *chars = nullptr;
    uint32_t count = 0;
    if (text == nullptr || !QKStringConvertToUTF8(text, chars, count))
        return "<none>";
    std::string out(chars, count);
    QKMemoryDeallocate(chars);
    return out;
}

std::string PrintNodes(const NodeLog &log) {
    std::vector<std::pair<uint64_t, const void *>> order;
    for (const auto &entry : log.live)
        order.emplace_back(entry.second.number, entry.first);
    std::sort(order.begin(), order.end());
    std::map<const void *, size_t> index;
    for (size_t i = 0; i < order.size(); i++)
        index[order[i].second] = i;
    std::ostringstream out;
    for (size_t i = 0; i < order.size(); i++) {
        const void *block = order[i].second;
        const NodeRecord &record = log.live.at(block);
        out << i << ' ';
        if (record.kind == kQKNodeKindStatement) {
            const auto *node = static_cast<const QKStatement *>(block);
            out << "S " << typeid(*node).name() << ' ' << node->line << ':' << node->column;
        } else if (record.kind == kQKNodeKindExpression) {
            const auto *node = static_cast<const QKExpression *>(block);
            out << "E " << typeid(*node).name() << ' ' << node->line << ':' << node->column << " r" << node->rank;
        } else {
            out << "O";
        }
        out << " s" << record.size;
        // The first word of a node is its class's table, printed above as the class.
        size_t first = record.kind == kQKNodeKindOwned ? 0 : sizeof(void *);
        for (size_t offset = first; offset + sizeof(void *) <= record.size; offset += sizeof(void *)) {
            const void *word;
            std::memcpy(&word, static_cast<const char *>(block) + offset, sizeof word);
            auto target = index.find(word);
            if (target != index.end())
                out << ' ' << offset << '>' << target->second;
        }
        out << '\n';
    }
    return out.str();
}

// Compiles one script with the variable settings and prints what came of it.
std::string Compile(const std::u16string &units, bool explicit_variables, bool preserve_variables) {
    NodeLog log;
    s_log = &log;
    QKexplicitvariables = explicit_variables;
    QKpreservevariables = preserve_variables;
    std::ostringstream out;
    QKStringRef text = nullptr;
    EXPECT_TRUE(QKStringCreateWithChars(units.data(), uint32_t(units.size()), text));
    auto *list = new QKHandlerList;
    QKparseerrors->clear();
    QKNodeSetObserver(&kObserver);
    uint32_t result = list->parse(nullptr, text);
    QKNodeSetObserver(nullptr);
    QKStringRef errors = nullptr;
    EXPECT_TRUE(QKparseerrors->copyText(errors));
    out << "result " << result << "\nerrors\n" << UTF8(errors) << "\nhandlers\n";
    QKValueRelease(errors);
    // A kind's handlers are kept in the order of their names' records in memory, which other
    // scripts compiled before move: they print sorted by their line.
    for (uint8_t kind = 1; kind <= kQKHandlerKindCount; kind++) {
        std::vector<std::pair<uint32_t, std::string>> handlers;
        for (uint32_t i = 0; i < list->getHandlerCount(kind); i++) {
            QKHandler *handler = list->getHandler(kind, i);
            handlers.emplace_back(handler->getFirstLine(), UTF8(QKNameGetString(handler->getName())));
        }
        std::sort(handlers.begin(), handlers.end());
        for (const auto &[first_line, name] : handlers)
            out << unsigned(kind) << ' ' << name << ' ' << first_line << '\n';
    }
    out << "nodes\n" << PrintNodes(log);
    delete list;
    for (void *block : log.kept)
        QKNodeFreeKept(block);
    QKValueRelease(text);
    QKparseerrors->clear();
    QKVariableDestroyGlobals();
    QKexplicitvariables = false;
    QKpreservevariables = false;
    s_log = nullptr;
    return out.str();
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::u16string FromUTF8(const std::string &text) {
    QKStringRef string = nullptr;
    EXPECT_TRUE(QKStringCreateWithBytes(reinterpret_cast<const uint8_t *>(text.data()), uint32_t(text.size()),
                                        kQKStringEncodingUTF8, false, string));
    std::u16string units;
    for (uint32_t i = 0; string != nullptr && i < QKStringGetLength(string); i++)
        units.push_back(char16_t(QKStringGetCharAtIndex(string, i)));
    QKValueRelease(string);
    return units;
}

std::u16string LittleEndianUnits(const std::string &bytes, size_t from) {
    std::u16string units;
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
        units.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    return units;
}

std::vector<fs::path> FilesUnder(const fs::path &folder, const std::string &extension) {
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The scripts of a case file: its "script" section and each "stack NAME" section, with its
// options' variable settings.
void AppendCaseScripts(const fs::path &path, const std::string &name, std::ostringstream &out) {
    std::istringstream lines(ReadFile(path));
    std::string line, section;
    std::vector<std::pair<std::string, std::string>> scripts;
    bool explicit_variables = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("--- ", 0) == 0) {
            section = line.substr(4);
            if (section == "script" || section.rfind("stack ", 0) == 0)
                scripts.emplace_back(section, "");
            continue;
        }
        if (section == "options" && line == "explicit-variables")
            explicit_variables = true;
        if (!scripts.empty() && (section == "script" || section.rfind("stack ", 0) == 0) &&
            scripts.back().first == section)
            scripts.back().second += line + "\n";
    }
    for (const auto &script : scripts)
        out << "== " << name << " (" << script.first << ")\n"
            << Compile(FromUTF8(script.second), explicit_variables, false);
}

std::string PrintAll(const fs::path &root) {
    std::ostringstream out;
    for (const auto &path : FilesUnder(root / "tests/scripts", ".case"))
        AppendCaseScripts(path, fs::relative(path, root).generic_string(), out);
    // The compiler's seeds: a byte of settings, then little-endian units.
    for (const auto &path : FilesUnder(root / "fuzz/corpus/handler_compile", "")) {
        std::string bytes = ReadFile(path);
        if (bytes.empty())
            continue;
        out << "== " << fs::relative(path, root).generic_string() << '\n'
            << Compile(LittleEndianUnits(bytes, 1), (bytes[0] & 1) != 0, (bytes[0] & 2) != 0);
    }
    // The tokenizer's seeds are script text of little-endian units throughout.
    for (const auto &path : FilesUnder(root / "fuzz/corpus/script_tokenizer", "")) {
        out << "== " << fs::relative(path, root).generic_string() << '\n'
            << Compile(LittleEndianUnits(ReadFile(path), 0), false, false);
    }
    return out.str();
}

// The line of the first difference, with a few lines of both sides from there.
std::string FirstDifference(const std::string &expected, const std::string &actual) {
    std::istringstream e(expected), a(actual);
    std::string el, al;
    for (uint32_t line = 1;; line++) {
        bool more_e = bool(std::getline(e, el)), more_a = bool(std::getline(a, al));
        if (!more_e && !more_a)
            return "";
        if (!more_e || !more_a || el != al)
            return "line " + std::to_string(line) + ":\n  expected: " + (more_e ? el : "<end>") +
                   "\n  actual:   " + (more_a ? al : "<end>");
    }
}

TEST(CompileTrees, KnownScriptsCompileToTheKeptTrees) {
    if (sizeof(void *) != 8)
        GTEST_SKIP() << "the kept printout has the host's node layout";
    fs::path data = QKTestDataPath("script/compile_trees.txt");
    fs::path root = fs::path(QKTestDataPath("")).parent_path().parent_path().parent_path();
    ASSERT_TRUE(fs::exists(root / "tests/scripts")) << root;
    std::string actual = PrintAll(root);
    // The inputs are all there: an empty or partial run must not pass.
    ASSERT_NE(std::string::npos, actual.find("== fuzz/corpus/handler_compile/"));
    ASSERT_NE(std::string::npos, actual.find("== fuzz/corpus/script_tokenizer/"));
    ASSERT_NE(std::string::npos, actual.find("== tests/scripts/"));
    if (std::getenv("QK_WRITE_COMPILE_TREES") != nullptr) {
        std::ofstream(data, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << data;
    }
    std::string expected = ReadFile(data);
    ASSERT_FALSE(expected.empty()) << data;
    EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
}

// The printout sees what it is meant to see: a changed position, a changed link and a
// changed error each change it.
TEST(CompileTrees, ThePrintoutShowsPositionsLinksAndErrors) {
    auto print = [](const char *text) { return Compile(FromUTF8(text), false, false); };
    std::string base = print("on t\n  put 1 + 2 into x\nend t\n");
    EXPECT_NE(std::string::npos, base.find(" 2:")) << base;    // a node of line 2
    EXPECT_NE(std::string::npos, base.find('>')) << base;      // a link between nodes
    EXPECT_EQ(base, print("on t\n  put 1 + 2 into x\nend t\n")); // the same text, the same printout
    EXPECT_NE(base, print("on t\n\n  put 1 + 2 into x\nend t\n"));
    EXPECT_NE(base, print("on t\n  put  1 + 2 into x\nend t\n"));
    EXPECT_NE(base, print("on t\n  put (1 + 2) * 3 into x\nend t\n"));
    EXPECT_NE(base, print("on t\n  put 1 * 2 + 3 into x\nend t\n"));
    std::string failed = print("on t\n  put 1 + into x\nend t\n");
    EXPECT_NE(std::string::npos, failed.find("result 0")) << failed;
    EXPECT_NE(failed, print("on t\n  put 1 +\nend t\n"));
}

} // namespace
