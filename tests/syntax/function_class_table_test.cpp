// Every function word against the table of the language's function words: one row a token
// with its words, its form, its parse errors and evaluation errors (in parameter order) and
// its operations (the one with the optional part first). The walk checks, for every row,
// the factory's class and record, one valid call of each shape of the form, the form's
// failing calls with the errors they leave, in order, and an evaluation whose parameters
// all fail, which must end with the class's evaluation error for the first parameter
// evaluated.

#include "script/function_templates.h"
#include "syntax/function_classes.h"

#include "script/expression_test_support.h"
#include "script/keywords.h"

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// All the columns are text, and numbers are compared as text too, so a code must be written
// without spaces or leading zeros. An empty column splits into no pieces, so a loop over its codes
// does nothing.
struct Row {
    // The spellings of one token, parted by single spaces. The first one stands for the row: it
    // gives the token, the key of a special grammar's calls and the call that is evaluated.
    const char *words;
    // The digits give the allowed numbers of parameters: P23 takes two or three, P013 none, one or
    // three, P6 six. T counts the same way in parentheses, and both T forms also stand alone after
    // "the". L takes any number, with L1 and L2 at least one or two. C needs a chunk and C0 can do
    // without; N takes nothing, and S has its calls looked up by word.
    const char *form;
    // The first code is the class error that "pe" stands for and, in a fixed function, the one
    // compared with the record. For unary and statistics functions the whole column is compared,
    // so their rows can hold one code only.
    const char *parse_errors;
    // The place in the list is the parameter's place, not the order of evaluation: baseconvert has
    // 40,41,39 and evaluates its last parameter first, so its failing call ends with 39.
    const char *eval_errors;
    // May be empty only where the class's check allows it: the fixed functions skip the comparison
    // then, but the nullary, unary and statistics branches of CheckRecord read the first operation
    // with at(0), which throws on an empty list.
    const char *operations; // " / " between two or three
};

