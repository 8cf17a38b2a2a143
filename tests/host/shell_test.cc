// shell_test.cc: the interactive mode through a pseudo-terminal and through a pipe, and colour.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host_test.h"

namespace veltra_test {
namespace {

namespace fs = std::filesystem;

HostOptions TerminalOptions(const DictionaryCopy& scratch) {
  HostOptions options;
  options.env = {{"HOME", scratch.root().string()},
                 {"VELTRA_HISTORY", std::nullopt},
                 {"VELTRA_DICT", std::nullopt},
                 {"NO_COLOR", std::nullopt},
                 {"TERM", "xterm"},
                 {"LANG", "C.UTF-8"}};
  return options;
}

TEST(HostShell, APersonTypesWordsAndCommandsWithCompletionAndHistory) {
  DictionaryCopy scratch(kDict);
  TerminalHost shell({"--dict", kDict}, TerminalOptions(scratch));
  EXPECT_NE(shell.ReadUntil("veltra> ").find(std::to_string(kCounts.records) + " records"),
            std::string::npos);

  shell.Type(kWord + "\r");
  const std::string record = shell.ReadUntil("veltra> ");
  EXPECT_NE(record.find(kEnglish), std::string::npos) << record;
  EXPECT_NE(record.find("DEF"), std::string::npos);

  // Tab completes a command name, then a subcommand: the completed commands run.
  shell.Type("sta\t\r");
  EXPECT_NE(shell.ReadUntil("distinct W_E and DEF").find("distinct W_E and DEF"),
            std::string::npos);
  shell.ReadUntil("veltra> ");
  shell.Type("tree li\t\r");
  EXPECT_NE(shell.ReadUntil(kRoot0).find(kRoot0), std::string::npos);
  shell.ReadUntil("veltra> ");

  // Any command works, with its options; a bad one reports and the shell goes on.
  shell.Type("search " + kTraditional + " --json\r");
  EXPECT_NE(shell.ReadUntil("veltra> ").find("\"converted\": true"), std::string::npos);
  shell.Type("search doctor --mode contains\r");
  EXPECT_NE(shell.ReadUntil("veltra> ").find("not for English"), std::string::npos);

  shell.Type("quit\r");
  EXPECT_EQ(shell.Wait(), 0);
  std::ifstream history(scratch.root() / ".veltra_history");
  std::string kept{std::istreambuf_iterator<char>(history), std::istreambuf_iterator<char>()};
  for (size_t at; (at = kept.find("\\040")) != std::string::npos;) kept.replace(at, 4, " ");
  EXPECT_NE(kept.find(kWord), std::string::npos) << kept;
  EXPECT_NE(kept.find("tree list"), std::string::npos) << kept;
}

TEST(HostShell, ColourOnlyOnATerminalAndNeverWithNoColor) {
  DictionaryCopy scratch(kDict);
  HostOptions options = TerminalOptions(scratch);
  {
    TerminalHost coloured({"--dict", kDict, "search", kWord}, options);
    EXPECT_NE(coloured.ReadUntil("\x1b[").find("\x1b["), std::string::npos);
    EXPECT_EQ(coloured.Wait(), 0);
  }
  options.env["NO_COLOR"] = "1";
  TerminalHost plain({"--dict", kDict, "search", kWord}, options);
  const std::string out = plain.ReadUntil(kEnglish);
  EXPECT_NE(out.find(kEnglish), std::string::npos);
  EXPECT_EQ(out.find("\x1b["), std::string::npos) << out;
  EXPECT_EQ(plain.Wait(), 0);
}

TEST(HostShell, ReadsLinesFromAPipeAndDropsARefusedEditBeforeTheNextCommit) {
  DictionaryCopy copy(kDict);
  const fs::path refused = copy.root() / "refused.txt";
  std::ofstream(refused) << kRepeatUnit << "\nW_C=怪\nW_E=odd\nDEF=human|人,,*teach|教\n";
  const fs::path accepted = copy.root() / "accepted.txt";
  std::ofstream(accepted) << kNewUnit;
  HostOptions options;
  options.input = "edit append " + refused.string() + "\n" +   //
                  "edit append " + accepted.string() + "\n" +  //
                  "show " + kWord + " --json\n" + kNewWord + "\n";
  const HostResult result = Veltra({"shell"}, copy.path().string(), options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find("veltra> "), std::string::npos);  // no prompt on a pipe
  EXPECT_NE(result.out.find("physician"), std::string::npos);
  // The first batch's accepted unit (a second record of kWord) was never committed.
  const size_t json = result.out.find("{");
  ASSERT_NE(json, std::string::npos);
  const size_t end = result.out.find("\n}\n", json);
  const Json shown = Json::parse(result.out.substr(json, end + 2 - json));
  EXPECT_EQ(shown["records"].size(), 1u) << shown.dump(2);
}

// Two editors on one dictionary: while the shell has it loaded, another veltra commits. The
// shell's own commit then writes nothing, says why in one line and loads the other's change;
// the same edit, run again, commits, and both edits are in the dictionary.
TEST(HostShell, ACommitAfterAnotherProcessCommittedIsRefusedAndTheShellReloads) {
  DictionaryCopy copy(kDict);
  const fs::path first = copy.root() / "first.txt", second = copy.root() / "second.txt";
  std::ofstream(first) << kNewUnit;
  std::ofstream(second) << kRepeatUnit;
  HostOptions options = TerminalOptions(copy);
  options.env["NO_COLOR"] = "1";
  TerminalHost shell({"--dict", copy.path().string(), "shell"}, options);
  shell.ReadUntil("veltra> ");

  ASSERT_EQ(Veltra({"edit", "append", first.string()}, copy.path().string()).status, 0);
  shell.Type("edit append " + second.string() + "\n");
  const std::string refused = shell.ReadUntil("veltra> ");
  EXPECT_NE(refused.find("was changed by another process after veltra loaded it"),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find("run the edit again"), std::string::npos) << refused;
  shell.Type(kNewWord + "\n");
  EXPECT_NE(shell.ReadUntil("veltra> ").find("physician"), std::string::npos)
      << "the shell sees the other process's record";

  shell.Type("edit append " + second.string() + "\n");
  EXPECT_NE(shell.ReadUntil("veltra> ").find("now record"), std::string::npos);
  shell.Type("quit\n");
  EXPECT_EQ(shell.Wait(), 0);
  EXPECT_EQ(VeltraJson({"show", kWord}, 0, copy.path().string())["records"].size(), 2u);
  EXPECT_EQ(Veltra({"search", kNewWord}, copy.path().string()).status, 0);
}

}  // namespace
}  // namespace veltra_test
