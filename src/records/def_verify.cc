// def_verify.cc: checking a DEF text and locating its first error.
#include "records/def_verify.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/knowledge_base.h"
#include "platform/env.h"

namespace veltra {

int32_t StripDefForm(char* text, int32_t length) {
  if (length > 0 && text[0] == '{') {
    text[length - 1] = '\0';
    return 1;
  }
  if (const char* paren = std::strchr(text, '(')) {
    // The extra text starts after the last comma in front of the "(".
    char* cut = nullptr;
    for (char* p = text; p < paren; ++p) {
      if (*p == ',') cut = p;
    }
    if (cut != nullptr) *cut = '\0';
  }
  return 0;
}

namespace {

// A byte in front of a sememe name that is read as a mark symbol; the item's end is none.
bool IsMarkByte(char c) { return c != '\0' && !IsLetterByte(static_cast<uint8_t>(c)); }

int32_t SignedByte(char c) { return static_cast<int8_t>(c); }

}  // namespace

bool ReadDefItem(char* list, int32_t* next, const char** sememe, const char** role,
                 int32_t* symbol) {
  char* item = list + *next;
  if (*item == ',') return false;
  bool more = false;
  if (char* comma = std::strchr(item, ',')) {
    *comma = '\0';
    *next = static_cast<int32_t>(comma + 1 - list);
    more = true;
  }
  char* rest = item;
  if (char* equals = std::strchr(item, '=')) {
    *equals = '\0';
    *role = item;
    rest = equals + 1;
  } else {
    *role = "";
  }
  int32_t value = 0;
  if (IsMarkByte(*rest)) {
    value = SignedByte(*rest++);
    if (IsMarkByte(*rest)) value = value * 256 + SignedByte(*rest++);
  }
  *symbol = value;
  *sememe = rest;
  return more;
}

int32_t FindDuplicateItem(int32_t count, const int32_t* sememes, const int32_t* roles,
                          const int32_t* symbols) {
  for (int32_t a = 0; a < count; ++a) {
    // An unknown name is an error of its own, and an item with neither role nor sememe
    // (such as "<>") has no name by which its span could be found.
    if (roles[a] < 0 || sememes[a] == -1) continue;
    if (roles[a] == 0 && sememes[a] == kNoSememe) continue;
    for (int32_t b = a + 1; b < count; ++b) {
      if (sememes[a] == sememes[b] && roles[a] == roles[b] && symbols[a] == symbols[b]) {
        return roles[a] != 0 ? roles[a] + kRoleDuplicate : sememes[a];
      }
    }
  }
  return -1;
}

void LocateDuplicate(const NameTables& names, const char* text, int32_t length, int32_t* position,
                     int32_t* error_length, int32_t code) {
  const char* name = "";
  if (code >= kRoleDuplicate && code - kRoleDuplicate < kRoleCount) {
    name = (*names.roles)[code - kRoleDuplicate];
  } else if (code >= 0 && code < kSememeCount) {
    name = (*names.sememes)[code];
  }
  const char* first = name[0] != '\0' ? std::strstr(text, name) : nullptr;
  if (first == nullptr) {
    // Not reachable for a code that FindDuplicateItem gave; mark the whole text.
    *position = 0;
    *error_length = length;
    return;
  }
  const char* second = std::strstr(first + 1, name);
  if (second == nullptr) second = first;
  const int32_t start = std::max<int32_t>(0, static_cast<int32_t>(first - text) - 1);
  const char* comma = std::strchr(second, ',');
  const int32_t end = comma != nullptr ? static_cast<int32_t>(comma - text) : length;
  *position = start;
  *error_length = end - start;
}

bool KnowledgeBase::VerifyDEF(const char* text, int32_t length, int32_t* position,
                              int32_t* error_length) const {
  return VerifyDef(Names(), text, length, position, error_length);
}

bool VerifyDef(const NameTables& names, const char* text, int32_t length, int32_t* position,
               int32_t* error_length) {
  if (length < 0) return false;
  // Our own copy, cut up in place; the caller's text need not end with a NUL.
  std::unique_ptr<char[]> copy(new char[static_cast<size_t>(length) + 1]);
  if (length > 0) std::memcpy(copy.get(), text, length);
  copy[length] = '\0';
  // A NUL inside the given bytes ends the text.
  const int32_t size = static_cast<int32_t>(std::strlen(copy.get()));

  bool error = false;
  int32_t error_at = 0, error_size = 0;
  // Spans never run past the text: an unknown last sememe's span would reach one byte beyond.
  auto report = [&](int32_t at, int32_t bytes) {
    at = std::min(at, size);
    error_at = at;
    error_size = std::min(bytes, size - at);
    error = true;
  };

  const int32_t base = StripDefForm(copy.get(), size);
  char* list = copy.get() + base;
  int32_t sememes[kVerifyItems], roles[kVerifyItems], symbols[kVerifyItems];
  int32_t count = 0, next = 0, start = 0;
  bool more = true;
  bool empty_item = false;
  while (!error && more) {
    if (list[next] == ',') {
      // An empty item: the comma in front of it and its own, or its own alone at the start.
      if (count == 0) {
        report(base + next, 1);
      } else {
        report(base + next - 1, 2);
      }
      empty_item = true;
      break;
    }
    if (list[next] == '\0') {
      // The list ends with a comma: the comma, and the comma the extra text was cut at.
      if (count > 0) {
        const int32_t after = base + next;
        report(after - 1, after < size && text[after] == ',' ? 2 : 1);
        empty_item = true;
      }
      // An empty list has no items to check.
      break;
    }
    const char* sememe = "";
    const char* role = "";
    int32_t symbol = 0;
    more = ReadDefItem(list, &next, &sememe, &role, &symbol);
    const int32_t role_length = static_cast<int32_t>(std::strlen(role));
    int32_t role_index = 0;
    int32_t sememe_index = kNoSememe;
    int32_t s = start;
    if (role_length > 0) {
      role_index = veltra::FindRole(names, role);
      if (role_index == -1) report(base + s, role_length);
      s += 1;
    }
    if (sememe[0] != '\0') {
      sememe_index = veltra::FindSememe(names, sememe);
      if (sememe_index == -1) {
        report(base + s + role_length, static_cast<int32_t>(std::strlen(sememe)) + 1);
      }
    }
    if (count < kVerifyItems) {
      sememes[count] = sememe_index;
      roles[count] = role_index;
      symbols[count] = symbol;
    }
    ++count;
    start = next;
  }

  if (!empty_item) {
    const int32_t code = FindDuplicateItem(std::min(count, kVerifyItems), sememes, roles, symbols);
    if (code != -1) {
      std::memcpy(copy.get(), text, length);  // items were found, so length > 0
      LocateDuplicate(names, copy.get(), size, &error_at, &error_size, code);
      error = true;
    }
  }
  if (error) {
    *position = error_at;
    *error_length = error_size;
  }
  return error;
}

}  // namespace veltra
