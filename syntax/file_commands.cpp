// The file, process and socket commands, launch, rename, and the file and folder forms of
// create and delete. Each parses its words by the pattern of command_pattern.h, evaluates
// its operands with their own error numbers and calls one Files operation.
//
// "open" with a stack reference is a go node (syntax/navigation_commands.h); "close" of a
// stack runs the Interface module's close; the printing forms call the Printing module.
// The object commands, create and delete among them, are syntax/object_commands.cpp's;
// their factory answers the codes this one does not know.

#include "syntax/file_commands.h"

#include "exec/files.h"
#include "exec/security.h"
#include "exec/engine_execution.h"
#include "exec/interface_navigation.h"
#include "exec/interface_objects.h"
#include "exec/network.h"
#include "exec/printing.h"
#include "exec/scripting.h"
#include "exec/strings.h"
#include "exec/urls.h"
#include "objects/object.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/keywords.h"
#include "script/tokenizer.h"
#include "syntax/chunk.h"
#include "syntax/navigation_commands.h"
#include "syntax/object_commands.h"
#include "stacks/stack.h"
#include "util/cstring.h"


// Maps a statement code to a fresh node whose operands are still to be parsed; the caller owns it.
// A code without a case goes on to QKNewObjectCommand, so this switch has the first say and a code
// known to both factories would get the node made here.
QKStatement *QKNewFileCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeOpen: return new QKOpen;
    case kQKStatementCodeClose: return new QKClose;
    case kQKStatementCodeRead: return new QKRead;
    case kQKStatementCodeWrite: return new QKWrite;
    case kQKStatementCodeSeek: return new QKSeek;
    case kQKStatementCodeKill: return new QKKill;
    case kQKStatementCodeSecure: return new QKSecure;
    case kQKStatementCodeLaunch: return new QKLaunch;
    case kQKStatementCodeRename: return new QKRename;
    case kQKStatementCodeReplace: return new QKReplace;
    case kQKStatementCodeFilter: return new QKFilter;
    // Encrypt and decrypt share one node class and one grammar. The constructor argument is the
    // direction, which matters again in exec, where it picks the security call.
    case kQKStatementCodeEncrypt: return new QKEncrypt(false);
    case kQKStatementCodeDecrypt: return new QKEncrypt(true);
    case kQKStatementCodeAccept: return new QKAccept;
    // These three statements share a class that keeps the statement code. Its parse and exec both
    // branch on that code: data belongs to post and the callback message to load.
    case kQKStatementCodeLoad:
    case kQKStatementCodeUnload:
    case kQKStatementCodePost: return new QKUrlCommand(code);
    case kQKStatementCodeReply: return new QKReply;
    case kQKStatementCodeRequest: return new QKRequest;
    default: return QKNewObjectCommand(code);
    }
}

// ---------------------------------------------------------------------------------------
// Shared steps.

namespace {

bool SkipText(QKScriptTokenizer &tokenizer, std::initializer_list<const char *> words) {
    return QKCommandSkipText(tokenizer, words);
}

// True means that the word has been consumed. A caller that then finds no fitting continuation
// cannot test the same word again for another clause; it has to report an error or carry on behind
// it.
bool SkipWith(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7);
}
bool SkipFor(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 2);
}
bool SkipPreposition(QKScriptTokenizer &tokenizer, uint16_t which) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, which);
}
bool SkipMessageWord(QKScriptTokenizer &tokenizer) {
    return SkipText(tokenizer, {"message", "msg", "box"});
}

// A stream-kind word: its code, or 0 with the token left (or nothing there: r_none).
uint8_t ReadKind(QKScriptTokenizer &tokenizer, bool &r_none) {
    // Looked at before a word is read, so that callers can tell a statement that ends here from
    // one that goes on with a word of no stream kind. The return value is 0 in both cases.
    r_none = tokenizer.peekKind() == kQKTokenKindOther;
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableOpenTargets);
    return entry != nullptr ? uint8_t(entry->which) : 0;
}

// A strictly numeric text that is a 64-bit position.
bool ToNumber(QKStringRef text, double &r_number) {
    // Both bounds are exclusive, so that the callers' casts to int64_t cannot overflow. The upper
    // literal has no exact double and rounds to 2 to the power 63, one more than the largest
    // int64_t; "<" therefore refuses the first value that would not fit.
    return QKStringToRealStrict(text, r_number) && r_number > -9223372036854775808.0 &&
           r_number < 9223372036854775807.0;
}

// End-of-transmission as the first character, or "eof".
bool MeansEnd(QKStringRef text) {
    // The length is tested first because an empty text has no character 0. Character 4 counts
    // whatever follows it, while "eof" must be the whole text, in any letter case. Callers ask
    // this before ToNumber, since "eof" is not a number and would be taken for a bad position.
    return (QKStringGetLength(text) > 0 && QKStringGetCharAtIndex(text, 0) == 4) ||
           QKStringIsEqualToCString(text, "eof", kQKStringOptionCaseless);
}

} // namespace

// ---------------------------------------------------------------------------------------
// open

QKOpen::~QKOpen() {
    // The node owns its operands. A parse that fails half way still ends here, so operands it
    // never reached have to be null, which delete accepts.
    delete name;
    delete message;
    delete encoding;
    delete host;
    delete options;
    // A counted string rather than a node: this gives back the reference that parsePrinting
    // retained.
    QKValueRelease(destination);
    delete go;
}

// After "for": [encoding] ["text" | "binary"] mode.
int QKOpen::parseSpecification(QKScriptTokenizer &tokenizer) {
    if (tokenizer.peekKind() == kQKTokenKindOther)
        return QKCommandFail(tokenizer, kQKParseErrorOpenSpecification);
    // The table holds two sorts of word: 6 and 7 set or clear the text flag, and codes up to 5 are
    // the modes themselves. Anything else is read as an encoding expression. With `for "UTF-8"
    // text read`, encoding receives "UTF-8", the text flag is raised and mode becomes the code of
    // "read".
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableOpenModes);
    if (entry == nullptr) {
        if (QKCommandParseOperand(tokenizer, true, kQKParseErrorOpenEncoding, encoding) == 0)
            return 0;
        if (tokenizer.peekKind() == kQKTokenKindOther)
            return QKCommandFail(tokenizer, kQKParseErrorOpenMode);
        entry = QKCommandReadWord(tokenizer, kQKKeywordTableOpenModes);
        if (entry == nullptr)
            return QKCommandFail(tokenizer, kQKParseErrorOpenMode);
        // An encoding followed by "binary" would ask for two contradictory things, so it is
        // refused. Bytes can still be asked for through the encoding itself, whose text may be
        // "binary"; evalEncoding accepts that.
        if (entry->which == 7)
            return QKCommandFail(tokenizer, kQKParseErrorOpenEncodingBinary);
    }
    if (entry->which == 6 || entry->which == 7) {
        if (entry->which == 6)
            flags |= kQKOpenFlagText;
        else
            flags &= uint8_t(~kQKOpenFlagText);
        if (tokenizer.peekKind() == kQKTokenKindOther)
            return QKCommandFail(tokenizer, kQKParseErrorOpenSpecification);
        entry = QKCommandReadWord(tokenizer, kQKKeywordTableOpenModes);
        // After "text" or "binary" a mode proper has to follow. The comparison with 5 refuses a
        // second 6 or 7, as in "for text binary read".
        if (entry == nullptr || entry->which > 5)
            return QKCommandFail(tokenizer, kQKParseErrorOpenMode);
    }
    mode = uint8_t(entry->which);
    return 1;
}

// The message, verification and host clauses.
int QKOpen::parseClauses(QKScriptTokenizer &tokenizer) {
    // Each turn takes one "with" clause, either verification or the message, so the two may come
    // in either order.
    while (SkipWith(tokenizer)) {
        if (SkipText(tokenizer, {"verification"})) {
            if (SkipFor(tokenizer)) {
                if (!SkipText(tokenizer, {"host"}))
                    return QKCommandFail(tokenizer, kQKParseErrorOpenForHost);
                if (QKCommandParseOperand(tokenizer, false, kQKParseErrorOpenHost, host) == 0)
                    return 0;
            }
            // "with verification" changes no flag: it leaves kQKOpenFlagVerify as it was and may
            // name the host to verify against. The flag is cleared by "without verification"
            // alone.
            continue;
        }
        // A second message clause is an error. Parsing it into the same member would overwrite the
        // pointer and lose the node already held there.
        if (message != nullptr)
            return QKCommandFail(tokenizer, kQKParseErrorOpenMessage);
        SkipText(tokenizer, {"message", "callback", "empty", "keyword", "new"});
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorOpenMessage, message) == 0)
            return 0;
    }
    // Tested once, after the loop, so "without verification" ends the clauses; a "with" that
    // follows it is not read here.
    if (SkipText(tokenizer, {"without"})) {
        if (!SkipText(tokenizer, {"verification"}))
            return QKCommandFail(tokenizer, kQKParseErrorOpenMessage);
        flags &= uint8_t(~kQKOpenFlagVerify);
    }
    return 1;
}

