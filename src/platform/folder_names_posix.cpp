// POSIX: the names in a folder, for SystemDisk.
#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/disk.h"

namespace platform {

std::optional<std::vector<std::string>> SystemDisk::namesInFolder(const std::string& path,
                                                                  std::string& error) {
  // An empty path stands for the current folder, since opendir fails on an empty string.
  DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
  if (folder == nullptr) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, setting errno only on failure, so errno
  // is cleared first and read before closedir can change it.
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int failure = errno;
  (void)::closedir(folder);
  if (failure != 0) {
    error = std::strerror(failure);
    return std::nullopt;
  }
  return names;
}

}  // namespace platform
