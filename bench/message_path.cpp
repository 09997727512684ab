// The message path: sends of a message that the target's card handles (chain: a control,
// then its card), against the same two handler-list lookups plus the one handler call made
// directly, with a fresh execution context each time as every handler call has.
#include <benchmark/benchmark.h>

#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/deletion_pool.h"
#include "stacks/stack.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/variable.h"

#include <cstring>

namespace {

uint64_t s_runs = 0;

// Stands in for a compiled script body: it does no script work, so the timings are left with the
// lookup, context and call costs around it.
uint32_t Handled(QKHandler &, QKExecutionContext &, QKParameter *) {
    s_runs++;
    return 1;
}

// The card's script has the handler; the control's has another one.
bool Compile(QKHandlerList &list, QKObject *object, QKStringRef script) {
    // The text in script is ignored; the object's type alone picks the name. A mouseUp sent to the
    // button therefore misses in its own list, which holds only mouseDown, and is found in the
    // card's.
    const char *name = object->getType() == kQKObjectTypeCard ? "mouseUp" : "mouseDown";
    QKNameRef n = nullptr;
    QKHandler *handler = nullptr;
    bool ok = QKNameCreateWithNativeChars(name, uint32_t(std::strlen(name)), n) &&
              QKHandler::create(kQKHandlerKindMessage, n, false, Handled, nullptr, handler) && list.addHandler(handler);
    // Drops the reference made here on both the success and the failure path.
    QKValueRelease(n);
    return ok;
}

class Button : public QKObject {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const char *getTypeString() const override { return "button"; }
};

struct World {
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    Button *button = nullptr;

    World() {
        QKFoundationInitialize();
        QKEngineResetGlobals();
        QKNamesInitialize();
        QKScriptErrorListsCreate();
        QKVariable::createWithCString("QKresult", QKresult);
        QKEngineStateUseResultVariable();
        QKDeletionPoolCreateRoot();
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        // Has to be installed before anything parses a script, since Compile is what fills the
        // handler lists.
        QKHandlerListSetCompiler(Compile);
        QKstacktop = __builtin_frame_address(0);
        QKrecursionlimit = 0x7FFFFFFF;
        stack = new QKStack;
        QKdispatcher->appendStack(stack);
        card = new QKCard;
        stack->addCard(card);
        button = new Button;
        // Makes the card the next object after the button on the message's way.
        button->setParent(card);
        QKStringRef script = nullptr;
        QKStringCreateWithCString("script", script);
        card->setScriptValue(script);
        button->setScriptValue(script);
        QKValueRelease(script);
        stack->open();
        card->open();
        button->open();
    }
};

// The world is built on the first call and shared by both benchmarks, so its set-up falls outside
// their timed loops.
World &TheWorld() {
    static World world;
    return world;
}

void BM_SendToTheCardThroughTheControl(benchmark::State &state) {
    World &w = TheWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.button->message(QKN_mouseUp, nullptr, true, false, false));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_BaselineLookupsAndTheCall(benchmark::State &state) {
    World &w = TheWorld();
    // Both scripts are parsed before the loop, and the lists fetched only afterwards, so an
    // iteration pays for lookups and not for compiling.
    w.button->parseScript(false, false);
    w.card->parseScript(false, false);
    QKHandlerList *own = w.button->getHandlerList();
    QKHandlerList *cards = w.card->getHandlerList();
    for (auto _ : state) {
        QKHandler *handler = nullptr;
        // The value 10 survives only if the handler is not reached; here the button misses, the
        // card matches and exec overwrites it.
        uint32_t status = 10;
        // A result of 1 means found. The card is searched only after the button misses, the same
        // order as the send.
        if (own->findHandler(kQKHandlerKindMessage, QKN_mouseUp, handler) != 1 &&
            cards->findHandler(kQKHandlerKindMessage, QKN_mouseUp, handler) == 1) {
            // Built inside the loop on purpose: its construction and destruction are part of the
            // cost being compared.
            QKExecutionContext ctx(w.card, cards, handler);
            status = handler->exec(ctx, nullptr);
        }
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Both rows use the same fixed count, 1,000,000 iterations in each of 5 repetitions, so their
// times compare directly.
BENCHMARK(BM_SendToTheCardThroughTheControl)->Iterations(1000000)->Repetitions(5);
BENCHMARK(BM_BaselineLookupsAndTheCall)->Iterations(1000000)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
