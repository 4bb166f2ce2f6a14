// What tells a reload that the file at a path is no longer the one it
// loaded: the file's identity on its volume (a new file moved over the name,
// as chunkc does, is another file), its size and its modification time.
#pragma once

#include "chunkfile/needs_cxx20.h"

#include <cstdint>
#include <string>

namespace chunkfile {

struct FileStamp {
  std::uint64_t volume = 0;  // device (POSIX) or volume serial number (Windows)
  std::uint64_t file = 0;    // inode (POSIX) or file index (Windows)
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970 (in 100 ns steps on Windows)

  bool operator==(const FileStamp&) const = default;
};

// Stamps the file at `path` (following symbolic links) without reading it.
// False, with `error` saying why, when there is no such file.
bool stampFile(const char* path, FileStamp& stamp, std::string& error);

}  // namespace chunkfile
