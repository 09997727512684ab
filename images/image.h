// The image control: a picture on a card. Its pixels come from a shared, reference-counted
// representation (images/image_rep.h): a referenced file, resident GIF, PNG or JPEG bytes,
// picture (vector) data, the engine's run-length record, or the editable bitmap of the paint
// tools. The control adds what is particular to one instance: the size it is shown at,
// rotation and flips (one transform from representation pixels to control pixels), the frame
// shown of an animated picture, the hot spot, the resize quality, the centre rectangle of a
// nine-part stretch, and the list of other objects that draw it (button icons, images in
// field text), which hear every change.
//
// image.cpp holds the life cycle, contents, transform, lock and shape; image_animation.cpp
// the frame steps; image_mouse.cpp the mouse by tool; image_record.cpp the stack-file
// record; image_properties.cpp the property table; image_drawing.cpp and image_magnify.cpp
// the drawing and the magnified view.
//
// Only one bitmap is handed out by lockBitmap at a time. Users are weak handles, most
// recently used first; a user that has gone away is dropped when it is next met.
#pragma once

#include "graphics/gfx/geometry.h"
#include "graphics/gfx/image.h"
#include "images/formats/image_compressed.h"
#include "images/image_frame.h"
#include "images/image_rep.h"
#include "objects/control.h"

#include <cstdint>

class QKObjectHandle;
struct QKCursorRecord;
typedef QKCursorRecord *QKCursorRef;
class QKStack;
struct QKImageDescriptor;

// ---- Stored flags with an image meaning.
constexpr uint32_t kQKImageFlagDontDither = 0x4000;
constexpr uint32_t kQKImageFlagTrueColor = 0x8000; // stored run-length data has no colour table
constexpr uint32_t kQKImageFlagHasFileName = 0x10000;
constexpr uint32_t kQKImageFlagCompressionMask = 0x460000;
constexpr uint32_t kQKImageFlagCompressionRLE = 0;
constexpr uint32_t kQKImageFlagCompressionGIF = 0x20000;
constexpr uint32_t kQKImageFlagCompressionJPEG = 0x40000;
constexpr uint32_t kQKImageFlagCompressionPNG = 0x60000;
constexpr uint32_t kQKImageFlagCompressionPICT = 0x400000;
constexpr uint32_t kQKImageFlagLegacyPalette = 0x80000; // a 1400 file's palette without black
constexpr uint32_t kQKImageFlagHasRepeatCount = 0x100000;
constexpr uint32_t kQKImageFlagPalindromeFrames = 0x200000;
constexpr uint32_t kQKImageFlagHasNaturalSize = 0x800000;
constexpr uint32_t kQKImageFlagAlwaysBuffer = 0x1000000;
constexpr uint32_t kQKImageFlagConstantMask = 0x2000000;
constexpr uint32_t kQKImageFlagHasAngle = 0x4000000;
constexpr uint32_t kQKImageFlagLockLocation = kQKObjectFlagLockLocation;
// Cleared by the constructor; its meaning is the file's.
constexpr uint32_t kQKImageFlagReserved2000 = 0x2000;

// ---- Run-time state bits with an image meaning (besides the control's).
constexpr uint32_t kQKImageStatePressed = kQKControlStatePressed;
constexpr uint32_t kQKImageStateSuppressSelection = 0x8;    // the selected bit, off while drawn for another object
constexpr uint32_t kQKImageStateResizeLeft = 0x100;         // the resize gesture's left edge
constexpr uint32_t kQKImageStateResizeTop = 0x400;          // and its top edge
constexpr uint32_t kQKImageStateMagnify = 0x4000;           // the magnified view is open on it
constexpr uint32_t kQKImageStateMagnifyDrag = 0x10000;      // the magnified frame is dragged
constexpr uint32_t kQKImageStateBorderSuppressed = 0x40000; // drawn for another object
constexpr uint32_t kQKImageStateDrawCentred = 0x80000;
constexpr uint32_t kQKImageStateSelectMove = 0x200000;      // with 0x100000 clear: a click always hits
constexpr uint32_t kQKImageStateSelectMoveDone = 0x100000;
constexpr uint32_t kQKImageStateCropping = 0x400000;        // a cropping resize gesture
constexpr uint32_t kQKImageStateBackwards = 0x1000000;      // a palindrome going back
constexpr uint32_t kQKImageStateAnimationDue = 0x2000000;
// The state bit of a stack that suppresses frame changes.
constexpr uint32_t kQKStackStateSuppressFrames = 0x20000000;

