// The instance tables of the function templates, one record per function code. An
// operation whose module is not built yet is kQKExecOpMissing: the function then fails
// cleanly, without an answer. Each record's kinds are checked against the function it
// names at compile time.

#include "script/function_templates.h"

#include "exec/arrays.h"
#include "exec/datetime.h"
#include "exec/engine_functions.h"
#include "exec/datetime_convert.h"
#include "exec/files.h"
#include "exec/filters.h"
#include "exec/interface_functions.h"
#include "exec/legacy.h"
#include "exec/logic.h"
#include "exec/math.h"
#include "exec/multimedia.h"
#include "exec/scripting.h"
#include "exec/security.h"
#include "exec/strings.h"
#include "exec/pasteboard.h"
#include "exec/text_module.h"
#include "syntax/function_classes.h"

#include <iterator>

namespace {

using namespace QKTableKinds;

// The date functions are the date properties' texts in their default form.
void QKTemplateEvalDateText(QKExecutionContext &ctx, bool (*format)(QKExecutionContext &, uint32_t, QKStringRef &),
                            QKStringRef &r_text) {
    r_text = nullptr;
    if (!format(ctx, 0, r_text))
        ctx.status = kQKExecutionStatusError;
}
void QKTemplateEvalDate(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKTemplateEvalDateText(ctx, QKDateTimeFormatDate, r_text);
}
void QKTemplateEvalTime(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKTemplateEvalDateText(ctx, QKDateTimeFormatTime, r_text);
}
void QKTemplateEvalDateFormat(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKTemplateEvalDateText(ctx, QKDateTimeDateFormat, r_text);
}
void QKTemplateEvalMonthNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKTemplateEvalDateText(ctx, QKDateTimeMonthNames, r_text);
}
void QKTemplateEvalWeekDayNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKTemplateEvalDateText(ctx, QKDateTimeWeekDayNames, r_text);
}

} // namespace

#define QK_UNARY(c, w, m, pe, ok, ee, ak, op)                                                                          \
    {.code = c,                                                                                                        \
     .words = w,                                                                                                       \
     .method = {m, 2},                                                                                                 \
     .parse_error = pe,                                                                                                \
     .operand_kind = ok,                                                                                               \
     .eval_error = ee,                                                                                                 \
     .answer_kind = ak,                                                                                                \
     .operation = op}
#define QK_NULLARY(c, w, m, ak, op)                                                                                    \
    {.code = c,                                                                                                        \
     .words = w,                                                                                                       \
     .method = {m, 1},                                                                                                 \
     .parse_error = kQKParseErrorNoParameters,                                                                         \
     .operand_kind = 0,                                                                                                \
     .eval_error = 0,                                                                                                  \
     .answer_kind = ak,                                                                                                \
     .operation = op}
#define QK_STATISTICS(c, w, m, pe, ee, op)                                                                             \
    {.code = c, .words = w, .method = {m, 2}, .parse_error = pe, .eval_error = ee, .operation = op}

