// fuzz_calls.cc: fuzzes sequences of calls to all nineteen exports on the fixture dictionary.
//
// Every input starts from the fixture, loaded afresh, and is read as a sequence of calls: one
// byte chooses the export (or a reload over a damaged file), and the bytes after it its
// arguments: ids, modes, selectors, tree numbers and codes (mostly from the values the header
// names, sometimes any 32 bits), texts (mostly the fixture's words, DEFs and sememe names,
// sometimes raw bytes) and text units. After each call the invariants a host relies on are
// checked:
//   - a loaded dictionary still passes the load checks, and a reload that failed kept it,
//     with its staged edits;
//   - every id a search or lookup gives is a current record, and VGetItem of it returns text;
//   - a commit's record count is the engine's, and that of the records exported after it; a
//     commit that returned 0, and a unit refused, changed nothing (nor Veltra.idx);
//   - counts, spans and texts stay within their ranges and buffers.
//
// Input format, call by call (a missing byte reads as 0, so every input is valid):
//   OP  the export, OP % kOps (see Call below)
//   ID  a byte b: b itself (0 to 254), or for 255 the next four bytes, little-endian
//   PICK(table) a byte b: table[b] when b < size, the next four bytes for 255, else b % size
//   TEXT a byte b: seed text b for b < 128, else b - 128 raw bytes
//   UNIT a byte b: the seed unit b % count with NO. ID for b < 128, else two length bytes and
//        that many raw bytes
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "engine/le_bytes.h"
#include "files/index_image_format.h"
#include "fuzz_fixture.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace {

using veltra::Engine;
using veltra::fuzz::Fail;

constexpr int kMaxCalls = 256;  // calls decoded from one input
// Loads and commits read or write and check a whole image, most of an input's time; more of
// them would only slow the fuzzer down.
constexpr int kMaxLoads = 3;
constexpr int kMaxCommits = 3;
constexpr int kMaxDrawings = 16;  // each starts a 1 MB drawing

const int32_t kLoadModes[] = {
    VELTRA_LOAD_ALL, VELTRA_LOAD_IMAGE_ONLY, VELTRA_LOAD_NAMES_ONLY, 0x10, 4, 0x21};
const int32_t kWordModes[] = {VELTRA_MODE_SEMEME,           VELTRA_MODE_SEMEME | VELTRA_ENGLISH,
                              VELTRA_MODE_CHINESE_PREFIX,   VELTRA_MODE_CHINESE_SUFFIX,
                              VELTRA_MODE_CHINESE_CONTAINS, VELTRA_MODE_CHINESE_EXACT,
                              VELTRA_MODE_ENGLISH_PREFIX,   VELTRA_MODE_ENGLISH_WORD,
                              VELTRA_MODE_ENGLISH_EXACT,    0x1102};
const int32_t kDefModes[] = {VELTRA_DEF_SAME,
                             VELTRA_DEF_OPPOSITE_VALUE,
                             VELTRA_DEF_COUNTERPART_HEAD,
                             VELTRA_DEF_SAME | VELTRA_ENGLISH,
                             VELTRA_DEF_OPPOSITE_VALUE | VELTRA_ENGLISH,
                             VELTRA_DEF_COUNTERPART_HEAD | VELTRA_ENGLISH,
                             0x2004};
const int32_t kRelativeModes[] = {
    VELTRA_REL_PARTS,         VELTRA_REL_ATTRIBUTES,    VELTRA_REL_MATERIALS, VELTRA_REL_AGENTS,
    VELTRA_REL_NONE,          VELTRA_REL_TOOLS,         VELTRA_REL_PLACES,    VELTRA_REL_TIMES,
    VELTRA_REL_PARTS | 0x100, VELTRA_REL_AGENTS | 0x100};
const int32_t kSelectors[] = {VELTRA_ITEM_RECORD,
                              VELTRA_ITEM_RECORD_BACKWARD,
                              VELTRA_ITEM_NO,
                              VELTRA_ITEM_WC,
                              VELTRA_ITEM_WE,
                              VELTRA_ITEM_DEF,
                              3};
const int32_t kStatCodes[] = {VELTRA_STAT_WC, VELTRA_STAT_WE, VELTRA_STAT_WC_DEF,
                              VELTRA_STAT_WE_DEF, 0x4005};
const int32_t kOperations[] = {static_cast<int32_t>(VELTRA_OP_APPEND),
                               static_cast<int32_t>(VELTRA_OP_MODIFY),
                               static_cast<int32_t>(VELTRA_OP_DELETE), 5};
