// The loaded font files (see font_files.h).
#include "text/fonts/font_files.h"

#include "objects/object_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "text/fonts/font.h"

#include <new>

namespace {
// One registered file. The display fills in the handle on loading and gets it back, with the same
// flag, on unloading.
struct FontFile {
    FontFile *next;
    QKStringRef path; // one reference
    bool globally;
    void *handle; // the display's registration
};
} // namespace

static FontFile *s_files; // newest first

// Only the head is dropped: no record is freed and the display is not asked to unload anything.
void QKFontFileListReset() {
    s_files = nullptr;
}

// Returns the link that points at the matching record, or the final null link, so a caller can
// test for a match and unlink it without tracking the predecessor. Case is ignored in the
// comparison.
static FontFile **Find(QKStringRef path) {
    FontFile **link = &s_files;
    while (*link != nullptr && !QKStringIsEqualTo((*link)->path, path, kQKStringOptionCaseless))
        link = &(*link)->next;
    return link;
}

bool QKFontFileFind(QKStringRef path, bool &r_globally) {
    FontFile *file = *Find(path);
    if (file == nullptr)
        return false;
    r_globally = file->globally;
    return true;
}

// Every cached font realised again and every open stack's fonts re-derived.
static void FontsChanged() {
    QKFontCacheRealizeAll();
    if (QKstacks != nullptr)
        QKstacks->refreshAll();
}

bool QKFontFileRemove(QKStringRef path) {
    FontFile **link = Find(path);
    FontFile *file = *link;
    if (file == nullptr)
        return true;
    // The display must let go first; if it refuses, the record stays listed and the fonts are left
    // as they are.
    if (QKdisplay == nullptr || !QKdisplay->unloadFontFile(file->path, file->globally, file->handle))
        return false;
    *link = file->next;
    QKValueRelease(file->path);
    QKMemoryDelete(file);
    // Realising again flushes the dispatcher's platform fonts first.
    FontsChanged();
    return true;
}

bool QKFontFileAdd(QKStringRef path, bool globally) {
    FontFile *found = *Find(path);
    if (found != nullptr) {
        if (found->globally == globally)
            return true;
        // The flag belongs to the registration, so changing it means unloading and loading again.
        // If the load below then fails, the file is no longer listed at all.
        if (!QKFontFileRemove(path))
            return false;
    }
    void *block = nullptr;
    if (!QKMemoryNew(sizeof(FontFile), block))
        return false;
    // The path stays null until the load succeeds, so the failure branch has only the block to
    // free.
    FontFile *file = new (block) FontFile{nullptr, nullptr, globally, nullptr};
    if (QKdisplay == nullptr || !QKdisplay->loadFontFile(path, globally, file->handle)) {
        QKMemoryDelete(file);
        return false;
    }
    file->path = QKValueRetain(path);
    file->next = s_files;
    s_files = file;
    FontsChanged();
    return true;
}

bool QKFontFileList(uint32_t &r_count, QKStringRef *&r_paths) {
    uint32_t count = 0;
    for (FontFile *f = s_files; f != nullptr; f = f->next)
        count++;
    QKStringRef *paths = nullptr;
    uint32_t made = 0;
    // An empty list succeeds with a count of 0 and a null array.
    if (count != 0) {
        void *block = nullptr;
        if (!QKMemoryNewArray(count, sizeof(QKStringRef), block))
            return false;
        paths = static_cast<QKStringRef *>(block);
        for (FontFile *f = s_files; f != nullptr; f = f->next)
            paths[made++] = QKValueRetain(f->path);
    }
    r_count = made;
    r_paths = paths;
    return true;
}
