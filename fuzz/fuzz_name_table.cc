// fuzz_name_table.cc: fuzzes the reader of the name tables file VeltraCDR.idx.
//
// The input is the whole file, loaded alone; tables that load are used by a DEF check.
#include <cstdint>
#include <cstdio>

#include "fuzz_fixture.h"
#include "veltra.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  veltra::fuzz::EnterFixtureDir(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen("VeltraCDR.idx", "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    veltra::fuzz::Fail("cannot write VeltraCDR.idx");
  }
  VInitial(nullptr, VELTRA_LOAD_NAMES_ONLY);
  int32_t position = 0, length = 0;
  static const char kDef[] = "human|\xc8\xcb,agent={entity|\xca\xb5\xcc\xe5}";  // human|人,...
  VVerifyDEF(kDef, sizeof kDef - 1, &position, &length);
  return 0;
}
