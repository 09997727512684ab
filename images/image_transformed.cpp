// Rendering an image through a transform into a new bitmap, and gravity placement.
#include "images/image_transformed.h"

#include "graphics/gfx/context.h"
#include "images/image.h"
#include "images/image_bitmap.h"

#include <algorithm>
#include <cmath>

namespace {

// Sides past this are refused before anything is allocated: the drawing layer's integer
// coordinates and the bitmap's 32-bit byte count both end near here.
constexpr double kLargestSide = 32767;

// Turns a mapped extent into a pixel count. Mirroring can make the extent negative, hence the
// absolute value. 20.01 gives 21, 20.0005 gives 20, and 1/1024 or less gives 0 and is refused.
bool SideFor(double extent, uint32_t &r_side) {
    if (!std::isfinite(extent))
        return false;
    // A rotation leaves float noise on exact sides (20.000002): that is no extra pixel.
    double side = std::ceil(std::fabs(extent) - 1.0 / 1024);
    if (side < 1 || side > kLargestSide)
        return false;
    r_side = uint32_t(side);
    return true;
}

int16_t SaturateInt16(int32_t value) {
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

uint16_t SaturateUInt16(int32_t value) {
    return uint16_t(std::clamp<int32_t>(value, 0, UINT16_MAX));
}

} // namespace

// The point becomes a rectangle at the origin, a null size stays a null target and a negative
// filter becomes 0. The rectangle pointer and the unsigned filter select the other overload.
bool QKImageBitmapCreateWithTransformedImage(QKGfxImageRef image, const QKGfxAffineTransform &transform,
                                             const QKPoint *target_size, int32_t filter, QKImageBitmap *&r_bitmap) {
    QKGfxIntegerRectangle target = {0, 0, target_size != nullptr ? target_size->x : 0,
                                    target_size != nullptr ? target_size->y : 0};
    return QKImageBitmapCreateWithTransformedImage(image, transform, target_size != nullptr ? &target : nullptr,
                                                   uint32_t(std::max<int32_t>(filter, 0)), r_bitmap);
}

bool QKImageBitmapCreateWithTransformedImage(QKGfxImageRef image, QKGfxAffineTransform transform,
                                             const QKGfxIntegerRectangle *target, uint32_t filter,
                                             QKImageBitmap *&r_bitmap) {
    if (image == nullptr || !QKGfxImageIsValid(image))
        return false;
    QKGfxRectangle whole = {0, 0, float(QKGfxImageGetWidth(image)), float(QKGfxImageGetHeight(image))};
    // Only the width and height of the bounds are read: a translation in the transform moves the
    // picture but does not enlarge the bitmap.
    QKGfxRectangle bounds = QKGfxRectangleApplyAffineTransform(whole, transform);
    uint32_t width, height;
    if (!SideFor(bounds.width, width) || !SideFor(bounds.height, height))
        return false;
    // Both extents have passed SideFor, so neither divisor below is zero. A 100 x 50 image turned
    // by 90 degrees maps to 50 x 100; for a 25 x 25 target the factors are 0.5 and 0.25.
    if (target != nullptr) {
        if (target->width <= 0 || target->height <= 0 || target->width > kLargestSide ||
            target->height > kLargestSide)
            return false;
        // The mapped extent, not the rounded one, so that the picture fills the target.
        float sx = float(target->width) / std::fabs(bounds.width), sy = float(target->height) / std::fabs(bounds.height);
        // The factors were measured on the mapped axes, so the scale has to act after the
        // transform; the argument order matters.
        transform = QKGfxAffineTransformConcat(QKGfxAffineTransformMakeScale(sx, sy), transform);
        width = uint32_t(target->width);
        height = uint32_t(target->height);
    }
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(width, height, bitmap))
        return false;
    QKImageBitmapClear(bitmap);
    QKGfxContextRef context = nullptr;
    // The context draws straight into the bitmap's pixels, so the bitmap has to outlive it.
    if (!QKGfxContextCreateWithPixels(width, height, bitmap->stride, bitmap->pixels, true, context)) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    QKGfxContextConcatTransform(context, transform);
    QKGfxContextDrawImage(context, image, whole, std::min<uint32_t>(filter, 3));
    // A drawing that ran out of memory leaves the context invalid and the bitmap blank.
    bool drawn = QKGfxContextIsValid(context);
    // Validity is read before this release, and the bitmap may be destroyed only after it.
    QKGfxContextRelease(context);
    if (!drawn) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    // The caller's variable is written only here, so every failure leaves it as it was.
    r_bitmap = QKImageBitmapCheckTransparency(bitmap);
    return true;
}

// The first switch settles the horizontal axis and the second the vertical one, so a code missing
// from one switch keeps the near edge there. For a 40 x 20 image in {10, 20, 100, 50}, the centre
// code gives (40, 35) and the top code (40, 20).
QKRectangle QKImageGravityPlace(const QKRectangle &rect, int32_t width, int32_t height, uint32_t code) {
    int32_t x = rect.x, y = rect.y, w = width, h = height;
    // Negative when the image is larger than the rectangle; centring then moves it out past the
    // near edge.
    int32_t spare_x = int32_t(rect.width) - width, spare_y = int32_t(rect.height) - height;
    switch (code) {
    case kQKImageGravityTop:
    case kQKImageGravityBottom:
    case kQKImageGravityCenter:
        x += spare_x / 2;
        break;
    case kQKImageGravityRight:
    case kQKImageGravityTopRight:
    case kQKImageGravityBottomRight:
        x += spare_x;
        break;
    case kQKImageGravityResize:
    case kQKImageGravityResizeAspect:
    case kQKImageGravityResizeAspectFill:
        w = rect.width;
        break;
    default:
        break;
    }
    switch (code) {
    case kQKImageGravityLeft:
    case kQKImageGravityRight:
    case kQKImageGravityCenter:
        y += spare_y / 2;
        break;
    case kQKImageGravityBottom:
    case kQKImageGravityBottomLeft:
    case kQKImageGravityBottomRight:
        y += spare_y;
        break;
    case kQKImageGravityResize:
    case kQKImageGravityResizeAspect:
    case kQKImageGravityResizeAspectFill:
        h = rect.height;
        break;
    default:
        break;
    }
    return {SaturateInt16(x), SaturateInt16(y), SaturateUInt16(w), SaturateUInt16(h)};
}
