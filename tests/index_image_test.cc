// index_image_test.cc: loading the dictionary, and reading, checking and writing Veltra.idx.
#include "files/index_image.h"

#include <gtest/gtest.h>
#include <signal.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "files/image_builder.h"
#include "files/image_layout.h"
#include "files/index_image_format.h"
#include "support/dictionary.h"
#include "support/edit_session.h"
#include "support/gbk.h"
#include "support/lookups.h"
#include "support/name_table_file.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra {
namespace {

using test::Gbk;
using test::ItemText;
using Bytes = std::vector<uint8_t>;

// The names are not in sorted order here. DEFs and pair tables hold the positions that SememeIndex
// finds after sorting, so a name added to this list can shift the others.
const std::vector<std::string>& Sememes() {
  static const std::vector<std::string> names = {Gbk("human|人"), Gbk("occupation|职位"),
                                                 Gbk("entity|实体"), Gbk("thing|万物")};
  return names;
}

int SememeIndex(const std::string& utf8) {
  // A name that is not in the list gives the index one past the last, without an error.
  const auto sorted = test::SortedSememes(Sememes());
  return static_cast<int>(std::find(sorted.begin(), sorted.end(), Gbk(utf8)) - sorted.begin());
}

// One item of a DEF before encoding. Def writes it as role, symbol, then the sememe with its low
// byte first, whatever the byte order of the host.
struct Item {
  uint8_t role, symbol;
  uint16_t sememe;
};

// An encoded DEF: header byte, four bytes per item, then the extra text and its NUL if any.
std::string Def(uint8_t header, const std::vector<Item>& items, const std::string& extra = "") {
  // The header is taken as given and not checked against the items. In the tables below its low
  // bits hold the number of items, and 0x80 goes with extra text: 0x82 is two items and a text.
  std::string out(1, static_cast<char>(header));
  for (const Item& item : items) {
    out += static_cast<char>(item.role);
    out += static_cast<char>(item.symbol);
    out += static_cast<char>(item.sememe & 0xFF);
    out += static_cast<char>(item.sememe >> 8);
  }
  if (!extra.empty()) out += extra + '\0';
  return out;
}

// A packed record: 11-byte head, six fields (UTF-8 given), the encoded DEF.
std::string Record(int no, const std::string& wc, const std::string& we, const std::string& def) {
  // The head is the length byte, four bytes of NO and six field ends, counted from the start of
  // the record. For record 1 below the fields take 2, 1, 0, 6, 1 and 4 bytes, so the ends are 13,
  // 14, 14, 20, 21 and 25. The last end is also where the DEF starts; its five bytes bring the
  // length to 30. Lengths and ends are single bytes, so a record must stay within 255.
  const std::string fields[6] = {Gbk(wc), "N", "", we, "N", Gbk("例子")};
  std::string body;
  std::string ends;
  for (const std::string& f : fields) {
    body += f;
    ends += static_cast<char>(kRecordHead + body.size());
  }
  std::string out(1, static_cast<char>(kRecordHead + body.size() + def.size()));
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((static_cast<uint32_t>(no) >> (8 * i)) & 0xFF);
  return out + ends + body + def;
}

// Prefix sums and postings from runs of ids by key.
struct Index {
  // The ids of key k lie from starts[k] up to starts[k + 1]. With four entries and the run {1: 7,
  // 8} the table is 0, 0, 2, 2. The last entry just closes the key before it, so a run given for
  // that key would be left out.
  std::vector<int32_t> starts;
  Bytes postings;
  Index(int entries, const std::map<int, std::vector<int32_t>>& runs) : starts(entries, 0) {
    std::vector<int32_t> ids;
    for (int k = 0; k + 1 < entries; ++k) {
      auto it = runs.find(k);
      if (it != runs.end()) ids.insert(ids.end(), it->second.begin(), it->second.end());
      starts[k + 1] = static_cast<int32_t>(ids.size());
    }
    // Postings are kept as the file holds them, four little-endian bytes an id.
    postings.resize(4 * ids.size());
    for (size_t i = 0; i < ids.size(); ++i) StoreLe32(postings.data() + 4 * i, ids[i]);
  }
};

// The tables of a small dictionary, and how to write them as Veltra.idx with the engine's
// own writer.
struct Tables {
  std::vector<std::string> records;
  // The empty runs make a default Tables a valid dictionary without records, which one test writes
  // as it is.
  Index sememe_role{kPairCount, {}}, chars{kCharCodeCount, {}}, word_keys{kWordKeyLast + 1, {}};
  std::vector<std::pair<uint16_t, uint16_t>> value_pairs, head_pairs;
  std::vector<std::vector<std::pair<int, std::string>>> trees =
      std::vector<std::vector<std::pair<int, std::string>>>(kTreeCount);

  // Built by Parts(), kept alive for comparisons.
  Bytes area, offsets, sememe_role_starts, char_starts, word_key_starts, vk, vv, hk, hv, tree_area;
  Bytes tree_starts_bytes;
  int32_t tree_starts[kTreeCount] = {};

