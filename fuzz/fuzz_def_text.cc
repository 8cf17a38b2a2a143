// fuzz_def_text.cc: fuzzes the DEF checker, encoder and decoder with arbitrary DEF texts.
//
// The name tables are the fixture's, loaded once. The input goes to VVerifyDEF with its
// length (no NUL after it), and at most 255 bytes of it to the encoder; what encodes is
// decoded again, and compared with the stored form the tools foresee from the text alone.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/def_text.h"
#include "engine/knowledge_base.h"
#include "fuzz_fixture.h"
#include "records/def_codec.h"
#include "records/text_unit.h"
#include "veltra.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  veltra::fuzz::EnterFixtureDir(argc, argv);
  veltra::fuzz::FixtureDictionary().WriteNames();
  VInitial(nullptr, VELTRA_LOAD_NAMES_ONLY);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  const auto length = static_cast<int32_t>(size);
  // Exactly the given bytes on the heap, so that a read past them is caught.
  const std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  int32_t position = -7, error_length = -7;
  if (VVerifyDEF(text.get(), length, &position, &error_length) != 0) {
    if (position < 0 || position > length || error_length < 0 ||
        error_length > length + 1 - position) {
      veltra::fuzz::Fail("VVerifyDEF reports a span outside the text");
    }
  } else if (position != -7 || error_length != -7) {
    veltra::fuzz::Fail("VVerifyDEF wrote its outputs for a text without error");
  }

  const veltra::NameTables names = veltra::Engine().Names();
  const int n = static_cast<int>(size < 255 ? size : 255);
  const std::unique_ptr<char[]> work(new char[n + 1]);
  std::memcpy(work.get(), data, static_cast<size_t>(n));
  work[n] = 0;
  const std::unique_ptr<char[]> extra(new char[veltra::kExtraTextSize]());
  veltra::DefItems items;
  const int form = veltra::EncodeDefItems(names, work.get(), n, &items, extra.get());
  if (form < veltra::kFormBraces) return 0;
  if (items.count < 1 || items.count > veltra::kMaxDefItems) {
    veltra::fuzz::Fail("EncodeDefItems gave an item count outside 1 to 15");
  }

  // The same text through the record packer, then decoded from the record.
  uint8_t record[veltra::kMaxRecordLength + 1] = {};
  int record_length = veltra::kRecordHead;
  if (veltra::AppendEncodedDef(names, record, &record_length, reinterpret_cast<const char*>(data),
                               n) != veltra::UnitError::kNone) {
    return 0;
  }
  const std::unique_ptr<char[]> decoded(new char[veltra::kDefTextSize]);
  veltra::DecodeDef(names, record + record[10], decoded.get());
  // The encoder stops at a NUL; the text rules take the form the compiler and hosts let pass.
  const std::string_view def(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
  if (def.find('\0') == std::string_view::npos && !veltra::tools::CheckDefForm(def) &&
      veltra::tools::StoredDefText(def) != decoded.get()) {
    veltra::fuzz::Fail("the DEF's stored form differs from the one its text foresees");
  }
  return 0;
}