const int32_t kLanguages[] = {0, 256};
const int32_t kTrees[] = {0, 1, 5, 6, 10, 11, -1, 15};
const int32_t kDrawCodes[] = {VELTRA_DRAW_HAS_SIBLING, VELTRA_DRAW_LAST_SIBLING, 0, 6, 64, 63};
const char* const kDrawingNames[] = {"tree.txt", "\xca\xf7.txt"};  // 树.txt

std::string fixture_image, fixture_names;
bool files_changed = false;  // by a commit or a damaged reload, since they were written
std::vector<std::string> seed_texts, seed_units;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }

  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Raw32() {
    uint8_t bytes[4];
    for (uint8_t& b : bytes) b = Byte();
    return veltra::LoadLe32(bytes);
  }
  int32_t Id() {
    const uint8_t b = Byte();
    return b == 255 ? Raw32() : b;
  }
  template <size_t N>
  int32_t Pick(const int32_t (&table)[N]) {
    const uint8_t b = Byte();
    if (b < N) return table[b];
    return b == 255 ? Raw32() : table[b % N];
  }
  std::string Raw(size_t n) {
    std::string bytes;
    while (n-- > 0 && !empty()) bytes += static_cast<char>(Byte());
    return bytes;
  }
  std::string Text() {
    const uint8_t b = Byte();
    return b < 128 ? seed_texts[b % seed_texts.size()] : Raw(b - 128u);
  }
  // A unit text: a seed unit, its NO. digits replaced by an id, or raw bytes.
  std::string Unit() {
    const uint8_t b = Byte();
    if (b >= 128) {
      const size_t low = Byte();
      return Raw(low + 256 * size_t{Byte()});
    }
    std::string unit = seed_units[b % seed_units.size()];
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(Id()) % 1000000u);
    unit.replace(4, 6, digits);
    return unit;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// What a call must leave as it was when it refuses.
struct EngineState {
  const veltra::Image* image;
  int32_t units, unit_bytes, records;
  static EngineState Now() {
    const veltra::KnowledgeBase& kb = Engine();
    return {kb.image(), kb.Edits().unit_count(), kb.Edits().unit_bytes(), kb.GetRecordCount()};
  }
  bool operator==(const EngineState&) const = default;
};

// Checks the loaded image, once per image: an image is never written once loaded.
void CheckLoadedImage() {
  static const veltra::Image* checked = nullptr;
  const veltra::Image* image = Engine().image();
  if (image == nullptr) Fail("the dictionary is no longer loaded");
  if (image == checked) return;
  checked = image;
  char rule[160];
  if (!veltra::CheckIndexImage(image->bytes(), image->size(), rule, sizeof rule)) {
    Fail("the loaded image no longer passes the load checks");
  }
}

// Each id must be a current record that VGetItem renders.
void CheckIds(const int32_t* ids, int32_t count, int32_t limit, const char* what) {
  if (count < 0 || count > limit) Fail(what);
  const std::unique_ptr<char[]> buffer(new char[VELTRA_ITEM_BUFFER_SIZE]);
  for (int32_t i = 0; i < count; ++i) {
    if (!Engine().IsCurrentId(ids[i])) Fail("a result holds an id that is no current record");
    if (VGetItem(static_cast<uint32_t>(ids[i]), VELTRA_ITEM_RECORD, buffer.get()) == nullptr) {
      Fail("VGetItem of a result gives no text");
    }
  }
}

void CheckGroups(const HitGroup* groups, int32_t n, int32_t limit) {
  if (n < -1 || n > limit) Fail("a group count out of range");
  for (int32_t g = 0; g < n; ++g) {
    CheckIds(groups[g].ids, groups[g].count, VELTRA_GROUP_IDS, "a group holds too many ids");
  }
}

size_t CountExportedRecords() {
  const std::string text = veltra::test::ReadFile("Veltra.txt");
  size_t count = 0;
  for (size_t at = 0; (at = text.find("NO.=", at)) != std::string::npos; at += 4) {
    if (at == 0 || text[at - 1] == '\n') ++count;
  }
  return count;
}

