// output.h: what the host shows: readable text (aligned, labelled, coloured on a terminal)
// or one JSON document per command.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "library.h"

namespace veltra_host {

// Objects keep their fields in the order written, so documents read in a stable order.
using Json = nlohmann::ordered_json;

enum class Style { kPlain, kHeading, kWord, kDim, kError, kNote };

class Output {
 public:
  // Colour is used only when standard output is a terminal and NO_COLOR is unset or empty.
  explicit Output(bool json);

  bool json() const { return json_; }

  // Text with the terminal codes of style, or plain text when colour is off.
  std::string Paint(std::string_view text, Style style) const;

  // One line of readable output (nothing in JSON mode).
  void Line(const std::string& text) const;
  // A readable heading line.
  void Heading(const std::string& text) const;
  // A readable remark (for example that a query was converted); nothing in JSON mode.
  void Note(const std::string& text) const;

  // Records as a table of id, W_C, W_E and DEF, in the order given.
  void Table(const std::vector<Record>& records, int indent = 2) const;
  // A record with every field labelled.
  void Block(const Record& record) const;
  // Rows of cells, the columns padded to the widest cell (the last column is not padded).
  void Columns(const std::vector<std::vector<std::string>>& rows, int indent,
               bool first_row_is_header) const;

  // Prints the document (JSON mode).
  void Document(const Json& document) const;

 private:
  bool json_;
  bool colour_;
};

// Writes text to standard output, or to the file path when it is not empty (throws
// InputError when it cannot).
void WriteText(const std::string& text, const std::string& path);

// A warning or error line on standard error: "veltra: text".
void Warn(const std::string& text);

Json RecordJson(const Record& record);
Json RecordsJson(const std::vector<Record>& records);

}  // namespace veltra_host
