// info_commands.cc: stats, verify and export on the command line.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

#include "command_line.h"
#include "def_check.h"
#include "errors.h"
#include "statistics.h"
#include "system.h"
#include "text.h"

namespace veltra_host {

namespace {

// Runs the stats, verify and export commands. AddInfoCommands registers them with callbacks that
// only store an action, so the work starts when that action is called with a Session. Each handler
// gets the dictionary from the session, writes either one JSON document or readable text, and
// returns an exit code that tells a result from an empty or faulty one.
int Stats(Session& session) {
  const Dictionary& dictionary = session.dictionary();
  const std::vector<Statistic> counts = Statistics(dictionary);
  const Output& out = session.out();
  if (out.json()) {
    out.Document(StatsJson(dictionary, counts));
  } else {
    std::vector<std::vector<std::string>> rows = {
        {"dictionary", dictionary.folder().string()},
        {"records", std::to_string(dictionary.record_count())}};
    for (const Statistic& count : counts)
      rows.push_back({count.label, std::to_string(count.value)});
    out.Columns(rows, 0, false);
  }
  return dictionary.record_count() > 0 ? kFound : kNotFound;
}

// Checks the DEF in GBK, as staging does, but reports in UTF-8. A DEF with an error returns
// kNotFound, so a script can tell it from a sound one without reading the output.
int Verify(Session& session, const std::vector<std::string>& words) {
  // Called for its effect, with the result unused: the check below needs the dictionary's names.
  session.dictionary();
  std::string def;
  // A DEF given as several arguments is joined with single spaces: "a," and "b" become "a, b".
  for (const std::string& word : words) def += (def.empty() ? "" : " ") + word;
  const std::optional<DefError> error = FindDefError(ToGbk(def, "the DEF"));
  const Output& out = session.out();
  if (out.json()) {
    out.Document(VerifyJson(def, error));
  } else if (!error) {
    out.Line("DEF is sound: " + def);
  } else {
    // The message's first line heads the DEF, marked in place; its further lines (the forms
    // written and stored) follow.
    const size_t line_end = std::min(error->what.find('\n'), error->what.size());
    // position counts from 0, people count from 1. Without a line break find gives npos, so
    // line_end is the full size and the whole message is printed here.
    out.Line("DEF has an error at character " + std::to_string(error->position + 1) + ": " +
             error->what.substr(0, line_end));
    out.Line("  " + error->before + out.Paint(error->span, Style::kError) + error->after);
    // Padding goes by display width, not bytes: 人 is three bytes in UTF-8 but fills two columns.
    // An empty span still gets one caret.
    out.Line("  " + std::string(DisplayWidth(error->before), ' ') +
             std::string(std::max<size_t>(DisplayWidth(error->span), 1), '^'));
    if (line_end < error->what.size()) out.Line(error->what.substr(line_end + 1));
  }
  if (!error) return kFound;
  Warn("the DEF has an error");
  return kNotFound;
}

struct ExportOptions {
  std::string output;
  bool gbk = false;
};

// Writes one tag=value line per field and a blank line after each record, with plain LF line ends.
std::string ToReadable(const std::vector<Record>& records) {
  std::string text;
  for (const Record& record : records) {
    for (int tag = 0; tag < 8; ++tag) {
      text += std::string(kUnitTags[tag]) + "=" + RecordField(record, tag) + "\n";
    }
    text += "\n";
  }
  return text;
}

int Export(Session& session, const ExportOptions& options) {
  const Dictionary& dictionary = session.dictionary();
  const Output& out = session.out();
  if (options.gbk && options.output.empty() && sys::IsTerminal(1)) {
    throw InputError("--gbk writes GBK bytes; give --output FILE or redirect standard output");
  }
  std::string exported;
  // One call gives both forms: the library's own bytes in exported, and the parsed records used
  // for the count, the JSON and the readable text.
  const std::vector<Record> records = ExportRecords(&exported);
  std::string text;
  if (out.json()) {
    text = ExportJson(dictionary, records).dump(2, ' ', false) + "\n";
  } else {
    text = options.gbk ? exported : ToReadable(records);
  }
  WriteText(text, options.output);
  if (!options.output.empty() && !out.json()) {
    std::cerr << "veltra: wrote " << records.size() << " records to " << options.output << "\n";
  }
  return records.empty() ? kNotFound : kFound;
}

}  // namespace

// The callbacks keep a copy of the action pointer, so what it points to must live until parsing is
// done.
void AddInfoCommands(CLI::App& app, Action* action) {
  app.add_subcommand("stats", "Count the records and the distinct words and definitions")
      ->callback([=] { *action = Stats; });
  {
    // Shared ownership keeps the words alive after this function returns: the parser fills them
    // later, and the stored action reads them later still.
    auto words = std::make_shared<std::vector<std::string>>();
    auto* command = app.add_subcommand(
        "verify",
        "Check a DEF as an edit is checked: the dictionary's names (an empty item, a name not "
        "in the tables, a repeated item), then whether it would be stored as written; shows "
        "the error in place");
    command->add_option("def", *words, "The DEF text, for example \"human|人,*cure|医治\"")
        ->required();
    command->callback([=] { *action = [=](Session& s) { return Verify(s, *words); }; });
  }
  {
    auto options = std::make_shared<ExportOptions>();
    auto* command = app.add_subcommand(
        "export", "Write every record as text units (UTF-8; with --json, one document)");
    command->add_option("--output,-o", options->output, "Write to this file, not to the terminal");
    command->add_flag("--gbk", options->gbk,
                      "Keep the library's own bytes (GBK, CR LF), as Veltra.txt holds them");
    command->callback([=] { *action = [=](Session& s) { return Export(s, *options); }; });
  }
}

}  // namespace veltra_host
