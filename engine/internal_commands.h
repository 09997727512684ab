// The installer's built-in commands: the statement "_internal" followed by the name of an
// operation on the payload archive (open, close, list, describe, extract, patch), the
// process and delete-access probes, or the notification balloon. The project's scripts run
// them through "do".
//
//   _internal payload open [path]
//   _internal payload close | list
//   _internal payload describe entry
//   _internal payload extract entry [to file]
//   _internal payload patch patch-entry to base-entry (into | onto) file
//   _internal listTasksWithModule path | canDeleteKey path | canDeleteFile path
//   _internal bounce | bounceCancel
//   _internal showBalloon title message
//   _internal scheduleDelete path     (deleted when the system next starts: true or false)
//
// Names are compared exactly (case matters). Results go into "the result" and `it`.
#pragma once

#include <cstdint>

#include "script/syntax_node.h"

enum : uint16_t {
    kQKParseErrorInternalExpression = 301,
    kQKParseErrorInternalName = 494,
    kQKParseErrorInternalEnd = 496,
};

// Evaluation errors of the operands.
enum : uint16_t {
    kQKExecErrorInternalEntry = 465,
    kQKExecErrorInternalOutputFile = 827,
    kQKExecErrorInternalModulePath = 828,
    kQKExecErrorInternalFilePath = 829,
    kQKExecErrorInternalKeyPath = 830,
    kQKExecErrorInternalPatchEntry = 858,
    kQKExecErrorInternalBaseEntry = 859,
};

constexpr uint32_t kQKStatementCodeInternal = 55;

class QKInternalCommand : public QKStatement {
public:
    ~QKInternalCommand() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKStatement *builtin = nullptr;
};

// Closes the process's open payload, as "_internal payload close" does.
void QKInternalClosePayload();
