// command_line.cc: CLI11 set up the same way for every dictionary tool.
#include "compiler/command_line.h"

#include <cstdio>

namespace veltra::compiler {

void SetUpHelp(CLI::App* app) {
  app->get_formatter()->column_width(22);
  app->get_formatter()->label("REQUIRED", "(required)");
}

void AddEncodingOption(CLI::App* app, SourceEncoding* encoding, const std::string& what) {
  app->add_option_function<std::string>(
         "--encoding",
         [encoding](const std::string& name) {
           // The check below has let only the three names through, in any case.
           *encoding =
               CLI::detail::to_lower(name) == "gbk" ? SourceEncoding::kGbk : SourceEncoding::kUtf8;
         },
         "the encoding of " + what +
             ":\n"
             "gbk (the default) or utf-8, converted to GBK as they\n"
             "are read; a character GBK cannot write is an error at\n"
             "its line and column")
      ->type_name("NAME")
      ->check(CLI::IsMember({"gbk", "utf-8", "utf8"}, CLI::ignore_case).description(""));
}

bool ParseCommandLine(CLI::App* app, int argc, char** argv, int* status) {
  // An unknown argument is the first thing to mention, before any option it may have
  // kept from being given.
  app->allow_extras();
  auto unknown = [&] {
    if (app->remaining().empty()) return false;
    std::fprintf(stderr, "%s: unknown argument \"%s\" (see --help)\n", app->get_name().c_str(),
                 app->remaining().front().c_str());
    *status = kExitUsage;
    return true;
  };
  try {
    app->parse(argc, argv);
    return !unknown();
  } catch (const CLI::CallForHelp&) {
    std::fputs(app->help().c_str(), stdout);
    *status = kExitSuccess;
  } catch (const CLI::ParseError& error) {
    if (!unknown()) {
      std::fprintf(stderr, "%s: %s (see --help)\n", app->get_name().c_str(), error.what());
      *status = kExitUsage;
    }
  }
  return false;
}

}  // namespace veltra::compiler
