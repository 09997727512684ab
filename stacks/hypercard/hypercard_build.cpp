// Building the new stack from the parsed records, and the entry of the conversion.
//
// Every object is a copy of the engine's template of its kind, so that what the older file
// does not say keeps the template's value; properties are set the way a script sets them.
// The new stack has no file name: saving it plainly must not overwrite the older file with
// a file of another format.
#include "stacks/hypercard/hypercard_import.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "controls/button.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "objects/audio_clip.h"
#include "platform/services/file_handle.h"
#include "runtime/globals.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/field/field.h"

namespace {

// These numbers are positions in the engine's template table, counted from kQKTemplateKindFirst,
// so they must stay in step with that table.
enum : uint32_t {
    kTemplateButton = 7,
    kTemplateCard = 8,
    kTemplateField = 9,
    kTemplateGroup = 10,
    kTemplateImage = 11,
    kTemplateStack = 18,
};

// The imported stack's window is placed a little in from the screen's corner.
constexpr int16_t kStackOriginX = 64, kStackOriginY = 64;

// The kind must be one of the constants above, since it is turned into a table index with no range
// check. The slot may hold null, and the callers then construct a plain object instead.
QKObject *Template(uint32_t kind) {
    return QKtemplates[kind - kQKTemplateKindFirst];
}

// The type check is what makes the static_cast valid here and in the callers, which cast the
// result to the class of the kind they asked for. With a missing or mistyped template a fresh
// object stands in. Null means that the object could not be made. The caller owns the result until
// it is appended to something.
QKControl *CloneTemplate(uint32_t kind, uint32_t type) {
    QKObject *model = Template(kind);
    if (model != nullptr && model->getType() == type)
        return static_cast<QKControl *>(model)->clone(false, 0, 0);
    switch (kind) {
    case kTemplateButton: return new (std::nothrow) QKButton;
    case kTemplateField: return new (std::nothrow) QKField;
    case kTemplateGroup: return new (std::nothrow) QKGroup;
    case kTemplateImage: return new (std::nothrow) QKImage;
    default: return nullptr;
    }
}

// Goes through a temporary engine string, which is released on the one path where it was created.
// False means either that the string could not be made or that the object refused the value. The
// builder ignores the result, so a refused property does not stop the conversion.
bool Set(QKObject *object, uint32_t property, const std::string &value) {
    QKStringRef text = nullptr;
    if (!QKStringCreateWithNativeChars(value.data(), uint32_t(value.size()), text))
        return false;
    bool done = object->setPropertyFromString(property, text);
    QKValueRelease(text);
    return done;
}
bool SetBool(QKObject *object, uint32_t property, bool value) {
    return Set(object, property, value ? "true" : "false");
}
bool SetNumber(QKObject *object, uint32_t property, long value) {
    return Set(object, property, std::to_string(value));
}

// Takes the bits that QKHyperCardConvertTextStyle returns, not the older file's own. Each word
// brings its comma and the last comma is cut off: style 5 gives "bold,underline," and then
// "bold,underline". With none of the four bits set the answer is "plain".
std::string StyleText(uint32_t style) {
    std::string out;
    if (style & 1)
        out += "bold,";
    if (style & 2)
        out += "italic,";
    if (style & 4)
        out += "underline,";
    if (style & 8)
        out += "link,";
    if (out.empty())
        return "plain";
    out.pop_back();
    return out;
}

// The id is stored high byte first in bytes 8 to 11. The caller must have checked that the page
// has at least 12 bytes.
uint32_t PageId(const std::vector<uint8_t> &page) {
    return uint32_t(page[8]) << 24 | uint32_t(page[9]) << 16 | uint32_t(page[10]) << 8 | page[11];
}

// The initializers in makeButton are positional, so reordering these members would silently change
// every button style.
struct Look {
    const char *style;
    bool three_d, opaque, border, shadow, hilite_fill, hilite_border, arm_border;
};

// Holds the state of one conversion. The parsed records are borrowed and changed along the way,
// and stack is null until build() creates it. Once failed is set it stays set: the methods may go
// on for a while, but build() checks it at the end and discards the whole stack.
struct Builder {
    explicit Builder(QKHyperCardImport &s) : state(s) {}

    QKHyperCardImport &state;
    QKStack *stack = nullptr;
    bool failed = false;

    // Running out of ids spoils the whole conversion, not just the object that asked, because
    // failed is set here.
    bool newId(uint32_t &r_id) {
        if (!QKHyperCardNewId(r_id)) {
            failed = true;
            return false;
        }
        return true;
    }

