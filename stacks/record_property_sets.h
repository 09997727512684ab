// The custom property sets that follow an object's record in card, group and stack records:
//
//   from 7000: per set (the default set too, empty name): byte 24, the name as a string
//     value (UTF-8), the array as a typed value;
//   below 7000: per named set: byte 24, the name as a native string, the array in the
//     older array form (formats/array_legacy.h), which holds no nested arrays.
//
// The first byte that is not 24 belongs to the next record and is given back.
//
// Minimal form (properties): custom property sets (issue 'Object lookup and counting,
// property fetch ...') are not built. What a record carries is kept here, per object (held
// by weak handle), as a chain of name and array, and written back unchanged: below 7000 the
// default set too, as a set block with the empty name, since the object record does not
// write it yet; a set that the older form cannot hold (nested arrays) fails such a save (2)
// rather than being dropped. The default set that an older record carries inside the object
// record is still read and dropped there (objects/object_record.h).
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKFileHandle;
class QKObject;

uint32_t QKRecordReadPropertySets(QKObject *object, QKFileHandle *stream, uint32_t version);
// At the engine's save version.
uint32_t QKRecordWritePropertySets(QKObject *object, QKFileHandle *stream);
// The sets kept for the object: their count, and the name and array of one (borrowed).
uint32_t QKRecordGetPropertySetCount(QKObject *object);
bool QKRecordGetPropertySet(QKObject *object, uint32_t index, QKStringRef &r_name, QKArrayRef &r_array);
// Appends a set (the name and array are retained); false when memory runs out.
bool QKRecordAddPropertySet(QKObject *object, QKStringRef name, QKArrayRef array);
// One custom property of the set of that name (caseless; the empty name is the default
// set): borrowed, false when there is no such set or key.
bool QKRecordFetchCustomProperty(QKObject *object, QKNameRef set, QKNameRef key, QKValueRef &r_value);
// Stores it, making the set (after the object's others) when it is missing; false when
// memory runs out.
bool QKRecordStoreCustomProperty(QKObject *object, QKNameRef set, QKNameRef key, QKValueRef value);
