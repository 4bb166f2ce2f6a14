// The stamp of a file from what GetFileInformationByHandle says of it;
// shared by stampFile and MappedFile, which stamps the very handle it maps.
#pragma once

#include "chunkfile/file_stamp.h"
#include "platform/win32_error.h"

namespace chunkfile {

inline FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp stamp;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.file = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  stamp.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  stamp.modified = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
      info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

}  // namespace chunkfile
