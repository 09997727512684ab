// Playing the visual effects queued for a change of the stack window. The picture taken
// before the change (the effect snapshot) is where the first effect starts; each effect's
// target picture is where the next one starts, and the last target becomes the snapshot.
// Frames go to the window through the redraw with a compositor, timed by the display's
// clock and its interruptible wait; messages and the screen stay locked while they play.
#include "stacks/stack.h"

#include "graphics/graphics_context.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/image.h"
#include "graphics/gfx/path.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "script/secure_mode_checks.h"
#include "script/visual_effect.h"
#include "objects/audio_clip.h"
#include "objects/engine_utilities.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/stack_surface.h"
#include "stacks/visual_effect_renderers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The blend mode that subtracts: white over the card inverts it.
constexpr uint32_t kBlendDifference = 22;

// What one redraw of the effect's area draws: the old picture alone, or a frame.
struct EffectDrawing {
    QKGfxImageRef from;
    QKGfxImageRef to;
    const QKVisualEffect *effect; // null: the old picture alone
    QKRectangle area;            // window pixels
    uint32_t elapsed;
    uint32_t duration;
};

bool DrawEffect(void *data, QKStackSurface &surface, QKGfxRegion *) {
    const EffectDrawing &d = *static_cast<const EffectDrawing *>(data);
    if (d.effect != nullptr) {
        QKVisualEffectRenderFrame(surface, d.from, d.to, *d.effect, d.area, d.elapsed, d.duration);
    } else if (d.from != nullptr) {
        QKGfxIntegerRectangle area = {d.area.x, d.area.y, d.area.width, d.area.height};
        surface.composite(area, d.from, QKGfxIntegerRectangle{0, 0, d.area.width, d.area.height}, 255,
                          kQKEffectBlendCopy);
    }
    return true;
}


void FreeEffects(QKVisualEffect *effects) {
    while (effects != nullptr) {
        QKVisualEffect *effect = effects;
        effects = effect->next;
        effect->clearArguments();
        QKMemoryDelete(effect);
    }
}

// The display's clock, seconds.
double Now() {
    return QKDisplayGetPlatform().currentTime();
}

// The display's interruptible wait (no messages delivered); true when the user interrupted.
bool Wait(double seconds) {
    if (QKdisplay == nullptr)
        return false;
    return QKdisplay->wait(std::max(seconds, 0.0), false, true);
}

} // namespace

// The target picture of an effect over the area (window pixels), the card seen through
// the device transform, or a colour; null when it cannot be made.
QKGfxImage *QKStack::makeEffectTarget(uint32_t image, const QKRectangle &card_area, const QKRectangle &pixels) {
    uint32_t width = pixels.width, height = pixels.height, stride = width * 4;
    void *bits = nullptr;
    if (width == 0 || height == 0 || !QKMemoryAllocate(size_t(stride) * height, bits))
        return nullptr;
    std::memset(bits, 0, size_t(stride) * height);
    QKGfxImage *result = nullptr;
    QKGfxContextRef context = nullptr;
    if (QKGfxContextCreateWithPixels(width, height, stride, bits, false, context)) {
        QKGfxContextTranslate(context, float(-pixels.x), float(-pixels.y));
        QKGfxContextConcatTransform(context, getDeviceTransform());
        QKGfxRectangle area = {float(card_area.x), float(card_area.y), float(card_area.width),
                               float(card_area.height)};
        QKGfxContextClipToRect(context, area);
        float level = -1.0f;
        if (image == kQKEffectImageBlack)
            level = 0.0f;
        else if (image == kQKEffectImageGray)
            level = 0.5f;
        else if (image == kQKEffectImageWhite)
            level = 1.0f;
        if (level < 0.0f) {
            QKGfxContextSave(context);
            {
                QKGraphicsContext wrapper(context);
                draw(wrapper, card_area);
            }
            QKGfxContextRestore(context);
        }
        if (image == kQKEffectImageInverse) {
            QKGfxContextSetBlendMode(context, kBlendDifference);
            level = 1.0f;
        }
        if (level >= 0.0f) {
            QKGfxContextSetFillRGBAColor(context, level, level, level, 1.0f);
            QKGfxContextAddRectangle(context, area);
            QKGfxContextFill(context);
        }
        QKGfxContextRelease(context);
        QKGfxRaster raster = {kQKGfxRasterFormatOpaque, width, height, stride, bits};
        if (!QKGfxImageCreateWithRaster(raster, result))
            result = nullptr;
    }
    QKMemoryDeallocate(bits);
    return result;
}

// The frames of one effect, from elapsed 0 to its duration by the display's clock: each
// frame is drawn and flushed, the window's opacity steps towards the stack's, and the next
// elapsed time is where the clock is now (at least a millisecond on). An interruption, or
// one of an earlier effect, makes the next frame the last.
void QKStack::animateEffect(QKGfxRegionRef region, void *data, bool fading, bool &x_aborted) {
    EffectDrawing &drawing = *static_cast<EffectDrawing *>(data);
    const uint32_t duration = drawing.duration;
    const double current = appliedBlendLevel, target = getBlendLevel();
    uint32_t elapsed = 0;
    double start = 0;
    for (bool first = true;; first = false) {
        drawing.elapsed = elapsed;
        redrawWindowRegionWith(region, DrawEffect, &drawing);
        if (QKdisplay != nullptr)
            QKdisplay->sync(m_window);
        if (fading) {
            double level = ((target - current) * 255.0 * elapsed / duration + current * 255.0) / 100.0;
            setWindowOpacity(uint8_t(std::clamp<long>(std::lround(level), 0, 255)));
        }
        if (first)
            start = Now();
        if (elapsed == duration)
            return;
        double now = Now();
        double next = std::ceil((now - start) * 1000.0);
        if (next >= double(duration))
            elapsed = duration;
        else
            elapsed = next > double(elapsed) ? uint32_t(next) : elapsed + 1;
        if (x_aborted || Wait(elapsed / 1000.0 + start - now)) {
            x_aborted = true;
            elapsed = duration;
        }
    }
}

