// The image control: the transform and rotation builder against the numpy model, the three
// cases of the bitmap lock (the first two allocate nothing), the hit test through alpha and
// the inverse transform, the users list under callbacks that change it, the animation on the
// pending-message queue with an explicit clock against the Python model of the frame
// advance, copies, contents and bad sizes.
#include "objects/object_test_support.h"

#include "images/image.h"

#include "foundation/foundation.h"
#include "images/formats/image_compressed.h"
#include "images/image_bitmap.h"
#include "objects/object_handle.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include "bitmap_test_support.h"
#include "image_control_model.inc"
#include "image_rep_double.h"
#include "runtime/display_test_support.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A representation of the given straight ARGB pixels, one frame, one reference.
class PixelsRep : public QKLoadableImageRep {
public:
    PixelsRep(uint32_t width, uint32_t height, std::vector<uint32_t> pixels)
        : m_w(width), m_h(height), m_pixels(std::move(pixels)) {}
    uint32_t getType() override { return kQKImageRepTypeCompressed; }
    uint32_t getDataType() override { return 0; }
    uint32_t getFrameCount() override { return 1; }
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override {
        r_width = m_w, r_height = m_h;
        return true;
    }
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override {
        QKImageFrame *list = nullptr;
        if (!QKMemoryNewArray(1, sizeof(QKImageFrame), list))
            return false;
        list[0] = {};
        list[0].bitmap = MakeBitmap(m_w, m_h, m_pixels);
        list[0].x_scale = list[0].y_scale = 1.0f;
        r_frames = list, r_count = 1, r_premultiplied = false;
        return list[0].bitmap != nullptr;
    }

private:
    uint32_t m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

QKImageRep *PixelRep(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels) {
    PixelsRep *rep = new PixelsRep(width, height, pixels);
    QKImageRepCacheAdd(rep);
    rep->retain();
    return rep;
}

// Pixel i of a picture: distinct opaque values.
std::vector<uint32_t> Numbered(uint32_t width, uint32_t height) {
    std::vector<uint32_t> p(width * height);
    for (uint32_t i = 0; i < p.size(); i++)
        p[i] = 0xFF000000u | (i * 0x010305u + 0x102030u);
    return p;
}

// An object that hears its image's changes, and can do something to the list meanwhile.
class User : public TestObject {
public:
    User() : TestObject(kQKObjectTypeButton, "button") {}
    bool imageChanged(QKImage *image, bool deleted) override {
        heard++;
        last_deleted = deleted;
        if (on_change)
            on_change(image);
        return keep;
    }
    int heard = 0;
    bool last_deleted = false;
    bool keep = true;
    std::function<void(QKImage *)> on_change;
};

class ImageControl : public ObjectWorld {
protected:
    void SetUp() override {
        FakeDisplayPlatform::now = 1000.0;
        QKDisplaySetPlatform(&FakeDisplayPlatform::table());
        ObjectWorld::SetUp();
        MakeChain();
    }
    void TearDown() override {
        for (QKImage *image : images)
            delete image;
        images.clear();
        ObjectWorld::TearDown();
        QKDisplaySetPlatform(nullptr);
    }
    // An image on the card with the representation (taken) and the rectangle.
    QKImage *make(QKImageRep *rep, QKRectangle rect) {
        QKImage *image = new QKImage;
        image->setParent(card);
        image->QKObject::setRect(rect);
        image->setRep(rep);
        if (rep != nullptr)
            rep->release();
        images.push_back(image);
        return image;
    }
    // The due time of the image's pending "internal", or a negative number.
    double dueOf(QKImage *image) {
        for (uint32_t i = 0; i < QKdisplay->getMessageCount(); i++) {
            const QKPendingMessage *m = QKdisplay->getMessage(i);
            if (m->object == image && QKNameIsEqualTo(m->name, QKN_internal))
                return m->time;
        }
        return -1;
    }
    std::vector<QKImage *> images;
};

// ---------------------------------------------------------------------------------------
// Transform.

TEST_F(ImageControl, TransformsAndRotatedSizesAreTheModels) {
    for (const ModelImageTransform &c : kModelImageTransforms) {
        QKImage *image = make(PixelRep(c.w, c.h, Numbered(c.w, c.h)), QKRectangle{c.x, c.y, c.cw, c.ch});
        image->setFlag(c.lock, kQKObjectFlagLockLocation);
        image->setFlipsValue(c.flips);
        image->setAngleValue(c.angle);
        image->recomputeTransform();
        std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " angle " + std::to_string(c.angle) +
                           " flips " + std::to_string(c.flips) + (c.lock ? " locked" : "");
        ASSERT_EQ(image->hasTransform(), c.has_transform) << what;
        const QKGfxAffineTransform &t = image->getTransform();
        const float got[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(got[i], c.m[i], 1e-4) << what << " element " << i;
        const QKRectangle &r = image->getRect();
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{c.nx, c.ny, c.nw, c.nh})) << what;
        delete image;
        images.pop_back();
    }
}

