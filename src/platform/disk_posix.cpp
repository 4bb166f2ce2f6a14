// POSIX implementation of the disk.
#include "platform/disk.h"

#include <dirent.h>
#include <fcntl.h>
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
#include "platform/temporary_file.h"

namespace platform {
namespace {

std::string reason(int code) {
  return std::generic_category().message(code);
}

bool fail(std::string& error) {
  error = reason(errno);
  return false;
}

template <typename T>
std::optional<T> failed(std::string& error) {
  error = reason(errno);
  return std::nullopt;
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool clearNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FileIdentity identityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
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
    if (link.front() != '/') link.insert(0, folderPart(path));
    path = std::move(link);
  }
  const std::string folder = folderPart(path);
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
std::optional<OutputFile> writeInPlace(File opened, const struct stat& st, bool created,
                                       const std::string& path, std::string& error) {
  if (S_ISDIR(st.st_mode)) {
    error = reason(EISDIR);
    return std::nullopt;
  }
  if (!clearNonBlocking(opened.native())) return failed<OutputFile>(error);
  OutputFile output;
  output.mode = OutputFile::Mode::InPlace;
  output.file = std::move(opened);
  output.busy.written = identityOf(st);
  if (!created) output.busy.replaced = output.busy.written;
  output.busy.name = path;
  output.created = created;
  // Only a regular file can be cut; a device such as /dev/null is written
  // as it is.
  output.holdsOldBytes = S_ISREG(st.st_mode) && st.st_size != 0;
  return output;
}

// Opens a temporary file beside `name` (a final path), unnamed where the
// system can, with the permission bits (and owner) of `old` when the target
// exists. Nothing, with the reason in `why`, where it cannot.
std::optional<OutputFile> writeTemporary(const std::string& name, const struct stat* old,
                                         Disk& disk, std::string& why) {
  OutputFile output;
#ifdef O_TMPFILE
  if (canNameUnnamedFiles()) {
    output.file = File(openRetrying(folderPart(name).c_str(), O_TMPFILE | O_WRONLY, 0666));
    output.mode = OutputFile::Mode::Unnamed;
  }
#endif
  if (!output.file.isOpen()) {
    if (!createTemporaryBeside(name, output.file, output.temporary, why)) return std::nullopt;
    output.mode = OutputFile::Mode::Temporary;
  }
  struct stat st {};
  bool ready = ::fstat(output.file.native(), &st) == 0;
  if (ready && old != nullptr) {
    // The owner and group where this process may set them; the permission
    // bits after them, as a change of owner may clear some.
    if ((old->st_uid != st.st_uid || old->st_gid != st.st_gid) &&
        ::fchown(output.file.native(), old->st_uid, old->st_gid) != 0 &&
        ::fchown(output.file.native(), static_cast<uid_t>(-1), old->st_gid) != 0) {
      // Neither could be set: the file keeps this process's owner and group.
    }
    ready = ::fchmod(output.file.native(), old->st_mode & 07777) == 0;
  }
  if (!ready) {
    why = reason(errno);
    disk.discardOutput(output);
    return std::nullopt;
  }
  output.busy.written = identityOf(st);
  output.busy.name = name;
  return output;
}

// Opens for reading what the run wrote into `output`, a chunk file written
// whole that waits to be moved over its target.
std::optional<OpenedFile> openWritten(const OutputFile& output, std::string& error) {
  std::string path = output.temporary;
  if (output.mode == OutputFile::Mode::Unnamed) {
    path = "/proc/self/fd/" + std::to_string(output.file.native());
  }
  File opened(openRetrying(path.c_str(), O_RDONLY | O_NOCTTY));
  struct stat st {};
  if (!opened.isOpen() || ::fstat(opened.native(), &st) != 0) return failed<OpenedFile>(error);
  return OpenedFile{std::move(opened), static_cast<std::uint64_t>(st.st_size), identityOf(st)};
}

}  // namespace

std::optional<FileBytes> SystemDisk::readScript(const std::string& path, std::string& error) {
  File file(openRetrying(path.c_str(), O_RDONLY | O_NOCTTY));
  if (!file.isOpen()) return failed<FileBytes>(error);
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return failed<FileBytes>(error);
  if (S_ISDIR(st.st_mode)) {
    error = reason(EISDIR);
    return std::nullopt;
  }
  // A regular file is read whole with one allocation at the size it had
  // when opened.
  if (S_ISREG(st.st_mode))
    return readSizedFile(*this, file, static_cast<std::uint64_t>(st.st_size), error);
  return readScriptStream(*this, file, error);
}

std::optional<FileBytes> SystemDisk::readRegularFile(const std::string& path, std::string& error) {
  // O_NONBLOCK: opening a FIFO without a writer must not hang; it is refused below.
  File file(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!file.isOpen()) return failed<FileBytes>(error);
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return failed<FileBytes>(error);
  if (S_ISDIR(st.st_mode)) {
    error = reason(EISDIR);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return std::nullopt;
  }
  return readSizedFile(*this, file, static_cast<std::uint64_t>(st.st_size), error);
}

FileIdentity SystemDisk::identify(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return identityOf(st);
}

std::optional<OpenedFile> SystemDisk::openSource(const std::string& path,
                                                 const OutputsInFlight& outputs,
                                                 std::string& error) {
  constexpr const char* kWriting = "it is the chunk file being written";
  // O_NONBLOCK: opening a FIFO without a writer must not hang the run.
  File opened(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!opened.isOpen()) {
    const int code = errno;
    error = reason(code);
    // A chunk file that gets its name only when it is moved over its target.
    if (code != ENOENT || (outputs.writing == nullptr && outputs.finished.empty()))
      return std::nullopt;
    const std::string name = finalPath(path);
    if (outputs.writing != nullptr && !outputs.writing->name.empty() &&
        name == outputs.writing->name) {
      error = kWriting;
      return std::nullopt;
    }
    for (const OutputFile& finished : outputs.finished) {
      if (name == finished.busy.name) return openWritten(finished, error);
    }
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(opened.native(), &st) != 0) return failed<OpenedFile>(error);
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? reason(EISDIR) : "not a regular file";
    return std::nullopt;
  }
  const FileIdentity identity = identityOf(st);
  const BusyOutput* writing = outputs.writing;
  if (writing != nullptr && (writing->written.is(identity) || writing->replaced.is(identity))) {
    error = kWriting;
    return std::nullopt;
  }
  for (const OutputFile& finished : outputs.finished) {
    if (finished.busy.replaced.is(identity)) return openWritten(finished, error);
  }
  // O_NONBLOCK stays: reads of a regular file never wait for it.
  return OpenedFile{std::move(opened), static_cast<std::uint64_t>(st.st_size), identity};
}

