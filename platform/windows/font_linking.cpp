#include "platform/windows/font_linking.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

QKWindowsFontCacheEntry *s_fonts = nullptr;
QKWindowsFontLinkEntry *s_links = nullptr;

std::wstring WideOfAnsi(const char *s) {
    std::wstring w;
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    if (n > 1) {
        w.resize(size_t(n));
        MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
        w.resize(size_t(n - 1));
    }
    return w;
}

QKWindowsFontCacheEntry *EntryForDescription(const LOGFONTA &description) {
    for (QKWindowsFontCacheEntry *e = s_fonts; e != nullptr; e = e->next)
        if (QKMemoryEqual(&e->description, &description, sizeof(LOGFONTA)))
            return e;
    HFONT font = CreateFontIndirectA(&description);
    if (font == nullptr)
        return nullptr;
    auto *e = new (std::nothrow) QKWindowsFontCacheEntry{};
    if (e == nullptr) {
        DeleteObject(font);
        return nullptr;
    }
    e->description = description;
    e->font = font;
    e->script_cache = nullptr;
    e->missing_glyph = 0;
    std::wstring face = WideOfAnsi(description.lfFaceName);
    e->link = const_cast<QKWindowsFontLinkEntry *>(QKWindowsFontLinkFind(face.c_str()));
    e->next = s_fonts;
    s_fonts = e;
    return e;
}

QKWindowsFontCacheEntry *LinkedEntry(const QKWindowsFontCacheEntry &base, const std::wstring &face) {
    LOGFONTA d = base.description;
    char ansi[LF_FACESIZE] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, face.c_str(), int(face.size()), ansi, LF_FACESIZE - 1, nullptr, nullptr);
    if (n <= 0)
        return nullptr;
    std::memset(d.lfFaceName, 0, sizeof d.lfFaceName);
    std::memcpy(d.lfFaceName, ansi, size_t(std::min(n, LF_FACESIZE - 1)));
    return EntryForDescription(d);
}

struct Run {
    std::vector<wchar_t> chars;
    std::vector<WORD> clusters;
    std::vector<WORD> glyphs;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
    BYTE level;
    QKWindowsFontCacheEntry *font;
};

struct Layout {
    HDC dc = nullptr;
    QKWindowsFontCacheEntry *base = nullptr;
    std::vector<Run> runs;
    bool failed = false;

    // Shapes the characters with the font (none: the base font and no script). In test mode
    // the answer is whether the font has glyphs for them; otherwise they are placed and
    // appended.
    bool shape(QKWindowsFontCacheEntry *font, const wchar_t *chars, int count, const SCRIPT_ANALYSIS &item, bool test);
    void append(QKWindowsFontCacheEntry *font, const SCRIPT_ANALYSIS &a, const wchar_t *chars, int count,
                const std::vector<WORD> &clusters, const WORD *glyphs, const int *advances, const GOFFSET *offsets,
                int glyph_count);
    bool layOutPending(QKWindowsFontCacheEntry *font, const wchar_t *chars, int count, const SCRIPT_ANALYSIS &item);
    bool layOutItem(const wchar_t *chars, int count, const SCRIPT_ANALYSIS &item);
};