// A word added to the keyword table as a function needs a place here, in the row of its token, or
// the coverage test fails. Words with the same record but different tokens keep rows of their own,
// as chartonum, nativechartonum and codepointtonum do. A new form also needs an entry in both call
// maps below.
const Row kRows[] = {
    {"capslockkey", "N", "141", "", "Interface.CapsLockKey"},
    {"clickchar", "N", "141", "", "Interface.ClickChar"},
    {"clickcharchunk", "N", "141", "", "Interface.ClickCharChunk"},
    {"clickchunk", "N", "141", "", "Interface.ClickChunk"},
    {"clickfield", "N", "141", "", "Interface.ClickField"},
    {"clickh", "N", "141", "", "Interface.ClickH"},
    {"clickline", "N", "141", "", "Interface.ClickLine"},
    {"clickloc", "N", "141", "", "Interface.ClickLoc"},
    {"clickstack", "N", "141", "", "Interface.ClickStack"},
    {"clicktext", "N", "141", "", "Interface.ClickText"},
    {"clickv", "N", "141", "", "Interface.ClickV"},
    {"colornames", "N", "141", "", "Interface.ColorNames"},
    {"cmdkey commandkey", "N", "141", "", "Interface.CommandKey"},
    {"controlkey ctrlkey", "N", "141", "", "Interface.ControlKey"},
    {"existence exists", "C", "142,124,125", "", "Interface.ThereIsAnObject"},
    {"flushevents", "P1", "135", "212", "Interface.FlushEvents"},
    {"focusedobject", "N", "141", "", "Interface.FocusedObject"},
    {"foundchunk", "N", "141", "", "Interface.FoundChunk"},
    {"foundfield", "N", "141", "", "Interface.FoundField"},
    {"foundline", "N", "141", "", "Interface.FoundLine"},
    {"foundloc", "N", "141", "", "Interface.FoundLoc"},
    {"foundtext", "N", "141", "", "Interface.FoundText"},
    {"globalloc", "P1", "149", "225", "Interface.GlobalLoc"},
    {"intersect", "S", "124,202,125", "267,747", "Interface.IntersectWithThreshold / Interface.Intersect"},
    {"keysdown", "N", "141", "", "Interface.KeysDown"},
    {"localloc", "P1", "221", "290", "Interface.LocalLoc"},
    {"mainstacks", "N", "141", "", "Interface.MainStacks"},
    {"mouse", "T01", "246", "323", "Interface.Mouse"},
    {"mousechar", "N", "141", "", "Interface.MouseChar"},
    {"mousecharchunk", "N", "141", "", "Interface.MouseCharChunk"},
    {"mousechunk", "N", "141", "", "Interface.MouseChunk"},
    {"mouseclick", "N", "141", "", "Interface.MouseClick"},
    {"mousecolor", "N", "141", "", "Interface.MouseColor"},
    {"mousecontrol", "N", "141", "", "Interface.MouseControl"},
    {"mouseh", "N", "141", "", "Interface.MouseH"},
    {"mouseline", "N", "141", "", "Interface.MouseLine"},
    {"mouseloc", "N", "141", "", "Interface.MouseLoc"},
    {"mousestack", "N", "141", "", "Interface.MouseStack"},
    {"mousetext", "N", "141", "", "Interface.MouseText"},
    {"mousev", "N", "141", "", "Interface.MouseV"},
    {"movingcontrols", "N", "141", "", "Interface.MovingControls"},
    {"openstacks windows", "N", "141", "", "Interface.OpenStacks"},
    {"altkey optionkey", "N", "141", "", "Interface.OptionKey"},
    {"screencolors", "N", "141", "", "Interface.ScreenColors"},
    {"screendepth", "N", "141", "", "Interface.ScreenDepth"},
    {"screenloc", "N", "141", "", "Interface.ScreenLoc"},
    {"screenname", "N", "141", "", "Interface.ScreenName"},
    {"screenrect", "N", "141", "", "Interface.ScreenRect"},
    {"screenrects", "N", "141", "", "Interface.ScreenRect"},
    {"selectedchunk", "C0", "142,124,125", "525", "Interface.SelectedChunkOf / Interface.SelectedChunk"},
    {"selectedfield", "N", "141", "", "Interface.SelectedField"},
    {"selectedimage", "N", "141", "", "Interface.SelectedImage"},
    {"selectedline selectedlines", "C0", "142,124,125", "525", "Interface.SelectedLineOf / Interface.SelectedLine"},
    {"selectedloc", "C0", "142,124,125", "525", "Interface.SelectedLocOf / Interface.SelectedLoc"},
    {"hilitedtext selectedtext selection", "C0", "142,124,125", "525", "Interface.SelectedTextOf / Interface.SelectedText"},
    {"selectedgraphic selectedobject selectedobjects selobj selobjs", "N", "141", "", "Interface.SelectedObject"},
    {"shiftkey", "N", "141", "", "Interface.ShiftKey"},
    {"stacks", "N", "141", "", "Interface.Stacks"},
    {"currentwindow topstack topwindow", "P01", "421", "598", "Interface.TopStackOf / Interface.TopStack"},
    {"waitdepth", "N", "141", "", "Interface.WaitDepth"},
    {"within", "S", "124,451,452,125", "627,628", "Interface.Within"},
    {"controlatloc", "P1", "522", "777", "Interface.ControlAtLoc"},
    {"controlatscreenloc", "P1", "522", "777", "Interface.ControlAtScreenLoc"},
    {"backscripts", "N", "141", "", "Engine.BackScripts"},
    {"buildnumber", "N", "141", "", "Engine.BuildNumber"},
    {"cmdargs commandarguments", "P01", "122", "862", ""},
    {"cmdname commandname", "N", "141", "", ""},
    {"commandnames", "N", "141", "", "Engine.CommandNames"},
    {"constantnames", "N", "141", "", "Engine.ConstantNames"},
    {"environment", "N", "141", "", "Engine.Environment"},
    {"frontscripts", "N", "141", "", "Engine.FrontScripts"},
    {"functionnames", "N", "141", "", "Engine.FunctionNames"},
    {"globalnames globals", "N", "141", "", "Engine.GlobalNames"},
    {"interrupt", "N", "141", "", "Engine.Interrupt"},
    {"localnames", "N", "141", "", "Engine.LocalNames"},
    {"machine", "N", "141", "", "Engine.Machine"},
    {"me", "S", "242", "", "Engine.Me"},
    {"owner", "C", "142,124,125", "", "Engine.Owner"},
    {"param", "P1", "266", "381", "Engine.Param"},
    {"params", "N", "141", "", "Engine.Params"},
    {"paramcount", "N", "141", "", "Engine.ParamCount"},
    {"pendingmessages", "N", "141", "", "Engine.PendingMessages"},
    {"platform", "N", "141", "", "Engine.Platform"},
    {"processor", "N", "141", "", "Engine.Processor"},
    {"propertynames", "N", "141", "", "Engine.PropertyNames"},
    {"result", "N", "141", "", "Engine.Result"},
    {"syserror", "N", "141", "", "Engine.SysError"},
    {"systemversion", "N", "141", "", "Engine.SystemVersion"},
    {"target", "S", "125", "", "Engine.Target / Engine.TargetContents"},
    {"value", "S", "440,124,441,125", "617,619", "Engine.ValueWithObject / Engine.Value"},
    {"variablenames", "N", "141", "", "Engine.VariableNames"},
    {"version", "N", "141", "", "Engine.Version"},
    {"uuid", "P013", "524", "783,784,785,786,788", ""},
    {"aliasreference", "P1", "9", "13", "Files.AliasReference"},
    {"copyresource", "P45", "350", "509", "Files.CopyResourceWithNewId / Files.CopyResource"},
    {"deleteresource", "P3", "350", "509", "Files.DeleteResource"},
    {"directories folders", "N", "141", "", "Files.Directories"},
    {"diskspace", "N", "141", "", "Files.DiskSpace"},
    {"drivernames", "T01", "91", "", "Files.DriverNames"},
    {"drives volumes", "T01", "92", "", "Files.Drives"},
    {"files", "N", "141", "", "Files.Files"},
    {"getresource", "P3", "350", "509", "Files.GetResource"},
    {"getresources", "P12", "350", "509", "Files.GetResourcesWithType / Files.GetResources"},
    {"longfilepath", "P1", "226", "295", "Files.LongFilePath"},
    {"openfiles", "N", "141", "", "Files.OpenFiles"},
    {"openprocesses", "N", "141", "", "Files.OpenProcesses"},
    {"openprocessids", "N", "141", "", "Files.OpenProcessesIds"},
    {"processid", "N", "141", "", "Files.ProcessId"},
    {"queryregistry", "P12", "303", "468,677", "Files.QueryRegistryWithType / Files.QueryRegistry"},
    {"setregistry", "P23", "376", "537", "Files.SetRegistryWithType / Files.SetRegistry"},
    {"setresource", "P6", "350", "509", "Files.SetResource"},
    {"shell", "P1", "377", "540", "Files.Shell"},
    {"shortfilepath", "P1", "378", "542", "Files.ShortFilePath"},
    {"specialfolderpath", "P1", "386", "553", "Files.SpecialFolderPath"},
    {"tempname", "N", "141", "", "Files.TempName"},
    {"deleteregistry", "P1", "376", "537", "Files.DeleteRegistry"},
    {"listregistry", "P1", "376", "537", "Files.ListRegistry"},
    {"bididirection", "P1", "552", "844", "Strings.BidiDirection"},
    {"bytetonum", "P1", "475", "667", "Strings.ByteToNum"},
    {"chartonum", "P1", "31", "59", "Strings.CharToNum"},
    {"len length", "P1", "213", "281", "Strings.Length"},
    {"merge", "P1", "244", "310", "Strings.Merge"},
    {"nativechartonum", "P1", "31", "59", "Strings.CharToNum"},
    {"numtochar", "P1", "257", "341", "Strings.NumToChar"},
    {"numtonativechar", "P1", "257", "341", "Strings.NumToChar"},
    {"numtocodepoint", "P1", "257", "341", "Strings.NumToChar"},
    {"numtobyte", "P1", "474", "668", "Strings.NumToByte"},
    {"lower tolower", "P1", "420", "597", "Strings.ToLower"},
    {"toupper upper", "P1", "422", "599", "Strings.ToUpper"},
    {"codepointtonum", "P1", "31", "59", "Strings.CharToNum"},
    {"offset", "P23", "258", "365,366,364", "Strings.Offset"},
    {"lineoffset", "P23", "258", "365,366,364", "Strings.LineOffset"},
    {"paragraphoffset", "P23", "258", "365,366,364", "Strings.ParagraphOffset"},
    {"sentenceoffset", "P23", "258", "365,366,364", "Strings.SentenceOffset"},
    {"itemoffset", "P23", "258", "365,366,364", "Strings.ItemOffset"},
    {"segmentoffset wordoffset", "P23", "258", "365,366,364", "Strings.WordOffset"},
    {"truewordoffset", "P23", "258", "365,366,364", "Strings.TrueWordOffset"},
    {"codepointoffset", "P23", "258", "365,366,364", "Strings.CodepointOffset"},
    {"codeunitoffset", "P23", "258", "365,366,364", "Strings.CodeunitOffset"},
    {"byteoffset", "P23", "258", "365,366,364", "Strings.ByteOffset"},
    {"format", "L1", "140", "218", "Strings.Format"},
    {"matchchunk", "L2", "237", "300,301,299", "Strings.MatchChunk"},
    {"matchtext", "L2", "237", "300,301,299", "Strings.MatchText"},
    {"replacetext", "P3", "342", "502,501,502", "Strings.ReplaceText"},
    {"textdecode", "P12", "542", "832,833", "Strings.TextDecode"},
    {"textencode", "P12", "543", "835,836", "Strings.TextEncode"},
    {"normalizetext", "P2", "544", "839,838", "Strings.NormalizeText"},
    {"codepointproperty", "P2", "545", "840,841", "Strings.CodepointProperty"},
    {"abs", "P1", "3", "3", "Math.Abs"},
    {"acos", "P1", "5", "6", "Math.Acos"},
    {"asin", "P1", "18", "26", "Math.Asin"},
    {"atan", "P1", "23", "34", "Math.Atan"},
    {"atan2", "P2", "22", "31,32", "Math.Atan2"},
    {"annuity", "P2", "10", "19,18", "Math.Annuity"},
    {"compound", "P2", "55", "113", "Math.Compound"},
    {"baseconvert", "P3", "27", "40,41,39", "Math.BaseConvert"},
    {"ceil ceiling", "P1", "554", "861", "Math.Ceil"},
    {"cos", "P1", "64", "129", "Math.Cos"},
    {"exp", "P1", "120", "195", "Math.Exp"},
    {"exp1", "P1", "100", "184", "Math.Exp1"},
    {"exp10", "P1", "99", "182", "Math.Exp10"},
    {"exp2", "P1", "101", "186", "Math.Exp2"},
    {"floor", "P1", "553", "860", "Math.Floor"},
    {"ln", "P1", "215", "286", "Math.Ln"},
    {"ln1", "P1", "214", "284", "Math.Ln1"},
    {"log10", "P1", "224", "291", "Math.Log10"},
    {"log2", "P1", "225", "293", "Math.Log2"},
    {"random", "P1", "304", "469", "Math.Random"},
    {"round", "P12", "354", "469", "Math.RoundToPrecision / Math.Round"},
    {"sin", "P1", "382", "548", "Math.Sin"},
    {"sqrt", "P1", "387", "554", "Math.Sqrt"},
    {"statround", "P12", "354", "469", "Math.StatRoundToPrecision / Math.StatRound"},
    {"tan", "P1", "415", "588", "Math.Tan"},
    {"trunc", "P1", "424", "602", "Math.Trunc"},
    {"arithmeticmean average avg mean", "L", "24", "36", "Math.ArithmeticMean"},
    {"averagedeviation avgdev", "L", "24", "36", "Math.AverageDeviation"},
    {"geometricmean", "L", "526", "791", "Math.GeometricMean"},
    {"harmonicmean", "L", "527", "792", "Math.HarmonicMean"},
    {"max", "L", "239", "306", "Math.Max"},
    {"median", "L", "243", "309", "Math.Median"},
    {"min", "L", "245", "316", "Math.Min"},
    {"popstddev populationstandarddeviation", "L", "528", "793", "Math.PopulationStdDev"},
    {"populationvariance popvariance", "L", "529", "794", "Math.PopulationVariance"},
    {"samplestandarddeviation sampstddev standarddeviation stddev", "L", "400", "574", "Math.SampleStdDev"},
    {"samplevariance sampvariance variance", "L", "530", "795", "Math.SampleVariance"},
    {"sum", "L", "408", "584", "Math.Sum"},
    {"extents", "P1", "121", "197", "Arrays.Extents"},
    {"keys", "S", "123,209", "277", "Arrays.Keys / Pasteboard.ClipboardKeys / Pasteboard.DragDropKeys"},
    {"matrixmultiply", "P2", "238", "304", "Arrays.MatrixMultiply"},
    {"transpose", "P1", "423", "600", "Arrays.TransposeMatrix"},
    {"arrayencode", "P12", "477", "669", "Arrays.ArrayEncode"},
    {"arraydecode", "P1", "476", "671", "Arrays.ArrayDecode"},
    {"clipboard", "N", "141", "", "Pasteboard.Clipboard"},
    {"dragdestination", "N", "141", "", "Pasteboard.DragDestination"},
    {"dragsource", "N", "141", "", "Pasteboard.DragSource"},
    {"dropchunk", "N", "141", "", "Pasteboard.DropChunk"},
    {"date", "N", "141", "", "DateTime.Date"},
    {"dateformat", "N", "141", "", "DateTime.DateFormat"},
    {"millisec millisecond milliseconds millisecs", "N", "141", "", "DateTime.Milliseconds"},
    {"monthnames", "N", "141", "", "DateTime.MonthNames"},
    {"sec seconds secs", "N", "141", "", "DateTime.Seconds"},
    {"tick ticks", "N", "141", "", "DateTime.Ticks"},
    {"time", "N", "141", "", "DateTime.Time"},
    {"weekdaynames", "N", "141", "", "DateTime.WeekDayNames"},
    {"mcisendstring", "T1", "240", "307", "Multimedia.MCISendString"},
    {"movie movies", "N", "141", "", "Multimedia.Movie"},
    {"qteffects", "N", "141", "", "Multimedia.QTEffects"},
    {"qtversion", "N", "141", "", "Multimedia.QTVersion"},
    {"recordcompressiontypes", "N", "141", "", "Multimedia.RecordCompressionTypes"},
    {"recordloudness", "N", "141", "", "Multimedia.RecordLoudness"},
    {"sound", "N", "141", "", "Multimedia.Sound"},
    {"ciphernames", "N", "141", "", "Security.CipherNames"},
    {"qkencrypt", "P1", "96", "180", "Security.Encrypt"},
    {"randombytes", "P1", "497", "717", "Security.RandomBytes"},
    {"fontlanguage", "P1", "137", "215", "Text.FontLanguage"},
    {"fontnames", "T01", "137", "214", "Text.FontNames"},
    {"fontsizes", "P1", "138", "215", "Text.FontSizes"},
    {"fontstyles", "P2", "139", "216,217", "Text.FontStyles"},
    {"measuretext", "S", "124,531,532,533,125", "797,73", ""},
    {"measureunicodetext", "S", "124,531,532,533,125", "797,73", ""},
    {"hasmemory", "P1", "177", "244", "Legacy.HasMemory"},
    {"heapspace", "N", "141", "", "Legacy.HeapSpace"},
    {"isnumber", "P1", "207", "273", "Legacy.IsNumber"},
    {"menubutton menuobject", "N", "141", "", "Legacy.MenuObject"},
    {"menus", "N", "141", "", "Legacy.Menus"},
    {"screentype", "N", "141", "", "Legacy.ScreenType"},
    {"screenvendor", "N", "141", "", "Legacy.ScreenVendor"},
    {"selectedbutton", "S", "123,367,122,368", "526,527", "Legacy.SelectedButtonOf / Legacy.SelectedButton"},
    {"stackspace", "N", "141", "", "Legacy.StackSpace"},
    {"textheightsum", "C", "142,124,125", "590", "Legacy.TextHeightSum"},
    {"alternatelanguages", "N", "141", "", "Scripting.AlternateLanguages"},
    {"cachedurl cachedurls", "N", "141", "", "Network.CachedUrls"},
    {"dnsservers", "N", "141", "", "Network.DNSServers"},
    {"hostaddress", "P1", "180", "247", "Network.HostAddress"},
    {"hostaddresstoname", "P1", "181", "248", "Network.HostAddressToName"},
    {"hostname", "N", "141", "", "Network.HostName"},
    {"hostnametoaddress", "P12", "183", "250,367", "Network.HostNameToAddress"},
    {"opensockets", "N", "141", "", "Network.OpenSockets"},
    {"peeraddress", "P1", "271", "247", "Network.PeerAddress"},
    {"urlstatus", "P1", "439", "616", "Network.UrlStatus"},
    {"httpproxyforurl", "P23", "9", "0", "Network.HTTPProxyForURLWithPAC / Network.HTTPProxyForURL"},
    {"base64decode", "P1", "25", "37", "Filters.Base64Decode"},
    {"base64encode", "P1", "26", "38", "Filters.Base64Encode"},
    {"binarydecode", "L1", "28", "48,47,45", "Filters.BinaryDecode"},
    {"binaryencode", "L1", "29", "51,50", "Filters.BinaryEncode"},
    {"compress", "P1", "54", "114", "Filters.Compress"},
    {"decompress", "P1", "74", "140", "Filters.Decompress"},
    {"isotomac", "P1", "208", "274", "Filters.IsoToMac"},
    {"mactoiso", "P1", "227", "296", "Filters.MacToIso"},
    {"md5digest", "P1", "241", "308", "Filters.MD5Digest"},
    {"unidecode", "P12", "432", "609,608", "Filters.UniDecode"},
    {"uniencode", "P12", "432", "611,610", "Filters.UniEncode"},
    {"urldecode", "P1", "437", "614", "Filters.UrlDecode"},
    {"urlencode", "P1", "438", "615", "Filters.UrlEncode"},
    {"sha1digest", "P1", "498", "718", "Filters.SHA1Digest"},
};