TEST_F(ImageControl, AQuarterTurnGrowsTheControlAboutItsCentreOrScalesIntoALockedOne) {
    QKImage *image = make(PixelRep(10, 20, Numbered(10, 20)), QKRectangle{100, 100, 10, 20});
    image->applyRotation(90);
    image->setAngleValue(90);
    EXPECT_EQ((std::vector<int>{image->getRect().x, image->getRect().y, image->getRect().width,
                                image->getRect().height}),
              (std::vector<int>{95, 105, 20, 10}));
    QKImage *locked = make(PixelRep(10, 20, Numbered(10, 20)), QKRectangle{100, 100, 10, 20});
    locked->setFlag(true, kQKObjectFlagLockLocation);
    locked->applyRotation(90);
    EXPECT_EQ(locked->getRect().width, 10);
    EXPECT_EQ(locked->getRect().height, 20);
    // The 20 x 10 turned picture squeezed into 10 x 20.
    EXPECT_NEAR(locked->getTransform().c, 0.5f, 1e-6);
    EXPECT_NEAR(locked->getTransform().b, -2.0f, 1e-6);
}

// Locked at 90 degrees, the pixels are numpy's rot90 (counter-clockwise) of the picture:
// the builder turns by -angle in y-down space.
TEST_F(ImageControl, ALockedQuarterTurnIsRot90) {
    std::vector<uint32_t> p = Numbered(3, 2);
    QKImage *image = make(PixelRep(3, 2, p), QKRectangle{0, 0, 3, 2});
    image->setAngleValue(90);
    image->recomputeTransform();
    ASSERT_EQ(image->getRect().width, 2);
    ASSERT_EQ(image->getRect().height, 3);
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(image->lockBitmap(bitmap, false));
    // rot90 of [[p0 p1 p2], [p3 p4 p5]] is [[p2 p5], [p1 p4], [p0 p3]].
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{p[2], p[5], p[1], p[4], p[0], p[3]}));
    image->unlockBitmap(bitmap);
}

TEST_F(ImageControl, NoSizeGivesNoTransformAndNoBitmap) {
    QKImage *image = make(PixelRep(4, 4, Numbered(4, 4)), QKRectangle{0, 0, 0, 4});
    image->setFlipsValue(kQKImageFlipHorizontal);
    image->recomputeTransform();
    EXPECT_FALSE(image->hasTransform());
    QKImageBitmap *bitmap = nullptr;
    EXPECT_FALSE(image->lockBitmap(bitmap, false));
    // A picture of no size turned by any angle.
    QKImage *empty = make(nullptr, QKRectangle{0, 0, 0, 0});
    empty->setAngleValue(45);
    empty->recomputeTransform();
    EXPECT_FALSE(empty->hasTransform());
}

// ---------------------------------------------------------------------------------------
// The bitmap lock.

// Whether the call allocated nothing through the engine's allocator.
bool AllocatesNothing(const std::function<bool()> &call) {
    QKMemoryArmFailure(1, true);
    bool ok = call();
    bool fired = QKMemoryFailureFired();
    QKMemoryArmFailure(0, false);
    return ok && !fired;
}

