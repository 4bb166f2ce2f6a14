// POSIX implementation of stampFile: stat.
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "chunkfile/file_stamp.h"
#include "chunkfile/file_stamp_posix.h"

namespace chunkfile {

// stat follows symbolic links. On failure, errno becomes its generic message and stamp is left as
// it was.
bool stampFile(const char* path, FileStamp& stamp, std::string& error) {
  struct stat st {};
  if (::stat(path, &st) != 0) {
    error = std::generic_category().message(errno);
    return false;
  }
  stamp = stampOf(st);
  return true;
}

}  // namespace chunkfile
