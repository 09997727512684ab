/*
 * Turns a numeric statement code into a newly made command node. QKNewCommandClass rejects codes
 * that are no commands, builds the classes shared by several codes in a switch, passes the
 * navigation and image codes to their own factories, and takes the rest from a table filled at
 * compile time. The base parse returns 0, the failure result, so a node that does not override it
 * cannot be parsed.
 */
#include "syntax/command_classes.h"

#include "syntax/image_commands.h"
#include "syntax/navigation_commands.h"

#include <array>

int QKUnbuiltCommand::parse(QKScriptTokenizer &) {
    return 0;
}

namespace {

constexpr uint32_t kQKStatementCodeLimit = 133;

typedef QKStatement *(*QKCommandMaker)();
template <uint16_t Code> QKStatement *QKMakeCommandOfCode() {
    return new QKCommandOfCode<Code>;
}
// Expanding the codes 0 to 133 in order puts the maker of code n at index n, so the table needs
// one entry more than the limit.
template <uint16_t... Codes> constexpr std::array<QKCommandMaker, kQKStatementCodeLimit + 1>
QKCommandMakers(std::integer_sequence<uint16_t, Codes...>) {
    return {QKMakeCommandOfCode<Codes>...};
}
// Every code's class of its own; QKNewCommandClass builds the shared classes first.
constexpr std::array<QKCommandMaker, kQKStatementCodeLimit + 1> kQKCommandMakers =
    QKCommandMakers(std::make_integer_sequence<uint16_t, kQKStatementCodeLimit + 1>());

// The statement codes that are no commands: the control structures and declarations,
// the handler words and the codes without a class.
bool QKStatementCodeIsCommand(uint32_t code) {
    static constexpr uint8_t others[] = {7, 17, 34, 38, 45, 51, 55, 60, 68, 72, 89, 92, 101, 104, 117, 118, 120, 121};
    // This range check also keeps the table index in QKNewCommandClass within bounds.
    if (code == 0 || code > kQKStatementCodeLimit)
        return false;
    for (uint8_t other : others)
        if (other == code)
            return false;
    return true;
}

} // namespace

QKStatement *QKNewCommandClass(uint32_t code) {
    if (!QKStatementCodeIsCommand(code))
        return nullptr;
    switch (code) {
    case 9: return new QKSendCommand(false);
    case 108: return new QKSendCommand(true);
    case 14: return new QKCloseCommand;
    case 15: return new QKCombineCommand(true);
    case 113: return new QKCombineCommand(false);
    case 23: return new QKDoCommand(true);
    case 30: return new QKDoCommand(false);
    case 24: return new QKCipherCommand(true);
    case 37: return new QKCipherCommand(false);
    // The window-mode commands, push, pop, save and compact.
    case 119: case 65: case 71: case 64: case 110: case 81: case 77: case 70: case 33:
    case 82: case 76: case 103: case 16:
        return QKNewNavigationCommand(code);
    case 46: return QKNewNavigationCommand(code);
    case 49: return new QKHideCommand;
    case 111: return new QKShowCommand;
    case 53: return new QKIncludeCommand(false);
    case 96: return new QKIncludeCommand(true);
    case 56: return new QKSetOperationCommand(true);
    case 127: return new QKSetOperationCommand(false);
    case 69: return new QKOpenCommand;
    case 21: case 39: case 42: case 52: case 102:
        return QKNewImageCommand(code);
    case 85: return new QKReadCommand;
    case 133: return new QKWriteCommand;
    case 105: return new QKSecureCommand;
    // Code 1, for example, is neither excluded nor listed above, so it becomes a
    // QKCommandOfCode<1>.
    default: return kQKCommandMakers[code]();
    }
}
