// The image control's life cycle, contents, users, transform, bitmap lock and shape (see
// image.h).
//
// The transform maps representation pixels (the natural size, w x h) to control pixels.
// An angle rotates the picture about its centre into the rotated bounds W x H; the control
// then takes W x H about its centre, or with lock location keeps its size and the picture is
// scaled into it. Without an angle the picture is scaled from w x h to the control's size,
// and flips mirror it about its centre.
#include "images/image.h"

#include "foundation/foundation.h"
#include "images/formats/image_export.h"
#include "images/image_bitmap.h"
#include "images/image_editable.h"
#include "images/image_transformed.h"
#include "objects/object_handle.h"
#include "platform/services/file_streams.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/stack.h"

#include <cmath>
#include <new>

// An image control holds its picture as one reference-counted representation, and the control's
// rectangle, the transform and the bitmaps handed out for drawing are derived from that. New
// contents arrive from a file name, a compressed record, raw bytes or a bitmap and pass through
// setRep, which drops state tied to the old picture and tells the objects that draw this image.
// setRep does not work out a new transform, so contentsChanged or recomputeTransform has to follow
// before m_transform is relied on. A locked bitmap is shared state: one lock can be held at a
// time, and it must be given back through unlockBitmap.
bool QKalwaysbuffer = false;

