// GIF: see image_gif.h.
#include "images/formats/image_gif.h"

#include "foundation/foundation.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

// giflib's input function: all the bytes asked for, or none (giflib then reports a read error).
int ReadFromStream(GifFileType *gif, GifByteType *bytes, int length) {
    if (length <= 0)
        return 0;
    QKFileHandle *stream = static_cast<QKFileHandle *>(gif->UserData);
    return QKSystemReadExactly(bytes, uint32_t(length), stream) == kQKSystemStreamOk ? length : 0;
}

struct ExportState {
    QKFileHandle *stream;
    uint32_t written;
    // Set by the first write that fails: giflib ignores the result of the trailer's write, so
    // the export looks here as well as at giflib's answers.
    bool failed;
};

// giflib's output function: a write that fails answers 0, which giflib reports as a failed
// write, and marks the export failed.
int WriteToStream(GifFileType *gif, const GifByteType *bytes, int length) {
    ExportState *state = static_cast<ExportState *>(gif->UserData);
    if (length < 0 || state->failed || uint64_t(state->written) + uint32_t(length) > UINT32_MAX ||
        QKSystemWrite(bytes, 1, uint32_t(length), state->stream) != kQKSystemStreamOk) {
        state->failed = true;
        return 0;
    }
    state->written += uint32_t(length);
    return length;
}

inline uint32_t *Row(QKImageBitmap *bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) + size_t(bitmap->stride) * y);
}

// An image's rectangle on the logical screen. giflib reads each field from 16 bits, so none is
// negative and every sum fits 32 bits.
struct Area {
    uint32_t left, top, width, height;
    bool operator==(const Area &other) const {
        return left == other.left && top == other.top && width == other.width && height == other.height;
    }
};

Area AreaOf(const GifImageDesc &desc) {
    return Area{uint32_t(std::max(desc.Left, 0)), uint32_t(std::max(desc.Top, 0)), uint32_t(std::max(desc.Width, 0)),
                uint32_t(std::max(desc.Height, 0))};
}

bool IsInside(const Area &area, const QKImageBitmap *canvas) {
    return uint64_t(area.left) + area.width <= canvas->width && uint64_t(area.top) + area.height <= canvas->height;
}

// The canvas under an area that lies inside it.
bool CopyArea(const QKImageBitmap *canvas, const Area &area, QKImageBitmap *&r_copy) {
    QKImageBitmap *copy = nullptr;
    if (!QKImageBitmapCreate(area.width, area.height, copy))
        return false;
    for (uint32_t y = 0; y < area.height; y++)
        memcpy(Row(copy, y), Row(const_cast<QKImageBitmap *>(canvas), area.top + y) + area.left,
               size_t(area.width) * 4);
    r_copy = copy;
    return true;
}

void PasteArea(const QKImageBitmap *copy, QKImageBitmap *canvas, uint32_t left, uint32_t top) {
    for (uint32_t y = 0; y < copy->height; y++)
        memcpy(Row(canvas, top + y) + left, Row(const_cast<QKImageBitmap *>(copy), y), size_t(copy->width) * 4);
}

// A frame: the whole canvas copied, its flags found on the way. Every canvas pixel is
// transparent black or opaque, so the AND of the pixels tells whether any is transparent
// and none has partial alpha: the same flags as a scan for them, in the copy's one pass.
bool CopyFrame(const QKImageBitmap *canvas, QKImageBitmap *&r_frame) {
    QKImageBitmap *frame = nullptr;
    if (!QKImageBitmapCreate(canvas->width, canvas->height, frame))
        return false;
    uint32_t all = 0xffffffffu;
    for (uint32_t y = 0; y < canvas->height; y++) {
        const uint32_t *in = Row(const_cast<QKImageBitmap *>(canvas), y);
        uint32_t *out = Row(frame, y);
        for (uint32_t x = 0; x < canvas->width; x++) {
            out[x] = in[x];
            all &= in[x];
        }
    }
    frame->has_transparency = (all >> 24) != 0xff;
    frame->has_alpha = false;
    r_frame = frame;
    return true;
}

void ClearArea(QKImageBitmap *canvas, const Area &area) {
    for (uint32_t y = 0; y < area.height; y++)
        std::fill_n(Row(canvas, area.top + y) + area.left, area.width, 0u);
}

