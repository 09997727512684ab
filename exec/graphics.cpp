// The Graphics module: see graphics.h.

#include "exec/graphics.h"

#include "exec/interface_properties.h"
#include "exec/secure_mode.h"
#include "exec/urls.h"
#include "images/image_density.h"
#include "images/image_editable.h"
#include "images/image_rep.h"
#include "runtime/colors.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "platform/services/resolved_paths.h"
#include "script/execution_context.h"
#include "script/variable.h"
#include "stacks/stack.h"

QKImage *&QKeditingimage = QKpaintedimage;
QKImage *QKshapeimage = nullptr;

// ---------------------------------------------------------------------------------------
// Type tests.

// The conversion's two answers: whether it could be tried at all, and whether it converted.
static void TypeTest(QKExecutionContext &ctx, bool tried, bool converted, bool negate, bool &r_result) {
    if (!tried) {
        ctx.status = kQKExecutionStatusError;
        r_result = false;
        return;
    }
    r_result = converted != negate;
}

static void IsColor(QKExecutionContext &ctx, QKValueRef value, bool negate, bool &r_result) {
    QKColor color;
    bool converted = false;
    bool tried = ctx.tryConvertToColor(value, converted, color);
    TypeTest(ctx, tried, converted, negate, r_result);
}

static void IsPoint(QKExecutionContext &ctx, QKValueRef value, bool negate, bool &r_result) {
    QKPoint point;
    bool converted = false;
    bool tried = ctx.tryConvertToPoint(value, converted, point);
    TypeTest(ctx, tried, converted, negate, r_result);
}

static void IsRectangle(QKExecutionContext &ctx, QKValueRef value, bool negate, bool &r_result) {
    QKRectangle rect;
    bool converted = false;
    bool tried = ctx.tryConvertToRectangle(value, converted, rect);
    TypeTest(ctx, tried, converted, negate, r_result);
}

void QKGraphicsEvalIsAColor(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    IsColor(ctx, value, false, r_result);
}
void QKGraphicsEvalIsNotAColor(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    IsColor(ctx, value, true, r_result);
}
void QKGraphicsEvalIsAPoint(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    IsPoint(ctx, value, false, r_result);
}
void QKGraphicsEvalIsNotAPoint(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    IsPoint(ctx, value, true, r_result);
}
void QKGraphicsEvalIsARectangle(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    IsRectangle(ctx, value, false, r_result);
}
void QKGraphicsEvalIsNotARectangle(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    IsRectangle(ctx, value, true, r_result);
}

// The far edges in 32 bits: x + width can pass 32767.
static bool Within(QKPoint point, QKRectangle rect) {
    return point.x >= rect.x && int32_t(point.x) < int32_t(rect.x) + int32_t(rect.width) && point.y >= rect.y &&
           int32_t(point.y) < int32_t(rect.y) + int32_t(rect.height);
}

void QKGraphicsEvalIsWithin(QKExecutionContext &, QKPoint point, QKRectangle rect, bool &r_result) {
    r_result = Within(point, rect);
}
void QKGraphicsEvalIsNotWithin(QKExecutionContext &, QKPoint point, QKRectangle rect, bool &r_result) {
    r_result = !Within(point, rect);
}

// ---------------------------------------------------------------------------------------
// Images.

int32_t QKGraphicsNormalizeAngle(int32_t angle) {
    int32_t remainder = angle % 360;
    return remainder < 0 ? remainder + 360 : remainder;
}

void QKGraphicsExecFlipSelection(QKExecutionContext &ctx, bool horizontal) {
    if (QKeditingimage == nullptr)
        return;
    if (QKeditingimage->hasFileName()) {
        ctx.legacyThrow(kQKGraphicsErrorFlipReferenced);
        return;
    }
    QKeditingimage->flipSelection(horizontal);
}

// A referenced image only toggles its flip flag; any other is flipped as a selection of the
// whole image, with the tool put back afterwards.
void QKGraphicsExecFlipImage(QKExecutionContext &ctx, QKImage *image, bool horizontal) {
    if (image == nullptr)
        return;
    QKoldtool = QKtool;
    if (image->hasFileName()) {
        image->flip(horizontal);
        return;
    }
    image->selectAllForEditing();
    QKGraphicsExecFlipSelection(ctx, horizontal);
    QKtool = QKoldtool;
    if (QKeditingimage != nullptr)
        QKeditingimage->dropSelection();
}

void QKGraphicsExecRotateSelection(QKExecutionContext &, int32_t angle) {
    angle = QKGraphicsNormalizeAngle(angle);
    if (angle != 0 && QKeditingimage != nullptr)
        QKeditingimage->rotateSelection(angle);
}

void QKGraphicsExecRotateImage(QKExecutionContext &ctx, QKImage *image, int32_t angle) {
    if (image == nullptr)
        return;
    if (image->hasFileName()) {
        ctx.legacyThrow(kQKGraphicsErrorRotateReferenced);
        return;
    }
    angle = QKGraphicsNormalizeAngle(angle);
    if (angle != 0)
        image->rotateSelection(angle);
}

void QKGraphicsExecCropImage(QKExecutionContext &ctx, QKImage *image, const QKRectangle &rect) {
    if (image == nullptr)
        return;
    if (image->hasFileName()) {
        ctx.legacyThrow(kQKGraphicsErrorCropReferenced);
        return;
    }
    image->crop(rect);
}

