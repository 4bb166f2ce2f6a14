// The chunk files a run created and the sources it packed, by path as the
// script names them, so that a chunk statement that would empty one of them
// can be pointed out.
//
// Every saved record adds its source, while a chunk statement after records
// is rare: a record only appends its path to one text (no allocation of its
// own), and the paths are indexed for lookups when a chunk statement first
// asks after them. On 20,000 small records a set insert per record cost a
// fifth more instructions than the whole run took before.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

class WrittenPaths {
 public:
  void addChunkFile(std::string_view path) { chunkFiles_.emplace(path); }
  // `path` is NUL-terminated; the NUL goes in too.
  void addSource(const char* path) { sourceText_.append(path, std::strlen(path) + 1); }

  bool isChunkFile(std::string_view path) const { return chunkFiles_.contains(std::string(path)); }
  bool isSource(std::string_view path) {
    // Index the paths added since the last lookup.
    while (indexedTo_ < sourceText_.size()) {
      const std::size_t end = sourceText_.find('\0', indexedTo_);
      sources_.emplace(sourceText_, indexedTo_, end - indexedTo_);
      indexedTo_ = end + 1;
    }
    return sources_.contains(std::string(path));
  }

 private:
  std::unordered_set<std::string> chunkFiles_;
  std::string sourceText_;  // each source path followed by a NUL
  std::size_t indexedTo_ = 0;
  std::unordered_set<std::string> sources_;
};
