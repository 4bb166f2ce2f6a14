// A whole file, read-only, in memory: mapped where the system can map it, so
// that a game's payloads are paged in as they are used rather than copied.
// One implementation file per platform.
#pragma once

#include <cstddef>
#include <string>

#include "chunkfile/file_stamp.h"
#include "chunkfile/record_reader.h"

namespace chunkfile {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { release(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept
      : data_(other.data_), size_(other.size_), stamp_(other.stamp_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.stamp_ = {};
  }
  MappedFile& operator=(MappedFile&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      size_ = other.size_;
      stamp_ = other.stamp_;
      other.data_ = nullptr;
      other.size_ = 0;
      other.stamp_ = {};
    }
    return *this;
  }

  // Maps the regular file at `path` (a path as the system takes it). An
  // empty file gives an empty image. On failure the object stays empty and
  // `error` says why.
  bool open(const char* path, std::string& error);

  // The file's bytes. chunkc replaces a chunk file whole (a new file moved
  // over the old name), so they stay valid until the file is released,
  // whatever chunkc does meanwhile; to see a repacked file, open it again.
  // Another program that cuts a mapped file in place would make reading
  // the lost part kill the process on most systems (SIGBUS).
  Bytes bytes() const { return {data_, size_}; }

  // Whether a read of a page not in memory should bring in the pages around
  // it as well (the default) or that page alone: for a few scattered reads,
  // such as the record heads that an index is checked against, the system's
  // read-around (often megabytes) would read far more than is used. A hint;
  // systems without it ignore it.
  void adviseScatteredReads(bool scattered) const;

  // The stamp of the file that was mapped, taken from the open file itself
  // (so it is the stamp of these bytes even if the name moved on since).
  const FileStamp& stamp() const { return stamp_; }

 private:
  void release();

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  FileStamp stamp_;
};

}  // namespace chunkfile
