// query.cc: language, traditional characters and GBK for the words users type.
#include "query.h"

#include "errors.h"
#include "text.h"

namespace veltra_host {

// The callbacks write through language during parsing, so it must outlive the parse. With neither
// flag it keeps the value the caller gave it.
void AddLanguageFlags(CLI::App* command, Language* language) {
  auto* english = command->add_flag_callback(
      "--english", [language] { *language = Language::kEnglish; },
      "Take the word as English (matched against W_E)");
  auto* chinese = command->add_flag_callback(
      "--chinese", [language] { *language = Language::kChinese; },
      "Take the word as Chinese (matched against W_C)");
  // Giving both flags is a parse error.
  english->excludes(chinese);
}

Query MakeQuery(const std::vector<std::string>& words, Language language, const Session& session) {
  std::string input;
  // The words "machine" and "tool" become "machine tool"; no space is put before the first.
  for (const std::string& word : words) input += (input.empty() ? "" : " ") + word;
  return MakeQuery(input, language, !session.options.no_convert);
}

Query MakeQuery(const std::string& input, Language language, bool convert) {
  Query query;
  query.input = input;
  if (query.input.empty()) throw InputError("the word is empty");
  // Judged on the word as typed. An ASCII word under --chinese stays Chinese, and --english holds
  // for text that is not ASCII.
  query.english =
      language == Language::kEnglish || (language == Language::kAuto && IsAscii(query.input));
  // Must come before Simplify and ToGbk, which work on the text checked here.
  CheckUtf8(query.input, "the word");
  query.text = query.input;
  if (!query.english && convert) {
    std::string note;
    query.text = Simplify(query.input, &note);
    if (!note.empty()) Warn(note);
    // Compares the texts and does not go by the note, so ShowQuery speaks up only when the search
    // really differs from what was typed.
    query.converted = query.text != query.input;
  }
  // Made from the converted text, so the library gets the simplified form.
  query.gbk = ToGbk(query.text, "the word");
  return query;
}

void ShowQuery(const Output& out, const Query& query) {
  if (query.converted) {
    out.Note("traditional " + query.input + " searched as simplified " + query.text +
             " (--no-convert searches it as typed)");
  }
}

void AddQueryJson(Json& document, const Query& query) {
  document["input"] = query.input;
  document["query"] = query.text;
  document["converted"] = query.converted;
  document["language"] = query.english ? "english" : "chinese";
}

std::string Describe(const Query& query) {
  return query.text + (query.english ? " (English)" : " (Chinese)");
}

}  // namespace veltra_host
