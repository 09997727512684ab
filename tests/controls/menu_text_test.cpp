// The menu-text parser through a recording visitor: one table of lines with the descriptor
// each gives in its menu mode, the line split and the visitor's call order, and the two
// tables against the lists as the engine's documentation writes them.
#include "test_support.h"

#include "controls/menu_text.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs menu texts through the parser and compares what a recording visitor was told with the
// expected items. Parse feeds a Recorder, which copies each descriptor into an Item of plain
// strings, and Describe flattens an Item into one line, so a single comparison covers its fields
// and a failure prints them all. Ascii makes the strings printable: units from 0x80 up become hex,
// such as <00E9>, and null becomes empty text. Further tests call the line parser, the escape
// predicate and the key and modifier tables directly.
std::string Ascii(QKStringRef s) {
    std::string out;
    if (s == nullptr)
        return out;
    for (uint32_t i = 0; i < QKStringGetLength(s); i++) {
        char16_t u = QKStringGetCharAtIndex(s, i);
        if (u < 0x80) {
            out += char(u);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "<%04X>", unsigned(u));
            out += hex;
        }
    }
    return out;
}

// The defaults describe an empty line, so Item{} serves as the expected value for one and table
// rows name just what differs.
struct Item {
    uint32_t depth = 0;
    std::string label;
    uint8_t flags = 0;
    // Sixteen bits wide: the key help, listed as 0x1004ff6a, is expected here as 0xff6a.
    uint16_t key = 0;
    std::string key_name;
    uint8_t modifiers = 0;
    // Counts from 1 in the finished label, with 0 for none: "Sa&ve &As" gives 3 for the v, and the
    // second mark stays in the text.
    uint32_t mnemonic = 0;
    std::string tag; // empty here means "the label"
};

std::string Describe(const Item &i) {
    std::ostringstream o;
    // The byte-sized fields are cast to int because a stream would print them as characters. The
    // key is shown in hex, and the stream goes back to decimal for the fields after it.
    o << "depth " << i.depth << " label \"" << i.label << "\" flags " << int(i.flags) << " key " << std::hex
      << i.key << std::dec << " name \"" << i.key_name << "\" modifiers " << int(i.modifiers) << " mnemonic "
      << i.mnemonic << " tag \"" << i.tag << "\"";
    return o.str();
}

// Keeps the order of the calls as well as their content, so a test can check that start comes
// first and end last. The menu modes sit in a list of their own, parallel to the items.
class Recorder : public QKMenuItemVisitor {
public:
    void start() override { calls.push_back("start"); }
    void item(const QKMenuItemDescriptor &d) override {
        calls.push_back("item");
        Item i;
        i.depth = d.depth;
        i.label = Ascii(d.label);
        i.flags = d.flags;
        i.key = d.accelerator_key;
        i.key_name = Ascii(d.accelerator_key_name);
        i.modifiers = d.accelerator_modifiers;
        i.mnemonic = d.mnemonic;
        i.tag = Ascii(d.tag);
        modes.push_back(d.menu_mode);
        items.push_back(i);
    }
    // The flag becomes part of the recorded text, "end tags" or "end", so one comparison of the
    // call list covers it too.
    void end(bool has_tags) override {
        calls.push_back(has_tags ? "end tags" : "end");
    }
    std::vector<std::string> calls;
    std::vector<Item> items;
    std::vector<uint8_t> modes;
};

// For texts that must parse: a failure is reported here, and the recorder is returned with
// whatever it received.
Recorder Parse(const std::u16string &text, uint8_t mode) {
    QKTestString s(text);
    Recorder r;
    EXPECT_TRUE(QKButtonParseMenuText(s.get(), r, mode));
    return r;
}

constexpr uint8_t P = kQKMenuModePulldown;

// A line, the menu mode it is read in and the item it must give. For example "Quit/control shift
// q|quit" gives label Quit, key q, modifiers 2 + 1 = 3 and tag quit. A lone character after the
// slash implies control, so "Open/O" has modifiers 2. The mode matters: "Copy/C" loses its
// accelerator in a popup, while in an option menu the whole text stays as the label.
struct LineCase {
    std::u16string line;
    uint8_t mode;
    Item want;
};