// The function words for which the factory makes no node.
const char *const kTemplateObjectWords[] = {
    "templateaudioclip", "templatebutton", "templatecard",      "templateeps",
    "templatefield",     "templategraphic", "templategroup",    "templateimage",
    "templateplayer",    "templatescrollbar", "templatestack",  "templatevideoclip",
};

// Cuts the text at each separator and keeps empty pieces, so "a,,b" gives three; an empty text
// gives none rather than one empty piece. The separator must not be empty, as the search would
// then find the same place for ever.
std::vector<std::string> Split(const std::string &text, const std::string &separator) {
    std::vector<std::string> out;
    if (text.empty())
        return out;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        // For the last piece at is npos, and substr cuts the oversized length down to the end of
        // the text. "123,209" gives "123" from 0 to 3, then "209" from 4 on.
        out.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            return out;
        start = at + separator.size();
    }
}

// Gives the token of a function word, and 0 both for a word that the factor table does not have
// and for one it has as another type. The coverage test relies on this when it takes 0 to mean
// that a row's word is no function.
uint16_t CodeOf(const std::string &word) {
    const QKKeywordEntry *entry = nullptr;
    // The type is read only when the lookup succeeded; on failure entry may still be null.
    if (!QKKeywordTableFind(kQKKeywordTableFactors, word.c_str(), uint32_t(word.size()), entry) ||
        entry->type != kQKTokenTypeFunction)
        return 0;
    return entry->which;
}

