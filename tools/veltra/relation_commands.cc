// relation_commands.cc: synonyms, antonyms, converse (the DEF searches) and related on the
// command line.
#include <memory>
#include <vector>

#include "command_line.h"
#include "errors.h"
#include "relations.h"

namespace veltra_host {

namespace {

// Filled in by the parser and read later, when the action runs. relation stays empty for the DEF
// searches.
struct RelationOptions {
  std::vector<std::string> words;
  Language language = Language::kAuto;
  std::string relation;
};

// Runs one grouped search and shows its groups.
int RunCommand(Session& session, const char* command, const std::string& relation,
               const RelationOptions& options, GroupedSearch search, int32_t mode) {
  // An empty word or one with no GBK form throws here, before anything is searched or printed.
  const Query query = MakeQuery(options.words, options.language, session);
  const GroupedResult result = RunGrouped(session.dictionary(), query, search, mode);
  const Output& out = session.out();
  // The relation names the heading when there is one: "parts of 医生 (Chinese)", but "synonyms of 医生
  // (Chinese)".
  const std::string heading =
      (relation.empty() ? std::string(command) : relation) + " of " + Describe(query);
  if (out.json()) {
    out.Document(GroupedJson(command, relation, query, result));
  } else {
    ShowQuery(out, query);
    ShowGroups(out, heading, result.groups);
  }
  // Goes by found, not by whether there are groups: a word that comes back only as its own synonym
  // has its groups shown and still ends as not found.
  if (result.found) return kFound;
  // A second lookup, made only on failure, tells a word the dictionary lacks from one that has
  // records but nothing in this relation.
  Warn(FindWord(query.gbk, query.english).empty() ? "no records for " + Describe(query)
                                                  : "no " + heading);
  return kNotFound;
}

// The parser keeps pointers into options, so the object must live until parsing is over.
void AddWord(CLI::App* command, RelationOptions* options) {
  command->add_option("word", options->words, "The word (several: an English phrase)")->required();
  AddLanguageFlags(command, &options->language);
}

}  // namespace

void AddRelationCommands(CLI::App& app, Action* action) {
  for (const DefSearch& search : kDefSearches) {
    // Each command gets its own options; the lambdas below hold copies of the shared pointer,
    // which keep them alive after this function returns.
    auto options = std::make_shared<RelationOptions>();
    auto* command = app.add_subcommand(search.name, search.help);
    AddWord(command, options.get());
    // Parsing only stores the action; the search runs later, when the action is called with a
    // session. Holding search by reference is sound because kDefSearches has static storage.
    command->callback([=, &search] {
      *action = [=, &search](Session& s) {
        return RunCommand(s, search.name, "", *options, VSearchDEF, search.mode);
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
  // The accepted names come from the table RelationMode searches, so a name that passes the check
  // has an entry there.
  for (const Relation& relation : kRelations) names.push_back(relation.name);
  command->add_option("--relation,-r", options->relation, "The relation")
      ->required()
      ->check(CLI::IsMember(names));
  command->callback([=] {
    *action = [=](Session& s) {
      // The relation is read when the action runs, after parsing has filled it in.
      return RunCommand(s, "related", options->relation, *options, VSearchRelative,
                        RelationMode(options->relation));
    };
  });
}

}  // namespace veltra_host
