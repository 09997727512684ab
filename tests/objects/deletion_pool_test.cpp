// Weak handles and deletion pools: queueing, nesting, the spare, flushing at push, pop and
// the deferred actions, and deletion while a handler of the object runs.
#include "object_test_support.h"

#include "runtime/deferred_actions.h"
#include "engine/main_loop.h"
#include "objects/deletion_pool.h"
#include "objects/object_handle.h"

namespace {

// Pools are reached through globals, so the tests here match each push that takes effect with a
// pop and the next test starts at the root again.
class Pools : public ObjectWorld {
protected:
    // Nothing here deletes the object: a test either queues it in a pool or deletes it itself.
    TestObject *make(const char *name = "x") { return new TestObject(kQKObjectTypeButton, "button", name); }
};

TEST_F(Pools, QueueingTwiceDoesNothingAndFlushFrees) {
    QKDeletionPool *root = QKDeletionPoolGetCurrent();
    // Compared as a difference, since the root may already carry references.
    uint32_t references = root->references;
    TestObject *o = make();
    EXPECT_EQ(root->references, references + 1);
    // Cleared first, so the bit checked below can only come from this test's own queueing.
    QKdeferredactions = 0;
    // With true the object is left out of the pool; with false it is queued and gives back the
    // reference it took on the pool when it was made.
    o->scheduleDeletion(true);
    EXPECT_EQ(root->objects, nullptr) << "kept";
    o->scheduleDeletion(false);
    EXPECT_EQ(root->references, references);
    EXPECT_EQ(root->objects, o);
    EXPECT_EQ(QKdeferredactions & kQKDeferredDeletions, kQKDeferredDeletions);
    // The second queueing must not link the object again: it stays the head and a ring of one, and
    // the flush destroys it once.
    o->addToDeletionPool();
    EXPECT_EQ(root->objects, o);
    EXPECT_TRUE(o->isAlone()) << "queued once";
    EXPECT_EQ(TestObject::destroyed, 0);
    QKDeletionPoolFlush();
    EXPECT_EQ(TestObject::destroyed, 1);
    EXPECT_EQ(root->objects, nullptr);
}

TEST_F(Pools, TheDeferredDeletionActionFlushesTheCurrentPool) {
    TestObject *o = make();
    QKdeferredactions = 0;
    o->scheduleDeletion(false);
    ASSERT_EQ(QKdeferredactions & kQKDeferredDeletions, kQKDeferredDeletions);
    // Runs just the one action by its bit, without a main loop, and expects the same result as a
    // direct flush.
    QKRunDeferredActions(kQKDeferredDeletions);
    EXPECT_EQ(TestObject::destroyed, 1);
    EXPECT_EQ(QKDeletionPoolGetCurrent()->objects, nullptr);
}

TEST_F(Pools, ObjectOfAPoppedPoolLandsInTheOuterPool) {
    QKDeletionPool *a = QKDeletionPoolGetCurrent();
    QKDeletionPoolPush(true);
    QKDeletionPool *b = QKDeletionPoolGetCurrent();
    ASSERT_NE(a, b);
    EXPECT_EQ(b->outer, a);
    // Made while b is current, so o holds a reference on b. That reference keeps b from becoming
    // the spare at the pop, which only marks it done.
    TestObject *o = make();
    EXPECT_EQ(o->getDeletionPool(), b);
    QKDeletionPoolPop(true);
    EXPECT_EQ(QKDeletionPoolGetCurrent(), a);
    EXPECT_TRUE(b->done) << "kept while its object lives";
    EXPECT_NE(QKDeletionPoolGetSpare(), b);
    QKdeferredactions = 0;
    // Queueing looks past the finished b to its outer pool a, then drops the last reference on b.
    // That is why b turns up as the spare only now.
    o->addToDeletionPool();
    EXPECT_EQ(a->objects, o);
    EXPECT_EQ(QKDeletionPoolGetSpare(), b) << "released into the spare once unreferenced";
    EXPECT_EQ(QKdeferredactions & kQKDeferredDeletions, kQKDeferredDeletions) << "a is current";
    QKDeletionPoolFlush();
    EXPECT_EQ(TestObject::destroyed, 1);
}

TEST_F(Pools, AnObjectMadeEarlierWaitsInItsOwnPoolDuringANestedWait) {
    QKDeletionPool *a = QKDeletionPoolGetCurrent();
    TestObject *o = make();
    QKDeletionPoolPush(true);
    QKdeferredactions = 0;
    o->addToDeletionPool();
    EXPECT_EQ(a->objects, o);
    EXPECT_EQ(QKdeferredactions & kQKDeferredDeletions, 0u) << "a is not the current pool";
    // A flush works on the current pool alone, here the nested one, so o stays queued in a.
    QKDeletionPoolFlush();
    EXPECT_EQ(TestObject::destroyed, 0);
    QKDeletionPoolPop(true);
    EXPECT_EQ(TestObject::destroyed, 1) << "pop flushes the new current pool";
}

TEST_F(Pools, PushAndPopFlushTheCurrentPoolFirst) {
    TestObject *first = make();
    first->addToDeletionPool();
    QKDeletionPoolPush(true);
    EXPECT_EQ(TestObject::destroyed, 1) << "push flushed the outer pool";
    // Made after the push, so it belongs to the nested pool and only the pop can account for the
    // second destruction.
    TestObject *inner = make();
    inner->addToDeletionPool();
    QKDeletionPoolPop(true);
    EXPECT_EQ(TestObject::destroyed, 2) << "pop flushed the popped pool";
    QKDeletionPoolPush(false);
    QKDeletionPoolPop(false);
    EXPECT_EQ(QKDeletionPoolGetCurrent()->outer, nullptr) << "false pushes and pops nothing";
}

TEST_F(Pools, OnlyOneSpareIsKept) {
    QKDeletionPoolPush(true);
    QKDeletionPool *one = QKDeletionPoolGetCurrent();
    QKDeletionPoolPop(true);
    EXPECT_EQ(QKDeletionPoolGetSpare(), one);
    QKDeletionPoolPush(true);
    EXPECT_EQ(QKDeletionPoolGetCurrent(), one) << "the spare is taken";
    EXPECT_EQ(QKDeletionPoolGetSpare(), nullptr);
    // The first push used up the spare, so this one needs another pool. The two pops then give
    // back two pools for one spare slot; which of them stays is left open.
    QKDeletionPoolPush(true);
    QKDeletionPoolPop(true);
    QKDeletionPoolPop(true);
    EXPECT_NE(QKDeletionPoolGetSpare(), nullptr);
    EXPECT_EQ(QKDeletionPoolGetCurrent()->outer, nullptr);
}

TEST_F(Pools, TheRootIsNeverPopped) {
    QKDeletionPool *root = QKDeletionPoolGetCurrent();
    // With no outer pool to return to, even a pop with true must leave the root current.
    QKDeletionPoolPop(true);
    EXPECT_EQ(QKDeletionPoolGetCurrent(), root);
}

TEST_F(Pools, HandleReleasedAfterItsObjectIsFreedDoesNotTouchIt) {
    TestObject *o = make();
    QKObjectHandle *handle = o->getHandle();
    // Each call adds a reference to the same handle, so two calls give a count of 2 and need two
    // releases.
    QKObjectHandle *again = o->getHandle();
    EXPECT_EQ(handle, again) << "one handle per object";
    EXPECT_EQ(handle->getReferenceCount(), 2u);
    again->release();
    EXPECT_TRUE(handle->exists());
    EXPECT_EQ(handle->getObject(), o);
    // Deleted directly, not through a pool, while one reference on the handle is still held. The
    // handle outlives the object and must answer null from here on.
    delete o;
    EXPECT_FALSE(handle->exists());
    EXPECT_EQ(handle->getObject(), nullptr);
    handle->release(); // under the sanitizers: a touch of the freed object would be caught
}

TEST_F(Pools, TheLastReleaseWhileTheObjectLivesLetsItMakeANewHandle) {
    TestObject o(kQKObjectTypeButton, "button");
    QKObjectHandle *first = o.getHandle();
    // The count falls to zero with the object still alive. The object has to forget this handle,
    // or the next getHandle would answer a dead one.
    first->release();
    QKObjectHandle *second = o.getHandle();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    second->release();
}

// A handler deletes its own object and then waits with messages (which flushes the pool):
// the object lives until the main loop's deferred actions flush it, and its handle then
// answers gone.
TEST_F(Pools, AHandlerThatDeletesItsOwnObjectLeavesItAliveUntilTheMainLoopFlushes) {
    MakeChain();
    TestObject *doomed = make("Doomed");
    doomed->setParent(card);
    QKObjectHandle *handle = doomed->getHandle();
    bool alive_after_wait = false;
    DoubleHandler h = On("mouseUp");
    h.body = [&](QKExecutionContext &ctx, QKParameter *) {
        ctx.object->scheduleDeletion(false);
        // Push and pop flush the pool that now holds the object, which would normally destroy it.
        // It survives because its own handler is still running.
        QKDeletionPoolPush(true);
        QKDeletionPoolPop(true);
        alive_after_wait = TestObject::destroyed == 0;
        return kQKExecutionStatusNormal;
    };
    ScriptDouble::define("doomed", {h});
    SetScript(doomed, "doomed");
    EXPECT_EQ(doomed->message(QKN_mouseUp, nullptr, true, false, false), kQKExecutionStatusNormal);
    EXPECT_TRUE(alive_after_wait);
    EXPECT_EQ(TestObject::destroyed, 0) << "still queued after the handler";
    EXPECT_TRUE(handle->exists());

    // The main loop's step: one wait, then the deferred actions.
    QKquitflag = 0;
    QKdisplay->delayMessage(nullptr, QKN_idle, 60000); // something pending: the step runs
    QKmaxwait = 0;
    QKEngineMainLoopIteration();
    // Takes back the pending idle message so that it does not reach a later test.
    QKdisplay->cancelMessages(nullptr, nullptr);
    EXPECT_EQ(TestObject::destroyed, 1);
    EXPECT_FALSE(handle->exists());
    handle->release();
}

TEST_F(Pools, DestroyRootLeavesAPoolStillReferencedToItsLastObject) {
    // Empties the root first, so the survivor's reference is what the test is about, not a queued
    // object.
    QKDeletionPoolFlush();
    TestObject *survivor = make();
    QKDeletionPoolDestroyRoot();
    EXPECT_EQ(QKDeletionPoolGetCurrent(), nullptr);
    // Without a current pool a push does nothing, even with true, and so needs no matching pop.
    QKDeletionPoolPush(true);
    EXPECT_EQ(QKDeletionPoolGetCurrent(), nullptr) << "no pools between close and open";
    delete survivor; // frees the root: the sanitizers see no leak and no touch after
    // Puts a root back, because the other tests use the current pool without checking it for null.
    ASSERT_TRUE(QKDeletionPoolCreateRoot());
}

} // namespace
