// POSIX implementation of the file cache hints.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_cache.h"

namespace platform {
namespace {

bool fail(std::string& error) {
  error = std::generic_category().message(errno);
  return false;
}

bool notRegular(std::string& error) {
  error = "not a regular file";
  return false;
}

}  // namespace

bool SystemFileCache::openRegular(const std::string& path, File& file, std::uint64_t& size,
                                  std::string& error) {
  // Looked at before it is opened: opening a device can do something (a
  // tape rewinds), and opening a FIFO lets a waiting writer go on.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(error);
  if (!S_ISREG(st.st_mode)) return notRegular(error);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  File opened(fd);
  if (!opened.isOpen() || ::fstat(opened.native(), &st) != 0) return fail(error);
  // It may have been replaced since the stat: look again at what is open.
  if (!S_ISREG(st.st_mode)) return notRegular(error);
  file = std::move(opened);
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool SystemFileCache::isCached(const File& file, std::uint64_t offset) {
#ifdef RWF_NOWAIT
  // A read that must not wait fails (EAGAIN) where the byte is not cached.
  unsigned char byte = 0;
  iovec piece{&byte, 1};
  return ::preadv2(file.native(), &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT) >= 0;
#else
  (void)file;
  (void)offset;
  return false;
#endif
}

bool SystemFileCache::startReading(const File& file, std::uint64_t offset, std::uint64_t length,
                                   std::string& error) {
#ifdef POSIX_FADV_WILLNEED
  const int rc = ::posix_fadvise(file.native(), static_cast<off_t>(offset),
                                 static_cast<off_t>(length), POSIX_FADV_WILLNEED);
  if (rc == 0) return true;
  error = std::generic_category().message(rc);
#else
  (void)file;
  (void)offset;
  (void)length;
  error = "no read-ahead on this system";
#endif
  return false;
}

FileCache& systemFileCache() {
  static SystemFileCache cache;
  return cache;
}

bool readAheadAvailable() {
#ifdef POSIX_FADV_WILLNEED
  return true;
#else
  return false;
#endif
}

}  // namespace platform
