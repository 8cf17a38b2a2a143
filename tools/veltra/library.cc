// library.cc: loading the dictionary, catching the library's messages, reading records.
#include "library.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "errors.h"
#include "system.h"
#include "text.h"

namespace veltra_host {

namespace fs = std::filesystem;

namespace {

// Loads a dictionary into the library, reads and commits its records, and sends what the library
// prints to standard error. Locate picks a folder, the constructor makes it absolute, and Load
// checks the files before the library opens them. Load and Commit call the library from inside
// that folder while a LibraryMessages catches its output. ParseUnit turns library text into a
// Record, and UnitText and StoredUnit go the other way. The pipe and the folder name are shared by
// the whole process, so that an exit handler can reach them.
constexpr char kImageFile[] = "Veltra.idx";
constexpr char kNamesFile[] = "VeltraCDR.idx";

// What a fatal exit inside the library needs to report itself.
std::unique_ptr<sys::StdoutPipe> shared_pipe;  // while a SharedLibraryMessages lives
// Set by Load and Commit before they call the library, so a fatal exit can name the folder.
std::string folder_in_use;

// Runs at exit when the library ended the process during a call, after what it printed.
void ReportFatalExit() {
  std::cout.flush();
  std::cerr << "veltra: the library stopped the program while using the dictionary in "
            << (folder_in_use.empty() ? std::string("(none)") : folder_in_use) << "\n";
  std::cerr.flush();
  // Ends the process with kUsage, whatever status the library chose.
  sys::ExitNow(kUsage);
}

// At exit while the pipe takes what the library prints: its last lines, then the report.
void ReportFatalExitFromPipe() {
  // The handler stays registered until the process ends; without a pipe the exit is an ordinary
  // one and nothing is reported.
  if (!shared_pipe) return;
  ShowLibraryMessages(veltra::tools::MessageLinesOf(shared_pipe->Collect()));
  ReportFatalExit();
}

}  // namespace

void ShowLibraryMessages(const std::vector<std::string>& messages) {
  for (const std::string& message : messages) std::cerr << "veltra: library: " << message << "\n";
}

// While this object lives, each new LibraryMessages borrows its pipe instead of making a capture
// of its own.
SharedLibraryMessages::SharedLibraryMessages() {
  shared_pipe = std::make_unique<sys::StdoutPipe>(
      [](std::string_view gbk) { ShowLibraryMessages(veltra::tools::MessageLinesOf(gbk)); });
  // A static local, so the handler is registered once however many of these objects are made.
  static const bool registered = std::atexit(ReportFatalExitFromPipe) == 0;
  (void)registered;
}

// Dropping the pipe also silences the exit handler, so a normal exit afterwards is not reported as
// fatal.
SharedLibraryMessages::~SharedLibraryMessages() { shared_pipe.reset(); }

bool LibraryMessagesShared() { return shared_pipe != nullptr; }

// The mode is chosen here and kept in shared_. A borrowing object must end before the
// SharedLibraryMessages does, because Take and the destructor still use the pipe.
LibraryMessages::LibraryMessages() : shared_(shared_pipe != nullptr) {
  if (shared_) {
    shared_pipe->Claim();
    return;
  }
  output_.emplace(ShowLibraryMessages);
  veltra::tools::LibraryOutput::SetAtFatalExit(ReportFatalExit);
}

// Shows what nobody took. After a Take in shared mode the second one returns nothing, so no
// message appears twice.
LibraryMessages::~LibraryMessages() {
  if (shared_) ShowLibraryMessages(Take());
}

std::vector<std::string> LibraryMessages::Take() {
  if (!shared_) return output_->Take();
  // One Claim is matched by one Collect; later calls must not collect again.
  if (taken_) return {};
  taken_ = true;
  return veltra::tools::MessageLinesOf(shared_pipe->Collect());
}

// The order is that of the lines in a unit: ParseUnit and UnitText pair these fields with
// kUnitTags by index. tag must be 0 to 7; it is not checked.
std::string& RecordField(Record& record, int tag) {
  std::string* fields[8] = {&record.no, &record.wc, &record.gc, &record.ec,
                            &record.we, &record.ge, &record.ee, &record.def};
  return *fields[tag];
}

const std::string& RecordField(const Record& record, int tag) {
  return RecordField(const_cast<Record&>(record), tag);
}

// The option wins over VELTRA_DICT, which wins over the defaults. The first two are returned
// untested, so a wrong one is reported by the constructor or Load; a default must have both files
// readable.
fs::path Dictionary::Locate(const std::string& option) {
  if (!option.empty()) return option;
  if (auto env = sys::Env("VELTRA_DICT"); env && !env->empty()) return *env;
  const fs::path exe = sys::ExecutableDir();
  const char* defaults[] = {"../data/full", "../data/sample", "../examples/sample",
                            "../share/veltra/full", "../share/veltra/sample"};
  std::string tried;
  for (const char* relative : defaults) {
    const fs::path dir = (exe / relative).lexically_normal();
    if (sys::CanRead(dir / kImageFile) && sys::CanRead(dir / kNamesFile)) return dir;
    tried += (tried.empty() ? "" : ", ") + dir.string();
  }
  throw InputError("no dictionary found (tried " + tried +
                   "); name one with --dict DIR or VELTRA_DICT");
}

Dictionary::Dictionary(const fs::path& folder) {
  std::error_code error;
  // Made absolute because Load and Commit change the working directory, where a relative path
  // would lead elsewhere.
  folder_ = fs::absolute(folder, error).lexically_normal();
  if (error) folder_ = folder;
  if (!fs::is_directory(folder_, error)) {
    throw InputError("the dictionary folder " + folder_.string() + " does not exist");
  }
  Load();
}

void Dictionary::Reload() {
  // Raised before Load and lowered only after it returns: if Load throws, the flag stays set and
  // Commit refuses from then on.
  reload_failed_ = true;
  Load();
  reload_failed_ = false;
}

void Dictionary::Load() {
  // The library ends the process on a file it cannot open: check both before it tries.
  for (const char* file : {kImageFile, kNamesFile}) {
    if (!sys::CanRead(folder_ / file)) {
      throw InputError(std::string("Can't open ") + file + ". (dictionary folder " +
                       folder_.string() + ")");
    }
  }
  folder_in_use = folder_.string();
  sys::WorkingDirectory inside(folder_);
  LibraryMessages messages;
  record_count_ = VInitial(folder_.c_str(), VELTRA_LOAD_ALL);
  // Taken at once, since the messages decide below whether a count of 0 is a failure.
  const std::vector<std::string> said = messages.Take();
  // VInitial gives 0 both for a failed load and for a dictionary without records; only a
  // failed one says why.
  if (record_count_ == 0 && !said.empty()) {
    throw InputError("cannot load the dictionary in " + folder_.string() + ": " + OneLine(said));
  }
  ShowLibraryMessages(said);
}

// Fields go by line position, not by tag: everything up to the first '=' is dropped unread, so
// "NO.=000012" gives "000012" and a value may hold further '=' signs. A line without '=' is kept
// whole, and missing lines leave their fields empty.
Record ParseUnit(std::string_view text, int32_t id) {
  Record record;
  record.id = id;
  for (int tag = 0; tag < 8 && !text.empty(); ++tag) {
    size_t end = text.find("\r\n");
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    const size_t equals = line.find('=');
    std::string_view value = equals == std::string_view::npos ? line : line.substr(equals + 1);
    size_t bad = std::string_view::npos;
    RecordField(record, tag) = ToUtf8(value, &bad);
    if (bad != std::string_view::npos) {
      std::cerr << "veltra: record " << id << ", " << kUnitTags[tag] << ": byte " << bad + 1
                << " is not GBK text (shown as \xEF\xBF\xBD)\n";
    }
    // Skips the line and its CR LF. The last line may lack one, and end + 2 would then pass the
    // end of the text.
    text.remove_prefix(std::min(text.size(), end + 2));
  }
  return record;
}

Record Dictionary::Read(int32_t id) const {
  char buffer[VELTRA_ITEM_BUFFER_SIZE];
  // A record the library does not give comes back with its id and empty fields, not as an error.
  if (VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_RECORD, buffer) == nullptr) {
    Record none;
    none.id = id;
    return none;
  }
  return ParseUnit(buffer, id);
}

