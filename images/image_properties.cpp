// The image's 25 property records and their rules (see image.h), its two enumerations, and
// the inherited setters it overrides (visible, invisible, ink, blend level).
//
// The pixel-data properties read and write whole bitmaps at the control's size: "imagedata"
// four bytes a pixel (alpha, red, green, blue), "maskdata" and "alphadata" one. Their sizes
// are computed in 64 bits; a picture too large for one data value reads as empty. An image
// without width or height has no pixels to read or set.
#include "images/image.h"

#include "images/formats/image_import.h"
#include "images/image_bitmap.h"
#include "images/image_properties.h"
#include "objects/object_property_adapters.h"
#include "platform/services/file_streams.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "script/variable.h"

#include <algorithm>
#include <iterator>

// ---------------------------------------------------------------------------------------
// The value types.

static const QKExecEnumTypeElement kResizeQualityElements[] = {
    {"normal", kQKImageQualityNormal, false}, {"good", kQKImageQualityGood, false}, {"best", kQKImageQualityBest, false}};
const QKExecEnumTypeInfo kQKInterfaceImageResizeQualityTypeInfo = {
    "Interface.ImageResizeQuality", uint32_t(std::size(kResizeQualityElements)), kResizeQualityElements};

static const QKExecEnumTypeElement kPaintCompressionElements[] = {
    {"png", int32_t(kQKImageFlagCompressionPNG), false},   {"jpeg", int32_t(kQKImageFlagCompressionJPEG), false},
    {"gif", int32_t(kQKImageFlagCompressionGIF), false},   {"pict", int32_t(kQKImageFlagCompressionPICT), false},
    {"rle", int32_t(kQKImageFlagCompressionRLE), false}};
const QKExecEnumTypeInfo kQKInterfaceImagePaintCompressionTypeInfo = {
    "Interface.ImagePaintCompression", uint32_t(std::size(kPaintCompressionElements)), kPaintCompressionElements};

