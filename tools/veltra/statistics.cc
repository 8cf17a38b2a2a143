// statistics.cc: the distinct counts and the export.
#include "statistics.h"

#include <fstream>
#include <iterator>

#include "system.h"

namespace veltra_host {

namespace {

// The records of Veltra.txt: units of eight lines, each unit followed by an empty line.
std::vector<Record> ParseExport(const std::string& text) {
  std::vector<Record> records;
  size_t start = 0;
  // Empty text gives no records.
  while (start < text.size()) {
    size_t end = text.find("\r\n\r\n", start);
    if (end == std::string::npos) end = text.size();
    // The two bytes added keep the line end of the unit's last line, which is the first half of
    // the separator. For "A\r\nB\r\n\r\n" end is 4, the unit is the six bytes "A\r\nB\r\n", and
    // the next start is 8. Where no separator is left, substr stops at the end of the text.
    // Records are numbered from 1.
    records.push_back(ParseUnit(std::string_view(text).substr(start, end - start + 2),
                                static_cast<int32_t>(records.size() + 1)));
    start = end + 4;
  }
  return records;
}

}  // namespace

std::vector<Statistic> Statistics(const Dictionary& dictionary) {
  // Here value carries the code to ask VStatItemCount for; the loop below replaces it with the
  // count itself.
  std::vector<Statistic> counts = {
      {"distinct_w_c", "distinct W_C", VELTRA_STAT_WC},
      {"distinct_w_e", "distinct W_E", VELTRA_STAT_WE},
      {"distinct_w_c_def", "distinct W_C and DEF", VELTRA_STAT_WC_DEF},
      {"distinct_w_e_def", "distinct W_E and DEF", VELTRA_STAT_WE_DEF},
  };
  for (Statistic& count : counts) {
    // The counts walk the records, and an empty dictionary has none to walk.
    const auto code = static_cast<uint16_t>(count.value);
    count.value =
        dictionary.record_count() == 0 ? 0 : LibraryCall([&] { return VStatItemCount(code); });
  }
  return counts;
}

Json StatsJson(const Dictionary& dictionary, const std::vector<Statistic>& counts) {
  Json document = {{"command", "stats"},
                   {"dictionary", dictionary.folder().string()},
                   {"records", dictionary.record_count()}};
  for (const Statistic& count : counts) document[count.field] = count.value;
  return document;
}

std::vector<Record> ExportRecords(std::string* gbk) {
  std::string exported;
  {
    sys::TempDir scratch;
    {
      // VExportVeltra takes no path and its file is read back from the scratch folder, so the
      // working directory must point there during the call. The inner block changes back before
      // scratch is removed. The working directory belongs to the whole process, so other threads
      // see the change as well.
      sys::WorkingDirectory inside(scratch.path());
      LibraryCall([] { VExportVeltra(); });
    }
    std::ifstream file(scratch.path() / "Veltra.txt", std::ios::binary);
    exported.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::vector<Record> records = ParseExport(exported);
  // Moved only after parsing, since the move gives the text away.
  if (gbk != nullptr) *gbk = std::move(exported);
  return records;
}

Json ExportJson(const Dictionary& dictionary, const std::vector<Record>& records) {
  return {{"command", "export"},
          {"dictionary", dictionary.folder().string()},
          {"count", records.size()},
          {"records", RecordsJson(records)}};
}

}  // namespace veltra_host
