// The value types of the image table's own enumerations (image_properties.cpp).
#pragma once

#include "script/exec_type_info.h"

// "Interface.ImageResizeQuality": "normal" 0, "good" 1, "best" 2.
extern const QKExecEnumTypeInfo kQKInterfaceImageResizeQualityTypeInfo;
// "Interface.ImagePaintCompression": the compression bits of the image's flags (and the
// representations' data types): "png" 0x60000, "jpeg" 0x40000, "gif" 0x20000, "pict"
// 0x400000, "rle" 0.
extern const QKExecEnumTypeInfo kQKInterfaceImagePaintCompressionTypeInfo;
