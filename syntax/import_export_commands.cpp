// "export" and "import". The grammar steps are the parse methods; each execution evaluates
// its operands in the order of the text and hands them to one Interface module operation.
#include "syntax/image_commands.h"

#include "exec/interface_images.h"
#include "exec/legacy.h"
#include "images/formats/image_export.h"
#include "objects/object.h"
#include "runtime/display.h"
#include "script/execution_context.h"
#include "script/keywords.h"
#include "syntax/chunk.h"
#include "syntax/file_commands.h"

#include <cmath>

namespace {

// Has to match the code that the factors keyword table gives the stack words, since SkipStackWord
// compares codes and not spellings.
constexpr uint16_t kStackChunkCode = 41;

bool Skip(QKScriptTokenizer &tokenizer, std::initializer_list<const char *> words) {
    return QKCommandSkipText(tokenizer, words);
}

bool SkipStackWord(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeChunk, kStackChunkCode);
}

// Whether the next two tokens are one of the first words and then the second (left unread).
bool NextArePair(QKScriptTokenizer &tokenizer, std::initializer_list<const char *> first, const char *second) {
    // Up to two tokens may have been read, so the whole attempt is rolled back. finish(false) is
    // called even when both words matched, because callers only look ahead and read the words
    // again themselves.
    QKParseAttempt attempt(tokenizer);
    bool found = Skip(tokenizer, first) && Skip(tokenizer, {second});
    attempt.finish(false);
    return found;
}

// Whether the line has no token left (nothing is read).
bool AtLineEnd(QKScriptTokenizer &tokenizer) {
    int32_t kind;
    // Any result but a token counts as the end of the line, and then there is nothing to back up.
    if (tokenizer.next(kind) != kQKParseToken)
        return true;
    tokenizer.backup();
    return false;
}

// The destination flag tells the chunk whether it will be written to: true for the container of an
// export, false for chunks that are read. r_chunk is set, and ownership passes, only when 1 is
// returned.
int ParseChunk(QKScriptTokenizer &tokenizer, bool destination, uint16_t error, QKChunk *&r_chunk) {
    QKChunk *chunk = new QKChunk(destination);
    if (chunk != nullptr && chunk->parse(tokenizer, false) == 1) {
        r_chunk = chunk;
        return 1;
    }
    delete chunk;
    return QKCommandFail(tokenizer, error);
}

// The format word's code, or 0 with the token left.
uint32_t ReadFormat(QKScriptTokenizer &tokenizer) {
    // Zero doubles as "no match", so callers cannot tell a missing word from a table entry whose
    // code is 0.
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableImportExportFormats);
    return entry != nullptr ? entry->which : 0;
}

// Consumes the word on a match. Which entry matched is not kept, so every word of the table is
// treated alike.
bool IsStreamKindWord(QKScriptTokenizer &tokenizer) {
    return QKCommandReadWord(tokenizer, kQKKeywordTableOpenTargets) != nullptr;
}

// "with mask <file>": the mask word (which 6) and the expression.
int ParseMaskClause(QKScriptTokenizer &tokenizer, uint16_t word_error, uint16_t file_error, QKExpression *&r_mask) {
    // Without "with" the clause is absent, which is a success that leaves r_mask alone. Once
    // "with" has been read there is no way back: anything but the mask word is an error. Callers
    // that allow another clause starting with "with" must look ahead first, as parseDestination
    // does.
    if (!Skip(tokenizer, {"with"}))
        return 1;
    if (ReadFormat(tokenizer) != kQKImportExportPaint)
        return QKCommandFail(tokenizer, word_error);
    return QKCommandParseOperand(tokenizer, false, file_error, r_mask);
}

// The size clause: optional "at", then "size" and the size.
int ParseSizeClause(QKScriptTokenizer &tokenizer, uint16_t error, QKExpression *&r_size) {
    // The clause as a whole is optional: without "at" nothing is read and r_size keeps its value.
    // After "at" the word "size" is required.
    if (!Skip(tokenizer, {"at"}))
        return 1;
    if (!Skip(tokenizer, {"size"}))
        return QKCommandFail(tokenizer, error);
    return QKCommandParseOperand(tokenizer, false, error, r_size);
}

