// A program that carries its pack inside: it opens no file at all.
#include <chunkfile/archive.h>

#include <chunkc_embedded/assets.h>
#include <cstdio>
#include <string>

#include "assets.h"

int main() {
  chunkfile::Archive archive;
  std::string error;
  // openImage reads the pack from the bytes that chunkc_embedded::assets() returns, so no path is
  // opened; on failure error holds the reason, which is printed before exiting with 1.
  if (!archive.openImage(chunkc_embedded::assets(), "embedded assets", error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The generated constant names the record; an empty result means error says why it was not
  // found.
  const auto hero = archive.find(assets::sprites::hero, error);
  if (!hero) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The payload is printed as text through %.*s with its own length, since it need not end in a
  // NUL.
  std::printf("%zu bytes, %zu records: %.*s opacity %.1f\n", chunkc_embedded::assets().size(),
              archive.count(), static_cast<int>(hero->payload.size()),
              reinterpret_cast<const char*>(hero->payload.data()),
              static_cast<double>(hero->picture.opacity));
  return 0;
}
