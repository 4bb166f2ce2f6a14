// Windows implementation of the file layer, on the ANSI Win32 file calls.
//
// Paths are byte texts passed to the system as they are: the backslash that
// scripts use is the native separator. Every file is opened with share mode
// 0, so nothing else, this process included, can open a file while chunkc
// holds it: a source that is the chunk file being written fails to open.
// While a chunk file is written under a temporary name, its old target is
// held so too.
#include "platform/file.h"

#include "platform/temporary_name.h"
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

// Opens with share mode 0, no security attributes, no flags.
bool openUnshared(const char* path, DWORD access, DWORD disposition, File& file,
                  std::string& error) {
  HANDLE handle = CreateFileA(path, access, 0, nullptr, disposition, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = win32OpenErrorText(path, GetLastError());
    return false;
  }
  file = File(handle);
  return true;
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
bool sizeOf(const File& file, std::uint64_t& size, std::string& error) {
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(handleOf(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return fail(error);
  size = (static_cast<std::uint64_t>(high) << 32) | low;
  return true;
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
bool writeInPlace(File opened, bool created, const char* path, OutputFile& output,
                  std::string& error) {
  std::uint64_t size = 0;
  const bool disk = isDiskFile(opened);
  if (disk && !sizeOf(opened, size, error)) return false;
  output.mode = OutputFile::Mode::InPlace;
  output.busy.written = identityOf(handleOf(opened));
  if (!created) output.busy.replaced = output.busy.written;
  output.busy.name = path;
  output.created = created;
  // Only a disk file can be cut; a device such as NUL is written as it is.
  output.holdsOldBytes = disk && size != 0;
  output.file = std::move(opened);
  return true;
}

}  // namespace

FileIdentity identify(const char* path) {
  File file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.isOpen()) return {};
  return identityOf(handleOf(file));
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

bool File::close() {
  if (native_ == kInvalid) return true;
  const BOOL closed = CloseHandle(static_cast<HANDLE>(native_));
  native_ = kInvalid;
  return closed != 0;
}

bool readWholeFile(const char* path, std::unique_ptr<char[]>& text, std::size_t& size,
                   std::string& error) {
  File file;
  if (!openUnshared(path, GENERIC_READ, OPEN_EXISTING, file, error)) return false;
  // A disk file is read with one allocation of its size and, normally, one
  // ReadFile. A pipe or the console has no size: it is read to its end first.
  const bool disk = isDiskFile(file);
  std::string piped;
  std::uint64_t expected = 0;
  if (disk) {
    if (!sizeOf(file, expected, error)) return false;
  } else {
    char chunk[64 * 1024];
    for (std::size_t got = 1; got != 0;) {
      if (!readSome(file, chunk, sizeof chunk, got, error)) return false;
      piped.append(chunk, got);
    }
    expected = piped.size();
  }
  if (expected >= SIZE_MAX) {
    error = std::generic_category().message(ENOMEM);
    return false;
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[expected + 1]);
  if (!buffer) {
    error = std::generic_category().message(ENOMEM);
    return false;
  }
  std::size_t filled = 0;
  if (disk) {
    // Up to the size it had when opened.
    for (std::size_t got = 1; filled < expected && got != 0; filled += got) {
      if (!readSome(file, buffer.get() + filled, expected - filled, got, error)) return false;
    }
  } else {
    std::memcpy(buffer.get(), piped.data(), piped.size());
    filled = piped.size();
  }
  buffer[filled] = '\0';
  text = std::move(buffer);
  size = filled;
  return true;
}

bool openSource(const std::string& path, const BusyOutput& busy, File& file, std::uint64_t& size,
                std::string& error) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const bool busyFile = code == ERROR_SHARING_VIOLATION && (isFile(busy.written, path.c_str()) ||
                                                              isFile(busy.replaced, path.c_str()));
    // A chunk file that gets its name only when it is closed.
    const bool busyName = code == ERROR_FILE_NOT_FOUND && !busy.name.empty() &&
                          _stricmp(fullPath(path.c_str()).c_str(), busy.name.c_str()) == 0;
    if (busyFile || busyName) {
      error = "it is the chunk file being written";
    } else {
      error = win32OpenErrorText(path.c_str(), code);
    }
    return false;
  }
  File opened(handle);
  // Devices (NUL, CON, COM1) and pipes have no size to pack.
  if (!isDiskFile(opened)) {
    error = "not a regular file";
    return false;
  }
  if (!sizeOf(opened, size, error)) return false;
  file = std::move(opened);
  return true;
}

bool createOutput(const std::string& path, OutputFile& output, std::string& error) {
  output = OutputFile();
  // Opening the target for writing, without creating it, fails where
  // writing it would, and tells what is there.
  File existing(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (existing.isOpen()) {
    BY_HANDLE_FILE_INFORMATION info{};
    // Replacing a file with other names would split it from them.
    if (!isDiskFile(existing) || !GetFileInformationByHandle(handleOf(existing), &info) ||
        info.nNumberOfLinks > 1)
      return writeInPlace(std::move(existing), false, path.c_str(), output, error);
    output.busy.replaced = identityOf(handleOf(existing));
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    error = win32OpenErrorText(path.c_str(), GetLastError());
    return false;
  }
  const std::string name = fullPath(path.c_str());
  std::string ignored;  // the target is then written in place, which tells its own errors
  if (!name.empty() && createTemporaryBeside(name, output.file, output.temporary, ignored)) {
    output.mode = OutputFile::Mode::Temporary;
    output.busy.written = identityOf(handleOf(output.file));
    output.busy.name = name;
    output.held = std::move(existing);  // until the commit: nothing else opens it
    return true;
  }
  // No temporary file can be made beside it: the target itself, as it
  // always was.
  output = OutputFile();
  const bool created = !existing.isOpen();
  if (created && !openUnshared(path.c_str(), GENERIC_WRITE, OPEN_ALWAYS, existing, error))
    return false;
  return writeInPlace(std::move(existing), created, path.c_str(), output, error);
}

bool commitOutput(OutputFile& output, bool& closed, std::string& error) {
  closed = output.file.close();
  if (output.mode == OutputFile::Mode::InPlace) return true;
  (void)output.held.close();
  const char* target = output.busy.name.c_str();
  const char* temporary = output.temporary.c_str();
  // ReplaceFileA keeps the target's attributes and security; it needs one.
  if ((output.busy.replaced.known &&
       ReplaceFileA(target, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                    nullptr)) ||
      MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  error = win32ErrorText(GetLastError());
  removeFile(output.temporary);
  return false;
}

void discardOutput(OutputFile& output) {
  (void)output.file.close();  // what it held is given up
  (void)output.held.close();
  if (output.mode == OutputFile::Mode::Temporary) removeFile(output.temporary);
  if (output.mode == OutputFile::Mode::InPlace && output.created) removeFile(output.busy.name);
}

bool createTemporaryBeside(const std::string& path, File& file, std::string& temporary,
                           std::string& error) {
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    std::string name = uniqueName(path, i);
    bool exists = false;
    if (createNewFile(name.c_str(), file, exists, error)) {
      temporary = std::move(name);
      return true;
    }
    if (!exists) break;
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

bool readRegularFile(const char* path, std::unique_ptr<unsigned char[]>& bytes, std::size_t& size,
                     std::string& error) {
  File file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.isOpen()) {
    error = win32OpenErrorText(path, GetLastError());
    return false;
  }
  if (!isDiskFile(file)) {
    error = "not a regular file";
    return false;
  }
  std::uint64_t expected = 0;
  if (!sizeOf(file, expected, error)) return false;
  if (expected >= SIZE_MAX) {
    error = std::generic_category().message(EFBIG);
    return false;
  }
  const auto capacity = static_cast<std::size_t>(expected);
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[capacity + 1]);
  if (!buffer) {
    error = std::generic_category().message(ENOMEM);
    return false;
  }
  std::size_t filled = 0;
  for (std::size_t got = 1; filled < capacity && got != 0; filled += got) {
    if (!readSome(file, buffer.get() + filled, capacity - filled, got, error)) return false;
  }
  bytes = std::move(buffer);
  size = filled;
  return true;
}

bool createNewFile(const char* path, File& file, bool& exists, std::string& error) {
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = win32OpenErrorText(path, code);
    return false;
  }
  exists = false;
  file = File(handle);
  return true;
}

bool readSome(const File& file, void* buffer, std::size_t capacity, std::size_t& got,
              std::string& error) {
  const DWORD want = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
  DWORD n = 0;
  if (!ReadFile(handleOf(file), buffer, want, &n, nullptr)) {
    // A pipe whose writer has gone is at its end.
    if (GetLastError() != ERROR_BROKEN_PIPE) return fail(error);
    n = 0;
  }
  got = n;
  return true;
}

bool writeAll(const File& file, const ConstBuffer* pieces, std::size_t count, std::string& error) {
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

bool truncateTo(const File& file, std::uint64_t size, std::string& error) {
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

}  // namespace platform

namespace platform {

bool createFileBelow(const std::string& root, const std::vector<std::string>& parts, bool replace,
                     File& file, bool& exists, std::string& error) {
  exists = false;
  if (parts.empty()) {
    error = std::generic_category().message(ENOENT);
    return false;
  }
  // Windows has no openat: each folder is checked by name before the next
  // part goes inside it, and a reparse point (a link or a junction) in its
  // place is refused.
  std::string path = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!path.ends_with('\\') && !path.ends_with('/')) path.push_back('\\');
    path += parts[i];
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return fail(error);
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(error);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      error = parts[i] + ": a link or a file, not a folder";
      return false;
    }
  }
  if (!path.ends_with('\\') && !path.ends_with('/')) path.push_back('\\');
  path += parts.back();
  // DeleteFileA removes a link itself, never what it points to.
  if (replace && !DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return fail(error);
  }
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = win32OpenErrorText(path.c_str(), code);
    return false;
  }
  file = File(handle);
  return true;
}

}  // namespace platform
