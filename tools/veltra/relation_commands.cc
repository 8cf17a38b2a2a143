// relation_commands.cc: synonyms, antonyms, converse (the DEF searches) and related.
#include <memory>
#include <vector>

#include "command_line.h"
#include "errors.h"
#include "groups.h"
#include "query.h"

namespace veltra_host {

namespace {

struct RelationOptions {
  std::vector<std::string> words;
  Language language = Language::kAuto;
  std::string relation;
};

struct Relation {
  const char* name;
  int32_t mode;
};

constexpr Relation kRelations[] = {
    {"parts", VELTRA_REL_PARTS},         {"attributes", VELTRA_REL_ATTRIBUTES},
    {"materials", VELTRA_REL_MATERIALS}, {"agents", VELTRA_REL_AGENTS},
    {"tools", VELTRA_REL_TOOLS},         {"places", VELTRA_REL_PLACES},
    {"times", VELTRA_REL_TIMES},
};

using Search = int32_t (*)(const char*, HitGroup*, int32_t);

// Runs one grouped search and shows its groups. Something is found when a group holds a
// record of another word than the one searched (a word is its own synonym).
int RunGrouped(Session& session, const char* command, const std::string& relation,
               const RelationOptions& options, Search search, int32_t mode) {
  const Query query = MakeQuery(options.words, options.language, session);
  const Dictionary& dictionary = session.dictionary();
  std::vector<HitGroup> buffer(VELTRA_MAX_GROUPS);
  const int32_t count = LibraryCall(
      [&] { return search(query.gbk.c_str(), buffer.data(), mode | LanguageBit(query)); });
  const std::vector<ResultGroup> groups =
      ReadGroups(dictionary, buffer.data(), std::min(std::max(count, 0), VELTRA_MAX_GROUPS));
  bool found = false;
  for (const ResultGroup& group : groups) {
    for (const Record& record : group.records) {
      found = found || (query.english ? record.we : record.wc) != query.text;
    }
  }
  const Output& out = session.out();
  const std::string heading =
      (relation.empty() ? std::string(command) : relation) + " of " + Describe(query);
  if (out.json()) {
    Json document = {{"command", command}};
    AddQueryJson(document, query);
    if (!relation.empty()) document["relation"] = relation;
    document["groups"] = GroupsJson(groups);
    out.Document(document);
  } else {
    ShowQuery(out, query);
    ShowGroups(out, heading, groups);
  }
  if (found) return kFound;
  Warn(FindWord(query.gbk, query.english).empty() ? "no records for " + Describe(query)
                                                  : "no " + heading);
  return kNotFound;
}

void AddWord(CLI::App* command, RelationOptions* options) {
  command->add_option("word", options->words, "The word (several: an English phrase)")->required();
  AddLanguageFlags(command, &options->language);
}

}  // namespace

void AddRelationCommands(CLI::App& app, Action* action) {
  struct DefSearch {
    const char* name;
    const char* help;
    int32_t mode;
  };
  static constexpr DefSearch kDefSearches[] = {
      {"synonyms", "Words with the same DEF as the word, sharing its word in the other language",
       VELTRA_DEF_SAME},
      {"antonyms", "Words with the opposite attribute value (through the value pairs)",
       VELTRA_DEF_OPPOSITE_VALUE},
      {"converse", "Words with the counterpart head sememe (through the head pairs)",
       VELTRA_DEF_COUNTERPART_HEAD},
  };
  for (const DefSearch& search : kDefSearches) {
    auto options = std::make_shared<RelationOptions>();
    auto* command = app.add_subcommand(search.name, search.help);
    AddWord(command, options.get());
    command->callback([=, &search] {
      *action = [=, &search](Session& s) {
        return RunGrouped(s, search.name, "", *options, VSearchDEF, search.mode);
      };
    });
  }
  auto options = std::make_shared<RelationOptions>();
  auto* command =
      app.add_subcommand("related",
                         "Words in a fixed relation to the word: its parts, attributes, materials, "
                         "agents, tools, places or times");
  AddWord(command, options.get());
  std::vector<std::string> names;
  for (const Relation& relation : kRelations) names.push_back(relation.name);
  command->add_option("--relation,-r", options->relation, "The relation")
      ->required()
      ->check(CLI::IsMember(names));
  command->callback([=] {
    *action = [=](Session& s) {
      int32_t mode = 0;
      for (const Relation& relation : kRelations) {
        if (options->relation == relation.name) mode = relation.mode;
      }
      return RunGrouped(s, "related", options->relation, *options, VSearchRelative, mode);
    };
  });
}

}  // namespace veltra_host
