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
  // FILETIME counts 100 ns ticks from 1601; stamps count nanoseconds from
  // 1970. Unsigned, so that a time past the year 2262 wraps rather than
  // overflows: it only has to differ from another.
  constexpr std::uint64_t kTicksFrom1601To1970 = 116444736000000000;
  const std::uint64_t ticks = static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime)
                                  << 32 |
                              info.ftLastWriteTime.dwLowDateTime;
  stamp.modified = static_cast<std::int64_t>((ticks - kTicksFrom1601To1970) * 100U);
  return stamp;
}

}  // namespace chunkfile
