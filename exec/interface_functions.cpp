/*
 * Answers script queries about the screen, the mouse and clicks, found and selected text, the
 * keyboard, the stacks and the overlap of objects. The functions read engine globals such as
 * QKdisplay, QKdefaultstack, QKtextstate and QKactivefield, and many hand what they find to a
 * shared helper that picks the form and makes the string. A missing display, stack or field
 * usually gives an empty or zero answer and no error. A string that cannot be made sets
 * ctx.status, and a few cases throw an execution error. Strings and names given back belong to the
 * caller.
 */
#include "exec/interface_functions.h"

#include "controls/button.h"

#include "exec/graphics.h"
#include "images/image.h"
#include "objects/control.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "objects/object_shapes.h"
#include "objects/selection_list.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/pending_messages.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/field/text_state.h"
#include "util/number_conversion.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

// The empty answer is a string the caller owns. Making it can fail as well, so the status is set
// here too.
void Empty(QKExecutionContext &ctx, QKStringRef &r_text) {
    if (!QKStringCopy(kQKEmptyString, r_text))
        ctx.status = kQKExecutionStatusError;
}

void Format(QKExecutionContext &ctx, QKStringRef &r_text, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = QKStringFormatV(r_text, format, args);
    // The argument list is ended before the outcome is tested, so that both outcomes pass this
    // line.
    va_end(args);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}

// Finishes a getter's answer in place: a failure drops any text left behind and sets the error
// status, and a success without a text becomes the empty string. The variable has to be null
// before the getter runs, or a stale pointer could be taken for its answer.
void Give(QKExecutionContext &ctx, bool ok, QKStringRef &x_text) {
    if (!ok) {
        QKValueRelease(x_text);
        x_text = nullptr;
        ctx.status = kQKExecutionStatusError;
    } else if (x_text == nullptr) {
        Empty(ctx, x_text);
    }
}

void NameOf(QKExecutionContext &ctx, QKObject *object, uint32_t form, QKStringRef &r_text) {
    r_text = nullptr;
    if (object == nullptr) {
        Empty(ctx, r_text);
        return;
    }
    // Give takes the text by reference, so it sees what getNameProperty wrote although both are
    // arguments of one call.
    Give(ctx, object->getNameProperty(form, r_text), r_text);
}

// The screen point in the default stack's coordinates, and back.
QKPoint ScreenToStack(QKPoint point) {
    // Without a default stack there is nothing to translate by, and the point is returned
    // unchanged.
    if (QKdefaultstack == nullptr)
        return point;
    // The stack's origin on the screen is subtracted: with the origin at 100,50 the point 130,70
    // becomes 30,20. The casts narrow the int differences back to the point's 16-bit fields.
    QKPoint origin = QKdefaultstack->stackToScreenPoint(QKPoint{0, 0});
    return QKPoint{int16_t(point.x - origin.x), int16_t(point.y - origin.y)};
}

// Asks the display afresh on each call, so two calls in a row can give different points. With no
// display the screen point is 0,0 before translation.
QKPoint MouseInDefaultStack() {
    int16_t x = 0, y = 0;
    if (QKdisplay != nullptr)
        QKdisplay->queryMouse(x, y);
    return ScreenToStack(QKPoint{x, y});
}

// "control N" with the control's layer on its card.
void ControlLayerText(QKExecutionContext &ctx, QKObject *control, QKStringRef &r_text) {
    uint32_t layer = 0;
    // The null test has to come first. A control that gives no layer is answered with empty text.
    if (control == nullptr || !control->getLayerProperty(ctx, 0, &layer)) {
        Empty(ctx, r_text);
        return;
    }
    Format(ctx, r_text, "control %u", unsigned(layer));
}

// The bit KeyState tests for caps lock; the other keys use the kQKModifier constants.
constexpr uint16_t kCapsLock = 0x80;

// A real display is asked for the live modifiers; with no display, or while input is simulated,
// the stored QKmodifierstate is used. One matching bit is enough for down.
QKNameRef KeyState(uint16_t bits) {
    // While input is simulated the stored state is the keyboard's, on every display.
    bool real = QKdisplay != nullptr && !QKdisplay->isSimulatingInput();
    uint16_t state = real ? QKdisplay->queryModifiers() : QKmodifierstate;
    return QKInterfaceDownOrUpName((state & bits) != 0);
}

// The field functions read the field under a location, the found field or the active field.
void FieldText(QKExecutionContext &ctx, QKStringRef &r_text) {
    Empty(ctx, r_text);
}

