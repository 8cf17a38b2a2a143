// golden_image_test.cc: a tiny dictionary's Veltra.idx compared with a committed dump.
//
// Any change to the bytes of the index file shows here at once. The dump lists the header
// words and, per section, its size and its bytes in hex, nonzero runs only; a start table is
// listed as the keys whose runs are not empty. To accept an intended format change, run the test
// with VELTRA_UPDATE_GOLDEN=1 and commit the new tests/golden/tiny_image.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/le_bytes.h"
#include "support/dictionary.h"
#include "support/temp_dir.h"

namespace veltra::test {
namespace {

std::string Dump(const std::string& image) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  std::string out;
  char line[128];
  for (int w = 0; w < 30; ++w) {
    std::snprintf(line, sizeof line, "word %d: %d\n", w, LoadLe32(bytes + 4 * w));
    out += line;
  }
  for (int s = 1; s <= 14; ++s) {
    const size_t begin = 120 + static_cast<size_t>(LoadLe32(bytes + 4 * (9 + s)));
    const size_t end =
        s < 14 ? 120 + static_cast<size_t>(LoadLe32(bytes + 4 * (10 + s))) : image.size();
    std::snprintf(line, sizeof line, "section %d: %zu bytes\n", s, end - begin);
    out += line;
    if (s == 7 || s == 9 || s == 11) {
      // Start tables: the keys whose runs are not empty, and the entries after the last.
      const size_t entries = (end - begin) / 4;
      for (size_t k = 0; k + 1 < entries; ++k) {
        const int32_t start = LoadLe32(bytes + begin + 4 * k);
        const int32_t next = LoadLe32(bytes + begin + 4 * (k + 1));
        if (next == start) continue;
        std::snprintf(line, sizeof line, "  key %zu: start %d, %d postings\n", k, start,
                      next - start);
        out += line;
      }
      std::snprintf(line, sizeof line, "  last entry: %d\n",
                    LoadLe32(bytes + begin + 4 * (entries - 1)));
      out += line;
      continue;
    }
    for (size_t i = begin; i < end;) {
      if (bytes[i] == 0) {
        ++i;
        continue;
      }
      // A run of bytes up to the next four zero bytes in a row, at most 32 bytes a line.
      size_t j = i, zeros = 0;
      while (j < end && j - i < 32 && zeros < 4) zeros = bytes[j++] == 0 ? zeros + 1 : 0;
      j -= zeros;
      std::snprintf(line, sizeof line, "  +%zu:", i - begin);
      out += line;
      for (size_t k = i; k < j; ++k) {
        std::snprintf(line, sizeof line, " %02x", bytes[k]);
        out += line;
      }
      out += "\n";
      i = j;
    }
  }
  return out;
}

TEST(GoldenImage, TinyDictionaryImageIsByteForByteTheCommittedOne) {
  std::string image;
  {
    TempDir dir;
    Dictionary d;
    d.Add({.wc = "人", .gc = "N", .we = "person", .ge = "N", .def = "human|人"})
        .Add({.wc = "工人",
              .gc = "N",
              .we = "worker",
              .ge = "N",
              .def = "human|人,#occupation|职位,industrial|工"})
        .Add({.wc = "车轮", .we = "wheel", .def = "part|部件,%vehicle|交通工具"})
        .Add({.wc = "好", .we = "good", .def = "aValue|属性值,attribute|属性,good|好,desired|良"})
        .Add({.wc = "坏", .we = "bad", .def = "aValue|属性值,attribute|属性,bad|坏,undesired|莠"})
        .Add({.wc = "看", .we = "look at", .def = "look|看,(watch|注视)"})
        .Tree(0, {{0, "entity|实体"}, {1, "thing|万物"}, {2, "physical|物质"}})
        .Tree(6, {{0, "名称"}})
        .ValuePairs({{"good|好", "bad|坏"}, {"bad|坏", "good|好"}})
        .HeadPairs({{"buy|买", "sell|卖"}});
    d.Write();
    image = ReadFile("Veltra.idx");
  }
  const std::string golden_path = std::string(VELTRA_SOURCE_DIR) + "/tests/golden/tiny_image.txt";
  const std::string dump = Dump(image);
  if (std::getenv("VELTRA_UPDATE_GOLDEN") != nullptr) WriteFile(golden_path, dump);
  EXPECT_EQ(dump, ReadFile(golden_path));
}

}  // namespace
}  // namespace veltra::test
