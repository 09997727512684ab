// The object commands: "create" / "new" (objects, folders and aliases), "clone", "delete" /
// "clear" (variables, files, urls, chunks, objects and the selection), "copy" and "cut",
// "paste", "group", "ungroup", "place", "remove", "relayer", "enable", "disable", "hilite",
// "unhilite" / "dehilite", "define" / "undefine", "undo", "redo" and "revert". Each follows
// the pattern of command_pattern.h and calls one operation of the Interface, Engine, Files,
// Network or Pasteboard module.
#pragma once

#include "script/command_pattern.h"
#include "script/syntax_node.h"

#include <cstdint>

class QKChunk;
class QKVarref;

enum : uint32_t {
    kQKStatementCodeClone = 13,
    kQKStatementCodeCopy = 19,
    kQKStatementCodeCut = 22,
    kQKStatementCodeDefine = 25,
    kQKStatementCodeDisable = 27,
    kQKStatementCodeEnable = 36,
    kQKStatementCodeGroup = 48,
    kQKStatementCodeHilite = 50,
    kQKStatementCodePaste = 73,
    kQKStatementCodePlace = 74,
    kQKStatementCodeRedo = 87,
    kQKStatementCodeRelayer = 88,
    kQKStatementCodeRemove = 90,
    kQKStatementCodeRevert = 100,
    kQKStatementCodeUndefine = 123,
    kQKStatementCodeUndo = 124,
    kQKStatementCodeUngroup = 125,
    kQKStatementCodeUnhilite = 126,
};

// Parse errors (those of create's folder and alias forms and of delete's path are
// file_commands.h's).
enum : uint16_t {
    kQKParseErrorCloneObject = 48,
    kQKParseErrorCloneName = 49,
    kQKParseErrorCopyTarget = 63,
    kQKParseErrorCreateContainer = 65,
    kQKParseErrorDefineObject = 75,
    kQKParseErrorDefineName = 76,
    kQKParseErrorDeleteVariable = 78,
    kQKParseErrorEnableChunks = 79,
    kQKParseErrorPlaceGroup = 272,
    kQKParseErrorPlaceCard = 273,
    kQKParseErrorRemoveObject = 315,
    kQKParseErrorRemoveFrom = 316,
    kQKParseErrorRemovePlace = 317,
    kQKParseErrorRelayerControl = 519,
    kQKParseErrorRelayerFrontOrBack = 520,
    kQKParseErrorRelayerTarget = 521,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorCloneName = 103,
    kQKExecErrorCloneNoObject = 106,
    kQKExecErrorCopyObject = 126,
    kQKExecErrorCreateContainer = 131,
    kQKExecErrorEnableObject = 145,
    kQKExecErrorPlaceNoGroup = 387,
    kQKExecErrorPlaceNoCard = 388,
    kQKExecErrorPlaceNotGroup = 389,
    kQKExecErrorPlaceNotCard = 390,
    kQKExecErrorRemoveNoObject = 483,
    kQKExecErrorRemoveNotGroup = 484,
    kQKExecErrorRemoveNotCard = 485,
    kQKExecErrorUngroupNoObject = 606,
    kQKExecErrorUngroupNotAGroup = 607,
    kQKExecErrorDeleteMixedChunks = 640,
    kQKExecErrorCopyTextChunk = 641,
    kQKExecErrorDeleteSession = 749,
    kQKExecErrorRelayerOtherControl = 768,
    kQKExecErrorRelayerNoControl = 769,
    kQKExecErrorRelayerLayer = 773,
};

// The class of an object-command code, or null for the others.
QKStatement *QKNewObjectCommand(uint32_t code);

// Create flags.
enum : uint8_t {
    kQKCreateFlagFolder = 1 << 0,
    kQKCreateFlagVisible = 1 << 1,
    kQKCreateFlagAlias = 1 << 2,
    kQKCreateFlagScriptOnly = 1 << 3,
};

class QKCreate : public QKStatement {
public:
    ~QKCreate() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t type = 0;             // the object noun's code, 0 for none
    QKExpression *path = nullptr;  // the name, folder path or alias path
    QKExpression *target = nullptr; // the alias target
    QKChunk *container = nullptr;
    uint8_t flags = kQKCreateFlagVisible;

private:
    void execObject(QKExecutionContext &context);
};

class QKClone : public QKStatement {
public:
    ~QKClone() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *object = nullptr;
    QKExpression *name = nullptr;
    uint8_t visible = 1;
};

class QKDelete : public QKStatement {
public:
    ~QKDelete() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *path = nullptr;
    QKChunk *chunks = nullptr; // a list, destinations
    uint8_t folder = 0;
    uint8_t url = 0;
    QKVarref *variable = nullptr; // owned through variable_node
    uint8_t session = 0;

private:
    void execVariableChunks(QKExecutionContext &context);
    void execObjectChunks(QKExecutionContext &context);
    void execObjects(QKExecutionContext &context);
    QKExpression *variable_node = nullptr;
};

// "copy" and "cut".
class QKCopy : public QKStatement {
public:
    ~QKCopy() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;
    virtual bool isCut() const { return false; }

    QKChunk *chunks = nullptr;
    QKChunk *target = nullptr;
};
class QKCut : public QKCopy {
public:
    bool isCut() const override { return true; }
};

class QKPaste : public QKStatement {
public:
    void exec(QKExecutionContext &context) override;
};

class QKGroupCommand : public QKStatement {
public:
    ~QKGroupCommand() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *chunks = nullptr;
};

class QKUngroup : public QKStatement {
public:
    ~QKUngroup() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *group = nullptr;
};

class QKPlace : public QKStatement {
public:
    ~QKPlace() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *group = nullptr;
    QKChunk *card = nullptr;
};

class QKRemove : public QKStatement {
public:
    ~QKRemove() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *object = nullptr;
    QKChunk *card = nullptr;
    uint8_t script = 0;
    uint8_t all = 0;
    uint32_t place = 0; // 0 back, 1 front
};

// The relayer bit field: bits 0-2 the relation, bits 3-6 the order.
enum : uint8_t {
    kQKRelayerRelationLayer = 1,
    kQKRelayerRelationControl = 2,
    kQKRelayerRelationOwner = 3,
    kQKRelayerRelationMask = 0x07,
    kQKRelayerOrderShift = 3,
    kQKRelayerOrderMask = 0x78,
};

class QKRelayer : public QKStatement {
public:
    ~QKRelayer() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t form = 0;
    QKChunk *control = nullptr;
    QKExpression *layer = nullptr;
    QKChunk *other = nullptr;

    uint8_t relation() const { return form & kQKRelayerRelationMask; }
    uint8_t order() const { return uint8_t((form & kQKRelayerOrderMask) >> kQKRelayerOrderShift); }
};

// "enable", "disable", "hilite", "unhilite" and "dehilite".
class QKEnable : public QKStatement {
public:
    QKEnable(uint32_t property, bool value) : property(property), value(value ? 1 : 0) {}
    ~QKEnable() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *chunks = nullptr;
    uint32_t property;
    uint8_t value;
};

// "define" and "undefine": parsed, and nothing done.
class QKDefine : public QKStatement {
public:
    explicit QKDefine(bool define) : define(define ? 1 : 0) {}
    ~QKDefine() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKChunk *object = nullptr;
    uint8_t define;
};

class QKUndo : public QKStatement {
public:
    void exec(QKExecutionContext &context) override;
};
class QKRedo : public QKStatement {
public:
    void exec(QKExecutionContext &context) override;
};
class QKRevert : public QKStatement {
public:
    void exec(QKExecutionContext &context) override;
};