// Flip bits.
constexpr uint8_t kQKImageFlipHorizontal = 0x1;
constexpr uint8_t kQKImageFlipVertical = 0x2;

// Resize qualities, and the graphics-layer filter each draws with.
constexpr uint8_t kQKImageQualityNormal = 0;
constexpr uint8_t kQKImageQualityGood = 1;
constexpr uint8_t kQKImageQualityBest = 2;
inline int32_t QKImageFilterForQuality(uint8_t quality) {
    return quality == kQKImageQualityGood ? 2 : quality == kQKImageQualityBest ? 3 : 0;
}

// The unset centre rectangle.
constexpr int16_t kQKImageCenterRectUnsetOrigin = -32768;
constexpr uint16_t kQKImageCenterRectUnsetSize = 0xffff;

// The shape kinds of lockShape that the image answers (objects/object.h).
// Undo records of paint edits.
constexpr uint32_t kQKUndoKindPaint = 8;

// The tools an image cares about (QKStack::getTool codes; objects/engine_utilities.h
// names a few of them too).
constexpr uint16_t kQKImageToolBrowse = 1;
constexpr uint16_t kQKImageToolBrush = 2;
constexpr uint16_t kQKImageToolBucket = 3;
constexpr uint16_t kQKImageToolButton = 4;
constexpr uint16_t kQKImageToolCurve = 5;
constexpr uint16_t kQKImageToolDropper = 6;
constexpr uint16_t kQKImageToolEraser = 7;
constexpr uint16_t kQKImageToolField = 8;
constexpr uint16_t kQKImageToolGraphic = 9;
constexpr uint16_t kQKImageToolHelp = 10;
constexpr uint16_t kQKImageToolImage = 11;
constexpr uint16_t kQKImageToolPencil = 15;
constexpr uint16_t kQKImageToolPointer = 16;
constexpr uint16_t kQKImageToolPolygon = 17;
constexpr uint16_t kQKImageToolScrollbar = 21;
constexpr uint16_t kQKImageToolPlayer = 22;
constexpr uint16_t kQKImageToolSelect = 24;
constexpr uint16_t kQKImageToolSpray = 25;

// One entry of the users list.
struct QKImageUser {
    QKImageUser *next;
    QKObjectHandle *handle; // one reference
};

class QKImage : public QKControl {
public:
    // ---- Lifecycle, contents, transform, lock, animation, mouse (image.cpp,
    // image_animation.cpp, image_mouse.cpp, image_record.cpp).

    // No representation, no users, hot spot (1, 1), the centre rectangle unset, angle 0,
    // frame 0, repeat count 0, quality normal; flags 0x20 and 0x2000 off.
    QKImage();
    // Flips are not copied, nothing locked, no users; a source being edited gives its
    // current bitmap compressed, else the representation is shared. Frame 0.
    QKImage(const QKImage &source);
    // Closed to the end, users dropped, representations released.
    ~QKImage() override;                                                                     // 0

