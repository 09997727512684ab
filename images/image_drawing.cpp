// Drawing an image: the control's draw slot, the frame of the current representation drawn
// through the drawing context, the cached resampled representation of "best" quality, the
// placeholder of a picture that could not be shown, and the helpers with which buttons and
// fields draw an image of theirs centred or aligned.
//
// The transform maps representation pixels to control pixels; the frame is locked at the
// density that the device transform and the image transform together ask for, and its own
// scale tells the context how many frame pixels make one representation pixel.
#include "images/image.h"

#include "images/image_editable.h"

#include "foundation/foundation.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "images/formats/image_loader.h"
#include "images/image_transformed.h"
#include "objects/object.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/stack.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest stretch of the transform along either axis: the density a frame needs so that
// one of its pixels covers at most one device pixel.
float DensityOf(const QKGfxAffineTransform &t) {
    float density = std::max(std::fabs(t.a) + std::fabs(t.c), std::fabs(t.b) + std::fabs(t.d));
    return std::isfinite(density) && density > 0 ? density : 1.0f;
}

QKGfxAffineTransform DeviceTransformOf(QKDrawingContext &context) {
    QKGfxContextRef gfx = nullptr;
    if (!context.lockGfxContext(gfx))
        return QKGfxAffineTransformMakeIdentity();
    QKGfxAffineTransform device = QKGfxContextGetDeviceTransform(gfx);
    context.unlockGfxContext(gfx);
    return device;
}

uint32_t DescriptorDataType(uint32_t data_type) {
    switch (data_type) {
    case kQKImageDataTypePNG:
        return kQKImageDescriptorDataPNG;
    case kQKImageDataTypeGIF:
        return kQKImageDescriptorDataGIF;
    case kQKImageDataTypeJPEG:
        return kQKImageDescriptorDataJPEG;
    default:
        return kQKImageDescriptorDataNone;
    }
}

// The stored bytes of resident GIF, JPEG or PNG data (borrowed) for a printer; false when
// the representation holds none.
bool StoredBytes(QKImageRep *rep, QKImageDescriptor &x_descriptor) {
    QKResidentImageRep *resident = dynamic_cast<QKResidentImageRep *>(rep);
    if (resident == nullptr || resident->getData() == nullptr || resident->getLength() == 0)
        return false;
    uint32_t kind = DescriptorDataType(resident->getDataType());
    if (kind == kQKImageDescriptorDataNone)
        return false;
    x_descriptor.data = resident->getData();
    x_descriptor.data_size = resident->getLength();
    x_descriptor.data_type = kind;
    return true;
}

// Saves the image's flags and state and the context's ink and opacity, and sets what a
// drawing for another object needs; the destructor puts everything back.
class QKImageBorrowedDraw {
public:
    // No border, focus ring, magnify frame or selection handles: the picture alone.
    static constexpr uint32_t kStates = kQKImageStateBorderSuppressed | kQKImageStateMagnify | kQKObjectStateSelected |
                                        kQKObjectStateFocused | kQKImageStateDrawCentred;

    QKImageBorrowedDraw(QKImage &image, QKDrawingContext &context, bool centred)
        : m_image(image), m_context(context), m_border(image.getFlag(kQKObjectFlagShowBorder)),
          m_states(image.getState() & kStates), m_ink(context.getInk()), m_opacity(context.getOpacity()) {
        image.setFlag(false, kQKObjectFlagShowBorder);
        image.setState(false, kStates);
        if (centred)
            image.setState(true, kQKImageStateDrawCentred);
        context.setInk(image.getInk());
        context.setOpacity(uint8_t(uint32_t(image.getBlendLevel()) * 255 / 100));
    }
    // Only the bits set aside come back: what the drawing changed (an animation started)
    // stays changed.
    ~QKImageBorrowedDraw() {
        m_context.setInk(m_ink);
        m_context.setOpacity(m_opacity);
        m_image.setFlag(m_border, kQKObjectFlagShowBorder);
        m_image.setState(false, kStates);
        m_image.setState(true, m_states);
    }
    QKImageBorrowedDraw(const QKImageBorrowedDraw &) = delete;
    QKImageBorrowedDraw &operator=(const QKImageBorrowedDraw &) = delete;

private:
    QKImage &m_image;
    QKDrawingContext &m_context;
    bool m_border;
    uint32_t m_states;
    uint8_t m_ink, m_opacity;
};

} // namespace