    // There are three outcomes. A font found in the table sets font, size and style. An unknown
    // font with a size other than 12, or with some style, falls back to helvetica so that the size
    // and style are kept. An unknown font at plain 12 sets nothing, since build() gives the stack
    // those very values. The loop does not stop at a match, so the last font with the id wins.
    void setFont(QKObject *object, const QKHyperCardPart &part) {
        std::string font;
        for (const QKHyperCardFont &f : state.fonts)
            if (f.id == part.font)
                font = QKHyperCardConvertText(f.name);
        uint32_t style = QKHyperCardConvertTextStyle(part.text_style);
        if (!font.empty()) {
            Set(object, kQKPropertyTextfont, font);
            SetNumber(object, kQKPropertyTextsize, part.size);
            Set(object, kQKPropertyTextstyle, StyleText(style));
        } else if (part.size != 12 || style != 0) {
            Set(object, kQKPropertyTextfont, "helvetica");
            SetNumber(object, kQKPropertyTextsize, part.size);
            Set(object, kQKPropertyTextstyle, StyleText(style));
        }
        // 0xFFFF means that no style is given, but it also has bit 0x0800 set, so it must be ruled
        // out before the bit is tested. Otherwise such parts would turn white.
        if (part.text_style != 0xFFFF && (part.text_style & 0x0800))
            Set(object, kQKPropertyFirstcolor, "255,255,255");
    }

    // Applies what buttons and fields share. The part's old id is kept as the alternate id,
    // because the control's real id is a new one from newId.
    void common(QKControl *control, const QKHyperCardPart &part) {
        Set(control, kQKPropertyName, QKHyperCardConvertText(part.name));
        Set(control, kQKPropertyScript, QKHyperCardConvertScript(part.script));
        control->setAltId(part.id);
        QKRectangle rect;
        rect.x = part.left;
        rect.y = part.top;
        // The right and bottom edges are counted as inside the part, hence the 1: left 10 and
        // right 109 give a width of 100. The subtraction is done in 32 bits so that it cannot
        // overflow 16.
        rect.width = uint16_t(int32_t(part.right) - part.left + 1);
        rect.height = uint16_t(int32_t(part.bottom) - part.top + 1);
        control->setRect(rect);
        // The bit marks a hidden part. When it is clear, the template's visibility is left as it
        // is.
        if (part.flagsWord() & 0x8000)
            control->setFlag(false, kQKObjectFlagVisible);
    }

    // Only the low byte counts, so an alignment of -1, stored as 0xFFFF, reads as 0xFF and means
    // right. Any value other than 1 or 0xFF keeps the alignment the control already has.
    void align(QKControl *control, const QKHyperCardPart &part) {
        uint8_t low = uint8_t(part.align);
        if (low == 1)
            Set(control, kQKPropertyTextalign, "center");
        else if (low == 0xFF)
            Set(control, kQKPropertyTextalign, "right");
    }

    // The part's contents must have been attached before this call, because they are applied here.
    // The returned button has the stack as its parent but is not yet in any list; the caller
    // appends it to a group or to the stack.
    QKControl *makeButton(const QKHyperCardPart &part) {
        QKControl *control = CloneTemplate(kTemplateButton, kQKObjectTypeButton);
        uint32_t id = 0;
        // With no control, newId is not called and no id is used up. With a control but no id, the
        // clone still belongs to this method and has to be deleted.
        if (control == nullptr || !newId(id)) {
            delete control;
            failed = true;
            return nullptr;
        }
        QKButton *button = static_cast<QKButton *>(control);
        button->setParent(stack);
        button->setId(id);
        common(button, part);
        uint16_t flags = part.flagsWord();
        uint32_t family = part.flags2 & 0x0F;
        // These are cleared first so that a template with, say, a shadow does not pass it on to
        // imported buttons. Everything below only has to turn on what the part asks for.
        for (uint32_t p : {kQKPropertyShowborder, kQKPropertyOpaque, kQKPropertyShadow, kQKPropertyTraversalon,
                           kQKPropertyAutohilight, kQKPropertySharedhilite, kQKPropertyShowicon, kQKPropertyShowname,
                           kQKPropertyArmfill, kQKPropertyArmborder, kQKPropertyHilitefill, kQKPropertyHiliteborder})
            SetBool(button, p, false);
        SetNumber(button, kQKPropertyFamily, long(family));
        // The bit has the opposite sense: when it is set, the highlight is kept for each card
        // separately. buttonContent makes the same test, and the two must agree.
        bool shared_hilite = (flags & 0x0010) == 0;
        SetBool(button, kQKPropertySharedhilite, shared_hilite);
        SetBool(button, kQKPropertyShowname, (flags & 0x0080) != 0);
        // A button in a family highlights by itself even when its own flag is clear.
        SetBool(button, kQKPropertyAutohilight, (flags & 0x0020) != 0 || family != 0);
        if (flags & 0x0100)
            SetBool(button, kQKPropertyDisabled, true);
        bool keep_icon = true, keep_align = true;
        // The style number selects a complete look. A number without a case, such as 7, keeps the
        // template's style with the properties cleared above.
        switch (part.style) {
        case 0: applyLook(button, {"rectangle", true, false, false, false, false, false, false}); break;
        case 1: applyLook(button, {"rectangle", true, true, false, false, true, false, false}); break;
        case 2: applyLook(button, {"rectangle", true, true, true, false, true, true, true}); break;
        case 3: applyLook(button, {"roundrect", false, true, true, false, true, false, false}); break;
        case 4: applyLook(button, {"rectangle", false, true, true, true, true, true, false}); break;
        case 5:
        case 6:
            applyLook(button, {part.style == 5 ? "checkbox" : "radiobutton", true, false, false, false, false, false, false});
            // Check boxes and radio buttons take neither an icon nor the part's alignment.
            keep_icon = keep_align = false;
            break;
        case 8:
        case 9:
            applyLook(button, {"standard", true, true, true, false, true, true, true});
            if (part.style == 9)
                SetBool(button, kQKPropertyDefault, true);
            break;
        case 10: applyLook(button, {"oval", false, false, false, false, true, false, false}); break;
        case 11:
            applyLook(button, {"menu", true, true, true, false, false, false, true});
            Set(button, kQKPropertyMenumode, "option");
            Set(button, kQKPropertyTextalign, "center");
            SetNumber(button, kQKPropertyLabelwidth, part.title_width);
            // A popup is centered whatever the part's alignment says, and its icon number is not
            // an icon: it is used below as the menu's chosen item.
            keep_icon = keep_align = false;
            break;
        default: break;
        }
        if (keep_align)
            align(button, part);
        for (const QKHyperCardContent *content : part.contents)
            buttonContent(button, part, *content);
        if (part.style == 11)
            SetNumber(button, kQKPropertyMenuhistory, part.icon);
        // Zero means no icon, either because the part has none to show or because the style rules
        // it out. A button with an icon gets a fixed small font in place of its own.
        uint16_t icon = keep_icon ? QKHyperCardMapIcon(state, part.icon) : 0;
        if (icon != 0) {
            SetNumber(button, kQKPropertyIcon, icon);
            SetBool(button, kQKPropertyShowicon, true);
            Set(button, kQKPropertyTextfont, "textfont");
            SetNumber(button, kQKPropertyTextsize, 9);
            Set(button, kQKPropertyTextstyle, "plain");
            SetNumber(button, kQKPropertyTextheight, 12);
        } else {
            // Line height is four thirds of the text size, in whole numbers: 12 gives 16 and 10
            // gives 13. The fixed 9 and 12 of the icon case keep the same ratio.
            SetNumber(button, kQKPropertyTextheight, long(part.size) * 4 / 3);
            setFont(button, part);
        }
        // A shared highlight is stored under card 0. Highlights that differ from card to card come
        // in through buttonContent instead.
        if (shared_hilite)
            button->setHilite(0, (part.flags2 & 0x40) != 0 ? 1 : 0);
        return button;
    }

