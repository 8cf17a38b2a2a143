// name_tables.h: the sememe and role name tables and the searches over them.
#pragma once

#include "engine/limits.h"
#include "files/whole_file.h"

namespace veltra {

using SememeNameTable = char[kSememeCount][kSememeSlot];
using RoleNameTable = char[kRoleCount][kRoleSlot];

// The two name tables of an engine, for the code that only needs to look names up or spell
// them (the DEF codec, the record cursor).
struct NameTables {
  const SememeNameTable* sememes = nullptr;
  const RoleNameTable* roles = nullptr;
  // False for a lookup that only wants to know: a name not found prints no message.
  bool report_missing = true;
};

// The name tables themselves, as read from VeltraCDR.idx.
struct NameTableSet {
  SememeNameTable sememes = {};
  RoleNameTable roles = {};
  NameTables view() const { return NameTables{&sememes, &roles}; }
};

// Reads VeltraCDR.idx from the current directory into *names. False, after a message and with
// both tables emptied, when the file breaks its format; when it cannot be opened or closed,
// see OnFileError.
bool ReadNameTables(NameTableSet* names, OnFileError on_error = OnFileError::kEndProcess);

// Binary search of the sorted sememe slots. Returns the slot index, or -1 (after printing
// the not-found message, when names.report_missing) when no slot equals name.
int FindSememe(const NameTables& names, const char* name);
// The same over the 73 role slots; the empty name is role 0.
int FindRole(const NameTables& names, const char* name);

// The 19 sememes the searches rest on, in KeySememes order.
extern const char* const kKeySememeNames[kKeySememeCount];

// Looks up every key sememe into keys (kKeySememeCount entries). A missing one is kNotFound16,
// which no stored DEF item holds, so the searches that rest on it find nothing; the not-found
// message is printed once, for the first. True when all were found.
bool ResolveKeySememes(const NameTables& names, uint16_t* keys);

}  // namespace veltra
