// The packer: makes an installer executable from the engine, a project and a payload folder.
//
// The first stack is the project's main stack, any further ones are auxiliary stacks; each
// is a binary stack file or a script-only stack text. The start-up script is a UTF-8 text
// run once on the main stack. The capsule goes into the section ".project" (or, with
// --side-file, into INSTALLER.exe.dat, the section then holding only its size word with bit
// 31 set), the payload's ZIP archive into ".payload" (whose virtual size covers only its size
// word: the engine reads the archive from its file, so the loader need not read it). With --uninstaller NAME the payload
// also holds the entry NAME, empty and marked as the installer's own image: extracting it
// writes the engine with the capsule in its own ".project" section (even with --side-file)
// and no payload, a small program that runs the same project, so the engine is carried once. Nothing is
// left behind on failure: every output is written beside its destination and renamed into
// place at the end. Exit status: 0 done, 1 failed (the reason on standard error), 2 usage.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "stacks/dispatcher.h"
#include "engine/project_capsule.h"
#include "platform/windows/system_wrappers.h"
#include "stacks/logical_font_table.h"
#include "formats/payload_archive.h"
#include "formats/stream_primitives.h"
#include "tools/engine/tool_engine.h"
#include "tools/packer/capsule_writer.h"
#include "tools/packer/icon_resources.h"
#include "tools/packer/payload_writer.h"
#include "tools/packer/pe_sections.h"
#include "tools/packer/project.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: packer --engine ENGINE.exe --stack MAIN [--stack AUXILIARY ...] [--startup SCRIPT]\n"
    "              --payload FOLDER [--uninstaller NAME] [--icon FILE.ico] [--side-file]\n"
    "              --output INSTALLER.exe\n"
    "\n"
    "  --engine ENGINE.exe  the engine executable (win32, unsigned) that the installer is made of\n"
    "  --stack FILE         a stack of the project, a binary stack file or a script-only stack;\n"
    "                       the first is the main stack, which gets \"startUp\", any further\n"
    "                       ones are auxiliary stacks\n"
    "  --startup SCRIPT     a UTF-8 script run once on the main stack before \"startUp\"\n"
    "  --payload FOLDER     the folder whose files and folders the installer carries, as a ZIP\n"
    "                       archive in its \".payload\" section (names relative to the folder)\n"
    "  --uninstaller NAME   adds the payload entry NAME (e.g. uninstall.exe): the installer writes\n"
    "                       it from its own image when it extracts it, the engine with the\n"
    "                       project and without the payload, for the project to install as its\n"
    "                       uninstaller\n"
    "  --icon FILE.ico      the icon of the executable and of its window (and of the uninstaller)\n"
    "  --side-file          puts the project into INSTALLER.exe.dat beside the installer instead\n"
    "                       of its \".project\" section (the uninstaller keeps it inside)\n"
    "  --output FILE        the installer to write; its folder must exist\n"
    "\n"
    "Exit status: 0 packed, 1 failed (the reason on standard error), 2 usage.\n";

struct Options {
    std::string engine, startup, payload, output, uninstaller, icon;
    std::vector<std::string> stacks;
    bool side_file = false;
};

std::string Utf8(const wchar_t *text) {
    auto u8 = fs::path(text).u8string();
    return std::string(u8.begin(), u8.end());
}

bool ReadOptions(int argc, wchar_t **argv, Options &r) {
    for (int i = 1; i < argc; i++) {
        std::string arg = Utf8(argv[i]);
        bool has_value = i + 1 < argc;
        if (arg == "--side-file")
            r.side_file = true;
        else if (arg == "--engine" && has_value)
            r.engine = Utf8(argv[++i]);
        else if (arg == "--stack" && has_value)
            r.stacks.push_back(Utf8(argv[++i]));
        else if (arg == "--startup" && has_value)
            r.startup = Utf8(argv[++i]);
        else if (arg == "--payload" && has_value)
            r.payload = Utf8(argv[++i]);
        else if (arg == "--output" && has_value)
            r.output = Utf8(argv[++i]);
        else if (arg == "--uninstaller" && has_value)
            r.uninstaller = Utf8(argv[++i]);
        else if (arg == "--icon" && has_value)
            r.icon = Utf8(argv[++i]);
        else
            return false;
    }
    return !r.engine.empty() && !r.stacks.empty() && !r.payload.empty() && !r.output.empty();
}