// The snapshot's rectangle and window or object, shared by export and import: 1, or 0 with
// the error pushed. r_has_rect says whether a rectangle without "of" ended the source.
int ParseSnapshotSource(QKScriptTokenizer &tokenizer, uint16_t rect_error, uint16_t error, QKExpression *&r_rect,
                        QKExpression *&r_window, QKExpression *&r_display, QKChunk *&r_object, uint8_t &x_flags,
                        bool import) {
    // Remembered because it decides what may follow. After a bare "from" a source is required,
    // while without it the statement may end here and mean the screen.
    bool from = Skip(tokenizer, {"from"});
    if (Skip(tokenizer, {"rect", "rectangle"})) {
        if (QKCommandParseOperand(tokenizer, false, rect_error, r_rect) == 0)
            return 0;
        // A rectangle with no "of" is complete by itself and is a part of the screen, so the
        // window and the object both stay null.
        if (!Skip(tokenizer, {"of"}))
            return 1;
    } else if (!from) {
        // "export snapshot to ...", "import snapshot" and their size or metadata clauses:
        // the screen.
        if (AtLineEnd(tokenizer) || NextArePair(tokenizer, {"at"}, "size") || NextArePair(tokenizer, {"with", "and"}, "metadata"))
            return 1;
    }
    // The stack form fills only the window and display and returns before any object is read, so
    // at most one of r_window and r_object is set.
    if (SkipStackWord(tokenizer)) {
        if (QKCommandParseOperand(tokenizer, false, error, r_window) == 0)
            return 0;
        // The result is ignored, so "display" is accepted with or without "of" before it.
        Skip(tokenizer, {"of"});
        if (Skip(tokenizer, {"display"}) &&
            QKCommandParseOperand(tokenizer, false, import ? error : rect_error, r_display) == 0)
            return 0;
        return 1;
    }
    // "to" begins the destination of an export, so it is given back for parseDestination and the
    // source stays the screen. Import has no such clause, and there the word goes on to the chunk
    // parser.
    if (!import && QKCommandSkipText(tokenizer, {"to"})) {
        tokenizer.backup();
        return 1;
    }
    if (ParseChunk(tokenizer, false, error, r_object) == 0)
        return 0;
    // "with" can open the metadata clause or the effects clause. The pair is looked for first,
    // because reading "with" below commits to "effects" and would turn a metadata clause into an
    // error.
    if (NextArePair(tokenizer, {"with", "and"}, "metadata"))
        return 1;
    bool with = Skip(tokenizer, {"with"});
    if (with || Skip(tokenizer, {"without"})) {
        if (!Skip(tokenizer, {"effects"}))
            return QKCommandFail(tokenizer, error);
        x_flags = with ? uint8_t(x_flags | kQKImportExportWithEffects) : uint8_t(x_flags & ~kQKImportExportWithEffects);
    }
    return 1;
}

