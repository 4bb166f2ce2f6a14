/*
 * Builds, writes and checks the index that sits beside a chunk file. The index holds the chunk
 * file's size and modification time, the record count, a checksum of everything after the head,
 * one offset per record, and each id prefixed by a length byte. makeIndex lays these bytes out
 * from a RecordTable and the chunk image, and writeIndexFile stores them under a temporary name
 * before renaming. readIndex accepts an index only when its stamp, checksum, count, offsets and
 * ids fit the image and its first and last records match the chunk file; it then fills the table
 * and calls finish. Records between the first and the last are checked for offset order only, not
 * read.
 */
#include "chunkfile/index_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "chunkfile/id_hash.h"

namespace chunkfile {
namespace {

// Any fixed seed: the checksum finds damage, no adversary.
constexpr std::uint64_t kChecksumSeed = 0x43484e4b49445831ULL;

// Appends the value as 8 little-endian bytes, the same encoding loadU64 reads back.
void appendU64(std::string& out, std::uint64_t value) {
  unsigned char bytes[8];
  storeU64(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Returns false so that checks can end with `return mismatch(...)`.
bool mismatch(std::string& why, std::string what) {
  why = std::move(what);
  return false;
}

// The record at `offset` is whole and has the id `id`.
bool headMatches(Bytes image, std::uint64_t offset, std::size_t index, std::string_view id,
                 Record& record) {
  // The reason readRecordAt gives is dropped; only success and an equal id count.
  std::string what;
  return readRecordAt(image, offset, index, record, what) && record.id == id;
}

// The offsets start at 4, rise by a record head at least each, and leave
// room for a head before the end of the chunk file (which, for any record
// at all, is longer than a head).
bool offsetsInPlace(Bytes index, std::uint64_t count, std::size_t imageSize, std::string& why) {
  // The first offset must be exactly 4, and each later one at least a head past the one before:
  // after offset 4, the next may be no lower than 268. readIndex's count bound makes the image at
  // least one head long whenever count is nonzero, so imageSize - kRecordHeadSize cannot wrap.
  std::uint64_t next = kMagicSize;  // the lowest offset the next record may have
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t offset = loadU64(index.data() + kIndexHeadSize + 8 * i);
    if (offset < next || offset > imageSize - kRecordHeadSize || (i == 0 && offset != kMagicSize)) {
      return mismatch(why, "record " + std::to_string(i) + "'s offset is out of order or place");
    }
    next = offset + kRecordHeadSize;
  }
  return true;
}

// The ids, from `at` on, end exactly at the end of the index; the first and
// the last of them are handed out.
bool idsInPlace(Bytes index, std::size_t at, std::uint64_t count, std::string_view& first,
                std::string_view& last, std::string& why) {
  for (std::size_t i = 0; i < count; ++i) {
    // Each id is a length byte followed by that many bytes. Lengths above kIdFieldSize are
    // refused. Since at < index.size(), the room left is computed without wrapping.
    if (at >= index.size() || index[at] > kIdFieldSize || index.size() - at - 1 < index[at]) {
      return mismatch(why, "record " + std::to_string(i) + "'s id runs past the end");
    }
    last = {reinterpret_cast<const char*>(index.data() + at + 1), index[at]};
    if (i == 0) first = last;
    at += 1 + std::size_t{index[at]};
  }
  // Every byte after the ids must be used up.
  return at == index.size() || mismatch(why, "bytes follow the last id");
}

}  // namespace

std::uint64_t indexChecksum(Bytes body) {
  // A fixed seed, so the same body always gives the same checksum across runs and archives.
  return hashId(kChecksumSeed, {reinterpret_cast<const char*>(body.data()), body.size()});
}

std::string indexPathFor(const std::string& chunkPath) {
  // For example, "a.chunk" gives "a.chunk.idx".
  return chunkPath + ".idx";
}

std::string makeIndex(const RecordTable& table, Bytes image, const FileStamp& stamp) {
  std::string index(kIndexMagic, sizeof kIndexMagic);
  appendU64(index, stamp.size);
  appendU64(index, static_cast<std::uint64_t>(stamp.modified));
  appendU64(index, table.size());
  // Placeholder for the checksum field at byte 32; it is filled once the rest of the index exists,
  // because the checksum covers every byte after the head.
  appendU64(index, 0);  // the checksum, below
  for (std::size_t i = 0; i < table.size(); ++i) appendU64(index, table.offset(i));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view id = idAt(image, table.offset(i));
    // The id length is stored in one byte; readIndex refuses lengths above kIdFieldSize.
    index.push_back(static_cast<char>(id.size()));
    index.append(id);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(index.data());
  unsigned char checksum[8];
  storeU64(checksum, indexChecksum({bytes + kIndexHeadSize, index.size() - kIndexHeadSize}));
  // Writes the checksum at byte 32, the offset from which readIndex loads it.
  index.replace(32, 8, reinterpret_cast<const char*>(checksum), sizeof checksum);
  return index;
}

bool writeIndexFile(const std::string& path, const std::string& index, std::string& error) {
  // Written under a temporary name and renamed, so that a write that fails leaves only the old
  // index, if any, under path.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(index.data(), static_cast<std::streamsize>(index.size()));
    out.close();
    // Closing before the test makes a failed flush or close count as a failure, not just a failed
    // write.
    if (!out) {
      error = temporary + ": cannot be written";
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  // On a failed rename the temporary file is removed and path is left untouched.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}

bool readIndex(Bytes index, Bytes image, const FileStamp& stamp, RecordTable& table,
               std::string& why) {
  // The checks run from cheapest to dearest: head and magic, size and time against the stamp,
  // checksum, chunk magic, count bounds, offsets, ids, and finally reading the first and last
  // records.
  if (index.size() < kIndexHeadSize || std::memcmp(index.data(), kIndexMagic, 8) != 0) {
    return mismatch(why, "not an index file");
  }
  const std::uint64_t size = loadU64(index.data() + 8);
  const auto modified = static_cast<std::int64_t>(loadU64(index.data() + 16));
  const std::uint64_t count = loadU64(index.data() + 24);
  if (size != image.size() || size != stamp.size) {
    return mismatch(why, "the chunk file's size differs from the index's");
  }
  if (modified != stamp.modified) {
    return mismatch(why, "the chunk file's time differs from the index's");
  }
  if (indexChecksum(index.subspan(kIndexHeadSize)) != loadU64(index.data() + 32)) {
    return mismatch(why, "its checksum does not hold");
  }
  if (image.size() < kMagicSize || std::memcmp(image.data(), kMagic, kMagicSize) != 0) {
    return mismatch(why, "the chunk file has no magic");
  }
  // Every record takes a head in the chunk file and 9 bytes at least here:
  // a count past either is no count of records.
  if (count > (image.size() - kMagicSize) / kRecordHeadSize ||
      count > (index.size() - kIndexHeadSize) / 9 || count > RecordTable::kMaxRecords) {
    return mismatch(why, "more records than the files hold");
  }
  // Reads offset i from the array that starts right after the head.
  const auto offsetOf = [&index](std::size_t i) {
    return loadU64(index.data() + kIndexHeadSize + 8 * i);
  };
  if (!offsetsInPlace(index, count, image.size(), why)) return false;
  // The ids begin right after the 8-byte offsets, one offset per record.
  const std::size_t idsStart = kIndexHeadSize + 8 * count;
  std::string_view firstId;
  std::string_view lastId;
  if (!idsInPlace(index, idsStart, count, firstId, lastId, why)) return false;
  Record first;
  Record last;
  // An empty index fits only an image that is nothing but the magic. Otherwise, the last record
  // must end exactly at the end of the image. For example, a single record at offset 4 with length
  // 10 needs an image of 4 + 264 + 10 = 278 bytes.
  if (count == 0 ? image.size() != kMagicSize
                 : !headMatches(image, offsetOf(0), 0, firstId, first) ||
                       !headMatches(image, offsetOf(count - 1), count - 1, lastId, last) ||
                       last.offset + kRecordHeadSize + last.length != image.size()) {
    return mismatch(why, "its first or last record is not the chunk file's");
  }
  table.reserve(count);
  std::size_t at = idsStart;
  for (std::size_t i = 0; i < count; ++i) {
    // Each id is passed as a view of the index bytes, at the same positions that idsInPlace
    // checked.
    table.add(offsetOf(i), {reinterpret_cast<const char*>(index.data() + at + 1), index[at]});
    at += 1 + std::size_t{index[at]};
  }
  // finish is called only after every record has been added.
  table.finish(image);
  return true;
}

}  // namespace chunkfile
