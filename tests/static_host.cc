// static_host.cc: a host, linked with the static library, that loads a dictionary from
// its own static initialisation, before main and before any static object of the library.
//
// Linked statically, the library's objects come after the host's, so their static
// initialisation runs later: an engine made there would come up empty over the dictionary
// loaded here. The engine is made on first use instead, and keeps it.
#include <cstdio>
#include <cstring>

#include "support/dictionary.h"
#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace {

struct LoadedBeforeMain {
  LoadedBeforeMain() {
    veltra::test::Dictionary()
        .Add({.wc = "人", .we = "person", .def = "human|人"})
        .Add({.wc = "马", .we = "horse", .def = "livestock|牲畜"})
        .Write();
    count = VInitial(nullptr, VELTRA_LOAD_ALL);
  }
  veltra::test::TempDir dir;
  int32_t count = 0;
};

LoadedBeforeMain loaded;

}  // namespace

int main() {
  if (loaded.count != 2) {
    std::fprintf(stderr, "the load before main found %d records\n", loaded.count);
    return 1;
  }
  char word[VELTRA_ITEM_BUFFER_SIZE];
  const char* we = VGetItem(2, VELTRA_ITEM_WE, word);
  if (we == nullptr || std::strcmp(we, "person") != 0) {
    std::fprintf(stderr, "the dictionary loaded before main is gone\n");
    return 1;
  }
  HitList hits;
  if (VSearchWord(veltra::test::Gbk("马").c_str(), &hits, VELTRA_MODE_CHINESE_EXACT) != 1) {
    std::fprintf(stderr, "the dictionary loaded before main cannot be searched\n");
    return 1;
  }
  return 0;
}