// The colours of a custom palette: one colour a line, none failing.
bool ParseColorLines(QKStringRef text, QKColor *&r_colors, uint32_t &r_count) {
    uint32_t length = QKStringGetLength(text);
    // An empty text would otherwise count as one empty line; it is refused before anything is
    // allocated.
    if (length == 0)
        return false;
    // One slot more than there are newlines, which is the largest number of colours possible:
    // "red\nblue" has one newline and gets two slots. The sum is made in 64 bits so that adding 1
    // cannot wrap to 0.
    uint64_t lines = uint64_t(QKStringCountCharInRange(text, 0, length, '\n', kQKStringOptionExact)) + 1;
    QKColor *colors = nullptr;
    if (!QKMemoryAllocate(size_t(lines * sizeof(QKColor)), colors))
        return false;
    uint32_t count = 0, start = 0;
    bool parsed = true;
    // start may equal length so that a text ending in a newline still yields its last, empty line,
    // which fails the parse. For "red\n" the length is 4: the first line is 0 to 3, start becomes
    // 4, and the line found there is empty. "red\nblue" takes 0 to 3 and 4 to 8 and stops at start
    // 9.
    while (parsed && start <= length) {
        uint32_t end = length;
        // With no newline left the line runs to the end of the text; end is set again so that
        // nothing depends on what a failed search leaves in it.
        if (!QKStringFirstIndexOfChar(text, '\n', start, kQKStringOptionExact, end))
            end = length;
        QKStringRef line = nullptr;
        QKColor color = {};
        parsed = QKStringCopySubstring(text, start, end - start, line) && !QKStringIsEmpty(line) &&
                 QKDisplay::parseColor(line, color, nullptr);
        // Released in every round, also when the line's colour was refused.
        QKValueRelease(line);
        if (parsed)
            colors[count++] = color;
        start = end + 1;
    }
    // One bad line discards the colours already read. The array is freed here and the outputs stay
    // untouched; on success it belongs to the caller.
    if (!parsed || count == 0) {
        QKMemoryDeallocate(colors);
        return false;
    }
    r_colors = colors;
    r_count = count;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// export

QKExport::~QKExport() {
    delete rectangle;
    delete window;
    delete display;
    delete file;
    delete maskFile;
    delete paletteColors;
    delete colorCount;
    delete source;
    delete destination;
    delete size;
    delete metadata;
}

int QKExport::parseSnapshot(QKScriptTokenizer &tokenizer) {
    // A bad rectangle or display is reported with the export operand error, a bad window or object
    // with the snapshot error that import uses.
    if (ParseSnapshotSource(tokenizer, kQKParseErrorExportOperand, kQKParseErrorImportSnapshot, rectangle, window,
                            display, source, flags, false) == 0)
        return 0;
    return ParseSizeClause(tokenizer, kQKParseErrorImportSnapshot, size);
}

int QKExport::parseDestination(QKScriptTokenizer &tokenizer) {
    if (!Skip(tokenizer, {"to"}))
        return QKCommandFail(tokenizer, kQKParseErrorExportTo);
    // A stream word means that a path expression follows. Anything else must be a container,
    // parsed as a destination because exec will put the data into it.
    if (IsStreamKindWord(tokenizer)) {
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorExportFile, file) == 0)
            return 0;
    } else if (ParseChunk(tokenizer, true, kQKParseErrorExportContainer, destination) == 0) {
        return 0;
    }
    // These pairs are no mask clause. Returning with "with" unread keeps ParseMaskClause from
    // taking it and failing on the word after it.
    if (NextArePair(tokenizer, {"with"}, "palette") || NextArePair(tokenizer, {"with"}, "standard") ||
        NextArePair(tokenizer, {"with"}, "optimized"))
        return 1;
    return ParseMaskClause(tokenizer, kQKParseErrorExportMaskWord, kQKParseErrorExportMaskFile, maskFile);
}

int QKExport::parseFormat(QKScriptTokenizer &tokenizer) {
    // Without "as" the format keeps what parse stored: the code of the source word, or 0 when the
    // source is a chunk.
    if (!Skip(tokenizer, {"as"}))
        return 1;
    uint32_t code = ReadFormat(tokenizer);
    if (code == 0)
        return QKCommandFail(tokenizer, kQKParseErrorExportOperand);
    if (code == kQKImportExportRaw) {
        // A byte order may follow raw, and its code then replaces raw's. Another format word has
        // been consumed by ReadFormat and is given back; for 0 nothing was consumed, so there is
        // no backup.
        uint32_t order = ReadFormat(tokenizer);
        if (order >= kQKImportExportArgb && order <= kQKImportExportBgra)
            code = order;
        else if (order != 0)
            tokenizer.backup();
    }
    format = code;
    // Only these formats take a palette clause. For the others a following "with" is left in the
    // tokenizer.
    bool palette_format = code == kQKImportExportGif || code == kQKImportExportPng ||
                          (code >= kQKImportExportRaw && code <= kQKImportExportBgra) ||
                          code == kQKImportExportPaletteRaw;
    if (palette_format && Skip(tokenizer, {"with"})) {
        if (Skip(tokenizer, {"palette"})) {
            if (QKCommandParseOperand(tokenizer, false, kQKParseErrorExportPalette, paletteColors) == 0)
                return 0;
            paletteKind = kQKExportPaletteCustom;
            // Applies only to raw without an order. Raw with an order already holds a code from 18
            // to 21 and keeps it, palette or not.
            if (format == kQKImportExportRaw)
                format = kQKImportExportPaletteRaw;
        } else if (Skip(tokenizer, {"standard"})) {
            if (!Skip(tokenizer, {"palette"}))
                return QKCommandFail(tokenizer, kQKParseErrorExportPalette);
            paletteKind = kQKExportPaletteStandard;
        } else if (Skip(tokenizer, {"optimized"})) {
            if (!Skip(tokenizer, {"palette"}))
                return QKCommandFail(tokenizer, kQKParseErrorExportPalette);
            paletteKind = kQKExportPaletteOptimized;
        } else {
            // Any other word after "with" has to start a colour count: "with 16 color palette"
            // stores 16 in colorCount. The word "optimized" may stand before "palette" but changes
            // nothing, since a count always selects the optimized kind.
            if (QKCommandParseOperand(tokenizer, true, kQKParseErrorExportPalette, colorCount) == 0)
                return 0;
            if (!Skip(tokenizer, {"color", "colors", "colour", "colours"}))
                return QKCommandFail(tokenizer, kQKParseErrorExportPalette);
            Skip(tokenizer, {"optimized"});
            if (!Skip(tokenizer, {"palette"}))
                return QKCommandFail(tokenizer, kQKParseErrorExportPalette);
            paletteKind = kQKExportPaletteOptimized;
        }
    }
    // Has to come after the palette clause, which still needs to see plain raw in order to choose
    // the palette form.
    if (format == kQKImportExportRaw)
        format = kQKImportExportArgb;
    return 1;
}