// A field's answer (false: the string could not be made).
void FieldAnswer(QKExecutionContext &ctx, bool ok, QKStringRef &r_text) {
    // Unlike Give, this does not turn a null text into the empty string on success, so a field
    // getter has to supply a string itself.
    if (!ok) {
        QKValueRelease(r_text);
        r_text = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

// A checked downcast: null for no object and for an object that is not a field, so the result can
// go straight to helpers that accept a null field.
QKField *AsField(QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeField ? static_cast<QKField *>(object) : nullptr;
}

// What the click and mouse forms give of the field under a point.
enum class PointForm { kChar, kWord, kCharChunk, kWordChunk, kLine };

void FieldAtPoint(QKExecutionContext &ctx, QKField *field, QKPoint point, PointForm form, QKStringRef &r_text) {
    r_text = nullptr;
    if (field == nullptr) {
        Empty(ctx, r_text);
        return;
    }
    // Starts as false, so that a form without a case of its own would be reported as a failure.
    bool ok = false;
    switch (form) {
    case PointForm::kChar: ok = field->getCharAtPoint(point.x, point.y, r_text); break;
    case PointForm::kWord: ok = field->getWordAtPoint(point.x, point.y, r_text); break;
    case PointForm::kCharChunk: ok = field->getCharChunkAtPoint(point.x, point.y, r_text); break;
    case PointForm::kWordChunk: ok = field->getWordChunkAtPoint(point.x, point.y, r_text); break;
    case PointForm::kLine: ok = field->getLineAtPoint(point.x, point.y, r_text); break;
    }
    FieldAnswer(ctx, ok, r_text);
}

// Uses the field and place stored for the click, so the answer does not follow the pointer.
void ClickForm(QKExecutionContext &ctx, PointForm form, QKStringRef &r_text) {
    FieldAtPoint(ctx, QKtextstate.clicked, QKtextstate.click_location, form, r_text);
}

void MouseForm(QKExecutionContext &ctx, PointForm form, QKStringRef &r_text) {
    // The control under the pointer may be of another type; AsField then gives null and the answer
    // is empty.
    QKField *field = AsField(QKCard::getMouseControlOfMouseStack());
    // The point is the last one the field itself recorded, not a fresh query. The 0,0 is a filler,
    // as a null field is answered before the point is read.
    FieldAtPoint(ctx, field, field != nullptr ? QKPoint{field->getLastMouseX(), field->getLastMouseY()} : QKPoint{0, 0},
                 form, r_text);
}

// "field %d", or with card_form allowed "card field %d" for a card's own field in a stack
// with HyperCard addressing.
void FieldNameText(QKExecutionContext &ctx, QKField *field, bool allow_card_form, QKStringRef &r_text) {
    if (field == nullptr) {
        Empty(ctx, r_text);
        return;
    }
    bool card_form = false;
    // The field reports through card_form whether its number counts as a card field; the caller
    // must also allow that wording. Number 3 then gives "card field 3", and otherwise "field 3".
    uint32_t number = field->getChunkNumber(card_form);
    Format(ctx, r_text, allow_card_form && card_form ? "card field %u" : "field %u", unsigned(number));
}

// The combo box whose entry field this is, or null. The entry field lies on no card, so it
// has no number of its own: what names the selection there is its button.
QKButton *EntryFieldButton(QKField *field) {
    QKObject *parent = field != nullptr ? field->getParent() : nullptr;
    if (parent == nullptr || parent->getType() != kQKObjectTypeButton)
        return nullptr;
    QKButton *button = static_cast<QKButton *>(parent);
    // A button as parent is not enough: the button must name this very field as its entry field.
    return button->getEntryField() == field ? button : nullptr;
}

// The selected forms of a field: 0 chunk, 1 line, 2 text, 3 location; empty unless the
// field is the active field, or any_field is set (a field named by a script whose hilited
// lines are its selection whether it has the focus or not).
void SelectedForm(QKExecutionContext &ctx, QKField *field, uint32_t form, QKStringRef &r_text, bool any_field = false) {
    r_text = nullptr;
    int32_t start = 0, end = 0;
    // Tested from left to right: null before any use, then the focus, and only then the range. The
    // getter is also told whether the field may lack the focus and whether the chunk form is
    // wanted.
    if (field == nullptr || (!any_field && QKactivefield != field) ||
        !field->getSelectedRange(false, start, end, any_field, form == 0)) {
        Empty(ctx, r_text);
        return;
    }
    bool ok = false;
    // The location needs only the start of the range, and the text form uses neither end, as the
    // field copies its own selection.
    switch (form) {
    case 0: ok = field->formatCharChunk(start, end, r_text, true); break;
    case 1: ok = field->formatLineChunk(start, end, r_text); break;
    case 2: ok = field->copySelectedText(r_text); break;
    default: ok = field->formatCharLoc(start, r_text); break;
    }
    FieldAnswer(ctx, ok, r_text);
}

// The found forms: 0 chunk, 1 line, 2 text, 3 location.
void FoundForm(QKExecutionContext &ctx, uint32_t form, QKStringRef &r_text) {
    r_text = nullptr;
    // A null here means there is no found text to describe. Unlike the selected forms, the found
    // forms do not ask whether the field is active.
    QKField *field = QKtextstate.found;
    if (field == nullptr) {
        Empty(ctx, r_text);
        return;
    }
    bool ok = false;
    switch (form) {
    case 0: ok = field->getFoundChunk(r_text); break;
    case 1: ok = field->getFoundLine(r_text); break;
    case 2: ok = field->getFoundText(r_text); break;
    default: ok = field->getFoundLoc(r_text); break;
    }
    FieldAnswer(ctx, ok, r_text);
}

} // namespace

// The caller gets one reference on either path, from the retain or from the name made here, and
// has to release it.
QKNameRef QKInterfaceDownOrUpName(bool down) {
    QKNameRef name = down ? QKN_down : QKN_up;
    if (name != nullptr)
        return QKValueRetain(name);
    // Before the predefined names are made (a tool without them), the word itself.
    const char *word = down ? "down" : "up";
    // The name is null at this point and receives the new one; null is returned if it cannot be
    // made.
    return QKNameCreateWithNativeChars(word, uint32_t(std::strlen(word)), name) ? name : nullptr;
}

// ---------------------------------------------------------------------------------------
// Screen.

void QKInterfaceEvalScreenDepth(QKExecutionContext &, int32_t &r_depth) {
    r_depth = QKdisplay != nullptr ? QKdisplay->getDepth() : 0;
}

// Two to the power of the depth, held in a double because a depth of 32 gives 4294967296, one more
// than uint32_t can hold. Without a display the depth counts as 0 and the answer is 1.
void QKInterfaceEvalScreenColors(QKExecutionContext &, double &r_colors) {
    r_colors = std::pow(2.0, QKdisplay != nullptr ? double(QKdisplay->getDepth()) : 0.0);
}

void QKInterfaceEvalScreenName(QKExecutionContext &, QKNameRef &r_name) {
    QKNameRef name = QKdisplay != nullptr ? QKdisplay->getDisplayName() : nullptr;
    // The empty name is retained just like the display's, as the caller receives a reference in
    // both cases.
    r_name = QKValueRetain(name != nullptr ? name : kQKEmptyName);
}

void QKInterfaceEvalScreenLoc(QKExecutionContext &ctx, QKStringRef &r_loc) {
    const QKDisplayInfo *displays = nullptr;
    uint32_t count = QKdisplay != nullptr ? QKdisplay->getDisplays(displays, false) : 0;
    // The first display in the list is the one measured. With no display or an empty list the
    // rectangle is all zeros and the answer is "0,0".
    QKRectangle r = count != 0 ? displays[0].viewport : QKRectangle{0, 0, 0, 0};
    // Half the size is added to the origin in integer division, so a viewport at x 100 with a
    // width of 1365 gives 100 + 682 = 782.
    Format(ctx, r_loc, "%d,%d", int(r.x) + r.width / 2, int(r.y) + r.height / 2);
}

// ---------------------------------------------------------------------------------------
// Clicks and the mouse.

void QKInterfaceEvalClickH(QKExecutionContext &, int32_t &r_x) {
    // The stored click point is passed on untranslated, unlike the mouse position, which goes
    // through ScreenToStack.
    r_x = QKclickloc.x;
}
void QKInterfaceEvalClickV(QKExecutionContext &, int32_t &r_y) {
    r_y = QKclickloc.y;
}
void QKInterfaceEvalClickLoc(QKExecutionContext &ctx, QKStringRef &r_loc) {
    Format(ctx, r_loc, "%d,%d", int(QKclickloc.x), int(QKclickloc.y));
}
void QKInterfaceEvalClickChar(QKExecutionContext &ctx, QKStringRef &r_text) {
    ClickForm(ctx, PointForm::kChar, r_text);
}
// The click's text is the whole word at the point; the single character is clickChar.
void QKInterfaceEvalClickText(QKExecutionContext &ctx, QKStringRef &r_text) {
    ClickForm(ctx, PointForm::kWord, r_text);
}
void QKInterfaceEvalClickCharChunk(QKExecutionContext &ctx, QKStringRef &r_text) {
    ClickForm(ctx, PointForm::kCharChunk, r_text);
}
// Names the chunk of the word that clickText gives, as clickCharChunk does for clickChar.
void QKInterfaceEvalClickChunk(QKExecutionContext &ctx, QKStringRef &r_text) {
    ClickForm(ctx, PointForm::kWordChunk, r_text);
}
void QKInterfaceEvalClickLine(QKExecutionContext &ctx, QKStringRef &r_text) {
    ClickForm(ctx, PointForm::kLine, r_text);
}
// Allows the "card field" wording, which the found and selected field functions do not.
void QKInterfaceEvalClickField(QKExecutionContext &ctx, QKStringRef &r_text) {
    FieldNameText(ctx, QKtextstate.clicked, true, r_text);
}

void QKInterfaceEvalClickStack(QKExecutionContext &ctx, QKStringRef &r_text) {
    NameOf(ctx, QKclickstack, kQKNameFormLongName, r_text);
}

void QKInterfaceEvalMouseH(QKExecutionContext &, int32_t &r_x) {
    r_x = MouseInDefaultStack().x;
}
void QKInterfaceEvalMouseV(QKExecutionContext &, int32_t &r_y) {
    r_y = MouseInDefaultStack().y;
}
void QKInterfaceEvalMouseLoc(QKExecutionContext &ctx, QKStringRef &r_loc) {
    // One query serves both coordinates, so they belong to the same moment, which separate calls
    // for H and V cannot promise.
    QKPoint p = MouseInDefaultStack();
    Format(ctx, r_loc, "%d,%d", int(p.x), int(p.y));
}

void QKInterfaceEvalMouseColor(QKExecutionContext &, QKColor &r_color) {
    // Set before the display is tested, so that the answer is defined without one.
    r_color = QKColor{};
    if (QKdisplay == nullptr)
        return;
    int16_t x = 0, y = 0;
    // The screen position is used as it comes, because the colour is picked from the screen and
    // not from the default stack.
    QKdisplay->queryMouse(x, y);
    QKdisplay->pickColorAt(0, x, y, &r_color);
}

void QKInterfaceEvalMouseClick(QKExecutionContext &ctx, bool &r_clicked) {
    bool aborted = false;
    // Without a display getMouseClick is not called, so the flag stays false and the answer is a
    // plain false with no error.
    r_clicked = QKdisplay != nullptr && QKdisplay->getMouseClick(0, aborted);
    if (aborted)
        ctx.legacyThrow(kQKExecErrorMouseAborted);
}

void QKInterfaceEvalMouse(QKExecutionContext &ctx, uint32_t button, QKNameRef &r_state) {
    bool aborted = false;
    bool down = QKdisplay != nullptr && QKdisplay->getMouseButtonState(uint16_t(button), aborted);
    // An abort gives no state at all: the name is null and the error is thrown, so a caller has to
    // check for the error before using the name.
    if (aborted) {
        r_state = nullptr;
        ctx.legacyThrow(kQKExecErrorMouseAborted);
        return;
    }
    r_state = QKInterfaceDownOrUpName(down);
}

void QKInterfaceEvalMouseChar(QKExecutionContext &ctx, QKStringRef &r_text) {
    MouseForm(ctx, PointForm::kChar, r_text);
}
void QKInterfaceEvalMouseText(QKExecutionContext &ctx, QKStringRef &r_text) {
    MouseForm(ctx, PointForm::kWord, r_text);
}
void QKInterfaceEvalMouseCharChunk(QKExecutionContext &ctx, QKStringRef &r_text) {
    MouseForm(ctx, PointForm::kCharChunk, r_text);
}
void QKInterfaceEvalMouseChunk(QKExecutionContext &ctx, QKStringRef &r_text) {
    MouseForm(ctx, PointForm::kWordChunk, r_text);
}
void QKInterfaceEvalMouseLine(QKExecutionContext &ctx, QKStringRef &r_text) {
    MouseForm(ctx, PointForm::kLine, r_text);
}

// Takes the control under the pointer whatever its type, where the mouse text functions accept
// only a field.
void QKInterfaceEvalMouseControl(QKExecutionContext &ctx, QKStringRef &r_text) {
    ControlLayerText(ctx, QKCard::getMouseControlOfMouseStack(), r_text);
}

// Gives the short name, where clickStack gives the long one.
void QKInterfaceEvalMouseStack(QKExecutionContext &ctx, QKStringRef &r_text) {
    NameOf(ctx, QKmousestack, kQKNameFormShortName, r_text);
}

void QKInterfaceEvalGlobalLoc(QKExecutionContext &, QKPoint point, QKPoint &r_point) {
    // With no default stack both this and localLoc return the point unchanged, so the two
    // conversions still undo each other.
    r_point = QKdefaultstack != nullptr ? QKdefaultstack->stackToScreenPoint(point) : point;
}

void QKInterfaceEvalLocalLoc(QKExecutionContext &, QKPoint point, QKPoint &r_point) {
    r_point = ScreenToStack(point);
}

// Finds the control under a point given in the card's coordinates. Null covers no object, no card
// and a point that lies on no control.
QKObject *QKInterfaceControlAtCardPoint(QKObject *object, QKPoint point) {
    QKCard *card = object != nullptr ? object->getCard(0) : nullptr;
    if (card == nullptr)
        return nullptr;
    QKObject *hit = card->findControlAtPoint(point.x, point.y);
    // The search can answer with the card itself, which is not a control and so counts as a miss.
    return hit == card ? nullptr : hit;
}

void QKInterfaceEvalControlAtLoc(QKExecutionContext &ctx, QKPoint point, QKStringRef &r_text) {
    // The point is read in the default stack's coordinates. A missing stack and a miss both arrive
    // as null and give empty text.
    ControlLayerText(ctx, QKInterfaceControlAtCardPoint(QKdefaultstack, point), r_text);
}

void QKInterfaceEvalControlAtScreenLoc(QKExecutionContext &ctx, QKPoint point, QKStringRef &r_text) {
    QKStack *stack = QKdisplay != nullptr ? QKdisplay->getStackAtPoint(point.x, point.y) : nullptr;
    if (stack == nullptr || stack->getCurrentCard() == nullptr) {
        Empty(ctx, r_text);
        return;
    }
    // The origin is that of the stack under the point, which need not be the default stack, so
    // ScreenToStack would not do here.
    QKPoint origin = stack->stackToScreenPoint(QKPoint{0, 0});
    QKPoint local = {int16_t(point.x - origin.x), int16_t(point.y - origin.y)};
    QKObject *hit = QKInterfaceControlAtCardPoint(stack, local);
    // A point on the stack but on no control names the card, so the answer is empty only when no
    // stack with a current card is there.
    NameOf(ctx, hit != nullptr ? hit : stack->getCurrentCard(), kQKNameFormLongId, r_text);
}

// ---------------------------------------------------------------------------------------
// Found and selected text.

void QKInterfaceEvalFoundChunk(QKExecutionContext &ctx, QKStringRef &r_text) {
    // The numbers passed by the found functions are FoundForm's codes, and they do not follow the
    // order of the functions.
    FoundForm(ctx, 0, r_text);
}
void QKInterfaceEvalFoundText(QKExecutionContext &ctx, QKStringRef &r_text) {
    FoundForm(ctx, 2, r_text);
}
void QKInterfaceEvalFoundLine(QKExecutionContext &ctx, QKStringRef &r_text) {
    FoundForm(ctx, 1, r_text);
}
void QKInterfaceEvalFoundLoc(QKExecutionContext &ctx, QKStringRef &r_text) {
    FoundForm(ctx, 3, r_text);
}

void QKInterfaceEvalFoundField(QKExecutionContext &ctx, QKStringRef &r_text) {
    FieldNameText(ctx, QKtextstate.found, false, r_text);
}

void QKInterfaceEvalSelectedChunk(QKExecutionContext &ctx, QKStringRef &r_text) {
    if (QKButton *button = EntryFieldButton(QKactivefield)) {
        r_text = button->formatSelectedCharChunk();
        // The button's string is handed on as the answer; null means it could not be made and is
        // an error, not an empty selection.
        if (r_text == nullptr)
            ctx.status = kQKExecutionStatusError;
        return;
    }
    SelectedForm(ctx, QKactivefield, 0, r_text);
}
void QKInterfaceEvalSelectedLine(QKExecutionContext &ctx, QKStringRef &r_text) {
    // The entry field is numbered on no card: the line is the combo box's chosen line, as
    // the selectedChunk names it.
    if (QKButton *button = EntryFieldButton(QKactivefield)) {
        r_text = button->formatSelectedLine();
        if (r_text == nullptr)
            ctx.status = kQKExecutionStatusError;
        return;
    }
    SelectedForm(ctx, QKactivefield, 1, r_text);
}
void QKInterfaceEvalSelectedText(QKExecutionContext &ctx, QKStringRef &r_text) {
    // Needs no case for a combo box: the text is copied from the active field without naming that
    // field by a number.
    SelectedForm(ctx, QKactivefield, 2, r_text);
}
// A combo box's entry field lies inside the button in card coordinates, so its location
// needs no translation: it names a point of the combo box.
void QKInterfaceEvalSelectedLoc(QKExecutionContext &ctx, QKStringRef &r_text) {
    SelectedForm(ctx, QKactivefield, 3, r_text);
}

void QKInterfaceEvalSelectedOf(QKExecutionContext &ctx, uint32_t which, QKObject *object, QKStringRef &r_text) {
    r_text = nullptr;
    // The object must not be null, since its type is read at once. The type is checked before the
    // casts below, and anything but a button or a field is an error.
    uint32_t type = object->getType();
    if (type != kQKObjectTypeButton && type != kQKObjectTypeField) {
        ctx.legacyThrow(kQKExecErrorSelectedTextObject);
        return;
    }
    if (type == kQKObjectTypeField) {
        // The codes 193, 196 and 198 choose chunk, line and text; any other value asks for the
        // location.
        uint32_t form = which == 193 ? 0 : which == 196 ? 1 : which == 198 ? 2 : 3;
        // A list field keeps its hilited lines when the focus is elsewhere (a list that
        // does not take the focus has them all the time): they answer for it.
        QKField *field = static_cast<QKField *>(object);
        SelectedForm(ctx, field, form, r_text, field->isList());
        return;
    }
    // A button's selection is the menu-history line of its menu text.
    if (type == kQKObjectTypeButton) {
        QKButton *button = static_cast<QKButton *>(object);
        switch (which) {
        case 193: r_text = button->formatSelectedCharChunk(); break;
        case 196: r_text = button->formatSelectedLine(); break;
        case 198: r_text = button->getSelectedText(); break;
        // No location is formed for a button, so the remaining codes give the empty string,
        // retained because the caller releases the answer.
        default: r_text = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString)); break;
        }
        if (r_text == nullptr)
            ctx.status = kQKExecutionStatusError;
        return;
    }
    FieldText(ctx, r_text);
}

