// The button's 45 property records and their rules (see button.h), the two value types of
// its own ("Interface.ButtonGravity", "Interface.ButtonIcon") and the inherited setters it
// overrides.
//
// Setters that change what the button shows end with a redraw; those that change what its
// layer covers (armBorder, hiliteBorder, showIcon, showName, the style) also mark the layer's
// attributes changed so that the tile cache decides its mode again. Widths, families and
// bytes store the low bits of the number given, as the record keeps them.
#include "controls/button.h"

#include "images/image.h"

#include "objects/object_list.h"
#include "objects/object_property_adapters.h"
#include "objects/object_property_types.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/interface_elements.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "util/number_conversion.h"

#include <iterator>

namespace {

// Where each style value puts its bits after the style word is cleared (style, showBorder,
// opaque, shadow, text alignment): 0x200 center, 0x20 showBorder, 0x40 opaque, 0x80 shadow
// and the arm and hilite looks in the top nibble.
uint32_t StyleBits(int32_t style) {
    // Styles 0, 9, 10 and 11 leave the low four bits zero, so only the look bits tell them apart,
    // and getStyleProperty must read those bits back. Shadow is 0xe00002e0: 0x200, 0x80, 0x40 and
    // 0x20 are set and the low nibble is 0. Menu and popup share one pattern ending in 5. A value
    // without a case of its own, such as 2, gets the standard bits.
    switch (style) {
    case 0: return 0xe0000260;  // standard
    case 1: return 0x40000261;  // roundrect
    case 3: return 0x3;         // checkbox
    case 4: return 0x4;         // radiobutton
    case 5:                     // menu
    case 8: return 0x20000265;  // popup
    case 6: return 0x40000006;  // oval
    case 7: return 0xe0000267;  // rectangle
    case 9: return 0x200;       // transparent
    case 10: return 0xe00002e0; // shadow
    case 11: return 0x60000240; // opaque
    default: return 0xe0000260;
    }
}

// Null text is encoded as kQKEmptyString, so the unicode getters can pass a field that may be null
// without testing it first.
bool EncodeUTF16(QKStringRef text, QKDataRef &r_bytes) {
    return QKStringEncode(text != nullptr ? text : kQKEmptyString, kQKStringEncodingUTF16, false, r_bytes);
}

// The object the button belongs to when it is a group.
QKGroup *OwningGroup(QKButton &button) {
    // The cast is valid only because the type is tested first. A button that sits directly on a
    // card, or has no parent, gives null, and callers must allow for that.
    QKObject *parent = button.getParent();
    return parent != nullptr && parent->getType() == kQKObjectTypeGroup ? static_cast<QKGroup *>(parent) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The value types.

static const QKExecEnumTypeElement kGravityElements[] = {
    {"", 0, false},          {"left", 1, false},         {"right", 3, false},        {"bottom", 4, false},
    {"top", 2, false},       {"topLeft", 5, false},      {"topRight", 6, false},     {"bottomLeft", 7, false},
    {"bottomRight", 8, false}, {"center", 9, false},     {"resize", 10, false},      {"resizeAspect", 11, false},
    {"resizeAspectFill", 12, false}};
// The number of words must stay equal to the constant from the header, so a new gravity has to be
// added in both places. The position in the array is not the value: "bottom" (4) stands before
// "top" (2).
static_assert(std::size(kGravityElements) == kQKButtonGravityCount, "the gravity words");

const QKExecEnumTypeInfo QKButton::kGravityTypeInfo = {"Interface.ButtonGravity", uint32_t(std::size(kGravityElements)),
                                                       kGravityElements};

// A number is tried first, so text such as "12" becomes the id 12 and can't reach an image that
// has "12" as its name. Text that isn't a number is kept as kind 1 and looked up later, in
// setIconSlot. Parsing never fails.
bool QKButton::parseIconValue(QKExecutionContext &, QKStringRef text, IconValue &r_icon) {
    int32_t id = 0;
    if (QKStringToInteger(text, id)) {
        r_icon = {0, uint32_t(id), nullptr};
        return true;
    }
    // The text is retained here, so every value of kind 1 must go through freeIconValue once to
    // balance it.
    r_icon = {1, 0, QKValueRetain(text)};
    return true;
}

// Only the id is written, as the icon getters fill in kind 0 with a null name. It is printed
// signed to match the parser: "-5" is stored as 0xfffffffb and comes out as "-5" again.
bool QKButton::formatIconValue(QKExecutionContext &, const IconValue &icon, QKStringRef &r_text) {
    return QKStringFormat(r_text, "%d", int32_t(icon.id));
}

// Only kind 1 owns a reference. The name is cleared afterwards, but the kind stays 1, so the value
// must be parsed or filled again before it is used or freed again.
void QKButton::freeIconValue(IconValue &x_icon) {
    if (x_icon.kind == 1)
        QKValueRelease(x_icon.name);
    x_icon.name = nullptr;
}

static bool ParseIcon(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKButton::parseIconValue(ctx, text, *static_cast<QKButton::IconValue *>(r_value));
}
static bool FormatIcon(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKButton::formatIconValue(ctx, *static_cast<const QKButton::IconValue *>(value), r_text);
}
static void FreeIcon(QKExecutionContext &, void *value) {
    QKButton::freeIconValue(*static_cast<QKButton::IconValue *>(value));
}

// The property code handles an icon as untyped memory of this size, and the three thin functions
// above cast it back to IconValue. A change to the struct is picked up by sizeof, but parse, free
// and the getters must still agree on which kinds own the name.
const QKExecCustomTypeInfo QKButton::kIconTypeInfo = {.name = "Interface.ButtonIcon",
                                                      .size = uint32_t(sizeof(QKButton::IconValue)),
                                                      .parse = ParseIcon,
                                                      .format = FormatIcon,
                                                      .free = FreeIcon};

// ---------------------------------------------------------------------------------------
// Style and the flag booleans.

bool QKButton::getStyleProperty(QKExecutionContext &, int32_t &r_style) {
    // A menu button reads as popup (8) when its stack uses HC addressing and as menu (5)
    // otherwise, since both are stored alike. Other nonzero styles are returned as they are. Style
    // 0 is decided by flags, and the order matters: a shadow button (0x2e0 in its low bits) also
    // has showBorder, so shadow must be tested before it, or it would read as standard.
    uint32_t style = getStyle();
    if (style == kQKButtonStyleMenu) {
        QKStack *stack = getStack();
        r_style = stack != nullptr && stack->getHCAddressing() ? 8 : 5;
    } else if (style != 0)
        r_style = int32_t(style);
    else if (!getFlag(kQKObjectFlagOpaque))
        r_style = 9;
    else if (getFlag(kQKObjectFlagShadow))
        r_style = 10;
    else if (getFlag(kQKObjectFlagShowBorder))
        r_style = 0;
    else
        r_style = 11;
    return true;
}

// The old look bits are cleared before the new ones are set, because setFlag(true, ...) can only
// add bits. Without the clearing, going from shadow (0x80 set) to opaque would still read back as
// shadow.
bool QKButton::setStyleProperty(QKExecutionContext &, int32_t style) {
    // The entry field belongs to the old style. It goes first, and is made again below only if the
    // new style is a menu in combo box mode.
    if (m_entry_field != nullptr)
        deleteEntryField();
    setFlag(false, kQKButtonFlagsStyleCleared);
    setFlag(true, StyleBits(style));
    if (style == 4)
        setFlag(false, kQKButtonFlagSharedHilite);
    // The menu mode can be set while the button has another style, in which case
    // setMenuModeProperty leaves the tabs unsplit. The work is caught up here, once the style
    // makes the mode count.
    if (style == 5 || style == 8) {
        if (m_menu_mode == kQKMenuModeComboBox)
            createEntryField();
        else if (m_menu_mode == kQKMenuModeTabbed)
            splitTabs();
    }
    setLayerChanged();
    layerRedrawAll();
    return true;
}

// A flag property: flag, then a redraw (and with layered, the layer told when it changed).
#define QK_FLAG_PROPERTY(Name, Bit, Layered)                                 \
    bool QKButton::get##Name##Property(QKExecutionContext &, bool &r_value) { \
        r_value = getFlag(Bit);                                              \
        return true;                                                         \
    }                                                                        \
    bool QKButton::set##Name##Property(QKExecutionContext &, bool value) {   \
        bool changed = changeFlags(value, Bit);                              \
        if (Layered && !changed)                                             \
            return true;                                                     \
        if (Layered)                                                         \
            setLayerChanged();                                               \
        layerRedrawAll();                                                    \
        return true;                                                         \
    }
