// The audio clip as the engine's utilities meet it: the clip that plays now, and whether it
// is deleted once played.
//
// Minimal form (multimedia): audio clips (issue 'Players and clips ...') are not built. A
// clip here is an object of type 42 that never plays (play answers that it has finished),
// whose stop only cancels its pending messages. The clips issue replaces these two files
// whole.
#pragma once

#include "objects/object.h"

class QKAudioClip : public QKObject {
public:
    uint32_t getType() const override;
    const char *getTypeString() const override;

    // True while the clip is still playing.
    virtual bool play();
    // Stops at once: cancels the clip's pending messages and lets the output go.
    virtual void stop(bool flag);
    // A clip made for one play is deleted after it.
    bool isDisposable() const { return m_disposable; }
    void setDisposable(bool disposable) { m_disposable = disposable; }

private:
    bool m_disposable = false;
};
