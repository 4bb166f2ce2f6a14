// POSIX implementation of the file types and paths.
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace platform {

bool File::close() {
  if (native_ == kInvalid) return true;
  const int rc = ::close(native_);
  native_ = kInvalid;
  // EINTR after close leaves the descriptor closed on Linux; only a real
  // error means data may be lost.
  return rc == 0 || errno == EINTR;
}

// Scripts cannot write '/' inside a path (it ends a word), so they separate
// directories with backslashes; POSIX wants slashes.
std::string nativePath(const char* scriptPath) {
  std::string path(scriptPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string pathUnder(const std::string& folder, const char* scriptPath) {
  std::string path = nativePath(scriptPath);
  if (folder.empty() || path.starts_with('/')) return path;
  return folder.ends_with('/') ? folder + path : folder + '/' + path;
}

std::string folderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
