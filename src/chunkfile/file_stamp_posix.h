// The stamp of a file from what stat() says of it; shared by stampFile and
// MappedFile, which stamps the very descriptor it maps.
#pragma once

#include <sys/stat.h>

#include "chunkfile/file_stamp.h"

namespace chunkfile {

inline FileStamp stampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.file = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  // Unsigned, so that a time past the year 2262 wraps rather than
  // overflows: it only has to differ from another.
  stamp.modified =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000U +
                                static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
  return stamp;
}

}  // namespace chunkfile
