// Stack, card and group properties set from fuzz text on a small stack made for each input:
// a main stack "Main" with three cards ("one", "two", "three"), a substack "Sub" and a second
// main stack "Other"; card "three" holds a group "G" with a nested group "N". Each set either
// fails (a failure status, or an error recorded), or stores; what is stored reads back as
// text, and that text set again reads back the same (the stored forms are fixed points). The
// "Interface.Decoration" parse and format are checked directly too. No system services are installed, so a name that no stack has
// finds no file and nothing is read.
//
// Input: byte 0 picks the row of kRows, bit 0 of byte 1 makes the rest UTF-16 (two bytes a
// unit) instead of native text, bit 1 sets the property twice from the same text first.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "foundation/foundation.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

namespace {

enum Target : uint8_t { kMain, kSub, kCard, kGroup, kNested, kDecorationType };

// The property set, and the one read back when that differs (the name reads back through
// the short name: the plain name form is quoted).
struct Row {
    Target target;
    uint32_t property;
    uint32_t read = 0;
};

const Row kRows[] = {
    {kDecorationType, 0},
    {kMain, kQKPropertyDecorations},
    {kMain, kQKPropertyStyle},
    {kMain, kQKPropertyFullscreenmode},
    {kMain, kQKPropertyCompositortype},
    {kMain, kQKPropertyCompositortilesize},
    {kMain, kQKPropertyCompositorcachelimit},
    {kMain, kQKPropertyScalefactor},
    {kMain, kQKPropertyStackfiles},
    {kMain, kQKPropertySubstacks},
    {kSub, kQKPropertyMainstack},
    {kMain, kQKPropertyName, kQKNameFormShortName},
    {kMain, kQKPropertyId},
    {kMain, kQKPropertyLabel},
    {kMain, kQKPropertyUnicodelabel},
    {kMain, kQKPropertyMenubar},
    {kMain, kQKPropertyCurrentcard},
    {kMain, kQKPropertyLinkcolor},
    {kMain, kQKPropertyLinkhilitecolor},
    {kMain, kQKPropertyShowgroups},
    {kMain, kQKPropertyMinwidth},
    {kMain, kQKPropertyMaxheight},
    {kMain, kQKPropertyClosebox},
    {kMain, kQKPropertyShadow},
    {kMain, kQKPropertyWindowshape},
    {kMain, kQKPropertyFilename},
    {kSub, kQKPropertyFilename},
    {kMain, kQKPropertyExternals},
    {kCard, kQKPropertyNum},
    {kCard, kQKPropertyLayer},
    {kCard, kQKPropertyMark},
    {kCard, kQKPropertyShowpict},
    {kCard, kQKPropertyVis},
    {kCard, kQKPropertyRect},
    {kCard, kQKPropertyName, kQKNameFormShortName},
    {kGroup, kQKPropertyHilitedbutton},
    {kGroup, kQKPropertyHilitedbuttonid},
    {kGroup, kQKPropertyHilitedbuttonname},
    {kGroup, kQKPropertyRadiobehavior},
    {kGroup, kQKPropertyTabgroupbehavior},
    {kGroup, kQKPropertyLabel},
    {kGroup, kQKPropertyUnicodelabel},
    {kGroup, kQKPropertyShowname},
    {kGroup, kQKPropertyMargins},
    {kGroup, kQKPropertyBorderwidth},
    {kGroup, kQKPropertyScrollbarwidth},
    {kGroup, kQKPropertyHscroll},
    {kGroup, kQKPropertyScroll},
    {kGroup, kQKPropertyHscrollbar},
    {kGroup, kQKPropertyVscrollbar},
    {kGroup, kQKPropertyLockupdates},
    {kGroup, kQKPropertyClipstorect},
    {kGroup, kQKPropertyBackgroundbehavior},
    {kGroup, kQKPropertySharedbehavior},
    {kGroup, kQKPropertyRect},
    {kGroup, kQKPropertyName, kQKNameFormShortName},
    {kNested, kQKPropertyBackgroundbehavior},
    {kNested, kQKPropertySharedbehavior},
    {kNested, kQKPropertyLayer},
};

struct World {
    QKStack *main = nullptr;
    QKStack *sub = nullptr;
    QKStack *other = nullptr;
    QKCard *cards[3] = {};
    QKGroup *group = nullptr;
    QKGroup *nested = nullptr;
};

QKCard *AddCard(QKStack *stack, const char *name) {
    QKCard *card = new QKCard;
    card->assignNameFromCString(name);
    card->setId(stack->newId());
    stack->addCard(card);
    return card;
}

World Make() {
    World w;
    w.main = new QKStack;
    w.main->assignNameFromCString("Main");
    QKdispatcher->appendStack(w.main);
    w.cards[0] = AddCard(w.main, "one");
    w.cards[1] = AddCard(w.main, "two");
    w.cards[2] = AddCard(w.main, "three");
    w.group = new QKGroup;
    w.group->assignNameFromCString("G");
    w.group->setId(w.main->newId());
    w.main->appendControl(w.group);
    w.cards[2]->addControl(w.group);
    w.nested = new QKGroup;
    w.nested->assignNameFromCString("N");
    w.nested->setId(w.main->newId());
    w.group->appendChild(w.nested);
    w.sub = new QKStack;
    w.sub->assignNameFromCString("Sub");
    AddCard(w.sub, "s1");
    w.main->addSubstack(w.sub);
    w.other = new QKStack;
    w.other->assignNameFromCString("Other");
    AddCard(w.other, "o1");
    QKdispatcher->appendStack(w.other);
    w.other->setParent(w.main);
    return w;
}

// The main stacks go with the substacks they hold at the end; dropped substacks are queued.
void Destroy(World &w) {
    while (QKStack *stack = QKdispatcher->getStacks())
        QKdispatcher->destroyStack(stack, true);
    QKDeletionPoolFlush();
}

bool Set(QKExecutionContext &ctx, QKObject *object, uint32_t id, QKStringRef text) {
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue value = kQKExecValueNone;
    value.stringref = QKValueRetain(text);
    value.kind = kQKExecValueKindString;
    bool ok = object->setProperty(ctx, 0, id, nullptr, false, value);
    if (!ok)
        CHECK(QKExecutionStatusIsFailure(ctx.status) || QKexecutionerrors->getCount() > 0);
    return ok;
}

// The property as text; null when the object cannot give it (a withdrawn property).
QKStringRef Get(QKExecutionContext &ctx, QKObject *object, uint32_t id) {
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue value = kQKExecValueNone;
    if (!object->getProperty(ctx, 0, id, nullptr, false, value))
        return nullptr;
    QKValueRef any = nullptr;
    QKStringRef text = nullptr;
    CHECK(QKExecValueToValue(ctx, value.kind, &value, any) && ctx.convertToString(any, text));
    QKValueRelease(any);
    return text;
}

void FuzzDecorationType(QKExecutionContext &ctx, QKStringRef text) {
    QKInterfaceDecoration d = {9, 9};
    if (!QKInterfaceDecorationParse(ctx, text, d)) {
        CHECK(ctx.status == kQKExecutionStatusError);
        return;
    }
    QKStringRef formatted = nullptr;
    CHECK(QKInterfaceDecorationFormat(ctx, d, formatted));
    QKInterfaceDecoration again = {7, 7};
    CHECK(QKInterfaceDecorationParse(ctx, formatted, again));
    CHECK(again.has == d.has);
    // A named word comes back with the bits its names give; a number is kept whole.
    if (d.has != 0 && (d.word & kQKDecorationNumeric) != 0)
        CHECK(again.word == d.word);
    QKValueRelease(formatted);
}

void FuzzProperty(QKExecutionContext &ctx, World &w, const Row &row, QKStringRef text, bool twice) {
    QKObject *object = row.target == kMain     ? static_cast<QKObject *>(w.main)
                       : row.target == kSub    ? static_cast<QKObject *>(w.sub)
                       : row.target == kGroup  ? static_cast<QKObject *>(w.group)
                       : row.target == kNested ? static_cast<QKObject *>(w.nested)
                                               : static_cast<QKObject *>(w.cards[2]);
    // The cache's settings read back only while the stack has a tile cache.
    if (row.property == kQKPropertyCompositortilesize || row.property == kQKPropertyCompositorcachelimit)
        w.main->setCompositorType(1);
    if (twice)
        Set(ctx, object, row.property, text);
    if (!Set(ctx, object, row.property, text))
        return;
    // The stack may have moved (mainStack) or its substack gone (substacks): read what is
    // still there.
    uint32_t read = row.read != 0 ? row.read : row.property;
    QKStringRef first = Get(ctx, object, read);
    if (first == nullptr)
        return;
    bool stored = Set(ctx, object, row.property, first);
    QKStringRef second = stored ? Get(ctx, object, read) : nullptr;
    // mainStack moves the stack; a second set from the name read may move it back, so only
    // the others are fixed points.
    if (row.property != kQKPropertyMainstack) {
        CHECK(stored);
        CHECK(second != nullptr && QKStringIsEqualTo(first, second, kQKStringOptionExact));
    }
    QKValueReleaseAny(first);
    QKValueReleaseAny(second);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKEngineResetGlobals())
        abort();
    QKNamesInitialize();
    if (!QKScriptErrorListsCreate() || !QKDeletionPoolCreateRoot())
        abort();
    QKdisplay = new QKDisplay;
    QKdispatcher = new QKDispatcher;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    const Row &row = kRows[bytes[0] % std::size(kRows)];
    bool wide = (bytes[1] & 1) != 0, twice = (bytes[1] & 2) != 0;
    const uint8_t *rest = bytes + 2;
    size_t count = size - 2;
    QKStringRef text = nullptr;
    if (wide) {
        char16_t units[2048];
        for (size_t i = 0; i + 1 < count; i += 2)
            units[i / 2] = char16_t(rest[i] | rest[i + 1] << 8);
        CHECK(QKStringCreateWithChars(units, uint32_t(count / 2), text));
    } else {
        CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(rest), uint32_t(count), text));
    }
    World w = Make();
    {
        QKExecutionContext ctx(w.main);
        if (row.target == kDecorationType)
            FuzzDecorationType(ctx, text);
        else
            FuzzProperty(ctx, w, row, text, twice);
    }
    Destroy(w);
    QKScreenLockReset();
    QKValueRelease(text);
    CHECK(QKexecutionerrors->clear());
    return 0;
}
