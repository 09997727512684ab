// The renderers a card hands its stack's tile cache, called as the cache calls them, with a
// drawing context that logs every call: what each sets (ink, opacity, clip) before the
// control or card draws, and the card rectangle it draws, under a scaled and moved device
// transform. Also the tile-cache calls of changes inside groups, and the stack's dirtying.
#include "objects/object_test_support.h"
#include "recording_tile_cache.h"
#include "test_control.h"

#include "tests/support/call_log_context.h"
#include "objects/object_list.h"
#include "runtime/deferred_actions.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <string>
#include <vector>

namespace {

using R = RecordingTileCache;

// A control that fills the rectangle it is asked to draw and keeps the ink and opacity in
// force at that moment.
class DrawnControl : public TestControl {
public:
    explicit DrawnControl(const char *name) : TestControl(kQKObjectTypeButton, "button", name) {}
    void draw(QKDrawingContext &dc, const QKRectangle &dirty) override {
        QKCallLogContext &log = static_cast<QKCallLogContext &>(dc);
        seen.push_back(R::R(dirty) + " ink " + std::to_string(log.getInk()) + " opacity " +
                       std::to_string(log.getOpacity()));
        dc.fillRect(dirty, false);
    }
    std::vector<std::string> seen;
};

std::string Spaced(const QKRectangle &r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

class LayerRenderers : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        ASSERT_TRUE(QKObjectListsCreate());
        MakeChain();
        QKdefaultstack = stack;
        // A view larger than the card, so that nothing a test dirties is cut off.
        stack->QKObject::setRect({0, 0, 640, 480});
        stack->configureView(false);
        card->setSize(400, 300);
        QKScreenLockReset();
        QKdeferredactions = 0;
        stack->getView().tile_cache = &cache;
    }
    void TearDown() override {
        stack->getView().tile_cache = nullptr;
        stack->getView().transform = {1, 0, 0, 1, 0, 0};
        stack->setScroll(0);
        QKshowinvisibles = false;
        QKScreenLockReset();
        QKdeferredactions = 0;
        QKObjectListsDestroy();
        ObjectWorld::TearDown();
    }
    DrawnControl *drawn(const char *name, QKRectangle rect) {
        DrawnControl *c = new DrawnControl(name);
        c->setId(stack->newId());
        c->setRect(rect);
        stack->appendControl(c);
        card->addControl(c);
        c->open();
        return c;
    }
    QKGroup *group(const char *name, QKGroup *parent = nullptr) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        g->setId(stack->newId());
        if (parent != nullptr) {
            parent->appendChild(g);
        } else {
            stack->appendControl(g);
            card->addControl(g);
            g->open();
        }
        return g;
    }
    TestControl *child(const char *name, QKRectangle rect, QKGroup *parent) {
        TestControl *c = new TestControl(kQKObjectTypeButton, "button", name);
        c->setId(stack->newId());
        c->setRect(rect);
        parent->appendChild(c);
        return c;
    }
    // The layer the last frame handed over for a context (and renderer, for the card's two).
    const QKTileCacheLayer *layerOf(void *context, QKTileCacheRenderer renderer = nullptr) {
        const QKTileCacheLayer *found = nullptr;
        for (const QKTileCacheLayer &layer : cache.layers)
            if (layer.context == context && (renderer == nullptr || layer.renderer == renderer))
                found = &layer;
        return found;
    }
    // A context whose ink and opacity are not the ones the renderers set, so that a
    // renderer that leaves them alone is seen.
    static void Dirty(QKCallLogContext &log) {
        log.setInk(7);
        log.setOpacity(40);
        log.calls.clear();
    }
    void scaled() { stack->getView().transform = {2, 0, 0, 2, 10, 20}; }
    void clearDirty() {
        stack->updateWindow();
        QKRedrawClearPending();
        QKdeferredactions = 0;
        cache.calls.clear();
    }
    RecordingTileCache cache;
};

// ---------------------------------------------------------------------------------------
// The four renderers.

