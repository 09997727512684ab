/*
 * Parses and runs the flip, rotate and crop statements, and creates the node for each image
 * statement code, export and import included. Each parse keeps its operands as child nodes the
 * statement owns, and leaves image null when the text names none. At execution the chunk is
 * resolved to an image object first, then any other operand is evaluated, and one graphics
 * operation receives the result. A parse that fails pushes its error and returns 0, and children
 * read before that stay with the node until its destructor. An image or operand that cannot be had
 * ends the exec before the graphics operation is called.
 */
#include "syntax/image_commands.h"

#include "exec/graphics.h"
#include "images/image.h"
#include "objects/object.h"
#include "script/execution_context.h"
#include "script/keywords.h"
#include "syntax/chunk.h"

namespace {

// An image chunk that must parse: 1, or 0 with the error pushed.
int ParseImageChunk(QKScriptTokenizer &tokenizer, uint16_t error, QKChunk *&r_chunk) {
    // The chunk belongs to this function until its parse succeeds, and only then is r_chunk
    // written. After a failure the caller's field keeps its old value, so the node's destructor
    // never meets the deleted chunk.
    QKChunk *chunk = new QKChunk(false);
    if (chunk != nullptr && chunk->parse(tokenizer, false) == 1) {
        r_chunk = chunk;
        return 1;
    }
    delete chunk;
    return QKCommandFail(tokenizer, error);
}

// Whether the next token is "image" or "img" (left unread).
bool NextIsImageWord(QKScriptTokenizer &tokenizer) {
    // The skip consumes the word and the one backup gives it back, because ParseImageChunk has to
    // read the chunk from its first word.
    if (!QKCommandSkipText(tokenizer, {"image", "img"}))
        return false;
    tokenizer.backup();
    return true;
}

// The image a chunk names: the missing error when nothing resolves, the type error when the
// object is no image.
QKImage *ResolveImage(QKExecutionContext &ctx, QKChunk *chunk, uint16_t missing, uint16_t not_image) {
    QKObject *object = nullptr;
    uint32_t part = 0;
    if (!chunk->getObject(ctx, true, object, part) || object == nullptr) {
        ctx.legacyThrow(missing);
        return nullptr;
    }
    // The type is tested before the static_cast below, which checks nothing at run time.
    if (object->getType() != kQKObjectTypeImage) {
        ctx.legacyThrow(not_image);
        return nullptr;
    }
    return static_cast<QKImage *>(object);
}

} // namespace

// ---------------------------------------------------------------------------------------
// flip [image] direction

QKFlip::~QKFlip() {
    delete image;
}

int QKFlip::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The direction is tried first. When the first token is a direction, image stays null;
    // otherwise a chunk must come first and the direction is looked up again after it.
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableFlipDirections);
    if (entry == nullptr) {
        if (ParseImageChunk(tokenizer, kQKParseErrorFlipImage, image) == 0)
            return 0;
        entry = QKCommandReadWord(tokenizer, kQKKeywordTableFlipDirections);
        if (entry == nullptr)
            return QKCommandFail(tokenizer, kQKParseErrorFlipDirection);
    }
    direction = entry->which;
    return 1;
}

void QKFlip::exec(QKExecutionContext &ctx) {
    // Code 1 is horizontal and every other code counts as vertical.
    bool horizontal = direction == 1;
    if (image == nullptr) {
        QKGraphicsExecFlipSelection(ctx, horizontal);
        return;
    }
    QKImage *target = ResolveImage(ctx, image, kQKExecErrorFlipMissing, kQKExecErrorFlipNotImage);
    if (target != nullptr)
        QKGraphicsExecFlipImage(ctx, target, horizontal);
}

// ---------------------------------------------------------------------------------------
// rotate [image] [by] angle

QKRotate::~QKRotate() {
    delete angle;
    delete image;
}

int QKRotate::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // Only "image" or "img" starts a chunk here. With any other word image stays null and the text
    // is read as the angle, since an angle is a free expression and could not be told from a chunk
    // by trying.
    if (NextIsImageWord(tokenizer) && ParseImageChunk(tokenizer, kQKParseErrorRotateImage, image) == 0)
        return 0;
    QKCommandSkipText(tokenizer, {"by"});
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorRotateAngle, angle);
}

void QKRotate::exec(QKExecutionContext &ctx) {
    QKImage *target = nullptr;
    // An image that was named but does not resolve ends the statement here, so it never falls
    // through to rotating the selection. Missing and wrong type share one error, unlike in flip.
    if (image != nullptr && (target = ResolveImage(ctx, image, kQKExecErrorRotateImage, kQKExecErrorRotateImage)) ==
                                nullptr)
        return;
    int32_t degrees = 0;
    // The angle is evaluated after the image, so when both are bad the image error is the one
    // thrown.
    if (!ctx.evalNumericExprAsInteger(angle, kQKExecErrorRotateAngle, degrees))
        return;
    if (target != nullptr)
        QKGraphicsExecRotateImage(ctx, target, degrees);
    else
        QKGraphicsExecRotateSelection(ctx, degrees);
}

// ---------------------------------------------------------------------------------------
// crop [image] [to] rectangle

QKCrop::~QKCrop() {
    delete rectangle;
    delete image;
}

int QKCrop::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (NextIsImageWord(tokenizer) && ParseImageChunk(tokenizer, kQKParseErrorCropImage, image) == 0)
        return 0;
    QKCommandSkipText(tokenizer, {"to"});
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorCropRectangle, rectangle);
}

void QKCrop::exec(QKExecutionContext &ctx) {
    // Without an image nothing is cropped, so the rectangle is not even evaluated.
    if (image == nullptr) {
        QKGraphicsExecCropImage(ctx, nullptr, QKRectangle{0, 0, 0, 0});
        return;
    }
    QKImage *target = ResolveImage(ctx, image, kQKExecErrorCropImage, kQKExecErrorCropImage);
    if (target == nullptr)
        return;
    QKRectangle rect = {0, 0, 0, 0};
    if (ctx.evalExprAsRectangle(rectangle, kQKExecErrorCropRectangle, rect))
        QKGraphicsExecCropImage(ctx, target, rect);
}

// The caller owns the new node. A code without a case here gives null.
QKStatement *QKNewImageCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeCrop: return new QKCrop;
    case kQKStatementCodeExport: return new QKExport;
    case kQKStatementCodeFlip: return new QKFlip;
    case kQKStatementCodeImport: return new QKImport;
    case kQKStatementCodeRotate: return new QKRotate;
    default: return nullptr;
    }
}
