// host_test.cc: the shared runner of the host tests.
#include "host_test.h"

#include <algorithm>

namespace veltra_test {

// Wraps RunHost for the tests: Veltra puts the dictionary option first, unsets VELTRA_DICT unless
// the caller gave it, and checks the output's encoding, and VeltraJson builds on it to parse the
// result. The rest are small helpers for comparing lists and text.
HostResult Veltra(std::vector<std::string> args, const std::string& dict,
                  const HostOptions& options) {
  args.insert(args.begin(), {"--dict", dict});
  HostOptions with = options;
  with.env.emplace("VELTRA_DICT", std::nullopt);
  const HostResult result = RunHost(args, with);
  EXPECT_TRUE(IsUtf8(result.out)) << "standard output is not UTF-8:\n" << result.out;
  EXPECT_TRUE(IsUtf8(result.err)) << "standard error is not UTF-8:\n" << result.err;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "colour on a pipe";
  return result;
}

Json VeltraJson(std::vector<std::string> args, int expected_status, const std::string& dict) {
  args.push_back("--json");
  const HostResult result = Veltra(args, dict);
  EXPECT_EQ(result.status, expected_status) << result.err;
  // With exceptions off, bad JSON gives a discarded value, so the check below can show the output.
  Json document = Json::parse(result.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << "not one JSON document:\n" << result.out;
  return document;
}

std::vector<std::string> WordsOf(const Json& records) {
  std::vector<std::string> words;
  for (const Json& record : records) words.push_back(record.at("w_c").get<std::string>());
  return words;
}

bool InOrderAmong(const std::vector<std::string>& some, const std::vector<std::string>& all) {
  auto at = all.begin();
  for (const std::string& word : some) {
    at = std::find(at, all.end(), word);
    if (at == all.end()) return false;
    // Moving past each match makes repeats count: {a, a} needs two a's in all.
    ++at;
  }
  return true;
}

// Counts newlines, so a last line without one is not counted.
int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace veltra_test
