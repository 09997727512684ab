// Script environments: a foreign scripting language's engine that runs script text, reads
// back the script's global "result", calls the script's functions and lets the script call
// functions the engine defines. The platform layer installs the factory when the services
// are made; without one (host builds) no environment can be made.
//
// Texts at this interface are UTF-8: names and argument texts are NUL-terminated bytes, the
// script text is a string value whose native characters are UTF-8 bytes, and returned texts
// are UTF-8 (callFunction's and a handler's are malloc'd and freed by the receiver).
#pragma once

#include "foundation/value.h"

#include <cstdint>

// A function the engine defines: the argument texts in source order and their count; a
// malloc'd UTF-8 text, or null for no value.
typedef char *(*QKScriptFunctionHandler)(const char *const *arguments, uint32_t count);

class QKScriptEnvironment {
public:
    virtual void retain() = 0;
    // At zero the engine is closed and the environment freed.
    virtual void release() = 0;
    // False when memory runs out. Later definitions are visible to later calls.
    virtual bool defineFunction(const char *name, QKScriptFunctionHandler handler) = 0;
    // The script's global "result" as UTF-8 bytes in a string value; the empty string when
    // the script fails or sets no "result"; null only when memory runs out.
    virtual QKStringRef runScript(QKStringRef script) = 0;
    // The function's value as a malloc'd UTF-8 text, or null when any step fails.
    virtual char *callFunction(const char *name, const char *const *arguments, uint32_t count) = 0;

protected:
    virtual ~QKScriptEnvironment() = default;
};

// Makes an environment for the language (a ProgID such as "jscript") with one reference,
// or null when the language is not installed or cannot be made.
typedef QKScriptEnvironment *(*QKScriptEnvironmentFactory)(QKStringRef language);
void QKScriptEnvironmentInstallFactory(QKScriptEnvironmentFactory factory);
QKScriptEnvironment *QKScriptEnvironmentCreate(QKStringRef language);