TEST_F(LayerRenderers, SceneryPaintsTheControlOverTheCardRectangleOfTheDeviceArea) {
    DrawnControl *c = drawn("A", {10, 20, 50, 40});
    scaled();
    card->renderLayers();
    const QKTileCacheLayer *layer = layerOf(c);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->renderer, &QKControl::renderScenery);
    struct Case {
        QKRectangle device, drawn; // device area asked for; the card rectangle drawn (none: empty)
    } cases[] = {
        {{30, 60, 40, 20}, {10, 20, 20, 10}},   // (x - 10) / 2, (y - 20) / 2
        {{0, 0, 40, 70}, {10, 20, 5, 5}},       // cut by the control's rectangle
        {{300, 300, 10, 10}, {0, 0, 0, 0}},     // away from the control: nothing drawn
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(R::R(k.device));
        QKCallLogContext log;
        Dirty(log);
        c->seen.clear();
        EXPECT_TRUE(QKControl::renderSceneryInto(layer->context, log, k.device));
        std::vector<std::string> expect = {"save"};
        if (!QKRectangleIsEmpty(k.drawn)) {
            expect.insert(expect.end(), {"save", "opacity 255", "ink 3", "clip " + Spaced(k.drawn),
                                         "fillRect " + Spaced(k.drawn) + " #000000", "restore"});
            EXPECT_EQ(c->seen, std::vector<std::string>{R::R(k.drawn) + " ink 3 opacity 255"});
        } else {
            EXPECT_TRUE(c->seen.empty());
        }
        expect.push_back("restore");
        EXPECT_EQ(log.calls, expect);
        EXPECT_EQ(log.getSaveDepth(), 0u);
        EXPECT_EQ(log.getInk(), 7u) << "the context's state is given back";
    }
    // Hidden, the control draws nothing; its layer is still rendered.
    c->setFlag(false, kQKObjectFlagVisible);
    QKCallLogContext log;
    c->seen.clear();
    EXPECT_TRUE(QKControl::renderSceneryInto(c, log, {30, 60, 40, 20}));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"save", "restore"}));
    EXPECT_TRUE(c->seen.empty());
}

TEST_F(LayerRenderers, ASpriteDrawsFromItsOwnOriginWithoutTheTranslation) {
    DrawnControl *c = drawn("S", {40, 30, 50, 40});
    c->setLayerMode(QKControl::kLayerDynamic);
    scaled();
    card->renderLayers();
    const QKTileCacheLayer *layer = layerOf(c);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->renderer, &QKControl::renderSprite);
    struct Case {
        QKRectangle device, drawn;
        bool result;
    } cases[] = {
        {{0, 0, 20, 20}, {40, 30, 10, 10}, true},    // halved, moved to the origin; no translation
        {{60, 40, 100, 100}, {70, 50, 20, 20}, true}, // cut at the control's far corner
        {{200, 0, 10, 10}, {0, 0, 0, 0}, false},      // beyond the sprite: nothing to do
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(R::R(k.device));
        QKCallLogContext log;
        Dirty(log);
        c->seen.clear();
        EXPECT_EQ(QKControl::renderSpriteInto(layer->context, log, k.device), k.result);
        std::vector<std::string> expect = {"save"};
        if (k.result) {
            expect.insert(expect.end(), {"origin 40 30", "clip " + Spaced(k.drawn), "ink 3", "opacity 255",
                                         "fillRect " + Spaced(k.drawn) + " #000000"});
            EXPECT_EQ(c->seen, std::vector<std::string>{R::R(k.drawn) + " ink 3 opacity 255"});
        } else {
            EXPECT_TRUE(c->seen.empty());
        }
        expect.push_back("restore");
        EXPECT_EQ(log.calls, expect);
        EXPECT_EQ(log.getOpacity(), 40u);
    }
}

TEST_F(LayerRenderers, TheMarqueeIsADashedFrameAtFullOpacity) {
    card->setRubberBand(true, {5, 6, 70, 80});
    card->renderLayers();
    const QKTileCacheLayer *layer = layerOf(card, &QKCard::renderMarquee);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->id, card->getRubberBandLayer());
    QKCallLogContext log;
    Dirty(log);
    EXPECT_TRUE(QKCard::renderMarqueeInto(layer->context, log, {0, 0, 400, 300}));
    ASSERT_GE(log.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.calls.begin(), log.calls.begin() + 4),
              (std::vector<std::string>{"save", "ink 3", "opacity 255", "lineAttributes 0 1"}));
    EXPECT_EQ(log.drawing(), std::vector<std::string>{"rect 5 6 70 80 #000000 w0 dashed"});
    EXPECT_EQ(log.calls.back(), "restore");
    EXPECT_EQ(log.getSaveDepth(), 0u);
}

