#include "chunkfile/record_table.h"

#include <algorithm>

#include "chunkfile/id_hash.h"

namespace chunkfile {

std::string_view idAt(Bytes image, std::uint64_t offset) {
  if (offset > image.size() || image.size() - offset < kIdFieldSize) return {};
  const std::string_view field(reinterpret_cast<const char*>(image.data() + offset), kIdFieldSize);
  return field.substr(0, field.find('\0'));
}

void RecordTable::add(std::uint64_t offset, std::string_view id) {
  offsets_.push_back(offset);
  hashes_.push_back(hashId(seed_, id));
}

void RecordTable::reserve(std::size_t count) {
  offsets_.reserve(count);
  hashes_.reserve(count);
}

std::size_t RecordTable::home(std::uint64_t hash) const {
  // The low half of the hash scaled to the table, which need not be a power
  // of two: (h * n) / 2^32 lies in [0, n).
  return static_cast<std::size_t>(((hash & 0xffffffffU) * slots_.size()) >> 32);
}

void RecordTable::finish(Bytes image) {
  offsets_.shrink_to_fit();
  const std::size_t count = offsets_.size();
  // At most three quarters full, so that a miss ends within a few slots.
  slots_.assign(count + count / 3 + 1, Slot{});
  for (std::size_t index = 0; index < count; ++index) {
    const std::uint64_t hash = hashes_[index];
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::size_t slot = home(hash);
    for (; slots_[slot].entry != 0; slot = nextSlot(slot)) {
      Slot& taken = slots_[slot];
      const std::uint32_t first = (taken.entry & ~kDuplicated) - 1;
      // Ids are read from the file only where the hashes agree: built from
      // an index, the table touches no record head otherwise.
      if (taken.tag == tag && idAt(image, offsets_[first]) == idAt(image, offsets_[index])) {
        if ((taken.entry & kDuplicated) == 0) duplicated_.push_back(first);
        taken.entry |= kDuplicated;
        break;
      }
    }
    if (slots_[slot].entry == 0) slots_[slot] = {tag, static_cast<std::uint32_t>(index + 1)};
  }
  std::vector<std::uint64_t>().swap(hashes_);
  // Found in the order of their second records; listed in that of their first.
  std::sort(duplicated_.begin(), duplicated_.end());
}

std::optional<std::size_t> RecordTable::find(Bytes image, std::string_view id) const {
  if (slots_.empty() || id.size() > kIdFieldSize) return std::nullopt;
  const std::uint64_t hash = hashId(seed_, id);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t slot = home(hash); slots_[slot].entry != 0; slot = nextSlot(slot)) {
    const Slot& taken = slots_[slot];
    const std::uint32_t index = (taken.entry & ~kDuplicated) - 1;
    if (taken.tag == tag && idAt(image, offsets_[index]) == id) return index;
  }
  return std::nullopt;
}

std::size_t RecordTable::memoryBytes() const {
  return offsets_.capacity() * sizeof(std::uint64_t) + hashes_.capacity() * sizeof(std::uint64_t) +
         slots_.capacity() * sizeof(Slot) + duplicated_.capacity() * sizeof(std::uint32_t);
}

}  // namespace chunkfile
