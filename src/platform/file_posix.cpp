// POSIX implementation of the file layer.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>

namespace platform {
namespace {

std::string reason(int code) {
  return std::generic_category().message(code);
}

bool fail(std::string& error) {
  error = reason(errno);
  return false;
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A large script is read into fresh memory, which the kernel would hand out
// (fault, clear and map) one small page at a time. Asking for huge pages on
// the aligned middle of the buffer cuts that cost about in half. It is only
// a hint: where the kernel declines it, the buffer works the same.
void preferHugePages(char* buffer, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} * 1024 * 1024;
  const auto start = reinterpret_cast<std::uintptr_t>(buffer);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) {
    (void)::madvise(buffer + (first - start), last - first, MADV_HUGEPAGE);
  }
#else
  (void)buffer;
  (void)size;
#endif
}

bool clearNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

// Scripts cannot write '/' inside a path (it ends a word), so they separate
// directories with backslashes; POSIX wants slashes.
std::string nativePath(const char* scriptPath) {
  std::string path(scriptPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool File::close() {
  if (native_ == kInvalid) return true;
  int rc = ::close(native_);
  native_ = kInvalid;
  // EINTR after close leaves the descriptor closed on Linux; only a real
  // error means data may be lost.
  return rc == 0 || errno == EINTR;
}

bool readWholeFile(const char* path, std::unique_ptr<char[]>& text, std::size_t& size,
                   std::string& error) {
  File file(openRetrying(path, O_RDONLY | O_NOCTTY));
  if (!file.isOpen()) return fail(error);
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return fail(error);
  if (S_ISDIR(st.st_mode)) {
    error = reason(EISDIR);
    return false;
  }
  // A regular file is read with one allocation; anything else (a pipe, a
  // terminal) is read to its end, growing the buffer as it comes.
  std::size_t capacity =
      S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : std::size_t{64} * 1024;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity + 1]);
  if (!buffer) {
    error = reason(ENOMEM);
    return false;
  }
  preferHugePages(buffer.get(), capacity + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == capacity) {
      if (S_ISREG(st.st_mode)) break;  // the size it had when opened
      std::size_t larger = capacity * 2;
      std::unique_ptr<char[]> grown(new (std::nothrow) char[larger + 1]);
      if (!grown) {
        error = reason(ENOMEM);
        return false;
      }
      std::memcpy(grown.get(), buffer.get(), filled);
      buffer = std::move(grown);
      capacity = larger;
    }
    std::size_t want = capacity - filled;
    if (want > SSIZE_MAX) want = SSIZE_MAX;
    ssize_t n = ::read(file.native(), buffer.get() + filled, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(error);
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  buffer[filled] = '\0';
  text = std::move(buffer);
  size = filled;
  return true;
}

bool openSource(const char* scriptPath, const FileIdentity& busy, File& file, std::uint64_t& size,
                std::string& error) {
  std::string path = nativePath(scriptPath);
  // O_NONBLOCK: opening a FIFO without a writer must not hang the run.
  File opened(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!opened.isOpen()) return fail(error);
  struct stat st {};
  if (::fstat(opened.native(), &st) != 0) return fail(error);
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? reason(EISDIR) : "not a regular file";
    return false;
  }
  if (busy.known && busy.device == static_cast<std::uint64_t>(st.st_dev) &&
      busy.node == static_cast<std::uint64_t>(st.st_ino)) {
    error = "it is the chunk file being written";
    return false;
  }
  // Back to blocking reads. The descriptor was opened with no other status
  // flag that F_SETFL changes, so setting none needs no F_GETFL first.
  if (::fcntl(opened.native(), F_SETFL, 0) != 0) return fail(error);
  file = std::move(opened);
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool createOutput(const char* scriptPath, File& file, FileIdentity& identity, std::string& error) {
  std::string path = nativePath(scriptPath);
  File opened(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666));
  if (!opened.isOpen()) return fail(error);
  struct stat st {};
  if (::fstat(opened.native(), &st) != 0) return fail(error);
  if (S_ISDIR(st.st_mode)) {
    error = reason(EISDIR);
    return false;
  }
  // Only a regular file can be cut; a device such as /dev/null is written as
  // it is. An empty file is left alone: on ext4, cutting a file to zero
  // bytes makes its close wait until everything written since is on its way
  // to disk, which for a new chunk file would be pure loss.
  if (S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(opened.native(), 0) != 0)
    return fail(error);
  if (!clearNonBlocking(opened.native())) return fail(error);
  file = std::move(opened);
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  identity.node = static_cast<std::uint64_t>(st.st_ino);
  identity.known = true;
  return true;
}

bool createNewFile(const char* path, File& file, bool& exists, std::string& error) {
  File opened(openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666));
  exists = !opened.isOpen() && errno == EEXIST;
  if (!opened.isOpen()) return fail(error);
  file = std::move(opened);
  return true;
}

bool readSome(const File& file, void* buffer, std::size_t capacity, std::size_t& got,
              std::string& error) {
  if (capacity > SSIZE_MAX) capacity = SSIZE_MAX;
  for (;;) {
    ssize_t n = ::read(file.native(), buffer, capacity);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) return fail(error);
  }
}

bool writeAll(const File& file, const ConstBuffer* pieces, std::size_t count, std::string& error) {
  constexpr std::size_t kMaxPieces = 8;
  iovec iov[kMaxPieces];
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (pieces[i].size == 0) continue;
    if (n == kMaxPieces) {
      error = "too many pieces in one write";
      return false;
    }
    iov[n].iov_base = const_cast<void*>(pieces[i].data);
    iov[n].iov_len = pieces[i].size;
    ++n;
  }
  iovec* next = iov;
  while (n > 0) {
    ssize_t written = ::writev(file.native(), next, static_cast<int>(n));
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(error);
    }
    if (written == 0) {
      error = reason(EIO);
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    while (n > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --n;
    }
    if (n > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  return true;
}

bool truncateTo(const File& file, std::uint64_t size, std::string& error) {
  if (size > static_cast<std::uint64_t>(LLONG_MAX)) {
    error = reason(EINVAL);
    return false;
  }
  auto offset = static_cast<off_t>(size);
  int rc;
  do {
    rc = ::ftruncate(file.native(), offset);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return fail(error);
  if (::lseek(file.native(), offset, SEEK_SET) < 0) return fail(error);
  return true;
}

}  // namespace platform