void QKInterfaceEvalSelectedField(QKExecutionContext &ctx, QKStringRef &r_text) {
    if (QKButton *button = EntryFieldButton(QKactivefield)) {
        // Numbered among the buttons of the current card, as the button's chunks are.
        QKStack *stack = button->getStack();
        QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
        uint16_t number = 0;
        // A failed count could have changed the number, so it is set back to 0. The answer then
        // reads "button 0" and is not empty.
        if (card == nullptr || !card->countControls(kQKObjectTypeButton, kQKScopeNone, button, number, false))
            number = 0;
        Format(ctx, r_text, "button %u", unsigned(number));
        return;
    }
    FieldNameText(ctx, QKactivefield, false, r_text);
}

void QKInterfaceEvalSelectedImage(QKExecutionContext &ctx, QKStringRef &r_text) {
    // Follows the image being edited and does not look at the selection list.
    QKImage *image = QKeditingimage;
    QKStack *stack = image != nullptr ? image->getStack() : nullptr;
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    uint16_t number = 0;
    // The image is numbered among the images of its own stack's current card. If it cannot be
    // counted there, the answer is empty text.
    if (card == nullptr || !card->countControls(kQKObjectTypeImage, kQKScopeNone, image, number, false)) {
        Empty(ctx, r_text);
        return;
    }
    Format(ctx, r_text, "image %u", unsigned(number));
}

