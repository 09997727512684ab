// The "Graphics" exec module: type tests for colours, points and rectangles, whether a
// point is within a rectangle, flipping, rotating, cropping and preparing images, the paint
// settings and the image cache's size.
#pragma once

#include "foundation/foundation.h"
#include "images/image.h"
#include "util/geometry.h"

#include <cstdint>

class QKExecutionContext;

constexpr uint16_t kQKGraphicsErrorCropReferenced = 136;
constexpr uint16_t kQKGraphicsErrorFlipReferenced = 211;
constexpr uint16_t kQKGraphicsErrorRotateReferenced = 514;

// The image whose bitmap the paint tools work on (the painted image of
// images/image_editable.h), and the image with a shape in progress.
extern QKImage *&QKeditingimage;
extern QKImage *QKshapeimage;

// The six type tests: whether the value converts. When the conversion cannot even be tried
// the status becomes error (without an error entry) and the answer is false.
void QKGraphicsEvalIsAColor(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKGraphicsEvalIsNotAColor(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKGraphicsEvalIsAPoint(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKGraphicsEvalIsNotAPoint(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKGraphicsEvalIsARectangle(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKGraphicsEvalIsNotARectangle(QKExecutionContext &ctx, QKValueRef value, bool &r_result);

// Within: x <= px < x + width and y <= py < y + height; the right and bottom edges are
// outside.
void QKGraphicsEvalIsWithin(QKExecutionContext &ctx, QKPoint point, QKRectangle rect, bool &r_result);
void QKGraphicsEvalIsNotWithin(QKExecutionContext &ctx, QKPoint point, QKRectangle rect, bool &r_result);

// The angle in 0..359 (the remainder by 360 with the angle's sign, made positive).
int32_t QKGraphicsNormalizeAngle(int32_t angle);

// The selection of the image being edited; nothing when none is edited.
void QKGraphicsExecFlipSelection(QKExecutionContext &ctx, bool horizontal);
void QKGraphicsExecFlipImage(QKExecutionContext &ctx, QKImage *image, bool horizontal);
void QKGraphicsExecRotateSelection(QKExecutionContext &ctx, int32_t angle);
void QKGraphicsExecRotateImage(QKExecutionContext &ctx, QKImage *image, int32_t angle);
// Nothing without an image.
void QKGraphicsExecCropImage(QKExecutionContext &ctx, QKImage *image, const QKRectangle &rect);
void QKGraphicsExecPrepareImage(QKExecutionContext &ctx, QKImage *image);
// Decodes the file's first frame into the image cache. Failures are silent, and so is a
// forbidden disk category: then the file is not even looked at.
void QKGraphicsExecPrepareImageFile(QKExecutionContext &ctx, QKStringRef path);

// The paint tools' settings back to their defaults, the pen black and the brush white.
void QKGraphicsExecResetPaint(QKExecutionContext &ctx);

// Hands the image representations the secure-mode disk check and URL reading.
void QKGraphicsInstallImageRepHost();

// The representations' limit and usage; a usage beyond 32 bits reads as the largest value.
void QKGraphicsGetImageCacheLimit(QKExecutionContext &ctx, uint32_t &r_limit);
void QKGraphicsSetImageCacheLimit(QKExecutionContext &ctx, uint32_t limit);
void QKGraphicsGetImageCacheUsage(QKExecutionContext &ctx, uint32_t &r_usage);
