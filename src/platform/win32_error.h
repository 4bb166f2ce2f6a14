// Texts for Win32 error codes, shared by the Windows implementations of the
// file layer and of the chunk file reader. Failures that POSIX knows too read
// as they do there, so that messages do not depend on the build; the rest
// keep the system's own text.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace platform {

inline std::string win32ErrorText(DWORD code) {
  int posix = 0;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: posix = ENOENT; break;
    case ERROR_ACCESS_DENIED: posix = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: posix = ENOSPC; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: posix = ENOMEM; break;
    default: break;
  }
  if (posix != 0) return std::generic_category().message(posix);
  std::string text = std::system_category().message(static_cast<int>(code));
  // The system's texts end with a full stop and a line break.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

// Why CreateFileA failed on `path`. Windows refuses to open a directory as a
// file as "access denied"; that reads as POSIX says it.
inline std::string win32OpenErrorText(const char* path, DWORD code) {
  if (code == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return std::generic_category().message(EISDIR);
    }
  }
  return win32ErrorText(code);
}

}  // namespace platform
