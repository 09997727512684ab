/*
 * Takes pictures of the screen, a window or an object, writes bitmaps out as encoded image files
 * or data, and turns snapshots and files into new images, audio clips and video clips. An export
 * runs from a snapshot or a locked image frame through one of two cores, to a file or to data,
 * with optional palette settings turned into a request for the encoder. An image import clones the
 * shared template image, fills the clone and attaches it as the last step, so a failure before
 * then just deletes it. Imports that make images check that the default stack may be modified
 * before a picture is taken or a file opened. Errors are raised on the execution context, and a
 * null or false result tells the caller to stop.
 */
#include "exec/interface_images.h"

#include "objects/audio_clip.h"
#include "objects/video_clip.h"

#include "images/formats/image_export.h"
#include "images/formats/image_import.h"
#include "images/image.h"
#include "objects/control.h"
#include "objects/engine_utilities.h"
#include "objects/object.h"
#include "objects/selection_list.h"
#include "platform/services/file_contents.h"
#include "platform/services/file_streams.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "util/number_conversion.h"

#include <cstring>

// The number is not simply the count of C++ parameters after the context: the custom palette entry
// has 2, while its function takes the colors, their count and the result.
const QKExecMethodInfo kQKInterfaceImageMethods[] = {
    {"Interface.WebSafeImagePaletteSettings", 1},
    {"Interface.OptimalImagePaletteSettings", 2},
    {"Interface.CustomImagePaletteSettings", 2},
    {"Interface.ExportSnapshotOfScreen", 5},
    {"Interface.ExportSnapshotOfScreenToFile", 6},
    {"Interface.ExportSnapshotOfStack", 7},
    {"Interface.ExportSnapshotOfStackToFile", 8},
    {"Interface.ExportSnapshotOfObject", 8},
    {"Interface.ExportSnapshotOfObjectToFile", 9},
    {"Interface.ExportImage", 5},
    {"Interface.ExportImageToFile", 6},
    {"Interface.ImportSnapshotOfScreen", 1},
    {"Interface.ImportSnapshotOfStack", 3},
    {"Interface.ImportSnapshotOfObject", 4},
    {"Interface.ImportImage", 3},
    {"Interface.ImportAudioClip", 1},
    {"Interface.ImportVideoClip", 1},
};
const uint32_t kQKInterfaceImageMethodCount = sizeof kQKInterfaceImageMethods / sizeof(QKExecMethodInfo);

// A linear search with an exact, case-sensitive match. The result points into the static table, so
// the caller does not free it; an unknown name gives null.
const QKExecMethodInfo *QKInterfaceImageFindMethod(const char *name) {
    for (const QKExecMethodInfo &method : kQKInterfaceImageMethods)
        if (std::strcmp(method.name, name) == 0)
            return &method;
    return nullptr;
}