    // One kind of record carries two things. For a shared highlight, or for card 0, it is the
    // button's text. Otherwise it is the highlight on that one card, where exactly "1" means on
    // and any other text means off.
    void buttonContent(QKButton *button, const QKHyperCardPart &part, const QKHyperCardContent &content) {
        bool shared_hilite = (part.flagsWord() & 0x0010) == 0;
        if (shared_hilite || content.card_id == 0)
            Set(button, kQKPropertyText, QKHyperCardConvertText(content.text));
        else
            button->setHilite(content.card_id, content.text == "1" ? 1 : 0);
    }

    void applyLook(QKButton *button, const Look &look) {
        Set(button, kQKPropertyStyle, look.style);
        SetBool(button, kQKPropertyThreed, look.three_d);
        SetBool(button, kQKPropertyOpaque, look.opaque);
        SetBool(button, kQKPropertyShowborder, look.border);
        SetBool(button, kQKPropertyShadow, look.shadow);
        SetBool(button, kQKPropertyHilitefill, look.hilite_fill);
        SetBool(button, kQKPropertyHiliteborder, look.hilite_border);
        SetBool(button, kQKPropertyArmborder, look.arm_border);
    }

    // Sets the text for the content's card and then styles it run by run. Text before the first
    // run's offset keeps the field's own look.
    void fieldText(QKField *field, const QKHyperCardContent &content) {
        std::string text = QKHyperCardConvertText(content.text);
        QKStringRef value = nullptr;
        if (!QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), value))
            return;
        field->setText(content.card_id, value, false);
        QKValueRelease(value);
        // Style runs from their offset to the next run's, cut at the text's end.
        for (size_t r = 0; r < content.runs.size(); r++) {
            // With a text of 10 characters and runs at 0 and 4, the ranges are 0 to 4 and 4 to 10.
            // The last run has no successor, so it ends with the text.
            uint32_t start = content.runs[r].offset;
            uint32_t end = r + 1 < content.runs.size() ? content.runs[r + 1].offset : uint32_t(text.size());
            if (end > text.size())
                end = uint32_t(text.size());
            // Skips empty ranges: two runs at the same offset, a run that starts at or past the
            // end of the text, or offsets that go backwards.
            if (start >= end)
                continue;
            std::string font;
            uint16_t size = 0;
            uint32_t style = 0;
            QKHyperCardFindStyle(state, content.runs[r].style, font, size, style);
            applyRun(field, content.card_id, start, end, font, size, style);
        }
    }

    // Changes only what the run states: an empty font name or a size of 0xFFFF leaves that
    // attribute alone. Style elements are only turned on here, never off.
    void applyRun(QKField *field, uint32_t card_id, uint32_t start, uint32_t end, const std::string &font,
                  uint16_t size, uint32_t style) {
        QKExecutionContext ctx(field);
        if (!font.empty()) {
            QKStringRef name = nullptr;
            if (QKStringCreateWithNativeChars(font.data(), uint32_t(font.size()), name)) {
                field->setTextFontOfCharRange(ctx, card_id, int32_t(start), int32_t(end), name);
                QKValueRelease(name);
            }
        }
        if (size != 0xFFFF) {
            uint32_t value = size;
            field->setTextSizeOfCharRange(ctx, card_id, int32_t(start), int32_t(end), &value);
        }
        // The order must match the bits of QKHyperCardConvertTextStyle, since the bit number is
        // the index: bit 2, value 4, is underline.
        static const char *const kElements[] = {"bold", "italic", "underline", "link"};
        for (uint32_t bit = 0; bit < 4; bit++) {
            if ((style & (1u << bit)) == 0)
                continue;
            QKStringRef word = nullptr;
            QKNameRef key = nullptr;
            bool on = true;
            if (QKStringCreateWithCString(kElements[bit], word) && QKNameCreate(word, key))
                field->setTextStyleElementOfCharRange(ctx, card_id, int32_t(start), int32_t(end), key, &on);
            QKValueRelease(key);
            QKValueRelease(word);
        }
    }

    // Follows the same course as makeButton, with the same rules about attached contents and about
    // who appends the result.
    QKControl *makeField(const QKHyperCardPart &part) {
        QKControl *control = CloneTemplate(kTemplateField, kQKObjectTypeField);
        uint32_t id = 0;
        if (control == nullptr || !newId(id)) {
            delete control;
            failed = true;
            return nullptr;
        }
        QKField *field = static_cast<QKField *>(control);
        field->setParent(stack);
        field->setId(id);
        common(field, part);
        uint16_t flags = part.flagsWord();
        // Cleared for the same reason as in makeButton. Traversal, autoselect, multiple
        // highlights, fixed line height and the scrollbar are not in this list, so they keep the
        // template's value unless a flag or style below sets them.
        for (uint32_t p : {kQKPropertyShowborder, kQKPropertyOpaque, kQKPropertyShadow, kQKPropertyAutotab,
                           kQKPropertyDontsearch, kQKPropertyDontwrap, kQKPropertyLocktext, kQKPropertyShowlines,
                           kQKPropertySharedtext})
            SetBool(field, p, false);
        SetNumber(field, kQKPropertyMargins, (flags & 0x0020) ? 14 : 8);
        SetNumber(field, kQKPropertyTextheight, part.line_height);
        if (flags & 0x0010)
            SetBool(field, kQKPropertyMultiplehilites, true);
        if (flags & 0x0080) {
            SetBool(field, kQKPropertyAutoselect, true);
            SetBool(field, kQKPropertyTraversalon, true);
        }
        if (flags & 0x0040)
            SetBool(field, kQKPropertyShowlines, true);
        // A locked field leaves the tab order unless it also selects by itself. With both 0x0080
        // and 0x0100 set, the traversal turned on above stays on.
        if (flags & 0x0100) {
            SetBool(field, kQKPropertyLocktext, true);
            if (!(flags & 0x0080))
                SetBool(field, kQKPropertyTraversalon, false);
        }
        if (flags & 0x0200)
            SetBool(field, kQKPropertyAutotab, true);
        if (flags & 0x0400)
            SetBool(field, kQKPropertyFixedlineheight, false);
        // Text shared by all cards is also locked, whether or not the lock flag is set.
        if (flags & 0x0800) {
            SetBool(field, kQKPropertySharedtext, true);
            SetBool(field, kQKPropertyLocktext, true);
        }
        if (flags & 0x1000)
            SetBool(field, kQKPropertyDontsearch, true);
        if (flags & 0x2000)
            SetBool(field, kQKPropertyDontwrap, true);
        // This has to follow the flags, because style 7, the scrolling field, turns off the lines
        // that flag 0x0040 may have turned on. Styles without a case stay without border, fill or
        // shadow.
        switch (part.style) {
        case 0: SetBool(field, kQKPropertyThreed, true); break;
        case 1:
            SetBool(field, kQKPropertyThreed, true);
            SetBool(field, kQKPropertyOpaque, true);
            break;
        case 2:
            SetBool(field, kQKPropertyThreed, true);
            SetBool(field, kQKPropertyOpaque, true);
            SetBool(field, kQKPropertyShowborder, true);
            break;
        case 4:
            SetBool(field, kQKPropertyShadow, true);
            SetBool(field, kQKPropertyOpaque, true);
            SetBool(field, kQKPropertyShowborder, true);
            break;
        case 7:
            SetBool(field, kQKPropertyThreed, true);
            SetBool(field, kQKPropertyOpaque, true);
            SetBool(field, kQKPropertyShowborder, true);
            SetBool(field, kQKPropertyShowlines, false);
            SetBool(field, kQKPropertyVscrollbar, true);
            break;
        default: break;
        }
        align(field, part);
        setFont(field, part);
        for (const QKHyperCardContent *content : part.contents)
            fieldText(field, *content);
        return field;
    }

    // Type 1 is a button; every other value is treated as a field.
    QKControl *makePart(const QKHyperCardPart &part) {
        return part.type == 1 ? makeButton(part) : makeField(part);
    }

    // The visibility is written into the record first because QKHyperCardBitmapToImage reads it
    // from there. The image gets its parent here, but the caller still has to append it. Null
    // means that the picture could not be converted, which does not count as a failed conversion.
    QKImage *makeImage(QKHyperCardBitmap &bitmap, bool shown) {
        bitmap.shown = shown;
        QKImage *image = QKHyperCardBitmapToImage(bitmap);
        if (image != nullptr)
            image->setParent(stack);
        return image;
    }

    // Contents attach to the parts they name: negative ids to the card's own parts, positive
    // ones to its background's (made already: the content goes straight to that control); a
    // content without its part is dropped.
    void attach(QKHyperCardCard &owner, QKHyperCardCard *background) {
        for (const QKHyperCardContent &content : owner.contents) {
            bool own = (content.part_id & 0x8000) != 0 || owner.background;
            // Undoes the negative form: 0xFFFB stands for -5 and gives part 5. In a background's
            // own record positive ids also mean its own parts, which is why own tests the owner as
            // well.
            uint16_t id = (content.part_id & 0x8000) != 0 ? uint16_t(-int32_t(content.part_id)) : content.part_id;
            if (own) {
                for (QKHyperCardPart &part : owner.parts)
                    if (part.id == id) {
                        // Only the address is kept, so owner.contents must not change until the
                        // parts are made. It also means that attach has to run before makePart,
                        // which reads this list.
                        part.contents.push_back(&content);
                        break;
                    }
                continue;
            }
            if (background == nullptr)
                continue;
            // Part ids repeat from one background to the next, so both ids have to match. The list
            // is filled by makeBackground, so the backgrounds must be complete before the first
            // card is attached.
            for (const Made &made : made_background_parts)
                if (made.background == background->id && made.part->id == id) {
                    if (made.control->getType() == kQKObjectTypeField)
                        fieldText(static_cast<QKField *>(made.control), content);
                    else
                        buttonContent(static_cast<QKButton *>(made.control), *made.part, content);
                    break;
                }
        }
    }

    // The part points into the records of state.backgrounds, so that vector and the part lists in
    // it must not be resized while cards are being built. The control is not owned here.
    struct Made {
        uint32_t background;
        const QKHyperCardPart *part;
        QKControl *control;
    };
    std::vector<Made> made_background_parts;

    // An empty name leaves the object's name untouched, while the script is set even when it is
    // empty.
    void named(QKObject *object, const QKHyperCardCard &card) {
        if (!card.name.empty())
            Set(object, kQKPropertyName, QKHyperCardConvertText(card.name));
        Set(object, kQKPropertyScript, QKHyperCardConvertScript(card.script));
    }

    // The group keeps the record's id instead of taking a new one, because cards find their
    // background by it.
    QKGroup *makeBackground(QKHyperCardCard &record) {
        QKControl *control = CloneTemplate(kTemplateGroup, kQKObjectTypeGroup);
        if (control == nullptr) {
            failed = true;
            return nullptr;
        }
        QKGroup *group = static_cast<QKGroup *>(control);
        group->setParent(stack);
        group->setId(record.id);
        SetBool(group, kQKPropertyBackgroundbehavior, true);
        SetBool(group, kQKPropertySharedbehavior, true);
        named(group, record);
        QKRectangle rect = {0, 0, state.width, state.height};
        group->setRect(rect);
        if (record.flags & 0x08)
            SetBool(group, kQKPropertyDontsearch, true);
        if (record.flags & 0x40)
            SetBool(group, kQKPropertyCantdelete, true);
        if (record.bitmap_id != 0)
            for (size_t b = 0; b < state.bitmaps.size(); b++)
                if (state.bitmaps[b].id == record.bitmap_id) {
                    QKImage *image = makeImage(state.bitmaps[b], (record.flags & 0x20) == 0);
                    // The record is removed so that build() does not add the picture a second time
                    // as a leftover. Erasing shifts the later elements, so the loop has to end
                    // right after it.
                    state.bitmaps.erase(state.bitmaps.begin() + long(b));
                    if (image != nullptr)
                        group->appendChild(image);
                    break;
                }
        attach(record, nullptr);
        for (const QKHyperCardPart &part : record.parts) {
            QKControl *child = makePart(part);
            // Returns the partly filled group rather than null, so that build() still appends it
            // to the stack. makePart has set failed, and the whole stack is dropped in the end.
            if (child == nullptr)
                return group;
            group->appendChild(child);
            made_background_parts.push_back({record.id, &part, child});
        }
        return group;
    }

    // Assembles one card. Controls from the card's own record are appended to the stack and then
    // also added to the card. The order of adding is the background group, then the picture, then
    // the parts. The calls must come in the final card order, because newCard appends the card at
    // once.
    void makeCard(QKHyperCardCard &record, bool marked, std::vector<std::pair<uint32_t, QKGroup *>> &groups) {
        QKCard *card = newCard();
        if (card == nullptr)
            return;
        card->setId(record.id);
        named(card, record);
        if (record.flags & 0x08)
            card->setFlag(true, kQKCardFlagDontSearch);
        if (record.flags & 0x40)
            card->setFlag(true, kQKCardFlagCantDelete);
        card->setMark(marked);
        QKHyperCardCard *background = nullptr;
        for (QKHyperCardCard &b : state.backgrounds)
            if (b.id == record.background_id)
                background = &b;
        // An entry is null when its group could not be made.
        for (auto &entry : groups)
            if (entry.first == record.background_id && entry.second != nullptr)
                card->addControl(entry.second);
        if (record.bitmap_id != 0) {
            for (QKHyperCardBitmap &bitmap : state.bitmaps)
                if (bitmap.id == record.bitmap_id) {
                    QKImage *image = makeImage(bitmap, (record.flags & 0x20) == 0);
                    if (image != nullptr) {
                        stack->appendControl(image);
                        card->addControl(image);
                    }
                    // Tells the leftover loop in build() to pass over this picture. The record
                    // stays in the vector here, unlike in makeBackground.
                    bitmap.has_image = false; // taken
                    break;
                }
        }
        attach(record, background);
        for (const QKHyperCardPart &part : record.parts) {
            QKControl *control = makePart(part);
            if (control == nullptr)
                return;
            stack->appendControl(control);
            card->addControl(control);
        }
    }

    // The card joins the stack before it has an id, so each caller must set one straight away. A
    // null result has already set failed.
    QKCard *newCard() {
        QKObject *model = Template(kTemplateCard);
        QKCard *card = model != nullptr && model->getType() == kQKObjectTypeCard
                           ? new (std::nothrow) QKCard(*static_cast<QKCard *>(model))
                           : new (std::nothrow) QKCard;
        if (card == nullptr) {
            failed = true;
            return nullptr;
        }
        stack->addCard(card);
        return card;
    }

    // Gathers icons or cursors in a group that is appended to the stack but added to no card. The
    // images keep their record ids, and a record that cannot be converted is left out. An empty
    // list makes no group and uses no id.
    void makeSheet(std::vector<QKHyperCardBitmap> &records, const char *name) {
        if (records.empty())
            return;
        QKControl *control = CloneTemplate(kTemplateGroup, kQKObjectTypeGroup);
        uint32_t id = 0;
        if (control == nullptr || !newId(id)) {
            delete control;
            failed = true;
            return;
        }
        QKGroup *group = static_cast<QKGroup *>(control);
        group->setParent(stack);
        group->setId(id);
        SetBool(group, kQKPropertyBackgroundbehavior, true);
        SetBool(group, kQKPropertySharedbehavior, true);
        group->assignNameFromCString(name);
        for (QKHyperCardBitmap &record : records) {
            QKImage *image = makeImage(record, true);
            if (image != nullptr)
                group->appendChild(image);
        }
        stack->appendControl(group);
    }

    // A sound that cannot be made or that refuses its samples is skipped without failing the
    // conversion. The rate has to fit 16 bits, so 70000 becomes 65535.
    void makeClips() {
        for (const QKHyperCardSound &sound : state.sounds) {
            QKAudioClip *clip = new (std::nothrow) QKAudioClip;
            if (clip == nullptr)
                continue;
            clip->setParent(stack);
            clip->assignNameFromCString(sound.name.c_str());
            if (!clip->setSamples(reinterpret_cast<const uint8_t *>(sound.samples.data()),
                                  uint32_t(sound.samples.size()), uint16_t(sound.rate > 65535 ? 65535 : sound.rate))) {
                delete clip;
                continue;
            }
            stack->appendAudioClip(clip);
        }
    }

    // Runs the whole construction: the stack and its defaults, the backgrounds, the cards, the
    // leftover pictures, the icon and cursor groups, and the sounds. Returns null if the stack
    // could not be allocated or if anything on the way set failed; otherwise the caller owns the
    // result.
    QKStack *build() {
        QKObject *model = Template(kTemplateStack);
        stack = model != nullptr && model->getType() == kQKObjectTypeStack
                    ? new (std::nothrow) QKStack(*static_cast<QKStack *>(model))
                    : new (std::nothrow) QKStack;
        if (stack == nullptr)
            return nullptr;
        stack->setFlag(true, kQKStackFlagHCAddressing | kQKStackFlagHCStack | kQKStackFlagDynamicPaths);
        std::string name = state.file_name;
        // Only the last part of the path names the stack: "disk/Home" gives "Home". A path without
        // a slash is used whole.
        size_t slash = name.rfind('/');
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
        stack->assignNameFromCString(name.c_str());
        Set(stack, kQKPropertyScript, QKHyperCardConvertScript(state.script));
        QKRectangle rect = {kStackOriginX, kStackOriginY, state.width, state.height};
        stack->setRect(rect);
        // Defaults for the whole stack. setFont relies on them when it leaves a plain 12 point
        // part of unknown font without settings.
        Set(stack, kQKPropertyTextfont, "helvetica");
        SetNumber(stack, kQKPropertyTextsize, 12);
        Set(stack, kQKPropertyTextstyle, "plain");
        SetNumber(stack, kQKPropertyTextheight, 16);

        // Backgrounds are made first so that cards can refer to them; they are the stack's
        // first controls.
        std::vector<std::pair<uint32_t, QKGroup *>> groups;
        for (QKHyperCardCard &record : state.backgrounds) {
            QKGroup *group = makeBackground(record);
            // Recorded even when the group is null; makeCard checks for that.
            groups.emplace_back(record.id, group);
            if (group != nullptr)
                stack->appendControl(group);
        }
        buildCards(groups);
        // A stack always has a card.
        uint32_t id = 0;
        // The id is asked for only when no card was made, so that a normal stack does not use one
        // up.
        if (stack->getCards() == nullptr && newId(id)) {
            QKCard *card = newCard();
            if (card != nullptr)
                card->setId(id);
        }
        // What is left are pictures that no background or card has taken. They become controls of
        // the stack without being placed on a card, with the visibility their record already
        // holds.
        for (QKHyperCardBitmap &bitmap : state.bitmaps) {
            if (!bitmap.has_image)
                continue;
            QKImage *image = makeImage(bitmap, bitmap.shown);
            if (image != nullptr)
                stack->appendControl(image);
        }
        makeSheet(state.icons, "HC Icons");
        makeSheet(state.cursors, "HC cursors");
        makeClips();
        // Tested only now, after everything has been tried, so a single missing control or id
        // gives no stack at all rather than an incomplete one.
        if (failed) {
            delete stack;
            return nullptr;
        }
        stack->setId(QKhypercard.highest_id);
        return stack;
    }

    // Without pages the cards are made in the order they were read, all unmarked. With pages, the
    // pages decide both the order and the marks, and a card that no page lists is not made.
    void buildCards(std::vector<std::pair<uint32_t, QKGroup *>> &groups) {
        if (state.pages.empty()) {
            for (QKHyperCardCard &card : state.cards)
                makeCard(card, false, groups);
            return;
        }
        // Pages in the order of the LIST block's page table (the blocks themselves lie in the
        // file in any order); pages it does not name follow in block order.
        std::vector<const std::vector<uint8_t> *> pages;
        std::vector<bool> taken(state.pages.size(), false);
        // The taken flags keep a page from being used twice when the list repeats an id. A page
        // under 12 bytes has no readable id and can only be picked up by the second loop.
        for (uint32_t id : state.list_pages)
            for (size_t p = 0; p < state.pages.size(); p++)
                if (!taken[p] && state.pages[p].size() >= 12 && PageId(state.pages[p]) == id) {
                    taken[p] = true;
                    pages.push_back(&state.pages[p]);
                    break;
                }
        for (size_t p = 0; p < state.pages.size(); p++)
            if (!taken[p])
                pages.push_back(&state.pages[p]);
        for (const std::vector<uint8_t> *listed : pages) {
            const std::vector<uint8_t> &page = *listed;
            // At least 4 bytes, the length of a card id. An entry size of 0 would otherwise keep
            // the loop below on the same spot forever.
            uint64_t entry = state.page_entry_size >= 4 ? state.page_entry_size : 4;
            // Entries start after the first 24 bytes. In a page of 40 bytes with entries of 8, the
            // ids are read at 24 and 32, and the loop stops at 40. An id cut off by the page's end
            // is not read.
            for (uint64_t at = 24; at + 4 <= page.size(); at += entry) {
                uint32_t id = uint32_t(page[at]) << 24 | uint32_t(page[at + 1]) << 16 | uint32_t(page[at + 2]) << 8 |
                              page[at + 3];
                // A zero id ends this page's list; the next page is still read.
                if (id == 0)
                    break;
                // The byte after the id holds the mark. If the page ends right after the id, the
                // card counts as unmarked.
                bool marked = at + 4 < page.size() && (page[at + 4] & 0x10) != 0;
                state.order.push_back({id, marked});
            }
        }
        // Each card record is made at most once, even if the pages list its id twice. Ids that
        // match no card are passed over.
        std::vector<bool> used(state.cards.size(), false);
        for (const QKHyperCardPageEntry &entry : state.order)
            for (size_t c = 0; c < state.cards.size(); c++)
                if (!used[c] && state.cards[c].id == entry.card_id) {
                    used[c] = true;
                    makeCard(state.cards[c], entry.marked, groups);
                    break;
                }
    }
};

} // namespace

