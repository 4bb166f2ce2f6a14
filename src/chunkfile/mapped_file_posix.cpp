// POSIX implementation of MappedFile: mmap.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>

#include "chunkfile/file_stamp_posix.h"
#include "chunkfile/mapped_file.h"

namespace chunkfile {
namespace {

bool fail(int code, std::string& error) {
  error = std::generic_category().message(code);
  return false;
}

// Closes the descriptor when the mapping is made or abandoned: a mapping
// does not need it.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool MappedFile::open(const char* path, std::string& error) {
  release();
  // O_NONBLOCK: opening a FIFO without a writer must not hang; it is refused below.
  Descriptor file{::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return fail(errno, error);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return fail(errno, error);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR, error);
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > std::numeric_limits<std::size_t>::max()) {
    return fail(EFBIG, error);
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size == 0) {  // nothing to map
    stamp_ = stampOf(st);
    return true;
  }
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (mapping == MAP_FAILED) return fail(errno, error);
  data_ = static_cast<const unsigned char*>(mapping);
  size_ = size;
  stamp_ = stampOf(st);
  return true;
}

void MappedFile::adviseScatteredReads(bool scattered) const {
  // Only a hint: a mapping that refuses it reads as before.
  if (data_ != nullptr) {
    (void)::madvise(const_cast<unsigned char*>(data_), size_,
                    scattered ? MADV_RANDOM : MADV_NORMAL);
  }
}

void MappedFile::release() {
  if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  stamp_ = {};
}

}  // namespace chunkfile
