// The card sort: 10,000 cards sorted by the compiled key "the short name of this card", as
// text and as numbers, through QKStack::sortCards (weak handles on every card, the entries,
// the sort, the ring rebuilt, the go to the first card), against a baseline that makes the
// same cards current in the same order, evaluates the same compiled key into the same sort
// records (QKStringsSortComputeKey) and sorts them with QKStringsSortItems, and nothing
// else. A unit is one sort of all the cards.
//
// The fixture: one closed stack whose cards carry the numbers 1 to 10,000 (with ".5") as
// names, in a shuffled order, their ids ascending in the shuffled order; before each sort
// the ring is put back in that order (unmeasured) by a sort on "the id of this card". Both
// sides check their first card's name.
//
// The find: a second closed stack of 2,000 cards, each with four card fields of about 1 KB
// of words in lines; one QKStack::find of a word no field holds (normal mode, every card,
// every field, "not found"), against a baseline that searches the same four texts of every
// card for the same word with the same string options through QKStringFirstIndexOf.
#include "bench/bench_support.h"

#include "exec/sorting.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/syntax_node.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCards = 10000;

struct World {
    QKStack *stack = nullptr;
    QKExpression *name_key = nullptr;
    QKExpression *id_key = nullptr;
    std::vector<QKCard *> shuffled;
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
        QKnoui = true;
        stack = new QKStack;
        stack->assignNameFromCString("Bench");
        QKdispatcher->appendStack(stack);
        QKdefaultstack = stack;
        std::vector<int> numbers(kCards);
        for (int i = 0; i < kCards; i++)
            numbers[i] = i + 1;
        std::mt19937 random(20261228);
        std::shuffle(numbers.begin(), numbers.end(), random);
        for (int n : numbers) {
            QKCard *card = new QKCard;
            char name[32];
            std::snprintf(name, sizeof name, "%d.5", n);
            card->assignNameFromCString(name);
            card->setId(stack->newId());
            stack->addCard(card);
            shuffled.push_back(card);
        }
        name_key = compile("the short name of this card");
        id_key = compile("the id of this card");
        ok = name_key != nullptr && id_key != nullptr;
    }

    QKExpression *compile(const char *text) {
        QKExecutionContext ctx(stack);
        QKStringRef string = nullptr;
        QKStringCreateWithCString(text, string);
        QKScriptTokenizer tokenizer;
        QKExpression *node = nullptr;
        bool parsed = tokenizer.initFromPosition(ctx, string) && tokenizer.parseExpression(false, true, node) == 1;
        QKValueRelease(string);
        return parsed ? node : nullptr;
    }

    void restore() {
        QKExecutionContext ctx(stack);
        stack->setCurrentCard(stack->getCards());
        stack->sortCards(ctx, kQKSortAscending, kQKSortNumeric, id_key, false);
    }

    std::string firstName() {
        QKStringRef name = QKNameGetString(stack->getCards()->getName());
        return name != nullptr ? QKStringGetCString(name) : "";
    }
};

World &TheWorld() {
    static World world;
    return world;
}

void Compare(benchmark::State &state, const QKBenchRowInfo &info, uint32_t type) {
    World &w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the keys did not compile");
        return;
    }
    const std::string first = "1.5"; // first as text too: "." sorts before "0"
    uint64_t misses = 0;
    auto engine = [&](int64_t n, QKBenchClock &clock) {
        for (int64_t k = 0; k < n; k++) {
            w.restore();
            QKExecutionContext ctx(w.stack);
            clock.start();
            bool sorted = w.stack->sortCards(ctx, kQKSortAscending, type, w.name_key, false);
            clock.stop();
            misses += !sorted || w.firstName() != first;
        }
    };
    std::vector<QKStringsSortRecord> records(kCards);
    auto baseline = [&](int64_t n, QKBenchClock &clock) {
        for (int64_t k = 0; k < n; k++) {
            w.restore();
            QKExecutionContext ctx(w.stack);
            clock.start();
            uint32_t filled = 0;
            QKerrorsuppression++;
            QKCard *card = w.stack->getCards();
            do {
                w.stack->setCurrentCard(card);
                QKStringsSortComputeKey(ctx, records.data(), filled, type, nullptr, w.name_key);
                records[filled - 1].item = card;
                card = static_cast<QKCard *>(card->next());
            } while (card != w.stack->getCards());
            QKerrorsuppression--;
            QKStringsSortItems(records.data(), filled, kQKSortAscending, type, ctx.getStringOptions());
            clock.stop();
            QKStringRef name = QKNameGetString(static_cast<QKCard *>(records[0].item)->getName());
            misses += filled != uint32_t(kCards) || name == nullptr || QKStringGetCString(name) != first;
            for (uint32_t i = 0; i < filled; i++)
                QKValueRelease(records[i].key);
        }
    };
    QKBenchPair(state, info, engine, baseline);
    if (misses != 0)
        state.SkipWithError("a side did not sort the cards");
}

