// The Interface module's pictures: snapshots of the screen, of a stack window and of an
// object; an image's picture or a snapshot written in an image format to a file (with an
// optional PBM mask file) or into a data value; images, clips and snapshots read into new
// objects of the default stack; and the palette settings of an export's palette clause.
//
// Every snapshot bitmap here is the operation's own and is freed before it returns. A failed
// export leaves no image file behind; a failed import leaves no new object.
#pragma once

#include "foundation/foundation.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "script/exec_operation.h"
#include "util/geometry.h"

#include <cstdint>

class QKExecutionContext;
class QKImage;
class QKObject;

// Execution errors.
enum : uint16_t {
    kQKImageErrorExportOpenFile = 189,
    kQKImageErrorExportFailed = 190,
    kQKImageErrorExportNoBitmap = 191,
    kQKImageErrorExportNotAnImage = 192,
    kQKImageErrorImportWindow = 261,
    kQKImageErrorImportNotOpen = 262,
    kQKImageErrorImportRead = 263,
    kQKImageErrorImportCantModify = 264,
    kQKImageErrorExportObjectSnapshot = 635,
    kQKImageErrorImportObjectSnapshot = 636,
    kQKImageErrorPaletteNoColors = 705,
    kQKImageErrorPaletteCount = 706,
};

// Palette kinds of the settings (0: none asked).
enum : uint32_t {
    kQKImagePaletteSettingsWebSafe = 1,
    kQKImagePaletteSettingsOptimal = 2,
    kQKImagePaletteSettingsCustom = 3,
};

// What an export's palette clause asks for. Custom settings own their colours (allocated with
// QKMemoryAllocate); QKInterfaceFreeImagePaletteSettings frees them.
struct QKImagePaletteSettings {
    uint32_t kind = 0;
    QKColor *colors = nullptr;
    uint32_t count = 0;
};

// The identity records ("Interface.<operation>" and the arity) of the operations below.
extern const QKExecMethodInfo kQKInterfaceImageMethods[];
extern const uint32_t kQKInterfaceImageMethodCount;
const QKExecMethodInfo *QKInterfaceImageFindMethod(const char *name);

// Palette settings.
void QKInterfaceEvalWebSafeImagePaletteSettings(QKExecutionContext &ctx, QKImagePaletteSettings &r_settings);
// No count asks for 256 entries; a count outside 1..256 is 706 and nothing is filled.
void QKInterfaceEvalOptimalImagePaletteSettings(QKExecutionContext &ctx, const uint32_t *count,
                                                QKImagePaletteSettings &r_settings);
// Takes over the colours (QKMemoryAllocate'd) on success; zero colours is 705 and the caller
// keeps them.
void QKInterfaceEvalCustomImagePaletteSettings(QKExecutionContext &ctx, QKColor *colors, uint32_t count,
                                               QKImagePaletteSettings &r_settings);
void QKInterfaceFreeImagePaletteSettings(QKImagePaletteSettings &x_settings);

// Exports. Rectangle and size may be null (the user drags out the area; the natural size);
// palette and metadata may be null. The data forms store a new data value in r_data.
void QKInterfaceExecExportSnapshotOfScreen(QKExecutionContext &ctx, const QKRectangle *rect, const QKPoint *size,
                                           uint32_t format, const QKImagePaletteSettings *palette,
                                           const QKImageExportOptions *metadata, QKDataRef &r_data);
void QKInterfaceExecExportSnapshotOfScreenToFile(QKExecutionContext &ctx, const QKRectangle *rect,
                                                 const QKPoint *size, uint32_t format,
                                                 const QKImagePaletteSettings *palette,
                                                 const QKImageExportOptions *metadata, QKStringRef file,
                                                 QKStringRef mask_file);
void QKInterfaceExecExportSnapshotOfStack(QKExecutionContext &ctx, QKStringRef window, QKStringRef display,
                                          const QKRectangle *rect, const QKPoint *size, uint32_t format,
                                          const QKImagePaletteSettings *palette,
                                          const QKImageExportOptions *metadata, QKDataRef &r_data);
void QKInterfaceExecExportSnapshotOfStackToFile(QKExecutionContext &ctx, QKStringRef window, QKStringRef display,
                                                const QKRectangle *rect, const QKPoint *size, uint32_t format,
                                                const QKImagePaletteSettings *palette,
                                                const QKImageExportOptions *metadata, QKStringRef file,
                                                QKStringRef mask_file);
void QKInterfaceExecExportSnapshotOfObject(QKExecutionContext &ctx, QKObject *object, const QKRectangle *rect,
                                           bool with_effects, const QKPoint *size, uint32_t format,
                                           const QKImagePaletteSettings *palette,
                                           const QKImageExportOptions *metadata, QKDataRef &r_data);
