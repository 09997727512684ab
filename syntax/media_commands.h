// The media commands: "play" and "prepare" (one class), and "record".
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

class QKChunk;
class QKExpression;

enum : uint16_t {
    kQKStatementCodePlay = 75,
    kQKStatementCodePrepare = 79,
    kQKStatementCodeRecord = 86,
};

// Parse errors.
enum : uint16_t {
    kQKParseErrorPlayName = 274,
    kQKParseErrorPlayLocation = 275,
    kQKParseErrorPlayOptions = 276,
    kQKParseErrorPlayTempo = 277,
    kQKParseErrorPlayStack = 278,
    kQKParseErrorRecordFile = 314,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorPlayName = 391,
    kQKExecErrorPlayLocation = 392,
    kQKExecErrorPlayOptions = 393,
    kQKExecErrorRecordFile = 480,
};

// The command class of a media statement code; null for the others.
QKStatement *QKNewMediaCommand(uint32_t code);

class QKPlay : public QKStatement {
public:
    explicit QKPlay(bool prepare) : prepare(prepare) {}
    ~QKPlay() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *clip = nullptr;
    QKExpression *tempo = nullptr;
    QKExpression *notes = nullptr; // or the video's location
    QKExpression *options = nullptr;
    QKChunk *stack = nullptr; // the image chunk for "prepare image"
    bool audioClip = false, videoClip = false, player = false, pause = false, resume = false;
    bool stepForward = false, stepBack = false, looping = false, stop = false;
    bool prepareImage = false, prepareImageFile = false;
    uint32_t objectType = 45; // card; 44 background
    uint32_t nameKind = 28;   // name; 27 id
    uint8_t prepare;

private:
    uint32_t operationCode() const;
};

class QKRecord : public QKStatement {
public:
    ~QKRecord() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *file = nullptr;
    uint8_t pause = 0; // 1 "pause", 0 "resume" (without a file)
};