int QKExport::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    // The line is tested for a first token so that a bare "export" gets its own error and not the
    // one for a bad operand.
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorExportNothing);
    tokenizer.backup();
    uint32_t code = ReadFormat(tokenizer);
    if (code != 0) {
        // Both fields get the code because parseFormat may overwrite format, while exec still
        // needs to know that the source was a snapshot. A format word also leaves source null, so
        // exec then passes on a null object.
        format = sourceKind = code;
    } else if (ParseChunk(tokenizer, false, kQKParseErrorExportOperand, source) == 0) {
        return 0;
    }
    if (sourceKind == kQKImportExportSnapshot && parseSnapshot(tokenizer) == 0)
        return 0;
    // Comes after the snapshot clauses, which leave a metadata clause unread, and before "to". The
    // clause is accepted for chunk sources too.
    if (Skip(tokenizer, {"with", "and"})) {
        if (!Skip(tokenizer, {"metadata"}))
            return QKCommandFail(tokenizer, kQKParseErrorImportSnapshot);
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorImportSnapshot, metadata) == 0)
            return 0;
    }
    if (parseDestination(tokenizer) == 0)
        return 0;
    return parseFormat(tokenizer);
}

// Picks the operation by source, in the order window, object, screen, and within each by r_data:
// null writes to path and mask, otherwise the data is returned. The caller has already resolved
// the object and keeps ownership of the palette and options.
void QKExport::execSnapshot(QKExecutionContext &ctx, QKObject *object, const QKImagePaletteSettings *palette,
                            const QKImageExportOptions *options, QKStringRef path, QKStringRef mask,
                            QKDataRef *r_data) {
    QKRectangle rect_storage = {0, 0, 0, 0};
    QKRectangle *rect = &rect_storage;
    QKPoint size_storage = {0, 0};
    QKPoint *size_value = &size_storage;
    // The default is null, not a zero rectangle or size, so that an operand left out can be told
    // from one written as zeros. That is why separate pointers to the storage are handed over.
    if (!ctx.evalOptionalExprAsRectangleWithDefault(rectangle, nullptr, kQKExecErrorImportOperand, rect) ||
        !ctx.evalOptionalExprAsPointWithDefault(size, nullptr, kQKExecErrorExportSource, size_value))
        return;
    if (window != nullptr) {
        QKValueHolder<QKStringRef> window_text, display_text;
        if (!ctx.evalExprAsString(window, kQKExecErrorExportSource, window_text.value) ||
            !ctx.evalOptionalExprAsString(display, kQKExecErrorExportSource, display_text.value))
            return;
        if (r_data == nullptr)
            QKInterfaceExecExportSnapshotOfStackToFile(ctx, window_text.value, display_text.value, rect, size_value,
                                                       format, palette, options, path, mask);
        else
            QKInterfaceExecExportSnapshotOfStack(ctx, window_text.value, display_text.value, rect, size_value, format,
                                                 palette, options, *r_data);
    } else if (object != nullptr) {
        bool effects = (flags & kQKImportExportWithEffects) != 0;
        if (r_data == nullptr)
            QKInterfaceExecExportSnapshotOfObjectToFile(ctx, object, rect, effects, size_value, format, palette,
                                                        options, path, mask);
        else
            QKInterfaceExecExportSnapshotOfObject(ctx, object, rect, effects, size_value, format, palette, options,
                                                  *r_data);
    } else if (r_data == nullptr) {
        QKInterfaceExecExportSnapshotOfScreenToFile(ctx, rect, size_value, format, palette, options, path, mask);
    } else {
        QKInterfaceExecExportSnapshotOfScreen(ctx, rect, size_value, format, palette, options, *r_data);
    }
}

