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
#include <ctime>
#include <string>
#include <system_error>

#include "platform/process.h"
#include "platform/temporary_name.h"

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

FileIdentity identityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

// The folder part of a path with its last slash, or "" for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that `path` names, or would name once created: symbolic links at
// its end followed, its folder made canonical. Empty when the folder cannot
// be found.
std::string finalPath(std::string path) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit
  for (int links = 0; links < kMaxLinks; ++links) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) break;  // not a link
    std::string link(target, static_cast<std::size_t>(n));
    if (link.front() != '/') link.insert(0, folderOf(path));
    path = std::move(link);
  }
  const std::string folder = folderOf(path);
  const std::string name = path.substr(folder.size());
  if (name.empty() || name == "." || name == "..") return {};
  char canonical[PATH_MAX];
  if (::realpath(folder.empty() ? "." : folder.c_str(), canonical) == nullptr) return {};
  std::string result = canonical;
  if (result.back() != '/') result.push_back('/');
  return result + name;
}

// A name for a temporary file beside `path`; each attempt draws another.
std::string uniqueName(const std::string& path, int attempt) {
  timespec now{};
  (void)::clock_gettime(CLOCK_REALTIME, &now);
  const std::uint64_t seed = (static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
                              static_cast<std::uint64_t>(now.tv_nsec)) ^
                             (static_cast<std::uint64_t>(::getpid()) << 40) ^
                             static_cast<std::uint64_t>(attempt);
  return temporaryName(path, "/", seed);
}

// O_TMPFILE files get their name through /proc/self/fd; without /proc they
// could not be named at all.
bool canNameUnnamedFiles() {
#ifdef O_TMPFILE
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
#else
  return false;
#endif
}

// Gives the open unnamed file the name `path`; fails if it exists.
bool linkUnnamed(const File& file, const std::string& path) {
  std::string self = "/proc/self/fd/";
  self += std::to_string(file.native());
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Writes the target in place: this open file, whose status is `st`.
bool writeInPlace(File opened, const struct stat& st, bool created, const std::string& path,
                  OutputFile& output, std::string& error) {
  if (S_ISDIR(st.st_mode)) {
    error = reason(EISDIR);
    return false;
  }
  if (!clearNonBlocking(opened.native())) return fail(error);
  output.mode = OutputFile::Mode::InPlace;
  output.file = std::move(opened);
  output.busy.written = identityOf(st);
  if (!created) output.busy.replaced = output.busy.written;
  output.busy.name = path;
  output.created = created;
  // Only a regular file can be cut; a device such as /dev/null is written
  // as it is.
  output.holdsOldBytes = S_ISREG(st.st_mode) && st.st_size != 0;
  return true;
}

// Opens a temporary file beside `name` (a final path), unnamed where the
// system can, with the permission bits (and owner) of `old` when the target
// exists.
bool writeTemporary(const std::string& name, const struct stat* old, OutputFile& output) {
  std::string ignored;  // the target is then written in place, which tells its own errors
  File file;
#ifdef O_TMPFILE
  if (canNameUnnamedFiles()) {
    file = File(openRetrying(folderOf(name).c_str(), O_TMPFILE | O_WRONLY, 0666));
    output.mode = OutputFile::Mode::Unnamed;
  }
#endif
  if (!file.isOpen()) {
    if (!createTemporaryBeside(name, file, output.temporary, ignored)) return false;
    output.mode = OutputFile::Mode::Temporary;
  }
  struct stat st {};
  bool ready = ::fstat(file.native(), &st) == 0;
  if (ready && old != nullptr) {
    // The owner and group where this process may set them; the permission
    // bits after them, as a change of owner may clear some.
    if ((old->st_uid != st.st_uid || old->st_gid != st.st_gid) &&
        ::fchown(file.native(), old->st_uid, old->st_gid) != 0) {
      (void)::fchown(file.native(), static_cast<uid_t>(-1), old->st_gid);
    }
    ready = ::fchmod(file.native(), old->st_mode & 07777) == 0;
  }
  output.file = std::move(file);
  if (!ready) {
    discardOutput(output);
    output = OutputFile();
    return false;
  }
  output.busy.written = identityOf(st);
  output.busy.name = name;
  return true;
}

}  // namespace