// After "printing": "to" a destination word, the path and "with options"; or "with dialog"
// and "as sheet", each clause ending quietly at a word it does not know.
int QKOpen::parsePrinting(QKScriptTokenizer &tokenizer) {
    if (SkipText(tokenizer, {"to"})) {
        // The destination is one raw token, not an expression: its text is kept as written and
        // never evaluated. The path and the options after it are ordinary expressions.
        int32_t token_kind;
        if (tokenizer.next(token_kind) != kQKParseToken)
            return QKCommandFail(tokenizer, kQKParseErrorOpenPrintingDestination);
        QKStringRef text = tokenizer.getTokenText();
        if (text == nullptr)
            return QKCommandFail(tokenizer, kQKParseErrorOpenPrintingDestination);
        // The node takes its own reference because the tokenizer moves on to the path next. The
        // destructor releases it, and a non-null destination is also what tells execPrinting that
        // this is the "to" form.
        destination = static_cast<QKStringRef>(QKValueRetain(text));
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorOpenPrintingPath, name) == 0)
            return 0;
        if (SkipWith(tokenizer)) {
            if (!SkipText(tokenizer, {"options"}))
                return QKCommandFail(tokenizer, kQKParseErrorOpenPrintingOptions);
            if (QKCommandParseOperand(tokenizer, false, kQKParseErrorOpenPrintingOptions, options) == 0)
                return 0;
        }
        return 1;
    }
    if (SkipWith(tokenizer) && SkipText(tokenizer, {"dialog", "dialogs", "error"})) {
        flags |= kQKOpenFlagDialog;
        if (SkipText(tokenizer, {"as"}) && SkipText(tokenizer, {"sheet"}))
            flags |= kQKOpenFlagSheet;
    }
    return 1;
}

// The form is worked out from what parsePrinting left behind. A destination implies that a path
// was parsed as well, since parse fails without one, so name is evaluated as a required operand
// while options may be null. With no destination, the dialog flag decides, and the sheet flag
// matters only together with it.
void QKOpen::execPrinting(QKExecutionContext &context) {
    if (destination != nullptr) {
        QKValueHolder<QKStringRef> path;
        QKValueHolder<QKArrayRef> array;
        if (!context.evalExprAsString(name, kQKExecErrorOpenName, path.value) ||
            !context.evalOptionalExprAsArray(options, kQKExecErrorOpenPrintingOptions, array.value))
            return;
        QKPrintingExecOpenPrintingToDestination(context, destination, path.value, array.value);
    } else if ((flags & kQKOpenFlagDialog) != 0) {
        QKPrintingExecOpenPrintingWithDialog(context, (flags & kQKOpenFlagSheet) != 0);
    } else {
        QKPrintingExecOpenPrinting(context);
    }
}

// Reads at most one prefix, then the stream kind, and lets the kind choose the rest: no kind hands
// over to a QKGo, printing to parsePrinting, and the streams take a name, an optional "for"
// specification and the trailing clauses. exec later repeats the same split from go and kind.
int QKOpen::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // One prefix at most is taken, so a statement cannot ask for both a secure and a datagram
    // socket. exec consults each flag only in its own branch: elevated for processes, the other
    // two for sockets.
    if (SkipText(tokenizer, {"secure"}))
        flags |= kQKOpenFlagSecure;
    else if (SkipText(tokenizer, {"datagram", "datagrams"}))
        flags |= kQKOpenFlagDatagram;
    else if (SkipText(tokenizer, {"elevated"}))
        flags |= kQKOpenFlagElevated;
    bool none;
    kind = ReadKind(tokenizer, none);
    if (none)
        return QKCommandFail(tokenizer, kQKParseErrorOpenNothing);
    // A stack reference: the rest of the command is a go's, whose own errors are not
    // reported.
    if (kind == kQKStreamKindNone) {
        // ReadKind leaves an unknown word in place, so the go node starts at the first word of the
        // stack reference. Suppression is raised round this one call and lowered again before
        // QKCommandFail, otherwise this command's own error would be swallowed too.
        go = new QKGo;
        QKerrorsuppression++;
        bool parsed = go != nullptr && go->parse(tokenizer) != 0;
        QKerrorsuppression--;
        if (!parsed)
            return QKCommandFail(tokenizer, kQKParseErrorOpenStack);
        return 1;
    }
    if (kind == kQKStreamKindPrinting)
        return parsePrinting(tokenizer);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorOpenName, name) == 0)
        return 0;
    if (SkipFor(tokenizer) && parseSpecification(tokenizer) == 0)
        return 0;
    return parseClauses(tokenizer);
}

// The encoding code of the expression's text: "binary" or a text-encoding name.
bool QKOpen::evalEncoding(QKExecutionContext &context, uint32_t &r_encoding) {
    // An encoding expression outranks the text flag. Without one, "text" means that the encoding
    // is to be detected, and its absence means bytes.
    if (encoding == nullptr) {
        r_encoding = (flags & kQKOpenFlagText) != 0 ? kQKFilesEncodingDetect : kQKFilesEncodingBinary;
        return true;
    }
    QKValueHolder<QKStringRef> text;
    if (!context.evalExprAsString(encoding, kQKExecErrorOpenEncoding, text.value))
        return false;
    if (QKStringIsEqualToCString(text.value, "binary", kQKStringOptionCaseless)) {
        r_encoding = kQKFilesEncodingBinary;
        return true;
    }
    QKStringEncoding parsed;
    // Two failures are kept apart: a name that is not known at all gives kQKExecErrorOpenEncoding,
    // and a known name without a case in the switch below gives
    // kQKExecErrorOpenEncodingNotAllowed. r_encoding is set on each path that returns true.
    if (!QKStringsParseTextEncodingName(text.value, parsed)) {
        context.legacyThrow(kQKExecErrorOpenEncoding);
        return false;
    }
    switch (parsed) {
    case kQKStringEncodingNative: r_encoding = kQKFilesEncodingNative; return true;
    case kQKStringEncodingUTF8: r_encoding = kQKFilesEncodingUTF8; return true;
    case kQKStringEncodingUTF16: r_encoding = kQKFilesEncodingUTF16; return true;
    case kQKStringEncodingUTF16LE: r_encoding = kQKFilesEncodingUTF16LE; return true;
    case kQKStringEncodingUTF16BE: r_encoding = kQKFilesEncodingUTF16BE; return true;
    case kQKStringEncodingUTF32: r_encoding = kQKFilesEncodingUTF32; return true;
    case kQKStringEncodingUTF32LE: r_encoding = kQKFilesEncodingUTF32LE; return true;
    case kQKStringEncodingUTF32BE: r_encoding = kQKFilesEncodingUTF32BE; return true;
    default:
        // ASCII, MacRoman and ISO 8859-1 are names the streams do not write.
        context.legacyThrow(kQKExecErrorOpenEncodingNotAllowed);
        return false;
    }
}