namespace {

// The settings of the palette clause; false (the context in error) when they cannot be had.
bool EvalPalette(QKExecutionContext &ctx, const QKExport &node, QKImagePaletteSettings &r_settings) {
    switch (node.paletteKind) {
    // Returns true without looking at the outcome. exec tests the context's status right after
    // this call, and that is what catches a failure here.
    case kQKExportPaletteStandard: QKInterfaceEvalWebSafeImagePaletteSettings(ctx, r_settings); return true;
    case kQKExportPaletteOptimized: {
        uint32_t count = 0;
        if (node.colorCount != nullptr) {
            int32_t given = 0;
            if (!ctx.evalNumericExprAsInteger(node.colorCount, kQKImageErrorPaletteCount, given))
                return false;
            // Negative counts are out of range as much as 257 is.
            count = given < 0 ? UINT32_MAX : uint32_t(given);
        }
        // A count of 0 is passed as null, so "with 0 colors" acts like an optimized palette
        // without a count. A count of -5 arrives as UINT32_MAX and is left to the operation to
        // refuse.
        QKInterfaceEvalOptimalImagePaletteSettings(ctx, count != 0 ? &count : nullptr, r_settings);
        // Kind 0 means that no palette was made, which is a failure here because the statement
        // asked for one.
        return r_settings.kind != 0;
    }
    case kQKExportPaletteCustom: {
        QKValueHolder<QKStringRef> text;
        if (!ctx.evalExprAsString(node.paletteColors, kQKImageErrorPaletteNoColors, text.value))
            return false;
        QKColor *colors = nullptr;
        uint32_t count = 0;
        if (!ParseColorLines(text.value, colors, count)) {
            ctx.legacyThrow(kQKImageErrorPaletteNoColors);
            return false;
        }
        QKInterfaceEvalCustomImagePaletteSettings(ctx, colors, count, r_settings);
        // With kind 0 the settings did not take the colours, so they are freed here. Otherwise the
        // array stays with the settings and must not be freed here; exec frees the settings when
        // the export is done.
        if (r_settings.kind == 0) {
            QKMemoryDeallocate(colors);
            return false;
        }
        return true;
    }
    default: return true;
    }
}

// The metadata's density, when it is a finite positive number.
void EvalMetadata(QKExecutionContext &ctx, QKArrayRef array, QKImageExportOptions &r_options) {
    // Cleared before the call, so an array with no usable entry leaves the options as "nothing
    // given".
    r_options = {0, 0.0};
    QKImageExportGetOptions(ctx, array, r_options);
    // A density that is zero, negative, infinite or not a number resets flags and value together,
    // so the export runs as if no density had been written and no error is thrown.
    if ((r_options.flags & kQKImageExportHasDensity) != 0 &&
        !(std::isfinite(r_options.density) && r_options.density > 0.0))
        r_options = {0, 0.0};
}

} // namespace

