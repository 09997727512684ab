// The menu builder: turns a menu button's text into menu stacks of item buttons, one stack
// for each level of the menu (the top menu and every cascading submenu).
//
// The parser hands over one item a line (controls/menu_text.h). An item deeper than the
// level being filled opens one new level below it, owned by that level's last item (the
// cascade item); a shallower one closes levels until its own depth is reached. Closing a
// level lays its items out in a column and makes its stack. Depths stop at 30: deeper items
// stay in the level at depth 30.
//
// The layout of one level (QKMenuLayoutLevel) is pure arithmetic over the items' heights and
// kinds, so that each look can be checked without windows:
//
//   W = widest label + widest accelerator + 12
//   modern theme     W + 49; rows from y 3: separators at x 31 (W - 28 wide, 6 high, 10
//                    advance), items at x 3 with height and top/bottom margins + 2, left
//                    margin 32, right margin 17; the stack W + 6 by y + 3
//   classic theme    separators 1 high with 4 above and below, pads 17, edge 3
//   no theme         separators 2 high with 2 above and below, pads the button's left and
//                    right margins, edge 1 ("Macintosh") or 2; check-box and radio items
//                    widen W by the button's left margin + 13
//   both             W + both pads; rows from y = edge at x = edge; the stack 2 edge + W by
//                    y + edge
#pragma once

#include "controls/menu_text.h"
#include "util/geometry.h"

#include <cstdint>

class QKButton;
class QKFont;
class QKStack;

// The three layouts of a level.
constexpr uint8_t kQKMenuLayoutNoTheme = 0;
constexpr uint8_t kQKMenuLayoutClassicTheme = 1; // the Windows theme before version 6.0
constexpr uint8_t kQKMenuLayoutModernTheme = 2;  // the Windows theme from version 6.0

// Item flag words of built menus.
constexpr uint32_t kQKMenuItemFlagWord = 0x20156947;
constexpr uint32_t kQKMenuSeparatorFlagWord = 0x1927;
constexpr uint32_t kQKMenuThemedSeparatorFlagWord = 0x1827;

// Levels 0 to 30.
constexpr uint32_t kQKMenuBuilderLevels = 31;

struct QKMenuLayoutParams {
    uint8_t layout;
    bool macintosh;   // the "Macintosh" look
    bool option_menu; // the menu button's mode is option
    int16_t button_left_margin;
    int16_t button_right_margin;
    uint16_t button_width;
    uint16_t button_height;
    uint32_t widest_label;
    uint32_t widest_accelerator;
};

// One row of a level: what the layout reads (kind, height, margins) and what it places.
struct QKMenuLayoutItem {
    bool separator;
    bool check_or_radio; // check-box or radio style
    bool cascade;        // owns a submenu
    uint16_t height;
    int16_t left_margin, right_margin, top_margin, bottom_margin;
    QKRectangle rect; // out
};

// Places every row and answers the stack's size. Widths and heights stop at 65535.
void QKMenuLayoutLevel(const QKMenuLayoutParams &params, QKMenuLayoutItem *x_items, uint32_t count,
                       uint16_t &r_width, uint16_t &r_height);

// "Ctrl+", "Alt+", "Shift+" for the modifiers that are set, then the key's name, or the key
// as a character without one (keys above 126 only from 0x1000000 to 0x1ffffff, as the code
// point of their low 21 bits; others give no character).
bool QKMenuFormatAcceleratorText(uint32_t key, QKStringRef key_name, uint8_t modifiers, QKStringRef &r_text);

// Builds the menu stacks of a button from the parser's events.
class QKMenuBuilder : public QKMenuItemVisitor {
public:
    // The item flag word: kQKMenuItemFlagWord, with the disabled bit of a disabled button.
    QKMenuBuilder(QKButton *button, uint32_t item_flags, bool all_check_boxes);
    ~QKMenuBuilder() override;

    void start() override;
    void item(const QKMenuItemDescriptor &descriptor) override;
    void end(bool has_tags) override;

    // The level being filled (0-based); for tests.
    uint32_t getDepth() const { return m_depth; }
    // False once an allocation failed: the menu is not complete.
    bool succeeded() const { return m_ok; }

private:
    struct Level {
        QKButton *owner;   // the menu button, or the cascade item
        QKButton *items;   // ring, in order
        uint32_t count;
        uint16_t family;   // radio family counter
        uint32_t widest_label;
        uint32_t widest_accelerator;
        bool check_or_radio; // some item is a check box or radio button
    };

    void openLevel(QKButton *owner);
    void closeLevel();
    uint32_t measure(QKStringRef text) const;

    QKButton *m_button;
    uint32_t m_item_flags;
    bool m_all_check_boxes;
    QKFont *m_font;
    uint16_t m_text_height;
    uint8_t m_layout;
    uint32_t m_depth;
    bool m_ok;
    Level m_levels[kQKMenuBuilderLevels];
};
