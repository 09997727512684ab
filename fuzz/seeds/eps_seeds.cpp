// Writes EPS seeds with the engine's own savers and parser: EPS records for the EPS record
// fuzzer (a version byte, then the record after its tag), a group record holding EPS
// objects for the stack-file fuzzer, pickles of them for the pickle fuzzer, and EPS files
// (plain, "(atend)", pages, a preview, DOS-EPS) for the import fuzzer.
//
//   eps_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <string>

#include "control_seeds.h"
#include "controls/eps.h"
#include "platform/services/file_handle.h"

namespace {

const char *const kFiles[] = {
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%Pages: 1\n%%Page: 1 1\nshowpage\n%%EOF\n",
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%Page: 1 1\n%%Page: 2 2\n%%Trailer\n%%BoundingBox: 3 4 33 44\n",
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: -0 -0 20 10\n%%BeginPreview: 20 10 1 1\n% FFFF\n%%EndPreview\n%%Page: 1 1\n",
};

std::string DosEps(const std::string &ps) {
    auto le = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    std::string tiff = "II*";
    tiff.push_back('\0');
    return "\xC5\xD0\xD3\xC6" + le(30) + le(uint32_t(ps.size())) + le(0) + le(0) + le(uint32_t(30 + ps.size())) +
           le(uint32_t(tiff.size())) + "\xFF\xFF" + ps + tiff;
}

QKEPS *Imported(const char *name, const std::string &bytes, bool separate) {
    QKEPS *eps = new QKEPS;
    QKMemoryFileHandle stream(bytes.data(), uint32_t(bytes.size()));
    QKStringRef path = nullptr;
    QKStringCreateWithNativeChars(name, uint32_t(std::char_traits<char>::length(name)), path);
    eps->importFromStream(path, &stream);
    QKValueRelease(path);
    eps->setFlag(separate, kQKEPSFlagSeparateScales);
    eps->setRect({4, 6, 150, 90});
    return eps;
}

bool WriteSeeds() {
    bool ok = true;
    static const char *const kNames[] = {"plain", "pages", "preview"};
    for (uint32_t i = 0; i < 3; i++) {
        ok = QKSeedWrite("eps_import", kNames[i], kFiles[i]) && ok;
        ok = QKSeedWrite("eps_import", std::string("dos-") + kNames[i], DosEps(kFiles[i])) && ok;
    }
    QKEPS *objects[] = {Imported("plain.eps", kFiles[0], false), Imported("pages.eps", kFiles[1], true),
                        Imported("preview.eps", kFiles[2], false)};
    ok = QKSeedWriteRecords("eps_record", kNames, objects, 3, 0) && ok;
    QKGroup *group = new QKGroup;
    group->assignNameFromCString("pictures");
    group->setRect({0, 0, 300, 200});
    QKEPS *child = Imported("child.eps", kFiles[1], false);
    child->setParent(group);
    group->addControl(child, nullptr);
    ok = QKSeedWriteGroupRecords(group, "eps") && ok;
    ok = QKSeedWritePickles("eps", {objects[0], objects[1], group}) && ok;
    for (QKEPS *eps : objects)
        delete eps;
    delete group;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    return QKSeedMain(argc, argv, "eps_seeds", __builtin_frame_address(0), WriteSeeds);
}
