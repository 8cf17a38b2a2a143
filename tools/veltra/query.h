// query.h: a word as the user typed it, and as the library is asked for it.
//
// The language follows the word: plain ASCII is English, anything else Chinese, unless
// --english or --chinese says otherwise. A Chinese word is converted from traditional to
// simplified characters first (unless --no-convert), and the host says when that changed it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "output.h"
#include "session.h"

namespace veltra_host {

enum class Language { kAuto, kChinese, kEnglish };

struct Query {
  std::string input;  // as typed (UTF-8)
  std::string text;   // as searched (UTF-8), after any conversion
  std::string gbk;    // as the library gets it
  bool english = false;
  bool converted = false;
};

// Adds --english and --chinese to a command.
void AddLanguageFlags(CLI::App* command, Language* language);

// Joins the words with spaces (an English phrase may come as several arguments) and makes the
// query. Throws InputError for an empty word or text with no GBK form.
Query MakeQuery(const std::vector<std::string>& words, Language language, const Session& session);
// The same for a word already joined; convert: simplify traditional characters.
Query MakeQuery(const std::string& input, Language language, bool convert);

// The language bit of the library's search modes for the query.
inline int LanguageBit(const Query& query) { return query.english ? VELTRA_ENGLISH : 0; }

// Readable: a note when the query was converted. JSON: the query's fields.
void ShowQuery(const Output& out, const Query& query);
void AddQueryJson(Json& document, const Query& query);

// "医生 (Chinese)" for headings.
std::string Describe(const Query& query);

}  // namespace veltra_host
