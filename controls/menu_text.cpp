// Button menu text (see menu_text.h for the line's grammar). Each line is a span of UTF-16
// units read with one position; every look-ahead is checked against the span's end, so no
// step reads past a line.
#include "controls/menu_text.h"

#include "foundation/unicode/unicode.h"
#include "util/cstring.h"

#include <cstring>

// ---------------------------------------------------------------------------------------
// Tables.

const QKKeyName QKKeyNames[kQKKeyNameCount] = {
    {"f1", 0xffbe},          {"f2", 0xffbf},          {"f3", 0xffc0},         {"f4", 0xffc1},
    {"f5", 0xffc2},          {"f6", 0xffc3},          {"f7", 0xffc4},         {"f8", 0xffc5},
    {"f9", 0xffc6},          {"f10", 0xffc7},         {"f11", 0xffc8},        {"l1", 0xffc8},
    {"f12", 0xffc9},         {"l2", 0xffc9},          {"f13", 0xffca},        {"l3", 0xffca},
    {"f14", 0xffcb},         {"l4", 0xffcb},          {"f15", 0xffcc},        {"l5", 0xffcc},
    {"f16", 0xffcd},         {"l6", 0xffcd},          {"f17", 0xffce},        {"l7", 0xffce},
    {"f18", 0xffcf},         {"l8", 0xffcf},          {"f19", 0xffd0},        {"l9", 0xffd0},
    {"f20", 0xffd1},         {"l10", 0xffd1},         {"f21", 0xffd2},        {"r1", 0xffd2},
    {"f22", 0xffd3},         {"r2", 0xffd3},          {"f23", 0xffd4},        {"r3", 0xffd4},
    {"f24", 0xffd5},         {"r4", 0xffd5},          {"f25", 0xffd6},        {"r5", 0xffd6},
    {"f26", 0xffd7},         {"r6", 0xffd7},          {"f27", 0xffd8},        {"r7", 0xffd8},
    {"f28", 0xffd9},         {"r8", 0xffd9},          {"f29", 0xffda},        {"r9", 0xffda},
    {"f30", 0xffdb},         {"r10", 0xffdb},         {"f31", 0xffdc},        {"r11", 0xffdc},
    {"f32", 0xffdd},         {"r12", 0xffdd},         {"r13", 0xffde},        {"f33", 0xffde},
    {"f34", 0xffdf},         {"r14", 0xffdf},         {"f35", 0xffe0},        {"r15", 0xffe0},
    {"backspace", 0xff08},   {"tab", 0xff09},         {"linefeed", 0xff0a},   {"clear", 0xff0b},
    {"return", 0xff0d},      {"pause", 0xff13},       {"scroll_lock", 0xff14}, {"sys_req", 0xff15},
    {"escape", 0xff1b},      {"delete", 0xffff},      {"home", 0xff50},       {"left", 0xff51},
    {"up", 0xff52},          {"right", 0xff53},       {"down", 0xff54},       {"end", 0xff57},
    {"page_up", 0xff55},     {"pgup", 0xff55},        {"page_down", 0xff56},  {"pgdown", 0xff56},
    {"begin", 0xff58},       {"select", 0xff60},      {"print", 0xff61},      {"execute", 0xff62},
    {"insert", 0xff63},      {"undo", 0xff65},        {"redo", 0xff66},       {"menu", 0xff67},
    {"find", 0xff68},        {"cancel", 0xff69},      {"break", 0xff6b},      {"mode_switch", 0xff7e},
    {"script_switch", 0xff7e}, {"num_lock", 0xff7f},  {"help", 0x1004ff6a},   {"kp_space", 0xff80},
    {"kp_tab", 0xff89},      {"kp_enter", 0xff8d},    {"enter", 0xff8d},      {"kp_f1", 0xff91},
    {"kp_f2", 0xff92},       {"kp_f3", 0xff93},       {"kp_f4", 0xff94},      {"kp_begin", 0xff95},
    {"kp_home", 0xff96},     {"kp_left", 0xff97},     {"kp_up", 0xff98},      {"kp_right", 0xff99},
    {"kp_down", 0xff9a},     {"kp_end", 0xff9d},      {"kp_insert", 0xff9e},  {"kp_delete", 0xff9f},
    {"kp_page_up", 0xff9b},  {"kp_page_down", 0xff9c}, {"kp_equal", 0xffbd},  {"kp_multiply", 0xffaa},
    {"kp_add", 0xffab},      {"kp_separator", 0xffac}, {"kp_subtract", 0xffad}, {"kp_decimal", 0xffae},
    {"kp_divide", 0xffaf},   {"kp_0", 0xffb0},        {"kp_1", 0xffb1},       {"kp_2", 0xffb2},
    {"kp_3", 0xffb3},        {"kp_4", 0xffb4},        {"kp_5", 0xffb5},       {"kp_6", 0xffb6},
    {"kp_7", 0xffb7},        {"kp_8", 0xffb8},        {"kp_9", 0xffb9},       {"space", 0x20},
};

