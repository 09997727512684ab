// The image's mouse handling by tool (see image.h): the browse tool sends the script
// messages, the edit tools (image, pointer) move and resize the control (a resize with the
// control key crops), the paint tools paint into the editable representation, and a press
// on the frame of the magnified view drags that frame.

#include "images/image.h"

#include "images/image_editable.h"

#include "objects/object_handle.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/stack.h"

namespace {

// Falls back to the global tool when the image has no stack, unlike CurrentTool in the magnified
// view, which falls back to browse.
uint16_t ToolOf(QKImage *image) {
    QKStack *stack = image->getStack();
    return uint16_t(stack != nullptr ? stack->getTool(image) : QKtool);
}

bool ControlKeyDown() {
    return (QKmodifierstate & 2) != 0;
}

// The button number as the mouse messages carry it.
QKStringRef ButtonText(uint16_t button) {
    static const char *const kTexts[] = {"0", "1", "2", "3", "4", "5"};
    return QKStringMakeConstant(button < 6 ? kTexts[button] : "0");
}

bool IsEditTool(uint16_t tool) {
    return tool == kQKImageToolImage || tool == kQKImageToolPointer;
}

// The tools under which an image takes no part in the mouse.
bool IsOtherObjectTool(uint16_t tool) {
    return tool == kQKImageToolButton || tool == kQKImageToolDropper || tool == kQKImageToolField ||
           tool == kQKImageToolGraphic || (tool >= kQKImageToolScrollbar && tool <= 23);
}

} // namespace

// Returns false when the image takes no part, such as when it is hidden and invisible objects
// aren't being shown. A disabled image is refused under the browse tool alone, so it can still be
// edited.
bool QKImage::mouseMove(int16_t x, int16_t y) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    uint16_t tool = ToolOf(this);
    if (getFlag(kQKObjectFlagDisabled) && tool == kQKImageToolBrowse)
        return false;
    // Stored before any tool is looked at, because presses and releases carry no coordinates and
    // read this point instead.
    setLastMouse(x, y);
    // A frame drag in progress takes the movement whatever the tool is now.
    if (getStateBits(kQKImageStateMagnify) && getStateBits(kQKImageStateMagnifyDrag)) {
        dragMagnifyFrame(x, y);
        return true;
    }
    if (tool == kQKImageToolBrowse || tool == kQKImageToolHelp || IsEditTool(tool))
        return QKControl::mouseMove(x, y);
    if (IsOtherObjectTool(tool))
        return false;
    // The editable form has first claim on the movement. If it declines, the script message goes
    // out for a point inside an image that has no file name.
    if (QKEditableImageRep *rep = getEditableRep())
        if (rep->mouseMove(x, y))
            return true;
    if (!hasFileName() && QKRectangleContainsPoint(getRect(), x, y))
        messageWithTwoNumbers(QKN_mouseMove, x, y);
    return true;
}

// The pressed bit lets one button at a time through: a second press before the release returns
// false. Button 2 sends its message under every tool, and buttons other than 1 to 3 just set the
// bit.
bool QKImage::mouseDown(uint16_t button) {
    if (getStateBits(kQKImageStatePressed))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseDown(button);
    setState(true, kQKImageStatePressed);
    if (button == 2) {
        messageWithString(QKN_mouseDown, ButtonText(2));
        return true;
    }
    if (button != 1 && button != 3)
        return true;
    return mouseDownByTool(button, ToolOf(this));
}

bool QKImage::mouseDownByTool(uint16_t button, uint16_t tool) {
    if (tool == kQKImageToolBrowse) {
        messageWithString(QKN_mouseDown, ButtonText(button));
        return true;
    }
    // Help acts on the release, in mouseUpByTool, so the press is merely taken.
    if (tool == kQKImageToolHelp)
        return true;
    if (IsEditTool(tool)) {
        if (button == 3) {
            messageWithString(QKN_mouseDown, ButtonText(3));
            return true;
        }
        // The gesture may change the rectangle that the magnified area is measured against, so the
        // view is closed first.
        if (getStateBits(kQKImageStateMagnify))
            closeMagnifiedView(true);
        endEditing();
        // Starting the gesture can end with this image deleted. The handle outlives it and tells
        // whether members may still be touched; it is released in both cases, and a null handle
        // counts as alive.
        QKObjectHandle *self = getHandle();
        startEditGesture(true);
        bool alive = self == nullptr || self->exists();
        if (self != nullptr)
            self->release();
        if (!alive)
            return true;
        if (getStateBits(kQKControlStateResizing) && ControlKeyDown()) {
            setState(true, kQKImageStateCropping);
            // Keeps the size at the start of the crop, which the release compares with the final
            // size.
            setGestureSize(getRect().width, getRect().height);
        }
        // A gesture that begins on a selection to be moved must not resize the control, even if
        // startEditGesture chose that.
        if (getStateBits(kQKImageStateSelectMove)) {
            setState(false, kQKControlStateResizing);
            setState(true, kQKControlStateMoving);
        }
        return true;
    }
    // The paint tools, and any tool not named above.
    if (getStateBits(kQKImageStateMagnify) && magnifyFrameHit(getLastMouseX(), getLastMouseY())) {
        startMagnifyDrag(getLastMouseX(), getLastMouseY());
        return true;
    }
    // Control with one of these four tools toggles the view. The point is made relative to the
    // image: a press at (200, 60) on an image at (100, 50) opens it around (100, 10).
    if ((tool == kQKImageToolBrush || tool == kQKImageToolEraser || tool == kQKImageToolPencil ||
         tool == kQKImageToolSpray) &&
        ControlKeyDown()) {
        if (getStateBits(kQKImageStateMagnify))
            closeMagnifiedView(true);
        else
            openMagnifiedView(int16_t(getLastMouseX() - getRect().x), int16_t(getLastMouseY() - getRect().y));
        return true;
    }
    // An image that is not editable is converted first; one that references a file takes
    // no paint.
    if (!convertToEditable())
        return true;
    // The representation isn't tested for null here because convertToEditable has just succeeded.
    getEditableRep()->mouseDown(button);
    return true;
}

