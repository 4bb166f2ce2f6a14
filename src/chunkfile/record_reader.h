// Reading chunk files: walks the records of a chunk file image in memory and
// hands out each record's fields as views into that image, so a game reads
// its payloads where they lie, without copying them.
//
// Reading is bounded by the image: whatever the bytes say, nothing outside
// them is read, and nothing is allocated but the text of an error. A
// malformed record stops the walk with an error that names its index and
// byte offset; every record before it has been handed out whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chunkfile/format.h"

namespace chunkfile {

using Bytes = std::span<const unsigned char>;

// A picture's property image, field by field.
struct PictureProperties {
  std::uint32_t flags = 0;  // PROP_LAYERTYPE, PROP_OPACITY, PROP_COLORKEY
  std::uint32_t layerType = 0;
  float opacity = 0;
  std::uint32_t colorKey = 0;
  std::uint32_t sysMem = 0;
};

// A wave's property image, field by field.
struct WaveProperties {
  double volume = 0;
  double balance = 0;
  std::uint32_t loop = 0;
};

// One record. The views point into the image the reader walks and are valid
// as long as it is.
struct Record {
  std::size_t index = 0;     // 0 for the first record
  std::uint64_t offset = 0;  // of the record head, from the start of the file
  RecordKind kind = RecordKind::Data;
  std::uint32_t length = 0;  // bytes after the head: property image and payload
  std::string_view id;       // the id field up to its NUL
  std::string_view path;     // the path field up to its NUL, or all of it without one
  std::string_view idField;  // all 128 bytes, with whatever follows the NUL
  std::string_view pathField;
  Bytes properties;  // the raw property image: 148, 32 or 0 bytes
  std::uint64_t payloadOffset = 0;
  Bytes payload;
  PictureProperties picture;  // decoded when kind is Picture
  WaveProperties wave;        // decoded when kind is Wave
};

// Why the walk stopped short of the end of the file.
struct ReadError {
  bool atRecord = false;     // false: the file has no valid magic
  std::size_t record = 0;    // index of the bad record
  std::uint64_t offset = 0;  // where the bad record (or the magic) starts
  std::string what;          // what is wrong with it

  // "record 2 at offset 1234: unknown kind 7", or `what` alone for the magic.
  std::string message() const;
};

// Walks the records of a whole chunk file image, magic included:
//
//   RecordReader reader(bytes);
//   for (Record r; reader.next(r);) use(r);
//   if (reader.failed()) report(reader.error().message());
//
// This is the one entry point for untrusted bytes, whatever their origin.
class RecordReader {
 public:
  explicit RecordReader(Bytes file) : file_(file) {}

  // Reads the next record into `record`. Returns false at the end of the
  // file or at a malformed record; failed() tells which.
  bool next(Record& record);

  bool failed() const { return failed_; }
  const ReadError& error() const { return error_; }
  // Records handed out so far.
  std::size_t count() const { return index_; }

 private:
  bool checkMagic();
  bool fail(bool atRecord, std::string what);

  Bytes file_;
  std::size_t at_ = 0;  // offset of the next record; 0 until the magic is checked
  std::size_t index_ = 0;
  bool stopped_ = false;
  bool failed_ = false;
  ReadError error_;
};

// Reads the one record whose head is at `offset` of the whole chunk file
// image `file`, numbered `index`, with the checks that RecordReader makes
// (an index of where records start reads them back through this). False,
// with `what` saying why, when the bytes there are no whole, well-formed
// record; nothing outside `file` is read either way.
bool readRecordAt(Bytes file, std::size_t offset, std::size_t index, Record& record,
                  std::string& what);

enum class Lookup { Found, Missing, Malformed };

// Finds the first record whose id is `id` (ids need not be unique). A
// malformed record ends the search: Malformed fills `error`, unless the id
// was found before it.
Lookup findRecord(Bytes file, std::string_view id, Record& found, ReadError& error);

}  // namespace chunkfile
