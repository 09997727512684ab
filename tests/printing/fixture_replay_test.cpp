// The strong check of the display list: a card of the fixture stacks recorded and replayed
// into a graphics context over an offscreen bitmap is pixel-equal to the same card drawn
// directly into one, at scales 1 and 2.
#include "engine_world.h"
#include "display_list_dump.h"
#include <cstdlib>

#include "controls/graphic.h"
#include "controls/scrollbar.h"
#include "images/image.h"
#include "fixtures/fixture_stacks.h"
#include "graphics/graphics_context.h"
#include "objects/recording_context.h"
#include "stacks/card.h"

#include <set>
#include <string>
#include <vector>

namespace {

class Recorder : public QKRecordingContext {
public:
    explicit Recorder(QKRectangle page) : QKRecordingContext(page) {}
    bool canDrawMarkNatively(const QKMark *) override { return true; }
    void drawMark(const QKMark *) override {}
    bool beginRasterFallback(const QKRectangle &, QKGfxContextRef &) override { return false; }
    void endRasterFallback(uint32_t) override {}
};

std::vector<uint32_t> Pixels(QKGfxContextRef gfx) {
    QKGfxImageRef image = nullptr;
    std::vector<uint32_t> out;
    QKGfxRaster r{};
    if (QKGfxContextCopyImage(gfx, image) && QKGfxImageGetRaster(image, r))
        for (uint32_t y = 0; y < r.height; ++y)
            for (uint32_t x = 0; x < r.width; ++x)
                out.push_back(static_cast<const uint32_t *>(r.pixels)[size_t(y) * (r.stride / 4) + x]);
    QKGfxImageRelease(image);
    return out;
}

class FixtureReplay : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        QKScrollbarCreateTemplate();
        QKGraphicCreateTemplate();
        QKImageCreateTemplate();
    }
    void TearDown() override {
        QKGraphicDestroyTemplate();
        QKScrollbarDestroyTemplate();
        QKImageDestroyTemplate();
        EngineWorld::TearDown();
    }
    // Draws the card directly, or recorded and replayed, at the scale.
    std::vector<uint32_t> draw(QKCard *card, float scale, bool replayed) {
        QKRectangle r = {0, 0, 400, 320};
        QKGfxContextRef gfx = nullptr;
        EXPECT_TRUE(QKGfxContextCreate(uint32_t(r.width * scale), uint32_t(r.height * scale), true, gfx));
        if (gfx == nullptr)
            return {};
        QKGfxContextScale(gfx, scale, scale);
        {
            QKGraphicsContext dc(gfx);
            if (replayed) {
                Recorder recording(r);
                recording.setDeviceScale(scale);
                card->draw(recording, r);
                EXPECT_FALSE(recording.hasFailed());
                if (std::getenv("QK_DUMP_LIST") != nullptr)
                    for (const std::string &l : DisplayListDump(recording).lines)
                        std::fprintf(stderr, "%s\n", l.c_str());
                for (const QKMark *m = recording.getRootGroup()->first; m != nullptr; m = m->next)
                    QKRecordingContext::replayMark(dc, m, nullptr, r);
            } else {
                card->draw(dc, r);
            }
        }
        std::vector<uint32_t> px = Pixels(gfx);
        QKGfxContextRelease(gfx);
        return px;
    }
};

// Scrollbars draw their parts through lockGfxContext and borders ask it whether fills land
// on whole pixels; the Graphics card fills inside its borders with gradients and strokes
// with a miter limit; buttons draw with effects, images with alpha, scaling and centres.
TEST_F(FixtureReplay, CardsReplayPixelEqual) {
    // The fewest colours the card shows when its controls draw (a field's text needs fonts
    // the host may lack: its frame and fills are there).
    struct Case {
        const char *name;
        QKStack *(*make)();
        size_t colours;
    } cases[] = {{"Scrollbars", QKFixtureMakeScrollbarStack, 9}, {"Graphics", QKFixtureMakeGraphicStack, 9},
                 {"Buttons", QKFixtureMakeButtonStack, 9},       {"Images", QKFixtureMakeImageStack, 9},
                 {"Fields", QKFixtureMakeFieldStack, 3}};
    for (const Case &c : cases) {
        QKStack *stack = c.make();
        ASSERT_NE(stack, nullptr) << c.name;
        QKdispatcher->appendStack(stack);
        stack->setCard(stack->getCards(), false, false);
        QKCard *card = stack->getCurrentCard();
        // Opened, so that its controls draw.
        card->open();
        for (float scale : {1.0f, 2.0f}) {
            std::vector<uint32_t> direct = draw(card, scale, false);
            std::vector<uint32_t> replayed = draw(card, scale, true);
            ASSERT_EQ(direct.size(), replayed.size()) << c.name;
            size_t differ = 0, drawn = 0, first = 0;
            for (size_t i = 0; i < direct.size(); ++i) {
                if (direct[i] != replayed[i] && differ++ == 0)
                    first = i;
                drawn += direct[i] != 0;
            }
            size_t w = size_t(400 * scale);
            EXPECT_EQ(differ, 0u) << c.name << " at scale " << scale << ", first at " << first % w << ","
                                  << first / w << ": " << std::hex << direct[first] << " drawn, " << replayed[first]
                                  << " replayed";
            EXPECT_GT(drawn, direct.size() / 4) << c.name;
            // The controls are there, not only the card's background.
            std::set<uint32_t> colours(direct.begin(), direct.end());
            EXPECT_GE(colours.size(), c.colours) << c.name;
        }
        card->close();
    }
}

} // namespace