bool QKImage::mouseUp(uint16_t button) {
    return mouseRelease(button, false);
}

// Clears the pressed bit before choosing what to finish, so whichever path follows, the next press
// is accepted. A release with no press before it returns false.
bool QKImage::mouseRelease(uint16_t button, bool released_elsewhere) {
    if (!getStateBits(kQKImageStatePressed))
        return false;
    setState(false, kQKImageStatePressed);
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseUp(button);
    // A grab or a frame drag ends here without reaching the tool code, so the tool doesn't see a
    // release for a press it didn't handle.
    if (getStateBits(kQKObjectStateGrabbed)) {
        endGrab(button);
        return true;
    }
    if (getStateBits(kQKImageStateMagnifyDrag)) {
        endMagnifyDrag();
        return true;
    }
    return mouseUpByTool(button, ToolOf(this), released_elsewhere);
}

bool QKImage::mouseUpByTool(uint16_t button, uint16_t tool, bool released_elsewhere) {
    auto hits = [this]() {
        return hitsRect(QKRectangle{getLastMouseX(), getLastMouseY(), 1, 1});
    };
    // Scripts get mouseUp if the pointer is still on the image, and mouseRelease if it has left or
    // the button came up elsewhere.
    if (tool == kQKImageToolBrowse) {
        if (!released_elsewhere && hits())
            messageWithString(QKN_mouseUp, ButtonText(button));
        else
            messageWithString(QKN_mouseRelease, ButtonText(button));
        return true;
    }
    if (tool == kQKImageToolHelp) {
        help();
        return true;
    }
    if (IsEditTool(tool)) {
        if (button == 1) {
            if (getStateBits(kQKImageStateCropping)) {
                setState(false, kQKImageStateCropping);
                // An unchanged size means no crop: starting at 200 by 100 and ending at 150 by 100
                // crops, while ending at 200 by 100 leaves the pixels alone.
                if (getRect().width != uint32_t(getGestureWidth()) || getRect().height != uint32_t(getGestureHeight()))
                    crop(getRect());
            }
            // Worked out before the gesture ends, since the image may not exist afterwards; the
            // handle below guards against that as in mouseDownByTool.
            bool outside = released_elsewhere || !hits();
            QKObjectHandle *self = getHandle();
            endEditGesture(true, outside);
            bool alive = self == nullptr || self->exists();
            if (self != nullptr)
                self->release();
            if (alive && getStateBits(kQKImageStateMagnify))
                redrawMagnified(QKRectangle{0, 0, getRect().width, getRect().height});
            return true;
        }
        messageWithString(released_elsewhere ? QKN_mouseRelease : QKN_mouseUp, ButtonText(button));
        return true;
    }
    if (QKEditableImageRep *rep = getEditableRep())
        rep->mouseUp(button);
    return true;
}

// The editable form is asked first, and under paint tools only. If there is none or it declines,
// the control's usual double click handling runs.
bool QKImage::mouseDoubleDown(uint16_t button) {
    if (QKEditableImageRep *rep = getEditableRep())
        if (isPaintTool(ToolOf(this)) && rep->doubleDown(button))
            return true;
    return QKControl::mouseDoubleDown(button);
}

bool QKImage::mouseDoubleUp(uint16_t button) {
    if (QKEditableImageRep *rep = getEditableRep())
        if (isPaintTool(ToolOf(this)) && rep->doubleUp(button))
            return true;
    return QKControl::mouseDoubleUp(button);
}