// Each case names only the fields that differ from a plain item.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const LineCase kLines[] = {
    // Accelerators.
    {u"Open/O", P, {.label = "Open", .key = 'O', .modifiers = 2}},
    {u"Quit/control shift q|quit", P, {.label = "Quit", .key = 'q', .modifiers = 3, .tag = "quit"}},
    {u"Help/f1", P, {.label = "Help", .key = 0xffbe, .key_name = "f1"}},
    {u"X/Alt F4", P, {.label = "X", .key = 0xffc1, .key_name = "F4", .modifiers = 4}},
    {u"X/help", P, {.label = "X", .key = 0xff6a, .key_name = "help"}},
    {u"X/@1", P, {.label = "X", .key = '1'}},
    {u"X/@x", P, {.label = "X", .key = 'x', .modifiers = 1}},
    {u"X/shift \u00e9", P, {.label = "X", .key = 0xe9, .modifiers = 1}},
    {u"X/shift escape", P, {.label = "X", .key = 0xff1b, .key_name = "escape"}},
    {u"X/CTRL SHIFT Z", P, {.label = "X", .key = 'Z', .modifiers = 3}},
    {u"X/option q", P, {.label = "X", .key = 'q', .modifiers = 4}},
    {u"X/controlq", P, {.label = "X", .key = 'q', .modifiers = 2}},
    {u"X/#%@k", P, {.label = "X", .key = 'k', .modifiers = 7}},
    {u"X/cmd", P, {.label = "X", .modifiers = 2}},
    {u"X/ctrl nosuchkey", P, {.label = "X"}},
    {u"X/con", P, {.label = "X"}},
    {u"T/t", kQKMenuModeTabbed, {.label = "T", .key = 't', .modifiers = 2}},
    {u"Copy/C", kQKMenuModePopup, {.label = "Copy"}},
    {u"Copy/C", kQKMenuModeCascade, {.label = "Copy"}},
    {u"Copy/C", kQKMenuModeComboBox, {.label = "Copy"}},
    {u"Copy/C", kQKMenuModeOption, {.label = "Copy/C"}},
    {u"Save/S|save", kQKMenuModePopup, {.label = "Save", .tag = "save"}},
    // Tags.
    {u"a|b", P, {.label = "a|b"}},
    {u"Name/|", P, {.label = "Name", .key = '|', .modifiers = 2}},
    {u"N|x/y", P, {.label = "N|x", .key = 'y', .modifiers = 2}},
    {u"A/x|y|", P, {.label = "A"}},
    // Prefix marks.
    {u"\t(Save", P, {.depth = 1, .label = "Save", .flags = kQKMenuItemDisabled}},
    {u"\t\tA\tB", P, {.depth = 2, .label = "A\tB"}},
    {u"\t(\tC", P, {.depth = 1, .label = "\tC", .flags = kQKMenuItemDisabled}},
    {u"\tA", kQKMenuModeOption, {.label = "\tA"}},
    {u"\tA", kQKMenuModeComboBox, {.label = "\tA"}},
    {u"!cBold", P, {.label = "Bold", .flags = kQKMenuItemHilited}},
    {u"!rLeft", P, {.label = "Left", .flags = kQKMenuItemRadio | kQKMenuItemHilited}},
    {u"!nPlain", P, {.label = "Plain"}},
    {u"!xOff", P, {.label = "Off", .flags = kQKMenuItemRadio}},
    {u"!!A", P, {.label = "!A"}},
    {u"!!!cA", P, {.label = "!A", .flags = kQKMenuItemHilited}},
    {u"!c!rX", P, {.label = "!rX", .flags = kQKMenuItemHilited}},
    {u"!c", P, {.label = "!c"}},
    {u"!", P, {.label = "!"}},
    {u"!cA", kQKMenuModeOption, {.label = "!cA"}},
    {u"((x", P, {.label = "(x"}},
    {u"(!c(((z", P, {.label = "((z", .flags = kQKMenuItemDisabled | kQKMenuItemHilited}},
    {u"(", P, {.flags = kQKMenuItemDisabled}},
    // Label escapes and mnemonics.
    {u"&File", P, {.label = "File", .mnemonic = 1}},
    {u"Sa&ve &As", P, {.label = "Save &As", .mnemonic = 3}},
    {u"A&&B", P, {.label = "A&B"}},
    {u"A&", P, {.label = "A&"}},
    {u"A&/B", P, {.label = "A", .key = 'B', .modifiers = 2}},
    {u"A&B/C", kQKMenuModeOption, {.label = "A&B/C"}},
    {u"A&&B!!C//D", kQKMenuModeOption, {.label = "A&&B!!C//D"}},
    {u"A((B\\/C", kQKMenuModeOption, {.label = "A(B/C"}},
    {u"a//b", P, {.label = "a/b"}},
    {u"\\(x", P, {.label = "(x"}},
    {u"a\\/b/c", P, {.label = "a/b", .key = 'c', .modifiers = 2}},
    {u"A\\", P, {.label = "A\\"}},
    {u"\\", P, {.label = "\\"}},
};
#pragma GCC diagnostic pop

