// fuzz_fixture.cc: the fuzz targets' dictionary, its directory and the shared read-back walks.
#include "fuzz_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "support/gbk.h"
#include "support/temp_dir.h"
#include "veltra.h"

namespace veltra::fuzz {
namespace {

// Fills both language sides of one entry. gc is passed twice, so the Chinese and the English word
// share one grammar tag: Word("人", "N", "person", "human|人") gets "N" on each side and empty
// examples.
test::Entry Word(const char* wc, const char* gc, const char* we, const char* def,
                 const char* ec = "", const char* ee = "") {
  return test::Entry{wc, gc, ec, we, gc, ee, def};
}

// The order of the words matters. LoadFixture and the seed builders take records in this order,
// and the call sequences in make_seeds.cc address them by position: unit 29 there is the extra
// unit of SeedUnits only because 29 words stand here. A word added or moved means those indices
// must be checked again.
test::Dictionary MakeDictionary() {
  test::Dictionary d;
  d.Add(Word("人", "N", "person", "human|人"))
      .Add(Word("工人", "N", "worker", "human|人,#occupation|职位,industrial|工", "老工人"))
      .Add(Word("大", "ADJ", "big", "aValue|属性值,size|尺寸,big|大"))
      .Add(Word("小", "ADJ", "small", "aValue|属性值,size|尺寸,small|小"))
      .Add(Word("好", "ADJ", "good", "aValue|属性值,attribute|属性,good|好,desired|良"))
      .Add(Word("坏", "ADJ", "bad", "aValue|属性值,attribute|属性,bad|坏,undesired|莠"))
      .Add(Word("买", "V", "buy", "buy|买", "买书", "buy a book"))
      .Add(Word("卖", "V", "sell", "sell|卖"))
      .Add(Word("书", "N", "book", "readings|读物", "一本书", "a book"))
      .Add(Word("看书", "V", "read", "read|读,content=readings|读物", "他在看书"))
      .Add(Word("房间", "N", "room", "{room|房间}"))
      .Add(Word("车", "N", "car", "LandVehicle|车"))
      .Add(Word("车轮", "N", "wheel", "part|部件,%LandVehicle|车"))
      .Add(Word("车速", "N", "speed", "attribute|属性,speed|速度,&LandVehicle|车"))
      .Add(Word("钢材", "N", "steel products", "material|材料,?metal|金属"))
      .Add(Word("教师", "N", "teacher", "human|人,*teach|教,education|教育"))
      .Add(Word("教鞭", "N", "pointer", "tool|用具,*teach|教"))
      .Add(Word("教室", "N", "classroom", "room|房间,@teach|教"))
      .Add(Word("课时", "N", "class hour", "time|时间,@teach|教"))
      .Add(Word("打", "V", "hit", "beat|打,(甲)"))
      .Add(Word("打", "V", "hit", "agent=beat|打,^#sport|体育"))
      .Add(Word("什么", "PRON", "what", "human|人,agent=<>"))
      .Add(Word("東方", "N", "the East", "location|位置,#east|东"))
      .Add(Word("過去", "N", "the past", "time|时间,past|过去"))
      .Add(Word("頭", "N", "head", "part|部件,%human|人,head|头"))
      .Add(Word("白皚皚", "ADJ", "snow-white", "aValue|属性值,color|颜色,white|白"))
      .Add(Word("癩", "N", "leprosy", "disease|疾病"))
      .Add(Word("水", "N", "water", "liquid|液"))
      .Add(Word("开水", "N", "boiled water", "liquid|液,hot|热"))
      .Tree(0, {{0, "entity|实体"},
                {1, "thing|万物"},
                {2, "physical|物质"},
                {3, "animate|生物"},
                {4, "human|人"},
                {2, "mental|精神"},
                {1, "time|时间"}})
      .Tree(1, {{0, "event|事件"}, {1, "static|静态"}, {1, "act|行动"}, {2, "buy|买"}})
      .Tree(5, {{0, "attribute|属性"}, {1, "size|尺寸"}, {1, "color|颜色"}})
      .Tree(6, {{0, "aValue|属性值"}, {1, "big|大"}, {1, "small|小"}})
      .ValuePairs({{"big|大", "small|小"},
                   {"small|小", "big|大"},
                   {"good|好", "bad|坏"},
                   {"bad|坏", "good|好"}})
      .HeadPairs({{"buy|买", "sell|卖"}, {"sell|卖", "buy|买"}});
  return d;
}

}  // namespace

const test::Dictionary& FixtureDictionary() {
  // Built on the first call and kept until exit, so callers may hold the reference.
  static const test::Dictionary dictionary = MakeDictionary();
  return dictionary;
}

void EnterFixtureDir(int* argc, char*** argv) {
  // Static because *argv is left pointing into these two vectors after the function returns.
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  const std::filesystem::path cwd = std::filesystem::current_path();
  // With /work as current directory, "corpus" becomes "/work/corpus". An empty path stays empty,
  // as joining it would turn it into the directory itself.
  auto absolute = [&](const std::string& path) {
    return path.empty() || path[0] == '/' ? path : (cwd / path).string();
  };
  bool artifact_prefix = false;
  for (int k = 0; k < *argc; ++k) {
    std::string arg = (*argv)[k];
    // Argument 0 is the program name and stays as given; any other argument without a leading dash
    // is taken as a path.
    if (k > 0 && arg[0] != '-') arg = absolute(arg);
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
      const size_t n = std::strlen(flag);
      if (k == 0 || arg.compare(0, n, flag) != 0) continue;
      // "-dict=w.txt" given in /work becomes "-dict=/work/w.txt".
      arg = flag + absolute(arg.substr(n));
      // Of the three flags only -artifact_prefix= has an 'a' after the dash.
      artifact_prefix = artifact_prefix || flag[1] == 'a';
    }
    args.push_back(arg);
  }
  // The closing slash is needed, since libFuzzer puts the prefix directly before the artifact's
  // file name.
  if (!artifact_prefix) args.push_back("-artifact_prefix=" + cwd.string() + "/");
  // Pointers are taken only once args is complete: a later push_back could reallocate it and move
  // short strings, leaving their pointers dangling.
  for (std::string& arg : args) pointers.push_back(arg.data());
  // argv ends with a null pointer, which *argc does not count.
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
  // Comes last, since the paths above are resolved against the caller's directory.
  static const auto dir = std::make_unique<test::TempDir>();
}

