// edit_staging.cc: completing, checking and staging edited units.
#include "edit_staging.h"

#include <algorithm>
#include <string_view>

#include "def_check.h"
#include "errors.h"
#include "groups.h"
#include "text.h"

namespace veltra_host {

namespace {

// Why staging refuses a DEF, for people: where, and what is wrong.
std::string DefErrorReason(const DefError& error) {
  const std::string at = "at character " + std::to_string(error.position + 1);
  if (error.kind == std::string_view(kStoredOtherwise)) return "DEF, " + at + ": " + error.what;
  return "DEF has " + error.what + " " + at + ": \"" + error.span + "\"";
}

uint32_t LibraryOperation(Operation operation) {
  return operation == Operation::kAppend   ? VELTRA_OP_APPEND
         : operation == Operation::kModify ? VELTRA_OP_MODIFY
                                           : VELTRA_OP_DELETE;
}

std::string SixDigits(int64_t id) {
  std::string digits = std::to_string(id);
  return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

// The record id a NO. value names, or 0.
int32_t IdOf(const std::optional<std::string>& no, const Dictionary& dictionary) {
  if (!no || no->empty() || no->size() > 9 ||
      no->find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const int64_t id = std::stoll(*no);
  return dictionary.IsRecord(id) ? static_cast<int32_t>(id) : 0;
}

// The record a unit stands for, from the dictionary's current record for modify and delete.
// Sets unit.reason when it cannot be had.
void Complete(const UnitSource& source, const Dictionary& dictionary,
              const std::set<int32_t>& staged, std::set<int32_t>* edited, Unit* unit) {
  unit->origin = source.origin;
  if (unit->operation == Operation::kAppend) {
    // A new record names none: 000000 can never be taken for an existing record.
    for (int tag = 1; tag < 8; ++tag)
      RecordField(unit->record, tag) = source.fields[tag].value_or("");
    unit->record.no = "000000";
    return;
  }
  const int32_t id = IdOf(source.fields[0], dictionary);
  if (id == 0) {
    unit->reason = "NO. must name a record, 1 to " + std::to_string(dictionary.record_count()) +
                   (source.fields[0] ? ", not \"" + *source.fields[0] + "\"" : " (it has none)");
    return;
  }
  // A staged delete makes the library read the record as its neighbour: never start from it.
  if (staged.count(id) > 0) {
    unit->reason = "record " + std::to_string(id) +
                   " already has a staged edit; commit or discard the staged edits first";
    return;
  }
  unit->edited = id;
  unit->record = dictionary.Read(id);
  unit->record.no = SixDigits(id);
  if (!edited->insert(id).second) {
    unit->reason = "record " + std::to_string(id) + " is edited by an earlier unit of this batch";
    return;
  }
  for (int tag = 1; tag < 8; ++tag) {
    const auto& given = source.fields[tag];
    if (!given) continue;
    if (unit->operation == Operation::kModify) {
      RecordField(unit->record, tag) = *given;
    } else if (*given != RecordField(unit->record, tag)) {
      // A delete that quotes the record must quote the right one: ids move at every commit.
      unit->reason = std::string("record ") + std::to_string(id) + " has " + kUnitTags[tag] +
                     " \"" + RecordField(unit->record, tag) + "\", not \"" + *given + "\"";
      return;
    }
  }
}

// Checks what the host can check before staging: text, lengths, the DEF.
void Check(const Dictionary& dictionary, Unit* unit) {
  if (!unit->reason.empty()) return;
  const Record& record = unit->record;
  for (int tag = 1; tag < 8; ++tag) {
    if (RecordField(record, tag).find_first_of("\r\n") != std::string::npos) {
      unit->reason = std::string(kUnitTags[tag]) + " holds a line break";
      return;
    }
  }
  try {
    unit->text = UnitText(record);
  } catch (const InputError& error) {
    unit->reason = error.what();
    return;
  }
  if (unit->text.size() > VELTRA_MAX_UNIT_LENGTH) {
    unit->reason = "the unit is longer than the " + std::to_string(VELTRA_MAX_UNIT_LENGTH) +
                   " bytes a unit may take";
    return;
  }
  if (unit->operation == Operation::kDelete) return;
  // The DEF as the compiler checks it, and as veltra verify does.
  if (const auto error = FindDefError(ToGbk(record.def, "DEF"))) {
    unit->reason = DefErrorReason(*error);
    return;
  }
  if (unit->operation != Operation::kAppend) return;
  // The commit replaces a record equal in W_C, DEF and W_E to a new one: say which.
  for (int32_t id : EveryRecordOf(ToGbk(record.wc, "W_C"), false)) {
    const Record same = dictionary.Read(id);
    if (same.def == record.def && same.we == record.we) {
      unit->warning = "the commit replaces record " + std::to_string(id) +
                      ", which has the same W_C, DEF and W_E";
    }
  }
}

// Why the library refused a unit the host's checks passed: the only limits left are the
// packed record's 255 bytes and what the DEF encoder can store.
std::string RefusalReason(const Unit& unit) {
  size_t bytes = 11;  // the packed record's head
  for (int tag = 1; tag < 7; ++tag) bytes += ToGbk(RecordField(unit.record, tag), "").size();
  const std::string def = ToGbk(unit.record.def, "DEF");
  bytes += 1 + 4 * (1 + std::count(def.begin(), def.end(), ','));
  if (bytes > 255) {
    return "the record takes about " + std::to_string(bytes) +
           " bytes packed, more than the 255 a record may take";
  }
  return "the library cannot store this DEF (more than 15 items, extra text of 64 bytes or "
         "more, or \"<>\" without a role)";
}

}  // namespace

const char* NameOf(Operation operation) {
  return operation == Operation::kAppend   ? "append"
         : operation == Operation::kModify ? "modify"
                                           : "delete";
}

std::optional<Operation> OperationNamed(const std::string& name) {
  for (Operation operation : {Operation::kAppend, Operation::kModify, Operation::kDelete}) {
    if (name == NameOf(operation)) return operation;
  }
  return std::nullopt;
}

std::vector<Unit> CheckUnits(const std::vector<UnitSource>& sources, Operation operation,
                             const Dictionary& dictionary, const std::set<int32_t>& staged) {
  std::vector<Unit> units(sources.size());
  std::set<int32_t> edited;
  for (size_t i = 0; i < sources.size(); ++i) {
    units[i].operation = operation;
    Complete(sources[i], dictionary, staged, &edited, &units[i]);
    Check(dictionary, &units[i]);
  }
  return units;
}

size_t RefusedCount(const std::vector<Unit>& units) {
  return std::count_if(units.begin(), units.end(),
                       [](const Unit& unit) { return !unit.reason.empty(); });
}

size_t StageUnits(std::vector<Unit>& units) {
  size_t staged = 0;
  for (Unit& unit : units) {
    if (!unit.reason.empty()) continue;
    const bool accepted = LibraryCall([&] {
      return VSaveTempUnit(unit.text.data(), static_cast<uint16_t>(unit.text.size()),
                           LibraryOperation(unit.operation)) != 0;
    });
    if (accepted) {
      ++staged;
    } else {
      unit.reason = RefusalReason(unit);
    }
  }
  return staged;
}

void FindCommitted(std::vector<Unit>& units, const Dictionary& dictionary) {
  for (Unit& unit : units) {
    if (!unit.reason.empty() || unit.operation == Operation::kDelete) continue;
    const std::vector<unsigned char> stored = StoredUnit(unit.text);
    unit.new_id = LibraryCall([&] { return VSameRecordID(stored.data()); });
    if (unit.new_id > 0) {
      const Record now = dictionary.Read(unit.new_id);
      if (now.def != unit.record.def) unit.warning = "its DEF reads back as \"" + now.def + "\"";
      unit.record = now;
    }
  }
}

Json UnitJson(const Unit& unit, size_t number) {
  return {{"unit", number},
          {"source", unit.origin},
          {"accepted", unit.reason.empty()},
          {"reason", unit.reason.empty() ? Json(nullptr) : Json(unit.reason)},
          {"warning", unit.warning.empty() ? Json(nullptr) : Json(unit.warning)},
          {"id", unit.new_id > 0 ? Json(unit.new_id) : Json(nullptr)},
          {"record", RecordJson(unit.record)}};
}

Json UnitsJson(const std::vector<Unit>& units) {
  Json list = Json::array();
  for (size_t i = 0; i < units.size(); ++i) list.push_back(UnitJson(units[i], i + 1));
  return list;
}

}  // namespace veltra_host
