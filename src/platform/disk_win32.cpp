// Windows implementation of the disk, on the ANSI Win32 file calls.
//
// Paths are byte texts passed to the system as they are: the backslash that
// scripts use is the native separator. Every file is opened with share mode
// 0, so nothing else, this process included, can open a file while chunkc
// holds it: a source that is the chunk file being written fails to open.
// While a chunk file is written under a temporary name, its old target is
// held so too.
#include "platform/disk.h"

#include "platform/temporary_file.h"
#include "platform/win32_error.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace platform {
namespace {

HANDLE handleOf(const File& file) {
  return static_cast<HANDLE>(file.native());
}

bool fail(std::string& error) {
  error = win32ErrorText(GetLastError());
  return false;
}

template <typename T>
std::optional<T> failed(std::string& error) {
  error = win32ErrorText(GetLastError());
  return std::nullopt;
}

template <typename T>
std::optional<T> failedWith(int code, std::string& error) {
  error = std::generic_category().message(code);
  return std::nullopt;
}

// Opens with share mode 0, no security attributes, no flags.
std::optional<File> openUnshared(const char* path, DWORD access, DWORD disposition,
                                 std::string& error) {
  HANDLE handle = CreateFileA(path, access, 0, nullptr, disposition, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = win32OpenErrorText(path, GetLastError());
    return std::nullopt;
  }
  return File(handle);
}

// Which file `handle` is: its volume and its index on that volume.
FileIdentity identityOf(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info)) {
    identity.device = info.dwVolumeSerialNumber;
    identity.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.known = true;
  }
  return identity;
}

// Whether `path` names the file that `identity` tells. Asks for no access
// at all, which share modes do not restrict, so it works while that file is
// held unshared.
bool isFile(const FileIdentity& identity, const char* path) {
  if (!identity.known) return false;
  File other(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr));
  if (!other.isOpen()) return false;
  const FileIdentity found = identityOf(static_cast<HANDLE>(other.native()));
  return found.known && found.device == identity.device && found.node == identity.node;
}

// The size with both words of GetFileSize: 4 GiB or more must not wrap.
std::optional<std::uint64_t> sizeOf(const File& file, std::string& error) {
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(handleOf(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return failed<std::uint64_t>(error);
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

bool isDiskFile(const File& file) {
  return GetFileType(handleOf(file)) == FILE_TYPE_DISK;
}

// The absolute form of `path`, to compare names; "" when it has none.
std::string fullPath(const char* path) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
  return n == 0 || n >= sizeof buffer ? std::string() : std::string(buffer, n);
}

// A name for a temporary file beside `path`; each attempt draws another.
std::string uniqueName(const std::string& path, int attempt) {
  LARGE_INTEGER now{};
  (void)QueryPerformanceCounter(&now);
  const std::uint64_t seed = static_cast<std::uint64_t>(now.QuadPart) ^
                             (std::uint64_t{GetCurrentProcessId()} << 40) ^
                             static_cast<std::uint64_t>(attempt);
  return temporaryName(path, "\\/:", seed);
}

// Writes the target in place: this open file, which existed unless `created`.
std::optional<OutputFile> writeInPlace(File opened, bool created, const char* path,
                                       std::string& error) {
  std::uint64_t size = 0;
  const bool disk = isDiskFile(opened);
  if (disk) {
    const std::optional<std::uint64_t> known = sizeOf(opened, error);
    if (!known) return std::nullopt;
    size = *known;
  }
  OutputFile output;
  output.mode = OutputFile::Mode::InPlace;
  output.busy.written = identityOf(handleOf(opened));
  if (!created) output.busy.replaced = output.busy.written;
  output.busy.name = path;
  output.created = created;
  // Only a disk file can be cut; a device such as NUL is written as it is.
  output.holdsOldBytes = disk && size != 0;
  output.file = std::move(opened);
  return output;
}

// Opens for reading what the run wrote into `output`, a chunk file written
// whole that waits to be moved over its target (its own handle is closed).
std::optional<OpenedFile> openWritten(const OutputFile& output, std::string& error) {
  std::optional<File> opened =
      openUnshared(output.temporary.c_str(), GENERIC_READ, OPEN_EXISTING, error);
  if (!opened) return std::nullopt;
  const std::optional<std::uint64_t> size = sizeOf(*opened, error);
  if (!size) return std::nullopt;
  const FileIdentity identity = identityOf(handleOf(*opened));
  return OpenedFile{std::move(*opened), *size, identity};
}

// Reads the disk file `file` whole, at the size it has now.
std::optional<FileBytes> readDiskFile(Disk& disk, const File& file, std::string& error) {
  const std::optional<std::uint64_t> size = sizeOf(file, error);
  if (!size) return std::nullopt;
  return readSizedFile(disk, file, *size, error);
}

}  // namespace

std::optional<FileBytes> SystemDisk::readScript(const std::string& path, std::string& error) {
  std::optional<File> file = openUnshared(path.c_str(), GENERIC_READ, OPEN_EXISTING, error);
  if (!file) return std::nullopt;
  // A disk file is read with one allocation of its size and, normally, one
  // ReadFile. A pipe or the console has no size: it is read as it comes.
  if (isDiskFile(*file)) return readDiskFile(*this, *file, error);
  return readScriptStream(*this, *file, error);
}

std::optional<FileBytes> SystemDisk::readRegularFile(const std::string& path, std::string& error) {
  File file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.isOpen()) {
    error = win32OpenErrorText(path.c_str(), GetLastError());
    return std::nullopt;
  }
  if (!isDiskFile(file)) {
    error = "not a regular file";
    return std::nullopt;
  }
  return readDiskFile(*this, file, error);
}