int32_t Dictionary::Commit(std::vector<std::string>* said) {
  if (reload_failed_) {
    throw InputError("the dictionary in " + folder_.string() +
                     " could not be loaded again after an edit, so edits given up may still "
                     "be staged; nothing is committed until veltra starts again");
  }
  folder_in_use = folder_.string();
  sys::WorkingDirectory inside(folder_);
  LibraryMessages messages;
  const int32_t count = VCommitUpdatedUnit();
  *said = messages.Take();
  // Only a successful commit updates the count and shows the messages; otherwise the caller finds
  // the cause in said.
  if (count > 0) {
    record_count_ = count;
    ShowLibraryMessages(*said);
  }
  return count;
}

std::string OneLine(const std::vector<std::string>& said) {
  std::string line;
  for (const std::string& part : said) line += (line.empty() ? "" : "; ") + part;
  return line;
}

bool ChangedByAnotherProcess(const std::vector<std::string>& said) {
  return std::any_of(said.begin(), said.end(), [](const std::string& line) {
    // Depends on the library's exact wording: if that message changes, this must change too.
    return line.find("changed by another process") != std::string::npos;
  });
}

// The reverse of ParseUnit: eight tag=value lines in GBK, each ended by CR LF, the last included.
std::string UnitText(const Record& record) {
  std::string unit;
  for (int tag = 0; tag < 8; ++tag) {
    unit += kUnitTags[tag];
    unit += '=';
    unit += ToGbk(RecordField(record, tag), kUnitTags[tag]);
    unit += "\r\n";
  }
  return unit;
}

// Lays out a two-byte length, low byte first, then the text and one zero byte. A length of 300
// (0x012C) is stored as 0x2C, 0x01. Two bytes can hold no length above 65535.
std::vector<unsigned char> StoredUnit(const std::string& unit_text) {
  const size_t length = unit_text.size();
  std::vector<unsigned char> stored(length + 3, 0);
  stored[0] = static_cast<unsigned char>(length & 0xFF);
  stored[1] = static_cast<unsigned char>(length >> 8);
  std::memcpy(stored.data() + 2, unit_text.data(), length);
  return stored;
}

}  // namespace veltra_host