  // Three records, kept small enough to check by hand. The corruption table below pokes at fixed
  // places in them, so a change here can alter what those cases damage.
  static Tables Small() {
    Tables t;
    const int human = SememeIndex("human|人"), job = SememeIndex("occupation|职位");
    // Records 2 and 3 share a word, so some keys have more than one id. Record 3 is the one with
    // extra text, and as the last record it ends the record area with that text's NUL.
    t.records = {
        Record(1, "人", "person", Def(0x01, {{0, 0, static_cast<uint16_t>(human)}})),
        Record(2, "工人", "worker",
               Def(0x02,
                   {{0, 0, static_cast<uint16_t>(human)}, {1, '#', static_cast<uint16_t>(job)}})),
        Record(3, "工人", "workman",
               Def(0x82, {{0, 0, static_cast<uint16_t>(human)}, {0, 0xA5, 4095}}, "(x)")),
    };
    // The key is the sememe times kRoleCount plus the role. All three records hold human in role
    // 0; record 2 alone holds occupation, in role 1.
    t.sememe_role =
        Index(kPairCount, {{human * kRoleCount, {1, 2, 3}}, {job * kRoleCount + 1, {2}}});
    const std::string ren = Gbk("人"), gong = Gbk("工");
    // The key of a character is its two GBK bytes read low byte first: 人 is C8 CB, so 200 + 256 *
    // 203 = 52168.
    auto code = [](const std::string& c) {
      return static_cast<uint8_t>(c[0]) + 256 * static_cast<uint8_t>(c[1]);
    };
    t.chars = Index(kCharCodeCount, {{code(ren), {1, 2, 3}}, {code(gong), {2, 3}}});
    // The map hands the keys over in ascending order, so key 100 comes first and the postings read
    // 2, 3, 1, not in the order written here.
    t.word_keys = Index(kWordKeyLast + 1, {{16 * 1024 + 14 * 32 + 19, {1}}, {100, {2, 3}}});
    // Keys must ascend, though one may repeat, as human does. The value 5 lies beyond the four
    // names of this dictionary and still loads: the bound is not the number of names.
    t.value_pairs = {{static_cast<uint16_t>(human), static_cast<uint16_t>(job)},
                     {static_cast<uint16_t>(human), 5},
                     {static_cast<uint16_t>(job), static_cast<uint16_t>(human)}};
    t.head_pairs = {{3, 4}};
    // Nodes are listed parent first, with their depth. The trees not filled here stay empty and
    // are written as their end byte alone.
    t.trees[0] = {{0, "entity|实体"}, {1, "thing|万物"}, {1, "human|人"}};
    t.trees[6] = {{0, "整体"}};
    return t;
  }

  // The tables as the parts of an image, the bytes of each section.
  ImageParts Parts() {
    // Everything is rebuilt from the tables on each call, so a test may change the records and
    // call Write again.
    area.clear();
    // Entry 0 is left at 0 and entry id holds the start of record id, because ids begin at 1. The
    // small dictionary gives 0, 0, 30, 66; one without records still has the single entry.
    offsets.assign(4 * (records.size() + 1), 0);
    for (size_t i = 0; i < records.size(); ++i) {
      StoreLe32(offsets.data() + 4 * (i + 1), static_cast<int32_t>(area.size()));
      area.insert(area.end(), records[i].begin(), records[i].end());
    }
    auto le = [](const std::vector<int32_t>& entries, Bytes* bytes) {
      bytes->assign(4 * entries.size(), 0);
      for (size_t k = 0; k < entries.size(); ++k) StoreLe32(bytes->data() + 4 * k, entries[k]);
    };
    le(sememe_role.starts, &sememe_role_starts);
    le(chars.starts, &char_starts);
    // This section has a fixed size larger than the entries the index fills, so the rest stays
    // zero apart from the marker set below.
    word_key_starts.assign(kWordKeyStartsBytes, 0);
    for (size_t k = 0; k < word_keys.starts.size(); ++k) {
      StoreLe32(word_key_starts.data() + 4 * k, word_keys.starts[k]);
    }
    StoreLe32(word_key_starts.data() + 4 * 27499, 12345);  // carried, never read
    // Keys and values go to two parallel arrays, each with one zero slot after the last pair. The
    // count returned leaves that slot out: three pairs take 8 bytes per array.
    auto pairs = [](const auto& p, Bytes* keys, Bytes* values) {
      keys->assign(2 * p.size() + 2, 0);
      values->assign(2 * p.size() + 2, 0);
      for (size_t i = 0; i < p.size(); ++i) {
        StoreLe16(keys->data() + 2 * i, p[i].first);
        StoreLe16(values->data() + 2 * i, p[i].second);
      }
      return static_cast<uint16_t>(p.size());
    };
    ImageParts parts;
    parts.record_count = static_cast<int32_t>(records.size());
    parts.value_pair_count = pairs(value_pairs, &vk, &vv);
    parts.head_pair_count = pairs(head_pairs, &hk, &hv);
    tree_area.clear();
    tree_starts_bytes.assign(4 * kTreeCount, 0);
    for (int t = 0; t < kTreeCount; ++t) {
      // Taken before the nodes are appended, so the start of an empty tree points at its end byte.
      tree_starts[t] = static_cast<int32_t>(tree_area.size());
      StoreLe32(tree_starts_bytes.data() + 4 * t, tree_starts[t]);
      for (const auto& [depth, utf8] : trees[t]) {
        const std::string text = Gbk(utf8);
        // A node is its depth, the length of its text with the NUL, the text and the NUL.
        // "entity|实体" has 11 bytes in GBK, so its length byte is 12 and the node takes 14 bytes.
        tree_area.push_back(static_cast<uint8_t>(depth));
        tree_area.push_back(static_cast<uint8_t>(text.size() + 1));
        tree_area.insert(tree_area.end(), text.begin(), text.end());
        tree_area.push_back(0);
      }
      // The end byte stands where a depth would. Depths stay below 16, so it cannot be taken for a
      // node.
      tree_area.push_back(kTreeEnd);
    }
    // The spans point into the vectors of this object and copy nothing. The object must outlive
    // the parts, and another call of Parts() makes earlier ones stale.
    auto span = [](const Bytes& b) { return ByteSpan{b.data(), b.size()}; };
    ByteSpan* sections = parts.sections;
    sections[kSectionValuePairKeys] = span(vk);
    sections[kSectionValuePairValues] = span(vv);
    sections[kSectionHeadPairKeys] = span(hk);
    sections[kSectionHeadPairValues] = span(hv);
    sections[kSectionRecordOffsets] = span(offsets);
    sections[kSectionRecordArea] = span(area);
    sections[kSectionSememeRoleStarts] = span(sememe_role_starts);
    sections[kSectionSememeRolePostings] = span(sememe_role.postings);
    sections[kSectionCharStarts] = span(char_starts);
    sections[kSectionCharPostings] = span(chars.postings);
    sections[kSectionWordKeyStarts] = span(word_key_starts);
    sections[kSectionWordKeyPostings] = span(word_keys.postings);
    sections[kSectionTreeStarts] = span(tree_starts_bytes);
    sections[kSectionTreeArea] = span(tree_area);
    return parts;
  }