namespace {

constexpr uint32_t kImageTemplateKind = 11;
constexpr uint32_t kPaletteMaxColors = 256;

// A checked downcast: null and objects of another type both give null, so callers can cast and
// validate with one test.
QKImage *AsImage(QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeImage ? static_cast<QKImage *>(object) : nullptr;
}

QKImage *TemplateImage() {
    // The table's first slot belongs to kQKTemplateKindFirst, so that value is subtracted from the
    // kind to get the index. An empty slot, or one holding something other than an image, comes
    // back as null.
    return AsImage(QKtemplates[kImageTemplateKind - kQKTemplateKindFirst]);
}

// The request the encoders read, or null for no settings.
const QKImagePaletteRequest *Request(const QKImagePaletteSettings *settings, QKImagePaletteRequest &r_request) {
    // A missing struct and one of kind 0 mean the same thing, and the encoder is then given a null
    // request.
    if (settings == nullptr || settings->kind == 0)
        return nullptr;
    // The result is the address of the caller's own variable, which must therefore stay in scope
    // until the encoder has returned.
    r_request = {settings->kind, settings->colors, settings->count};
    return &r_request;
}

// A window operand: a whole number, the window's id.
bool WindowId(QKStringRef window, uint32_t &r_id) {
    // Negative numbers are refused before the cast to unsigned: -1 would otherwise become
    // 4294967295 and be looked up as a window id. Null and text that is not an integer fail too,
    // and r_id is then left as it was.
    int32_t id = 0;
    if (window == nullptr || !QKStringToInteger(window, id) || id < 0)
        return false;
    r_id = uint32_t(id);
    return true;
}

// Taking a picture resizes an image about its centre; a new image that never had a rectangle
// keeps the unplaced position all the same, so that attaching centres it on the card.
void KeepUnplaced(QKImage *image, const QKRectangle &before) {
    // The rectangle passed in must be the one from before the picture was set. Unplaced means both
    // coordinates are -1; an image at (-1, 40) counts as placed and is left alone.
    if (before.x != -1 || before.y != -1)
        return;
    QKRectangle r = image->getRect();
    r.x = r.y = -1;
    // The qualified call goes straight to the base class and bypasses any override in QKImage. The
    // new width and height are kept: an unplaced image given a 200 by 100 picture ends up 200 by
    // 100 at (-1, -1).
    image->QKObject::setRect(r);
}

// The snapshot's new image (1.4 of the import): the template's clone holding the bitmap,
// attached centred when it never had a rectangle. The bitmap stays the caller's.
void MakeImageOfBitmap(QKExecutionContext &ctx, QKImageBitmap *bitmap) {
    // Works on a clone, so the template itself is not given the bitmap. With no template, or a
    // clone that is not an image, the status is set to error and nothing is attached.
    QKImage *templ = TemplateImage();
    QKControl *clone = templ != nullptr ? templ->clone(false, 0, 0) : nullptr;
    QKImage *image = AsImage(clone);
    if (image == nullptr) {
        delete clone;
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // Read before setBitmap, which changes the rectangle; afterwards there would be no telling
    // whether the image had been placed.
    QKRectangle before = image->getRect();
    if (!image->setBitmap(bitmap, 1.0f, true)) {
        delete image;
        ctx.status = kQKExecutionStatusError;
        return;
    }
    KeepUnplaced(image, before);
    // Attaching comes last, once the bitmap and position are settled. Up to this point the clone
    // belongs to this function, which deletes it on failure; from here on it must not be deleted
    // here.
    image->attach(kQKAttachNew, false);
}

// The file's last path part, the name of an imported image.
bool LastPathPart(QKStringRef path, QKNameRef &r_name) {
    // For "/pics/cat.png" the length is 13 and the last slash is at 5, so the part starts at 6 and
    // runs for 7 characters, "cat.png". A path without a slash starts at 0 and is used whole.
    uint32_t length = QKStringGetLength(path), slash = 0;
    uint32_t start = QKStringLastIndexOfChar(path, '/', length, kQKStringOptionExact, slash) ? slash + 1 : 0;
    QKStringRef part = nullptr;
    bool made = QKStringCopySubstring(path, start, length - start, part) && QKNameCreate(part, r_name);
    // The substring is released whether or not the name was made. On success the caller owns
    // r_name and must release it.
    QKValueRelease(part);
    return made;
}

// The picture of an image file read into the image: a record of an encoded format stays
// encoded, another format's first frame is set as a bitmap at its own size.
bool ReadImageFromStreams(QKImage *image, QKFileHandle *stream, QKFileHandle *mask_stream) {
    // The importer delivers its result through these variables, so they start out null and the
    // checks below can tell which kind arrived. An encoded record is preferred over a bitmap. The
    // streams stay open, and closing them is left to the caller.
    QKPoint hot = {0, 0};
    QKStringRef name = nullptr;
    QKImageCompressed *record = nullptr;
    QKImageBitmap *bitmap = nullptr;
    bool read = QKImageImportFromStream(stream, mask_stream, hot, name, record, bitmap);
    QKValueRelease(name);
    bool installed = false;
    if (read && record != nullptr)
        installed = image->setCompressedData(record);
    else if (read && bitmap != nullptr)
        installed = image->setBitmap(bitmap, 1.0f, true);
    // The record and the bitmap are destroyed here even after a successful install, so the image
    // must not be assumed to have taken either of them over.
    QKImageCompressedDestroy(record);
    QKImageBitmapDestroy(bitmap);
    // The hot spot is changed and the image told of new contents after a successful install only;
    // a failed read leaves the hot spot as the clone had it.
    if (installed) {
        image->setHotSpot(int16_t(hot.x), int16_t(hot.y));
        image->contentsChanged();
    }
    return installed;
}

// Opens the file for reading once the default stack may be modified (264 when it may not).
QKFileHandle *OpenForImport(QKExecutionContext &ctx, QKStringRef file) {
    // Checked before the file is touched. A null file name or a missing default stack gives null
    // with no error from here, so the caller has to report those.
    if (QKdefaultstack != nullptr && QKdefaultstack->getCantModify()) {
        ctx.legacyThrow(kQKImageErrorImportCantModify);
        return nullptr;
    }
    return file != nullptr && QKdefaultstack != nullptr ? QKSystemOpenFile(file, kQKFileModeRead, false, false, 0)
                                                        : nullptr;
}

// Refused disk access, a stack that may not be modified and a file that does not open all end in
// null with the not-open error raised, so callers can simply return on null.
QKFileHandle *OpenImportFile(QKExecutionContext &ctx, QKStringRef file) {
    QKFileHandle *stream = ctx.ensureDiskAccessIsAllowed() ? OpenForImport(ctx, file) : nullptr;
    if (stream == nullptr)
        ctx.legacyThrow(kQKImageErrorImportNotOpen);
    return stream;
}

QKStack *ContextStack(QKExecutionContext &ctx) {
    return ctx.object != nullptr ? ctx.object->getStack() : nullptr;
}

// The busy cursor for the length of an import.
struct BusyCursor {
    QKStack *stack;
    // The cursor is shown on construction and hidden on destruction, so every return path of an
    // import restores it without code of its own.
    explicit BusyCursor(QKStack *stack) : stack(stack) { QKWatchCursorShow(stack, true); }
    ~BusyCursor() { QKWatchCursorHide(stack, true); }
    // A copy would hide the cursor a second time from its own destructor, unbalancing the show and
    // hide calls.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Tests run left to right, so the path is resolved only if the system services exist. The native
// path is released on every outcome, and any failing step gives false.
bool DeleteFile(QKStringRef path) {
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef native = nullptr;
    bool deleted = services != nullptr && QKSystemResolveToNative(path, native) && services->deleteFile(native);
    QKValueRelease(native);
    return deleted;
}

// A snapshot's export: the bitmap (already raised about when null) to the file or to data,
// then freed.
void ExportSnapshot(QKExecutionContext &ctx, QKImageBitmap *bitmap, uint32_t format,
                    const QKImagePaletteSettings *palette, const QKImageExportOptions *metadata, QKStringRef file,
                    QKStringRef mask_file, QKDataRef *r_data) {
    if (bitmap == nullptr)
        return;
    // A snapshot has no source image to ask, so the null argument makes the template image decide
    // about dithering.
    bool dither = QKInterfaceImageDitherFlag(nullptr);
    // A non-null r_data selects export to data, and the file arguments are then ignored. Both
    // cores leave the bitmap alone, which is why it is destroyed once below, whether or not the
    // export worked.
    if (r_data != nullptr)
        QKInterfaceExportBitmapToData(ctx, bitmap, format, palette, dither, metadata, *r_data);
    else
        QKInterfaceExportBitmapToFile(ctx, bitmap, format, palette, dither, metadata, file, mask_file);
    QKImageBitmapDestroy(bitmap);
}

// A screen or window snapshot for an export: the screen is private, so its capture is asked
// for like an import's.
QKImageBitmap *ScreenSnapshotForExport(QKExecutionContext &ctx, QKStringRef display, const QKRectangle *rect,
                                       uint32_t window_id, const QKPoint *size) {
    // Asked before the display is used, so a refusal means that nothing is captured.
    if (!ctx.ensurePrivacyIsAllowed())
        return nullptr;
    return QKInterfaceTakeScreenSnapshot(ctx, display, rect, window_id, size);
}

QKImageBitmap *StackSnapshotForExport(QKExecutionContext &ctx, QKStringRef window, QKStringRef display,
                                      const QKRectangle *rect, const QKPoint *size) {
    uint32_t id = 0;
    // A window operand that is not a valid id raises the same error as a display that yields no
    // picture.
    if (!WindowId(window, id)) {
        ctx.legacyThrow(kQKImageErrorExportNoBitmap);
        return nullptr;
    }
    return ScreenSnapshotForExport(ctx, display, rect, id, size);
}

// The image of an image export: the operand, else the target image; null after an error.
QKImage *ExportedImage(QKExecutionContext &ctx, QKObject *object) {
    // The fallback raises its own errors, so a null from either path has already been reported and
    // the caller just returns.
    if (object == nullptr)
        return QKInterfaceGetTargetImage(ctx);
    QKImage *image = AsImage(object);
    if (image == nullptr)
        ctx.legacyThrow(kQKImageErrorExportNotAnImage);
    return image;
}

void ExportImage(QKExecutionContext &ctx, QKObject *object, uint32_t format, const QKImagePaletteSettings *palette,
                 const QKImageExportOptions *metadata, QKStringRef file, QKStringRef mask_file, QKDataRef *r_data) {
    QKImage *image = ExportedImage(ctx, object);
    if (image == nullptr)
        return;
    // An image of zero width or height exports to data as empty data, without an error and without
    // locking a frame. The retain gives the caller a reference of its own. An export to a file
    // does not take this shortcut.
    if (r_data != nullptr && (image->getRect().width == 0 || image->getRect().height == 0)) {
        *r_data = QKValueRetain(kQKEmptyData);
        return;
    }
    QKImageBitmap *bitmap = nullptr;
    // A frame that cannot be had is a failed export: the script must not believe it wrote.
    if (!image->lockBitmap(bitmap, false)) {
        ctx.legacyThrow(kQKImageErrorExportFailed);
        return;
    }
    // Here the image's own flag decides, unlike a snapshot export, which goes by the template.
    bool dither = QKInterfaceImageDitherFlag(image);
    if (r_data != nullptr)
        QKInterfaceExportBitmapToData(ctx, bitmap, format, palette, dither, metadata, *r_data);
    else
        QKInterfaceExportBitmapToFile(ctx, bitmap, format, palette, dither, metadata, file, mask_file);
    // The frame is on loan from the image: it must be unlocked after success and failure alike,
    // and not destroyed. That is why the cores that do not free the bitmap are used here.
    image->unlockBitmap(bitmap);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Palette settings.

void QKInterfaceEvalWebSafeImagePaletteSettings(QKExecutionContext &, QKImagePaletteSettings &r_settings) {
    r_settings = {kQKImagePaletteSettingsWebSafe, nullptr, 0};
}

void QKInterfaceEvalOptimalImagePaletteSettings(QKExecutionContext &ctx, const uint32_t *count,
                                                QKImagePaletteSettings &r_settings) {
    // No count means the maximum. Counts from 1 to 256 are accepted; 0 and 257 raise the error and
    // leave r_settings untouched.
    uint32_t wanted = count != nullptr ? *count : kPaletteMaxColors;
    if (wanted < 1 || wanted > kPaletteMaxColors) {
        ctx.legacyThrow(kQKImageErrorPaletteCount);
        return;
    }
    r_settings = {kQKImagePaletteSettingsOptimal, nullptr, wanted};
}

void QKInterfaceEvalCustomImagePaletteSettings(QKExecutionContext &ctx, QKColor *colors, uint32_t count,
                                               QKImagePaletteSettings &r_settings) {
    if (colors == nullptr || count == 0) {
        ctx.legacyThrow(kQKImageErrorPaletteNoColors);
        return;
    }
    // The colors are stored without a copy, and QKInterfaceFreeImagePaletteSettings later
    // deallocates them, so the array must come from the matching allocator. After an error above,
    // it still belongs to the caller.
    r_settings = {kQKImagePaletteSettingsCustom, colors, count};
}

// Custom settings are the one kind here that carries a color array. Clearing the struct afterwards
// keeps the freed pointer from being used or freed again.
void QKInterfaceFreeImagePaletteSettings(QKImagePaletteSettings &x_settings) {
    if (x_settings.kind == kQKImagePaletteSettingsCustom)
        QKMemoryDeallocate(x_settings.colors);
    x_settings = {};
}

// ---------------------------------------------------------------------------------------
// Snapshots and the export cores.

QKImageBitmap *QKInterfaceTakeScreenSnapshot(QKExecutionContext &ctx, QKStringRef, const QKRectangle *rect,
                                             uint32_t window_id, const QKPoint *size) {
    // The marker rectangle makes the display let the user drag out the area.
    static const QKRectangle kMarker = {-32768, -32768, 0, 0};
    // Id 0 stands for the screen. A non-zero id that matches no window takes no snapshot at all,
    // rather than falling back to the screen, and ends in the error below.
    QKWindowRef window = nullptr;
    if (window_id != 0 && QKdisplay != nullptr)
        window = QKdisplay->windowFromId(window_id);
    QKImageBitmap *bitmap = nullptr;
    if (QKdisplay != nullptr && (window_id == 0 || window != nullptr))
        bitmap = QKdisplay->snapshot(rect != nullptr ? rect : &kMarker, window, size);
    if (bitmap == nullptr) {
        ctx.legacyThrow(kQKImageErrorExportNoBitmap);
        return nullptr;
    }
    return QKImageBitmapCheckTransparency(bitmap);
}

// Raises nothing itself, because exports and imports report a failed object snapshot with
// different errors. The caller owns the result.
static QKImageBitmap *ObjectSnapshot(QKObject *object, const QKRectangle *rect, bool with_effects,
                                     const QKPoint *size) {
    if (object == nullptr)
        return nullptr;
    QKImageBitmap *bitmap = object->snapshot(rect, size, 1.0f, with_effects);
    if (bitmap == nullptr)
        return nullptr;
    // Object snapshots go through this conversion before the transparency check; snapshots from
    // the display skip it.
    QKImageBitmapUnpremultiply(bitmap);
    return QKImageBitmapCheckTransparency(bitmap);
}

QKImageBitmap *QKInterfaceTakeObjectSnapshot(QKExecutionContext &ctx, QKObject *object, const QKRectangle *rect,
                                             bool with_effects, const QKPoint *size) {
    QKImageBitmap *bitmap = ObjectSnapshot(object, rect, with_effects, size);
    if (bitmap == nullptr)
        ctx.legacyThrow(kQKImageErrorExportObjectSnapshot);
    return bitmap;
}

// The first selected object wins, and the last image on the default stack's current card is
// considered only when nothing is selected. A selected button is therefore not passed over in
// favour of an image on the card: if open, it raises the not-an-image error.
QKImage *QKInterfaceGetTargetImage(QKExecutionContext &ctx) {
    QKObject *object = QKselectionlist != nullptr ? QKselectionlist->getFirst() : nullptr;
    if (object == nullptr && QKdefaultstack != nullptr && QKdefaultstack->getCurrentCard() != nullptr)
        object = QKdefaultstack->getCurrentCard()->getControlByOrdinal(kQKChunkPartLast, kQKObjectTypeImage,
                                                                        kQKScopeNone);
    // This test precedes the type test, so an object that is not open raises the no-bitmap error
    // whatever its type.
    if (object == nullptr || object->getOpenCount() == 0) {
        ctx.legacyThrow(kQKImageErrorExportNoBitmap);
        return nullptr;
    }
    QKImage *image = AsImage(object);
    if (image == nullptr)
        ctx.legacyThrow(kQKImageErrorExportNotAnImage);
    return image;
}

// The stored flag means "do not dither", so it is inverted here. Without an image or a template,
// dithering is on.
bool QKInterfaceImageDitherFlag(QKImage *image) {
    QKImage *source = image != nullptr ? image : TemplateImage();
    return source == nullptr || !source->getFlag(kQKImageFlagDontDither);
}

bool QKInterfaceExportBitmapToFile(QKExecutionContext &ctx, const QKImageBitmap *bitmap, uint32_t format,
                                   const QKImagePaletteSettings *palette, bool dither,
                                   const QKImageExportOptions *metadata, QKStringRef file, QKStringRef mask_file) {
    if (!ctx.ensureDiskAccessIsAllowed())
        return false;
    // The mask is opened first, so when it cannot be opened the picture's file has not been
    // touched. When the picture's file then fails to open, the mask is closed again before
    // returning.
    QKFileHandle *mask = nullptr;
    if (mask_file != nullptr) {
        mask = QKSystemOpenFile(mask_file, kQKFileModeWrite, false, false, 0);
        if (mask == nullptr) {
            ctx.legacyThrow(kQKImageErrorExportOpenFile);
            return false;
        }
    }
    QKFileHandle *stream = file != nullptr ? QKSystemOpenFile(file, kQKFileModeWrite, false, false, 0) : nullptr;
    if (stream == nullptr) {
        if (mask != nullptr)
            mask->close();
        ctx.legacyThrow(kQKImageErrorExportOpenFile);
        return false;
    }
    QKImagePaletteRequest request;
    bool exported =
        QKImageExportWithMask(bitmap, format, Request(palette, request), dither, metadata, stream, mask);
    // Both files are closed before the result is examined, so the deletion after a failed export
    // works on a file this function no longer holds open.
    stream->close();
    if (mask != nullptr)
        mask->close();
    if (!exported) {
        ctx.legacyThrow(kQKImageErrorExportFailed);
        DeleteFile(file);
    }
    return exported;
}

bool QKInterfaceExportBitmapToData(QKExecutionContext &ctx, const QKImageBitmap *bitmap, uint32_t format,
                                   const QKImagePaletteSettings *palette, bool dither,
                                   const QKImageExportOptions *metadata, QKDataRef &r_data) {
    // Returns without an error of its own, unlike the failures below, which all raise the export
    // error.
    if (bitmap == nullptr)
        return false;
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    QKImagePaletteRequest request;
    bool exported = stream != nullptr &&
                    QKImageExportWithMask(bitmap, format, Request(palette, request), dither, metadata, stream, nullptr);
    void *bytes = nullptr;
    uint32_t count = 0;
    // Closing is also what hands over the buffer, so it is done even after a failed export. A
    // non-zero result turns a successful encode into a failure.
    if (stream != nullptr && QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count) != 0)
        exported = false;
    QKDataRef data = nullptr;
    // On success the new data takes over the buffer, so the early return skips the deallocation
    // below. Otherwise the buffer is still this function's to free.
    if (exported && QKDataCreateWithBytesAndRelease(bytes, count, data)) {
        r_data = data;
        return true;
    }
    QKMemoryDeallocate(bytes);
    ctx.legacyThrow(kQKImageErrorExportFailed);
    return false;
}

// Consumes the bitmap: it is destroyed whether or not the export succeeded, so the caller must not
// use it afterwards. Success is not returned; a failure shows on the context.
void QKInterfaceExportBitmapToFileAndFree(QKExecutionContext &ctx, QKImageBitmap *bitmap, uint32_t format,
                                          const QKImagePaletteSettings *palette, bool dither,
                                          const QKImageExportOptions *metadata, QKStringRef file,
                                          QKStringRef mask_file) {
    if (bitmap == nullptr)
        return;
    QKInterfaceExportBitmapToFile(ctx, bitmap, format, palette, dither, metadata, file, mask_file);
    QKImageBitmapDestroy(bitmap);
}

// Consumes the bitmap in the same way. If the export fails, r_data is not assigned.
void QKInterfaceExportBitmapToDataAndFree(QKExecutionContext &ctx, QKImageBitmap *bitmap, uint32_t format,
                                          const QKImagePaletteSettings *palette, bool dither,
                                          const QKImageExportOptions *metadata, QKDataRef &r_data) {
    if (bitmap == nullptr)
        return;
    QKInterfaceExportBitmapToData(ctx, bitmap, format, palette, dither, metadata, r_data);
    QKImageBitmapDestroy(bitmap);
}

// ---------------------------------------------------------------------------------------
// Exports.

void QKInterfaceExecExportSnapshotOfScreen(QKExecutionContext &ctx, const QKRectangle *rect, const QKPoint *size,
                                           uint32_t format, const QKImagePaletteSettings *palette,
                                           const QKImageExportOptions *metadata, QKDataRef &r_data) {
    // The snapshot argument is evaluated before ExportSnapshot runs, and a null from it ends the
    // export there. Window id 0 asks for the screen, and passing &r_data selects the data route.
    ExportSnapshot(ctx, ScreenSnapshotForExport(ctx, nullptr, rect, 0, size), format, palette, metadata, nullptr,
                   nullptr, &r_data);
}

void QKInterfaceExecExportSnapshotOfScreenToFile(QKExecutionContext &ctx, const QKRectangle *rect,
                                                 const QKPoint *size, uint32_t format,
                                                 const QKImagePaletteSettings *palette,
                                                 const QKImageExportOptions *metadata, QKStringRef file,
                                                 QKStringRef mask_file) {
    ExportSnapshot(ctx, ScreenSnapshotForExport(ctx, nullptr, rect, 0, size), format, palette, metadata, file,
                   mask_file, nullptr);
}

void QKInterfaceExecExportSnapshotOfStack(QKExecutionContext &ctx, QKStringRef window, QKStringRef display,
                                          const QKRectangle *rect, const QKPoint *size, uint32_t format,
                                          const QKImagePaletteSettings *palette,
                                          const QKImageExportOptions *metadata, QKDataRef &r_data) {
    ExportSnapshot(ctx, StackSnapshotForExport(ctx, window, display, rect, size), format, palette, metadata,
                   nullptr, nullptr, &r_data);
}

void QKInterfaceExecExportSnapshotOfStackToFile(QKExecutionContext &ctx, QKStringRef window, QKStringRef display,
                                                const QKRectangle *rect, const QKPoint *size, uint32_t format,
                                                const QKImagePaletteSettings *palette,
                                                const QKImageExportOptions *metadata, QKStringRef file,
                                                QKStringRef mask_file) {
    // The null last argument selects the file route.
    ExportSnapshot(ctx, StackSnapshotForExport(ctx, window, display, rect, size), format, palette, metadata, file,
                   mask_file, nullptr);
}

void QKInterfaceExecExportSnapshotOfObject(QKExecutionContext &ctx, QKObject *object, const QKRectangle *rect,
                                           bool with_effects, const QKPoint *size, uint32_t format,
                                           const QKImagePaletteSettings *palette,
                                           const QKImageExportOptions *metadata, QKDataRef &r_data) {
    // An object is drawn by its own snapshot method rather than captured from the display, so this
    // route makes no privacy check.
    ExportSnapshot(ctx, QKInterfaceTakeObjectSnapshot(ctx, object, rect, with_effects, size), format, palette,
                   metadata, nullptr, nullptr, &r_data);
}

void QKInterfaceExecExportSnapshotOfObjectToFile(QKExecutionContext &ctx, QKObject *object, const QKRectangle *rect,
                                                 bool with_effects, const QKPoint *size, uint32_t format,
                                                 const QKImagePaletteSettings *palette,
                                                 const QKImageExportOptions *metadata, QKStringRef file,
                                                 QKStringRef mask_file) {
    ExportSnapshot(ctx, QKInterfaceTakeObjectSnapshot(ctx, object, rect, with_effects, size), format, palette,
                   metadata, file, mask_file, nullptr);
}

void QKInterfaceExecExportImage(QKExecutionContext &ctx, QKObject *object, uint32_t format,
                                const QKImagePaletteSettings *palette, const QKImageExportOptions *metadata,
                                QKDataRef &r_data) {
    ExportImage(ctx, object, format, palette, metadata, nullptr, nullptr, &r_data);
}

void QKInterfaceExecExportImageToFile(QKExecutionContext &ctx, QKObject *object, uint32_t format,
                                      const QKImagePaletteSettings *palette, const QKImageExportOptions *metadata,
                                      QKStringRef file, QKStringRef mask_file) {
    ExportImage(ctx, object, format, palette, metadata, file, mask_file, nullptr);
}

// ---------------------------------------------------------------------------------------
// Imports.

void QKInterfaceImportScreenSnapshot(QKExecutionContext &ctx, QKStringRef, const QKRectangle *rect,
                                     uint32_t window_id, const QKPoint *size) {
    // Permission and a modifiable stack are settled before the display is asked, so the user does
    // not drag out an area for an import that would be refused.
    if (!ctx.ensurePrivacyIsAllowed())
        return;
    if (QKdefaultstack == nullptr || QKdefaultstack->getCantModify()) {
        ctx.legacyThrow(kQKImageErrorImportCantModify);
        return;
    }
    static const QKRectangle kMarker = {-32768, -32768, 0, 0};
    // As in QKInterfaceTakeScreenSnapshot, an unknown window id must not fall back to the screen.
    // Here it leaves the bitmap null, and the import ends without an error.
    QKWindowRef window = window_id != 0 && QKdisplay != nullptr ? QKdisplay->windowFromId(window_id) : nullptr;
    QKImageBitmap *bitmap = nullptr;
    if (QKdisplay != nullptr && (window_id == 0 || window != nullptr))
        bitmap = QKdisplay->snapshot(rect != nullptr ? rect : &kMarker, window, size);
    // No picture to be had (the user cancelled the selection): nothing is made.
    if (bitmap == nullptr)
        return;
    MakeImageOfBitmap(ctx, QKImageBitmapCheckTransparency(bitmap));
    // MakeImageOfBitmap leaves the bitmap with its caller, so it is freed here even if no image
    // could be made.
    QKImageBitmapDestroy(bitmap);
}

void QKInterfaceExecImportSnapshotOfScreen(QKExecutionContext &ctx, const QKRectangle *rect, const QKPoint *size) {
    QKInterfaceImportScreenSnapshot(ctx, nullptr, rect, 0, size);
}

void QKInterfaceExecImportSnapshotOfStack(QKExecutionContext &ctx, QKStringRef window, QKStringRef display,
                                          const QKRectangle *rect, const QKPoint *size) {
    uint32_t id = 0;
    // The operand is parsed first, so a bad window raises its error before any permission is asked
    // for.
    if (!WindowId(window, id)) {
        ctx.legacyThrow(kQKImageErrorImportWindow);
        return;
    }
    QKInterfaceImportScreenSnapshot(ctx, display, rect, id, size);
}

void QKInterfaceExecImportSnapshotOfObject(QKExecutionContext &ctx, QKObject *object, const QKRectangle *rect,
                                           bool with_effects, const QKPoint *size) {
    if (QKdefaultstack == nullptr || QKdefaultstack->getCantModify()) {
        ctx.legacyThrow(kQKImageErrorImportCantModify);
        return;
    }
    // A null rectangle is handed on as it is; the marker for dragging out an area is used with the
    // display alone.
    QKImageBitmap *bitmap = ObjectSnapshot(object, rect, with_effects, size);
    if (bitmap == nullptr) {
        ctx.legacyThrow(kQKImageErrorImportObjectSnapshot);
        return;
    }
    MakeImageOfBitmap(ctx, bitmap);
    QKImageBitmapDestroy(bitmap);
}

// Makes the same checks as the main file but does not raise the not-open error itself;
// QKInterfaceExecImportImage does so when it gets null.
QKFileHandle *QKInterfaceOpenImportMaskFile(QKExecutionContext &ctx, QKStringRef mask_file) {
    return ctx.ensureDiskAccessIsAllowed() ? OpenForImport(ctx, mask_file) : nullptr;
}

void QKInterfaceExecImportImage(QKExecutionContext &ctx, QKStringRef file, QKStringRef mask_file,
                                QKObject *container) {
    // Declared before the streams are opened, so it is destroyed at the end of the function and
    // the busy cursor lasts until both files are closed.
    BusyCursor busy(ContextStack(ctx));
    QKFileHandle *stream = OpenImportFile(ctx, file);
    if (stream == nullptr)
        return;
    QKFileHandle *mask = nullptr;
    // The mask is optional, but one that was named and cannot be opened stops the whole import.
    // The picture's stream is already open by then and has to be closed on that path.
    if (mask_file != nullptr) {
        mask = QKInterfaceOpenImportMaskFile(ctx, mask_file);
        if (mask == nullptr) {
            ctx.legacyThrow(kQKImageErrorImportNotOpen);
            stream->close();
            return;
        }
    }
    QKImage *templ = TemplateImage();
    QKImage *image = nullptr;
    if (templ != nullptr) {
        // The template is shared by later clones, so the container is its parent for the duration
        // of the clone call and is removed straight afterwards.
        templ->setParent(container);
        image = AsImage(templ->clone(false, 0, 0));
        templ->setParent(nullptr);
    }
    if (image == nullptr) {
        ctx.status = kQKExecutionStatusError;
    } else {
        image->setFlag(true, kQKImageFlagAlwaysBuffer);
        QKNameRef name = nullptr;
        // Taken before the picture is read, since reading can resize the image and KeepUnplaced
        // needs the earlier position.
        QKRectangle before = image->getRect();
        // Both the picture and the name must be had before the clone is named and attached. If
        // either fails, the unattached clone is deleted and the read error raised.
        if (ReadImageFromStreams(image, stream, mask) && LastPathPart(file, name)) {
            image->assignName(name);
            KeepUnplaced(image, before);
            image->attach(kQKAttachNew, false);
        } else {
            ctx.legacyThrow(kQKImageErrorImportRead);
            delete image;
        }
        // This function's own reference to the name is dropped on both paths; assignName is not
        // relied on to take it over.
        QKValueRelease(name);
    }
    if (mask != nullptr)
        mask->close();
    stream->close();
}

// A clip read from the file joins the context's stack with a new id; a file that is not a
// sound (or cannot be read whole) is an unreadable file (263) and no clip is made.
template <typename Clip>
static void ImportClip(QKExecutionContext &ctx, QKStringRef file, void (QKStack::*append)(QKObject *)) {
    QKStack *stack = ContextStack(ctx);
    BusyCursor busy(stack);
    QKFileHandle *stream = OpenImportFile(ctx, file);
    if (stream == nullptr)
        return;
    // A missing stack and a failed allocation both leave the clip null, which then takes the same
    // path as an unreadable file.
    Clip *clip = stack != nullptr ? new (std::nothrow) Clip : nullptr;
    // Appending hands the clip to the stack, so it is deleted here only when it was not appended.
    // The stream is closed in both cases.
    if (clip != nullptr && clip->importFromFile(file, stream)) {
        (stack->*append)(clip);
    } else {
        delete clip;
        ctx.legacyThrow(kQKImageErrorImportRead);
    }
    stream->close();
}

void QKInterfaceExecImportAudioClip(QKExecutionContext &ctx, QKStringRef file) {
    // The clip type and the append method have to match: the member pointer decides which of the
    // stack's lists receives the clip.
    ImportClip<QKAudioClip>(ctx, file, &QKStack::appendAudioClip);
}

void QKInterfaceExecImportVideoClip(QKExecutionContext &ctx, QKStringRef file) {
    ImportClip<QKVideoClip>(ctx, file, &QKStack::appendVideoClip);
}

// Builds an array with the two values under indices 1 and 2, counting from one. If either store
// fails, the half-filled array is released and r_pair stays unchanged; on success the caller owns
// the array.
bool QKInterfaceMakeValuePair(QKValueRef first, QKValueRef second, QKArrayRef &r_pair) {
    QKArrayRef pair = nullptr;
    if (!QKArrayCreateMutable(pair))
        return false;
    if (!QKArrayStoreValueAtIndex(pair, 1, first) || !QKArrayStoreValueAtIndex(pair, 2, second)) {
        QKValueRelease(pair);
        return false;
    }
    r_pair = pair;
    return true;
}