std::optional<std::size_t> SystemDisk::readSome(const File& file, void* buffer,
                                                std::size_t capacity, std::string& error) {
  if (capacity > SSIZE_MAX) capacity = SSIZE_MAX;
  for (;;) {
    const ssize_t n = ::read(file.native(), buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return failed<std::size_t>(error);
  }
}

std::optional<std::size_t> SystemDisk::readAt(const File& file, std::uint64_t offset, void* buffer,
                                              std::size_t capacity, std::string& error) {
  if (capacity > SSIZE_MAX) capacity = SSIZE_MAX;
  std::size_t filled = 0;
  while (filled < capacity) {
    const ssize_t n = ::pread(file.native(), static_cast<char*>(buffer) + filled, capacity - filled,
                              static_cast<off_t>(offset + filled));
    if (n == 0) break;
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      return failed<std::size_t>(error);
    }
  }
  return filled;
}

std::optional<std::vector<FolderEntry>> SystemDisk::listFolder(const std::string& path,
                                                               std::string& error) {
  DIR* stream = ::opendir(path.c_str());
  if (stream == nullptr) return failed<std::vector<FolderEntry>>(error);
  std::vector<FolderEntry> entries;
  int failure = 0;
  for (;;) {
    errno = 0;
    const dirent* found = ::readdir(stream);
    if (found == nullptr) {
      failure = errno;
      break;
    }
    const std::string name = found->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    struct stat st {};
    if (::fstatat(::dirfd(stream), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      entry.link = S_ISLNK(st.st_mode);
    if (::fstatat(::dirfd(stream), name.c_str(), &st, 0) == 0) {
      entry.type = S_ISREG(st.st_mode)   ? FolderEntry::Type::File
                   : S_ISDIR(st.st_mode) ? FolderEntry::Type::Folder
                                         : FolderEntry::Type::Other;
    }
    entries.push_back(std::move(entry));
  }
  (void)::closedir(stream);
  if (failure != 0) {
    error = reason(failure);
    return std::nullopt;
  }
  return entries;
}

std::optional<OutputFile> SystemDisk::createOutput(const std::string& path, std::string& error) {
  // Opening the target for writing, without creating it, fails where
  // writing it would, and tells what is there.
  File existing(openRetrying(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (existing.isOpen()) {
    if (::fstat(existing.native(), &st) != 0) return failed<OutputFile>(error);
    // A device or a FIFO takes what is written to it as it comes.
    if (!S_ISREG(st.st_mode)) return writeInPlace(std::move(existing), st, false, path, error);
  } else if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    error = "it is a FIFO that no program reads";
    return std::nullopt;
  } else if (errno != ENOENT) {
    return failed<OutputFile>(error);
  }
  const std::string name = finalPath(path);
  std::string why = name.empty() ? reason(ENOENT) : std::string();
  if (!name.empty()) {
    std::optional<OutputFile> output =
        writeTemporary(name, existing.isOpen() ? &st : nullptr, *this, why);
    if (output) {
      if (existing.isOpen()) output->busy.replaced = identityOf(st);
      return output;
    }
  }
  // No temporary file can be made beside it (a folder this process may not
  // write, holding a file it may): the target itself, in place.
  const bool created = !existing.isOpen();
  if (created) {
    existing = File(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666));
    if (!existing.isOpen() || ::fstat(existing.native(), &st) != 0)
      return failed<OutputFile>(error);
  }
  std::optional<OutputFile> output = writeInPlace(std::move(existing), st, created, path, error);
  if (output) output->noTemporary = why;
  return output;
}

bool SystemDisk::writeAll(const File& file, const ConstBuffer* pieces, std::size_t count,
                          std::string& error) {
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
    const ssize_t written = ::writev(file.native(), next, static_cast<int>(n));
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

bool SystemDisk::truncateTo(const File& file, std::uint64_t size, std::string& error) {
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

Commit SystemDisk::commitOutput(OutputFile& output, std::string& error) {
  const auto closed = [&output] {
    return output.file.close() ? Commit::Moved : Commit::MovedUnclosed;
  };
  switch (output.mode) {
    case OutputFile::Mode::InPlace: return closed();
    case OutputFile::Mode::Temporary: {
      const Commit result = closed();
      if (replaceFile(output.temporary, output.busy.name, error)) return result;
      removeFile(output.temporary);
      return Commit::Failed;
    }
    case OutputFile::Mode::Unnamed: break;
  }
  // Where nothing had the name, the file takes it at once; otherwise (or
  // when another run took it meanwhile) it gets a name of its own first,
  // which then replaces the target in one step.
  if (!output.busy.replaced.known && linkUnnamed(output.file, output.busy.name)) return closed();
  if (!output.busy.replaced.known && errno != EEXIST) {
    fail(error);
    return Commit::Failed;
  }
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
    if (errno != EEXIST) break;
  }
  if (temporary.empty()) {
    fail(error);
    return Commit::Failed;
  }
  const Commit result = closed();
  if (replaceFile(temporary, output.busy.name, error)) return result;
  removeFile(temporary);
  return Commit::Failed;
}

void SystemDisk::releaseOutput(OutputFile& /*output*/) {
  // Nothing is held beyond the file itself, which an unnamed file needs
  // until it gets its name.
}

void SystemDisk::discardOutput(OutputFile& output) {
  (void)output.file.close();  // what it held is given up
  if (output.mode == OutputFile::Mode::Temporary) removeFile(output.temporary);
  if (output.mode == OutputFile::Mode::InPlace && output.created) removeFile(output.busy.name);
}

bool SystemDisk::replaceWithText(const std::string& path, const std::string& text,
                                 std::string& error) {
  // A symbolic link stays one: the file it names is replaced, as chunk
  // files are.
  std::string target = finalPath(path);
  if (target.empty()) target = path;
  File file;
  std::string temporary;
  if (!createTemporaryBeside(target, file, temporary, error)) return false;
  const ConstBuffer bytes{text.data(), text.size()};
  const bool written = writeAll(file, &bytes, 1, error);
  const bool closed = file.close();
  if (written && !closed) error = "the system did not take all of it";
  if (written && closed && replaceFile(temporary, target, error)) return true;
  removeFile(temporary);
  return false;
}

std::optional<File> SystemDisk::createNewFile(const std::string& path, bool& exists,
                                              std::string& error) {
  File opened(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666));
  exists = !opened.isOpen() && errno == EEXIST;
  if (!opened.isOpen()) return failed<File>(error);
  return opened;
}

std::optional<File> SystemDisk::createFileBelow(const std::string& root,
                                                const std::vector<std::string>& parts, bool replace,
                                                bool& exists, std::string& error) {
  exists = false;
  if (parts.empty()) {
    error = reason(ENOENT);
    return std::nullopt;
  }
  File folder(openRetrying(root.c_str(), O_RDONLY | O_DIRECTORY));
  if (!folder.isOpen()) return failed<File>(error);
  // Each folder is opened through the one before it, and O_NOFOLLOW refuses
  // a link in its place: nothing planted in the tree can lead outside it.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* name = parts[i].c_str();
    if (::mkdirat(folder.native(), name, 0777) != 0 && errno != EEXIST) return failed<File>(error);
    int next;
    do {
      next = ::openat(folder.native(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (next < 0 && errno == EINTR);
    if (next < 0) {
      const int code = errno;
      error = parts[i] + ": " +
              (code == ELOOP || code == ENOTDIR ? "a link or a file, not a folder" : reason(code));
      return std::nullopt;
    }
    folder = File(next);
  }
  const char* name = parts.back().c_str();
  if (replace && ::unlinkat(folder.native(), name, 0) != 0 && errno != ENOENT)
    return failed<File>(error);
  int fd;
  do {
    fd = ::openat(folder.native(), name,
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    exists = errno == EEXIST;
    return failed<File>(error);
  }
  return File(fd);
}

bool SystemDisk::readsAhead() const {
#ifdef POSIX_FADV_WILLNEED
  return true;
#else
  return false;
#endif
}

std::optional<OpenedFile> SystemDisk::openToReadAhead(const std::string& path, std::string& error) {
  const auto notRegular = [&error] {
    error = "not a regular file";
    return std::nullopt;
  };
  // Looked at before it is opened: opening a device can do something (a
  // tape rewinds), and opening a FIFO lets a waiting writer go on.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return failed<OpenedFile>(error);
  if (!S_ISREG(st.st_mode)) return notRegular();
  File opened(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!opened.isOpen() || ::fstat(opened.native(), &st) != 0) return failed<OpenedFile>(error);
  // It may have been replaced since the stat: look again at what is open.
  if (!S_ISREG(st.st_mode)) return notRegular();
  return OpenedFile{std::move(opened), static_cast<std::uint64_t>(st.st_size), identityOf(st)};
}

bool SystemDisk::isCached(const File& file, std::uint64_t offset) {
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

bool SystemDisk::startReading(const File& file, std::uint64_t offset, std::uint64_t length,
                              std::string& error) {
#ifdef POSIX_FADV_WILLNEED
  const int rc = ::posix_fadvise(file.native(), static_cast<off_t>(offset),
                                 static_cast<off_t>(length), POSIX_FADV_WILLNEED);
  if (rc == 0) return true;
  error = reason(rc);
#else
  (void)file;
  (void)offset;
  (void)length;
  error = "no read-ahead on this system";
#endif
  return false;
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

}  // namespace platform