  // Writes VeltraCDR.idx and Veltra.idx; returns the image's bytes.
  std::string Write() {
    // Both files go to the working directory, so a test sets up its temporary folder before
    // calling this.
    test::WriteNameTable(Sememes());
    Rewrite(Parts());
    return test::ReadFile("Veltra.idx");
  }

  // Lays out and writes the parts as Veltra.idx, refusing them as a commit would.
  static void Rewrite(const ImageParts& parts) {
    std::string rule;
    const std::unique_ptr<MemoryBuffer> image = LayOutImage(parts, &rule);
    // RefuseImage prints the rule and ends the process, so the null image is not dereferenced on
    // the next line.
    if (image == nullptr) RefuseImage(rule);
    WriteIndexImage(*image);
  }
};

// Googletest allows one capture of stdout at a time, so calls of this must not be nested.
std::string Capture(const std::function<void()>& run) {
  testing::internal::CaptureStdout();
  run();
  return testing::internal::GetCapturedStdout();
}

// Counts in 32-bit words from the start of the file: word w lies at byte 4 * w.
int32_t Word(const std::string& image, int w) {
  return LoadLe32(reinterpret_cast<const uint8_t*>(image.data()) + 4 * w);
}
void SetWord(std::string* image, int w, int32_t value) {
  StoreLe32(reinterpret_cast<uint8_t*>(image->data()) + 4 * w, value);
}
// Byte offset in the file of section k.
size_t SectionAt(const std::string& image, int k) {
  // Sections are numbered from 1 and their positions count from the end of the header. Section 1
  // has its position in word 10, so section 7 has it in word 16.
  return kImageHeaderBytes + static_cast<size_t>(Word(image, kWordFirstPosition - 1 + k));
}

TEST(IndexImage, WrittenImageReadsBackTheSameTables) {
  test::TempDir dir;
  Tables t = Tables::Small();
  const std::string file = t.Write();
  auto kb = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(kb->LoadData(nullptr, VELTRA_LOAD_ALL));
  ASSERT_TRUE(kb->Loaded());
  const Image& image = *kb->image();
  EXPECT_EQ(image.record_count(), 3);
  EXPECT_EQ(image.value_pair_count(), 3);
  EXPECT_EQ(image.head_pair_count(), 1);
  auto entries = [](Int32View view, size_t n) {
    std::vector<int32_t> out;
    for (size_t k = 0; k < n; ++k) out.push_back(view[k]);
    return out;
  };
  EXPECT_EQ(entries(image.sememe_role_starts(), kPairCount), t.sememe_role.starts);
  EXPECT_EQ(entries(image.char_starts(), kCharCodeCount), t.chars.starts);
  for (int i = 0; i < kTreeCount; ++i) EXPECT_EQ(image.tree_start(i), t.tree_starts[i]);
  // The table in memory has more slots than there are trees; those past the last tree read as 0.
  for (int i = kTreeCount; i < kTreeStartSlots; ++i) EXPECT_EQ(image.tree_start(i), 0);
  auto same = [](const uint8_t* loaded, const Bytes& built, size_t n) {
    return std::memcmp(loaded, built.data(), n) == 0;
  };
  EXPECT_EQ(image.record_area_size(), static_cast<int32_t>(t.area.size()));
  EXPECT_TRUE(same(image.record_area(), t.area, t.area.size()));
  EXPECT_TRUE(same(image.records().offsets.bytes(), t.offsets, t.offsets.size()));
  // The lengths are the numbers of ids in Small() times four bytes: 3 + 1 for sememe and role, 3 +
  // 2 for characters, 1 + 2 for word keys.
  EXPECT_TRUE(same(image.sememe_role_postings().bytes(), t.sememe_role.postings, 4 * 4));
  EXPECT_TRUE(same(image.char_postings().bytes(), t.chars.postings, 5 * 4));
  EXPECT_TRUE(same(image.word_key_starts().bytes(), t.word_key_starts, kWordKeyStartsBytes));
  EXPECT_TRUE(same(image.word_key_postings().bytes(), t.word_keys.postings, 3 * 4));
  EXPECT_TRUE(same(image.value_pair_keys().bytes(), t.vk, t.vk.size()));
  EXPECT_TRUE(same(image.value_pair_values().bytes(), t.vv, t.vv.size()));
  EXPECT_TRUE(same(image.head_pair_keys().bytes(), t.hk, t.hk.size()));
  EXPECT_TRUE(same(image.head_pair_values().bytes(), t.hv, t.hv.size()));
  EXPECT_TRUE(same(image.tree_area(), t.tree_area, t.tree_area.size()));
  EXPECT_EQ(image.tree_area_size(), t.tree_area.size());

  // Written again from the loaded engine, the pair tables, the trees and every other
  // section come out byte for byte.
  std::filesystem::remove("Veltra.idx");
  // With the old file removed first, the bytes compared next can come from this write alone.
  Tables::Rewrite(PartsOf(image));
  EXPECT_EQ(test::ReadFile("Veltra.idx"), file);
  EXPECT_EQ(Word(file, kWordTreeCount), 11);
  EXPECT_EQ(Word(file, kWordFirstPosition), 0);
}

TEST(IndexImage, HeaderWordsThatAreNotReadMayHoldAnything) {
  test::TempDir dir;
  std::string file = Tables::Small().Write();
  // Negative values, different from word to word, would upset the load if one of these words were
  // used as a count or a position.
  for (int w : {3, 4, 5, 6, 7, 8, 9, 24, 25, 26, 27, 28, 29}) SetWord(&file, w, -7 * w);
  test::WriteFile("Veltra.idx", file);
  auto kb = std::make_unique<KnowledgeBase>();
  EXPECT_TRUE(kb->LoadData(nullptr, VELTRA_LOAD_ALL));
  EXPECT_EQ(kb->GetRecordCount(), 3);
}

TEST(IndexImage, ImageWithoutRecordsLoadsButCountsAsNone) {
  test::TempDir dir;
  Tables t;
  t.Write();
  const std::string file = test::ReadFile("Veltra.idx");
  // No records leave the one unused offset entry, 4 bytes, and an empty record area, so the
  // section after it starts at the same position.
  EXPECT_EQ(SectionAt(file, kSectionRecordArea) - SectionAt(file, kSectionRecordOffsets), 4u);
  EXPECT_EQ(SectionAt(file, kSectionSememeRoleStarts), SectionAt(file, kSectionRecordArea));
  // VInitial returns the number of records, so 0 is not proof of a failed load; Loaded() tells the
  // two apart.
  EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 0);
  EXPECT_TRUE(Engine().Loaded());
  EXPECT_EQ(Engine().GetRecordCount(), 0);
}