namespace {

constexpr const char *kCouldNotOpenImage = "could not open image";

// The largest data value: a picture of more bytes reads as empty.
constexpr uint64_t kMaxDataBytes = 0xffffffffu;

// The stored bytes of a resident or vector representation; false for any other kind.
bool EncodedBytes(QKImageRep *rep, const uint8_t *&r_bytes, uint32_t &r_count) {
    if (rep == nullptr)
        return false;
    if (rep->getType() == kQKImageRepTypeResident) {
        auto *resident = static_cast<QKResidentImageRep *>(rep);
        r_bytes = static_cast<const uint8_t *>(resident->getData()), r_count = resident->getLength();
        return true;
    }
    if (rep->getType() == kQKImageRepTypeVector) {
        auto *vector = static_cast<QKVectorImageRep *>(rep);
        r_bytes = static_cast<const uint8_t *>(vector->getData()), r_count = vector->getLength();
        return true;
    }
    return false;
}

const QKImageCompressed *RunLengthRecord(QKImageRep *rep) {
    if (rep == nullptr || rep->getType() != kQKImageRepTypeCompressed)
        return nullptr;
    return static_cast<QKCompressedImageRep *>(rep)->getRecord();
}

int16_t ClampHot(int32_t value, uint32_t limit) {
    int64_t v = std::min<int64_t>(value, std::min<uint32_t>(limit, 32767));
    return int16_t(std::max<int64_t>(v, 1));
}

// Holds the image's location locked and its representation open for one read, so that
// opening it does not resize the control.
class PixelRead {
public:
    explicit PixelRead(QKImage &image) : m_image(image), m_locked(image.getFlag(kQKImageFlagLockLocation)) {
        m_image.setFlag(true, kQKImageFlagLockLocation);
        m_image.openRep();
    }
    ~PixelRead() {
        m_image.closeRep();
        m_image.setFlag(m_locked, kQKImageFlagLockLocation);
    }
    PixelRead(const PixelRead &) = delete;
    PixelRead &operator=(const PixelRead &) = delete;

private:
    QKImage &m_image;
    bool m_locked;
};

// A zeroed block of width x height x bytes-per-pixel bytes; false when it is too large or
// cannot be had.
bool NewPixelBlock(uint32_t width, uint32_t height, uint32_t per_pixel, uint8_t *&r_block, uint32_t &r_count) {
    uint64_t count = uint64_t(width) * height * per_pixel;
    if (count == 0 || count > kMaxDataBytes)
        return false;
    uint8_t *block = nullptr;
    if (!QKMemoryAllocate(size_t(count), block))
        return false;
    std::fill(block, block + count, uint8_t(0));
    r_block = block, r_count = uint32_t(count);
    return true;
}

bool HandOut(uint8_t *block, uint32_t count, QKDataRef &r_data) {
    if (QKDataCreateWithBytesAndRelease(block, count, r_data))
        return true;
    QKMemoryDeallocate(block);
    return false;
}

// What the getters answer when there is nothing to give.
bool EmptyData(QKDataRef &r_data) {
    r_data = QKValueRetain(kQKEmptyData);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The hot spot: within 1 .. the formatted size.

bool QKImage::getXHot(QKExecutionContext &, int32_t &r_value) {
    r_value = m_hot_x;
    return true;
}

bool QKImage::setXHot(QKExecutionContext &, int32_t value) {
    uint32_t width = 0, height = 0;
    formattedSize(width, height);
    m_hot_x = ClampHot(value, width);
    return true;
}

bool QKImage::getYHot(QKExecutionContext &, int32_t &r_value) {
    r_value = m_hot_y;
    return true;
}

bool QKImage::setYHot(QKExecutionContext &, int32_t value) {
    uint32_t width = 0, height = 0;
    formattedSize(width, height);
    m_hot_y = ClampHot(value, height);
    return true;
}

bool QKImage::getHotSpot(QKExecutionContext &, QKPoint &r_point) {
    r_point = {m_hot_x, m_hot_y};
    return true;
}

bool QKImage::setHotSpot(QKExecutionContext &, QKPoint point) {
    uint32_t width = 0, height = 0;
    formattedSize(width, height);
    m_hot_x = ClampHot(point.x, width);
    m_hot_y = ClampHot(point.y, height);
    return true;
}

// ---------------------------------------------------------------------------------------
// The referenced file.

bool QKImage::getFileNameProperty(QKExecutionContext &, QKStringRef &r_name) {
    r_name = hasFileName() ? QKValueRetain(m_file_name) : nullptr;
    return true;
}

// The same name again changes nothing, unless an empty name is to clear a shown file.
bool QKImage::setFileNameProperty(QKExecutionContext &, QKStringRef name) {
    if (name == nullptr)
        name = kQKEmptyString;
    bool clears_file = m_rep != nullptr && m_rep->getType() == kQKImageRepTypeReferenced && QKStringIsEmpty(name);
    if (!clears_file && QKStringIsEqualTo(name, m_file_name, kQKStringOptionExact))
        return true;
    setFileName(name);
    contentsChanged();
    if (QKresult != nullptr) {
        if (m_rep != nullptr || QKStringIsEmpty(name))
            QKresult->clear();
        else
            QKresult->setNativeString(kCouldNotOpenImage);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Switches.

bool QKImage::getAlwaysBuffer(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKImageFlagAlwaysBuffer);
    return true;
}

bool QKImage::setAlwaysBuffer(QKExecutionContext &, bool value) {
    if (changeFlags(value, kQKImageFlagAlwaysBuffer))
        layerRedrawAll();
    return true;
}

// The pixmap ids are gone: they read as nothing and take anything.
bool QKImage::getImagePixmapId(QKExecutionContext &, uint32_t *&r_id) {
    r_id = nullptr;
    return true;
}

bool QKImage::setImagePixmapId(QKExecutionContext &, uint32_t *) {
    return true;
}

bool QKImage::getMaskPixmapId(QKExecutionContext &, uint32_t *&r_id) {
    r_id = nullptr;
    return true;
}

bool QKImage::setMaskPixmapId(QKExecutionContext &, uint32_t *) {
    return true;
}

bool QKImage::getDontDither(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKImageFlagDontDither);
    return true;
}

bool QKImage::setDontDither(QKExecutionContext &, bool value) {
    setFlag(value, kQKImageFlagDontDither);
    return true;
}

bool QKImage::getMagnify(QKExecutionContext &, bool &r_value) {
    r_value = getStateBits(kQKImageStateMagnify);
    return true;
}

bool QKImage::setMagnify(QKExecutionContext &, bool value) {
    if (value == getStateBits(kQKImageStateMagnify))
        return true;
    if (value)
        openMagnifiedView(int16_t(getRect().width / 2), int16_t(getRect().height / 2));
    else
        closeMagnifiedView(true);
    layerRedrawAll();
    return true;
}

bool QKImage::getPalindromeFrames(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKImageFlagPalindromeFrames);
    return true;
}

bool QKImage::setPalindromeFrames(QKExecutionContext &, bool value) {
    if (changeFlags(value, kQKImageFlagPalindromeFrames))
        layerRedrawAll();
    return true;
}

bool QKImage::getConstantMask(QKExecutionContext &, bool &r_value) {
    r_value = getFlag(kQKImageFlagConstantMask);
    return true;
}

bool QKImage::setConstantMask(QKExecutionContext &, bool value) {
    if (changeFlags(value, kQKImageFlagConstantMask))
        layerRedrawAll();
    return true;
}

// ---------------------------------------------------------------------------------------
// The stored data and the frames.

// Bytes of the stored data: encoded or picture bytes, or the run-length data (its planes
// when it has them); nothing is stored for a file, an edit in progress or no picture.
bool QKImage::getSize(QKExecutionContext &, uint32_t &r_size) {
    r_size = 0;
    const uint8_t *bytes = nullptr;
    uint32_t count = 0;
    if (EncodedBytes(m_rep, bytes, count)) {
        r_size = count;
    } else if (const QKImageCompressed *record = RunLengthRecord(m_rep)) {
        if (record->planes != nullptr && record->plane_sizes != nullptr && record->color_count <= 8) {
            uint64_t total = 0;
            for (uint32_t i = 0; i < record->color_count; i++)
                total += record->plane_sizes[i];
            r_size = uint32_t(std::min<uint64_t>(total, 0xffffffffu));
        } else
            r_size = record->data_size;
    }
    return true;
}

bool QKImage::getCurrentFrameProperty(QKExecutionContext &, uint32_t &r_frame) {
    r_frame = uint32_t(m_current_frame) + 1;
    return true;
}

// Frames count from 1 here; 0 shows the first.
bool QKImage::setCurrentFrameProperty(QKExecutionContext &, uint32_t frame) {
    setCurrentFrame(frame == 0 ? 0 : frame - 1);
    return true;
}

bool QKImage::getFrameCountProperty(QKExecutionContext &, int32_t &r_count) {
    uint32_t count = m_rep != nullptr ? m_rep->getFrameCount() : 0;
    r_count = count < 2 ? 0 : int32_t(std::min<uint32_t>(count, INT32_MAX));
    return true;
}

bool QKImage::getRepeatCountProperty(QKExecutionContext &, int32_t &r_count) {
    r_count = m_repeat_count;
    return true;
}

// A negative count repeats for ever and is not stored. An open animation moves on at once.
bool QKImage::setRepeatCountProperty(QKExecutionContext &, int32_t count) {
    int16_t value = int16_t(std::clamp<int32_t>(count, INT16_MIN, INT16_MAX));
    setFlag(value >= 0, kQKImageFlagHasRepeatCount);
    m_repeat_count = value;
    m_repeats_left = value;
    uint32_t frames = m_rep != nullptr ? m_rep->getFrameCount() : 0;
    if (getOpenCount() != 0 && frames >= 2 && value != 0) {
        setCurrentFrame((uint32_t(m_current_frame) + 1) % frames);
        scheduleAnimation();
    }
    return true;
}

bool QKImage::getFormattedHeight(QKExecutionContext &, int32_t &r_height) {
    uint32_t width = 0, height = 0;
    formattedSize(width, height);
    r_height = int32_t(std::min<uint32_t>(height, INT32_MAX));
    return true;
}

bool QKImage::getFormattedWidth(QKExecutionContext &, int32_t &r_width) {
    uint32_t width = 0, height = 0;
    formattedSize(width, height);
    r_width = int32_t(std::min<uint32_t>(width, INT32_MAX));
    return true;
}

// ---------------------------------------------------------------------------------------
// The contents as bytes: "text" is the stored form.

bool QKImage::getText(QKExecutionContext &, QKDataRef &r_data) {
    endEditing();
    const uint8_t *bytes = nullptr;
    uint32_t count = 0;
    if (!EncodedBytes(m_rep, bytes, count)) {
        const QKImageCompressed *record = RunLengthRecord(m_rep);
        if (record == nullptr)
            return EmptyData(r_data);
        if (record->planes != nullptr && record->plane_sizes != nullptr && record->color_count >= 1)
            bytes = record->planes[0], count = record->plane_sizes[0];
        else
            bytes = record->data, count = record->data_size;
    }
    if (bytes == nullptr || count == 0)
        return EmptyData(r_data);
    return QKDataCreateWithBytes(bytes, count, r_data);
}

bool QKImage::setText(QKExecutionContext &, QKDataRef data) {
    importFromData(data);
    return true;
}

// Bytes that no format takes change nothing; an import keeps neither the file's hot spot
// nor its name.
bool QKImage::importFromData(QKDataRef data) {
    if (data == nullptr || QKDataIsEmpty(data)) {
        if (hasFileName())
            return false;
        setFlag(false, kQKImageFlagCompressionMask | kQKImageFlagHasFileName | kQKImageFlagTrueColor);
        setRep(nullptr);
        contentsChanged();
        return true;
    }
    QKFileHandle *stream = QKSystemOpenMemoryFile(QKDataGetBytePtr(data), QKDataGetByteCount(data));
    if (stream == nullptr)
        return false;
    QKPoint hot = {0, 0};
    QKStringRef name = nullptr;
    QKImageCompressed *record = nullptr;
    QKImageBitmap *bitmap = nullptr;
    bool imported = QKImageImportFromStream(stream, nullptr, hot, name, record, bitmap);
    stream->close();
    QKValueRelease(name);
    bool installed = false;
    if (imported && record != nullptr)
        installed = setCompressedData(record);
    else if (imported && bitmap != nullptr)
        installed = setBitmap(bitmap, 1.0f, false);
    QKImageCompressedDestroy(record);
    QKImageBitmapDestroy(bitmap);
    if (installed)
        contentsChanged();
    return installed;
}

// ---------------------------------------------------------------------------------------
// Pixels at the control's size.

namespace {

// The bitmap the pixel setters start from: the current contents at the control's size, or
// opaque black without a picture. False when there is nothing to start from.
bool StartingBitmap(QKImage &image, QKImageBitmap *&r_bitmap) {
    uint32_t width = image.getRect().width, height = image.getRect().height;
    if (image.getRep() != nullptr) {
        QKImageBitmap *copy = nullptr;
        bool ok;
        {
            PixelRead read(image);
            ok = image.copyBitmap(false, copy);
        }
        if (!ok)
            return false;
        if (copy->width == width && copy->height == height) {
            r_bitmap = copy;
            return true;
        }
        QKImageBitmapDestroy(copy);
        return false;
    }
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(width, height, bitmap))
        return false;
    QKImageBitmapFill(bitmap, 0xff000000u);
    bitmap->has_transparency = bitmap->has_alpha = false;
    r_bitmap = bitmap;
    return true;
}

// Pixel rows of the data: rows of length / height bytes, of which each uses at most the
// control's width of pixels; the data is read on from where the last row's pixels ended.
struct RowLayout {
    uint32_t pixels_per_row;
    uint32_t bytes_per_pixel;
};

RowLayout LayoutOf(uint32_t length, uint32_t width, uint32_t height, uint32_t bytes_per_pixel) {
    uint64_t bytes_per_row = uint64_t(length) / height;
    return {uint32_t(std::min<uint64_t>(width, bytes_per_row / bytes_per_pixel)), bytes_per_pixel};
}

// The rows of the data applied to the bitmap: each pixel's colour (red, green, blue from
// bytes 1-3 of four) or its alpha (one byte; a mask byte is 0 or opaque).
enum class Plane { kColor, kMask, kAlpha };

void ApplyRows(QKImageBitmap *bitmap, const uint8_t *bytes, uint32_t length, Plane plane) {
    RowLayout layout = LayoutOf(length, bitmap->width, bitmap->height, plane == Plane::kColor ? 4 : 1);
    const uint8_t *source = bytes;
    for (uint32_t y = 0; y < bitmap->height; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) + size_t(y) * bitmap->stride);
        for (uint32_t x = 0; x < layout.pixels_per_row; x++) {
            const uint8_t *p = source + size_t(x) * layout.bytes_per_pixel;
            uint32_t pixel = row[x];
            if (plane == Plane::kColor)
                pixel = (pixel & 0xff000000u) | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            else {
                uint32_t alpha = plane == Plane::kAlpha ? p[0] : p[0] != 0 ? 255u : 0u;
                pixel = (pixel & 0x00ffffffu) | alpha << 24;
            }
            row[x] = pixel;
        }
        source += size_t(layout.pixels_per_row) * layout.bytes_per_pixel;
    }
}

} // namespace

