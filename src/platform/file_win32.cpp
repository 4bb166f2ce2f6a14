// Windows implementation of the file types and paths.
#include "platform/file.h"

#include "platform/win32_error.h"

namespace platform {

bool File::close() {
  if (native_ == kInvalid) return true;
  const BOOL closed = CloseHandle(static_cast<HANDLE>(native_));
  native_ = kInvalid;
  return closed != 0;
}

// Backslashes are this platform's own separator: paths stay as they are.
std::string nativePath(const char* scriptPath) {
  return scriptPath;
}

std::string pathUnder(const std::string& folder, const char* scriptPath) {
  const std::string path = scriptPath;
  // \\server\share, \x and C:\x (or C:x, relative to that
  // drive's folder) do not take a folder in front.
  const bool rooted =
      path.starts_with('\\') || path.starts_with('/') || (path.size() >= 2 && path[1] == ':');
  if (folder.empty() || rooted) return path;
  return folder.ends_with('\\') || folder.ends_with('/') ? folder + path : folder + '\\' + path;
}

std::string folderPart(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace platform
