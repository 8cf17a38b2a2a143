// edit_command.cc: edit append, modify and delete: check every unit, stage, then commit.
//
// Nothing is committed unless every unit was accepted, and the shell reloads the dictionary
// to drop what a refused batch staged (edit_staging.h says why units stay staged).
#include <iostream>
#include <memory>

#include "command_line.h"
#include "edit_staging.h"
#include "errors.h"
#include "system.h"

namespace veltra_host {

namespace {

// Carries out edit append, modify and delete as one batch of units. AddEdit registers each
// operation with its own EditOptions, which parsing fills and the chosen Action hands to Edit.
// Edit gathers the units through Sources, has them all checked, stages them, and then either
// commits or reloads the dictionary to drop what was staged. With keep_going the accepted units
// are committed even when others are refused. Results are reported only after the commit or
// reload, so they describe the dictionary as it then stands.
struct EditOptions {
  Operation operation = Operation::kAppend;
  std::vector<std::string> files;
  std::vector<int64_t> ids;              // modify: at most one; delete: any number
  std::optional<std::string> fields[8];  // from --wc, --def, ...; index 0 unused
  bool dry_run = false;
  bool keep_going = false;
};

// The units of the command: those of the files, then the one of the options.
std::vector<UnitSource> Sources(const EditOptions& options) {
  // Units keep the order of the files and then of the options, and Report numbers them in that
  // order.
  std::vector<UnitSource> sources;
  for (const std::string& file : options.files) {
    for (UnitSource& unit : ReadUnitFile(file)) sources.push_back(std::move(unit));
  }
  bool any_field = false;
  for (int tag = 1; tag < 8; ++tag) any_field = any_field || options.fields[tag].has_value();
  // Each id becomes a unit of its own that holds only field 0, the record number. Its origin, such
  // as "--id 12", tells the user which argument a result belongs to.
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
  // Also reached when unit files were given but held no units.
  if (sources.empty()) {
    throw InputError(std::string("nothing to ") + NameOf(options.operation) +
                     ": give unit files or field options");
  }
  return sources;
}

// Shows one row per unit, refused ones included. A result may read "accepted, now record 57", with
// any warning after it in parentheses; new_id is shown only when it is above 0, so a dry run need
// not claim a number.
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
  // Tested first because the other two messages are built from what the library said.
  if (said.empty()) {
    return "the commit failed (an edit that leaves no record is refused); " + folder.string() +
           " is unchanged";
  }
  // This text says the other process's change is now loaded, which holds only because Edit reloads
  // the dictionary before it asks for the message.
  if (ChangedByAnotherProcess(said)) {
    return "the commit failed: Veltra.idx in " + folder.string() +
           " was changed by another process after veltra loaded it; nothing was written, and "
           "the dictionary is now loaded with that change: run the edit again";
  }
  return "the commit failed: " + OneLine(said) + "; " + folder.string() + " is unchanged";
}

// Returns kFound only when every unit was accepted. A refused unit gives kUsage even if the others
// were committed, and a failed commit leaves by InputError without a report.
int Edit(Session& session, const EditOptions& options) {
  Dictionary& dictionary = session.dictionary();
  const Output& out = session.out();
  // Runs before anything is checked or staged, so a mistake in the options costs nothing.
  const std::vector<UnitSource> sources = Sources(options);
  // Found out early, while there is nothing to undo. A dry run skips the test because it writes
  // nothing, so it also works on a read-only dictionary.
  if (!options.dry_run && !sys::CanWrite(dictionary.folder() / "Veltra.idx")) {
    throw InputError("cannot write " + (dictionary.folder() / "Veltra.idx").string() +
                     "; nothing was staged");
  }

  // Everything that reads the dictionary first; then staging, when every unit passed (or the
  // user wants the rest anyway).
  std::vector<Unit> units = CheckUnits(sources, options.operation, dictionary);
  size_t staged = 0;
  // Without keep_going a single refusal in the checks leaves staged at 0, and then there is
  // nothing to commit or to drop.
  if (RefusedCount(units) == 0 || options.keep_going) staged = StageUnits(units);

  // The refusals are counted again here because a unit may also be refused while staging; without
  // keep_going that too stops the commit.
  const bool commit =
      !options.dry_run && staged > 0 && (RefusedCount(units) == 0 || options.keep_going);
  int32_t count = 0;
  if (commit) {
    // Goes to standard error, and only when that is a terminal, so the JSON document on standard
    // output stays whole and logs stay free of it.
    if (sys::IsTerminal(2))
      std::cerr << "veltra: committing to " << dictionary.folder().string() << "\n";
    std::vector<std::string> said;
    // Returns the number of records now held, with 0 meaning failure; the library's messages
    // collect in said for CommitFailure.
    count = dictionary.Commit(&said);
    if (count == 0) {
      // The library wrote nothing and kept what was staged; drop it, so that no later commit
      // of this session applies it. After another process's commit, the reload brings it in.
      dictionary.Reload();
      throw InputError(CommitFailure(said, dictionary.folder()));
    }
    // A commit changes record ids, so the new ones can be looked up only now, and must be before
    // the report that shows them.
    FindCommitted(units, dictionary);
  } else if (staged > 0) {
    // Drop what was staged, so that no later commit of this session applies it.
    dictionary.Reload();
  }

  if (out.json()) {
    out.Document({{"command", "edit"},
                  {"operation", NameOf(options.operation)},
                  {"dry_run", options.dry_run},
                  {"committed", commit},
                  {"record_count", dictionary.record_count()},
                  {"units", UnitsJson(units)}});
  } else {
    Report(out, options.operation, units);
    if (commit) {
      out.Line("committed: the dictionary holds " + std::to_string(count) + " records");
    }
  }
  // Refusals are summed up for JSON output too, after the document. With 1 of 3 units refused and
  // no keep_going, the warning reads "1 of 3 units refused; nothing committed" and then names the
  // option that would commit the rest.
  const size_t bad = RefusedCount(units);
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
  // The parser stores references to these fields, so they must live on after this function
  // returns. The callback's copy of the shared pointer keeps them alive during parsing, and the
  // Action's copy keeps them until the work has run.
  auto options = std::make_shared<EditOptions>();
  options->operation = operation;
  auto* command = edit->add_subcommand(NameOf(operation), help);
  command->add_option("files", options->files,
                      "Unit files (UTF-8 TAG=value lines, units separated by empty lines; "
                      "\"-\": standard input)");
  // Append has no --id option at all. For modify the option accepts several ids here, and Sources
  // enforces the limit of one.
  if (operation != Operation::kAppend) {
    command->add_option("--id", options->ids,
                        operation == Operation::kModify ? "The record to change with the options"
                                                        : "A record to delete (repeatable)");
  }
  if (operation != Operation::kDelete) {
    // The index is the unit's tag number, shared with fields and kUnitTags, so the three must keep
    // the same order. Index 0, the record number, has no flag here because it comes from --id.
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
  // CLI11 calls this while parsing. It only stores the work, so Edit starts after all options,
  // global ones included, have been read.
  command->callback([=] { *action = [=](Session& s) { return Edit(s, *options); }; });
}

}  // namespace

void AddEditCommands(CLI::App& app, Action* action) {
  auto* edit =
      app.add_subcommand("edit",
                         "Append, modify or delete records, then commit (Veltra.idx is rewritten; "
                         "record ids change)");
  // A bare "edit" is thus a usage error rather than a command that does nothing.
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
