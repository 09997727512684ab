// Effect texts read with the visual command's words, as a run reads the text of its effect:
// any text gives codes of the effect words only, reads the same every time, leaves the
// parsed words as they were and the parse error list untouched, and the effect queued from
// it carries a speed the player can divide by.
//
// Input: byte 0 picks the parsed words (bits 0-1 the kind, 2-3 the direction, 4-5 the
// speed, 6-7 the image, each from a small list); bytes after it are UTF-16LE text.
#include "fuzz_engine.h"

#include "exec/interface_effects.h"
#include "script/execution_context.h"
#include "script/visual_effect.h"
#include "syntax/interface_commands.h"

#include <cstdint>
#include <cstring>
#include <vector>

#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

namespace {

// The first word of the text sets the kind whenever it is an effect word but "effect".
bool IsEffectWord(uint32_t code) {
    return code >= 3 && code <= 48;
}

bool SameWords(const QKVisualWords &a, const QKVisualWords &b) {
    return a.kind == b.kind && a.direction == b.direction && a.speed == b.speed && a.image == b.image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static const uint32_t kinds[] = {0, 14, 17, 27};
    static const uint32_t directions[] = {0, 3, 8, 13};
    static const uint32_t speeds[] = {29, 30, 32, 34};
    static const uint32_t images[] = {37, 38, 39, 41};
    QKVisualWords parsed;
    parsed.kind = kinds[data[0] & 3];
    parsed.direction = directions[(data[0] >> 2) & 3];
    parsed.speed = speeds[(data[0] >> 4) & 3];
    parsed.image = images[(data[0] >> 6) & 3];
    const QKVisualWords before = parsed;

    std::vector<char16_t> units((size - 1) / 2);
    if (!units.empty())
        std::memcpy(units.data(), data + 1, units.size() * 2);
    QKStringRef text = nullptr;
    if (!QKStringCreateWithChars(units.data(), uint32_t(units.size()), text))
        return 0;

    QKparseerrors->clear();
    QKExecutionContext ctx;
    QKVisualWords first = QKVisualReadEffectText(ctx, parsed, text);
    QKVisualWords second = QKVisualReadEffectText(ctx, parsed, text);
    CHECK(SameWords(parsed, before));
    CHECK(SameWords(first, second));
    CHECK(first.kind == parsed.kind || IsEffectWord(first.kind));
    CHECK(first.direction == parsed.direction || (first.direction >= 3 && first.direction <= 13));
    CHECK(first.speed >= 29 && first.speed <= 34);
    CHECK(first.image >= 37 && first.image <= 41);
    CHECK(QKparseerrors->isEmpty());

    QKVisualEffectDescription description;
    QKInterfaceEvalVisualEffect(ctx, text, nullptr, nullptr, 0, first.kind, first.direction, first.speed,
                                first.image, description);
    if (ctx.status == kQKExecutionStatusNormal) {
        QKInterfaceExecVisualEffect(ctx, description);
        QKVisualEffect *queued = QKVisualEffectQueueTail();
        CHECK(queued != nullptr && queued->speed >= 30 && queued->speed <= 34 && queued->sound == nullptr);
    }
    QKInterfaceFreeVisualEffect(description);
    QKVisualEffectQueueClear();
    QKValueRelease(text);
    return 0;
}