namespace {

// Stack-file flags that say where the stored picture comes from; cleared when the
// contents are replaced.
constexpr uint32_t kContentFlags =
    kQKImageFlagCompressionMask | kQKImageFlagLegacyPalette | kQKImageFlagHasFileName | kQKImageFlagTrueColor;

QKGfxAffineTransform Identity() {
    return {1, 0, 0, 1, 0, 0};
}

// Within rounding noise of a whole number is that number, so that a quarter turn of a
// 10 x 20 picture is 20 x 10 and not 21 x 11.
double SnapToWhole(double value) {
    // The tolerance matters because callers round up afterwards: 20.0000004 becomes 20 and stays
    // 20, while 20.01 is left alone and becomes 21.
    double whole = std::nearbyint(value);
    return std::fabs(value - whole) < 1e-6 ? whole : value;
}

// The cosine and sine of a whole angle, exact at the quarter turns.
void CosSin(uint32_t angle, double &r_cos, double &r_sin) {
    // Whole turns are dropped first, so 450 is handled as 90. The exact zero sine at 180 also lets
    // a half turn pass the b == 0 and c == 0 test in recomputeTransform, where a rounded sine
    // would look like a rotation.
    switch (angle % 360) {
    case 0: r_cos = 1, r_sin = 0; return;
    case 90: r_cos = 0, r_sin = 1; return;
    case 180: r_cos = -1, r_sin = 0; return;
    case 270: r_cos = 0, r_sin = -1; return;
    default: break;
    }
    double theta = double(angle % 360) * 3.14159265358979323846 / 180.0;
    r_cos = std::cos(theta), r_sin = std::sin(theta);
}

// p -> then(p): the step applied after the transform.
QKGfxAffineTransform Then(const QKGfxAffineTransform &t, const QKGfxAffineTransform &step) {
    // The concatenation applies its second argument first, hence the swapped operands. lockBitmap
    // depends on the same order when it puts the frame's own scale ahead of the transform.
    return QKGfxAffineTransformConcat(step, t);
}

// Moves the centre to the origin, mirrors there and moves back, so the picture stays within its
// own w x h. With w = 10 a horizontal flip takes x = 2 to -3, then 3, then 8.
QKGfxAffineTransform FlipsAboutCentre(uint8_t flips, double w, double h) {
    QKGfxAffineTransform t = QKGfxAffineTransformMakeTranslation(float(-w / 2), float(-h / 2));
    t = Then(t, QKGfxAffineTransformMakeScale((flips & kQKImageFlipHorizontal) ? -1.f : 1.f,
                                              (flips & kQKImageFlipVertical) ? -1.f : 1.f));
    return Then(t, QKGfxAffineTransformMakeTranslation(float(w / 2), float(h / 2)));
}

// Lets lockBitmap hand out a frame's pixels unrendered when scales that should cancel leave a
// little float noise. A NaN in a component fails its comparison, so a broken transform does not
// pass as the identity.
bool NearlyIdentity(const QKGfxAffineTransform &t) {
    auto near = [](float v, float to) { return std::fabs(v - to) < 1e-6f; };
    return near(t.a, 1) && near(t.b, 0) && near(t.c, 0) && near(t.d, 1) && near(t.tx, 0) && near(t.ty, 0);
}

// The density a frame is decoded at for a transform: its larger axis scale.
float ScaleFactorOf(const QKGfxAffineTransform &t) {
    // The lengths of the transformed unit axes, so a pure rotation gives 1, and a scale of 2 by
    // 0.5 gives 2. A zero or non-finite result falls back to 1, which keeps the density usable for
    // decoding.
    float x = std::hypot(t.a, t.b), y = std::hypot(t.c, t.d);
    float s = x > y ? x : y;
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

// Inverting divides by the determinant, so a transform that flattens the picture to a line or a
// point has to be refused first. The products are formed in double to keep small scales from being
// lost.
bool Invertible(const QKGfxAffineTransform &t) {
    double det = double(t.a) * t.d - double(t.b) * t.c;
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

// Rectangle origins are stored in 16 bits, so positions are worked out in 32 bits and clamped
// here; a plain cast would wrap a far-off control round to the opposite side.
int16_t ClampToInt16(int32_t v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

uint16_t ClampToUInt16(uint32_t v) {
    return uint16_t(v > 65535 ? 65535 : v);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction and destruction.

QKImage::QKImage() {
    // m_file_name holds a reference from the start, and setFileName puts the empty string in place
    // of null, so the copy constructor and the destructor retain and release it without a check.
    m_file_name = QKValueRetain(kQKEmptyString);
    setFlag(false, kQKObjectFlagShowBorder | kQKImageFlagReserved2000);
}

// The user list and the resampled representation stay with the source. The copy starts without
// users, and objects that draw it register through touchUser.
QKImage::QKImage(const QKImage &source) : QKControl(source) {
    m_file_name = QKValueRetain(source.m_file_name);
    m_hot_x = source.m_hot_x, m_hot_y = source.m_hot_y;
    // An edited source gives its current pixels compressed; the others share theirs.
    if (QKEditableImageRep *rep = source.getEditableRep()) {
        QKImageBitmap *bitmap = nullptr;
        if (rep->copyStraight(bitmap)) {
            QKImageCompressed *record = nullptr;
            if (QKImageCompressWithPaintCompression(bitmap, !source.getFlag(kQKImageFlagDontDither), record)) {
                // This also clears the file name and the content flags taken over from the source,
                // so the copy stands for its edited pixels and not for the file they began as.
                // Angle and repeat count are copied further down and are not affected.
                setCompressedData(record);
                QKImageCompressedDestroy(record);
            }
            QKImageBitmapDestroy(bitmap);
        }
    } else if (source.m_rep != nullptr) {
        m_rep = source.m_rep->retain();
    }
    m_angle = source.m_angle;
    m_repeat_count = source.m_repeat_count;
    m_resize_quality = source.m_resize_quality;
    m_center_rect = source.m_center_rect;
}

// The order matters: the control is closed while its representation still exists, pending messages
// are cancelled before the object they would reach is gone, and the users are told before the
// picture is released.
QKImage::~QKImage() {
    while (getOpenCount() > 0) {
        closeImage();
        QKControl::close();
    }
    if (QKmagnifiedimage == this)
        QKmagnifiedimage = nullptr;
    QKPaintForgetImage(this);
    if (QKdisplay != nullptr) {
        QKdisplay->cancelMessages(this, QKN_internal);
        QKdisplay->cancelMessages(this, QKN_internal2);
    }
    // Dropping unlinks the users whatever they answer. It comes before the release of m_rep so
    // that a user's callback can still look at the picture.
    notifyUsers(true);
    QKImageRecordDropPending(*this);
    releaseResampled();
    if (m_rep != nullptr)
        m_rep->release();
    m_rep = nullptr;
    QKValueRelease(m_file_name);
}

// Returns null when memory runs out, and the caller owns the copy. Editing ends first, so the copy
// constructor sees the source as editing leaves it.
QKControl *QKImage::clone(bool attach, int16_t x, int16_t y) {
    endEditing();
    QKImage *copy = new (std::nothrow) QKImage(*this);
    // The cast through uint16_t keeps a negative x from being sign-extended: -1 is passed as 65535
    // and not as 4294967295. y serves as a yes or no here.
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}

// An existing template is kept, so calling this again succeeds without allocating; false means
// that memory ran out.
bool QKImageCreateTemplate() {
    constexpr uint32_t slot = 11 - kQKTemplateKindFirst;
    if (QKtemplates[slot] == nullptr)
        QKtemplates[slot] = new (std::nothrow) QKImage;
    return QKtemplates[slot] != nullptr;
}

void QKImageDestroyTemplate() {
    constexpr uint32_t slot = 11 - kQKTemplateKindFirst;
    delete QKtemplates[slot];
    // Clearing the slot lets a later QKImageCreateTemplate build a new template, and makes a
    // second destroy a delete of null, which does nothing.
    QKtemplates[slot] = nullptr;
}

// ---------------------------------------------------------------------------------------
// Open and close.

bool QKImage::buffersAlways() const {
    return QKalwaysbuffer || getFlag(kQKImageFlagAlwaysBuffer);
}

// The result is used as a decoding density, so an image without a stack, or a scale that is zero,
// negative or not finite, gives 1.
float QKImage::getPixelScale() {
    QKStack *stack = getStack();
    float scale = stack != nullptr ? stack->getScaleFactor() : 1.0f;
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

void QKImage::open() {
    // Read before the base class opens the control, because the open count no longer tells a first
    // open from a later one after that.
    bool first = getOpenCount() == 0;
    QKControl::open();
    if (first && buffersAlways())
        openRep();
}

// Must run before QKControl::close, as close and the destructor do: a count of 1 means that this
// is the last close, and closeRep looks at the count to decide whether editing has to end.
void QKImage::closeImage() {
    if (getStateBits(kQKImageStateMagnify))
        closeMagnifiedView(true);
    endEditing();
    // The last close gives up the outstanding representation opens together, so a caller that did
    // not balance its openRep cannot keep the count up on a closed control.
    if (getOpenCount() == 1)
        while (m_rep_open_count > 0)
            closeRep();
}

void QKImage::close() {
    if (getOpenCount() == 0)
        return;
    closeImage();
    QKControl::close();
}

// The first open fits the control to the picture; later ones just count. The count also goes up
// when there is no representation or its size cannot be read, so that closeRep balances in those
// cases too.
void QKImage::openRep() {
    if (m_rep_open_count == 0 && m_rep != nullptr) {
        uint32_t w = 0, h = 0;
        if (m_rep->getGeometry(w, h)) {
            QKRectangle old = getRect();
            formattedSize(w, h);
            if ((w != old.width || h != old.height) && !getFlag(kQKImageFlagLockLocation)) {
                QKRectangle r = old;
                // Keeps the centre in place: x 100 and width 50 with a picture 30 wide gives 100 +
                // (20 >> 1) = 110. The shift rounds down, so a picture 53 wide gives -3 >> 1 = -2
                // and x 98.
                r.x = ClampToInt16(int32_t(old.x) + ((int32_t(old.width) - int32_t(w)) >> 1));
                r.y = ClampToInt16(int32_t(old.y) + ((int32_t(old.height) - int32_t(h)) >> 1));
                r.width = ClampToUInt16(w), r.height = ClampToUInt16(h);
                // The base setter is called directly because the override would recompute the
                // transform and notify users in the middle of this change. A rotated picture has
                // its natural size for a moment here; recomputeTransform then widens it to the
                // rotated bounds.
                QKObject::setRect(r);
            }
            recomputeTransform();
            if (buffersAlways())
                QKImageRepPrepare(m_rep, getPixelScale());
            // Compared after recomputeTransform, which may have resized the control again, so the
            // layer is told when the final rectangle differs from the one before opening.
            const QKRectangle &now = getRect();
            if (now.x != old.x || now.y != old.y || now.width != old.width || now.height != old.height)
                layerChangeRect(old, false);
            if (getFrameCount() >= 2) {
                setState(true, kQKImageStateAnimationDue);
                m_repeats_left = m_repeat_count;
            }
        }
    }
    m_rep_open_count++;
}

// Each effective close cancels the pending message and disarms the timer, not just the one that
// brings the count to 0. A call without a matching open does nothing.
void QKImage::closeRep() {
    if (m_rep_open_count == 0)
        return;
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, QKN_internal);
    m_timer_armed = false;
    if (getOpenCount() > 0 && isEditing())
        endEditing();
    m_rep_open_count--;
}

// The frame is locked and let go at once: the call is made for the decoding it causes in the
// representation, at the scale the display uses. A failure is ignored, since nothing here depends
// on the frame.
void QKImage::prepare() {
    if (m_rep == nullptr)
        return;
    QKImageFrame frame;
    uint32_t index = uint32_t(m_current_frame);
    if (m_rep->lockImageFrame(index, getPixelScale(), frame))
        m_rep->unlockImageFrame(index, frame);
}

// ---------------------------------------------------------------------------------------
// Contents.

void QKImage::releaseResampled() {
    if (m_resampled != nullptr)
        m_resampled->release();
    m_resampled = nullptr;
}

// The image takes its own reference, so a caller that created the representation still releases
// its own afterwards. Setting the same one again does nothing and does not notify users.
void QKImage::setRep(QKImageRep *rep) {
    if (rep == m_rep)
        return;
    // The new one is retained before the old one is released, in case the old one holds the last
    // other reference to it.
    if (rep != nullptr)
        rep->retain();
    if (m_rep != nullptr)
        m_rep->release();
    m_rep = rep;
    releaseResampled();
    // The transform was computed for the old picture's natural size. m_transform keeps its old
    // value until recomputeTransform runs, so the flag must be checked before it is used.
    m_has_transform = false;
    // The frame number is kept within the new picture: frame 5 becomes 2 in a picture of three
    // frames, and 0 in a picture with a single frame.
    if (m_current_frame != 0) {
        uint32_t frame = uint32_t(m_current_frame);
        m_current_frame = 0;
        uint32_t count = getFrameCount();
        m_current_frame = int16_t(count >= 2 ? (frame < count ? frame : count - 1) : 0);
    }
    notifyUsers(false);
}

// An empty or null name clears the picture. A name that cannot be loaded also drops the old
// picture, yet the name and its flag are stored, so the control still refers to that file while
// false is returned.
bool QKImage::setFileName(QKStringRef name) {
    bool ok = true;
    if (QKStringIsEmpty(name)) {
        bool had = m_rep != nullptr;
        setRep(nullptr);
        m_current_frame = 0;
        // setRep returns early when there was no picture to remove, so the users are told here;
        // either way they hear of it once.
        if (!had)
            notifyUsers(false);
        setFlag(false, kContentFlags);
    } else {
        QKImageRep *rep = nullptr;
        ok = QKImageRepCreateForPath(name, getStack(), rep);
        setRep(ok ? rep : nullptr);
        if (rep != nullptr)
            rep->release();
        setFlag(false, kQKImageFlagCompressionMask | kQKImageFlagLegacyPalette | kQKImageFlagTrueColor);
        setFlag(true, kQKImageFlagHasFileName);
    }
    QKValueReplace(m_file_name, name != nullptr ? name : kQKEmptyString);
    return ok;
}

// The record stays the caller's. The failing paths return before setRep, so a bad record leaves
// the old picture, flags and file name as they were.
bool QKImage::setCompressedData(const QKImageCompressed *record) {
    if (record == nullptr)
        return false;
    QKImageRep *rep = nullptr;
    uint32_t kind = record->kind;
    switch (kind) {
    case kQKImageFlagCompressionGIF:
    case kQKImageFlagCompressionJPEG:
    case kQKImageFlagCompressionPNG:
        if (record->data == nullptr || !QKImageRepCreateResident(record->data, record->data_size, rep))
            return false;
        break;
    case kQKImageFlagCompressionPICT:
        if (record->data == nullptr || !QKImageRepCreateVector(record->data, record->data_size, rep))
            return false;
        break;
    case kQKImageFlagCompressionRLE: {
        QKImageCompressed *copy = nullptr;
        if (!QKImageCompressedCopy(record, copy))
            return false;
        if (!QKImageRepCreateCompressed(copy, rep)) {
            // A compressed representation takes over the copy when it is created; when that fails
            // the copy still belongs to this method.
            QKImageCompressedDestroy(copy);
            return false;
        }
        break;
    }
    default:
        return false;
    }
    setRep(rep);
    // Gives up the creation reference; the one setRep took keeps the representation alive.
    rep->release();
    setFlag(false, kContentFlags);
    // The kind is itself one of the flag bits, so it is stored as it is once the old content flags
    // are cleared. A run-length record without a colour table is marked as true colour as well.
    setFlag(true, kind);
    if (kind == kQKImageFlagCompressionRLE && record->color_count == 0)
        setFlag(true, kQKImageFlagTrueColor);
    QKValueReplace(m_file_name, kQKEmptyString);
    return true;
}

bool QKImage::setResidentData(const void *data, uint32_t length) {
    QKImageRep *rep = nullptr;
    // Null, empty or refused data leaves the present picture in place.
    if (data == nullptr || length == 0 || !QKImageRepCreateResident(data, length, rep))
        return false;
    setRep(rep);
    rep->release();
    QKValueReplace(m_file_name, kQKEmptyString);
    return true;
}

bool QKImage::setBitmap(const QKImageBitmap *bitmap, float, bool resize) {
    QKImageCompressed *record = nullptr;
    if (bitmap == nullptr ||
        !QKImageCompressWithPaintCompression(bitmap, !getFlag(kQKImageFlagDontDither), record))
        return false;
    bool ok = setCompressedData(record);
    QKImageCompressedDestroy(record);
    if (!ok)
        return false;
    // The new pixels are taken as the upright picture; keeping the old angle would turn them a
    // second time.
    m_angle = 0;
    setFlag(false, kQKImageFlagHasAngle);
    uint32_t w = 0, h = 0;
    if (resize && !getFlag(kQKImageFlagLockLocation) && m_rep != nullptr && m_rep->getGeometry(w, h)) {
        QKRectangle old = getRect(), r = old;
        // Width and height change while x and y stay, so the control grows from its top left
        // corner, unlike in changeRectAboutCentre.
        r.width = ClampToUInt16(w), r.height = ClampToUInt16(h);
        QKObject::setRect(r);
        layerChangeRect(old, false);
    }
    return true;
}

// The halved difference moves the origin as in openRep. A rectangle that comes out the same
// returns early, which spares the layer a redraw.
void QKImage::changeRectAboutCentre(uint32_t width, uint32_t height) {
    QKRectangle old = getRect(), r = old;
    r.x = ClampToInt16(int32_t(old.x) + ((int32_t(old.width) - int32_t(width)) >> 1));
    r.y = ClampToInt16(int32_t(old.y) + ((int32_t(old.height) - int32_t(height)) >> 1));
    r.width = ClampToUInt16(width), r.height = ClampToUInt16(height);
    if (r.x == old.x && r.y == old.y && r.width == old.width && r.height == old.height)
        return;
    QKObject::setRect(r);
    layerChangeRect(old, false);
}

// Call this after the picture has been replaced. Without lock location the control takes the new
// size about its centre; with it the rectangle stays and recomputeTransform scales the picture
// into it.
void QKImage::contentsChanged() {
    if (!getFlag(kQKImageFlagLockLocation)) {
        uint32_t w = 0, h = 0;
        formattedSize(w, h);
        changeRectAboutCentre(w, h);
    }
    // The rotation of the new picture settles before anything draws it.
    recomputeTransform();
    if (getFrameCount() > 1) {
        if (!getFlag(kQKImageFlagHasRepeatCount))
            m_repeat_count = -1;
        m_repeats_left = m_repeat_count;
        setState(true, kQKImageStateAnimationDue);
    }
    layerRedrawAll();
}

// Taken from the representation and not from the flags; 0 means that there is no picture.
uint32_t QKImage::getCompression() const {
    return m_rep != nullptr ? m_rep->getDataType() : 0;
}

// Resident and vector data go out byte for byte, without angle, flips or control size. Other
// pictures are rendered by copyBitmap, which applies the transform, and are written as PNG.
bool QKImage::copyAsCompressedData(QKDataRef &r_data) {
    endEditing();
    // Read after endEditing, since ending an edit can replace the representation. The casts below
    // rely on this type.
    uint32_t type = m_rep != nullptr ? m_rep->getType() : 0;
    if (getCompression() != kQKImageFlagCompressionRLE &&
        (type == kQKImageRepTypeResident || type == kQKImageRepTypeVector)) {
        const void *bytes = nullptr;
        uint32_t length = 0;
        if (type == kQKImageRepTypeResident) {
            auto *resident = static_cast<QKResidentImageRep *>(m_rep);
            bytes = resident->getData(), length = resident->getLength();
        } else {
            auto *vector = static_cast<QKVectorImageRep *>(m_rep);
            bytes = vector->getData(), length = vector->getLength();
        }
        return QKDataCreateWithBytes(bytes, length, r_data);
    }
    QKImageBitmap *bitmap = nullptr;
    if (!copyBitmap(false, bitmap))
        return false;
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    bool ok = stream != nullptr && QKImageExport(bitmap, kQKImageExportPNG, false, nullptr, stream, written) &&
              QKDataCreateWithBytes(stream->getNative(), uint32_t(stream->getSize()), r_data);
    if (stream != nullptr)
        QKSystemCloseFile(stream);
    // The data object is made from the memory file's own bytes, so the stream is closed after
    // that; stream and bitmap are then freed on success and failure alike.
    QKImageBitmapDestroy(bitmap);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Users: the objects that draw this image. Callbacks may touch or change the list, so a
// walk works on a snapshot of the handles and unlinks afterwards.

uint32_t QKImage::getUserCount() const {
    uint32_t n = 0;
    for (QKImageUser *u = m_users; u != nullptr; u = u->next)
        n++;
    return n;
}

// Walking the links and not the nodes makes removing the head no special case. The list's
// reference to the handle goes with the node, and a handle that is no longer listed is ignored, as
// happens when a callback has already removed it.
static void UnlinkUser(QKImageUser *&x_list, QKObjectHandle *handle) {
    for (QKImageUser **link = &x_list; *link != nullptr; link = &(*link)->next)
        if ((*link)->handle == handle) {
            QKImageUser *gone = *link;
            *link = gone->next;
            gone->handle->release();
            QKMemoryDeallocate(gone);
            return;
        }
}

// A user whose object is gone, or whose imageChanged answers false, is unlinked and hears nothing
// more until touchUser adds it again. Users added during the walk are not called in this round.
void QKImage::notifyUsers(bool dropping) {
    uint32_t count = getUserCount();
    if (count == 0)
        return;
    QKObjectHandle **handles = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKObjectHandle *), handles)) {
        // Without room for a snapshot the users are only dropped when asked to be.
        if (dropping)
            while (m_users != nullptr)
                UnlinkUser(m_users, m_users->handle);
        return;
    }
    uint32_t n = 0;
    for (QKImageUser *u = m_users; u != nullptr; u = u->next) {
        // The snapshot holds its own reference, so a handle stays valid even when a callback
        // unlinks it or deletes its object.
        u->handle->retain();
        handles[n++] = u->handle;
    }
    for (uint32_t i = 0; i < n; i++) {
        QKObject *user = handles[i]->getObject();
        bool keep = false;
        if (user != nullptr)
            keep = user->imageChanged(this, dropping) && !dropping;
        if (!keep)
            UnlinkUser(m_users, handles[i]);
    }
    for (uint32_t i = 0; i < n; i++)
        handles[i]->release();
    QKMemoryDeleteArray(handles);
}

// Moves the object to the front of the list or adds it there, and drops users whose objects no
// longer exist on the way. With A, B, C in the list, touching C gives C, A, B.
void QKImage::touchUser(QKObject *object) {
    if (object == nullptr)
        return;
    QKImageUser *found = nullptr;
    for (QKImageUser **link = &m_users; *link != nullptr;) {
        QKImageUser *u = *link;
        if (!u->handle->exists()) {
            *link = u->next;
            u->handle->release();
            QKMemoryDeallocate(u);
            // link is not advanced after a removal, because it already leads to the next node.
            continue;
        }
        if (u->handle->getObject() == object && found == nullptr) {
            *link = u->next;
            found = u;
            continue;
        }
        link = &u->next;
    }
    if (found == nullptr) {
        QKObjectHandle *handle = object->getHandle();
        if (handle == nullptr)
            return;
        if (!QKMemoryNew(sizeof(QKImageUser), found)) {
            // getHandle gave a reference that the node would have taken over; without a node it
            // has to be returned here.
            handle->release();
            return;
        }
        found->handle = handle;
    }
    found->next = m_users;
    m_users = found;
}

// A hidden image still counts while other objects draw it.
bool QKImage::isShownOrUsed() const {
    return isVisibleThroughGroups() || m_users != nullptr;
}

// ---------------------------------------------------------------------------------------
// Size and transform.

void QKImage::naturalSize(uint32_t &r_width, uint32_t &r_height) {
    // Without a readable picture the control's own size stands in, so comparing natural size and
    // rectangle finds nothing to scale.
    if (m_rep != nullptr && m_rep->getGeometry(r_width, r_height))
        return;
    r_width = getRect().width, r_height = getRect().height;
}

void QKImage::formattedSize(uint32_t &r_width, uint32_t &r_height) {
    // While a crop is under way the size being dragged takes the place of the picture's own.
    if (getStateBits(kQKImageStateCropping)) {
        r_width = uint32_t(m_gesture_width), r_height = uint32_t(m_gesture_height);
        return;
    }
    naturalSize(r_width, r_height);
}

// Unset means that all four values hold their markers; one that differs is enough for a centre
// rectangle to count as set.
bool QKImage::hasCenterRect() const {
    return !(m_center_rect.x == kQKImageCenterRectUnsetOrigin && m_center_rect.y == kQKImageCenterRectUnsetOrigin &&
             m_center_rect.width == kQKImageCenterRectUnsetSize && m_center_rect.height == kQKImageCenterRectUnsetSize);
}

void QKImage::unsetCenterRect() {
    m_center_rect = {kQKImageCenterRectUnsetOrigin, kQKImageCenterRectUnsetOrigin, kQKImageCenterRectUnsetSize,
                     kQKImageCenterRectUnsetSize};
}

// A 10 x 20 picture at 90 degrees has c = 0 and s = 1, so its bounds are 20 x 10. An unlocked
// control at 100,100 moves by (10 - 20) >> 1 = -5 and (20 - 10) >> 1 = 5, to 95,105, and the
// picture's corner 0,0 lands at 0,10 inside it.
void QKImage::applyRotation(uint16_t angle) {
    uint32_t w = 0, h = 0;
    naturalSize(w, h);
    const QKRectangle &rect = getRect();
    bool lock = getFlag(kQKImageFlagLockLocation);
    // With no angle, no flip and no locked size that differs, this natural size stays the target,
    // which is how turning back to 0 shrinks the control from its rotated bounds.
    uint32_t target_w = w, target_h = h;
    m_has_transform = false;
    if (angle != 0 || (lock && (rect.width != w || rect.height != h)) || m_flips != 0) {
        double c = 0, s = 0;
        CosSin(angle, c, s);
        double rw = std::ceil(SnapToWhole(w * std::fabs(c) + h * std::fabs(s)));
        double rh = std::ceil(SnapToWhole(w * std::fabs(s) + h * std::fabs(c)));
        // The rotation by -angle, written out so that quarter turns stay exact.
        QKGfxAffineTransform t = QKGfxAffineTransformMakeTranslation(float(-(w / 2.0)), float(-(h / 2.0)));
        t = Then(t, QKGfxAffineTransform{float(c), float(-s), float(s), float(c), 0, 0});
        // The flips come after the rotation, so a horizontal flip mirrors left and right as seen
        // on the control at whatever angle the picture has.
        t = Then(t, QKGfxAffineTransformMakeScale((m_flips & kQKImageFlipHorizontal) ? -1.f : 1.f,
                                                  (m_flips & kQKImageFlipVertical) ? -1.f : 1.f));
        t = Then(t, QKGfxAffineTransformMakeTranslation(float(rw / 2), float(rh / 2)));
        if (lock) {
            target_w = rect.width, target_h = rect.height;
            if (rw > 0 && rh > 0)
                t = Then(t, QKGfxAffineTransformMakeScale(float(rect.width / rw), float(rect.height / rh)));
        } else {
            target_w = uint32_t(rw), target_h = uint32_t(rh);
        }
        // A picture or a control without area has no transform: nothing is drawn.
        m_has_transform = w != 0 && h != 0 && rw > 0 && rh > 0 && target_w != 0 && target_h != 0;
        if (m_has_transform)
            m_transform = t;
    }
    if (!m_has_transform)
        m_transform = Identity();
    if (target_w != rect.width || target_h != rect.height) {
        QKRectangle old = rect, r = rect;
        int32_t dx = (int32_t(old.width) - int32_t(target_w)) >> 1;
        // Makes resizing there and back end where it began. Going from width 11 to 20 gives -9 >>
        // 1 = -5, corrected to -4, and going back gives 9 >> 1 = 4; without the correction the
        // control would creep one pixel left on each round trip.
        if ((old.width & 1) != 0 && (target_w & 1) == 0)
            dx += 1;
        int32_t dy = (int32_t(old.height) - int32_t(target_h)) >> 1;
        if ((old.height & 1) != 0 && (target_h & 1) == 0)
            dy += 1;
        r.x = ClampToInt16(old.x + dx), r.y = ClampToInt16(old.y + dy);
        r.width = ClampToUInt16(target_w), r.height = ClampToUInt16(target_h);
        QKObject::setRect(r);
        layerChangeRect(old, false);
    }
}

// Run this after the picture, rectangle, angle or flips change. With an angle it can also resize
// the control through applyRotation; without one the rectangle is taken as given and the picture
// is scaled into it.
void QKImage::recomputeTransform() {
    uint32_t w = 0, h = 0;
    naturalSize(w, h);
    const QKRectangle &rect = getRect();
    if (m_angle != 0) {
        applyRotation(m_angle);
    } else if (w == 0 || h == 0 || rect.width == 0 || rect.height == 0) {
        m_has_transform = false;
        m_transform = Identity();
    } else if (rect.width != w || rect.height != h) {
        QKGfxAffineTransform t = m_flips != 0 ? FlipsAboutCentre(m_flips, w, h) : Identity();
        // The flip works in picture units and the scale follows. For a picture 100 wide in a
        // control 50 wide, a horizontal flip sends x to 100 - x and then halves it, so x = 20
        // lands at 40.
        m_transform = Then(t, QKGfxAffineTransformMakeScale(float(double(rect.width) / w), float(double(rect.height) / h)));
        m_has_transform = true;
    } else if (m_flips != 0) {
        m_transform = FlipsAboutCentre(m_flips, w, h);
        m_has_transform = true;
    } else {
        m_has_transform = false;
        m_transform = Identity();
    }
    if (m_resampled != nullptr) {
        // A resampled copy stays valid for the same source, size and mirroring. The signs of a and
        // d tell the mirroring just when b and c are 0, so a rotated transform discards the copy.
        bool keep = m_has_transform && m_transform.b == 0 && m_transform.c == 0 &&
                    m_resampled->getType() == kQKImageRepTypeResampled &&
                    static_cast<QKResampledImageRep *>(m_resampled)
                        ->matches(getRect().width, getRect().height, m_transform.a < 0, m_transform.d < 0, m_rep);
        if (!keep)
            releaseResampled();
    }
}

void QKImage::flip(bool horizontal) {
    // Toggling the bit makes a second flip in the same direction restore the picture.
    m_flips ^= horizontal ? kQKImageFlipHorizontal : kQKImageFlipVertical;
    recomputeTransform();
    layerRedrawAll();
    notifyUsers(false);
}

// ---------------------------------------------------------------------------------------
// The bitmap lock. Case A hands out the representation's own bitmap frame, case B a header
// over a graphics image's pixels (holding a reference to it), also for straight pixels of an
// opaque frame; the image copies nothing in either. Case C renders the frame through the
// transform into a bitmap of the control's size.

bool QKImage::lockBitmap(QKImageBitmap *&r_bitmap, bool premultiplied, bool recompute) {
    // Locks do not nest: a second one fails until unlockBitmap, and so do copyBitmap and the mask
    // in lockShape, which go through here.
    if (m_locked_bitmap != nullptr)
        return false;
    if (recompute)
        recomputeTransform();
    QKImageRep *rep = nullptr;
    bool has_transform = false;
    QKGfxAffineTransform transform = Identity();
    chooseRepForDrawing(rep, has_transform, transform);
    const QKRectangle &rect = getRect();
    if (rep == nullptr || rect.width == 0 || rect.height == 0)
        return false;
    if (!has_transform)
        transform = Identity();
    float density = ScaleFactorOf(transform);
    uint32_t index = uint32_t(m_current_frame);
    QKImageFrame frame;
    if (!rep->lockImageFrame(index, density, frame))
        return false;
    uint32_t w = 0, h = 0, iw = QKGfxImageGetWidth(frame.image), ih = QKGfxImageGetHeight(frame.image);
    if (iw == 0 || ih == 0 || !rep->getGeometry(w, h)) {
        rep->unlockImageFrame(index, frame);
        return false;
    }
    // Frame pixels to natural units first (a frame decoded at a density is larger).
    transform = QKGfxAffineTransformConcat(transform,
                                           QKGfxAffineTransformMakeScale(float(double(w) / iw), float(double(h) / ih)));
    // A picture 100 wide drawn at twice its size can come as a frame 200 wide: the frame scale 100
    // / 200 and the transform's 2 cancel, and the decoded pixels go out without being rendered
    // again.
    if (NearlyIdentity(transform)) {
        // An opaque frame's premultiplied pixels are its straight ones: it is wrapped too,
        // so that the common case hands out the cached pixels without a copy.
        if (!premultiplied && !QKGfxImageIsOpaque(frame.image)) {
            rep->unlockImageFrame(index, frame);
            QKImageFrame *own = nullptr;
            if (!rep->lockBitmapFrame(index, density, own) || own == nullptr || own->bitmap == nullptr)
                return false;
            // Representation, frame and index are remembered because m_rep and m_current_frame may
            // change while the bitmap is locked, and the unlock must name what was locked.
            m_lock_rep = rep->retain();
            m_lock_frame = own;
            m_lock_index = index;
            m_locked_bitmap = own->bitmap;
        } else {
            QKGfxRaster raster;
            if (!QKGfxImageGetRaster(frame.image, raster)) {
                rep->unlockImageFrame(index, frame);
                return false;
            }
            // The wrapped header points into the image's pixels, so the frame is not unlocked
            // here; unlockBitmap releases the image once the caller has finished.
            QKImageBitmapWrapRaster(m_wrapped_bitmap, raster);
            m_lock_image = frame.image; // the lock's reference
            m_locked_bitmap = &m_wrapped_bitmap;
        }
        r_bitmap = m_locked_bitmap;
        return true;
    }
    // The target size is a point with signed 16-bit members while a control can be up to 65535
    // wide, so larger sizes are cut to 32767 before the cast could turn them negative.
    QKPoint target = {int16_t(rect.width > 32767 ? 32767 : rect.width), int16_t(rect.height > 32767 ? 32767 : rect.height)};
    QKImageBitmap *bitmap = nullptr;
    bool ok = Invertible(transform) &&
              QKImageBitmapCreateWithTransformedImage(frame.image, transform, &target,
                                                      QKImageFilterForQuality(m_resize_quality), bitmap);
    // Done before the result is looked at, so the frame is returned whether or not the rendering
    // worked.
    rep->unlockImageFrame(index, frame);
    if (!ok)
        return false;
    if (!premultiplied)
        QKImageBitmapUnpremultiply(bitmap);
    m_locked_bitmap = bitmap;
    r_bitmap = bitmap;
    return true;
}

// The lock fields tell which kind of lock this was: a representation's frame, a wrapped image, or
// a rendered bitmap that belongs to the lock. The wrapped header is a member of this object and
// must not be destroyed. Null or a bitmap that is not the locked one is ignored.
void QKImage::unlockBitmap(QKImageBitmap *bitmap) {
    if (bitmap == nullptr || bitmap != m_locked_bitmap)
        return;
    if (m_lock_rep != nullptr) {
        m_lock_rep->unlockBitmapFrame(m_lock_index, m_lock_frame);
        m_lock_rep->release();
        m_lock_rep = nullptr;
        m_lock_frame = nullptr;
    } else if (m_lock_image != nullptr) {
        QKGfxImageRelease(m_lock_image);
        m_lock_image = nullptr;
        m_wrapped_bitmap = {};
    } else {
        QKImageBitmapDestroy(bitmap);
    }
    m_locked_bitmap = nullptr;
}

// The caller owns the result and destroys it. Fails while another lock is held.
bool QKImage::copyBitmap(bool premultiplied, QKImageBitmap *&r_bitmap) {
    QKImageBitmap *locked = nullptr;
    if (!lockBitmap(locked, premultiplied))
        return false;
    // These pixels belong to the representation or to a graphics image, so they must be copied
    // before the unlock takes them away.
    if (m_lock_rep != nullptr || m_lock_image != nullptr) {
        QKImageBitmap *copy = nullptr;
        bool ok = QKImageBitmapCopy(locked, copy);
        unlockBitmap(locked);
        if (!ok)
            return false;
        r_bitmap = copy;
        return true;
    }
    // The rendered bitmap changes hands: the lock forgets it.
    m_locked_bitmap = nullptr;
    r_bitmap = locked;
    return true;
}

// ---------------------------------------------------------------------------------------
// Control operations.

void QKImage::setRect(const QKRectangle &rect) {
    QKRectangle old = getRect();
    QKControl::setRect(rect);
    if (QKEditableImageRep *rep = getEditableRep())
        rep->setPosition(getRect());
    // During a crop the rectangle follows the drag, so the transform and the users are left alone.
    if (getStateBits(kQKImageStateCropping))
        return;
    if (m_angle != 0)
        recomputeTransform();
    // Compared with the rectangle as it stands now, since recomputing a rotated picture without
    // lock location puts the control back to its rotated bounds.
    if ((old.width != getRect().width || old.height != getRect().height) && m_rep != nullptr) {
        layerChangeRect(old, false);
        notifyUsers(false);
    }
}

void QKImage::select() {
    // The selection changes first, so that the magnified view is redrawn in the new state. Its
    // rectangle is relative to the image and starts at 0,0.
    QKControl::select();
    if (getStateBits(kQKImageStateMagnify))
        redrawMagnified(QKRectangle{0, 0, getRect().width, getRect().height});
}

void QKImage::deselect() {
    QKControl::deselect();
    if (getStateBits(kQKImageStateMagnify))
        redrawMagnified(QKRectangle{0, 0, getRect().width, getRect().height});
}

// Paint records swap the editable bitmap with its undo bitmap, so a second undo redoes.
void QKImage::undo(QKUndoRecord *record) {
    if (record != nullptr && record->kind == kQKUndoKindPaint) {
        if (QKEditableImageRep *rep = getEditableRep())
            rep->undo();
        // Paint records end here even when there is no editable bitmap left; the control's own
        // undo is not given a record of this kind.
        return;
    }
    QKControl::undo(record);
}

void QKImage::freeUndo(QKUndoRecord *record) {
    if (record != nullptr && record->kind == kQKUndoKindPaint)
        if (QKEditableImageRep *rep = getEditableRep())
            rep->freeUndo();
}

bool QKImage::recomputeFonts(QKFont *) {
    return false;
}

// The visible, ink and blendLevel overrides are with the property table
// (image_properties.cpp).

bool QKImage::hitsRect(const QKRectangle &rect) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    const QKRectangle &r = getRect();
    if (QKRectangleIsEmpty(QKRectangleIntersect(r, rect)))
        return false;
    // An area larger than one pixel hits on overlap alone; just a point is tested against the
    // picture's opacity.
    if (rect.width > 1 || rect.height > 1)
        return true;
    // A selected image, one being moved as a selection or one without a picture can be hit
    // anywhere in its rectangle, as its transparent parts could not be grabbed otherwise.
    if (getStateBits(kQKObjectStateSelected) ||
        (getStateBits(kQKImageStateSelectMove) && !getStateBits(kQKImageStateSelectMoveDone)) || m_rep == nullptr)
        return true;
    QKImageFrame frame;
    uint32_t index = uint32_t(m_current_frame);
    if (!m_rep->lockImageFrame(index, getPixelScale(), frame))
        return false;
    uint32_t w = 0, h = 0;
    bool hit = false;
    if (m_rep->getGeometry(w, h) && w != 0 && h != 0) {
        // The half pixel aims at the centre of the pixel, so that rounding at its edge does not
        // pick a neighbour.
        QKGfxPoint p = {float(rect.x - r.x) + 0.5f, float(rect.y - r.y) + 0.5f};
        bool mapped = true;
        if (m_has_transform) {
            mapped = Invertible(m_transform);
            if (mapped)
                p = QKGfxPointApplyAffineTransform(p, QKGfxAffineTransformInvert(m_transform));
        }
        // From natural units to frame pixels. In a control 50 wide showing a picture 100 wide,
        // offset 10 becomes 10.5 and then 21; with a frame decoded 200 wide that is column 42.
        double fx = std::floor(double(p.x) * QKGfxImageGetWidth(frame.image) / w);
        double fy = std::floor(double(p.y) * QKGfxImageGetHeight(frame.image) / h);
        uint32_t pixel = 0;
        // The limit is 2 to the power 32, beyond which the casts to uint32_t would be undefined.
        // Any alpha above 0 counts as a hit.
        if (mapped && std::isfinite(fx) && std::isfinite(fy) && fx >= 0 && fy >= 0 && fx < 65536.0 * 65536.0 &&
            fy < 65536.0 * 65536.0 && QKGfxImageGetPixel(frame.image, uint32_t(fx), uint32_t(fy), pixel))
            hit = (pixel >> 24) != 0;
    }
    m_rep->unlockImageFrame(index, frame);
    return hit;
}

// A mask shape keeps the bitmap locked until unlockShape, so the two calls must be paired. An
// opaque picture needs no mask and is unlocked at once. A border, a focus border, PICT contents or
// a failed lock give the plain rectangle.
bool QKImage::lockShape(QKObjectShape &r_shape) {
    bool focus_border = getStateBits(kQKObjectStateFocused) && (getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0;
    if (!getFlag(kQKObjectFlagShowBorder) && !focus_border && getCompression() != kQKImageFlagCompressionPICT) {
        QKImageBitmap *bitmap = nullptr;
        if (lockBitmap(bitmap, true)) {
            if (QKImageBitmapHasTransparency(bitmap)) {
                r_shape.kind = kQKShapeMask;
                r_shape.rect = getRect();
                r_shape.bitmap = bitmap;
                r_shape.scale = 1.0f;
                r_shape.origin = QKPoint{getRect().x, getRect().y};
                return true;
            }
            unlockBitmap(bitmap);
            r_shape.kind = kQKShapeTransformedArea;
            r_shape.rect = getRect();
            r_shape.transform = Identity();
            return true;
        }
    }
    r_shape.kind = kQKShapeRectangle;
    r_shape.rect = getRect();
    return true;
}

void QKImage::unlockShape(QKObjectShape &x_shape) {
    if (x_shape.kind == kQKShapeMask && x_shape.bitmap != nullptr) {
        unlockBitmap(x_shape.bitmap);
        // Clearing the pointer makes a second unlockShape on the same shape do nothing.
        x_shape.bitmap = nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Editing: image_editing.cpp.

bool QKImage::installEditedBitmap(const QKImageBitmap *bitmap) {
    // The control keeps its rectangle, as the resize argument is false, but the angle is reset as
    // for other new bitmaps.
    return setBitmap(bitmap, 1.0f, false);
}
