// def_text.cc: a DEF's form and the form the library would store it in, from the text alone.
#include "common/def_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace veltra::tools {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr char kSpaceBeforeName[] = "a space before a name is stored as the item's symbol";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

DefProblem Problem(size_t offset, std::string message) { return {offset, std::move(message)}; }

// "(", ")", ",", "=" and "{" never occur as the second byte of a GBK character (those run
// from 0x40 up), so they are found by a plain byte search.

// The comma before the first "(" (at paren), where the encoder cuts the items from the text
// it keeps; npos when there is none.
size_t CutComma(std::string_view def, size_t paren) {
  return paren == 0 ? std::string_view::npos : def.rfind(',', paren - 1);
}

// The bytes [begin, end) of def that hold its items, as the encoder cuts them: inside the
// braces, or before the comma in front of the part in parentheses.
struct ItemList {
  size_t begin, end;
};

ItemList ItemsOf(std::string_view def) {
  if (!def.empty() && def.front() == '{') return {1, LastGbkCharStart(def)};
  const size_t paren = def.find('(');
  if (paren == std::string_view::npos) return {0, def.size()};
  const size_t cut = CutComma(def, paren);
  return {0, cut == std::string_view::npos ? 0 : cut};
}

// Each item of def: a space where its symbol stands (after the role and its "=", if any)
// is stored as the symbol.
std::optional<DefProblem> CheckItemStarts(std::string_view def) {
  const auto [begin, end] = ItemsOf(def);
  for (size_t item = begin; item <= end;) {
    const size_t comma = std::min(def.find(',', item), end);
    const std::string_view text = def.substr(item, comma - item);
    const size_t eq = text.find('=');
    const size_t rest = eq == std::string_view::npos ? 0 : eq + 1;
    if (rest < text.size() && IsBlank(text[rest])) {
      return Problem(item + rest,
                     std::string(kSpaceBeforeName) + "; a DEF holds no spaces between its items");
    }
    item = comma + 1;
  }
  return std::nullopt;
}

// The part in parentheses, from the first "(" at paren on: it follows the comma that ends
// the list directly, it closes, and only further parts in parentheses follow it. The encoder
// keeps all of it as text, so anything else in it would be lost to the items.
std::optional<DefProblem> CheckParenthesisedPart(std::string_view def, size_t paren) {
  const size_t cut = CutComma(def, paren);
  if (cut == std::string_view::npos) {
    return Problem(paren, "a part in parentheses stands after the items and a comma");
  }
  if (cut + 1 != paren) {
    return Problem(cut + 1, "a part in parentheses stands right after a comma; " +
                                Quoted(def.substr(cut + 1, paren - cut - 1)) +
                                " before it would be kept as text, not as an item");
  }
  std::vector<size_t> open;
  for (size_t i = paren; i < def.size(); ++i) {
    const char c = def[i];
    if (c == '(') {
      open.push_back(i);
    } else if (c == ')') {
      if (open.empty()) return Problem(i, "a \")\" that closes no \"(\"");
      open.pop_back();
    } else if (open.empty() && c != ',') {
      return Problem(i, Quoted(def.substr(i)) +
                            " after the part in parentheses would be kept as text, not as "
                            "items; the part in parentheses ends the DEF");
    }
  }
  if (!open.empty()) {
    return Problem(open.front(),
                   "this \"(\" is never closed; a part in parentheses ends with "
                   "\")\", or the rest of the DEF would be kept as its text");
  }
  return std::nullopt;
}

// One item as the encoder keeps it: the role (none for an empty name), then "<>" and nothing
// after it; or up to two non-letters in front of the name, one symbol or "^" and the second.
std::string StoredItem(std::string_view item) {
  std::string stored;
  size_t r = 0;
  if (const size_t eq = item.find('='); eq != std::string_view::npos) {
    if (eq > 0) stored.append(item.substr(0, eq + 1));
    r = eq + 1;
    if (item.substr(r, 2) == "<>") return stored + "<>";
  }
  uint8_t symbol = 0;
  if (r < item.size() && !IsAsciiLetter(item[r])) {
    symbol = static_cast<uint8_t>(item[r++]);
    if (r < item.size() && !IsAsciiLetter(item[r])) {
      symbol = static_cast<uint8_t>(static_cast<uint8_t>(item[r++]) + 0x80);
    }
  }
  if (symbol >= 0x80) stored += '^';
  if ((symbol & 0x7F) != 0) stored += static_cast<char>(symbol & 0x7F);
  stored.append(item.substr(r));
  return stored;
}

// Why a stored form that first differs from def at offset at does, when it is one of the
// usual slips.
std::string Reason(std::string_view def, std::string_view stored, size_t at) {
  const char written = at < def.size() ? def[at] : 0;
  const char kept = at < stored.size() ? stored[at] : 0;
  if (IsBlank(written)) return std::string(": ") + kSpaceBeforeName;
  if (kept == '^' && written != '^') {
    return ": two symbols before a name are stored as \"^\" and the second";
  }
  if (written == '=') return ": a \"=\" without a role name before it is dropped";
  if (at >= 2 && def.substr(at - 2, 2) == "<>")
    return ": what follows \"<>\" in its item is dropped";
  return "";
}

}  // namespace

size_t LastGbkCharStart(std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    start = i;
    if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) ++i;
  }
  return start;
}

std::optional<DefProblem> CheckDefForm(std::string_view def) {
  if (def.find_first_not_of(" \t") == std::string_view::npos) {
    // human|人, a key sememe: every name table holds it.
    return Problem(0, "the DEF is empty; every record needs one, such as DEF=human|\xC8\xCB");
  }
  if (def.front() == '{') {
    // "}" can be the second byte of a character, so the last character is found by stepping
    // over the two-byte ones. The library drops the last byte, whatever it is.
    const size_t last = LastGbkCharStart(def);
    if (last == 0 || def.substr(last) != "}") {
      return Problem(last, "a DEF that starts with \"{\" ends with \"}\"");
    }
    return std::nullopt;
  }
  const size_t paren = def.find('(');
  if (paren == std::string_view::npos) return std::nullopt;
  return CheckParenthesisedPart(def, paren);
}

std::string StoredDefText(std::string_view def) {
  const auto [begin, end] = ItemsOf(def);
  std::string stored = begin > 0 ? "{" : "";
  for (size_t item = begin; item <= end;) {
    const size_t comma = std::min(def.find(',', item), end);
    if (item > begin) stored += ',';
    stored += StoredItem(def.substr(item, comma - item));
    item = comma + 1;
  }
  if (begin > 0) {
    stored += '}';
  } else if (end < def.size()) {
    stored.append(def.substr(end));  // the comma and the part in parentheses, kept as they are
  }
  return stored;
}

std::optional<DefProblem> CompareStoredDef(std::string_view def, std::string_view stored) {
  if (stored == def) return CheckItemStarts(def);
  size_t at = 0;
  while (at < def.size() && at < stored.size() && def[at] == stored[at]) ++at;
  // Shown from the start of the character that holds the first differing byte.
  if (at < def.size()) at = LastGbkCharStart(def.substr(0, at + 1));
  return Problem(at, "the DEF would be stored otherwise than written" + Reason(def, stored, at) +
                         "\n  as written: " + std::string(def) +
                         "\n  as stored:  " + std::string(stored));
}

std::optional<DefProblem> CheckDefText(std::string_view def) {
  if (auto problem = CheckDefForm(def)) return problem;
  return CompareStoredDef(def, StoredDefText(def));
}

}  // namespace veltra::tools