bool ReadAll(const std::string &path, std::string &r_bytes) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        return false;
    r_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int64_t Tell(FILE *file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

FILE *OpenFile(const std::string &path, const char *mode) {
#ifdef _WIN32
    std::wstring wide_mode(mode, mode + std::strlen(mode));
    return _wfopen(fs::u8path(path).c_str(), wide_mode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// The files being written, removed unless the job reaches its end.
struct Scratch {
    std::vector<std::string> paths;
    bool keep = false;
    ~Scratch() {
        if (keep)
            return;
        std::error_code ec;
        for (const std::string &path : paths)
            fs::remove(fs::u8path(path), ec);
    }
    const std::string &add(const std::string &path) {
        paths.push_back(path);
        return paths.back();
    }
};

void Word32LE(std::string &out, uint32_t word) {
    for (int i = 0; i < 4; i++)
        out.push_back(char(uint8_t(word >> (8 * i))));
}

bool BuildCapsule(const Options &options, const std::string &scratch, std::string &r_capsule, std::string &r_error) {
    if (!QKPackBeginProject(r_error))
        return false;
    QKCapsuleWriter capsule;
    const uint8_t prologue = 0;
    bool ok = capsule.addSection(kQKCapsuleSectionPrologue, &prologue, 1);
    for (size_t i = 0; ok && i < options.stacks.size(); i++) {
        std::string binary;
        if (!QKPackLoadStack(options.stacks[i], scratch, binary, r_error))
            return false;
        ok = capsule.addSection(i == 0 ? kQKCapsuleSectionMainStack : kQKCapsuleSectionAuxiliaryStack, binary.data(),
                                uint32_t(binary.size()));
    }
    if (ok && !options.startup.empty()) {
        std::string text, native;
        if (!ReadAll(options.startup, text)) {
            r_error = "cannot read the start-up script " + options.startup;
            return false;
        }
        if (!QKPackNativeName(text, native)) {
            r_error = "the start-up script has a character that Windows-1252 lacks";
            return false;
        }
        native.push_back('\0');
        ok = capsule.addSection(kQKCapsuleSectionStartupScript, native.data(), uint32_t(native.size()));
    }
    ok = ok && capsule.addDigest() && capsule.finish();
    if (!ok) {
        r_error = "cannot write the capsule";
        return false;
    }
    r_capsule = capsule.bytes();
    return true;
}

// Copies the file's bytes into the output and the checksum.
bool CopyInto(FILE *from, FILE *to, QKPeChecksum &checksum) {
    std::vector<char> block(1 << 16);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), from)) > 0) {
        checksum.update(block.data(), got);
        if (std::fwrite(block.data(), 1, got, to) != got)
            return false;
    }
    return !std::ferror(from);
}

bool WriteBytes(FILE *to, const std::string &bytes, QKPeChecksum &checksum) {
    checksum.update(bytes.data(), bytes.size());
    return std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size();
}

