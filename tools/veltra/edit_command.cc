// edit_command.cc: edit append, modify and delete: check every unit, stage, then commit.
//
// Every check that reads the dictionary runs before the first unit is staged: staging a
// modify or delete marks its record at once, and from then on the library serves the record
// differently (a deleted id reads as the next record). A unit the library refuses stages
// nothing, but the units staged before it stay staged until a commit or a reload; so nothing
// is committed unless every unit was accepted, and the shell reloads the dictionary to drop
// them.
#include <iostream>
#include <memory>
#include <set>

#include "command_line.h"
#include "def_check.h"
#include "errors.h"
#include "groups.h"
#include "system.h"
#include "text.h"
#include "unit_file.h"

namespace veltra_host {

namespace {

enum class Operation { kAppend, kModify, kDelete };

const char* NameOf(Operation operation) {
  return operation == Operation::kAppend   ? "append"
         : operation == Operation::kModify ? "modify"
                                           : "delete";
}

uint32_t LibraryOperation(Operation operation) {
  return operation == Operation::kAppend   ? VELTRA_OP_APPEND
         : operation == Operation::kModify ? VELTRA_OP_MODIFY
                                           : VELTRA_OP_DELETE;
}

struct EditOptions {
  Operation operation = Operation::kAppend;
  std::vector<std::string> files;
  std::vector<int64_t> ids;              // modify: at most one; delete: any number
  std::optional<std::string> fields[8];  // from --wc, --def, ...; index 0 unused
  bool dry_run = false;
  bool keep_going = false;
};

struct Unit {
  std::string origin;
  Record record;        // what will be staged (UTF-8)
  std::string text;     // the unit text (GBK, CR LF) as staged
  std::string reason;   // why it is refused; empty while accepted
  std::string warning;  // something to know about an accepted unit
  int32_t new_id = 0;   // its record after the commit
};

std::string SixDigits(int64_t id) {
  std::string digits = std::to_string(id);
  return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

// The units of the command: those of the files, then the one of the options.
std::vector<UnitSource> Sources(const EditOptions& options) {
  std::vector<UnitSource> sources;
  for (const std::string& file : options.files) {
    for (UnitSource& unit : ReadUnitFile(file)) sources.push_back(std::move(unit));
  }
  bool any_field = false;
  for (int tag = 1; tag < 8; ++tag) any_field = any_field || options.fields[tag].has_value();
  if (options.operation == Operation::kDelete) {
    if (any_field) throw InputError("delete takes record ids (--id) or unit files, not fields");
    for (int64_t id : options.ids) {
      UnitSource unit{"--id " + std::to_string(id), {}};
      unit.fields[0] = std::to_string(id);
      sources.push_back(std::move(unit));
    }
  } else if (any_field || !options.ids.empty()) {
    UnitSource unit{"options", {}};
    for (int tag = 1; tag < 8; ++tag) unit.fields[tag] = options.fields[tag];
    if (options.operation == Operation::kModify) {
      if (options.ids.size() != 1) throw InputError("modify from options takes one --id");
      unit.fields[0] = std::to_string(options.ids.front());
    } else if (!options.ids.empty()) {
      throw InputError("append takes no --id: a new record gets its id at the commit");
    }
    sources.push_back(std::move(unit));
  }
  if (sources.empty()) {
    throw InputError(std::string("nothing to ") + NameOf(options.operation) +
                     ": give unit files or field options");
  }
  return sources;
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
void Complete(const UnitSource& source, Operation operation, const Dictionary& dictionary,
              std::set<int32_t>* edited, Unit* unit) {
  unit->origin = source.origin;
  if (operation == Operation::kAppend) {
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
  unit->record = dictionary.Read(id);
  unit->record.no = SixDigits(id);
  if (!edited->insert(id).second) {
    unit->reason = "record " + std::to_string(id) + " is edited by an earlier unit of this batch";
    return;
  }
  for (int tag = 1; tag < 8; ++tag) {
    const auto& given = source.fields[tag];
    if (!given) continue;
    if (operation == Operation::kModify) {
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
void Check(Operation operation, const Dictionary& dictionary, Unit* unit) {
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
  if (operation == Operation::kDelete) return;
  if (record.def.empty()) {
    unit->reason = "DEF is empty";
    return;
  }
  if (const auto error = CheckDef(ToGbk(record.def, "DEF"))) {
    unit->reason = std::string("DEF has ") + error->what + " at character " +
                   std::to_string(error->position + 1) + ": \"" + error->span + "\"";
    return;
  }
  if (operation != Operation::kAppend) return;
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

void Report(const Output& out, Operation operation, const std::vector<Unit>& units) {
  std::vector<std::vector<std::string>> rows = {{"unit", "from", "W_C", "W_E", "result"}};
  for (size_t i = 0; i < units.size(); ++i) {
    const Unit& unit = units[i];
    std::string result = unit.reason.empty() ? "accepted" : "refused: " + unit.reason;
    if (unit.reason.empty() && unit.new_id > 0)
      result += ", now record " + std::to_string(unit.new_id);
    if (!unit.warning.empty()) result += " (" + unit.warning + ")";
    rows.push_back({std::to_string(i + 1), unit.origin, unit.record.wc, unit.record.we,
                    unit.reason.empty() ? result : out.Paint(result, Style::kError)});
  }
  out.Heading(std::string(NameOf(operation)) + ": " + std::to_string(units.size()) +
              (units.size() == 1 ? " unit" : " units"));
  out.Columns(rows, 2, true);
}

// The one line for a commit that wrote nothing, from what the library said.
std::string CommitFailure(const std::vector<std::string>& said,
                          const std::filesystem::path& folder) {
  if (said.empty()) {
    return "the commit failed (an edit that leaves no record is refused); " + folder.string() +
           " is unchanged";
  }
  std::string why;
  bool changed = false;
  for (const std::string& line : said) {
    why += (why.empty() ? "" : "; ") + line;
    changed = changed || line.find("changed by another process") != std::string::npos;
  }
  if (changed) {
    return "the commit failed: Veltra.idx in " + folder.string() +
           " was changed by another process after veltra loaded it; nothing was written, and "
           "the dictionary is now loaded with that change: run the edit again";
  }
  return "the commit failed: " + why + "; " + folder.string() + " is unchanged";
}

int Edit(Session& session, const EditOptions& options) {
  Dictionary& dictionary = session.dictionary();
  const Output& out = session.out();
  const std::vector<UnitSource> sources = Sources(options);
  if (!options.dry_run && !sys::CanWrite(dictionary.folder() / "Veltra.idx")) {
    throw InputError("cannot write " + (dictionary.folder() / "Veltra.idx").string() +
                     "; nothing was staged");
  }

  // Everything that reads the dictionary first.
  std::vector<Unit> units(sources.size());
  std::set<int32_t> edited;
  for (size_t i = 0; i < sources.size(); ++i) {
    Complete(sources[i], options.operation, dictionary, &edited, &units[i]);
    Check(options.operation, dictionary, &units[i]);
  }
  auto refused = [&] {
    return std::count_if(units.begin(), units.end(),
                         [](const Unit& u) { return !u.reason.empty(); });
  };

  // Then staging, unit by unit, when every unit passed (or the user wants the rest anyway).
  bool staged_any = false;
  if (refused() == 0 || options.keep_going) {
    for (Unit& unit : units) {
      if (!unit.reason.empty()) continue;
      const bool accepted = LibraryCall([&] {
        return VSaveTempUnit(unit.text.data(), static_cast<uint16_t>(unit.text.size()),
                             LibraryOperation(options.operation)) != 0;
      });
      if (!accepted) unit.reason = RefusalReason(unit);
      staged_any = staged_any || accepted;
    }
  }

  const bool commit = !options.dry_run && staged_any && (refused() == 0 || options.keep_going);
  int32_t count = 0;
  if (commit) {
    if (sys::IsTerminal(2))
      std::cerr << "veltra: committing to " << dictionary.folder().string() << "\n";
    std::vector<std::string> said;
    count = dictionary.Commit(&said);
    if (count == 0) {
      // The library wrote nothing and kept what was staged; drop it, so that no later commit
      // of this session applies it. After another process's commit, the reload brings it in.
      dictionary.Reload();
      throw InputError(CommitFailure(said, dictionary.folder()));
    }
    for (Unit& unit : units) {
      if (!unit.reason.empty() || options.operation == Operation::kDelete) continue;
      const std::vector<unsigned char> stored = StoredUnit(unit.text);
      unit.new_id = LibraryCall([&] { return VSameRecordID(stored.data()); });
      if (unit.new_id > 0) {
        const Record now = dictionary.Read(unit.new_id);
        if (now.def != unit.record.def) {
          unit.warning = "its DEF reads back as \"" + now.def + "\"";
        }
        unit.record = now;
      }
    }
  } else if (staged_any) {
    // Drop what was staged, so that no later commit of this session applies it.
    dictionary.Reload();
  }

  if (out.json()) {
    Json list = Json::array();
    for (size_t i = 0; i < units.size(); ++i) {
      const Unit& unit = units[i];
      Json item = {{"unit", i + 1},
                   {"source", unit.origin},
                   {"accepted", unit.reason.empty()},
                   {"reason", unit.reason.empty() ? Json(nullptr) : Json(unit.reason)},
                   {"warning", unit.warning.empty() ? Json(nullptr) : Json(unit.warning)},
                   {"id", unit.new_id > 0 ? Json(unit.new_id) : Json(nullptr)},
                   {"record", RecordJson(unit.record)}};
      list.push_back(std::move(item));
    }
    out.Document({{"command", "edit"},
                  {"operation", NameOf(options.operation)},
                  {"dry_run", options.dry_run},
                  {"committed", commit},
                  {"record_count", dictionary.record_count()},
                  {"units", list}});
  } else {
    Report(out, options.operation, units);
    if (commit) {
      out.Line("committed: the dictionary holds " + std::to_string(count) + " records");
    }
  }
  const auto bad = refused();
  if (bad > 0) {
    Warn(std::to_string(bad) + " of " + std::to_string(units.size()) + " units refused; " +
         (commit ? "committed the others" : "nothing committed") +
         (options.keep_going ? "" : " (--keep-going commits the accepted ones)"));
    return kUsage;
  }
  if (options.dry_run) out.Line("dry run: every unit was accepted; nothing committed");
  return kFound;
}

void AddEdit(CLI::App* edit, Operation operation, const char* help, Action* action) {
  auto options = std::make_shared<EditOptions>();
  options->operation = operation;
  auto* command = edit->add_subcommand(NameOf(operation), help);
  command->add_option("files", options->files,
                      "Unit files (UTF-8 TAG=value lines, units separated by empty lines; "
                      "\"-\": standard input)");
  if (operation != Operation::kAppend) {
    command->add_option("--id", options->ids,
                        operation == Operation::kModify ? "The record to change with the options"
                                                        : "A record to delete (repeatable)");
  }
  if (operation != Operation::kDelete) {
    static constexpr const char* kFlags[8] = {nullptr, "--wc", "--gc", "--ec",
                                              "--we",  "--ge", "--ee", "--def"};
    for (int tag = 1; tag < 8; ++tag) {
      command->add_option(kFlags[tag], options->fields[tag],
                          std::string("The ") + kUnitTags[tag] + " of the unit");
    }
  }
  command->add_flag("--dry-run,-n", options->dry_run,
                    "Check and stage every unit, then drop them: nothing is committed");
  command->add_flag("--keep-going", options->keep_going,
                    "Commit the accepted units even when others are refused");
  command->callback([=] { *action = [=](Session& s) { return Edit(s, *options); }; });
}

}  // namespace

void AddEditCommands(CLI::App& app, Action* action) {
  auto* edit =
      app.add_subcommand("edit",
                         "Append, modify or delete records, then commit (Veltra.idx is rewritten; "
                         "record ids change)");
  edit->require_subcommand(1);
  AddEdit(edit, Operation::kAppend, "Add new records", action);
  AddEdit(edit, Operation::kModify,
          "Change records: a unit's NO. names the record, and its missing fields keep their "
          "values",
          action);
  AddEdit(edit, Operation::kDelete,
          "Delete records by id; a unit file's other fields must match the record", action);
}

}  // namespace veltra_host
