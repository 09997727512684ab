// "flip", "rotate" and "crop" of an image or of the paint selection, and "export" and
// "import" of pictures, snapshots and clips (import_export_commands.cpp).
#pragma once

#include "script/command_pattern.h"
#include "script/syntax_node.h"

#include <cstdint>

class QKChunk;

// The codes QKNewImageCommand switches on. A new statement needs its case there as well, or the
// factory returns null for it.
enum : uint32_t {
    kQKStatementCodeCrop = 21,
    kQKStatementCodeExport = 39,
    kQKStatementCodeFlip = 42,
    kQKStatementCodeImport = 52,
    kQKStatementCodeRotate = 102,
};

// Parse errors.
enum : uint16_t {
    kQKParseErrorCropImage = 72,
    kQKParseErrorCropRectangle = 73,
    kQKParseErrorExportFile = 102,
    kQKParseErrorExportMaskFile = 103,
    kQKParseErrorExportOperand = 104,
    kQKParseErrorExportContainer = 105,
    kQKParseErrorExportMaskWord = 106,
    kQKParseErrorExportTo = 107,
    kQKParseErrorExportNothing = 108,
    kQKParseErrorFlipImage = 133,
    kQKParseErrorFlipDirection = 134,
    // Export pushes this one too: for the window or object of a snapshot, its size clause and its
    // metadata clause.
    kQKParseErrorImportSnapshot = 191,
    kQKParseErrorImportMaskFile = 192,
    kQKParseErrorImportNotAFormat = 193,
    kQKParseErrorImportStreamKind = 194,
    kQKParseErrorImportFrom = 195,
    kQKParseErrorImportMaskWord = 196,
    kQKParseErrorImportNothing = 197,
    kQKParseErrorImportContainer = 65,
    kQKParseErrorRotateImage = 352,
    kQKParseErrorRotateAngle = 353,
    kQKParseErrorExportPalette = 482,
};

// Execution errors of the commands themselves (the module raises its own).
enum : uint16_t {
    kQKExecErrorImportContainer = 131,
    kQKExecErrorCropImage = 136,
    kQKExecErrorCropRectangle = 137,
    // Thrown when either the file or the mask file cannot be evaluated.
    kQKExecErrorExportPaths = 188,
    kQKExecErrorExportPut = 190,
    // Covers the source object as well as the size, window, display and metadata operands.
    kQKExecErrorExportSource = 191,
    kQKExecErrorFlipMissing = 210,
    kQKExecErrorFlipNotImage = 211,
    kQKExecErrorImportOperand = 261,
    kQKExecErrorRotateImage = 514,
    kQKExecErrorRotateAngle = 515,
    kQKExecErrorImportSize = 812,
};

// Format codes of the import and export words that the commands test.
enum : uint32_t {
    kQKImportExportAudioClip = 1,
    kQKImportExportEps = 3,
    kQKImportExportGif = 4,
    kQKImportExportJpeg = 5,
    // Also the code of the mask word: ParseMaskClause accepts nothing else after "with".
    kQKImportExportPaint = 6,
    kQKImportExportPng = 7,
    kQKImportExportSnapshot = 8,
    kQKImportExportStack = 9,
    kQKImportExportVideoClip = 10,
    // A passing value in export: parseFormat replaces it with a byte order code, with the palette
    // form, or with kQKImportExportArgb when neither applies.
    kQKImportExportRaw = 17,
    // Lower end of a range test in parseFormat that runs to kQKImportExportBgra, so each code from
    // 18 to 21 counts as an order. A code put between them would be taken as one too.
    kQKImportExportArgb = 18,
    kQKImportExportBgra = 21,
    kQKImportExportPaletteRaw = 26,
};

// Palette clauses of export.
enum : uint32_t {
    kQKExportPaletteNone = 0,
    kQKExportPaletteStandard = 1,
    kQKExportPaletteOptimized = 2,
    kQKExportPaletteCustom = 3,
};

class QKFlip : public QKStatement {
public:
    ~QKFlip() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &ctx) override;

    uint32_t direction = 0; // 1 horizontal, 2 vertical
    // Owned, and null when the statement names no image; exec then flips the selection.
    QKChunk *image = nullptr;
};

class QKRotate : public QKStatement {
public:
    ~QKRotate() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &ctx) override;

    QKExpression *angle = nullptr;
    QKChunk *image = nullptr;
};

class QKCrop : public QKStatement {
public:
    ~QKCrop() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &ctx) override;

    QKExpression *rectangle = nullptr;
    QKChunk *image = nullptr;
};

// A bit of flags in both QKExport and QKImport. It starts clear, so a snapshot has effects only
// when "with effects" is written.
constexpr uint8_t kQKImportExportWithEffects = 1;

class QKExport : public QKStatement {
public:
    ~QKExport() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &ctx) override;

    // Starts as the code of the source word and is replaced by an "as" clause. A snapshot exported
    // as PNG ends with 8 in sourceKind and 7 here.
    uint32_t format = 0;
    // Stays 0 when the source is a chunk and not a format word.
    uint32_t sourceKind = 0;
    QKExpression *rectangle = nullptr;
    QKExpression *window = nullptr;
    QKExpression *display = nullptr;
    // Excludes destination: the parse fills one or the other. Null makes exec ask for the data and
    // put it into the container.
    QKExpression *file = nullptr;
    QKExpression *maskFile = nullptr;
    uint32_t paletteKind = kQKExportPaletteNone;
    QKExpression *paletteColors = nullptr;
    // Used only with the optimized palette, and null when no count was written.
    QKExpression *colorCount = nullptr;
    QKChunk *source = nullptr;
    QKChunk *destination = nullptr;
    QKExpression *size = nullptr;
    uint8_t flags = 0;
    QKExpression *metadata = nullptr;

private:
    int parseSnapshot(QKScriptTokenizer &tokenizer);
    int parseDestination(QKScriptTokenizer &tokenizer);
    int parseFormat(QKScriptTokenizer &tokenizer);
    // A null r_data selects the operations that write to path; otherwise path and mask are ignored
    // and the data comes back through r_data.
    void execSnapshot(QKExecutionContext &ctx, QKObject *object, const struct QKImagePaletteSettings *palette,
                      const struct QKImageExportOptions *options, QKStringRef path, QKStringRef mask,
                      QKDataRef *r_data);
};

class QKImport : public QKStatement {
public:
    ~QKImport() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &ctx) override;

    uint32_t format = 0;
    // The rectangle when format is the snapshot code, a file path for every other format.
    QKExpression *fileOrRectangle = nullptr;
    // The window for a snapshot, the mask file otherwise.
    QKExpression *maskOrWindow = nullptr;
    QKExpression *display = nullptr;
    // The object to capture for a snapshot; for an image, the group or card that receives it.
    QKChunk *chunk = nullptr;
    QKExpression *size = nullptr;
    uint8_t flags = 0;

private:
    int parseSnapshot(QKScriptTokenizer &tokenizer);
    void execSnapshot(QKExecutionContext &ctx);
};

QKStatement *QKNewImageCommand(uint32_t code);
