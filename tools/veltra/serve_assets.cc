// serve_assets.cc: finding a built-in file by name.
#include "serve_assets.h"

namespace veltra_host {

const WebAsset* FindWebAsset(std::string_view name) {
  for (const WebAsset& asset : WebAssets()) {
    if (name == asset.name) return &asset;
  }
  return nullptr;
}

}  // namespace veltra_host