TEST_F(ImageControl, LockCasesAAndBCopyNothingAndCaseCRenders) {
    // Straight pixels of a frame with transparency: the representation's own frame (case A).
    std::vector<uint32_t> holed = {0x00000000u, 0x80FF0000u, 0xFF00FF00u, 0xFF0000FFu};
    QKImage *alpha = make(PixelRep(2, 2, holed), QKRectangle{0, 0, 2, 2});
    QKImageBitmap *own = nullptr;
    ASSERT_TRUE(alpha->lockBitmap(own, false));
    EXPECT_EQ(Pixels(own), holed);
    QKImageBitmap *twice = nullptr;
    EXPECT_FALSE(alpha->lockBitmap(twice, true));
    alpha->unlockBitmap(own);
    // Opaque, straight or premultiplied: the cached pixels themselves (case B).
    std::vector<uint32_t> p = Numbered(4, 3);
    QKImage *image = make(PixelRep(4, 3, p), QKRectangle{0, 0, 4, 3});
    QKImageBitmap *first = nullptr;
    // The frames are decoded once; after that the two untransformed cases allocate nothing.
    ASSERT_TRUE(image->lockBitmap(first, false));
    image->unlockBitmap(first);
    QKImageBitmap *a = nullptr;
    EXPECT_TRUE(AllocatesNothing([&] { return image->lockBitmap(a, false); }));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Pixels(a), p);
    // One bitmap out at a time.
    QKImageBitmap *second = nullptr;
    EXPECT_FALSE(image->lockBitmap(second, false));
    image->unlockBitmap(a);
    QKImageBitmap *b = nullptr;
    EXPECT_TRUE(AllocatesNothing([&] { return image->lockBitmap(b, true); }));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Pixels(b), p); // opaque: premultiplied is the same
    image->unlockBitmap(b);
    // Scaled by 2: rendered (case C), each pixel repeated.
    image->QKObject::setRect(QKRectangle{0, 0, 8, 6});
    QKImageBitmap *c = nullptr;
    ASSERT_TRUE(image->lockBitmap(c, false));
    ASSERT_EQ(c->width, 8u);
    ASSERT_EQ(c->height, 6u);
    for (uint32_t y = 0; y < 6; y++)
        for (uint32_t x = 0; x < 8; x++)
            EXPECT_EQ(QKImageBitmapGetPixel(c, int32_t(x), int32_t(y)), p[(y / 2) * 4 + x / 2]) << x << "," << y;
    image->unlockBitmap(c);
    // A copy is the caller's in every case.
    QKImageBitmap *copy = nullptr;
    ASSERT_TRUE(image->copyBitmap(false, copy));
    QKImageBitmap *again = nullptr;
    EXPECT_TRUE(image->lockBitmap(again, false));
    image->unlockBitmap(again);
    QKImageBitmapDestroy(copy);
}

TEST_F(ImageControl, AFlippedCopyIsNotFlippedAndSharesThePicture) {
    QKImage *image = make(PixelRep(3, 1, Numbered(3, 1)), QKRectangle{0, 0, 3, 1});
    image->flip(true);
    EXPECT_EQ(image->getFlips(), kQKImageFlipHorizontal);
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(image->lockBitmap(bitmap, false));
    std::vector<uint32_t> p = Numbered(3, 1);
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{p[2], p[1], p[0]}));
    image->unlockBitmap(bitmap);
    QKImage *copy = static_cast<QKImage *>(image->clone(false, 0, 0));
    ASSERT_NE(copy, nullptr);
    images.push_back(copy);
    EXPECT_EQ(copy->getFlips(), 0);
    EXPECT_EQ(copy->getRep(), image->getRep());
    ASSERT_TRUE(copy->lockBitmap(bitmap, false));
    EXPECT_EQ(Pixels(bitmap), p);
    copy->unlockBitmap(bitmap);
}

// ---------------------------------------------------------------------------------------
// Hit test.

TEST_F(ImageControl, ClicksOnTransparentPixelsPassThrough) {
    // Left column transparent, right column opaque.
    QKImage *image = make(PixelRep(2, 2, {0x00000000u, 0xFF112233u, 0x00FFFFFFu, 0xFF445566u}),
                          QKRectangle{10, 10, 2, 2});
    auto point = [](int16_t x, int16_t y) { return QKRectangle{x, y, 1, 1}; };
    EXPECT_FALSE(image->hitsRect(point(10, 10)));
    EXPECT_TRUE(image->hitsRect(point(11, 10)));
    EXPECT_FALSE(image->hitsRect(point(12, 10))); // outside
    EXPECT_TRUE(image->hitsRect(QKRectangle{10, 10, 2, 1}));
    // Mirrored, the transparent column is on the right.
    image->flip(true);
    EXPECT_TRUE(image->hitsRect(point(10, 11)));
    EXPECT_FALSE(image->hitsRect(point(11, 11)));
    // Scaled up four times: through the inverse transform.
    image->QKObject::setRect(QKRectangle{10, 10, 8, 8});
    image->flip(true);
    image->recomputeTransform();
    EXPECT_FALSE(image->hitsRect(point(13, 17)));
    EXPECT_TRUE(image->hitsRect(point(14, 10)));
    // A selected image takes every click.
    image->setState(true, kQKObjectStateSelected);
    EXPECT_TRUE(image->hitsRect(point(10, 10)));
    image->setState(false, kQKObjectStateSelected);
    // Hidden, it takes none.
    image->setFlag(false, kQKObjectFlagVisible);
    EXPECT_FALSE(image->hitsRect(point(14, 10)));
}