bool QKImage::getImageData(QKExecutionContext &, QKDataRef &r_data) {
    uint8_t *block = nullptr;
    uint32_t count = 0;
    if (!NewPixelBlock(getRect().width, getRect().height, 4, block, count))
        return EmptyData(r_data);
    if (m_rep != nullptr) {
        PixelRead read(*this);
        QKImageBitmap *bitmap = nullptr;
        if (lockBitmap(bitmap, false)) {
            uint32_t width = std::min<uint32_t>(bitmap->width, getRect().width);
            uint32_t height = std::min<uint32_t>(bitmap->height, getRect().height);
            for (uint32_t y = 0; y < height; y++) {
                const uint32_t *row =
                    reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) + size_t(y) * bitmap->stride);
                uint8_t *out = block + (size_t(y) * getRect().width) * 4;
                for (uint32_t x = 0; x < width; x++, out += 4) {
                    uint32_t pixel = row[x];
                    out[0] = uint8_t(pixel >> 24), out[1] = uint8_t(pixel >> 16), out[2] = uint8_t(pixel >> 8),
                    out[3] = uint8_t(pixel);
                }
            }
            unlockBitmap(bitmap);
        }
    }
    return HandOut(block, count, r_data);
}

// One byte a pixel: the alpha, or 255 for any that is not 0.
static bool GetAlphaBytes(QKImage &image, bool mask, QKDataRef &r_data) {
    uint32_t control_width = image.getRect().width, control_height = image.getRect().height;
    uint8_t *block = nullptr;
    uint32_t count = 0;
    if (!NewPixelBlock(control_width, control_height, 1, block, count))
        return EmptyData(r_data);
    if (image.getRep() != nullptr) {
        PixelRead read(image);
        QKImageBitmap *bitmap = nullptr;
        if (image.lockBitmap(bitmap, true)) {
            uint32_t width = std::min<uint32_t>(bitmap->width, control_width);
            uint32_t height = std::min<uint32_t>(bitmap->height, control_height);
            for (uint32_t y = 0; y < height; y++) {
                const uint32_t *row =
                    reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) + size_t(y) * bitmap->stride);
                uint8_t *out = block + size_t(y) * control_width;
                for (uint32_t x = 0; x < width; x++) {
                    uint8_t alpha = uint8_t(row[x] >> 24);
                    out[x] = mask ? (alpha != 0 ? 255 : 0) : alpha;
                }
            }
            image.unlockBitmap(bitmap);
        }
    }
    return HandOut(block, count, r_data);
}

