// gbk.h: test texts written in UTF-8 and turned into the GBK bytes the library speaks.
#pragma once

#include <string>

namespace veltra::test {

// The GBK bytes of a UTF-8 text; aborts the test program if a character has no GBK form.
std::string Gbk(const std::string& utf8);
// The UTF-8 form of GBK bytes, for readable failure messages.
std::string Utf8(const std::string& gbk);

}  // namespace veltra::test
