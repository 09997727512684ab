// Bitmap effects: the stack-file entry against bytes laid out by hand from the format table,
// round trips of every flag combination, blend modes 12-15 and unknown flag bits, extra
// bytes skipped, damaged entries (cut at every byte, lengths too short for their flags or
// beyond their room) that leave the block as it was; the rectangles (bounds, the layer clip,
// far shadows held to the 16-bit range), the words handed to drawing, and a set that runs
// out of memory.
#include "object_test_support.h"

#include "formats/stream_primitives.h"
#include "graphics/graphics_context.h"
#include "objects/bitmap_effects.h"
#include "objects/object_stream.h"
#include "script/exec_value.h"
#include "script/execution_context.h"
#include "stacks/stream_test_support.h"

#include <cstring>

namespace {

constexpr uint32_t kDrop = kQKBitmapEffectDropShadow, kInnerShadow = kQKBitmapEffectInnerShadow,
                   kOuterGlow = kQKBitmapEffectOuterGlow, kInnerGlow = kQKBitmapEffectInnerGlow,
                   kOverlay = kQKBitmapEffectColorOverlay;

// Parameter words in memory: blend 0-3, filter 4-6, size 7-14, spread 15-22, then the angle
// (shadows) or the range and the source (glows).
constexpr uint32_t Shadow(uint32_t blend, uint32_t filter, uint32_t size, uint32_t spread, uint32_t angle) {
    return blend | filter << 4 | size << 7 | spread << 15 | angle << 23;
}
constexpr uint32_t Glow(uint32_t blend, uint32_t filter, uint32_t size, uint32_t spread, uint32_t range,
                        uint32_t source) {
    return blend | filter << 4 | size << 7 | spread << 15 | range << 23 | source << 31;
}

// All five effects, and their entry as the format's table lays it out.
const QKBitmapEffects kAll = {0x1f,
                              {
                                  {0x80112233, Shadow(12, 2, 10, 51, 90), 5, 1},
                                  {0x40FFFFFF, Shadow(0, 0, 3, 0, 180), 7, 0},
                                  {0xFF00FF00, Glow(1, 3, 6, 0, 255, 0), 0, 0},
                                  {0x12345678, Glow(6, 1, 4, 255, 128, 1), 0, 0},
                                  {0xFF0000FF, 15, 0, 0},
                              }};
const char *const kAllBytes = "00 2D 00 1F"
                              " 80 11 22 33 C4 14 66 5A 00 0B" // drop shadow
                              " FF 00 FF 00 16 0C 01 FE"       // outer glow
                              " 40 FF FF FF 00 06 00 B4 00 0E" // inner shadow
                              " 12 34 56 78 62 09 FF 01"       // inner glow
                              " FF 00 00 FF F0";               // colour overlay

bool Same(const QKBitmapEffects *a, const QKBitmapEffects *b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::memcmp(a, b, sizeof *a) == 0;
}

std::string Text(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::string Saved(const QKBitmapEffects *effects) {
    Writer file;
    {
        QKObjectOutputStream out(file.get());
        EXPECT_EQ(0u, QKBitmapEffectsSave(effects, out));
        EXPECT_EQ(0u, out.flush());
    }
    return file.bytes();
}

// Loads from the bytes with the room given; r_next is the byte after the entry (-1 none).
uint32_t Load(const std::string &bytes, uint64_t limit, QKBitmapEffects *&x_effects, int *r_next = nullptr) {
    Reader file(bytes);
    QKObjectInputStream in(file.get(), uint32_t(bytes.size()), false);
    uint32_t status = QKBitmapEffectsLoad(x_effects, in, limit);
    uint8_t next = 0;
    if (r_next != nullptr)
        *r_next = status == 0 && in.readUInt8(next) == 0 ? next : -1;
    return status;
}

// A block of the flags whose records differ in every field the file keeps.
QKBitmapEffects Varied(uint32_t flags) {
    QKBitmapEffects e = {flags, {}};
    for (uint32_t k = 0; k < kQKBitmapEffectsKindCount; k++) {
        bool shadow = k == kDrop || k == kInnerShadow;
        uint32_t blend = 12 + k % 4;
        e.effects[k].color = 0x01020304u * (k + 1) ^ 0xA0000000u;
        if (k == kOverlay)
            e.effects[k].parameters = blend;
        else if (shadow)
            e.effects[k] = {e.effects[k].color, Shadow(blend, 7 - k, 200 + k, 77 + k, 359 - k), 32767 - k, k & 1};
        else
            e.effects[k].parameters = Glow(blend, 5, 100 + k, 254, 170 + k, k & 1);
    }
    return e;
}

TEST(BitmapEffectsEntry, BytesFollowTheFormatTable) {
    EXPECT_EQ(kAllBytes, Hex(Saved(&kAll)));
    EXPECT_EQ(45u, QKBitmapEffectsMeasure(&kAll));
    QKBitmapEffects *loaded = nullptr;
    ASSERT_EQ(0u, Load(Bytes(kAllBytes), 45, loaded));
    EXPECT_TRUE(Same(loaded, &kAll));
    QKBitmapEffectsDestroy(loaded);
}

// Every combination of the five kinds, with blend modes 12-15 and unknown flag bits above
// them, reads back equal and writes the same bytes again.
TEST(BitmapEffectsEntry, EveryFlagCombinationRoundTrips) {
    for (uint32_t unknown : {0u, 0xFFE0u, 0x8020u})
        for (uint32_t flags = 0; flags < 32; flags++) {
            SCOPED_TRACE(testing::Message() << std::hex << (flags | unknown));
            QKBitmapEffects block = Varied(flags | unknown);
            std::string bytes = Saved(&block);
            ASSERT_EQ(QKBitmapEffectsMeasure(&block), bytes.size());
            QKBitmapEffects *loaded = nullptr;
            ASSERT_EQ(0u, Load(bytes, bytes.size(), loaded));
            if ((flags | unknown) == 0) {
                EXPECT_EQ(loaded, nullptr) << "no flag: no block";
                continue;
            }
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(flags | unknown, loaded->flags);
            for (uint32_t k = 0; k < kQKBitmapEffectsKindCount; k++)
                if ((flags & (1u << k)) != 0) {
                    EXPECT_EQ(0, std::memcmp(&block.effects[k], &loaded->effects[k], sizeof block.effects[k])) << k;
                }
            EXPECT_EQ(Hex(bytes), Hex(Saved(loaded)));
            QKBitmapEffectsDestroy(loaded);
        }
}

// An entry that announces more than its effects read: the extra bytes are skipped and the
// next field is read where it is.
TEST(BitmapEffectsEntry, ExtraBytesAreSkipped) {
    std::string bytes = Bytes("00 12 00 04 FF 00 FF 00 16 0C 01 FE 01 02 03 04 05 06 5A");
    QKBitmapEffects *loaded = nullptr;
    int next = -1;
    ASSERT_EQ(0u, Load(bytes, 18, loaded, &next));
    EXPECT_EQ(0x5A, next);
    ASSERT_TRUE(QKBitmapEffectsHas(loaded, kOuterGlow));
    EXPECT_EQ(kAll.effects[kOuterGlow].parameters, loaded->effects[kOuterGlow].parameters);
    EXPECT_EQ("4,4,32,32", Text(QKBitmapEffectsComputeBounds(loaded, {10, 10, 20, 20})));
    QKBitmapEffectsClear(loaded);
    // Only unknown bits, or no bit: a block that has no effect, or none at all.
    ASSERT_EQ(0u, Load(Bytes("00 04 01 00"), 4, loaded));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(0x100u, loaded->flags);
    EXPECT_EQ("00 04 01 00", Hex(Saved(loaded)));
    ASSERT_EQ(0u, Load(Bytes("00 06 00 00 AA BB"), 6, loaded));
    EXPECT_EQ(loaded, nullptr);
}

// Damaged entries fail and leave the block they would replace as it was: cut at every byte
// (the room ending with the bytes, or a stream ending before its room), lengths below what
// the flags need (the next field would be read as effects) and lengths beyond the room.
TEST(BitmapEffectsEntry, DamagedEntriesFailAndKeepTheBlock) {
    const std::string whole = Bytes(kAllBytes);
    struct Case {
        std::string what, bytes;
        uint64_t limit;
        uint32_t status;
    };
    std::vector<Case> cases;
    for (size_t cut = 0; cut < whole.size(); cut++) {
        cases.push_back({"room cut at " + std::to_string(cut), whole.substr(0, cut), cut, 2});
        cases.push_back({"stream cut at " + std::to_string(cut), whole.substr(0, cut), whole.size(), 3});
    }
    for (uint32_t length = 0; length < 45; length++) {
        std::string b = whole + Bytes("01 02 03 04 05 06 07 08 09 0A");
        b[0] = 0, b[1] = char(length);
        cases.push_back({"length " + std::to_string(length), b, b.size(), 2});
    }
    cases.push_back({"length beyond the room", Bytes("00 0D 00 04 FF 00 FF 00 16 0C 01 FE 08"), 12, 2});
    cases.push_back({"glow needs 12", Bytes("00 0B 00 04 FF 00 FF 00 16 0C 01 FE"), 12, 2});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKBitmapEffects *effects = nullptr;
        ASSERT_TRUE(QKBitmapEffectsCopy(effects, &kAll));
        QKBitmapEffects *before = effects;
        EXPECT_EQ(c.status, Load(c.bytes, c.limit, effects));
        EXPECT_EQ(before, effects);
        EXPECT_TRUE(Same(effects, &kAll));
        QKBitmapEffectsDestroy(effects);
    }
}

TEST(BitmapEffectsRectangles, ShadowOffsets) {
    struct Case {
        uint32_t angle, distance;
        int32_t dx, dy;
    } cases[] = {{0, 10, 10, 0},  {60, 5, 3, 4},  {90, 10, 0, 10},     {180, 7, -7, 0},
                 {270, 3, 0, -3}, {45, 0, 0, 0},  {359, 32767, 32762, -572}, {135, 100, -71, 71}};
    for (const Case &c : cases) {
        QKBitmapEffect e = {0, Shadow(0, 0, 0, 0, c.angle), c.distance, 0};
        int32_t dx = 99, dy = 99;
        QKBitmapEffectsComputeShadowOffset(e, dx, dy);
        EXPECT_EQ(c.dx, dx) << c.angle;
        EXPECT_EQ(c.dy, dy) << c.angle;
    }
}

QKBitmapEffects With(uint32_t kind, QKBitmapEffect effect, QKBitmapEffects block = {}) {
    block.flags |= 1u << kind;
    block.effects[kind] = effect;
    return block;
}

TEST(BitmapEffectsRectangles, Bounds) {
    const QKRectangle r = {100, 50, 40, 20};
    QKBitmapEffects glow = With(kOuterGlow, {0, Glow(0, 0, 6, 0, 0, 0), 0, 0});
    QKBitmapEffects drop0 = With(kDrop, {0, Shadow(0, 0, 0, 0, 90), 10, 1});
    QKBitmapEffects drop4 = With(kDrop, {0, Shadow(0, 0, 4, 0, 90), 10, 1});
    QKBitmapEffects inner = With(kInnerGlow, {0, Glow(0, 0, 9, 0, 0, 0), 0, 0},
                                 With(kInnerShadow, {0, Shadow(0, 0, 9, 0, 0), 30, 0}, With(kOverlay, {})));
    QKBitmapEffects both = With(kOuterGlow, glow.effects[kOuterGlow], drop4);
    struct Case {
        const char *what;
        const QKBitmapEffects *effects;
        QKRectangle rect;
        const char *bounds;
    } cases[] = {
        {"none", nullptr, r, "100,50,40,20"},
        {"outer glow 6 on every side", &glow, r, "94,44,52,32"},
        {"drop shadow 10 down, size 0", &drop0, r, "100,50,40,30"},
        {"size 4: 4 beyond the sides, 14 below", &drop4, r, "96,50,48,34"},
        {"inner effects and overlay", &inner, r, "100,50,40,20"},
        {"glow and shadow", &both, r, "94,44,52,40"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.bounds, Text(QKBitmapEffectsComputeBounds(c.effects, c.rect))) << c.what;

    // Far shadows are held to the 16-bit range instead of wrapping.
    struct Far {
        uint32_t angle;
        QKRectangle rect;
        const char *bounds;
    } far[] = {
        {0, {32000, 100, 500, 10}, "32000,100,767,10"},
        {180, {-32000, 100, 500, 10}, "-32768,100,1268,10"},
        {90, {0, 32700, 10, 60}, "0,32700,10,67"},
        {270, {0, -32760, 10, 10}, "0,-32768,10,18"},
    };
    for (const Far &f : far) {
        QKBitmapEffects shadow = With(kDrop, {0, Shadow(0, 0, 0, 0, f.angle), 32767, 0});
        EXPECT_EQ(f.bounds, Text(QKBitmapEffectsComputeBounds(&shadow, f.rect))) << f.angle;
    }
    EXPECT_TRUE(QKBitmapEffectsStayInside(nullptr));
    EXPECT_TRUE(QKBitmapEffectsStayInside(&inner));
    EXPECT_FALSE(QKBitmapEffectsStayInside(&glow));
    EXPECT_FALSE(QKBitmapEffectsStayInside(&drop0));
}

// The layer's part needed inside a clip: the clip's part, each shadow's source under the
// clip grown by its size, each glow's part grown by its size; nothing where no pixel of the
// layer reaches.
TEST(BitmapEffectsRectangles, LayerClip) {
    const QKRectangle layer = {0, 0, 100, 100};
    QKBitmapEffects drop = With(kDrop, {0, Shadow(0, 0, 2, 0, 0), 10, 0});
    QKBitmapEffects glow = With(kInnerGlow, {0, Glow(0, 0, 3, 0, 0, 0), 0, 0});
    QKBitmapEffects far = With(kDrop, {0, Shadow(0, 0, 0, 0, 0), 500, 0});
    struct Case {
        const char *what;
        const QKBitmapEffects *effects;
        QKRectangle clip;
        const char *needed;
    } cases[] = {
        {"no effects", nullptr, {50, 50, 100, 100}, "50,50,50,50"},
        {"drop shadow: its source 10 to the left, grown by 2", &drop, {50, 50, 20, 20}, "38,48,32,24"},
        {"clip right of the layer: the shadow's source alone", &drop, {100, 0, 5, 10}, "88,-2,9,14"},
        {"glow grows the clip's part", &glow, {10, 10, 10, 10}, "7,7,16,16"},
        {"a shadow cast from beyond the layer adds nothing", &far, {10, 10, 10, 10}, "10,10,10,10"},
        {"outside everything", &far, {300, 300, 10, 10}, "300,300,0,0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.needed, Text(QKBitmapEffectsComputeClip(c.effects, layer, c.clip))) << c.what;
}

// The words: present as the flags say, the parameter word as stored (blend modes 12-15
// reach the graphics layer as 24-27), the distance with the drop shadow's knockout in bit
// 15 and no other shadow's.
TEST(BitmapEffectsDrawing, WordsForTheGraphicsContext) {
    QKBitmapEffects block = kAll;
    block.effects[kInnerShadow].options = 1;
    QKBitmapEffectWords words[kQKBitmapEffectCount];
    QKBitmapEffectsGetWords(&block, words, kQKBitmapEffectCount);
    for (uint32_t k = 0; k < kQKBitmapEffectCount; k++) {
        EXPECT_TRUE(words[k].present);
        EXPECT_EQ(block.effects[k].color, words[k].color);
        EXPECT_EQ(block.effects[k].parameters, words[k].packed);
    }
    EXPECT_EQ(5u | kQKBitmapEffectKnockoutBit, words[kDrop].distance);
    EXPECT_EQ(7u, words[kInnerShadow].distance);
    for (uint32_t mode = 12; mode < 16; mode++) {
        block.effects[kOverlay].parameters = mode;
        QKBitmapEffectsGetWords(&block, words, kQKBitmapEffectCount);
        EXPECT_EQ(mode + 12, QKGraphicsContextMakeLayerEffects(words).color_overlay.blend_mode);
    }
    block.flags = 0x10u | 0x100u;
    QKBitmapEffectsGetWords(&block, words, kQKBitmapEffectCount);
    for (uint32_t k = 0; k < kOverlay; k++)
        EXPECT_FALSE(words[k].present) << k;
    EXPECT_TRUE(words[kOverlay].present);
}

class BitmapEffectsSet : public ObjectWorld {};

// A set that cannot allocate the block fails and stores nothing; the same set afterwards
// makes the effect from its defaults.
TEST_F(BitmapEffectsSet, OutOfMemoryChangesNothing) {
    QKExecutionContext ctx;
    QKNameRef size = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("SIZE", 4, size));
    QKExecValue ten = kQKExecValueNone;
    ten.uint_value = 10;
    ten.kind = kQKExecValueKindUnsignedInteger;
    QKBitmapEffects *effects = nullptr;
    bool changed = true;
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKBitmapEffectsSetProperty(ctx, effects, size, 650, ten, changed));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(effects, nullptr);
    EXPECT_FALSE(changed);
    ctx.status = kQKExecutionStatusNormal;
    ASSERT_TRUE(QKBitmapEffectsSetProperty(ctx, effects, size, 650, ten, changed));
    EXPECT_TRUE(changed);
    QKBitmapEffect expected = QKBitmapEffectDefault(kDrop);
    expected.parameters = Shadow(0, 3, 10, 0, 60);
    ASSERT_TRUE(QKBitmapEffectsHas(effects, kDrop));
    EXPECT_EQ(0, std::memcmp(&expected, &effects->effects[kDrop], sizeof expected));
    EXPECT_EQ(0xBF000000u, effects->effects[kDrop].color);
    EXPECT_EQ(5u, effects->effects[kDrop].distance);
    QKValueRelease(size);
    QKBitmapEffectsClear(effects);
}

} // namespace