// The shared body of the three pixel setters. Empty data, or a control without pixels,
// changes nothing; so does a failure to build the bitmap.
static void SetPixelBytes(QKImage &image, QKDataRef data, Plane plane) {
    if (data == nullptr || QKDataIsEmpty(data) || image.getRect().width == 0 || image.getRect().height == 0)
        return;
    QKImageBitmap *bitmap = nullptr;
    if (!StartingBitmap(image, bitmap))
        return;
    ApplyRows(bitmap, QKDataGetBytePtr(data), QKDataGetByteCount(data), plane);
    QKImageBitmapCheckTransparency(bitmap);
    bool installed = image.setBitmap(bitmap, 1.0f, false);
    QKImageBitmapDestroy(bitmap);
    if (!installed)
        return;
    image.contentsChanged();
    if (plane == Plane::kAlpha)
        image.layerRedrawAll();
}

bool QKImage::setImageData(QKExecutionContext &, QKDataRef data) {
    SetPixelBytes(*this, data, Plane::kColor);
    return true;
}

bool QKImage::getMaskData(QKExecutionContext &, QKDataRef &r_data) {
    return GetAlphaBytes(*this, true, r_data);
}

bool QKImage::setMaskData(QKExecutionContext &, QKDataRef data) {
    SetPixelBytes(*this, data, Plane::kMask);
    return true;
}