FileIdentity SystemDisk::identify(const std::string& path) {
  File file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.isOpen()) return {};
  return identityOf(handleOf(file));
}

std::optional<OpenedFile> SystemDisk::openSource(const std::string& path,
                                                 const OutputsInFlight& outputs,
                                                 std::string& error) {
  // A chunk file that gets its name only when it is moved over its target.
  const auto namesTarget = [&path](const BusyOutput& output) {
    return !output.name.empty() &&
           _stricmp(fullPath(path.c_str()).c_str(), output.name.c_str()) == 0;
  };
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const BusyOutput* writing = outputs.writing;
    const bool busyFile =
        writing != nullptr && code == ERROR_SHARING_VIOLATION &&
        (isFile(writing->written, path.c_str()) || isFile(writing->replaced, path.c_str()));
    const bool busyName =
        writing != nullptr && code == ERROR_FILE_NOT_FOUND && namesTarget(*writing);
    if (busyFile || busyName) {
      error = "it is the chunk file being written";
      return std::nullopt;
    }
    for (const OutputFile& finished : outputs.finished) {
      if (code == ERROR_FILE_NOT_FOUND && namesTarget(finished.busy))
        return openWritten(finished, error);
    }
    error = win32OpenErrorText(path.c_str(), code);
    return std::nullopt;
  }
  File opened(handle);
  for (const OutputFile& finished : outputs.finished) {
    if (finished.busy.replaced.is(identityOf(handle))) {
      (void)opened.close();
      return openWritten(finished, error);
    }
  }
  // Devices (NUL, CON, COM1) and pipes have no size to pack.
  if (!isDiskFile(opened)) {
    error = "not a regular file";
    return std::nullopt;
  }
  const std::optional<std::uint64_t> size = sizeOf(opened, error);
  if (!size) return std::nullopt;
  const FileIdentity identity = identityOf(handle);
  return OpenedFile{std::move(opened), *size, identity};
}

std::optional<std::size_t> SystemDisk::readSome(const File& file, void* buffer,
                                                std::size_t capacity, std::string& error) {
  const DWORD want = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
  DWORD n = 0;
  if (!ReadFile(handleOf(file), buffer, want, &n, nullptr)) {
    // A pipe whose writer has gone is at its end.
    if (GetLastError() != ERROR_BROKEN_PIPE) return failed<std::size_t>(error);
    n = 0;
  }
  return static_cast<std::size_t>(n);
}

