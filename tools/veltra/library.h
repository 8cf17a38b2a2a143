// library.h: the loaded dictionary, and calls into the library with its printing caught.
//
// The library prints its messages (GBK) on standard output and reads its files from the
// current directory. Every call that may print runs through LibraryCall, which shows what it
// printed on standard error as UTF-8; the dictionary changes into its folder to load and to
// commit. A fatal error inside the library, which ends the process, is reported the same way
// with the folder in use, and the process ends with the usage exit code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/library_output.h"
#include "veltra.h"

namespace veltra_host {

// Catches what the library prints for the lifetime of the object and shows it on standard
// error when it ends. Inside another LibraryMessages it catches nothing: the outer one shows
// everything.
class LibraryMessages {
 public:
  LibraryMessages();
  ~LibraryMessages();
  LibraryMessages(const LibraryMessages&) = delete;
  LibraryMessages& operator=(const LibraryMessages&) = delete;
  // Stops catching and returns the messages, converted to UTF-8, without showing them.
  std::vector<std::string> Take();

 private:
  const bool shared_;  // a SharedLibraryMessages takes the library's output
  bool taken_ = false;
  std::optional<veltra::tools::LibraryOutput> output_;  // unless shared_
};

// Shows messages of the library on standard error.
void ShowLibraryMessages(const std::vector<std::string>& messages);

// For a host whose threads call the library side by side, until the object goes: standard
// output stays in a pipe; each LibraryMessages takes what was printed while it lived (on
// another thread, a call under way may add its own lines), and what none waits for is shown
// as it comes. Made before the threads start.
class SharedLibraryMessages {
 public:
  SharedLibraryMessages();
  ~SharedLibraryMessages();
  SharedLibraryMessages(const SharedLibraryMessages&) = delete;
  SharedLibraryMessages& operator=(const SharedLibraryMessages&) = delete;
};

// Whether a SharedLibraryMessages lives.
bool LibraryMessagesShared();

// Runs call (a lambda around one library function), showing what the library printed.
template <class Call>
auto LibraryCall(Call call) {
  // Shared, what the call prints is shown without it waiting: taking it here would make every
  // thread's calls wait in turn on the pipe.
  std::optional<LibraryMessages> messages;
  if (!LibraryMessagesShared()) messages.emplace();
  return call();
}

// One field of a record, in the order of the text unit.
struct Record {
  int32_t id = 0;
  std::string no, wc, gc, ec, we, ge, ee, def;  // UTF-8
};

// The tags of a text unit's eight lines, in order.
inline constexpr const char* kUnitTags[8] = {"NO.", "W_C", "G_C", "E_C",
                                             "W_E", "G_E", "E_E", "DEF"};

// The field of record that tag (one of kUnitTags) names.
std::string& RecordField(Record& record, int tag);
const std::string& RecordField(const Record& record, int tag);

// A record from its text unit (GBK, as VGetItem and VExportVeltra give it), converted to
// UTF-8; a byte that is not GBK is reported on standard error with its place.
Record ParseUnit(std::string_view gbk_unit, int32_t id);

class Dictionary {
 public:
  // The folder to use: option (--dict), else $VELTRA_DICT, else the first dictionary found
  // beside the executable (a full one, then the shipped sample, then the example). Throws
  // InputError naming the folders tried when there is none.
  static std::filesystem::path Locate(const std::string& option);

  // Checks both files and loads them; throws InputError with the library's message and the
  // folder when it cannot.
  explicit Dictionary(const std::filesystem::path& folder);

  // Loads the files again, dropping every staged edit. When that fails the library keeps
  // the dictionary it had, staged edits and all: then every later Commit is refused, so that
  // edits the user has given up are never committed, and InputError says why.
  void Reload();

  const std::filesystem::path& folder() const { return folder_; }
  int32_t record_count() const { return record_count_; }
  bool IsRecord(int64_t id) const { return id >= 1 && id <= record_count_; }

  // Record id as the library renders it (staged edits included).
  Record Read(int32_t id) const;

  // Applies the staged edits and rewrites Veltra.idx; returns the new record count, or 0
  // with what the library said in *said (nothing when no record would be left). Nothing is
  // written then and the edits stay staged: Veltra.idx was changed by another process since
  // the load, a limit of the format was reached, a file could not be read or written.
  int32_t Commit(std::vector<std::string>* said);

 private:
  void Load();

  std::filesystem::path folder_;
  int32_t record_count_ = 0;
  bool reload_failed_ = false;
};

// What the library said, on one line ("; " between its lines).
std::string OneLine(const std::vector<std::string>& said);

// Whether what a refused commit said (Dictionary::Commit) is the library's line for a
// Veltra.idx that another process replaced after the load; then only a reload lets a commit
// through.
bool ChangedByAnotherProcess(const std::vector<std::string>& said);

// The text unit of a record as the library takes it: GBK, the eight tagged lines, CR LF.
// Throws InputError when a field has no GBK form.
std::string UnitText(const Record& record);

// The stored form VSameRecordID reads: a 16-bit length, then the unit text.
std::vector<unsigned char> StoredUnit(const std::string& unit_text);

}  // namespace veltra_host