    uint32_t getType() const override { return kQKObjectTypeImage; }                         // 2
    const char *getTypeString() const override { return "image"; }                            // 3
    const QKPropertyTable *getPropertyTable() const override;                                 // 4
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;         // 7
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;          // 8
    uint32_t load(QKFileHandle *stream, uint32_t version) override;                           // 9
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override; // 10
    void open() override;                                                                     // 11
    void close() override;                                                                    // 12
    bool mouseMove(int16_t x, int16_t y) override;                                            // 19
    bool mouseDown(uint16_t button) override;                                                 // 23
    bool mouseUp(uint16_t button) override;                                                   // 24
    bool mouseDoubleDown(uint16_t button) override;                                           // 25
    bool mouseDoubleUp(uint16_t button) override;                                             // 26
    void timer(QKNameRef name, QKParameter *parameters) override;                             // 27
    void setRect(const QKRectangle &rect) override;                                           // 29
    void select() override;                                                                   // 30
    void deselect() override;                                                                 // 31
    void undo(QKUndoRecord *record) override;                                                 // 34
    void freeUndo(QKUndoRecord *record) override;                                             // 35
    bool lockShape(QKObjectShape &r_shape) override;                                          // 40
    void unlockShape(QKObjectShape &x_shape) override;                                        // 41
    bool recomputeFonts(QKFont *parent_font) override;                                        // 42
    bool setVisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) override;     // 86
    bool setInvisibleProperty(QKExecutionContext &ctx, uint32_t part, bool value) override;   // 87
    bool setInkProperty(QKExecutionContext &ctx, int32_t ink) override;                       // 90
    bool setBlendLevelProperty(QKExecutionContext &ctx, uint32_t level) override;             // 92
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;                  // 99 (image_drawing.cpp)
    QKControl *clone(bool attach, int16_t x, int16_t y) override;                             // 101
    bool hitsRect(const QKRectangle &rect) override;                                          // 106

    // The release with the released-elsewhere flag (mouseUp passes false).
    bool mouseRelease(uint16_t button, bool released_elsewhere);

    // Contents. Each tells the users when the picture changed.
    // Retains the new one, releases the old one and the resampled one; the same one does
    // nothing.
    void setRep(QKImageRep *rep);
    QKImageRep *getRep() const { return m_rep; }
    // Empty: the picture goes and the name is kept empty. Otherwise the file is opened
    // relative to the image's stack; false when it cannot be (no representation then, the
    // name kept).
    bool setFileName(QKStringRef name);
    QKStringRef getFileName() const { return m_file_name; }
    bool hasFileName() const { return getFlag(kQKImageFlagHasFileName); }
    // A representation of the record's kind (the record stays the caller's); false with
    // nothing changed when it cannot be made.
    bool setCompressedData(const QKImageCompressed *record);
    bool setResidentData(const void *data, uint32_t length);
    // Compressed with the paint compression (scale is always 1.0); with resize and lock
    // location off the control takes the natural size. False leaves the image unchanged.
    bool setBitmap(const QKImageBitmap *bitmap, float scale, bool resize);
    // After new contents: the natural size about the centre (unless lock location), the
    // redraws, and an animation due when there are several frames.
    void contentsChanged();
    // Each live user's imageChanged; dropped: a user that answers false, a dead handle, or
    // every entry when dropping.
    void notifyUsers(bool dropping);
    // The object's entry to the front, or a new one there.
    void touchUser(QKObject *object);
    uint32_t getUserCount() const;
    // The compressed data kind of the representation (0 when there is none or it is not
    // encoded).
    uint32_t getCompression() const;
    // The compression bits of the stored flags: the kind the record stores.
    uint32_t getStoredCompression() const { return getFlags() & kQKImageFlagCompressionMask; }
    // The stored bytes of a resident or vector representation whose compression is not
    // "rle"; otherwise the current bitmap as PNG. One reference; false when none can be made.
    bool copyAsCompressedData(QKDataRef &r_data);

    // Size and transform.
    // During a cropping gesture the size at its start; else the natural size; else the
    // control's.
    void formattedSize(uint32_t &r_width, uint32_t &r_height);
    // The representation's size, else the control's.
    void naturalSize(uint32_t &r_width, uint32_t &r_height);
    void recomputeTransform();
    // The rotation builder for an angle: the transform and the control's new size about
    // its centre.
    void applyRotation(uint16_t angle);
    bool hasTransform() const { return m_has_transform; }
    const QKGfxAffineTransform &getTransform() const { return m_transform; }
    // The Graphics module's image operations are virtual (after the control's).
    virtual void flip(bool horizontal);
    uint8_t getFlips() const { return m_flips; }

    // A bitmap of the current frame at the control's size, flips, rotation and scaling
    // applied; pair each success with unlockBitmap. One out at a time.
    bool lockBitmap(QKImageBitmap *&r_bitmap, bool premultiplied, bool recompute = true);
    void unlockBitmap(QKImageBitmap *bitmap);
    // A bitmap the caller owns (QKImageBitmapDestroy).
    bool copyBitmap(bool premultiplied, QKImageBitmap *&r_bitmap);

    // Reference-counted preparation for drawing.
    void openRep();
    void closeRep();
    uint32_t getRepOpenCount() const { return m_rep_open_count; }
    // Decodes the current frame at the stack's pixel scale in advance.
    virtual void prepare();

    // Editing (image_editing.cpp, with the editable representation of image_editable.h).
    bool isEditing() const;
    // The editable representation, or null.
    class QKEditableImageRep *getEditableRep() const;
    // The edited bitmap compressed back and installed (the image stays open).
    void endEditing();
    // False for an image that references a file, or when memory runs out.
    bool convertToEditable();
    virtual void crop(const QKRectangle &rect);
    virtual void flipSelection(bool horizontal);
    virtual void rotateSelection(int32_t angle);
    virtual void selectAllForEditing();
    void deleteSelection();
    // The selection as PNG while editing, else the stored data, on the clipboard as
    // "image"; false (nothing stored) when it cannot be made or stored.
    bool copySelection();
    // Clears only once the copy was stored.
    bool cutSelection();
    // The source's picture (straight) floats over this image as a new selection.
    bool pasteSelection(QKImage *source);
    bool pasteBitmap(const QKImageBitmap *bitmap);
    // The display's cursor of the picture, scaled down to the display's largest cursor (hot
    // spot likewise) and reduced to what its cursors show; none when it cannot be made
    // (image_cursor.cpp).
    QKCursorRef createCursor();
    // The cursor made and kept as the current (true) or default image cursor, the slot's old
    // one freed; false (the slot kept) when none can be made.
    bool installAsCursor(bool current);
    // A fill pattern over the representation with the image's transform and the filter of
    // its resize quality (over a cleared bitmap of the control's size without one); the
    // pattern is the caller's.
    bool createPattern(struct QKPattern *&r_pattern);
    // Property 275 "brush", 280 "eraser" or 293 "spray": the first frame becomes that tool
    // image (none for a vector image); false when none was obtained.
    bool useAsToolImage(uint32_t property);

    // Animation.
    uint32_t getFrameCount() const;
    uint16_t getCurrentFrame() const { return uint16_t(m_current_frame); }
    // Clamped to the frames that exist; ignored while the stack suppresses frame changes.
    void setCurrentFrame(uint32_t frame);
    // One step of the frame advance (direction, repeats, palindrome); false when it
    // stopped.
    bool advanceFrame();
    // "internal" scheduled after the current frame's duration.
    void scheduleAnimation();
    void startAnimation();
    int16_t getRepeatCount() const { return m_repeat_count; }
    void setRepeatCountValue(int16_t count) { m_repeat_count = count; }
    int16_t getRepeatsLeft() const { return m_repeats_left; }
    void setRepeatsLeft(int16_t count) { m_repeats_left = count; }
    bool isTimerArmed() const { return m_timer_armed; }
    void setTimerArmed(bool armed) { m_timer_armed = armed; }
    // The duration of the current frame in milliseconds (0 when it cannot be read).
    uint32_t getCurrentFrameDuration();

    // Fields the other parts read and write.
    int16_t getHotX() const { return m_hot_x; }
    int16_t getHotY() const { return m_hot_y; }
    void setHotSpot(int16_t x, int16_t y) { m_hot_x = x, m_hot_y = y; }
    uint16_t getAngle() const { return m_angle; }
    void setAngleValue(uint16_t angle) { m_angle = angle; }
    uint8_t getResizeQuality() const { return m_resize_quality; }
    void setResizeQualityValue(uint8_t quality) { m_resize_quality = quality; }
    bool hasCenterRect() const;
    const QKRectangle &getCenterRect() const { return m_center_rect; }
    void setCenterRectValue(const QKRectangle &rect) { m_center_rect = rect; }
    void unsetCenterRect();
    // True with the visible state of its groups, or with users.
    bool isShownOrUsed() const;
    // Whether the alwaysBuffer switch of the image or of the engine is on.
    bool buffersAlways() const;
    // The stack's pixel scale (1 without a stack).
    float getPixelScale();
    // Redraws the old and new rectangles around a size change of the control.
    void changeRectAboutCentre(uint32_t width, uint32_t height);

    // ---- Property accessors (image_properties.cpp).

    bool getXHot(QKExecutionContext &ctx, int32_t &r_value);
    bool setXHot(QKExecutionContext &ctx, int32_t value);
    bool getYHot(QKExecutionContext &ctx, int32_t &r_value);
    bool setYHot(QKExecutionContext &ctx, int32_t value);
    bool getHotSpot(QKExecutionContext &ctx, QKPoint &r_point);
    bool setHotSpot(QKExecutionContext &ctx, QKPoint point);
    bool getFileNameProperty(QKExecutionContext &ctx, QKStringRef &r_name);
    bool setFileNameProperty(QKExecutionContext &ctx, QKStringRef name);
    bool getAlwaysBuffer(QKExecutionContext &ctx, bool &r_value);
    bool setAlwaysBuffer(QKExecutionContext &ctx, bool value);
    bool getImagePixmapId(QKExecutionContext &ctx, uint32_t *&r_id);
    bool setImagePixmapId(QKExecutionContext &ctx, uint32_t *id);
    bool getMaskPixmapId(QKExecutionContext &ctx, uint32_t *&r_id);
    bool setMaskPixmapId(QKExecutionContext &ctx, uint32_t *id);
    bool getDontDither(QKExecutionContext &ctx, bool &r_value);
    bool setDontDither(QKExecutionContext &ctx, bool value);
    bool getMagnify(QKExecutionContext &ctx, bool &r_value);
    bool setMagnify(QKExecutionContext &ctx, bool value);
    bool getSize(QKExecutionContext &ctx, uint32_t &r_size);
    bool getCurrentFrameProperty(QKExecutionContext &ctx, uint32_t &r_frame);
    bool setCurrentFrameProperty(QKExecutionContext &ctx, uint32_t frame);
    bool getFrameCountProperty(QKExecutionContext &ctx, int32_t &r_count);
    bool getPalindromeFrames(QKExecutionContext &ctx, bool &r_value);
    bool setPalindromeFrames(QKExecutionContext &ctx, bool value);
    bool getConstantMask(QKExecutionContext &ctx, bool &r_value);
    bool setConstantMask(QKExecutionContext &ctx, bool value);
    bool getRepeatCountProperty(QKExecutionContext &ctx, int32_t &r_count);
    bool setRepeatCountProperty(QKExecutionContext &ctx, int32_t count);
    bool getFormattedHeight(QKExecutionContext &ctx, int32_t &r_height);
    bool getFormattedWidth(QKExecutionContext &ctx, int32_t &r_width);
    bool getText(QKExecutionContext &ctx, QKDataRef &r_data);
    bool setText(QKExecutionContext &ctx, QKDataRef data);
    bool getImageData(QKExecutionContext &ctx, QKDataRef &r_data);
    bool setImageData(QKExecutionContext &ctx, QKDataRef data);
    bool getMaskData(QKExecutionContext &ctx, QKDataRef &r_data);
    bool setMaskData(QKExecutionContext &ctx, QKDataRef data);
    bool getAlphaData(QKExecutionContext &ctx, QKDataRef &r_data);
    bool setAlphaData(QKExecutionContext &ctx, QKDataRef data);
    bool getResizeQualityProperty(QKExecutionContext &ctx, int32_t &r_quality);
    bool setResizeQualityProperty(QKExecutionContext &ctx, int32_t quality);
    bool getPaintCompression(QKExecutionContext &ctx, int32_t &r_compression);
    bool getAngleProperty(QKExecutionContext &ctx, int32_t &r_angle);
    bool setAngleProperty(QKExecutionContext &ctx, int32_t angle);
    bool getCenterRectProperty(QKExecutionContext &ctx, QKRectangle *&r_rect);
    bool setCenterRectProperty(QKExecutionContext &ctx, QKRectangle *rect);
    // The "text" setter's import: a format recognised installs its contents; empty data
    // clears an image that references no file.
    bool importFromData(QKDataRef data);

    // ---- Drawing and the magnified view (image_drawing.cpp, image_magnify.cpp).

    // That part of the current frame (source in control pixels) at the destination.
    void drawWithRep(QKDrawingContext &context, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx,
                     int32_t dy, int32_t dw, int32_t dh);
    // The representation to draw (borrowed) and its transform.
    void chooseRepForDrawing(QKImageRep *&r_rep, bool &r_has_transform, QKGfxAffineTransform &r_transform);
    // The whole image at its size centred on (x, y), for another object.
    void drawCentred(QKDrawingContext &context, int16_t x, int16_t y, bool flag);
    // The image aligned in the rectangle by a button-gravity code 1-12.
    void drawInRect(QKDrawingContext &context, const QKRectangle &rect, uint32_t alignment);
    // The outline of a picture that could not be shown.
    void drawPlaceholder(QKDrawingContext &context, const QKRectangle &rect);
    void openMagnifiedView(int16_t x, int16_t y);
    void closeMagnifiedView(bool close_stack);
    void drawMagnified(QKDrawingContext &context, const QKRectangle &dirty);
    void redrawMagnified(const QKRectangle &rect);
    // The marching frame around the magnified area.
    void drawMagnifyFrame(QKDrawingContext &context);
    // Redraws the magnified frame's area on the card (the area grown by the margin).
    void redrawMagnifyFrame(int16_t margin);
    // "internal2": one step of the magnified view.
    void magnifyStep();
    bool magnifyMouseMove(int16_t x, int16_t y);
    bool magnifyMouseDown(uint16_t button);
    bool magnifyMouseUp(uint16_t button);
    bool magnifyDoubleDown(uint16_t button);
    bool magnifyDoubleUp(uint16_t button);
    // The magnified frame dragged by the pointer (image_magnify.cpp).
    bool magnifyFrameHit(int16_t x, int16_t y) const;
    void startMagnifyDrag(int16_t x, int16_t y);
    void dragMagnifyFrame(int16_t x, int16_t y);
    void endMagnifyDrag();
    virtual void dropSelection();
    void finishPendingShape();
    static bool isPaintTool(uint16_t tool);