std::optional<std::size_t> SystemDisk::readAt(const File& file, std::uint64_t offset, void* buffer,
                                              std::size_t capacity, std::string& error) {
  std::size_t filled = 0;
  while (filled < capacity) {
    const std::size_t left = capacity - filled;
    const DWORD want = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
    const std::uint64_t at = offset + filled;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!ReadFile(handleOf(file), static_cast<char*>(buffer) + filled, want, &n, &position)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return failed<std::size_t>(error);
    }
    if (n == 0) break;
    filled += n;
  }
  return filled;
}

std::optional<std::vector<FolderEntry>> SystemDisk::listFolder(const std::string& path,
                                                               std::string& error) {
  std::string pattern = path;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern.push_back('\\');
  pattern.push_back('*');
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = win32OpenErrorText(path.c_str(), GetLastError());
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  DWORD failure = ERROR_NO_MORE_FILES;
  for (;;) {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") {
      FolderEntry entry;
      entry.name = name;
      const DWORD attributes = found.dwFileAttributes;
      entry.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FolderEntry::Type::Folder
                                                                : FolderEntry::Type::File;
      entry.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      entry.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
      entries.push_back(std::move(entry));
    }
    if (!FindNextFileA(search, &found)) {
      failure = GetLastError();
      break;
    }
  }
  (void)FindClose(search);
  if (failure != ERROR_NO_MORE_FILES) {
    error = win32ErrorText(failure);
    return std::nullopt;
  }
  return entries;
}

std::optional<OutputFile> SystemDisk::createOutput(const std::string& path, std::string& error) {
  // Opening the target for writing, without creating it, fails where
  // writing it would, and tells what is there.
  File existing(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  FileIdentity replaced;
  if (existing.isOpen()) {
    // A device takes what is written to it as it comes.
    if (!isDiskFile(existing)) return writeInPlace(std::move(existing), false, path.c_str(), error);
    replaced = identityOf(handleOf(existing));
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    error = win32OpenErrorText(path.c_str(), GetLastError());
    return std::nullopt;
  }
  const std::string name = fullPath(path.c_str());
  std::string why = "the path has no full form";
  OutputFile output;
  if (!name.empty() && createTemporaryBeside(name, output.file, output.temporary, why)) {
    output.mode = OutputFile::Mode::Temporary;
    output.busy.written = identityOf(handleOf(output.file));
    output.busy.replaced = replaced;
    output.busy.name = name;
    output.held = std::move(existing);  // until the commit: nothing else opens it
    return output;
  }
  // No temporary file can be made beside it: the target itself, in place.
  const bool created = !existing.isOpen();
  if (created) {
    std::optional<File> opened = openUnshared(path.c_str(), GENERIC_WRITE, OPEN_ALWAYS, error);
    if (!opened) return std::nullopt;
    existing = std::move(*opened);
  }
  std::optional<OutputFile> inPlace =
      writeInPlace(std::move(existing), created, path.c_str(), error);
  if (inPlace) inPlace->noTemporary = why;
  return inPlace;
}

bool SystemDisk::writeAll(const File& file, const ConstBuffer* pieces, std::size_t count,
                          std::string& error) {
  for (std::size_t i = 0; i < count; ++i) {
    const char* data = static_cast<const char*>(pieces[i].data);
    std::size_t left = pieces[i].size;
    while (left > 0) {
      const DWORD want = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!WriteFile(handleOf(file), data, want, &written, nullptr)) return fail(error);
      if (written == 0) {
        error = std::generic_category().message(EIO);
        return false;
      }
      data += written;
      left -= written;
    }
  }
  return true;
}

bool SystemDisk::truncateTo(const File& file, std::uint64_t size, std::string& error) {
  if (size > static_cast<std::uint64_t>(LLONG_MAX)) {
    error = std::generic_category().message(EINVAL);
    return false;
  }
  LARGE_INTEGER offset{};
  offset.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handleOf(file), offset, nullptr, FILE_BEGIN)) return fail(error);
  if (!SetEndOfFile(handleOf(file))) return fail(error);
  return true;
}

void SystemDisk::releaseOutput(OutputFile& output) {
  // Closed, the temporary file keeps its name until the commit moves it;
  // and the old target may be read meanwhile.
  if (output.mode == OutputFile::Mode::InPlace) return;
  if (!output.file.close()) output.unclosed = true;
  (void)output.held.close();
}