// One lookup is enough, as the coverage test checks that the row's other words have the same
// token. The words column must not be empty, since the first piece is taken without a check.
uint16_t CodeOfRow(const Row &row) {
    return CodeOf(Split(row.words, " ")[0]);
}

// One call: after "the" or not, the text after the word, and for a failing one the errors
// it leaves ("pe" stands for the row's class error).
struct Call {
    // Handed to the node's parse() as a flag; the word "the" is not in the text, since no
    // expression parser runs before it.
    bool after_the;
    // Begins after the function word, so for "abs(1)" it is "(1)". An empty text is the word alone
    // at the end of the line.
    const char *rest;
    // The default lets a valid call be written with two values. The order counts: "124,pe" means
    // 124 first and the class error after it.
    const char *errors = "";
};

// Keyed by form, or by word for the special grammars. The nine parameters of L, L1 and L2 show
// that lists go past the point where a counted form gives up: eight parameters for P1 or P23 are
// error 125.
const std::map<std::string, std::vector<Call>> kValidCalls = {
    {"N", {{true, ""}, {false, "()"}}},
    {"P1", {{true, "of 1"}, {false, "(1)"}}},
    {"P01", {{true, ""}, {true, "of 1 + 1"}, {false, "()"}, {false, "(1)"}}},
    {"T01", {{true, ""}, {false, "()"}, {false, "(1)"}}},
    {"T1", {{true, ""}, {false, "(1)"}}},
    {"P12", {{true, "of 1"}, {false, "(1)"}, {false, "(1, 2)"}}},
    {"P2", {{false, "(1, 2)"}, {true, "(1, 2)"}}},
    {"P23", {{false, "(1, 2)"}, {false, "(1, 2, 3)"}}},
    {"P3", {{false, "(1, 2, 3)"}}},
    {"P45", {{false, "(1, 2, 3, 4)"}, {false, "(1, 2, 3, 4, 5)"}}},
    {"P6", {{false, "(1, 2, 3, 4, 5, 6)"}}},
    {"P013", {{true, ""}, {false, "()"}, {false, "(1)"}, {false, "(1, 2, 3)"}}},
    {"L", {{false, "()"}, {false, "(1)"}, {false, "(1, 2, 3, 4, 5, 6, 7, 8, 9)"}}},
    {"L1", {{false, "(1)"}, {false, "(1, 2, 3, 4, 5, 6, 7, 8, 9)"}}},
    {"L2", {{false, "(1, 2)"}, {false, "(1, 2, a, b, c, d, e, f, g)"}}},
    {"C", {{true, "of field 1"}, {false, "of field 1"}, {false, "(field 1)"}}},
    {"C0", {{true, ""}, {true, "of field 1"}, {false, "of field 1"}, {false, "()"}, {false, "(field 1)"}}},
    // The special grammars, by word.
    {"intersect", {{false, "(field 1, field 2)"}, {false, "(field 1, field 2, \"opaque pixels\")"}}},
    {"within", {{false, "(field 1, \"1,1\")"}}},
    {"keys", {{false, "(a)"}, {true, "of a"}, {false, "(the dragdata)"}, {true, "of the clipboarddata"}}},
    {"me", {{false, ""}}},
    {"target", {{true, ""}, {false, "()"}, {false, ""}}},
    {"value", {{false, "(\"1\")"}, {true, "of \"1\""}, {false, "(\"1\", field 1)"}}},
    {"measuretext", {{false, "(\"a\", field 1)"}, {false, "(\"a\", field 1, \"width\")"}}},
    {"selectedbutton", {{true, "of family 1"}, {true, "of card family 1"}, {true, "of bg family 1 of card 1"}}},
};