TEST(MenuText, EachLineGivesItsDescriptor) {
    for (const LineCase &c : kLines) {
        Recorder r = Parse(c.line, c.mode);
        // A text without a line feed is one item; the assertion also protects the indexing below.
        ASSERT_EQ(r.items.size(), 1u) << Ascii(QKTestString(c.line).get());
        Item want = c.want;
        // A line without a tag is tagged with its label, so rows leave the tag out and it is
        // filled in here. For "(" both stay empty.
        if (want.tag.empty())
            want.tag = want.label;
        EXPECT_EQ(Describe(r.items[0]), Describe(want)) << "line \"" << Ascii(QKTestString(c.line).get())
                                                        << "\" mode " << int(c.mode);
        EXPECT_EQ(r.modes[0], c.mode);
    }
}

TEST(MenuText, LinesSplitAtLineFeedsAndTheVisitorSeesStartItemsEnd) {
    Recorder r = Parse(u"a\n\n\tb/B\n", P);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"start", "item", "item", "item", "end tags"}));
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(Describe(r.items[1]), Describe(Item{})) << "an empty line is an empty item";
    EXPECT_EQ(r.items[2].depth, 1u);
    EXPECT_EQ(r.items[2].key, 'B');
    // Each line starts afresh: nothing of line 3 leaks from line 1 and back.
    EXPECT_EQ(r.items[0].key, 0);

    // Empty text has no lines, so no item is sent, yet start and end still come as a pair. Null
    // text behaves the same way below.
    Recorder empty = Parse(u"", P);
    EXPECT_EQ(empty.calls, (std::vector<std::string>{"start", "end"}));
    Recorder blanks = Parse(u"\n\n", P);
    EXPECT_EQ(blanks.calls, (std::vector<std::string>{"start", "item", "item", "end"}))
        << "empty labels leave every tag empty";
    Recorder null_text;
    EXPECT_TRUE(QKButtonParseMenuText(nullptr, null_text, P));
    EXPECT_EQ(null_text.calls, (std::vector<std::string>{"start", "end"}));
}

TEST(MenuText, NativeAndUnicodeTextReadAlike) {
    QKStringRef native = nullptr;
    // Nine bytes, with 0xe9 as the native e acute. Both forms must give the unit 0x00e9 in the
    // label and as the key.
    ASSERT_TRUE(QKStringCreateWithNativeChars("Caf\xe9/\xe9\n(B", 9, native));
    Recorder a;
    EXPECT_TRUE(QKButtonParseMenuText(native, a, P));
    QKValueRelease(native);
    Recorder b = Parse(u"Caf\u00e9/\u00e9\n(B", P);
    ASSERT_EQ(a.items.size(), 2u);
    ASSERT_EQ(b.items.size(), 2u);
    for (size_t i = 0; i < 2; i++)
        EXPECT_EQ(Describe(a.items[i]), Describe(b.items[i]));
    EXPECT_EQ(a.items[0].key, 0xe9);
}

