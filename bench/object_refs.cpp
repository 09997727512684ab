// Object references three levels deep: a group by name and by id, of a card by name, of a
// stack by name, resolved through the chunk node and the Interface module's resolution
// operations, against the same three lookups called directly on the same stacks
// (QKStack::findStackByName from the default stack, the stack's card lookup by name, the
// card's control lookup by name or id), each given names made from the same texts in the
// loop, as the chunk node makes them from its literals. A unit is one reference; both
// sides check that they found the group.
//
// The fixture: a default stack with 20 substacks, the one named "Target" last; it has 100
// cards "c1" to "c100", each holding 20 groups "g1" to "g20"; the references name card "c50"
// and group "g15" (by name) or that group's id.
#include "bench/bench_support.h"

#include "exec/interface_objects.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "syntax/chunk.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kSubstacks = 20, kCards = 100, kGroups = 20;

// "<prefix><n>", without std::string's concatenation (which g++ 12 at -O3 warns about).
std::string Numbered(const char *prefix, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", prefix, n);
    return text;
}

QKStringRef Text(const std::string &text) {
    QKStringRef string = nullptr;
    QKStringCreateWithCString(text.c_str(), string);
    return string;
}

struct World {
    QKStack *main = nullptr;
    QKStack *target = nullptr;
    QKCard *card = nullptr;
    QKGroup *group = nullptr;
    QKChunk *by_name = nullptr;
    QKChunk *by_id = nullptr;
    QKStringRef stack_text = nullptr, card_text = nullptr, group_text = nullptr;
    bool ok = true;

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
        QKstacktop = __builtin_frame_address(0);
        main = new QKStack;
        main->assignNameFromCString("Bench");
        main->addCard(new QKCard);
        QKdispatcher->appendStack(main);
        QKdefaultstack = main;
        for (int s = 1; s <= kSubstacks; s++) {
            QKStack *sub = new QKStack;
            sub->assignNameFromCString(s == kSubstacks ? "Target" : Numbered("s", s).c_str());
            main->addSubstack(sub);
            if (s == kSubstacks)
                target = sub;
        }
        for (int c = 1; c <= kCards; c++) {
            QKCard *made = new QKCard;
            made->assignNameFromCString(Numbered("c", c).c_str());
            made->setId(target->newId());
            target->addCard(made);
            for (int g = 1; g <= kGroups; g++) {
                QKGroup *added = new QKGroup;
                added->assignNameFromCString(Numbered("g", g).c_str());
                added->setId(target->newId());
                target->appendControl(added);
                made->addControl(added);
                if (c == 50 && g == 15) {
                    card = made;
                    group = added;
                }
            }
        }
        target->setCurrentCard(target->getCards());
        stack_text = Text("Target");
        card_text = Text("c50");
        group_text = Text("g15");
        by_name = parse("group \"g15\" of card \"c50\" of stack \"Target\"");
        by_id = parse(Numbered("group id ", int(group->getId())) + " of card \"c50\" of stack \"Target\"");
        ok = ok && by_name != nullptr && by_id != nullptr && engine(by_name) == group && engine(by_id) == group &&
             direct(false) == group && direct(true) == group;
    }

    QKChunk *parse(const std::string &text) {
        QKExecutionContext ctx(main);
        QKStringRef string = Text(text);
        QKScriptTokenizer tokenizer;
        QKChunk *chunk = new QKChunk(false);
        bool parsed = tokenizer.initFromPosition(ctx, string) && chunk->parse(tokenizer, false) == 1;
        QKValueRelease(string);
        if (!parsed) {
            delete chunk;
            return nullptr;
        }
        return chunk;
    }

    // The chunk node's resolution, as every object reference of a script runs it.
    QKObject *engine(QKChunk *chunk) {
        QKExecutionContext ctx(main);
        QKObjectPart found = {nullptr, 0};
        chunk->resolveObject(ctx, true, found);
        return found.object;
    }

    // The three lookups, with names made from the texts as the node makes them.
    QKObject *direct(bool by_id) {
        QKNameRef stack_name = nullptr, group_name = nullptr;
        QKNameCreate(stack_text, stack_name);
        QKStack *stack = QKdefaultstack->findStackByName(stack_name);
        QKValueRelease(stack_name);
        QKCard *found_card = stack != nullptr ? stack->findCardByNameOrNumber(card_text) : nullptr;
        if (found_card == nullptr)
            return nullptr;
        if (by_id)
            return found_card->findControlById(group->getId(), kQKObjectTypeGroup, 0);
        QKNameCreate(group_text, group_name);
        QKObject *found = found_card->getControlByName(group_name, kQKObjectTypeGroup, 0);
        QKValueRelease(group_name);
        return found;
    }
};

World &TheWorld() {
    static World world;
    return world;
}

void Compare(benchmark::State &state, const QKBenchRowInfo &info, bool by_id) {
    World &w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the fixture's references do not resolve to the group");
        return;
    }
    uint64_t misses = 0;
    QKChunk *chunk = by_id ? w.by_id : w.by_name;
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKObject *found = w.engine(chunk);
            misses += found != w.group;
            benchmark::DoNotOptimize(found);
        }
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKObject *found = w.direct(by_id);
            misses += found != w.group;
            benchmark::DoNotOptimize(found);
        }
    };
    QKBenchPair(state, info, engine, baseline);
    if (misses != 0)
        state.SkipWithError("a side found no group or the wrong one");
}

void GroupByName(benchmark::State &state) {
    Compare(state,
            {"group by name of card \"c50\" of stack \"Target\" through the chunk node",
             "findStackByName, card by name, control by name called directly (goal: ratio at most 1.2)"},
            false);
}
QK_BENCH_ROW(GroupByName, "ObjectRef_GroupByName/direct_lookups");

void GroupById(benchmark::State &state) {
    Compare(state,
            {"group by id of card \"c50\" of stack \"Target\" through the chunk node",
             "findStackByName, card by name, control by id called directly (goal: ratio at most 1.2)"},
            true);
}
QK_BENCH_ROW(GroupById, "ObjectRef_GroupById/direct_lookups");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
