// The file, process and socket commands ("open", "close", "read", "write", "seek", "kill",
// "secure"), "launch", "rename", "replace", "filter", "encrypt" and "decrypt". Each follows
// the pattern of command_pattern.h and calls one operation of the Files, Strings or Security
// module.
#pragma once

#include "script/syntax_node.h"
#include "script/command_pattern.h"

#include <cstdint>

class QKChunk;

// Parse errors.
enum : uint16_t {
    kQKParseErrorCloseStack = 50,
    kQKParseErrorCloseName = 51,
    kQKParseErrorCloseNothing = 52,
    kQKParseErrorCreateWrongNoun = 67,
    kQKParseErrorCreateAliasTo = 68,
    kQKParseErrorCreatePath = 69,
    kQKParseErrorCreateAliasTarget = 66,
    kQKParseErrorCreateNotAWord = 70,
    kQKParseErrorCreateNothing = 71,
    kQKParseErrorDeletePath = 77,
    kQKParseErrorKillName = 210,
    kQKParseErrorKillProcess = 211,
    kQKParseErrorLaunchExpression = 212,
    kQKParseErrorOpenMessage = 259,
    kQKParseErrorOpenMode = 260,
    kQKParseErrorOpenName = 261,
    kQKParseErrorOpenStack = 262,
    kQKParseErrorOpenSpecification = 263,
    kQKParseErrorOpenNothing = 264,
    kQKParseErrorReadAt = 305,
    kQKParseErrorReadCount = 306,
    kQKParseErrorReadMessage = 307,
    kQKParseErrorReadName = 308,
    kQKParseErrorReadKind = 309,
    kQKParseErrorReadForm = 310,
    kQKParseErrorReadFrom = 311,
    kQKParseErrorReadNotAForm = 312,
    kQKParseErrorReadNothing = 313,
    kQKParseErrorRenamePath = 318,
    kQKParseErrorSeekPosition = 360,
    kQKParseErrorSeekIn = 361,
    kQKParseErrorSeekNothing = 362,
    kQKParseErrorSeekMode = 357,
    kQKParseErrorSeekName = 358,
    kQKParseErrorSeekFile = 359,
    kQKParseErrorSeekNoFile = 363,
    kQKParseErrorReadTimeout = 392,
    kQKParseErrorReadTimeoutUnit = 449,
    kQKParseErrorWriteAt = 453,
    kQKParseErrorWriteData = 454,
    kQKParseErrorWriteName = 455,
    kQKParseErrorWriteKind = 456,
    kQKParseErrorWriteTo = 457,
    kQKParseErrorWriteNothing = 458,
    kQKParseErrorOpenPrintingDestination = 483,
    kQKParseErrorOpenPrintingPath = 484,
    kQKParseErrorOpenPrintingOptions = 485,
    kQKParseErrorOpenEncoding = 546,
    kQKParseErrorOpenEncodingBinary = 547,
    kQKParseErrorOpenHost = 550,
    kQKParseErrorOpenForHost = 551,
    kQKParseErrorSecureSocket = 539,
    kQKParseErrorSecureName = 540,
    kQKParseErrorSecureVerification = 541,
    kQKParseErrorSecureHost = 548,
    kQKParseErrorSecureForHost = 549,
    kQKParseErrorFilterSource = 127,
    kQKParseErrorFilterPattern = 128,
    kQKParseErrorFilterSense = 129,
    kQKParseErrorReplaceContainer = 340,
    kQKParseErrorReplaceOperand = 341,
    kQKParseErrorCipherUsing = 460,
    kQKParseErrorCipherWith = 461,
    kQKParseErrorCipherBit = 462,
    kQKParseErrorCipherSource = 463,
    kQKParseErrorCipherName = 464,
    kQKParseErrorCipherKey = 465,
    kQKParseErrorCipherSalt = 466,
    kQKParseErrorCipherIv = 467,
    kQKParseErrorCipherBits = 468,
    kQKParseErrorCipherWord = 469,
    kQKParseErrorAcceptOperand = 4,
    kQKParseErrorLoadUrl = 216,
    kQKParseErrorLoadMessage = 217,
    kQKParseErrorPostData = 282,
    kQKParseErrorPostTo = 283,
    kQKParseErrorPostUrl = 284,
    kQKParseErrorReplyText = 343,
    kQKParseErrorReplyKeyword = 344,
    kQKParseErrorRequestText = 345,
    kQKParseErrorRequestProgram = 346,
    kQKParseErrorRequestNothing = 347,
    kQKParseErrorRequestWord = 348,
    kQKParseErrorUnloadUrl = 433,
};

