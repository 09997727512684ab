// Writes bitmap-effects seeds with the engine's own savers: entries for the effects fuzzer
// (each kind alone, all five, unknown flag bits, blend modes 12-15, extra bytes), button
// records with effects for the button record fuzzer, a group with effects holding buttons
// with effects for the stack-file fuzzer and pickles of them for the pickle fuzzer.
//
//   effects_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <string>

#include "control_seeds.h"
#include "controls/button.h"
#include "graphics/graphics_context.h"
#include "objects/bitmap_effects.h"
#include "objects/object_stream.h"

namespace {

// Every present kind from its defaults, with the blend mode and size set.
QKBitmapEffects *Effects(uint32_t flags, uint32_t blend, uint32_t size) {
    QKBitmapEffects block = {flags, {}};
    for (uint32_t k = 0; k < kQKBitmapEffectCount; k++) {
        block.effects[k] = QKBitmapEffectDefault(k);
        block.effects[k].parameters = (block.effects[k].parameters & ~0x7F8Fu) | blend | size << 7;
    }
    QKBitmapEffects *copy = nullptr;
    QKBitmapEffectsCopy(copy, &block);
    return copy;
}

std::string Entry(const QKBitmapEffects *effects, const std::string &extra) {
    QKFileHandle *file = QKSystemOpenWritableMemoryFile();
    {
        QKObjectOutputStream out(file);
        QKBitmapEffectsSave(effects, out);
        out.flush();
    }
    std::string bytes(static_cast<const char *>(file->getNative()), size_t(file->getSize()));
    QKSystemCloseFile(file);
    if (!extra.empty() && bytes.size() >= 2) {
        uint32_t length = uint32_t(bytes.size() + extra.size());
        bytes[0] = char(length >> 8);
        bytes[1] = char(length);
        bytes += extra;
    }
    return bytes;
}

bool WriteEntries() {
    struct Seed {
        const char *name;
        uint32_t flags, blend, size;
        const char *extra;
    } seeds[] = {
        {"drop-shadow", 0x01, 0, 5, ""},  {"inner-shadow", 0x02, 1, 9, ""}, {"outer-glow", 0x04, 6, 6, ""},
        {"inner-glow", 0x08, 0, 255, ""}, {"overlay", 0x10, 6, 0, ""},      {"all", 0x1f, 12, 30, ""},
        {"unknown-bits", 0xffe5, 15, 2, ""}, {"modes-13", 0x1f, 13, 1, ""}, {"extra-bytes", 0x05, 14, 4, "future"},
    };
    bool ok = true;
    for (const Seed &s : seeds) {
        QKBitmapEffects *effects = Effects(s.flags, s.blend, s.size);
        ok = effects != nullptr && QKSeedWrite("bitmap_effects", s.name, Entry(effects, s.extra)) && ok;
        QKBitmapEffectsDestroy(effects);
    }
    return ok;
}

QKButton *Button(const char *name, uint32_t flags, uint32_t blend) {
    QKButton *b = new QKButton;
    b->assignNameFromCString(name);
    b->QKObject::setRect({4, 6, 120, 24});
    if (flags != 0)
        b->setBitmapEffects(Effects(flags, blend, 7));
    return b;
}

bool WriteSeeds() {
    bool ok = WriteEntries();
    QKButton *shadowed = Button("shadowed", 0x01, 0), *glowing = Button("glowing", 0x0c, 13),
             *every = Button("every", 0x1f, 15);
    static const char *const kNames[] = {"effects-shadowed", "effects-glowing", "effects-every"};
    QKButton *buttons[] = {shadowed, glowing, every};
    ok = QKSeedWriteRecords("button_record", kNames, buttons, 3, 2700) && ok;

    QKGroup *group = new QKGroup;
    group->assignNameFromCString("effects");
    group->setRect({0, 0, 200, 120});
    group->setBitmapEffects(Effects(0x06, 1, 3));
    group->appendChild(Button("inner", 0x11, 6));
    group->appendChild(Button("plain", 0, 0));
    ok = QKSeedWriteGroupRecords(group, "effects") && ok;
    ok = QKSeedWritePickles("effects", {every, group}) && ok;
    for (QKButton *b : buttons)
        delete b;
    delete group;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    return QKSeedMain(argc, argv, "effects_seeds", __builtin_frame_address(0), WriteSeeds);
}