bool Layout::shape(QKWindowsFontCacheEntry *font, const wchar_t *chars, int count, const SCRIPT_ANALYSIS &item,
                   bool test) {
    SCRIPT_ANALYSIS a = item;
    a.fLogicalOrder = 1;
    if (font == nullptr) {
        font = base;
        a.eScript = SCRIPT_UNDEFINED;
    }
    if (count <= 0)
        return !test;
    HGDIOBJ old = SelectObject(dc, font->font);
    int capacity = count + count / 2 + 16;
    std::vector<WORD> glyphs, clusters(static_cast<size_t>(count));
    std::vector<SCRIPT_VISATTR> visattr;
    int glyph_count = 0;
    HRESULT hr;
    for (;;) {
        glyphs.resize(size_t(capacity));
        visattr.resize(size_t(capacity));
        hr = ScriptShape(dc, &font->script_cache, chars, count, capacity, &a, glyphs.data(), clusters.data(),
                         visattr.data(), &glyph_count);
        if (hr != E_OUTOFMEMORY || capacity > (1 << 20))
            break;
        capacity += count / 2 + 1;
    }
    if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
        SelectObject(dc, old);
        if (test)
            return false;
        return shape(nullptr, chars, count, item, false);
    }
    if (FAILED(hr)) {
        SelectObject(dc, old);
        failed = !test;
        return false;
    }
    if (test) {
        SelectObject(dc, old);
        bool all_missing = true;
        for (int i = 0; i < glyph_count; i++)
            if (glyphs[size_t(i)] != font->missing_glyph)
                all_missing = false;
        return glyph_count > 0 && glyphs[0] != font->missing_glyph && !all_missing;
    }
    std::vector<int> advances(static_cast<size_t>(glyph_count));
    std::vector<GOFFSET> offsets(static_cast<size_t>(glyph_count));
    ABC abc;
    hr = ScriptPlace(dc, &font->script_cache, glyphs.data(), glyph_count, visattr.data(), &a, advances.data(),
                     offsets.data(), &abc);
    SelectObject(dc, old);
    if (FAILED(hr)) {
        failed = true;
        return false;
    }
    append(font, a, chars, count, clusters, glyphs.data(), advances.data(), offsets.data(), glyph_count);
    return true;
}

// Every run holds its glyphs left to right: a right-to-left piece is stored reversed with its
// cluster map mirrored, and, being the logical successor, goes in front of what the run holds.
void Layout::append(QKWindowsFontCacheEntry *font, const SCRIPT_ANALYSIS &a, const wchar_t *chars, int count,
                    const std::vector<WORD> &clusters, const WORD *glyphs, const int *advances, const GOFFSET *offsets,
                    int glyph_count) {
    BYTE level = BYTE(a.s.uBidiLevel);
    bool rtl = (level & 1) != 0;
    if (runs.empty() || runs.back().font != font || runs.back().level != level)
        runs.push_back(Run{{}, {}, {}, {}, {}, level, font});
    Run &run = runs.back();
    size_t had = run.glyphs.size();
    run.chars.insert(run.chars.end(), chars, chars + count);
    if (!rtl) {
        for (int i = 0; i < count; i++)
            run.clusters.push_back(WORD(clusters[size_t(i)] + had));
        run.glyphs.insert(run.glyphs.end(), glyphs, glyphs + glyph_count);
        run.advances.insert(run.advances.end(), advances, advances + glyph_count);
        run.offsets.insert(run.offsets.end(), offsets, offsets + glyph_count);
        return;
    }
    // The glyphs already held move right by the new count.
    for (WORD &c : run.clusters)
        c = WORD(c + glyph_count);
    for (int i = 0; i < count; i++)
        run.clusters.push_back(WORD(glyph_count - clusters[size_t(i)] - 1));
    std::vector<WORD> g(glyphs, glyphs + glyph_count);
    std::vector<int> adv(advances, advances + glyph_count);
    std::vector<GOFFSET> off(offsets, offsets + glyph_count);
    std::reverse(g.begin(), g.end());
    std::reverse(adv.begin(), adv.end());
    std::reverse(off.begin(), off.end());
    run.glyphs.insert(run.glyphs.begin(), g.begin(), g.end());
    run.advances.insert(run.advances.begin(), adv.begin(), adv.end());
    run.offsets.insert(run.offsets.begin(), off.begin(), off.end());
}

