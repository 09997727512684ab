// Engine bitmaps (straight 0xAARRGGBB) in the forms other Windows programs read from the
// clipboard, and as the drag image:
//
//   24-bit DIB      fixed block: BITMAPINFOHEADER (40), rows bottom-up, B G R over white,
//                   each row padded to 4 bytes
//   32-bit V5 DIB   fixed block: BITMAPV5HEADER (124, masks, the Windows colour space), rows
//                   bottom-up, the pixels unchanged
//   metafiles       an enhanced metafile of one alpha blend; a Windows metafile of the colour
//                   DIB (and its mask) in a 16-byte METAFILEPICT block, MM_ANISOTROPIC, the
//                   extents in hundredths of a millimetre at 96 pixels an inch
//   drag image      data value: rows top-down; after Windows 2000 a 108-byte header and the
//                   pixels unchanged, else a 40-byte header and the pixels keyed on 0x010101
//
// Each answers false when a block, device context, metafile or bitmap cannot be made (or a
// size does not fit), having freed what it made. Main thread only.
#pragma once

#include <windows.h>

#include "foundation/data.h"

struct QKImageBitmap;

bool QKWindowsBitmapToDIB24(const QKImageBitmap &bitmap, HGLOBAL &r_block);
bool QKWindowsBitmapToDIBV5(const QKImageBitmap &bitmap, HGLOBAL &r_block);
bool QKWindowsBitmapToEnhMetafile(const QKImageBitmap &bitmap, HENHMETAFILE &r_metafile);
bool QKWindowsBitmapToMetafilePict(const QKImageBitmap &bitmap, HGLOBAL &r_block);
// The system's version word (QKplatformengine.system_version) picks the form.
bool QKWindowsBitmapToDragImage(const QKImageBitmap &bitmap, QKDataRef &r_data);