bool QKImage::getAlphaData(QKExecutionContext &, QKDataRef &r_data) {
    return GetAlphaBytes(*this, false, r_data);
}

bool QKImage::setAlphaData(QKExecutionContext &, QKDataRef data) {
    SetPixelBytes(*this, data, Plane::kAlpha);
    return true;
}

// ---------------------------------------------------------------------------------------
// Quality, compression, angle and the centre rectangle.

bool QKImage::getResizeQualityProperty(QKExecutionContext &, int32_t &r_quality) {
    r_quality = m_resize_quality;
    return true;
}

bool QKImage::setResizeQualityProperty(QKExecutionContext &, int32_t quality) {
    m_resize_quality = uint8_t(std::clamp<int32_t>(quality, kQKImageQualityNormal, kQKImageQualityBest));
    return true;
}

bool QKImage::getPaintCompression(QKExecutionContext &, int32_t &r_compression) {
    switch (getCompression()) {
    case kQKImageFlagCompressionGIF: r_compression = int32_t(kQKImageFlagCompressionGIF); break;
    case kQKImageFlagCompressionJPEG: r_compression = int32_t(kQKImageFlagCompressionJPEG); break;
    case kQKImageFlagCompressionPNG: r_compression = int32_t(kQKImageFlagCompressionPNG); break;
    case kQKImageFlagCompressionPICT: r_compression = int32_t(kQKImageFlagCompressionPICT); break;
    default: r_compression = int32_t(kQKImageFlagCompressionRLE); break;
    }
    return true;
}