extern constexpr QKFunctionTemplateInfo kQKUnaryFunctions[] = {
    QK_UNARY(1, "abs", "Math.Abs", 3, kDouble, 3, kDouble, QKExecOp<QKMathEvalAbs>),
    QK_UNARY(2, "acos", "Math.Acos", 5, kDouble, 6, kDouble, QKExecOp<QKMathEvalAcos>),
    QK_UNARY(3, "aliasreference", "Files.AliasReference", 9, kString, 13, kString, QKExecOp<QKFilesEvalAliasReference>),
    QK_UNARY(7, "asin", "Math.Asin", 18, kDouble, 26, kDouble, QKExecOp<QKMathEvalAsin>),
    QK_UNARY(8, "atan", "Math.Atan", 23, kDouble, 34, kDouble, QKExecOp<QKMathEvalAtan>),
    QK_UNARY(13, "base64decode", "Filters.Base64Decode", 25, kString, 37, kData, QKExecOp<QKFiltersEvalBase64Decode>),
    QK_UNARY(14, "base64encode", "Filters.Base64Encode", 26, kData, 38, kString, QKExecOp<QKFiltersEvalBase64Encode>),
    QK_UNARY(15, "bididirection", "Strings.BidiDirection", 552, kString, 844, kString, QKExecOp<QKStringsEvalBidiDirection>),
    QK_UNARY(22, "bytetonum", "Strings.ByteToNum", 475, kString, 667, kInteger, QKExecOp<QKStringsEvalByteToNum>),
    QK_UNARY(23, "ceil ceiling", "Math.Ceil", 554, kDouble, 861, kDouble, QKExecOp<QKMathEvalCeil>),
    QK_UNARY(24, "chartonum", "Strings.CharToNum", 31, kValue, 59, kValue, QKExecOp<QKStringsEvalCharToNum>),
    QK_UNARY(45, "compress", "Filters.Compress", 54, kData, 114, kData, QKExecOp<QKFiltersEvalCompress>),
    QK_UNARY(49, "cos", "Math.Cos", 64, kDouble, 129, kDouble, QKExecOp<QKMathEvalCos>),
    QK_UNARY(52, "decompress", "Filters.Decompress", 74, kData, 140, kData, QKExecOp<QKFiltersEvalDecompress>),
    QK_UNARY(62, "qkencrypt", "Security.Encrypt", 96, kString, 180, kString, QKExecOp<QKSecurityEvalEncrypt>),
    QK_UNARY(65, "exp", "Math.Exp", 120, kDouble, 195, kDouble, QKExecOp<QKMathEvalExp>),
    QK_UNARY(66, "exp1", "Math.Exp1", 100, kDouble, 184, kDouble, QKExecOp<QKMathEvalExp1>),
    QK_UNARY(67, "exp10", "Math.Exp10", 99, kDouble, 182, kDouble, QKExecOp<QKMathEvalExp10>),
    QK_UNARY(68, "exp2", "Math.Exp2", 101, kDouble, 186, kDouble, QKExecOp<QKMathEvalExp2>),
    QK_UNARY(69, "extents", "Arrays.Extents", 121, kArray, 197, kString, QKExecOp<QKArraysEvalExtents>),
    QK_UNARY(71, "flushevents", "Interface.FlushEvents", 135, kName, 212, kString, QKExecOp<QKInterfaceEvalFlushEvents>),
    QK_UNARY(72, "floor", "Math.Floor", 553, kDouble, 860, kDouble, QKExecOp<QKMathEvalFloor>),
    QK_UNARY(74, "fontlanguage", "Text.FontLanguage", 137, kString, 215, kName, QKExecOp<QKTextEvalFontLanguage>),
    QK_UNARY(76, "fontsizes", "Text.FontSizes", 138, kString, 215, kString, QKExecOp<QKTextEvalFontSizes>),
    QK_UNARY(89, "globalloc", "Interface.GlobalLoc", 149, kPoint, 225, kPoint, QKExecOp<QKInterfaceEvalGlobalLoc>),
    QK_UNARY(92, "hasmemory", "Legacy.HasMemory", 177, kUnsigned, 244, kBool, QKExecOp<QKLegacyEvalHasMemory>),
    QK_UNARY(94, "hostaddress", "Network.HostAddress", 180, kName, 247, kString, QKExecOp<QKNetworkEvalHostAddress>),
    QK_UNARY(95, "hostaddresstoname", "Network.HostAddressToName", 181, kString, 248, kString, QKExecOp<QKNetworkEvalHostAddressToName>),
    QK_UNARY(100, "isnumber", "Legacy.IsNumber", 207, kString, 273, kBool, QKExecOp<QKLegacyEvalIsNumber>),
    QK_UNARY(101, "isotomac", "Filters.IsoToMac", 208, kData, 274, kData, QKExecOp<QKFiltersEvalIsoToMac>),
    QK_UNARY(105, "len length", "Strings.Length", 213, kString, 281, kInteger, QKExecOp<QKStringsEvalLength>),
    QK_UNARY(108, "ln", "Math.Ln", 215, kDouble, 286, kDouble, QKExecOp<QKMathEvalLn>),
    QK_UNARY(109, "ln1", "Math.Ln1", 214, kDouble, 284, kDouble, QKExecOp<QKMathEvalLn1>),
    QK_UNARY(110, "localloc", "Interface.LocalLoc", 221, kPoint, 290, kPoint, QKExecOp<QKInterfaceEvalLocalLoc>),
    QK_UNARY(112, "log10", "Math.Log10", 224, kDouble, 291, kDouble, QKExecOp<QKMathEvalLog10>),
    QK_UNARY(113, "log2", "Math.Log2", 225, kDouble, 293, kDouble, QKExecOp<QKMathEvalLog2>),
    QK_UNARY(114, "longfilepath", "Files.LongFilePath", 226, kString, 295, kString, QKExecOp<QKFilesEvalLongFilePath>),
    QK_UNARY(115, "mactoiso", "Filters.MacToIso", 227, kData, 296, kData, QKExecOp<QKFiltersEvalMacToIso>),
    QK_UNARY(123, "md5digest", "Filters.MD5Digest", 241, kData, 308, kData, QKExecOp<QKFiltersEvalMD5Digest>),
    QK_UNARY(128, "merge", "Strings.Merge", 244, kString, 310, kString, QKExecOp<QKStringsEvalMerge>),
    QK_UNARY(147, "nativechartonum", "Strings.CharToNum", 31, kString, 59, kUnsigned, QKExecOp<QKStringsEvalNativeCharToNum>),
    QK_UNARY(148, "numtochar", "Strings.NumToChar", 257, kUnsigned, 341, kValue, QKExecOp<QKStringsEvalNumToChar>),
    QK_UNARY(149, "numtonativechar", "Strings.NumToChar", 257, kUnsigned, 341, kString, QKExecOp<QKStringsEvalNumToNativeChar>),
    QK_UNARY(150, "numtocodepoint", "Strings.NumToChar", 257, kUnsigned, 341, kString, QKExecOp<QKStringsEvalNumToCodepoint>),
    QK_UNARY(151, "numtobyte", "Strings.NumToByte", 474, kInteger, 668, kData, QKExecOp<QKStringsEvalNumToByte>),
    QK_UNARY(160, "peeraddress", "Network.PeerAddress", 271, kName, 247, kString, QKExecOp<QKNetworkEvalPeerAddress>),
    QK_UNARY(162, "param", "Engine.Param", 266, kInteger, 381, kValue, QKExecOp<QKEngineEvalParam>),
    QK_UNARY(175, "random", "Math.Random", 304, kDouble, 469, kDouble, QKExecOp<QKMathEvalRandom>),
    QK_UNARY(203, "shell", "Files.Shell", 377, kString, 540, kString, QKExecOp<QKFilesEvalShell>),
    QK_UNARY(205, "shortfilepath", "Files.ShortFilePath", 378, kString, 542, kString, QKExecOp<QKFilesEvalShortFilePath>),
    QK_UNARY(206, "sin", "Math.Sin", 382, kDouble, 548, kDouble, QKExecOp<QKMathEvalSin>),
    QK_UNARY(210, "specialfolderpath", "Files.SpecialFolderPath", 386, kString, 553, kString, QKExecOp<QKFilesEvalSpecialFolderPath>),
    QK_UNARY(211, "sqrt", "Math.Sqrt", 387, kDouble, 554, kDouble, QKExecOp<QKMathEvalSqrt>),
    QK_UNARY(218, "tan", "Math.Tan", 415, kDouble, 588, kDouble, QKExecOp<QKMathEvalTan>),
    QK_UNARY(238, "lower tolower", "Strings.ToLower", 420, kString, 597, kString, QKExecOp<QKStringsEvalToLower>),
    QK_UNARY(239, "toupper upper", "Strings.ToUpper", 422, kString, 599, kString, QKExecOp<QKStringsEvalToUpper>),
    QK_UNARY(241, "transpose", "Arrays.TransposeMatrix", 423, kArray, 600, kArray, QKExecOp<QKArraysEvalTransposeMatrix>),
    QK_UNARY(243, "trunc", "Math.Trunc", 424, kDouble, 602, kDouble, QKExecOp<QKMathEvalTrunc>),
    QK_UNARY(244, "codepointtonum", "Strings.CharToNum", 31, kString, 59, kUnsigned, QKExecOp<QKStringsEvalCodepointToNum>),
    QK_UNARY(247, "urldecode", "Filters.UrlDecode", 437, kString, 614, kString, QKExecOp<QKFiltersEvalUrlDecode>),
    QK_UNARY(248, "urlencode", "Filters.UrlEncode", 438, kString, 615, kString, QKExecOp<QKFiltersEvalUrlEncode>),
    QK_UNARY(249, "urlstatus", "Network.UrlStatus", 439, kString, 616, kString, QKExecOp<QKNetworkEvalUrlStatus>),
    QK_UNARY(258, "deleteregistry", "Files.DeleteRegistry", 376, kString, 537, kBool, QKExecOp<QKFilesEvalDeleteRegistry>),
    QK_UNARY(259, "listregistry", "Files.ListRegistry", 376, kString, 537, kString, QKExecOp<QKFilesEvalListRegistry>),
    QK_UNARY(262, "arraydecode", "Arrays.ArrayDecode", 476, kData, 671, kArray, QKExecOp<QKArraysEvalArrayDecode>),
    QK_UNARY(263, "randombytes", "Security.RandomBytes", 497, kUnsigned, 717, kData, QKExecOp<QKSecurityEvalRandomBytes>),
    QK_UNARY(264, "sha1digest", "Filters.SHA1Digest", 498, kData, 718, kData, QKExecOp<QKFiltersEvalSHA1Digest>),
};
extern constexpr QKFunctionTemplateInfo kQKNullaryFunctions[] = {
    QK_NULLARY(50, "date", "DateTime.Date", kString, QKExecOp<QKTemplateEvalDate>),
    QK_NULLARY(51, "dateformat", "DateTime.DateFormat", kString, QKExecOp<QKTemplateEvalDateFormat>),
    QK_NULLARY(129, "millisec millisecond milliseconds millisecs", "DateTime.Milliseconds", kDouble, QKExecOp<QKDateTimeEvalMilliseconds>),
    QK_NULLARY(131, "monthnames", "DateTime.MonthNames", kString, QKExecOp<QKTemplateEvalMonthNames>),
    QK_NULLARY(191, "sec seconds secs", "DateTime.Seconds", kDouble, QKExecOp<QKDateTimeEvalSeconds>),
    QK_NULLARY(236, "tick ticks", "DateTime.Ticks", kDouble, QKExecOp<QKDateTimeEvalTicks>),
    QK_NULLARY(237, "time", "DateTime.Time", kString, QKExecOp<QKTemplateEvalTime>),
    QK_NULLARY(254, "weekdaynames", "DateTime.WeekDayNames", kString, QKExecOp<QKTemplateEvalWeekDayNames>),
    QK_NULLARY(18, "buildnumber", "Engine.BuildNumber", kInteger, QKExecOp<QKEngineEvalBuildNumber>),
    QK_NULLARY(43, "commandnames", "Engine.CommandNames", kString, QKExecOp<QKEngineEvalCommandNames>),
    QK_NULLARY(46, "constantnames", "Engine.ConstantNames", kString, QKExecOp<QKEngineEvalConstantNames>),
    QK_NULLARY(63, "environment", "Engine.Environment", kName, QKExecOp<QKEngineEvalEnvironment>),
    QK_NULLARY(85, "functionnames", "Engine.FunctionNames", kString, QKExecOp<QKEngineEvalFunctionNames>),
    QK_NULLARY(90, "globalnames globals", "Engine.GlobalNames", kString, QKExecOp<QKEngineEvalGlobalNames>),
    QK_NULLARY(98, "interrupt", "Engine.Interrupt", kBool, QKExecOp<QKEngineEvalInterrupt>),
    QK_NULLARY(111, "localnames", "Engine.LocalNames", kString, QKExecOp<QKEngineEvalLocalNames>),
    QK_NULLARY(116, "machine", "Engine.Machine", kString, QKExecOp<QKEngineEvalMachine>),
    QK_NULLARY(124, "me", "Engine.Me", kString, QKExecOp<QKEngineEvalMe>),
    QK_NULLARY(163, "params", "Engine.Params", kString, QKExecOp<QKEngineEvalParams>),
    QK_NULLARY(164, "paramcount", "Engine.ParamCount", kInteger, QKExecOp<QKEngineEvalParamCount>),
    QK_NULLARY(165, "pendingmessages", "Engine.PendingMessages", kString, QKExecOp<QKEngineEvalPendingMessages>),
    QK_NULLARY(166, "platform", "Engine.Platform", kName, QKExecOp<QKEngineEvalPlatform>),
    QK_NULLARY(170, "processor", "Engine.Processor", kName, QKExecOp<QKEngineEvalProcessor>),
    QK_NULLARY(171, "propertynames", "Engine.PropertyNames", kString, QKExecOp<QKEngineEvalPropertyNames>),
    QK_NULLARY(179, "result", "Engine.Result", kValue, QKExecOp<QKEngineEvalResult>),
    QK_NULLARY(216, "syserror", "Engine.SysError", kUnsigned, QKExecOp<QKEngineEvalSysError>),
    QK_NULLARY(217, "systemversion", "Engine.SystemVersion", kString, QKExecOp<QKEngineEvalSystemVersion>),
    QK_NULLARY(251, "variablenames", "Engine.VariableNames", kString, QKExecOp<QKEngineEvalVariableNames>),
    QK_NULLARY(252, "version", "Engine.Version", kName, QKExecOp<QKEngineEvalVersion>),
    QK_NULLARY(54, "directories folders", "Files.Directories", kString, QKExecOp<QKFilesEvalDirectories>),
    QK_NULLARY(55, "diskspace", "Files.DiskSpace", kDouble, QKExecOp<QKFilesEvalDiskSpace>),
    QK_NULLARY(59, "drivernames", "Files.DriverNames", kString, QKExecOp<QKFilesEvalDriverNames>),
    QK_NULLARY(60, "drives volumes", "Files.Drives", kString, QKExecOp<QKFilesEvalDrives>),
    QK_NULLARY(70, "files", "Files.Files", kString, QKExecOp<QKFilesEvalFiles>),
    QK_NULLARY(153, "openfiles", "Files.OpenFiles", kString, QKExecOp<QKFilesEvalOpenFiles>),
    QK_NULLARY(154, "openprocesses", "Files.OpenProcesses", kString, QKExecOp<QKFilesEvalOpenProcesses>),
    QK_NULLARY(155, "openprocessids", "Files.OpenProcessesIds", kString, QKExecOp<QKFilesEvalOpenProcessesIds>),
    QK_NULLARY(169, "processid", "Files.ProcessId", kInteger, QKExecOp<QKFilesEvalProcessId>),
    QK_NULLARY(220, "tempname", "Files.TempName", kString, QKExecOp<QKFilesEvalTempName>),
    QK_NULLARY(21, "capslockkey", "Interface.CapsLockKey", kName, QKExecOp<QKInterfaceEvalCapsLockKey>),
    QK_NULLARY(26, "clickchar", "Interface.ClickChar", kString, QKExecOp<QKInterfaceEvalClickChar>),
    QK_NULLARY(27, "clickcharchunk", "Interface.ClickCharChunk", kString, QKExecOp<QKInterfaceEvalClickCharChunk>),
    QK_NULLARY(28, "clickchunk", "Interface.ClickChunk", kString, QKExecOp<QKInterfaceEvalClickChunk>),
    QK_NULLARY(29, "clickfield", "Interface.ClickField", kString, QKExecOp<QKInterfaceEvalClickField>),
    QK_NULLARY(30, "clickh", "Interface.ClickH", kInteger, QKExecOp<QKInterfaceEvalClickH>),
    QK_NULLARY(31, "clickline", "Interface.ClickLine", kString, QKExecOp<QKInterfaceEvalClickLine>),
    QK_NULLARY(32, "clickloc", "Interface.ClickLoc", kString, QKExecOp<QKInterfaceEvalClickLoc>),
    QK_NULLARY(33, "clickstack", "Interface.ClickStack", kString, QKExecOp<QKInterfaceEvalClickStack>),
    QK_NULLARY(34, "clicktext", "Interface.ClickText", kString, QKExecOp<QKInterfaceEvalClickText>),
    QK_NULLARY(35, "clickv", "Interface.ClickV", kInteger, QKExecOp<QKInterfaceEvalClickV>),
    QK_NULLARY(39, "colornames", "Interface.ColorNames", kString, QKExecOp<QKInterfaceEvalColorNames>),
    QK_NULLARY(41, "cmdkey commandkey", "Interface.CommandKey", kName, QKExecOp<QKInterfaceEvalCommandKey>),
    QK_NULLARY(47, "controlkey ctrlkey", "Interface.ControlKey", kName, QKExecOp<QKInterfaceEvalControlKey>),
    QK_NULLARY(73, "focusedobject", "Interface.FocusedObject", kString, QKExecOp<QKInterfaceEvalFocusedObject>),
    QK_NULLARY(79, "foundchunk", "Interface.FoundChunk", kString, QKExecOp<QKInterfaceEvalFoundChunk>),
    QK_NULLARY(80, "foundfield", "Interface.FoundField", kString, QKExecOp<QKInterfaceEvalFoundField>),
    QK_NULLARY(81, "foundline", "Interface.FoundLine", kString, QKExecOp<QKInterfaceEvalFoundLine>),
    QK_NULLARY(82, "foundloc", "Interface.FoundLoc", kString, QKExecOp<QKInterfaceEvalFoundLoc>),
    QK_NULLARY(83, "foundtext", "Interface.FoundText", kString, QKExecOp<QKInterfaceEvalFoundText>),
    QK_NULLARY(104, "keysdown", "Interface.KeysDown", kString, QKExecOp<QKInterfaceEvalKeysDown>),
    QK_NULLARY(117, "mainstacks", "Interface.MainStacks", kString, QKExecOp<QKInterfaceEvalMainStacks>),
    QK_NULLARY(133, "mousechar", "Interface.MouseChar", kString, QKExecOp<QKInterfaceEvalMouseChar>),
    QK_NULLARY(134, "mousecharchunk", "Interface.MouseCharChunk", kString, QKExecOp<QKInterfaceEvalMouseCharChunk>),
    QK_NULLARY(135, "mousechunk", "Interface.MouseChunk", kString, QKExecOp<QKInterfaceEvalMouseChunk>),
    QK_NULLARY(136, "mouseclick", "Interface.MouseClick", kBool, QKExecOp<QKInterfaceEvalMouseClick>),
    QK_NULLARY(137, "mousecolor", "Interface.MouseColor", kColor, QKExecOp<QKInterfaceEvalMouseColor>),
    QK_NULLARY(138, "mousecontrol", "Interface.MouseControl", kString, QKExecOp<QKInterfaceEvalMouseControl>),
    QK_NULLARY(139, "mouseh", "Interface.MouseH", kInteger, QKExecOp<QKInterfaceEvalMouseH>),
    QK_NULLARY(140, "mouseline", "Interface.MouseLine", kString, QKExecOp<QKInterfaceEvalMouseLine>),
    QK_NULLARY(141, "mouseloc", "Interface.MouseLoc", kString, QKExecOp<QKInterfaceEvalMouseLoc>),
    QK_NULLARY(142, "mousestack", "Interface.MouseStack", kString, QKExecOp<QKInterfaceEvalMouseStack>),
    QK_NULLARY(143, "mousetext", "Interface.MouseText", kString, QKExecOp<QKInterfaceEvalMouseText>),
    QK_NULLARY(144, "mousev", "Interface.MouseV", kInteger, QKExecOp<QKInterfaceEvalMouseV>),
    QK_NULLARY(146, "movingcontrols", "Interface.MovingControls", kString, QKExecOp<QKInterfaceEvalMovingControls>),
    QK_NULLARY(157, "openstacks windows", "Interface.OpenStacks", kString, QKExecOp<QKInterfaceEvalOpenStacks>),
    QK_NULLARY(158, "altkey optionkey", "Interface.OptionKey", kName, QKExecOp<QKInterfaceEvalOptionKey>),
    QK_NULLARY(182, "screencolors", "Interface.ScreenColors", kDouble, QKExecOp<QKInterfaceEvalScreenColors>),
    QK_NULLARY(183, "screendepth", "Interface.ScreenDepth", kInteger, QKExecOp<QKInterfaceEvalScreenDepth>),
    QK_NULLARY(184, "screenloc", "Interface.ScreenLoc", kString, QKExecOp<QKInterfaceEvalScreenLoc>),
    QK_NULLARY(185, "screenname", "Interface.ScreenName", kName, QKExecOp<QKInterfaceEvalScreenName>),
    QK_NULLARY(194, "selectedfield", "Interface.SelectedField", kString, QKExecOp<QKInterfaceEvalSelectedField>),
    QK_NULLARY(195, "selectedimage", "Interface.SelectedImage", kString, QKExecOp<QKInterfaceEvalSelectedImage>),
    QK_NULLARY(199, "selectedgraphic selectedobject selectedobjects selobj selobjs", "Interface.SelectedObject", kString, QKExecOp<QKInterfaceEvalSelectedObject>),
    QK_NULLARY(204, "shiftkey", "Interface.ShiftKey", kName, QKExecOp<QKInterfaceEvalShiftKey>),
    QK_NULLARY(212, "stacks", "Interface.Stacks", kString, QKExecOp<QKInterfaceEvalStacks>),
    QK_NULLARY(253, "waitdepth", "Interface.WaitDepth", kInteger, QKExecOp<QKInterfaceEvalWaitDepth>),
    QK_NULLARY(93, "heapspace", "Legacy.HeapSpace", kInteger, QKExecOp<QKLegacyEvalHeapSpace>),
    QK_NULLARY(126, "menubutton menuobject", "Legacy.MenuObject", kString, QKExecOp<QKLegacyEvalMenuObject>),
    QK_NULLARY(127, "menus", "Legacy.Menus", kString, QKExecOp<QKLegacyEvalMenus>),
    QK_NULLARY(188, "screentype", "Legacy.ScreenType", kName, QKExecOp<QKLegacyEvalScreenType>),
    QK_NULLARY(189, "screenvendor", "Legacy.ScreenVendor", kName, QKExecOp<QKLegacyEvalScreenVendor>),
    QK_NULLARY(213, "stackspace", "Legacy.StackSpace", kInteger, QKExecOp<QKLegacyEvalStackSpace>),
    QK_NULLARY(145, "movie movies", "Multimedia.Movie", kString, QKExecOp<QKMultimediaEvalMovie>),
    QK_NULLARY(172, "qteffects", "Multimedia.QTEffects", kString, QKExecOp<QKMultimediaEvalQTEffects>),
    QK_NULLARY(173, "qtversion", "Multimedia.QTVersion", kString, QKExecOp<QKMultimediaEvalQTVersion>),
    QK_NULLARY(176, "recordcompressiontypes", "Multimedia.RecordCompressionTypes", kString, QKExecOp<QKMultimediaEvalRecordCompressionTypes>),
    QK_NULLARY(177, "recordloudness", "Multimedia.RecordLoudness", kInteger, QKExecOp<QKMultimediaEvalRecordLoudness>),
    QK_NULLARY(209, "sound", "Multimedia.Sound", kString, QKExecOp<QKMultimediaEvalSound>),
    QK_NULLARY(20, "cachedurl cachedurls", "Network.CachedUrls", kString, QKExecOp<QKNetworkEvalCachedUrls>),
    QK_NULLARY(56, "dnsservers", "Network.DNSServers", kString, QKExecOp<QKNetworkEvalDNSServers>),
    QK_NULLARY(96, "hostname", "Network.HostName", kString, QKExecOp<QKNetworkEvalHostName>),
    QK_NULLARY(156, "opensockets", "Network.OpenSockets", kString, QKExecOp<QKNetworkEvalOpenSockets>),
    QK_NULLARY(36, "clipboard", "Pasteboard.Clipboard", kName, QKExecOp<QKPasteboardEvalClipboard>),
    QK_NULLARY(57, "dragdestination", "Pasteboard.DragDestination", kString, QKExecOp<QKPasteboardEvalDragDestination>),
    QK_NULLARY(58, "dragsource", "Pasteboard.DragSource", kString, QKExecOp<QKPasteboardEvalDragSource>),
    QK_NULLARY(61, "dropchunk", "Pasteboard.DropChunk", kString, QKExecOp<QKPasteboardEvalDropChunk>),
    QK_NULLARY(4, "alternatelanguages", "Scripting.AlternateLanguages", kString,
               QKExecOp<QKScriptingEvalAlternateLanguages>),
    QK_NULLARY(25, "ciphernames", "Security.CipherNames", kString, QKExecOp<QKSecurityEvalCipherNames>),
};
extern const QKStatisticsFunctionInfo kQKStatisticsFunctions[] = {
    QK_STATISTICS(6, "arithmeticmean average avg mean", "Math.ArithmeticMean", 24, 36, QKMathEvalArithmeticMean),
    QK_STATISTICS(10, "averagedeviation avgdev", "Math.AverageDeviation", 24, 36, QKMathEvalAverageDeviation),
    QK_STATISTICS(88, "geometricmean", "Math.GeometricMean", 526, 791, QKMathEvalGeometricMean),
    QK_STATISTICS(91, "harmonicmean", "Math.HarmonicMean", 527, 792, QKMathEvalHarmonicMean),
    QK_STATISTICS(121, "max", "Math.Max", 239, 306, QKMathEvalMax),
    QK_STATISTICS(125, "median", "Math.Median", 243, 309, QKMathEvalMedian),
    QK_STATISTICS(130, "min", "Math.Min", 245, 316, QKMathEvalMin),
    QK_STATISTICS(167, "popstddev populationstandarddeviation", "Math.PopulationStdDev", 528, 793, QKMathEvalPopulationStdDev),
    QK_STATISTICS(168, "populationvariance popvariance", "Math.PopulationVariance", 529, 794, QKMathEvalPopulationVariance),
    QK_STATISTICS(207, "samplestandarddeviation sampstddev standarddeviation stddev", "Math.SampleStdDev", 400, 574, QKMathEvalSampleStdDev),
    QK_STATISTICS(208, "samplevariance sampvariance variance", "Math.SampleVariance", 530, 795, QKMathEvalSampleVariance),
    QK_STATISTICS(215, "sum", "Math.Sum", 408, 584, QKMathEvalSum),
};