void QKStack::effectRect(const QKRectangle &rect, bool &r_cancelled) {
    r_cancelled = false;
    QKVisualEffect *effects = QKvisualeffectqueue;
    QKvisualeffectqueue = nullptr;
    if (effects == nullptr || m_playing_effect || m_window == nullptr || getOpenCount() == 0 ||
        m_view.effect_snapshot == nullptr) {
        FreeEffects(effects);
        return;
    }

    // The area: the visible card under the rectangle, in the view, in window pixels. The
    // redraw takes view units and scales them itself.
    QKRectangle card_area = QKRectangleIntersect(getVisibleCardRect(), rect);
    QKRectangle view = {0, 0, m_view.view_rect.width, m_view.view_rect.height};
    QKRectangle view_area = QKRectangleIntersect(QKStackTransformBounds(getViewTransform(), card_area), view);
    float scale = m_view.device_scale > 0 ? m_view.device_scale : 1.0f;
    QKRectangle pixels = QKStackTransformBounds(QKGfxAffineTransformMakeScale(scale, scale), view_area);
    QKGfxRegionRef region = nullptr;
    if (pixels.width == 0 || pixels.height == 0 || !QKGfxRegionCreate(region)) {
        FreeEffects(effects);
        return;
    }
    QKGfxRegionAddRect(region, QKGfxIntegerRectangle{view_area.x, view_area.y, view_area.width, view_area.height});

    m_playing_effect = true;
    bool lock_messages = QKlockmessages;
    QKlockmessages = true;
    // The platform's own effect layer is absent: it is neither started nor asked for
    // names, so a name that is not an effect word plays nothing.
    QKScreenLock();
    bool aborted = false;
    QKGfxImageRef from = QKGfxImageRetain(m_view.effect_snapshot);

    while (effects != nullptr) {
        QKVisualEffect *effect = effects;
        effects = effect->next;
        uint32_t duration = QKVisualEffectDuration(*effect, QKeffectrate);
        bool plain = effect->kind == kQKEffectPlain;
        QKGfxImageRef to = plain ? nullptr : makeEffectTarget(effect->image, card_area, pixels);

        EffectDrawing drawing = {from, to, nullptr, pixels, 0, duration};
        redrawWindowRegionWith(region, DrawEffect, &drawing);
        if (effect->sound != nullptr && !QKStringIsEmpty(effect->sound))
            playEffectSound(effect->sound);
        if (Wait(QKsyncrate / 1000.0)) {
            aborted = true;
            QKGfxImageRelease(to);
            effect->clearArguments();
            QKMemoryDelete(effect);
            FreeEffects(effects);
            effects = nullptr;
            break;
        }

        bool fading = appliedBlendLevel != getBlendLevel();
        if (!plain || fading) {
            drawing.effect = effect;
            animateEffect(region, &drawing, fading, aborted);
        }

        QKGfxImageRelease(from);
        from = to;
        effect->clearArguments();
        QKMemoryDelete(effect);
    }

    QKGfxRegionDestroy(region);
    QKGfxImageRelease(m_view.effect_snapshot);
    m_view.effect_snapshot = from;
    QKScreenUnlock();
    QKlockmessages = lock_messages;
    m_playing_effect = false;
    appliedBlendLevel = getBlendLevel();
    dirtyRect(rect);
    r_cancelled = aborted;
}


// The effect's sound: the stack's audio clip of that name, else the file of that name in a
// clip that goes when played (disk access allowed); it takes the place of the playing clip.
void QKStack::playEffectSound(QKStringRef sound) {
    QKObject *found = getClip(kQKChunkPartByExpression, sound, kQKObjectTypeAudioClip);
    QKAudioClip *clip = found != nullptr ? static_cast<QKAudioClip *>(found) : nullptr;
    if (clip == nullptr) {
        QKSystemServices *services = QKSystemGetServices();
        QKStringRef native = nullptr;
        QKFileHandle *file = nullptr;
        if (services != nullptr && QKSecureModeAllows(kQKSecureCategoryDisk) && QKSystemResolveToNative(sound, native) &&
            services->fileExists(native))
            file = services->openFileOrDevice(native, kQKFileModeRead, true);
        QKValueRelease(native);
        if (file == nullptr)
            return;
        clip = new (std::nothrow) QKAudioClip;
        bool imported = clip != nullptr && clip->importFromFile(sound, file);
        QKSystemCloseFile(file);
        if (!imported) {
            delete clip;
            return;
        }
        clip->setDisposable(true);
    }
    QKAudioClipAbortCurrent();
    QKplayingaudioclip = clip;
    QKAudioClipPollCurrent();
    if (QKplayingaudioclip != nullptr && QKdisplay != nullptr)
        QKdisplay->delayMessage(QKplayingaudioclip, QKN_internal, 250);
}
