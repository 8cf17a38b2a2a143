// temp_names.cc: making and recognising the temporary file names of ReplaceFile.
#include "platform/temp_names.h"

namespace veltra {
namespace {

// Builds temporary names and parses them back strictly: prefix and suffix are checked first, then
// the middle must be two nonempty digit runs around one dot, the first being the result.
constexpr char kTempSuffix[] = ".tmp";
constexpr size_t kMaxPidDigits = 10;  // 4294967295

}  // namespace

std::string TempNameFor(const char* name, uint32_t pid, unsigned n) {
  return std::string(name) + "." + std::to_string(pid) + "." + std::to_string(n) + kTempSuffix;
}

uint32_t TempFileOwner(const std::string& entry, const std::string& base) {
  const size_t suffix = sizeof kTempSuffix - 1;
  // Guarantees at least one byte between the base's dot and the suffix, so the indexing and substr
  // below stay in range.
  if (entry.size() <= base.size() + 1 + suffix) return 0;
  if (entry.compare(0, base.size(), base) != 0 || entry[base.size()] != '.') return 0;
  if (entry.compare(entry.size() - suffix, suffix, kTempSuffix) != 0) return 0;
  const std::string middle = entry.substr(base.size() + 1, entry.size() - base.size() - 1 - suffix);
  const size_t dot = middle.find('.');
  if (dot == 0 || dot == std::string::npos || dot > kMaxPidDigits || dot + 1 == middle.size()) {
    return 0;
  }
  uint64_t pid = 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    // Skips just the first dot; a second one fails the digit test.
    if (i == dot) continue;
    if (middle[i] < '0' || middle[i] > '9') return 0;
    if (i < dot) pid = pid * 10 + static_cast<uint64_t>(middle[i] - '0');
  }
  // Ten digits can still exceed 32 bits: 4294967296 gives 0, as does a written pid of 0.
  return pid <= UINT32_MAX ? static_cast<uint32_t>(pid) : 0;
}

}  // namespace veltra