bool QKImage::getAngleProperty(QKExecutionContext &, int32_t &r_angle) {
    r_angle = m_angle;
    return true;
}

// Any integer comes into 0..359 (-1 is 359, -360 is 0); the control takes the rotated size
// about its centre unless its location is locked.
bool QKImage::setAngleProperty(QKExecutionContext &, int32_t angle) {
    int64_t n = angle;
    uint16_t value = uint16_t(n < 0 ? 359 - (-n - 1) % 360 : n % 360);
    if (value == m_angle)
        return true;
    QKRectangle old_rect = getRect();
    m_angle = value;
    setFlag(value != 0, kQKImageFlagHasAngle);
    applyRotation(value);
    layerChangeRect(old_rect, true);
    notifyUsers(false);
    return true;
}

bool QKImage::getCenterRectProperty(QKExecutionContext &, QKRectangle *&r_rect) {
    if (hasCenterRect())
        *r_rect = m_center_rect;
    else
        r_rect = nullptr;
    return true;
}

bool QKImage::setCenterRectProperty(QKExecutionContext &, QKRectangle *rect) {
    if (rect == nullptr)
        unsetCenterRect();
    else
        m_center_rect = {std::max<int16_t>(rect->x, 0), std::max<int16_t>(rect->y, 0), rect->width, rect->height};
    notifyUsers(false);
    layerRedrawAll();
    return true;
}

// ---------------------------------------------------------------------------------------
// The inherited setters: a hidden image lets its representation go unless it buffers
// always; one that appears with several frames animates; users hear of ink and blend.

bool QKImage::setVisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    bool was_visible = getFlag(kQKObjectFlagVisible);
    if (!QKControl::setVisibleProperty(ctx, part, value))
        return false;
    bool visible = getFlag(kQKObjectFlagVisible);
    // Only a change counts: the representation is closed once for each time it stops showing.
    if (was_visible && !visible && !buffersAlways() && !isVisibleThroughGroups())
        closeRep();
    if (!was_visible && visible && getFrameCount() >= 2)
        scheduleAnimation();
    return true;
}

bool QKImage::setInvisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) {
    return setVisibleProperty(ctx, part, !value);
}

bool QKImage::setInkProperty(QKExecutionContext &ctx, int32_t ink) {
    bool ok = QKControl::setInkProperty(ctx, ink);
    notifyUsers(false);
    return ok;
}

bool QKImage::setBlendLevelProperty(QKExecutionContext &ctx, uint32_t level) {
    bool ok = QKControl::setBlendLevelProperty(ctx, level);
    notifyUsers(false);
    return ok;
}

// ---------------------------------------------------------------------------------------
// The table.