// One image's indexes drawn through its colour map. Indexes past the map and the transparent
// index give transparent black, unless skip_transparent keeps the canvas under the latter.
void DrawImage(const SavedImage &image, const ColorMapObject *map, int transparent, bool skip_transparent,
               QKImageBitmap *canvas) {
    uint32_t lookup[256] = {};
    int colors = map != nullptr ? std::min(map->ColorCount, 256) : 0;
    for (int k = 0; k < colors; k++) {
        const GifColorType &c = map->Colors[k];
        lookup[k] = 0xff000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | uint32_t(c.Blue);
    }
    if (transparent >= 0 && transparent < 256)
        lookup[transparent] = 0;
    else
        skip_transparent = false;
    Area area = AreaOf(image.ImageDesc);
    const GifByteType *indexes = image.RasterBits;
    for (uint32_t y = 0; y < area.height; y++, indexes += area.width) {
        uint32_t *out = Row(canvas, area.top + y) + area.left;
        if (!skip_transparent) {
            for (uint32_t x = 0; x < area.width; x++)
                out[x] = lookup[indexes[x]];
            continue;
        }
        for (uint32_t x = 0; x < area.width; x++) {
            uint32_t k = indexes[x];
            out[x] = int(k) == transparent ? out[x] : lookup[k];
        }
    }
}

} // namespace

bool QKGIFImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKGIFImageLoader>(stream, r_loader);
}

QKGIFImageLoader::~QKGIFImageLoader() {
    // DGifCloseFile frees the decoder on every path of an open one, failed closes included:
    // freeing it again here would free it twice.
    if (m_gif != nullptr)
        DGifCloseFile(m_gif, &m_error);
}

uint32_t QKGIFImageLoader::getFrameCount() {
    return ensureFrames() ? m_frame_count : 0;
}

bool QKGIFImageLoader::loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                                  QKStringRef &r_name, uint32_t &r_frame_count) {
    m_gif = DGifOpen(m_stream, ReadFromStream, &m_error);
    if (m_gif == nullptr)
        return false;
    // A screen without pixels would give frames no caller can draw.
    if (m_gif->SWidth <= 0 || m_gif->SHeight <= 0)
        return false;
    r_width = uint32_t(m_gif->SWidth);
    r_height = uint32_t(m_gif->SHeight);
    r_xhot = 0;
    r_yhot = 0;
    r_frame_count = 0;
    return true;
}

bool QKGIFImageLoader::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    if (m_gif == nullptr || DGifSlurp(m_gif) != GIF_OK)
        return false;
    // A file without images has no picture to show.
    if (m_gif->ImageCount <= 0 || m_gif->SavedImages == nullptr)
        return false;
    uint32_t count = uint32_t(m_gif->ImageCount);
    QKImageBitmap *canvas = nullptr;
    if (!QKImageBitmapCreate(m_width, m_height, canvas))
        return false;
    QKImageBitmapClear(canvas);
    QKImageFrame *frames = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKImageFrame), frames)) {
        QKImageBitmapDestroy(canvas);
        return false;
    }

    // The canvas under the last image of disposal 3, and which image saved it.
    QKImageBitmap *saved = nullptr;
    Area saved_area = {};
    uint32_t saved_by = 0;

    uint32_t made = 0;
    int previous_disposal = DISPOSAL_UNSPECIFIED;
    Area previous = {};
    bool skip_transparent = false;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; i++) {
        switch (previous_disposal) {
        case DISPOSE_DO_NOT:
            skip_transparent = true;
            break;
        case DISPOSE_BACKGROUND:
            if (IsInside(previous, canvas))
                ClearArea(canvas, previous);
            break;
        case DISPOSE_PREVIOUS:
            if (saved != nullptr && uint64_t(previous.left) + saved->width <= canvas->width &&
                uint64_t(previous.top) + saved->height <= canvas->height)
                PasteArea(saved, canvas, previous.left, previous.top);
            break;
        default:
            skip_transparent = false;
            break;
        }

        const SavedImage &image = m_gif->SavedImages[i];
        const ColorMapObject *map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : m_gif->SColorMap;
        // The defaults stand when the image has no graphics control block (giflib then
        // answers an error, which means only that).
        GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(m_gif, int(i), &control);
        Area area = AreaOf(image.ImageDesc);

        if (control.DisposalMode == DISPOSE_PREVIOUS) {
            bool reuse = saved != nullptr && i > 0 && saved_by == i - 1 && saved_area == area;
            if (!reuse) {
                QKImageBitmapDestroy(saved);
                saved = nullptr;
                // Only an area inside the canvas is ever restored, so none other is kept.
                if (IsInside(area, canvas) && !CopyArea(canvas, area, saved)) {
                    ok = false;
                    break;
                }
            }
            saved_area = area;
            saved_by = i;
        }

        if (IsInside(area, canvas) && image.RasterBits != nullptr)
            DrawImage(image, map, control.TransparentColor, skip_transparent, canvas);

        QKImageFrame &frame = frames[made];
        frame = {};
        if (!CopyFrame(canvas, frame.bitmap)) {
            ok = false;
            break;
        }
        frame.duration = uint32_t(std::max(control.DelayTime, 0)) * 10;
        frame.x_scale = 1.0f;
        frame.y_scale = 1.0f;
        made++;

        previous = area;
        previous_disposal = control.DisposalMode;
    }

    QKImageBitmapDestroy(saved);
    QKImageBitmapDestroy(canvas);
    if (!ok) {
        QKImageFrameListDestroy(frames, made);
        return false;
    }
    m_frame_count = made;
    r_frames = frames;
    r_count = made;
    return true;
}

