// The media commands (see media_commands.h).
#include "syntax/media_commands.h"

#include "exec/graphics.h"
#include "exec/multimedia.h"
#include "images/image.h"
#include "script/command_pattern.h"
#include "script/execution_context.h"
#include "stacks/stack.h"
#include "syntax/chunk.h"

// Builds and runs the statements that play, prepare and record media. A statement's parse() reads
// its words in a fixed order into flags and operand nodes; its exec() then evaluates the operands
// and picks a multimedia or graphics call from the flags. Play and prepare share QKPlay, told
// apart by a constructor argument. Operands may stay null after a successful parse, and exec()
// takes its meaning from that, so it relies on parse() having returned 1. The destructors delete
// the operand nodes.
QKStatement *QKNewMediaCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodePlay: return new QKPlay(false);
    case kQKStatementCodePrepare: return new QKPlay(true);
    case kQKStatementCodeRecord: return new QKRecord;
    default: return nullptr;
    }
}

namespace {

// Words of the play option table.
enum : uint16_t {
    // Matched as "which" codes against kQKKeywordTablePlayOptions, so they have to stay equal to
    // that table's entries.
    kWordAudioClip = 1,
    kWordBack = 2,
    kWordForward = 3,
    kWordLooping = 4,
    kWordOptions = 5,
    kWordPause = 6,
    kWordPlayer = 7,
    kWordResume = 8,
    kWordStep = 9,
    kWordStop = 10,
    kWordTempo = 11,
    kWordVideoClip = 12,
    kWordVideo = 13,
};

// Words of the record option table.
enum : uint16_t {
    // The same word has another code in this table: pause is 3 here and 6 among the play options,
    // so the two sets can't be exchanged.
    kWordRecordPause = 3,
    kWordRecordResume = 5,
    kWordRecordSound = 6,
};

bool SkipOption(QKScriptTokenizer &tokenizer, uint16_t which) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTablePlayOptions, kQKTokenTypePlain, which);
}

int ParseChunk(QKScriptTokenizer &tokenizer, uint16_t error, QKChunk *&r_chunk) {
    // Stored in the caller's member before parsing, so that after a failure the half-read chunk is
    // still deleted with its statement.
    r_chunk = new QKChunk(false);
    if (r_chunk->parse(tokenizer, false) == 0)
        return QKCommandFail(tokenizer, error);
    return 1;
}

// An expression tried with errors suppressed: null (and the position restored) when it
// does not parse.
QKExpression *TryExpression(QKScriptTokenizer &tokenizer) {
    QKParseAttempt attempt(tokenizer);
    QKExpression *node = nullptr;
    if (tokenizer.parseExpression(false, true, node) != 0 && node != nullptr) {
        attempt.finish(true);
        return node;
    }
    // A failed parse may have left a partial node, which would leak without this; deleting null
    // does nothing.
    delete node;
    attempt.finish(false);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// play and prepare

QKPlay::~QKPlay() {
    delete clip;
    delete tempo;
    delete notes;
    delete options;
    delete stack;
}

int QKPlay::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // The image forms exist for "prepare" alone. After "play", the word stays in the script and
    // goes on to the tests below.
    if (prepare && QKCommandSkipText(tokenizer, {"image"})) {
        if (QKCommandSkipText(tokenizer, {"file"})) {
            prepareImageFile = true;
            return QKCommandParseOperand(tokenizer, false, kQKParseErrorPlayName, clip);
        }
        // Puts "image" back: the chunk parser needs that word to read the whole reference.
        tokenizer.backup();
        prepareImage = true;
        return ParseChunk(tokenizer, kQKParseErrorPlayStack, stack);
    }
    if (SkipOption(tokenizer, kWordVideo)) {
        videoClip = true;
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorPlayName, clip);
    }
    // A step counts as a video operation even when no "videoClip" word follows, and its direction
    // word may be missing.
    if (SkipOption(tokenizer, kWordStep)) {
        stepForward = SkipOption(tokenizer, kWordForward);
        stepBack = SkipOption(tokenizer, kWordBack);
        videoClip = true;
    }
    pause = SkipOption(tokenizer, kWordPause);
    resume = SkipOption(tokenizer, kWordResume);
    stop = SkipOption(tokenizer, kWordStop);
    audioClip = SkipOption(tokenizer, kWordAudioClip);
    // The skip must stand on the left of ||: after a step videoClip is already true, and the other
    // order would leave the word unread in the script.
    videoClip = SkipOption(tokenizer, kWordVideoClip) || videoClip;
    if (QKCommandSkipText(tokenizer, {"background", "bg", "bkgnd"}))
        objectType = 44;
    if (QKCommandSkipText(tokenizer, {"card", "cd"}))
        objectType = 45;
    player = SkipOption(tokenizer, kWordPlayer);
    if (QKCommandSkipText(tokenizer, {"id"}))
        nameKind = 27;
    // A bare "stop" is about audio and takes no name. With a video clip or a player, parsing goes
    // on because a name may follow.
    if (stop && !videoClip && !player) {
        audioClip = true;
        return 1;
    }
    if (!audioClip && !videoClip && !player)
        audioClip = true;
    QKCommandSkipText(tokenizer, {"url"});
    clip = TryExpression(tokenizer);
    if (clip == nullptr) {
        // With a step or a stop the name may be missing; exec() sees the null clip and acts on
        // what was last played.
        if (stepForward || stepBack || stop)
            return 1;
        return QKCommandFail(tokenizer, kQKParseErrorPlayName);
    }
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionOf) ||
        QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, kQKPrepositionOn)) {
        if (ParseChunk(tokenizer, kQKParseErrorPlayStack, stack) == 0)
            return 0;
    }
    looping = SkipOption(tokenizer, kWordLooping);
    if (audioClip) {
        if (SkipOption(tokenizer, kWordTempo) &&
            QKCommandParseOperand(tokenizer, false, kQKParseErrorPlayTempo, tempo) == 0)
            return 0;
        // Notes are parsed but never played.
        notes = TryExpression(tokenizer);
        return 1;
    }
    // Audio clips have returned above, so in this branch the notes member holds a location, and
    // exec() evaluates it as a point for videos.
    if (QKCommandSkipText(tokenizer, {"at"}) &&
        QKCommandParseOperand(tokenizer, false, kQKParseErrorPlayLocation, notes) == 0)
        return 0;
    if (SkipOption(tokenizer, kWordOptions) &&
        QKCommandParseOperand(tokenizer, false, kQKParseErrorPlayOptions, options) == 0)
        return 0;
    return 1;
}

