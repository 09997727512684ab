// Writes graphic seeds with the engine's own savers: graphic records of every style for
// the graphic record fuzzer (a version byte, then the record after its tag), a group record
// holding graphics for the stack-file fuzzer and pickles of graphics for the pickle fuzzer.
//
//   graphic_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <string>
#include <vector>

#include "control_seeds.h"
#include "controls/graphic.h"
#include "controls/graphic_gradient.h"
#include "stacks/group.h"

namespace {

void Key(QKGraphic *g, bool stroke, const char *key, const char *value) {
    QKExecutionContext ctx;
    QKNameRef name = nullptr;
    QKNameCreateWithNativeChars(key, uint32_t(std::char_traits<char>::length(key)), name);
    QKExecValue v = {};
    QKStringCreateWithNativeChars(value, uint32_t(std::char_traits<char>::length(value)), v.stringref);
    v.kind = kQKExecValueKindString;
    g->setGradient(ctx, stroke, name, v);
    QKValueRelease(v.stringref);
    QKValueRelease(name);
}

QKGraphic *Shape(const char *name, int32_t style, bool dressed) {
    QKExecutionContext ctx;
    QKGraphic *g = new QKGraphic;
    g->assignNameFromCString(name);
    g->setRect({4, 6, 120, 90});
    g->setStyleProperty(ctx, style);
    std::vector<QKPoint> points = {{10, 10}, {80, 20}, {kQKGraphicBreak, kQKGraphicBreak}, {30, 60}, {90, 90}};
    g->setPointsProperty(ctx, uint32_t(points.size()), points.data());
    if (!dressed)
        return g;
    g->setLineSizeProperty(ctx, 3);
    g->setStartArrow(ctx, true);
    g->setJoinStyleProperty(ctx, 1);
    g->setMiterLimitProperty(ctx, 3.5);
    int32_t dashes[] = {5, 3, 1};
    g->setDashesProperty(ctx, 3, dashes);
    std::vector<QKPoint> marker = {{-3, -3}, {3, -3}, {0, 4}};
    g->setMarkerPointsProperty(ctx, 3, marker.data());
    QKStringRef label = nullptr;
    QKStringCreateWithNativeChars("label", 5, label);
    g->setLabelProperty(ctx, label);
    QKValueRelease(label);
    Key(g, false, "ramp", "0,255,0,0\n0.5,0,255,0,128\n1,0,0,255");
    Key(g, false, "type", "radial");
    Key(g, true, "type", "conical");
    g->leftMargin = 2, g->topMargin = 9;
    return g;
}

bool WriteSeeds() {
    static const char *const kNames[] = {"rectangle", "roundrect", "polygon", "curve", "oval", "regular", "line",
                                         "polygon-dressed", "line-dressed", "oval-dressed"};
    QKGraphic *graphics[] = {Shape("r", 0, false),  Shape("rr", 1, false), Shape("p", 2, false), Shape("c", 3, false),
                             Shape("o", 4, false),  Shape("g", 5, false),  Shape("l", 6, false), Shape("pd", 2, true),
                             Shape("ld", 6, true), Shape("od", 4, true)};
    // The object record is written from 2400 on; the older versions read it.
    bool ok = QKSeedWriteRecords("graphic_record", kNames, graphics, 10, 2400);
    QKGroup *group = new QKGroup;
    group->assignNameFromCString("graphics");
    group->setRect({0, 0, 200, 120});
    group->appendChild(Shape("inner", kQKGraphicPolygon, true));
    group->appendChild(Shape("curve", kQKGraphicCurve, false));
    ok = QKSeedWriteGroupRecords(group, "graphic") && ok;
    ok = QKSeedWritePickles("graphics", {graphics[2], graphics[7], graphics[9], group}) && ok;
    delete group;
    for (QKGraphic *g : graphics)
        delete g;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    return QKSeedMain(argc, argv, "graphic_seeds", __builtin_frame_address(0), WriteSeeds);
}
