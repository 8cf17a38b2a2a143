// source_file.h: a text source of the compiler, read whole and split into numbered lines.
//
// Sources are GBK, or UTF-8 converted to GBK as they are read. Lines end with LF or CR LF; a
// CR anywhere else is an error, since the library's own text formats end every line with
// CR LF and a stray CR would end a value early.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"

namespace veltra::compiler {

enum class SourceEncoding { kGbk, kUtf8 };

struct SourceLine {
  int number;             // from 1
  std::string_view text;  // without its line end
};

class SourceFile {
 public:
  // False (after an error) when the file cannot be read. A GBK source must not start with a
  // UTF-8 byte order mark, the usual sign of a file saved in the other encoding; a UTF-8 one
  // may, and every character it holds must have a GBK form (each one that has none is
  // reported with its line and column).
  bool Read(const std::string& path, Diagnostics* diag,
            SourceEncoding encoding = SourceEncoding::kGbk);
  // A source given as text, named name in messages.
  void Assign(const std::string& name, std::string bytes);

  const std::string& name() const { return name_; }
  const std::string& bytes() const { return bytes_; }
  // The lines; a stray CR is reported and the line kept up to it.
  std::vector<SourceLine> Lines(Diagnostics* diag) const;
  // The lines of bytes [from, to), from the start of a line; the first is numbered number.
  std::vector<SourceLine> Lines(Diagnostics* diag, size_t from, size_t to, int number) const;

 private:
  std::string name_;
  std::string bytes_;
};

// Offset of the first byte of text that is not well-formed GBK, or npos. A lead byte is 0x81
// to 0xFE, its trail byte 0x40 to 0xFE but not 0x7F; NUL, 0x80 and 0xFF never occur.
size_t FindBadGbk(std::string_view text);

// Reports the first bad GBK byte of text, which starts at column (from 1, in characters) of
// line. False when there was one.
bool CheckGbk(const SourceFile& file, int line, int column, std::string_view text,
              Diagnostics* diag);

// The column (from 1, in characters) of byte offset of a GBK line.
int ColumnOf(std::string_view line, size_t offset);

// Text without the spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace veltra::compiler
