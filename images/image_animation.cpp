// The image's timers: "internal" steps the frames of an animated picture, "internal2" the
// magnified view (see image.h).
//
// The frame advance runs forward, or backward while a palindrome is on its way back. Past
// either end one repeat is used up (when the count is not -1, for ever); at 0 the
// animation stops on the frame it showed. Otherwise a palindrome turns and shows the frame
// next to the end it reached; any other animation starts over from its first frame (its
// last, going backward).
#include "images/image.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/stack.h"

uint32_t QKImage::getFrameCount() const {
    return m_rep != nullptr ? m_rep->getFrameCount() : 0;
}

uint32_t QKImage::getCurrentFrameDuration() {
    if (m_rep == nullptr)
        return 0;
    QKImageFrame frame;
    uint32_t index = uint32_t(m_current_frame);
    if (!m_rep->lockImageFrame(index, getPixelScale(), frame))
        return 0;
    uint32_t duration = frame.duration;
    m_rep->unlockImageFrame(index, frame);
    return duration;
}

void QKImage::scheduleAnimation() {
    if (QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_internal, getCurrentFrameDuration());
}

void QKImage::startAnimation() {
    if (getFrameCount() < 2)
        return;
    m_timer_armed = true;
    scheduleAnimation();
}

void QKImage::setCurrentFrame(uint32_t frame) {
    QKStack *stack = getStack();
    if (stack != nullptr && stack->getStateBits(kQKStackStateSuppressFrames))
        return;
    uint32_t count = getFrameCount();
    uint32_t shown = count >= 2 ? (frame < count ? frame : count - 1) : 0;
    if (shown == uint32_t(m_current_frame))
        return;
    m_current_frame = int16_t(shown);
    notifyUsers(false);
    layerRedrawAll();
}

bool QKImage::advanceFrame() {
    int32_t count = int32_t(getFrameCount());
    if (count < 2)
        return false;
    bool backward = getStateBits(kQKImageStateBackwards);
    int32_t next = int32_t(m_current_frame) + (backward ? -1 : 1);
    if (next < 0 || next >= count) {
        if (m_repeats_left > 0)
            m_repeats_left--;
        if (m_repeats_left == 0)
            return false;
        if (getFlag(kQKImageFlagPalindromeFrames)) {
            backward = !backward;
            setState(backward, kQKImageStateBackwards);
            next = backward ? count - 2 : 1;
        } else {
            next = backward ? count - 1 : 0;
        }
    }
    setCurrentFrame(uint32_t(next));
    return true;
}

void QKImage::timer(QKNameRef name, QKParameter *parameters) {
    if (QKNameIsEqualTo(name, QKN_internal)) {
        if (isShownOrUsed() && m_repeats_left != 0 && getFrameCount() > 1) {
            m_timer_armed = false;
            advanceFrame();
            if (m_repeats_left != 0)
                scheduleAnimation();
        }
        return;
    }
    if (QKNameIsEqualTo(name, QKN_internal2)) {
        magnifyStep();
        return;
    }
    QKControl::timer(name, parameters);
}