void QKImage::draw(QKDrawingContext &context, const QKRectangle &dirty) {
    const QKRectangle &rect = getRect();
    context.setInk(getInk());
    context.setOpacity(uint8_t(uint32_t(getBlendLevel()) * 255 / 100));
    bool border = getFlag(kQKObjectFlagShowBorder);
    bool focused = getStateBits(kQKObjectStateFocused) && (getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0;
    bool vector = m_rep != nullptr && m_rep->getType() == kQKImageRepTypeVector;
    const QKBitmapEffects *effects = getBitmapEffects();
    bool layered = border || focused || vector || effects != nullptr;
    if (effects != nullptr) {
        if (!context.beginLayerWithEffects(effects, QKRectangleInset(rect, int16_t(-getFocusBorderWidth()))))
            return;
    } else if (layered)
        context.beginLayer(getInk() != kQKInkSrcCopy);

    // During a cropping resize the picture keeps its size; with the left (top) edge moving
    // it stays anchored at the right (bottom): its origin moves by the change of size.
    QKRectangle picture = rect;
    if (getStateBits(kQKImageStateCropping)) {
        int32_t gw = std::max(m_gesture_width, 0), gh = std::max(m_gesture_height, 0);
        if (getStateBits(kQKImageStateResizeLeft))
            picture.x = int16_t(std::clamp<int32_t>(rect.x + int32_t(rect.width) - gw, INT16_MIN, INT16_MAX));
        if (getStateBits(kQKImageStateResizeTop))
            picture.y = int16_t(std::clamp<int32_t>(rect.y + int32_t(rect.height) - gh, INT16_MIN, INT16_MAX));
        picture.width = uint16_t(std::min<int32_t>(gw, UINT16_MAX));
        picture.height = uint16_t(std::min<int32_t>(gh, UINT16_MAX));
    }
    QKRectangle part = QKRectangleIntersect(QKRectangleIntersect(dirty, rect), picture);
    if (!QKRectangleIsEmpty(part))
        drawWithRep(context, part.x - picture.x, part.y - picture.y, part.width, part.height, part.x, part.y,
                    part.width, part.height);

    if (border) {
        if (getFlag(kQKObjectFlagThreeD))
            draw3DBorder(context, rect, 0, getBorderWidth());
        else
            drawBorder(context, rect, getBorderWidth());
    }
    if (focused)
        drawFocusBorder(context, rect);
    if (layered)
        context.endLayer();
    if (QKEditableImageRep *rep = getEditableRep()) {
        QKGfxContextRef gfx = nullptr;
        if (rep->hasFlag(kQKEditFlagSelection) && context.lockGfxContext(gfx)) {
            rep->drawFeedback(gfx, getRect().x, getRect().y, context.getBlack(), context.getWhite());
            context.unlockGfxContext(gfx);
        }
    }
    if (getStateBits(kQKImageStateMagnify))
        drawMagnifyFrame(context);
    if (getStateBits(kQKObjectStateSelected))
        drawSelectionHandles(context);
}

void QKImage::drawPlaceholder(QKDrawingContext &context, const QKRectangle &rect) {
    uint16_t width, style, cap, join;
    context.getLineAttributes(width, style, cap, join);
    context.setForeground(context.getGray());
    context.setLineAttributes(width, kQKLineOnOffDash, cap, join);
    context.drawRect(rect, true);
    context.setForeground(context.getBlack());
    context.setLineAttributes(width, kQKLineSolid, cap, join);
}

void QKImage::chooseRepForDrawing(QKImageRep *&r_rep, bool &r_has_transform, QKGfxAffineTransform &r_transform) {
    r_rep = m_rep;
    r_has_transform = m_has_transform;
    r_transform = m_transform;
    if (m_rep == nullptr || !m_has_transform || m_transform.b != 0 || m_transform.c != 0 ||
        m_resize_quality != kQKImageQualityBest || hasCenterRect())
        return;
    const QKRectangle &rect = getRect();
    bool flip_h = m_transform.a < 0, flip_v = m_transform.d < 0;
    QKResampledImageRep *resampled = static_cast<QKResampledImageRep *>(m_resampled);
    if (resampled == nullptr || !resampled->matches(rect.width, rect.height, flip_h, flip_v, m_rep)) {
        QKImageRep *made = nullptr;
        // Without one the image's own representation is drawn through its transform.
        if (rect.width == 0 || rect.height == 0 ||
            !QKImageRepCreateResampled(rect.width, rect.height, flip_h, flip_v, m_rep, made))
            return;
        if (m_resampled != nullptr)
            m_resampled->release();
        m_resampled = made;
    }
    r_rep = m_resampled;
    r_has_transform = false;
    r_transform = QKGfxAffineTransformMakeIdentity();
}

void QKImage::drawWithRep(QKDrawingContext &context, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx,
                          int32_t dy, int32_t dw, int32_t dh) {
    auto clamp16 = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    auto size16 = [](int32_t v) { return uint16_t(std::clamp<int32_t>(v, 0, UINT16_MAX)); };
    QKRectangle destination = {clamp16(dx), clamp16(dy), size16(dw), size16(dh)};
    if (m_rep == nullptr) {
        if (!QKStringIsEmpty(m_file_name))
            drawPlaceholder(context, destination);
        return;
    }
    if (m_rep->getType() == kQKImageRepTypeVector) {
        const QKRectangle &rect = getRect();
        static_cast<QKVectorImageRep *>(m_rep)->draw(context, false, 0,
                                                     {clamp16(dx - sx), clamp16(dy - sy), rect.width, rect.height});
        return;
    }
    // A zero size has nothing to show and no scale to draw it with.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;

    bool printing = context.getType() == kQKDrawingContextPrinting;
    if (!getStateBits(kQKImageStateCropping))
        recomputeTransform();
    QKImageRep *rep = m_rep;
    bool has_transform = m_has_transform;
    QKGfxAffineTransform transform = m_transform;
    if (!printing)
        chooseRepForDrawing(rep, has_transform, transform);
    if (dw != sw || dh != sh) {
        QKGfxAffineTransform scale = QKGfxAffineTransformMakeScale(float(dw) / float(sw), float(dh) / float(sh));
        transform = QKGfxAffineTransformConcat(scale, has_transform ? transform : QKGfxAffineTransformMakeIdentity());
        has_transform = true;
    }
    float density = printing ? 1.0f
                             : DensityOf(QKGfxAffineTransformConcat(DeviceTransformOf(context),
                                                                    has_transform ? transform
                                                                                  : QKGfxAffineTransformMakeIdentity()));
    uint32_t index = uint32_t(std::max<int16_t>(m_current_frame, 0));
    QKImageFrame frame;
    if (!rep->lockImageFrame(index, density, frame)) {
        drawPlaceholder(context, destination);
        return;
    }

    QKImageDescriptor descriptor = {};
    if (has_transform) {
        descriptor.flags |= kQKImageDescriptorHasTransform;
        descriptor.transform = transform;
    }
    if (hasCenterRect()) {
        descriptor.flags |= kQKImageDescriptorHasCenter;
        descriptor.center = {float(m_center_rect.x), float(m_center_rect.y), float(m_center_rect.width),
                             float(m_center_rect.height)};
    }
    descriptor.filter = QKImageFilterForQuality(m_resize_quality);
    descriptor.image = frame.image;
    descriptor.x_scale = frame.x_scale;
    descriptor.y_scale = frame.y_scale;
    if (printing)
        StoredBytes(rep, descriptor);
    context.drawImage(descriptor, clamp16(sx), clamp16(sy), size16(sw), size16(sh), destination.x, destination.y);
    rep->unlockImageFrame(index, frame);

    if (getStateBits(kQKImageStateAnimationDue)) {
        if (!m_timer_armed) {
            m_timer_armed = true;
            if (QKdisplay != nullptr)
                QKdisplay->delayMessage(this, QKN_internal, frame.duration);
        }
        setState(false, kQKImageStateAnimationDue);
    }
}

void QKImage::drawCentred(QKDrawingContext &context, int16_t x, int16_t y, bool flag) {
    QKImageBorrowedDraw borrowed(*this, context, flag);
    const QKRectangle &rect = getRect();
    drawWithRep(context, 0, 0, rect.width, rect.height, int32_t(x) - rect.width / 2, int32_t(y) - rect.height / 2,
                rect.width, rect.height);
}

void QKImage::drawInRect(QKDrawingContext &context, const QKRectangle &rect, uint32_t alignment) {
    QKImageBorrowedDraw borrowed(*this, context, false);
    const QKRectangle &own = getRect();
    QKRectangle place = QKImageGravityPlace(rect, own.width, own.height, alignment);
    drawWithRep(context, 0, 0, own.width, own.height, place.x, place.y, place.width, place.height);
}
