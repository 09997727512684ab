// The grammar of whole scripts over the object model that the script fuzzers share: bytes
// pick statements over cards, buttons, fields, groups and scrollbars (see object_scripts.cpp).
// Header of the fuzz targets only: each includes it once.
#pragma once

#include <cstdint>
#include <string>

namespace {

// Turns the input into a stream of small choices, one byte each, that the grammar below spends in
// reading order. Running out is no error: the stream goes on as zeros, so a sentence begun on the
// last byte still comes out whole.
class Reader {
public:
    // The bytes are borrowed, not copied, so the buffer must outlive the reader and the grammar
    // that reads from it.
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    // Past the end this answers 0 and leaves the position alone, so each later pick takes entry 0
    // of its table or case 0 of its switch.
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // The remainder maps a byte to 0 to count - 1: byte 200 with a count of 26 gives 18. The count
    // must not be 0, and above 256 the higher entries could not be reached from one byte.
    uint32_t pick(uint32_t count) { return byte() % count; }
    // The table's length comes from its type, so a new entry needs no count kept beside it. It
    // does change the divisor, and with it what the same input byte picks from that table.
    template <size_t N> const char *one(const char *const (&words)[N]) { return words[pick(N)]; }
    // A value or text, plain where the build asks for it.
    template <size_t N> const char *text(const char *const (&words)[N]) { return words[pick(N)]; }

private:
    const uint8_t *m_data;
    size_t m_size, m_at = 0;
};

const char *const kControlKinds[] = {"button", "field", "group", "scrollbar", "image"};
// Runs parallel to kControlKinds, with one index used for both: kind 1 is "field" and "f", which
// gives names such as "f2". A kind added to one table needs its prefix at the same place in the
// other.
const char *const kNamePrefixes[] = {"b", "f", "g", "s", "i"};
constexpr uint32_t kControlKindCount = sizeof kControlKinds / sizeof kControlKinds[0];
// The last two entries are numbers that name no ordinary card, one above 16 bits and one negative,
// so that lookups which fail are tried as well.
const char *const kCardRefs[] = {"this card",  "card 1",     "card 2",    "card 3",        "next card",
                                 "prev card",  "last card",  "card \"c1\"", "card \"c2\"", "first card",
                                 "card 70000", "card -1"};
const char *const kGoTargets[] = {"next card",  "prev card", "first card", "last card", "card 2",
                                  "card \"c1\"", "back",      "next marked card", "card 3"};
// Properties of every control, and values for them: words, numbers at the edges, lists,
// rectangles, colours, empty.
const char *const kControlProperties[] = {
    "name",      "visible",   "hilite",       "rect",       "loc",        "width",      "height",
    "textStyle", "textFont",  "textSize",     "textAlign",  "textColor",  "style",      "label",
    "enabled",   "opaque",    "showBorder",   "layer",      "lockText",   "dontWrap",   "tabStops",
    "text",      "htmlText",  "thumbPosition", "endValue",  "startValue", "lineSize",   "backgroundBehavior",
    "showName",  "autoHilite", "traversalOn",  "borderWidth", "margins",  "sharedText", "listBehavior",
    "vScrollbar", "hScrollbar", "radioBehavior", "backColor", "script",   "id",         "number",
    "icon",      "angle",     "repeatCount",  "resizeQuality", "hotSpot", "imageData",  "currentFrame"};
// Each entry is a script expression, not a bare value: it is pasted after "to", so literals carry
// their own quotes and joined texts their own "&". Values are not matched to properties, so any
// property may receive any of them. 65540 does not fit 16 bits (it would wrap to 4), and the
// widest rectangle has the limits of a signed 16-bit number.
const char *const kValues[] = {
    "\"b2\"", "true",       "false",      "0",          "1",         "-1",         "100",      "65540",
    "empty",  "\"10,10,200,100\"", "\"0,0,0,0\"", "\"-32768,-32768,32767,32767\"", "\"bold\"", "\"italic,underline\"",
    "\"plain\"", "\"Courier\"", "\"Tahoma\"", "\"left\"", "\"center\"", "\"right\"", "\"1,2,3\"", "\"rectangle\"",
    "\"checkbox\"", "\"radioButton\"", "\"scrolling\"", "\"transparent\"", "\"opaque\"", "\"red\"", "\"0,0,255\"",
    "\"12\"", "\"a\" & tab & \"b\"", "\"<p><b>x</b> y</p>\"", "\"on mouseUp\" & return & \"end mouseUp\"",
    "\"x\" & return & \"y\"", "2.5", "\"NaN\"", "1e9",
    // A 1 x 1 GIF, for the text of an image.
    "base64Decode(\"R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=\")"};
// Texts that chunks receive: tabs, line ends, right-to-left letters, a surrogate pair.
const char *const kTexts[] = {"\"abc\"",
                              "\"a\" & tab & \"b\"",
                              "\"x\" & return & \"y z\"",
                              "\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\"",
                              "\"ab \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A cd\"",
                              "\"\xF0\x9F\x98\x80\"",
                              "empty",
                              "\"one,two,three\"",
                              "\"3\" & return & \"1\" & return & \"2\"",
                              "\"Zeta alpha\"",
                              "\"\xCE\xB1\xCE\xB2\xCE\xB3\""};
// Besides plain chunks there are a reversed range, position 0, a position counted from the end,
// and a range that runs past any single entry of kTexts.
const char *const kChunks[] = {"char 1",       "char 2 to 4", "word 1",      "word 2",       "line 1",
                               "line 2",       "item 2",      "char -1",     "char 3 to 2",  "word 1 of line 2",
                               "char 1 to 1000", "line 3 to 5", "item 1 of line 1", "char 2",  "char 0"};
const char *const kStyles[] = {"bold", "italic", "underline", "\"bold,italic\"", "plain", "strikeout", "box", "link"};
const char *const kChunkProperties[] = {"textStyle", "textFont",  "textSize", "textColor", "backgroundColor",
                                        "textShift", "imageSource"};
// "i1" and the id of image 1 are there for imageSource: create() names images i1 to i3, so the
// source can be an image the script made. As elsewhere, the value is picked apart from the
// property.
const char *const kChunkValues[] = {"\"bold\"", "\"Courier\"", "24", "\"red\"", "\"0,255,0\"", "3", "empty", "-2",
                                    "\"i1\"", "the id of image 1"};
// Apart from empty, each word occurs in some entry of kTexts, so a find can succeed once such a
// text has been put in a field.
const char *const kFindWords[] = {"\"a\"", "\"b\"", "\"x\"", "\"\xD7\xA9\"", "\"one\"", "empty", "\"z\""};
const char *const kFindForms[] = {"find", "find whole", "find string", "find chars", "find word", "find normal"};
// Each form ends in "of" because statement() appends a field. "sort lines of" stands twice to be
// picked twice as often.
const char *const kSortForms[] = {"sort lines of",         "sort items of",          "sort lines of",
                                  "sort lines descending of", "sort lines numeric of", "sort items numeric of"};
const char *const kReads[] = {"the number of buttons",   "the number of fields",   "the number of groups",
                              "the number of cards",     "the number of controls", "the selectedObject",
                              "the selectedText",        "the foundChunk",         "the number of marked cards",
                              "the short name of this card", "the selectedChunk",  "the stackFileType",
                              "the number of backgrounds"};
// Navigation beyond go: the card stack of push and pop, the recent cards, the default stack.
const char *const kNavigation[] = {"push card",        "pop card",          "push card 2",
                                   "go forward",       "go recent card",    "go to card 1 of stack \"fz\"",
                                   "set the defaultStack to \"fz\"", "go home", "pop card into tCard",
                                   "show cards",       "go to next card of this stack"};
// The selection's own chunks, as a user's selecting and typing leave them (the type, click
// and drag commands take real time between their steps, and stay out).
const char *const kGestures[] = {"select before text of field 1", "select after line 1 of field 1",
                                 "put the selectedLine into tLine",  "select line 2 of field 1",
                                 "put \"z\" into the selection",     "delete the selection",
                                 "put the selectedLoc into tLoc",     "put \"a\" & tab & \"b\" after the selection"};
// Locks and unlocks are picked independently, so they need not balance: a script can end with the
// screen, messages or recent cards still locked.
const char *const kScreenAndMessages[] = {"lock screen", "unlock screen", "lock messages", "unlock messages",
                                          "unlock screen with visual effect dissolve", "lock recent", "unlock recent",
                                          "set the lockText of field 1 to false", "focus on field 1", "send \"mouseUp\" to button 1"};
const char *const kMessages[] = {"newButton",   "newField",    "newGroup",    "newScrollbar", "newCard",
                                 "deleteButton", "deleteField", "deleteGroup", "deleteScrollbar", "deleteCard",
                                 "openCard",    "closeCard",   "preOpenCard", "openStack",    "closeStack",
                                 "newBackground", "deleteBackground", "newImage",   "deleteImage"};

// Builds a script from the top down: script() asks for handlers and statements, and these ask for
// objects, fields and numbers, each taking its bytes from the shared reader. The calls go one way,
// statement() never leading back to handlerStatement(), so generation ends for any input. The
// pieces return their text; only script() and guarded() write to m_out.
class Grammar {
public:
    explicit Grammar(Reader &in) : m_in(in) {}

