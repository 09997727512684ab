// The custom property sets that follow an object's record in card, group and stack records:
//
//   from 7000: per set, the default set too (empty name): byte 24, the name as a string
//     value (UTF-8), the array as a typed value;
//   below 7000: per named set: byte 24, the name as a native string, the array's plain
//     elements in the older array form (formats/array_legacy.h). The default set's plain
//     elements are in the object record, and the nested arrays of every set in its
//     extended block (objects/object_record.h).
//
// The first byte that is not 24 belongs to the next record and is given back.
#pragma once

#include <cstdint>

class QKFileHandle;
class QKObject;

uint32_t QKRecordReadPropertySets(QKObject *object, QKFileHandle *stream, uint32_t version);
// At the engine's save version.
uint32_t QKRecordWritePropertySets(QKObject *object, QKFileHandle *stream);
