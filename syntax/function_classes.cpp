#include "syntax/function_classes.h"

#include <array>

int QKUnbuiltFunction::parse(QKScriptTokenizer &, bool) {
    return 0;
}

namespace {

constexpr uint32_t kQKFunctionCodeLimit = 271;

typedef QKExpression *(*QKFunctionMaker)();
template <uint16_t Code> QKExpression *QKMakeFunctionOfCode() {
    return new QKFunctionOfCode<Code>;
}
template <uint16_t... Codes> constexpr std::array<QKFunctionMaker, sizeof...(Codes)>
QKFunctionMakers(std::integer_sequence<uint16_t, Codes...>) {
    return {QKMakeFunctionOfCode<Codes>...};
}
constexpr auto kQKFunctionMakers = QKFunctionMakers(std::make_integer_sequence<uint16_t, kQKFunctionCodeLimit + 1>());

constexpr uint16_t kQKFunctionClassCodes[] = {
    5,   9,   11,  12,  16,  17,  19,  37,  38,  40,  42,  44,  48,  53,  64,  75,  77,  78,  84,  86,  87,  97,  99,
    102, 103, 107, 118, 119, 120, 122, 132, 152, 159, 161, 174, 178, 180, 186, 187, 192, 193, 196, 197, 198, 200,
    201, 202, 214, 219, 233, 234, 235, 240, 242, 245, 246, 250, 256, 257, 260, 261, 265, 266, 267, 268, 269, 270,
    271};
static_assert(sizeof kQKFunctionClassCodes / sizeof(uint16_t) == 68, "the function classes");

struct QKOffsetCode {
    uint16_t code;
    uint16_t chunk_type;
};
constexpr QKOffsetCode kQKOffsetCodes[] = {{19, 69}, {37, 67}, {38, 68}, {102, 62}, {107, 59},
                                           {152, 66}, {161, 60}, {200, 61}, {242, 64}, {257, 63}};

bool QKFunctionCodeHasClass(uint32_t code) {
    for (uint16_t entry : kQKFunctionClassCodes)
        if (entry == code)
            return true;
    return false;
}

} // namespace

QKExpression *QKNewFunctionClass(uint32_t code) {
    if (!QKFunctionCodeHasClass(code))
        return nullptr;
    for (const QKOffsetCode &offset : kQKOffsetCodes)
        if (offset.code == code)
            return new QKOffsetFunction(offset.chunk_type);
    switch (code) {
    case 118: return new QKMatchFunction(true);
    case 119: return new QKMatchFunction(false);
    case 84: return new QKScriptsFunction(true);
    case 11: return new QKScriptsFunction(false);
    case 186: return new QKScreenRectFunction(false);
    case 187: return new QKScreenRectFunction(true);
    case 265: return new QKControlAtLocFunction(false);
    case 266: return new QKControlAtLocFunction(true);
    case 268: return new QKMeasureTextFunction(false);
    case 269: return new QKMeasureTextFunction(true);
    default: return kQKFunctionMakers[code]();
    }
}
