// gbk_text.cc: converting between GBK and UTF-8 with the C library's iconv.
#include "common/gbk_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace veltra::tools {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// One iconv conversion descriptor, closed when it goes.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts from *in on, appending to *out, until the input ends or a byte sequence cannot
  // be converted; *in is left at the stop. Returns the errno of the stop, or 0 when all was
  // converted.
  int Convert(std::string_view* in, std::string* out) {
    char* src = const_cast<char*>(in->data());
    size_t src_left = in->size();
    int error = 0;
    while (src_left > 0) {
      char buffer[4096];
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      const size_t done = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out->append(buffer, sizeof buffer - dst_left);
      if (done != static_cast<size_t>(-1)) break;
      if (errno != E2BIG) {
        error = errno;
        break;
      }
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    in->remove_prefix(in->size() - src_left);
    return error;
  }

 private:
  iconv_t cd_;
};

// One descriptor of each conversion per thread: opening one loads the C library's conversion
// module each time (it is unloaded when the last descriptor closes), which costs far more than
// converting a word; a descriptor serves one caller at a time, and Convert leaves it in its
// initial state.
Converter& Utf8ToGbkConverter() {
  thread_local Converter converter("GBK", "UTF-8");
  return converter;
}

Converter& GbkToUtf8Converter() {
  thread_local Converter converter("UTF-8", "GBK");
  return converter;
}

Converter& Utf8ToUtf32Converter() {
  thread_local Converter converter("UTF-32LE", "UTF-8");
  return converter;
}

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The code point of the UTF-8 character at the start of text, and its length in *length; -1
// when the text does not start with one.
long FirstCodePoint(std::string_view text, size_t* length) {
  Converter& to_utf32 = Utf8ToUtf32Converter();
  if (!to_utf32.ok()) return -1;
  // One character of up to four bytes, given alone so that only it is converted.
  for (size_t n = 1; n <= 4 && n <= text.size(); ++n) {
    std::string_view one = text.substr(0, n);
    std::string out;
    if (to_utf32.Convert(&one, &out) == 0 && out.size() == 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(out.data());
      *length = n;
      return static_cast<long>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
  }
  return -1;
}

// The offset of the n-th character (from 0) of UTF-8 text.
size_t Utf8Offset(std::string_view text, size_t n) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == n) break;
  }
  return i;
}

}  // namespace

bool Utf8ToGbk(std::string_view utf8, std::string* gbk, Utf8ToGbkError* error) {
  gbk->clear();
  Utf8ToGbkError ignored;
  if (error == nullptr) error = &ignored;
  *error = Utf8ToGbkError();
  Converter& converter = Utf8ToGbkConverter();
  if (!converter.ok()) {
    error->kind = Utf8ToGbkError::kNoConverter;
    return false;
  }
  std::string_view rest = utf8;
  bool converted = converter.Convert(&rest, gbk) == 0;
  // iconv's GBK writes the euro sign as the single byte 0x80, which GBK text never holds.
  // Characters convert one to one, so the n-th character of gbk is the n-th of utf8.
  for (size_t i = 0, n = 0; i < gbk->size(); ++i, ++n) {
    const auto c = static_cast<unsigned char>((*gbk)[i]);
    if (c == 0x80 || c == 0xFF) {
      gbk->resize(i);
      rest = utf8.substr(Utf8Offset(utf8, n));
      converted = false;
      break;
    }
    if (IsGbkLead(c)) ++i;
  }
  if (converted) return true;
  error->offset = utf8.size() - rest.size();
  error->character = static_cast<size_t>(Utf8CharCount(utf8.substr(0, error->offset)));
  size_t length = 1;
  error->code_point = FirstCodePoint(rest, &length);
  error->kind = error->code_point < 0 ? Utf8ToGbkError::kNotUtf8 : Utf8ToGbkError::kNoGbkForm;
  error->text = rest.substr(0, length);
  return false;
}

std::string GbkToUtf8(std::string_view gbk, size_t* first_bad) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  if (first_bad != nullptr) *first_bad = std::string_view::npos;
  Converter& converter = GbkToUtf8Converter();
  const size_t size = gbk.size();
  while (!gbk.empty()) {
    if (converter.ok()) {
      if (converter.Convert(&gbk, &out) == 0) break;
    } else {
      // No GBK converter: keep ASCII, mark the rest.
      while (!gbk.empty() && static_cast<unsigned char>(gbk[0]) < 0x80) {
        out += gbk[0];
        gbk.remove_prefix(1);
      }
      if (gbk.empty()) break;
    }
    if (first_bad != nullptr && *first_bad == std::string_view::npos) {
      *first_bad = size - gbk.size();
    }
    // Not GBK: one replacement for a lead byte and its trail, or for a lone byte.
    const auto c = static_cast<unsigned char>(gbk[0]);
    const size_t skip =
        IsGbkLead(c) && gbk.size() > 1 && static_cast<unsigned char>(gbk[1]) >= 0x40 ? 2 : 1;
    out += kReplacement;
    gbk.remove_prefix(skip);
  }
  return out;
}

size_t FindBadUtf8(std::string_view text) {
  Converter& check = Utf8ToUtf32Converter();
  if (!check.ok()) return std::string_view::npos;
  std::string_view rest = text;
  std::string ignored;
  if (check.Convert(&rest, &ignored) == 0) return std::string_view::npos;
  return text.size() - rest.size();
}

int GbkCharCount(std::string_view gbk) {
  int count = 0;
  for (size_t i = 0; i < gbk.size(); ++i, ++count) {
    if (IsGbkLead(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size()) ++i;
  }
  return count;
}

int Utf8CharCount(std::string_view utf8) {
  int count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace veltra::tools
