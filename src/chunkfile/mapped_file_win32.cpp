// Windows implementation of MappedFile: a file mapping and one view of it.
#include <cstdint>
#include <limits>

#include "chunkfile/file_stamp_win32.h"
#include "chunkfile/mapped_file.h"
#include "platform/win32_error.h"

namespace chunkfile {
namespace {

bool fail(std::string& error) {
  error = platform::win32ErrorText(::GetLastError());
  return false;
}

// Closes the handle when the view is made or abandoned: a view keeps the
// file and the mapping alive on its own.
struct Handle {
  HANDLE handle;
  ~Handle() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

}  // namespace

bool MappedFile::open(const char* path, std::string& error) {
  release();
  Handle file{::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    error = platform::win32OpenErrorText(path, ::GetLastError());
    return false;
  }
  if (::GetFileType(file.handle) != FILE_TYPE_DISK) {
    error = "not a regular file";
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.handle, &info)) return fail(error);
  const FileStamp opened = stampOf(info);
  if (opened.size > std::numeric_limits<std::size_t>::max()) {
    error = "file too large to map";
    return false;
  }
  const auto size = static_cast<std::size_t>(opened.size);
  if (size == 0) {  // a file of no bytes cannot be mapped
    stamp_ = opened;
    return true;
  }
  Handle mapping{::CreateFileMappingA(file.handle, nullptr, PAGE_READONLY, 0, 0, nullptr)};
  if (mapping.handle == nullptr) return fail(error);
  const void* view = ::MapViewOfFile(mapping.handle, FILE_MAP_READ, 0, 0, size);
  if (view == nullptr) return fail(error);
  data_ = static_cast<const unsigned char*>(view);
  size_ = size;
  stamp_ = opened;
  return true;
}

// Windows reads around a page of a mapped file in small clusters, not
// megabytes, and has no call for the hint: it is left alone.
void MappedFile::adviseScatteredReads(bool /*scattered*/) const {}

void MappedFile::release() {
  if (data_ != nullptr) ::UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
  stamp_ = {};
}

}  // namespace chunkfile