FileIdentity identify(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return {};
  return identityOf(st);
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

bool openSource(const std::string& path, const BusyOutput& busy, File& file, std::uint64_t& size,
                std::string& error) {
  // O_NONBLOCK: opening a FIFO without a writer must not hang the run.
  File opened(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!opened.isOpen()) {
    const int code = errno;
    // A chunk file that gets its name only when it is closed.
    error = code == ENOENT && !busy.name.empty() && finalPath(path) == busy.name
                ? "it is the chunk file being written"
                : reason(code);
    return false;
  }
  struct stat st {};
  if (::fstat(opened.native(), &st) != 0) return fail(error);
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? reason(EISDIR) : "not a regular file";
    return false;
  }
  const FileIdentity identity = identityOf(st);
  if (busy.written.is(identity) || busy.replaced.is(identity)) {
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

bool createOutput(const std::string& path, OutputFile& output, std::string& error) {
  output = OutputFile();
  // Opening the target for writing, without creating it, fails where
  // writing it would, and tells what is there.
  File existing(openRetrying(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (existing.isOpen()) {
    if (::fstat(existing.native(), &st) != 0) return fail(error);
    // Replacing a file with other names would split it from them.
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
      return writeInPlace(std::move(existing), st, false, path, output, error);
  } else if (errno != ENOENT) {
    return fail(error);
  }
  const std::string name = finalPath(path);
  if (!name.empty() && writeTemporary(name, existing.isOpen() ? &st : nullptr, output)) {
    if (existing.isOpen()) output.busy.replaced = identityOf(st);
    return true;
  }
  // No temporary file can be made beside it: the target itself, as it
  // always was.
  output = OutputFile();
  const bool created = !existing.isOpen();
  if (created) {
    existing = File(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666));
    if (!existing.isOpen() || ::fstat(existing.native(), &st) != 0) return fail(error);
  }
  return writeInPlace(std::move(existing), st, created, path, output, error);
}

bool commitOutput(OutputFile& output, bool& closed, std::string& error) {
  closed = true;
  switch (output.mode) {
    case OutputFile::Mode::InPlace: closed = output.file.close(); return true;
    case OutputFile::Mode::Temporary:
      closed = output.file.close();
      if (replaceFile(output.temporary, output.busy.name, error)) return true;
      removeFile(output.temporary);
      return false;
    case OutputFile::Mode::Unnamed: break;
  }
  // Where nothing had the name, the file takes it at once; otherwise (or
  // when another run took it meanwhile) it gets a name of its own first,
  // which then replaces the target in one step.
  if (!output.busy.replaced.known && linkUnnamed(output.file, output.busy.name)) {
    closed = output.file.close();
    return true;
  }
  if (!output.busy.replaced.known && errno != EEXIST) return fail(error);
  std::string temporary;
  constexpr int kTries = 100;
  for (int i = 0; i < kTries && temporary.empty(); ++i) {
    std::string name = uniqueName(output.busy.name, i);
    // Named for the signal handler before the name exists, so that no
    // instant is left in which a signal would leave the file behind.
    removeOnInterrupt(name.c_str());
    if (linkUnnamed(output.file, name)) {
      temporary = std::move(name);
      continue;
    }
    const int failure = errno;
    removeOnInterrupt(nullptr);
    errno = failure;
    if (errno != EEXIST) return fail(error);
  }
  if (temporary.empty()) return fail(error);
  closed = output.file.close();
  if (replaceFile(temporary, output.busy.name, error)) return true;
  removeFile(temporary);
  return false;
}

void discardOutput(OutputFile& output) {
  (void)output.file.close();  // what it held is given up
  if (output.mode == OutputFile::Mode::Temporary) removeFile(output.temporary);
  if (output.mode == OutputFile::Mode::InPlace && output.created) removeFile(output.busy.name);
}

bool createTemporaryBeside(const std::string& path, File& file, std::string& temporary,
                           std::string& error) {
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    std::string name = uniqueName(path, i);
    // Named for the signal handler before the file exists (see commitOutput).
    removeOnInterrupt(name.c_str());
    File opened(openRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666));
    if (opened.isOpen()) {
      file = std::move(opened);
      temporary = std::move(name);
      return true;
    }
    const int failure = errno;
    removeOnInterrupt(nullptr);
    errno = failure;
    if (errno != EEXIST) break;
  }
  return fail(error);
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(error);
  removeOnInterrupt(nullptr);
  return true;
}

void removeFile(const std::string& path) {
  (void)::unlink(path.c_str());
  removeOnInterrupt(nullptr);
}

bool readRegularFile(const char* path, std::unique_ptr<unsigned char[]>& bytes, std::size_t& size,
                     std::string& error) {
  // O_NONBLOCK: opening a FIFO without a writer must not hang; it is refused below.
  File file(openRetrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!file.isOpen()) return fail(error);
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return fail(error);
  if (S_ISDIR(st.st_mode)) {
    error = reason(EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) >= SIZE_MAX) {
    error = reason(EFBIG);
    return false;
  }
  const auto capacity = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[capacity + 1]);
  if (!buffer) {
    error = reason(ENOMEM);
    return false;
  }
  // Up to the size it had when opened; a file cut meanwhile ends early.
  std::size_t filled = 0;
  for (std::size_t got = 1; filled < capacity && got != 0; filled += got) {
    if (!readSome(file, buffer.get() + filled, capacity - filled, got, error)) return false;
  }
  bytes = std::move(buffer);
  size = filled;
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

namespace platform {

bool createFileBelow(const std::string& root, const std::vector<std::string>& parts, bool replace,
                     File& file, bool& exists, std::string& error) {
  exists = false;
  if (parts.empty()) {
    error = reason(ENOENT);
    return false;
  }
  File folder(openRetrying(root.c_str(), O_RDONLY | O_DIRECTORY));
  if (!folder.isOpen()) return fail(error);
  // Each folder is opened through the one before it, and O_NOFOLLOW refuses
  // a link in its place: nothing planted in the tree can lead outside it.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* name = parts[i].c_str();
    if (::mkdirat(folder.native(), name, 0777) != 0 && errno != EEXIST) return fail(error);
    int next;
    do {
      next = ::openat(folder.native(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (next < 0 && errno == EINTR);
    if (next < 0) {
      const int code = errno;
      error = parts[i] + ": " +
              (code == ELOOP || code == ENOTDIR ? "a link or a file, not a folder" : reason(code));
      return false;
    }
    folder = File(next);
  }
  const char* name = parts.back().c_str();
  if (replace && ::unlinkat(folder.native(), name, 0) != 0 && errno != ENOENT) return fail(error);
  int fd;
  do {
    fd = ::openat(folder.native(), name,
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    exists = errno == EEXIST;
    return fail(error);
  }
  file = File(fd);
  return true;
}

}  // namespace platform