// Reloads over a damaged or missing file; a loaded dictionary must survive it whole.
void ReloadOverDamage(Input& in) {
  const uint8_t how = in.Byte();
  const char* file = how % 2 == 0 ? veltra::kIndexFile : "VeltraCDR.idx";
  const std::string& good = how % 2 == 0 ? fixture_image : fixture_names;
  const std::string kept = veltra::test::ReadFile(file);
  if (how % 4 >= 2) {
    std::filesystem::remove(file);
  } else {
    // Cut short: never a valid file.
    veltra::test::WriteFile(file, kept.substr(0, kept.size() * in.Byte() / 256));
  }
  const EngineState before = EngineState::Now();
  if (VInitial(nullptr, VELTRA_LOAD_ALL) != 0) Fail("a load over a damaged file succeeded");
  if (!(EngineState::Now() == before)) Fail("a failed reload changed the loaded dictionary");
  veltra::test::WriteFile(file, kept.empty() ? good : kept);
  files_changed = true;
}

// How many of the slow calls an input has made.
struct Budget {
  int loads = 0, commits = 0, drawings = 0;
};

void Call(Input& in, Budget* budget) {
  static HitList hits;
  static std::vector<HitGroup> groups(VELTRA_MAX_GROUPS);
  static std::vector<int32_t> ids(VELTRA_DITTO_IDS);
  const std::unique_ptr<char[]> buffer(new char[VELTRA_ITEM_BUFFER_SIZE]);
  constexpr int kOps = 20;
  switch (in.Byte() % kOps) {
    case 0: {
      const int32_t mode = in.Pick(kLoadModes);
      if (budget->loads++ >= kMaxLoads) break;
      const int32_t count = VInitial(nullptr, static_cast<unsigned char>(mode));
      if (Engine().image() == nullptr) Fail("the dictionary is no longer loaded");
      if (count != 0 && count != Engine().GetRecordCount()) Fail("VInitial's count is wrong");
      break;
    }
    case 1: {
      const std::string word = in.Text();
      const int32_t n = VSearchWord(word.c_str(), &hits, in.Pick(kWordModes));
      if (n != -1) CheckIds(hits.ids, n, VELTRA_MAX_HITS, "VSearchWord count out of range");
      if (n > 0 && hits.count != n) Fail("VSearchWord's count differs from the list's");
      break;
    }
    case 2: {
      const std::string word = in.Text();
      CheckGroups(groups.data(), VSearchDEF(word.c_str(), groups.data(), in.Pick(kDefModes)),
                  VELTRA_MAX_GROUPS);
      break;
    }
    case 3: {
      const std::string word = in.Text();
      CheckGroups(groups.data(),
                  VSearchRelative(word.c_str(), groups.data(), in.Pick(kRelativeModes)),
                  VELTRA_MAX_RELATIVE_GROUPS);
      break;
    }
    case 4: {
      const int32_t id = in.Id();
      const char* text = VGetItem(static_cast<uint32_t>(id),
                                  static_cast<unsigned char>(in.Pick(kSelectors)), buffer.get());
      if (text != nullptr && std::strlen(text) >= VELTRA_ITEM_BUFFER_SIZE) {
        Fail("VGetItem wrote past its buffer");
      }
      if (Engine().IsCurrentId(id) &&
          VGetItem(static_cast<uint32_t>(id), VELTRA_ITEM_RECORD, buffer.get()) == nullptr) {
        Fail("VGetItem of a current record gives no text");
      }
      break;
    }
    case 5: {
      const std::string unit = in.Unit();
      std::string stored(2, '\0');
      veltra::StoreLe16(
          reinterpret_cast<uint8_t*>(stored.data()),
          in.Byte() % 2 == 0 ? static_cast<uint16_t>(unit.size()) : static_cast<uint16_t>(in.Id()));
      stored += unit;
      stored.resize(stored.size() + 0x10000);  // room for any length the field may say
      const int32_t id = VSameRecordID(stored.data());
      if (id != 0) CheckIds(&id, 1, 1, "");
      break;
    }
    case 6: {
      const int32_t id = in.Id();
      const std::string sememe = in.Text();
      const int32_t n = VGetUnDittoDEF(id, sememe.c_str(), ids.data());
      CheckIds(ids.data(), n, VELTRA_DITTO_IDS, "VGetUnDittoDEF count out of range");
      break;
    }
    case 7: {
      const int32_t id = in.Id();
      const int32_t n = VGetUnDittoWord(id, in.Pick(kLanguages), ids.data());
      CheckIds(ids.data(), n, VELTRA_DITTO_WORD_IDS, "VGetUnDittoWord count out of range");
      break;
    }
    case 8:
      if (VStatItemCount(static_cast<uint16_t>(in.Pick(kStatCodes))) < 0) Fail("a negative count");
      break;
    case 9: {
      const std::string def = in.Text();
      const std::unique_ptr<char[]> text(new char[def.size() + 1]);
      std::memcpy(text.get(), def.data(), def.size());
      int32_t position = -7, length = -7;
      const auto size = static_cast<int32_t>(def.size());
      if (VVerifyDEF(text.get(), size, &position, &length) != 0 &&
          (position < 0 || position > size || length < 0 || length > size + 1 - position)) {
        Fail("VVerifyDEF reports a span outside the text");
      }
      break;
    }
    case 10: {
      const std::string unit = in.Unit();
      const uint32_t operation = static_cast<uint32_t>(in.Pick(kOperations));
      const EngineState before = EngineState::Now();
      if (unit.size() > 0xFFFF) break;
      const VBool staged =
          VSaveTempUnit(unit.data(), static_cast<uint16_t>(unit.size()), operation);
      if (staged == 0 && !(EngineState::Now() == before)) Fail("a refused unit changed the engine");
      break;
    }
    case 11: {
      if (budget->commits++ >= kMaxCommits) break;
      const EngineState before = EngineState::Now();
      const std::string file = veltra::test::ReadFile(veltra::kIndexFile);
      const int32_t count = VCommitUpdatedUnit();
      files_changed = true;
      if (count == 0) {
        if (!(EngineState::Now() == before)) Fail("a commit that returned 0 changed the engine");
        if (veltra::test::ReadFile(veltra::kIndexFile) != file) {
          Fail("a commit that returned 0 changed Veltra.idx");
        }
        break;
      }
      CheckLoadedImage();
      if (count != Engine().GetRecordCount() || !Engine().Edits().empty()) {
        Fail("a commit's count is not the engine's, or edits are left");
      }
      VExportVeltra();
      if (CountExportedRecords() != static_cast<size_t>(count)) {
        Fail("a commit's count differs from the records exported");
      }
      break;
    }
    case 12:
      VExportVeltra();
      break;
    case 13:
      VPutNewTree(in.Pick(kTrees));
      break;
    case 14: {
      const int32_t depth = VNextTreeNodeDepth();
      if (depth < 0 || depth > 255) Fail("a depth out of range");
      break;
    }
    case 15: {
      const char* text = VGetNewNode();
      if (text != nullptr && std::strlen(text) > 254) Fail("a node text past its length byte");
      break;
    }
    case 16: {
      int32_t depth = -7, positions[VELTRA_TREE_POSITIONS];
      const int32_t tree = in.Pick(kTrees);
      const std::string name = in.Text();
      if (VLocateNode(tree, &depth, positions, name.c_str()) != 0 && (depth < 0 || depth > 15)) {
        Fail("VLocateNode found a node at a depth out of range");
      }
      break;
    }
    case 17: {
      const int32_t code = in.Pick(kDrawCodes);
      if (code < 64 && budget->drawings++ >= kMaxDrawings) break;
      VExportTree(code);
      break;
    }
    case 18:
      VSaveOntologyTree(kDrawingNames[in.Byte() % 2]);
      break;
    case 19:
      if (budget->loads++ >= kMaxLoads) break;
      ReloadOverDamage(in);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  veltra::fuzz::EnterFixtureDir(argc, argv);
  veltra::fuzz::WriteFixture();
  veltra::fuzz::LoadFixture();
  fixture_image = veltra::test::ReadFile(veltra::kIndexFile);
  fixture_names = veltra::test::ReadFile("VeltraCDR.idx");
  seed_texts = veltra::fuzz::SeedQueries();
  for (const std::string& def : veltra::fuzz::SeedDefs()) seed_texts.push_back(def);
  seed_units = veltra::fuzz::SeedUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input starts from the fixture, as a load of its files leaves the engine. The image is
  // adopted from memory rather than read and checked again, which would take most of the time
  // of an input; the name tables are the fixture's throughout, as no load can change them.
  if (files_changed) {
    veltra::test::WriteFile(veltra::kIndexFile, fixture_image);
    veltra::test::WriteFile("VeltraCDR.idx", fixture_names);
    files_changed = false;
  }
  auto bytes = std::make_unique<veltra::MemoryBuffer>(fixture_image.size());
  std::memcpy(bytes->mutable_data(), fixture_image.data(), fixture_image.size());
  Engine().AdoptImage(std::make_unique<const veltra::Image>(std::move(bytes)));
  Input in(data, size);
  Budget budget;
  for (int k = 0; k < kMaxCalls && !in.empty(); ++k) Call(in, &budget);
  return 0;
}
