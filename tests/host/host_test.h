// host_test.h: what the host tests share: running veltra on the test dictionary and reading
// its JSON.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_host.h"
#include "sample_words.h"

namespace veltra_test {

using Json = nlohmann::json;

// Runs veltra --dict kDict (or dict) with args; checks that it wrote UTF-8 only, and, for a
// failure, one line on standard error.
HostResult Veltra(std::vector<std::string> args, const std::string& dict = kDict,
                  const HostOptions& options = {});

// The same with --json; parses the document on standard output.
Json VeltraJson(std::vector<std::string> args, int expected_status,
                const std::string& dict = kDict);

// The W_C of each record of a JSON record list.
std::vector<std::string> WordsOf(const Json& records);

// True when every word of some stands in all, in the same order (not necessarily side by
// side).
bool InOrderAmong(const std::vector<std::string>& some, const std::vector<std::string>& all);

// The number of lines of text.
int LineCount(const std::string& text);

}  // namespace veltra_test