// ScanModifiers takes the first entry that begins the text, so a word has to stand before any
// shorter word that begins it. With "opt" ahead of "option", the text "option a" would match "opt"
// and leave "ion a" as the key text.
const QKModifierWord QKModifierWords[kQKModifierWordCount] = {
    {"shift", kQKMenuModifierShift},     {"@", kQKMenuModifierShift},      {"option", kQKMenuModifierAlt},
    {"opt", kQKMenuModifierAlt},         {"alt", kQKMenuModifierAlt},      {"#", kQKMenuModifierAlt},
    {"control", kQKMenuModifierControl}, {"ctrl", kQKMenuModifierControl}, {"%", kQKMenuModifierControl},
    {"command", kQKMenuModifierControl}, {"cmd", kQKMenuModifierControl},  {"^", kQKMenuModifierControl},
};

// ---------------------------------------------------------------------------------------
// The descriptor.

QKMenuItemDescriptor::QKMenuItemDescriptor(uint8_t mode)
    : depth(0), label(QKValueRetain(kQKEmptyString)), flags(0), accelerator_key(0),
      accelerator_key_name(QKValueRetain(kQKEmptyString)), accelerator_modifiers(0), mnemonic(0),
      tag(QKValueRetain(kQKEmptyString)), menu_mode(mode) {}

// Each string gains a reference of its own, so the copy and its source can be destroyed in either
// order.
QKMenuItemDescriptor::QKMenuItemDescriptor(const QKMenuItemDescriptor &other)
    : depth(other.depth), label(QKValueRetain(other.label)), flags(uint8_t(other.flags & kQKMenuItemFlagBits)),
      accelerator_key(other.accelerator_key), accelerator_key_name(QKValueRetain(other.accelerator_key_name)),
      accelerator_modifiers(other.accelerator_modifiers), mnemonic(other.mnemonic), tag(QKValueRetain(other.tag)),
      menu_mode(other.menu_mode) {}

// Retains the new value before letting go of the old one. If both are the same string and the slot
// holds its last reference, releasing first would destroy it; this order also makes
// self-assignment of a descriptor harmless.
static void Replace(QKStringRef &x_slot, QKStringRef value) {
    QKStringRef old = x_slot;
    x_slot = QKValueRetain(value);
    QKValueRelease(old);
}

QKMenuItemDescriptor &QKMenuItemDescriptor::operator=(const QKMenuItemDescriptor &other) {
    depth = other.depth;
    Replace(label, other.label);
    // Flag bits 4-7 of the target stay as they were; only the low four come from the other
    // descriptor.
    flags = uint8_t((flags & ~kQKMenuItemFlagBits) | (other.flags & kQKMenuItemFlagBits));
    accelerator_key = other.accelerator_key;
    Replace(accelerator_key_name, other.accelerator_key_name);
    accelerator_modifiers = other.accelerator_modifiers;
    mnemonic = other.mnemonic;
    Replace(tag, other.tag);
    menu_mode = other.menu_mode;
    return *this;
}