    // Handlers are read from the input first, then the body of "test". m_out is assigned afresh
    // here, so a second call does not repeat the first script, though it goes on from where the
    // reader stopped. With the single byte 2 as input, two newButton handlers come out, each with
    // "delete the target", and a "test" without statements.
    std::string script() {
        std::string handlers;
        // Up to four handlers of the messages, each guarded against its own recursion.
        uint32_t count = m_in.pick(5);
        for (uint32_t i = 0; i < count; i++)
            handlers += messageHandler();
        // The depth counter starts at 0 before the first statement, because the handlers that the
        // statements set off compare it with 2.
        m_out = "on test\n  global gDepth\n  put 0 into gDepth\n";
        uint32_t statements = 1 + m_in.pick(40);
        // Between 1 and 40 statements are asked for, but the loop also stops when the input runs
        // out; otherwise a short input would be padded with the statement that zeros spell.
        for (uint32_t i = 0; i < statements && m_in.more(); i++)
            guarded(statement(false));
        m_out += "end test\n";
        return handlers + m_out;
    }

    // The pieces below serve other grammars too.
    void guarded(const std::string &line) { m_out += "  try\n    " + line + "\n  catch e\n  end try\n"; }

    // All handlers share the one counter gDepth, so the limit holds across different messages too.
    // If a statement of the test sets off newButton, that handler raises the depth from 0 to 1; a
    // message its own statement sets off raises it to 2; a third one nested inside finds 2 and
    // does nothing. The same message may be picked for more than one handler.
    std::string messageHandler() {
        const char *name = m_in.one(kMessages);
        std::string body = "on " + std::string(name) + "\n  global gDepth\n  if gDepth < 2 then\n    add 1 to gDepth\n";
        uint32_t lines = 1 + m_in.pick(2);
        // Each line has its own try, so an error does not leave the handler before "subtract 1
        // from gDepth". Without that the depth would stay raised, and after two such errors the
        // handlers would do nothing for the rest of the test.
        for (uint32_t i = 0; i < lines; i++)
            body += "    try\n      " + handlerStatement() + "\n    catch e\n    end try\n";
        body += "    subtract 1 from gDepth\n  end if\nend " + std::string(name) + "\n";
        return body;
    }