uint32_t QKPlay::operationCode() const {
    // The first flag that is set wins, so pause beats a step, a step beats stop, and stop beats
    // resume. Without a flag the operation is a plain play.
    if (pause)
        return kQKMultimediaOperationPause;
    if (stepForward)
        return kQKMultimediaOperationStepForward;
    if (stepBack)
        return kQKMultimediaOperationStepBack;
    if (stop)
        return kQKMultimediaOperationStop;
    if (resume)
        return kQKMultimediaOperationResume;
    return kQKMultimediaOperationPlay;
}

void QKPlay::exec(QKExecutionContext &ctx) {
    ctx.setTheResultToEmpty();
    if (prepareImage) {
        QKObject *object = nullptr;
        uint32_t part = 0;
        // A chunk that names nothing and one that names an object other than an image end in the
        // same error.
        if (stack == nullptr || !stack->getObject(ctx, true, object, part) || object == nullptr ||
            object->getType() != kQKObjectTypeImage) {
            ctx.legacyThrow(kQKExecErrorPlayName);
            return;
        }
        QKGraphicsExecPrepareImage(ctx, static_cast<QKImage *>(object));
        return;
    }
    if (prepareImageFile) {
        QKStringRef path = nullptr;
        if (!ctx.evalExprAsString(clip, kQKExecErrorPlayName, path))
            return;
        QKGraphicsExecPrepareImageFile(ctx, path);
        QKValueRelease(path);
        return;
    }
    if (clip == nullptr) {
        if (videoClip)
            QKMultimediaExecPlayLastVideoOperation(ctx, operationCode());
        else if (audioClip)
            QKMultimediaExecStopPlaying(ctx);
        return;
    }
    // Stays null when no "of" or "on" was parsed; the calls below then get a null stack.
    QKStack *target = nullptr;
    if (stack != nullptr) {
        QKObject *object = nullptr;
        uint32_t part = 0;
        if (!stack->getObject(ctx, true, object, part) || object == nullptr ||
            object->getType() != kQKObjectTypeStack) {
            ctx.legacyThrow(kQKExecErrorPlayName);
            return;
        }
        target = static_cast<QKStack *>(object);
    }
    QKStringRef name = nullptr;
    if (!ctx.evalExprAsString(clip, kQKExecErrorPlayName, name))
        return;
    // The order matters: player is tested first, then a video with an operation flag, then a video
    // to start or prepare. What is left is an audio clip.
    if (player)
        QKMultimediaExecPlayPlayerOperation(ctx, target, nameKind, name, objectType, operationCode());
    else if (videoClip && (pause || stepForward || stepBack || stop || resume))
        QKMultimediaExecPlayVideoOperation(ctx, target, nameKind, name, operationCode());
    else if (videoClip) {
        QKPoint at{0, 0};
        bool has_at = notes != nullptr;
        QKStringRef text = nullptr;
        if ((has_at && !ctx.evalExprAsPoint(notes, kQKExecErrorPlayLocation, at)) ||
            !ctx.evalOptionalExprAsString(options, kQKExecErrorPlayOptions, text)) {
            // The name was already evaluated, so this early return has to release it as the normal
            // end does.
            QKValueRelease(name);
            return;
        }
        (prepare ? QKMultimediaExecPrepareVideoClip : QKMultimediaExecPlayVideoClip)(
            ctx, target, nameKind, name, looping, has_at ? &at : nullptr, text);
        QKValueRelease(text);
    } else
        QKMultimediaExecPlayAudioClip(ctx, target, nameKind, name, looping);
    QKValueRelease(name);
}

// ---------------------------------------------------------------------------------------
// record

QKRecord::~QKRecord() {
    delete file;
}

int QKRecord::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // Pause and resume take no operand. Both leave file null, and the pause member alone tells
    // them apart in exec().
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableRecordOptions, kQKTokenTypePlain, kWordRecordPause)) {
        pause = 1;
        return 1;
    }
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableRecordOptions, kQKTokenTypePlain, kWordRecordResume))
        return 1;
    // "sound" and "file" are optional filler, so the results are ignored; the file name itself is
    // required.
    QKCommandSkipWord(tokenizer, kQKKeywordTableRecordOptions, kQKTokenTypePlain, kWordRecordSound);
    QKCommandSkipText(tokenizer, {"file"});
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorRecordFile, file);
}

void QKRecord::exec(QKExecutionContext &ctx) {
    if (file == nullptr) {
        (pause ? QKMultimediaExecPause : QKMultimediaExecResume)(ctx);
        return;
    }
    QKStringRef path = nullptr;
    if (!ctx.evalExprAsString(file, kQKExecErrorRecordFile, path))
        return;
    QKMultimediaExecRecord(ctx, path);
    QKValueRelease(path);
}
