// source_file.cc: reading sources, splitting lines and checking GBK.
#include "compiler/source_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/gbk_text.h"

namespace veltra::compiler {

namespace {

using tools::GbkCharCount;

// What stopped a conversion, in the words of a message about the source.
std::string Problem(const tools::Utf8ToGbkError& error) {
  char text[64];
  switch (error.kind) {
    case tools::Utf8ToGbkError::kNoConverter:
      return "this system's iconv has no GBK converter";
    case tools::Utf8ToGbkError::kNoGbkForm:
      std::snprintf(text, sizeof text, "U+%04lX has no GBK form", error.code_point);
      return text;
    case tools::Utf8ToGbkError::kNotUtf8:
      break;
  }
  // An error that carries no text is shown as byte 0x00.
  std::snprintf(text, sizeof text, "not UTF-8 text (byte 0x%02X)",
                error.text.empty() ? 0u : static_cast<unsigned char>(error.text[0]));
  return text;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Converts UTF-8 bytes to GBK, reporting each character that cannot be converted with its
// line and column.
bool ConvertUtf8(const std::string& path, std::string* bytes, Diagnostics* diag) {
  // Each round converts up to the next character that fails, keeps that piece, reports the
  // character and goes on behind it. bytes is replaced even when the result is false, so callers
  // must go by the result.
  std::string gbk, part;
  gbk.reserve(bytes->size());
  const std::string_view all(*bytes);
  size_t from = 0;
  tools::Utf8ToGbkError error;
  bool ok = true;
  while (!tools::Utf8ToGbk(all.substr(from), &part, &error)) {
    gbk += part;
    // error.offset counts from the start of the piece handed over, while the line and column need
    // the position in the whole text.
    const size_t at = from + error.offset;
    const size_t line_start = at == 0 ? 0 : all.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    const int line = 1 + static_cast<int>(std::count(all.begin(), all.begin() + at, '\n'));
    diag->Error(path, line, tools::Utf8CharCount(all.substr(line_start, at - line_start)) + 1,
                Problem(error) + "; the source must hold only characters GBK can write");
    // Without a converter every further round would fail the same way, so one message is enough.
    if (error.kind == tools::Utf8ToGbkError::kNoConverter) return false;
    ok = false;
    if (diag->full()) break;
    // Go on after that character, to report every one.
    from = at + 1;
    while (from < all.size() && (static_cast<unsigned char>(all[from]) & 0xC0) == 0x80) ++from;
  }
  gbk += part;
  bytes->swap(gbk);
  return ok;
}

}  // namespace

bool SourceFile::Read(const std::string& path, Diagnostics* diag, SourceEncoding encoding) {
  name_ = path;
  // Views handed out by an earlier Lines() point into bytes_ and end here.
  bytes_.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    diag->Error(path, std::string("cannot open: ") + std::strerror(errno));
    return false;
  }
  // Sized once from the file's length when it can be told, then read to the end in any case.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) bytes_.reserve(static_cast<size_t>(size));
    std::rewind(f);
  }
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes_.append(chunk, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must be
  // asked before the file is closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    diag->Error(path, "cannot read the file");
    return false;
  }
  const bool has_mark = bytes_.compare(0, 3, kByteOrderMark) == 0;
  if (encoding == SourceEncoding::kUtf8) {
    if (has_mark) bytes_.erase(0, 3);
    return ConvertUtf8(path, &bytes_, diag);
  }
  if (has_mark) {
    diag->Error(path, 1, 1,
                "the file starts with a UTF-8 byte order mark; sources are GBK unless "
                "--encoding utf-8 is given");
    return false;
  }
  return true;
}

// Takes the bytes as they are, with no conversion and no look for a byte order mark.
void SourceFile::Assign(const std::string& name, std::string bytes) {
  name_ = name;
  bytes_ = std::move(bytes);
}

std::vector<SourceLine> SourceFile::Lines(Diagnostics* diag) const {
  return Lines(diag, 0, bytes_.size(), 1);
}

// from must be the start of a line and number that line's number. The lines are views into bytes_,
// so they last only while this SourceFile lives and its bytes are not replaced.
std::vector<SourceLine> SourceFile::Lines(Diagnostics* diag, size_t from, size_t to,
                                          int number) const {
  std::vector<SourceLine> lines;
  // Cut only at the end, so that positions still count from the start of bytes_.
  const std::string_view all = std::string_view(bytes_).substr(0, to);
  // Room for lines of 8 bytes on average, far more than sources hold; what is not used is
  // never touched.
  lines.reserve((to - from) / 8 + 1);
  size_t start = from;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    // The last line may lack its LF. A final LF adds no empty line: "a\nb\n" gives two lines.
    const size_t next = end == std::string_view::npos ? all.size() : end + 1;
    if (end == std::string_view::npos) end = all.size();
    std::string_view text = all.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const size_t cr = text.find('\r');
    if (cr != std::string_view::npos) {
      diag->Error(name_, number, ColumnOf(text, cr),
                  "a CR that does not end the line; lines end with LF or CR LF");
      // The line stays in the list, cut before the CR: "ab\rcd" is reported at column 3 and kept
      // as "ab".
      text = text.substr(0, cr);
    }
    lines.push_back({number, text});
    start = next;
    ++number;
  }
  return lines;
}

// Checks the form of the bytes, not whether a code is assigned: a lead byte 0x81 to 0xFE, then
// 0x40 to 0xFE except 0x7F. For a broken pair the result is the position of its lead byte.
size_t FindBadGbk(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0 || c == 0x80 || c == 0xFF) return i;
    if (c < 0x80) continue;
    if (i + 1 >= text.size()) return i;
    const auto t = static_cast<unsigned char>(text[i + 1]);
    if (t < 0x40 || t == 0x7F || t == 0xFF) return i;
    // Steps over the second byte, which may look like ASCII or like another lead byte.
    ++i;
  }
  return std::string_view::npos;
}

bool CheckGbk(const SourceFile& file, int line, int column, std::string_view text,
              Diagnostics* diag) {
  const size_t bad = FindBadGbk(text);
  if (bad == std::string_view::npos) return true;
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[bad]));
  // column is where text starts in its line. With text from column 5 and two good characters
  // before the bad byte, the message names column 7.
  diag->Error(file.name(), line, column + GbkCharCount(text.substr(0, bad)),
              std::string("not GBK text (byte ") + byte + "); sources are GBK");
  return false;
}

int ColumnOf(std::string_view line, size_t offset) {
  return GbkCharCount(line.substr(0, offset)) + 1;
}

// Space and tab lie below 0x40 and so are never the second byte of a GBK character; trimming bytes
// from the end cannot split one. Text of blanks alone becomes empty.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace veltra::compiler