void QKInterfaceEvalSelectedObject(QKExecutionContext &ctx, QKStringRef &r_text) {
    r_text = nullptr;
    QKStringRef list = nullptr;
    bool ok = QKStringCreateMutable(0, list);
    bool first = true;
    QKSelectionNode *head = QKselectionlist != nullptr ? QKselectionlist->getHead() : nullptr;
    QKSelectionNode *node = head;
    // The list is circular: the walk ends when next() comes back to the head. The body therefore
    // runs before the test, and an empty list has to be ruled out first.
    if (ok && node != nullptr)
        do {
            QKStringRef id = nullptr;
            QKObject *object = node->getObject();
            if (object != nullptr) {
                // The line break goes before each id but the first, so two objects give two lines
                // with no break at the end. A node without an object adds neither an id nor a
                // break.
                ok = object->getNameProperty(kQKNameFormLongId, id) &&
                     (first || QKStringAppendNativeChar(list, '\n')) && QKStringAppend(list, id);
                QKValueRelease(id);
                first = false;
            }
            node = static_cast<QKSelectionNode *>(node->next());
        } while (ok && node != head);
    // The mutable list is given up on both paths: turned into the answer, or released when a step
    // failed.
    if (ok)
        ok = QKStringCopyAndRelease(list, r_text);
    else
        QKValueRelease(list);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}