// The third argument chooses the redraw rule. With true, setting the value the flag already has
// does nothing at all, which spares the tile cache a needless new decision. With false, the button
// is redrawn even when the flag did not change.
QK_FLAG_PROPERTY(AutoArm, kQKButtonFlagAutoArm, false)
QK_FLAG_PROPERTY(AutoHilite, kQKButtonFlagAutoHilite, false)
QK_FLAG_PROPERTY(ArmBorder, kQKButtonFlagArmBorder, true)
QK_FLAG_PROPERTY(ArmFill, kQKButtonFlagArmFill, false)
QK_FLAG_PROPERTY(HiliteBorder, kQKButtonFlagHiliteBorder, true)
QK_FLAG_PROPERTY(HiliteFill, kQKButtonFlagHiliteFill, false)
QK_FLAG_PROPERTY(ShowHilite, kQKButtonFlagShowHilite, false)
QK_FLAG_PROPERTY(SharedHilite, kQKButtonFlagSharedHilite, false)
QK_FLAG_PROPERTY(ShowIcon, kQKButtonFlagShowIcon, true)
QK_FLAG_PROPERTY(ShowName, kQKButtonFlagShowName, true)
#undef QK_FLAG_PROPERTY

bool QKButton::getArmedProperty(QKExecutionContext &, bool &r_value) {
    r_value = getStateBits(kQKButtonStateArmed);
    return true;
}

// Armed is a run-time state bit and not one of the object's flags, so it is changed with
// changeStates, and a redraw follows only when the bit really flips.
bool QKButton::setArmedProperty(QKExecutionContext &, bool value) {
    if (changeStates(value, kQKButtonStateArmed))
        layerRedrawAll();
    return true;
}

bool QKButton::getVisitedProperty(QKExecutionContext &, bool &r_value) {
    r_value = getStateBits(kQKButtonStateVisited);
    return true;
}

bool QKButton::setVisitedProperty(QKExecutionContext &, bool value) {
    bool changed = changeStates(value, kQKButtonStateVisited);
    // The icon is chosen after the state bit is changed and before the redraw, so that the redraw
    // shows the icon that fits the new state. It is chosen even when the bit kept its value.
    chooseIcon();
    if (changed)
        layerRedrawAll();
    return true;
}

bool QKButton::getDefaultProperty(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKButtonFlagDefault);
    return true;
}

