// A fake platform font list for host tests: a face name realises the graphics layer's test
// face registered under it (any size, style and printer flag), recording each realisation;
// other names realise none. Installs itself as the platform font provider for its lifetime
// (one at a time) and flushes the dispatcher's list when it goes.
#pragma once

#include "tests/support/gfx_text_test_provider.h"

#include "foundation/foundation.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/platform_fonts.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class FakePlatformFonts {
public:
    struct Realized {
        std::string name;
        uint16_t size, style;
        bool printer;
    };

    FakePlatformFonts() {
        current() = this;
        QKPlatformFontsSetProvider(&kProvider);
    }
    ~FakePlatformFonts() {
        if (QKdispatcher != nullptr)
            QKdispatcher->flushFonts();
        QKPlatformFontsSetProvider(nullptr);
        current() = nullptr;
    }
    FakePlatformFonts(const FakePlatformFonts &) = delete;
    FakePlatformFonts &operator=(const FakePlatformFonts &) = delete;

    // Later realisations of the name use this face.
    void add(const std::string &name, const QKGfxTestFace &face) {
        faces[name] = std::make_unique<QKGfxTestFace>(face);
    }
    QKGfxTestFace *face(const std::string &name) { return faces.at(name).get(); }

    std::vector<Realized> realized;
    uint32_t deletions = 0; // lists deleted (flushes of a non-empty list)
    std::map<std::string, std::unique_ptr<QKGfxTestFace>> faces;

private:
    struct List {
        std::vector<std::unique_ptr<QKPlatformFontInfo>> records;
    };

    static FakePlatformFonts *&current() {
        static FakePlatformFonts *s_current = nullptr;
        return s_current;
    }

    static std::string NameText(QKNameRef name) {
        char *utf8 = nullptr;
        if (name == nullptr || !QKStringConvertToUTF8String(QKNameGetString(name), utf8))
            return "";
        std::string out = utf8;
        QKMemoryDeallocate(utf8);
        return out;
    }

    static QKPlatformFontInfo *Lookup(void *&list, QKNameRef name, uint16_t size, uint16_t style, bool printer) {
        FakePlatformFonts *fonts = current();
        if (fonts == nullptr)
            return nullptr;
        std::string text = NameText(name);
        fonts->realized.push_back({text, size, style, printer});
        auto found = fonts->faces.find(text);
        if (found == fonts->faces.end())
            return nullptr;
        if (list == nullptr)
            list = new List;
        auto record = std::make_unique<QKPlatformFontInfo>();
        record->handle = found->second.get();
        record->size = found->second->size;
        record->ascent = found->second->ascent;
        record->descent = found->second->descent;
        record->printer = printer ? 1 : 0;
        auto *l = static_cast<List *>(list);
        l->records.push_back(std::move(record));
        return l->records.back().get();
    }
    static void DeleteAll(void *&list) {
        if (list != nullptr && current() != nullptr)
            current()->deletions++;
        delete static_cast<List *>(list);
        list = nullptr;
    }
    static bool Describe(void *, const QKPlatformFontInfo *, QKNameRef &, uint16_t &, uint16_t &, bool &) {
        return false;
    }
    static bool NoList(QKStringRef, QKStringRef &) { return false; }
    static bool NoStyles(QKStringRef &) { return false; }

    static constexpr QKPlatformFontProvider kProvider = {Lookup, Describe, DeleteAll, DeleteAll,
                                                         NoList, NoList,   NoStyles};
};
