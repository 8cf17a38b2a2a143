// serve_assets.h: the pages, scripts and styles of veltra serve, built into the program.
//
// The files of tools/veltra/web/ are copied into a generated source at build time, so the
// program needs no file beside it and fetches nothing at run time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace veltra_host {

struct WebAsset {
  const char* name;  // the file name in web/: "search.html", "app.js", ...
  const unsigned char* bytes;
  size_t size;
};

// Every file, by name (generated).
std::span<const WebAsset> WebAssets();

// The file of that name, or null.
const WebAsset* FindWebAsset(std::string_view name);

}  // namespace veltra_host
