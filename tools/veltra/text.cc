// text.cc: conversions with iconv (GBK) and OpenCC (traditional to simplified).
#include "text.h"

#include <iconv.h>
#include <opencc.h>
#include <wchar.h>

#include <cerrno>
#include <clocale>
#include <memory>
#include <mutex>

#include "errors.h"

namespace veltra_host {

namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as it can; returns the offset of the first byte it could not convert
  // (with errno's reason in *reason) or npos.
  size_t Run(std::string_view in, std::string* out, int* reason) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      *reason = EINVAL;
      return 0;
    }
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[1024];
    while (left > 0) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      const size_t done = iconv(handle_, &src, &left, &dst, &room);
      out->append(buffer, dst - buffer);
      if (done == static_cast<size_t>(-1) && errno != E2BIG) {
        *reason = errno;
        return in.size() - left;
      }
    }
    return std::string_view::npos;
  }

 private:
  iconv_t handle_;
};

// The UTF-8 character that starts at byte at (one to four bytes, or one bad byte).
std::string_view Utf8CharAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > text.size()) length = text.size() - at;
  return text.substr(at, length);
}

// One converter of each kind per thread: opening one loads the system's conversion module,
// which costs far more than a conversion, and a converter serves one caller at a time.
Converter& Utf8ToGbk() {
  thread_local Converter converter("GBK", "UTF-8");
  return converter;
}

Converter& GbkToUtf8() {
  thread_local Converter converter("UTF-8", "GBK");
  return converter;
}

Converter& Utf8Check() {
  thread_local Converter converter("UTF-32LE", "UTF-8");
  return converter;
}

}  // namespace

std::string ToGbk(std::string_view utf8, std::string_view what) {
  Converter& converter = Utf8ToGbk();
  std::string out;
  int reason = 0;
  const size_t bad = converter.Run(utf8, &out, &reason);
  if (bad == std::string_view::npos) return out;
  const std::string place = std::to_string(Utf8Characters(utf8.substr(0, bad)) + 1);
  // iconv says EILSEQ both for bytes that are not UTF-8 and for a character GBK lacks.
  const std::string_view character = Utf8CharAt(utf8, bad);
  std::string ignored;
  if (reason == EILSEQ && Utf8Check().Run(character, &ignored, &reason) == std::string_view::npos) {
    throw InputError(std::string(what) + ": \"" + std::string(character) + "\" (character " +
                     place + ") has no GBK form, and the dictionary is GBK text");
  }
  throw InputError(std::string(what) + ": not UTF-8 text at byte " + std::to_string(bad + 1) +
                   " (character " + place + ")");
}

void CheckUtf8(std::string_view text, std::string_view what) {
  std::string ignored;
  int reason = 0;
  const size_t bad = Utf8Check().Run(text, &ignored, &reason);
  if (bad == std::string_view::npos) return;
  throw InputError(std::string(what) + ": not UTF-8 text at byte " + std::to_string(bad + 1) +
                   " (character " + std::to_string(Utf8Characters(text.substr(0, bad)) + 1) + ")");
}

std::string ToUtf8(std::string_view gbk, size_t* bad_byte) {
  Converter& converter = GbkToUtf8();
  std::string out;
  if (bad_byte != nullptr) *bad_byte = std::string_view::npos;
  size_t done = 0;
  while (done < gbk.size()) {
    int reason = 0;
    const size_t bad = converter.Run(gbk.substr(done), &out, &reason);
    if (bad == std::string_view::npos) break;
    if (bad_byte != nullptr && *bad_byte == std::string_view::npos) *bad_byte = done + bad;
    out += "\xEF\xBF\xBD";  // U+FFFD
    done += bad + 1;
  }
  return out;
}

size_t GbkCharacters(std::string_view gbk, size_t end) {
  size_t count = 0;
  for (size_t at = 0; at < end && at < gbk.size(); ++count) {
    at += static_cast<unsigned char>(gbk[at]) >= 0x80 ? 2 : 1;
  }
  return count;
}

size_t Utf8Characters(std::string_view utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

size_t DisplayWidth(std::string_view utf8) {
  // wcwidth reads the characters of the current locale; main sets a UTF-8 one.
  mbstate_t state{};
  size_t width = 0;
  const char* at = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    wchar_t wide = 0;
    const size_t used = mbrtowc(&wide, at, left, &state);
    if (used == 0 || used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
      ++width;  // a byte that is no character in this locale takes one column
      ++at;
      --left;
      state = mbstate_t{};
      continue;
    }
    const int columns = wcwidth(wide);
    width += columns < 0 ? 1 : static_cast<size_t>(columns);
    at += used;
    left -= used;
  }
  return width;
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string Simplify(const std::string& utf8, std::string* note) {
  // OpenCC does not say that one converter may serve several threads at once.
  static std::mutex one_at_a_time;
  std::lock_guard<std::mutex> lock(one_at_a_time);
  static opencc_t handle = opencc_open("t2s.json");
  static bool told = false;
  if (handle == reinterpret_cast<opencc_t>(-1)) {
    if (note != nullptr && !told) {
      *note = std::string("traditional characters are not converted: ") + opencc_error();
      told = true;
    }
    return utf8;
  }
  char* converted = opencc_convert_utf8(handle, utf8.data(), utf8.size());
  if (converted == nullptr) return utf8;
  std::string result(converted);
  opencc_convert_utf8_free(converted);
  return result;
}

}  // namespace veltra_host