// ---------------------------------------------------------------------------------------
// Users.

TEST_F(ImageControl, UsersAreMostRecentFirstAndDeadOnesAreDropped) {
    QKImage *image = make(nullptr, QKRectangle{0, 0, 4, 4});
    User *a = new User, *b = new User, *c = new User;
    image->touchUser(a);
    image->touchUser(b);
    image->touchUser(c);
    image->touchUser(a); // to the front, not twice
    EXPECT_EQ(image->getUserCount(), 3u);
    delete b;
    image->notifyUsers(false);
    EXPECT_EQ(image->getUserCount(), 2u);
    EXPECT_EQ(a->heard, 1);
    EXPECT_EQ(c->heard, 1);
    // A user no longer affected leaves the list.
    c->keep = false;
    image->notifyUsers(false);
    EXPECT_EQ(image->getUserCount(), 1u);
    image->notifyUsers(false);
    EXPECT_EQ(c->heard, 2);
    EXPECT_EQ(a->heard, 3);
    // Dropping tells every user that the image goes and empties the list.
    image->notifyUsers(true);
    EXPECT_TRUE(a->last_deleted);
    EXPECT_EQ(image->getUserCount(), 0u);
    delete a;
    delete c;
}

TEST_F(ImageControl, TheWalkSurvivesCallbacksThatChangeTheList) {
    QKImage *image = make(nullptr, QKRectangle{0, 0, 4, 4});
    User *a = new User, *b = new User, *c = new User;
    User *late = new User;
    image->touchUser(c);
    image->touchUser(b);
    image->touchUser(a);
    // a deletes b and adds a newcomer; b (gone) and the list keep working.
    a->on_change = [&](QKImage *i) {
        if (b != nullptr) {
            delete b;
            b = nullptr;
        }
        i->touchUser(late);
        i->touchUser(c);
    };
    image->notifyUsers(false);
    EXPECT_EQ(c->heard, 1);
    EXPECT_EQ(late->heard, 0); // joined during the walk
    EXPECT_EQ(image->getUserCount(), 3u);
    a->on_change = nullptr;
    image->notifyUsers(false);
    EXPECT_EQ(late->heard, 1);
    // Deleting the image tells the users it goes.
    images.clear();
    delete image;
    EXPECT_TRUE(c->last_deleted);
    delete a;
    delete c;
    delete late;
}

// ---------------------------------------------------------------------------------------
// Animation.

TEST_F(ImageControl, FramesAdvanceAsTheModelOnTheExplicitClock) {
    for (const ModelAnimation &m : kModelAnimations) {
        TestLoadableRep *rep = MakeTestRep(2, 2, m.frames);
        QKImage *image = make(rep, QKRectangle{0, 0, 2, 2});
        image->setFlag(m.palindrome, kQKImageFlagPalindromeFrames);
        image->setFlag(true, kQKImageFlagHasRepeatCount);
        image->setRepeatCountValue(m.repeat);
        image->contentsChanged();
        EXPECT_EQ(image->getRepeatsLeft(), m.repeat);
        image->startAnimation();
        std::string what = std::to_string(m.frames) + " frames, repeat " + std::to_string(m.repeat) +
                           (m.palindrome ? ", palindrome" : "");
        for (uint32_t i = 0; i < m.count; i++) {
            double due = dueOf(image);
            ASSERT_GE(due, 0) << what << " step " << i;
            // Due after the shown frame's duration (10 ms per frame number).
            EXPECT_NEAR(due - FakeDisplayPlatform::now, 0.010 * (image->getCurrentFrame() + 1), 1e-9) << what;
            FakeDisplayPlatform::now = due;
            QKdisplay->cancelMessages(image, QKN_internal);
            image->timer(QKN_internal, nullptr);
            EXPECT_EQ(image->getCurrentFrame(), m.steps[i].frame) << what << " step " << i;
            EXPECT_EQ(dueOf(image) >= 0, m.steps[i].due) << what << " step " << i;
        }
        delete image;
        images.pop_back();
    }
}