void QKOpen::exec(QKExecutionContext &context) {
    // The stack form has no name or encoding to evaluate, so it has to leave first. It also leaves
    // before the result is emptied; what the result holds afterwards is up to the go node.
    if (go != nullptr) {
        go->exec(context);
        return;
    }
    context.setTheResultToEmpty();
    if (kind == kQKStreamKindPrinting) {
        execPrinting(context);
        return;
    }
    QKValueHolder<QKNameRef> stream;
    if (!context.evalExprAsName(name, kQKExecErrorOpenName, stream.value))
        return;
    // Worked out for each stream kind before anything is opened, so a bad encoding stops the
    // command with nothing opened. The socket branch checks it in this way but does not pass it
    // on.
    uint32_t code = 0;
    if (!evalEncoding(context, code))
        return;
    switch (kind) {
    case kQKStreamKindDriver: QKFilesExecOpenDriver(context, stream.value, mode, code); break;
    case kQKStreamKindFile: QKFilesExecOpenFile(context, stream.value, mode, code); break;
    case kQKStreamKindProcess:
        if ((flags & kQKOpenFlagElevated) != 0)
            QKFilesExecOpenElevatedProcess(context, stream.value, mode, code);
        else
            QKFilesExecOpenProcess(context, stream.value, mode, code);
        break;
    case kQKStreamKindSocket: {
        QKValueHolder<QKNameRef> callback, peer;
        // Both operands are optional. For a secure socket a missing host is handed over as
        // kQKEmptyName instead of null.
        if (!context.evalOptionalExprAsName(message, kQKExecErrorOpenMessage, callback.value) ||
            !context.evalOptionalExprAsName(host, kQKExecErrorOpenHost, peer.value))
            return;
        if ((flags & kQKOpenFlagDatagram) != 0)
            QKNetworkExecOpenDatagramSocket(context, stream.value, callback.value);
        else if ((flags & kQKOpenFlagSecure) != 0)
            QKNetworkExecOpenSecureSocket(context, stream.value, callback.value,
                                          peer.value != nullptr ? peer.value : kQKEmptyName,
                                          (flags & kQKOpenFlagVerify) != 0);
        else
            QKNetworkExecOpenSocket(context, stream.value, callback.value);
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// close

QKClose::~QKClose() {
    delete name;
    delete stack;
}

// kind is assigned only for streams and printing. Both stack forms leave it at its starting value,
// which exec has to find equal to kQKStreamKindStack; whether stack is null then separates the
// default stack from a named one.
int QKClose::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    bool none;
    uint8_t code = ReadKind(tokenizer, none);
    if (none)
        return QKCommandFail(tokenizer, kQKParseErrorCloseNothing);
    if (code == kQKStreamKindNone) {
        // "close card window" and the like: the default stack.
        if (QKCommandReadWord(tokenizer, kQKKeywordTableVisualEffects) != nullptr) {
            QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeChunk, kQKChunkTypeStack);
            return 1;
        }
        stack = new QKChunk(false);
        if (stack == nullptr || stack->parse(tokenizer, false) == 0)
            return QKCommandFail(tokenizer, kQKParseErrorCloseStack);
        return 1;
    }
    kind = code;
    // Printing takes no operand, so name stays null and exec must deal with this kind before it
    // evaluates name.
    if (kind == kQKStreamKindPrinting)
        return 1;
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorCloseName, name);
}

void QKClose::execStack(QKExecutionContext &context) {
    if (stack == nullptr) {
        QKInterfaceExecCloseDefaultStack(context);
        return;
    }
    QKObjectPart found = {nullptr, 0};
    // A failed lookup is turned into a null object, so that failure, no object and an object of
    // another type end in the same error. The type test must stay ahead of the static_cast below,
    // which checks nothing by itself.
    if (!stack->getObject(context, true, found.object, found.part))
        found.object = nullptr;
    if (found.object == nullptr || found.object->getType() != kQKObjectTypeStack) {
        context.legacyThrow(kQKExecErrorCloseStack);
        return;
    }
    QKInterfaceExecCloseStack(context, static_cast<QKStack *>(found.object));
}

void QKClose::exec(QKExecutionContext &context) {
    if (kind == kQKStreamKindStack) {
        execStack(context);
        return;
    }
    // Closing a stack or the printing job returns before the evaluation below, because neither
    // form has a name expression.
    if (kind == kQKStreamKindPrinting) {
        QKPrintingExecClosePrinting(context);
        return;
    }
    QKValueHolder<QKNameRef> stream;
    if (!context.evalExprAsName(name, kQKExecErrorCloseName, stream.value))
        return;
    switch (kind) {
    case kQKStreamKindDriver: QKFilesExecCloseDriver(context, stream.value); break;
    case kQKStreamKindFile: QKFilesExecCloseFile(context, stream.value); break;
    case kQKStreamKindProcess: QKFilesExecCloseProcess(context, stream.value); break;
    case kQKStreamKindSocket: QKNetworkExecCloseSocket(context, stream.value); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// read

QKRead::~QKRead() {
    delete name;
    delete count;
    delete timeout;
    delete at;
}

// "in" time-out ["milliseconds" | "seconds" | "ticks"]; ticks when no unit follows.
int QKRead::parseTimeout(QKScriptTokenizer &tokenizer) {
    // No "in" means no time-out: timeout stays null and exec supplies its default.
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn))
        return 1;
    if (tokenizer.parseExpression(true, false, timeout) == 0) {
        QKCommandFail(tokenizer, kQKParseErrorReadTimeout);
        return QKCommandFail(tokenizer, kQKParseErrorReadTimeoutUnit);
    }
    // Ticks are set before looking for a unit, so "in 5" is 5 ticks and "in 5 seconds" changes
    // just the unit.
    timeout_unit = kQKFilesTimeTicks;
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableFactors);
    if (entry == nullptr)
        return 1;
    // The factor table holds far more than units. The three time functions count, and their
    // kQKFilesTime constants must equal the table's codes because the code is stored unchanged.
    // The singular "second" is a chunk word in the table and is recognised by its spelling. Any
    // other word belongs to what follows and is put back.
    if (entry->type == kQKTokenTypeFunction &&
        (entry->which == kQKFilesTimeMilliseconds || entry->which == kQKFilesTimeSeconds ||
         entry->which == kQKFilesTimeTicks))
        timeout_unit = entry->which;
    else if (entry->type == kQKTokenTypeChunk && tokenizer.tokenIs("second"))
        timeout_unit = kQKFilesTimeSeconds;
    else
        tokenizer.backup();
    return 1;
}

// The order is: "from", kind, name, an optional "at" position, the form word, its operand, a unit,
// a time-out and a callback message. Two members have double use: count is an amount after "for"
// and the sentinel text after "until", and at is a position for files and drivers but the callback
// message for sockets.
int QKRead::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFrom))
        return QKCommandFail(tokenizer, kQKParseErrorReadFrom);
    bool none;
    kind = ReadKind(tokenizer, none);
    if (none)
        return QKCommandFail(tokenizer, kQKParseErrorReadNothing);
    if (kind == kQKStreamKindNone)
        return QKCommandFail(tokenizer, kQKParseErrorReadKind);
    // Standard input is the one kind without a name; exec makes the same exception, and the two
    // tests have to agree.
    if (kind != kQKStreamKindStdin && QKCommandParseOperand(tokenizer, false, kQKParseErrorReadName, name) == 0)
        return 0;
    if (SkipPreposition(tokenizer, kQKPrepositionAt) && QKCommandParseOperand(tokenizer, false, kQKParseErrorReadAt, at) == 0)
        return 0;
    if (tokenizer.peekKind() == kQKTokenKindOther)
        return QKCommandFail(tokenizer, kQKParseErrorReadForm);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableRepeatForms);
    if (entry == nullptr)
        return QKCommandFail(tokenizer, kQKParseErrorReadNotAForm);
    // Any word of the repeat-form table gets through here, not just the forms that can be read.
    // exec refuses the others when the statement runs.
    form = uint8_t(entry->which);
    if (form == kQKReadFormWith) {
        SkipMessageWord(tokenizer);
        // at changes here from a position to the message. It is set to null after the delete
        // because, if the operand then fails to parse, the destructor would otherwise delete the
        // same node again.
        delete at;
        at = nullptr;
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorReadMessage, at) == 0)
            return 0;
        // For a socket, "with message" becomes an "until" read without a sentinel: count stays
        // null. For the other kinds the form remains kQKReadFormWith, which exec answers with
        // kQKExecErrorReadForm.
        if (kind == kQKStreamKindSocket)
            form = kQKReadFormUntil;
        return 1;
    }
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeUnaryOperator, 2)) {
        // "for no" would leave no count to read: refused here rather than at run time.
        if (form == kQKReadFormFor)
            return QKCommandFail(tokenizer, kQKParseErrorReadCount);
        // count is left null, which is allowed for "until" alone: both exec paths evaluate the
        // sentinel as an optional operand.
        SkipText(tokenizer, {"callback", "empty", "keyword", "message", "new"});
    } else if (QKCommandParseOperand(tokenizer, false, kQKParseErrorReadCount, count) == 0) {
        return 0;
    }
    if (form == kQKReadFormFor) {
        // A unit belongs to an amount, as in "for 4" and a unit word, so it is looked for only
        // after "for". Without one, unit keeps its starting value.
        if (const QKKeywordEntry *unit_entry = QKCommandReadWord(tokenizer, kQKKeywordTableUnits))
            unit = uint8_t(unit_entry->which);
    }
    if (parseTimeout(tokenizer) == 0)
        return 0;
    if (!SkipWith(tokenizer) || !SkipMessageWord(tokenizer))
        return 1;
    // The callback message is a socket's; the other streams read it and keep their position.
    QKExpression *callback = nullptr;
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorReadMessage, callback) == 0)
        return 0;
    if (kind != kQKStreamKindSocket) {
        delete callback;
        return 1;
    }
    // Nothing else owns the position node that at may hold, so it is deleted before the pointer is
    // replaced. From here at is the callback that execSocket evaluates.
    delete at;
    at = callback;
    return 1;
}

