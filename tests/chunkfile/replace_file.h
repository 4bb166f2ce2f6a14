// Replaces a chunk file whole, as chunkc does, while a test's archive has it
// mapped: the old file is renamed away first, then the new one takes its
// name. On Windows that is the only way (ReplaceFile does the same): a file
// with a mapped view may be renamed but not replaced or removed.
#pragma once

#include <filesystem>
#include <string>

namespace test {

// Renames `path` to the first free name replaced-N.chk beside it.
inline void moveAway(const std::filesystem::path& path) {
  for (int n = 0;; ++n) {
    const std::filesystem::path away =
        path.parent_path() / ("replaced-" + std::to_string(n) + ".chk");
    if (!std::filesystem::exists(away)) {
      std::filesystem::rename(path, away);
      return;
    }
  }
}

inline void moveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::filesystem::exists(to)) moveAway(to);
  std::filesystem::rename(from, to);
}

}  // namespace test