TEST(LoadData, MissingImageIsFatal) {
  test::TempDir dir;
  test::WriteNameTable({});
  // The exit happens in a child process. Googletest matches its stderr and not its stdout, so the
  // message is sent to a file and read back here.
  EXPECT_EXIT(
      {
        std::freopen("out.txt", "wb", stdout);
        VInitial(nullptr, VELTRA_LOAD_ALL);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::ReadFile("out.txt"), "\nCan't open Veltra.idx.");
}

TEST(LoadData, ModeOneReadsBothFiles) {
  test::TempDir dir;
  Tables::Small().Write();
  // The path is recorded but not used to find the files: they are in the working directory, and
  // the load succeeds.
  EXPECT_EQ(VInitial("C:\\dict", VELTRA_LOAD_ALL), 3);
  EXPECT_STREQ(Engine().DataPath(), "C:\\dict");
}

TEST(LoadData, ModeSeventeenReadsOnlyTheImage) {
  test::TempDir dir;
  Tables::Small().Write();
  std::filesystem::remove("VeltraCDR.idx");
  // The result is 0 although the three records are in, as the checks below show.
  const std::string out = Capture([] { EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_IMAGE_ONLY), 0); });
  EXPECT_EQ(out, std::string("\n") + kMsgNameNotFound);  // the key sememes, with no names
  EXPECT_TRUE(Engine().Loaded());
  EXPECT_EQ(Engine().GetRecordCount(), 3);
}

TEST(LoadData, ModeSixteenReadsNothing) {
  test::TempDir dir;
  // Neither file is read, yet the key sememes are still looked up, which prints the same message
  // as a load without names.
  const std::string out = Capture([] { EXPECT_EQ(VInitial(nullptr, 0x10), 0); });
  EXPECT_EQ(out, std::string("\n") + kMsgNameNotFound);
  EXPECT_FALSE(Engine().Loaded());
}

TEST(LoadData, ModeZeroReadsOnlyTheNames) {
  test::TempDir dir;
  test::WriteNameTable(Sememes());
  EXPECT_EQ(VInitial(nullptr, VELTRA_LOAD_NAMES_ONLY), 0);  // no records
  EXPECT_FALSE(Engine().Loaded());
  EXPECT_EQ(Engine().KeySememes()[18], Engine().FindSememe(kKeySememeNames[18]));
  // There is no Veltra.idx in this folder, so mode 4 too must get by with the names.
  EXPECT_TRUE(Engine().LoadData(nullptr, 4));
}

