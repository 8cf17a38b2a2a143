// statistics.h: what the whole dictionary holds: its counts, and every record as the export
// gives it, for the terminal and for the web server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library.h"
#include "output.h"

namespace veltra_host {

struct Statistic {
  const char* field;  // the JSON field: "distinct_w_c", ...
  const char* label;  // for people: "distinct W_C", ...
  int32_t value;
};

// The four distinct counts of VStatItemCount (all 0 for a dictionary with no records).
std::vector<Statistic> Statistics(const Dictionary& dictionary);
// command "stats", dictionary, records and the four counts.
Json StatsJson(const Dictionary& dictionary, const std::vector<Statistic>& counts);

// Every record, as VExportVeltra writes them (in a scratch folder, never in the dictionary);
// *gbk (when given) receives the file's own bytes.
std::vector<Record> ExportRecords(std::string* gbk = nullptr);
// command "export", dictionary, count, records.
Json ExportJson(const Dictionary& dictionary, const std::vector<Record>& records);

}  // namespace veltra_host