TEST_F(ImageControl, WithoutAStoredRepeatCountAnAnimationRepeatsForEver) {
    QKImage *image = make(MakeTestRep(2, 2, 3), QKRectangle{0, 0, 2, 2});
    image->contentsChanged();
    EXPECT_EQ(image->getRepeatCount(), -1);
    EXPECT_TRUE(image->getStateBits(kQKImageStateAnimationDue));
    // A hidden image without users stops stepping; its pending step is cancelled on close.
    image->setFlag(false, kQKObjectFlagVisible);
    image->timer(QKN_internal, nullptr);
    EXPECT_EQ(image->getCurrentFrame(), 0);
    image->setFlag(true, kQKObjectFlagVisible);
    image->open();
    image->openRep();
    image->startAnimation();
    EXPECT_GE(dueOf(image), 0);
    image->close();
    EXPECT_LT(dueOf(image), 0);
}

TEST_F(ImageControl, SettingAFrameClampsAndTellsTheUsers) {
    QKImage *image = make(MakeTestRep(2, 2, 3), QKRectangle{0, 0, 2, 2});
    User *user = new User;
    image->touchUser(user);
    image->setCurrentFrame(5);
    EXPECT_EQ(image->getCurrentFrame(), 2);
    EXPECT_EQ(user->heard, 1);
    image->setCurrentFrame(2);
    EXPECT_EQ(user->heard, 1); // no change, no news
    // The stack can hold the frames still.
    stack->setState(true, kQKStackStateSuppressFrames);
    image->setCurrentFrame(0);
    EXPECT_EQ(image->getCurrentFrame(), 2);
    stack->setState(false, kQKStackStateSuppressFrames);
    // A still picture shows frame 0 whatever is asked.
    QKImage *still = make(MakeTestRep(2, 2, 1), QKRectangle{0, 0, 2, 2});
    still->setCurrentFrame(3);
    EXPECT_EQ(still->getCurrentFrame(), 0);
    image->notifyUsers(true);
    delete user;
}

// The first open of the representation gives the control the picture's size about its
// centre (unless its location is locked); with alwaysBuffer the control's open does it and
// decodes the first frame at once; closing the control closes the representation.
TEST_F(ImageControl, OpeningTheRepresentationSizesTheControlAndAlwaysBufferDecodesAtOnce) {
    TestLoadableRep *rep = MakeTestRep(10, 20, 1);
    rep->retain();
    QKImage *image = make(rep, QKRectangle{100, 100, 4, 4});
    image->setFlag(true, kQKImageFlagAlwaysBuffer);
    EXPECT_FALSE(rep->hasCachedFrames());
    image->open();
    EXPECT_EQ(image->getRepOpenCount(), 1u);
    EXPECT_TRUE(rep->hasCachedFrames());
    EXPECT_EQ((std::vector<int>{image->getRect().x, image->getRect().y, image->getRect().width,
                                image->getRect().height}),
              (std::vector<int>{97, 92, 10, 20}));
    image->close();
    EXPECT_EQ(image->getRepOpenCount(), 0u);
    QKImage *locked = make(MakeTestRep(10, 20, 1), QKRectangle{100, 100, 4, 4});
    locked->setFlag(true, kQKObjectFlagLockLocation);
    locked->openRep();
    EXPECT_EQ(locked->getRect().width, 4);
    EXPECT_TRUE(locked->hasTransform()) << "the picture is scaled into the locked rectangle";
    locked->closeRep();
    rep->release();
}

// ---------------------------------------------------------------------------------------
// Mouse.