void QKRead::exec(QKExecutionContext &context) {
    double seconds;
    // The number is in timeout_unit, not necessarily in seconds; 4294967295 stands in when no
    // time-out was given. It is evaluated before the result is emptied, so its expression can
    // still use the earlier result, which the later operands cannot.
    if (!context.evalOptionalExprAsDoubleWithDefault(timeout, 4294967295.0, kQKExecErrorReadTimeout, seconds))
        return;
    context.setTheResultToEmpty();
    QKValueHolder<QKNameRef> stream;
    if (kind != kQKStreamKindStdin && !context.evalExprAsName(name, kQKExecErrorOpenName, stream.value))
        return;
    // Sockets branch off first because their forms take a callback and no time-out, and because
    // execSocket checks the form itself.
    if (kind == kQKStreamKindSocket) {
        execSocket(context, stream.value);
        return;
    }
    // parse accepts other repeat-form words too, and "with" on a file keeps its own form. They are
    // stopped here, so execFile can take whatever is not "for" to be "until".
    if (form != kQKReadFormFor && form != kQKReadFormUntil) {
        context.legacyThrow(kQKExecErrorReadForm);
        return;
    }
    execFile(context, stream.value, seconds);
}

// Evaluates the callback first, then reads count according to the form: as an unsigned number with
// its unit for "for", as text for "until". The sentinel is optional because "with message" and the
// "no" form reach this point with a null count.
void QKRead::execSocket(QKExecutionContext &context, QKNameRef stream) {
    QKValueHolder<QKNameRef> callback;
    if (!context.evalOptionalExprAsName(at, kQKExecErrorWriteOperand, callback.value))
        return;
    if (form == kQKReadFormFor) {
        uint32_t number = 0;
        if (!context.evalNumericExprAsUnsignedInteger(count, kQKExecErrorReadCount, number))
            return;
        QKNetworkExecReadFromSocketFor(context, stream, number, unit, callback.value);
    } else if (form == kQKReadFormUntil) {
        QKValueHolder<QKStringRef> until;
        if (!context.evalOptionalExprAsString(count, kQKExecErrorReadSentinel, until.value))
            return;
        QKNetworkExecReadFromSocketUntil(context, stream, until.value, callback.value);
    } else {
        context.legacyThrow(kQKExecErrorReadForm);
    }
}

void QKRead::execFile(QKExecutionContext &context, QKNameRef stream, double seconds) {
    // Pairs the number with the unit that parse found: "in 5 milliseconds" gives the value 5 and
    // the millisecond code, without any conversion here.
    QKFilesTimeout limit = {.value = seconds, .unit = timeout_unit};
    // The position: "eof" or end-of-transmission is the end; a negative number counts from
    // the end; n is the 0-based n - 1.
    bool has_at = at != nullptr && (kind == kQKStreamKindFile || kind == kQKStreamKindDriver);
    // These two travel together. With at_end false, position is a 0-based offset from the start;
    // with at_end true it is zero or a negative distance from the end.
    bool at_end = false;
    int64_t position = 0;
    if (has_at) {
        QKValueHolder<QKStringRef> text;
        if (!context.evalExprAsString(at, kQKExecErrorReadAt, text.value))
            return;
        double number = 0;
        // Some values traced: "5" gives position 4; "-10" gives at_end with -10; "eof" gives
        // at_end with 0; "2.9" is cut to 2 by the cast and gives 1. The end marks come first
        // because "eof" would fail the number test.
        if (MeansEnd(text.value)) {
            at_end = true;
        } else if (!ToNumber(text.value, number)) {
            // A position that is no number is reported through the result, not thrown, so the
            // script runs on and has to look at the result to notice.
            context.setTheResultToCString("error seeking in file");
            return;
        } else if (number < 0) {
            at_end = true;
            position = int64_t(number);
        } else {
            position = int64_t(number) - 1;
        }
    }
    bool driver = kind == kQKStreamKindDriver;
    if (form == kQKReadFormFor) {
        uint32_t n = 0;
        if (!context.evalNumericExprAsUnsignedInteger(count, kQKExecErrorReadCount, n))
            return;
        // Processes and standard input have no position, so they are settled before has_at
        // matters. For files and drivers has_at is asked first, as at_end and position mean
        // nothing without it, and at_end then chooses between the two positioned calls.
        if (kind == kQKStreamKindProcess)
            QKFilesExecReadFromProcessFor(context, stream, n, unit, limit);
        else if (kind == kQKStreamKindStdin)
            QKFilesExecReadFromStdinFor(context, n, unit, limit);
        else if (kind == kQKStreamKindFile || driver)
            !has_at  ? QKFilesExecReadFromFileOrDriverFor(context, driver, stream, n, unit, limit)
            : at_end ? QKFilesExecReadFromFileOrDriverAtEndFor(context, driver, stream, position, n, unit, limit)
                     : QKFilesExecReadFromFileOrDriverAtFor(context, driver, stream, position, n, unit, limit);
        return;
    }
    // Only the "until" form is left here: exec let two forms through and the "for" branch has
    // returned. The choice of call below follows the same order as for "for", with the sentinel in
    // place of amount and unit.
    QKValueHolder<QKStringRef> sentinel;
    if (!context.evalOptionalExprAsString(count, kQKExecErrorReadSentinel, sentinel.value))
        return;
    if (kind == kQKStreamKindProcess)
        QKFilesExecReadFromProcessUntil(context, stream, sentinel.value, limit);
    else if (kind == kQKStreamKindStdin)
        QKFilesExecReadFromStdinUntil(context, sentinel.value, limit);
    else if (kind == kQKStreamKindFile || driver)
        !has_at  ? QKFilesExecReadFromFileOrDriverUntil(context, driver, stream, sentinel.value, limit)
        : at_end ? QKFilesExecReadFromFileOrDriverAtEndUntil(context, driver, stream, position, sentinel.value, limit)
                 : QKFilesExecReadFromFileOrDriverAtUntil(context, driver, stream, position, sentinel.value, limit);
}

// ---------------------------------------------------------------------------------------
// write

QKWrite::~QKWrite() {
    delete data;
    delete name;
    delete at;
}

// Reads the data, "to", the kind and name, then a position or a message, and last a unit. at holds
// whichever of position and message was given; message_form records that it came from a "with
// message" clause, so that exec does not take a message for a file position.
int QKWrite::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorWriteData, data) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo))
        return QKCommandFail(tokenizer, kQKParseErrorWriteTo);
    bool none;
    kind = ReadKind(tokenizer, none);
    if (none)
        return QKCommandFail(tokenizer, kQKParseErrorWriteNothing);
    if (kind == kQKStreamKindNone)
        return QKCommandFail(tokenizer, kQKParseErrorWriteKind);
    // The two output streams of the process itself have no name. exec returns for both of them
    // before it evaluates name.
    if (kind != kQKStreamKindStderr && kind != kQKStreamKindStdout &&
        QKCommandParseOperand(tokenizer, false, kQKParseErrorWriteName, name) == 0)
        return 0;
    if (SkipPreposition(tokenizer, kQKPrepositionAt)) {
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorWriteAt, at) == 0)
            return 0;
    } else if (SkipWith(tokenizer)) {
        if (SkipMessageWord(tokenizer)) {
            message_form = true;
            if (QKCommandParseOperand(tokenizer, false, kQKParseErrorWriteAt, at) == 0)
                return 0;
        }
    }
    // The unit phrase is a preposition followed by a unit word, and only the pair counts. If the
    // unit is missing, finish is told false and the tokenizer returns to where it stood before the
    // preposition. unit_entry is read only when finish succeeds, which needs it to be non-null.
    QKParseAttempt attempt(tokenizer);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableFactors);
    const QKKeywordEntry *unit_entry = nullptr;
    if (entry != nullptr && entry->type == kQKTokenTypePreposition)
        unit_entry = QKCommandReadWord(tokenizer, kQKKeywordTableUnits);
    if (attempt.finish(unit_entry != nullptr))
        unit = uint8_t(unit_entry->which);
    return 1;
}

