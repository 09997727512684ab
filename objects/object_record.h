// The object record: what every object of a stack file begins with, read and written by
// QKObject::load and QKObject::save (object_record.cpp). Its fields, in order (F the flags
// word as written, O the optional-flags word, V the file's version):
//
//    1  id                 u32      0 in a copy for another card
//    2  name               string value (2); Unicode form from 7000
//    3  flags F            u32      0x8: font fields follow; 0x10: the script follows
//    4  font               F & 0x8: V <= 1300 font name C string (2), height, size, style;
//                          later u16 index into the logical font table, u16 height
//    5  script             F & 0x10: string value (2)
//    6  presence bits      u16      bits 0-7 colour slots, 8-15 pattern slots
//    7  colour count c     u16      at most 8 (an image's palette: any), at least the
//                          colour slots named
//    8  colours            c x {red, green, blue u16; name as string value (2)}
//    9  O                  u16      low 4 bits: the number of pattern ids
//   10  pattern ids        u32 each
//   11  rectangle          s16 x, s16 y (plus QKsaveoffset), u16 width, u16 height
//   12  legacy properties  O & 0x8000 and V < 7000: the default set, older array form
//   13  border width       O & 0x4000: u8
//   14  shadow offset      O & 0x2000: s8
//   15  tooltip            O & 0x1000: V < 5500 C string (2); to 6999 UTF-8 C string (2);
//                          then string value (2)
//   16  alternate id       O & 0x800: u16
//   17  ink                O & 0x400: u8 (below 2700 an ink of 25 or more is written as 3,
//                          except an image's old blend form, bit 7 set)
//   18  extended block     O & 0x10: u32 length L, then L bytes: before 7000 the script
//                          (legacy object-stream string), the tagged blocks, one 0 byte;
//                          from 7000 the tagged blocks alone
//   18' legacy script      O & 0x100 without 0x10 (before 7000): string value (4)
//   19  opacity            O & 0x20: u8
//   20  check byte         V >= 2700: u8 (ignored when read)
//
// The object base's tagged block has a tag that is a set of flags: 1 nested custom
// properties (before 7000), 2 the behaviour, 4 bitmap effects, 8 the layer mode, 16 the
// font flags bits 0-2. Every length read is checked against what holds it: L against the
// file, a block against L, and a colour or pattern count against 8 and the presence bits.
//
// O & 0x8000 says that the object has custom property sets. Before 7000 field 12 holds the
// default set's plain elements and block flag 1 the nested arrays of every set: pairs of a
// u32 set number (1 the default set, 2, 3, ... the named sets in chain order) and the set's
// array-valued elements in the typed array form, ended by the number 0. A number that would
// make more sets than the rest of the file could name fails the load.
// Flag 4 holds a control's bitmap effects entry (objects/bitmap_effects.h), which must fit
// in what is left of the block. The layer mode byte is read into the control.
#pragma once

#include <cstdint>

#include "util/geometry.h"

// Added to x and y of every rectangle written; the stack writer sets it to (0, 0).
extern QKPoint QKsaveoffset;
// The font index of a stack's own record, applied once its font table is read.
extern uint16_t QKstackfontindex;
// Set when a loaded record named a behaviour; readers clear it before a read and resolve
// behaviours afterwards when it is set.
extern bool QKpendingbehaviors;

// The byte after a record of version 2700 or later: derived from the id and flags word as
// written.
uint8_t QKObjectRecordCheckByte(uint32_t id, uint32_t flags);