// The general codes follow the place of the fault: 123 when a word after "the" is followed by
// something other than "of", 124 when no opening parenthesis comes, 126 when two parameters have
// no comma between them. A wrong count alone gives just the class error, so abs(1, 2) leaves 3,
// but abs with eight parameters leaves 125 and then 3. The C forms leave the general code alone,
// with no class error on top.
const std::map<std::string, std::vector<Call>> kFailingCalls = {
    {"N", {{false, "", "124,pe"}, {false, "(1)", "pe"}}},
    {"P1", {{true, "1", "123,pe"}, {false, "", "124,pe"}, {false, "()", "pe"}, {false, "(1, 2)", "pe"},
            {false, "(1, 2, 3, 4, 5, 6, 7, 8)", "125,pe"}}},
    {"P01", {{false, "(1, 2)", "pe"}, {false, "", "124,pe"}}},
    {"T01", {{false, "(1, 2)", "pe"}}},
    {"T1", {{false, "()", "pe"}, {false, "(1, 2)", "pe"}}},
    {"P12", {{true, "1", "123,pe"}, {false, "()", "pe"}, {false, "(1, 2, 3)", "pe"}}},
    {"P2", {{false, "(1)", "pe"}, {false, "(1, 2, 3)", "pe"}}},
    {"P23", {{false, "(1)", "pe"}, {false, "(1, 2, 3, 4)", "pe"}, {false, "(1, 2, 3, 4, 5, 6, 7, 8)", "125,pe"},
             {false, "(1 2)", "126,pe"}}},
    {"P3", {{false, "(1, 2)", "pe"}, {false, "(1, 2, 3, 4)", "pe"}}},
    {"P45", {{false, "(1, 2, 3)", "pe"}, {false, "(1, 2, 3, 4, 5, 6)", "pe"}}},
    {"P6", {{false, "(1, 2, 3, 4, 5)", "pe"}}},
    {"P013", {{false, "(1, 2)", "pe"}, {false, "(1, 2, 3, 4)", "pe"}}},
    {"L", {{false, "", "124,pe"}, {false, "(1 2)", "126,pe"}}},
    {"L1", {{false, "()", "pe"}, {false, "", "124,pe"}}},
    {"L2", {{false, "(1)", "pe"}}},
    {"C", {{false, "", "124"}, {false, "(field 1", "125"}}},
    {"C0", {{false, "", "124"}, {false, "(field 1", "125"}}},
    {"intersect", {{false, "", "124"}, {false, "(field 1)", "202"}, {false, "(field 1, field 2", "125"}}},
    {"within", {{false, "", "124"}, {false, "(field 1)", "452"}, {false, "(field 1, \"1,1\"", "125"}}},
    {"keys", {{true, "a", "123"}, {false, "(the foo)", "209"}}},
    {"me", {{true, "", "242"}}},
    {"target", {{false, "(1)", "125"}}},
    {"value", {{false, "\"1\"", "124"}, {false, "(\"1\" 2)", "125"}, {true, "\"1\"", "123,440"}}},
    {"measuretext", {{false, "", "124"}, {false, "(\"a\")", "531"}, {false, "(\"a\", field 1, \"w\" 2)", "125"}}},
    {"selectedbutton", {{true, "family 1", "123"}, {true, "of 1", "367"}}},
};