// Without a font-link list the text is shaped whole; with one, cluster by cluster the first
// font that has glyphs for it takes it, runs of clusters of one font being shaped together.
bool Layout::layOutPending(QKWindowsFontCacheEntry *font, const wchar_t *chars, int count, const SCRIPT_ANALYSIS &item) {
    if (font->link == nullptr || font->link->linked.empty())
        return shape(font, chars, count, item, false);
    std::vector<SCRIPT_LOGATTR> attrs(static_cast<size_t>(count));
    if (FAILED(ScriptBreak(chars, count, &item, attrs.data())))
        return false;
    std::vector<QKWindowsFontCacheEntry *> linked(font->link->linked.size(), nullptr);
    std::vector<bool> tried(linked.size(), false);
    QKWindowsFontCacheEntry *current = nullptr;
    int start = 0;
    for (int c = 0; c < count;) {
        int end = c + 1;
        while (end < count && !attrs[size_t(end)].fCharStop)
            end++;
        QKWindowsFontCacheEntry *taker = font;
        if (!shape(font, chars + c, end - c, item, true)) {
            for (size_t i = 0; i < linked.size(); i++) {
                if (!tried[i]) {
                    tried[i] = true;
                    linked[i] = LinkedEntry(*font, font->link->linked[i]);
                }
                if (linked[i] != nullptr && shape(linked[i], chars + c, end - c, item, true)) {
                    taker = linked[i];
                    break;
                }
            }
        }
        if (current != nullptr && taker != current) {
            if (!shape(current, chars + start, c - start, item, false))
                return false;
            start = c;
        }
        current = taker;
        c = end;
    }
    return current == nullptr || shape(current, chars + start, count - start, item, false);
}

struct MetafileWalk {
    Layout *layout;
    QKWindowsFontCacheEntry *current;
    // The pieces of text the metafile drew, each with its font.
    std::vector<std::pair<QKWindowsFontCacheEntry *, std::wstring>> pieces;
    std::wstring pending;
    LONG pending_x = 0;
    QKWindowsFontCacheEntry *pending_font = nullptr;
    bool has_pending = false;
    bool failed = false;

    void flush() {
        if (has_pending)
            pieces.emplace_back(pending_font, pending);
        has_pending = false;
    }
};

int CALLBACK WalkRecord(HDC, HANDLETABLE *table, const ENHMETARECORD *record, int handles, LPARAM data) {
    auto &walk = *reinterpret_cast<MetafileWalk *>(data);
    switch (record->iType) {
    case EMR_EXTCREATEFONTINDIRECTW: {
        const auto *r = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW *>(record);
        if (r->ihFont < DWORD(handles))
            table->objectHandle[r->ihFont] = CreateFontIndirectW(&r->elfw.elfLogFont);
        break;
    }
    case EMR_SELECTOBJECT: {
        const auto *r = reinterpret_cast<const EMRSELECTOBJECT *>(record);
        if ((r->ihObject & 0x80000000u) == 0 && r->ihObject < DWORD(handles)) {
            HGDIOBJ object = table->objectHandle[r->ihObject];
            if (object != nullptr && GetObjectType(object) == OBJ_FONT) {
                walk.current = QKWindowsFontCacheEntryFor(HFONT(object));
                if (walk.current == nullptr) {
                    walk.failed = true;
                    return 0;
                }
            }
        }
        break;
    }
    case EMR_DELETEOBJECT: {
        const auto *r = reinterpret_cast<const EMRDELETEOBJECT *>(record);
        if (r->ihObject < DWORD(handles) && table->objectHandle[r->ihObject] != nullptr) {
            HGDIOBJ object = table->objectHandle[r->ihObject];
            if (GetObjectType(object) == OBJ_FONT && walk.current != walk.layout->base &&
                walk.current == QKWindowsFontCacheEntryFor(HFONT(object)))
                walk.current = walk.layout->base;
            DeleteObject(object);
            table->objectHandle[r->ihObject] = nullptr;
        }
        break;
    }
    case EMR_EXTTEXTOUTW: {
        const auto *r = reinterpret_cast<const EMREXTTEXTOUTW *>(record);
        const EMRTEXT &t = r->emrtext;
        // Glyph-index output says which font drew, not which characters: it adds nothing.
        if (t.nChars == 0 || (t.fOptions & ETO_GLYPH_INDEX) != 0)
            break;
        uint64_t end = uint64_t(t.offString) + uint64_t(t.nChars) * sizeof(wchar_t);
        if (end > record->nSize)
            break;
        const auto *chars = reinterpret_cast<const wchar_t *>(reinterpret_cast<const BYTE *>(record) + t.offString);
        if (walk.has_pending && t.ptlReference.x != walk.pending_x)
            walk.flush();
        walk.pending.assign(chars, chars + t.nChars);
        walk.pending_x = t.ptlReference.x;
        walk.pending_font = walk.current;
        walk.has_pending = true;
        break;
    }
    case EMR_EOF:
        walk.flush();
        break;
    default:
        break;
    }
    return 1;
}