// ---------------------------------------------------------------------------------------
// Keyboard.

void QKInterfaceEvalShiftKey(QKExecutionContext &, QKNameRef &r_state) {
    r_state = KeyState(kQKModifierShift);
}
// Tests the same bit as controlKey, so the two names stand for one key here.
void QKInterfaceEvalCommandKey(QKExecutionContext &, QKNameRef &r_state) {
    r_state = KeyState(kQKModifierControl);
}
void QKInterfaceEvalControlKey(QKExecutionContext &, QKNameRef &r_state) {
    r_state = KeyState(kQKModifierControl);
}
void QKInterfaceEvalOptionKey(QKExecutionContext &, QKNameRef &r_state) {
    r_state = KeyState(kQKModifierAlt);
}
void QKInterfaceEvalCapsLockKey(QKExecutionContext &, QKNameRef &r_state) {
    r_state = KeyState(kCapsLock);
}

void QKInterfaceEvalKeysDown(QKExecutionContext &ctx, QKStringRef &r_list) {
    r_list = nullptr;
    if (QKdisplay == nullptr) {
        Empty(ctx, r_list);
        return;
    }
    // Give turns a success without a list into the empty string, so no keys down and no display
    // look the same to a script.
    Give(ctx, QKdisplay->getKeysDown(r_list), r_list);
}