void QKInterfaceExecExportSnapshotOfObjectToFile(QKExecutionContext &ctx, QKObject *object, const QKRectangle *rect,
                                                 bool with_effects, const QKPoint *size, uint32_t format,
                                                 const QKImagePaletteSettings *palette,
                                                 const QKImageExportOptions *metadata, QKStringRef file,
                                                 QKStringRef mask_file);
// The object may be null: the target image then.
void QKInterfaceExecExportImage(QKExecutionContext &ctx, QKObject *object, uint32_t format,
                                const QKImagePaletteSettings *palette, const QKImageExportOptions *metadata,
                                QKDataRef &r_data);
void QKInterfaceExecExportImageToFile(QKExecutionContext &ctx, QKObject *object, uint32_t format,
                                      const QKImagePaletteSettings *palette, const QKImageExportOptions *metadata,
                                      QKStringRef file, QKStringRef mask_file);

// Imports: each makes one new object of the default stack.
void QKInterfaceExecImportSnapshotOfScreen(QKExecutionContext &ctx, const QKRectangle *rect, const QKPoint *size);
void QKInterfaceExecImportSnapshotOfStack(QKExecutionContext &ctx, QKStringRef window, QKStringRef display,
                                          const QKRectangle *rect, const QKPoint *size);
void QKInterfaceExecImportSnapshotOfObject(QKExecutionContext &ctx, QKObject *object, const QKRectangle *rect,
                                           bool with_effects, const QKPoint *size);
// The container is a group or a card, or null.
void QKInterfaceExecImportImage(QKExecutionContext &ctx, QKStringRef file, QKStringRef mask_file,
                                QKObject *container);
void QKInterfaceExecImportAudioClip(QKExecutionContext &ctx, QKStringRef file);
void QKInterfaceExecImportVideoClip(QKExecutionContext &ctx, QKStringRef file);

// Helpers.
// The display's snapshot (window id 0: the screen), its transparency recomputed; 191 and
// null when the display gives none.
QKImageBitmap *QKInterfaceTakeScreenSnapshot(QKExecutionContext &ctx, QKStringRef display, const QKRectangle *rect,
                                             uint32_t window_id, const QKPoint *size);
// The object's snapshot in straight alpha; 635 and null when it gives none.
QKImageBitmap *QKInterfaceTakeObjectSnapshot(QKExecutionContext &ctx, QKObject *object, const QKRectangle *rect,
                                             bool with_effects, const QKPoint *size);
// The first selected object, else the last image of the default stack's current card; 191
// when none or it is not open, 192 when it is no image; null on failure.
QKImage *QKInterfaceGetTargetImage(QKExecutionContext &ctx);
// True unless the image's (the template image's when null) "dontDither" is set.
bool QKInterfaceImageDitherFlag(QKImage *image);
bool QKInterfaceExportBitmapToFile(QKExecutionContext &ctx, const QKImageBitmap *bitmap, uint32_t format,
                                   const QKImagePaletteSettings *palette, bool dither,
                                   const QKImageExportOptions *metadata, QKStringRef file, QKStringRef mask_file);
bool QKInterfaceExportBitmapToData(QKExecutionContext &ctx, const QKImageBitmap *bitmap, uint32_t format,
                                   const QKImagePaletteSettings *palette, bool dither,
                                   const QKImageExportOptions *metadata, QKDataRef &r_data);
// The cores, then the bitmap freed; nothing without a bitmap.
void QKInterfaceExportBitmapToFileAndFree(QKExecutionContext &ctx, QKImageBitmap *bitmap, uint32_t format,
                                          const QKImagePaletteSettings *palette, bool dither,
                                          const QKImageExportOptions *metadata, QKStringRef file,
                                          QKStringRef mask_file);
void QKInterfaceExportBitmapToDataAndFree(QKExecutionContext &ctx, QKImageBitmap *bitmap, uint32_t format,
                                          const QKImagePaletteSettings *palette, bool dither,
                                          const QKImageExportOptions *metadata, QKDataRef &r_data);
void QKInterfaceImportScreenSnapshot(QKExecutionContext &ctx, QKStringRef display, const QKRectangle *rect,
                                     uint32_t window_id, const QKPoint *size);
// The mask file opened for reading behind the disk and modifiable checks; null when not.
class QKFileHandle *QKInterfaceOpenImportMaskFile(QKExecutionContext &ctx, QKStringRef mask_file);
// A new two-field array (keys 1 and 2) retaining both values.
bool QKInterfaceMakeValuePair(QKValueRef first, QKValueRef second, QKArrayRef &r_pair);