// Execution errors.
enum : uint16_t {
    kQKExecErrorCloseName = 107,
    kQKExecErrorCloseStack = 108,
    kQKExecErrorCreatePath = 132,
    kQKExecErrorCreateAliasPath = 133,
    kQKExecErrorDeletePath = 143,
    kQKExecErrorKillName = 278,
    kQKExecErrorKillSignal = 279,
    kQKExecErrorLaunchOperand = 280,
    kQKExecErrorOpenName = 368,
    kQKExecErrorOpenPrintingOptions = 707,
    kQKExecErrorOpenMessage = 367,
    kQKExecErrorReadAt = 471,
    kQKExecErrorReadForm = 472,
    kQKExecErrorReadTimeout = 473,
    kQKExecErrorReadSentinel = 476,
    kQKExecErrorReadCount = 478,
    kQKExecErrorRenameOld = 486,
    kQKExecErrorRenameNew = 487,
    kQKExecErrorSeekName = 521,
    kQKExecErrorSeekPosition = 522,
    kQKExecErrorWriteOperand = 629,
    kQKExecErrorSecureName = 805,
    kQKExecErrorOpenHost = 809,
    kQKExecErrorOpenEncoding = 842,
    kQKExecErrorOpenEncodingNotAllowed = 843,
    kQKExecErrorFilterSource = 206,
    kQKExecErrorFilterPattern = 207,
    kQKExecErrorFilterPut = 208,
    kQKExecErrorReplacePattern = 498,
    kQKExecErrorReplaceWith = 499,
    kQKExecErrorReplaceContainer = 500,
    kQKExecErrorCipherOperand = 368,
    kQKExecErrorCipherSource = 471,
    kQKExecErrorAcceptOperand = 4,
    kQKExecErrorLoadUrl = 288,
    kQKExecErrorLoadMessage = 289,
    kQKExecErrorPostUrl = 398,
    kQKExecErrorPostData = 399,
    kQKExecErrorReplyKeyword = 503,
    kQKExecErrorReplyText = 504,
    kQKExecErrorRequestKeyword = 505,
    kQKExecErrorRequestText = 506,
    kQKExecErrorRequestProgram = 507,
};

// Statement codes.
constexpr uint32_t kQKStatementCodeClose = 14;
constexpr uint32_t kQKStatementCodeCreate = 20;
constexpr uint32_t kQKStatementCodeAccept = 1;
constexpr uint32_t kQKStatementCodeDecrypt = 24;
constexpr uint32_t kQKStatementCodeLoad = 61;
constexpr uint32_t kQKStatementCodePost = 78;
constexpr uint32_t kQKStatementCodeReply = 94;
constexpr uint32_t kQKStatementCodeRequest = 95;
constexpr uint32_t kQKStatementCodeUnload = 128;
constexpr uint32_t kQKStatementCodeDelete = 26;
constexpr uint32_t kQKStatementCodeEncrypt = 37;
constexpr uint32_t kQKStatementCodeFilter = 40;
constexpr uint32_t kQKStatementCodeReplace = 93;
constexpr uint32_t kQKStatementCodeKill = 57;
constexpr uint32_t kQKStatementCodeLaunch = 58;
constexpr uint32_t kQKStatementCodeOpen = 69;
constexpr uint32_t kQKStatementCodeRead = 85;
constexpr uint32_t kQKStatementCodeRename = 91;
constexpr uint32_t kQKStatementCodeSecure = 105;
constexpr uint32_t kQKStatementCodeSeek = 106;
constexpr uint32_t kQKStatementCodeWrite = 133;

// Stream kinds (the open-target words); 4 is "a stack" for close.
enum : uint8_t {
    kQKStreamKindNone = 0,
    kQKStreamKindFolder = 1,
    kQKStreamKindDriver = 2,
    kQKStreamKindFile = 3,
    kQKStreamKindStack = 4,
    kQKStreamKindPrinting = 5,
    kQKStreamKindProcess = 6,
    kQKStreamKindSocket = 7,
    kQKStreamKindStderr = 8,
    kQKStreamKindStdin = 9,
    kQKStreamKindStdout = 10,
};

// Open flags.
enum : uint8_t {
    kQKOpenFlagDialog = 1 << 0,
    kQKOpenFlagDatagram = 1 << 1,
    kQKOpenFlagSheet = 1 << 2,
    kQKOpenFlagSecure = 1 << 3,
    kQKOpenFlagVerify = 1 << 4,
    kQKOpenFlagText = 1 << 5,
    kQKOpenFlagElevated = 1 << 6,
};

// Read forms.
constexpr uint8_t kQKReadFormFor = 2;
constexpr uint8_t kQKReadFormUntil = 5;
constexpr uint8_t kQKReadFormWith = 7;

class QKOpen : public QKStatement {
public:
    ~QKOpen() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t kind = kQKStreamKindNone;
    uint8_t mode = 5;
    uint8_t flags = kQKOpenFlagVerify | kQKOpenFlagText;
    QKExpression *name = nullptr;
    QKExpression *message = nullptr;
    QKExpression *encoding = nullptr;
    QKExpression *host = nullptr;
    QKExpression *options = nullptr; // "open printing to": the "with options" array
    QKStringRef destination = nullptr; // "open printing to": the word after "to"
    QKStatement *go = nullptr; // "open" with a stack reference: the go node that runs it

private:
    int parseSpecification(QKScriptTokenizer &tokenizer);
    int parseClauses(QKScriptTokenizer &tokenizer);
    int parsePrinting(QKScriptTokenizer &tokenizer);
    void execPrinting(QKExecutionContext &context);
    bool evalEncoding(QKExecutionContext &context, uint32_t &r_encoding);
};

