// The node factories. Each code's class family comes from one table of plain records; the
// factory switches on the family: statements are control structures (script/
// control_structures.h), value commands (syntax/value_commands.h) or the other command
// classes (syntax/command_classes.h); operators are the operator templates; functions are
// the function templates or the function classes (syntax/function_classes.h). A code that
// no built class takes gives a statement node whose parse fails, never a bare base node.

#include "vocabulary/node_factories.h"

#include "runtime/mode_hooks.h"
#include "script/control_structures.h"
#include "script/function_templates.h"
#include "vocabulary/operators.h"
#include "script/tokenizer.h"
#include "syntax/arithmetic_commands.h"
#include "syntax/command_classes.h"
#include "syntax/dialog_commands.h"
#include "syntax/file_commands.h"
#include "syntax/find_commands.h"
#include "syntax/interface_commands.h"
#include "syntax/function_classes.h"
#include "syntax/input_commands.h"
#include "syntax/media_commands.h"
#include "syntax/print_command.h"
#include "syntax/script_commands.h"
#include "syntax/value_commands.h"

#include <array>

namespace {

enum QKNodeFamily : uint8_t {
    kQKNodeFamilyNone = 0,  // no class of its own: the mode hook is asked
    kQKNodeFamilyHandlerWord, // a handler word where a statement is expected
    kQKNodeFamilyControl,
    kQKNodeFamilyCommand,
    kQKNodeFamilyNullary,
    kQKNodeFamilyUnary,
    kQKNodeFamilyStatistics,
    kQKNodeFamilyFunction,
};

constexpr uint32_t kQKStatementCodeLimit = 133;
constexpr uint32_t kQKFunctionCodeLimit = 271;

// Statement codes of the control structures and declarations; 104 is the handler words'
// code; 34, 55 ("_internal"), 89, 101 and 120 have no class. Every other code from 1 to 133
// is a command.
constexpr uint8_t kQKControlStatementCodes[] = {7, 17, 38, 45, 51, 60, 68, 72, 92, 117, 118, 121};
constexpr uint8_t kQKStatementCodesWithoutClass[] = {34, 55, 89, 101, 120};
constexpr uint8_t kQKHandlerWordStatementCode = 104;

constexpr std::array<uint8_t, kQKStatementCodeLimit + 1> QKStatementFamilies() {
    std::array<uint8_t, kQKStatementCodeLimit + 1> families{};
    for (uint32_t code = 1; code <= kQKStatementCodeLimit; code++)
        families[code] = kQKNodeFamilyCommand;
    for (uint8_t code : kQKControlStatementCodes)
        families[code] = kQKNodeFamilyControl;
    for (uint8_t code : kQKStatementCodesWithoutClass)
        families[code] = kQKNodeFamilyNone;
    families[kQKHandlerWordStatementCode] = kQKNodeFamilyHandlerWord;
    families[0] = kQKNodeFamilyNone;
    return families;
}
constexpr std::array<uint8_t, kQKStatementCodeLimit + 1> kQKStatementFamilies = QKStatementFamilies();

// Function codes by template; the codes of none of these lists and of kQKOwnFunctionCodes
// (181, 221-232 the template-object words, 255, and 106 and 190, which no word has) have
// no class.
constexpr uint8_t kQKNullaryFunctionCodes[] = {
    4,   18,  20,  21,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  39,  41,  43,  46,  47,  50,
    51,  54,  55,  56,  57,  58,  59,  60,  61,  63,  70,  73,  79,  80,  81,  82,  83,  85,  90,  93,  96,  98,
    104, 111, 116, 117, 124, 126, 127, 129, 131, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145,
    146, 153, 154, 155, 156, 157, 158, 163, 164, 165, 166, 169, 170, 171, 172, 173, 176, 177, 179, 182, 183, 184,
    185, 188, 189, 191, 194, 195, 199, 204, 209, 212, 213, 216, 217, 220, 236, 237, 251, 252, 253, 254};
constexpr uint8_t kQKUnaryFunctionCodes[] = {
    1,   2,   3,   7,   8,   13,  14,  15,  22,  23,  24,  45,  49,  52,  62,  65,  66,  67,  68,  69,  71,  72,
    74,  76,  89,  92,  94,  95,  100, 101, 105, 108, 109, 110, 112, 113, 114, 115, 123, 128, 147, 148, 149, 150,
    151, 160, 162, 175, 203, 205, 206, 210, 211, 218, 238, 239, 241, 243, 244, 247, 248, 249};
// The unary codes above 255.
constexpr uint16_t kQKUnaryFunctionCodesHigh[] = {258, 259, 262, 263, 264};
constexpr uint8_t kQKStatisticsFunctionCodes[] = {6, 10, 88, 91, 121, 125, 130, 167, 168, 207, 208, 215};
constexpr uint16_t kQKOwnFunctionCodes[] = {
    5,   9,   11,  12,  16,  17,  19,  37,  38,  40,  42,  44,  48,  53,  64,  75,  77,  78,  84,  86,  87,  97,  99,
    102, 103, 107, 118, 119, 120, 122, 132, 152, 159, 161, 174, 178, 180, 186, 187, 192, 193, 196, 197, 198, 200,
    201, 202, 214, 219, 233, 234, 235, 240, 242, 245, 246, 250, 256, 257, 260, 261, 265, 266, 267, 268, 269, 270,
    271};

constexpr std::array<uint8_t, kQKFunctionCodeLimit + 1> QKFunctionFamilies() {
    std::array<uint8_t, kQKFunctionCodeLimit + 1> families{};
    for (uint8_t code : kQKNullaryFunctionCodes)
        families[code] = kQKNodeFamilyNullary;
    for (uint8_t code : kQKUnaryFunctionCodes)
        families[code] = kQKNodeFamilyUnary;
    for (uint16_t code : kQKUnaryFunctionCodesHigh)
        families[code] = kQKNodeFamilyUnary;
    for (uint8_t code : kQKStatisticsFunctionCodes)
        families[code] = kQKNodeFamilyStatistics;
    for (uint16_t code : kQKOwnFunctionCodes)
        families[code] = kQKNodeFamilyFunction;
    return families;
}
constexpr std::array<uint8_t, kQKFunctionCodeLimit + 1> kQKFunctionFamilies = QKFunctionFamilies();

static_assert(sizeof kQKNullaryFunctionCodes == 108 && sizeof kQKStatisticsFunctionCodes == 12 &&
                  sizeof kQKUnaryFunctionCodes + sizeof kQKUnaryFunctionCodesHigh / sizeof(uint16_t) == 67 &&
                  sizeof kQKOwnFunctionCodes / sizeof(uint16_t) == 68,
              "the template instances and function classes");

// A handler word ("on", "function", ...) met where a statement is expected: its parse
// always fails, and the handler compiler adds its own error.
class QKHandlerWordStatement : public QKStatement {
public:
    int parse(QKScriptTokenizer &) override { return 0; }
};

// The command families' factories, asked in turn; the first that knows the code builds it.
QKStatement *(*const kQKCommandFactories[])(uint32_t) = {
    QKNewValueCommand,
    QKNewArithmeticCommand,
    QKNewFileCommand,
    QKNewDialogCommand,
    QKNewScriptCommand,
    QKNewInterfaceCommand,
    QKNewInputCommand,
    QKNewFindCommand,
    QKNewMediaCommand,
    QKNewPrintCommand,
};

} // namespace