TEST_F(LayerRenderers, TheBackgroundIsClippedToTheCardAndDrawnAsTheCardDrawsIt) {
    scaled();
    card->renderLayers();
    // The background is the last layer of the frame.
    ASSERT_FALSE(cache.layers.empty());
    const QKTileCacheLayer &layer = cache.layers.back();
    ASSERT_EQ(layer.renderer, &QKCard::renderBackground);
    EXPECT_TRUE(layer.opaque);
    EXPECT_EQ(layer.id, card->getBackgroundLayer());
    struct Case {
        QKRectangle device, dirty;
    } cases[] = {
        {{30, 60, 40, 20}, {10, 20, 20, 10}},
        {{0, 0, 1000, 1000}, {0, 0, 400, 300}}, // beyond the card: cut to it
    };
    card->setColorSlot(1, QKCallLogContext::Color(0, 0xFFFF, 0), nullptr);
    for (const Case &k : cases) {
        SCOPED_TRACE(R::R(k.device));
        QKCallLogContext log;
        Dirty(log);
        EXPECT_TRUE(QKCard::renderBackgroundInto(layer.context, log, k.device));
        ASSERT_GE(log.calls.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(log.calls.begin(), log.calls.begin() + 4),
                  (std::vector<std::string>{"save", "clip 0 0 400 300", "ink 3", "opacity 255"}));
        EXPECT_EQ(log.drawing(), std::vector<std::string>{"fillRect " + Spaced(k.dirty) + " #00ff00"})
            << "the card's own colour over the dirty card rectangle";
        EXPECT_EQ(log.calls.back(), "restore");
        EXPECT_EQ(log.getSaveDepth(), 0u);
    }
}

// The cache skips the clear under a layer that vouches it paints every pixel: the background
// does only when its fill is one colour and the card's edges land on whole device pixels.
TEST_F(LayerRenderers, TheBackgroundVouchesForEveryPixelOnlyWhereItsFillCoversThem) {
    struct Case {
        const char *label;
        QKGfxAffineTransform transform;
        uint16_t width, height;
        bool unheld_pattern, vouches;
    } cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, 400, 300, false, true},
        {"scaled twice and moved", {2, 0, 0, 2, 10, 20}, 400, 300, false, true},
        {"mirrored", {-1, 0, 0, 1, 400, 0}, 400, 300, false, true},
        {"half-pixel move", {1, 0, 0, 1, 0.5f, 0}, 400, 300, false, false},
        {"scale 1.5 to a whole edge", {1.5f, 0, 0, 1.5f, 0, 0}, 400, 300, false, true},
        {"scale 1.5 to a half pixel", {1.5f, 0, 0, 1.5f, 0, 0}, 401, 300, false, false},
        {"skewed", {1, 0.25f, 0, 1, 0, 0}, 400, 300, false, false},
        {"unheld pattern: the black below it", {1, 0, 0, 1, 0, 0}, 400, 300, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        stack->getView().transform = k.transform;
        card->setSize(k.width, k.height);
        if (k.unheld_pattern) {
            card->setPatternSlot(1, 141);
            stack->setPatternSlot(1, 142);
        }
        cache.layers.clear();
        card->renderLayers();
        const QKTileCacheLayer *layer = layerOf(card, &QKCard::renderBackground);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->opaque);
        EXPECT_EQ(layer->paints_every_pixel, k.vouches);
    }
}

TEST_F(LayerRenderers, AControlOfAStackGoneRendersNothing) {
    DrawnControl loose("Loose"); // no parent: its stack is the default stack, here none
    loose.setRect({10, 10, 20, 20});
    QKStack *saved = QKdefaultstack;
    QKdefaultstack = nullptr;
    QKCallLogContext log;
    EXPECT_FALSE(QKControl::renderSceneryInto(&loose, log, {0, 0, 10, 10}));
    EXPECT_FALSE(QKControl::renderSpriteInto(&loose, log, {0, 0, 10, 10}));
    EXPECT_FALSE(QKControl::renderScenery(&loose, nullptr, {0, 0, 10, 10}));
    EXPECT_FALSE(QKControl::renderSprite(&loose, nullptr, {0, 0, 10, 10}));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(loose.seen.empty());
    QKdefaultstack = saved;
}

// ---------------------------------------------------------------------------------------
// The frame's layer records.