// Fails the first allocation, then the second and so on, until a run finishes without reaching the
// failing one. Each stopped run must return false, still call start and end, and have sent only
// complete items that match the start of the full list.
TEST(MenuText, RunningOutOfMemoryStopsTheParseButTheVisitorStillEnds) {
    QKTestString text(u"&File/F\n\tQuit/control q|quit\nHelp/f1\n(x");
    Recorder full = Parse(text.units(), P);
    ASSERT_EQ(full.items.size(), 4u);
    // Starts true so that the loop runs at least once; afterwards it says whether the last run hit
    // its failure.
    bool fired = true;
    for (uint32_t n = 1; fired && n < 200; n++) {
        Recorder r;
        QKMemoryArmFailure(n, false);
        bool ok = QKButtonParseMenuText(text.get(), r, P);
        // Read before the disarming call on the next line. That call is needed even when nothing
        // fired, because the failure is then still pending and could hit a later allocation.
        fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        EXPECT_EQ(ok, !fired) << n;
        ASSERT_GE(r.calls.size(), 2u) << n;
        EXPECT_EQ(r.calls.front(), "start") << n;
        // Three characters match both "end" and "end tags"; a parse that was cut short may have
        // seen either case.
        EXPECT_EQ(r.calls.back().substr(0, 3), "end") << n;
        ASSERT_LE(r.items.size(), full.items.size());
        for (size_t i = 0; i < r.items.size(); i++)
            EXPECT_EQ(Describe(r.items[i]), Describe(full.items[i])) << "allocation " << n << " item " << i;
        if (!fired) {
            EXPECT_EQ(r.items.size(), full.items.size());
        }
    }
    // Tells the two ways out of the loop apart: a run without a failure, or the limit of 200
    // attempts.
    EXPECT_FALSE(fired) << "the parse makes a bounded number of allocations";
}

