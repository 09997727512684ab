// The command classes: one node class per command statement code (several codes share one
// class where the commands differ only in a flag), each constructed with its defaults.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// The base of the commands not built yet: the parse fails.
class QKUnbuiltCommand : public QKStatement {
public:
    int parse(QKScriptTokenizer &tokenizer) override;
};

// A command of its own whose constructor sets nothing but zeros.
template <uint16_t Code> class QKCommandOfCode : public QKUnbuiltCommand {
public:
    static constexpr uint16_t code = Code;
};

// "call" and "send".
class QKSendCommand : public QKUnbuiltCommand {
public:
    explicit QKSendCommand(bool send) : send(send) {}
    bool replyExpected = true;
    bool send;
    bool toProgram = false;
};

// The words of table 18 select another target than a stack (4).
class QKCloseCommand : public QKUnbuiltCommand {
public:
    uint32_t targetKind = 4;
};

// "combine" and "split".
class QKCombineCommand : public QKUnbuiltCommand {
public:
    explicit QKCombineCommand(bool combine) : combine(combine) {}
    bool combine;
    uint32_t form = 0;
};

// "do" and "debugdo".
class QKDoCommand : public QKUnbuiltCommand {
public:
    explicit QKDoCommand(bool debug) : debug(debug) {}
    bool debug;
};

// "decrypt" and "encrypt".
class QKCipherCommand : public QKUnbuiltCommand {
public:
    explicit QKCipherCommand(bool decrypt) : decrypt(decrypt) {}
    bool decrypt;
};

// "hide" and "show": what is an object reference (2) unless a word of table 23 says else.
class QKHideCommand : public QKUnbuiltCommand {
public:
    uint32_t what = 2;
};
class QKShowCommand : public QKUnbuiltCommand {
public:
    uint32_t what = 2;
};

// "include" and "require".
class QKIncludeCommand : public QKUnbuiltCommand {
public:
    explicit QKIncludeCommand(bool require) : require(require) {}
    bool require;
};

// "intersect" and "union".
class QKSetOperationCommand : public QKUnbuiltCommand {
public:
    explicit QKSetOperationCommand(bool intersect) : intersect(intersect) {}
    bool intersect;
};

class QKOpenCommand : public QKUnbuiltCommand {
public:
    uint32_t mode = 5; // "update"
    bool textMode = true;
    bool verifyCertificates = true;
};

// "read" and "write": characters (2) unless a unit of table 30 is given.
class QKReadCommand : public QKUnbuiltCommand {
public:
    uint32_t unit = 2;
};
class QKWriteCommand : public QKUnbuiltCommand {
public:
    uint32_t unit = 2;
};

class QKSecureCommand : public QKUnbuiltCommand {
public:
    bool verifyCertificates = true;
};

// The command class of a statement code, or null for a code that is no command.
QKStatement *QKNewCommandClass(uint32_t code);