TEST_F(LayerRenderers, TheFrameGivesEachControlItsRectangleClipOpacityAndInk) {
    DrawnControl *inside = drawn("In", {10, 20, 50, 40});
    DrawnControl *edge = drawn("Edge", {380, 280, 40, 40});
    DrawnControl *hidden = drawn("Hidden", {100, 100, 10, 10});
    DrawnControl *sprite = drawn("Sprite", {390, 10, 30, 30});
    QKExecutionContext ctx;
    ASSERT_TRUE(inside->setBlendLevelProperty(ctx, 33));
    hidden->setFlag(false, kQKObjectFlagVisible);
    sprite->setLayerMode(QKControl::kLayerDynamic);
    sprite->setInk(7);
    scaled();
    card->renderLayers();
    struct Case {
        const char *label;
        DrawnControl *control;
        QKRectangle rect, clip;
        uint8_t opacity;
        uint32_t ink;
        bool sprite;
    } cases[] = {
        // blendLevel 33 leaves opacity 67: 67 * 255 / 100, rounded down
        {"inside", inside, {30, 60, 100, 80}, {30, 60, 100, 80}, 170, 3, false},
        {"edge", edge, {770, 580, 40, 40}, {770, 580, 40, 40}, 255, 3, false},   // scenery: cut by the card
        {"hidden", hidden, {0, 0, 0, 0}, {0, 0, 0, 0}, 255, 3, false},
        {"sprite", sprite, {790, 40, 60, 60}, {790, 40, 20, 60}, 255, 7, true}, // keeps its whole area
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        const QKTileCacheLayer *layer = layerOf(k.control);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(R::R(layer->rect), R::R(k.rect));
        EXPECT_EQ(R::R(layer->clip), R::R(k.clip));
        EXPECT_EQ(layer->opacity, k.opacity);
        EXPECT_EQ(layer->ink, k.ink);
        EXPECT_EQ(layer->renderer == &QKControl::renderSprite, k.sprite);
        EXPECT_FALSE(layer->opaque);
        EXPECT_EQ(k.control->getLayerId(), layer->id);
    }
    // Shown invisible objects get their area back.
    QKshowinvisibles = true;
    cache.layers.clear();
    card->renderLayers();
    ASSERT_NE(layerOf(hidden), nullptr);
    EXPECT_EQ(R::R(layerOf(hidden)->rect), "210,220,20,20");
}

TEST_F(LayerRenderers, ATurnedControlDropsItsOldLayerBeforeItIsHandedOver) {
    DrawnControl *c = drawn("A", {10, 10, 20, 20});
    card->renderLayers();
    uint32_t scenery_id = c->getLayerId();
    ASSERT_NE(scenery_id, 0u);
    c->setLayerMode(QKControl::kLayerDynamic);
    cache.calls.clear();
    card->renderLayers();
    // Scenery turned sprite: its tiles are invalidated, then it is handed over as new.
    EXPECT_NE(cache.calls.find("updateScenery " + std::to_string(scenery_id) + " 10,10,20,20;sprite "), std::string::npos)
        << cache.calls;
    EXPECT_NE(c->getLayerId(), scenery_id);
    EXPECT_EQ(layerOf(c)->renderer, &QKControl::renderSprite);
}

// ---------------------------------------------------------------------------------------
// Changes inside groups: one area walked up for the old and the new place.

TEST_F(LayerRenderers, AMoveInsideAGroupInvalidatesTheCardLevelLayerForBothPlaces) {
    QKGroup *outer = group("Outer");
    QKGroup *inner = group("Inner", outer);
    TestControl *a = child("A", {40, 40, 10, 10}, inner);
    child("B", {120, 120, 10, 10}, inner);
    scaled();
    card->renderLayers();
    uint32_t id = outer->getLayerId();
    ASSERT_NE(id, 0u);
    ASSERT_FALSE(outer->isLayerSprite());
    clearDirty();
    a->layerSetRect({45, 40, 10, 10});
    // The scenery's tiles under the old place, then the new one; the window over both.
    EXPECT_EQ(cache.calls, "updateScenery " + std::to_string(id) + " 90,100,20,20;updateScenery " +
                               std::to_string(id) + " 100,100,20,20;");
    EXPECT_EQ(R::R(stack->getDirtyRect()), "90,100,30,20");
    // A sprite group: its content relative to its own origin, without the translation.
    outer->setLayerMode(QKControl::kLayerDynamic);
    card->renderLayers();
    id = outer->getLayerId();
    ASSERT_TRUE(outer->isLayerSprite());
    QKRectangle origin = outer->getEffectiveRect(true);
    auto relative = [&](QKRectangle r) {
        return R::R(QKRectangle{int16_t(2 * (r.x - origin.x)), int16_t(2 * (r.y - origin.y)), uint16_t(2 * r.width),
                                uint16_t(2 * r.height)});
    };
    clearDirty();
    a->layerSetRect({40, 40, 10, 10});
    EXPECT_EQ(cache.calls, "updateSprite " + std::to_string(id) + " " + relative({45, 40, 10, 10}) +
                               ";updateSprite " + std::to_string(id) + " " + relative({40, 40, 10, 10}) + ";");
    outer->setLayerMode(QKControl::kLayerStatic);
    card->renderLayers();
    a->layerSetRect({40, 40, 10, 10});
    // A group without a layer yet: nothing in the cache and nothing in the window.
    outer->setLayerId(0);
    clearDirty();
    a->layerSetRect({45, 40, 10, 10});
    EXPECT_EQ(cache.calls, "");
    EXPECT_TRUE(QKRectangleIsEmpty(stack->getDirtyRect()));
}

