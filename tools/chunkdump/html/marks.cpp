/*
 * Collects warnings about records as they are added, then gives each record's marks and the
 * totals. add must see the records in file order, because the carried check compares a record's
 * property image with the last picture and last wave added before it, and with the images kept
 * from before the other kind's last record. Per-record results are kept in vectors looked up by
 * r.index, so they line up only when the indexes run from 0 in the order added. Ids map to the
 * indexes that use them, in the order added.
 */
#include "html/marks.h"

#include <algorithm>

#include "chunkfile/format.h"
#include "display_text.h"
#include "html/preview.h"

using chunkfile::Record;
using chunkfile::RecordKind;

namespace {

// The bytes of [from, to) of a property image; zeros past its end.
std::string bytesOf(std::string_view image, std::size_t from, std::size_t to) {
  // Zero-padded, so a short image compares as if it ended in zeros. Requires from <= to.
  std::string bytes(to - from, '\0');
  for (std::size_t i = from; i < to && i < image.size(); ++i) bytes[i - from] = image[i];
  return bytes;
}

std::string_view imageOf(const Record& r) {
  return {reinterpret_cast<const char*>(r.properties.data()), r.properties.size()};
}

bool allZero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// Whether the field [from, to) of `record` holds the bytes that `other`, a
// record of the other kind after `same` (the last of the record's own kind
// before it), has there, having changed since `same`: the other kind's
// statement wrote them, and none of the record's own kind since.
bool carriedField(std::string_view record, std::string_view other, std::string_view same,
                  std::size_t from, std::size_t to) {
  const std::string field = bytesOf(record, from, to);
  // An all-zero field never counts. It must also match the other kind's bytes and differ from the
  // last same-kind record's bytes.
  return !allZero(field) && field == bytesOf(other, from, to) && field != bytesOf(same, from, to);
}

std::string indexList(const std::vector<std::size_t>& indexes, std::size_t except) {
  constexpr std::size_t kNamed = 3;
  std::string list;
  std::size_t named = 0;
  for (std::size_t index : indexes) {
    if (index == except) continue;
    // Indexes {2,5,7,9,11} without 2 give "#5, #7, #9 and 1 more". The remainder count assumes
    // that except is in the list.
    if (named == kNamed)
      return list + " and " + std::to_string(indexes.size() - 1 - named) + " more";
    list += (named++ == 0 ? "#" : ", #") + std::to_string(index);
  }
  return list;
}

}  // namespace

void RecordMarks::add(const Record& r) {
  const std::string_view image = imageOf(r);
  std::string carried;
  if (r.kind == RecordKind::Picture) {
    constexpr std::uint32_t kDrawn = chunkfile::PROP_OPACITY | chunkfile::PROP_COLORKEY;
    // Only a picture whose opacity or colour-key flag is set, and that follows a wave, is checked
    // across its opacity-to-system-memory bytes.
    if (seenWave_ && (r.picture.flags & kDrawn) != 0 &&
        carriedField(image, lastWave_.bytes, pictureBeforeWave_.bytes, chunkfile::prop::kOpacity,
                     chunkfile::prop::kSysMem)) {
      carried = "carried: its opacity and colour key bytes are the volume of wave #" +
                std::to_string(lastWave_.index) + " (" +
                decimalText(chunkfile::loadF64(r.properties.data() + chunkfile::prop::kOpacity)) +
                "), written after this picture's own: opacity " + decimalText(r.picture.opacity) +
                ", colour key " + hexText(r.picture.colorKey);
    }
    // Remembers which wave came before this picture, so a later wave can tell its own earlier
    // bytes from the picture's.
    waveBeforePicture_ = lastWave_;
    lastPicture_ = {r.index, std::string(image)};
    seenPicture_ = true;
  } else if (r.kind == RecordKind::Wave && seenPicture_) {
    const std::string_view other = lastPicture_.bytes;
    const std::string_view same = waveBeforePicture_.bytes;
    const std::string picture = " of picture #" + std::to_string(lastPicture_.index);
    if (carriedField(image, other, same, chunkfile::prop::kVolume, chunkfile::prop::kBalance)) {
      carried = "carried: its volume bytes are the opacity and colour key" + picture +
                ", written after this wave's own volume: volume " + decimalText(r.wave.volume);
    } else if (carriedField(image, other, same, chunkfile::prop::kBalance,
                            chunkfile::prop::kLoop)) {
      carried = "carried: its balance bytes are the system-memory switch" + picture +
                ", written after this wave's own balance: balance " + decimalText(r.wave.balance);
    }
  }
  // The wave bookkeeping comes after the check, so the check above compared against the previous
  // wave, not this one.
  if (r.kind == RecordKind::Wave) {
    pictureBeforeWave_ = lastPicture_;
    lastWave_ = {r.index, std::string(image)};
    seenWave_ = true;
  }
  // Pushed for every record, empty when nothing was carried, so each record keeps one slot.
  carried_.push_back(std::move(carried));
  // A picture counts as invisible only when its opacity flag is set and the drawn opacity is 0.
  invisible_.push_back(r.kind == RecordKind::Picture &&
                       (r.picture.flags & chunkfile::PROP_OPACITY) != 0 &&
                       pictureLook(r.picture).opacity == 0);
  ids_[std::string(r.id)].push_back(r.index);
}

std::vector<std::string> RecordMarks::of(const Record& r) const {
  std::vector<std::string> marks;
  // The bounds check covers a record that was never added.
  if (r.index < invisible_.size() && invisible_[r.index]) {
    marks.push_back("invisible: the opacity flag is set with opacity " +
                    decimalText(r.picture.opacity) + ", drawn at 0");
  }
  const auto same = ids_.find(r.id);
  if (same != ids_.end() && same->second.size() > 1) {
    const std::size_t first = same->second.front();
    // The first record with the id lists the others that use it. Each later record names that
    // first one.
    marks.push_back(first == r.index ? "duplicated id: " + indexList(same->second, r.index) +
                                           " use it too; a lookup by id finds this record"
                                     : "duplicated id: a lookup by id finds #" +
                                           std::to_string(first) + ", not this record");
  }
  if (r.index < carried_.size() && !carried_[r.index].empty()) marks.push_back(carried_[r.index]);
  return marks;
}

MarkCounts RecordMarks::counts() const {
  MarkCounts counts;
  counts.invisible =
      static_cast<std::size_t>(std::count(invisible_.begin(), invisible_.end(), true));
  counts.carried = static_cast<std::size_t>(std::count_if(
      carried_.begin(), carried_.end(), [](const std::string& c) { return !c.empty(); }));
  for (const auto& [id, indexes] : ids_) {
    // Every record that shares an id is counted, the first included: three records with one id add
    // 3.
    if (indexes.size() > 1) counts.duplicated += indexes.size();
  }
  return counts;
}
