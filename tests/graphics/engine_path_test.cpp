// The engine path's blocks: reference counts, the shared shape buffers, copies and counts.
// The shapes' geometry is checked against the model (model/path_model.py).
#include "graphics/engine_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the points out, so the snapshot survives a later shape being written into the same
// buffer.
std::vector<QKPathPoint> Points(const QKPath *path) {
    return std::vector<QKPathPoint>(path->points, path->points + path->countPoints());
}

bool Same(const std::vector<QKPathPoint> &a, const std::vector<QKPathPoint> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

// A held shape keeps its points; a released one is reused by the next call of its kind.
TEST(EnginePath, SharedShapesStayWhileHeld) {
    // The lambdas capture nothing, so they convert to this plain function pointer; v shifts the
    // shape so that two calls give different points.
    typedef QKPath *(*Make)(int16_t v);
    const Make makers[] = {
        [](int16_t v) { return QKPathCreateLine(v, v, int16_t(v + 5), 0, false); },
        [](int16_t v) { return QKPathCreateRectangle({v, v, 10, 5}, false); },
        [](int16_t v) { return QKPathCreateRoundedRectangle({v, v, 20, 10}, 3, false); },
        [](int16_t v) { return QKPathCreateArc({v, v, 20, 10}, 45, 360, false); },
        [](int16_t v) { return QKPathCreateSector({v, v, 20, 10}, 45, 360, true); },
    };
    for (Make make : makers) {
        QKPath *first = make(1);
        ASSERT_NE(first, nullptr);
        std::vector<QKPathPoint> kept = Points(first);
        // first is still held here, so this call has to take another buffer, which then becomes
        // the shared one for its kind.
        QKPath *second = make(7);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        EXPECT_TRUE(Same(Points(first), kept)) << "the held result changed under its holder";
        EXPECT_FALSE(Same(Points(second), kept));
        // With both released, second's buffer is down to its holder's own reference, so the next
        // call may write into it.
        first->release();
        second->release();
        QKPath *third = make(1);
        EXPECT_EQ(third, second) << "a released shape buffer is reused";
        EXPECT_TRUE(Same(Points(third), kept));
        EXPECT_EQ(third->references, 2) << "the buffer's holder and the caller";
        third->release();
    }
}

TEST(EnginePath, EmptyPathIsSharedAndCounted) {
    QKPath *a = QKPathCreateEmpty();
    QKPath *b = QKPathCreateEmpty();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Read after a and b are taken, so the check below rests on growth by one and not on an
    // absolute count.
    int32_t held = a->references;
    QKPath *c = QKPathCreateRectangle({0, 0, 0, 9}, true);
    EXPECT_EQ(c, a);
    EXPECT_EQ(a->references, held + 1);
    // Preset to 9 so that a call that leaves them unwritten fails; the one command expected is the
    // end byte.
    uint32_t commands = 9, points = 9;
    a->countPoints(commands, points);
    EXPECT_EQ(commands, 1u);
    EXPECT_EQ(points, 0u);
    a->release(), b->release(), c->release();
}

TEST(EnginePath, CountsOfShapes) {
    // Totals include the end byte. The rounded rectangle is a move, three lines, four cubics,
    // close and end: 10 commands and 1 + 3 + 12 = 16 points. The 270 degree arc is a move, four
    // cubics and end: 6 and 13. The full sector is a move, a line, five cubics, close and end: 9
    // and 17.
    struct Case {
        QKPath *path;
        uint32_t commands, points;
    } cases[] = {
        {QKPathCreateRoundedRectangle({0, 0, 20, 10}, 100, false), 10, 16},
        {QKPathCreateArc({0, 0, 40, 40}, 45, 270, false), 6, 13},
        {QKPathCreateArc({0, 0, 40, 40}, 45, 400, false), 8, 16}, // five pieces and close
        {QKPathCreateSector({0, 0, 40, 40}, 45, 360, false), 9, 17},
        {QKPathCreateRectangle({0, 0, 10, 5}, false), 6, 4},
        {QKPathCreateLine(0, 0, 1, 1, true), 3, 2},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.path, nullptr);
        uint32_t commands, points;
        c.path->countPoints(commands, points);
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(points, c.points);
        c.path->release();
    }
}

// A copy owns its bytes; missing points read as zero and a list without an end byte ends.
TEST(EnginePath, CreateCopiesAndBoundsItself) {
    uint8_t commands[] = {kQKPathMove, kQKPathCubic, kQKPathLine};
    QKPathPoint points[] = {{1, 2}, {3, 4}};
    QKPath *path = QKPathCreate(commands, 3, points, 2);
    ASSERT_NE(path, nullptr);
    commands[0] = kQKPathLine, points[0] = {9, 9};
    EXPECT_EQ(path->commands[0], kQKPathMove);
    EXPECT_EQ(path->points[0].x, 1);
    uint32_t c, p;
    path->countPoints(c, p);
    EXPECT_EQ(c, 4u);
    EXPECT_EQ(p, 5u);
    for (uint32_t i = 2; i < 5; i++)
        EXPECT_EQ(path->points[i].x | path->points[i].y, 0);
    // Unlike the shared shapes, this path has no second holder, so retain makes two references and
    // the two releases balance.
    EXPECT_EQ(path->references, 1);
    EXPECT_EQ(path->retain(), path);
    path->release();
    path->release();

    QKPath *none = QKPathCreate(nullptr, 5, nullptr, 3);
    ASSERT_NE(none, nullptr);
    none->countPoints(c, p);
    EXPECT_EQ(c, 1u);
    EXPECT_EQ(p, 0u);
    none->release();
}

// Sizes past the address space fail like an allocation failure instead of wrapping.
TEST(EnginePath, OverflowingSizesFail) {
    std::vector<uint8_t> cubics(1 << 20, kQKPathCubic);
    QKPath *path = QKPathCreate(cubics.data(), uint32_t(cubics.size()), nullptr, 0);
    ASSERT_NE(path, nullptr) << "three million zero points fit";
    EXPECT_EQ(path->countPoints(), 3u << 20);
    path->release();
    if (sizeof(size_t) == 4) {
        // One real point with a claimed count of 0xFFFFFFFF: the call must give up on the size
        // before it reads the array.
        QKPathPoint one = {0, 0};
        EXPECT_EQ(QKPathCreate(cubics.data(), 1, &one, 0xFFFFFFFFu), nullptr);
    }
    EXPECT_EQ(QKPathCreatePolygon(nullptr, 0, false), QKPathCreateEmpty());
    // The two calls in the comparison above took a reference each and e is the third, hence three
    // releases.
    QKPath *e = QKPathCreateEmpty();
    e->release(), e->release(), e->release();
}

// A radius times the circle constant passes 32 bits on a large shape.
TEST(EnginePath, LargeRoundedCornersStayExact) {
    QKPath *path = QKPathCreateRoundedRectangle({-32768, -32768, 65535, 65535}, 65535, false);
    ASSERT_NE(path, nullptr);
    // rx = 65535 doubled units, kx = 65535 * 36195 / 65536 = 36194.
    EXPECT_EQ(path->points[0].x, (-65536 + 131070 - 65535) * 128);
    // In doubled units -65536 + 131070 - 65535 = -1, so points[0].x is -128 and this one is 36193
    // * 128 = 4632704. The product 65535 * 36195 = 2372039325 is above INT32_MAX, so signed 32-bit
    // arithmetic would overflow.
    EXPECT_EQ(path->points[1].x, (-65536 + 131070 - 65535 + 36194) * 128);
    path->release();
}

} // namespace