void QKWrite::exec(QKExecutionContext &context) {
    context.setTheResultToEmpty();
    QKValueHolder<QKStringRef> text;
    if (!context.evalExprAsString(data, kQKExecErrorWriteOperand, text.value))
        return;
    // Standard error and standard output are written here because name is null for them; the
    // evaluation further down requires one.
    if (kind == kQKStreamKindStderr) {
        QKFilesExecWriteToStderr(context, text.value, unit);
        return;
    }
    if (kind == kQKStreamKindStdout) {
        QKFilesExecWriteToStdout(context, text.value, unit);
        return;
    }
    QKValueHolder<QKNameRef> stream;
    if (!context.evalExprAsName(name, kQKExecErrorWriteOperand, stream.value))
        return;
    switch (kind) {
    case kQKStreamKindFile:
    case kQKStreamKindDriver: {
        // A message on a file or driver is accepted by parse but is no position, so it leads to
        // the plain write and is not evaluated.
        if (at == nullptr || message_form) {
            QKFilesExecWriteToFileOrDriver(context, stream.value, text.value, unit);
            return;
        }
        QKValueHolder<QKStringRef> position;
        if (!context.evalExprAsString(at, kQKExecErrorWriteOperand, position.value))
            return;
        double number = 0;
        // The end marks are tried before the number, since "eof" would otherwise be reported as a
        // bad position. The cast drops a fraction, so "12.7" is passed on as 12. A text that is
        // neither sets the result and writes nothing.
        if (MeansEnd(position.value))
            QKFilesExecWriteToFileOrDriverAtEnd(context, stream.value, text.value, unit);
        else if (ToNumber(position.value, number))
            QKFilesExecWriteToFileOrDriverAt(context, stream.value, text.value, unit, int64_t(number));
        else
            context.setTheResultToCString("error seeking in file");
        return;
    }
    case kQKStreamKindProcess: QKFilesExecWriteToProcess(context, stream.value, text.value, unit); return;
    case kQKStreamKindSocket: {
        // For a socket at is the callback name, and it may be missing. A failed evaluation leaves
        // without writing.
        QKValueHolder<QKNameRef> callback;
        if (context.evalOptionalExprAsName(at, kQKExecErrorWriteOperand, callback.value))
            QKNetworkExecWriteToSocket(context, stream.value, text.value, callback.value);
        return;
    }
    default: return;
    }
}

// ---------------------------------------------------------------------------------------
// seek

QKSeek::~QKSeek() {
    delete position;
    delete file;
}

// Expects "to" or "from", a position, "in", and a file with its name. Each missing piece has an
// error number of its own, so the order of the tests decides which one is reported.
int QKSeek::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (tokenizer.peekKind() == kQKTokenKindOther)
        return QKCommandFail(tokenizer, kQKParseErrorSeekNothing);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableFactors);
    if (entry == nullptr || (entry->type != kQKTokenTypeTo && entry->type != kQKTokenTypeFrom)) {
        // The word read was a keyword, but not one of the two allowed, so it is put back before
        // the error is recorded. When no entry was found the token was never taken, and backing up
        // would go one too far.
        if (entry != nullptr)
            tokenizer.backup();
        return QKCommandFail(tokenizer, kQKParseErrorSeekMode);
    }
    // exec compares this value with kQKPrepositionTo alone; whatever differs from it seeks
    // relative to the current position.
    mode = entry->type == kQKTokenTypeFrom ? 5 : uint8_t(entry->which);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorSeekPosition, position) == 0)
        return 0;
    if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn))
        return QKCommandFail(tokenizer, kQKParseErrorSeekIn);
    bool none;
    uint8_t code = ReadKind(tokenizer, none);
    // An ended statement and a wrong kind both fail here, but with separate errors, which is why
    // none is tested before the code.
    if (none)
        return QKCommandFail(tokenizer, kQKParseErrorSeekNoFile);
    if (code != kQKStreamKindFile)
        return QKCommandFail(tokenizer, kQKParseErrorSeekFile);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorSeekName, file);
}

void QKSeek::exec(QKExecutionContext &context) {
    QKValueHolder<QKNameRef> stream;
    QKValueHolder<QKStringRef> text;
    if (!context.evalExprAsName(file, kQKExecErrorSeekName, stream.value) ||
        !context.evalExprAsString(position, 0, text.value))
        return;
    double number = 0;
    // The end mark wins over mode: "eof" goes to the end of the file in the absolute and the
    // relative form alike. Otherwise the text must be a number, which the cast cuts to a whole
    // one: "10.6" seeks by or to 10.
    if (MeansEnd(text.value))
        QKFilesExecSeekToEofInFile(context, stream.value);
    else if (!ToNumber(text.value, number))
        context.legacyThrow(kQKExecErrorSeekPosition);
    else if (mode == kQKPrepositionTo)
        QKFilesExecSeekAbsoluteInFile(context, int64_t(number), stream.value);
    else
        QKFilesExecSeekRelativeInFile(context, int64_t(number), stream.value);
}

// ---------------------------------------------------------------------------------------
// kill

QKKill::~QKKill() {
    delete signal;
    delete process;
}

// The signal is optional and comes before the word "process", so that word is looked for twice.
// `kill process "x"` leaves signal null; `kill "TERM" process "x"` fails the first test, parses
// the signal and then needs the word.
int QKKill::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (!SkipText(tokenizer, {"process"})) {
        if (QKCommandParseOperand(tokenizer, true, kQKParseErrorKillProcess, signal) == 0)
            return 0;
        if (!SkipText(tokenizer, {"process"}))
            return QKCommandFail(tokenizer, kQKParseErrorKillProcess);
    }
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorKillName, process);
}

void QKKill::exec(QKExecutionContext &context) {
    // Signal and process are both passed on as text, so this code does not check whether either is
    // a number. Only the signal may be missing.
    QKValueHolder<QKStringRef> number, target;
    if (!context.evalOptionalExprAsString(signal, kQKExecErrorKillSignal, number.value) ||
        !context.evalExprAsString(process, kQKExecErrorKillName, target.value))
        return;
    QKFilesExecKillProcess(context, target.value, number.value);
}

// ---------------------------------------------------------------------------------------
// secure

QKSecure::~QKSecure() {
    delete socket;
    delete host;
}

int QKSecure::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    bool none;
    // none is not consulted: at the end of the statement ReadKind returns 0, which is not the
    // socket kind either, so this one comparison covers both cases.
    if (ReadKind(tokenizer, none) != kQKStreamKindSocket)
        return QKCommandFail(tokenizer, kQKParseErrorSecureSocket);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorSecureName, socket) == 0)
        return 0;
    if (SkipWith(tokenizer)) {
        if (!SkipText(tokenizer, {"verification"}))
            return QKCommandFail(tokenizer, kQKParseErrorSecureVerification);
        if (SkipFor(tokenizer)) {
            if (!SkipText(tokenizer, {"host"}))
                return QKCommandFail(tokenizer, kQKParseErrorSecureForHost);
            if (QKCommandParseOperand(tokenizer, false, kQKParseErrorSecureHost, host) == 0)
                return 0;
        }
    }
    // Only this clause changes verify. "with verification" above keeps the starting value and may
    // add a host.
    if (SkipText(tokenizer, {"without"})) {
        if (!SkipText(tokenizer, {"verification"}))
            return QKCommandFail(tokenizer, kQKParseErrorSecureVerification);
        verify = false;
    }
    return 1;
}

void QKSecure::exec(QKExecutionContext &context) {
    QKValueHolder<QKNameRef> name, peer;
    if (!context.evalExprAsName(socket, kQKExecErrorSecureName, name.value) ||
        !context.evalOptionalExprAsName(host, 808, peer.value))
        return;
    // The host is optional, and a missing one is passed as kQKEmptyName instead of null.
    QKSecurityExecSecureSocket(context, name.value, verify, peer.value != nullptr ? peer.value : kQKEmptyName);
}

// ---------------------------------------------------------------------------------------
// launch

QKLaunch::~QKLaunch() {
    delete document;
    delete application;
}

// Three shapes are told apart for exec: a document alone, a url (document set and url true), and
// an application with or without a document. In the last one the document is written first, as in
// "launch a with b", so it is known to be a document only once "with" has been read.
int QKLaunch::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeChunk, 33))
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorLaunchExpression, document);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeChunk, 30)) {
        url = true;
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorLaunchExpression, document);
    }
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorLaunchExpression, application) == 0)
        return 0;
    if (!SkipWith(tokenizer))
        return 1;
    // The first operand turns out to be the document, so its node moves over. application has to
    // be cleared at once: if the second operand failed to parse, both members would point at one
    // node and the destructor would delete it twice.
    document = application;
    application = nullptr;
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorLaunchExpression, application);
}