QKMenuItemDescriptor::~QKMenuItemDescriptor() {
    QKValueRelease(label);
    QKValueRelease(accelerator_key_name);
    QKValueRelease(tag);
}

// ReadPrefix counts tabs only while depth is 0, and ReadLabel takes a mnemonic only while that
// field is 0, so a descriptor used for one line has to pass through here before the next.
void QKMenuItemDescriptor::reset() {
    depth = 0;
    Replace(label, kQKEmptyString);
    flags = uint8_t(flags & ~kQKMenuItemFlagBits);
    accelerator_key = 0;
    Replace(accelerator_key_name, kQKEmptyString);
    accelerator_modifiers = 0;
    mnemonic = 0;
    Replace(tag, kQKEmptyString);
}

// ---------------------------------------------------------------------------------------
// Caseless matching of the tables' ASCII words.

static uint32_t Fold(char16_t unit) {
    // Only the text is folded, to lower case, so the words in both tables must be written in lower
    // case to match at all.
    if (unit < 0x80)
        return (unit >= 'A' && unit <= 'Z') ? uint32_t(unit + 32) : unit;
    // A surrogate half folds to nothing that matches an ASCII word.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return unit;
    // Simple case folding takes a few characters from outside ASCII to ASCII letters, such as
    // U+212A (the Kelvin sign) to "k", so a unit above 0x7F can still match a table word.
    return QKUnicodeMapCodepoint(unit, kQKUnicodePropertySimpleCaseFolding);
}

// Whether the units begin with the word (length of the word, at most count units read).
static bool StartsWithWord(const char16_t *units, uint32_t count, const char *word) {
    uint32_t i = 0;
    // The count is tested before the unit is read, so a text that ends inside the word fails
    // without a read past its end.
    for (; word[i] != '\0'; i++)
        if (i >= count || Fold(units[i]) != uint32_t(uint8_t(word[i])))
            return false;
    return true;
}

static bool IsWord(const char16_t *units, uint32_t count, const char *word) {
    // The lengths have to agree as well, because a prefix test alone would accept "f10" for the
    // entry "f1".
    return std::strlen(word) == count && StartsWithWord(units, count, word);
}

// No table entry has the code 0 or an empty name, so 0 can stand for "not found", and an empty
// text gives it too. The code comes back in full width; a caller that stores it in 16 bits narrows
// it itself.
uint32_t QKKeyNameToKeyChars(const char16_t *name, uint32_t length) {
    for (const QKKeyName &entry : QKKeyNames)
        if (IsWord(name, length, entry.name))
            return entry.code;
    return 0;
}

uint32_t QKKeyNameToKey(QKStringRef name) {
    char16_t *units = nullptr;
    uint32_t count = 0;
    // A failed conversion gives the same 0 as an unknown name, so the caller can't tell the two
    // apart. After a successful one the units belong to this function, which frees them once the
    // lookup is done.
    if (name == nullptr || !QKStringConvertToChars(name, units, count))
        return 0;
    uint32_t code = QKKeyNameToKeyChars(units, count);
    QKMemoryDeallocate(units);
    return code;
}