// Evaluates paths and metadata, resolves the source, builds the palette and then makes one export
// call. Without a file that call returns the data, which is put into the destination last, so an
// earlier failure leaves the container untouched.
void QKExport::exec(QKExecutionContext &ctx) {
    QKValueHolder<QKStringRef> path, mask;
    QKValueHolder<QKArrayRef> meta;
    if (!ctx.evalOptionalExprAsString(file, kQKExecErrorExportPaths, path.value) ||
        !ctx.evalOptionalExprAsString(maskFile, kQKExecErrorExportPaths, mask.value) ||
        !ctx.evalOptionalExprAsArrayWithDefault(metadata, kQKEmptyArray, kQKExecErrorExportSource, meta.value))
        return;
    QKImageExportOptions options;
    EvalMetadata(ctx, meta.value, options);
    QKObject *object = nullptr;
    if (source != nullptr) {
        uint32_t part = 0;
        if (!source->getObject(ctx, true, object, part) || object == nullptr) {
            ctx.legacyThrow(kQKExecErrorExportSource);
            return;
        }
    }
    QKImagePaletteSettings settings;
    // Both tests are needed, since EvalPalette can return true while the context has failed. The
    // settings are freed on this path as well, because they may be partly filled.
    if (!EvalPalette(ctx, *this, settings) || QKExecutionStatusIsFailure(ctx.status)) {
        QKInterfaceFreeImagePaletteSettings(settings);
        return;
    }
    // The operations get a null pointer when there is no palette clause, not settings of kind 0.
    const QKImagePaletteSettings *palette = settings.kind != 0 ? &settings : nullptr;
    QKDataRef data = nullptr;
    // A null path means the container form. From here on r_data alone decides between writing a
    // file and returning data.
    QKDataRef *r_data = path.value == nullptr ? &data : nullptr;
    if (sourceKind == kQKImportExportSnapshot)
        execSnapshot(ctx, object, palette, &options, path.value, mask.value, r_data);
    else if (r_data == nullptr)
        QKInterfaceExecExportImageToFile(ctx, object, format, palette, &options, path.value, mask.value);
    else
        QKInterfaceExecExportImage(ctx, object, format, palette, &options, data);
    // Freed only after the export, because palette points at these settings.
    QKInterfaceFreeImagePaletteSettings(settings);
    // Null after an export to a file, and also when the operation produced nothing; there is
    // nothing to put in either case.
    if (data == nullptr)
        return;
    // The data is owned here, so each way out has to release it, including the one where the
    // operation failed after making it.
    if (destination == nullptr || QKExecutionStatusIsFailure(ctx.status)) {
        QKValueRelease(data);
        return;
    }
    QKExecValue value = kQKExecValueNone;
    // The exec value must hold a reference of its own, because the one held here is dropped on the
    // next line, before the put.
    QKExecValueSetValue(value, data);
    QKValueRelease(data);
    destination->putExecValue(ctx, 7, value);
    // Adds the command's own error after whatever the container raised.
    if (QKExecutionStatusIsFailure(ctx.status))
        ctx.legacyThrow(kQKExecErrorExportPut);
}

// ---------------------------------------------------------------------------------------
// import

QKImport::~QKImport() {
    delete fileOrRectangle;
    delete maskOrWindow;
    delete display;
    delete chunk;
    delete size;
}

int QKImport::parseSnapshot(QKScriptTokenizer &tokenizer) {
    // The snapshot form reuses the general fields: the rectangle goes into fileOrRectangle and the
    // window into maskOrWindow. exec has to test format before it reads either of them.
    if (ParseSnapshotSource(tokenizer, kQKParseErrorImportSnapshot, kQKParseErrorImportSnapshot, fileOrRectangle,
                            maskOrWindow, display, chunk, flags, true) == 0)
        return 0;
    return ParseSizeClause(tokenizer, kQKParseErrorImportSnapshot, size);
}

int QKImport::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    int32_t kind;
    if (tokenizer.next(kind) != kQKParseToken)
        return QKCommandFail(tokenizer, kQKParseErrorImportNothing);
    tokenizer.backup();
    format = ReadFormat(tokenizer);
    // Unlike export, import has no chunk as a first operand, so a word that is no format is an
    // error at once.
    if (format == 0)
        return QKCommandFail(tokenizer, kQKParseErrorImportNotAFormat);
    // Branches off before "from" is required, because "from" is optional for a snapshot and its
    // source is no file.
    if (format == kQKImportExportSnapshot)
        return parseSnapshot(tokenizer);
    if (!Skip(tokenizer, {"from"}))
        return QKCommandFail(tokenizer, kQKParseErrorImportFrom);
    if (!IsStreamKindWord(tokenizer))
        return QKCommandFail(tokenizer, kQKParseErrorImportStreamKind);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorImportSnapshot, fileOrRectangle) == 0)
        return 0;
    // The mask and the container are accepted after every file format, although exec evaluates
    // them only for images.
    if (ParseMaskClause(tokenizer, kQKParseErrorImportMaskWord, kQKParseErrorImportMaskFile, maskOrWindow) == 0)
        return 0;
    if (Skip(tokenizer, {"in", "into"}))
        return ParseChunk(tokenizer, false, kQKParseErrorImportContainer, chunk);
    return 1;
}