void QKLaunch::exec(QKExecutionContext &context) {
    QKValueHolder<QKNameRef> app;
    QKValueHolder<QKStringRef> doc;
    if (!context.evalOptionalExprAsName(application, kQKExecErrorLaunchOperand, app.value) ||
        !context.evalOptionalExprAsString(document, kQKExecErrorLaunchOperand, doc.value))
        return;
    // The application is asked about first, because the document is optional beside it and doc may
    // then be null. Without an application, parse has always filled document, and url decides how
    // it is opened.
    if (app.value != nullptr)
        QKFilesExecLaunchApp(context, app.value, doc.value);
    else if (url)
        QKFilesExecLaunchUrl(context, doc.value);
    else
        QKFilesExecLaunchDocument(context, doc.value);
}

// ---------------------------------------------------------------------------------------
// rename

QKRename::~QKRename() {
    delete from;
    delete to;
}

int QKRename::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // Two optional words may stand before the old path, tried in this order only: 2 and then 1.
    // Either, both or neither is accepted, but in the reverse order the second would be left for
    // the path expression to read.
    QKCommandSkipWord(tokenizer, kQKKeywordTableFileSystemKinds, kQKTokenTypePlain, 2);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFileSystemKinds, kQKTokenTypePlain, 1);
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorRenamePath, from) == 0)
        return 0;
    // The word between the two paths is skipped if present and is not required; two operands in a
    // row parse as well.
    QKCommandSkipWord(tokenizer, kQKKeywordTableExitTargets, kQKTokenTypePlain, 4);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorRenamePath, to);
}

void QKRename::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> old_path, new_path;
    // Both paths are evaluated before anything is renamed, so a failure in the second leaves the
    // file as it was. Separate error numbers show which of the two failed.
    if (!context.evalExprAsString(from, kQKExecErrorRenameOld, old_path.value) ||
        !context.evalExprAsString(to, kQKExecErrorRenameNew, new_path.value))
        return;
    QKFilesExecRename(context, old_path.value, new_path.value);
}

// ---------------------------------------------------------------------------------------
// Containers.

namespace {

// A container: anything a chunk in destination form names (a variable or a chunk of one,
// an object, a url).
bool ParseContainer(QKScriptTokenizer &tokenizer, QKChunk *&r_node) {
    // On success the caller owns the node. On failure it is deleted and r_node set to null, so
    // callers can pass a member directly and leave the rest to their destructor.
    r_node = new QKChunk(true);
    if (r_node != nullptr && r_node->parse(tokenizer, false) != 0)
        return true;
    delete r_node;
    r_node = nullptr;
    return false;
}

// The same, tried without reporting: null (and the position unchanged) when it does not parse.
QKChunk *TryContainer(QKScriptTokenizer &tokenizer) {
    QKParseAttempt attempt(tokenizer);
    QKChunk *node = nullptr;
    // The parse runs while attempt is alive, and its outcome goes straight to finish: true keeps
    // the words read, false returns to the start. node is already null in the second case, so the
    // return value alone tells the caller which it was.
    attempt.finish(ParseContainer(tokenizer, node));
    return node;
}

// A container's text, held for changing; the command's own errors that follow stay at the
// command's position, not the chunk's.
bool EvalTextHere(QKExecutionContext &context, QKExpression *container, uint16_t error, QKStringRef &x_text) {
    // Evaluating a container moves the context's line and column. They are put back on failure as
    // well as on success, because the caller may still throw errors of its own after either.
    uint16_t line = context.line, column = context.column;
    bool done = context.evalExprAsStringInto(container, error, x_text);
    context.line = line;
    context.column = column;
    return done;
}

void PutInto(QKExecutionContext &context, QKChunk *container, QKStringRef text) {
    // The caller's holder keeps its own reference to text, so the value handed to the store needs
    // another. The store uses that one up or leaves it for QKExecValueClear; without the retain
    // the string would be released once too often. Failure shows in context.status, not in a
    // return value.
    QKExecValue value = kQKExecValueNone;
    value.stringref = QKValueRetain(text);
    value.kind = kQKExecValueKindString;
    container->putExecValue(context, kQKPrepositionInto, value);
    QKExecValueClear(value); // what the store copied rather than took
}

} // namespace

// ---------------------------------------------------------------------------------------
// replace

QKReplace::~QKReplace() {
    delete pattern;
    delete replacement;
    delete container;
}

// "with" and "in" are optional here, since the results of both skips are ignored. The container
// must parse in destination form because exec writes the changed text back into it; a plain
// expression is refused.
int QKReplace::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorReplaceOperand, pattern) == 0)
        return 0;
    SkipWith(tokenizer);
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorReplaceOperand, replacement) == 0)
        return 0;
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeIn);
    if (!ParseContainer(tokenizer, container))
        return QKCommandFail(tokenizer, kQKParseErrorReplaceContainer);
    return 1;
}

void QKReplace::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> from, to, text;
    if (!context.evalExprAsString(pattern, kQKExecErrorReplacePattern, from.value))
        return;
    // An empty pattern matches nowhere in particular, so it is refused before the replacement and
    // the container are evaluated.
    if (QKStringIsEmpty(from.value)) {
        context.legacyThrow(kQKExecErrorReplacePattern);
        return;
    }
    if (!context.evalExprAsString(replacement, kQKExecErrorReplaceWith, to.value) ||
        !EvalTextHere(context, container, kQKExecErrorReplaceContainer, text.value))
        return;
    // The text is changed in place in the holder and stored only if the replacement succeeded, so
    // a failure leaves the container untouched. Replacing "a" with "b" in a variable holding
    // "banana" turns the held text into "bbnbnb", which PutInto then writes back.
    QKStringsExecReplace(context, text.value, from.value, to.value);
    if (!QKExecutionStatusIsFailure(context.status))
        PutInto(context, container, text.value);
}

// ---------------------------------------------------------------------------------------
// filter

QKFilter::~QKFilter() {
    delete source_container;
    delete destination;
    delete source;
    delete pattern;
}

int QKFilter::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (SkipText(tokenizer, {"lines", "items"})) {
        // This asks about the word just skipped, so it must stay ahead of the skip of "of", which
        // moves the tokenizer on. False here means "items". If neither word is present, lines
        // keeps its starting value.
        lines = tokenizer.tokenIs("lines");
        if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOf))
            return QKCommandFail(tokenizer, kQKParseErrorFilterSource);
    }
    // A container is filtered in place; any other factor is filtered into "it".
    source_container = TryContainer(tokenizer);
    // After this step exactly one of source_container and source is set, and exec counts on that
    // when it chooses which to evaluate. The container is tried first because a variable would
    // parse as a plain operand too, and the filter would then no longer work in place.
    if (source_container == nullptr &&
        QKCommandParseOperand(tokenizer, true, kQKParseErrorFilterSource, source) == 0)
        return 0;
    // The sense is required. "with" and "matching" keep the matches; "without", or the unary
    // operator followed by "matching", keeps the rest. The operator without "matching" falls
    // through to the error.
    if (SkipWith(tokenizer) || SkipText(tokenizer, {"matching"})) {
        exclude = false;
    } else if (SkipText(tokenizer, {"without"})) {
        exclude = true;
    } else if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeUnaryOperator, 2) &&
               SkipText(tokenizer, {"matching"})) {
        exclude = true;
    } else {
        return QKCommandFail(tokenizer, kQKParseErrorFilterSense);
    }
    if (SkipText(tokenizer, {"regex"}))
        pattern_kind = 2;
    else if (SkipText(tokenizer, {"wildcard"}))
        pattern_kind = 1;
    // "pattern" is a filler only after "regex" or "wildcard". Without a kind word it is left
    // alone, because it may then be the pattern expression itself, such as a variable of that
    // name.
    if (pattern_kind != 0)
        SkipText(tokenizer, {"pattern"});
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorFilterPattern, pattern) == 0)
        return 0;
    // destination stays null without "into"; exec then falls back to the source container or,
    // failing that, to "it".
    if (SkipPreposition(tokenizer, kQKPrepositionInto) && !ParseContainer(tokenizer, destination))
        return QKCommandFail(tokenizer, kQKParseErrorFilterSource);
    return 1;
}