class QKClose : public QKStatement {
public:
    ~QKClose() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t kind = kQKStreamKindStack;
    QKExpression *name = nullptr;
    QKChunk *stack = nullptr; // kind "a stack": the stack named (null: the default stack)

private:
    void execStack(QKExecutionContext &context);
};

class QKRead : public QKStatement {
public:
    ~QKRead() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t kind = kQKStreamKindNone;
    uint8_t form = 0;
    uint8_t unit = 2;
    uint16_t timeout_unit = 0;
    QKExpression *name = nullptr;
    QKExpression *count = nullptr; // or the sentinel
    QKExpression *timeout = nullptr;
    QKExpression *at = nullptr;    // or the socket's callback message

private:
    int parseTimeout(QKScriptTokenizer &tokenizer);
    void execSocket(QKExecutionContext &context, QKNameRef stream);
    void execFile(QKExecutionContext &context, QKNameRef stream, double seconds);
};

class QKWrite : public QKStatement {
public:
    ~QKWrite() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *data = nullptr;
    uint8_t kind = kQKStreamKindNone;
    uint8_t unit = 2;
    bool message_form = false;
    QKExpression *name = nullptr;
    QKExpression *at = nullptr;
};

class QKSeek : public QKStatement {
public:
    ~QKSeek() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint8_t mode = 11;
    QKExpression *position = nullptr;
    QKExpression *file = nullptr;
};

class QKKill : public QKStatement {
public:
    ~QKKill() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *signal = nullptr;
    QKExpression *process = nullptr;
};

class QKSecure : public QKStatement {
public:
    ~QKSecure() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *socket = nullptr;
    bool verify = true;
    QKExpression *host = nullptr;
};

class QKLaunch : public QKStatement {
public:
    ~QKLaunch() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *document = nullptr;
    QKExpression *application = nullptr;
    bool url = false;
};

class QKRename : public QKStatement {
public:
    ~QKRename() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *from = nullptr;
    QKExpression *to = nullptr;
};

// "create" and "delete" are syntax/object_commands.h's.

class QKReplace : public QKStatement {
public:
    ~QKReplace() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *pattern = nullptr;
    QKExpression *replacement = nullptr;
    QKChunk *container = nullptr;
};

class QKFilter : public QKStatement {
public:
    ~QKFilter() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    bool lines = true;
    QKChunk *source_container = nullptr; // null when the source is a plain expression
    QKChunk *destination = nullptr;
    QKExpression *source = nullptr;
    QKExpression *pattern = nullptr;
    uint8_t pattern_kind = 0; // 0 not given, 1 wildcard, 2 regex
    bool exclude = false;
};

// "encrypt" and "decrypt".
class QKEncrypt : public QKStatement {
public:
    explicit QKEncrypt(bool is_decrypt) : decrypt(is_decrypt) {}
    ~QKEncrypt() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *cipher = nullptr;
    QKExpression *source = nullptr;
    QKExpression *key = nullptr;
    QKExpression *bits = nullptr;
    QKExpression *salt = nullptr;
    QKExpression *iv = nullptr;
    bool password = true;
    bool rsa = false;
    uint8_t rsa_kind = 0; // 0 public, 2 private
    QKExpression *passphrase = nullptr;
    bool decrypt;

private:
    int parseRsa(QKScriptTokenizer &tokenizer);
    int parseBlock(QKScriptTokenizer &tokenizer);
};

class QKAccept : public QKStatement {
public:
    ~QKAccept() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *port = nullptr;
    QKExpression *message = nullptr;
    bool secure = false;
    bool datagram = false;
    bool verify = true;
};

// "load", "unload" and "post".
class QKUrlCommand : public QKStatement {
public:
    explicit QKUrlCommand(uint32_t command_code) : code(command_code) {}
    ~QKUrlCommand() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    uint32_t code;
    QKExpression *url = nullptr;
    QKExpression *message = nullptr; // load
    QKExpression *data = nullptr;    // post
};

class QKReply : public QKStatement {
public:
    ~QKReply() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *text = nullptr;
    QKExpression *keyword = nullptr;
    bool error = false;
};

class QKRequest : public QKStatement {
public:
    ~QKRequest() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    int32_t event = 0; // the word's code of the event form, 0 for the program form
    QKExpression *text = nullptr;    // the keyword of the event form
    QKExpression *program = nullptr;
};

// The node of one of these commands' statement codes, or null for any other code (or when
// memory runs out).
QKStatement *QKNewFileCommand(uint32_t code);
