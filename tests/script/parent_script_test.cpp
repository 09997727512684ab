// Behaviours with object doubles: shared records, the table's growth and shrinking, the key
// hash against an independent computation, chains of uses, script-local copies and their
// remapping, clearing by object and by stack, and the script-local lookup of a reference.

#include "script/parent_script.h"

#include <memory>
#include <string>
#include <vector>

#include "exec_test_support.h"
#include "variable_test_support.h"
#include "objects/object.h"
#include "stacks/stack.h"
#include "script/variable.h"
#include "script/varref.h"

namespace {

// An object with a stack and the script-local declarations of its script.
class TestObject : public QKObject {
public:
    QKStack *stack = nullptr;
    std::vector<std::pair<std::string, std::string>> locals; // name, initial ("" none)

    // The references that getScriptLocalDeclaration hands out belong to this object: callers
    // borrow them, and they stay valid until the object dies, even after a test has replaced
    // locals.
    ~TestObject() override {
        for (QKNameRef n : m_names)
            QKValueRelease(n);
        for (QKValueRef v : m_values)
            QKValueRelease(v);
    }
    QKStack *getStack() override { return stack; }
    uint32_t getScriptLocalCount() override { return uint32_t(locals.size()); }
    bool getScriptLocalDeclaration(uint32_t index, QKNameRef &r_name, QKValueRef &r_initial) override {
        if (index >= locals.size())
            return false;
        QKNameRef name = Name(locals[index].first.c_str());
        // Each call makes a new name, so asking twice for one index stores two references. Both
        // are released in the destructor, which keeps the counts balanced.
        m_names.push_back(name);
        r_name = name;
        r_initial = nullptr;
        // An empty string in locals stands for a declaration without an initial value and leaves
        // r_initial null. A local declared that way then reads as kQKNull, as the recompile test
        // checks.
        if (!locals[index].second.empty()) {
            QKStringRef value = Str(locals[index].second.c_str());
            m_values.push_back(value);
            r_initial = value;
        }
        return true;
    }

private:
    std::vector<QKNameRef> m_names;
    std::vector<QKValueRef> m_values;
};

class ParentScriptTest : public ExecTest {
protected:
    // Runs after the objects local to the test body are gone, so a use handed to
    // setParentScriptUse has been freed with its owner by now. A use that was acquired but not
    // attached must be destroyed by the test itself, or its record still counts here.
    void TearDown() override {
        EXPECT_EQ(0u, QKParentScriptTableGetRecordCount());
        QKParentScriptTableFree();
    }
    std::string Text(QKVariable *v) { return VariableText(context, v); }
    QKExecutionContext context;
};

TEST_F(ParentScriptTest, NamesEqualIgnoringCaseShareOneRecord) {
    TestObject a, b;
    Held<QKName> lower(Name("library")), upper(Name("LIBRARY"));
    QKParentScriptUse *ua = QKParentScriptAcquire(&a, 1002, lower.get());
    QKParentScriptUse *ub = QKParentScriptAcquire(&b, 1002, upper.get());
    ASSERT_NE(nullptr, ua);
    ASSERT_NE(nullptr, ub);
    EXPECT_EQ(ua->getParentScript(), ub->getParentScript());
    EXPECT_EQ(1u, QKParentScriptTableGetRecordCount());
    EXPECT_EQ(1024u, QKParentScriptTableGetBucketCount());
    EXPECT_EQ(1002u, ua->getParentScript()->getObjectId());
    // The same name with another id gets its own record: the key is the id and the name together.
    QKParentScriptUse *other = QKParentScriptAcquire(&a, 1003, lower.get());
    EXPECT_NE(ua->getParentScript(), other->getParentScript());
    EXPECT_EQ(2u, QKParentScriptTableGetRecordCount());
    QKParentScriptUse::destroy(other);
    // These uses were not attached to a and b, so they are freed by hand. The record has two uses:
    // it survives the first destroy and goes with the second.
    QKParentScriptUse::destroy(ua);
    EXPECT_EQ(1u, QKParentScriptTableGetRecordCount());
    QKParentScriptUse::destroy(ub);
    EXPECT_EQ(0u, QKParentScriptTableGetRecordCount());
}

TEST_F(ParentScriptTest, TheTableDoublesAndHalvesButNeverBelow1024) {
    TestObject referrer;
    Held<QKName> stack(Name("s"));
    std::vector<QKParentScriptUse *> uses;
    for (uint32_t id = 1; id <= 1024; id++)
        uses.push_back(QKParentScriptAcquire(&referrer, id, stack.get()));
    // 1024 records still fit 1024 buckets. The table grows when the count passes the bucket count,
    // so record 1025, the one with id 5000, doubles it.
    EXPECT_EQ(1024u, QKParentScriptTableGetBucketCount());
    uses.push_back(QKParentScriptAcquire(&referrer, 5000, stack.get()));
    EXPECT_EQ(2048u, QKParentScriptTableGetBucketCount());
    // Every record is still found after the rehash: acquiring again shares it.
    for (uint32_t id = 1; id <= 1024; id += 97) {
        // Acquiring a key that is already present adds a use to its record, and destroying that
        // use leaves the record to its first holder. The record count therefore stays at 1025
        // through this loop.
        QKParentScriptUse *again = QKParentScriptAcquire(&referrer, id, stack.get());
        EXPECT_EQ(uses[id - 1]->getParentScript(), again->getParentScript()) << id;
        QKParentScriptUse::destroy(again);
    }
    EXPECT_EQ(1025u, QKParentScriptTableGetRecordCount());
    // (count * 16) / 2048 is 5 at 640 records and 4 at 639.
    while (QKParentScriptTableGetRecordCount() > 640) {
        // Uses go from the back: id 5000 first, then 1024 downwards. After 385 of them the ids 1
        // to 640 are left, so uses[i] still holds id i + 1, which the lookups below rely on.
        QKParentScriptUse::destroy(uses.back());
        uses.pop_back();
    }
    EXPECT_EQ(2048u, QKParentScriptTableGetBucketCount());
    // The step from 640 to 639 records halves the table. The margin below the growth point keeps a
    // table that has just doubled from shrinking again at the next release.
    QKParentScriptUse::destroy(uses.back());
    uses.pop_back();
    EXPECT_EQ(1024u, QKParentScriptTableGetBucketCount());
    for (size_t i = 0; i < uses.size(); i += 50) {
        QKParentScriptUse *again = QKParentScriptAcquire(&referrer, uint32_t(i + 1), stack.get());
        EXPECT_EQ(uses[i]->getParentScript(), again->getParentScript()) << i;
        QKParentScriptUse::destroy(again);
    }
    // Emptying the table takes the count far below the shrinking point for 1024 buckets, yet the
    // size must stay at that floor.
    while (!uses.empty()) {
        QKParentScriptUse::destroy(uses.back());
        uses.pop_back();
    }
    EXPECT_EQ(1024u, QKParentScriptTableGetBucketCount());
}

// The one-at-a-time hash written out independently: bytes as signed chars, lowest first.
uint32_t OneAtATime(const signed char *bytes, int n) {
    uint32_t h = 0;
    for (int i = 0; i < n; i++) {
        // The sign extension matters for bytes from 0x80 up: 0xFF adds 0xFFFFFFFF, which is minus
        // one in wrapping unsigned arithmetic, where an unsigned byte would add 255 and give
        // another hash.
        h += uint32_t(int32_t(bytes[i]));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

TEST_F(ParentScriptTest, KeyHashIsOneAtATimeOverIdAndNameIdentity) {
    const struct {
        uint32_t id;
        // The id 0x80FF7F01 is hashed as the bytes 1, 127, -1 and -128, so it covers both signs
        // and both extremes. In each case "same" differs from "name" in letter case at most and
        // must give the same hash.
        const char *name;
        const char *same;
    } cases[] = {{0, "a", "A"}, {1002, "Library", "library"}, {0x80FF7F01, "Stack \xC9", "stack \xE9"},
                 {0xFFFFFFFF, "", ""}};
    for (const auto &c : cases) {
        Held<QKName> name(Name(c.name)), same(Name(c.same));
        // The identity is the low 32 bits of the address of the name's key, so it can differ from
        // run to run. That is why the expected hash is computed here and not written as a
        // constant.
        uint32_t identity = uint32_t(reinterpret_cast<uintptr_t>(QKNameGetKey(name.get())));
        EXPECT_EQ(identity, QKParentScriptNameIdentity(name.get()));
        EXPECT_EQ(identity, QKParentScriptNameIdentity(same.get()));
        signed char bytes[8];
        for (int i = 0; i < 4; i++) {
            // Shifting takes the lowest byte first whatever the byte order of the host. The id
            // fills bytes 0 to 3 and the identity bytes 4 to 7.
            bytes[i] = static_cast<signed char>((c.id >> (8 * i)) & 0xFF);
            bytes[4 + i] = static_cast<signed char>((identity >> (8 * i)) & 0xFF);
        }
        EXPECT_EQ(OneAtATime(bytes, 8), QKParentScriptHash(c.id, name.get())) << c.id;
        EXPECT_EQ(QKParentScriptHash(c.id, name.get()), QKParentScriptHash(c.id, same.get()));
    }
}

TEST_F(ParentScriptTest, ResolvingMarksTheButtonAndItsStacks) {
    // The stacks are declared before the button that points to one of them, so they are destroyed
    // after it.
    QKStack main_stack, substack;
    substack.setParent(&main_stack);
    TestObject button, referrer;
    button.stack = &substack;
    Held<QKName> name(Name("sub"));
    QKParentScriptUse *use = QKParentScriptAcquire(&referrer, 7, name.get());
    QKParentScript *record = use->getParentScript();
    EXPECT_EQ(nullptr, record->getObject());
    // Blocking comes before resolving to show that resolve() lifts the block as well as setting
    // the object.
    record->block();
    EXPECT_TRUE(record->isBlocked());
    record->resolve(&button);
    EXPECT_FALSE(record->isBlocked());
    EXPECT_EQ(&button, record->getObject());
    EXPECT_TRUE(button.isBehaviorSource());
    EXPECT_TRUE(substack.holdsBehaviors());
    // The button sits in the substack, so this mark shows that resolving also reaches the parent
    // stack.
    EXPECT_TRUE(main_stack.holdsBehaviors());
    EXPECT_EQ(record, QKParentScriptFindByObject(&button));
    EXPECT_EQ(nullptr, QKParentScriptFindByObject(&referrer));
    // The record goes with its last use, and the button is no source any more.
    QKParentScriptUse::destroy(use);
    EXPECT_FALSE(button.isBehaviorSource());
}

TEST_F(ParentScriptTest, ABehavioursBehaviourMakesAChainOfTwoUses) {
    TestObject referrer, first, second;
    Held<QKName> name(Name("lib"));
    // The first button has the second as its behaviour.
    QKParentScriptUse *first_link = QKParentScriptAcquire(&first, 2, name.get());
    first.setParentScriptUse(first_link);
    first_link->getParentScript()->resolve(&second);
    QKParentScriptUse *use = QKParentScriptAcquire(&referrer, 1, name.get());
    referrer.setParentScriptUse(use);
    use->getParentScript()->resolve(&first);

    // inherit() goes from this use's record to its button, first, and from there to first's own
    // use. It then makes a new use of that second record with referrer as its referrer. The chain
    // ends there because second has no behaviour.
    ASSERT_TRUE(use->inherit());
    ASSERT_NE(nullptr, use->getSuper());
    EXPECT_EQ(first_link->getParentScript(), use->getSuper()->getParentScript());
    EXPECT_EQ(&referrer, use->getSuper()->getReferrer());
    EXPECT_EQ(nullptr, use->getSuper()->getSuper());
    // Inheriting again rebuilds the chain without adding uses.
    ASSERT_TRUE(use->getParentScript()->reinheritUses());
    uint32_t uses_of_second = 0;
    for (QKParentScriptUse *u = first_link->getParentScript()->getFirstUse(); u != nullptr; u = u->getNext())
        uses_of_second++;
    // The two uses are first's own link and the super link made for referrer. A rebuild that kept
    // the old super link would give three.
    EXPECT_EQ(2u, uses_of_second);

    // A copy for another object copies the chain.
    TestObject copy;
    QKParentScriptUse *cloned = use->clone(&copy);
    ASSERT_NE(nullptr, cloned);
    EXPECT_EQ(use->getParentScript(), cloned->getParentScript());
    ASSERT_NE(nullptr, cloned->getSuper());
    EXPECT_EQ(&copy, cloned->getSuper()->getReferrer());
    // The clone was not attached to copy, so it is destroyed by hand. Its super link must go with
    // it, or the record for id 2 would outlive the test.
    QKParentScriptUse::destroy(cloned);
    // The objects' destructors free their links.
}

TEST_F(ParentScriptTest, AChainThatComesBackIsRefused) {
    TestObject referrer, first, second;
    Held<QKName> name(Name("lib"));
    QKParentScriptUse *first_link = QKParentScriptAcquire(&first, 2, name.get());
    first.setParentScriptUse(first_link);
    first_link->getParentScript()->resolve(&second);
    QKParentScriptUse *second_link = QKParentScriptAcquire(&second, 1, name.get());
    second.setParentScriptUse(second_link);
    second_link->getParentScript()->resolve(&first);
    // This key already belongs to second_link, so the acquired record is shared and already
    // resolved to first. The chain runs from referrer to first, to second and back to first.
    QKParentScriptUse *use = QKParentScriptAcquire(&referrer, 1, name.get());
    referrer.setParentScriptUse(use);
    EXPECT_FALSE(use->inherit());
    // The refusal leaves no partly built chain behind.
    EXPECT_EQ(nullptr, use->getSuper());
}

TEST_F(ParentScriptTest, ScriptLocalCopiesSurviveARecompile) {
    TestObject button, referrer;
    button.locals = {{"count", "0"}, {"gone", ""}, {"label", "none"}};
    Held<QKName> name(Name("lib"));
    QKParentScriptUse *use = QKParentScriptAcquire(&referrer, 9, name.get());
    referrer.setParentScriptUse(use);
    EXPECT_EQ(nullptr, use->getScriptLocal(0)); // no button yet
    use->getParentScript()->resolve(&button);
    QKVariable *count = use->getScriptLocal(0);
    ASSERT_NE(nullptr, count);
    EXPECT_EQ("0", Text(count));
    EXPECT_EQ(kQKNull, use->getScriptLocal(1)->getValueRef());
    EXPECT_EQ(nullptr, use->getScriptLocal(3));
    Held<QKString> five(Str("5"));
    ASSERT_TRUE(count->set(context, five.get()));

    // "gone" is removed and "added" declared: old 0 -> 1, 1 -> none, 2 -> 0.
    button.locals = {{"label", "none"}, {"count", "0"}, {"added", "fresh"}};
    // The map is indexed by the old position and holds the new one, with -1 for a local that is
    // gone. The initial values are indexed by the new position. No old entry maps to 2, so that
    // local starts from its initial value, "fresh".
    const int32_t map[3] = {1, -1, 0};
    Held<QKString> none(Str("none")), zero(Str("0")), fresh(Str("fresh"));
    const QKValueRef initial[3] = {none.get(), zero.get(), fresh.get()};
    QKParentScriptRemapLocals(&button, map, initial, 3);
    // The variable itself moves to its new index, so a pointer taken before the remap stays good
    // and the 5 set through it survives.
    EXPECT_EQ(count, use->getScriptLocal(1));
    EXPECT_EQ("5", Text(use->getScriptLocal(1)));
    EXPECT_EQ("none", Text(use->getScriptLocal(0)));
    EXPECT_EQ("fresh", Text(use->getScriptLocal(2)));
    // The remap call passes no names, so this one has to come from the button's declarations. They
    // must be replaced before the remap.
    EXPECT_EQ("added", Native(QKNameGetString(use->getScriptLocal(2)->getName())));

    // Reset: made afresh from the declarations.
    QKParentScriptResetLocals(&button);
    // The 5 is lost here. The variables are made anew, so count must not be used after the reset.
    EXPECT_EQ("0", Text(use->getScriptLocal(1)));
}

TEST_F(ParentScriptTest, ReferencesToScriptLocalsUseTheBehaviourUse) {
    TestObject button, referrer;
    button.locals = {{"shared", "initial"}};
    Held<QKName> name(Name("lib"));
    QKParentScriptUse *use = QKParentScriptAcquire(&referrer, 9, name.get());
    referrer.setParentScriptUse(use);
    use->getParentScript()->resolve(&button);
    QKVariable *own = nullptr;
    ASSERT_TRUE(QKVariable::createWithCString("shared", own));
    QKVarref ref(own);
    ref.index = 0;
    ref.flags = kQKVarrefFlagScriptLocal | kQKVarrefFlagPlain;
    // Without a behaviour use in the context, the reference answers the variable it was built
    // with. With one, its index picks the copy that belongs to that use.
    EXPECT_EQ(own, ref.fetchVariable(context));
    context.behaviourUse = use;
    EXPECT_EQ(use->getScriptLocal(0), ref.fetchVariable(context));
    QKExecValue value = kQKExecValueNone;
    ref.eval(context, value);
    EXPECT_EQ("initial", Native(static_cast<QKStringRef>(value.valueref)));
    QKExecValueClear(value);
    // The reference was built on this variable, so it is destroyed after the last read through the
    // reference.
    QKVariable::destroy(own);
}

TEST_F(ParentScriptTest, DeletingTheButtonLeavesTheUsesUnresolved) {
    TestObject referrer;
    // Held by pointer so that the button can die in mid-test while referrer and its use live on.
    auto button = std::make_unique<TestObject>();
    button->locals = {{"x", "1"}};
    Held<QKName> name(Name("lib"));
    QKParentScriptUse *use = QKParentScriptAcquire(&referrer, 9, name.get());
    referrer.setParentScriptUse(use);
    use->getParentScript()->resolve(button.get());
    ASSERT_NE(nullptr, use->getScriptLocal(0));
    button.reset();
    EXPECT_EQ(nullptr, use->getParentScript()->getObject());
    // The copy made above is no longer reachable once the button is gone, though the use stays
    // attached and keeps its record in the table.
    EXPECT_EQ(nullptr, use->getScriptLocal(0));
    EXPECT_EQ(use, referrer.getParentScriptUse());
    EXPECT_EQ(1u, QKParentScriptTableGetRecordCount());
}

TEST_F(ParentScriptTest, ClosingAStackUnresolvesItsButtonsOnly) {
    QKStack stack, other_stack;
    TestObject in_stack, elsewhere, a, b;
    in_stack.stack = &stack;
    elsewhere.stack = &other_stack;
    Held<QKName> name(Name("lib"));
    QKParentScriptUse *ua = QKParentScriptAcquire(&a, 1, name.get());
    QKParentScriptUse *ub = QKParentScriptAcquire(&b, 2, name.get());
    a.setParentScriptUse(ua);
    b.setParentScriptUse(ub);
    ua->getParentScript()->resolve(&in_stack);
    ub->getParentScript()->resolve(&elsewhere);
    // Both records are resolved, and the button's stack decides which one is cleared. The records
    // themselves stay, since a and b still hold their uses.
    QKParentScriptClearStack(&stack);
    EXPECT_EQ(nullptr, ua->getParentScript()->getObject());
    EXPECT_FALSE(in_stack.isBehaviorSource());
    EXPECT_EQ(&elsewhere, ub->getParentScript()->getObject());
    QKParentScriptClearObject(&elsewhere);
    EXPECT_EQ(nullptr, ub->getParentScript()->getObject());
}

} // namespace