TEST(LoadData, DataPathKeepsAtMost127Bytes) {
  auto kb = std::make_unique<KnowledgeBase>();
  const std::string path(300, 'p');
  // This mode reads no files, so the path can be tested without a dictionary; the capture swallows
  // the message about names.
  Capture([&] { kb->LoadData(path.c_str(), 0x10); });
  EXPECT_EQ(std::string(kb->DataPath()), path.substr(0, 127));
  // A two-byte character that would be cut in half is left out.
  const std::string chinese = std::string(126, 'p') + Gbk("人");
  // 126 letters and the two bytes of 人 make 128. A plain cut at 127 would keep half of the
  // character, so 126 bytes remain.
  Capture([&] { kb->LoadData(chinese.c_str(), 0x10); });
  EXPECT_EQ(std::string(kb->DataPath()), chinese.substr(0, 126));
  // A null path leaves the one set before.
  Capture([&] { kb->LoadData(nullptr, 0x10); });
  EXPECT_EQ(std::string(kb->DataPath()), chinese.substr(0, 126));
}

TEST(LoadData, LoadingAgainReplacesTheImage) {
  test::TempDir dir;
  Tables t = Tables::Small();
  t.Write();
  auto kb = std::make_unique<KnowledgeBase>();
  ASSERT_TRUE(kb->LoadData(nullptr, VELTRA_LOAD_ALL));
  // The exported text comes from the image loaded now. It has to be gone after the image is
  // replaced, which is checked further down.
  ASSERT_TRUE(kb->ExportTree(0));
  ASSERT_NE(kb->Trees().text, nullptr);
  const Image* first = kb->image();

  // Names only: the image stays where it is.
  ASSERT_TRUE(kb->LoadData(nullptr, 4));
  EXPECT_EQ(kb->image(), first);
  EXPECT_EQ(kb->GetRecordCount(), 3);

  // Image again, names kept: a fresh load of the new file.
  t.records.pop_back();
  // The old postings name record 3, which has just been taken out, and an id beyond the records is
  // refused; empty tables fit any number of records.
  t.sememe_role = Index(kPairCount, {});
  t.chars = Index(kCharCodeCount, {});
  t.word_keys = Index(kWordKeyLast + 1, {});
  t.Write();
  ASSERT_TRUE(kb->LoadData(nullptr, VELTRA_LOAD_IMAGE_ONLY));
  EXPECT_EQ(kb->GetRecordCount(), 2);
  EXPECT_EQ(kb->Trees().text, nullptr);
  // The last entry is the total number of postings, 4 in the first file, so 0 shows that the new
  // table is in use.
  EXPECT_EQ(kb->image()->sememe_role_starts()[kPairCount - 1], 0);
}

