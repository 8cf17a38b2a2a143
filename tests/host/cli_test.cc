// cli_test.cc: the command line itself: help, usage errors, global options, the dictionary
// choice and broken dictionaries.
#include <filesystem>
#include <fstream>

#include "host_test.h"

namespace veltra_test {
namespace {

namespace fs = std::filesystem;

// Runs the built program as a subprocess and checks its exit status, its two output streams and
// its JSON. The tests of help, option placement and the dictionary's source call RunHost directly,
// because Veltra always puts --dict first and would hide what they check. The tests of failures go
// through Veltra, which also checks the encoding of the output. Status 2 stands for a usage error
// or an unusable dictionary, status 1 for a search that finds nothing. Dictionary files are moved
// or cut short only in a DictionaryCopy, so kDict stays whole for the other tests.
TEST(HostCommandLine, EveryCommandHasHelp) {
  const std::vector<std::vector<std::string>> commands = {{},
                                                          {"search"},
                                                          {"show"},
                                                          {"synonyms"},
                                                          {"antonyms"},
                                                          {"converse"},
                                                          {"related"},
                                                          {"repeats"},
                                                          {"same-def"},
                                                          {"stats"},
                                                          {"verify"},
                                                          {"export"},
                                                          {"tree"},
                                                          {"tree", "list"},
                                                          {"tree", "walk"},
                                                          {"tree", "find"},
                                                          {"tree", "draw"},
                                                          {"edit"},
                                                          {"edit", "append"},
                                                          {"edit", "modify"},
                                                          {"edit", "delete"},
                                                          {"shell"}};
  // args is a copy because --help is appended to it; the empty first entry therefore runs veltra
  // --help with no command.
  for (std::vector<std::string> args : commands) {
    args.push_back("--help");
    SCOPED_TRACE(testing::PrintToString(args));
    const HostResult result = RunHost(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Usage:"), std::string::npos);
  }
}

TEST(HostCommandLine, UsageErrorsAreOneLineAndExitTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"bogus"},
                                                                {"search"},
                                                                {"tree"},
                                                                {"tree", "draw"},
                                                                {"edit"},
                                                                {"stats", "--frobnicate"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const HostResult result = Veltra(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(result.err.rfind("veltra: ", 0), 0u);
  }
}

TEST(HostCommandLine, GlobalOptionsStandBeforeOrAfterTheCommand) {
  const std::vector<std::vector<std::string>> placements = {
      {"--json", "--dict", kDict, "search", kTraditional},
      {"search", kTraditional, "--json", "--dict", kDict},
      {"--dict", kDict, "search", "--json", kTraditional}};
  for (const auto& args : placements) {
    SCOPED_TRACE(testing::PrintToString(args));
    // The nullopt unsets VELTRA_DICT in the child, so a value set in the shell that runs the tests
    // can't stand in for a --dict that was not recognised in its place.
    const HostResult result = RunHost(args, {{{"VELTRA_DICT", std::nullopt}}, "", {}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Json::parse(result.out)["records"][0]["w_c"], kWord);
  }
  // The same traditional word that found kWord above finds nothing here, which shows that the
  // earlier match came from the conversion.
  const HostResult as_typed = RunHost({"search", kTraditional, "--no-convert", "--dict", kDict});
  EXPECT_EQ(as_typed.status, 1);
}

TEST(HostDictionary, ComesFromTheOptionTheEnvironmentOrBesideTheProgram) {
  // The copy lies at another path than kDict, so the path that stats reports tells which source
  // was used.
  DictionaryCopy copy(kDict);
  const HostResult from_env =
      RunHost({"stats", "--json"}, {{{"VELTRA_DICT", copy.path().string()}}, "", {}});
  ASSERT_EQ(from_env.status, 0) << from_env.err;
  EXPECT_EQ(Json::parse(from_env.out)["dictionary"], copy.path().string());

  // The option wins over the environment.
  const HostResult both = RunHost({"stats", "--json", "--dict", kDict},
                                  {{{"VELTRA_DICT", copy.path().string()}}, "", {}});
  // The program reports a normalised path, so kDict has to be normalised too before the texts can
  // be compared.
  EXPECT_EQ(Json::parse(both.out)["dictionary"], fs::path(kDict).lexically_normal().string());

  // Neither: a dictionary the build made beside the program, whatever the current folder.
  const HostResult fallback =
      RunHost({"stats", "--json"}, {{{"VELTRA_DICT", std::nullopt}}, "", copy.root()});
  ASSERT_EQ(fallback.status, 0) << fallback.err;
  // Which dictionary the build made is left open here; the test asks only that the reported folder
  // holds both index files.
  const fs::path chosen = Json::parse(fallback.out)["dictionary"].get<std::string>();
  EXPECT_TRUE(fs::exists(chosen / "Veltra.idx"));
  EXPECT_TRUE(fs::exists(chosen / "VeltraCDR.idx"));
}

TEST(HostDictionary, AMissingOrBrokenDictionaryNamesTheFolderAndNeverCrashes) {
  DictionaryCopy copy(kDict);
  const std::string dict = copy.path().string();
  const HostResult no_folder = Veltra({"stats"}, (copy.root() / "nowhere").string());
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_NE(no_folder.err.find("nowhere does not exist"), std::string::npos);

  // The file moves to the folder above the dictionary, so the dictionary folder exists but lacks
  // one file. It is moved back below, otherwise the truncation case would fail for this reason
  // instead of its own.
  fs::rename(copy.path() / "VeltraCDR.idx", copy.root() / "names");
  const HostResult missing = Veltra({"search", kWord}, dict);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("Can't open VeltraCDR.idx. (dictionary folder " + dict + ")"),
            std::string::npos)
      << missing.err;
  fs::rename(copy.root() / "names", copy.path() / "VeltraCDR.idx");

  fs::resize_file(copy.path() / "Veltra.idx", 300);
  const HostResult broken = Veltra({"search", kWord}, dict);
  // ExitCode gives -1 for a host killed by a signal, so expecting 2 also rules out a crash while
  // loading.
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("cannot load the dictionary in " + dict + ": Veltra.idx"),
            std::string::npos)
      << broken.err;
  EXPECT_EQ(LineCount(broken.err), 1);
}

}  // namespace
}  // namespace veltra_test