private:
    friend struct QKImageRecord;

    // The slot 12 body without the control's close.
    void closeImage();
    // The mouse by tool (image_mouse.cpp).
    bool mouseDownByTool(uint16_t button, uint16_t tool);
    bool mouseUpByTool(uint16_t button, uint16_t tool, bool released_elsewhere);
    void releaseResampled();
    // The bitmap of the editable representation compressed and installed (angle 0).
    bool installEditedBitmap(const QKImageBitmap *bitmap);

    QKImageRep *m_rep = nullptr;
    QKImageRep *m_resampled = nullptr;
    QKImageRep *m_lock_rep = nullptr;      // case A: the representation's own frame
    QKImageFrame *m_lock_frame = nullptr;
    uint32_t m_lock_index = 0;
    QKGfxImageRef m_lock_image = nullptr;  // case B: wrapped pixels of a graphics image
    QKImageBitmap *m_locked_bitmap = nullptr;
    uint32_t m_rep_open_count = 0;
    bool m_has_transform = false;
    QKGfxAffineTransform m_transform = {1, 0, 0, 1, 0, 0};
    QKRectangle m_center_rect = {kQKImageCenterRectUnsetOrigin, kQKImageCenterRectUnsetOrigin,
                                 kQKImageCenterRectUnsetSize, kQKImageCenterRectUnsetSize};
    uint8_t m_flips = 0;
    QKImageUser *m_users = nullptr;
    int32_t m_gesture_width = 0, m_gesture_height = 0;
    int16_t m_hot_x = 1, m_hot_y = 1;
    uint16_t m_angle = 0;
    int16_t m_current_frame = 0;
    int16_t m_repeat_count = 0;
    int16_t m_repeats_left = 0;
    uint8_t m_resize_quality = 0;
    QKStringRef m_file_name = nullptr; // one reference; never null
    bool m_timer_armed = false;
    // The bitmap header of lock case B.
    QKImageBitmap m_wrapped_bitmap = {};
    // Colours moved aside by the record for the extended block, held until the load ends.
    struct QKImageSavedColors *m_pending_colors = nullptr;

