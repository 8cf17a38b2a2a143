// edit_test.cc: edit append, modify and delete, always on a copy of the test dictionary.
#include <filesystem>
#include <fstream>

#include "host_test.h"

namespace veltra_test {
namespace {

namespace fs = std::filesystem;

// Edits a private copy of the dictionary through the command line and then reads it back with
// separate runs of the program, so that what is checked is what reached the disk. Units come from
// a file written beside the copied dictionary, from options, or from standard input. A run in
// which any unit is refused exits with 2 and commits nothing, unless --keep-going is given. Each
// test makes its own DictionaryCopy, so record counts start from kCounts.records and edits don't
// leak between tests.
fs::path WriteUnits(const DictionaryCopy& copy, const std::string& name, const std::string& text) {
  const fs::path file = copy.root() / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the program opens the file.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// Starts a new stats run each time, so it counts committed records and not edits that were merely
// staged.
int RecordCount(const DictionaryCopy& copy) {
  return VeltraJson({"stats"}, 0, copy.path().string())["records"];
}

TEST(HostEdit, AppendsUnitsFromAFileAndCommits) {
  DictionaryCopy copy(kDict);
  const fs::path file = WriteUnits(copy, "new.txt", "# one new record\n" + kNewUnit);
  const Json document = VeltraJson({"edit", "append", file.string()}, 0, copy.path().string());
  EXPECT_EQ(document["committed"], true);
  EXPECT_EQ(document["record_count"], kCounts.records + 1);
  ASSERT_EQ(document["units"].size(), 1u);
  const Json& unit = document["units"][0];
  EXPECT_EQ(unit["accepted"], true);
  EXPECT_EQ(unit["source"], file.string() + ":2");
  const Json found = VeltraJson({"search", kNewWord}, 0, copy.path().string());
  ASSERT_EQ(found["records"].size(), 1u);
  EXPECT_EQ(found["records"][0]["id"], unit["id"]);
  EXPECT_EQ(found["records"][0]["w_e"], "physician");
}

TEST(HostEdit, NothingIsCommittedWhenAUnitIsRefused) {
  DictionaryCopy copy(kDict);
  const fs::path file =
      WriteUnits(copy, "units.txt", kNewUnit + "\nW_C=怪\nW_E=odd\nDEF=human|人,,*teach|教\n");
  const HostResult result = Veltra({"edit", "append", file.string()}, copy.path().string());
  EXPECT_EQ(result.status, 2);
  // The line number depends on how many lines kNewUnit has, so a change to that constant in the
  // shared samples moves it.
  EXPECT_NE(result.out.find("units.txt:7"), std::string::npos) << result.out;
  // Positions count characters from 1, not bytes: "human|" takes 1 to 6, 人 is 7 though it has
  // three bytes in UTF-8, and the comma before the empty item is 8.
  EXPECT_NE(result.out.find("refused: DEF has an empty item at character 8"), std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("nothing committed"), std::string::npos);
  EXPECT_EQ(RecordCount(copy), kCounts.records);
  EXPECT_EQ(Veltra({"search", kNewWord}, copy.path().string()).status, 1);

  // Asked to, it commits the units that were accepted.
  const Json kept =
      VeltraJson({"edit", "append", file.string(), "--keep-going"}, 2, copy.path().string());
  // The status expected above is still 2, because one unit was refused, although the other was
  // committed.
  EXPECT_EQ(kept["committed"], true);
  EXPECT_EQ(kept["units"][0]["accepted"], true);
  EXPECT_EQ(kept["units"][1]["accepted"], false);
  EXPECT_EQ(RecordCount(copy), kCounts.records + 1);
}

TEST(HostEdit, EachRefusedUnitGetsItsReason) {
  DictionaryCopy copy(kDict);
  // One more than the number of records, so that no record has this number.
  const std::string past_end = std::to_string(kCounts.records + 1);
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"append", "--wc", "笑", "--we", "smile", "--def", "human|人,😀"},
       "(character 9) has no GBK"},
      {{"append", "--wc", "笑", "--we", "smile", "--def", ""}, "DEF is empty"},
      {{"append", "--wc", "笑", "--def", kUnknownSememe}, "a name not in the tables"},
      {{"modify", "--id", past_end, "--we", "x"}, "NO. must name a record"},
      {{"delete", "--id", "1", "--id", "1"}, "edited by an earlier unit"},
  };
  for (const Case& row : cases) {
    std::vector<std::string> args = {"edit"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const Json document = VeltraJson(args, 2, copy.path().string());
    EXPECT_EQ(document["committed"], false);
    // One matching refusal is enough, since a row may make several units. Deleting record 1 twice
    // makes two: the first is fine by itself, and only the second is refused as edited by an
    // earlier unit.
    bool named = false;
    for (const Json& unit : document["units"]) {
      if (!unit["accepted"]) {
        named = named || unit["reason"].get<std::string>().find(row.reason) != std::string::npos;
      }
    }
    EXPECT_TRUE(named) << document.dump(2);
  }
  // The rows share one copy, so this single count shows that none of them committed anything.
  EXPECT_EQ(RecordCount(copy), kCounts.records);
}

// A DEF the library would store otherwise than written is refused before anything is staged,
// with the compiler's message; one it stores as written passes.
TEST(HostEdit, ADefThatWouldNotReadBackAsWrittenIsRefused) {
  DictionaryCopy copy(kDict);
  struct Case {
    std::string def;
    std::string reason;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"human|人, *teach|教",
       "DEF, at character 9: the DEF would be stored otherwise than written: a space before a "
       "name is stored as the item's symbol\n  as written: human|人, *teach|教\n  as stored:  "
       "human|人,^*teach|教"},
      {"#*eat|吃",
       "DEF, at character 1: the DEF would be stored otherwise than written: two symbols before "
       "a name are stored as \"^\" and the second\n  as written: #*eat|吃\n  as stored:  ^*eat|吃"},
      {"eat|吃,patient=<>human|人", "what follows \"<>\" in its item is dropped"},
      {"=eat|吃", "a \"=\" without a role name before it is dropped"},
      {"human|人, eat|吃",
       "DEF, at character 9: a space before a name is stored as the item's symbol"},
      {"tool|用具,(eat|吃", "DEF, at character 9: this \"(\" is never closed"},
      {"human|人,eat|吃(x)", "\"eat|吃\" before it would be kept as text, not as an item"},
      {"human|人,^#teach|教", ""},
      {"tool|用具,patient=*eat|吃,agent=<>", ""},
      {"{eat|吃,patient=human|人}", ""},
      {"human|人,*teach|教,(牲畜),(x)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    // The DEF is passed as an argument of its own through execv, with no shell between, so
    // characters such as *, <, ( and spaces arrive unchanged.
    const Json document =
        VeltraJson({"edit", "append", "--wc", "词", "--we", "word", "--def", c.def},
                   c.reason.empty() ? 0 : 2, copy.path().string());
    const Json& unit = document["units"][0];
    EXPECT_EQ(unit["accepted"], c.reason.empty());
    if (!c.reason.empty()) {
      // A search for part of the text, because some rows quote the whole message and others only
      // the phrase that matters.
      EXPECT_NE(unit["reason"].get<std::string>().find(c.reason), std::string::npos)
          << unit["reason"];
    } else {
      EXPECT_EQ(unit["record"]["def"], c.def);  // read back from the dictionary
    }
  }
  // Four rows have an empty reason. They share W_C and W_E but differ in DEF, so each adds a
  // record; two rows with the same DEF would replace one another and make this count wrong.
  EXPECT_EQ(RecordCount(copy), kCounts.records + 4);
}

TEST(HostEdit, ModifyKeepsTheFieldsItDoesNotGiveAndDeleteChecksTheOnesItQuotes) {
  DictionaryCopy copy(kDict);
  // Taken before the edit, as the reference for the fields that the modify leaves out.
  const Json before = VeltraJson({"search", kWord}, 0, copy.path().string())["records"][0];
  const std::string id = std::to_string(before["id"].get<int>());
  const Json modified =
      VeltraJson({"edit", "modify", "--id", id, "--ee", "call a ~"}, 0, copy.path().string());
  const Json after = modified["units"][0]["record"];
  EXPECT_EQ(after["e_e"], "call a ~");
  EXPECT_EQ(after["w_e"], before["w_e"]);
  EXPECT_EQ(after["def"], before["def"]);

  // A delete quoting another word than the record's is refused; quoting its own, it deletes.
  const fs::path wrong = WriteUnits(copy, "wrong.txt", "NO.=" + id + "\nW_C=别的\n");
  // The refused delete has to run first, while the record is still there; the successful one below
  // then proves that the refusal changed nothing.
  EXPECT_EQ(Veltra({"edit", "delete", wrong.string()}, copy.path().string()).status, 2);
  const fs::path right = WriteUnits(copy, "right.txt", "NO.=" + id + "\nW_C=" + kWord + "\n");
  EXPECT_EQ(Veltra({"edit", "delete", right.string()}, copy.path().string()).status, 0);
  EXPECT_EQ(Veltra({"search", kWord}, copy.path().string()).status, 1);
  EXPECT_EQ(RecordCount(copy), kCounts.records - 1);
}

TEST(HostEdit, ADryRunChecksEverythingAndCommitsNothing) {
  DictionaryCopy copy(kDict);
  HostOptions options;
  // RunHost writes this to the program's standard input, which the file name "-" stands for.
  options.input = kNewUnit;
  const HostResult result =
      Veltra({"edit", "append", "-", "--dry-run"}, copy.path().string(), options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("accepted"), std::string::npos);
  // A separate run finds no such word, so the accepted unit did not reach the disk.
  EXPECT_EQ(Veltra({"search", kNewWord}, copy.path().string()).status, 1);
}

TEST(HostEdit, AnAppendedRepeatIsFoundByTheDittoLookups) {
  DictionaryCopy copy(kDict);
  const std::string dict = copy.path().string();
  const fs::path file = WriteUnits(copy, "repeat.txt", kRepeatUnit + "\n" + kNewUnit);
  ASSERT_EQ(Veltra({"edit", "append", file.string()}, dict).status, 0);
  // The word search keeps one record per word and DEF; show and repeats list both.
  EXPECT_EQ(VeltraJson({"search", kWord}, 0, dict)["records"].size(), 1u);
  // The plain search above gives one record where show gives two, because the repeat has the same
  // word and DEF as the record already there.
  EXPECT_EQ(VeltraJson({"show", kWord}, 0, dict)["records"].size(), 2u);
  const Json repeats = VeltraJson({"repeats", kWord}, 0, dict);
  EXPECT_EQ(WordsOf(repeats["groups"][0]["records"]), std::vector<std::string>(2, kWord));
  // Same DEF: both records of the word and the new word.
  const Json same = VeltraJson({"same-def", kWord}, 0, dict);
  const auto words = WordsOf(same["groups"][0]["records"]);
  // Counts the two words instead of comparing the whole list, as other records may share this DEF.
  EXPECT_EQ(std::count(words.begin(), words.end(), kWord), 2);
  EXPECT_EQ(std::count(words.begin(), words.end(), kNewWord), 1);
}

TEST(HostEdit, AnAppendEqualInWcDefAndWeSaysThatItReplacesTheRecord) {
  DictionaryCopy copy(kDict);
  const Json before = VeltraJson({"search", kWord}, 0, copy.path().string())["records"][0];
  // W_C, W_E and DEF are those of the existing record and only G_C differs, so the unit counts as
  // the same record. It is accepted with a warning and status 0, not refused.
  const Json document = VeltraJson({"edit", "append", "--wc", kWord, "--we", kEnglish, "--gc", "X",
                                    "--def", before["def"].get<std::string>()},
                                   0, copy.path().string());
  EXPECT_NE(document["units"][0]["warning"].get<std::string>().find(
                "replaces record " + std::to_string(before["id"].get<int>())),
            std::string::npos);
  // A replacement leaves the number of records as it was.
  EXPECT_EQ(document["record_count"], kCounts.records);
  EXPECT_EQ(document["units"][0]["record"]["g_c"], "X");
}

}  // namespace
}  // namespace veltra_test