// Moves the older file's style bits to the small set used by StyleText and applyRun: 0x0500
// becomes 5, bold and underline. 0xFFFF means no style given and yields 0. Bits without a
// counterpart are dropped; setFont looks at 0x0800 itself.
uint32_t QKHyperCardConvertTextStyle(uint16_t style) {
    if (style == 0xFFFF)
        return 0;
    uint32_t out = 0;
    if (style & 0x0100)
        out |= 1;
    if (style & 0x0200)
        out |= 2;
    if (style & 0x0400)
        out |= 4;
    if (style & 0x8000)
        out |= 8;
    return out;
}

// Returns a new image owned by the caller, without a parent, or null if the record gives no
// pixels, has an empty rectangle, or an object cannot be made. Visibility comes from record.shown,
// so that has to be right before the call.
QKImage *QKHyperCardBitmapToImage(const QKHyperCardBitmap &record) {
    QKHyperCardRect rect;
    std::vector<uint32_t> pixels;
    bool transparent = false;
    if (!QKHyperCardBitmapPixels(record, rect, pixels, &transparent) || rect.width <= 0 || rect.height <= 0)
        return nullptr;
    QKControl *control = CloneTemplate(kTemplateImage, kQKObjectTypeImage);
    if (control == nullptr)
        return nullptr;
    QKImage *image = static_cast<QKImage *>(control);
    image->setId(record.id);
    QKRectangle r = {int16_t(rect.x), int16_t(rect.y), uint16_t(rect.width), uint16_t(rect.height)};
    image->setRect(r);
    if (!record.shown)
        image->setFlag(false, kQKObjectFlagVisible);
    QKImageBitmap *bitmap = nullptr;
    // Each pixel takes 4 bytes and rows follow each other without padding, so a width of 32 gives
    // a row length of 128 bytes.
    if (!QKImageBitmapCreateWithPixels(pixels.data(), uint32_t(rect.width) * 4, uint32_t(rect.width),
                                       uint32_t(rect.height), bitmap)) {
        delete image;
        return nullptr;
    }
    // Pixels are opaque black or white, or clear: no partial alpha to look for.
    bitmap->has_transparency = transparent;
    bitmap->has_alpha = false;
    bool set = image->setBitmap(bitmap, 1.0f, false);
    // This function's own hold on the bitmap ends here whether or not the image accepted it, so
    // the failure path below only has the image to delete.
    QKImageBitmapDestroy(bitmap);
    if (!set) {
        delete image;
        return nullptr;
    }
    // Set once more after the bitmap, so that the record's position and size are the ones that
    // stand.
    image->setRect(r);
    if (!record.name.empty())
        image->assignNameFromCString(record.name.c_str());
    if (record.is_cursor)
        image->setHotSpot(int16_t(record.hot_x), int16_t(record.hot_y));
    return image;
}