// ---------------------------------------------------------------------------------------
// Stacks, objects and events.

void QKInterfaceEvalMainStacks(QKExecutionContext &ctx, QKStringRef &r_list) {
    r_list = nullptr;
    if (QKdispatcher == nullptr) {
        Empty(ctx, r_list);
        return;
    }
    Give(ctx, QKdispatcher->getMainStackNames(r_list), r_list);
}

void QKInterfaceEvalOpenStacks(QKExecutionContext &ctx, QKStringRef &r_list) {
    r_list = nullptr;
    if (QKstacks == nullptr) {
        Empty(ctx, r_list);
        return;
    }
    // These are short names as the stack list makes them; QKInterfaceEvalStacks gives file names
    // and filters the stacks itself.
    Give(ctx, QKstacks->listStacks(ctx, kQKNameFormShortName, r_list), r_list);
}

void QKInterfaceEvalStacks(QKExecutionContext &ctx, QKStringRef &r_list) {
    r_list = nullptr;
    QKStringRef list = nullptr;
    bool ok = QKStringCreateMutable(0, list);
    bool first = true;
    for (QKStack *stack = QKstacks != nullptr ? QKstacks->getFront() : nullptr; ok && stack != nullptr;
         stack = QKstacks->getNext(stack)) {
        // Stacks in modes 7 to 9 are left out, and so are the dispatcher's transient stacks.
        // Skipping before the separator is written keeps them from leaving blank lines.
        if (stack->getMode() >= 7 && stack->getMode() <= 9)
            continue;
        if (QKdispatcher != nullptr && QKdispatcher->isTransientStack(stack))
            continue;
        QKStringRef file = stack->getFileName();
        // A stack without a file name still takes its line, left empty: the files a, none and b
        // give three lines with the middle one blank.
        ok = (first || QKStringAppendNativeChar(list, '\n')) &&
             (file == nullptr || QKStringAppend(list, file));
        first = false;
    }
    if (ok)
        ok = QKStringCopyAndRelease(list, r_list);
    else
        QKValueRelease(list);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}