void QKImport::execSnapshot(QKExecutionContext &ctx) {
    QKRectangle rect_storage = {0, 0, 0, 0};
    QKRectangle *rect = &rect_storage;
    QKPoint size_storage = {0, 0};
    QKPoint *size_value = &size_storage;
    // The rectangle and size come first, as all three sources use them. A bad size has its own
    // error here, while the other operands share one.
    if (!ctx.evalOptionalExprAsRectangleWithDefault(fileOrRectangle, nullptr, kQKExecErrorImportOperand, rect) ||
        !ctx.evalOptionalExprAsPointWithDefault(size, nullptr, kQKExecErrorImportSize, size_value))
        return;
    // The parser sets at most one of chunk and maskOrWindow, so the order of these tests does not
    // matter. When both are null the snapshot is of the screen.
    if (chunk != nullptr) {
        QKObject *object = nullptr;
        uint32_t part = 0;
        if (!chunk->getObject(ctx, true, object, part) || object == nullptr) {
            ctx.legacyThrow(kQKExecErrorImportOperand);
            return;
        }
        QKInterfaceExecImportSnapshotOfObject(ctx, object, rect, (flags & kQKImportExportWithEffects) != 0,
                                              size_value);
        return;
    }
    if (maskOrWindow == nullptr) {
        QKInterfaceExecImportSnapshotOfScreen(ctx, rect, size_value);
        return;
    }
    QKValueHolder<QKStringRef> window_text, display_text;
    if (ctx.evalExprAsString(maskOrWindow, kQKExecErrorImportOperand, window_text.value) &&
        ctx.evalOptionalExprAsString(display, kQKExecErrorImportOperand, display_text.value))
        QKInterfaceExecImportSnapshotOfStack(ctx, window_text.value, display_text.value, rect, size_value);
}

void QKImport::exec(QKExecutionContext &ctx) {
    if (format == kQKImportExportSnapshot) {
        execSnapshot(ctx);
        return;
    }
    QKValueHolder<QKStringRef> path;
    if (!ctx.evalOptionalExprAsString(fileOrRectangle, kQKExecErrorImportOperand, path.value))
        return;
    // These four formats need only the path and return before the container and mask are
    // evaluated, so errors in those operands do not show. Every other code is imported as an
    // image.
    switch (format) {
    case kQKImportExportAudioClip: QKInterfaceExecImportAudioClip(ctx, path.value); return;
    case kQKImportExportEps: QKLegacyExecImportEps(ctx, path.value); return;
    case kQKImportExportStack: QKLegacyExecImportHypercardStack(ctx, path.value); return;
    case kQKImportExportVideoClip: QKInterfaceExecImportVideoClip(ctx, path.value); return;
    default: break;
    }
    QKObject *container = nullptr;
    if (chunk != nullptr) {
        uint32_t part = 0;
        // found also covers a null container, so the || below stops before getType() is called on
        // it. Only a group or a card can receive the image.
        bool found = chunk->getObject(ctx, true, container, part) && container != nullptr;
        if (!found || (container->getType() != kQKObjectTypeGroup && container->getType() != kQKObjectTypeCard)) {
            ctx.legacyThrow(kQKExecErrorImportContainer);
            return;
        }
    }
    QKValueHolder<QKStringRef> mask;
    // container is still null when the statement has no "in" clause, and the operation is called
    // with it as it is.
    if (ctx.evalOptionalExprAsString(maskOrWindow, kQKExecErrorImportOperand, mask.value))
        QKInterfaceExecImportImage(ctx, path.value, mask.value, container);
}