bool Layout::layOutItem(const wchar_t *chars, int count, const SCRIPT_ANALYSIS &item) {
    MetafileWalk walk;
    walk.layout = this;
    walk.current = base;
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    if (meta == nullptr)
        return false;
    HGDIOBJ old = SelectObject(meta, base->font);
    SCRIPT_STRING_ANALYSIS ssa = nullptr;
    const DWORD flags = SSA_LINK | SSA_METAFILE | SSA_GLYPHS | SSA_FALLBACK; // 6304
    static_assert((SSA_LINK | SSA_METAFILE | SSA_GLYPHS | SSA_FALLBACK) == 6304, "the analysis flags");
    HRESULT hr = ScriptStringAnalyse(meta, chars, count, count + count / 2 + 16, -1, flags, 0, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, &ssa);
    if (SUCCEEDED(hr)) {
        ScriptStringOut(ssa, 0, 0, 0, nullptr, 0, 0, FALSE);
        ScriptStringFree(&ssa);
    }
    SelectObject(meta, old);
    HENHMETAFILE file = CloseEnhMetaFile(meta);
    if (file == nullptr)
        return false;
    EnumEnhMetaFile(nullptr, file, WalkRecord, &walk, nullptr);
    DeleteEnhMetaFile(file);
    if (walk.failed)
        return false;
    // The pieces must be the item's own characters, in order; anything else (no characters
    // at all among them) is shaped from the item's text, so that none is lost.
    std::wstring drawn;
    for (const auto &p : walk.pieces)
        drawn += p.second;
    if (walk.pieces.empty() || drawn != std::wstring(chars, chars + count))
        return layOutPending(base, chars, count, item);
    int at = 0;
    for (const auto &p : walk.pieces) {
        if (!layOutPending(p.first, chars + at, int(p.second.size()), item))
            return false;
        at += int(p.second.size());
    }
    return true;
}

} // namespace

bool QKMemoryEqual(const void *a, const void *b, size_t count) {
    return count == 0 || std::memcmp(a, b, count) == 0;
}

QKWindowsFontCacheEntry *QKWindowsFontCacheEntryFor(HFONT font) {
    LOGFONTA d;
    std::memset(&d, 0, sizeof d);
    if (font == nullptr || GetObjectA(font, sizeof d, &d) == 0)
        return nullptr;
    d.lfHeight = -kQKWindowsTextReferenceHeight;
    return EntryForDescription(d);
}

const QKWindowsFontLinkEntry *QKWindowsFontLinkFind(const wchar_t *face) {
    for (const QKWindowsFontLinkEntry *e = s_links; e != nullptr; e = e->next)
        if (lstrcmpiW(e->face.c_str(), face) == 0)
            return e;
    return nullptr;
}

