// Drag and drop through the drop target's and the drop source's own methods: the action to
// effect mapping (a move or link the source does not allow becomes a copy, for DragOver
// and for the drop alike), the modifier word restored after each call, the drag data's drop
// pasteboard while a drag is over the window, and the drop source's answers.
#include "platform/windows/display/windows_drag_drop.h"

#include <gtest/gtest.h>

#include "display_test_support.h"
#include "objects/deletion_pool.h"
#include "objects/object_list.h"
#include "platform/windows/display/windows_clipboard.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/transfer_data.h"
#include "stacks/dispatcher.h"

namespace {

TEST(WindowsDragDrop, EngineActionsBecomeTheEffectsTheSourceAllows) {
    const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    struct Case {
        uint32_t action;
        DWORD allowed, effect;
    } cases[] = {
        {0, all, DROPEFFECT_NONE},
        {kQKDragActionMove, all, DROPEFFECT_MOVE},
        {kQKDragActionMove, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {kQKDragActionCopy, DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {kQKDragActionLink, all, DROPEFFECT_LINK},
        {kQKDragActionLink, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {3, DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_MOVE | DROPEFFECT_LINK},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKWindowsDragEffectForAction(c.action, c.allowed), c.effect) << c.action << " " << c.allowed;
    EXPECT_EQ(QKWindowsDragActionForEffect(DROPEFFECT_MOVE | DROPEFFECT_COPY), kQKDragActionMove);
    EXPECT_EQ(QKWindowsDragActionForEffect(DROPEFFECT_COPY | DROPEFFECT_LINK), kQKDragActionCopy);
    EXPECT_EQ(QKWindowsDragActionForEffect(DROPEFFECT_LINK), kQKDragActionLink);
    EXPECT_EQ(QKWindowsDragActionForEffect(DROPEFFECT_NONE), 0u);
}

TEST(WindowsDragDrop, TheDropSourceDropsOnReleaseAndCancelsOnEscape) {
    QKWindowsDropSource *source = new QKWindowsDropSource;
    EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    void *other = reinterpret_cast<void *>(1);
    EXPECT_EQ(source->QueryInterface(IID_IDropTarget, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    source->Release();
}

class DropTarget : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        ASSERT_TRUE(QKObjectListsCreate());
        QKdispatcher = new QKDispatcher;
        ASSERT_TRUE(QKTransferDataCreateAll());
        QKdrag.accepted_action = 0;
    }
    void TearDown() override {
        QKTransferDataDestroyAll();
        delete QKdispatcher;
        QKdispatcher = nullptr;
        QKObjectListsDestroy();
        QKDeletionPoolDestroyRoot();
        QKdrag.accepted_action = 0;
        OleUninitialize();
    }
};

// A copy-only source: the script's move is answered as a copy, both while dragging over
// and at the drop; the modifier word is the engine's again after every call.
TEST_F(DropTarget, AMoveToACopyOnlySourceIsACopyAndTheModifiersComeBack) {
    QKWindowsDropTarget *target = new QKWindowsDropTarget(nullptr);
    QKPasteboard *offered = QKPasteboardCreate();
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("dragged", text));
    ASSERT_TRUE(offered->add(kQKTransferTypeText, text));
    QKValueRelease(text);
    QKWindowsDataObject *data = new QKWindowsDataObject;
    data->AddRef();
    ASSERT_TRUE(data->fillFromPasteboard(offered));
    offered->release();

    QKmodifierstate = 0x80;
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragEnter(data, MK_CONTROL, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE)) << "refused until the first DragOver";
    EXPECT_EQ(QKmodifierstate, 0x80);
    EXPECT_TRUE(QKdispatcher->isDragging());
    EXPECT_TRUE(QKdragdata->hasText()) << "the drag data reads the offered data";
    QKValueRef got = nullptr;
    ASSERT_TRUE(QKdragdata->fetch(kQKTransferTypeText, got));
    EXPECT_EQ(TestUtf8(static_cast<QKStringRef>(got)), "dragged");
    QKValueRelease(got);

    QKdrag.accepted_action = kQKDragActionMove;
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragOver(MK_SHIFT, POINTL{12, 12}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragOver(0, POINTL{12, 12}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(QKmodifierstate, 0x80);

    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->Drop(data, MK_ALT, POINTL{12, 12}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY)) << "a copy-only source is never told of a move";
    EXPECT_EQ(QKmodifierstate, 0x80);
    EXPECT_FALSE(QKdispatcher->isDragging());
    EXPECT_FALSE(QKdragdata->lock()) << "the drop pasteboard went with the drop";

    // Enter then leave: the drop pasteboard goes with the leave.
    effect = DROPEFFECT_COPY;
    target->DragEnter(data, 0, POINTL{1, 1}, &effect);
    EXPECT_TRUE(QKdragdata->hasText());
    target->DragLeave();
    EXPECT_FALSE(QKdragdata->hasText());
    QKmodifierstate = 0;
    data->Release();
    target->Release();
}

} // namespace
