// Rich Text Format: the reader that turns RTF into import records (the field's importRTF
// runs it with the import sink) and the codes it reports. The writer is a field operation
// (QKField::exportRTF); the two agree on twips for paragraph measures, half-points for sizes
// and the field instructions HYPERLINK, TSANCHOR, TSMETADATA (and TSLINEMETADATA, read only).
#pragma once

#include "text/formats/text_import.h"

#include <cstdint>

// The callback the reader hands its records to; QKTextImportSink is one.
typedef bool (*QKTextImportCallback)(void *context, const QKImportParagraphStyle *paragraph,
                                     const QKImportRunStyle *run);

// Why a reading stopped early. Everything the sink received before stays received.
enum QKRTFError : uint32_t {
    kQKRTFErrorNone = 0,
    kQKRTFErrorConversion = 1,   // the system could not convert code-page text
    kQKRTFErrorUnmatchedClose = 2,
    kQKRTFErrorNoMemory = 3,     // for a group state
    kQKRTFErrorBadHex = 4,       // \' without two hexadecimal digits
    kQKRTFErrorEndOfInput = 5,   // a backslash, or \bin data, cut off by the end
    kQKRTFErrorWordTooLong = 6,  // a control word over 31 letters
    kQKRTFErrorParameterTooLong = 8, // a parameter over 19 characters
};

// Reads `length` bytes of RTF. A paragraph record goes to the sink before the first run of
// every paragraph (and for every empty one); runs carry UTF-16 text. True when the whole
// text was read; otherwise r_error (when given) says why.
bool QKRTFRead(const char *text, uint32_t length, QKTextImportCallback sink, void *context,
               uint32_t *r_error = nullptr);
