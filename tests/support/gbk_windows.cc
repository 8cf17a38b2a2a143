// gbk_windows.cc: UTF-8 to GBK and back through UTF-16 with the system's code page 936.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "support/gbk.h"

namespace veltra::test {
namespace {

constexpr UINT kGbkCodePage = 936;

std::string Convert(const std::string& in, UINT to, UINT from) {
  // The system call rejects a length of 0, so an empty text would otherwise be reported as a
  // failed conversion.
  if (in.empty()) return in;
  const int size = static_cast<int>(in.size());
  // Called without a buffer, the function only returns the size needed; the second call converts.
  // The flag makes malformed bytes fail instead of being replaced.
  const int wide_size =
      MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wide_size > 0 ? wide_size : 0), L'\0');
  BOOL lossy = FALSE;
  // For UTF-8 the system requires a null pointer here, and lossy then stays FALSE.
  BOOL* lossy_check = to == CP_UTF8 ? nullptr : &lossy;  // UTF-8 has a form for everything
  if (wide_size <= 0 || MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), size,
                                            wide.data(), wide_size) != wide_size) {
    std::fprintf(stderr, "text is not in code page %u: %s\n", from, in.c_str());
    std::abort();
  }
  const int out_size =
      WideCharToMultiByte(to, 0, wide.data(), wide_size, nullptr, 0, nullptr, lossy_check);
  std::string out(static_cast<size_t>(out_size > 0 ? out_size : 0), '\0');
  // A character without a GBK form does not make the call fail: a default character is put in its
  // place and lossy is set. Without that test a wrong text would pass as converted.
  if (out_size <= 0 ||
      WideCharToMultiByte(to, 0, wide.data(), wide_size, out.data(), out_size, nullptr,
                          lossy_check) != out_size ||
      lossy) {
    std::fprintf(stderr, "text has no form in code page %u: %s\n", to, in.c_str());
    std::abort();
  }
  return out;
}

}  // namespace

std::string Gbk(const std::string& utf8) { return Convert(utf8, kGbkCodePage, CP_UTF8); }
std::string Utf8(const std::string& gbk) { return Convert(gbk, CP_UTF8, kGbkCodePage); }

}  // namespace veltra::test