void QKInterfaceEvalTopStack(QKExecutionContext &ctx, QKStringRef &r_name) {
    NameOf(ctx, QKtopstack, kQKNameFormLongName, r_name);
}

void QKInterfaceEvalTopStackOf(QKExecutionContext &ctx, uint32_t n, QKStringRef &r_name) {
    // Stacks are counted from 1, so 0 is read as 1. A number with no stack gives null below and so
    // an empty name.
    if (n < 2)
        n = 1;
    NameOf(ctx, QKstacks != nullptr ? QKstacks->getNth(n) : nullptr, kQKNameFormLongName, r_name);
}

void QKInterfaceEvalFocusedObject(QKExecutionContext &ctx, QKStringRef &r_id) {
    QKStack *stack = QKStack::getFocusedStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    if (card == nullptr) {
        r_id = nullptr;
        Empty(ctx, r_id);
        return;
    }
    // Through the groups down to the control that has the focus.
    QKControl *focused = card->getFocusedControl();
    // Stops at a group that has no focused child, and that group is then the answer. With the
    // focus in a field inside group B inside group A, the walk goes from A to B to the field.
    while (focused != nullptr && focused->getType() == kQKObjectTypeGroup &&
           static_cast<QKGroup *>(focused)->getFocusedChild() != nullptr)
        focused = static_cast<QKGroup *>(focused)->getFocusedChild();
    // With no focused control the card answers. The cast gives both branches of the conditional a
    // common type.
    NameOf(ctx, focused != nullptr ? static_cast<QKObject *>(focused) : card, kQKNameFormLongId, r_id);
}

