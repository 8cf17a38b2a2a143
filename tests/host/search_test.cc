// search_test.cc: search, show, the grouped searches, the ditto lookups, stats and verify.
#include "host_test.h"

namespace veltra_test {
namespace {

// The expected exit code comes from the row itself: 1 when its wc list is empty, 0 otherwise. The
// lists are compared whole, so a missing, extra or misplaced hit fails the row. Repeats count too:
// 餐 with prefix must give seven hits, the first two with the same W_C.
TEST(HostSearch, EveryModeGivesTheLibrarysHitsInOrder) {
  for (const SearchCase& row : kSearches) {
    std::vector<std::string> args = {"search"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const Json document = VeltraJson(args, row.wc.empty() ? 1 : 0);
    EXPECT_EQ(WordsOf(document["records"]), row.wc);
    // count is a field of its own, so it is held against the table as well as the list; a row that
    // finds nothing needs a count of 0 and an empty array.
    EXPECT_EQ(document["count"], row.wc.size());
    for (const Json& record : document["records"]) {
      EXPECT_GT(record["id"].get<int>(), 0);
      // no has to be a JSON string of six bytes. get<std::string>() throws on a number, so an id
      // written here as a number fails the test too.
      EXPECT_EQ(record["no"].get<std::string>().size(), 6u);
    }
  }
}

TEST(HostSearch, ReadableOutputIsATableWithOneRowPerHit) {
  const HostResult result = Veltra({"search", "医", "--mode", "contains"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("W_C"), std::string::npos);
  EXPECT_NE(result.out.find("留医"), std::string::npos);
  EXPECT_NE(result.out.find("医院"), std::string::npos);
  // The eight come from the same query in kSearches, so another dictionary changes this sum as
  // well as that row.
  EXPECT_EQ(LineCount(result.out), 2 + 8);  // heading, column names, eight hits
}

// The words in these rows are in the dictionary, so the refusal must come from the options: a mode
// of the other language, both languages at once, or an unknown mode. Exit code 2 keeps that apart
// from 1, which means nothing was found.
TEST(HostSearch, AModeTheLanguageLacksIsAUsageError) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"search", "doctor", "--mode", "contains"},
                                             {"search", "doctor", "--mode", "suffix"},
                                             {"search", "医生", "--mode", "word"},
                                             {"search", "医生", "--english", "--chinese"},
                                             {"search", "医生", "--mode", "nonsense"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const HostResult result = Veltra(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(HostSearch, NotFoundSaysSoInOneLine) {
  const HostResult result = Veltra({"search", kMissingWord});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(LineCount(result.err), 1);
  EXPECT_NE(result.err.find(kMissingWord), std::string::npos);
}

// 醫生 is typed and 医生 is searched; the document keeps both, as input and query, so a reader can
// tell which text the hits belong to.
TEST(HostSearch, TraditionalCharactersAreConvertedAndTheOutputSaysSo) {
  const Json document = VeltraJson({"search", kTraditional}, 0);
  EXPECT_EQ(document["input"], kTraditional);
  EXPECT_EQ(document["query"], kWord);
  EXPECT_EQ(document["converted"], true);
  EXPECT_EQ(WordsOf(document["records"]), std::vector<std::string>{kWord});

  const HostResult readable = Veltra({"search", kTraditional});
  EXPECT_EQ(readable.status, 0);
  EXPECT_NE(readable.out.find("traditional " + kTraditional), std::string::npos);

  // Without conversion the same input finds nothing. That proves the hit above came from the
  // conversion and not from a record spelled 醫生.
  const HostResult as_typed = Veltra({"search", kTraditional, "--no-convert"});
  EXPECT_EQ(as_typed.status, 1);
  const Json plain = VeltraJson({"search", kWord}, 0);
  // converted tells whether the text was changed, not whether conversion was on: 医生 is simplified
  // already, so the flag is false under the default options.
  EXPECT_EQ(plain["converted"], false);
}

// A sememe search needs a name that exists, so an unknown one exits with 2, where an ordinary word
// without hits exits with 1.
TEST(HostSearch, AnUnknownSememeIsAnInputErrorWithTheLibrarysMessageInUtf8) {
  const HostResult result = Veltra({"search", kUnknownSememe, "--mode", "sememe"});
  EXPECT_EQ(result.status, 2);
  // The expected text is written here in UTF-8, so a message passed on in the bytes of another
  // encoding would not match.
  EXPECT_NE(result.err.find("library: 折半查找失败"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Veltra({"search", kUnknownName, "--mode", "sememe"}).status, 2);  // not in a tree
}

TEST(HostShow, ShowsRecordsByIdAndEveryRecordOfAWord) {
  // The ids are given in descending order, so the test can tell the order of the arguments from
  // the order of the dictionary.
  const Json by_id = VeltraJson({"show", "2", "1"}, 0);
  ASSERT_EQ(by_id["records"].size(), 2u);
  EXPECT_EQ(by_id["records"][0]["id"], 2);
  EXPECT_EQ(by_id["records"][1]["id"], 1);

  const Json by_word = VeltraJson({"show", kRepeatedWord}, 0);
  // The vector holds three copies of 菜刀. A search for the same word gives two hits in kSearches,
  // one for each DEF, so show must not merge records as search does.
  EXPECT_EQ(WordsOf(by_word["records"]),
            std::vector<std::string>(kRepeatedWordRecords, kRepeatedWord));

  const HostResult readable = Veltra({"show", kWord});
  EXPECT_EQ(readable.status, 0);
  for (const char* tag : {"W_C", "G_C", "E_C", "W_E", "G_E", "E_E", "DEF"}) {
    EXPECT_NE(readable.out.find(tag), std::string::npos) << tag;
  }
  EXPECT_NE(readable.out.find(kEnglish), std::string::npos);
}

TEST(HostShow, AnIdOutsideTheDictionaryIsAnInputError) {
  // The ids lie just below the range (0), just above it (10001 for 10000 records) and far beyond
  // it.
  for (const std::string& id :
       std::vector<std::string>{"0", std::to_string(kCounts.records + 1), "999999999"}) {
    const HostResult result = Veltra({"show", id});
    EXPECT_EQ(result.status, 2) << id;
    EXPECT_NE(result.err.find("1 to " + std::to_string(kCounts.records)), std::string::npos);
  }
  // A word without records exits with 1, an id out of range with 2: the first is an empty result,
  // the second a mistake in the input.
  EXPECT_EQ(Veltra({"show", kMissingWord}).status, 1);
}

TEST(HostGroups, GroupsKeepTheLibrarysGroupingAndOrder) {
  // The exit code stands in the row because it can't be read off the groups: synonyms of doctor
  // gives one group, yet exits with 1, since the group holds nothing but 大夫 itself.
  for (const GroupCase& row : kGroupSearches) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const Json document = VeltraJson(row.args, row.status);
    // The check has to stop the test here, since the loop indexes the document's groups by the
    // table's size.
    ASSERT_EQ(document["groups"].size(), row.groups.size());
    for (size_t g = 0; g < row.groups.size(); ++g) {
      const Json& group = document["groups"][g];
      const std::vector<std::string> words = WordsOf(group["records"]);
      EXPECT_EQ(group["count"], row.groups[g].count);
      // The listed records must be as many as count says, so a group cut short fails even when the
      // words named in the table are present.
      EXPECT_EQ(words.size(), row.groups[g].count);
      // The table may name part of a group. The parts of 汽车 are 22 records and six are named:
      // those six must occur in that order, with others allowed between them.
      EXPECT_TRUE(InOrderAmong(row.groups[g].wc, words)) << testing::PrintToString(words);
      EXPECT_GT(group["source"]["id"].get<int>(), 0);
    }
  }
}

TEST(HostGroups, ReadableGroupsNameTheirSource) {
  const HostResult result = Veltra({"related", "汽车", "--relation", "parts"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("parts of 汽车"), std::string::npos);
  EXPECT_NE(result.out.find("from #"), std::string::npos);
  EXPECT_NE(result.out.find("车门"), std::string::npos);
  EXPECT_EQ(Veltra({"related", "汽车"}).status, 2);  // no relation given
  EXPECT_EQ(Veltra({"related", "汽车", "-r", "cousins"}).status, 2);
}

TEST(HostDitto, RepeatsShareWordAndDefAndSameDefSharesTheDefText) {
  for (const DittoCase& row : kDittos) {
    SCOPED_TRACE(row.word);
    // Both lookups take their exit code from the size of the expected group. 汽车 has 3 repeats and
    // 14 records with its DEF text, so both exit with 0; 车门 has one of each, so both exit with 1.
    const int status = row.same_def.size() > 1 ? 0 : 1;  // 1: only the record itself
    const Json repeats = VeltraJson({"repeats", row.word}, row.repeats.size() > 1 ? 0 : 1);
    // The group is there even when the exit code is 1, holding the record that was asked about, so
    // the lines below can index it for both rows.
    ASSERT_EQ(repeats["groups"].size(), 1u);
    EXPECT_EQ(WordsOf(repeats["groups"][0]["records"]), row.repeats);
    const Json same = VeltraJson({"same-def", row.word}, status);
    ASSERT_EQ(same["groups"].size(), 1u);
    EXPECT_EQ(same["groups"][0]["sememe"], row.sememe);
    EXPECT_EQ(WordsOf(same["groups"][0]["records"]), row.same_def);
    // By id, as the group's source.
    const int id = same["groups"][0]["source"]["id"];
    // The id that the lookup by word reported goes back in as the argument. It must lead to the
    // same source record and a group of the same size.
    const Json by_id = VeltraJson({"same-def", std::to_string(id)}, status);
    EXPECT_EQ(by_id["groups"][0]["source"]["id"], id);
    EXPECT_EQ(by_id["groups"][0]["records"].size(), row.same_def.size());
  }
}

// When the table is updated, a pair count can be checked against its neighbours: W_C with DEF
// can't be below W_C alone nor above the records, as in 7047, 9455 and 10000.
TEST(HostStats, CountsTheRecordsAndDistinctEntries) {
  const Json document = VeltraJson({"stats"}, 0);
  EXPECT_EQ(document["records"], kCounts.records);
  EXPECT_EQ(document["distinct_w_c"], kCounts.distinct_wc);
  EXPECT_EQ(document["distinct_w_e"], kCounts.distinct_we);
  EXPECT_EQ(document["distinct_w_c_def"], kCounts.distinct_wc_def);
  EXPECT_EQ(document["distinct_w_e_def"], kCounts.distinct_we_def);
  const HostResult readable = Veltra({"stats"});
  EXPECT_NE(readable.out.find(std::to_string(kCounts.records)), std::string::npos);
}

// Positions count characters from 0. In human|人,,*teach|教 the first item fills characters 0 to 6,
// so the two commas are at position 7 with length 2; in UTF-8 bytes they would start at 9.
TEST(HostVerify, ReportsTheErrorSpanInCharacters) {
  for (const VerifyCase& row : kVerifies) {
    SCOPED_TRACE(row.def);
    const Json document = VeltraJson({"verify", row.def}, row.kind.empty() ? 0 : 1);
    EXPECT_EQ(document["valid"], row.kind.empty());
    if (row.kind.empty()) {
      // A sound DEF still has the error field, set to null, so a reader can test the field without
      // asking first whether it exists.
      EXPECT_TRUE(document["error"].is_null());
      continue;
    }
    EXPECT_EQ(document["error"]["kind"], row.kind);
    EXPECT_EQ(document["error"]["position"], row.position);
    EXPECT_EQ(document["error"]["length"], row.length);
    EXPECT_EQ(document["error"]["text"], row.text);
  }
}

// What verify calls sound is staged; what it reports is the reason staging refuses it for.
TEST(HostVerify, AgreesWithWhatStagingRefuses) {
  // The edits run on a copy, which keeps the shipped dictionary out of reach of an edit command
  // even though they are dry runs.
  DictionaryCopy copy(kDict);
  for (const VerifyCase& row : kVerifies) {
    SCOPED_TRACE(row.def);
    const Json verified = VeltraJson({"verify", row.def}, row.kind.empty() ? 0 : 1);
    // The same bad DEF gives two exit codes: verify reports it with 1, as its result, while the
    // edit is refused with 2, as bad input.
    const Json edit =
        VeltraJson({"edit", "append", "--dry-run", "--wc", "词", "--we", "word", "--def", row.def},
                   row.kind.empty() ? 0 : 2, copy.path().string());
    const Json& unit = edit["units"][0];
    ASSERT_EQ(unit["accepted"], verified["valid"]) << unit.dump();
    if (row.kind.empty()) continue;
    const std::string reason = unit["reason"];
    EXPECT_NE(reason.find(verified["error"]["message"].get<std::string>()), std::string::npos)
        << reason;
    // The JSON position counts from 0 and the message from 1: the empty item at position 7 reads
    // "at character 8:".
    EXPECT_NE(reason.find("at character " + std::to_string(row.position + 1) + ":"),
              std::string::npos)
        << reason;
  }
}

TEST(HostVerify, UnderlinesTheErrorInPlace) {
  // The marks are placed by display columns, not characters. In the first case two spaces of
  // indent and eight columns of text put ten spaces before ^^; in the second the comma adds one
  // more, so the mark follows eleven.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // "human|人" takes eight columns (人 takes two); the two commas are marked under them.
      {"human|人,,*teach|教",
       "DEF has an error at character 8: an empty item\n  human|人,,*teach|教\n          ^^\n"},
      // The space is marked; the forms written and stored follow.
      {"human|人, *teach|教",
       "DEF has an error at character 9: the DEF would be stored otherwise than written: a "
       "space before a name is stored as the item's symbol\n  human|人, *teach|教\n"
       "           ^\n  as written: human|人, *teach|教\n  as stored:  human|人,^*teach|教\n"},
  };
  for (const auto& [def, shown] : cases) {
    const HostResult result = Veltra({"verify", def});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find(shown), std::string::npos) << result.out;
    // The drawing belongs to standard output and the one-sentence summary to standard error, so
    // both streams are checked.
    EXPECT_NE(result.err.find("the DEF has an error"), std::string::npos) << result.err;
  }
}

TEST(HostVerify, TextWithoutAGbkFormIsReportedWithItsPlace) {
  // The euro sign among them: iconv writes it as the byte 0x80, which is no GBK character.
  for (const std::string character : {"😀", "€"}) {
    // The text before the character, human|人 and a comma, is eight characters long, which makes
    // the character number 9 when counting from 1.
    const HostResult result = Veltra({"verify", "human|人," + character});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("\"" + character + "\" (character 9) has no GBK form"),
              std::string::npos)
        << result.err;
  }
  // The byte 0xff can't occur in UTF-8, so there are no characters to count and the message gives
  // a byte position, again from 1.
  const HostResult bad_utf8 = Veltra({"search", "\xff\xfe"});
  EXPECT_EQ(bad_utf8.status, 2);
  EXPECT_NE(bad_utf8.err.find("not UTF-8 text at byte 1"), std::string::npos) << bad_utf8.err;
}

}  // namespace
}  // namespace veltra_test