void QKFilter::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> text, match;
    if (!EvalTextHere(context, source_container != nullptr ? source_container : source, kQKExecErrorFilterSource,
                      text.value) ||
        !context.evalExprAsString(pattern, kQKExecErrorFilterPattern, match.value))
        return;
    // pattern_kind is 0 when no kind was written and 1 for "wildcard"; both run as a wildcard
    // filter.
    bool regex = pattern_kind == 2;
    // An explicit destination comes first, then the container the text was read from. With "filter
    // x with p into y" the target is y and x keeps its text; without "into" it is x itself.
    QKChunk *target = destination != nullptr ? destination : source_container;
    if (target == nullptr) {
        if (regex)
            QKStringsExecFilterRegexIntoIt(context, text.value, match.value, exclude, lines);
        else
            QKStringsExecFilterWildcardIntoIt(context, text.value, match.value, exclude, lines);
        // Adds this command's error on top of whatever the filter reported. The calls for "it"
        // store their own output, so one check covers filtering and storing.
        if (QKExecutionStatusIsFailure(context.status))
            context.legacyThrow(kQKExecErrorFilterPut);
        return;
    }
    // The output is kept apart from the source text, and the target is written only after the
    // filter has succeeded, so a failed filter leaves the target as it was.
    QKValueHolder<QKStringRef> output;
    if (regex)
        QKStringsExecFilterRegex(context, text.value, match.value, exclude, lines, output.value);
    else
        QKStringsExecFilterWildcard(context, text.value, match.value, exclude, lines, output.value);
    if (!QKExecutionStatusIsFailure(context.status) && output.value != nullptr)
        PutInto(context, target, output.value);
    // Checked anew instead of in an else branch, because PutInto can fail too; a failed filter and
    // a failed store both end in kQKExecErrorFilterPut.
    if (QKExecutionStatusIsFailure(context.status))
        context.legacyThrow(kQKExecErrorFilterPut);
}

// ---------------------------------------------------------------------------------------
// encrypt and decrypt

namespace {

bool SkipCipherWord(QKScriptTokenizer &tokenizer, uint16_t which) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableCipherOptions, kQKTokenTypePlain, which);
}

// These are codes in kQKKeywordTableCipherOptions, passed unchanged to the lookup, so they must
// match the table. They are listed by name, not by number, which is why the values jump.
enum : uint16_t {
    kCipherBit = 0,
    kCipherIv = 1,
    kCipherKey = 2,
    kCipherPassphrase = 12,
    kCipherPassword = 3,
    kCipherPrivate = 11,
    kCipherPublic = 10,
    kCipherRsa = 9,
    kCipherSalt = 4,
    kCipherUsing = 5,
};

bool SkipAnd(QKScriptTokenizer &tokenizer) {
    return SkipText(tokenizer, {"and"});
}

} // namespace

QKEncrypt::~QKEncrypt() {
    delete cipher;
    delete source;
    delete key;
    delete bits;
    delete salt;
    delete iv;
    delete passphrase;
}

// Reads "with", the key kind, "key" and the key, then an optional "and passphrase". Only the
// private kind is recorded, as rsa_kind 2; the public word is required when the private one is
// absent, but changes nothing.
int QKEncrypt::parseRsa(QKScriptTokenizer &tokenizer) {
    rsa = true;
    if (!SkipWith(tokenizer))
        return QKCommandFail(tokenizer, kQKParseErrorCipherWith);
    if (SkipCipherWord(tokenizer, kCipherPrivate))
        rsa_kind = 2;
    else if (!SkipCipherWord(tokenizer, kCipherPublic))
        return QKCommandFail(tokenizer, kQKParseErrorCipherWord);
    if (!SkipCipherWord(tokenizer, kCipherKey))
        return QKCommandFail(tokenizer, kQKParseErrorCipherWord);
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherKey, key) == 0)
        return 0;
    if (!SkipAnd(tokenizer))
        return 1;
    if (!SkipCipherWord(tokenizer, kCipherPassphrase))
        return QKCommandFail(tokenizer, kQKParseErrorCipherWord);
    return QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherKey, passphrase);
}

// After the cipher name and "with" comes a password or a key, then optional salt, iv and key size.
// For example, `using c with key k and iv v at 256` and the bit word sets cipher, clears password
// and fills key, iv and bits, while salt stays null.
int QKEncrypt::parseBlock(QKScriptTokenizer &tokenizer) {
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherName, cipher) == 0)
        return 0;
    if (!SkipWith(tokenizer))
        return QKCommandFail(tokenizer, kQKParseErrorCipherWith);
    // With neither word the operand counts as a password, just as if the password word had been
    // written.
    if (SkipCipherWord(tokenizer, kCipherKey))
        password = false;
    else
        SkipCipherWord(tokenizer, kCipherPassword);
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherKey, key) == 0)
        return 0;
    if (SkipAnd(tokenizer)) {
        if (SkipCipherWord(tokenizer, kCipherSalt)) {
            // A salt goes with a password only; the calls that take a key directly have no salt
            // argument. An iv is allowed in both cases, but where both are given the salt has to
            // come first.
            if (!password)
                return QKCommandFail(tokenizer, kQKParseErrorCipherWord);
            if (QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherSalt, salt) == 0)
                return 0;
            if (SkipAnd(tokenizer)) {
                if (!SkipCipherWord(tokenizer, kCipherIv))
                    return QKCommandFail(tokenizer, kQKParseErrorCipherWord);
                if (QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherIv, iv) == 0)
                    return 0;
            }
        } else if (SkipCipherWord(tokenizer, kCipherIv)) {
            if (QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherIv, iv) == 0)
                return 0;
        } else {
            return QKCommandFail(tokenizer, kQKParseErrorCipherWord);
        }
    }
    if (!SkipPreposition(tokenizer, kQKPrepositionAt))
        return 1;
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherBits, bits) == 0)
        return 0;
    // The word after the key size is required: once "at" has been read, a bare number is an error.
    if (!SkipCipherWord(tokenizer, kCipherBit))
        return QKCommandFail(tokenizer, kQKParseErrorCipherBit);
    return 1;
}

int QKEncrypt::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandParseOperand(tokenizer, true, kQKParseErrorCipherSource, source) == 0)
        return 0;
    if (!SkipCipherWord(tokenizer, kCipherUsing))
        return QKCommandFail(tokenizer, kQKParseErrorCipherUsing);
    // Tested ahead of the general form, which would otherwise try to read the word as the cipher
    // name's expression.
    if (SkipCipherWord(tokenizer, kCipherRsa))
        return parseRsa(tokenizer);
    return parseBlock(tokenizer);
}

void QKEncrypt::exec(QKExecutionContext &context) {
    context.setTheResultToEmpty();
    QKValueHolder<QKStringRef> key_text, phrase, text, salt_text, iv_text;
    if (rsa) {
        // Each operand is evaluated before the security call, and a failure in one ends the
        // command. The passphrase is the only optional one; phrase is passed on for both key
        // kinds.
        if (!context.evalExprAsString(key, kQKExecErrorCipherOperand, key_text.value) ||
            !context.evalOptionalExprAsString(passphrase, kQKExecErrorCipherOperand, phrase.value) ||
            !context.evalExprAsString(source, kQKExecErrorCipherOperand, text.value))
            return;
        // Every key kind but the private one is a public key.
        bool is_public = rsa_kind != 2;
        if (decrypt)
            QKSecurityExecRsaDecrypt(context, text.value, is_public, key_text.value, phrase.value);
        else
            QKSecurityExecRsaEncrypt(context, text.value, is_public, key_text.value, phrase.value);
        // The block form must not be reached from here: cipher is null for rsa, and the code below
        // evaluates it as a required name.
        return;
    }
    QKValueHolder<QKNameRef> name;
    uint32_t bit_count = 0;
    // bits falls back to 0 when no size was written. Salt and iv are optional for each
    // combination; in the key form salt is null, because parse refused it there.
    if (!context.evalExprAsName(cipher, kQKExecErrorCipherOperand, name.value) ||
        !context.evalExprAsString(key, kQKExecErrorCipherOperand, key_text.value) ||
        !context.evalOptionalExprAsUnsignedIntegerWithDefault(bits, 0, kQKExecErrorCipherOperand, bit_count) ||
        !context.evalOptionalExprAsString(salt, kQKExecErrorCipherOperand, salt_text.value) ||
        !context.evalOptionalExprAsString(iv, kQKExecErrorCipherOperand, iv_text.value) ||
        !context.evalExprAsString(source, kQKExecErrorCipherSource, text.value))
        return;
    // A key size no cipher has is reported rather than silently ignored.
    if (bit_count > 65535) {
        // The limit is the largest 16-bit number, so 65536 is the first size refused. The message
        // goes into the result and nothing is thrown, so the script continues without a new text.
        context.setTheResultToCString("invalid keystring for specified keysize");
        return;
    }
    // Two flags give four calls. The password calls take a salt as well as an iv; the key calls
    // take the iv alone.
    if (password && decrypt)
        QKSecurityExecBlockDecryptWithPassword(context, text.value, name.value, key_text.value, salt_text.value,
                                               iv_text.value, bit_count);
    else if (password)
        QKSecurityExecBlockEncryptWithPassword(context, text.value, name.value, key_text.value, salt_text.value,
                                               iv_text.value, bit_count);
    else if (decrypt)
        QKSecurityExecBlockDecryptWithKey(context, text.value, name.value, key_text.value, iv_text.value, bit_count);
    else
        QKSecurityExecBlockEncryptWithKey(context, text.value, name.value, key_text.value, iv_text.value, bit_count);
}

