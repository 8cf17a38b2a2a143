// fuzz_unit.cc: fuzzes the staging of text units, and the commit of what was staged.
//
// The input is one text unit, staged with each of the three operations over the fixture
// dictionary. A refused unit must change nothing; the record it names is read back with
// every selector, and VSameRecordID gets its stored form. Every kCommitEvery staged units are
// committed (which must parse every one of them) and the fixture is loaded afresh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/knowledge_base.h"
#include "engine/le_bytes.h"
#include "fuzz_fixture.h"
#include "records/record_no.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace {

constexpr int kCommitEvery = 200;
constexpr uint32_t kOperations[] = {VELTRA_OP_APPEND, VELTRA_OP_MODIFY, VELTRA_OP_DELETE};

std::string fixture_image;
// The units staged since the last load, written out before each commit: a commit that ends
// the process leaves them behind for replay (4-byte operation, 2-byte length, the text).
std::string pending;
std::string pending_path;
int staged = 0;

struct Snapshot {
  std::vector<int32_t> nos;
  int32_t unit_count, unit_bytes;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
  const veltra::KnowledgeBase& kb = veltra::Engine();
  Snapshot s{{}, kb.Edits().unit_count(), kb.Edits().unit_bytes()};
  for (int32_t id = 1; id <= kb.GetRecordCount(); ++id) s.nos.push_back(kb.RecordNo(id));
  return s;
}

void Reload() {
  veltra::test::WriteFile("Veltra.idx", fixture_image);
  veltra::fuzz::LoadFixture();
  pending.clear();
  staged = 0;
}

void CommitAndReload() {
  veltra::test::WriteFile(pending_path, pending);
  VCommitUpdatedUnit();
  for (uint32_t id = 1; id <= 3; ++id) veltra::fuzz::ReadWithEverySelector(id);
  std::remove(pending_path.c_str());
  Reload();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  char cwd[4096];
  pending_path = std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".") + "/fuzz_unit_pending";
  veltra::fuzz::EnterFixtureDir(argc, argv);
  veltra::fuzz::WriteFixture();
  fixture_image = veltra::test::ReadFile("Veltra.idx");
  Reload();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  // Exactly the unit's bytes on the heap, so that a read past them is caught.
  const std::unique_ptr<char[]> unit(new char[size]);
  std::memcpy(unit.get(), data, size);
  const auto length = static_cast<uint16_t>(size);
  for (const uint32_t operation : kOperations) {
    const Snapshot before = Take();
    if (VSaveTempUnit(unit.get(), length, operation) != 0) {
      char head[6];
      veltra::StoreLe32(reinterpret_cast<uint8_t*>(head), static_cast<int32_t>(operation));
      veltra::StoreLe16(reinterpret_cast<uint8_t*>(head + 4), length);
      pending.append(head, sizeof head).append(unit.get(), size);
      ++staged;
    } else if (!(Take() == before)) {
      veltra::fuzz::Fail("a refused unit changed the engine");
    }
    if (size >= 10) {
      const int32_t id = veltra::ParseNo(unit.get() + 4);
      if (id >= 1) veltra::fuzz::ReadWithEverySelector(static_cast<uint32_t>(id));
    }
  }
  const std::unique_ptr<uint8_t[]> stored(new uint8_t[size + 2]);
  veltra::StoreLe16(stored.get(), length);
  std::memcpy(stored.get() + 2, data, size);
  VSameRecordID(stored.get());
  if (staged >= kCommitEvery) CommitAndReload();
  return 0;
}