// An escape needs a unit after it, so a lone backslash at the end of a line is not one. Doubled
// "(", "!", "&" and "/" count in a pulldown menu, but in an option menu just the backslash and
// "((" do. The index must be at the first of the pair: in "a!!" 1 is an escape and 2 is not.
TEST(MenuText, EscapePredicate) {
    struct Case {
        std::u16string line;
        uint32_t index;
        uint8_t mode;
        bool escape;
    } cases[] = {
        {u"\\x", 0, P, true},  {u"\\", 0, P, false},   {u"a\\", 1, P, false}, {u"((", 0, P, true},
        {u"(x", 0, P, false},  {u"!!", 0, P, true},    {u"&&", 0, P, true},   {u"//", 0, P, true},
        {u"!!", 0, kQKMenuModeOption, false},          {u"&&", 0, kQKMenuModeOption, false},
        {u"//", 0, kQKMenuModeOption, false},          {u"\\/", 0, kQKMenuModeOption, true},
        {u"((", 0, kQKMenuModeOption, true},           {u"a!!", 2, P, false}, {u"a!!", 1, P, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKMenuIsEscape(c.line.data(), uint32_t(c.line.size()), c.index, c.mode), c.escape)
            << Ascii(QKTestString(c.line).get()) << " at " << c.index << " mode " << int(c.mode);
}

TEST(MenuText, LineParserReadsNothingBeyondItsLength) {
    // The units after the span would change every answer if they were read.
    const std::u16string text = u"!c&/Xctrl shift q|tag";
    // Takes every prefix, from the empty line to the whole text, so the end falls once inside each
    // mark, word and tag.
    for (uint32_t length = 0; length <= text.size(); length++) {
        // This buffer holds exactly the units of the prefix, with nothing after them to read.
        std::vector<char16_t> line(text.begin(), text.begin() + length);
        std::vector<char16_t> label(length + 1);
        QKMenuItemDescriptor d(P);
        ASSERT_TRUE(QKMenuParseLine(line.data(), length, label.data(), d));
        // The same prefix followed by "/@", while the parser is still told the shorter length. A
        // slash read by mistake could start an accelerator or complete a doubled slash, and the
        // fields compared below would then differ.
        std::u16string padded = text.substr(0, length) + u"/@";
        std::vector<char16_t> label2(padded.size() + 1);
        QKMenuItemDescriptor e(P);
        ASSERT_TRUE(QKMenuParseLine(padded.data(), length, label2.data(), e));
        EXPECT_EQ(Ascii(d.label), Ascii(e.label)) << length;
        EXPECT_EQ(d.accelerator_key, e.accelerator_key) << length;
        EXPECT_EQ(d.accelerator_modifiers, e.accelerator_modifiers) << length;
        EXPECT_EQ(Ascii(d.tag), Ascii(e.tag)) << length;
        EXPECT_EQ(d.flags, e.flags) << length;
    }
}

TEST(MenuText, DescriptorAssignmentSharesStringsAndCopiesFlagBits) {
    Recorder r = Parse(u"!rLeft/L|left", P);
    ASSERT_EQ(r.items.size(), 1u);
    QKMenuItemDescriptor a(P);
    std::vector<char16_t> label(16);
    const std::u16string line = u"!rLeft/L|left";
    ASSERT_TRUE(QKMenuParseLine(line.data(), uint32_t(line.size()), label.data(), a));
    // Assignment must leave this extra bit behind and keep the 0x40 that b already has, while the
    // radio and hilited bits come across. The menu mode is copied too, so b changes from popup to
    // pulldown.
    a.flags |= 0x80;
    QKMenuItemDescriptor b(kQKMenuModePopup);
    b.flags = 0x40;
    b = a;
    EXPECT_EQ(b.label, a.label) << "by reference";
    EXPECT_EQ(b.tag, a.tag);
    EXPECT_EQ(b.flags, 0x40 | kQKMenuItemRadio | kQKMenuItemHilited);
    EXPECT_EQ(b.menu_mode, P);
    EXPECT_EQ(b.accelerator_key, 'L');
    // A copy made by construction starts without flags of its own, so the 0x40 of b does not reach
    // it.
    QKMenuItemDescriptor c(b);
    EXPECT_EQ(Ascii(c.tag), "left");
    EXPECT_EQ(c.flags, kQKMenuItemRadio | kQKMenuItemHilited);
}

// The key names as the engine's documentation lists them.
const char kDocumentedKeyNames[] =
    "f1 ffbe, f2 ffbf, f3 ffc0, f4 ffc1, f5 ffc2, f6 ffc3, f7 ffc4, f8 ffc5, f9 ffc6, f10 ffc7, f11 ffc8, l1 ffc8, "
    "f12 ffc9, l2 ffc9, f13 ffca, l3 ffca, f14 ffcb, l4 ffcb, f15 ffcc, l5 ffcc, f16 ffcd, l6 ffcd, f17 ffce, "
    "l7 ffce, f18 ffcf, l8 ffcf, f19 ffd0, l9 ffd0, f20 ffd1, l10 ffd1, f21 ffd2, r1 ffd2, f22 ffd3, r2 ffd3, "
    "f23 ffd4, r3 ffd4, f24 ffd5, r4 ffd5, f25 ffd6, r5 ffd6, f26 ffd7, r6 ffd7, f27 ffd8, r7 ffd8, f28 ffd9, "
    "r8 ffd9, f29 ffda, r9 ffda, f30 ffdb, r10 ffdb, f31 ffdc, r11 ffdc, f32 ffdd, r12 ffdd, r13 ffde, f33 ffde, "
    "f34 ffdf, r14 ffdf, f35 ffe0, r15 ffe0, backspace ff08, tab ff09, linefeed ff0a, clear ff0b, return ff0d, "
    "pause ff13, scroll_lock ff14, sys_req ff15, escape ff1b, delete ffff, home ff50, left ff51, up ff52, "
    "right ff53, down ff54, end ff57, page_up ff55, pgup ff55, page_down ff56, pgdown ff56, begin ff58, "
    "select ff60, print ff61, execute ff62, insert ff63, undo ff65, redo ff66, menu ff67, find ff68, "
    "cancel ff69, break ff6b, mode_switch ff7e, script_switch ff7e, num_lock ff7f, help 1004ff6a, kp_space ff80, "
    "kp_tab ff89, kp_enter ff8d, enter ff8d, kp_f1 ff91, kp_f2 ff92, kp_f3 ff93, kp_f4 ff94, kp_begin ff95, "
    "kp_home ff96, kp_left ff97, kp_up ff98, kp_right ff99, kp_down ff9a, kp_end ff9d, kp_insert ff9e, "
    "kp_delete ff9f, kp_page_up ff9b, kp_page_down ff9c, kp_equal ffbd, kp_multiply ffaa, kp_add ffab, "
    "kp_separator ffac, kp_subtract ffad, kp_decimal ffae, kp_divide ffaf, kp_0 ffb0, kp_1 ffb1, kp_2 ffb2, "
    "kp_3 ffb3, kp_4 ffb4, kp_5 ffb5, kp_6 ffb6, kp_7 ffb7, kp_8 ffb8, kp_9 ffb9, space 20";

// Compares position by position, not as a set, because lookups by code return the first match and
// so depend on the order.
TEST(MenuText, KeyNamesAreTheDocumentedListInOrder) {
    std::vector<std::pair<std::string, uint32_t>> documented;
    std::istringstream in(kDocumentedKeyNames);
    std::string entry;
    while (std::getline(in, entry, ',')) {
        std::istringstream fields(entry);
        std::string name, code;
        // Reading by fields skips the space after each comma, so " f2 ffbf" gives the name f2 and
        // the code 0xffbf.
        fields >> name >> code;
        documented.emplace_back(name, uint32_t(std::stoul(code, nullptr, 16)));
    }
    // Equal sizes are required before the loop, which indexes both lists by the table's count.
    ASSERT_EQ(documented.size(), size_t(kQKKeyNameCount));
    for (uint32_t i = 0; i < kQKKeyNameCount; i++) {
        EXPECT_EQ(QKKeyNames[i].name, documented[i].first) << i;
        EXPECT_EQ(QKKeyNames[i].code, documented[i].second) << documented[i].first;
    }
}

// Names match in any case but only whole: "ENTER" is found, while "f" and "f1 " with its space
// give 0. Where two names share a code, the way back gives the one listed first, so 0xffc8 is f11
// rather than l1, and 0xffde is r13 because it stands before f33.
TEST(MenuText, KeyLookupsTakeTheFirstEntry) {
    struct Case {
        std::u16string name;
        uint32_t code;
    } by_name[] = {{u"F11", 0xffc8}, {u"l1", 0xffc8}, {u"Page_Down", 0xff56}, {u"ENTER", 0xff8d},
                   {u"help", 0x1004ff6a}, {u"space", 0x20}, {u"f1 ", 0}, {u"f", 0}, {u"", 0}, {u"kp_10", 0}};
    for (const Case &c : by_name) {
        QKTestString s(c.name);
        EXPECT_EQ(QKKeyNameToKey(s.get()), c.code) << Ascii(s.get());
    }
    struct Back {
        uint32_t code;
        const char *name;
    } by_code[] = {{0xffc8, "f11"}, {0xffde, "r13"}, {0xff8d, "kp_enter"}, {0xff55, "page_up"},
                   {0xff7e, "mode_switch"}, {0x1004ff6a, "help"}, {0xff6a, "help"}, {0x20, "space"}};
    for (const Back &b : by_code) {
        const char *name = QKKeyToKeyName(b.code);
        ASSERT_NE(name, nullptr) << std::hex << b.code;
        EXPECT_STREQ(name, b.name);
    }
    EXPECT_EQ(QKKeyToKeyName('a'), nullptr);
    EXPECT_EQ(QKKeyToKeyName(0), nullptr);
    EXPECT_EQ(QKKeyToKeyName(0x1000ffbe), nullptr) << "only a 16-bit code matches by its low half";
}

// The order matters because a word may run straight into the key, as in "X/controlq". If opt came
// before option, "option q" would match opt and leave "ion q" behind. The masks are 1 for shift, 2
// for control and 4 for alt. The loop runs to the table's count, so a word added there needs an
// entry in both arrays here.
TEST(MenuText, ModifierWordsAreSearchedInTheirOrder) {
    const char *words[] = {"shift", "@", "option", "opt", "alt", "#", "control", "ctrl", "%", "command", "cmd", "^"};
    const uint8_t masks[] = {1, 1, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2};
    for (uint32_t i = 0; i < kQKModifierWordCount; i++) {
        EXPECT_STREQ(QKModifierWords[i].word, words[i]);
        EXPECT_EQ(QKModifierWords[i].mask, masks[i]) << words[i];
    }
}

} // namespace
