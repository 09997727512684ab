// Object pickles: self-contained byte images of objects in their stack-file record form,
// for the clipboard's "objects" form, for copies that leave their stack and for styled text
// (a styled-text holder) on the clipboard and in drags. A pickle is a
// sequence of records, nothing before, between or after them:
//
//   offset size  field
//   0      8     magic "SFLN7000", "SFLN5500" or "SFLN2700"
//   8      4     n, u32: the bytes of the record after this field
//   12     n     serialisations: one at 7000 or 5500 for those magics; at 2700, 5500 and
//                7000 one after the other for "SFLN2700" (the legacy writer)
//
// A serialisation at version v: u8 character set (0 written), the logical font table at
// v, the object's tagged record at v, for a card its controls' records, u8 0.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKFileHandle;
class QKObject;

struct QKObjectPickle;

// Null when memory runs out; write and finish then do nothing.
QKObjectPickle *QKObjectPickleBegin(bool legacy);
// One record for the object; part selects the card whose per-card data goes with it. A
// failure marks the writer failed.
void QKObjectPickleWrite(QKObjectPickle *pickle, QKObject *object, uint32_t part);
// Frees the writer; the bytes written become r_data, or r_data is null (and the answer
// false) when the writer failed.
bool QKObjectPickleFinish(QKObjectPickle *pickle, QKDataRef &r_data);
bool QKObjectPickleObject(QKObject *object, uint32_t part, QKDataRef &r_data);

// Every record of the pickle as a ring of new objects, or null (nothing kept) when any
// record fails. The owner is any object of the destination stack: its current card
// receives the pickled per-card data.
QKObject *QKObjectUnpickle(QKDataRef data, QKObject *owner);
// One serialisation at the version from the stream.
bool QKObjectReadByTag(QKFileHandle *stream, uint32_t version, QKObject *owner, QKObject *&r_object);
// Destroys each object of a ring that the unpickler gave.
void QKObjectUnpickleFreeRing(QKObject *ring);
