// The index file beside a chunk file (game.chk.idx): where each record
// starts and its id, so that an archive opens a large chunk file without
// walking its record heads, which reads one page per record from a cold
// disk. The chunk file format is unchanged; the index is a file of its own,
// used only when it matches the chunk file beside it.
//
//   offset  size  field
//   0       8     magic "CHNKIDX1"
//   8       8     size of the chunk file (u64)
//   16      8     modification time of the chunk file, ns since 1970 (i64)
//   24      8     number of records n (u64)
//   32      8     checksum of the bytes from 40 to the end (u64)
//   40      8n    offset of each record's head (u64), in file order
//   40+8n   ...   each record's id: its length (u8, at most 128), its bytes
// All numbers little-endian; the ids end exactly at the end of the file.
//
// Matching: the chunk file's size and time equal those in the index; the
// checksum holds; the offsets start at 4, rise by at least a record head
// each and stay inside the file; and the first and the last record's heads,
// read from the chunk file, are whole records with the index's ids, the
// last ending at the end of the file. Records in between are checked when
// they are read, as ever, so a hostile index leads to no read outside the
// file; one that is stale in a way these checks miss (the chunk file
// rewritten in place to the same size and time) gives wrong records.
#pragma once

#include <string>

#include "chunkfile/file_stamp.h"
#include "chunkfile/record_reader.h"
#include "chunkfile/record_table.h"

namespace chunkfile {

inline constexpr char kIndexMagic[8] = {'C', 'H', 'N', 'K', 'I', 'D', 'X', '1'};
inline constexpr std::size_t kIndexHeadSize = 40;

// Where the index of the chunk file at `chunkPath` lies.
std::string indexPathFor(const std::string& chunkPath);

// The index of the records of `table`, the whole of the chunk file `image`
// whose stamp is `stamp`.
std::string makeIndex(const RecordTable& table, Bytes image, const FileStamp& stamp);

// The checksum of an index: of its bytes from offset 40 (`body`).
std::uint64_t indexChecksum(Bytes body);

// Writes `index` to `path` whole: under a temporary name, then moved over
// `path`, so that a reader finds the old index or the new one.
bool writeIndexFile(const std::string& path, const std::string& index, std::string& error);

// Adds the records that `index` lists to `table` (then finished) when the
// index matches the chunk file `image` with stamp `stamp`. False, with `why`
// saying what does not match, and `table` untouched, when it does not.
bool readIndex(Bytes index, Bytes image, const FileStamp& stamp, RecordTable& table,
               std::string& why);

}  // namespace chunkfile
