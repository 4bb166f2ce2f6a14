// Windows has no read-ahead: chunkc opens every source with share mode 0, so
// a read-ahead handle still open at a record's turn would make the real open
// fail. The calls fail, and readAheadAvailable() says so first.
#include "platform/file_cache.h"

namespace platform {

bool SystemFileCache::openRegular(const std::string& /*path*/, File& /*file*/,
                                  std::uint64_t& /*size*/, std::string& error) {
  error = "no read-ahead on Windows";
  return false;
}

bool SystemFileCache::isCached(const File& /*file*/, std::uint64_t /*offset*/) {
  return false;
}

bool SystemFileCache::startReading(const File& /*file*/, std::uint64_t /*offset*/,
                                   std::uint64_t /*length*/, std::string& error) {
  error = "no read-ahead on Windows";
  return false;
}

FileCache& systemFileCache() {
  static SystemFileCache cache;
  return cache;
}

bool readAheadAvailable() {
  return false;
}

}  // namespace platform