    // Leans towards what disturbs the operation that sent the message: deleting the target,
    // leaving the card, creating or deleting controls, replacing a field's text. One pick in six
    // falls through to the general statements.
    std::string handlerStatement() {
        switch (m_in.pick(6)) {
        case 0:
            return "delete the target";
        case 1:
            return "go " + std::string(m_in.one(kGoTargets));
        case 2:
            return create();
        case 3:
            return "delete " + control();
        case 4:
            return "put " + std::string(m_in.text(kTexts)) + " into " + field();
        default:
            return statement(true);
        }
    }


    // Only 1 to 3, so that references often meet the few objects a script makes: byte 5 gives "3".
    std::string number() { return std::to_string(1 + m_in.pick(3)); }

    // The kind is read before the form, so its byte is spent even when "control 2" does not use
    // it. Bytes 1, 0, 1 give kind 1, form 0 and number 2: field "f2". Nothing checks that the
    // object exists; the try around the statement takes the error.
    std::string control() {
        uint32_t kind = m_in.pick(kControlKindCount);
        std::string word = kControlKinds[kind];
        switch (m_in.pick(6)) {
        case 0:
            return word + " \"" + kNamePrefixes[kind] + number() + "\"";
        case 1:
            return "last " + word;
        case 2:
            return word + " " + number() + " of " + m_in.one(kCardRefs);
        case 3:
            return "control " + number();
        default:
            return word + " " + number();
        }
    }

    // Fields of the open card, of another card, of a group.
    std::string field() {
        switch (m_in.pick(5)) {
        case 0:
            // The "f" is the field prefix of kNamePrefixes written out, and must stay the same as
            // there for these names to match what create() makes.
            return "field \"f" + number() + "\"";
        case 1:
            return "field " + number() + " of " + m_in.one(kCardRefs);
        case 2:
            return "field 1 of group 1";
        default:
            return "field " + number();
        }
    }

    std::string object() {
        // About one pick in four is a card, so clone, copy and delete also act on whole cards,
        // among them the current one.
        if (m_in.pick(4) == 0)
            return m_in.one(kCardRefs);
        return control();
    }