void WriteFixture() { FixtureDictionary().Write(); }

void LoadFixture() {
  // VInitial returns the number of records loaded, so a partial load fails here as well as a
  // refused one.
  if (VInitial(nullptr, VELTRA_LOAD_ALL) !=
      static_cast<int32_t>(FixtureDictionary().entries().size())) {
    Fail("the fixture dictionary does not load");
  }
}

// Word k, counted from 0, gives texts 2k and 2k + 1; the fixed queries follow from 58 on.
// make_seeds.cc relies on this order.
std::vector<std::string> SeedQueries() {
  std::vector<std::string> queries;
  for (const test::Entry& e : FixtureDictionary().entries()) {
    queries.push_back(test::Gbk(e.wc));
    queries.push_back(e.we);
  }
  for (const char* q : {"人", "车", "水", "human|人", "aValue|属性值", "teach|教", "entity|实体",
                        "实体", "animate", "book", "a"}) {
    queries.push_back(test::Gbk(q));
  }
  return queries;
}

std::vector<std::string> SeedDefs() {
  std::vector<std::string> defs;
  for (const test::Entry& e : FixtureDictionary().entries()) defs.push_back(test::Gbk(e.def));
  // Edge cases of the DEF syntax: a trailing comma, an unclosed brace, a role without a value,
  // repeated placeholders, and sixteen items where the encoder's limit is fifteen.
  for (const char* def :
       {"human|人,", "{human|人", "human|人,(乙)", "agent=", "<>,<>",
        "human|人,human|人,human|人,human|人,human|人,human|人,human|人,human|"
        "人,human|人,human|人,human|人,human|人,human|人,human|人,human|人,human|人"}) {
    defs.push_back(test::Gbk(def));
  }
  return defs;
}

std::vector<std::string> SeedUnits() {
  std::vector<std::string> units;
  // Units are numbered from 1, like the record ids, so each one names its own record in the loaded
  // fixture.
  int no = 1;
  for (const test::Entry& e : FixtureDictionary().entries())
    units.push_back(test::UnitText(e, no++));
  // Number 0 belongs to no fixture record; make_seeds.cc uses this unit for its append.
  units.push_back(test::UnitText(
      {.wc = "母马", .gc = "N", .we = "mare", .ge = "N", .def = "human|人,female|女"}, 0));
  return units;
}

void ReadWithEverySelector(uint32_t id) {
  // Exactly the host's buffer size, on the heap, so that an overrun is caught.
  const std::unique_ptr<char[]> buffer(new char[VELTRA_ITEM_BUFFER_SIZE]);
  // An int, because an unsigned char would wrap from 255 to 0 and the loop would never end.
  for (int selector = 0; selector < 256; ++selector) {
    const char* text = VGetItem(id, static_cast<unsigned char>(selector), buffer.get());
    // The longest text that fits is one byte shorter than the buffer, leaving room for the NUL.
    if (text != nullptr && std::strlen(text) >= VELTRA_ITEM_BUFFER_SIZE) {
      Fail("VGetItem wrote past its buffer");
    }
  }
}

void WalkEveryTree() {
  // A tree of 102400 bytes holds fewer nodes than this.
  constexpr int kMaxSteps = 60000;
  // Both bounds are inclusive, so that numbers just outside the trees are tried too.
  for (int32_t tree = -1; tree <= VELTRA_TREE_COUNT; ++tree) {
    VPutNewTree(tree);
    int steps = 0;
    // Reading the depth does not move the walk; VGetNewNode below has to advance it, or the step
    // limit ends the run.
    while (VNextTreeNodeDepth() != VELTRA_TREE_END) {
      const char* text = VGetNewNode();
      if (text == nullptr) break;
      if (std::strlen(text) > 254) Fail("a tree node text is longer than its length byte allows");
      if (++steps > kMaxSteps) Fail("a tree walk does not end");
    }
    VGetNewNode();  // past the end: must stay put
  }
}

void Fail(const char* what) {
  std::fprintf(stderr, "\nfuzz invariant broken: %s\n", what);
  // abort raises SIGABRT, which libFuzzer treats as a crash and so saves the current input.
  std::abort();
}

}  // namespace veltra::fuzz