// Building uses the state up: background pictures are erased from it and the card order is
// appended to it. A state can therefore be built only once.
QKStack *QKHyperCardBuildStack(QKHyperCardImport &state) {
    Builder builder(state);
    return builder.build();
}

// Resets the shared QKhypercard record before reading, so ids and log entries of an earlier import
// do not carry over. Because that record is global, two imports must not overlap. r_stack is
// non-null exactly when the result is kQKHyperCardOk.
uint32_t QKHyperCardStackImportBytes(const char *path, const uint8_t *bytes, uint64_t count, QKStack *&r_stack) {
    r_stack = nullptr;
    QKhypercard.highest_id = 0;
    QKhypercard.ids_exhausted = false;
    QKhypercard.format = 2;
    QKhypercard.log.clear();
    QKHyperCardImport state;
    state.file_name = path != nullptr ? path : "";
    QKHyperCardLog("Loading stack %s...", state.file_name.c_str());
    // Marks the end of the loading line, so that whatever lies past this point was logged while
    // converting.
    QKhypercard.log_start = QKhypercard.log.size();
    uint32_t status = QKHyperCardReadBlocks(state, bytes, count);
    // Blocks that read without error but contain no stack block are still refused.
    if (status == kQKHyperCardOk && !state.seen_stack)
        status = kQKHyperCardRefused;
    if (status == kQKHyperCardOk) {
        r_stack = QKHyperCardBuildStack(state);
        if (r_stack == nullptr)
            status = kQKHyperCardRefused;
    }
    return status;
}

