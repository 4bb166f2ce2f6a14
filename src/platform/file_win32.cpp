// Windows implementation of the file layer, on the ANSI Win32 file calls.
//
// Paths are byte texts passed to the system as they are: the backslash that
// scripts use is the native separator. Every file is opened with share mode
// 0, so nothing else, this process included, can open a file while chunkc
// holds it: a source that is the chunk file being written fails to open.
#include "platform/file.h"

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

}  // namespace

// Backslashes are this platform's own separator: paths stay as they are.
std::string nativePath(const char* scriptPath) {
  return scriptPath;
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

bool openSource(const char* scriptPath, const FileIdentity& busy, File& file, std::uint64_t& size,
                std::string& error) {
  HANDLE handle = CreateFileA(scriptPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION && isFile(busy, scriptPath)) {
      error = "it is the chunk file being written";
    } else {
      error = win32OpenErrorText(scriptPath, code);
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

bool createOutput(const char* scriptPath, File& file, FileIdentity& identity, std::string& error) {
  File opened;
  if (!openUnshared(scriptPath, GENERIC_WRITE, OPEN_ALWAYS, opened, error)) return false;
  // The position is at the start: an existing file loses all its content.
  // Only a disk file can be cut; a device such as NUL is written as it is.
  if (isDiskFile(opened) && !SetEndOfFile(handleOf(opened))) return fail(error);
  identity = identityOf(handleOf(opened));
  file = std::move(opened);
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
