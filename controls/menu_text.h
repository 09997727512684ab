// Button menu text: a menu button keeps its menu as plain text, one item a line. The parser
// reads each line into a descriptor and hands it to a visitor (the menu builder); it never
// changes the text. The key-name and modifier-word tables name accelerator keys here and in
// the button's acceleratorKey property.
//
// A line, read left to right in UTF-16 units:
//
//   [tabs] [marks] label [ "/" accelerator ] [ "|" tag ]
//
//   tabs    leading tabs give the submenu depth (not in option and combo-box menus)
//   marks   "(" disabled, "!c" checked, "!r" checked radio, "!n" unchecked check mark, "!" and
//           any other character an unchecked radio mark; "((" and "!!" are the characters
//   label   "&" before the mnemonic character; "\x" is x, and "((", "!!", "&&", "//" are one
//           character each (option menus keep "!!", "&&", "//" and "&" as written, and "/"
//           ends nothing there)
//   accel   read in pulldown and tabbed menus only: one character is Control and that key,
//           else modifier words ("ctrl shift") before a character or a key name ("f1")
//   tag     what follows the line's last "|"; the label when there is none
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

// Menu modes (the button's menuMode), as the parser reads them.
constexpr uint8_t kQKMenuModeNone = 0;
constexpr uint8_t kQKMenuModeTabbed = 1;
constexpr uint8_t kQKMenuModePulldown = 7;
constexpr uint8_t kQKMenuModePopup = 8;
constexpr uint8_t kQKMenuModeOption = 9;
constexpr uint8_t kQKMenuModeCascade = 10;
constexpr uint8_t kQKMenuModeComboBox = 11;

// Item flags: bits 0-2 from the marks; bit 3 belongs to the menu builder.
constexpr uint8_t kQKMenuItemDisabled = 0x1;
constexpr uint8_t kQKMenuItemRadio = 0x2;
constexpr uint8_t kQKMenuItemHilited = 0x4;
constexpr uint8_t kQKMenuItemBuilderBit = 0x8;
constexpr uint8_t kQKMenuItemFlagBits = 0xf;

// Accelerator modifiers.
constexpr uint8_t kQKMenuModifierShift = 0x1;
constexpr uint8_t kQKMenuModifierControl = 0x2;
constexpr uint8_t kQKMenuModifierAlt = 0x4;

// One parsed line. A new descriptor holds a line's initial values (empty strings, zeros) and
// the menu mode given; assignment copies field by field, the strings by reference and flag
// bits 0-3. The strings are one reference each, released with the descriptor.
struct QKMenuItemDescriptor {
    uint32_t depth;
    QKStringRef label;
    uint8_t flags;
    uint16_t accelerator_key;         // a character code or a key of QKKeyNames; 0 none
    QKStringRef accelerator_key_name; // as written, when the key was given by name
    uint8_t accelerator_modifiers;
    uint32_t mnemonic; // 1-based index into the label; 0 none
    QKStringRef tag;
    uint8_t menu_mode;

    explicit QKMenuItemDescriptor(uint8_t mode = kQKMenuModeNone);
    QKMenuItemDescriptor(const QKMenuItemDescriptor &other);
    QKMenuItemDescriptor &operator=(const QKMenuItemDescriptor &other);
    ~QKMenuItemDescriptor();
    // Back to a line's initial values, the menu mode kept.
    void reset();
};

// What receives the items of a menu text: start once, item once a line in line order, end
// once with whether some item's tag was not empty after that item was handed over.
class QKMenuItemVisitor {
public:
    virtual ~QKMenuItemVisitor() = default;
    virtual void start() = 0;
    // The descriptor is the parser's: a visitor that keeps values copies or retains them.
    virtual void item(const QKMenuItemDescriptor &descriptor) = 0;
    virtual void end(bool has_tags) = 0;
};

// The text split at line feeds as the string split does (no line after a final line feed,
// none at all for empty text), each line parsed into a fresh descriptor of the menu mode.
// False when memory runs out: the items parsed so far were handed over and end still runs.
bool QKButtonParseMenuText(QKStringRef text, QKMenuItemVisitor &visitor, uint8_t menu_mode);

// The marks, label, accelerator and tag of one line (length units; nothing beyond is read)
// into a descriptor that holds a line's initial values and the menu mode. The label text is
// built in r_label_text, which holds at least length units. An empty tag is left empty (the
// text parser makes it the label). False when memory runs out.
bool QKMenuParseLine(const char16_t *line, uint32_t length, char16_t *r_label_text,
                     QKMenuItemDescriptor &x_descriptor);

// Whether the units at the index of a line are an escape of the label: "\" and a character,
// "((", and except in option menus "!!", "&&" and "//"; never in a line of one unit.
bool QKMenuIsEscape(const char16_t *line, uint32_t length, uint32_t index, uint8_t menu_mode);

// The accelerator key names, in their search order. The codes are X keysyms; where two names
// share a code the first is the one reported for it. Key codes are stored in 16 bits, so
// "help" is kept as 0xff6a.
struct QKKeyName {
    const char *name;
    uint32_t code;
};
constexpr uint32_t kQKKeyNameCount = 132;
extern const QKKeyName QKKeyNames[kQKKeyNameCount];

struct QKModifierWord {
    const char *word;
    uint8_t mask;
};
constexpr uint32_t kQKModifierWordCount = 12;
extern const QKModifierWord QKModifierWords[kQKModifierWordCount];

// The code of the first entry whose name is the whole text, caselessly; 0 when none.
uint32_t QKKeyNameToKey(QKStringRef name);
uint32_t QKKeyNameToKeyChars(const char16_t *name, uint32_t length);
// The name of the first entry with the code (null when none). A code of 16 bits also finds
// an entry whose code has the same low 16 bits, as a stored key does.
const char *QKKeyToKeyName(uint32_t code);

// The line of the text numbered n (1-based, lines split as above): its start offset and
// length in units; both 0 when the text is empty or has fewer lines.
void QKMenuTextFindLine(QKStringRef text, uint32_t n, uint32_t &r_start, uint32_t &r_length);
// The number of lines of the text (0 for empty text).
uint32_t QKMenuTextCountLines(QKStringRef text);

// The path of the n-th item of the text (all lines, every depth): the names (tag, else
// label) from the top level down to the item, joined by "|", and the number of items walked
// (n, or fewer when the text is shorter). Depths follow the builder's levels: one level at
// most below the item before, none below 30. False when memory runs out.
bool QKMenuTextFindItemPath(QKStringRef text, uint8_t menu_mode, uint32_t n, QKStringRef &r_path,
                            uint32_t &r_walked);
