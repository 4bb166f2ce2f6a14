// Windows implementation of stampFile: a handle that may not read or write,
// so that it shares the file with anyone, and GetFileInformationByHandle.
#include "chunkfile/file_stamp_win32.h"
#include "chunkfile/file_stamp.h"
#include "platform/win32_error.h"

namespace chunkfile {

bool stampFile(const char* path, FileStamp& stamp, std::string& error) {
  const HANDLE file = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = platform::win32ErrorText(::GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  const DWORD code = ::GetLastError();
  ::CloseHandle(file);
  if (!known) {
    error = platform::win32ErrorText(code);
    return false;
  }
  stamp = stampOf(info);
  return true;
}

}  // namespace chunkfile