void QKGraphicsExecPrepareImage(QKExecutionContext &, QKImage *image) {
    if (image != nullptr)
        image->prepare();
}

void QKGraphicsExecPrepareImageFile(QKExecutionContext &, QKStringRef path) {
    // Preparing reads and decodes the file: nothing at all while the disk is forbidden.
    if (!QKSecureModeCanAccessDisk())
        return;
    QKStringRef resolved = nullptr;
    QKImageRep *rep = nullptr;
    if (QKSystemResolvePath(path, resolved) && QKImageRepGetForFile(resolved, rep) && rep != nullptr) {
        QKImageRepPrepare(rep, 1.0f);
        rep->release();
    }
    QKValueRelease(resolved);
}

// A referenced image that is no readable file is read as a URL, in a context of the default
// stack (which receives "getURL" for the schemes that are not the engine's own). A "file:"
// URL is read as "binfile:": as text its line endings would be changed, and image bytes
// hold CR LF pairs (the PNG signature does).
static bool FetchImageUrl(QKStringRef url, QKDataRef &r_data) {
    if (QKdefaultstack == nullptr)
        return false;
    QKStringRef binary = nullptr;
    if (QKStringBeginsWithCString(url, "file:", kQKStringOptionCaseless)) {
        QKStringRef rest = nullptr;
        bool made = QKStringCopySubstring(url, 5, QKStringGetLength(url) - 5, rest) &&
                    QKStringFormat(binary, "binfile:%@", rest);
        QKValueRelease(rest);
        if (!made)
            return false;
    }
    QKExecutionContext ctx(QKdefaultstack);
    QKValueRef value = nullptr;
    QKNetworkEvalUrl(ctx, binary != nullptr ? binary : url, value);
    QKValueRelease(binary);
    QKDataRef data = nullptr;
    bool fetched = !QKExecutionStatusIsFailure(ctx.status) && ctx.convertToData(value, data) && !QKDataIsEmpty(data);
    QKValueRelease(value);
    if (!fetched) {
        QKValueRelease(data);
        return false;
    }
    r_data = data;
    return true;
}

// An image named by a URL: the URL read in a context of the default stack, its value taken
// only when "the result" says nothing went wrong.
static bool ReadUrlForImage(QKStringRef url, QKDataRef &r_data) {
    if (QKdefaultstack == nullptr)
        return false;
    QKExecutionContext ctx(QKdefaultstack);
    ctx.setTheResultToEmpty();
    QKValueRef value = nullptr;
    QKNetworkEvalUrl(ctx, url, value);
    QKDataRef data = nullptr;
    bool read = QKResultIsEmpty() && value != nullptr && ctx.convertToData(value, data);
    QKValueRelease(value);
    if (!read) {
        QKValueRelease(data);
        return false;
    }
    r_data = data;
    return true;
}

static const QKImageRepHost kImageRepHost = {
    .can_access_disk = QKSecureModeCanAccessDisk,
    .fetch_url = FetchImageUrl,
    .read_url_for_image = ReadUrlForImage,
};

void QKGraphicsInstallImageRepHost() {
    QKImageRepSetHost(&kImageRepHost);
}

// ---------------------------------------------------------------------------------------
// Paint settings and the image cache.

// Tool images are stored by id; the "brush", "spray" and "eraser" properties read an id
// below the first pattern id as the id less this base.
constexpr uint32_t kToolImageIdBase = 100;

// A colour of the channels, its pixel by the display's conversion from channels.
static QKColor ColorWithPixel(uint16_t red, uint16_t green, uint16_t blue) {
    QKColor color{.pixel = 0, .red = red, .green = green, .blue = blue, .flags = 0};
    QKDisplay::pixelFromColor(color);
    return color;
}

void QKGraphicsExecResetPaint(QKExecutionContext &) {
    QKgridsize = 8;
    QKmultispace = 1;
    QKcentered = QKfilled = QKgrid = QKmultiple = QKroundends = false;
    QKlinesize = 1;
    QKbrush = kToolImageIdBase + 8;
    QKspray = kToolImageIdBase + 31;
    QKeraser = kToolImageIdBase + 2;
    QKpolysides = 4;
    QKslices = 16;
    QKmagnification = 8;
    QKInterfaceReleaseToolPatterns();
    QKpencolor = ColorWithPixel(0, 0, 0);
    QKbrushcolor = ColorWithPixel(65535, 65535, 65535);
    QKshapeimage = nullptr;
}

void QKGraphicsGetImageCacheLimit(QKExecutionContext &, uint32_t &r_limit) {
    uint64_t limit = QKImageRepCacheGetLimit();
    r_limit = limit > UINT32_MAX ? UINT32_MAX : uint32_t(limit);
}

void QKGraphicsSetImageCacheLimit(QKExecutionContext &, uint32_t limit) {
    QKImageRepCacheSetLimit(limit);
}

void QKGraphicsGetImageCacheUsage(QKExecutionContext &, uint32_t &r_usage) {
    uint64_t usage = QKImageRepCacheGetUsage();
    r_usage = usage > UINT32_MAX ? UINT32_MAX : uint32_t(usage);
}