static QKStatement *QKNoModeStatement(uint32_t) {
    return nullptr;
}
// Constant-initialised: the engine sets it during dynamic initialisation.
QKStatement *(*QKModeNewStatement)(uint32_t code) = QKNoModeStatement;

QKStatement *QKVocabularyNewStatement(uint32_t code) {
    uint8_t family = code <= kQKStatementCodeLimit ? kQKStatementFamilies[code] : uint8_t(kQKNodeFamilyNone);
    QKStatement *node = nullptr;
    switch (family) {
    case kQKNodeFamilyHandlerWord:
        return new QKHandlerWordStatement;
    case kQKNodeFamilyControl:
        node = QKNewControlStatement(code);
        break;
    case kQKNodeFamilyCommand:
        for (auto factory : kQKCommandFactories)
            if (node == nullptr)
                node = factory(code);
        // The classes of the commands whose issues have not come yet.
        if (node == nullptr)
            node = QKNewCommandClass(code);
        break;
    default:
        node = QKModeNewStatement(code);
        break;
    }
    // A code whose class is not built yet (or that the mode does not know) gives a node
    // that fails its parse, so that the handler reports the statement.
    return node != nullptr ? node : new QKUnbuiltCommand;
}

QKExpression *QKVocabularyNewFunction(uint32_t code) {
    uint8_t family = code <= kQKFunctionCodeLimit ? kQKFunctionFamilies[code] : uint8_t(kQKNodeFamilyNone);
    bool is_template = false;
    switch (family) {
    case kQKNodeFamilyNullary:
    case kQKNodeFamilyUnary:
    case kQKNodeFamilyStatistics:
        return QKNewFunctionTemplate(code, is_template);
    case kQKNodeFamilyFunction:
        return QKNewFunctionClass(code);
    default:
        return QKModeNewFunction(code);
    }
}

QKExpression *QKModeNewFunction(uint32_t) {
    return nullptr;
}