void QKWindowsFontLinkLoad() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return;
    }
    std::vector<wchar_t> name(size_t(longest) + 2);
    for (DWORD i = 0;; i++) {
        DWORD name_length = DWORD(name.size()), type = 0, size = 0;
        LONG r = RegEnumValueW(key, i, name.data(), &name_length, nullptr, &type, nullptr, &size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS)
            break;
        if (name_length == 0 || type != REG_MULTI_SZ)
            continue;
        std::vector<wchar_t> value(size / sizeof(wchar_t) + 2, 0);
        DWORD bytes = size;
        name_length = DWORD(name.size());
        if (RegEnumValueW(key, i, name.data(), &name_length, nullptr, &type, reinterpret_cast<BYTE *>(value.data()),
                          &bytes) != ERROR_SUCCESS)
            break;
        auto *entry = new (std::nothrow) QKWindowsFontLinkEntry{};
        if (entry == nullptr)
            break;
        entry->face.assign(name.data(), name_length);
        // Each string: a font file, a face and perhaps scaling parts, divided at commas.
        for (const wchar_t *s = value.data(); *s != 0; s += wcslen(s) + 1) {
            const wchar_t *comma = wcschr(s, L',');
            if (comma == nullptr)
                continue;
            const wchar_t *face = comma + 1;
            const wchar_t *next = wcschr(face, L',');
            std::wstring linked = next != nullptr ? std::wstring(face, next) : std::wstring(face);
            if (!linked.empty())
                entry->linked.push_back(linked);
        }
        entry->next = s_links;
        s_links = entry;
    }
    RegCloseKey(key);
    // Entries made since the cache was filled: attach them.
    for (QKWindowsFontCacheEntry *e = s_fonts; e != nullptr; e = e->next)
        if (e->link == nullptr)
            e->link = const_cast<QKWindowsFontLinkEntry *>(QKWindowsFontLinkFind(WideOfAnsi(e->description.lfFaceName).c_str()));
}

void QKWindowsTextCacheClear() {
    while (s_fonts != nullptr) {
        QKWindowsFontCacheEntry *e = s_fonts;
        s_fonts = e->next;
        ScriptFreeCache(&e->script_cache);
        DeleteObject(e->font);
        delete e;
    }
    while (s_links != nullptr) {
        QKWindowsFontLinkEntry *e = s_links;
        s_links = e->next;
        delete e;
    }
}

bool QKWindowsTextLayoutRuns(const wchar_t *text, uint32_t length, const QKWindowsTextFont &font,
                             QKWindowsTextRunCallback callback, void *data) {
    if (length == 0)
        return true;
    if (text == nullptr || length > (1u << 24))
        return false;
    Layout layout;
    layout.dc = CreateCompatibleDC(nullptr);
    if (layout.dc == nullptr)
        return false;
    layout.base = QKWindowsFontCacheEntryFor(font.font);
    bool ok = layout.base != nullptr;
    std::vector<SCRIPT_ITEM> items;
    int item_count = 0;
    if (ok) {
        int capacity = 32;
        HRESULT hr;
        for (;;) {
            items.resize(size_t(capacity) + 1);
            hr = ScriptItemize(text, int(length), capacity, nullptr, nullptr, items.data(), &item_count);
            if (hr != E_OUTOFMEMORY || capacity > (1 << 24))
                break;
            capacity += 32;
        }
        ok = SUCCEEDED(hr);
    }
    for (int i = 0; ok && i < item_count; i++) {
        int start = items[size_t(i)].iCharPos, end = items[size_t(i) + 1].iCharPos;
        ok = layout.layOutItem(text + start, end - start, items[size_t(i)].a) && !layout.failed;
    }
    if (ok && !layout.runs.empty()) {
        std::vector<BYTE> levels(layout.runs.size());
        std::vector<int> visual(layout.runs.size());
        for (size_t i = 0; i < levels.size(); i++)
            levels[i] = layout.runs[i].level;
        ok = SUCCEEDED(ScriptLayout(int(levels.size()), levels.data(), visual.data(), nullptr));
        double pen = 0, scale = double(font.size) / kQKWindowsTextReferenceHeight;
        std::vector<QKWindowsPositionedGlyph> placed;
        for (size_t v = 0; ok && v < visual.size(); v++) {
            const Run &run = layout.runs[size_t(visual[v])];
            placed.resize(run.glyphs.size());
            for (size_t g = 0; g < run.glyphs.size(); g++) {
                placed[g] = {run.glyphs[g], (pen + run.offsets[g].du) * scale, run.offsets[g].dv * scale};
                pen += run.advances[g];
            }
            QKWindowsTextRunInfo info = {run.chars.data(), run.clusters.data(), uint32_t(run.chars.size()),
                                         placed.data(), uint32_t(placed.size()), run.font->font};
            if (!callback(data, info))
                break;
        }
    }
    DeleteDC(layout.dc);
    return ok;
}
