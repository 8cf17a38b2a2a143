// edit_staging.h: edits checked against the dictionary, then staged in the library.
//
// Every check that reads the dictionary runs before the first unit is staged: staging a
// modify or delete marks its record at once, and from then on the library serves the record
// differently (a deleted id reads as the next record). A unit the library refuses stages
// nothing, but the units staged before it stay staged until a commit or a reload. The
// command line and the web server both stage through here.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library.h"
#include "output.h"
#include "unit_file.h"

namespace veltra_host {

enum class Operation { kAppend, kModify, kDelete };

// "append", "modify" or "delete".
const char* NameOf(Operation operation);
// The operation of that name, or nothing.
std::optional<Operation> OperationNamed(const std::string& name);

struct Unit {
  Operation operation = Operation::kAppend;
  std::string origin;   // where it came from: "file:line", "options", "unit 2"
  int32_t edited = 0;   // modify and delete: the record it changes
  Record record;        // what will be staged (UTF-8)
  std::string text;     // the unit text (GBK, CR LF) as staged
  std::string reason;   // why it is refused; empty while accepted
  std::string warning;  // something to know about an accepted unit
  int32_t new_id = 0;   // its record after the commit
};

// Completes every unit from the dictionary (a modify keeps the fields it does not give) and
// checks it: text, lengths, the DEF, the record it names. staged: records that already have
// a staged edit, which a unit may not edit again. Stages nothing.
std::vector<Unit> CheckUnits(const std::vector<UnitSource>& sources, Operation operation,
                             const Dictionary& dictionary, const std::set<int32_t>& staged = {});

// The number of refused units.
size_t RefusedCount(const std::vector<Unit>& units);

// Stages the accepted units, in order; a unit the library refuses gets its reason. Returns
// the number staged.
size_t StageUnits(std::vector<Unit>& units);

// After a commit: the new id and record of each accepted unit that made a record.
void FindCommitted(std::vector<Unit>& units, const Dictionary& dictionary);

// One unit as the edit documents show it: unit (its number), source, accepted, reason,
// warning, id, record.
Json UnitJson(const Unit& unit, size_t number);
Json UnitsJson(const std::vector<Unit>& units);

}  // namespace veltra_host