TEST_F(LayerRenderers, AMoveUnderAScrollingGroupGoesToItsSpriteOnly) {
    QKGroup *outer = group("Outer");
    QKGroup *scroller = group("Scroller", outer);
    TestControl *a = child("A", {40, 40, 10, 10}, scroller);
    child("B", {200, 200, 10, 10}, scroller);
    scroller->setLayerMode(QKControl::kLayerScrolling);
    scroller->updateLayerMode(true);
    ASSERT_EQ(scroller->getEffectiveLayerMode(), QKControl::kLayerScrolling);
    scroller->setLayerId(4);
    outer->setLayerId(2);
    clearDirty();
    a->layerSetRect({50, 40, 10, 10});
    QKRectangle content = scroller->getContentRect();
    auto sprite = [&](QKRectangle r) {
        return "updateSprite 4 " + R::R(QKRectangleOffset(r, int16_t(-content.x), int16_t(-content.y))) + ";";
    };
    EXPECT_EQ(cache.calls, sprite({40, 40, 10, 10}) + sprite({50, 40, 10, 10}));
    EXPECT_EQ(R::R(stack->getDirtyRect()), "40,40,20,10");
}

// ---------------------------------------------------------------------------------------
// The stack's dirtying through the device transform.

TEST_F(LayerRenderers, DirtyRectanglesAreMappedThroughTheViewAndItsScroll) {
    struct Case {
        QKGfxAffineTransform view;
        int32_t scroll;
        QKRectangle card, device;
    } cases[] = {
        {{1, 0, 0, 1, 0, 0}, 0, {10, 10, 20, 20}, {10, 10, 20, 20}},
        {{2, 0, 0, 2, 10, 20}, 0, {10, 10, 20, 20}, {30, 40, 40, 40}},
        {{2, 0, 0, 2, 10, 20}, 5, {10, 10, 20, 20}, {30, 30, 40, 40}}, // scrolled, then scaled
        {{1, 0, 0, 1, 0, 0}, 7, {10, 10, 20, 20}, {10, 3, 20, 20}},
        {{-1, 0, 0, 1, 100, 0}, 0, {10, 10, 20, 20}, {70, 10, 20, 20}}, // mirrored
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(R::R(k.card) + " scroll " + std::to_string(k.scroll));
        stack->getView().transform = k.view;
        stack->setScroll(k.scroll);
        clearDirty();
        stack->dirtyRect(k.card);
        EXPECT_EQ(R::R(stack->getDirtyRect()), R::R(k.device));
        // Two at once are the two one after the other, an empty one adding nothing.
        QKRectangle second = QKRectangleOffset(k.card, 50, 5);
        stack->dirtyRect(second);
        QKRectangle both = stack->getDirtyRect();
        clearDirty();
        stack->dirtyRects(k.card, second);
        EXPECT_EQ(R::R(stack->getDirtyRect()), R::R(both));
        clearDirty();
        stack->dirtyRects(QKRectangle{0, 0, 0, 0}, k.card);
        EXPECT_EQ(R::R(stack->getDirtyRect()), R::R(k.device));
        EXPECT_TRUE(QKRedrawIsPending());
    }
    clearDirty();
    QKRedrawClearPending();
    stack->dirtyRects(QKRectangle{0, 0, 0, 0}, QKRectangle{5, 5, 0, 3});
    EXPECT_FALSE(QKRedrawIsPending()) << "nothing to dirty asks for no redraw";
    stack->setFlag(false, kQKObjectFlagVisible);
    stack->dirtyRects({10, 10, 5, 5}, {20, 20, 5, 5});
    EXPECT_TRUE(QKRectangleIsEmpty(stack->getDirtyRect())) << "an invisible stack keeps nothing";
    stack->setFlag(true, kQKObjectFlagVisible);
}

} // namespace