// While the card is open the card's bookkeeping follows the flag, whatever the look shows
// now: after a focus move the look of the default button may be off while the card still
// holds it as its default.
bool QKButton::setDefaultProperty(QKExecutionContext &, bool value) {
    // On a closed button only the flag is stored. The same early return covers a flag that already
    // has the value, so setting it twice doesn't register the button with the card twice.
    if (!changeFlags(value, kQKButtonFlagDefault) || getOpenCount() == 0)
        return true;
    QKStack *stack = getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    // Without a current card there is no bookkeeping to follow, so the look simply takes the
    // value.
    if (card == nullptr) {
        setDefaultLook(value);
        return true;
    }
    if (value) {
        card->adoptDefaultButton(this);
        // The look is asked of the card after adoption and not assumed: it goes on only if the
        // card now names this button as its current default.
        setDefaultLook(card->getCurrentDefaultButton() == this);
    } else {
        card->forgetDefaultButton(this);
        setDefaultLook(false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Label, widths and family.

bool QKButton::getLabelProperty(QKExecutionContext &, QKStringRef &r_label) {
    // With an entry field, reading the label has a side effect: what the field holds is first
    // copied into m_label. If that is empty the button's name is returned, while a button without
    // a field returns its stored label even when empty. The caller gets a retained reference on
    // both paths.
    if (m_entry_field != nullptr) {
        takeLabelFromEntryField();
        if (QKStringIsEmpty(m_label)) {
            r_label = QKValueRetain(QKNameGetString(getName()));
            return true;
        }
    }
    r_label = QKValueRetain(m_label);
    return true;
}

bool QKButton::getEffectiveLabelProperty(QKExecutionContext &, QKStringRef &r_label) {
    // getLabel hands out a reference the button keeps, so it is retained here for the caller, who
    // releases it as with the plain label.
    r_label = QKValueRetain(getLabel());
    return true;
}

bool QKButton::setLabelProperty(QKExecutionContext &ctx, QKStringRef label) {
    // The field's text must be fetched before the comparison. Say m_label is "A", the user has
    // typed "B" and a script sets "A": compared with the stale label, the call would return early
    // and the field would go on showing "B".
    if (m_entry_field != nullptr)
        takeLabelFromEntryField();
    if (QKStringIsEqualTo(label, m_label, kQKStringOptionExact))
        return true;
    setLabelText(label);
    if (m_entry_field != nullptr)
        m_entry_field->setStringProperty(ctx, 0, kQKPropertyText, false, label);
    // The mnemonic is a position in the label, so its key changes with the text. With mnemonic 1,
    // going from "File" to "Edit" must replace the key F by E.
    unregisterMnemonic();
    registerMnemonic();
    layerRedrawAll();
    return true;
}

bool QKButton::getUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef &r_bytes) {
    QKStringRef label = nullptr;
    // getLabelProperty returns a retained string that serves only as the source of the encoding,
    // so it is released on success and failure alike.
    if (!getLabelProperty(ctx, label))
        return false;
    bool ok = EncodeUTF16(label, r_bytes);
    QKValueRelease(label);
    return ok;
}

bool QKButton::getEffectiveUnicodeLabelProperty(QKExecutionContext &, QKDataRef &r_bytes) {
    return EncodeUTF16(getLabel(), r_bytes);
}

// The bytes are decoded and given to setLabelProperty, so the entry field, the mnemonic and the
// redraw are handled in one place. If decoding fails, the label is left as it was.
bool QKButton::setUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef bytes) {
    QKStringRef label = nullptr;
    if (!QKStringDecode(bytes, kQKStringEncodingUTF16, false, label))
        return false;
    bool ok = setLabelProperty(ctx, label);
    QKValueRelease(label);
    return ok;
}

bool QKButton::getLabelWidthProperty(QKExecutionContext &, uint32_t &r_width) {
    r_width = m_label_width;
    return true;
}

bool QKButton::setLabelWidthProperty(QKExecutionContext &, uint32_t width) {
    m_label_width = uint16_t(width);
    // The flag follows the stored 16-bit value and not the argument. A width of 65536 is stored as
    // 0 and therefore also clears the flag.
    setFlag(m_label_width != 0, kQKButtonFlagHasLabelWidth);
    layerRedrawAll();
    return true;
}

bool QKButton::getFamilyProperty(QKExecutionContext &, uint32_t &r_family) {
    r_family = m_family;
    return true;
}

bool QKButton::setFamilyProperty(QKExecutionContext &, uint32_t family) {
    m_family = uint16_t(family);
    return true;
}

// ---------------------------------------------------------------------------------------
// Menu settings.

bool QKButton::getMenuHistoryProperty(QKExecutionContext &, uint32_t &r_item) {
    r_item = m_menu_history;
    return true;
}

// Unlike the label width, the item number is clamped and not cut: 70000 becomes 65535, where
// keeping the low bits would have given 4464, an unrelated item.
bool QKButton::setMenuHistoryProperty(QKExecutionContext &, uint32_t item) {
    setMenuHistory(uint16_t(item > 0xffff ? 0xffff : item));
    return true;
}

bool QKButton::getMenuLinesProperty(QKExecutionContext &, uint32_t *&r_lines) {
    *r_lines = m_menu_lines;
    return true;
}

// A null pointer means the setting is removed: the flag goes off and the default count returns,
// which the getter then reports like any other number. The built menu is freed since it was laid
// out for the old count.
bool QKButton::setMenuLinesProperty(QKExecutionContext &, uint32_t *lines) {
    setFlag(lines != nullptr, kQKButtonFlagHasMenuLines);
    m_menu_lines = lines != nullptr ? uint16_t(*lines) : kQKButtonDefaultMenuLines;
    freeMenu(false);
    return true;
}

bool QKButton::getMenuMouseButtonProperty(QKExecutionContext &, uint32_t &r_button) {
    r_button = m_menu_button;
    return true;
}

bool QKButton::setMenuMouseButtonProperty(QKExecutionContext &, uint32_t button) {
    m_menu_button = uint8_t(button);
    return true;
}

bool QKButton::getMenuNameProperty(QKExecutionContext &, QKNameRef &r_name) {
    // The field is null when no menu is named, and the getter turns that into the empty name.
    // setMenuNameProperty does the reverse, so a test of m_menu_name against null is enough
    // elsewhere, as in registerMnemonic.
    r_name = QKValueRetain(m_menu_name != nullptr ? m_menu_name : kQKEmptyName);
    return true;
}

bool QKButton::setMenuNameProperty(QKExecutionContext &, QKNameRef name) {
    // The menu built from the old name is freed before the name is replaced. On a closed button
    // nothing is built, only the name is stored.
    freeMenu(false);
    setMenuNameRef(QKNameIsEmpty(name) ? nullptr : name);
    // prepareMenu attaches a named menu stack to the button's stack when it finds one.
    if (getOpenCount() != 0)
        prepareMenu();
    return true;
}

bool QKButton::getMenuModeProperty(QKExecutionContext &, int32_t &r_mode) {
    r_mode = m_menu_mode;
    return true;
}

bool QKButton::setMenuModeProperty(QKExecutionContext &, int32_t mode) {
    // What the old mode built is removed while m_menu_mode still holds that mode: the entry field
    // if there is one, otherwise the menu. Only then is the new mode stored and its own parts
    // made.
    if (m_entry_field != nullptr)
        deleteEntryField();
    else
        freeMenu(false);
    m_menu_mode = uint8_t(mode);
    if (m_menu_mode == kQKMenuModeComboBox)
        createEntryField();
    else if (m_menu_mode == kQKMenuModeTabbed && isMenuStyle())
        splitTabs();
    layerRedrawAll();
    return true;
}

// Tells the group around the button that one of its menus changed. The menubar on the display is
// updated only when that group is the current menubar, menus are not locked and a display exists.
// A button outside a group has nobody to tell. Both setTextProperty and rebuildMenu end up here.
void QKButton::noteMenuChanged() {
    QKGroup *group = OwningGroup(*this);
    if (group == nullptr)
        return;
    group->setState(true, 0x2000);
    if (group == QKmenubargroup && !QKlockmenus && QKdisplay != nullptr)
        QKdisplay->updateMenubar();
}

bool QKButton::getTextProperty(QKExecutionContext &, QKStringRef &r_text) {
    r_text = QKValueRetain(m_menu_text);
    return true;
}

bool QKButton::setTextProperty(QKExecutionContext &, QKStringRef text) {
    // The same text doesn't rebuild the menu or reset the history, but refreshMenu still runs, and
    // the button is redrawn if that reports a change.
    if (QKStringIsEqualTo(text, m_menu_text, kQKStringOptionExact)) {
        if (refreshMenu())
            layerRedrawAll();
        return true;
    }
    // The order matters: the old menu is freed before its text is replaced, the new one is
    // prepared only for an open button with some text, and the history is reset before refreshMenu
    // runs.
    freeMenu(false);
    setMenuTextRef(text);
    if (!QKStringIsEmpty(m_menu_text) && getOpenCount() != 0)
        prepareMenu();
    // An item number chosen in the old text need not exist in the new one, so the history goes
    // back to the first item.
    m_menu_history = 1;
    bool changed = refreshMenu();
    noteMenuChanged();
    // In tabbed mode the redraw doesn't wait for refreshMenu to report a change, since new text
    // can mean new tabs.
    if (changed || m_menu_mode == kQKMenuModeTabbed)
        layerRedrawAll();
    return true;
}

bool QKButton::getUnicodeTextProperty(QKExecutionContext &, QKDataRef &r_bytes) {
    return EncodeUTF16(m_menu_text, r_bytes);
}

bool QKButton::setUnicodeTextProperty(QKExecutionContext &ctx, QKDataRef bytes) {
    QKStringRef text = nullptr;
    if (!QKStringDecode(bytes, kQKStringEncodingUTF16, false, text))
        return false;
    bool ok = setTextProperty(ctx, text);
    QKValueRelease(text);
    return ok;
}

// The line of the text that holds the offset starts after the last line feed before it.
static uint32_t LineStartOf(QKStringRef text, uint32_t offset) {
    // Walks back until the character before the offset is a line feed. In "ab\ncd" offset 4 gives
    // 3, and offset 2, the line feed itself, gives 0, because it counts as the end of the first
    // line.
    while (offset > 0 && QKStringGetCharAtIndex(text, offset - 1) != '\n')
        offset--;
    return offset;
}

// One line's mark changed in place; false when the line has nothing to change.
static bool MarkLine(QKStringRef x_text, uint32_t line, bool hilite_mark, bool value) {
    uint32_t length = QKStringGetLength(x_text);
    // The length test comes first because the line may start at the very end of the text, as an
    // empty last line does, where there is no character to read.
    bool open = line < length && QKStringGetCharAtIndex(x_text, line) == '(';
    if (!hilite_mark) {
        // Disabled items begin with "(".
        if (value && !open)
            return QKStringInsertChar(x_text, line, '(');
        if (!value && open)
            return QKStringRemove(x_text, line, 1);
        return false;
    }
    // The mark follows the "(" and the "!": "n"/"c" a check, "u"/"r" a radio item.
    uint32_t bang = line + (open ? 1 : 0);
    // A line without "!" and a letter after it has no mark to switch, and it is left alone:
    // setting the hilite never adds a mark to a plain item.
    if (bang + 1 >= length || QKStringGetCharAtIndex(x_text, bang) != '!')
        return false;
    char16_t c = QKStringGetCharAtIndex(x_text, bang + 1);
    // The letters are swapped in pairs, so a check item stays a check item and a radio item a
    // radio item. For "(!nBold" and true, the "!" is at 1, the "n" at 2 becomes "c" and the result
    // is "(!cBold". A mark that already shows the wanted state gives 0, which means no change.
    char16_t to = value ? (c == 'n' ? 'c' : c == 'u' ? 'r' : 0) : (c == 'c' ? 'n' : c == 'r' ? 'u' : 0);
    if (to == 0)
        return false;
    return QKStringReplaceWithChars(x_text, bang + 1, 1, &to, 1);
}

// Works on a copy of the menu text and hands it to setTextProperty only if a line really changed.
// A change therefore has all the effects of new text, with the menu built again and the history
// back at 1, while a call that changes nothing has none. A start beyond the text is accepted and
// ignored.
bool QKButton::setLinesMark(QKExecutionContext &ctx, uint32_t start, uint32_t end, bool hilite_mark, bool value) {
    uint32_t length = QKStringGetLength(m_menu_text);
    if (start > length)
        return true;
    QKStringRef text = nullptr;
    if (!QKStringMutableCopy(m_menu_text, text)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    bool changed = false;
    // Walk the lines from the one holding the start to the last one starting before the end;
    // an insertion or removal shifts what follows, so the end moves with it.
    uint32_t line = LineStartOf(text, start);
    // An empty range still covers the line that holds its start, as the end is then taken to be
    // one past it. The value is signed and 64 bits wide, so that adding the shifts below can't
    // wrap.
    int64_t last = end > start ? int64_t(end) : int64_t(start) + 1;
    // The second condition lets an empty last line, or an empty text, be visited when the walk
    // begins there. In that case the line start equals the length, and the first condition alone
    // would skip it.
    while (line < QKStringGetLength(text) || (line == QKStringGetLength(text) && !changed && line == start)) {
        uint32_t before = QKStringGetLength(text);
        if (MarkLine(text, line, hilite_mark, value))
            changed = true;
        // Disabling offsets 0 to 3 of "A\nB\nC" starts with the end at 3. The first insertion
        // gives "(A\nB\nC" and moves it to 4, so the line at 3 still counts. The second moves it
        // to 5, the next line would start at 6 and the walk stops with "(A\n(B\nC". Without the
        // shift, B would be missed.
        last += int64_t(QKStringGetLength(text)) - int64_t(before);
        uint32_t next = line;
        uint32_t now = QKStringGetLength(text);
        while (next < now && QKStringGetCharAtIndex(text, next) != '\n')
            next++;
        if (next >= now || int64_t(next + 1) >= last)
            break;
        line = next + 1;
    }
    bool ok = !changed || setTextProperty(ctx, text);
    QKValueRelease(text);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Accelerator and mnemonic.

bool QKButton::getAcceleratorTextProperty(QKExecutionContext &, QKStringRef &r_text) {
    r_text = QKValueRetain(m_accel_text);
    return true;
}

bool QKButton::setAcceleratorTextProperty(QKExecutionContext &, QKStringRef text) {
    if (QKStringIsEqualTo(text, m_accel_text, kQKStringOptionExact))
        return true;
    // This text is only shown beside the item; the key that acts is set separately through
    // acceleratorKey. Setting one leaves the other as it is.
    setAcceleratorTextRef(text);
    layerRedrawAll();
    return true;
}

bool QKButton::getUnicodeAcceleratorTextProperty(QKExecutionContext &, QKDataRef &r_bytes) {
    return EncodeUTF16(m_accel_text, r_bytes);
}

bool QKButton::getAcceleratorKeyProperty(QKExecutionContext &, QKStringRef &r_key) {
    // Null means no accelerator. Codes below 256 come back as the character itself and higher ones
    // by their key name. A code without a name reads as null too, although m_accel_key is not 0.
    if (m_accel_key == 0) {
        r_key = nullptr;
        return true;
    }
    if (m_accel_key < 256) {
        char16_t unit = m_accel_key;
        return QKStringCreateWithChars(&unit, 1, r_key);
    }
    const char *name = QKKeyToKeyName(m_accel_key);
    if (name == nullptr) {
        r_key = nullptr;
        return true;
    }
    return QKStringCreateWithCString(name, r_key);
}

bool QKButton::setAcceleratorKeyProperty(QKExecutionContext &, QKStringRef key) {
    uint16_t code = 0;
    if (!QKStringIsEmpty(key)) {
        // The first character is the fallback. Longer text is looked up as a key name, and if no
        // key has it the first character stands, so an unknown word beginning with "x" sets "x".
        // Empty text leaves 0, which clears the key.
        code = QKStringGetCharAtIndex(key, 0);
        if (QKStringGetLength(key) > 1)
            if (uint32_t named = QKKeyNameToKey(key))
                code = uint16_t(named);
    }
    // Key and modifiers are set in one call, so each of the two setters passes on the stored value
    // of the other. Neither may assume that the other was set before it.
    setAccelerator(code, m_accel_mods);
    return true;
}

bool QKButton::getAcceleratorModifiersProperty(QKExecutionContext &, uint32_t &r_mask) {
    r_mask = m_accel_mods;
    return true;
}

bool QKButton::setAcceleratorModifiersProperty(QKExecutionContext &, uint32_t mask) {
    // "command" (bit 4) is control and "option" (bit 5) alt.
    uint32_t folded = (mask & 0x7) | ((mask & 0x10) != 0 ? kQKMenuModifierControl : 0) |
                      ((mask & 0x20) != 0 ? kQKMenuModifierAlt : 0);
    // The folded bits are what is stored, so "command" reads back as control and "option" as alt.
    // Bit 3 and those above bit 5 are dropped.
    setAccelerator(m_accel_key, uint8_t(folded));
    return true;
}

bool QKButton::getMnemonicProperty(QKExecutionContext &, uint32_t &r_mnemonic) {
    r_mnemonic = m_mnemonic;
    return true;
}

bool QKButton::setMnemonicProperty(QKExecutionContext &, uint32_t mnemonic) {
    // The old entry is removed first, or the button would keep answering to the previous key. The
    // number is a position in the label counted from 1, and 0 means none. It is cut to a byte, so
    // 257 is stored as 1.
    unregisterMnemonic();
    m_mnemonic = uint8_t(mnemonic);
    registerMnemonic();
    layerRedrawAll();
    return true;
}

// Registers the key only for an open, enabled button whose label is long enough: mnemonic 5 with
// the label "File" registers nothing. It doesn't remove an earlier entry, so callers run
// unregisterMnemonic first. The label is the effective one, which is why setNameProperty registers
// again as well.
void QKButton::registerMnemonic() {
    if (getOpenCount() == 0 || getFlag(kQKObjectFlagDisabled) || m_mnemonic == 0)
        return;
    QKStringRef label = getLabel();
    if (QKStringGetLength(label) < m_mnemonic)
        return;
    QKStack *stack = getStack();
    if (stack == nullptr)
        return;
    // The position counts from 1 and the string index from 0: mnemonic 2 in "File" reads index 1,
    // the "i".
    uint32_t key = QKStringGetCodepointAtIndex(label, m_mnemonic - 1u);
    stack->addMnemonic(this, key);
    // A button with a menu is entered in the global list too and not just in its own stack.
    // unregisterMnemonic clears both lists without testing for a menu, so it also works after the
    // menu text or name was removed.
    if (QKstacks != nullptr && (!QKStringIsEmpty(m_menu_text) || m_menu_name != nullptr))
        QKstacks->addMnemonic(this, key);
}

void QKButton::unregisterMnemonic() {
    if (QKStack *stack = getStack())
        stack->removeMnemonic(this);
    if (QKstacks != nullptr)
        QKstacks->removeMnemonic(this);
}

// ---------------------------------------------------------------------------------------
// Formatted size.

bool QKButton::getFormattedWidthProperty(QKExecutionContext &, int32_t &r_width) {
    r_width = formattedWidth();
    return true;
}

bool QKButton::getFormattedHeightProperty(QKExecutionContext &, int32_t &r_height) {
    r_height = formattedHeight();
    return true;
}

// The shown icon's width or height, when showIcon is set and an image is shown.
static bool ShownIconSize(QKButton &button, bool width, int32_t &r_size) {
    // A button may have no icon record at all, or a record with no image shown at the moment. Both
    // cases, like showIcon being off, give false and size 0, and the callers then make room for
    // the check or radio glyph instead.
    QKButtonIcons *icons = button.getIcons();
    r_size = 0;
    if (!button.getFlag(kQKButtonFlagShowIcon) || icons == nullptr || icons->shown == nullptr)
        return false;
    const QKRectangle &rect = icons->shown->getRect();
    r_size = width ? rect.width : rect.height;
    return true;
}

int32_t QKButton::formattedWidth() {
    // A closed button reports 0, so the result is meaningful only while the card that holds the
    // button is open.
    if (getOpenCount() == 0)
        return 0;
    if (isMenuStyle() && m_menu_mode == kQKMenuModeTabbed)
        return tabbedWidth();
    QKStringRef label = getLabel();
    // The margins are added only when there is a label. With text 50 wide and margins of 4 the
    // width is 58. An icon 32 wide leaves it at 58 and one 64 wide raises it to 64, since the
    // larger wins and they are not added up. A check or radio glyph, by contrast, is added beside
    // the text.
    int32_t w = QKStringIsEmpty(label) ? 0 : getTextBounds(label).width + leftMargin + rightMargin;
    int32_t icon = 0;
    if (ShownIconSize(*this, true, icon))
        w = std::max(w, icon);
    else if (isCheckOrRadio())
        w += leftMargin + kQKButtonGlyphSize;
    // Option menus need 18 more, 12 and half of it again, and cascades a square as wide as the
    // button is high. The cascade width therefore depends on the current height.
    if (m_menu_mode == kQKMenuModeOption)
        w += 12 + 12 / 2;
    else if (m_menu_mode == kQKMenuModeCascade)
        w += getRect().height;
    return w;
}

int32_t QKButton::formattedHeight() {
    if (getOpenCount() == 0)
        return 0;
    QKFont *font = getFont();
    // The height counts one line of the font whatever the label holds, even none. The icon or the
    // glyph only raises this to its own height, so a small one changes nothing.
    int32_t h = (font != nullptr ? font->getAscent() + font->getDescent() : 0) + topMargin + bottomMargin;
    int32_t icon = 0;
    if (ShownIconSize(*this, false, icon))
        h = std::max(h, icon);
    else {
        if (isCheckOrRadio())
            h = std::max<int32_t>(h, kQKButtonGlyphSize);
        if (isMenuStyle() && m_menu_mode == kQKMenuModeTabbed)
            h += 8;
    }
    return h;
}

// ---------------------------------------------------------------------------------------
// Gravity, icons and the hilite.

bool QKButton::getIconGravityProperty(QKExecutionContext &, int32_t &r_gravity) {
    r_gravity = m_gravity;
    return true;
}

bool QKButton::setIconGravityProperty(QKExecutionContext &, int32_t gravity) {
    m_gravity = uint8_t(gravity) & kQKButtonGravityMask;
    layerRedrawAll();
    return true;
}

bool QKButton::setIconSlot(QKExecutionContext &, uint32_t slot, const void *icon) {
    const IconValue &value = *static_cast<const IconValue *>(icon);
    // A name is resolved once, here, and only the id is stored, so the getter returns a number
    // even when a name was set. If no image is found the id is 0, which empties the slot without
    // an error.
    uint32_t id = value.id;
    if (value.kind == 1) {
        id = 0;
        QKNameRef name = nullptr;
        if (QKNameCreate(value.name, name)) {
            if (QKObject *image = resolveImageByName(name))
                id = image->getId();
            QKValueRelease(name);
        }
    }
    // setIconId makes the record, keeps showIcon and has-icons with it and frees it with
    // the last id.
    if (id != getIconId(slot)) {
        // The slot is written before the icon is chosen, because chooseIcon may pick this very
        // slot. An unchanged id skips both steps.
        setIconId(slot, id);
        chooseIcon();
    }
    layerRedrawAll();
    return true;
}

// Each pair differs only in its slot. The getter fills in a value of kind 0 without a name, so the
// caller has no reference to release. It overwrites the target without freeing what was there.
#define QK_ICON_PROPERTY(Name, Slot)                                           \
    bool QKButton::get##Name##Property(QKExecutionContext &, void *r_icon) {   \
        *static_cast<IconValue *>(r_icon) = {0, getIconId(Slot), nullptr};      \
        return true;                                                           \
    }                                                                          \
    bool QKButton::set##Name##Property(QKExecutionContext &ctx, void *icon) {  \
        return setIconSlot(ctx, Slot, icon);                                   \
    }
QK_ICON_PROPERTY(Icon, kQKButtonIconIcon)
QK_ICON_PROPERTY(ArmedIcon, kQKButtonIconArmed)
QK_ICON_PROPERTY(DisabledIcon, kQKButtonIconDisabled)
QK_ICON_PROPERTY(HiliteIcon, kQKButtonIconHilite)
QK_ICON_PROPERTY(VisitedIcon, kQKButtonIconVisited)
QK_ICON_PROPERTY(HoverIcon, kQKButtonIconHover)
#undef QK_ICON_PROPERTY

// Whether the part names the card the button shows now (0 does, and with sharedHilite every
// card shares the one record).
static bool IsShownCard(QKButton &button, uint32_t part) {
    if (button.getOpenCount() == 0)
        return false;
    // Part 0 stands for the card shown now. With sharedHilite the card id doesn't matter, so an
    // open button then counts as shown for every part.
    if (part == 0 || button.getFlag(kQKButtonFlagSharedHilite))
        return true;
    QKStack *stack = button.getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    return card != nullptr && card->getId() == part;
}

bool QKButton::getHiliteProperty(QKExecutionContext &, uint32_t part, void *r_state) {
    // Mixed is returned as {0, 2}, not a boolean, and the rest as {1, 0} or {1, 1}. For a card
    // that is not shown, mixed can't be told from true: if the stack shows card 1002, a mixed
    // record of card 1004 reads as true.
    QKInterfaceTriState &state = *static_cast<QKInterfaceTriState *>(r_state);
    // A card record keeps mixed as true; the shown card's run-time bit still knows it.
    if (IsShownCard(*this, part) && getStateBits(kQKButtonStateMixed))
        state = {0, 2};
    else
        state = {1, uint16_t(getHilite(part) ? 1 : 0)};
    return true;
}

bool QKButton::setHiliteProperty(QKExecutionContext &, uint32_t part, void *value) {
    const QKInterfaceTriState &state = *static_cast<const QKInterfaceTriState *>(value);
    // Turns the three-way value into 0, 1 or 2. Mixed is tested first, as its value field is
    // nonzero too and would otherwise pass for true.
    uint8_t v = state.is_boolean == 0 ? 2 : state.value != 0 ? 1 : 0;
    setHilite(part, v);
    // The others are switched off only when the button really ended up hilited on the card in
    // view, so the test follows setHilite and reads the state bit. A change to another card's
    // record leaves the neighbours alone.
    if (IsShownCard(*this, part) && getStateBits(kQKButtonStateHilited)) {
        QKGroup *group = OwningGroup(*this);
        QKStack *stack = getStack();
        QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
        // Radio behaviour needs a group, a current card, the radio style and the group's own flag.
        // The family is separate: any nonzero number clears the hilite of the others in it,
        // whatever the style or group.
        if (group != nullptr && card != nullptr && getStyle() == kQKButtonStyleRadio &&
            group->getFlag(kQKGroupFlagRadioBehavior))
            group->radioClicked(card, this);
        if (m_family != 0)
            unhiliteFamily();
    }
    chooseIcon();
    layerRedrawAll();
    return true;
}

// ---------------------------------------------------------------------------------------
// The inherited setters.

void QKButton::rebuildMenu() {
    // Shared by the text and enabled setters. The icon is chosen again because it can depend on
    // whether the button is enabled. The menu is freed and not patched, since it was built with
    // the old settings, and it is made again only for an open button that has one.
    chooseIcon();
    freeMenu(false);
    if (getOpenCount() != 0 && hasMenu())
        prepareMenu();
    noteMenuChanged();
    layerRedrawAll();
}

bool QKButton::setNameProperty(QKExecutionContext &ctx, QKStringRef name) {
    if (!QKControl::setNameProperty(ctx, name))
        return false;
    // The name is the label when none is set.
    unregisterMnemonic();
    registerMnemonic();
    return true;
}

// The object rule, then the same setter on the entry field, then the menu built again.
#define QK_MENU_SETTER(Setter, Type)                                    \
    bool QKButton::Setter(QKExecutionContext &ctx, Type value) {        \
        if (!QKControl::Setter(ctx, value))                             \
            return false;                                               \
        if (m_entry_field != nullptr)                                   \
            m_entry_field->Setter(ctx, value);                          \
        rebuildMenu();                                                  \
        return true;                                                    \
    }
// The control's own setter comes first, and if it refuses, the field and the menu stay untouched.
// The field's result is ignored: once the button has taken the value the call counts as done.
QK_MENU_SETTER(setTextHeightProperty, uint32_t *)
QK_MENU_SETTER(setTextFontProperty, QKStringRef)
QK_MENU_SETTER(setTextSizeProperty, uint32_t *)
QK_MENU_SETTER(setTextStyleProperty, void *)
#undef QK_MENU_SETTER

bool QKButton::setEnabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    if (!QKControl::setEnabledProperty(ctx, part, value))
        return false;
    // The entry field is an object of its own and doesn't follow the button by itself, so the
    // state is passed on. Otherwise a disabled combo box could still be typed in.
    if (m_entry_field != nullptr)
        m_entry_field->setEnabledProperty(ctx, part, value);
    rebuildMenu();
    return true;
}

