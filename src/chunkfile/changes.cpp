// What differs between two loaded chunk files, by id.
#include <bit>
#include <cstdint>
#include <cstring>

#include "chunkfile/archive.h"

namespace chunkfile {
namespace {

// Bit for bit, so that a NaN that stays a NaN is no change.
bool samePicture(const PictureProperties& a, const PictureProperties& b) {
  return a.flags == b.flags && a.layerType == b.layerType &&
         std::bit_cast<std::uint32_t>(a.opacity) == std::bit_cast<std::uint32_t>(b.opacity) &&
         a.colorKey == b.colorKey && a.sysMem == b.sysMem;
}

bool sameWave(const WaveProperties& a, const WaveProperties& b) {
  return std::bit_cast<std::uint64_t>(a.volume) == std::bit_cast<std::uint64_t>(b.volume) &&
         std::bit_cast<std::uint64_t>(a.balance) == std::bit_cast<std::uint64_t>(b.balance) &&
         a.loop == b.loop;
}

bool samePayload(Bytes a, Bytes b) {
  // Two empty payloads are equal without memcmp being reached.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Whether `record` is the one find() gives for its id (the first of them).
bool answersForItsId(const Archive& archive, const Record& record) {
  // Looking the id up again means that, of records sharing an id, only the first is compared and
  // later duplicates are skipped.
  const std::optional<Record> first = archive.find(record.id);
  return first && first->index == record.index;
}

}  // namespace

bool recordsDiffer(const Record& a, const Record& b) {
  if (a.kind != b.kind) return true;
  // Properties are compared only for the kind both records share; a data record differs through
  // its payload alone.
  if (a.kind == RecordKind::Picture && !samePicture(a.picture, b.picture)) return true;
  if (a.kind == RecordKind::Wave && !sameWave(a.wave, b.wave)) return true;
  return !samePayload(a.payload, b.payload);
}

Changes changesBetween(const Archive& before, const Archive& after) {
  Changes changes;
  // The new file's order gives added and changed, and the second loop gives removed in the old
  // file's order. For example, old a, b and new b, c gives added c, removed a, and changed b when
  // its records differ.
  for (std::size_t index = 0; index < after.count(); ++index) {
    const std::optional<Record> record = after.at(index);
    // Records that cannot be read are skipped and count as neither added nor changed.
    if (!record || !answersForItsId(after, *record)) continue;
    const std::optional<Record> old = before.find(record->id);
    if (!old) {
      changes.added.emplace_back(record->id);
    } else if (recordsDiffer(*old, *record)) {
      changes.changed.emplace_back(record->id);
    }
  }
  for (std::size_t index = 0; index < before.count(); ++index) {
    const std::optional<Record> record = before.at(index);
    if (!record || !answersForItsId(before, *record)) continue;
    if (!after.find(record->id)) changes.removed.emplace_back(record->id);
  }
  return changes;
}

}  // namespace chunkfile