constexpr int kFindCards = 2000;
constexpr int kFieldsPerCard = 4;

struct FindWorld {
    QKStack *stack = nullptr;
    std::vector<QKStringRef> texts; // every field's text, card by card
    QKStringRef absent = nullptr;
    bool ok = true;

    FindWorld() {
        TheWorld(); // the engine's globals
        stack = new QKStack;
        stack->assignNameFromCString("BenchFind");
        QKdispatcher->appendStack(stack);
        static const char *const words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta",
                                            "eta", "theta", "iota", "kappa", "lambda", "mu"};
        std::mt19937 random(20261228);
        for (int c = 0; c < kFindCards; c++) {
            QKCard *card = new QKCard;
            card->setId(stack->newId());
            stack->addCard(card);
            for (int f = 0; f < kFieldsPerCard; f++) {
                QKField *field = new QKField;
                field->setId(stack->newId());
                stack->appendControl(field);
                card->addControl(field);
                std::string text;
                while (text.size() < 1000) {
                    text += words[random() % 12];
                    text += (random() % 8 == 0) ? "\n" : " ";
                }
                QKStringRef string = nullptr;
                ok = ok && QKStringCreateWithCString(text.c_str(), string) &&
                     field->setText(card->getId(), string, false);
                texts.push_back(string);
            }
        }
        ok = ok && QKStringCreateWithCString("omega", absent);
        // One find before any measurement: the first lookups of the new fields by id walk
        // the control list while they fill the stack's id cache.
        if (ok) {
            QKExecutionContext ctx(stack);
            stack->find(ctx, 1, absent, nullptr);
        }
    }
};

FindWorld &TheFindWorld() {
    static FindWorld world;
    return world;
}

void FindAbsentWord(benchmark::State &state) {
    FindWorld &w = TheFindWorld();
    if (!w.ok) {
        state.SkipWithError("the fields did not fill");
        return;
    }
    QKdefaultstack = w.stack;
    uint64_t misses = 0;
    QKCard *first = w.stack->getCurrentCard();
    auto engine = [&](int64_t n, QKBenchClock &clock) {
        for (int64_t k = 0; k < n; k++) {
            QKExecutionContext ctx(w.stack);
            clock.start();
            w.stack->find(ctx, 1, w.absent, nullptr);
            clock.stop();
            misses += QKtextstate.found != nullptr || w.stack->getCurrentCard() != first;
        }
    };
    auto baseline = [&](int64_t n, QKBenchClock &clock) {
        for (int64_t k = 0; k < n; k++) {
            QKExecutionContext ctx(w.stack);
            clock.start();
            QKStringOptions options = ctx.getStringOptions();
            uint32_t found = 0;
            for (QKStringRef text : w.texts) {
                uint32_t index = 0;
                found += QKStringFirstIndexOf(text, w.absent, 0, options, index);
            }
            clock.stop();
            misses += found != 0;
        }
    };
    QKBenchPair(state,
                {"find a word no card holds over 2,000 cards of four 1 KB fields (QKStack::find)",
                 "the same texts searched for the word, same string options, QKStringFirstIndexOf (goal: ratio at most 1.5)"},
                engine, baseline);
    if (misses != 0)
        state.SkipWithError("a side found the word");
}
QK_BENCH_ROW(FindAbsentWord, "FindCards_AbsentWord/every_field");

void SortCardsText(benchmark::State &state) {
    Compare(state,
            {"sort 10,000 cards by the short name of this card, text (QKStack::sortCards)",
             "the same cards made current, the same key into records, QKStringsSortItems (goal: ratio at most 1.1)"},
            kQKSortText);
}
QK_BENCH_ROW(SortCardsText, "SortCards_Text/keys_and_sort");

void SortCardsNumeric(benchmark::State &state) {
    Compare(state,
            {"sort 10,000 cards by the short name of this card, numeric (QKStack::sortCards)",
             "the same cards made current, the same key into records, QKStringsSortItems (goal: ratio at most 1.1)"},
            kQKSortNumeric);
}
QK_BENCH_ROW(SortCardsNumeric, "SortCards_Numeric/keys_and_sort");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
