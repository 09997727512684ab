// The global property table: one record a global property, in the order that the lookup
// relies on where an id repeats (the plain stacklimit record before the effective one, the
// by-key records of clipboarddata and dragdata before their whole-value records). The
// accessors are the exec modules' operations; each shim drops the target (or passes it on
// as the key of an array form).

#include "script/global_properties.h"

#include "exec/datetime.h"
#include "exec/files.h"
#include "exec/global_property_accessors.h"
#include "exec/graphics.h"
#include "exec/interface_values.h"
#include "exec/math.h"
#include "exec/secure_mode.h"
#include "exec/server.h"

// The cast erases the shim's parameter list, so getters and setters of any value type fit the one
// pointer type that a record holds. No thunk is made: the result is the shim's own address. It may
// be called only through the shim's exact signature again, and the caller has to pick that
// signature from the record's type code. The compiler cannot check the choice, so a shim's
// parameters and its record's type must be changed together.
template <typename F> static QKPropertyAccessor Accessor(F *function) {
    return reinterpret_cast<QKPropertyAccessor>(function);
}

// The unnamed second parameter keeps the target's place in the call. Without it a0 would move into
// the target's slot, and the operation would write its bool through whatever the core passed as
// the target. The build would still succeed, because Accessor accepts a function of any shape.
static void Get_EngineCaseSensitive(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetCaseSensitive(ctx, a0); }
// Setters of plain values take them by value where the getters take a reference. Accessor gives
// both halves the same type, so a record with getter and setter swapped would compile and then
// treat a flag as an address. Check the order in the record by eye.
static void Set_EngineCaseSensitive(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetCaseSensitive(ctx, a0); }
// The operation writes one bool through the reference and nothing around it. The storage that the
// core supplies for a type 1 record therefore has to be a real bool; in a wider integer the
// remaining bytes would keep their old contents.
static void Get_EngineFormSensitive(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetFormSensitive(ctx, a0); }
// The flag must already be a bool when it arrives. Turning a script value such as a word into true
// or false has to happen before this call, because the shim has no text form to fall back on.
static void Set_EngineFormSensitive(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetFormSensitive(ctx, a0); }
// The value is signed, and the record says so with type 2. The uint32_t properties carry the codes
// 5, 8 or 21 instead, so changing the sign of this parameter means changing the record's type as
// well.
static void Get_EngineCenturyCutOff(QKExecutionContext &ctx, void *, int32_t &a0) { QKEngineGetCenturyCutOff(ctx, a0); }
// No range is checked here, so a negative cut-off is handed on like any other number. The return
// type is void and a0 is a copy, which leaves ctx as the only argument through which a refusal can
// reach the core.
static void Set_EngineCenturyCutOff(QKExecutionContext &ctx, void *, int32_t a0) { QKEngineSetCenturyCutOff(ctx, a0); }
static void Get_EngineConvertOctals(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetConvertOctals(ctx, a0); }
// A bool setter for one engine-wide choice. No object is named in the call, so the operation can
// find the state to change only through ctx or through state of its own module.
static void Set_EngineConvertOctals(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetConvertOctals(ctx, a0); }
// The reference is to the string handle, not to the characters, so the operation replaces the
// caller's handle as a whole. The shim neither retains nor releases anything; who owns the string
// afterwards is settled by the operation and the core between them.
static void Get_EngineItemDelimiter(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKEngineGetItemDelimiter(ctx, a0); }
// The handle comes by value, so the caller's own variable cannot be redirected by the operation.
// No hold on the string is taken or dropped here, and an operation that keeps the string has to
// see to its lifetime itself.
static void Set_EngineItemDelimiter(QKExecutionContext &ctx, void *, QKStringRef a0) { QKEngineSetItemDelimiter(ctx, a0); }
// The four delimiter properties each have their own pair of shims and their own record, with ids
// 13 to 16. A rule that should hold for all of them therefore has to be put in four operations,
// not in one place here.
static void Get_EngineColumnDelimiter(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKEngineGetColumnDelimiter(ctx, a0); }
// An empty string is a valid handle as far as this shim is concerned and is passed on untested.
// Whether an empty or a longer delimiter is accepted is decided in the operation.
static void Set_EngineColumnDelimiter(QKExecutionContext &ctx, void *, QKStringRef a0) { QKEngineSetColumnDelimiter(ctx, a0); }
// This property's record has id 16 and stands before the linedel record with id 15. The table is
// thus not sorted by id even in this short run, so a binary search over the ids would miss
// records.
static void Get_EngineRowDelimiter(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKEngineGetRowDelimiter(ctx, a0); }
static void Set_EngineRowDelimiter(QKExecutionContext &ctx, void *, QKStringRef a0) { QKEngineSetRowDelimiter(ctx, a0); }
// The record follows the rowdel one although its id is lower by one. Ids are matched by value, and
// neither the position of a shim nor that of its record says anything about the id.
static void Get_EngineLineDelimiter(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKEngineGetLineDelimiter(ctx, a0); }
static void Set_EngineLineDelimiter(QKExecutionContext &ctx, void *, QKStringRef a0) { QKEngineSetLineDelimiter(ctx, a0); }
// Uses the same bool shape as the other type 1 getters. A new flag can copy this pattern: one
// getter, one setter, and one record with type 1 and a null type_info.
static void Get_EngineWholeMatches(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetWholeMatches(ctx, a0); }
static void Set_EngineWholeMatches(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetWholeMatches(ctx, a0); }
// The setting is exposed as a plain global flag with id 19. It is separate from the twelvehourtime
// flag, which has id 44 and goes to the date and time module, so changing one shim has no effect
// on the other.
static void Get_EngineUseSystemDate(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetUseSystemDate(ctx, a0); }
static void Set_EngineUseSystemDate(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetUseSystemDate(ctx, a0); }
// The record has id 20 and is followed by the one for numberformat with id 17, another place where
// table order and id order part.
static void Get_EngineUseUnicode(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetUseUnicode(ctx, a0); }
static void Set_EngineUseUnicode(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetUseUnicode(ctx, a0); }
// The value is opaque here: a0 points at storage whose layout only the operation and the record's
// type_info know. Getter and setter have identical signatures for this kind, so the parameter
// types give no hint if the two are exchanged in the record.
static void Get_EngineNumberFormat(QKExecutionContext &ctx, void *, void *a0) { QKEngineGetNumberFormat(ctx, a0); }
// The pointer is read by the operation during the call, so the storage behind it must be a value
// of the kind that kQKEngineNumberFormatTypeInfo describes. A void pointer converts from any
// object pointer, and a wrong type_info would not be caught by the compiler.
static void Set_EngineNumberFormat(QKExecutionContext &ctx, void *, void *a0) { QKEngineSetNumberFormat(ctx, a0); }
// There is no matching setter shim, and the record holds nullptr in that field. Code that walks
// the table has to test the setter before calling it, since calling a null function pointer is
// undefined.
static void Get_EngineScriptExecutionErrors(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKEngineGetScriptExecutionErrors(ctx, a0); }
// Read-only in the same way as the execution errors; the two records stand side by side with ids
// 206 and 207. Both hand the result back as one string, not as a list with a count.
static void Get_EngineScriptParsingErrors(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKEngineGetScriptParsingErrors(ctx, a0); }
// The record has id 135 and follows the two error lists with ids 206 and 207. From here the
// records go by module and no longer climb steadily through the ids.
static void Get_EngineAllowInterrupts(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetAllowInterrupts(ctx, a0); }
static void Set_EngineAllowInterrupts(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetAllowInterrupts(ctx, a0); }
// The three flags for interrupts, explicit variables and preserved variables have ids 135, 136 and
// 137. They share the bool shape but no state in this file; each pair calls its own operations.
static void Get_EngineExplicitVariables(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetExplicitVariables(ctx, a0); }
static void Set_EngineExplicitVariables(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetExplicitVariables(ctx, a0); }
// A getter is also what a script sees after a set, so this shim and the setter below have to name
// operations on the same setting. Both are joined only by being put in the same record.
static void Get_EnginePreserveVariables(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetPreserveVariables(ctx, a0); }
static void Set_EnginePreserveVariables(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetPreserveVariables(ctx, a0); }
// This getter serves the plain record of id 618. The effective record of the same id uses a
// different getter, so a script can see two different numbers for the one property name, depending
// on whether it asks for the effective value.
static void Get_EngineStackLimit(QKExecutionContext &ctx, void *, uint32_t &a0) { QKEngineGetStackLimit(ctx, a0); }
// The setter appears in the plain record alone; the effective record has nullptr in its place.
// Setting stacklimit therefore changes the plain value, and there is no way to write the effective
// one through this table.
static void Set_EngineStackLimit(QKExecutionContext &ctx, void *, uint32_t a0) { QKEngineSetStackLimit(ctx, a0); }
// Reached through the record with effective set to true. Both records of id 618 have has_effective
// set to true, the only two rows that do, so a new property with an effective form needs two rows
// and the flag in each.
static void Get_EngineEffectiveStackLimit(QKExecutionContext &ctx, void *, uint32_t &a0) { QKEngineGetEffectiveStackLimit(ctx, a0); }
// The getter gives a bool, while the finer view is given by the two properties after it, which use
// a uint32_t with a type_info. The three records are independent, and a change to one shape does
// not carry over to the others.
static void Get_EngineSecureMode(QKExecutionContext &ctx, void *, bool &a0) { QKEngineGetSecureMode(ctx, a0); }
// A true and a false are both handed to the operation unchanged. If the mode can be switched in
// one direction only, that rule is kept in the operation, and it cannot be read from this shim or
// from the record, which looks like that of any writable flag.
static void Set_EngineSecureMode(QKExecutionContext &ctx, void *, bool a0) { QKEngineSetSecureMode(ctx, a0); }
// The value is a uint32_t with type 21, the code used here where a type_info goes with an unsigned
// number. The record has no setter, while the permissions record, which uses the same type_info,
// does have one.
static void Get_EngineSecurityCategories(QKExecutionContext &ctx, void *, uint32_t &a0) { QKEngineGetSecurityCategories(ctx, a0); }
// Shares kQKSecurityCategoriesTypeInfo with the categories property, so both are read and written
// in the same terms. A change to that description affects the two records at once, though their
// operations are separate.
static void Get_EngineSecurityPermissions(QKExecutionContext &ctx, void *, uint32_t &a0) { QKEngineGetSecurityPermissions(ctx, a0); }
// The number arrives already built from the script's text by way of the type_info. The shim does
// not mask it, so a value with unexpected bits set would be passed to the operation as it is.
static void Set_EngineSecurityPermissions(QKExecutionContext &ctx, void *, uint32_t a0) { QKEngineSetSecurityPermissions(ctx, a0); }
// A uint32_t with type 8. Other uint32_t properties such as idlerate have type 5, so the C++
// parameter alone does not tell which code a record needs. Copy the code from the record of a like
// property and not merely from one with the same parameter.
static void Get_EngineRecursionLimit(QKExecutionContext &ctx, void *, uint32_t &a0) { QKEngineGetRecursionLimit(ctx, a0); }
// Takes the limit as an unsigned number, so a negative one cannot be expressed in this call.
// Rejecting or converting a negative script value has to happen before the setter is reached.
static void Set_EngineRecursionLimit(QKExecutionContext &ctx, void *, uint32_t a0) { QKEngineSetRecursionLimit(ctx, a0); }
// The property can be read but not set, and its record has id 211. The string is built or fetched
// by the operation on each read; this shim caches nothing.
static void Get_EngineAddress(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKEngineGetAddress(ctx, a0); }
// The record's script name is libraries, not the name used by the shim and the operation. Search
// by id 212 or by the shim's name when following this property from a script to its code.
static void Get_EngineStacksInUse(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKEngineGetStacksInUse(ctx, a0); }
// A list is returned as a count and an array: the operation sets a0 to the number of strings and
// a1 to the first of them. For two files a0 becomes 2, and a1[0] and a1[1] are the valid entries.
// With a count of zero a1 must not be read. The shim frees nothing, so releasing the array is left
// to the caller.
static void Get_EngineFontfilesInUse(QKExecutionContext &ctx, void *, uint32_t &a0, QKStringRef *&a1) { QKEngineGetFontfilesInUse(ctx, a0, a1); }
// A uint32_t with type 21, described by kQKPrintingPrinterFeaturesTypeInfo, and the first record
// of the printing group. The setter is nullptr, so features are reported and cannot be switched
// here.
static void Get_PrintingPrinterFeatures(QKExecutionContext &ctx, void *, uint32_t &a0) { QKPrintingGetPrinterFeatures(ctx, a0); }
// The output is a described value, so the operation fills the storage that a0 points at and does
// not return a new pointer. The caller needs to provide storage of the size that the type_info
// calls for before the call.
static void Get_PrintingPrinterOutput(QKExecutionContext &ctx, void *, void *a0) { QKPrintingGetPrinterOutput(ctx, a0); }
// Same signature as its getter but opposite flow: here the operation reads from a0. Since the
// pointer is not const, the signature does not promise the caller that the value is left
// unchanged.
static void Set_PrintingPrinterOutput(QKExecutionContext &ctx, void *, void *a0) { QKPrintingSetPrinterOutput(ctx, a0); }
// The orientation is an int32_t with type 22, the code that goes with a type_info and a signed
// number. Compare type 21, where the number is unsigned. Exchanging the two codes would make the
// core use the wrong signature for this shim.
static void Get_PrintingPrintPaperOrientation(QKExecutionContext &ctx, void *, int32_t &a0) { QKPrintingGetPrintPaperOrientation(ctx, a0); }
// The shim sees a number and never the word that a script used. The mapping between the two is in
// kQKPrintingPrinterOrientationTypeInfo, so a new orientation must be added there and handled in
// the operation, with no change here.
static void Set_PrintingPrintPaperOrientation(QKExecutionContext &ctx, void *, int32_t a0) { QKPrintingSetPrintPaperOrientation(ctx, a0); }
// Page ranges go through a void pointer with their own type_info, not through the count and array
// form. The number of ranges therefore has to be part of the value that a0 points at, because the
// signature has no place for it.
static void Get_PrintingPrintRanges(QKExecutionContext &ctx, void *, void *a0) { QKPrintingGetPrintRanges(ctx, a0); }
static void Set_PrintingPrintRanges(QKExecutionContext &ctx, void *, void *a0) { QKPrintingSetPrintRanges(ctx, a0); }
// A bare int32_t pointer with no count: the caller provides the array and the operation fills it.
// Its length is fixed by the record's type 16, which printgutters uses as well, and not by
// anything in this signature.
static void Get_PrintingPrintPaperSize(QKExecutionContext &ctx, void *, int32_t *a0) { QKPrintingGetPrintPaperSize(ctx, a0); }
// Getter and setter have the same parameters, so a slip between them in the record would go
// unnoticed by the compiler. In the setter the array is input, and the shim does not copy it, so
// it must stay valid until the operation returns.
static void Set_PrintingPrintPaperSize(QKExecutionContext &ctx, void *, int32_t *a0) { QKPrintingSetPrintPaperSize(ctx, a0); }
// The value is a double with type 9. A float variable cannot stand in for it, since the operation
// writes the full width of a double through the reference.
static void Get_PrintingPrintPaperScale(QKExecutionContext &ctx, void *, double &a0) { QKPrintingGetPrintPaperScale(ctx, a0); }
// Zero, negative and non-finite scales pass through untested. The check for a usable scale belongs
// in the operation, which also has ctx at hand to report an error.
static void Set_PrintingPrintPaperScale(QKExecutionContext &ctx, void *, double a0) { QKPrintingSetPrintPaperScale(ctx, a0); }
// The rectangle is returned by filling the caller's structure. The property has no setter; it is a
// separate record from printrect, which is also read-only and also has type 14.
static void Get_PrintingPrintPaperRectangle(QKExecutionContext &ctx, void *, QKRectangle &a0) { QKPrintingGetPrintPaperRectangle(ctx, a0); }
// The title is a plain string property with id 103. Its record stands between the paper rectangle
// with id 102 and the copies with id 105, so the row for printcolors, id 104, comes later than its
// number suggests.
static void Get_PrintingPrintTitle(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKPrintingGetPrintTitle(ctx, a0); }
static void Set_PrintingPrintTitle(QKExecutionContext &ctx, void *, QKStringRef a0) { QKPrintingSetPrintTitle(ctx, a0); }
// Signed and with type 2, like centurycutoff and unlike most counts in this file, which use
// uint32_t. Keep the signed parameter in both halves, because one record type serves the getter
// and the setter.
static void Get_PrintingPrintCopies(QKExecutionContext &ctx, void *, int32_t &a0) { QKPrintingGetPrintCopies(ctx, a0); }
// The number of copies is signed, so zero and negative numbers can reach the operation. They are
// not filtered in this file.
static void Set_PrintingPrintCopies(QKExecutionContext &ctx, void *, int32_t a0) { QKPrintingSetPrintCopies(ctx, a0); }
// Collating is a property of its own with id 106. Setting the number of copies does not pass
// through this shim, so any link between the two has to be made in the printing operations.
static void Get_PrintingPrintCollate(QKExecutionContext &ctx, void *, bool &a0) { QKPrintingGetPrintCollate(ctx, a0); }
static void Set_PrintingPrintCollate(QKExecutionContext &ctx, void *, bool a0) { QKPrintingSetPrintCollate(ctx, a0); }
// A bool, in contrast to the colour properties further down, which use a void pointer and a
// type_info. This value says yes or no about colour and holds none.
static void Get_PrintingPrintColors(QKExecutionContext &ctx, void *, bool &a0) { QKPrintingGetPrintColors(ctx, a0); }
static void Set_PrintingPrintColors(QKExecutionContext &ctx, void *, bool a0) { QKPrintingSetPrintColors(ctx, a0); }
// An int32_t with type 22, so the three-way or wider choice that a bool could not hold fits here.
// The names of the settings come from kQKPrintingPrintJobDuplexTypeInfo.
static void Get_PrintingPrintDuplex(QKExecutionContext &ctx, void *, int32_t &a0) { QKPrintingGetPrintDuplex(ctx, a0); }
static void Set_PrintingPrintDuplex(QKExecutionContext &ctx, void *, int32_t a0) { QKPrintingSetPrintDuplex(ctx, a0); }
// The reference is to a pointer, which lets the operation replace the pointer itself, null
// included, as well as supply a number. That gives an answer for the case without a page number,
// which a plain int32_t reference could not do. No other record uses type 26.
static void Get_PrintingPrintPageNumber(QKExecutionContext &ctx, void *, int32_t *&a0) { QKPrintingGetPrintPageNumber(ctx, a0); }
// Fills the caller's rectangle in one call, so the four sides come from the same moment. Reading
// them as separate properties would not give that.
static void Get_PrintingPrintRectangle(QKExecutionContext &ctx, void *, QKRectangle &a0) { QKPrintingGetPrintRectangle(ctx, a0); }
// The one property in the table with a QKDataRef, type 12. The settings are bytes, not text, and
// should not be sent through one of the string shapes, even though both kinds are handles of the
// same sort to this shim.
static void Get_PrintingPrinterSettings(QKExecutionContext &ctx, void *, QKDataRef &a0) { QKPrintingGetPrinterSettings(ctx, a0); }
// The block of bytes is handed on without a look at its contents or length. Whether it fits the
// current printer is for the operation to find out, and a failure can be reported only through
// ctx.
static void Set_PrintingPrinterSettings(QKExecutionContext &ctx, void *, QKDataRef a0) { QKPrintingSetPrinterSettings(ctx, a0); }
// Name and settings are separate records, 94 and 95, with separate setters. A script that restores
// both makes two calls, and this file does not impose an order on them.
static void Get_PrintingPrinterName(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKPrintingGetPrinterName(ctx, a0); }
static void Set_PrintingPrinterName(QKExecutionContext &ctx, void *, QKStringRef a0) { QKPrintingSetPrinterName(ctx, a0); }
// A string property with id 87, placed after the printer name with id 94. The printing rows are
// not in id order, so insert a new one beside its relatives and do not count on its number.
static void Get_PrintingPrintFontTable(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKPrintingGetPrintFontTable(ctx, a0); }
static void Set_PrintingPrintFontTable(QKExecutionContext &ctx, void *, QKStringRef a0) { QKPrintingSetPrintFontTable(ctx, a0); }
// Two numbers in the sense of the record's type 16, the same code as the paper size. The shim
// passes only the address; an operation that wrote more elements than that type provides would run
// past the caller's array.
static void Get_PrintingPrintGutters(QKExecutionContext &ctx, void *, int32_t *a0) { QKPrintingGetPrintGutters(ctx, a0); }
static void Set_PrintingPrintGutters(QKExecutionContext &ctx, void *, int32_t *a0) { QKPrintingSetPrintGutters(ctx, a0); }
// Type 17, not 16, although the C++ parameter is the same int32_t pointer as for the gutters. The
// code is all that tells the core how long an array to provide, so copying the gutters record for
// this property would give the operation the wrong storage.
static void Get_PrintingPrintMargins(QKExecutionContext &ctx, void *, int32_t *a0) { QKPrintingGetPrintMargins(ctx, a0); }
// The margins arrive together in one array and are handed over in one call. The operation thus
// never sees a state in which only some of them have been changed by this setter.
static void Set_PrintingPrintMargins(QKExecutionContext &ctx, void *, int32_t *a0) { QKPrintingSetPrintMargins(ctx, a0); }
// A flag with id 92, kept apart from the rotated flag with id 91. The records stand in the
// opposite order to that of many neighbours, which has no effect since neither id repeats.
static void Get_PrintingPrintRowsFirst(QKExecutionContext &ctx, void *, bool &a0) { QKPrintingGetPrintRowsFirst(ctx, a0); }
static void Set_PrintingPrintRowsFirst(QKExecutionContext &ctx, void *, bool a0) { QKPrintingSetPrintRowsFirst(ctx, a0); }
// The same double shape as printpaperscale but another property: id 93 here and 101 there. Each
// calls its own pair of operations, so a limit added to one is not applied to the other.
static void Get_PrintingPrintScale(QKExecutionContext &ctx, void *, double &a0) { QKPrintingGetPrintScale(ctx, a0); }
static void Set_PrintingPrintScale(QKExecutionContext &ctx, void *, double a0) { QKPrintingSetPrintScale(ctx, a0); }
// The command is one string. It is not split into words or expanded here, so the operation
// receives the text exactly as the script core built it.
static void Get_PrintingPrintCommand(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKPrintingGetPrintCommand(ctx, a0); }
// The shim stores nothing and starts nothing. What is done with the text, and when, depends on the
// printing operation, so look there before changing what a script may set.
static void Set_PrintingPrintCommand(QKExecutionContext &ctx, void *, QKStringRef a0) { QKPrintingSetPrintCommand(ctx, a0); }
// The rotated flag and the paper orientation are different properties. This one is a bool with
// type 1, the other an int32_t with a type_info, and their shims are not interchangeable.
static void Get_PrintingPrintRotated(QKExecutionContext &ctx, void *, bool &a0) { QKPrintingGetPrintRotated(ctx, a0); }
static void Set_PrintingPrintRotated(QKExecutionContext &ctx, void *, bool a0) { QKPrintingSetPrintRotated(ctx, a0); }
// One more flag of the printing module with id 88. Its record, like those of the other plain
// types, has a null type_info, because a bool needs no description of its values.
static void Get_PrintingPrintCardBorders(QKExecutionContext &ctx, void *, bool &a0) { QKPrintingGetPrintCardBorders(ctx, a0); }
static void Set_PrintingPrintCardBorders(QKExecutionContext &ctx, void *, bool a0) { QKPrintingSetPrintCardBorders(ctx, a0); }
// The printers come back as one string, not as a count and an array as for fontfilesinuse. A
// caller that wants single names has to split the text. The property cannot be set.
static void Get_PrintingAvailablePrinters(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKPrintingGetAvailablePrinters(ctx, a0); }
// The first record of the server group. The mode is an int32_t described by
// kQKServerErrorModeTypeInfo, so a script deals in names while the operations deal in numbers.
static void Get_ServerErrorMode(QKExecutionContext &ctx, void *, int32_t &a0) { QKServerGetErrorMode(ctx, a0); }
static void Set_ServerErrorMode(QKExecutionContext &ctx, void *, int32_t a0) { QKServerSetErrorMode(ctx, a0); }
// Shares the int32_t shape with the output encoding below, but has another type_info. The same
// number can stand for different things in the two properties, so a mix-up of their records would
// compile and give wrong names.
static void Get_ServerOutputLineEndings(QKExecutionContext &ctx, void *, int32_t &a0) { QKServerGetOutputLineEndings(ctx, a0); }
static void Set_ServerOutputLineEndings(QKExecutionContext &ctx, void *, int32_t a0) { QKServerSetOutputLineEndings(ctx, a0); }
// The record has id 200 and follows the one for the line endings with id 201. As the types are
// equal, the id and the type_info are the parts to compare when checking that each shim is in the
// right row.
static void Get_ServerOutputTextEncoding(QKExecutionContext &ctx, void *, int32_t &a0) { QKServerGetOutputTextEncoding(ctx, a0); }
static void Set_ServerOutputTextEncoding(QKExecutionContext &ctx, void *, int32_t a0) { QKServerSetOutputTextEncoding(ctx, a0); }
// The first of four session properties with ids 202 to 205. They are separate strings and one
// number; nothing in this file ties a change of one to the others.
static void Get_ServerSessionSavePath(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKServerGetSessionSavePath(ctx, a0); }
// The path is passed on as text. It is not resolved or tested for existence here, so a bad path
// shows up when the operation or a later use of the session rejects it.
static void Set_ServerSessionSavePath(QKExecutionContext &ctx, void *, QKStringRef a0) { QKServerSetSessionSavePath(ctx, a0); }
// The only number among the session properties, a uint32_t with type 8. The unit is not recorded
// in the table, so take it from the server operations before comparing the value with another
// interval.
static void Get_ServerSessionLifetime(QKExecutionContext &ctx, void *, uint32_t &a0) { QKServerGetSessionLifetime(ctx, a0); }
static void Set_ServerSessionLifetime(QKExecutionContext &ctx, void *, uint32_t a0) { QKServerSetSessionLifetime(ctx, a0); }
// The name of the cookie and the session's id are two properties, 204 and 205, and both are
// strings. Their shims have the same signature, so an exchange of the two in the table would not
// be noticed by the compiler.
static void Get_ServerSessionCookieName(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKServerGetSessionCookieName(ctx, a0); }
static void Set_ServerSessionCookieName(QKExecutionContext &ctx, void *, QKStringRef a0) { QKServerSetSessionCookieName(ctx, a0); }
// Reading gives a handle to the current text. A handle obtained before a set need not show the new
// id, so read the property again after a change.
static void Get_ServerSessionId(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKServerGetSessionId(ctx, a0); }
static void Set_ServerSessionId(QKExecutionContext &ctx, void *, QKStringRef a0) { QKServerSetSessionId(ctx, a0); }
// A uint32_t with type 5 and a null type_info. The number therefore reaches scripts as a number
// and has no names attached, unlike the type 21 properties.
static void Get_LegacySflRuntimeBehaviour(QKExecutionContext &ctx, void *, uint32_t &a0) { QKLegacyGetSflRuntimeBehaviour(ctx, a0); }
static void Set_LegacySflRuntimeBehaviour(QKExecutionContext &ctx, void *, uint32_t a0) { QKLegacySetSflRuntimeBehaviour(ctx, a0); }
// Begins the legacy group. These accessors are built just like the others, so the age of a
// property has no bearing on how its record is looked up or called.
static void Get_LegacyHcImportStat(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKLegacyGetHcImportStat(ctx, a0); }
static void Set_LegacyHcImportStat(QKExecutionContext &ctx, void *, QKStringRef a0) { QKLegacySetHcImportStat(ctx, a0); }
// The font is a string, and the size beside it is a number with a record of its own. The two are
// set in separate calls, so an operation must cope with one having changed and the other not.
static void Get_LegacyScriptTextFont(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKLegacyGetScriptTextFont(ctx, a0); }
static void Set_LegacyScriptTextFont(QKExecutionContext &ctx, void *, QKStringRef a0) { QKLegacySetScriptTextFont(ctx, a0); }
// This is the script text size with id 126. It must not be confused with the general text size
// further down, which is a QKValueRef with type 0 and serves the ids 298 and 113.
static void Get_LegacyScriptTextSize(QKExecutionContext &ctx, void *, uint32_t &a0) { QKLegacyGetScriptTextSize(ctx, a0); }
static void Set_LegacyScriptTextSize(QKExecutionContext &ctx, void *, uint32_t a0) { QKLegacySetScriptTextSize(ctx, a0); }
// Two records use this getter: textalign with id 295 and printtextalign with id 110. Both read the
// same value, so a change to the operation shows under both names. They differ in the setter,
// which is nullptr in the record of textalign.
static void Get_LegacyPrintTextAlign(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKLegacyGetPrintTextAlign(ctx, a0); }
// Shared by textfont, id 296, and printtextfont, id 111. The value is a QKValueRef with type 0, so
// the operation may return values of different kinds, where a QKStringRef would commit it to text.
static void Get_LegacyTextFont(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKLegacyGetTextFont(ctx, a0); }
// Both names of the font property write through this setter. After a script sets printtextfont,
// reading textfont as a global property goes to the same operations and not to a separate copy.
static void Set_LegacyTextFont(QKExecutionContext &ctx, void *, QKValueRef a0) { QKLegacySetTextFont(ctx, a0); }
// Serves ids 297 and 112. The shim cannot tell which of the two names was used, because neither
// the id nor the record is passed in the call, so the two names cannot be made to behave
// differently here.
static void Get_LegacyTextHeight(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKLegacyGetTextHeight(ctx, a0); }
static void Set_LegacyTextHeight(QKExecutionContext &ctx, void *, QKValueRef a0) { QKLegacySetTextHeight(ctx, a0); }
// Serves ids 298 and 113. To give one of the names its own behaviour, write a new shim and put it
// in that record alone; changing this function changes both.
static void Get_LegacyTextSize(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKLegacyGetTextSize(ctx, a0); }
// With a QKValueRef the operation itself has to find out whether it was given a number, text or
// something else. The core's conversion for the record's type does not narrow it to an integer as
// a uint32_t parameter would.
static void Set_LegacyTextSize(QKExecutionContext &ctx, void *, QKValueRef a0) { QKLegacySetTextSize(ctx, a0); }
// Shared by textstyle and printtextstyle. The first has id 655, far from the ids 295 to 298 of the
// other text properties, though its record stands right after theirs.
static void Get_LegacyPrintTextStyle(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKLegacyGetPrintTextStyle(ctx, a0); }
static void Set_LegacyPrintTextStyle(QKExecutionContext &ctx, void *, QKValueRef a0) { QKLegacySetPrintTextStyle(ctx, a0); }
// Used by one record, printtextalign with id 110. The setters for font, height, size and style are
// each used by two records, so do not assume that an alignment can be set under its short name as
// those can.
static void Set_LegacyPrintTextAlign(QKExecutionContext &ctx, void *, QKValueRef a0) { QKLegacySetPrintTextAlign(ctx, a0); }
// The list of stack files is held as one string with id 27. Any structure within it, such as lines
// or commas, is not visible at this level and has to be kept by the operation.
static void Get_LegacyStackFiles(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKLegacyGetStackFiles(ctx, a0); }
static void Set_LegacyStackFiles(QKExecutionContext &ctx, void *, QKStringRef a0) { QKLegacySetStackFiles(ctx, a0); }
// The menu bar is named by a string here, while the default menu bar further down uses a QKNameRef
// with type 34. The two handles are different types, and their shims must not be interchanged.
static void Get_LegacyMenuBar(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKLegacyGetMenuBar(ctx, a0); }
static void Set_LegacyMenuBar(QKExecutionContext &ctx, void *, QKStringRef a0) { QKLegacySetMenuBar(ctx, a0); }
// A plain flag with id 147. Its record stands between those of menubar, id 366, and buffermode, id
// 131, so within a module's group the ids jump both up and down.
static void Get_LegacyEditMenus(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetEditMenus(ctx, a0); }
static void Set_LegacyEditMenus(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetEditMenus(ctx, a0); }
// Despite its name the value is a string, not a number with a type_info. A misspelt mode is
// therefore not stopped by a description in the table and reaches the operation as text.
static void Get_LegacyBufferMode(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKLegacyGetBufferMode(ctx, a0); }
static void Set_LegacyBufferMode(QKExecutionContext &ctx, void *, QKStringRef a0) { QKLegacySetBufferMode(ctx, a0); }
// A flag of the legacy module with id 134. A setting that needs more than on and off would have to
// change the parameter of both shims and the type code of the record in one step.
static void Get_LegacyMultiEffect(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetMultiEffect(ctx, a0); }
static void Set_LegacyMultiEffect(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetMultiEffect(ctx, a0); }
// An unsigned number with type 5. No upper limit is applied in the shim, so a level outside the
// expected range gets as far as the operation.
static void Get_LegacyUserLevel(QKExecutionContext &ctx, void *, uint32_t &a0) { QKLegacyGetUserLevel(ctx, a0); }
static void Set_LegacyUserLevel(QKExecutionContext &ctx, void *, uint32_t a0) { QKLegacySetUserLevel(ctx, a0); }
// User level and user modify are two records, 309 and 315, with no link in this file. Changing the
// level does not call this accessor.
static void Get_LegacyUserModify(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetUserModify(ctx, a0); }
static void Set_LegacyUserModify(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetUserModify(ctx, a0); }
// The legacy flags with ids 61, 62, 63 and 65 have consecutive records. The id between the last
// two, 64, belongs to navigationarrows, which the interface module handles.
static void Get_LegacyLongWindowTitles(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetLongWindowTitles(ctx, a0); }
static void Set_LegacyLongWindowTitles(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetLongWindowTitles(ctx, a0); }
// Reads and writes go to the legacy module, even though the neighbouring settings with close ids
// are served elsewhere. The prefix in the shim's name shows which family of operations is called.
static void Get_LegacyBlindTyping(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetBlindTyping(ctx, a0); }
static void Set_LegacyBlindTyping(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetBlindTyping(ctx, a0); }
// The flag has id 63. It has nothing to do in code with extendkey, id 66, which is a number: the
// one is type 1 and the other type 5.
static void Get_LegacyPowerKeys(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetPowerKeys(ctx, a0); }
static void Set_LegacyPowerKeys(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetPowerKeys(ctx, a0); }
// This flag has id 65 and navigationarrows has id 64. Both are bools about arrow keys by name and
// would be easy to swap in the table without a compile error, so compare the id with the name at
// the end of the row.
static void Get_LegacyTextArrows(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetTextArrows(ctx, a0); }
static void Set_LegacyTextArrows(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetTextArrows(ctx, a0); }
// A screen setting in the legacy module, with id 68. The shared memory flag for the screen is
// split between two modules: screenvcsharedmemory is here, and screensharedmemory is in the
// interface group.
static void Get_LegacyScreenNoPixmaps(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetScreenNoPixmaps(ctx, a0); }
static void Set_LegacyScreenNoPixmaps(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetScreenNoPixmaps(ctx, a0); }
// The flag is handed on at once and not kept for the next start. If the operation merely records
// it, the effect comes later, but that cannot be seen from the setter's signature.
static void Get_LegacyLowResolutionTimers(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetLowResolutionTimers(ctx, a0); }
static void Set_LegacyLowResolutionTimers(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetLowResolutionTimers(ctx, a0); }
// The colour map is a string with id 67, not a colour in the sense of the void pointer properties.
// It has no type_info, so the core does not interpret the text.
static void Get_LegacyColormap(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKLegacyGetColormap(ctx, a0); }
static void Set_LegacyColormap(QKExecutionContext &ctx, void *, QKStringRef a0) { QKLegacySetColormap(ctx, a0); }
// Has id 77 and goes to the legacy module, while id 76, screensharedmemory, goes to the interface
// module. Adjacent ids do not imply a shared operation.
static void Get_LegacyScreenVcSharedMemory(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetScreenVcSharedMemory(ctx, a0); }
static void Set_LegacyScreenVcSharedMemory(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetScreenVcSharedMemory(ctx, a0); }
// A string with id 78. The setter only passes the text along, so an unknown or unusable player is
// not noticed at this level.
static void Get_LegacyVcPlayer(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKLegacyGetVcPlayer(ctx, a0); }
static void Set_LegacyVcPlayer(QKExecutionContext &ctx, void *, QKStringRef a0) { QKLegacySetVcPlayer(ctx, a0); }
// An unsigned channel number with type 5. The channels used for recording are another property,
// recordchannels, which has the same shape but calls the multimedia module.
static void Get_LegacySoundChannel(QKExecutionContext &ctx, void *, uint32_t &a0) { QKLegacyGetSoundChannel(ctx, a0); }
static void Set_LegacySoundChannel(QKExecutionContext &ctx, void *, uint32_t a0) { QKLegacySetSoundChannel(ctx, a0); }
// The flag multiple, id 285, goes together by name with multispace, id 286, but they are two
// settings. The flag is a bool and the space a uint32_t.
static void Get_LegacyMultiple(QKExecutionContext &ctx, void *, bool &a0) { QKLegacyGetMultiple(ctx, a0); }
static void Set_LegacyMultiple(QKExecutionContext &ctx, void *, bool a0) { QKLegacySetMultiple(ctx, a0); }
// The space is passed on whatever the state of the flag above it. If it should count only while
// that flag is true, the drawing code and not this accessor has to apply the condition.
static void Get_LegacyMultiSpace(QKExecutionContext &ctx, void *, uint32_t &a0) { QKLegacyGetMultiSpace(ctx, a0); }
static void Set_LegacyMultiSpace(QKExecutionContext &ctx, void *, uint32_t a0) { QKLegacySetMultiSpace(ctx, a0); }
// The first interface record. Type 0 with a QKValueRef leaves the kind of the value open, so a
// dialog can hand back text, a number or an array through the one property.
static void Get_InterfaceDialogData(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKInterfaceGetDialogData(ctx, a0); }
// The shim does not copy the value. If the operation keeps the handle beyond the call, it has to
// follow the rules for holding such values, since the caller may let go of its own hold
// afterwards.
static void Set_InterfaceDialogData(QKExecutionContext &ctx, void *, QKValueRef a0) { QKInterfaceSetDialogData(ctx, a0); }
// An int32_t with type 22, so its names come from kQKInterfaceLookAndFeelTypeInfo. The getter has
// to return a number that the description knows, or the core has no name to give to the script.
static void Get_InterfaceLookAndFeel(QKExecutionContext &ctx, void *, int32_t &a0) { QKInterfaceGetLookAndFeel(ctx, a0); }
static void Set_InterfaceLookAndFeel(QKExecutionContext &ctx, void *, int32_t a0) { QKInterfaceSetLookAndFeel(ctx, a0); }
// The only record with type 15. Both coordinates are written into the caller's QKPoint in one
// call, so a pointer that moves between two reads cannot mix an old x with a new y.
static void Get_InterfaceScreenMouseLoc(QKExecutionContext &ctx, void *, QKPoint &a0) { QKInterfaceGetScreenMouseLoc(ctx, a0); }
// The point comes by value as a structure. How a structure is passed depends on the platform's
// calling rules, so a call with the wrong signature could go wrong in more ways here than with a
// single number.
static void Set_InterfaceScreenMouseLoc(QKExecutionContext &ctx, void *, QKPoint a0) { QKInterfaceSetScreenMouseLoc(ctx, a0); }
// Its description, kQKInterfaceBackdropTypeInfo, is its own and not the one that the colour
// properties share. A backdrop value must not be treated as a named colour merely because both
// come as a void pointer.
static void Get_InterfaceBackdrop(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetBackdrop(ctx, a0); }
static void Set_InterfaceBackdrop(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetBackdrop(ctx, a0); }
// This flag and buffermode have the adjacent ids 132 and 131 but belong to different modules. This
// one is a bool, the other a string.
static void Get_InterfaceBufferHiddenImages(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetBufferHiddenImages(ctx, a0); }
static void Set_InterfaceBufferHiddenImages(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetBufferHiddenImages(ctx, a0); }
// The three selectors for files, colours and printing have ids 138, 139 and 140 and one flag each.
// They can be turned on and off separately, so code must not assume that they agree.
static void Get_InterfaceSystemFileSelector(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetSystemFileSelector(ctx, a0); }
static void Set_InterfaceSystemFileSelector(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetSystemFileSelector(ctx, a0); }
// Has the same shape as the file selector's flag. As the three pairs differ only in their names,
// compare the operation called with the name of the shim whenever one is copied.
static void Get_InterfaceSystemColorSelector(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetSystemColorSelector(ctx, a0); }
static void Set_InterfaceSystemColorSelector(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetSystemColorSelector(ctx, a0); }
// The last of the three selector flags, with id 140. It is an interface property and is not part
// of the printing group, although it concerns a print dialog by name.
static void Get_InterfaceSystemPrintSelector(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetSystemPrintSelector(ctx, a0); }
static void Set_InterfaceSystemPrintSelector(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetSystemPrintSelector(ctx, a0); }
// A flag with id 189, whose record stands between ids 140 and 119. It follows the selectors in the
// table because it goes to the same module.
static void Get_InterfaceAllowInlineInput(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetAllowInlineInput(ctx, a0); }
static void Set_InterfaceAllowInlineInput(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetAllowInlineInput(ctx, a0); }
// A uint32_t with type 5, read as a distance or as whatever unit the interface operation uses. It
// is different from dragspeed, id 23, which has the same signature.
static void Get_InterfaceDragDelta(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetDragDelta(ctx, a0); }
static void Set_InterfaceDragDelta(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetDragDelta(ctx, a0); }
// Stack files have two string or described properties here: this type, with id 142, and the
// version, with id 143. The general filetype, id 141, is handled by the files module.
static void Get_InterfaceStackFileType(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetStackFileType(ctx, a0); }
static void Set_InterfaceStackFileType(QKExecutionContext &ctx, void *, QKStringRef a0) { QKInterfaceSetStackFileType(ctx, a0); }
// The menu is given as a string, so the shim does not show whether the text is a name or the
// menu's contents. The operation has to make that distinction.
static void Get_InterfaceIconMenu(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetIconMenu(ctx, a0); }
static void Set_InterfaceIconMenu(QKExecutionContext &ctx, void *, QKStringRef a0) { QKInterfaceSetIconMenu(ctx, a0); }
// The icon is an unsigned id with type 8. It has three records: the icon, its tool tip and its
// menu, with ids 197, 199 and 198 in that order.
static void Get_InterfaceStatusIcon(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetStatusIcon(ctx, a0); }
static void Set_InterfaceStatusIcon(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetStatusIcon(ctx, a0); }
// The text has id 199 but comes before the icon's menu, id 198. Neither property is checked
// against the icon, so a text can be set while no icon is present.
static void Get_InterfaceStatusIconToolTip(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetStatusIconToolTip(ctx, a0); }
static void Set_InterfaceStatusIconToolTip(QKExecutionContext &ctx, void *, QKStringRef a0) { QKInterfaceSetStatusIconToolTip(ctx, a0); }
// The status icon's menu is separate from iconmenu, id 196. Both are strings with the same
// signature, so the record's id is what keeps them apart.
static void Get_InterfaceStatusIconMenu(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetStatusIconMenu(ctx, a0); }
static void Set_InterfaceStatusIconMenu(QKExecutionContext &ctx, void *, QKStringRef a0) { QKInterfaceSetStatusIconMenu(ctx, a0); }
// An int32_t with its own type_info, like the other type 22 properties. Setting it may be refused
// by the operation, and a script learns of that through ctx, since the setter returns nothing.
static void Get_InterfaceProcessType(QKExecutionContext &ctx, void *, int32_t &a0) { QKInterfaceGetProcessType(ctx, a0); }
static void Set_InterfaceProcessType(QKExecutionContext &ctx, void *, int32_t a0) { QKInterfaceSetProcessType(ctx, a0); }
// A QKValueRef with type 0, as for penback. The brush and pen colours next to them use a void
// pointer and a description, so the background is not just a second colour property with another
// id.
static void Get_InterfaceFillBack(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKInterfaceGetFillBack(ctx, a0); }
static void Set_InterfaceFillBack(QKExecutionContext &ctx, void *, QKValueRef a0) { QKInterfaceSetFillBack(ctx, a0); }
// Penback, id 289, has the same open shape as fillback, id 278. A change to the kind of value
// accepted should be considered for both, since no shared description enforces it.
static void Get_InterfacePenBack(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKInterfaceGetPenBack(ctx, a0); }
static void Set_InterfacePenBack(QKExecutionContext &ctx, void *, QKValueRef a0) { QKInterfaceSetPenBack(ctx, a0); }
// One of eight properties that use kQKInterfaceNamedColorTypeInfo. The operation fills the storage
// behind a0, and that storage must be of the kind the description gives, not a bare number.
static void Get_InterfaceBrushColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetBrushColor(ctx, a0); }
// The colour is input here, and the pointer is valid for the length of the call as far as the shim
// is concerned. An operation that wants to keep the colour has to copy it out.
static void Set_InterfaceBrushColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetBrushColor(ctx, a0); }
// The pen and the brush have the same shape and the same description, with ids 287 and 276. Only
// the operation named in the body separates them, so a copied line that still calls the other one
// would compile and work on the wrong colour.
static void Get_InterfacePenColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetPenColor(ctx, a0); }
static void Set_InterfacePenColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetPenColor(ctx, a0); }
// The pattern is an unsigned number with type 5, whereas the icon-like numbers such as statusicon
// have type 8. Both shims take a uint32_t, and the difference lies in the record.
static void Get_InterfaceBrushPattern(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetBrushPattern(ctx, a0); }
static void Set_InterfaceBrushPattern(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetBrushPattern(ctx, a0); }
// The record's script name is penpat, with id 288, while the shim and the operation use a longer
// name. The brush's record, id 277, does use the longer form.
static void Get_InterfacePenPattern(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetPenPattern(ctx, a0); }
static void Set_InterfacePenPattern(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetPenPattern(ctx, a0); }
// A flag for filled shapes with id 281. It does not clear or change the brush settings, which have
// shims of their own.
static void Get_InterfaceFilled(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetFilled(ctx, a0); }
static void Set_InterfaceFilled(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetFilled(ctx, a0); }
// A number of sides in a uint32_t. Values too small to make a polygon are not rejected here, so
// the operation must deal with 0, 1 and 2.
static void Get_InterfacePolySides(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetPolySides(ctx, a0); }
static void Set_InterfacePolySides(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetPolySides(ctx, a0); }
// Three records use this getter: linesize with id 284, penwidth with id 150 and penheight with id
// 151. The pen thus has a single size: whichever of the names is read, the same operation answers.
static void Get_InterfaceLineSize(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetLineSize(ctx, a0); }
// Setting any of the three names overwrites the one size. For example, setting penwidth to 3 and
// then penheight to 5 calls this setter twice, and the 5 is what the last call leaves for all
// three names to read, if the operation accepts it.
static void Set_InterfaceLineSize(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetLineSize(ctx, a0); }
// The script name is roundheight, id 521, and not the name used here. The value is one unsigned
// radius, so the two directions of a corner cannot be set separately through it.
static void Get_InterfaceRoundRadius(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetRoundRadius(ctx, a0); }
static void Set_InterfaceRoundRadius(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetRoundRadius(ctx, a0); }
// The start and the arc angle are unsigned and have the ids 519 and 520. A negative angle cannot
// be passed in this signature and has to be brought into range beforehand.
static void Get_InterfaceStartAngle(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetStartAngle(ctx, a0); }
static void Set_InterfaceStartAngle(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetStartAngle(ctx, a0); }
// The arc angle is a separate number from the start angle. A script that wants a given segment
// sets both, and between the two calls the new value of one is combined with the old value of the
// other.
static void Get_InterfaceArcAngle(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetArcAngle(ctx, a0); }
static void Set_InterfaceArcAngle(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetArcAngle(ctx, a0); }
// A bool with id 294. It stands with the shape settings in the table but calls its own operation,
// so it needs no line size or dash list to be valid.
static void Get_InterfaceRoundEnds(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetRoundEnds(ctx, a0); }
static void Set_InterfaceRoundEnds(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetRoundEnds(ctx, a0); }
// The getter has two results, a count in a0 and the address of the numbers in a1. Both are
// references, because the operation has to set the caller's pointer as well as its count. The
// elements are int32_t, which is what type 40 stands beside; no other record uses that code.
static void Get_InterfaceDashes(QKExecutionContext &ctx, void *, uint32_t &a0, int32_t *&a1) { QKInterfaceGetDashes(ctx, a0, a1); }
// For a pattern of two lengths, 4 and 2, the core passes a0 as 2 and a1 as the address of the
// array 4, 2, and both arrive in that order. For an empty list the count is 0, and the operation
// must not read through a1.
static void Set_InterfaceDashes(QKExecutionContext &ctx, void *, uint32_t a0, int32_t *a1) { QKInterfaceSetDashes(ctx, a0, a1); }
// A flag with id 25, placed after the drawing settings although its id is one of the lowest. It
// concerns an editing state by name and has no further value attached.
static void Get_InterfaceEditBackground(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetEditBackground(ctx, a0); }
static void Set_InterfaceEditBackground(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetEditBackground(ctx, a0); }
// Its id, 35, ends the run 29 to 35 of the lock properties, but its record stands before those of
// the other six. All seven are bools.
static void Get_InterfaceLockScreen(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetLockScreen(ctx, a0); }
// The value is a bool and not a count. If locks can be nested, the nesting has to be tracked by
// the operation, since two calls with true look exactly like one repeated call from here.
static void Set_InterfaceLockScreen(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetLockScreen(ctx, a0); }
// Returns the recent cards as text with id 327 and has no setter. The list can be kept from
// growing by other means, such as lockrecent by name, but it cannot be replaced through this
// property.
static void Get_InterfaceRecentCards(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetRecentCards(ctx, a0); }
// The record's script name is backlist, with id 328. It is a string like recentcards, and the
// compiler would accept the two getters exchanged.
static void Get_InterfaceRecentNames(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetRecentNames(ctx, a0); }
// Uses the shared colour description with id 162. Its record and that of hilitecolor follow the
// two read-only lists, apart from the pen and brush colours.
static void Get_InterfaceAccentColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetAccentColor(ctx, a0); }
static void Set_InterfaceAccentColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetAccentColor(ctx, a0); }
// Hilitecolor has id 239 and accentcolor 162. They are two stored colours as far as this table
// goes, so setting one does not call the setter of the other.
static void Get_InterfaceHiliteColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetHiliteColor(ctx, a0); }
static void Set_InterfaceHiliteColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetHiliteColor(ctx, a0); }
// A number with its own description, not a string as recordcompression is. The two properties
// share a word in their names but neither type nor module.
static void Get_InterfacePaintCompression(QKExecutionContext &ctx, void *, int32_t &a0) { QKInterfaceGetPaintCompression(ctx, a0); }
static void Set_InterfacePaintCompression(QKExecutionContext &ctx, void *, int32_t a0) { QKInterfaceSetPaintCompression(ctx, a0); }
// The three link colours have ids 173, 174 and 175 for the normal, the highlighted and the visited
// state. Each has its own operations, so a default that one takes from another has to be worked
// out there.
static void Get_InterfaceLinkColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetLinkColor(ctx, a0); }
static void Set_InterfaceLinkColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetLinkColor(ctx, a0); }
// The same shape as the plain link colour. With a described type the operation can report more
// than one form of colour, or none, if the description provides for it; the signature does not
// limit it.
static void Get_InterfaceLinkHiliteColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetLinkHiliteColor(ctx, a0); }
static void Set_InterfaceLinkHiliteColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetLinkHiliteColor(ctx, a0); }
// Last of the three link colours. When a fourth state is added, it needs its own pair of shims and
// its own record as well as a new id, and the table's count must rise with it.
static void Get_InterfaceLinkVisitedColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetLinkVisitedColor(ctx, a0); }
static void Set_InterfaceLinkVisitedColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetLinkVisitedColor(ctx, a0); }
static void Get_InterfaceUnderlineLinks(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetUnderlineLinks(ctx, a0); }
static void Set_InterfaceUnderlineLinks(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetUnderlineLinks(ctx, a0); }
// This flag, id 169, and relayergroupedcontrols, id 168, are both about grouped controls by name.
// They are separate bools, and one can be true while the other is false.
static void Get_InterfaceSelectGroupedControls(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetSelectGroupedControls(ctx, a0); }
static void Set_InterfaceSelectGroupedControls(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetSelectGroupedControls(ctx, a0); }
// An unsigned id with type 8 and the property id 468. The status icon has the same shape but is
// another setting, with id 197.
static void Get_InterfaceIcon(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetIcon(ctx, a0); }
static void Set_InterfaceIcon(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetIcon(ctx, a0); }
// A flag with id 158 that carries no information about which characters are shown. That choice is
// outside this accessor.
static void Get_InterfaceShowInvisibles(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetShowInvisibles(ctx, a0); }
static void Set_InterfaceShowInvisibles(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetShowInvisibles(ctx, a0); }
// The first of six consecutive lock records with ids 29 to 34. They are independent flags, so
// unlocking one leaves the others as they were.
static void Get_InterfaceLockCursor(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetLockCursor(ctx, a0); }
static void Set_InterfaceLockCursor(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetLockCursor(ctx, a0); }
// Locks error dialogs only as far as the operation honours the flag. The property
// scriptexecutionerrors is a separate read and does not depend on this shim being called.
static void Get_InterfaceLockErrorDialogs(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetLockErrorDialogs(ctx, a0); }
static void Set_InterfaceLockErrorDialogs(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetLockErrorDialogs(ctx, a0); }
// A plain bool, id 31. The setter runs its operation on each call, even if the value is the same
// as before, because the shim does not compare it with the current state.
static void Get_InterfaceLockMenus(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetLockMenus(ctx, a0); }
static void Set_InterfaceLockMenus(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetLockMenus(ctx, a0); }
// The flag says whether messages are held back, while messagemessages, id 187, belongs to the
// debugging module. The similar names should not lead to a shared accessor.
static void Get_InterfaceLockMessages(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetLockMessages(ctx, a0); }
static void Set_InterfaceLockMessages(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetLockMessages(ctx, a0); }
// Both halves take the bool straight to the operation. Work that was put off while the lock was on
// has to be started by the setter's operation, since nothing here reacts to the change from true
// to false.
static void Get_InterfaceLockMoves(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetLockMoves(ctx, a0); }
static void Set_InterfaceLockMoves(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetLockMoves(ctx, a0); }
// Concerns the recent list by name, with id 34. The getters for that list do not look at this flag
// in the shims, so reading the list works the same with the lock on.
static void Get_InterfaceLockRecent(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetLockRecent(ctx, a0); }
static void Set_InterfaceLockRecent(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetLockRecent(ctx, a0); }
// A name handle, QKNameRef, with type 34, which no other record uses. A name is not the same as a
// string handle, so the core has to convert between the two before the setter and after the
// getter.
static void Get_InterfaceDefaultMenubar(QKExecutionContext &ctx, void *, QKNameRef &a0) { QKInterfaceGetDefaultMenubar(ctx, a0); }
// The name is passed by value and not retained here. In the by-key accessors a name comes in the
// target's slot instead; this property has no key, and the name is the value itself.
static void Set_InterfaceDefaultMenubar(QKExecutionContext &ctx, void *, QKNameRef a0) { QKInterfaceSetDefaultMenubar(ctx, a0); }
// The version goes through a void pointer with kQKInterfaceStackFileVersionTypeInfo. It is thus
// neither a plain number nor a string at this level, and comparing two versions needs that type's
// own code.
static void Get_InterfaceStackFileVersion(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetStackFileVersion(ctx, a0); }
// The operation reads a value that the core has parsed with the help of the type_info. Text that
// is not a version should already have failed at that stage; a well-formed but unsupported version
// still reaches the operation.
static void Set_InterfaceStackFileVersion(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetStackFileVersion(ctx, a0); }
// The default stack is given as a string and not as an object pointer. The stack may be gone by
// the time the text is used, so whoever reads this value has to look the stack up again.
static void Get_InterfaceDefaultStack(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetDefaultStack(ctx, a0); }
static void Set_InterfaceDefaultStack(QKExecutionContext &ctx, void *, QKStringRef a0) { QKInterfaceSetDefaultStack(ctx, a0); }
// A plain uint32_t with type 8, so this property has a number in every case. The cursor property
// beside it can also be without one, which is why the two have different types.
static void Get_InterfaceDefaultCursor(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetDefaultCursor(ctx, a0); }
static void Set_InterfaceDefaultCursor(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetDefaultCursor(ctx, a0); }
// The reference to a pointer lets the operation return no cursor by setting the pointer to null,
// which a plain number could not express. The record has type 28, used by this property alone.
static void Get_InterfaceCursor(QKExecutionContext &ctx, void *, uint32_t *&a0) { QKInterfaceGetCursor(ctx, a0); }
// A null pointer is a possible argument, and the shim passes it on without reading through it. The
// operation has to test for null before it takes the number, or clearing the cursor would crash.
static void Set_InterfaceCursor(QKExecutionContext &ctx, void *, uint32_t *a0) { QKInterfaceSetCursor(ctx, a0); }
// The idle rate, id 46, and the idle ticks, id 47, are both uint32_t with type 5. Their units are
// not stated in the table, so do not assume that one can be computed from the other.
static void Get_InterfaceIdleRate(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetIdleRate(ctx, a0); }
static void Set_InterfaceIdleRate(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetIdleRate(ctx, a0); }
// A second idle setting with its own operation. As the signatures agree, a wrong pairing in the
// record would show only as a script reading back a value that it did not set.
static void Get_InterfaceIdleTicks(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetIdleTicks(ctx, a0); }
static void Set_InterfaceIdleTicks(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetIdleTicks(ctx, a0); }
// One of a run of timing settings with ids 49 to 55, except that id 50 is recursionlimit and
// belongs to the engine module. Do not treat the run as a range when testing for interface
// timings.
static void Get_InterfaceBlinkRate(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetBlinkRate(ctx, a0); }
static void Set_InterfaceBlinkRate(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetBlinkRate(ctx, a0); }
// The repeat rate and the repeat delay are two numbers, 51 and 52. The first is about the spacing
// of repeats and the second about the wait before them, going by their names, so an exchange would
// go unnoticed until a key is held down.
static void Get_InterfaceRepeatRate(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetRepeatRate(ctx, a0); }
static void Set_InterfaceRepeatRate(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetRepeatRate(ctx, a0); }
// Unsigned, so a negative delay cannot be given. Zero can, and the operation or its timer has to
// accept it or replace it.
static void Get_InterfaceRepeatDelay(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetRepeatDelay(ctx, a0); }
static void Set_InterfaceRepeatDelay(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetRepeatDelay(ctx, a0); }
// The typing rate has id 53 and serves no other property. A very large value is not limited in the
// shim, and one could slow a script considerably if the operation takes it as an interval.
static void Get_InterfaceTypingRate(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetTypingRate(ctx, a0); }
static void Set_InterfaceTypingRate(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetTypingRate(ctx, a0); }
// A uint32_t like its neighbours. The setting is a request, and code that needs the value in force
// should read it back through the getter, since the operation may have adjusted it.
static void Get_InterfaceSyncRate(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetSyncRate(ctx, a0); }
static void Set_InterfaceSyncRate(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetSyncRate(ctx, a0); }
// The effect rate, id 55, closes this run of timings. The move and drag speeds have the same shape
// but much lower ids, 24 and 23, and their records come much later.
static void Get_InterfaceEffectRate(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetEffectRate(ctx, a0); }
static void Set_InterfaceEffectRate(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetEffectRate(ctx, a0); }
// The record for the distance, id 60, stands before that for the interval, id 59. Both are
// uint32_t with type 5, so the compiler cannot tell a distance from a time if they are mixed.
static void Get_InterfaceDoubleClickDelta(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetDoubleClickDelta(ctx, a0); }
static void Set_InterfaceDoubleClickDelta(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetDoubleClickDelta(ctx, a0); }
// Works together with the distance above when a second click is judged, but each value is fetched
// on its own. Code that needs both makes two reads.
static void Get_InterfaceDoubleClickInterval(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetDoubleClickInterval(ctx, a0); }
static void Set_InterfaceDoubleClickInterval(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetDoubleClickInterval(ctx, a0); }
// The delay has id 365, far from the other timings, though its record is next to theirs. Grouping
// in this table follows the module and not the id.
static void Get_InterfaceTooltipDelay(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetTooltipDelay(ctx, a0); }
static void Set_InterfaceTooltipDelay(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetTooltipDelay(ctx, a0); }
// A bool with id 64 handled by the interface module. The neighbouring id 65, textarrows, goes to
// the legacy module.
static void Get_InterfaceNavigationArrows(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetNavigationArrows(ctx, a0); }
static void Set_InterfaceNavigationArrows(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetNavigationArrows(ctx, a0); }
// A number among flags: the key is a uint32_t with type 5. Treating it as a bool would cut the
// value down to true or false on a set and write too few bytes on a get.
static void Get_InterfaceExtendKey(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetExtendKey(ctx, a0); }
static void Set_InterfaceExtendKey(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetExtendKey(ctx, a0); }
// A flag with id 69. It is passed on at once, so a window that already has the focus is affected
// only if the operation takes care of it.
static void Get_InterfacePointerFocus(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetPointerFocus(ctx, a0); }
static void Set_InterfacePointerFocus(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetPointerFocus(ctx, a0); }
// The record, id 166, stands between ids 69 and 71. Only the flag is handled here; the bindings
// themselves are not part of the property.
static void Get_InterfaceEmacsKeyBindings(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetEmacsKeyBindings(ctx, a0); }
static void Set_InterfaceEmacsKeyBindings(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetEmacsKeyBindings(ctx, a0); }
// Menus, palettes and windows each have a flag for raising, with ids 71, 74 and 193. They are
// separate settings, and a window of one sort is not governed by the flag of another through this
// table.
static void Get_InterfaceRaiseMenus(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetRaiseMenus(ctx, a0); }
static void Set_InterfaceRaiseMenus(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetRaiseMenus(ctx, a0); }
// The flags for activating, hiding and raising palettes have ids 72, 73 and 74. The three can be
// true together, and any conflict between them is settled in the operations.
static void Get_InterfaceActivatePalettes(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetActivatePalettes(ctx, a0); }
static void Set_InterfaceActivatePalettes(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetActivatePalettes(ctx, a0); }
// Hiding has its own flag and does not reset the raising or activating ones. Reading those after
// this setter has run still goes to their own operations.
static void Get_InterfaceHidePalettes(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetHidePalettes(ctx, a0); }
static void Set_InterfaceHidePalettes(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetHidePalettes(ctx, a0); }
static void Get_InterfaceRaisePalettes(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetRaisePalettes(ctx, a0); }
static void Set_InterfaceRaisePalettes(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetRaisePalettes(ctx, a0); }
// Has id 193 and so stands apart by number from menus and palettes, although its record follows
// theirs. Add a related flag beside it by subject; the ids need not be neighbours.
static void Get_InterfaceRaiseWindows(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetRaiseWindows(ctx, a0); }
static void Set_InterfaceRaiseWindows(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetRaiseWindows(ctx, a0); }
// This is the bool hidebackdrop with id 191. The backdrop itself, id 133, is a described value
// behind a void pointer, so hiding it and choosing it are two different calls.
static void Get_InterfaceHideBackdrop(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetHideBackdrop(ctx, a0); }
static void Set_InterfaceHideBackdrop(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetHideBackdrop(ctx, a0); }
// The negative sense of the name is kept all the way: true is passed on as true. Do not invert the
// bool here, or the getter and the operation would disagree about its meaning.
static void Get_InterfaceDontUseNs(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetDontUseNs(ctx, a0); }
static void Set_InterfaceDontUseNs(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetDontUseNs(ctx, a0); }
// A flag with id 75, and an ordinary type 1 property. Scroll bars that are already on the screen
// are redrawn only if the operation asks for it.
static void Get_InterfaceProportionalThumbs(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetProportionalThumbs(ctx, a0); }
static void Set_InterfaceProportionalThumbs(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetProportionalThumbs(ctx, a0); }
// Has id 76 and is served by the interface module. Its companion by name with id 77 is found among
// the legacy shims.
static void Get_InterfaceScreenSharedMemory(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetScreenSharedMemory(ctx, a0); }
static void Set_InterfaceScreenSharedMemory(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetScreenSharedMemory(ctx, a0); }
// A double with type 9, the code that is also used for scales and rates. Precision is kept in both
// directions, because the shim does not pass the number through an integer or a string.
static void Get_InterfaceScreenGamma(QKExecutionContext &ctx, void *, double &a0) { QKInterfaceGetScreenGamma(ctx, a0); }
// Zero and negative numbers are accepted by the signature. If the operation divides by the gamma
// or takes a power with it, it has to check the value first.
static void Set_InterfaceScreenGamma(QKExecutionContext &ctx, void *, double a0) { QKInterfaceSetScreenGamma(ctx, a0); }
// An int32_t described by kQKInterfaceSelectionModeTypeInfo. To add a mode, extend the description
// and the operation; the two shims and the record stay as they are.
static void Get_InterfaceSelectionMode(QKExecutionContext &ctx, void *, int32_t &a0) { QKInterfaceGetSelectionMode(ctx, a0); }
static void Set_InterfaceSelectionMode(QKExecutionContext &ctx, void *, int32_t a0) { QKInterfaceSetSelectionMode(ctx, a0); }
// The eighth user of the shared colour description, with id 170. It is kept with the selection
// mode in the table and away from the other colours.
static void Get_InterfaceSelectionHandleColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceGetSelectionHandleColor(ctx, a0); }
static void Set_InterfaceSelectionHandleColor(QKExecutionContext &ctx, void *, void *a0) { QKInterfaceSetSelectionHandleColor(ctx, a0); }
// The one rectangle property that can be set; the two of the printing group with the same type 14
// are read-only. The getter fills the caller's structure in place.
static void Get_InterfaceWindowBoundingRect(QKExecutionContext &ctx, void *, QKRectangle &a0) { QKInterfaceGetWindowBoundingRect(ctx, a0); }
// The whole rectangle comes as a copy, so the operation may change its argument without touching
// the caller's. An empty or inverted rectangle is not corrected on the way.
static void Set_InterfaceWindowBoundingRect(QKExecutionContext &ctx, void *, QKRectangle a0) { QKInterfaceSetWindowBoundingRect(ctx, a0); }
// A uint32_t with type 5. The signature allows far more than a percentage, so a limit such as 100,
// if there is one, has to be applied by the operation.
static void Get_InterfaceJpegQuality(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetJpegQuality(ctx, a0); }
static void Set_InterfaceJpegQuality(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetJpegQuality(ctx, a0); }
// The record has id 168 and is set apart from selectgroupedcontrols with id 169 by several dozen
// rows. Search by name and not by closeness when both need the same change.
static void Get_InterfaceRelayerGroupedControls(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetRelayerGroupedControls(ctx, a0); }
static void Set_InterfaceRelayerGroupedControls(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetRelayerGroupedControls(ctx, a0); }
// Belongs to the drawing settings by id, 279, but its record comes after the window rectangle and
// the quality. Like filled, it is a bool and changes no shape by itself.
static void Get_InterfaceCentered(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetCentered(ctx, a0); }
static void Set_InterfaceCentered(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetCentered(ctx, a0); }
// Grid is the switch and gridsize the spacing, with ids 282 and 283. The first is a bool and the
// second a uint32_t, so the two records need different types.
static void Get_InterfaceGrid(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetGrid(ctx, a0); }
static void Set_InterfaceGrid(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetGrid(ctx, a0); }
// The size can be read and set while the grid is off, because the shim does not ask for the flag.
// A size of 0 is passed on, and code that divides by it has to guard against that.
static void Get_InterfaceGridSize(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetGridSize(ctx, a0); }
static void Set_InterfaceGridSize(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetGridSize(ctx, a0); }
// A number with id 292. Like polysides, it is unsigned and untested, so the lowest useful value is
// a matter for the operation.
static void Get_InterfaceSlices(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetSlices(ctx, a0); }
static void Set_InterfaceSlices(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetSlices(ctx, a0); }
// Signed and with type 2, like the pitch and the duration but unlike playloudness, which is a
// uint32_t. A signed parameter leaves room for a negative number, which the operation can give a
// meaning of its own or refuse.
static void Get_InterfaceBeepLoudness(QKExecutionContext &ctx, void *, int32_t &a0) { QKInterfaceGetBeepLoudness(ctx, a0); }
static void Set_InterfaceBeepLoudness(QKExecutionContext &ctx, void *, int32_t a0) { QKInterfaceSetBeepLoudness(ctx, a0); }
// The three beep numbers have ids 37, 38 and 39 and equal signatures. A wrong shim in one of the
// records would set the pitch where a script asked for the loudness, and no type would reveal it.
static void Get_InterfaceBeepPitch(QKExecutionContext &ctx, void *, int32_t &a0) { QKInterfaceGetBeepPitch(ctx, a0); }
static void Set_InterfaceBeepPitch(QKExecutionContext &ctx, void *, int32_t a0) { QKInterfaceSetBeepPitch(ctx, a0); }
// The duration is signed too. Change the type of one of these three and the other two do not
// follow; each record has its own code.
static void Get_InterfaceBeepDuration(QKExecutionContext &ctx, void *, int32_t &a0) { QKInterfaceGetBeepDuration(ctx, a0); }
static void Set_InterfaceBeepDuration(QKExecutionContext &ctx, void *, int32_t a0) { QKInterfaceSetBeepDuration(ctx, a0); }
// The sound is a string, id 40, next to three numbers. It has to be set in a call of its own, so
// the four beep settings cannot be changed in one step.
static void Get_InterfaceBeepSound(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetBeepSound(ctx, a0); }
static void Set_InterfaceBeepSound(QKExecutionContext &ctx, void *, QKStringRef a0) { QKInterfaceSetBeepSound(ctx, a0); }
// The tool is text, with no type_info to restrict it to known names. The operation has to compare
// the text and report an unknown tool through ctx.
static void Get_InterfaceTool(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKInterfaceGetTool(ctx, a0); }
// Handed over as text on each set, even when it names the tool already in use. Work that should be
// done only on a real change has to be guarded by a comparison in the operation.
static void Set_InterfaceTool(QKExecutionContext &ctx, void *, QKStringRef a0) { QKInterfaceSetTool(ctx, a0); }
// Brush, eraser and spray are three numbers with ids 275, 280 and 293 and type 5. They are not the
// brush's colour or pattern, which have the ids 276 and 277.
static void Get_InterfaceBrush(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetBrush(ctx, a0); }
static void Set_InterfaceBrush(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetBrush(ctx, a0); }
// The eraser has its own number, so changing the brush leaves it alone. The same holds in the
// other direction for the setter below.
static void Get_InterfaceEraser(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetEraser(ctx, a0); }
static void Set_InterfaceEraser(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetEraser(ctx, a0); }
// The last of the three tool shapes. Neither this shim nor its record says which numbers exist, so
// a check against the available shapes belongs in the operation.
static void Get_InterfaceSpray(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetSpray(ctx, a0); }
static void Set_InterfaceSpray(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetSpray(ctx, a0); }
// The one scale in this group that can be set. Systempixelscale and screenpixelscale, ids 635 and
// 637, have null setters.
static void Get_InterfacePixelScale(QKExecutionContext &ctx, void *, double &a0) { QKInterfaceGetPixelScale(ctx, a0); }
// The new scale is passed on at full precision and without a check for zero or less. A failed set
// can be seen only through ctx, so the old value may still be in force after this returns.
static void Set_InterfacePixelScale(QKExecutionContext &ctx, void *, double a0) { QKInterfaceSetPixelScale(ctx, a0); }
// Read-only, with id 635. It is a double like pixelscale, and putting this getter in the other
// record would compile and leave a script reading a value that its own setting does not change.
static void Get_InterfaceSystemPixelScale(QKExecutionContext &ctx, void *, double &a0) { QKInterfaceGetSystemPixelScale(ctx, a0); }
// The move speed has id 24 and the drag speed id 23, with the records in the opposite order to the
// ids. The value is a uint32_t in both.
static void Get_InterfaceMoveSpeed(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetMoveSpeed(ctx, a0); }
static void Set_InterfaceMoveSpeed(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetMoveSpeed(ctx, a0); }
// Goes to the interface module and not to the pasteboard, which handles the other drag properties
// such as dragaction. Dragdelta, id 119, is also an interface setting.
static void Get_InterfaceDragSpeed(QKExecutionContext &ctx, void *, uint32_t &a0) { QKInterfaceGetDragSpeed(ctx, a0); }
static void Set_InterfaceDragSpeed(QKExecutionContext &ctx, void *, uint32_t a0) { QKInterfaceSetDragSpeed(ctx, a0); }
// The switch for scaling, a bool with id 636, stands between the scales with ids 635 and 637.
// Reading a scale does not consult this switch in the shims.
static void Get_InterfaceUsePixelScaling(QKExecutionContext &ctx, void *, bool &a0) { QKInterfaceGetUsePixelScaling(ctx, a0); }
static void Set_InterfaceUsePixelScaling(QKExecutionContext &ctx, void *, bool a0) { QKInterfaceSetUsePixelScaling(ctx, a0); }
// One double for one screen, in contrast to the list form right below. The names differ by a
// single letter, but this record has type 9 and the other type 38, and the parameters differ as
// well.
static void Get_InterfaceScreenPixelScale(QKExecutionContext &ctx, void *, double &a0) { QKInterfaceGetScreenPixelScale(ctx, a0); }
static void Get_InterfaceScreenPixelScales(QKExecutionContext &ctx, void *, uint32_t &a0, double *&a1) { QKInterfaceGetScreenPixelScales(ctx, a0, a1); }
// The mask is a plain uint32_t with type 5, so the value has no base of its own here. Whether a
// script writes it in octal is a matter of how its text is converted before the setter is called.
static void Get_FilesUMask(QKExecutionContext &ctx, void *, uint32_t &a0) { QKFilesGetUMask(ctx, a0); }
// On POSIX systems the file mode mask belongs to the whole process. If the operation passes the
// number to the system, files created by other parts of the program are affected too, and not only
// those of this script.
static void Set_FilesUMask(QKExecutionContext &ctx, void *, uint32_t a0) { QKFilesSetUMask(ctx, a0); }
// A string with id 141 in the files module. The file type for stacks is set separately through the
// interface module's property with id 142.
static void Get_FilesFileType(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetFileType(ctx, a0); }
static void Set_FilesFileType(QKExecutionContext &ctx, void *, QKStringRef a0) { QKFilesSetFileType(ctx, a0); }
// The control string is passed on as one piece of text. A mistake in one of its parts cannot be
// found here and shows only when the operation or the port reads it.
static void Get_FilesSerialControlString(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetSerialControlString(ctx, a0); }
static void Set_FilesSerialControlString(QKExecutionContext &ctx, void *, QKStringRef a0) { QKFilesSetSerialControlString(ctx, a0); }
// A flag for the files module with id 154. It sits beside shellcommand, id 84, and the two are
// read separately when a process is started, if that is where they are used.
static void Get_FilesHideConsoleWindows(QKExecutionContext &ctx, void *, bool &a0) { QKFilesGetHideConsoleWindows(ctx, a0); }
static void Set_FilesHideConsoleWindows(QKExecutionContext &ctx, void *, bool a0) { QKFilesSetHideConsoleWindows(ctx, a0); }
// Holds the name or path of a shell as text. Reading the property has no side effect in the shim;
// the string is returned and nothing is run.
static void Get_FilesShellCommand(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetShellCommand(ctx, a0); }
// The text is not quoted, split or checked in this function. Any limit on what may be set has to
// be in the operation, because the record marks the property as writable without conditions.
static void Set_FilesShellCommand(QKExecutionContext &ctx, void *, QKStringRef a0) { QKFilesSetShellCommand(ctx, a0); }
// The only folder property in this run that can be set. The five after it, for the engine, home,
// documents, desktop and temporary folders, have nullptr as their setter.
static void Get_FilesDefaultFolder(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetDefaultFolder(ctx, a0); }
// A relative path is passed on unresolved. If the operation changes the working directory of the
// process, that affects relative file names everywhere in the program and not only in the calling
// script.
static void Set_FilesDefaultFolder(QKExecutionContext &ctx, void *, QKStringRef a0) { QKFilesSetDefaultFolder(ctx, a0); }
// The record's script name is engine, id 620. The folder getters have names that end in Folder,
// while their records use the short words alone.
static void Get_FilesEngineFolder(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetEngineFolder(ctx, a0); }
// The records of the fixed folders are in the order 620, 624, 622, 623 and 621. No id repeats
// among them, so the order does not matter for finding them.
static void Get_FilesHomeFolder(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetHomeFolder(ctx, a0); }
static void Get_FilesDocumentsFolder(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetDocumentsFolder(ctx, a0); }
static void Get_FilesDesktopFolder(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetDesktopFolder(ctx, a0); }
// Gives a folder as a string, on the same terms as the other folder getters. Whether the path ends
// in a separator is not visible here, so code that appends a file name should find that out from
// the files module.
static void Get_FilesTemporaryFolder(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKFilesGetTemporaryFolder(ctx, a0); }
// The sample size and the channels are uint32_t with type 5, while the rate between them in the
// table is a double with type 9. Keep to those parameter types when a recording setting is added.
static void Get_MultimediaRecordSampleSize(QKExecutionContext &ctx, void *, uint32_t &a0) { QKMultimediaGetRecordSampleSize(ctx, a0); }
static void Set_MultimediaRecordSampleSize(QKExecutionContext &ctx, void *, uint32_t a0) { QKMultimediaSetRecordSampleSize(ctx, a0); }
// A rate held as a double, so a fraction survives both the get and the set. Its record has id 178
// and follows that of the sample size with id 180.
static void Get_MultimediaRecordRate(QKExecutionContext &ctx, void *, double &a0) { QKMultimediaGetRecordRate(ctx, a0); }
static void Set_MultimediaRecordRate(QKExecutionContext &ctx, void *, double a0) { QKMultimediaSetRecordRate(ctx, a0); }
// The number of channels is not compared with what the input can do. An unsupported number is
// found either by the operation or when recording starts.
static void Get_MultimediaRecordChannels(QKExecutionContext &ctx, void *, uint32_t &a0) { QKMultimediaGetRecordChannels(ctx, a0); }
static void Set_MultimediaRecordChannels(QKExecutionContext &ctx, void *, uint32_t a0) { QKMultimediaSetRecordChannels(ctx, a0); }
// The format is an int32_t with a description of its names, while the compression after it is free
// text. A wrong format name can be stopped by the type_info; a wrong compression name has to be
// caught by the operation.
static void Get_MultimediaRecordFormat(QKExecutionContext &ctx, void *, int32_t &a0) { QKMultimediaGetRecordFormat(ctx, a0); }
static void Set_MultimediaRecordFormat(QKExecutionContext &ctx, void *, int32_t a0) { QKMultimediaSetRecordFormat(ctx, a0); }
// A string, because its record has type 11 and no type_info. The format and the compression are
// set one at a time, so a pair that does not fit together can exist between two calls.
static void Get_MultimediaRecordCompression(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKMultimediaGetRecordCompression(ctx, a0); }
static void Set_MultimediaRecordCompression(QKExecutionContext &ctx, void *, QKStringRef a0) { QKMultimediaSetRecordCompression(ctx, a0); }
// The input is chosen by a string with id 183. A device named here may be unplugged later, so a
// successful set says nothing about the moment when recording begins.
static void Get_MultimediaRecordInput(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKMultimediaGetRecordInput(ctx, a0); }
static void Set_MultimediaRecordInput(QKExecutionContext &ctx, void *, QKStringRef a0) { QKMultimediaSetRecordInput(ctx, a0); }
// The operations are those of the multimedia module, but the record's description is
// kQKInterfacePlayDestinationTypeInfo. Look under both names when the set of destinations is to be
// changed.
static void Get_MultimediaPlayDestination(QKExecutionContext &ctx, void *, int32_t &a0) { QKMultimediaGetPlayDestination(ctx, a0); }
static void Set_MultimediaPlayDestination(QKExecutionContext &ctx, void *, int32_t a0) { QKMultimediaSetPlayDestination(ctx, a0); }
// Unsigned, with type 5, unlike beeploudness, which is signed with type 2. The two loudness
// settings, ids 41 and 37, are therefore not interchangeable in the table, even though both are
// single numbers.
static void Get_MultimediaPlayLoudness(QKExecutionContext &ctx, void *, uint32_t &a0) { QKMultimediaGetPlayLoudness(ctx, a0); }
static void Set_MultimediaPlayLoudness(QKExecutionContext &ctx, void *, uint32_t a0) { QKMultimediaSetPlayLoudness(ctx, a0); }
// Apart from idlerate, id 46, in the interface module, this is a second idle rate with id 192.
// Both are uint32_t with type 5, and only the operation called tells them apart.
static void Get_MultimediaQtIdleRate(QKExecutionContext &ctx, void *, uint32_t &a0) { QKMultimediaGetQtIdleRate(ctx, a0); }
static void Set_MultimediaQtIdleRate(QKExecutionContext &ctx, void *, uint32_t a0) { QKMultimediaSetQtIdleRate(ctx, a0); }
// Keeps the negative sense of its name, so false is the setting that permits use. The flag for the
// effects is a separate record, id 58 against 57 here.
static void Get_MultimediaDontUseQt(QKExecutionContext &ctx, void *, bool &a0) { QKMultimediaGetDontUseQt(ctx, a0); }
static void Set_MultimediaDontUseQt(QKExecutionContext &ctx, void *, bool a0) { QKMultimediaSetDontUseQt(ctx, a0); }
// Independent of the flag above in this file: setting one does not call the other. If turning the
// first on should imply the second, the multimedia operations have to see to it.
static void Get_MultimediaDontUseQtEffects(QKExecutionContext &ctx, void *, bool &a0) { QKMultimediaGetDontUseQtEffects(ctx, a0); }
static void Set_MultimediaDontUseQtEffects(QKExecutionContext &ctx, void *, bool a0) { QKMultimediaSetDontUseQtEffects(ctx, a0); }
// Reading this tells whether recording is on, as a bool with id 177. It does not give the
// settings, which have the ids 178 to 183.
static void Get_MultimediaRecording(QKExecutionContext &ctx, void *, bool &a0) { QKMultimediaGetRecording(ctx, a0); }
// A setter whose operation receives both true and false, so it has to decide what each means while
// a recording is or is not running. A repeated value is not filtered out here.
static void Set_MultimediaRecording(QKExecutionContext &ctx, void *, bool a0) { QKMultimediaSetRecording(ctx, a0); }
// One action as an int32_t with type 22. The allowable actions below are a uint32_t with type 21
// and another type_info, so the number from one property must not be compared directly with that
// of the other.
static void Get_PasteboardDragAction(QKExecutionContext &ctx, void *, int32_t &a0) { QKPasteboardGetDragAction(ctx, a0); }
static void Set_PasteboardDragAction(QKExecutionContext &ctx, void *, int32_t a0) { QKPasteboardSetDragAction(ctx, a0); }
// Handled by the pasteboard module with id 116. The flag is a plain bool and does not say which
// actions or kinds of data are taken.
static void Get_PasteboardAcceptDrop(QKExecutionContext &ctx, void *, bool &a0) { QKPasteboardGetAcceptDrop(ctx, a0); }
static void Set_PasteboardAcceptDrop(QKExecutionContext &ctx, void *, bool a0) { QKPasteboardSetAcceptDrop(ctx, a0); }
// The image is an unsigned id with type 8. The offset that goes with it is a property of its own,
// and either can be set first.
static void Get_PasteboardDragImage(QKExecutionContext &ctx, void *, uint32_t &a0) { QKPasteboardGetDragImage(ctx, a0); }
static void Set_PasteboardDragImage(QKExecutionContext &ctx, void *, uint32_t a0) { QKPasteboardSetDragImage(ctx, a0); }
// The reference to a pointer lets the operation answer with no offset at all, by way of null, and
// not just with a point of zero. Those are different answers: a point of 0,0 is an offset that was
// given. Only this record has type 31.
static void Get_PasteboardDragImageOffset(QKExecutionContext &ctx, void *, QKPoint *&a0) { QKPasteboardGetDragImageOffset(ctx, a0); }
// A null pointer can arrive here and is passed on unread. The operation must test it before using
// the coordinates, and a point that it wants to keep has to be copied, since the pointer is the
// caller's.
static void Set_PasteboardDragImageOffset(QKExecutionContext &ctx, void *, QKPoint *a0) { QKPasteboardSetDragImageOffset(ctx, a0); }
// A uint32_t that can hold several actions at once by way of its description, where dragaction
// names one. Its type_info is kQKPasteboardAllowableDragActionsTypeInfo, which is not the one used
// for the single action.
static void Get_PasteboardAllowableDragActions(QKExecutionContext &ctx, void *, uint32_t &a0) { QKPasteboardGetAllowableDragActions(ctx, a0); }
static void Set_PasteboardAllowableDragActions(QKExecutionContext &ctx, void *, uint32_t a0) { QKPasteboardSetAllowableDragActions(ctx, a0); }
// Here the target is not dropped: it carries the key. If a script asks for the entry text, the
// core passes that name as target, the cast turns it back into a QKNameRef, and the operation gets
// ctx, the name and a0. The cast is unchecked, so this getter must stay in a record with is_array
// set to true.
static void Get_PasteboardClipboardDataByKey(QKExecutionContext &ctx, void *target, QKValueRef &a0) { QKPasteboardGetClipboardDataByKey(ctx, static_cast<QKNameRef>(target), a0); }
// The key again comes in the target's slot and the value after it, so the setter writes one entry
// and the operation sees no others. Called without a key, it would pass a null or unrelated
// pointer on as a name.
static void Set_PasteboardClipboardDataByKey(QKExecutionContext &ctx, void *target, QKValueRef a0) { QKPasteboardSetClipboardDataByKey(ctx, static_cast<QKNameRef>(target), a0); }
// The drag data has the same two forms as the clipboard data. Its by-key row has index 226 in the
// table and its whole-value row index 228, and the clipboard's rows have the indices 225 and 227.
static void Get_PasteboardDragDataByKey(QKExecutionContext &ctx, void *target, QKValueRef &a0) { QKPasteboardGetDragDataByKey(ctx, static_cast<QKNameRef>(target), a0); }
// Calls the drag operation and not the clipboard one. The four by-key shims differ in few letters,
// and a copied line with the wrong operation would compile, since the signatures agree.
static void Set_PasteboardDragDataByKey(QKExecutionContext &ctx, void *target, QKValueRef a0) { QKPasteboardSetDragDataByKey(ctx, static_cast<QKNameRef>(target), a0); }
// The whole-value form ignores the target, while its by-key twin depends on it. Both rows have id
// 123 and type 0, so is_array and the accessors are what tell them apart.
static void Get_PasteboardClipboardData(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKPasteboardGetClipboardData(ctx, a0); }
// Replaces or changes the data as a whole, with the value's kind left open by QKValueRef. The
// operation has to reject a value that is not of a usable kind, as type 0 does not narrow it.
static void Set_PasteboardClipboardData(QKExecutionContext &ctx, void *, QKValueRef a0) { QKPasteboardSetClipboardData(ctx, a0); }
// Reads the drag data without a key. The two whole-value rows are the last of the pasteboard group
// and have to stay behind their by-key rows when the group is edited.
static void Get_PasteboardDragData(QKExecutionContext &ctx, void *, QKValueRef &a0) { QKPasteboardGetDragData(ctx, a0); }
static void Set_PasteboardDragData(QKExecutionContext &ctx, void *, QKValueRef a0) { QKPasteboardSetDragData(ctx, a0); }
// A uint32_t with type 8, so the limit is at most 4294967295. If it counts bytes, that is one less
// than 4 GiB, and a larger number has to be refused or cut before it gets here.
static void Get_GraphicsImageCacheLimit(QKExecutionContext &ctx, void *, uint32_t &a0) { QKGraphicsGetImageCacheLimit(ctx, a0); }
// Lowering the limit below the current use is possible in this call. Whether images are then
// dropped at once or at the next load depends on the graphics operation.
static void Set_GraphicsImageCacheLimit(QKExecutionContext &ctx, void *, uint32_t a0) { QKGraphicsSetImageCacheLimit(ctx, a0); }
// The use is reported in a uint32_t and cannot be set. It is a figure for the moment of the call
// and may have changed by the time a script compares it with the limit.
static void Get_GraphicsImageCacheUsage(QKExecutionContext &ctx, void *, uint32_t &a0) { QKGraphicsGetImageCacheUsage(ctx, a0); }
// A flag with id 628, the first record of the network group. It is a global setting and not one of
// a single socket, as no socket is named in the call.
static void Get_NetworkAllowDatagramBroadcasts(QKExecutionContext &ctx, void *, bool &a0) { QKNetworkGetAllowDatagramBroadcasts(ctx, a0); }
static void Set_NetworkAllowDatagramBroadcasts(QKExecutionContext &ctx, void *, bool a0) { QKNetworkSetAllowDatagramBroadcasts(ctx, a0); }
// Has no setter, since its record holds nullptr. The string is the one that the network operation
// gives at the time of the read, so a later transfer can change what the next read returns.
static void Get_NetworkUrlResponse(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKNetworkGetUrlResponse(ctx, a0); }
// The two proxies are strings with ids 155 for FTP and 157 for HTTP. They are set separately, and
// the record of the HTTP headers, id 156, comes after both.
static void Get_NetworkFtpProxy(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKNetworkGetFtpProxy(ctx, a0); }
static void Set_NetworkFtpProxy(QKExecutionContext &ctx, void *, QKStringRef a0) { QKNetworkSetFtpProxy(ctx, a0); }
// The proxy is returned as it is held, in one string. Splitting it into a host and a port is not
// done here, so both readers and the setter work with the same text.
static void Get_NetworkHttpProxy(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKNetworkGetHttpProxy(ctx, a0); }
static void Set_NetworkHttpProxy(QKExecutionContext &ctx, void *, QKStringRef a0) { QKNetworkSetHttpProxy(ctx, a0); }
// The headers are one string, which in HTTP has one header on each line. The shim does not split
// or check them, so line breaks within the text reach the operation unchanged.
static void Get_NetworkHttpHeaders(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKNetworkGetHttpHeaders(ctx, a0); }
// The text replaces or updates the headers as the operation decides. As it is a global setting, it
// remains for later requests until it is set again, unless the network module resets it.
static void Set_NetworkHttpHeaders(QKExecutionContext &ctx, void *, QKStringRef a0) { QKNetworkSetHttpHeaders(ctx, a0); }
// A double with type 9, unlike the timing settings of the interface, which are uint32_t. Take the
// unit from the network module, and do not copy a value from one of the other intervals.
static void Get_NetworkSocketTimeoutInterval(QKExecutionContext &ctx, void *, double &a0) { QKNetworkGetSocketTimeoutInterval(ctx, a0); }
// Zero, a negative number and an infinity are all possible arguments of a double. The operation
// has to decide which of them is an error and which, if any, means no timeout.
static void Set_NetworkSocketTimeoutInterval(QKExecutionContext &ctx, void *, double a0) { QKNetworkSetSocketTimeoutInterval(ctx, a0); }
// The default interface can be set as text, while the list of interfaces below is read-only. The
// records have ids 208 and 213.
static void Get_NetworkDefaultNetworkInterface(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKNetworkGetDefaultNetworkInterface(ctx, a0); }
static void Set_NetworkDefaultNetworkInterface(QKExecutionContext &ctx, void *, QKStringRef a0) { QKNetworkSetDefaultNetworkInterface(ctx, a0); }
// The interfaces come as one string and not in the count and array form. A script can pick a part
// of that text and hand it to the setter of the default interface.
static void Get_NetworkNetworkInterfaces(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKNetworkGetNetworkInterfaces(ctx, a0); }
// An int32_t with type 3, the only record with that code. The other plain int32_t properties have
// type 2, so take care not to align this one with them by habit.
static void Get_MathRandomSeed(QKExecutionContext &ctx, void *, int32_t &a0) { QKMathGetRandomSeed(ctx, a0); }
// The whole int32_t range, negative numbers included, is passed on. Seeding is global, so a script
// that sets the seed also affects the random numbers drawn elsewhere from the same generator.
static void Set_MathRandomSeed(QKExecutionContext &ctx, void *, int32_t a0) { QKMathSetRandomSeed(ctx, a0); }
// The script name is twelvehourtime, id 44, and the operation's name is shorter. It is one flag
// for the whole engine, so a handler that changes it changes the time format for others as well.
static void Get_DateTimeTwelveTime(QKExecutionContext &ctx, void *, bool &a0) { QKDateTimeGetTwelveTime(ctx, a0); }
static void Set_DateTimeTwelveTime(QKExecutionContext &ctx, void *, bool a0) { QKDateTimeSetTwelveTime(ctx, a0); }
// The certificates are given by one string with id 190. The shim does not open or check anything,
// so the text may name a file that does not exist.
static void Get_SecuritySslCertificates(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKSecurityGetSslCertificates(ctx, a0); }
// The setter stores or hands on text; it does not show whether a connection will accept the
// certificates. An error may therefore appear only when the next secure connection is made.
static void Set_SecuritySslCertificates(QKExecutionContext &ctx, void *, QKStringRef a0) { QKSecuritySetSslCertificates(ctx, a0); }
// The debugging settings begin here. Their ids, 79 to 83 for the trace settings and 184 to 188 for
// most of the rest, come in two runs that stand together in the table.
static void Get_DebuggingTraceAbort(QKExecutionContext &ctx, void *, bool &a0) { QKDebuggingGetTraceAbort(ctx, a0); }
static void Set_DebuggingTraceAbort(QKExecutionContext &ctx, void *, bool a0) { QKDebuggingSetTraceAbort(ctx, a0); }
// A uint32_t with type 5 among bools and strings. The delay is passed on as it is, and 0 is a
// possible value, so the operation must not take it as a missing argument.
static void Get_DebuggingTraceDelay(QKExecutionContext &ctx, void *, uint32_t &a0) { QKDebuggingGetTraceDelay(ctx, a0); }
static void Set_DebuggingTraceDelay(QKExecutionContext &ctx, void *, uint32_t a0) { QKDebuggingSetTraceDelay(ctx, a0); }
// Tracing has separate flags for abort and return, with ids 79 and 81. Both can be true at once,
// and the debugger has to decide which it looks at first.
static void Get_DebuggingTraceReturn(QKExecutionContext &ctx, void *, bool &a0) { QKDebuggingGetTraceReturn(ctx, a0); }
static void Set_DebuggingTraceReturn(QKExecutionContext &ctx, void *, bool a0) { QKDebuggingSetTraceReturn(ctx, a0); }
// The stack is named by a string. It can have been closed or renamed since it was set, so the
// debugger must look it up each time it needs it.
static void Get_DebuggingTraceStack(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKDebuggingGetTraceStack(ctx, a0); }
static void Set_DebuggingTraceStack(QKExecutionContext &ctx, void *, QKStringRef a0) { QKDebuggingSetTraceStack(ctx, a0); }
// An unsigned number with type 5, in contrast to the flags around it. The shim does not lower or
// reset it; a count that runs down has to be kept in the debugging module.
static void Get_DebuggingTraceUntil(QKExecutionContext &ctx, void *, uint32_t &a0) { QKDebuggingGetTraceUntil(ctx, a0); }
static void Set_DebuggingTraceUntil(QKExecutionContext &ctx, void *, uint32_t a0) { QKDebuggingSetTraceUntil(ctx, a0); }
// Id 187, whose record stands before those with ids 185 and 186. The flag is a bool, and the
// messages themselves are not part of this property.
static void Get_DebuggingMessageMessages(QKExecutionContext &ctx, void *, bool &a0) { QKDebuggingGetMessageMessages(ctx, a0); }
static void Set_DebuggingMessageMessages(QKExecutionContext &ctx, void *, bool a0) { QKDebuggingSetMessageMessages(ctx, a0); }
// The current context as text with id 185. The list of contexts is a separate, read-only property,
// id 186, so the choice can be changed here but the list cannot.
static void Get_DebuggingDebugContext(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKDebuggingGetDebugContext(ctx, a0); }
// The text chosen has to match a context that still exists when the operation looks it up.
// Contexts come and go as handlers run, so a string read earlier may no longer be valid.
static void Set_DebuggingDebugContext(QKExecutionContext &ctx, void *, QKStringRef a0) { QKDebuggingSetDebugContext(ctx, a0); }
// Read-only: the record's setter is nullptr. The text describes the contexts at the time of the
// call and is not updated afterwards.
static void Get_DebuggingExecutionContexts(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKDebuggingGetExecutionContexts(ctx, a0); }
// The breakpoints are exchanged as one block of text, so a script that wants to add one reads the
// string, extends it and sets it again. A change made between the read and the set would be lost.
static void Get_DebuggingBreakpoints(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKDebuggingGetBreakpoints(ctx, a0); }
// The new text is passed on whole. Entries that cannot be understood have to be dropped or
// reported by the operation, since no entry is looked at on its own here.
static void Set_DebuggingBreakpoints(QKExecutionContext &ctx, void *, QKStringRef a0) { QKDebuggingSetBreakpoints(ctx, a0); }
// Has the same text form as the breakpoints and id 188. As both pairs have equal signatures and
// neighbouring records, check that each record names the pair that fits its id.
static void Get_DebuggingWatchedVariables(QKExecutionContext &ctx, void *, QKStringRef &a0) { QKDebuggingGetWatchedVariables(ctx, a0); }
static void Set_DebuggingWatchedVariables(QKExecutionContext &ctx, void *, QKStringRef a0) { QKDebuggingSetWatchedVariables(ctx, a0); }
// The Dialog module takes the list before its count.
static void Get_DialogColorDialogColors(QKExecutionContext &ctx, void *, uint32_t &a0, QKStringRef *&a1) { QKDialogGetColorDialogColors(ctx, a1, a0); }
// The core passes the count first, as for dashes, and the shim turns the pair round. For three
// colours it is called with a0 as 3 and a1 as the array, and the operation gets the array and then
// 3. The template adapters keep the operation's own order of parameters, so they would not fit
// this property; the exchange has to be written by hand.
static void Set_DialogColorDialogColors(QKExecutionContext &ctx, void *, uint32_t a0, QKStringRef *a1) { QKDialogSetColorDialogColors(ctx, a1, a0); }

