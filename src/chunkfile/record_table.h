// Where each record of a chunk file starts, and an index from id to record:
// what an Archive keeps beside the mapped file. The walk over the file adds
// each record once; finish() then builds the index from what it gathered,
// without reading the file again.
//
// Memory: 8 bytes per record for its offset, and one 8-byte slot per record
// in an open-addressing table kept at most three quarters full (about 10.7
// bytes per record): some 19 bytes per record in all, whatever the file.
// While it is built, 8 more bytes per record hold the ids' hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "chunkfile/record_reader.h"

namespace chunkfile {

class RecordTable {
 public:
  // Slots number records with 31 bits; the top bit marks a duplicated id.
  static constexpr std::size_t kMaxRecords = 0x7ffffffe;

  explicit RecordTable(std::uint64_t seed) : seed_(seed) {}

  // The next record in file order: its head's offset and its id. At most
  // kMaxRecords of them.
  void add(std::uint64_t offset, std::string_view id);
  // Room for `count` records, when their number is known before they are added.
  void reserve(std::size_t count);
  // Builds the index over the records added; `image` is the file they lie
  // in (read only where two ids hash alike).
  void finish(Bytes image);

  std::size_t size() const { return offsets_.size(); }
  std::uint64_t offset(std::size_t index) const { return offsets_[index]; }
  // The first record whose id is `id`, or none.
  std::optional<std::size_t> find(Bytes image, std::string_view id) const;
  // The first record of each id that more than one record has, in file order.
  const std::vector<std::uint32_t>& duplicated() const { return duplicated_; }
  // Bytes held beside the file, for the record.
  std::size_t memoryBytes() const;

 private:
  struct Slot {
    std::uint32_t tag = 0;    // the high half of the id's hash
    std::uint32_t entry = 0;  // record index + 1 (0: empty), top bit: duplicated
  };
  static constexpr std::uint32_t kDuplicated = 0x80000000U;

  std::size_t home(std::uint64_t hash) const;
  std::size_t nextSlot(std::size_t slot) const { return slot + 1 == slots_.size() ? 0 : slot + 1; }

  std::uint64_t seed_;
  std::vector<std::uint64_t> offsets_;
  std::vector<std::uint64_t> hashes_;  // while being built
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> duplicated_;
};

// The id of the record whose head is at `offset`: its field up to the NUL,
// or none when the head does not lie inside `image`.
std::string_view idAt(Bytes image, std::uint64_t offset);

}  // namespace chunkfile
