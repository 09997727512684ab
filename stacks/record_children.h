// The tags of the records that stand for controls and clips inside stack files, group
// records, copied cards and pickles, and the one place that makes or saves a child by tag.
//
// Groups, buttons, fields (tag 10, with their card data and scrollbars), images, graphics,
// players, EPS objects, scrollbars, magnifiers and colour palettes have their records; so
// have the audio and video clips (tags 20 and 21, held by stacks) and the styled-text holder
// (tag 25, text/formats/styled_text.h), which travels in pickles.
#pragma once

#include <cstdint>

class QKControl;
class QKObject;
class QKFileHandle;

enum : uint8_t {
    kQKRecordTagEnd = 0,
    kQKRecordTagStack = 3,
    kQKRecordTagCard = 4,
    kQKRecordTagGroup = 5,
    kQKRecordTagGroupEnd = 6,
    kQKRecordTagObjectRef = 7,
    kQKRecordTagButton = 8,
    kQKRecordTagField = 10,
    kQKRecordTagImage = 14,
    kQKRecordTagScrollbar = 15,
    kQKRecordTagMagnifier = 16,
    kQKRecordTagColorPalette = 17,
    kQKRecordTagGraphic = 18,
    kQKRecordTagEPS = 19,
    kQKRecordTagAudioClip = 20,
    kQKRecordTagVideoClip = 21,
    kQKRecordTagPlayer = 23,
    kQKRecordTagPropertySet = 24,
    kQKRecordTagStyledText = 25,
};

// Whether the tag names a control record (what a card copy or a group holds).
bool QKRecordIsControlTag(uint8_t tag);
// A new control for a control tag with its default construction; null for any other tag,
// for a control whose record is not built, or when memory runs out.
QKControl *QKRecordCreateControl(uint8_t tag);
// A new object for a tag that a pickle may hold besides stacks and cards: a control as
// above, an audio or video clip, or a styled-text holder. Null for any other tag or when memory runs out.
QKObject *QKRecordCreateObject(uint8_t tag);
// A new control of the tag, given the parent and loaded (the tag was read); on failure
// nothing is kept and the status is the load's (2 for a tag with no record).
uint32_t QKRecordLoadControl(uint8_t tag, QKObject *parent, QKFileHandle *stream, uint32_t version,
                             QKControl *&r_control);
// The control's tagged record through its save operation.
uint32_t QKRecordSaveControl(QKControl *control, QKFileHandle *stream, uint32_t part, bool force_extended);