// A reload meets a file that is missing or broken: the dictionary loaded before stays, with the
// staged edit and its mark, and a commit once the file is back applies the edit.
TEST(LoadData, AFailedReloadKeepsTheDictionaryAndItsStagedEdits) {
  // The modes that read one file are tried against that file, and the mode that reads both against
  // either. Removal tests the opening of a file, halving it tests the checks on its contents.
  const struct {
    const char* what;
    const char* file;  // the file taken away or broken
    bool remove;
    uint8_t mode;
    const char* message;  // the start of what VInitial prints
  } cases[] = {
      {"image missing", "Veltra.idx", true, VELTRA_LOAD_ALL, "\nCan't open Veltra.idx."},
      {"image missing, image only", "Veltra.idx", true, VELTRA_LOAD_IMAGE_ONLY,
       "\nCan't open Veltra.idx."},
      {"image cut short", "Veltra.idx", false, VELTRA_LOAD_ALL, "\nVeltra.idx: "},
      {"names missing", "VeltraCDR.idx", true, VELTRA_LOAD_ALL, "\nCan't open VeltraCDR.idx."},
      {"names missing, names only", "VeltraCDR.idx", true, VELTRA_LOAD_NAMES_ONLY,
       "\nCan't open VeltraCDR.idx."},
      {"names cut short", "VeltraCDR.idx", false, VELTRA_LOAD_NAMES_ONLY, "\nVeltraCDR.idx: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::EditSession s;
    // The edit turns 马, record 4, into 骏马, so staged and loaded text can be told apart below.
    const std::string unit = s.Unit("马", test::Word("骏马"));
    ASSERT_TRUE(s.Stage(unit, VELTRA_OP_MODIFY));
    const Image* image = Engine().image();
    const std::string good = test::ReadFile(c.file);
    if (c.remove) {
      std::filesystem::remove(c.file);
    } else {
      test::WriteFile(c.file, good.substr(0, good.size() / 2));
    }

    const std::string out = Capture([&] { EXPECT_EQ(VInitial(nullptr, c.mode), 0); });
    EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
    // The message begins with a newline; no second one means that it is a single line.
    EXPECT_EQ(out.find('\n', 1), std::string::npos) << out;
    EXPECT_EQ(Engine().image(), image);
    EXPECT_EQ(Engine().Edits().unit_count(), 1);
    char buffer[VELTRA_ITEM_BUFFER_SIZE];
    EXPECT_EQ(std::string(VGetItem(4, VELTRA_ITEM_RECORD, buffer)), unit) << "the staged text";
    // The search must still find its one hit in the old image. The temporary hit list lives until
    // the call is over.
    EXPECT_EQ(VSearchWord(Gbk("花").c_str(), std::make_unique<HitList>().get(),
                          VELTRA_MODE_CHINESE_EXACT),
              1);

    test::WriteFile(c.file, good);
    // The commit returns the number of records. There are seven as before, with 骏马 in the fourth
    // place.
    EXPECT_EQ(VCommitUpdatedUnit(), 7);
    EXPECT_EQ(s.Words(), (std::vector<std::string>{"大", "工人", "花", "骏马", "人", "书", "水"}));
  }
}

// Shares its name with the function that reads a header word; the argument types decide which one
// is called.
test::Entry Word(const std::string& wc, const std::string& we, const std::string& def) {
  test::Entry e;
  e.wc = wc;
  e.we = we;
  e.def = def;
  return e;
}

TEST(LoadData, RebuildingFromTheLoadedImageRewritesItUnchanged) {
  test::TempDir dir;
  test::Dictionary()
      .Add(Word("人", "person", "human|人"))
      .Add(Word("工人", "worker", "{human|人,#occupation|职位}"))
      .Add(Word("工人", "labourer", "human|人,(occupation|职位)"))
      .ValuePairs({{"desired|良", "undesired|莠"}, {"undesired|莠", "desired|良"}})
      .Tree(0, {{0, "entity|实体"}, {1, "human|人"}})
      .Tree(6, {{0, "整体"}})
      .Write();
  const std::string file = test::ReadFile("Veltra.idx");
  KnowledgeBase& kb = Engine();
  ASSERT_EQ(VInitial(nullptr, VELTRA_LOAD_ALL), 3);

  // What a commit with nothing staged builds: the loaded records, the pair tables and the
  // trees of the image it holds, indexed again.
  const Image* image = kb.image();
  ImageBuilder builder;
  // Brings over what is not derived from the records, the pair tables and the trees. The records
  // are added after it one by one and their indexes built anew.
  builder.CarryOver(*image);
  for (int32_t id = 1; id <= image->record_count(); ++id) {
    // Added in ascending id from 1, because a record must hold its own id as its NO.
    ASSERT_TRUE(builder.AddRecord(image->records().At(id)));
  }
  std::string rule;
  std::unique_ptr<FileBuffer> rebuilt = builder.Build(&rule);
  ASSERT_NE(rebuilt, nullptr) << rule;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rebuilt->data()), rebuilt->size()), file);
  // Building reads the loaded image and leaves it in place; the engine changes over at AdoptImage.
  EXPECT_EQ(kb.image(), image);

  // Adopted, it serves as the loaded image; a load of the file it became keeps the names.
  kb.AdoptImage(std::make_unique<const Image>(std::move(rebuilt)));
  EXPECT_EQ(kb.GetRecordCount(), 3);
  EXPECT_EQ(kb.image()->value_pair_count(), 2);
  // With the name file gone, the DEF below can print its sememes just from the names still in
  // memory.
  std::filesystem::remove("VeltraCDR.idx");
  EXPECT_TRUE(kb.LoadData(nullptr, VELTRA_LOAD_IMAGE_ONLY));
  EXPECT_EQ(kb.GetRecordCount(), 3);
  EXPECT_EQ(ItemText(2, VELTRA_ITEM_DEF), "{human|人,#occupation|职位}");
}

// Corruptions of a good file, each refused with one line naming Veltra.idx.
struct Corruption {
  const char* what;
  // A plain function pointer, so the cases must be lambdas without captures: what they need they
  // work out from the bytes they are given.
  void (*Apply)(std::string&);
};

// Takes a byte offset, where SetWord takes a word number: 40 here is word 10.
void Poke32(std::string& f, size_t at, int32_t v) {
  StoreLe32(reinterpret_cast<uint8_t*>(f.data()) + at, v);
}