public:
    // Read by the record and the gestures.
    void setGestureSize(int32_t width, int32_t height) { m_gesture_width = width, m_gesture_height = height; }
    int32_t getGestureWidth() const { return m_gesture_width; }
    int32_t getGestureHeight() const { return m_gesture_height; }
    void setFlipsValue(uint8_t flips) { m_flips = flips; }
};

// Renders the image through the transform into a new, cleared bitmap (the caller's) of the
// mapped bounds' size, or of the target size when one is given; false with nothing handed
// out when the bitmap or its context cannot be made.
bool QKImageBitmapCreateWithTransformedImage(QKGfxImageRef image, const QKGfxAffineTransform &transform,
                                             const QKPoint *target_size, int32_t filter, QKImageBitmap *&r_bitmap);

// Frees colours a record's reader still holds for the image (its destructor).
void QKImageRecordDropPending(QKImage &image);

// The cursors installed from images ("cursor" and "defaultcursor"), none while unset.
extern QKCursorRef QKimagecursor, QKdefaultimagecursor;
// Frees both (engine close).
void QKImageFreeCursors();
// A cursor's size and hot spot for the display's largest side: scaled so that the larger
// side is max_size, each side at least 1, the hot spot rounded down; unchanged when it fits.
void QKImageCursorScaledSize(uint32_t width, uint32_t height, int32_t hot_x, int32_t hot_y, uint32_t max_size,
                             uint32_t &r_width, uint32_t &r_height, int32_t &r_hot_x, int32_t &r_hot_y);
// The brush, eraser and spray images from the images 108, 102 and 134 of the open main
// stacks, else the template image (start-up).
void QKImageInitToolImages();
// Releases the brush, eraser and spray images (engine close).
void QKImageFinalizeToolImages();

// The engine's template image: made at engine open, deleted at close.
bool QKImageCreateTemplate();
void QKImageDestroyTemplate();

// The image table: 25 records, parent the control table (image_properties.cpp).
extern const QKPropertyTable kQKImagePropertyTable;

// The engine-wide alwaysBuffer switch.
extern bool QKalwaysbuffer;

// The engine-wide magnified view (one at a time; image_magnify.cpp).
extern QKImage *QKmagnifiedimage;
extern QKControl *QKmagnifier;
extern QKRectangle QKmagnifiedarea; // in the image's own coordinates
extern uint16_t QKmagnifyzoom;      // default 8
extern int16_t QKmagnifydragx, QKmagnifydragy;
extern uint8_t QKdashphase;         // 0-7; also the paint marquee's
