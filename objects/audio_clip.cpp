// The audio clip (see audio_clip.h).
#include "objects/audio_clip.h"

#include "runtime/display.h"

uint32_t QKAudioClip::getType() const {
    return kQKObjectTypeAudioClip;
}

const char *QKAudioClip::getTypeString() const {
    return "audioclip";
}

bool QKAudioClip::play() {
    return false;
}

void QKAudioClip::stop(bool flag) {
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, nullptr);
}