// The cases damage the bytes of Tables::Small(). In the word key postings 2, 3, 1, for instance,
// writing 1 at byte 4 makes the run of key 100 read 2, 1, which is out of order. Entry 5 of a
// start table set to 3 stands before an entry that is still 0, so the table decreases.
const Corruption kCorruptions[] = {
    {"empty file", [](std::string& f) { f.clear(); }},
    {"header cut short", [](std::string& f) { f.resize(119); }},
    {"header alone", [](std::string& f) { f.resize(120); }},
    {"cut inside the record area",
     [](std::string& f) { f.resize(SectionAt(f, kSectionRecordArea) + 5); }},
    {"cut inside the start tables",
     [](std::string& f) { f.resize(SectionAt(f, kSectionCharStarts) + 1000); }},
    {"cut inside the trees", [](std::string& f) { f.resize(f.size() - 3); }},
    {"one byte short", [](std::string& f) { f.pop_back(); }},
    {"one byte longer", [](std::string& f) { f.push_back('\0'); }},
    {"record count too large", [](std::string& f) { Poke32(f, 0, 1000000); }},
    {"record count negative", [](std::string& f) { Poke32(f, 0, -1); }},
    {"pair count above 65535", [](std::string& f) { Poke32(f, 4, 65536); }},
    {"section 1 not at 0", [](std::string& f) { Poke32(f, 40, 2); }},
    {"flipped section position", [](std::string& f) { Poke32(f, 4 * 18, Word(f, 18) ^ 0x10); }},
    {"section 7 before section 6", [](std::string& f) { Poke32(f, 4 * 16, Word(f, 15) - 1); }},
    {"posting id 0",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionSememeRolePostings), 0); }},
    {"posting id beyond the records",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionCharPostings), 4); }},
    {"postings out of order",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionWordKeyPostings) + 4, 1); }},
    {"start table not from 0",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionCharStarts), 1); }},
    {"start table decreasing",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionSememeRoleStarts) + 4 * 5, 3); }},
    {"record length byte too small",
     [](std::string& f) { f[SectionAt(f, kSectionRecordArea)] = 11; }},
    {"record length byte too large",
     [](std::string& f) { f[SectionAt(f, kSectionRecordArea)] += 1; }},
    {"record NO not its id", [](std::string& f) { f[SectionAt(f, kSectionRecordArea) + 1] = 2; }},
    {"field ends out of order",
     [](std::string& f) { f[SectionAt(f, kSectionRecordArea) + 6] = 10; }},
    {"record offset wrong",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionRecordOffsets) + 8, 1); }},
    {"DEF sememe 2000",
     [](std::string& f) {
       // Byte 10 of a record is the end of its last field and so the place of the DEF header, 25
       // in record 1. The first item follows at 26. Written low byte first, 2000 << 16 sets role
       // and symbol to 0 and the sememe to 2000.
       const size_t r = SectionAt(f, kSectionRecordArea);
       Poke32(f, r + static_cast<uint8_t>(f[r + 10]) + 1, 2000 << 16);
     }},
    {"DEF role 73",
     [](std::string& f) {
       const size_t r = SectionAt(f, kSectionRecordArea);
       // The first byte of the item is its role.
       f[r + static_cast<uint8_t>(f[r + 10]) + 1] = 73;
     }},
    {"DEF with more items than room",
     [](std::string& f) {
       // The header now claims five items, but the DEF of record 1 has room for one.
       const size_t r = SectionAt(f, kSectionRecordArea);
       f[r + static_cast<uint8_t>(f[r + 10])] = 0x05;
     }},
    {"DEF header bit 4",
     [](std::string& f) {
       // The count in the low bits stays 1, so the added bit is the only thing wrong.
       const size_t r = SectionAt(f, kSectionRecordArea);
       f[r + static_cast<uint8_t>(f[r + 10])] = 0x11;
     }},
    {"extra text without NUL",
     [](std::string& f) { f[SectionAt(f, kSectionSememeRoleStarts) - 1] = 'x'; }},
    {"pair key beyond the sememes",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionValuePairKeys), 1610); }},
    {"pair keys out of order",
     [](std::string& f) {
       // Keys take two bytes, so byte 4 begins the third one. Set to 0, it falls below the two
       // equal keys before it.
       f[SectionAt(f, kSectionValuePairKeys) + 4] = 0;
       f[SectionAt(f, kSectionValuePairKeys) + 5] = 0;
     }},
    {"pair value beyond the sememes",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionHeadPairValues), 0xFFFF); }},
    {"tree without its 0xFF",
     [](std::string& f) {
       // Entry 1 of the tree starts is where tree 1 begins, 39 here: nodes of 14, 13 and 11 bytes
       // and the end byte of tree 0. The byte before it is that end byte.
       const int32_t tree1 = LoadLe32(reinterpret_cast<const uint8_t*>(f.data()) +
                                      SectionAt(f, kSectionTreeStarts) + 4);
       f[SectionAt(f, kSectionTreeArea) + tree1 - 1] = 0;
     }},
    {"last tree without its 0xFF", [](std::string& f) { f.back() = 0; }},
    {"tree start pointing into a node",
     [](std::string& f) { Poke32(f, SectionAt(f, kSectionTreeStarts) + 4, 3); }},
    {"node depth 16", [](std::string& f) { f[SectionAt(f, kSectionTreeArea)] = 16; }},
    {"node text without NUL",
     [](std::string& f) {
       // The text begins 2 bytes into the node and the length counts the NUL, so the NUL of the
       // first node is at 2 + 12 - 1 = 13.
       f[SectionAt(f, kSectionTreeArea) + 2 +
         static_cast<uint8_t>(f[SectionAt(f, kSectionTreeArea) + 1]) - 1] = 'x';
     }},
    {"0xFF inside a node text",
     [](std::string& f) { f[SectionAt(f, kSectionTreeArea) + 2] = '\xff'; }},
    {"node length 0", [](std::string& f) { f[SectionAt(f, kSectionTreeArea) + 1] = 0; }},
};

TEST(IndexImage, CorruptFilesAreRefusedWithOneLine) {
  test::TempDir dir;
  const std::string good = Tables::Small().Write();
  for (const Corruption& c : kCorruptions) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    c.Apply(bad);
    // Guards the table itself: a case that changes nothing would otherwise test the good file.
    ASSERT_TRUE(bad != good);
    test::WriteFile("Veltra.idx", bad);
    int32_t count = -1;
    const std::string out = Capture([&] { count = VInitial(nullptr, VELTRA_LOAD_ALL); });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out.rfind("\nVeltra.idx: ", 0), 0u) << out;
    EXPECT_EQ(out.find('\n', 1), std::string::npos) << out;
    EXPECT_FALSE(Engine().Loaded());
    EXPECT_EQ(Engine().GetRecordCount(), 0);
    // The name file is intact, yet no names are kept either: a load of both files takes effect as
    // a whole or not at all.
    EXPECT_EQ((*Engine().Names().sememes)[0][0], 0);
  }
}

