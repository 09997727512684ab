// Colour transforms into the display's profile (the sRGB profile opened at display open)
// through the system's image colour management: a calibrated space becomes a
// LOGCOLORSPACEA, an embedded profile is opened from memory, sRGB needs no transform.
//
// TranslateBitmapBits owns only the colour bytes of BM_xRGBQUADS: the alpha of an RGB
// translation is put back afterwards, and a CMYK translation leaves every pixel opaque. Its
// input, BM_KYMCQUADS, reads each pixel as the word 0xKKYYMMCC: bytes C, M, Y, K in memory,
// the black in the alpha byte.
#include "platform/windows/display/windows_color.h"

#include "platform/windows/display/windows_display.h"

#include <icm.h>

#include <cstring>

#include "foundation/foundation.h"
#include "images/color_space.h"
#include "runtime/image_bitmap.h"

static_assert(sizeof(LOGCOLORSPACEA) == 328, "the calibrated space's record is 328 bytes");

// The system's four-character codes, spelt as numbers: "PSOC" and "CMYK".
constexpr DWORD kColorSpaceSignature = 0x50534F43;
constexpr DWORD kDataSpaceCMYK = 0x434D594B;

bool QKWindowsCalibratedColorSpace(const QKColorSpaceInfo &info, LOGCOLORSPACEA &r_space) {
    QKColorCalibratedSpace space;
    if (!QKColorCalibratedSpaceFromInfo(info, space))
        return false;
    memset(&r_space, 0, sizeof r_space);
    r_space.lcsSignature = kColorSpaceSignature;
    r_space.lcsVersion = 0x400;
    r_space.lcsSize = sizeof r_space;
    r_space.lcsCSType = LCS_CALIBRATED_RGB;
    r_space.lcsIntent = LCS_GM_GRAPHICS;
    CIEXYZ *end_points[3] = {&r_space.lcsEndpoints.ciexyzRed, &r_space.lcsEndpoints.ciexyzGreen,
                             &r_space.lcsEndpoints.ciexyzBlue};
    const int32_t *columns[3] = {space.red, space.green, space.blue};
    for (int i = 0; i < 3; i++)
        *end_points[i] = {columns[i][0], columns[i][1], columns[i][2]};
    r_space.lcsGammaRed = r_space.lcsGammaGreen = r_space.lcsGammaBlue = space.gamma;
    return true;
}

namespace {

HTRANSFORM CreateCalibratedTransform(const QKColorSpaceInfo &info, HPROFILE display_profile) {
    LOGCOLORSPACEA color_space;
    if (!QKWindowsCalibratedColorSpace(info, color_space))
        return nullptr;
    return CreateColorTransformA(&color_space, display_profile, nullptr, 0);
}

HTRANSFORM CreateProfileTransform(const QKColorSpaceInfo &info, HPROFILE display_profile, bool &r_is_cmyk) {
    if (info.icc.data == nullptr || info.icc.size == 0)
        return nullptr;
    PROFILE memory = {PROFILE_MEMBUFFER, const_cast<void *>(info.icc.data), info.icc.size};
    HPROFILE source = OpenColorProfileA(&memory, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (source == nullptr)
        return nullptr;
    PROFILEHEADER header;
    HTRANSFORM transform = nullptr;
    if (GetColorProfileHeader(source, &header)) {
        r_is_cmyk = header.phDataColorSpace == kDataSpaceCMYK;
        HPROFILE profiles[2] = {source, display_profile};
        DWORD intent = INTENT_RELATIVE_COLORIMETRIC;
        transform = CreateMultiProfileTransform(profiles, 2, &intent, 1, 0, INDEX_DONT_CARE);
    }
    CloseColorProfile(source);
    return transform;
}

} // namespace

QKColorTransformRef QKWindowsDisplay::createColorTransform(const QKColorSpaceInfo &info) {
    HTRANSFORM transform = nullptr;
    bool is_cmyk = false;
    if (info.type == kQKColorSpaceTypeCalibrated || info.type == kQKColorSpaceTypeICC) {
        if (m_color_profile == nullptr)
            return nullptr;
        transform = info.type == kQKColorSpaceTypeCalibrated ? CreateCalibratedTransform(info, m_color_profile)
                                                              : CreateProfileTransform(info, m_color_profile, is_cmyk);
        if (transform == nullptr)
            return nullptr;
    }
    QKWindowsColorTransform *record = nullptr;
    if (!QKMemoryNew(sizeof *record, record)) {
        if (transform != nullptr)
            DeleteColorTransform(transform);
        return nullptr;
    }
    record->transform = transform;
    record->is_cmyk = is_cmyk ? 1 : 0;
    return record;
}

void QKWindowsDisplay::freeColorTransform(QKColorTransformRef transform) {
    if (transform == nullptr)
        return;
    if (transform->transform != nullptr)
        DeleteColorTransform(transform->transform);
    QKMemoryDelete(transform);
}

bool QKWindowsDisplay::transformImageColors(QKColorTransformRef transform, QKImageBitmap *bitmap) {
    if (transform == nullptr || transform->transform == nullptr || bitmap == nullptr || bitmap->pixels == nullptr ||
        bitmap->width == 0 || bitmap->height == 0 || uint64_t(bitmap->stride) < uint64_t(bitmap->width) * 4)
        return false;
    uint32_t width = bitmap->width, height = bitmap->height, stride = bitmap->stride;
    uint8_t *rows = reinterpret_cast<uint8_t *>(bitmap->pixels);
    // The RGB translation's alpha, kept aside: one byte a pixel.
    uint8_t *alpha = nullptr;
    uint64_t pixel_count = uint64_t(width) * height;
    if (!transform->is_cmyk) {
        if (pixel_count > SIZE_MAX || !QKMemoryAllocate(size_t(pixel_count), alpha))
            return false;
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++)
                alpha[size_t(y) * width + x] = rows[size_t(y) * stride + x * 4 + 3];
    }
    // Wine reads the rows as packed whatever stride it is given: rows with a gap between
    // them go one call each.
    BMFORMAT input = transform->is_cmyk ? BM_KYMCQUADS : BM_xRGBQUADS;
    bool packed = stride == width * 4;
    bool translated = true;
    for (uint32_t y = 0; translated && y < height; y += packed ? height : 1)
        translated = TranslateBitmapBits(transform->transform, rows + size_t(y) * stride, input, width,
                                         packed ? height : 1, stride, rows + size_t(y) * stride, BM_xRGBQUADS,
                                         stride, nullptr, 0) != 0;
    for (uint32_t y = 0; y < height && (translated || alpha != nullptr); y++)
        for (uint32_t x = 0; x < width; x++)
            rows[size_t(y) * stride + x * 4 + 3] = alpha != nullptr ? alpha[size_t(y) * width + x] : 0xFF;
    QKMemoryDeallocate(alpha);
    if (translated && transform->is_cmyk)
        bitmap->has_transparency = bitmap->has_alpha = false;
    return translated;
}
