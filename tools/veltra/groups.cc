// groups.cc: reading and showing grouped results.
#include "groups.h"

#include <algorithm>
#include <memory>

namespace veltra_host {

// Turns the id arrays the library writes into records and shows them for people or as JSON.
// ReadGroups resolves each HitGroup through ReadRecords, and ShowGroups and GroupsJson then render
// the same list of ResultGroup values. Word lookups are separate: EveryRecordOf starts from the
// hits of FindWord and widens them. Groups leave ReadGroups without a label, and both renderers
// omit a label that is empty.
std::vector<Record> ReadRecords(const Dictionary& dictionary, const int32_t* ids, int32_t count) {
  std::vector<Record> records;
  for (int32_t i = 0; i < count; ++i) records.push_back(dictionary.Read(ids[i]));
  return records;
}

std::vector<ResultGroup> ReadGroups(const Dictionary& dictionary, const HitGroup* groups,
                                    int32_t count) {
  std::vector<ResultGroup> result;
  for (int32_t g = 0; g < count; ++g) {
    ResultGroup group;
    group.source = dictionary.Read(groups[g].source);
    // Clamped to 0..VELTRA_GROUP_IDS before it bounds the read of ids: a negative count gives an
    // empty group, a larger one is cut.
    const int32_t size = std::min<int32_t>(std::max<int32_t>(groups[g].count, 0), VELTRA_GROUP_IDS);
    group.records = ReadRecords(dictionary, groups[g].ids, size);
    // A group that holds exactly the limit also counts as full, since the two cases cannot be told
    // apart.
    group.full = size == VELTRA_GROUP_IDS;
    result.push_back(std::move(group));
  }
  return result;
}

void ShowGroups(const Output& out, const std::string& heading,
                const std::vector<ResultGroup>& groups) {
  out.Heading(heading + ": " + std::to_string(groups.size()) +
              (groups.size() == 1 ? " group" : " groups"));
  for (const ResultGroup& group : groups) {
    const Record& source = group.source;
    std::string line = "from " + out.Paint("#" + std::to_string(source.id), Style::kDim) + " " +
                       out.Paint(source.wc, Style::kWord) + " " +
                       out.Paint(source.we, Style::kWord) + "  " + source.def;
    if (!group.label.empty()) line += "  [" + group.label + "]";
    out.Line("");
    out.Line("  " + line);
    if (group.records.empty()) {
      out.Line("    (no records)");
      continue;
    }
    out.Table(group.records, 4);
    if (group.full) {
      out.Note("    (" + std::to_string(VELTRA_GROUP_IDS) +
               " records, the most a group holds: there may be more)");
    }
  }
}

Json GroupsJson(const std::vector<ResultGroup>& groups) {
  Json list = Json::array();
  for (const ResultGroup& group : groups) {
    Json item = {{"source", RecordJson(group.source)}};
    if (!group.label.empty()) item["sememe"] = group.label;
    item["count"] = group.records.size();
    item["limit_reached"] = group.full;
    item["records"] = RecordsJson(group.records);
    list.push_back(std::move(item));
  }
  return list;
}

std::vector<int32_t> FindWord(const std::string& gbk, bool english) {
  auto hits = std::make_unique<HitList>();
  const int32_t mode = english ? VELTRA_MODE_ENGLISH_EXACT : VELTRA_MODE_CHINESE_EXACT;
  const int32_t count = LibraryCall([&] { return VSearchWord(gbk.c_str(), hits.get(), mode); });
  if (count <= 0) return {};
  // The ids are copied out before the hit list is freed; the clamp keeps the copy within
  // VELTRA_MAX_HITS.
  return std::vector<int32_t>(hits->ids, hits->ids + std::min(count, VELTRA_MAX_HITS));
}

std::vector<int32_t> EveryRecordOf(const std::string& gbk, bool english) {
  std::vector<int32_t> all;
  std::vector<int32_t> repeats(VELTRA_DITTO_WORD_IDS);
  const int32_t language = english ? VELTRA_ENGLISH : 0;
  for (int32_t hit : FindWord(gbk, english)) {
    const int32_t count =
        LibraryCall([&] { return VGetUnDittoWord(hit, language, repeats.data()); });
    // Without repeats the hit stands for itself, and the loop below still runs once. Hits 12 and
    // 40, with repeats 12, 13 for the first and none for the second, give 12, 13, 40.
    if (count <= 0) repeats[0] = hit;
    for (int32_t i = 0; i < std::max(count, 1); ++i) {
      // A linear search rather than a set, so the order of first appearance is kept.
      if (std::find(all.begin(), all.end(), repeats[i]) == all.end()) all.push_back(repeats[i]);
    }
  }
  return all;
}

}  // namespace veltra_host