void QKInterfaceEvalMovingControls(QKExecutionContext &ctx, QKStringRef &r_list) {
    r_list = nullptr;
    if (QKdisplay == nullptr) {
        Empty(ctx, r_list);
        return;
    }
    Give(ctx, QKdisplay->listMovingControls(r_list), r_list);
}

void QKInterfaceEvalColorNames(QKExecutionContext &ctx, QKStringRef &r_list) {
    r_list = nullptr;
    // Called on the class, so the colour names are available without a display.
    Give(ctx, QKDisplay::listColorNames(r_list), r_list);
}

void QKInterfaceEvalWaitDepth(QKExecutionContext &, int32_t &r_depth) {
    r_depth = QKwaitdepth;
}

void QKInterfaceEvalFlushEvents(QKExecutionContext &ctx, QKNameRef kind, QKStringRef &r_result) {
    // The position in this table is the number handed to flushEvents, so the order must not
    // change: "all" is 0, "mouseDown" is 1 and "system" is 9.
    static const char *const kKinds[] = {"all",      "mouseDown", "mouseUp",   "keyDown",   "keyUp",
                                         "autokey",  "disk",      "activate",  "highlevel", "system"};
    QKStringRef text = QKNameGetString(kind);
    for (uint16_t i = 0; i < sizeof kKinds / sizeof *kKinds; i++) {
        // Letter case is ignored. A kind that is not in the table flushes nothing and raises no
        // error.
        if (QKStringIsEqualToCString(text, kKinds[i], kQKStringOptionCaseless)) {
            if (QKdisplay != nullptr)
                QKdisplay->flushEvents(i);
            break;
        }
    }
    // The answer is empty whether or not a kind matched.
    Empty(ctx, r_result);
}

bool QKInterfaceObjectsIntersect(QKObject *first, QKObject *second, uint32_t threshold) {
    // A missing object on either side counts as no overlap, and is tested before the first object
    // is used.
    return first != nullptr && second != nullptr && first->intersects(second, threshold);
}

void QKInterfaceEvalIntersect(QKExecutionContext &, QKObject *first, QKObject *second, bool &r_intersect) {
    r_intersect = QKInterfaceObjectsIntersect(first, second, kQKIntersectBounds);
}

void QKInterfaceEvalIntersectWithThreshold(QKExecutionContext &ctx, QKObject *first, QKObject *second,
                                           QKStringRef threshold, bool &r_intersect) {
    // Set first, so that a threshold that cannot be read leaves false beside the error.
    r_intersect = false;
    uint32_t level = 0;
    // The three words are tried before a number. Other text has to convert as a whole level, so
    // "128" is passed on as 128 and a word such as "shape" throws.
    if (QKStringIsEqualToCString(threshold, "bounds", kQKStringOptionCaseless))
        level = kQKIntersectBounds;
    else if (QKStringIsEqualToCString(threshold, "pixels", kQKStringOptionCaseless))
        level = kQKIntersectPixels;
    else if (QKStringIsEqualToCString(threshold, "opaque pixels", kQKStringOptionCaseless))
        level = kQKIntersectOpaquePixels;
    else if (!QKStringToUInt32(threshold, level)) {
        ctx.legacyThrow(kQKExecErrorIntersectThresholdText);
        return;
    }
    r_intersect = QKInterfaceObjectsIntersect(first, second, level);
}

void QKInterfaceEvalWithin(QKExecutionContext &, QKObject *object, QKPoint point, bool &r_within) {
    uint32_t type = object->getType();
    if (type == kQKObjectTypeStack || type == kQKObjectTypeCard) {
        const QKRectangle &r = object->getRect();
        // The left and top edges are inside, the right and bottom ones are not: with x 10 and
        // width 20, the points 10 to 29 are within and 30 is outside.
        r_within = point.x >= r.x && point.y >= r.y && point.x < r.x + r.width && point.y < r.y + r.height;
        return;
    }
    // The cast below is valid for controls only, so types numbered below the group are answered
    // with false. This relies on the order of the object type constants.
    if (type < kQKObjectTypeGroup) {
        r_within = false;
        return;
    }
    // The point is passed as a rectangle of one by one, which leaves the decision to the control's
    // own hit test.
    r_within = static_cast<QKControl *>(object)->hitsRect(QKRectangle{point.x, point.y, 1, 1});
}

void QKInterfaceLongNameOfObject(QKExecutionContext &ctx, QKObject *object, QKStringRef &r_name) {
    // A null object gives an empty name and no error, as NameOf handles it.
    NameOf(ctx, object, kQKNameFormLongName, r_name);
}