// The calls of a row: its form's, or for the special grammars its first word's (the two
// measuring words share theirs).
const std::vector<Call> &CallsOf(const std::map<std::string, std::vector<Call>> &calls, const Row &row) {
    // A special grammar with no entry under its word ends with the empty list, and the tests treat
    // an empty list as a failure, so a new S row cannot pass without calls.
    std::string key = row.form;
    if (key == "S")
        key = std::strncmp(row.words, "measure", 7) == 0 ? "measuretext" : Split(row.words, " ")[0];
    // Static because a reference to it is returned and must outlive the call; the other answers
    // refer to the global maps.
    static const std::vector<Call> none;
    auto found = calls.find(key);
    return found != calls.end() ? found->second : none;
}

// Puts the row's first parse error in place of each "pe" and keeps the other codes and the order:
// for abs "124,pe" becomes "124,3". Errors without "pe" come back unchanged, and so does an empty
// text.
std::string WithClassError(const std::string &errors, const Row &row) {
    std::string pe = Split(row.parse_errors, ",")[0];
    std::string out;
    for (const std::string &code : Split(errors, ","))
        out += (out.empty() ? "" : ",") + (code == "pe" ? pe : code);
    return out;
}

// The helper makes the node from its token and parses it directly, so the tests of valid and
// failing calls depend on the factory and the function classes but not on the expression parser.
// The template-word and evaluation tests go through a whole expression text instead. start() and
// the tokenizer come from the base class.
class FunctionTableTest : public ExpressionTest {
protected:
    // The word's node parsed over the rest: the parse's answer, with the rest of the line
    // left unread in r_left.
    int parse(uint16_t code, const char *rest, bool after_the, bool &r_left) {
        start(rest);
        QKExpression *node = QKNewFunction(code);
        EXPECT_NE(node, nullptr) << code;
        // -1 is neither of the answers the tests expect, so a token without a node fails the valid
        // and the failing calls alike.
        int result = node != nullptr ? node->parse(tokenizer, after_the) : -1;
        // The peek leaves the token in place; true means that something other than
        // kQKTokenKindOther comes next, which a call that uses up its text must not leave.
        r_left = tokenizer.peekKind() != kQKTokenKindOther;
        delete node;
        return result;
    }
};

// Each non-template function word of the keyword table is in one row, the words of a row
// share their token, and the rows' tokens are distinct.
TEST_F(FunctionTableTest, TheRowsCoverEveryFunctionWord) {
    // Collect the words and tokens seen so far; an insert that reports false is a duplicate,
    // either a token in two rows or a word written twice.
    std::set<std::string> words;
    std::set<uint16_t> codes;
    for (const Row &row : kRows) {
        uint16_t code = CodeOfRow(row);
        EXPECT_NE(code, 0) << row.words;
        EXPECT_TRUE(codes.insert(code).second) << row.words;
        for (const std::string &word : Split(row.words, " ")) {
            // The other tests use only the first word of a row, so they speak for its other
            // spellings only as long as these lead to the same token.
            EXPECT_EQ(CodeOf(word), code) << word;
            EXPECT_TRUE(words.insert(word).second) << word;
        }
    }
    // They are function words in the keyword table too, so without them the comparison of sizes at
    // the end would be short by their number.
    for (const char *word : kTemplateObjectWords)
        EXPECT_TRUE(words.insert(word).second) << word;
    const QKKeywordEntry *table = kQKKeywordTables[kQKKeywordTableFactors];
    // Counts the function words in the table while the loop looks for each of them in the set.
    // Equal numbers at the end then close the other direction: with every table word found, one
    // word more in the rows would make the set larger than the count.
    uint32_t function_words = 0;
    for (uint32_t i = 0; i < kQKKeywordTableSizes[kQKKeywordTableFactors]; i++) {
        if (table[i].type != kQKTokenTypeFunction)
            continue;
        function_words++;
        EXPECT_EQ(words.count(table[i].word), 1u) << table[i].word;
    }
    EXPECT_EQ(function_words, words.size());
}