// Under the browse tool a press and release over an opaque pixel are "mouseDown" and
// "mouseUp"; released over a transparent one, or elsewhere, "mouseRelease". A second press
// while pressed, or a release while not pressed, does nothing.
TEST_F(ImageControl, TheBrowseToolSendsUpOnlyWhereThePictureIs) {
    QKtool = kQKImageToolBrowse;
    QKImage *image = make(PixelRep(2, 1, {0x00000000u, 0xFF112233u}), QKRectangle{10, 10, 2, 1});
    image->assignNameFromCString("pic");
    SetScript(image, "pic");
    ScriptDouble::define("pic", {On("mouseDown"), On("mouseUp"), On("mouseRelease"), On("mouseMove")});
    struct Case {
        int16_t x;
        bool elsewhere;
        const char *release;
    } cases[] = {{11, false, "pic.mouseUp"}, {10, false, "pic.mouseRelease"}, {11, true, "pic.mouseRelease"}};
    for (const Case &c : cases) {
        ScriptDouble::calls.clear();
        image->mouseMove(c.x, 10);
        EXPECT_TRUE(image->mouseDown(1));
        EXPECT_FALSE(image->mouseDown(1)) << "already pressed";
        EXPECT_TRUE(image->mouseRelease(1, c.elsewhere));
        EXPECT_FALSE(image->mouseUp(1)) << "not pressed";
        EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"pic.mouseDown", c.release})) << c.x;
        EXPECT_EQ(ScriptDouble::last_parameters, (std::vector<std::string>{"1"}));
    }
    // Buttons other than 1, 2 and 3 are taken without a message; their release is sent.
    ScriptDouble::calls.clear();
    EXPECT_TRUE(image->mouseDown(4));
    image->mouseUp(4);
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"pic.mouseUp"}));
    EXPECT_EQ(ScriptDouble::last_parameters, (std::vector<std::string>{"4"}));
    // The help tool sends nothing on the press.
    QKtool = kQKImageToolHelp;
    ScriptDouble::calls.clear();
    EXPECT_TRUE(image->mouseDown(1));
    EXPECT_TRUE(ScriptDouble::calls.empty());
    image->mouseUp(1);
    QKtool = kQKImageToolBrowse;
}

// ---------------------------------------------------------------------------------------
// Contents.

TEST_F(ImageControl, AFileThatCannotBeOpenedKeepsItsNameAndNoPicture) {
    QKImage *image = make(PixelRep(2, 2, Numbered(2, 2)), QKRectangle{0, 0, 2, 2});
    QKStringRef name = Str("/nonexistent/folder/picture.png");
    EXPECT_FALSE(image->setFileName(name));
    EXPECT_EQ(image->getRep(), nullptr);
    EXPECT_TRUE(image->hasFileName());
    EXPECT_EQ(Text(image->getFileName()), "/nonexistent/folder/picture.png");
    QKValueRelease(name);
    // The empty name clears it all.
    EXPECT_TRUE(image->setFileName(kQKEmptyString));
    EXPECT_FALSE(image->hasFileName());
    EXPECT_EQ(Text(image->getFileName()), "");
}

TEST_F(ImageControl, ABitmapBecomesTheStoredPictureAndTheNaturalSize) {
    QKImage *image = make(nullptr, QKRectangle{5, 5, 1, 1});
    QKImageBitmap *bitmap = MakeBitmap(3, 2, Numbered(3, 2));
    image->setAngleValue(90);
    ASSERT_TRUE(image->setBitmap(bitmap, 1.0f, true));
    EXPECT_EQ(image->getAngle(), 0);
    EXPECT_EQ(image->getRect().width, 3);
    EXPECT_EQ(image->getRect().height, 2);
    QKImageBitmap *locked = nullptr;
    ASSERT_TRUE(image->lockBitmap(locked, false));
    EXPECT_EQ(Pixels(locked), Pixels(bitmap));
    image->unlockBitmap(locked);
    // Its stored form goes to the clipboard as PNG bytes.
    QKDataRef data = nullptr;
    ASSERT_TRUE(image->copyAsCompressedData(data));
    ASSERT_GE(QKDataGetByteCount(data), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), 4), "\x89PNG");
    QKValueRelease(data);
    QKImageBitmapDestroy(bitmap);
}

TEST_F(ImageControl, ShapesFollowTransparency) {
    QKImage *opaque = make(PixelRep(2, 2, std::vector<uint32_t>(4, 0xFF102030u)), QKRectangle{0, 0, 2, 2});
    QKObjectShape shape;
    ASSERT_TRUE(opaque->lockShape(shape));
    EXPECT_EQ(shape.kind, kQKShapeTransformedArea);
    opaque->unlockShape(shape);
    QKImage *holed = make(PixelRep(2, 2, {0, 0xFF102030u, 0xFF102030u, 0xFF102030u}), QKRectangle{0, 0, 2, 2});
    ASSERT_TRUE(holed->lockShape(shape));
    ASSERT_EQ(shape.kind, kQKShapeMask);
    ASSERT_NE(shape.bitmap, nullptr);
    holed->unlockShape(shape);
    // The lock was given back: the next one succeeds.
    QKImageBitmap *bitmap = nullptr;
    EXPECT_TRUE(holed->lockBitmap(bitmap, true));
    holed->unlockBitmap(bitmap);
    holed->setFlag(true, kQKObjectFlagShowBorder);
    ASSERT_TRUE(holed->lockShape(shape));
    EXPECT_EQ(shape.kind, kQKShapeRectangle);
}

} // namespace
