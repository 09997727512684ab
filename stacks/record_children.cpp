// Children by tag (see record_children.h).
#include "stacks/record_children.h"

#include "controls/button.h"
#include "controls/color_palette.h"
#include "controls/eps.h"
#include "controls/graphic.h"
#include "controls/magnifier.h"
#include "controls/player.h"
#include "controls/scrollbar.h"
#include "images/image.h"
#include "objects/audio_clip.h"
#include "objects/video_clip.h"
#include "objects/control.h"
#include "stacks/group.h"
#include "text/field/field.h"
#include "text/formats/styled_text.h"
#include "formats/stream_primitives.h"

#include <new>

// These ten tags are the ones QKRecordCreateControl can build; a new control kind has to be added
// to both, and to the type test in QKRecordSaveControl. Clips and styled text answer false.
bool QKRecordIsControlTag(uint8_t tag) {
    switch (tag) {
    case kQKRecordTagGroup: case kQKRecordTagButton: case kQKRecordTagField: case kQKRecordTagImage:
    case kQKRecordTagScrollbar: case kQKRecordTagMagnifier: case kQKRecordTagColorPalette:
    case kQKRecordTagGraphic: case kQKRecordTagEPS: case kQKRecordTagPlayer:
        return true;
    default:
        return false;
    }
}

// Null stands both for an unknown tag and for failed allocation, so callers cannot tell the two
// apart.
QKControl *QKRecordCreateControl(uint8_t tag) {
    if (tag == kQKRecordTagGroup)
        return new (std::nothrow) QKGroup;
    if (tag == kQKRecordTagScrollbar)
        return new (std::nothrow) QKScrollbar;
    if (tag == kQKRecordTagField)
        return new (std::nothrow) QKField;
    if (tag == kQKRecordTagButton)
        return new (std::nothrow) QKButton;
    if (tag == kQKRecordTagImage)
        return new (std::nothrow) QKImage;
    if (tag == kQKRecordTagMagnifier)
        return new (std::nothrow) QKMagnifier;
    if (tag == kQKRecordTagColorPalette)
        return new (std::nothrow) QKColorPalette;
    if (tag == kQKRecordTagPlayer)
        return new (std::nothrow) QKPlayer;
    if (tag == kQKRecordTagEPS)
        return new (std::nothrow) QKEPS;
    if (tag == kQKRecordTagGraphic)
        return new (std::nothrow) QKGraphic;
    return nullptr;
}

// The three non-control tags are tested first and the rest fall through: 20 gives a QKAudioClip,
// 10 reaches QKRecordCreateControl and gives a QKField, 4 (a card) gives null.
QKObject *QKRecordCreateObject(uint8_t tag) {
    if (tag == kQKRecordTagStyledText)
        return new (std::nothrow) QKStyledText;
    if (tag == kQKRecordTagAudioClip)
        return new (std::nothrow) QKAudioClip;
    if (tag == kQKRecordTagVideoClip)
        return new (std::nothrow) QKVideoClip;
    return QKRecordCreateControl(tag);
}

uint32_t QKRecordLoadControl(uint8_t tag, QKObject *parent, QKFileHandle *stream, uint32_t version,
                             QKControl *&r_control) {
    QKControl *control = QKRecordCreateControl(tag);
    // Fails before the stream is read, for an unknown tag or when memory runs out.
    if (control == nullptr)
        return kQKStreamError;
    // Set before the load, so that the parent is already in place while the record is read.
    control->setParent(parent);
    uint32_t status = control->load(stream, version);
    if (status != kQKStreamOk) {
        delete control;
        return status;
    }
    // Written only on success, so the caller's variable is unchanged after a failure. The caller
    // then owns the control and has to link it into a list itself.
    r_control = control;
    return kQKStreamOk;
}

uint32_t QKRecordSaveControl(QKControl *control, QKFileHandle *stream, uint32_t part, bool force_extended) {
    uint32_t type = control->getType();
    // Any other type is refused before save is called, so nothing has been written to the stream.
    if (type != kQKObjectTypeGroup && type != kQKObjectTypeScrollbar && type != kQKObjectTypeField &&
        type != kQKObjectTypeButton && type != kQKObjectTypeImage && type != kQKObjectTypeMagnifier &&
        type != kQKObjectTypeColorPalette && type != kQKObjectTypePlayer && type != kQKObjectTypeEPS &&
        type != kQKObjectTypeGraphic)
        return kQKStreamError;
    return control->save(stream, part, force_extended);
}