    std::string create() {
        // The two picks beyond the kinds both mean a card, two in seven. They must be turned away
        // before the tables are indexed, as those have no such entries.
        uint32_t kind = m_in.pick(kControlKindCount + 2);
        if (kind >= kControlKindCount)
            return "create card \"c" + number() + "\"";
        std::string line = std::string("create ") + kControlKinds[kind] + " \"" + kNamePrefixes[kind] + number() + "\"";
        // The group number is not checked against the groups that exist. Names come from only
        // three numbers a kind, so several controls with the same name are common.
        if (m_in.pick(4) == 0)
            line += " in group " + number();
        return line;
    }

    std::string chunkStyle() {
        // Half the picks pair textStyle with a real style; the other half combine any chunk
        // property with any value, fitting or not.
        if (m_in.pick(2) == 0)
            return "set the textStyle of " + std::string(m_in.one(kChunks)) + " of " + field() + " to " +
                   m_in.one(kStyles);
        return "set the " + std::string(m_in.one(kChunkProperties)) + " of " + m_in.one(kChunks) + " of " + field() +
               " to " + m_in.text(kChunkValues);
    }

    std::string statement(bool in_handler) {
        // Handlers draw from cases 0 to 17 only; 18 and up are kept for the body of "test". Byte
        // 44 is therefore case 18 (undo or delete) in the test but case 8 (put a text) in a
        // handler. A new form for both must go below 18 with both counts raised, and the later
        // cases moved up.
        switch (m_in.pick(in_handler ? 18 : 26)) {
        // Two labels on one form double its share; creating objects gets this so that later
        // statements have something to act on.
        case 0:
        case 1:
            return create();
        case 2:
            return "clone " + object();
        case 3:
            return "copy " + object();
        case 4:
            return "paste";
        case 5:
            return "delete " + object();
        case 6:
        case 7:
            return "set the " + std::string(m_in.one(kControlProperties)) + " of " + control() + " to " +
                   m_in.text(kValues);
        case 8:
        case 9:
            return "put " + std::string(m_in.text(kTexts)) + " " + (m_in.pick(3) == 0 ? "after" : "into") + " " +
                   m_in.one(kChunks) + " of " + field();
        case 10:
            return "put " + std::string(m_in.text(kTexts)) + " into " + field();
        case 11:
            return "delete " + std::string(m_in.one(kChunks)) + " of " + field();
        case 12:
            return chunkStyle();
        case 13:
            return std::string(m_in.one(kSortForms)) + " " + field();
        case 14:
            switch (m_in.pick(3)) {
            case 0:
                return std::string(m_in.one(kFindForms)) + " " + m_in.text(kFindWords);
            case 1:
                return std::string(m_in.one(kFindForms)) + " " + m_in.text(kFindWords) + " in " + field();
            default:
                return std::string("sort cards ") + (m_in.pick(2) ? "descending " : "") + "by the short name of this card";
            }
        case 15:
            switch (m_in.pick(4)) {
            case 0:
                return "mark " + std::string(m_in.one(kCardRefs));
            case 1:
                return "mark cards by finding " + std::string(m_in.text(kFindWords));
            case 2:
                return "unmark all cards";
            default:
                return "unmark " + std::string(m_in.one(kCardRefs));
            }
        case 16:
            return "go " + std::string(m_in.one(kGoTargets));
        case 17:
            switch (m_in.pick(5)) {
            case 0:
                return "select " + control();
            case 1:
                return "select " + std::string(m_in.one(kChunks)) + " of " + field();
            case 2:
                return "select empty";
            case 3:
                return "select text of " + field();
            default:
                // The two controls are picked separately and may be the same one, or lie on
                // different cards.
                return "select " + control() + " and " + control();
            }
        case 18:
            return m_in.pick(2) ? "undo" : "delete";
        case 19:
            return "cut " + control();
        case 20:
            switch (m_in.pick(4)) {
            case 0:
                return "group " + control() + " and " + control();
            case 1:
                return "ungroup group " + number();
            case 2:
                return "set the layer of " + control() + " to " + m_in.text(kValues);
            default:
                // The new number comes from the general values, so a card may be asked to move to
                // -1, 65540 or a word.
                return "set the number of " + std::string(m_in.one(kCardRefs)) + " to " + m_in.text(kValues);
            }
        case 21:
            return "put " + std::string(m_in.one(kReads)) + " & the text of " + field() + " into tRead";
        case 22:
            return std::string(m_in.pick(2) ? "show " : "hide ") + control();
        case 23:
            return m_in.one(kNavigation);
        case 24:
            return m_in.one(kGestures);
        // Only pick 25 comes here, as the labels cover 0 to 24. A case added after 24 must raise
        // the count of 26, or this group of lines is no longer reached.
        default:
            return m_in.one(kScreenAndMessages);
        }
    }

    // A reference, so bytes read through the grammar are also gone for any other user of the same
    // reader, which must outlive the grammar.
    Reader &m_in;
    std::string m_out;
};

} // namespace