bool Pack(const Options &options, std::string &r_error) {
    // The output and its scratch files beside it share the output's name up to its first
    // dot: named as a device, the first write fails later for a reason that misleads.
    auto file_name = fs::u8path(options.output).filename().u8string();
    // A name with a character outside Windows-1252 is no device name: every device is in it.
    std::string native, device;
    if (QKPackNativeName(std::string(file_name.begin(), file_name.end()), native))
        device = QKPackDeviceName(native);
    if (!device.empty()) {
        r_error = "the output " + options.output + " is named as the Windows device " + device +
                  ": choose another name";
        return false;
    }
    std::error_code ec;
    fs::path folder = fs::u8path(options.output).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        r_error = "the output folder does not exist: " + Utf8(folder.c_str());
        return false;
    }
    std::string engine;
    if (!ReadAll(options.engine, engine)) {
        r_error = "cannot read the engine " + options.engine;
        return false;
    }
    // Refuse a bad engine or icon before any other work.
    std::string icon, resources;
    if (!options.icon.empty() && !ReadAll(options.icon, icon)) {
        r_error = "cannot read the icon " + options.icon;
        return false;
    }
    if (!icon.empty() && !QKPackIconResources(icon, 0, resources, r_error)) {
        r_error += ": " + options.icon;
        return false;
    }
    std::vector<QKPeNewSection> probe{{".project", 4}, {".payload", 4}};
    if (!icon.empty())
        probe.insert(probe.begin(), QKPeNewSection{".rsrc", uint32_t(resources.size()), 0, 0, 0, 0, 2});
    std::string headers;
    if (!QKPePlanSections(engine, probe, headers, r_error))
        return false;

    Scratch scratch;
    std::string capsule;
    if (!BuildCapsule(options, scratch.add(options.output + ".stack.part"), capsule, r_error))
        return false;

    const std::string &payload_path = scratch.add(options.output + ".payload.part");
    FILE *payload = OpenFile(payload_path, "w+b");
    if (payload == nullptr) {
        r_error = "cannot write beside " + options.output;
        return false;
    }
    QKPackPayloadOptions payload_options;
    // The output may lie inside the payload folder: it and its scratch files stay out.
    for (const char *suffix : {"", ".part", ".payload.part", ".stack.part", ".dat", ".dat.part"})
        payload_options.skip_utf8.push_back(options.output + suffix);
    // The uninstaller is the installer itself without its payload: an empty entry stands for
    // it, which the installer fills from its own image when it extracts it.
    if (!options.uninstaller.empty())
        payload_options.extra.push_back({options.uninstaller, std::string(), kQKPayloadSelfImageComment});
    uint32_t entries = 0;
    bool ok = QKPackWritePayload(options.payload, payload, payload_options, entries, r_error);
    int64_t payload_length = ok && std::fseek(payload, 0, SEEK_END) == 0 ? Tell(payload) : -1;
    if (ok && (payload_length < 0 || uint64_t(payload_length) > 0xFFFFFFFFu - 4)) {
        r_error = "the payload is too large";
        ok = false;
    }

    std::string project;
    if (options.side_file)
        Word32LE(project, 0x80000000u | uint32_t(capsule.size() + 4));
    else
        Word32LE(project, uint32_t(capsule.size() + 4)), project += capsule;
    std::string payload_word;
    Word32LE(payload_word, uint32_t(payload_length));
    // The resources (the icon) come before the project: an installer's uninstaller is the
    // image up to the project's end (formats/image_section.h).
    std::vector<QKPeNewSection> sections{{".project", uint32_t(project.size())},
                                         {".payload", uint32_t(4 + (payload_length > 0 ? payload_length : 0)), 4}};
    if (!icon.empty())
        sections.insert(sections.begin(), QKPeNewSection{".rsrc", uint32_t(resources.size()), 0, 0, 0, 0, 2});
    ok = ok && QKPePlanSections(engine, sections, headers, r_error);
    // The resources' data entries hold addresses inside the image: made again where it lies.
    ok = ok && (icon.empty() || QKPackIconResources(icon, sections[0].virtual_address, resources, r_error));
    const QKPeNewSection &project_section = sections[sections.size() - 2], &payload_section = sections.back();
    uint32_t checksum_offset = 0;
    ok = ok && QKPeChecksumOffset(headers, checksum_offset);

    const std::string &image_path = scratch.add(options.output + ".part");
    FILE *image = ok ? OpenFile(image_path, "w+b") : nullptr;
    if (ok && image == nullptr) {
        r_error = "cannot write " + options.output;
        ok = false;
    }
    if (ok) {
        QKPeChecksum checksum(checksum_offset);
        auto pad_to = [&](uint64_t offset) {
            int64_t at = Tell(image);
            if (at < 0 || uint64_t(at) > offset)
                return false;
            std::string zeros(size_t(offset - uint64_t(at)), '\0');
            return WriteBytes(image, zeros, checksum);
        };
        ok = WriteBytes(image, headers, checksum);
        if (ok && !icon.empty())
            ok = pad_to(sections[0].offset) && WriteBytes(image, resources, checksum) &&
                 pad_to(uint64_t(sections[0].offset) + sections[0].raw_length);
        ok = ok && pad_to(project_section.offset) && WriteBytes(image, project, checksum) &&
             pad_to(uint64_t(project_section.offset) + project_section.raw_length) && pad_to(payload_section.offset) &&
             WriteBytes(image, payload_word, checksum) && std::fseek(payload, 0, SEEK_SET) == 0 &&
             CopyInto(payload, image, checksum) && pad_to(uint64_t(payload_section.offset) + payload_section.raw_length);
        std::string field;
        Word32LE(field, checksum.finish());
        ok = ok && std::fseek(image, long(checksum_offset), SEEK_SET) == 0 &&
             std::fwrite(field.data(), 1, 4, image) == 4;
        ok = std::fclose(image) == 0 && ok;
        if (!ok)
            r_error = "cannot write " + options.output;
    }
    std::fclose(payload);

    std::string side_path = options.output + ".dat";
    if (ok && options.side_file) {
        const std::string &part = scratch.add(side_path + ".part");
        std::ofstream side(fs::u8path(part), std::ios::binary);
        side.write(capsule.data(), std::streamsize(capsule.size()));
        side.close();
        std::error_code ec;
        if (!side || (fs::rename(fs::u8path(part), fs::u8path(side_path), ec), ec)) {
            r_error = "cannot write " + side_path;
            ok = false;
        }
    }
    if (ok) {
        std::error_code ec;
        fs::rename(fs::u8path(image_path), fs::u8path(options.output), ec);
        if (ec) {
            r_error = "cannot write " + options.output;
            ok = false;
            if (options.side_file)
                fs::remove(fs::u8path(side_path), ec);
        }
    }
    if (ok)
        std::printf("packer: %s: %u payload entries, capsule %u bytes%s\n", options.output.c_str(), entries,
                    unsigned(capsule.size()), options.side_file ? " (side file)" : "");
    return ok;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!QKFoundationInitialize()) {
        std::fputs("packer: the value library does not start\n", stderr);
        return 1;
    }
    std::string error;
    bool ok = false;
    QKStreamSwapBytes = true; // stack files are big-endian
    if (QKSystemCreateServices() && QKToolEngineSetUp(Utf8(argv[0]).c_str(), nullptr, nullptr)) {
        QKLogicalFontTableInit();
        ok = Pack(options, error);
        QKLogicalFontTableFinalize();
    } else {
        error = "the engine does not start";
    }
    QKToolEngineTearDown();
    QKFoundationFinalize();
    if (!ok)
        std::fprintf(stderr, "packer: %s\n", error.c_str());
    return ok ? 0 : 1;
}
