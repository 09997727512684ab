// The "Server" exec module: the web-server forms of the language and the server's
// engine-wide properties. This engine runs on the desktop, so there is no server output:
// tag text goes to the message box, header, content, markup and binary output fail with
// error 467, a cookie does nothing and the properties keep fixed answers.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_type_info.h"

#include <cstdint>

class QKExecutionContext;

// Output modes of QKServerWriteOutput. 1 to 4 act on the message box; 5 to 9 are the
// server's own and always fail here.
enum : uint32_t {
    kQKServerOutputReplace = 1,
    kQKServerOutputAfter = 2,
    kQKServerOutputBefore = 3,
    kQKServerOutputSet = 4, // tag text: replaces, as 1 does
    kQKServerOutputBinary = 5,
    kQKServerOutputHeader = 6,
    kQKServerOutputNewHeader = 7,
    kQKServerOutputContent = 8,
    kQKServerOutputMarkup = 9,
};

constexpr uint16_t kQKServerErrorOutput = 467;
constexpr uint16_t kQKServerErrorInclude = 732;
constexpr uint16_t kQKServerErrorRequire = 735;

// Writes script output into the message-box variable "msg" by mode; false, writing
// nothing, for the server modes and when the variable cannot be set.
bool QKServerWriteOutput(QKExecutionContext &ctx, uint32_t mode, QKValueRef value);

// Error 735 for require, 732 for include.
void QKServerExecInclude(QKExecutionContext &ctx, QKStringRef file, bool require);
// Tag text outside script tags: the message box's content becomes the text; a failed
// write sets the engine's abort flag.
void QKServerExecEcho(QKExecutionContext &ctx, QKStringRef text);

// The put forms of the server; each fails with error 467 here.
void QKServerExecPutHeader(QKExecutionContext &ctx, QKStringRef text, bool is_new);
void QKServerExecPutContent(QKExecutionContext &ctx, QKStringRef text);
void QKServerExecPutUnicodeContent(QKExecutionContext &ctx, QKDataRef utf16);
void QKServerExecPutMarkup(QKExecutionContext &ctx, QKStringRef text);
void QKServerExecPutUnicodeMarkup(QKExecutionContext &ctx, QKDataRef utf16);
void QKServerExecPutBinaryOutput(QKExecutionContext &ctx, QKDataRef data);
// Does nothing and raises nothing: there is no response to carry the cookie.
void QKServerExecPutCookie(QKExecutionContext &ctx, QKStringRef name, QKStringRef value, uint32_t expiry,
                           QKStringRef path, QKStringRef domain, bool secure, bool http_only);

// The enumerations of the properties "errormode", "outputtextencoding" and
// "outputlineendings".
extern const QKExecEnumTypeInfo kQKServerErrorModeTypeInfo;          // "Server.ErrorMode"
extern const QKExecEnumTypeInfo kQKServerOutputTextEncodingTypeInfo; // "Server.OutputTextEncoding"
extern const QKExecEnumTypeInfo kQKServerOutputLineEndingsTypeInfo;  // "Server.OutputLineEndings"

// The properties: fixed answers; setters accept anything and change nothing. String
// getters hand out one reference.
void QKServerGetErrorMode(QKExecutionContext &ctx, int32_t &r_value);
void QKServerSetErrorMode(QKExecutionContext &ctx, int32_t value);
void QKServerGetOutputTextEncoding(QKExecutionContext &ctx, int32_t &r_value);
void QKServerSetOutputTextEncoding(QKExecutionContext &ctx, int32_t value);
void QKServerGetOutputLineEndings(QKExecutionContext &ctx, int32_t &r_value);
void QKServerSetOutputLineEndings(QKExecutionContext &ctx, int32_t value);
void QKServerGetSessionSavePath(QKExecutionContext &ctx, QKStringRef &r_value);
void QKServerSetSessionSavePath(QKExecutionContext &ctx, QKStringRef value);
void QKServerGetSessionLifetime(QKExecutionContext &ctx, uint32_t &r_value);
void QKServerSetSessionLifetime(QKExecutionContext &ctx, uint32_t value);
void QKServerGetSessionCookieName(QKExecutionContext &ctx, QKStringRef &r_value);
void QKServerSetSessionCookieName(QKExecutionContext &ctx, QKStringRef value);
void QKServerGetSessionId(QKExecutionContext &ctx, QKStringRef &r_value);
void QKServerSetSessionId(QKExecutionContext &ctx, QKStringRef value);
