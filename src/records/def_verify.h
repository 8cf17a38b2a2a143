// def_verify.h: the pieces of the DEF checker, which finds the first error in a DEF text.
//
// The checker reads a DEF the way the encoder does (records/def_codec.h) but only to report
// where it goes wrong: an empty item, a role or sememe name not in the tables, or the same
// item written twice.
#pragma once

#include <cstdint>

#include "files/name_tables.h"

namespace veltra {

// Items the checker remembers for the duplicate test; later items are still checked for
// empty items and unknown names.
constexpr int kVerifyItems = 16;
// Sememe value of an item with no sememe part (such as "role=" or "role=<>"): it was not
// looked up, so it has no index.
constexpr int32_t kNoSememe = -2;
// Codes of FindDuplicateItem at or above this name a role: code - kRoleDuplicate.
constexpr int32_t kRoleDuplicate = 100000;

// Cuts the working copy (length bytes, NUL-terminated) down to its list of items: a text
// that starts with "{" loses its last byte and the list starts after the "{"; otherwise a
// text with "(" is cut at the last "," before the first "(", so the extra text is not
// checked. A "(" with no "," before it leaves the whole text as the list. Returns the
// offset of the list in the text.
int32_t StripDefForm(char* text, int32_t length);

// Cuts the item at *next off the NUL-terminated list, in place. An item that starts with
// "," is empty: returns false and changes nothing. Otherwise the comma after the item (if
// any) becomes NUL and *next moves past it; *role is the text before the first "=" (empty
// when there is none), *symbol the value of up to two non-letter bytes in front of the
// sememe (0, c, or c1 * 256 + c2, each as a signed byte) and *sememe the rest of the item.
// Returns whether a comma followed the item.
bool ReadDefItem(char* list, int32_t* next, const char** sememe, const char** role,
                 int32_t* symbol);

// The first pair of the count items with equal sememe, role and symbol values: role +
// kRoleDuplicate when the role is not 0, else the sememe index; -1 when there is none.
// Items with an unknown name (-1) and items with neither role nor sememe take no part.
int32_t FindDuplicateItem(int32_t count, const int32_t* sememes, const int32_t* roles,
                          const int32_t* symbols);

// The span of the duplicate named by code in the NUL-terminated text of length bytes: from
// the byte before the name's first occurrence (0 when it starts the text) to the first ","
// after its second occurrence, or to the end of the text.
void LocateDuplicate(const NameTables& names, const char* text, int32_t length, int32_t* position,
                     int32_t* error_length, int32_t code);

// The first error of the DEF text (length bytes, up to a NUL among them) as VVerifyDEF
// reports it: true, with the span it points at, when there is one.
bool VerifyDef(const NameTables& names, const char* text, int32_t length, int32_t* position,
               int32_t* error_length);

}  // namespace veltra
