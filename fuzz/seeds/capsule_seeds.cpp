// Writes seeds for the capsule fuzzer with the packer's own capsule writer, so that they
// start from what real installers carry: a prologue, stacks, a start-up script, the
// digest and the end, in the layouts the writer chooses (plain and extended headers,
// padding, a section over the incremental limit).
//
//   capsule_seeds OUTPUT_FOLDER [STACK_FILE]
//
// The stack file's bytes (a binary stack) become the main stack section; without one a
// made-up body of the same size stands in. Each seed is OUTPUT_FOLDER/packer-<name>.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/capsule.h"
#include "engine/project_capsule.h"
#include "tools/packer/capsule_writer.h"

namespace {

struct Section {
    uint32_t type;
    std::string data;
};

constexpr uint32_t kDigest = 0xFFFFFFFF;  // stands for "add the digest here"

bool Write(const std::string &folder, const char *name, const std::vector<Section> &sections, bool finish,
           size_t cut = 0) {
    QKCapsuleWriter writer;
    for (const Section &s : sections) {
        bool ok = s.type == kDigest ? writer.addDigest()
                                    : writer.addSection(s.type, s.data.data(), uint32_t(s.data.size()));
        if (!ok)
            return false;
    }
    if (finish && !writer.finish())
        return false;
    std::string bytes = writer.bytes();
    if (cut != 0 && cut < bytes.size())
        bytes.resize(bytes.size() - cut);
    std::string path = folder + "/packer-" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string Script(const char *text) {
    return std::string(text) + '\0';  // native text; the length counts its NUL
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: capsule_seeds OUTPUT_FOLDER [STACK_FILE]\n");
        return 2;
    }
    std::string folder = argv[1];
    std::string stack;
    if (argc > 2) {
        std::ifstream in(argv[2], std::ios::binary);
        stack.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (stack.empty())
        for (int i = 0; i < 406; i++)
            stack.push_back(char("REVO2700card\0stack"[i % 18] ^ (i >> 5)));

    const std::string prologue(1, '\0');
    const std::string script = Script("on startUp\r  put the version\rend startUp\r");
    std::string large(kQKCapsuleIncrementalLimit + 4093, '\0');
    for (size_t i = 0; i < large.size(); i += 61)
        large[i] = char(i >> 6);
    std::vector<Section> many = {{kQKCapsuleSectionPrologue, prologue}};
    for (uint32_t n = 0; n < 24; n++)
        many.push_back({n % 3 == 0 ? kQKCapsuleSectionAuxiliaryStack : 40 + n, std::string(n, char('a' + n))});
    many.push_back({kQKCapsuleSectionMainStack, stack});
    many.push_back({kDigest, ""});

    struct Seed {
        const char *name;
        std::vector<Section> sections;
        bool finish;
        size_t cut;
    };
    const Seed seeds[] = {
        {"project", {{kQKCapsuleSectionPrologue, prologue}, {kQKCapsuleSectionMainStack, stack}, {kDigest, ""}}, true, 0},
        {"full-project",
         {{kQKCapsuleSectionPrologue, prologue},
          {kQKCapsuleSectionMainStack, stack},
          {kQKCapsuleSectionAuxiliaryStack, stack.substr(0, 181)},
          {kQKCapsuleSectionAuxiliaryStack, stack.substr(17, 5)},
          {kQKCapsuleSectionStartupScript, script},
          {kDigest, ""}},
         true, 0},
        // A type of 7 bits or more and a length of 24 bits or more take the extended header.
        {"extended",
         {{kQKCapsuleSectionPrologue, prologue}, {0x1234, "extended type"}, {kQKCapsuleSectionMainStack, stack},
          {kDigest, ""}},
         true, 0},
        {"over-incremental-limit", {{kQKCapsuleSectionPrologue, prologue}, {kQKCapsuleSectionMainStack, large}, {kDigest, ""}}, true, 0},
        {"digest-first", {{kDigest, ""}, {kQKCapsuleSectionMainStack, stack}}, true, 0},
        {"script-without-stack", {{kQKCapsuleSectionPrologue, prologue}, {kQKCapsuleSectionStartupScript, script}, {kDigest, ""}}, true, 0},
        {"no-digest", {{kQKCapsuleSectionPrologue, prologue}, {kQKCapsuleSectionMainStack, stack}}, true, 0},
        {"many-sections", many, true, 0},
        {"cut-short", {{kQKCapsuleSectionPrologue, prologue}, {kQKCapsuleSectionMainStack, stack}, {kDigest, ""}}, true, 7},
    };
    int failures = 0;
    for (const Seed &seed : seeds)
        if (!Write(folder, seed.name, seed.sections, seed.finish, seed.cut)) {
            fprintf(stderr, "capsule_seeds: cannot write %s\n", seed.name);
            failures++;
        }
    return failures == 0 ? 0 : 1;
}
