// The system's file cache, for the read-ahead: opening a source only to ask
// the system to start reading it into its cache, so that the real read at
// the record's turn finds it there. Nothing here writes, waits on a FIFO or a
// device, or changes what a later open of the file sees.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace platform {

class FileCache {
 public:
  virtual ~FileCache() = default;

  // Opens the file at `path` (as openSource takes it, see pathUnder)
  // read-only without blocking, and gives its size. Fails for anything that
  // is not a regular file, which it does not even open.
  virtual bool openRegular(const std::string& path, File& file, std::uint64_t& size,
                           std::string& error) = 0;

  // Whether the byte at `offset` is in the cache already, found without
  // waiting for the disk; false where the system cannot tell.
  virtual bool isCached(const File& file, std::uint64_t offset) = 0;

  // Asks the system to read `length` bytes at `offset` into its cache and
  // returns without waiting for them (it may wait for room in the disk's
  // queue).
  virtual bool startReading(const File& file, std::uint64_t offset, std::uint64_t length,
                            std::string& error) = 0;
};

// The system's own cache. Tests derive from it to watch or delay the calls.
class SystemFileCache : public FileCache {
 public:
  bool openRegular(const std::string& path, File& file, std::uint64_t& size,
                   std::string& error) override;
  bool isCached(const File& file, std::uint64_t offset) override;
  bool startReading(const File& file, std::uint64_t offset, std::uint64_t length,
                    std::string& error) override;
};

// The one SystemFileCache; it holds no state.
FileCache& systemFileCache();

// Whether sources are read ahead on this system. Not on Windows, where
// chunkc opens sources unshared: a read-ahead handle still open at the
// record's turn would make the real open fail.
bool readAheadAvailable();

// The largest piece startReading takes in one call on every system: Linux
// reads at most the device's read-ahead size (128 KiB by default) per call
// and silently drops the rest.
inline constexpr std::uint64_t kReadAheadPiece = std::uint64_t{128} * 1024;

}  // namespace platform
