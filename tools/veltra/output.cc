// output.cc: readable and JSON output.
#include "output.h"

#include <fstream>
#include <iostream>

#include "errors.h"
#include "system.h"
#include "text.h"

namespace veltra_host {

namespace {

// Colour needs standard output (descriptor 1) to be a terminal, so text sent to a pipe or file
// carries no codes. A NO_COLOR that is set but empty does not turn colour off, and an unset TERM
// leaves it on.
bool ColourWanted() {
  if (!sys::IsTerminal(1)) return false;
  if (auto no_color = sys::Env("NO_COLOR"); no_color && !no_color->empty()) return false;
  if (auto term = sys::Env("TERM"); term && *term == "dumb") return false;
  return true;
}

// Counts display columns, not bytes: a Chinese character is three bytes in UTF-8. Text already at
// or over width comes back as it is, which also keeps the unsigned subtraction from wrapping.
std::string PadTo(const std::string& text, size_t width) {
  const size_t used = DisplayWidth(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

}  // namespace

// Colour is settled once, here. JSON mode rules it out before the terminal is looked at, so Paint
// then returns plain text.
Output::Output(bool json) : json_(json), colour_(!json && ColourWanted()) {}

std::string Output::Paint(std::string_view text, Style style) const {
  if (!colour_ || style == Style::kPlain || text.empty()) return std::string(text);
  // The last arm serves kNote, and would also take a style added to the enum without an arm of its
  // own.
  const char* code = style == Style::kHeading ? "\x1b[1m"
                     : style == Style::kWord  ? "\x1b[1;36m"
                     : style == Style::kDim   ? "\x1b[2m"
                     : style == Style::kError ? "\x1b[1;4;31m"
                                              : "\x1b[33m";
  // The closing code resets every attribute, so painting text that holds painted text ends the
  // outer style early.
  return code + std::string(text) + "\x1b[0m";
}

void Output::Line(const std::string& text) const {
  if (!json_) std::cout << text << "\n";
}

void Output::Heading(const std::string& text) const { Line(Paint(text, Style::kHeading)); }

void Output::Note(const std::string& text) const { Line(Paint(text, Style::kNote)); }

void Output::Columns(const std::vector<std::vector<std::string>>& rows, int indent,
                     bool first_row_is_header) const {
  if (json_ || rows.empty()) return;
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; widths grows to the longest one.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string line(indent, ' ');
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const bool last = c + 1 == rows[r].size();
      std::string cell = last ? rows[r][c] : PadTo(rows[r][c], widths[c]);
      // Painted after padding, so the width is worked out on the bare text.
      if (r == 0 && first_row_is_header) cell = Paint(cell, Style::kDim);
      line += cell;
      // When the last cell is empty, this gap and the padding before it would end the line; the
      // loop below trims them.
      if (!last) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::cout << line << "\n";
  }
}

void Output::Table(const std::vector<Record>& records, int indent) const {
  if (json_ || records.empty()) return;
  std::vector<std::vector<std::string>> rows = {{"id", "W_C", "W_E", "DEF"}};
  for (const Record& record : records) {
    rows.push_back({std::to_string(record.id), record.wc, record.we, record.def});
  }
  // Ids right-aligned, so that a column of numbers reads as one.
  size_t id_width = 0;
  // Ids are ASCII digits, so size() is their width. The header counts too: with ids 7 and 1203 the
  // width is 4, giving "   7" and "  id".
  for (const auto& row : rows) id_width = std::max(id_width, row[0].size());
  for (auto& row : rows) row[0] = std::string(id_width - row[0].size(), ' ') + row[0];
  Columns(rows, indent, true);
}

void Output::Block(const Record& record) const {
  if (json_) return;
  Line(Paint("record " + std::to_string(record.id), Style::kHeading));
  std::vector<std::vector<std::string>> rows;
  // Starts at 1 because tag 0 is NO., which is not shown; the heading gives the id instead. The
  // labels are all three characters long and painted alike, so their codes cannot upset the
  // alignment.
  for (int tag = 1; tag < 8; ++tag) {
    rows.push_back({Paint(kUnitTags[tag], Style::kDim), RecordField(record, tag)});
  }
  Columns(rows, 4, false);
}

void Output::Document(const Json& document) const {
  std::cout << document.dump(2, ' ', false) << "\n";
}

void WriteText(const std::string& text, const std::string& path) {
  if (path.empty()) {
    std::cout << text;
    return;
  }
  // Binary mode keeps line ends exactly as text has them.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closed before the test so that an error in the final flush is seen; the destructor would drop
  // it. The one test also covers a failed open.
  file.close();
  if (!file) throw InputError("cannot write " + path);
}

void Warn(const std::string& text) { std::cerr << "veltra: " << text << "\n"; }

Json RecordJson(const Record& record) {
  return {{"id", record.id},  {"no", record.no},  {"w_c", record.wc},
          {"g_c", record.gc}, {"e_c", record.ec}, {"w_e", record.we},
          {"g_e", record.ge}, {"e_e", record.ee}, {"def", record.def}};
}

Json RecordsJson(const std::vector<Record>& records) {
  // Made an array from the start, so that no records print as [] and not null.
  Json list = Json::array();
  for (const Record& record : records) list.push_back(RecordJson(record));
  return list;
}

}  // namespace veltra_host