// Reads the whole stream into memory and passes it on as bytes. A null path gives an empty name,
// and a null stream is treated like an unreadable file.
uint32_t QKHyperCardStackImport(QKStringRef path, QKFileHandle *stream, QKStack *&r_stack) {
    r_stack = nullptr;
    const char *native = path != nullptr ? QKStringGetNativeCharPtr(path) : nullptr;
    std::string name = native != nullptr ? std::string(native, QKStringGetLength(path)) : std::string();
    // A file that cannot be read whole converts as no bytes: refused, with its loading line.
    std::vector<uint8_t> bytes;
    uint64_t size = stream != nullptr ? stream->getSize() : 0;
    // The read call takes a 32-bit count, so larger files are turned away here. The seek makes the
    // result independent of where the stream stood before.
    bool readable = size != 0 && size <= UINT32_MAX && stream->seek(0, SEEK_SET);
    if (readable) {
        // The size comes from the file, so the allocation may fail; that is treated as an
        // unreadable file instead of letting the exception escape.
        try {
            bytes.resize(size_t(size));
        } catch (...) {
            readable = false;
        }
    }
    uint32_t got = 0;
    // A short read counts as a failure too. The buffer is then emptied, so a partly filled one is
    // never converted.
    if (readable && (!stream->read(bytes.data(), uint32_t(bytes.size()), got) || got != bytes.size()))
        readable = false;
    if (!readable)
        bytes.clear();
    return QKHyperCardStackImportBytes(name.c_str(), bytes.data(), bytes.size(), r_stack);
}