TEST(IndexImage, DamagedFilesAreRefusedOrLoadAndWriteBackTheSame) {
  test::TempDir dir;
  const std::string good = Tables::Small().Write();
  // The fixed seed gives the same damage on each run, so a round number in a failure can be
  // reproduced.
  std::mt19937 random(20240601);
  auto kb = std::make_unique<KnowledgeBase>();
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    // One to four bytes are changed per round. Every third round picks from the whole file. The
    // others pick from a window of 160 bytes, at the start of the file in even rounds and from 40
    // bytes before the record area in odd ones.
    for (int i = 0; i <= round % 4; ++i) {
      // Mostly the header and the record area, where damage matters most.
      const size_t at =
          round % 3 == 0
              ? random() % bad.size()
              : random() % 160 + (round % 2 ? SectionAt(good, kSectionRecordArea) - 40 : 0);
      bad[at % bad.size()] = static_cast<char>(random());
    }
    // Every tenth round also cuts the file, possibly down to nothing.
    if (round % 10 == 0) bad.resize(random() % bad.size());
    test::WriteFile("Veltra.idx", bad);
    // A refused file leaves the image loaded before, if any, in place.
    const Image* before = kb->image();
    const std::string out = Capture([&] { kb->LoadData(nullptr, VELTRA_LOAD_IMAGE_ONLY); });
    // An unchanged pointer means that the file was refused, and then there must be one line to say
    // why.
    if (kb->image() == before) {
      EXPECT_EQ(out.rfind("\nVeltra.idx: ", 0), 0u) << out;
      EXPECT_EQ(out.find('\n', 1), std::string::npos) << out;
      continue;
    }
    // An accepted file is one the writer reproduces, but for the words it does not read.
    ++accepted;
    Tables::Rewrite(PartsOf(*kb->image()));
    // The writer puts the tree count and zeros into the words the loader ignores, so damage there
    // is undone before the comparison.
    SetWord(&bad, kWordTreeCount, kTreeCount);
    for (int w : {4, 5, 6, 7, 8, 9, 24, 25, 26, 27, 28, 29}) SetWord(&bad, w, 0);
    EXPECT_TRUE(test::ReadFile("Veltra.idx") == bad) << "round " << round;
  }
  // Without one accepted file the comparison above would not have run at all.
  EXPECT_GT(accepted, 0);
}

// Runs a write that must fail in a child process; the old file must survive it.
void ExpectFailedWrite(const std::function<void(ImageParts*)>& write, const char* message) {
  test::TempDir dir;
  Tables t = Tables::Small();
  const std::string good = t.Write();
  // The child ends with 3 when the load fails and with 4 when the write goes through, so just the
  // exit with 1 from a refused or failed write passes. What the callback does to the process, such
  // as setting a limit, stays in the child.
  EXPECT_EXIT(
      {
        std::freopen("out.txt", "wb", stdout);
        auto kb = std::make_unique<KnowledgeBase>();
        if (!kb->LoadData(nullptr, VELTRA_LOAD_ALL)) std::_Exit(3);
        ImageParts parts = PartsOf(*kb->image());
        write(&parts);
        Tables::Rewrite(parts);
        std::_Exit(4);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::ReadFile("Veltra.idx"), good);
  EXPECT_EQ(test::ReadFile("out.txt"), message);
  // No partly written file may stay behind either. Veltra.idx itself has no dot after its name and
  // does not match.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("Veltra.idx.", 0), std::string::npos)
        << entry.path();
  }
}

TEST(WriteIndexImage, FailedWriteKeepsTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a file size limit (RLIMIT_FSIZE), which Windows does not have";
#else
  ExpectFailedWrite(
      [](ImageParts*) {
        // Going over the limit would kill the process by signal; with the signal ignored, the
        // write returns an error and the writer can report it. The image is far larger than 4096
        // bytes, as its word key table alone takes over 100000.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
      },
      "\nCan't close file.");
#endif
}

TEST(WriteIndexImage, TreeWithoutEndIsNotWritten) {
  ExpectFailedWrite(
      [](ImageParts* parts) {
        // Static, because the parts keep a pointer to the bytes and are laid out after this
        // function has returned. The size is beyond the 102400 bytes within which a tree must end.
        static const Bytes trees(200000, 0);  // no 0xFF anywhere
        parts->sections[kSectionTreeArea] = {trees.data(), trees.size()};
      },
      "\nVeltra.idx not written: tree 0 does not end within 102400 bytes.");
}

TEST(WriteIndexImage, TablesTheReaderWouldRefuseAreNotWritten) {
  ExpectFailedWrite(
      [](ImageParts* parts) {
        const ByteSpan area = parts->sections[kSectionRecordArea];
        // A copy, since the loaded image is not to be written to, and static so that it outlives
        // this function.
        static Bytes changed;
        changed.assign(area.data, area.data + area.size);
        // Byte 0 is the length of the record and byte 1 the low byte of its NO, so 1 becomes 9.
        changed[1] = 9;  // the NO of record 1
        parts->sections[kSectionRecordArea] = {changed.data(), changed.size()};
      },
      "\nVeltra.idx not written: record 1 holds the NO 9.");
}

}  // namespace
}  // namespace veltra
