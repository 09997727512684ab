// Text laid out for printing as GDI would draw it, font linking included: each script item
// is drawn by Uniscribe into an enhanced metafile, the metafile tells which font GDI used for
// which characters, clusters a font lacks fall back through the registry's font-link lists,
// and the glyphs are shaped and placed at a reference height of 256 pixels, put into visual
// order and scaled to the size asked for.
//
// When the metafile names no characters (Uniscribe may write glyph indexes only), or names
// other characters than the item holds, the item is shaped directly with the base font and
// its font-link list, so that no text is lost.
//
// Engine-wide caches (main thread only): fonts by their whole description at the reference
// height, and the font-link lists; both live until QKWindowsTextCacheClear.
#pragma once

#include <windows.h>
#include <usp10.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kQKWindowsTextReferenceHeight = 256;

struct QKWindowsFontLinkEntry {
    QKWindowsFontLinkEntry *next;
    std::wstring face;
    std::vector<std::wstring> linked; // face names, in registry order
};

struct QKWindowsFontCacheEntry {
    QKWindowsFontCacheEntry *next;
    QKWindowsFontLinkEntry *link;
    LOGFONTA description; // height -256
    HFONT font;
    SCRIPT_CACHE script_cache;
    WORD missing_glyph;
};
static_assert(sizeof(LOGFONTA) == 60, "the cache compares whole 60-byte descriptions");

struct QKWindowsPositionedGlyph {
    uint32_t index;
    double x, y;
};

struct QKWindowsTextRunInfo {
    const wchar_t *chars;
    const WORD *clusters; // one glyph index a character
    uint32_t char_count;
    const QKWindowsPositionedGlyph *glyphs;
    uint32_t glyph_count;
    HFONT font; // at the reference height
};

struct QKWindowsTextFont {
    HFONT font;
    uint16_t size;
};

// False stops the layout.
typedef bool (*QKWindowsTextRunCallback)(void *data, const QKWindowsTextRunInfo &run);

// Lays the text out and hands each run, in visual order, to the callback. False when a font,
// the metafile, a Uniscribe call or memory fails.
bool QKWindowsTextLayoutRuns(const wchar_t *text, uint32_t length, const QKWindowsTextFont &font,
                             QKWindowsTextRunCallback callback, void *data);
// Reads HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink (once per job);
// a missing key leaves the lists empty.
void QKWindowsFontLinkLoad();
// Frees the font-link lists and every cached font.
void QKWindowsTextCacheClear();
// The cache entry of the font's description at the reference height, made on first use.
QKWindowsFontCacheEntry *QKWindowsFontCacheEntryFor(HFONT font);
// The font-link list of a face (caseless), or none.
const QKWindowsFontLinkEntry *QKWindowsFontLinkFind(const wchar_t *face);

bool QKMemoryEqual(const void *a, const void *b, size_t count);
