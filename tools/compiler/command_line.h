// command_line.h: what the dictionary tools' command lines share: parsing with CLI11, the
// --encoding option and the meaning of their exit statuses.
#pragma once

#include <CLI/CLI.hpp>

#include "compiler/source_file.h"

namespace veltra::compiler {

constexpr int kExitSuccess = 0;
constexpr int kExitSourceErrors = 1;  // the sources have errors; nothing was written
constexpr int kExitUsage = 2;         // the command line is wrong

// The tools' options in their help: wide enough for "--value-pairs FILE".
void SetUpHelp(CLI::App* app);

// Adds --encoding gbk|utf-8 (GBK when not given), stored into *encoding.
void AddEncodingOption(CLI::App* app, SourceEncoding* encoding, const std::string& what);

// Parses the command line. False when the tool should end at once with *status: after
// printing --help (0) or a usage error with a pointer to --help (2).
bool ParseCommandLine(CLI::App* app, int argc, char** argv, int* status);

}  // namespace veltra::compiler
