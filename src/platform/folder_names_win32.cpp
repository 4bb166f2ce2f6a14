// Windows: the names in a folder, for SystemDisk.
#include <string_view>

#include "platform/disk.h"
#include "platform/win32_error.h"

namespace platform {

std::optional<std::vector<std::string>> SystemDisk::namesInFolder(const std::string& path,
                                                                  std::string& error) {
  // The search pattern is the folder plus a wildcard: "C:\data" gives "C:\data\*", "C:\data\"
  // gives the same, and an empty path gives ".\*".
  std::string pattern = path.empty() ? std::string(".") : path;
  if (!pattern.ends_with('\\') && !pattern.ends_with('/')) pattern.push_back('\\');
  pattern.push_back('*');
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = win32ErrorText(GetLastError());
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::string_view name = found.cFileName;
    if (name != "." && name != "..") names.emplace_back(name);
  } while (FindNextFileA(search, &found) != 0);
  // FindNextFileA returns zero both at the end and on failure; only ERROR_NO_MORE_FILES means the
  // list is complete, and it is read before FindClose can replace it.
  const DWORD failure = GetLastError();
  (void)FindClose(search);
  if (failure != ERROR_NO_MORE_FILES) {
    error = win32ErrorText(failure);
    return std::nullopt;
  }
  return names;
}

}  // namespace platform