#undef QK_UNARY
#undef QK_NULLARY
#undef QK_STATISTICS

extern const uint32_t kQKUnaryFunctionCount = std::size(kQKUnaryFunctions);
extern const uint32_t kQKNullaryFunctionCount = std::size(kQKNullaryFunctions);
extern const uint32_t kQKStatisticsFunctionCount = std::size(kQKStatisticsFunctions);

namespace {

// Each record's kinds are those of the function it names.
template <size_t N> constexpr bool QKFunctionTableIsConsistent(const QKFunctionTemplateInfo (&table)[N], uint8_t arity) {
    for (const QKFunctionTemplateInfo &info : table) {
        if (!QKExecOperationIsBuilt(info.operation))
            continue;
        if (info.operation.arity != arity || !QKExecKindsFit(info.answer_kind, info.operation.answer_kind))
            return false;
        if (arity == 1 && !QKExecKindsFit(info.operand_kind, info.operation.operand_kinds[0]))
            return false;
    }
    return true;
}
static_assert(QKFunctionTableIsConsistent(kQKUnaryFunctions, 1), "one-parameter functions and their operations");
static_assert(QKFunctionTableIsConsistent(kQKNullaryFunctions, 0), "functions without parameters");
static_assert(std::size(kQKUnaryFunctions) == 67 && std::size(kQKNullaryFunctions) == 108 &&
                  std::size(kQKStatisticsFunctions) == 12,
              "the template instances");

} // namespace
