// gbk_posix.cc: UTF-8 to GBK and back with the C library's iconv.
#include <iconv.h>

#include <cstdio>
#include <cstdlib>

#include "support/gbk.h"

namespace veltra::test {
namespace {

// Converts the whole text in one call and ends the program on any failure, so callers need no
// error check.
std::string Convert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "iconv cannot convert %s to %s\n", from, to);
    std::abort();
  }
  // A two-byte GBK character takes at most three bytes in UTF-8, so double the input is enough: 10
  // bytes of GBK need up to 15, and 24 are reserved.
  std::string out(in.size() * 2 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
    std::fprintf(stderr, "text has no %s form: %s\n", to, in.c_str());
    std::abort();
  }
  iconv_close(cd);
  // dst_left is the unused tail, which is cut off here.
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::string Gbk(const std::string& utf8) { return Convert(utf8, "GBK", "UTF-8"); }
std::string Utf8(const std::string& gbk) { return Convert(gbk, "UTF-8", "GBK"); }

}  // namespace veltra::test