// The factory's class for the row, and the record it carries: form, errors, operations.
void CheckRecord(const Row &row, QKExpression *node) {
    // The row does not say which class to expect; the node's own class picks the branch. The first
    // four classes carry a record that is compared before the return, and what is left must be one
    // of the classes with their own grammar, matched by class and form alone.
    std::vector<std::string> ops = Split(row.operations, " / ");
    std::vector<std::string> eval = Split(row.eval_errors, ",");
    std::string form = row.form;
    if (auto *fixed = dynamic_cast<QKFixedFunction *>(node)) {
        const QKFixedFunctionInfo &info = fixed->info();
        // Indexed by info.form, so the strings must keep the order of that field's values: 0 is N
        // and 5 is P12. A new value of the field needs its string at the same place.
        static const char *const kForms[] = {"N", "P1", "P01", "T01", "T1", "P12", "P2", "P23", "P3", "P45", "P6"};
        EXPECT_EQ(kForms[info.form], form) << row.words;
        EXPECT_EQ(std::to_string(info.parse_error), Split(row.parse_errors, ",")[0]) << row.words;
        // Compares as many parameters as the row has codes, which may be fewer than the form
        // takes: copyresource takes four or five and lists only 509, so only errors[0] is checked.
        for (size_t i = 0; i < eval.size(); i++)
            EXPECT_EQ(std::to_string(info.errors[i]), eval[i]) << row.words << " parameter " << i;
        // A row of two operations names the full one first; one of one names it alone (a
        // word whose operations differ only by their answer lists it once).
        if (!ops.empty()) {
            EXPECT_EQ(info.method, ops[0]) << row.words;
        }
        if (ops.size() == 2) {
            // A null method_short is turned into an empty string first, since building a
            // std::string from null is undefined; the comparison then fails with a readable
            // message. For getresources the short operation is Files.GetResources.
            EXPECT_EQ(std::string(info.method_short != nullptr ? info.method_short : ""), ops[1]) << row.words;
        }
        return;
    }
    // An N word may be built as a fixed or a nullary function, and both are accepted. S is allowed
    // here for "me", the one special word with no class in the last list.
    if (auto *nullary = dynamic_cast<QKNullaryFunction *>(node)) {
        EXPECT_TRUE(form == "N" || form == "T01" || form == "S") << row.words;
        // The parse error is not compared in this branch, unlike in the other three with a record;
        // the failing calls check it for these words.
        EXPECT_EQ(std::string(nullary->info().method.name), ops.at(0)) << row.words;
        return;
    }
    if (auto *unary = dynamic_cast<QKUnaryFunction *>(node)) {
        EXPECT_EQ(form, "P1") << row.words;
        EXPECT_EQ(std::string(unary->info().method.name), ops.at(0)) << row.words;
        EXPECT_EQ(std::to_string(unary->info().parse_error), row.parse_errors) << row.words;
        EXPECT_EQ(std::to_string(unary->info().eval_error), row.eval_errors) << row.words;
        return;
    }
    if (auto *statistics = dynamic_cast<QKStatisticsFunction *>(node)) {
        EXPECT_EQ(form, "L") << row.words;
        EXPECT_EQ(std::string(statistics->info().method.name), ops.at(0)) << row.words;
        EXPECT_EQ(std::to_string(statistics->info().parse_error), row.parse_errors) << row.words;
        EXPECT_EQ(std::to_string(statistics->info().eval_error), row.eval_errors) << row.words;
        return;
    }
    // The classes with a grammar of their own.
    bool fits = (form == "C" && dynamic_cast<QKChunkFunction *>(node) != nullptr) ||
                (form == "C0" && dynamic_cast<QKSelectedChunkFunction *>(node) != nullptr) ||
                (form == "L1" && (dynamic_cast<QKFormatFunction *>(node) != nullptr ||
                                  dynamic_cast<QKBinaryFunction *>(node) != nullptr)) ||
                (form == "L2" && dynamic_cast<QKMatchFunction *>(node) != nullptr) ||
                (form == "P013" && dynamic_cast<QKUuidFunction *>(node) != nullptr) ||
                (form == "P12" && dynamic_cast<QKQueryRegistryFunction *>(node) != nullptr) ||
                (form == "S" && (dynamic_cast<QKIntersectFunction *>(node) != nullptr ||
                                 dynamic_cast<QKWithinFunction *>(node) != nullptr ||
                                 dynamic_cast<QKKeysFunction *>(node) != nullptr ||
                                 dynamic_cast<QKTargetFunction *>(node) != nullptr ||
                                 dynamic_cast<QKValueFunction *>(node) != nullptr ||
                                 dynamic_cast<QKSelectedButtonFunction *>(node) != nullptr ||
                                 dynamic_cast<QKMeasureTextFunction *>(node) != nullptr));
    // Fails both for a class outside the list and for a listed class under another form. P12 and
    // P013 appear in it because a counted form does not rule out a class of its own.
    EXPECT_TRUE(fits) << row.words << " " << form;
}

TEST_F(FunctionTableTest, TheFactoryBuildsEachRowsClass) {
    for (const Row &row : kRows) {
        QKExpression *node = QKNewFunction(CodeOfRow(row));
        ASSERT_NE(node, nullptr) << row.words;
        CheckRecord(row, node);
        delete node;
    }
    // The null answer means something only if CodeOf finds a real token for these words; the
    // coverage test sees to that by counting them among the table's function words.
    for (const char *word : kTemplateObjectWords)
        EXPECT_EQ(QKNewFunction(CodeOf(word)), nullptr) << word;
}

// Each call starts from an empty error list and must give 1, leave no code and leave no token. The
// last matters because a parser that stopped early, say after the first parameter, could still
// answer 1.
TEST_F(FunctionTableTest, EveryFormsValidCallsParse) {
    for (const Row &row : kRows) {
        const std::vector<Call> &calls = CallsOf(kValidCalls, row);
        // A form with no calls would otherwise pass with the inner loop never run.
        EXPECT_FALSE(calls.empty()) << row.words;
        for (const Call &call : calls) {
            ASSERT_TRUE(QKparseerrors->clear());
            bool left = false;
            EXPECT_EQ(parse(CodeOfRow(row), call.rest, call.after_the, left), 1)
                << row.words << (call.after_the ? " after the: " : ": ") << call.rest;
            EXPECT_EQ(ParseErrorCodes(), "") << row.words << " " << call.rest;
            EXPECT_FALSE(left) << row.words << " " << call.rest;
        }
    }
}

// The whole list is compared, so an extra code or another order fails as well. For hostaddress,
// "1" after "the" must leave exactly "123,180": the general code first, then the class error from
// the row.
TEST_F(FunctionTableTest, EveryFormsFailingCallsLeaveTheirErrorsInOrder) {
    for (const Row &row : kRows) {
        const std::vector<Call> &calls = CallsOf(kFailingCalls, row);
        EXPECT_FALSE(calls.empty()) << row.words;
        for (const Call &call : calls) {
            ASSERT_TRUE(QKparseerrors->clear());
            // Filled by parse() but not looked at: how far a failing parse reads is not checked.
            bool left = false;
            EXPECT_EQ(parse(CodeOfRow(row), call.rest, call.after_the, left), 0)
                << row.words << (call.after_the ? " after the: " : ": ") << call.rest;
            EXPECT_EQ(ParseErrorCodes(), WithClassError(call.errors, row))
                << row.words << (call.after_the ? " after the: " : ": ") << call.rest;
        }
    }
}

// The template-object words are error 110 wherever they stand.
TEST_F(FunctionTableTest, TemplateObjectWordsAreNoFunction) {
    // Here the word goes through the expression parser, with and without "the", as part of a text.
    // The answer must be 110 alone, with no further error from an enclosing parse.
    for (const char *word : kTemplateObjectWords) {
        for (const char *prefix : {"", "the "}) {
            ASSERT_TRUE(QKparseerrors->clear());
            std::string text = std::string(prefix) + word;
            start(text.c_str());
            QKExpression *root = nullptr;
            EXPECT_EQ(tokenizer.parseExpression(false, true, root), 0) << text;
            EXPECT_EQ(ParseErrorCodes(), "110") << text;
            // Covers a tree left behind by a failed parse; with none, root is null and the delete
            // does nothing.
            delete root;
        }
    }
}