Commit SystemDisk::commitOutput(OutputFile& output, std::string& error) {
  const Commit closed =
      output.file.close() && !output.unclosed ? Commit::Moved : Commit::MovedUnclosed;
  if (output.mode == OutputFile::Mode::InPlace) return closed;
  (void)output.held.close();
  const char* target = output.busy.name.c_str();
  const char* temporary = output.temporary.c_str();
  // ReplaceFileA keeps the target's attributes and security; it needs one.
  if ((output.busy.replaced.known &&
       ReplaceFileA(target, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                    nullptr)) ||
      MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
    return closed;
  }
  error = win32ErrorText(GetLastError());
  removeFile(output.temporary);
  return Commit::Failed;
}

void SystemDisk::discardOutput(OutputFile& output) {
  (void)output.file.close();  // what it held is given up
  (void)output.held.close();
  if (output.mode == OutputFile::Mode::Temporary) removeFile(output.temporary);
  if (output.mode == OutputFile::Mode::InPlace && output.created) removeFile(output.busy.name);
}

bool SystemDisk::replaceWithText(const std::string& path, const std::string& text,
                                 std::string& error) {
  File file;
  std::string temporary;
  if (!createTemporaryBeside(path, file, temporary, error)) return false;
  const ConstBuffer bytes{text.data(), text.size()};
  const bool written = writeAll(file, &bytes, 1, error);
  const bool closed = file.close();
  if (written && !closed) error = "the system did not take all of it";
  if (written && closed && replaceFile(temporary, path, error)) return true;
  removeFile(temporary);
  return false;
}

std::optional<File> SystemDisk::createNewFile(const std::string& path, bool& exists,
                                              std::string& error) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = win32OpenErrorText(path.c_str(), code);
    return std::nullopt;
  }
  exists = false;
  return File(handle);
}

std::optional<File> SystemDisk::createFileBelow(const std::string& root,
                                                const std::vector<std::string>& parts, bool replace,
                                                bool& exists, std::string& error) {
  exists = false;
  if (parts.empty()) {
    error = std::generic_category().message(ENOENT);
    return std::nullopt;
  }
  // Windows has no openat: each folder is checked by name before the next
  // part goes inside it, and a reparse point (a link or a junction) in its
  // place is refused.
  std::string path = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!path.ends_with('\\') && !path.ends_with('/')) path.push_back('\\');
    path += parts[i];
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return failed<File>(error);
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed<File>(error);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      error = parts[i] + ": a link or a file, not a folder";
      return std::nullopt;
    }
  }
  if (!path.ends_with('\\') && !path.ends_with('/')) path.push_back('\\');
  path += parts.back();
  // DeleteFileA removes a link itself, never what it points to.
  if (replace && !DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return failed<File>(error);
  }
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = win32OpenErrorText(path.c_str(), code);
    return std::nullopt;
  }
  return File(handle);
}

// Windows has no read-ahead: chunkc opens every source with share mode 0, so
// a read-ahead handle still open at a record's turn would make the real open
// fail. The calls fail, and readsAhead() says so first.
bool SystemDisk::readsAhead() const {
  return false;
}

std::optional<OpenedFile> SystemDisk::openToReadAhead(const std::string& /*path*/,
                                                      std::string& error) {
  error = "no read-ahead on Windows";
  return std::nullopt;
}

bool SystemDisk::isCached(const File& /*file*/, std::uint64_t /*offset*/) {
  return false;
}

bool SystemDisk::startReading(const File& /*file*/, std::uint64_t /*offset*/,
                              std::uint64_t /*length*/, std::string& error) {
  error = "no read-ahead on Windows";
  return false;
}

bool createTemporaryBeside(const std::string& path, File& file, std::string& temporary,
                           std::string& error) {
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    std::string name = uniqueName(path, i);
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file = File(handle);
      temporary = std::move(name);
      return true;
    }
    const DWORD code = GetLastError();
    error = win32OpenErrorText(name.c_str(), code);
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  return false;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  return fail(error);
}

void removeFile(const std::string& path) {
  (void)DeleteFileA(path.c_str());
}

}  // namespace platform
