// name_tables.cc: the name tables file VeltraCDR.idx and its reader.
//
// VeltraCDR.idx is GBK text with CR LF line ends, read whole:
//
//   PART            CONTENT
//   first header    any text up to the file's first "]", which lies within the first 64
//                   bytes and is directly followed by CR LF
//   sememe names    exactly 1610 lines, each a non-empty name of at most 35 bytes
//                   ("human|人"), strictly ascending as unsigned bytes; line i is sememe i
//   empty line      CR LF
//   second header   any text up to the next "]", which lies within the 64 bytes that begin
//                   with the CR of the empty line, directly followed by CR LF
//   role names      exactly 72 lines, each a non-empty name of at most 19 bytes, strictly
//                   ascending; line j is role j + 1 (role 0 is the empty name)
//   end of file     directly after the CR LF of the last role line
//
// No name holds a CR, LF or NUL byte. A file that breaks any rule is refused as a whole: the
// sememe and role indexes of every stored DEF are positions in these tables, so a table that
// is only partly right would silently turn every record into other words.
#include "files/name_tables.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/messages.h"
#include "files/whole_file.h"

namespace veltra {
namespace {

constexpr char kNameFile[] = "VeltraCDR.idx";
constexpr size_t kHeaderWindow = 64;
constexpr int kRoleLines = kRoleCount - 1;
// Far above the longest valid file (about 62 KB): anything longer is refused unread.
constexpr size_t kMaxNameFileBytes = 1 << 20;

class NameFileParser {
 public:
  NameFileParser(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Parse(SememeNameTable& sememes, RoleNameTable& roles) {
    size_t pos = 0;
    if (!Header(0, "first", &pos)) return false;
    for (int i = 0; i < kSememeCount; ++i) {
      if (!Line(&pos, sememes[i], kSememeSlot - 1, "sememe", i, i > 0 ? sememes[i - 1] : nullptr)) {
        return false;
      }
    }
    if (pos < size_ && data_[pos] != '\r') {
      return Fail("there are more than %d sememe lines", kSememeCount);
    }
    if (!CrLfAt(pos)) return Fail("the sememe section does not end with an empty line");
    if (!Header(pos, "second", &pos)) return false;
    for (int j = 1; j <= kRoleLines; ++j) {
      if (!Line(&pos, roles[j], kRoleSlot - 1, "role", j - 1, roles[j - 1])) return false;
    }
    if (pos != size_) return Fail("the file goes on after role line %d", kRoleLines);
    return true;
  }

  const char* rule() const { return rule_; }

 private:
  bool CrLfAt(size_t pos) const {
    return pos < size_ && size_ - pos >= 2 && data_[pos] == '\r' && data_[pos + 1] == '\n';
  }

  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(rule_, sizeof rule_, format, args);
    va_end(args);
    return false;
  }

  // The header whose "]" lies within the 64 bytes from `from`; *next is the first byte after
  // its CR LF.
  bool Header(size_t from, const char* which, size_t* next) {
    const size_t end = size_ - from < kHeaderWindow ? size_ : from + kHeaderWindow;
    for (size_t p = from; p < end; ++p) {
      if (data_[p] != ']') continue;
      if (!CrLfAt(p + 1)) return Fail("the \"]\" of the %s header is not followed by CR LF", which);
      *next = p + 3;
      return true;
    }
    return Fail("the %s header has no \"]\" within its 64 bytes", which);
  }

  // One name line at *pos into slot (at most max bytes); number counts from 0 in its section.
  bool Line(size_t* pos, char* slot, int max, const char* section, int number,
            const char* previous) {
    const int line = number + 1;
    if (*pos >= size_) return Fail("the file ends after %d %s lines", number, section);
    size_t p = *pos;
    while (p < size_ && data_[p] != '\r') {
      if (data_[p] == 0) return Fail("%s line %d holds a NUL byte", section, line);
      if (data_[p] == '\n') return Fail("%s line %d holds a line feed", section, line);
      if (p - *pos == static_cast<size_t>(max)) {
        return Fail("%s line %d is longer than %d bytes", section, line, max);
      }
      ++p;
    }
    if (p == *pos && p < size_) return Fail("%s line %d is empty", section, line);
    if (!CrLfAt(p)) return Fail("%s line %d does not end with CR LF", section, line);
    const size_t length = p - *pos;
    std::memcpy(slot, data_ + *pos, length);
    slot[length] = 0;
    // strcmp compares as unsigned char, the order the searches rely on.
    if (previous != nullptr && std::strcmp(previous, slot) >= 0) {
      return Fail("%s line %d is not above the line before it", section, line);
    }
    *pos = p + 2;
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  char rule_[128] = {};
};

}  // namespace

bool ReadNameTables(NameTableSet* names, OnFileError on_error) {
  const std::unique_ptr<FileBuffer> file = ReadWholeFile(kNameFile, kMaxNameFileBytes, on_error);
  bool ok = false;
  if (file != nullptr) {
    std::memset(names->roles[0], 0, sizeof names->roles[0]);
    NameFileParser parser(file->data(), file->size());
    ok = parser.Parse(names->sememes, names->roles);
    if (!ok) ReportBadFile(kNameFile, parser.rule());
  }
  if (!ok) {
    std::memset(names->sememes, 0, sizeof names->sememes);
    std::memset(names->roles, 0, sizeof names->roles);
  }
  return ok;
}

}  // namespace veltra