const char *QKKeyToKeyName(uint32_t code) {
    // Table order decides between names that share a code: 0xffc8 gives "f11" rather than "l1",
    // and 0xffde gives "r13" because that entry stands before "f33". The second test lets a stored
    // 0xff6a find "help", whose full code is 0x1004ff6a.
    for (const QKKeyName &entry : QKKeyNames)
        if (entry.code == code || (code <= 0xFFFF && (entry.code & 0xFFFF) == code))
            return entry.name;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// One line.

bool QKMenuIsEscape(const char16_t *line, uint32_t length, uint32_t index, uint8_t menu_mode) {
    // The last unit of a line can't begin an escape, so a "\" there is kept as an ordinary
    // character. This test also guards the read of the next unit below.
    if (length <= 1 || index + 1 >= length)
        return false;
    char16_t c = line[index], next = line[index + 1];
    // The backslash works in every menu mode and before any character, another backslash included.
    if (c == '\\')
        return true;
    if (c == '(' && next == '(')
        return true;
    return menu_mode != kQKMenuModeOption && c == next && (c == '!' || c == '&' || c == '/');
}

namespace {

// The state the three steps share. Each step starts at the position the one before it left, and
// item is the caller's descriptor itself, so results land there at once.
struct LineReader {
    const char16_t *line;
    uint32_t length;
    uint32_t position;
    char16_t *label; // the growing label text
    uint32_t label_length;
    QKMenuItemDescriptor &item;

    uint32_t remaining() const { return length - position; }
    // There is no bounds check because each append goes with at least one unit read from the line.
    // The label therefore can't grow past the position, and a buffer of the line's length is
    // enough.
    void append(char16_t unit) { label[label_length++] = unit; }
};

// Step 1: tabs and marks before the label.
void ReadPrefix(LineReader &r) {
    const uint8_t mode = r.item.menu_mode;
    // Tabs and marks may come in any order: "(\tA" is disabled at depth 1, just as "\t(A" is.
    while (r.position < r.length) {
        char16_t c = r.line[r.position];
        if (c == '\t') {
            // Only the first run of tabs gives the depth. Once it is set, a further tab becomes
            // label text: "\t(\tA" has depth 1 and a label that begins with a tab.
            if (r.item.depth == 0 && mode != kQKMenuModeOption && mode != kQKMenuModeComboBox) {
                while (r.position < r.length && r.line[r.position] == '\t') {
                    r.item.depth++;
                    r.position++;
                }
            } else {
                r.append('\t');
                r.position++;
            }
        } else if (c == '(') {
            // Taken before this "(" is handled, so that the first disabling mark lets the prefix
            // go on while a later "(" is consumed and then ends it. In "(\t(!cA" the second "("
            // stops the scan and the label is "!cA".
            bool was_disabled = (r.item.flags & kQKMenuItemDisabled) != 0;
            // The pair is tested first, so "(((A" is a literal "(" followed by a disabling mark:
            // the item is disabled and its label is "(A".
            if (r.remaining() >= 2 && r.line[r.position + 1] == '(') {
                r.append('(');
                r.position += 2;
            } else {
                r.item.flags |= kQKMenuItemDisabled;
                r.position++;
            }
            if (was_disabled)
                return;
        } else if (c == '!') {
            // A mark needs the character after the "!" and something after that; a lone "!"
            // at the end is left to the label too.
            if ((r.item.flags & (kQKMenuItemRadio | kQKMenuItemHilited)) != 0 || mode == kQKMenuModeOption ||
                r.remaining() <= 2)
                return;
            // Once a mark has set a flag, the test above leaves any further "!" to the label:
            // "!c!rX" is checked with the label "!rX". "!n" sets no flag, so another mark may
            // still follow it, as in "!n!cX".
            char16_t mark = r.line[r.position + 1];
            r.position += 2;
            if (mark == '!')
                r.append('!');
            else if (mark == 'c')
                r.item.flags |= kQKMenuItemHilited;
            else if (mark == 'r')
                r.item.flags |= kQKMenuItemRadio | kQKMenuItemHilited;
            else if (mark != 'n')
                r.item.flags |= kQKMenuItemRadio;
        } else {
            return;
        }
    }
}

// Step 2: the label up to the line's end or its "/"; answers whether a "/" ended it.
bool ReadLabel(LineReader &r) {
    const bool option = r.item.menu_mode == kQKMenuModeOption;
    while (r.position < r.length) {
        char16_t c = r.line[r.position];
        // Escapes are tested before "&" and "/", so a doubled one never counts as a mnemonic or as
        // the label's end. "Cut//Copy/X" gives the label "Cut/Copy" and leaves "X" for the
        // accelerator.
        if (QKMenuIsEscape(r.line, r.length, r.position, r.item.menu_mode)) {
            r.append(r.line[r.position + 1]);
            r.position += 2;
            continue;
        }
        if (!option) {
            if (c == '&' && r.position + 1 < r.length && r.item.mnemonic == 0) {
                // The marked character is the next one to be appended, hence the plus one: in
                // "E&xit" the label holds one unit at the "&", so the mnemonic is 2, the "x". A
                // later single "&" finds the field set and stays in the label.
                r.item.mnemonic = r.label_length + 1;
                r.position++;
                continue;
            }
            if (c == '/') {
                // Steps over the "/", because the accelerator text is taken to start at the
                // reader's position.
                r.position++;
                return true;
            }
        }
        r.append(c);
        r.position++;
    }
    // Without a "/" the third step doesn't run, so a "|" in such a line is part of the label.
    return false;
}

// The modifier words before the key; answers where the key text starts.
uint32_t ScanModifiers(const char16_t *text, uint32_t count, uint8_t &r_modifiers) {
    uint32_t p = 0;
    // At least two units must be left to go on, which keeps a lone last character for the key: in
    // "##" the first is the Alt modifier and the second the key, and in "ctrl " the space is the
    // key.
    while (count - p >= 2) {
        if (text[p] == ' ') {
            p++;
            continue;
        }
        const QKModifierWord *found = nullptr;
        // A word needs no space after it, so "ctrlshiftf1" reads like "ctrl shift f1": two
        // modifiers, then "f1" as the key text.
        for (const QKModifierWord &word : QKModifierWords)
            if (StartsWithWord(text + p, count - p, word.word)) {
                found = &word;
                break;
            }
        if (found == nullptr)
            break;
        r_modifiers |= found->mask;
        p += uint32_t(std::strlen(found->word));
    }
    return p;
}

// The slot must already hold a reference. It is released only after the new string exists, so a
// failure leaves the old value in place; the new string's own reference moves into the slot
// without another retain.
bool MakeString(const char16_t *units, uint32_t count, QKStringRef &x_slot) {
    QKStringRef made = nullptr;
    if (!QKStringCreateWithChars(units, count, made))
        return false;
    QKValueRelease(x_slot);
    x_slot = made;
    return true;
}

// Step 3: the text after the "/" (from the reader's position): the tag after the line's
// last "|" when something follows it, and the accelerator before that.
bool ReadAcceleratorAndTag(LineReader &r) {
    uint32_t end = r.length;
    // The index runs one past the unit it tests, so the unsigned count can stop at the position
    // without wrapping. In "Cut/X|cut" it stops at 6: the tag is the three units from there, and
    // end becomes 5, leaving "X" as the accelerator.
    for (uint32_t i = r.length; i > r.position; i--)
        if (r.line[i - 1] == '|') {
            // A "|" at the very end leaves no tag; one before the "/" (not found here)
            // belongs to the label.
            if (i < r.length) {
                if (!MakeString(r.line + i, r.length - i, r.item.tag))
                    return false;
                end = i - 1;
            }
            break;
        }
    const uint8_t mode = r.item.menu_mode;
    // The tag has been stored by now, so menus of other modes still get it even though their
    // accelerator text is ignored.
    if (mode != kQKMenuModePulldown && mode != kQKMenuModeTabbed)
        return true;
    const char16_t *text = r.line + r.position;
    // Can't go below zero, since a "|" is looked for only from the position on. It is 0 for
    // "Cut/|cut", which leaves both key and modifiers at 0.
    uint32_t count = end - r.position;
    uint16_t key = 0;
    uint8_t modifiers = 0;
    if (count == 1) {
        key = text[0];
        // Control is implied only for a single character: "Save/S" is Control and "S", while
        // "Save/alt S" has Alt alone. The key keeps the case it was written in.
        modifiers = kQKMenuModifierControl;
    } else if (count >= 2) {
        uint32_t p = ScanModifiers(text, count, modifiers);
        uint32_t left = count - p;
        if (left == 1) {
            key = text[p];
        } else if (left >= 2) {
            // For "ctrl f1" the scan stops at 5 and the two units left name the key 0xffbe.
            uint32_t code = QKKeyNameToKeyChars(text + p, left);
            if (code != 0) {
                key = uint16_t(code);
                if (!MakeString(text + p, left, r.item.accelerator_key_name))
                    return false;
            } else {
                // Text that names no key drops the modifiers read before it too, so "ctrl foo"
                // sets no accelerator at all.
                modifiers = 0;
            }
        }
    }
    // Shift is kept only with a key that counts as alphabetic: "shift a" keeps it, while "shift 1"
    // is stored as a plain "1".
    if (!QKUnicodeIsAlphabetic(key))
        modifiers = uint8_t(modifiers & ~kQKMenuModifierShift);
    r.item.accelerator_key = key;
    r.item.accelerator_modifiers = modifiers;
    return true;
}

} // namespace

// Runs the three steps in order on one reader. When a string can't be made, the descriptor keeps
// whatever was read until then, so its contents are of use only after a true result.
bool QKMenuParseLine(const char16_t *line, uint32_t length, char16_t *r_label_text,
                     QKMenuItemDescriptor &x_descriptor) {
    LineReader r{line, length, 0, r_label_text, 0, x_descriptor};
    ReadPrefix(r);
    bool slash = ReadLabel(r);
    // The label is complete once ReadLabel returns, as the third step appends nothing to the
    // buffer.
    if (!MakeString(r.label, r.label_length, x_descriptor.label))
        return false;
    // An "&" just before the "/" names no character of the label.
    if (x_descriptor.mnemonic > r.label_length)
        x_descriptor.mnemonic = 0;
    return !slash || ReadAcceleratorAndTag(r);
}

// ---------------------------------------------------------------------------------------
// The whole text.

bool QKButtonParseMenuText(QKStringRef text, QKMenuItemVisitor &visitor, uint8_t menu_mode) {
    char16_t *units = nullptr;
    uint32_t count = 0;
    bool ok = text == nullptr || QKStringGetLength(text) == 0 || QKStringConvertToChars(text, units, count);
    // One label buffer serves every line: no label is longer than its line.
    char16_t *label = nullptr;
    // The label buffer is sized for the whole text, so it fits any line of it. An empty text needs
    // no buffer and goes straight from start to end.
    ok = ok && (count == 0 || QKMemoryAllocate(size_t(count) * sizeof(char16_t), label));
    bool has_tags = false;
    // Called even when the conversion or the allocation failed, so a visitor can rely on start and
    // end coming as a pair.
    visitor.start();
    QKMenuItemDescriptor item(menu_mode);
    // An empty line inside the text is still an item, with an empty label and tag. "a\n" gives one
    // item, because the position after its line feed equals the count.
    for (uint32_t p = 0; ok && p < count;) {
        uint32_t e = p;
        while (e < count && units[e] != '\n')
            e++;
        item.reset();
        ok = QKMenuParseLine(units + p, e - p, label, item);
        // The tag takes a second reference to the label's string, so from here on an empty tag
        // means that the label is empty too. It follows that has_tags becomes true for plain
        // labels as well, not just for written tags.
        if (ok && QKStringGetLength(item.tag) == 0)
            Replace(item.tag, item.label);
        if (ok) {
            visitor.item(item);
            if (QKStringGetLength(item.tag) != 0)
                has_tags = true;
        }
        // Steps over the line feed. After a last line without one this is count + 1, which ends
        // the loop just as well.
        p = e + 1;
    }
    visitor.end(has_tags);
    QKMemoryDeallocate(label);
    QKMemoryDeallocate(units);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Lines and item paths.

void QKMenuTextFindLine(QKStringRef text, uint32_t n, uint32_t &r_start, uint32_t &r_length) {
    // Set first, so that n = 0, a null text and a line past the end all leave zeros. An empty
    // first line also answers 0 and 0; a later empty line has its own start.
    r_start = 0;
    r_length = 0;
    uint32_t length = text != nullptr ? QKStringGetLength(text) : 0;
    uint32_t start = 0;
    // For "ab\ncd" and n = 2, the first pass ends at 2 and moves the start to 3; the second ends
    // at 5 and answers start 3, length 2.
    for (uint32_t line = 1; n != 0 && start < length; line++) {
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(text, end) != '\n')
            end++;
        if (line == n) {
            r_start = start;
            r_length = end - start;
            return;
        }
        start = end + 1;
    }
}

// Counts the lines as the parser does: "a\nb" and "a\nb\n" both have two, and "\n" has one.
uint32_t QKMenuTextCountLines(QKStringRef text) {
    uint32_t length = text != nullptr ? QKStringGetLength(text) : 0;
    uint32_t lines = 0;
    for (uint32_t i = 0; i < length; i++)
        if (QKStringGetCharAtIndex(text, i) == '\n')
            lines++;
    // A last line without its line feed.
    if (length != 0 && QKStringGetCharAtIndex(text, length - 1) != '\n')
        lines++;
    return lines;
}

namespace {

// Keeps the name at each depth of the item being walked until the n-th item.
class PathFinder : public QKMenuItemVisitor {
public:
    explicit PathFinder(uint32_t n) : m_n(n) {}
    ~PathFinder() override {
        for (uint32_t i = 0; i < kLevels; i++)
            QKValueReleaseAny(m_names[i]);
    }
    void start() override {}
    void item(const QKMenuItemDescriptor &descriptor) override {
        // The parser goes on through the whole text, so items after the n-th are ignored here to
        // keep the path as that item left it.
        if (m_walked >= m_n)
            return;
        // One level deeper at most, and only below a level that holds an item.
        uint32_t depth = m_depth;
        // Written depths 0, 3, 3, 1 become 0, 1, 2, 1: each deeper item goes down a single step
        // from the level reached. The first item lands at level 0 whatever its tabs, and the limit
        // keeps the index within m_names.
        if (descriptor.depth > m_depth && m_depth < kLevels - 1 && m_walked != 0)
            depth = m_depth + 1;
        else if (descriptor.depth < m_depth)
            depth = descriptor.depth;
        m_depth = depth;
        // The slot may hold the name of an earlier item at this level. Slots below it keep their
        // old names, which does no harm: join reads no further than m_depth, and going down again
        // replaces the next slot first.
        QKValueReleaseAny(m_names[depth]);
        // Needs its own reference, because the parser resets and reuses the descriptor for the
        // next line.
        m_names[depth] = static_cast<QKStringRef>(QKValueRetain(descriptor.tag));
        m_walked++;
    }
    void end(bool) override {}

    uint32_t walked() const { return m_walked; }
    bool join(QKStringRef &r_path) const {
        r_path = nullptr;
        if (!QKStringCreateMutable(0, r_path))
            return false;
        bool ok = true;
        // With no item walked the result is an empty string, not null. Otherwise levels 0 to
        // m_depth are all filled, since a level is entered only from the one above it.
        for (uint32_t i = 0; ok && m_walked != 0 && i <= m_depth; i++) {
            if (i != 0)
                ok = QKStringAppendChar(r_path, '|');
            ok = ok && (m_names[i] == nullptr || QKStringAppend(r_path, m_names[i]));
        }
        if (!ok) {
            // A partly built path is dropped, so on failure the caller gets null and has nothing
            // to release.
            QKValueRelease(r_path);
            r_path = nullptr;
        }
        return ok;
    }

private:
    static constexpr uint32_t kLevels = 31;
    uint32_t m_n;
    uint32_t m_walked = 0;
    uint32_t m_depth = 0;
    QKStringRef m_names[kLevels] = {};
};

} // namespace

bool QKMenuTextFindItemPath(QKStringRef text, uint8_t menu_mode, uint32_t n, QKStringRef &r_path,
                            uint32_t &r_walked) {
    PathFinder finder(n);
    bool ok = QKButtonParseMenuText(text, finder, menu_mode);
    r_walked = finder.walked();
    // The path is built even when parsing failed, so r_path is assigned either way: the path of
    // the last item walked, or null if join itself failed.
    return finder.join(r_path) && ok;
}
