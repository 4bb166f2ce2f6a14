/*
 * Walks a chunk file image record by record and hands out each record as views into that image.
 * RecordReader::next checks the magic on its first call, then reads each head through
 * readRecordAt, which checks every bound before any view or property decode is made. A failure is
 * recorded once in error_ and stops the reader for good. findRecord is a linear search built on
 * the same walk.
 */
#include "chunkfile/record_reader.h"

#include <cstring>

namespace chunkfile {
namespace {

std::string_view textField(const unsigned char* at, std::size_t size) {
  return {reinterpret_cast<const char*>(at), size};
}

// The text up to the first NUL, or the whole field when it has none.
std::string_view textUpToNul(std::string_view field) {
  // find gives npos when the field has no NUL, and substr(0, npos) then keeps the whole field.
  return field.substr(0, field.find('\0'));
}

// `image` must hold the whole property image of a picture; readRecordAt calls this only after
// checking that length covers propertySize(kind).
PictureProperties decodePicture(const unsigned char* image) {
  PictureProperties p;
  p.flags = loadU32(image + prop::kFlags);
  p.layerType = loadU32(image + prop::kLayerType);
  p.opacity = loadF32(image + prop::kOpacity);
  p.colorKey = loadU32(image + prop::kColorKey);
  p.sysMem = loadU32(image + prop::kSysMem);
  return p;
}

WaveProperties decodeWave(const unsigned char* image) {
  WaveProperties w;
  w.volume = loadF64(image + prop::kVolume);
  w.balance = loadF64(image + prop::kBalance);
  w.loop = loadU32(image + prop::kLoop);
  return w;
}

// Lowercase pairs joined by spaces, so the bytes 0x43 0x00 give "43 00".
std::string hexBytes(Bytes bytes) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(kHexDigits[b >> 4]);
    text.push_back(kHexDigits[b & 0xf]);
  }
  return text;
}

}  // namespace

std::string ReadError::message() const {
  if (!atRecord) return what;
  return "record " + std::to_string(record) + " at offset " + std::to_string(offset) + ": " + what;
}

// Takes the record number and offset from index_ and at_ as they stand, so a bad record is
// reported where its head starts. stopped_ makes every later next() return false.
bool RecordReader::fail(bool atRecord, std::string what) {
  stopped_ = true;
  failed_ = true;
  error_.atRecord = atRecord;
  error_.record = index_;
  error_.offset = at_;
  error_.what = std::move(what);
  return false;
}

bool RecordReader::checkMagic() {
  if (file_.empty()) return fail(false, "not a chunk file: it is empty");
  if (file_.size() < kMagicSize) {
    return fail(false, "not a chunk file: " + std::to_string(file_.size()) +
                           " bytes, fewer than the 4-byte magic");
  }
  if (std::memcmp(file_.data(), kMagic, kMagicSize) != 0) {
    return fail(false, "not a chunk file: it starts with " + hexBytes(file_.first(kMagicSize)) +
                           ", not the magic CHNK");
  }
  // A nonzero at_ also tells next() that the magic has been checked.
  at_ = kMagicSize;
  return true;
}

bool readRecordAt(Bytes file, std::size_t offset, std::size_t index, Record& record,
                  std::string& what) {
  // An offset equal to the size passes here and is then refused as a head cut short, with 0 bytes
  // left.
  if (offset < kMagicSize || offset > file.size()) {
    what = "offset " + std::to_string(offset) + " is outside the records of the file";
    return false;
  }
  const std::size_t left = file.size() - offset;
  if (left < kRecordHeadSize) {
    what = "record head cut short: " + std::to_string(left) + " of its " +
           std::to_string(kRecordHeadSize) + " bytes are in the file";
    return false;
  }
  const unsigned char* head = file.data() + offset;
  const std::uint32_t kindCode = loadU32(head + kKindOffset);
  // Codes above Wave's are refused before the cast.
  if (kindCode > static_cast<std::uint32_t>(RecordKind::Wave)) {
    what = "unknown kind " + std::to_string(kindCode);
    return false;
  }
  const auto kind = static_cast<RecordKind>(kindCode);
  const std::uint32_t length = loadU32(head + kLengthOffset);
  const std::size_t afterHead = left - kRecordHeadSize;
  // Lengths are compared with the bytes that remain rather than added to the offset, so no sum can
  // overflow.
  if (length > afterHead) {
    what = "length " + std::to_string(length) +
           " runs past the end of the file: " + std::to_string(afterHead) +
           " bytes follow the record head";
    return false;
  }
  const std::size_t propertyBytes = propertySize(kind);
  if (length < propertyBytes) {
    what = "length " + std::to_string(length) + " is less than the " +
           std::to_string(propertyBytes) + "-byte property image of a " +
           std::string(kindName(kind));
    return false;
  }

  // Clears the picture and wave fields left over from a previous record of another kind.
  record = Record{};
  record.index = index;
  record.offset = offset;
  record.kind = kind;
  record.length = length;
  record.idField = textField(head, kIdFieldSize);
  record.pathField = textField(head + kIdFieldSize, kPathFieldSize);
  record.id = textUpToNul(record.idField);
  record.path = textUpToNul(record.pathField);
  record.properties = file.subspan(offset + kRecordHeadSize, propertyBytes);
  record.payloadOffset = offset + kRecordHeadSize + propertyBytes;
  record.payload = file.subspan(offset + kRecordHeadSize + propertyBytes, length - propertyBytes);
  if (kind == RecordKind::Picture) record.picture = decodePicture(record.properties.data());
  if (kind == RecordKind::Wave) record.wave = decodeWave(record.properties.data());
  return true;
}

bool RecordReader::next(Record& record) {
  if (stopped_) return false;
  // at_ stays 0 only until checkMagic succeeds, so the magic is checked on the first call alone.
  if (at_ == 0 && !checkMagic()) return false;
  // A clean end: a file that holds only the 4-byte magic yields no records and is not failed.
  if (at_ == file_.size()) {
    stopped_ = true;
    return false;
  }
  std::string what;
  if (!readRecordAt(file_, at_, index_, record, what)) return fail(true, std::move(what));
  // This cannot pass the end of the file, because readRecordAt has checked that length fits after
  // the head.
  at_ += kRecordHeadSize + record.length;
  ++index_;
  return true;
}

Lookup findRecord(Bytes file, std::string_view id, Record& found, ReadError& error) {
  RecordReader reader(file);
  Record record;
  while (reader.next(record)) {
    if (record.id == id) {
      found = record;
      return Lookup::Found;
    }
  }
  // A record found before a malformed one is still Found, since the return above comes first.
  if (!reader.failed()) return Lookup::Missing;
  error = reader.error();
  return Lookup::Malformed;
}

}  // namespace chunkfile