// Each row ties an id to a type code and two erased accessors. A type_info is present in the rows
// with type 21, 22 or 23 and null in the rest; a null setter marks a read-only property.
// Designated initializers must follow the order in which the fields are declared, so a new field
// goes into its declared place. The array is const and local to this file, and the function at the
// end hands it out. Rows with ids that occur once may be moved without changing which row is
// found.
static const QKPropertyInfo kQKGlobalPropertyRecords[] = {
    {.property = 9, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineCaseSensitive), .setter = Accessor(Set_EngineCaseSensitive), .has_effective = false, .is_array = false, .chunk_kind = 0}, // casesensitive
    {.property = 10, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineFormSensitive), .setter = Accessor(Set_EngineFormSensitive), .has_effective = false, .is_array = false, .chunk_kind = 0}, // formsensitive
    {.property = 11, .effective = false, .type = 2, .type_info = nullptr, .getter = Accessor(Get_EngineCenturyCutOff), .setter = Accessor(Set_EngineCenturyCutOff), .has_effective = false, .is_array = false, .chunk_kind = 0}, // centurycutoff
    {.property = 12, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineConvertOctals), .setter = Accessor(Set_EngineConvertOctals), .has_effective = false, .is_array = false, .chunk_kind = 0}, // convertoctals
    {.property = 13, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_EngineItemDelimiter), .setter = Accessor(Set_EngineItemDelimiter), .has_effective = false, .is_array = false, .chunk_kind = 0}, // itemdel
    {.property = 14, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_EngineColumnDelimiter), .setter = Accessor(Set_EngineColumnDelimiter), .has_effective = false, .is_array = false, .chunk_kind = 0}, // columndel
    {.property = 16, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_EngineRowDelimiter), .setter = Accessor(Set_EngineRowDelimiter), .has_effective = false, .is_array = false, .chunk_kind = 0}, // rowdel
    {.property = 15, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_EngineLineDelimiter), .setter = Accessor(Set_EngineLineDelimiter), .has_effective = false, .is_array = false, .chunk_kind = 0}, // linedel
    {.property = 18, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineWholeMatches), .setter = Accessor(Set_EngineWholeMatches), .has_effective = false, .is_array = false, .chunk_kind = 0}, // wholematches
    {.property = 19, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineUseSystemDate), .setter = Accessor(Set_EngineUseSystemDate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // usesystemdate
    {.property = 20, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineUseUnicode), .setter = Accessor(Set_EngineUseUnicode), .has_effective = false, .is_array = false, .chunk_kind = 0}, // useunicode
    {.property = 17, .effective = false, .type = 23, .type_info = &kQKEngineNumberFormatTypeInfo, .getter = Accessor(Get_EngineNumberFormat), .setter = Accessor(Set_EngineNumberFormat), .has_effective = false, .is_array = false, .chunk_kind = 0}, // numberformat
    {.property = 206, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_EngineScriptExecutionErrors), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // scriptexecutionerrors
    {.property = 207, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_EngineScriptParsingErrors), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // scriptparsingerrors
    {.property = 135, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineAllowInterrupts), .setter = Accessor(Set_EngineAllowInterrupts), .has_effective = false, .is_array = false, .chunk_kind = 0}, // allowinterrupts
    {.property = 136, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineExplicitVariables), .setter = Accessor(Set_EngineExplicitVariables), .has_effective = false, .is_array = false, .chunk_kind = 0}, // explicitvariables
    {.property = 137, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EnginePreserveVariables), .setter = Accessor(Set_EnginePreserveVariables), .has_effective = false, .is_array = false, .chunk_kind = 0}, // preservevariables
    {.property = 618, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_EngineStackLimit), .setter = Accessor(Set_EngineStackLimit), .has_effective = true, .is_array = false, .chunk_kind = 0}, // stacklimit
    {.property = 618, .effective = true, .type = 8, .type_info = nullptr, .getter = Accessor(Get_EngineEffectiveStackLimit), .setter = nullptr, .has_effective = true, .is_array = false, .chunk_kind = 0}, // effective stacklimit
    {.property = 144, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_EngineSecureMode), .setter = Accessor(Set_EngineSecureMode), .has_effective = false, .is_array = false, .chunk_kind = 0}, // securemode
    {.property = 617, .effective = false, .type = 21, .type_info = &kQKSecurityCategoriesTypeInfo, .getter = Accessor(Get_EngineSecurityCategories), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // securitycategories
    {.property = 616, .effective = false, .type = 21, .type_info = &kQKSecurityCategoriesTypeInfo, .getter = Accessor(Get_EngineSecurityPermissions), .setter = Accessor(Set_EngineSecurityPermissions), .has_effective = false, .is_array = false, .chunk_kind = 0}, // securitypermissions
    {.property = 50, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_EngineRecursionLimit), .setter = Accessor(Set_EngineRecursionLimit), .has_effective = false, .is_array = false, .chunk_kind = 0}, // recursionlimit
    {.property = 211, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_EngineAddress), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // address
    {.property = 212, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_EngineStacksInUse), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // libraries
    {.property = 214, .effective = false, .type = 35, .type_info = nullptr, .getter = Accessor(Get_EngineFontfilesInUse), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // fontfilesinuse
    {.property = 97, .effective = false, .type = 21, .type_info = &kQKPrintingPrinterFeaturesTypeInfo, .getter = Accessor(Get_PrintingPrinterFeatures), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // printerfeatures
    {.property = 96, .effective = false, .type = 23, .type_info = &kQKPrinterPrintDeviceOutputTypeInfo, .getter = Accessor(Get_PrintingPrinterOutput), .setter = Accessor(Set_PrintingPrinterOutput), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printeroutput
    {.property = 100, .effective = false, .type = 22, .type_info = &kQKPrintingPrinterOrientationTypeInfo, .getter = Accessor(Get_PrintingPrintPaperOrientation), .setter = Accessor(Set_PrintingPrintPaperOrientation), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printpaperorientation
    {.property = 108, .effective = false, .type = 23, .type_info = &kQKPrintingPrinterPageRangeTypeInfo, .getter = Accessor(Get_PrintingPrintRanges), .setter = Accessor(Set_PrintingPrintRanges), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printranges
    {.property = 99, .effective = false, .type = 16, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintPaperSize), .setter = Accessor(Set_PrintingPrintPaperSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printpapersize
    {.property = 101, .effective = false, .type = 9, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintPaperScale), .setter = Accessor(Set_PrintingPrintPaperScale), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printpaperscale
    {.property = 102, .effective = false, .type = 14, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintPaperRectangle), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // printpaperrect
    {.property = 103, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintTitle), .setter = Accessor(Set_PrintingPrintTitle), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printtitle
    {.property = 105, .effective = false, .type = 2, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintCopies), .setter = Accessor(Set_PrintingPrintCopies), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printcopies
    {.property = 106, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintCollate), .setter = Accessor(Set_PrintingPrintCollate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printcollate
    {.property = 104, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintColors), .setter = Accessor(Set_PrintingPrintColors), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printcolors
    {.property = 107, .effective = false, .type = 22, .type_info = &kQKPrintingPrintJobDuplexTypeInfo, .getter = Accessor(Get_PrintingPrintDuplex), .setter = Accessor(Set_PrintingPrintDuplex), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printduplex
    {.property = 109, .effective = false, .type = 26, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintPageNumber), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // printpagenumber
    {.property = 98, .effective = false, .type = 14, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintRectangle), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // printrect
    {.property = 95, .effective = false, .type = 12, .type_info = nullptr, .getter = Accessor(Get_PrintingPrinterSettings), .setter = Accessor(Set_PrintingPrinterSettings), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printersettings
    {.property = 94, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_PrintingPrinterName), .setter = Accessor(Set_PrintingPrinterName), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printername
    {.property = 87, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintFontTable), .setter = Accessor(Set_PrintingPrintFontTable), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printfonttable
    {.property = 89, .effective = false, .type = 16, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintGutters), .setter = Accessor(Set_PrintingPrintGutters), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printgutters
    {.property = 90, .effective = false, .type = 17, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintMargins), .setter = Accessor(Set_PrintingPrintMargins), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printmargins
    {.property = 92, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintRowsFirst), .setter = Accessor(Set_PrintingPrintRowsFirst), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printrowsfirst
    {.property = 93, .effective = false, .type = 9, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintScale), .setter = Accessor(Set_PrintingPrintScale), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printscale
    {.property = 86, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintCommand), .setter = Accessor(Set_PrintingPrintCommand), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printcommand
    {.property = 91, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintRotated), .setter = Accessor(Set_PrintingPrintRotated), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printrotated
    {.property = 88, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_PrintingPrintCardBorders), .setter = Accessor(Set_PrintingPrintCardBorders), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printcardborders
    {.property = 85, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_PrintingAvailablePrinters), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // availableprinters
    {.property = 195, .effective = false, .type = 22, .type_info = &kQKServerErrorModeTypeInfo, .getter = Accessor(Get_ServerErrorMode), .setter = Accessor(Set_ServerErrorMode), .has_effective = false, .is_array = false, .chunk_kind = 0}, // errormode
    {.property = 201, .effective = false, .type = 22, .type_info = &kQKServerOutputLineEndingsTypeInfo, .getter = Accessor(Get_ServerOutputLineEndings), .setter = Accessor(Set_ServerOutputLineEndings), .has_effective = false, .is_array = false, .chunk_kind = 0}, // outputlineendings
    {.property = 200, .effective = false, .type = 22, .type_info = &kQKServerOutputTextEncodingTypeInfo, .getter = Accessor(Get_ServerOutputTextEncoding), .setter = Accessor(Set_ServerOutputTextEncoding), .has_effective = false, .is_array = false, .chunk_kind = 0}, // outputtextencoding
    {.property = 202, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_ServerSessionSavePath), .setter = Accessor(Set_ServerSessionSavePath), .has_effective = false, .is_array = false, .chunk_kind = 0}, // sessionsavepath
    {.property = 203, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_ServerSessionLifetime), .setter = Accessor(Set_ServerSessionLifetime), .has_effective = false, .is_array = false, .chunk_kind = 0}, // sessionlifetime
    {.property = 204, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_ServerSessionCookieName), .setter = Accessor(Set_ServerSessionCookieName), .has_effective = false, .is_array = false, .chunk_kind = 0}, // sessioncookiename
    {.property = 205, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_ServerSessionId), .setter = Accessor(Set_ServerSessionId), .has_effective = false, .is_array = false, .chunk_kind = 0}, // sessionid
    {.property = 613, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_LegacySflRuntimeBehaviour), .setter = Accessor(Set_LegacySflRuntimeBehaviour), .has_effective = false, .is_array = false, .chunk_kind = 0}, // sflruntimebehaviour
    {.property = 124, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_LegacyHcImportStat), .setter = Accessor(Set_LegacyHcImportStat), .has_effective = false, .is_array = false, .chunk_kind = 0}, // hcimportstat
    {.property = 125, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_LegacyScriptTextFont), .setter = Accessor(Set_LegacyScriptTextFont), .has_effective = false, .is_array = false, .chunk_kind = 0}, // scripttextfont
    {.property = 126, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_LegacyScriptTextSize), .setter = Accessor(Set_LegacyScriptTextSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // scripttextsize
    {.property = 295, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyPrintTextAlign), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // textalign
    {.property = 296, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyTextFont), .setter = Accessor(Set_LegacyTextFont), .has_effective = false, .is_array = false, .chunk_kind = 0}, // textfont
    {.property = 297, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyTextHeight), .setter = Accessor(Set_LegacyTextHeight), .has_effective = false, .is_array = false, .chunk_kind = 0}, // textheight
    {.property = 298, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyTextSize), .setter = Accessor(Set_LegacyTextSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // textsize
    {.property = 655, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyPrintTextStyle), .setter = Accessor(Set_LegacyPrintTextStyle), .has_effective = false, .is_array = false, .chunk_kind = 0}, // textstyle
    {.property = 110, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyPrintTextAlign), .setter = Accessor(Set_LegacyPrintTextAlign), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printtextalign
    {.property = 111, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyTextFont), .setter = Accessor(Set_LegacyTextFont), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printtextfont
    {.property = 112, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyTextHeight), .setter = Accessor(Set_LegacyTextHeight), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printtextheight
    {.property = 113, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyTextSize), .setter = Accessor(Set_LegacyTextSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printtextsize
    {.property = 114, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_LegacyPrintTextStyle), .setter = Accessor(Set_LegacyPrintTextStyle), .has_effective = false, .is_array = false, .chunk_kind = 0}, // printtextstyle
    {.property = 27, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_LegacyStackFiles), .setter = Accessor(Set_LegacyStackFiles), .has_effective = false, .is_array = false, .chunk_kind = 0}, // stackfiles
    {.property = 366, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_LegacyMenuBar), .setter = Accessor(Set_LegacyMenuBar), .has_effective = false, .is_array = false, .chunk_kind = 0}, // menubar
    {.property = 147, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyEditMenus), .setter = Accessor(Set_LegacyEditMenus), .has_effective = false, .is_array = false, .chunk_kind = 0}, // editmenus
    {.property = 131, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_LegacyBufferMode), .setter = Accessor(Set_LegacyBufferMode), .has_effective = false, .is_array = false, .chunk_kind = 0}, // buffermode
    {.property = 134, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyMultiEffect), .setter = Accessor(Set_LegacyMultiEffect), .has_effective = false, .is_array = false, .chunk_kind = 0}, // multieffect
    {.property = 309, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_LegacyUserLevel), .setter = Accessor(Set_LegacyUserLevel), .has_effective = false, .is_array = false, .chunk_kind = 0}, // userlevel
    {.property = 315, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyUserModify), .setter = Accessor(Set_LegacyUserModify), .has_effective = false, .is_array = false, .chunk_kind = 0}, // usermodify
    {.property = 61, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyLongWindowTitles), .setter = Accessor(Set_LegacyLongWindowTitles), .has_effective = false, .is_array = false, .chunk_kind = 0}, // longwindowtitles
    {.property = 62, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyBlindTyping), .setter = Accessor(Set_LegacyBlindTyping), .has_effective = false, .is_array = false, .chunk_kind = 0}, // blindtyping
    {.property = 63, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyPowerKeys), .setter = Accessor(Set_LegacyPowerKeys), .has_effective = false, .is_array = false, .chunk_kind = 0}, // powerkeys
    {.property = 65, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyTextArrows), .setter = Accessor(Set_LegacyTextArrows), .has_effective = false, .is_array = false, .chunk_kind = 0}, // textarrows
    {.property = 68, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyScreenNoPixmaps), .setter = Accessor(Set_LegacyScreenNoPixmaps), .has_effective = false, .is_array = false, .chunk_kind = 0}, // screennopixmaps
    {.property = 70, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyLowResolutionTimers), .setter = Accessor(Set_LegacyLowResolutionTimers), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lowresolutiontimers
    {.property = 67, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_LegacyColormap), .setter = Accessor(Set_LegacyColormap), .has_effective = false, .is_array = false, .chunk_kind = 0}, // colormap
    {.property = 77, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyScreenVcSharedMemory), .setter = Accessor(Set_LegacyScreenVcSharedMemory), .has_effective = false, .is_array = false, .chunk_kind = 0}, // screenvcsharedmemory
    {.property = 78, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_LegacyVcPlayer), .setter = Accessor(Set_LegacyVcPlayer), .has_effective = false, .is_array = false, .chunk_kind = 0}, // vcplayer
    {.property = 167, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_LegacySoundChannel), .setter = Accessor(Set_LegacySoundChannel), .has_effective = false, .is_array = false, .chunk_kind = 0}, // soundchannel
    {.property = 285, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_LegacyMultiple), .setter = Accessor(Set_LegacyMultiple), .has_effective = false, .is_array = false, .chunk_kind = 0}, // multiple
    {.property = 286, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_LegacyMultiSpace), .setter = Accessor(Set_LegacyMultiSpace), .has_effective = false, .is_array = false, .chunk_kind = 0}, // multispace
    {.property = 115, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_InterfaceDialogData), .setter = Accessor(Set_InterfaceDialogData), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dialogdata
    {.property = 127, .effective = false, .type = 22, .type_info = &kQKInterfaceLookAndFeelTypeInfo, .getter = Accessor(Get_InterfaceLookAndFeel), .setter = Accessor(Set_InterfaceLookAndFeel), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lookandfeel
    {.property = 128, .effective = false, .type = 15, .type_info = nullptr, .getter = Accessor(Get_InterfaceScreenMouseLoc), .setter = Accessor(Set_InterfaceScreenMouseLoc), .has_effective = false, .is_array = false, .chunk_kind = 0}, // screenmouseloc
    {.property = 133, .effective = false, .type = 23, .type_info = &kQKInterfaceBackdropTypeInfo, .getter = Accessor(Get_InterfaceBackdrop), .setter = Accessor(Set_InterfaceBackdrop), .has_effective = false, .is_array = false, .chunk_kind = 0}, // backdrop
    {.property = 132, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceBufferHiddenImages), .setter = Accessor(Set_InterfaceBufferHiddenImages), .has_effective = false, .is_array = false, .chunk_kind = 0}, // bufferhiddenimages
    {.property = 138, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceSystemFileSelector), .setter = Accessor(Set_InterfaceSystemFileSelector), .has_effective = false, .is_array = false, .chunk_kind = 0}, // systemfileselector
    {.property = 139, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceSystemColorSelector), .setter = Accessor(Set_InterfaceSystemColorSelector), .has_effective = false, .is_array = false, .chunk_kind = 0}, // systemcolorselector
    {.property = 140, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceSystemPrintSelector), .setter = Accessor(Set_InterfaceSystemPrintSelector), .has_effective = false, .is_array = false, .chunk_kind = 0}, // systemprintselector
    {.property = 189, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceAllowInlineInput), .setter = Accessor(Set_InterfaceAllowInlineInput), .has_effective = false, .is_array = false, .chunk_kind = 0}, // allowinlineinput
    {.property = 119, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceDragDelta), .setter = Accessor(Set_InterfaceDragDelta), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dragdelta
    {.property = 142, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceStackFileType), .setter = Accessor(Set_InterfaceStackFileType), .has_effective = false, .is_array = false, .chunk_kind = 0}, // stackfiletype
    {.property = 196, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceIconMenu), .setter = Accessor(Set_InterfaceIconMenu), .has_effective = false, .is_array = false, .chunk_kind = 0}, // iconmenu
    {.property = 197, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_InterfaceStatusIcon), .setter = Accessor(Set_InterfaceStatusIcon), .has_effective = false, .is_array = false, .chunk_kind = 0}, // statusicon
    {.property = 199, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceStatusIconToolTip), .setter = Accessor(Set_InterfaceStatusIconToolTip), .has_effective = false, .is_array = false, .chunk_kind = 0}, // statusicontooltip
    {.property = 198, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceStatusIconMenu), .setter = Accessor(Set_InterfaceStatusIconMenu), .has_effective = false, .is_array = false, .chunk_kind = 0}, // statusiconmenu
    {.property = 194, .effective = false, .type = 22, .type_info = &kQKInterfaceProcessTypeTypeInfo, .getter = Accessor(Get_InterfaceProcessType), .setter = Accessor(Set_InterfaceProcessType), .has_effective = false, .is_array = false, .chunk_kind = 0}, // processtype
    {.property = 278, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_InterfaceFillBack), .setter = Accessor(Set_InterfaceFillBack), .has_effective = false, .is_array = false, .chunk_kind = 0}, // fillback
    {.property = 289, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_InterfacePenBack), .setter = Accessor(Set_InterfacePenBack), .has_effective = false, .is_array = false, .chunk_kind = 0}, // penback
    {.property = 276, .effective = false, .type = 23, .type_info = &kQKInterfaceNamedColorTypeInfo, .getter = Accessor(Get_InterfaceBrushColor), .setter = Accessor(Set_InterfaceBrushColor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // brushcolor
    {.property = 287, .effective = false, .type = 23, .type_info = &kQKInterfaceNamedColorTypeInfo, .getter = Accessor(Get_InterfacePenColor), .setter = Accessor(Set_InterfacePenColor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // pencolor
    {.property = 277, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceBrushPattern), .setter = Accessor(Set_InterfaceBrushPattern), .has_effective = false, .is_array = false, .chunk_kind = 0}, // brushpattern
    {.property = 288, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfacePenPattern), .setter = Accessor(Set_InterfacePenPattern), .has_effective = false, .is_array = false, .chunk_kind = 0}, // penpat
    {.property = 281, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceFilled), .setter = Accessor(Set_InterfaceFilled), .has_effective = false, .is_array = false, .chunk_kind = 0}, // filled
    {.property = 291, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfacePolySides), .setter = Accessor(Set_InterfacePolySides), .has_effective = false, .is_array = false, .chunk_kind = 0}, // polysides
    {.property = 284, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceLineSize), .setter = Accessor(Set_InterfaceLineSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // linesize
    {.property = 150, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceLineSize), .setter = Accessor(Set_InterfaceLineSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // penwidth
    {.property = 151, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceLineSize), .setter = Accessor(Set_InterfaceLineSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // penheight
    {.property = 521, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceRoundRadius), .setter = Accessor(Set_InterfaceRoundRadius), .has_effective = false, .is_array = false, .chunk_kind = 0}, // roundheight
    {.property = 519, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceStartAngle), .setter = Accessor(Set_InterfaceStartAngle), .has_effective = false, .is_array = false, .chunk_kind = 0}, // startangle
    {.property = 520, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceArcAngle), .setter = Accessor(Set_InterfaceArcAngle), .has_effective = false, .is_array = false, .chunk_kind = 0}, // arcangle
    {.property = 294, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceRoundEnds), .setter = Accessor(Set_InterfaceRoundEnds), .has_effective = false, .is_array = false, .chunk_kind = 0}, // roundends
    {.property = 527, .effective = false, .type = 40, .type_info = nullptr, .getter = Accessor(Get_InterfaceDashes), .setter = Accessor(Set_InterfaceDashes), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dashes
    {.property = 25, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceEditBackground), .setter = Accessor(Set_InterfaceEditBackground), .has_effective = false, .is_array = false, .chunk_kind = 0}, // editbackground
    {.property = 35, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceLockScreen), .setter = Accessor(Set_InterfaceLockScreen), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lockscreen
    {.property = 327, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceRecentCards), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // recentcards
    {.property = 328, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceRecentNames), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // backlist
    {.property = 162, .effective = false, .type = 23, .type_info = &kQKInterfaceNamedColorTypeInfo, .getter = Accessor(Get_InterfaceAccentColor), .setter = Accessor(Set_InterfaceAccentColor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // accentcolor
    {.property = 239, .effective = false, .type = 23, .type_info = &kQKInterfaceNamedColorTypeInfo, .getter = Accessor(Get_InterfaceHiliteColor), .setter = Accessor(Set_InterfaceHiliteColor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // hilitecolor
    {.property = 165, .effective = false, .type = 22, .type_info = &kQKInterfacePaintCompressionTypeInfo, .getter = Accessor(Get_InterfacePaintCompression), .setter = Accessor(Set_InterfacePaintCompression), .has_effective = false, .is_array = false, .chunk_kind = 0}, // paintcompression
    {.property = 173, .effective = false, .type = 23, .type_info = &kQKInterfaceNamedColorTypeInfo, .getter = Accessor(Get_InterfaceLinkColor), .setter = Accessor(Set_InterfaceLinkColor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // linkcolor
    {.property = 174, .effective = false, .type = 23, .type_info = &kQKInterfaceNamedColorTypeInfo, .getter = Accessor(Get_InterfaceLinkHiliteColor), .setter = Accessor(Set_InterfaceLinkHiliteColor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // linkhilitecolor
    {.property = 175, .effective = false, .type = 23, .type_info = &kQKInterfaceNamedColorTypeInfo, .getter = Accessor(Get_InterfaceLinkVisitedColor), .setter = Accessor(Set_InterfaceLinkVisitedColor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // linkvisitedcolor
    {.property = 176, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceUnderlineLinks), .setter = Accessor(Set_InterfaceUnderlineLinks), .has_effective = false, .is_array = false, .chunk_kind = 0}, // showgroups
    {.property = 169, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceSelectGroupedControls), .setter = Accessor(Set_InterfaceSelectGroupedControls), .has_effective = false, .is_array = false, .chunk_kind = 0}, // selectgroupedcontrols
    {.property = 468, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_InterfaceIcon), .setter = Accessor(Set_InterfaceIcon), .has_effective = false, .is_array = false, .chunk_kind = 0}, // icon
    {.property = 158, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceShowInvisibles), .setter = Accessor(Set_InterfaceShowInvisibles), .has_effective = false, .is_array = false, .chunk_kind = 0}, // showinvisibles
    {.property = 29, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceLockCursor), .setter = Accessor(Set_InterfaceLockCursor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lockcursor
    {.property = 30, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceLockErrorDialogs), .setter = Accessor(Set_InterfaceLockErrorDialogs), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lockerrordialogs
    {.property = 31, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceLockMenus), .setter = Accessor(Set_InterfaceLockMenus), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lockmenus
    {.property = 32, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceLockMessages), .setter = Accessor(Set_InterfaceLockMessages), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lockmessages
    {.property = 33, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceLockMoves), .setter = Accessor(Set_InterfaceLockMoves), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lockmoves
    {.property = 34, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceLockRecent), .setter = Accessor(Set_InterfaceLockRecent), .has_effective = false, .is_array = false, .chunk_kind = 0}, // lockrecent
    {.property = 161, .effective = false, .type = 34, .type_info = nullptr, .getter = Accessor(Get_InterfaceDefaultMenubar), .setter = Accessor(Set_InterfaceDefaultMenubar), .has_effective = false, .is_array = false, .chunk_kind = 0}, // defaultmenubar
    {.property = 143, .effective = false, .type = 23, .type_info = &kQKInterfaceStackFileVersionTypeInfo, .getter = Accessor(Get_InterfaceStackFileVersion), .setter = Accessor(Set_InterfaceStackFileVersion), .has_effective = false, .is_array = false, .chunk_kind = 0}, // stackfileversion
    {.property = 26, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceDefaultStack), .setter = Accessor(Set_InterfaceDefaultStack), .has_effective = false, .is_array = false, .chunk_kind = 0}, // defaultstack
    {.property = 22, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_InterfaceDefaultCursor), .setter = Accessor(Set_InterfaceDefaultCursor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // defaultcursor
    {.property = 21, .effective = false, .type = 28, .type_info = nullptr, .getter = Accessor(Get_InterfaceCursor), .setter = Accessor(Set_InterfaceCursor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // cursor
    {.property = 46, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceIdleRate), .setter = Accessor(Set_InterfaceIdleRate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // idlerate
    {.property = 47, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceIdleTicks), .setter = Accessor(Set_InterfaceIdleTicks), .has_effective = false, .is_array = false, .chunk_kind = 0}, // idleticks
    {.property = 49, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceBlinkRate), .setter = Accessor(Set_InterfaceBlinkRate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // blinkrate
    {.property = 51, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceRepeatRate), .setter = Accessor(Set_InterfaceRepeatRate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // repeatrate
    {.property = 52, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceRepeatDelay), .setter = Accessor(Set_InterfaceRepeatDelay), .has_effective = false, .is_array = false, .chunk_kind = 0}, // repeatdelay
    {.property = 53, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceTypingRate), .setter = Accessor(Set_InterfaceTypingRate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // typingrate
    {.property = 54, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceSyncRate), .setter = Accessor(Set_InterfaceSyncRate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // syncrate
    {.property = 55, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceEffectRate), .setter = Accessor(Set_InterfaceEffectRate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // effectrate
    {.property = 60, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceDoubleClickDelta), .setter = Accessor(Set_InterfaceDoubleClickDelta), .has_effective = false, .is_array = false, .chunk_kind = 0}, // doubleclickdelta
    {.property = 59, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceDoubleClickInterval), .setter = Accessor(Set_InterfaceDoubleClickInterval), .has_effective = false, .is_array = false, .chunk_kind = 0}, // doubleclickinterval
    {.property = 365, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceTooltipDelay), .setter = Accessor(Set_InterfaceTooltipDelay), .has_effective = false, .is_array = false, .chunk_kind = 0}, // tooltipdelay
    {.property = 64, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceNavigationArrows), .setter = Accessor(Set_InterfaceNavigationArrows), .has_effective = false, .is_array = false, .chunk_kind = 0}, // navigationarrows
    {.property = 66, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceExtendKey), .setter = Accessor(Set_InterfaceExtendKey), .has_effective = false, .is_array = false, .chunk_kind = 0}, // extendkey
    {.property = 69, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfacePointerFocus), .setter = Accessor(Set_InterfacePointerFocus), .has_effective = false, .is_array = false, .chunk_kind = 0}, // pointerfocus
    {.property = 166, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceEmacsKeyBindings), .setter = Accessor(Set_InterfaceEmacsKeyBindings), .has_effective = false, .is_array = false, .chunk_kind = 0}, // emacskeybindings
    {.property = 71, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceRaiseMenus), .setter = Accessor(Set_InterfaceRaiseMenus), .has_effective = false, .is_array = false, .chunk_kind = 0}, // raisemenus
    {.property = 72, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceActivatePalettes), .setter = Accessor(Set_InterfaceActivatePalettes), .has_effective = false, .is_array = false, .chunk_kind = 0}, // activatepalettes
    {.property = 73, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceHidePalettes), .setter = Accessor(Set_InterfaceHidePalettes), .has_effective = false, .is_array = false, .chunk_kind = 0}, // hidepalettes
    {.property = 74, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceRaisePalettes), .setter = Accessor(Set_InterfaceRaisePalettes), .has_effective = false, .is_array = false, .chunk_kind = 0}, // raisepalettes
    {.property = 193, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceRaiseWindows), .setter = Accessor(Set_InterfaceRaiseWindows), .has_effective = false, .is_array = false, .chunk_kind = 0}, // raisewindows
    {.property = 191, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceHideBackdrop), .setter = Accessor(Set_InterfaceHideBackdrop), .has_effective = false, .is_array = false, .chunk_kind = 0}, // hidebackdrop
    {.property = 56, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceDontUseNs), .setter = Accessor(Set_InterfaceDontUseNs), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dontusens
    {.property = 75, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceProportionalThumbs), .setter = Accessor(Set_InterfaceProportionalThumbs), .has_effective = false, .is_array = false, .chunk_kind = 0}, // proportionalthumbs
    {.property = 76, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceScreenSharedMemory), .setter = Accessor(Set_InterfaceScreenSharedMemory), .has_effective = false, .is_array = false, .chunk_kind = 0}, // screensharedmemory
    {.property = 129, .effective = false, .type = 9, .type_info = nullptr, .getter = Accessor(Get_InterfaceScreenGamma), .setter = Accessor(Set_InterfaceScreenGamma), .has_effective = false, .is_array = false, .chunk_kind = 0}, // screengamma
    {.property = 171, .effective = false, .type = 22, .type_info = &kQKInterfaceSelectionModeTypeInfo, .getter = Accessor(Get_InterfaceSelectionMode), .setter = Accessor(Set_InterfaceSelectionMode), .has_effective = false, .is_array = false, .chunk_kind = 0}, // selectionmode
    {.property = 170, .effective = false, .type = 23, .type_info = &kQKInterfaceNamedColorTypeInfo, .getter = Accessor(Get_InterfaceSelectionHandleColor), .setter = Accessor(Set_InterfaceSelectionHandleColor), .has_effective = false, .is_array = false, .chunk_kind = 0}, // selectionhandlecolor
    {.property = 172, .effective = false, .type = 14, .type_info = nullptr, .getter = Accessor(Get_InterfaceWindowBoundingRect), .setter = Accessor(Set_InterfaceWindowBoundingRect), .has_effective = false, .is_array = false, .chunk_kind = 0}, // windowboundingrect
    {.property = 163, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceJpegQuality), .setter = Accessor(Set_InterfaceJpegQuality), .has_effective = false, .is_array = false, .chunk_kind = 0}, // jpegquality
    {.property = 168, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceRelayerGroupedControls), .setter = Accessor(Set_InterfaceRelayerGroupedControls), .has_effective = false, .is_array = false, .chunk_kind = 0}, // relayergroupedcontrols
    {.property = 279, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceCentered), .setter = Accessor(Set_InterfaceCentered), .has_effective = false, .is_array = false, .chunk_kind = 0}, // centered
    {.property = 282, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceGrid), .setter = Accessor(Set_InterfaceGrid), .has_effective = false, .is_array = false, .chunk_kind = 0}, // grid
    {.property = 283, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceGridSize), .setter = Accessor(Set_InterfaceGridSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // gridsize
    {.property = 292, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceSlices), .setter = Accessor(Set_InterfaceSlices), .has_effective = false, .is_array = false, .chunk_kind = 0}, // slices
    {.property = 37, .effective = false, .type = 2, .type_info = nullptr, .getter = Accessor(Get_InterfaceBeepLoudness), .setter = Accessor(Set_InterfaceBeepLoudness), .has_effective = false, .is_array = false, .chunk_kind = 0}, // beeploudness
    {.property = 38, .effective = false, .type = 2, .type_info = nullptr, .getter = Accessor(Get_InterfaceBeepPitch), .setter = Accessor(Set_InterfaceBeepPitch), .has_effective = false, .is_array = false, .chunk_kind = 0}, // beeppitch
    {.property = 39, .effective = false, .type = 2, .type_info = nullptr, .getter = Accessor(Get_InterfaceBeepDuration), .setter = Accessor(Set_InterfaceBeepDuration), .has_effective = false, .is_array = false, .chunk_kind = 0}, // beepduration
    {.property = 40, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceBeepSound), .setter = Accessor(Set_InterfaceBeepSound), .has_effective = false, .is_array = false, .chunk_kind = 0}, // beepsound
    {.property = 146, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_InterfaceTool), .setter = Accessor(Set_InterfaceTool), .has_effective = false, .is_array = false, .chunk_kind = 0}, // tool
    {.property = 275, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceBrush), .setter = Accessor(Set_InterfaceBrush), .has_effective = false, .is_array = false, .chunk_kind = 0}, // brush
    {.property = 280, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceEraser), .setter = Accessor(Set_InterfaceEraser), .has_effective = false, .is_array = false, .chunk_kind = 0}, // eraser
    {.property = 293, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceSpray), .setter = Accessor(Set_InterfaceSpray), .has_effective = false, .is_array = false, .chunk_kind = 0}, // spray
    {.property = 634, .effective = false, .type = 9, .type_info = nullptr, .getter = Accessor(Get_InterfacePixelScale), .setter = Accessor(Set_InterfacePixelScale), .has_effective = false, .is_array = false, .chunk_kind = 0}, // pixelscale
    {.property = 635, .effective = false, .type = 9, .type_info = nullptr, .getter = Accessor(Get_InterfaceSystemPixelScale), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // systempixelscale
    {.property = 24, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceMoveSpeed), .setter = Accessor(Set_InterfaceMoveSpeed), .has_effective = false, .is_array = false, .chunk_kind = 0}, // movespeed
    {.property = 23, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_InterfaceDragSpeed), .setter = Accessor(Set_InterfaceDragSpeed), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dragspeed
    {.property = 636, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_InterfaceUsePixelScaling), .setter = Accessor(Set_InterfaceUsePixelScaling), .has_effective = false, .is_array = false, .chunk_kind = 0}, // usepixelscaling
    {.property = 637, .effective = false, .type = 9, .type_info = nullptr, .getter = Accessor(Get_InterfaceScreenPixelScale), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // screenpixelscale
    {.property = 638, .effective = false, .type = 38, .type_info = nullptr, .getter = Accessor(Get_InterfaceScreenPixelScales), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // screenpixelscales
    {.property = 130, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_FilesUMask), .setter = Accessor(Set_FilesUMask), .has_effective = false, .is_array = false, .chunk_kind = 0}, // umask
    {.property = 141, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesFileType), .setter = Accessor(Set_FilesFileType), .has_effective = false, .is_array = false, .chunk_kind = 0}, // filetype
    {.property = 145, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesSerialControlString), .setter = Accessor(Set_FilesSerialControlString), .has_effective = false, .is_array = false, .chunk_kind = 0}, // serialcontrolstring
    {.property = 154, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_FilesHideConsoleWindows), .setter = Accessor(Set_FilesHideConsoleWindows), .has_effective = false, .is_array = false, .chunk_kind = 0}, // hideconsolewindows
    {.property = 84, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesShellCommand), .setter = Accessor(Set_FilesShellCommand), .has_effective = false, .is_array = false, .chunk_kind = 0}, // shellcommand
    {.property = 43, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesDefaultFolder), .setter = Accessor(Set_FilesDefaultFolder), .has_effective = false, .is_array = false, .chunk_kind = 0}, // defaultfolder
    {.property = 620, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesEngineFolder), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // engine
    {.property = 624, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesHomeFolder), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // home
    {.property = 622, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesDocumentsFolder), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // documents
    {.property = 623, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesDesktopFolder), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // desktop
    {.property = 621, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_FilesTemporaryFolder), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // temporary
    {.property = 180, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_MultimediaRecordSampleSize), .setter = Accessor(Set_MultimediaRecordSampleSize), .has_effective = false, .is_array = false, .chunk_kind = 0}, // recordsamplesize
    {.property = 178, .effective = false, .type = 9, .type_info = nullptr, .getter = Accessor(Get_MultimediaRecordRate), .setter = Accessor(Set_MultimediaRecordRate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // recordrate
    {.property = 179, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_MultimediaRecordChannels), .setter = Accessor(Set_MultimediaRecordChannels), .has_effective = false, .is_array = false, .chunk_kind = 0}, // recordchannels
    {.property = 182, .effective = false, .type = 22, .type_info = &kQKMultimediaRecordFormatTypeInfo, .getter = Accessor(Get_MultimediaRecordFormat), .setter = Accessor(Set_MultimediaRecordFormat), .has_effective = false, .is_array = false, .chunk_kind = 0}, // recordformat
    {.property = 181, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_MultimediaRecordCompression), .setter = Accessor(Set_MultimediaRecordCompression), .has_effective = false, .is_array = false, .chunk_kind = 0}, // recordcompression
    {.property = 183, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_MultimediaRecordInput), .setter = Accessor(Set_MultimediaRecordInput), .has_effective = false, .is_array = false, .chunk_kind = 0}, // recordinput
    {.property = 42, .effective = false, .type = 22, .type_info = &kQKInterfacePlayDestinationTypeInfo, .getter = Accessor(Get_MultimediaPlayDestination), .setter = Accessor(Set_MultimediaPlayDestination), .has_effective = false, .is_array = false, .chunk_kind = 0}, // playdestination
    {.property = 41, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_MultimediaPlayLoudness), .setter = Accessor(Set_MultimediaPlayLoudness), .has_effective = false, .is_array = false, .chunk_kind = 0}, // playloudness
    {.property = 192, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_MultimediaQtIdleRate), .setter = Accessor(Set_MultimediaQtIdleRate), .has_effective = false, .is_array = false, .chunk_kind = 0}, // qtidlerate
    {.property = 57, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_MultimediaDontUseQt), .setter = Accessor(Set_MultimediaDontUseQt), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dontuseqt
    {.property = 58, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_MultimediaDontUseQtEffects), .setter = Accessor(Set_MultimediaDontUseQtEffects), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dontuseqteffects
    {.property = 177, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_MultimediaRecording), .setter = Accessor(Set_MultimediaRecording), .has_effective = false, .is_array = false, .chunk_kind = 0}, // recording
    {.property = 120, .effective = false, .type = 22, .type_info = &kQKPasteboardDragActionTypeInfo, .getter = Accessor(Get_PasteboardDragAction), .setter = Accessor(Set_PasteboardDragAction), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dragaction
    {.property = 116, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_PasteboardAcceptDrop), .setter = Accessor(Set_PasteboardAcceptDrop), .has_effective = false, .is_array = false, .chunk_kind = 0}, // acceptdrop
    {.property = 121, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_PasteboardDragImage), .setter = Accessor(Set_PasteboardDragImage), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dragimage
    {.property = 122, .effective = false, .type = 31, .type_info = nullptr, .getter = Accessor(Get_PasteboardDragImageOffset), .setter = Accessor(Set_PasteboardDragImageOffset), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dragimageoffset
    {.property = 117, .effective = false, .type = 21, .type_info = &kQKPasteboardAllowableDragActionsTypeInfo, .getter = Accessor(Get_PasteboardAllowableDragActions), .setter = Accessor(Set_PasteboardAllowableDragActions), .has_effective = false, .is_array = false, .chunk_kind = 0}, // allowabledragactions
    {.property = 123, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_PasteboardClipboardDataByKey), .setter = Accessor(Set_PasteboardClipboardDataByKey), .has_effective = false, .is_array = true, .chunk_kind = 0}, // clipboarddata by key
    {.property = 118, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_PasteboardDragDataByKey), .setter = Accessor(Set_PasteboardDragDataByKey), .has_effective = false, .is_array = true, .chunk_kind = 0}, // dragdata by key
    {.property = 123, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_PasteboardClipboardData), .setter = Accessor(Set_PasteboardClipboardData), .has_effective = false, .is_array = false, .chunk_kind = 0}, // clipboarddata
    {.property = 118, .effective = false, .type = 0, .type_info = nullptr, .getter = Accessor(Get_PasteboardDragData), .setter = Accessor(Set_PasteboardDragData), .has_effective = false, .is_array = false, .chunk_kind = 0}, // dragdata
    {.property = 209, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_GraphicsImageCacheLimit), .setter = Accessor(Set_GraphicsImageCacheLimit), .has_effective = false, .is_array = false, .chunk_kind = 0}, // imagecachelimit
    {.property = 210, .effective = false, .type = 8, .type_info = nullptr, .getter = Accessor(Get_GraphicsImageCacheUsage), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // imagecacheusage
    {.property = 628, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_NetworkAllowDatagramBroadcasts), .setter = Accessor(Set_NetworkAllowDatagramBroadcasts), .has_effective = false, .is_array = false, .chunk_kind = 0}, // allowdatagrambroadcasts
    {.property = 614, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_NetworkUrlResponse), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // urlresponse
    {.property = 155, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_NetworkFtpProxy), .setter = Accessor(Set_NetworkFtpProxy), .has_effective = false, .is_array = false, .chunk_kind = 0}, // ftpproxy
    {.property = 157, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_NetworkHttpProxy), .setter = Accessor(Set_NetworkHttpProxy), .has_effective = false, .is_array = false, .chunk_kind = 0}, // httpproxy
    {.property = 156, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_NetworkHttpHeaders), .setter = Accessor(Set_NetworkHttpHeaders), .has_effective = false, .is_array = false, .chunk_kind = 0}, // httpheaders
    {.property = 159, .effective = false, .type = 9, .type_info = nullptr, .getter = Accessor(Get_NetworkSocketTimeoutInterval), .setter = Accessor(Set_NetworkSocketTimeoutInterval), .has_effective = false, .is_array = false, .chunk_kind = 0}, // sockettimeoutinterval
    {.property = 208, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_NetworkDefaultNetworkInterface), .setter = Accessor(Set_NetworkDefaultNetworkInterface), .has_effective = false, .is_array = false, .chunk_kind = 0}, // defaultnetworkinterface
    {.property = 213, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_NetworkNetworkInterfaces), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // networkinterfaces
    {.property = 160, .effective = false, .type = 3, .type_info = nullptr, .getter = Accessor(Get_MathRandomSeed), .setter = Accessor(Set_MathRandomSeed), .has_effective = false, .is_array = false, .chunk_kind = 0}, // randomseed
    {.property = 44, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_DateTimeTwelveTime), .setter = Accessor(Set_DateTimeTwelveTime), .has_effective = false, .is_array = false, .chunk_kind = 0}, // twelvehourtime
    {.property = 190, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_SecuritySslCertificates), .setter = Accessor(Set_SecuritySslCertificates), .has_effective = false, .is_array = false, .chunk_kind = 0}, // sslcertificates
    {.property = 79, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_DebuggingTraceAbort), .setter = Accessor(Set_DebuggingTraceAbort), .has_effective = false, .is_array = false, .chunk_kind = 0}, // traceabort
    {.property = 80, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_DebuggingTraceDelay), .setter = Accessor(Set_DebuggingTraceDelay), .has_effective = false, .is_array = false, .chunk_kind = 0}, // tracedelay
    {.property = 81, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_DebuggingTraceReturn), .setter = Accessor(Set_DebuggingTraceReturn), .has_effective = false, .is_array = false, .chunk_kind = 0}, // tracereturn
    {.property = 82, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_DebuggingTraceStack), .setter = Accessor(Set_DebuggingTraceStack), .has_effective = false, .is_array = false, .chunk_kind = 0}, // tracestack
    {.property = 83, .effective = false, .type = 5, .type_info = nullptr, .getter = Accessor(Get_DebuggingTraceUntil), .setter = Accessor(Set_DebuggingTraceUntil), .has_effective = false, .is_array = false, .chunk_kind = 0}, // traceuntil
    {.property = 187, .effective = false, .type = 1, .type_info = nullptr, .getter = Accessor(Get_DebuggingMessageMessages), .setter = Accessor(Set_DebuggingMessageMessages), .has_effective = false, .is_array = false, .chunk_kind = 0}, // messagemessages
    {.property = 185, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_DebuggingDebugContext), .setter = Accessor(Set_DebuggingDebugContext), .has_effective = false, .is_array = false, .chunk_kind = 0}, // debugcontext
    {.property = 186, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_DebuggingExecutionContexts), .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0}, // executioncontexts
    {.property = 184, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_DebuggingBreakpoints), .setter = Accessor(Set_DebuggingBreakpoints), .has_effective = false, .is_array = false, .chunk_kind = 0}, // breakpoints
    {.property = 188, .effective = false, .type = 11, .type_info = nullptr, .getter = Accessor(Get_DebuggingWatchedVariables), .setter = Accessor(Set_DebuggingWatchedVariables), .has_effective = false, .is_array = false, .chunk_kind = 0}, // watchedvariables
    {.property = 633, .effective = false, .type = 35, .type_info = nullptr, .getter = Accessor(Get_DialogColorDialogColors), .setter = Accessor(Set_DialogColorDialogColors), .has_effective = false, .is_array = false, .chunk_kind = 0}, // colordialogcolors
};

// The array has no written size, so its length comes from its rows: total bytes divided by the
// bytes of one row. If a row is added or removed and kQKGlobalPropertyCount is not changed with
// it, the build stops here, before a loop with the wrong bound could miss a row or read past the
// end. The text of the message is fixed and has to be edited by hand. The check sees only the
// number, not a wrong id or type.
static_assert(sizeof kQKGlobalPropertyRecords / sizeof kQKGlobalPropertyRecords[0] == kQKGlobalPropertyCount, "253 records");

// Gives access to the table from outside while the array stays static. Accessor is not constexpr,
// so the language does not promise that the rows are filled in before other files' static
// initializers run. Call this once the program has started and not from such an initializer.
const QKPropertyInfo *QKGlobalPropertyTable() {
    // The array decays to a pointer to its first row, casesensitive with index 0, and its length
    // is lost. Callers have to take the bound from kQKGlobalPropertyCount: with 253 rows the last
    // valid index is 252, colordialogcolors. There is no end marker. The rows have static storage,
    // so the pointer stays valid for the life of the program and must not be freed.
    return kQKGlobalPropertyRecords;
}