bool QKButton::setDisabledProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    if (!QKControl::setDisabledProperty(ctx, part, value))
        return false;
    if (m_entry_field != nullptr)
        m_entry_field->setDisabledProperty(ctx, part, value);
    rebuildMenu();
    return true;
}

// The value reaches the field before the control's rule is applied, but only the control's result
// is returned.
bool QKButton::setCantSelectProperty(QKExecutionContext &ctx, bool value) {
    if (m_entry_field != nullptr)
        m_entry_field->setCantSelectProperty(ctx, value);
    return QKControl::setCantSelectProperty(ctx, value);
}

void QKButton::setMargins(bool four, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    QKControl::setMargins(four, left, top, right, bottom);
    // The field gets the same margins as the button, so that text typed into a combo box lines up
    // with the label.
    if (m_entry_field != nullptr)
        m_entry_field->setMargins(four, left, top, right, bottom);
}

bool QKButton::setShowBorderProperty(QKExecutionContext &ctx, bool value) {
    if (!QKControl::setShowBorderProperty(ctx, value))
        return false;
    layerRedrawAll();
    return true;
}

// ---------------------------------------------------------------------------------------
// The table.

namespace {

constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kInt32 = kQKPropertyTypeInt32;
constexpr uint32_t kUInt32 = kQKPropertyTypeUInt32;
constexpr uint32_t kString = kQKPropertyTypeString;
constexpr uint32_t kData = 12;
constexpr uint32_t kSet = kQKPropertyTypeSet;
constexpr uint32_t kEnum = kQKPropertyTypeEnum;
constexpr uint32_t kCustom = kQKPropertyTypeCustom;
constexpr uint32_t kOptionalUInt16 = 27;
constexpr uint32_t kOptionalString = 29;
constexpr uint32_t kName = 34;

// The macros turn a method into a table accessor, and QK_ROW builds both method names from one
// word: Style gives getStyleProperty and setStyleProperty. A property whose methods don't fit this
// pattern, or that can't be set, has to be written out.
#define QK_GET(M) QKObjectGetter<&QKButton::M>()
#define QK_SET(M) QKObjectSetter<&QKButton::M>()
#define QK_ROW(ID, TYPE, INFO, NAME) QKObjectRow(ID, TYPE, INFO, QK_GET(get##NAME##Property), QK_SET(set##NAME##Property))

// The line-range records: the target is the button's LineRangeRef.
void SetLinesHilite(QKExecutionContext &ctx, void *target, bool value) {
    auto &ref = *static_cast<QKButton::LineRangeRef *>(target);
    QKObjectAccessorFinish(ctx, static_cast<QKButton *>(ref.object)
                                    ->setLinesMark(ctx, ref.start, ref.end, true, value));
}
void SetLinesDisabled(QKExecutionContext &ctx, void *target, bool value) {
    auto &ref = *static_cast<QKButton::LineRangeRef *>(target);
    QKObjectAccessorFinish(ctx, static_cast<QKButton *>(ref.object)
                                    ->setLinesMark(ctx, ref.start, ref.end, false, value));
}
// Enabled is stored as the absence of the "(" mark, so the value is turned round and the disabled
// setter does the work: true removes the mark.
void SetLinesEnabled(QKExecutionContext &ctx, void *target, bool value) {
    SetLinesDisabled(ctx, target, !value);
}

// A line record has no getter, so hilite and enabled can be set but not read for a range of lines.
// The chunk kind sets it apart from the record with the same id for the whole button, and the
// setter's target is a LineRangeRef and not the button itself.
QKPropertyInfo LineRow(uint32_t id, void (*setter)(QKExecutionContext &, void *, bool)) {
    QKPropertyInfo row = QKObjectRow(id, kBool, nullptr, nullptr, reinterpret_cast<QKPropertyAccessor>(setter));
    row.chunk_kind = kQKPropertyChunkParagraphs;
    return row;
}

// An id may occur more than once: label has a plain and an effective record, and highlight one for
// the button per card and one for lines. A null accessor marks what can't be done, such as setting
// an effective label or a formatted size.
const QKPropertyInfo kRows[] = {
    QK_ROW(kQKPropertyStyle, kEnum, &kQKInterfaceButtonStyleTypeInfo, Style),
    QK_ROW(kQKPropertyAutoarm, kBool, nullptr, AutoArm),
    QK_ROW(kQKPropertyAutohilight, kBool, nullptr, AutoHilite),
    QK_ROW(kQKPropertyArmborder, kBool, nullptr, ArmBorder),
    QK_ROW(kQKPropertyArmfill, kBool, nullptr, ArmFill),
    QK_ROW(kQKPropertyHiliteborder, kBool, nullptr, HiliteBorder),
    QK_ROW(kQKPropertyHilitefill, kBool, nullptr, HiliteFill),
    QK_ROW(kQKPropertyShowhilite, kBool, nullptr, ShowHilite),
    QK_ROW(kQKPropertyArm, kBool, nullptr, Armed),
    QK_ROW(kQKPropertySharedhilite, kBool, nullptr, SharedHilite),
    QK_ROW(kQKPropertyShowicon, kBool, nullptr, ShowIcon),
    QK_ROW(kQKPropertyShowname, kBool, nullptr, ShowName),
    QKObjectPlainRow(kQKPropertyLabel, kString, nullptr, QK_GET(getLabelProperty), QK_SET(setLabelProperty)),
    QKObjectEffectiveRow(kQKPropertyLabel, kString, nullptr, QK_GET(getEffectiveLabelProperty), nullptr),
    QKObjectPlainRow(kQKPropertyUnicodelabel, kData, nullptr, QK_GET(getUnicodeLabelProperty),
                     QK_SET(setUnicodeLabelProperty)),
    QKObjectEffectiveRow(kQKPropertyUnicodelabel, kData, nullptr, QK_GET(getEffectiveUnicodeLabelProperty), nullptr),
    QK_ROW(kQKPropertyLabelwidth, kUInt32, nullptr, LabelWidth),
    QK_ROW(kQKPropertyFamily, kUInt32, nullptr, Family),
    QK_ROW(kQKPropertyVisited, kBool, nullptr, Visited),
    QK_ROW(kQKPropertyMenuhistory, kUInt32, nullptr, MenuHistory),
    QK_ROW(kQKPropertyMenulines, kOptionalUInt16, nullptr, MenuLines),
    QK_ROW(kQKPropertyMenumousebutton, kUInt32, nullptr, MenuMouseButton),
    QK_ROW(kQKPropertyMenuname, kName, nullptr, MenuName),
    QK_ROW(kQKPropertyAcceleratortext, kString, nullptr, AcceleratorText),
    QKObjectRow(kQKPropertyUnicodeacceleratortext, kData, nullptr, QK_GET(getUnicodeAcceleratorTextProperty), nullptr),
    QK_ROW(kQKPropertyAcceleratorkey, kOptionalString, nullptr, AcceleratorKey),
    QK_ROW(kQKPropertyAcceleratormodifiers, kSet, &kQKInterfaceAcceleratorModifiersTypeInfo, AcceleratorModifiers),
    QK_ROW(kQKPropertyMnemonic, kUInt32, nullptr, Mnemonic),
    QKObjectRow(kQKPropertyFormattedwidth, kInt32, nullptr, QK_GET(getFormattedWidthProperty), nullptr),
    QKObjectRow(kQKPropertyFormattedheight, kInt32, nullptr, QK_GET(getFormattedHeightProperty), nullptr),
    QK_ROW(kQKPropertyDefault, kBool, nullptr, Default),
    QK_ROW(kQKPropertyText, kString, nullptr, Text),
    QK_ROW(kQKPropertyUnicodetext, kData, nullptr, UnicodeText),
    QK_ROW(kQKPropertyIcongravity, kEnum, &QKButton::kGravityTypeInfo, IconGravity),
    QK_ROW(kQKPropertyIcon, kCustom, &QKButton::kIconTypeInfo, Icon),
    QK_ROW(kQKPropertyArmedicon, kCustom, &QKButton::kIconTypeInfo, ArmedIcon),
    QK_ROW(kQKPropertyDisabledicon, kCustom, &QKButton::kIconTypeInfo, DisabledIcon),
    QK_ROW(kQKPropertyHilitedicon, kCustom, &QKButton::kIconTypeInfo, HiliteIcon),
    QK_ROW(kQKPropertyVisitedicon, kCustom, &QKButton::kIconTypeInfo, VisitedIcon),
    QK_ROW(kQKPropertyHovericon, kCustom, &QKButton::kIconTypeInfo, HoverIcon),
    QKObjectRow(kQKPropertyHighlight, kCustom, &kQKInterfaceTriStateTypeInfo,
                QKObjectCardGetter<&QKButton::getHiliteProperty>(), QKObjectCardSetter<&QKButton::setHiliteProperty>()),
    QK_ROW(kQKPropertyMenumode, kEnum, &kQKInterfaceButtonMenuModeTypeInfo, MenuMode),
    LineRow(kQKPropertyHighlight, SetLinesHilite),
    LineRow(kQKPropertyDisabled, SetLinesDisabled),
    LineRow(kQKPropertyEnabled, SetLinesEnabled),
};
static_assert(std::size(kRows) == 45, "the button table's records");

#undef QK_ROW
#undef QK_GET
#undef QK_SET

} // namespace

// The table names the control's table as its base, so the records above only need to cover what a
// button adds or treats differently. The inherited setters overridden in this class have no rows
// of their own here.
const QKPropertyTable kQKButtonPropertyTable = {&kQKControlPropertyTable, uint32_t(std::size(kRows)), kRows};
