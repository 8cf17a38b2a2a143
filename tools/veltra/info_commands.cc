// info_commands.cc: stats, verify and export.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "command_line.h"
#include "def_check.h"
#include "errors.h"
#include "system.h"
#include "text.h"

namespace veltra_host {

namespace {

int Stats(Session& session) {
  const Dictionary& dictionary = session.dictionary();
  struct Count {
    const char* field;
    const char* label;
    uint16_t code;
  };
  static constexpr Count kCounts[] = {
      {"distinct_w_c", "distinct W_C", VELTRA_STAT_WC},
      {"distinct_w_e", "distinct W_E", VELTRA_STAT_WE},
      {"distinct_w_c_def", "distinct W_C and DEF", VELTRA_STAT_WC_DEF},
      {"distinct_w_e_def", "distinct W_E and DEF", VELTRA_STAT_WE_DEF},
  };
  const Output& out = session.out();
  Json document = {{"command", "stats"},
                   {"dictionary", dictionary.folder().string()},
                   {"records", dictionary.record_count()}};
  std::vector<std::vector<std::string>> rows = {
      {"dictionary", dictionary.folder().string()},
      {"records", std::to_string(dictionary.record_count())}};
  for (const Count& count : kCounts) {
    // The counts walk the records, and an empty dictionary has none to walk.
    const int32_t value = dictionary.record_count() == 0
                              ? 0
                              : LibraryCall([&] { return VStatItemCount(count.code); });
    document[count.field] = value;
    rows.push_back({count.label, std::to_string(value)});
  }
  if (out.json()) {
    out.Document(document);
  } else {
    out.Columns(rows, 0, false);
  }
  return dictionary.record_count() > 0 ? kFound : kNotFound;
}

int Verify(Session& session, const std::vector<std::string>& words) {
  session.dictionary();
  std::string def;
  for (const std::string& word : words) def += (def.empty() ? "" : " ") + word;
  const std::optional<DefError> error = CheckDef(ToGbk(def, "the DEF"));
  const Output& out = session.out();
  Json document = {{"command", "verify"}, {"def", def}, {"valid", !error}};
  if (!error) {
    document["error"] = nullptr;
    out.json() ? out.Document(document) : out.Line("DEF is sound: " + def);
    return kFound;
  }
  document["error"] = {{"kind", error->kind},
                       {"position", error->position},
                       {"length", error->length},
                       {"byte_position", error->byte_position},
                       {"byte_length", error->byte_length},
                       {"text", error->span}};
  if (out.json()) {
    out.Document(document);
  } else {
    out.Line("DEF has an error at character " + std::to_string(error->position + 1) + ": " +
             error->what);
    out.Line("  " + error->before + out.Paint(error->span, Style::kError) + error->after);
    out.Line("  " + std::string(DisplayWidth(error->before), ' ') +
             std::string(std::max<size_t>(DisplayWidth(error->span), 1), '^'));
  }
  Warn("the DEF has an error");
  return kNotFound;
}

struct ExportOptions {
  std::string output;
  bool gbk = false;
};

// The records of Veltra.txt: units of eight lines, each unit followed by an empty line.
std::vector<Record> ParseExport(const std::string& text) {
  std::vector<Record> records;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n\r\n", start);
    if (end == std::string::npos) end = text.size();
    records.push_back(ParseUnit(std::string_view(text).substr(start, end - start + 2),
                                static_cast<int32_t>(records.size() + 1)));
    start = end + 4;
  }
  return records;
}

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
  {
    // The library writes Veltra.txt into the current directory: let it write in a scratch
    // folder, never in the dictionary.
    sys::TempDir scratch;
    {
      sys::WorkingDirectory inside(scratch.path());
      LibraryCall([] { VExportVeltra(); });
    }
    std::ifstream file(scratch.path() / "Veltra.txt", std::ios::binary);
    exported.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  const std::vector<Record> records = ParseExport(exported);
  std::string text;
  if (out.json()) {
    Json document = {{"command", "export"},
                     {"dictionary", dictionary.folder().string()},
                     {"count", records.size()},
                     {"records", RecordsJson(records)}};
    text = document.dump(2, ' ', false) + "\n";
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

void AddInfoCommands(CLI::App& app, Action* action) {
  app.add_subcommand("stats", "Count the records and the distinct words and definitions")
      ->callback([=] { *action = Stats; });
  {
    auto words = std::make_shared<std::vector<std::string>>();
    auto* command = app.add_subcommand(
        "verify", "Check a DEF text against the dictionary's names; shows the error in place");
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