bool QKImageExportGIF(const QKImageBitmap *bitmap, QKFileHandle *stream, bool dither, uint32_t &r_written) {
    QKImageIndexedBitmap *indexed = nullptr;
    if (!QKImageBitmapToIndexed(bitmap, dither, indexed))
        return false;
    bool ok = QKImageExportGIFIndexed(indexed, stream, r_written);
    QKImageIndexedBitmapDestroy(indexed);
    return ok;
}

bool QKImageExportGIFIndexed(const QKImageIndexedBitmap *indexed, QKFileHandle *stream, uint32_t &r_written) {
    // The screen and image descriptors hold 16-bit sizes, and an image without pixels leaves
    // giflib's coder unflushed: neither would give a sound file.
    if (indexed->width == 0 || indexed->height == 0 || indexed->width > 0xffff || indexed->height > 0xffff)
        return false;
    // EGifPutLine masks the indexes of a line in place, so each row goes through a copy.
    uint8_t *line = nullptr;
    if (!QKMemoryAllocate(indexed->width, line))
        return false;
    ExportState state = {stream, 0, false};
    int error = 0;
    GifFileType *gif = EGifOpen(&state, WriteToStream, &error);
    if (gif == nullptr) {
        QKMemoryDeallocate(line);
        return false;
    }

    uint32_t used = std::min(indexed->colors_used, kQKImageIndexedColorCount);
    int bits = GifBitSize(int(used));
    bool transparent = QKImageIndexedBitmapHasTransparentIndex(indexed);
    ColorMapObject *map = GifMakeMapObject(1 << bits, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int k = 0; k < map->ColorCount; k++) {
            GifColorType &entry = map->Colors[k];
            entry = GifColorType{0, 0, 0};
            if (uint32_t(k) < used) {
                const QKColor &c = indexed->colors[k];
                entry = GifColorType{uint8_t(c.red & 0xff), uint8_t(c.green & 0xff), uint8_t(c.blue & 0xff)};
            }
        }
        if (transparent)
            map->Colors[indexed->transparent_index] = GifColorType{255, 255, 255};
    }
    // The graphics control extension belongs to the 89a form: say so in the signature.
    if (ok && transparent)
        EGifSetGifVersion(gif, true);
    ok = ok && EGifPutScreenDesc(gif, int(indexed->width), int(indexed->height), bits, 0, map) == GIF_OK;
    if (ok && transparent) {
        GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, int(indexed->transparent_index)};
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, int(indexed->width), int(indexed->height), false, nullptr) == GIF_OK;
    for (uint32_t y = 0; ok && y < indexed->height; y++) {
        memcpy(line, indexed->pixels + size_t(indexed->stride) * y, indexed->width);
        ok = EGifPutLine(gif, line, int(indexed->width)) == GIF_OK;
    }
    // The close writes the trailer and frees the writer on every path, whatever it answers.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    if (state.failed)
        ok = false;
    GifFreeMapObject(map);
    QKMemoryDeallocate(line);
    if (!ok)
        return false;
    r_written = state.written;
    return true;
}