// A call of the row whose every parameter fails to evaluate: the rows with parameters of
// a fixed count, the lists and uuid.
std::string FailingCall(const Row &row, std::string &r_expected) {
    // Where a form has two neighbouring counts the larger is used: 3 for P23, 5 for P45. The lists
    // and P013 use a small count that their grammar accepts. N, C, C0 and S have no entry, so
    // their rows are skipped here.
    static const std::map<std::string, int> kCounts = {{"P1", 1},  {"P01", 1}, {"T01", 1}, {"T1", 1},
                                                       {"P12", 2}, {"P2", 2},  {"P23", 3}, {"P3", 3},
                                                       {"P45", 5}, {"P6", 6},  {"L", 2},   {"L1", 1},
                                                       {"L2", 2},  {"P013", 1}};
    auto found = kCounts.find(row.form);
    std::vector<std::string> eval = Split(row.eval_errors, ",");
    // An empty answer tells the caller to skip the row. drivernames gets it for its empty
    // evaluation column, although its form T01 has a count.
    if (found == kCounts.end() || eval.empty())
        return "";
    std::string call = Split(row.words, " ")[0] + "(";
    // The sum of 1 and "x" parses well and fails only when evaluated, since "x" is no number. For
    // round the call has two such parameters.
    for (int i = 0; i < found->second; i++)
        call += std::string(i == 0 ? "" : ", ") + "1 + \"x\"";
    call += ")";
    // The first parameter evaluated is the first, but the last for baseconvert.
    size_t first = std::strcmp(row.words, "baseconvert") == 0 ? eval.size() - 1 : 0;
    // With 40,41,39 first is 2 and the code is 39; every other row takes its first code, such as
    // 469 for round.
    r_expected = eval[first];
    // The plain list form is expected to leave 220 just before the class error, so for max the end
    // is "220,306". L1 and L2 expect the class error alone.
    if (std::string(row.form) == "L")
        r_expected = "220," + r_expected;
    return call;
}

// Only the end of the error list is compared, so codes that the failed addition leaves before the
// class error do not matter.
TEST_F(FunctionTableTest, AFailingParameterEndsWithTheClassesEvaluationError) {
    for (const Row &row : kRows) {
        std::string expected;
        std::string text = FailingCall(row, expected);
        if (text.empty())
            continue;
        ASSERT_TRUE(QKexecutionerrors->clear());
        uint32_t status = 0;
        EXPECT_EQ(evalText(text.c_str(), status), "<none>") << text;
        EXPECT_TRUE(QKExecutionStatusIsFailure(status)) << text;
        std::string codes = ExecErrorCodes();
        EXPECT_GE(codes.size(), expected.size()) << text;
        // The EXPECT above reports a list that is too short but goes on. Without this condition
        // the subtraction of unsigned sizes would wrap round, and substr would throw for a start
        // past the end.
        if (codes.size() >= expected.size()) {
            EXPECT_EQ(codes.substr(codes.size() - expected.size()), expected) << text << ": " << codes;
        }
    }
}

// The words of the modules not built yet read without parameters: no answer, no error of
// their own, the status error.
TEST_F(FunctionTableTest, WordsOfModulesNotBuiltFailCleanly) {
    // Matched against the part of the last operation before the dot. Among the rows only
    // alternatelanguages has this module, so it is the one word tried.
    const std::set<std::string> modules = {"Scripting"};
    for (const Row &row : kRows) {
        std::string form = row.form;
        std::vector<std::string> ops = Split(row.operations, " / ");
        // The screen rectangles are the Interface module's first operation.
        if ((form != "N" && form != "T01" && form != "T1") || ops.empty() || ops.back() == "Interface.ScreenRect" ||
            modules.count(ops.back().substr(0, ops.back().find('.'))) == 0)
            continue;
        // The three forms let through can all stand alone after "the", so the same shape of text
        // serves each of them.
        std::string text = "the " + Split(row.words, " ")[0];
        ASSERT_TRUE(QKexecutionerrors->clear());
        uint32_t status = 0;
        EXPECT_EQ(evalText(text.c_str(), status), "<none>") << text;
        EXPECT_TRUE(QKExecutionStatusIsFailure(status)) << text;
        // The failure must show in the status alone; a code here would mean that an error of its
        // own was added.
        EXPECT_EQ(ExecErrorCodes(), "") << text;
    }
}

// The classes over objects and the special grammars: a parameter or object that fails
// leaves the class's own error last.
TEST_F(FunctionTableTest, AnObjectThatIsNotFoundEndsWithTheClassesError) {
    // Two kinds of failure are mixed: a parameter that cannot be evaluated, the sum of 1 and "x",
    // and an object, field 1, that is not found. Where a word has two codes, the failing part
    // picks one: value gives 617 for its text and 619 for its object, selectedbutton 526 for the
    // family and 527 for the object after it.
    const struct {
        const char *text;
        const char *last;
    } cases[] = {
        {"intersect(field 1, field 2)", "267"},
        {"within(field 1, \"1,1\")", "627"},
        {"keys(1 + \"x\")", "277"},
        {"value(1 + \"x\")", "617"},
        {"value(\"1\", field 1)", "619"},
        {"the selectedbutton of family (1 + \"x\")", "526"},
        {"the selectedbutton of family 1 of field 1", "527"},
        {"measuretext(\"a\", field 1)", "797"},
        {"textheightsum(field 1)", "590"},
        {"selectedchunk(field 1)", "525"},
        {"the selectedtext of field 1", "525"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKexecutionerrors->clear());
        uint32_t status = 0;
        EXPECT_EQ(evalText(c.text, status), "<none>") << c.text;
        EXPECT_TRUE(QKExecutionStatusIsFailure(status)) << c.text;
        std::vector<std::string> codes = Split(ExecErrorCodes(), ",");
        // Stops here on an empty list, since back() on an empty vector is undefined.
        ASSERT_FALSE(codes.empty()) << c.text;
        EXPECT_EQ(codes.back(), c.last) << c.text;
    }
}

} // namespace