// ---------------------------------------------------------------------------------------
// accept

QKAccept::~QKAccept() {
    delete port;
    delete message;
}

// Reads an optional socket sort, filler words, the port, the message and an optional verification
// clause. The sorts are tested in an else chain, so secure and datagram are not both set by one
// statement.
int QKAccept::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableSocketOptions, kQKTokenTypePlain, 2))
        secure = true;
    else if (QKCommandSkipWord(tokenizer, kQKKeywordTableSocketOptions, kQKTokenTypePlain, 1))
        datagram = true;
    // One call skips one word out of its list, so the loop makes three calls, and each word may be
    // missing. The order is fixed: "connections on port", "on port" and "port" pass, but "port on"
    // leaves "on" to be read as the port expression.
    for (const char *word : {"connections", "on", "port"})
        SkipText(tokenizer, {word});
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorAcceptOperand, port) == 0)
        return 0;
    // This "with" leads in the message and may be left out. The one tested further down, after the
    // message, can only start the verification clause.
    SkipWith(tokenizer);
    SkipText(tokenizer, {"message", "callback", "empty", "keyword", "new"});
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorAcceptOperand, message) == 0)
        return 0;
    if (SkipWith(tokenizer)) {
        if (!SkipText(tokenizer, {"verification"}))
            return QKCommandFail(tokenizer, kQKParseErrorOpenMessage);
        verify = true;
    } else if (SkipText(tokenizer, {"without"})) {
        if (!SkipText(tokenizer, {"verification"}))
            return QKCommandFail(tokenizer, kQKParseErrorOpenMessage);
        verify = false;
    }
    return 1;
}

void QKAccept::exec(QKExecutionContext &context) {
    uint32_t number = 0;
    QKValueHolder<QKNameRef> name;
    // Port and message are both required, and both are evaluated before any listening starts.
    if (!context.evalNumericExprAsUnsignedInteger(port, kQKExecErrorAcceptOperand, number) ||
        !context.evalExprAsName(message, kQKExecErrorAcceptOperand, name.value))
        return;
    // A port is 16 bits: a larger number would listen on another port than the one named.
    if (number > 65535) {
        // Without this test the cast below would keep the low 16 bits: 65616 is 65536 + 80 and
        // would become port 80. The problem is reported in the result, not thrown.
        context.setTheResultToCString("not a valid port");
        return;
    }
    // verify is passed for secure connections alone; parse accepts the clause for the others,
    // where it has no effect.
    if (secure)
        QKNetworkExecAcceptSecureConnectionsOnPort(context, uint16_t(number), name.value, verify);
    else if (datagram)
        QKNetworkExecAcceptDatagramConnectionsOnPort(context, uint16_t(number), name.value);
    else
        QKNetworkExecAcceptConnectionsOnPort(context, uint16_t(number), name.value);
}

// ---------------------------------------------------------------------------------------
// load, unload and post

QKUrlCommand::~QKUrlCommand() {
    delete url;
    delete message;
    delete data;
}

// Post reads its data and "to" before the url that the three statements share. Only load may go on
// with a callback message, so for unload and post a following "with" stays unread.
int QKUrlCommand::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (code == kQKStatementCodePost) {
        if (QKCommandParseOperand(tokenizer, false, kQKParseErrorPostData, data) == 0)
            return 0;
        if (!QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeTo))
            return QKCommandFail(tokenizer, kQKParseErrorPostTo);
    }
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeChunk, 30);
    // The operand is the same for all three, but each statement reports a missing url with its own
    // number.
    uint16_t error = code == kQKStatementCodeLoad     ? kQKParseErrorLoadUrl
                     : code == kQKStatementCodeUnload ? kQKParseErrorUnloadUrl
                                                      : kQKParseErrorPostUrl;
    if (QKCommandParseOperand(tokenizer, false, error, url) == 0)
        return 0;
    if (code == kQKStatementCodeLoad && SkipWith(tokenizer)) {
        SkipText(tokenizer, {"message", "callback", "empty", "keyword", "new"});
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorLoadMessage, message);
    }
    return 1;
}

void QKUrlCommand::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> address;
    if (code == kQKStatementCodePost) {
        // The data is taken as a value, not forced to text, and is evaluated before the address.
        // This branch has to return, since the rest of the method is for load and unload.
        QKValueHolder<QKValueRef> value;
        if (!context.evalExprAsValue(data, kQKExecErrorPostData, value.value) ||
            !context.evalExprAsString(url, kQKExecErrorPostUrl, address.value))
            return;
        QKNetworkExecPostToUrl(context, value.value, address.value);
        return;
    }
    QKValueHolder<QKNameRef> callback;
    // The callback is evaluated ahead of the address, and only for load: message is never filled
    // for unload.
    if (code == kQKStatementCodeLoad && !context.evalOptionalExprAsName(message, kQKExecErrorLoadMessage, callback.value))
        return;
    if (!context.evalExprAsString(url, kQKExecErrorLoadUrl, address.value))
        return;
    if (code == kQKStatementCodeLoad)
        QKNetworkExecLoadUrl(context, address.value, callback.value);
    else
        QKNetworkExecUnloadUrl(context, address.value);
}

// ---------------------------------------------------------------------------------------
// reply and request

QKReply::~QKReply() {
    delete text;
    delete keyword;
}

int QKReply::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // Whether one of these words was present is the whole choice between an error reply and a
    // normal one. They are consumed here, so the text starts right behind them.
    error = SkipText(tokenizer, {"error", "dialog", "dialogs"});
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorReplyText, text) == 0)
        return 0;
    if (!SkipWith(tokenizer))
        return 1;
    SkipText(tokenizer, {"message", "callback", "empty", "keyword", "new"});
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorReplyKeyword, keyword);
}

void QKReply::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> reply, word;
    if (!context.evalExprAsString(text, kQKExecErrorReplyText, reply.value))
        return;
    // An error reply carries only the text. A keyword that was parsed with it is not evaluated,
    // and exec returns before the optional operand below.
    if (error) {
        QKScriptingExecReplyError(context, reply.value);
        return;
    }
    if (context.evalOptionalExprAsString(keyword, kQKExecErrorReplyKeyword, word.value))
        QKScriptingExecReply(context, reply.value, word.value);
}

QKRequest::~QKRequest() {
    delete text;
    delete program;
}

// Two statements in one: an event request, introduced by word 1 of the event table, and a request
// sent to a program. text is the optional "with" operand in the first and the required message in
// the second.
int QKRequest::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableRequestEvents, kQKTokenTypePlain, 1)) {
        if (tokenizer.peekKind() == kQKTokenKindOther)
            return QKCommandFail(tokenizer, kQKParseErrorRequestNothing);
        const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableRequestEvents);
        if (entry == nullptr)
            return QKCommandFail(tokenizer, kQKParseErrorRequestWord);
        // exec tells the two forms apart by this value alone, with 0 meaning the program form.
        // Event words therefore need codes other than 0; one with 0 would be run as a request to a
        // program, with program still null.
        event = entry->which;
        if (!SkipWith(tokenizer))
            return 1;
        SkipText(tokenizer, {"message", "callback", "empty", "keyword", "new"});
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorRequestText, text);
    }
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorRequestText, text) == 0)
        return 0;
    // The words between the text and the program are all optional and are skipped in this order,
    // so "from program", "of application" or nothing at all leads to the program expression.
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeFrom);
    QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOf);
    SkipText(tokenizer, {"program", "process", "application"});
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorRequestProgram, program);
}

void QKRequest::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> first, second;
    if (event != 0) {
        // The text is optional here because the event form may end after the event word. Nothing
        // is requested if its evaluation fails.
        if (context.evalOptionalExprAsString(text, kQKExecErrorRequestKeyword, first.value))
            QKScriptingExecRequestAppleEvent(context, event, first.value);
        return;
    }
    // Both operands are required in this form. The && keeps the order, text before program, and a
    // failure in either skips the request.
    if (context.evalExprAsString(text, kQKExecErrorRequestText, first.value) &&
        context.evalExprAsString(program, kQKExecErrorRequestProgram, second.value))
        QKScriptingExecRequestFromProgram(context, first.value, second.value);
}