namespace {

constexpr uint32_t kBool = kQKPropertyTypeBool;
constexpr uint32_t kInt32 = kQKPropertyTypeInt32;
constexpr uint32_t kUInt32 = 8;
constexpr uint32_t kData = 12;
constexpr uint32_t kPoint = 15;
constexpr uint32_t kEnum = kQKPropertyTypeEnum;
constexpr uint32_t kOptionalUInt32 = 28;
constexpr uint32_t kOptionalString = 29;
constexpr uint32_t kOptionalRect = 30;

// setHotSpot also names the plain field setter.
constexpr bool (QKImage::*kSetHotSpot)(QKExecutionContext &, QKPoint) = &QKImage::setHotSpot;

#define QK_GET(M) QKObjectGetter<&QKImage::M>()
#define QK_SET(M) QKObjectSetter<&QKImage::M>()
#define QK_ROW(ID, TYPE, INFO, GET, SET) QKObjectRow(ID, TYPE, INFO, QK_GET(GET), QK_SET(SET))
#define QK_GET_ROW(ID, TYPE, INFO, GET) QKObjectRow(ID, TYPE, INFO, QK_GET(GET), nullptr)

const QKPropertyInfo kRows[] = {
    QK_ROW(kQKPropertyXhot, kInt32, nullptr, getXHot, setXHot),
    QK_ROW(kQKPropertyYhot, kInt32, nullptr, getYHot, setYHot),
    QKObjectRow(kQKPropertyHotspot, kPoint, nullptr, QK_GET(getHotSpot), QKObjectSetter<kSetHotSpot>()),
    QK_ROW(kQKPropertyFilename, kOptionalString, nullptr, getFileNameProperty, setFileNameProperty),
    QK_ROW(kQKPropertyAlwaysbuffer, kBool, nullptr, getAlwaysBuffer, setAlwaysBuffer),
    QK_ROW(kQKPropertyImagepixmapid, kOptionalUInt32, nullptr, getImagePixmapId, setImagePixmapId),
    QK_ROW(kQKPropertyMaskpixmapid, kOptionalUInt32, nullptr, getMaskPixmapId, setMaskPixmapId),
    QK_ROW(kQKPropertyDontdither, kBool, nullptr, getDontDither, setDontDither),
    QK_ROW(kQKPropertyMagnify, kBool, nullptr, getMagnify, setMagnify),
    QK_GET_ROW(kQKPropertySize, kUInt32, nullptr, getSize),
    QK_ROW(kQKPropertyCurrentframe, kUInt32, nullptr, getCurrentFrameProperty, setCurrentFrameProperty),
    QK_GET_ROW(kQKPropertyFramecount, kInt32, nullptr, getFrameCountProperty),
    QK_ROW(kQKPropertyPalindromeframes, kBool, nullptr, getPalindromeFrames, setPalindromeFrames),
    QK_ROW(kQKPropertyConstantmask, kBool, nullptr, getConstantMask, setConstantMask),
    QK_ROW(kQKPropertyRepeatcount, kInt32, nullptr, getRepeatCountProperty, setRepeatCountProperty),
    QK_GET_ROW(kQKPropertyFormattedheight, kInt32, nullptr, getFormattedHeight),
    QK_GET_ROW(kQKPropertyFormattedwidth, kInt32, nullptr, getFormattedWidth),
    QK_ROW(kQKPropertyText, kData, nullptr, getText, setText),
    QK_ROW(kQKPropertyImagedata, kData, nullptr, getImageData, setImageData),
    QK_ROW(kQKPropertyMaskdata, kData, nullptr, getMaskData, setMaskData),
    QK_ROW(kQKPropertyAlphadata, kData, nullptr, getAlphaData, setAlphaData),
    QK_ROW(kQKPropertyResizequality, kEnum, &kQKInterfaceImageResizeQualityTypeInfo, getResizeQualityProperty,
           setResizeQualityProperty),
    QK_GET_ROW(kQKPropertyPaintcompression, kEnum, &kQKInterfaceImagePaintCompressionTypeInfo, getPaintCompression),
    QK_ROW(kQKPropertyAngle, kInt32, nullptr, getAngleProperty, setAngleProperty),
    QK_ROW(kQKPropertyCenterrect, kOptionalRect, nullptr, getCenterRectProperty, setCenterRectProperty),
};
static_assert(std::size(kRows) == 25, "the image table's records");

#undef QK_GET_ROW
#undef QK_ROW
#undef QK_GET
#undef QK_SET

} // namespace

const QKPropertyTable kQKImagePropertyTable = {&kQKControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const QKPropertyTable *QKImage::getPropertyTable() const {
    return &kQKImagePropertyTable;
}
