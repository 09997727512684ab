// Windows fonts: the dispatcher's platform font list realises each (face, size, style word,
// printer flag) as a GDI font once, substituting the faces Windows lacks, and answers the
// font functions' lists of faces, sizes and styles. The display's memory context A is the
// device fonts are selected into and enumerated on.
//
// Realising (the node's constructor), without a user interface nothing but a zeroed record:
//   1. the face is the name up to its first comma; 32 units or more realise no font;
//   2. LOGFONTW: height MulDiv(MulDiv(size, 7, 8), 96, 72), weight 100 x the style's weight
//      index (bits 0-3), italic for 0x100, orientation 345 degrees for oblique 0x200,
//      DEFAULT_CHARSET;
//   3. made and selected, the face GDI chose is read back: equal to the asked face
//      (caselessly) it is the font;
//   4. else the face goes through the substitution table (printer fonts of other faces
//      become "Arial") and the font is made again, ANSI_CHARSET and TrueType only;
//   5. the record gets the font, the size and the printer flag; ascent tmAscent x 15 / 16
//      and descent tmDescent for the screen, size - 1 and size x 2 / 14 + 1 for the printer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/foundation.h"
#include "objects/list_node.h"
#include "stacks/platform_fonts.h"

class QKPlatformFont : public QKListNode {
public:
    // Realises the font at once; the record is zeroed when no font could be made. Check
    // getInfo() for null: the record itself could not be allocated.
    QKPlatformFont(QKNameRef name, uint16_t size, uint16_t style, bool printer);
    // Deletes the GDI font and the record, releases the name, unlinks the node.
    ~QKPlatformFont() override;
    QKPlatformFont(const QKPlatformFont &) = delete;
    QKPlatformFont &operator=(const QKPlatformFont &) = delete;

    // The record when the node is this font: the name caselessly equal, the printer flag
    // equal, and either size 0 (any size and style of the face) or size and style equal.
    QKPlatformFontInfo *matches(QKNameRef name, uint16_t size, uint16_t style, bool printer) const;

    QKPlatformFontInfo *getInfo() const { return m_info; }
    QKNameRef getName() const { return m_name; }
    uint16_t getSize() const { return m_size; }
    uint16_t getStyle() const { return m_style; }
    bool isPrinter() const { return m_printer != 0; }
    QKPlatformFont *nextFont() const { return static_cast<QKPlatformFont *>(next()); }

private:
    void realize();

    QKNameRef m_name;
    uint16_t m_size;
    uint16_t m_style;
    uint8_t m_printer;
    QKPlatformFontInfo *m_info;
};

// The face used for a face Windows does not have (caseless, first match), else the face
// itself, or "Arial" for a printer font. The answer is the table's text or `face`.
const wchar_t *QKSubstituteFaceName(const wchar_t *face, bool printer);

// The list (a QKPlatformFont ring; head null when empty).
void QKPlatformFontListInit(QKPlatformFont *&r_list);
// The record of the first matching font, else of a new font appended to the list; null only
// when memory runs out.
QKPlatformFontInfo *QKPlatformFontListLookup(QKPlatformFont *&x_list, QKNameRef name, uint16_t size, uint16_t style,
                                             bool printer);
// The description of the font that holds the record (the name borrowed); false when none.
bool QKPlatformFontListDescribe(QKPlatformFont *list, const QKPlatformFontInfo *record, QKNameRef &r_name,
                                uint16_t &r_size, uint16_t &r_style, bool &r_printer);
void QKPlatformFontListDeleteAll(QKPlatformFont *&x_list);
// Deletes the fonts realised for the printer.
void QKPlatformFontListPurgeFlagged(QKPlatformFont *&x_list);

// The font functions' answers, lists joined by line feeds (new references); the empty list
// without a user interface. Names: every face once, in enumeration order ("printer" for the
// printer's faces); false when the enumeration stopped early. Sizes: "0" for a scalable
// face, else each distinct size of its bitmap strikes; false for a face of 32 units or more.
bool QKWindowsListFontNames(QKStringRef which, QKStringRef &r_list);
bool QKWindowsListFontSizes(QKStringRef face, QKStringRef &r_list);
bool QKWindowsListFontStyles(QKStringRef &r_list);

// The points size GDI's cell height in pixels stands for: the inverse of the realising
// height rule, in integer arithmetic.
uint16_t QKWindowsFontSizeFromCellHeight(int32_t height);

// Installs the provider of stacks/platform_fonts.h over the functions above.
void QKWindowsInstallFontProvider();

// A new font chosen as a realised font is, with or without a user interface (the fonts of an
// engine without one are never realised); the caller deletes it. Null when none is made.
HFONT QKWindowsCreateTextFont(QKNameRef name, uint16_t size, uint16_t style, bool printer);
